/*
 * Shows the scanner page: an app bar with a refresh control above a stacked body. The body
 * switches between the live camera view and views built for each state of ScanBloc. The route
 * wraps the page in a provider that creates the holder. A zero-delay timer then lets setUp find
 * that holder, follow its states, watch the application's activity and check the camera permission
 * before sending ScanInitialize. Each state replaces the body through showBody, which deletes the
 * previously built view. User actions return as events through send, which drops them while no
 * open holder is known.
 */
#include "lib/object_scanner/screens/scan_page.h"

#include "engine/task_helpers.h"
#include "lib/core/utils/colors.h"
#include "lib/core/utils/utils.h"
#include "lib/core/widgets/confirmation_dialog.h"
#include "lib/core/widgets/draggable_sheet.h"
#include "lib/core/widgets/lazy_list_view.h"
#include "lib/object_scanner/widgets/scan_icons.h"
#include "lib/object_scanner/widgets/scan_look.h"
#include "lib/object_scanner/widgets/scan_result_card.h"
#include "lib/object_scanner/widgets/scan_result_parts.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/loading_indicators/loading_indicators.h"
#include "packages/localization/localization.h"
#include "packages/permission_handler/permission_handler.h"

#include <QDebug>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

using namespace scan_look;

namespace {

// The icon takes the parent's button-text colour, so it matches the label drawn next to it.
QPushButton *raisedButton(ScanGlyph glyph, const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setIcon(scanIcon(glyph, parent->palette().color(QPalette::ButtonText), 18));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// A row of the result list: its content with the gaps around it.
QWidget *padded(QWidget *content, int top, int bottom, Qt::Alignment align = {})
{
    auto *row = new QWidget;
    auto *layout = new QVBoxLayout(row);
    layout->setContentsMargins(16, top, 16, bottom);
    layout->addWidget(content, 0, align);
    return row;
}

// Takes at most the first five labels; with scores each reads as its text and a rounded
// percentage, so "cup" at 0.874 becomes "cup (87%)".
QStringList firstLabels(const QList<VisionLabel> &labels, bool withScore)
{
    QStringList out;
    for (const VisionLabel &label : labels.mid(0, 5))
        out << (withScore ? QStringLiteral("%1 (%2%)").arg(label.text).arg(std::lround(label.score * 100)) : label.text);
    return out;
}

} // namespace

// ---- Page -----------------------------------------------------------------------

ScanPage::ScanPage(QWidget *parent)
    : QWidget(parent)
    , m_title(nullptr)
    , m_refresh(new QToolButton)
    , m_stack(new QStackedLayout)
    , m_camera(new ScanCameraView)
{
    // The body begins on the initializing progress view and stays there until the holder's first
    // applied state replaces it.
    setObjectName(QStringLiteral("scanPage"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("scanAppBar"));
    bar->setFixedHeight(56);
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(12, 0, 12, 0);
    // This empty 40 by 40 box matches the refresh slot on the right, so the stretches around them
    // keep the title and badge centred.
    auto *balance = new QWidget(bar);
    balance->setFixedSize(40, 40);
    m_title = textLabel(localization::tr(QStringLiteral("scanObject")), 18, true, kWhite, bar);
    m_title->setObjectName(QStringLiteral("scanTitle"));
    m_title->setWordWrap(false);
    auto *beta = new BetaBadge(bar);
    beta->setObjectName(QStringLiteral("scanBetaBadge"));
    m_refresh->setParent(bar);
    m_refresh->setObjectName(QStringLiteral("scanRefreshButton"));
    m_refresh->setAutoRaise(true);
    m_refresh->setFixedSize(40, 40);
    m_refresh->setIconSize(QSize(24, 24));
    m_refresh->setIcon(scanIcon(ScanGlyph::Refresh, kWhite, 24));
    m_refresh->setToolTip(localization::tr(QStringLiteral("scanAgain")));
    m_refresh->setCursor(Qt::PointingHandCursor);
    connect(m_refresh, &QToolButton::clicked, this, [this] { send(ScanReset{}); });
    // The refresh button sits in a fixed-size slot, so hiding it leaves the bar's layout
    // unchanged.
    auto *refreshSlot = new QWidget(bar);
    refreshSlot->setFixedSize(40, 40);
    auto *slotLayout = new QHBoxLayout(refreshSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);
    slotLayout->addWidget(m_refresh);
    barRow->addWidget(balance);
    barRow->addStretch(1);
    barRow->addWidget(m_title);
    barRow->addSpacing(8);
    barRow->addWidget(beta, 0, Qt::AlignVCenter);
    barRow->addStretch(1);
    barRow->addWidget(refreshSlot);
    column->addWidget(bar);

    auto *bodyHolder = new QWidget(this);
    bodyHolder->setLayout(m_stack);
    // The camera view stays in the stack for the page's whole life; built views are added and
    // removed around it.
    m_stack->addWidget(m_camera);
    column->addWidget(bodyHolder, 1);
    connect(m_camera, &ScanCameraView::captureClicked, this, [this] { send(ScanCapture{}); });
    connect(m_camera, &ScanCameraView::flashClicked, this, [this] { send(ScanToggleFlash{}); });
    // Hidden until an error, no-match or success state makes it visible.
    m_refresh->hide();
    showBody(progressView(QStringLiteral("Initializing camera..."), 16));

    // Set up once the page sits in its provider.
    QTimer::singleShot(0, this, [this] { setUp(); });
}

// Only a page that found its holder stops the camera here; releasing the camera and deleting the
// photographs is left to the holder itself.
ScanPage::~ScanPage()
{
    if (m_bloc)
        m_bloc->stopCamera();
}

// The provider creates a fresh ScanBloc for this route, and the page is set as its child so that
// bloc::read can find the holder from the page.
QWidget *ScanPage::route()
{
    bloc::ProviderRegistry registry;
    registry.provide<ScanBloc>();
    auto *provider = new bloc::BlocProvider(std::move(registry));
    provider->setObjectName(QStringLiteral("ScanPage"));
    provider->setChild(new ScanPage);
    return provider;
}

// Events are dropped without notice before setUp has found the holder and after the holder is
// closed.
void ScanPage::send(ScanEvent event)
{
    if (m_bloc && !m_bloc->isClosed())
        m_bloc->add(std::move(event));
}

// Runs once. If no holder is found it logs and leaves m_setUpDone false, so a later call can try
// again. The current state is applied directly, so the page shows it without waiting for a change.
// The application state is recorded so the first change is compared against a real earlier value.
void ScanPage::setUp()
{
    if (m_setUpDone)
        return;
    try {
        m_bloc = bloc::read<ScanBloc>(this);
    } catch (const bloc::ProviderNotFound &e) {
        qWarning().noquote() << "scanner page without its holder:" << e.what();
        return;
    }
    m_setUpDone = true;
    m_bloc->listen(this, [this](const ScanState &state) { apply(state); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &ScanPage::onApplicationState);
    m_applicationState = QGuiApplication::applicationState();
    apply(m_bloc->state());
    engine::startDetached(checkPermission(), QStringLiteral("camera permission"));
}

// A denied status is asked again. A refusal, or a permanent denial from the start, opens the
// dialog and returns without ScanInitialize. Any other status goes on to open the camera.
QCoro::Task<> ScanPage::checkPermission()
{
    using permission_handler::PermissionStatus;
    QPointer<ScanPage> self(this);
    const permission_handler::Permission camera = permission_handler::Permission::camera();
    std::optional<PermissionStatus> status;
    try {
        QCoro::Task<PermissionStatus> asking = camera.status();
        status = co_await std::move(asking);
        if (!self)
            co_return;
        if (*status == PermissionStatus::denied) {
            QCoro::Task<PermissionStatus> requesting = camera.request();
            const PermissionStatus answer = co_await std::move(requesting);
            if (!self)
                co_return;
            if (answer == PermissionStatus::denied || answer == PermissionStatus::permanentlyDenied) {
                engine::startDetached(showPermissionDialog(), QStringLiteral("camera permission dialog"));
                co_return;
            }
        } else if (*status == PermissionStatus::permanentlyDenied) {
            engine::startDetached(showPermissionDialog(), QStringLiteral("camera permission dialog"));
            co_return;
        }
    } catch (const std::exception &e) {
        // No permission service (this host registers none): the camera is tried all the
        // same, so that its own answer shows instead of a wait without end.
        qWarning().noquote() << "camera permission could not be asked:" << e.what();
    }
    // The page may be gone after the awaits, so the event is only sent through a live pointer.
    if (self)
        self->send(ScanInitialize{});
}

// Choosing settings resolves the dialog as true and opens the application settings unawaited;
// close does nothing further, and this path sends no ScanInitialize.
QCoro::Task<> ScanPage::showPermissionDialog()
{
    ConfirmationDialog dialog;
    dialog.objectName = QLatin1String(kPermissionDialogName);
    dialog.title = localization::tr(QStringLiteral("scanPermissionRequired"));
    dialog.content = localization::tr(QStringLiteral("scanPermissionMessage"));
    dialog.buttons = {{localization::tr(QStringLiteral("close")), QStringLiteral("scanPermissionClose"), kConfirmGrey, false},
                      {localization::tr(QStringLiteral("settings")), QStringLiteral("scanPermissionSettings"), palette().color(QPalette::Highlight), true}};
    QCoro::Task<bool> answer = showConfirmationDialog(std::move(dialog));
    if (co_await std::move(answer))
        engine::startDetached(permission_handler::openAppSettings(), QStringLiteral("application settings"));
}

// Only changes act: entering inactive from another state releases the camera, and entering active
// from another state reopens it. A repeated state sends nothing, and so does entering any other
// state.
void ScanPage::onApplicationState(Qt::ApplicationState state)
{
    const Qt::ApplicationState before = m_applicationState;
    m_applicationState = state;
    if (state == Qt::ApplicationInactive && before != Qt::ApplicationInactive)
        send(ScanDisposeCamera{});
    else if (state == Qt::ApplicationActive && before != Qt::ApplicationActive)
        send(ScanInitialize{});
}

// The whole page is painted black, so any area the body leaves uncovered shows black.
void ScanPage::paintEvent(QPaintEvent *)
{
    QPainter(this).fillRect(rect(), Qt::black);
}

QWidget *ScanPage::body() const
{
    return m_stack->currentWidget();
}

// Any body other than the camera is added to the stack after the camera view is unbound from its
// controller. The previous built view is removed and deleted later, so at most one built view
// lives at a time. Showing the camera leaves m_dynamic null.
void ScanPage::showBody(QWidget *body)
{
    if (body != m_camera) {
        m_camera->bind(nullptr);
        m_stack->addWidget(body);
    }
    m_stack->setCurrentWidget(body);
    if (m_dynamic && m_dynamic != body) {
        m_stack->removeWidget(m_dynamic);
        m_dynamic->hide();
        m_dynamic->deleteLater();
    }
    m_dynamic = body == m_camera ? nullptr : body;
}

// A ready state shows the camera only when the holder's controller reports itself initialized;
// otherwise it falls through, like ScanInitial, to the initializing progress view.
void ScanPage::apply(const ScanState &state)
{
    const bool refresh = std::holds_alternative<ScanError>(state) || std::holds_alternative<ScanNoMatch>(state) || std::holds_alternative<ScanSuccess>(state);
    m_refresh->setVisible(refresh);
    if (const auto *ready = std::get_if<ScanCameraReady>(&state)) {
        std::shared_ptr<camera::CameraController> controller = m_bloc ? m_bloc->cameraController() : nullptr;
        if (controller && controller->value().isInitialized) {
            m_camera->setReady(*ready);
            showBody(m_camera);
            m_camera->bind(controller);
            return;
        }
    }
    if (const auto *loading = std::get_if<ScanLoading>(&state))
        showBody(progressView(loading->message, 24));
    else if (const auto *error = std::get_if<ScanError>(&state))
        showBody(errorView(*error));
    else if (const auto *none = std::get_if<ScanNoMatch>(&state))
        showBody(noMatchView(*none));
    else if (const auto *success = std::get_if<ScanSuccess>(&state))
        showBody(resultView(*success));
    else
        showBody(progressView(QStringLiteral("Initializing camera..."), 16));
}

// gap separates spinner from message: 16 for the initializing view and 24 for the analysing and
// searching steps; the spinner's highlight is made white to show against the black page.
QWidget *ScanPage::progressView(const QString &message, int gap)
{
    auto *view = new QWidget;
    view->setObjectName(QStringLiteral("scanProgress"));
    auto *layout = new QVBoxLayout(view);
    layout->addStretch(1);
    auto *spinner = new ProgressSpinner(view);
    QPalette white = spinner->palette();
    white.setColor(QPalette::Highlight, kWhite);
    spinner->setPalette(white);
    layout->addWidget(spinner, 0, Qt::AlignHCenter);
    layout->addSpacing(gap);
    QLabel *text = textLabel(message, 16, false, kWhite, view);
    text->setObjectName(QStringLiteral("scanProgressMessage"));
    layout->addWidget(text);
    layout->addStretch(1);
    return view;
}

namespace {

// A view on the theme's page background, its content centred, 24 inside.
QWidget *themedView(const QString &name, QVBoxLayout *&layout)
{
    auto *view = new QWidget;
    view->setObjectName(name);
    view->setAutoFillBackground(true);
    view->setBackgroundRole(QPalette::Window);
    // The layout is handed back through the reference parameter so the caller can fill the view.
    layout = new QVBoxLayout(view);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);
    return view;
}

// A large title in the theme's own text style.
QLabel *titleLabel(const QString &text, QWidget *parent)
{
    QLabel *label = textLabel(text, 20, true, QColor(), parent);
    label->setProperty("textStyle", QStringLiteral("headlineSmall"));
    return label;
}

QLabel *iconLabel(ScanGlyph glyph, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(scanIcon(glyph, color, 64).pixmap(64, 64));
    label->setAlignment(Qt::AlignCenter);
    return label;
}

} // namespace

// The try-again button sends the same ScanReset as the refresh button, so it either returns to the
// open camera or reopens it.
QWidget *ScanPage::errorView(const ScanError &error)
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = themedView(QStringLiteral("scanErrorView"), layout);
    const QColor text = textColor(this);
    layout->addStretch(1);
    // A red error icon at partial opacity, 179 out of 255.
    layout->addWidget(iconLabel(ScanGlyph::Error, QColor(0xFF, 0x52, 0x52, 179), view));
    layout->addSpacing(16);
    layout->addWidget(titleLabel(localization::tr(QStringLiteral("scanError")), view));
    layout->addSpacing(8);
    QLabel *message = textLabel(error.message, 14, false, text, view);
    message->setObjectName(QStringLiteral("scanErrorMessage"));
    layout->addWidget(message);
    layout->addSpacing(32);
    QPushButton *again = raisedButton(ScanGlyph::Refresh, localization::tr(QStringLiteral("scanTryAgain")), view);
    again->setObjectName(QStringLiteral("scanTryAgainButton"));
    connect(again, &QPushButton::clicked, this, [this] { send(ScanReset{}); });
    layout->addWidget(again, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return view;
}

// Shows the photograph, a hint and, only when labels exist, up to five of them as chips without
// scores, followed by a button that sends ScanReset.
QWidget *ScanPage::noMatchView(const ScanNoMatch &state)
{
    QVBoxLayout *layout = nullptr;
    QWidget *view = themedView(QStringLiteral("scanNoMatchView"), layout);
    const QColor text = textColor(this);
    layout->addStretch(1);
    layout->addWidget(new PhotoView(state.imagePath, QSize(150, 150), view), 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addWidget(iconLabel(ScanGlyph::SearchOff, withAlpha(text, 102 / 255.0), view));
    layout->addSpacing(16);
    layout->addWidget(titleLabel(localization::tr(QStringLiteral("scanNoMatch")), view));
    layout->addSpacing(8);
    layout->addWidget(textLabel(localization::tr(QStringLiteral("scanNoMatchHint")), 14, false, text, view));
    if (!state.labels.isEmpty()) {
        layout->addSpacing(16);
        layout->addWidget(textLabel(localization::tr(QStringLiteral("scanDetectedLabels")), 14, true, text, view));
        layout->addSpacing(8);
        layout->addWidget(new LabelChips(firstLabels(state.labels, false), LabelChips::Look::Tinted, Qt::AlignHCenter, view));
    }
    layout->addSpacing(32);
    QPushButton *again = raisedButton(ScanGlyph::Camera, localization::tr(QStringLiteral("scanTryAgain")), view);
    again->setObjectName(QStringLiteral("scanTryAgainButton"));
    connect(again, &QPushButton::clicked, this, [this] { send(ScanReset{}); });
    layout->addWidget(again, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return view;
}

// Rows come in this order: photo, labels when any, best-match heading and card, then a heading and
// one card per alternative when there are some, then the scan-again button. With labels and three
// alternatives that makes nine rows. The vector is shared with the builder so it lives as long as
// the list keeps the builder.
QWidget *ScanPage::resultView(const ScanSuccess &state)
{
    // Rows of the list, each made only when it comes near the view.
    enum Kind { Photo, Labels, Heading, Card, Again };
    struct Row {
        Kind kind;
        QString text;
        DictEntry entry;
        bool best = false;
    };
    auto rows = std::make_shared<std::vector<Row>>();
    rows->push_back({Photo, state.imagePath, {}, false});
    if (!state.labels.isEmpty())
        rows->push_back({Labels, {}, {}, false});
    rows->push_back({Heading, localization::tr(QStringLiteral("scanBestMatch")), {}, false});
    rows->push_back({Card, {}, state.bestMatch, true});
    if (!state.alternatives.isEmpty()) {
        rows->push_back({Heading, localization::tr(QStringLiteral("scanDidYouMean")), {}, false});
        for (const DictEntry &entry : state.alternatives)
            rows->push_back({Card, {}, entry, false});
    }
    rows->push_back({Again, {}, {}, false});
    const QStringList chips = firstLabels(state.labels, true);

    auto *list = new LazyListView;
    list->setObjectName(QStringLiteral("scanResultView"));
    list->setFrameShape(QFrame::NoFrame);
    list->viewport()->setBackgroundRole(QPalette::Window);
    list->viewport()->setAutoFillBackground(true);
    // The builder holds only a QPointer to the page, since it can run as the user scrolls, and
    // each callback checks it before use.
    QPointer<ScanPage> self(this);
    list->setBuilder([rows, chips, self](int index, QWidget *) -> QWidget * {
        const Row &row = rows->at(std::size_t(index));
        // Tells whether the next row is a card, which sets the gap under this card.
        const bool nextIsCard = std::size_t(index + 1) < rows->size() && rows->at(std::size_t(index + 1)).kind == Card;
        switch (row.kind) {
        case Photo:
            return padded(new PhotoView(row.text, QSize(0, 150), nullptr), 16, 16);
        case Labels: {
            auto *box = new QWidget;
            auto *layout = new QVBoxLayout(box);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(8);
            layout->addWidget(textLabel(localization::tr(QStringLiteral("scanDetectedLabels")), 14, true, textColor(box), box, Qt::AlignLeft));
            layout->addWidget(new LabelChips(chips, LabelChips::Look::Outlined, Qt::AlignLeft, box));
            return padded(box, 0, 24);
        }
        case Heading:
            return padded(textLabel(row.text, 16, true, QColor(), nullptr, Qt::AlignLeft), 0, 12);
        case Card: {
            const DictEntry entry = row.entry;
            const bool best = row.best;
            // Tapping the best card opens its details; tapping an alternative sends
            // ScanSelectEntry, and the success state that follows rebuilds the whole list.
            auto *card = new ScanResultCard(entry, best, [self, entry, best] {
                if (!self)
                    return;
                if (best)
                    self->showDetails(entry);
                else
                    self->send(ScanSelectEntry{entry.id});
            });
            // 24 below the best card, 8 between alternatives, and none under the last alternative,
            // since the following button row adds its own 24 above.
            return padded(card, 0, best ? 24 : (nextIsCard ? 8 : 0));
        }
        case Again: {
            auto *again = new QPushButton(localization::tr(QStringLiteral("scanAgain")));
            again->setObjectName(QStringLiteral("scanAgainButton"));
            again->setCursor(Qt::PointingHandCursor);
            QObject::connect(again, &QPushButton::clicked, again, [self] {
                if (self)
                    self->send(ScanReset{});
            });
            QWidget *row = padded(again, 24, 24, Qt::AlignHCenter);
            // The icon is set after padding, using the padded row's button-text colour.
            again->setIcon(scanIcon(ScanGlyph::Camera, row->palette().color(QPalette::ButtonText), 18));
            return row;
        }
        }
        // Reached only for a kind outside the switch; an empty widget keeps the list's row count
        // intact.
        return new QWidget;
    });
    // The row count is given after the builder is set, so the list can build rows on demand from
    // the start.
    list->reset(int(rows->size()));
    m_resultList = list;
    return list;
}

// The Chechen word and Russian translation are parsed from HTML and their whitespace collapsed;
// the sheet opens at half height and can be dragged between 0.3 and 0.9.
void ScanPage::showDetails(const DictEntry &entry)
{
    auto *content = new QWidget;
    content->setObjectName(QLatin1String(kDetailsSheetName));
    auto *layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 32);
    layout->setSpacing(0);
    const QColor text = textColor(this);
    const QColor primary = palette().color(QPalette::Highlight);
    QLabel *che = textLabel(Utils::parseHtmlString(entry.che).simplified(), 22, true, text, content, Qt::AlignLeft);
    che->setObjectName(QStringLiteral("scanDetailsChechen"));
    layout->addWidget(che);
    layout->addSpacing(8);
    QLabel *ru = textLabel(Utils::parseHtmlString(entry.ru).simplified(), 15, false, withAlpha(text, 0.55), content, Qt::AlignLeft);
    ru->setObjectName(QStringLiteral("scanDetailsRussian"));
    layout->addWidget(ru);
    layout->addSpacing(16);
    auto *matched = new QHBoxLayout;
    matched->setSpacing(8);
    auto *icon = new QLabel(content);
    icon->setPixmap(scanIcon(ScanGlyph::Label, primary, 16).pixmap(16, 16));
    matched->addWidget(icon);
    QLabel *label = textLabel(QStringLiteral("Matched: ") + entry.matchedLabel, 13, false, primary, content, Qt::AlignLeft);
    label->setObjectName(QStringLiteral("scanDetailsMatched"));
    matched->addWidget(label, 1);
    layout->addLayout(matched);
    layout->addStretch(1);
    auto *sheet = new DraggableSheet({.initial = 0.5, .minimum = 0.3, .maximum = 0.9, .topRadius = 20}, content);
    sheet->setObjectName(QStringLiteral("scanDetailsSheet"));
    DraggableSheet::show(sheet, QLatin1String(kDetailsSheetName));
}
