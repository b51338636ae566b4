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

// A frequency of a complex file's program that lasts less than no time; no complex holds one.
class TComplexNegativeDuration : public std::range_error {
public:
    TComplexNegativeDuration() : std::range_error("A frequency lasts less than no time") {}
};

// Why no record of a complex file gives a program back as it is.
enum class TComplexRefusal {
    MissingFromCodePage, // Character is not in the code page
    ControlCharacter,    // Character is below U+0020
    NameTooLong,         // the name is beyond its column
    TextTooLong,         // the frequency text is beyond its column
    NegativeDuration,    // a frequency lasts less than no time
    Other,               // none of these; the record reads back otherwise
};

class TComplexProgramNotCarried : public std::runtime_error {
public:
    TComplexProgramNotCarried(const QString& name, TComplexRefusal cause, const QString& character = {})
        : std::runtime_error("A program cannot be written to a complex file: " + name.toStdString()),
          Name(name), Cause(cause), Character(character) {}

    QString Name;
    TComplexRefusal Cause;
    QString Character;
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
// the colon. A row whose stored count and seconds no record gives back (stale or empty columns) is
// written for the count and seconds of its text read on its own, as the import will count them.
// The content is then read back as the import reads it. Throws TDbError,
// TComplexProgramNotCarried for a program that none gives back, with the cause.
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
// control character in a name or text, a bad "#" header, a colon that the name cannot hold;
// TComplexNegativeDuration for a frequency that lasts less than no time (a default of 0 is read as
// the frequency text's readers read it); TComplexRecordTooLong for a name or text beyond the column
// sizes. A complex of any length is read: the limit of a complex's length applies where programs
// are added to the current complex.
void ParseComplexContent(const QString& content,
                         const std::function<void(const TComplexFileProgram&)>& onProgram);
std::vector<TComplexFileProgram> ParseComplexContent(const QString& content);

// The complex name of a file: its name without folder and last extension.
QString ComplexNameOfFile(const QString& path);
// True for a name whose extension is ".kvc" in any letter case.
bool IsComplexFileName(const QString& path);

namespace Complexes {

// Writes the selected user complex to the file chosen in the save dialog, with ".kvc" appended;
// erID33 when it cannot be created; erID39 to erID47 name the program or file name and the cause of
// a refusal; erID32 any other failure. An existing file is replaced only by a complete one. toHex
// makes the file's text.
void ExportSelectedUserComplex(const TComplexesView& view, const TComplexFileFormat& format,
                               const THexWriter& toHex);
// Imports one complex file as a new user complex at the end of the list: wID18 and wID8 refuse the
// name, erID34 a file whose digest does not match, erID48 to erID53 name the cause of another
// refusal, erID35 any other failure. A failed import leaves nothing behind in the user database.
// With namesFile the message begins with a line that names the file (erID54), for files the user
// did not pick one by one.
void ImportComplexFile(const TComplexesView& view, const QString& path, const TComplexFileFormat& format,
                       bool namesFile = false);
// The open dialog, then the import of the chosen file; nothing when it is cancelled.
void ImportChosenComplexFile(const TComplexesView& view, const TComplexFileFormat& format);
// Imports the complex files among the dropped files in their order and passes over the others; each
// file shows its own failures and the next one is still imported.
void ImportDroppedFiles(const TComplexesView& view, const QStringList& files,
                        const TComplexFileFormat& format);

} // namespace Complexes
