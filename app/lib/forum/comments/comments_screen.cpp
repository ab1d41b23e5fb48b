/*
 * The comments sheet of one post: a title, a stacked page showing a spinner, an empty notice or
 * the lazy list of comments, and an input line that grows with a send button. The screen owns a
 * CommentsCubit, listens to its states and maps each change onto the list's rows, asking for
 * another page when the list reaches its end or its last row fits inside the view. The input sends
 * a comment, or a reply once onRespond has set a target; the target lives in m_targetCommentId and
 * m_targetEmail and is dropped whenever the input becomes empty. The sheet's height is room()
 * times m_extent, changed by dragging its top strip or by the extend animation.
 */
#include "lib/forum/comments/comments_screen.h"

#include "engine/task_helpers.h"
#include "lib/core/repositories/firestore_repository.h"
#include "lib/core/utils/bidi_isolation.h"
#include "lib/core/utils/globals.h"
#include "lib/core/widgets/lazy_list_view.h"
#include "lib/core/widgets/text_block.h"
#include "lib/forum/comments/comment_container.h"
#include "lib/forum/comments/comments_cubit.h"
#include "lib/forum/widgets/loading_button.h"
#include "packages/loading_indicators/loading_indicators.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"

#include <QFocusEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTimer>
#include <QVBoxLayout>

namespace {

constexpr int kTopRadius = 15;
constexpr int kHandleArea = 56; // the handle and the title: where the sheet is dragged

// Equal stretches above and below put the child in the middle of the page, both ways.
QWidget *centred(QWidget *child, QWidget *parent)
{
    auto *box = new QWidget(parent);
    auto *layout = new QVBoxLayout(box);
    layout->addStretch(1);
    layout->addWidget(child, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return box;
}

// The row under the last comment while a page loads. onState tells whether it is shown only by
// whether a trailing widget is set, so a new row is made each time loading starts.
QWidget *smallSpinner()
{
    auto *holder = new QWidget;
    auto *row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 6, 0, 6);
    auto *dots = new FourRotatingDots(20, holder);
    row->addWidget(dots, 0, Qt::AlignHCenter);
    holder->setObjectName(QStringLiteral("commentsLoadingRow"));
    return holder;
}

} // namespace

// The cubit is a child of the screen, so it lives exactly as long as the sheet.
CommentsScreen::CommentsScreen(QString postId, QWidget *parent)
    : QWidget(parent)
    , m_postId(std::move(postId))
    , m_cubit(new CommentsCubit(m_postId, cloud_firestore::FirebaseFirestore::instance(), this))
{
    setObjectName(QLatin1String(kCommentsSheetName));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 18, 0, 10);
    layout->setSpacing(6);

    auto *title = new TextBlock(localization::tr(QStringLiteral("comments")), 16, 700, this);
    title->setObjectName(QStringLiteral("commentsTitle"));
    title->setAlignment(Qt::AlignHCenter);
    layout->addWidget(title);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    divider->setObjectName(QStringLiteral("commentsDivider"));
    QPalette grey = divider->palette();
    grey.setColor(QPalette::WindowText, QColor(128, 128, 128, 90));
    divider->setPalette(grey);
    layout->addWidget(divider);

    m_pages = new QStackedWidget(this);
    m_loading = centred(new ProgressSpinner, m_pages);
    m_loading->setObjectName(QStringLiteral("commentsLoading"));
    m_empty = new QWidget(m_pages);
    m_empty->setObjectName(QStringLiteral("commentsEmpty"));
    {
        auto *column = new QVBoxLayout(m_empty);
        column->addStretch(1);
        auto *none = new TextBlock(localization::tr(QStringLiteral("noComments")), 18, 700, m_empty);
        none->setObjectName(QStringLiteral("noComments"));
        none->setAlignment(Qt::AlignHCenter);
        auto *first = new TextBlock(localization::tr(QStringLiteral("beFirstToWrite")), 12, 400, m_empty);
        first->setObjectName(QStringLiteral("beFirstToWrite"));
        first->setAlignment(Qt::AlignHCenter);
        column->addWidget(none);
        column->addSpacing(10);
        column->addWidget(first);
        column->addStretch(1);
    }
    m_list = new LazyListView(m_pages);
    m_list->setObjectName(QStringLiteral("commentsList"));
    m_list->setFrameShape(QFrame::NoFrame);
    // Every row is guessed at 80 px until it is built and measured.
    m_list->setEstimator([](int, int) { return 80; });
    // Tiles read the cubit's state when they are built, not when it changed. A row outside the
    // current list gets an empty widget rather than an out-of-range access.
    m_list->setBuilder([this](int row, QWidget *) -> QWidget * {
        const QList<Comment> &comments = m_cubit->state().comments;
        if (row < 0 || row >= comments.size())
            return new QWidget;
        // The tile's respond callback may outlive the screen; the guarded pointer makes it do
        // nothing then.
        QPointer<CommentsScreen> self = this;
        return new CommentContainer(comments[row], m_postId, m_cubit, [self](const QString &id, const QString &email, const QString &author) {
            if (self)
                self->onRespond(id, email, author);
        });
    });
    // The first page added becomes the current one, so the sheet shows the spinner until the first
    // state is applied.
    m_pages->addWidget(m_loading);
    m_pages->addWidget(m_empty);
    m_pages->addWidget(m_list);
    layout->addWidget(m_pages, 1);

    // The input line: one to four lines, Enter starts a new line; the send button.
    auto *inputRow = new QHBoxLayout;
    inputRow->setContentsMargins(12, 0, 8, 0);
    inputRow->setSpacing(6);
    m_input = new QPlainTextEdit(this);
    m_input->setObjectName(QStringLiteral("commentInput"));
    m_input->setPlaceholderText(localization::tr(QStringLiteral("addComment")));
    // Tab moves the focus on instead of typing a tab into the comment.
    m_input->setTabChangesFocus(true);
    m_input->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Presses land on the viewport rather than on the edit itself, so both are watched;
    // eventFilter grows the sheet on either.
    m_input->installEventFilter(this);
    m_input->viewport()->installEventFilter(this);
    inputRow->addWidget(m_input, 1);
    m_send = new LoadingButton(LoadingButton::Look::Icon, this);
    m_send->setObjectName(QStringLiteral("commentSend"));
    inputRow->addWidget(m_send, 0, Qt::AlignBottom);
    layout->addLayout(inputRow);
    fitInput();

    connect(m_input, &QPlainTextEdit::textChanged, this, [this] {
        fitInput();
        // An empty input answers nobody.
        if (m_input->toPlainText().isEmpty()) {
            m_targetCommentId.reset();
            m_targetEmail.clear();
        }
    });
    // Each click starts a send; addComment itself ignores clicks while one is in flight.
    connect(m_send, &QAbstractButton::clicked, this, [this] { engine::startDetached(addComment(), QStringLiteral("Sending a comment")); });
    connect(m_list, &LazyListView::reachedEnd, this, &CommentsScreen::fetchMore);
    // A list shorter than the sheet has no end to scroll to: its last row is the end.
    connect(m_list, &LazyListView::lastRowBuilt, this, [this] {
        if (m_list->contentHeight() <= m_list->viewport()->height())
            fetchMore();
    });

    // Every animated value goes through setExtent, so each frame is clamped and moves the sheet's
    // geometry.
    m_extend.setDuration(kExtendMs);
    m_extend.setEasingCurve(QEasingCurve::Linear);
    connect(&m_extend, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { setExtent(v.toDouble()); });

    // The state already held is applied once by hand so the pages match it before the first fetch.
    m_cubit->listen(this, [this](const CommentsState &state) { onState(state); });
    onState(m_cubit->state());
    engine::startDetached(m_cubit->fetchComments(), QStringLiteral("Loading comments"));
}

CommentsScreen::~CommentsScreen()
{
    // Runs before Qt deletes the cubit as a child of this widget.
    m_cubit->close();
}

QString CommentsScreen::shownPage() const
{
    QWidget *current = m_pages->currentWidget();
    return current == m_loading ? QStringLiteral("loading") : current == m_empty ? QStringLiteral("empty") : QStringLiteral("list");
}

CommentContainer *CommentsScreen::tileAt(int row) const
{
    return qobject_cast<CommentContainer *>(m_list->widgetAt(row));
}

// Empty comments show the spinner while loading and the notice otherwise, and drop any tiles. A
// change is applied row by row only when the counts agree: with 10 rows shown and a page of 7
// appended, 10 + 7 == 17, so appendRows(7). If they disagree, as after a skipped state, the list
// is rebuilt from scratch.
void CommentsScreen::onState(const CommentsState &state)
{
    const int count = int(state.comments.size());
    if (count == 0) {
        m_pages->setCurrentWidget(state.isLoading ? m_loading : m_empty);
        if (m_list->rowCount() != 0)
            m_list->reset(0);
        return;
    }
    m_pages->setCurrentWidget(m_list);
    // Only what changed is rebuilt.
    const int before = m_list->rowCount();
    switch (state.change) {
    case CommentsState::Change::Appended:
        if (before + state.count == count)
            m_list->appendRows(state.count);
        break;
    case CommentsState::Change::Inserted:
        if (before + 1 == count)
            m_list->insertRows(state.row, 1);
        break;
    case CommentsState::Change::Removed:
        if (before - 1 == count)
            m_list->removeRows(state.row, 1);
        break;
    case CommentsState::Change::RowChanged:
        if (before == count)
            m_list->invalidateRow(state.row);
        break;
    case CommentsState::Change::Reset:
    case CommentsState::Change::Loading:
        break;
    }
    // The fallback for any mismatch, and the path for an explicit Reset.
    if (m_list->rowCount() != count || state.change == CommentsState::Change::Reset)
        m_list->reset(count);
    // The spinner row is set or removed only when isLoading differs from what is shown, so
    // repeated loading states don't rebuild it.
    const bool spinning = m_list->trailingWidget() != nullptr;
    if (state.isLoading != spinning)
        m_list->setTrailingWidget(state.isLoading ? smallSpinner() : nullptr);
}

// Both the scroll end and a list shorter than the view come here; nothing is asked once the cubit
// has seen a short page.
void CommentsScreen::fetchMore()
{
    if (m_cubit->hasMore())
        engine::startDetached(m_cubit->fetchComments(), QStringLiteral("Loading comments"));
}

void CommentsScreen::onRespond(const QString &commentId, const QString &email, const QString &author)
{
    // The name goes in as an isolate: a direction mark or right-to-left letter in it
    // reorders the name alone, never what is typed after it (nor decides the line's
    // direction). A name without any is put in as it is.
    const QString text = QStringLiteral("@") + isolatedText(author) + QLatin1Char(' ');
    m_input->setPlainText(text);
    // Set after the text: an empty text clears the target.
    m_targetCommentId = commentId;
    m_targetEmail = email;
    // The cursor goes after the name and the space so typing continues the reply.
    QTextCursor cursor = m_input->textCursor();
    cursor.movePosition(QTextCursor::End);
    m_input->setTextCursor(cursor);
    if (!m_input->hasFocus())
        m_input->setFocus(Qt::OtherFocusReason);
    extend();
}

// Nothing is sent for empty text or while a send is in flight. The target, email and post id are
// copied before the wait, so editing the input or answering another comment meanwhile doesn't
// change where this text goes.
QCoro::Task<> CommentsScreen::addComment()
{
    const QString text = m_input->toPlainText();
    if (text.isEmpty() || m_sending)
        co_return;
    QPointer<CommentsScreen> self = this;
    m_sending = true;
    m_send->setState(LoadingButton::State::Loading);
    const std::optional<QString> target = m_targetCommentId;
    const QString email = m_targetEmail;
    const QString postId = m_postId;
    std::optional<Comment> written;
    if (target) {
        // An empty result means the reply was not written.
        QCoro::Task<std::optional<Comment>> sending = FirestoreRepository::instance().addResponseToComment(postId, *target, text, email);
        written = co_await std::move(sending);
    } else {
        QCoro::Task<std::optional<Comment>> sending = FirestoreRepository::instance().addCommentToQuestion(postId, text);
        written = co_await std::move(sending);
    }
    // The screen may have been closed during the wait; then no member is touched.
    if (!self)
        co_return;
    if (written) {
        if (target) {
            m_send->setState(LoadingButton::State::Success);
            m_cubit->addSubComment(*written, *target);
        } else {
            m_cubit->addComment(*written);
            m_send->setState(LoadingButton::State::Success);
        }
        // Sent: the input is cleared (and with it the target) and loses the focus.
        m_input->clear();
        m_targetCommentId.reset();
        m_input->clearFocus();
    } else {
        // Not sent: the text stays for another try.
        m_send->setState(LoadingButton::State::Error);
    }
    // Sending stays blocked for kResetMs (2000 ms) after success or failure, then the button
    // returns to idle. The timer is owned by the screen, so it can't fire after it is gone.
    QTimer::singleShot(kResetMs, this, [this] {
        m_send->setState(LoadingButton::State::Idle);
        m_sending = false;
    });
}

// The height the sheet may take: the root navigator's, else the parent's, else 600.
int CommentsScreen::room() const
{
    if (router::RootNavigator *navigator = Globals::navKey().currentState())
        return navigator->height();
    return parentWidget() ? parentWidget()->height() : 600;
}

// Width 640; height room times extent, e.g. 900 × 0.7 = 630.
QSize CommentsScreen::sizeHint() const
{
    return {640, int(room() * m_extent)};
}

// Extent is clamped to 0.699–1.0 and the bottom edge pinned to the parent's: with parent and room
// 800 and extent 0.7, h is 560 and the top sits at 240. Without a parent only the value changes.
void CommentsScreen::setExtent(double extent)
{
    m_extent = qBound(kMinSize, extent, kMaxSize);
    if (!parentWidget())
        return;
    const int h = int(room() * m_extent);
    setGeometry(x(), parentWidget()->height() - h, width(), h);
}

// Nothing is started when the sheet is already full or already growing.
void CommentsScreen::extend()
{
    if (m_extent >= kMaxSize || isExtending())
        return;
    m_extend.setStartValue(m_extent);
    m_extend.setEndValue(kMaxSize);
    m_extend.start();
}

// Height for one to four lines plus margins and frame: with line spacing 17, document margin 4 and
// frame 1, two lines give 34 + 8 + 2 + 4 = 48.
void CommentsScreen::fitInput()
{
    const QFontMetrics metrics(m_input->font());
    const int lines = std::clamp(m_input->document()->lineCount(), 1, 4);
    // Beyond four lines the field scrolls.
    m_input->setVerticalScrollBarPolicy(m_input->document()->lineCount() > 4 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    const int frame = int(m_input->document()->documentMargin() * 2) + m_input->frameWidth() * 2;
    m_input->setFixedHeight(lines * metrics.lineSpacing() + frame + 4);
}

// Turned off after each show so the parts outside the rounded path are not filled.
void CommentsScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    setAutoFillBackground(false);
}

// The press is only noticed, never consumed, so the edit still places the cursor.
bool CommentsScreen::eventFilter(QObject *watched, QEvent *event)
{
    if ((watched == m_input || watched == m_input->viewport()) && event->type() == QEvent::MouseButtonPress)
        extend();
    return QWidget::eventFilter(watched, event);
}

// The rounded rectangle reaches 15 px below the widget, so only its top corners show rounded. The
// handle is a 36 × 4 bar centred 6 px from the top in the text colour at a quarter opacity.
void CommentsScreen::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, kTopRadius), kTopRadius, kTopRadius);
    p.fillPath(path, palette().color(QPalette::Window));
    QColor handle = palette().color(QPalette::WindowText);
    handle.setAlphaF(0.25f);
    p.setBrush(handle);
    p.drawRoundedRect(QRectF(width() / 2.0 - 18, 6, 36, 4), 2, 2);
}

// Only presses within the top 56 px start a drag; lower ones go to the widgets. A running extend
// animation is stopped so it doesn't fight the drag.
void CommentsScreen::mousePressEvent(QMouseEvent *event)
{
    if (event->position().y() > kHandleArea)
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    m_extend.stop();
    m_dragStartY = event->globalPosition().y();
    m_dragStartExtent = m_extent;
    event->accept();
}

void CommentsScreen::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return QWidget::mouseMoveEvent(event);
    // Upward movement as a share of the room: 90 px up with room 900 from 0.7 gives 0.8. The max
    // keeps a zero room from dividing by zero.
    const double moved = (m_dragStartY - event->globalPosition().y()) / std::max(1, room());
    setExtent(m_dragStartExtent + moved);
    event->accept();
}

void CommentsScreen::mouseReleaseEvent(QMouseEvent *event)
{
    m_dragging = false;
    QWidget::mouseReleaseEvent(event);
}

// The sheet has no parent until the navigator places it.
CommentsScreen *CommentsBottomSheet::open(const QString &postId)
{
    router::RootNavigator *navigator = Globals::navKey().currentState();
    if (!navigator)
        return nullptr;
    auto *sheet = new CommentsScreen(postId);
    navigator->showBottomSheet(sheet, QLatin1String(kCommentsSheetName));
    sheet->setAutoFillBackground(false);
    return sheet;
}

// Returns at once when no sheet or no route for it exists; otherwise waits until that route is
// popped.
QCoro::Task<> CommentsBottomSheet::show(QWidget *context, QString postId)
{
    Q_UNUSED(context);
    CommentsScreen *sheet = open(postId);
    if (!sheet)
        co_return;
    router::RootNavigator *navigator = Globals::navKey().currentState();
    QPointer<router::Route> route = navigator ? navigator->routeOf(sheet) : nullptr;
    if (!route)
        co_return;
    QCoro::Task<QVariant> closing = router::Route::popped(route);
    co_await std::move(closing);
}
