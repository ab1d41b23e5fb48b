// The local account chooser opened by the Google and Apple sign-in plug-ins: pick one
// of the local accounts, or create one with a display name and an e-mail address. Its
// texts are in the system's language.
#pragma once

#include "backend/accounts/account_service.h"

#include <QDialog>
#include <QLocale>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace plugins {

enum class NativeLanguage;

class AccountChooserDialog : public QDialog {
    Q_OBJECT
public:
    enum Action { Pick, Create, Cancel };

    AccountChooserDialog(const QString &providerName, const QList<backend::accounts::LocalAccount> &accounts, QWidget *parent = nullptr,
                         const QLocale &locale = QLocale::system());

    QString selectedAccountId() const;
    QString newDisplayName() const;
    QString newEmail() const;
    void showError(const QString &text);
    // The refusal of a new account, told in the dialog's language where it is known.
    void showError(const backend::accounts::AuthError &error);
    void setBusy(bool busy);

signals:
    void actionChosen(int action);

protected:
    // Enter: a focused button is pressed; in the new account's fields it creates the
    // account, elsewhere it continues with the account picked (or creates one when none
    // is picked and both fields are filled). Escape cancels.
    void keyPressEvent(QKeyEvent *event) override;

private:
    void updateButtons();

    QListWidget *m_list;
    QPushButton *m_continue;
    QLineEdit *m_name;
    QLineEdit *m_email;
    QPushButton *m_create;
    QPushButton *m_cancel;
    QLabel *m_error;
    NativeLanguage m_language;
    bool m_busy = false;
};

// Opens the chooser (window-modal, without blocking) and gives the identity the
// provider asserts for the chosen account, or nothing when the user cancels.
QCoro::Task<std::optional<backend::accounts::IdentityAssertion>> chooseAccount(backend::accounts::AccountService *service,
                                                                                 QString providerId, QString nonce, QWidget *parent);

} // namespace plugins
