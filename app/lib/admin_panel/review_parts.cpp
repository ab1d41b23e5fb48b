/*
 * Provides the pieces shared by both review pages. ReviewPage runs a live query, ordered by date,
 * for documents whose review flag is false and hands it to a LiveCardList along with loading,
 * empty, error and unreadable-entry views. ReviewCard gives each entry a rounded frame with a
 * header, a body and a footer. addReviewActions fills the footer with accept and delete
 * ActionButtons. Each button click goes through showConfirmDialog, which runs the action only
 * after the dialog is confirmed.
 */
#include "lib/admin_panel/review_parts.h"

#include "lib/core/utils/bidi_isolation.h"
#include "engine/task_helpers.h"
#include "lib/core/repositories/firestore_repository.h"
#include "lib/core/widgets/confirmation_dialog.h"
#include "lib/core/utils/painted_text.h"
#include "lib/core/utils/colors.h"
#include "lib/core/widgets/live_card_list.h"
#include "packages/loading_indicators/loading_indicators.h"
#include "packages/localization/localization.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <cmath>

namespace review {

namespace {

// The accent's icon on its rounded square (the accent at 15%).
class IconBadge : public QWidget {
public:
    IconBadge(AppIcon icon, const QColor &accent, int side, int iconSize, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_accent(accent)
        , m_iconSize(iconSize)
    {
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        square.addRoundedRect(QRectF(rect()), 8, 8);
        p.fillPath(square, withOpacity(m_accent, 0.15));
        // Centres the icon in the square. For example, ReviewCard's badge has side 30 and icon 16,
        // so the icon starts at (7, 7).
        const QRectF box((width() - m_iconSize) / 2.0, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
        paintAppIcon(p, m_icon, box, m_accent);
    }

private:
    AppIcon m_icon;
    QColor m_accent;
    int m_iconSize;
};

// A circle of the primary colour at 10% around the list's icon at 50%.
class EmptyCircle : public QWidget {
public:
    EmptyCircle(AppIcon icon, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
    {
        // The 40-pixel icon drawn at (24, 24) is centred, since (88 - 40) / 2 = 24.
        setFixedSize(88, 88);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor primary = palette().color(QPalette::Highlight);
        p.setPen(Qt::NoPen);
        p.setBrush(withOpacity(primary, 0.10));
        p.drawEllipse(QRectF(rect()));
        paintAppIcon(p, m_icon, QRectF(24, 24, 40, 40), withOpacity(primary, 0.50));
    }

private:
    AppIcon m_icon;
};

} // namespace

// ---- ActionButton ----

ActionButton::ActionButton(AppIcon icon, const QString &label, const QColor &accent, std::function<void()> action, QWidget *parent)
    : QAbstractButton(parent)
    , m_icon(icon)
    , m_accent(accent)
{
    setText(label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The action is moved into the slot. An empty function makes the click do nothing instead of
    // throwing.
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action)
            action();
    });
}

// The width is 12 of left padding, the 16-pixel icon, a 6-pixel gap, the text and 12 of right
// padding. For example, text 50 wide gives 96 by 34. It uses the same 13-pixel demibold font as
// paintEvent, so the hint and the drawing agree.
QSize ActionButton::sizeHint() const
{
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    const int textWidth = QFontMetrics(f).horizontalAdvance(text());
    return {12 + 16 + 6 + textWidth + 12, 34};
}

void ActionButton::changeEvent(QEvent *event)
{
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry(); // the card's font arrives once it is in the list
}

void ActionButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    // The ripple of a touch: the surface darkens while pressed.
    p.fillPath(shape, withOpacity(m_accent, isDown() ? 0.22 : 0.10));
    // With keyboard focus, a 1-pixel outline in the accent at 60% marks the button.
    if (hasFocus()) {
        p.setPen(QPen(withOpacity(m_accent, 0.6), 1));
        p.drawPath(shape);
    }
    paintAppIcon(p, m_icon, QRectF(12, (height() - 16) / 2.0, 16, 16), m_accent);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(m_accent);
    // The text starts at 34, which is 12 + 16 + 6, and its rect runs to the right edge. The right
    // padding comes only from the width sizeHint asks for.
    p.drawText(QRectF(12 + 16 + 6, 0, width() - 34, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---- EmptyState ----

EmptyState::EmptyState(AppIcon icon, const QString &text, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("reviewEmptyState"));
    // The stretches above and below centre the circle and the two lines of text vertically in
    // whatever height the page gives.
    auto *column = new QVBoxLayout(this);
    column->setAlignment(Qt::AlignCenter);
    column->setSpacing(8);
    column->addStretch(1);
    column->addWidget(new EmptyCircle(icon, this), 0, Qt::AlignHCenter);
    column->addSpacing(8);
    auto *title = new PaintedText(text, PaintedText::style(15, 500, 0.5), this);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    auto *caught = new PaintedText(kAllCaughtUp, PaintedText::style(12, 400, 0.3), this);
    caught->setAlignment(Qt::AlignHCenter);
    column->addWidget(caught);
    column->addStretch(1);
}

// ---- the confirmation ----

void showConfirmDialog(const QColor &accent, const QString &title, const QString &confirmLabel, std::function<void()> confirmAction)
{
    // Builds the dialog description. The cancel button gets the localized "cancel" text in grey,
    // and the confirm button gets the caller's label and accent.
    ConfirmationDialog dialog;
    dialog.objectName = QStringLiteral("reviewConfirmDialog");
    dialog.title = title;
    dialog.buttons = {{localization::tr(QStringLiteral("cancel")), QStringLiteral("reviewConfirmCancel"), kConfirmGrey, false},
                      {confirmLabel, QStringLiteral("reviewConfirmAccept"), accent, true}};
    // The lambda captures nothing and takes the dialog and action as parameters, so both are
    // copied into the coroutine frame and outlive this function, which returns as soon as the task
    // is started. The action runs only if the dialog resolves to true.
    auto ask = [](ConfirmationDialog dialog, std::function<void()> action) -> QCoro::Task<> {
        QCoro::Task<bool> question = showConfirmationDialog(std::move(dialog));
        const bool confirmed = co_await std::move(question);
        if (confirmed && action)
            action();
    };
    engine::startDetached(ask(std::move(dialog), std::move(confirmAction)), QStringLiteral("Review confirmation"));
}

// ---- ReviewCard ----

ReviewCard::ReviewCard(AppIcon icon, const QColor &accent, QWidget *parent)
    : QWidget(parent)
    , m_accent(accent)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *column = new QVBoxLayout(this);
    // The bottom margin of kCardGap reserves space under each card. paintEvent leaves that strip
    // unpainted, so it shows as the gap between cards.
    column->setContentsMargins(0, 0, 0, kCardGap);
    column->setSpacing(0);
    auto *inner = new QVBoxLayout;
    inner->setContentsMargins(16, 14, 16, 12);
    inner->setSpacing(10);
    m_header = new QHBoxLayout;
    m_header->setSpacing(10);
    m_header->addWidget(new IconBadge(icon, accent, 30, 16, this), 0, Qt::AlignVCenter);
    inner->addLayout(m_header);
    m_body = new QVBoxLayout;
    m_body->setSpacing(8);
    inner->addLayout(m_body);
    column->addLayout(inner);
    m_footer = new QWidget(this);
    m_footer->setObjectName(QStringLiteral("reviewFooter"));
    auto *footerRow = new QHBoxLayout(m_footer);
    footerRow->setContentsMargins(12, 8, 12, 8);
    footerRow->setSpacing(8);
    // The leading stretch pushes the action buttons, added later by addReviewActions, to the right
    // end of the footer.
    footerRow->addStretch(1);
    column->addWidget(m_footer);
}

void ReviewCard::addReviewActions(std::function<void()> accept, std::function<void()> remove)
{
    // Relies on the footer's layout being the QHBoxLayout made in the constructor. Each call
    // appends another pair of buttons, and m_accept and m_delete then point to the latest pair.
    auto *row = static_cast<QHBoxLayout *>(m_footer->layout());
    const QColor green = QColor::fromRgba(kPoemGreen);
    const QColor red = QColor::fromRgba(kRedAccent);
    const QString acceptText = localization::tr(QStringLiteral("accept"));
    const QString deleteText = localization::tr(QStringLiteral("delete"));
    // The accept text serves as both the dialog title and the confirm label. Every click opens a
    // new dialog that holds its own copy of the action.
    m_accept = new ActionButton(AppIcon::CheckCircle, acceptText, green,
                                [green, acceptText, accept = std::move(accept)] { showConfirmDialog(green, acceptText, acceptText, accept); }, m_footer);
    m_accept->setObjectName(QStringLiteral("reviewAccept"));
    m_delete = new ActionButton(AppIcon::Delete, deleteText, red,
                                [red, deleteText, remove = std::move(remove)] { showConfirmDialog(red, deleteText, deleteText, remove); }, m_footer);
    m_delete->setObjectName(QStringLiteral("reviewDelete"));
    row->addWidget(m_accept);
    row->addWidget(m_delete);
}

void ReviewCard::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The frame stops kCardGap above the bottom, so the reserved strip under the footer stays
    // transparent.
    const QRectF frame = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5 - kCardGap);
    QPainterPath shape;
    shape.addRoundedRect(frame, 16, 16);
    const QColor text = palette().color(QPalette::WindowText);
    p.fillPath(shape, withOpacity(palette().color(QPalette::Base), 0.15));
    // The footer bar, inside the card's rounded bottom.
    p.save();
    // Clipping to the card shape rounds the bottom corners of the footer's rectangular tint to
    // match the frame.
    p.setClipPath(shape);
    p.fillRect(QRectF(m_footer->geometry()), withOpacity(text, 0.04));
    p.restore();
    p.setPen(QPen(withOpacity(text, 0.08), 1));
    p.drawPath(shape);
}

// ---- the list ----

ReviewPage::ReviewPage(const QString &collection, const QString &reviewFlag, CardBuilder card, AppIcon emptyIcon, const QString &emptyText,
                       FirestoreRepository *repository, QWidget *parent)
    : QWidget(parent)
    , m_query(cloud_firestore::FirebaseFirestore::instance().collection(collection).where(reviewFlag, false).orderBy(QStringLiteral("date"), true))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // Without a repository, the writes from every card go to the shared FirestoreRepository
    // instance.
    FirestoreRepository *writes = repository ? repository : &FirestoreRepository::instance();
    // The card builder is wrapped so each document is turned into a card together with the chosen
    // repository, and the list loads kPageSize documents at a time.
    auto *list = new LiveCardList(m_query, kPageSize, [card = std::move(card), writes](const cloud_firestore::DocumentSnapshot &document) {
        return card(document, writes);
    }, this);
    m_list = list;
    list->setObjectName(QStringLiteral("reviewList"));
    auto *loading = new QWidget;
    auto *loadingColumn = new QVBoxLayout(loading);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(new FourRotatingDots(30, loading), 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    list->setLoadingView(loading);
    list->setEmptyView(new EmptyState(emptyIcon, emptyText));
    list->setErrorViewBuilder([](const QString &text) {
        auto *view = new QWidget;
        auto *column = new QVBoxLayout(view);
        column->setSpacing(10);
        column->addStretch(1);
        column->addWidget(new AppIconView(AppIcon::Error, 40, QColor::fromRgba(kRedAccent), view), 0, Qt::AlignHCenter);
        auto *message = new PaintedText(text, PaintedText::style(14, 400, 0.7), view);
        message->setAlignment(Qt::AlignHCenter);
        column->addWidget(message);
        column->addStretch(1);
        return view;
    });
    // For an entry the list cannot read, a red ReviewCard with no action buttons shows the given
    // message in its body.
    list->setUnreadableCardBuilder([](const QString &text) {
        auto *unreadable = new ReviewCard(AppIcon::Error, QColor::fromRgba(kRedAccent));
        unreadable->setObjectName(QStringLiteral("unreadableReviewCard"));
        auto *message = new PaintedText(text, PaintedText::style(13, 400, 0.7), unreadable);
        unreadable->body()->addWidget(message);
        return unreadable;
    });
    // start is called only after every view and builder has been set, so the list has them all
    // before it begins.
    list->start();
    column->addWidget(list);
}

// ---- TextChip ----

TextChip::TextChip(const QString &text, QWidget *parent)
    : QWidget(parent)
    , m_text(text)
{
    setAccessibleName(text);
    // The Maximum horizontal policy lets the layout shrink the chip below its hint but never widen
    // it. When it shrinks, shownText elides the text.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QFont TextChip::chipFont() const
{
    QFont f = font();
    f.setPixelSize(11);
    return f;
}

QSize TextChip::sizeHint() const
{
    const QFontMetricsF metrics(chipFont());
    // The width is the text advance rounded up plus 18, and the height is the font height rounded
    // up plus 6. For example, an advance of 40.3 gives a width of 59.
    return {int(std::ceil(metrics.horizontalAdvance(m_text))) + 18, int(std::ceil(metrics.height())) + 6};
}

QString TextChip::shownText() const
{
    // Elides to the width less 16, matching the 8-pixel insets on each side used in paintEvent. At
    // hint width this leaves 2 pixels of slack.
    return QFontMetricsF(chipFont()).elidedText(m_text, Qt::ElideRight, width() - 16);
}

void TextChip::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateGeometry();
}

void TextChip::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor text = palette().color(QPalette::WindowText);
    QPainterPath shape;
    // A corner radius of half the height makes the ends fully round.
    shape.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    p.fillPath(shape, withOpacity(text, 0.08));
    p.setFont(chipFont());
    p.setPen(withOpacity(text, 0.60));
    const QString shown = shownText();
    // isolatedLine is also told whether the text shown was elided.
    p.drawText(QRectF(rect()).adjusted(8, 0, -8, 0), Qt::AlignCenter, isolatedLine(shown, shown != m_text));
}

} // namespace review
