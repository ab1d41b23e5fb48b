// One read of a dictionary table, as the client's query model describes it.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace backend::dictionary {

// A refused or failed request; the text is what a caller is told.
class DictionaryError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TableFilter {
    enum class Kind { ILike, In };
    Kind kind = Kind::ILike;
    QString column;
    QString pattern;     // ILike: "%" any run, "_" one character, "\\" escapes
    QVariantList values; // In
};

struct TableOrder {
    QString column;
    bool ascending = true;
    bool nullsFirst = false;
};

struct TableQuery {
    QString table;
    QString columns = QStringLiteral("*"); // "*" or a comma-separated list
    std::vector<TableFilter> filters;
    std::vector<TableOrder> orders;
    std::optional<std::pair<qint64, qint64>> range; // inclusive row range
};

} // namespace backend::dictionary
