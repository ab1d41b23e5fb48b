/*
 * Drives the four paged word-list blocs through one typed suite, and the custom-word bloc through
 * a test of its own. Each paged bloc is built over a FakePages object whose two read coroutines
 * build pages of numbered entries, log every read as a string, can throw on one named read, and
 * can park a read or the first-page delay on a TestGate until the test opens it. The fixture sends
 * fetch events, waits for the bloc's running-handler count to reach zero (or one, while a read is
 * parked), and compares a one-line rendering of the state with strings built by the same helpers.
 * Parking reads this way lets a test make a result arrive after a newer event and check that it is
 * dropped.
 */
#include "lib/dictionnaries/orlevant_dozazo/bloc/orlevant_bloc.h"
#include "lib/dictionnaries/proverbs_dozazo/bloc/proverb_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/custom_word_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/dunhaver_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/tarkun_bloc.h"
#include "tests/support/test_gate.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QHash>
#include <QStringList>

#include <qcoro/qcorosignal.h>

namespace {

// What each holder is made of, so that every paging rule runs on all four.
struct TarkunTraits {
    using Bloc = TarkunWordBloc;
    using Entry = TarkunWord;
    using FullFetch = tarkun::WordFetch;
    using LetterFetch = tarkun::WordFetchByLetter;
    using Reinit = tarkun::ReinitializeBloc;
    using Initial = tarkun::WordInitial;
    using Success = tarkun::WordSuccess;
    using ByLetter = tarkun::WordByLetterSuccess;
    using Failure = tarkun::WordFailure;
    // Page sizes the suite expects of this bloc: the first whole-list read asks for 60 rows and
    // later ones for 100. Letter pages hold 100 rows, and byLetter below applies that size itself,
    // since the letter read is passed no count.
    static constexpr int first = 60, page = 100, letterPage = 100;
    // Sets the id and the text fields to the same number, so shown() can read each entry's
    // position back from id().
    static std::shared_ptr<Entry> make(qint64 id)
    {
        TarkunWord::Fields f;
        f.id = id;
        f.word = f.word1 = QString::number(id);
        return std::make_shared<TarkunWord>(f);
    }
};
struct DunhaverTraits {
    using Bloc = DunhaverWordBloc;
    using Entry = DunhaverWord;
    using FullFetch = dunhaver::WordFetch;
    using LetterFetch = dunhaver::WordFetchByLetterDunhaver;
    using Reinit = dunhaver::ReinitializeBloc;
    using Initial = dunhaver::DunhaverWordInitial;
    using Success = dunhaver::WordSuccess;
    using ByLetter = dunhaver::WordByLetterSuccess;
    using Failure = dunhaver::WordFailure;
    static constexpr int first = 60, page = 100, letterPage = 100;
    static std::shared_ptr<Entry> make(qint64 id)
    {
        DunhaverWord::Fields f;
        f.id = id;
        f.word = QString::number(id);
        return std::make_shared<DunhaverWord>(f);
    }
};
struct OrlevantTraits {
    using Bloc = OrlevantBloc;
    using Entry = Expression;
    using FullFetch = orlevant::PhraseFetch;
    using LetterFetch = orlevant::PhraseFetchByLetter;
    using Reinit = orlevant::ReinitializeBloc;
    using Initial = orlevant::PhraseInitial;
    using Success = orlevant::PhraseSuccess;
    using ByLetter = orlevant::PhraseByLetterSuccess;
    using Failure = orlevant::PhraseFailure;
    // This bloc uses 80 rows for the first page, for later whole-list pages and for letter pages
    // alike.
    static constexpr int first = 80, page = 80, letterPage = 80;
    static std::shared_ptr<Entry> make(qint64 id)
    {
        Expression::Fields f;
        f.id = id;
        f.word = QString::number(id);
        return std::make_shared<Expression>(f);
    }
};
struct ProverbTraits {
    using Bloc = ProverbBloc;
    using Entry = Proverb;
    using FullFetch = proverbs::ProverbFetch;
    using LetterFetch = proverbs::ProverbFetchByLetter;
    using Reinit = proverbs::ReinitializeBloc;
    using Initial = proverbs::ProverbInitial;
    using Success = proverbs::ProverbSuccess;
    using ByLetter = proverbs::ProverbsByLetterSuccess;
    using Failure = proverbs::ProverbFailure;
    // Whole-list pages hold 40 rows while letter pages hold 80, so the letter and whole-list cases
    // run with different sizes here.
    static constexpr int first = 40, page = 40, letterPage = 80;
    static std::shared_ptr<Entry> make(qint64 id) { return std::make_shared<Proverb>(id, QString::number(id), std::nullopt); }
};

// Pages of a list of `fullCount` entries (ids from 1) and of letters (ids from 1000 ×
// the letter's place), recording every read as "full:offset:count" or "letter:L:offset".
template<typename Traits>
class FakePages {
public:
    using Entry = typename Traits::Entry;
    // Length of the whole list; a read that reaches past it returns a short or empty page.
    int fullCount = 0;
    // Entries per letter; QHash::value gives 0 for a letter not listed, so every page of such a
    // letter is empty.
    QHash<QString, int> letterCounts;
    // Every read in the order it started, logged before any gate or failure, so parked and failing
    // reads are counted too.
    QStringList calls;
    QString failOn;                   // the read that fails
    // hold() takes each gate out on first use, so only the first read of that name is parked and a
    // repeat of the same read runs straight through.
    QHash<QString, TestGate *> gates; // reads held until their gate opens
    // Every pause the bloc asked for, in order.
    QList<std::chrono::milliseconds> delays;
    // When set and still closed, parks every pause until it opens.
    TestGate *delayGate = nullptr;

    paged_list::PageSource<Entry> source()
    {
        return {[this](int offset, int count) { return full(offset, count); },
                [this](QString letter, int offset) { return byLetter(std::move(letter), offset); }};
    }
    paged_list::Delay delay()
    {
        return [this](std::chrono::milliseconds d) { return wait(d); };
    }

private:
    // First step shared by both reads: log, park on the gate, then throw if this is the failing
    // read, so a failure on a gated read happens only after its gate opens.
    QCoro::Task<> hold(QString call)
    {
        calls << call;
        if (TestGate *gate = gates.take(call); gate && !gate->isOpen())
            co_await qCoro(gate, &TestGate::opened);
        if (call == failOn)
            throw std::runtime_error(("read failed: " + call).toStdString());
    }
    QCoro::Task<paged_list::Page<Entry>> full(int offset, int count)
    {
        co_await hold(QStringLiteral("full:%1:%2").arg(offset).arg(count));
        paged_list::Page<Entry> page;
        // With fullCount 167, full(160, 100) loops over i 160..166 and yields seven entries with
        // ids 161..167, while full(167, 100) yields none.
        for (int i = offset; i < std::min(fullCount, offset + count); ++i)
            page.push_back(Traits::make(i + 1));
        co_return page;
    }
    QCoro::Task<paged_list::Page<Entry>> byLetter(QString letter, int offset)
    {
        co_await hold(QStringLiteral("letter:%1:%2").arg(letter).arg(offset));
        // А gives ids from 1000, Б from 2000, and so on.
        const int base = 1000 * (int(letter.at(0).unicode()) - 0x0410 + 1);
        paged_list::Page<Entry> page;
        const int count = letterCounts.value(letter);
        // Always up to Traits::letterPage rows. With 37 entries and offset 37 the loop does not
        // run and the page is empty.
        for (int i = offset; i < std::min(count, offset + Traits::letterPage); ++i)
            page.push_back(Traits::make(base + i));
        co_return page;
    }
    // Records the pause and parks it on delayGate when one is set and still closed.
    QCoro::Task<> wait(std::chrono::milliseconds d)
    {
        delays << d;
        if (delayGate && !delayGate->isOpen())
            co_await qCoro(delayGate, &TestGate::opened);
    }
};

template<typename Traits>
class PagedListTest : public ::testing::Test {
protected:
    using Bloc = typename Traits::Bloc;
    FakePages<Traits> pages;
    // Declared after pages, so it is destroyed first and never outlives the object its read
    // lambdas point into.
    std::unique_ptr<Bloc> bloc;

    // LetterListRules also calls this once per case, which replaces the bloc with a fresh one
    // while pages keeps its settings.
    void SetUp() override { bloc = std::make_unique<Bloc>(pages.source(), pages.delay()); }

    void settle()
    {
        // On timeout the fatal assertion returns only from this helper, so the test body goes on
        // after the failure is recorded.
        ASSERT_TRUE(testing_support::waitUntil([&] { return bloc->runningHandlers() == 0; }));
    }
    void fetch()
    {
        bloc->add(typename Traits::FullFetch{});
        settle();
    }
    void fetchLetter(const QString &letter)
    {
        bloc->add(typename Traits::LetterFetch{letter});
        settle();
    }
    // Sends a letter while another read is held; waits until only that one runs.
    void fetchLetterWhileBusy(const QString &letter)
    {
        bloc->add(typename Traits::LetterFetch{letter});
        // One running handler means the new letter's read has finished and only the parked read
        // remains.
        ASSERT_TRUE(testing_support::waitUntil([&] { return bloc->runningHandlers() == 1; }));
    }
    // Ids of the shown list and its end flag; "initial" / "failure" otherwise.
    QString shown() const
    {
        const auto &state = bloc->state();
        auto describe = [](const auto &items, bool max) {
            QStringList ids;
            for (const auto &e : items)
                ids << QString::number(e->id());
            // For ids 1..60 with no end flag the text is "60 items 1..60"; an empty list gives "0
            // items none".
            const QString span = ids.isEmpty() ? QStringLiteral("none") : ids.first() + ".." + ids.last();
            return QStringLiteral("%1 items %2%3").arg(ids.size()).arg(span).arg(max ? " end" : "");
        };
        if (std::holds_alternative<typename Traits::Initial>(state))
            return "initial";
        if (std::holds_alternative<typename Traits::Failure>(state))
            return "failure";
        if (const auto *s = std::get_if<typename Traits::Success>(&state))
            return "full " + describe(s->items, s->hasReachedMax);
        // Any state other than the three above is taken to be the letter list; std::get throws if
        // it is not.
        const auto &s = std::get<typename Traits::ByLetter>(state);
        return "letter " + s.letter + " " + describe(s.items, s.hasReachedMax);
    }
    static QString full(int offset, int count) { return QStringLiteral("full:%1:%2").arg(offset).arg(count); }
    static QString letter(const QString &l, int offset) { return QStringLiteral("letter:%1:%2").arg(l).arg(offset); }
    static QString listOf(const char *kind, int count, int firstId, bool end)
    {
        // listOf("letter А", 37, 1000, true) gives "letter А 37 items 1000..1036 end", which
        // matches shown() when the ids run from firstId without gaps.
        return QStringLiteral("%1 %2 items %3..%4%5").arg(kind).arg(count).arg(firstId).arg(firstId + count - 1).arg(end ? " end" : "");
    }
};

using Holders = ::testing::Types<TarkunTraits, DunhaverTraits, OrlevantTraits, ProverbTraits>;
// Every TYPED_TEST below runs once for each holder in Holders.
TYPED_TEST_SUITE(PagedListTest, Holders);

TYPED_TEST(PagedListTest, WholeListPagesUntilAnEmptyPage)
{
    using T = TypeParam;
    // The first page, then a full page, then a short one, then an empty one.
    this->pages.fullCount = T::first + T::page + 7;
    // With Tarkun sizes the list has 167 entries, and the reads ask for 0:60, 60:100, 160:100 and
    // 167:100; only the last one, which returns an empty page, sets the end flag.
    this->fetch();
    // Only the first fetch pauses, for 250 ms, before its page is shown.
    EXPECT_EQ(this->pages.delays, QList<std::chrono::milliseconds>{std::chrono::milliseconds(250)});
    EXPECT_EQ(this->shown(), this->listOf("full", T::first, 1, false));
    this->fetch();
    EXPECT_EQ(this->shown(), this->listOf("full", T::first + T::page, 1, false));
    this->fetch();
    EXPECT_EQ(this->shown(), this->listOf("full", T::first + T::page + 7, 1, false)) << "a short page does not end the list";
    this->fetch();
    EXPECT_EQ(this->shown(), this->listOf("full", T::first + T::page + 7, 1, true));
    // Once the end flag is set, a fifth fetch makes no read, so calls keeps four entries.
    this->fetch(); // ended: no read
    EXPECT_EQ(this->pages.calls, (QStringList{this->full(0, T::first), this->full(T::first, T::page),
                                              this->full(T::first + T::page, T::page),
                                              this->full(T::first + T::page + 7, T::page)}));
    EXPECT_EQ(this->pages.delays.size(), 1) << "only the first page waits";
}

TYPED_TEST(PagedListTest, FirstPageShowsOnlyAfterTheDelay)
{
    TestGate delay;
    this->pages.delayGate = &delay;
    this->pages.fullCount = 5;
    // Sent without settle, so the pause stays parked.
    this->bloc->add(typename TypeParam::FullFetch{});
    // The read is already logged while the pause is parked, so the bloc starts it alongside the
    // pause, not after it.
    EXPECT_EQ(this->pages.calls.size(), 1) << "the read starts with the delay";
    // Lets queued work run. The page may be ready by now, but the state stays initial while the
    // pause is parked.
    QCoreApplication::processEvents();
    EXPECT_EQ(this->shown(), "initial");
    delay.open();
    this->settle();
    EXPECT_EQ(this->shown(), this->listOf("full", 5, 1, false));
}

TYPED_TEST(PagedListTest, LetterListRules)
{
    using T = TypeParam;
    // The cases pin these rules. A short first letter page ends the letter, but a later page ends
    // it only when empty. A letter fetch reads again at the current length even after the end. A
    // whole-list fetch extends a shown letter and stops once the letter has ended.
    const struct {
        const char *name;
        int count;
        QStringList steps;    // "L" touches the letter, "F" sends the whole-list fetch
        QStringList expectedReads;
        QString shown;
    } cases[] = {
        {"short first page ends the letter", 37, {"L"}, {"letter:А:0"}, this->listOf("letter А", 37, 1000, true)},
        {"a full first page does not", T::letterPage, {"L"}, {"letter:А:0"}, this->listOf("letter А", T::letterPage, 1000, false)},
        {"the next page is empty", T::letterPage, {"L", "L"}, {"letter:А:0", QStringLiteral("letter:А:%1").arg(T::letterPage)},
         this->listOf("letter А", T::letterPage, 1000, true)},
        {"touching again always reads once more", 37, {"L", "L", "L"}, {"letter:А:0", "letter:А:37", "letter:А:37"},
         this->listOf("letter А", 37, 1000, true)},
        {"second page of a letter", T::letterPage + 3, {"L", "L"}, {"letter:А:0", QStringLiteral("letter:А:%1").arg(T::letterPage)},
         this->listOf("letter А", T::letterPage + 3, 1000, false)},
        {"the whole-list fetch extends the letter", T::letterPage + 3, {"L", "F", "F"},
         {"letter:А:0", QStringLiteral("letter:А:%1").arg(T::letterPage), QStringLiteral("letter:А:%1").arg(T::letterPage + 3)},
         this->listOf("letter А", T::letterPage + 3, 1000, true)},
        {"the whole-list fetch stops at the letter's end", 5, {"L", "F"}, {"letter:А:0"}, this->listOf("letter А", 5, 1000, true)},
    };
    for (const auto &c : cases) {
        // A fresh bloc for each case; calls is cleared by hand because pages is not rebuilt.
        this->SetUp();
        this->pages.calls.clear();
        this->pages.letterCounts = {{"А", c.count}};
        for (const QString &step : c.steps) {
            if (step == "L")
                this->fetchLetter("А");
            else
                this->fetch();
        }
        EXPECT_EQ(this->pages.calls, c.expectedReads) << c.name;
        EXPECT_EQ(this->shown(), c.shown) << c.name;
        // The letter stays current even after whole-list fetches extended it.
        EXPECT_EQ(this->bloc->currentLetter(), std::optional<QString>("А")) << c.name;
    }
}

TYPED_TEST(PagedListTest, AnotherLetterReplacesTheList)
{
    using T = TypeParam;
    this->pages.letterCounts = {{"А", 3}, {"Б", T::letterPage + 2}};
    // Before any letter fetch the letter is std::nullopt; after Reinit it is an empty string
    // instead, as the reset tests check.
    EXPECT_EQ(this->bloc->currentLetter(), std::nullopt);
    this->fetchLetter("А");
    this->fetchLetter("Б");
    // Б replaces А's three rows instead of being added to them, and its ids start at 2000.
    EXPECT_EQ(this->shown(), this->listOf("letter Б", T::letterPage, 2000, false));
    EXPECT_EQ(this->bloc->currentLetter(), std::optional<QString>("Б"));
    this->fetchLetter("Б");
    // A short second page of two rows leaves the end flag off.
    EXPECT_EQ(this->shown(), this->listOf("letter Б", T::letterPage + 2, 2000, false));
    EXPECT_EQ(this->pages.calls, (QStringList{"letter:А:0", "letter:Б:0", QStringLiteral("letter:Б:%1").arg(T::letterPage)}));
}

TYPED_TEST(PagedListTest, FailureReplacesTheListUntilReinitialized)
{
    using T = TypeParam;
    this->pages.fullCount = 1000;
    // For Tarkun this is full:160:100, reached after the reads 0:60 and 60:100 have succeeded.
    this->pages.failOn = this->full(T::first + T::page, T::page); // the third page
    this->fetch();
    this->fetch();
    this->fetch();
    EXPECT_EQ(this->shown(), "failure");
    const auto *failure = std::get_if<typename T::Failure>(&this->bloc->state());
    ASSERT_NE(failure, nullptr);
    // No language is loaded here, so the text is the key itself.
    EXPECT_EQ(failure->message(), "failedToLoad");

    this->pages.calls.clear();
    // In the failure state a whole-list fetch makes no read at all.
    this->fetch();
    EXPECT_TRUE(this->pages.calls.isEmpty()) << "a failure is left only by a reset";
    EXPECT_EQ(this->shown(), "failure");

    // No settle after Reinit; the fetch that follows still starts at offset 0 with the first-page
    // size.
    this->bloc->add(typename T::Reinit{});
    this->fetch();
    EXPECT_EQ(this->pages.calls, QStringList{this->full(0, T::first)});
    EXPECT_EQ(this->shown(), this->listOf("full", T::first, 1, false));
    // After a reset the letter is an empty string, not std::nullopt as on a new bloc.
    EXPECT_EQ(this->bloc->currentLetter(), std::optional<QString>(QString()));
}

TYPED_TEST(PagedListTest, LetterFailureAndReset)
{
    this->pages.letterCounts = {{"А", 3}};
    this->pages.failOn = "letter:А:0";
    this->fetchLetter("А");
    EXPECT_EQ(this->shown(), "failure");
    this->pages.failOn.clear();
    // Unlike the whole-list fetch, a letter fetch reads again from the failure state and replaces
    // it.
    this->fetchLetter("А");
    EXPECT_EQ(this->shown(), this->listOf("letter А", 3, 1000, true));
    this->bloc->add(typename TypeParam::Reinit{});
    // Reinit alone, with no settle, already shows the initial state.
    EXPECT_EQ(this->shown(), "initial");
    EXPECT_EQ(this->bloc->currentLetter(), std::optional<QString>(QString()));
}

TYPED_TEST(PagedListTest, TwoFetchesAtTheSameOffsetAppendOnePage)
{
    using T = TypeParam;
    this->pages.fullCount = 1000;
    this->fetch();
    TestGate gate;
    // Parks only the first read at this offset; the second add's read of the same name finds no
    // gate.
    this->pages.gates[this->full(T::first, T::page)] = &gate;
    this->bloc->add(typename T::FullFetch{}); // held
    this->bloc->add(typename T::FullFetch{}); // the same offset, held by nothing
    // One handler left means the second read has finished and appended its page while the first is
    // still parked.
    ASSERT_TRUE(testing_support::waitUntil([&] { return this->bloc->runningHandlers() == 1; }));
    EXPECT_EQ(this->shown(), this->listOf("full", T::first + T::page, 1, false));
    gate.open();
    this->settle();
    // When the parked page arrives the list already holds first + page rows, so its rows are not
    // added again.
    EXPECT_EQ(this->shown(), this->listOf("full", T::first + T::page, 1, false)) << "no row twice";
    EXPECT_EQ(this->pages.calls.count(this->full(T::first, T::page)), 2);
    this->fetch();
    // The next read starts at offset first + page, so the list grows by exactly one more page.
    EXPECT_EQ(this->shown(), this->listOf("full", T::first + 2 * T::page, 1, false));
}

TYPED_TEST(PagedListTest, SlowPageOfOneLetterNeverJoinsAnother)
{
    using T = TypeParam;
    this->pages.letterCounts = {{"А", T::letterPage + 5}, {"Б", 4}};
    this->fetchLetter("А");
    TestGate gate;
    // Parks A's second page, the read at offset letterPage.
    this->pages.gates[QStringLiteral("letter:А:%1").arg(T::letterPage)] = &gate;
    this->bloc->add(typename T::LetterFetch{"А"}); // the second page of А, held
    this->fetchLetterWhileBusy("Б");
    EXPECT_EQ(this->shown(), this->listOf("letter Б", 4, 2000, true));
    gate.open();
    this->settle();
    // A's late page is dropped rather than added to B's four rows.
    EXPECT_EQ(this->shown(), this->listOf("letter Б", 4, 2000, true));
    EXPECT_EQ(this->bloc->currentLetter(), std::optional<QString>("Б"));
}

TYPED_TEST(PagedListTest, TheLetterTouchedLastIsShown)
{
    this->pages.letterCounts = {{"А", 3}, {"Б", 4}};
    TestGate gate;
    // Parks A's first page, so B's read finishes before it.
    this->pages.gates["letter:А:0"] = &gate;
    this->bloc->add(typename TypeParam::LetterFetch{"А"}); // held
    this->fetchLetterWhileBusy("Б");
    gate.open();
    this->settle();
    // A's late first page does not replace B's list.
    EXPECT_EQ(this->shown(), this->listOf("letter Б", 4, 2000, true));
    EXPECT_EQ(this->bloc->currentLetter(), std::optional<QString>("Б"));
}

TYPED_TEST(PagedListTest, ResetWhileAPageIsReadDropsThatPage)
{
    using T = TypeParam;
    this->pages.fullCount = 1000;
    this->fetch();
    TestGate gate;
    this->pages.gates[this->full(T::first, T::page)] = &gate;
    this->bloc->add(typename T::FullFetch{}); // held
    // Sent while the second page is parked; the reset shows at once.
    this->bloc->add(typename T::Reinit{});
    EXPECT_EQ(this->shown(), "initial");
    gate.open();
    ASSERT_TRUE(testing_support::waitUntil([&] { return this->bloc->runningHandlers() == 0; }));
    // The late page is dropped, not shown over the reset.
    EXPECT_EQ(this->shown(), "initial");
}

TEST(CustomWordBloc, LoadsEveryTimeAndKeepsTheListOnFailure)
{
    int reads = 0;
    bool fail = false;
    // Each read raises reads and uses it as the word's id, so a test can tell which load a shown
    // word came from. With fail set it throws before building anything.
    auto source = [&]() -> QCoro::Task<CustomWordBloc::CustomWords> {
        ++reads;
        if (fail)
            throw std::runtime_error("read failed");
        auto word = std::make_shared<CustomWord>();
        word->setId(reads);
        word->setWord("дош");
        co_return CustomWordBloc::CustomWords{word};
    };
    CustomWordBloc bloc(source);
    int emitted = 0;
    // Counts the states told to listeners.
    bloc.listen(&bloc, [&](const CustomWordStatePtr &) { ++emitted; });
    EXPECT_NE(dynamic_cast<const CustomWordInitial *>(bloc.state().get()), nullptr);

    bloc.add(LoadCustomWords{});
    ASSERT_TRUE(testing_support::waitUntil([&] { return bloc.runningHandlers() == 0; }));
    EXPECT_NE(dynamic_cast<const CustomWordLoaded *>(bloc.state().get()), nullptr);
    ASSERT_EQ(bloc.customWords().size(), 1u);
    EXPECT_EQ(bloc.customWords()[0]->id(), 1);

    bloc.add(LoadCustomWords{});
    ASSERT_TRUE(testing_support::waitUntil([&] { return bloc.runningHandlers() == 0; }));
    EXPECT_EQ(emitted, 2) << "each load is told, even when it ends alike";
    EXPECT_EQ(bloc.customWords()[0]->id(), 2);

    fail = true;
    bloc.add(LoadCustomWords{});
    ASSERT_TRUE(testing_support::waitUntil([&] { return bloc.runningHandlers() == 0; }));
    // A failed read gives the failure state, while customWords() still holds the word from the
    // second load.
    EXPECT_NE(dynamic_cast<const CustomWordFailure *>(bloc.state().get()), nullptr);
    ASSERT_EQ(bloc.customWords().size(), 1u) << "the previous list stays";
    EXPECT_EQ(bloc.customWords()[0]->id(), 2);
    // Three loads made three reads, so no load was skipped or served twice.
    EXPECT_EQ(reads, 3);
}

} // namespace
