#include "app/AboutForm.h"

#include "core/AppPaths.h"
#include "core/ProductSettings.h"
#include "platform/base/VersionInfo.h"
#include "platform/widgets/PlainText.h"
#include "platform/widgets/Styles.h"

#include "ui_AboutForm.h"

#include <QDesktopServices>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QUrl>

TAboutForm* AboutForm = nullptr;

TAboutForm::TAboutForm(QWidget* parent, const TProductSettings& product)
    : QDialog(parent), ui(std::make_unique<Ui::TAboutForm>()) {
    ui->setupUi(this);
    // The maker's address is shown as written; the click, not the text, makes it a link.
    ShowLabelsAsPlainText(this);
    AboutForm = this;
    setStyleSheet(StyleSheetOf("Windows"));
    SetControlStyle(ui->btnOK, "Light");
    ui->Image->setPixmap(QIcon(":/images/Product.svg").pixmap(160, 120));
    FMakerWebAddress = product.MakerWebAddress;
    ui->LabelURL->setText(FMakerWebAddress);
    ui->LabelURL->setCursor(Qt::PointingHandCursor);
    // The address is a stop of the keyboard's round too, marked while it has the focus, and Return
    // opens it as a click does.
    ui->LabelURL->setFocusPolicy(Qt::StrongFocus);
    ui->LabelURL->installEventFilter(this);
    connect(ui->btnOK, &QPushButton::clicked, this, &TAboutForm::btnOKClick);
    if (const auto version = ReadFileVersion(ExecutableFilePath()))
        ui->stVersionBuild->setText("Build Version - " + version->ToText());
}

TAboutForm::~TAboutForm() {
    if (AboutForm == this)
        AboutForm = nullptr;
}

void TAboutForm::btnOKClick() {
    done(QDialog::Accepted);
}

void TAboutForm::LabelURLClick() {
    if (!FMakerWebAddress.isEmpty())
        QDesktopServices::openUrl(QUrl(FMakerWebAddress));
}

bool TAboutForm::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->LabelURL && event->type() == QEvent::MouseButtonRelease) {
        LabelURLClick();
        return true;
    }
    if (watched == ui->LabelURL && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            LabelURLClick();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
