#pragma once
// Program files (".kvp"): one program of the editor as an exchange file whose content is the name,
// ": " and the frequency text, in the code page, scrambled with the program-file offset.
#include "library/ExchangeFile.h"
#include "library/FrequencyText.h"
#include "platform/base/CodePage.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

struct TProductSettings;

inline constexpr const char* ProgramFileFilter = "Kavrel Program (*.kvp)";
inline constexpr const char* ProgramFileExtension = ".kvp";

// The settings of the format: a file can only be read with the settings it was written with.
struct TProgramFileFormat {
    TProgramFileScrambler Scrambler{0};
    TCodePage CodePage;

    static TProgramFileFormat FromProduct(const TProductSettings& product);
};

// name + ": " + frequency text in the code page.
QByteArray ProgramFileContent(const QString& name, const QString& frequencyText, const TCodePage& codePage);

// The content of a program's file when the import gives back its rows; none when a character
// missing from the code page or a separator in a frequency or in the name would change what is
// read. The import names the program after the file, so the name inside only has to leave the rows
// alone: a character of it that the code page lacks is written as "?".
std::optional<QByteArray> ReadableProgramFileContent(const QString& name, int defaultDuration,
                                                     const std::vector<TFrequencyEntry>& entries,
                                                     const TCodePage& codePage);

// Why the rows of a program would not come back from its file.
struct TProgramFileRefusal {
    enum TCause {
        MissingFromCodePage, // Character of row Row is not in the code page
        Separator,           // Character of row Row (0: of the name) is read as a separator
        NegativeDuration,    // a duration below 0, which the import refuses
        Other,
    };
    TCause Cause = Other;
    TRowCharacter At;

    friend bool operator==(const TProgramFileRefusal&, const TProgramFileRefusal&) = default;
};
// The first cause that tells why ReadableProgramFileContent gives none, searched row by row.
TProgramFileRefusal ProgramFileRefusalOf(const QString& name, int defaultDuration,
                                         const std::vector<TFrequencyEntry>& entries,
                                         const TCodePage& codePage);

// The file's name without its folder and without its last extension.
QString ProgramNameOfFile(const QString& path);

// The rows of a program file's content. Everything up to the first ":" is the name and is passed
// over; every ":" empties the buffer; "[" is not special, so the default is read from the buffer
// without the ": [" remains in front. Rows are handed over as they are read, so those before a
// failure stay with the caller. Throws TConversionError at a "]" or ")" without an integer or with a
// negative one, and for a frequency that holds a control character.
void ReadProgramFileRows(const QString& content, const TFrequencyRowSink& onRow);
// The rows of a content as the import reads them, all of them or a failure.
std::vector<TFrequencyRow> ProgramFileRows(const QByteArray& content, const TCodePage& codePage);
