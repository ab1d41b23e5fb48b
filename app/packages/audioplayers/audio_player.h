// The audio player client: one player of the audio player plug-in, by id, over the
// "lumivar/audio_player" channels. Every operation waits for the plug-in's answer (and
// throws engine::PlatformException when it refuses); the player's reports come as
// signals on the UI thread.
#pragma once

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace engine {
class BinaryMessenger;
class EventSubscription;
} // namespace engine

namespace audioplayers {

enum class PlayerState { stopped, playing, paused, completed, disposed };
// What happens at the end of the recording: the player frees it (release), starts it
// again (loop), or stops and keeps it.
enum class ReleaseMode { release, loop, stop };
enum class PlayerMode { mediaPlayer, lowLatency };

// A recording to play: a file on this device, or an address.
struct Source {
    QString url;
    bool isLocal = false;
};
inline Source DeviceFileSource(QString path)
{
    return {std::move(path), true};
}
inline Source UrlSource(QString url)
{
    return {std::move(url), false};
}

// The process-wide audio settings of the mobile platforms; nothing on desktop.
struct AudioContext {
    bool mixWithOthers = false;
    bool defaultToSpeaker = false;
};

class AudioPlayer : public QObject {
    Q_OBJECT
public:
    explicit AudioPlayer(engine::BinaryMessenger *messenger = nullptr, QObject *parent = nullptr);
    // Disposes the native player without waiting.
    ~AudioPlayer() override;

    const QString &playerId() const { return m_id; }
    PlayerState state() const { return m_state; }

    // Sets the source, seeks to the position (when given) and starts playing.
    QCoro::Task<> play(Source source, std::optional<std::chrono::milliseconds> position = std::nullopt);
    QCoro::Task<> setSource(Source source);
    QCoro::Task<> resume();
    QCoro::Task<> pause();
    QCoro::Task<> stop();
    QCoro::Task<> seek(std::chrono::milliseconds position);
    QCoro::Task<> setReleaseMode(ReleaseMode mode);
    QCoro::Task<> setPlayerMode(PlayerMode mode);
    QCoro::Task<> release();
    QCoro::Task<> dispose();

    static QCoro::Task<> setAudioContext(AudioContext context, engine::BinaryMessenger *messenger = nullptr);

signals:
    void durationChanged(qint64 milliseconds);
    void positionChanged(qint64 milliseconds);
    void playerComplete();
    void playerStateChanged(audioplayers::PlayerState state);
    // The recording stopped playing because it cannot be played (after it had loaded).
    void playerError(const QString &message);

private:
    QCoro::Task<> invoke(QString method, QVariantMap arguments = {});
    void onEvent(const QVariant &event);
    void setState(PlayerState state);

    engine::BinaryMessenger *m_messenger;
    QString m_id;
    PlayerState m_state = PlayerState::stopped;
    std::unique_ptr<engine::EventSubscription> m_events;
    bool m_disposed = false;
};

} // namespace audioplayers
