// The poems screen over the embedded back end (the store, the storage and the functions
// behind their channels, a user and an administrator signed in through the accounts
// service): the sample poems as cards and as a list, paging in both, the three orders, a
// poem an administrator approves, the card's like button against the like functions, the
// full-screen sequence, the empty and loading bodies, the profile dialog, the social link
// and the submission sheet.
#include "backend/documents/document_value.h"
#include "backend/seed/community/community_seed.h"
#include "engine/method_channel.h"
#include "lib/core/repositories/firestore_repository.h"
#include "lib/core/widgets/lazy_list_view.h"
#include "lib/core/widgets/popup_menu_button.h"
#include "lib/core/widgets/text_block.h"
#include "lib/forum/widgets/user_profile_dialog.h"
#include "lib/poems/bloc/poem_bloc.h"
#include "lib/poems/model/poem.h"
#include "lib/poems/poem_submission/poem_submission_bottomsheet.h"
#include "lib/poems/poems_cards_screen/poem_container.h"
#include "lib/poems/poems_cards_screen/poems_screen.h"
#include "lib/poems/poems_cards_screen/social_link.h"
#include "lib/poems/poems_cards_screen/widgets/like_button.h"
#include "lib/poems/poems_cards_screen/widgets/swiper.h"
#include "lib/poems/poems_fullscreen/poem_details.h"
#include "lib/poems/poems_fullscreen/poems_fullscreen_list.h"
#include "plugins/channel_names.h"
#include "plugins/cloud_functions/cloud_functions_plugin.h"
#include "tests/ui/focus_ring.h"
#include "tests/ui/moderation/moderation_root.h"

#include <QLabel>
#include <QMenu>
#include <QScrollBar>

using namespace moderation_test;
using backend::documents::timestampValue;
using testing_support::saveScreenshot;
using testing_support::stopNames;
using testing_support::stopsWithoutAClearRing;
using testing_support::tabStops;

namespace {

constexpr qint64 kStart = 1'700'000'000'000'000; // microseconds

struct Written {
    QString title;
    QString author = QStringLiteral("Автор");
    QString content = QStringLiteral("Дуьхьара мог\\nШолгӀа мог\\nКхоалгӀа мог");
    bool approved = true;
    int minute = 0;
    qint64 likes = 0;
    std::optional<QString> mediaLink = std::nullopt;
    std::optional<QString> socialLink = std::nullopt;
    QString publisherName = QStringLiteral("Zara");
};

QString writePoem(const QString &id, const Written &w)
{
    QVariantMap data{{QStringLiteral("title"), w.title},
                     {QStringLiteral("author"), w.author},
                     {QStringLiteral("poemContent"), w.content},
                     {QStringLiteral("isApproved"), w.approved},
                     {QStringLiteral("authorEmail"), kUserEmail},
                     {QStringLiteral("publisherName"), w.publisherName},
                     {QStringLiteral("likes"), w.likes},
                     {QStringLiteral("date"), timestampValue(kStart + qint64(w.minute) * 60'000'000)}};
    if (w.mediaLink)
        data.insert(QStringLiteral("mediaLink"), *w.mediaLink);
    if (w.socialLink)
        data.insert(QStringLiteral("socialLink"), *w.socialLink);
    const QString path = QStringLiteral("poems/") + id;
    run(DocumentStore::shared().set(path, data, Caller::server()));
    return path;
}

// n approved poems, "Poem 00" the oldest; likes and dates equal when asked.
void writeMany(int n, bool equalDates = false, bool equalLikes = true)
{
    for (int i = 0; i < n; ++i) {
        Written w;
        w.title = QStringLiteral("Poem %1").arg(i, 2, 10, QLatin1Char('0'));
        w.minute = equalDates ? 0 : i;
        w.likes = equalLikes ? 3 : i;
        writePoem(QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0')), w);
    }
}

// Records what the link launcher is asked to open (and says it can).
class RecordingLauncher {
public:
    RecordingLauncher()
    {
        engine::MethodChannel(QString(channels::kUrlLauncher)).setMethodCallHandler([this](engine::MethodCall call) -> QCoro::Task<QVariant> {
            calls << call.method + QLatin1Char(' ') + call.argument(QStringLiteral("url")).toString();
            co_return true;
        });
    }
    ~RecordingLauncher() { engine::MethodChannel(QString(channels::kUrlLauncher)).setMethodCallHandler({}); }
    QStringList calls;
};

class PoemsScreen : public ModerationScreenTest {
protected:
    static void SetUpTestSuite()
    {
        ModerationScreenTest::SetUpTestSuite();
        static engine::BasicPluginRegistry *functions = [] {
            auto *r = testing_support::programRegistry();
            plugins::CloudFunctionsPlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("CloudFunctionsPlugin")));
            return r;
        }();
        Q_UNUSED(functions);
    }
    void SetUp() override
    {
        ModerationScreenTest::SetUp();
        // A fresh poems holder for each test, as at a new start.
        screen = std::make_unique<ScreenRoot>([](bloc::ProviderRegistry &registry) { registry.provide<PoemBloc>(); });
        Globals::userFavourites() = UserFavourites::empty();
        clearCollection(QStringLiteral("users/%1/favourites").arg(kUserEmail));
    }
    void TearDown() override
    {
        poems = nullptr;
        ModerationScreenTest::TearDown();
    }

    PoemBloc *holder() const { return screen->root->registry().lookup<PoemBloc>(); }

    void open()
    {
        poems = new Poems;
        screen->navigator->pushPage(poems, QStringLiteral("/poems"));
        screen->navigator->finishTransition();
        ASSERT_TRUE(waitUntil([&] { return poems->body() == Poems::Body::Cards || poems->body() == Poems::Body::Empty; }));
        QCoreApplication::processEvents();
    }
    const poems::PoemList &gathered() const
    {
        static const poems::PoemList none;
        const auto *success = std::get_if<poems::PoemSuccess>(&holder()->state());
        return success ? success->poems : none;
    }
    bool gatheredCount(std::size_t n) const
    {
        return waitUntil([&] { return gathered().size() == n && holder()->queuedEvents() == 0; });
    }
    QStringList gatheredTitles() const
    {
        QStringList titles;
        for (const auto &poem : gathered())
            titles << poem->title();
        return titles;
    }
    Swiper *cards() const { return poems->cards() ? poems->cards()->swiper() : nullptr; }
    PoemContainer *card(int index) const { return qobject_cast<PoemContainer *>(cards()->pageAt(index)); }
    void sortBy(const QString &text)
    {
        click(poems->sortButton());
        QMenu *menu = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (menu = poems->sortButton()->menu()) && menu->isVisible(); }));
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << action->text();
        ASSERT_EQ(texts, (QStringList{QStringLiteral("Likes"), QStringLiteral("Date")}));
        for (QAction *action : menu->actions())
            if (action->text() == text) {
                action->trigger();
                menu->close();
            }
        ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<poems::PoemSuccess>(holder()->state()) && holder()->queuedEvents() == 0; }));
        QCoreApplication::processEvents();
    }
    void toList()
    {
        click(poems->viewModeButton());
        ASSERT_EQ(poems->viewMode(), PoemViewMode::list);
        ASSERT_NE(poems->listView(), nullptr);
        QCoreApplication::processEvents();
    }
    PoemListRow *row(int index) const
    {
        PoemListRow *r = nullptr;
        LazyListView *list = poems->listView()->list();
        EXPECT_TRUE(waitUntil([&] { return (r = qobject_cast<PoemListRow *>(list->widgetAt(index))) != nullptr; }))
            << index << " visible " << list->isVisible() << " " << list->width() << "x" << list->height() << " rows " << list->rowCount() << " built " << list->builtCount();
        return r;
    }
    PoemsFullScreenList *fullScreen() const
    {
        router::Route *top = screen->navigator->top();
        return top ? qobject_cast<PoemsFullScreenList *>(top->content()) : nullptr;
    }

    Poems *poems = nullptr;
};

// The sample community documents: the approved poems newest first as cards, the one
// waiting for review nowhere; the same poems as a list. Screenshots in both themes and
// at both sizes.
TEST_F(PoemsScreen, SamplePoemsShowAsCardsAndAsAListWithoutTheOneWaitingForReview)
{
    ASSERT_TRUE(run(backend::seed::seedCommunity(&DocumentStore::shared())));
    QStringList approved;
    QStringList waiting;
    for (const DocumentSnapshot &doc : storedIn(QStringLiteral("poems")))
        (doc.data.value(QStringLiteral("isApproved")).toBool() ? approved : waiting) << doc.data.value(QStringLiteral("title")).toString();
    ASSERT_GE(approved.size(), 2);
    ASSERT_GE(waiting.size(), 1);

    open();
    ASSERT_TRUE(gatheredCount(std::size_t(approved.size())));
    EXPECT_EQ(poems->title()->text(), QStringLiteral("Poems"));
    for (const QString &title : waiting)
        EXPECT_FALSE(gatheredTitles().contains(title)) << title.toStdString();
    // Newest first.
    for (std::size_t i = 1; i < gathered().size(); ++i)
        EXPECT_GE(gathered()[i - 1]->date(), gathered()[i]->date());
    // The current card is the newest poem, with its publisher, likes and title.
    ASSERT_EQ(poems->body(), Poems::Body::Cards);
    PoemContainer *top = card(0);
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->poem(), gathered().front());
    EXPECT_EQ(top->title()->text(), Utils::placePalotchkInString(gathered().front()->title()));
    EXPECT_EQ(top->publisherName()->text(), gathered().front()->publisherName());
    EXPECT_EQ(top->avatar()->name(), gathered().front()->publisherName());
    EXPECT_EQ(top->avatar()->radius(), AuthorAvatar::kRadius);
    EXPECT_EQ(top->likeButton()->shownCount(), gathered().front()->likes());
    EXPECT_LE(top->width(), PoemContainer::kMaxSide);
    EXPECT_LE(top->height(), PoemContainer::kMaxSide);

    const struct {
        AppTheme theme;
        QSize size;
        const char *name;
    } shots[] = {{AppTheme::Light, {900, 600}, "light_900x600"}, {AppTheme::Dark, {900, 600}, "dark_900x600"},
                 {AppTheme::Light, {1600, 1000}, "light_1600x1000"}, {AppTheme::Dark, {1600, 1000}, "dark_1600x1000"}};
    for (const auto &shot : shots) {
        screen->useTheme(shot.theme);
        screen->root->resize(shot.size);
        QCoreApplication::processEvents();
        EXPECT_FALSE(saveScreenshot(screen->root.get(), QStringLiteral("poems_cards_%1").arg(QLatin1String(shot.name))).isEmpty());
    }
    toList();
    ASSERT_TRUE(waitUntil([&] { return !poems->isFading(); }));
    for (const auto &shot : shots) {
        screen->useTheme(shot.theme);
        screen->root->resize(shot.size);
        QCoreApplication::processEvents();
        EXPECT_FALSE(saveScreenshot(screen->root.get(), QStringLiteral("poems_list_%1").arg(QLatin1String(shot.name))).isEmpty());
    }
    EXPECT_EQ(poems->listView()->list()->rowCount(), approved.size());
    EXPECT_EQ(row(0)->poem(), gathered().front());
    screen->useTheme(AppTheme::Light);
}

// Every control Tab reaches on the poems screen, with the cards and with the list, shows
// a ring that stands out from what it covers, in every theme.
TEST_F(PoemsScreen, EveryControlShowsTheFocusInEveryTheme)
{
    writeMany(3);
    writePoem(QStringLiteral("linked"), {.title = QStringLiteral("Ловзар"), .minute = 9, .mediaLink = QStringLiteral("https://x.org/a.mp3"), .socialLink = QStringLiteral("https://x.org/me")});
    open();
    ASSERT_EQ(poems->body(), Poems::Body::Cards);
    for (bool list : {false, true}) {
        SCOPED_TRACE(list ? "list" : "cards");
        if (list) {
            toList();
            ASSERT_TRUE(waitUntil([&] { return !poems->isFading(); }));
        }
        for (AppTheme theme : {AppTheme::Dark, AppTheme::Light, AppTheme::HighDark, AppTheme::YellowDark}) {
            SCOPED_TRACE(appThemeName(theme).toStdString());
            screen->useTheme(theme);
            screen->root->setFocus();
            const auto stops = tabStops(screen->root.get());
            EXPECT_GE(stops.size(), 4) << stopNames(stops).toStdString();
            if (!list) {
                // The card's publisher (to the profile) and its link among them.
                for (const char *name : {"poemPublisher", "poemCardLink"})
                    EXPECT_TRUE(stopNames(stops).contains(QLatin1String(name))) << name << " not reached: " << stopNames(stops).toStdString();
            }
            const QStringList faults = stopsWithoutAClearRing(screen->root.get(), stops);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral(", ")).toStdString();
        }
    }
    screen->useTheme(AppTheme::Dark);
}

// 30 approved poems with equal likes and dates (and pending ones between them): the
// cards page at their last card, the list at its end; each poem comes once.
TEST_F(PoemsScreen, CardsPageAtTheirLastCardAndEachPoemComesOnce)
{
    writeMany(30, true);
    for (int i = 0; i < 5; ++i)
        writePoem(QStringLiteral("m%1x").arg(i), {.title = QStringLiteral("Pending %1").arg(i), .approved = false});
    open();
    ASSERT_TRUE(gatheredCount(14));
    // Only the cards near the current one exist.
    EXPECT_LE(cards()->builtIndexes().size(), std::size_t(Swiper::kCardsBehind + 2));
    // Down the pile by keys, the way a user swipes: each change stores the index.
    cards()->setFocus();
    for (int i = 0; i < 13; ++i) {
        QTest::keyClick(cards(), Qt::Key_Down);
        cards()->finishSlide();
    }
    EXPECT_EQ(poems->cards()->currentIndex(), 13);
    ASSERT_TRUE(gatheredCount(28));
    EXPECT_EQ(cards()->count(), 28);
    EXPECT_EQ(poems->cards()->currentIndex(), 13) << "a new page keeps the card shown";
    EXPECT_LE(cards()->builtIndexes().size(), std::size_t(Swiper::kCardsBehind + 2));
    // Back and forth at the last card asks again each time; past the end nothing more.
    for (int i = 0; i < 14; ++i) {
        QTest::keyClick(cards(), Qt::Key_Down);
        cards()->finishSlide();
    }
    EXPECT_EQ(poems->cards()->currentIndex(), 27);
    ASSERT_TRUE(gatheredCount(30));
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(cards(), Qt::Key_Down);
        cards()->finishSlide();
    }
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(cards(), Qt::Key_Up);
        cards()->finishSlide();
        QTest::keyClick(cards(), Qt::Key_Down);
        cards()->finishSlide();
    }
    EXPECT_EQ(poems->cards()->currentIndex(), 29);
    QTest::keyClick(cards(), Qt::Key_Down); // no wrap-around
    cards()->finishSlide();
    EXPECT_EQ(poems->cards()->currentIndex(), 29);
    ASSERT_TRUE(gatheredCount(30));
    QStringList titles = gatheredTitles();
    EXPECT_EQ(QSet<QString>(titles.begin(), titles.end()).size(), 30);
    for (const QString &title : titles)
        EXPECT_TRUE(title.startsWith(QLatin1String("Poem "))) << title.toStdString();
    // Dragging up on the card brings back the one before.
    QWidget *current = card(29);
    ASSERT_NE(current, nullptr);
    const QPoint from = cards()->mapFromGlobal(current->mapToGlobal(current->rect().center()));
    QTest::mousePress(cards(), Qt::LeftButton, {}, from + QPoint(0, 60));
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(0, 60 + 200)), cards()->mapToGlobal(QPointF(from + QPoint(0, 260))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(cards(), &move);
    QTest::mouseRelease(cards(), Qt::LeftButton, {}, from + QPoint(0, 260));
    cards()->finishSlide();
    EXPECT_EQ(poems->cards()->currentIndex(), 28);
}

// The list: painted rows built lazily; scrolled to its end it pages, at most once per
// 500 ms however many scroll notifications come.
TEST_F(PoemsScreen, TheListPagesAtItsEndAtMostOncePerHalfSecond)
{
    writeMany(30);
    open();
    ASSERT_TRUE(gatheredCount(14));
    toList();
    LazyListView *list = poems->listView()->list();
    EXPECT_EQ(list->rowCount(), 14);
    EXPECT_LT(list->builtCount(), 14) << "rows far below the view are not built";
    EXPECT_TRUE(list->trailingWidget()->findChild<QWidget *>(QStringLiteral("loadingRow"))->isVisible());
    // Newest first: Poem 29 on top.
    EXPECT_EQ(row(0)->titleLines(), QStringList{QStringLiteral("Poem 29")});

    // A long fling: many scroll notifications near the end within 500 ms.
    QScrollBar *bar = list->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    const QPointer<QWidget> last = list->widgetAt(13);
    ASSERT_NE(last, nullptr);
    for (int i = 0; i < 20; ++i) {
        bar->setValue(bar->maximum() - 1 - (i % 5));
        bar->setValue(bar->maximum());
    }
    EXPECT_EQ(poems->listView()->fetchesSent(), 1);
    ASSERT_TRUE(gatheredCount(28));
    EXPECT_EQ(list->rowCount(), 28);
    EXPECT_EQ(list->widgetAt(13), last.data()) << "a page appends; the rows above stay";
    ASSERT_NE(last, nullptr);
    // Once the wait is over, the end pages again.
    ASSERT_TRUE(waitUntil([&] { return !poems->listView()->isWaiting(); }));
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0 && list->rowCount() == 28; }));
    bar->setValue(bar->maximum());
    ASSERT_TRUE(gatheredCount(30));
    ASSERT_TRUE(waitUntil([&] { return list->rowCount() == 30; }));
    EXPECT_EQ(poems->listView()->fetchesSent(), 2);
    ASSERT_TRUE(waitUntil([&] { return !list->trailingWidget()->findChild<QWidget *>(QStringLiteral("loadingRow"))->isVisible(); }));
    QStringList titles = gatheredTitles();
    EXPECT_EQ(QSet<QString>(titles.begin(), titles.end()).size(), 30);
    EXPECT_EQ(titles.front(), QStringLiteral("Poem 29"));
    EXPECT_EQ(titles.back(), QStringLiteral("Poem 00"));
}

// The rows' texts: palochka in title and author, the text's line breaks as blanks,
// two lines at most; the heart with the count, "Audio" only with a recording.
TEST_F(PoemsScreen, ListRowsShowTheFixedTitleAuthorAndTheStartOfTheText)
{
    writePoem(QStringLiteral("r1"), {.title = QStringLiteral("Дlа 1уьйре |аьржа"), .author = QStringLiteral("Iумар"), .content = QStringLiteral("цхьа\\nши\nкхо"),
                                     .minute = 2, .likes = 4, .mediaLink = QStringLiteral("https://example.org/a.mp3")});
    QString longText;
    for (int i = 0; i < 80; ++i)
        longText += QStringLiteral("мог %1\\n").arg(i);
    writePoem(QStringLiteral("r2"), {.title = QStringLiteral("Дукха"), .content = longText, .minute = 1});
    open();
    ASSERT_TRUE(gatheredCount(2));
    toList();
    PoemListRow *first = row(0);
    EXPECT_EQ(first->titleLines(), QStringList{QStringLiteral("ДӀа Ӏуьйре Ӏаьржа")});
    EXPECT_EQ(first->authorLine(), QStringLiteral("Ӏумар"));
    EXPECT_EQ(first->excerptLines(), QStringList{QStringLiteral("цхьа ши кхо")});
    EXPECT_EQ(PoemListRow::excerptOf(QStringLiteral("a\\nb\nc")), QStringLiteral("a b c"));
    PoemListRow *second = row(1);
    const QStringList excerpt = second->excerptLines();
    ASSERT_EQ(excerpt.size(), 2);
    EXPECT_TRUE(excerpt.back().endsWith(QChar(0x2026))) << excerpt.back().toStdString();
    EXPECT_FALSE(excerpt.join(QString()).contains(QLatin1String("\\n")));
}

// "Date" three times from the default: oldest, newest, oldest first, each from the first
// page again; "Likes": most liked first.
TEST_F(PoemsScreen, TheSortMenuReloadsInTheChosenOrder)
{
    writeMany(20, false, false); // Poem 19: newest and most liked
    open();
    ASSERT_TRUE(gatheredCount(14));
    EXPECT_EQ(poems->filter(), PoemFilter::DateDescending);
    const struct {
        const char *choice;
        PoemFilter filter;
        const char *first;
    } steps[] = {{"Date", PoemFilter::DateAscending, "Poem 00"}, {"Date", PoemFilter::DateDescending, "Poem 19"},
                 {"Date", PoemFilter::DateAscending, "Poem 00"}, {"Likes", PoemFilter::Likes, "Poem 19"},
                 {"Date", PoemFilter::DateDescending, "Poem 19"}};
    for (const auto &step : steps) {
        SCOPED_TRACE(step.choice);
        sortBy(QLatin1String(step.choice));
        EXPECT_EQ(poems->filter(), step.filter);
        ASSERT_TRUE(gatheredCount(14));
        EXPECT_EQ(gatheredTitles().front(), QLatin1String(step.first));
        EXPECT_EQ(poems->body(), Poems::Body::Cards);
        EXPECT_EQ(cards()->currentIndex(), 0);
    }
    // Likes, then the next page follows the likes.
    sortBy(QStringLiteral("Likes"));
    toList();
    QScrollBar *bar = poems->listView()->list()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    ASSERT_TRUE(gatheredCount(20));
    EXPECT_EQ(gatheredTitles().back(), QStringLiteral("Poem 00"));
}

// A poem a user sent appears once an administrator approves it (and never before).
TEST_F(PoemsScreen, APoemAppearsOnceAnAdministratorApprovesIt)
{
    writePoem(QStringLiteral("old1"), {.title = QStringLiteral("Хьалхара"), .minute = 1});
    const QString waiting = QStringLiteral("newOne");
    writePoem(waiting, {.title = QStringLiteral("Керла"), .approved = false, .minute = 5});
    open();
    ASSERT_TRUE(gatheredCount(1));
    EXPECT_EQ(gatheredTitles(), QStringList{QStringLiteral("Хьалхара")});

    signInAsAdmin();
    run(FirestoreRepository::instance().acceptPoemSubmission(waiting));
    ASSERT_TRUE(waitUntil([&] { return stored(QStringLiteral("poems/") + waiting).data.value(QStringLiteral("isApproved")).toBool(); }));
    signInAsUser();
    // Choosing "Date" twice starts over newest first.
    sortBy(QStringLiteral("Date"));
    sortBy(QStringLiteral("Date"));
    ASSERT_TRUE(gatheredCount(2));
    EXPECT_EQ(gatheredTitles(), (QStringList{QStringLiteral("Керла"), QStringLiteral("Хьалхара")}));
    EXPECT_EQ(card(0)->title()->text(), QStringLiteral("Керла"));
}

// Three quick taps on the card's heart: the count and the heart flip at once each time
// and the poem ends liked with one more like, in the store and in the user's favourites;
// the list row shows it too.
TEST_F(PoemsScreen, ThreeQuickTapsOnTheCardsHeartEndLikedWithOneMore)
{
    const QString path = writePoem(QStringLiteral("lk1"), {.title = QStringLiteral("Безам"), .likes = 7});
    open();
    ASSERT_TRUE(gatheredCount(1));
    poem_cards::BuildLikeButton *like = card(0)->likeButton();
    ASSERT_FALSE(like->isLiked());
    const bool expected[] = {true, false, true};
    const qint64 counts[] = {8, 7, 8};
    for (int i = 0; i < 3; ++i) {
        click(like);
        EXPECT_EQ(like->isLiked(), expected[i]);
        EXPECT_EQ(like->shownCount(), counts[i]);
    }
    EXPECT_TRUE(like->isBursting());
    EXPECT_TRUE(gathered().front()->haveILikedThisPoem().value_or(false));
    EXPECT_TRUE(Globals::userFavourites().contains(UserFavourites::Poems, QStringLiteral("lk1")));
    settleWrites();
    ASSERT_TRUE(waitUntil([&] { return stored(path).data.value(QStringLiteral("likes")).toLongLong() == 8; }));
    const auto favourites = stored(QStringLiteral("users/%1/favourites/poems").arg(kUserEmail));
    EXPECT_EQ(favourites.data.value(QStringLiteral("ids")).toList(), QVariantList{QStringLiteral("lk1")});
    saveScreenshot(screen->root.get(), QStringLiteral("poems_card_liked"));

    toList();
    EXPECT_EQ(row(0)->poem()->likes(), 8);
    EXPECT_TRUE(row(0)->poem()->haveILikedThisPoem().value_or(false));
}

// The full-screen sequence from the list's row 20: that poem first, the pages near it
// only, the index kept as the user swipes, the next page asked for at the last poem, no
// way back past the first poem, and the back arrow.
TEST_F(PoemsScreen, TheFullScreenSequenceStartsAtTheTappedPoemAndPagesAtItsEnd)
{
    writeMany(30);
    open();
    ASSERT_TRUE(gatheredCount(14));
    toList();
    QScrollBar *bar = poems->listView()->list()->verticalScrollBar();
    ASSERT_TRUE(waitUntil([&] { return bar->maximum() > 0; }));
    bar->setValue(bar->maximum());
    ASSERT_TRUE(gatheredCount(28));
    poems->listView()->list()->scrollToRow(20);
    click(row(20));
    ASSERT_TRUE(waitUntil([&] { return fullScreen() != nullptr; }));
    screen->navigator->finishTransition();
    PoemsFullScreenList *pages = fullScreen();
    EXPECT_EQ(pages->startIndex(), 20);
    EXPECT_EQ(pages->swiper()->currentIndex(), 20);
    EXPECT_EQ(pages->filter(), PoemFilter::DateDescending);
    QWidget *shown = pages->swiper()->pageAt(20);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->geometry(), pages->swiper()->rect());
    // The page is the poem's details page, showing that poem.
    const QList<poems::PoemDetails *> details = shown->findChildren<poems::PoemDetails *>();
    ASSERT_EQ(details.size(), 1);
    EXPECT_EQ(details.first()->titleLabel()->text(), gathered()[20]->title());
    EXPECT_LE(pages->swiper()->builtIndexes().size(), 3u);
    // A short poem needs no scrolling: no scroll bar shows beside it.
    for (QScrollArea *area : details.first()->findChildren<QScrollArea *>()) {
        EXPECT_FALSE(area->verticalScrollBar()->isVisible()) << area->objectName().toStdString();
    }
    saveScreenshot(screen->root.get(), QStringLiteral("poems_fullscreen"));

    // Sideways to the last poem: each change is kept; the last one asks for more.
    pages->swiper()->setFocus();
    for (int i = 21; i < 28; ++i) {
        QTest::keyClick(pages->swiper(), Qt::Key_Right);
        pages->swiper()->finishSlide();
        EXPECT_EQ(pages->startIndex(), i);
    }
    ASSERT_TRUE(gatheredCount(30));
    ASSERT_TRUE(waitUntil([&] { return pages->swiper()->count() == 30; }));
    EXPECT_EQ(pages->startIndex(), 27) << "a new page of poems keeps the page shown";
    EXPECT_EQ(pages->swiper()->pageAt(27), pages->swiper()->pageAt(27));
    EXPECT_LE(pages->swiper()->builtIndexes().size(), 3u);

    // From the first poem there is nothing before it.
    pages->swiper()->setCurrentIndex(0, false);
    QTest::keyClick(pages->swiper(), Qt::Key_Left);
    pages->swiper()->finishSlide();
    EXPECT_EQ(pages->startIndex(), 0);

    click(pages->backButton());
    screen->navigator->finishTransition();
    ASSERT_TRUE(waitUntil([&] { return fullScreen() == nullptr; }));
    EXPECT_EQ(screen->navigator->top()->content(), poems);
}

// A tap on a card opens the sequence at that card's poem, in the screen's order.
TEST_F(PoemsScreen, ATapOnACardOpensTheSequenceThere)
{
    writeMany(5, false, false);
    open();
    ASSERT_TRUE(gatheredCount(5));
    sortBy(QStringLiteral("Date")); // oldest first
    cards()->setFocus();
    QTest::keyClick(cards(), Qt::Key_Down);
    cards()->finishSlide();
    QTest::keyClick(cards(), Qt::Key_Down);
    cards()->finishSlide();
    PoemContainer *current = card(2);
    ASSERT_NE(current, nullptr);
    // On the card's title (which takes no clicks of its own).
    QTest::mouseClick(current->title(), Qt::LeftButton, {}, current->title()->rect().center());
    ASSERT_TRUE(waitUntil([&] { return fullScreen() != nullptr; }));
    EXPECT_EQ(fullScreen()->startIndex(), 2);
    EXPECT_EQ(fullScreen()->filter(), PoemFilter::DateAscending);
    EXPECT_EQ(gathered()[2]->title(), QStringLiteral("Poem 02"));
}

// No approved poem: the first fetch ends empty and the screen says so; a fresh start shows
// the progress while the holder loads; the full-screen sequence follows the same states.
TEST_F(PoemsScreen, EmptyAndLoadingBodies)
{
    writePoem(QStringLiteral("w1"), {.title = QStringLiteral("Хьоьжуш"), .approved = false});
    open();
    ASSERT_EQ(poems->body(), Poems::Body::Empty);
    EXPECT_EQ(poems->emptyText()->text(), localization::tr(QStringLiteral("empty")));
    EXPECT_TRUE(poems->emptyText()->isVisible());
    saveScreenshot(screen->root.get(), QStringLiteral("poems_empty"));

    auto *pages = new PoemsFullScreenList(holder(), 0, PoemFilter::DateDescending);
    screen->navigator->pushPage(pages, QStringLiteral("poemsFullScreen"));
    screen->navigator->finishTransition();
    EXPECT_TRUE(pages->emptyText()->isVisible());
    screen->navigator->pop();
    screen->navigator->finishTransition();

    // Starting over: the progress until the page comes.
    holder()->add(poems::ReinitializeBloc{});
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<poems::PoemLoading>(holder()->state()); }));
    EXPECT_EQ(poems->body(), Poems::Body::Progress);
    EXPECT_TRUE(poems->findChild<QWidget *>(QStringLiteral("poemsProgress"))->isVisible());
    writePoem(QStringLiteral("a1"), {.title = QStringLiteral("Дуьххьара")});
    poems->fetchNextPoems();
    ASSERT_TRUE(waitUntil([&] { return poems->body() == Poems::Body::Cards; }));
    EXPECT_EQ(card(0)->title()->text(), QStringLiteral("Дуьххьара"));
}

// The card's parts: the speaker only with a recording, the link line (also empty) that
// opens only an http(s) address, the publisher opening the profile dialog.
TEST_F(PoemsScreen, TheCardsLinkSpeakerAndPublisher)
{
    writePoem(QStringLiteral("c1"), {.title = QStringLiteral("Цхьаъ"), .minute = 4, .mediaLink = QStringLiteral("https://x.org/r.wav"),
                                     .socialLink = QStringLiteral("https://instagram.com/zara")});
    writePoem(QStringLiteral("c2"), {.title = QStringLiteral("Шиъ"), .minute = 3, .socialLink = QString()});
    writePoem(QStringLiteral("c3"), {.title = QStringLiteral("Кхоъ"), .minute = 2, .socialLink = QStringLiteral("file:///etc/passwd")});
    writePoem(QStringLiteral("c4"), {.title = QStringLiteral("Диъ"), .minute = 1});
    RecordingLauncher launcher;
    open();
    ASSERT_TRUE(gatheredCount(4));
    const struct {
        bool speaker;
        bool link;
        const char *shown;
        bool opens;
    } cases[] = {{true, true, "instagram.com/zara", true}, {false, true, "", false}, {false, true, "file:///etc/passwd", false}, {false, false, nullptr, false}};
    cards()->setFocus();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        PoemContainer *c = card(i);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->speaker() != nullptr, cases[i].speaker);
        ASSERT_EQ(c->link() != nullptr, cases[i].link);
        if (c->link()) {
            EXPECT_EQ(c->link()->text(), QLatin1String(cases[i].shown));
            EXPECT_GT(c->link()->height(), 0);
            launcher.calls.clear();
            click(c->link());
            settleWrites();
            if (cases[i].opens)
                EXPECT_EQ(launcher.calls, (QStringList{QStringLiteral("canLaunch https://instagram.com/zara"), QStringLiteral("launch https://instagram.com/zara")}));
            else
                EXPECT_TRUE(launcher.calls.isEmpty()) << launcher.calls.join(QLatin1Char(',')).toStdString();
        }
        QTest::keyClick(cards(), Qt::Key_Down);
        cards()->finishSlide();
    }
    EXPECT_TRUE(poems::isOpenableLink(QStringLiteral("http://a.org/x")));
    EXPECT_FALSE(poems::isOpenableLink(QStringLiteral("javascript:alert(1)")));
    EXPECT_FALSE(poems::isOpenableLink(QStringLiteral("lumivar-storage://poems/x")));

    cards()->setCurrentIndex(0, false);
    click(card(0)->publisher());
    ASSERT_TRUE(waitUntil([&] { return screen->topName() == QLatin1String(kUserProfileDialogName); }));
    auto *dialog = qobject_cast<UserProfileDialog *>(screen->top()->content());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->name(), QStringLiteral("Zara"));
    EXPECT_EQ(dialog->email(), kUserEmail);
    screen->navigator->pop();
}

// The add button opens the submission form in a sheet over the screen.
TEST_F(PoemsScreen, TheAddButtonOpensTheSubmissionSheet)
{
    open();
    click(poems->addButton());
    ASSERT_TRUE(waitUntil([&] { return screen->topName() == QLatin1String(kPoemSubmissionSheetName); }));
    EXPECT_NE(qobject_cast<PoemSubmission *>(screen->top()->content()), nullptr);
    EXPECT_EQ(screen->top()->kind(), router::RouteKind::BottomSheet);
    saveScreenshot(screen->root.get(), QStringLiteral("poems_submission_sheet"));
    screen->navigator->pop();
    EXPECT_EQ(screen->top()->content(), poems);
}

} // namespace
