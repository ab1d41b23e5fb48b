// The paging algorithm shared by the four browsable dictionary lists. Each list is the
// whole dictionary in its order or the entries that begin with one letter, and grows
// page by page. The holders differ only by their entry type, their page sizes and their
// own event and state classes (distinct types per holder, made from the templates here
// with a tag).
#pragma once

#include "packages/bloc/bloc.h"
#include "packages/localization/localization.h"

#include <QString>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

namespace paged_list {

// Events.
template<typename Tag>
struct FullFetch {
    bool operator==(const FullFetch &) const = default;
};
template<typename Tag>
struct LetterFetch {
    QString letter;
    bool operator==(const LetterFetch &) const = default;
};
template<typename Tag>
struct Reinitialize {
    bool operator==(const Reinitialize &) const = default;
};

// States. Entries compare by identity.
template<typename Tag>
struct Initial {
    bool operator==(const Initial &) const = default;
};
template<typename Tag, typename Entry>
struct Success {
    std::vector<std::shared_ptr<Entry>> items;
    bool hasReachedMax = false;
    bool operator==(const Success &) const = default;
};
// The by-letter list carries the letter it was read for, so that a page of one letter
// can never be appended to another letter's list.
template<typename Tag, typename Entry>
struct ByLetterSuccess {
    std::vector<std::shared_ptr<Entry>> items;
    bool hasReachedMax = false;
    QString letter;
    bool operator==(const ByLetterSuccess &) const = default;
};
template<typename Tag>
struct Failure {
    // The text the failure view shows, in the current interface language.
    QString message() const { return localization::tr(QStringLiteral("failedToLoad")); }
    bool operator==(const Failure &) const = default;
};

template<typename Entry>
using Page = std::vector<std::shared_ptr<Entry>>;

// Where the pages come from. fullPage(offset, count) reads the whole list (holders whose
// query has a fixed page size ignore count); letterPage(letter, offset) reads a page of
// the entries beginning with the letter. Both fail by throwing.
template<typename Entry>
struct PageSource {
    std::function<QCoro::Task<Page<Entry>>(int offset, int count)> fullPage;
    std::function<QCoro::Task<Page<Entry>>(QString letter, int offset)> letterPage;
};

// The wait that the first page of the whole list never ends before.
using Delay = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

inline Delay timerDelay()
{
    return [](std::chrono::milliseconds duration) -> QCoro::Task<> { return QCoro::sleepFor(duration); };
}

struct PageSizes {
    int firstPage;   // first page of the whole list
    int fullPage;    // later pages of the whole list
    int letterPage;  // pages of one letter; a shorter first page ends that list
};

inline constexpr std::chrono::milliseconds kFirstPageDelay{250};

template<typename Tag, typename Entry>
class PagedListBloc
    : public bloc::Bloc<std::variant<FullFetch<Tag>, LetterFetch<Tag>, Reinitialize<Tag>>,
                        std::variant<Initial<Tag>, Success<Tag, Entry>, ByLetterSuccess<Tag, Entry>, Failure<Tag>>> {
public:
    using EventVariant = std::variant<FullFetch<Tag>, LetterFetch<Tag>, Reinitialize<Tag>>;
    using StateVariant = std::variant<Initial<Tag>, Success<Tag, Entry>, ByLetterSuccess<Tag, Entry>, Failure<Tag>>;
    using Base = bloc::Bloc<EventVariant, StateVariant>;
    using InitialState = Initial<Tag>;
    using SuccessState = Success<Tag, Entry>;
    using ByLetterState = ByLetterSuccess<Tag, Entry>;
    using FailureState = Failure<Tag>;

    PagedListBloc(PageSource<Entry> source, PageSizes sizes, Delay delay)
        : Base(InitialState{})
        , m_source(std::move(source))
        , m_sizes(sizes)
        , m_delay(std::move(delay))
        , m_alive(std::make_shared<bool>(true))
    {
        this->template on<FullFetch<Tag>>([this](FullFetch<Tag>) { return onFullFetch(); });
        this->template on<LetterFetch<Tag>>([this](LetterFetch<Tag> e) { return onLetterFetch(std::move(e.letter)); });
        this->template on<Reinitialize<Tag>>([this](Reinitialize<Tag>) { return onReinitialize(); });
    }

    ~PagedListBloc() override { *m_alive = false; }

    // The letter of the by-letter list last shown: none before the first one, the empty
    // text after a reset.
    const std::optional<QString> &currentLetter() const { return m_currentLetter; }

private:
    // What a page read extends: the list kind, its letter and its length when the read
    // started, and the number of the last list replacement seen then.
    struct Extension {
        bool byLetter;
        QString letter;
        std::size_t offset;
        quint64 generation;
    };

    QCoro::Task<> onFullFetch()
    {
        // What the next page extends, read from the state in place: a copy of a long
        // list would cost as much as the page itself.
        std::optional<Extension> ext;
        {
            const StateVariant &current = this->state();
            if (std::holds_alternative<FailureState>(current))
                co_return;
            if (const auto *s = std::get_if<SuccessState>(&current)) {
                if (s->hasReachedMax)
                    co_return;
                ext = Extension{false, QString(), s->items.size(), m_generation};
            } else if (const auto *s = std::get_if<ByLetterState>(&current)) {
                if (s->hasReachedMax)
                    co_return;
                ext = Extension{true, s->letter, s->items.size(), m_generation};
            }
        }
        if (ext) {
            QCoro::Task<> next = extend(std::move(*ext));
            co_await std::move(next);
            co_return;
        }
        QCoro::Task<> first = loadFirstPage();
        co_await std::move(first);
    }

    QCoro::Task<> loadFirstPage()
    {
        const quint64 generation = ++m_generation;
        const std::shared_ptr<bool> alive = m_alive;
        // The read and the delay run together; the page shows when both are over.
        QCoro::Task<Page<Entry>> read = m_source.fullPage(0, m_sizes.firstPage);
        co_await m_delay(kFirstPageDelay);
        std::optional<Page<Entry>> page;
        try {
            page = co_await std::move(read);
        } catch (const std::exception &e) {
            qDebug().noquote() << "dictionary list: first page failed:" << e.what();
        }
        if (!*alive || generation != m_generation)
            co_return;
        if (!page) {
            this->emitState(FailureState{});
            co_return;
        }
        this->emitState(SuccessState{std::move(*page), false});
    }

    QCoro::Task<> onLetterFetch(QString letter)
    {
        std::optional<Extension> ext;
        if (const auto *s = std::get_if<ByLetterState>(&this->state()); s && s->letter == letter)
            ext = Extension{true, letter, s->items.size(), m_generation};
        if (ext) {
            QCoro::Task<> next = extend(std::move(*ext));
            co_await std::move(next);
            co_return;
        }
        const quint64 generation = ++m_generation;
        const std::shared_ptr<bool> alive = m_alive;
        std::optional<Page<Entry>> page;
        try {
            page = co_await m_source.letterPage(letter, 0);
        } catch (const std::exception &e) {
            qDebug().noquote() << "dictionary list: first page of a letter failed:" << e.what();
        }
        if (!*alive || generation != m_generation)
            co_return;
        if (!page) {
            this->emitState(FailureState{});
            co_return;
        }
        const bool last = int(page->size()) < m_sizes.letterPage;
        m_currentLetter = letter;
        this->emitState(ByLetterState{std::move(*page), last, letter});
    }

    // Reads the page after the list the extension names and appends it, but only while
    // that very list is still shown at the length it had: a fetch whose list was replaced
    // or already extended by another fetch of the same offset changes nothing.
    QCoro::Task<> extend(Extension ext)
    {
        const std::shared_ptr<bool> alive = m_alive;
        std::optional<Page<Entry>> page;
        try {
            if (ext.byLetter)
                page = co_await m_source.letterPage(ext.letter, int(ext.offset));
            else
                page = co_await m_source.fullPage(int(ext.offset), m_sizes.fullPage);
        } catch (const std::exception &e) {
            qDebug().noquote() << "dictionary list: next page failed:" << e.what();
        }
        if (!*alive || ext.generation != m_generation)
            co_return;
        // Read in place, as no wait comes before the new state replaces it.
        const StateVariant &current = this->state();
        const std::vector<std::shared_ptr<Entry>> *items = nullptr;
        if (ext.byLetter) {
            const auto *s = std::get_if<ByLetterState>(&current);
            if (s && s->letter == ext.letter)
                items = &s->items;
        } else if (const auto *s = std::get_if<SuccessState>(&current)) {
            items = &s->items;
        }
        if (!items || items->size() != ext.offset)
            co_return;
        if (!page) {
            this->emitState(FailureState{});
            co_return;
        }
        std::vector<std::shared_ptr<Entry>> next = *items;
        const bool empty = page->empty();
        next.insert(next.end(), page->begin(), page->end());
        if (ext.byLetter)
            this->emitState(ByLetterState{std::move(next), empty, ext.letter});
        else
            this->emitState(SuccessState{std::move(next), empty});
    }

    QCoro::Task<> onReinitialize()
    {
        ++m_generation;
        m_currentLetter = QString();
        this->emitState(InitialState{});
        co_return;
    }

    PageSource<Entry> m_source;
    PageSizes m_sizes;
    Delay m_delay;
    std::optional<QString> m_currentLetter;
    // Counts the reads that replace the whole list (a first page, a new letter) and the
    // resets; a read started before a newer replacement is dropped when it ends.
    quint64 m_generation = 0;
    std::shared_ptr<bool> m_alive;
};

} // namespace paged_list
