/*
 * Builds and places the post menu. A ContextMenuRegion wraps each card, and a right-button release
 * asks its builder for a MyContextMenu. The region hands that menu to the shared
 * ContextMenuController, which reparents it onto the root navigator and removes any earlier one.
 * Each entry is a MenuTile whose click calls choose, which hides the menu and then starts either
 * the deletion dialog or the report. A left release on a region removes the shown menu and emits
 * tapped.
 */
#include "lib/forum/posts/context_menu.h"

#include "engine/task_helpers.h"
#include "lib/core/repositories/cloud_functions_repository.h"
#include "lib/core/repositories/firestore_repository.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/utils.h"
#include "lib/core/widgets/confirmation_dialog.h"
#include "lib/core/widgets/text_block.h"
#include "lib/forum/posts/post_widget.h"
#include "packages/icons/forum_icons.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One entry: its text and, at its end, a red icon, on the scaffold's colour.
class MenuTile : public QWidget {
public:
    MenuTile(const QString &text, ForumIcon icon, std::function<void()> action, QWidget *parent)
        : QWidget(parent)
        , m_icon(icon)
        , m_action(std::move(action))
    {
        setObjectName(QStringLiteral("contextMenuEntry"));
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(48);
        auto *row = new QHBoxLayout(this);
        // The right margin of 44 keeps the label clear of the 20-pixel icon, which is painted 36
        // pixels in from the right edge.
        row->setContentsMargins(16, 0, 44, 0);
        auto *label = new TextBlock(text, 15, 400, this);
        label->setMaxLines(1);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        row->addWidget(label, 1, Qt::AlignVCenter);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Window));
        // In a 200-wide tile of height 48 the icon fills x 164 to 184 and y 14 to 34, which leaves
        // 16 pixels on its right.
        paintForumIcon(p, m_icon, Qt::red, QRectF(width() - 36, (height() - 20) / 2.0, 20, 20));
    }
    // Accepting the press keeps the matching release coming to this tile.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        // Because the action fires on release and only inside the tile, a press can be cancelled
        // by dragging off it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_action)
            m_action();
    }

private:
    ForumIcon m_icon;
    std::function<void()> m_action;
};

bool isOwnPost(const Post &post)
{
    // Returns false when no user is signed in or the user's e-mail is empty, so an empty author
    // e-mail never matches; e-mails that differ only in letter case still match.
    return Globals::signedInUser && !Globals::signedInUser->email.isEmpty()
        && post.authorEmail.compare(Globals::signedInUser->email, Qt::CaseInsensitive) == 0;
}

} // namespace

// ---- ContextMenuController ------------------------------------------------------------

void ContextMenuController::show(QWidget *menu)
{
    hide();
    router::RootNavigator *navigator = Globals::navKey().currentState();
    // With no navigator to hold the menu, nothing else would own it, so it is deleted here.
    if (!navigator) {
        delete menu;
        return;
    }
    menu->setParent(navigator);
    m_shown = menu;
    menu->show();
    menu->raise();
}

void ContextMenuController::hide()
{
    if (m_shown) {
        m_shown->hide();
        // Uses deleteLater rather than delete because hide is reached from the menu's own tile
        // click handler, through choose and then hideContextMenu, so the widget must outlive that
        // call.
        m_shown->deleteLater();
    }
    m_shown = nullptr;
}

// ---- MyContextMenu --------------------------------------------------------------------

MyContextMenu::MyContextMenu(QPoint position, Post post, ContextMenuController *controller, QWidget *parent)
    : QWidget(parent)
    , m_position(position)
    , m_post(std::move(post))
    , m_controller(controller)
{
    setObjectName(QStringLiteral("postContextMenu"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 4, 0, 4);
    column->setSpacing(0);
    if (Globals::isAdmin.value_or(false) || isOwnPost(m_post)) {
        m_entries << localization::tr(QStringLiteral("delete"));
        column->addWidget(new MenuTile(m_entries.last(), ForumIcon::Delete, [this] { choose(QStringLiteral("delete")); }, this));
    }
    m_entries << localization::tr(QStringLiteral("report"));
    column->addWidget(new MenuTile(m_entries.last(), ForumIcon::Report, [this] { choose(QStringLiteral("report")); }, this));
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(6);
    shadow->setOffset(0, 2);
    shadow->setColor(QColor(0, 0, 0, 90));
    setGraphicsEffect(shadow);
    // This is the layout's preferred height: 48 per tile plus the 4 and 4 margins, so 56 with one
    // entry or 104 with two.
    const int height = column->sizeHint().height();
    router::RootNavigator *navigator = Globals::navKey().currentState();
    // The click arrives in global coordinates. It is mapped into the navigator's because the
    // controller makes the navigator the menu's parent. Without a navigator, placement gets kWidth
    // as the window width and the menu lands at x 0.
    const QPoint click = navigator ? navigator->mapFromGlobal(position) : position;
    const QPoint at = placement(click, navigator ? navigator->width() : kWidth);
    setGeometry(at.x(), at.y(), kWidth, height);
}

QStringList MyContextMenu::entries() const
{
    return m_entries;
}

void MyContextMenu::choose(const QString &entry)
{
    if (entry == QLatin1String("delete"))
        askToDelete();
    else if (entry == QLatin1String("report"))
        report();
}

void MyContextMenu::hideContextMenu()
{
    if (m_controller && m_controller->shown() == this)
        m_controller->hide();
}

void MyContextMenu::askToDelete()
{
    // The id is copied out before hiding because the menu is deleted soon after while the
    // coroutine below outlives it; the lambda therefore takes the id by value and does not capture
    // this.
    const QString postId = m_post.id();
    hideContextMenu();
    auto ask = [](QString postId) -> QCoro::Task<> {
        ConfirmationDialog dialog = ConfirmationDialog::yesNo(QLatin1String(kDeletePostDialogName), localization::tr(QStringLiteral("delete")),
                                                              localization::tr(QStringLiteral("areYouSure")));
        QCoro::Task<bool> asking = showConfirmationDialog(std::move(dialog));
        // Anything but a yes ends here without deleting.
        if (!co_await std::move(asking))
            co_return;
        // Not waited for: the card goes when the back end has deleted the document.
        engine::startDetached(CloudFunctionsRepository::instance().deletePostCall(postId), QStringLiteral("Deleting a post"));
    };
    engine::startDetached(ask(postId), QStringLiteral("Post deletion"));
}

void MyContextMenu::report()
{
    // The report is started without waiting, and the success message shows at once, before the
    // write completes.
    engine::startDetached(FirestoreRepository::instance().setReportCommentOrQuestion(m_post.content.value_or(QString(QLatin1String(""))),
                                                                                      m_post.language, m_post.id()),
                          QStringLiteral("Reporting a post"));
    hideContextMenu();
    Utils::showSuccess(localization::tr(QStringLiteral("reportSent")));
}

void MyContextMenu::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
}

// ---- ContextMenuRegion ----------------------------------------------------------------

SingleChildHolder::SingleChildHolder(QWidget *child, QWidget *parent)
    : QWidget(parent)
    , m_child(child)
{
    // Reparenting makes the holder own the child, and copying the child's size policy lets a
    // layout treat the holder as it would the child.
    child->setParent(this);
    setSizePolicy(child->sizePolicy());
}

bool SingleChildHolder::hasHeightForWidth() const
{
    return m_child->hasHeightForWidth();
}

int SingleChildHolder::heightForWidth(int width) const
{
    return m_child->heightForWidth(width);
}

QSize SingleChildHolder::sizeHint() const
{
    return m_child->sizeHint();
}

void SingleChildHolder::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The child is made to fill the holder on every resize, since no layout positions it.
    m_child->setGeometry(rect());
}

ContextMenuRegion::ContextMenuRegion(MenuBuilder builder, QWidget *child, ContextMenuController *controller, QWidget *parent)
    : SingleChildHolder(child, parent)
    , m_builder(std::move(builder))
    , m_controller(controller)
{
    setObjectName(QStringLiteral("contextMenuRegion"));
}

ContextMenuRegion::~ContextMenuRegion()
{
    // The menu this region showed goes with it.
    if (m_controller && m_mine && m_controller->shown() == m_mine)
        m_controller->hide();
}

void ContextMenuRegion::_show(QPoint globalPosition)
{
    if (!m_controller || !m_builder)
        return;
    // The builder may return null, for example when the card is gone; then nothing is shown and
    // m_mine keeps its earlier value.
    QWidget *menu = m_builder(this, globalPosition);
    if (!menu)
        return;
    // m_mine records this region's menu, so the destructor removes only a menu this region showed
    // and never another card's.
    m_mine = menu;
    m_controller->show(menu);
}

void ContextMenuRegion::_hide()
{
    if (m_controller)
        m_controller->hide();
}

void ContextMenuRegion::_onTap()
{
    // All cards share the controller: a tap on any card removes a card's menu.
    if (m_controller && m_controller->shown())
        _hide();
    emit tapped();
}

void ContextMenuRegion::_onSecondaryTapUp(QPoint globalPosition)
{
    _show(globalPosition);
}

void ContextMenuRegion::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        if (auto *card = qobject_cast<PostWidget *>(m_child))
            card->pressEffect()->press();
    event->accept();
}

void ContextMenuRegion::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (event->button() == Qt::RightButton) {
        _onSecondaryTapUp(event->globalPosition().toPoint());
        return;
    }
    if (event->button() != Qt::LeftButton)
        return;
    if (auto *card = qobject_cast<PostWidget *>(m_child))
        card->pressEffect()->release();
    // The press effect is released even when the pointer has left the region, but the tap counts
    // only inside it.
    if (rect().contains(event->position().toPoint()))
        _onTap();
}
