// The scanner's state holder: capture, analyse, look up. It owns one camera service
// and one image-analysis service; the route "/scan" makes it with the page and closes
// it (releasing the camera and deleting the photographs) when the page goes.
#pragma once

#include "lib/object_scanner/bloc/scan_event.h"
#include "lib/object_scanner/bloc/scan_state.h"
#include "lib/object_scanner/services/camera_service.h"
#include "lib/object_scanner/services/vision_api_service.h"
#include "packages/bloc/bloc.h"

#include <functional>
#include <memory>

class ScanBloc : public bloc::Bloc<ScanEvent, ScanState> {

public:
    // Labels -> dictionary candidates, best first (the dictionary queries by default).
    using CandidateSearch = std::function<QCoro::Task<QList<DictEntry>>(QList<VisionLabel>)>;
    struct Services {
        std::unique_ptr<CameraService> camera;
        std::unique_ptr<VisionApiService> vision;
        CandidateSearch searchCandidates;
    };

    static constexpr int kMaxAlternatives = 10;
    static constexpr int kMaxAlternativesAfterSelection = 5;

    ScanBloc();
    explicit ScanBloc(Services services);
    ~ScanBloc() override;

    bool isCameraInitialized() const { return m_camera->isInitialized(); }
    std::shared_ptr<camera::CameraController> cameraController() const { return m_camera->controller(); }
    void stopCamera() { m_camera->stop(); }
    CameraService &cameraService() const { return *m_camera; }

    // Releases the camera and waits for it, deletes the photographs, then closes. A
    // holder destroyed without it (its route went away) does the same unawaited.
    QCoro::Task<> closeScanner();

private:
    QCoro::Task<> onInitialize(ScanInitialize);
    QCoro::Task<> onCapture(ScanCapture);
    QCoro::Task<> onCaptureImage(ScanCaptureImage event);
    QCoro::Task<> onReset(ScanReset);
    QCoro::Task<> onToggleFlash(ScanToggleFlash);
    QCoro::Task<> onDisposeCamera(ScanDisposeCamera);
    QCoro::Task<> onSelectEntry(ScanSelectEntry event);

    static QCoro::Task<> releaseCamera(std::shared_ptr<CameraService> camera);

    std::shared_ptr<CameraService> m_camera;
    std::unique_ptr<VisionApiService> m_vision;
    CandidateSearch m_searchCandidates;
};
