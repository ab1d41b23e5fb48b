// The paged list of a dictionary list holder, shared by the set-expression and proverb
// screens: a placeholder before the first page, the cards with a loading row while more
// may come, the empty view, and the failure view with its retry. Cards are made as
// their rows come near the view; pages that extend the list shown get rows appended,
// any other list starts anew.
#pragma once

#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_parts.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/nothing_found_widget.h"
#include "lib/dictionnaries/widgets/list_shimmer.h"
#include "packages/localization/localization.h"

#include "lib/core/widgets/lazy_list_view.h"

#include <QPushButton>
#include <QSet>
#include <QScrollBar>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace entry_list {

// Rows of the first frame that enter with the staggered animation.
inline constexpr int kAnimatedRows = 15;
// A by-letter list of at most this many entries is a letter's first page.
inline constexpr std::size_t kLetterPage = 80;

template<typename Holder, typename Card>
class EntryListView : public QWidget {
public:
    using State = typename Holder::StateVariant;
    using Entry = typename std::remove_reference_t<decltype(*std::declval<typename Holder::SuccessState>().items.front())>;
    using Items = std::vector<std::shared_ptr<Entry>>;

    // The lazy list is the page's (it tells the page when it reaches its end); the
    // view shows it while it has rows.
    EntryListView(Holder *holder, LazyListView *list, std::function<void()> retry, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_holder(holder)
        , m_list(list)
        , m_retry(std::move(retry))
        , m_layout(new QVBoxLayout(this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_list->setParent(this);
        m_list->setBuilder([this](int row, QWidget *) { return buildRow(row); });
        m_layout->addWidget(m_list);
        m_list->hide();
        show(m_holder->state());
        m_holder->listen(this, [this](const State &state) { show(state); });
    }

    LazyListView *scrollArea() const { return m_list; }
    // The entries listed now, in order (their cards are made as they come near).
    const Items &entries() const { return m_items; }
    int entryCount() const { return int(m_items.size()); }
    // The cards made now, in list order.
    std::vector<Card *> cards() const
    {
        std::vector<Card *> made;
        for (int row : m_list->builtRows())
            if (Card *card = cardAt(row))
                made.push_back(card);
        return made;
    }
    // The row's card when it is made now, else null.
    Card *cardAt(int row) const
    {
        QWidget *w = m_list->widgetAt(row);
        return w ? w->findChild<Card *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    }
    bool showsLoadingRow() const { return m_list->trailingWidget() != nullptr && m_list->isVisible(); }

private:
    void show(const State &state)
    {
        if (std::holds_alternative<typename Holder::InitialState>(state)) {
            // A list that does not scroll: what does not fit is cut off, it never
            // makes the page taller.
            auto *shimmer = new ListShimmer(12, this);
            shimmer->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
            showOther(shimmer);
        } else if (const auto *s = std::get_if<typename Holder::SuccessState>(&state)) {
            showItems(s->items, s->hasReachedMax, true);
        } else if (const auto *s = std::get_if<typename Holder::ByLetterState>(&state)) {
            showItems(s->items, s->hasReachedMax, false);
            if (s->items.size() <= kLetterPage)
                m_list->verticalScrollBar()->setValue(0);
        } else if (std::holds_alternative<typename Holder::FailureState>(state)) {
            showOther(failureView());
        } else {
            showOther(new QWidget(this));
        }
    }

    void showOther(QWidget *view)
    {
        clearRows();
        m_list->hide();
        replaceOther(view);
    }

    void replaceOther(QWidget *view)
    {
        if (m_other) {
            m_layout->removeWidget(m_other);
            m_other->hide();
            m_other->deleteLater();
        }
        m_other = view;
        if (view)
            m_layout->addWidget(view);
    }

    void showItems(const Items &items, bool hasReachedMax, bool animate)
    {
        if (items.empty()) {
            showOther(new NothingFoundWidget(this));
            return;
        }
        replaceOther(nullptr);
        const bool extends = !m_items.empty() && items.size() >= m_items.size() && std::equal(m_items.begin(), m_items.end(), items.begin());
        const std::size_t shown = extends ? m_items.size() : 0;
        m_items = items;
        m_list->show();
        if (extends) {
            m_list->appendRows(int(items.size() - shown));
        } else {
            // The rows of a new list's first frame enter one after the other.
            m_animate = animate;
            m_entered.clear();
            m_list->reset(int(items.size()));
        }
        m_list->setTrailingWidget(hasReachedMax ? nullptr : entry_parts::loadingRow(nullptr));
    }

    QWidget *buildRow(int index)
    {
        auto *row = new QWidget;
        auto *rowLayout = new QVBoxLayout(row);
        // 4 more above the first card, as the list's own top padding.
        rowLayout->setContentsMargins(12, index == 0 ? 8 : 4, 12, 4);
        rowLayout->addWidget(new Card(m_items[std::size_t(index)], row));
        // Rows of the first frame only (those in sight at the top): not rows made ahead
        // below the view, nor those scrolled to, nor a row made again.
        if (m_animate && index < kAnimatedRows && m_list->offset() == 0 && m_list->rowTop(index) < m_list->viewport()->height()
            && !m_entered.contains(index)) {
            m_entered.insert(index);
            entry_parts::animateEntrance(row, index);
        }
        return row;
    }

    void clearRows()
    {
        m_items.clear();
        m_list->setTrailingWidget(nullptr);
        m_list->reset(0);
    }

    QWidget *failureView()
    {
        auto *view = new QWidget(this);
        view->setObjectName(QStringLiteral("failureView"));
        auto *layout = new QVBoxLayout(view);
        layout->addStretch(1);
        auto *text = entry_parts::plainLabel(localization::tr(QStringLiteral("failedToLoad")), view);
        text->setObjectName(QStringLiteral("failureText"));
        text->setAlignment(Qt::AlignCenter);
        text->setWordWrap(true);
        layout->addWidget(text);
        layout->addSpacing(16);
        auto *retry = new QPushButton(localization::tr(QStringLiteral("scanTryAgain")), view);
        retry->setObjectName(QStringLiteral("retryButton"));
        retry->setFlat(true);
        retry->setCursor(Qt::PointingHandCursor);
        QObject::connect(retry, &QPushButton::clicked, view, [this] { m_retry(); });
        layout->addWidget(retry, 0, Qt::AlignCenter);
        layout->addStretch(1);
        return view;
    }

    Holder *m_holder;
    LazyListView *m_list;
    std::function<void()> m_retry;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_other;
    Items m_items;
    bool m_animate = false;
    QSet<int> m_entered;
};

} // namespace entry_list
