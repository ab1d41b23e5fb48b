/*
 * Keeps a registry of the Firebase apps the client asks to initialize, and relays the back end's
 * notices as an event stream. The app map lives in a shared Apps object that the registrar keeps
 * alive and the channel handler captures. It starts empty, so initializeCore answers an empty list
 * until initializeApp has been called. The notices handler drains the BackendNotices queue only
 * while at least one active sink listens, so notices posted earlier wait for the first listener.
 */
#include "plugins/firebase_core/firebase_core_plugin.h"

#include "engine/backend_notices.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"

#include <QMap>

namespace plugins {
namespace {

struct Apps {
    // Keyed by app name. Being a QMap, it makes initializeCore list apps in name order.
    QMap<QString, QVariantMap> options; // app name -> options
};

QVariantMap appMap(const QString &name, const QVariantMap &options)
{
    // The answer's shape for one app; pluginConstants is always an empty map.
    return {{QStringLiteral("name"), name}, {QStringLiteral("options"), options}, {QStringLiteral("pluginConstants"), QVariantMap{}}};
}

void checkOptions(const QVariantMap &options)
{
    // Each of these four options must be present with non-blank text; for example, a projectId of
    // only spaces fails. Extra keys are not checked.
    for (const char *key : {"apiKey", "appId", "messagingSenderId", "projectId"}) {
        const QString k = QString::fromLatin1(key);
        if (options.value(k).toString().trimmed().isEmpty())
            throw engine::PlatformException(QStringLiteral("invalid-options"),
                                            QStringLiteral("The Firebase option \"%1\" is missing or empty.").arg(k));
    }
}

// Hands the back end's notices to whoever listens: those posted before anyone listened
// at the first listen, then each as it comes.
class NoticesHandler : public engine::StreamHandler {
public:
    NoticesHandler()
    {
        m_connection = QObject::connect(engine::BackendNotices::instance(), &engine::BackendNotices::posted,
                                        engine::BackendNotices::instance(), [this] { deliver(); });
    }
    ~NoticesHandler() override { QObject::disconnect(m_connection); }
    void onListen(const QVariant &, const std::shared_ptr<engine::EventSink> &sink) override
    {
        m_sinks.push_back(sink);
        deliver();
    }
    void onCancel(const std::shared_ptr<engine::EventSink> &sink) override { std::erase(m_sinks, sink); }

private:
    void deliver()
    {
        // Sinks that went inactive without a cancel are dropped first, so a stream whose listeners
        // have all gone keeps its notices queued.
        std::erase_if(m_sinks, [](const std::shared_ptr<engine::EventSink> &s) { return !s->isActive(); });
        if (m_sinks.empty())
            return; // kept until someone listens
        // take() empties the queue, so each notice goes only to the sinks listening now. A
        // listener that joins later never sees it.
        for (const QVariantMap &notice : engine::BackendNotices::instance()->take()) {
            for (const auto &sink : m_sinks)
                sink->success(notice);
        }
    }
    std::vector<std::shared_ptr<engine::EventSink>> m_sinks;
    QMetaObject::Connection m_connection;
};

} // namespace

void FirebaseCorePlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    auto apps = std::make_shared<Apps>();
    registrar->keepAlive(apps);
    engine::MethodChannel(channels::kFirebaseCore, registrar->messenger())
        .setMethodCallHandler([apps](engine::MethodCall call) -> QCoro::Task<QVariant> {
            if (call.method == QLatin1String("Firebase#initializeCore")) {
                QVariantList list;
                for (auto it = apps->options.cbegin(); it != apps->options.cend(); ++it)
                    list << appMap(it.key(), it.value());
                co_return list;
            }
            if (call.method == QLatin1String("Firebase#initializeApp")) {
                QString name = call.argument(QStringLiteral("appName")).toString();
                // An empty or missing appName names the default app "[DEFAULT]".
                if (name.isEmpty())
                    name = kDefaultAppName;
                const QVariantMap options = call.argument(QStringLiteral("options")).toMap();
                checkOptions(options);
                const auto existing = apps->options.constFind(name);
                // Re-initializing a name with identical options succeeds and returns the same app;
                // only different options are refused. Invalid options have already been refused by
                // checkOptions before this check.
                if (existing != apps->options.cend() && existing.value() != options)
                    throw engine::PlatformException(QStringLiteral("duplicate-app"),
                                                    QStringLiteral("A Firebase App named \"%1\" already exists with different options.").arg(name));
                apps->options.insert(name, options);
                co_return appMap(name, options);
            }
            if (call.method == QLatin1String("FirebaseApp#delete")) {
                // Removing an unknown name is not an error.
                apps->options.remove(call.argument(QStringLiteral("appName")).toString());
                co_return {};
            }
            throw engine::NotImplemented();
        });
    engine::EventChannel(channels::kBackendNotices, registrar->messenger()).setStreamHandler(std::make_shared<NoticesHandler>());
}

} // namespace plugins
