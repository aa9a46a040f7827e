// The catalogue load from the four list files (joined by 0x1E in the input). Whatever the counts
// say, the catalogue stays within a bound linear in the files; where the counts are small enough to
// read key by key, it must hold exactly what those lookups give.
#include "FuzzSupport.h"
#include "data/Catalogue.h"
#include "data/IniFile.h"
#include "data/RunState.h"
#include "support/DescribedCatalogue.h"

using namespace bvt;

namespace {

const char *const kFiles[] = {"res/skills.txt", "res/classes.txt", "res/attributes.txt", "res/chapters.txt"};

// Small enough to read one lookup per cell, and within what the loader reads as it stands (at most
// 16 lists of 61 entries, fewer missing ones than any file may have).
bool readableKeyByKey(const IniModel &skills, const IniModel &classes, const IniModel &attributes,
                      const IniModel &chapters)
{
    const auto small = [](int32_t count) { return count <= 60; };
    if (!small(skills.readInteger("Info", "0", 0)) || !small(chapters.readInteger("Info", "0", 0)))
        return false;
    const int32_t classCount = classes.readInteger("Info", "0", 0);
    if (!small(classCount))
        return false;
    for (int32_t k = 0; k <= std::min(classCount, 15); ++k)
        if (!small(attributes.readInteger(classes.readString("Klassen", QByteArray::number(k), "None"), "Info", 0)))
            return false;
    return classCount <= 15;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // First byte: raw mode (plain files) or the scrambled form. The parts are the plain texts.
    runState().RawMode = data[0] & 1;
    const std::vector<QByteArray> parts = fuzz::splitParts(fuzz::bytes(data + 1, size - 1), 4);
    std::vector<IniModel> models(4);
    for (size_t i = 0; i < 4; ++i) {
        fuzz::writeFile(kFiles[i], runState().RawMode ? parts[i] : XorText(parts[i]));
        if (runState().RawMode)
            models[i].loadPlainText(parts[i]);
        else
            models[i].loadLfText(parts[i]);
    }
    Catalogue &cat = catalogue();
    cat.LoadCatalogue();

    for (int c = 1; c < Catalogue::kColumns; ++c)
        FUZZ_CHECK(cat.column(c).size() == cat.rowCount());
    FUZZ_CHECK(cat.attributeList().size() == cat.attributeClassList().size());
    // Linear in the files (a row costs 14 cells of 8 bytes and its section header at least 4 bytes;
    // lists may hold twice what they use): a count that made entries the files do not hold breaks it.
    FUZZ_CHECK(cat.memoryBytes() <= 128 * size + 1024 * 1024);
    if (readableKeyByKey(models[0], models[1], models[2], models[3])) {
        const std::string diff = test::differenceFromDescribed(
            cat, test::readDescribedCatalogue(models[0], models[1], models[2], models[3]));
        if (!diff.empty())
            fuzz::fail(diff.c_str());
    }
    cat.clear();
    return 0;
}
