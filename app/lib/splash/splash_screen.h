// The splash screen shown once somebody is signed in: the logo and the title while the
// user's data loads, for at least 1.5 s; then it replaces itself with the tab shell,
// once, and reports a failed load with the no-internet snack bar.
#pragma once

#include <QGraphicsEffect>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class QVariantAnimation;

// What the splash waits for; the application's own by default, replaced in tests.
struct SplashServices {
    // Loads the signed-in user's data; false (or a failure) means it could not.
    std::function<QCoro::Task<bool>()> loadUserInfo;
    // Completes after the given time.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> delay;

    // The real delay on the event loop's timer.
    static QCoro::Task<> timerDelay(std::chrono::milliseconds duration);
};

// The scale and shimmer of the splash content: the content grows from nothing to its
// size while a light band sweeps across it, both driven by one progress value.
class SplashEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit SplashEffect(QObject *parent = nullptr);

    // 0 at the start, 1 when done.
    void setProgress(double progress);
    double progress() const { return m_progress; }
    double scale() const { return m_progress; }

protected:
    void draw(QPainter *painter) override;

private:
    double m_progress = 0.0;
};

class SplashScaffold : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kMinimumDuration{1500};
    static constexpr int kEffectDurationMs = 1000;
    static constexpr int kLogoWidth = 100;
    static constexpr int kGap = 16;
    static constexpr int kTitleSize = 30;
    static inline const QString kTitle = QStringLiteral("Лумивар");
    static inline const QString kTitleFamily = QStringLiteral("Benguiat Rus");
    static inline const QString kTabPath = QStringLiteral("/tab");

    explicit SplashScaffold(SplashServices services, QWidget *parent = nullptr);

    bool hasNavigated() const { return _navigated; }
    bool loadingFailed() const { return _loadingFailed; }
    // The content column and its effects (running once the column is first shown).
    QWidget *column() const { return m_column; }
    QVariantAnimation *effectAnimation() const { return m_effects; }

signals:
    // After it replaced itself with the tab shell.
    void navigated();

protected:
    void showEvent(QShowEvent *event) override;

private:
    static QCoro::Task<> _initApp(QPointer<SplashScaffold> self, SplashServices services);
    static QCoro::Task<> _initUserInfo(QPointer<SplashScaffold> self, std::function<QCoro::Task<bool>()> load);
    // Still on a route of its navigator (not removed, not being deleted).
    bool isMounted() const;

    bool _navigated = false;
    bool _loadingFailed = false;
    QWidget *m_column;
    SplashEffect *m_effect;
    QVariantAnimation *m_effects;
    bool m_effectsStarted = false;
};

class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(SplashServices services, QWidget *parent = nullptr);
    SplashScaffold *scaffold() const { return m_scaffold; }

private:
    SplashScaffold *m_scaffold;
};
