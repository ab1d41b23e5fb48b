// The paged list of a dictionary list holder, shared by the set-expression and proverb
// screens: a placeholder before the first page, the cards with a loading row while more
// may come, the empty view, and the failure view with its retry. Pages that extend the
// list shown get new rows appended; any other list is laid out anew.
#pragma once

#include "lib/dictionnaries/orlevant_dozazo/widgets/entry_parts.h"
#include "lib/dictionnaries/tarkun_dozazo/widgets/nothing_found_widget.h"
#include "lib/dictionnaries/widgets/list_shimmer.h"
#include "packages/localization/localization.h"

#include <QEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace entry_list {

// Rows of the first frame that enter with the staggered animation.
inline constexpr int kAnimatedRows = 15;
// A by-letter list of at most this many entries is a letter's first page.
inline constexpr std::size_t kLetterPage = 80;

// Sends the holder's full-list fetch whenever the list is scrolled to its very end
// (also when the wheel pushes on at the end).
class EndOfScrollWatcher : public QObject {
public:
    EndOfScrollWatcher(QScrollArea *scroll, std::function<void()> atEnd)
        : QObject(scroll)
        , m_scroll(scroll)
        , m_atEnd(std::move(atEnd))
    {
        connect(scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int) { check(); });
        scroll->viewport()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Wheel && static_cast<QWheelEvent *>(event)->angleDelta().y() < 0) {
            const QScrollBar *bar = m_scroll->verticalScrollBar();
            if (bar->value() == bar->maximum())
                check();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void check()
    {
        const QScrollBar *bar = m_scroll->verticalScrollBar();
        if (bar->value() == bar->maximum() && bar->value() != 0)
            m_atEnd();
    }

    QScrollArea *m_scroll;
    std::function<void()> m_atEnd;
};

template<typename Holder, typename Card>
class EntryListView : public QWidget {
public:
    using State = typename Holder::StateVariant;
    using Entry = typename std::remove_reference_t<decltype(*std::declval<typename Holder::SuccessState>().items.front())>;
    using Items = std::vector<std::shared_ptr<Entry>>;

    // The scroll area is the page's; the list shows it while it has rows.
    EntryListView(Holder *holder, QScrollArea *scroll, std::function<void()> retry, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_holder(holder)
        , m_scroll(scroll)
        , m_retry(std::move(retry))
        , m_layout(new QVBoxLayout(this))
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_scroll->setParent(this);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->setWidgetResizable(true);
        m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        m_scroll->viewport()->setAutoFillBackground(false);
        m_layout->addWidget(m_scroll);
        m_scroll->hide();
        show(m_holder->state());
        m_holder->listen(this, [this](const State &state) { show(state); });
    }

    QScrollArea *scrollArea() const { return m_scroll; }
    // The cards shown now, in order.
    std::vector<Card *> cards() const { return m_cards; }
    bool showsLoadingRow() const { return m_loading != nullptr; }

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
                m_scroll->verticalScrollBar()->setValue(0);
        } else if (std::holds_alternative<typename Holder::FailureState>(state)) {
            showOther(failureView());
        } else {
            showOther(new QWidget(this));
        }
    }

    void showOther(QWidget *view)
    {
        clearRows();
        m_scroll->hide();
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
        const bool extends = m_rows && items.size() >= m_items.size() && std::equal(m_items.begin(), m_items.end(), items.begin());
        if (!extends) {
            clearRows();
            m_rows = new QWidget;
            m_rows->setObjectName(QStringLiteral("entryRows"));
            m_rows->setAutoFillBackground(false);
            m_rowsLayout = new QVBoxLayout(m_rows);
            m_rowsLayout->setContentsMargins(0, 4, 0, 4);
            m_rowsLayout->setSpacing(0);
            m_rowsLayout->addStretch(1);
            m_rows->setStyleSheet(QStringLiteral("#entryRows { background: transparent; }"));
        }
        removeLoadingRow();
        const std::size_t first = extends ? m_items.size() : 0;
        for (std::size_t i = first; i < items.size(); ++i) {
            auto *row = new QWidget(m_rows);
            auto *rowLayout = new QVBoxLayout(row);
            rowLayout->setContentsMargins(12, 4, 12, 4);
            auto *card = new Card(items[i], row);
            rowLayout->addWidget(card);
            m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, row);
            m_cards.push_back(card);
            if (animate && !extends && i < std::size_t(kAnimatedRows))
                entry_parts::animateEntrance(row, int(i));
        }
        m_items = items;
        if (!hasReachedMax) {
            m_loading = entry_parts::loadingRow(m_rows);
            m_rowsLayout->insertWidget(m_rowsLayout->count() - 1, m_loading);
        }
        // A new list goes into the scroll area once it holds its rows, so that the area
        // sizes it from its laid-out content.
        if (!extends) {
            m_scroll->setWidget(m_rows);
            QCoreApplication::postEvent(m_rows, new QEvent(QEvent::LayoutRequest));
        }
        m_scroll->show();
    }

    void removeLoadingRow()
    {
        if (!m_loading)
            return;
        m_rowsLayout->removeWidget(m_loading);
        m_loading->hide();
        m_loading->deleteLater();
        m_loading = nullptr;
    }

    void clearRows()
    {
        if (m_rows) {
            QWidget *old = m_scroll->takeWidget();
            if (old) {
                old->hide();
                old->deleteLater();
            }
        }
        m_rows = nullptr;
        m_rowsLayout = nullptr;
        m_loading = nullptr;
        m_items.clear();
        m_cards.clear();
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
    QScrollArea *m_scroll;
    std::function<void()> m_retry;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_other;
    QWidget *m_rows = nullptr;
    QVBoxLayout *m_rowsLayout = nullptr;
    QWidget *m_loading = nullptr;
    Items m_items;
    std::vector<Card *> m_cards;
};

} // namespace entry_list
