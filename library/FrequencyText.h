#pragma once
// The frequency text, one line that holds a program's frequencies with their durations:
//   "[" default "]", then per frequency " " ["(" seconds ") "] frequency ";", then ".".
// And the duration text, the form in which every number of seconds is shown.
#include "library/IntegerText.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

// Seconds, when the editor's default field holds no integer.
inline constexpr int DefaultProgramDuration = 300;
// Seconds, the shortest default or first duration the editor accepts.
inline constexpr int MinimumDuration = 5;

// One frequency as the editor hands it to the writer.
struct TFrequencyEntry {
    QString Frequency;
    int Duration = 0;
};

// One frequency as the reader gives it back to the editor; Id counts from 1.
struct TFrequencyRow {
    int Id = 0;
    QString Frequency;
    int Duration = 0;

    friend bool operator==(const TFrequencyRow&, const TFrequencyRow&) = default;
};
// Takes each row as a reader hands it over.
using TFrequencyRowSink = std::function<void(const TFrequencyRow&)>;

struct TFrequencySummary {
    int Count = 0;
    qint64 TotalSeconds = 0;       // wide, so that no text can overflow the sum
    bool NegativeDuration = false; // some entry lasts less than no time

    friend bool operator==(const TFrequencySummary&, const TFrequencySummary&) = default;
};

// The state that every reader of a frequency text keeps: the buffer, the default duration and the
// pending override (0 is none). Take applies the common rule; readers whose special characters differ
// call the building blocks themselves.
class TFrequencyTextReader {
public:
    // Appends ch to the buffer, then: "[" and "(" empty it, "]" reads the default, ")" the override,
    // ";" ends an entry and gives its duration. Throws TConversionError at "]" or ")".
    std::optional<int> Take(QChar ch);

    void Append(QChar ch) { FBuffer.append(ch); }
    void ClearBuffer() { FBuffer.clear(); }
    const QString& Buffer() const { return FBuffer; }
    // The buffer without its first character (the blank before an entry) and its last one (the ";").
    // A surrogate pair counts as one character here and in ReadDefault's skipFront.
    QString EntryFrequency() const;
    // The integer in the buffer without its first skipFront characters and its last one; empties it.
    void ReadDefault(qsizetype skipFront = 0);
    void ReadOverride();
    // Gives the finished entry's duration (the override unless it is 0, else the default) and drops
    // the override.
    int EndEntry();

    int DefaultDuration() const { return FDefault; }
    int PendingOverride() const { return FOverride; }

private:
    QStringView WithoutEnds(qsizetype skipFront) const;
    int TakeInteger(qsizetype skipFront);

    QString FBuffer;
    int FDefault = 0;
    int FOverride = 0;
};

// True when the text holds a character below U+0020, which no name or frequency may hold.
bool HasControlCharacter(const QString& text);

QString BuildFrequencyText(int defaultDuration, const std::vector<TFrequencyEntry>& entries);

// The rows that the entries stand for under the default: an entry of 0 seconds plays the default, as
// every reader gives it.
std::vector<TFrequencyRow> RowsOfEntries(int defaultDuration, const std::vector<TFrequencyEntry>& entries);
// The first character of a frequency that the readers take as a separator ("[", "]", "(", ")" or
// ";"); none when the frequency reads back as it is written.
std::optional<QChar> FirstSeparator(const QString& frequency);
// The text of BuildFrequencyText, when reading it gives back these rows; none when a frequency holds
// what the readers take as a separator.
std::optional<QString> ReadableFrequencyText(int defaultDuration,
                                             const std::vector<TFrequencyEntry>& entries);

// The characters that end or open a part of a frequency text for its readers.
inline constexpr const char16_t* FrequencyTextSeparators = u"[]();";

// A character of a row's frequency, as a refusal names it; Row counts from 1.
struct TRowCharacter {
    int Row = 0;
    QString Character;

    friend bool operator==(const TRowCharacter&, const TRowCharacter&) = default;
};

// Throws TConversionError at the first "]" or ")" whose inside is not an integer.
std::vector<TFrequencyRow> ReadFrequencyRows(const QString& text);
// Hands each row over as soon as it is read, so the rows before a failure are kept by the caller.
void ReadFrequencyRows(const QString& text, const TFrequencyRowSink& onRow);

TFrequencySummary ParseFrequencyText(const QString& text);

// The words that follow hours, minutes and seconds, used as they are (blanks included).
struct TDurationUnits {
    QString Hours;
    QString Minutes;
    QString Seconds;
};

// The unit words from the language texts' AuxText list (entries 3, 4 and 5); a missing entry is an
// empty word.
TDurationUnits DurationUnitsFromAuxText(const QStringList& auxTextList);

QString FormatDuration(qint64 seconds, const TDurationUnits& units);
QString FormatDuration(qint64 seconds, const QStringList& auxTextList);
