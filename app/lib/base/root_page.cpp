/*
 * Shows one of three screens by sign-in status: a waiting spinner until the first check answers,
 * the login page when nobody is signed in, and the splash screen when someone is. The first show
 * starts a user check through the injected services and subscribes to sign-in changes, each of
 * which starts a new check. Every check carries a generation number, and an answer whose page is
 * gone or that is no longer the newest is dropped. build replaces the content only when the status
 * really changes.
 */
#include "lib/base/root_page.h"

#include "engine/task_helpers.h"
#include "lib/core/widgets/progress_indicator.h"

#include <QDebug>
#include <QVBoxLayout>

#include <exception>

namespace {

QWidget *waitingScreen()
{
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("rootWaiting"));
    auto *layout = new QVBoxLayout(page);
    layout->addWidget(new ProgressIndicator(page), 0, Qt::AlignCenter);
    return page;
}

} // namespace

RootPage::RootPage(RootPageServices services, QWidget *parent)
    : QWidget(parent)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("RootPage"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

void RootPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The check and the subscription happen on the first show only.
    if (m_started)
        return;
    // The first check, once the page sits below the sign-in service it asks.
    m_started = true;
    if (m_services.watchSignIn)
        m_services.watchSignIn(this, [self = QPointer<RootPage>(this)] {
            if (self)
                self->didChangeDependencies();
        });
    didChangeDependencies();
}

void RootPage::didChangeDependencies()
{
    // Bumping m_generation here makes every check still running stale.
    engine::startDetached(checkUser(QPointer<RootPage>(this), m_services, ++m_generation), QStringLiteral("root page user check"));
}

QCoro::Task<> RootPage::checkUser(QPointer<RootPage> self, RootPageServices services, quint64 generation)
{
    QString user;
    try {
        const QPointer<QWidget> context = self.data();
        QCoro::Task<QString> asking = services.currentUser(context);
        user = co_await std::move(asking);
    } catch (const std::exception &e) {
        // Nobody can be told apart from a failed check: the login page lets the user on.
        qWarning().noquote() << "The signed-in user could not be read:" << e.what();
        user.clear();
    } catch (...) {
        qWarning() << "The signed-in user could not be read";
        user.clear();
    }
    // Drops the answer when the page is gone or a newer check, or a sign-in from the login page,
    // has bumped the generation since.
    if (!self || self->m_generation != generation)
        co_return;
    self->setStatus(user.isEmpty() ? AuthStatus::notSignedIn : AuthStatus::signedIn);
}

void RootPage::_signedIn()
{
    ++m_generation; // an older check's answer no longer counts
    setStatus(AuthStatus::signedIn);
}

void RootPage::setStatus(AuthStatus status)
{
    if (status == m_status)
        return; // the same kind of page stays, with its state (the splash navigates once)
    m_status = status;
    build();
    Q_EMIT statusChanged(status);
}

void RootPage::build()
{
    if (m_content) {
        layout()->removeWidget(m_content);
        // Hidden at once, since deleteLater frees it only when control returns to the event loop.
        m_content->hide();
        m_content->deleteLater();
    }
    switch (m_status) {
    case AuthStatus::notDetermined:
        m_content = waitingScreen();
        break;
    case AuthStatus::notSignedIn:
        // The callback holds a QPointer, so a sign-in that ends after the page is gone does
        // nothing.
        m_content = m_services.loginPage([self = QPointer<RootPage>(this)] {
            if (self)
                self->_signedIn();
        });
        break;
    case AuthStatus::signedIn:
        m_content = new SplashScreen(m_services.splash);
        break;
    }
    layout()->addWidget(m_content);
    m_content->show();
}
