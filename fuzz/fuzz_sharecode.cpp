// The share-code reader, on pasted text and on the content inside a well-formed code. A code it
// accepts must come out of the writer again as a code that reads back to exactly the same
// character (a name travels as a number only when that number reads back as the same spelling),
// and the character saved to a file and read again must give the same code.
#include "FuzzSupport.h"
#include "characters/core/ShareCode.h"
#include "characters/core/CharacterFile.h"
#include "data/Catalogue.h"

#include <QFile>

#include <functional>

#include <algorithm>

using namespace bvt;

namespace {

// A small catalogue: names that differ only in case, and numbers as the lists spell them. It is
// the program's catalogue, which the character file reads and writes with.
const Catalogue &smallCatalogue()
{
    static const Catalogue &cat = [] {
        const char *const rows[][2] = {{"Feuerball", "1001"}, {"Eisspeer", "1002"}, {"FEUERBALL", "1003"},
                                       {"Heilung", "7"},      {"None", "1005"},     {"Z\xE4higkeit", "2147483647"}};
        Catalogue &c = catalogue();
        c.clear();
        for (const auto &row : rows)
            for (int col = 0; col < Catalogue::kColumns; ++col)
                c.mutableColumn(col).append(col == Catalogue::Name ? row[0] : col == Catalogue::Number ? row[1] : "x");
        return std::cref(c);
    }();
    return cat;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startApplication(argc, argv);
    (void)smallCatalogue();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // First byte: the rest is pasted text (UTF-8), or the content packed into a well-formed code.
    const QByteArray rest = fuzz::bytes(data + 1, size - 1);
    const QString code = data[0] & 1 ? shareCodeFromContent(rest) : QString::fromUtf8(rest);
    const Catalogue &cat = smallCatalogue();
    const ShareCodeResult first = readShareCode(code, cat);
    FUZZ_CHECK(first.character.has_value() == first.error.isEmpty());
    if (!first.character)
        return 0;
    // What the reader accepts, the writer can make again.
    const QString made = makeShareCode(*first.character, cat);
    FUZZ_CHECK(!made.isEmpty());
    const ShareCodeResult again = readShareCode(made, cat);
    FUZZ_CHECK(again.character.has_value());
    // Saved to a file and made again: the same code.
    const QString file = fuzz::programFolder() + QStringLiteral("/pasted.fcd");
    QFile::remove(file);
    writeCharacterFile(file, *first.character);
    if (makeShareCode(readCharacterFile(file).data, cat) != made)
        fuzz::fail("a code saved to a file and made again differs");
    // Names that differ only in letter case sort as equals, so their order among themselves may
    // differ between the two reads: compare the skills in byte order.
    const auto inByteOrder = [](CharacterData d) {
        std::sort(d.skills.begin(), d.skills.end());
        return d;
    };
    const CharacterData expected = inByteOrder(*first.character);
    if (!(inByteOrder(*again.character) == expected)) {
        const auto show = [](const char *which, const CharacterData &d) {
            std::fprintf(stderr, "%s: name '%s' classes '%s' '%s' filters", which, d.name.toHex().constData(),
                         d.class1.toHex().constData(), d.class2.toHex().constData());
            for (const QByteArray &f : d.filters)
                std::fprintf(stderr, " '%s'", f.toHex().constData());
            std::fprintf(stderr, " skills");
            for (const QByteArray &k : d.skills)
                std::fprintf(stderr, " '%s'", k.toHex().constData());
            std::fprintf(stderr, "\n");
        };
        show("expected", expected);
        show("again", *again.character);
        fuzz::fail("a code written again reads back to another character");
    }
    return 0;
}
