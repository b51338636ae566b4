/*
 * Produces the rows of the three program sections in each language, either from fixed sample plans
 * with English, Ukrainian and Russian names or from repeated generated blocks of numbered groups
 * and programs. TSectionBuilder turns a sequence of levels and names into numbered rows. Row 0 is
 * the section title, each later row takes the next number, and its parent comes from the last top
 * group or sub group seen, so rows must arrive in tree order. Every program row gets a frequency
 * text from a small seeded generator keyed only by section and program index, so each language's
 * table and each run get the same frequencies. In the protected section every third program is
 * marked hidden.
 */
#include "tools/SampleLibrary.h"

#include "library/FrequencyText.h"

#include <cstdint>
#include <iterator>

namespace MakeDb {

namespace {

// One row of a section's plan; the level decides the parent (the last top group or sub group).
struct TPlanRow {
    // Read against the builder's level constants; the level alone decides the row's parent and
    // whether the row is a program.
    int Level;
    const char* En;
    const char* Ua;
    const char* Ru;
};

// The plans are written in tree order. Each holds, somewhere, programs at the top level between
// groups, a top group whose programs all sit in sub groups, and a top group in which programs of
// its own follow those of a sub group, so that every placement rule of the tree walk is used.
const TPlanRow HealthPlan[] = {
    {3, "General strengthening", "Загальне зміцнення", "Общее укрепление"},
    {3, "Immunity support", "Підтримка імунітету", "Поддержка иммунитета"},
    {1, "Head and nervous system", "Голова і нервова система", "Голова и нервная система"},
    {4, "Headache", "Головний біль", "Головная боль"},
    {4, "Migraine", "Мігрень", "Мигрень"},
    {4, "Insomnia", "Безсоння", "Бессонница"},
    {4, "Dizziness", "Запаморочення", "Головокружение"},
    {4, "Stress relief", "Зняття стресу", "Снятие стресса"},
    {4, "Neuralgia", "Невралгія", "Невралгия"},
    {4, "Chronic fatigue", "Хронічна втома", "Хроническая усталость"},
    {3, "Detoxification", "Детоксикація", "Детоксикация"},
    {1, "Musculoskeletal system", "Опорно-руховий апарат", "Опорно-двигательный аппарат"},
    {2, "Spine", "Хребет", "Позвоночник"},
    {5, "Back pain", "Біль у спині", "Боль в спине"},
    {5, "Lower back pain", "Біль у попереку", "Боль в пояснице"},
    {5, "Neck pain", "Біль у шиї", "Боль в шее"},
    {5, "Osteochondrosis", "Остеохондроз", "Остеохондроз"},
    {5, "Sciatica", "Ішіас", "Ишиас"},
    {2, "Joints", "Суглоби", "Суставы"},
    {5, "Arthritis", "Артрит", "Артрит"},
    {5, "Arthrosis", "Артроз", "Артроз"},
    {5, "Knee pain", "Біль у коліні", "Боль в колене"},
    {5, "Shoulder pain", "Біль у плечі", "Боль в плече"},
    {5, "Gout", "Подагра", "Подагра"},
    {1, "Internal organs", "Внутрішні органи", "Внутренние органы"},
    {4, "Liver support", "Підтримка печінки", "Поддержка печени"},
    {4, "Pyelonephritis", "Пієлонефрит", "Пиелонефрит"},
    {2, "Digestion", "Травлення", "Пищеварение"},
    {5, "Gastritis", "Гастрит", "Гастрит"},
    {5, "Heartburn", "Печія", "Изжога"},
    {5, "Constipation", "Закреп", "Запор"},
    {5, "Bloating", "Здуття живота", "Вздутие живота"},
    {2, "Heart and vessels", "Серце і судини", "Сердце и сосуды"},
    {5, "High blood pressure", "Підвищений тиск", "Повышенное давление"},
    {5, "Low blood pressure", "Знижений тиск", "Пониженное давление"},
    {5, "Varicose veins", "Варикозне розширення вен", "Варикозное расширение вен"},
    {5, "Palpitations", "Прискорене серцебиття", "Учащённое сердцебиение"},
    {4, "Pancreas support", "Підтримка підшлункової залози", "Поддержка поджелудочной железы"},
    {4, "Gallbladder", "Жовчний міхур", "Жёлчный пузырь"},
    {1, "Respiratory system", "Дихальна система", "Дыхательная система"},
    {4, "Common cold", "Застуда", "Простуда"},
    {4, "Cough", "Кашель", "Кашель"},
    {4, "Sore throat", "Біль у горлі", "Боль в горле"},
    {4, "Runny nose", "Нежить", "Насморк"},
    {4, "Sinusitis", "Гайморит", "Гайморит"},
    {4, "Bronchitis", "Бронхіт", "Бронхит"},
    {4, "Asthma", "Астма", "Астма"},
    {3, "Allergy", "Алергія", "Аллергия"},
    {3, "Toothache", "Зубний біль", "Зубная боль"},
};

// Laid out like HealthPlan: two top-level programs first, then a group with programs of its own, a
// group made only of sub groups, and "Recovery", whose own programs follow its sub groups.
const TPlanRow SportPlan[] = {
    {3, "Morning energy", "Ранкова енергія", "Утренняя энергия"},
    {3, "Warm-up", "Розминка", "Разминка"},
    {1, "Muscles", "М'язи", "Мышцы"},
    {4, "Muscle cramps", "М'язові судоми", "Мышечные судороги"},
    {4, "Muscle strain", "Перенапруження м'язів", "Перенапряжение мышц"},
    {4, "Muscle fatigue", "Втома м'язів", "Усталость мышц"},
    {4, "Muscle recovery", "Відновлення м'язів", "Восстановление мышц"},
    {4, "Bruises", "Забої", "Ушибы"},
    {4, "Sprain", "Розтягнення зв'язок", "Растяжение связок"},
    {4, "Tendon pain", "Біль у сухожиллях", "Боль в сухожилиях"},
    {1, "Training", "Тренування", "Тренировки"},
    {2, "Endurance", "Витривалість", "Выносливость"},
    {5, "Stamina before a race", "Сили перед забігом", "Силы перед забегом"},
    {5, "Breathing rhythm", "Ритм дихання", "Ритм дыхания"},
    {5, "Second wind", "Друге дихання", "Второе дыхание"},
    {5, "Oxygen supply", "Насичення киснем", "Насыщение кислородом"},
    {2, "Strength", "Сила", "Сила"},
    {5, "Strength training", "Силове тренування", "Силовая тренировка"},
    {5, "Muscle growth", "Ріст м'язової маси", "Рост мышечной массы"},
    {5, "Ligament strengthening", "Зміцнення зв'язок", "Укрепление связок"},
    {3, "Jet lag", "Зміна часових поясів", "Смена часовых поясов"},
    {3, "Weight control", "Контроль ваги", "Контроль веса"},
    {1, "Recovery", "Відновлення", "Восстановление"},
    {4, "Deep relaxation", "Глибоке розслаблення", "Глубокое расслабление"},
    {4, "Evening calm", "Вечірній спокій", "Вечернее спокойствие"},
    {2, "Sleep", "Сон", "Сон"},
    {5, "Sound sleep", "Міцний сон", "Крепкий сон"},
    {5, "Easy awakening", "Легке пробудження", "Лёгкое пробуждение"},
    {5, "Afternoon nap", "Денний відпочинок", "Дневной отдых"},
    {2, "After injury", "Після травми", "После травмы"},
    {5, "Fracture healing", "Загоєння переломів", "Заживление переломов"},
    {5, "Wound healing", "Загоєння ран", "Заживление ран"},
    {5, "Scar softening", "Розм'якшення рубців", "Смягчение рубцов"},
    {5, "Swelling", "Набряки", "Отёки"},
    {4, "Full body restoration", "Ґрунтовне відновлення організму", "Полное восстановление организма"},
    {4, "Recovery after illness", "Відновлення після хвороби", "Восстановление после болезни"},
    {1, "Mind", "Розум", "Разум"},
    {4, "Concentration", "Зосередженість", "Сосредоточенность"},
    {4, "Memory", "Пам'ять", "Память"},
    {4, "Exam stress", "Хвилювання перед іспитом", "Волнение перед экзаменом"},
    {4, "Calm before a competition", "Спокій перед змаганнями", "Спокойствие перед соревнованиями"},
    {4, "Good mood", "Гарний настрій", "Хорошее настроение"},
    {4, "Motivation", "Мотивація", "Мотивация"},
    {4, "Creativity", "Творче натхнення", "Творческое вдохновение"},
    {3, "Hangover", "Похмілля", "Похмелье"},
    {3, "Eye strain", "Втома очей", "Усталость глаз"},
    {3, "Motion sickness", "Заколисування", "Укачивание"},
};

// Here "Men's health" holds only sub groups, while "Skin and hair" has programs of its own both
// before and after its sub groups.
const TPlanRow AuthorPlan[] = {
    {3, "Basic balance", "Базовий баланс", "Базовый баланс"},
    {3, "Universal program", "Універсальна програма", "Универсальная программа"},
    {1, "Women's health", "Жіноче здоров'я", "Женское здоровье"},
    {4, "Menstrual pain", "Менструальний біль", "Менструальная боль"},
    {4, "Menopause", "Менопауза", "Менопауза"},
    {4, "Mastopathy", "Мастопатія", "Мастопатия"},
    {4, "Cystitis", "Цистит", "Цистит"},
    {4, "Pregnancy nausea", "Нудота при вагітності", "Тошнота при беременности"},
    {4, "Thrush", "Молочниця", "Молочница"},
    {4, "Ovarian cysts", "Кісти яєчників", "Кисты яичников"},
    {1, "Men's health", "Чоловіче здоров'я", "Мужское здоровье"},
    {2, "Prostate", "Простата", "Простата"},
    {5, "Prostatitis", "Простатит", "Простатит"},
    {5, "Prostate adenoma", "Аденома простати", "Аденома простаты"},
    {2, "Vitality", "Життєва сила", "Жизненная сила"},
    {5, "Potency", "Потенція", "Потенция"},
    {5, "Fertility", "Фертильність", "Фертильность"},
    {5, "Hormone balance", "Гормональний баланс", "Гормональный баланс"},
    {3, "Weight loss", "Схуднення", "Похудение"},
    {3, "Quitting smoking", "Відмова від куріння", "Отказ от курения"},
    {1, "Skin and hair", "Шкіра і волосся", "Кожа и волосы"},
    {4, "Acne", "Вугрі", "Угревая сыпь"},
    {4, "Eczema", "Екзема", "Экзема"},
    {2, "Hair", "Волосся", "Волосы"},
    {5, "Hair loss", "Випадіння волосся", "Выпадение волос"},
    {5, "Dandruff", "Лупа", "Перхоть"},
    {2, "Skin", "Шкіра", "Кожа"},
    {5, "Psoriasis", "Псоріаз", "Псориаз"},
    {5, "Cold sores", "Герпес", "Герпес"},
    {5, "Dermatitis", "Дерматит", "Дерматит"},
    {5, "Itching", "Свербіж", "Зуд"},
    {4, "Skin rejuvenation", "Омолодження шкіри", "Омоложение кожи"},
    {4, "Cellulite", "Целюліт", "Целлюлит"},
    {1, "Children", "Діти", "Дети"},
    {4, "Teething", "Прорізування зубів", "Прорезывание зубов"},
    {4, "Colic", "Кольки", "Колики"},
    {4, "Bedwetting", "Нічне нетримання сечі", "Ночное недержание мочи"},
    {4, "Restlessness", "Неспокій", "Беспокойство"},
    {4, "Children's cold", "Дитяча застуда", "Детская простуда"},
    {4, "Adenoids", "Аденоїди", "Аденоиды"},
    {4, "Poor appetite", "Поганий апетит", "Плохой аппетит"},
    {4, "Hiccups", "Гикавка", "Икота"},
    {3, "Parasites", "Паразити", "Паразиты"},
    {3, "Lymph drainage", "Лімфодренаж", "Лимфодренаж"},
    {3, "Energy balance", "Енергетичний баланс", "Энергетический баланс"},
    {3, "Seasonal depression", "Сезонна депресія", "Сезонная депрессия"},
};

// Indexed by section minus one, then by the column that LanguageIndex picks.
const char* const Titles[SectionCount][3] = {
    {"Health programs", "Оздоровчі програми", "Оздоровительные программы"},
    {"Sport and recovery", "Спорт і відновлення", "Спорт и восстановление"},
    {"Author's programs", "Авторські програми", "Авторские программы"},
};

// The column of a language in the sample texts above: English, Ukrainian, Russian.
int LanguageIndex(const TLanguageFacts& language) {
    // Any locale other than Ukrainian and Russian falls back to the English column, index 0.
    switch (language.Locale) {
    case QLocale::Ukrainian:
        return 1;
    case QLocale::Russian:
        return 2;
    default:
        return 0;
    }
}

// A small generator of our own so that the library is the same with every compiler and library.
class TSampleRandom {
public:
    // All arithmetic is on uint32_t and wraps. A state of zero would stay zero under the
    // shift-and-xor steps of Next, so it is replaced by 1.
    explicit TSampleRandom(uint32_t seed) : FState(seed * 2654435761u + 0x9E3779B9u) {
        if (FState == 0)
            FState = 1;
    }
    // Three shift-and-xor steps on the 32-bit state. The value returned is the new state, which
    // stays nonzero once the state is nonzero.
    uint32_t Next() {
        FState ^= FState << 13;
        FState ^= FState >> 17;
        FState ^= FState << 5;
        return FState;
    }
    // Gives Next() modulo bound, a value from 0 to bound-1; bound must be positive.
    int Below(int bound) { return static_cast<int>(Next() % static_cast<uint32_t>(bound)); }

private:
    uint32_t FState;
};

// Chooses one of three forms: a whole number from 1 to 999, a multiple of 5 from 1000 to 20000, or
// a number below 100 with one or two fraction digits.
QString SampleFrequency(TSampleRandom& random) {
    switch (random.Below(3)) {
    case 0:
        return QString::number(1 + random.Below(999));
    case 1:
        return QString::number(1000 + 5 * random.Below(3801)); // 1000 to 20000 Hz
    default: {
        const int whole = random.Below(100);
        const int hundredths = 1 + random.Below(99);
        // Hundredths ending in 0 lose the trailing zero and others are padded to two digits: whole
        // 12 with 50 gives "12.5", with 7 gives "12.07".
        const QString fraction = hundredths % 10 == 0 ? QString::number(hundredths / 10)
                                                      : QString("%1").arg(hundredths, 2, 10, QChar('0'));
        return QString::number(whole) + "." + fraction;
    }
    }
}

// The frequency text of the program with this index in its section; it does not depend on the language.
QString SampleFrequencyText(int section, int programIndex) {
    // The seed depends only on section and index: section 1, program 0 gives 100004. A program
    // therefore gets the same text in every language's table, and two programs of a section get
    // different seeds.
    TSampleRandom random(static_cast<uint32_t>(section * 100003 + programIndex * 7919 + 1));
    static const int overrides[] = {30, 45, 60, 90, 120, 180, 240, 300, 420, 600};
    // Below(19) is 0 to 18, so the default time runs in steps of 30 from 60 to 600 seconds.
    const int defaultSeconds = 60 + 30 * random.Below(19); // 60 to 600
    // A program has 1 to 30 entries. Each entry keeps the default time, or in about one case in
    // five takes one of the override durations.
    const int count = 1 + random.Below(30);
    std::vector<TFrequencyEntry> entries;
    for (int i = 0; i < count; ++i) {
        const QString frequency = SampleFrequency(random);
        const int seconds = random.Below(5) == 0
                                ? overrides[random.Below(static_cast<int>(std::size(overrides)))]
                                : defaultSeconds;
        entries.push_back({frequency, seconds});
    }
    // The default time is passed as well as the entries; how the two are written out is up to
    // BuildFrequencyText.
    return BuildFrequencyText(defaultSeconds, entries);
}

// A program of the protected section is protected when this holds: about every third one.
bool SampleHidden(int section, int programIndex) {
    // programIndex counts the programs of the whole section, groups included, so indices 1, 4, 7
    // and so on are hidden.
    return section == ProtectedSection && programIndex % 3 == 1;
}

// Numbers the rows of a plan and links them to their groups.
class TSectionBuilder {
public:
    // The title row has number 0, parent 0 and no frequencies, so the first added row gets number
    // 1.
    TSectionBuilder(int section, const TLanguageFacts& language) : FSection(section) {
        FRows.append({0, 0, TitleRowLevel, SectionTitle(section, language), QString(), 0});
    }

    void Add(int level, const QString& name) {
        TSectionRow row;
        // The number equals the row's position in FRows, title included, so numbers are dense and
        // in tree order.
        row.Number = FRows.size();
        row.Level = level;
        row.Name = name;
        switch (level) {
        // A new top group clears the current sub group; a sub group program placed before any sub
        // group of its top group would therefore get parent 0.
        case TopGroupLevel:
            FTopGroup = row.Number;
            FSubGroup = 0;
            break;
        case SubGroupLevel:
            row.Parent = FTopGroup;
            FSubGroup = row.Number;
            break;
        // A group's own programs always point at the top group, even after a sub group, which is
        // how own programs can follow a sub group.
        case GroupProgramLevel:
            row.Parent = FTopGroup;
            break;
        case SubGroupProgramLevel:
            row.Parent = FSubGroup;
            break;
        // Top-level programs and any other level keep the row's default parent.
        default:
            break;
        }
        // Trace through HealthPlan: rows 1 and 2 are programs 0 and 1, row 3 "Head and nervous
        // system" becomes the top group, and "Headache" becomes row 4, program 2, with parent 3.
        if (level >= TopProgramLevel) {
            row.Frequencies = SampleFrequencyText(FSection, FPrograms);
            row.Hidden = SampleHidden(FSection, FPrograms) ? 1 : 0;
            ++FPrograms;
        }
        FRows.append(row);
    }

    int Programs() const { return FPrograms; }
    // Returns a copy, so the builder can keep adding rows afterwards without changing what was
    // returned.
    QVector<TSectionRow> Rows() const { return FRows; }

private:
    int FSection;
    int FTopGroup = 0;
    int FSubGroup = 0;
    int FPrograms = 0;
    QVector<TSectionRow> FRows;
};

// N is deduced from the array, so the whole plan is added in order, and every row takes its name
// from the column of the given language.
template <size_t N>
void AddPlan(TSectionBuilder& builder, const TPlanRow (&plan)[N], const TLanguageFacts& language) {
    for (const TPlanRow& row : plan) {
        const char* names[] = {row.En, row.Ua, row.Ru};
        builder.Add(row.Level, QString::fromUtf8(names[LanguageIndex(language)]));
    }
}

// Any level other than top group and sub group gets the program word, so program number 7 reads
// "Program 7" in English.
QString GeneratedName(int level, int number, const TLanguageFacts& language) {
    static const char* const groupWords[] = {"Group", "Група", "Группа"};
    static const char* const subGroupWords[] = {"Subgroup", "Підгрупа", "Подгруппа"};
    static const char* const programWords[] = {"Program", "Програма", "Программа"};
    const char* const* words = level == TopGroupLevel   ? groupWords
                               : level == SubGroupLevel ? subGroupWords
                                                        : programWords;
    return QString::fromUtf8(words[LanguageIndex(language)]) + " " + QString::number(number);
}

} // namespace

// A section outside 1 to SectionCount gets an empty title instead of an index past Titles.
QString SectionTitle(int section, const TLanguageFacts& language) {
    if (section < 1 || section > SectionCount)
        return QString();
    return QString::fromUtf8(Titles[section - 1][LanguageIndex(language)]);
}

// Any section other than 1, 2 and 3 yields an empty list, without even the title row.
QVector<TSectionRow> SampleSectionRows(int section, const TLanguageFacts& language) {
    TSectionBuilder builder(section, language);
    switch (section) {
    case 1:
        AddPlan(builder, HealthPlan, language);
        break;
    case 2:
        AddPlan(builder, SportPlan, language);
        break;
    case 3:
        AddPlan(builder, AuthorPlan, language);
        break;
    default:
        return {};
    }
    return builder.Rows();
}

// Repeats the block until `programs` programs exist; a count of 0 or less gives only the title
// row.
QVector<TSectionRow> SyntheticSectionRows(int section, const TLanguageFacts& language, int programs) {
    // Each block is laid out like a sample section: two top-level programs, a group of its own
    // programs, a group made only of sub groups, and a group whose own programs follow a sub group.
    static const int blockLevels[] = {3, 3, 1, 4, 4, 4, 4, 4, 4, 1, 2, 5, 5, 5, 5,
                                      2, 5, 5, 5, 5, 1, 4, 4, 2, 5, 5, 5, 4, 4, 4};
    // A full block adds 24 programs, 3 groups and 3 sub groups. With programs = 10 the first block
    // adds two top-level programs, group 1 with six programs, then group 2, sub group 1 and two
    // more programs, and stops there.
    TSectionBuilder builder(section, language);
    int groups = 0;
    int subGroups = 0;
    while (builder.Programs() < programs) {
        for (const int level : blockLevels) {
            if (builder.Programs() >= programs)
                break; // a block cut short ends after a program, so no group is left without one
            // Groups and sub groups are numbered in sequences of their own that run across blocks,
            // while programs take their running count, so the tenth program of a section is named
            // "Program 10".
            const int number = level == TopGroupLevel   ? ++groups
                               : level == SubGroupLevel ? ++subGroups
                                                        : builder.Programs() + 1;
            builder.Add(level, GeneratedName(level, number, language));
        }
    }
    return builder.Rows();
}

} // namespace MakeDb
