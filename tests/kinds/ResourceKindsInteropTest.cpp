// wine's own modules hold real manifests, type libraries, an HTML page and more: every resource loads
// with every kind in place, and the resources of the types below get their own kinds.
#include "kinds/koIconEncoder.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemAnimatedIconCursor.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemDialogControls.h"
#include "kinds/koResourceItemDesignInfo.h"
#include "kinds/koResourceItemFont.h"
#include "kinds/koResourceItemHWB.h"
#include "kinds/koResourceItemHTML.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemImage.h"
#include "kinds/koResourceItemManifest.h"
#include "MenuTestSupport.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemMessageTable.h"
#include "kinds/koResourceItemPE.h"
#include "kinds/koResourceItemPNG.h"
#include "kinds/koResourceItemRcData.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemToolbar.h"
#include "kinds/koResourceItemTypelib.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "kinds/rcwriter/koResourceModuleRCAcceleratorWriter.h"
#include "kinds/rcwriter/koResourceModuleRCDesignInfoWriter.h"
#include "kinds/rcwriter/koResourceModuleRCDialogWriter.h"
#include "kinds/rcwriter/koResourceModuleRCMenuWriter.h"
#include "kinds/rcwriter/koResourceModuleRCStringTableWriter.h"
#include "kinds/rcwriter/koResourceModuleRCVersionInfoWriter.h"
#include "model/koResourceItemSymbols.h"
#include "model/koResourceModulePE.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/PEImage.h"
#include "platform/PeerTools.h"
#include "platform/WineModules.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <iostream>
#include <map>

namespace resource_kinds_interop_test {

using TUnit = void (*)();
// The kind units in start-up order, each with its finalizer.
const std::pair<TUnit, TUnit> KindUnits[] = {
    {koResourcesKinds_Initialize, koResourcesKinds_Finalize},
    {koResourceItemSymbols_Initialize, koResourceItemSymbols_Finalize},
    {koResourceItemImage_Initialize, koResourceItemImage_Finalize},
    {koResourceItemBitmap_Initialize, koResourceItemBitmap_Finalize},
    {koIconEncoder_Initialize, koIconEncoder_Finalize},
    {koResourceItemIconCursor_Initialize, koResourceItemIconCursor_Finalize},
    {koResourceItemAnimatedIconCursor_Initialize, koResourceItemAnimatedIconCursor_Finalize},
    {koResourceItemPNG_Initialize, koResourceItemPNG_Finalize},
    {koResourceItemDialog_Initialize, koResourceItemDialog_Finalize},
    {koResourceItemDialogControls_Initialize, koResourceItemDialogControls_Finalize},
    {koResourceItemMenu_Initialize, koResourceItemMenu_Finalize},
    {koResourceItemAccelerator_Initialize, koResourceItemAccelerator_Finalize},
    {koResourceItemMessageTable_Initialize, koResourceItemMessageTable_Finalize},
    {koResourceItemVersionInfo_Initialize, koResourceItemVersionInfo_Finalize},
    {koResourceItemRcData_Initialize, koResourceItemRcData_Finalize},
    {koResourceItemManifest_Initialize, koResourceItemManifest_Finalize},
    {koResourceItemHTML_Initialize, koResourceItemHTML_Finalize},
    {koResourceItemFont_Initialize, koResourceItemFont_Finalize},
    {koResourceItemTypelib_Initialize, koResourceItemTypelib_Finalize},
    {koResourceItemPE_Initialize, koResourceItemPE_Finalize},
    {koResourceItemToolbar_Initialize, koResourceItemToolbar_Finalize},
    {koResourceItemString_Initialize, koResourceItemString_Finalize},
    {koResourceItemDesignInfo_Initialize, koResourceItemDesignInfo_Finalize},
    {koResourceItemHWB_Initialize, koResourceItemHWB_Finalize},
    {koResourceModuleRes_Initialize, koResourceModuleRes_Finalize},
    {koResourceModulePE_Initialize, koResourceModulePE_Finalize},
    {koResourceModuleRC_Initialize, koResourceModuleRC_Finalize},
    {koResourceModuleRCDialogWriter_Initialize, koResourceModuleRCDialogWriter_Finalize},
    {koResourceModuleRCMenuWriter_Initialize, koResourceModuleRCMenuWriter_Finalize},
    {koResourceModuleRCAcceleratorWriter_Initialize, koResourceModuleRCAcceleratorWriter_Finalize},
    {koResourceModuleRCVersionInfoWriter_Initialize, koResourceModuleRCVersionInfoWriter_Finalize},
    {koResourceModuleRCStringTableWriter_Initialize, koResourceModuleRCStringTableWriter_Finalize},
    {koResourceModuleRCDesignInfoWriter_Initialize, koResourceModuleRCDesignInfoWriter_Finalize},
};

// The kind a resource of the type must get; the first row whose type matches and whose data starts with
// the prefix decides. Required rows must match at least one resource of the corpus.
struct TKindRow {
    // Compared with the item's ResourceType(); it may be an ordinal type or a named one such as
    // TYPELIB.
    TResourceIdent Type;
    // Checked against the bytes ItemBytes gives. An empty prefix skips the check, so the row
    // matches every resource of its type.
    QByteArray Prefix;
    // The class the item's ClassType() must be whenever this row is the one that decides.
    TResourceItemClass Kind;
    // When true, the test fails unless this row matched at least one resource over every module
    // read. Optional rows only print their count.
    bool Required;
};

// Row order matters. The RCDATA row with the MZ prefix stands before the RCDATA row without one,
// so data starting with MZ must be a PE item and never reaches the plain RCDATA row. Other RCDATA
// data falls through to that row.
std::vector<TKindRow> KindRows()
{
    // Shorthand that turns a numeric resource type into an identifier comparable with
    // ResourceType().
    const auto ord = [](uint16_t v) { return TResourceIdent::FromOrdinal(v); };
    return {
        {ord(RT_DIALOG), {}, TDialogResourceItem::ClassInfo(), true},
        {ord(RT_MENU), {}, TMenuResourceItem::ClassInfo(), true},
        {ord(RT_ACCELERATOR), {}, TAcceleratorResourceItem::ClassInfo(), true},
        {ord(RT_MESSAGETABLE), {}, TMessageTableResourceItem::ClassInfo(), true},
        {ord(RT_VERSION), {}, TVersionResourceItem::ClassInfo(), true},
        {ord(RT_MANIFEST), {}, TManifestResourceItem::ClassInfo(), true},
        {ord(RT_HTML), {}, THTMLResourceItem::ClassInfo(), true},
        {TResourceIdent(QStringLiteral("TYPELIB")), "MSFT", TTypeLibResourceItem::ClassInfo(), true},
        {ord(RT_FONT), {}, TFontResourceItem::ClassInfo(), false},
        {ord(RT_TOOLBAR), {}, TToolbarResourceItem::ClassInfo(), false},
        {ord(RT_RCDATA), "MZ", TPEResourceItem::ClassInfo(), false},
        {ord(RT_RCDATA), {}, TRcDataResourceItem::ClassInfo(), false},
    };
}

// The item serialized by its own SaveToStream into a fresh memory stream. It serves both the
// prefix checks and every byte comparison below.
QByteArray ItemBytes(TCustomResourceItem* item)
{
    TMemoryStream data;
    item->SaveToStream(data);
    return data.ToByteArray();
}

// Every test starts all kind units and finalizes them afterwards, so no registration outlives a
// test.
class ResourceKindsInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Runs each initializer in the array's order.
        for (const auto& unit : KindUnits) unit.first();
    }
    void TearDown() override
    {
        // Reverse iteration: the unit started last is finalized first.
        for (auto it = std::rbegin(KindUnits); it != std::rend(KindUnits); ++it) it->second();
    }
};

// Reads every PE file of the wine folder and tallies its resources by class. Each resource is
// checked against the first KindRows row that fits it, and each required row must fit somewhere.
TEST_F(ResourceKindsInterop, WineModulesGiveEveryResourceItsKind)
{
    // Without the modules there is nothing to read, so the test skips rather than fails.
    if (!HasWineModules()) GTEST_SKIP() << "wine's modules are not installed";
    const std::vector<TKindRow> rows = KindRows();
    // One counter per row, indexed like rows.
    std::vector<int> matched(rows.size(), 0);
    // A std::map keeps the class names sorted, so the printed summary comes out in a stable order.
    std::map<QString, int> perKind;
    int modules = 0;
    const QDir folder(WineModulesFolder());
    // Files only, sorted by name, so the modules are visited in a repeatable order.
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        const QString path = folder.filePath(name);
        {
            // The inner scope closes the file before the PE reader opens the same path.
            QFile file(path);
            // IsPEImage sees only the first 4096 bytes. A file that fails to open or is not a PE
            // image is skipped silently and not counted.
            if (!file.open(QIODevice::ReadOnly) || !TPEImage::IsPEImage(file.read(4096))) continue;
        }
        std::unique_ptr<TCustomResourceModule> module;
        // A reader exception becomes a non-fatal failure naming the module, and the loop moves on
        // to the next file.
        try {
            module = TResourceModuleReaderPE().LoadFromFile(path);
        } catch (const Exception& e) {
            ADD_FAILURE() << name.toStdString() << ": " << e.Message().toStdString();
            continue;
        }
        // Counts only the modules that loaded.
        ++modules;
        for (TCustomResourceItem* item : *module->Items()) {
            // Every item is tallied by class, whether or not a row covers its type.
            ++perKind[item->ClassType()->ClassName()];
            // The first row whose type and prefix both fit decides. The break keeps later rows
            // from seeing the item, so at most one counter rises per item.
            for (size_t r = 0; r < rows.size(); ++r) {
                if (item->ResourceType() != rows[r].Type) continue;
                // The item is serialized only for a row with a prefix. A TYPELIB item whose bytes
                // start with MSFT fits its row; one without them fits no row and goes unchecked.
                if (!rows[r].Prefix.isEmpty() && !ItemBytes(item).startsWith(rows[r].Prefix)) continue;
                ++matched[r];
                // The message names the module, the type, the resource name and the class it
                // actually got.
                EXPECT_EQ(item->ClassType(), rows[r].Kind)
                    << name.toStdString() << " " << ResourceIdentToString(item->ResourceType()).toStdString() << " "
                    << ResourceIdentToString(item->Name()).toStdString() << " is " << item->ClassType()->ClassName().toStdString();
                break;
            }
        }
    }
    // The summary is printed even when checks fail, to show what the corpus held.
    std::cout << modules << " modules; resources per kind:\n";
    for (const auto& [kind, count] : perKind) std::cout << "  " << kind.toStdString() << ": " << count << "\n";
    for (size_t r = 0; r < rows.size(); ++r) {
        std::cout << "  " << ResourceIdentToString(rows[r].Type).toStdString() << " " << rows[r].Prefix.toStdString()
                  << " -> " << rows[r].Kind->ClassName().toStdString() << ": " << matched[r] << "\n";
        // Only required rows fail on a zero count; the optional ones (fonts, toolbars, RCDATA)
        // just report it.
        if (rows[r].Required) {
            EXPECT_GT(matched[r], 0) << rows[r].Kind->ClassName().toStdString();
        }
    }
}

// Every resource a module shows, as type, name and language with its bytes. A script numbers icon and
// cursor images anew, so they count as part of their group: the group's bytes without the image
// numbers, then its images' bytes. Compilers write a cursor group's height doubled, as the image's
// bitmap header has it, so that field is left out too.
std::map<QString, QByteArray> ShownResources(TCustomResourceModule& Module)
{
    // Keyed by type, name and language, so two modules compare resource by resource.
    std::map<QString, QByteArray> resources;
    for (TCustomResourceItem* item : *Module.Items()) {
        // Hidden, internal and design items play no part in the comparison.
        if (item->Hidden() || item->Internal() || item->Design()) continue;
        const bool image = item->ResourceType() == TResourceIdent::FromOrdinal(RT_ICON) ||
                           item->ResourceType() == TResourceIdent::FromOrdinal(RT_CURSOR);
        const bool group = item->ResourceType() == TResourceIdent::FromOrdinal(RT_GROUP_ICON) ||
                           item->ResourceType() == TResourceIdent::FromOrdinal(RT_GROUP_CURSOR);
        // An icon or cursor image with a parent is counted under its group below. An image without
        // a parent stands as a resource of its own.
        if (image && item->Parent()) continue;
        QByteArray bytes = ItemBytes(item);
        // Menus are compared without their end padding, trimmed according to whether the menu is
        // extended.
        if (auto* menu = qobject_cast<TMenuResourceItem*>(item)) bytes = WithoutEndPadding(bytes, menu->Extended());
        if (group) {
            const bool cursors = item->ResourceType() == TResourceIdent::FromOrdinal(RT_GROUP_CURSOR);
            // A group is a 6-byte header followed by 14-byte entries, and the loop stops before
            // any partial entry. For 34 bytes, entries start at 6 and 20, and the next start, 34,
            // ends the loop.
            for (qsizetype entry = 6; entry + 14 <= bytes.size(); entry += 14) {
                // Bytes 12 and 13 of an entry are the image number a script renumbers, so they are
                // zeroed on both sides.
                bytes[entry + 12] = bytes[entry + 13] = 0;
                // Bytes 2 and 3 of a cursor entry hold the height that compilers write doubled, so
                // they are zeroed as well.
                if (cursors) bytes[entry + 2] = bytes[entry + 3] = 0;
            }
            // The group's images are appended in child order, so a changed image shows up as a
            // change to its group.
            for (int i = 0; i < item->Items()->Count(); ++i) bytes += ItemBytes(item->Items()->Items(i));
        }
        // The language is written as four lowercase hex digits: 1033 gives 0409.
        const QString key = QStringLiteral("%1 %2 %3")
                                .arg(ResourceIdentToString(item->ResourceType()), ResourceIdentToString(item->Name()))
                                .arg(item->Language(), 4, 16, QLatin1Char('0'));
        // A later item with the same key replaces an earlier one.
        resources[key] = bytes;
    }
    return resources;
}

// A module saved as a script by our writer and opened again through our compiler shows the same
// resources, byte for byte, in both encodings of the script.
TEST_F(ResourceKindsInterop, WineModulesComeBackThroughOurCompiler)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine's modules are not installed";
    // Each module makes one round trip per script encoding.
    for (const char* name : {"notepad.exe", "comctl32.dll", "regedit.exe", "wordpad.exe", "shell32.dll", "user32.dll", "comdlg32.dll", "winecfg.exe"}) {
        for (const char* encoding : {"ASCII", "Unicode"}) {
            // Labels every failure of this pass with its module and encoding.
            SCOPED_TRACE(std::string(name) + " as " + encoding);
            const std::unique_ptr<TCustomResourceModule> module =
                TCustomResourceModule::LoadFromFile(QDir(WineModulesFolder()).filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(module);
            // A fresh folder per pass, so one encoding's script is never read back by the other
            // pass.
            QTemporaryDir dir;
            ASSERT_TRUE(dir.isValid());
            const QString script = dir.filePath(QStringLiteral("module.rc"));
            std::unique_ptr<TCustomResourceModule> again;
            // A writer or loader exception ends this pass with a fatal failure carrying its
            // message.
            try {
                TResourceModuleWriterRC().SaveToFile(module.get(), script, QString::fromLatin1(encoding));
                // The script is loaded through the same LoadFromFile entry point that read the
                // module.
                again = TCustomResourceModule::LoadFromFile(script);
            } catch (const Exception& e) {
                FAIL() << e.Message().toStdString();
            }
            ASSERT_TRUE(again);
            const std::map<QString, QByteArray> expected = ShownResources(*module);
            const std::map<QString, QByteArray> actual = ShownResources(*again);
            // Only the first five differing resources get a detailed report, but every difference
            // is counted.
            int differences = 0;
            for (const auto& [key, bytes] : expected) {
                const auto found = actual.find(key);
                if (found == actual.end())
                    ADD_FAILURE() << key.toStdString() << " is missing";
                else if (found->second != bytes && ++differences <= 5) {
                    // Finds the first byte that differs. Up to 32 bytes from there are then
                    // printed in hex, the reloaded bytes before the original ones.
                    qsizetype at = 0;
                    while (at < bytes.size() && at < found->second.size() && bytes[at] == found->second[at]) ++at;
                    ADD_FAILURE() << key.toStdString() << " differs from byte " << at << " of " << bytes.size() << ": "
                                  << found->second.mid(at, 32).toHex(' ').toStdString() << " instead of "
                                  << bytes.mid(at, 32).toHex(' ').toStdString();
                }
            }
            // A resource that exists only after the round trip is also a failure.
            for (const auto& entry : actual)
                if (!expected.count(entry.first)) ADD_FAILURE() << entry.first.toStdString() << " was added";
            EXPECT_EQ(differences, 0);
        }
    }
}

// Type, name and language of a resource as text, with its bytes.
using TResourceList = std::map<QString, QByteArray>;

// Builds the same key format as ShownResources, from the raw type and name.
QString ResourceKey(const QString& type, const QString& name, int language)
{
    return QStringLiteral("%1 %2 %3").arg(ResourceIdentToString(type), ResourceIdentToString(name)).arg(language, 4, 16, QLatin1Char('0'));
}

// An unreadable file yields empty bytes rather than an error.
QByteArray FileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Resources as the PE layer reads them, with no kind involved. A later duplicate key overwrites an
// earlier one.
TResourceList PEResources(const QString& path)
{
    TResourceList result;
    for (const TPEResource& r : TPEImage(FileBytes(path)).Resources()) result[ResourceKey(r.Type, r.Name, r.Language)] = r.Data;
    return result;
}

// The records of a RES file, read without the reader under test: every header field but the sizes, and the data.
TResourceList ResRecords(const QByteArray& file)
{
    TResourceList result;
    // Little-endian readers at absolute offsets into the file.
    const auto word = [&](qsizetype at) { return qFromLittleEndian<uint16_t>(file.constData() + at); };
    const auto dword = [&](qsizetype at) { return qFromLittleEndian<uint32_t>(file.constData() + at); };
    // Reads a type or name field and moves past it. A 0xFFFF marker plus an ordinal word takes 4
    // bytes; otherwise UTF-16 characters run up to a zero word, which is skipped too.
    const auto ident = [&](qsizetype& at) {
        QString text;
        if (word(at) == 0xFFFF) {
            text = TResourceIdent::FromOrdinal(word(at + 2));
            at += 4;
            return text;
        }
        for (; word(at) != 0; at += 2) text += QChar(word(at));
        at += 2;
        return text;
    };
    // The first 32 bytes are the empty record a RES file opens with, so reading starts after them.
    // A record needs at least its two size fields.
    for (qsizetype pos = 32; pos + 8 <= file.size();) {
        // Each record opens with its data size and then its header size, both in bytes.
        const uint32_t dataSize = dword(pos), headerSize = dword(pos + 4);
        qsizetype at = pos + 8;
        const QString type = ident(at);
        const QString name = ident(at);
        // The header ends in 16 fixed bytes: a DWORD data version, a WORD of memory flags, the
        // WORD language, then a DWORD version and DWORD characteristics. Counting back from the
        // header's end skips any alignment padding after the name, and the language sits 6 bytes
        // in.
        const qsizetype fixed = pos + headerSize - 16;
        // Those 16 bytes are kept ahead of the data, so a changed flag, version or characteristic
        // counts as a difference. The two sizes stay out.
        result[ResourceKey(type, name, word(fixed + 6))] = file.mid(fixed, 16) + file.mid(pos + headerSize, dataSize);
        // The next record starts on a 4-byte boundary. For pos 32, header 32 and data 5, the sum
        // 69 rounds up to 72.
        pos = (pos + headerSize + dataSize + 3) & ~qsizetype(3);
    }
    return result;
}

// Every resource of expected is in actual with the same bytes; failures name the first few that differ.
void ExpectSameResources(const TResourceList& expected, const TResourceList& actual)
{
    // A size mismatch also catches resources the actual side added.
    EXPECT_EQ(expected.size(), actual.size());
    int differences = 0;
    for (const auto& [key, bytes] : expected) {
        const auto found = actual.find(key);
        if (found == actual.end())
            ADD_FAILURE() << key.toStdString() << " is missing";
        else if (found->second != bytes && ++differences <= 5)
            ADD_FAILURE() << key.toStdString() << " differs: " << found->second.size() << " bytes instead of "
                          << bytes.size();
    }
    EXPECT_EQ(differences, 0);
}

// The files wrestool extracts from a module, by name.
std::map<QString, QByteArray> Extracted(const QString& wrestool, const QString& module, const QString& folder)
{
    // Makes sure the target folder exists before wrestool writes into it.
    QDir().mkpath(folder);
    // The tool's exit status is not looked at; only the files it leaves behind are compared.
    RunPeerTool(wrestool, {QStringLiteral("-x"), QStringLiteral("--raw"), QStringLiteral("-o"), folder, module});
    std::map<QString, QByteArray> files;
    // Subfolders are walked too. Keys are paths relative to the folder, so two extractions made
    // into different folders compare by name.
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[QDir(folder).relativeFilePath(path)] = FileBytes(path);
    }
    return files;
}

// A module saved unchanged holds every resource with the bytes it was read with, whatever its kind (dialogs,
// menus and version information would be encoded in other layouts): our PE layer and wrestool read the same
// resources from the saved module as from the original.
TEST_F(ResourceKindsInterop, WineModulesSavedUnchangedKeepEveryResourceByteForByte)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine's modules are not installed";
    // An empty path means wrestool was not found. The PE comparison still runs and only the
    // wrestool half is skipped.
    const QString wrestool = FindPeerTool(QStringLiteral("wrestool"));
    for (const char* name : {"shell32.dll", "comctl32.dll", "user32.dll", "notepad.exe", "comdlg32.dll", "winecfg.exe"}) {
        SCOPED_TRACE(name);
        const QString source = QDir(WineModulesFolder()).filePath(QString::fromLatin1(name));
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString saved = dir.filePath(QString::fromLatin1(name));
        const std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(source);
        ASSERT_TRUE(module);
        // Saved with no edit made.
        module->SaveToFile(saved);
        // Both sides are read by the PE layer, so every resource must keep its exact key and
        // bytes.
        ExpectSameResources(PEResources(source), PEResources(saved));
        if (wrestool.isEmpty()) continue;
        const auto original = Extracted(wrestool, source, dir.filePath(QStringLiteral("original")));
        // An empty extraction would make the equality below hold trivially.
        EXPECT_FALSE(original.empty());
        EXPECT_TRUE(original == Extracted(wrestool, saved, dir.filePath(QStringLiteral("saved"))));
    }
}

// A RES file compiled by windres, with version information whose values are empty, saved unchanged: every
// record comes back with its header fields and its bytes.
TEST_F(ResourceKindsInterop, ResFilesSavedUnchangedKeepEveryRecordByteForByte)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString script = dir.filePath(QStringLiteral("t.rc"));
    QFile file(script);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Empty VALUE strings stand beside a non-empty one, so zero-length values are among the data
    // that must survive the save.
    file.write(R"(LANGUAGE 9, 1
1 VERSIONINFO
FILEVERSION 1,2,3,4
BEGIN
  BLOCK "StringFileInfo"
  BEGIN
    BLOCK "040904b0"
    BEGIN
      VALUE "Comments", ""
      VALUE "CompanyName", "Kestovar"
      VALUE "LegalTrademarks", ""
    END
  END
  BLOCK "VarFileInfo"
  BEGIN
    VALUE "Translation", 0x409, 1200
  END
END
2 DIALOG 0, 0, 100, 50
STYLE 0x80C80000
CAPTION "Standard"
FONT 8, "MS Shell Dlg"
BEGIN
  DEFPUSHBUTTON "OK", 1, 10, 10, 40, 14
  LTEXT "Text", -1, 10, 30, 80, 8
END
3 MENU
BEGIN
  POPUP "&File"
  BEGIN
    MENUITEM "&Open", 100
    MENUITEM SEPARATOR
    MENUITEM "E&xit", 101
  END
END
STRINGTABLE
BEGIN
  1 "one"
  17 "seventeen"
END
4 ACCELERATORS
BEGIN
  "A", 100, VIRTKEY, CONTROL
END
)");
    file.close();
    const QString res = dir.filePath(QStringLiteral("t.res"));
    // windres compiles the script into the RES file the module then loads.
    const TPeerToolResult compiled = RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, script, res));
    ASSERT_TRUE(compiled.Ok()) << compiled.Describe().toStdString();
    const std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(res);
    ASSERT_TRUE(module);
    const QString saved = dir.filePath(QStringLiteral("saved.res"));
    module->SaveToFile(saved);
    // Both files are read by ResRecords rather than the module reader, so header fields and data
    // are compared independently of the code under test.
    ExpectSameResources(ResRecords(FileBytes(res)), ResRecords(FileBytes(saved)));
}

// A dialog, a menu and version information the user changed are encoded anew and read back with the change;
// the resources around them keep their bytes.
TEST_F(ResourceKindsInterop, ChangedDialogMenuAndVersionAreEncodedAnew)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine's modules are not installed";
    const QString source = QDir(WineModulesFolder()).filePath(QStringLiteral("user32.dll"));
    const std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(source);
    ASSERT_TRUE(module);
    // Found by type alone. Each of the three must exist and have the expected kind before anything
    // is edited.
    auto* dialog = qobject_cast<TDialogResourceItem*>(module->Find(TResourceIdent::FromOrdinal(RT_DIALOG)));
    auto* menu = qobject_cast<TMenuResourceItem*>(module->Find(TResourceIdent::FromOrdinal(RT_MENU)));
    auto* version = qobject_cast<TVersionResourceItem*>(module->Find(TResourceIdent::FromOrdinal(RT_VERSION)));
    ASSERT_TRUE(dialog && menu && version);
    // The edits below need a first menu entry and a first version string.
    ASSERT_GT(menu->Items()->Count(), 0);
    ASSERT_GT(version->Strings()->Count(), 0);
    // The keys are taken before the save, to pick these resources out of the PE lists afterwards.
    const QString dialogKey = ResourceKey(dialog->ResourceType(), dialog->Name(), dialog->Language());
    const QString menuKey = ResourceKey(menu->ResourceType(), menu->Name(), menu->Language());
    const QString versionKey = ResourceKey(version->ResourceType(), version->Name(), version->Language());

    dialog->SetCaption(QStringLiteral("A changed caption"));
    menu->Items()->Items(0)->SetText(QStringLiteral("&Changed"));
    // The key and translation are kept so that the string can be found again after it is deleted
    // and re-added.
    const TVersionInfoString* first = version->Strings()->Items(0);
    const QString key = first->Key();
    const uint32_t translation = first->Translation();
    // The value changes by deleting the string and adding it again under the same key and
    // translation.
    version->Strings()->Delete(0);
    version->Strings()->Add(key, QStringLiteral("A changed value"), translation);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString saved = dir.filePath(QStringLiteral("user32.dll"));
    module->SaveToFile(saved);
    TResourceList before = PEResources(source);
    TResourceList after = PEResources(saved);
    // Each edited resource must exist after the save with bytes unlike before. It is then dropped
    // from both lists, so every other resource is compared exactly.
    for (const QString& changed : {dialogKey, menuKey, versionKey}) {
        SCOPED_TRACE(changed.toStdString());
        ASSERT_TRUE(after.count(changed));
        EXPECT_NE(after[changed], before[changed]);
        before.erase(changed);
        after.erase(changed);
    }
    ExpectSameResources(before, after);

    const std::unique_ptr<TCustomResourceModule> again = TCustomResourceModule::LoadFromFile(saved);
    ASSERT_TRUE(again);
    // Looking up by type, name and language reaches the very resources that were edited, not just
    // any of their type.
    auto* dialogAgain = qobject_cast<TDialogResourceItem*>(again->Find(dialog->ResourceType(), dialog->Name(), dialog->Language()));
    auto* menuAgain = qobject_cast<TMenuResourceItem*>(again->Find(menu->ResourceType(), menu->Name(), menu->Language()));
    auto* versionAgain = qobject_cast<TVersionResourceItem*>(again->Find(version->ResourceType(), version->Name(), version->Language()));
    ASSERT_TRUE(dialogAgain && menuAgain && versionAgain);
    EXPECT_EQ(dialogAgain->Caption(), QStringLiteral("A changed caption"));
    EXPECT_EQ(menuAgain->Items()->Items(0)->Text(), QStringLiteral("&Changed"));
    // Looked up by key and translation, since the re-added string need not keep its place in the
    // list.
    const int index = versionAgain->Strings()->IndexOf(key, translation);
    ASSERT_GE(index, 0);
    EXPECT_EQ(versionAgain->Strings()->Items(index)->Value(), QStringLiteral("A changed value"));
}

} // namespace resource_kinds_interop_test
