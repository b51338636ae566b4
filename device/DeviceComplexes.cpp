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

int SelectedRow(const QListWidget* list) {
    const QList<QListWidgetItem*> selected = list->selectedItems();
    return selected.isEmpty() ? -1 : list->row(selected.first());
}

int PositionOf(const QListWidgetItem* item) {
    return item->data(DeviceComplexPositionRole).toInt();
}

struct TDeviceRow {
    int Number = 0;
    int ComplexId = 0;
    QString Name;
    qint64 Programs = 0;
    qint64 Size = 0;
};

// What the image compiler writes for a list: an entry for each complex and each of its programs,
// the program texts (a row's fSize) and each complex's own text.
struct TListSize {
    quint64 Complexes = 0;
    quint64 Programs = 0;
    quint64 TextBytes = 0;

    void Add(const QString& name, qint64 programs, qint64 programTextBytes, const TCodePage& codePage) {
        ++Complexes;
        Programs += quint64(qMax<qint64>(0, programs));
        TextBytes +=
            quint64(qMax<qint64>(0, programTextBytes)) + quint64(ComplexDeviceText(name, codePage).size());
    }
    quint64 Pages() const { return PageEstimate(Programs, Complexes, TextBytes); }
};

std::vector<TDeviceRow> ReadDeviceRows(TDbQuery& query) {
    query.SetSQL("SELECT * FROM DeviceComplexes ORDER BY fNumber ASC");
    query.Open();
    std::vector<TDeviceRow> rows;
    for (; !query.Eof(); query.Next())
        rows.push_back({query.FieldByName("fNumber").toInt(), query.FieldByName("fComplexID").toInt(),
                        query.FieldByName("fName").toString(),
                        query.FieldByName("fQuantityPrograms").toLongLong(),
                        query.FieldByName("fSize").toLongLong()});
    query.Close();
    return rows;
}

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

void RefillDeviceList(const TDeviceComplexesView& view) {
    view.DeviceList->clear();
    DeviceComplexes::FillDeviceComplexes(view);
}

// Swaps the selected complex (the first one when none is selected) with the one listed step places
// from it, when there is one.
void Move(const TDeviceComplexesView& view, int step, TErrorMessage error) {
    const QListWidget* list = view.DeviceList;
    if (list->count() == 0)
        return;
    const int index = qMax(0, SelectedRow(list));
    const QListWidgetItem* other = list->item(index + step);
    const int k = PositionOf(list->item(index));
    const int neighbour = other ? PositionOf(other) : k;
    try {
        // The table is read first, so that a failing read is reported at either end of the list.
        TDbQuery& query = *view.UserQuery;
        if (!HasPosition(query, DeviceListPositions, k) || !other ||
            !SwapPositions(query, DeviceListPositions, k, neighbour))
            return;
        RefillDeviceList(view);
    } catch (...) {
        ShowErrorMessage(error);
        return;
    }
    view.DeviceList->setFocus();
    for (int i = 0; i < view.DeviceList->count(); ++i)
        if (PositionOf(view.DeviceList->item(i)) == neighbour) {
            view.DeviceList->setCurrentItem(view.DeviceList->item(i));
            break;
        }
}

} // namespace

std::vector<TComplexProgram> ReadComplexPrograms(TDbQuery& query, int complexId) {
    query.SetSQL("SELECT fName, fFrequencies, fQuantityFreq, fDuration FROM " + ComplexTableName(complexId) +
                 " ORDER BY fProgram ASC");
    query.Open();
    std::vector<TComplexProgram> programs;
    for (; !query.Eof(); query.Next()) {
        const QString frequencies = query.Field(1).toString();
        if (frequencies.isEmpty())
            continue;
        programs.push_back(
            {query.Field(0).toString(), frequencies, query.Field(2).toInt(), query.Field(3).toLongLong()});
    }
    query.Close();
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

void FillDeviceComplexes(const TDeviceComplexesView& view) {
    try {
        TDbQuery& query = *view.UserQuery;
        query.SetSQL("SELECT * FROM DeviceComplexes ORDER BY fNumber ASC");
        query.Open();
        for (; !query.Eof(); query.Next())
            view.DeviceList->addItem(NewDeviceItem(view, query.FieldByName("fNumber").toInt(),
                                                   query.FieldByName("fName").toString()));
        query.Close();
    } catch (...) {
        ShowErrorMessage(erID9);
    }
}

quint64 UpdateDeviceMemoryUsage(const TDeviceComplexesView& view) {
    TListSize list;
    for (const TDeviceRow& row : ReadDeviceRows(*view.UserQuery))
        list.Add(row.Name, row.Programs, row.Size, view.CodePage);
    const quint64 estimate = list.Pages();
    view.Gauge->setMaximum(DeviceMemoryPages);
    // The bar ignores a position past its maximum; a full list shows full.
    view.Gauge->setValue(int(qMin<quint64>(estimate, DeviceMemoryPages)));
    // The bar repaints itself only for a step wider than its chunk; one add moves it less.
    view.Gauge->update();
    return estimate;
}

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
        if (count > 0) {
            for (const TDeviceRow& listed : ReadDeviceRows(query))
                list.Add(listed.Name, listed.Programs, listed.Size, view.CodePage);
            position = NextPosition(query, DeviceListPositions);
        }
        // The list as the image compiler would write it with the new complex, its own entry and text
        // included, so that a list the gauge accepts is one that can be written.
        list.Add(name, programs, size, view.CodePage);
        const quint64 estimate = list.Pages();
        if (estimate > DeviceMemoryPageLimit) {
            view.Memo->appendPlainText("Warning: Out of memory  " + QString::number(estimate));
            ShowWarningMessage(wID17);
            return;
        }
        // The row first: an item without a row would shift every position after it.
        ExecStatement(
            query,
            "INSERT INTO DeviceComplexes (fNumber, fComplexID, fName, fQuantityPrograms, fDuration, fSize) "
            "VALUES (:number, :id, :name, :programs, :seconds, :size)",
            {{"number", position},
             {"id", complexId},
             {"name", name},
             {"programs", programs},
             {"seconds", seconds},
             {"size", size}});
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

void RemoveSelected(const TDeviceComplexesView& view) {
    try {
        if (view.DeviceList->count() > 0) {
            TDbQuery& query = *view.UserQuery;
            const int k = PositionOf(view.DeviceList->item(qMax(0, SelectedRow(view.DeviceList))));
            RemoveAtPosition(query, DeviceListPositions, k);
        }
        RefillDeviceList(view);
        UpdateDeviceMemoryUsage(view);
    } catch (...) {
        ShowErrorMessage(erID22);
    }
}

void RemoveAll(const TDeviceComplexesView& view) {
    try {
        if (view.DeviceList->count() > 0)
            ExecStatement(*view.UserQuery, "DELETE FROM DeviceComplexes");
        RefillDeviceList(view);
        UpdateDeviceMemoryUsage(view);
    } catch (...) {
        ShowErrorMessage(erID22);
    }
}

bool AcceptsDrag(const TDeviceComplexesView& view, const QObject* source) {
    return source && source == view.UserList;
}

std::vector<TImageComplex> ReadImageComplexes(TDbQuery& query) {
    query.SetSQL("SELECT fComplexID, fName FROM DeviceComplexes ORDER BY fNumber ASC");
    query.Open();
    std::vector<std::pair<int, QString>> listed;
    for (; !query.Eof(); query.Next())
        listed.emplace_back(query.Field(0).toInt(), query.Field(1).toString());
    query.Close();
    std::vector<TImageComplex> complexes;
    for (const auto& [complexId, name] : listed) {
        TImageComplex complex{name, {}};
        for (const TComplexProgram& program : ReadComplexPrograms(query, complexId))
            complex.Programs.push_back({program.Name, program.Frequencies});
        complexes.push_back(std::move(complex));
    }
    return complexes;
}

void WriteComplexesToDevice(const TDeviceComplexesView& view, const QString& writeGuard,
                            const TImageUploader& upload) {
    const TDeviceInfo device = DeviceInfo;
    const int count = view.DeviceList->count();
    try {
        TDeviceImage image;
        if (count > 0)
            image = CompileDeviceImage(ReadImageComplexes(*view.UserQuery), ParseWriteGuard(writeGuard),
                                       view.CodePage);
        view.Memo->appendPlainText("Completed compile the complexes");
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
