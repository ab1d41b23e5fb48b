// From the keystroke that completes a query to the painted result sections of the
// dictionary screen, over synthetic dictionaries of 100k entries per source
// ("LUMIVAR_BENCH_SIZES" picks others). The quiet time of the field is ended at once
// after the last key, so the figure is what the user waits beyond the fixed 350 ms.
// Each run also reports the median and the 99th percentile, and the time of the same
// road back to the dictionary list after the field is emptied.
#include "bench/dictionary/installed_dictionary.h"
#include "engine/task_helpers.h"
#include "lib/core/theme/theme_cubit.h"
#include "lib/core/theme/theme_style.h"
#include "lib/core/utils/globals.h"
#include "lib/dictionnaries/orlevant_dozazo/bloc/orlevant_bloc.h"
#include "lib/dictionnaries/proverbs_dozazo/bloc/proverb_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/custom_word_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/dunhaver_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/screen/dozazo_screen.h"
#include "lib/dictionnaries/tarkun_dozazo/search_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/tarkun_bloc.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/sliver_list_section.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/word_tab_list.h"
#include "packages/bloc/bloc_provider.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QThread>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

// The quiet time, ended by the benchmark itself.
class ImmediateTimer : public SearchQuietTimer {
public:
    explicit ImmediateTimer(std::function<void()> **pending)
        : m_pending(pending)
    {
    }
    void start(std::chrono::milliseconds, std::function<void()> onTimeout) override
    {
        m_callback = std::move(onTimeout);
        *m_pending = &m_callback;
    }
    void cancel() override
    {
        if (*m_pending == &m_callback)
            *m_pending = nullptr;
    }
    bool isActive() const override { return *m_pending == &m_callback; }
    ~ImmediateTimer() override { cancel(); }

private:
    std::function<void()> **m_pending;
    std::function<void()> m_callback;
};

bool spinUntil(const std::function<bool()> &condition)
{
    QDeadlineTimer deadline(30000);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

void typeKey(QWidget *widget, QChar c)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

void BM_KeystrokeToPaintedResults(benchmark::State &state)
{
    const bench::SyntheticDictionary &d = bench::installedDictionary(int(state.range(0)));
    bloc::ProviderRegistry registry;
    registry.provide<TarkunWordBloc>();
    registry.provide<DunhaverWordBloc>();
    registry.provide<SearchWordBloc>();
    registry.provide<CustomWordBloc>();
    registry.provide<ThemeCubit>();
    registry.provide<OrlevantBloc>();
    registry.provide<ProverbBloc>();
    bloc::BlocProvider root(std::move(registry));
    applyAppTheme(root.registry().lookup<ThemeCubit>(), &root);
    auto *navigator = new router::RootNavigator;
    Globals::navKey().attach(navigator);
    root.setChild(navigator);
    navigator->pushPage(new QWidget, QStringLiteral("/"));
    std::function<void()> *pending = nullptr;
    DozazoPage::Seams seams;
    seams.makeTimer = [&pending] { return std::make_unique<ImmediateTimer>(&pending); };
    auto *page = new DozazoPage(std::nullopt, std::move(seams));
    navigator->pushPage(page, QStringLiteral("/dictionary"));
    root.resize(1000, 760);
    root.show();
    auto *search = root.registry().lookup<SearchWordBloc>();
    auto *tab = page->tabPage(0)->findChild<WordTabList *>();
    spinUntil([&] { return tab->shows() == WordTabList::Shows::List; });

    std::mt19937 random(5);
    std::uniform_int_distribution<int> pick(0, int(d.headwords.size()) - 1);
    std::vector<double> toResults, backToList;
    QElapsedTimer clock;
    for (auto _ : state) {
        const QString query = d.headwords.at(pick(random));
        state.PauseTiming();
        page->searchField()->setFocus();
        for (int i = 0; i + 1 < query.size(); ++i)
            typeKey(page->searchField(), query.at(i));
        state.ResumeTiming();

        clock.start();
        typeKey(page->searchField(), query.back());
        if (pending)
            (*pending)();
        if (!spinUntil([&] { return tab->shows() == WordTabList::Shows::Results || tab->shows() == WordTabList::Shows::NothingFound; })
            || !spinUntil([&] { return search->runningHandlers() == 0; })) {
            state.SkipWithError("no result shown");
            break;
        }
        root.repaint();
        toResults.push_back(double(clock.nsecsElapsed()) / 1e6);

        state.PauseTiming();
        clock.start();
        page->searchField()->clear();
        spinUntil([&] { return tab->shows() == WordTabList::Shows::List; });
        root.repaint();
        backToList.push_back(double(clock.nsecsElapsed()) / 1e6);
        state.ResumeTiming();
    }
    state.counters["median_ms"] = percentile(toResults, 0.5);
    state.counters["p99_ms"] = percentile(toResults, 0.99);
    state.counters["clear_to_list_median_ms"] = percentile(backToList, 0.5);
    Globals::navKey().attach(nullptr);
}

void sizes(benchmark::internal::Benchmark *b)
{
    const QString env = qEnvironmentVariable("LUMIVAR_BENCH_SIZES");
    if (env.isEmpty()) {
        b->Arg(100000);
        return;
    }
    for (const QString &part : env.split(QLatin1Char(','), Qt::SkipEmptyParts))
        b->Arg(part.trimmed().toInt());
}

BENCHMARK(BM_KeystrokeToPaintedResults)->Apply(sizes)->Unit(benchmark::kMillisecond)->Iterations(40);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    try {
        engine::waitFor(localization::Localization::instance()->setLocale(QStringLiteral("en")));
    } catch (const std::exception &e) {
        qWarning() << "texts not loaded (set LUMIVAR_ASSETS_DIR):" << e.what();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
