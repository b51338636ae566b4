#include "core/MessageLists.h"
#include "platform/base/IniFile.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace {

const QString kResourceDir = QStringLiteral(KAVREL_RESOURCE_DIR);
const QString kRuntimeDir = QStringLiteral(KAVREL_RUNTIME_DIR);

// Every key family of the language files: the section it lives in and its numbers 1..Last.
struct TFamily {
    const char* Section;
    const char* Prefix;
    int Last;
};

const TFamily kFamilies[] = {
    {"Labels", "lID", 25},          {"Labels", "lepID", 3},
    {"Buttons", "bID", 12},         {"Hints", "hID", 20},
    {"Hints", "hepID", 8},          {"AuxText", "atID", 7},
    {"ErrorMessages", "erID", ErrorMessageCount},  {"ErrorMessages", "erepID", 16},
    {"WarningMessages", "wID", 19}, {"WarningMessages", "wepID", 8},
};

// The messages shown in a Yes/No box; every other message is shown with an OK button only.
const char* const kQuestions[] = {"wID9", "wID10", "wID13", "wID15", "wID19", "wepID7"};

QString Key(const TFamily& family, int number) {
    return QString::fromLatin1(family.Prefix) + QString::number(number);
}

QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

// Decodes strictly: a file that is not valid UTF-8 gives a null string.
QString DecodeUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(bytes);
    return decoder.hasError() ? QString() : text;
}

// The letters that tell the three languages apart: a swapped or mistranslated file shows here.
struct TLanguage {
    const char* LanguageFile;
    const char* HelpPage;
    const char* MustContainOneOf; // UTF-8
    const char* MustNotContain;   // UTF-8
    bool AsciiOnly;
};

const TLanguage kLanguages[] = {
    {"english.ini", "Quick_Guide_En.html", "e", "", true},
    {"ukrainian.ini", "Quick_Guide_Ua.html", "іїєґ", "ыэъё", false},
    {"russian.ini", "Quick_Guide_Ru.html", "ыэъё", "іїєґ", false},
};

void ExpectLettersOf(const TLanguage& language, const QString& text, const char* what) {
    const QString mustContain = QString::fromUtf8(language.MustContainOneOf);
    bool found = false;
    for (QChar c : mustContain)
        found = found || text.contains(c);
    EXPECT_TRUE(found) << what << " has none of the letters " << language.MustContainOneOf;
    for (QChar c : QString::fromUtf8(language.MustNotContain))
        EXPECT_FALSE(text.contains(c)) << what << " contains the letter " << QString(c).toStdString();
    if (language.AsciiOnly) {
        for (QChar c : text)
            if (c.unicode() > 0x7E || (c.unicode() < 0x20 && c != '\n' && c != '\r' && c != '\t')) {
                ADD_FAILURE() << what << " contains the character U+" << std::hex << int(c.unicode());
                break;
            }
    }
}

class LanguageFileTest : public ::testing::TestWithParam<TLanguage> {
protected:
    QString Path() const { return kRuntimeDir + "/languages/" + GetParam().LanguageFile; }
    QString HelpPath() const { return kRuntimeDir + "/help/" + GetParam().HelpPage; }
};

TEST_P(LanguageFileTest, CopiesBesideTheExecutableEqualTheSources) {
    const QString pairs[][2] = {
        {kResourceDir + "/languages/" + GetParam().LanguageFile, Path()},
        {kResourceDir + "/help/" + GetParam().HelpPage, HelpPath()},
    };
    for (const auto& pair : pairs) {
        const QByteArray source = ReadBytes(pair[0]);
        ASSERT_FALSE(source.isEmpty()) << pair[0].toStdString();
        EXPECT_EQ(ReadBytes(pair[1]), source) << pair[1].toStdString();
    }
}

// The sections hold exactly the keys of their families, each once, and each with a text; so all
// three files also have one and the same key set.
TEST_P(LanguageFileTest, HoldsEveryKeyOnceWithAText) {
    const TIniFile ini(Path());
    QMap<QString, QStringList> expected;
    for (const TFamily& family : kFamilies)
        for (int number = 1; number <= family.Last; ++number) {
            expected[family.Section].append(Key(family, number));
            EXPECT_FALSE(ini.ReadString(family.Section, Key(family, number)).isEmpty())
                << family.Section << "/" << Key(family, number).toStdString() << " has no text";
        }

    const QString text = DecodeUtf8(ReadBytes(Path()));
    QStringList sections;
    for (const QString& line : text.split('\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith('['))
            sections.append(trimmed.mid(1, trimmed.indexOf(']') - 1));
    }
    QStringList expectedSections = expected.keys();
    expectedSections.sort();
    sections.sort(); // a section written twice shows up here: the reader only sees its first copy
    EXPECT_EQ(sections, expectedSections);

    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QStringList keys = ini.ReadSection(it.key());
        QStringList wanted = it.value();
        keys.sort();
        wanted.sort();
        EXPECT_EQ(keys.join(' ').toStdString(), wanted.join(' ').toStdString())
            << "section " << it.key().toStdString();
    }
}

// Values are read trimmed, and one pair of quotes around a value is removed: quotes are only for
// texts that must keep a blank at an end.
TEST_P(LanguageFileTest, IsPlainUtf8WithOneUnframedTextPerLine) {
    const QByteArray bytes = ReadBytes(Path());
    ASSERT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "byte order mark";
    const QString text = DecodeUtf8(bytes);
    ASSERT_FALSE(text.isNull()) << "not valid UTF-8";
    int lineNumber = 0;
    for (QString line : text.split('\n')) {
        ++lineNumber;
        if (line.endsWith('\r'))
            line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(';') || trimmed.startsWith('['))
            continue;
        const qsizetype equals = line.indexOf('=');
        ASSERT_GT(equals, 0) << "line " << lineNumber << " is no key line";
        const QString value = line.mid(equals + 1);
        EXPECT_EQ(value, value.trimmed()) << "line " << lineNumber << " has blanks around its text";
        if (value.startsWith('"') || value.startsWith('\'')) {
            const QString inner = value.mid(1, value.size() - 2);
            EXPECT_TRUE(value.size() >= 2 && value.endsWith(value.front())) << "line " << lineNumber;
            EXPECT_NE(inner, inner.trimmed()) << "line " << lineNumber << " needs no quotes";
        }
    }
}

TEST_P(LanguageFileTest, QuestionsAndOnlyQuestionsEndWithAQuestionMark) {
    const TIniFile ini(Path());
    for (const TFamily& family : kFamilies) {
        const QString section = family.Section;
        if (section != "ErrorMessages" && section != "WarningMessages")
            continue;
        for (int number = 1; number <= family.Last; ++number) {
            const QString key = Key(family, number);
            bool question = false;
            for (const char* q : kQuestions)
                question = question || key == q;
            EXPECT_EQ(ini.ReadString(section, key).endsWith('?'), question) << key.toStdString();
        }
    }
}

// The editor's messages that name the row, the column, the character or the program they are about:
// each holds the places %1..%n for them, once each, in every language.
TEST_P(LanguageFileTest, NamingMessagesHoldTheirPlaces) {
    const struct {
        const char* Key;
        int Places;
    } messages[] = {{"wepID4", 3}, {"wepID5", 2}, {"wepID6", 3}, {"wepID7", 4}, {"wepID8", 1}};
    const TIniFile ini(Path());
    for (const auto& m : messages) {
        const QString text = ini.ReadString("WarningMessages", m.Key);
        for (int place = 1; place <= 9; ++place)
            EXPECT_EQ(text.count(QString("%%1").arg(place)), place <= m.Places ? 1 : 0)
                << m.Key << " place %" << place;
    }
}

// A message fills %1, %2, ... with the names and numbers it is about: each language's text has the
// same placeholders as the English one, so none of them loses what it names.
TEST_P(LanguageFileTest, MessagesHaveThePlaceholdersOfTheEnglishText) {
    const TIniFile ini(Path());
    const TIniFile english(kRuntimeDir + "/languages/english.ini");
    const QRegularExpression placeholder("%\\d");
    const auto placeholders = [&](const QString& text) {
        QStringList found;
        for (const QRegularExpressionMatch& match : placeholder.globalMatch(text))
            found << match.captured();
        found.sort();
        return found;
    };
    int withPlaceholders = 0;
    for (const TFamily& family : kFamilies)
        for (int number = 1; number <= family.Last; ++number) {
            const QString key = Key(family, number);
            const QStringList wanted = placeholders(english.ReadString(family.Section, key));
            EXPECT_EQ(placeholders(ini.ReadString(family.Section, key)).join(' ').toStdString(),
                      wanted.join(' ').toStdString())
                << key.toStdString();
            withPlaceholders += !wanted.isEmpty();
        }
    EXPECT_GT(withPlaceholders, 0);
}

// The description writes "<label>:  <value>" and the duration writes its numbers directly in front
// of the unit words, e.g. 1 hour 5 minutes 3 seconds as "1" H " 5" M " 3" S.
TEST_P(LanguageFileTest, DescriptionLabelsAndUnitWordsFitTheirNumbers) {
    const TIniFile ini(Path());
    for (const char* label : {"atID1", "atID2", "atID3"}) {
        const QString text = ini.ReadString("AuxText", label);
        EXPECT_FALSE(text.endsWith(':')) << label << " would be followed by a second colon";
        EXPECT_FALSE(text.contains(QRegularExpression("\\d"))) << label;
    }
    const QString hours = ini.ReadString("AuxText", "atID4");
    const QString minutes = ini.ReadString("AuxText", "atID5");
    const QString seconds = ini.ReadString("AuxText", "atID6");
    for (const QString& unit : {hours, minutes, seconds})
        EXPECT_TRUE(QRegularExpression("^ [^\\d\\s]+$").match(unit).hasMatch())
            << "unit word '" << unit.toStdString() << "' must be a blank and one word without digits";
    EXPECT_NE(hours, minutes);
    EXPECT_NE(minutes, seconds);
    EXPECT_NE(hours, seconds);
    const QString sample = "1" + hours + " 5" + minutes + " 3" + seconds;
    EXPECT_EQ(sample.split(' ').size(), 6) << sample.toStdString();
}

TEST_P(LanguageFileTest, TextsAndHelpPageAreInTheirLanguage) {
    ExpectLettersOf(GetParam(), DecodeUtf8(ReadBytes(Path())), GetParam().LanguageFile);
    // Only the page's text counts: its markup is English in every language.
    QString page = DecodeUtf8(ReadBytes(HelpPath()));
    page.remove(QRegularExpression("<[^>]*>"));
    ExpectLettersOf(GetParam(), page, GetParam().HelpPage);
}

// The help browser shows local pages only: nothing may be fetched or run.
TEST_P(LanguageFileTest, HelpPageIsSelfContainedUtf8Html) {
    const QByteArray bytes = ReadBytes(HelpPath());
    ASSERT_FALSE(bytes.startsWith("\xEF\xBB\xBF")) << "byte order mark";
    const QString page = DecodeUtf8(bytes);
    ASSERT_FALSE(page.isNull()) << "not valid UTF-8";
    const QString lower = page.toLower();
    EXPECT_TRUE(lower.contains("charset=utf-8"));
    EXPECT_TRUE(lower.contains("<title>"));
    EXPECT_TRUE(lower.contains("</html>"));
    for (const char* forbidden : {"<script", "src=", "http:", "https:", "<link", "url("})
        EXPECT_FALSE(lower.contains(forbidden)) << forbidden;
}

INSTANTIATE_TEST_SUITE_P(Languages, LanguageFileTest, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<TLanguage>& info) {
                             return std::string(info.param.LanguageFile).substr(0, 3);
                         });

} // namespace
