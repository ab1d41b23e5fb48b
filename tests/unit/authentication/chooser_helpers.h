// Answers the local account chooser that the sign-in plug-ins open, as a user would.
#pragma once

#include "plugins/google_sign_in/account_chooser_dialog.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace auth_test {

// Types like a keyboard, letters beyond ASCII included.
inline void typeText(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QApplication::sendEvent(widget, &release);
    }
}

// The chooser shown now, once it appears (null after the time-out).
inline plugins::AccountChooserDialog *openChooser()
{
    plugins::AccountChooserDialog *found = nullptr;
    testing_support::waitUntil([&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<plugins::AccountChooserDialog *>(w); d && d->isVisible())
                found = d;
        return found != nullptr;
    });
    return found;
}

template<typename T>
T *chooserChild(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QString::fromLatin1(name));
}

// Picks the account with this address when the chooser lists it, else creates it.
inline bool chooseAccount(const QString &name, const QString &email)
{
    plugins::AccountChooserDialog *dialog = openChooser();
    if (!dialog)
        return false;
    auto *list = chooserChild<QListWidget>(dialog, "accountList");
    const auto items = list->findItems(email, Qt::MatchEndsWith);
    if (!items.isEmpty()) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.first()).center());
        QTest::mouseClick(chooserChild<QPushButton>(dialog, "continueButton"), Qt::LeftButton);
        return true;
    }
    typeText(chooserChild<QLineEdit>(dialog, "displayNameField"), name);
    typeText(chooserChild<QLineEdit>(dialog, "emailField"), email);
    QTest::mouseClick(chooserChild<QPushButton>(dialog, "createButton"), Qt::LeftButton);
    return true;
}

inline bool cancelChooser()
{
    plugins::AccountChooserDialog *dialog = openChooser();
    if (!dialog)
        return false;
    QTest::mouseClick(chooserChild<QPushButton>(dialog, "cancelButton"), Qt::LeftButton);
    return true;
}

} // namespace auth_test
