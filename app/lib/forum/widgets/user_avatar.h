// The generated avatar of a community user: the name's initials in white on a circle
// whose colour comes from the name, so one name always looks the same.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <array>
#include <optional>

class UserAvatar : public QWidget {
    Q_OBJECT
public:
    // The ten background colours, by index.
    static const std::array<QColor, 10> &palette();

    UserAvatar(std::optional<QString> name, double radius, QWidget *parent = nullptr);

    const std::optional<QString> &name() const { return m_name; }
    double radius() const { return m_radius; }
    void setName(std::optional<QString> name);

    // Counted in user-perceived characters: "?" without a name; the first letters of
    // the first two words; else the first two letters of the one word; upper-cased.
    static QString _initials(const std::optional<QString> &name);
    // The palette entry of the name's hash; the first one without a name.
    static QColor _backgroundColorFromName(const std::optional<QString> &name);
    // A hash of the name's characters that is the same in every run (FNV-1a over its
    // UTF-16 code units).
    static quint32 stableHash(const QString &text);

    QString initials() const { return _initials(m_name); }
    QColor backgroundColor() const { return _backgroundColorFromName(m_name); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Paints an avatar of this name into a circle (cards draw it without a widget).
    static void paint(QPainter &painter, const QPointF &centre, double radius, const std::optional<QString> &name);

    // A click emits clicked() and the cursor shows a hand.
    void setClickable(bool clickable);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    std::optional<QString> m_name;
    double m_radius;
    bool m_clickable = false;
};
