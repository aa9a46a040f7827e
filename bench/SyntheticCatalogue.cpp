/*
 * Builds reproducible synthetic catalogue texts in plain INI form and writes them into a program
 * folder. makeCatalogue draws every random choice from one Mersenne Twister seeded by the caller,
 * so the same size and seed always give the same four texts. The class, attribute and chapter
 * lists come first, and each skill section then refers to names from those lists. makeDescription
 * supplies the long text cell of each skill. writeCatalogue puts each text under res/, passing it
 * through IniModel and scrambledBytes unless raw is set.
 */
#include "SyntheticCatalogue.h"

#include "data/IniFile.h"

#include <QDir>
#include <QFile>
#include <random>

namespace bvt::synthetic {

namespace {

const char *const kWords[] = {"Feuer",  "Eis",    "Blitz", "Stein", "Wind",  "Schatten", "Licht", "Sturm",
                              "Klinge", "Schild", "Ruf",   "Zorn",  "Segen", "Fluch",    "Geist", "Pfeil"};
const char *const kTexts[] = {"Verursacht", "Schaden", "und",      "heilt",   "alle",   "Verb\xFCndeten", "in",   "der",
                              "N\xE4he",    "f\xFCr",  "Sekunden", "Energie", "Gegner", "erleidet",       "Leben"};

} // namespace

QByteArray makeDescription(int length, unsigned seed)
{
    std::mt19937 rng(seed);
    QByteArray out;
    while (out.size() < length) {
        if (!out.isEmpty())
            out += ' ';
        // Picks 0 and 1 each come up about one time in eight, so roughly a quarter of the pieces
        // are value ranges. For example, pick 0 with draws 4 and 50 appends "5..71", because 4 %
        // 20 + 1 = 5 and 50 % 80 + 21 = 71.
        const unsigned pick = rng() % 8;
        if (pick == 0)
            out += QByteArray::number(rng() % 20 + 1) + ".." + QByteArray::number(rng() % 80 + 21);
        else if (pick == 1)
            out += '+' + QByteArray::number(rng() % 9 + 1) + ".." + QByteArray::number(rng() % 30 + 10);
        else
            out += kTexts[rng() % std::size(kTexts)];
    }
    // The loop stops at the first size that reaches length, so the last piece can overshoot;
    // left() cuts it back, possibly in the middle of a word. A length of zero or less skips the
    // loop and returns an empty array.
    return out.left(length);
}

CatalogueTexts makeCatalogue(int skills, unsigned seed)
{
    std::mt19937 rng(seed);
    const int classCount = 10;
    const int attributesPerClass = 4;
    const int chapterCount = 4;
    CatalogueTexts t;
    // Info's key 0 holds the highest index, not the count: 10 classes give "0=9".
    t.classes = "[Info]\n0=" + QByteArray::number(classCount - 1) + "\n[Klassen]\n";
    for (int c = 0; c < classCount; ++c)
        t.classes += QByteArray::number(c) + "=Klasse" + QByteArray::number(c) + "\n";
    for (int c = 0; c < classCount; ++c) {
        t.attributes +=
            "[Klasse" + QByteArray::number(c) + "]\nInfo=" + QByteArray::number(attributesPerClass - 1) + "\n";
        for (int a = 0; a < attributesPerClass; ++a)
            t.attributes +=
                QByteArray::number(a) + "=Attribut" + QByteArray::number(c) + "_" + QByteArray::number(a) + "\n";
    }
    t.chapters = "[Info]\n0=" + QByteArray::number(chapterCount - 1) + "\n[Kapitel]\n";
    for (int k = 0; k < chapterCount; ++k)
        t.chapters += QByteArray::number(k) + "=Kapitel " + QByteArray::number(k + 1) + "\n";

    t.skills.reserve(qsizetype(skills) * 420);
    // Same rule as the class list: 1500 skills give "0=1499", and zero skills give "0=-1".
    t.skills = "[Info]\n0=" + QByteArray::number(skills - 1) + "\n";
    for (int r = 0; r < skills; ++r) {
        // All draws share one generator in a fixed order, so adding or moving a draw changes every
        // later row.
        const int cls = int(rng() % classCount);
        const QByteArray name = QByteArray(kWords[rng() % std::size(kWords)]) + kWords[rng() % std::size(kWords)] + " "
                                + QByteArray::number(r);
        const QByteArray row = QByteArray::number(r);
        t.skills += "[" + row + "]\n";
        t.skills += "0=" + name + "\n";
        t.skills += "1=Klasse" + QByteArray::number(cls) + "\n";
        t.skills += QByteArray("2=") + (rng() % 5 == 0 ? "Elite-Fertigkeit" : "Standard") + "\n";
        // The attribute is drawn from the skill's own class, so it always names an entry written
        // for that class above.
        t.skills +=
            "3=Attribut" + QByteArray::number(cls) + "_" + QByteArray::number(rng() % attributesPerClass) + "\n";
        // rng() % chapterCount + 1 yields 1 to 4, which matches the "Kapitel 1" to "Kapitel 4"
        // entries in the chapter list.
        t.skills += "4=Kapitel " + QByteArray::number(rng() % chapterCount + 1) + "\n";
        t.skills += "5=" + QByteArray::number(1000 + r) + "\n";
        // The length falls between 180 and 219 bytes, and the seed comes from the main generator,
        // so each row gets its own text that can be reproduced.
        t.skills += "6=" + makeDescription(180 + int(rng() % 40), rng()) + "\n";
        t.skills += "7=skill" + row + ".jpg\n";
        t.skills += "8=0123456789abcdef0123456789abcdef\n";
        // Each of cells 9 to 13 is nonzero for about one draw in three, with a value from 1 to 25.
        for (int c = 9; c <= 13; ++c)
            t.skills += QByteArray::number(c) + "="
                        + (rng() % 3 == 0 ? QByteArray::number(rng() % 25 + 1) : QByteArray("0")) + "\n";
    }
    return t;
}

void writeCatalogue(const QString &programFolder, const CatalogueTexts &texts, bool raw)
{
    // mkpath also creates the program folder itself if it does not exist yet.
    QDir(programFolder).mkpath(QStringLiteral("res"));
    const auto write = [&](const char *name, const QByteArray &plain) {
        QByteArray bytes = plain;
        // When raw is false, the text is parsed into an IniModel so that it can be written in
        // scrambled form. If the file cannot be opened, it is silently left out.
        if (!raw) {
            IniModel model;
            model.loadPlainText(plain);
            bytes = scrambledBytes(model);
        }
        QFile file(programFolder + QStringLiteral("/res/") + QLatin1String(name));
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
    };
    write("skills.txt", texts.skills);
    write("classes.txt", texts.classes);
    write("attributes.txt", texts.attributes);
    write("chapters.txt", texts.chapters);
}

} // namespace bvt::synthetic
