/*
 * Reads and writes program frequency text of the form "[default] (override) frequency;
 * frequency;." one character at a time. TFrequencyTextReader fills a buffer: "[" and "(" empty it,
 * "]" and ")" read it as an integer, and ";" returns the entry's duration while the frequency is
 * still in the buffer. ReadFrequencyRows takes that frequency and clears the buffer, whereas
 * ParseFrequencyText only totals the entries. BuildFrequencyText writes the same layout, and
 * ReadableFrequencyText keeps a text only if reading it back gives the same rows. FormatDuration
 * renders seconds with unit words from the language list.
 */
#include "library/FrequencyText.h"

std::optional<int> TFrequencyTextReader::Take(QChar ch) {
    Append(ch);
    switch (ch.unicode()) {
    case u'[':
    case u'(':
        ClearBuffer();
        break;
    case u']':
        ReadDefault();
        break;
    case u')':
        ReadOverride();
        break;
    case u';':
        return EndEntry();
    default:
        break;
    }
    return std::nullopt;
}

QStringView TFrequencyTextReader::WithoutEnds(qsizetype skipFront) const {
    const QStringView buffer(FBuffer);
    // Characters, not code units, are dropped, so a letter outside the basic plane goes as a whole.
    qsizetype start = 0;
    // Example for the buffer " 7.83;" with skipFront 1: start becomes 1 and end is 5, which gives
    // "7.83".
    for (qsizetype i = 0; i < skipFront && start < buffer.size(); ++i)
        start +=
            buffer[start].isHighSurrogate() && start + 1 < buffer.size() && buffer[start + 1].isLowSurrogate()
                ? 2
                : 1;
    // The last character is the closing one that made the reader look at the buffer; it is never a pair.
    const qsizetype end = buffer.size() - 1;
    // A buffer holding only ";" gives start 1 and end 0, so an empty frequency comes out as the
    // empty text.
    return start < end ? buffer.mid(start, end - start) : QStringView();
}

QString TFrequencyTextReader::EntryFrequency() const {
    return WithoutEnds(1).toString();
}

// Empties the buffer after reading, so the frequency that follows "]" or ")" starts afresh.
int TFrequencyTextReader::TakeInteger(qsizetype skipFront) {
    const int value = StrToIntStrict(WithoutEnds(skipFront));
    FBuffer.clear();
    return value;
}

void TFrequencyTextReader::ReadDefault(qsizetype skipFront) {
    FDefault = TakeInteger(skipFront);
}

void TFrequencyTextReader::ReadOverride() {
    FOverride = TakeInteger(0);
}

int TFrequencyTextReader::EndEntry() {
    // An override of 0 counts as none, so "(0)" reads back as the default duration; the override
    // holds for one entry only.
    const int duration = FOverride != 0 ? FOverride : FDefault;
    FOverride = 0;
    return duration;
}

// Looks at UTF-16 code units below U+0020, which are all control characters.
bool HasControlCharacter(const QString& text) {
    for (const QChar ch : text)
        if (ch.unicode() < u' ')
            return true;
    return false;
}

QString BuildFrequencyText(int defaultDuration, const std::vector<TFrequencyEntry>& entries) {
    QString text = "[" + QString::number(defaultDuration) + "]";
    for (const TFrequencyEntry& entry : entries) {
        text += ' ';
        // Durations equal to the default are written without an override, so [10] with 7.83 for 10
        // and 3 for 5 gives "[10] 7.83; (5) 3;.".
        if (entry.Duration != defaultDuration)
            text += "(" + QString::number(entry.Duration) + ") ";
        text += entry.Frequency + ';';
    }
    return text + '.';
}

// IDs run from 1 in the order of the entries, and a duration of 0 becomes the default, just as the
// reader resolves it.
std::vector<TFrequencyRow> RowsOfEntries(int defaultDuration, const std::vector<TFrequencyEntry>& entries) {
    std::vector<TFrequencyRow> rows;
    rows.reserve(entries.size());
    for (const TFrequencyEntry& entry : entries)
        rows.push_back(
            {int(rows.size()) + 1, entry.Frequency, entry.Duration != 0 ? entry.Duration : defaultDuration});
    return rows;
}

std::optional<QChar> FirstSeparator(const QString& frequency) {
    for (const QChar ch : frequency)
        if (QStringView(FrequencyTextSeparators).contains(ch))
            return ch;
    return std::nullopt;
}

// Round-trips the text: a frequency holding ";" would be read back as two rows, and any mismatch
// or conversion error while reading it back gives none.
std::optional<QString> ReadableFrequencyText(int defaultDuration,
                                             const std::vector<TFrequencyEntry>& entries) {
    QString text = BuildFrequencyText(defaultDuration, entries);
    try {
        if (ReadFrequencyRows(text) == RowsOfEntries(defaultDuration, entries))
            return text;
    } catch (const TConversionError&) {
    }
    return std::nullopt;
}

void ReadFrequencyRows(const QString& text, const TFrequencyRowSink& onRow) {
    TFrequencyTextReader reader;
    int nextId = 1;
    for (const QChar ch : text) {
        if (const std::optional<int> duration = reader.Take(ch)) {
            // EntryFrequency drops the blank written before each frequency and the closing ";".
            onRow(TFrequencyRow{nextId++, reader.EntryFrequency(), *duration});
            reader.ClearBuffer();
        }
    }
}

std::vector<TFrequencyRow> ReadFrequencyRows(const QString& text) {
    std::vector<TFrequencyRow> rows;
    ReadFrequencyRows(text, [&rows](const TFrequencyRow& row) { rows.push_back(row); });
    return rows;
}

TFrequencySummary ParseFrequencyText(const QString& text) {
    TFrequencySummary summary;
    TFrequencyTextReader reader;
    // The buffer is left as it is at ";": only "]" and ")" read it, and they follow an emptying "[" or "(".
    for (const QChar ch : text) {
        if (const std::optional<int> duration = reader.Take(ch)) {
            ++summary.Count;
            summary.TotalSeconds += *duration;
            summary.NegativeDuration |= *duration < 0;
        }
    }
    return summary;
}

// Takes entries 3, 4 and 5 of the list for hours, minutes and seconds; a list that is too short
// leaves a unit empty.
TDurationUnits DurationUnitsFromAuxText(const QStringList& auxTextList) {
    const auto word = [&auxTextList](qsizetype index) {
        return index < auxTextList.size() ? auxTextList[index] : QString();
    };
    return TDurationUnits{word(3), word(4), word(5)};
}

// Minutes always appear, hours and seconds only when they are not 0: 3725 gives "1", hours, " 2",
// minutes, " 5", seconds, and 3600 gives "1", hours, " 0", minutes.
QString FormatDuration(qint64 seconds, const TDurationUnits& units) {
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds % 3600 / 60;
    const qint64 rest = seconds % 60;
    QString text;
    if (hours != 0)
        text += QString::number(hours) + units.Hours + ' ';
    text += QString::number(minutes) + units.Minutes;
    if (rest != 0)
        text += ' ' + QString::number(rest) + units.Seconds;
    return text;
}

QString FormatDuration(qint64 seconds, const QStringList& auxTextList) {
    return FormatDuration(seconds, DurationUnitsFromAuxText(auxTextList));
}
