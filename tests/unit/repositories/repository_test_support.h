// What the repository tests share: a snack-bar host that records what it shows, and a
// fake document store channel that records every call it gets.
#pragma once

#include "engine/messenger.h"
#include "engine/method_channel.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/utils.h"
#include "plugins/channel_names.h"

#include <QObject>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace repositories_test {

class RecordingSnackBarHost : public QObject, public SnackBarHost {
public:
    RecordingSnackBarHost() { Globals::scaffoldMessengerKey().attach(this); }
    void showAppSnackBar(const QString &text, _SnackType type) override
    {
        if (type == _SnackType::error)
            errors << text;
        else
            others << text;
    }
    QStringList errors;
    QStringList others;
};

struct RecordedCall {
    QString method;
    QVariantMap arguments;
};

// Answers like the store would for writes (an added document gets the id "new1") and
// with the given answer for reads.
class RecordingChannel {
public:
    using Reader = std::function<QVariant(const engine::MethodCall &)>;

    explicit RecordingChannel(engine::BinaryMessenger *messenger)
        : m_channel(QString(channels::kFirestore), messenger)
    {
        m_channel.setMethodCallHandler([this](engine::MethodCall call) { return answer(std::move(call)); });
    }

    QList<RecordedCall> calls;
    Reader reader;
    // When set, every call fails with this store error code.
    QString failWith;

private:
    QCoro::Task<QVariant> answer(engine::MethodCall call)
    {
        RecordedCall recorded{call.method, call.argumentsMap()};
        calls.append(recorded);
        if (!failWith.isEmpty())
            throw engine::PlatformException(failWith, QStringLiteral("refused by the fake"));
        if (call.method == QLatin1String("CollectionReference#add")) {
            QVariantMap reply;
            reply.insert(QStringLiteral("path"), call.argument(QStringLiteral("path")).toString() + QStringLiteral("/new1"));
            co_return reply;
        }
        if (reader)
            co_return reader(call);
        co_return QVariant();
    }

    engine::MethodChannel m_channel;
};

} // namespace repositories_test
