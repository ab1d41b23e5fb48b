// The generated avatar (initials, colours that stay the same across runs), the
// statistics row and the profile dialog over the embedded back end: its loading,
// missing and damaged statistics, and the report of a user.
#include "lib/core/widgets/popup_menu_button.h"
#include "lib/forum/widgets/user_avatar.h"
#include "lib/forum/widgets/user_infos_widget.h"
#include "lib/forum/widgets/user_profile_dialog.h"
#include "tests/ui/forum/forum_world.h"

using namespace forum_test;
using testing_support::saveScreenshot;

namespace {

// The cases pin UserAvatar::_initials. A single word gives its first two user-perceived
// characters: "anna" gives "AN", and "A" alone gives "A". With two or more words, the first
// character of each of the first two words is taken: "Mary  Ann Lee" gives "MA", so a run of
// blanks separates only once. The result is upper-cased, and a name that is absent, null or only
// blanks gives "?".
TEST(UserAvatarInitials, TakeUserPerceivedCharacters)
{
    // The name is optional so that std::nullopt and a null QString() are checked as separate
    // cases; both must give "?".
    const struct {
        std::optional<QString> name;
        QString initials;
    } cases[] = {
        {QStringLiteral("anna"), QStringLiteral("AN")},
        {QStringLiteral("A"), QStringLiteral("A")},
        {QStringLiteral("john smith"), QStringLiteral("JS")},
        {QStringLiteral("Mary  Ann Lee"), QStringLiteral("MA")},
        {QStringLiteral("  zara\t "), QStringLiteral("ZA")},
        {QStringLiteral("   "), QStringLiteral("?")},
        {QString(), QStringLiteral("?")},
        {std::nullopt, QStringLiteral("?")},
        // A letter with a combining mark is one character, in both places.
        {QStringLiteral("e\u0301"), QStringLiteral("E\u0301")},
        {QStringLiteral("e\u0301va"), QStringLiteral("E\u0301V")},
        {QStringLiteral("e\u0301 lo"), QStringLiteral("E\u0301L")},
        {QStringLiteral("малика"), QStringLiteral("МА")},
        {QStringLiteral("Ӏаьрби Дадаев"), QStringLiteral("ӀД")},
        // A character outside the basic plane is one character too.
        {QStringLiteral("\U0001D49Cb"), QStringLiteral("\U0001D49CB")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.value_or(QStringLiteral("<none>")).toStdString());
        EXPECT_EQ(UserAvatar::_initials(c.name), c.initials);
    }
}

// The palette is pinned by its size and three entries. Each row pins both stableHash and the
// chosen entry, whose index is the hash modulo the palette's 10 entries: 3385647739 ends in 9, so
// "anna" takes palette[9]. The null QString() hashes to 2166136261 and takes palette[1], while
// std::nullopt takes palette[0] without being hashed.
TEST(UserAvatarColour, FixedPaletteAndAHashThatIsTheSameInEveryRun)
{
    const auto &palette = UserAvatar::palette();
    ASSERT_EQ(palette.size(), 10u);
    EXPECT_EQ(palette[0], QColor(0x1A, 0xBC, 0x9C));
    EXPECT_EQ(palette[5], QColor(0xE7, 0x4C, 0x3C));
    EXPECT_EQ(palette[9], QColor(0x8E, 0x44, 0xAD));
    // Pinned: these values never change between runs or machines.
    const struct {
        std::optional<QString> name;
        quint32 hash;
        int index;
    } cases[] = {
        {std::nullopt, 0u, 0},
        {QString(), 2166136261u, 1},
        {QStringLiteral("anna"), 3385647739u, 9},
        {QStringLiteral("Movsar"), 1830615053u, 3},
        {QStringLiteral("Мадина"), 2003817192u, 2},
        {QStringLiteral("john smith"), 476253447u, 7},
        {QStringLiteral("Ахмад"), 1861804450u, 0},
        // The high bit is set: an unsigned modulo, never a negative index.
        {QStringLiteral("Zarema Aslanova"), 3890555716u, 6},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.value_or(QStringLiteral("<none>")).toStdString());
        // stableHash takes a text, so only rows with a name check it; the std::nullopt row's hash
        // of 0 is never compared, only its colour.
        if (c.name) {
            EXPECT_EQ(UserAvatar::stableHash(*c.name), c.hash);
        }
        // For the last row the hash 3890555716 is above 2^31; read as a signed int it would be
        // negative, and the expected palette[6] is what the unsigned value modulo 10 gives.
        EXPECT_EQ(UserAvatar::_backgroundColorFromName(c.name), palette[c.index]);
    }
    // Two avatars of one name look the same; the widget paints that colour.
    UserAvatar a(QStringLiteral("Movsar"), 15), b(QStringLiteral("Movsar"), 45);
    EXPECT_EQ(a.backgroundColor(), b.backgroundColor());
    // The widget is a square twice the radius wide: a radius of 15 gives 30 by 30 and 45 gives 90
    // by 90.
    EXPECT_EQ(a.size(), QSize(30, 30));
    EXPECT_EQ(b.size(), QSize(90, 90));
    const QImage picture = b.grab().toImage();
    // The pixel six rows down in the middle column lies in the painted background, which for this
    // name is palette[3], since 1830615053 modulo 10 is 3.
    EXPECT_EQ(QColor(picture.pixel(picture.width() / 2, 6)), palette[3]);
}

TEST(UserInfos, CellsInTheOrderPoemsQuestionsComments)
{
    // The back end is installed as for the dialogs below, though the row's statistics come
    // straight from UserStats::fromMap.
    installBackEnd();
    const UserStats stats = UserStats::fromMap({{QStringLiteral("nbPoems"), i64(3)}, {QStringLiteral("nbQuestions"), i64(0)},
                                                {QStringLiteral("nbComments"), i64(12)}});
    UserInfosWidget row(stats);
    ASSERT_EQ(row.cells().size(), 3);
    const QStringList values{row.cells()[0]->value(), row.cells()[1]->value(), row.cells()[2]->value()};
    const QStringList labels{row.cells()[0]->label(), row.cells()[1]->label(), row.cells()[2]->label()};
    EXPECT_EQ(values, (QStringList{QStringLiteral("3"), QStringLiteral("0"), QStringLiteral("12")}));
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Poems"), QStringLiteral("Questions"), QStringLiteral("Comments")}));
    // The width is fixed at 300 and the height taken from the size hint, so the spacing below is
    // measured on a known width.
    row.resize(300, row.sizeHint().height());
    row.show();
    // Geometry is read only once the window is exposed and the layout has placed the cells.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&row));
    // Spaced evenly: the same room between the cells; all as high.
    const QRect a = row.cells()[0]->geometry(), b = row.cells()[1]->geometry(), c = row.cells()[2]->geometry();
    EXPECT_LT(a.right(), b.left());
    EXPECT_LT(b.right(), c.left());
    // The gaps between neighbouring cell centres may differ by up to 12 pixels.
    EXPECT_NEAR((b.center().x() - a.center().x()), (c.center().x() - b.center().x()), 12);
    EXPECT_EQ(a.height(), c.height());
    EXPECT_EQ(a.top(), 5);
}

class ProfileDialog : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Runs once for the whole suite. It installs the back end and seeds two users: one whose
        // counters are 3, 0 and 12, and one whose nbPoems holds the text "many" and so cannot be
        // read as a count.
        installBackEnd();
        signIn(kMovsar);
        seed({{QStringLiteral("users/zarema@example.org"),
               {{QStringLiteral("email"), kZarema.email}, {QStringLiteral("nbPoems"), i64(3)}, {QStringLiteral("nbQuestions"), i64(0)},
                {QStringLiteral("nbComments"), i64(12)}}},
              // A counter that is not a whole number cannot be read.
              {QStringLiteral("users/broken@example.org"), {{QStringLiteral("nbPoems"), QStringLiteral("many")}}}});
    }
    // Each test signs in as kMovsar again before it starts.
    void SetUp() override { signIn(kMovsar); }

    // Shows the window, opens the dialog for the name and e-mail, and waits until its status has
    // left Loading. It then waits until what it shows is visible: the content box when the
    // statistics loaded, otherwise the dialog itself, since a missing or failed profile has no
    // content box.
    UserProfileDialog *open(const QString &name, const QString &email)
    {
        window.show();
        UserProfileDialog *dialog = showUserProfileDialog(name, email);
        EXPECT_NE(dialog, nullptr);
        EXPECT_TRUE(waitUntil([&] { return dialog->status() != UserProfileDialog::Status::Loading; }));
        QWidget *shown = dialog->contentBox() ? static_cast<QWidget *>(dialog->contentBox()) : dialog;
        EXPECT_TRUE(waitUntil([&] { return shown->isVisible(); }));
        return dialog;
    }

    // The fixture is built anew for each test, so each test gets its own Window. That window's
    // navigator is attached to Globals::navKey, and the report test finds the profile dialog on
    // top of it.
    Window window;
};

TEST_F(ProfileDialog, ShowsTheNameAvatarAndStatistics)
{
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light}) {
        SCOPED_TRACE(appThemeName(theme).toStdString());
        window.useTheme(theme);
        UserProfileDialog *dialog = open(kZarema.name, kZarema.email);
        ASSERT_EQ(dialog->status(), UserProfileDialog::Status::Loaded);
        UserProfileContentBox *box = dialog->contentBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->nameLabel()->text(), kZarema.name);
        EXPECT_EQ(box->nameLabel()->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->avatar()->initials(), QStringLiteral("ZA"));
        EXPECT_EQ(box->avatar()->radius(), 45);
        const auto &cells = box->infos()->cells();
        ASSERT_EQ(cells.size(), 3);
        EXPECT_EQ(cells[0]->value(), QStringLiteral("3"));
        EXPECT_EQ(cells[1]->value(), QStringLiteral("0"));
        EXPECT_EQ(cells[2]->value(), QStringLiteral("12"));
        // The avatar straddles the card's top edge, centred over it.
        const QRect avatar = box->avatar()->geometry();
        // With a height of 90, QRect::center() gives top + 44, so center().y() + 1 equals top +
        // 45. The card's top edge therefore runs through the avatar at half its height.
        EXPECT_EQ(avatar.center().y() + 1, box->cardRect().top()) << avatar.top() << " " << box->cardRect().top();
        EXPECT_NEAR(avatar.center().x(), box->cardRect().center().x(), 1);
        EXPECT_TRUE(dialog->isVisible());
        saveScreenshot(window.root.get(), QStringLiteral("forum_profile_dialog_") + appThemeName(theme).toLower());
        // Closing the dialog lets the next theme open a fresh one.
        window.navigator->pop();
    }
}

TEST_F(ProfileDialog, MissingAndUnreadableStatisticsSayWhy)
{
    UserProfileDialog *missing = open(QStringLiteral("Nobody"), QStringLiteral("nobody@example.org"));
    EXPECT_EQ(missing->status(), UserProfileDialog::Status::NotFound);
    // A user with no stored document gives status NotFound, exactly this text and no content box.
    EXPECT_EQ(missing->errorText(), QStringLiteral("Error: User not found"));
    EXPECT_EQ(missing->contentBox(), nullptr);
    window.navigator->pop();

    UserProfileDialog *broken = open(QStringLiteral("Broken"), QStringLiteral("broken@example.org"));
    EXPECT_EQ(broken->status(), UserProfileDialog::Status::Failed);
    EXPECT_TRUE(broken->errorText().startsWith(QStringLiteral("Error: "))) << broken->errorText().toStdString();
    // More than 7 characters means some reason follows the seven-character prefix "Error: ".
    EXPECT_GT(broken->errorText().size(), 7);
}

TEST_F(ProfileDialog, StatisticsAreReadAgainAtEachOpening)
{
    UserProfileDialog *first = open(kZarema.name, kZarema.email);
    EXPECT_EQ(first->contentBox()->infos()->cells()[2]->value(), QStringLiteral("12"));
    window.navigator->pop();
    // The counters change between the two openings. The second dialog must show 13, so the store
    // is read at each opening rather than reusing the first result.
    seed({{QStringLiteral("users/zarema@example.org"), {{QStringLiteral("nbPoems"), i64(3)}, {QStringLiteral("nbComments"), i64(13)}}}});
    UserProfileDialog *second = open(kZarema.name, kZarema.email);
    EXPECT_EQ(second->contentBox()->infos()->cells()[2]->value(), QStringLiteral("13"));
    // The suite's seed is put back, since SetUpTestSuite runs only once and the other tests of the
    // suite expect the original counters.
    seed({{QStringLiteral("users/zarema@example.org"),
           {{QStringLiteral("email"), kZarema.email}, {QStringLiteral("nbPoems"), i64(3)}, {QStringLiteral("nbQuestions"), i64(0)},
            {QStringLiteral("nbComments"), i64(12)}}}});
}

TEST_F(ProfileDialog, ReportAsksThenWritesTheReportAndThanks)
{
    // The count taken before opening is the base for checking that "No" adds no report and "Yes"
    // adds exactly one.
    const qsizetype before = storedIn(QStringLiteral("reports/users/reports")).size();
    UserProfileDialog *dialog = open(kZarema.name, kZarema.email);
    PopupMenuButton *menuButton = dialog->contentBox()->menuButton();

    // "no" closes the question only.
    click(menuButton);
    QMenu *menu = shownMenu();
    // The profile's menu holds a single entry, Report.
    EXPECT_EQ(menuTexts(menu), QStringList{QStringLiteral("Report")});
    chooseInMenu(menu, QStringLiteral("Report"));
    // The confirming dialog's buttons are named after the dialog, with "No" or "Yes" appended.
    answerDialog(window, QLatin1String(kReportUserDialogName), QLatin1String(kReportUserDialogName) + QStringLiteral("No"));
    EXPECT_EQ(window.topContent(QLatin1String(kUserProfileDialogName)), dialog);
    EXPECT_EQ(storedIn(QStringLiteral("reports/users/reports")).size(), before);
    // Declining the report shows no snack bar.
    EXPECT_TRUE(window.snackText().isEmpty());

    // "yes" reports and thanks; the profile stays open.
    click(menuButton);
    chooseInMenu(shownMenu(), QStringLiteral("Report"));
    answerDialog(window, QLatin1String(kReportUserDialogName), QLatin1String(kReportUserDialogName) + QStringLiteral("Yes"));
    EXPECT_TRUE(waitUntil([&] { return window.snackText() == QStringLiteral("Your report was sent"); })) << window.snackText().toStdString();
    EXPECT_EQ(window.topContent(QLatin1String(kUserProfileDialogName)), dialog);
    // Waits until exactly one more report is stored, then looks among all of them for one whose
    // userEmail is kZarema.email.
    ASSERT_TRUE(waitUntil([&] { return storedIn(QStringLiteral("reports/users/reports")).size() == before + 1; }));
    bool found = false;
    for (const auto &report : storedIn(QStringLiteral("reports/users/reports")))
        found = found || report.data.value(QStringLiteral("userEmail")).toString() == kZarema.email;
    EXPECT_TRUE(found);
}

} // namespace
