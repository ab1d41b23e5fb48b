// Loads all custom words at once.
#pragma once

#include "lib/dictionnaries/tarkun_dozazo/custom_word_event.h"
#include "lib/dictionnaries/tarkun_dozazo/custom_word_state.h"
#include "lib/models/custom_word.h"
#include "packages/bloc/bloc.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

class CustomWordBloc : public bloc::Bloc<CustomWordEvent, CustomWordStatePtr> {
public:
    using CustomWords = std::vector<std::shared_ptr<CustomWord>>;
    using Source = std::function<QCoro::Task<CustomWords>()>;

    explicit CustomWordBloc(Source source = supabaseSource());
    ~CustomWordBloc() override;

    const CustomWords &customWords() const { return m_customWords; }

    // All custom words read through the dictionary database client.
    static Source supabaseSource();

private:
    QCoro::Task<> onLoad(LoadCustomWords event);

    Source m_source;
    CustomWords m_customWords;
    // Only the newest load decides the list and the state.
    quint64 m_latest = 0;
    std::shared_ptr<bool> m_alive;
};
