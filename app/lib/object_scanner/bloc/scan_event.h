// Events of the scanner's state holder.
#pragma once

#include <QString>

#include <variant>

// Open the camera (after the permission, on resuming, after a reset without camera).
struct ScanInitialize {
    bool operator==(const ScanInitialize &) const = default;
};
// The capture control.
struct ScanCapture {
    bool operator==(const ScanCapture &) const = default;
};
// A photograph was stored: analyse it.
struct ScanCaptureImage {
    QString imagePath;
    bool operator==(const ScanCaptureImage &) const = default;
};
// Try again / scan again.
struct ScanReset {
    bool operator==(const ScanReset &) const = default;
};
struct ScanToggleFlash {
    bool operator==(const ScanToggleFlash &) const = default;
};
// The application became inactive: release the camera.
struct ScanDisposeCamera {
    bool operator==(const ScanDisposeCamera &) const = default;
};
// An alternative was chosen; compared by its id.
struct ScanSelectEntry {
    qint64 id = 0;
    bool operator==(const ScanSelectEntry &) const = default;
};

using ScanEvent = std::variant<ScanInitialize, ScanCapture, ScanCaptureImage, ScanReset, ScanToggleFlash, ScanDisposeCamera, ScanSelectEntry>;
