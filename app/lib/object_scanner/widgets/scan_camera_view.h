// The scanner's camera view: the camera picture with the framing overlay, the
// instructions and the flash and capture controls.
#pragma once

#include "lib/object_scanner/bloc/scan_bloc.h"

#include <QAbstractButton>
#include <QImage>
#include <QLineF>
#include <QWidget>

#include <memory>

class QLabel;
class QPainter;
class QToolButton;

// The framing overlay: the four corners of a centred square 0.7 of the width wide.
class _ScanOverlayPainter {
public:
    // The eight white lines drawn over a body of this size.
    static QList<QLineF> lines(const QSizeF &size);
    void paint(QPainter &painter, const QSizeF &size) const;
};

// The round capture control; while a cooldown runs it shows the seconds and ignores taps.
class ScanCaptureButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit ScanCaptureButton(QWidget *parent = nullptr);
    void setCooldown(int seconds);
    int cooldown() const { return m_cooldown; }
    QSize sizeHint() const override { return {72, 72}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_cooldown = 0;
};

// The camera picture (its latest preview frame, filling the view), the overlay, the
// instructions and the controls bar.
class ScanCameraView : public QWidget {
    Q_OBJECT
public:
    explicit ScanCameraView(QWidget *parent = nullptr);
    ~ScanCameraView() override;

    // Follows this controller's preview (null: none).
    void bind(std::shared_ptr<camera::CameraController> controller);
    void setReady(const ScanCameraReady &state);
    QImage currentFrame() const { return m_frame; }
    ScanCaptureButton *captureButton() const { return m_capture; }
    QToolButton *flashButton() const { return m_flash; }
    bool isFlashShownOn() const { return m_flashOn; }

signals:
    void captureClicked();
    void flashClicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();

    std::weak_ptr<camera::CameraController> m_bound;
    std::unique_ptr<engine::EventSubscription> m_preview;
    QImage m_frame;
    QLabel *m_instructions;
    QToolButton *m_flash;
    ScanCaptureButton *m_capture;
    bool m_flashOn = false;
};
