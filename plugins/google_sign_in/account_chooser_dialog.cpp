/*
 * Provides a dialog that lists local accounts next to a form for creating one, and the coroutine
 * chooseAccount that drives it. The dialog only reports the user's choice through actionChosen
 * (Pick, Create or Cancel) and exposes its fields. chooseAccount waits for that signal in a loop
 * and creates an account when asked. If creation is refused it shows the error and waits again.
 * Once it has an account id, it asks the service for an identity assertion. setBusy and
 * updateButtons keep both action buttons disabled while an account is being created.
 */
#include "plugins/google_sign_in/account_chooser_dialog.h"

#include "plugins/common/native_texts.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace plugins {

using backend::accounts::AccountService;
using backend::accounts::AuthError;
using backend::accounts::IdentityAssertion;
using backend::accounts::LocalAccount;

AccountChooserDialog::AccountChooserDialog(const QString &providerName, const QList<LocalAccount> &accounts, QWidget *parent,
                                           const QLocale &locale)
    : QDialog(parent)
    , m_language(nativeLanguage(locale))
{
    // Looks up each English text in the language taken from the given locale.
    const auto tr = [this](const char *english) { return nativeText(QLatin1String(english), m_language); };
    setObjectName(QStringLiteral("accountChooser"));
    setWindowTitle(tr("Sign in with %1").arg(providerName));
    setMinimumWidth(380);

    auto *title = new QLabel(tr("Choose an account"), this);
    title->setObjectName(QStringLiteral("titleLabel"));
    QFont big = title->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    title->setFont(big);
    auto *subtitle = new QLabel(tr("to continue to Lumivar with %1").arg(providerName), this);
    subtitle->setObjectName(QStringLiteral("subtitleLabel"));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("accountList"));
    for (const LocalAccount &account : accounts) {
        auto *item = new QListWidgetItem(account.displayName + QLatin1Char('\n') + account.email, m_list);
        // The account id is stored under Qt::UserRole, where selectedAccountId reads it back.
        item->setData(Qt::UserRole, account.id);
    }
    // With no accounts, the list and the Continue button are hidden and only the create form
    // remains.
    m_list->setVisible(!accounts.isEmpty());
    m_continue = new QPushButton(tr("Continue"), this);
    m_continue->setObjectName(QStringLiteral("continueButton"));
    m_continue->setVisible(!accounts.isEmpty());

    auto *createLabel = new QLabel(accounts.isEmpty() ? tr("Create a local account") : tr("Or create another local account"), this);
    createLabel->setObjectName(QStringLiteral("createLabel"));
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("displayNameField"));
    m_name->setPlaceholderText(tr("Display name"));
    m_name->setMaxLength(100);
    m_email = new QLineEdit(this);
    m_email->setObjectName(QStringLiteral("emailField"));
    m_email->setPlaceholderText(tr("E-mail address"));
    m_email->setMaxLength(254);
    m_create = new QPushButton(tr("Create and continue"), this);
    m_create->setObjectName(QStringLiteral("createButton"));

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("errorLabel"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    m_error->hide();

    m_cancel = new QPushButton(tr("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    // Enter is decided by keyPressEvent, not by a default button.
    for (QPushButton *button : {m_continue, m_create})
        button->setAutoDefault(false);
    m_cancel->setAutoDefault(false);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(subtitle);
    layout->addSpacing(8);
    layout->addWidget(m_list);
    layout->addWidget(m_continue);
    layout->addSpacing(8);
    layout->addWidget(createLabel);
    layout->addWidget(m_name);
    layout->addWidget(m_email);
    layout->addWidget(m_create);
    layout->addWidget(m_error);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(m_cancel);
    layout->addLayout(bottom);

    connect(m_list, &QListWidget::itemSelectionChanged, this, &AccountChooserDialog::updateButtons);
    // Activating an item (double-click or Enter on it) picks only when the dialog is not busy and
    // a row is selected.
    connect(m_list, &QListWidget::itemActivated, this, [this] {
        if (!m_busy && !selectedAccountId().isEmpty())
            emit actionChosen(Pick);
    });
    connect(m_name, &QLineEdit::textChanged, this, &AccountChooserDialog::updateButtons);
    connect(m_email, &QLineEdit::textChanged, this, &AccountChooserDialog::updateButtons);
    connect(m_continue, &QPushButton::clicked, this, [this] { emit actionChosen(Pick); });
    connect(m_create, &QPushButton::clicked, this, [this] { emit actionChosen(Create); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The Cancel button, Escape and closing the window all end in rejected, so each produces a
    // single Cancel action.
    connect(this, &QDialog::rejected, this, [this] { emit actionChosen(Cancel); });
    // Sets the initial state: Continue stays disabled until a row is selected, and Create until
    // both fields have non-blank text.
    updateButtons();
}

void AccountChooserDialog::keyPressEvent(QKeyEvent *event)
{
    // Enter counts only with no modifier, or with the keypad modifier alone. Shift+Enter, for
    // example, goes to QDialog's normal handling.
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !(event->modifiers() & ~Qt::KeypadModifier);
    if (!enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Accepted here so the event does not reach QDialog's default-button handling.
    event->accept();
    QWidget *focus = focusWidget();
    if (auto *button = qobject_cast<QPushButton *>(focus)) {
        // A focused but disabled button swallows the Enter without any action.
        if (button->isEnabled())
            button->animateClick();
        return;
    }
    // The list has taken it already when its current row was picked; an unpicked current
    // row is picked now.
    if (focus == m_list) {
        if (selectedAccountId().isEmpty() && m_list->currentItem() && !m_busy) {
            m_list->currentItem()->setSelected(true);
            emit actionChosen(Pick);
        }
        return;
    }
    const bool inFields = focus == m_name || focus == m_email;
    // The order is: create from the fields, else continue, else create. For example, with focus in
    // the name field, the email empty and a row selected, Create is disabled, so Continue is
    // pressed.
    if (inFields && m_create->isEnabled())
        m_create->animateClick();
    else if (m_continue->isVisible() && m_continue->isEnabled())
        m_continue->animateClick();
    else if (m_create->isEnabled())
        m_create->animateClick();
}

QString AccountChooserDialog::selectedAccountId() const
{
    const auto items = m_list->selectedItems();
    // Uses the first selected item, and returns empty when no row is selected.
    return items.isEmpty() ? QString() : items.first()->data(Qt::UserRole).toString();
}

QString AccountChooserDialog::newDisplayName() const
{
    return m_name->text();
}

QString AccountChooserDialog::newEmail() const
{
    return m_email->text();
}

void AccountChooserDialog::showError(const QString &text)
{
    m_error->setText(text);
    // Showing an empty text hides the label, which is how a previous error is cleared.
    m_error->setVisible(!text.isEmpty());
}

void AccountChooserDialog::showError(const AuthError &error)
{
    showError(nativeText(error.message(), m_language));
}

void AccountChooserDialog::setBusy(bool busy)
{
    m_busy = busy;
    updateButtons();
}

void AccountChooserDialog::updateButtons()
{
    m_continue->setEnabled(!m_busy && !selectedAccountId().isEmpty());
    // The text is trimmed, so fields that contain only spaces do not enable Create.
    m_create->setEnabled(!m_busy && !m_name->text().trimmed().isEmpty() && !m_email->text().trimmed().isEmpty());
}

QCoro::Task<std::optional<IdentityAssertion>> chooseAccount(AccountService *service, QString providerId, QString nonce, QWidget *parent)
{
    const QList<LocalAccount> accounts = co_await service->localAccounts();
    // Any provider other than Apple is shown to the user as Google.
    const QString providerName = providerId == backend::accounts::kAppleProvider ? QStringLiteral("Apple") : QStringLiteral("Google");
    // Not WA_DeleteOnClose: the signal awaits below resume through a queued call whose
    // context is the dialog, and a deletion queued by closing would run first and drop
    // the resumption (the sign-in would never answer). The dialog goes when we are done.
    QPointer<AccountChooserDialog> dialog = new AccountChooserDialog(providerName, accounts, parent);
    // Runs on every exit, including cancel, return, or an exception from the service. If the
    // dialog still exists, the guard hides it and defers its deletion.
    const auto disposeDialog = qScopeGuard([&dialog] {
        if (dialog) {
            dialog->hide();
            dialog->deleteLater();
        }
    });
    // Without a parent there is no window to block, so the whole application is blocked instead.
    dialog->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    dialog->open();
    // The QPointer turns null if the dialog is destroyed elsewhere, for example with its parent;
    // the loop then ends and nothing is returned.
    while (dialog) {
        const int action = co_await qCoro(dialog.data(), &AccountChooserDialog::actionChosen);
        if (!dialog || action == AccountChooserDialog::Cancel)
            break;
        QString accountId;
        if (action == AccountChooserDialog::Pick) {
            accountId = dialog->selectedAccountId();
        } else {
            // Both buttons stay disabled while the creation is awaited, so the user cannot start a
            // second action meanwhile.
            dialog->setBusy(true);
            try {
                QCoro::Task<LocalAccount> creation = service->createLocalAccount(dialog->newDisplayName(), dialog->newEmail());
                const LocalAccount created = co_await std::move(creation);
                accountId = created.id;
            } catch (const AuthError &error) {
                if (dialog) {
                    dialog->showError(error);
                    dialog->setBusy(false);
                }
                continue;
            }
        }
        // An empty id, such as a Pick with no row selected, simply waits for the next action.
        if (accountId.isEmpty() || !dialog)
            continue;
        // Errors from assertIdentity are not caught here. They reach the caller, and the guard
        // closes the dialog.
        QCoro::Task<IdentityAssertion> assertionTask = service->assertIdentity(accountId, providerId, nonce);
        IdentityAssertion assertion = co_await std::move(assertionTask);
        if (dialog)
            dialog->accept();
        co_return assertion;
    }
    co_return std::nullopt;
}

} // namespace plugins
