/*
 * Converts the store's plain types to and from the maps the channel carries. Each toMap writes
 * only the keys that are set, and the matching fromMap reads the same keys back. On the way in,
 * fromMap checks paths, field paths, filter values and cursor ids with the helpers of
 * document_value.h. It throws DocumentError "invalid-argument" at the first bad entry, so a Query
 * or Write it returns has passed every one of those checks.
 */
#include "backend/documents/document_types.h"

#include "backend/documents/document_value.h"

namespace backend::documents {

namespace {

// Marked noreturn so a caller can end a branch with it and need no return value after it.
[[noreturn]] void invalid(const QString &message)
{
    throw DocumentError(QStringLiteral("invalid-argument"), message);
}

} // namespace

QVariantMap DocumentSnapshot::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("path"), path);
    map.insert(QStringLiteral("id"), id);
    map.insert(QStringLiteral("exists"), exists);
    // A missing document sends a null data value, whatever the data field holds.
    map.insert(QStringLiteral("data"), exists ? QVariant(data) : QVariant());
    map.insert(QStringLiteral("createTime"), createTime);
    map.insert(QStringLiteral("updateTime"), updateTime);
    return map;
}

QVariantMap Query::toMap() const
{
    QVariantMap map;
    map.insert(QStringLiteral("path"), collection);
    QVariantList list;
    for (const Filter &f : filters) {
        QVariantMap fm;
        fm.insert(QStringLiteral("field"), f.field);
        // Filters hold equality only, so the op is always "=="; fromMap reads it back and refuses
        // any other op.
        fm.insert(QStringLiteral("op"), QStringLiteral("=="));
        fm.insert(QStringLiteral("value"), f.value);
        list.append(fm);
    }
    map.insert(QStringLiteral("filters"), list);
    // The direction goes out only with an order field. The limit goes out only when positive, so 0
    // (no limit) is left out and reads back as 0.
    if (!orderBy.isEmpty()) {
        map.insert(QStringLiteral("orderBy"), orderBy);
        map.insert(QStringLiteral("descending"), descending);
    }
    if (limit > 0)
        map.insert(QStringLiteral("limit"), limit);
    if (startAfterValue)
        map.insert(QStringLiteral("startAfterValue"), *startAfterValue);
    if (startAfterId)
        map.insert(QStringLiteral("startAfterId"), *startAfterId);
    return map;
}

Query Query::fromMap(const QVariantMap &map)
{
    Query q;
    q.collection = map.value(QStringLiteral("path")).toString();
    // The returned segments are dropped; the call only checks for an odd segment count such as
    // "users/u1/posts", and throws otherwise.
    splitCollectionPath(q.collection);
    for (const QVariant &v : map.value(QStringLiteral("filters")).toList()) {
        const QVariantMap fm = v.toMap();
        // A filter with no "op" counts as equality.
        const QString op = fm.value(QStringLiteral("op"), QStringLiteral("==")).toString();
        if (op != QLatin1String("=="))
            invalid(QStringLiteral("unsupported filter \"%1\"").arg(op));
        Filter f{fm.value(QStringLiteral("field")).toString(), fm.value(QStringLiteral("value"))};
        splitFieldPath(f.field);
        // The value is checked as a one-field map with transforms and field deletes refused, so a
        // filter cannot hold a serverTimestamp or increment marker.
        validateData(QVariantMap{{QStringLiteral("v"), f.value}}, false, false);
        q.filters.append(f);
    }
    q.orderBy = map.value(QStringLiteral("orderBy")).toString();
    if (!q.orderBy.isEmpty())
        splitFieldPath(q.orderBy);
    q.descending = map.value(QStringLiteral("descending")).toBool();
    const QVariant limit = map.value(QStringLiteral("limit"));
    // An absent or null limit leaves 0, meaning no limit. A whole number from 0 to 100000 is
    // taken, and anything else (such as -1 or 200000) throws.
    if (limit.isValid() && !limit.isNull()) {
        bool ok = false;
        const qint64 n = limit.toLongLong(&ok);
        if (!ok || n < 0 || n > 100000)
            invalid(QStringLiteral("invalid limit"));
        q.limit = int(n);
    }
    if (map.contains(QStringLiteral("startAfterValue")))
        q.startAfterValue = map.value(QStringLiteral("startAfterValue"));
    if (map.contains(QStringLiteral("startAfterId"))) {
        q.startAfterId = map.value(QStringLiteral("startAfterId")).toString();
        validateSegment(*q.startAfterId);
    }
    // A value cursor needs an order field. With an order field, an id alone is refused, because
    // the page starts from the order value first. With no order field, an id alone is allowed and
    // the order is by document id.
    if (q.startAfterValue && q.orderBy.isEmpty())
        invalid(QStringLiteral("a cursor value needs an order"));
    if (q.startAfterId && !q.orderBy.isEmpty() && !q.startAfterValue)
        invalid(QStringLiteral("a document cursor needs the order field's value"));
    return q;
}

QString DocumentChange::typeName(Type type)
{
    switch (type) {
    case Type::Added:
        return QStringLiteral("added");
    case Type::Modified:
        return QStringLiteral("modified");
    case Type::Removed:
        return QStringLiteral("removed");
    }
    // Reached only for a value outside the enum, which gives an empty name.
    return {};
}

QVariantMap QuerySnapshot::toMap() const
{
    QVariantList docs;
    for (const DocumentSnapshot &d : documents)
        docs.append(d.toMap());
    QVariantList list;
    for (const DocumentChange &c : changes) {
        QVariantMap cm;
        cm.insert(QStringLiteral("type"), DocumentChange::typeName(c.type));
        cm.insert(QStringLiteral("document"), c.document.toMap());
        cm.insert(QStringLiteral("oldIndex"), c.oldIndex);
        cm.insert(QStringLiteral("newIndex"), c.newIndex);
        list.append(cm);
    }
    QVariantMap map;
    map.insert(QStringLiteral("documents"), docs);
    map.insert(QStringLiteral("changes"), list);
    return map;
}

QVariantMap Write::toMap() const
{
    QVariantMap map;
    // Indexed by int(kind), so these names must stay in the order of Write::Kind: Set, Merge,
    // Update, Delete.
    static const char *names[] = {"set", "merge", "update", "delete"};
    map.insert(QStringLiteral("type"), QString::fromLatin1(names[int(kind)]));
    map.insert(QStringLiteral("path"), path);
    // A delete carries no data key.
    if (kind != Kind::Delete)
        map.insert(QStringLiteral("data"), data);
    if (expectedUpdateTime)
        map.insert(QStringLiteral("expectedUpdateTime"), *expectedUpdateTime);
    return map;
}

Write Write::fromMap(const QVariantMap &map)
{
    Write w;
    const QString type = map.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("set"))
        w.kind = Kind::Set;
    else if (type == QLatin1String("merge"))
        w.kind = Kind::Merge;
    else if (type == QLatin1String("update"))
        w.kind = Kind::Update;
    else if (type == QLatin1String("delete"))
        w.kind = Kind::Delete;
    else
        invalid(QStringLiteral("unknown write \"%1\"").arg(type));
    w.path = map.value(QStringLiteral("path")).toString();
    // Only checks for an even segment count such as "users/u1"; the segments are not kept.
    splitDocumentPath(w.path);
    const QVariant data = map.value(QStringLiteral("data"));
    // Every kind but delete must bring its data as a map. A delete's data is not checked, and an
    // absent value gives an empty map below.
    if (w.kind != Kind::Delete && data.typeId() != QMetaType::QVariantMap)
        invalid(QStringLiteral("a write needs its data as a map"));
    w.data = data.toMap();
    // The key's presence alone makes it a precondition; a value of 0 means the document must not
    // exist.
    if (map.contains(QStringLiteral("expectedUpdateTime")))
        w.expectedUpdateTime = map.value(QStringLiteral("expectedUpdateTime")).toLongLong();
    return w;
}

} // namespace backend::documents
