// States of the word search. Entries compare by identity, verses by value.
#pragma once

#include "lib/models/abstract_word.h"
#include "lib/models/verse.h"

#include <QString>

#include <memory>
#include <variant>
#include <vector>

using WordList = std::vector<std::shared_ptr<Word>>;

// No search is shown.
struct SearchWordInitial {
    bool operator==(const SearchWordInitial &) const = default;
};

struct SearchWordLoading {
    bool operator==(const SearchWordLoading &) const = default;
};

struct SearchWordSuccess {
    WordList words;               // exact matches
    WordList wordsInTranslations; // found by the query inside their translations
    WordList similarWords;
    std::vector<Verse> verses;
    QString query;                // the query of the search, as it was sent
    bool operator==(const SearchWordSuccess &) const = default;
};

using SearchWordState = std::variant<SearchWordInitial, SearchWordLoading, SearchWordSuccess>;
