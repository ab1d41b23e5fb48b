/*
 * Shows the daily cards in a stacked widget with three pages: a loading spinner, a failure text,
 * and a cards page rebuilt after each successful read. refresh() starts the read() coroutine, or
 * only sets m_again if one already runs. read() fetches again until no request came in during its
 * fetch, then shows the documents or the failure. cardFor() turns each document into a DailyAlar
 * or a DailyKic, which is wrapped in a scrolling DailyCardBox.
 */
#include "lib/home/widgets/daily_widget.h"

#include "engine/task_helpers.h"
#include "lib/core/constants.h"
#include "lib/home/widgets/daily_widget_screen.h"
#include "lib/home/widgets/home_card.h"
#include "lib/models/row_values.h"
#include "packages/cloud_firestore/cloud_firestore.h"
#include "packages/loading_indicators/loading_indicators.h"
#include "packages/localization/localization.h"

#include <QDebug>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

const QString kCollection = QStringLiteral("dailyNotifications");

// The card frame around a card's scrolling content (_cardContainer).
class DailyCardBox : public QWidget {
public:
    // The widget's margins and its layout's margins each take half the shadow margin: the frame is
    // painted in the contents rect, and the scroll area sits a further half margin inside it.
    DailyCardBox(QWidget *content, QWidget *parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("dailyCardBox"));
        const int m = home::kShadowMargin / 2;
        setContentsMargins(m, m, m, m);
        setFixedHeight(DailyWidget::kCardHeight + home::kShadowMargin);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(m, m, m, m);
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Not a stop of Tab itself: the expression's card is (the proverb's takes none).
        scroll->setFocusPolicy(Qt::NoFocus);
        home::useSlimScrollBar(scroll);
        scroll->setWidget(content);
        layout->addWidget(scroll);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        home::paintCardFrame(p, QRectF(contentsRect()), this, 16);
    }
};

// A card for one document: "translation" present (even null) makes an expression.
// A document without its required text is left out, and said so in the log.
QWidget *cardFor(const QVariantMap &data)
{
    try {
        if (data.contains(QStringLiteral("translation")))
            return new DailyAlar(Expression::fromJson(data));
        return new DailyKic(Proverb::fromJson(data));
    } catch (const models::EntryFormatException &error) {
        qWarning().noquote() << "daily document left out:" << error.what();
        // showDocuments drops this null, so documentCount counts the cards built, not the
        // documents read.
        return nullptr;
    }
}

} // namespace

// m_loading and m_failed start without a parent; adding them to the stack makes it their owner.
DailyWidget::DailyWidget(QWidget *parent)
    : QWidget(parent)
    , m_stack(new QStackedWidget(this))
    , m_loading(new QWidget)
    , m_failed(new QWidget)
{
    setObjectName(QStringLiteral("DailyWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);

    m_loading->setObjectName(QStringLiteral("dailyLoading"));
    m_loading->setFixedHeight(kLoadingHeight);
    auto *loadingLayout = new QVBoxLayout(m_loading);
    loadingLayout->addWidget(new FourRotatingDots(30, m_loading), 0, Qt::AlignCenter);
    m_stack->addWidget(m_loading);

    m_failed->setObjectName(QStringLiteral("dailyFailed"));
    auto *failedLayout = new QVBoxLayout(m_failed);
    auto *text = new home::PaintedText(localization::tr(QStringLiteral("failedToLoad")), {.alignment = Qt::AlignHCenter}, m_failed);
    text->setObjectName(QStringLiteral("dailyFailedText"));
    failedLayout->addWidget(text, 0, Qt::AlignVCenter);
    m_stack->addWidget(m_failed);
    m_stack->setCurrentWidget(m_loading);

    // A language change retranslates the failure text and reads again, so the cards' translated
    // headings and texts are built anew.
    connect(localization::Localization::instance(), &localization::Localization::localeChanged, this, [this] {
        if (auto *label = m_failed->findChild<home::PaintedText *>())
            label->setText(localization::tr(QStringLiteral("failedToLoad")));
        refresh();
    });
}

QList<QWidget *> DailyWidget::cardBoxes() const
{
    return m_cards ? m_cards->findChildren<QWidget *>(QStringLiteral("dailyCardBox")) : QList<QWidget *>{};
}

void DailyWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Only the first show starts a read; later shows keep whatever is on screen.
    if (m_reads == 0 && !m_reading)
        refresh();
}

void DailyWidget::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Palette changes read again only after a first read, because the cards take their colours
    // when they are built.
    if (event->type() == QEvent::PaletteChange && m_reads > 0)
        refresh();
}

void DailyWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // m_builtWidth is the width at the last request, so a resize that returns to that width does
    // nothing.
    if (m_reads > 0 && width() != m_builtWidth)
        refresh();
}

void DailyWidget::refresh()
{
    if (m_reading) {
        m_again = true;
        return;
    }
    m_reading = true;
    m_builtWidth = width();
    // read() takes a QPointer so it can tell after the fetch whether the widget was destroyed
    // meanwhile.
    engine::startDetached(read(this), QStringLiteral("daily cards"));
}

QCoro::Task<> DailyWidget::read(QPointer<DailyWidget> self)
{
    for (;;) {
        // Cleared before each fetch, so only requests made during this fetch cause another pass;
        // m_reads counts passes, not calls to refresh().
        self->m_again = false;
        ++self->m_reads;
        std::optional<QList<QVariantMap>> documents;
        try {
            QCoro::Task<cloud_firestore::QuerySnapshot> reading = cloud_firestore::FirebaseFirestore::instance().collection(kCollection).get();
            const cloud_firestore::QuerySnapshot snapshot = co_await std::move(reading);
            QList<QVariantMap> data;
            for (const cloud_firestore::DocumentSnapshot &doc : snapshot.docs())
                data << doc.data();
            documents = std::move(data);
        } catch (const cloud_firestore::FirebaseException &error) {
            qWarning().noquote() << "daily cards not read:" << error.code() << error.message();
        } catch (const std::exception &error) {
            // Any other failure (no store to ask, an answer of another form) is a failed
            // read as well: the page shows it, and the next build reads again.
            qWarning().noquote() << "daily cards not read:" << error.what();
        }
        if (!self)
            co_return;
        // A later request wins: its read replaces this result before anything is shown.
        if (self->m_again)
            continue;
        // m_reading is cleared only after the final pass, so calls to refresh() keep merging until
        // a result is shown.
        self->m_reading = false;
        if (documents)
            self->showDocuments(*documents);
        else
            self->showFailure();
        co_return;
    }
}

void DailyWidget::showFailure()
{
    m_stack->setCurrentWidget(m_failed);
    m_shown = Shown::Failed;
    Q_EMIT shownChanged();
}

void DailyWidget::showDocuments(const QList<QVariantMap> &documents)
{
    QList<QWidget *> cards;
    for (const QVariantMap &data : documents)
        if (QWidget *card = cardFor(data))
            cards << card;
    // The previous cards page stays visible until here; deleteLater frees it once control returns
    // to the event loop.
    if (m_cards) {
        m_stack->removeWidget(m_cards);
        m_cards->deleteLater();
    }
    m_cards = new QWidget;
    m_cards->setObjectName(QStringLiteral("dailyCards"));
    m_documentCount = int(cards.size());
    // Two or more cards share one row with equal stretch; one card or none uses the single-page
    // layout.
    if (cards.size() > 1)
        _buildDesktopRow(cards);
    else
        _buildMobileCarousel(cards);
    m_stack->addWidget(m_cards);
    m_stack->setCurrentWidget(m_cards);
    m_shown = Shown::Cards;
    Q_EMIT shownChanged();
}

void DailyWidget::_buildDesktopRow(const QList<QWidget *> &cards)
{
    auto *row = new QHBoxLayout(m_cards);
    row->setContentsMargins(0, 0, 0, 0);
    // Each box's frame is inset half the shadow margin on each side, so this spacing leaves 12
    // between adjacent frames when kShadowMargin is even.
    row->setSpacing(12 - home::kShadowMargin);
    for (QWidget *card : cards)
        row->addWidget(new DailyCardBox(card, m_cards), 1, Qt::AlignTop);
}

void DailyWidget::_buildMobileCarousel(const QList<QWidget *> &cards)
{
    // One page a document; with one document its card, with none an empty box.
    auto *box = new QVBoxLayout(m_cards);
    // Subtracting half the shadow margin lines up the card frame, not the box's outer edge, with
    // the page padding.
    box->setContentsMargins(kPagePadding.left() - home::kShadowMargin / 2, 0, kPagePadding.right() - home::kShadowMargin / 2, 0);
    if (cards.isEmpty()) {
        auto *empty = new QWidget(m_cards);
        empty->setObjectName(QStringLiteral("dailyEmpty"));
        // The empty box gets a card box's height, so the page is as tall as with one card.
        empty->setFixedHeight(kCardHeight + home::kShadowMargin);
        box->addWidget(empty);
        return;
    }
    box->addWidget(new DailyCardBox(cards.front(), m_cards));
}
