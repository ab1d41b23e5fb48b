/*
 * Hosts the app's root content and lays one floating snack bar over its bottom edge. The
 * constructor attaches the widget to the global messenger key, where Utils::_showAppSnackBar looks
 * for a SnackBarHost. Each showAppSnackBar call removes the current bar, builds a new frame as a
 * child of this widget, places it, and starts a single-shot timer whose timeout hides it. The
 * content sits in a vertical layout, but the bar is placed by hand, so placeSnackBar runs again on
 * every resize. floatingRoom repeats the same height arithmetic for pages that keep clear of the
 * bar.
 */
#include "lib/core/utils/scaffold_messenger.h"

#include "lib/core/constants.h"
#include "lib/core/utils/globals.h"
#include "lib/core/utils/icons.h"

#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The floating snack bar: 12 inside above and below, a 20-pixel icon, a one-pixel
// border, 12 above the bottom edge.
constexpr int kInnerPadding = 12;
constexpr int kIconSize = 20;
constexpr int kBorder = 1;
constexpr int kBottomGap = 12;

// `over` at that opacity laid on `under`, as one opaque colour.
QColor blended(const QColor &under, const QColor &over, double opacity)
{
    // Each channel moves `opacity` of the way from under to over. At 0.12, a red of 1.0 under 0.0
    // becomes 0.88. Alpha is dropped, so the result is opaque.
    const auto mix = [opacity](float a, float b) { return a + (b - a) * float(opacity); };
    return QColor::fromRgbF(mix(under.redF(), over.redF()), mix(under.greenF(), over.greenF()), mix(under.blueF(), over.blueF()));
}
} // namespace

ScaffoldMessenger::ScaffoldMessenger(QWidget *parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("scaffoldMessenger"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_timer.setSingleShot(true);
    // Every bar uses this one interval. Because showAppSnackBar restarts the timer, each new bar
    // gets the full time.
    m_timer.setInterval(Utils::kSnackBarMilliseconds);
    connect(&m_timer, &QTimer::timeout, this, &ScaffoldMessenger::hideCurrentSnackBar);
    // Attaches to the global key that Utils::_showAppSnackBar reads to find its host.
    Globals::scaffoldMessengerKey().attach(this);
}

ScaffoldMessenger::~ScaffoldMessenger() = default;

void ScaffoldMessenger::setContent(QWidget *content)
{
    if (m_content) {
        // The old content leaves the layout and the screen at once, but it is deleted only on a
        // later event-loop pass.
        m_layout->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    m_content = content;
    if (content)
        m_layout->addWidget(content);
    // Content added after the bar would stack above it, so the bar is raised again.
    if (m_snack)
        m_snack->raise();
}

QColor ScaffoldMessenger::accentFor(_SnackType type, const QPalette &palette, const QColor &error)
{
    switch (type) {
    case _SnackType::error:
        return error;
    case _SnackType::success:
        return palette.color(QPalette::Highlight);
    case _SnackType::info:
        break;
    }
    const QColor text = palette.color(QPalette::WindowText);
    // Info uses the text colour, or white when the palette holds no valid text colour.
    return text.isValid() ? text : QColor(Qt::white);
}

void ScaffoldMessenger::showAppSnackBar(const QString &text, _SnackType type)
{
    // This also stops the timer, so at most one bar exists and the new one gets a fresh interval.
    hideCurrentSnackBar(); // the new one follows at once

    const QVariant themed = property("errorColor");
    // The theme may set an "errorColor" property on this widget; without it, a fixed fallback
    // colour is used.
    const QColor error = themed.isValid() ? themed.value<QColor>() : QColor(0xB3, 0x26, 0x1E);
    const QColor accent = accentFor(type, palette(), error);
    // Info gets a fainter tint (8%) than error and success (12%).
    const double opacity = type == _SnackType::info ? 0.08 : 0.12;
    QColor textColour = palette().color(QPalette::WindowText);
    if (!textColour.isValid())
        textColour = Qt::white;

    auto *snack = new QFrame(this);
    snack->setObjectName(QStringLiteral("snackBar"));
    snack->setProperty("snackType", int(type));
    // The tint is mixed into the page colour here rather than left translucent: the snack
    // bar floats over sheets and buttons, and nothing beneath may show through it.
    const QColor fill = blended(palette().color(QPalette::Window), accent, opacity);
    // The border is the accent laid again at 15% over the already tinted fill, so it is slightly
    // stronger than the fill.
    const QColor border = blended(fill, accent, 0.15);
    snack->setAttribute(Qt::WA_StyledBackground);
    snack->setStyleSheet(QStringLiteral("QFrame#snackBar { background: %1; border: 1px solid %2; border-radius: 16px; }")
                             .arg(fill.name(), border.name()));
    auto *row = new QHBoxLayout(snack);
    // The vertical margins equal kInnerPadding, and the style sheet's 1px border equals kBorder.
    // floatingRoom counts both, so keep them in step.
    row->setContentsMargins(14, kInnerPadding, 14, kInnerPadding);
    row->setSpacing(10);

    // The kind's outlined icon, in its accent colour.
    const AppIcon glyph = type == _SnackType::error ? AppIcon::Error : type == _SnackType::success ? AppIcon::CheckCircle
                                                                                                   : AppIcon::Info;
    auto *icon = new AppIconView(glyph, kIconSize, accent, snack);
    icon->setObjectName(QStringLiteral("snackBarIcon"));
    // Top alignment keeps the icon level with the first line when the text wraps to several lines.
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *label = new QLabel(snack);
    label->setObjectName(QStringLiteral("snackBarText"));
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; background: transparent; border: none;").arg(textColour.name()));
    row->addWidget(label, 1);

    m_snack = snack;
    // The bar is placed before it is shown, so it first appears at its final size and position.
    placeSnackBar();
    snack->show();
    snack->raise();
    m_timer.start();
}

void ScaffoldMessenger::hideCurrentSnackBar()
{
    // Stopping first keeps a pending timeout from firing after a manual hide. With no bar shown,
    // the call only stops the timer.
    m_timer.stop();
    if (m_snack) {
        m_snack->hide();
        m_snack->deleteLater();
        // The pointer is cleared now, while deletion waits for the event loop, so a new bar can
        // take its place at once.
        m_snack = nullptr;
    }
}

void ScaffoldMessenger::placeSnackBar()
{
    if (!m_snack)
        return;
    // Floating: kPagePadding on the sides, 12 below.
    const int width = qMax(0, this->width() - kPagePadding.left() - kPagePadding.right());
    // The frame's layout holds a word-wrapping label, so heightForWidth grows with long text. A
    // non-positive answer falls back to the size hint.
    const int height = m_snack->heightForWidth(width) > 0 ? m_snack->heightForWidth(width) : m_snack->sizeHint().height();
    // Example: in a host 400 high, a bar 48 high gets its top at 400 - 12 - 48 = 340.
    m_snack->setGeometry(kPagePadding.left(), this->height() - kBottomGap - height, width, height);
}

int ScaffoldMessenger::floatingRoom(const QFont &font)
{
    QFont text = font;
    text.setWeight(QFont::DemiBold);
    // The DemiBold weight matches the label's font-weight 600. For example, a 17-pixel line is
    // shorter than the icon, so line = 20 and the room is 12 + 2 + 24 + 20 = 58.
    const int line = std::max(kIconSize, QFontMetrics(text).height());
    return kBottomGap + 2 * kBorder + 2 * kInnerPadding + line;
}

void ScaffoldMessenger::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Keeps the bar anchored to the bottom edge and to the new width whenever the host resizes.
    placeSnackBar();
}
