// The user database held by a second running copy of the program: every step of the start and of
// a page refresh that needs it fails with its own box, and the refresh still goes on to its end.
#include "AppFixture.h"

#include "core/DatabaseConnections.h"
#include "platform/database/DbConnection.h"

#include <QTest>

namespace {

class LockedUserDatabase : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        // The other copy's connection, as it holds the file after its first write.
        ConfigureConnection(FOtherCopy, WorkPath("db/userDB.edb"), Password("UserDatabasePassword"));
        FOtherCopy.ExecSQL("BEGIN EXCLUSIVE");
    }

    void TearDown() override {
        Form.reset();
        FOtherCopy.Close();
        AppTest::TearDown();
    }

    static QString Message(TErrorMessage id) { return "message: " + ErrorMessageList.value(id); }

    QStringList TakeShown() {
        const QStringList texts = Dialogs->Texts();
        Dialogs->Shown.clear();
        return texts;
    }

private:
    TDbConnection FOtherCopy;
};

TEST_F(LockedUserDatabase, EachFailingStepShowsItsBoxAndTheRefreshEnds) {
    Start();
    ASSERT_FALSE(ErrorMessageList.value(erID8).isEmpty());
    EXPECT_EQ(Ui().DeviceTabMemo->toPlainText(), "Error occurred with file userDB.db");
    const QStringList start = TakeShown();
    // The connection's box, the two list fillers' boxes, then the memory gauge, which has no box of
    // its own and so reaches the standard exception box.
    ASSERT_EQ(start.size(), 4) << start.join('\n').toStdString();
    EXPECT_EQ(start[0], Message(erID2));
    EXPECT_EQ(start[1], Message(erID8));
    EXPECT_EQ(start[2], Message(erID9));
    EXPECT_TRUE(start[3].startsWith("exception: ")) << start[3].toStdString();
    EXPECT_EQ(Ui().lblProgramsQuantityValue->text(), "0");
    EXPECT_EQ(Ui().lblT1ComplexDurationValue->text(), "0" + AuxTextList.value(atID5));
    ASSERT_FALSE(AuxTextList.value(atID5).isEmpty());

    QTest::mouseClick(Ui().gbtnCreateComplex, Qt::LeftButton);
    EXPECT_EQ(TakeShown(), (QStringList{Message(erID7), Message(erID8)}));
    EXPECT_EQ(Ui().lvCurrentComplex->topLevelItemCount(), 0);
    EXPECT_GT(Ui().DBTreeView->topLevelItemCount(), 1) << "the program tree comes from the other database";

    // The user programs are in the locked file too.
    Ui().cboxListOfSections->setCurrentIndex(3);
    TakeShown();
    QTest::mouseClick(Ui().gbtnCreateComplex, Qt::LeftButton);
    EXPECT_EQ(TakeShown(), (QStringList{Message(erID7), Message(erID5), Message(erID8)}));

    // Back on the Device page, the search text's refill of the user programs comes first.
    QTest::mouseClick(Ui().gbtnControlDevice, Qt::LeftButton);
    const QStringList device = TakeShown();
    ASSERT_EQ(device.size(), 4) << device.join('\n').toStdString();
    EXPECT_EQ(device.mid(0, 3), (QStringList{Message(erID5), Message(erID8), Message(erID9)}));
    EXPECT_TRUE(device[3].startsWith("exception: ")) << device[3].toStdString();
    EXPECT_EQ(Ui().lblT1ComplexDurationValue->text(), "0" + AuxTextList.value(atID5));
}

} // namespace
