// The value ranges of a description: the byte and the character form agree, and every range is
// non-empty and lies inside the text.
#include "FuzzSupport.h"
#include "browsing/core/DetailPane.h"
#include "platform/core/TextCodec.h"

using namespace bvt;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = fuzz::bytes(data, size);
    const std::vector<TextRange> ranges = HighlightRanges(QByteArrayView(text));
    FUZZ_CHECK(ranges == HighlightRanges(QStringView(fromAnsi(text))));
    for (const TextRange &r : ranges)
        FUZZ_CHECK(r.start >= 0 && r.length > 0 && r.start + r.length <= text.size());
    return 0;
}
