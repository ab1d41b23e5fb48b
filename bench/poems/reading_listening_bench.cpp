// Reading and listening: a text of 20,000 and of 100,000 words pasted into the text
// translator and read word by word (from the paste press, through the mode press, until
// the read mode holds every word: the longest event the UI thread handled; then the read
// mode scrolled through the whole text: the longest event again; and the resident memory
// it took and what of it stays once the page is closed), and a poem's recording
// already in the player's cache starting to play again (from the play press to the audio
// player reporting that it plays and to its position moving), through the real audio
// player plug-in and the embedded storage.
#include "backend/storage/storage_service.h"
#include "bench/event_timing.h"
#include "bench/screen_bench_main.h"
#include "bench/bench_loop.h"
#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "engine/task_helpers.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/poems/player_widget.h"
#include "lib/core/widgets/icon_button.h"
#include "lib/text_translator/clickable_text_view.h"
#include "lib/text_translator/text_translator_screen.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/http/download_to_file.h"
#include "packages/localization/localization.h"
#include "plugins/audio_player/audio_player_plugin.h"
#include "plugins/connectivity/connectivity_plugin.h"
#include "plugins/firebase_storage/firebase_storage_plugin.h"
#include "plugins/path_provider/path_provider_plugin.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include <malloc.h>

using backend::documents::Caller;
using bench_support::residentMegabytes;
using bench_support::timing;

namespace {

using bench_support::settle;
using bench_support::spinUntil;

double since(const QElapsedTimer &clock)
{
    return double(clock.nsecsElapsed()) / 1e6;
}

// The application's root for a page: the theme holder and its style over the page, shown.
struct ThemedRoot {
    std::unique_ptr<bloc::BlocProvider> root;

    explicit ThemedRoot(QWidget *page)
    {
        bloc::ProviderRegistry registry;
        registry.provide<ThemeCubit>();
        root = std::make_unique<bloc::BlocProvider>(std::move(registry));
        applyAppTheme(root->registry().lookup<ThemeCubit>(), root.get());
        root->setChild(page);
        root->resize(900, 1000);
        root->show();
        settle();
    }
};

// Words of Chechen, 13 to a line, with commas and stops as a pasted text has: the pool's
// words with a number each, so that a long text has thousands of distinct words (one in
// five of them new), as a book has.
QString longText(int words)
{
    const QStringList pool{QStringLiteral("малх"), QStringLiteral("лам,"), QStringLiteral("хьун"), QStringLiteral("дитт."),
                           QStringLiteral("седа"), QStringLiteral("зезаг"), QStringLiteral("бӀаьрг"), QStringLiteral("корта")};
    QString text;
    for (int i = 0; i < words; ++i) {
        const QString &w = pool[i % pool.size()];
        const QString word = i % 5 == 0 ? w + QString::number(i / 5) : w;
        text += word + (i % 13 == 12 ? QStringLiteral("\n") : QStringLiteral(" "));
    }
    return text;
}

// A press of the button as the loop delivers it: one event, timed like the others.
void press(QAbstractButton *button)
{
    QMetaObject::invokeMethod(button, &QAbstractButton::click, Qt::QueuedConnection);
}

// A translator given a short text: pasted, read, scrolled through and closed, untimed.
void readShortText()
{
    const QString kept = QApplication::clipboard()->text();
    QApplication::clipboard()->setText(longText(200));
    auto *page = new TextTranslator;
    auto root = std::make_unique<ThemedRoot>(page);
    press(page->pasteButton());
    spinUntil([&] { return !page->isPasting() && !page->field()->document()->isEmpty(); });
    press(page->modeButton());
    spinUntil([&] { return page->wordView() && page->wordView()->flow()->isComplete(); });
    QScrollBar *bar = page->wordView()->flow()->verticalScrollBar();
    while (bar->value() < bar->maximum()) {
        bar->setValue(bar->value() + 120);
        QCoreApplication::processEvents();
    }
    root.reset();
    settle();
    QApplication::clipboard()->setText(kept);
}

// Each iteration: a fresh translator; the long text pasted with its button and read with
// the mode button, every event run until the read mode holds every word (the longest
// event from the paste press to there); then the read mode scrolled from top to bottom
// in steps of 120 (a wheel notch), each step's events run, counting how often the thread
// waited for another or gave way to one and the pages of memory it touched for the first
// time; then the page closed. The resident memory is read before the page opens and after
// it has gone: what stays, of it the pages of files (the program's code and its fonts,
// read in once), and what each page after the first leaves; and, beside it, what a page
// given a short text leaves after it, read before the first long one (what the first
// page of any text leaves, not its own text's).
void BM_TranslatorLongPaste(benchmark::State &state)
{
    const int wordsPasted = int(state.range(0));
    QApplication::clipboard()->setText(longText(wordsPasted));
    double toRead = 0, toReadWall = 0, toReadTotal = 0, longestCpu = 0, longestWall = 0;
    int steps = 0, over4 = 0, words = 0, longestStep = 0;
    long scrollSwitches = 0, scrollFaults = 0;
    QString heldBy, readHeldBy;
    std::vector<double> stepTimes;
    // The events over 4 ms are listed by what they were and when (pasting, reading,
    // scrolling; LUMIVAR_BENCH_SLOW_MS lists shorter ones too); LUMIVAR_BENCH_DETAIL lists
    // each of them with the events it sent in turn that took a quarter of a millisecond
    // or more, and what the thread spent it on. LUMIVAR_BENCH_REFERENCE times a fixed
    // piece of work after each scroll step, outside the events: how often the machine
    // alone makes the same work take long.
    const double listFrom = qEnvironmentVariableIsSet("LUMIVAR_BENCH_SLOW_MS") ? std::max(0.001, qEnvironmentVariable("LUMIVAR_BENCH_SLOW_MS").toDouble()) : 4.0;
    const bool detail = qEnvironmentVariableIsSet("LUMIVAR_BENCH_DETAIL");
    const bool reference = qEnvironmentVariableIsSet("LUMIVAR_BENCH_REFERENCE");
    std::vector<bench_support::SlowEvent> slow;
    std::vector<bench_support::TimingApplication::WallOnly> wallOnly;
    std::vector<double> referenceTimes;
    if (reference)
        bench_support::referenceWork();
    settle();
    // The allocator hands back what is free before each reading: what stays is held.
    malloc_trim(0);
    const double before = residentMegabytes();
    const double filesBefore = residentMegabytes(true);
    readShortText();
    malloc_trim(0);
    const double leftByShortText = residentMegabytes() - before;
    double most = before, afterClose = 0, filesAfterClose = 0;
    std::vector<double> leftEach;
    for (auto _ : state) {
        auto *page = new TextTranslator;
        auto root = std::make_unique<ThemedRoot>(page);
        settle();
        timing()->reset();
        (void)timing()->takeLongestBy();
        timing()->takeSlow();
        timing()->recordSlowerThan(listFrom);
        timing()->recordDetails(detail);
        timing()->setPhase(QStringLiteral("paste"));
        QElapsedTimer clock;
        clock.start();
        press(page->pasteButton());
        if (!spinUntil([&] { return page->field()->document()->characterCount() > wordsPasted * 4; })) {
            state.SkipWithError("nothing pasted");
            break;
        }
        timing()->setPhase(QStringLiteral("read mode"));
        press(page->modeButton());
        if (!spinUntil([&] { return page->isReadMode() && page->wordView() && page->wordView()->flow()->wordCount() == wordsPasted; })) {
            state.SkipWithError("no read mode");
            break;
        }
        _WordFlowView *flow = page->wordView()->flow();
        // Its first frame painted.
        spinUntil([&] { return flow->contentHeight() > 0; });
        QCoreApplication::processEvents();
        const double total = since(clock);
        toReadTotal = std::max(toReadTotal, total);
        state.SetIterationTime(total / 1e3);
        if (timing()->longestCpu() > toRead)
            readHeldBy = timing()->takeLongestBy();
        toRead = std::max(toRead, timing()->takeLongest());
        toReadWall = std::max(toReadWall, timing()->takeLongestWall());
        timing()->recordSlowerThan(0);
        const std::vector<bench_support::SlowEvent> reading = timing()->takeSlow();
        slow.insert(slow.end(), reading.begin(), reading.end());

        words = flow->wordCount();
        QScrollBar *bar = flow->verticalScrollBar();
        if (bar->maximum() <= 0) {
            state.SkipWithError("the read mode does not scroll");
            break;
        }
        settle();
        timing()->reset();
        (void)timing()->takeLongestBy();
        timing()->takeSlow();
        (void)timing()->takeWallOnly();
        timing()->recordSlowerThan(listFrom);
        timing()->recordDetails(detail);
        timing()->setPhase(QStringLiteral("scroll"));
        const bench_support::ThreadUsage scrollFrom = bench_support::ThreadUsage::now();
        while (bar->value() < bar->maximum()) {
            bar->setValue(bar->value() + 120);
            QCoreApplication::processEvents();
            if (reference)
                referenceTimes.push_back(bench_support::referenceWork());
            ++steps;
            const double step = timing()->takeLongest();
            stepTimes.push_back(step);
            if (step > 4.0)
                ++over4;
            const QString by = timing()->takeLongestBy();
            if (step > longestCpu) {
                longestCpu = step;
                heldBy = by;
                longestStep = int(bar->value() / 120);
            }
            longestWall = std::max(longestWall, timing()->takeLongestWall());
        }
        const bench_support::ThreadUsage scrolled = bench_support::ThreadUsage::now() - scrollFrom;
        scrollSwitches += scrolled.waited + scrolled.preempted;
        scrollFaults += scrolled.minorFaults + scrolled.majorFaults;
        timing()->recordSlowerThan(0);
        timing()->recordDetails(false);
        timing()->setPhase(QString());
        const std::vector<bench_support::SlowEvent> taken = timing()->takeSlow();
        slow.insert(slow.end(), taken.begin(), taken.end());
        const auto wallTaken = timing()->takeWallOnly();
        wallOnly.insert(wallOnly.end(), wallTaken.begin(), wallTaken.end());
        most = std::max(most, residentMegabytes());
        root.reset();
        settle();
        malloc_trim(0);
        leftEach.push_back(residentMegabytes() - before);
        afterClose = std::max(afterClose, leftEach.back());
        filesAfterClose = std::max(filesAfterClose, residentMegabytes(true) - filesBefore);
    }
    state.counters["words"] = words;
    state.counters["paste_to_read_ms"] = toReadTotal;
    state.counters["paste_to_read_longest_event_cpu_ms"] = toRead;
    state.counters["paste_to_read_longest_event_wall_ms"] = toReadWall;
    state.counters["scroll_longest_event_cpu_ms"] = longestCpu;
    state.counters["scroll_longest_event_wall_ms"] = longestWall;
    state.counters["scroll_steps"] = steps;
    state.counters["scroll_steps_over_4ms"] = over4;
    if (!stepTimes.empty()) {
        std::sort(stepTimes.begin(), stepTimes.end());
        state.counters["scroll_step_median_cpu_ms"] = stepTimes[stepTimes.size() / 2];
        state.counters["scroll_step_p99_cpu_ms"] = stepTimes[stepTimes.size() * 99 / 100];
    }
    state.counters["scroll_longest_at_step"] = longestStep;
    if (!referenceTimes.empty()) {
        std::sort(referenceTimes.begin(), referenceTimes.end());
        state.counters["reference_median_ms"] = referenceTimes[referenceTimes.size() / 2];
        state.counters["reference_longest_ms"] = referenceTimes.back();
        state.counters["reference_over_4ms"] = double(std::count_if(referenceTimes.begin(), referenceTimes.end(), [](double t) { return t > 4.0; }));
    }
    if (detail) {
        // Events long only in wall time, and of them those in which the processor was
        // taken from the thread (the machine's doing).
        state.counters["scroll_wall_only_over_4ms"] = double(wallOnly.size());
        state.counters["scroll_wall_only_taken_away"] = double(std::count_if(wallOnly.begin(), wallOnly.end(), [](const auto &e) { return e.preempted > 0; }));
    }
    if (!slow.empty())
        fprintf(stderr, "%d words, events listed:\n%s", wordsPasted, qPrintable(bench_support::TimingApplication::summary(slow)));
    if (!slow.empty() && detail)
        fprintf(stderr, "each of them:\n%s", qPrintable(bench_support::TimingApplication::details(slow)));
    state.counters["resident_growth_open_mb"] = most - before;
    state.counters["resident_left_after_close_mb"] = afterClose;
    state.counters["resident_left_files_mb"] = filesAfterClose;
    state.counters["resident_left_by_a_short_text_mb"] = leftByShortText;
    if (leftEach.size() > 1)
        state.counters["resident_left_per_later_page_mb"] = (leftEach.back() - leftEach.front()) / double(leftEach.size() - 1);
    state.counters["scroll_thread_switches"] = double(scrollSwitches);
    state.counters["scroll_page_faults"] = double(scrollFaults);
    state.SetLabel(("longest before reading: " + readHeldBy + "; longest scroll event: " + heldBy).toStdString());
}
BENCHMARK(BM_TranslatorLongPaste)->Arg(20000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

QByteArray seedRecording()
{
    QFile file(QDir(QStringLiteral(LUMIVAR_SEED_RECORDINGS_DIR)).filePath(QStringLiteral("seedPoemLam.wav")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The embedded storage holding the recording, and the player's plug-ins on the engine's
// channels, as the program has them.
struct Listening {
    QTemporaryDir data;
    QTemporaryDir cache;
    backend::storage::StorageService storage{data.path(), QStringLiteral("lumivar-bench.invalid")};
    engine::BasicPluginRegistry registry{engine::Engine::instance()->messenger(), nullptr};
    QString url;

    Listening()
    {
        http::setStorageBucket(storage.bucket());
        plugins::AudioPlayerPlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("AudioPlayerPlugin")));
        plugins::ConnectivityPlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("ConnectivityPlugin")));
        plugins::PathProviderPlugin::registerWithRegistrar(registry.registrarForPlugin(QStringLiteral("PathProviderPlugin")));
        plugins::FirebaseStoragePlugin::registerWithStorage(registry.registrarForPlugin(QStringLiteral("FirebaseStoragePlugin")), &storage);
        const QByteArray wav = seedRecording();
        if (wav.size() <= 44)
            return;
        const QString path = QStringLiteral("poems/seedPoemLam.wav");
        engine::waitFor(storage.putData(path, wav, Caller::server()));
        url = engine::waitFor(storage.downloadUrl(path, Caller::server()));
    }
};

// The first press fetches the recording into the cache (not timed); then each iteration
// presses play on the cached copy, waits for the audio player to report playing and its
// position to move, and stops it again (not timed).
void BM_CachedRecordingStartsToPlay(benchmark::State &state)
{
    Listening listening;
    if (listening.url.isEmpty()) {
        state.SkipWithError("the build made no seed recordings (espeak-ng missing)");
        return;
    }
    PlayerWidget::Seams seams = PlayerWidget::defaultSeams();
    const QString cacheDir = listening.cache.path();
    seams.cacheDirectory = [cacheDir]() -> QCoro::Task<QString> { co_return cacheDir; };
    int downloads = 0;
    auto real = seams.download;
    seams.download = [&downloads, real](QString url, QString path) -> QCoro::Task<qint64> {
        ++downloads;
        QCoro::Task<qint64> fetching = real(std::move(url), std::move(path));
        const qint64 size = co_await std::move(fetching);
        co_return size;
    };
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    auto *player = new PlayerWidget(listening.url, QStringLiteral("Лаьмнаш"), audioplayers::PlayerMode::mediaPlayer, page, seams);
    layout->addWidget(player);
    layout->addStretch(1);
    ThemedRoot root(page);

    auto stop = [&] {
        player->stopButton()->click();
        return spinUntil([&] { return player->state() == PlayerWidget::State::stopped && !player->isStarting(); });
    };
    // The first play: the copy is fetched.
    player->playButton()->click();
    if (!spinUntil([&] { return player->audioPlayer()->state() == audioplayers::PlayerState::playing; }) || !stop()) {
        state.SkipWithError("the first play did not start");
        return;
    }
    settle();

    QElapsedTimer clock;
    double moved = -1;
    QObject::connect(player->audioPlayer(), &audioplayers::AudioPlayer::positionChanged, player, [&](qint64 ms) {
        if (moved < 0 && ms > 0 && clock.isValid())
            moved = since(clock);
    });
    double longestReported = 0, longestMoved = 0, longestEvent = 0, movedSum = 0;
    for (auto _ : state) {
        moved = -1;
        timing()->reset();
        clock.start();
        player->playButton()->click();
        if (!spinUntil([&] { return player->audioPlayer()->state() == audioplayers::PlayerState::playing; }, 10000)) {
            state.SkipWithError("the cached copy did not play");
            break;
        }
        const double reported = since(clock);
        if (!spinUntil([&] { return moved >= 0; }, 10000)) {
            state.SkipWithError("the position did not move");
            break;
        }
        state.SetIterationTime(reported / 1e3);
        longestReported = std::max(longestReported, reported);
        longestMoved = std::max(longestMoved, moved);
        movedSum += moved;
        longestEvent = std::max(longestEvent, timing()->longestCpu());
        clock.invalidate();
        if (!stop()) {
            state.SkipWithError("the player did not stop");
            break;
        }
        settle();
    }
    state.counters["press_to_playing_ms_max"] = longestReported;
    state.counters["press_to_position_moving_ms_max"] = longestMoved;
    state.counters["press_to_position_moving_ms_mean"] = state.iterations() ? movedSum / double(state.iterations()) : 0;
    state.counters["longest_event_cpu_ms"] = longestEvent;
    state.counters["downloads"] = downloads;
}
BENCHMARK(BM_CachedRecordingStartsToPlay)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char **argv)
{
    return bench_support::runScreenBenchmarks(argc, argv);
}
