// devsim: a simulated device on a pseudo-terminal, for trying the device link by hand and in tests.
// Prints the device node to open, then one line per frame or record received, and stops by itself
// when its lifetime ends. `devsim --help` tells the options.
#include "tools/DeviceSimulator.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>

namespace {

// Printed whole for --help or -h, and after the error message whenever an option is refused.
constexpr const char* Usage =
    "Usage: devsim [option...]\n"
    "A simulated device on a pseudo-terminal. Prints the device node to open, then one line per\n"
    "unit received: \"frame\" or \"record\", the line speed and the bytes in hexadecimal.\n"
    "\n"
    "  --replies LIST       the answer to each record received, in order, resends included: hexadecimal\n"
    "                       bytes or \"silent\" (no answer), separated by commas, e.g. 22,22,11,silent\n"
    "  --default BYTE       the answer to every record after the list: a hexadecimal byte or \"silent\"\n"
    "                       (default 11, taken)\n"
    "  --signature HEX      the answer to the identify frame, up to 3 bytes, e.g. 1E9746 (default none)\n"
    "  --reply-delay MS     the first byte of every answer comes this long after the unit (default 0)\n"
    "  --reply-gap MS       each further byte of an answer this long after the one before (default 0)\n"
    "  --stall MS           for this long after the start read nothing, as a device whose input has\n"
    "                       stopped (default 0)\n"
    "  --lifetime SECONDS   stop after this long, 1 to 600 (default 20)\n"
    "  --sysfs DIR          lay out DIR/sys, a sysfs tree with the line as a USB serial port, and\n"
    "                       DIR/dev with its device node; print, after the node, the two lines for\n"
    "                       the [Product] section of product.ini that point the program at them\n"
    "  --bridge stm|ftdi    the port of --sysfs: an STM board on ttyACM0 (default) or an FTDI chip\n"
    "                       on ttyUSB0\n"
    "  --serial TEXT        the USB serial number of --sysfs (default 0123456789AB)\n"
    "  --product TEXT       the USB product string of --sysfs (default STM32 Virtual ComPort, or\n"
    "                       Kavrel Telmo for ftdi: the model an FTDI device is taken for)\n"
    "  --help               print this text\n"
    "Every option may also be given as --option=value.\n";

// Turns one reply word into the byte the device answers with, or SimSilent for "silent": "22" is
// read in base 16 and gives 34. "1FF" and "-1" parse but fail the range check. The
// invalid_argument thrown here reaches main, which prints it with the usage text and exits with 2.
int ReplyOf(const QString& text) {
    if (text == "silent")
        return SimSilent;
    bool ok = false;
    const int value = text.toInt(&ok, 16);
    if (!ok || value < 0 || value > 255)
        throw std::invalid_argument("a reply is a hexadecimal byte or \"silent\": " + text.toStdString());
    return value;
}

// Reads a decimal number that must lie in low..high inclusive and names the option in the error:
// "--lifetime 700" fails with "--lifetime takes a number from 1 to 600: 700".
int NumberOf(const QString& option, const QString& text, int low, int high) {
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < low || value > high)
        throw std::invalid_argument(QString("%1 takes a number from %2 to %3: %4")
                                        .arg(option)
                                        .arg(low)
                                        .arg(high)
                                        .arg(text)
                                        .toStdString());
    return value;
}

// The options that take a value; --help takes none.
const QStringList ValueOptions = {"--replies",   "--default", "--signature", "--reply-delay",
                                  "--reply-gap", "--stall",   "--lifetime",  "--sysfs",
                                  "--bridge",    "--serial",  "--product"};

// The settings of the simulated device, plus those used only when --sysfs lays out a tree.
struct TDevSimOptions {
    TSimOptions Device;
    QString SysfsFolder; // empty: no tree
    bool Ftdi = false;
    QString Serial = "0123456789AB";
    QString Product; // empty: that of the bridge
};

// Walks the arguments from left to right, so a later option overrides an earlier one. --replies is
// the exception: its lists add up, so "--replies 22 --replies 11" gives the answers 22 then 11.
// The lifetime is set to 20 s before any option is read.
TDevSimOptions OptionsOf(const QStringList& arguments) {
    TDevSimOptions all;
    TSimOptions& options = all.Device;
    options.LifetimeMs = 20000;
    options.HoldsLine = false; // the program would take this process for another holder
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // "--option value" or "--option=value"
        QString option = arguments[i];
        std::optional<QString> given;
        // The equals sign must come after "--" and at least one more character, so "--=x" is not
        // split and then fails as an unknown option, while "--stall=5" splits into "--stall" and
        // "5".
        if (const qsizetype equals = option.indexOf('='); option.startsWith("--") && equals > 2) {
            given = option.mid(equals + 1);
            option = option.left(equals);
        }
        if (!ValueOptions.contains(option))
            throw std::invalid_argument("unknown option " + arguments[i].toStdString());
        // Fails when a value option is the last argument. Otherwise i moves past the value so the
        // value is never read as an option, even one like "--x" given to --serial.
        if (!given && i + 1 >= arguments.size())
            throw std::invalid_argument(option.toStdString() + " needs a value");
        const QString value = given ? *given : arguments[++i];
        if (option == "--replies") {
            // Empty pieces are skipped: "22,,11" gives two replies, and "," gives none.
            for (const QString& reply : value.split(',', Qt::SkipEmptyParts))
                options.Replies.push_back(ReplyOf(reply));
        } else if (option == "--default") {
            options.DefaultReply = ReplyOf(value);
        } else if (option == "--signature") {
            options.Signature = QByteArray::fromHex(value.toLatin1());
            // fromHex drops characters that are not hex digits, so converting back to lowercase
            // hex and comparing catches those and an odd digit count: "1E9" comes back as "01e9".
            // An empty value passes and leaves no signature.
            if (options.Signature.size() > 3 || options.Signature.toHex() != value.toLatin1().toLower())
                throw std::invalid_argument("a signature is up to 3 hexadecimal bytes: " +
                                            value.toStdString());
        } else if (option == "--reply-delay") {
            options.ReplyDelayMs = NumberOf(option, value, 0, 600000);
        } else if (option == "--reply-gap") {
            options.ReplyGapMs = NumberOf(option, value, 0, 600000);
        } else if (option == "--stall") {
            options.StallMs = NumberOf(option, value, 0, 600000);
        } else if (option == "--lifetime") {
            // Converts seconds to milliseconds, so 600 gives 600000, the same ceiling as the
            // delays.
            options.LifetimeMs = NumberOf(option, value, 1, 600) * 1000;
        } else if (option == "--sysfs") {
            all.SysfsFolder = value;
        } else if (option == "--bridge") {
            if (value != "stm" && value != "ftdi")
                throw std::invalid_argument("a bridge is stm or ftdi: " + value.toStdString());
            all.Ftdi = value == "ftdi";
        } else if (option == "--serial") {
            all.Serial = value;
        } else {
            // Only --product can reach this branch, since unknown options were refused above.
            all.Product = value;
        }
    }
    return all;
}

// Writes the text with a trailing newline, as sysfs attribute files read. A short write counts as
// a failure.
void WriteFile(const QString& path, const QByteArray& text) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text + "\n") != text.size() + 1)
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Makes a symbolic link. Any failure, for example an existing link name, throws.
void MakeLink(const QString& target, const QString& link) {
    if (!QFile::link(target, link))
        throw std::runtime_error("cannot make the link " + link.toStdString());
}

// A sysfs tree that shows the device's line as the kernel shows a USB serial port, and a folder of
// device nodes whose node leads to the line: the program finds the device there when product.ini
// points SysfsRoot and DeviceNodeRoot at them. Returns the two product.ini lines.
QStringList LayOutSysfs(const TDevSimOptions& options, const QString& line) {
    // Refuses a folder that already has sys or dev, so a second run into the same folder stops
    // here rather than part way through the files and links.
    const QString root = QDir(options.SysfsFolder).absolutePath();
    if (QFileInfo::exists(root + "/sys") || QFileInfo::exists(root + "/dev"))
        throw std::runtime_error("the folder already holds sys or dev: " + root.toStdString());
    const QString tty = options.Ftdi ? "ttyUSB0" : "ttyACM0";
    // A fixed USB device path. The interface folder lies under it, and class/tty and
    // bus/usb/devices reach it only through links.
    const QString usb = "devices/pci0000:00/0000:00:14.0/usb1/1-1";
    const QString usbInterface = usb + "/1-1:1.0";
    // ftdi_sio puts a folder of the port's name between the interface and the tty class folder.
    const QString ttyFolder =
        options.Ftdi ? usbInterface + "/" + tty + "/tty/" + tty : usbInterface + "/tty/" + tty;
    const QString sys = root + "/sys";
    for (const QString& folder :
         {sys + "/" + ttyFolder, sys + "/class/tty", sys + "/bus/usb/devices", root + "/dev"})
        if (!QDir().mkpath(folder))
            throw std::runtime_error("cannot make the folder " + folder.toStdString());
    // The IDs, serial and product go on the USB device folder, the parent of the interface, not on
    // the tty folder.
    WriteFile(sys + "/" + usb + "/idVendor", options.Ftdi ? "0403" : "0483");
    WriteFile(sys + "/" + usb + "/idProduct", options.Ftdi ? "6015" : "5740");
    WriteFile(sys + "/" + usb + "/serial", options.Serial.toUtf8());
    // An empty --product falls back to the string of the chosen bridge.
    const QString product = !options.Product.isEmpty() ? options.Product
                            : options.Ftdi             ? QString("Kavrel Telmo")
                                                       : QString("STM32 Virtual ComPort");
    WriteFile(sys + "/" + usb + "/product", product.toUtf8());
    struct stat node {};
    // st_rdev of the pseudo-terminal's slave node gives the numbers written to the tty folder's
    // dev file as "major:minor".
    if (::stat(QFile::encodeName(line).constData(), &node) != 0)
        throw std::runtime_error("the line has no device number");
    WriteFile(sys + "/" + ttyFolder + "/dev",
              QString("%1:%2").arg(major(node.st_rdev)).arg(minor(node.st_rdev)).toLatin1());
    // Relative, as the kernel makes them.
    MakeLink("../../" + ttyFolder, sys + "/class/tty/" + tty);
    // Three levels up from sys/bus/usb/devices is sys itself, just as two levels up from
    // sys/class/tty is for the link above.
    MakeLink("../../../" + usb, sys + "/bus/usb/devices/1-1");
    // The device node link is absolute, pointing straight at the pseudo-terminal path.
    MakeLink(line, root + "/dev/" + tty);
    // The order matches the printing in main: SysfsRoot first, then DeviceNodeRoot, both after the
    // node path.
    return {"SysfsRoot=" + sys, "DeviceNodeRoot=" + root + "/dev"};
}

} // namespace

// Exits with 0 after help or a full lifetime, 2 for a refused option, and 1 when the simulator or
// the sysfs tree cannot be set up.
int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // The check runs before parsing, so --help anywhere, even as a value as in "--serial --help",
    // prints the usage and exits.
    if (arguments.contains("--help") || arguments.contains("-h")) {
        std::fputs(Usage, stdout);
        return 0;
    }
    TDevSimOptions all;
    try {
        all = OptionsOf(arguments);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "devsim: %s\n\n%s", error.what(), Usage);
        return 2;
    }
    const TSimOptions& options = all.Device;
    try {
        // The device starts reading in its own thread as it is constructed, with the same
        // LifetimeMs as the loop below.
        TDeviceSimulator device(options);
        std::printf("%s\n", device.PortPath().toLocal8Bit().constData());
        if (!all.SysfsFolder.isEmpty())
            for (const QString& setting : LayOutSysfs(all, device.PortPath()))
                std::printf("%s\n", setting.toLocal8Bit().constData());
        // Flushed so that a reader on a pipe gets the node and the settings before any unit
        // arrives.
        std::fflush(stdout);
        size_t shown = 0;
        // This loop keeps its own clock for the lifetime. Units received after it ends are never
        // printed.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.LifetimeMs);
        while (std::chrono::steady_clock::now() < end) {
            // Waits up to 50 ms for at least one unprinted unit. Its result is ignored because
            // Units is read either way, so a timeout just rechecks the clock.
            device.WaitForUnits(shown + 1, 50);
            const std::vector<TSimUnit> units = device.Units();
            // shown counts the lines printed so far. Units returns a copy, so printing holds no
            // lock, and a speed that BaudOf does not list prints as 0.
            for (; shown < units.size(); ++shown) {
                const TSimUnit& unit = units[shown];
                std::printf("%s %u %s\n", unit.IsFrame ? "frame" : "record", unit.Baud,
                            unit.Bytes.toHex().constData());
            }
            std::fflush(stdout);
        }
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "devsim: %s\n", error.what());
        return 1;
    }
}
