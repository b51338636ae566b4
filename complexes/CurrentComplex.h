#pragma once
// The current complex of the Complex page: the programs of CurrentComplex in fProgram order, shown in
// lvCurrentComplex with its total duration. Appending takes the position after the last one, removing
// renumbers the rows behind, moving swaps a program with its neighbour in the list. Each item keeps its
// row's position: rows without a frequency text are not listed, so an item's index need not be it.
#include <QString>
#include <qnamespace.h>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QObject;
class QPlainTextEdit;
class QTreeWidget;
class TDbQuery;
class TImageList;

// Seconds: a complex may last 36 hours at most.
inline constexpr qint64 MaxComplexDuration = 129600;
// Data role of an lvCurrentComplex item that holds its row's fProgram.
inline constexpr int CurrentComplexPositionRole = Qt::UserRole + 1;
// A frequency text shorter than this holds no program ("[" default "]" and "." at least).
inline constexpr int MinFrequencyTextLength = 5;

// The controls and queries of the main window that the complexes work on.
struct TComplexesView {
    QTreeWidget* Tree = nullptr;          // DBTreeView, the source of programs
    QComboBox* Sections = nullptr;        // cboxListOfSections
    QPlainTextEdit* InfoMemo = nullptr;   // ProgramInfoMemo
    QTreeWidget* CurrentList = nullptr;   // lvCurrentComplex
    QLabel* DurationLabel = nullptr;      // lblT2ComplexDuration
    QLineEdit* NameEdit = nullptr;        // ComplexNameEdit
    QListWidget* UserList = nullptr;      // lvT2UserComplexes
    QListWidget* DeviceList = nullptr;    // lvDeviceComplexes
    TDbQuery* ProgramQuery = nullptr;     // program database
    TDbQuery* UserQuery = nullptr;        // user database
    const TImageList* Icons = nullptr;    // images of the user complex items
    std::function<void()> FillDeviceList; // appends the device complexes to DeviceList
};

namespace Complexes {

// Appends one item per program row of CurrentComplex and shows the total; erID7 on failure.
void FillCurrentComplex(const TComplexesView& view);
// Appends the program selected in the tree, refused with wID16 past MaxComplexDuration; erID23 on
// failure. Nothing happens with the count node or nothing selected.
void AppendSelectedProgram(const TComplexesView& view);
// Removes every program and clears the name, without a question; erID26 on failure.
void EmptyCurrentComplex(const TComplexesView& view);
// Shows the description of the selected program; erID6 on failure.
void DescribeSelectedProgram(const TComplexesView& view);
// Swap the selected program with its neighbour and select it again; nothing with nothing selected;
// erID28 and erID29 on failure.
void MoveSelectedProgramUp(const TComplexesView& view);
void MoveSelectedProgramDown(const TComplexesView& view);
// Removes the selected program; nothing with nothing selected; erID30 on failure.
void RemoveSelectedProgram(const TComplexesView& view);

// Drags onto the current complex come from the program tree or the user complex list only.
bool AcceptsDrag(const TComplexesView& view, const QObject* source);

} // namespace Complexes
