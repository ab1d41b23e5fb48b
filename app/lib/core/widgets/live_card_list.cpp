/*
 * Joins a live query list to a lazy list view inside a stacked layout. The query's row insertions,
 * removals, moves and changes go straight to the view's matching calls, and a row's card is built
 * from its document only when the view asks for it. The stack holds the loading, empty and error
 * views beside the list, and showCurrent picks one from the query's status whenever that status, a
 * snapshot or one of the views changes. A failure to start replaces the whole list with error
 * text, while a card that cannot be built shows text only in its own row.
 */
#include "lib/core/widgets/live_card_list.h"

#include "lib/core/widgets/lazy_list_view.h"
#include "packages/loading_indicators/loading_indicators.h"

#include <QLabel>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace {

// Plain text format, so that a failure message containing markup characters shows exactly as
// written.
QWidget *plainText(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

// The stretches above and below keep the child at the vertical centre of whatever height the stack
// gives it.
QWidget *centred(QWidget *child)
{
    auto *box = new QWidget;
    auto *layout = new QVBoxLayout(box);
    layout->addStretch(1);
    layout->addWidget(child, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

} // namespace

LiveCardList::LiveCardList(cloud_firestore::Query query, int pageSize, CardBuilder builder, QWidget *parent)
    : QWidget(parent)
    , m_live(new cloud_firestore::LiveQueryList(std::move(query), pageSize, this))
    , m_builder(std::move(builder))
    , m_errorBuilder([](const QString &text) { return centred(plainText(text)); })
    , m_unreadableBuilder(plainText)
    , m_stack(new QStackedLayout(this))
    , m_view(new LazyListView(this))
{
    m_view->setObjectName(QStringLiteral("liveCardListView"));
    m_view->setFrameShape(QFrame::NoFrame);
    // The reuse argument is ignored, so every card is a new widget.
    m_view->setBuilder([this](int row, QWidget *) { return build(row); });
    m_stack->addWidget(m_view);
    // The defaults go through the setters so that each one is added to the stack; nothing is
    // deleted here, because both pointers are still null.
    setLoadingView(centred(new ProgressSpinner));
    setEmptyView(new QWidget);

    using cloud_firestore::LiveQueryList;
    connect(m_live, &LiveQueryList::statusChanged, this, &LiveCardList::statusChanged);
    // The view follows the query row for row, so its indexes stay equal to the query's, and a
    // changed document rebuilds only its own card.
    connect(m_live, &LiveQueryList::rowsInserted, m_view, &LazyListView::insertRows);
    connect(m_live, &LiveQueryList::rowsRemoved, m_view, &LazyListView::removeRows);
    connect(m_live, &LiveQueryList::rowMoved, m_view, &LazyListView::moveRow);
    connect(m_live, &LiveQueryList::rowChanged, m_view, &LazyListView::invalidateRow);
    connect(m_live, &LiveQueryList::hasMoreChanged, this, &LiveCardList::updateTrailing);
    connect(m_live, &LiveQueryList::snapshotApplied, this, [this] {
        showCurrent();
        emit changed();
    });
}

LiveCardList::~LiveCardList() = default;

void LiveCardList::setLoadingView(QWidget *view)
{
    // The old view is deleted later, and the QPointer clears itself once that happens.
    if (m_loading)
        m_loading->deleteLater();
    m_loading = view;
    m_stack->addWidget(view);
    showCurrent();
}

void LiveCardList::setEmptyView(QWidget *view)
{
    if (m_empty)
        m_empty->deleteLater();
    m_empty = view;
    m_stack->addWidget(view);
    showCurrent();
}

void LiveCardList::setErrorViewBuilder(TextViewBuilder builder)
{
    m_errorBuilder = std::move(builder);
}

void LiveCardList::setUnreadableCardBuilder(TextViewBuilder builder)
{
    m_unreadableBuilder = std::move(builder);
}

void LiveCardList::setBottomPadding(int pixels)
{
    m_bottomPadding = pixels;
    updateTrailing();
}

void LiveCardList::start()
{
    try {
        // If this throws, m_startFailed stays set for good, so currentView shows the error view
        // whatever status the query reports afterwards.
        m_live->start();
    } catch (const std::exception &e) {
        // No store to listen to at all (no plug-in on the channel): shown as a failure.
        m_startFailed = true;
        showError(QString::fromUtf8(e.what()));
    }
    showCurrent();
}

void LiveCardList::showError(const QString &text)
{
    if (m_error)
        m_error->deleteLater();
    // The builder's result is used without a null check.
    m_error = m_errorBuilder(text);
    m_error->setObjectName(QStringLiteral("liveCardListError"));
    m_stack->addWidget(m_error);
}

QWidget *LiveCardList::build(int row)
{
    QWidget *card = nullptr;
    try {
        card = m_builder(m_live->at(row));
    } catch (const std::exception &e) {
        // This one document cannot be shown; the query and the other cards go on.
        card = m_unreadableBuilder(QString::fromUtf8(e.what()));
    }
    // The query list is told about the row after either outcome, so a row whose card failed also
    // counts as built.
    m_live->itemBuilt(row);
    return card;
}

void LiveCardList::statusChanged()
{
    using Status = cloud_firestore::LiveQueryList::Status;
    if (m_live->status() == Status::Loaded) {
        // Loaded resets the view to the full count, which releases every card; later changes
        // arrive through the row signals.
        m_view->reset(m_live->count());
        updateTrailing();
    } else if (m_live->status() == Status::Failed) {
        const QString text = m_live->error() ? m_live->error()->message() : QString();
        // The message is shown, or the error's code when the message is empty.
        showError(text.isEmpty() && m_live->error() ? m_live->error()->code() : text);
    }
    showCurrent();
}

void LiveCardList::showCurrent()
{
    QWidget *view = currentView();
    if (view && m_stack->currentWidget() != view)
        m_stack->setCurrentWidget(view);
}

QWidget *LiveCardList::currentView() const
{
    using Status = cloud_firestore::LiveQueryList::Status;
    if (m_startFailed)
        return m_error;
    switch (m_live->status()) {
    case Status::Loading:
        return m_loading;
    case Status::Failed:
        return m_error;
    case Status::Loaded:
        return m_live->count() == 0 ? m_empty.data() : static_cast<QWidget *>(m_view);
    }
    // Reached only for a status the switch does not list.
    return m_view;
}

void LiveCardList::updateTrailing()
{
    const bool more = m_live->hasMore();
    if (!more && m_bottomPadding == 0) {
        m_view->setTrailingWidget(nullptr);
        return;
    }
    // A new widget is made at each call and handed to the view in place of the old one. With more
    // pages and 24 pixels of padding, the top margin is 8 and the minimum height is 70.
    auto *trailing = new QWidget;
    trailing->setObjectName(QStringLiteral("liveCardListTrailing"));
    auto *column = new QVBoxLayout(trailing);
    column->setContentsMargins(0, more ? 8 : 0, 0, m_bottomPadding);
    if (more)
        column->addWidget(new FourRotatingDots(30, trailing), 0, Qt::AlignHCenter);
    trailing->setMinimumHeight((more ? 46 : 0) + m_bottomPadding);
    m_view->setTrailingWidget(trailing);
}

QWidget *LiveCardList::cardAt(int row) const
{
    return m_view->widgetAt(row);
}

QList<QWidget *> LiveCardList::builtCards() const
{
    QList<QWidget *> cards;
    for (int row : m_view->builtRows())
        if (QWidget *w = m_view->widgetAt(row))
            cards << w;
    return cards;
}
