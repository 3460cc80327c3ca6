#pragma once

#include <QString>
#include <QStringList>

#include <vector>

namespace mirvo::assetgen {

struct FontChoice {
    QString role;
    QString path;     // empty when nothing suitable is installed
    bool substitute;  // true when a fallback face stands in for the preferred weight
};

// Font directories searched: MIRVO_FONT_DIRS (colon separated) if set, else the standard ones.
QStringList FontDirectories();
std::vector<FontChoice> ChooseFonts(const QStringList& dirs);

}  // namespace mirvo::assetgen
