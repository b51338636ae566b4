#include "library/EditProgramForm.h"

#include "core/AppPaths.h"
#include "core/DatabaseConnections.h"
#include "core/LanguageTexts.h"
#include "core/MessageLists.h"
#include "core/ProductSettings.h"
#include "core/UnitGlobals.h"
#include "core/widgets/ImageCollections.h"
#include "library/ExportFileChoice.h"
#include "platform/base/IniFile.h"
#include "platform/widgets/AccessibleNames.h"
#include "platform/widgets/DataSource.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Handlers.h"
#include "platform/widgets/PlainText.h"
#include "platform/widgets/Styles.h"

#include "ui_EditProgramForm.h"

#include <QApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QSaveFile>
#include <QShowEvent>

#include <algorithm>
#include <climits>

bool IsNewProgram = true;
QString EditedProgramName;
QString EditedProgramText;
QStringList EditorErrorMessageList;
QStringList EditorWarningMessageList;
TEditProgramForm* EditProgramForm = nullptr;

namespace {

void ShowError(TEditorErrorMessage id, const QStringList& arguments = {}) {
    TDialogs::Instance().ShowMessage(MessageText(EditorErrorMessageList.value(id), arguments));
}

void ShowExportRefusal(const QString& name, const TProgramFileRefusal& refusal) {
    const QString row = QString::number(refusal.At.Row);
    const QString character = CharacterForMessage(refusal.At.Character);
    switch (refusal.Cause) {
    case TProgramFileRefusal::MissingFromCodePage:
        ShowError(erepID11, {name, row, character});
        break;
    case TProgramFileRefusal::Separator:
        if (refusal.At.Row == 0)
            ShowError(erepID13, {name, character});
        else
            ShowError(erepID12, {name, row, character});
        break;
    case TProgramFileRefusal::NegativeDuration:
        ShowError(erepID14, {name});
        break;
    case TProgramFileRefusal::Other:
        ShowError(erepID10);
        break;
    }
}

QString WarningText(TEditorWarningMessage id, const QStringList& arguments = {}) {
    return MessageText(EditorWarningMessageList.value(id), arguments);
}

void ShowWarning(TEditorWarningMessage id, const QStringList& arguments = {}) {
    TDialogs::Instance().ShowMessage(WarningText(id, arguments));
}

// A text of the user's quoted in a message box, cut where it would not fit one.
QString Shortened(const QString& text) {
    constexpr qsizetype longest = 80;
    if (text.size() <= longest)
        return text;
    const qsizetype cut = text[longest - 1].isHighSurrogate() ? longest - 1 : longest;
    return text.left(cut) + u'\u2026';
}

QString RefusedCellText(const TDataSource::TRefusedCell& cell) {
    return WarningText(wepID4, {QString::number(cell.Row + 1), cell.Field, Shortened(cell.Text)});
}

// What follows the first entries of a frequency text: the part a reader that stopped there never
// gave back.
QString TextAfterEntries(const QString& text, int entries) {
    qsizetype start = 0;
    for (int i = 0; i < entries; ++i) {
        const qsizetype end = text.indexOf(u';', start);
        if (end < 0)
            break;
        start = end + 1;
    }
    return text.mid(start).trimmed();
}

// An empty duration cell counts as 0; a cell that is no integer cannot be read.
int DurationOf(const QVariant& value) {
    if (value.isNull() || value.toString().trimmed().isEmpty())
        return 0;
    return StrToIntStrict(value.toString());
}

} // namespace

TEditProgramForm::TEditProgramForm(QWidget* parent, const TProductSettings& product)
    : QDialog(parent), ui(std::make_unique<Ui::TEditProgramForm>()) {
    ui->setupUi(this);
    ShowLabelsAsPlainText(this);
    ShowToolTipsAsPlainText();
    EditProgramForm = this;
    // The editor keeps the system's own look, whatever the application's style.
    SetControlStyle(this, "Windows");
    for (QToolButton* button : findChildren<QToolButton*>())
        button->setIcon(ButtonIcon(button->objectName()));
    NameIconButtonsByToolTip(this);

    DataSource = new TDataSource(FDTable, this);
    DataSource->setObjectName("DataSource");
    DataSource->SetIntegerFields({"ID", "Duration"});
    // A refused cell says, in the chosen language, what saving will say of it.
    DataSource->SetRefusalText(RefusedCellText);
    ui->DBGrid->setModel(DataSource);
    ui->DBGrid->installEventFilter(this);
    // The grid's current row is the table's current record.
    connect(ui->DBGrid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) {
                if (current.isValid() && FDTable.Active() && !FDTable.Editing())
                    FDTable.MoveTo(current.row());
            });

    connect(ui->btnNewProgram, &QToolButton::clicked, this, Guarded([this] { btnNewProgramClick(); }));
    connect(ui->btnSaveProgram, &QToolButton::clicked, this, Guarded([this] { btnSaveProgramClick(); }));
    connect(ui->btnNewFrequency, &QToolButton::clicked, this, Guarded([this] { btnNewFrequencyClick(); }));
    connect(ui->btnDeleteFrequency, &QToolButton::clicked, this,
            Guarded([this] { btnDeleteFrequencyClick(); }));
    connect(ui->btnMoveFrequencyUp, &QToolButton::clicked, this,
            Guarded([this] { btnMoveFrequencyUpClick(); }));
    connect(ui->btnMoveFrequencyDown, &QToolButton::clicked, this,
            Guarded([this] { btnMoveFrequencyDownClick(); }));
    connect(ui->btnImportFrequencies, &QToolButton::clicked, this,
            Guarded([this] { btnImportFrequenciesClick(); }));
    connect(ui->btnExportFrequencies, &QToolButton::clicked, this,
            Guarded([this] { btnExportFrequenciesClick(); }));
    connect(ui->btnOk, &QPushButton::clicked, this, Guarded([this] { btnOkClick(); }));
    connect(ui->btnCancel, &QPushButton::clicked, this, Guarded([this] { btnCancelClick(); }));

    RunGuarded([&] { FormCreate(product); });
}

TEditProgramForm::~TEditProgramForm() {
    if (EditProgramForm == this)
        EditProgramForm = nullptr;
    // The grid dies with the dialog's base, after the table it shows: a cell editor still open would
    // read the table when the dialog hides.
    ui->DBGrid->setModel(nullptr);
}

void TEditProgramForm::FormCreate(const TProductSettings& product) {
    ReadLanguage();
    FProgramFileFormat = TProgramFileFormat::FromProduct(product);
    ConfigureEditorConnection(FDConnection3);
    try {
        FDConnection3.Open();
        MakeWorkingTable();
    } catch (const std::exception&) {
        ShowError(erepID1);
    }
}

void TEditProgramForm::ReadLanguage() {
    const QString language = ReadLanguageSetting(BesideExecutable("settings.ini"));
    const TIniFile texts(BesideExecutable(ChooseLanguageFile(language).FileName));
    ui->lblFrequencies->setText(texts.ReadString("Labels", "lepID1"));
    ui->lblProgramName->setText(texts.ReadString("Labels", "lepID2"));
    ui->lblDefaultTime->setText(texts.ReadString("Labels", "lepID3"));
    const QList<QToolButton*> buttons{
        ui->btnNewProgram,      ui->btnSaveProgram,       ui->btnNewFrequency,      ui->btnDeleteFrequency,
        ui->btnMoveFrequencyUp, ui->btnMoveFrequencyDown, ui->btnImportFrequencies, ui->btnExportFrequencies};
    for (int i = 0; i < buttons.size(); ++i)
        buttons[i]->setToolTip(texts.ReadString("Hints", QString("hepID%1").arg(i + 1)));
    EditorErrorMessageList = ReadMessageList(texts, "ErrorMessages", "erepID", EditorErrorMessageCount);
    EditorWarningMessageList = ReadMessageList(texts, "WarningMessages", "wepID", EditorWarningMessageCount);
}

int TEditProgramForm::DefaultDuration() const {
    return StrToIntDef(ui->DefaultTimeEdit->text(), DefaultProgramDuration);
}

void TEditProgramForm::CreateNewProgram() {
    IsNewProgram = true;
    EditedProgramName.clear();
    EditedProgramText.clear();
}

void TEditProgramForm::EditMyProgram(const QString& name, const QString& frequencyText) {
    IsNewProgram = false;
    EditedProgramName = name;
    EditedProgramText = frequencyText;
    try {
        ClearRows();
    } catch (const std::exception&) {
        ShowError(erepID3);
    }
}

void TEditProgramForm::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // The window may be activated again while open (after a message box); the table is prepared
    // once per opening.
    if (!FOpeningPrepared) {
        FOpeningPrepared = true;
        RunGuarded([this] { FormActivate(); });
        // Each opening starts in the first field, the grid of frequencies.
        ui->DBGrid->setFocus(Qt::OtherFocusReason);
    }
}

bool TEditProgramForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->DBGrid && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Tab moves between the cells; Ctrl+Tab goes on to the next control, as in other views.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
            key->modifiers().testFlag(Qt::ControlModifier)) {
            focusNextPrevChild(key->key() == Qt::Key_Tab && !key->modifiers().testFlag(Qt::ShiftModifier));
            return true;
        }
        // A typed character replaces the cell's text; a blank one would empty the cell, so it only
        // opens the editor on what is there. (While a cell is edited its keys go to its editor.)
        const bool blank = !key->text().isEmpty() && key->text().trimmed().isEmpty();
        const bool movesOrEnds = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab ||
                                 key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (blank && !movesOrEnds && ui->DBGrid->currentIndex().isValid()) {
            ui->DBGrid->edit(ui->DBGrid->currentIndex());
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TEditProgramForm::MakeWorkingTable() {
    // A missing working file is made afresh when it is opened; a missing table is made here.
    CreateEditorTable(FDConnection3);
}

void TEditProgramForm::FormActivate() {
    try {
        MakeWorkingTable();
        FDTable.SetTableName(EditorTableName);
        FDTable.SetIndexFieldNames("ID");
        FDTable.Open();
    } catch (const std::exception&) {
        ShowError(erepID2);
    }
    DataSource->Reload();
    ShowGridCurrent();
    FStoredRowsRead.reset();
    if (IsNewProgram) {
        btnNewProgramClick();
        return;
    }
    ui->ProgramNameEdit->setText(EditedProgramName);
    // A failure in the text leaves the rows before it; it reaches the standard exception box.
    int rowsRead = 0;
    try {
        AppendRows([this, &rowsRead](const TFrequencyRowSink& post) {
            ReadFrequencyRows(EditedProgramText, [&](const TFrequencyRow& row) {
                post(row);
                ++rowsRead;
            });
        });
    } catch (...) {
        FStoredRowsRead = rowsRead;
        throw;
    }
}

void TEditProgramForm::ClearRows() {
    FDQuery3.SetSQL(QString("DELETE FROM ") + EditorTableName);
    FDQuery3.ExecSQL();
}

void TEditProgramForm::AppendRow(int id, const QString& frequency, int duration) {
    AppendRows([&](const TFrequencyRowSink& post) { post({id, frequency, duration}); });
}

void TEditProgramForm::AppendRows(const std::function<void(const TFrequencyRowSink&)>& read) {
    // One transaction for the whole batch rather than one commit per row. Without an open table the
    // first row fails as it is.
    const bool batched = FDTable.Active();
    if (batched)
        FDConnection3.ExecSQL("BEGIN");
    std::exception_ptr failure;
    try {
        read([this](const TFrequencyRow& row) { PostRow(row); });
    } catch (...) {
        failure = std::current_exception();
    }
    if (batched) {
        try {
            FDConnection3.ExecSQL("COMMIT");
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            RollBackRows();
        }
    }
    // The grid is told once, whatever the number of rows.
    DataSource->Reload();
    ShowGridCurrent();
    if (failure)
        std::rethrow_exception(failure);
}

void TEditProgramForm::PostRow(const TFrequencyRow& row) {
    try {
        FDTable.Append();
        FDTable.SetFieldValue("ID", row.Id);
        FDTable.SetFieldValue("Frequency", row.Frequency);
        FDTable.SetFieldValue("Duration", row.Duration);
        FDTable.Post();
    } catch (...) {
        FDTable.Cancel();
        throw;
    }
}

void TEditProgramForm::ReplaceRows(const std::vector<TFrequencyRow>& rows) {
    FDConnection3.ExecSQL("BEGIN");
    try {
        ClearRows();
        FDTable.Refresh();
        for (const TFrequencyRow& row : rows)
            PostRow(row);
        FDConnection3.ExecSQL("COMMIT");
    } catch (...) {
        RollBackRows();
        DataSource->Reload();
        ShowGridCurrent();
        throw;
    }
    DataSource->Reload();
    ShowGridCurrent();
}

void TEditProgramForm::RollBackRows() {
    // The batch could not be stored: the table shows again what is stored. The failure that
    // brought us here is the one reported.
    try {
        FDConnection3.ExecSQL("ROLLBACK");
    } catch (...) {
    }
    try {
        FDTable.Refresh();
    } catch (...) {
    }
}

void TEditProgramForm::ShowGridCurrent() {
    if (FDTable.Active() && FDTable.RecNo() >= 0)
        ui->DBGrid->setCurrentIndex(
            DataSource->index(FDTable.RecNo(), qMax(0, ui->DBGrid->currentIndex().column())));
}

void TEditProgramForm::btnNewProgramClick() {
    // A program begun afresh is no longer the part of a stored one.
    FStoredRowsRead.reset();
    try {
        const int duration = DefaultDuration();
        ClearRows();
        FDTable.Refresh();
        DataSource->Reload();
        AppendRow(1, QString(), duration);
        ui->ProgramNameEdit->clear();
    } catch (const std::exception&) {
        ShowError(erepID4);
    }
}

void TEditProgramForm::btnNewFrequencyClick() {
    try {
        const int duration = DefaultDuration();
        PostGridEdit();
        FDTable.Last();
        const qint64 lastId = FDTable.RecordCount() == 0 ? 0 : FDTable.FieldValue("ID").toLongLong();
        // An ID is 32 bits: no row follows the largest.
        if (lastId >= INT_MAX) {
            ShowWarning(wepID8, {QString::number(lastId)});
            return;
        }
        AppendRow(static_cast<int>(lastId) + 1, QString(), duration);
    } catch (const std::exception&) {
        ShowError(erepID6);
    }
}

void TEditProgramForm::btnDeleteFrequencyClick() {
    PostGridEdit();
    const QModelIndex current = ui->DBGrid->currentIndex();
    if (current.isValid() && FDTable.Active())
        FDTable.MoveTo(current.row());
    // On an empty table the data-access layer's failure goes to the standard exception box.
    try {
        FDTable.Delete();
    } catch (...) {
        DataSource->Reload();
        throw;
    }
    DataSource->Reload();
    ShowGridCurrent();
}

void TEditProgramForm::btnMoveFrequencyUpClick() {
    // The button is shown with its hint; moving rows is not offered.
}

void TEditProgramForm::btnMoveFrequencyDownClick() {
    // The button is shown with its hint; moving rows is not offered.
}

void TEditProgramForm::PostGridEdit() {
    // A cell editor is a visible child of the grid's viewport. The view's commit and close slots are
    // not public; they are reached as slots, and both ignore a widget that is no cell editor.
    for (QWidget* editor : ui->DBGrid->viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (!editor->isVisible())
            continue;
        QMetaObject::invokeMethod(ui->DBGrid, "commitData", Qt::DirectConnection, Q_ARG(QWidget*, editor));
        QMetaObject::invokeMethod(ui->DBGrid, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget*, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
    }
}

std::vector<TFrequencyEntry> TEditProgramForm::ReadRows() {
    if (!FDTable.Active())
        throw TDbError("The table is not open", 0);
    std::vector<TFrequencyEntry> entries;
    const int current = FDTable.RecNo();
    for (FDTable.First(); !FDTable.Eof(); FDTable.Next())
        entries.push_back(
            {FDTable.FieldValue("Frequency").toString(), DurationOf(FDTable.FieldValue("Duration"))});
    FDTable.MoveTo(current);
    return entries;
}

bool TEditProgramForm::btnSaveProgramClick() {
    if (ui->ProgramNameEdit->text().isEmpty()) {
        ShowWarning(wepID1);
        return false;
    }
    const int defaultDuration = DefaultDuration();
    if (defaultDuration < MinimumDuration) {
        ShowWarning(wepID3);
        return false;
    }
    const QString name = ui->ProgramNameEdit->text();
    int firstDuration = 0;
    std::vector<TFrequencyEntry> entries;
    try {
        // The first row is checked before the others are read.
        PostGridEdit();
        if (!FDTable.Active())
            throw TDbError("The table is not open", 0);
        // What the user typed and the table did not take is never saved as the value it replaced.
        if (const std::optional<TDataSource::TRefusedCell> refused = DataSource->FirstRefusedCell()) {
            TDialogs::Instance().ShowMessage(RefusedCellText(*refused));
            return false;
        }
        if (FDTable.RecordCount() > 0) {
            const int current = FDTable.RecNo();
            FDTable.First();
            const QVariant first = FDTable.FieldValue("Duration");
            FDTable.MoveTo(current);
            firstDuration = DurationOf(first);
        }
        if (firstDuration < MinimumDuration) {
            ShowWarning(wepID3);
            return false;
        }
        entries = ReadRows();
    } catch (const std::exception&) {
        ShowError(erepID5);
        return false;
    }
    // No duration below 0 enters a program: it would make its total and every complex's shrink.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].Duration < 0) {
            ShowWarning(wepID5, {QString::number(i + 1), QString::number(entries[i].Duration)});
            return false;
        }
    // A separator typed in a frequency would store other rows than those shown.
    for (size_t i = 0; i < entries.size(); ++i)
        if (const std::optional<QChar> separator = FirstSeparator(entries[i].Frequency)) {
            ShowWarning(wepID6,
                        {QString::number(i + 1), Shortened(entries[i].Frequency), QString(*separator)});
            return false;
        }
    const std::optional<QString> text = ReadableFrequencyText(defaultDuration, entries);
    if (!text) {
        ShowError(erepID5);
        return false;
    }
    if (!ConfirmReplacingPartlyRead(name))
        return false;
    const TFrequencySummary summary = ParseFrequencyText(*text);
    // The stored total is 32 bits; a larger sum is kept at the largest value rather than wrapped.
    const int seconds = static_cast<int>(std::min<qint64>(summary.TotalSeconds, INT_MAX));
    const bool stored = StoreProgram && StoreProgram(name, *text, summary.Count, seconds);
    if (stored && name == EditedProgramName)
        FStoredRowsRead.reset();
    return stored;
}

bool TEditProgramForm::ConfirmReplacingPartlyRead(const QString& name) const {
    if (!FStoredRowsRead || IsNewProgram || name != EditedProgramName)
        return true;
    const QString rest = TextAfterEntries(EditedProgramText, *FStoredRowsRead);
    return TDialogs::Instance().Confirm(
        WarningText(wepID7, {name, QString::number(*FStoredRowsRead),
                             QString::number(EditedProgramText.count(u';')), Shortened(rest)}));
}

void TEditProgramForm::CloseDataset() {
    FDTable.Close();
    DataSource->Reload();
}

// Closing closes the dataset and refreshes the user programs once, in FormClose.
void TEditProgramForm::btnOkClick() {
    // A refused save keeps the editor open with what was typed.
    if (!btnSaveProgramClick())
        return;
    done(QDialog::Accepted);
}

void TEditProgramForm::btnCancelClick() {
    done(QDialog::Rejected);
}

void TEditProgramForm::done(int) {
    RunGuarded([this] { FormClose(); });
    // The callers ignore the modal result; closing always ends with Cancel.
    QDialog::done(QDialog::Rejected);
}

void TEditProgramForm::FormClose() {
    FOpeningPrepared = false;
    CloseDataset();
    if (RefreshUserPrograms)
        RefreshUserPrograms();
}

// ---- program files ----

void TEditProgramForm::btnExportFrequenciesClick() {
    const int defaultDuration = DefaultDuration();
    try {
        // As for a save: a typed text the table refused is never exported as the value it replaced,
        // and the user is told so before choosing a file.
        PostGridEdit();
        if (const std::optional<TDataSource::TRefusedCell> refused = DataSource->FirstRefusedCell()) {
            TDialogs::Instance().ShowMessage(RefusedCellText(*refused));
            return;
        }
        const QString name = ui->ProgramNameEdit->text();
        const QString path = ChooseExportFile(ProgramFileFilter, name, ProgramFileExtension);
        if (path.isEmpty())
            return;
        // The whole content first, read back as the import reads it, then written aside: a refused
        // export leaves an existing file as it was.
        const std::vector<TFrequencyEntry> entries = ReadRows();
        const std::optional<QByteArray> content =
            ReadableProgramFileContent(name, defaultDuration, entries, FProgramFileFormat.CodePage);
        if (!content) {
            ShowExportRefusal(
                name, ProgramFileRefusalOf(name, defaultDuration, entries, FProgramFileFormat.CodePage));
            return;
        }
        if (content->size() > ExchangeContentLimit) {
            ShowError(erepID15, {name, QString::number(ExchangeContentLimit)});
            return;
        }
        const THexWriter toHex = [this](QByteArrayView frame) {
            return HexOfExport ? HexOfExport(frame) : HexOfBytes(frame);
        };
        const QByteArray hex =
            EncodeExchangeFile(*content, FProgramFileFormat.Scrambler, FProgramFileFormat.CodePage, toHex);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            ShowError(erepID9);
            return;
        }
        if (file.write(hex) != hex.size() || !file.commit())
            throw std::runtime_error(file.errorString().toStdString());
    } catch (const std::exception&) {
        ShowError(erepID10);
    }
}

void TEditProgramForm::btnImportFrequenciesClick() {
    try {
        const QString path = TDialogs::Instance().OpenFileName(QString(), ProgramFileFilter);
        if (path.isEmpty())
            return;
        // Everything is read and checked before the editor changes: a file that is refused leaves
        // the name, the rows and what a save would do as they were.
        // A typed name of a missing file, a pipe or a device is never read.
        const std::optional<TExchangeBytes> bytes = ReadExchangeFile(path);
        if (!bytes) {
            ShowError(erepID16, {QFileInfo(path).fileName()});
            return;
        }
        std::vector<TFrequencyRow> rows;
        try {
            const TExchangeFileReading reading =
                DecodeExchangeFile(*bytes, FProgramFileFormat.Scrambler, FProgramFileFormat.CodePage);
            if (!reading.Matches) {
                ShowError(erepID7);
                return;
            }
            rows = ProgramFileRows(reading.Content, FProgramFileFormat.CodePage);
        } catch (...) {
            ShowError(erepID8);
            return;
        }
        try {
            ReplaceRows(rows);
        } catch (...) {
            ShowError(erepID8);
            return;
        }
        ui->ProgramNameEdit->setText(ProgramNameOfFile(path));
        IsNewProgram = true;
    } catch (const std::exception&) {
        ShowError(erepID9);
    }
}
