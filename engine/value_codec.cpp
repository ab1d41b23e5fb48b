#include "engine/value_codec.h"

#include <QDataStream>
#include <QIODevice>

namespace engine {
namespace {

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

constexpr int kMaxDepth = 64;

void write(QDataStream &out, const QVariant &v, int depth)
{
    if (depth > kMaxDepth)
        throw CodecError("value nested too deeply");
    if (!v.isValid() || v.typeId() == QMetaType::Nullptr) {
        out << quint8(TagNull);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::Bool:
        out << quint8(v.toBool() ? TagTrue : TagFalse);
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
        out << quint8(TagInt) << qint64(v.toLongLong());
        return;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            throw CodecError("unsigned value out of the 64-bit signed range");
        out << quint8(TagInt) << qint64(v.toLongLong());
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        out << quint8(TagDouble) << v.toDouble();
        return;
    case QMetaType::QString:
        out << quint8(TagString) << v.toString().toUtf8();
        return;
    case QMetaType::QByteArray:
        out << quint8(TagBytes) << v.toByteArray();
        return;
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = v.toList();
        out << quint8(TagList) << quint32(list.size());
        for (const QVariant &item : list)
            write(out, item, depth + 1);
        return;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        const QVariantMap map = v.toMap();
        out << quint8(TagMap) << quint32(map.size());
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            out << it.key().toUtf8();
            write(out, it.value(), depth + 1);
        }
        return;
    }
    default:
        throw CodecError(std::string("not a plain value: ") + v.typeName());
    }
}

QVariant read(QDataStream &in, int depth)
{
    if (depth > kMaxDepth)
        throw CodecError("value nested too deeply");
    quint8 tag = 0;
    in >> tag;
    if (in.status() != QDataStream::Ok)
        throw CodecError("truncated value");
    switch (tag) {
    case TagNull:
        return {};
    case TagFalse:
        return false;
    case TagTrue:
        return true;
    case TagInt: {
        qint64 n = 0;
        in >> n;
        if (in.status() != QDataStream::Ok)
            throw CodecError("truncated integer");
        return QVariant::fromValue<qlonglong>(n);
    }
    case TagDouble: {
        double d = 0;
        in >> d;
        if (in.status() != QDataStream::Ok)
            throw CodecError("truncated double");
        return d;
    }
    case TagString: {
        QByteArray b;
        in >> b;
        if (in.status() != QDataStream::Ok)
            throw CodecError("truncated string");
        return QString::fromUtf8(b);
    }
    case TagBytes: {
        QByteArray b;
        in >> b;
        if (in.status() != QDataStream::Ok)
            throw CodecError("truncated bytes");
        return b.isNull() ? QByteArray("") : b;
    }
    case TagList: {
        quint32 n = 0;
        in >> n;
        if (in.status() != QDataStream::Ok || n > quint32(in.device()->bytesAvailable()))
            throw CodecError("bad list length");
        QVariantList list;
        list.reserve(int(n));
        for (quint32 i = 0; i < n; ++i)
            list.append(read(in, depth + 1));
        return list;
    }
    case TagMap: {
        quint32 n = 0;
        in >> n;
        if (in.status() != QDataStream::Ok || n > quint32(in.device()->bytesAvailable()))
            throw CodecError("bad map length");
        QVariantMap map;
        for (quint32 i = 0; i < n; ++i) {
            QByteArray key;
            in >> key;
            if (in.status() != QDataStream::Ok)
                throw CodecError("truncated map key");
            map.insert(QString::fromUtf8(key), read(in, depth + 1));
        }
        return map;
    }
    default:
        throw CodecError("unknown value tag");
    }
}

} // namespace

QByteArray encodeValue(const QVariant &value)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    write(out, value, 0);
    return bytes;
}

QVariant decodeValue(const QByteArray &bytes)
{
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_4);
    QVariant v = read(in, 0);
    if (!in.atEnd())
        throw CodecError("trailing bytes after value");
    return v;
}

bool isPlainValue(const QVariant &value)
{
    try {
        encodeValue(value);
        return true;
    } catch (const CodecError &) {
        return false;
    }
}

} // namespace engine
