// Widgets over the state holders: a provider in the widget tree, the lookup by type
// from any widget below it, and builder/listener helpers that follow a holder's states.
#pragma once

#include "packages/bloc/bloc_base.h"
#include "packages/bloc/provider_registry.h"

#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <stdexcept>

namespace bloc {

// Holds the registry for everything below it; its one child fills it.
class BlocProvider : public QWidget {
    Q_OBJECT
public:
    explicit BlocProvider(ProviderRegistry registry, QWidget *parent = nullptr);

    ProviderRegistry &registry() { return m_registry; }
    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    // The nearest provider of T above (or at) the widget; null when none.
    static BlocProvider *nearest(const QWidget *from, const std::function<bool(BlocProvider *)> &accepts);

private:
    ProviderRegistry m_registry;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_child;
};

class ProviderNotFound : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// The holder of type T provided above the widget, made on this first lookup.
// Throws ProviderNotFound when nothing above provides T.
template<typename T>
T *read(const QWidget *from)
{
    BlocProvider *p = BlocProvider::nearest(from, [](BlocProvider *candidate) { return candidate->registry().provides<T>(); });
    if (!p)
        throw ProviderNotFound(std::string("no provider of ") + typeid(T).name() + " above this widget");
    return p->registry().lookup<T>();
}

// Calls fn(state) on every new state of the holder while the context widget lives
// (a BlocListener).
template<typename B, typename F>
QMetaObject::Connection listen(B *holder, QObject *context, F &&fn)
{
    return holder->listen(context, std::forward<F>(fn));
}

// Rebuilds its content from the holder's state now and on every new state for which
// buildWhen(previous, current) holds (a BlocBuilder).
template<typename B>
class BlocBuilder : public QWidget {
public:
    using State = typename B::StateType;
    using Builder = std::function<QWidget *(const State &)>;
    using BuildWhen = std::function<bool(const State &, const State &)>;

    BlocBuilder(B *holder, Builder builder, QWidget *parent = nullptr, BuildWhen buildWhen = {})
        : QWidget(parent)
        , m_holder(holder)
        , m_builder(std::move(builder))
        , m_buildWhen(std::move(buildWhen))
        , m_layout(new QVBoxLayout(this))
        , m_previous(holder->state())
    {
        m_layout->setContentsMargins(0, 0, 0, 0);
        rebuild(holder->state());
        holder->listen(this, [this](const State &state) {
            const bool build = !m_buildWhen || m_buildWhen(m_previous, state);
            m_previous = state;
            if (build)
                rebuild(state);
        });
    }

    QWidget *content() const { return m_content; }

private:
    void rebuild(const State &state)
    {
        if (m_content) {
            // Out of sight at once; deleted once control returns to the event loop.
            m_layout->removeWidget(m_content);
            m_content->hide();
            m_content->deleteLater();
        }
        m_content = m_builder(state);
        if (m_content)
            m_layout->addWidget(m_content);
    }

    B *m_holder;
    Builder m_builder;
    BuildWhen m_buildWhen;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    State m_previous;
};

} // namespace bloc
