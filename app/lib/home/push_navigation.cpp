/*
 * Maps an opened push message's data to a route path. Only the question id comes from the message
 * into the path, and it must pass isValidQuestionId first.
 */
#include "lib/home/push_navigation.h"

#include <QUrl>

namespace home {

bool isValidQuestionId(const QString &id)
{
    // Only ASCII letters and digits are accepted, so letters of any other script fail the check.
    if (id.isEmpty() || id.size() > kMaxQuestionIdLength)
        return false;
    for (const QChar c : id) {
        const char16_t u = c.unicode();
        const bool ok = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
        if (!ok)
            return false;
    }
    return true;
}

std::optional<QString> pathForOpenedMessage(const QVariantMap &data)
{
    const QVariant type = data.value(QStringLiteral("type"));
    // The type must be a string: a numeric 3 leads nowhere.
    if (type.typeId() != QMetaType::QString)
        return std::nullopt;
    const QString kind = type.toString();
    if (kind == QLatin1String("2"))
        return QStringLiteral("/forum");
    if (kind == QLatin1String("1"))
        return QStringLiteral("/poems");
    if (kind == QLatin1String("3")) {
        const QVariant id = data.value(QStringLiteral("questionId"));
        if (id.typeId() != QMetaType::QString || !isValidQuestionId(id.toString()))
            return std::nullopt;
        // A valid id holds only unreserved characters, so percent-encoding leaves it as it is;
        // "abc_1" gives "/forum/abc_1".
        return QStringLiteral("/forum/") + QString::fromLatin1(QUrl::toPercentEncoding(id.toString()));
    }
    return std::nullopt;
}

} // namespace home
