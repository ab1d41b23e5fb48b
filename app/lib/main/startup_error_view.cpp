/*
 * Shows why start-up failed in a centred column: a large bold title, a line naming the step, and
 * the reason in a monospace font. Stretches of 1 above and 2 below place the block above the
 * vertical centre. All the labels are plain text, so they wrap and can be selected with the mouse.
 */
#include "lib/main/startup_error_view.h"

#include "lib/main/main.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
QLabel *plainLabel(const QString &text, const QString &name, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setObjectName(name);
    // Plain text shows a reason that contains markup characters literally, instead of as rich
    // text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    // Mouse selection lets the user copy the reason text.
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}
} // namespace

// Fixed English texts: the translations may be what failed to load.
StartupErrorView::StartupErrorView(const app::StartupError &error, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("startupError"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(48, 48, 48, 48);
    layout->setSpacing(14);
    layout->addStretch(1);
    QLabel *title = plainLabel(QStringLiteral("Lumivar could not start"), QStringLiteral("startupErrorTitle"), this);
    QFont font = title->font();
    // The title is 1.6 times the default point size and bold.
    font.setPointSizeF(font.pointSizeF() * 1.6);
    font.setBold(true);
    title->setFont(font);
    layout->addWidget(title);
    // The total of 8 is fixed text matching the steps of startupSteps. Error 5 reads "Step 5 of 8
    // failed: persisted state".
    layout->addWidget(plainLabel(QStringLiteral("Step %1 of 8 failed: %2").arg(error.number()).arg(error.step()),
                                 QStringLiteral("startupErrorStep"), this));
    QLabel *reason = plainLabel(error.reason(), QStringLiteral("startupErrorReason"), this);
    QFont mono = reason->font();
    mono.setFamily(QStringLiteral("monospace"));
    reason->setFont(mono);
    layout->addWidget(reason);
    layout->addStretch(2);
}
