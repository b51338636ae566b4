#include "complexes/ComplexFile.h"

#include "complexes/CurrentComplex.h"
#include "complexes/UserComplexes.h"
#include "core/UnitGlobals.h"
#include "core/UserDatabase.h"
#include "core/widgets/ImageCollections.h"
#include "core/widgets/MessageBoxes.h"
#include "library/ExportFileChoice.h"
#include "platform/database/DbConnection.h"
#include "platform/widgets/Dialogs.h"

#include <QListWidget>
#include <QSaveFile>

#include <optional>

namespace Complexes {

void ExportSelectedUserComplex(const TComplexesView& view, const TComplexFileFormat& format,
                               const THexWriter& toHex) {
    const int row = SelectedListRow(view.UserList);
    if (row < 0)
        return;
    const QString caption = view.UserList->item(row)->text();
    try {
        TDbQuery& query = *view.UserQuery;
        const int complexId = ComplexIdAt(query, AllComplexesTable, row);
        const QString path = ChooseExportFile(ComplexFileFilter, caption, ComplexFileExtension);
        if (path.isEmpty())
            return;
        // The file's name is the complex's name on import: one the import refuses is refused here.
        const QString name = ComplexNameOfFile(path);
        if (HasForbiddenChar(name) || name.isEmpty())
            throw std::invalid_argument("the import refuses the file's name");
        // The file is written aside and replaces the old one only when complete, so a failed export
        // destroys nothing.
        QSaveFile file(path);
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
    if (!AcceptComplexName(name))
        return;
    try {
        TDbQuery& query = *view.UserQuery;
        const int number = FindFreeComplexNumber(query);
        if (number > MaxComplexTableNumber)
            throw std::runtime_error("every complex table number is taken");

        const std::optional<TExchangeBytes> read = ReadExchangeFile(path);
        if (!read)
            throw std::runtime_error("the file cannot be read");
        const TExchangeBytes& bytes = *read;
        if (bytes.TooLong)
            throw TExchangeFileTooLarge();
        const TExchangeFileReading reading = DecodeExchangeFile(bytes, format.Scrambler, format.CodePage);
        if (!reading.Matches) {
            ShowErrorMessage(erID34);
            return;
        }

        const QString table = ComplexTableName(number);
        // All or nothing: a file that fails half-way leaves no table behind to hold a table number
        // that no complex shows.
        RunInTransaction(query, [&] {
            CreateComplexTable(query, table);
            for (const TComplexFileProgram& program :
                 ReadComplexContent(format.CodePage.ToUnicode(reading.Content)))
                InsertComplexRow(query, table, program);
            const TComplexTotals totals = ReadComplexTotals(query, table);
            const int position = UserComplexCount(query);
            InsertUserComplex(query, {position, number, name, int(totals.Programs), totals.Seconds});
        });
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
