/*
 * Checks how the Delphi package resource kinds are picked for a resource and how they decode, keep
 * and save its bytes. Small builders make the inputs: TPackageInfoBytes writes package-information
 * fields little-endian, FullPackageInfo assembles a complete record with them, and RcDataResFile
 * wraps named RT_RCDATA resources into a RES file image. Load and Saved move an item's bytes in
 * and out through streams, so most tests end by comparing the saved bytes with the input. The
 * fixture registers the kinds and the RES module reader before each test and finalizes them in
 * reverse order after it.
 */
#include "kinds/koResourceItemDelphiStuff.h"
#include "kinds/koResourceItemRcData.h"
#include "model/LogCapture.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "platform/PublishedProperties.h"
#include "platform/Streams.h"
#include "model/OrdinalIdent.h"

#include <gtest/gtest.h>

namespace package_resource_test {
// A string identifier read as Latin-1, used both as resource name and, through Ord, beside numeric
// identifiers.
TResourceIdent Name(const char* n) { return TResourceIdent(QString::fromLatin1(n)); }

// Raw UTF-16 code units in host byte order with no terminator, two bytes per QChar: "Mine" gives 8
// bytes.
QByteArray Utf16(const QString& text) { return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2); }

// Little-endian package-information fields.
class TPackageInfoBytes {
public:
    // Lowest byte first: 0x40000012 appends 12 00 00 40.
    TPackageInfoBytes& U32(uint32_t v)
    {
        for (int i = 0; i < 4; ++i) FBytes.append(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    TPackageInfoBytes& U8(uint8_t v)
    {
        FBytes.append(char(v));
        return *this;
    }
    // The name's bytes are appended as given, then a zero terminator; no length prefix.
    TPackageInfoBytes& Z(const QByteArray& name)
    {
        FBytes.append(name).append('\0');
        return *this;
    }
    QByteArray Bytes() const { return FBytes; }

private:
    QByteArray FBytes;
};

// Two required packages, three units, and the package's own name when the flags have bit 30.
QByteArray FullPackageInfo(uint32_t flags = 0x40000000 | 0x12)
{
    // Layout: flags, requires count, then per package a byte and a zero-terminated name; contains
    // count, then per unit a flags byte, a second byte and a name; finally a byte that is skipped
    // and the package's own name. The split literal keeps the hex escape from swallowing the
    // following letter, and the test expects that unit name decoded as UTF-8.
    return TPackageInfoBytes()
        .U32(flags)
        .U32(2)
        .U8(7).Z("rtl")
        .U8(7).Z("vcl")
        .U32(3)
        .U8(0x11).U8(0).Z("MainUnit")
        .U8(0x00).U8(0).Z("Helpers")
        .U8(0xE2).U8(0).Z("\xC3\x9C" "bung") // bits above 4 are no flags; the name is UTF-8
        .U8(0)
        .Z("MyPackage")
        .Bytes();
}

// Requires entries show their plain names; the loop keeps list order.
QStringList RequiresNames(const TDelphiPackageInfoResourceItem& item)
{
    QStringList names;
    for (int i = 0; i < item.Requires()->Count(); ++i) names.append(item.Requires()->Items(i)->DisplayName());
    return names;
}

// Contains display names append the set unit flags in brackets, or nothing when none are set.
QStringList ContainsNames(const TDelphiPackageInfoResourceItem& item)
{
    QStringList names;
    for (int i = 0; i < item.Contains()->Count(); ++i) names.append(item.Contains()->Items(i)->DisplayName());
    return names;
}

// Every comparison of output with input goes through here, so a byte-exact round trip is what each
// test checks.
QByteArray Saved(TCustomResourceItem& item)
{
    TMemoryStream out;
    item.SaveToStream(out);
    return out.ToByteArray();
}

// The whole buffer is handed over as the resource's size, so the item may read up to the end of
// the data and no further.
void Load(TCustomResourceItem& item, const QByteArray& bytes)
{
    TBytesStream in(bytes);
    item.LoadFromStream(in, in.Size());
}

// A RES file of RT_RCDATA resources with the given names, language 0x0409.
QByteArray RcDataResFile(const QList<std::pair<QString, QByteArray>>& resources)
{
    // A 32-bit RES image: each record is data size, header size, header, data, with the data
    // padded to a four-byte boundary.
    TMemoryStream s;
    auto record = [&](const QString* name, const QByteArray& bytes) {
        QByteArray header;
        TMemoryStream h;
        h.WriteWord(0xFFFF);
        // The type is an ordinal marked by 0xFFFF; the leading record uses ordinal 0 for both type
        // and name.
        h.WriteWord(name ? RT_RCDATA : 0);
        if (name) {
            // A named resource stores its name as UTF-16 followed by a zero word; "PACKAGEINFO"
            // takes 24 bytes, so with the 4-byte type the header needs no padding.
            h.WriteBytes(Utf16(*name));
            h.WriteWord(0);
        } else {
            h.WriteWord(0xFFFF);
            h.WriteWord(0);
        }
        while (h.Size() % 4) h.WriteByte(0);
        h.WriteDWord(0);
        // Memory flags and language; the leading record leaves both zero.
        h.WriteWord(name ? 0x0030 : 0);
        h.WriteWord(name ? 0x0409 : 0);
        h.WriteDWord(0);
        h.WriteDWord(0);
        s.WriteDWord(uint32_t(bytes.size()));
        // The header size counts the two leading DWORDs as well, hence the 8: the empty record
        // gives 8 + 24 = 32, a named "PACKAGEINFO" 8 + 44 = 52.
        s.WriteDWord(uint32_t(8 + h.Size()));
        s.WriteBytes(h.ToByteArray());
        s.WriteBytes(bytes);
        while (s.Size() % 4) s.WriteByte(0);
    };
    // The empty record opens the file and is not loaded as an item, which is why module counts
    // equal the resource list's size.
    record(nullptr, {});
    for (const auto& [name, bytes] : resources) record(&name, bytes);
    return s.ToByteArray();
}

class PackageKinds : public ::testing::Test {
protected:
    // Registration order goes from the generic kinds to the specific ones and then the RES reader;
    // TearDown undoes it in reverse.
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemRcData_Initialize();
        koResourceItemDelphiStuff_Initialize();
        koResourceModuleRes_Initialize();
    }
    void TearDown() override
    {
        koResourceModuleRes_Finalize();
        koResourceItemDelphiStuff_Finalize();
        koResourceItemRcData_Finalize();
        koResourcesKinds_Finalize();
    }
};

TEST_F(PackageKinds, ResourcesFindTheirKinds)
{
    // Sixteen bytes is the size a DVCLAL item accepts; the value itself is arbitrary.
    const QByteArray marker(16, '\x01');
    struct {
        TResourceIdent type;
        TResourceIdent name;
        QByteArray data;
        TResourceItemClass kind;
    } cases[] = {
        {Ord(RT_RCDATA), Name("PACKAGEINFO"), FullPackageInfo(), TDelphiPackageInfoResourceItem::ClassInfo()},
        {Ord(RT_RCDATA), Name("PackageInfo"), FullPackageInfo(), TDelphiPackageInfoResourceItem::ClassInfo()},
        {Name("CUSTOM"), Name("PACKAGEINFO"), FullPackageInfo(), TResourceItemGeneric::ClassInfo()},
        {Ord(RT_RCDATA), Name("DESCRIPTION"), Utf16(QStringLiteral("My components")), TDelphiPackageDescriptionResourceItem::ClassInfo()},
        {Ord(RT_RCDATA), Name("Description"), Utf16(QStringLiteral("Mine")), TDelphiPackageDescriptionResourceItem::ClassInfo()},
        // Control characters fail the text test: the next kind takes it.
        {Ord(RT_RCDATA), Name("DESCRIPTION"), Utf16(QStringLiteral("two\r\nlines")), TRcDataResourceItem::ClassInfo()},
        {Ord(RT_RCDATA), Name("DESCRIPTION"), "ansi text", TRcDataResourceItem::ClassInfo()},
        {Ord(RT_RCDATA), Name("PACKAGEOPTIONS"), "\x01\x02", TDelphiPackageOptionsResourceItem::ClassInfo()},
        {Ord(RT_RCDATA), Name("packageoptions"), "\x01\x02", TDelphiPackageOptionsResourceItem::ClassInfo()},
        {Ord(RT_RCDATA), Name("TFORM1"), "TPF0\x06TForm1", TDelphiFormResourceItem::ClassInfo()},
        {Ord(RT_RCDATA), Ord(100), "TPF0\x06TForm1", TDelphiFormResourceItem::ClassInfo()},
        {Ord(RT_RCDATA), Name("TFORM1"), "TPF1\x06TForm1", TRcDataResourceItem::ClassInfo()},
        {Ord(RT_RCDATA), Name("DVCLAL"), marker, TDelphiDVCLALResourceItem::ClassInfo()},
        {Ord(RT_RCDATA), Name("dvclal"), marker, TRcDataResourceItem::ClassInfo()},
        {Ord(RT_RCDATA), Name("DVCLAL2"), marker, TRcDataResourceItem::ClassInfo()},
    };
    // Each case runs through the registry with its data, so the kind's data test decides, not the
    // name alone: case counts for PACKAGEINFO and PACKAGEOPTIONS, exact case for DVCLAL, a TPF0
    // signature for forms whatever the name.
    for (const auto& c : cases) {
        TBytesStream data(c.data);
        const TResourceItemClass kind = ResourceItemDatabase()->Find(c.type, c.name, &data);
        EXPECT_EQ(kind, c.kind) << c.name.toStdString() << ": " << (kind ? kind->ClassName().toStdString() : "none");
        // Probing must rewind the stream, or the chosen kind would load from the middle of its
        // data.
        EXPECT_EQ(data.Position(), 0);
    }
    // Without data no name is enough.
    EXPECT_FALSE(TDelphiPackageInfoResourceItem::Handles(Ord(RT_RCDATA), Name("PACKAGEINFO"), nullptr));
    // With no data to inspect these kinds decline, even under their exact name.
    EXPECT_FALSE(TDelphiPackageOptionsResourceItem::Handles(Ord(RT_RCDATA), Name("PACKAGEOPTIONS"), nullptr));
    EXPECT_FALSE(TDelphiDVCLALResourceItem::Handles(Ord(RT_RCDATA), Name("DVCLAL"), nullptr));
}

TEST_F(PackageKinds, PackageInfoDecodesRequiresContainsAndName)
{
    TDelphiPackageInfoResourceItem item(Name("PACKAGEINFO"));
    const QByteArray bytes = FullPackageInfo();
    Load(item, bytes);
    // Flags are kept whole as read, bit 30 included, not only the bits the decoder uses.
    EXPECT_EQ(item.PackageFlags(), 0x40000012u);
    EXPECT_EQ(RequiresNames(item), QStringList({"rtl", "vcl"}));
    // Of 0xE2 only the low bits count, giving ufPackage alone; a unit with no flags shows just its
    // name.
    EXPECT_EQ(ContainsNames(item), QStringList({"MainUnit [ufMain,ufImplicit]", "Helpers", QStringLiteral("Übung [ufPackage]")}));
    EXPECT_EQ(item.Contains()->Items(0)->Flags(), TPackageInfoUnitFlags(DelphiTypes::ufMain | DelphiTypes::ufImplicit));
    EXPECT_EQ(item.Contains()->Items(2)->Flags(), TPackageInfoUnitFlags(DelphiTypes::ufPackage));
    EXPECT_EQ(item.PackageName(), QStringLiteral("MyPackage"));
    // Decoding does not re-encode: the saved bytes equal the loaded ones exactly.
    EXPECT_EQ(Saved(item), bytes);

    // Clear resets every decoded value and the bytes, so an empty item saves nothing.
    item.Clear();
    EXPECT_EQ(item.PackageName(), QString());
    EXPECT_EQ(item.PackageFlags(), 0u);
    EXPECT_EQ(item.Requires()->Count(), 0);
    EXPECT_EQ(item.Contains()->Count(), 0);
    EXPECT_EQ(Saved(item), QByteArray());
}

// The trailing name is read only when bit 30 of the flags is set, and a missing or cut name is no
// error.
TEST_F(PackageKinds, PackageNameOnlyWithItsFlagAndNeverRequired)
{
    const QByteArray units = TPackageInfoBytes().U32(0).U32(1).U8(0).U8(0).Z("A").Bytes();
    struct {
        const char* what;
        QByteArray bytes;
        QString name;
    } cases[] = {
        {"no flag, name present", FullPackageInfo(0x12), QString()},
        {"flag, nothing after the units", TPackageInfoBytes().U32(0x40000000).U32(0).U32(1).U8(0).U8(0).Z("A").Bytes(), QString()},
        {"flag, only the ignored byte", TPackageInfoBytes().U32(0x40000000).U32(0).U32(0).U8(0).Bytes(), QString()},
        {"flag, name without its zero", TPackageInfoBytes().U32(0x40000000).U32(0).U32(0).U8(0).Bytes() + "Pkg", "Pkg"},
    };
    // A fresh item per case keeps one case's name from leaking into the next.
    for (const auto& c : cases) {
        TDelphiPackageInfoResourceItem item(Name("PACKAGEINFO"));
        EXPECT_NO_THROW(Load(item, c.bytes)) << c.what;
        EXPECT_EQ(item.PackageName(), c.name) << c.what;
    }
    // A name keeps at most 256 bytes; nothing is read past the data.
    TDelphiPackageInfoResourceItem item(Name("PACKAGEINFO"));
    // 300 name bytes with no terminator: reading stops at the end of the data and keeps the first
    // 256.
    Load(item, TPackageInfoBytes().U32(0x40000000).U32(0).U32(0).U8(0).Bytes() + QByteArray(300, 'x'));
    EXPECT_EQ(item.PackageName(), QString(256, 'x'));
}

// Each cut raises the same message, while the entries read before the cut stay in the lists.
TEST_F(PackageKinds, PackageInfoCutShortRaisesAndKeepsWhatWasRead)
{
    // Announces two required packages but holds only one.
    const QByteArray oneEach = TPackageInfoBytes().U32(0).U32(2).U8(0).Z("rtl").Bytes();
    struct {
        const char* what;
        QByteArray bytes;
        int required, contained;
    } cases[] = {
        {"flags cut", QByteArray("\x00\x00", 2), 0, 0},
        {"requires count cut", TPackageInfoBytes().U32(0).Bytes() + QByteArray(3, '\0'), 0, 0},
        {"second package missing", oneEach, 1, 0},
        {"name missing after its byte", oneEach + QByteArray(1, '\x07'), 1, 0},
        {"contains count missing", TPackageInfoBytes().U32(0).U32(1).U8(0).Z("rtl").Bytes(), 1, 0},
        {"unit cut after its flags", TPackageInfoBytes().U32(0).U32(0).U32(2).U8(1).U8(0).Z("A").U8(1).U8(0).Bytes(), 0, 1},
        {"huge count", TPackageInfoBytes().U32(0).U32(0xFFFFFFFF).U8(0).Z("rtl").Bytes(), 1, 0},
    };
    // Load must throw here; reaching the next line means the short data was accepted.
    for (const auto& c : cases) {
        TDelphiPackageInfoResourceItem item(Name("PACKAGEINFO"));
        try {
            Load(item, c.bytes);
            ADD_FAILURE() << c.what << ": no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QStringLiteral("Premature end of data")) << c.what;
        }
        // Counts of entries fully read before the end, e.g. "huge count" keeps its one real entry.
        EXPECT_EQ(item.Requires()->Count(), c.required) << c.what;
        EXPECT_EQ(item.Contains()->Count(), c.contained) << c.what;
        // The bytes are kept whatever the decoding found.
        EXPECT_EQ(Saved(item), c.bytes) << c.what;
    }
}

// Exactly 16 bytes give dlUnknown for this content; any other size gives dlInvalid, and the bytes
// are kept either way.
TEST_F(PackageKinds, EditionMarkerNeedsSixteenBytes)
{
    struct {
        int size;
        TDelphiLicense license;
    } cases[] = {{0, DelphiTypes::dlInvalid}, {15, DelphiTypes::dlInvalid}, {16, DelphiTypes::dlUnknown}, {17, DelphiTypes::dlInvalid}};
    for (const auto& c : cases) {
        TDelphiDVCLALResourceItem item(Name("DVCLAL"));
        const QByteArray bytes(c.size, '\x5A');
        Load(item, bytes);
        EXPECT_EQ(item.License(), c.license) << c.size;
        EXPECT_EQ(Saved(item), bytes);
        // Clear must bring the license back to dlInvalid whatever was loaded.
        item.Clear();
        EXPECT_EQ(item.License(), DelphiTypes::dlInvalid);
    }
}

TEST_F(PackageKinds, ModuleLoadsEachKindAndSavesItsBytes)
{
    // The description carries its terminating zero character, which must survive the round trip.
    const QList<std::pair<QString, QByteArray>> resources = {
        {"PACKAGEINFO", FullPackageInfo()},
        {"DESCRIPTION", Utf16(QStringLiteral("Sample components")) + QByteArray(2, '\0')},
        {"PACKAGEOPTIONS", QByteArray("\x03\x00\x00\x00", 4)},
        {"TFORMMAIN", QByteArray("TPF0\x09TFormMain\x08" "FormMain\x00\x00", 24)},
        {"DVCLAL", QByteArray(16, '\x11')},
    };
    TBytesStream res(RcDataResFile(resources));
    // Reading the RES image assigns each record its kind through the same registry lookup tested
    // above.
    auto module = TResourceModuleReaderRes().LoadFromStream(res);
    ASSERT_EQ(module->Items()->Count(), resources.size());
    const TResourceItemClass kinds[] = {
        TDelphiPackageInfoResourceItem::ClassInfo(), TDelphiPackageDescriptionResourceItem::ClassInfo(),
        TDelphiPackageOptionsResourceItem::ClassInfo(), TDelphiFormResourceItem::ClassInfo(),
        TDelphiDVCLALResourceItem::ClassInfo()};
    const char* typeNames[] = {"Delphi Package Info", "Delphi Package Description", "Delphi Package Description",
                               "Delphi Form", "Delphi Access License"};
    for (int i = 0; i < resources.size(); ++i) {
        // Looked up by type and name rather than by position in the item list.
        TCustomResourceItem* item = module->Find(Ord(RT_RCDATA), Name(resources[i].first.toLatin1()));
        ASSERT_NE(item, nullptr) << resources[i].first.toStdString();
        EXPECT_EQ(item->ClassType(), kinds[i]) << resources[i].first.toStdString();
        EXPECT_EQ(item->ClassType()->ResourceTypeName(), QString::fromLatin1(typeNames[i]));
        // Bytes from the module equal the resource bytes, so the record padding is not taken into
        // the item.
        EXPECT_EQ(Saved(*item), resources[i].second) << resources[i].first.toStdString();
    }
    auto* info = qobject_cast<TDelphiPackageInfoResourceItem*>(module->Find(Ord(RT_RCDATA), Name("PACKAGEINFO")));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->PackageName(), QStringLiteral("MyPackage"));

    // Written out and read again: the same bytes under the same kinds.
    TMemoryStream saved;
    // Writing leaves the stream at its end, so the position is reset before reading it back.
    TResourceModuleWriterRes().SaveToStream(module.get(), saved, {}, {});
    saved.SetPosition(0);
    auto again = TResourceModuleReaderRes().LoadFromStream(saved);
    for (int i = 0; i < resources.size(); ++i) {
        TCustomResourceItem* item = again->Find(Ord(RT_RCDATA), Name(resources[i].first.toLatin1()));
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->ClassType(), kinds[i]);
        EXPECT_EQ(Saved(*item), resources[i].second);
    }
}

TEST_F(PackageKinds, DamagedPackageInfoInAModuleStaysRawData)
{
    // Announces three required packages but holds one, so package-info decoding fails.
    const QByteArray damaged = TPackageInfoBytes().U32(0).U32(3).U8(0).Z("rtl").Bytes();
    TBytesStream res(RcDataResFile({{"PACKAGEINFO", damaged}}));
    // The capture has to exist before loading to catch the message logged during it.
    TLogCapture log;
    auto module = TResourceModuleReaderRes().LoadFromStream(res);
    ASSERT_EQ(module->Items()->Count(), 1);
    TCustomResourceItem* item = module->Items()->Items(0);
    // On a failed decode the module keeps the resource as a different kind instead of dropping it.
    EXPECT_EQ(qobject_cast<TDelphiPackageInfoResourceItem*>(item), nullptr);
    EXPECT_EQ(Saved(*item), damaged);
    EXPECT_TRUE(log.Messages().join('\n').contains(QStringLiteral("Premature end of data"))) << log.Messages().join('\n').toStdString();
}

TEST_F(PackageKinds, DecodedValuesArePublishedReadOnly)
{
    TDelphiPackageInfoResourceItem info(Name("PACKAGEINFO"));
    Load(info, FullPackageInfo());
    QStringList names;
    // Only properties declared by the package-info class itself are checked for being read-only;
    // inherited ones may be writable.
    for (const QMetaProperty& property : PublishedProperties(info.metaObject())) {
        names.append(QString::fromLatin1(property.name()));
        if (property.enclosingMetaObject() == &TDelphiPackageInfoResourceItem::staticMetaObject) {
            EXPECT_FALSE(property.isWritable()) << property.name();
        }
    }
    for (const char* name : {"Requires", "Contains", "PackageName", "PackageFlags"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;

    // The first unit is MainUnit, flags 0x11, shown as text with the flags joined by "|".
    TDelphiPackageInfoContainsItem* unit = info.Contains()->Items(0);
    const QMetaProperty flags = FindPublishedProperty(unit->metaObject(), "Flags");
    ASSERT_TRUE(flags.isValid());
    EXPECT_FALSE(flags.isWritable());
    EXPECT_EQ(PropertyValueToText(flags, flags.read(unit)), QStringLiteral("ufMain|ufImplicit"));

    TDelphiDVCLALResourceItem marker(Name("DVCLAL"));
    // Sixteen zero bytes are the right size but no known content, hence dlUnknown.
    Load(marker, QByteArray(16, '\0'));
    const QMetaProperty license = FindPublishedProperty(marker.metaObject(), "License");
    ASSERT_TRUE(license.isValid());
    EXPECT_EQ(PropertyValueToText(license, license.read(&marker)), QStringLiteral("dlUnknown"));
}

} // namespace package_resource_test
