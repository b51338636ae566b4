#include "library/EditProgramForm.h"

#include "app/MainUnit.h"

#include "ui_EditProgramForm.h"

TEditProgramForm::TEditProgramForm(QWidget* parent)
    : QDialog(parent), ui(std::make_unique<Ui::TEditProgramForm>()) {
    ui->setupUi(this);
    EditProgramForm = this;
}

TEditProgramForm::~TEditProgramForm() {
    if (EditProgramForm == this)
        EditProgramForm = nullptr;
}
