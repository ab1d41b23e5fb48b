// The object scanner's screen behind "/scan": asks for the camera permission, shows the
// camera with a framing overlay, the flash and capture controls, the analysis progress,
// and the photograph with its labels, best candidate and alternatives. It follows the
// ScanBloc that its route provides around it.
#pragma once

#include "lib/core/widgets/lazy_list_view.h"
#include "lib/object_scanner/bloc/scan_bloc.h"
#include "lib/object_scanner/widgets/scan_camera_view.h"

#include <QAbstractButton>
#include <QImage>
#include <QLineF>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QLabel;
class QStackedLayout;
class QToolButton;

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
