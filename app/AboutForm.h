#pragma once
// The About box: product name, picture, build version and the maker's web address.
#include <QDialog>

#include <memory>

struct TProductSettings;

namespace Ui {
class TAboutForm;
}

class TAboutForm : public QDialog {
    Q_OBJECT

public:
    TAboutForm(QWidget* parent, const TProductSettings& product);
    ~TAboutForm() override;
    Ui::TAboutForm* Form() const { return ui.get(); }

public slots:
    void btnOKClick();
    void LabelURLClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TAboutForm> ui;
    QString FMakerWebAddress;
};

extern TAboutForm* AboutForm; // the About box while it exists
