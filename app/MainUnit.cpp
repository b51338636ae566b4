/*
 * Defines the unit's shared globals, resets them and shows entries of the error and warning lists
 * in a plain message box.
 */
#include "app/MainUnit.h"

#include "platform/Dialogs.h"

QString CurrentSectionTable;
QString CurrentLanguage;
TDeviceInfo DeviceInfo;
QStringList AuxTextList;
QStringList ErrorMessageList;
QStringList WarningMessageList;

TMainForm* MainForm = nullptr;
TAboutForm* AboutForm = nullptr;
TEditProgramForm* EditProgramForm = nullptr;

void InitMainUnit() {
    CurrentSectionTable.clear();
    CurrentLanguage.clear();
    DeviceInfo = TDeviceInfo();
    AuxTextList.clear();
    ErrorMessageList.clear();
    WarningMessageList.clear();
}

// An index outside the list shows an empty message, as QStringList::value gives a default string.
void ShowErrorMessage(int index) {
    TDialogs::Instance().ShowMessage(ErrorMessageList.value(index));
}

void ShowWarningMessage(int index) {
    TDialogs::Instance().ShowMessage(WarningMessageList.value(index));
}
