/*
 * Shows the posts of one sort as a live, paged list. A LiveQueryList runs the sort's query and
 * reports status, row inserts, removals, moves and changes; the constructor forwards these to a
 * LazyListView. A stacked widget switches between the loading, error, empty and list pages
 * according to the query's status. Rows are built only when shown: each reads its post from the
 * current snapshot and wraps its card either in a SelectablePost, whose taps go to the onSelect
 * callback, or in a ContextMenuRegion, whose taps open the comments sheet. Changed documents
 * update built cards in place.
 */
#include "lib/forum/posts/language_questions.h"

#include "engine/task_helpers.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/core/widgets/lazy_list_view.h"
#include "lib/core/widgets/progress_indicator.h"
#include "lib/core/widgets/text_block.h"
#include "lib/forum/comments/comments_screen.h"
#include "lib/forum/models/post_selection.h"
#include "lib/forum/posts/context_menu.h"
#include "lib/forum/posts/post_widget.h"
#include "packages/cloud_firestore/live_query_list.h"
#include "packages/icons/forum_icons.h"
#include "packages/loading_indicators/loading_indicators.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QStackedWidget>
#include <QVBoxLayout>

using cloud_firestore::LiveQueryList;

// ---- SelectablePost -------------------------------------------------------------------

class SelectablePost::Mark : public QWidget {
public:
    using QWidget::QWidget;
    bool selected = false;
    bool focused = false;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The circle is inset 3 pixels inside the mark, so on a 28-pixel mark it is 22 across.
        const QRectF circle = QRectF(rect()).adjusted(3, 3, -3, -3);
        if (selected) {
            p.setBrush(Qt::red);
            p.setPen(QPen(Qt::red, 2));
            p.drawEllipse(circle);
            // The 16-pixel check is centred, so on a 28-pixel mark it spans 6 to 22 in both
            // directions.
            paintForumIcon(p, ForumIcon::Check, Qt::white, QRectF((width() - 16) / 2.0, (height() - 16) / 2.0, 16, 16));
        } else {
            QColor fill(Qt::gray);
            fill.setAlphaF(0.3f);
            QColor border(Qt::gray);
            border.setAlphaF(0.5f);
            p.setBrush(fill);
            p.setPen(QPen(border, 2));
            p.drawEllipse(circle);
        }
        if (focused) {
            // The keyboard is on this post: a ring in the focus colour.
            paintFocusRing(p, this, QRectF(rect()), width() / 2.0);
        }
    }
};

SelectablePost::SelectablePost(PostWidget *card, PostSelection *selection, QWidget *parent)
    : SingleChildHolder(card, parent)
    , m_card(card)
    , m_selection(selection)
    , m_mark(new Mark(this))
{
    setObjectName(QStringLiteral("selectablePost"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The card ignores the mouse and takes no focus, so clicks, keys and the focus ring all belong
    // to this holder; the mark is raised so it paints over the card.
    card->setAttribute(Qt::WA_TransparentForMouseEvents);
    card->setFocusPolicy(Qt::NoFocus);
    m_mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_mark->resize(28, 28);
    m_mark->raise();
    if (selection) {
        // Picks up the selection as it stands at construction, then follows every later change.
        follow(selection->value());
        card->setOpacity(m_selected ? 0.7 : 1.0);
        connect(selection, &PostSelection::changed, this, &SelectablePost::follow);
    }
}

double SelectablePost::cardOpacity() const
{
    return m_card->opacity();
}

QRect SelectablePost::markRect() const
{
    // Two pixels in from each edge, so a 28 by 28 mark gives a 24 by 24 rectangle.
    return m_mark->geometry().adjusted(2, 2, -2, -2);
}

void SelectablePost::follow(const QStringList &ids)
{
    const bool selected = ids.contains(m_card->postId());
    // A list that does not change this post's state returns here, so a selection change repaints
    // and animates only the posts it concerns.
    if (selected == m_selected && m_mark->selected == selected)
        return;
    m_selected = selected;
    m_mark->selected = selected;
    m_mark->update();
    // The card fades to its new opacity over 150 ms, painting itself dimmed (no
    // off-screen effect).
    if (!m_fade) {
        // The animation is made once, on the first change, and reused afterwards.
        m_fade = new QVariantAnimation(this);
        m_fade->setDuration(150);
        connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) { m_card->setOpacity(value.toDouble()); });
    }
    // Restarting from the current opacity lets a quick second toggle turn back smoothly: caught at
    // 0.85 while fading to 0.7, it fades from 0.85 up to 1.0.
    m_fade->stop();
    m_fade->setStartValue(m_card->opacity());
    m_fade->setEndValue(selected ? 0.7 : 1.0);
    m_fade->start();
}

void SelectablePost::resizeEvent(QResizeEvent *event)
{
    SingleChildHolder::resizeEvent(event);
    // Over the card's top right corner: 12 from the top, 20 from the right.
    m_mark->move(width() - 20 - m_mark->width() + 2, 12 - 2);
}

// The holder paints nothing itself; the card and the mark paint their own areas.
void SelectablePost::paintEvent(QPaintEvent *)
{
}

void SelectablePost::mousePressEvent(QMouseEvent *event)
{
    event->accept();
}

void SelectablePost::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit tapped();
}

void SelectablePost::keyPressEvent(QKeyEvent *event)
{
    // Space, Return and Enter act as a click, so a post can be toggled from the keyboard; other
    // keys go on to QWidget.
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit tapped();
        return;
    }
    QWidget::keyPressEvent(event);
}

void SelectablePost::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    // The mark draws the focus ring while this holder has focus.
    m_mark->focused = true;
    m_mark->update();
}

void SelectablePost::focusOutEvent(QFocusEvent *event)
{
    QWidget::focusOutEvent(event);
    m_mark->focused = false;
    m_mark->update();
}

// ---- LanguageQuestions ----------------------------------------------------------------

LanguageQuestions::LanguageQuestions(FilterType filter, bool selectionMode, PostSelection *selection,
                                     std::function<void(const QString &)> onSelect, ContextMenuController *controller, QWidget *parent)
    : QWidget(parent)
    , m_filter(filter)
    , m_selectionMode(selectionMode)
    , m_selection(selection)
    , m_onSelect(std::move(onSelect))
    , m_controller(controller)
    , m_posts(new LiveQueryList(postsQuery(filter), kPageSize, this))
{
    setObjectName(QStringLiteral("languageQuestions"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    layout->addWidget(m_pages);

    m_loading = new QWidget(m_pages);
    {
        auto *column = new QVBoxLayout(m_loading);
        column->addStretch(1);
        column->addWidget(new ProgressIndicator(m_loading), 0, Qt::AlignHCenter);
        column->addStretch(1);
    }
    m_error = new QWidget(m_pages);
    {
        auto *column = new QVBoxLayout(m_error);
        column->addStretch(1);
        auto *text = new TextBlock(QString(), 14, 400, m_error);
        text->setObjectName(QStringLiteral("postsError"));
        text->setAlignment(Qt::AlignHCenter);
        column->addWidget(text);
        column->addStretch(1);
    }
    m_empty = new QWidget(m_pages);
    {
        auto *column = new QVBoxLayout(m_empty);
        column->addStretch(1);
        auto *text = new TextBlock(QStringLiteral("No data"), 14, 400, m_empty);
        text->setObjectName(QStringLiteral("postsEmpty"));
        text->setAlignment(Qt::AlignHCenter);
        column->addWidget(text);
        column->addStretch(1);
    }
    m_list = new LazyListView(m_pages);
    m_list->setObjectName(QStringLiteral("postsList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // The posts stand on the window's plain background: a scroll paints only what comes in.
    m_list->setPlainBackground(true);
    // Unbuilt rows are estimated at 150 pixels high, whatever their index.
    m_list->setEstimator([](int, int) { return 150; });
    m_list->setBuilder([this](int row, QWidget *) { return buildRow(row); });
    for (QWidget *page : {m_loading, m_error, m_empty, static_cast<QWidget *>(m_list)})
        m_pages->addWidget(page);

    // Each move into Loaded resets the list to the query's row count, and every status change then
    // picks the page to show.
    connect(m_posts, &LiveQueryList::statusChanged, this, [this](LiveQueryList::Status status) {
        if (status == LiveQueryList::Status::Loaded)
            m_list->reset(m_posts->count());
        showPage();
    });
    connect(m_posts, &LiveQueryList::rowsInserted, this, [this](int first, int count) {
        // An insert at the current end is appended, and one anywhere else is inserted before the
        // row at first.
        if (first == m_list->rowCount())
            m_list->appendRows(count);
        else
            m_list->insertRows(first, count);
    });
    connect(m_posts, &LiveQueryList::rowsRemoved, m_list, &LazyListView::removeRows);
    connect(m_posts, &LiveQueryList::rowMoved, m_list, &LazyListView::moveRow);
    connect(m_posts, &LiveQueryList::rowChanged, this, &LanguageQuestions::updateRow);
    connect(m_posts, &LiveQueryList::snapshotApplied, this, &LanguageQuestions::showPage);
    connect(m_posts, &LiveQueryList::hasMoreChanged, this, [this](bool more) {
        // While the query has more pages a spinner trails the list; passing null removes it.
        m_list->setTrailingWidget(more ? new FourRotatingDots(20) : nullptr);
    });
    // All signals are connected and the page is chosen before start, so no update from the query
    // is missed.
    showPage();
    m_posts->start();
}

LanguageQuestions::~LanguageQuestions() = default;

void LanguageQuestions::showPage()
{
    switch (m_posts->status()) {
    case LiveQueryList::Status::Loading:
        m_pages->setCurrentWidget(m_loading);
        return;
    case LiveQueryList::Status::Failed:
        // A failure without an error object keeps whatever text the error page already had.
        if (m_posts->error())
            m_error->findChild<TextBlock *>(QStringLiteral("postsError"))->setText(QString::fromUtf8(m_posts->error()->what()));
        m_pages->setCurrentWidget(m_error);
        return;
    case LiveQueryList::Status::Loaded:
        break;
    }
    // Covers a state that has more pages but no trailing widget yet, whichever signal led here.
    if (m_posts->hasMore() && !m_list->trailingWidget())
        m_list->setTrailingWidget(new FourRotatingDots(20));
    m_pages->setCurrentWidget(m_posts->count() == 0 ? m_empty : static_cast<QWidget *>(m_list));
}

QString LanguageQuestions::shownPage() const
{
    QWidget *current = m_pages->currentWidget();
    if (current == m_loading)
        return QStringLiteral("loading");
    if (current == m_error)
        return QStringLiteral("error");
    if (current == m_empty)
        return QStringLiteral("empty");
    // Anything else, including the list page, reads as list.
    return QStringLiteral("list");
}

QString LanguageQuestions::errorText() const
{
    return m_error->findChild<TextBlock *>(QStringLiteral("postsError"))->text();
}

QWidget *LanguageQuestions::rowWidget(int row) const
{
    return m_list->widgetAt(row);
}

PostWidget *LanguageQuestions::cardAt(int row) const
{
    // A row is either the card itself or a holder whose direct child is the card; a row that is
    // not built yet gives null.
    QWidget *w = m_list->widgetAt(row);
    if (!w)
        return nullptr;
    if (auto *card = qobject_cast<PostWidget *>(w))
        return card;
    return w->findChild<PostWidget *>(QString(), Qt::FindDirectChildrenOnly);
}

QWidget *LanguageQuestions::buildRow(int row)
{
    // Rows outside the query's current count get an empty widget.
    if (row < 0 || row >= m_posts->count())
        return new QWidget;
    // Read anew each time its card is built, so the age is current.
    const Post post = Post::fromSnapshot(m_posts->at(row));
    auto *card = new PostWidget(post);
    QWidget *rowWidget = nullptr;
    // The tap handlers capture the id by value, fixed at build time.
    const QString id = post.id();
    if (m_selectionMode) {
        // In selection mode a tap only reports the id; this code does not change the selection
        // itself.
        auto *selectable = new SelectablePost(card, m_selection);
        connect(selectable, &SelectablePost::tapped, this, [this, id] {
            if (m_onSelect)
                m_onSelect(id);
        });
        rowWidget = selectable;
    } else {
        // Guarded pointers let the builder see when the controller or the card is gone; with no
        // card it returns null, and ContextMenuRegion then shows nothing.
        QPointer<ContextMenuController> controller = m_controller;
        QPointer<PostWidget> shown = card;
        // The menu is of the post the card shows when it opens (the card follows changes).
        auto *region = new ContextMenuRegion(
            [shown, controller](QWidget *, QPoint position) -> QWidget * {
                return shown ? new MyContextMenu(position, shown->post(), controller) : nullptr;
            },
            card, m_controller);
        connect(region, &ContextMenuRegion::tapped, this, [this, id] {
            // Opening the sheet runs detached, so the tap handler returns at once.
            engine::startDetached(CommentsBottomSheet::show(this, id), QStringLiteral("Comments sheet"));
        });
        rowWidget = region;
    }
    // The query list is told about each row after its widget exists.
    m_posts->itemBuilt(row);
    return rowWidget;
}

void LanguageQuestions::updateRow(int row)
{
    PostWidget *card = cardAt(row);
    // A row that is not built, or is no longer in the query, is invalidated so that its next build
    // reads the current data.
    if (!card || row >= m_posts->count()) {
        m_list->invalidateRow(row);
        return;
    }
    // The shown card takes the document in place: a new count repaints its corner only,
    // a new text measures the row again.
    const int width = card->width();
    const int before = card->heightForWidth(width);
    card->setPost(Post::fromSnapshot(m_posts->at(row)));
    if (card->heightForWidth(width) != before)
        m_list->updateRowHeight(row);
}

void LanguageQuestions::setSelectionMode(bool on)
{
    if (on == m_selectionMode)
        return;
    m_selectionMode = on;
    // Built rows are invalidated so they are rebuilt with the other wrapper; rows not yet built
    // take the new mode when they are first built.
    for (int row : m_list->builtRows())
        m_list->invalidateRow(row);
}
