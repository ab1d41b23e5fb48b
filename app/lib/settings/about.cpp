/*
 * Builds the about page: a top bar whose back button pops the root navigator, tiles that open the
 * privacy-policy and terms links in detached tasks, a version tile filled in asynchronously from
 * the platform's package info, and a red account-deletion tile. Deletion goes through a
 * confirmation dialog whose delete button starts one detached coroutine at a time, guarded by
 * m_deleting. That coroutine drops a stored refresh token, reloads the user, deletes,
 * reauthenticates when a recent login is required, and on success signs out and goes to the root.
 * The static coroutines hold the page only through QPointer, so a page closed mid-task is not
 * touched.
 */
#include "lib/settings/about.h"

#include "engine/engine.h"
#include "engine/task_helpers.h"
#include "lib/authentication/login_page.h"
#include "lib/core/controller/url_controller.h"
#include "lib/core/preference_keys.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/preferences_store.h"
#include "lib/core/utils/utils.h"
#include "lib/core/widgets/confirmation_dialog.h"
#include "lib/settings/controller/sign_out_controller.h"
#include "packages/firebase_auth/firebase_auth.h"
#include "packages/icons/tinted_svg.h"
#include "packages/localization/localization.h"
#include "packages/package_info/package_info.h"
#include "packages/preferences/shared_preferences.h"
#include "packages/router/root_navigator.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor kRedAccent(0xFF, 0x52, 0x52);
const QColor kAmber(0xFF, 0xC1, 0x07);
const QString kDeletionNotice = QStringLiteral("\nYour account and all your data will be deleted");

QString assetPath(const QString &relative)
{
    return engine::Engine::instance()->assetPath(relative);
}

// A vector icon drawn in one colour (the text colour unless given).
class TintedIcon : public QWidget {
public:
    TintedIcon(const QString &asset, QSize size, std::optional<QColor> colour, QWidget *parent)
        : QWidget(parent)
        , m_renderer(new QSvgRenderer(assetPath(asset), this))
        , m_colour(std::move(colour))
    {
        setFixedSize(size);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        // A missing or unreadable asset draws nothing rather than an empty picture.
        if (!m_renderer->isValid())
            return;
        QPainter painter(this);
        // Without a fixed colour the icon follows the palette's text colour, so it changes with
        // the palette.
        const QColor colour = m_colour.value_or(palette().color(QPalette::WindowText));
        const QPixmap picture = tintedSvg(*m_renderer, width(), colour, devicePixelRatioF());
        // The pixmap's height divided by its device pixel ratio gives its logical height, which is
        // centred vertically: a 16-pixel picture in a 20-pixel widget is drawn at y = 2.
        painter.drawPixmap(0, (height() - int(picture.height() / picture.devicePixelRatio())) / 2, picture);
    }

private:
    QSvgRenderer *m_renderer;
    std::optional<QColor> m_colour;
};

// One row of the page: an icon, a text, and a tap anywhere on it.
class AboutTile : public QWidget {
public:
    AboutTile(QWidget *icon, QLabel *text, std::function<void()> onTap, QWidget *parent)
        : QWidget(parent)
        , m_onTap(std::move(onTap))
    {
        // Adding the icon and text to this layout reparents them into the tile.
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 16, 10);
        row->setSpacing(16);
        row->addWidget(icon, 0, Qt::AlignVCenter);
        row->addWidget(text, 1, Qt::AlignVCenter);
        // A tile made without a callback, such as the version tile, keeps the default cursor and
        // ignores clicks.
        if (m_onTap)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // The release must land inside the tile, so a press dragged off the tile does nothing.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_onTap)
            m_onTap();
    }

private:
    std::function<void()> m_onTap;
};

QLabel *tileText(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setProperty("textStyle", QStringLiteral("bodyLarge"));
    return label;
}

preferences::SharedPreferences *preferencesStore()
{
    return sharedPreferences();
}

QString errorText(const QString &what)
{
    return QStringLiteral("Error: ") + what;
}

} // namespace

QString About::policyUrl()
{
    return LoginPage::makerPage(LoginPage::kPrivacyPath);
}

QString About::termsUrl()
{
    return LoginPage::makerPage(LoginPage::kTermsPath);
}

About::About(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("About"));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);

    // The top bar: back, and the fixed title in the middle.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("aboutBar"));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 8, 8, 8);
    auto *back = new QToolButton(bar);
    back->setObjectName(QStringLiteral("aboutBack"));
    back->setArrowType(Qt::LeftArrow);
    back->setAutoRaise(true);
    back->setCursor(Qt::PointingHandCursor);
    connect(back, &QToolButton::clicked, this, [this] {
        // When no root navigator is found for this page, back does nothing.
        if (router::RootNavigator *navigator = router::RootNavigator::of(this))
            navigator->pop();
    });
    auto *title = new QLabel(QStringLiteral("About"), bar);
    title->setObjectName(QStringLiteral("aboutTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setProperty("themeRole", QStringLiteral("appBarTitle"));
    title->setAlignment(Qt::AlignCenter);
    barRow->addWidget(back, 0);
    barRow->addWidget(title, 1);
    // Keeps the title in the middle of the bar.
    barRow->addSpacing(back->sizeHint().width());
    page->addWidget(bar);

    auto *list = new QWidget(this);
    auto *tiles = new QVBoxLayout(list);
    tiles->setContentsMargins(10, 10, 10, 10);
    tiles->setSpacing(0);

    auto *policy = new AboutTile(new TintedIcon(QStringLiteral("images/setting_icon/svg/policy.svg"), {30, 30}, std::nullopt, list),
                                 tileText(localization::tr(QStringLiteral("policy")), list),
                                 [] { engine::startDetached(launchURL(policyUrl()), QStringLiteral("privacy policy")); }, list);
    policy->setObjectName(QStringLiteral("aboutPolicy"));
    tiles->addWidget(policy);

    QLabel *termsText = tileText(localization::tr(QStringLiteral("termsAndConditions")), list);
    termsText->setAlignment(Qt::AlignJustify | Qt::AlignVCenter);
    auto *terms = new AboutTile(new TintedIcon(QStringLiteral("images/setting_icon/svg/envelope.svg"), {30, 30}, std::nullopt, list), termsText,
                                [] { engine::startDetached(launchURL(termsUrl()), QStringLiteral("terms and conditions")); }, list);
    terms->setObjectName(QStringLiteral("aboutTerms"));
    tiles->addWidget(terms);

    auto *logoBox = new QWidget(list);
    auto *logoRow = new QHBoxLayout(logoBox);
    logoRow->setContentsMargins(6, 0, 0, 0);
    auto *logo = new TintedIcon(QStringLiteral("images/logo.svg"), {24, 20}, kAmber, logoBox);
    logo->setObjectName(QStringLiteral("aboutLogo"));
    logoRow->addWidget(logo);
    // The label starts empty; setVersion below fills it before the page is shown.
    m_versionLabel = tileText(QString(), list);
    m_versionLabel->setObjectName(QStringLiteral("aboutVersion"));
    auto *version = new AboutTile(logoBox, m_versionLabel, {}, list);
    version->setObjectName(QStringLiteral("aboutVersionTile"));
    tiles->addWidget(version);

    QLabel *deleteText = tileText(localization::tr(QStringLiteral("deleteAccount")), list);
    QPalette red = deleteText->palette();
    red.setColor(QPalette::WindowText, kRedAccent);
    deleteText->setPalette(red);
    auto *deletion = new AboutTile(new TintedIcon(QStringLiteral("images/setting_icon/svg/delete_forever.svg"), {30, 30}, kRedAccent, list),
                                   deleteText, [this] { showDeleteDialog(); }, list);
    deletion->setObjectName(QStringLiteral("aboutDelete"));
    tiles->addWidget(deletion);
    tiles->addStretch(1);
    page->addWidget(list, 1);

    // The label exists by now, so the default "0.0.0" is shown at once, and getVersion later
    // replaces it with the platform's answer.
    setVersion(m_version);
    getVersion();
}

void About::setVersion(const QString &version)
{
    m_version = version;
    m_versionLabel->setText(QStringLiteral("Version: ") + m_version);
    // The signal is emitted on every call, even when the version has not changed.
    Q_EMIT versionChanged(m_version);
}

void About::getVersion()
{
    engine::startDetached(loadVersion(this), QStringLiteral("application version"));
}

QCoro::Task<> About::loadVersion(QPointer<About> page)
{
    QCoro::Task<PackageInfo> asking = PackageInfo::fromPlatform();
    const PackageInfo info = co_await std::move(asking);
    // The page can be closed while the platform answers; the QPointer is then null and the answer
    // is dropped.
    if (page)
        page->setVersion(info.version);
}

void About::showDeleteDialog()
{
    ConfirmationDialog dialog;
    dialog.objectName = QStringLiteral("deleteAccountDialog");
    dialog.title = localization::tr(QStringLiteral("delete"));
    dialog.content = localization::tr(QStringLiteral("areYouSure")) + kDeletionNotice;
    // The dialog can outlive the page, so the button holds the page through a QPointer and does
    // nothing once the page is gone.
    QPointer<About> self = this;
    dialog.buttons = {{localization::tr(QStringLiteral("delete")), QStringLiteral("deleteAccountConfirm"), kConfirmRed, true,
                       [self](QPointer<router::Route> route) {
                           // One deletion at a time: the button stays, the first run decides.
                           if (!self || self->m_deleting)
                               return;
                           self->m_deleting = true;
                           engine::startDetached(deleteUserAccount(self, route), QStringLiteral("account deletion"));
                       }},
                      {localization::tr(QStringLiteral("cancel")), QStringLiteral("deleteAccountCancel"), kConfirmGrey, false}};
    openConfirmationDialog(std::move(dialog));
}

QCoro::Task<> About::deleteUserAccount(QPointer<About> page, QPointer<router::Route> dialog)
{
    // Every exit goes through finish, which clears m_deleting so the delete button can be tapped
    // again; failed also emits deletionFailed, while the dialog itself stays open.
    const auto finish = [page](bool failed) {
        if (!page)
            return;
        page->m_deleting = false;
        if (failed)
            Q_EMIT page->deletionFailed();
    };
    // A refresh token left in the plain preferences by an older version is dropped
    // unread: no token is kept there, and the account's sessions end with the account.
    if (preferences::SharedPreferences *store = preferencesStore(); store && store->getString(prefkeys::kRefreshToken)) {
        QCoro::Task<bool> removing = store->remove(prefkeys::kRefreshToken);
        co_await std::move(removing);
    }
    // reloadCurrentUser fetches the user afresh; any exception it throws is shown and ends the run
    // as a failure.
    firebase_auth::FirebaseAuth *auth = firebase_auth::FirebaseAuth::instance();
    std::optional<firebase_auth::User> user;
    try {
        QCoro::Task<std::optional<firebase_auth::User>> reading = auth->reloadCurrentUser();
        user = co_await std::move(reading);
    } catch (const std::exception &error) {
        Utils::showError(errorText(QString::fromUtf8(error.what())));
        finish(true);
        co_return;
    }
    // Nobody signed in: nothing was deleted, so nothing may look as if it had been.
    if (!user) {
        Utils::showError(errorText(QStringLiteral("no-current-user")));
        finish(true);
        co_return;
    }
    // The catch handlers only set these flags because co_await may not appear inside a handler;
    // the reauthentication is awaited after the try block.
    bool deleted = false;
    bool reauthenticate = false;
    try {
        QCoro::Task<> deleting = user->deleteUser();
        co_await std::move(deleting);
        deleted = true;
    } catch (const firebase_auth::FirebaseAuthException &error) {
        // Only "requires-recent-login" leads to reauthentication; any other code is shown as
        // "Error: " plus the code.
        if (error.code == QLatin1String("requires-recent-login"))
            reauthenticate = true;
        else
            Utils::showError(errorText(error.code));
    } catch (const std::exception &error) {
        Utils::showError(errorText(QString::fromUtf8(error.what())));
    }
    if (reauthenticate) {
        QCoro::Task<bool> again = _reauthenticateAndDelete(page);
        deleted = co_await std::move(again);
    }
    // A failed deletion, including a failed reauthentication, ends here without signing out.
    if (!deleted) {
        finish(true);
        co_return;
    }
    // m_deleting is reset before the sign-out, while the page is still known to exist.
    finish(false);
    // A sign-out that fails after the deletion leaves the page where it is.
    QCoro::Task<bool> leaving = signOutAndGoToRoot(dialog);
    co_await std::move(leaving);
}

// Signs in again with the account's own provider, then deletes; true when deleted.
QCoro::Task<bool> About::_reauthenticateAndDelete(QPointer<About>)
{
    // The provider is the first entry of the user's provider data; only the Apple and Google
    // providers are reauthenticated, any other provider goes straight to the second deletion, and
    // any exception on the way is shown and gives false.
    try {
        const std::optional<firebase_auth::User> user = firebase_auth::FirebaseAuth::instance()->currentUser();
        if (!user)
            throw firebase_auth::FirebaseAuthException(QStringLiteral("no-current-user"), QStringLiteral("No user is signed in."));
        if (user->providerData.isEmpty())
            throw firebase_auth::FirebaseAuthException(QStringLiteral("no-such-provider"), QStringLiteral("The user has no sign-in provider."));
        const QString provider = user->providerData.first().providerId;
        if (provider == firebase_auth::AppleAuthProvider::providerId || provider == firebase_auth::GoogleAuthProvider::providerId) {
            QCoro::Task<> signingIn = user->reauthenticateWithProvider(provider);
            co_await std::move(signingIn);
        }
        QCoro::Task<> deleting = user->deleteUser();
        co_await std::move(deleting);
    } catch (const std::exception &error) {
        Utils::showError(errorText(QString::fromUtf8(error.what())));
        co_return false;
    }
    co_return true;
}

