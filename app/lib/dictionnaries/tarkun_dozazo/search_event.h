// Events of the word search: a prepared query to search, or the end of the search.
#pragma once

#include <QString>

#include <variant>

struct SearchWord {
    QString query;
    bool operator==(const SearchWord &) const = default;
};

struct CancelSearch {
    bool operator==(const CancelSearch &) const = default;
};

using SearchWordEvent = std::variant<SearchWord, CancelSearch>;
