/*
 * Reads the Product section of a settings file into one value. Load looks only beside the
 * executable, while LoadFrom takes any path, so another file can be read instead. A missing file
 * or key leaves the default given here: an empty string, or zero for the offset.
 */
#include "core/ProductSettings.h"

#include "core/AppPaths.h"
#include "platform/base/IniFile.h"

TProductSettings TProductSettings::Load() {
    return LoadFrom(BesideExecutable(ProductSettingsFile));
}

TProductSettings TProductSettings::LoadFrom(const QString& file) {
    const TIniFile ini(file);
    TProductSettings settings;
    settings.ProgramDatabasePassword = ini.ReadString("Product", "ProgramDatabasePassword");
    settings.UserDatabasePassword = ini.ReadString("Product", "UserDatabasePassword");
    settings.UpdateHost = ini.ReadString("Product", "UpdateHost");
    settings.UpdatePort = ini.ReadString("Product", "UpdatePort");
    settings.UpdateCaFile = ini.ReadString("Product", "UpdateCaFile");
    settings.MakerWebAddress = ini.ReadString("Product", "MakerWebAddress");
    // The code page, the sysfs root and the device node root are the only text keys with non-empty
    // defaults.
    settings.CodePage = ini.ReadString("Product", "CodePage", "windows-1251");
    settings.ProgramFileOffset = ini.ReadInteger("Product", "ProgramFileOffset", 0);
    settings.ComplexFileRotation = ini.ReadString("Product", "ComplexFileRotation");
    settings.StmSerialNumbers = ini.ReadString("Product", "StmSerialNumbers");
    settings.SysfsRoot = ini.ReadString("Product", "SysfsRoot", "/sys");
    settings.DeviceNodeRoot = ini.ReadString("Product", "DeviceNodeRoot", "/dev");
    settings.DeviceWriteGuard = ini.ReadString("Product", "DeviceWriteGuard");
    return settings;
}
