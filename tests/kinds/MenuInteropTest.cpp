// Menus of real modules and menus compiled by a real resource compiler.
#include "MenuTestSupport.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/rcwriter/koResourceModuleRCMenuWriter.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "platform/PeerTools.h"
#include "platform/WineModules.h"
#include "model/OrdinalIdent.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds the trace label for one resource as its module, a space and the resource name as text, so
// each failure names the menu it came from.
std::string Where(const TWineResource& r)
{
    return QString(r.Module + QLatin1Char(' ') + ResourceIdentToText(TResourceIdent(r.Resource.Name))).toStdString();
}
} // namespace

// Every menu of wine's modules loads; extended ones save back byte for byte, standard ones as standard
// templates byte for byte where every entry fits one, else as extended ones that read back the same.
TEST(MenuInterop, WineMenusLoadAndSaveBack)
{
    // Without wine64 there are no modules to read, so the whole test is skipped rather than
    // failed.
    if (!HasWineModules()) GTEST_SKIP() << "wine64 is not installed";
    // Collects every menu resource found in wine's modules; each carries its module, its name and
    // its raw bytes.
    const QList<TWineResource> resources = WineResources({RT_MENU});
    int standard = 0, extended = 0;
    for (const TWineResource& r : resources) {
        SCOPED_TRACE(Where(r));
        const QByteArray& data = r.Resource.Data;
        std::unique_ptr<TMenuResourceItem> menu;
        // A menu that throws while loading is recorded as a failure and the loop moves on, so one
        // bad menu does not hide the rest.
        try {
            menu = LoadMenu(data);
        } catch (const Exception& e) {
            ADD_FAILURE() << e.Message().toStdString();
            continue;
        }
        const QByteArray saved = SaveMenu(menu.get());
        // Bytes are compared as spaced hex strings, so a mismatch shows which bytes differ.
        if (menu->Extended()) {
            ++extended;
            EXPECT_EQ(saved.toHex(' ').toStdString(), data.toHex(' ').toStdString());
        } else {
            ++standard;
            // The saved bytes are loaded again: when the menu writes a standard template the
            // reload must be standard and equal the original bytes; otherwise it comes back
            // extended and only its dump must match.
            const auto again = LoadMenu(saved);
            EXPECT_EQ(again->Extended(), !menu->WritesStandardTemplate());
            if (menu->WritesStandardTemplate()) EXPECT_EQ(saved.toHex(' ').toStdString(), data.toHex(' ').toStdString());
            EXPECT_EQ(DumpMenu(again.get()).toStdString(), DumpMenu(menu.get()).toStdString());
        }
    }
    // Both counts must be positive, so both the extended path and the standard path were actually
    // exercised.
    EXPECT_GT(standard, 0);
    EXPECT_GT(extended, 0);
}

namespace {
// Registers the kinds, the menu kind, the RES and RC module formats and the RC menu writer, then
// tears them down in reverse order.
class MenuCompilerInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemMenu_Initialize();
        koResourceModuleRes_Initialize();
        koResourceModuleRC_Initialize();
        koResourceModuleRCMenuWriter_Initialize();
        Module.SetDeferDefaultSymbols(true);
    }
    void TearDown() override
    {
        koResourceModuleRCMenuWriter_Finalize();
        koResourceModuleRC_Finalize();
        koResourceModuleRes_Finalize();
        koResourceItemMenu_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }
    // The menu joins the module's item list first, then gets language 0x0409, and only then does
    // the callback fill its top-level items.
    TMenuResourceItem* AddMenu(const TResourceIdent& name, const std::function<void(TResourceMenuItems*)>& build)
    {
        auto* menu = new TMenuResourceItem(name);
        Module.Items()->Add(menu);
        menu->SetLanguage(0x0409);
        build(menu->Items());
        return menu;
    }
    TResourceModule Module;
};

// Appends one entry and sets its type, state, text and ordinal ID; type, state and ID default to
// zero.
TResourceMenuItem* Add(TResourceMenuItems* items, const QString& text, uint16_t id = 0, uint32_t type = 0,
                       uint32_t state = 0)
{
    TResourceMenuItem* item = items->Add();
    item->SetMenuType(type);
    item->SetState(state);
    item->SetText(text);
    item->ID()->SetOrdinalValue(id);
    return item;
}
} // namespace

// Module -> script -> windres -> RES -> module: every menu comes back as it was, except for the menu's
// own help ID, which a script cannot hold. windres writes a standard template for a menu that needs
// nothing of the extended one (menu 3), which reads as the same menu. (llvm-rc 14 has no MENUEX.)
TEST_F(MenuCompilerInterop, WindresCompilesTheScriptBack)
{
    // Needs the mingw windres compiler, found under the name given as the second argument.
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    // A plain menu: one popup holding an item with a symbolic identifier, a separator and an item
    // with state 0x3.
    AddMenu(TResourceIdent("IDR_MAIN"), [](TResourceMenuItems* items) {
        TResourceMenuItem* file = Add(items, "File");
        Add(file->Items(), "Open\tCtrl+O", 101)->ID()->SetIdentifier("IDM_OPEN");
        file->Items()->Add()->SetSeparator(true);
        Add(file->Items(), "Exit", 102, 0, 0x3);
    });
    // Covers help IDs, nesting three levels deep, a 0xFFFF ID, empty text, quotes and a backslash
    // that the script must escape, non-Latin text, an empty popup and a separator with a state.
    AddMenu(Ord(2), [](TResourceMenuItems* items) {
        TResourceMenuItem* popup = Add(items, "Popup with help", 7, 0x40, 0x8);
        popup->HelpID()->SetOrdinalValue(0x80020007);
        TResourceMenuItem* deeper = Add(popup->Items(), "Deeper", 0, 0x4000);
        deeper->HelpID()->SetOrdinalValue(12);
        TResourceMenuItem* deepest = Add(deeper->Items(), "Deepest");
        Add(deepest->Items(), "Leaf", 0xFFFF, 0x200, 0x1000);
        Add(deeper->Items(), "", 3);
        Add(popup->Items(), "Bar break", 4, 0x20);
        Add(popup->Items(), "Owner drawn, right order", 5, 0x100 | 0x2000);
        Add(items, "Quotes \"and\" back\\slash", 6);
        Add(items, QString::fromUtf8("Caf\xC3\xA9 \xD0\x96 \xE6\x97\xA5"), 8);
        Add(items, "Empty popup", 9)->Items();
        TResourceMenuItem* separator = Add(items, "-", 0, 0, 0);
        separator->SetState(0x3); // a separator keeps its state
    });
    // Menu 3 has a single plain entry, the one windres writes as a standard template.
    AddMenu(Ord(3), [](TResourceMenuItems* items) { Add(items, "Alone"); });
    // Every menu gets its own help ID 0x55, which a script cannot hold.
    for (TCustomResourceItem* item : *Module.Items())
        if (auto* menu = qobject_cast<TMenuResourceItem*>(item)) menu->SetHelpID(0x55);

    // Expected dumps are taken before the script is written, each prefixed by the menu's name so
    // the two sides can be paired after sorting.
    QStringList expected;
    for (TCustomResourceItem* item : *Module.Items())
        expected << ResourceIdentToText(item->Name()) + QLatin1Char(':') +
                        DumpMenu(qobject_cast<TMenuResourceItem*>(item), false);

    const QString script = dir.filePath("menus.rc");
    TResourceModuleWriterRC writer;
    writer.SetSymbolicValues(false);
    writer.SaveToFile(&Module, script, QString());
    const QString res = dir.filePath("menus.res");
    const TPeerToolResult run =
        RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, script, res), 60000, dir.path());
    // The script is read before checking the run, so a compiler failure can print it.
    QFile scriptFile(script);
    ASSERT_TRUE(scriptFile.open(QIODevice::ReadOnly));
    const std::string scriptText = scriptFile.readAll().toStdString();
    ASSERT_TRUE(run.Ok()) << run.Describe().toStdString() << "\n" << scriptText;

    // The RES file windres wrote is loaded back as a module; a null result stops the test.
    std::unique_ptr<TCustomResourceModule> compiled = TCustomResourceModule::LoadFromFile(res);
    ASSERT_NE(compiled, nullptr);
    QStringList actual;
    for (TCustomResourceItem* item : *compiled->Items()) {
        auto* menu = qobject_cast<TMenuResourceItem*>(item);
        // Anything other than a menu in the compiled module stops the test with that item's name.
        ASSERT_NE(menu, nullptr) << ResourceIdentToText(item->Name()).toStdString();
        actual << ResourceIdentToText(item->Name()) + QLatin1Char(':') + DumpMenu(menu, false);
    }
    // The compiled module lists its items in resource order.
    actual.sort();
    expected.sort();
    // Dumps are joined with blank lines into one string, so a mismatch shows as one readable diff
    // followed by the script.
    EXPECT_EQ(actual.join(QStringLiteral("\n\n")).toStdString(), expected.join(QStringLiteral("\n\n")).toStdString())
        << scriptText;
}
