// PlayerWidget: the audio player of a poem's page. It keeps one copy of the recording
// in a folder of the program's own (named by a hash of the recording's address), plays
// it, pauses, stops, repeats, seeks, shows the position and the duration, and pauses
// when the application leaves the foreground.
#pragma once

#include "packages/audioplayers/audio_player.h"

#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class RoundIconButton;

namespace player_math {

using Ms = std::chrono::milliseconds;

// Hours, a colon, two-digit minutes, a colon, two-digit seconds: 3 min 7 s is 0:03:07.
QString durationText(Ms duration);
// Where a play starts: the reported position when a position and a duration are both
// known and the position is at least 1 ms and short of the duration; else the start.
Ms startPosition(std::optional<Ms> position, std::optional<Ms> duration);
// The slider's value: position / duration under the same condition; else 0.
double sliderValue(std::optional<Ms> position, std::optional<Ms> duration);
// Where a slider fraction seeks to, rounded to the millisecond; nothing before a
// duration is known.
std::optional<Ms> seekTarget(double fraction, std::optional<Ms> duration);
// The texts under the slider. The position's: the duration's text until a position is
// reported; the duration's: empty until a duration is reported.
QString positionText(std::optional<Ms> position, std::optional<Ms> duration);
QString durationLabel(std::optional<Ms> duration);
// The cached copy's name: the SHA-256 of the address in hex, and the address's file
// ending when it is a short run of letters and digits.
QString cacheFileName(const QString &url);

} // namespace player_math

// The position slider: a track 10 high, a thumb of radius 7. A press or a drag asks to
// seek; the thumb itself follows only the position reports.
class _PlayerSlider : public QWidget {
    Q_OBJECT
public:
    explicit _PlayerSlider(QWidget *parent = nullptr);
    double value() const { return m_value; }
    void setValue(double value);
    QSize sizeHint() const override { return {300, 24}; }
    // The fraction of the track under an x position.
    double fractionAt(int x) const;

signals:
    void seekRequested(double fraction);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    double m_value = 0;
};

class PlayerWidget : public QWidget {
    Q_OBJECT
public:
    enum class State { stopped, playing, paused };
    static constexpr int kIconAnimationMs = 500;
    static constexpr int kFadeMs = 500;

    // What the player reaches outside itself; tests give their own.
    struct Seams {
        // The folder of the cached copies (made when missing).
        std::function<QCoro::Task<QString>()> cacheDirectory;
        // Fetches the address into the file (complete, or nothing); throws on failure.
        std::function<QCoro::Task<qint64>(QString url, QString filePath)> download;
        std::function<QCoro::Task<bool>()> hasConnection;
        engine::BinaryMessenger *messenger = nullptr; // the audio player's
    };
    static Seams defaultSeams();

    PlayerWidget(QString url, QString fileName, audioplayers::PlayerMode mode, QWidget *parent = nullptr, Seams seams = defaultSeams());
    ~PlayerWidget() override;

    const QString &url() const { return m_url; }
    const QString &fileName() const { return m_fileName; }
    State state() const { return m_state; }
    bool isRepeat() const { return m_repeat; }
    std::optional<player_math::Ms> position() const { return m_position; }
    std::optional<player_math::Ms> duration() const { return m_duration; }
    QString positionText() const;
    QString durationText() const;
    // Whether the address is one the player fetches at all (http(s) or the storage's own).
    bool canPlay() const { return m_playable; }
    // Running a play (fetching the copy or starting it).
    bool isStarting() const { return m_starting; }

    audioplayers::AudioPlayer *audioPlayer() const { return m_audioPlayer.get(); }
    RoundIconButton *playButton() const { return m_playButton; }
    RoundIconButton *stopButton() const { return m_stopButton; }
    RoundIconButton *repeatButton() const { return m_repeatButton; }
    _PlayerSlider *slider() const { return m_slider; }
    // The opacity of the slider block now (0 while stopped, 1 playing or paused).
    double blockOpacity() const;
    // The play-pause icon's animation (0 play, 1 pause).
    double iconProgress() const;

    // The cached copy of the recording (fetched when missing); answers its path whether
    // or not the fetch succeeded.
    QCoro::Task<QString> _getTempFile();
    QCoro::Task<> _play();
    QCoro::Task<> _pause();
    QCoro::Task<> _stop();
    QCoro::Task<> _repeatToggle();
    // The application came to the foreground or left it.
    void didChangeAppLifecycleState(Qt::ApplicationState state);

signals:
    // After every change the page shows.
    void changed();

private:
    void _initAudioPlayer();
    void _onComplete();
    void onPlaybackError();
    void setState(State state);
    void rebuild();
    void onPlayPressed();
    void seekTo(double fraction);
    QCoro::Task<QString> cachePath();

    QString m_url;
    QString m_fileName;
    audioplayers::PlayerMode m_mode;
    Seams m_seams;
    bool m_playable;
    std::unique_ptr<audioplayers::AudioPlayer> m_audioPlayer;
    std::optional<player_math::Ms> m_duration;
    std::optional<player_math::Ms> m_position;
    State m_state = State::stopped;
    bool m_repeat = false;
    bool m_starting = false;
    // The player reported that the recording broke off since the last attempt began.
    bool m_broke = false;
    QVariantAnimation m_playPauseIcons;
    QWidget *m_block;
    QGraphicsOpacityEffect *m_blockOpacity;
    QPropertyAnimation *m_fade;
    _PlayerSlider *m_slider;
    class _PlayerTimes *m_times;
    RoundIconButton *m_stopButton;
    RoundIconButton *m_playButton;
    RoundIconButton *m_repeatButton;
    std::shared_ptr<bool> m_alive;
};
