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

// Swaps the selected program with the program listed step places from it, when there is one.
void MoveSelectedProgram(const TComplexesView& view, int step) {
    const QTreeWidget* list = view.CurrentList;
    // Nothing selected, nothing moved: a guess would reorder a program the user never chose.
    const int index = SelectedIndex(list);
    if (index < 0)
        return;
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
        qint64 total = 0;
        for (const TStoredComplexProgram& program :
             ReadComplexPrograms(*view.UserQuery, CurrentComplexTable)) {
            view.CurrentList->addTopLevelItem(
                NewProgramItem(program.Position, program.Name, program.FrequencyCount, program.Seconds));
            total += program.Seconds;
        }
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
        const qint64 complexSeconds = ReadComplexTotals(query, CurrentComplexTable).Seconds;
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
        EmptyCurrentComplexRows(*view.UserQuery);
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
        // A row gone behind the list's back shows an empty description.
        const TStoredComplexProgram row =
            ReadCurrentComplexRow(*view.UserQuery, k).value_or(TStoredComplexProgram{});
        ProgramLibrary::ShowProgramDescription(view.InfoMemo, row.Name, row.Frequencies, row.Hidden != 0);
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
