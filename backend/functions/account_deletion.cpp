#include "backend/functions/account_deletion.h"

#include "backend/documents/document_store.h"
#include "backend/documents/document_value.h"
#include "backend/storage/storage_service.h"

#include <QSet>
#include <QStringList>
#include <algorithm>

namespace backend::functions {
namespace {

using documents::Caller;
using documents::DocumentError;
using documents::DocumentSnapshot;
using documents::Transaction;
namespace FieldValue = documents::FieldValue;

const QString kPosts = QStringLiteral("questions/chechen/hattarsh");
const QString kForumReports = QStringLiteral("reports/forum/reports");
const QString kUserReports = QStringLiteral("reports/users/reports");

// A post, a comment or a reply, by its path's segments.
bool isForumEntry(const QStringList &s)
{
    if (s.size() < 4 || s.mid(0, 3).join(QLatin1Char('/')) != kPosts)
        return false;
    return s.size() == 4 || (s.size() == 6 && s[4] == QLatin1String("answers"))
        || (s.size() == 8 && s[4] == QLatin1String("answers") && s[6] == QLatin1String("responses"));
}

// A document of the collections users write into, by its path's segments.
bool isUsersWriting(const QStringList &s)
{
    const QString collection = s.mid(0, s.size() - 1).join(QLatin1Char('/'));
    return isForumEntry(s) || collection == QLatin1String("poems") || collection == QLatin1String("cleanings") || collection == kForumReports
        || collection == kUserReports;
}

// The entry a like mark lies under: "<post, comment or reply>/likes/<id>" of the forum,
// "poems/<poem>/likes/<id>"; empty for any other document.
QString likedEntry(const QString &path)
{
    const QStringList s = path.split(QLatin1Char('/'));
    if (s.size() < 4 || s[s.size() - 2] != QLatin1String("likes"))
        return {};
    const QStringList entry = s.mid(0, s.size() - 2);
    const bool poem = entry.size() == 2 && entry[0] == QLatin1String("poems");
    return poem || isForumEntry(entry) ? entry.join(QLatin1Char('/')) : QString();
}

QVariantMap single(const QString &key, const QVariant &value)
{
    QVariantMap map;
    map.insert(key, value);
    return map;
}

void removeTree(Transaction &t, const QString &path)
{
    for (const DocumentSnapshot &d : t.tree(path))
        t.remove(d.path);
}

// The user's likes go, and each liked entry counts one fewer (never below zero).
void removeLikes(Transaction &t, const QStringList &marks)
{
    for (const QString &mark : marks) {
        const QString entry = likedEntry(mark);
        if (entry.isEmpty())
            continue;
        t.remove(mark);
        const DocumentSnapshot liked = t.get(entry);
        if (liked.exists && liked.data.value(QStringLiteral("likes")).toLongLong() > 0)
            t.update(entry, single(QStringLiteral("likes"), FieldValue::increment(qint64(-1))));
    }
}

void removeDocuments(Transaction &t, const accounts::User &user)
{
    const QString email = user.email;
    // Forum likes are marked by the account, poem likes by its address.
    QStringList marks = t.pathsWithId(user.uid);
    if (!email.isEmpty())
        marks += t.pathsWithId(email.toLower());
    removeLikes(t, marks);
    if (email.isEmpty())
        return;

    // What the user wrote, each with what lies under it; parents before their children,
    // so that what went with a post is not looked for again.
    QStringList written = t.pathsWithText(QStringLiteral("authorEmail"), email);
    std::sort(written.begin(), written.end(), [](const QString &a, const QString &b) { return a.count(QLatin1Char('/')) < b.count(QLatin1Char('/')); });
    QStringList posts;
    for (const QString &path : std::as_const(written)) {
        const QStringList s = path.split(QLatin1Char('/'));
        if (!isUsersWriting(s) || !t.get(path).exists)
            continue;
        if (s.size() == 4 && isForumEntry(s))
            posts << s[3];
        removeTree(t, path);
    }
    // Reports of the posts that went hold their text; reports of the user their address.
    for (const QString &post : std::as_const(posts)) {
        documents::Query reports;
        reports.collection = kForumReports;
        reports.filters.append({QStringLiteral("questionId"), post});
        for (const DocumentSnapshot &d : t.query(reports))
            t.remove(d.path);
    }
    for (const QString &path : t.pathsWithText(QStringLiteral("userEmail"), email)) {
        if (path.section(QLatin1Char('/'), 0, -2) == kUserReports)
            t.remove(path);
    }
    // Replies of others that answered the user keep their text, not the user's address.
    for (const QString &path : t.pathsWithText(QStringLiteral("responseToEmail"), email)) {
        if (const QStringList s = path.split(QLatin1Char('/')); s.size() == 8 && isForumEntry(s) && t.get(path).exists)
            t.update(path, single(QStringLiteral("responseToEmail"), QVariant()));
    }
    // The user document with the favourites under it.
    try {
        documents::validateSegment(email);
    } catch (const DocumentError &) {
        return; // no document can have this address as its id
    }
    removeTree(t, QStringLiteral("users/") + email);
}

} // namespace

QCoro::Task<> removeAccountData(documents::DocumentStore *store, storage::StorageService *storage, accounts::User user)
{
    std::function<void(Transaction &)> body = [user](Transaction &t) { removeDocuments(t, user); };
    QCoro::Task<> transaction = store->runTransaction(Caller::server(), std::move(body));
    co_await std::move(transaction);
    if (storage && !user.email.isEmpty()) {
        QCoro::Task<int> objects = storage->removeObjectsOf(user.email);
        co_await std::move(objects);
    }
}

} // namespace backend::functions
