/*
 * Writes one program as its name, ": " and the frequency text in a code page, and reads such
 * content back with a reader of its own, in which every colon empties the buffer and "[" is an
 * ordinary character. ReadableProgramFileContent keeps the written content only when
 * ProgramFileRows gives back the rows RowsOfEntries expects, and ProgramFileRefusalOf names the
 * first reason it would not.
 */
#include "library/ProgramFile.h"

#include "core/ProductSettings.h"

#include <algorithm>

TProgramFileFormat TProgramFileFormat::FromProduct(const TProductSettings& product) {
    // The offset is one byte; a larger setting wraps like the sum it is added in.
    return {TProgramFileScrambler(static_cast<quint8>(product.ProgramFileOffset & 0xFF)),
            TCodePage(product.CodePage)};
}

QByteArray ProgramFileContent(const QString& name, const QString& frequencyText, const TCodePage& codePage) {
    return codePage.FromUnicode(name + ": " + frequencyText);
}

std::optional<QByteArray> ReadableProgramFileContent(const QString& name, int defaultDuration,
                                                     const std::vector<TFrequencyEntry>& entries,
                                                     const TCodePage& codePage) {
    QByteArray content = ProgramFileContent(name, BuildFrequencyText(defaultDuration, entries), codePage);
    try {
        // The content is read back the way the import reads it, so whatever the code page or a
        // separator changes shows up as unequal rows, and a reading that throws counts as not
        // readable.
        if (ProgramFileRows(content, codePage) == RowsOfEntries(defaultDuration, entries))
            return content;
    } catch (const TConversionError&) {
    }
    return std::nullopt;
}

TProgramFileRefusal ProgramFileRefusalOf(const QString& name, int defaultDuration,
                                         const std::vector<TFrequencyEntry>& entries,
                                         const TCodePage& codePage) {
    using T = TProgramFileRefusal;
    // The program-file reader takes every ":" as a separator too, but "[" as a character.
    constexpr QStringView separators = u"]();:";
    // Rows are checked in order and, within a row, the code page comes before the characters, so a
    // row with both faults is reported as missing from the code page; control characters are
    // reported as separators.
    for (size_t row = 0; row < entries.size(); ++row) {
        const QString& frequency = entries[row].Frequency;
        const QString missing = codePage.FirstMissingCharacter(frequency);
        if (!missing.isEmpty())
            return {T::MissingFromCodePage, {int(row) + 1, missing}};
        for (const QChar ch : frequency)
            if (ch.unicode() < u' ' || separators.contains(ch))
                return {T::Separator, {int(row) + 1, QString(ch)}};
    }
    // Up to its first colon the name is passed over; after it, its characters are read as rows.
    const qsizetype colon = name.indexOf(u':');
    // Colons are left out of the name's check: the ": " written after the name empties the buffer
    // again, so a colon in the name leaves nothing behind. A name without a colon is passed over
    // whole.
    if (colon >= 0)
        for (const QChar ch : QStringView(name).mid(colon + 1))
            if (separators.left(4).contains(ch))
                return {T::Separator, {0, QString(ch)}};
    if (defaultDuration < 0 ||
        std::any_of(entries.begin(), entries.end(), [](const TFrequencyEntry& e) { return e.Duration < 0; }))
        return {T::NegativeDuration, {}};
    return {};
}

QString ProgramNameOfFile(const QString& path) {
    const qsizetype slash = path.lastIndexOf('/');
    const QString fileName = path.mid(slash + 1);
    const qsizetype dot = fileName.lastIndexOf('.');
    return dot < 0 ? fileName : fileName.left(dot);
}

void ReadProgramFileRows(const QString& content, const TFrequencyRowSink& onRow) {
    TFrequencyTextReader reader;
    bool namePassed = false;
    int rowNumber = 0;
    for (const QChar ch : content) {
        reader.Append(ch);
        if (ch == u':') {
            reader.ClearBuffer();
            namePassed = true;
            continue;
        }
        if (!namePassed)
            continue;
        switch (ch.unicode()) {
        case u'(':
            reader.ClearBuffer();
            break;
        case u')':
            reader.ReadOverride();
            if (reader.PendingOverride() < 0)
                throw TConversionError(QString::number(reader.PendingOverride()));
            break;
        case u']':
            // After ": " the buffer holds " [300]" at the "]", so skipping two characters and
            // dropping the last one leaves "300".
            reader.ReadDefault(2);
            if (reader.DefaultDuration() < 0)
                throw TConversionError(QString::number(reader.DefaultDuration()));
            break;
        case u';': {
            const QString frequency = reader.EntryFrequency();
            if (HasControlCharacter(frequency))
                throw TConversionError(frequency);
            onRow(TFrequencyRow{++rowNumber, frequency, reader.EndEntry()});
            // Emptied so that the next entry starts with its blank; the "." that ends the text
            // stays in the buffer and is never read.
            reader.ClearBuffer();
            break;
        }
        default:
            break;
        }
    }
}

std::vector<TFrequencyRow> ProgramFileRows(const QByteArray& content, const TCodePage& codePage) {
    std::vector<TFrequencyRow> rows;
    // The rows come back only when the whole content reads; an exception leaves this function and
    // the collected rows with it.
    ReadProgramFileRows(codePage.ToUnicode(content),
                        [&rows](const TFrequencyRow& row) { rows.push_back(row); });
    return rows;
}
