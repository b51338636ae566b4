/*
 * Defines the shared globals; InitMainUnit puts them and the message lists back to their empty
 * start values.
 */
#include "core/UnitGlobals.h"

QString CurrentSectionTable;
QString CurrentLanguage;
TDeviceInfo DeviceInfo;

void InitMainUnit() {
    CurrentSectionTable.clear();
    CurrentLanguage.clear();
    DeviceInfo = TDeviceInfo();
    AuxTextList.clear();
    ErrorMessageList.clear();
    WarningMessageList.clear();
}
