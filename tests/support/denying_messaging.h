// The messaging channel answering every permission question with "denied" and recording
// each method asked; the real plug-in is registered again when it goes.
#pragma once

#include "engine/engine.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"
#include "plugins/firebase_messaging/firebase_messaging_plugin.h"
#include "tests/support/test_support.h"

#include <QStringList>

namespace testing_support {

class DenyingMessaging {
public:
    DenyingMessaging()
    {
        engine::MethodChannel(channels::kMessaging).setMethodCallHandler([this](engine::MethodCall call) -> QCoro::Task<QVariant> {
            calls << call.method;
            co_return QVariantMap{{QStringLiteral("authorizationStatus"), QStringLiteral("denied")}};
        });
    }
    ~DenyingMessaging()
    {
        auto *registry = testing_support::programRegistry();
        plugins::FirebaseMessagingPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("FirebaseMessagingPlugin")));
    }
    DenyingMessaging(const DenyingMessaging &) = delete;
    DenyingMessaging &operator=(const DenyingMessaging &) = delete;

    QStringList calls;
};

} // namespace testing_support
