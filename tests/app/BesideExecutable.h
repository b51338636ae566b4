#pragma once
// The files the build puts beside the program (language files, help pages, product settings),
// copied into the executable folder of a test or benchmark.
#include <QDir>
#include <QFile>
#include <QString>

inline void CopyFilesBesideExecutable(const QDir& exeDir) {
    for (const QString& folder : {QString("languages"), QString("help")}) {
        exeDir.mkpath(folder);
        const QDir source(QString(KAVREL_BIN_DIR) + "/" + folder);
        for (const QString& file : source.entryList(QDir::Files))
            QFile::copy(source.filePath(file), exeDir.filePath(folder + "/" + file));
    }
    QFile::copy(QString(KAVREL_BIN_DIR) + "/product.ini", exeDir.filePath("product.ini"));
}
