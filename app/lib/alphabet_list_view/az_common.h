// The pieces a letter index bar shares with its host: one drag report, the notifier
// that carries the reports, the controller that drives a bar from outside and the
// bar's look.
#pragma once

#include <QColor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

// One report of a touch on the bar.
struct IndexBarDragDetails {
    static constexpr int actionDown = 0;
    static constexpr int actionUpdate = 2;
    static constexpr int actionEnd = 3;
    static constexpr int actionCancel = 4;

    int action = -1;          // -1: no report yet
    int index = -1;           // the letter's position in the bar
    QString tag;              // the letter
    double globalPositionY = 0; // top of the letter's cell in window coordinates

    bool operator==(const IndexBarDragDetails &) const = default;
};

// Holds the latest report. Every report notifies, even one equal to the last.
class IndexBarDragNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    const IndexBarDragDetails &dragDetails() const { return m_details; }
    void setDragDetails(IndexBarDragDetails details)
    {
        m_details = std::move(details);
        Q_EMIT dragDetailsChanged();
    }

signals:
    void dragDetailsChanged();

private:
    IndexBarDragDetails m_details;
};

struct IndexBarDragListener {
    static IndexBarDragNotifier *create(QObject *parent = nullptr) { return new IndexBarDragNotifier(parent); }
};

class IndexBar;

// Drives the bar it is attached to; does nothing while none is attached.
class IndexBarController {
public:
    void updateTagIndex(const QString &tag) const;
    bool isAttached() const { return !m_bar.isNull(); }

private:
    friend class IndexBar;
    void attach(IndexBar *bar);
    void detach(IndexBar *bar);

    QPointer<IndexBar> m_bar;
};

// A letter's text style.
struct IndexBarTextStyle {
    QColor color;
    int size = 12;
};

// Where the hint bubble sits relative to the bar.
enum class IndexHintLocation { right };

struct IndexBarOptions {
    bool needRebuild = false;     // rebuild the bar on drag reports
    bool ignoreDragCancel = false; // but not on cancel reports
    IndexBarTextStyle textStyle{QColor(102, 102, 102), 12};
    IndexBarTextStyle selectTextStyle{Qt::white, 12};
    // Filled circles behind the pressed letter and in the hint; invalid means none.
    QColor selectItemDecorationColor;
    QSize indexHintSize{60, 50};
    QColor indexHintDecorationColor;
    IndexHintLocation indexHintPosition = IndexHintLocation::right;
    QPointF indexHintChildAlignment{-0.25, 0}; // -1..1 in each direction, 0 centred
    IndexBarTextStyle indexHintTextStyle{Qt::white, 24};
    QPointF indexHintOffset{-20, 0};
};
