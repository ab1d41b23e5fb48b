/*
 * Holds the value model under the document store. It splits and checks document, collection and
 * field paths, and validates values before they are stored. It builds the "_type"-tagged maps for
 * timestamps and field transforms, and applies a Write to a document's current data. A Write goes
 * from applyWrite through resolve, mergeInto or setPath down to resolveTransform, and each
 * transform there is worked out against the value already at its place. compareValues gives one
 * order across all value types; valuesEqual uses it, and so do arrayUnion and arrayRemove.
 */
#include "backend/documents/document_value.h"

#include "backend/documents/document_id.h"

#include <QCborValue>
#include <QMetaType>
#include <cmath>

namespace backend::documents {

namespace {

// A map is a timestamp when kType is kTimestamp and it has exactly one other key, an integer "us".
// A map is a transform whenever kType is kFieldValue.
const QString kType = QStringLiteral("_type");
const QString kTimestamp = QStringLiteral("timestamp");
const QString kFieldValue = QStringLiteral("fieldValue");

[[noreturn]] void invalid(const QString &message)
{
    throw DocumentError(QStringLiteral("invalid-argument"), message);
}

QStringList split(const QString &path)
{
    // An empty path is refused here; every segment between slashes then goes through
    // validateSegment.
    if (path.isEmpty())
        invalid(QStringLiteral("empty path"));
    const QStringList segments = path.split(QLatin1Char('/'));
    for (const QString &segment : segments)
        validateSegment(segment);
    return segments;
}

// Bool is not a number here, so true never takes part in increments or numeric comparison.
bool isNumber(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

bool isInteger(const QVariant &v)
{
    return isNumber(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float;
}

// Gives each value's place in the cross-type order of compareValues: null, bool, number,
// timestamp, string, bytes, list, map. A transform map ranks as a plain map. Rank 8 is any other
// type, which validateValue refuses.
int rankOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    switch (v.typeId()) {
    case QMetaType::Bool:
        return 1;
    case QMetaType::QString:
        return 4;
    case QMetaType::QByteArray:
        return 5;
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return 6;
    case QMetaType::QVariantMap:
        return isTimestamp(v) ? 3 : 7;
    default:
        return isNumber(v) ? 2 : 8;
    }
}

QVariant transform(const QString &op, QVariant value = {})
{
    QVariantMap map;
    map.insert(kType, kFieldValue);
    map.insert(QStringLiteral("op"), op);
    // serverTimestamp and delete carry no operand, so they get no "value" key.
    if (value.isValid())
        map.insert(QStringLiteral("value"), std::move(value));
    return map;
}

QVariant resolveTransform(const QVariantMap &t, const QVariant &current, qint64 serverTime)
{
    const QString op = t.value(QStringLiteral("op")).toString();
    const QVariant operand = t.value(QStringLiteral("value"));
    if (op == QLatin1String("serverTimestamp"))
        return timestampValue(serverTime);
    if (op == QLatin1String("increment")) {
        // A missing or non-numeric current value is replaced by the operand; incrementing an
        // absent field by 5 gives 5.
        if (!isNumber(current))
            return operand;
        // Two integers add as qint64; any double makes the sum a double, so 3 plus 1.5 gives 4.5.
        if (isInteger(current) && isInteger(operand))
            return QVariant::fromValue<qint64>(current.toLongLong() + operand.toLongLong());
        return current.toDouble() + operand.toDouble();
    }
    if (op == QLatin1String("arrayUnion") || op == QLatin1String("arrayRemove")) {
        // A current value that is not a list counts as an empty list.
        QVariantList list = current.typeId() == QMetaType::QVariantList ? current.toList() : QVariantList{};
        const QVariantList elements = operand.toList();
        if (op == QLatin1String("arrayUnion")) {
            for (const QVariant &e : elements) {
                bool present = false;
                // The list grows as elements are added, so duplicates inside the operand collapse
                // too: [1] with arrayUnion([2, 2]) gives [1, 2].
                for (const QVariant &x : list)
                    present = present || valuesEqual(x, e);
                if (!present)
                    list.append(e);
            }
        } else {
            QVariantList kept;
            for (const QVariant &x : list) {
                bool removed = false;
                // Every equal occurrence goes. Equality goes through compareValues, so [1, 2, 1]
                // with arrayRemove([1.0]) gives [2].
                for (const QVariant &e : elements)
                    removed = removed || valuesEqual(x, e);
                if (!removed)
                    kept.append(x);
            }
            list = kept;
        }
        return list;
    }
    // The delete op never gets here, because resolve handles it first.
    invalid(QStringLiteral("unknown field transform \"%1\"").arg(op));
}

// Sets (or, with an invalid value, removes) the value at a field path, making maps on the way.
void setPath(QVariantMap &data, const QStringList &path, int at, const QVariant &value)
{
    const QString &key = path.at(at);
    if (at == path.size() - 1) {
        if (value.isValid())
            data.insert(key, value);
        else
            data.remove(key);
        return;
    }
    QVariant child = data.value(key);
    // A child that is missing, a timestamp or not a map is replaced by a fresh map, so setting
    // "a.b" where a is 5 leaves a as {b: value}.
    QVariantMap childMap = child.typeId() == QMetaType::QVariantMap && !isTimestamp(child) ? child.toMap() : QVariantMap{};
    // Removing beneath a missing key does nothing, so deleting "a.b" never creates an empty map a.
    if (!value.isValid() && !data.contains(key))
        return;
    setPath(childMap, path, at + 1, value);
    data.insert(key, childMap);
}

// Resolves the transforms inside a value against the current value at the same place.
QVariant resolve(const QVariant &value, const QVariant &current, qint64 serverTime, bool *isDelete)
{
    *isDelete = false;
    // A delete transform reports itself through isDelete and gives no value, so the caller drops
    // the key.
    if (isTransform(value)) {
        const QVariantMap t = value.toMap();
        if (t.value(QStringLiteral("op")).toString() == QLatin1String("delete")) {
            *isDelete = true;
            return {};
        }
        return resolveTransform(t, current, serverTime);
    }
    // For a plain map, each nested value is resolved against the current value at the same key, so
    // transforms deep inside a map see their own earlier values.
    if (value.typeId() == QMetaType::QVariantMap && !isTimestamp(value)) {
        const QVariantMap in = value.toMap();
        const QVariantMap cur = current.typeId() == QMetaType::QVariantMap ? current.toMap() : QVariantMap{};
        QVariantMap out;
        for (auto it = in.cbegin(); it != in.cend(); ++it) {
            bool del = false;
            QVariant v = resolve(it.value(), cur.value(it.key()), serverTime, &del);
            if (!del)
                out.insert(it.key(), v);
        }
        return out;
    }
    return value;
}

// Merges `in` into `target` recursively: maps merge, anything else replaces.
void mergeInto(QVariantMap &target, const QVariantMap &in, qint64 serverTime)
{
    for (auto it = in.cbegin(); it != in.cend(); ++it) {
        const QVariant &v = it.value();
        // A plain map merges key by key: {a: {x: 1, y: 2}} merged with {a: {y: 3}} gives {a: {x:
        // 1, y: 3}}. A list, timestamp or transform at that key is not merged.
        if (v.typeId() == QMetaType::QVariantMap && !isTimestamp(v) && !isTransform(v)) {
            QVariant cur = target.value(it.key());
            // A current child that is not a plain map is dropped and replaced by a fresh map.
            QVariantMap child = cur.typeId() == QMetaType::QVariantMap && !isTimestamp(cur) ? cur.toMap() : QVariantMap{};
            mergeInto(child, v.toMap(), serverTime);
            target.insert(it.key(), child);
            continue;
        }
        bool del = false;
        // Other values replace the current one after any transform is resolved against it; a
        // delete transform removes the key instead.
        QVariant resolved = resolve(v, target.value(it.key()), serverTime, &del);
        if (del)
            target.remove(it.key());
        else
            target.insert(it.key(), resolved);
    }
}

void validateValue(const QVariant &v, bool allowTransforms, bool allowDelete, int depth)
{
    // A nesting depth over 20 is refused.
    if (depth > 20)
        invalid(QStringLiteral("value nested too deeply"));
    const int rank = rankOf(v);
    if (rank == 8)
        invalid(QStringLiteral("unsupported value type %1").arg(QString::fromLatin1(v.typeName())));
    // Only a double NaN is checked here.
    if (v.typeId() == QMetaType::Double && std::isnan(v.toDouble()))
        invalid(QStringLiteral("NaN is not stored"));
    if (isTransform(v)) {
        if (!allowTransforms)
            invalid(QStringLiteral("field transforms are not allowed here"));
        const QVariantMap t = v.toMap();
        const QString op = t.value(QStringLiteral("op")).toString();
        if (op == QLatin1String("delete")) {
            if (!allowDelete)
                invalid(QStringLiteral("field delete is allowed only in updates and merges"));
        } else if (op == QLatin1String("increment")) {
            // The increment operand must be a number; bool does not count.
            if (!isNumber(t.value(QStringLiteral("value"))))
                invalid(QStringLiteral("increment needs a number"));
        } else if (op == QLatin1String("arrayUnion") || op == QLatin1String("arrayRemove")) {
            if (t.value(QStringLiteral("value")).typeId() != QMetaType::QVariantList)
                invalid(QStringLiteral("%1 needs a list").arg(op));
            // The elements of arrayUnion and arrayRemove are checked like stored values, and they
            // may not be transforms.
            for (const QVariant &e : t.value(QStringLiteral("value")).toList())
                validateValue(e, false, false, depth + 1);
        } else if (op != QLatin1String("serverTimestamp")) {
            invalid(QStringLiteral("unknown field transform \"%1\"").arg(op));
        }
        // A transform map's own keys are not checked as field names.
        return;
    }
    if (rank == 7) {
        const QVariantMap m = v.toMap();
        for (auto it = m.cbegin(); it != m.cend(); ++it) {
            if (it.key().isEmpty())
                invalid(QStringLiteral("empty field name"));
            validateValue(it.value(), allowTransforms, allowDelete, depth + 1);
        }
    } else if (rank == 6) {
        // List elements may not hold transforms or deletes at any depth.
        for (const QVariant &e : v.toList())
            validateValue(e, false, false, depth + 1);
    }
}

} // namespace

void validateSegment(const QString &segment)
{
    // Path segments and ids share one rule, set by documentIdProblem.
    if (const std::optional<QString> problem = documentIdProblem(segment))
        invalid(*problem);
}

QStringList splitDocumentPath(const QString &path)
{
    QStringList segments = split(path);
    // A document path has an even segment count ("users/u1"), and a collection path has an odd one
    // ("users" or "users/u1/posts").
    if (segments.size() % 2 != 0)
        invalid(QStringLiteral("\"%1\" is not a document path").arg(path));
    return segments;
}

QStringList splitCollectionPath(const QString &path)
{
    QStringList segments = split(path);
    if (segments.size() % 2 != 1)
        invalid(QStringLiteral("\"%1\" is not a collection path").arg(path));
    return segments;
}

QString documentPath(const QString &collectionPath, const QString &id)
{
    // Both parts are checked before they are joined.
    splitCollectionPath(collectionPath);
    validateSegment(id);
    return collectionPath + QLatin1Char('/') + id;
}

QString parentCollection(const QString &path)
{
    // For "users/u1/posts/p1" this gives "users/u1/posts", and lastSegment gives "p1".
    return path.left(path.lastIndexOf(QLatin1Char('/')));
}

QString lastSegment(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QStringList splitFieldPath(const QString &fieldPath)
{
    const QStringList parts = fieldPath.split(QLatin1Char('.'));
    for (const QString &p : parts) {
        // An empty part is refused, so "a..b", ".a" and "a." all throw.
        if (p.isEmpty())
            invalid(QStringLiteral("invalid field path \"%1\"").arg(fieldPath));
    }
    return parts;
}

QVariant timestampValue(qint64 microseconds)
{
    QVariantMap map;
    map.insert(kType, kTimestamp);
    map.insert(QStringLiteral("us"), microseconds);
    return map;
}

QVariant timestampValue(const QDateTime &time)
{
    // The QDateTime is turned into microseconds from its milliseconds, so the value always ends in
    // 000.
    return timestampValue(time.toMSecsSinceEpoch() * 1000);
}

bool isTimestamp(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return false;
    const QVariantMap map = value.toMap();
    // A tagged map with any extra key, or with a non-integer "us", stays a plain map.
    return map.size() == 2 && map.value(kType).toString() == kTimestamp && isInteger(map.value(QStringLiteral("us")));
}

qint64 timestampMicros(const QVariant &value)
{
    // Any value that is not a timestamp reads as 0.
    return isTimestamp(value) ? value.toMap().value(QStringLiteral("us")).toLongLong() : 0;
}

QDateTime timestampToDateTime(const QVariant &value)
{
    // Microseconds are cut down to milliseconds, so 1500 us becomes 1 ms.
    return QDateTime::fromMSecsSinceEpoch(timestampMicros(value) / 1000, Qt::UTC);
}

namespace FieldValue {
QVariant serverTimestamp() { return transform(QStringLiteral("serverTimestamp")); }
// The operand is kept as qint64, so an integer field incremented this way stays an integer.
QVariant increment(qint64 by) { return transform(QStringLiteral("increment"), QVariant::fromValue(by)); }
QVariant increment(double by) { return transform(QStringLiteral("increment"), by); }
QVariant arrayUnion(QVariantList elements) { return transform(QStringLiteral("arrayUnion"), elements); }
QVariant arrayRemove(QVariantList elements) { return transform(QStringLiteral("arrayRemove"), elements); }
QVariant deleteField() { return transform(QStringLiteral("delete")); }
} // namespace FieldValue

bool isTransform(const QVariant &value)
{
    // Only the tag is checked; whether the op is known is left to validateValue.
    return value.typeId() == QMetaType::QVariantMap && value.toMap().value(kType).toString() == kFieldValue;
}

void validateData(const QVariantMap &data, bool allowTransforms, bool allowDelete)
{
    // Keys are checked as whole names here; an update's dotted keys are split only in applyWrite.
    for (auto it = data.cbegin(); it != data.cend(); ++it) {
        if (it.key().isEmpty())
            invalid(QStringLiteral("empty field name"));
        validateValue(it.value(), allowTransforms, allowDelete, 0);
    }
}

std::optional<QVariantMap> applyWrite(const Write &write, const std::optional<QVariantMap> &current, qint64 serverTime)
{
    switch (write.kind) {
    case Write::Kind::Delete:
        // nullopt means the write leaves no document.
        return std::nullopt;
    case Write::Kind::Set: {
        bool del = false;
        // A set replaces the document: its transforms see no earlier values.
        return resolve(write.data, QVariant(QVariantMap{}), serverTime, &del).toMap();
    }
    case Write::Kind::Merge: {
        // A merge into a missing document starts from an empty map, so it creates the document.
        QVariantMap result = current.value_or(QVariantMap{});
        mergeInto(result, write.data, serverTime);
        return result;
    }
    case Write::Kind::Update: {
        if (!current)
            throw DocumentError(QStringLiteral("not-found"), QStringLiteral("no document to update at \"%1\"").arg(write.path));
        QVariantMap result = *current;
        // Keys apply in QVariantMap key order, so with both "a" and "a.b" the key "a" is set first
        // and "a.b" is then written inside it. Each transform sees the value left by the keys
        // before it.
        for (auto it = write.data.cbegin(); it != write.data.cend(); ++it) {
            const QStringList path = splitFieldPath(it.key());
            bool del = false;
            QVariant v = resolve(it.value(), fieldValue(result, it.key()), serverTime, &del);
            setPath(result, path, 0, del ? QVariant() : v);
        }
        return result;
    }
    }
    // Reached only for a kind outside the enum.
    return std::nullopt;
}

QVariant fieldValue(const QVariantMap &data, const QString &fieldPath)
{
    const QStringList parts = fieldPath.split(QLatin1Char('.'));
    QVariant at = data;
    for (const QString &p : parts) {
        // The walk stops and gives an invalid value on a missing key, a non-map or a timestamp, so
        // "t.us" never reads inside a timestamp.
        if (at.typeId() != QMetaType::QVariantMap || isTimestamp(at))
            return {};
        const QVariantMap m = at.toMap();
        auto it = m.constFind(p);
        if (it == m.cend())
            return {};
        at = it.value();
    }
    return at;
}

int compareValues(const QVariant &a, const QVariant &b)
{
    const int ra = rankOf(a);
    const int rb = rankOf(b);
    // Different types order by rank alone, so false comes before 0 and 0 comes before "0".
    if (ra != rb)
        return ra < rb ? -1 : 1;
    auto cmp = [](auto x, auto y) { return x < y ? -1 : (y < x ? 1 : 0); };
    switch (ra) {
    case 0:
        return 0;
    case 1:
        return cmp(a.toBool(), b.toBool());
    case 2:
        // Two integers compare exactly as qint64; any double makes both sides compare as doubles,
        // so 1 equals 1.0.
        if (isInteger(a) && isInteger(b))
            return cmp(a.toLongLong(), b.toLongLong());
        return cmp(a.toDouble(), b.toDouble());
    case 3:
        return cmp(timestampMicros(a), timestampMicros(b));
    case 4:
        // Strings compare by UTF-8 bytes, which is code point order: "Z" comes before "a".
        return cmp(a.toString().toUtf8(), b.toString().toUtf8());
    case 5:
        return cmp(a.toByteArray(), b.toByteArray());
    case 6: {
        const QVariantList la = a.toList(), lb = b.toList();
        for (qsizetype i = 0; i < std::min(la.size(), lb.size()); ++i) {
            if (int c = compareValues(la.at(i), lb.at(i)))
                return c;
        }
        // Lists compare element by element, then by length: [1, 2] comes before [1, 3], and [1]
        // comes before [1, 2].
        return cmp(la.size(), lb.size());
    }
    default: {
        // QVariantMap iterates in key order, so maps compare entry by entry (first the key, then
        // the value) and then by size.
        const QVariantMap ma = a.toMap(), mb = b.toMap();
        auto ia = ma.cbegin(), ib = mb.cbegin();
        for (; ia != ma.cend() && ib != mb.cend(); ++ia, ++ib) {
            if (int c = cmp(ia.key().toUtf8(), ib.key().toUtf8()))
                return c;
            if (int c = compareValues(ia.value(), ib.value()))
                return c;
        }
        return cmp(ma.size(), mb.size());
    }
    }
}

bool valuesEqual(const QVariant &a, const QVariant &b)
{
    // Equality is by comparison and ignores the stored type, so an int and a double with the same
    // value are equal.
    return compareValues(a, b) == 0;
}

} // namespace backend::documents
