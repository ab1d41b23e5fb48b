#include "lib/poems/poem_submission/audio_file_check.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>

namespace {

bool isAudio(const QMimeType &type)
{
    return type.name().startsWith(QLatin1String("audio/")) || type.inherits(QStringLiteral("audio/mpeg"));
}

// Containers that hold sound as often as pictures: their name says which.
bool isContainer(const QMimeType &type)
{
    static const QStringList containers{QStringLiteral("application/octet-stream"), QStringLiteral("video/mp4"), QStringLiteral("application/ogg"),
                                        QStringLiteral("video/webm"), QStringLiteral("video/x-matroska"), QStringLiteral("video/quicktime")};
    // By name only: every type counts as a kind of octet stream in the MIME tree.
    return containers.contains(type.name());
}

} // namespace

AudioFileCheck checkAudioFile(const QString &path)
{
    AudioFileCheck check;
    const QFileInfo info(path);
    QFile file(path);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        check.problem = AudioFileProblem::unreadable;
        return check;
    }
    check.size = info.size();
    const QMimeDatabase mimes;
    const QMimeType byContent = mimes.mimeTypeForData(&file);
    check.mimeType = byContent.name();
    if (isAudio(byContent))
        return check;
    const QMimeType byName = mimes.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    if (check.size > 0 && isContainer(byContent) && isAudio(byName))
        return check;
    check.problem = AudioFileProblem::notAudio;
    return check;
}
