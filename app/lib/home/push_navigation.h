// Where an opened push message leads: "1" the poems, "2" the forum, "3" one forum post
// named by "questionId". The id must be one document id of our own form (letters,
// digits, "_" and "-", at most 128), so that what a message carries can never become
// another path.
#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace home {

inline constexpr int kMaxQuestionIdLength = 128;

bool isValidQuestionId(const QString &id);

// The path to push for the message's data; nothing for any other message.
std::optional<QString> pathForOpenedMessage(const QVariantMap &data);

} // namespace home
