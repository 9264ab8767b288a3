// Shell item arrays: an array read into its lists and its paths, hostile arrays refused whole, the
// parent folder shared by a set of files, and the array written from paths.
#include "DropFilesTesting.h"

#include <gtest/gtest.h>

namespace drag_drop_pidl_test {

// Copies the strings into a QStringList, so a whole list can be compared with one EXPECT_EQ.
QStringList ListOf(const TUnicodeStrings& Strings)
{
    QStringList list;
    for (int i = 0; i < Strings.Count(); ++i) list << Strings.Strings(i);
    return list;
}

// An array of a count, offsets and lists, laid out as the count says.
QByteArray IDListArray(const QList<QByteArray>& Lists, int64_t Count = -1)
{
    // By default the count is one less than the number of lists, because the first list is the
    // parent folder and the count covers only the items after it: three lists give a count of 2.
    // Passing Count writes a count that disagrees with the lists.
    const uint32_t n = Count < 0 ? uint32_t(Lists.size() - 1) : uint32_t(Count);
    QByteArray table = Le32(n), body;
    // Offsets are measured from the start of the block. The table holds the count word and one
    // word per list, so with three lists the first list starts at 4 + 4 * 3 = 16.
    const uint32_t start = 4 + 4 * uint32_t(Lists.size());
    for (const QByteArray& list : Lists) {
        table += Le32(start + uint32_t(body.size()));
        body += list;
    }
    return table + body;
}

class ShellItems : public ::testing::Test {
protected:
    void SetUp() override { ResetAllDragDrop(); }
};

TEST_F(ShellItems, AnArrayOfAFolderAndTwoItemsGivesTheirPaths)
{
    const QByteArray parent = PathToPIDL(QStringLiteral("C:\\a\\"));
    const QByteArray whole = PathToPIDL(QStringLiteral("C:\\a\\x.txt"));
    const QByteArray deep = PathToPIDL(QStringLiteral("C:\\a\\b\\y.txt"));
    const qsizetype parentItems = parent.size() - 2;
    const QByteArray block = IDListArray({parent, whole.mid(parentItems), deep.mid(parentItems)});
    TPIDLClipboardFormat format;
    ASSERT_TRUE(format.ReadData(block.constData(), int32_t(block.size())));
    // The three lists are the parent and two items, while Filenames lists only the two items, each
    // joined to the parent's path.
    EXPECT_EQ(format.PIDLs().Count(), 3);
    EXPECT_EQ(ListOf(format.Filenames()), QStringList({"C:\\a\\x.txt", "C:\\a\\b\\y.txt"}));
    // Both -1 and 2, which equals the number of names, are out of range.
    for (int index : {-1, 2}) {
        try {
            format.Filenames().Get(index);
            ADD_FAILURE() << index;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Filename index out of range"));
        }
    }
    // The view takes no names of its own.
    format.Filenames().Add(QStringLiteral("D:\\new.txt"));
    format.Filenames().Delete(0);
    EXPECT_EQ(format.PIDLs().Count(), 3);
}

TEST_F(ShellItems, HostileArraysAreRefusedWhole)
{
    const QByteArray desktop = Le16(0);
    // The desktop list is just a zero terminator. The item's size word of 4 counts itself and the
    // two bytes after it, and a terminator follows.
    const QByteArray item = Le16(4) + QByteArray("ab") + Le16(0);
    QByteArray offsetPast = IDListArray({desktop, item});
    // Bytes 8 to 11 hold the second offset, the one for the item list, since the count and the
    // first offset come before it.
    offsetPast.replace(8, 4, Le32(5000));
    QByteArray offsetAtEnd = IDListArray({desktop, item});
    offsetAtEnd.replace(8, 4, Le32(uint32_t(offsetAtEnd.size() - 1)));
    QByteArray offsetWrap = IDListArray({desktop, item});
    offsetWrap.replace(8, 4, Le32(0xFFFFFFFEu));
    const struct {
        const char* Case;
        QByteArray Block;
    } cases[] = {
        {"count 0", IDListArray({desktop}, 0)},
        {"count past the table", IDListArray({desktop, item}, 5)},
        {"count 2^29 (8N+4 wraps)", IDListArray({desktop, item}, 0x20000000u)},
        {"count 2^32-1", IDListArray({desktop, item}, 0xFFFFFFFFu)},
        {"offset past the end", offsetPast},
        {"offset at the last byte", offsetAtEnd},
        {"offset near 2^32", offsetWrap},
        {"item size 1", IDListArray({desktop, Le16(1) + Le16(0)})},
        {"item past the end", IDListArray({desktop, Le16(40) + QByteArray("ab")})},
        {"no terminator", IDListArray({desktop, Le16(4) + QByteArray("ab")})},
        {"shorter than a count", QByteArray("\x01\x00", 2)},
    };
    for (const auto& c : cases) {
        TPIDLList lists;
        // Every hostile array must be refused, and at most one list may be left in lists after the
        // refusal.
        EXPECT_FALSE(ReadIDListArray(c.Block.constData(), c.Block.size(), lists)) << c.Case;
        EXPECT_LE(lists.Count(), 1) << c.Case;
    }
}

TEST_F(ShellItems, ListsSharedToMultiplyABlockAreRefused)
{
    // 1000 offsets all naming one long list: real arrays never share lists.
    QByteArray list;
    // The list holds 200 items of 4 bytes plus a terminator, 802 bytes in all. The block is 4 +
    // 4000 + 802 = 4806 bytes, while reading every offset would yield about 800,000 bytes of
    // lists.
    for (int i = 0; i < 200; ++i) list += Le16(4) + QByteArray("ab");
    list += Le16(0);
    QByteArray block = Le32(999);
    const uint32_t start = 4 + 4 * 1000;
    for (int i = 0; i < 1000; ++i) block += Le32(start);
    block += list;
    TPIDLList lists;
    EXPECT_FALSE(ReadIDListArray(block.constData(), block.size(), lists));
}

TEST_F(ShellItems, ParentFolderOfFiles)
{
    const struct {
        QStringList Files;
        QString Parent; // empty: the desktop, above every drive
    } cases[] = {
        {{"C:\\a\\x.txt", "C:\\a\\b\\y.txt"}, "C:\\a"},
        {{"C:\\a\\x.txt", "C:\\a\\y.txt", "C:\\b\\z.txt"}, "C:\\"},
        {{"C:\\a\\x.txt", "D:\\a\\x.txt"}, ""},
        {{"/home/u/a/x.png", "/home/u/b/y.png"}, "/home/u"},
        {{"/x"}, "/"},
    };
    for (const auto& c : cases) {
        // Paths on different drives share no folder, so the result is the desktop list, which is
        // only a zero terminator.
        const QByteArray parent = GetParentPIDL(c.Files);
        EXPECT_EQ(PIDLToPath(parent), c.Parent) << c.Files.join(QLatin1Char(' ')).toStdString();
        if (c.Parent.isEmpty()) {
            EXPECT_EQ(parent, Le16(0));
        }
    }
    // An empty list of files gives an empty array, not the desktop list.
    EXPECT_TRUE(GetParentPIDL({}).isEmpty());
    try {
        // A relative path is refused, and the message quotes its folder part with the trailing
        // separator.
        GetParentPIDL({QStringLiteral("relative\\x.txt")});
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid filename: relative\\"));
    }
}

TEST_F(ShellItems, PathsWrittenAsAnArrayReadBack)
{
    TPIDLClipboardFormat format;
    format.Filenames().Assign(QStringList{QStringLiteral("C:\\a\\x.txt"), QStringLiteral("C:\\a\\b\\y.txt")});
    ASSERT_EQ(format.PIDLs().Count(), 3);
    // The block is sized by GetSize and zero-filled before WriteData fills it.
    QByteArray block(format.GetSize(), '\0');
    ASSERT_TRUE(format.WriteData(block.data(), int32_t(block.size())));
    const int parentSize = GetPIDLSize(format.PIDLs().GetPIDL(0));
    // After the count of 2, three offset words fill the header to 16 bytes. Each later offset adds
    // the size of the list before it.
    EXPECT_EQ(block.left(16), Le32(2) + Le32(16) + Le32(16 + parentSize) +
                                  Le32(16 + parentSize + GetPIDLSize(format.PIDLs().GetPIDL(1))));
    TPIDLClipboardFormat reread;
    ASSERT_TRUE(reread.ReadData(block.constData(), int32_t(block.size())));
    EXPECT_EQ(ListOf(reread.Filenames()), QStringList({"C:\\a\\x.txt", "C:\\a\\b\\y.txt"}));
}

TEST_F(ShellItems, ItemsWithoutPathsAreNoFiles)
{
    // A folder of ours with one file item and one item of a kind that has no path.
    const QByteArray parent = PathToPIDL(QStringLiteral("/data/"));
    const QByteArray file = PathToPIDL(QStringLiteral("/data/a.png")).mid(parent.size() - 2);
    // These bytes form one item of a kind that maps to no file path.
    const QByteArray virtualItem = Le16(6) + QByteArray("\x1F\x50\x00\x00", 4) + Le16(0);
    const uint16_t array = RegisterClipboardFormat(QStringLiteral("Shell IDList Array"));
    {
        auto data = std::make_shared<TMemoryDataObject>();
        data->Add(array, IDListArray({parent, virtualItem, file}));
        TFileDataFormat files;
        ASSERT_TRUE(files.GetData(data.get()));
        // The item without a path is skipped, and only the file item becomes a name.
        EXPECT_EQ(ListOf(files.Files()), QStringList({"/data/a.png"}));
    }
    {
        // Nothing but items without paths: the single name offered next is taken.
        auto data = std::make_shared<TMemoryDataObject>();
        data->Add(array, IDListArray({parent, virtualItem}));
        data->Add(RegisterClipboardFormat(QStringLiteral("FileNameW")), Utf16Bytes("/data/b.png"));
        TFileDataFormat files;
        ASSERT_TRUE(files.GetData(data.get()));
        EXPECT_EQ(ListOf(files.Files()), QStringList({"/data/b.png"}));
    }
}

} // namespace
