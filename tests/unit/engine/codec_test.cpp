/*
 * Tests encodeValue and decodeValue as a pair. Plain data comes back with its exact Qt type:
 * nulls, bools, 64-bit integers, doubles, strings, byte arrays, and lists and maps of these.
 * Dates, URLs, pointers and unsigned values too large for qint64 are refused with CodecError.
 * Input that is truncated, padded or wrongly tagged is also refused, and a length larger than the
 * input must not be trusted.
 */
#include "engine/value_codec.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QUrl>

using engine::CodecError;
using engine::decodeValue;
using engine::encodeValue;

TEST(ValueCodec, RoundTripsPlainData)
{
    const QVariantMap nested{
        {QStringLiteral("null"), QVariant()},
        {QStringLiteral("yes"), true},
        {QStringLiteral("no"), false},
        {QStringLiteral("big"), QVariant::fromValue<qlonglong>(std::numeric_limits<qint64>::min())},
        {QStringLiteral("pi"), 3.25},
        {QStringLiteral("text"), QStringLiteral("Къайлах 1ай")},
        {QStringLiteral("empty"), QString()},
        {QStringLiteral("bytes"), QByteArray("\x00\x01\xff", 3)},
        {QStringLiteral("list"), QVariantList{1, QStringLiteral("a"), QVariantList{QVariantMap{{QStringLiteral("k"), 2.5}}}}},
    };
    const QVariant back = decodeValue(encodeValue(nested));
    const QVariantMap map = back.toMap();
    ASSERT_EQ(map.size(), nested.size());
    EXPECT_FALSE(map.value(QStringLiteral("null")).isValid());
    EXPECT_EQ(map.value(QStringLiteral("yes")).typeId(), QMetaType::Bool);
    EXPECT_EQ(map.value(QStringLiteral("big")).toLongLong(), std::numeric_limits<qint64>::min());
    EXPECT_EQ(map.value(QStringLiteral("big")).typeId(), QMetaType::LongLong);
    EXPECT_DOUBLE_EQ(map.value(QStringLiteral("pi")).toDouble(), 3.25);
    EXPECT_EQ(map.value(QStringLiteral("text")).toString(), QStringLiteral("Къайлах 1ай"));
    EXPECT_EQ(map.value(QStringLiteral("empty")).typeId(), QMetaType::QString);
    EXPECT_EQ(map.value(QStringLiteral("bytes")).toByteArray(), QByteArray("\x00\x01\xff", 3));
    const QVariantList list = map.value(QStringLiteral("list")).toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list.at(2).toList().at(0).toMap().value(QStringLiteral("k")).toDouble(), 2.5);
}

TEST(ValueCodec, RefusesWhatIsNotPlainData)
{
    EXPECT_THROW(encodeValue(QDateTime::currentDateTime()), CodecError);
    EXPECT_THROW(encodeValue(QUrl(QStringLiteral("https://example.org"))), CodecError);
    EXPECT_THROW(encodeValue(QVariantList{1, QVariant::fromValue<void *>(nullptr)}), CodecError);
    // The largest quint64 has no qint64 form, so it is refused rather than wrapped around.
    EXPECT_THROW(encodeValue(QVariant::fromValue(std::numeric_limits<quint64>::max())), CodecError);
}

TEST(ValueCodec, RejectsMalformedBytes)
{
    const QByteArray good = encodeValue(QVariantList{QStringLiteral("abc"), 1});
    // Every proper prefix must fail, the empty one included, so no cut point can leave a value
    // that decodes.
    for (int cut = 0; cut < good.size(); ++cut)
        EXPECT_THROW(decodeValue(good.left(cut)), CodecError) << "cut at " << cut;
    // One extra trailing byte also fails: the decoder must consume the whole input.
    EXPECT_THROW(decodeValue(good + QByteArray(1, '\0')), CodecError);
    EXPECT_THROW(decodeValue(QByteArray(1, char(99))), CodecError);
    // A list claiming more items than bytes must not allocate or read past the end.
    QByteArray huge;
    huge.append(char(7)).append("\xff\xff\xff\xff", 4);
    EXPECT_THROW(decodeValue(huge), CodecError);
}
