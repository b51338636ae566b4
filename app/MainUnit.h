#pragma once
// Globals of the main window's unit: made before any form and alive for the whole run.
#include "device/DeviceInfo.h"

#include <QString>
#include <QStringList>

class TMainForm;
class TAboutForm;
class TEditProgramForm;

extern QString CurrentSectionTable;
extern QString CurrentLanguage;
extern TDeviceInfo DeviceInfo;
extern QStringList AuxTextList;
extern QStringList ErrorMessageList;
extern QStringList WarningMessageList;

extern TMainForm* MainForm;
extern TAboutForm* AboutForm;
extern TEditProgramForm* EditProgramForm;

// A plain message box with the entry of the error or warning message list.
void ShowErrorMessage(int index);
void ShowWarningMessage(int index);

// Resets the globals to their start values.
void InitMainUnit();
