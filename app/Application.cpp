/*
 * Sets up and runs the program. TApplication catches any exception thrown while an event is
 * delivered and shows it in the exception box. InitApplication sets the name, resources, icon and
 * style. WinMain creates the main window, then the About box and the program editor as its
 * children, links the editor to the window, and enters the event loop.
 */
#include "app/Application.h"

#include "app/AboutForm.h"
#include "app/MainForm.h"
#include "core/UnitGlobals.h"
#include "library/EditProgramForm.h"
#include "platform/widgets/Dialogs.h"
#include "platform/widgets/Styles.h"

#include <QIcon>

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
    // Reached only after a handler threw: the event counts as not handled.
    return false;
}

void InitApplication() {
    // The name is the title of the program's message boxes. There is no display name of its own:
    // the window system would append it to every window title.
    QCoreApplication::setApplicationName("KavrelUtility");
    InitProgramResources();
    QApplication::setWindowIcon(QIcon(":/images/AppIcon.svg"));
    SetApplicationStyle("Windows10");
}

int WinMain(int argc, char** argv) {
    InitMainUnit();
    TApplication application(argc, argv);
    InitApplication();
    try {
        // The forms are destroyed in reverse order, so the editor and the About box go before the
        // main window their callbacks and parent pointers refer to; the About box's destructor
        // also clears AboutForm.
        TMainForm mainForm;
        TAboutForm aboutForm(&mainForm, mainForm.Product());
        TEditProgramForm editProgramForm(&mainForm, mainForm.Product());
        mainForm.ConnectEditor(editProgramForm);
        mainForm.show();
        application.exec();
    } catch (const std::exception& error) {
        TDialogs::Instance().ShowException(QString::fromUtf8(error.what()));
    } catch (...) {
        TDialogs::Instance().ShowException(QString());
    }
    return 0;
}
