// What the card and list tests share: a themed root with a navigator (for dialogs),
// entries made in memory, and reading what a rich-text label shows.
#pragma once

#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/models/custom_word.h"
#include "lib/models/dunhaver_word.h"
#include "lib/models/tarkun_word.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"
#include "tests/support/test_support.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace cards_test {

// Builds a first-dictionary entry in memory. The headword goes into both word and word1, so a card
// that reads either field shows the same text. That is why word is copied rather than moved on the
// first assignment.
inline std::shared_ptr<TarkunWord> tarkun(qint64 id, QString word, QString translation, bool saved = false)
{
    TarkunWord::Fields f;
    f.id = id;
    f.word = word;
    f.word1 = word;
    f.translation = std::move(translation);
    f.isSaved = saved;
    return std::make_shared<TarkunWord>(std::move(f));
}

// Plural and example default to absent. The body tests rely on this to build a second-dictionary
// card without those sections.
inline std::shared_ptr<DunhaverWord> dunhaver(qint64 id, QString word, QString translation,
                                              std::optional<QString> plural = std::nullopt,
                                              std::optional<QString> example = std::nullopt, bool saved = false)
{
    DunhaverWord::Fields f;
    f.id = id;
    f.word = std::move(word);
    f.translation = std::move(translation);
    f.plural = std::move(plural);
    f.example = std::move(example);
    f.isSaved = saved;
    return std::make_shared<DunhaverWord>(std::move(f));
}

// Unlike the two dictionary kinds, a custom word is default-constructed and then filled through
// setters.
inline std::shared_ptr<CustomWord> custom(qint64 id, QString word, QString translation, bool saved = false)
{
    auto w = std::make_shared<CustomWord>();
    w->setId(id);
    w->setWord(std::move(word));
    w->setTranslation(std::move(translation));
    w->setIsSaved(saved);
    return w;
}

// What a label shows to the reader: its text as laid out, and the runs drawn bold.
struct Shown {
    QString text;
    // Holds one entry per QTextFragment whose weight is at least bold, in document order. A
    // fragment is a run of identical character format, so a highlighted term inside an existing
    // bold tag comes out as one merged run.
    QStringList bold;
};

// For a plain-text label, returns the raw text with no bold runs, so markup characters read
// literally. For any other format, the text is laid out through QTextDocument as HTML, the same
// way the label renders it.
inline Shown shownBy(const QLabel *label)
{
    Shown shown;
    if (label->textFormat() == Qt::PlainText) {
        shown.text = label->text();
        return shown;
    }
    QTextDocument doc;
    // Uses the label's font as the base weight. A label whose own font is bold would therefore
    // report every fragment as bold.
    doc.setDefaultFont(label->font());
    doc.setHtml(label->text());
    // toPlainText puts a newline between blocks, so paragraphs and line breaks read as "\n" in the
    // result.
    shown.text = doc.toPlainText();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The >= comparison also counts weights heavier than Bold.
            if (fragment.isValid() && fragment.charFormat().fontWeight() >= QFont::Bold)
                shown.bold << fragment.text();
        }
    }
    return shown;
}

// A window with the theme holder applied and the root navigator the dialogs use.
class ThemedRoot {
public:
    // Registers ThemeCubit first, then lets the caller add providers before the registry moves
    // into the BlocProvider. The cubit is therefore looked up from the provider, not the
    // moved-from local. The navigator is attached to the global key so dialogs opened anywhere
    // land here. A page is pushed as "/" for tests to fill. Exposure is checked with EXPECT
    // because a fatal assertion cannot return from a constructor.
    explicit ThemedRoot(std::function<void(bloc::ProviderRegistry &)> provide = {})
    {
        bloc::ProviderRegistry registry;
        registry.provide<ThemeCubit>();
        if (provide)
            provide(registry);
        root = std::make_unique<bloc::BlocProvider>(std::move(registry));
        cubit = root->registry().lookup<ThemeCubit>();
        applier = applyAppTheme(cubit, root.get());
        navigator = new router::RootNavigator;
        root->setChild(navigator);
        Globals::navKey().attach(navigator);
        page = new QWidget;
        page->setObjectName(QStringLiteral("testPage"));
        navigator->pushPage(page, QStringLiteral("/"));
        root->resize(520, 700);
        root->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }

    // Returns early when the theme is already current, because the wait below needs a themeApplied
    // signal. The spy is created before the toggle so a synchronous emission is still counted. The
    // wait also requires isChanging() to be false, so the transition has finished.
    void useTheme(AppTheme theme)
    {
        if (cubit->currentTheme() == theme)
            return;
        QSignalSpy applied(applier, &ThemeApplier::themeApplied);
        cubit->toggleTheme(theme);
        ASSERT_TRUE(testing_support::waitUntil([&] { return applied.count() > 0 && !applier->isChanging(); }));
    }

    // Owns the window. The raw pointers below point into it and are only valid while root lives.
    std::unique_ptr<bloc::BlocProvider> root;
    ThemeCubit *cubit = nullptr;
    ThemeApplier *applier = nullptr;
    router::RootNavigator *navigator = nullptr;
    QWidget *page = nullptr;
};

// Runs setLocale to completion, so expected strings such as dialog titles and section labels can
// be compared in English.
inline void useEnglish()
{
    testing_support::run(localization::Localization::instance()->setLocale(QStringLiteral("en")));
}

} // namespace cards_test
