// The poem player over the real audio player plug-in (Qt Multimedia) and the embedded
// storage: a seed recording fetched once into the player's own folder and played to its
// end; the copy played again without fetching, and a short one played to its end again
// and again, whole each time; failed and cut downloads that leave no
// copy; two poems of one title kept apart; addresses of other schemes never fetched nor
// played; a second press while the first play still fetches; the times, start position
// and seek tables.
#include "backend/storage/storage_service.h"
#include "lib/poems/model/poem.h"
#include "lib/poems/player_widget.h"
#include "lib/poems/poems_fullscreen/poem_details.h"
#include "lib/core/widgets/icon_button.h"
#include "packages/http/download_to_file.h"
#include "plugins/audio_player/audio_player_plugin.h"
#include "plugins/connectivity/connectivity_plugin.h"
#include "plugins/path_provider/path_provider_plugin.h"
#include "plugins/firebase_storage/firebase_storage_plugin.h"
#include "tests/support/test_support.h"
#include "tests/ui/expressions/screen_root.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>

using namespace screen_test;
using player_math::Ms;

namespace {

QByteArray seedRecording()
{
    QFile file(QDir(testing_support::outFile(QStringLiteral("assets/seed/poems"))).filePath(QStringLiteral("seedPoemLam.wav")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A recording of a plain tone, as a 16-bit mono WAV file.
QByteArray toneRecording(int milliseconds)
{
    constexpr int rate = 22050;
    const int frames = rate * milliseconds / 1000;
    QByteArray samples;
    samples.reserve(frames * 2);
    for (int i = 0; i < frames; ++i) {
        const auto v = qint16(6000 * std::sin(2 * M_PI * 440 * i / rate));
        char bytes[2];
        qToLittleEndian(v, bytes);
        samples.append(bytes, 2);
    }
    const auto le32 = [](quint32 v) {
        QByteArray bytes(4, '\0');
        qToLittleEndian(v, bytes.data());
        return bytes;
    };
    const auto le16 = [](quint16 v) {
        QByteArray bytes(2, '\0');
        qToLittleEndian(v, bytes.data());
        return bytes;
    };
    return "RIFF" + le32(36 + quint32(samples.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1) + le32(rate) + le32(rate * 2) + le16(2) + le16(16)
        + "data" + le32(quint32(samples.size())) + samples;
}

// An HTTP server on 127.0.0.1 that answers every request with the bytes it was given and
// closes the connection (so a short body is a cut download).
class RawHttpServer : public QObject {
public:
    RawHttpServer()
    {
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    QByteArray &request = m_requests[socket];
                    request += socket->readAll();
                    if (!request.contains("\r\n\r\n"))
                        return;
                    ++requests;
                    paths << QString::fromLatin1(request.split(' ').value(1));
                    m_requests.remove(socket);
                    socket->write(answer);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
                    m_requests.remove(socket);
                    socket->deleteLater();
                });
            }
        });
    }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_server.serverPort()).arg(path); }
    static QByteArray response(int status, const QByteArray &body, qint64 announced = -1)
    {
        return "HTTP/1.1 " + QByteArray::number(status) + " X\r\nContent-Type: audio/wav\r\nContent-Length: "
            + QByteArray::number(announced < 0 ? body.size() : announced) + "\r\nConnection: close\r\n\r\n" + body;
    }
    // How many requests of this path came.
    int requestsOf(const QString &path) const { return int(paths.count(QLatin1Char('/') + path)); }
    QByteArray answer;
    int requests = 0;
    QStringList paths; // of every request, in order

private:
    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_requests; // what each connection sent so far
};

void registerPlayerPlugins(backend::storage::StorageService *storage)
{
    static engine::BasicPluginRegistry *registry = [storage] {
        auto *r = testing_support::programRegistry();
        plugins::AudioPlayerPlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("AudioPlayerPlugin")));
        plugins::ConnectivityPlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("ConnectivityPlugin")));
        plugins::PathProviderPlugin::registerWithRegistrar(r->registrarForPlugin(QStringLiteral("PathProviderPlugin")));
        plugins::FirebaseStoragePlugin::registerWithStorage(r->registrarForPlugin(QStringLiteral("FirebaseStoragePlugin")), storage);
        return r;
    }();
    Q_UNUSED(registry);
}

class Player : public ::testing::Test {
protected:
    // One storage for the whole program, as the plug-ins registered once serve it: a
    // repeated run (--gtest_repeat) must not leave them a deleted one.
    static void SetUpTestSuite()
    {
        if (!storage)
            storage = new backend::storage::StorageService(testing_support::dataDirectory(), QStringLiteral("lumivar-test.invalid"));
        http::setStorageBucket(storage->bucket());
        registerPlayerPlugins(storage);
    }

    void SetUp() override
    {
        useLocale(QStringLiteral("en"));
        screen = std::make_unique<ScreenRoot>([](bloc::ProviderRegistry &) {});
        // The program's own download folders, and this test's cache folder in its cache's place.
        storage->setDownloadFolders([folder = cache.path()] {
            auto folders = plugins::FirebaseStoragePlugin::programDownloadFolders();
            folders.anyFile << folder;
            return folders;
        });
    }
    void TearDown() override
    {
        screen.reset();
        QCoreApplication::processEvents();
    }

    // The recording as the submission stores it, by its download address.
    QString stored(const QString &name, const QByteArray &bytes)
    {
        const QString path = QStringLiteral("poems/") + name;
        run(storage->putData(path, bytes, Caller::server()));
        return run(storage->downloadUrl(path, Caller::server()));
    }

    // The real seams, in a cache folder of this test and with every download counted.
    PlayerWidget::Seams seams()
    {
        PlayerWidget::Seams s = PlayerWidget::defaultSeams();
        s.cacheDirectory = [this]() -> QCoro::Task<QString> { co_return cache.path(); };
        auto real = s.download;
        s.download = [this, real](QString url, QString path) -> QCoro::Task<qint64> {
            ++downloads;
            QCoro::Task<qint64> fetching = real(std::move(url), std::move(path));
            const qint64 size = co_await std::move(fetching);
            co_return size;
        };
        return s;
    }

    PlayerWidget *open(const QString &url, const QString &title = QStringLiteral("Лаьмнаш"), std::optional<PlayerWidget::Seams> given = {})
    {
        auto *page = new QWidget;
        auto *layout = new QVBoxLayout(page);
        auto *player = new PlayerWidget(url, title, audioplayers::PlayerMode::mediaPlayer, page, given ? *given : seams());
        layout->addWidget(player);
        layout->addStretch(1);
        screen->navigator->pushPage(page, QStringLiteral("/player"));
        QCoreApplication::processEvents();
        return player;
    }

    QStringList cached() const { return QDir(cache.path()).entryList(QDir::Files | QDir::Hidden); }
    static QByteArray read(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static inline backend::storage::StorageService *storage = nullptr;
    std::unique_ptr<ScreenRoot> screen;
    QTemporaryDir cache;
    int downloads = 0;
};

TEST(PlayerMath, TimesStartPositionsAndSeeks)
{
    using player_math::durationText;
    EXPECT_EQ(durationText(Ms(0)), QStringLiteral("0:00:00"));
    EXPECT_EQ(durationText(Ms(187000)), QStringLiteral("0:03:07"));
    EXPECT_EQ(durationText(Ms(187999)), QStringLiteral("0:03:07")) << "no fraction, no rounding up";
    EXPECT_EQ(durationText(Ms(3723000)), QStringLiteral("1:02:03"));
    EXPECT_EQ(durationText(Ms(36000000 + 59000)), QStringLiteral("10:00:59"));

    const std::optional<Ms> none;
    const struct {
        std::optional<Ms> position, duration;
        Ms start;
        double slider;
    } cases[] = {
        {none, none, Ms(0), 0.0},
        {Ms(65000), none, Ms(0), 0.0},            // no duration yet
        {none, Ms(120000), Ms(0), 0.0},           // no position yet
        {Ms(65000), Ms(120000), Ms(65000), 65000.0 / 120000},  // after a pause at 1:05
        {Ms(0), Ms(120000), Ms(0), 0.0},          // after a stop
        {Ms(1), Ms(120000), Ms(1), 1.0 / 120000}, // the first millisecond counts
        {Ms(120000), Ms(120000), Ms(0), 0.0},     // after the end
        {Ms(130000), Ms(120000), Ms(0), 0.0},     // past the end
    };
    for (const auto &c : cases) {
        EXPECT_EQ(player_math::startPosition(c.position, c.duration), c.start);
        EXPECT_DOUBLE_EQ(player_math::sliderValue(c.position, c.duration), c.slider);
    }

    EXPECT_EQ(player_math::seekTarget(0.5, none), std::nullopt) << "nothing before a duration";
    EXPECT_EQ(player_math::seekTarget(0.5, Ms(1001)), Ms(501)) << "rounded to the nearest millisecond";
    EXPECT_EQ(player_math::seekTarget(0.25, Ms(1001)), Ms(250));
    EXPECT_EQ(player_math::seekTarget(1.0, Ms(1001)), Ms(1001));
    EXPECT_EQ(player_math::seekTarget(-0.2, Ms(1001)), Ms(0));

    // Under the slider: the duration on both sides until a position comes.
    EXPECT_EQ(player_math::positionText(none, none), QString());
    EXPECT_EQ(player_math::positionText(none, Ms(187000)), QStringLiteral("0:03:07"));
    EXPECT_EQ(player_math::positionText(Ms(65000), Ms(187000)), QStringLiteral("0:01:05"));
    EXPECT_EQ(player_math::durationLabel(none), QString());
}

TEST(PlayerMath, TheCopyIsNamedByItsAddressAlone)
{
    const QString a = player_math::cacheFileName(QStringLiteral("https://x.org/poems/a.wav?token=1"));
    const QString b = player_math::cacheFileName(QStringLiteral("https://x.org/poems/a.wav?token=2"));
    EXPECT_NE(a, b) << "two recordings, two copies";
    EXPECT_EQ(a, player_math::cacheFileName(QStringLiteral("https://x.org/poems/a.wav?token=1")));
    EXPECT_TRUE(a.endsWith(QStringLiteral(".wav")));
    for (const char *url : {"https://x.org/../../etc/passwd", "https://x.org/a/b/..", "https://x.org/a%2F..%2Fb", "lumivar-storage://b/o/poems%2F..%2F..%2Fx.sh?token=t",
                            "https://x.org/a.veryveryverylongending", "https://x.org/"}) {
        const QString name = player_math::cacheFileName(QString::fromUtf8(url));
        EXPECT_FALSE(name.contains(QLatin1Char('/'))) << url;
        EXPECT_FALSE(name.startsWith(QLatin1Char('.'))) << url;
        EXPECT_LE(name.size(), 64 + 6) << url;
        EXPECT_TRUE(name.startsWith(QString::fromLatin1(QCryptographicHash::hash(QByteArray(url), QCryptographicHash::Sha256).toHex()))) << url;
    }
}

TEST_F(Player, PlaysASeedRecordingToItsEndFetchedOnceIntoItsOwnFolder)
{
    const QByteArray wav = seedRecording();
    if (!LUMIVAR_SEED_RECORDINGS_MADE)
        GTEST_SKIP() << "the build made no seed recordings (espeak-ng missing)";
    ASSERT_GT(wav.size(), 44);
    const QString url = stored(QStringLiteral("lam.wav"), wav);
    PlayerWidget *player = open(url);
    EXPECT_EQ(player->state(), PlayerWidget::State::stopped);
    EXPECT_FALSE(player->stopButton()->isVisible());
    EXPECT_EQ(player->blockOpacity(), 0.0);
    EXPECT_TRUE(cached().isEmpty());

    click(player->playButton());
    ASSERT_TRUE(waitUntil([&] { return player->state() == PlayerWidget::State::playing; }, std::chrono::seconds(20)));
    // The whole recording came before playing started, once, into the player's folder.
    EXPECT_EQ(downloads, 1);
    ASSERT_EQ(cached(), QStringList{player_math::cacheFileName(url)});
    EXPECT_EQ(read(QDir(cache.path()).filePath(cached().first())), wav);
    EXPECT_TRUE(player->stopButton()->isVisible());
    ASSERT_TRUE(waitUntil([&] { return player->duration().has_value() && player->position().value_or(Ms(0)) > Ms(100); }, std::chrono::seconds(10)));
    QTest::qWait(PlayerWidget::kFadeMs + 100);
    EXPECT_EQ(player->blockOpacity(), 1.0);
    EXPECT_EQ(player->durationText(), player_math::durationText(*player->duration()));
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("poem_player_playing"));

    // To its end: the position reaches the duration, the block fades out, the stop button
    // goes and the icon turns back to play.
    ASSERT_TRUE(waitUntil([&] { return player->state() == PlayerWidget::State::stopped; }, std::chrono::seconds(30)));
    EXPECT_EQ(player->position(), player->duration());
    EXPECT_EQ(player->audioPlayer()->state(), audioplayers::PlayerState::completed);
    EXPECT_FALSE(player->stopButton()->isVisible());
    QTest::qWait(PlayerWidget::kFadeMs + 100);
    EXPECT_EQ(player->blockOpacity(), 0.0);
    EXPECT_EQ(player->iconProgress(), 0.0);

    // Played again: from the beginning, from the copy, without fetching.
    click(player->playButton());
    ASSERT_TRUE(waitUntil([&] { return player->state() == PlayerWidget::State::playing; }, std::chrono::seconds(20)));
    EXPECT_EQ(downloads, 1);
    ASSERT_TRUE(waitUntil([&] { return player->position() && *player->position() < *player->duration(); }));
    EXPECT_LT(*player->position(), *player->duration() / 2);

    // Paused, then played on from where it stood.
    ASSERT_TRUE(waitUntil([&] { return player->state() == PlayerWidget::State::playing && player->position() && *player->position() > Ms(300) && *player->position() < *player->duration(); },
                          std::chrono::seconds(10)));
    click(player->playButton());
    ASSERT_TRUE(waitUntil([&] { return player->state() == PlayerWidget::State::paused; }));
    QTest::qWait(200);
    const Ms pausedAt = *player->position();
    EXPECT_EQ(player_math::startPosition(player->position(), player->duration()), pausedAt);
    click(player->playButton());
    ASSERT_TRUE(waitUntil([&] { return player->state() == PlayerWidget::State::playing; }));
    ASSERT_TRUE(waitUntil([&] { return *player->position() != pausedAt; }));
    EXPECT_GE(*player->position(), pausedAt);

    // Leaving the foreground pauses it; coming back does not play it again.
    player->didChangeAppLifecycleState(Qt::ApplicationInactive);
    ASSERT_TRUE(waitUntil([&] { return player->state() == PlayerWidget::State::paused; }));
    player->didChangeAppLifecycleState(Qt::ApplicationActive);
    QTest::qWait(200);
    EXPECT_EQ(player->state(), PlayerWidget::State::paused);

    // Stopped: the position goes back to zero.
    click(player->stopButton());
    ASSERT_TRUE(waitUntil([&] { return player->state() == PlayerWidget::State::stopped; }));
    EXPECT_EQ(player->position(), Ms(0));
}

TEST_F(Player, ARecordingPlayedToItsEndAgainAndAgainPlaysWholeEachTime)
{
    // Each press plays the short recording for its whole length: it must not end the
    // moment it starts (the media player it played on before, given it again, now and
    // then did), and every end turns the player back to play.
    constexpr int kLength = 300;
    const QString url = stored(QStringLiteral("tone.wav"), toneRecording(kLength));
    PlayerWidget *player = open(url);
    for (int round = 0; round < 20; ++round) {
        // A recording played in real time ends no sooner than its length after the press.
        QElapsedTimer sincePress;
        sincePress.start();
        click(player->playButton());
        ASSERT_TRUE(waitUntil([&] { return player->state() == PlayerWidget::State::playing; }, std::chrono::seconds(20))) << "round " << round;
        ASSERT_TRUE(waitUntil([&] { return player->state() == PlayerWidget::State::stopped; }, std::chrono::seconds(20))) << "round " << round;
        EXPECT_GE(sincePress.elapsed(), kLength * 9 / 10) << "round " << round << ": ended without playing";
        EXPECT_EQ(player->position(), player->duration()) << "round " << round;
        EXPECT_EQ(player->audioPlayer()->state(), audioplayers::PlayerState::completed) << "round " << round;
    }
    EXPECT_EQ(downloads, 1);
}

TEST_F(Player, RepeatLoopsTheRecording)
{
    if (!LUMIVAR_SEED_RECORDINGS_MADE)
        GTEST_SKIP() << "the build made no seed recordings (espeak-ng missing)";
    PlayerWidget *player = open(stored(QStringLiteral("loop.wav"), seedRecording()));
    click(player->repeatButton());
    ASSERT_TRUE(waitUntil([&] { return player->isRepeat(); }));
    click(player->playButton());
    ASSERT_TRUE(waitUntil([&] { return player->state() == PlayerWidget::State::playing && player->duration(); }, std::chrono::seconds(20)));
    // Past its end it starts again: the position falls back and the state stays playing.
    Ms highest(0);
    bool restarted = false;
    ASSERT_TRUE(waitUntil(
        [&] {
            const Ms now = player->position().value_or(Ms(0));
            if (now + Ms(500) < highest)
                restarted = true;
            highest = std::max(highest, now);
            return restarted;
        },
        *player->duration() + std::chrono::seconds(10)));
    EXPECT_EQ(player->state(), PlayerWidget::State::playing);
    // Off again: the flag survives the stop.
    click(player->repeatButton());
    ASSERT_TRUE(waitUntil([&] { return !player->isRepeat(); }));
    click(player->stopButton());
    ASSERT_TRUE(waitUntil([&] { return player->state() == PlayerWidget::State::stopped; }));
}

TEST_F(Player, FailedOrCutDownloadsLeaveNoCopy)
{
    RawHttpServer server;
    const QByteArray wav = seedRecording().isEmpty() ? QByteArray(4000, 'x') : seedRecording();
    const struct {
        const char *name;
        QByteArray answer;
    } cases[] = {
        {"not found", RawHttpServer::response(404, "<html>no such recording</html>")},
        {"server error", RawHttpServer::response(500, wav)},
        {"cut short", RawHttpServer::response(200, wav.left(wav.size() / 2), wav.size())},
    };
    for (const auto &c : cases) {
        server.answer = c.answer;
        const QString url = server.url(QStringLiteral("%1.wav").arg(QString::fromLatin1(c.name).replace(' ', '_')));
        const QString path = QDir(cache.path()).filePath(player_math::cacheFileName(url));
        EXPECT_THROW(run(http::getToFile(url, path)), http::DownloadException) << c.name;
        EXPECT_TRUE(cached().isEmpty()) << c.name << ": " << cached().join(',').toStdString();
    }
    // A storage address with a wrong token is refused and leaves nothing either.
    const QString good = stored(QStringLiteral("token.wav"), wav);
    QString bad = good;
    bad.replace(QRegularExpression(QStringLiteral("token=[^&]*")), QStringLiteral("token=guessed"));
    EXPECT_THROW(run(http::getToFile(bad, QDir(cache.path()).filePath(QStringLiteral("bad.wav")))), http::DownloadException);
    EXPECT_TRUE(cached().isEmpty());

    // A refused or failed download leaves whatever already lay at the path as it was:
    // only its own temporary file goes.
    const QString existing = QDir(cache.path()).filePath(QStringLiteral("kept.wav"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("an earlier complete copy");
    }
    EXPECT_THROW(run(http::getToFile(bad, existing)), http::DownloadException);
    EXPECT_EQ(read(existing), QByteArray("an earlier complete copy")) << "refused by the storage";
    server.answer = RawHttpServer::response(404, "<html>gone</html>");
    EXPECT_THROW(run(http::getToFile(server.url(QStringLiteral("kept.wav")), existing)), http::DownloadException);
    EXPECT_EQ(read(existing), QByteArray("an earlier complete copy")) << "an error answer";
    server.answer = RawHttpServer::response(200, wav.left(10), wav.size());
    EXPECT_THROW(run(http::getToFile(server.url(QStringLiteral("kept.wav")), existing)), http::DownloadException);
    EXPECT_EQ(read(existing), QByteArray("an earlier complete copy")) << "a cut download";
    EXPECT_EQ(cached(), QStringList{QStringLiteral("kept.wav")});
    QFile::remove(existing);

    // Through the player: a copy that failed is fetched again at the next play; one that came whole is kept.
    server.answer = RawHttpServer::response(404, "gone");
    PlayerWidget *player = open(server.url(QStringLiteral("later.wav")));
    run(player->_getTempFile());
    EXPECT_TRUE(cached().isEmpty());
    EXPECT_EQ(downloads, 1);
    server.answer = RawHttpServer::response(200, wav);
    const QString copy = run(player->_getTempFile());
    EXPECT_EQ(downloads, 2);
    EXPECT_EQ(read(copy), wav);
    run(player->_getTempFile());
    EXPECT_EQ(downloads, 2) << "a complete copy is fetched once";
    // By its path: a network stack may still send a request of an earlier failed
    // download again while this one runs.
    EXPECT_EQ(server.requestsOf(QStringLiteral("later.wav")), 2);
}

TEST_F(Player, WithoutConnectionAFailedFetchTellsTheUser)
{
    RawHttpServer server;
    server.answer = RawHttpServer::response(503, "busy");
    PlayerWidget::Seams offline = seams();
    offline.hasConnection = []() -> QCoro::Task<bool> { co_return false; };
    PlayerWidget *player = open(server.url(QStringLiteral("offline.wav")), QStringLiteral("Лаьмнаш"), offline);
    click(player->playButton());
    ASSERT_TRUE(waitUntil([&] { return screen->snackBarText() == localization::tr(QStringLiteral("noInternetConnection")); }));
    // As the player has always done: it shows playing although nothing plays.
    ASSERT_TRUE(waitUntil([&] { return player->state() == PlayerWidget::State::playing; }));
    EXPECT_TRUE(cached().isEmpty());

    // Connected, a failed fetch is silent.
    screen.reset();
    screen = std::make_unique<ScreenRoot>([](bloc::ProviderRegistry &) {});
    player = open(server.url(QStringLiteral("online.wav")));
    run(player->_getTempFile());
    QTest::qWait(100);
    EXPECT_TRUE(screen->snackBarText().isEmpty());
}

TEST_F(Player, ARecordingThatWillNotPlayIsSaidSoAndThePlayerStaysUsable)
{
    if (!LUMIVAR_SEED_RECORDINGS_MADE)
        GTEST_SKIP() << "the build made no seed recordings (espeak-ng missing)";
    PlayerWidget::Seams connected = seams();
    connected.hasConnection = []() -> QCoro::Task<bool> { co_return true; };
    const QString cannotPlay = localization::tr(QStringLiteral("recordingCannotBePlayed"));
    ASSERT_NE(cannotPlay, QStringLiteral("recordingCannotBePlayed")) << "the key is translated";

    // Stored bytes that are no recording: fetched whole, but neither the copy nor the
    // storage's address can be played.
    PlayerWidget *player = open(stored(QStringLiteral("broken.wav"), QByteArray(4096, 'z')), QStringLiteral("Лаьмнаш"), connected);
    click(player->playButton());
    ASSERT_TRUE(waitUntil([&] { return screen->snackBarText() == cannotPlay; }, std::chrono::seconds(20)));
    ASSERT_TRUE(waitUntil([&] { return !player->isStarting(); }));
    EXPECT_EQ(player->state(), PlayerWidget::State::stopped);
    EXPECT_EQ(player->iconProgress(), 0.0);
    EXPECT_TRUE(cached().isEmpty()) << "a copy that will not play is dropped";
    EXPECT_TRUE(player->playButton()->isEnabled());
    testing_support::saveScreenshot(screen->root.get(), QStringLiteral("poem_player_error"));

    // Over http: the copy and then the address fail alike; once the server gives a real
    // recording, the next press plays it.
    RawHttpServer server;
    server.answer = RawHttpServer::response(200, QByteArray(4096, 'z'));
    screen.reset();
    screen = std::make_unique<ScreenRoot>([](bloc::ProviderRegistry &) {});
    player = open(server.url(QStringLiteral("broken.wav")), QStringLiteral("Лаьмнаш"), connected);
    click(player->playButton());
    ASSERT_TRUE(waitUntil([&] { return screen->snackBarText() == cannotPlay; }, std::chrono::seconds(20)));
    ASSERT_TRUE(waitUntil([&] { return !player->isStarting(); }));
    EXPECT_EQ(player->state(), PlayerWidget::State::stopped);
    EXPECT_GE(server.requestsOf(QStringLiteral("broken.wav")), 2) << "the copy, then the address itself";
    server.answer = RawHttpServer::response(200, seedRecording());
    click(player->playButton());
    ASSERT_TRUE(waitUntil([&] { return player->state() == PlayerWidget::State::playing && player->duration(); }, std::chrono::seconds(20)));
    click(player->stopButton());
    ASSERT_TRUE(waitUntil([&] { return player->state() == PlayerWidget::State::stopped; }));
}

TEST_F(Player, ThePoemPageWithItsPlayerIdlePlayingAndFailedInBothThemes)
{
    if (!LUMIVAR_SEED_RECORDINGS_MADE)
        GTEST_SKIP() << "the build made no seed recordings (espeak-ng missing)";
    const auto poemWith = [](const QString &link) {
        return std::make_shared<Poem>(QStringLiteral("Лаьмнаш"), QStringLiteral("Аминат"), link,
                                      QStringLiteral("Лаьмнаш, лаьмнаш, сан дегӀан хьоме,\\nХьан басешца хьуьйсу мох."),
                                      std::optional<QString>(QStringLiteral("https://example.org/aminat")), cloud_firestore::Timestamp::fromMicrosecondsSinceEpoch(1700000000000000LL),
                                      cloud_firestore::FirebaseFirestore::instance().collection(QStringLiteral("poems")).doc(QStringLiteral("lam")), 3);
    };
    // The page's own player keeps its copies in the program's temporary folder: they go
    // when the test ends.
    const QString recording = stored(QStringLiteral("page.wav"), seedRecording());
    const QString recordings = QDir(plugins::PathProviderPlugin::temporaryDirectory()).filePath(QStringLiteral("poem_recordings"));
    const auto removeCopy = qScopeGuard([&] { QFile::remove(QDir(recordings).filePath(player_math::cacheFileName(recording))); });
    const std::shared_ptr<Poem> poem = poemWith(recording);
    auto *page = new poems::PoemDetails(poem);
    screen->navigator->pushPage(page, QStringLiteral("/poem"));
    screen->navigator->finishTransition();
    QCoreApplication::processEvents();
    PlayerWidget *player = page->player();
    ASSERT_NE(player, nullptr);
    const auto shoot = [&](const QString &name) {
        for (AppTheme theme : {AppTheme::Light, AppTheme::Dark}) {
            screen->useTheme(theme);
            QCoreApplication::processEvents();
            testing_support::saveScreenshot(screen->root.get(), QStringLiteral("poem_page_player_%1_%2").arg(name, theme == AppTheme::Light ? QStringLiteral("light") : QStringLiteral("dark")));
        }
    };
    shoot(QStringLiteral("idle"));
    click(player->playButton());
    ASSERT_TRUE(waitUntil([&] { return player->state() == PlayerWidget::State::playing && player->position().value_or(Ms(0)) > Ms(300); }, std::chrono::seconds(20)));
    QTest::qWait(PlayerWidget::kFadeMs + 50);
    EXPECT_FALSE(player->durationText().isEmpty());
    shoot(QStringLiteral("playing"));
    click(player->stopButton());
    ASSERT_TRUE(waitUntil([&] { return player->state() == PlayerWidget::State::stopped; }));
    screen->navigator->pop();
    QCoreApplication::processEvents();

    const std::shared_ptr<Poem> broken = poemWith(stored(QStringLiteral("page-broken.wav"), QByteArray(4096, 'z')));
    page = new poems::PoemDetails(broken);
    screen->navigator->pushPage(page, QStringLiteral("/poem"));
    screen->navigator->finishTransition();
    QCoreApplication::processEvents();
    click(page->player()->playButton());
    ASSERT_TRUE(waitUntil([&] { return screen->snackBarText() == localization::tr(QStringLiteral("recordingCannotBePlayed")); }, std::chrono::seconds(20)));
    ASSERT_TRUE(waitUntil([&] { return !page->player()->isStarting(); }));
    shoot(QStringLiteral("error"));
}

TEST_F(Player, TwoPoemsOfOneTitleKeepTwoRecordings)
{
    RawHttpServer first;
    RawHttpServer second;
    first.answer = RawHttpServer::response(200, "RIFF-first-recording");
    second.answer = RawHttpServer::response(200, "RIFF-second-recording");
    PlayerWidget *a = open(first.url(QStringLiteral("poem.wav")), QStringLiteral("Ловзар"));
    PlayerWidget *b = open(second.url(QStringLiteral("poem.wav")), QStringLiteral("Ловзар"));
    const QString copyA = run(a->_getTempFile());
    const QString copyB = run(b->_getTempFile());
    EXPECT_NE(copyA, copyB);
    EXPECT_EQ(read(copyA), QByteArray("RIFF-first-recording"));
    EXPECT_EQ(read(copyB), QByteArray("RIFF-second-recording"));
    // Titles that are no file names change nothing: the copy lies in the folder.
    for (const char *title : {"..", "a/b", "   ", "../../x"}) {
        PlayerWidget *p = open(first.url(QStringLiteral("t.wav")), QString::fromUtf8(title));
        EXPECT_EQ(QFileInfo(run(p->_getTempFile())).absolutePath(), QDir(cache.path()).absolutePath()) << title;
    }
    const QString longTitle(300, QChar(0x0430));
    PlayerWidget *p = open(second.url(QStringLiteral("long.wav")), longTitle);
    EXPECT_TRUE(QFileInfo::exists(run(p->_getTempFile())));
}

TEST_F(Player, OtherSchemesAreNeverFetchedNorPlayed)
{
    RawHttpServer server;
    server.answer = RawHttpServer::response(200, "x");
    for (const char *url : {"file:///etc/passwd", "ftp://example.org/a.wav", "javascript:alert(1)", "", "/tmp/a.wav",
                            "lumivar-storage://another-bucket/o/poems%2Fa.wav?alt=media&token=t", "http://"}) {
        PlayerWidget *player = open(QString::fromUtf8(url));
        EXPECT_FALSE(player->canPlay()) << url;
        EXPECT_FALSE(player->playButton()->isEnabled()) << url;
        run(player->_play());
        EXPECT_EQ(player->state(), PlayerWidget::State::stopped) << url;
        EXPECT_THROW(run(http::getToFile(QString::fromUtf8(url), QDir(cache.path()).filePath(QStringLiteral("x")))), http::DownloadException) << url;
    }
    EXPECT_EQ(downloads, 0);
    EXPECT_TRUE(cached().isEmpty());
    EXPECT_EQ(server.requests, 0);
    // The plug-in itself plays only local files and http(s) addresses.
    EXPECT_TRUE(plugins::AudioPlayerPlugin::playableUrl(QStringLiteral("ftp://example.org/a.wav"), false).isEmpty());
    EXPECT_TRUE(plugins::AudioPlayerPlugin::playableUrl(QStringLiteral("/no/such/file.wav"), true).isEmpty());
    EXPECT_FALSE(plugins::AudioPlayerPlugin::playableUrl(QStringLiteral("https://example.org/a.wav"), false).isEmpty());
}

TEST_F(Player, APressWhileTheFirstPlayFetchesStartsNoSecondDownload)
{
    RawHttpServer server;
    server.answer = RawHttpServer::response(200, seedRecording().isEmpty() ? QByteArray("x") : seedRecording());
    // The fetch waits until the test lets it go.
    bool release = false;
    PlayerWidget::Seams gated = seams();
    auto real = PlayerWidget::defaultSeams().download;
    gated.download = [&, real](QString url, QString path) -> QCoro::Task<qint64> {
        ++downloads;
        while (!release)
            co_await QCoro::sleepFor(std::chrono::milliseconds(20));
        QCoro::Task<qint64> fetching = real(std::move(url), std::move(path));
        const qint64 size = co_await std::move(fetching);
        co_return size;
    };
    const QString url = server.url(QStringLiteral("slow.wav"));
    PlayerWidget *player = open(url, QStringLiteral("Лаьмнаш"), gated);
    PlayerWidget *other = open(url, QStringLiteral("Лаьмнаш"), gated); // the same poem on another page
    click(player->playButton());
    QTest::qWait(50);
    EXPECT_TRUE(player->isStarting());
    click(player->playButton());
    click(player->playButton());
    engine::startDetached(other->_getTempFile(), QStringLiteral("second page's copy"));
    QTest::qWait(100);
    EXPECT_EQ(downloads, 1);
    release = true;
    ASSERT_TRUE(waitUntil([&] { return !player->isStarting() && engine::runningDetachedTasks() == 0; }, std::chrono::seconds(20)));
    EXPECT_EQ(downloads, 1);
    EXPECT_EQ(server.requestsOf(QStringLiteral("slow.wav")), 1);
    EXPECT_EQ(cached().size(), 1);
}

} // namespace
