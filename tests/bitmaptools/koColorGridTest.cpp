// The colour list, the colour grid's geometry and painting, and the swatch readers on files built here.

#include "bitmaptools/pickers/koColorGrid.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Big-endian words, as swatch files hold them.
struct TBytes {
    // Holds the bytes in the order they were written; each builder returns *this so that calls can
    // be chained.
    QByteArray Data;
    // High byte first: 0x1234 is written as 0x12, then 0x34.
    TBytes& Word(uint16_t Value)
    {
        Data.append(char(Value >> 8)).append(char(Value & 0xFF));
        return *this;
    }
    TBytes& Byte(uint8_t Value)
    {
        Data.append(char(Value));
        return *this;
    }
    TBytes& Text(const QByteArray& Value)
    {
        Data.append(Value);
        return *this;
    }
    // A colour-space word followed by four value words, 10 bytes in all; spaces with three values
    // leave W4 at 0.
    TBytes& Record(uint16_t Space, uint16_t W1, uint16_t W2, uint16_t W3, uint16_t W4 = 0)
    {
        return Word(Space).Word(W1).Word(W2).Word(W3).Word(W4);
    }
    // A version-2 name: the ignored high half, the length with the terminator, the characters, the zero.
    TBytes& Name2(const QString& Name)
    {
        // For "Sea" the length word is 4, and the whole name takes 2 + 2 + 6 + 2 = 12 bytes.
        Word(0).Word(uint16_t(Name.size() + 1));
        for (QChar c : Name) Word(c.unicode());
        return Word(0);
    }
};

// A comparable copy of one list entry; the defaulted == compares the three channels and the name.
struct TEntry {
    int R, G, B;
    QString Name;
    bool operator==(const TEntry&) const = default;
};

std::vector<TEntry> Entries(const TColorList& List)
{
    std::vector<TEntry> result;
    for (int i = 0; i < List.Count(); ++i) {
        const TColor c = List.Color(i);
        // Splits each colour into its channels and pairs them with the entry's name, keeping the
        // list order.
        result.push_back({GetRValue(c), GetGValue(c), GetBValue(c), List.Name(i)});
    }
    return result;
}

// Returns the what() text of an ESwatchError, or "no error"; other exception types pass through.
std::string Message(const std::function<void()>& Body)
{
    try {
        Body();
    } catch (const ESwatchError& error) {
        return QString::fromStdString(error.what()).toStdString();
    }
    return "no error";
}

void PrintTo(const TEntry& Entry, std::ostream* Out)
{
    *Out << "(" << Entry.R << ", " << Entry.G << ", " << Entry.B << ", \"" << Entry.Name.toStdString() << "\")";
}

} // namespace

// ---- colour list ----

TEST(ColorList, ChangesInsideAnUpdateFireOnceAndEntriesKeepTheirNames)
{
    TColorList list;
    int fired = 0;
    list.OnChanged = [&](TColorList*) { ++fired; };
    list.Add(RGBColor(1, 2, 3), QStringLiteral("Rust"));
    EXPECT_EQ(fired, 1);
    list.BeginUpdate();
    list.BeginUpdate();
    list.Add(RGBColor(1, 2, 3));
    list.SetColor(0, RGBColor(9, 9, 9));
    list.EndUpdate();
    // Nested updates fire only when the outermost EndUpdate runs, and then only once for both
    // changes.
    EXPECT_EQ(fired, 1);
    list.EndUpdate();
    EXPECT_EQ(fired, 2);
    // An update without a change fires nothing.
    list.BeginUpdate();
    list.EndUpdate();
    EXPECT_EQ(fired, 2);

    EXPECT_EQ(list.Name(0), QStringLiteral("Rust"));
    // Lookup by name ignores case; lookup by colour finds the added (1, 2, 3) at index 1, because
    // entry 0 now holds (9, 9, 9).
    EXPECT_EQ(list.IndexOf(QStringLiteral("rust")), 0);
    EXPECT_EQ(list.IndexOf(RGBColor(1, 2, 3)), 1);
    // Removing a colour that is absent changes nothing; removal by name also ignores case.
    list.Remove(RGBColor(7, 7, 7));
    EXPECT_EQ(list.Count(), 2);
    list.Remove(QStringLiteral("RUST"));
    EXPECT_EQ(Entries(list), (std::vector<TEntry>{{1, 2, 3, {}}}));
    EXPECT_THROW(list.Color(5), EListError);
}

TEST(ColorList, PaletteImportTakesAtMost256Entries)
{
    TColorList list;
    list.Add(clWhite, QStringLiteral("old"));
    TColorArray palette(300, RGBColor(4, 5, 6));
    palette[0] = RGBColor(1, 1, 1);
    // The import replaces the old named entry, keeps the first 256 of 300 colours and returns how
    // many it took.
    EXPECT_EQ(list.ImportPalette(palette), 256);
    EXPECT_EQ(list.Count(), 256);
    EXPECT_EQ(list.Name(0), QString());
    EXPECT_EQ(list.ExportPalette().front(), RGBColor(1, 1, 1));
    EXPECT_EQ(list.ImportPalette({}), 0);
    EXPECT_EQ(list.Count(), 0);
}

// ---- Adobe colour tables ----

TEST(SwatchFiles, ColorTableCountWord)
{
    // The 768 bytes are 256 RGB triples of three bytes each, read in order.
    QByteArray table(768, '\0');
    table[0] = char(0xFF), table[1] = char(0x80), table[2] = char(0x01);
    table[765] = char(0x10), table[766] = char(0x20), table[767] = char(0x30);
    TColorList list;
    LoadAdobeColorTable(list, table);
    ASSERT_EQ(list.Count(), 256);
    EXPECT_EQ(Entries(list).front(), (TEntry{0xFF, 0x80, 0x01, {}}));
    EXPECT_EQ(Entries(list).back(), (TEntry{0x10, 0x20, 0x30, {}}));

    struct TCase {
        QByteArray Tail;
        int Count;
    };
    // An optional big-endian count word may follow. 0 gives an empty list, and 16 takes 16 colours
    // and ignores the bytes after the word. 0x012C (300) is capped at 256. A single trailing byte
    // is not a count, so all 256 colours stay.
    for (const TCase& c : {TCase{QByteArray("\x00\x00", 2), 0}, TCase{QByteArray("\x00\x10\xFF\xFF", 4), 16},
                           TCase{QByteArray("\x01\x2C", 2), 256}, TCase{QByteArray("\x00", 1), 256}}) {
        // The same list is reloaded each time and ends up with exactly the new count, so a load
        // replaces what was there.
        LoadAdobeColorTable(list, table + c.Tail);
        EXPECT_EQ(list.Count(), c.Count) << c.Tail.toHex().toStdString();
    }
    EXPECT_EQ(Message([&] { LoadAdobeColorTable(list, table.left(767)); }), "Malformed Adobe Color Table");
}

// ---- Adobe swatch files ----

TEST(SwatchFiles, SecondSectionOfAHigherVersionWinsWithItsNames)
{
    TBytes file;
    // A version-1 section of two unnamed records is followed by a version-2 section of two named
    // records; only the latter is kept.
    file.Word(1).Word(2).Record(0, 0xFF00, 0, 0).Record(0, 0, 0xFF00, 0);
    file.Word(2).Word(2).Record(0, 0x1234, 0x5678, 0x9ABC).Name2(QStringLiteral("Sea")).Record(8, 0, 0, 0).Name2(
        QStringLiteral("Black ink"));
    TColorList list;
    LoadAdobeSwatch(list, file.Data);
    // Each channel takes the high byte of its 16-bit word, so 0x1234 gives 0x12; space 8 with
    // value 0 is black.
    EXPECT_EQ(Entries(list), (std::vector<TEntry>{{0x12, 0x56, 0x9A, QStringLiteral("Sea")},
                                                  {0, 0, 0, QStringLiteral("Black ink")}}));

    // A following section of the same version is not a second section: the first one is read.
    TBytes same;
    same.Word(1).Word(1).Record(0, 0xFF00, 0, 0).Word(1).Word(1);
    LoadAdobeSwatch(list, same.Data);
    EXPECT_EQ(Entries(list), (std::vector<TEntry>{{0xFF, 0, 0, {}}}));
}

TEST(SwatchFiles, VersionZeroNamesAreWalkedNotSkippedAsFixedRecords)
{
    // Skipping 2 x 10 bytes would land on the second record's blue word 0x0002 and take it for a
    // version-2 section.
    TBytes file;
    file.Word(0).Word(2);
    // Each version-0 name is a length byte followed by that many bytes, so "Red" takes 4 bytes
    // after its record.
    file.Record(0, 0x1100, 0x2200, 0x3300).Byte(3).Text("Red");
    file.Record(0, 0x4400, 0x5500, 0x0002, 0x0001).Byte(4).Text("Caf\xE9");
    TColorList list;
    LoadAdobeSwatch(list, file.Data);
    EXPECT_EQ(Entries(list), (std::vector<TEntry>{{0x11, 0x22, 0x33, QStringLiteral("Red")},
                                                  {0x44, 0x55, 0x00, QString::fromUtf8("Caf\xC3\xA9")}}));
}

TEST(SwatchFiles, ColourSpaces)
{
    struct TCase {
        const char* Name;
        uint16_t Space, W1, W2, W3, W4;
        TEntry Expected;
    };
    // RGB takes the high bytes, so 0x80FF gives 128. Grey and Lab lightness run from 0 to 10000,
    // and grey 5000 is 128. HSB hue 21845 is a third of 65535, which is green. In space 2 the
    // value 65535 means no ink, while in space 9 the value 10000 is full ink.
    const TCase cases[] = {
        {"rgb", 0, 0xFFFF, 0x80FF, 0x00FF, 0, {255, 128, 0, {}}},
        {"grey 10000", 8, 10000, 0, 0, 0, {255, 255, 255, {}}},
        {"grey 5000", 8, 5000, 0, 0, 0, {128, 128, 128, {}}},
        {"grey 0", 8, 0, 0, 0, 0, {0, 0, 0, {}}},
        {"hsb red", 1, 0, 65535, 65535, 0, {255, 0, 0, {}}},
        {"hsb green", 1, 21845, 65535, 65535, 0, {0, 255, 0, {}}},
        {"hsb grey", 1, 30000, 0, 32768, 0, {128, 128, 128, {}}},
        {"cmyk no ink", 2, 65535, 65535, 65535, 65535, {255, 255, 255, {}}},
        {"cmyk cyan", 2, 0, 65535, 65535, 65535, {0, 255, 255, {}}},
        {"cmyk black", 2, 65535, 65535, 65535, 0, {0, 0, 0, {}}},
        {"wide cmyk magenta", 9, 0, 10000, 0, 0, {255, 0, 255, {}}},
        {"lab white", 7, 10000, 0, 0, 0, {255, 255, 255, {}}},
        {"lab black", 7, 0, 0, 0, 0, {0, 0, 0, {}}},
        {"lab mid grey", 7, 5000, 0, 0, 0, {119, 119, 119, {}}},
    };
    for (const TCase& c : cases) {
        TBytes file;
        file.Word(1).Word(1).Record(c.Space, c.W1, c.W2, c.W3, c.W4);
        TColorList list;
        LoadAdobeSwatch(list, file.Data);
        ASSERT_EQ(list.Count(), 1) << c.Name;
        EXPECT_EQ(Entries(list)[0], c.Expected) << c.Name;
    }
    // Lab red, a and b negative in two's complement words: within one level.
    const TColor red = LabToColor(54.29f, 80.80f, 69.89f);
    EXPECT_GE(GetRValue(red), 254);
    EXPECT_LE(GetGValue(red), 1);
    EXPECT_LE(GetBValue(red), 1);
    TBytes blue;
    // Lab words are hundredths: 2981 is L 29.81, and b -112.39 is stored as the two's complement
    // of -11239 through the int16_t cast.
    blue.Word(1).Word(1).Record(7, 2981, uint16_t(int16_t(6834)), uint16_t(int16_t(-11239)));
    TColorList list;
    LoadAdobeSwatch(list, blue.Data);
    const TColor b = list.Color(0);
    EXPECT_LE(GetRValue(b), 1);
    EXPECT_LE(GetGValue(b), 1);
    EXPECT_GE(GetBValue(b), 254);
}

TEST(SwatchFiles, DamagedSwatchFilesAreRefusedAndKeepWhatWasRead)
{
    TColorList list;
    EXPECT_EQ(Message([&] { LoadAdobeSwatch(list, QByteArray()); }), "Malformed swatch file");
    EXPECT_EQ(Message([&] { LoadAdobeSwatch(list, TBytes().Word(1).Data); }), "Malformed swatch file");
    EXPECT_EQ(Message([&] { LoadAdobeSwatch(list, TBytes().Word(3).Word(0).Data); }),
              "Unsupported Adobe Swatch file version");
    EXPECT_EQ(Message([&] { LoadAdobeSwatch(list, TBytes().Word(1).Word(1).Record(5, 0, 0, 0).Data); }),
              "Unsupported Adobe Swatch file feature");
    TBytes zeroName;
    // A version-2 name length of 0 cannot hold even the terminator.
    zeroName.Word(2).Word(1).Record(0, 0, 0, 0).Word(0).Word(0);
    EXPECT_EQ(Message([&] { LoadAdobeSwatch(list, zeroName.Data); }), "Malformed swatch file");

    // 65535 records promised, two there, the third cut short: the two stay.
    TBytes cut;
    // The third record breaks off after its space word and one value word. Records are added as
    // they are read, so the error leaves a and b, and the earlier contents are gone.
    cut.Word(2).Word(0xFFFF).Record(0, 0x0100, 0, 0).Name2("a").Record(0, 0x0200, 0, 0).Name2("b").Word(0).Word(0x7FFF);
    EXPECT_EQ(Message([&] { LoadAdobeSwatch(list, cut.Data); }), "Malformed swatch file");
    EXPECT_EQ(Entries(list), (std::vector<TEntry>{{1, 0, 0, QStringLiteral("a")}, {2, 0, 0, QStringLiteral("b")}}));

    // A name length running past the end.
    TBytes longName;
    // A name length of 0xFFFF words, with only one character word left.
    longName.Word(2).Word(1).Record(0, 0, 0, 0).Word(0xFFFF).Word(0xFFFF).Word('x');
    EXPECT_EQ(Message([&] { LoadAdobeSwatch(list, longName.Data); }), "Malformed swatch file");
}

// ---- JASC palettes ----

TEST(SwatchFiles, PaintShopProLines)
{
    TColorList list;
    // The header ignores case and CRLF is accepted. A missing channel reads as 0, 300 clamps to
    // 255 and -5 to 0, and a fourth number is dropped. Non-numbers read as 0, and the empty fourth
    // line gives black, making four colours as the count says.
    LoadPaintShopProPalette(list, "jasc-pal\r\n0100\r\n4\r\n255 0\r\n  300   -5 12 99\r\nabc 7 x\n\r\n");
    EXPECT_EQ(Entries(list), (std::vector<TEntry>{{255, 0, 0, {}}, {255, 0, 12, {}}, {0, 7, 0, {}}, {0, 0, 0, {}}}));
    LoadPaintShopProPalette(list, "JASC-PAL\n0100\n0\n");
    EXPECT_EQ(list.Count(), 0);
    // A byte-order mark chooses the encoding.
    QByteArray utf16("\xFF\xFE", 2);
    // Each character is written as UTF-16 little-endian after the FF FE mark; the version "1" is
    // accepted as well as "0100".
    for (QChar c : QStringLiteral("JASC-PAL\n1\n1\n9 8 7")) utf16.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    LoadPaintShopProPalette(list, utf16);
    EXPECT_EQ(Entries(list), (std::vector<TEntry>{{9, 8, 7, {}}}));
    EXPECT_EQ(Message([&] { LoadPaintShopProPalette(list, "JASC-PAL\n0100\n"); }), "Malformed PaintShopPro Color Table");
    EXPECT_EQ(Message([&] { LoadPaintShopProPalette(list, "GIMP Palette\n1\n1\n1 2 3\n"); }),
              "Malformed PaintShopPro Color Table");
}

TEST(SwatchFiles, TheExtensionChoosesTheReader)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Writes Data to a file in the temporary directory and returns the file's full path.
    auto write = [&](const QString& Name, const QByteArray& Data) {
        QFile file(dir.filePath(Name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Data);
        return file.fileName();
    };
    TColorList list;
    list.Add(RGBColor(1, 2, 3));
    const QString gpl = write(QStringLiteral("a.gpl"), "GIMP Palette\n");
    // An unknown extension throws, and the list keeps its one entry.
    EXPECT_EQ(Message([&] { LoadSwatchFile(list, gpl); }), "Unknown swatch file type");
    EXPECT_EQ(list.Count(), 1);
    // Extensions match without regard to case: .ACO, .Pal and .act each reach their reader.
    LoadSwatchFile(list, write(QStringLiteral("b.ACO"), TBytes().Word(1).Word(1).Record(8, 10000, 0, 0).Data));
    EXPECT_EQ(Entries(list), (std::vector<TEntry>{{255, 255, 255, {}}}));
    LoadSwatchFile(list, write(QStringLiteral("c.Pal"), "JASC-PAL\n0100\n1\n1 2 3\n"));
    EXPECT_EQ(Entries(list), (std::vector<TEntry>{{1, 2, 3, {}}}));
    // 768 zero bytes plus the count word 2 give two black entries.
    LoadSwatchFile(list, write(QStringLiteral("d.act"), QByteArray(768, '\0') + QByteArray("\0\2", 2)));
    EXPECT_EQ(list.Count(), 2);
}

// ---- colour grid ----

TEST(ColorGrid, GeometryOfSeventeenColours)
{
    TColorGrid grid;
    for (int i = 0; i < 17; ++i) grid.Colors().Add(RGBColor(i, i, i));
    EXPECT_EQ(grid.RowCount(), 2);
    // Each cell takes a pitch of 13 (the cell size 12 plus one line), plus one closing line: 16 *
    // 13 + 1 = 209 by 2 * 13 + 1 = 27.
    EXPECT_EQ(grid.GridRect(), QRect(0, 0, 16 * 13 + 1, 2 * 13 + 1));
    EXPECT_EQ(grid.size(), QSize(209, 27));
    struct TCase {
        int X, Y, Index;
    };
    // x 0 to 12 is cell 0, and x 13 starts cell 1. x 207 is still cell 15 (195 to 207), but x 208
    // is the closing line. (13, 13) would be index 17, past the 17 colours, so it gives -1 like
    // points outside the grid.
    for (const TCase& c : {TCase{0, 0, 0}, TCase{12, 12, 0}, TCase{13, 0, 1}, TCase{207, 5, 15}, TCase{208, 5, -1},
                           TCase{0, 13, 16}, TCase{13, 13, -1}, TCase{-1, 0, -1}, TCase{0, 27, -1}})
        EXPECT_EQ(grid.MouseToColorIndex(c.X, c.Y), c.Index) << c.X << "," << c.Y;
    int x = 0, y = 0;
    // The reverse mapping gives a cell's top-left corner: index 16 is at (0, 13), and index 15 is
    // at 15 * 13 = 195.
    grid.ColorIndexToMouse(16, x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(0, 13));
    grid.ColorIndexToMouse(15, x, y);
    EXPECT_EQ(QPoint(x, y), QPoint(195, 0));
}

TEST(ColorGrid, SettersRefuseSizesOutOfRange)
{
    TColorGrid grid;
    grid.SetCellSize(128);
    grid.SetGridSize(17);
    grid.SetGridSize(-1);
    grid.SetCellSize(5); // 3 inside the outline
    // 128 and 5 are refused as cell sizes and 17 and -1 as grid sizes, so 12 and 1 stay.
    EXPECT_EQ(grid.CellSize(), 12);
    EXPECT_EQ(grid.GridSize(), 1);
    grid.SetFrameDeltaLuminance(0);
    // With a frame delta of 0, the cell size 5 is accepted.
    grid.SetCellSize(5);
    EXPECT_EQ(grid.CellSize(), 5);
    grid.SetFrameDeltaLuminance(240);
    EXPECT_EQ(grid.FrameDeltaLuminance(), 0);
    grid.SetMinCellSize(20);
    // Raising the minimum above the maximum lifts the maximum with it, and lowering the maximum
    // below the minimum pulls the minimum down.
    EXPECT_EQ(grid.MaxCellSize(), 20);
    grid.SetMaxCellSize(10);
    EXPECT_EQ(grid.MinCellSize(), 10);
}

TEST(ColorGrid, AutomaticCellsFollowTheSizeWithinTheirBounds)
{
    TColorGrid grid;
    for (int i = 0; i < 32; ++i) grid.Colors().Add(clBlack);
    grid.SetAutoCellSize(true);
    // Automatic cell size and AutoSize exclude each other, and setting one clears the other.
    EXPECT_FALSE(grid.AutoSize());
    struct TCase {
        QSize Asked;
        int Cell;
        QSize Given;
    };
    // RequestSize picks the largest cell whose pitch (cell plus one) fits 16 columns and 2 rows,
    // within the bounds 8 to 16. A 1000 square is capped at 16, a width of 177 fits pitch 11 and
    // cell 10, a height of 21 fits pitch 10 and cell 9, and a 50 square is raised to 8.
    for (const TCase& c : {TCase{{1000, 1000}, 16, {16 * 17 + 1, 2 * 17 + 1}},
                           TCase{{16 * 11 + 1, 1000}, 10, {16 * 11 + 1, 2 * 11 + 1}},
                           TCase{{1000, 2 * 10 + 1}, 9, {16 * 10 + 1, 2 * 10 + 1}},
                           TCase{{50, 50}, 8, {16 * 9 + 1, 2 * 9 + 1}}}) {
        grid.RequestSize(c.Asked);
        EXPECT_EQ(grid.CellSize(), c.Cell);
        EXPECT_EQ(grid.size(), c.Given);
    }
    grid.SetAutoSize(true);
    EXPECT_FALSE(grid.AutoCellSize());
}

TEST(ColorGrid, SelectionByColourAndByIndex)
{
    TColorGrid grid;
    for (TColor c : {clWhite, clBlack, clWhite}) grid.Colors().Add(c);
    grid.SetSelectedColorIndex(2);
    // The selected cell is kept because it already holds the colour, even though index 0 holds it
    // too.
    grid.SetSelectedColor(clWhite); // the selected cell already holds it
    EXPECT_EQ(grid.SelectedColorIndex(), 2);
    grid.SetSelectedColor(RGBColor(1, 2, 3));
    // A colour that is not in the list clears the index but is still reported as the selected
    // colour.
    EXPECT_EQ(grid.SelectedColorIndex(), -1);
    EXPECT_EQ(grid.SelectedColor(), RGBColor(1, 2, 3));
    grid.SetSelectedColorIndex(3);
    grid.SetSelectedColorIndex(-2);
    // Neither 3 (past the end) nor -2 selects a cell.
    EXPECT_EQ(grid.SelectedColorIndex(), -1);
    grid.SetSelectedColorIndex(1);
    EXPECT_EQ(grid.SelectedColor(), clBlack);
    // A changed list drops the cell, not the colour.
    int changed = 0;
    grid.OnChanged = [&](TColorGrid*) { ++changed; };
    grid.Colors().Add(clBlack);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(grid.SelectedColorIndex(), -1);
    EXPECT_EQ(grid.SelectedColor(), clBlack);
}

TEST(ColorGrid, PaintsBandsOnlyWhereCellsAre)
{
    TColorGrid grid;
    for (int i = 0; i < 17; ++i) grid.Colors().Add(RGBColor(255, 0, 0));
    grid.SetDrawGrid(true);
    grid.SetDrawSelection(false);
    grid.SetGridColor(RGBColor(0, 0, 255));
    const QImage image = grid.grab().toImage();
    const QRgb band = qRgb(0, 0, 255);
    EXPECT_EQ(image.pixel(5, 0), band);   // above the first row
    EXPECT_EQ(image.pixel(0, 5), band);   // before the first cell
    EXPECT_EQ(image.pixel(208, 5), band); // after the last cell of a full row
    EXPECT_EQ(image.pixel(5, 26), band);  // below the single cell of the last row
    // x 20 lies in the missing second slot of the last row: neither its bottom line at y 26 nor
    // its inside at y 18 is painted.
    EXPECT_NE(image.pixel(20, 26), band); // ... and nowhere else
    EXPECT_NE(image.pixel(20, 18), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(6, 6), qRgb(255, 0, 0));
}

TEST(ColorGrid, HintsNameTheCellAndItsChannels)
{
    TColorGrid grid;
    grid.Colors().Add(RGBColor(0x12, 0xAB, 0x05), QStringLiteral("Leaf"));
    grid.Colors().Add(RGBColor(1, 2, 3));
    // %0 is the index and %1 to %3 are the red, green and blue channels; :d prints decimal, :.2X
    // prints two uppercase hex digits, and \r separates lines.
    grid.SetHint(QStringLiteral("Index: %0:d\rRed: %1:d\rHex: %1:.2X%2:.2X%3:.2X"));
    // A named cell gets its name as an extra first line; 0x12 prints as 18.
    EXPECT_EQ(grid.CellHint(2, 2), QStringLiteral("Leaf\rIndex: 0\rRed: 18\rHex: 12AB05"));
    EXPECT_EQ(grid.CellHint(15, 2), QStringLiteral("Index: 1\rRed: 1\rHex: 010203"));
    // (30, 2) lies over the third slot, which holds no colour, so the hint is empty.
    EXPECT_EQ(grid.CellHint(30, 2), QString());
}
