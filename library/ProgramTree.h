#pragma once
// The program tree of the Complex page: a section of the program database as groups and programs,
// or the user's own programs as a flat list, both filtered by the search text. The walk over the
// rows is plain data in and out; only FillTreeWidget and the handlers below touch widgets.
#include "core/DatabaseConnections.h"
#include "core/UserDatabase.h"

#include <QString>
#include <qnamespace.h>

#include <optional>
#include <vector>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class TDbQuery;
class TImageList;

// The record of a group or program node, by which handlers read the node's row again.
struct TProgramNodeData {
    QString ProgramName;
    int ProgramNumber = 0;

    friend bool operator==(const TProgramNodeData&, const TProgramNodeData&) = default;
};

// Item data roles that hold a node's record. Two plain values rather than one custom type, so that
// the item data also travels with a drag from the tree.
inline constexpr int ProgramNameRole = Qt::UserRole;
inline constexpr int ProgramNumberRole = Qt::UserRole + 1;

// Entry of the section list that stands for the user programs; 0 to 2 are the program sections.
inline constexpr int UserProgramsSection = SectionCount;
// Entry of the section list whose tables keep protected programs, the only ones with fHidden. The list
// counts from 0, the table names from 1: this entry shows the tables "Section3..".
inline constexpr int ProtectedSectionEntry = ProtectedSection - 1;

// Images of the nodes in the 16-pixel icon list.
inline constexpr int GroupNodeImage = 19;
inline constexpr int ProgramNodeImage = 26;
inline constexpr int CountNodeImage = 0;
// From this many characters of search text on, the filtered tree is shown fully expanded.
inline constexpr int ExpandFromSearchLength = 3;
// The longest search text. The engine refuses LIKE patterns over 50,000 bytes; a character takes at
// most three bytes in UTF-8, also lower-cased, and the pattern adds two "%" and the first letter
// upper-cased, which may grow by a few bytes.
inline constexpr int SearchTextMaxLength = 16000;

// The two forms in which a name may contain the search text: all in lower case, and with the first
// character upper-cased. The engine's LIKE folds only ASCII letters, so both are asked for.
struct TSearchForms {
    QString Lower;
    QString Capitalised;
};
TSearchForms SearchForms(const QString& searchText);

// The nine section tables and "UserPrograms"; the tree reads no other table.
bool IsProgramTable(const QString& table);
// Returns the name when it is one of those tables; throws std::invalid_argument otherwise, because
// a table name goes into a statement as text.
QString CheckedProgramTable(const QString& table);

struct TSectionTreeRow {
    int Number = 0;
    int Parent = 0;
    int Level = 0;
    QString Name;
};

enum class TTreeNodeKind { Group, Program, Count };

struct TTreeNode {
    int Parent = -1; // index of the parent node in TTreeDescription::Nodes; -1 for a root node
    TTreeNodeKind Kind = TTreeNodeKind::Program;
    QString Text;
    TProgramNodeData Data; // unused for the count node
};

// Nodes in the order in which they are appended; each is the last child of its parent when it comes,
// so a parent always precedes its children. The last node is the count node.
struct TTreeDescription {
    std::vector<TTreeNode> Nodes;
    int ProgramCount = 0;
};

QString CountNodeText(int programs);

// All group rows and the program rows whose name matches, in fNumber order. Throws TDbError.
std::vector<TSectionTreeRow> QuerySectionRows(TDbQuery& query, const QString& table,
                                              const TSearchForms& forms);
// The user programs whose name matches, in fNumber order. Throws TDbError.
std::vector<TUserProgramRow> QueryUserPrograms(TDbQuery& query, const TSearchForms& forms);

// One pass over the rows: a group is appended only when its first matching program comes, so groups
// without matching programs never show. Ends with the count node.
TTreeDescription WalkSectionRows(const std::vector<TSectionTreeRow>& rows);
// The user programs as root nodes; a row without frequency text is left out and not counted.
TTreeDescription ListUserPrograms(const std::vector<TUserProgramRow>& rows);

// Appends the described nodes to the tree, with their images and records.
void FillTreeWidget(QTreeWidget* tree, const TTreeDescription& description, const TImageList& images);
// The record of a group or program node; none for the count node.
std::optional<TProgramNodeData> NodeData(const QTreeWidgetItem* item);
// The record of the selected node; none when nothing or the count node is selected.
std::optional<TProgramNodeData> SelectedNodeData(const QTreeWidget* tree);

// A program row read again by its number: name, frequency text and, from the tables that have it,
// the hidden flag. Empty texts when the table has no such row. Throws TDbError.
struct TStoredProgram {
    QString Name;
    QString Frequencies;
    int Hidden = 0;
};
TStoredProgram ReadStoredProgram(TDbQuery& query, const QString& table, int number, bool withHidden);

// The controls and queries of the main window that the program library works on.
struct TProgramLibraryView {
    QTreeWidget* Tree = nullptr;
    QPlainTextEdit* InfoMemo = nullptr;
    QLineEdit* SearchEdit = nullptr;
    QComboBox* Sections = nullptr;
    TDbQuery* ProgramQuery = nullptr; // program database
    TDbQuery* UserQuery = nullptr;    // user database
    const TImageList* Images = nullptr;
};

namespace ProgramLibrary {

// Rebuilds the tree from CurrentSectionTable with the search text; erID4 on failure.
void ShowDBProgramsSearchResults(const TProgramLibraryView& view);
// With the user programs chosen, rebuilds the flat list from UserPrograms; erID5 on failure.
void FillUserProgramTree(const TProgramLibraryView& view);
// Rebuilds whichever list the section list shows.
void SearchTextChanged(const TProgramLibraryView& view);
// Sets CurrentSectionTable for the chosen entry and rebuilds.
void SectionChosen(const TProgramLibraryView& view);
// Reads the selected node's row again and shows its description; erID6 on failure. Nothing happens
// with the count node or nothing selected.
void DescribeSelectedNode(const TProgramLibraryView& view);

} // namespace ProgramLibrary
