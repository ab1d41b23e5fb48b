/*
 * Reads every custom word through the source in one call per load event. Each load takes a new
 * number; only the newest, while the holder lives, stores the list and emits a new Loaded state. A
 * failed read emits Failure and keeps the list held before.
 */
#include "lib/dictionnaries/tarkun_dozazo/custom_word_bloc.h"

#include "lib/core/repositories/supabase_queries.h"

#include <QDebug>

namespace {

QCoro::Task<CustomWordBloc::CustomWords> readAll()
{
    const SupabaseQueries::Entries<CustomWord> entries = co_await SupabaseQueries::getCustomWords();
    co_return CustomWordBloc::CustomWords(entries.begin(), entries.end());
}

} // namespace

CustomWordBloc::CustomWordBloc(Source source)
    : Bloc(std::make_shared<const CustomWordInitial>())
    , m_source(std::move(source))
    , m_alive(std::make_shared<bool>(true))
{
    on<LoadCustomWords>([this](LoadCustomWords event) { return onLoad(event); });
}

CustomWordBloc::~CustomWordBloc()
{
    *m_alive = false;
}

CustomWordBloc::Source CustomWordBloc::supabaseSource()
{
    return readAll;
}

QCoro::Task<> CustomWordBloc::onLoad(LoadCustomWords)
{
    // Example: loads 1 and 2 overlap; if load 1 ends last, 1 differs from m_latest, which is 2,
    // and it is dropped.
    const quint64 number = ++m_latest;
    const std::shared_ptr<bool> alive = m_alive;
    std::optional<CustomWords> words;
    try {
        words = co_await m_source();
    } catch (const std::exception &e) {
        qDebug().noquote() << "custom words failed:" << e.what();
    }
    if (!*alive || number != m_latest)
        co_return;
    if (!words) {
        emitState(std::make_shared<const CustomWordFailure>());
        co_return;
    }
    // Stored before the state, so listeners on Loaded read the new list.
    m_customWords = std::move(*words);
    emitState(std::make_shared<const CustomWordLoaded>());
}
