// The start-up sequence of the application and the process-wide service locator.
#pragma once

#include "lib/core/utils/preferences_store.h"

#include <QString>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace app {

struct StartupStep {
    QString name;
    std::function<QCoro::Task<>()> run;
};

// A start-up step failed: its number (from 1), its name and why.
class StartupError : public std::runtime_error {
public:
    StartupError(int number, QString step, QString reason);
    int number() const { return m_number; }
    const QString &step() const { return m_step; }
    const QString &reason() const { return m_reason; }

private:
    int m_number;
    QString m_step;
    QString m_reason;
};

// Runs the steps one after the other, each awaited before the next; the first failure
// stops the sequence and comes out as a StartupError naming that step.
QCoro::Task<> runStartupSequence(std::vector<StartupStep> steps);

// The steps of main.
QCoro::Task<> ensureBindingInitialized();
QCoro::Task<> initializeFirebase();   // the eight options from "assets/firebase_options.json"
QCoro::Task<> loadEnvironment();      // "assets/.env" into the process environment
QCoro::Task<> initHydratedBloc();     // "hydrated_box" in the documents folder
QCoro::Task<> setupLocator();         // the preferences store
QCoro::Task<> initLocalization();     // saved "locale", else the system's language

// The eight steps in their order; the last one is given (it builds the root view).
std::vector<StartupStep> startupSteps(std::function<void()> launchApp);

// Registered nowhere: the application handles no push message in the background.
QCoro::Task<> _firebaseMessagingBackgroundHandler(QVariantMap message);

} // namespace app
