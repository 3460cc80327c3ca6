/*
 * Chooses the assets folder and the generated-art folder separately, each from an ordered list of
 * candidates. The overload with inputs works from them and the disk alone, while the one without
 * arguments fills them from the environment, the program's folder and build-time definitions.
 * Folders beside the program or installed are tested for their contents; environment and build
 * paths are taken as given.
 */
#include "InstallPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace mirvo {

namespace {

QString Env(const char* name) {
    return QString::fromLocal8Bit(qgetenv(name));
}

bool HasLayouts(const QString& dir) {
    return !dir.isEmpty() && QFileInfo(QDir(dir).filePath(QStringLiteral("layouts"))).isDir();
}

bool HasManifest(const QString& dir) {
    return !dir.isEmpty() && QFileInfo::exists(QDir(dir).filePath(QStringLiteral("manifest.json")));
}

}  // namespace

DataDirs FindDataDirs(const DataDirInputs& in) {
    DataDirs out;
    const QDir program(in.programDir);
    const QString beside = program.filePath(QStringLiteral("assets"));
    // For example, /opt/m/bin with ../share/mirvo-teenpatti gives /opt/m/share/mirvo-teenpatti.
    const QString installed =
        in.installedData.isEmpty() ? QString() : QDir::cleanPath(program.filePath(in.installedData));
    const QString installedGenerated = installed.isEmpty() ? QString() : installed + "/generated";
    // Both halves must be present: a share folder with layouts but no manifest.json is passed over
    // for either result.
    const bool isInstalled = HasLayouts(installed) && HasManifest(installedGenerated);

    if (!in.envAssets.isEmpty())
        out.assets = in.envAssets;
    else if (HasLayouts(beside))
        out.assets = beside;
    else if (isInstalled)
        out.assets = installed;
    else
        out.assets = in.buildAssets;

    if (!in.envGenerated.isEmpty())
        out.generated = in.envGenerated;
    else if (isInstalled)
        out.generated = installedGenerated;
    else
        out.generated = in.buildGenerated;
    return out;
}

DataDirs FindDataDirs() {
    DataDirInputs in;
    in.programDir = QCoreApplication::applicationDirPath();
    in.installedData = QStringLiteral(MIRVO_INSTALLED_DATA_DIR);
    in.envAssets = Env("MIRVO_ASSETS_DIR");
    in.envGenerated = Env("MIRVO_GENERATED_ASSETS_DIR");
    in.buildAssets = QStringLiteral(MIRVO_BUILD_ASSETS_DIR);
    in.buildGenerated = QStringLiteral(MIRVO_BUILD_GENERATED_ASSETS_DIR);
    return FindDataDirs(in);
}

}  // namespace mirvo
