// Every kind back at what was read by any road of the binary view, in the real docked main window on a
// script with a header: a byte typed and typed back by hand, or typed and taken back with Ctrl+Z, leaves
// the item, the module and the title unmarked, and Ctrl+S then writes no file. After Ctrl+Z the next key
// still goes to the view. A key the Identifiers page's directives refuse says why once, without a box.
#include "ScriptGesturesTesting.h"
#include "../platform/IconFile.h"

#include "editors/koAtelierMenu.h"
#include "editors/koAtelierSymbols.h"
#include "editors/koAtelierStrings.h"
#include "editors/koAtelierVersion.h"
#include "views/koResourceViewAccelerator.h"
#include "views/koResourceViewRCScript.h"
#include "views/koResourceViewToolbar.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace binary_typed_back_window_test {

namespace {

const char* const Header = R"(#define IDD_FIND     100
#define IDC_WHAT     1001
#define IDM_OPEN     201
#define IDM_EXIT     202
#define IDS_HELLO    1
)";

const char* const Script = R"(#include <windows.h>
#include "resource.h"
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US

IDD_FIND DIALOG 0, 0, 200, 80
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Find"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Find &what:", -1, 4, 8, 40, 8
    EDITTEXT IDC_WHAT, 48, 6, 96, 12, ES_AUTOHSCROLL
    DEFPUSHBUTTON "OK", IDOK, 150, 6, 45, 14
END

200 MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open", IDM_OPEN
        MENUITEM "E&xit", IDM_EXIT
    END
END

10 ACCELERATORS
BEGIN
    "O", IDM_OPEN, VIRTKEY, CONTROL
END

STRINGTABLE
BEGIN
    IDS_HELLO "Hello"
END

300 BITMAP "tb.bmp"
300 TOOLBAR 16, 15
BEGIN
    BUTTON IDM_OPEN
    SEPARATOR
    BUTTON IDM_EXIT
END

400 RCDATA
BEGIN
    1, 2, 3, 4
END

1 VERSIONINFO
 FILEVERSION 1,2,0,0
 PRODUCTVERSION 1,2,0,0
 FILEFLAGSMASK 0x3fL
 FILEFLAGS 0x0L
 FILEOS VOS_NT_WINDOWS32
 FILETYPE VFT_APP
 FILESUBTYPE 0x0L
BEGIN
    BLOCK "StringFileInfo"
    BEGIN
        BLOCK "040904b0"
        BEGIN
            VALUE "FileDescription", "Demo"
        END
    END
    BLOCK "VarFileInfo"
    BEGIN
        VALUE "Translation", 0x409, 1200
    END
END
)";

class BinaryTypedBackWindow : public ScriptGesturesFixture {
protected:
    void SetUp() override
    {
        ScriptGesturesFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierMenu_Initialize();
        koAtelierStrings_Initialize();
        koAtelierVersion_Initialize();
        koAtelierSymbols_Initialize();
        koResourceViewAccelerator_Initialize();
        koResourceViewToolbar_Initialize();
        koResourceViewRCScript_Initialize();
        Write(QStringLiteral("resource.h"), Header);
        Write(QStringLiteral("project.rc"), Script);
        // The toolbar's bitmap: two buttons of 16 x 15.
        QImage image(32, 15, QImage::Format_RGB888);
        image.fill(QColor(0, 128, 128));
        ASSERT_TRUE(image.save(Dir.filePath(QStringLiteral("tb.bmp")), "BMP"));
        AgeFiles(Dir.path());
        Form->LoadFile(Dir.filePath(QStringLiteral("project.rc")));
        Settle();
        Prompts->WarningAnswer = true;
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koResourceViewRCScript_Finalize();
        koResourceViewToolbar_Finalize();
        koResourceViewAccelerator_Finalize();
        koAtelierSymbols_Finalize();
        koAtelierVersion_Finalize();
        koAtelierStrings_Finalize();
        koAtelierMenu_Finalize();
        ScriptGesturesFixture::TearDown();
    }
    bool TitleMarked() const { return Form->windowTitle().contains(QStringLiteral("Changed")); }
    // Typed at Offset, then typed back by hand: the bytes as read, nothing marked, the title unmarked.
    void TypeAndTypeBack(TCustomResourceItem* Item, int Offset, const QString& Typed, const QString& Back)
    {
        const QByteArray read = Item->DataBytes();
        ASSERT_NE(ClickByte(Item, Offset), nullptr);
        TypeText(Typed);
        ASSERT_NE(Item->DataBytes(), read);
        EXPECT_TRUE(Item->Modified());
        ASSERT_NE(ClickByte(Item, Offset), nullptr);
        TypeText(Back);
        EXPECT_EQ(Item->DataBytes(), read);
        EXPECT_FALSE(Item->Modified());
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(TitleMarked());
    }
    TFrameAtelierBinary* Binary() const
    {
        IResourceItemEditorPtr editor = Form->FrameAtelier()->GetResourceItemEditor();
        return editor ? dynamic_cast<TFrameAtelierBinary*>(editor->GetControl()) : nullptr;
    }
    // The text of the preview pane's RC script view, chosen from its View as menu.
    QString PreviewedScript()
    {
        TFrameAtelier* frame = Form->FrameAtelier();
        frame->PopupPreview();
        QAction* script = nullptr;
        for (QAction* action : frame->PopupActionBarPreview()->actions())
            if (action->text() == QLatin1String("View as RC script")) script = action;
        EXPECT_NE(script, nullptr) << "the preview offers no RC script";
        if (!script) return {};
        script->trigger();
        Settle();
        auto* view = frame->PanelPreview()->findChild<TRcScriptResourceItemView*>();
        EXPECT_NE(view, nullptr);
        if (!view) return {};
        for (int turn = 0; view->PiecesPending() && turn < 10000; ++turn) QCoreApplication::processEvents();
        return view->EditText->toPlainText();
    }
    static QString Hex(uint8_t Byte) { return QStringLiteral("%1").arg(Byte, 2, 16, QLatin1Char('0')).toUpper(); }
};

} // namespace

// Each kind, a byte typed (the high digit changed, so that both keys write) then typed back, and then
// typed again and taken back with Ctrl+Z: unmarked both times, the key after Ctrl+Z lands in the view,
// and Ctrl+S writes no file.
TEST_F(BinaryTypedBackWindow, EveryKindTypedBackOrUndoneIsUnmarked)
{
    struct TCase {
        const char* Name;
        uint16_t Type;
        uint16_t Number;    // 0: the string table
        QByteArray Find;    // the bytes typed into are found (else Offset, from the end when negative)
        int Offset;
    } cases[] = {
        {"dialog: its width", RT_DIALOG, 100, {}, 14},
        {"dialog: the edit's ID, named in the header", RT_DIALOG, 100, QByteArray("\xE9\x03", 2), 0},
        {"toolbar: the first button's command, named", 241, 300, {}, 8},
        {"menu: a letter of File", RT_MENU, 200, {}, 8},
        {"menu: Exit's command, named", RT_MENU, 200, QByteArray("\xCA\x00", 2), 0},
        {"accelerator key", RT_ACCELERATOR, 10, {}, 2},
        {"accelerator command, named", RT_ACCELERATOR, 10, {}, 4},
        {"version number", RT_VERSION, 1, {}, 48},
        {"raw data", RT_RCDATA, 400, {}, 0},
        {"bitmap pixel", RT_BITMAP, 300, {}, -2},
    };
    const auto before = FolderState(Dir.path());
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomResourceItem* item = nullptr;
        if (c.Number) item = Item(c.Type, c.Number);
        else
            for (TCustomResourceItem* each : *Module()->Items())
                if (!each->Parent() && each->ResourceType() == TResourceIdent::FromOrdinal(c.Type)) item = each;
        ASSERT_NE(item, nullptr);
        const QByteArray read = item->DataBytes();
        const int offset = !c.Find.isEmpty() ? int(read.indexOf(c.Find)) : c.Offset < 0 ? int(read.size()) + c.Offset : c.Offset;
        ASSERT_GE(offset, 0);
        ASSERT_LT(offset, read.size());
        const uint8_t was = uint8_t(read.at(offset));
        const QString typed = Hex(uint8_t(was ^ 0x10)), back = Hex(was);

        // Typed, then typed back by hand.
        TypeAndTypeBack(item, offset, typed, back);
        if (HasFatalFailure()) return;

        // Typed, then Ctrl+Z: the focus stays in the view.
        THexDump* dump = ClickByte(item, offset);
        ASSERT_NE(dump, nullptr);
        TypeText(typed);
        ASSERT_NE(item->DataBytes(), read);
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(item->DataBytes(), read);
        EXPECT_FALSE(item->Modified());
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(TitleMarked());
        ASSERT_NE(Binary(), nullptr);
        EXPECT_EQ(QApplication::focusWidget(), Binary()->HexDump()) << "the next key goes nowhere";
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(FolderState(Dir.path()) == before) << "an unedited save wrote a file";
    }
}

// A dialog whose statics share IDC_STATIC (-1), whose ICON control names its icon by symbol and which names
// its menu by symbol, a byte
// typed and typed back, then typed and taken back with Ctrl+Z: the dialog is back at what was read
// (unmarked, its statics and icon named as read, the preview's script showing the ICON line as read), and
// Ctrl+S writes no file.
TEST_F(BinaryTypedBackWindow, DialogWithStaticsAndAnIconTypedBackIsUnmarked)
{
    Write(QStringLiteral("about.h"), "#define IDC_STATIC   -1\n#define IDD_ABOUT    110\n#define IDI_APP      120\n#define IDR_ABOUT    130\n");
    {
        QFile icon(Dir.filePath(QStringLiteral("app.ico")));
        ASSERT_TRUE(icon.open(QIODevice::WriteOnly));
        icon.write(IconFile());
    }
    Write(QStringLiteral("about.rc"), R"(#include <windows.h>
#include "about.h"
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US

IDI_APP ICON "app.ico"

IDR_ABOUT MENU
BEGIN
    MENUITEM "&Close", IDOK
END

IDD_ABOUT DIALOGEX 0, 0, 170, 62
STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "About"
MENU IDR_ABOUT
FONT 8, "MS Shell Dlg", 0, 0, 0x1
BEGIN
    ICON            IDI_APP, IDC_STATIC, 14, 14, 21, 20
    LTEXT           "Demo, Version 1.0", IDC_STATIC, 42, 14, 114, 8, SS_NOPREFIX
    LTEXT           "Copyright (C) 2026", IDC_STATIC, 42, 26, 114, 8
    DEFPUSHBUTTON   "OK", IDOK, 113, 41, 50, 14, WS_GROUP
END
)");
    AgeFiles(Dir.path());
    Form->LoadFile(Dir.filePath(QStringLiteral("about.rc")));
    Settle();
    TCustomResourceItem* item = Item(RT_DIALOG, 110);
    ASSERT_NE(item, nullptr);
    ASSERT_FALSE(item->Modified());
    const auto before = FolderState(Dir.path());
    const QByteArray read = item->DataBytes();
    // The dialog's width, and the first static's ID (the ICON control's -1 then its text's 0xFFFF, 120).
    const int static0 = int(read.indexOf(QByteArray("\xFF\xFF\xFF\xFF\xFF\xFF\x82\x00", 8)));
    ASSERT_GT(static0, 22) << "the ICON control's ID";
    for (const int offset : {22, static0}) {
        SCOPED_TRACE(offset);
        const uint8_t was = uint8_t(read.at(offset));
        const QString typed = Hex(uint8_t(was ^ 0x10)), back = Hex(was);
        TypeAndTypeBack(item, offset, typed, back);
        if (HasFatalFailure()) return;
        // The preview's script writes the controls with the statements they were read with.
        const QRegularExpression iconLine(QStringLiteral("^\\s*ICON\\s+IDI_APP\\s*,\\s*IDC_STATIC\\s*,"), QRegularExpression::MultilineOption);
        QString script = PreviewedScript();
        EXPECT_TRUE(iconLine.match(script).hasMatch()) << script.toStdString();
        EXPECT_FALSE(script.contains(QStringLiteral("CONTROL"))) << script.toStdString();

        ASSERT_NE(ClickByte(item, offset), nullptr);
        TypeText(typed);
        ASSERT_NE(item->DataBytes(), read);
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(item->DataBytes(), read);
        EXPECT_FALSE(item->Modified());
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(TitleMarked());
        script = PreviewedScript();
        EXPECT_TRUE(iconLine.match(script).hasMatch()) << script.toStdString();
        EXPECT_FALSE(script.contains(QStringLiteral("CONTROL"))) << script.toStdString();
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(FolderState(Dir.path()) == before) << "an unedited save wrote a file";
    }
}

// A key the Identifiers page's additional directives refuse (a character the ANSI code page cannot hold)
// asks nothing: its reason shows once above the editor, the text is as before the key, nothing is marked;
// the next key taken clears the reason and is written.
TEST_F(BinaryTypedBackWindow, RefusedDirectiveKeySaysWhyOnceWithoutABox)
{
    TCustomResourceItem* symbols = Form->FrameAtelier()->SymbolsResourceItem();
    ASSERT_NE(symbols, nullptr);
    IResourceItemEditorPtr opened = EditInWindow(*Form, symbols);
    auto* editor = opened ? dynamic_cast<TFrameAtelierSymbols*>(opened->GetControl()) : nullptr;
    ASSERT_NE(editor, nullptr);
    QTabBar* tabs = editor->PageControl->tabBar();
    Click(tabs, tabs->tabRect(2).center());
    ASSERT_EQ(editor->PageControl->currentIndex(), 2);
    QPlainTextEdit* memo = editor->MemoIncludes;
    ASSERT_TRUE(memo->isVisible());
    Click(memo->viewport(), QPoint(10, 10));
    ASSERT_EQ(QApplication::focusWidget(), memo);
    const QString before = memo->toPlainText();
    QLabel* note = Form->FrameAtelier()->EditRefusalNote();
    for (int key = 0; key < 2; ++key) {
        SCOPED_TRACE(key);
        TypeText(QString(QChar(0x4E2D)));
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(note->isVisible());
        EXPECT_TRUE(note->text().contains(QLatin1String("code page"))) << note->text().toStdString();
        EXPECT_EQ(memo->toPlainText(), before);
        EXPECT_EQ(QApplication::focusWidget(), memo);
        EXPECT_FALSE(Module()->Modified());
        EXPECT_FALSE(TitleMarked());
    }
    TypeText(QStringLiteral("#"));
    EXPECT_FALSE(note->isVisible()) << note->text().toStdString();
    EXPECT_EQ(memo->toPlainText(), QStringLiteral("#") + before);
    EXPECT_TRUE(Module()->Modified());
}

} // namespace binary_typed_back_window_test
