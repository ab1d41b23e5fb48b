// Signed tokens of the local identity provider and the accounts service: a header,
// a JSON payload and an HMAC-SHA256 signature, each base64url, joined by dots.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace backend::accounts {

QString sha256Hex(const QString &text);

// Random bytes from the system's secure generator, base64url without padding.
QString randomToken(int bytes = 32);

QString signToken(const QJsonObject &payload, const QByteArray &key);

// The payload when the signature matches the key; nothing for a forged or malformed token.
std::optional<QJsonObject> verifyToken(const QString &token, const QByteArray &key);

// The payload read without checking the signature (what a client may look at).
std::optional<QJsonObject> peekToken(const QString &token);

} // namespace backend::accounts
