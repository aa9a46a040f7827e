// The character file reader, then the writer and the reader again: the second read gives the
// first one's texts and all of its skills exactly as they were read (a skill is stored by number
// only where the number reads back as its spelling); a character no file can hold is refused whole.
#include "FuzzSupport.h"
#include "characters/core/CharacterFile.h"
#include "data/Catalogue.h"
#include "data/IniFile.h"
#include "data/RunState.h"
#include "platform/core/FileError.h"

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
    // A character no file can hold as it is (a carriage return inside a scrambled value, "None"
    // beside a text that reads as a number) is refused whole.
    if (!characterStorageProblem(first.data).isEmpty()) {
        bool refused = false;
        try {
            writeCharacterFile(folder + QStringLiteral("out.fcd"), first.data);
        } catch (const FileError &) {
            refused = true;
        }
        FUZZ_CHECK(refused && !QFile::exists(folder + QStringLiteral("out.fcd")));
        return 0;
    }
    writeCharacterFile(folder + QStringLiteral("out.fcd"), first.data);
    const CharacterReadResult second = readCharacterFile(folder + QStringLiteral("out.fcd"));

    // Every text comes back exactly as it was read.
    CharacterData expected = first.data;
    sortSkillNames(expected.skills);
    FUZZ_CHECK(second.data == expected);
    return 0;
}
