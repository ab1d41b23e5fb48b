// Recording stand-ins for the channels that sign-in and the user data loading talk to:
// the authentication service, the two providers, the document store and connectivity.
// Each records the calls it gets and answers from what the test set.
#pragma once

#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QMap>
#include <QStringList>
#include <QVariantMap>

#include <memory>
#include <vector>

namespace auth_test {

// One recorded method call: the channel it arrived on, the method name and its arguments as a map.
// answer pushes one of these for each call it receives, in arrival order.
struct Call {
    QString channel;
    QString method;
    QVariantMap arguments;
};

// The constructor installs handlers on four method channels and the connectivity event channel.
// Tests set the public fields to shape the replies and read calls afterwards. Every field is read
// when a call arrives, so changing it between two calls affects the next reply.
class FakeChannels {
public:
    FakeChannels()
    {
        handle(channels::kFirebaseAuth);
        handle(channels::kGoogleSignIn);
        handle(channels::kSignInWithApple);
        handle(channels::kFirestore);
        // A connectivity listener's sink joins m_sinks when it starts listening and is erased when
        // it cancels. connectivityListeners counts these sinks, and reportConnectivity pushes to
        // each of them.
        engine::EventChannel(QString(channels::kConnectivityStatus))
            .setStreamHandler(std::make_shared<engine::LambdaStreamHandler>(
                [this](const QVariant &, const std::shared_ptr<engine::EventSink> &sink) { m_sinks->push_back(sink); },
                [this](const std::shared_ptr<engine::EventSink> &sink) { std::erase(*m_sinks, sink); }));
    }

    // The signed-in account as the service reports it; empty uid: nobody.
    QVariantMap user;
    // Sent under "claims" in every getIdTokenResult reply; empty unless a test fills it.
    QVariantMap claims;
    // The account the Google chooser gives, and the Apple credential.
    QVariantMap googleAccount{{QStringLiteral("id"), QStringLiteral("g1")},
                              {QStringLiteral("email"), QStringLiteral("aslan@example.org")},
                              {QStringLiteral("displayName"), QStringLiteral("Aslan")},
                              {QStringLiteral("idToken"), QStringLiteral("google-id-token")}};
    // Holds no "givenName" key by default, so a test must insert one to give Apple sign-in a name.
    QVariantMap appleCredential{{QStringLiteral("userIdentifier"), QStringLiteral("a1")},
                                {QStringLiteral("authorizationCode"), QStringLiteral("apple-code")},
                                {QStringLiteral("identityToken"), QStringLiteral("apple-id-token")}};
    // The account signInWithCredential signs in.
    QVariantMap signedInUser;
    // Favourites documents by id ("tarkun", ...) -> their "ids".
    QVariantMap favourites;
    // The forum marker in microseconds since the epoch; empty: no marker document.
    std::optional<qint64> forumMarkerUs;
    // While set, every call of that channel fails with this code.
    QString firestoreFailure;
    // Method name -> error code: calls of that method (on any channel) fail with it.
    QMap<QString, QString> failMethod;

    // Holds every call to a handled channel, including calls that then throw. Tests clear it
    // between table rows so that count and last see only that row.
    std::vector<Call> calls;

    // Lists the method names of one channel in arrival order and keeps duplicates, so tests can
    // compare whole call sequences.
    QStringList methods(QLatin1StringView channel) const
    {
        QStringList out;
        for (const Call &c : calls)
            if (c.channel == channel)
                out << c.method;
        return out;
    }
    // Counts the calls of one method on one channel by counting that method in the list built by
    // methods.
    int count(QLatin1StringView channel, const QString &method) const { return int(methods(channel).count(method)); }
    // Searches from the newest call back, so a method called twice gives its latest arguments.
    // Returns null when the method was never called. The pointer points into calls and goes stale
    // once calls grows or is cleared.
    const Call *last(QLatin1StringView channel, const QString &method) const
    {
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->channel == channel && it->method == method)
                return &*it;
        return nullptr;
    }

    // Sends a connectivity report to every listener.
    void reportConnectivity(const QStringList &kinds)
    {
        for (const auto &sink : *m_sinks)
            sink->success(kinds);
    }
    int connectivityListeners() const { return int(m_sinks->size()); }

private:
    // The name is copied into a QString that the handler owns, so it no longer depends on the
    // view. The handler captures this, so the object must outlive every call made on these
    // channels.
    void handle(QLatin1StringView channel)
    {
        const QString name(channel);
        engine::MethodChannel(name).setMethodCallHandler([this, name](engine::MethodCall call) { return answer(name, std::move(call)); });
    }

    // Builds a document snapshot whose id is the last segment of its path. For example,
    // ".../favourites/tarkun" gives the id "tarkun".
    static QVariantMap doc(const QString &path, bool exists, const QVariantMap &data)
    {
        QVariantMap d;
        d.insert(QStringLiteral("path"), path);
        d.insert(QStringLiteral("id"), path.section(QLatin1Char('/'), -1));
        d.insert(QStringLiteral("exists"), exists);
        d.insert(QStringLiteral("data"), data);
        return d;
    }

    // Records the call before doing anything else, so calls that fail are counted too. failMethod
    // is checked before the channel, so it can fail a method of any channel, the store included.
    QCoro::Task<QVariant> answer(QString channel, engine::MethodCall call)
    {
        calls.push_back({channel, call.method, call.argumentsMap()});
        const QString &m = call.method;
        if (failMethod.contains(m))
            throw engine::PlatformException(failMethod.value(m), QStringLiteral("refused by the fake"));
        if (channel == channels::kFirebaseAuth) {
            // Returns a null QVariant when "uid" is missing or empty; otherwise it returns the
            // whole user map.
            if (m == QLatin1String("currentUser"))
                co_return user.value(QStringLiteral("uid")).toString().isEmpty() ? QVariant() : QVariant(user);
            if (m == QLatin1String("signInWithCredential")) {
                // Copying signedInUser into user makes later currentUser calls report the account
                // that just signed in.
                user = signedInUser;
                co_return user;
            }
            if (m == QLatin1String("signOut")) {
                user.clear();
                co_return QVariant();
            }
            if (m == QLatin1String("updateDisplayName")) {
                user.insert(QStringLiteral("displayName"), call.argument(QStringLiteral("displayName")));
                co_return user;
            }
            // Ignores its arguments, such as forceRefresh, and always returns the same token text
            // with the current claims.
            if (m == QLatin1String("getIdTokenResult")) {
                QVariantMap token;
                token.insert(QStringLiteral("token"), QStringLiteral("id-token"));
                token.insert(QStringLiteral("claims"), claims);
                co_return token;
            }
        }
        // Only "authenticate" returns data. initialize, signOut and any other method of this
        // channel return a null QVariant.
        if (channel == channels::kGoogleSignIn) {
            if (m == QLatin1String("authenticate"))
                co_return googleAccount;
            co_return QVariant();
        }
        // Every method of this channel returns the credential, whatever it is asked.
        if (channel == channels::kSignInWithApple)
            co_return appleCredential;
        if (channel == channels::kFirestore) {
            // Checked after the call is recorded and after failMethod, so each store method fails
            // while this code is set.
            if (!firestoreFailure.isEmpty())
                throw engine::PlatformException(firestoreFailure, QStringLiteral("the store cannot be reached"));
            // The marker document exists exactly when forumMarkerUs is set. Its "timestamp" is a
            // map tagged "_type" = "timestamp" that carries the microsecond count under "us". The
            // requested path is echoed back unchanged.
            if (m == QLatin1String("DocumentReference#get")) {
                const QString path = call.argument(QStringLiteral("path")).toString();
                QVariantMap data;
                if (forumMarkerUs) {
                    QVariantMap stamp;
                    stamp.insert(QStringLiteral("_type"), QStringLiteral("timestamp"));
                    stamp.insert(QStringLiteral("us"), *forumMarkerUs);
                    data.insert(QStringLiteral("timestamp"), stamp);
                }
                co_return doc(path, forumMarkerUs.has_value(), data);
            }
            // Returns one existing document under the query path for each favourites entry, with
            // that entry's value as "ids". QVariantMap keeps its keys sorted, so the documents
            // come back in key order.
            if (m == QLatin1String("Query#get")) {
                const QString path = call.argument(QStringLiteral("query")).toMap().value(QStringLiteral("path")).toString();
                QVariantList docs;
                for (auto it = favourites.cbegin(); it != favourites.cend(); ++it) {
                    QVariantMap data;
                    data.insert(QStringLiteral("ids"), it.value());
                    docs.append(doc(path + QLatin1Char('/') + it.key(), true, data));
                }
                QVariantMap reply;
                reply.insert(QStringLiteral("documents"), docs);
                co_return reply;
            }
        }
        // Any call not matched above ends here, including other auth methods and other store
        // methods.
        throw engine::NotImplemented();
    }

    std::shared_ptr<std::vector<std::shared_ptr<engine::EventSink>>> m_sinks =
        std::make_shared<std::vector<std::shared_ptr<engine::EventSink>>>();
};

// displayName defaults to an invalid QVariant, which the tests use to mean "no name at all", as
// opposed to an empty string.
inline QVariantMap userMap(const QString &uid, const QString &email, const QVariant &displayName = {})
{
    QVariantMap u;
    u.insert(QStringLiteral("uid"), uid);
    u.insert(QStringLiteral("email"), email);
    u.insert(QStringLiteral("displayName"), displayName);
    return u;
}

} // namespace auth_test
