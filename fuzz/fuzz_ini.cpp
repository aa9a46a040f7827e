// The INI model, plain and scrambled: load, write back, load again; the second load must hold what
// the first did. Every entry must be found by its section and key, and a value read from the model
// must be writable into it unless it holds a line break, which the writer refuses.
#include "FuzzSupport.h"
#include "data/IniFile.h"

#include <set>

using namespace bvt;

namespace {

QByteArray upper(QByteArrayView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = char(upperAnsi(uchar(text[i])));
    return out;
}

// The first section of each name and the first entry of each key are what lookups find.
void checkLookups(const IniModel &model)
{
    std::set<QByteArray> sections;
    for (int i = 0; i < model.sectionCount(); ++i) {
        const QByteArrayView name = model.sectionNameView(i);
        const bool first = sections.insert(upper(name)).second;
        const int found = model.sectionIndex(name);
        FUZZ_CHECK(found >= 0 && found <= i && (found == i) == first);
        if (!first)
            continue;
        std::set<QByteArray> keys;
        model.forEachEntry(i, [&](QByteArrayView key, QByteArrayView value) {
            bool present = false;
            const QByteArrayView read = model.value(name, key, &present);
            FUZZ_CHECK(present);
            if (keys.insert(upper(key)).second)
                FUZZ_CHECK(read == value);
        });
    }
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
    // First byte: the form. The rest is the plain text (scrambled here, so the fuzzer works on text).
    const bool scrambled = data[0] & 1;
    const QByteArray text = fuzz::bytes(data + 1, size - 1);
    const auto load = [scrambled](const QByteArray &fileBytes) {
        IniModel model;
        if (scrambled)
            loadScrambledBytes(model, fileBytes);
        else
            model.loadPlainText(fileBytes);
        return model;
    };
    IniModel first = load(scrambled ? XorText(text) : text);
    const QByteArray written = scrambled ? scrambledBytes(first) : first.writeOut("\r\n");
    const IniModel second = load(written);
    FUZZ_CHECK(second.writeOut("\n") == first.writeOut("\n"));
    FUZZ_CHECK((scrambled ? scrambledBytes(second) : second.writeOut("\r\n")) == written);
    checkLookups(first);

    // Views into the model written back into it, into a new section that makes the arena grow.
    for (int i = 0; i < first.sectionCount() && i < 4; ++i) {
        QByteArrayView key, value;
        first.forEachEntry(i, [&](QByteArrayView k, QByteArrayView v) { key = k, value = v; });
        const QByteArray keyCopy = key.toByteArray(), valueCopy = value.toByteArray();
        const QByteArray section = "Neu" + QByteArray(300, char('a' + i));
        // A scrambled file ends its lines at LF alone, so a value may hold a CR, which the writer
        // refuses: written into a text it would break its line.
        const bool writable = !breaksIniLine(keyCopy) && !breaksIniLine(valueCopy);
        FUZZ_CHECK(first.writeString(section, key, value) == writable);
        FUZZ_CHECK(first.readString(section, keyCopy, "\x01") == (writable ? valueCopy : QByteArray("\x01")));
    }
    return 0;
}
