// The shell's navigation rail: the logo, then one destination per tab with its icon
// and an always visible label. Colours come from the window's palette (theme_style.h):
// selected items in Highlight, the others in Dark; the background is Window blended
// 3 % towards Highlight.
#pragma once

#include <QAbstractButton>
#include <QList>
#include <QString>
#include <QWidget>

class QSvgRenderer;

class RailDestination : public QAbstractButton {
    Q_OBJECT
public:
    RailDestination(const QString &iconAsset, int iconWidth, const QString &label, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // The small dot on the unselected icon.
    bool showsBadge() const { return m_badge && !m_selected; }
    void setBadge(bool badge);

    QSize sizeHint() const override;
    // Where the icon and the badge dot are drawn.
    QRectF iconRect() const;
    QRectF badgeRect() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QSvgRenderer *m_renderer;
    int m_iconWidth;
    bool m_selected = false;
    bool m_badge = false;
};

class NavigationRail : public QWidget {
    Q_OBJECT
public:
    static constexpr double kBackgroundTint = 0.03;

    explicit NavigationRail(QWidget *parent = nullptr);

    void setSelectedIndex(int index);
    int selectedIndex() const { return m_selected; }
    RailDestination *destination(int index) const { return m_destinations.value(index); }
    int count() const { return int(m_destinations.size()); }
    // Shown on the forum destination while true.
    void setForumBadge(bool badge);

    QColor backgroundColor() const;

signals:
    // The user chose a destination.
    void destinationSelected(int index);

protected:
    void paintEvent(QPaintEvent *) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslate();

    QWidget *m_logo;
    QList<RailDestination *> m_destinations;
    int m_selected = 0;
};
