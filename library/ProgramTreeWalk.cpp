#include "library/ProgramTree.h"

#include "core/DatabaseConnections.h"
#include "core/Languages.h"
#include "platform/database/DbConnection.h"

#include <stdexcept>

namespace {

QString LikePattern(const QString& form) {
    return "%" + form + "%";
}

// Appends nodes and answers where they went, for the walk's placement rules.
class TTreeBuilder {
public:
    // At most one node per row and the count node.
    explicit TTreeBuilder(size_t rows) { FDescription.Nodes.reserve(rows + 1); }
    int Append(int parent, TTreeNodeKind kind, const QString& name, int number) {
        FDescription.Nodes.push_back({parent, kind, name, {name, number}});
        if (kind == TTreeNodeKind::Program)
            ++FDescription.ProgramCount;
        return static_cast<int>(FDescription.Nodes.size()) - 1;
    }
    // The parent of a node; the root level (-1) for no node.
    int ParentOf(int node) const { return node < 0 ? -1 : FDescription.Nodes[node].Parent; }

    TTreeDescription Finish() {
        FDescription.Nodes.push_back(
            {-1, TTreeNodeKind::Count, CountNodeText(FDescription.ProgramCount), {}});
        return std::move(FDescription);
    }

private:
    TTreeDescription FDescription;
};

// A group row seen but not yet shown: it is shown only above its first matching program.
struct TPendingGroup {
    QString Name;
    int Number = 0;
    bool Pending = false;
};

} // namespace

TSearchForms SearchForms(const QString& searchText) {
    TSearchForms forms;
    forms.Lower = searchText.toLower();
    if (forms.Lower.isEmpty())
        return forms;
    // The first character whole: a letter outside the basic plane is a surrogate pair.
    const qsizetype first = forms.Lower.size() > 1 && forms.Lower[0].isHighSurrogate() ? 2 : 1;
    forms.Capitalised = forms.Lower.left(first).toUpper() + forms.Lower.mid(first);
    return forms;
}

bool IsProgramTable(const QString& table) {
    if (table == UserProgramsTable)
        return true;
    for (const TLanguageFacts& language : Languages())
        for (int section = 1; section <= SectionCount; ++section)
            if (table == SectionTableName(section, language.Name))
                return true;
    return false;
}

QString CheckedProgramTable(const QString& table) {
    if (!IsProgramTable(table))
        throw std::invalid_argument("not a program table: " + table.toStdString());
    return table;
}

QString CountNodeText(int programs) {
    return "Programs - " + QString::number(programs);
}

std::vector<TSectionTreeRow> QuerySectionRows(TDbQuery& query, const QString& table,
                                              const TSearchForms& forms) {
    // The user programs have no tree; their rows are the user database's to read.
    if (table == UserProgramsTable)
        throw std::invalid_argument("not a section table: " + table.toStdString());
    const QString from = " FROM " + CheckedProgramTable(table);
    // One pass over the table; fNumber is unique in a section table, so no row comes twice.
    query.SetSQL("SELECT fNumber, fParent, fLevel, fName" + from +
                 " WHERE fLevel IN (1, 2) OR fName LIKE :lower OR fName LIKE :capitalised ORDER BY fNumber");
    query.ParamByName("lower", LikePattern(forms.Lower));
    query.ParamByName("capitalised", LikePattern(forms.Capitalised));
    query.Open();
    std::vector<TSectionTreeRow> rows;
    for (; !query.Eof(); query.Next())
        rows.push_back({query.Field(0).toInt(), query.Field(1).toInt(), query.Field(2).toInt(),
                        query.Field(3).toString()});
    query.Close();
    return rows;
}

TStoredProgram ReadStoredProgram(TDbQuery& query, const QString& table, int number, bool withHidden) {
    if (table == UserProgramsTable) {
        // The user programs keep no hidden flag.
        const TUserProgramRow row = ReadUserProgram(query, number).value_or(TUserProgramRow{});
        return {row.Name, row.Frequencies, 0};
    }
    query.SetSQL(QString("SELECT fFrequencies, fName") + (withHidden ? ", fHidden" : "") + " FROM " +
                 CheckedProgramTable(table) + " WHERE fNumber = :number");
    query.ParamByName("number", number);
    query.Open();
    TStoredProgram program;
    if (!query.Eof()) {
        program.Frequencies = query.Field(0).toString();
        program.Name = query.Field(1).toString();
        program.Hidden = withHidden ? query.Field(2).toInt() : 0;
    }
    query.Close();
    return program;
}

std::vector<TUserProgramRow> QueryUserPrograms(TDbQuery& query, const TSearchForms& forms) {
    return ReadUserProgramsLike(query, LikePattern(forms.Lower), LikePattern(forms.Capitalised));
}

TTreeDescription WalkSectionRows(const std::vector<TSectionTreeRow>& rows) {
    TTreeBuilder tree(rows.size());
    int lastRoot = -1;
    int lastSubGroup = -1;
    TPendingGroup top;
    TPendingGroup sub;
    bool afterSubProgram = false;
    auto showTopGroup = [&] {
        lastRoot = tree.Append(-1, TTreeNodeKind::Group, top.Name, top.Number);
        top.Pending = false;
    };
    for (const TSectionTreeRow& row : rows) {
        switch (row.Level) {
        case TopGroupLevel:
            top = {row.Name, row.Number, true}; // a group still pending is dropped
            afterSubProgram = false;
            break;
        case SubGroupLevel:
            sub = {row.Name, row.Number, true};
            afterSubProgram = false;
            break;
        case TopProgramLevel:
            lastRoot = tree.Append(-1, TTreeNodeKind::Program, row.Name, row.Number);
            break;
        case GroupProgramLevel:
            if (top.Pending && row.Parent == top.Number)
                showTopGroup();
            // After a sub group's programs, the group's own programs go beside that sub group.
            tree.Append(afterSubProgram ? tree.ParentOf(lastSubGroup) : lastRoot, TTreeNodeKind::Program,
                        row.Name, row.Number);
            break;
        case SubGroupProgramLevel:
            if (top.Pending && sub.Pending && row.Parent == sub.Number)
                showTopGroup();
            if (sub.Pending && row.Parent == sub.Number) {
                lastSubGroup = tree.Append(lastRoot, TTreeNodeKind::Group, sub.Name, sub.Number);
                sub.Pending = false;
            }
            tree.Append(lastSubGroup, TTreeNodeKind::Program, row.Name, row.Number);
            afterSubProgram = true;
            break;
        default:
            break; // the section's title row and unknown kinds
        }
    }
    return tree.Finish();
}

TTreeDescription ListUserPrograms(const std::vector<TUserProgramRow>& rows) {
    TTreeBuilder tree(rows.size());
    for (const TUserProgramRow& row : rows)
        if (!row.Frequencies.isEmpty())
            tree.Append(-1, TTreeNodeKind::Program, row.Name, row.Number);
    return tree.Finish();
}
