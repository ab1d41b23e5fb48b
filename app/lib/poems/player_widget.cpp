/*
 * Builds and drives the audio player on a poem's page: a block holding a slider and two time
 * labels that fades in, above a row of stop, play-pause and repeat buttons. Pure helpers in
 * player_math turn position and duration into slider values, labels and seek targets, and name the
 * cached copy by a hash of the address. A play press runs _play, which gets the local file through
 * _getTempFile, plays it, and on failure deletes the copy and may stream the http address instead.
 * Player reports update m_position and m_duration and call rebuild, which redraws every part and
 * emits changed(); setState also fades the block in or out. Each coroutine keeps m_alive and stops
 * touching the widget once the destructor has cleared it.
 */
#include "lib/poems/player_widget.h"

#include "engine/data_directory.h"
#include "engine/task_helpers.h"
#include "lib/core/utils/utils.h"
#include "lib/core/widgets/icon_button.h"
#include "packages/connectivity/connectivity.h"
#include "packages/http/download_to_file.h"
#include "packages/icons/poems_icons.h"
#include "packages/localization/localization.h"
#include "packages/path_provider/path_provider.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QUrl>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <cmath>

namespace player_math {

// Negative durations clamp to 0, sub-second parts are cut off, and hours do not wrap: 3,725,000 ms
// gives 3725 s, which is 1 h, 62 % 60 = 2 min and 3725 % 60 = 5 s, so "1:02:05".
QString durationText(Ms duration)
{
    const qint64 total = std::max<qint64>(0, duration.count() / 1000);
    return QStringLiteral("%1:%2:%3").arg(total / 3600).arg((total / 60) % 60, 2, 10, QLatin1Char('0')).arg(total % 60, 2, 10, QLatin1Char('0'));
}

namespace {
// A position of 0, or one equal to the duration (set on completion), counts as outside. For
// example, position 1000 with duration 1000 makes the next play start at 0.
bool inside(std::optional<Ms> position, std::optional<Ms> duration)
{
    return position && duration && position->count() >= 1 && *position < *duration;
}
} // namespace

Ms startPosition(std::optional<Ms> position, std::optional<Ms> duration)
{
    return inside(position, duration) ? *position : Ms(0);
}

// For example, 30,000 ms of 120,000 ms gives 0.25.
double sliderValue(std::optional<Ms> position, std::optional<Ms> duration)
{
    return inside(position, duration) ? double(position->count()) / double(duration->count()) : 0.0;
}

std::optional<Ms> seekTarget(double fraction, std::optional<Ms> duration)
{
    if (!duration)
        return std::nullopt;
    const double f = std::clamp(fraction, 0.0, 1.0);
    // The fraction is clamped to 0..1 first. For example, 0.5 of 187,001 ms is 93,500.5, which
    // llround takes to 93,501.
    return Ms(std::llround(f * double(duration->count())));
}

QString durationLabel(std::optional<Ms> duration)
{
    return duration ? durationText(*duration) : QString();
}

QString positionText(std::optional<Ms> position, std::optional<Ms> duration)
{
    return position ? durationText(*position) : durationLabel(duration);
}

// The hash covers the whole address, query included, so two queries give two files. The ending is
// taken from the path only: ".../poem.MP3?x=1" keeps "MP3" and becomes hash + ".mp3", while
// "take.backup1" fails the 1-to-5 rule and keeps just the hash.
QString cacheFileName(const QString &url)
{
    const QString hash = QString::fromLatin1(QCryptographicHash::hash(url.toUtf8(), QCryptographicHash::Sha256).toHex());
    const QString path = QUrl(url).path();
    const QString ending = path.section(QLatin1Char('/'), -1).section(QLatin1Char('.'), -1);
    static const QRegularExpression shortEnding(QStringLiteral("^[A-Za-z0-9]{1,5}$"));
    if (path.section(QLatin1Char('/'), -1).contains(QLatin1Char('.')) && shortEnding.match(ending).hasMatch())
        return hash + QLatin1Char('.') + ending.toLower();
    return hash;
}

} // namespace player_math

using player_math::Ms;

namespace {

// The downloads running now, by cached copy: a second play of the same recording (on
// this page or another) waits for the first instead of writing the file again.
class DownloadTurn : public QObject {
    Q_OBJECT
public:
    // The flag is set before the signal, so a lookup that finds this turn later sees it ended and
    // does not wait for a signal that has already gone.
    void end()
    {
        ended = true;
        emit endedNow();
    }
    bool ended = false;
signals:
    void endedNow();
};

// A function-local static: one table for the whole process, shared by every PlayerWidget and keyed
// by the full cache path.
QHash<QString, std::shared_ptr<DownloadTurn>> &runningDownloads()
{
    static QHash<QString, std::shared_ptr<DownloadTurn>> downloads;
    return downloads;
}

QCoro::Task<QString> defaultCacheDirectory()
{
    QCoro::Task<QString> asking = path_provider::getTemporaryDirectory();
    const QString temporary = co_await std::move(asking);
    co_return QDir(temporary).filePath(QStringLiteral("poem_recordings"));
}

bool isHttp(const QString &url)
{
    const QString scheme = QUrl(url).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

} // namespace

// The two times under the slider: the position at the left, the duration at the right.
class _PlayerTimes : public QWidget {
public:
    using QWidget::QWidget;
    void setTexts(QString left, QString right)
    {
        m_left = std::move(left);
        m_right = std::move(right);
        update();
    }
    QSize sizeHint() const override { return {300, 16}; }

protected:
    // Both texts are drawn into the whole rect in a 10-pixel font, one aligned left and the other
    // right.
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        QFont f = font();
        f.setPixelSize(10);
        p.setFont(f);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter, m_left);
        p.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, m_right);
    }

private:
    QString m_left;
    QString m_right;
};

_PlayerSlider::_PlayerSlider(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("playerSlider"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

// Called on every position report, so the widget repaints only when the clamped value actually
// changes.
void _PlayerSlider::setValue(double value)
{
    value = std::clamp(value, 0.0, 1.0);
    if (value == m_value)
        return;
    m_value = value;
    update();
}

// The track runs from x = 7 to width − 7, the same inset paintEvent uses, so the fraction is under
// the thumb's center. For example, at width 314 the span is 300 and x = 157 gives 0.5. A span of
// at least 1 avoids dividing by zero on a narrow widget.
double _PlayerSlider::fractionAt(int x) const
{
    constexpr int thumb = 7;
    const int span = std::max(1, width() - 2 * thumb);
    return std::clamp(double(x - thumb) / span, 0.0, 1.0);
}

void _PlayerSlider::paintEvent(QPaintEvent *)
{
    constexpr double thumb = 7;
    constexpr double track = 10;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double y = height() / 2.0;
    const QRectF full(thumb, y - track / 2, width() - 2 * thumb, track);
    QColor rest = palette().color(QPalette::Highlight);
    rest.setAlphaF(0.25f);
    p.setPen(Qt::NoPen);
    p.setBrush(rest);
    p.drawRoundedRect(full, track / 2, track / 2);
    // The filled part ends half a track height past the thumb center, so its rounded end lies
    // under the thumb.
    const double x = full.left() + full.width() * m_value;
    p.setBrush(palette().color(QPalette::Highlight));
    p.drawRoundedRect(QRectF(full.left(), full.top(), x - full.left() + track / 2, track), track / 2, track / 2);
    p.drawEllipse(QPointF(x, y), thumb, thumb);
}

// Only emits; m_value is left as it is, so the thumb moves once the player reports the new
// position.
void _PlayerSlider::mousePressEvent(QMouseEvent *event)
{
    emit seekRequested(fractionAt(int(event->position().x())));
}

void _PlayerSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        emit seekRequested(fractionAt(int(event->position().x())));
}

// The messenger stays null in the default seams.
PlayerWidget::Seams PlayerWidget::defaultSeams()
{
    Seams seams;
    seams.cacheDirectory = [] { return defaultCacheDirectory(); };
    seams.download = [](QString url, QString path) { return http::getToFile(std::move(url), std::move(path)); };
    seams.hasConnection = [] { return connectivity::hasConnection(); };
    return seams;
}

// m_playable is read from m_url in the initializer list, which works only because m_url is
// declared before it.
PlayerWidget::PlayerWidget(QString url, QString fileName, audioplayers::PlayerMode mode, QWidget *parent, Seams seams)
    : QWidget(parent)
    , m_url(std::move(url))
    , m_fileName(std::move(fileName))
    , m_mode(mode)
    , m_seams(std::move(seams))
    , m_playable(http::isFetchableAddress(m_url))
    , m_alive(std::make_shared<bool>(true))
{
    setObjectName(QStringLiteral("playerWidget"));
    // An unplayable address still builds the whole player, with the play button disabled further
    // down.
    if (!m_playable)
        qWarning().noquote() << "poem recording not played: the address is neither http(s) nor the storage's own:" << m_url;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 8);
    column->setSpacing(4);
    m_block = new QWidget;
    m_block->setMaximumWidth(300);
    m_block->setMinimumWidth(200);
    auto *blockLayout = new QVBoxLayout(m_block);
    blockLayout->setContentsMargins(0, 0, 0, 0);
    blockLayout->setSpacing(2);
    m_slider = new _PlayerSlider;
    m_times = new _PlayerTimes;
    blockLayout->addWidget(m_slider);
    blockLayout->addWidget(m_times);
    // The block starts invisible because m_state starts as stopped; setState fades it from here
    // on.
    m_blockOpacity = new QGraphicsOpacityEffect(m_block);
    m_blockOpacity->setOpacity(0.0);
    m_block->setGraphicsEffect(m_blockOpacity);
    m_fade = new QPropertyAnimation(m_blockOpacity, "opacity", this);
    m_fade->setDuration(kFadeMs);
    column->addWidget(m_block, 0, Qt::AlignHCenter);

    const auto cell = [](QWidget *button) {
        auto *box = new QWidget;
        box->setFixedWidth(100);
        auto *l = new QHBoxLayout(box);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(button, 0, Qt::AlignCenter);
        return box;
    };
    m_stopButton = new RoundIconButton([](QPainter &p, const QColor &c, const QRectF &r) { paintPoemIcon(p, PoemIcon::Stop, c, r); }, 20, 40);
    m_stopButton->setObjectName(QStringLiteral("stopButton"));
    // The painter reads iconProgress() at each paint, and the valueChanged connection below
    // repaints the button on every animation step, so the icon morphs smoothly.
    m_playButton = new RoundIconButton(
        [this](QPainter &p, const QColor &c, const QRectF &r) { paintPlayPause(p, iconProgress(), c, r); }, 25, 56);
    m_playButton->setObjectName(QStringLiteral("playButton"));
    m_playButton->setFill(QPalette::Highlight);
    m_playButton->setEnabled(m_playable);
    // The painter is left empty here; rebuild sets it from m_repeat.
    m_repeatButton = new RoundIconButton({}, 20, 40);
    m_repeatButton->setObjectName(QStringLiteral("repeatButton"));
    auto *row = new QHBoxLayout;
    row->setSpacing(0);
    row->addStretch(1);
    row->addWidget(cell(m_stopButton));
    row->addWidget(cell(m_playButton));
    row->addWidget(cell(m_repeatButton));
    row->addStretch(1);
    column->addLayout(row);

    m_playPauseIcons.setDuration(kIconAnimationMs);
    m_playPauseIcons.setStartValue(0.0);
    m_playPauseIcons.setEndValue(1.0);
    connect(&m_playPauseIcons, &QVariantAnimation::valueChanged, m_playButton, [this] { m_playButton->update(); });

    connect(m_playButton, &QAbstractButton::clicked, this, [this] { onPlayPressed(); });
    // The coroutines are started detached and never awaited; each one checks m_alive after its
    // awaits.
    connect(m_stopButton, &QAbstractButton::clicked, this, [this] { engine::startDetached(_stop(), QStringLiteral("poem player stop")); });
    connect(m_repeatButton, &QAbstractButton::clicked, this, [this] { engine::startDetached(_repeatToggle(), QStringLiteral("poem player repeat")); });
    connect(m_slider, &_PlayerSlider::seekRequested, this, [this](double f) { seekTo(f); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) { didChangeAppLifecycleState(s); });

    // The player's report handlers call rebuild, so every widget above must already exist when
    // they are connected.
    _initAudioPlayer();
    rebuild();
}

// The flag is cleared first so that coroutines resumed after this point return without touching
// the widget, and so that Done in _play leaves m_starting alone.
PlayerWidget::~PlayerWidget()
{
    *m_alive = false;
    // The player is disposed without waiting when it goes.
    m_audioPlayer.reset();
}

void PlayerWidget::_initAudioPlayer()
{
    m_audioPlayer = std::make_unique<audioplayers::AudioPlayer>(m_seams.messenger);
    engine::startDetached(m_audioPlayer->setPlayerMode(m_mode), QStringLiteral("poem player mode"));
    connect(m_audioPlayer.get(), &audioplayers::AudioPlayer::durationChanged, this, [this](qint64 ms) {
        m_duration = Ms(ms);
        rebuild();
    });
    connect(m_audioPlayer.get(), &audioplayers::AudioPlayer::positionChanged, this, [this](qint64 ms) {
        m_position = Ms(ms);
        rebuild();
    });
    connect(m_audioPlayer.get(), &audioplayers::AudioPlayer::playerError, this, [this] { onPlaybackError(); });
    // _onComplete already rebuilds through setState. The position is then set to the duration and
    // rebuilt again, so the slider shows the end and the next play starts from 0.
    connect(m_audioPlayer.get(), &audioplayers::AudioPlayer::playerComplete, this, [this] {
        _onComplete();
        m_position = m_duration;
        rebuild();
    });
    audioplayers::AudioContext context;
    context.mixWithOthers = true;
    context.defaultToSpeaker = true;
    engine::startDetached(audioplayers::AudioPlayer::setAudioContext(context, m_seams.messenger), QStringLiteral("audio context"));
}

void PlayerWidget::_onComplete()
{
    m_playPauseIcons.setDirection(QAbstractAnimation::Backward);
    m_playPauseIcons.start();
    setState(State::stopped);
}

// m_broke is set in every case, so that a _play waiting on its play call sees the error once that
// call returns.
void PlayerWidget::onPlaybackError()
{
    m_broke = true;
    // While a play starts, that play looks at it; otherwise the recording broke off
    // while playing: the user is told and the player stands ready again.
    if (m_starting || m_state == State::stopped)
        return;
    Utils::showError(localization::tr(QStringLiteral("recordingCannotBePlayed")));
    m_playPauseIcons.setDirection(QAbstractAnimation::Backward);
    m_playPauseIcons.start();
    setState(State::stopped);
}

QString PlayerWidget::positionText() const
{
    return player_math::positionText(m_position, m_duration);
}

QString PlayerWidget::durationText() const
{
    return player_math::durationLabel(m_duration);
}

double PlayerWidget::blockOpacity() const
{
    return m_blockOpacity->opacity();
}

double PlayerWidget::iconProgress() const
{
    // Before the animation has first run, currentValue is invalid and the play icon (0) is drawn.
    return m_playPauseIcons.currentValue().isValid() ? m_playPauseIcons.currentValue().toDouble() : 0.0;
}

void PlayerWidget::setState(State state)
{
    const bool wasShown = m_state != State::stopped;
    m_state = state;
    const bool shown = state != State::stopped;
    // A fade runs only when moving between stopped and shown. It starts from the current opacity,
    // so reversing halfway continues from where the fade stopped.
    if (wasShown != shown) {
        m_fade->stop();
        m_fade->setStartValue(m_blockOpacity->opacity());
        m_fade->setEndValue(shown ? 1.0 : 0.0);
        m_fade->start();
    }
    rebuild();
}

void PlayerWidget::rebuild()
{
    m_slider->setValue(player_math::sliderValue(m_position, m_duration));
    m_times->setTexts(positionText(), durationText());
    m_stopButton->setVisible(m_state != State::stopped);
    // The painter is replaced on each rebuild and captures m_repeat by value, so the icon follows
    // the flag's latest value.
    m_repeatButton->setPainter([repeat = m_repeat](QPainter &p, const QColor &c, const QRectF &r) {
        paintPoemIcon(p, repeat ? PoemIcon::RepeatOne : PoemIcon::Repeat, c, r);
    });
    m_playButton->update();
    emit changed();
}

void PlayerWidget::onPlayPressed()
{
    // A press while paused or stopped plays; _play itself ignores a press while a start is still
    // running.
    if (m_state == State::playing)
        engine::startDetached(_pause(), QStringLiteral("poem player pause"));
    else
        engine::startDetached(_play(), QStringLiteral("poem player play"));
}

void PlayerWidget::seekTo(double fraction)
{
    const std::optional<Ms> target = player_math::seekTarget(fraction, m_duration);
    // Before a duration is known there is no target, and the press or drag does nothing.
    if (target)
        engine::startDetached(m_audioPlayer->seek(*target), QStringLiteral("poem player seek"));
}

QCoro::Task<QString> PlayerWidget::cachePath()
{
    QCoro::Task<QString> asking = m_seams.cacheDirectory();
    const QString directory = co_await std::move(asking);
    // The directory is made on every call, before the name is joined to it.
    engine::ensurePrivateDirectory(directory);
    co_return QDir(directory).filePath(player_math::cacheFileName(m_url));
}

QCoro::Task<QString> PlayerWidget::_getTempFile()
{
    const std::shared_ptr<bool> alive = m_alive;
    // Copied: the page may go while the copy is fetched, and the fetch finishes anyway.
    const Seams seams = m_seams;
    const QString url = m_url;
    QCoro::Task<QString> naming = cachePath();
    const QString file = co_await std::move(naming);
    // An existing file is returned without a fetch, relying on the download leaving either a
    // complete file or none.
    if (QFileInfo::exists(file)) {
        qDebug() << "file exists";
        co_return file;
    }
    qDebug() << "file does not exist";
    QHash<QString, std::shared_ptr<DownloadTurn>> &running = runningDownloads();
    // When a fetch for the same path is still running, this waits for it to end and returns the
    // path whether that fetch succeeded or not.
    if (const std::shared_ptr<DownloadTurn> other = running.value(file); other && !other->ended) {
        co_await qCoro(other.get(), &DownloadTurn::endedNow);
        co_return file;
    }
    const auto turn = std::make_shared<DownloadTurn>();
    running.insert(file, turn);
    bool failed = false;
    try {
        QCoro::Task<qint64> fetching = seams.download(url, file);
        co_await std::move(fetching);
    } catch (const std::exception &e) {
        qDebug().noquote() << "poem recording not fetched:" << e.what();
        failed = true;
    }
    // The turn is ended and removed whether or not the fetch threw, so waiters always resume. The
    // equality check keeps a newer entry for the same path from being removed.
    turn->end();
    if (running.value(file) == turn)
        running.remove(file);
    // The message appears only when the fetch failed and there is no connection. Other failures
    // return the path silently, and _play finds out when the file will not play.
    if (failed) {
        QCoro::Task<bool> checking = seams.hasConnection();
        const bool connected = co_await std::move(checking);
        if (!connected && *alive)
            Utils::showError(localization::tr(QStringLiteral("noInternetConnection")));
    }
    co_return file;
}

QCoro::Task<> PlayerWidget::_play()
{
    // One play at a time: a press while the copy is still fetched starts nothing more.
    if (m_starting || !m_playable)
        co_return;
    m_starting = true;
    const std::shared_ptr<bool> alive = m_alive;
    // The destructor runs at every co_return and when the frame is destroyed, clearing m_starting
    // only while the widget still exists.
    struct Done {
        std::shared_ptr<bool> alive;
        PlayerWidget *self;
        ~Done()
        {
            if (*alive)
                self->m_starting = false;
        }
    } done{alive, this};

    QCoro::Task<QString> copying = _getTempFile();
    const QString file = co_await std::move(copying);
    if (!*alive)
        co_return;
    // Read after the fetch, so it uses the position as it stands once the file is ready.
    const Ms start = player_math::startPosition(m_position, m_duration);
    bool played = false;
    // m_broke is cleared here, so only errors reported during this play attempt count.
    m_broke = false;
    try {
        QCoro::Task<> playing = m_audioPlayer->play(audioplayers::DeviceFileSource(file), start);
        co_await std::move(playing);
        played = !*alive || !m_broke;
    } catch (const std::exception &e) {
        qDebug().noquote() << "cached recording not played:" << e.what();
    }
    if (!*alive)
        co_return;
    if (!played) {
        // A copy that will not play is dropped, so that the next play fetches it again.
        if (QFileInfo::exists(file))
            QFile::remove(file);
        QCoro::Task<bool> checking = m_seams.hasConnection();
        const bool connected = co_await std::move(checking);
        if (!*alive)
            co_return;
        if (!connected) {
            Utils::showError(localization::tr(QStringLiteral("noInternetConnection")));
        } else {
            // From the address itself when it is one the player may stream; a recording
            // that will not play either way is said so, and the player stays as it was.
            bool streamed = false;
            if (isHttp(m_url)) {
                m_broke = false;
                try {
                    QCoro::Task<> streaming = m_audioPlayer->play(audioplayers::UrlSource(m_url), start);
                    co_await std::move(streaming);
                    streamed = !*alive || !m_broke;
                } catch (const std::exception &e) {
                    qWarning().noquote() << "poem recording not played from its address:" << e.what();
                }
                if (!*alive)
                    co_return;
            }
            if (!streamed) {
                Utils::showError(localization::tr(QStringLiteral("recordingCannotBePlayed")));
                co_return;
            }
        }
    }
    m_playPauseIcons.setDirection(QAbstractAnimation::Forward);
    m_playPauseIcons.start();
    setState(State::playing);
}

QCoro::Task<> PlayerWidget::_pause()
{
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<> pausing = m_audioPlayer->pause();
    co_await std::move(pausing);
    if (!*alive)
        co_return;
    m_playPauseIcons.setDirection(QAbstractAnimation::Backward);
    m_playPauseIcons.start();
    setState(State::paused);
}

// Only the position is reset to 0, so the next play starts at the beginning; the duration is kept.
QCoro::Task<> PlayerWidget::_stop()
{
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<> stopping = m_audioPlayer->stop();
    co_await std::move(stopping);
    if (!*alive)
        co_return;
    m_playPauseIcons.setDirection(QAbstractAnimation::Backward);
    m_playPauseIcons.start();
    m_position = Ms(0);
    setState(State::stopped);
}

QCoro::Task<> PlayerWidget::_repeatToggle()
{
    const std::shared_ptr<bool> alive = m_alive;
    // The player's mode is changed first and m_repeat flips only after that succeeds. When repeat
    // is on, the mode becomes release; when it is off, the mode becomes loop.
    QCoro::Task<> setting = m_audioPlayer->setReleaseMode(m_repeat ? audioplayers::ReleaseMode::release : audioplayers::ReleaseMode::loop);
    co_await std::move(setting);
    if (!*alive)
        co_return;
    m_repeat = !m_repeat;
    rebuild();
}

void PlayerWidget::didChangeAppLifecycleState(Qt::ApplicationState state)
{
    // Does nothing unless the player is playing. Every state other than active pauses the player,
    // including inactive.
    if (m_state != State::playing)
        return;
    if (state == Qt::ApplicationActive)
        engine::startDetached(_play(), QStringLiteral("poem player resume"));
    else
        engine::startDetached(_pause(), QStringLiteral("poem player pause"));
}

#include "player_widget.moc"
