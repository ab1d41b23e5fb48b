// The draggable bottom sheet of the dictionary screens' information and details: its
// height is a fraction of the room it is given, its top edge is dragged between the
// smallest and the largest fraction, and dragged well below the smallest it closes.
// Its content scrolls: the wheel scrolls the content and never resizes the sheet.
#pragma once

#include <QWidget>

#include <functional>

class QScrollArea;

class DraggableSheet : public QWidget {
    Q_OBJECT
public:
    struct Options {
        double initial = 0.5;
        double minimum = 0.5;
        double maximum = 0.5;
        // The part of the navigator's height the fractions are taken of: 1 for a sheet
        // that may take the whole height, 9/16 for a standard modal sheet.
        double room = 1.0;
        int topRadius = 0;
    };
    // How far below its smallest size (a fraction of the room) a drag closes the sheet.
    static constexpr double kCloseBelow = 0.1;

    DraggableSheet(Options options, QWidget *content, QWidget *parent = nullptr);
    // The content made for the scroll area that will hold it.
    DraggableSheet(Options options, const std::function<QWidget *(QScrollArea *)> &buildContent, QWidget *parent = nullptr);

    double extent() const { return m_extent; }
    // Clamped between the smallest and the largest size.
    void setExtent(double extent);
    QScrollArea *scrollArea() const { return m_scroll; }
    QWidget *content() const { return m_content; }
    const Options &options() const { return m_options; }
    // The height the fractions are taken of.
    int room() const;

    QSize sizeHint() const override;

    // Opens the sheet on the root navigator; false (and the sheet deleted) when there is none.
    static bool show(DraggableSheet *sheet, const QString &name);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void place();
    void close();

    Options m_options;
    QScrollArea *m_scroll;
    QWidget *m_content;
    double m_extent;
    bool m_dragging = false;
    double m_dragStartY = 0;
    double m_dragStartExtent = 0;
};
