/*
 * Serves the callable-functions channel: each "call" message names a function and a region, and is
 * run on the functions back end as the signed-in session's caller. A FunctionsError from the back
 * end is turned into a PlatformException with the same code and message. Other exceptions pass
 * through as they are.
 */
#include "plugins/cloud_functions/cloud_functions_plugin.h"

#include "backend/documents/document_store.h"
#include "backend/functions/functions_service.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

namespace plugins {
namespace {

using backend::functions::FunctionsError;
using backend::functions::FunctionsService;

QCoro::Task<QVariant> callFunction(FunctionsService *service, engine::MethodCall call)
{
    // Any other method gets the not-implemented answer. Name and region must be non-empty text, so
    // bad arguments fail with invalid-argument before the back end is reached.
    if (call.method != QLatin1String("call"))
        throw engine::NotImplemented();
    const QString name = requireString(call, QStringLiteral("name"));
    const QString region = requireString(call, QStringLiteral("region"));
    // The caller is the signed-in session, never anything the payload says.
    QCoro::Task<QVariant> task = service->call(region, name, call.argument(QStringLiteral("data")), backend::documents::DocumentStore::currentCaller());
    QVariant result = co_await std::move(task);
    co_return result;
}

} // namespace

void CloudFunctionsPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    // The service's address is captured by the handler below, so the installed back end must stay
    // alive as long as the channel answers.
    FunctionsService *service = &backend::functions::installBackEnd();
    engine::MethodChannel(channels::kCloudFunctions, registrar->messenger()).setMethodCallHandler([service](engine::MethodCall call) -> QCoro::Task<QVariant> {
        // The try covers the awaited task, so a FunctionsError thrown while the function runs is
        // also translated, not just one thrown before the first suspension.
        try {
            QCoro::Task<QVariant> task = callFunction(service, std::move(call));
            QVariant result = co_await std::move(task);
            co_return result;
        } catch (const FunctionsError &error) {
            throw engine::PlatformException(error.code(), error.message());
        }
    });
}

} // namespace plugins
