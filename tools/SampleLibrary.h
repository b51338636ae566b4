#pragma once
// The content of the program database that kavrel-db writes: the sample library shipped with a new
// installation and a large generated library for benchmarks. Plain data, no database access.
#include <QPair>
#include <QString>
#include <QVector>

namespace MakeDb {

enum class TLanguage { En, Ua, Ru };

inline constexpr int SectionCount = 3;
inline constexpr TLanguage AllLanguages[] = {TLanguage::En, TLanguage::Ua, TLanguage::Ru};
// Only the tables of this section have the column fHidden. Sections are numbered here as in the table
// names, from 1; the window's section list counts its entries from 0 and shows this one as entry 2.
inline constexpr int ProtectedSection = 3;

// Row kinds by fLevel.
enum : int {
    LevelTitle = 0,
    LevelTopGroup = 1,
    LevelSubGroup = 2,
    LevelTopProgram = 3,
    LevelGroupProgram = 4,
    LevelSubGroupProgram = 5,
};

// One row of a section table.
struct TSectionRow {
    int Number = 0;
    int Parent = 0;
    int Level = 0;
    QString Name;
    QString Frequencies; // empty for the title and group rows
    int Hidden = 0;      // stored only in the tables of ProtectedSection
};

QString LanguageSuffix(TLanguage language); // "En", "Ua", "Ru"
// "Section" + section (1 to 3) + suffix, e.g. "Section2Ua".
QString SectionTableName(int section, TLanguage language);
QString SectionTitle(int section, TLanguage language);

// The sample library of one section table: the same rows every run, and the same tree, numbers and
// frequency texts in all three languages.
QVector<TSectionRow> SampleSectionRows(int section, TLanguage language);
// A generated library of exactly `programs` programs in the same kinds of groups and sub groups.
QVector<TSectionRow> SyntheticSectionRows(int section, TLanguage language, int programs);

// A frequency text as the program editor writes it: "[" default "]", then for every frequency " ",
// "(" seconds ") " when its seconds differ from the default, the frequency and ";", and a final ".".
QString BuildFrequencyText(int defaultSeconds, const QVector<QPair<QString, int>>& rows);

} // namespace MakeDb
