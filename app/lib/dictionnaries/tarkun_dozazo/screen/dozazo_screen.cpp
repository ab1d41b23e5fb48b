#include "lib/dictionnaries/tarkun_dozazo/screen/dozazo_screen.h"

#include "engine/task_helpers.h"
#include "lib/core/utils/globals.h"
#include "lib/core/widgets/lazy_list_view.h"
#include "lib/core/utils/utils.h"
#include "lib/dictionnaries/tarkun_dozazo/custom_word_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/dunhaver_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/tarkun_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/dozazo_appbar.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/sliver_list_section.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/dunhaver_list.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/tarkun_list.h"
#include "lib/dictionnaries/widgets/alphabitical_list.h"
#include "lib/dictionnaries/widgets/scroll_controller.h"
#include "lib/models/dictionary_type.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>


QString normalizeSearchQuery(const QString &text)
{
    return Utils::searchQuery(text);
}

namespace {

class QTimerQuietTimer : public SearchQuietTimer {
public:
    QTimerQuietTimer() { m_timer.setSingleShot(true); }
    void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) override
    {
        QObject::disconnect(m_connection);
        m_connection = QObject::connect(&m_timer, &QTimer::timeout, [fn = std::move(onTimeout)] { fn(); });
        m_timer.start(interval);
    }
    void cancel() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
    QMetaObject::Connection m_connection;
};

// The body behind the search field and the tabs: the dictionary pages' gradient, drawn
// once per size and colours and copied where the page is painted again. The lists on
// it move their pixels at a scroll where it is flat (below the gradient's end) and have
// the rest painted again.
class DozazoBody : public QWidget, public ListBackdrop {
public:
    using QWidget::QWidget;
    static constexpr int kRectsPaintedApart = 16;

    QRect flatPart() const override
    {
        // Known once the picture of the present size and colours is made (at the first
        // paint after a change, which comes before any scroll shows).
        if (!cacheIsCurrent() || m_flatTop >= height())
            return {};
        return QRect(0, m_flatTop, width(), height() - m_flatTop);
    }
    // Opaque only with an opaque page colour (then the picture is what is painted).
    QImage picture() const override { return cacheIsCurrent() && !m_picture.hasAlphaChannel() ? m_picture : QImage(); }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        const qreal ratio = devicePixelRatioF();
        if (!cacheIsCurrent())
            paintCache(primaryColour(), palette().color(QPalette::Window), ratio);
        QPainter p(this);
        // Each rectangle of a region of a few on its own, clipped to it: against a region
        // of several rectangles (the parts between and around cards) Qt clips every line
        // span by span, which costs a few times a plain copy or fill. A region of many
        // small ones (the bands a scroll leaves to paint) is painted at once, as each
        // rectangle's own copy and fill would then cost more than the clipping.
        const QRegion &region = event->region();
        const bool apart = region.rectCount() > 1 && region.rectCount() <= kRectsPaintedApart;
        for (const QRect &dirty : apart ? region : QRegion(event->rect())) {
            if (apart)
                p.setClipRect(dirty);
            // Below the gradient's end every line is the same colour: filled, not copied.
            const QRect copied = dirty.intersected(QRect(0, 0, width(), m_flatTop));
            if (!copied.isEmpty())
                p.drawPixmap(copied, m_cache, QRectF(QPointF(copied.topLeft()) * ratio, QSizeF(copied.size()) * ratio).toRect());
            const QRect filled = dirty.intersected(QRect(0, m_flatTop, width(), height() - m_flatTop));
            if (!filled.isEmpty())
                p.fillRect(filled, m_flatColour);
        }
    }

private:
    QColor primaryColour() const
    {
        QColor primary = palette().color(QPalette::Highlight);
        primary.setAlphaF(0.15);
        return primary;
    }
    bool cacheIsCurrent() const
    {
        return !m_cache.isNull() && m_cache.deviceIndependentSize() == QSizeF(size()) && m_cache.devicePixelRatio() == devicePixelRatioF()
            && primaryColour() == m_primary && palette().color(QPalette::Window) == m_background;
    }
    void paintCache(const QColor &primary, const QColor &background, qreal ratio)
    {
        m_primary = primary;
        m_background = background;
        // An opaque page colour makes an opaque picture: it is copied, not blended, and
        // the page under it need not be filled first.
        const bool opaque = background.alpha() == 255;
        setAttribute(Qt::WA_OpaquePaintEvent, opaque);
        QImage image((QSizeF(size()) * ratio).toSize(), opaque ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(opaque ? background : QColor(Qt::transparent));
        {
            QPainter c(&image);
            QColor faded = background;
            faded.setAlphaF(0.10);
            c.fillRect(rect(), background);
            QLinearGradient gradient(0, 0, 0, height());
            gradient.setColorAt(0.1, primary);
            gradient.setColorAt(0.4, faded);
            gradient.setColorAt(1.0, faded);
            c.fillRect(rect(), gradient);
        }
        // The first line past the gradient's last change, when all lines from there on
        // are the colour of that line (the colour is checked, not assumed).
        m_flatTop = height();
        const int flatLine = int(std::ceil(image.height() * 0.4)) + 1;
        if (opaque && flatLine < image.height()) {
            const QRgb colour = image.pixel(0, flatLine);
            if (image.pixel(0, image.height() - 1) == colour && image.pixel(image.width() - 1, flatLine) == colour) {
                m_flatTop = int(std::ceil(flatLine / ratio));
                m_flatColour = QColor::fromRgb(colour);
                // Below it the page is filled with that colour: so is the picture (the
                // gradient's lines there may stray from it by a level).
                QPainter flat(&image);
                flat.fillRect(QRect(0, m_flatTop, width(), height() - m_flatTop), m_flatColour);
            }
        }
        m_picture = image;
        m_cache = QPixmap::fromImage(std::move(image));
    }

    QPixmap m_cache;
    QImage m_picture;
    QColor m_primary;
    QColor m_background;
    int m_flatTop = 0;
    QColor m_flatColour;
};

// Closes the application once the unawaited writes started before have ended.
QCoro::Task<> quitAfterPendingWrites(std::function<void()> quit, std::chrono::milliseconds limit)
{
    const bool settled = co_await engine::detachedTasksSettled(limit);
    if (!settled)
        qWarning() << "closing with unawaited writes still running";
    quit();
}

bool isInside(const QObject *object, const QWidget *ancestor)
{
    for (const QObject *o = object; o; o = o->parent())
        if (o == ancestor)
            return true;
    return false;
}

} // namespace

DozazoPage::DozazoPage(std::optional<QString> processedTextSearch, QWidget *parent)
    : DozazoPage(std::move(processedTextSearch), Seams{}, parent)
{
}

DozazoPage::DozazoPage(std::optional<QString> processedTextSearch, Seams seams, QWidget *parent)
    : QWidget(parent)
    , m_processedTextSearch(std::move(processedTextSearch))
    , m_seams(std::move(seams))
    , m_tarkunScroll(new ScrollController(this))
    , m_dunhaverScroll(new ScrollController(this))
{
    setObjectName(QStringLiteral("DozazoPage"));
    if (!m_seams.makeTimer)
        m_seams.makeTimer = [] { return std::make_unique<QTimerQuietTimer>(); };
    if (!m_seams.quitApplication)
        m_seams.quitApplication = [] { QCoreApplication::quit(); };

    m_appBar = new DozazoAppBar([this] { onBackAction(); }, this);
    auto *body = new DozazoBody(this);
    body->setObjectName(QStringLiteral("dozazoBody"));

    m_searchField = new QLineEdit(body);
    m_searchField->setObjectName(QStringLiteral("dozazoSearchField"));
    m_searchField->setPlaceholderText(localization::tr(QStringLiteral("search")));
    m_searchField->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
    // The focus ring takes the room of the padding, so the text stays where it is.
    m_searchField->setStyleSheet(QStringLiteral("QLineEdit#dozazoSearchField { border-radius: 6px; padding: 8px; border: none; }"
                                                "QLineEdit#dozazoSearchField:focus { padding: 6px; border: 2px solid palette(window-text); }"));
    const QColor iconColour = palette().color(QPalette::WindowText);
    m_searchIcon = m_searchField->addAction(dozazoIcon(DozazoIcon::search, iconColour, 18), QLineEdit::LeadingPosition);
    m_clearAction = m_searchField->addAction(dozazoIcon(DozazoIcon::clear, iconColour, 18), QLineEdit::TrailingPosition);
    m_clearAction->setObjectName(QStringLiteral("clearSearch"));
    m_clearAction->setToolTip(QStringLiteral("clear"));
    connect(m_clearAction, &QAction::triggered, this, [this] { m_searchField->clear(); });

    m_tabs = new QStackedWidget(body);
    m_tabs->setObjectName(QStringLiteral("dozazoTabs"));
    m_tabs->addWidget(buildTab(new TarkunWordList(m_tarkunScroll), int(DictionaryType::TarkunDozazo)));
    m_tabs->addWidget(buildTab(new DunhaverWordList(m_dunhaverScroll), int(DictionaryType::DunhaverDozazo)));
    connect(m_appBar->tabBar(), &DozazoTabBar::currentChanged, m_tabs, &QStackedWidget::setCurrentIndex);

    auto *bodyColumn = new QVBoxLayout(body);
    bodyColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->setSpacing(0);
    auto *fieldBox = new QVBoxLayout;
    fieldBox->setContentsMargins(8, 8, 8, 8);
    fieldBox->addWidget(m_searchField);
    bodyColumn->addLayout(fieldBox);
    bodyColumn->addWidget(m_tabs, 1);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(m_appBar);
    column->addWidget(body, 1);

    // The system's back key: runs the back handler, never leaves the screen.
    auto *back = new QShortcut(QKeySequence(Qt::Key_Back), this);
    back->setContext(Qt::WindowShortcut);
    connect(back, &QShortcut::activated, this, &DozazoPage::handleSystemBack);

    connect(m_tarkunScroll, &ScrollController::scrolled, this, &DozazoPage::_onTarkunScroll);
    connect(m_dunhaverScroll, &ScrollController::scrolled, this, &DozazoPage::_onDunhaverScroll);
    connect(m_searchField, &QLineEdit::textChanged, this, &DozazoPage::_onSearchChanged);
    connect(m_searchField, &QLineEdit::cursorPositionChanged, this, &DozazoPage::_onSearchChanged);
    connect(m_searchField, &QLineEdit::selectionChanged, this, &DozazoPage::_onSearchChanged);

    // Any press outside the field takes the focus away from it.
    qApp->installEventFilter(this);
    initState();
}

DozazoPage::~DozazoPage()
{
    qApp->removeEventFilter(this);
    if (m_debounce)
        m_debounce->cancel();
}

std::optional<QString> DozazoPage::searchTextFromPath(const QString &pathParameter)
{
    QString text = pathParameter;
    if (text.size() > kMaxPathSearchLength) {
        int cut = kMaxPathSearchLength;
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

QWidget *DozazoPage::buildTab(QWidget *list, int dictionaryType)
{
    auto *page = new QWidget;
    auto *row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // The tab takes the height it is given: what the list shows scrolls or is clipped,
    // it never makes the window taller.
    list->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Ignored);
    row->addWidget(list, 1);
    row->addWidget(new BuildAzList(DictionaryType(dictionaryType)));
    return page;
}

QWidget *DozazoPage::tabPage(int index) const
{
    return m_tabs->widget(index);
}

int DozazoPage::currentTab() const
{
    return m_tabs->currentIndex();
}

bool DozazoPage::hasPendingSearch() const
{
    return m_debounce && m_debounce->isActive();
}

bool DozazoPage::event(QEvent *event)
{
    if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show)
        initState();
    return QWidget::event(event);
}

void DozazoPage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The field's icons follow the theme.
    if (event->type() == QEvent::PaletteChange && m_searchIcon && m_clearAction) {
        const QColor iconColour = palette().color(QPalette::WindowText);
        m_searchIcon->setIcon(dozazoIcon(DozazoIcon::search, iconColour, 18));
        m_clearAction->setIcon(dozazoIcon(DozazoIcon::clear, iconColour, 18));
    }
}

void DozazoPage::initState()
{
    if (m_initialised)
        return;
    // The holders are found once the page sits under the application root.
    TarkunWordBloc *tarkun = nullptr;
    DunhaverWordBloc *dunhaver = nullptr;
    SearchWordBloc *search = nullptr;
    CustomWordBloc *custom = nullptr;
    try {
        tarkun = bloc::read<TarkunWordBloc>(this);
        dunhaver = bloc::read<DunhaverWordBloc>(this);
        search = bloc::read<SearchWordBloc>(this);
        custom = bloc::read<CustomWordBloc>(this);
    } catch (const bloc::ProviderNotFound &) {
        return;
    }
    m_initialised = true;
    _tarkunWordBloc = tarkun;
    _dunhaverWordBloc = dunhaver;
    m_searchBloc = search;
    tarkun->add(tarkun::WordFetch{});
    dunhaver->add(dunhaver::WordFetch{});
    custom->add(LoadCustomWords{});

    m_navigator = Globals::navKey().currentState();
    if (m_navigator) {
        connect(m_navigator, &router::RootNavigator::routesChanged, this, &DozazoPage::onRoutesChanged);
        m_wasInNavigator = isInNavigator();
    }
    handleProcessedTextSearch();
}

void DozazoPage::handleProcessedTextSearch()
{
    if (!m_processedTextSearch)
        return;
    const QString text = *m_processedTextSearch;
    m_searchField->setText(text);
    m_searchField->setCursorPosition(int(text.size()));
    sendSearch(normalizeSearchQuery(text));
}

void DozazoPage::_onSearchChanged()
{
    const QString text = m_searchField->text();
    const int cursor = m_searchField->cursorPosition();
    const int selectionStart = m_searchField->selectionStart();
    const int selectionLength = int(m_searchField->selectedText().size());
    if (text == m_lastText && cursor == m_lastCursor && selectionStart == m_lastSelectionStart && selectionLength == m_lastSelectionLength)
        return;
    m_lastText = text;
    m_lastCursor = cursor;
    m_lastSelectionStart = selectionStart;
    m_lastSelectionLength = selectionLength;

    // Blanks alone have nothing to search: the field counts as empty.
    if (text.trimmed().isEmpty()) {
        if (m_debounce)
            m_debounce->cancel();
        cancelSearch();
        return;
    }
    if (m_debounce)
        m_debounce->cancel();
    if (text.size() >= kMinSearchLength) {
        const QString query = normalizeSearchQuery(text);
        m_debounce = m_seams.makeTimer();
        QPointer<DozazoPage> self(this);
        m_debounce->start(kSearchQuietTime, [self, query] {
            if (self)
                self->sendSearch(query);
        });
    }
}

void DozazoPage::sendSearch(const QString &query)
{
    if (m_searchBloc && !query.trimmed().isEmpty())
        m_searchBloc->add(SearchWord{query});
}

void DozazoPage::cancelSearch()
{
    if (m_searchBloc)
        m_searchBloc->add(CancelSearch{});
}

void DozazoPage::_onTarkunScroll()
{
    if (m_tarkunScroll->atEnd() && m_tarkunScroll->offset() != 0 && _tarkunWordBloc)
        _tarkunWordBloc->add(tarkun::WordFetch{});
}

void DozazoPage::_onDunhaverScroll()
{
    if (m_dunhaverScroll->atEnd() && m_dunhaverScroll->offset() != 0 && _dunhaverWordBloc)
        _dunhaverWordBloc->add(dunhaver::WordFetch{});
}

void DozazoPage::onPopInvoked()
{
    if (m_searchField->hasFocus()) {
        m_searchField->clearFocus();
        return;
    }
    if (!m_processedTextSearch)
        cancelSearch();
}

void DozazoPage::handleSystemBack()
{
    onPopInvoked();
}

void DozazoPage::onBackAction()
{
    if (m_processedTextSearch) {
        if (m_quitting)
            return;
        m_quitting = true;
        engine::startDetached(quitAfterPendingWrites(m_seams.quitApplication, m_seams.pendingWritesLimit),
                              QStringLiteral("closing the application"));
        return;
    }
    if (m_navigator) {
        for (int i = m_navigator->depth() - 1; i > 0; --i) {
            if (m_navigator->routeAt(i)->content() == this) {
                m_navigator->popRoute(m_navigator->routeAt(i));
                break;
            }
        }
    }
    cancelSearch();
}

bool DozazoPage::isInNavigator() const
{
    if (!m_navigator)
        return false;
    for (int i = 0; i < m_navigator->depth(); ++i)
        if (m_navigator->routeAt(i)->content() == this)
            return true;
    return false;
}

void DozazoPage::onRoutesChanged()
{
    const bool inside = isInNavigator();
    if (m_wasInNavigator && !inside && !m_left) {
        // The screen was popped (the bar's back action, Escape): the back handler runs,
        // and a search still shown ends, so that the next visit does not show results
        // for a text that is no longer in the field.
        m_left = true;
        if (m_debounce)
            m_debounce->cancel();
        onPopInvoked();
        if (m_searchBloc && !std::holds_alternative<SearchWordInitial>(m_searchBloc->state()))
            cancelSearch();
    }
    m_wasInNavigator = inside;
}

bool DozazoPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress && m_searchField->hasFocus() && watched->isWidgetType()
        && isInside(watched, this) && !isInside(watched, m_searchField)) {
        m_searchField->clearFocus();
    }
    return QWidget::eventFilter(watched, event);
}

void DozazoPage::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::BackButton) {
        handleSystemBack();
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}
