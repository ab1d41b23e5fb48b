// States of the scanner's state holder, compared by value.
#pragma once

#include "lib/object_scanner/models/dict_entry.h"
#include "lib/object_scanner/models/vision_label.h"

#include <QList>
#include <QString>

#include <optional>
#include <variant>

// The state before the camera is open, also reached after the camera is released or after a reset
// while it was closed.
struct ScanInitial {
    bool operator==(const ScanInitial &) const = default;
};

// cooldownSeconds is only set when a capture was refused during the camera's cooldown; both fields
// start at false and zero.
struct ScanCameraReady {
    bool isFlashOn = false;
    int cooldownSeconds = 0;
    // Each empty argument keeps the current value, so copyWith(std::nullopt, 3) changes only the
    // cooldown.
    ScanCameraReady copyWith(std::optional<bool> flashOn = std::nullopt, std::optional<int> cooldown = std::nullopt) const
    {
        return {flashOn.value_or(isFlashOn), cooldown.value_or(cooldownSeconds)};
    }
    bool operator==(const ScanCameraReady &) const = default;
};

// Fixed English texts of the two steps.
inline const QString kScanAnalyzingMessage = QStringLiteral("Analyzing image...");
inline const QString kScanSearchingMessage = QStringLiteral("Searching dictionary...");

// message holds one of the two fixed step texts above.
struct ScanLoading {
    QString message;
    bool operator==(const ScanLoading &) const = default;
};

struct ScanSuccess {
    DictEntry bestMatch;
    QList<DictEntry> alternatives;
    QList<VisionLabel> labels;
    QString imagePath;
    // Note the order: alternatives come first, then the best match, the reverse of the field
    // order; labels and imagePath are always carried over.
    ScanSuccess copyWith(std::optional<QList<DictEntry>> newAlternatives = std::nullopt, std::optional<DictEntry> newBest = std::nullopt) const
    {
        return {newBest.value_or(bestMatch), newAlternatives.value_or(alternatives), labels, imagePath};
    }
    // Entries are compared through DictEntry's own ==, which looks at ids only, so two successes
    // with the same ids count as equal.
    bool operator==(const ScanSuccess &) const = default;
};

// labels is empty when the analysis gave none, and holds them when the dictionary search found no
// candidate.
struct ScanNoMatch {
    QList<VisionLabel> labels;
    QString imagePath;
    bool operator==(const ScanNoMatch &) const = default;
};

// The camera handlers produce cameraNotAvailable; networkError and backendError come from the
// analysis exception's code.
enum class ScanErrorType { cameraNotAvailable, networkError, backendError, unknown };

struct ScanError {
    ScanErrorType type = ScanErrorType::unknown;
    QString message;
    bool operator==(const ScanError &) const = default;
};

using ScanState = std::variant<ScanInitial, ScanCameraReady, ScanLoading, ScanSuccess, ScanNoMatch, ScanError>;
