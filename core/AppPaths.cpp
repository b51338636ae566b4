/*
 * Resolves the executable's path, its folder and files beside it, all from one path that can be
 * overridden.
 */
#include "core/AppPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {
QString& OverriddenPath() {
    static QString path;
    return path;
}
} // namespace

QString ExecutableFilePath() {
    // An empty override counts as none, so setting an empty path through SetExecutableFilePath
    // goes back to the real executable.
    return OverriddenPath().isEmpty() ? QCoreApplication::applicationFilePath() : OverriddenPath();
}

QString ExecutableDir() {
    return QFileInfo(ExecutableFilePath()).absolutePath() + QDir::separator();
}

QString BesideExecutable(const QString& relativePath) {
    return ExecutableDir() + relativePath;
}

void SetExecutableFilePath(const QString& path) {
    OverriddenPath() = path;
}
