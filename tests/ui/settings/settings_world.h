// What the settings tests share: the forum tests' embedded back end and window (real
// plug-ins over a fresh data folder, local accounts signed in through the channel), the
// package information and Google sign-in plug-ins, a route table for the pages the
// settings open, and a record of the topic calls as the messaging service applies them.
#pragma once

#include "backend/messaging/messaging_service.h"
#include "lib/settings/about.h"
#include "packages/router/route_table.h"
#include "plugins/google_sign_in/google_sign_in_plugin.h"
#include "plugins/package_info/package_info_plugin.h"
#include "tests/support/denying_messaging.h"
#include "tests/ui/forum/forum_world.h"

#include <QObject>
#include <QStringList>

namespace settings_test {

using namespace forum_test;

inline void installSettingsBackEnd()
{
    installBackEnd();
    static bool done = false;
    if (done)
        return;
    done = true;
    auto *registry = testing_support::programRegistry();
    plugins::PackageInfoPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("PackageInfoPlugin")));
    plugins::GoogleSignInPlugin::registerWithRegistrar(registry->registrarForPlugin(QStringLiteral("GoogleSignInPlugin")));
}

// "+topic" for a subscription and "-topic" for an unsubscription, in the order the
// messaging service applied them.
class TopicCalls {
public:
    TopicCalls()
    {
        m_connection = QObject::connect(&backend::messaging::MessagingService::shared(), &backend::messaging::MessagingService::topicChanged,
                                        [this](const QString &topic, bool subscribed) { calls << (subscribed ? QStringLiteral("+") : QStringLiteral("-")) + topic; });
    }
    ~TopicCalls() { QObject::disconnect(m_connection); }
    TopicCalls(const TopicCalls &) = delete;
    TopicCalls &operator=(const TopicCalls &) = delete;

    // Waits until n calls have come (and a little more, so that an extra one would show).
    bool waitFor(qsizetype n)
    {
        const bool reached = waitUntil([&] { return calls.size() >= n; });
        QTest::qWait(50);
        return reached && calls.size() == n;
    }

    QStringList calls;

private:
    QMetaObject::Connection m_connection;
};

using testing_support::DenyingMessaging;

// "/" stands for the root page, "/adminpanel" for the panel; "/about" is the real page.
inline std::shared_ptr<const router::RouteTable> testRouteTable()
{
    const auto named = [](const char *name) {
        return [name](const router::RouterState &) -> QWidget * {
            auto *page = new QLabel(QString::fromLatin1(name));
            page->setObjectName(QString::fromLatin1(name));
            return page;
        };
    };
    std::vector<router::GoRoute> routes{router::plainRoute(QStringLiteral("/"), named("rootPage")),
                                        router::plainRoute(QStringLiteral("/adminpanel"), named("AdminPanel")),
                                        router::plainRoute(QStringLiteral("/about"), [](const router::RouterState &) -> QWidget * { return new About; })};
    return std::make_shared<const router::RouteTable>(std::move(routes), [](const router::RouterState &) { return new QLabel; });
}

inline preferences::SharedPreferences *prefs()
{
    return locator.get<preferences::SharedPreferences>();
}

} // namespace settings_test
