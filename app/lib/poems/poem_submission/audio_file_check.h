// Whether a picked file can be sent as a poem's recording: it must be a readable file,
// and an audio recording by its contents (a name ending in ".mp3" does not make one).
#pragma once

#include <QString>

enum class AudioFileProblem { none, unreadable, notAudio };

struct AudioFileCheck {
    AudioFileProblem problem = AudioFileProblem::none;
    qint64 size = 0;
    QString mimeType; // what the contents say
};

AudioFileCheck checkAudioFile(const QString &path);
