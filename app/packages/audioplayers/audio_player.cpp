/*
 * Wraps one native player of the audio player plug-in, known by a random UUID that goes as
 * "playerId" with every call. The constructor subscribes to the player's event stream and starts a
 * detached "create". Each operation goes through invoke, which adds the id, and waits for the
 * plug-in's reply. Stream events are turned into signals and into the cached state in onEvent.
 * dispose marks the player so that the destructor does not send a second "dispose".
 */
#include "packages/audioplayers/audio_player.h"

#include "engine/engine.h"
#include "engine/event_channel.h"
#include "engine/method_channel.h"
#include "engine/task_helpers.h"
#include "plugins/channel_names.h"

#include <QPointer>
#include <QUuid>

namespace audioplayers {

namespace {

QString releaseModeName(ReleaseMode mode)
{
    // ReleaseMode::release leaves the switch and reaches the return after it, which also covers
    // any value outside the enum.
    switch (mode) {
    case ReleaseMode::loop: return QStringLiteral("loop");
    case ReleaseMode::stop: return QStringLiteral("stop");
    case ReleaseMode::release: break;
    }
    return QStringLiteral("release");
}

// Builds a fresh channel on the audio player channel for each call; the task ends when the plug-in
// answers and passes its failure on to whoever awaits it.
QCoro::Task<> call(engine::BinaryMessenger *messenger, QString method, QVariantMap arguments)
{
    const engine::MethodChannel channel(QString(channels::kAudioPlayer), messenger);
    co_await channel.invokeMethod(std::move(method), std::move(arguments));
}

} // namespace

AudioPlayer::AudioPlayer(engine::BinaryMessenger *messenger, QObject *parent)
    : QObject(parent)
    , m_messenger(messenger ? messenger : engine::Engine::instance()->messenger())
    , m_id(QUuid::createUuid().toString(QUuid::WithoutBraces))
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("playerId"), m_id);
    // If the plug-in is missing, the player is still built with no subscription and only a
    // warning, and the create call is still sent.
    try {
        m_events = engine::EventChannel(QString(channels::kAudioPlayerEvents), m_messenger)
                       .listen(arguments, [this](const QVariant &event) { onEvent(event); });
    } catch (const engine::MissingPluginException &e) {
        qWarning().noquote() << "audio player without its plug-in:" << e.what();
    }
    // Not awaited: the constructor returns before the plug-in has answered create.
    engine::startDetached(call(m_messenger, QStringLiteral("create"), arguments), QStringLiteral("audio player create"));
}

AudioPlayer::~AudioPlayer()
{
    // The subscription is dropped first, so no event reaches onEvent while the object is being
    // destroyed.
    m_events.reset();
    // After dispose() the native player has already been told. Otherwise a detached dispose is
    // sent with only the id, because a destructor cannot await.
    if (!m_disposed) {
        QVariantMap arguments;
        arguments.insert(QStringLiteral("playerId"), m_id);
        engine::startDetached(call(m_messenger, QStringLiteral("dispose"), arguments), QStringLiteral("audio player dispose"));
    }
}

QCoro::Task<> AudioPlayer::invoke(QString method, QVariantMap arguments)
{
    // The id is added here, so callers' argument maps never carry it themselves.
    arguments.insert(QStringLiteral("playerId"), m_id);
    QCoro::Task<> task = call(m_messenger, std::move(method), std::move(arguments));
    co_await std::move(task);
}

void AudioPlayer::setState(PlayerState state)
{
    // Repeated reports of one state, such as a resume reply followed by a "playing" event, emit
    // playerStateChanged only once.
    if (state == m_state)
        return;
    m_state = state;
    emit playerStateChanged(state);
}

void AudioPlayer::onEvent(const QVariant &value)
{
    const QVariantMap event = value.toMap();
    const QString name = event.value(QStringLiteral("event")).toString();
    // Each event is a map with an "event" name and a "value"; unknown names and unknown state
    // strings are ignored.
    if (name == QLatin1String("audio.onDuration")) {
        emit durationChanged(event.value(QStringLiteral("value")).toLongLong());
    } else if (name == QLatin1String("audio.onCurrentPosition")) {
        emit positionChanged(event.value(QStringLiteral("value")).toLongLong());
    } else if (name == QLatin1String("audio.onComplete")) {
        // The state becomes completed before playerComplete is emitted, so its listeners already
        // see the new state.
        setState(PlayerState::completed);
        emit playerComplete();
    } else if (name == QLatin1String("audio.onPlayerStateChanged")) {
        const QString s = event.value(QStringLiteral("value")).toString();
        if (s == QLatin1String("playing"))
            setState(PlayerState::playing);
        else if (s == QLatin1String("paused"))
            setState(PlayerState::paused);
        else if (s == QLatin1String("stopped"))
            setState(PlayerState::stopped);
    } else if (name == QLatin1String("audio.onError")) {
        const QString message = event.value(QStringLiteral("value")).toString();
        qWarning().noquote() << "audio player:" << message;
        setState(PlayerState::stopped);
        emit playerError(message);
    }
}

QCoro::Task<> AudioPlayer::setSource(Source source)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("url"), source.url);
    arguments.insert(QStringLiteral("isLocal"), source.isLocal);
    QCoro::Task<> task = invoke(QStringLiteral("setSourceUrl"), std::move(arguments));
    co_await std::move(task);
}

QCoro::Task<> AudioPlayer::play(Source source, std::optional<std::chrono::milliseconds> position)
{
    // The QPointer becomes null if the player is destroyed during a wait. play then throws
    // "disposed" and skips the remaining seek and resume instead of using a freed object.
    const QPointer<AudioPlayer> self(this);
    QCoro::Task<> loading = setSource(std::move(source));
    co_await std::move(loading);
    if (!self)
        throw engine::PlatformException(QStringLiteral("disposed"), QStringLiteral("The player went away."));
    if (position) {
        QCoro::Task<> seeking = seek(*position);
        co_await std::move(seeking);
        if (!self)
            throw engine::PlatformException(QStringLiteral("disposed"), QStringLiteral("The player went away."));
    }
    QCoro::Task<> starting = resume();
    co_await std::move(starting);
}

QCoro::Task<> AudioPlayer::resume()
{
    const QPointer<AudioPlayer> self(this);
    QCoro::Task<> task = invoke(QStringLiteral("resume"));
    co_await std::move(task);
    // The state changes only after the plug-in accepts. If the call throws, the exception leaves
    // before setState and the state is kept.
    if (self)
        setState(PlayerState::playing);
}

QCoro::Task<> AudioPlayer::pause()
{
    const QPointer<AudioPlayer> self(this);
    QCoro::Task<> task = invoke(QStringLiteral("pause"));
    co_await std::move(task);
    if (self)
        setState(PlayerState::paused);
}

QCoro::Task<> AudioPlayer::stop()
{
    const QPointer<AudioPlayer> self(this);
    QCoro::Task<> task = invoke(QStringLiteral("stop"));
    co_await std::move(task);
    if (self)
        setState(PlayerState::stopped);
}

QCoro::Task<> AudioPlayer::seek(std::chrono::milliseconds position)
{
    QVariantMap arguments;
    // The position goes as whole milliseconds in a 64-bit integer; for example, 1.5 s is sent as
    // 1500.
    arguments.insert(QStringLiteral("position"), QVariant::fromValue<qint64>(position.count()));
    QCoro::Task<> task = invoke(QStringLiteral("seek"), std::move(arguments));
    co_await std::move(task);
}

QCoro::Task<> AudioPlayer::setReleaseMode(ReleaseMode mode)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("releaseMode"), releaseModeName(mode));
    QCoro::Task<> task = invoke(QStringLiteral("setReleaseMode"), std::move(arguments));
    co_await std::move(task);
}

QCoro::Task<> AudioPlayer::setPlayerMode(PlayerMode mode)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("playerMode"), mode == PlayerMode::lowLatency ? QStringLiteral("lowLatency") : QStringLiteral("mediaPlayer"));
    QCoro::Task<> task = invoke(QStringLiteral("setPlayerMode"), std::move(arguments));
    co_await std::move(task);
}

QCoro::Task<> AudioPlayer::release()
{
    const QPointer<AudioPlayer> self(this);
    QCoro::Task<> task = invoke(QStringLiteral("release"));
    co_await std::move(task);
    if (self)
        setState(PlayerState::stopped);
}

QCoro::Task<> AudioPlayer::dispose()
{
    // The flag is set before the wait, so a destructor running during it sends no second dispose,
    // and events stop before the call goes out.
    m_disposed = true;
    m_events.reset();
    const QPointer<AudioPlayer> self(this);
    QCoro::Task<> task = invoke(QStringLiteral("dispose"));
    co_await std::move(task);
    if (self)
        setState(PlayerState::disposed);
}

QCoro::Task<> AudioPlayer::setAudioContext(AudioContext context, engine::BinaryMessenger *messenger)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("mixWithOthers"), context.mixWithOthers);
    arguments.insert(QStringLiteral("defaultToSpeaker"), context.defaultToSpeaker);
    // Static and without a player id: it uses the given messenger, or the engine's default one as
    // the constructor does.
    QCoro::Task<> task = call(messenger ? messenger : engine::Engine::instance()->messenger(), QStringLiteral("setAudioContext"), std::move(arguments));
    co_await std::move(task);
}

} // namespace audioplayers
