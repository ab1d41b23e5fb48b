// A root page that never learns who is signed in: it keeps its waiting screen until the
// gate opens (tests of pages opened through the real route table).
#pragma once

#include "lib/base/root_page_services.h"
#include "tests/support/test_gate.h"

#include <QLabel>
#include <QPointer>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

namespace testing_support {

inline QCoro::Task<QString> neverAnswered(TestGate *gate)
{
    if (!gate->isOpen())
        co_await qCoro(gate, &TestGate::opened);
    co_return QString();
}

inline RootPageServices waitingRootPage(TestGate *gate)
{
    RootPageServices services;
    services.currentUser = [gate](QPointer<QWidget>) { return neverAnswered(gate); };
    services.loginPage = [](std::function<void()>) { return new QLabel(QStringLiteral("login")); };
    return services;
}

} // namespace testing_support
