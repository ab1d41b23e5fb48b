/*
 * Checks the application's start-up, its routing, its snack bars and its helper widgets with
 * GoogleTest against a real Qt window. The AppRoot fixture gives each test a fresh window, and
 * start() runs the real start-up and requires the "appRoot" view before any route or snack bar is
 * touched. StartupFailure runs start-up from a temporary assets folder so each case can drop one
 * file and check the error window that replaces the root. The last tests drive RootNavigator, the
 * bloc provider and ResponsiveCenter directly, without starting the app.
 */
#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "engine/view_controller.h"
#include "lib/authentication/login_page.h"
#include "lib/base/root_page.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/responsive.h"
#include "lib/core/utils/scaffold_messenger.h"
#include "lib/core/utils/utils.h"
#include "lib/main/app_main.h"
#include "lib/main/my_app.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/bloc/cubit.h"
#include "packages/router/root_navigator.h"
#include "plugins/firebase_core/firebase_core_plugin.h"
#include "plugins/path_provider/path_provider_plugin.h"
#include "plugins/shared_preferences/shared_preferences_plugin.h"
#include "tests/support/contrast.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using testing_support::run;
using testing_support::saveScreenshot;
using testing_support::waitUntil;

namespace {

// The plug-ins start-up talks to, once per test program.
void registerPlugins()
{
    // A function-local static is initialised only once per process, so the plug-ins are registered
    // on the first SetUp and later tests reuse the same registry.
    static engine::BasicPluginRegistry *registry = [] {
        auto *r = testing_support::programRegistry();
        plugins::FirebaseCorePlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("FirebaseCorePlugin")));
        plugins::PathProviderPlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("PathProviderPlugin")));
        plugins::SharedPreferencesPlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("SharedPreferencesPlugin")));
        return r;
    }();
    (void)registry;
}

// findChildren searches all descendants. isVisibleTo(root) judges visibility relative to root, so
// labels hidden inside a hidden parent are skipped even before the window is on screen.
QStringList visibleTexts(QWidget *root)
{
    QStringList texts;
    for (QLabel *label : root->findChildren<QLabel *>())
        if (label->isVisibleTo(root) && !label->text().isEmpty())
            texts << label->text();
    return texts;
}

// Each test gets its own shown 1000 by 700 window. SetUp clears both variables so a value from the
// surrounding environment cannot reach start-up.
class AppRoot : public ::testing::Test {
protected:
    void SetUp() override
    {
        registerPlugins();
        qunsetenv("SUPABASE_URL");
        qunsetenv("SUPABASE_ANON_KEY");
        // Created with no parent, so the unique_ptr is the only owner and TearDown's reset
        // destroys the window and everything in it.
        controller = std::make_unique<engine::ViewController>(nullptr, engine::ViewController::Launch::Manual);
        controller->resize(1000, 700);
        controller->show();
        QApplication::setActiveWindow(controller.get());
        // Later visibility checks, grabs and key clicks need an exposed window, so SetUp stops the
        // test here if the window never appears.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.get()));
    }
    void TearDown() override { controller.reset(); }

    // Reads the navigator through the global key; start() asserts this is non-null before any test
    // uses it.
    router::RootNavigator *navigator() const { return Globals::navKey().currentState(); }
    // Runs the real start-up to completion. If the root is not "appRoot", the failure message
    // lists the visible label texts joined by " | ", so the start-up error that appeared is shown
    // in the log.
    void start()
    {
        run(app::startApp());
        ASSERT_NE(controller->rootView(), nullptr);
        ASSERT_EQ(controller->rootView()->objectName(), QStringLiteral("appRoot"))
            << qPrintable(visibleTexts(controller->rootView()).join(QStringLiteral(" | ")));
        ASSERT_NE(navigator(), nullptr);
        // Activates the window again and waits for it, so key clicks from pressEscape reach this
        // window after start-up.
        QApplication::setActiveWindow(controller.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(controller.get()));
    }
    // Sends Escape to the focused widget, or to the window itself when nothing has focus.
    void pressEscape() { QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : controller.get(), Qt::Key_Escape); }

    std::unique_ptr<engine::ViewController> controller;
};

TEST_F(AppRoot, TheRealStartShowsTheApplicationRoot)
{
    start();
    EXPECT_EQ(navigator()->depth(), 1);
    EXPECT_FALSE(navigator()->canPop());
    EXPECT_EQ(navigator()->top()->name(), QStringLiteral("/"));
    EXPECT_EQ(navigator()->location(), QStringLiteral("/"));
    // The root page: nobody is signed in here, so it ends on the login page.
    auto *rootPage = qobject_cast<RootPage *>(navigator()->top()->content());
    ASSERT_NE(rootPage, nullptr);
    // Polls instead of reading once, because the page's status may only settle after startApp
    // returns.
    ASSERT_TRUE(waitUntil([&] { return rootPage->status() == AuthStatus::notSignedIn; }));
    ASSERT_NE(rootPage->content(), nullptr);
    EXPECT_NE(qobject_cast<LoginPage *>(rootPage->content()), nullptr);
    EXPECT_TRUE(rootPage->content()->isVisible());
    EXPECT_NE(Globals::scaffoldMessengerKey().currentObject(), nullptr);
    saveScreenshot(controller.get(), QStringLiteral("app_root"));
}

// Escape must leave the only route in place and close routes from the top down: a dialog over a
// bottom sheet over a page gives depth 4.
TEST_F(AppRoot, EscapeDoesNothingWithNothingPushedAndClosesTheTopmostRoute)
{
    start();
    router::RootNavigator *nav = navigator();
    QWidget *home = nav->top()->content();

    pressEscape();
    QCoreApplication::processEvents();
    EXPECT_EQ(nav->depth(), 1);
    EXPECT_TRUE(home->isVisible());

    auto *page = new QLabel(QStringLiteral("A pushed page"));
    nav->pushPage(page, QStringLiteral("/page"));
    auto *sheet = new QLabel(QStringLiteral("A bottom sheet"));
    nav->showBottomSheet(sheet);
    auto *dialog = new QLabel(QStringLiteral("A dialog"));
    dialog->setObjectName(QStringLiteral("testDialog"));
    dialog->setMinimumSize(320, 120);
    dialog->setAlignment(Qt::AlignCenter);
    QPointer<router::Route> dialogRoute = nav->showDialog(dialog);
    QCoreApplication::processEvents();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(page->isVisible());
    saveScreenshot(controller.get(), QStringLiteral("app_root_dialog"));

    struct Step {
        const char *closes;
        int depthAfter;
    };
    // Each Escape closes one route: 4 to 3, 3 to 2, 2 to 1, then 1 stays 1 because the first route
    // cannot be popped.
    const Step steps[] = {{"dialog", 3}, {"sheet", 2}, {"page", 1}, {"nothing", 1}};
    // QPointer reads null once its widget is deleted, so the check accepts a closed route's widget
    // being either deleted or merely hidden.
    QPointer<QWidget> watched[] = {dialog, sheet, page, home};
    for (int i = 0; i < 4; ++i) {
        pressEscape();
        QCoreApplication::processEvents();
        EXPECT_EQ(nav->depth(), steps[i].depthAfter) << steps[i].closes;
        // The fourth press closes nothing, so only the depth is checked; home must still be
        // visible after the loop.
        if (i < 3) {
            EXPECT_TRUE(!watched[i] || !watched[i]->isVisible()) << steps[i].closes;
        }
    }
    EXPECT_TRUE(home->isVisible());
    // The dialog's route may already be destroyed, which the QPointer shows as null, or it may
    // still exist in its finished state.
    EXPECT_TRUE(dialogRoute.isNull() || dialogRoute->isFinished());
}

TEST_F(AppRoot, APoppedRouteGivesItsResultToItsAwaiter)
{
    start();
    router::RootNavigator *nav = navigator();
    auto *dialog = new QPushButton(QStringLiteral("Remove"));
    QPointer<router::Route> route = nav->showDialog(dialog);
    std::optional<QVariant> answer;
    // The lambda captures nothing and takes its inputs as parameters. Coroutine parameters are
    // copied into the coroutine frame, whereas captures would live in the lambda object.
    auto awaiter = [](QPointer<router::Route> r, std::optional<QVariant> *out) -> QCoro::Task<> {
        *out = co_await router::Route::popped(r);
    };
    auto task = awaiter(route, &answer);
    // Popping with true must hand true to the awaiter: the click pops the route, the coroutine
    // resumes and writes into answer, and the depth drops back to 1.
    QObject::connect(dialog, &QPushButton::clicked, nav, [nav, route] { nav->popRoute(route, true); });
    QTest::mouseClick(dialog, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, QVariant(true));
    EXPECT_EQ(nav->depth(), 1);
}

// Assets without one file each, in a folder of their own.
class StartupFailure : public AppRoot {
protected:
    // Copies six named files from the folder LUMIVAR_ASSETS_DIR names into a temporary folder and
    // points the variable there. .env is left out, so each case decides whether it exists.
    // ASSERT_TRUE names any file that fails to copy.
    void SetUp() override
    {
        AppRoot::SetUp();
        previous = qgetenv("LUMIVAR_ASSETS_DIR");
        const QDir shipped(QString::fromUtf8(previous));
        QDir(assets.path()).mkpath(QStringLiteral("translations"));
        for (const QString &name : {QStringLiteral("firebase_options.json"), QStringLiteral("settings.json"), QStringLiteral("translations/en.json"),
                                    QStringLiteral("translations/ru.json"), QStringLiteral("translations/fr.json"), QStringLiteral("translations/no.json")})
            ASSERT_TRUE(QFile::copy(shipped.filePath(name), QDir(assets.path()).filePath(name))) << qPrintable(name);
        qputenv("LUMIVAR_ASSETS_DIR", assets.path().toUtf8());
    }
    // Restores the variable before the base class destroys the window.
    void TearDown() override
    {
        qputenv("LUMIVAR_ASSETS_DIR", previous);
        AppRoot::TearDown();
    }
    // QTemporaryDir deletes its folder when the fixture is destroyed.
    QTemporaryDir assets;
    QByteArray previous;
};

TEST_F(StartupFailure, AFailingStepShowsOnePlainWindowNamingTheStepAndWhy)
{
    struct Case {
        const char *what;
        std::optional<QByteArray> env;
        bool withTranslations;
        const char *step;
        const char *reasonStart;
        const char *screenshot;
    };
    // A .env with both keys, used in the last case so the steps before localization pass.
    const QByteArray complete = QByteArrayLiteral("SUPABASE_URL=local:dictionary.sqlite\nSUPABASE_ANON_KEY=local-anon-key\n");
    // Order matters: the translations folder is removed and never restored, so that case must stay
    // last.
    const Case cases[] = {
        {"no .env", std::nullopt, true, "Step 3 of 8 failed: environment file", "assets/.env not found", "startup_error"},
        {"no address", QByteArrayLiteral("SUPABASE_ANON_KEY=local-anon-key\n"), true, "Step 4 of 8 failed: dictionary database client",
         "SUPABASE_URL missing in .env", nullptr},
        {"no translation files", complete, false, "Step 7 of 8 failed: localization", "assets/translations/", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts with neither variable set and without an .env from the previous case.
        qunsetenv("SUPABASE_URL");
        qunsetenv("SUPABASE_ANON_KEY");
        const QDir dir(assets.path());
        QFile::remove(dir.filePath(QStringLiteral(".env")));
        if (c.env) {
            QFile f(dir.filePath(QStringLiteral(".env")));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(*c.env);
        }
        if (!c.withTranslations)
            QDir(dir.filePath(QStringLiteral("translations"))).removeRecursively();
        // Clears the root so the view checked below is the one set by this case's start-up.
        controller->setRootView(nullptr);
        // A failing step must not throw; it must be shown as an error window instead.
        EXPECT_NO_THROW(run(app::startApp()));
        QWidget *view = controller->rootView();
        ASSERT_NE(view, nullptr) << "an empty window";
        EXPECT_EQ(view->objectName(), QStringLiteral("startupError"));
        const QStringList texts = visibleTexts(view);
        EXPECT_TRUE(texts.contains(QStringLiteral("Lumivar could not start"))) << qPrintable(texts.join(u'|'));
        EXPECT_TRUE(texts.contains(QString::fromLatin1(c.step))) << qPrintable(texts.join(u'|'));
        auto *reason = view->findChild<QLabel *>(QStringLiteral("startupErrorReason"));
        ASSERT_NE(reason, nullptr);
        EXPECT_TRUE(reason->text().startsWith(QString::fromLatin1(c.reasonStart))) << qPrintable(reason->text());
        // Every label must be plain text, so a reason that contains markup is shown literally.
        for (QLabel *label : view->findChildren<QLabel *>())
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        // Only the first case saves a screenshot.
        if (c.screenshot)
            saveScreenshot(controller.get(), QString::fromLatin1(c.screenshot));
    }
}

// Runs with no app or window. Deleting the navigator while a route is awaited must still resume
// the awaiter, with an invalid QVariant instead of a result.
TEST(RootNavigatorAlone, AnAwaitedRouteEndsWhenTheNavigatorGoes)
{
    auto *nav = new router::RootNavigator;
    nav->pushPage(new QLabel(QStringLiteral("root")));
    // With one route, pop refuses and returns false.
    EXPECT_FALSE(nav->pop()); // the first route stays
    QPointer<router::Route> route = nav->showBottomSheet(new QLabel(QStringLiteral("sheet")));
    std::optional<QVariant> answer;
    auto awaiter = [](QPointer<router::Route> r, std::optional<QVariant> *out) -> QCoro::Task<> {
        *out = co_await router::Route::popped(r);
    };
    auto task = awaiter(route, &answer);
    EXPECT_FALSE(answer.has_value());
    delete nav;
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_FALSE(answer->isValid());
}

TEST_F(AppRoot, ANewSnackBarReplacesTheShownOneAndShowsPlainText)
{
    start();
    // The messenger is reached through the global key that start-up fills in.
    auto *messenger = qobject_cast<ScaffoldMessenger *>(Globals::scaffoldMessengerKey().currentObject());
    ASSERT_NE(messenger, nullptr);
    Utils::showSuccess(QStringLiteral("Saved"));
    ASSERT_NE(messenger->currentSnackBar(), nullptr);
    // Held as a QPointer so the next check can tell whether the replaced bar was deleted.
    QPointer<QFrame> success = messenger->currentSnackBar();

    const QString markup = QStringLiteral("<b>Failed</b> to load");
    Utils::showError(markup);
    QCoreApplication::processEvents();
    EXPECT_TRUE(success.isNull() || !success->isVisible());
    QFrame *error = messenger->currentSnackBar();
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->property("snackType").toInt(), int(_SnackType::error));
    auto *text = error->findChild<QLabel *>(QStringLiteral("snackBarText"));
    ASSERT_NE(text, nullptr);
    // The markup is kept verbatim and shown as plain text, so the tags appear as typed.
    EXPECT_EQ(text->text(), markup);
    EXPECT_EQ(text->textFormat(), Qt::PlainText);
    // Counts every visible frame named "snackBar"; only the newest may show.
    int shown = 0;
    for (QFrame *f : messenger->findChildren<QFrame *>(QStringLiteral("snackBar")))
        shown += f->isVisible() ? 1 : 0;
    EXPECT_EQ(shown, 1);
    // Floating above the bottom edge, inside the page padding.
    EXPECT_EQ(error->geometry().left(), 12);
    // QRect::bottom() is top + height - 1, so the gap below is height - bottom - 1: a 700-high
    // messenger with the bar's bottom at 687 gives 700 - 687 - 1 = 12.
    EXPECT_EQ(messenger->height() - error->geometry().bottom() - 1, 12);
    saveScreenshot(controller.get(), QStringLiteral("snack_bar"));

    Utils::showInfo(QStringLiteral("Information"));
    // The test ends only after the last bar has gone by itself within six seconds.
    ASSERT_TRUE(waitUntil([&] { return messenger->currentSnackBar() == nullptr; }, std::chrono::seconds(6)));
}

// Each kind of snack bar leads with its own line icon drawn in its accent colour: an
// outlined circle holding an exclamation mark (error), a check (success) or an "i"
// (info), one telling it from the others at a glance.
TEST_F(AppRoot, EachSnackBarKindShowsItsIconInItsAccentColour)
{
    start();
    auto *messenger = qobject_cast<ScaffoldMessenger *>(Globals::scaffoldMessengerKey().currentObject());
    ASSERT_NE(messenger, nullptr);
    // Uses the messenger's "errorColor" property when it is set, and otherwise this fixed colour,
    // as the error colour handed to accentFor.
    const QColor error = messenger->property("errorColor").isValid() ? messenger->property("errorColor").value<QColor>()
                                                                     : QColor(0xB3, 0x26, 0x1E);
    const struct {
        const char *name;
        std::function<void()> show;
        _SnackType type;
    } kinds[] = {
        {"error", [] { Utils::showError(QStringLiteral("Failed")); }, _SnackType::error},
        {"success", [] { Utils::showSuccess(QStringLiteral("Saved")); }, _SnackType::success},
        {"info", [] { Utils::showInfo(QStringLiteral("Note")); }, _SnackType::info},
    };
    // One entry per kind, each holding one flag per pixel: whether that pixel is nearer the accent
    // than the background.
    std::vector<std::vector<bool>> marks; // the pixels drawn in the accent colour
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.name);
        kind.show();
        QCoreApplication::processEvents();
        QFrame *snack = messenger->currentSnackBar();
        ASSERT_NE(snack, nullptr);
        QWidget *icon = snack->findChild<QWidget *>(QStringLiteral("snackBarIcon"));
        ASSERT_NE(icon, nullptr);
        EXPECT_EQ(icon->size(), QSize(20, 20));
        const QColor accent = ScaffoldMessenger::accentFor(kind.type, messenger->palette(), error);
        const QImage drawn = icon->grab().toImage();
        // Drawn over the icon's background: a pixel of the icon is nearer the accent.
        const QColor under = drawn.pixelColor(0, 0);
        std::vector<bool> mark;
        int full = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x) {
                const QColor seen = drawn.pixelColor(x, y);
                mark.push_back(testing_support::contrastRatio(seen, accent) < testing_support::contrastRatio(seen, under));
                // A ratio below 1.05 counts as the accent itself; at least 20 such pixels must be
                // present.
                full += testing_support::contrastRatio(seen, accent) < 1.05 ? 1 : 0;
            }
        EXPECT_GE(full, 20) << "pixels of the accent colour";
        // An outlined circle: the middle of its edges drawn, the space inside it not.
        const auto at = [&](double x, double y) { return drawn.pixelColor(int(x * drawn.width()), int(y * drawn.height())); };
        EXPECT_LT(testing_support::contrastRatio(at(0.5, 0.11), accent), 1.3) << "the top of the circle";
        EXPECT_LT(testing_support::contrastRatio(at(0.11, 0.5), accent), 1.3) << "the left of the circle";
        EXPECT_GT(testing_support::contrastRatio(at(0.32, 0.32), accent), 1.3) << "inside the circle";
        marks.push_back(mark);
        saveScreenshot(controller.get(), QStringLiteral("snack_bar_") + QLatin1String(kind.name));
    }
    // Three different marks inside the circles.
    ASSERT_EQ(marks.size(), 3u);
    // The circles are the same for every kind, so unequal masks show that the marks inside the
    // circles differ.
    EXPECT_NE(marks[0], marks[1]);
    EXPECT_NE(marks[1], marks[2]);
    EXPECT_NE(marks[0], marks[2]);
}

// The defaulted == lets equal states be compared. Setting 4 twice rebuilds only once, and the test
// expects three builds: 0, 4 and 7.
struct Count {
    int n = 0;
    bool operator==(const Count &) const = default;
};
// made counts constructions across the whole program, so the test resets it before using it.
class CountCubit : public bloc::Cubit<Count> {
public:
    CountCubit() : Cubit(Count{}) { ++made; }
    void set(int n) { emitState(Count{n}); }
    static inline int made = 0;
};

TEST(BlocWidgets, LookupByTypeMakesTheHolderLazilyAndBuildersFollowItsStates)
{
    CountCubit::made = 0;
    bloc::ProviderRegistry registry;
    // Registering the type builds nothing: made stays 0 until the first read.
    registry.provide<CountCubit>();
    bloc::BlocProvider provider(std::move(registry));
    auto *screen = new QWidget;
    provider.setChild(screen);
    QWidget outside;
    EXPECT_EQ(CountCubit::made, 0);

    CountCubit *cubit = bloc::read<CountCubit>(screen);
    EXPECT_EQ(CountCubit::made, 1);
    EXPECT_EQ(bloc::read<CountCubit>(screen), cubit);
    // A widget outside the provider's child tree finds no provider and throws.
    EXPECT_THROW(bloc::read<CountCubit>(&outside), bloc::ProviderNotFound);

    int builds = 0;
    auto *builder = new bloc::BlocBuilder<CountCubit>(cubit, [&](const Count &c) {
        ++builds;
        auto *label = new QLabel(QString::number(c.n));
        label->setTextFormat(Qt::PlainText);
        return label;
    }, screen);
    std::vector<int> heard;
    // The listener hears only changes after it is attached, not the initial state, so heard is {4,
    // 7}.
    bloc::listen(cubit, screen, [&](const Count &c) { heard.push_back(c.n); });
    EXPECT_EQ(qobject_cast<QLabel *>(builder->content())->text(), QStringLiteral("0"));
    cubit->set(4);
    cubit->set(4);
    cubit->set(7);
    EXPECT_EQ(qobject_cast<QLabel *>(builder->content())->text(), QStringLiteral("7"));
    EXPECT_EQ(builds, 3);
    EXPECT_EQ(heard, (std::vector<int>{4, 7}));
}

// In a 1200-wide page the child is capped at 500 and centred near 600. Once the page is 400 wide,
// the child takes all 400.
TEST(ResponsiveCenterWidget, CentresAndCapsTheWidth)
{
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *child = new QLabel(QStringLiteral("content"));
    layout->addWidget(new ResponsiveCenter(child, 500));
    page.resize(1200, 300);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_EQ(child->width(), 500);
    EXPECT_NEAR(child->geometry().center().x(), 600, 2);
    page.resize(400, 300);
    QCoreApplication::processEvents();
    EXPECT_EQ(child->width(), 400);
}

} // namespace
