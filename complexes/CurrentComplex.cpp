#include "complexes/CurrentComplex.h"

#include "core/UnitGlobals.h"
#include "library/FrequencyText.h"
#include "library/ProgramDescription.h"
#include "library/ProgramTree.h"
#include "platform/DbConnection.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {
constexpr int ProtectedSection = 2; // only the third section's tables have fHidden

// The five values of a CurrentComplex row besides its position.
struct TProgramRow {
    int Hidden = 0;
    QString Name;
    QString Frequencies;
    int FrequencyCount = 0;
    qint64 Seconds = 0;
};

QTreeWidgetItem* NewProgramItem(const QString& name, int frequencyCount, qint64 seconds) {
    return new QTreeWidgetItem(
        QStringList{name, QString::asprintf("%i", frequencyCount), FormatDuration(seconds, AuxTextList)});
}

void Refill(const TComplexesView& view) {
    view.CurrentList->clear();
    Complexes::FillCurrentComplex(view);
}

int SelectedIndex(const QTreeWidget* list) {
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

// The row at position k; throws when there is none, so that a move never writes an empty row.
TProgramRow ReadRowAt(TDbQuery& query, int k) {
    query.SetSQL("SELECT fHidden, fName, fFrequencies, fQuantityFreq, fDuration FROM CurrentComplex "
                 "WHERE fProgram = :k");
    query.ParamByName("k", k);
    query.Open();
    if (query.Eof())
        throw std::runtime_error("no program at this position");
    TProgramRow row{query.Field(0).toInt(), query.Field(1).toString(), query.Field(2).toString(),
                    query.Field(3).toInt(), query.Field(4).toLongLong()};
    query.Close();
    return row;
}

void InsertRowAt(TDbQuery& query, int position, const TProgramRow& row) {
    query.SetSQL(
        "INSERT INTO CurrentComplex (fProgram, fHidden, fName, fFrequencies, fQuantityFreq, fDuration) "
        "VALUES (:position, :hidden, :name, :frequencies, :count, :seconds)");
    query.ParamByName("position", position);
    query.ParamByName("hidden", row.Hidden);
    query.ParamByName("name", row.Name);
    query.ParamByName("frequencies", row.Frequencies);
    query.ParamByName("count", row.FrequencyCount);
    query.ParamByName("seconds", row.Seconds);
    query.ExecSQL();
}

void SetPosition(TDbQuery& query, int from, int to) {
    query.SetSQL("UPDATE CurrentComplex SET fProgram = :to WHERE fProgram = :from");
    query.ParamByName("to", to);
    query.ParamByName("from", from);
    query.ExecSQL();
}

void DeleteRowAt(TDbQuery& query, int k) {
    query.SetSQL("DELETE FROM CurrentComplex WHERE fProgram = :k");
    query.ParamByName("k", k);
    query.ExecSQL();
}

// The largest position, or none for an empty table.
std::optional<int> LastPosition(TDbQuery& query) {
    query.SetSQL("SELECT fProgram FROM CurrentComplex ORDER BY fProgram ASC");
    query.Open();
    std::optional<int> last;
    for (; !query.Eof(); query.Next())
        last = query.Field(0).toInt();
    query.Close();
    return last;
}

// Delete k, move the neighbour into k, insert k's values at the neighbour's place: fProgram stays
// unique after every statement.
void SwapWithNeighbour(const TComplexesView& view, int k, int neighbour, const TProgramRow& row) {
    TDbQuery& query = *view.UserQuery;
    RunInTransaction(query, [&] {
        DeleteRowAt(query, k);
        SetPosition(query, neighbour, k);
        InsertRowAt(query, neighbour, row);
    });
    Refill(view);
    view.CurrentList->setFocus();
    if (QTreeWidgetItem* moved = view.CurrentList->topLevelItem(neighbour)) {
        view.CurrentList->setCurrentItem(moved);
        moved->setSelected(true);
    }
}

enum class TDirection { Up, Down };

void MoveSelectedProgram(const TComplexesView& view, TDirection direction) {
    if (view.CurrentList->topLevelItemCount() == 0)
        return;
    const int k = qMax(0, SelectedIndex(view.CurrentList));
    const TProgramRow row = ReadRowAt(*view.UserQuery, k);
    if (direction == TDirection::Up) {
        if (k == 0)
            return;
        SwapWithNeighbour(view, k, k - 1, row);
    } else {
        if (k == LastPosition(*view.UserQuery))
            return;
        SwapWithNeighbour(view, k, k + 1, row);
    }
}

} // namespace

namespace Complexes {

void FillCurrentComplex(const TComplexesView& view) {
    try {
        TDbQuery& query = *view.UserQuery;
        query.SetSQL("SELECT fName, fFrequencies, fQuantityFreq, fDuration FROM CurrentComplex "
                     "ORDER BY fProgram ASC");
        query.Open();
        qint64 total = 0;
        for (; !query.Eof(); query.Next()) {
            if (query.Field(1).toString().isEmpty())
                continue; // not a program
            const qint64 seconds = query.Field(3).toLongLong();
            view.CurrentList->addTopLevelItem(
                NewProgramItem(query.Field(0).toString(), query.Field(2).toInt(), seconds));
            total += seconds;
        }
        query.Close();
        view.DurationLabel->setText(FormatDuration(total, AuxTextList));
    } catch (...) {
        ShowErrorMessage(erID7);
    }
}

void AppendSelectedProgram(const TComplexesView& view) {
    const int section = view.Sections->currentIndex();
    if (section < 0 || section > UserProgramsSection)
        return;
    const std::optional<TProgramNodeData> data = SelectedNodeData(view.Tree);
    if (!data)
        return; // the count node or nothing: no row to read
    try {
        view.Tree->setFocus();
        TDbQuery& source = section == UserProgramsSection ? *view.UserQuery : *view.ProgramQuery;
        const TStoredProgram stored =
            ReadStoredProgram(source, CurrentSectionTable, data->ProgramNumber, section == ProtectedSection);
        TProgramRow row;
        row.Frequencies = stored.Frequencies;
        row.Name = stored.Name;
        row.Hidden = stored.Hidden;
        if (row.Frequencies.size() < MinFrequencyTextLength) {
            Refill(view); // a group row, or a program without frequencies
            return;
        }
        const TFrequencySummary summary = ParseFrequencyText(row.Frequencies);
        // A text stored before durations were checked: its negative time would shrink the total.
        if (summary.NegativeDuration)
            throw std::range_error("a frequency lasts less than no time");
        row.FrequencyCount = summary.Count;
        row.Seconds = summary.TotalSeconds;

        TDbQuery& query = *view.UserQuery;
        query.SetSQL("SELECT fFrequencies, fDuration FROM CurrentComplex ORDER BY fProgram ASC");
        query.Open();
        qint64 complexSeconds = 0;
        for (; !query.Eof(); query.Next())
            if (!query.Field(0).toString().isEmpty())
                complexSeconds += query.Field(1).toLongLong();
        query.Close();

        if (complexSeconds + row.Seconds > MaxComplexDuration) {
            ShowWarningMessage(wID16);
            return;
        }
        // The row first, then the list from the table, so a failed insert shows nothing new.
        InsertRowAt(query, view.CurrentList->topLevelItemCount(), row);
        Refill(view);
    } catch (...) {
        ShowErrorMessage(erID23);
    }
}

void EmptyCurrentComplex(const TComplexesView& view) {
    try {
        // The list goes first: after a failed delete it stays empty and the name stays.
        view.CurrentList->clear();
        view.UserQuery->SetSQL("DELETE FROM CurrentComplex");
        view.UserQuery->ExecSQL();
        FillCurrentComplex(view);
        view.NameEdit->clear();
    } catch (...) {
        ShowErrorMessage(erID26);
    }
}

void DescribeSelectedProgram(const TComplexesView& view) {
    if (view.CurrentList->topLevelItemCount() == 0)
        return;
    const int k = SelectedIndex(view.CurrentList);
    if (k < 0)
        return; // nothing selected: no row to read
    try {
        TDbQuery& query = *view.UserQuery;
        query.SetSQL("SELECT fFrequencies, fName, fHidden FROM CurrentComplex WHERE fProgram = :k");
        query.ParamByName("k", k);
        query.Open();
        QString frequencies;
        QString name;
        bool isProtected = false;
        if (!query.Eof()) {
            frequencies = query.Field(0).toString();
            name = query.Field(1).toString();
            isProtected = query.Field(2).toInt() != 0;
        }
        query.Close();
        ProgramLibrary::ShowProgramDescription(view.InfoMemo, name, frequencies, isProtected);
    } catch (...) {
        ShowErrorMessage(erID6);
    }
}

void MoveSelectedProgramUp(const TComplexesView& view) {
    try {
        MoveSelectedProgram(view, TDirection::Up);
    } catch (...) {
        ShowErrorMessage(erID28);
    }
}

void MoveSelectedProgramDown(const TComplexesView& view) {
    try {
        MoveSelectedProgram(view, TDirection::Down);
    } catch (...) {
        ShowErrorMessage(erID29);
    }
}

void RemoveSelectedProgram(const TComplexesView& view) {
    try {
        const int n = view.CurrentList->topLevelItemCount();
        if (n > 0) {
            TDbQuery& query = *view.UserQuery;
            const int k = qMax(0, SelectedIndex(view.CurrentList));
            RunInTransaction(query, [&] {
                DeleteRowAt(query, k);
                // One row at a time in ascending order keeps fProgram unique at every step.
                for (int i = k + 1; i <= n; ++i)
                    SetPosition(query, i, i - 1);
            });
        }
        Refill(view);
    } catch (...) {
        ShowErrorMessage(erID30);
    }
}

bool AcceptsDrag(const TComplexesView& view, const QObject* source) {
    return source && (source == view.Tree || source == view.UserList);
}

} // namespace Complexes
