#include "library/EditProgramForm.h"

#include "app/MainUnit.h"

#include "ui_EditProgramForm.h"

bool IsNewProgram = true;
QString EditedProgramName;
QString EditedProgramText;

TEditProgramForm::TEditProgramForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TEditProgramForm>()) {
    ui->setupUi(this);
    EditProgramForm = this;
}

TEditProgramForm::~TEditProgramForm() {
    if (EditProgramForm == this)
        EditProgramForm = nullptr;
}

void TEditProgramForm::CreateNewProgram() {
    IsNewProgram = true;
    EditedProgramName.clear();
    EditedProgramText.clear();
}

void TEditProgramForm::EditMyProgram(const QString& name, const QString& frequencyText) {
    IsNewProgram = false;
    EditedProgramName = name;
    EditedProgramText = frequencyText;
}
