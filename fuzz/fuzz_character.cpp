// The character file reader, then the writer and the reader again: the second read gives the
// first one's texts and all of its skills: those the catalogue knows as the catalogue spells them,
// the others as the text they were read as (read back by the rules of a List entry).
#include "FuzzSupport.h"
#include "characters/core/CharacterFile.h"
#include "data/Catalogue.h"
#include "data/IniFile.h"
#include "data/RunState.h"

using namespace bvt;

namespace {

// A small catalogue: names that differ only in case, and numbers as the lists spell them.
void fillCatalogue()
{
    const char *const rows[][2] = {{"Feuerball", "1001"}, {"Eisspeer", "1002"}, {"FEUERBALL", "1003"},
                                   {"Heilung", "7"},      {"None", "1005"},     {"Z\xE4higkeit", "2147483647"}};
    Catalogue &cat = catalogue();
    cat.clear();
    for (const auto &row : rows)
        for (int c = 0; c < Catalogue::kColumns; ++c)
            cat.mutableColumn(c).append(c == Catalogue::Name ? row[0] : c == Catalogue::Number ? row[1] : "x");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startApplication(argc, argv);
    fillCatalogue();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // First byte: the file as plain text or scrambled. The rest is the plain text.
    const QByteArray text = fuzz::bytes(data + 1, size - 1);
    fuzz::writeFile(QStringLiteral("in.fcd"), data[0] & 1 ? XorText(text) : text);
    const QString folder = fuzz::programFolder() + QLatin1Char('/');
    const CharacterReadResult first = readCharacterFile(folder + QStringLiteral("in.fcd"));

    QFile::remove(folder + QStringLiteral("out.fcd"));
    writeCharacterFile(folder + QStringLiteral("out.fcd"), first.data);
    const CharacterReadResult second = readCharacterFile(folder + QStringLiteral("out.fcd"));

    CharacterData expected = first.data;
    expected.skills.clear();
    const Catalogue &cat = catalogue();
    for (const QByteArray &skill : first.data.skills) {
        // Stored as the skill's number when the catalogue knows the name, else as its text...
        const int named = cat.column(Catalogue::Name).indexOfIgnoreCase(skill);
        const QByteArray stored = named >= 0 ? cat.cell(Catalogue::Number, named).toByteArray() : skill;
        // ...and read back as a List entry: a known number names its row, zero and below no skill.
        int32_t number = 0;
        if (!parseIniInteger(stored, &number)) {
            expected.skills.append(stored);
        } else if (number > 0) {
            const int row = cat.column(Catalogue::Number).indexOfIgnoreCase(stored);
            expected.skills.append(row >= 0 ? cat.cell(Catalogue::Name, row).toByteArray() : stored);
        }
    }
    sortSkillNames(expected.skills);
    FUZZ_CHECK(second.data == expected);
    return 0;
}
