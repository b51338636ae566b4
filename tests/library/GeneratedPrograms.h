#pragma once
// Programs made up from every separator and character class the writers meet: plain letters and
// digits, blanks, the separators of the texts, letters of the code page and outside it, characters
// outside the basic plane, control characters, and durations around the default.
#include "library/FrequencyText.h"

#include <QString>

#include <random>
#include <vector>

struct TGeneratedProgram {
    QString Name;
    int Default = 0;
    std::vector<TFrequencyEntry> Entries;

    // The rows a reader should give back: an entry of 0 seconds plays the default.
    std::vector<TFrequencyRow> ExpectedRows() const {
        std::vector<TFrequencyRow> rows;
        int id = 0;
        for (const TFrequencyEntry& e : Entries) {
            ++id;
            rows.push_back({id, e.Frequency, e.Duration == 0 ? Default : e.Duration});
        }
        return rows;
    }
};

class TProgramGenerator {
public:
    explicit TProgramGenerator(unsigned seed) : FRandom(seed) {}

    TGeneratedProgram Next() {
        TGeneratedProgram program;
        program.Name = Text(10);
        static const int defaults[] = {300, 5, 60, 0, -5, 129600};
        program.Default = defaults[Below(std::size(defaults))];
        const int count = int(Below(5));
        for (int i = 0; i < count; ++i) {
            const int durations[] = {program.Default, program.Default, 0, 1, 5, 600, -1, 86400};
            program.Entries.push_back({Text(8), durations[Below(std::size(durations))]});
        }
        return program;
    }

private:
    size_t Below(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(FRandom); }

    QString Text(size_t longest) {
        // Most characters plain, so that many programs carry no separator at all.
        static const QString plain = "aZ7 0.5";
        static const QString special[] = {
            ":",
            ";",
            "[",
            "]",
            "(",
            ")",
            ".",
            ",",
            "-",
            "+",
            "#",
            "?",
            " ",
            QString::fromUtf16(u"Ж"),
            QString::fromUtf16(u"ї"),
            QString::fromUtf16(u"€"),
            QString::fromUtf16(u"‰"),
            QString::fromUtf16(u"–"),
            QString::fromUtf16(u"№"), // in the code page
            QString::fromUtf16(u"漢"),
            QString::fromUtf16(u"Ω"),
            QString::fromUtf16(u"ę"),
            QString::fromUtf16(u"\U0001F600"), // outside it
            "\t",
            "\n",
            QString(QChar(1)),
        };
        QString text;
        const size_t length = Below(longest + 1);
        for (size_t i = 0; i < length; ++i)
            text += Below(4) == 0 ? special[Below(std::size(special))] : QString(plain[Below(plain.size())]);
        return text;
    }

    std::mt19937 FRandom;
};
