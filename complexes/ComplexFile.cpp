#include "complexes/ComplexFile.h"

#include "complexes/CurrentComplex.h"
#include "complexes/UserComplexes.h"
#include "core/ImageCollections.h"
#include "core/ProductSettings.h"
#include "core/UnitGlobals.h"
#include "library/IntegerText.h"
#include "platform/DbConnection.h"
#include "platform/Dialogs.h"

#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSaveFile>

namespace {

void Exec(TDbQuery& query, const QString& sql) {
    query.SetSQL(sql);
    query.ExecSQL();
}

// The import's statements form one transaction, so a file that fails half-way leaves no table
// behind to hold a table number that no complex shows.
class TImportTransaction {
public:
    explicit TImportTransaction(TDbQuery& query) : FQuery(query) { Exec(FQuery, "BEGIN"); }
    ~TImportTransaction() {
        if (FOpen) {
            try {
                FQuery.Close();
                Exec(FQuery, "ROLLBACK");
            } catch (...) {
                // The failure that brought us here is the one reported.
            }
        }
    }
    void Commit() {
        Exec(FQuery, "COMMIT");
        FOpen = false;
    }

private:
    TDbQuery& FQuery;
    bool FOpen = true;
};

void InsertProgram(TDbQuery& query, const QString& table, const TComplexFileProgram& program) {
    query.SetSQL("INSERT INTO " + table +
                 " (fProgram, fHidden, fName, fFrequencies, fQuantityFreq, fDuration) "
                 "VALUES (:program, :hidden, :name, :frequencies, :count, :seconds)");
    query.ParamByName("program", program.Position);
    query.ParamByName("hidden", program.Hidden);
    query.ParamByName("name", program.Name);
    query.ParamByName("frequencies", program.Frequencies);
    query.ParamByName("count", program.FrequencyCount);
    query.ParamByName("seconds", program.Seconds);
    query.ExecSQL();
}

struct TComplexTotals {
    quint16 Programs = 0; // kept in 16 bits, as the list's field is
    qint64 Seconds = 0;
};

TComplexTotals ReadTotals(TDbQuery& query, const QString& table) {
    query.SetSQL("SELECT fFrequencies, fDuration FROM " + table + " ORDER BY fProgram ASC");
    query.Open();
    TComplexTotals totals;
    for (; !query.Eof(); query.Next()) {
        if (query.Field(0).toString().isEmpty())
            continue;
        ++totals.Programs;
        totals.Seconds += query.Field(1).toLongLong();
    }
    query.Close();
    return totals;
}

// The new complex's list position: the number of complexes there are. The list may hold an item
// of a failed save or miss some of a failed fill; its count would break the dense positions.
int NextComplexPosition(TDbQuery& query) {
    query.SetSQL("SELECT COUNT(*) FROM AllComplexes");
    query.Open();
    const int count = query.Field(0).toInt();
    query.Close();
    return count;
}

} // namespace

TComplexFileFormat TComplexFileFormat::FromProduct(const TProductSettings& product) {
    return {TComplexFileScrambler(TComplexFileScrambler::ParseSchedule(product.ComplexFileRotation)),
            TCodePage(product.CodePage)};
}

QByteArray ComplexProgramRecord(qint64 hidden, const QString& name, const QString& frequencies,
                                const TCodePage& codePage) {
    return codePage.FromUnicode(QString::number(hidden) + name + ": " + frequencies);
}

QByteArray BuildComplexContent(TDbQuery& query, int complexId, const TCodePage& codePage) {
    query.SetSQL("SELECT * FROM " + ComplexTableName(complexId) + " ORDER BY fProgram ASC");
    query.Open();
    QByteArray content;
    for (; !query.Eof(); query.Next()) {
        const QString frequencies = query.FieldByName("fFrequencies").toString();
        if (frequencies.isEmpty())
            continue;
        // A row without a hidden value writes 0.
        content += ComplexProgramRecord(query.FieldByName("fHidden").toLongLong(),
                                        query.FieldByName("fName").toString(), frequencies, codePage);
    }
    query.Close();
    return content;
}

void ParseComplexContent(const QString& content,
                         const std::function<void(const TComplexFileProgram&)>& onProgram) {
    TFrequencyTextReader reader; // the accumulator, the default and the pending override
    bool inRecord = false;
    bool bracketSeen = false;
    TComplexFileProgram program;
    int position = 0;
    for (const QChar ch : content) {
        reader.Append(ch);
        const QString& buffer = reader.Buffer();
        if (ch == u':' && !bracketSeen) {
            if (!inRecord) {
                program.Hidden = StrToIntStrict(QStringView(buffer).left(1));
                program.Name = buffer.mid(1, buffer.size() - 2);
                inRecord = true;
            } else {
                // The writer puts the text's "[" right after the name's colon, so a colon before
                // it is one of the name's own.
                program.Name += ':' + buffer.left(buffer.size() - 1);
            }
            reader.ClearBuffer();
            continue;
        }
        if (!inRecord)
            continue;
        switch (ch.unicode()) {
        case u'(':
        case u'[':
            reader.ClearBuffer();
            break;
        case u')':
            program.Frequencies += " (" + buffer;
            reader.ReadOverride();
            break;
        case u']':
            program.Frequencies += (bracketSeen ? " [" : "[") + buffer;
            bracketSeen = true;
            reader.ReadDefault();
            break;
        case u';':
            program.Frequencies += buffer;
            program.Seconds += reader.EndEntry();
            ++program.FrequencyCount;
            reader.ClearBuffer();
            break;
        case u'.':
            // Inside an entry the point belongs to the frequency, as in 7.83.
            if (buffer.size() > 1)
                break;
            program.Frequencies += '.';
            if (program.Name.size() > MaxProgramNameLength ||
                program.Frequencies.size() > MaxFrequencyTextLength)
                throw TComplexRecordTooLong();
            program.Position = position++;
            onProgram(program);
            program = TComplexFileProgram();
            reader.ClearBuffer();
            inRecord = false;
            bracketSeen = false;
            break;
        default:
            break;
        }
    }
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

namespace Complexes {

void ExportSelectedUserComplex(const TComplexesView& view, const TComplexFileFormat& format,
                               const THexWriter& toHex) {
    const int row = SelectedListRow(view.UserList);
    if (row < 0)
        return;
    const QString caption = view.UserList->item(row)->text();
    try {
        TDbQuery& query = *view.UserQuery;
        const int complexId = ComplexIdAt(query, row);
        const QString chosen = TDialogs::Instance().SaveFileName(QString(), ComplexFileFilter, caption);
        if (chosen.isEmpty())
            return;
        // The extension is added also to a name that has it already. The file is written aside and
        // replaces the old one only when complete, so a failed export destroys nothing.
        QSaveFile file(chosen + ComplexFileExtension);
        if (!file.open(QIODevice::WriteOnly)) {
            ShowErrorMessage(erID33);
            return;
        }
        const QByteArray content = BuildComplexContent(query, complexId, format.CodePage);
        const QByteArray hex = EncodeExchangeFile(content, format.Scrambler, format.CodePage, toHex);
        if (file.write(hex) != hex.size() || !file.commit())
            throw std::runtime_error(file.errorString().toStdString());
    } catch (...) {
        ShowErrorMessage(erID32);
    }
}

void ImportComplexFile(const TComplexesView& view, const QString& path, const TComplexFileFormat& format) {
    // The path stays as the file system gives it, not narrowed to the code page, so every name
    // reaches the file and the complex unchanged.
    const QString name = ComplexNameOfFile(path);
    if (HasForbiddenChar(name)) {
        ShowWarningMessage(wID18);
        return;
    }
    if (name.isEmpty()) {
        ShowWarningMessage(wID8);
        return;
    }
    try {
        TDbQuery& query = *view.UserQuery;
        const int number = FindFreeComplexNumber(query);
        if (number > MaxComplexTableNumber)
            throw std::runtime_error("every complex table number is taken");

        QFile file(path);
        if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
            throw std::runtime_error(file.errorString().toStdString());
        const TExchangeBytes bytes = ReadExchangeBytes(file);
        file.close();
        if (bytes.TooLong)
            throw TExchangeFileTooLarge();
        const TExchangeFileReading reading = DecodeExchangeFile(bytes, format.Scrambler, format.CodePage);
        if (!reading.Matches) {
            ShowErrorMessage(erID34);
            return;
        }

        const QString table = ComplexTableName(number);
        TImportTransaction transaction(query);
        CreateComplexTable(query, table);
        ParseComplexContent(
            format.CodePage.ToUnicode(reading.Content),
            [&](const TComplexFileProgram& program) { InsertProgram(query, table, program); });
        const TComplexTotals totals = ReadTotals(query, table);
        const int position = NextComplexPosition(query);
        query.SetSQL("INSERT INTO AllComplexes (fNumber, fComplexID, fName, fQuantityPrograms, fDuration) "
                     "VALUES (:number, :id, :name, :programs, :seconds)");
        query.ParamByName("number", position);
        query.ParamByName("id", number);
        query.ParamByName("name", name);
        query.ParamByName("programs", int(totals.Programs));
        query.ParamByName("seconds", totals.Seconds);
        query.ExecSQL();
        transaction.Commit();
    } catch (...) {
        ShowErrorMessage(erID35);
        return;
    }
    view.UserList->clear();
    FillUserComplexes(*view.UserQuery, view.UserList, *view.Icons);
}

void ImportChosenComplexFile(const TComplexesView& view, const TComplexFileFormat& format) {
    const QString path = TDialogs::Instance().OpenFileName(QString(), ComplexFileFilter);
    if (!path.isEmpty())
        ImportComplexFile(view, path, format);
}

void ImportDroppedFiles(const TComplexesView& view, const QStringList& files,
                        const TComplexFileFormat& format) {
    for (const QString& file : files)
        if (IsComplexFileName(file))
            ImportComplexFile(view, file, format);
}

} // namespace Complexes
