// Cost of a channel round trip and of the value codec on a typical reply.
#include "engine/method_channel.h"
#include "engine/task_helpers.h"
#include "engine/value_codec.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

namespace {

// One entry shaped like a reply's: an integer, two non-ASCII strings built from it (one holding
// markup) and a list of two strings, so the codec meets each of these kinds.
QVariantMap sampleEntry(int i)
{
    return {{QStringLiteral("id"), i},
            {QStringLiteral("word"), QStringLiteral("дош %1").arg(i)},
            {QStringLiteral("translation"), QStringLiteral("<b>слово</b> перевод номер %1").arg(i)},
            {QStringLiteral("tags"), QVariantList{QStringLiteral("a"), QStringLiteral("b")}}};
}

void BM_CodecRoundTrip(benchmark::State &state)
{
    QVariantList page;
    // The page of range(0) entries is built once, outside the timed loop, so only encoding and
    // decoding are measured.
    for (int i = 0; i < state.range(0); ++i)
        page << sampleEntry(i);
    for (auto _ : state) {
        // Each iteration times both directions; the decoded value goes to DoNotOptimize so the
        // decode is not dropped.
        QByteArray bytes = engine::encodeValue(page);
        benchmark::DoNotOptimize(engine::decodeValue(bytes));
    }
    // Items are entries, so the reported rate is per entry: with Arg(50) over 1000 iterations,
    // 50,000 items.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CodecRoundTrip)->Arg(1)->Arg(50)->Arg(500);

void BM_MethodChannelCall(benchmark::State &state)
{
    engine::BinaryMessenger messenger;
    engine::MethodChannel channel(QStringLiteral("bench/echo"), &messenger);
    // The handler hands the arguments straight back, so a call times the channel's trip and not
    // any work.
    channel.setMethodCallHandler([](engine::MethodCall call) -> QCoro::Task<QVariant> { co_return call.arguments; });
    const QVariant args = sampleEntry(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(engine::waitFor(channel.invokeMethod(QStringLiteral("echo"), args)));
}
BENCHMARK(BM_MethodChannelCall);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
