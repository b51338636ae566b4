/*
 * Handles the device complex list of the main window: it fills the list from the DeviceComplexes
 * rows, estimates the device pages for the memory gauge, adds, moves and removes complexes, and
 * compiles and uploads the image. Every handler works through a TDeviceComplexesView, whose
 * UserQuery reads and changes the user database. Each list item keeps its row's position, and the
 * handlers act on that position rather than on the item's index. After a change to the rows, the
 * list is refilled and the gauge recomputed, so the items follow the table.
 */
#include "device/DeviceComplexes.h"

#include "core/UnitGlobals.h"
#include "core/widgets/UserComplexItems.h"
#include "core/UserDatabase.h"
#include "device/DeviceLink.h"
#include "core/widgets/ImageCollections.h"
#include "core/widgets/MessageBoxes.h"
#include "library/FrequencyText.h"
#include "platform/base/CodePage.h"
#include "platform/database/DbConnection.h"

#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTreeWidget>

#include <stdexcept>

namespace {

// -1 when nothing is selected; otherwise the row of the first selected item.
int SelectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

// The position NewDeviceItem stored; an item without that data reads as 0.
int PositionOf(const QListWidgetItem* item) {
    return item->data(DeviceComplexPositionRole).toInt();
}

// What the image compiler writes for a list: an entry for each complex and each of its programs,
// the program texts (a row's fSize) and each complex's own text.
struct TListSize {
    quint64 Complexes = 0;
    quint64 Programs = 0;
    quint64 TextBytes = 0;

    // Negative counts are clamped to 0, so a bad row cannot wrap the unsigned sums. The text bytes
    // are the programs' texts plus the complex's own device text in the view's code page.
    void Add(const QString& name, qint64 programs, qint64 programTextBytes, const TCodePage& codePage) {
        ++Complexes;
        Programs += quint64(qMax<qint64>(0, programs));
        TextBytes +=
            quint64(qMax<qint64>(0, programTextBytes)) + quint64(ComplexDeviceText(name, codePage).size());
    }
    // The directory entries are the programs plus one per complex. Example: two complexes with 3
    // and 4 programs give 9 entries.
    quint64 Pages() const { return PageEstimate(Programs, Complexes, TextBytes); }
};

// Shared by the user and device lists; complexIdOf turns the clicked item into a complex id. The
// panel is cleared before the programs are read, so a failing read leaves it empty. A failing read
// also leaves the labels as they were.
void ShowComplexInfo(const TDeviceComplexesView& view, const QListWidget* list,
                     const std::function<int(const QListWidgetItem* item)>& complexIdOf) {
    const QListWidgetItem* item = SelectedListItem(list);
    if (!item)
        return;
    const int complexId = complexIdOf(item);
    view.InfoList->clear();
    const std::vector<TComplexProgram> programs = ReadComplexPrograms(*view.UserQuery, complexId);
    qint64 seconds = 0;
    for (const TComplexProgram& program : programs) {
        auto* item = new QTreeWidgetItem(view.InfoList);
        item->setText(0, program.Name);
        item->setText(1, QString::number(program.FrequencyCount));
        seconds += program.Seconds;
    }
    view.ProgramsLabel->setText(QString::number(programs.size()));
    view.DurationLabel->setText(FormatDuration(seconds, AuxTextList));
}

QListWidgetItem* NewDeviceItem(const TDeviceComplexesView& view, int position, const QString& name) {
    auto* item = new QListWidgetItem(view.Icons->Icon(DeviceComplexImage), name);
    item->setData(DeviceComplexPositionRole, position);
    return item;
}

// Clearing drops the selection; Move therefore reselects afterwards.
void RefillDeviceList(const TDeviceComplexesView& view) {
    view.DeviceList->clear();
    DeviceComplexes::FillDeviceComplexes(view);
}

// Swaps the selected complex with the one listed step places from it, when there is one.
void Move(const TDeviceComplexesView& view, int step, TErrorMessage error) {
    const QListWidget* list = view.DeviceList;
    // Nothing selected, nothing moved: a guess would reorder a complex the user never chose.
    const int index = SelectedRow(list);
    if (index < 0)
        return;
    // item() gives nullptr past either end of the list, and neighbour then equals k.
    const QListWidgetItem* other = list->item(index + step);
    const int k = PositionOf(list->item(index));
    const int neighbour = other ? PositionOf(other) : k;
    try {
        // The table is read first, so that a failing read is reported at either end of the list.
        TDbQuery& query = *view.UserQuery;
        // Nothing changes when the row is gone, at an end of the list, or when the swap reports
        // false.
        if (!HasPosition(query, DeviceListPositions, k) || !other ||
            !SwapPositions(query, DeviceListPositions, k, neighbour))
            return;
        RefillDeviceList(view);
    } catch (...) {
        ShowErrorMessage(error);
        return;
    }
    // After the swap, the moved complex holds the neighbour's old position. Example: moving the
    // complex at position 5 up past position 3 leaves it at 3, and the loop selects the item
    // holding 3.
    view.DeviceList->setFocus();
    for (int i = 0; i < view.DeviceList->count(); ++i)
        if (PositionOf(view.DeviceList->item(i)) == neighbour) {
            view.DeviceList->setCurrentItem(view.DeviceList->item(i));
            break;
        }
}

} // namespace

// Converts the rows of the complex's table into TComplexProgram values, in the order the table
// reader returns them.
std::vector<TComplexProgram> ReadComplexPrograms(TDbQuery& query, int complexId) {
    std::vector<TComplexProgram> programs;
    for (const TStoredComplexProgram& stored : ReadComplexPrograms(query, ComplexTableName(complexId)))
        programs.push_back({stored.Name, stored.Frequencies, stored.FrequencyCount, stored.Seconds});
    return programs;
}

quint32 DeviceProgramTextSize(const TComplexProgram& program, const TCodePage& codePage) {
    return quint32(ProgramDeviceText(program.Name, program.Frequencies, codePage).size());
}

quint32 DeviceTextSize(const std::vector<TComplexProgram>& programs, const TCodePage& codePage) {
    quint32 size = 0;
    for (const TComplexProgram& program : programs)
        size += DeviceProgramTextSize(program, codePage);
    return size;
}

quint64 PageEstimate(quint64 programs, quint64 complexes, quint64 textBytes) {
    return ImagePages(programs + complexes, textBytes);
}

namespace DeviceComplexes {

// Items are only appended, so the caller clears the list first. On a failing read, the items added
// before the failure stay.
void FillDeviceComplexes(const TDeviceComplexesView& view) {
    try {
        for (const TDeviceComplexRow& row : ReadDeviceComplexes(*view.UserQuery))
            view.DeviceList->addItem(NewDeviceItem(view, row.Position, row.Name));
    } catch (...) {
        ShowErrorMessage(erID9);
    }
}

quint64 UpdateDeviceMemoryUsage(const TDeviceComplexesView& view) {
    TListSize list;
    for (const TDeviceComplexRow& row : ReadDeviceComplexes(*view.UserQuery))
        list.Add(row.Name, row.Programs, row.Size, view.CodePage);
    const quint64 estimate = list.Pages();
    // The maximum is set before the value, so the value is checked against the current range.
    view.Gauge->setMaximum(DeviceMemoryPages);
    // The bar ignores a position past its maximum; a full list shows full.
    view.Gauge->setValue(int(qMin<quint64>(estimate, DeviceMemoryPages)));
    // The bar repaints itself only for a step wider than its chunk; one add moves it less.
    view.Gauge->update();
    return estimate;
}

// Reads the user complex, measures its program text, and estimates the pages of the whole list
// with it. The complex is added only when the estimate is within DeviceMemoryPageLimit. Any
// failure ends up in the memo.
void AddSelectedUserComplex(const TDeviceComplexesView& view) {
    const QListWidgetItem* item = SelectedListItem(view.UserList);
    if (!item)
        return;
    const QString name = item->text();
    try {
        TDbQuery& query = *view.UserQuery;
        const TUserComplexRow complex = UserComplexOfItem(query, item);
        const int complexId = complex.ComplexId;
        const qint64 programs = complex.Programs;
        const qint64 seconds = complex.Seconds;
        const quint32 size = DeviceTextSize(ReadComplexPrograms(query, complexId), view.CodePage);

        const int count = view.DeviceList->count();
        TListSize list;
        int position = 0;
        // An empty list skips both reads: the new complex takes position 0 and is the only entry
        // of the estimate.
        if (count > 0) {
            for (const TDeviceComplexRow& listed : ReadDeviceComplexes(query))
                list.Add(listed.Name, listed.Programs, listed.Size, view.CodePage);
            position = NextPosition(query, DeviceListPositions);
        }
        // The list as the image compiler would write it with the new complex, its own entry and text
        // included, so that a list the gauge accepts is one that can be written.
        list.Add(name, programs, size, view.CodePage);
        const quint64 estimate = list.Pages();
        // Over the limit, only the memo and a warning report it; no row or item is added.
        if (estimate > DeviceMemoryPageLimit) {
            view.Memo->appendPlainText("Warning: Out of memory  " + QString::number(estimate));
            ShowWarningMessage(wID17);
            return;
        }
        // The row first: an item without a row would shift every position after it.
        InsertDeviceComplex(query, {position, complexId, name, programs, seconds, size});
        // The item goes at the end with the position the row was given, so it matches the order of
        // the refilled list.
        view.DeviceList->addItem(NewDeviceItem(view, position, name));
        UpdateDeviceMemoryUsage(view);
    } catch (...) {
        view.Memo->appendPlainText("When adding complex error has occured");
    }
}

void ShowUserComplexInfo(const TDeviceComplexesView& view) {
    ShowComplexInfo(view, view.UserList, [&view](const QListWidgetItem* item) {
        return UserComplexOfItem(*view.UserQuery, item).ComplexId;
    });
}

// A device item's position leads to its complex id through the DeviceComplexes table.
void ShowDeviceComplexInfo(const TDeviceComplexesView& view) {
    ShowComplexInfo(view, view.DeviceList, [&view](const QListWidgetItem* item) {
        return ComplexIdAt(*view.UserQuery, DeviceComplexesTable, PositionOf(item));
    });
}

void MoveSelectedUp(const TDeviceComplexesView& view) {
    Move(view, -1, erID18);
}

void MoveSelectedDown(const TDeviceComplexesView& view) {
    Move(view, +1, erID19);
}

// The row is removed by its position, then the list is rebuilt from the table and the gauge
// recomputed.
void RemoveSelected(const TDeviceComplexesView& view) {
    // Nothing selected, nothing removed: a guess would lose a complex without a word.
    const int index = SelectedRow(view.DeviceList);
    if (index < 0)
        return;
    try {
        RemoveAtPosition(*view.UserQuery, DeviceListPositions, PositionOf(view.DeviceList->item(index)));
        RefillDeviceList(view);
        UpdateDeviceMemoryUsage(view);
    } catch (...) {
        ShowErrorMessage(erID22);
    }
}

// With an empty list, the table is left alone, but the list and gauge are still refreshed.
void RemoveAll(const TDeviceComplexesView& view) {
    try {
        if (view.DeviceList->count() > 0)
            EmptyDeviceComplexes(*view.UserQuery);
        RefillDeviceList(view);
        UpdateDeviceMemoryUsage(view);
    } catch (...) {
        ShowErrorMessage(erID22);
    }
}

// A null source is refused.
bool AcceptsDrag(const TDeviceComplexesView& view, const QObject* source) {
    return source && source == view.UserList;
}

// Only names and frequency texts go into the image; counts and durations are left out.
std::vector<TImageComplex> ReadImageComplexes(TDbQuery& query) {
    std::vector<TImageComplex> complexes;
    for (const TDeviceComplexRow& listed : ReadDeviceComplexes(query)) {
        TImageComplex complex{listed.Name, {}};
        for (const TComplexProgram& program : ReadComplexPrograms(query, listed.ComplexId))
            complex.Programs.push_back({program.Name, program.Frequencies});
        complexes.push_back(std::move(complex));
    }
    return complexes;
}

void WriteComplexesToDevice(const TDeviceComplexesView& view, const QString& writeGuard,
                            const TImageUploader& upload) {
    // The uploader gets this snapshot rather than the global itself.
    const TDeviceInfo device = DeviceInfo;
    const int count = view.DeviceList->count();
    try {
        TDeviceImage image;
        // With no complexes, compiling is skipped and the default image's bytes are uploaded.
        if (count > 0)
            image = CompileDeviceImage(ReadImageComplexes(*view.UserQuery), ParseWriteGuard(writeGuard),
                                       view.CodePage);
        view.Memo->appendPlainText("Completed compile the complexes");
        // 0 is success and dlDeviceChanged has its own message; any other result is a generic
        // failure.
        const quint32 result = upload(device, image.Bytes);
        if (result == 0) {
            view.Memo->appendPlainText("User complexes have been updated");
            ShowWarningMessage(wID7);
        } else if (result == dlDeviceChanged) {
            view.Memo->appendPlainText("User complexes updating error: " + QString(DeviceChangedLine));
            ShowErrorMessage(erID55);
        } else {
            view.Memo->appendPlainText("User complexes updating error occurred");
            ShowErrorMessage(erID21);
        }
    } catch (const TDeviceImageTooLarge& error) {
        view.Memo->appendPlainText(QString("Error: the complexes need %1 pages, the device holds %2")
                                       .arg(error.Pages())
                                       .arg(ComplexAreaPages));
        view.Memo->appendPlainText("Error has occurred - create complexes for the device");
        ShowErrorMessage(erID20);
    } catch (...) {
        view.Memo->appendPlainText("Error has occurred - create complexes for the device");
        ShowErrorMessage(erID20);
    }
}

} // namespace DeviceComplexes
