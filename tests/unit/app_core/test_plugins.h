// The real native halves the clients under test talk to, on the engine's messenger.
#pragma once

#include "engine/engine.h"
#include "engine/plugin_registry.h"
#include "plugins/firebase_core/firebase_core_plugin.h"
#include "plugins/path_provider/path_provider_plugin.h"
#include "plugins/shared_preferences/shared_preferences_plugin.h"
#include "plugins/url_launcher/url_launcher_plugin.h"
#include "tests/support/test_support.h"

#include <QList>
#include <QUrl>

namespace app_core_test {

// Links the url launcher would have opened.
inline QList<QUrl> &openedUrls()
{
    static QList<QUrl> urls;
    return urls;
}

// Registers the plug-ins once per test program; a new preferences store is read from
// its file each time freshPreferences() is called.
inline engine::BasicPluginRegistry &registry()
{
    static engine::BasicPluginRegistry *r = [] {
        auto *reg = testing_support::programRegistry();
        plugins::FirebaseCorePlugin::registerWithRegistrar(reg->registrarForPlugin(QStringLiteral("FirebaseCorePlugin")));
        plugins::PathProviderPlugin::registerWithRegistrar(reg->registrarForPlugin(QStringLiteral("PathProviderPlugin")));
        plugins::SharedPreferencesPlugin::registerWithRegistrar(reg->registrarForPlugin(QStringLiteral("SharedPreferencesPlugin")));
        plugins::UrlLauncherPlugin::registerWithRegistrar(reg->registrarForPlugin(QStringLiteral("UrlLauncherPlugin")),
                                                          [](const QUrl &url) {
                                                              openedUrls() << url;
                                                              return true;
                                                          });
        return reg;
    }();
    return *r;
}

// A preferences store restarted from its file (as at a new start of the program).
inline void restartPreferences()
{
    registry();
    engine::BasicPluginRegistry fresh(engine::Engine::instance()->messenger(), nullptr);
    plugins::SharedPreferencesPlugin::registerWithRegistrar(fresh.registrarForPlugin(QStringLiteral("SharedPreferencesPlugin")));
}

} // namespace app_core_test
