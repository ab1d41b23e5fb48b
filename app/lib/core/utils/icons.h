// Painted line icons of the community screens (submission, cleaning board, administration
// panel): drawn with the painter in the colour given, so that cards paint them directly
// and buttons take them as a QIcon, without image files or style sheets.
#pragma once

#include <QColor>
#include <QIcon>
#include <QRectF>
#include <QWidget>

class QPainter;

enum class AppIcon {
    Send,
    Check,
    Close,
    Swap,
    Translate,
    Flip,
    Add,
    BackArrow,
    Book,
    Cleaning,
    CheckCircle,
    Delete,
    Person,
    Error,
    Info,
    AudioFile,
    Upload,
};

// Paints the icon inside the square centred in box.
void paintAppIcon(QPainter &painter, AppIcon icon, const QRectF &box, const QColor &color);
// The icon as a QIcon of that size (sharp on screens of ratio 2).
QIcon appIcon(AppIcon icon, const QColor &color, int size);

// One painted icon as a widget of fixed size; an invalid colour paints in the text colour.
class AppIconView : public QWidget {
    Q_OBJECT
public:
    AppIconView(AppIcon icon, int size, QColor color = {}, QWidget *parent = nullptr);
    AppIcon icon() const { return m_icon; }
    void setIcon(AppIcon icon);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QSize sizeHint() const override { return {m_size, m_size}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    AppIcon m_icon;
    int m_size;
    QColor m_color;
};
