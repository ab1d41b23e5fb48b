/*
 * Builds one comment tile: the avatar, name, age, text, respond link, reply links, nested reply
 * tiles and the menu. A top-level comment makes a child CommentContainer for each loaded reply and
 * hands it the same cubit and respond callback; reply tiles build no replies of their own, so
 * nesting stops at one level. The tile never edits itself. Loading replies and deleting go through
 * the cubit, whose new state is expected to rebuild the view. Respond calls the callback supplied
 * by the owner, and delete asks for confirmation, calls a cloud function, then updates the cubit.
 */
#include "lib/forum/comments/comment_container.h"

#include "engine/task_helpers.h"
#include "lib/core/repositories/cloud_functions_repository.h"
#include "lib/core/repositories/firestore_repository.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/utils.h"
#include "lib/core/widgets/confirmation_dialog.h"
#include "lib/core/widgets/popup_menu_button.h"
#include "lib/core/widgets/text_block.h"
#include "lib/forum/comments/comments_cubit.h"
#include "lib/forum/utils/time_utils.h"
#include "lib/forum/widgets/user_avatar.h"
#include "lib/forum/widgets/user_profile_dialog.h"
#include "packages/localization/localization.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Returns empty when no user is signed in.
QString signedInEmail()
{
    return Globals::signedInUser ? Globals::signedInUser->email : QString();
}

bool sameAddress(const QString &a, const QString &b)
{
    // An empty address never matches. A comment without authorEmail therefore does not count as
    // the user's own even when nobody is signed in and both sides are empty.
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// The link that loads replies: a short grey line before its text.
class RepliesLink : public QWidget {
public:
    // indent becomes the left margin. The text block is reparented into this row, so the row owns
    // it.
    RepliesLink(TextBlock *text, int indent, QWidget *parent)
        : QWidget(parent)
    {
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(indent, 4, 0, 4);
        row->setSpacing(8);
        auto *line = new QWidget(this);
        // A fixed 25×1 px widget filled with grey draws the line.
        line->setFixedSize(25, 1);
        line->setAutoFillBackground(true);
        QPalette grey = line->palette();
        grey.setColor(QPalette::Window, Qt::gray);
        line->setPalette(grey);
        row->addWidget(line, 0, Qt::AlignVCenter);
        text->setParent(this);
        row->addWidget(text, 0, Qt::AlignVCenter);
        row->addStretch(1);
    }
};

// Builds the grey clickable link used for "respond" and the later "viewMore".
TextBlock *greyLink(const QString &text, QWidget *parent)
{
    auto *link = new TextBlock(text, 11, 400, parent);
    link->setFixedColor(Qt::gray);
    link->setClickable(true);
    return link;
}

} // namespace

CommentContainer::CommentContainer(Comment comment, QString postId, CommentsCubit *cubit, Respond respond, QWidget *parent)
    : QWidget(parent)
    , m_comment(std::move(comment))
    , m_postId(std::move(postId))
    , m_cubit(cubit)
    , m_onRespond(std::move(respond))
{
    // A comment with a parentCommentId is a reply; the two kinds get different object names.
    setObjectName(isReply() ? QStringLiteral("replyTile") : QStringLiteral("commentTile"));
    auto *row = new QHBoxLayout(this);
    // Replies sit inside their parent's column, so they take no side margins of their own.
    row->setContentsMargins(isReply() ? 0 : 12, 6, isReply() ? 0 : 4, 6);
    row->setSpacing(10);

    m_avatar = new UserAvatar(m_comment.author, 15, this);
    m_avatar->setClickable(true);
    connect(m_avatar, &UserAvatar::clicked, this, &CommentContainer::openProfile);
    row->addWidget(m_avatar, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    row->addLayout(column, 1);

    auto *header = new QHBoxLayout;
    header->setSpacing(8);
    m_author = new TextBlock(m_comment.author.value_or(QString()), 12, 400, this);
    m_author->setMaxLines(1);
    m_author->setClickable(true);
    connect(m_author, &TextBlock::clicked, this, &CommentContainer::openProfile);
    header->addWidget(m_author, 0, Qt::AlignBottom);
    // Without createdAt there is no age label, and m_time stays null.
    if (m_comment.createdAt) {
        m_time = new TextBlock(TimeUtils::formatTimeAgo(m_comment.createdAt->toDate()), 11, 400, this);
        m_time->setFixedColor(Qt::gray);
        m_time->setClickable(true);
        // The name before it takes the keyboard to the same profile.
        m_time->setKeyboardStop(false);
        connect(m_time, &TextBlock::clicked, this, &CommentContainer::openProfile);
        header->addWidget(m_time, 0, Qt::AlignBottom);
    }
    header->addStretch(1);
    column->addLayout(header);

    m_content = new TextBlock(m_comment.content.value_or(QString()), 15, 400, this);
    column->addWidget(m_content);

    // Others' entries can be answered; one's own cannot.
    if (m_comment.authorEmail.value_or(QString()).compare(signedInEmail(), Qt::CaseInsensitive) != 0) {
        m_respondLink = greyLink(localization::tr(QStringLiteral("respond")), this);
        m_respondLink->setObjectName(QStringLiteral("respondLink"));
        // A reply is answered under the same comment, addressed to the reply's author.
        connect(m_respondLink, &TextBlock::clicked, this, [this] {
            // An empty callback makes the click do nothing. For a top-level comment
            // parentCommentId is unset, so the comment's own id is passed.
            if (m_onRespond)
                m_onRespond(m_comment.parentCommentId.value_or(m_comment.id), m_comment.authorEmail.value_or(QString()),
                            m_comment.author.value_or(QString()));
        });
        column->addWidget(m_respondLink, 0, Qt::AlignLeft);
    }

    if (!isReply()) {
        // Shown only when replies exist but none are loaded yet; for example, nbReplies 3 with
        // replies unset gives "viewMore (3)".
        if (m_comment.nbReplies > 0 && !m_comment.replies) {
            m_firstReplies = new TextBlock(localization::tr(QStringLiteral("viewMore")) + QStringLiteral(" (%1)").arg(m_comment.nbReplies), 11, 400, this);
            m_firstReplies->setFixedColor(Qt::gray);
            m_firstReplies->setClickable(true);
            m_firstReplies->setObjectName(QStringLiteral("firstRepliesLink"));
            connect(m_firstReplies, &TextBlock::clicked, this, &CommentContainer::loadReplies);
            column->addWidget(new RepliesLink(m_firstReplies, 0, this));
        }
        if (m_comment.replies) {
            for (const Comment &reply : *m_comment.replies) {
                // Every reply tile shares the cubit and the callback. Because each one is a reply,
                // it skips this whole block.
                auto *tile = new CommentContainer(reply, m_postId, cubit, m_onRespond, this);
                m_replyTiles.append(tile);
                column->addWidget(tile);
            }
            // Without a cubit, the reply count alone decides. With one, once the cubit's paging
            // for this comment is marked done, the link stays hidden even if fewer replies than
            // nbReplies are listed.
            const bool more = !m_cubit || m_cubit->mayHaveMoreReplies(m_comment.id);
            if (more && m_comment.replies->size() < m_comment.nbReplies) {
                m_moreReplies = greyLink(localization::tr(QStringLiteral("viewMore")), this);
                m_moreReplies->setObjectName(QStringLiteral("moreRepliesLink"));
                connect(m_moreReplies, &TextBlock::clicked, this, &CommentContainer::loadReplies);
                auto *indented = new QHBoxLayout;
                // The 40 px left inset lines the link up under the reply tiles, past the avatar
                // column.
                indented->setContentsMargins(40, 2, 0, 2);
                indented->addWidget(m_moreReplies);
                indented->addStretch(1);
                column->addLayout(indented);
            }
        }
    }

    // The entries come from the lambda whenever the button asks for them, not from a list fixed
    // here.
    m_menu = new PopupMenuButton([this] { return menuEntries(m_comment); }, 20, this);
    m_menu->setObjectName(QStringLiteral("commentMenu"));
    connect(m_menu, &PopupMenuButton::selected, this, &CommentContainer::onMenu);
    row->addWidget(m_menu, 0, Qt::AlignTop);
}

// Each pair is the translated label and the untranslated value onMenu matches. Admins and the
// comment's author (address matched case-insensitively) get delete then report; everyone else gets
// only report, including signed-out users.
QList<std::pair<QString, QString>> CommentContainer::menuEntries(const Comment &comment)
{
    QList<std::pair<QString, QString>> entries;
    if (Globals::isAdmin.value_or(false) || sameAddress(comment.authorEmail.value_or(QString()), signedInEmail()))
        entries.append({localization::tr(QStringLiteral("delete")), QStringLiteral("Delete")});
    entries.append({localization::tr(QStringLiteral("report")), QStringLiteral("Report")});
    return entries;
}

void CommentContainer::openProfile()
{
    // A missing name or address is passed as an empty string.
    showUserProfileDialog(m_comment.author.value_or(QString()), m_comment.authorEmail.value_or(QString()));
}

void CommentContainer::loadReplies()
{
    // Does nothing without a cubit. Replies arrive as new cubit state, not in this tile.
    if (m_cubit)
        engine::startDetached(m_cubit->fetchReplies(m_comment.id), QStringLiteral("Loading replies"));
}

void CommentContainer::onMenu(const QString &value)
{
    // The fixed values are matched, so localised labels never affect the choice.
    if (value == QLatin1String("Delete"))
        engine::startDetached(deleteComment(), QStringLiteral("Deleting a comment"));
    else if (value == QLatin1String("Report"))
        report();
}

QCoro::Task<> CommentContainer::deleteComment()
{
    // Copies: the tile may go while the question is open.
    const Comment comment = m_comment;
    const QString postId = m_postId;
    QPointer<CommentsCubit> cubit = m_cubit;
    ConfirmationDialog dialog;
    dialog.objectName = QLatin1String(kDeleteCommentDialogName);
    dialog.title = localization::tr(QStringLiteral("deleteComment"));
    dialog.content = localization::tr(QStringLiteral("areYouSure"));
    dialog.buttons = {{localization::tr(QStringLiteral("delete")), dialog.objectName + QStringLiteral("Delete"), kConfirmRed, true},
                      {localization::tr(QStringLiteral("cancel")), dialog.objectName + QStringLiteral("Cancel"), kConfirmGrey, false}};
    QCoro::Task<bool> asking = showConfirmationDialog(std::move(dialog));
    // If the dialog is dismissed without confirming, nothing is sent.
    const bool confirmed = co_await std::move(asking);
    if (!confirmed)
        co_return;
    // A top-level comment and a reply go through different cloud functions. The reply's call needs
    // the post, the parent comment and the reply ids.
    if (!comment.parentCommentId) {
        // Returns once the function has started; the entry leaves the sheet at once.
        QCoro::Task<> started = CloudFunctionsRepository::instance().deleteCommentCall(comment.parentId, comment.id);
        co_await std::move(started);
        // The cubit is a QPointer and may have gone during the awaits. If the call throws, the
        // exception leaves before the cubit is touched.
        if (cubit)
            cubit->deleteComment(comment.id);
    } else {
        QCoro::Task<> started = CloudFunctionsRepository::instance().deleteSubCommentCall(postId, *comment.parentCommentId, comment.id);
        co_await std::move(started);
        if (cubit)
            cubit->deleteSubComment(*comment.parentCommentId, comment.id);
    }
}

// The report runs detached. The success message shows at once, without waiting for the write or
// its result.
void CommentContainer::report()
{
    // Recorded like a post's report, naming the comment (and the comment a reply answers).
    engine::startDetached(FirestoreRepository::instance().setReportCommentOrQuestion(m_comment.content.value_or(QString(QLatin1String(""))),
                                                                                      QStringLiteral("chechen"), m_postId, m_comment.id,
                                                                                      m_comment.parentCommentId),
                          QStringLiteral("Reporting a comment"));
    Utils::showSuccess(localization::tr(QStringLiteral("reportSent")));
}
