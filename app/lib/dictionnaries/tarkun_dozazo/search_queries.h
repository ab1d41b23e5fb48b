// The ten dictionary look-ups of the word search, behind an interface so that the
// search can run over another source (a recording fake in tests).
#pragma once

#include "lib/dictionnaries/tarkun_dozazo/search_state.h"

#include <qcoro/qcorotask.h>

#include <memory>

class SearchQueries {
public:
    virtual ~SearchQueries() = default;

    virtual QCoro::Task<WordList> searchTarkunWord(QString term) = 0;
    virtual QCoro::Task<WordList> searchDunhaverWord(QString term) = 0;
    virtual QCoro::Task<WordList> searchCustomWord(QString term) = 0;
    virtual QCoro::Task<WordList> searchTarkunWordBetweenTranslations(QString term) = 0;
    virtual QCoro::Task<WordList> searchDunhaverWordBetweenTranslations(QString term) = 0;
    virtual QCoro::Task<WordList> searchCustomWordBetweenTranslations(QString term) = 0;
    virtual QCoro::Task<WordList> searchTarkunSimilarWords(QString term) = 0;
    virtual QCoro::Task<WordList> searchDunhaverSimilarWords(QString term) = 0;
    virtual QCoro::Task<WordList> searchCustomSimilarWords(QString term) = 0;
    virtual QCoro::Task<std::vector<Verse>> searchQuranicVerses(QString term) = 0;
};

// The look-ups of the dictionary database client of the process.
std::shared_ptr<SearchQueries> makeSupabaseSearchQueries();
