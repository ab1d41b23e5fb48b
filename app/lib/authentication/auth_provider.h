// Hands one Auth down the widget tree. Widgets below find it with AuthProvider::of and
// follow authChanged to learn when a new provider state carries a different Auth.
#pragma once

#include "lib/authentication/user_repository.h"

#include <QVBoxLayout>
#include <QPointer>
#include <QWidget>

#include <memory>

class AuthProvider : public QWidget {
    Q_OBJECT
public:
    explicit AuthProvider(std::shared_ptr<Auth> auth, QWidget *parent = nullptr);

    // The Auth carried now. Callers that await a sign-in keep the shared pointer for
    // the length of the call, so a swap of the Auth does not end it.
    std::shared_ptr<Auth> auth() const { return m_auth; }
    // Replaces the Auth; dependants are told (authChanged) only when it is another
    // instance, whatever its state.
    void setAuth(std::shared_ptr<Auth> auth);

    void setChild(QWidget *child);
    QWidget *child() const { return m_child; }

    // The nearest provider above (or at) the widget; null when none.
    static AuthProvider *of(const QWidget *context);

signals:
    void authChanged();

private:
    std::shared_ptr<Auth> m_auth;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_child;
};
