// The letter index bar: BaseIndexBar turns presses and vertical drags into drag
// reports, IndexBar draws the letters (the touched one pressed) and the one hint
// bubble of the application beside the touched letter.
#pragma once

#include "lib/alphabet_list_view/az_common.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <vector>

// One letter cell as the bar draws it: the letter centred, over a filled circle when
// pressed.
class IndexBarItem : public QWidget {
    Q_OBJECT
public:
    IndexBarItem(QString text, IndexBarTextStyle style, QColor decoration, QWidget *parent = nullptr);

    const QString &text() const { return m_text; }
    bool isPressed() const { return m_decoration.isValid(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_text;
    IndexBarTextStyle m_style;
    QColor m_decoration;
};

// The gesture part: a column of one cell per letter. A press reports "down" at once; a
// vertical move then accepts the drag and reports each new letter as "update"; the
// release reports "end" after a drag and "cancel" after a mere click. From the keyboard
// it is one Tab stop: Up and Down (Home and End) move the ring between the letters, and
// Enter or Space chooses the one in the ring as a click does.
class BaseIndexBar : public QWidget {
    Q_OBJECT
public:
    using ItemBuilder = std::function<QWidget *(int index, const QString &tag)>;

    BaseIndexBar(QStringList data, int width, int itemHeight, ItemBuilder itemBuilder,
                 IndexBarDragNotifier *indexBarDragNotifier, QWidget *parent = nullptr);

    // Makes the letter views anew through the builder.
    void rebuildItems();
    // The cell height in use: the nominal one, less when the bar has less room.
    void setCellHeight(int height);
    int cellHeight() const { return m_cellHeight; }
    int selectedIndex() const { return m_selectIndex; }
    // The letter the keyboard is on (its ring shows while the bar has the focus).
    int keyIndex() const { return m_keyIndex; }
    QWidget *item(int index) const { return m_items.at(std::size_t(index)); }

    // The letter under a vertical position inside the bar: truncated toward zero,
    // capped at the last letter; negative for a position a whole cell or more above.
    int getIndex(double offsetY) const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void chooseKeyLetter();
    void onDragDown(double y);
    void onDragUpdate(double y);
    void report(int action);
    void placeItems();

    QStringList m_data;
    int m_width;
    int m_itemHeight;
    int m_cellHeight;
    ItemBuilder m_itemBuilder;
    QPointer<IndexBarDragNotifier> m_notifier;
    std::vector<QWidget *> m_items;

    int m_selectIndex = -1;
    int m_keyIndex = -1;
    int m_barTop = 0;
    // The press of the gesture in progress, and whether it became a drag.
    bool m_pressed = false;
    bool m_dragging = false;
    double m_pressY = 0;
};

class IndexBar : public QWidget {
    Q_OBJECT
public:
    IndexBar(QStringList data, int width, int itemHeight, IndexBarDragNotifier *indexBarDragNotifier,
             IndexBarOptions options, IndexBarController *controller, QWidget *parent = nullptr);
    ~IndexBar() override;

    // Outside a drag, shows the letter as the selected one.
    void updateTagIndex(const QString &tag);

    BaseIndexBar *baseBar() const { return m_base; }
    int selectIndex() const { return m_selectIndex; }
    const QString &indexTag() const { return m_indexTag; }
    int action() const { return m_action; }
    double floatTop() const { return m_floatTop; }
    bool isDragging() const;

    // The hint bubble shown now, shared by every bar; null when none shows.
    static QWidget *overlayEntry();

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onDragDetails();
    QWidget *buildItem(int index, const QString &tag);
    void showHint();
    static void removeHint();
    void rebuild();

    QStringList m_data;
    int m_width;
    int m_itemHeight;
    QPointer<IndexBarDragNotifier> m_notifier;
    IndexBarOptions m_options;
    IndexBarController *m_controller;
    BaseIndexBar *m_base;

    double m_floatTop = 0;
    QString m_indexTag;
    int m_selectIndex = 0;
    int m_action = IndexBarDragDetails::actionEnd;
};
