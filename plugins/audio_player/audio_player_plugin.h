// Audio player: the native half of the players the App makes by id, on Qt Multimedia
// (a QMediaPlayer with a QAudioOutput each). Methods on "lumivar/audio_player"; each
// player's reports (duration, position, completion, state) on its own listener of
// "lumivar/audio_player/events". Only local files and http(s) addresses are played.
#pragma once

#include <QString>
#include <QUrl>

namespace engine { class Registrar; }

namespace plugins {

class AudioPlayerPlugin {
public:
    static void registerWithRegistrar(engine::Registrar *registrar);

    // The address a source names: an existing local file (isLocal), or an http(s)
    // address; an empty address for anything else, which is never played.
    static QUrl playableUrl(const QString &url, bool isLocal);
};

} // namespace plugins
