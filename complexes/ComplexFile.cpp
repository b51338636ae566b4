/*
 * Moves one user complex between the user database and a complex file. Export takes the selected
 * list item, checks the chosen file's name, builds and encodes the content and commits it through
 * a save file. Import checks the name, finds a free complex number, reads, decodes and parses the
 * file, and only then adds the complex and refills the list. Every failure ends as one message
 * box; no exception leaves these functions.
 */
#include "complexes/ComplexFile.h"

#include "complexes/CurrentComplex.h"
#include "complexes/UserComplexes.h"
#include "core/UnitGlobals.h"
#include "core/widgets/UserComplexItems.h"
#include "core/UserDatabase.h"
#include "core/widgets/ImageCollections.h"
#include "core/widgets/MessageBoxes.h"
#include "library/ExportFileChoice.h"
#include "platform/database/DbConnection.h"
#include "platform/widgets/Dialogs.h"

#include <QFileInfo>
#include <QListWidget>
#include <QSaveFile>

#include <optional>

namespace Complexes {

namespace {

// The first character of the name that no complex name may hold, in the order they are tested.
QString ForbiddenCharOf(const QString& name) {
    for (const char16_t* c = ComplexNameForbiddenChars; *c; ++c)
        if (name.contains(QChar(*c)))
            return QString(QChar(*c));
    // Empty means the name holds none of them; the caller tests for that.
    return QString();
}

void ShowExportRefusal(const QString& complex, const TComplexProgramNotCarried& refusal) {
    // Converted once; only the two character causes use it.
    const QString character = CharacterForMessage(refusal.Character);
    switch (refusal.Cause) {
    case TComplexRefusal::MissingFromCodePage:
        ShowErrorMessage(erID39, {complex, refusal.Name, character});
        break;
    case TComplexRefusal::ControlCharacter:
        ShowErrorMessage(erID40, {complex, refusal.Name, character});
        break;
    case TComplexRefusal::NameTooLong:
        ShowErrorMessage(erID41, {complex, refusal.Name, QString::number(MaxProgramNameLength)});
        break;
    case TComplexRefusal::TextTooLong:
        ShowErrorMessage(erID42, {complex, refusal.Name, QString::number(MaxFrequencyTextLength)});
        break;
    case TComplexRefusal::NegativeDuration:
        ShowErrorMessage(erID43, {complex, refusal.Name});
        break;
    case TComplexRefusal::Other:
        // An empty name comes from the last read-back of the whole content, which names no
        // program, so only the general message fits.
        if (refusal.Name.isEmpty())
            ShowErrorMessage(erID32);
        else
            ShowErrorMessage(erID47, {complex, refusal.Name});
        break;
    }
}

} // namespace

void ExportSelectedUserComplex(const TComplexesView& view, const TComplexFileFormat& format,
                               const THexWriter& toHex) {
    const QListWidgetItem* item = SelectedListItem(view.UserList);
    if (!item)
        return;
    const QString caption = item->text();
    try {
        TDbQuery& query = *view.UserQuery;
        const int complexId = UserComplexOfItem(query, item).ComplexId;
        const QString path = ChooseExportFile(ComplexFileFilter, caption, ComplexFileExtension);
        if (path.isEmpty())
            return;
        // The file's name is the complex's name on import: one the import refuses is refused here.
        const QString name = ComplexNameOfFile(path);
        // Both name checks come before the save file is opened, so a refused name creates no file.
        if (const QString forbidden = ForbiddenCharOf(name); !forbidden.isEmpty()) {
            ShowErrorMessage(erID44, {caption, name, CharacterForMessage(forbidden)});
            return;
        }
        if (name.isEmpty()) {
            ShowErrorMessage(erID45, {caption});
            return;
        }
        // The file is written aside and replaces the old one only when complete, so a failed export
        // destroys nothing.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            ShowErrorMessage(erID33);
            return;
        }
        const QByteArray content = BuildComplexContent(query, complexId, format.CodePage);
        const QByteArray hex = EncodeExchangeFile(content, format.Scrambler, format.CodePage, toHex);
        // A short write counts as a failure: the throw reaches the catch-all (erID32), and the
        // uncommitted save file leaves the old file in place.
        if (file.write(hex) != hex.size() || !file.commit())
            throw std::runtime_error(file.errorString().toStdString());
    } catch (const TComplexProgramNotCarried& refusal) {
        // The refusal carries the program's name and the cause, so the message can say which
        // program failed and why.
        ShowExportRefusal(caption, refusal);
    } catch (const TExchangeFileTooLarge&) {
        ShowErrorMessage(erID46, {caption, QString::number(ExchangeContentLimit)});
    } catch (...) {
        ShowErrorMessage(erID32);
    }
}

namespace {

// A failure of the import that has a message of its own.
struct TImportRefusal {
    // Arguments default to empty, so a refusal may give just its message.
    TErrorMessage Message;
    QStringList Arguments = {};
};

} // namespace

void ImportComplexFile(const TComplexesView& view, const QString& path, const TComplexFileFormat& format,
                       bool namesFile) {
    // A file among several dropped ones says which it is.
    const auto show = [&](const QString& text) {
        // With namesFile the text follows a line from erID54 that names the file.
        TDialogs::Instance().ShowMessage(
            namesFile
                ? MessageText(ErrorMessageList.value(erID54), {QFileInfo(path).fileName()}) + '\n' + text
                : text);
    };
    const auto error = [&](TErrorMessage id, const QStringList& arguments = {}) {
        show(MessageText(ErrorMessageList.value(id), arguments));
    };
    // The path stays as the file system gives it, not narrowed to the code page, so every name
    // reaches the file and the complex unchanged.
    const QString name = ComplexNameOfFile(path);
    // The name is refused before the database is touched.
    if (const std::optional<TWarningMessage> refusal = ComplexNameRefusal(name)) {
        show(WarningMessageList.value(*refusal));
        return;
    }
    try {
        TDbQuery& query = *view.UserQuery;
        const int number = FindFreeComplexNumber(query);
        // The argument is one past the highest table number.
        if (number > MaxComplexTableNumber)
            throw TImportRefusal{erID53, {QString::number(MaxComplexTableNumber + 1)}};

        const std::optional<TExchangeBytes> read = ReadExchangeFile(path);
        // No bytes means the file could not be read.
        if (!read)
            throw TImportRefusal{erID48};
        const TExchangeBytes& bytes = *read;
        if (bytes.TooLong)
            throw TImportRefusal{erID49, {QString::number(ExchangeBufferSize)}};
        const TExchangeFileReading reading = DecodeExchangeFile(bytes, format.Scrambler, format.CodePage);
        // A digest mismatch returns at once, before anything is parsed or added.
        if (!reading.Matches) {
            error(erID34);
            return;
        }

        std::vector<TComplexFileProgram> programs;
        // Programs holds the records finished before the failure, so its size plus one numbers the
        // failing record: two read records, then a bad one, gives "3".
        try {
            ParseComplexContent(format.CodePage.ToUnicode(reading.Content),
                                [&programs](const TComplexFileProgram& p) { programs.push_back(p); });
        } catch (const TComplexRecordTooLong&) {
            throw TImportRefusal{erID51,
                                 {QString::number(programs.size() + 1), QString::number(MaxProgramNameLength),
                                  QString::number(MaxFrequencyTextLength)}};
        } catch (const TComplexNegativeDuration&) {
            throw TImportRefusal{erID52, {QString::number(programs.size() + 1)}};
        } catch (const TConversionError&) {
            throw TImportRefusal{erID50, {QString::number(programs.size() + 1)}};
        }

        // Added only after every record parsed, so a failed file adds nothing.
        AddUserComplex(query, number, name, programs);
    } catch (const TImportRefusal& refusal) {
        error(refusal.Message, refusal.Arguments);
        return;
    } catch (...) {
        error(erID35);
        return;
    }
    // Reached only on success, since every failure path returns first.
    view.UserList->clear();
    FillUserComplexes(*view.UserQuery, view.UserList, *view.Icons);
}

void ImportChosenComplexFile(const TComplexesView& view, const TComplexFileFormat& format) {
    const QString path = TDialogs::Instance().OpenFileName(QString(), ComplexFileFilter);
    // An empty path is a cancelled dialog.
    if (!path.isEmpty())
        ImportComplexFile(view, path, format);
}

void ImportDroppedFiles(const TComplexesView& view, const QStringList& files,
                        const TComplexFileFormat& format) {
    // Files are taken in the given order; namesFile is set so that each message names its file.
    for (const QString& file : files)
        if (IsComplexFileName(file))
            ImportComplexFile(view, file, format, true);
}

} // namespace Complexes
