// The page of one poem over the embedded back end: what it shows (the palochka rules of
// the title, the author and the text, the link), the like button's calls in order and
// the record shared with the poems' cards, the shared text, the report's confirmation,
// and a selected word looked up in the word sheet whose closing ends the search.
#include "backend/functions/functions_service.h"
#include "lib/core/repositories/cloud_functions_repository.h"
#include "lib/core/utils/painted_text.h"
#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_parts.h"
#include "lib/poems/model/poem.h"
#include "lib/poems/player_widget.h"
#include "lib/poems/poems_fullscreen/poem_details.h"
#include "lib/poems/poems_cards_screen/social_link.h"
#include "lib/poems/poems_cards_screen/like_toggle.h"
#include "lib/poems/poems_fullscreen/widgets/like_button.h"
#include "lib/poems/poems_fullscreen/widgets/report_button.h"
#include "lib/core/widgets/icon_button.h"
#include "tests/ui/expressions/screen_root.h"
#include "tests/ui/text_translator/word_sheet_support.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>

using namespace screen_test;
using namespace word_sheet_test;
using poems::PoemDetails;

namespace {

const QChar kSmallPalochka(0x04CF);
const QChar kCapitalPalochka(0x04C0);

// A functions channel that records each call (name and poem id) before the real back end
// answers it.
class RecordingFunctions {
public:
    RecordingFunctions()
    {
        engine::MethodChannel(channels::kCloudFunctions).setMethodCallHandler([this](engine::MethodCall call) -> QCoro::Task<QVariant> {
            const QVariantMap data = call.argument(QStringLiteral("data")).toMap();
            calls << call.argument(QStringLiteral("name")).toString() + QLatin1Char(':') +
                         data.value(QStringLiteral("poemId"), data.value(QStringLiteral("id"))).toString();
            try {
                QCoro::Task<QVariant> task = backend::functions::installBackEnd().call(
                    call.argument(QStringLiteral("region")).toString(), call.argument(QStringLiteral("name")).toString(),
                    call.argument(QStringLiteral("data")), DocumentStore::currentCaller());
                QVariant result = co_await std::move(task);
                co_return result;
            } catch (const backend::functions::FunctionsError &e) {
                throw engine::PlatformException(e.code(), e.message());
            }
        });
    }
    ~RecordingFunctions() { restoreFunctions(); }
    QStringList calls;
};

class Details : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        useSampleDictionary(QStringLiteral("poem_details.sqlite"));
        server = new LoopbackHttpServer;
        registerBackEndPlugins();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        useLocale(QStringLiteral("en"));
        signIn();
        Globals::userFavourites() = UserFavourites::empty();
        screen = std::make_unique<ScreenRoot>([](bloc::ProviderRegistry &r) { r.provide<SearchWordBloc>([] { return searchThrough(*server); }); });
    }
    void TearDown() override
    {
        screen.reset();
        QCoreApplication::processEvents();
        signOut();
    }

    // An approved poem written to the store, read back as the poems holder reads it.
    std::shared_ptr<Poem> storedPoem(QVariantMap fields = {})
    {
        QVariantMap data{{"title", QStringLiteral("Малх")},
                         {"author", QStringLiteral("Ахмад")},
                         {"poemContent", QStringLiteral("малх кхета\\nдитт долу")},
                         {"socialLink", QStringLiteral("https://example.org/ahmad")},
                         {"likes", 0},
                         {"publisherName", QStringLiteral("Ana")},
                         {"authorEmail", kEmail},
                         {"date", backend::documents::timestampValue(1700000000000000LL)}};
        for (auto it = fields.cbegin(); it != fields.cend(); ++it)
            data.insert(it.key(), it.value());
        data.insert(QStringLiteral("isApproved"), true);
        const QString id = QStringLiteral("poem%1").arg(++m_poems);
        run(DocumentStore::shared().set(QStringLiteral("poems/") + id, data, Caller::server()));
        const cloud_firestore::DocumentSnapshot snapshot = run(cloud_firestore::FirebaseFirestore::instance().doc(QStringLiteral("poems/") + id).get());
        return Poem::fromMap(snapshot.data(), snapshot.reference());
    }
    qint64 storedLikes(const Poem &poem)
    {
        return run(DocumentStore::shared().get(poem.documentReference().path(), Caller::server())).data.value(QStringLiteral("likes")).toLongLong();
    }

    PoemDetails *open(const std::shared_ptr<Poem> &poem)
    {
        auto *page = new PoemDetails(*poem);
        screen->navigator->pushPage(page, QStringLiteral("/poemDetails"));
        QCoreApplication::processEvents();
        return page;
    }

    SearchWordBloc *search() const { return screen->root->registry().lookup<SearchWordBloc>(); }
    router::RootNavigator *navigator() const { return screen->navigator; }

    // Selects the first occurrence of the word in the page's text.
    static void select(poems::_PoemText *text, const QString &word)
    {
        const int at = int(text->toPlainText().indexOf(word));
        ASSERT_GE(at, 0) << word.toStdString();
        QTextCursor cursor(text->document());
        cursor.setPosition(at);
        cursor.setPosition(at + int(word.size()), QTextCursor::KeepAnchor);
        text->setTextCursor(cursor);
    }

    static int reportCount()
    {
        backend::documents::Query reports;
        reports.collection = QStringLiteral("reports");
        return int(run(DocumentStore::shared().count(reports, Caller::server())));
    }

    static inline LoopbackHttpServer *server = nullptr;
    static inline int m_poems = 0;
    std::unique_ptr<ScreenRoot> screen;
};

TEST(PoemDetailsTexts, PalochkaAndLineBreakRules)
{
    struct Case {
        QString stored;
        QString page;
        QString shared;
    };
    const QString small(kSmallPalochka);
    const QString capital(kCapitalPalochka);
    const Case cases[] = {
        {QStringLiteral("в 1944"), QStringLiteral("в ") + small + QStringLiteral("944"), QStringLiteral("в l944")},
        {QStringLiteral("a\\nb"), QStringLiteral("a\nb"), QStringLiteral("a\nb")},
        {capital + QStringLiteral("|") + QString(QChar(0x0406)), small + small + small, QStringLiteral("lll")},
        // The Latin l and I stay on the page; the small palochka is shared as "l".
        {QStringLiteral("lI") + small, QStringLiteral("lI") + small, QStringLiteral("lIl")},
        // A backslash alone is kept; "\\n" is a line break even after another backslash.
        {QStringLiteral("a\\b\\\\nc"), QStringLiteral("a\\b\\\nc"), QStringLiteral("a\\b\\\nc")},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(PoemDetails::pageText(c.stored), c.page) << c.stored.toStdString();
        EXPECT_EQ(PoemDetails::shareText(QStringLiteral("T1"), c.stored, QStringLiteral("https://site")),
                  QStringLiteral("Tl ") + c.shared + QStringLiteral("\nDownload the app: https://site"))
            << c.stored.toStdString();
    }
}

TEST(PoemDetailsTexts, OnlyHttpLinksAreOpened)
{
    const struct {
        const char *link;
        bool opened;
    } cases[] = {
        {"https://example.org/a", true}, {"http://example.org", true},  {"HTTPS://EXAMPLE.ORG", true}, {"", false},
        {"example.org", false},          {"file:///etc/passwd", false}, {"javascript:alert(1)", false}, {"https://", false},
        {"lumivar-storage://b/o/x", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(poems::isOpenableLink(QString::fromUtf8(c.link)), c.opened) << c.link;
}

TEST_F(Details, ShowsThePoemAsStoredWithItsPalochkaRules)
{
    const auto poem = storedPoem({{"title", QStringLiteral("1ам|а")},
                                  {"author", QStringLiteral("lIа")},
                                  {"poemContent", QStringLiteral("1944 шо\\nI|")}});
    PoemDetails *page = open(poem);
    const QString capital(kCapitalPalochka);
    EXPECT_EQ(page->titleLabel()->text(), capital + QStringLiteral("ам") + capital + QStringLiteral("а"));
    EXPECT_EQ(page->authorLabel()->text(), capital + capital + QStringLiteral("а"));
    EXPECT_EQ(page->titleLabel()->textFont().pixelSize(), 30);
    EXPECT_EQ(page->authorLabel()->textFont().pixelSize(), 20);
    EXPECT_EQ(QTextCursor(page->text()->document()).charFormat().font().pixelSize(), 16);
    EXPECT_EQ(page->text()->toPlainText(), QString(kSmallPalochka) + QStringLiteral("944 шо\nI") + QString(kSmallPalochka));
    EXPECT_TRUE(page->text()->isReadOnly());
    ASSERT_NE(page->socialLink(), nullptr);
    EXPECT_EQ(page->socialLink()->text(), QStringLiteral("example.org/ahmad"));
    EXPECT_EQ(page->player(), nullptr) << "no recording, no player";
    EXPECT_EQ(page->poem().get(), poem.get()) << "the page shares the screens' record";
    EXPECT_EQ(page->findChild<QWidget *>(QStringLiteral("poemActions"))->width(), PoemDetails::kActionRowWidth);
}

TEST_F(Details, UserTextIsShownAsPlainText)
{
    const auto poem = storedPoem({{"title", QStringLiteral("<b>bold</b>")}, {"poemContent", QStringLiteral("<img src=x> &amp;")}});
    PoemDetails *page = open(poem);
    EXPECT_EQ(page->titleLabel()->text(), QStringLiteral("<b>bo") + QString(kCapitalPalochka) + QStringLiteral("d</b>"));
    EXPECT_EQ(page->text()->toPlainText(), QStringLiteral("<img src=x> &amp;"));
}

TEST_F(Details, WithoutLinkShowsNoLinkAndAnEmptyLinkOpensNothing)
{
    PoemDetails *page = open(storedPoem({{"socialLink", QVariant()}}));
    EXPECT_EQ(page->socialLink(), nullptr);

    // An empty link is shown (as an empty line) and its tap does nothing.
    QStringList launched;
    engine::MethodChannel(QString(channels::kUrlLauncher)).setMethodCallHandler([&](engine::MethodCall call) -> QCoro::Task<QVariant> {
        launched << call.method + QLatin1Char(' ') + call.argument(QStringLiteral("url")).toString();
        co_return true;
    });
    page = open(storedPoem({{"socialLink", QString()}}));
    ASSERT_NE(page->socialLink(), nullptr);
    click(page->socialLink());
    QTest::qWait(50);
    EXPECT_TRUE(launched.isEmpty());

    page = open(storedPoem({{"socialLink", QStringLiteral("https://example.org/ahmad")}}));
    click(page->socialLink());
    ASSERT_TRUE(waitUntil([&] { return launched.size() == 2; }));
    EXPECT_EQ(launched, (QStringList{QStringLiteral("canLaunch https://example.org/ahmad"), QStringLiteral("launch https://example.org/ahmad")}));
    engine::MethodChannel(QString(channels::kUrlLauncher)).setMethodCallHandler({});
}

TEST_F(Details, APoemWithARecordingHasItsPlayerAndOneWithoutHasNone)
{
    const QString link = QStringLiteral("https://example.org/poems/malkh.wav");
    PoemDetails *page = open(storedPoem({{"mediaLink", link}}));
    ASSERT_NE(page->player(), nullptr);
    EXPECT_EQ(page->player()->url(), link);
    EXPECT_EQ(page->player()->fileName(), page->poem()->title());
    EXPECT_TRUE(page->player()->isVisibleTo(page));
    EXPECT_EQ(page->findChildren<PlayerWidget *>().size(), 1);

    // No recording: no player and no room kept for one.
    PoemDetails *without = open(storedPoem({{"mediaLink", QVariant()}}));
    EXPECT_EQ(without->player(), nullptr);
    EXPECT_TRUE(without->findChildren<PlayerWidget *>().isEmpty());
}

TEST_F(Details, TheScrollBarShowsOnlyWhenThePageIsTallerThanItsRoom)
{
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("мог %1").arg(i);
    const struct {
        const char *name;
        QString content;
        bool scrolls;
    } cases[] = {
        {"short", QStringLiteral("малх кхета\\nдитт долу"), false},
        {"long", lines.join(QStringLiteral("\\n")), true},
    };
    for (const auto &c : cases) {
        PoemDetails *page = open(storedPoem({{"poemContent", c.content}, {"mediaLink", QStringLiteral("https://example.org/a.wav")}}));
        screen->navigator->finishTransition();
        QCoreApplication::processEvents();
        auto *area = page->findChild<QScrollArea *>();
        ASSERT_NE(area, nullptr);
        EXPECT_EQ(area->verticalScrollBar()->isVisible(), c.scrolls) << c.name;
        EXPECT_EQ(area->verticalScrollBar()->maximum() > 0, c.scrolls) << c.name;
        // Made smaller and back: the bar follows the room.
        const QSize full = page->size();
        page->resize(full.width(), 200);
        QCoreApplication::processEvents();
        EXPECT_TRUE(area->verticalScrollBar()->isVisible()) << c.name;
        page->resize(full);
        QCoreApplication::processEvents();
        EXPECT_EQ(area->verticalScrollBar()->isVisible(), c.scrolls) << c.name;
        screen->navigator->pop();
        QCoreApplication::processEvents();
    }
}

TEST_F(Details, ThreeQuickTapsCallInOrderAndEndLiked)
{
    RecordingFunctions functions;
    const auto poem = storedPoem();
    poem->setHaveILikedThisPoem(false);
    PoemDetails *page = open(poem);
    EXPECT_FALSE(page->likeButton()->isLiked());
    for (int i = 0; i < 3; ++i)
        click(page->likeButton());
    // The heart and the record change at once, before any call has answered.
    EXPECT_TRUE(page->likeButton()->isLiked());
    EXPECT_EQ(poem->haveILikedThisPoem(), std::optional<bool>(true));
    EXPECT_EQ(poem->likes(), 1);
    EXPECT_TRUE(Globals::userFavourites().contains(UserFavourites::Poems, poem->id()));

    ASSERT_TRUE(waitUntil([&] { return functions.calls.size() == 6 && engine::runningDetachedTasks() == 0; }));
    const QString id = poem->id();
    const QStringList expected{QStringLiteral("onIncrementPoemLikes:") + id, QStringLiteral("saveUserFavourite:") + id,
                                            QStringLiteral("onDecrementPoemLikes:") + id, QStringLiteral("unSaveUserFavourite:") + id,
                                            QStringLiteral("onIncrementPoemLikes:") + id, QStringLiteral("saveUserFavourite:") + id};
    EXPECT_EQ(functions.calls.join(' ').toStdString(), expected.join(' ').toStdString());
    // The back end ends where the page does: one like, the poem among the favourites.
    EXPECT_EQ(storedLikes(*poem), 1);
    EXPECT_EQ(storedFavourites(QStringLiteral("poems")), QStringList{id});

    // Unliked again: the outlined heart, the count back, the favourite gone.
    click(page->likeButton());
    EXPECT_FALSE(page->likeButton()->isLiked());
    EXPECT_EQ(poem->likes(), 0);
    EXPECT_FALSE(Globals::userFavourites().contains(UserFavourites::Poems, id));
    ASSERT_TRUE(waitUntil([&] { return functions.calls.size() == 8 && engine::runningDetachedTasks() == 0; }));
    EXPECT_EQ(storedLikes(*poem), 0);
    EXPECT_TRUE(storedFavourites(QStringLiteral("poems")).isEmpty());
}

TEST_F(Details, ALikeMadeOnTheCardShowsOnThePage)
{
    const auto poem = storedPoem();
    poem->setHaveILikedThisPoem(true);
    PoemDetails *page = open(poem);
    EXPECT_TRUE(page->likeButton()->isLiked()) << "liked before the page opened";
    // The card's button flips the same record while the page is open.
    poems::onLikeButtonTapped(*poem, true, CloudFunctionsRepository::instance());
    EXPECT_FALSE(page->likeButton()->isLiked());
    EXPECT_EQ(poem->likes(), -1) << "the record follows the tap, whatever the back end holds";
    ASSERT_TRUE(waitUntil([] { return engine::runningDetachedTasks() == 0; }));
}

TEST_F(Details, ShareHandsTheSheetOneText)
{
    RecordingShareSheet sheet;
    PoemDetails *page = open(storedPoem({{"title", QStringLiteral("Де1")}, {"poemContent", QStringLiteral("шо 1944\\nб") + QString(kSmallPalochka)}}));
    click(page->shareButton());
    ASSERT_TRUE(waitUntil([&] { return sheet.texts.size() == 1; }));
    EXPECT_EQ(sheet.texts.first(), QStringLiteral("Деl шо l944\nбl\nDownload the app: ") + entry_parts::websiteLink());
    EXPECT_FALSE(entry_parts::websiteLink().isEmpty());
}

TEST_F(Details, ReportAsksAndThanksWithoutStoringAnything)
{
    PoemDetails *page = open(storedPoem());
    const int reportsBefore = reportCount();

    click(page->reportButton());
    ASSERT_TRUE(waitUntil([&] { return screen->top() && screen->top()->kind() == router::RouteKind::Dialog; }));
    QWidget *dialog = screen->top()->content();
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>())
        texts << label->text();
    EXPECT_TRUE(texts.contains(localization::tr(QStringLiteral("report"))));
    EXPECT_TRUE(texts.contains(localization::tr(QStringLiteral("areYouSure"))));
    QList<QAbstractButton *> buttons = dialog->findChildren<QAbstractButton *>();
    ASSERT_EQ(buttons.size(), 2);
    EXPECT_EQ(buttons[0]->text(), localization::tr(QStringLiteral("yes")));
    EXPECT_EQ(buttons[1]->text(), localization::tr(QStringLiteral("no")));
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("poem_report_dialog"));

    // "no" closes it with no thanks.
    click(buttons[1]);
    ASSERT_TRUE(waitUntil([&] { return screen->topName() == QStringLiteral("/poemDetails"); }));
    QTest::qWait(50);
    EXPECT_TRUE(screen->snackBarText().isEmpty());

    // "yes" closes it and thanks.
    click(page->reportButton());
    ASSERT_TRUE(waitUntil([&] { return screen->top()->kind() == router::RouteKind::Dialog; }));
    buttons = screen->top()->content()->findChildren<QAbstractButton *>();
    click(buttons[0]);
    ASSERT_TRUE(waitUntil([&] { return screen->snackBarText() == poems::fullscreen::ReportButton::kReportSentText; }));
    EXPECT_EQ(screen->topName(), QStringLiteral("/poemDetails"));
    EXPECT_EQ(reportCount(), reportsBefore);
}

TEST_F(Details, ASelectedWordIsLookedUpAndClosingTheSheetEndsTheSearch)
{
    PoemDetails *page = open(storedPoem({{"poemContent", QStringLiteral("Малх кхета\\nдитт долу")}}));
    // Nothing selected: the menu has no look-up.
    QMenu *menu = page->text()->selectionMenu(QPoint(5, 5));
    for (QAction *action : menu->actions())
        EXPECT_NE(action->text(), poems::_PoemText::kLookUpLabel);
    delete menu;

    select(page->text(), QStringLiteral("дитт"));
    EXPECT_EQ(page->text()->selectedText(), QStringLiteral("дитт"));
    // The menu as the reader opens it: the look-up first, then the standard items.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), page->text()->mapToGlobal(QPoint(10, 10)));
    QCoreApplication::sendEvent(page->text()->viewport(), &event);
    menu = page->text()->openMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_GE(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions().first()->text(), QStringLiteral("Гочдан"));
    QStringList rest;
    for (QAction *action : menu->actions().mid(1))
        rest << action->objectName();
    EXPECT_TRUE(rest.contains(QStringLiteral("edit-copy"))) << rest.join(',').toStdString();
    menu->actions().first()->trigger();
    ASSERT_TRUE(waitUntil([&] { return page->text()->openMenu() == nullptr; })) << "the menu goes first";

    BottomSheetWord *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = openSheet(navigator())) != nullptr; }));
    EXPECT_EQ(sheet->word(), QStringLiteral("дитт"));
    ASSERT_TRUE(waitUntil([&] { return search()->runningHandlers() == 0 && sheet->shows() == BottomSheetWord::Shows::Result; }));
    EXPECT_TRUE(headwords(sheet, 0).contains(QStringLiteral("дитт"))) << headwords(sheet, 0).join(',').toStdString();
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("poem_word_sheet"));

    // Closed by a tap outside: the search ends.
    tapOutside(navigator());
    ASSERT_TRUE(waitUntil([&] { return openSheet(navigator()) == nullptr; }));
    EXPECT_TRUE(std::holds_alternative<SearchWordInitial>(search()->state()));

    // Opened again and dragged down: the search ends just the same.
    select(page->text(), QStringLiteral("Малх"));
    page->lookUp(page->text()->selectedText());
    ASSERT_TRUE(waitUntil([&] { return (sheet = openSheet(navigator())) != nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return search()->runningHandlers() == 0 && sheet->shows() == BottomSheetWord::Shows::Result; }));
    EXPECT_FALSE(std::holds_alternative<SearchWordInitial>(search()->state()));
    dragDown(sheet, navigator()->height() / 4);
    ASSERT_TRUE(waitUntil([&] { return openSheet(navigator()) == nullptr; }));
    EXPECT_TRUE(std::holds_alternative<SearchWordInitial>(search()->state()));
}

TEST_F(Details, ALongTextScrolledByStepsShowsWhatAFullPaintShows)
{
    // The text box moves its shown lines as pixels and paints only the strip that comes
    // in: after each scroll the window must hold what painting the box whole gives, and
    // the lines at its top and bottom must be the ones the scroll reached.
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("мог %1 — лаьмнаш тӀехь").arg(i);
    PoemDetails *page = open(storedPoem({{"poemContent", lines.join(QStringLiteral("\\n"))}}));
    // As the page shows them (a "1" is a palochka there).
    lines = PoemDetails::pageText(lines.join(QLatin1Char('\n'))).split(QLatin1Char('\n'));
    screen->navigator->finishTransition();
    QCoreApplication::processEvents();
    poems::_PoemText *text = page->text();
    QScrollBar *bar = text->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    QWidget *window = text->window();
    const auto shown = [&] {
        QCoreApplication::processEvents();
        const QRect box(text->viewport()->mapTo(window, QPoint(0, 0)), text->viewport()->size());
        return QGuiApplication::primaryScreen()->grabWindow(window->winId(), box.x(), box.y(), box.width(), box.height()).toImage();
    };
    // The line at a height of the box (the text laid out to its end first: a theme's new
    // font lays it out again, and a hit test on a text still being laid out lands at its end).
    const auto lineAt = [&](int y) {
        text->document()->documentLayout()->documentSize();
        return text->cursorForPosition(QPoint(text->viewport()->width() / 2, y)).block().text();
    };
    for (AppTheme theme : {AppTheme::Light, AppTheme::Dark}) {
        screen->useTheme(theme);
        bar->setValue(0);
        shown();
        const QString name = theme == AppTheme::Light ? QStringLiteral("light") : QStringLiteral("dark");
        testing_support::saveScreenshot(screen->root.get(), QStringLiteral("poem_details_long_top_") + name);
        EXPECT_EQ(lineAt(2), lines.first()) << name.toStdString();
        // Steps down to the middle, a step back up, then on to the end.
        int steps = 0;
        const auto step = [&](int by) {
            bar->setValue(bar->value() + by);
            const QImage moved = shown();
            text->viewport()->repaint();
            const QImage whole = shown();
            ASSERT_FALSE(moved.isNull());
            EXPECT_EQ(moved, whole) << name.toStdString() << " at " << bar->value();
            ++steps;
        };
        while (bar->value() < bar->maximum() / 2)
            step(117);
        step(-53);
        const int middleLine = int(lines.indexOf(lineAt(2)));
        EXPECT_GT(middleLine, 100) << name.toStdString();
        EXPECT_LT(middleLine, 300) << name.toStdString();
        testing_support::saveScreenshot(screen->root.get(), QStringLiteral("poem_details_long_middle_") + name);
        while (bar->value() < bar->maximum())
            step(117);
        EXPECT_EQ(lineAt(text->viewport()->height() - 3), lines.last()) << name.toStdString();
        testing_support::saveScreenshot(screen->root.get(), QStringLiteral("poem_details_long_end_") + name);
        EXPECT_GT(steps, 10);
    }
}

// Holds back the steps in which Qt lays a long text out after it is shown or its font
// changes, as a busy machine does, for as long as it lives.
class HeldTextLayout : public QObject {
public:
    HeldTextLayout() { QCoreApplication::instance()->installEventFilter(this); }
    ~HeldTextLayout() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        return event->type() == QEvent::Timer && qobject_cast<QAbstractTextDocumentLayout *>(watched);
    }
};

TEST_F(Details, ATapAtTheTopOfALongTextFindsItsFirstWordWhileTheTextIsLaidOut)
{
    // A double click just over the first word must select that word (the word sheet would
    // look it up) and leave the box at its top, also before the text is laid out to its
    // end: while it is first shown, and right after a theme's font lays it out again.
    QStringList lines;
    for (int i = 0; i < 400; ++i)
        lines << QStringLiteral("мог %1 — лаьмнаш тӀехь").arg(i);
    const auto poem = storedPoem({{"poemContent", lines.join(QStringLiteral("\\n"))}});
    const struct {
        const char *name;
        bool laidOutBefore;
        bool themeChange;
    } cases[] = {
        {"right after it is shown", false, false},
        {"right after a theme change", false, true},
        {"after a theme change, laid out whole before it", true, true},
    };
    for (const auto &c : cases) {
        std::optional<HeldTextLayout> held;
        if (!c.laidOutBefore)
            held.emplace();
        PoemDetails *page = open(poem);
        screen->navigator->finishTransition();
        QCoreApplication::processEvents();
        poems::_PoemText *text = page->text();
        if (c.laidOutBefore) {
            text->document()->documentLayout()->documentSize();
            held.emplace();
        }
        if (c.themeChange)
            screen->useTheme(screen->theme->currentTheme() == AppTheme::Light ? AppTheme::Dark : AppTheme::Light);
        ASSERT_GT(text->verticalScrollBar()->maximum(), 0) << c.name;
        ASSERT_EQ(text->document()->lastBlock().layout()->lineCount(), 0) << c.name << ": the text is still being laid out";

        // In the margin over the first line, above the middle of its first word.
        QTextCursor firstWord(text->document());
        firstWord.setPosition(1);
        const QPoint top(text->cursorRect(firstWord).center().x(), 1);
        QTest::mouseDClick(text->viewport(), Qt::LeftButton, {}, top);
        EXPECT_EQ(text->selectedText(), QStringLiteral("мог")) << c.name;
        EXPECT_EQ(text->textCursor().block().blockNumber(), 0) << c.name;
        EXPECT_EQ(text->verticalScrollBar()->value(), 0) << c.name;
        held.reset();
        QCoreApplication::processEvents();
        EXPECT_EQ(text->verticalScrollBar()->value(), 0) << c.name;
        screen->navigator->pop();
        QCoreApplication::processEvents();
    }
}

TEST_F(Details, ALongTextIsLaidOutToItsEndByItselfAndItsScrollBarReachesItsLastLine)
{
    // Laid out a slice at a time after it is shown and again after a theme's font: each
    // time it must reach its end without anything asking for it, and the scroll bar must
    // then span the whole text, its last line at the bottom of the box.
    // Stanzas of four lines between blank ones, and a blank line at the end.
    QStringList lines;
    for (int i = 0; i < 2000; ++i)
        lines << (i % 5 == 4 ? QString() : QStringLiteral("Са дог ду хьоьга хьоьжуш, ламанан бердаш тӀехь мог %1").arg(i));
    lines << QString();
    PoemDetails *page = open(storedPoem({{"poemContent", lines.join(QStringLiteral("\\n"))}}));
    screen->navigator->finishTransition();
    poems::_PoemText *text = page->text();
    QScrollBar *bar = text->verticalScrollBar();
    const QTextLayout *last = text->document()->lastBlock().layout();
    for (int round = 0; round < 3; ++round) {
        if (round > 0)
            screen->useTheme(screen->theme->currentTheme() == AppTheme::Light ? AppTheme::Dark : AppTheme::Light);
        ASSERT_TRUE(waitUntil([&] { return last->lineCount() > 0; }, std::chrono::seconds(30))) << "round " << round;
        // The size is reported once the layout has ended.
        const int whole = int(std::ceil(text->document()->documentLayout()->documentSize().height()));
        ASSERT_TRUE(waitUntil([&] { return bar->maximum() == whole - text->viewport()->height(); }, std::chrono::seconds(5)))
            << "round " << round << ": " << bar->maximum() << " for a text of " << whole;
        bar->setValue(bar->maximum());
        QCoreApplication::processEvents();
        const QString bottom = text->cursorForPosition(QPoint(text->viewport()->width() / 2, text->viewport()->height() - 6)).block().text();
        EXPECT_EQ(bottom, text->document()->lastBlock().text()) << "round " << round;
        bar->setValue(0);
    }
}

TEST_F(Details, ScreenshotsInBothThemes)
{
    const auto poem = storedPoem({{"poemContent", QStringLiteral("Малх кхета лаьмнашна тӀе,\\nДитт долу хьаннашкахь.\\nШо 1944 —\\nдагахь латта.")}});
    poem->setHaveILikedThisPoem(true);
    PoemDetails *page = open(poem);
    for (AppTheme theme : {AppTheme::Light, AppTheme::Dark}) {
        screen->useTheme(theme);
        QCoreApplication::processEvents();
        EXPECT_EQ(page->text()->palette().color(QPalette::Text), page->palette().color(QPalette::Text));
        testing_support::saveScreenshot(screen->root.get(), theme == AppTheme::Light ? QStringLiteral("poem_details_light") : QStringLiteral("poem_details_dark"));
    }
}

} // namespace
