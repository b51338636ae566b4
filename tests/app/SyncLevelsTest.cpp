// How often each database of the program syncs its writes to the disk: the user's library and the
// program database at every commit, so that a power cut leaves the last transaction or the one
// before; the editor's working database never, as the editor empties it at every opening and a sync
// per row edit costs more than the edit.
#include "AppFixture.h"

#include "library/EditProgramForm.h"
#include "tests/fixtures/QueryRows.h"

namespace {

class SyncLevels : public AppTest {
protected:
    void TearDown() override {
        Editor.reset(); // before the main window that parents it
        AppTest::TearDown();
    }

    std::unique_ptr<TEditProgramForm> Editor;
};

TEST_F(SyncLevels, OnlyTheEditorsWorkingDatabaseWritesWithoutSyncs) {
    Start();
    Editor = std::make_unique<TEditProgramForm>(Form.get(), Form->Product());
    ASSERT_TRUE(Dialogs->Shown.isEmpty()) << Dialogs->Texts().join("; ").toStdString();
    const struct {
        const char* Database;
        TDbConnection& Connection;
        QStringList Level;
    } cases[] = {
        {"program database", Form->FDConnection1, {"2"}},
        {"user database", Form->FDConnection2, {"2"}},
        {"editor's working database", Editor->FDConnection3, {"0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Database);
        ASSERT_TRUE(c.Connection.Connected());
        EXPECT_EQ(QueryRows(c.Connection, "PRAGMA synchronous"), c.Level);
    }

    // Written without syncs, the rows still go to the file, where the next opening finds them.
    Editor->CreateNewProgram();
    Editor->show();
    Editor->btnNewFrequencyClick();
    Editor->done(QDialog::Rejected);
    Editor.reset();
    TDbConnection file;
    file.SetParam("Database", WorkPath("db/programDB.db"));
    EXPECT_EQ(QueryRows(file, "SELECT ID, Frequency, Duration FROM UserFrequencies ORDER BY ID"),
              (QStringList{"1||300", "2||300"}));
}

} // namespace
