/*
 * Tests the icon and cursor group resource items: which files and resource types they claim, and
 * how a group's directory binds to the image resources of its module. The tests build group
 * directories, DIB images and .ico/.cur files byte by byte, and load them through a module that
 * runs BeforeLoad and then AfterLoad. They then check the children, the logged messages, the kept
 * entries and the bytes saved back. Interop tests, skipped when the tools are absent, round-trip
 * files made by icotool, RES files compiled by windres, and wine's own modules.
 */
#include "model/LogCapture.h"
#include "kinds/koIconEncoder.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemImage.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesMessages.h"
#include "model/koResourcesModule.h"
#include "platform/ByteBuilder.h"
#include "platform/PeerTools.h"
#include "platform/Streams.h"
#include "platform/WineModules.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <iostream>
#include <map>

namespace {
// Builds an ordinal identifier, the form every group and image name takes in these tests.
TResourceIdent Ord(uint16_t v) { return TResourceIdent::FromOrdinal(v); }


// Runs the action and returns the message of the Exception it throws, or the marker text when
// nothing is thrown, so error cases can be compared with EXPECT_EQ.
QString ErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const Exception& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

// A DIB image of an icon: header, palette, colour bits made from Seed, an opaque mask.
QByteArray IconDIB(int Size, int Bits, int Seed)
{
    // Rows are padded to whole 32-bit words: Size 16 at 4 bits gives (64 + 31) / 32 * 4 = 8 bytes
    // a row.
    const int stride = (Size * Bits + 31) / 32 * 4;
    // The mask is one bit a pixel, padded the same way: Size 16 gives 4 bytes a row.
    const int maskStride = (Size + 31) / 32 * 4;
    QByteArray d;
    // The 40-byte header: its own size, width, then height doubled because the height of an icon's
    // DIB covers the colour bits and the mask.
    Add32(d, 40);
    Add32(d, uint32_t(Size));
    Add32(d, uint32_t(2 * Size));
    Add16(d, 1);
    Add16(d, uint32_t(Bits));
    // Compression 0, then the size of the colour bits; the 16 zero bytes below complete the 40
    // bytes.
    Add32(d, 0);
    Add32(d, uint32_t(stride * Size));
    d += QByteArray(16, '\0');
    // Only images of 8 bits or fewer carry a palette, with 1 << Bits four-byte entries, for
    // example 16 at 4 bits.
    if (Bits <= 8)
        for (int i = 0; i < (1 << Bits); ++i) {
            d.append(char(0xF0 - i)).append(char(0x80 + i)).append(char(0x10 + i)).append('\0');
        }
    // Seed makes images of the same size and depth differ, so a test can tell which image ended up
    // where.
    for (int i = 0; i < stride * Size; ++i) d.append(char((Seed * 7 + i * 13) & 0xFF));
    // An all-zero mask leaves every pixel opaque.
    d += QByteArray(maskStride * Size, '\0');
    return d;
}

// The directory's colour count byte: 2 or 16 for 1 and 4 bits, and 0 from 8 bits up, since 256
// does not fit the byte.
uint8_t ColorCount(int Bits) { return Bits <= 4 ? uint8_t(1 << Bits) : 0; }

// One 14-byte group entry as compilers write them: planes 1 and the bit count.
QByteArray GroupEntry(int Size, int Bits, uint32_t Bytes, uint16_t Ordinal)
{
    QByteArray d;
    // Width and height share one byte each, so a Size of 256 would be written as 0.
    d.append(char(Size & 0xFF)).append(char(Size & 0xFF)).append(char(ColorCount(Bits))).append('\0');
    Add16(d, 1);
    Add16(d, uint32_t(Bits));
    Add32(d, Bytes);
    // The entry is 4 + 2 + 2 + 4 + 2 = 14 bytes, the last word naming the image by its ordinal.
    Add16(d, Ordinal);
    return d;
}

// A group resource: a reserved zero word, the type (1 for icons, 2 for cursors) and the entry
// count, then the entries as given.
QByteArray GroupData(int Type, const QList<QByteArray>& Entries)
{
    QByteArray d;
    Add16(d, 0);
    Add16(d, uint32_t(Type));
    Add16(d, uint32_t(Entries.size()));
    for (const QByteArray& e : Entries) d += e;
    return d;
}

// One image of a file as IconFile lays it out; the hot spot is used only when writing a cursor
// file.
struct TFileImage {
    int Size;
    int Bits;
    QByteArray Data; // the image without a cursor's hot spot
    uint16_t HotspotX = 0;
    uint16_t HotspotY = 0;
};

// An .ico (Type 1) or .cur (Type 2) file as GetFileDirectory describes its images.
QByteArray IconFile(int Type, const QList<TFileImage>& Images)
{
    QByteArray d;
    Add16(d, 0);
    Add16(d, uint32_t(Type));
    Add16(d, uint32_t(Images.size()));
    // Image data starts after the 6-byte header and one 16-byte entry per image: three images put
    // the first at 6 + 48 = 54.
    uint32_t offset = uint32_t(6 + 16 * Images.size());
    for (const TFileImage& image : Images) {
        d.append(char(image.Size & 0xFF)).append(char(image.Size & 0xFF)).append(char(ColorCount(image.Bits))).append('\0');
        // In a cursor file the planes and bit count words hold the hot spot instead.
        Add16(d, Type == 1 ? 1 : image.HotspotX);
        Add16(d, Type == 1 ? uint32_t(image.Bits) : image.HotspotY);
        Add32(d, uint32_t(image.Data.size()));
        Add32(d, offset);
        // Images follow each other with no gap, in the order of their entries.
        offset += uint32_t(image.Data.size());
    }
    for (const TFileImage& image : Images) d += image.Data;
    return d;
}

// The ordinals a group resource names, in order.
QList<uint16_t> Ordinals(const QByteArray& GroupResource)
{
    QList<uint16_t> result;
    // The ordinal sits 12 bytes into each 14-byte entry, so the first is at 6 + 12 = 18; it is
    // read little-endian, and reading stops at the first ordinal that would run past the data.
    for (int at = 6 + 12; at + 2 <= GroupResource.size(); at += 14)
        result << uint16_t(uint8_t(GroupResource[at]) | (uint8_t(GroupResource[at + 1]) << 8));
    return result;
}

// The group or image as its resource data, the form a RES or PE file holds.
QByteArray Saved(TCustomResourceItem* Item)
{
    TMemoryStream s;
    Item->SaveToStream(s);
    return s.ToByteArray();
}

// The item written in the .ico/.cur file form rather than as resource data.
QByteArray SavedFile(TCustomResourceItem* Item)
{
    TMemoryStream s;
    Item->SaveToFileStream(s);
    return s.ToByteArray();
}

// Reads the whole buffer as the item's resource data.
void Load(TCustomResourceItem* Item, const QByteArray& Data)
{
    TBytesStream s(Data);
    Item->LoadFromStream(s, s.Size());
}

void LoadFile(TCustomResourceItem* Item, const QByteArray& Data)
{
    TBytesStream s(Data);
    Item->LoadFromFileStream(s);
}

// Ordinals of the children the group has bound, in child order; empty when the group has no item
// list.
QList<uint16_t> ChildOrdinals(TCustomResourceItem* Group)
{
    QList<uint16_t> result;
    if (Group->HasItems())
        for (TCustomResourceItem* child : *Group->Items()) result << child->NameInteger();
    return result;
}

QByteArray ReadAll(const QString& File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A module filled the way a reader fills it: items added while loading, then AfterLoad.
class TLoadedModule {
public:
    // Opening the load here means every item added before Finish is read as part of a load, and
    // groups wait for AfterLoad to bind.
    TLoadedModule() { Module.BeforeLoad(); }

    // Creates an item, gives it its language and this module, and reads Data into it while the
    // load is open.
    template <class T>
    T* Add(uint16_t Name, const QByteArray& Data, TLanguageID Language = 0)
    {
        // The module takes the item through SetModule, so the test does not free it.
        auto* item = new T(Ord(Name));
        item->SetLanguage(Language);
        item->SetModule(&Module);
        Load(item, Data);
        return item;
    }
    TIconResourceItem* Icon(uint16_t Name, int Size, int Bits, TLanguageID Language = 0)
    {
        // The image's ordinal doubles as the DIB seed, so each image's bytes differ.
        auto* item = Add<TIconResourceItem>(Name, IconDIB(Size, Bits, Name), Language);
        // Records the entry a compiler would write for this image so groups and expected output
        // can be built from it; the key includes the language because variants of one ordinal may
        // differ in size and depth.
        Entries[{Name, Language}] = GroupEntry(Size, Bits, uint32_t(IconDIB(Size, Bits, Name).size()), Name);
        return item;
    }
    // The entry a compiler writes for the image; one made up for an image that is not there.
    QByteArray Entry(uint16_t Name, TLanguageID Language = 0) const
    {
        // A missing image gets an entry that matches no image made here, so a test can see that
        // the kept entry is written back unchanged.
        const auto it = Entries.find({Name, Language});
        return it != Entries.end() ? it->second : GroupEntry(48, 8, 1234, Name);
    }
    // A group resource listing the given ordinals through their recorded entries, read while the
    // load is open.
    TIconGroupResourceItem* IconGroup(uint16_t Name, const QList<uint16_t>& Ordinals, TLanguageID Language = 0)
    {
        QList<QByteArray> entries;
        for (uint16_t ordinal : Ordinals) entries << Entry(ordinal, Language);
        return Add<TIconGroupResourceItem>(Name, GroupData(1, entries), Language);
    }
    // Ends the load; this is where groups read during the load are bound to their images.
    void Finish() { Module.AfterLoad(); }

    TResourceModule Module;
    // Per ordinal and language, the 14-byte entry that describes the image made by Icon.
    std::map<std::pair<uint16_t, TLanguageID>, QByteArray> Entries;
};

class IconCursorGroups : public ::testing::Test {
protected:
    // Each test starts with the kinds, image, encoder, icon/cursor and RES reader units
    // initialised.
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemImage_Initialize();
        koIconEncoder_Initialize();
        koResourceItemIconCursor_Initialize();
        koResourceModuleRes_Initialize();
    }
    void TearDown() override
    {
        koResourceModuleRes_Finalize();
        koResourceItemIconCursor_Finalize();
        koIconEncoder_Finalize();
        koResourceItemImage_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }
};
} // namespace

// --- kinds and files --------------------------------------------------------------------------------

TEST_F(IconCursorGroups, KindsAnswerForTheirTypesAndFiles)
{
    // Six-byte file headers: a zero word, type 1 or 2, then one image.
    const QByteArray icoHead = QByteArray::fromHex("000001000300"), curHead = QByteArray::fromHex("000002000100");
    struct TCase {
        const char* name;
        QByteArray data;
        bool icon, cursor;
    } cases[] = {
        // The name needs the header's type word too: a file of another format renamed is refused before
        // a load could change anything.
        {"a.ico", icoHead, true, false},  {"A.ICO", QByteArray::fromHex("000001000001"), true, false},
        {"a.cur", curHead, false, true},  {"a.ico", {}, false, false},
        {"a.ico", QByteArray::fromHex("89504E470D0A1A0A"), false, false}, {"a.cur", icoHead, true, false},
        {"a.bin", icoHead, true, false},  {"a.bin", curHead, false, true},    {"a.bin", QByteArray::fromHex("000003000100"), false, false},
        {"a.bin", QByteArray::fromHex("000001000001"), false, false}, // 256 images: not an icon file
        {"a.png", {}, false, false},
    };
    // Each case checks both group kinds against the same stream: a header of type 1 goes to icons
    // and type 2 to cursors, whatever the extension, so "a.cur" with an icon header is an icon
    // file. Empty data, data whose first word is not zero, and type 3 are refused. The header with
    // a count of 256 is taken under "A.ICO", with the extension in capitals, but refused under
    // "a.bin".
    for (const TCase& c : cases) {
        TBytesStream data(c.data);
        EXPECT_EQ(TIconGroupResourceItem::HandlesFile(c.name, &data), c.icon) << c.name << " " << c.data.toHex().data();
        EXPECT_EQ(TCursorGroupResourceItem::HandlesFile(c.name, &data), c.cursor) << c.name << " " << c.data.toHex().data();
        // Peeking at the header must leave the stream where it was, so a later load reads from the
        // start.
        EXPECT_EQ(data.Position(), 0);
    }
    EXPECT_TRUE(TIconGroupResourceItem::Handles(Ord(RT_GROUP_ICON), Ord(1), nullptr));
    EXPECT_FALSE(TIconGroupResourceItem::Handles(Ord(RT_ICON), Ord(1), nullptr));
    EXPECT_TRUE(TCursorGroupResourceItem::Handles(Ord(RT_GROUP_CURSOR), Ord(1), nullptr));
    EXPECT_FALSE(TCursorGroupResourceItem::Handles(Ord(RT_GROUP_ICON), Ord(1), nullptr));

    const auto previous = SetResourceGlyphLoader([](const QString& res, const QString&) { return int(qHash(res) & 0xFFFF); });
    for (TResourceItemGlyph kind : {rgType, rgItem}) {
        // Groups show the glyph of their image kind, and icon groups differ from cursor groups.
        EXPECT_EQ(TIconGroupResourceItem::GetGlyph(kind), TIconResourceItem::GetGlyph(kind));
        EXPECT_EQ(TCursorGroupResourceItem::GetGlyph(kind), TCursorResourceItem::GetGlyph(kind));
    }
    EXPECT_NE(TIconGroupResourceItem::GetGlyph(rgItem), TCursorGroupResourceItem::GetGlyph(rgItem));
    SetResourceGlyphLoader(previous);

    TIconGroupResourceItem icons;
    // CreateChild makes an unnamed image of the group's own kind, ordinal 0.
    std::unique_ptr<TCustomResourceItem> icon(icons.CreateChild());
    EXPECT_TRUE(qobject_cast<TIconResourceItem*>(icon.get()));
    EXPECT_EQ(icon->Name(), Ord(0));
    TCursorGroupResourceItem cursors;
    std::unique_ptr<TCustomResourceItem> cursor(cursors.CreateChild());
    EXPECT_TRUE(qobject_cast<TCursorResourceItem*>(cursor.get()));
}

// --- binding ----------------------------------------------------------------------------------------

// A missing image is reported once and its entry is written back in its place.
TEST_F(IconCursorGroups, MissingImageIsReportedAndItsEntryKept)
{
    // The missing ordinal 5 is placed last, first and in the middle to show its entry is kept at
    // its own position.
    const QList<QList<uint16_t>> cases = {{1, 2, 5}, {5, 1, 2}, {1, 5, 2}};
    for (const QList<uint16_t>& ordinals : cases) {
        TLoadedModule load;
        load.Icon(1, 16, 4);
        load.Icon(2, 32, 8);
        auto* group = load.IconGroup(1, ordinals);
        TLogCapture log;
        load.Finish();
        EXPECT_EQ(ChildOrdinals(group), (QList<uint16_t>{1, 2}));
        // The message names the group by its ordinal and the ordinal that was not found, and is
        // logged against the group item.
        EXPECT_EQ(log.Messages(), QStringList{QStringLiteral("Icon/Cursor #1 child not found: 5")});
        ASSERT_EQ(log.Items().size(), 1);
        EXPECT_EQ(log.Items()[0], group);
        ASSERT_EQ(group->KeptEntries().size(), 1u);
        // Size counts the kept entry as well as the two bound images: 6 + 3 * 14 = 48 bytes.
        EXPECT_EQ(group->Size(), 6 + 3 * 14);
        const QByteArray saved = Saved(group);
        EXPECT_EQ(Ordinals(saved), ordinals);
        QList<QByteArray> expected;
        for (uint16_t ordinal : ordinals) expected << load.Entry(ordinal);
        // The saved directory matches byte for byte the one read, including the made-up entry for
        // the missing image.
        EXPECT_EQ(saved.toHex(), GroupData(1, expected).toHex());
    }
}

// The first group to name an image takes it; the other keeps the entry and writes the image's
// current one, so a renamed image is still named right.
TEST_F(IconCursorGroups, ImageNamedByTwoGroupsStaysWithTheFirst)
{
    TLoadedModule load;
    load.Icon(1, 16, 4);
    auto* shared = load.Icon(2, 32, 8);
    load.Icon(3, 48, 32);
    auto* first = load.IconGroup(1, {1, 2});
    // Ordinal 2 is named by both groups; the group read first binds it.
    auto* second = load.IconGroup(2, {2, 3});
    TLogCapture log;
    load.Finish();
    EXPECT_EQ(ChildOrdinals(first), (QList<uint16_t>{1, 2}));
    EXPECT_EQ(ChildOrdinals(second), (QList<uint16_t>{3}));
    // The second group reports ordinal 2 as not found, since it is already taken, and keeps its
    // entry.
    EXPECT_EQ(log.Messages(), QStringList{QStringLiteral("Icon/Cursor #2 child not found: 2")});
    EXPECT_EQ(Saved(second), GroupData(1, {load.Entry(2), load.Entry(3)}));
    EXPECT_EQ(second->Size(), 6 + 2 * 14);

    // The rename is made between LockUpdate and UnlockUpdate, as an edit would make it.
    shared->LockUpdate();
    shared->SetNameInteger(9);
    shared->UnlockUpdate();
    // Both groups write the new ordinal 9: the first through its child, the second through its
    // kept entry, which follows the image.
    EXPECT_EQ(Ordinals(Saved(first)), (QList<uint16_t>{1, 9}));
    EXPECT_EQ(Ordinals(Saved(second)), (QList<uint16_t>{9, 3}));
}

// Both language variants of an image are children; the directory still has one entry per ordinal,
// describing the variant in the group's language.
// A module with one group per language keeps every group: saved to a RES file and read again, both
// groups name the images they named.
TEST_F(IconCursorGroups, GroupsOfTwoLanguagesBothSurviveASave)
{
    TLoadedModule load;
    // Two groups with the same ordinal 1 but different languages, each naming an image only in its
    // own language.
    load.Icon(1, 16, 4, 0x0409);
    load.Icon(2, 32, 8, 0x0407);
    auto* english = load.IconGroup(1, {1}, 0x0409);
    auto* german = load.IconGroup(1, {2}, 0x0407);
    TLogCapture log;
    load.Finish();
    EXPECT_TRUE(log.Messages().isEmpty()) << log.Messages().join('\n').toStdString();
    EXPECT_EQ(ChildOrdinals(english), (QList<uint16_t>{1}));
    EXPECT_EQ(ChildOrdinals(german), (QList<uint16_t>{2}));

    QTemporaryDir dir;
    const QString file = dir.filePath("two.res");
    // A round trip through a RES file on disk, read back by the RES reader and bound by AfterLoad.
    load.Module.SaveToFile(file);
    TBytesStream res(ReadAll(file));
    auto back = TResourceModuleReaderRes().LoadFromStream(res);
    back->AfterLoad();
    int groups = 0;
    for (TCustomResourceItem* item : *back->Items())
        if (auto* group = qobject_cast<TIconGroupResourceItem*>(item)) {
            ++groups;
            // Each reloaded group still has its single image; losing one group to the other would
            // show as a count of 2 or a missing group.
            EXPECT_EQ(group->Items()->Count(), 1) << group->Language();
        }
    EXPECT_EQ(groups, 2);
}

TEST_F(IconCursorGroups, LanguageVariantsShareOneEntry)
{
    // The group is tried in each language so the entry for ordinal 1 must come from the variant in
    // that language: 16 by 16 at 4 bits for 0x0409, at 8 bits for 0x0407.
    for (TLanguageID groupLanguage : {TLanguageID(0x0409), TLanguageID(0x0407)}) {
        TLoadedModule load;
        load.Icon(1, 16, 4, 0x0409);
        load.Icon(1, 16, 8, 0x0407);
        load.Icon(2, 32, 4, 0x0409);
        auto* group = load.Add<TIconGroupResourceItem>(
            1, GroupData(1, {load.Entry(1, groupLanguage), load.Entry(2, 0x0409)}), groupLanguage);
        TLogCapture log;
        load.Finish();
        // Both language variants of ordinal 1 are children, giving three children for two entries.
        EXPECT_EQ(ChildOrdinals(group), (QList<uint16_t>{1, 1, 2}));
        EXPECT_TRUE(log.Messages().isEmpty()) << log.Messages().join('\n').toStdString();
        // Size counts entries, not children: 6 + 2 * 14 = 34.
        EXPECT_EQ(group->Size(), 6 + 2 * 14);
        EXPECT_EQ(Saved(group).toHex(), GroupData(1, {load.Entry(1, groupLanguage), load.Entry(2, 0x0409)}).toHex());
    }
}

// Data shorter than its entries reads as zero entries; errors leave the group as it was.
TEST_F(IconCursorGroups, GroupResourceErrors)
{
    // A bound group with one child, used to show that each failed read leaves the child in place.
    TLoadedModule load;
    load.Icon(1, 16, 4);
    auto* group = load.IconGroup(1, {1});
    load.Finish();
    struct TCase {
        const char* name;
        QByteArray data;
        int64_t size;
        QString error;
    } cases[] = {
        {"short header", QByteArray::fromHex("00000100"), 4, "Premature end of data"},
        {"cursor type", GroupData(2, {load.Entry(1)}), -1, "Malformed resource item"},
        {"entries past the stream", GroupData(1, {load.Entry(1)}).left(12), 20, "Premature end of data"},
    };
    for (const TCase& c : cases) {
        TBytesStream s(c.data);
        // The cursor type 2 in an icon group's directory is refused as a malformed item.
        EXPECT_EQ(ErrorOf([&] { group->LoadFromStream(s, c.size < 0 ? s.Size() : c.size); }), c.error) << c.name;
        EXPECT_EQ(ChildOrdinals(group), (QList<uint16_t>{1})) << c.name;
    }

    TIconGroupResourceItem loose(Ord(7));
    // Ten bytes: the six-byte header saying one entry and four bytes of the entry.
    const QByteArray shortData = GroupData(1, {load.Entry(1)}).left(10);
    Load(&loose, shortData);
    // The count of one is kept and the entry that did not fit reads as 14 zero bytes.
    EXPECT_EQ(Saved(&loose), GroupData(1, {QByteArray(14, '\0')})) << "too short for its entries: zero entries";
}

// A group read outside a load (an edit of its data) binds at once; a group not bound yet writes what
// it read.
TEST_F(IconCursorGroups, GroupReadAfterTheLoadBindsAtOnce)
{
    TLoadedModule load;
    load.Icon(1, 16, 4);
    load.Icon(2, 32, 4);
    auto* group = load.IconGroup(1, {1});
    load.Finish();
    // Loading new data after Finish binds at once, in the order the new directory names the
    // images.
    Load(group, GroupData(1, {load.Entry(2), load.Entry(1)}));
    EXPECT_EQ(ChildOrdinals(group), (QList<uint16_t>{2, 1}));

    TIconGroupResourceItem loose(Ord(7));
    const QByteArray data = GroupData(1, {load.Entry(2), load.Entry(1)});
    // A group with no module has nothing to bind to, so it writes back the bytes it read and sizes
    // itself by them.
    Load(&loose, data);
    EXPECT_EQ(Saved(&loose), data);
    EXPECT_EQ(loose.Size(), data.size());
}

// Two modules loading at once, alike in every count and ordinal: each binds its groups against its own
// images, whichever finishes first, and neither hears of the other's images.
TEST_F(IconCursorGroups, TwoModulesLoadingAtOnceBindTheirOwnImages)
{
    TLoadedModule first, second;
    TIconResourceItem* firstImages[] = {first.Icon(1, 16, 4), first.Icon(2, 32, 8)};
    TIconResourceItem* secondImages[] = {second.Icon(1, 48, 8), second.Icon(2, 24, 4)};
    // Each asked once while both load, so that an index kept for one would be there for the other.
    ASSERT_NE(first.Module.ChildCandidates(TIconGroupResourceItem::ClassInfo(), 1), nullptr);
    ASSERT_NE(second.Module.ChildCandidates(TIconGroupResourceItem::ClassInfo(), 1), nullptr);
    EXPECT_EQ(first.Module.ChildCandidates(TIconGroupResourceItem::ClassInfo(), 1)->front().data(), firstImages[0]);
    EXPECT_EQ(second.Module.ChildCandidates(TIconGroupResourceItem::ClassInfo(), 1)->front().data(), secondImages[0]);
    EXPECT_EQ(first.Module.ChildCandidates(TIconGroupResourceItem::ClassInfo(), 3), nullptr);
    EXPECT_EQ(first.Module.ChildCandidates(TCursorGroupResourceItem::ClassInfo(), 1), nullptr);
    // The first group names its images in reverse, so a wrong binding would show in the child
    // order.
    auto* firstGroup = first.IconGroup(1, {2, 1});
    auto* secondGroup = second.IconGroup(1, {1, 2});
    TLogCapture log;
    // The second module finishes first, to show the order of finishing does not matter.
    second.Finish();
    first.Finish();
    EXPECT_TRUE(log.Messages().isEmpty()) << log.Messages().join('|').toStdString();
    ASSERT_EQ(firstGroup->Items()->Count(), 2);
    ASSERT_EQ(secondGroup->Items()->Count(), 2);
    EXPECT_EQ(firstGroup->Items()->Items(0), firstImages[1]);
    EXPECT_EQ(firstGroup->Items()->Items(1), firstImages[0]);
    EXPECT_EQ(secondGroup->Items()->Items(0), secondImages[0]);
    EXPECT_EQ(secondGroup->Items()->Items(1), secondImages[1]);
    // Each group writes the entries of its own module's images, which differ in size and depth
    // between the modules.
    EXPECT_EQ(Saved(firstGroup), GroupData(1, {first.Entry(2), first.Entry(1)}));
    EXPECT_EQ(Saved(secondGroup), GroupData(1, {second.Entry(1), second.Entry(2)}));
}

// --- files ------------------------------------------------------------------------------------------

// The images of an .ico file become new images of the module; saving writes them back as they were,
// offsets counted from where the file starts in the stream.
TEST_F(IconCursorGroups, IconFileLoadsAndSavesItsImages)
{
    TLoadedModule load;
    load.Icon(1, 16, 4);
    load.Icon(2, 16, 4);
    auto* group = load.IconGroup(1, {1, 2});
    load.Finish();
    const QList<TFileImage> images = {{32, 4, IconDIB(32, 4, 1)}, {16, 8, IconDIB(16, 8, 2)}, {48, 32, IconDIB(48, 32, 3)}};
    const QByteArray file = IconFile(1, images);
    // Seven junk bytes before the file: the file's offsets count from position 7, not from the
    // stream's start.
    TBytesStream in(QByteArray("junk!!!") + file);
    in.SetPosition(7);
    // Loading a file into a bound group replaces its children with new images of the module.
    group->LoadFromFileStream(in);

    ASSERT_EQ(group->Items()->Count(), 3);
    QSet<uint16_t> ordinals;
    for (int i = 0; i < 3; ++i) {
        auto* image = qobject_cast<TIconResourceItem*>(group->Items()->Items(i));
        ASSERT_TRUE(image);
        EXPECT_EQ(image->Module(), &load.Module);
        EXPECT_EQ(image->Language(), 0);
        EXPECT_EQ(image->Width(), images[i].Size);
        // Each image keeps the bytes of its file image unchanged, in file order.
        EXPECT_EQ(image->ResourceData(), images[i].Data);
        ordinals << image->NameInteger();
    }
    EXPECT_EQ(ordinals.size(), 3);
    // The new images take fresh ordinals, unused by the images they replace.
    EXPECT_FALSE(ordinals.contains(1) || ordinals.contains(2)) << "the file's images replace the group's";
    int icons = 0;
    for (TCustomResourceItem* item : *load.Module.Items()) icons += item->ResourceType() == Ord(RT_ICON);
    EXPECT_EQ(icons, 3) << "the group's former images are gone";

    TMemoryStream out;
    // Five bytes are written first, so the saved file starts at position 5 and its offsets must
    // count from there.
    out.WriteBytes("abcde");
    group->SaveToFileStream(out);
    EXPECT_EQ(out.Position(), out.Size());
    // The file is written back byte for byte as it was built.
    EXPECT_EQ(out.ToByteArray().mid(5).toHex(), file.toHex());
    EXPECT_EQ(Saved(group).size(), 6 + 3 * 14);
}

// A file's entries are what a compiler puts in the group: an image nobody changed keeps its entry (a
// palette PNG that says 32 bits) in the group and in the file it is saved to, whether the group or one
// variant read it.
TEST_F(IconCursorGroups, FileEntriesOfUnchangedImagesStayInGroupAndFile)
{
    // A 48 by 48 palette picture of three colours, saved as PNG, stands in for a compressed image
    // inside the .ico.
    QImage picture(48, 48, QImage::Format_Indexed8);
    picture.setColorTable({qRgba(0, 0, 0, 0), qRgb(200, 30, 30), qRgb(0, 0, 255)});
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) picture.setPixel(x, y, uint((x / 8 + y / 8) % 3));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    ASSERT_EQ(png[25], '\3'); // colour type palette
    // The PNG image's file entry claims 32 bits although the picture is a palette one; the 4-bit
    // DIB comes second.
    const QByteArray file = IconFile(1, {{48, 32, png}, {16, 4, IconDIB(16, 4, 1)}});

    TLoadedModule load;
    // A group with no entries, bound at Finish, then filled from the file.
    auto* group = load.Add<TIconGroupResourceItem>(1, GroupData(1, {}));
    load.Finish();
    LoadFile(group, file);
    ASSERT_EQ(group->Items()->Count(), 2);
    auto* image = qobject_cast<TIconResourceItem*>(group->Items()->Items(0));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->ResourceData(), png);
    // Saving the group as a file gives back the original file unchanged.
    EXPECT_EQ(SavedFile(group).toHex(), file.toHex());
    const QByteArray resource = Saved(group);
    ASSERT_EQ(resource.size(), 6 + 2 * 14);
    // The first resource entry keeps the file's claim: width and height 0x30 = 48, colour count 0,
    // planes 1, bits 0x20 = 32.
    EXPECT_EQ(resource.mid(6, 8).toHex(), QByteArray::fromHex("3030000001002000").toHex());
    // The second entry: 16 by 16, colour count 0x10 = 16, planes 1, 4 bits.
    EXPECT_EQ(resource.mid(20, 8).toHex(), QByteArray::fromHex("1010100001000400").toHex());

    TIconResourceItem variant(Ord(9));
    TBytesStream in(file);
    // One image read on its own from the file; its directory entry still reports what the file
    // said.
    variant.LoadFromFileStream(in, 0);
    TResourceDirectory entry;
    variant.GetResourceDirectory(entry);
    EXPECT_EQ(entry.IconWidth(), 48);
    EXPECT_EQ(entry.IconPlanes(), 1);
    EXPECT_EQ(entry.IconBitCount(), 32);
    // Saved on its own, the image becomes a one-image .ico with the same entry.
    EXPECT_EQ(SavedFile(&variant).toHex(), IconFile(1, {{48, 32, png}}).toHex());
}

// The hot spot goes from the .cur entry into the image's prefix and back.
TEST_F(IconCursorGroups, CursorFileCarriesTheHotspot)
{
    TLoadedModule load;
    auto* group = load.Add<TCursorGroupResourceItem>(1, GroupData(2, {}));
    load.Finish();
    const QByteArray image = IconDIB(32, 1, 4);
    // One 1-bit image with hot spot (5, 7) in its cursor file entry.
    const QByteArray file = IconFile(2, {{32, 1, image, 5, 7}});
    LoadFile(group, file);
    ASSERT_EQ(group->Items()->Count(), 1);
    auto* cursor = qobject_cast<TCursorResourceItem*>(group->Items()->Items(0));
    ASSERT_TRUE(cursor);
    // The image's resource data starts with the hot spot as two little-endian words, 05 00 and 07
    // 00, before the DIB.
    EXPECT_EQ(cursor->ResourceData().toHex(), QByteArray(QByteArray::fromHex("05000700") + image).toHex());
    QPoint hotspot;
    cursor->GetHotspot(hotspot);
    EXPECT_EQ(hotspot, QPoint(5, 7));
    // Saving moves the hot spot back into the file's entry and removes the prefix, giving the
    // original file.
    EXPECT_EQ(SavedFile(group).toHex(), file.toHex());
}

TEST_F(IconCursorGroups, SizeCountsFourChildren)
{
    // A module that never ran BeforeLoad, so the group binds the file's images at once.
    TResourceModule module;
    auto* group = new TIconGroupResourceItem(Ord(1));
    group->SetModule(&module);
    QList<TFileImage> images;
    for (int i = 0; i < 4; ++i) images << TFileImage{16, 4, IconDIB(16, 4, i)};
    LoadFile(group, IconFile(1, images));
    EXPECT_EQ(group->Items()->Count(), 4);
    // Four entries of 14 bytes after the 6-byte header: 6 + 56 = 62.
    EXPECT_EQ(group->Size(), 62);
}

// A refused file leaves the group and the module as they were.
TEST_F(IconCursorGroups, FileErrorsChangeNothing)
{
    TLoadedModule load;
    load.Icon(1, 16, 4);
    auto* icons = load.IconGroup(1, {1});
    // An empty cursor group, so icon files can be tried against the cursor kind.
    auto* cursors = load.Add<TCursorGroupResourceItem>(2, GroupData(2, {}));
    load.Finish();
    QByteArray pastTheEnd = IconFile(1, {{16, 4, IconDIB(16, 4, 1)}});
    // One byte short, so the last image runs past the end of the data.
    pastTheEnd.chop(1);
    struct TCase {
        const char* name;
        TCustomResourceItem* group;
        QByteArray file;
        QString error;
    } cases[] = {
        {"cursor file as icon", icons, IconFile(2, {{16, 4, IconDIB(16, 4, 1)}}), "Invalid file format"},
        {"icon file as cursor", cursors, IconFile(1, {{16, 4, IconDIB(16, 4, 1)}}), "Invalid file format"},
        {"short header", icons, QByteArray::fromHex("00000100"), "Premature end of data"},
        {"short directory", icons, IconFile(1, {{16, 4, IconDIB(16, 4, 1)}}).left(12), "Premature end of data"},
        {"image past the end", icons, pastTheEnd, "Premature end of data"},
    };
    for (const TCase& c : cases) {
        // The children and the module's item count are taken before each try, to show a refused
        // file adds and removes nothing.
        const QList<uint16_t> before = ChildOrdinals(c.group);
        const int count = load.Module.Items()->Count();
        EXPECT_EQ(ErrorOf([&] { LoadFile(c.group, c.file); }), c.error) << c.name;
        EXPECT_EQ(ChildOrdinals(c.group), before) << c.name;
        EXPECT_EQ(load.Module.Items()->Count(), count) << c.name;
    }
}

// Assigning a group copies its images as new images of the destination's module.
TEST_F(IconCursorGroups, AssignCopiesTheImages)
{
    TLoadedModule from;
    from.Icon(1, 16, 4);
    from.Icon(2, 32, 32);
    auto* source = from.IconGroup(1, {1, 2});
    from.Finish();
    TLoadedModule to;
    // An empty group in a second module receives the copies.
    auto* dest = to.IconGroup(5, {});
    to.Finish();
    dest->AssignFromItem(source);
    ASSERT_EQ(dest->Items()->Count(), 2);
    for (int i = 0; i < 2; ++i) {
        auto* copy = qobject_cast<TIconResourceItem*>(dest->Items()->Items(i));
        ASSERT_TRUE(copy);
        // Each copy belongs to the destination's module and has the same bytes as the source image
        // at the same position.
        EXPECT_EQ(copy->Module(), &to.Module);
        EXPECT_EQ(copy->ResourceData(), qobject_cast<TIconResourceItem*>(source->Items()->Items(i))->ResourceData());
    }
    // The source keeps both of its images.
    EXPECT_EQ(source->Items()->Count(), 2);
}

// --- peers and the wine corpus -----------------------------------------------------------------------

namespace {
// A picture of Size pixels with about Colors colours (asymmetric, so a red/blue swap shows); below 32
// bits a corner is transparent, at 32 bits the alpha varies.
QImage Picture(int Size, int Colors, bool Alpha)
{
    QImage image(Size, Size, QImage::Format_ARGB32);
    for (int y = 0; y < Size; ++y)
        for (int x = 0; x < Size; ++x) {
            // Colour index i cycles through Colors values along the rows; the channel formulas
            // give the red and blue channels different values.
            const int i = (x + y * Size) % Colors;
            // With Alpha, the alpha rises from 0 to 255 from left to right; without it, only the
            // top-left 3 by 3 pixels are transparent.
            const int alpha = Alpha ? (x * 255 / (Size - 1)) : (x < 3 && y < 3 ? 0 : 255);
            image.setPixel(x, y, qRgba(0x10 + (i * 37) % 200, 0x80 - i % 64, 0xF0 - (i * 11) % 128, alpha));
        }
    return image;
}

// Paths of the files icotool made; a name stays empty when its run failed.
struct TIcotoolFiles {
    QString Icon, Cursor;
};

// An .ico of 1, 4, 8, 24 and 32-bit images and a raw PNG entry, and a .cur of a 1-bit and a 32-bit image,
// made by icotool; empty names when icotool fails.
TIcotoolFiles MakeIcotoolFiles(const QString& Icotool, const QDir& Dir)
{
    struct TPicture {
        const char* name;
        int size, colors, bits;
    } pictures[] = {{"p1", 16, 2, 1}, {"p4", 32, 16, 4}, {"p8", 32, 200, 8}, {"p24", 48, 1000, 24}, {"p32", 24, 1000, 32}};
    QStringList icon = {"-c", "-o", Dir.filePath("multi.ico")};
    for (const TPicture& p : pictures) {
        const QString file = Dir.filePath(QString::fromLatin1(p.name) + ".png");
        Picture(p.size, p.colors, p.bits == 32).save(file);
        // Each picture goes into the .ico at its own depth through "-b".
        icon << "-b" << QString::number(p.bits) << file;
    }
    const QString raw = Dir.filePath("raw.png");
    Picture(64, 1000, true).save(raw);
    // The 64-pixel picture is stored through "-r" as it is, giving the sixth image of the .ico.
    icon << "-r" << raw;
    // The cursor takes the 1-bit and 32-bit pictures, each with its own hot spot, set through "-X"
    // and "-Y" before its file.
    const QStringList cursor = {"-c", "--cursor", "-o", Dir.filePath("multi.cur"), "-X", "3", "-Y", "5", "-b", "1",
                                Dir.filePath("p1.png"), "-X", "11", "-Y", "2", "-b", "32", Dir.filePath("p32.png")};
    TIcotoolFiles files;
    if (RunPeerTool(Icotool, icon).Ok()) files.Icon = Dir.filePath("multi.ico");
    if (RunPeerTool(Icotool, cursor).Ok()) files.Cursor = Dir.filePath("multi.cur");
    return files;
}


void WriteAll(const QString& File, const QByteArray& Data)
{
    QFile f(File);
    // A file that cannot be opened fails the test here.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(Data);
}

// What icotool sees in a file: its listing and the pixels of every image it extracts.
QStringList IcotoolView(const QString& Icotool, const QString& File)
{
    const TPeerToolResult list = RunPeerTool(Icotool, {"-l", File});
    // One listing line per image, with its leading file name removed, so two files holding the
    // same images list alike.
    QStringList view = QString::fromLocal8Bit(list.Out).split('\n', Qt::SkipEmptyParts);
    for (QString& line : view) line = line.section(' ', 1); // the file name goes
    QTemporaryDir out;
    // Extracts every image as a PNG into a fresh temporary directory, so images from an earlier
    // call are never counted.
    const TPeerToolResult extract = RunPeerTool(Icotool, {"-x", "-o", out.path(), File});
    if (!extract.Ok()) return view << "extract failed: " + extract.Describe();
    const QDir dir(out.path());
    // The extracted files are taken in name order, which keeps the view in image order.
    for (const QString& name : dir.entryList({"*.png"}, QDir::Files, QDir::Name)) {
        QImage image(dir.filePath(name));
        image = image.convertToFormat(QImage::Format_ARGB32);
        // Pixels are compared after conversion to one format, so the same pixels stored at
        // different depths compare alike.
        QByteArray pixels(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
        // The name loses its part before the first underscore; the first 32 bytes of pixels in hex
        // and a hash of all of them stand for the image.
        view << name.section('_', 1) + " " + QString::fromLatin1(pixels.toHex().left(64)) + " #" +
                    QString::number(qHash(pixels));
    }
    return view;
}
} // namespace

// Files made by icotool import as groups and export to files icotool reads with the same images.
TEST_F(IconCursorGroups, IcotoolFilesImportAndExportInterop)
{
    const QString icotool = FindPeerTool("icotool");
    if (icotool.isEmpty()) GTEST_SKIP() << "icotool is not installed";
    QTemporaryDir temp;
    const QDir dir(temp.path());
    const TIcotoolFiles files = MakeIcotoolFiles(icotool, dir);
    ASSERT_FALSE(files.Icon.isEmpty());
    ASSERT_FALSE(files.Cursor.isEmpty());

    struct TCase {
        QString file;
        bool icon;
        int images;
    } cases[] = {{files.Icon, true, 6}, {files.Cursor, false, 2}};
    for (const TCase& c : cases) {
        TResourceModule module;
        // The group's kind follows the file's kind; the module binds the images at once, as no
        // load is open.
        TCustomIconCursorGroupResourceItem* group = c.icon ? static_cast<TCustomIconCursorGroupResourceItem*>(new TIconGroupResourceItem(Ord(1)))
                                                           : new TCursorGroupResourceItem(Ord(1));
        group->SetModule(&module);
        const QByteArray original = ReadAll(c.file);
        TBytesStream in(original);
        // A neutral ".bin" name leaves the header alone to decide which kind takes the file.
        EXPECT_TRUE(group->ClassType()->HandlesFile(QStringLiteral("x.bin"), &in));
        group->LoadFromFileStream(in);
        ASSERT_EQ(group->Items()->Count(), c.images) << c.file.toStdString();
        const QString again = dir.filePath(c.icon ? "again.ico" : "again.cur");
        WriteAll(again, SavedFile(group));
        // One listing line and one extracted image per image, so the view has twice as many lines
        // as images.
        const QStringList expected = IcotoolView(icotool, c.file);
        EXPECT_EQ(IcotoolView(icotool, again), expected) << c.file.toStdString();
        EXPECT_EQ(expected.size(), 2 * c.images) << expected.join('\n').toStdString();
        // Besides icotool seeing the same images, the written file must equal the read one byte
        // for byte.
        EXPECT_EQ(ReadAll(again).toHex(), original.toHex()) << "an untouched file is written as read";
    }
}

// The same files compiled by windres into a RES load with their groups bound.
TEST_F(IconCursorGroups, WindresGroupsBindInterop)
{
    const QString icotool = FindPeerTool("icotool"), windres = FindPeerTool("x86_64-w64-mingw32-windres");
    if (icotool.isEmpty() || windres.isEmpty()) GTEST_SKIP() << "icotool or windres is not installed";
    QTemporaryDir temp;
    const QDir dir(temp.path());
    const TIcotoolFiles files = MakeIcotoolFiles(icotool, dir);
    ASSERT_FALSE(files.Icon.isEmpty());
    ASSERT_FALSE(files.Cursor.isEmpty());
    // Two icon groups from the same .ico and a cursor group, so the RES holds more than one group
    // naming images of the same shape.
    WriteAll(dir.filePath("x.rc"), "1 ICON \"multi.ico\"\n2 ICON \"multi.ico\"\n7 CURSOR \"multi.cur\"\n");
    const TPeerToolResult compiled = RunPeerTool(
        windres, {"-i", "x.rc", "-o", "x.res", "--input-format=rc", "--output-format=res"}, 60000, dir.path());
    ASSERT_TRUE(compiled.Ok()) << compiled.Describe().toStdString();

    TLogCapture log;
    TBytesStream res(ReadAll(dir.filePath("x.res")));
    auto module = TResourceModuleReaderRes().LoadFromStream(res);
    // Binding happens here, and no image may be reported missing.
    module->AfterLoad();
    EXPECT_TRUE(log.Messages().isEmpty()) << log.Messages().join('\n').toStdString();
    struct TCase {
        uint16_t type, name;
        QString file;
        int images;
    } cases[] = {{RT_GROUP_ICON, 1, files.Icon, 6}, {RT_GROUP_ICON, 2, files.Icon, 6}, {RT_GROUP_CURSOR, 7, files.Cursor, 2}};
    for (const TCase& c : cases) {
        auto* group = qobject_cast<TCustomIconCursorGroupResourceItem*>(module->Find(Ord(c.type), Ord(c.name)));
        ASSERT_TRUE(group) << c.name;
        EXPECT_EQ(group->Items()->Count(), c.images) << c.name;
        // Every entry binds to an image, so no group keeps an entry of its own.
        EXPECT_TRUE(group->KeptEntries().empty()) << c.name;
        const QString again = dir.filePath(QStringLiteral("again%1.%2").arg(c.name).arg(c.type == RT_GROUP_ICON ? "ico" : "cur"));
        WriteAll(again, SavedFile(group));
        // The group saved as a file must show icotool the same images as the file the group was
        // compiled from.
        EXPECT_EQ(IcotoolView(icotool, again), IcotoolView(icotool, c.file)) << c.name;
    }
}

// Every icon and cursor group of wine's modules binds all its images and is written back as read.
TEST_F(IconCursorGroups, WineGroupsBindAndSaveBackInterop)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine64 is not installed";
    const QList<TWineResource> resources = WineResources({RT_CURSOR, RT_ICON, RT_GROUP_CURSOR, RT_GROUP_ICON});
    int groups = 0, entries = 0;
    // Resources of one module come in a run; each run is loaded as one module, and the next run
    // starts at last.
    for (qsizetype first = 0; first < resources.size();) {
        qsizetype last = first;
        while (last < resources.size() && resources[last].Module == resources[first].Module) ++last;
        const QString module = resources[first].Module;
        TLoadedModule load;
        std::vector<std::pair<TCustomIconCursorGroupResourceItem*, QByteArray>> read;
        for (qsizetype i = first; i < last; ++i) {
            const TPEResource& r = resources[i].Resource;
            const TResourceIdent name(r.Name);
            // A name of two characters starting with 0xFFFF is an ordinal, held in its second
            // character; any other name gives ordinal 0.
            const uint16_t ordinal = name.size() == 2 && name[0] == QChar(0xFFFF) ? name[1].unicode() : 0;
            // The type's second character holds its ordinal, which chooses the kind of item.
            switch (r.Type[1].unicode()) {
            case RT_ICON: load.Add<TIconResourceItem>(ordinal, r.Data, r.Language); break;
            case RT_CURSOR: load.Add<TCursorResourceItem>(ordinal, r.Data, r.Language); break;
            default: {
                TCustomIconCursorGroupResourceItem* group =
                    r.Type[1].unicode() == RT_GROUP_ICON ? static_cast<TCustomIconCursorGroupResourceItem*>(new TIconGroupResourceItem(name))
                                                         : new TCursorGroupResourceItem(name);
                // Groups are made here rather than through Add because their names may be strings,
                // which Add cannot take.
                group->SetLanguage(r.Language);
                group->SetModule(&load.Module);
                Load(group, r.Data);
                // The group is kept with the bytes it read, to compare its saved form with them
                // after binding.
                read.emplace_back(group, r.Data);
            }
            }
        }
        TLogCapture log;
        load.Finish();
        EXPECT_TRUE(log.Messages().isEmpty()) << module.toStdString() << ": " << log.Messages().join('\n').toStdString();
        for (const auto& [group, data] : read) {
            ++groups;
            entries += Ordinals(data).size();
            // Every entry binds to one image, so the child count equals the number of ordinals in
            // the data.
            EXPECT_EQ(group->Items()->Count(), Ordinals(data).size()) << module.toStdString();
            const QByteArray saved = Saved(group);
            EXPECT_EQ(saved.size(), data.size()) << module.toStdString();
            // Entries are compared one at a time so a failure names the group and shows the
            // differing entry.
            for (int at = 6; at + 14 <= std::min(saved.size(), data.size()); at += 14) {
                const QByteArray expected = data.mid(at, 14);
                EXPECT_EQ(saved.mid(at, 14).toHex(' ').toStdString(), expected.toHex(' ').toStdString())
                    << module.toStdString() << " group " << group->NameAsString().toStdString();
            }
            EXPECT_EQ(group->Size(), data.size()) << module.toStdString();
        }
        first = last;
    }
    // Prints the counts so a run shows how much of the corpus was checked.
    std::cout << groups << " groups with " << entries << " entries\n";
    EXPECT_GT(groups, 0);
}

// Saving numbers the images again; the language variants of one image keep one number, so the group
// still names both with one entry.
TEST_F(IconCursorGroups, LanguageVariantsKeepOneNumberWhenSaved)
{
    TLoadedModule load;
    // Ordinal 5 exists in two languages; ordinal 9 in one.
    load.Icon(5, 16, 4, 0x0409);
    load.Icon(5, 32, 8, 0x0407);
    load.Icon(9, 48, 4, 0x0409);
    auto* group = load.IconGroup(1, {5, 9}, 0x0409);
    load.Finish();
    QTemporaryDir dir;
    // Saving the module renumbers the images from 1.
    load.Module.SaveToFile(dir.filePath("x.res"));
    // Both variants of 5 become 1 and 9 becomes 2, so the children read 1, 1, 2.
    EXPECT_EQ(ChildOrdinals(group), (QList<uint16_t>{1, 1, 2}));
    // The group's directory still has one entry per ordinal: 1 and 2.
    EXPECT_EQ(Ordinals(Saved(group)), (QList<uint16_t>{1, 2}));
}

// A group without a module holds the images it makes; they join the module with it, or go with it.
TEST_F(IconCursorGroups, GroupWithoutModuleHoldsItsImages)
{
    const QByteArray file = IconFile(1, {{16, 4, IconDIB(16, 4, 1)}, {32, 8, IconDIB(32, 8, 2)}});
    QPointer<TCustomResourceItem> image;
    {
        // With no module, the group owns the images the file makes.
        TIconGroupResourceItem loose(Ord(1));
        LoadFile(&loose, file);
        ASSERT_EQ(loose.Items()->Count(), 2);
        image = loose.Items()->Items(0);
    }
    // The QPointer shows the image was freed when the group left scope.
    EXPECT_TRUE(image.isNull()) << "freed with the group";

    TLoadedModule load;
    load.Finish();
    auto* group = new TIconGroupResourceItem(Ord(1));
    // The file is read before the group joins the module, so the group holds its images until
    // SetModule.
    LoadFile(group, file);
    group->SetModule(&load.Module);
    ASSERT_EQ(group->Items()->Count(), 2);
    for (TCustomResourceItem* child : *group->Items()) EXPECT_EQ(child->Module(), &load.Module);
    // The module now holds the group and both of its images: three items.
    EXPECT_EQ(load.Module.Items()->Count(), 3);

    // Data read without a module is bound when the group joins one.
    auto* copy = new TIconGroupResourceItem(Ord(2));
    TLogCapture log;
    // The copy reads the group's directory while it has no module, so it cannot bind yet.
    Load(copy, Saved(group));
    // Emptying the first group leaves both images unclaimed; otherwise they would stay with it and
    // the copy would report them missing.
    Load(group, GroupData(1, {}));
    // Joining the module binds the data the copy read, and both images are found.
    copy->SetModule(&load.Module);
    EXPECT_EQ(copy->Items()->Count(), 2);
    EXPECT_TRUE(log.Messages().isEmpty()) << log.Messages().join('\n').toStdString();
}
