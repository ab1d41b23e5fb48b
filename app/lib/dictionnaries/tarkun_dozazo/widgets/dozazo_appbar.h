// The bar of the dictionary screen: back arrow, centred title, information button and
// the two dictionary tabs under them.
#pragma once

#include "lib/core/widgets/draggable_sheet.h"

#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;

// The two tabs of the bar: labels in the body text colour, the selected one underlined
// in the primary colour. One Tab stop: Left and Right (Home and End) choose the tab, and
// the chosen one shows the focus ring.
class DozazoTabBar : public QWidget {
    Q_OBJECT
public:
    explicit DozazoTabBar(QStringList labels, QWidget *parent = nullptr);

    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    int count() const { return int(m_labels.size()); }
    QString tabText(int index) const { return m_labels.value(index); }
    QRect tabRect(int index) const;
    QSize sizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    QStringList m_labels;
    int m_current = 0;
};

class DozazoAppBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 100;

    explicit DozazoAppBar(std::function<void()> onBack, QWidget *parent = nullptr);

    QToolButton *backButton() const { return m_back; }
    QToolButton *infoButton() const { return m_info; }
    QLabel *title() const { return m_title; }
    DozazoTabBar *tabBar() const { return m_tabs; }

    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void paintIcons();

    std::function<void()> m_onBack;
    QToolButton *m_back;
    QLabel *m_title;
    QToolButton *m_info;
    DozazoTabBar *m_tabs;
};

// Opens the information sheet about the two dictionaries on the root navigator.
void showDozazoInfoSheet();

// The small line icons of the dictionary screen, drawn in one colour.
enum class DozazoIcon { back, info, search, clear };
QIcon dozazoIcon(DozazoIcon kind, const QColor &colour, int size);

class QScrollArea;

// The content of the information sheet, scrolled by the sheet that holds it.
class DozazoInfoBottomSheet : public QWidget {
    Q_OBJECT
public:
    explicit DozazoInfoBottomSheet(QScrollArea *scrollController, QWidget *parent = nullptr);

    QScrollArea *scrollController() const { return m_scrollController; }
    // The "Légende" entry and what it reveals.
    QToolButton *legendButton() const { return m_legendButton; }
    QWidget *legend() const { return m_legend; }

private:
    QWidget *dictionaryRow(const QString &cover, const QString &title, const QString &author, const QString &subtitle,
                           const QString &general);

    QScrollArea *m_scrollController;
    QToolButton *m_legendButton = nullptr;
    QWidget *m_legend = nullptr;
};

// The bottom sheet around the content: a standard modal sheet (9/16 of the window's
// height at most) holding a draggable sheet at 0.4 of that room at first, dragged
// between 0.4 and 0.9; dragged down past the smallest size it closes.
class DozazoInfoSheet : public DraggableSheet {
    Q_OBJECT
public:
    static constexpr double kInitialChildSize = 0.4;
    static constexpr double kMinChildSize = 0.4;
    static constexpr double kMaxChildSize = 0.9;
    static constexpr double kRoom = 9.0 / 16.0;

    explicit DozazoInfoSheet(QWidget *parent = nullptr);

    DozazoInfoBottomSheet *content() const { return m_content; }

private:
    DozazoInfoBottomSheet *m_content;
};
