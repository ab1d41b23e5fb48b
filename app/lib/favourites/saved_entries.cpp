/*
 * Runs the saved-item queries for each favourite type and collects their entries into a SavedLoad,
 * counting failed queries instead of letting their exceptions escape. readInto awaits one query
 * and appends its entries, and the loaders chain it from one query to the next. isSaved and
 * notifierOf reach a word's saved flag and its change notifier through the word's concrete kind.
 */
#include "lib/favourites/saved_entries.h"

#include "lib/models/change_notifier.h"

#include <QDebug>

#include <exception>

namespace favourites {

namespace {

void logFailure(const char *what, const std::exception_ptr &failure)
{
    try {
        // Rethrowing is the only way to read what an exception_ptr holds, so this lets the message
        // of a std::exception be logged.
        std::rethrow_exception(failure);
    } catch (const std::exception &e) {
        qWarning().noquote() << "saved" << what << "not loaded:" << e.what();
    } catch (...) {
        qWarning().noquote() << "saved" << what << "not loaded";
    }
}

// Appends the entries of one query; a failure counts and is logged.
template<typename T, typename Out>
QCoro::Task<> readInto(QCoro::Task<SupabaseQueries::Entries<T>> query, SavedLoad<Out> &load, const char *what)
{
    std::exception_ptr failure;
    // Every exception is caught, std or not, so one failing query neither ends the load nor
    // reaches the tab.
    try {
        const SupabaseQueries::Entries<T> entries = co_await std::move(query);
        for (const auto &entry : entries)
            load.entries.append(entry);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        ++load.failures;
        logFailure(what, failure);
    }
}

} // namespace

QCoro::Task<SavedLoad<Word>> loadSavedWords(QStringList tarkunIds, QStringList dunhaverIds, QStringList customIds)
{
    SavedLoad<Word> load;
    // Each query is made only after the previous one has been awaited, so the queries run one
    // after another and the entries keep this order.
    co_await readInto(SupabaseQueries::getTarkunSavedWords(std::move(tarkunIds)), load, "tarkun words");
    co_await readInto(SupabaseQueries::getDunhaverSavedWords(std::move(dunhaverIds)), load, "dunhaver words");
    co_await readInto(SupabaseQueries::getCustomSavedWords(std::move(customIds)), load, "custom words");
    co_return load;
}

QCoro::Task<SavedLoad<Proverb>> loadSavedProverbs(QStringList ids)
{
    SavedLoad<Proverb> load;
    co_await readInto(SupabaseQueries::getSavedProverbs(std::move(ids)), load, "proverbs");
    co_return load;
}

QCoro::Task<SavedLoad<Expression>> loadSavedExpressions(QStringList ids)
{
    SavedLoad<Expression> load;
    co_await readInto(SupabaseQueries::getSavedExpressions(std::move(ids)), load, "expressions");
    co_return load;
}

bool isSaved(const Word &word)
{
    // The kinds are tried in turn, and a word of any other kind counts as not saved.
    if (const auto *w = dynamic_cast<const TarkunWord *>(&word))
        return w->isSaved();
    if (const auto *w = dynamic_cast<const DunhaverWord *>(&word))
        return w->isSaved();
    if (const auto *w = dynamic_cast<const CustomWord *>(&word))
        return w->isSaved();
    return false;
}

ChangeNotifier *notifierOf(Word &word)
{
    // The cast goes to LazyChangeNotifier, not to a word kind. A word that is not one has no
    // notifier and gets nullptr.
    const auto *entry = dynamic_cast<const LazyChangeNotifier *>(&word);
    return entry ? entry->notifier() : nullptr;
}

} // namespace favourites
