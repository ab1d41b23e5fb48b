// The home page's category entries: CatigoryW, a large card with its title centred, and
// CatigoryZ, a wide row with its title and a small forward arrow. A tap shrinks the
// entry slightly; 100 ms later it springs back and its action runs.
#pragma once

#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace home {

class CategoryEntry : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTapDurationMs = 100;

    CategoryEntry(QString title, std::function<void()> action, bool wide, QWidget *parent = nullptr);

    const QString &title() const { return m_title; }
    // True between a tap and its action.
    bool isPressed() const { return m_pressed; }

signals:
    // The action ran.
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void tap();

    QString m_title;
    std::function<void()> m_action;
    bool m_wide;
    bool m_pressed = false;
    QTimer m_spring;
};

} // namespace home

// A large category card: 140 high, corners 16, its title centred (15, bold).
class CatigoryW : public home::CategoryEntry {
    Q_OBJECT
public:
    CatigoryW(QString title, std::function<void()> action, QWidget *parent = nullptr)
        : CategoryEntry(std::move(title), std::move(action), false, parent)
    {
    }
};

// A wide category row: 56 high, corners 16, title (15, bold) and a small arrow.
class CatigoryZ : public home::CategoryEntry {
    Q_OBJECT
public:
    CatigoryZ(QString title, std::function<void()> action, QWidget *parent = nullptr)
        : CategoryEntry(std::move(title), std::move(action), true, parent)
    {
    }
};
