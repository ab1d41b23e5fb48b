// The tab shell driven with the mouse: the rail switches pages, each visit makes a new
// page, the forum badge shows and clears, and the shell in each theme.
#include "lib/bottom_navigation/navigation_rail.h"
#include "lib/bottom_navigation/tab_bloc.h"
#include "lib/bottom_navigation/tab_screen.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/home/screens/homepage.h"
#include "lib/home/widgets/category_widget.h"
#include "lib/settings/setting_screen.h"
#include "lib/settings/widgets/elided_label.h"
#include "lib/settings/widgets/user_profil_container.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/localization/localization.h"
#include "tests/support/test_support.h"
#include "tests/ui/focus_ring.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>

using testing_support::run;
using testing_support::saveScreenshot;
using testing_support::waitUntil;

namespace {

struct Destination {
    int index;
    const char *railName;
    const char *pageName;
    const char *label; // in English
    const char *shows; // the first title the page shows
};

// Ordered by index, so kDestinations[i].index equals i; ClickingADestinationShowsItsPage indexes
// the table by the visit number.
const Destination kDestinations[] = {
    {0, "railHome", "HomePage", "Home", "Дошам"},
    {1, "railForum", "ForumScreen", "Forum", "Forum"},
    {2, "railFavourites", "Favourites", "Favourites", "Favourites"},
    {3, "railSettings", "SettingScreen", "Settings", "User"},
};

class TabShell : public ::testing::Test {
protected:
    static void SetUpTestSuite() { run(localization::Localization::instance()->setLocale(QStringLiteral("en"))); }

    void SetUp() override
    {
        // The badge flag is global and outlives each test, so it is cleared before the shell is
        // built and again in TearDown.
        Globals::showBadge().setValue(false);
        bloc::ProviderRegistry registry;
        registry.provide<ThemeCubit>();
        registry.provide<TabBloc>();
        root = std::make_unique<bloc::BlocProvider>(std::move(registry));
        cubit = root->registry().lookup<ThemeCubit>();
        applier = applyAppTheme(cubit, root.get());
        screen = new TabScreen;
        root->setChild(screen);
        root->resize(900, 600);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
        // Every helper below goes through desktop(), so a null one stops the test here.
        ASSERT_NE(screen->desktop(), nullptr);
    }
    void TearDown() override
    {
        root.reset();
        Globals::showBadge().setValue(false);
    }

    _DesktopTabScreen *shell() const { return screen->desktop(); }
    TabBloc *tabs() const { return root->registry().lookup<TabBloc>(); }
    RailDestination *destination(int index) const { return shell()->rail()->destination(index); }

    // Clicks at the item's centre, so the press lands inside it whatever its size.
    void click(int index) { QTest::mouseClick(destination(index), Qt::LeftButton, {}, destination(index)->rect().center()); }
    void waitForPage(const char *name)
    {
        // Waits both for the page's name and for the switch to end, since a page can already be
        // current while the switch still runs.
        ASSERT_TRUE(waitUntil([&] { return shell()->currentPage() && shell()->currentPage()->objectName() == QLatin1String(name) && !shell()->isSwitching(); }))
            << name;
    }
    // The title the user reads on the current page.
    QString pageTitle() const
    {
        // Each kind of page keeps its title in a different widget. A title that exists but is
        // hidden gives an empty string, so comparing it also proves it is visible.
        if (auto *home = qobject_cast<HomePage *>(shell()->currentPage()))
            return home->categories().isEmpty() || !home->categories().front()->isVisible() ? QString() : home->categories().front()->title();
        // The settings page opens on the profile card's name ("User" with nobody signed in).
        if (auto *settings = qobject_cast<SettingScreen *>(shell()->currentPage()))
            return settings->profileCard()->nameLabel()->isVisible() ? settings->profileCard()->nameLabel()->fullText() : QString();
        QLabel *title = shell()->currentPage()->findChild<QLabel *>(QStringLiteral("tabPageTitle"));
        return title && title->isVisible() ? title->text() : QString();
    }
    void useTheme(AppTheme theme)
    {
        if (cubit->currentTheme() == theme)
            return;
        QSignalSpy applied(applier, &ThemeApplier::themeApplied);
        cubit->toggleTheme(theme);
        ASSERT_TRUE(waitUntil([&] { return applied.count() > 0 && !applier->isChanging(); }));
    }
    QColor seen(QWidget *widget, QPointF at) const
    {
        // grab() gives an image in device pixels, so the logical point is scaled first; at a ratio
        // of 2, point (3, 3) reads pixel (6, 6).
        return widget->grab().toImage().pixelColor((at * widget->devicePixelRatioF()).toPoint());
    }

    std::unique_ptr<bloc::BlocProvider> root;
    ThemeCubit *cubit = nullptr;
    ThemeApplier *applier = nullptr;
    TabScreen *screen = nullptr;
};

TEST_F(TabShell, OpensOnHomeWithFourLabelledDestinations)
{
    // The bloc starts on index 0 with the home page, before any click.
    EXPECT_EQ(tabs()->state(), (TabState{0, TabPage::HomePage}));
    waitForPage("HomePage");
    EXPECT_EQ(pageTitle(), QStringLiteral("Дошам"));
    ASSERT_EQ(shell()->rail()->count(), 4);
    for (const Destination &d : kDestinations) {
        SCOPED_TRACE(d.railName);
        EXPECT_EQ(destination(d.index)->objectName(), QLatin1String(d.railName));
        EXPECT_EQ(destination(d.index)->text(), QLatin1String(d.label));
        EXPECT_TRUE(destination(d.index)->isVisible());
        EXPECT_EQ(destination(d.index)->isSelected(), d.index == 0);
    }
}

// The rail's destinations take the focus by Tab and show it with a ring that stands out
// from the rail in every theme, the selected one included.
TEST_F(TabShell, EachDestinationShowsTheFocusInEveryTheme)
{
    waitForPage("HomePage");
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light, AppTheme::HighDark, AppTheme::YellowDark}) {
        SCOPED_TRACE(appThemeName(theme).toStdString());
        useTheme(theme);
        QList<QPointer<QWidget>> rail;
        for (int i = 0; i < 4; ++i) {
            // Tab focus is checked as one bit of each destination's focus policy.
            EXPECT_NE(destination(i)->focusPolicy() & Qt::TabFocus, 0) << i;
            rail << destination(i);
        }
        // Returns one entry per stop whose focus ring does not stand out; an empty list means
        // every destination passed.
        const QStringList faults = testing_support::stopsWithoutAClearRing(root.get(), rail);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral(", ")).toStdString();
    }
    destination(0)->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    saveScreenshot(root.get(), QStringLiteral("tab_shell_focus_yellowdark"));
    // The theme is set back to Dark before the window is destroyed.
    useTheme(AppTheme::Dark);
}

TEST_F(TabShell, ClickingADestinationShowsItsPage)
{
    // Visit in an order that leaves and returns to each page.
    for (int index : {1, 2, 3, 0, 2, 1, 3}) {
        const Destination &d = kDestinations[index];
        SCOPED_TRACE(d.pageName);
        click(index);
        waitForPage(d.pageName);
        // pages() maps each index to its page kind, and the bloc state must pair the two.
        EXPECT_EQ(tabs()->state(), (TabState{index, pages()[std::size_t(index)]}));
        EXPECT_EQ(pageTitle(), QString::fromUtf8(d.shows));
        for (const Destination &other : kDestinations)
            EXPECT_EQ(destination(other.index)->isSelected(), other.index == index) << other.railName;
        // Only the current page is left in the page area.
        EXPECT_EQ(shell()->findChildren<QLabel *>(QStringLiteral("tabPageTitle")).size() + shell()->findChildren<HomePage *>().size()
                      + shell()->findChildren<SettingScreen *>().size(),
                  1);
    }
}

TEST_F(TabShell, EachVisitMakesANewPage)
{
    click(1);
    waitForPage("ForumScreen");
    QPointer<QWidget> firstVisit = shell()->currentPage();
    click(0);
    waitForPage("HomePage");
    // Leaving the forum detaches its page at once; the page is deleted only when deferred deletes
    // run.
    EXPECT_EQ(firstVisit->parent(), nullptr);
    // What the event loop does once the click's handling returns.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(firstVisit.isNull()) << "the page left behind was not removed";
    click(1);
    waitForPage("ForumScreen");
    // Coming back to the forum builds a new page, which shows its title again.
    EXPECT_NE(shell()->currentPage(), nullptr);
    EXPECT_EQ(pageTitle(), QStringLiteral("Forum"));
}

TEST_F(TabShell, ClickingTheSelectedDestinationKeepsThePage)
{
    click(2);
    waitForPage("Favourites");
    QPointer<QWidget> page = shell()->currentPage();
    QSignalSpy changes(tabs(), &bloc::BlocBase::stateChanged);
    QSignalSpy pageChanges(shell(), &_DesktopTabScreen::pageChanged);
    click(2);
    QCoreApplication::processEvents();
    // Clicking the selected destination again must change neither the bloc state nor the shell's
    // page, and the page object must survive.
    EXPECT_EQ(changes.count(), 0);
    EXPECT_EQ(pageChanges.count(), 0);
    EXPECT_EQ(shell()->currentPage(), page.data());
    EXPECT_FALSE(page.isNull());
}

TEST_F(TabShell, ForumBadgeShowsAndClears)
{
    RailDestination *forum = destination(1);
    // The badge colour is the destination palette's BrightText. The pixel at the badge centre
    // tells whether the dot is drawn.
    const QColor error = forum->palette().color(QPalette::BrightText);
    const QPointF dot = forum->badgeRect().center();
    EXPECT_FALSE(forum->showsBadge());
    EXPECT_NE(seen(forum, dot), error);

    Globals::showBadge().setValue(true);
    // Setting the global flag takes effect with no turn of the event loop before the checks.
    EXPECT_TRUE(forum->showsBadge());
    EXPECT_EQ(seen(forum, dot), error);
    saveScreenshot(shell()->rail(), QStringLiteral("tab_shell_rail_badge"));
    for (int other : {0, 2, 3})
        EXPECT_FALSE(destination(other)->showsBadge());

    // Opening the forum clears the flag: the badge is drawn no more, on any tab.
    click(1);
    waitForPage("ForumScreen");
    // Opening the forum writes false to the flag itself.
    EXPECT_FALSE(Globals::showBadge().value());
    EXPECT_FALSE(forum->showsBadge());
    EXPECT_NE(seen(forum, dot), error);
    click(0);
    waitForPage("HomePage");
    EXPECT_FALSE(forum->showsBadge());
    EXPECT_NE(seen(forum, dot), error);

    // Set again while another tab shows, it shows again; opening the forum while the
    // flag is clear leaves it clear.
    Globals::showBadge().setValue(true);
    EXPECT_TRUE(forum->showsBadge());
    // Cleared before the click, so the check after it shows that opening the forum does not set
    // the flag.
    Globals::showBadge().setValue(false);
    click(1);
    waitForPage("ForumScreen");
    EXPECT_FALSE(Globals::showBadge().value());
}

// The focus the user left on a page goes with the page: chosen with the mouse, another
// destination shows its page, and no destination of the rail takes the focus (with its
// ring) by itself. A destination chosen from the keyboard keeps it.
TEST_F(TabShell, AFocusLeftOnAPageGoesWithIt)
{
    waitForPage("HomePage");
    root->activateWindow();
    // The window must be active, or setFocus would give no widget the focus and the checks below
    // would pass for nothing.
    ASSERT_TRUE(QTest::qWaitForWindowActive(root.get()));
    auto *home = qobject_cast<HomePage *>(shell()->currentPage());
    ASSERT_NE(home, nullptr);
    ASSERT_FALSE(home->categories().isEmpty());
    QWidget *category = home->categories().front();
    category->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(category->hasFocus());

    click(3);
    waitForPage("SettingScreen");
    for (int i = 0; i < 4; ++i)
        EXPECT_FALSE(destination(i)->hasFocus()) << "destination " << i << " took the focus";
    // Once the page holding the focused category is gone, no widget has the focus.
    EXPECT_EQ(QApplication::focusWidget(), nullptr);
    saveScreenshot(root.get(), QStringLiteral("tab_shell_after_a_click"));

    // From the keyboard: Tab to the forum's destination and Space; the focus stays there.
    destination(1)->setFocus(Qt::TabFocusReason);
    // Space activates the focused destination the same way a click does.
    QTest::keyClick(destination(1), Qt::Key_Space);
    waitForPage("ForumScreen");
    EXPECT_TRUE(destination(1)->hasFocus());
}

TEST_F(TabShell, ThemeChangeKeepsThePage)
{
    click(3);
    waitForPage("SettingScreen");
    QPointer<QWidget> page = shell()->currentPage();
    useTheme(AppTheme::Light);
    EXPECT_EQ(shell()->currentPage(), page.data());
    // The page is the same object after the theme change, and the bloc still holds index 3.
    EXPECT_EQ(tabs()->state().index, 3);
}

TEST_F(TabShell, TheIncomingPageEasesInWhileTheOutgoingOneFadesEvenly)
{
    waitForPage("HomePage");
    click(1);
    // Checked right after the click, before the event loop runs, so the fade is at its start.
    ASSERT_TRUE(shell()->isSwitching());
    auto *incoming = qobject_cast<QGraphicsOpacityEffect *>(shell()->currentPage()->graphicsEffect());
    QWidget *outgoingPicture = shell()->findChild<QWidget *>(QStringLiteral("outgoingPage"));
    ASSERT_NE(incoming, nullptr);
    ASSERT_NE(outgoingPicture, nullptr);
    auto *outgoing = qobject_cast<QGraphicsOpacityEffect *>(outgoingPicture->graphicsEffect());
    ASSERT_NE(outgoing, nullptr);
    EXPECT_EQ(shell()->fade()->duration(), 300);
    // Ease in and out (0.42, 0, 0.58, 1) for the page coming in: slow, fast, slow.
    const struct {
        int ms;
        double in;
        double out;
    } samples[] = {{30, 0.0198, 0.9}, {75, 0.1291, 0.75}, {150, 0.5, 0.5}, {225, 0.8709, 0.25}, {270, 0.9802, 0.1}};
    for (const auto &s : samples) {
        SCOPED_TRACE(s.ms);
        // Setting the current time drives both effects directly, so no waiting is needed between
        // samples.
        shell()->fade()->setCurrentTime(s.ms);
        EXPECT_NEAR(incoming->opacity(), s.in, 0.002);
        EXPECT_NEAR(outgoing->opacity(), s.out, 0.002);
    }
    waitForPage("ForumScreen");
    // Once the switch ends, the incoming page carries no graphics effect.
    EXPECT_EQ(shell()->currentPage()->graphicsEffect(), nullptr) << "the page stands without an effect once in";
}

// Expected colours per theme as ARGB values. The rail background and the divider's drawn colour
// are derived from them below rather than listed.
struct ThemeShot {
    AppTheme theme;
    const char *name;
    QRgb background;
    QRgb text;
    QRgb primary;
    QRgb unselected;
    QRgb divider;
};

// Reuses the TabShell fixture and takes one ThemeShot per instance.
class TabShellThemes : public TabShell, public ::testing::WithParamInterface<ThemeShot> {};

TEST_P(TabShellThemes, DrawsTheShellInTheTheme)
{
    const ThemeShot &shot = GetParam();
    useTheme(shot.theme);
    Globals::showBadge().setValue(true);
    click(2);
    waitForPage("Favourites");

    NavigationRail *rail = shell()->rail();
    // The rail background is the page background with 3 % of primary mixed in. It is expected both
    // from the rail's getter and in a grabbed pixel near the rail's lower left corner.
    const QColor railBackground = blendColors(QColor::fromRgba(shot.background), QColor::fromRgba(shot.primary), 0.03);
    EXPECT_EQ(rail->backgroundColor(), railBackground);
    EXPECT_EQ(seen(rail, QPointF(2, rail->height() - 3)), railBackground);
    EXPECT_EQ(seen(shell()->currentPage(), QPointF(3, 3)).rgba(), shot.background);
    QLabel *title = shell()->currentPage()->findChild<QLabel *>(QStringLiteral("tabPageTitle"));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->palette().color(QPalette::WindowText).rgba(), shot.text);
    EXPECT_EQ(destination(2)->palette().color(QPalette::Highlight).rgba(), shot.primary);
    EXPECT_EQ(destination(0)->palette().color(QPalette::Dark).rgba(), shot.unselected);
    // The divider: the theme's divider colour at 10 % over the page, beside the rail.
    QWidget *divider = shell()->findChild<QWidget *>(QStringLiteral("tabDivider"));
    ASSERT_NE(divider, nullptr);
    // geometry().right() is the rail's last column, so the divider starts at the very next one.
    EXPECT_EQ(divider->geometry().left(), rail->geometry().right() + 1);
    EXPECT_EQ(divider->palette().color(QPalette::Midlight).rgba(), shot.divider);
    const QColor drawn = seen(divider, QPointF(0, divider->height() / 2.0));
    const QColor expected = blendColors(QColor::fromRgba(shot.background), QColor::fromRgba(shot.divider), 0.1);
    // One step per channel is allowed, since the computed blend and the painted pixel may round
    // differently.
    EXPECT_NEAR(drawn.red(), expected.red(), 1);
    EXPECT_NEAR(drawn.green(), expected.green(), 1);
    EXPECT_NEAR(drawn.blue(), expected.blue(), 1);
    // The selected icon is drawn in the primary colour.
    const QImage selected = destination(2)->grab().toImage();
    bool primaryDrawn = false;
    // Stops at the first pixel of the selected destination that matches primary exactly, alpha
    // included.
    for (int y = 0; y < selected.height() && !primaryDrawn; ++y)
        for (int x = 0; x < selected.width() && !primaryDrawn; ++x)
            primaryDrawn = selected.pixelColor(x, y).rgba() == shot.primary;
    EXPECT_TRUE(primaryDrawn);
    saveScreenshot(root.get(), QStringLiteral("tab_shell_%1").arg(QLatin1String(shot.name)));
}

// The last argument names each instance after its theme, so the test names end in Dark, Light,
// HighDark and YellowDark.
INSTANTIATE_TEST_SUITE_P(AllThemes, TabShellThemes,
                         ::testing::Values(ThemeShot{AppTheme::Dark, "Dark", 0xFF262625, 0xFFF2FBF9, 0xFF1E7169, 0xFF525C7C, 0xFF49454F},
                                           ThemeShot{AppTheme::Light, "Light", 0xFFFAFAFC, 0xFF1A1A2E, 0xFF3BAF85, 0xFF9CA3AF, 0xFFCAC4D0},
                                           ThemeShot{AppTheme::HighDark, "HighDark", 0xFF2D3251, 0xFFF3F5FB, 0xFF4CC49B, 0xFF525C7C, 0xFF49454F},
                                           ThemeShot{AppTheme::YellowDark, "YellowDark", 0xFF262625, 0xFFFFFFFF, 0xFFB93449, 0xFF8C8B84, 0xFF49454F}),
                         [](const ::testing::TestParamInfo<ThemeShot> &info) { return std::string(info.param.name); });

TEST(TabBlocEvents, SetTabEmitsTheIndexAndItsPage)
{
    TabBloc bloc;
    const std::pair<int, TabPage> rows[] = {
        {1, TabPage::ForumScreen}, {2, TabPage::Favourites}, {3, TabPage::SettingScreen}, {0, TabPage::HomePage}};
    // Each SetTab gives a state pairing that index with its page kind.
    for (const auto &[index, page] : rows) {
        bloc.add(SetTab{index});
        EXPECT_EQ(bloc.state(), (TabState{index, page}));
    }
    // The last row left index 0, so SetTab{0} again changes nothing and emits no stateChanged.
    QSignalSpy changes(&bloc, &bloc::BlocBase::stateChanged);
    bloc.add(SetTab{0});
    EXPECT_EQ(changes.count(), 0);
}

} // namespace
