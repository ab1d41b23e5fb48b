/*
 * Builds the cleaning board screen: a top bar, a live list of reviewed word pairs drawn as flip
 * cards, a floating add button and the proposal dialog. The list asks sidesFor for each card's two
 * faces as it makes the card, so swapLanguages only has to turn the cards already built. The
 * dialog's fields write into the screen's two text members, and sendProposal reads from them, so
 * the words survive closing and reopening the dialog. A send runs as a detached coroutine, guarded
 * by m_inProgress and by guarded pointers to the screen, the button and the dialog's route.
 */
#include "lib/cleaning/cleanings_screen.h"

#include "lib/core/utils/bidi_isolation.h"
#include "engine/task_helpers.h"
#include "lib/core/repositories/firestore_repository.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/colors.h"
#include "lib/core/utils/icons.h"
#include "lib/core/utils/painted_text.h"
#include "lib/core/utils/responsive.h"
#include "lib/core/utils/rounded_frame.h"
#include "lib/core/utils/utils.h"
#include "lib/core/widgets/icon_button.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/core/widgets/live_card_list.h"
#include "packages/loading_indicators/loading_indicators.h"
#include "packages/localization/localization.h"
#include "packages/rounded_loading_button/rounded_loading_button.h"
#include "packages/router/root_navigator.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QResizeEvent>
#include <QTextBoundaryFinder>
#include <QTimer>
#include <QToolButton>
#include <QValidator>
#include <QVBoxLayout>

#include <qcoro/qcorotimer.h>

#include <cmath>
#include <numbers>

namespace {

// Characters as the user sees them: a letter with its combining marks counts once.
int visibleLength(const QString &text)
{
    // Each boundary after the start closes one cluster, so the loop counts clusters: "e" followed
    // by a combining accent is two code units but counts 1.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// The first `count` characters as the user sees them.
QString firstCharacters(const QString &text, int count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    // end stays 0 when count is 0 or less, which gives an empty result; with text "abc" and count
    // 2 the second boundary is 2, so "ab" comes back, and a text shorter than count comes back
    // whole.
    qsizetype end = 0;
    while (seen < count) {
        const qsizetype next = finder.toNextBoundary();
        if (next == -1)
            break;
        end = next;
        ++seen;
    }
    return text.left(end);
}

// Takes no character beyond the limit: a paste that would pass it is cut to fit.
class LengthLimit : public QValidator {
public:
    LengthLimit(int limit, QObject *parent)
        : QValidator(parent)
        , m_limit(limit)
    {
    }
    State validate(QString &input, int &pos) const override
    {
        // The text is cut rather than rejected, so the answer is always Acceptable: with a limit
        // of 50, a pasted text of 60 characters keeps its first 50.
        if (visibleLength(input) > m_limit) {
            input = firstCharacters(input, m_limit);
            // The cursor may have stood past the new end, so it is clamped to the cut text's
            // length in code units.
            pos = std::min<int>(pos, int(input.size()));
        }
        return Acceptable;
    }

private:
    int m_limit;
};

// A filled, rounded field with its label above and its character counter below.
class CountedTextField : public QWidget {
public:
    CountedTextField(const QString &label, const QString &text, int limit, const QString &name, QWidget *parent)
        : QWidget(parent)
        , m_limit(limit)
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        // The label is painted text, so the field's accessible name repeats it below.
        auto *caption = new PaintedText(label, PaintedText::style(13, 500, 0.7), this);
        caption->setObjectName(name + QStringLiteral("Label"));
        m_edit = new QLineEdit(this);
        m_edit->setObjectName(name);
        // The validator is parented to the edit, which owns it.
        m_edit->setValidator(new LengthLimit(limit, m_edit));
        m_edit->setText(text);
        m_edit->setAccessibleName(label);
        m_edit->setMinimumHeight(44);
        m_counter = new PaintedText(QString(), PaintedText::style(12, 400, 0.6), this);
        m_counter->setObjectName(name + QStringLiteral("Counter"));
        m_counter->setAlignment(Qt::AlignRight);
        column->addWidget(caption);
        column->addWidget(m_edit);
        column->addWidget(m_counter);
        connect(m_edit, &QLineEdit::textChanged, this, [this] { updateCounter(); });
        // The text was set before the connection was made, so the counter is filled once here by
        // hand.
        updateCounter();
    }

    QLineEdit *edit() const { return m_edit; }

private:
    // Shows visible characters out of the limit, for example "3/50" for a three-letter word.
    void updateCounter() { m_counter->setText(QStringLiteral("%1/%2").arg(visibleLength(m_edit->text())).arg(m_limit)); }

    int m_limit;
    QLineEdit *m_edit;
    PaintedText *m_counter;
};

// The widgets one above the other, centred in the free space.
QWidget *centredColumn(std::initializer_list<QWidget *> widgets)
{
    auto *box = new QWidget;
    auto *column = new QVBoxLayout(box);
    column->setSpacing(10);
    // Equal stretches above and below keep the widgets at the vertical middle; the box has no
    // parent until a layout takes it.
    column->addStretch(1);
    for (QWidget *w : widgets)
        column->addWidget(w, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return box;
}

QToolButton *barButton(AppIcon icon, const QColor &color, const QString &name, const QString &accessible, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setIcon(appIcon(icon, color, 24));
    button->setIconSize(QSize(24, 24));
    button->setFixedSize(40, 40);
    button->setCursor(Qt::PointingHandCursor);
    button->setAccessibleName(accessible);
    return button;
}

} // namespace

// ---- _FlipSide ----

void _FlipSide::paint(QPainter &p, const QRectF &box, const QFont &baseFont) const
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath frame;
    // Half a pixel in on each side puts the 1-pixel border on pixel centres inside the box.
    frame.addRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 16, 16);
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, withOpacity(accent, 0.25));
    gradient.setColorAt(1, withOpacity(accent, 0.08));
    p.fillPath(frame, gradient);
    p.setPen(QPen(withOpacity(accent, 0.15), 1));
    p.drawPath(frame);

    // The language tag, top left, on its small rounded label.
    QFont tagFont = baseFont;
    tagFont.setPixelSize(10);
    tagFont.setBold(true);
    const QFontMetricsF tagMetrics(tagFont);
    // The tag's label is its text's width plus 6 on each side, and its text height plus 4.
    const QRectF tagBox(box.left() + 12, box.top() + 10, tagMetrics.horizontalAdvance(tag) + 12, tagMetrics.height() + 4);
    QPainterPath tagPath;
    tagPath.addRoundedRect(tagBox, 6, 6);
    p.fillPath(tagPath, withOpacity(accent, 0.20));
    p.setFont(tagFont);
    p.setPen(accent);
    p.drawText(tagBox, Qt::AlignCenter, tag);

    // The flip icon, top right.
    paintAppIcon(p, AppIcon::Flip, QRectF(box.right() - 12 - 14, box.top() + 12, 14, 14), withOpacity(textColor, 0.30));

    // The word, centred, 40 from each side.
    QFont wordFont = baseFont;
    wordFont.setPixelSize(20);
    wordFont.setWeight(QFont::DemiBold);
    p.setFont(wordFont);
    p.setPen(textColor);
    const QRectF wordBox = box.adjusted(40, 0, -40, 0);
    const QFontMetricsF metrics(wordFont);
    // The word is elided only when it would not fit in two lines' width: on a 400-wide card the
    // word box is 320, so a word wider than 640 pixels is cut with an ellipsis, and the rest wraps
    // within the box.
    const QString shown = metrics.horizontalAdvance(word) <= wordBox.width() * 2 ? word : metrics.elidedText(word, Qt::ElideRight, wordBox.width() * 2);
    // isolatedLine gets the shown text and whether it was cut.
    p.drawText(wordBox, Qt::AlignCenter | Qt::TextWordWrap, isolatedLine(shown, shown != word));
    p.restore();
}

// ---- CleaningFlipCard ----

CleaningFlipCard::CleaningFlipCard(_FlipSide front, _FlipSide back, QWidget *parent)
    : QWidget(parent)
    , m_front(std::move(front))
    , m_back(std::move(back))
{
    setObjectName(QStringLiteral("cleaningCard"));
    setFixedHeight(kFaceHeight + kGapBelow);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    // Start and end both at 0 match the front being up before any turn.
    m_turn.setDuration(kFlipMs);
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(0.0);
    m_turn.setEasingCurve(QEasingCurve::InOutSine);
    // Each animation step repaints, and paintEvent reads the current value to draw the turn.
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    setAccessibleName(visibleSide().word);
}

void CleaningFlipCard::setSides(_FlipSide front, _FlipSide back)
{
    // Equal sides leave the card as it is, with no repaint.
    if (front == m_front && back == m_back)
        return;
    m_front = std::move(front);
    m_back = std::move(back);
    setAccessibleName(visibleSide().word);
    update();
}

const _FlipSide &CleaningFlipCard::visibleSide() const
{
    const QVariant value = m_turn.currentValue();
    // Without a valid animation value, the side comes from m_frontUp; the face changes at the half
    // turn, so 0.3 still shows the front.
    const double turned = value.isValid() ? value.toDouble() : (m_frontUp ? 0.0 : 1.0);
    return turned < 0.5 ? m_front : m_back;
}

void CleaningFlipCard::flip()
{
    const QVariant value = m_turn.currentValue();
    // The turn starts from where the card stands now, so a tap in the middle of a turn sends it
    // back from that point instead of jumping.
    const double from = value.isValid() ? value.toDouble() : (m_frontUp ? 0.0 : 1.0);
    m_frontUp = !m_frontUp;
    // The running turn is stopped before its start and end values change.
    m_turn.stop();
    m_turn.setStartValue(from);
    m_turn.setEndValue(m_frontUp ? 0.0 : 1.0);
    // The time scales with the distance left: going from 0.6 back to 0 takes 500 × 0.6 = 300 ms,
    // and a turn from rest takes the full 500 ms.
    m_turn.setDuration(int(std::lround(kFlipMs * std::abs((m_frontUp ? 0.0 : 1.0) - from))));
    m_turn.start();
    // The accessible name follows the face the card is turning to, not the one seen in the middle
    // of the turn.
    setAccessibleName((m_frontUp ? m_front : m_back).word);
}

void CleaningFlipCard::mouseReleaseEvent(QMouseEvent *event)
{
    // Only a left click on the face flips the card; a click in the free 10 pixels below it is
    // passed on.
    if (event->button() == Qt::LeftButton && QRect(0, 0, width(), kFaceHeight).contains(event->position().toPoint())) {
        flip();
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CleaningFlipCard::keyPressEvent(QKeyEvent *event)
{
    // Other keys go to QWidget, so focus still moves with Tab as usual.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        flip();
        return;
    }
    QWidget::keyPressEvent(event);
}

void CleaningFlipCard::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Only the text colour follows the palette; each language keeps its accent.
    if (event->type() == QEvent::PaletteChange) {
        const QColor text = palette().color(QPalette::WindowText);
        m_front.textColor = text;
        m_back.textColor = text;
        update();
    }
}

void CleaningFlipCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QVariant value = m_turn.currentValue();
    const double turned = value.isValid() ? value.toDouble() : (m_frontUp ? 0.0 : 1.0);
    // A turn of 0.25 gives an angle of π/4 and a width of cos(π/4) ≈ 0.71 of the face.
    const double angle = turned * std::numbers::pi;
    const double squeeze = std::abs(std::cos(angle));
    const QRectF face(0, 0, width(), kFaceHeight);
    // Turning about the vertical axis: the face narrows to its middle, the other one opens.
    p.translate(face.center().x(), 0);
    // At the half turn the cosine is 0; the floor of 0.001 keeps the scale above zero.
    p.scale(std::max(squeeze, 0.001), 1.0);
    p.translate(-face.center().x(), 0);
    (turned < 0.5 ? m_front : m_back).paint(p, face, font());
    // The ring is drawn under the same scaling, so it narrows with the face.
    if (hasFocus())
        paintFocusRing(p, this, face, 16);
}

// ---- Cleaning ----

Cleaning::Cleaning(QWidget *parent, FirestoreRepository *repository)
    : QWidget(parent)
    , m_repository(repository ? repository : &FirestoreRepository::instance())
    , m_query(cloud_firestore::FirebaseFirestore::instance()
                  .collection(QStringLiteral("cleanings"))
                  .where(QStringLiteral("isReviewed"), true)
                  .orderBy(QStringLiteral("date"), true))
{
    setObjectName(QStringLiteral("Cleaning"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The top bar: back, the title, the language swap.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("cleaningAppBar"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 6, 8, 6);
    QToolButton *back = barButton(AppIcon::BackArrow, palette().color(QPalette::WindowText), QStringLiteral("cleaningBack"),
                                  QStringLiteral("Back"), bar);
    auto *title = new PaintedText(kTitle, PaintedText::style(12, 700), bar);
    title->setObjectName(QStringLiteral("cleaningTitle"));
    title->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    title->setMaxLines(2);
    QToolButton *swap = barButton(AppIcon::Swap, palette().color(QPalette::Highlight), QStringLiteral("cleaningSwap"),
                                  QStringLiteral("RU ⇄ CE"), bar);
    row->addWidget(back, 0, Qt::AlignVCenter);
    row->addWidget(title, 1, Qt::AlignVCenter);
    row->addWidget(swap, 0, Qt::AlignVCenter);
    column->addWidget(bar);
    // The back button pops the root navigator only when one exists.
    connect(back, &QToolButton::clicked, this, [] {
        if (router::RootNavigator *navigator = Globals::navKey().currentState())
            navigator->pop();
    });
    connect(swap, &QToolButton::clicked, this, &Cleaning::swapLanguages);

    m_body = new ResponsiveCenter(buildWordList(), 800, this);
    m_body->setObjectName(QStringLiteral("cleaningBody"));
    column->addWidget(m_body, 1);

    // The add button is not in the layout: it floats over the body, and placeAddButton sets its
    // place.
    auto *add = RoundIconButton::floating([](QPainter &p, const QColor &c, const QRectF &r) { paintAppIcon(p, AppIcon::Add, r.adjusted(2, 2, -2, -2), c); }, this);
    add->setObjectName(QStringLiteral("addWordButton"));
    add->setAccessibleName(QStringLiteral("+"));
    m_addButton = add;
    connect(add, &QAbstractButton::clicked, this, &Cleaning::showAddWordDialog);
    // The button is placed once here, and resizeEvent places it again at each size change.
    placeAddButton();
}

Cleaning::~Cleaning()
{
    // The dialog belongs to the navigator; it must not outlive the screen it writes into.
    if (m_dialogRoute && !m_dialogRoute->isFinished()) {
        // Only a route that is still open is popped, and only when a navigator exists.
        if (router::RootNavigator *navigator = Globals::navKey().currentState())
            navigator->popRoute(m_dialogRoute);
    }
}

std::pair<_FlipSide, _FlipSide> Cleaning::sidesFor(const Sentence &sentence) const
{
    // Both faces take the current window text colour; CleaningFlipCard::changeEvent keeps it up to
    // date later.
    const QColor text = palette().color(QPalette::WindowText);
    const _FlipSide russian{sentence.russian, QStringLiteral("RU"), QColor::fromRgba(kRussianAccent), text};
    const _FlipSide chechen{sentence.chechen, QStringLiteral("CE"), QColor::fromRgba(kChechenAccent), text};
    // With m_russianFirst set, the Russian face is the front.
    return m_russianFirst ? std::pair{russian, chechen} : std::pair{chechen, russian};
}

void Cleaning::swapLanguages()
{
    // The flag flips before the cards change, because cards made later call sidesFor, which reads
    // it.
    m_russianFirst = !m_russianFirst;
    // Only the faces change: the cards shown trade their two sides; the others are made
    // with the new order when they come into view.
    if (m_board) {
        for (QWidget *w : m_board->builtCards())
            if (auto *card = qobject_cast<CleaningFlipCard *>(w))
                card->setSides(card->back(), card->front());
    }
    emit languagesSwapped(m_russianFirst);
}

void Cleaning::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeAddButton();
}

void Cleaning::placeAddButton()
{
    // Returns while the button is not yet made.
    if (!m_addButton)
        return;
    // The button is centred across and sits 16 above the bottom edge: on an 800-wide screen, a
    // 56-wide button goes to x 372.
    m_addButton->move((width() - m_addButton->width()) / 2, height() - m_addButton->height() - 16);
    // Raised so that it stays above its sibling widgets.
    m_addButton->raise();
}

QWidget *Cleaning::addWordDialog() const
{
    // A finished route counts as no dialog, so a closed dialog is never returned.
    return m_dialogRoute && !m_dialogRoute->isFinished() ? m_dialogRoute->content() : nullptr;
}

void Cleaning::showAddWordDialog()
{
    router::RootNavigator *navigator = Globals::navKey().currentState();
    // Nothing opens without a navigator, and a second tap while the dialog is open does nothing.
    if (!navigator || addWordDialog())
        return;
    auto *dialog = new RoundedFrame(20, QPalette::Window);
    dialog->setObjectName(QStringLiteral("addWordDialog"));
    // One sheet for the dialog's own fields (not for cards): filled and rounded, without a
    // line until the focus draws one (in the border's room, so the text stays put).
    dialog->setStyleSheet(QStringLiteral("QLineEdit { border: 2px solid transparent; border-radius: 10px; padding: 0 10px; font-size: 15px; }\n") + focusBorderRule({QStringLiteral("QLineEdit")}));
    // The width is the navigator's width minus 48, held between 280 and 400: a width of 360 gives
    // 312, 1000 gives 400, and 300 gives 280.
    dialog->setFixedWidth(std::min(400, std::max(280, navigator->width() - 48)));
    auto *column = new QVBoxLayout(dialog);
    column->setContentsMargins(24, 24, 24, 20);
    column->setSpacing(12);
    auto *title = new PaintedText(kDialogTitle, PaintedText::style(18, 700), dialog);
    title->setObjectName(QStringLiteral("addWordTitle"));
    column->addWidget(title);
    // The fields open with the words typed last time.
    auto *russian = new CountedTextField(localization::tr(QStringLiteral("russianWord")), m_russianText, kMaxWordLength,
                                         QStringLiteral("russianWordField"), dialog);
    auto *chechen = new CountedTextField(localization::tr(QStringLiteral("chechenWord")), m_chechenText, kMaxWordLength,
                                         QStringLiteral("chechenWordField"), dialog);
    column->addWidget(russian);
    column->addWidget(chechen);
    // The typed words belong to the screen: they outlive the dialog.
    connect(russian->edit(), &QLineEdit::textChanged, this, [this](const QString &text) { m_russianText = text; });
    connect(chechen->edit(), &QLineEdit::textChanged, this, [this](const QString &text) { m_chechenText = text; });

    RoundedLoadingButton::Options options;
    options.width = 160;
    options.height = 44;
    options.borderRadius = 12;
    options.spinnerSize = 15;
    options.strokeWidth = 2;
    options.iconSize = 18;
    options.labelSize = 14;
    options.labelWeight = 600;
    // With animateOnTap set, the button already shows progress when sendProposal runs, which is
    // why an empty send resets it.
    options.animateOnTap = true;
    auto *send = new RoundedLoadingButton(options, dialog);
    send->setObjectName(QStringLiteral("sendProposalButton"));
    send->setText(localization::tr(QStringLiteral("submit")));
    send->setIcon(appIcon(AppIcon::Send, Qt::white, 18));
    column->addSpacing(4);
    column->addWidget(send, 0, Qt::AlignHCenter);
    m_sendButton = send;

    // Enter in either field sends, as the button does (Escape closes the dialog).
    for (CountedTextField *field : {russian, chechen})
        connect(field->edit(), &QLineEdit::returnPressed, send, &QAbstractButton::click);

    m_dialogRoute = navigator->showDialog(dialog, QStringLiteral("addWord"));
    // The lambda captures guarded copies of this route and this button, so a send acts on its own
    // dialog even if a later dialog replaces m_dialogRoute.
    QPointer<router::Route> route = m_dialogRoute;
    QPointer<RoundedLoadingButton> button = send;
    connect(send, &RoundedLoadingButton::triggered, this, [this, button, route] {
        // The send runs on its own after the slot returns.
        engine::startDetached(sendProposal(button, route), QStringLiteral("Sending a cleaning proposal"));
    });
    // Focus goes to the Russian field first.
    russian->edit()->setFocus();
}

QCoro::Task<> Cleaning::sendProposal(QPointer<RoundedLoadingButton> button, QPointer<router::Route> dialogRoute)
{
    if (m_russianText.isEmpty() || m_chechenText.isEmpty()) {
        // Nothing to send: the tap's progress look goes back to idle, without a message.
        if (button && !m_inProgress)
            button->reset();
        co_return;
    }
    if (m_inProgress)
        co_return; // the send under way keeps its look
    m_inProgress = true;
    if (button)
        button->start();
    // The screen may be destroyed while the request waits, so a guarded pointer checks for it
    // after each await.
    QPointer<Cleaning> self = this;
    // The words are copied now, so typing during the send does not change what goes out.
    const QString russian = m_russianText;
    const QString chechen = m_chechenText;
    bool sent = false;
    try {
        QCoro::Task<> task = m_repository->setNewClean(russian, chechen);
        co_await std::move(task);
        sent = true;
    } catch (const std::exception &e) {
        qWarning().noquote() << "cleaning proposal failed:" << e.what();
    }
    if (!self)
        co_return;
    if (sent) {
        if (button)
            button->success();
        // The dialog closes only after a success, and only the dialog this send came from.
        if (router::RootNavigator *navigator = Globals::navKey().currentState(); navigator && dialogRoute)
            navigator->popRoute(dialogRoute);
        Utils::showSuccess(localization::tr(QStringLiteral("thanksWillBeNotifiedIfAccepted")));
        m_inProgress = false;
        co_return;
    }
    if (button)
        button->error();
    // The error look stays for 2 seconds; m_inProgress stays set through the wait, so taps in that
    // time return early.
    QTimer timer;
    timer.setSingleShot(true);
    timer.start(2000);
    co_await timer;
    if (!self)
        co_return;
    if (button)
        button->reset();
    m_inProgress = false;
}

QWidget *Cleaning::buildWordList()
{
    // Each card is built from its document when the list makes it, in pages of kPageSize.
    auto *list = new LiveCardList(m_query, kPageSize, [this](const cloud_firestore::DocumentSnapshot &document) -> QWidget * {
        // Read as a pair only now, as its card is made.
        const Sentence sentence = Sentence::fromMap(document.data(), document.reference());
        auto [front, back] = sidesFor(sentence);
        return new CleaningFlipCard(std::move(front), std::move(back));
    });
    list->setObjectName(QStringLiteral("cleaningBoard"));
    list->setLoadingView(centredColumn({new ProgressSpinner}));
    auto *empty = new PaintedText(QStringLiteral("No data"), PaintedText::style(14, 400, 0.5));
    empty->setAlignment(Qt::AlignHCenter);
    QColor iconColour = palette().color(QPalette::Highlight);
    // The icon takes the highlight colour at half opacity.
    iconColour.setAlphaF(0.5f);
    list->setEmptyView(centredColumn({new AppIconView(AppIcon::Translate, 40, iconColour), empty}));
    list->setErrorViewBuilder([](const QString &text) {
        auto *error = new PaintedText(text, PaintedText::style(14, 400, 0.7));
        error->setAlignment(Qt::AlignHCenter);
        return centredColumn({error});
    });
    list->setUnreadableCardBuilder([](const QString &text) {
        auto *card = new PaintedText(text, PaintedText::style(13, 400, 0.7));
        card->setObjectName(QStringLiteral("unreadablePair"));
        // It has the same height as a flip card, so every row keeps one height.
        card->setFixedHeight(CleaningFlipCard::kFaceHeight + CleaningFlipCard::kGapBelow);
        card->setAlignment(Qt::AlignCenter);
        return card;
    });
    // Room below the last card for the floating button.
    list->setBottomPadding(100);
    // m_board is set before start, so swapLanguages sees the cards from the first page on.
    m_board = list;
    list->start();
    return list;
}
