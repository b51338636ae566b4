#pragma once
// Where the program finds its files: settings, product settings, language files and help pages
// beside the executable; databases and images relative to the current folder.
#include <QString>

QString ExecutableFilePath();
QString ExecutableDir(); // with a trailing separator
QString BesideExecutable(const QString& relativePath);
// Points the program at another executable folder (tests).
void SetExecutableFilePath(const QString& path);
