/*
 * Turns a QVariant of plain data into a tagged byte message and back. Writer appends a one-byte
 * tag followed by a big-endian fixed-width number, length-prefixed bytes or UTF-8 text, or a count
 * followed by the items. Reader walks the same layout between two pointers, checking each length
 * against the bytes left. Both sides refuse a value nested deeper than kMaxDepth, decodeValue also
 * refuses bytes left over after the value, and isPlainValue is a trial encoding.
 */
#include "engine/value_codec.h"

#include <QStringEncoder>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace engine {
namespace {

// The layout is QDataStream's (version 6.4, big-endian) for these few types, written and
// read here byte by byte: a channel message is mostly strings, and a stream object per
// value cost more than the values themselves.
enum Tag : quint8 {
    TagNull = 0,
    TagFalse = 1,
    TagTrue = 2,
    TagInt = 3,
    TagDouble = 4,
    TagString = 5,
    TagBytes = 6,
    TagList = 7,
    TagMap = 8,
};

// Depth is 0 for the top value and grows by one inside each list or map, so any value reached at
// depth 65 throws.
constexpr int kMaxDepth = 64;
// The length of a null byte array (or of the UTF-8 of a null string).
constexpr quint32 kNullLength = 0xffffffffu;

class Writer {
public:
    explicit Writer(QByteArray &out)
        : m_out(out)
    {
    }

    void u8(quint8 v) { m_out.append(char(v)); }
    void u32(quint32 v)
    {
        const quint32 be = qToBigEndian(v);
        m_out.append(reinterpret_cast<const char *>(&be), 4);
    }
    void i64(qint64 v)
    {
        const qint64 be = qToBigEndian(v);
        m_out.append(reinterpret_cast<const char *>(&be), 8);
    }
    void f64(double v)
    {
        quint64 bits;
        // The double's bit pattern is copied into an integer so it can be byte-swapped like one;
        // the reader copies it back the same way.
        std::memcpy(&bits, &v, 8);
        const quint64 be = qToBigEndian(bits);
        m_out.append(reinterpret_cast<const char *>(&be), 8);
    }
    void bytes(const QByteArray &b)
    {
        if (b.isNull()) {
            u32(kNullLength);
            return;
        }
        u32(quint32(b.size()));
        m_out.append(b);
    }
    // The text's UTF-8, written straight into the message.
    void text(const QString &s)
    {
        if (s.isNull()) {
            u32(kNullLength);
            return;
        }
        const qsizetype at = m_out.size();
        // Each UTF-16 unit yields at most three UTF-8 bytes, so this is always room enough. For
        // example, "héllo" has 5 units, so 15 bytes are reserved; 6 are written, the length field
        // becomes 6 and the surplus is cut off.
        m_out.resize(at + 4 + s.size() * 3);
        QStringEncoder utf8(QStringEncoder::Utf8);
        char *begin = m_out.data() + at + 4;
        char *end = utf8.appendToBuffer(begin, s);
        const quint32 be = qToBigEndian(quint32(end - begin));
        std::memcpy(m_out.data() + at, &be, 4);
        m_out.resize(end - m_out.constData());
    }

    void value(const QVariant &v, int depth)
    {
        if (depth > kMaxDepth)
            throw CodecError("value nested too deeply");
        // An invalid QVariant and a std::nullptr_t value both encode as the null tag.
        if (!v.isValid() || v.typeId() == QMetaType::Nullptr) {
            u8(TagNull);
            return;
        }
        switch (v.typeId()) {
        case QMetaType::Bool:
            u8(v.toBool() ? TagTrue : TagFalse);
            return;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            u8(TagInt);
            // Every narrower integer type widens to the same 64-bit field, so the original type is
            // not kept and the value decodes as qlonglong.
            i64(v.toLongLong());
            return;
        case QMetaType::ULongLong:
        case QMetaType::ULong:
            // A value above the signed maximum, such as 2^63, would turn negative in the signed
            // field, so it is refused instead.
            if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
                throw CodecError("unsigned value out of the 64-bit signed range");
            u8(TagInt);
            i64(v.toLongLong());
            return;
        case QMetaType::Double:
        case QMetaType::Float:
            u8(TagDouble);
            f64(v.toDouble());
            return;
        case QMetaType::QString:
            u8(TagString);
            text(*static_cast<const QString *>(v.constData()));
            return;
        case QMetaType::QByteArray:
            u8(TagBytes);
            bytes(*static_cast<const QByteArray *>(v.constData()));
            return;
        case QMetaType::QVariantList: {
            const QVariantList &list = *static_cast<const QVariantList *>(v.constData());
            u8(TagList);
            u32(quint32(list.size()));
            for (const QVariant &item : list)
                value(item, depth + 1);
            return;
        }
        case QMetaType::QStringList: {
            const QStringList &list = *static_cast<const QStringList *>(v.constData());
            u8(TagList);
            u32(quint32(list.size()));
            // Items go through value() as strings, so they decode as a QVariantList of strings,
            // not as a QStringList.
            for (const QString &item : list)
                value(item, depth + 1);
            return;
        }
        case QMetaType::QVariantMap: {
            const QVariantMap &map = *static_cast<const QVariantMap *>(v.constData());
            u8(TagMap);
            u32(quint32(map.size()));
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                // Keys are written as bare length-prefixed text without a tag, in the map's key
                // order.
                text(it.key());
                value(it.value(), depth + 1);
            }
            return;
        }
        case QMetaType::QVariantHash: {
            // In key order, as a map has them.
            const QVariantMap map = v.toMap();
            // The depth stays the same, since the conversion adds no nesting level.
            value(map, depth);
            return;
        }
        default:
            throw CodecError(std::string("not a plain value: ") + v.typeName());
        }
    }

private:
    QByteArray &m_out;
};

class Reader {
public:
    Reader(const char *begin, const char *end)
        : m_at(begin)
        , m_end(end)
    {
    }

    bool atEnd() const { return m_at == m_end; }
    qsizetype available() const { return m_end - m_at; }

    QVariant value(int depth)
    {
        if (depth > kMaxDepth)
            throw CodecError("value nested too deeply");
        if (available() < 1)
            throw CodecError("truncated value");
        const quint8 tag = quint8(*m_at++);
        switch (tag) {
        case TagNull:
            return {};
        case TagFalse:
            return false;
        case TagTrue:
            return true;
        case TagInt:
            // The unsigned bits are reinterpreted as signed, which undoes the writer's encoding of
            // negative values.
            return QVariant::fromValue<qlonglong>(qint64(u64("truncated integer")));
        case TagDouble: {
            const quint64 bits = u64("truncated double");
            double d;
            std::memcpy(&d, &bits, 8);
            return d;
        }
        case TagString: {
            const char *data = nullptr;
            const quint32 n = sized("truncated string", &data);
            // The null marker comes back as a null QString, matching what the writer writes for
            // one.
            if (n == kNullLength)
                return QString();
            return QString::fromUtf8(data, qsizetype(n));
        }
        case TagBytes: {
            const char *data = nullptr;
            const quint32 n = sized("truncated bytes", &data);
            if (n == kNullLength)
                return QByteArray("");
            return QByteArray(data, qsizetype(n));
        }
        case TagList: {
            const quint32 n = count("bad list length");
            QVariantList list;
            // count() limits n to the bytes remaining, so the reservation never exceeds the size
            // of the rest of the message.
            list.reserve(qsizetype(n));
            for (quint32 i = 0; i < n; ++i)
                list.append(value(depth + 1));
            return list;
        }
        case TagMap: {
            const quint32 n = count("bad map length");
            QVariantMap map;
            for (quint32 i = 0; i < n; ++i) {
                const char *data = nullptr;
                const quint32 k = sized("truncated map key", &data);
                const QString key = k == kNullLength ? QString() : QString::fromUtf8(data, qsizetype(k));
                // A repeated key replaces the earlier value, so the later one wins.
                map.insert(key, value(depth + 1));
            }
            return map;
        }
        default:
            throw CodecError("unknown value tag");
        }
    }

private:
    quint32 u32(const char *what)
    {
        if (available() < 4)
            throw CodecError(what);
        quint32 be;
        std::memcpy(&be, m_at, 4);
        m_at += 4;
        return qFromBigEndian(be);
    }
    quint64 u64(const char *what)
    {
        if (available() < 8)
            throw CodecError(what);
        quint64 be;
        std::memcpy(&be, m_at, 8);
        m_at += 8;
        return qFromBigEndian(be);
    }
    // A length and the bytes it covers (none for a null one).
    quint32 sized(const char *what, const char **data)
    {
        const quint32 n = u32(what);
        if (n == kNullLength)
            return n;
        // The length is checked before the pointer moves, so a length larger than the bytes left
        // throws instead of reading past m_end.
        if (qsizetype(n) > available())
            throw CodecError(what);
        *data = m_at;
        m_at += n;
        return n;
    }
    // A number of items: each takes at least a byte, so no more than the bytes left.
    quint32 count(const char *what)
    {
        const quint32 n = u32(what);
        // For example, a list that claims 5 items with only 3 bytes left throws at once.
        if (qsizetype(n) > available())
            throw CodecError(what);
        return n;
    }

    const char *m_at;
    const char *m_end;
};

} // namespace

QByteArray encodeValue(const QVariant &value)
{
    QByteArray bytes;
    Writer(bytes).value(value, 0);
    return bytes;
}

QVariant decodeValue(const QByteArray &bytes)
{
    Reader in(bytes.constData(), bytes.constData() + bytes.size());
    QVariant v = in.value(0);
    // For example, a message holding the null tag followed by one extra byte is refused, even
    // though its value was read cleanly.
    if (!in.atEnd())
        throw CodecError("trailing bytes after value");
    return v;
}

bool isPlainValue(const QVariant &value)
{
    try {
        // Encodes the whole value only to see whether encoding throws, then discards the bytes.
        encodeValue(value);
        return true;
    } catch (const CodecError &) {
        return false;
    }
}

} // namespace engine
