// The dictionary screen: one search field over two tabs, one per word dictionary,
// each showing its paged list or the search's results with the letter index beside.
// The lists and the search live in root holders; the screen keeps only its own view
// state (the field, the pending quiet time, the two scroll positions, the tab).
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class DozazoAppBar;
class QAction;
class DunhaverWordBloc;
class QLineEdit;
class QStackedWidget;
class ScrollController;
class SearchWordBloc;
class TarkunWordBloc;
namespace router { class RootNavigator; }

// The query sent for the typed text: Utils::searchQuery (the palochka rule, blanks removed).
QString normalizeSearchQuery(const QString &text);

// The one-shot quiet time of the search field; replaced in tests by one fired at will.
class SearchQuietTimer {
public:
    virtual ~SearchQuietTimer() = default;
    virtual void start(std::chrono::milliseconds interval, std::function<void()> onTimeout) = 0;
    virtual void cancel() = 0;
    virtual bool isActive() const = 0;
};

class DozazoPage : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSearchQuietTime{350};
    static constexpr int kMinSearchLength = 2;
    // A text handed over by path is cut to this many characters.
    static constexpr int kMaxPathSearchLength = 100;
    // How long closing the application waits for unawaited writes (the callable
    // functions give up after 5 s).
    static constexpr std::chrono::milliseconds kPendingWritesLimit{6000};

    struct Seams {
        std::function<std::unique_ptr<SearchQuietTimer>()> makeTimer;   // default: a QTimer
        std::function<void()> quitApplication;                           // default: QCoreApplication::quit
        std::chrono::milliseconds pendingWritesLimit = kPendingWritesLimit;
    };

    explicit DozazoPage(std::optional<QString> processedTextSearch = std::nullopt, QWidget *parent = nullptr);
    DozazoPage(std::optional<QString> processedTextSearch, Seams seams, QWidget *parent = nullptr);
    ~DozazoPage() override;

    // The text of the path parameter as the page takes it: cut to the longest length
    // (never inside a surrogate pair); absent when empty.
    static std::optional<QString> searchTextFromPath(const QString &pathParameter);

    const std::optional<QString> &processedTextSearch() const { return m_processedTextSearch; }
    QLineEdit *searchField() const { return m_searchField; }
    DozazoAppBar *appBar() const { return m_appBar; }
    QWidget *tabPage(int index) const;
    int currentTab() const;
    ScrollController *scrollController(int tab) const { return tab == 0 ? m_tarkunScroll : m_dunhaverScroll; }
    bool hasPendingSearch() const;

    // What a back request of the system does (it never leaves the screen).
    void handleSystemBack();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    void initState();
    void handleProcessedTextSearch();
    void _onSearchChanged();
    void _onTarkunScroll();
    void _onDunhaverScroll();
    // The handler that every pop of the screen and every back request runs.
    void onPopInvoked();
    void onBackAction();
    void onRoutesChanged();
    bool isInNavigator() const;
    void sendSearch(const QString &query);
    void cancelSearch();
    QWidget *buildTab(QWidget *list, int dictionaryType);

    std::optional<QString> m_processedTextSearch;
    Seams m_seams;

    ScrollController *m_tarkunScroll;
    ScrollController *m_dunhaverScroll;
    QPointer<TarkunWordBloc> _tarkunWordBloc;
    QPointer<DunhaverWordBloc> _dunhaverWordBloc;
    QPointer<SearchWordBloc> m_searchBloc;
    std::unique_ptr<SearchQuietTimer> m_debounce;
    QLineEdit *m_searchField = nullptr;
    QAction *m_searchIcon = nullptr;
    QAction *m_clearAction = nullptr;

    DozazoAppBar *m_appBar = nullptr;
    QStackedWidget *m_tabs = nullptr;
    QPointer<router::RootNavigator> m_navigator;
    bool m_initialised = false;
    bool m_wasInNavigator = false;
    bool m_left = false;
    bool m_quitting = false;
    // The field's last seen value (text and selection): a change of either runs the
    // listener once.
    QString m_lastText;
    int m_lastCursor = 0;
    int m_lastSelectionStart = -1;
    int m_lastSelectionLength = 0;
};
