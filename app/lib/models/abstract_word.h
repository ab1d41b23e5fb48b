// The common type of the three word kinds, used wherever they are mixed.
#pragma once

#include <QString>

class Word {
public:
    virtual ~Word() = default;
    virtual qint64 id() const = 0;
    virtual QString word() const = 0;
    // The headword without markup, for comparisons.
    virtual QString getPureWord() const = 0;
};
