/*
 * Checks the RC text that the dialog writer produces for a dialog resource and its controls. The
 * fixture registers the kinds, dialog, RC module and dialog writer, then builds one dialog inside
 * a module. Its helpers add controls with fixed geometry and render the dialog through the writer
 * class that the writer database picks for it. Most tests are table-driven. Each row resets the
 * dialog with Clear, applies its own setup and compares whole output lines, so cases do not leak
 * state into one another.
 */
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemDialogControls.h"
#include "kinds/rcwriter/koResourceModuleRCDialogWriter.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Streams.h"

#include <QRegularExpression>
#include <functional>

#include <gtest/gtest.h>

namespace dialog_writer_test {
// Defined locally so the tests can build and read control styles with the tab-stop bit. The
// expected texts show it rendered as WS_TABSTOP, or as 0x00010000L when numeric.
const uint32_t WS_TABSTOP = 0x00010000;

class DialogWriter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test registers every part again, so no registration outlives a test; TearDown
        // releases them in the reverse of this order.
        koResourcesKinds_Initialize();
        koResourceItemDialog_Initialize();
        koResourceItemDialogControls_Initialize();
        koResourceModuleRC_Initialize();
        koResourceModuleRCDialogWriter_Initialize();
        // Set before any item is added. Every symbol the tests expect by name (IDOK, IDR_MAIN,
        // IDI_APP) is added by the test that uses it.
        Module.SetDeferDefaultSymbols(true);
        // The dialog is handed to the module's item list at once. Helpers and tests reach it only
        // through this pointer.
        Dialog = new TDialogResourceItem(TResourceIdent(QStringLiteral("IDD_ABOUT")));
        Module.Items()->Add(Dialog);
        Dialog->SetLanguage(0x0409);
    }
    void TearDown() override
    {
        // Mirrors SetUp in reverse, so the writer is finalized first and the kinds last.
        koResourceModuleRCDialogWriter_Finalize();
        koResourceModuleRC_Finalize();
        koResourceItemDialogControls_Finalize();
        koResourceItemDialog_Finalize();
        koResourcesKinds_Finalize();
    }
    // Text defaults to empty, which yields "" in statements that print text. Every control gets
    // the same rectangle 1, 2, 30, 10 unless a case overrides it.
    TDialogResourceItemControl* AddControl(TResourceDialogControlClass Class, uint32_t Style, const QString& Text = {})
    {
        TDialogResourceItemControl* control = Dialog->Items()->Add();
        control->SetControlClass(Class);
        control->SetStyle(Style);
        control->SetText(Text);
        // Count is read after Add, so the first control gets 100 + 1 = 101 and the sixth gets 106.
        // Expected IDs such as 101 and 102 rely on this.
        control->ID()->SetOrdinalValue(uint16_t(100 + Dialog->Items()->Count()));
        control->SetLeft(1);
        control->SetTop(2);
        control->SetWidth(30);
        control->SetHeight(10);
        return control;
    }
    // Symbolic picks names like WS_CHILD over hex or decimal values in style fields. Writing
    // always goes through the database lookup, so these tests also cover that lookup.
    QString Write(bool Symbolic = true)
    {
        TMemoryStream out;
        TRCAnsiEncoder encoder(out);
        // The lookup itself is under test: a wrong writer class fails here before any text is
        // compared.
        TRCItemWriterClass writer = RCItemWriterDatabase()->Find(Dialog);
        EXPECT_EQ(writer, TRCItemDialogWriter::ClassInfo());
        std::unique_ptr<TCustomRCItemWriter> instance = writer->Create(QString());
        instance->SetSymbolicValues(Symbolic);
        // Output is built in memory through the ANSI encoder and then read back as Latin-1.
        // Non-Latin text therefore has to appear as escapes, as in the wide caption case.
        instance->SaveToStream(encoder, Dialog, false);
        return QString::fromLatin1(out.ToByteArray());
    }
    // Lines end in CRLF and the output ends with a blank line. For the first test the list
    // therefore ends with "END", "", "".
    QStringList Lines(bool Symbolic = true) { return Write(Symbolic).split(QStringLiteral("\r\n")); }

    TResourceModule Module;
    TDialogResourceItem* Dialog = nullptr;
};

// Used only in failure messages, so a mismatch prints the whole rendered dialog one line at a
// time.
std::string Show(const QStringList& Lines) { return Lines.join(QLatin1Char('\n')).toStdString(); }

TEST_F(DialogWriter, NewDialogWithAnOkButton)
{
    // InitializeNewItem supplies the 186 by 95 size, the style and the MS Shell Dlg font seen in
    // the expected text. The later setters then fix the name, language and charset.
    Dialog->InitializeNewItem();
    Dialog->SetName(TResourceIdent(QStringLiteral("IDD_ABOUT")));
    Dialog->SetLanguage(0x0409);
    Dialog->Font()->SetCharset(1);
    // IDOK maps to 1. With the control's ID bound to that symbol, the line prints IDOK rather than
    // a number.
    Module.Symbols()->Add(QStringLiteral("IDOK"))->SetLiteralValue(QStringLiteral("1"));
    TDialogResourceItemControl* ok = AddControl(ccButton, WS_TABSTOP | WS_VISIBLE | WS_CHILD, QStringLiteral("OK"));
    ok->ID()->SetIdentifier(QStringLiteral("IDOK"));
    ok->SetLeft(65);
    ok->SetTop(70);
    ok->SetWidth(50);
    ok->SetHeight(14);
    // A whole-output comparison. Charset 1 gives the short FONT line, and a visible tab-stop
    // button with no extra bits gives a bare PUSHBUTTON line with no style field.
    const QString expected = QStringLiteral(
        "IDD_ABOUT DIALOGEX 0, 0, 186, 95\r\n"
        "  LANGUAGE 0x09,0x01 // English (United States)\r\n"
        "  STYLE DS_SETFONT | DS_MODALFRAME | WS_SYSMENU | WS_CAPTION | WS_POPUP // 0x80C800C0L\r\n"
        "  FONT 8, \"MS Shell Dlg\"\r\n"
        "BEGIN\r\n"
        "  PUSHBUTTON \"OK\", IDOK, 65, 70, 50, 14\r\n"
        "END\r\n"
        "\r\n");
    EXPECT_EQ(Write().toStdString(), expected.toStdString());
}

// What the dialog's own statements say, symbolic and numeric.
TEST_F(DialogWriter, DialogStatements)
{
    // Gives the "MENU IDR_MAIN" case a defined symbol to print by name.
    Module.Symbols()->Add(QStringLiteral("IDR_MAIN"))->SetLiteralValue(QStringLiteral("7"));
    // Present lines must match a whole output line exactly. Absent words must not start any
    // trimmed line when followed by a space.
    const struct {
        const char* Case;
        std::function<void(TDialogResourceItem*)> Setup;
        bool Symbolic;
        QStringList Present;
        QStringList Absent;
    } cases[] = {
        {"empty caption, class and menu", [](TDialogResourceItem* d) { d->SetStyle(0x80000000); }, true,
         {QStringLiteral("IDD_ABOUT DIALOGEX 0, 0, 186, 95"),
          QStringLiteral("  STYLE WS_POPUP | NOT WS_SYSMENU | NOT WS_DLGFRAME | NOT WS_BORDER // 0x80000000L")},
         {QStringLiteral("CAPTION"), QStringLiteral("CLASS"), QStringLiteral("MENU"), QStringLiteral("FONT"), QStringLiteral("EXSTYLE")}},
        // A DIALOGEX statement takes no file name.
        {"file name", [](TDialogResourceItem* d) { d->SetFilename(QStringLiteral("about.dlg")); }, true,
         {QStringLiteral("IDD_ABOUT DIALOGEX 0, 0, 186, 95")}, {}},
        {"negative position, help ID", [](TDialogResourceItem* d) {
             // Casting -10 to uint16_t stores 65526. The expected line reads the left position
             // back as (-10) and the top as -5, while width 40000 stays unsigned.
             d->SetLeft(uint16_t(-10));
             d->SetTop(uint16_t(-5));
             d->SetWidth(40000);
             d->SetHeight(95);
             d->SetHelpID(77);
         }, true, {QStringLiteral("IDD_ABOUT DIALOGEX (-10), -5, 40000, 95, 77")}, {}},
        {"caption, class, symbol menu", [](TDialogResourceItem* d) {
             d->SetCaption(QStringLiteral("Say \"hi\""));
             d->SetDialogClass(QStringLiteral("MyClass"));
             d->Menu()->SetIdentifier(QStringLiteral("IDR_MAIN"));
             d->SetStyle(0x80880000);
         }, true,
         {QStringLiteral("  CAPTION \"Say \"\"hi\"\"\""), QStringLiteral("  CLASS \"MyClass\""), QStringLiteral("  MENU IDR_MAIN"),
          QStringLiteral("  STYLE WS_SYSMENU | WS_BORDER | WS_POPUP | NOT WS_DLGFRAME // 0x80880000L")},
         {}},
        {"ordinal class and menu", [](TDialogResourceItem* d) {
             d->SetDialogClass(TResourceIdent::FromOrdinal(0x1234));
             d->Menu()->SetIdentifierValue(TResourceIdent::FromOrdinal(5));
         }, true, {QStringLiteral("  CLASS 4660"), QStringLiteral("  MENU 5")}, {}},
        {"named menu", [](TDialogResourceItem* d) { d->Menu()->SetIdentifierValue(TResourceIdent(QStringLiteral("MAINMENU"))); },
         true, {QStringLiteral("  MENU MAINMENU")}, {}},
        {"numeric styles with a caption", [](TDialogResourceItem* d) {
             d->SetCaption(QStringLiteral("x"));
             d->SetExStyle(0x00000201);
             d->SetStyle(0x80080000);
         }, false,
         {QStringLiteral("  EXSTYLE 513 // 0x00000201L"),
          QStringLiteral("  STYLE 2148007936 | NOT 0x00400000L | NOT 0x00800000L // 0x80080000L")},
         {}},
        {"numeric style without a caption", [](TDialogResourceItem* d) { d->SetStyle(0x80000000); }, false,
         {QStringLiteral("  STYLE 2147483648 // 0x80000000L")}, {}},
        {"symbolic extended style", [](TDialogResourceItem* d) { d->SetExStyle(0x00000201); }, true,
         {QStringLiteral("  EXSTYLE WS_EX_DLGMODALFRAME | WS_EX_CLIENTEDGE // 0x00000201L")}, {}},
        {"wide caption", [](TDialogResourceItem* d) { d->SetCaption(QStringLiteral("Gr") + QChar(0xFC) + QStringLiteral("n")); },
         true, {QStringLiteral("  CAPTION L\"Gr\\x00FCn\"")}, {}},
    };
    // Clear runs before each setup, so every case starts from the same defaults, including the 186
    // by 95 size expected in the first row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        Dialog->Clear();
        c.Setup(Dialog);
        const QStringList lines = Lines(c.Symbolic);
        // The second operand of << is printed only when the check fails.
        for (const QString& line : c.Present) EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << Show(lines);
        // Matching word plus a space keeps a word that only appears inside another line from
        // counting as a statement.
        for (const QString& word : c.Absent)
            for (const QString& line : lines)
                EXPECT_FALSE(line.trimmed().startsWith(word + QLatin1Char(' '))) << Show(lines);
    }
}

// The binary template holds font data exactly when DS_SETFONT is set, and compilers set DS_SETFONT
// for a FONT line and take a missing character set for 1.
TEST_F(DialogWriter, FontLineFollowsSetFont)
{
    // Rows differ in bit 0x40 of the style, name, charset, style flags and an optional explicit
    // weight. Expected is nullptr where no FONT line may appear at all.
    const struct {
        uint32_t Style;
        const char* Name;
        uint8_t Charset;
        DialogTypes::TDialogFontStyle FontStyle;
        const char* Expected; // nullptr: no FONT line
        // Trailing member with a default, so rows without it simply leave it out.
        uint16_t Weight = 0;  // set after the style when not 0
    } cases[] = {
        {0x80000000, "MS Shell Dlg", 1, {}, nullptr},
        {0x80000040, "", 1, {}, "  FONT 8, \"\""},
        {0x80000040, "MS Shell Dlg", 1, {}, "  FONT 8, \"MS Shell Dlg\""},
        {0x80000040, "MS Shell Dlg", 0, {}, "  FONT 8, \"MS Shell Dlg\", 0, 0, 0"},
        {0x80000040, "Tahoma", 204, DialogTypes::Bold, "  FONT 8, \"Tahoma\", 700, 0, 204"},
        {0x80000040, "Tahoma", 1, DialogTypes::Italic, "  FONT 8, \"Tahoma\", 0, 1, 1"},
        {0x80000040, "Tahoma", 1, DialogTypes::Bold | DialogTypes::Italic, "  FONT 8, \"Tahoma\", 700, 1, 1"},
        {0x80000040, "Tahoma", 1, {}, "  FONT 8, \"Tahoma\", 600, 0, 1", 600},
        {0x80000040, "Tahoma", 1, DialogTypes::Italic, "  FONT 8, \"Tahoma\", 400, 1, 1", 400},
        {0x80000040, "Tahoma", 1, {}, "  FONT 8, \"Tahoma\", 900, 0, 1", 900},
    };
    // Rows are traced by their expected FONT line, or by "none" when no line is expected.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected ? c.Expected : "none");
        Dialog->Clear();
        Dialog->SetStyle(c.Style);
        Dialog->Font()->SetName(QString::fromLatin1(c.Name));
        Dialog->Font()->SetSize(8);
        Dialog->Font()->SetCharset(c.Charset);
        Dialog->Font()->SetStyle(c.FontStyle);
        // Applied after SetStyle, so an explicit weight overrides the one implied by Bold. The
        // Italic row with weight 400 expects 400, while Bold alone expects 700.
        if (c.Weight) Dialog->Font()->SetWeight(c.Weight);
        const QStringList lines = Lines();
        // Picks every FONT statement whatever its indent. Comparing with a one-item list also
        // catches a duplicate FONT line.
        const QStringList fonts = lines.filter(QRegularExpression(QStringLiteral("^\\s*FONT ")));
        if (c.Expected)
            EXPECT_EQ(fonts, QStringList{QString::fromLatin1(c.Expected)}) << Show(lines);
        else
            EXPECT_TRUE(fonts.isEmpty()) << Show(lines);
    }
}

// Each row starts from one visible child button with text "text", ID 101 and rectangle 1, 2, 30,
// 10, and checks only the control's own line.
TEST_F(DialogWriter, ControlLines)
{
    Module.Symbols()->Add(QStringLiteral("IDI_APP"))->SetLiteralValue(QStringLiteral("102"));
    // Case, Setup, Symbolic and Expected describe one rendered control line. Setup changes only
    // what differs from the default button.
    const struct {
        const char* Case;
        std::function<void(TDialogResourceItemControl*)> Setup;
        bool Symbolic;
        const char* Expected;
    } cases[] = {
        {"plain button", [](TDialogResourceItemControl*) {}, true,
         "  PUSHBUTTON \"text\", 101, 1, 2, 30, 10, BS_PUSHBUTTON | WS_VISIBLE | WS_CHILD | NOT WS_TABSTOP"},
        {"button as the compilers make it", [](TDialogResourceItemControl* c) { c->SetStyle(WS_VISIBLE | WS_CHILD | WS_TABSTOP | 1); },
         true, "  DEFPUSHBUTTON \"text\", 101, 1, 2, 30, 10"},
        {"numeric style", [](TDialogResourceItemControl*) {}, false,
         "  PUSHBUTTON \"text\", 101, 1, 2, 30, 10, 0x50000000L | NOT 0x00010000L"},
        {"hidden child, symbolic", [](TDialogResourceItemControl* c) { c->SetStyle(WS_CHILD | 0x0003); }, true,
         "  AUTOCHECKBOX \"text\", 101, 1, 2, 30, 10, BS_AUTOCHECKBOX | WS_CHILD | NOT WS_VISIBLE | NOT WS_TABSTOP"},
        {"hidden child, numeric", [](TDialogResourceItemControl* c) { c->SetStyle(WS_CHILD); }, false,
         "  PUSHBUTTON \"text\", 101, 1, 2, 30, 10, 0x40000000L | NOT 0x10000000L | NOT 0x00010000L"},
        {"not a child, numeric", [](TDialogResourceItemControl* c) { c->SetStyle(0); }, false,
         "  PUSHBUTTON \"text\", 101, 1, 2, 30, 10, 0x00000000L | NOT 0x10000000L | NOT 0x40000000L | NOT 0x00010000L"},
        {"radio buttons always give their style", [](TDialogResourceItemControl* c) { c->SetStyle(WS_VISIBLE | WS_CHILD | 9); },
         true, "  AUTORADIOBUTTON \"text\", 101, 1, 2, 30, 10, BS_AUTORADIOBUTTON | WS_VISIBLE | WS_CHILD"},
        {"button type without a statement", [](TDialogResourceItemControl* c) { c->SetStyle(WS_VISIBLE | WS_CHILD | WS_TABSTOP | 0xB); },
         true, "  CONTROL \"text\", 101, \"button\", BS_OWNERDRAW | WS_TABSTOP | WS_VISIBLE | WS_CHILD, 1, 2, 30, 10"},
        {"help ID without extended style", [](TDialogResourceItemControl* c) { c->HelpID()->SetOrdinalValue(5); }, true,
         "  PUSHBUTTON \"text\", 101, 1, 2, 30, 10, BS_PUSHBUTTON | WS_VISIBLE | WS_CHILD | NOT WS_TABSTOP, 0, 5"},
        {"help ID, numeric", [](TDialogResourceItemControl* c) { c->HelpID()->SetOrdinalValue(5); }, false,
         "  PUSHBUTTON \"text\", 101, 1, 2, 30, 10, 0x50000000L | NOT 0x00010000L, 0x00000000L, 5"},
        {"extended style only", [](TDialogResourceItemControl* c) {
             c->SetStyle(WS_VISIBLE | WS_CHILD | WS_TABSTOP);
             c->SetExStyle(0x00020000);
         }, true, "  PUSHBUTTON \"text\", 101, 1, 2, 30, 10, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE | WS_CHILD, WS_EX_STATICEDGE"},
        {"negative position, -1 ID", [](TDialogResourceItemControl* c) {
             // The negative coordinates go through uint16_t like the dialog's. The expected line
             // prints -3 and -4, yet width 65535 stays unsigned.
             c->SetLeft(uint16_t(-3));
             c->SetTop(uint16_t(-4));
             c->SetWidth(65535);
             // ID 0xFFFF is expected to print as -1, unlike the width of the same value.
             c->ID()->SetOrdinalValue(0xFFFF);
         }, true, "  PUSHBUTTON \"text\", -1, -3, -4, 65535, 10, BS_PUSHBUTTON | WS_VISIBLE | WS_CHILD | NOT WS_TABSTOP"},
        {"ordinal image text", [](TDialogResourceItemControl* c) {
             c->SetControlClass(ccStatic);
             c->SetStyle(WS_VISIBLE | WS_CHILD | SS_ICON);
             c->SetText(TResourceIdent::FromOrdinal(101));
         }, true, "  CONTROL 101, 101, \"static\", SS_ICON | WS_VISIBLE | WS_CHILD, 1, 2, 30, 10"},
        {"unsized icon", [](TDialogResourceItemControl* c) {
             c->SetControlClass(ccStatic);
             c->SetStyle(WS_VISIBLE | WS_CHILD | SS_ICON);
             c->SetText(TResourceIdent::FromOrdinal(101));
             c->SetWidth(0);
             c->SetHeight(0);
         }, true, "  ICON 101, 101, 1, 2, 0, 0"},
        {"centred text as the compilers make it", [](TDialogResourceItemControl* c) {
             c->SetControlClass(ccStatic);
             c->SetStyle(WS_VISIBLE | WS_CHILD | 0x00020000 | 1);
         }, true, "  CTEXT \"text\", 101, 1, 2, 30, 10"},
        {"image text bound to a symbol", [](TDialogResourceItemControl* c) {
             c->SetControlClass(ccStatic);
             c->SetStyle(WS_VISIBLE | WS_CHILD | SS_ICON);
             c->SetText(TResourceIdent::FromOrdinal(102));
             c->TextID()->SetIdentifier(QStringLiteral("IDI_APP"));
         }, true, "  CONTROL IDI_APP, 101, \"static\", SS_ICON | WS_VISIBLE | WS_CHILD, 1, 2, 30, 10"},
        {"frame static", [](TDialogResourceItemControl* c) {
             c->SetControlClass(ccStatic);
             c->SetStyle(WS_VISIBLE | WS_CHILD | 7);
             c->SetText(QString());
         }, true, "  CONTROL \"\", 101, \"static\", SS_BLACKFRAME | WS_VISIBLE | WS_CHILD, 1, 2, 30, 10"},
        {"left text", [](TDialogResourceItemControl* c) {
             c->SetControlClass(ccStatic);
             c->SetStyle(WS_VISIBLE | WS_CHILD | 0x00020000);
         }, true, "  LTEXT \"text\", 101, 1, 2, 30, 10"},
        {"custom class", [](TDialogResourceItemControl* c) {
             c->SetControlClassName(QStringLiteral("SysListView32"));
             c->SetStyle(WS_VISIBLE | WS_CHILD | 0x0041);
         }, true, "  CONTROL \"text\", 101, \"SysListView32\", 0x00000001L | 0x00000040L | WS_VISIBLE | WS_CHILD, 1, 2, 30, 10"},
        {"ordinal custom class", [](TDialogResourceItemControl* c) {
             c->SetControlClassName(TResourceIdent::FromOrdinal(0x0086));
             c->SetStyle(WS_VISIBLE | WS_CHILD);
         }, true, "  CONTROL \"text\", 101, 134, WS_VISIBLE | WS_CHILD, 1, 2, 30, 10"},
        {"list box without flags", [](TDialogResourceItemControl* c) {
             c->SetControlClass(ccListbox);
             c->SetStyle(WS_VISIBLE | WS_CHILD);
             c->SetText(QString());
         }, true, "  LISTBOX 101, 1, 2, 30, 10, WS_VISIBLE | WS_CHILD | NOT LBS_NOTIFY | NOT WS_BORDER"},
        {"edit box with a text", [](TDialogResourceItemControl* c) {
             c->SetControlClass(ccEdit);
             c->SetStyle(WS_VISIBLE | WS_CHILD);
         }, true, "  CONTROL \"text\", 101, \"edit\", ES_LEFT | WS_VISIBLE | WS_CHILD, 1, 2, 30, 10"},
        {"escaped text", [](TDialogResourceItemControl* c) { c->SetText(QStringLiteral("a\"b\tc")); }, true,
         "  PUSHBUTTON \"a\"\"b\\tc\", 101, 1, 2, 30, 10, BS_PUSHBUTTON | WS_VISIBLE | WS_CHILD | NOT WS_TABSTOP"},
    };
    // Each row rebuilds the control from scratch after Clear, so a changed class, text or ID never
    // carries into the next row.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        Dialog->Clear();
        // The 0x0001 bit is left out here, so the plain row yields PUSHBUTTON, and only the row
        // that sets it expects DEFPUSHBUTTON.
        TDialogResourceItemControl* control = AddControl(ccButton, WS_VISIBLE | WS_CHILD, QStringLiteral("text"));
        c.Setup(control);
        const QStringList lines = Lines(c.Symbolic);
        // Takes the single line after BEGIN. If BEGIN were missing, indexOf gives -1 and the first
        // line is compared, which fails with the full dump.
        EXPECT_EQ(lines.mid(lines.indexOf(QStringLiteral("BEGIN")) + 1, 1), QStringList{QString::fromLatin1(c.Expected)}) << Show(lines);
    }
}

TEST_F(DialogWriter, CreationDataFollowsTheControl)
{
    // Six controls get IDs 101 to 106 in this order, so the edit control is 102 and the static is
    // 103.
    const TResourceDialogControlClass classes[] = {ccButton, ccEdit, ccStatic, ccListbox, ccScrollbar, ccCombobox};
    for (TResourceDialogControlClass cls : classes) AddControl(cls, WS_VISIBLE | WS_CHILD);
    // Items(1) is the edit control with ID 102. Its three extra bytes should force a CONTROL
    // statement with a BEGIN/END block. The static added next must still follow with its own LTEXT
    // line.
    Dialog->Items()->Items(1)->SetExtra(QByteArray("\x01\x02\x03", 3));
    const QStringList lines = Lines();
    // No classic statement takes creation data: the class is given by its ordinal.
    const int at = int(lines.indexOf(QRegularExpression(QStringLiteral("^  CONTROL \"\", 102, 0x0081, .*"))));
    // ASSERT stops the test when the line is absent, so the lines.at calls below never run with
    // index -1.
    ASSERT_GE(at, 0) << Show(lines);
    EXPECT_EQ(lines.at(at + 1), QStringLiteral("  BEGIN")) << Show(lines);
    EXPECT_TRUE(lines.at(at + 2).startsWith(QStringLiteral("    "))) << Show(lines);
    EXPECT_EQ(lines.at(at + 3), QStringLiteral("  END")) << Show(lines);
    EXPECT_TRUE(lines.at(at + 4).startsWith(QStringLiteral("  LTEXT \"\", 103, "))) << Show(lines);
    // The other predefined classes by their statements.
    const char* const statements[] = {"  PUSHBUTTON \"\", 101, ", "  LISTBOX 104, ", "  SCROLLBAR 105, ", "  COMBOBOX 106, "};
    // Each remaining class must appear exactly once under its own statement. A count of 1 also
    // rules out a control written twice.
    for (const char* statement : statements)
        EXPECT_EQ(lines.filter(QString::fromLatin1(statement)).size(), 1) << statement << "\n" << Show(lines);
}

// A generic item typed RT_DIALOG is added next to the real dialog. The writer must choose by item
// kind, not by the resource type.
TEST_F(DialogWriter, WritesOnlyDialogItems)
{
    // Ordinal 3 keeps the generic item's name apart from IDD_ABOUT in the same module.
    auto* raw = new TResourceItemGeneric(TResourceIdent::FromOrdinal(3));
    raw->SetResourceType(TResourceIdent::FromOrdinal(RT_DIALOG));
    Module.Items()->Add(raw);
    EXPECT_TRUE(TRCItemDialogWriter::Handles(Dialog));
    // Handles rejects the generic item even though its type matches, and the database lookup then
    // returns some other writer class for it.
    EXPECT_FALSE(TRCItemDialogWriter::Handles(raw));
    EXPECT_NE(RCItemWriterDatabase()->Find(raw), TRCItemDialogWriter::ClassInfo());
}

} // namespace dialog_writer_test
