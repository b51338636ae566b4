/*
 * Tests TIniFile by writing input files into a temporary folder, opening a TIniFile on their path
 * and checking what it reads back or what bytes it leaves on disk. The read tests share the sample
 * kSample and check ReadString, ReadInteger, ReadSection and SectionExists against it. The write
 * tests give WriteString a starting file, or none, and compare the whole file afterwards, so any
 * change to an untouched line fails. Each test gets its own fixture and so its own empty folder,
 * and no state is shared between tests.
 */
#include "platform/base/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

class IniFileTest : public ::testing::Test {
protected:
    // Only builds the path, so it also names files that do not exist yet, as the missing-file
    // tests need.
    QString PathOf(const QString& name) const { return QDir(FDir.path()).filePath(name); }

    // Opening WriteOnly truncates, so a second call with the same name replaces the content. The
    // QFile closes when it goes out of scope, so the bytes are on disk before the path is
    // returned. A failed open is recorded as a test failure, but the path is still returned.
    QString WriteFile(const QByteArray& content, const QString& name = "test.ini") const {
        const QString path = PathOf(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    // Returns a marker rather than an empty array, so an absent file never equals an expected
    // empty content.
    static QByteArray ReadFile(const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return "<missing>";
        return file.readAll();
    }

    // Created empty with the fixture and removed with its contents when the fixture is destroyed.
    QTemporaryDir FDir;
};

// Each line exercises one parsing rule checked below: comments, a key before any section, blanks
// around names and values, quotes, a duplicated key, non-ASCII text, numbers, and a second
// [settings] that differs only in case.
const QByteArray kSample = "; settings of the test\n"
                           "TopLevel=ignored\n"
                           "[Settings]\n"
                           "Language = English  \n"
                           "  Empty=\n"
                           "# a hash comment\n"
                           "Url=https://a.example/x?y=1\n"
                           "Note=keep ; this\n"
                           "Unit=\" min\"\n"
                           "Single=' s'\n"
                           "Inner=say \"hi\"\n"
                           "Unpaired=\"open\n"
                           "Language=Second\n"
                           "\n"
                           "[ Labels ]\n"
                           "lID1=Мова програми\n"
                           "Count=42\n"
                           "Hex=0x1F\n"
                           "Bad=12abc\n"
                           "[settings]\n"
                           "Late=from a repeated section\n";

// Expected "<default>" means the lookup must miss, because that string is passed as the default.
struct TReadCase {
    const char* Section;
    const char* Key;
    const char* Expected;
};

TEST_F(IniFileTest, ReadsValuesCaseInsensitivelyAsWritten) {
    const TIniFile ini(WriteFile(kSample));
    const TReadCase cases[] = {
        {"Settings", "Language", "English"}, // trimmed; the first of two equal keys wins
        {"SETTINGS", "language", "English"},
        {"settings", "LANGUAGE", "English"},
        {"Settings", "Empty", ""},
        {"Settings", "Url", "https://a.example/x?y=1"}, // only the first "=" separates
        {"Settings", "Note", "keep ; this"},            // ";" inside a value is not a comment
        {"Settings", "Unit", " min"},                   // one pair of quotes keeps the blanks
        {"Settings", "Single", " s"},
        {"Settings", "Inner", "say \"hi\""},            // quotes inside stay
        {"Settings", "Unpaired", "\"open"},
        {"Labels", "lID1", "Мова програми"},            // section name trimmed inside the brackets
        {"labels", "LID1", "Мова програми"},
        {"Labels", "Count", "42"},
        {"Settings", "TopLevel", "<default>"}, // a key before any section belongs to none
        {"Settings", "Late", "<default>"},     // a repeated section is not merged into the first
        {"Settings", "Missing", "<default>"},  // missing key
        {"Nowhere", "Language", "<default>"},  // missing section
        {"Settings", "# a hash comment", "<default>"},
        {"Labels", "Language", "<default>"}, // keys do not leak across sections
    };
    for (const TReadCase& c : cases) {
        // Names the section and key in any failure, since all cases share one loop.
        SCOPED_TRACE(std::string(c.Section) + "/" + c.Key);
        EXPECT_EQ(ini.ReadString(c.Section, c.Key, "<default>"), QString::fromUtf8(c.Expected));
    }
    EXPECT_EQ(ini.ReadString("Nowhere", "Key"), QString()); // the default default is empty
}

TEST_F(IniFileTest, ReadsIntegersWithDefault) {
    const TIniFile ini(WriteFile(kSample));
    EXPECT_EQ(ini.ReadInteger("Labels", "Count", -1), 42);
    // "0x1F" must read as 31, so a hex prefix is accepted, while "12abc" with trailing letters
    // falls back to the default, as an empty value does.
    EXPECT_EQ(ini.ReadInteger("Labels", "Hex", -1), 31);
    EXPECT_EQ(ini.ReadInteger("Labels", "Bad", -1), -1);
    EXPECT_EQ(ini.ReadInteger("Labels", "Missing", 7), 7);
    EXPECT_EQ(ini.ReadInteger("Settings", "Empty", 5), 5);
}

TEST_F(IniFileTest, ListsSectionsAndKeys) {
    const TIniFile ini(WriteFile(kSample));
    EXPECT_TRUE(ini.SectionExists("settings"));
    EXPECT_TRUE(ini.SectionExists("LABELS"));
    EXPECT_FALSE(ini.SectionExists("Label"));
    // Keys come in file order, spelled as written, with the duplicate Language listed twice;
    // TopLevel and the repeated section's Late are absent.
    EXPECT_EQ(ini.ReadSection("Settings"), (QStringList{"Language", "Empty", "Url", "Note", "Unit", "Single", "Inner", "Unpaired", "Language"}));
    EXPECT_EQ(ini.ReadSection("labels"), (QStringList{"lID1", "Count", "Hex", "Bad"}));
    EXPECT_TRUE(ini.ReadSection("Nowhere").isEmpty());
}

TEST_F(IniFileTest, ReadsWindowsLineEndsAndByteOrderMark) {
    // A UTF-8 byte order mark and CR LF line ends must be invisible to readers: the section is
    // found and the value carries no trailing CR.
    const TIniFile ini(WriteFile("\xEF\xBB\xBF[Settings]\r\nLanguage=Ukrainian\r\nOther=1\r\n"));
    EXPECT_TRUE(ini.SectionExists("Settings"));
    EXPECT_EQ(ini.ReadString("Settings", "Language"), "Ukrainian");
    EXPECT_EQ(ini.ReadSection("Settings"), (QStringList{"Language", "Other"}));
}

TEST_F(IniFileTest, MissingFileReadsAsEmpty) {
    const TIniFile ini(PathOf("absent.ini"));
    EXPECT_FALSE(ini.SectionExists("Settings"));
    EXPECT_TRUE(ini.ReadSection("Settings").isEmpty());
    EXPECT_EQ(ini.ReadString("Settings", "Language", "English"), "English");
    EXPECT_EQ(ini.ReadInteger("Settings", "Count", 3), 3);
    EXPECT_FALSE(QFile::exists(PathOf("absent.ini"))); // reading creates nothing
}

// Before is written first; After is the exact file content expected after one WriteString.
struct TWriteCase {
    const char* Name;
    QByteArray Before;
    const char* Section;
    const char* Key;
    const char* Value;
    QByteArray After;
};

TEST_F(IniFileTest, WriteKeepsEveryOtherLine) {
    // These cases pin the edits: a replaced line is rewritten as key=value in the file's spelling,
    // dropping blanks and the trailing "; old". A new key goes right after its section's last key
    // line, ahead of blank lines and comments. A new section is appended after a blank line. Line
    // ends follow the file's style.
    const TWriteCase cases[] = {
        {"replaces a value in place, keeping the key's spelling",
         "; head\n[Settings]\n  LANGUAGE = English ; old\nOther=1\n\n[Next]\nLanguage=x\n", "settings",
         "Language", "Russian", "; head\n[Settings]\nLANGUAGE=Russian\nOther=1\n\n[Next]\nLanguage=x\n"},
        {"adds a missing key after the last key of its section",
         "[Settings]\nLanguage=English\n\n; about Next\n[Next]\nA=1\n", "Settings", "Theme", "Dark",
         "[Settings]\nLanguage=English\nTheme=Dark\n\n; about Next\n[Next]\nA=1\n"},
        {"adds a key to a section without keys", "[Empty]\n[Next]\nA=1\n", "EMPTY", "K", "v",
         "[Empty]\nK=v\n[Next]\nA=1\n"},
        {"adds a key to the last section of a file without a final line end", "[A]\nx=1", "A", "y", "2",
         "[A]\nx=1\ny=2"},
        {"adds a missing section at the end", "[A]\nx=1\n", "Settings", "Language", "English",
         "[A]\nx=1\n\n[Settings]\nLanguage=English\n"},
        {"adds a section to a file without a final line end", "[A]\nx=1", "B", "y", "2",
         "[A]\nx=1\n\n[B]\ny=2\n"},
        {"keeps Windows line ends", "[A]\r\nx=1\r\n\r\n[B]\r\nz=3\r\n", "A", "y", "2",
         "[A]\r\nx=1\r\ny=2\r\n\r\n[B]\r\nz=3\r\n"},
        {"adds a section with Windows line ends", "[A]\r\nx=1\r\n", "B", "y", "2",
         "[A]\r\nx=1\r\n\r\n[B]\r\ny=2\r\n"},
        {"replaces a value in a Windows file", "[A]\r\nx=1\r\ny=2\r\n", "a", "X", "9",
         "[A]\r\nx=9\r\ny=2\r\n"},
        {"keeps a byte order mark", "\xEF\xBB\xBF[A]\nx=1\n", "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
        {"writes only the first of two equal keys", "[A]\nx=1\nx=2\n", "A", "x", "3", "[A]\nx=3\nx=2\n"},
        {"writes an empty value", "[A]\nx=1\n", "A", "x", "", "[A]\nx=\n"},
    };
    for (const TWriteCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = WriteFile(c.Before);
        // Every case reuses test.ini, and WriteFile overwrites the previous case's result.
        TIniFile ini(path);
        ini.WriteString(c.Section, c.Key, QString::fromUtf8(c.Value));
        EXPECT_EQ(ReadFile(path), c.After);
        // Reading through the same object must see the value just written.
        EXPECT_EQ(ini.ReadString(c.Section, c.Key, "<default>"), QString::fromUtf8(c.Value));
    }
}

TEST_F(IniFileTest, WriteCreatesMissingFile) {
    const QString path = PathOf("settings.ini");
    TIniFile ini(path);
    ini.WriteString("Settings", "Language", "Ukrainian");
    // An empty file gets the section without a leading blank line.
    EXPECT_EQ(ReadFile(path), "[Settings]\nLanguage=Ukrainian\n");
    EXPECT_EQ(TIniFile(path).ReadString("Settings", "Language"), "Ukrainian");
}

TEST_F(IniFileTest, WriteKeepsChangesMadeOnDiskSinceReading) {
    const QString path = WriteFile("[A]\nx=1\n");
    TIniFile ini(path);
    WriteFile("[A]\nx=1\nadded=elsewhere\n");
    ini.WriteString("A", "x", "2");
    // WriteString must edit the file as it is now, not as it was read at construction, or the line
    // added in between would be lost.
    EXPECT_EQ(ReadFile(path), "[A]\nx=2\nadded=elsewhere\n");
}

TEST_F(IniFileTest, CyrillicValuesRoundTripAsUtf8) {
    const QString path = PathOf("lang.ini");
    const QString ukrainian = QString::fromUtf8("Ґанок, їжак, єнот і м'ята");
    const QString russian = QString::fromUtf8("Съёмка: ы, э, ё");
    {
        // The object is destroyed before the bytes are checked, so the content must already be on
        // disk by then. The Cyrillic section name tests non-ASCII names as well as values.
        TIniFile ini(path);
        ini.WriteString("Мова", "Назва", ukrainian);
        ini.WriteString("Labels", "lID2", russian);
    }
    const QByteArray bytes = ReadFile(path);
    EXPECT_TRUE(bytes.contains(ukrainian.toUtf8()));
    EXPECT_TRUE(bytes.contains(russian.toUtf8()));
    const TIniFile reread(path);
    EXPECT_EQ(reread.ReadString("мова", "НАЗВА"), ukrainian); // case folding works outside ASCII too
    EXPECT_EQ(reread.ReadString("labels", "lid2"), russian);
}

TEST_F(IniFileTest, WriteLeavesNoTemporaryFiles) {
    const QString path = WriteFile("[A]\nx=1\n");
    TIniFile ini(path);
    for (int i = 0; i < 5; ++i)
        ini.WriteString("A", "k" + QString::number(i), "v");
    // QDir::Hidden also lists dot-named files, so a leftover temporary file of any name fails the
    // comparison.
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"test.ini"});
}

TEST_F(IniFileTest, WriteIntoMissingFolderFails) {
    TIniFile ini(PathOf("no/such/folder/settings.ini"));
    // The write must fail with an exception and must not create the missing folders.
    EXPECT_THROW(ini.WriteString("Settings", "Language", "English"), std::runtime_error);
    EXPECT_FALSE(QFile::exists(PathOf("no")));
}

TEST_F(IniFileTest, LineBreaksInNamesOrValuesAreRefused) {
    const QString path = WriteFile("[A]\nx=1\n");
    TIniFile ini(path);
    // A lone "\r" counts as a line break too. Each refused call must leave the file unchanged.
    EXPECT_THROW(ini.WriteString("A", "x", "two\nlines"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("A\r", "x", "1"), std::invalid_argument);
    EXPECT_THROW(ini.WriteString("A", "x\ny", "1"), std::invalid_argument);
    EXPECT_EQ(ReadFile(path), "[A]\nx=1\n");
}

} // namespace
