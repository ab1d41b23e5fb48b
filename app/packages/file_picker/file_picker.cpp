/*
 * Asks the platform's file picker over the channel for audio files and turns its answer into
 * PlatformFile entries. A null or invalid answer, or an empty list, means the user cancelled and
 * yields nothing. Channel failures and malformed answers become FilePickerException.
 */
#include "packages/file_picker/file_picker.h"

#include "engine/method_channel.h"
#include "plugins/channel_names.h"

#include <QVariantList>
#include <QVariantMap>

namespace file_picker {

FilePicker &FilePicker::platform()
{
    // One process-wide picker, which holds no state.
    static FilePicker picker;
    return picker;
}

QCoro::Task<std::optional<FilePickerResult>> FilePicker::pickFiles(FileType type, bool allowMultiple)
{
    Q_UNUSED(type); // audio is the only kind there is
    const QVariantMap arguments{{QStringLiteral("type"), QStringLiteral("audio")}, {QStringLiteral("allowMultiple"), allowMultiple}};
    QVariant answer;
    try {
        QCoro::Task<QVariant> task = engine::MethodChannel(channels::kFilePicker).invokeMethod(QStringLiteral("pickFiles"), arguments);
        answer = co_await std::move(task);
    } catch (const engine::PlatformException &e) {
        throw FilePickerException(e.code(), e.message());
    } catch (const engine::MissingPluginException &e) {
        throw FilePickerException(QStringLiteral("unavailable"), QString::fromUtf8(e.what()));
    }
    if (!answer.isValid() || answer.isNull())
        co_return std::nullopt;
    // Any answer other than a list, such as a map or a string, is refused rather than interpreted.
    if (answer.typeId() != QMetaType::QVariantList)
        throw FilePickerException(QStringLiteral("bad-answer"), QStringLiteral("the picker answered with no list of files"));
    FilePickerResult result;
    for (const QVariant &entry : answer.toList()) {
        const QVariantMap file = entry.toMap();
        const QString path = file.value(QStringLiteral("path")).toString();
        // One entry without a path fails the whole pick. A missing name or size becomes an empty
        // string or 0.
        if (path.isEmpty())
            throw FilePickerException(QStringLiteral("bad-answer"), QStringLiteral("the picker answered with a file without a path"));
        result.files.append(PlatformFile{path, file.value(QStringLiteral("name")).toString(), file.value(QStringLiteral("size")).toLongLong()});
    }
    // An empty list is treated the same as a cancel.
    if (result.files.isEmpty())
        co_return std::nullopt;
    co_return result;
}

} // namespace file_picker
