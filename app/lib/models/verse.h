// A verse found by the verse search.
#pragma once

#include <QString>

#include <optional>

struct Verse {
    QString text;
    std::optional<QString> reference;
    bool operator==(const Verse &) const = default;
};
