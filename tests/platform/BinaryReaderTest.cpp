/*
 * Tests TBinaryReader, which reads little-endian fields from a byte array either at a moving
 * cursor or at given offsets, inside a window taken with Sub. Try* calls return an empty result
 * when data runs out. The others throw EBinaryReadError, whose message names the structure and its
 * offset counted from the start of the whole data. The checks make sure no offset or count,
 * however large or negative, reads outside the window.
 */
#include "platform/BinaryReader.h"

#include <gtest/gtest.h>

#include <limits>

namespace binary_reader_test {

// Layout: bytes 01..08 at 0..7, "AB" as UTF-16 plus null at 8..13, and "hi" plus null at 14..16.
const QByteArray Sample = QByteArray::fromHex("0102 0304 0506 0708 4100 4200 0000 6869 00");

TEST(BinaryReader, ReadsLittleEndianFieldsAtTheCursor)
{
    TBinaryReader r(Sample);
    EXPECT_EQ(r.ReadU8(), 0x01);
    EXPECT_EQ(r.ReadU16(), 0x0302);
    EXPECT_EQ(r.ReadU32(), 0x07060504u);
    // 1 + 2 + 4 bytes read.
    EXPECT_EQ(r.Offset(), 7);
    r.Seek(0);
    EXPECT_EQ(r.ReadU64(), 0x0807060504030201ull);
    EXPECT_EQ(r.ReadUtf16Z(), QStringLiteral("AB"));
    // The terminator is consumed: 8 + 6 = 14.
    EXPECT_EQ(r.Offset(), 14);
    EXPECT_EQ(*r.TryAnsiZ(14), QByteArray("hi"));
}

TEST(BinaryReader, EveryReadPastTheWindowFailsWithoutTouchingMemoryOutside)
{
    TBinaryReader whole(Sample);
    // Sub offsets are relative to the window, and reads at higher offsets do not spill into the
    // rest of Sample.
    const TBinaryReader window = whole.Sub(4, 4); // 05 06 07 08
    EXPECT_EQ(window.U32(0), 0x08070605u);
    // Bytes 1..4 overrun the 4-byte window by one.
    EXPECT_FALSE(window.TryU32(1));
    EXPECT_FALSE(window.TryU16(3));
    EXPECT_FALSE(window.TryU8(4));
    EXPECT_FALSE(window.TryU8(-1));
    EXPECT_FALSE(window.TrySub(2, 3));
    EXPECT_FALSE(window.TryUtf16Z(0)); // no terminator inside the window
    EXPECT_FALSE(window.TryAnsiZ(0));
    EXPECT_THROW(window.Bytes(1, 4), EBinaryReadError);
    // Offsets near the integer limits must not wrap into the window.
    const int64_t huge = std::numeric_limits<int64_t>::max();
    // Offsets or counts near int64 max must fail rather than wrap around.
    EXPECT_FALSE(window.Has(huge, 2));
    EXPECT_FALSE(window.Has(2, huge));
    EXPECT_FALSE(window.TrySub(1, huge));
}

TEST(BinaryReader, ErrorsNameTheStructureAndItsOffsetInTheFile)
{
    const TBinaryReader window = TBinaryReader(Sample).Sub(8, 6);
    try {
        // The window starts at 8, so the reported offset is 8 + 4 = 12.
        window.U32(4, "The record header");
        FAIL() << "no error";
    } catch (const EBinaryReadError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("The record header at offset 12 (4 bytes) runs past the end of the data."));
    }
    // The verb agrees with what it names, one thing or several, and so does the count of bytes.
    const struct {
        const char* What;
        int64_t Offset, Count;
        const char* Message;
    } cases[] = {
        {"The bitmap bits", 2, 30, "The bitmap bits at offset 10 (30 bytes) run past the end of the data."},
        {"The layer flags", 6, 1, "The layer flags at offset 14 (1 byte) run past the end of the data."},
        {"The data of section 2 (\".rsrc\")", 0, 7, "The data of section 2 (\".rsrc\") at offset 8 (7 bytes) runs past the end of the data."},
        {"Palette state with 4 entries", 5, 2, "Palette state with 4 entries at offset 13 (2 bytes) runs past the end of the data."},
        {"Class", 6, 1, "Class at offset 14 (1 byte) runs past the end of the data."},
        {"block or trailer", 6, 1, "block or trailer at offset 14 (1 byte) runs past the end of the data."},
    };
    // A count of 1 says "byte". "bits" and "flags" take "run", while "entries" inside the phrase,
    // a quoted section name and "or" still take "runs".
    for (const auto& c : cases) {
        try {
            window.Bytes(c.Offset, c.Count, c.What);
            ADD_FAILURE() << c.What << ": no error";
        } catch (const EBinaryReadError& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.Message));
        }
    }
    TBinaryReader cursor = window;
    cursor.Skip(6);
    EXPECT_TRUE(cursor.AtEnd());
    // At the end, a cursor read throws EReadError, while moving past the end throws
    // EBinaryReadError.
    EXPECT_THROW(cursor.ReadU8(), EReadError);
    EXPECT_THROW(cursor.Skip(1), EBinaryReadError);
    EXPECT_THROW(cursor.Seek(7), EBinaryReadError);
}

TEST(BinaryReader, Utf16TextKeepsEveryUnitAsStored)
{
    // A leading U+FEFF is a character of the text, not a byte-order mark to drop.
    const QByteArray bytes = QByteArray::fromHex("fffe 4100 feff");
    const TBinaryReader r(bytes);
    const QChar expected[] = {QChar(0xFEFF), QChar(u'A'), QChar(0xFFFE)};
    // No unit is dropped or swapped, whichever byte order they would suggest.
    EXPECT_EQ(r.Utf16(0, 3), QString(expected, 3));
    EXPECT_EQ(r.Utf16(4, 1), QString(QChar(0xFFFE)));
    // Three units from byte 2 need 6 bytes where 4 remain, and a negative count is rejected.
    EXPECT_THROW(r.Utf16(2, 3), EBinaryReadError);
    EXPECT_THROW(r.Utf16(0, -1), EBinaryReadError);
}

TEST(BinaryReader, AlignStaysInsideTheWindow)
{
    TBinaryReader r(Sample.left(10));
    r.Skip(1);
    // From offset 1 the cursor moves to 4. Later, 9 would align to 12, but it stops at the end of
    // the 10 bytes.
    r.Align(4);
    EXPECT_EQ(r.Offset(), 4);
    r.Skip(5);
    r.Align(4);
    EXPECT_EQ(r.Offset(), 10); // padding left out at the end of the data
}

} // namespace
