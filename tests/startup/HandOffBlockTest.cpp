/*
 * Tests the wire form of a hand-off: a four-byte little-endian length followed by exactly that
 * many bytes, with no terminator. decodeHandOffBlock must reject blocks that are cut short, whose
 * length runs past the data or whose length exceeds the cap, and it leaves an empty text when it
 * rejects. handOffBlockComplete tells a reader when it may stop waiting. A round trip through
 * handOffText and handOffPath must give back the original argument.
 */
#include "startup/core/HandOff.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace bvt;

namespace {

// Builds the four-byte little-endian length prefix for a block.
QByteArray lengthField(quint32 length)
{
    QByteArray field(4, '\0');
    qToLittleEndian(length, field.data());
    return field;
}

// One decode case: the raw block, whether it is accepted, and the text expected afterwards.
struct BlockCase {
    const char *name;
    QByteArray block;
    bool accepted;
    QByteArray text;
};

} // namespace

TEST(HandOffBlock, EncodesLittleEndianLengthThenTheBytesWithoutTerminator)
{
    EXPECT_EQ(encodeHandOffBlock(""), QByteArray("\0\0\0\0", 4));
    EXPECT_EQ(encodeHandOffBlock("a.fcd"), QByteArray("\x05\0\0\0a.fcd", 9));
    const QByteArray longText(0x0102, 'x');
    // A length of 0x0102 = 258 is written low byte first, as 02 01 00 00.
    EXPECT_EQ(encodeHandOffBlock(longText), QByteArray("\x02\x01\0\0", 4) + longText);
}

TEST(HandOffBlock, DecodesWellFormedBlocksAndRejectsMalformedOnesWithAnEmptyText)
{
    // A length equal to MaxHandOffText is accepted, and one more is refused even when the bytes
    // are there. Lengths with the top bit set are refused too.
    const BlockCase cases[] = {
        {"empty text", lengthField(0), true, ""},
        {"plain text", lengthField(5) + "a.fcd", true, "a.fcd"},
        {"every byte value kept", lengthField(3) + QByteArray("\xF6\0\xFF", 3), true, QByteArray("\xF6\0\xFF", 3)},
        {"bytes after the text ignored", lengthField(2) + "abXYZ", true, "ab"},
        {"longest accepted text", lengthField(MaxHandOffText) + QByteArray(MaxHandOffText, 'p'), true,
         QByteArray(MaxHandOffText, 'p')},
        {"nothing at all", QByteArray(), false, ""},
        {"length field cut short", QByteArray("\x05\0\0", 3), false, ""},
        {"length larger than the bytes", lengthField(10) + "abc", false, ""},
        {"length one more than the bytes", lengthField(6) + "a.fcd", false, ""},
        {"length beyond the cap, bytes present", lengthField(MaxHandOffText + 1) + QByteArray(MaxHandOffText + 1, 'p'),
         false, ""},
        {"largest length field", lengthField(0xFFFFFFFFu) + "abc", false, ""},
        {"length with the top bit set", lengthField(0x80000003u) + "abc", false, ""},
    };
    for (const BlockCase &c : cases) {
        // The text starts non-empty, so the test proves that a rejected block clears it rather
        // than leaving it untouched.
        QByteArray text = "stale";
        EXPECT_EQ(decodeHandOffBlock(c.block, &text), c.accepted) << c.name;
        EXPECT_EQ(text, c.text) << c.name;
    }
}

TEST(HandOffBlock, ReaderStopsAtTheWholeBlockOrAtARejectedLength)
{
    const struct {
        const char *name;
        QByteArray received;
        bool complete;
    } cases[] = {
        {"nothing yet", QByteArray(), false},
        {"part of the length field", QByteArray("\x05\0\0", 3), false},
        {"length of an empty text", lengthField(0), true},
        {"text still arriving", lengthField(5) + "a.f", false},
        {"whole block", lengthField(5) + "a.fcd", true},
        {"more than the block", lengthField(1) + "ab", true},
        {"length beyond the cap: no need to wait for it", lengthField(MaxHandOffText + 1), true},
        {"largest length field", lengthField(0xFFFFFFFFu), true},
    };
    // A length beyond the cap counts as complete at once, so the reader can reject it without
    // waiting for bytes that may never come.
    for (const auto &c : cases)
        EXPECT_EQ(handOffBlockComplete(c.received), c.complete) << c.name;
}

TEST(HandOffBlock, ArgumentSurvivesTheTripAsBytes)
{
    // Covers an empty argument, an option and a path with non-ASCII letters. Each must come back
    // unchanged after the trip through bytes.
    for (const QString &argument :
         {QString(), QStringLiteral("-offline"), QString::fromUtf8("/home/anna/M\xC3\xB6nch Fran\xC3\xA7ois.fcd")}) {
        QByteArray text;
        ASSERT_TRUE(decodeHandOffBlock(encodeHandOffBlock(handOffText(argument)), &text));
        EXPECT_EQ(handOffPath(text), argument);
    }
}
