#pragma once
// The program editor window, shown modally when the user creates or edits a program.
#include <QDialog>

#include <memory>

namespace Ui {
class TEditProgramForm;
}

class TEditProgramForm : public QDialog {
    Q_OBJECT

public:
    explicit TEditProgramForm(QWidget* parent = nullptr);
    ~TEditProgramForm() override;
    Ui::TEditProgramForm* Form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::TEditProgramForm> ui;
};
