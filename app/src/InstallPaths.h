#pragma once

#include <QString>

namespace mirvo {

// Where the program finds its data. An installed program keeps it in <prefix>/share/mirvo-teenpatti, found
// from its own folder <prefix>/bin; a program of the build tree uses the source's assets and the build's
// generated ones. Either can be overridden by MIRVO_ASSETS_DIR and MIRVO_GENERATED_ASSETS_DIR.
struct DataDirs {
    QString assets;     // config/, data/, lang/, layouts/
    QString generated;  // the asset generator's output: sprites/, sounds/, manifest.json, fonts.json
};

struct DataDirInputs {
    QString programDir;      // the folder of the running program
    QString installedData;   // the share folder relative to programDir ("../share/mirvo-teenpatti")
    QString envAssets;       // MIRVO_ASSETS_DIR, when set
    QString envGenerated;    // MIRVO_GENERATED_ASSETS_DIR, when set
    QString buildAssets;     // the source tree's assets/
    QString buildGenerated;  // the build tree's generated assets
};

// The first of: the environment, an assets/ folder beside the program, the installed share folder (when it
// holds layouts/, and generated/ with a manifest.json), the build's folders.
DataDirs FindDataDirs(const DataDirInputs& in);

// The same for the running program, with the folders this build was configured with.
DataDirs FindDataDirs();

}  // namespace mirvo
