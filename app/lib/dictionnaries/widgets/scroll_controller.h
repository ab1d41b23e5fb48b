// The scroll position of one tab, owned by the screen and handed to the list the tab
// shows: the list attaches whichever scrolling view it shows now, the screen listens
// for the end of the list to ask for the next page.
#pragma once

#include <QAbstractScrollArea>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

class ScrollController : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool hasClients() const { return !m_view.isNull(); }
    QAbstractScrollArea *view() const { return m_view; }
    int offset() const;
    int maxScrollExtent() const;
    // True when the attached view is scrolled to its very end.
    bool atEnd() const;
    void jumpTo(int offset);

    // Replaces the attached view (a view that goes detaches itself).
    void attach(QAbstractScrollArea *view);
    void detach(QAbstractScrollArea *view);

signals:
    void scrolled(int offset);
    // The user (or a jump) reached the end of a view that can scroll.
    void reachedEnd();

private:
    QPointer<QAbstractScrollArea> m_view;
    QMetaObject::Connection m_valueChanged;
};
