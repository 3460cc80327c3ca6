/*
 * Picks one font file for each role from the fonts installed on the machine. FontDirectories
 * builds a list of places to look, from the environment or the usual Linux locations. ChooseFonts
 * indexes the font files below the directories it is given by bare file name, then walks the role
 * table and tries a role's wanted names before its fallbacks. Matching goes by file name alone; no
 * font is opened.
 */
#include "Fonts.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

#include <map>

namespace mirvo::assetgen {

namespace {

struct RoleCandidates {
    const char* role;
    QStringList wanted;     // files of the right script and weight, best first
    QStringList fallbacks;  // stand-ins of another weight or design
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its row order is the order of ChooseFonts' result.
const std::vector<RoleCandidates>& AllRoles() {
    static const std::vector<RoleCandidates> roles = {
        {"latin", {"NotoSans-Regular.ttf", "DejaVuSans.ttf"}, {"LiberationSans-Regular.ttf"}},
        {"latinBold", {"NotoSans-Bold.ttf", "DejaVuSans-Bold.ttf"}, {"LiberationSans-Bold.ttf"}},
        {"latinLight",
         {"NotoSans-Light.ttf", "DejaVuSans-ExtraLight.ttf"},
         {"NotoSans-Regular.ttf", "DejaVuSans.ttf"}},
        {"latinSemiBold", {"NotoSans-SemiBold.ttf"}, {"NotoSans-Bold.ttf", "DejaVuSans-Bold.ttf"}},
        {"serifBold",
         {"NotoSerif-Bold.ttf", "DejaVuSerif-Bold.ttf"},
         {"NotoSans-Bold.ttf", "DejaVuSans-Bold.ttf"}},
        {"display",
         {"NotoSerifDisplay-Bold.ttf", "NotoSerif-Bold.ttf", "DejaVuSerif-Bold.ttf"},
         {"NotoSans-Bold.ttf", "DejaVuSans-Bold.ttf"}},
        {"devanagari",
         {"NotoSansDevanagari-Regular.ttf", "NotoSansDevanagariUI-Regular.ttf", "Lohit-Devanagari.ttf"},
         {"NotoSerifDevanagari-Regular.ttf"}},
        {"devanagariBold",
         {"NotoSansDevanagari-Bold.ttf", "NotoSansDevanagariUI-Bold.ttf"},
         {"NotoSansDevanagari-Regular.ttf", "Lohit-Devanagari.ttf"}},
        {"gujarati",
         {"NotoSansGujarati-Regular.ttf", "NotoSansGujaratiUI-Regular.ttf", "Lohit-Gujarati.ttf"},
         {"NotoSerifGujarati-Regular.ttf", "Rasa-Regular.ttf"}},
        {"gujaratiLight",
         {"NotoSansGujarati-Light.ttf", "NotoSansGujaratiUI-Light.ttf", "Rasa-Light.ttf",
          "NotoSansGujarati-ExtraLight.ttf", "NotoSerifGujarati-Light.ttf"},
         {"NotoSansGujarati-Regular.ttf", "NotoSansGujaratiUI-Regular.ttf", "Lohit-Gujarati.ttf"}},
        {"gujaratiBold",
         {"NotoSansGujarati-Bold.ttf", "NotoSansGujaratiUI-Bold.ttf"},
         {"NotoSerifGujarati-Bold.ttf", "NotoSansGujarati-Regular.ttf", "Lohit-Gujarati.ttf"}},
    };
    return roles;
}

}  // namespace

QStringList FontDirectories() {
    QByteArray env = qgetenv("MIRVO_FONT_DIRS");
    // A set variable replaces the standard directories instead of adding to them. Empty parts are
    // dropped, so "/a::/b" gives two entries.
    if (!env.isEmpty()) return QString::fromLocal8Bit(env).split(':', Qt::SkipEmptyParts);
    QStringList dirs = {"/usr/share/fonts", "/usr/local/share/fonts"};
    QByteArray xdg = qgetenv("XDG_DATA_HOME");
    QString home = QDir::homePath();
    // XDG_DATA_HOME already names the data directory, so only "/fonts" is appended, while the
    // default has to spell out the path from the home directory.
    dirs << (xdg.isEmpty() ? home + "/.local/share/fonts" : QString::fromLocal8Bit(xdg) + "/fonts");
    dirs << home + "/.fonts";
    return dirs;
}

std::vector<FontChoice> ChooseFonts(const QStringList& dirs) {
    // File name -> first absolute path found; directories are walked in sorted order.
    std::map<QString, QString> index;
    for (const QString& dir : dirs) {
        if (!QFileInfo(dir).isDir()) continue;
        QStringList found;
        QDirIterator it(dir, {"*.ttf", "*.otf", "*.ttc"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) found << QFileInfo(it.next()).absoluteFilePath();
        // QDirIterator promises no order; sorting fixes which file wins when one tree holds the
        // same name twice.
        found.sort();
        // emplace leaves an existing key alone, so directories earlier in the list take
        // precedence.
        for (const QString& f : found) index.emplace(QFileInfo(f).fileName(), f);
    }
    std::vector<FontChoice> out;
    for (const RoleCandidates& cand : AllRoles()) {
        FontChoice choice{cand.role, {}, false};
        for (const QString& name : cand.wanted) {
            if (auto it = index.find(name); it != index.end()) {
                choice.path = it->second;
                break;
            }
        }
        // With only NotoSans-Regular.ttf installed, "latinLight" misses both wanted names and
        // takes that file here as a substitute. If the fallbacks miss too, the entry is still
        // returned, with an empty path and substitute false.
        if (choice.path.isEmpty()) {
            for (const QString& name : cand.fallbacks) {
                if (auto it = index.find(name); it != index.end()) {
                    choice.path = it->second;
                    choice.substitute = true;
                    break;
                }
            }
        }
        out.push_back(choice);
    }
    return out;
}

}  // namespace mirvo::assetgen
