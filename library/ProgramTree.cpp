/*
 * Builds the tree widget from a TTreeDescription and connects the section list, the search text
 * and the selection to the database reads. SectionChosen sets CurrentSectionTable before
 * rebuilding, and both the rebuild and DescribeSelectedNode read that global, so it must match the
 * chosen entry before either runs. Each handler catches every exception and shows one error
 * message; a rebuild clears tree and memo before its reads, so a failed rebuild leaves them empty.
 */
#include "library/ProgramTree.h"

#include "core/DatabaseConnections.h"
#include "core/UnitGlobals.h"
#include "core/widgets/ImageCollections.h"
#include "core/widgets/MessageBoxes.h"
#include "library/ProgramDescription.h"
#include "platform/database/DbConnection.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTreeWidget>

namespace {

// Only group and program items carry the two roles; the count item carries neither, which is how
// NodeData tells it apart.
QTreeWidgetItem* NewItem(const TTreeNode& node, const TImageList& images) {
    auto* item = new QTreeWidgetItem(QStringList{node.Text});
    switch (node.Kind) {
    case TTreeNodeKind::Group:
    case TTreeNodeKind::Program:
        item->setIcon(0, images.Icon(node.Kind == TTreeNodeKind::Group ? GroupNodeImage : ProgramNodeImage));
        item->setData(0, ProgramNameRole, node.Data.ProgramName);
        item->setData(0, ProgramNumberRole, node.Data.ProgramNumber);
        break;
    case TTreeNodeKind::Count:
        item->setIcon(0, images.Icon(CountNodeImage));
        break;
    }
    return item;
}

void ClearTreeAndDescription(const TProgramLibraryView& view) {
    view.InfoMemo->clear();
    view.Tree->clear();
}

} // namespace

// items runs parallel to description.Nodes, so a node's Parent index finds its item; this needs
// every parent to come before its children, as the walk appends them.
void FillTreeWidget(QTreeWidget* tree, const TTreeDescription& description, const TImageList& images) {
    std::vector<QTreeWidgetItem*> items;
    items.reserve(description.Nodes.size());
    QList<QTreeWidgetItem*> roots;
    for (const TTreeNode& node : description.Nodes) {
        QTreeWidgetItem* item = NewItem(node, images);
        items.push_back(item);
        if (node.Parent < 0)
            roots.append(item);
        else
            items[node.Parent]->addChild(item);
    }
    // Whole subtrees at once: far cheaper than one insertion into the view per node.
    tree->addTopLevelItems(roots);
}

std::optional<TProgramNodeData> NodeData(const QTreeWidgetItem* item) {
    if (!item)
        return std::nullopt;
    const QVariant number = item->data(0, ProgramNumberRole);
    // The number role is unset only on the count item, so that item gives no record.
    if (!number.isValid())
        return std::nullopt;
    return TProgramNodeData{item->data(0, ProgramNameRole).toString(), number.toInt()};
}

std::optional<TProgramNodeData> SelectedNodeData(const QTreeWidget* tree) {
    const QList<QTreeWidgetItem*> selected = tree->selectedItems();
    return selected.isEmpty() ? std::nullopt : NodeData(selected.first());
}

namespace ProgramLibrary {

void ShowDBProgramsSearchResults(const TProgramLibraryView& view) {
    try {
        const TSearchForms forms = SearchForms(view.SearchEdit->text());
        // Cleared after the search forms are made but before the query, so a failing query leaves
        // the tree and the description empty.
        ClearTreeAndDescription(view);
        const TTreeDescription description =
            WalkSectionRows(QuerySectionRows(*view.ProgramQuery, CurrentSectionTable, forms));
        FillTreeWidget(view.Tree, description, *view.Images);
        // Measured on the lower-cased text, so an empty search collapses the tree.
        if (forms.Lower.size() >= ExpandFromSearchLength)
            view.Tree->expandAll();
        else
            view.Tree->collapseAll();
    } catch (...) {
        ShowErrorMessage(erID4);
    }
}

void FillUserProgramTree(const TProgramLibraryView& view) {
    if (view.Sections->currentIndex() != UserProgramsSection)
        return;
    try {
        const TSearchForms forms = SearchForms(view.SearchEdit->text());
        ClearTreeAndDescription(view);
        FillTreeWidget(view.Tree, ListUserPrograms(QueryUserPrograms(*view.UserQuery, forms)), *view.Images);
    } catch (...) {
        ShowErrorMessage(erID5);
    }
}

void SearchTextChanged(const TProgramLibraryView& view) {
    const int section = view.Sections->currentIndex();
    // Index -1, with no entry chosen, and any index past the user entry rebuild nothing.
    if (section >= 0 && section < UserProgramsSection)
        ShowDBProgramsSearchResults(view);
    else if (section == UserProgramsSection)
        FillUserProgramTree(view);
}

void SectionChosen(const TProgramLibraryView& view) {
    const int section = view.Sections->currentIndex();
    if (section >= 0 && section < UserProgramsSection) {
        // Entry 0 of the list maps to section 1 of the current language's tables.
        CurrentSectionTable = SectionTableName(section + 1, CurrentLanguage);
        ShowDBProgramsSearchResults(view);
    } else if (section == UserProgramsSection) {
        CurrentSectionTable = UserProgramsTable;
        FillUserProgramTree(view);
    }
}

void DescribeSelectedNode(const TProgramLibraryView& view) {
    const int section = view.Sections->currentIndex();
    if (section < 0 || section > UserProgramsSection)
        return;
    const std::optional<TProgramNodeData> data = SelectedNodeData(view.Tree);
    if (!data)
        return; // the count node or nothing: no row to read
    try {
        view.Tree->setFocus();
        // The user entry reads from the user database, every other entry from the program
        // database.
        TDbQuery& query = section == UserProgramsSection ? *view.UserQuery : *view.ProgramQuery;
        const bool withHidden = section == ProtectedSectionEntry;
        const TStoredProgram program =
            ReadStoredProgram(query, CurrentSectionTable, data->ProgramNumber, withHidden);
        const QString& frequencies = program.Frequencies;
        const QString& name = program.Name;
        // Any nonzero fHidden marks the program as protected; tables read without it give 0.
        const bool isProtected = program.Hidden != 0;
        // ShowProgramDescription catches its own failures, so this catch handles those of the read
        // above.
        ShowProgramDescription(view.InfoMemo, name, frequencies, isProtected);
    } catch (...) {
        ShowErrorMessage(erID6);
    }
}

} // namespace ProgramLibrary
