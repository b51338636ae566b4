#include "library/ProgramFile.h"

#include "app/ProductSettings.h"

TProgramFileFormat TProgramFileFormat::FromProduct(const TProductSettings& product) {
    // The offset is one byte; a larger setting wraps like the sum it is added in.
    return {TProgramFileScrambler(static_cast<quint8>(product.ProgramFileOffset & 0xFF)),
            TCodePage(product.CodePage)};
}

QByteArray ProgramFileContent(const QString& name, const QString& frequencyText, const TCodePage& codePage) {
    return codePage.FromUnicode(name + ": " + frequencyText);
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
            break;
        case u']':
            reader.ReadDefault(2);
            break;
        case u';': {
            const QString frequency = reader.EntryFrequency();
            onRow(TFrequencyRow{++rowNumber, frequency, reader.EndEntry()});
            reader.ClearBuffer();
            break;
        }
        default:
            break;
        }
    }
}
