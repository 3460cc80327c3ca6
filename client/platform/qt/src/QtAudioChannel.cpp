/*
 * Plays WAV clips by name, each through kVoices sound effects so that a sound can overlap itself.
 * Load checks the header and creates the voices, which load the file in their own time; a later
 * error arrives through statusChanged and puts the name in failed_, and PlayOneShot then ignores
 * it. If there was no output device at construction, clips_ stays empty and playing does nothing.
 */
#include "mirvo/platform/qt/QtAudioChannel.h"

#include <QAudioDevice>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace mirvo {

QtAudioChannel::QtAudioChannel(Logger& logger, QObject* parent) : QObject(parent), logger_(logger) {
    hasOutput_ = !QMediaDevices::defaultAudioOutput().isNull();
    if (!hasOutput_) logger_.Write("No audio output device: the game goes on without sound");
}

QtAudioChannel::~QtAudioChannel() = default;

bool QtAudioChannel::Load(const std::string& name, const std::string& path, std::string* error) {
    const QString file = QString::fromStdString(path);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error) *error = "cannot read " + path;
        return false;
    }
    // A RIFF/WAVE header; anything else the sound effects could not decode.
    const QByteArray head = in.read(12);
    // Bytes 0 to 3 must be "RIFF" and bytes 8 to 11 "WAVE"; the four between them hold a size and
    // are not checked.
    if (head.size() < 12 || !head.startsWith("RIFF") || head.mid(8, 4) != "WAVE") {
        if (error) *error = path + " is not a WAV file";
        return false;
    }
    // The old clip goes only after the new file has passed the checks, so a bad file leaves the
    // earlier sound in place. Clearing the failure lets a reloaded name play again.
    clips_.erase(name);
    failed_.erase(name);
    if (!hasOutput_) return true;
    Clip& clip = clips_[name];
    const QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    for (int i = 0; i < kVoices; ++i) {
        auto voice = std::make_unique<QSoundEffect>();
        voice->setSource(url);
        QSoundEffect* raw = voice.get();
        QObject::connect(raw, &QSoundEffect::statusChanged, this, [this, raw, name] {
            if (raw->status() == QSoundEffect::Error) Failed(name);
        });
        clip.voices.push_back(std::move(voice));
    }
    return true;
}

void QtAudioChannel::Failed(const std::string& name) {
    // All voices of a clip share one file and may each report the error; insert is true only for
    // the first, so the log gets one line.
    if (failed_.insert(name).second) logger_.Write("Sound " + name + " cannot be played; it stays silent");
}

void QtAudioChannel::PlayOneShot(const std::string& name) {
    auto it = clips_.find(name);
    if (it == clips_.end() || failed_.count(name)) return;
    Clip& clip = it->second;
    // A free voice, else the one whose turn is next (the oldest start).
    QSoundEffect* voice = nullptr;
    for (const auto& v : clip.voices) {
        if (!v->isPlaying()) {
            voice = v.get();
            break;
        }
    }
    if (!voice) {
        voice = clip.voices[clip.next].get();
        // Moves on only when a voice is cut off: with 4 voices, next runs 0, 1, 2, 3, 0.
        clip.next = (clip.next + 1) % clip.voices.size();
        voice->stop();
    }
    voice->play();
    ++played_;
}

int QtAudioChannel::LoadedCount() const {
    int n = 0;
    // The first voice speaks for the whole clip, so a clip counts once however many voices it has.
    for (const auto& [name, clip] : clips_)
        n += !failed_.count(name) && !clip.voices.empty() &&
             clip.voices.front()->status() == QSoundEffect::Ready;
    return n;
}

int QtAudioChannel::PlayingCount() const {
    int n = 0;
    for (const auto& [name, clip] : clips_)
        for (const auto& v : clip.voices) n += v->isPlaying();
    return n;
}

void QtAudioChannel::Stop() {
    for (auto& [name, clip] : clips_)
        for (const auto& v : clip.voices) v->stop();
}

}  // namespace mirvo
