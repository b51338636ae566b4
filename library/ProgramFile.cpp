#include "library/ProgramFile.h"

#include "core/ProductSettings.h"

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
    const QString prefix = name + ": ";
    QByteArray content = ProgramFileContent(name, BuildFrequencyText(defaultDuration, entries), codePage);
    try {
        if (codePage.ToUnicode(content).startsWith(prefix) &&
            ProgramFileRows(content, codePage) == RowsOfEntries(defaultDuration, entries))
            return content;
    } catch (const TConversionError&) {
    }
    return std::nullopt;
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
            reader.ReadDefault(2);
            if (reader.DefaultDuration() < 0)
                throw TConversionError(QString::number(reader.DefaultDuration()));
            break;
        case u';': {
            const QString frequency = reader.EntryFrequency();
            if (HasControlCharacter(frequency))
                throw TConversionError(frequency);
            onRow(TFrequencyRow{++rowNumber, frequency, reader.EndEntry()});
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
    ReadProgramFileRows(codePage.ToUnicode(content),
                        [&rows](const TFrequencyRow& row) { rows.push_back(row); });
    return rows;
}
