// BottomSheetWord: the word look-up sheet of the text translator and of the poem page.
// It searches its word at once with the application's one word search and shows the
// result in four tabs (exact matches, translation matches, verses, similar words), each
// a lazy list of the dictionaries' entry cards with its count on a badge.
#pragma once

#include "lib/dictionnaries/tarkun_dozazo/search_state.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <array>
#include <functional>

class LazyListView;
class QLabel;
class QStackedWidget;
class SearchWordBloc;

// The four tab labels with their count badges; the current one and the indicator in
// the secondary colour. Painted as one widget.
class _WordSheetTabs : public QWidget {
    Q_OBJECT
public:
    static inline const std::array<QString, 4> kLabels{QStringLiteral("Exact Matches"), QStringLiteral("Translation Matches"),
                                                       QStringLiteral("Verses"), QStringLiteral("Similar")};

    explicit _WordSheetTabs(QWidget *parent = nullptr);

    void setCounts(const std::array<int, 4> &counts);
    const std::array<int, 4> &counts() const { return m_counts; }
    int current() const { return m_current; }
    void setCurrent(int index);
    // The tab's area, for clicks.
    QRect tabRect(int index) const;
    QSize sizeHint() const override;

signals:
    void currentChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::array<int, 4> m_counts{};
    int m_current = 0;
    // Slides the badges in when they are first shown.
    QVariantAnimation m_badgesIn;
};

class BottomSheetWord : public QWidget {
    Q_OBJECT
public:
    enum class Shows { Nothing, Spinner, Result };

    // Sends the search for the word at once (or, when nothing is left of it once
    // normalised, shows that nothing was found without searching).
    BottomSheetWord(QString word, SearchWordBloc *search, QWidget *parent = nullptr);

    const QString &word() const { return m_word; }
    // The query sent: Utils::searchQuery (the palochka rule, blanks removed).
    static QString normalise(const QString &word);

    Shows shows() const { return m_shows; }
    QLabel *title() const { return m_title; }
    _WordSheetTabs *tabs() const { return m_tabs; }
    // The page of a tab: a lazy list, or a nothing-found view when its list is empty.
    QWidget *page(int index) const;
    LazyListView *list(int index) const;
    int currentTab() const;
    void setCurrentTab(int index);

protected:
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showState(const SearchWordState &state);
    void showResult(const SearchWordSuccess &success);
    void clearContent();

    QString m_word;
    QPointer<SearchWordBloc> m_search;
    Shows m_shows = Shows::Nothing;
    QWidget *m_content = nullptr;
    QLabel *m_title = nullptr;
    _WordSheetTabs *m_tabs = nullptr;
    QStackedWidget *m_pages = nullptr;
    int m_wheelTravel = 0;
};

// Opens the sheet for the word on the root navigator, in a draggable sheet over a
// dimming barrier (a click on it closes the sheet, so do dragging the sheet down and
// Escape); `onClosed` runs once the sheet has closed, however it closed. False when
// there is no navigator.
bool openWordSheet(const QString &word, std::function<void()> onClosed);
// Ends the shown word search (CancelSearch) of the root holder above the widget.
void cancelWordSearch(const QWidget *from);
