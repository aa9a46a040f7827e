// The hand-off block of a second start and what the running instance makes of its text.
#include "FuzzSupport.h"
#include "startup/core/HandOff.h"

using namespace bvt;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray block = fuzz::bytes(data, size);
    QByteArray text = "unchanged";
    const bool decoded = decodeHandOffBlock(block, &text);
    if (!decoded) {
        FUZZ_CHECK(text.isEmpty());
        return 0;
    }
    // A decoded block was complete, and its text re-encodes to the block's first bytes.
    FUZZ_CHECK(handOffBlockComplete(block));
    FUZZ_CHECK(text.size() <= MaxHandOffText);
    FUZZ_CHECK(block.startsWith(encodeHandOffBlock(text)));
    const QString path = handOffPath(text);
    for (int flags = 0; flags < 4; ++flags) {
        const HandOffDecision d = decideHandOff(path, {path}, flags & 1, flags & 2);
        (void)handOffMessageKey(d);
    }
    return 0;
}
