// Dialogs written as RC statements and compiled by real resource compilers come back as the same
// dialogs, predefined classes as their ordinals. Compilers keep a quoted class keyword as a class name
// ("button" or "BUTTON"): where the writer has no other form, classes are compared by name.
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemDialogControls.h"
#include "kinds/rcwriter/koResourceModuleRCDialogWriter.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/PeerTools.h"
#include "platform/Streams.h"
#include "platform/WineModules.h"
#include "../rccompiler/CompilerSupport.h"
#include "model/OrdinalIdent.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cctype>
#include <functional>
#include <map>

#include <gtest/gtest.h>

namespace dialog_writer_interop_test {
// Folder passed to both compilers as their include path so `#include <windows.h>` resolves; every
// compiling test skips when windows.h is not found there.
const char* const MingwInclude = "/usr/share/mingw-w64/include";
// The standard Win32 values of these style bits, combined below into the dialogs' and controls'
// styles.
const uint32_t WS_CAPTION = 0x00C00000;
const uint32_t WS_SYSMENU = 0x00080000;
const uint32_t WS_TABSTOP = 0x00010000;
const uint32_t DS_MODALFRAME = 0x80;

// Strict: an ordinal class as its ordinal, a named one by its lower-case name (one compiler upper-cases
// names); else a predefined class by its keyword whatever form it has.
QString ClassKey(TDialogResourceItemControl* Control, bool Strict)
{
    // Strict mode: the class exactly as the template holds it, lower-cased so "BUTTON" and
    // "button" give the same key.
    if (Strict) return ResourceIdentToString(Control->ClassName()).toLower();
    // Loose mode: a predefined kind gives its keyword whether it was read as an ordinal or as a
    // quoted name, so both forms compare equal.
    if (Control->ControlClass() != ccCustom) return ControlClassDisplayName(Control->ControlClass()).toLower();
    // Custom classes have no keyword and give their name in either mode.
    return ResourceIdentToString(Control->ClassName()).toLower();
}

// The dialog as text, every field the template holds.
std::string Describe(TDialogResourceItem* Dialog, bool StrictClasses = true)
{
    // Styles are zero-padded to 8 hex digits, so 0x80C80000 prints as "80c80000". The last three
    // fields use the multi-argument arg, which fills %8, %9 and %10 in one pass, so a caption
    // holding a "%" marker is not substituted again.
    QString text = QStringLiteral("help %1 ex %2 style %3 at %4,%5 %6x%7 class [%8] caption [%9] menu [%10]\n")
                       .arg(Dialog->HelpID())
                       .arg(Dialog->ExStyle(), 8, 16, QLatin1Char('0'))
                       .arg(Dialog->Style(), 8, 16, QLatin1Char('0'))
                       .arg(Dialog->Left())
                       .arg(Dialog->Top())
                       .arg(Dialog->Width())
                       .arg(Dialog->Height())
                       .arg(ResourceIdentToString(Dialog->DialogClass()), Dialog->Caption(),
                            ResourceIdentToString(Dialog->Menu()->IdentifierValue()));
    // A template without DS_SETFONT holds no font, so the font fields are printed only when the
    // style says they were stored.
    if (Dialog->Style() & DS_SETFONT) {
        const TDialogFont* font = Dialog->Font();
        text += QStringLiteral("font [%1] %2 charset %3 bold %4 italic %5\n")
                    .arg(font->Name())
                    .arg(font->Size())
                    .arg(font->Charset())
                    .arg(font->IsBold())
                    .arg(font->IsItalic());
    }
    // Controls are printed in order, so two dialogs match only with the same controls in the same
    // sequence.
    for (int i = 0; i < Dialog->Items()->Count(); ++i) {
        TDialogResourceItemControl* c = Dialog->Items()->Items(i);
        // Creation data is shown as space-separated hex bytes, e.g. 01 02 03 04 as "01 02 03 04";
        // an empty extra prints as "extra []".
        text += QStringLiteral("control %1 help %2 ex %3 style %4 at %5,%6 %7x%8 class [%9] text [%10] extra [%11]\n")
                    .arg(c->IDValue())
                    .arg(c->HelpIDValue())
                    .arg(c->ExStyle(), 8, 16, QLatin1Char('0'))
                    .arg(c->Style(), 8, 16, QLatin1Char('0'))
                    .arg(c->Left())
                    .arg(c->Top())
                    .arg(c->Width())
                    .arg(c->Height())
                    .arg(ClassKey(c, StrictClasses), ResourceIdentToString(c->Text()), QString::fromLatin1(c->Extra().toHex(' ')));
    }
    // Returned as std::string so a failing EXPECT_EQ prints both texts and their difference.
    return text.toStdString();
}

// One row of the table: Build fills a dialog that is already named and given its language.
struct TDialogCase {
    const char* Name;
    std::function<void(TDialogResourceItem*)> Build;
    bool LlvmRc; // the statements it uses are ones llvm-rc reads
    // True makes Describe compare classes loosely (ClassKey not strict) on both sides.
    bool ClassesByName = false; // a predefined class in a form no compiler makes an ordinal of
};

// Every control starts at 7,9 with size 50x14; cases that need other positions or sizes change
// them afterwards.
TDialogResourceItemControl* AddControl(TDialogResourceItem* Dialog, TResourceDialogControlClass Class, uint32_t Style,
                                       const QString& Text, uint16_t ID)
{
    TDialogResourceItemControl* control = Dialog->Items()->Add();
    control->SetControlClass(Class);
    control->SetStyle(Style);
    control->SetText(Text);
    // IDs are stored as ordinals; cases pass 0xFFFF for the -1 ID that static text usually has.
    control->ID()->SetOrdinalValue(ID);
    control->SetLeft(7);
    control->SetTop(9);
    control->SetWidth(50);
    control->SetHeight(14);
    return control;
}

// The base every case starts from: a 186x95 dialog with a font and a single OK button with ID 1.
void Standard(TDialogResourceItem* Dialog)
{
    Dialog->SetWidth(186);
    Dialog->SetHeight(95);
    // DS_SETFONT is set, so Describe prints the font line for any case that keeps it.
    Dialog->SetStyle(0x80000000 | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT);
    Dialog->Font()->SetName(QStringLiteral("MS Shell Dlg"));
    Dialog->Font()->SetSize(8);
    Dialog->Font()->SetCharset(1);
    AddControl(Dialog, ccButton, WS_VISIBLE | WS_CHILD | WS_TABSTOP | 1, QStringLiteral("OK"), 1);
}

// Dialog n of this table is named 100 + n whether or not it is written, so rows are found again by
// name; the third field selects the rows llvm-rc gets and the fourth switches to loose class
// comparison.
const TDialogCase Cases[] = {
    {"captioned with WS_CAPTION", [](TDialogResourceItem* d) {
         Standard(d);
         // The caption holds double quotes, which must survive being written as an RC string and
         // read back.
         d->SetCaption(QStringLiteral("About \"it\""));
     }, true},
    {"captioned without WS_CAPTION", [](TDialogResourceItem* d) {
         Standard(d);
         // Caption kept while the style has no WS_CAPTION; left out for llvm-rc, which adds
         // WS_CAPTION for any caption.
         d->SetStyle(0x80000000 | DS_SETFONT);
         d->SetCaption(QStringLiteral("Bare"));
     }, false},
    {"captioned with border only", [](TDialogResourceItem* d) {
         Standard(d);
         // Keeps only the border bit of WS_CAPTION, which is WS_BORDER | WS_DLGFRAME; the caption
         // must not bring back the other bit.
         d->SetStyle(0x80800000 | DS_SETFONT);
         d->SetCaption(QStringLiteral("Border"));
     }, false},
    {"no caption, no WS_CAPTION", [](TDialogResourceItem* d) {
         Standard(d);
         // No caption and no caption bits, with a top style bit other than the one Standard sets.
         d->SetStyle(0x40000000 | DS_SETFONT | 0x0400);
     }, true},
    {"DS_SETFONT without a face name", [](TDialogResourceItem* d) {
         Standard(d);
         // DS_SETFONT stays set while the face name is empty and the size zero.
         d->Font()->SetName(QString());
         d->Font()->SetSize(0);
     }, true},
    {"no DS_SETFONT", [](TDialogResourceItem* d) {
         Standard(d);
         // DS_SETFONT cleared: the font Standard set stays in the object but is neither written
         // nor compared.
         d->SetStyle(0x80000000 | WS_CAPTION);
     }, true},
    {"charset 0", [](TDialogResourceItem* d) {
         Standard(d);
         d->Font()->SetCharset(0);
     }, true},
    {"charset 204, bold", [](TDialogResourceItem* d) {
         Standard(d);
         d->Font()->SetName(QStringLiteral("Tahoma"));
         d->Font()->SetCharset(204);
         // Bold and italic are font style flags, compared through IsBold and IsItalic.
         d->Font()->SetStyle(DialogTypes::Bold);
     }, true},
    {"italic", [](TDialogResourceItem* d) {
         Standard(d);
         d->Font()->SetStyle(DialogTypes::Italic);
         d->Font()->SetSize(9);
     }, true},
    {"negative positions, help IDs, extended styles", [](TDialogResourceItem* d) {
         Standard(d);
         // Negative coordinates are stored as their 16-bit two's complement, -10 as 0xFFF6, and
         // must come back unchanged.
         d->SetLeft(uint16_t(-10));
         d->SetTop(uint16_t(-20));
         d->SetHelpID(0x80650000);
         d->SetExStyle(0x00010101);
         TDialogResourceItemControl* c = d->Items()->Items(0);
         c->SetLeft(uint16_t(-3));
         // -32768, the lowest signed 16-bit value, at the edge of what the field holds.
         c->SetTop(uint16_t(-32768));
         c->HelpID()->SetOrdinalValue(5);
         // An edit with empty text and extended styles, next to the button with its own help ID.
         TDialogResourceItemControl* e = AddControl(d, ccEdit, WS_VISIBLE | WS_CHILD | WS_TABSTOP | 0x0080, QString(), 1001);
         e->SetExStyle(0x08400200); // WS_EX_CLIENTEDGE | WS_EX_LAYOUTRTL | WS_EX_NOACTIVATE
         // 0xFFFFFFFF is the largest help ID the 32-bit field holds.
         AddControl(d, ccStatic, WS_VISIBLE | WS_CHILD, QStringLiteral("help only"), 1002)->HelpID()->SetOrdinalValue(0xFFFFFFFF);
     }, true},
    {"ordinal image text", [](TDialogResourceItem* d) {
         Standard(d);
         // Static texts that are ordinals naming image resources, with -1 IDs; classes are
         // compared loosely.
         AddControl(d, ccStatic, WS_VISIBLE | WS_CHILD | SS_ICON, Ord(101), 0xFFFF);
         AddControl(d, ccStatic, WS_VISIBLE | WS_CHILD | SS_BITMAP | 0x0200, Ord(32512), 0xFFFF);
     }, true, true},
    {"hidden and detached controls", [](TDialogResourceItem* d) {
         Standard(d);
         // Hidden: no WS_VISIBLE, so the writer must not let a statement's implied styles add it.
         AddControl(d, ccButton, WS_CHILD | 3, QStringLiteral("hidden"), 10);
         // Detached: no WS_CHILD.
         AddControl(d, ccListbox, 0x00A00000 | 0x0103, QString(), 11);
         AddControl(d, ccScrollbar, WS_VISIBLE | WS_CHILD | 1, QString(), 12);
         AddControl(d, ccCombobox, WS_VISIBLE | WS_CHILD | 0x0243, QString(), 13);
     }, true},
    {"every classic statement, with and without its implied styles", [](TDialogResourceItem* d) {
         Standard(d);
         const uint32_t visible = WS_VISIBLE | WS_CHILD;
         const uint32_t group = 0x00020000;
         const uint32_t border = 0x00800000;
         // Static kinds 0 to 2, each with the group bit and again without it but with another bit.
         for (uint32_t kind : {0u, 1u, 2u}) {
             AddControl(d, ccStatic, visible | group | kind, QStringLiteral("text"), 0xFFFF);
             AddControl(d, ccStatic, visible | kind | 0x0100, QStringLiteral("no group"), 0xFFFF);
         }
         // Width and height zero: an unsized icon, which an ICON line can stand for.
         AddControl(d, ccStatic, visible | SS_ICON, Ord(101), 0xFFFF)->SetWidth(0);
         d->Items()->Items(d->Items()->Count() - 1)->SetHeight(0);
         // Button kinds 0 to 7 and 9; the remaining kinds are tested in the next case.
         for (uint32_t kind : {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 9u}) {
             // IDs 200 + kind and 300 + kind keep every control's ID different.
             AddControl(d, ccButton, visible | WS_TABSTOP | kind, QStringLiteral("tab"), uint16_t(200 + kind));
             AddControl(d, ccButton, visible | group | kind | 0x2000, QStringLiteral("group"), uint16_t(300 + kind));
         }
         AddControl(d, ccButton, visible | WS_TABSTOP | 0x40, Ord(104), 400); // BS_ICON with an image
         AddControl(d, ccEdit, visible | border | WS_TABSTOP, QString(), 500);
         AddControl(d, ccEdit, visible | 0x0004 | 0x0040, QString(), 501);
         AddControl(d, ccListbox, visible | border | 1, QString(), 502);
         AddControl(d, ccListbox, visible | 0x00200000 | 2, QString(), 503);
         AddControl(d, ccCombobox, visible | WS_TABSTOP | 1, QString(), 504);
         AddControl(d, ccCombobox, visible | 0x00200000 | 3 | 0x100, QString(), 505);
         AddControl(d, ccCombobox, visible, QString(), 506);
         AddControl(d, ccScrollbar, visible, QString(), 507);
         AddControl(d, ccScrollbar, visible | WS_TABSTOP | group | 1, QString(), 508);
         // Hidden button with an extended style.
         AddControl(d, ccButton, WS_CHILD | WS_TABSTOP | 2, QStringLiteral("hidden"), 509)->SetExStyle(0x200);
         // An edit without WS_CHILD that carries a help ID.
         AddControl(d, ccEdit, WS_VISIBLE | border, QString(), 510)->HelpID()->SetOrdinalValue(77);
     }, true},
    // Kinds no classic statement stands for are CONTROL lines with the class's quoted name.
    {"kinds without a statement of their own", [](TDialogResourceItem* d) {
         Standard(d);
         const uint32_t visible = WS_VISIBLE | WS_CHILD;
         const uint32_t group = 0x00020000;
         // Static kinds above 2, which have no classic statement.
         for (uint32_t kind : {0x07u, 0x0Bu, 0x10u, 0x12u}) {
             AddControl(d, ccStatic, visible | group | kind, QStringLiteral("text"), 0xFFFF);
             AddControl(d, ccStatic, visible | kind | 0x0100, QString(), 0xFFFF);
         }
         // Nonzero size, so no ICON line stands for this control.
         AddControl(d, ccStatic, visible | SS_ICON | 0x0200, Ord(102), 0xFFFF); // sized: no ICON line
         AddControl(d, ccStatic, visible | SS_ICON, QStringLiteral("named"), 0xFFFF);
         AddControl(d, ccStatic, visible | SS_BITMAP, Ord(103), 0xFFFF);
         // Button kinds 8 and 10 to 15, the ones KeywordlessClassesByOrdinal also maps.
         for (uint32_t kind : {8u, 0x0Au, 0x0Bu, 0x0Cu, 0x0Du, 0x0Eu, 0x0Fu}) {
             AddControl(d, ccButton, visible | WS_TABSTOP | kind, QStringLiteral("tab"), uint16_t(200 + kind));
             AddControl(d, ccButton, visible | group | kind | 0x2000, QStringLiteral("group"), uint16_t(300 + kind));
         }
     }, true, true},
    // Neither compiler makes an ordinal of a quoted class, and the statements of these classes take no text.
    {"texts where the classic statement takes none", [](TDialogResourceItem* d) {
         Standard(d);
         AddControl(d, ccListbox, 0x00A00000 | 0x0103, QStringLiteral("no child"), 11);
         AddControl(d, ccEdit, WS_VISIBLE | WS_CHILD | 0x0080, QStringLiteral("initial"), 12);
     }, true, true},
    {"custom classes and -1 IDs", [](TDialogResourceItem* d) {
         Standard(d);
         // Class set by name after AddControl, which makes the control custom; the button kind and
         // -1 ID stay.
         TDialogResourceItemControl* c = AddControl(d, ccButton, WS_VISIBLE | WS_CHILD | 0x0041, QStringLiteral("list"), 0xFFFF);
         c->SetControlClassName(QStringLiteral("SysListView32"));
         c = AddControl(d, ccButton, WS_VISIBLE | WS_CHILD | 0x0003, QStringLiteral("rich"), 0xFFFF);
         c->SetControlClassName(QStringLiteral("REListBox20W"));
     }, true},
    {"wide texts", [](TDialogResourceItem* d) {
         Standard(d);
         // Characters outside ASCII, some beyond code page 1252 in which the script is encoded, in
         // the caption, the face name and a control text that also holds a tab.
         d->SetCaption(QStringLiteral("Gr") + QChar(0xFC) + QChar(0x00DF) + QChar(0x0416));
         d->Font()->SetName(QStringLiteral("MS ") + QChar(0x660E) + QChar(0x671D));
         AddControl(d, ccStatic, WS_VISIBLE | WS_CHILD, QStringLiteral("caf") + QChar(0xE9) + QStringLiteral("\ttab"), 20);
     }, true},
    {"named dialog class", [](TDialogResourceItem* d) {
         Standard(d);
         // Dialog class by name, then by ordinal in the next case.
         d->SetDialogClass(QStringLiteral("MYDIALOGCLASS"));
     }, true},
    {"ordinal dialog class", [](TDialogResourceItem* d) {
         Standard(d);
         d->SetDialogClass(Ord(0x1234));
     }, true},
    // llvm-rc 14 reads neither a dialog's MENU statement nor creation data.
    {"menus", [](TDialogResourceItem* d) {
         Standard(d);
         // Menu by ordinal, then by name; both are left out for llvm-rc.
         d->Menu()->SetIdentifierValue(Ord(7));
     }, false},
    {"named menu", [](TDialogResourceItem* d) {
         Standard(d);
         d->Menu()->SetIdentifierValue(TResourceIdent(QStringLiteral("MAINMENU")));
     }, false},
    {"creation data", [](TDialogResourceItem* d) {
         Standard(d);
         // Creation data of even and of odd length, followed by a control without any, so what
         // follows odd-length data must also read back.
         AddControl(d, ccEdit, WS_VISIBLE | WS_CHILD, QStringLiteral("even"), 30)->SetExtra(QByteArray("\x01\x02\x03\x04", 4));
         AddControl(d, ccEdit, WS_VISIBLE | WS_CHILD, QStringLiteral("odd"), 31)->SetExtra(QByteArray("\xFF\x00\xC8", 3));
         AddControl(d, ccEdit, WS_VISIBLE | WS_CHILD, QStringLiteral("after"), 32);
     }, false, true},
    // llvm-rc takes a control class only as a string.
    {"ordinal custom class", [](TDialogResourceItem* d) {
         Standard(d);
         // The control class as an ordinal rather than a name; llvm-rc takes only strings.
         AddControl(d, ccButton, WS_VISIBLE | WS_CHILD | 0x0010, QStringLiteral("ordinal"), 40)->SetControlClassName(Ord(0x0086));
     }, false},
    {"wide dialog", [](TDialogResourceItem* d) {
         Standard(d);
         // Width 40000 is above the 32767 llvm-rc accepts; the OK button's height is 65535.
         d->SetWidth(40000);
         d->Items()->Items(0)->SetHeight(65535);
     }, false},
};

class DialogWriterInterop : public ::testing::Test {
protected:
    // The units are initialized here and finalized in TearDown in reverse order.
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemDialog_Initialize();
        koResourceItemDialogControls_Initialize();
        koResourceModuleRes_Initialize();
        koResourceModuleRC_Initialize();
        koResourceModuleRCDialogWriter_Initialize();
        // Scripts and RES files are written into FDir, so nothing can run without it.
        ASSERT_TRUE(FDir.isValid());
        Module.SetDeferDefaultSymbols(true);
    }
    void TearDown() override
    {
        koResourceModuleRCDialogWriter_Finalize();
        koResourceModuleRC_Finalize();
        koResourceModuleRes_Finalize();
        koResourceItemDialogControls_Finalize();
        koResourceItemDialog_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }

    // Dialog n of the table is named 100 + n; only those the compiler reads go into the script.
    QString WriteScript(bool Symbolic, bool LlvmRcOnly)
    {
        // The encoder writes code page 1252 text into memory; windows.h supplies the names a
        // symbolic script uses.
        TMemoryStream out;
        TRCAnsiEncoder encoder(out, 1252);
        encoder.WriteLine(QStringLiteral("#include <windows.h>"));
        TRCItemDialogWriter writer{QString()};
        // Symbolic selects which of the two writer forms the tests compare.
        writer.SetSymbolicValues(Symbolic);
        for (int i = 0; i < int(std::size(Cases)); ++i) {
            if (LlvmRcOnly && !Cases[i].LlvmRc) continue;
            // Named after the table index, not the position in the script, so CompileAndCompare
            // finds the row again by subtracting 100.
            auto* dialog = new TDialogResourceItem(Ord(uint16_t(100 + i)));
            // Added to Module so CompileAndCompare can walk exactly the dialogs that were written.
            Module.Items()->Add(dialog);
            // The language CompileAndCompare looks the compiled dialogs up by.
            dialog->SetLanguage(0x0409);
            Cases[i].Build(dialog);
            writer.SaveToStream(encoder, dialog, false);
        }
        const QString script = FDir.path() + (Symbolic ? QStringLiteral("/symbolic.rc") : QStringLiteral("/numeric.rc"));
        QFile file(script);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        // The QFile closes, flushing the script, when it goes out of scope, before the compiler
        // runs.
        file.write(out.ToByteArray());
        return script;
    }

    // Compiles the script into a RES file and loads it; null (with the failure reported) when the
    // compiler refuses the script. ScriptText receives the script for messages.
    std::unique_ptr<TCustomResourceModule> Compile(const QString& Tool, const QStringList& Arguments, const QString& Script,
                                                   std::string& ScriptText)
    {
        // The RES file sits next to the script under its name plus ".res".
        const QString res = Script + QStringLiteral(".res");
        QStringList arguments = Arguments;
        // %in and %out are placeholders in the argument lists, replaced in every argument.
        arguments.replaceInStrings(QStringLiteral("%in"), Script);
        arguments.replaceInStrings(QStringLiteral("%out"), res);
        const TPeerToolResult run = RunPeerTool(Tool, arguments, 60000, FDir.path());
        QFile scriptFile(Script);
        EXPECT_TRUE(scriptFile.open(QIODevice::ReadOnly));
        // Read back after the run so messages show exactly the file the compiler was given.
        ScriptText = scriptFile.readAll().toStdString();
        if (!run.Ok()) {
            // Truncated to 20000 characters so a large script does not flood the log.
            ADD_FAILURE() << run.Describe().toStdString() << "\n" << ScriptText.substr(0, 20000);
            return nullptr;
        }
        std::unique_ptr<TCustomResourceModule> compiled = TCustomResourceModule::LoadFromFile(res);
        EXPECT_NE(compiled, nullptr);
        return compiled;
    }

    void CompileAndCompare(const QString& Tool, const QStringList& Arguments, bool Symbolic, bool LlvmRcOnly)
    {
        // GTEST_SKIP returns only from this helper; callers do nothing after it, so the test ends
        // as skipped.
        if (!QFileInfo::exists(QString::fromLatin1(MingwInclude) + QStringLiteral("/windows.h")))
            GTEST_SKIP() << "the mingw-w64 headers are not installed";
        std::string scriptText;
        std::unique_ptr<TCustomResourceModule> compiled = Compile(Tool, Arguments, WriteScript(Symbolic, LlvmRcOnly), scriptText);
        // ASSERT returns from this void helper, ending the comparison when compiling failed.
        ASSERT_NE(compiled, nullptr);
        int compared = 0;
        // Only dialogs written to the script are in Module, so rows left out for llvm-rc are never
        // looked up.
        for (TCustomResourceItem* item : *Module.Items()) {
            auto* written = qobject_cast<TDialogResourceItem*>(item);
            ASSERT_NE(written, nullptr);
            // Every failure below names the table case it comes from.
            SCOPED_TRACE(Cases[written->NameInteger() - 100].Name);
            auto* read = qobject_cast<TDialogResourceItem*>(compiled->Find(Ord(RT_DIALOG), written->Name(), 0x0409));
            ASSERT_NE(read, nullptr) << scriptText;
            // The same strictness is applied to both descriptions, so loose rows compare classes
            // by keyword on both sides.
            const bool strict = !Cases[written->NameInteger() - 100].ClassesByName;
            EXPECT_EQ(Describe(read, strict), Describe(written, strict)) << scriptText;
            ++compared;
        }
        // Guards against a run that compares nothing and so passes.
        EXPECT_GT(compared, 0);
    }

    // -J rc and -O res set windres' input and output formats.
    QStringList WindresArguments() const
    {
        return {QStringLiteral("--include-dir=") + QString::fromLatin1(MingwInclude), QStringLiteral("-J"), QStringLiteral("rc"),
                QStringLiteral("-O"), QStringLiteral("res"), QStringLiteral("-i"), QStringLiteral("%in"), QStringLiteral("-o"),
                QStringLiteral("%out")};
    }
    // /C 1252 gives llvm-rc the same code page the encoder writes.
    QStringList LlvmRcArguments() const
    {
        return {QStringLiteral("-I"), QString::fromLatin1(MingwInclude), QStringLiteral("/C"), QStringLiteral("1252"),
                QStringLiteral("/FO"), QStringLiteral("%out"), QStringLiteral("%in")};
    }

    QTemporaryDir FDir;
    TResourceModule Module;
};

TEST_F(DialogWriterInterop, WindresReadsSymbolicDialogsBack)
{
    // windres gets every row of the table, in symbolic and numeric form.
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    CompileAndCompare(windres, WindresArguments(), true, false);
}

TEST_F(DialogWriterInterop, WindresReadsNumericDialogsBack)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    CompileAndCompare(windres, WindresArguments(), false, false);
}

// llvm-rc adds WS_CAPTION for a CAPTION whatever a later STYLE takes out, refuses sizes above 32767
// and reads no MENU statement or creation data: those dialogs are left out.
TEST_F(DialogWriterInterop, LlvmRcReadsSymbolicDialogsBack)
{
    // llvm-rc gets only the rows marked for it.
    REQUIRE_PEER_TOOL(llvmRc, "llvm-rc");
    CompileAndCompare(llvmRc, LlvmRcArguments(), true, true);
}

TEST_F(DialogWriterInterop, LlvmRcReadsNumericDialogsBack)
{
    REQUIRE_PEER_TOOL(llvmRc, "llvm-rc");
    CompileAndCompare(llvmRc, LlvmRcArguments(), false, true);
}

// A dialog saved with its module: the script includes the headers its style names and symbols need.
TEST_F(DialogWriterInterop, ModuleScriptWithDialogsCompiles)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    if (!QFileInfo::exists(QString::fromLatin1(MingwInclude) + QStringLiteral("/windows.h")))
        GTEST_SKIP() << "the mingw-w64 headers are not installed";
    TResourceModule module;
    // resource.h is made the primary symbol file, where the module's symbols go.
    module.SymbolFile()->Files()->Add(QStringLiteral("resource.h"))->SetPrimary(true);
    auto* dialog = new TDialogResourceItem(Ord(1));
    module.Items()->Add(dialog);
    dialog->InitializeNewItem();
    dialog->SetLanguage(0x0407);
    // The dialog's own name and the control IDs below are given as symbols.
    dialog->LocalID()->SetIdentifier(QStringLiteral("IDD_ABOUT"));
    dialog->SetCaption(QStringLiteral("About"));
    TDialogResourceItemControl* ok = AddControl(dialog, ccButton, WS_VISIBLE | WS_CHILD | WS_TABSTOP | 1, QStringLiteral("OK"), 1);
    ok->ID()->SetIdentifier(QStringLiteral("IDOK"));
    TDialogResourceItemControl* icon = AddControl(dialog, ccStatic, WS_VISIBLE | WS_CHILD | SS_ICON, Ord(32516), 0xFFFF);
    icon->TextID()->SetIdentifier(QStringLiteral("IDI_ASTERISK"));
    // Unsized, so an ICON line names the image and every compiler gives the class ordinal.
    icon->SetWidth(0);
    icon->SetHeight(0);
    AddControl(dialog, ccEdit, WS_VISIBLE | WS_CHILD, QString(), 1000)->ID()->SetIdentifier(QStringLiteral("IDC_NAME"));
    // Captured before saving, so the compiled dialog is checked against the dialog as built.
    const std::string expected = Describe(dialog);

    const QString script = FDir.path() + QStringLiteral("/module.rc");
    // Saves the whole module script, with its includes, instead of writing dialog statements
    // alone.
    module.SaveToFile(script);
    std::string scriptText;
    std::unique_ptr<TCustomResourceModule> compiled = Compile(windres, WindresArguments(), script, scriptText);
    ASSERT_NE(compiled, nullptr);
    // Looked up under the dialog's numeric name and the language set above.
    auto* read = qobject_cast<TDialogResourceItem*>(compiled->Find(Ord(RT_DIALOG), Ord(dialog->NameInteger()), 0x0407));
    ASSERT_NE(read, nullptr) << scriptText;
    EXPECT_EQ(Describe(read), expected) << scriptText;
}

// One dialog template read from a wine module, with the data exactly as stored there.
struct TWineDialog {
    QString Origin; // module and name
    uint16_t Language;
    QByteArray Data;
};

// The dialogs of the modules a Win32 developer meets first.
QList<TWineDialog> WineDialogs()
{
    QList<TWineDialog> dialogs;
    // A module that cannot be opened is passed over; the test's count check catches too few
    // dialogs.
    for (const char* name : {"comdlg32.dll", "shell32.dll", "user32.dll"}) {
        QFile file(QDir(WineModulesFolder()).filePath(QString::fromLatin1(name)));
        if (!file.open(QIODevice::ReadOnly)) continue;
        // A resource is kept when its type equals the string form of the ordinal RT_DIALOG.
        for (const TPEResource& r : TPEImage(file.readAll()).Resources())
            if (r.Type == QString(Ord(RT_DIALOG)))
                dialogs.append({QString::fromLatin1(name) + QLatin1Char(' ') + ResourceIdentToText(r.Name), r.Language, r.Data});
    }
    return dialogs;
}

// The template bytes the program writes to RES for this dialog.
QByteArray TemplateBytes(TDialogResourceItem* Dialog)
{
    TMemoryStream out;
    Dialog->SaveToStream(out);
    return out.ToByteArray();
}

// windres upper-cases the names of window classes (which the system compares without regard to case):
// with it, two bytes may differ as an ASCII letter and its other case; every other byte is the same.
bool SameBytes(const QByteArray& Got, const QByteArray& Want, bool LetterCase)
{
    // Identical bytes pass without the letter-case check.
    if (Got == Want) return true;
    if (!LetterCase || Got.size() != Want.size()) return false;
    // A differing byte passes only when Got holds an ASCII letter there and both bytes upper-case
    // alike: 'b' against 'B' passes, 'b' against '1' fails.
    for (qsizetype i = 0; i < Got.size(); ++i)
        if (Got[i] != Want[i] && (!std::isalpha(uint8_t(Got[i])) || std::toupper(uint8_t(Got[i])) != std::toupper(uint8_t(Want[i]))))
            return false;
    return true;
}

// Statics and buttons of a kind no classic statement stands for (sized icons too) are CONTROL lines, whose quoted class
// windres and llvm-rc keep as a name (the system takes it for the same class): the template with those
// classes as their ordinals, every other byte as compiled.
QByteArray KeywordlessClassesByOrdinal(const QByteArray& Data)
{
    // Parsed into a scratch dialog whose name plays no part in the bytes.
    TDialogResourceItem dialog(Ord(1));
    TBytesStream data(Data);
    dialog.LoadFromStream(data, data.Size());
    bool changed = false;
    for (int i = 0; i < dialog.Items()->Count(); ++i) {
        TDialogResourceItemControl* control = dialog.Items()->Items(i);
        const uint32_t style = control->Style();
        // Classes already stored as ordinals are left as they are.
        if (IsOrdinalResourceIdent(control->ClassName())) continue;
        const QString name = control->ClassName().toLower();
        TResourceDialogControlClass kind;
        // Static kinds above 2 and button kinds 8 and 10 and up are the ones with no classic
        // statement, as the table's cases also show.
        if (name == QLatin1String("static") && (style & 0x1F) > 2)
            kind = ccStatic;
        else if (name == QLatin1String("button") && ((style & 0xF) == 8 || (style & 0xF) >= 10))
            kind = ccButton;
        else
            continue;
        // Set to ccCustom and then to the kind, with the style restored after, so the control ends
        // as this predefined kind with the style bits it was read with.
        control->SetControlClass(ccCustom);
        control->SetControlClass(kind);
        control->SetStyle(style);
        changed = true;
    }
    // When nothing changed the input is returned as is, so a template is never re-encoded without
    // need.
    return changed ? TemplateBytes(&dialog) : Data;
}

// The compiler, and whether each dialog is edited (its first control moved) before it is written.
using TWineScriptCase = std::tuple<TResourceCompiler, bool>;

// Runs the wine test on the interop fixture, once for each compiler and edit setting.
class WineDialogScripts : public DialogWriterInterop, public ::testing::WithParamInterface<TWineScriptCase> {};

// Every dialog of comdlg32, shell32 and user32 written as a script, unedited or after an edit, and
// compiled by windres or llvm-rc reads back as the template the program writes to RES: classes as
// their ordinals, styles, fonts and texts alike. An unedited dialog compiles to the bytes it was read with.
TEST_P(WineDialogScripts, CompileToTheProgramsTemplatesInterop)
{
    // The compiler and whether each dialog is edited before it is written.
    const auto [compiler, edited] = GetParam();
    const QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(compiler)));
    if (tool.isEmpty()) GTEST_SKIP() << ResourceCompilerName(compiler) << " is not installed";
    if (!HasWineModules()) GTEST_SKIP() << "wine64 is not installed";
    if (!QFileInfo::exists(QString::fromLatin1(MingwInclude) + QStringLiteral("/windows.h")))
        GTEST_SKIP() << "the mingw-w64 headers are not installed";
    const QList<TWineDialog> originals = WineDialogs();
    // Over 100 dialogs are expected, so a run without the modules' dialogs fails instead of
    // passing empty.
    ASSERT_GT(originals.size(), 100);

    TMemoryStream out;
    TRCAnsiEncoder encoder(out, 1252);
    encoder.WriteLine(QStringLiteral("#include <windows.h>"));
    TRCItemDialogWriter writer{QString()};
    std::vector<QByteArray> expected;
    for (int i = 0; i < originals.size(); ++i) {
        // One name per dialog: languages and modules share names.
        auto* dialog = new TDialogResourceItem(Ord(uint16_t(i + 1)));
        // Module keeps the dialogs for the length of the test.
        Module.Items()->Add(dialog);
        dialog->SetLanguage(originals[i].Language);
        TBytesStream data(originals[i].Data);
        dialog->LoadFromStream(data, data.Size());
        // Kept data is what lets an unedited dialog be written to match its original bytes.
        dialog->KeepLoadedData(originals[i].Data);
        if (edited) {
            if (dialog->Items()->Count() > 0) {
                TDialogResourceItemControl* first = dialog->Items()->Items(0);
                // Moving by 3 wraps within 16 bits; the dialog is moved when it has no control.
                first->SetLeft(uint16_t(first->Left() + 3));
            } else {
                dialog->SetLeft(uint16_t(dialog->Left() + 3));
            }
            // An edit must drop the kept data, otherwise the edited case would test the unedited
            // path again.
            ASSERT_FALSE(dialog->HasLoadedData());
        }
        // Taken after the edit, so it holds the bytes the program writes for the edited dialog.
        expected.push_back(TemplateBytes(dialog));
        writer.SaveToStream(encoder, dialog, false);
    }
    const QString script = FDir.filePath(QStringLiteral("wine.rc"));
    ASSERT_TRUE(WriteAll(script, out.ToByteArray()));
    const QString res = FDir.filePath(QStringLiteral("wine.res"));
    // The same script is used whichever compiler is chosen; only the arguments differ.
    const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(compiler, script, res), 120000, FDir.path());
    ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();

    std::map<std::pair<QString, uint16_t>, QByteArray> compiled;
    // Type "#5" is RT_DIALOG; records are keyed by name, "#n", and language.
    for (const TResRecord& record : ReadResRecords(ReadAll(res)))
        if (record.Type == QStringLiteral("#5")) compiled[{record.Name, record.Language}] = record.Data;
    int differences = 0;
    // Stops after 10 differences so a broken writer does not print every dialog.
    for (int i = 0; i < originals.size() && differences < 10; ++i) {
        const auto found = compiled.find({QStringLiteral("#%1").arg(i + 1), originals[i].Language});
        if (found == compiled.end()) {
            ADD_FAILURE() << originals[i].Origin.toStdString() << " is missing";
            ++differences;
            continue;
        }
        // An unedited dialog compiles to the bytes it was read with, an edited one to those the program
        // writes to RES.
        const QByteArray& want = edited ? expected[size_t(i)] : originals[i].Data;
        // An edited dialog's compiled bytes go through the program (loaded, then saved) so they
        // compare with expected; unedited ones are compared raw.
        QByteArray got = edited ? [&] {
            TDialogResourceItem read(Ord(uint16_t(i + 1)));
            TBytesStream data(found->second);
            read.LoadFromStream(data, data.Size());
            return TemplateBytes(&read);
        }()
                                      : found->second;
        // Compilers keep quoted class keywords as names, so both paths have those classes turned
        // into ordinals first.
        got = KeywordlessClassesByOrdinal(got);
        // Letter case may differ only for windres, which upper-cases class names.
        if (!SameBytes(got, want, compiler == TResourceCompiler::Windres)) {
            ++differences;
            // Compared as hex text so the failure shows where the bytes differ.
            EXPECT_EQ(got.toHex().toStdString(), want.toHex().toStdString()) << originals[i].Origin.toStdString();
        }
    }
    EXPECT_EQ(differences, 0);
}

// Four instances, named e.g. WindresEdited or LlvmRcUnedited from the compiler and the edit flag.
INSTANTIATE_TEST_SUITE_P(Compilers, WineDialogScripts,
                         ::testing::Combine(::testing::Values(TResourceCompiler::Windres, TResourceCompiler::LlvmRc),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<TWineScriptCase>& info) {
                             return std::string(std::get<0>(info.param) == TResourceCompiler::Windres ? "Windres" : "LlvmRc") +
                                    (std::get<1>(info.param) ? "Edited" : "Unedited");
                         });

} // namespace dialog_writer_interop_test
