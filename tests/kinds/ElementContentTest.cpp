// Menus, accelerator tables and dialogs answer for themselves, with no editor open: a change brought back
// to what was read unmarks the item and gives it the bytes read (its elements keep the symbols they are
// named by); a change that only looks the same (another symbol of the same value, a key's form lost and
// remade) stays a change. A menu command without an ID and an accelerator without a key cannot be written:
// a save stops, names it and writes nothing.
#include "ScriptUnits.h"

#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemMenu.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "../rccompiler/CompilerSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace element_content_test {

namespace {

const char* const Header = "#define IDD_FIND 100\n"
                           "#define IDC_TEXT 1001\n"
                           "#define IDR_MAIN 200\n"
                           "#define IDM_OPEN 201\n"
                           "#define IDM_LOAD 201\n"
                           "#define IDM_EXIT 202\n";

const char* const Script = "#include \"resource.h\"\n"
                           "LANGUAGE 9, 1\n"
                           "IDD_FIND DIALOG 0, 0, 200, 80\n"
                           "STYLE 0x80C80080\n"
                           "CAPTION \"Find\"\n"
                           "FONT 8, \"MS Shell Dlg\"\n"
                           "BEGIN\n"
                           "    LTEXT \"Find &what:\", -1, 4, 8, 40, 8\n"
                           "    EDITTEXT IDC_TEXT, 48, 6, 96, 12\n"
                           "END\n"
                           "IDR_MAIN MENU\n"
                           "BEGIN\n"
                           "    POPUP \"&File\"\n"
                           "    BEGIN\n"
                           "        MENUITEM \"&Open\", IDM_OPEN\n"
                           "        MENUITEM \"E&xit\", IDM_EXIT\n"
                           "    END\n"
                           "END\n"
                           "IDR_MAIN ACCELERATORS\n"
                           "BEGIN\n"
                           "    \"O\", IDM_OPEN, VIRTKEY, CONTROL\n"
                           "END\n"
                           "300 MENUEX\n"
                           "BEGIN\n"
                           "    MENUITEM \"&Plain\"\n"
                           "    MENUITEM \"\", 0, 0x800\n"
                           "    MENUITEM \"&Last\", 301\n"
                           "END\n";

class ElementContent : public ::testing::Test {
public:
    // Public: the cases' functions reach the item through the fixture.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InitializeScriptUnits();
        ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("resource.h")), Header));
        ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("app.rc")), Script));
    }
    // The project read afresh.
    void Load()
    {
        Module = TCustomResourceModule::LoadFromFile(Dir.filePath(QStringLiteral("app.rc")));
        ASSERT_NE(Module, nullptr);
    }
    void TearDown() override
    {
        Module.reset();
        FinalizeScriptUnits();
    }
    template <typename T>
    T* Item(int Name) const
    {
        for (TCustomResourceItem* item : *Module->Items())
            if (auto* found = qobject_cast<T*>(item); found && found->Name() == TResourceIdent::FromOrdinal(uint16_t(Name))) return found;
        return nullptr;
    }
    TMenuResourceItem* Menu() const { return Item<TMenuResourceItem>(200); }
    TResourceMenuItem* Open() const { return Menu()->Items()->Items(0)->Items()->Items(0); }
    TAcceleratorItem* Key() const { return Item<TAcceleratorResourceItem>(200)->Accelerators()->Items(0); }
    TDialogResourceItem* Dialog() const { return Item<TDialogResourceItem>(100); }
    // The message a save to a RES beside the script stops with; empty when it saves.
    QString SaveStops()
    {
        try {
            Module->SaveToFile(Dir.filePath(QStringLiteral("saved.res")));
        } catch (const Exception& e) {
            return e.Message();
        }
        return {};
    }

    QTemporaryDir Dir;
    std::unique_ptr<TCustomResourceModule> Module;
};

} // namespace

// Each change, then its reverse, made on the item as any road makes it (no editor open).
TEST_F(ElementContent, ChangedBackIsWhatWasReadAndOnlyThen)
{
    const struct {
        const char* Name;
        std::function<TCustomResourceItem*(ElementContent&)> Item;
        std::function<void(ElementContent&)> Change, Back;
        bool AsRead; // unmarked after Back, with the bytes read
    } cases[] = {
        {"a menu item's caption", [](ElementContent& t) { return t.Menu(); },
         [](ElementContent& t) { t.Open()->SetCaption(QStringLiteral("Other")); },
         [](ElementContent& t) { t.Open()->SetCaption(QStringLiteral("&Open")); }, true},
        {"a menu item checked, then not", [](ElementContent& t) { return t.Menu(); },
         [](ElementContent& t) { t.Open()->SetChecked(true); }, [](ElementContent& t) { t.Open()->SetChecked(false); }, true},
        {"a menu made extended, then standard", [](ElementContent& t) { return t.Menu(); },
         [](ElementContent& t) { t.Menu()->SetExtended(true); }, [](ElementContent& t) { t.Menu()->SetExtended(false); }, true},
        {"a menu item named by another symbol of its value", [](ElementContent& t) { return t.Menu(); },
         [](ElementContent& t) { t.Open()->ID()->SetIdentifier(QStringLiteral("IDM_LOAD")); }, [](ElementContent&) {}, false},
        {"a menu item's symbol changed, then given back", [](ElementContent& t) { return t.Menu(); },
         [](ElementContent& t) { t.Open()->ID()->SetIdentifier(QStringLiteral("IDM_LOAD")); },
         [](ElementContent& t) { t.Open()->ID()->SetIdentifier(QStringLiteral("IDM_OPEN")); }, true},
        {"an accelerator's key", [](ElementContent& t) { return t.Item<TAcceleratorResourceItem>(200); },
         [](ElementContent& t) { t.Key()->SetShortcut(TAccelerator(uint16_t(atVirtualKey | atCtrl | 'B'))); },
         [](ElementContent& t) { t.Key()->SetShortcut(TAccelerator(uint16_t(atVirtualKey | atCtrl | 'O'))); }, true},
        {"an accelerator made a character, then a virtual key (its Ctrl lost)",
         [](ElementContent& t) { return t.Item<TAcceleratorResourceItem>(200); },
         [](ElementContent& t) { t.Key()->SetAcceleratorType(atASCII); }, [](ElementContent& t) { t.Key()->SetAcceleratorType(atVirtual); },
         false},
        {"a dialog control's position", [](ElementContent& t) { return t.Dialog(); },
         [](ElementContent& t) { t.Dialog()->Items()->Items(1)->SetLeft(60); },
         [](ElementContent& t) { t.Dialog()->Items()->Items(1)->SetLeft(48); }, true},
        {"a dialog control's text", [](ElementContent& t) { return t.Dialog(); },
         [](ElementContent& t) { t.Dialog()->Items()->Items(0)->SetText(QStringLiteral("Look for:")); },
         [](ElementContent& t) { t.Dialog()->Items()->Items(0)->SetText(QStringLiteral("Find &what:")); }, true},
        {"a classic dialog's font made bold (the extended layout), then normal", [](ElementContent& t) { return t.Dialog(); },
         [](ElementContent& t) { t.Dialog()->Font()->SetWeight(700); }, [](ElementContent& t) { t.Dialog()->Font()->SetWeight(0); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Load();
        if (HasFatalFailure()) return;
        TCustomResourceItem* item = c.Item(*this);
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->HasLoadedData());
        const QByteArray read = item->DataBytes();
        c.Change(*this);
        EXPECT_TRUE(item->Modified());
        EXPECT_TRUE(Module->Modified());
        c.Back(*this);
        EXPECT_EQ(item->Modified(), !c.AsRead);
        EXPECT_EQ(Module->Modified(), !c.AsRead);
        if (c.AsRead) {
            EXPECT_EQ(item->DataBytes().toHex().toStdString(), read.toHex().toStdString());
        }
    }
}

// What a save cannot write stops it, named, before anything is written; what was read so stays writable.
TEST_F(ElementContent, IncompleteElementStopsSave)
{
    const struct {
        const char* Name;
        std::function<void(ElementContent&)> Change;
        const char* Stops; // empty: it saves
    } cases[] = {
        {"a menu command given no ID", [](ElementContent& t) { t.Open()->ID()->SetOrdinalValue(0); },
         "Menu IDR_MAIN cannot be written: the menu item \"&Open\" has no ID. Nothing was saved."},
        {"a new menu command given no ID",
         [](ElementContent& t) {
             TResourceMenuItem* entry = t.Menu()->Items()->Items(0)->Items()->Add();
             entry->SetCaption(QStringLiteral("&New"));
             entry->ID()->SetOrdinalValue(0);
         },
         "the menu item \"&New\" has no ID"},
        {"a pop-up and a separator, which take no ID",
         [](ElementContent& t) {
             TResourceMenuItems* file = t.Menu()->Items()->Items(0)->Items();
             file->Items(0)->SetCaption(QStringLiteral("&Load"));
             file->InsertSeparator(1);
         },
         ""},
        {"a command read without an ID, its menu changed elsewhere",
         [](ElementContent& t) { t.Item<TMenuResourceItem>(300)->Items()->Items(2)->SetCaption(QStringLiteral("&End")); }, ""},
        {"an accelerator given no key", [](ElementContent& t) { t.Key()->SetShortcut(TAccelerator(uint16_t(atVirtualKey))); },
         "Accelerator IDR_MAIN cannot be written: the accelerator of command IDM_OPEN has no key. Nothing was saved."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Load();
        if (HasFatalFailure()) return;
        c.Change(*this);
        const QString stops = SaveStops();
        if (*c.Stops) {
            EXPECT_TRUE(stops.contains(QString::fromLatin1(c.Stops))) << stops.toStdString();
            EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("saved.res"))));
            EXPECT_TRUE(Module->Modified());
        } else {
            EXPECT_TRUE(stops.isEmpty()) << stops.toStdString();
            EXPECT_TRUE(QFileInfo::exists(Dir.filePath(QStringLiteral("saved.res"))));
        }
        QFile::remove(Dir.filePath(QStringLiteral("saved.res")));
    }
}

} // namespace element_content_test
