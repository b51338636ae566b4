/*
 * Builds device lists from a sysfs tree under the platform's roots. For ports, Make sorts the tty
 * names, walks each tty's resolved folder up to its USB device, and reads that device's attributes
 * into an entry. When the node exists, it also asks the shared COM table for a number to build the
 * friendly name. For USB devices, Make reads each device folder under bus/usb/devices instead.
 * Each list is a snapshot: EntryNowOf rebuilds one to see the present state, and the Get methods
 * answer index queries against the stored entries.
 */
#include "platform/deviceio/UsbDeviceList.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>

namespace {

QString ReadAttribute(const QString& folder, const char* name) {
    QFile file(folder + "/" + name);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // Trimmed because sysfs attributes end in a newline; a missing or unreadable attribute gives
    // an empty string.
    return QString::fromUtf8(file.readAll()).trimmed();
}

bool IsUsbDevice(const QString& folder) {
    return QFileInfo::exists(folder + "/idVendor") && QFileInfo::exists(folder + "/idProduct");
}

// Fills the USB fields from the USB device folder, a canonical path.
void ReadUsbDevice(const QString& folder, const QString& sysfsRoot, TUsbDeviceEntry& entry) {
    // The path is relative to the canonical root, so a folder /sys/devices/x/1-2 under root /sys
    // gives devices/x/1-2, whatever root a test uses.
    entry.BusPath = QDir(QFileInfo(sysfsRoot).canonicalFilePath()).relativeFilePath(folder);
    entry.VendorId = ReadAttribute(folder, "idVendor").toUpper();
    entry.ProductId = ReadAttribute(folder, "idProduct").toUpper();
    entry.Serial = ReadAttribute(folder, "serial");
    // Without a serial attribute the folder name, such as 1-2, is used, so the instance id is
    // still filled in.
    if (entry.Serial.isEmpty())
        entry.Serial = QFileInfo(folder).fileName();
    entry.Product = ReadAttribute(folder, "product");
    // For example, vendor 0403, product 1234 and serial AB12 give USB\VID_0403&PID_1234\AB12.
    entry.InstanceId = QString("USB\\VID_%1&PID_%2\\%3").arg(entry.VendorId, entry.ProductId, entry.Serial);
}

// The USB device above a port's sysfs folder, or empty when the port has no USB parent.
QString UsbParentOf(const QString& portFolder, const QString& sysfsRoot) {
    // The class/tty entry is a link; resolving it gives the real device path, whose ancestors
    // include the USB device folder.
    QString folder = QFileInfo(portFolder).canonicalFilePath();
    const QString root = QFileInfo(sysfsRoot).canonicalFilePath();
    // Climbs one folder at a time and stops on reaching the root or leaving it, so a tty with no
    // USB ancestor returns empty.
    while (!folder.isEmpty() && folder.startsWith(root) && folder != root) {
        if (IsUsbDevice(folder))
            return folder;
        folder = QFileInfo(folder).path();
    }
    return QString();
}

// ttyACM2 before ttyACM10: the name's letters, then its number.
bool NodeNameLess(const QString& a, const QString& b) {
    // The lazy prefix leaves all trailing digits to the second group: ttyACM10 splits into ttyACM
    // and 10, and a name without digits gets an empty number that counts as 0.
    static const QRegularExpression trailing("^(.*?)(\\d*)$");
    const auto ma = trailing.match(a);
    const auto mb = trailing.match(b);
    if (ma.captured(1) != mb.captured(1))
        return ma.captured(1) < mb.captured(1);
    return ma.captured(2).toLongLong() < mb.captured(2).toLongLong();
}

} // namespace

int TComPortTable::NumberOf(const QString& node) {
    // The table is shared by reference with every list and handle it was given to, so each lookup
    // and insertion happens under the lock.
    QMutexLocker lock(&FLock);
    for (auto it = FNodes.cbegin(); it != FNodes.cend(); ++it)
        if (it.value() == node)
            return it.key();
    // Numbers start at 1 and only grow, each new one being the highest key plus one; nodes seen as
    // ttyUSB0 and then ttyACM0 get 1 and 2 and keep them on later calls.
    const int number = FNodes.isEmpty() ? 1 : FNodes.lastKey() + 1;
    FNodes.insert(number, node);
    return number;
}

QString TComPortTable::NodeOf(int number) const {
    QMutexLocker lock(&FLock);
    return FNodes.value(number);
}

std::optional<TUsbDeviceList> TUsbDeviceList::Make(TDeviceClass deviceClass, const TDevicePlatform& platform,
                                                   TComPortTable& comPorts) {
    TUsbDeviceList list;
    if (deviceClass == Ports) {
        const QDir ttys(platform.SysfsRoot + "/class/tty");
        if (!ttys.exists() || !ttys.isReadable())
            return std::nullopt;
        QStringList names = ttys.entryList(QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        std::sort(names.begin(), names.end(), NodeNameLess);
        for (const QString& name : names) {
            const QString usb = UsbParentOf(ttys.filePath(name), platform.SysfsRoot);
            if (usb.isEmpty())
                continue;
            TUsbDeviceEntry entry;
            ReadUsbDevice(usb, platform.SysfsRoot, entry);
            entry.Node = platform.DeviceNodeRoot + "/" + name;
            entry.DeviceNumber = ReadAttribute(ttys.filePath(name), "dev");
            // A port whose node is missing has no name to show.
            if (QFileInfo::exists(entry.Node)) {
                const QString description =
                    entry.Product.isEmpty() ? QString("USB Serial Device") : entry.Product;
                entry.FriendlyName =
                    QString("%1 %2 (COM%3)").arg(description, entry.Node).arg(comPorts.NumberOf(entry.Node));
            }
            list.FEntries.push_back(entry);
        }
    } else {
        const QDir devices(platform.SysfsRoot + "/bus/usb/devices");
        if (!devices.exists() || !devices.isReadable())
            return std::nullopt;
        QStringList names = devices.entryList(QDir::Dirs | QDir::Files | QDir::System | QDir::NoDotAndDotDot);
        std::sort(names.begin(), names.end());
        for (const QString& name : names) {
            const QString folder = QFileInfo(devices.filePath(name)).canonicalFilePath();
            // Names with a colon, such as 1-2:1.0, are interfaces; the idVendor/idProduct check
            // drops any other folder that is not a device.
            if (name.contains(':') || !IsUsbDevice(folder))
                continue; // interfaces, not devices
            TUsbDeviceEntry entry;
            ReadUsbDevice(folder, platform.SysfsRoot, entry);
            if (!entry.Product.isEmpty())
                entry.FriendlyName = entry.Product;
            list.FEntries.push_back(entry);
        }
    }
    return list;
}

std::optional<TUsbDeviceEntry> TUsbDeviceList::EntryOf(const QString& node) const {
    // USB-class entries have an empty Node, so an empty query would match them; it is refused
    // first.
    if (node.isEmpty())
        return std::nullopt;
    for (const TUsbDeviceEntry& entry : FEntries)
        if (entry.Node == node)
            return entry;
    return std::nullopt;
}

std::optional<TUsbDeviceEntry>
TUsbDeviceList::EntryNowOf(const QString& node, const TDevicePlatform& platform, TComPortTable& comPorts) {
    const std::optional<TUsbDeviceList> list = Make(Ports, platform, comPorts);
    // Rebuilding reads sysfs anew, so a node unplugged since an earlier list gives nothing.
    return list ? list->EntryOf(node) : std::nullopt;
}

bool TUsbDeviceList::EnumDeviceInfo(uint32_t index, uint32_t& lastError) const {
    if (index < FEntries.size())
        return true;
    lastError = ErrorNoMoreItems;
    return false;
}

bool TUsbDeviceList::GetFriendlyName(uint32_t index, QString& name, uint32_t room,
                                     uint32_t& lastError) const {
    if (index >= FEntries.size()) {
        lastError = ErrorNoMoreItems;
        return false;
    }
    const std::optional<QString>& friendly = FEntries[index].FriendlyName;
    if (!friendly) {
        // Set for an entry without a friendly name: a port whose node was missing, or a USB device
        // with no product string.
        lastError = ENOENT;
        return false;
    }
    // room counts the terminating zero, so a 20-character name needs room 21.
    if (static_cast<uint32_t>(friendly->size()) + 1 > room) {
        lastError = ErrorInsufficientBuffer;
        return false;
    }
    name = *friendly;
    return true;
}

bool TUsbDeviceList::GetInstanceId(uint32_t index, QString& id, uint32_t room) const {
    // No error code is set here; an index out of range and a room too small both just give false.
    if (index >= FEntries.size() || static_cast<uint32_t>(FEntries[index].InstanceId.size()) + 1 > room)
        return false;
    id = FEntries[index].InstanceId;
    return true;
}
