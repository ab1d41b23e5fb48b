/*
 * Keeps one table pairing a registration key with a registration function for each plug-in the
 * host registers, in a fixed order. RegisterGeneratedPlugins walks the table and hands each
 * function the registrar that the registry makes for that key. generatedPluginKeys walks the same
 * table, so the keys it reports match what was registered, in the same order. The table is built
 * once, on first use, and both functions share it.
 */
#include "host/generated_plugin_registrant.h"

#include "engine/plugin_registry.h"
#include "plugins/app_links/app_links_plugin.h"
#include "plugins/audio_player/audio_player_plugin.h"
#include "plugins/cloud_firestore/cloud_firestore_plugin.h"
#include "plugins/cloud_functions/cloud_functions_plugin.h"
#include "plugins/connectivity/connectivity_plugin.h"
#include "plugins/device_info/device_info_plugin.h"
#include "plugins/file_picker/file_picker_plugin.h"
#include "plugins/firebase_app_check/firebase_app_check_plugin.h"
#include "plugins/firebase_auth/firebase_auth_plugin.h"
#include "plugins/firebase_core/firebase_core_plugin.h"
#include "plugins/firebase_messaging/firebase_messaging_plugin.h"
#include "plugins/firebase_storage/firebase_storage_plugin.h"
#include "plugins/google_sign_in/google_sign_in_plugin.h"
#include "plugins/in_app_review/in_app_review_plugin.h"
#include "plugins/in_app_webview/in_app_webview_plugin.h"
#include "plugins/local_notifications/local_notifications_plugin.h"
#include "plugins/package_info/package_info_plugin.h"
#include "plugins/path_provider/path_provider_plugin.h"
#include "plugins/share/share_plugin.h"
#include "plugins/shared_preferences/shared_preferences_plugin.h"
#include "plugins/sign_in_with_apple/sign_in_with_apple_plugin.h"
#include "plugins/sqlite/sqlite_plugin.h"
#include "plugins/url_launcher/url_launcher_plugin.h"

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace {

using Register = std::function<void(engine::Registrar *)>;

// No camera or permission plug-in: the camera finds no handler on this host.
const std::vector<std::pair<const char *, Register>> &pluginTable()
{
    using namespace plugins;
    // A function-local static, built on the first call and kept for the rest of the program. The
    // order of the entries is the registration order, and it is not alphabetical: change it only
    // on purpose. Most entries point at the plug-in's static registerWithRegistrar. The web view
    // entry instead constructs its plug-in with the registrar and gives the shared pointer to
    // keepAlive, so the plug-in outlives this call.
    static const std::vector<std::pair<const char *, Register>> table = {
        {"AppLinksPlugin", &AppLinksPlugin::registerWithRegistrar},
        {"AudioPlayerPlugin", &AudioPlayerPlugin::registerWithRegistrar},
        {"FirestorePlugin", &FirestorePlugin::registerWithRegistrar},
        {"CloudFunctionsPlugin", &CloudFunctionsPlugin::registerWithRegistrar},
        {"ConnectivityPlugin", &ConnectivityPlugin::registerWithRegistrar},
        {"DeviceInfoPlugin", &DeviceInfoPlugin::registerWithRegistrar},
        {"FilePickerPlugin", &FilePickerPlugin::registerWithRegistrar},
        {"FirebaseAppCheckPlugin", &FirebaseAppCheckPlugin::registerWithRegistrar},
        {"FirebaseAuthPlugin", &FirebaseAuthPlugin::registerWithRegistrar},
        {"FirebaseCorePlugin", &FirebaseCorePlugin::registerWithRegistrar},
        {"FirebaseMessagingPlugin", &FirebaseMessagingPlugin::registerWithRegistrar},
        {"FirebaseStoragePlugin", &FirebaseStoragePlugin::registerWithRegistrar},
        {"InAppWebViewPlugin", [](engine::Registrar *r) { r->keepAlive(std::make_shared<InAppWebViewPlugin>(r)); }},
        {"LocalNotificationsPlugin", &LocalNotificationsPlugin::registerWithRegistrar},
        {"GoogleSignInPlugin", &GoogleSignInPlugin::registerWithRegistrar},
        {"PackageInfoPlugin", &PackageInfoPlugin::registerWithRegistrar},
        {"PathProviderPlugin", &PathProviderPlugin::registerWithRegistrar},
        {"InAppReviewPlugin", &InAppReviewPlugin::registerWithRegistrar},
        {"SharePlugin", &SharePlugin::registerWithRegistrar},
        {"SharedPreferencesPlugin", &SharedPreferencesPlugin::registerWithRegistrar},
        {"SignInWithApplePlugin", &SignInWithApplePlugin::registerWithRegistrar},
        {"SqlitePlugin", &SqlitePlugin::registerWithRegistrar},
        {"UrlLauncherPlugin", [](engine::Registrar *r) { UrlLauncherPlugin::registerWithRegistrar(r); }},
    };
    // Returns a reference, so every caller shares the one table and nothing is copied.
    return table;
}

} // namespace

// Each plug-in gets a registrar obtained under its own key, converted from Latin-1, strictly in
// table order.
void RegisterGeneratedPlugins(engine::PluginRegistry *registry)
{
    for (const auto &[key, registerPlugin] : pluginTable())
        registerPlugin(registry->registrarForPlugin(QString::fromLatin1(key)));
}

// Reports the 23 keys without registering anything. Because it reads the same table, adding an
// entry changes both functions together.
QStringList generatedPluginKeys()
{
    QStringList keys;
    for (const auto &entry : pluginTable())
        keys << QString::fromLatin1(entry.first);
    return keys;
}
