// The platform's file picker, asked over the file picker channel: the user chooses files
// of one kind (this host offers audio files only) or cancels.
#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace file_picker {

enum class FileType { audio };

// The picker could not be shown or answered with something unusable.
class FilePickerException : public std::runtime_error {
public:
    FilePickerException(QString code, QString message)
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString())
        , code(std::move(code))
        , message(std::move(message))
    {
    }
    QString code;
    QString message;
};

struct PlatformFile {
    QString path;
    QString name;
    qint64 size = 0;
};

struct FilePickerResult {
    QList<PlatformFile> files;
};

class FilePicker {
public:
    static FilePicker &platform();

    // Nothing when the user cancels. Throws FilePickerException.
    QCoro::Task<std::optional<FilePickerResult>> pickFiles(FileType type, bool allowMultiple = false);
};

} // namespace file_picker
