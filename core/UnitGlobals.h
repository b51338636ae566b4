#pragma once
// Globals that every subsystem shares: made before any form and alive for the whole run.
#include "core/DeviceInfo.h"
#include "core/MessageLists.h"

#include <QString>

extern QString CurrentSectionTable;
extern QString CurrentLanguage;
extern TDeviceInfo DeviceInfo; // of the last search that returned 0

// Resets the globals and the message lists to their start values.
void InitMainUnit();
