#pragma once
// The application: an exception that leaves an event handler reaches one place, the standard
// exception box.
#include <QApplication>

class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

// Name, icon, pictures and style of the running application.
void InitApplication();

// The program: application title, style, the three forms in order, the message loop.
int WinMain(int argc, char** argv);
