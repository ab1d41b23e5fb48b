// The small question dialogs of the application: a title, a line of content and text
// buttons, each answering true or false; a click beside the dialog, Escape or no
// navigator answer false, and Enter takes the first button that answers true or acts.
#pragma once

#include <QColor>
#include <QList>
#include <QString>

#include <QPointer>

#include <functional>

#include <qcoro/qcorotask.h>

namespace router { class Route; }

struct ConfirmationDialog {
    struct Button {
        QString text;
        QString objectName;
        QColor colour;
        bool answer = false;
        // When set, a click runs this with the dialog's route instead of answering; the
        // dialog stays open until the action closes it (work awaited with it open).
        std::function<void(QPointer<router::Route>)> action = {};
    };
    QString objectName;
    QString title;
    QString content;
    QList<Button> buttons; // in the order shown

    // The translated "yes" in red (true) then "no" in grey (false).
    static ConfirmationDialog yesNo(QString objectName, QString title, QString content);
};

// Shows the dialog on the root navigator and waits for its answer.
QCoro::Task<bool> showConfirmationDialog(ConfirmationDialog dialog);
// Shows the dialog without waiting; its route, or null without a navigator.
router::Route *openConfirmationDialog(ConfirmationDialog dialog);

inline const QColor kConfirmRed{Qt::red};
inline const QColor kConfirmGrey{0x80, 0x80, 0x80};
