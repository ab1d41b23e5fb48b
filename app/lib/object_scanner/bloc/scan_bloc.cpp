/*
 * Drives the scanner through its states: opening the camera, taking a photograph, turning it into
 * labels, looking the labels up, and letting the user pick among the candidates. The constructor
 * routes each event type to one coroutine handler. Each handler reads the shared camera, analysis
 * and search services and ends by emitting a state. A successful capture comes back as a
 * ScanCaptureImage event instead of being analysed inline. Each handler that awaits keeps a
 * QPointer to the holder and returns without emitting if the holder was destroyed during the wait.
 * The camera sits behind a shared pointer so its release can outlive the holder, either awaited
 * through closeScanner or started unawaited from the destructor.
 */
#include "lib/object_scanner/bloc/scan_bloc.h"

#include "engine/task_helpers.h"
#include "lib/core/repositories/supabase_queries.h"

#include <QDebug>
#include <QPointer>

namespace {

// Builds the real camera, image-analysis and dictionary-query services for the parameterless
// constructor.
ScanBloc::Services defaultServices()
{
    return {std::make_unique<CameraService>(), std::make_unique<VisionApiService>(), &SupabaseQueries::searchCandidates};
}

} // namespace

ScanBloc::ScanBloc()
    : ScanBloc(defaultServices())
{
}

// Any service left empty in the given set is replaced by its default, so a caller can inject only
// the parts it wants to replace; the state starts as ScanInitial.
ScanBloc::ScanBloc(Services services)
    : Bloc(ScanInitial{})
    , m_camera(services.camera ? std::move(services.camera) : std::make_unique<CameraService>())
    , m_vision(services.vision ? std::move(services.vision) : std::make_unique<VisionApiService>())
    , m_searchCandidates(services.searchCandidates ? std::move(services.searchCandidates) : CandidateSearch(&SupabaseQueries::searchCandidates))
{
    on<ScanInitialize>([this](ScanInitialize e) { return onInitialize(e); });
    on<ScanCapture>([this](ScanCapture e) { return onCapture(e); });
    on<ScanCaptureImage>([this](ScanCaptureImage e) { return onCaptureImage(std::move(e)); });
    on<ScanReset>([this](ScanReset e) { return onReset(e); });
    on<ScanToggleFlash>([this](ScanToggleFlash e) { return onToggleFlash(e); });
    on<ScanDisposeCamera>([this](ScanDisposeCamera e) { return onDisposeCamera(e); });
    on<ScanSelectEntry>([this](ScanSelectEntry e) { return onSelectEntry(e); });
}

// After closeScanner the holder is already closed and nothing more happens here; otherwise the
// camera pointer is moved into a detached task, which keeps the camera service alive after this
// object is gone.
ScanBloc::~ScanBloc()
{
    if (!isClosed())
        engine::startDetached(releaseCamera(std::move(m_camera)), QStringLiteral("scanner close"));
}

// Static, and taking its own shared pointer, so it depends on nothing in the holder; disposal
// finishes before the temporary images are deleted.
QCoro::Task<> ScanBloc::releaseCamera(std::shared_ptr<CameraService> camera)
{
    QCoro::Task<> releasing = camera->dispose();
    co_await std::move(releasing);
    QCoro::Task<> cleaning = camera->cleanupTempImages();
    co_await std::move(cleaning);
}

// Releases through a copy of the shared pointer, so m_camera stays set; close() runs only if the
// holder survived the wait, and once closed the destructor skips its own release.
QCoro::Task<> ScanBloc::closeScanner()
{
    QPointer<ScanBloc> self(this);
    QCoro::Task<> releasing = releaseCamera(m_camera);
    co_await std::move(releasing);
    if (!self)
        co_return;
    close();
}

// Any exception from opening the camera becomes a cameraNotAvailable error carrying its message;
// success gives a ready state with the flash flag off and no cooldown.
QCoro::Task<> ScanBloc::onInitialize(ScanInitialize)
{
    QPointer<ScanBloc> self(this);
    std::optional<ScanError> failure;
    try {
        QCoro::Task<> opening = m_camera->initialize();
        co_await std::move(opening);
    } catch (const CameraServiceException &e) {
        failure = ScanError{ScanErrorType::cameraNotAvailable, e.message};
    } catch (const std::exception &e) {
        failure = ScanError{ScanErrorType::cameraNotAvailable, QString::fromUtf8(e.what())};
    }
    if (!self)
        co_return;
    if (failure)
        emitState(*failure);
    else
        emitState(ScanCameraReady{false, 0});
}

// While the camera refuses to capture, a positive remaining cooldown is written into the current
// ready state with the flash flag unchanged; in any other state, or with no cooldown left, the
// event is ignored.
QCoro::Task<> ScanBloc::onCapture(ScanCapture)
{
    QPointer<ScanBloc> self(this);
    if (!m_camera->canCapture()) {
        const int remaining = m_camera->getRemainingCooldown();
        if (remaining > 0) {
            if (const auto *ready = std::get_if<ScanCameraReady>(&state()))
                emitState(ready->copyWith(std::nullopt, remaining));
        }
        co_return;
    }
    std::optional<QString> path;
    std::optional<ScanError> failure;
    try {
        // A camera exception maps to cameraNotAvailable and any other exception to unknown; a
        // capture that returns no path and throws nothing leaves the state unchanged.
        QCoro::Task<std::optional<QString>> capturing = m_camera->captureImage();
        path = co_await std::move(capturing);
    } catch (const CameraServiceException &e) {
        failure = ScanError{ScanErrorType::cameraNotAvailable, e.message};
    } catch (const std::exception &e) {
        // Any other failure of the camera still reaches the user, and the log.
        qWarning().noquote() << "capture failed:" << e.what();
        failure = ScanError{ScanErrorType::unknown, QString::fromUtf8(e.what())};
    }
    if (!self)
        co_return;
    if (failure) {
        emitState(*failure);
        co_return;
    }
    // Analysis runs as its own queued event, so a captured photograph goes through the same
    // handler as any other image path.
    if (path)
        add(ScanCaptureImage{*path});
}

// Two steps, each announced by a loading state. No labels gives a no-match with an empty label
// list. Labels without candidates give a no-match that keeps the labels. Otherwise the first
// candidate becomes the best match.
QCoro::Task<> ScanBloc::onCaptureImage(ScanCaptureImage event)
{
    QPointer<ScanBloc> self(this);
    const QString path = event.imagePath;
    emitState(ScanLoading{kScanAnalyzingMessage});
    try {
        QCoro::Task<QList<VisionLabel>> analysing = m_vision->analyzeImage(path);
        const QList<VisionLabel> labels = co_await std::move(analysing);
        if (!self)
            co_return;
        if (labels.isEmpty()) {
            emitState(ScanNoMatch{{}, path});
            co_return;
        }
        emitState(ScanLoading{kScanSearchingMessage});
        QCoro::Task<QList<DictEntry>> searching = m_searchCandidates(labels);
        const QList<DictEntry> candidates = co_await std::move(searching);
        if (!self)
            co_return;
        if (candidates.isEmpty()) {
            emitState(ScanNoMatch{labels, path});
            co_return;
        }
        // Alternatives are the candidates from the second on, at most kMaxAlternatives: 15
        // candidates give the first as best and candidates 2 to 11 as alternatives.
        emitState(ScanSuccess{candidates.first(), candidates.mid(1, kMaxAlternatives), labels, path});
    } catch (const VisionApiException &e) {
        if (!self)
            co_return;
        // An analysis exception with code 0 or 408 is reported as a network error; any other code
        // is reported as a backend error.
        const ScanErrorType type = e.code == 0 || e.code == 408 ? ScanErrorType::networkError : ScanErrorType::backendError;
        emitState(ScanError{type, e.message});
    } catch (const std::exception &e) {
        if (!self)
            co_return;
        emitState(ScanError{ScanErrorType::unknown, QString::fromUtf8(e.what())});
    }
}

// With the camera still open the view returns straight to ready, with the flash flag reset to off;
// otherwise the state goes back to initial and a queued ScanInitialize reopens the camera.
QCoro::Task<> ScanBloc::onReset(ScanReset)
{
    if (m_camera->isInitialized()) {
        emitState(ScanCameraReady{false, 0});
        co_return;
    }
    emitState(ScanInitial{});
    add(ScanInitialize{});
}

// After the toggle the flag is read back from the camera's mode rather than inverted, counting
// always and torch as on; only a ready state is updated.
QCoro::Task<> ScanBloc::onToggleFlash(ScanToggleFlash)
{
    QPointer<ScanBloc> self(this);
    QCoro::Task<> toggling = m_camera->toggleFlash();
    co_await std::move(toggling);
    if (!self)
        co_return;
    if (const auto *ready = std::get_if<ScanCameraReady>(&state())) {
        const std::optional<camera::FlashMode> mode = m_camera->flashMode();
        const bool on = mode == camera::FlashMode::always || mode == camera::FlashMode::torch;
        emitState(ready->copyWith(on));
    }
}

// Releasing the camera puts the state back to initial, from which a later ScanInitialize reopens
// it.
QCoro::Task<> ScanBloc::onDisposeCamera(ScanDisposeCamera)
{
    QPointer<ScanBloc> self(this);
    QCoro::Task<> releasing = m_camera->dispose();
    co_await std::move(releasing);
    if (!self)
        co_return;
    emitState(ScanInitial{});
}

// Acts only on a success state: the chosen entry becomes the best match, the old best goes first
// among the alternatives, the rest follow in order without the chosen one, and the list is cut to
// kMaxAlternativesAfterSelection.
QCoro::Task<> ScanBloc::onSelectEntry(ScanSelectEntry event)
{
    const auto *success = std::get_if<ScanSuccess>(&state());
    if (!success)
        co_return;
    const qint64 id = event.id;
    const auto chosen = std::find_if(success->alternatives.cbegin(), success->alternatives.cend(), [id](const DictEntry &e) { return e.id == id; });
    // An id in neither list changes nothing (the best would otherwise be listed twice).
    if (success->bestMatch.id != id && chosen == success->alternatives.cend())
        co_return;
    const DictEntry best = success->bestMatch.id == id ? success->bestMatch : *chosen;
    QList<DictEntry> alternatives;
    if (success->bestMatch.id != id)
        alternatives.append(success->bestMatch);
    for (const DictEntry &entry : success->alternatives)
        if (entry.id != id)
            alternatives.append(entry);
    // Example: best A with alternatives B C D; selecting C gives best C and alternatives A B D.
    // Selecting A's own id keeps A and only trims the alternatives to five.
    emitState(success->copyWith(alternatives.mid(0, kMaxAlternativesAfterSelection), best));
}
