// Who may write what. Anything not named here is written only by the back end itself.
//
//   questions/chechen/hattarsh/{post}                signed-in users create with their own e-mail
//   .../answers/{comment}, .../responses/{reply}      and zero counts (a comment under an existing
//                                                     post, a reply under an existing comment); likes
//                                                     +1/-1 by anyone, once per user (.../likes/{uid},
//                                                     kept by the store, read by nobody); deleted by
//                                                     author or admin
//   reports/forum/reports/{id}, reports/users/reports/{id}   signed-in users create; admins read and review
//   cleanings/{id}                                    signed-in users create (unreviewed, their own address,
//                                                     words of at most 50 characters); admins review and delete;
//                                                     those waiting are listed, counted and read by admins only
//                                                     (and read by their sender)
//   poems/{id}                                        signed-in users create (unapproved, no likes, their own
//                                                     address); admins approve and delete; those waiting are
//                                                     listed, counted and read by admins only (and by their author)
//   poems/{id}/likes/{email}                          the like functions' own record: no client reads or writes
//   users/{email}                                     the owner changes "username" and "lastChangeOfName";
//                                                     read whole by the owner and admins, by other signed-in
//                                                     users only for the counters and dates a profile shows;
//                                                     listed by admins only
//   users/{email}/favourites/{type}                   read by the owner; written by the back end
// A device token kept on a post, comment, reply, poem or proposal is read only by its
// author and administrators; nobody else orders, filters or counts by it either.
// Every field a new document may hold has its type; deleting what is not there is
// refused wherever deleting it would be, so that the answer tells nothing of existence.
#include "backend/documents/document_rules.h"

#include "backend/documents/document_value.h"

#include <QSet>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace backend::documents::rules {

namespace {

enum class Kind { Post, Comment, Reply, ForumReport, UserReport, Cleaning, Poem, User, Favourite, Other };

Kind kindOf(const QStringList &s)
{
    const auto n = s.size();
    // The forum has one language, "chechen": no entry is written under another.
    if (n >= 4 && s[0] == QLatin1String("questions") && s[1] == QLatin1String("chechen") && s[2] == QLatin1String("hattarsh")) {
        if (n == 4)
            return Kind::Post;
        if (n == 6 && s[4] == QLatin1String("answers"))
            return Kind::Comment;
        if (n == 8 && s[4] == QLatin1String("answers") && s[6] == QLatin1String("responses"))
            return Kind::Reply;
        return Kind::Other;
    }
    if (n == 4 && s[0] == QLatin1String("reports") && s[2] == QLatin1String("reports")) {
        if (s[1] == QLatin1String("forum"))
            return Kind::ForumReport;
        if (s[1] == QLatin1String("users"))
            return Kind::UserReport;
    }
    if (n == 2 && s[0] == QLatin1String("cleanings"))
        return Kind::Cleaning;
    if (n == 2 && s[0] == QLatin1String("poems"))
        return Kind::Poem;
    if (n == 2 && s[0] == QLatin1String("users"))
        return Kind::User;
    if (n == 4 && s[0] == QLatin1String("users") && s[2] == QLatin1String("favourites"))
        return Kind::Favourite;
    return Kind::Other;
}

[[noreturn]] void deny(const QString &why)
{
    throw DocumentError(QStringLiteral("permission-denied"), why);
}

bool sameEmail(const QString &a, const QString &b)
{
    return !a.isEmpty() && a.compare(b, Qt::CaseInsensitive) == 0;
}

// What the app writes as the author's address when the user has none.
const QString kNoEmailPlaceholder = QStringLiteral("no-email@lumivar.invalid");

bool isAuthor(const Caller &caller, const QVariantMap &data)
{
    return sameEmail(caller.email, data.value(QStringLiteral("authorEmail")).toString());
}

QVariant orNull(const QString &text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// The keys whose values differ between two versions of a document.
QSet<QString> changedKeys(const QVariantMap &before, const QVariantMap &after)
{
    QSet<QString> keys;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        auto b = before.constFind(it.key());
        if (b == before.cend() || !valuesEqual(b.value(), it.value()) || b.value().typeId() != it.value().typeId())
            keys.insert(it.key());
    }
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            keys.insert(it.key());
    }
    return keys;
}

bool isWholeNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return true;
    default:
        return false;
    }
}

// A like or unlike: only "likes" changes, by exactly one.
bool isLikeChange(const QVariantMap &before, const QVariantMap &after)
{
    const QSet<QString> changed = changedKeys(before, after);
    if (changed != QSet<QString>{QStringLiteral("likes")})
        return false;
    const QVariant b = before.value(QStringLiteral("likes"), QVariant::fromValue<qint64>(0));
    const QVariant a = after.value(QStringLiteral("likes"));
    if (!isWholeNumber(a) || !isWholeNumber(b))
        return false;
    const qint64 delta = a.toLongLong() - b.toLongLong();
    return delta == 1 || delta == -1;
}

void requireOnlyKeys(const QVariantMap &data, const QStringList &allowed)
{
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        if (!allowed.contains(it.key()))
            deny(QStringLiteral("field \"%1\" may not be written").arg(it.key()));
    }
}

bool isAbsent(const QVariant &v)
{
    return !v.isValid() || v.isNull();
}

void requireText(const QVariantMap &data, const QString &key, bool required = true)
{
    const QVariant v = data.value(key);
    if (!required && isAbsent(v))
        return;
    if (v.typeId() != QMetaType::QString)
        deny(QStringLiteral("field \"%1\" must be a text").arg(key));
}

// Fields that hold a text or nothing (null, or left out).
void requireTextOrNull(const QVariantMap &data, const QStringList &keys)
{
    for (const QString &key : keys)
        requireText(data, key, false);
}

// A field that holds nothing when given: null, or left out.
void requireNull(const QVariantMap &data, const QString &key)
{
    if (!isAbsent(data.value(key)))
        deny(QStringLiteral("field \"%1\" must be null").arg(key));
}

void requireTimestamp(const QVariantMap &data, const QString &key, bool required = true)
{
    const QVariant v = data.value(key);
    if (!required && isAbsent(v))
        return;
    if (!isTimestamp(v))
        deny(QStringLiteral("field \"%1\" must be a time stamp").arg(key));
}

// The address a forum entry must carry: the caller's own; a caller without one writes
// none (or the address the app writes when it knows none).
void requireOwnEmail(const Caller &caller, const QVariantMap &data)
{
    const QVariant given = data.value(QStringLiteral("authorEmail"));
    if (!caller.email.isEmpty()) {
        if (given.typeId() != QMetaType::QString || !sameEmail(caller.email, given.toString()))
            deny(QStringLiteral("an entry carries its author's own e-mail address"));
        return;
    }
    if (given.isValid() && !given.isNull() && given != QVariant(kNoEmailPlaceholder))
        deny(QStringLiteral("an entry carries its author's own e-mail address"));
}

// A counter of a new entry: absent or zero.
void requireZero(const QVariantMap &data, const QString &key)
{
    const QVariant v = data.value(key);
    if (v.isValid() && !(isWholeNumber(v) && v.toLongLong() == 0))
        deny(QStringLiteral("a new entry starts with \"%1\" at 0").arg(key));
}

// Posts, comments and replies: the caller's own address, zero counts and the server's
// time, or the write is refused; the author's name is the session's.
void checkNewForumEntry(Kind kind, const Caller &caller, QVariantMap &data, qint64 serverTime)
{
    QStringList keys{QStringLiteral("author"), QStringLiteral("content"), QStringLiteral("authorEmail"), QStringLiteral("createdAt"),
                     QStringLiteral("likes")};
    if (kind == Kind::Post)
        keys << QStringLiteral("nbComments") << QStringLiteral("language") << QStringLiteral("token");
    else
        keys << QStringLiteral("authorDeviceToken") << QStringLiteral("nbReplies");
    if (kind == Kind::Reply)
        keys.append(QStringLiteral("responseToEmail"));
    requireOnlyKeys(data, keys);
    requireText(data, QStringLiteral("content"));
    requireTextOrNull(data, {QStringLiteral("author"), QStringLiteral("language"), QStringLiteral("token"), QStringLiteral("authorDeviceToken"),
                             QStringLiteral("responseToEmail")});
    requireOwnEmail(caller, data);
    requireZero(data, QStringLiteral("likes"));
    requireZero(data, kind == Kind::Post ? QStringLiteral("nbComments") : QStringLiteral("nbReplies"));
    const QVariant created = data.value(QStringLiteral("createdAt"));
    if (!isTimestamp(created) || timestampMicros(created) != serverTime)
        deny(QStringLiteral("a new entry is dated by the server"));
    if (kind == Kind::Post)
        data.insert(QStringLiteral("author"), caller.displayName.isEmpty() ? QStringLiteral("Unknown") : caller.displayName);
    else
        data.insert(QStringLiteral("author"), orNull(caller.displayName));
    data.insert(QStringLiteral("likes"), QVariant::fromValue<qint64>(0));
    if (kind == Kind::Post)
        data.insert(QStringLiteral("nbComments"), QVariant::fromValue<qint64>(0));
}

// Characters as the user sees them (grapheme clusters): a letter with a combining mark
// counts once, as the proposal dialog's counter counts it.
qsizetype visibleLength(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

// A cleaning proposal's word: a text of at most kMaxCleaningWordLength characters.
void requireWord(const QVariantMap &data, const QString &key)
{
    requireText(data, key);
    if (visibleLength(data.value(key).toString()) > kMaxCleaningWordLength)
        deny(QStringLiteral("field \"%1\" holds more than %2 characters").arg(key).arg(kMaxCleaningWordLength));
}

// A new submission may not claim what only a review gives: the flag, when sent, is false.
void requireUnreviewed(const QVariantMap &data, const QString &flag)
{
    const auto it = data.constFind(flag);
    if (it != data.cend() && !(it->typeId() == QMetaType::Bool && !it->toBool()))
        deny(QStringLiteral("a new submission has \"%1\" false").arg(flag));
}

void stampNewEntry(Kind kind, const Caller &caller, QVariantMap &data, qint64 serverTime)
{
    switch (kind) {
    case Kind::Post:
    case Kind::Comment:
    case Kind::Reply:
        checkNewForumEntry(kind, caller, data, serverTime);
        break;
    case Kind::ForumReport:
        requireOnlyKeys(data, {QStringLiteral("commentId"), QStringLiteral("parentId"), QStringLiteral("questionId"), QStringLiteral("language"),
                               QStringLiteral("content"), QStringLiteral("authorEmail"), QStringLiteral("date"), QStringLiteral("isReviewed"),
                               QStringLiteral("deviceToken")});
        requireText(data, QStringLiteral("questionId"));
        requireTextOrNull(data, {QStringLiteral("commentId"), QStringLiteral("parentId"), QStringLiteral("language"), QStringLiteral("content"),
                                 QStringLiteral("deviceToken")});
        requireTimestamp(data, QStringLiteral("date"));
        requireUnreviewed(data, QStringLiteral("isReviewed"));
        data.insert(QStringLiteral("authorEmail"), orNull(caller.email));
        data.insert(QStringLiteral("isReviewed"), false);
        break;
    case Kind::UserReport:
        requireOnlyKeys(data, {QStringLiteral("userEmail")});
        requireText(data, QStringLiteral("userEmail"));
        // Who reported, kept by the back end so that the report goes with its sender's account.
        data.insert(QStringLiteral("authorEmail"), orNull(caller.email));
        break;
    case Kind::Cleaning:
        requireOnlyKeys(data, {QStringLiteral("russian"), QStringLiteral("isReviewed"), QStringLiteral("chechen"), QStringLiteral("authorEmail"),
                               QStringLiteral("deviceToken"), QStringLiteral("date")});
        requireWord(data, QStringLiteral("russian"));
        requireWord(data, QStringLiteral("chechen"));
        requireTextOrNull(data, {QStringLiteral("deviceToken")});
        requireTimestamp(data, QStringLiteral("date"), false);
        requireUnreviewed(data, QStringLiteral("isReviewed"));
        requireOwnEmail(caller, data);
        data.insert(QStringLiteral("authorEmail"), orNull(caller.email));
        data.insert(QStringLiteral("isReviewed"), false);
        data.insert(QStringLiteral("date"), timestampValue(serverTime));
        break;
    case Kind::Poem:
        requireOnlyKeys(data, {QStringLiteral("mediaLink"), QStringLiteral("author"), QStringLiteral("title"), QStringLiteral("socialLink"),
                               QStringLiteral("isApproved"), QStringLiteral("reader"), QStringLiteral("publisherName"), QStringLiteral("poemContent"),
                               QStringLiteral("authorEmail"), QStringLiteral("deviceToken"), QStringLiteral("likes"), QStringLiteral("category"),
                               QStringLiteral("date")});
        requireText(data, QStringLiteral("title"));
        requireText(data, QStringLiteral("author"));
        requireText(data, QStringLiteral("poemContent"));
        requireTextOrNull(data, {QStringLiteral("mediaLink"), QStringLiteral("socialLink"), QStringLiteral("reader"), QStringLiteral("publisherName"),
                                 QStringLiteral("deviceToken")});
        requireNull(data, QStringLiteral("category"));
        requireUnreviewed(data, QStringLiteral("isApproved"));
        requireZero(data, QStringLiteral("likes"));
        requireOwnEmail(caller, data);
        if (!isTimestamp(data.value(QStringLiteral("date"))))
            deny(QStringLiteral("a poem needs its date"));
        data.insert(QStringLiteral("publisherName"), caller.displayName);
        data.insert(QStringLiteral("authorEmail"), caller.email);
        data.insert(QStringLiteral("isApproved"), false);
        data.insert(QStringLiteral("likes"), QVariant::fromValue<qint64>(0));
        break;
    default:
        deny(QStringLiteral("this document is written by the back end only"));
    }
}

// What another user's document shows: the statistics and dates of a profile.
const QStringList kOtherUserFields{QStringLiteral("nbPoems"), QStringLiteral("nbComments"), QStringLiteral("nbQuestions"),
                                   QStringLiteral("memberSince"), QStringLiteral("premium"), QStringLiteral("lastChangeOfName")};

// The flag that a review sets, by kind; empty for what is not reviewed.
QString reviewFlag(Kind kind)
{
    switch (kind) {
    case Kind::Cleaning:
        return QStringLiteral("isReviewed");
    case Kind::Poem:
        return QStringLiteral("isApproved");
    default:
        return {};
    }
}

// The field that holds the writer's device token, by kind; empty when there is none.
QString deviceTokenField(Kind kind)
{
    switch (kind) {
    case Kind::Post:
        return QStringLiteral("token");
    case Kind::Comment:
    case Kind::Reply:
        return QStringLiteral("authorDeviceToken");
    case Kind::ForumReport:
    case Kind::Cleaning:
    case Kind::Poem:
        return QStringLiteral("deviceToken");
    default:
        return {};
    }
}

void keepOnly(QVariantMap &data, const QStringList &fields)
{
    for (auto it = data.begin(); it != data.end();)
        it = fields.contains(it.key()) ? std::next(it) : data.erase(it);
}

} // namespace

void checkRead(const Caller &caller, const QString &path)
{
    if (caller.isServer())
        return;
    const QStringList s = path.split(QLatin1Char('/'));
    if (s.size() >= 3 && s[0] == QLatin1String("users") && s[2] == QLatin1String("favourites")) {
        if (!caller.isAdmin && !sameEmail(caller.email, s[1]))
            deny(QStringLiteral("favourites are read by their owner only"));
    }
    if (s[0] == QLatin1String("reports") && !caller.isAdmin)
        deny(QStringLiteral("reports are read by administrators only"));
    if (s.size() >= 3 && s[0] == QLatin1String("poems") && s[2] == QLatin1String("likes"))
        deny(QStringLiteral("who likes a poem is kept by the back end"));
    for (qsizetype i = 4; s[0] == QLatin1String("questions") && i < s.size(); i += 2) {
        if (s[i] == QLatin1String("likes"))
            deny(QStringLiteral("who likes what is kept by the back end only"));
    }
}

DocumentSnapshot readDocument(const Caller &caller, DocumentSnapshot document)
{
    if (caller.isServer())
        return document;
    checkRead(caller, document.path);
    const QStringList s = document.path.split(QLatin1Char('/'));
    const Kind kind = kindOf(s);
    if (kind == Kind::User) {
        if (!caller.isSignedIn())
            deny(QStringLiteral("user documents are read by signed-in users only"));
        if (!caller.isAdmin && !sameEmail(caller.email, s[1]))
            keepOnly(document.data, kOtherUserFields);
    }
    // A proposal waiting for review, or a poem waiting for approval, is read by
    // administrators and its sender only; a missing one is refused alike, so that none is
    // found by guessing.
    const QString flag = reviewFlag(kind);
    if (!flag.isEmpty() && !caller.isAdmin && !(document.exists && document.data.value(flag).toBool()) && !isAuthor(caller, document.data))
        deny(kind == Kind::Poem ? QStringLiteral("poems waiting for approval are read by administrators and their authors only")
                                : QStringLiteral("proposals waiting for review are read by administrators and their senders only"));
    const QString token = deviceTokenField(kind);
    // (Removing a field the map lacks would still copy a shared map.)
    if (!token.isEmpty() && !caller.isAdmin && document.data.contains(token) && !isAuthor(caller, document.data))
        document.data.remove(token);
    return document;
}

void checkQuery(const Caller &caller, const Query &query)
{
    if (caller.isServer())
        return;
    checkRead(caller, query.collection);
    // The kind of the collection's documents.
    const Kind kind = kindOf((query.collection + QStringLiteral("/_")).split(QLatin1Char('/')));
    if (kind == Kind::User && !caller.isAdmin)
        deny(QStringLiteral("user documents are listed by administrators only"));
    // What waits for review is listed and counted by administrators only: others keep to
    // the accepted ones (or, for poems, to their own).
    if (kind == Kind::Cleaning && !caller.isAdmin && !filtersOn(query, QStringLiteral("isReviewed"), true))
        deny(QStringLiteral("proposals waiting for review are listed by administrators only"));
    const bool ownOnly = caller.isSignedIn() && !caller.email.isEmpty() && filtersOn(query, QStringLiteral("authorEmail"), caller.email);
    if (kind == Kind::Poem && !caller.isAdmin && !filtersOn(query, QStringLiteral("isApproved"), true) && !ownOnly)
        deny(QStringLiteral("poems waiting for approval are listed by administrators only"));
    // A field hidden from the caller in some of the documents is not ordered, filtered,
    // paged or counted by: the order and the cursor would tell its value as well as a read.
    // Keeping to the caller's own documents, every one shows it.
    const QString token = deviceTokenField(kind);
    if (token.isEmpty() || caller.isAdmin || ownOnly)
        return;
    const auto isToken = [&token](const QString &field) { return field.section(QLatin1Char('.'), 0, 0) == token; };
    if (isToken(query.orderBy))
        deny(QStringLiteral("\"%1\" is read by its writer only, and so ordered by its writer only").arg(token));
    for (const Filter &filter : query.filters) {
        if (isToken(filter.field))
            deny(QStringLiteral("\"%1\" is read by its writer only, and so filtered on by its writer only").arg(token));
    }
}

bool filtersOn(const Query &query, const QString &field, const QVariant &value)
{
    for (const Filter &filter : query.filters) {
        if (filter.field == field && valuesEqual(filter.value, value))
            return true;
    }
    return false;
}

void checkWrite(const Caller &caller, const QString &path, const std::optional<DocumentSnapshot> &before,
                std::optional<QVariantMap> &after, qint64 serverTime)
{
    if (caller.isServer())
        return;
    if (!caller.isSignedIn())
        deny(QStringLiteral("sign in first"));
    const QStringList segments = path.split(QLatin1Char('/'));
    const Kind kind = kindOf(segments);
    if (kind == Kind::Other || kind == Kind::Favourite)
        deny(QStringLiteral("this document is written by the back end only"));

    if (!before && !after) {
        // Deleting nothing changes nothing, but is answered as deleting the document would
        // be by a caller who is not its author: otherwise the answer would tell whether a
        // document the caller may not read exists.
        if (kind == Kind::User)
            deny(QStringLiteral("user documents are removed by the back end"));
        if (!caller.isAdmin)
            deny(QStringLiteral("only an administrator, or the author of an existing entry, deletes this"));
        return;
    }
    if (!before) {
        if (kind == Kind::User)
            deny(QStringLiteral("user documents are made by the back end"));
        stampNewEntry(kind, caller, *after, serverTime);
        return;
    }
    const QVariantMap &old = before->data;
    switch (kind) {
    case Kind::Post:
    case Kind::Comment:
    case Kind::Reply:
        if (!after) {
            if (!caller.isAdmin && !isAuthor(caller, old))
                deny(QStringLiteral("only its author or an administrator deletes this"));
            return;
        }
        if (!isLikeChange(old, *after))
            deny(QStringLiteral("only a like of +1 or -1 may change this"));
        return;
    case Kind::Cleaning:
    case Kind::Poem: {
        if (!caller.isAdmin)
            deny(QStringLiteral("reviews are made by administrators only"));
        if (!after)
            return;
        const QString flag = reviewFlag(kind);
        if (changedKeys(old, *after) != QSet<QString>{flag} || after->value(flag).typeId() != QMetaType::Bool)
            deny(QStringLiteral("a review changes only \"%1\"").arg(flag));
        return;
    }
    case Kind::ForumReport:
    case Kind::UserReport:
        if (!caller.isAdmin)
            deny(QStringLiteral("reports are reviewed by administrators only"));
        return;
    case Kind::User: {
        if (!sameEmail(caller.email, segments[1]))
            deny(QStringLiteral("users change only their own document"));
        if (!after)
            deny(QStringLiteral("user documents are removed by the back end"));
        const QSet<QString> changed = changedKeys(old, *after);
        const QSet<QString> allowed{QStringLiteral("username"), QStringLiteral("lastChangeOfName")};
        if (!allowed.contains(changed))
            deny(QStringLiteral("only the name fields of a user document may change"));
        if (changed.contains(QStringLiteral("username")) && after->value(QStringLiteral("username")).typeId() != QMetaType::QString)
            deny(QStringLiteral("\"username\" must be a text"));
        if (changed.contains(QStringLiteral("lastChangeOfName")) && !isTimestamp(after->value(QStringLiteral("lastChangeOfName"))))
            deny(QStringLiteral("\"lastChangeOfName\" must be a time stamp"));
        return;
    }
    default:
        deny(QStringLiteral("this document is written by the back end only"));
    }
}

std::optional<QString> requiredParent(const Caller &caller, const QString &path, const std::optional<DocumentSnapshot> &before,
                                      const std::optional<QVariantMap> &after)
{
    if (caller.isServer() || before || !after)
        return std::nullopt;
    const QStringList segments = path.split(QLatin1Char('/'));
    const Kind kind = kindOf(segments);
    if (kind != Kind::Comment && kind != Kind::Reply)
        return std::nullopt;
    return segments.mid(0, segments.size() - 2).join(QLatin1Char('/'));
}

std::optional<LikeMark> likeMark(const Caller &caller, const QString &path, const std::optional<DocumentSnapshot> &before,
                                 const std::optional<QVariantMap> &after)
{
    if (caller.isServer() || !before || !after)
        return std::nullopt;
    const Kind kind = kindOf(path.split(QLatin1Char('/')));
    if (kind != Kind::Post && kind != Kind::Comment && kind != Kind::Reply)
        return std::nullopt;
    if (!isLikeChange(before->data, *after))
        return std::nullopt;
    const qint64 was = before->data.value(QStringLiteral("likes")).toLongLong();
    return LikeMark{path + QStringLiteral("/likes/") + caller.uid, after->value(QStringLiteral("likes")).toLongLong() > was};
}

} // namespace backend::documents::rules
