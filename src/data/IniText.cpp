/*
 * Compares Windows-1252 byte strings without regard to letter case, by mapping both sides through
 * the upper-case table, and reads integers by the INI rule that the model's readers use.
 */
#include "data/IniText.h"

#include <array>
#include <limits>

namespace bvt {

bool equalsIgnoreCase(QByteArrayView a, QByteArrayView b)
{
    // Different lengths can never match, so no byte is looked at; two empty views are equal.
    if (a.size() != b.size())
        return false;
    // Bytes are read as unsigned so that codes 128 to 255 index the 256-entry table instead of
    // going negative where char is signed.
    const auto *pa = reinterpret_cast<const unsigned char *>(a.data());
    const auto *pb = reinterpret_cast<const unsigned char *>(b.data());
    for (qsizetype i = 0; i < a.size(); ++i)
        if (ansi::kUpper[pa[i]] != ansi::kUpper[pb[i]])
            return false;
    return true;
}

bool parseIniInteger(QByteArrayView text, int32_t *value)
{
    // Only leading spaces are skipped; a tab or any other byte before the number makes the text
    // fail.
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    QByteArrayView t = text.sliced(i);
    // "0x" counts only with at least one byte after it; after it no sign or "$" is read, while
    // "-$1F" is read as -31.
    bool hexPrefixZeroX = t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
    qsizetype pos = hexPrefixZeroX ? 2 : 0;
    bool negative = false;
    bool hex = hexPrefixZeroX;
    if (!hex && pos < t.size() && (t[pos] == '-' || t[pos] == '+')) {
        negative = t[pos] == '-';
        ++pos;
    }
    if (!hex && pos < t.size() && t[pos] == '$') {
        hex = true;
        ++pos;
    }
    if (pos >= t.size())
        return false;
    // The sum is checked after every digit, so it never passes 0xFFFFFFFF by more than one step
    // and 64 bits always hold it.
    uint64_t acc = 0;
    for (; pos < t.size(); ++pos) {
        const char c = t[pos];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (hex && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (hex && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return false;
        acc = acc * (hex ? 16 : 10) + uint64_t(digit);
        if (acc > 0xFFFFFFFFull)
            return false;
    }
    if (hex) {
        // Hexadecimal fills all 32 bits: $FFFFFFFF is -1.
        int32_t v = static_cast<int32_t>(static_cast<uint32_t>(acc));
        *value = negative ? int32_t(0u - uint32_t(v)) : v;
        return true;
    }
    // Decimal keeps the signed range: "-2147483648" is read, while "2147483648" fails instead of
    // wrapping.
    if (negative) {
        if (acc > uint64_t(std::numeric_limits<int32_t>::max()) + 1)
            return false;
        *value = static_cast<int32_t>(-static_cast<int64_t>(acc));
    } else {
        if (acc > uint64_t(std::numeric_limits<int32_t>::max()))
            return false;
        *value = static_cast<int32_t>(acc);
    }
    return true;
}

} // namespace bvt
