/*
 * A tool button that shows an icon and, on each click, builds a new menu from the entries
 * function, emitting selected with the value of the entry chosen. The icon is drawn again when the
 * glyph is set and on palette changes. m_menu tracks the menu open now.
 */
#include "lib/core/widgets/popup_menu_button.h"

#include "packages/icons/forum_icons.h"

#include <QEvent>
#include <QMenu>

PopupMenuButton::PopupMenuButton(std::function<Entries()> entries, int iconSize, QWidget *parent)
    : QToolButton(parent)
    , m_entries(std::move(entries))
    , m_iconSize(iconSize)
{
    setAutoRaise(true);
    setCursor(Qt::PointingHandCursor);
    setIconSize(QSize(iconSize, iconSize));
    setFocusPolicy(Qt::TabFocus);
    paintIcon();
    connect(this, &QToolButton::clicked, this, &PopupMenuButton::open);
}

void PopupMenuButton::setGlyph(ForumIcon icon, const QColor &color)
{
    m_icon = icon;
    m_color = color;
    paintIcon();
}

void PopupMenuButton::paintIcon()
{
    setIcon(forumIcon(m_icon, m_color, m_iconSize));
}

void PopupMenuButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintIcon();
}

void PopupMenuButton::open()
{
    // Closing the previous menu first keeps a single popup open. It deletes itself on close, which
    // empties the guarded pointer.
    if (m_menu)
        m_menu->close();
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("popupMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const auto &[text, value] : m_entries()) {
        QAction *action = menu->addAction(text);
        action->setData(value);
    }
    connect(menu, &QMenu::triggered, this, [this](QAction *action) { emit selected(action->data().toString()); });
    m_menu = menu;
    // The menu drops from the button's bottom-left corner.
    menu->popup(mapToGlobal(QPoint(0, height())));
}
