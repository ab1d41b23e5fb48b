// The object scanner's screen behind "/scan": asks for the camera permission, shows the
// camera with a framing overlay, the flash and capture controls, the analysis progress,
// and the photograph with its labels, best candidate and alternatives. It follows the
// ScanBloc that its route provides around it.
#pragma once

#include "lib/core/widgets/lazy_list_view.h"
#include "lib/object_scanner/bloc/scan_bloc.h"

#include <QAbstractButton>
#include <QImage>
#include <QLineF>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QStackedLayout;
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

class ScanPage : public QWidget {
    Q_OBJECT
public:
    explicit ScanPage(QWidget *parent = nullptr);
    ~ScanPage() override;

    // The route's page: a provider that makes a new ScanBloc for this page, around it.
    static QWidget *route();

    ScanBloc *bloc() const { return m_bloc; }
    // The body shown now (camera, progress, error, no match, result).
    QWidget *body() const;
    QToolButton *refreshButton() const { return m_refresh; }
    ScanCameraView *cameraView() const { return m_camera; }
    // The result view's list, when a result is shown.
    LazyListView *resultList() const { return m_resultList; }

    static constexpr const char *kPermissionDialogName = "scanPermissionDialog";
    static constexpr const char *kDetailsSheetName = "scanEntryDetails";

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void setUp();
    QCoro::Task<> checkPermission();
    QCoro::Task<> showPermissionDialog();
    void apply(const ScanState &state);
    void showBody(QWidget *body);
    void onApplicationState(Qt::ApplicationState state);
    void send(ScanEvent event);

    QWidget *progressView(const QString &message, int gap);
    QWidget *errorView(const ScanError &error);
    QWidget *noMatchView(const ScanNoMatch &state);
    QWidget *resultView(const ScanSuccess &state);
    void showDetails(const DictEntry &entry);

    QPointer<ScanBloc> m_bloc;
    bool m_setUpDone = false;
    Qt::ApplicationState m_applicationState = Qt::ApplicationActive;
    QLabel *m_title;
    QToolButton *m_refresh;
    QStackedLayout *m_stack;
    ScanCameraView *m_camera;
    QPointer<QWidget> m_dynamic;
    QPointer<LazyListView> m_resultList;
};
