#pragma once
// The content of the program database that kavrel-db writes: the sample library shipped with a new
// installation and a large generated library for benchmarks. Plain data, no database access.
#include "core/DatabaseConnections.h"
#include "core/Languages.h"

#include <QString>
#include <QVector>

namespace MakeDb {

// One row of a section table.
struct TSectionRow {
    int Number = 0;
    int Parent = 0;
    int Level = 0;
    QString Name;
    QString Frequencies; // empty for the title and group rows
    int Hidden = 0;      // stored only in the tables of ProtectedSection
};

QString SectionTitle(int section, const TLanguageFacts& language);

// The sample library of one section table: the same rows every run, and the same tree, numbers and
// frequency texts in all three languages.
QVector<TSectionRow> SampleSectionRows(int section, const TLanguageFacts& language);
// A generated library of exactly `programs` programs in the same kinds of groups and sub groups.
QVector<TSectionRow> SyntheticSectionRows(int section, const TLanguageFacts& language, int programs);

} // namespace MakeDb
