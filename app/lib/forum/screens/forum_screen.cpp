/*
 * Builds the forum page from a top bar, the post list centred in the body, a bottom selection bar
 * and a floating add button. Four pieces of state decide what is shown: selection mode, deleting,
 * pushed and the filter, and rebuild reapplies all of them. A sort choice replaces the list
 * through rebuildList and then calls rebuild. Changes to the PostSelection model refresh only the
 * title and the delete button. Deletion runs as a detached coroutine that asks for confirmation,
 * marks the screen busy, starts the cloud deletion for each id in turn and then leaves selection
 * mode.
 */
#include "lib/forum/screens/forum_screen.h"

#include "engine/task_helpers.h"
#include "lib/core/repositories/cloud_functions_repository.h"
#include "lib/core/theme/app_theme.h"
#include "lib/core/utils/icons.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/responsive.h"
#include "lib/core/utils/text_style.h"
#include "lib/core/utils/utils.h"
#include "lib/core/widgets/confirmation_dialog.h"
#include "lib/core/widgets/icon_button.h"
#include "lib/core/widgets/popup_menu_button.h"
#include "lib/core/widgets/text_block.h"
#include "lib/forum/comments/comments_screen.h"
#include "lib/forum/form/submit_post_form.h"
#include "lib/forum/form/subscribe_button.h"
#include "lib/forum/models/post_selection.h"
#include "lib/forum/posts/context_menu.h"
#include "lib/forum/posts/language_questions.h"
#include "packages/cloud_firestore/cloud_firestore.h"
#include "packages/icons/forum_icons.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// The round add button: a white plus on the primary colour.
// The two buttons of the selection bar, painted: an outlined grey "Cancel" and the red
// filled delete button (red at 30% with white at 50% while disabled), which shows a
// small white turning arc while the deletion runs.
class BarButton : public QAbstractButton {
public:
    // Kind chooses both the look (grey outline or red fill) and the icon drawn beside the text.
    enum class Kind { Cancel, Delete };
    BarButton(Kind kind, QWidget *parent)
        : QAbstractButton(parent)
        , m_kind(kind)
    {
        setCursor(Qt::PointingHandCursor);
        setFixedHeight(44);
        // The spinner angle runs from 0 to 360 every 900 ms, and a loop count of -1 repeats it
        // until stop is called.
        m_spin.setStartValue(0.0);
        m_spin.setEndValue(360.0);
        m_spin.setDuration(900);
        m_spin.setLoopCount(-1);
        // qOverload<> picks the argument-less QWidget::update, because update has overloads that
        // would make the pointer ambiguous; each animation step then repaints the button.
        QObject::connect(&m_spin, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    void setBusy(bool busy)
    {
        // The flag changes what paintEvent draws, and the animation only runs while busy, so the
        // arc turns only during a deletion.
        m_busy = busy;
        if (busy)
            m_spin.start();
        else
            m_spin.stop();
        update();
    }
    bool isBusy() const { return m_busy; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Insetting by one pixel keeps the 1.2-pixel outline and the rounded corners from being
        // clipped at the widget edge.
        const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
        QColor ink;
        if (m_kind == Kind::Cancel) {
            ink = isEnabled() ? QColor(Qt::gray) : QColor(128, 128, 128, 110);
            p.setPen(QPen(ink, 1.2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(box, 12, 12);
        } else {
            QColor fill(Qt::red);
            ink = Qt::white;
            // When disabled, the red fill drops to 30% opacity and the white ink to 50%, which
            // dims both the fill and the label.
            if (!isEnabled()) {
                fill.setAlphaF(0.3f);
                ink.setAlphaF(0.5f);
            }
            p.setPen(Qt::NoPen);
            p.setBrush(fill);
            p.drawRoundedRect(box, 12, 12);
        }
        QFont font(kAppFontFamily);
        font.setPixelSize(15);
        font.setWeight(QFont::DemiBold);
        p.setFont(font);
        const QFontMetrics metrics(font);
        // The spinner is drawn smaller (16) than the icon (20), so the centred group narrows
        // slightly while busy.
        const int icon = m_busy ? 16 : 20;
        const int textWidth = metrics.horizontalAdvance(text());
        // The icon, an 8-pixel gap and the text are centred as one group: with a width of 200, an
        // icon of 20 and text 60 wide, total is 88 and x is 56.
        const int total = icon + 8 + textWidth;
        const double x = (width() - total) / 2.0;
        const QRectF square(x, (height() - icon) / 2.0, icon, icon);
        if (m_busy) {
            p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
            p.setBrush(Qt::NoBrush);
            // QPainter arc angles are in sixteenths of a degree. Negating the growing animation
            // value turns the arc clockwise, and the 270-degree span leaves a quarter gap so the
            // rotation is visible.
            p.drawArc(square.adjusted(1, 1, -1, -1), int(-m_spin.currentValue().toDouble() * 16), 270 * 16);
        } else {
            paintForumIcon(p, m_kind == Kind::Cancel ? ForumIcon::Close : ForumIcon::Delete, ink, square);
        }
        p.setPen(ink);
        // The text box starts after the icon and gap and is given two pixels beyond the measured
        // advance.
        p.drawText(QRectF(x + icon + 8, 0, textWidth + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
    }

private:
    Kind m_kind;
    bool m_busy = false;
    QVariantAnimation m_spin;
};

// Makes the auto-raised bar buttons. The icon is stored in the "forumIcon" property so changeEvent
// can redraw it in a new palette colour.
QToolButton *iconButton(ForumIcon icon, const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setIconSize(QSize(24, 24));
    // The icon is painted once, in the parent's current text colour, so it needs redrawing when
    // the palette changes.
    button->setIcon(forumIcon(icon, parent->palette().color(QPalette::WindowText), 24));
    button->setProperty("forumIcon", int(icon));
    return button;
}

} // namespace

// The selection model and the context-menu controller are created first because the list built in
// rebuildList receives both.
ForumScreen::ForumScreen(std::optional<QString> postId, QWidget *parent)
    : QWidget(parent)
    , m_postId(std::move(postId))
    , m_selection(new PostSelection(this))
    , m_menus(new ContextMenuController(this))
{
    setObjectName(QStringLiteral("ForumScreen"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // The top bar: transparent, its title centred.
    m_bar = new QWidget(this);
    m_bar->setObjectName(QStringLiteral("forumBar"));
    // A fixed 56-pixel bar height keeps the bar's height the same whichever controls are shown.
    m_bar->setFixedHeight(56);
    auto *bar = new QHBoxLayout(m_bar);
    bar->setContentsMargins(8, 0, 8, 0);
    // The controls before and after the title sit in two boxes kept as wide as each other
    // (see rebuild), so that the title stands in the middle of the bar.
    m_leading = new QWidget(m_bar);
    m_leading->setObjectName(QStringLiteral("forumBarLeading"));
    auto *leading = new QHBoxLayout(m_leading);
    leading->setContentsMargins(0, 0, 0, 0);
    m_trailing = new QWidget(m_bar);
    m_trailing->setObjectName(QStringLiteral("forumBarTrailing"));
    auto *trailing = new QHBoxLayout(m_trailing);
    trailing->setContentsMargins(0, 0, 0, 0);
    // The back button starts hidden; rebuild shows it only outside selection mode and while
    // m_pushed is set.
    m_back = new QToolButton(m_leading);
    m_back->setObjectName(QStringLiteral("forumBack"));
    m_back->setAutoRaise(true);
    m_back->setCursor(Qt::PointingHandCursor);
    m_back->setIconSize(QSize(24, 24));
    m_back->setIcon(appIcon(AppIcon::BackArrow, palette().color(QPalette::WindowText), 24));
    m_back->setAccessibleName(QStringLiteral("Back"));
    m_back->hide();
    leading->addWidget(m_back);
    // The close button toggles selection mode just as the select button does; rebuild shows one or
    // the other.
    m_close = iconButton(ForumIcon::Close, QStringLiteral("forumCloseSelection"), m_leading);
    leading->addWidget(m_close);
    leading->addStretch(1);
    bar->addWidget(m_leading);
    // Equal stretches on both sides of the title, together with the equal-width leading and
    // trailing boxes, keep the title centred.
    bar->addStretch(1);
    m_title = new QLabel(m_bar);
    m_title->setObjectName(QStringLiteral("tabPageTitle"));
    m_title->setTextFormat(Qt::PlainText);
    m_title->setAlignment(Qt::AlignCenter);
    bar->addWidget(m_title, 0, Qt::AlignVCenter);
    bar->addStretch(1);
    trailing->addStretch(1);
    m_bell = new SubscribeButton(m_trailing);
    trailing->addWidget(m_bell);
    m_select = iconButton(ForumIcon::Checklist, QStringLiteral("forumSelectButton"), m_trailing);
    trailing->addWidget(m_select);
    // The entries are built by a lambda. The second string of each pair is what selected emits and
    // chooseSort receives.
    m_sort = new PopupMenuButton([] {
        return PopupMenuButton::Entries{{localization::tr(QStringLiteral("likes")), QStringLiteral("Likes")},
                                        {localization::tr(QStringLiteral("comments")), QStringLiteral("Comments")},
                                        {QStringLiteral("Date"), QStringLiteral("Date")}};
    }, 24, m_trailing);
    m_sort->setObjectName(QStringLiteral("forumSortButton"));
    m_sort->setGlyph(ForumIcon::Filter, palette().color(QPalette::WindowText));
    trailing->addWidget(m_sort);
    bar->addWidget(m_trailing);
    layout->addWidget(m_bar);

    m_body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(m_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_body, 1);

    // The selection bar: two buttons of equal width, 12 apart.
    m_bottomBar = new QWidget(this);
    m_bottomBar->setObjectName(QStringLiteral("forumSelectionBar"));
    auto *bottom = new QHBoxLayout(m_bottomBar);
    bottom->setContentsMargins(16, 8, 16, 12);
    bottom->setSpacing(12);
    // Both bar buttons are BarButton, which rebuild relies on when it casts m_delete.
    m_cancel = new BarButton(BarButton::Kind::Cancel, m_bottomBar);
    m_cancel->setObjectName(QStringLiteral("forumCancelSelection"));
    m_cancel->setText(QStringLiteral("Cancel"));
    // The delete button's text is set in showSelection, because it carries the live count.
    m_delete = new BarButton(BarButton::Kind::Delete, m_bottomBar);
    m_delete->setObjectName(QStringLiteral("forumDeleteSelected"));
    // Giving both buttons a stretch of 1 makes them share the row equally.
    bottom->addWidget(m_cancel, 1);
    bottom->addWidget(m_delete, 1);
    layout->addWidget(m_bottomBar);

    // The add button floats: it is a child of the screen but not in the layout, so placeAddButton
    // positions it on every rebuild and resize.
    m_add = RoundIconButton::floating([](QPainter &p, const QColor &c, const QRectF &r) { paintForumIcon(p, ForumIcon::Add, c, r); }, this);
    m_add->setObjectName(QStringLiteral("forumAddButton"));

    connect(m_back, &QToolButton::clicked, this, &ForumScreen::goBack);
    connect(m_close, &QToolButton::clicked, this, &ForumScreen::_toggleSelectionMode);
    connect(m_select, &QToolButton::clicked, this, &ForumScreen::_toggleSelectionMode);
    // Cancel does nothing while a deletion runs or outside selection mode, so it cannot clear the
    // selection mid-deletion.
    connect(m_cancel, &QAbstractButton::clicked, this, [this] {
        if (!m_deleting && m_selectionMode)
            _toggleSelectionMode();
    });
    // startDetached runs the deletion coroutine without awaiting it, labelled with the given name.
    connect(m_delete, &QAbstractButton::clicked, this, [this] { engine::startDetached(_deleteSelectedPosts(), QStringLiteral("Deleting posts")); });
    connect(m_sort, &PopupMenuButton::selected, this, &ForumScreen::chooseSort);
    connect(m_add, &QAbstractButton::clicked, this, [] { showSubmitPostForm(); });
    // The parts that show the selection follow it alone.
    connect(m_selection, &PostSelection::changed, this, &ForumScreen::showSelection);

    // The list is built first so that rebuild finds m_questions and passes it the current
    // selection mode.
    rebuildList();
    rebuild();

    // Opened for one post: its comments come over the forum once the page is in place.
    // An id that is not one document id opens nothing.
    if (m_postId && cloud_firestore::isValidDocumentId(*m_postId)) {
        const QString id = *m_postId;
        // The id is captured by value, and the zero-delay timer defers opening the sheet to the
        // event loop, after the constructor has returned.
        QTimer::singleShot(0, this, [this, id] { engine::startDetached(CommentsBottomSheet::show(this, id), QStringLiteral("Comments sheet")); });
    }
    // Opening the forum clears the global badge flag; it is written only when it is currently set.
    if (Globals::showBadge().value())
        Globals::showBadge().setValue(false);
}

ForumScreen::~ForumScreen()
{
    // Hides any context menu the controller has open before the screen is torn down.
    m_menus->hide();
}

void ForumScreen::rebuildList()
{
    // The old list is taken out of the layout and hidden at once. deleteLater defers destroying it
    // to the event loop, so this may run while the old list is still handling an event.
    if (m_questions) {
        m_body->layout()->removeWidget(m_questions);
        m_questions->hide();
        m_questions->deleteLater();
    }
    // The callback handed to the list outlives nothing: through the QPointer it does nothing once
    // the screen is gone.
    QPointer<ForumScreen> self = this;
    // A new list receives the current filter, selection mode, selection model and menus, so a new
    // sort starts a fresh query.
    auto *list = new LanguageQuestions(m_filter, m_selectionMode, m_selection, [self](const QString &id) {
        if (self)
            self->_togglePostSelection(id);
    }, m_menus);
    m_questions = list;
    // The list sits inside a ResponsiveCenter with an 800-pixel limit.
    m_body->layout()->addWidget(new ResponsiveCenter(list, 800, m_body));
    // The old centring box goes with its list.
    for (QObject *child : m_body->children())
        if (auto *box = qobject_cast<ResponsiveCenter *>(child); box && box->child() != list)
            box->deleteLater();
}

void ForumScreen::rebuild()
{
    // An unknown admin state counts as not admin, so the select button stays hidden until it is
    // known.
    const bool admin = Globals::isAdmin.value_or(false);
    m_back->setVisible(!m_selectionMode && m_pushed);
    m_close->setVisible(m_selectionMode);
    m_bell->setVisible(!m_selectionMode);
    m_select->setVisible(!m_selectionMode && admin);
    m_sort->setVisible(!m_selectionMode);
    m_add->setVisible(!m_selectionMode);
    m_bottomBar->setVisible(m_selectionMode);
    // Visibility is set before measuring, since hidden widgets do not count in a layout's size
    // hint. Both boxes then take the wider width: leading 40 and trailing 120 give 120 each, so
    // the title sits in the middle.
    const int side = std::max(m_leading->sizeHint().width(), m_trailing->sizeHint().width());
    m_leading->setFixedWidth(side);
    m_trailing->setFixedWidth(side);
    m_cancel->setEnabled(!m_deleting);
    // m_delete is declared as a QAbstractButton but is always constructed as a BarButton, which is
    // what lets setBusy be reached here.
    static_cast<BarButton *>(m_delete)->setBusy(m_deleting);
    if (m_questions)
        m_questions->setSelectionMode(m_selectionMode);
    // The title and delete text depend on mode and deleting as well as on the count. The add
    // button is re-placed because its visibility may have changed.
    showSelection();
    placeAddButton();
}

void ForumScreen::showSelection()
{
    // Three items in selection mode give the title "3 selected" and the button "Delete (3)". The
    // title uses a lighter, smaller style than the plain forum title.
    const qsizetype count = m_selection->value().size();
    if (m_selectionMode) {
        m_title->setText(QString::number(count) + QStringLiteral(" selected"));
        styleLabel(m_title, 18, 600, palette().color(QPalette::WindowText));
    } else {
        m_title->setText(localization::tr(QStringLiteral("forum")));
        styleLabel(m_title, 20, 700, palette().color(QPalette::WindowText));
    }
    m_delete->setText(m_deleting ? QStringLiteral("Deleting...") : QStringLiteral("Delete (") + QString::number(count) + QStringLiteral(")"));
    // Deleting needs at least one selected post, and the button stays disabled while a deletion
    // runs.
    m_delete->setEnabled(count > 0 && !m_deleting);
    m_delete->update();
}

void ForumScreen::_toggleSelectionMode()
{
    m_selectionMode = !m_selectionMode;
    // Leaving selection mode empties the selection, so re-entering starts from zero.
    if (!m_selectionMode)
        m_selection->setValue({});
    rebuild();
}

void ForumScreen::_togglePostSelection(const QString &postId)
{
    // PostSelection::toggled computes the new id list from the current one; setting it as a whole
    // lets the changed connection refresh the title and button.
    m_selection->setValue(PostSelection::toggled(m_selection->value(), postId));
}

void ForumScreen::chooseSort(const QString &choice)
{
    // filterAfterChoice derives the next filter from the current one and the menu value.
    const FilterType next = filterAfterChoice(m_filter, choice);
    m_filter = next;
    // A new query: the list starts again at its first page.
    rebuildList();
    rebuild();
}

QCoro::Task<> ForumScreen::_deleteSelectedPosts()
{
    // The ids taken now are the ones deleted, whatever changes meanwhile.
    const QStringList ids = m_selection->value();
    // The guard ignores an empty selection and a second press while a deletion is already running.
    if (ids.isEmpty() || m_deleting)
        co_return;
    // The QPointer is checked after each wait, because the screen may be destroyed while the
    // dialog is open or while the calls run.
    QPointer<ForumScreen> self = this;
    ConfirmationDialog dialog = ConfirmationDialog::yesNo(
        QLatin1String(kDeletePostsDialogName), localization::tr(QStringLiteral("delete")),
        QString::number(ids.size()) + QStringLiteral(" posts will be deleted. ") + localization::tr(QStringLiteral("areYouSure")));
    QCoro::Task<bool> asking = showConfirmationDialog(std::move(dialog));
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !self)
        co_return;
    // Setting m_deleting before the loop makes rebuild disable Cancel, spin the delete button and
    // show "Deleting...".
    m_deleting = true;
    rebuild();
    // The ids are deleted one after another, in selection order.
    for (const QString &id : ids) {
        // Each call returns once its function has started; the next one waits for that.
        QCoro::Task<> started = CloudFunctionsRepository::instance().deletePostCall(id);
        co_await std::move(started);
    }
    // If the screen is gone after the calls, no member may be touched.
    if (!self)
        co_return;
    // The selection is cleared, selection mode is left and the busy flag dropped before one
    // rebuild shows the normal forum again.
    m_selection->setValue({});
    m_selectionMode = false;
    m_deleting = false;
    rebuild();
    Utils::showSuccess(QStringLiteral("Posts deleted"));
}

void ForumScreen::placeAddButton()
{
    // The button is centred horizontally, 20 pixels above the bottom: a width of 400 and a button
    // of 56 give x = 172. raise keeps it above the body.
    m_add->move((width() - m_add->width()) / 2, height() - m_add->height() - 20);
    m_add->raise();
}

router::Route *ForumScreen::ownRouteOverAnother() const
{
    router::RootNavigator *navigator = router::RootNavigator::of(this);
    router::Route *route = navigator ? navigator->routeOf(this) : nullptr;
    // The result is null with no navigator, when the route does not show this screen, with fewer
    // than two routes, or when this is the bottom route.
    if (!route || route->content() != this || navigator->depth() < 2 || navigator->routeAt(0) == route)
        return nullptr;
    return route;
}

void ForumScreen::goBack()
{
    router::RootNavigator *navigator = router::RootNavigator::of(this);
    // Pops only when the screen is stacked over another page; inside the tab shell the back button
    // does nothing.
    if (router::Route *route = ownRouteOverAnother())
        navigator->popRoute(route);
}

void ForumScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A page is shown before its route is stacked: the navigator says when it is.
    if (router::RootNavigator *navigator = router::RootNavigator::of(this))
        connect(navigator, &router::RootNavigator::routesChanged, this, &ForumScreen::showBackControl, Qt::UniqueConnection);
    // The check also runs now, in case the route is already in place.
    showBackControl();
}

void ForumScreen::showBackControl()
{
    // Inside the tab shell the rail leads elsewhere; a page of its own needs a way back.
    const bool pushed = ownRouteOverAnother() != nullptr;
    // Only a change of the pushed state triggers the comparatively heavy rebuild.
    if (pushed != m_pushed) {
        m_pushed = pushed;
        rebuild();
    }
}

void ForumScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The floating button is outside the layout, so it must be re-placed by hand on every resize.
    placeAddButton();
}

void ForumScreen::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Icons painted in a fixed colour do not follow the palette, so each one is redrawn in the new
    // text colour.
    if (event->type() == QEvent::PaletteChange) {
        const QColor ink = palette().color(QPalette::WindowText);
        // The icon kind is read back from the property stored by iconButton.
        for (QToolButton *button : {m_close, m_select})
            button->setIcon(forumIcon(ForumIcon(button->property("forumIcon").toInt()), ink, 24));
        m_back->setIcon(appIcon(AppIcon::BackArrow, ink, 24));
        m_sort->setGlyph(ForumIcon::Filter, ink);
        // showSelection restyles the title with the new text colour.
        showSelection();
    }
}
