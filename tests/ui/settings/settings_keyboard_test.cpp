// The settings page from the keyboard: Tab goes through every control in reading order,
// Enter and Space press the one with the focus, the dialogs take Enter and Escape, and
// the focus ring, the selected theme's frame and the language list stand out from what
// is around them in each of the four themes.
#include "lib/core/theme/theme_style.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "lib/main/my_app.h"
#include "lib/settings/models/general_option.h"
#include "lib/settings/setting_screen.h"
#include "lib/settings/widgets/change_notification_switch.h"
#include "lib/settings/widgets/elided_label.h"
#include "lib/settings/widgets/general_card.h"
#include "lib/settings/widgets/theme_square.h"
#include "lib/settings/widgets/user_preference_card.h"
#include "lib/settings/widgets/user_profil_container.h"
#include "tests/support/contrast.h"
#include "tests/ui/focus_ring.h"
#include "tests/ui/settings/settings_world.h"

#include <QComboBox>
#include <QLineEdit>
#include <QShortcut>

using namespace settings_test;
using testing_support::contrastRatio;
using testing_support::FocusRing;
using testing_support::focusRingOf;
using testing_support::highestContrastIn;
using testing_support::over;
using testing_support::saveScreenshot;

namespace {

constexpr AppTheme kThemes[] = {AppTheme::Dark, AppTheme::Light, AppTheme::HighDark, AppTheme::YellowDark};

class SettingsKeyboard : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        installSettingsBackEnd();
        installButtonEnterKey();
    }
    void SetUp() override
    {
        resetGeneralOptions();
        Globals::updatedUserName.reset();
        signIn(kMovsar);
        window.navigator->setRouteTable(testRouteTable());
        // Escape as the application takes it: the top route goes.
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), window.root.get());
        escape->setContext(Qt::WindowShortcut);
        QObject::connect(escape, &QShortcut::activated, [] { _DesktopEscapeHandler::invoke(_PopIntent{}); });
        window.show();
        window.root->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.root.get()));
    }
    void TearDown() override
    {
        window.useTheme(AppTheme::Dark);
        resetGeneralOptions();
    }

    SettingScreen *open()
    {
        auto *screen = new SettingScreen;
        window.navigator->pushPage(screen, QStringLiteral("settings"));
        QCoreApplication::processEvents();
        return screen;
    }
    // A key pressed and let go where the keyboard sends it: at the focused widget (the
    // window when nothing has the focus).
    void press(Qt::Key key)
    {
        QWidget *target = QApplication::focusWidget();
        QTest::keyClick(target ? target : window.root.get(), key);
        QCoreApplication::processEvents();
    }
    // How a control reads in the list of stops.
    static QString stop(QWidget *w)
    {
        if (!w)
            return QStringLiteral("(nothing)");
        if (auto *tile = qobject_cast<GeneralOptionCard *>(w))
            return tile->title();
        return w->objectName();
    }

    Window window;
};

TEST_F(SettingsKeyboard, TabGoesThroughEveryControlInReadingOrderAndRoundAgain)
{
    open();
    QStringList stops;
    for (int i = 0; i < 18; ++i) {
        press(Qt::Key_Tab);
        stops << stop(QApplication::focusWidget());
    }
    const QStringList once{QStringLiteral("profileName"),
                           QStringLiteral("Follow us"),
                           QStringLiteral("Rate us"),
                           QStringLiteral("Invite friends"),
                           QStringLiteral("languageBox"),
                           QStringLiteral("themeSquareDark"),
                           QStringLiteral("themeSquareLight"),
                           QStringLiteral("themeSquareHighDark"),
                           QStringLiteral("themeSquareYellowDark"),
                           QStringLiteral("expressionOfDaySwitch"),
                           QStringLiteral("proverbOfDaySwitch"),
                           QStringLiteral("newPoemAddedSwitch"),
                           QStringLiteral("socialMediaWebsite"),
                           QStringLiteral("socialMediaContact"),
                           QStringLiteral("socialMediaAbout"),
                           QStringLiteral("logoutCard")};
    EXPECT_EQ(stops.mid(0, 16), once);
    EXPECT_EQ(stops.mid(16), once.mid(0, 2)) << "after the last control Tab starts again at the first";
    // Backtab walks the same way back.
    press(Qt::Key_Backtab);
    press(Qt::Key_Backtab);
    EXPECT_EQ(stop(QApplication::focusWidget()), QStringLiteral("logoutCard"));
}

TEST_F(SettingsKeyboard, EnterAndSpacePressTheFocusedControlAndTheDialogsTakeEnterAndEscape)
{
    SettingScreen *screen = open();

    // The name: Enter opens the dialog; Enter in its field presses its button, which asks
    // for confirmation; Escape takes the confirmation away, then the dialog.
    screen->profileCard()->nameLabel()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return window.topContent(QStringLiteral("changeNameDialog")) != nullptr; }));
    QLineEdit *field = window.topContent(QStringLiteral("changeNameDialog"))->findChild<QLineEdit *>(QStringLiteral("changeNameField"));
    ASSERT_EQ(QApplication::focusWidget(), field);
    QTest::keyClicks(field, QStringLiteral("Movsar B."));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return window.topContent(QStringLiteral("changeNameConfirmation")) != nullptr; }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return window.topContent(QStringLiteral("changeNameDialog")) != nullptr; }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return window.navigator->depth() == 1; }));
    EXPECT_FALSE(Globals::updatedUserName.has_value());

    // A switch: Space and Enter flip it.
    ChangeNotificationSwitch *expression = screen->preferenceCard()->expressionSwitch();
    const bool before = expression->value();
    expression->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    EXPECT_EQ(expression->value(), !before);
    press(Qt::Key_Enter);
    EXPECT_EQ(expression->value(), before);

    // A theme square: Enter chooses its theme.
    screen->preferenceCard()->squares().at(2)->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return window.cubit->currentTheme() == AppTheme::HighDark; }));

    // The social "About": Space opens the page; Escape closes it.
    screen->findChild<QWidget *>(QStringLiteral("socialMediaAbout"))->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return window.navigator->top()->content()->inherits("About"); }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return window.navigator->depth() == 1; }));

    // The logout card: Enter opens its dialog, Escape cancels it (still signed in); Enter
    // again, then Enter in the dialog disconnects.
    screen->logoutCard()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return window.topContent(QStringLiteral("logoutDialog")) != nullptr; }));
    press(Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return window.navigator->depth() == 1; }));
    EXPECT_TRUE(run(backend::accounts::AccountService::shared().currentUser()).has_value());
    screen->logoutCard()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return window.topContent(QStringLiteral("logoutDialog")) != nullptr; }));
    // Tab stays among the dialog's buttons.
    QWidget *dialog = window.topContent(QStringLiteral("logoutDialog"));
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Tab);
        EXPECT_TRUE(dialog->isAncestorOf(QApplication::focusWidget())) << stop(QApplication::focusWidget()).toStdString();
    }
    // A focused button is pressed by Enter: here "cancel".
    dialog->findChild<QPushButton *>(QStringLiteral("logoutCancel"))->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return window.navigator->depth() == 1; }));
    EXPECT_TRUE(run(backend::accounts::AccountService::shared().currentUser()).has_value());
    screen->logoutCard()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return window.topContent(QStringLiteral("logoutDialog")) != nullptr; }));
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return window.topContent(QStringLiteral("rootPage")) != nullptr; }));
    EXPECT_FALSE(run(backend::accounts::AccountService::shared().currentUser()).has_value());
}

// The colours each theme puts behind a control: the page, the settings' card frame (the
// text colour at 5 % over the page), cards, dialogs and the highest surface.
QList<QColor> backgroundsOf(const ThemeData &t)
{
    const QColor page = toColor(t.scaffoldBackground);
    QColor frame = toColor(t.textTheme.bodyMedium.color);
    frame.setAlphaF(0.05f);
    return {page, over(frame, page), toColor(t.cardColor), toColor(t.dialogBackground), toColor(t.colorScheme.surfaceContainerHighest)};
}

TEST_F(SettingsKeyboard, TheFocusRingStandsOutThreeToOneInEveryTheme)
{
    SettingScreen *screen = open();
    window.root->resize(960, 900);
    for (AppTheme theme : kThemes) {
        SCOPED_TRACE(appThemeName(theme).toStdString());
        window.useTheme(theme);
        const QColor focus = focusColorFor(themeDataFor(theme));
        for (const QColor &background : backgroundsOf(themeDataFor(theme)))
            EXPECT_GE(contrastRatio(focus, background), 3.0) << background.name().toStdString();

        // Each control, without and with the focus: along its top and bottom edges what
        // changes is the ring, drawn in the focus colour, standing out from what it covers.
        QWidget *controls[] = {screen->profileCard()->nameLabel(),         screen->generalCard()->tiles().at(1),
                               screen->preferenceCard()->languageBox(),    screen->preferenceCard()->squares().at(1),
                               screen->preferenceCard()->newPoemSwitch(), screen->findChild<QWidget *>(QStringLiteral("socialMediaContact")),
                               screen->logoutCard()};
        for (QWidget *control : controls) {
            SCOPED_TRACE(stop(control).toStdString());
            const FocusRing ring = focusRingOf(window.root.get(), control, focus);
            EXPECT_GE(ring.pixels, 20) << "the ring is drawn in the focus colour";
            EXPECT_GE(ring.contrast, 3.0) << "against what it covers";
        }
        screen->logoutCard()->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        saveScreenshot(window.root.get(), QStringLiteral("settings_focus_") + appThemeName(theme).toLower());
    }
}

// The change-name dialog's field and button show the focus in every theme.
TEST_F(SettingsKeyboard, TheChangeNameDialogShowsTheFocusInEveryTheme)
{
    SettingScreen *screen = open();
    screen->profileCard()->nameLabel()->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return window.topContent(QStringLiteral("changeNameDialog")) != nullptr; }));
    QWidget *dialog = window.topContent(QStringLiteral("changeNameDialog"));
    QLineEdit *field = dialog->findChild<QLineEdit *>(QStringLiteral("changeNameField"));
    ASSERT_NE(field, nullptr);
    QPushButton *button = dialog->findChild<QPushButton *>();
    ASSERT_NE(button, nullptr);
    for (AppTheme theme : kThemes) {
        SCOPED_TRACE(appThemeName(theme).toStdString());
        window.useTheme(theme);
        for (QWidget *control : {static_cast<QWidget *>(field), static_cast<QWidget *>(button)}) {
            SCOPED_TRACE(control->metaObject()->className());
            const FocusRing ring = focusRingOf(window.root.get(), control, focusColorFor(themeDataFor(theme)));
            EXPECT_GE(ring.pixels, 40) << "the ring is drawn in the focus colour";
            EXPECT_GE(ring.contrast, 3.0) << "against what it covers";
        }
        field->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        saveScreenshot(window.root.get(), QStringLiteral("settings_change_name_focus_") + appThemeName(theme).toLower());
    }
}

// The selected theme's frame against the card around the square, and the language list's
// text against its own background, in each theme.
TEST_F(SettingsKeyboard, TheSelectedThemeFrameAndTheLanguageListStandOutThreeToOneInEveryTheme)
{
    SettingScreen *screen = open();
    UserPreferenceCard *card = screen->preferenceCard();
    for (int i = 0; i < 4; ++i) {
        const AppTheme theme = kThemes[i];
        SCOPED_TRACE(appThemeName(theme).toStdString());
        window.useTheme(theme);
        window.root->setFocus();
        ASSERT_TRUE(waitUntil([&] { return card->squares().at(int(theme))->selected(); }));
        QCoreApplication::processEvents();
        const QImage page = window.root->grab().toImage();
        const qreal dpr = page.devicePixelRatio();
        const auto at = [&](QWidget *w, QPointF p) { return page.pixelColor((QPointF(w->mapTo(window.root.get(), QPoint(0, 0))) + p).toPoint() * dpr); };

        ThemeSquare *square = card->squares().at(int(theme));
        const QRect box = ThemeSquare::squareRect();
        const QColor around = at(square, QPointF(box.left() - 2, box.center().y()));
        const QColor frame = at(square, QPointF(box.left() + 1, box.center().y()));
        EXPECT_GE(contrastRatio(frame, around), 3.0) << frame.name().toStdString() << " on " << around.name().toStdString();

        QComboBox *languages = card->languageBox();
        const QColor behind = at(languages, QPointF(4, 4));
        const QRect text(QPoint(languages->mapTo(window.root.get(), QPoint(4, 4))) * dpr,
                         QSize(languages->width() - 30, languages->height() - 8) * dpr);
        EXPECT_GE(highestContrastIn(page, text, behind), 3.0) << "text on " << behind.name().toStdString();
        saveScreenshot(card, QStringLiteral("settings_preferences_") + appThemeName(theme).toLower());
    }
}

} // namespace
