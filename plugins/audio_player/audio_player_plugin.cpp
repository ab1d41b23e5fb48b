#include "plugins/audio_player/audio_player_plugin.h"

#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/plugin_registry.h"
#include "plugins/channel_names.h"
#include "plugins/common/plugin_support.h"

#include <QAudioOutput>
#include <QFileInfo>
#include <QHash>
#include <QMediaPlayer>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>

#include <chrono>
#include <coroutine>
#include <utility>
#include <memory>

namespace plugins {
namespace {

constexpr std::chrono::seconds kLoadTimeout{20};

engine::PlatformException failure(const QString &code, const QString &message)
{
    return engine::PlatformException(code, message);
}

// One player of the App: the media player, its output, what it was told and who listens.
class NativePlayer : public QObject {
    Q_OBJECT
public:
    explicit NativePlayer(QString id)
        : m_id(std::move(id))
    {
        attach(std::make_unique<QMediaPlayer>());
    }

    void setSink(std::shared_ptr<engine::EventSink> sink) { m_sink = std::move(sink); }
    void dropSink(const std::shared_ptr<engine::EventSink> &sink)
    {
        if (m_sink == sink)
            m_sink.reset();
    }

    // Loads the source; completes once it can play, throws when it cannot be played.
    QCoro::Task<> setSource(QUrl url)
    {
        m_lastError.clear();
        if (m_player->source() == url && m_player->mediaStatus() != QMediaPlayer::InvalidMedia
            && m_player->mediaStatus() != QMediaPlayer::NoMedia) {
            co_return;
        }
        // Each recording loads into a media player of its own: one that loaded a source
        // before, was cleared and is given one again now and then reports the end of the
        // media the moment it starts playing, and nothing plays. (Under a heavy load the
        // media player's loading also, rarely, locks up against its own decoder thread
        // inside setSource; nothing here can undo that.)
        if (m_loads++ > 0)
            attach(std::make_unique<QMediaPlayer>());
        m_player->setSource(url);
        m_loading = true;
        const auto loadingEnds = qScopeGuard([this] { m_loading = false; });
        QTimer limit;
        limit.setSingleShot(true);
        bool timedOut = false;
        connect(&limit, &QTimer::timeout, this, [this, &timedOut] {
            timedOut = true;
            wake();
        });
        limit.start(kLoadTimeout);
        // The source is kept alive by its caller while it loads (see "setSourceUrl").
        while (!timedOut && !loaded() && !broken()) {
            StatusChange change{this};
            co_await change;
        }
        if (timedOut || broken()) {
            const QString why = timedOut ? QStringLiteral("The recording took too long to load.") : m_lastError;
            m_player->setSource(QUrl());
            throw failure(QStringLiteral("media-error"), why.isEmpty() ? QStringLiteral("The recording cannot be played.") : why);
        }
    }

    void resume()
    {
        if (m_player->source().isEmpty())
            throw failure(QStringLiteral("no-source"), QStringLiteral("Nothing to play: set a source first."));
        m_completing = false;
        m_player->play();
    }
    void pause() { m_player->pause(); }
    void stop()
    {
        m_player->stop();
        m_player->setPosition(0);
    }
    void seek(qint64 ms) { m_player->setPosition(ms); }
    void setVolume(double volume) { m_output.setVolume(float(volume)); }
    void setReleaseMode(const QString &mode)
    {
        m_releaseMode = mode;
        m_player->setLoops(loops());
    }
    qint64 duration() const { return m_player->duration(); }
    qint64 position() const { return m_player->position(); }
    void release() { m_player->setSource(QUrl()); }

private:
    int loops() const { return m_releaseMode == QLatin1String("loop") ? QMediaPlayer::Infinite : 1; }

    // Takes a new media player in place of the one before (which goes once its own
    // signals have returned), with this player's output and release mode.
    void attach(std::unique_ptr<QMediaPlayer> next)
    {
        if (m_player) {
            m_player->disconnect(this);
            m_player->setAudioOutput(nullptr);
            m_player.release()->deleteLater();
        }
        m_player = std::move(next);
        QMediaPlayer *player = m_player.get();
        player->setAudioOutput(&m_output);
        player->setLoops(loops());
        connect(player, &QMediaPlayer::durationChanged, this, [this](qint64 ms) {
            if (ms > 0)
                send(QStringLiteral("audio.onDuration"), ms);
        });
        connect(player, &QMediaPlayer::positionChanged, this, [this](qint64 ms) { send(QStringLiteral("audio.onCurrentPosition"), ms); });
        connect(player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
            notifyStatus();
            if (status == QMediaPlayer::EndOfMedia)
                onEnd();
        });
        connect(player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString &text) {
            // A source that failed to load was already dropped and answered as refused;
            // what its pipeline still says is about nothing the App plays.
            if (m_player->source().isEmpty())
                return;
            m_lastError = text;
            notifyStatus();
            // While loading, the failure is the load's answer; afterwards it is news.
            if (!m_loading)
                send(QStringLiteral("audio.onError"), text);
        });
        connect(player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
            const QString name = state == QMediaPlayer::PlayingState ? QStringLiteral("playing")
                : state == QMediaPlayer::PausedState                 ? QStringLiteral("paused")
                                                                     : QStringLiteral("stopped");
            if (!(state == QMediaPlayer::StoppedState && m_completing))
                send(QStringLiteral("audio.onPlayerStateChanged"), name);
        });
    }

    // A loading source hears of the change after the media player's own signal has
    // returned: it may set another source, which the player does not take from inside
    // its own signals.
    void notifyStatus()
    {
        QMetaObject::invokeMethod(this, [this] { wake(); }, Qt::QueuedConnection);
    }
    // Resumes the loading source waiting for a change, if one waits. (A signal awaited
    // in a loop can be delivered twice to one waiter; this hands each change to the
    // waiter of that moment only.)
    void wake()
    {
        if (std::coroutine_handle<> waiter = std::exchange(m_waiter, {}))
            waiter.resume();
    }
    struct StatusChange {
        NativePlayer *player;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) noexcept { player->m_waiter = waiter; }
        void await_resume() const noexcept {}
    };

    bool loaded() const
    {
        const auto s = m_player->mediaStatus();
        return s == QMediaPlayer::LoadedMedia || s == QMediaPlayer::BufferedMedia || s == QMediaPlayer::BufferingMedia;
    }
    bool broken() const { return m_player->mediaStatus() == QMediaPlayer::InvalidMedia || !m_lastError.isEmpty(); }

    void onEnd()
    {
        m_completing = true;
        const qint64 end = m_player->duration();
        if (end > 0)
            send(QStringLiteral("audio.onCurrentPosition"), end);
        send(QStringLiteral("audio.onComplete"), QVariant());
        send(QStringLiteral("audio.onPlayerStateChanged"), QStringLiteral("completed"));
        // The recording stays loaded at its end, also in release mode, and a play of it
        // again starts from it at once. Loaded again (as the release mode once did), it
        // now and then ended the moment it started, and each load risks the media
        // player's own lock-up between its loading and its decoder (see setSource).
    }

    void send(const QString &event, const QVariant &value)
    {
        if (!m_sink)
            return;
        QVariantMap map;
        map.insert(QStringLiteral("event"), event);
        map.insert(QStringLiteral("playerId"), m_id);
        if (value.isValid())
            map.insert(QStringLiteral("value"), value);
        m_sink->success(map);
    }

    QString m_id;
    // Declared before the player, which uses it, so that it goes after it.
    QAudioOutput m_output;
    std::unique_ptr<QMediaPlayer> m_player;
    // The sources loaded so far.
    int m_loads = 0;
    std::shared_ptr<engine::EventSink> m_sink;
    QString m_releaseMode = QStringLiteral("release");
    QString m_lastError;
    bool m_completing = false;
    bool m_loading = false;
    std::coroutine_handle<> m_waiter;
};

class Players {
public:
    NativePlayer *get(const QString &id) const { return m_players.value(id).get(); }
    NativePlayer *require(const engine::MethodCall &call) const
    {
        NativePlayer *player = get(requireString(call, QStringLiteral("playerId")));
        if (!player)
            throw failure(QStringLiteral("no-player"), QStringLiteral("No player with this id: create it first."));
        return player;
    }
    NativePlayer *create(const QString &id)
    {
        auto &slot = m_players[id];
        if (!slot)
            slot = std::make_shared<NativePlayer>(id);
        if (auto sink = m_pendingSinks.take(id))
            slot->setSink(std::move(sink));
        return slot.get();
    }
    void dispose(const QString &id) { m_players.remove(id); }
    std::shared_ptr<NativePlayer> keep(const QString &id) const { return m_players.value(id); }
    void listen(const QString &id, std::shared_ptr<engine::EventSink> sink)
    {
        if (NativePlayer *player = get(id))
            player->setSink(std::move(sink));
        else
            m_pendingSinks.insert(id, std::move(sink));
    }
    void cancel(const std::shared_ptr<engine::EventSink> &sink)
    {
        for (const auto &player : std::as_const(m_players))
            player->dropSink(sink);
        for (auto it = m_pendingSinks.begin(); it != m_pendingSinks.end();) {
            if (it.value() == sink)
                it = m_pendingSinks.erase(it);
            else
                ++it;
        }
    }

private:
    QHash<QString, std::shared_ptr<NativePlayer>> m_players;
    QHash<QString, std::shared_ptr<engine::EventSink>> m_pendingSinks;
};

qint64 requireMilliseconds(const engine::MethodCall &call, const QString &key)
{
    const QVariant v = call.argument(key);
    bool ok = false;
    const qint64 ms = v.toLongLong(&ok);
    if (!ok || ms < 0 || v.typeId() == QMetaType::QString)
        throw failure(QStringLiteral("invalid-argument"), QStringLiteral("%1: \"%2\" must be a whole number of milliseconds").arg(call.method, key));
    return ms;
}

QCoro::Task<QVariant> handle(std::shared_ptr<Players> players, engine::MethodCall call)
{
    const QString &m = call.method;
    if (m == QLatin1String("setAudioContext"))
        co_return QVariant(); // one output device for the whole program on desktop
    if (m == QLatin1String("create")) {
        players->create(requireString(call, QStringLiteral("playerId")));
        co_return QVariant();
    }
    if (m == QLatin1String("dispose")) {
        players->dispose(requireString(call, QStringLiteral("playerId")));
        co_return QVariant();
    }
    NativePlayer *player = players->require(call);
    if (m == QLatin1String("setSourceUrl")) {
        const bool isLocal = call.argument(QStringLiteral("isLocal")).toBool();
        const QUrl url = AudioPlayerPlugin::playableUrl(call.argument(QStringLiteral("url")).toString(), isLocal);
        if (url.isEmpty())
            throw failure(QStringLiteral("invalid-source"), QStringLiteral("Only a local file or an http(s) address is played."));
        // The player stays alive while its source loads, even if disposed meanwhile.
        const std::shared_ptr<NativePlayer> kept = players->keep(requireString(call, QStringLiteral("playerId")));
        QCoro::Task<> loading = kept->setSource(url);
        co_await std::move(loading);
        co_return QVariant();
    }
    if (m == QLatin1String("resume")) {
        player->resume();
        co_return QVariant();
    }
    if (m == QLatin1String("pause")) {
        player->pause();
        co_return QVariant();
    }
    if (m == QLatin1String("stop")) {
        player->stop();
        co_return QVariant();
    }
    if (m == QLatin1String("release")) {
        player->release();
        co_return QVariant();
    }
    if (m == QLatin1String("seek")) {
        player->seek(requireMilliseconds(call, QStringLiteral("position")));
        co_return QVariant();
    }
    if (m == QLatin1String("setVolume")) {
        player->setVolume(qBound(0.0, call.argument(QStringLiteral("volume")).toDouble(), 1.0));
        co_return QVariant();
    }
    if (m == QLatin1String("setReleaseMode")) {
        const QString mode = requireString(call, QStringLiteral("releaseMode"));
        if (mode != QLatin1String("release") && mode != QLatin1String("loop") && mode != QLatin1String("stop"))
            throw failure(QStringLiteral("invalid-argument"), QStringLiteral("Unknown release mode \"%1\".").arg(mode));
        player->setReleaseMode(mode);
        co_return QVariant();
    }
    if (m == QLatin1String("setPlayerMode")) {
        const QString mode = requireString(call, QStringLiteral("playerMode"));
        if (mode != QLatin1String("mediaPlayer") && mode != QLatin1String("lowLatency"))
            throw failure(QStringLiteral("invalid-argument"), QStringLiteral("Unknown player mode \"%1\".").arg(mode));
        co_return QVariant();
    }
    if (m == QLatin1String("getDuration"))
        co_return QVariant::fromValue<qint64>(player->duration());
    if (m == QLatin1String("getCurrentPosition"))
        co_return QVariant::fromValue<qint64>(player->position());
    throw engine::NotImplemented();
}

} // namespace

QUrl AudioPlayerPlugin::playableUrl(const QString &url, bool isLocal)
{
    if (isLocal) {
        const QFileInfo file(url);
        if (!file.isAbsolute() || !file.isFile())
            return {};
        return QUrl::fromLocalFile(file.absoluteFilePath());
    }
    const QUrl address(url, QUrl::StrictMode);
    const QString scheme = address.scheme().toLower();
    if (!address.isValid() || address.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    return address;
}

void AudioPlayerPlugin::registerWithRegistrar(engine::Registrar *registrar)
{
    auto players = std::make_shared<Players>();
    registrar->keepAlive(players);
    engine::MethodChannel(channels::kAudioPlayer, registrar->messenger()).setMethodCallHandler([players](engine::MethodCall call) {
        return handle(players, std::move(call));
    });
    std::weak_ptr<Players> weak = players;
    engine::EventChannel(channels::kAudioPlayerEvents, registrar->messenger())
        .setStreamHandler(std::make_shared<engine::LambdaStreamHandler>(
            [weak](const QVariant &arguments, const std::shared_ptr<engine::EventSink> &sink) {
                if (auto p = weak.lock())
                    p->listen(arguments.toMap().value(QStringLiteral("playerId")).toString(), sink);
            },
            [weak](const std::shared_ptr<engine::EventSink> &sink) {
                if (auto p = weak.lock())
                    p->cancel(sink);
            }));
}

} // namespace plugins

#include "audio_player_plugin.moc"
