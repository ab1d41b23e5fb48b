/*
 * Builds a fixed set of sample documents and writes them once into a document store: two forum
 * posts with their answers and a reply, three poems, three cleaning proposals, and the three
 * writers' user records. communityDocuments produces path and data pairs, with every time stamp
 * counted back from a given moment in microseconds, and the small builders fill the fields each
 * kind of document carries. seedCommunity skips everything when the lastlyAddedQuestions
 * collection already holds a document. Otherwise it uploads each poem's recording, one after
 * another, stores the download address in that poem's mediaLink, and only then bulk-inserts the
 * whole list.
 */
#include "backend/seed/community/community_seed.h"

#include "backend/documents/document_store.h"
#include "backend/documents/document_value.h"
#include "backend/storage/storage_service.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>

namespace backend::seed {
namespace {

using documents::timestampValue;

// Collection path of the Chechen forum posts. Each post's answers, and the responses to them, are
// nested under the post's own path.
const QString kPosts = QStringLiteral("questions/chechen/hattarsh");

// One sample writer. The name fills the author or username fields, and the email fills
// authorEmail, responseToEmail and the id of the users document.
struct Person {
    QString name;
    QString email;
};

const Person kAminat{QStringLiteral("Аминат"), QStringLiteral("aminat@lumivar.example")};
const Person kZelimkhan{QStringLiteral("Зелимхан"), QStringLiteral("zelimkhan@lumivar.example")};
const Person kMalika{QStringLiteral("Малика"), QStringLiteral("malika@lumivar.example")};

// nbComments is set by hand and has to match the comment documents the caller nests under the
// post, e.g. 2 for the post that gets two answers.
QVariantMap post(const Person &p, const QString &content, int nbComments, int likes, qint64 at)
{
    return {{QStringLiteral("author"), p.name},       {QStringLiteral("createdAt"), timestampValue(at)},
            {QStringLiteral("content"), content},      {QStringLiteral("nbComments"), nbComments},
            {QStringLiteral("language"), QStringLiteral("chechen")},
            {QStringLiteral("authorEmail"), p.email}, {QStringLiteral("token"), QVariant()},
            {QStringLiteral("likes"), likes}};
}

// A negative nbReplies leaves the field out, which the reply document uses since it has no replies
// of its own. An empty responseTo leaves out responseToEmail.
QVariantMap comment(const Person &p, const QString &content, int nbReplies, qint64 at, const QString &responseTo = {})
{
    QVariantMap data{{QStringLiteral("author"), p.name},         {QStringLiteral("content"), content},
                     {QStringLiteral("authorEmail"), p.email},   {QStringLiteral("createdAt"), timestampValue(at)},
                     {QStringLiteral("authorDeviceToken"), QVariant()}, {QStringLiteral("likes"), 0}};
    if (nbReplies >= 0)
        data.insert(QStringLiteral("nbReplies"), nbReplies);
    if (!responseTo.isEmpty())
        data.insert(QStringLiteral("responseToEmail"), responseTo);
    return data;
}

// p is the one publishing (publisherName, authorEmail), while author is the poem's own author
// text, which may be empty. mediaLink starts null and is filled by seedCommunity only when a
// recording gets uploaded.
QVariantMap poem(const Person &p, const QString &title, const QString &author, const QString &content, bool approved, int likes, qint64 at)
{
    return {{QStringLiteral("mediaLink"), QVariant()},     {QStringLiteral("author"), author},
            {QStringLiteral("title"), title},              {QStringLiteral("socialLink"), QString()},
            {QStringLiteral("isApproved"), approved},      {QStringLiteral("reader"), QVariant()},
            {QStringLiteral("publisherName"), p.name},     {QStringLiteral("poemContent"), content},
            {QStringLiteral("authorEmail"), p.email},      {QStringLiteral("deviceToken"), QVariant()},
            {QStringLiteral("likes"), likes},              {QStringLiteral("category"), QVariant()},
            {QStringLiteral("date"), timestampValue(at)}};
}

// A proposal pairing a Russian word with a Chechen one; isReviewed tells whether it still waits.
QVariantMap cleaning(const Person &p, const QString &russian, const QString &chechen, bool reviewed, qint64 at)
{
    return {{QStringLiteral("russian"), russian},     {QStringLiteral("isReviewed"), reviewed},
            {QStringLiteral("chechen"), chechen},     {QStringLiteral("authorEmail"), p.email},
            {QStringLiteral("deviceToken"), QVariant()}, {QStringLiteral("date"), timestampValue(at)}};
}

// The three counters are passed in by the caller and must match the documents built for that
// person.
QVariantMap user(const Person &p, int nbPoems, int nbComments, int nbQuestions, qint64 at)
{
    return {{QStringLiteral("email"), p.email},      {QStringLiteral("username"), p.name},
            {QStringLiteral("nbPoems"), nbPoems},    {QStringLiteral("nbComments"), nbComments},
            {QStringLiteral("nbQuestions"), nbQuestions}, {QStringLiteral("premium"), false},
            {QStringLiteral("lastChangeOfName"), QVariant()}, {QStringLiteral("memberSince"), timestampValue(at)}};
}

} // namespace

QList<std::pair<QString, QVariantMap>> communityDocuments(qint64 now)
{
    // One hour in microseconds (3,600,000,000), the unit of now. A post at now - 30 * hour is
    // therefore 108,000,000,000 µs older than now.
    constexpr qint64 hour = 3600LL * 1000 * 1000;
    const QString p1 = kPosts + QStringLiteral("/seedPostMarsha");
    const QString p2 = kPosts + QStringLiteral("/seedPostDosh");
    // c1 and c2 answer the first post and c3 answers the second, which is why the posts carry
    // nbComments 2 and 1.
    const QString c1 = p1 + QStringLiteral("/answers/seedCommentOne");
    const QString c2 = p1 + QStringLiteral("/answers/seedCommentTwo");
    const QString c3 = p2 + QStringLiteral("/answers/seedCommentThree");
    QList<std::pair<QString, QVariantMap>> docs;
    docs.append({p1, post(kAminat, QStringLiteral("«Марша вогӀийла» бохучу дешнийн маьӀна муха ду?"), 2, 3, now - 30 * hour)});
    docs.append({p2, post(kZelimkhan, QStringLiteral("Хьанна хаьа «компьютер» нохчийн маттахь муха эр ду?"), 1, 1, now - 5 * hour)});
    docs.append({c1, comment(kZelimkhan, QStringLiteral("Иза «маршаллица схьавогӀийла» бохург ду."), 1, now - 29 * hour)});
    // The reply is nested under c1, whose nbReplies is 1. It passes -1 so it gets no nbReplies
    // field, and it names c1's writer in responseToEmail.
    docs.append({c1 + QStringLiteral("/responses/seedReplyOne"),
                 comment(kAminat, QStringLiteral("Баркалла, хьуна!"), -1, now - 28 * hour, kZelimkhan.email)});
    docs.append({c2, comment(kMalika, QStringLiteral("Суна а хаа лаьара."), 0, now - 20 * hour)});
    docs.append({c3, comment(kMalika, QStringLiteral("«Дагардечу машен» олуш хезна суна."), 0, now - 4 * hour)});
    // Its time stamp equals the newest comment's (now - 4 * hour). This collection is also what
    // seedCommunity counts to decide whether the seed was already written.
    docs.append({QStringLiteral("lastlyAddedQuestions/chechen"), {{QStringLiteral("timestamp"), timestampValue(now - 4 * hour)}}});

    docs.append({QStringLiteral("poems/seedPoemLovzar"),
                 poem(kMalika, QStringLiteral("Ловзар"), QStringLiteral("Малика"),
                      QStringLiteral("Йовхарш хьаьвзина ловзарехь,\\nЗурма екаш, дека лам."), true, 4, now - 48 * hour)});
    docs.append({QStringLiteral("poems/seedPoemLam"),
                 poem(kAminat, QStringLiteral("Лаьмнашка"), QStringLiteral("Аминат"),
                      QStringLiteral("Лаьмнаш, лаьмнаш, сан дегӀан хьоме,\\nХьан басешца хьуьйсу мох."), true, 2, now - 24 * hour)});
    // Unapproved and with an empty author text, so it is not counted in its publisher's nbPoems.
    docs.append({QStringLiteral("poems/seedPoemWaiting"),
                 poem(kZelimkhan, QStringLiteral("Гуьйре"), QString(), QStringLiteral("Гуьйре еана, гIаш а дожуш."), false, 0, now - 2 * hour)});

    docs.append({QStringLiteral("cleanings/seedCleanComputer"), cleaning(kZelimkhan, QStringLiteral("компьютер"), QStringLiteral("дагардечу машен"), true, now - 40 * hour)});
    docs.append({QStringLiteral("cleanings/seedCleanTelephone"), cleaning(kAminat, QStringLiteral("телефон"), QStringLiteral("зӀенан пхьерча"), true, now - 30 * hour)});
    // The only unreviewed proposal; the other two are marked reviewed.
    docs.append({QStringLiteral("cleanings/seedCleanWaiting"), cleaning(kMalika, QStringLiteral("самолёт"), QStringLiteral("кема"), false, now - 3 * hour)});

    // Counters as the triggers would have kept them: posts, comments and replies, approved poems.
    docs.append({QStringLiteral("users/") + kAminat.email, user(kAminat, 1, 1, 1, now - 50 * hour)});
    // Zelimkhan has one post and one answer (c1), and no poem is counted because his poem is
    // unapproved.
    docs.append({QStringLiteral("users/") + kZelimkhan.email, user(kZelimkhan, 0, 1, 1, now - 50 * hour)});
    // Malika has no post, two answers (c2 and c3) and one approved poem.
    docs.append({QStringLiteral("users/") + kMalika.email, user(kMalika, 1, 2, 0, now - 50 * hour)});
    return docs;
}

QString recordingPath(const QString &poemId, const QString &title)
{
    QString name = title;
    // Each slash, backslash or control character of the title becomes an underscore, so a title
    // can never add path segments. Title "a/b" with id "seedX" gives "poems/a_b_seedX.wav", and an
    // empty title gives "poems/_seedX.wav".
    for (QChar &c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    }
    return QStringLiteral("poems/%1_%2.wav").arg(name, poemId);
}

namespace {

// Uploads one poem's recording; gives its download address, or nothing (logged).
QCoro::Task<QVariant> uploadRecording(storage::StorageService *storage, QString file, QString path)
{
    // Only StorageError is caught. Any other exception leaves this coroutine and ends
    // seedCommunity before anything is inserted.
    try {
        QCoro::Task<QVariantMap> upload = storage->putFile(path, file, documents::Caller::server());
        co_await std::move(upload);
        QCoro::Task<QString> address = storage->downloadUrl(path, documents::Caller::server());
        QString url = co_await std::move(address);
        co_return QVariant(url);
    } catch (const storage::StorageError &error) {
        qInfo().noquote() << "seed poem without a recording:" << file << "-" << error.message();
    }
    // Reached only after a caught StorageError; this null becomes the poem's mediaLink.
    co_return QVariant();
}

} // namespace

QCoro::Task<bool> seedCommunity(documents::DocumentStore *store, storage::StorageService *storage, QString recordings)
{
    using documents::Caller;
    // Limited to one document, since only zero versus more than zero matters here.
    documents::Query probe;
    probe.collection = QStringLiteral("lastlyAddedQuestions");
    probe.limit = 1;
    QCoro::Task<qint64> counting = store->count(probe, Caller::server());
    const qint64 existing = co_await std::move(counting);
    // Something is already seeded: the result is false, and no upload or insert happens.
    if (existing > 0)
        co_return false;
    // Milliseconds times 1000, since communityDocuments counts in microseconds.
    QList<std::pair<QString, QVariantMap>> docs = communityDocuments(QDateTime::currentMSecsSinceEpoch() * 1000);
    const QString mediaLink = QStringLiteral("mediaLink");
    // Indexes rather than bindings: the loop suspends, and GCC 12 mishandles structured
    // bindings across a co_await.
    for (qsizetype i = 0; i < docs.size(); ++i) {
        const QString path = docs[i].first;
        if (!path.startsWith(QLatin1String("poems/")))
            continue;
        // Without a storage or a recordings folder, the poem keeps the null mediaLink that poem()
        // set.
        if (!storage || recordings.isEmpty()) {
            qInfo().noquote() << "seed poem without a recording:" << path << "- no recordings were made";
            continue;
        }
        // Both the recording file and the storage object are named after the poem id given by
        // lastSegment, e.g. <recordings>/seedPoemLam.wav.
        const QString id = documents::lastSegment(path);
        const QString file = QDir(recordings).filePath(id + QStringLiteral(".wav"));
        const QString object = recordingPath(id, docs[i].second.value(QStringLiteral("title")).toString());
        QCoro::Task<QVariant> upload = uploadRecording(storage, file, object);
        // Uploads run one after another. Each result is written into the entry in docs before the
        // next upload starts.
        const QVariant link = co_await std::move(upload);
        docs[i].second.insert(mediaLink, link);
    }
    // Every document, links included, goes into the store in one bulk insert, and only after all
    // uploads are done. docs is moved here and not used after.
    QCoro::Task<> insert = store->bulkInsert(std::move(docs));
    co_await std::move(insert);
    co_return true;
}

} // namespace backend::seed
