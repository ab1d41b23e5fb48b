// The one word search of the application: exact headwords, headwords inside
// translations and similar headwords of the three word sources, plus verses when the
// query is itself a headword. A query without Cyrillic letters is translated into
// Russian first and looked up among the translations only.
#pragma once

#include "lib/dictionnaries/tarkun_dozazo/search_event.h"
#include "lib/dictionnaries/tarkun_dozazo/search_queries.h"
#include "lib/dictionnaries/tarkun_dozazo/search_state.h"
#include "lib/dictionnaries/translation/web_translation_client.h"
#include "packages/bloc/bloc.h"

#include <memory>

class SearchWordBloc : public bloc::Bloc<SearchWordEvent, SearchWordState> {
public:
    explicit SearchWordBloc(std::shared_ptr<SearchQueries> queries = makeSupabaseSearchQueries(),
                            std::shared_ptr<translation::WebTranslationClient> translator =
                                std::make_shared<translation::WebTranslationClient>());
    ~SearchWordBloc() override;

    // What a search has gathered; a failure leaves the later lists empty.
    struct Lists {
        WordList words;
        WordList translations;
        WordList similar;
        std::vector<Verse> verses;
    };

private:
    QCoro::Task<> onSearchWord(SearchWord event);
    QCoro::Task<> onCancelSearch(CancelSearch event);

    std::shared_ptr<SearchQueries> m_queries;
    std::shared_ptr<translation::WebTranslationClient> m_translator;
    // Each search and each cancel takes the next number; only the search holding the
    // latest number may publish its outcome, so an older search that ends last never
    // replaces what the screen shows for a newer query.
    quint64 m_latest = 0;
    std::shared_ptr<bool> m_alive;
};
