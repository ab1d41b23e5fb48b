/*
 * Draws a red report flag centred in a 30-pixel square and turns a left click released inside it,
 * or Space, Return or Enter, into a yes/no confirmation dialog. The dialog is awaited in a
 * detached coroutine, so the event handlers return at once, and only a yes answer shows the thanks
 * message.
 */
#include "lib/poems/poems_fullscreen/widgets/report_button.h"

#include "engine/task_helpers.h"
#include "lib/core/utils/utils.h"
#include "lib/core/widgets/confirmation_dialog.h"
#include "packages/icons/forum_icons.h"
#include "packages/localization/localization.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace poems::fullscreen {

ReportButton::ReportButton(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("poemReportButton"));
    setFixedSize(kSize, kSize);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ReportButton::askToReport()
{
    // The coroutine captures nothing, so it holds no pointer to the button and keeps running the
    // same way if the button is destroyed while the dialog is open.
    auto ask = []() -> QCoro::Task<> {
        ConfirmationDialog dialog = ConfirmationDialog::yesNo(QLatin1String(kDialogName), localization::tr(QStringLiteral("report")),
                                                              localization::tr(QStringLiteral("areYouSure")));
        QCoro::Task<bool> asking = showConfirmationDialog(std::move(dialog));
        const bool yes = co_await std::move(asking);
        // A poem's report is only thanked for: nothing is stored or sent.
        if (yes)
            Utils::showSuccess(kReportSentText);
    };
    engine::startDetached(ask(), QStringLiteral("Poem report confirmation"));
}

void ReportButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Checking the release position means a press that is dragged off the button before release
    // asks nothing.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        askToReport();
    // Accepting the release stops it from reaching the parent widget, whether or not the dialog
    // was opened.
    event->accept();
}

void ReportButton::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        askToReport();
        return;
    }
    // Any other key gets QWidget's default handling.
    QWidget::keyPressEvent(event);
}

void ReportButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The icon takes 80% of the side: 24 of 30 pixels, leaving a 3-pixel margin on each side.
    const double side = kSize * 0.8;
    paintForumIcon(p, ForumIcon::Report, QColor(Qt::red), QRectF((width() - side) / 2, (height() - side) / 2, side, side));
}

} // namespace poems::fullscreen
