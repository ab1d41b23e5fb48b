/*
 * Runs a callable function over the platform channel and races it against a timer. call() makes a
 * shared CallState, arms a single-shot timer on it and starts runCall detached. Whichever of the
 * answer or the timer reaches settle first decides the outcome, and later settle calls are
 * ignored. call() then waits for the state's done signal if it has not already settled, and turns
 * a time-out or a channel error into FirebaseFunctionsException.
 */
#include "packages/cloud_functions/cloud_functions.h"

#include "engine/method_channel.h"
#include "engine/task_helpers.h"
#include "plugins/channel_names.h"

#include <QTimer>
#include <QVariantMap>
#include <memory>

#include <qcoro/qcorosignal.h>

namespace cloud_functions {
namespace {

QVariantMap request(const QString &name, const QString &region, const QVariant &data)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("region"), region}, {QStringLiteral("data"), data}};
}

// The coroutine keeps its own shared_ptr to the state, so an answer arriving after the time-out
// still has somewhere to write. That late settle returns early and wakes nobody.
QCoro::Task<> runCall(std::shared_ptr<detail::CallState> state, QVariantMap arguments)
{
    try {
        QCoro::Task<QVariant> task = engine::MethodChannel(channels::kCloudFunctions).invokeMethod(QStringLiteral("call"), arguments);
        QVariant value = co_await std::move(task);
        state->result = std::move(value);
    } catch (...) {
        state->error = std::current_exception();
    }
    state->settle();
}

} // namespace

HttpsCallable::HttpsCallable(QString name, QString region, HttpsCallableOptions options)
    : m_name(std::move(name))
    , m_region(std::move(region))
    , m_options(options)
{
}

QCoro::Task<HttpsCallableResult> HttpsCallable::call(QVariant data) const
{
    auto state = std::make_shared<detail::CallState>();
    // The lambda holds a copy of the state, so the state lives until the timer fires. It marks a
    // time-out only if the answer has not settled the call first.
    QTimer::singleShot(m_options.timeout, state.get(), [state] {
        if (!state->settled) {
            state->timedOut = true;
            state->settle();
        }
    });
    engine::startDetached(runCall(state, request(m_name, m_region, data)), QStringLiteral("callable ") + m_name);
    // A call that settled before this point has already emitted done, so waiting for the signal
    // then would never resume.
    if (!state->settled)
        co_await qCoro(state.get(), &detail::CallState::done);
    if (state->timedOut)
        throw FirebaseFunctionsException(QStringLiteral("deadline-exceeded"), QStringLiteral("DEADLINE_EXCEEDED"));
    // Only these two channel exceptions are translated. Any other stored exception leaves call()
    // unchanged.
    try {
        if (state->error)
            std::rethrow_exception(state->error);
    } catch (const engine::PlatformException &e) {
        throw FirebaseFunctionsException(e.code(), e.message(), e.details());
    } catch (const engine::MissingPluginException &e) {
        throw FirebaseFunctionsException(QStringLiteral("unavailable"), QString::fromUtf8(e.what()));
    }
    HttpsCallableResult result;
    result.data = state->result.value_or(QVariant());
    co_return result;
}

// Nothing is cached: each call builds a new object holding only the region.
FirebaseFunctions FirebaseFunctions::instanceFor(QString region)
{
    return FirebaseFunctions(std::move(region));
}

HttpsCallable FirebaseFunctions::httpsCallable(QString name, HttpsCallableOptions options) const
{
    return HttpsCallable(std::move(name), m_region, options);
}

} // namespace cloud_functions
