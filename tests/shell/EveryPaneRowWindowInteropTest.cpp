// Every row of the Properties pane double-clicked, then Esc, in the real docked main window. A RES made
// by windres holds one item of each kind that has rows to edit: a dialog with a control of each class, a
// menu, an accelerator table, a toolbar, an icon, a cursor, a bitmap, strings, a version and a manifest.
// Each item's editor is docked as a click in the tree docks it, and each element the pane shows (the
// item, a dialog's controls, a menu's entries, the entries of a table or a toolbar as the list window of
// its collection row shows them, an icon's or a cursor's image) gets a double-click on the value of every
// row, at the row's place on the pane. A double-click never changes what the element is; Esc right after
// gives back the value before, so the item is unmarked and holds the bytes read, and Ctrl+S writes the
// RES read, record by record.
#include "DialogEditorWindowTesting.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "../views/MenuTesting.h"

#include "bitmapeditor/koBitmapEditorAPI.h"
#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmaptools/tools/koBitmapEditorToolPen.h"
#include "designer/koDesignDialogs.h"
#include "editors/koAtelierBitmap.h"
#include "editors/koAtelierManifest.h"
#include "editors/koAtelierMenu.h"
#include "editors/koAtelierStrings.h"
#include "editors/koAtelierVersion.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemDialogControls.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemToolbar.h"
#include "views/koResourceViewAccelerator.h"
#include "views/koResourceViewMenu.h"
#include "views/koResourceViewMenuBar.h"
#include "views/koResourceViewToolbar.h"

#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

// Its own names: the test files of a folder compile together.
namespace every_pane_row_test {

namespace {

const char* const Script = R"(#include <windows.h>
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
100 DIALOGEX 0, 0, 220, 120
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Every control"
FONT 8, "MS Shell Dlg"
BEGIN
    DEFPUSHBUTTON "OK", IDOK, 160, 6, 50, 14
    AUTOCHECKBOX "Check", 1001, 4, 4, 60, 10
    LTEXT "Label", -1, 4, 18, 40, 8
    EDITTEXT 1002, 48, 18, 60, 12, ES_AUTOHSCROLL
    COMBOBOX 1003, 4, 34, 96, 60, CBS_DROPDOWNLIST | WS_VSCROLL
    LISTBOX 1004, 110, 34, 60, 30, LBS_NOTIFY | WS_VSCROLL
    SCROLLBAR 1005, 4, 84, 100, 10
    CONTROL "", 1006, "msctls_progress32", WS_BORDER, 4, 100, 100, 10
END
200 MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open\tCtrl+O", 201
        MENUITEM SEPARATOR
        MENUITEM "E&xit", 202
    END
END
10 ACCELERATORS
BEGIN
    "A", 101, VIRTKEY, CONTROL, SHIFT
    "b", 102
END
1 241
BEGIN
    1, 16, 15, 3, 101, 0, 102
END
1 BITMAP "tool.bmp"
1 ICON "app.ico"
1 CURSOR "arrow.cur"
STRINGTABLE
BEGIN
    1 "first"
END
1 VERSIONINFO
FILEVERSION 1,0,0,0
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904B0"
        BEGIN
            VALUE "CompanyName", "Company"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x409, 1200
    END
END
1 24 "app.manifest"
)";

const char* const Manifest = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="Test.App" version="1.0.0.0"/>
</assembly>
)";

void Put(QByteArray& Bytes, uint32_t Value, int Size)
{
    for (int i = 0; i < Size; ++i) Bytes.append(char((Value >> (8 * i)) & 0xFF));
}

// A 32 x 15 24-bit bitmap file: the images of two toolbar buttons.
QByteArray BitmapFile()
{
    const int pixels = 32 * 15 * 3;
    QByteArray bytes("BM");
    for (uint32_t value : {uint32_t(14 + 40 + pixels), 0u, uint32_t(14 + 40)}) Put(bytes, value, 4);
    for (uint32_t value : {40u, 32u, 15u}) Put(bytes, value, 4);
    Put(bytes, 1, 2);
    Put(bytes, 24, 2);
    for (uint32_t value : {0u, uint32_t(pixels), 0u, 0u, 0u, 0u}) Put(bytes, value, 4);
    for (int i = 0; i < pixels; ++i) bytes.append(char(i * 7));
    return bytes;
}

// A file of one 16 x 16 32-bit image: an icon (Type 1) or a cursor (Type 2, its hot spot at 3, 5).
QByteArray PictureFile(uint16_t Type)
{
    const int pixels = 16 * 16 * 4, mask = 16 * 4;
    QByteArray bytes;
    for (uint32_t value : {0u, uint32_t(Type), 1u}) Put(bytes, value, 2);
    for (uint32_t value : {16u, 16u, 0u, 0u}) Put(bytes, value, 1);
    Put(bytes, Type == 1 ? 1 : 3, 2);
    Put(bytes, Type == 1 ? 32 : 5, 2);
    Put(bytes, 40 + pixels + mask, 4);
    Put(bytes, 22, 4);
    for (uint32_t value : {40u, 16u, 32u}) Put(bytes, value, 4);
    Put(bytes, 1, 2);
    Put(bytes, 32, 2);
    for (uint32_t value : {0u, uint32_t(pixels + mask), 0u, 0u, 0u, 0u}) Put(bytes, value, 4);
    for (uint32_t i = 0; i < 16 * 16; ++i) Put(bytes, 0xFF000000u | ((i * 0x00030507u) & 0xFFFFFFu), 4);
    bytes.append(QByteArray(mask, '\0'));
    return bytes;
}

// A person who opens a row's dialog (a font, a list of strings) and cancels it.
class TCancelledDialogs : public IRunTimeDesignDialogs {
public:
    bool ExecuteColor(QWidget*, TColor&) override { return false; }
    bool ExecuteFont(QWidget*, QFont&) override { return false; }
    bool ExecuteOpenPicture(QWidget*, const QString&, const QString&, QString&) override { return false; }
    int ExecuteModal(QDialog&) override { return QDialog::Rejected; }
};

// The bits of a control's style that say what it is, by class. An edit box's alignment is a look that
// its Kind row steps through on purpose.
uint32_t KindBitsOf(TResourceDialogControlClass Class)
{
    switch (Class) {
    case ccButton: return TDialogControlButtonProperties::KindMask;
    case ccStatic: return TDialogControlStaticProperties::KindMask;
    case ccCombobox: return TDialogControlComboboxProperties::KindMask;
    case ccScrollbar: return TDialogControlScrollbarProperties::KindMask;
    default: return 0;
    }
}

// What an element is, as text that shows where two differ.
QString KindOf(QObject* Element)
{
    if (!Element) return QStringLiteral("(gone)");
    QString kind = QString::fromLatin1(Element->metaObject()->className());
    if (auto* control = qobject_cast<TDialogResourceItemControl*>(Element))
        kind += QStringLiteral(" class %1 \"%2\" kind 0x%3")
                    .arg(int(control->ControlClass()))
                    .arg(control->ControlClassName())
                    .arg(control->Style() & KindBitsOf(control->ControlClass()), 0, 16);
    else if (auto* dialog = qobject_cast<TDialogResourceItem*>(Element))
        kind += dialog->WritesExtended() ? QStringLiteral(" DIALOGEX") : QStringLiteral(" DIALOG");
    else if (auto* entry = qobject_cast<TResourceMenuItem*>(Element))
        kind += entry->Separator() ? QStringLiteral(" separator") : entry->Items()->Count() ? QStringLiteral(" popup") : QStringLiteral(" command");
    else if (auto* menu = qobject_cast<TMenuResourceItem*>(Element))
        kind += menu->Extended() ? QStringLiteral(" MENUEX") : QStringLiteral(" MENU");
    else if (auto* accelerator = qobject_cast<TAcceleratorItem*>(Element))
        kind += accelerator->AcceleratorType() == atVirtual ? QStringLiteral(" virtual key") : QStringLiteral(" character");
    else if (auto* button = qobject_cast<TResourceToolbarItem*>(Element))
        kind += button->Separator() ? QStringLiteral(" separator") : QStringLiteral(" button");
    else if (auto* image = qobject_cast<TCustomIconCursorResourceItem*>(Element))
        kind += image->Compression() == icPNG ? QStringLiteral(" PNG") : QStringLiteral(" bitmap");
    return kind;
}

class EveryPaneRowInterop : public DialogEditorWindowFixture {
protected:
    void SetUp() override
    {
        DialogEditorWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        FPreviousDialogs = SetDesignDialogs(std::make_unique<TCancelledDialogs>());
        koResourceViewAccelerator_Initialize();
        koResourceViewToolbar_Initialize();
        koAtelierMenu_Initialize();
        koAtelierStrings_Initialize();
        koAtelierVersion_Initialize();
        koAtelierManifest_Initialize();
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorToolPen_Initialize();
        koBitmapEditorActionUndo_Initialize();
        koAtelierBitmap_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierBitmap_Finalize();
        koBitmapEditorActionUndo_Finalize();
        koBitmapEditorToolPen_Finalize();
        koAtelierManifest_Finalize();
        koAtelierVersion_Finalize();
        koAtelierStrings_Finalize();
        koAtelierMenu_Finalize();
        koResourceViewToolbar_Finalize();
        koResourceViewAccelerator_Finalize();
        if (FPreviousDialogs) SetDesignDialogs(std::move(FPreviousDialogs));
        DialogEditorWindowFixture::TearDown();
    }
    TCustomResourceModule* Module() const { return Form->FrameAtelier()->ResourceModule(); }
    template <class T>
    T* ItemOf() const
    {
        for (TCustomResourceItem* item : *Module()->Items())
            if (auto* found = qobject_cast<T*>(item)) return found;
        return nullptr;
    }
    TCustomResourceItem* ItemOfType(uint16_t Type) const
    {
        for (TCustomResourceItem* item : *Module()->Items())
            if (item->ResourceType() == TResourceIdent::FromOrdinal(Type)) return item;
        return nullptr;
    }
    bool TitleMarked() const { return Form->windowTitle().contains(QStringLiteral("Changed")); }
    // Every item of the module with its mark and the data a save writes of it, against the records of
    // the RES read: one line each, so that a difference shows where it is. The strings are one item
    // over the table's blocks: their bytes are checked by the save.
    std::string ModuleAgainstRead() const
    {
        QMap<QString, QByteArray> read;
        for (const TResRecord& record : ReadResRecords(ResRead)) read.insert(record.Key(), record.Data);
        QStringList lines;
        for (TCustomResourceItem* item : *Module()->Items()) {
            const QString key = QStringLiteral("#%1/#%2/%3")
                                    .arg(ResourceIdentOrdinal(item->ResourceType()))
                                    .arg(ResourceIdentOrdinal(item->Name()))
                                    .arg(item->Language().Value, 4, 16, QLatin1Char('0'));
            const QByteArray data = item->ResourceType() == TResourceIdent::FromOrdinal(6) ? read.value(key) : item->DataBytes();
            lines << key + (item->Modified() ? QStringLiteral(" marked") : QString()) +
                         (data == read.value(key) ? QStringLiteral(" as read") : QStringLiteral(" now ") + QString::fromLatin1(data.toHex()));
        }
        return lines.join(QLatin1Char('\n')).toStdString();
    }
    std::string ModuleAsRead() const
    {
        QStringList lines;
        for (TCustomResourceItem* item : *Module()->Items())
            lines << QStringLiteral("#%1/#%2/%3 as read")
                         .arg(ResourceIdentOrdinal(item->ResourceType()))
                         .arg(ResourceIdentOrdinal(item->Name()))
                         .arg(item->Language().Value, 4, 16, QLatin1Char('0'));
        return lines.join(QLatin1Char('\n')).toStdString();
    }

    // The rows of the element the pane shows, every row that opens opened.
    QStringList AllRows() const
    {
        TRunTimeObjectInspector* pane = Pane();
        for (int i = 0; i < pane->ItemCount(); ++i)
            if (pane->ExpandableProperty(i)) pane->Expand(i);
        QStringList rows;
        for (int i = 0; i < pane->ItemCount(); ++i) rows << pane->Row(i)->FullName();
        return rows;
    }
    // The menu entry at Path ("0/2"), selected on the menu editor's bar with a click and Down keys.
    void SelectMenuEntry(const QString& Path)
    {
        IResourceItemEditorPtr editor = EditInWindow(*Form, ItemOf<TMenuResourceItem>());
        auto* menu = editor ? dynamic_cast<TFrameAtelierMenu*>(editor->GetControl()) : nullptr;
        ASSERT_NE(menu, nullptr);
        TMenuResourceItemView* view = menu->GetView();
        QRect r;
        QWidget* control = view->ActionMainMenuBar->ControlOf(ClientAtPath(view->ActionManager()->Items(), QStringLiteral("0")), &r);
        ASSERT_NE(control, nullptr);
        Click(control, r.center());
        for (int i = 0; i < 4 && PathOf(view->Controller()->Selected()) != Path; ++i) Key(Qt::Key_Down);
        ASSERT_EQ(PathOf(view->Controller()->Selected()), Path);
    }

    QByteArray ResRead;
    std::unique_ptr<IRunTimeDesignDialogs> FPreviousDialogs;
};

} // namespace

TEST_F(EveryPaneRowInterop, DoubleClickOnEveryRowThenEscChangesNothing)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    {
        QTemporaryDir source;
        ASSERT_TRUE(WriteAll(source.filePath(QStringLiteral("tool.bmp")), BitmapFile()));
        ASSERT_TRUE(WriteAll(source.filePath(QStringLiteral("app.ico")), PictureFile(1)));
        ASSERT_TRUE(WriteAll(source.filePath(QStringLiteral("arrow.cur")), PictureFile(2)));
        ASSERT_TRUE(WriteAll(source.filePath(QStringLiteral("app.manifest")), Manifest));
        ASSERT_TRUE(WriteAll(source.filePath(QStringLiteral("app.rc")), Script));
        const QString res = source.filePath(QStringLiteral("app.res"));
        const TPeerToolResult run = RunPeerTool(
            windres, ResourceCompilerArguments(TResourceCompiler::Windres, source.filePath(QStringLiteral("app.rc")), res), 60000,
            source.path());
        ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
        ResRead = ReadAll(res);
    }
    // Type, name, language and data of every record, as text that shows where two files differ.
    const auto records = [](const QByteArray& Res) {
        QStringList list;
        for (const TResRecord& record : ReadResRecords(Res))
            list << QStringLiteral("%1 %2 %3 %4").arg(record.Type, record.Name).arg(record.Language).arg(QString::fromLatin1(record.Data.toHex()));
        return list.join(QLatin1Char('\n')).toStdString();
    };

    // An element the pane shows: found in the model afresh each time, shown as a person shows it.
    struct TStop {
        QString Name;
        std::function<QObject*()> Find;
        std::function<void()> Show;
    };
    struct TCase {
        const char* Name;
        std::function<TCustomResourceItem*()> Item; // the item walked
        std::function<QList<TStop>()> Stops;
    };
    const auto node = [this](std::function<TCustomResourceItem*()> Item) {
        return TStop{QStringLiteral("the item"), [Item] { return static_cast<QObject*>(Item()); }, [this, Item] { ClickNode(Item()); }};
    };
    // A group's node in the tree shows its image in the editor, and the image in the pane.
    const auto image = [this](std::function<TCustomResourceItem*()> Group, std::function<TCustomResourceItem*()> Image) {
        return TStop{QStringLiteral("the group's image"), [Image] { return static_cast<QObject*>(Image()); },
                     [this, Group] { ClickNode(Group()); }};
    };
    const auto dialog = [this] { return static_cast<TCustomResourceItem*>(Dialog(100)); };
    const auto menu = [this] { return static_cast<TCustomResourceItem*>(ItemOf<TMenuResourceItem>()); };
    const auto table = [this] { return ItemOfType(9); };
    const auto toolbar = [this] { return ItemOfType(RT_TOOLBAR); };
    const auto ofType = [this](uint16_t Type) { return [this, Type] { return ItemOfType(Type); }; };
    // The Index-th entry of a collection, shown by a click on it in the list window of its row.
    const auto entry = [this](std::function<TCustomResourceItem*()> Owner, const QString& Row, int Index,
                              std::function<QObject*()> Find) {
        return TStop{QStringLiteral("%1 %2").arg(Row).arg(Index), Find,
                     [this, Owner, Row, Index] { ShowCollectionEntry(Owner(), Row, Index); }};
    };
    const TCase cases[] = {
        {"a dialog", dialog,
         [&] {
             QList<TStop> stops;
             for (int i = 0; i < Dialog(100)->Items()->Count(); ++i)
                 stops << TStop{QStringLiteral("control %1").arg(i),
                                [this, i] { return static_cast<QObject*>(Dialog(100)->Items()->Items(i)); },
                                [this, i] {
                                    Edit(Dialog(100));
                                    Click(Designed(Dialog(100)->Items()->Items(i)), QPoint(3, 3));
                                }};
             // The dialog itself, by a click on an empty place of its form: its node in the tree is
             // chosen already and a click on it again keeps what the designer has selected.
             stops << TStop{QStringLiteral("the dialog"), [this] { return static_cast<QObject*>(Dialog(100)); },
                            [this] {
                                Edit(Dialog(100));
                                if (HasFatalFailure()) return;
                                // The dialog may be wider than the editor's area: the corner that shows.
                                const QRect shown = Editor->DialogForm()->visibleRegion().boundingRect();
                                Click(Editor->DialogForm(), shown.bottomRight() - QPoint(3, 3));
                            }};
             return stops;
         }},
        {"a menu", menu,
         [&] {
             QList<TStop> stops{node(menu)};
             for (const char* path : {"0", "0/0", "0/1", "0/2"})
                 stops << TStop{QString::fromLatin1(path),
                                [this, path]() -> QObject* {
                                    TResourceMenuItems* items = ItemOf<TMenuResourceItem>()->Items();
                                    TResourceMenuItem* found = nullptr;
                                    for (const QString& step : QString::fromLatin1(path).split(QLatin1Char('/'))) {
                                        found = items->Items(step.toInt());
                                        items = found->Items();
                                    }
                                    return found;
                                },
                                [this, path] { SelectMenuEntry(QString::fromLatin1(path)); }};
             return stops;
         }},
        {"an accelerator table", table,
         [&] {
             QList<TStop> stops{node(table)};
             for (int i = 0; i < 2; ++i)
                 stops << entry(table, QStringLiteral("Accelerators"), i,
                                [this, i] { return static_cast<QObject*>(qobject_cast<TAcceleratorResourceItem*>(ItemOfType(9))->Accelerators()->Items(i)); });
             return stops;
         }},
        {"a toolbar", toolbar,
         [&] {
             QList<TStop> stops{node(toolbar)};
             for (int i = 0; i < 3; ++i)
                 stops << entry(toolbar, QStringLiteral("Items"), i,
                                [this, i] { return static_cast<QObject*>(qobject_cast<TToolbarResourceItem*>(ItemOfType(RT_TOOLBAR))->Buttons()->Items(i)); });
             return stops;
         }},
        {"an icon", ofType(14), [&] { return QList<TStop>{image(ofType(14), ofType(3))}; }},
        {"a cursor", ofType(12), [&] { return QList<TStop>{image(ofType(12), ofType(1))}; }},
        {"a bitmap", ofType(2), [&] { return QList<TStop>{node(ofType(2))}; }},
        {"strings", ofType(6), [&] { return QList<TStop>{node(ofType(6))}; }},
        {"a version", ofType(16), [&] { return QList<TStop>{node(ofType(16))}; }},
        {"a manifest", ofType(24), [&] { return QList<TStop>{node(ofType(24))}; }},
    };

    const QString file = Dir.filePath(QStringLiteral("project.res"));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(WriteAll(file, ResRead));
        Form->LoadFile(file);
        Settle();
        ASSERT_NE(c.Item(), nullptr);
        ASSERT_EQ(ModuleAgainstRead(), ModuleAsRead());
        for (const TStop& stop : c.Stops()) {
            SCOPED_TRACE(stop.Name.toStdString());
            stop.Show();
            if (HasFatalFailure()) return;
            ASSERT_NE(stop.Find(), nullptr);
            ASSERT_EQ(Pane()->Instance(), stop.Find()) << KindOf(Pane()->Instance()).toStdString();
            const QStringList rows = AllRows();
            for (const QString& row : rows) {
                SCOPED_TRACE(row.toStdString());
                // A row's window (a collection's list) may have shown another element in the pane.
                if (Pane()->Instance() != stop.Find()) stop.Show();
                if (HasFatalFailure()) return;
                ASSERT_EQ(Pane()->Instance(), stop.Find()) << KindOf(Pane()->Instance()).toStdString();
                const QString kind = KindOf(stop.Find());
                DoubleClickRow(row);
                if (HasFatalFailure()) return;
                EXPECT_EQ(KindOf(stop.Find()), kind);
                Key(Qt::Key_Escape);
                EXPECT_EQ(KindOf(stop.Find()), kind);

                EXPECT_FALSE(TitleMarked()) << Form->windowTitle().toStdString();
                EXPECT_EQ(ModuleAgainstRead(), ModuleAsRead());
                EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
                Prompts->Errors.clear();
            }
        }
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(records(ReadAll(file)), records(ResRead));
    }
}

} // namespace every_pane_row_test
