/*
 * Holds one shared Auth and one child widget laid out edge to edge. of() climbs parent widgets to
 * the nearest provider, and setAuth emits authChanged only when the pointer itself changes.
 */
#include "lib/authentication/auth_provider.h"

AuthProvider::AuthProvider(std::shared_ptr<Auth> auth, QWidget *parent)
    : QWidget(parent)
    , m_auth(std::move(auth))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("authProvider"));
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void AuthProvider::setAuth(std::shared_ptr<Auth> auth)
{
    // Pointers are compared, not Auth states, so setting the same instance again is silent.
    if (auth == m_auth)
        return;
    m_auth = std::move(auth);
    emit authChanged();
}

void AuthProvider::setChild(QWidget *child)
{
    if (m_child == child)
        return;
    if (m_child) {
        m_layout->removeWidget(m_child);
        // The old child is deleted later rather than at once, so it can finish any event it is
        // handling.
        m_child->deleteLater();
    }
    m_child = child;
    if (child)
        m_layout->addWidget(child);
}

AuthProvider *AuthProvider::of(const QWidget *context)
{
    // The search starts at the context itself, so a provider passed in finds itself.
    for (const QWidget *w = context; w; w = w->parentWidget()) {
        if (auto *provider = qobject_cast<AuthProvider *>(const_cast<QWidget *>(w)))
            return provider;
    }
    return nullptr;
}
