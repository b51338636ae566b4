#include "complexes/CurrentComplex.h"

#include "core/UnitGlobals.h"
#include "core/UserDatabase.h"
#include "core/widgets/MessageBoxes.h"
#include "library/FrequencyText.h"
#include "library/ProgramDescription.h"
#include "library/ProgramTree.h"
#include "platform/database/DbConnection.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include <optional>
#include <stdexcept>
#include <vector>

namespace {

QTreeWidgetItem* NewProgramItem(int position, const QString& name, int frequencyCount, qint64 seconds) {
    auto* item = new QTreeWidgetItem(
        QStringList{name, QString::asprintf("%i", frequencyCount), FormatDuration(seconds, AuxTextList)});
    item->setData(0, CurrentComplexPositionRole, position);
    return item;
}

int PositionOf(const QTreeWidgetItem* item) {
    return item->data(0, CurrentComplexPositionRole).toInt();
}

void Refill(const TComplexesView& view) {
    view.CurrentList->clear();
    Complexes::FillCurrentComplex(view);
}

int SelectedIndex(const QTreeWidget* list) {
    const QList<QTreeWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->indexOfTopLevelItem(selected.first());
}

// The list index of the selected item, or of the first one when none is selected.
int SelectedOrFirstIndex(const QTreeWidget* list) {
    return qMax(0, SelectedIndex(list));
}

void SwapWithNeighbour(const TComplexesView& view, int k, int neighbour) {
    if (!SwapPositions(*view.UserQuery, CurrentComplexPositions, k, neighbour))
        throw std::runtime_error("no program at this position");
    Refill(view);
    view.CurrentList->setFocus();
    for (int i = 0; i < view.CurrentList->topLevelItemCount(); ++i) {
        QTreeWidgetItem* moved = view.CurrentList->topLevelItem(i);
        if (PositionOf(moved) == neighbour) {
            view.CurrentList->setCurrentItem(moved);
            moved->setSelected(true);
            break;
        }
    }
}

// Swaps the selected program (the first one when none is selected) with the program listed step
// places from it, when there is one.
void MoveSelectedProgram(const TComplexesView& view, int step) {
    const QTreeWidget* list = view.CurrentList;
    if (list->topLevelItemCount() == 0)
        return;
    const int index = SelectedOrFirstIndex(list);
    const int k = PositionOf(list->topLevelItem(index));
    // A move never writes an empty row: a position without its row is an error.
    if (!HasPosition(*view.UserQuery, CurrentComplexPositions, k))
        throw std::runtime_error("no program at this position");
    const QTreeWidgetItem* neighbour = list->topLevelItem(index + step);
    if (!neighbour)
        return;
    SwapWithNeighbour(view, k, PositionOf(neighbour));
}

} // namespace

namespace Complexes {

void FillCurrentComplex(const TComplexesView& view) {
    try {
        TDbQuery& query = *view.UserQuery;
        query.SetSQL("SELECT fName, fFrequencies, fQuantityFreq, fDuration, fProgram FROM CurrentComplex "
                     "ORDER BY fProgram ASC");
        query.Open();
        qint64 total = 0;
        for (; !query.Eof(); query.Next()) {
            if (query.Field(1).toString().isEmpty())
                continue; // not a program
            const qint64 seconds = query.Field(3).toLongLong();
            view.CurrentList->addTopLevelItem(NewProgramItem(
                query.Field(4).toInt(), query.Field(0).toString(), query.Field(2).toInt(), seconds));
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
        const TStoredProgram stored = ReadStoredProgram(source, CurrentSectionTable, data->ProgramNumber,
                                                        section == ProtectedSectionEntry);
        TComplexRow row;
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
        // The row first, then the list from the table, so a failed insert shows nothing new. After
        // the last row, listed or not.
        row.Position = NextPosition(query, CurrentComplexPositions);
        InsertComplexRow(query, CurrentComplexTable, row);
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
    const int index = SelectedIndex(view.CurrentList);
    if (index < 0)
        return; // nothing selected: no row to read
    const int k = PositionOf(view.CurrentList->topLevelItem(index));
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
        MoveSelectedProgram(view, -1);
    } catch (...) {
        ShowErrorMessage(erID28);
    }
}

void MoveSelectedProgramDown(const TComplexesView& view) {
    try {
        MoveSelectedProgram(view, +1);
    } catch (...) {
        ShowErrorMessage(erID29);
    }
}

void RemoveSelectedProgram(const TComplexesView& view) {
    // Nothing selected, nothing removed: a guess would lose a program without a word.
    const int index = SelectedIndex(view.CurrentList);
    if (index < 0)
        return;
    try {
        // Every row behind it, listed or not.
        RemoveAtPosition(*view.UserQuery, CurrentComplexPositions,
                         PositionOf(view.CurrentList->topLevelItem(index)));
        Refill(view);
    } catch (...) {
        ShowErrorMessage(erID30);
    }
}

bool AcceptsDrag(const TComplexesView& view, const QObject* source) {
    return source && (source == view.Tree || source == view.UserList);
}

} // namespace Complexes
