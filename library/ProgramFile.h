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

// The content of a program's file when the import gives back its name (in front of the text) and its
// rows; none when a character is missing from the code page or a separator in the name or a
// frequency would change what is read.
std::optional<QByteArray> ReadableProgramFileContent(const QString& name, int defaultDuration,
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
