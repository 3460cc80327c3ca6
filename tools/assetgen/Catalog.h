/*
 * Collects the generator's work in one Catalog: pictures and sounds are kept as callables that
 * nothing here runs, while animations, roles and lists are plain data keyed by name. The Add
 * functions take the Catalog by reference, so several modules can fill the same one. Names are not
 * checked when they are registered.
 */
#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <vector>

namespace mirvo::assetgen {

constexpr int kSampleRate = 44100;

struct SpriteJob {
    QString name;
    QString family;
    std::function<QImage()> draw;
};

struct SoundJob {
    QString name;
    std::function<std::vector<float>()> synth;  // mono samples in [-1, 1] at kSampleRate
};

struct Animation {
    QString state;
    QStringList frames;
    double fps = 8;
    bool loop = false;
};

// Everything the generator makes, registered by the family modules before anything is drawn.
class Catalog {
  public:
    // Appends without looking for an equal name, so duplicates stay, in registration order. The
    // braces fill SpriteJob by position and depend on its field order.
    void Sprite(const QString& name, const QString& family, std::function<QImage()> draw) {
        sprites.push_back({name, family, std::move(draw)});
    }
    void Sound(const QString& name, std::function<std::vector<float>()> synth) {
        sounds.push_back({name, std::move(synth)});
    }
    void Anim(const QString& state, const QStringList& frames, double fps, bool loop) {
        animations.push_back({state, frames, fps, loop});
    }
    // A field of the screens that should show this picture.
    void Role(const QString& field, const QString& sprite) { roles[field] = sprite; }
    // Unlike the vectors, a map entry is replaced when the same key is registered again.
    void List(const QString& listName, const QStringList& names) { lists[listName] = names; }

    std::vector<SpriteJob> sprites;
    std::vector<SoundJob> sounds;
    std::vector<Animation> animations;
    std::map<QString, QString> roles;
    std::map<QString, QStringList> lists;
};

void AddCards(Catalog& c);
void AddTables(Catalog& c);
void AddChips(Catalog& c);
void AddAvatars(Catalog& c);
void AddDealer(Catalog& c);
void AddUi(Catalog& c);
void AddSounds(Catalog& c);

}  // namespace mirvo::assetgen
