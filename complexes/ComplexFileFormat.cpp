#include "complexes/ComplexFile.h"

#include "core/ProductSettings.h"
#include "core/UserDatabase.h"
#include "library/IntegerText.h"
#include "platform/database/DbConnection.h"

#include <limits>
#include <optional>
#include <utility>

TComplexFileFormat TComplexFileFormat::FromProduct(const TProductSettings& product) {
    return {TComplexFileScrambler(TComplexFileScrambler::ParseSchedule(product.ComplexFileRotation)),
            TCodePage(product.CodePage)};
}

QByteArray ComplexProgramRecord(qint64 hidden, const QString& name, const QString& frequencies,
                                const TCodePage& codePage) {
    return codePage.FromUnicode(QString::number(hidden) + name + ": " + frequencies);
}

QByteArray EscapedComplexProgramRecord(qint64 hidden, const QString& name, const QString& frequencies,
                                       const TCodePage& codePage) {
    return codePage.FromUnicode(QString("%1%2,%3,%4:")
                                    .arg(QChar(ComplexRecordEscape))
                                    .arg(hidden)
                                    .arg(name.size())
                                    .arg(frequencies.size()) +
                                name + frequencies);
}

namespace {

// Reads the content one character at a time and gives each program as its record ends.
class TComplexContentReader {
public:
    std::optional<TComplexFileProgram> Take(QChar ch) {
        if (FMode == TMode::Header)
            return TakeHeader(ch);
        if (FMode == TMode::Body)
            return TakeBody(ch);
        if (ch == ComplexRecordEscape && !FInRecord && FReader.Buffer().isEmpty()) {
            FMode = TMode::Header;
            return std::nullopt;
        }
        return TakeRecordCharacter(ch);
    }

    // True between two records, where a record of either form may begin.
    bool BetweenRecords() const {
        return FMode == TMode::Records && !FInRecord && FReader.Buffer().isEmpty();
    }

private:
    enum class TMode { Records, Header, Body };

    std::optional<TComplexFileProgram> TakeRecordCharacter(QChar ch) {
        FReader.Append(ch);
        const QString& buffer = FReader.Buffer();
        if (ch == u':' && !FBracketSeen) {
            if (!FInRecord) {
                FProgram.Hidden = StrToIntStrict(QStringView(buffer).left(1));
                FProgram.Name = buffer.mid(1, buffer.size() - 2);
                FInRecord = true;
            } else if (FTextBegun) {
                // What came before it was already read as the text: no name holds it as written.
                // (After the first "]" a colon is a frequency's.)
                throw TConversionError(buffer);
            } else {
                // The writer puts the text's "[" right after the name's colon, so a colon before
                // it is one of the name's own.
                FProgram.Name += ':' + buffer.left(buffer.size() - 1);
                FNameContinued = true;
            }
            FReader.ClearBuffer();
            return std::nullopt;
        }
        if (!FInRecord)
            return std::nullopt;
        const bool endsRecord = ch == u'.' && buffer.size() == 1;
        if (ch == u'(' || ch == u')' || ch == u';' || ch == u'[' || endsRecord) {
            // The writer follows a name's last colon with a blank; without it the colon was no
            // part of the name.
            if (FNameContinued && !FTextBegun && !buffer.startsWith(u' '))
                throw TConversionError(buffer);
            FTextBegun = true;
        }
        switch (ch.unicode()) {
        case u'(':
        case u'[':
            FReader.ClearBuffer();
            break;
        case u')':
            FProgram.Frequencies += " (" + buffer;
            FReader.ReadOverride();
            break;
        case u']':
            FProgram.Frequencies += (FBracketSeen ? " [" : "[") + buffer;
            FBracketSeen = true;
            FReader.ReadDefault();
            break;
        case u';':
            FProgram.Frequencies += buffer;
            FProgram.Seconds += CheckedDuration(FReader.EndEntry());
            ++FProgram.FrequencyCount;
            FReader.ClearBuffer();
            break;
        case u'.': {
            // Inside an entry the point belongs to the frequency, as in 7.83.
            if (!endsRecord)
                break;
            FProgram.Frequencies += '.';
            FReader.ClearBuffer();
            FInRecord = false;
            FBracketSeen = false;
            FTextBegun = false;
            FNameContinued = false;
            return Finish(std::exchange(FProgram, TComplexFileProgram()));
        }
        default:
            break;
        }
        return std::nullopt;
    }

    // "#" hidden "," name length "," text length ":" — then the name and the text as they are.
    std::optional<TComplexFileProgram> TakeHeader(QChar ch) {
        if (ch != u':') {
            FHeader += ch;
            if (FHeader.size() > MaxEscapeHeaderLength)
                throw TConversionError(FHeader);
            return std::nullopt;
        }
        const QStringList parts = FHeader.split(u',');
        if (parts.size() != 3)
            throw TConversionError(FHeader);
        FEscaped = TComplexFileProgram();
        FEscaped.Hidden = StrToIntStrict(parts[0]);
        FNameLength = StrToIntStrict(parts[1]);
        FTextLength = StrToIntStrict(parts[2]);
        if (FNameLength < 0 || FTextLength < 1)
            throw TConversionError(FHeader);
        if (FNameLength > MaxProgramNameLength || FTextLength > MaxFrequencyTextLength)
            throw TComplexRecordTooLong();
        FHeader.clear();
        FBody.clear();
        FMode = TMode::Body;
        return std::nullopt;
    }

    std::optional<TComplexFileProgram> TakeBody(QChar ch) {
        FBody += ch;
        if (FBody.size() < FNameLength + FTextLength)
            return std::nullopt;
        FMode = TMode::Records;
        FEscaped.Name = FBody.left(FNameLength);
        FEscaped.Frequencies = FBody.mid(FNameLength);
        // The text is read by the rule of every frequency text; the default and override of the
        // records around it are its own.
        TFrequencyTextReader reader;
        for (const QChar c : FEscaped.Frequencies) {
            if (const std::optional<int> duration = reader.Take(c)) {
                ++FEscaped.FrequencyCount;
                FEscaped.Seconds += CheckedDuration(*duration);
            }
        }
        return Finish(FEscaped);
    }

    // No entry lasts less than no time, as no complex takes one; a default of 0 is a default as
    // any other.
    static int CheckedDuration(int duration) {
        if (duration < 0)
            throw TComplexNegativeDuration();
        return duration;
    }

    TComplexFileProgram Finish(TComplexFileProgram program) {
        if (program.Name.size() > MaxProgramNameLength || program.Frequencies.size() > MaxFrequencyTextLength)
            throw TComplexRecordTooLong();
        if (HasControlCharacter(program.Name) || HasControlCharacter(program.Frequencies))
            throw TConversionError(program.Name);
        program.Position = FPosition++;
        return program;
    }

    static constexpr qsizetype MaxEscapeHeaderLength = 40;

    TFrequencyTextReader FReader; // the accumulator, the default and the pending override
    bool FInRecord = false;
    bool FBracketSeen = false;
    bool FTextBegun = false;     // a "[", "(", ")" or ";" of the record was read
    bool FNameContinued = false; // a second colon of the record went to the name
    TComplexFileProgram FProgram;
    int FPosition = 0;
    TMode FMode = TMode::Records;
    QString FHeader;
    QString FBody;
    qsizetype FNameLength = 0;
    qsizetype FTextLength = 0;
    TComplexFileProgram FEscaped;
};

} // namespace

namespace {

// Why a program comes back from no record, as far as one cause tells it.
TComplexProgramNotCarried RefusalOf(const TComplexFileProgram& program, const TCodePage& codePage) {
    for (const QString& part : {program.Name, program.Frequencies}) {
        const QString missing = codePage.FirstMissingCharacter(part);
        if (!missing.isEmpty())
            return {program.Name, TComplexRefusal::MissingFromCodePage, missing};
    }
    for (const QString& part : {program.Name, program.Frequencies})
        for (const QChar ch : part)
            if (ch.unicode() < u' ')
                return {program.Name, TComplexRefusal::ControlCharacter, QString(ch)};
    if (program.Name.size() > MaxProgramNameLength)
        return {program.Name, TComplexRefusal::NameTooLong};
    if (program.Frequencies.size() > MaxFrequencyTextLength)
        return {program.Name, TComplexRefusal::TextTooLong};
    try {
        if (ParseFrequencyText(program.Frequencies).NegativeDuration)
            return {program.Name, TComplexRefusal::NegativeDuration};
    } catch (const TConversionError&) {
    }
    return {program.Name, TComplexRefusal::Other};
}

} // namespace

QByteArray BuildComplexContent(TDbQuery& query, int complexId, const TCodePage& codePage) {
    std::vector<TComplexFileProgram> programs;
    for (const TStoredComplexProgram& row : ReadComplexPrograms(query, ComplexTableName(complexId))) {
        // A row without a hidden value writes 0.
        const qint64 hidden = row.Hidden;
        if (hidden < std::numeric_limits<int>::min() || hidden > std::numeric_limits<int>::max())
            throw TComplexProgramNotCarried(row.Name, TComplexRefusal::Other);
        programs.push_back(
            {int(programs.size()), int(hidden), row.Name, row.Frequencies, row.FrequencyCount, row.Seconds});
    }

    QByteArray content;
    std::vector<TComplexFileProgram> written; // the programs as the import will give them
    TComplexContentReader reader;             // reads the content as the import will
    for (const TComplexFileProgram& stored : programs) {
        // Every field the import gives, counts and seconds too: a record without a default of its
        // own takes the one of the record before it.
        const auto comesBack = [&](TComplexContentReader& trial, const QByteArray& record,
                                   const TComplexFileProgram& wanted) {
            std::optional<TComplexFileProgram> read;
            try {
                for (const QChar ch : codePage.ToUnicode(record))
                    if (read)
                        return false; // the record ended early
                    else
                        read = trial.Take(ch);
            } catch (const std::exception&) {
                return false;
            }
            return read && trial.BetweenRecords() && *read == wanted;
        };
        // The stored count and seconds first: they may hold the default of the record that came
        // before this one in the file it was imported from. Columns that no record gives back (stale
        // or empty ones) give way to the text's own count and seconds, as the import counts them.
        std::vector<TComplexFileProgram> wanted{stored};
        try {
            const TFrequencySummary own = ParseFrequencyText(stored.Frequencies);
            TComplexFileProgram counted = stored;
            counted.FrequencyCount = own.Count;
            counted.Seconds = own.TotalSeconds;
            if (!(counted == stored))
                wanted.push_back(counted);
        } catch (const TConversionError&) {
        }
        // The plain record wherever it reads back as it was, so such files stay as they always
        // were; otherwise the record with the lengths, which carries any name and text. Last, the
        // plain record without the blank after the colon: a record of an earlier version without a
        // default of its own was read with that blank in its text and with the default of the record
        // before it, and only this form gives both back.
        const QByteArray records[] = {
            ComplexProgramRecord(stored.Hidden, stored.Name, stored.Frequencies, codePage),
            EscapedComplexProgramRecord(stored.Hidden, stored.Name, stored.Frequencies, codePage),
            codePage.FromUnicode(QString::number(stored.Hidden) + stored.Name + ':' + stored.Frequencies)};
        const QByteArray* chosen = nullptr;
        for (const TComplexFileProgram& program : wanted) {
            for (const QByteArray& record : records) {
                TComplexContentReader trial = reader;
                if (comesBack(trial, record, program)) {
                    reader = trial;
                    chosen = &record;
                    written.push_back(program);
                    break;
                }
            }
            if (chosen)
                break;
        }
        if (!chosen)
            throw RefusalOf(stored, codePage);
        content += *chosen;
    }
    // The whole content once more, as the import reads it, with the import's own checks.
    bool readsBack = false;
    try {
        readsBack = ParseComplexContent(codePage.ToUnicode(content)) == written;
    } catch (const std::exception&) {
    }
    if (!readsBack)
        throw TComplexProgramNotCarried(QString(), TComplexRefusal::Other);
    return content;
}

void ParseComplexContent(const QString& content,
                         const std::function<void(const TComplexFileProgram&)>& onProgram) {
    TComplexContentReader reader;
    for (const QChar ch : content)
        if (const std::optional<TComplexFileProgram> program = reader.Take(ch))
            onProgram(*program);
}

std::vector<TComplexFileProgram> ParseComplexContent(const QString& content) {
    std::vector<TComplexFileProgram> programs;
    ParseComplexContent(content,
                        [&programs](const TComplexFileProgram& program) { programs.push_back(program); });
    return programs;
}

QString ComplexNameOfFile(const QString& path) {
    const QString fileName = path.mid(path.lastIndexOf('/') + 1);
    const qsizetype dot = fileName.lastIndexOf('.');
    return dot < 0 ? fileName : fileName.left(dot);
}

bool IsComplexFileName(const QString& path) {
    const QString fileName = path.mid(path.lastIndexOf('/') + 1);
    const qsizetype dot = fileName.lastIndexOf('.');
    return dot >= 0 && fileName.mid(dot).toLower() == ComplexFileExtension;
}
