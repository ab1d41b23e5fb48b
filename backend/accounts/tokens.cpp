/*
 * Makes and checks compact HS256 tokens. signToken encodes a fixed header and the compact JSON
 * payload as unpadded base64url and appends an HMAC-SHA256 of "header.payload". verifyToken
 * computes that HMAC again and only then decodes the payload, while peekToken decodes it without
 * any key.
 */
#include "backend/accounts/tokens.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QStringList>

namespace backend::accounts {
namespace {

constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray signature(const QByteArray &signedPart, const QByteArray &key)
{
    return QMessageAuthenticationCode::hash(signedPart, key, QCryptographicHash::Sha256).toBase64(kBase64Url);
}

std::optional<QJsonObject> decodePayload(const QByteArray &part)
{
    // Decoding stops at any character outside the base64url alphabet, so an altered payload reads
    // as malformed rather than as partly decoded.
    auto decoded = QByteArray::fromBase64Encoding(part, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*decoded, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString randomToken(int bytes)
{
    QByteArray raw(bytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(raw.begin(), raw.end());
    // 32 bytes become 43 characters, as unpadded base64url spends four characters on each three
    // bytes.
    return QString::fromLatin1(raw.toBase64(kBase64Url));
}

QString signToken(const QJsonObject &payload, const QByteArray &key)
{
    static const QByteArray header = QByteArrayLiteral(R"({"alg":"HS256","typ":"JWT"})").toBase64(kBase64Url);
    const QByteArray body = QJsonDocument(payload).toJson(QJsonDocument::Compact).toBase64(kBase64Url);
    const QByteArray signedPart = header + '.' + body;
    return QString::fromLatin1(signedPart + '.' + signature(signedPart, key));
}

std::optional<QJsonObject> verifyToken(const QString &token, const QByteArray &key)
{
    const QByteArray raw = token.toLatin1();
    const QList<QByteArray> parts = raw.split('.');
    // An empty key is refused outright instead of checking against an HMAC made with no key.
    if (parts.size() != 3 || key.isEmpty())
        return std::nullopt;
    const QByteArray expected = signature(parts[0] + '.' + parts[1], key);
    // Compare in constant time: the signature is the secret-bearing part.
    if (expected.size() != parts[2].size())
        return std::nullopt;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ parts[2][i]);
    if (diff != 0)
        return std::nullopt;
    return decodePayload(parts[1]);
}

std::optional<QJsonObject> peekToken(const QString &token)
{
    const QList<QByteArray> parts = token.toLatin1().split('.');
    if (parts.size() != 3)
        return std::nullopt;
    return decodePayload(parts[1]);
}

} // namespace backend::accounts
