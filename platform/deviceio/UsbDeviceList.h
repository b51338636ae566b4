#pragma once
// The present serial ports with a USB parent, read from sysfs, in the form the device search
// expects: a friendly name that ends in "(COM<n>)" and names the device node, and an instance id
// "USB\VID_xxxx&PID_xxxx\<serial>". COM numbers come from a table that the caller keeps for the
// run, so a device node keeps its number and the uploads find the node of a number.
#include <QMap>
#include <QMutex>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Where the device layers look; tests point them at a fake sysfs tree and a folder of nodes.
struct TDevicePlatform {
    QString SysfsRoot = "/sys";
    QString DeviceNodeRoot = "/dev";
    QString CodePage; // of the device texts; empty: the default
};

// The COM numbers of device nodes: one is given out on first sight and kept while the table lives.
class TComPortTable {
public:
    TComPortTable() = default;
    TComPortTable(const TComPortTable&) = delete;
    TComPortTable& operator=(const TComPortTable&) = delete;

    // The COM number of a device node, given out on first sight.
    int NumberOf(const QString& node);
    // The node of a COM number; empty when no node has it.
    QString NodeOf(int number) const;

private:
    mutable QMutex FLock;
    QMap<int, QString> FNodes;
};

constexpr uint32_t ErrorInsufficientBuffer = 122;
constexpr uint32_t ErrorNoMoreItems = 259;

// What tells one USB device from another: a node that the kernel hands to the next device plugged
// in must not lead the program to it.
struct TUsbIdentity {
    QString VendorId;
    QString ProductId;
    QString Serial;
    QString BusPath; // the place on the bus: the USB device's sysfs folder below the sysfs root

    bool IsEmpty() const { return BusPath.isEmpty(); }
    bool operator==(const TUsbIdentity&) const = default;
};

struct TUsbDeviceEntry {
    QString Node;      // the device node's path, empty for a USB device without a port
    QString VendorId;  // four uppercase hexadecimal digits
    QString ProductId; // four uppercase hexadecimal digits
    QString Serial;    // the USB serial number; the USB device's sysfs name when it has none
    QString Product;   // the USB product string, empty when it has none
    QString BusPath;   // see TUsbIdentity
    std::optional<QString> FriendlyName;
    QString InstanceId;
    // The tty's device number as sysfs gives it ("major:minor"), empty when sysfs has none; the
    // descriptor of an open node tells by it which tty the node led to.
    QString DeviceNumber;

    TUsbIdentity Identity() const { return {VendorId, ProductId, Serial, BusPath}; }
};

class TUsbDeviceList {
public:
    enum TDeviceClass { Ports, Usb };

    // The present devices of the class under the platform's folders: the serial ports with a USB
    // parent (sorted by node name, their COM numbers from comPorts), or the USB devices. Nothing when
    // the class cannot be read.
    static std::optional<TUsbDeviceList> Make(TDeviceClass deviceClass, const TDevicePlatform& platform,
                                              TComPortTable& comPorts);

    // False past the end, with ErrorNoMoreItems.
    bool EnumDeviceInfo(uint32_t index, uint32_t& lastError) const;
    // The friendly name into room characters (its terminating zero included); false with the error
    // when the entry has none or it does not fit.
    bool GetFriendlyName(uint32_t index, QString& name, uint32_t room, uint32_t& lastError) const;
    bool GetInstanceId(uint32_t index, QString& id, uint32_t room) const;

    const std::vector<TUsbDeviceEntry>& Entries() const { return FEntries; }
    // The entry of the node; nothing when no entry has that node.
    std::optional<TUsbDeviceEntry> EntryOf(const QString& node) const;
    // The same in a list of the serial ports made now.
    static std::optional<TUsbDeviceEntry> EntryNowOf(const QString& node, const TDevicePlatform& platform,
                                                     TComPortTable& comPorts);

private:
    std::vector<TUsbDeviceEntry> FEntries;
};
