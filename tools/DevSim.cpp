// devsim: a simulated device on a pseudo-terminal, for trying the device link by hand and in tests.
//   devsim [--replies 11,22,silent,55] [--default 11|silent] [--signature 1E9746] [--lifetime SECONDS]
// Prints the device node to open, then one line per frame or record received, and stops by itself
// when its lifetime ends.
#include "tools/DeviceSimulator.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdio>
#include <thread>

namespace {

int ReplyOf(const QString& text) {
    if (text == "silent")
        return SimSilent;
    bool ok = false;
    const int value = text.toInt(&ok, 16);
    if (!ok || value < 0 || value > 255)
        throw std::invalid_argument("A reply is a hexadecimal byte or \"silent\": " + text.toStdString());
    return value;
}

} // namespace

int main(int argc, char** argv) {
    try {
        TSimOptions options;
        options.LifetimeMs = 20000;
        options.HoldsLine = false; // the program would take this process for another holder
        for (int i = 1; i + 1 < argc; i += 2) {
            const QString option = QString::fromLocal8Bit(argv[i]);
            const QString value = QString::fromLocal8Bit(argv[i + 1]);
            if (option == "--replies") {
                for (const QString& reply : value.split(',', Qt::SkipEmptyParts))
                    options.Replies.push_back(ReplyOf(reply));
            } else if (option == "--default") {
                options.DefaultReply = ReplyOf(value);
            } else if (option == "--signature") {
                options.Signature = QByteArray::fromHex(value.toLatin1());
            } else if (option == "--lifetime") {
                options.LifetimeMs = qBound(1, value.toInt(), 600) * 1000;
            } else {
                std::fprintf(stderr, "devsim: unknown option %s\n", argv[i]);
                return 2;
            }
        }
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
