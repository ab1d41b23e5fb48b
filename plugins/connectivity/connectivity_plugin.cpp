/*
 * Reports which kinds of network link are usable, by scanning the host's interfaces, both on
 * request over a method channel and as an event stream. The stream's watcher keeps every listening
 * sink and sends each new listener the current state at once. While at least one sink remains, it
 * polls every two seconds and sends the list to all sinks only when it differs from the last one
 * seen. The timer is created at the first listen and destroyed when the last sink cancels.
 */
#include "plugins/connectivity/connectivity_plugin.h"

#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"

#include <QNetworkInterface>
#include <QSet>
#include <QTimer>

namespace plugins {

QStringList ConnectivityPlugin::currentConnectivity()
{
    // A set, so two Wi-Fi interfaces still yield a single "wifi".
    QSet<QString> kinds;
    for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
        const auto flags = iface.flags();
        // Interfaces that are down, not running or loopback are skipped. The loop below also skips
        // a running interface whose addresses are all loopback ones, or that has no addresses.
        if (!(flags & QNetworkInterface::IsUp) || !(flags & QNetworkInterface::IsRunning) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        bool hasAddress = false;
        for (const QNetworkAddressEntry &entry : iface.addressEntries())
            hasAddress = hasAddress || !entry.ip().isLoopback();
        if (!hasAddress)
            continue;
        switch (iface.type()) {
        case QNetworkInterface::Wifi:
            kinds.insert(QStringLiteral("wifi"));
            break;
        case QNetworkInterface::Ethernet:
            kinds.insert(QStringLiteral("ethernet"));
            break;
        default:
            kinds.insert(QStringLiteral("other"));
            break;
        }
    }
    QStringList list(kinds.begin(), kinds.end());
    // Sorted so that the same interfaces always give the same order, which the equality test in
    // poll relies on. For example, an Ethernet and a Wi-Fi link give ["ethernet", "wifi"].
    list.sort();
    if (list.isEmpty())
        list << QStringLiteral("none");
    return list;
}

namespace {

// Polls the interfaces while somebody listens and reports each change.
class ConnectivityWatcher : public engine::StreamHandler {
public:
    void onListen(const QVariant &, const std::shared_ptr<engine::EventSink> &sink) override
    {
        m_sinks.push_back(sink);
        // A new sink gets the state at once even when the timer is already running. m_last is not
        // updated here, so the other sinks hear of a change only at the next poll.
        sink->success(ConnectivityPlugin::currentConnectivity());
        if (!m_timer) {
            m_timer = std::make_unique<QTimer>();
            m_timer->setInterval(2000);
            QObject::connect(m_timer.get(), &QTimer::timeout, [this] { poll(); });
            // The baseline is taken when the timer starts, so the first poll reports only changes
            // made after this listen.
            m_last = ConnectivityPlugin::currentConnectivity();
            m_timer->start();
        }
    }
    void onCancel(const std::shared_ptr<engine::EventSink> &sink) override
    {
        // Destroying the timer stops polling. The next listen builds a new timer and takes a fresh
        // baseline.
        std::erase(m_sinks, sink);
        if (m_sinks.empty())
            m_timer.reset();
    }

private:
    void poll()
    {
        const QStringList now = ConnectivityPlugin::currentConnectivity();
        if (now == m_last)
            return;
        m_last = now;
        for (const auto &sink : m_sinks)
            sink->success(now);
    }
    std::vector<std::shared_ptr<engine::EventSink>> m_sinks;
    std::unique_ptr<QTimer> m_timer;
    QStringList m_last;
};

} // namespace

void ConnectivityPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    engine::MethodChannel(channels::kConnectivity, registrar->messenger())
        .setMethodCallHandler([](engine::MethodCall call) -> QCoro::Task<QVariant> {
            if (call.method != QLatin1String("check"))
                throw engine::NotImplemented();
            co_return currentConnectivity();
        });
    engine::EventChannel(channels::kConnectivityStatus, registrar->messenger())
        .setStreamHandler(std::make_shared<ConnectivityWatcher>());
}

} // namespace plugins
