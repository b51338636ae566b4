#pragma once
// Complex files (".kvc"): one user complex as an exchange file. The content is the complex's
// program records one after the other, each the hidden flag, the name, ": " and the frequency text,
// in the code page, scrambled by the rotation schedule of complex files. The complex's name is the
// file's name.
#include "core/UserDatabase.h"
#include "library/ExchangeFile.h"
#include "library/FrequencyText.h"
#include "platform/base/CodePage.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

class TDbQuery;
struct TComplexesView;
struct TProductSettings;

inline constexpr const char* ComplexFileFilter = "Kavrel Complex (*.kvc)";
inline constexpr const char* ComplexFileExtension = ".kvc";
// Begins a record that gives the lengths of its name and text, so that they may hold any character;
// records as earlier versions wrote them begin with a digit or a sign.
inline constexpr char16_t ComplexRecordEscape = u'#';
// The declared sizes of a complex table's text columns; an imported program beyond them is refused.
inline constexpr qsizetype MaxProgramNameLength = 300;
inline constexpr qsizetype MaxFrequencyTextLength = 5000;

// The settings of the format: a file can only be read with the settings it was written with.
struct TComplexFileFormat {
    TComplexFileScrambler Scrambler{{}};
    TCodePage CodePage;

    static TComplexFileFormat FromProduct(const TProductSettings& product);
};

// One program as a complex file carries it, with its count and seconds as the reader computed them:
// a row of a complex table.
using TComplexFileProgram = TComplexRow;

// A program record that would not fit the complex table's columns.
class TComplexRecordTooLong : public std::length_error {
public:
    TComplexRecordTooLong() : std::length_error("A program of the complex file is too long") {}
};

// A program that no record of a complex file gives back as it is (a character the code page lacks,
// a control character, a duration that the import refuses).
class TComplexProgramNotCarried : public std::runtime_error {
public:
    explicit TComplexProgramNotCarried(const QString& name)
        : std::runtime_error("A program cannot be written to a complex file: " + name.toStdString()) {}
};

// A complex longer than a complex may last (MaxComplexDuration).
class TComplexTooLong : public std::length_error {
public:
    TComplexTooLong() : std::length_error("The complex is longer than a complex may be") {}
};

// The record of one program: hidden flag, name, ": " and frequency text, in the code page.
QByteArray ComplexProgramRecord(qint64 hidden, const QString& name, const QString& frequencies,
                                const TCodePage& codePage);
// The same program with the lengths: "#" hidden "," name length "," text length ":" name text.
QByteArray EscapedComplexProgramRecord(qint64 hidden, const QString& name, const QString& frequencies,
                                       const TCodePage& codePage);
// The records of the rows of Complex<complexId> with a frequency text, in position order: each
// program in the plain record when that reads back unchanged (hidden flag, name, text, count and
// seconds), else in the record with the lengths, else in the plain record without the blank after
// the colon. The content is then read back as the import reads
// it. Throws TDbError, TComplexProgramNotCarried for a program that neither gives back, or what
// ReadComplexContent throws for a content that the import refuses.
QByteArray BuildComplexContent(TDbQuery& query, int complexId, const TCodePage& codePage);

// Reads the records of a content and hands each finished one over at once, so the caller keeps those
// before a failure. A record begins with its hidden digit and name up to the first ":"; within it,
// "[", "]", "(", ")" and ";" rebuild the frequency text as the reader of frequency texts does, and the
// count and seconds follow from them. A "." ends the record where no entry is open (right after the
// colon, "]", ")", "(", "[" or ";"); inside an entry it is a decimal point of the frequency. A ":"
// before the record's first "[" belongs to the name, one after it to a frequency; one that follows a
// "(", ")" or ";" of the record, or is not followed by a blank where the text begins, is refused
// (the record cannot be read as written). The default and a
// pending override carry on into the next record. A record that begins with "#" gives its hidden
// flag and the lengths of its name and text, which follow as they are. Bytes after the last record
// are not read.
// Throws TConversionError for a hidden flag that is no digit, a "]" or ")" without an integer, a
// default below 1 or an override below 0, a control character in a name or text, a bad "#" header,
// a colon that the name cannot hold;
// TComplexRecordTooLong for a name or text beyond the column sizes.
void ParseComplexContent(const QString& content,
                         const std::function<void(const TComplexFileProgram&)>& onProgram);
std::vector<TComplexFileProgram> ParseComplexContent(const QString& content);

// The programs of a content as the import takes them: ParseComplexContent, and TComplexTooLong for
// programs that together last longer than MaxComplexDuration.
std::vector<TComplexFileProgram> ReadComplexContent(const QString& content);

// The complex name of a file: its name without folder and last extension.
QString ComplexNameOfFile(const QString& path);
// True for a name whose extension is ".kvc" in any letter case.
bool IsComplexFileName(const QString& path);

namespace Complexes {

// Writes the selected user complex to the file chosen in the save dialog, with ".kvc" appended;
// erID33 when it cannot be created, erID32 for a content that does not fit or any other failure.
// An existing file is replaced only by a complete one. toHex makes the file's text.
void ExportSelectedUserComplex(const TComplexesView& view, const TComplexFileFormat& format,
                               const THexWriter& toHex);
// Imports one complex file as a new user complex at the end of the list: wID18 and wID8 refuse the
// name, erID34 a file whose digest does not match, erID35 any other failure. A failed import leaves
// nothing behind in the user database.
void ImportComplexFile(const TComplexesView& view, const QString& path, const TComplexFileFormat& format);
// The open dialog, then the import of the chosen file; nothing when it is cancelled.
void ImportChosenComplexFile(const TComplexesView& view, const TComplexFileFormat& format);
// Imports the complex files among the dropped files in their order and passes over the others; each
// file shows its own failures and the next one is still imported.
void ImportDroppedFiles(const TComplexesView& view, const QStringList& files,
                        const TComplexFileFormat& format);

} // namespace Complexes
