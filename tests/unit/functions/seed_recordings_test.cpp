// The seed poems' recordings: uploaded to the storage of a new data directory, with each
// poem's "mediaLink" the storage's download address; null when there is none to upload.
#include "backend/documents/document_store.h"
#include "backend/seed/community/community_seed.h"
#include "backend/storage/storage_service.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

using backend::documents::Caller;
using backend::documents::DocumentSnapshot;
using backend::documents::DocumentStore;
using backend::documents::Query;
using backend::storage::StorageService;
using testing_support::run;

namespace {

// The three poem ids the seed writes. The test expects exactly this many poem documents, and in
// the Built case all three count as recorded.
const QStringList kSeedPoems{QStringLiteral("seedPoemLovzar"), QStringLiteral("seedPoemLam"), QStringLiteral("seedPoemWaiting")};

// A tenth of a second of silence as 16-bit mono PCM.
QByteArray silentWav()
{
    // 2205 samples at the 22050 Hz rate written below make a tenth of a second. At two bytes per
    // sample the data chunk holds 4410 bytes.
    const quint32 samples = 2205;
    QByteArray wav;
    // Both lambdas append in little-endian order, as the RIFF format requires, whatever the host's
    // byte order.
    const auto u32 = [&](quint32 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char *>(&v), 4); };
    const auto u16 = [&](quint16 v) { v = qToLittleEndian(v); wav.append(reinterpret_cast<const char *>(&v), 2); };
    wav.append("RIFF");
    // The RIFF size counts everything after this field: the 36 header bytes from "WAVE" through
    // the data size, plus 4410 data bytes, so 4446.
    u32(36 + samples * 2);
    wav.append("WAVEfmt ");
    u32(16);
    // Format 1 (PCM), then 1 channel, a 22050 Hz rate, a byte rate of 44100 (22050 × 2), a block
    // of 2 bytes and 16 bits per sample.
    u16(1);
    u16(1);
    u32(22050);
    u32(44100);
    u16(2);
    u16(16);
    wav.append("data");
    u32(samples * 2);
    wav.append(QByteArray(samples * 2, '\0'));
    return wav;
}

bool isWav(const QByteArray &bytes)
{
    // Only the header's shape is checked: more than the 44 header bytes, "RIFF" at the start and
    // "WAVE" at offset 8. The silent file is 4454 bytes.
    return bytes.size() > 44 && bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE";
}

// Built reads the build's recordings folder. Missing names a path that does not exist. OnePoem
// writes one recording into a folder of its own. NoStorage reads the built folder but gives the
// seed no storage.
enum class Folder { Built, Missing, OnePoem, NoStorage };

struct Case {
    const char *name;
    Folder folder;
};

// dir holds the documents database and the storage, and copies holds recordings and downloads kept
// apart from them. Members are built in declaration order, so dir exists before store and storage
// take paths inside it.
class SeedRecordings : public ::testing::TestWithParam<Case> {
protected:
    QTemporaryDir dir;
    QTemporaryDir copies;
    DocumentStore store{dir.filePath(QStringLiteral("documents.sqlite"))};
    StorageService storage{dir.path(), QStringLiteral("lumivar-test.invalid")};

    // The folder the seed reads and which poems it holds a recording for.
    QString folder(Folder kind, QStringList *recorded)
    {
        switch (kind) {
        case Folder::Built:
            // The built folder counts as holding recordings only when the build made them.
            // Otherwise recorded stays empty and every poem must end with a null link.
            if (LUMIVAR_SEED_RECORDINGS_MADE)
                *recorded = kSeedPoems;
            return testing_support::outFile(QStringLiteral("assets/seed/poems"));
        case Folder::OnePoem: {
            const QString path = copies.filePath(QStringLiteral("recordings")); // outside the data folder
            QDir().mkpath(path);
            // Only seedPoemLam gets a file, so the other two poems must come out with null links.
            QFile file(QDir(path).filePath(QStringLiteral("seedPoemLam.wav")));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(silentWav());
            *recorded = QStringList{QStringLiteral("seedPoemLam")};
            return path;
        }
        case Folder::Missing:
            return dir.filePath(QStringLiteral("no-such-folder"));
        case Folder::NoStorage:
            // Same folder as Built, but recorded stays empty: with no storage, no poem may get a
            // link even where a recording exists.
            return testing_support::outFile(QStringLiteral("assets/seed/poems"));
        }
        return {};
    }
};

TEST_P(SeedRecordings, SeedPoemsLinkTheirStoredRecordings)
{
    QStringList recorded;
    const QString recordings = folder(GetParam().folder, &recorded);
    StorageService *target = GetParam().folder == Folder::NoStorage ? nullptr : &storage;
    // The seed must succeed in all four cases, the missing folder included.
    ASSERT_TRUE(run(backend::seed::seedCommunity(&store, target, recordings)));

    Query poems;
    poems.collection = QStringLiteral("poems");
    const QList<DocumentSnapshot> seeded = run(store.query(poems, Caller::server())).documents;
    ASSERT_EQ(seeded.size(), kSeedPoems.size());
    for (const DocumentSnapshot &poem : seeded) {
        SCOPED_TRACE(poem.id.toStdString());
        // mediaLink must be present on every poem. When nothing was uploaded it is a null value,
        // not an absent key.
        ASSERT_TRUE(poem.data.contains(QStringLiteral("mediaLink")));
        const QVariant link = poem.data.value(QStringLiteral("mediaLink"));
        if (!recorded.contains(poem.id)) {
            EXPECT_TRUE(link.isNull());
            continue;
        }
        ASSERT_EQ(link.typeId(), QMetaType::QString);
        // The address the storage gives for the poem's object, and a WAV file behind it.
        const QString object = backend::seed::recordingPath(poem.id, poem.data.value(QStringLiteral("title")).toString());
        EXPECT_TRUE(object.startsWith(QLatin1String("poems/")));
        EXPECT_EQ(run(storage.downloadUrl(object, Caller::server())), link.toString());
        const QString local = copies.filePath(poem.id);
        // The copies' folder stands for the program's temporary folder.
        storage.setDownloadFolders([folder = copies.path()] { return StorageService::DownloadFolders{{folder}, {}}; });
        // The download goes through the address stored in mediaLink, so the file checked is
        // whatever that stored address leads to.
        run(storage.downloadToFile(link.toString(), local));
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(isWav(file.readAll()));
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, SeedRecordings,
                         ::testing::Values(Case{"BuiltRecordings", Folder::Built}, Case{"NoRecordingsFolder", Folder::Missing},
                                           Case{"OnePoemRecorded", Folder::OnePoem}, Case{"NoStorage", Folder::NoStorage}),
                         [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// Each row pairs a title and an id with the expected object path. Slashes and backslashes in the
// title become underscores, so "../up" gives ".._up" with no separator left. An underscore, the id
// and ".wav" follow.
TEST(SeedRecordingPath, NamedAfterTheTitleWithNoSeparatorLeft)
{
    struct Row {
        const char *title;
        const char *id;
        const char *path;
    };
    const Row rows[] = {
        {"Ловзар", "seedPoemLovzar", "poems/Ловзар_seedPoemLovzar.wav"},
        {"a/b\\c", "p2", "poems/a_b_c_p2.wav"},
        {"../up", "p3", "poems/.._up_p3.wav"},
    };
    for (const Row &row : rows) {
        const QString path = backend::seed::recordingPath(QString::fromUtf8(row.id), QString::fromUtf8(row.title));
        EXPECT_EQ(path, QString::fromUtf8(row.path));
        // validatePath must hand the path back unchanged. For "../up" the dots stay, but with no
        // separator after them they are only part of a name.
        EXPECT_EQ(StorageService::validatePath(path), path); // one object inside "poems"
    }
}

} // namespace
