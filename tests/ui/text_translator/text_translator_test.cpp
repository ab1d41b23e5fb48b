// The text translator over the sample dictionary: edit and read modes, paste and clear,
// the words of each line as buttons, a tapped word looked up in the word sheet (its
// punctuation, palochka and Latin-script rules), the sheet closed by every means ending
// the search, and a 20,000-word text drawn without a widget per word, scrolled through
// without taking memory or painting the page under it again.
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/widgets/icon_button.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/nothing_found_widget.h"
#include "lib/main/my_app.h"
#include "lib/text_translator/clickable_text_view.h"
#include "lib/text_translator/text_translator_screen.h"
#include "tests/ui/expressions/screen_root.h"
#include "tests/ui/focus_ring.h"
#include "tests/ui/text_translator/word_sheet_support.h"

#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QWheelEvent>

#include <malloc.h>

using namespace screen_test;
using namespace word_sheet_test;
using testing_support::FocusRing;
using testing_support::focusRingOf;
using testing_support::RingProbe;
using testing_support::stopName;
using testing_support::stopNames;
using testing_support::stopsWithoutAClearRing;
using testing_support::tabStops;

namespace {

const QChar kPalochka(0x04C0);

class Translator : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        useSampleDictionary(QStringLiteral("translator.sqlite"));
        server = new LoopbackHttpServer;
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    void SetUp() override
    {
        useLocale(QStringLiteral("en"));
        server->setReply(200, R"([[["дом","house",null,null,1]],null,"en"])");
        screen = std::make_unique<ScreenRoot>([](bloc::ProviderRegistry &r) { r.provide<SearchWordBloc>([] { return searchThrough(*server); }); });
        page = new TextTranslator;
        screen->navigator->pushPage(page, QStringLiteral("/texttranslator"));
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        screen.reset();
        QCoreApplication::processEvents();
    }

    SearchWordBloc *search() const { return screen->root->registry().lookup<SearchWordBloc>(); }
    bool searchIdle() const { return search()->runningHandlers() == 0; }
    router::RootNavigator *navigator() const { return screen->navigator; }

    void enter(const QString &text)
    {
        page->field()->setFocus();
        page->field()->setPlainText(text);
    }
    void toReadMode(const QString &text)
    {
        enter(text);
        click(page->modeButton());
        ASSERT_TRUE(page->isReadMode());
        ASSERT_NE(page->wordView(), nullptr);
        QCoreApplication::processEvents();
    }
    QStringList words() const
    {
        QStringList list;
        _WordFlowView *flow = page->wordView()->flow();
        for (int i = 0; i < flow->wordCount(); ++i)
            list << flow->wordAt(i);
        return list;
    }
    int indexOf(const QString &word) const { return int(words().indexOf(word)); }
    // Taps a word of the read mode as the mouse would and waits for its sheet.
    BottomSheetWord *tap(int index)
    {
        _WordFlowView *flow = page->wordView()->flow();
        const QRect box = flow->showWord(index);
        QCoreApplication::processEvents();
        QTest::mouseClick(flow->viewport(), Qt::LeftButton, {}, box.center());
        BottomSheetWord *sheet = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (sheet = openSheet(navigator())) != nullptr; }));
        return sheet;
    }
    BottomSheetWord *tapWord(const QString &word)
    {
        const int index = indexOf(word);
        EXPECT_GE(index, 0) << word.toStdString();
        return index < 0 ? nullptr : tap(index);
    }
    void waitForResult(BottomSheetWord *sheet)
    {
        ASSERT_TRUE(waitUntil([&] { return searchIdle() && sheet->shows() == BottomSheetWord::Shows::Result; }));
        QCoreApplication::processEvents();
    }

    static inline LoopbackHttpServer *server = nullptr;
    std::unique_ptr<ScreenRoot> screen;
    TextTranslator *page = nullptr;
};

TEST_F(Translator, EditModeTranslatesOnlyAText)
{
    EXPECT_FALSE(page->isReadMode());
    EXPECT_EQ(page->hint()->text(), localization::tr(QStringLiteral("placeTextAndTranslate")));
    EXPECT_EQ(page->modeButton()->text(), localization::tr(QStringLiteral("translate")));
    EXPECT_FALSE(page->clearButton()->isVisible());
    EXPECT_TRUE(page->pasteButton()->isVisible());
    click(page->modeButton());
    EXPECT_FALSE(page->isReadMode()) << "an empty field has nothing to read";

    testing_support::typeText(page->field(), QStringLiteral("малх"));
    EXPECT_TRUE(page->clearButton()->isVisible());
    click(page->modeButton());
    EXPECT_TRUE(page->isReadMode());
    EXPECT_EQ(page->hint()->text(), localization::tr(QStringLiteral("tapOnWordToTranslate")));
    EXPECT_EQ(page->modeButton()->text(), localization::tr(QStringLiteral("change")));
    EXPECT_FALSE(page->pasteButton()->isVisible());
    EXPECT_FALSE(page->field()->isVisible());

    // Back to edit mode: the text stays and the field has the focus.
    click(page->modeButton());
    EXPECT_FALSE(page->isReadMode());
    EXPECT_EQ(page->field()->toPlainText(), QStringLiteral("малх"));
    EXPECT_TRUE(waitUntil([&] { return page->field()->hasFocus(); }));

    // Clear empties the field, from either mode, and hides itself.
    click(page->modeButton());
    click(page->clearButton());
    EXPECT_FALSE(page->isReadMode());
    EXPECT_TRUE(page->field()->toPlainText().isEmpty());
    EXPECT_FALSE(page->clearButton()->isVisible());
}

TEST_F(Translator, PasteAddsABlankAndTheClipboardText)
{
    QApplication::clipboard()->setText(QStringLiteral("лам хьун"));
    click(page->pasteButton());
    EXPECT_EQ(page->field()->toPlainText(), QStringLiteral(" лам хьун"));
    EXPECT_TRUE(waitUntil([&] { return page->field()->hasFocus(); }));
    click(page->pasteButton());
    EXPECT_EQ(page->field()->toPlainText(), QStringLiteral(" лам хьун лам хьун"));
    // An empty clipboard changes nothing.
    QApplication::clipboard()->clear();
    click(page->pasteButton());
    EXPECT_EQ(page->field()->toPlainText(), QStringLiteral(" лам хьун лам хьун"));
}

// A long paste goes into the field a piece per event. Read mode, pressed before the last
// piece, reads the whole text at once; the hidden field takes nothing more meanwhile,
// and the rest once it shows again.
TEST_F(Translator, ALongPasteReadBeforeItEndsIsReadWholeAndTheFieldGetsTheRestAfterwards)
{
    QString text;
    for (int i = 0; i < 30000; ++i)
        text += QStringLiteral("дош%1").arg(i % 97) + (i % 13 == 12 ? QStringLiteral("\n") : QStringLiteral(" "));
    QApplication::clipboard()->setText(text);
    click(page->pasteButton());
    ASSERT_TRUE(page->isPasting()) << "the text is long enough to come in pieces";
    click(page->modeButton());
    ASSERT_TRUE(page->isReadMode());
    _WordFlowView *flow = page->wordView()->flow();
    const int inField = page->field()->document()->characterCount();
    ASSERT_TRUE(waitUntil([&] { return flow->isComplete(); }));
    EXPECT_EQ(flow->wordCount(), 30000);
    EXPECT_EQ(flow->wordAt(29999), QStringLiteral("дош%1").arg(29999 % 97));
    QTest::qWait(50);
    EXPECT_EQ(page->field()->document()->characterCount(), inField) << "the hidden field took more of the paste";
    EXPECT_TRUE(page->isPasting());
    // Back in edit mode the field gets the rest.
    click(page->modeButton());
    ASSERT_FALSE(page->isReadMode());
    ASSERT_TRUE(waitUntil([&] { return !page->isPasting(); }));
    EXPECT_EQ(page->field()->toPlainText(), QStringLiteral(" ") + text);
}

TEST_F(Translator, EachLineGivesItsWordsWithoutEmptyOnes)
{
    toReadMode(QStringLiteral("  малх  лам \n\nхьун\tдитт,  "));
    EXPECT_EQ(words(), (QStringList{QStringLiteral("малх"), QStringLiteral("лам"), QStringLiteral("хьун"), QStringLiteral("дитт,")}));
    _WordFlowView *flow = page->wordView()->flow();
    EXPECT_EQ(flow->lineOf(0), 0);
    EXPECT_EQ(flow->lineOf(2), 2);
    // Two lines with words are two rows: the first line's words share a row.
    EXPECT_EQ(flow->wordRect(0).top(), flow->wordRect(1).top());
    EXPECT_GT(flow->wordRect(2).top(), flow->wordRect(1).top());
    EXPECT_EQ(flow->wordRect(2).left(), 0);
    EXPECT_EQ(ClickableTextView::lookupWord(QStringLiteral("a.b,c/d;e?!")), QStringLiteral("abcde?!"));
    EXPECT_EQ(page->wordView()->height(), ClickableTextView::kHeight);
}

TEST_F(Translator, TappedWordIsLookedUpWithoutItsPunctuationAndTheSheetEndsTheSearch)
{
    toReadMode(QStringLiteral("Лам, малх. дитт? хьун"));
    BottomSheetWord *sheet = tapWord(QStringLiteral("малх."));
    ASSERT_NE(sheet, nullptr);
    waitForResult(sheet);
    EXPECT_EQ(sheet->title()->text(), QStringLiteral("малх"));
    const auto *success = std::get_if<SearchWordSuccess>(&search()->state());
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(success->query, QStringLiteral("малх"));
    EXPECT_EQ(headwords(sheet, 0).value(0), QStringLiteral("малх"));
    EXPECT_EQ(sheet->tabs()->counts()[0], int(success->words.size()));
    EXPECT_EQ(sheet->tabs()->counts()[3], int(success->similarWords.size()));
    EXPECT_EQ(sheet->currentTab(), 0);
    // The sheet stands at 0.7 of the 9/16 of the height a standard sheet may take.
    const QWidget *frame = navigator()->top()->content();
    EXPECT_NEAR(frame->height(), navigator()->height() * 9.0 / 16.0 * 0.7, 2);
    QTest::qWait(400); // the badges slide in
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("word_sheet_dark"));

    // Tabs by a click and by a sideways swipe of the touchpad.
    QTest::mouseClick(sheet->tabs(), Qt::LeftButton, {}, sheet->tabs()->tabRect(3).center());
    EXPECT_EQ(sheet->currentTab(), 3);
    QWheelEvent swipe(QPointF(20, 20), sheet->mapToGlobal(QPointF(20, 20)), QPoint(), QPoint(120, 0), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(sheet, &swipe);
    EXPECT_EQ(sheet->currentTab(), 2);

    // Closed by a tap outside it: the search ends.
    tapOutside(navigator());
    ASSERT_TRUE(waitUntil([&] { return openSheet(navigator()) == nullptr; }));
    EXPECT_TRUE(std::holds_alternative<SearchWordInitial>(search()->state()));

    // A question mark stays on the word.
    sheet = tapWord(QStringLiteral("дитт?"));
    ASSERT_NE(sheet, nullptr);
    waitForResult(sheet);
    EXPECT_EQ(sheet->title()->text(), QStringLiteral("дитт?"));
    EXPECT_EQ(std::get<SearchWordSuccess>(search()->state()).query, QStringLiteral("дитт?"));
    // Closed by dragging it down: the search ends just the same. A short drag does not close it.
    dragDown(sheet, 20);
    EXPECT_EQ(openSheet(navigator()), sheet);
    dragDown(sheet, navigator()->height() / 4);
    ASSERT_TRUE(waitUntil([&] { return openSheet(navigator()) == nullptr; }));
    EXPECT_TRUE(std::holds_alternative<SearchWordInitial>(search()->state()));

    // And by Escape, from the keyboard alone: the words take the focus, Right moves on,
    // Enter opens the word.
    page->wordView()->flow()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(page->wordView()->flow(), Qt::Key_Home);
    QTest::keyClick(page->wordView()->flow(), Qt::Key_Right);
    QTest::keyClick(page->wordView()->flow(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return openSheet(navigator()) != nullptr; }));
    sheet = openSheet(navigator());
    EXPECT_EQ(sheet->word(), QStringLiteral("малх"));
    waitForResult(sheet);
    navigator()->pop();
    ASSERT_TRUE(waitUntil([&] { return std::holds_alternative<SearchWordInitial>(search()->state()); }));
}

TEST_F(Translator, LatinLetterLIsSearchedAsThePalochkaButShownAsTyped)
{
    toReadMode(QStringLiteral("кlант"));
    BottomSheetWord *sheet = tap(0);
    ASSERT_NE(sheet, nullptr);
    waitForResult(sheet);
    EXPECT_EQ(sheet->title()->text(), QStringLiteral("кlант"));
    EXPECT_EQ(std::get<SearchWordSuccess>(search()->state()).query, QStringLiteral("к") + kPalochka + QStringLiteral("ант"));
    EXPECT_TRUE(headwords(sheet, 0).contains(QStringLiteral("кӀант"))) << headwords(sheet, 0).join(u',').toStdString();
    EXPECT_TRUE(server->targets().isEmpty()) << "a word made Cyrillic is never translated";
}

TEST_F(Translator, LatinWordGoesThroughTheTranslationEndpoint)
{
    const qsizetype before = server->targets().size();
    toReadMode(QStringLiteral("house&#"));
    BottomSheetWord *sheet = tap(0);
    ASSERT_NE(sheet, nullptr);
    waitForResult(sheet);
    ASSERT_EQ(server->targets().size(), before + 1);
    const QByteArray target = server->targets().last();
    EXPECT_TRUE(target.startsWith("/translate_a/single?")) << target.toStdString();
    EXPECT_TRUE(target.endsWith("&q=house%26%23")) << target.toStdString();
    // Only translations can match: "дом" is the translation of one headword.
    EXPECT_EQ(sheet->tabs()->counts()[0], 0);
    EXPECT_NE(qobject_cast<QWidget *>(sheet->page(0)->findChild<NothingFoundWidget *>()), nullptr);
    EXPECT_TRUE(headwords(sheet, 1).contains(QStringLiteral("цӀа"))) << headwords(sheet, 1).join(u',').toStdString();
}

// A word whose letters besides "l" and "I" are Latin is a word of another language: it
// is searched as tapped, through the translation endpoint, and not as Chechen.
TEST_F(Translator, LatinWordHoldingAnLIsTranslatedAsTapped)
{
    const qsizetype before = server->targets().size();
    toReadMode(QStringLiteral("Hello milk"));
    BottomSheetWord *sheet = tap(1);
    ASSERT_NE(sheet, nullptr);
    waitForResult(sheet);
    EXPECT_EQ(sheet->title()->text(), QStringLiteral("milk"));
    EXPECT_EQ(std::get<SearchWordSuccess>(search()->state()).query, QStringLiteral("milk"));
    ASSERT_EQ(server->targets().size(), before + 1);
    EXPECT_TRUE(server->targets().last().endsWith("&q=milk")) << server->targets().last().toStdString();
    EXPECT_TRUE(headwords(sheet, 1).contains(QStringLiteral("цӀа"))) << headwords(sheet, 1).join(u',').toStdString();
}

TEST_F(Translator, PunctuationAloneSearchesNothingAndShowsNothingFound)
{
    toReadMode(QStringLiteral("лам ... ,;/"));
    for (const QString &word : {QStringLiteral("..."), QStringLiteral(",;/")}) {
        SCOPED_TRACE(word.toStdString());
        BottomSheetWord *sheet = tapWord(word);
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->shows(), BottomSheetWord::Shows::Result);
        EXPECT_TRUE(std::holds_alternative<SearchWordInitial>(search()->state())) << "no search was sent";
        EXPECT_EQ(sheet->tabs()->counts(), (std::array<int, 4>{0, 0, 0, 0}));
        for (int tab = 0; tab < 4; ++tab)
            EXPECT_NE(sheet->page(tab)->findChild<NothingFoundWidget *>(), nullptr);
        navigator()->pop();
        ASSERT_TRUE(waitUntil([&] { return openSheet(navigator()) == nullptr; }));
    }
}

TEST_F(Translator, LongTextIsDrawnByOneViewAndStaysTappable)
{
    QStringList text;
    const QStringList pool{QStringLiteral("малх"), QStringLiteral("лам,"), QStringLiteral("хьун"), QStringLiteral("дитт."),
                           QStringLiteral("седа"), QStringLiteral("зезаг"), QStringLiteral("бӀаьрг"), QStringLiteral("корта")};
    for (int i = 0; i < 20000; ++i)
        text << pool[i % pool.size()] + (i % 13 == 12 ? QStringLiteral("\n") : QStringLiteral(" "));
    text << QStringLiteral("стигал");
    enter(text.join(QString()));
    QCoreApplication::processEvents();
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("translator_long_edit_dark"));
    click(page->modeButton());
    ASSERT_TRUE(page->isReadMode());
    QCoreApplication::processEvents();
    _WordFlowView *flow = page->wordView()->flow();
    // Taken in slices: the top is there at once, the rest follows event by event.
    EXPECT_GT(flow->wordCount(), 0);
    ASSERT_TRUE(waitUntil([&] { return flow->isComplete(); }));
    EXPECT_EQ(flow->wordCount(), 20001);
    EXPECT_EQ(flow->distinctWordCount(), 9);
    EXPECT_LT(page->wordView()->findChildren<QWidget *>().size(), 10) << "no widget per word";
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("translator_long_read_dark"));
    screen->useTheme(AppTheme::Light);
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("translator_long_read_light"));

    // The last word, far down, is reached and opens its sheet.
    BottomSheetWord *sheet = tap(flow->wordCount() - 1);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->word(), QStringLiteral("стигал"));
    waitForResult(sheet);
    EXPECT_EQ(headwords(sheet, 0).value(0), QStringLiteral("стигал"));
    QTest::qWait(400);
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("word_sheet_light"));
    navigator()->pop();
    screen->useTheme(AppTheme::Dark);
}

// A long text with thousands of different words, as a book has: one word in five is new.
QString manyWordedText(int words)
{
    const QStringList pool{QStringLiteral("малх"), QStringLiteral("лам,"), QStringLiteral("хьун"), QStringLiteral("дитт."),
                           QStringLiteral("седа"), QStringLiteral("зезаг"), QStringLiteral("бӀаьрг"), QStringLiteral("корта")};
    QString text;
    for (int i = 0; i < words; ++i)
        text += (i % 5 == 0 ? pool[i % pool.size()] + QString::number(i / 5) : pool[i % pool.size()]) + (i % 13 == 12 ? QStringLiteral("\n") : QStringLiteral(" "));
    return text;
}

// The bytes the allocator has handed out and not taken back.
std::size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Scrolling through the whole of a long text makes and keeps nothing: the words are drawn
// from what was kept of them as they were read.
TEST_F(Translator, ScrollingThroughALongTextTakesNoMemory)
{
    enter(manyWordedText(20000));
    click(page->modeButton());
    ASSERT_TRUE(page->isReadMode());
    _WordFlowView *flow = page->wordView()->flow();
    ASSERT_TRUE(waitUntil([&] { return flow->isComplete(); }));
    EXPECT_GT(flow->distinctWordCount(), 4000);
    QCoreApplication::processEvents();
    QScrollBar *bar = flow->verticalScrollBar();
    const std::size_t before = heapInUse();
    int pages = 0;
    while (bar->value() < bar->maximum()) {
        QTest::keyClick(flow, Qt::Key_PageDown);
        QCoreApplication::processEvents();
        ++pages;
    }
    EXPECT_GT(pages, 100);
    const std::size_t after = heapInUse();
    EXPECT_LT(after, before + 256 * 1024) << "the scroll took " << (after - before) / 1024 << " KB";
    EXPECT_EQ(flow->shapedWordCount(), flow->distinctWordCount());
}

// Paints that reach the viewport's area, in the viewport's coordinates.
class PaintsOver : public QObject {
public:
    PaintsOver(QWidget *area, const QList<QWidget *> &painters)
        : m_area(area)
    {
        for (QWidget *w : painters)
            w->installEventFilter(this);
    }
    QRegion painted;
    int rows() const
    {
        int n = 0;
        for (const QRect &r : painted)
            n += r.height();
        return n;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            auto *w = static_cast<QWidget *>(watched);
            const QPoint offset = w->mapTo(w->window(), QPoint(0, 0)) - m_area->mapTo(m_area->window(), QPoint(0, 0));
            painted += static_cast<QPaintEvent *>(event)->region().translated(offset) & m_area->rect();
        }
        return false;
    }

private:
    QWidget *m_area;
};

// A scroll step paints the words that come into sight and nothing under them: neither
// the page, its gradient nor the words' box is painted again under the view, and the
// words already in sight are moved as pixels. What the window shows stays what painting
// it afresh gives, in every theme.
TEST_F(Translator, AScrollPaintsOnlyTheWordsThatComeIntoSight)
{
    enter(manyWordedText(3000));
    click(page->modeButton());
    _WordFlowView *flow = page->wordView()->flow();
    ASSERT_TRUE(waitUntil([&] { return flow->isComplete(); }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(flow->paintsBackdrop());
    QWidget *view = flow->viewport();
    QList<QWidget *> under;
    for (QWidget *w = flow; w; w = w->isWindow() ? nullptr : w->parentWidget())
        under << w;
    PaintsOver below(view, under);
    PaintsOver itself(view, {view});
    QWidget *window = view->window();
    const auto wheel = [&] {
        const QPointF at(view->width() / 2, view->height() / 2);
        QWheelEvent event(at, view->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view, &event);
    };
    struct Step {
        const char *name;
        std::function<void()> take;
    };
    const Step steps[] = {
        {"a line down", [&] { QTest::keyClick(flow, Qt::Key_Down); }},
        {"a wheel notch", wheel},
        {"a line up", [&] { QTest::keyClick(flow, Qt::Key_Up); }},
        {"a page down", [&] { QTest::keyClick(flow, Qt::Key_PageDown); }},
    };
    QScrollBar *bar = flow->verticalScrollBar();
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light, AppTheme::HighDark, AppTheme::YellowDark}) {
        SCOPED_TRACE(appThemeName(theme).toStdString());
        screen->useTheme(theme);
        QCoreApplication::processEvents();
        ASSERT_TRUE(flow->paintsBackdrop());
        for (int round = 0; round < 2; ++round) {
            for (const Step &step : steps) {
                SCOPED_TRACE(step.name);
                below.painted = itself.painted = QRegion();
                const int from = bar->value();
                step.take();
                QCoreApplication::processEvents();
                const int moved = std::abs(bar->value() - from);
                ASSERT_GT(moved, 0);
                EXPECT_TRUE(below.painted.isEmpty()) << "painted under the view: " << below.rows() << " rows";
                if (moved < view->height() / 2) {
                    EXPECT_LT(itself.rows(), moved + view->height() / 4) << "moved by " << moved;
                }
                // The view's part of the window, in its device pixels.
                const qreal ratio = window->devicePixelRatioF();
                const QRect box(view->mapTo(window, QPoint(0, 0)) * ratio, view->size() * ratio);
                const QImage shown = window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
                const QImage fresh = window->grab().toImage().convertToFormat(QImage::Format_RGB32);
                ASSERT_EQ(shown.size(), fresh.size());
                EXPECT_EQ(shown.copy(box), fresh.copy(box)) << "at " << bar->value();
            }
        }
        testing_support::saveScreenshot(window, QStringLiteral("translator_long_read_scrolled_") + appThemeName(theme).toLower());
    }
    screen->useTheme(AppTheme::Dark);
}

// Pixels of the word view drawn in (nearly) the view's text colour: the words' glyphs.
int pixelsInTextColour(_WordFlowView *flow)
{
    const QImage image = flow->viewport()->grab().toImage();
    const QColor want = flow->palette().color(QPalette::WindowText);
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) < 60)
                ++n;
        }
    }
    return n;
}

// The words are drawn once and copied while scrolling: a change of theme draws them in
// the new colours.
TEST_F(Translator, WordsTakeTheColoursOfANewTheme)
{
    toReadMode(QStringLiteral("Лаьмнаш, лаьмнаш, сан дегӀан хьоме,\nХьан басешца хьуьйсу мох."));
    _WordFlowView *flow = page->wordView()->flow();
    EXPECT_GT(pixelsInTextColour(flow), 40);
    screen->useTheme(AppTheme::Light);
    QCoreApplication::processEvents();
    EXPECT_GT(pixelsInTextColour(flow), 40);
    screen->useTheme(AppTheme::Dark);
    QCoreApplication::processEvents();
    EXPECT_GT(pixelsInTextColour(flow), 40);
}

// The input field's box draws the focus around it, standing out from what it covers in
// every theme.
TEST_F(Translator, TheFieldShowsTheFocusInEveryTheme)
{
    enter(QStringLiteral("Лаьмнаш, лаьмнаш, сан дегӀан хьоме"));
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light, AppTheme::HighDark, AppTheme::YellowDark}) {
        SCOPED_TRACE(appThemeName(theme).toStdString());
        screen->useTheme(theme);
        const FocusRing ring = focusRingOf(screen->root.get(), page->field(), focusColorFor(themeDataFor(theme)), {RingProbe::Edges, 3, page->field()->parentWidget()});
        EXPECT_GE(ring.pixels, 100) << "the ring is drawn in the focus colour";
        EXPECT_GE(ring.contrast, 3.0) << "against what it covers";
        testing_support::saveScreenshot(screen->root.get(), QStringLiteral("translator_focus_") + appThemeName(theme).toLower());
    }
    screen->useTheme(AppTheme::Dark);
}

// Every control Tab reaches on the translator, in edit and in read mode, shows a ring
// that stands out from what it covers, in every theme.
TEST_F(Translator, EveryControlShowsTheFocusInEveryTheme)
{
    enter(QStringLiteral("Лаьмнаш, лаьмнаш, сан дегӀан хьоме"));
    for (bool read : {false, true}) {
        SCOPED_TRACE(read ? "read mode" : "edit mode");
        if (read) {
            click(page->modeButton());
            ASSERT_TRUE(page->isReadMode());
        }
        for (AppTheme theme : {AppTheme::Dark, AppTheme::Light, AppTheme::HighDark, AppTheme::YellowDark}) {
            SCOPED_TRACE(appThemeName(theme).toStdString());
            screen->useTheme(theme);
            screen->root->setFocus();
            auto stops = tabStops(screen->root.get());
            EXPECT_GE(stops.size(), 3) << stopNames(stops).toStdString();
            // The field's box draws the field's ring (looked at on its own).
            stops.removeIf([&](const QPointer<QWidget> &w) { return w == page->field(); });
            const QStringList faults = stopsWithoutAClearRing(screen->root.get(), stops);
            EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral(", ")).toStdString();
        }
    }
    screen->useTheme(AppTheme::Dark);
}

// In the word sheet every stop of Tab shows its ring, in every theme (the sheet keeps Tab
// among its own controls).
TEST_F(Translator, TheWordSheetShowsTheFocusInEveryTheme)
{
    toReadMode(QStringLiteral("стигал малх"));
    BottomSheetWord *sheet = tapWord(QStringLiteral("малх"));
    ASSERT_NE(sheet, nullptr);
    waitForResult(sheet);
    for (AppTheme theme : {AppTheme::Dark, AppTheme::Light, AppTheme::HighDark, AppTheme::YellowDark}) {
        SCOPED_TRACE(appThemeName(theme).toStdString());
        screen->useTheme(theme);
        sheet->setFocus();
        const auto stops = tabStops(screen->root.get());
        EXPECT_GE(stops.size(), 1) << stopNames(stops).toStdString();
        for (const QPointer<QWidget> &stop : stops)
            EXPECT_TRUE(stop && sheet->isAncestorOf(stop)) << stopName(stop).toStdString() << " is outside the sheet";
        const QStringList faults = stopsWithoutAClearRing(screen->root.get(), stops);
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QStringLiteral(", ")).toStdString();
    }
    navigator()->pop();
    screen->useTheme(AppTheme::Dark);
}

TEST_F(Translator, ScreenshotsOfBothModes)
{
    enter(QStringLiteral("Лаьмнаш, лаьмнаш, сан дегӀан хьоме,\nХьан басешца хьуьйсу мох."));
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("translator_edit_dark"));
    click(page->modeButton());
    QCoreApplication::processEvents();
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("translator_read_dark"));
    screen->useTheme(AppTheme::Light);
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("translator_read_light"));
    click(page->modeButton());
    QCoreApplication::processEvents();
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("translator_edit_light"));
    screen->useTheme(AppTheme::Dark);
}

} // namespace
