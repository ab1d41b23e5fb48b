/*
 * Places a provider's single child in a margin-free vertical layout, and finds the nearest
 * accepting provider by walking up the QObject parent chain.
 */
#include "packages/bloc/bloc_provider.h"

namespace bloc {

BlocProvider::BlocProvider(ProviderRegistry registry, QWidget *parent)
    : QWidget(parent)
    , m_registry(std::move(registry))
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void BlocProvider::setChild(QWidget *child)
{
    if (m_child) {
        m_layout->removeWidget(m_child);
        m_child->hide();
        m_child->deleteLater();
    }
    m_child = child;
    if (child)
        m_layout->addWidget(child);
}

BlocProvider *BlocProvider::nearest(const QWidget *from, const std::function<bool(BlocProvider *)> &accepts)
{
    // The walk starts at the widget itself, so a provider passed as from can match itself.
    for (QObject *o = const_cast<QWidget *>(from); o; o = o->parent()) {
        if (auto *p = qobject_cast<BlocProvider *>(o); p && accepts(p))
            return p;
    }
    return nullptr;
}

} // namespace bloc
