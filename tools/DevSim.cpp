// devsim: a simulated device on a pseudo-terminal, for trying the device link by hand and in tests.
// Prints the device node to open, then one line per frame or record received, and stops by itself
// when its lifetime ends. `devsim --help` tells the options.
#include "tools/DeviceSimulator.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

namespace {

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
    "  --help               print this text\n";

int ReplyOf(const QString& text) {
    if (text == "silent")
        return SimSilent;
    bool ok = false;
    const int value = text.toInt(&ok, 16);
    if (!ok || value < 0 || value > 255)
        throw std::invalid_argument("a reply is a hexadecimal byte or \"silent\": " + text.toStdString());
    return value;
}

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

TSimOptions OptionsOf(const QStringList& arguments) {
    TSimOptions options;
    options.LifetimeMs = 20000;
    options.HoldsLine = false; // the program would take this process for another holder
    for (qsizetype i = 0; i < arguments.size(); i += 2) {
        const QString& option = arguments[i];
        if (i + 1 >= arguments.size())
            throw std::invalid_argument(option.startsWith("--") ? option.toStdString() + " needs a value"
                                                                : "unknown option " + option.toStdString());
        const QString& value = arguments[i + 1];
        if (option == "--replies") {
            for (const QString& reply : value.split(',', Qt::SkipEmptyParts))
                options.Replies.push_back(ReplyOf(reply));
        } else if (option == "--default") {
            options.DefaultReply = ReplyOf(value);
        } else if (option == "--signature") {
            options.Signature = QByteArray::fromHex(value.toLatin1());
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
            options.LifetimeMs = NumberOf(option, value, 1, 600) * 1000;
        } else {
            throw std::invalid_argument("unknown option " + option.toStdString());
        }
    }
    return options;
}

} // namespace

int main(int argc, char** argv) {
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (arguments.contains("--help") || arguments.contains("-h")) {
        std::fputs(Usage, stdout);
        return 0;
    }
    TSimOptions options;
    try {
        options = OptionsOf(arguments);
    } catch (const std::invalid_argument& error) {
        std::fprintf(stderr, "devsim: %s\n\n%s", error.what(), Usage);
        return 2;
    }
    try {
        TDeviceSimulator device(options);
        std::printf("%s\n", device.PortPath().toLocal8Bit().constData());
        std::fflush(stdout);
        size_t shown = 0;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.LifetimeMs);
        while (std::chrono::steady_clock::now() < end) {
            device.WaitForUnits(shown + 1, 50);
            const std::vector<TSimUnit> units = device.Units();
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
