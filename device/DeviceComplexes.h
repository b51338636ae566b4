#pragma once
// The complexes chosen for the device: the DeviceComplexes rows in fNumber order, shown in
// lvDeviceComplexes, with the memory gauge and the information panel of a clicked complex. Each item
// keeps its row's fNumber, which the handlers act on: positions need not be dense, so an item's index
// need not be its position.
#include "core/DeviceInfo.h"
#include "device/DeviceImage.h"
#include "platform/base/CodePage.h"

#include <QByteArray>
#include <QString>
#include <qnamespace.h>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;
class QListWidget;
class QObject;
class QPlainTextEdit;
class QProgressBar;
class QTreeWidget;
class TDbQuery;
class TImageList;

// Device pages of the complex area, the gauge's maximum.
inline constexpr int DeviceMemoryPages = ComplexAreaPages;
// A complex is added only while the estimate of the add is at this many pages or fewer.
inline constexpr int DeviceMemoryPageLimit = 191;
// Data role of an lvDeviceComplexes item that holds its row's fNumber.
inline constexpr int DeviceComplexPositionRole = Qt::UserRole + 1;
// Image of a device complex item in the icon list.
inline constexpr int DeviceComplexImage = 46;

// One program row of a complex table, as the device list and the image read it.
struct TComplexProgram {
    QString Name;
    QString Frequencies;
    int FrequencyCount = 0;
    qint64 Seconds = 0;
};

// The program rows of table Complex<complexId> that hold a frequency text, in fProgram order.
// Throws TDbError (also when the table is missing).
std::vector<TComplexProgram> ReadComplexPrograms(TDbQuery& query, int complexId);

// Single-byte length of a program's device text: name, ": " and its frequency text.
quint32 DeviceProgramTextSize(const TComplexProgram& program, const TCodePage& codePage);
// The fSize of a complex: the device program texts of its programs.
quint32 DeviceTextSize(const std::vector<TComplexProgram>& programs, const TCodePage& codePage);

// Device pages of a list: its directory pages (one entry per complex and per program) and the pages
// of its program texts. Wide arithmetic, so that a huge list never looks small.
quint64 PageEstimate(quint64 programs, quint64 complexes, quint64 textBytes);

// The main window's controls and query that the device list works on.
struct TDeviceComplexesView {
    QListWidget* UserList = nullptr;   // lvT1UserComplexes
    QListWidget* DeviceList = nullptr; // lvDeviceComplexes
    QTreeWidget* InfoList = nullptr;   // lvComplexInfo
    QLabel* ProgramsLabel = nullptr;   // lblProgramsQuantityValue
    QLabel* DurationLabel = nullptr;   // lblT1ComplexDurationValue
    QProgressBar* Gauge = nullptr;     // DeviceComplexesProgressBar
    QPlainTextEdit* Memo = nullptr;    // DeviceTabMemo
    TDbQuery* UserQuery = nullptr;     // user database
    const TImageList* Icons = nullptr; // images of the device complex items
    TCodePage CodePage;                // single-byte texts of the device
};

// Sends a compiled image to the device; the result is a DeviceLinkResult, 0 for success.
using TImageUploader = std::function<quint32(const TDeviceInfo& device, const QByteArray& image)>;

namespace DeviceComplexes {

// Appends one item per DeviceComplexes row; erID9 on failure.
void FillDeviceComplexes(const TDeviceComplexesView& view);
// Sets the gauge to the pages that the image of the whole list needs (its directory, the program
// texts and the complexes' own texts) and returns them. Throws TDbError.
quint64 UpdateDeviceMemoryUsage(const TDeviceComplexesView& view);
// Adds the selected user complex at the end of the device list unless the image of the list with
// it, its own entry and texts included, would need more than DeviceMemoryPageLimit pages (wID17).
// A failure is only logged.
void AddSelectedUserComplex(const TDeviceComplexesView& view);
// The programs, program count and duration of the selected user or device complex. Throws TDbError.
void ShowUserComplexInfo(const TDeviceComplexesView& view);
void ShowDeviceComplexInfo(const TDeviceComplexesView& view);
// Swap the selected complex with its neighbour; nothing with nothing selected; erID18, erID19.
void MoveSelectedUp(const TDeviceComplexesView& view);
void MoveSelectedDown(const TDeviceComplexesView& view);
// Removes the selected complex (nothing with nothing selected), or all; erID22 on failure.
void RemoveSelected(const TDeviceComplexesView& view);
void RemoveAll(const TDeviceComplexesView& view);
// Drops on the device list come from the user complex list only.
bool AcceptsDrag(const TDeviceComplexesView& view, const QObject* source);

// The device list in fNumber order, each complex with its program rows. Throws TDbError, also for a
// complex whose table is gone.
std::vector<TImageComplex> ReadImageComplexes(TDbQuery& query);
// Compiles the device list (nothing for an empty list), hands the image to upload with a copy of
// DeviceInfo and reports the result: wID7 or erID21; erID20 when compiling or the upload call fails.
// writeGuard is the text of the DeviceWriteGuard setting.
void WriteComplexesToDevice(const TDeviceComplexesView& view, const QString& writeGuard,
                            const TImageUploader& upload);

} // namespace DeviceComplexes
