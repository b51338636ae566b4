#include "app/Application.h"

#include "app/AboutForm.h"
#include "app/MainForm.h"
#include "core/UnitGlobals.h"
#include "library/EditProgramForm.h"
#include "platform/Dialogs.h"
#include "platform/Styles.h"

#include <exception>

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& error) {
        TDialogs::Instance().ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        TDialogs::Instance().ShowException(QString());
    }
    return false;
}

int WinMain(int argc, char** argv) {
    InitMainUnit();
    TApplication application(argc, argv);
    application.setApplicationName("KavrelUtility");
    application.setApplicationDisplayName("KavrelUtility");
    InitProgramResources();
    SetApplicationStyle("Windows10");
    try {
        TMainForm mainForm;
        TAboutForm aboutForm(&mainForm);
        TEditProgramForm editProgramForm(&mainForm);
        mainForm.show();
        application.exec();
    } catch (const std::exception& error) {
        TDialogs::Instance().ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        TDialogs::Instance().ShowException(QString());
    }
    return 0;
}
