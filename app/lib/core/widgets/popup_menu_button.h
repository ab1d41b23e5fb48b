// The grey vertical-dots button that opens a small menu of entries; choosing one tells
// its value. Its entries are given each time the menu opens.
#pragma once

#include <QPointer>
#include <QToolButton>

#include <functional>
#include <utility>

#include "packages/icons/forum_icons.h"

#include <QMenu>

class PopupMenuButton : public QToolButton {
    Q_OBJECT
public:
    // Text and value of each entry, in order.
    using Entries = QList<std::pair<QString, QString>>;

    explicit PopupMenuButton(std::function<Entries()> entries, int iconSize = 20, QWidget *parent = nullptr);

    // The icon drawn (vertical dots unless set) and its colour (grey unless set).
    void setGlyph(ForumIcon icon, const QColor &color = Qt::gray);

    // The menu shown now, null when none.
    QMenu *menu() const { return m_menu; }

signals:
    void selected(const QString &value);

protected:
    void changeEvent(QEvent *event) override;

private:
    void open();
    void paintIcon();

    std::function<Entries()> m_entries;
    int m_iconSize;
    ForumIcon m_icon = ForumIcon::MoreVert;
    QColor m_color{Qt::gray};
    QPointer<QMenu> m_menu;
};
