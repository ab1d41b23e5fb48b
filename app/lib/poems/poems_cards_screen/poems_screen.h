// The poems screen: the approved poems of the application-wide PoemBloc as a pile of
// cards or as a list, newest first, oldest first or most liked first, each opening the
// full-screen sequence at its poem; the add button opens the submission form. The poems
// live in the holder, so reopening the screen shows them as they were left.
#pragma once

#include "lib/poems/bloc/poem_bloc.h"
#include "lib/poems/poems_cards_screen/poem_filter.h"

#include <QPointer>
#include <QTimer>
#include <QStaticText>
#include <QWidget>

class LazyListView;
class PopupMenuButton;
class QAbstractButton;
class QLabel;
class QStackedLayout;
class Swiper;

// The pile of cards: 400 wide, 500 high, swiped vertically. The last card becoming
// current asks for the next page; a tap opens the full-screen sequence there.
class BuildSwiper : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kHeight = 500;

    BuildSwiper(PoemBloc *bloc, poems::PoemList poems, PoemFilter filter, QWidget *parent = nullptr);

    // A new page of the holder (the poems gathered so far): the cards shown stay.
    void setPoems(poems::PoemList poems);
    const poems::PoemList &poems() const { return m_poems; }
    int currentIndex() const { return m_currentIndex; }
    Swiper *swiper() const { return m_swiper; }

private:
    void indexChanged(int index);
    void open(int index);

    PoemBloc *m_bloc;
    poems::PoemList m_poems;
    PoemFilter m_filter;
    int m_currentIndex = 0;
    Swiper *m_swiper;
};

// One row of the list, painted in full: the title (two lines at most), the author, the
// first two lines of the text, the likes and, with a recording, a speaker and "Audio",
// and an arrow. It repaints when its poem changes.
class PoemListRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRadius = 16;

    PoemListRow(std::shared_ptr<Poem> poem, bool first, QWidget *parent = nullptr);

    const std::shared_ptr<Poem> &poem() const { return m_poem; }
    // The texts as drawn at the current width (each cut line with its ellipsis).
    QStringList titleLines() const;
    QString authorLine() const;
    QStringList excerptLines() const;
    // The content with its line breaks turned into blanks.
    static QString excerptOf(const QString &content);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    void activated();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    struct Laid {
        int width = -1;
        QStringList title;
        QString author;
        QStringList excerpt;
        int height = 0;
        // The lines above shaped once for painting (title, author, excerpt), made at the
        // first paint at this width.
        std::vector<QStaticText> shaped;
    };
    const Laid &laidOut(int width) const;
    QRect boxRect() const;

    std::shared_ptr<Poem> m_poem;
    QString m_title;
    QString m_author;
    QString m_excerpt;
    bool m_first;
    bool m_pressed = false;
    mutable Laid m_laid;
};

// The list: one painted row per poem on the shared lazy list, with 16 at the sides, 8
// above the first row and 100 below the last. Scrolled to within 200 of its end it asks
// for the next page, at most once per 500 ms.
class PoemListView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWaitMs = 500;
    static constexpr int kPagingReach = 200;

    PoemListView(PoemBloc *bloc, poems::PoemList poems, bool hasMore, PoemFilter filter, QWidget *parent = nullptr);

    void setPoems(poems::PoemList poems, bool hasMore);
    const poems::PoemList &poems() const { return m_poems; }
    LazyListView *list() const { return m_list; }
    bool isWaiting() const { return m_waiting; }
    // How many fetch events the list has sent.
    int fetchesSent() const { return m_fetches; }
    void open(int index);

private:
    void onScroll();

    PoemBloc *m_bloc;
    poems::PoemList m_poems;
    PoemFilter m_filter;
    LazyListView *m_list;
    QWidget *m_footer;
    QWidget *m_loading;
    bool m_waiting = false;
    int m_fetches = 0;
    QTimer m_waitTimer;
};

class Poems : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 800;
    static constexpr int kFadeMs = 300;

    explicit Poems(QWidget *parent = nullptr);
    ~Poems() override;

    PoemFilter filter() const { return m_filter; }
    PoemViewMode viewMode() const { return m_viewMode; }
    PoemBloc *bloc() const { return m_bloc; }

    // An entry of the sort menu: "likes" or "date".
    void chooseSort(const QString &value);
    void toggleViewMode();
    // The next page in the screen's order.
    void fetchNextPoems();

    QAbstractButton *backButton() const { return m_back; }
    QLabel *title() const { return m_title; }
    QAbstractButton *viewModeButton() const { return m_viewButton; }
    PopupMenuButton *sortButton() const { return m_sort; }
    QAbstractButton *addButton() const { return m_add; }
    // What the body shows now.
    enum class Body { Nothing, Progress, Empty, Cards, List };
    Body body() const { return m_body; }
    BuildSwiper *cards() const { return m_cards; }
    PoemListView *listView() const { return m_listView; }
    QLabel *emptyText() const { return m_empty; }
    // True while the change between the cards and the list fades.
    bool isFading() const;

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void initState();
    void onState(const poems::PoemState &state);
    void showPoems(const poems::PoemSuccess &success);
    void showBody(Body body);
    void dropContent();
    void placeAddButton();
    void openSubmission();
    void paintIcons();

    PoemBloc *m_bloc = nullptr;
    PoemFilter m_filter = PoemFilter::DateDescending;
    PoemViewMode m_viewMode = PoemViewMode::cards;
    Body m_body = Body::Nothing;

    QAbstractButton *m_back;
    QLabel *m_title;
    QAbstractButton *m_viewButton;
    PopupMenuButton *m_sort;
    QAbstractButton *m_add;
    QWidget *m_page;
    QStackedLayout *m_stack;
    QWidget *m_progress;
    QLabel *m_empty;
    QPointer<BuildSwiper> m_cards;
    QPointer<PoemListView> m_listView;
    QPointer<QWidget> m_fade;
};

inline constexpr const char *kPoemSubmissionSheetName = "poemSubmission";
