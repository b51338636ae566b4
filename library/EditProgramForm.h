#pragma once
// The program editor window, shown modally when the user creates or edits a program.
#include <QDialog>
#include <QString>

#include <memory>

// What the next opening of the editor works on: a new program, or the stored one named here.
extern bool IsNewProgram;
extern QString EditedProgramName;
extern QString EditedProgramText;

namespace Ui {
class TEditProgramForm;
}

class TEditProgramForm : public QDialog {
    Q_OBJECT

public:
    explicit TEditProgramForm(QWidget* parent = nullptr);
    ~TEditProgramForm() override;
    Ui::TEditProgramForm* Form() const { return ui.get(); }

    // Set up the editor before it is shown: for a new program, or for a stored program's name and
    // frequency text.
    void CreateNewProgram();
    void EditMyProgram(const QString& name, const QString& frequencyText);

private:
    std::unique_ptr<Ui::TEditProgramForm> ui;
};
