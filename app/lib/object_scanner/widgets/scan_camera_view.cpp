/*
 * Paints the scanner's live camera screen. ScanCameraView subscribes to a controller's preview
 * frames, copies each valid frame into an image and paints it scaled to cover the widget. Over the
 * frame it draws the framing corners, a translucent box behind the instructions and a gradient
 * behind the controls. ScanCaptureButton shows either a white shutter or the seconds of cooldown
 * left, and setReady feeds it that cooldown and sets the flash icon from a ScanCameraReady state.
 * Clicks on the two buttons are forwarded as the view's flashClicked and captureClicked signals.
 */
#include "lib/object_scanner/widgets/scan_camera_view.h"

#include "lib/object_scanner/widgets/scan_icons.h"
#include "lib/object_scanner/widgets/scan_look.h"
#include "packages/localization/localization.h"

#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QToolButton>

using namespace scan_look;

// A centred square 70% of the width on each side, with an L of two strokes, each 15% of the side
// long, at every corner. For 400×800: side 280, left 60, right 340, top 260, bottom 540, strokes
// 42.
QList<QLineF> _ScanOverlayPainter::lines(const QSizeF &size)
{
    const double w = size.width(), h = size.height();
    const double side = 0.7 * w;
    const double left = w / 2 - side / 2, right = w / 2 + side / 2;
    const double top = h / 2 - side / 2, bottom = h / 2 + side / 2;
    const double l = 0.15 * side;
    return {
        {left, top + l, left, top},         {left, top, left + l, top},
        {right - l, top, right, top},       {right, top, right, top + l},
        {left, bottom - l, left, bottom},   {left, bottom, left + l, bottom},
        {right - l, bottom, right, bottom}, {right, bottom, right, bottom - l},
    };
}

void _ScanOverlayPainter::paint(QPainter &painter, const QSizeF &size) const
{
    // save and restore keep this pen and the antialiasing hint from carrying over into the
    // caller's later painting.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kWhite, 3, Qt::SolidLine, Qt::SquareCap));
    for (const QLineF &line : lines(size))
        painter.drawLine(line);
    painter.restore();
}

ScanCaptureButton::ScanCaptureButton(QWidget *parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("scanCaptureButton"));
    setFixedSize(72, 72);
    setCursor(Qt::PointingHandCursor);
}

void ScanCaptureButton::setCooldown(int seconds)
{
    m_cooldown = seconds;
    // A cooldown of one second or more ignores taps.
    setEnabled(seconds < 1);
    setCursor(seconds < 1 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    update();
}

void ScanCaptureButton::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 2 so that the 4-wide pen, which is centred on the edge, stays inside the 72×72
    // widget.
    const QRectF circle = QRectF(rect()).adjusted(2, 2, -2, -2);
    p.setPen(QPen(kWhite, 4));
    // Ready: a faint filled ring and a white disc of radius 28, greyer while pressed. In cooldown:
    // a grey disc showing the seconds left.
    if (m_cooldown < 1) {
        p.setBrush(QColor(255, 255, 255, 51));
        p.drawEllipse(circle);
        p.setPen(Qt::NoPen);
        p.setBrush(isDown() ? QColor(230, 230, 230) : kWhite);
        p.drawEllipse(QRectF(rect()).center(), 28, 28);
        return;
    }
    p.setBrush(QColor(128, 128, 128, 128));
    p.drawEllipse(circle);
    p.setFont(pixelFont(this, 24, true));
    p.setPen(kWhite);
    p.drawText(rect(), Qt::AlignCenter, QString::number(m_cooldown));
}

ScanCameraView::ScanCameraView(QWidget *parent)
    : QWidget(parent)
    , m_instructions(textLabel(localization::tr(QStringLiteral("scanInstructions")), 12, false, kWhite, this))
    , m_flash(new QToolButton(this))
    , m_capture(new ScanCaptureButton(this))
{
    setObjectName(QStringLiteral("scanCameraView"));
    m_instructions->setObjectName(QStringLiteral("scanInstructions"));
    m_flash->setObjectName(QStringLiteral("scanFlashButton"));
    m_flash->setAutoRaise(true);
    m_flash->setFixedSize(48, 48);
    m_flash->setIconSize(QSize(28, 28));
    m_flash->setCursor(Qt::PointingHandCursor);
    m_flash->setIcon(scanIcon(ScanGlyph::FlashOff, kWhite, 28));
    connect(m_flash, &QToolButton::clicked, this, &ScanCameraView::flashClicked);
    connect(m_capture, &QAbstractButton::clicked, this, &ScanCameraView::captureClicked);
}

ScanCameraView::~ScanCameraView() = default;

void ScanCameraView::bind(std::shared_ptr<camera::CameraController> controller)
{
    // Binding the same controller again does nothing once its preview is subscribed, or when both
    // are null; otherwise the old subscription is dropped and the last frame is cleared.
    if (controller == m_bound.lock() && (m_preview || !controller))
        return;
    m_preview.reset();
    m_bound = controller;
    m_frame = QImage();
    if (!controller)
        return;
    // The QPointer lets a frame that arrives after the view is destroyed be ignored.
    QPointer<ScanCameraView> self(this);
    m_preview = controller->listenToPreview([self](const QVariantMap &frame) {
        if (!self)
            return;
        const QByteArray data = frame.value(QStringLiteral("data")).toByteArray();
        const int w = frame.value(QStringLiteral("width")).toInt(), h = frame.value(QStringLiteral("height")).toInt();
        const qsizetype line = frame.value(QStringLiteral("bytesPerLine")).toLongLong();
        // Rejects frames whose declared size would read past the data: 640×480 needs bytesPerLine
        // of at least 2560 and at least 2560·480 = 1,228,800 bytes.
        if (w <= 0 || h <= 0 || line < qsizetype(w) * 4 || data.size() < line * h)
            return;
        // copy() detaches the image from the QByteArray, which goes out of scope when the callback
        // returns.
        self->m_frame = QImage(reinterpret_cast<const uchar *>(data.constData()), w, h, line, QImage::Format_RGB32).copy();
        self->update();
    });
    update();
}

void ScanCameraView::setReady(const ScanCameraReady &state)
{
    m_flashOn = state.isFlashOn;
    m_flash->setIcon(scanIcon(state.isFlashOn ? ScanGlyph::FlashOn : ScanGlyph::FlashOff, kWhite, 28));
    m_capture->setCooldown(state.cooldownSeconds);
}

void ScanCameraView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void ScanCameraView::place()
{
    // Instructions are at most 420 wide, with at least 32 of margin on each side, sit 24 below the
    // top, and are as tall as their wrapped text needs.
    const int textWidth = std::min(width() - 64, 420);
    const int textHeight = m_instructions->heightForWidth(textWidth);
    m_instructions->setGeometry((width() - textWidth) / 2, 16 + 8, textWidth, textHeight);
    // Flash, capture and a 48-wide space, spread evenly, 24 above the bottom.
    const int gap = (width() - 48 - 72 - 48) / 4;
    const int rowTop = height() - 24 - 72;
    m_flash->move(gap, rowTop + 12);
    m_capture->move(gap + 48 + gap, rowTop);
}

void ScanCameraView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    if (!m_frame.isNull()) {
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // KeepAspectRatioByExpanding fills the whole widget, and centring crops the overflow
        // equally from both sides.
        const QSize cover = m_frame.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        p.drawImage(QRect(QPoint((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover), m_frame);
    }
    _ScanOverlayPainter().paint(p, size());
    // The instructions' translucent box.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 138));
    // The box is padded 16 sideways and 8 vertically around the label's geometry, so it follows
    // wherever place() puts the label.
    p.drawRoundedRect(QRectF(m_instructions->geometry()).adjusted(-16, -8, 16, 8), 20, 20);
    // The controls bar: near-opaque black at the bottom to transparent at its top.
    const int barTop = height() - 24 - 72 - 24;
    QLinearGradient gradient(0, height(), 0, barTop);
    gradient.setColorAt(0, QColor(0, 0, 0, 220));
    gradient.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRect(0, barTop, width(), height() - barTop), gradient);
}
