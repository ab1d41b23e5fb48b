/*
 * Builds a question dialog as a frame of two labels and a row of flat buttons, shows it on the
 * root navigator and wires each button either to its own action or to popping the route with the
 * button's answer. openConfirmationDialog returns the route at once. showConfirmationDialog awaits
 * the value the route is popped with and counts only a boolean true as yes. An event filter on the
 * frame lets Enter click the first button that answers true or carries an action.
 */
#include "lib/core/widgets/confirmation_dialog.h"

#include "lib/core/utils/globals.h"
#include "lib/core/widgets/keyboard_focus.h"
#include "packages/localization/localization.h"
#include "packages/router/root_navigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Turns Enter presses reaching the watched object into an animated click of one button; all other
// events pass on untouched.
class EnterPresses : public QObject {
public:
    EnterPresses(QPushButton *button, QObject *parent)
        : QObject(parent)
        , m_button(button)
    {
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The QPointer turns null if the button is destroyed first, so a later key press simply
        // falls through.
        if (event->type() != QEvent::KeyPress || !m_button)
            return false;
        if (!isEnterKey(static_cast<QKeyEvent *>(event)))
            return false;
        m_button->animateClick();
        // Returning true consumes the key, so the frame does not handle it as well.
        return true;
    }

private:
    QPointer<QPushButton> m_button;
};

} // namespace

ConfirmationDialog ConfirmationDialog::yesNo(QString objectName, QString title, QString content)
{
    ConfirmationDialog dialog;
    // Yes comes first, so it is the button Enter clicks; names are suffixed, e.g. "delete" gives
    // "deleteYes" and "deleteNo".
    dialog.buttons = {{localization::tr(QStringLiteral("yes")), objectName + QStringLiteral("Yes"), kConfirmRed, true},
                      {localization::tr(QStringLiteral("no")), objectName + QStringLiteral("No"), kConfirmGrey, false}};
    // Moved only after the button names above have been built from it.
    dialog.objectName = std::move(objectName);
    dialog.title = std::move(title);
    dialog.content = std::move(content);
    return dialog;
}

router::Route *openConfirmationDialog(ConfirmationDialog question)
{
    router::RootNavigator *navigator = Globals::navKey().currentState();
    // No widget is created without a navigator, and the null route makes showConfirmationDialog
    // answer false.
    if (!navigator)
        return nullptr;

    auto *dialog = new QFrame;
    dialog->setObjectName(question.objectName);
    dialog->setProperty("themeRole", QStringLiteral("dialog"));
    dialog->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 24, 24, 12);
    layout->setSpacing(16);
    auto *title = new QLabel(question.title, dialog);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setTextFormat(Qt::PlainText);
    title->setProperty("textStyle", QStringLiteral("headlineSmall"));
    title->setWordWrap(true);
    auto *content = new QLabel(question.content, dialog);
    content->setObjectName(QStringLiteral("dialogContent"));
    content->setTextFormat(Qt::PlainText);
    content->setWordWrap(true);
    content->setVisible(!question.content.isEmpty()); // a question may be its title alone
    layout->addWidget(title);
    layout->addWidget(content);
    auto *actions = new QHBoxLayout;
    actions->addStretch(1);
    layout->addLayout(actions);

    // The buttons are in place before the dialog is shown, so that it is measured with them.
    QList<std::pair<QPushButton *, const ConfirmationDialog::Button *>> buttons;
    for (const ConfirmationDialog::Button &b : question.buttons) {
        auto *button = new QPushButton(b.text, dialog);
        button->setObjectName(b.objectName);
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(b.colour.name()));
        actions->addWidget(button);
        // These pointers into question.buttons are read only within this function, while question
        // is alive and unchanged.
        buttons.append({button, &b});
    }
    QPointer<router::Route> route = navigator->showDialog(dialog, question.objectName);
    QPointer<router::RootNavigator> nav = navigator;
    // Enter takes the dialog's first accepting button (a focused button takes it itself).
    for (const auto &[button, b] : buttons) {
        // A false button with an action still qualifies, because it does not merely answer.
        if (b->answer || b->action) {
            dialog->installEventFilter(new EnterPresses(button, dialog));
            break;
        }
    }
    for (const auto &[button, b] : buttons) {
        const bool answer = b->answer;
        // Answer and action are copied into the lambda, since question and its buttons end when
        // this function returns.
        auto action = b->action;
        // With the dialog as context, the connection ends when the dialog is destroyed; the
        // guarded navigator and route make a late click pop nothing.
        QObject::connect(button, &QPushButton::clicked, dialog, [nav, route, answer, action] {
            if (action)
                action(route);
            else if (nav && route)
                nav->popRoute(route, answer);
        });
    }
    return route;
}

QCoro::Task<bool> showConfirmationDialog(ConfirmationDialog question)
{
    QPointer<router::Route> route = openConfirmationDialog(std::move(question));
    if (!route)
        co_return false;
    const QVariant answer = co_await router::Route::popped(route);
    // Any value that is not a bool, an empty QVariant included, counts as false.
    co_return answer.typeId() == QMetaType::Bool && answer.toBool();
}
