// What the back end reports of its damaged files, as the user sees it: a dialog per
// notice on the root navigator, in the interface language, one after the other.
#include "engine/backend_notices.h"
#include "engine/messenger.h"
#include "engine/plugin_registry.h"
#include "lib/base/store_notices.h"
#include "plugins/firebase_core/firebase_core_plugin.h"
#include "tests/ui/entry_cards/cards_test_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using testing_support::waitUntil;

namespace {

QVariantMap notice(const QString &store, const QString &keptAs, const QString &rebuiltFrom = {})
{
    // Builds a notice with the four keys the dialog reads. The file value is fixed, and an empty
    // rebuiltFrom is sent as an empty string rather than left out.
    return {{QStringLiteral("store"), store}, {QStringLiteral("file"), QStringLiteral("/home/ana/.lumivar/x")},
            {QStringLiteral("keptAs"), keptAs}, {QStringLiteral("rebuiltFrom"), rebuiltFrom}};
}

QWidget *shownDialog()
{
    // Scans every widget of the application and returns the first visible one with this name, or
    // null. The tests treat a change of the returned widget as the next dialog.
    for (QWidget *w : QApplication::allWidgets()) {
        if (w->objectName() == QLatin1String("storeNoticeDialog") && w->isVisible())
            return w;
    }
    return nullptr;
}

// A label's text as read (the folder's break points, zero-width spaces, left out).
QString textOf(QWidget *dialog, const char *name)
{
    auto *label = dialog->findChild<QLabel *>(QString::fromLatin1(name));
    // A missing label gives an empty string, so a failed lookup shows up as a text mismatch
    // instead of a crash.
    return label ? label->text().remove(QChar(0x200B)) : QString();
}

// The whole dialog is on screen: its text at full height and its button inside it.
void expectWhollyShown(QWidget *dialog)
{
    auto *content = dialog->findChild<QLabel *>(QStringLiteral("dialogContent"));
    auto *close = dialog->findChild<QPushButton *>(QStringLiteral("storeNoticeDialogClose"));
    ASSERT_TRUE(content && close);
    // The label is at least as tall as its wrapped text needs at its current width, so no line is
    // cut off.
    EXPECT_GE(content->height(), content->heightForWidth(content->width()));
    EXPECT_TRUE(close->isVisible());
    // The close button's rectangle, mapped into dialog coordinates, must lie wholly inside the
    // dialog.
    EXPECT_TRUE(dialog->rect().contains(QRect(close->mapTo(dialog, QPoint(0, 0)), close->size())));
}

TEST(StoreNotices, EachDamagedFileIsToldInADialogOfItsOwn)
{
    cards_test::ThemedRoot root;
    cards_test::useEnglish();
    engine::BinaryMessenger messenger;
    engine::BasicPluginRegistry registry(&messenger, nullptr);
    // Registers a plugin on the registry that shares the messenger the notices are handled
    // through.
    plugins::FirebaseCorePlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("FirebaseCorePlugin")));
    engine::BackendNotices::instance()->take();

    // The dictionary was found damaged before the root listened; the accounts file after.
    const QString dictionaryKept = QStringLiteral("/home/ana/.lumivar/dictionary.sqlite.damaged-20260301-100000");
    engine::BackendNotices::instance()->post(notice(QStringLiteral("dictionary"), dictionaryKept, QStringLiteral("sample")));
    StoreNotices notices(nullptr, &messenger);
    ASSERT_TRUE(waitUntil([] { return shownDialog() != nullptr; }));
    // Posted while the first dialog is up; it must wait until that one closes.
    engine::BackendNotices::instance()->post(notice(QStringLiteral("accounts"), QString()));

    QWidget *dialog = shownDialog();
    EXPECT_EQ(textOf(dialog, "dialogTitle"), QStringLiteral("A damaged file was replaced"));
    // The content is two paragraphs joined by a blank line: what replaced the file, then where the
    // damaged copy is kept, split into a file name and a folder.
    EXPECT_EQ(textOf(dialog, "dialogContent"),
              QStringLiteral("The dictionary file was damaged. The dictionary was made anew from the sample dictionaries.\n\n"
                             "The damaged file is kept as dictionary.sqlite.damaged-20260301-100000 in the folder /home/ana/.lumivar."));
    expectWhollyShown(dialog);
    // Plain text format, so the label does not read a path or store name as markup.
    EXPECT_EQ(dialog->findChild<QLabel *>(QStringLiteral("dialogContent"))->textFormat(), Qt::PlainText);
    testing_support::saveScreenshot(root.root.get(), QStringLiteral("store_notice_dictionary"));

    // Closed, the next notice follows.
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("storeNoticeDialogClose")), Qt::LeftButton);
    // The next dialog must be a different widget, not the first one refilled.
    ASSERT_TRUE(waitUntil([&] { return shownDialog() && shownDialog() != dialog; }));
    dialog = shownDialog();
    EXPECT_EQ(textOf(dialog, "dialogContent"),
              QStringLiteral("The file of the local accounts was damaged. A new one was made: please sign in again.\n\n"
                             "The damaged file could not be kept and was removed."));
    expectWhollyShown(dialog);
    testing_support::saveScreenshot(root.root.get(), QStringLiteral("store_notice_accounts"));
    QTest::mouseClick(dialog->findChild<QPushButton *>(QStringLiteral("storeNoticeDialogClose")), Qt::LeftButton);
    EXPECT_TRUE(waitUntil([] { return shownDialog() == nullptr; }));
}

TEST(StoreNotices, TheTextNamesWhatTookTheDamagedFilesPlace)
{
    cards_test::useEnglish();
    struct Case {
        QVariantMap notice;
        const char *first;
    };
    // Each row pairs a notice with a sentence its first paragraph must contain. For the
    // dictionary, rebuiltFrom chooses between the import and the sample text; other stores have a
    // sentence of their own.
    const Case cases[] = {
        {notice(QStringLiteral("dictionary"), QStringLiteral("/data/k"), QStringLiteral("import")), "The dictionary was made anew from the last import."},
        {notice(QStringLiteral("dictionary"), QStringLiteral("/data/k"), QStringLiteral("sample")), "The dictionary was made anew from the sample dictionaries."},
        {notice(QStringLiteral("documents"), QStringLiteral("/data/k")), "A new, empty one was made."},
        {notice(QStringLiteral("accounts"), QStringLiteral("/data/k")), "please sign in again."},
    };
    for (const Case &c : cases) {
        const QString text = StoreNotices::messageOf(c.notice).remove(QChar(0x200B));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.first))) << text.toStdString();
        // Every row uses "/data/k", which is split at its last slash into the name k and the
        // folder /data.
        EXPECT_TRUE(text.endsWith(QStringLiteral("The damaged file is kept as k in the folder /data."))) << text.toStdString();
    }
    // In the interface language.
    testing_support::run(localization::Localization::instance()->setLocale(QStringLiteral("ru")));
    // The same notice, read after the switch, starts with text in the new language, so messageOf
    // uses the locale current at each call.
    EXPECT_TRUE(StoreNotices::messageOf(cases[2].notice).startsWith(QStringLiteral("Файл с вашим избранным")));
    // English is restored so that later tests are not affected.
    cards_test::useEnglish();
}

} // namespace
