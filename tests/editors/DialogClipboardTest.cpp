/*
 * Tests the dialog-control clipboard. WriteDialogControlsBlock turns controls into a block that
 * starts with the TPF0 signature and holds one record per control. ReadDialogControlsBlock parses
 * such a block and appends new controls to a target dialog, returning them. Helpers here build
 * blocks by hand through FormStream and compare controls three ways: by a field dump, by their
 * template bytes and by the saved dialog. The tests cover exact round trips, how IDs and image
 * references bind to symbols across modules, append and tab order, empty blocks and trailing
 * bytes, and damaged blocks. A damaged block must raise EReadError naming the fault and leave the
 * dialog's saved bytes unchanged.
 */
#include "editors/koAtelierDialogClipboard.h"

#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemDialogControls.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/FormStream.h"
#include "platform/PublishedProperties.h"
#include "platform/Streams.h"
#include "model/OrdinalIdent.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The whole saved dialog is used as a fingerprint, so any change a failed paste leaves behind
// shows up as a difference.
QByteArray Saved(TDialogResourceItem* Dialog)
{
    TMemoryStream out;
    Dialog->SaveToStream(out);
    return out.ToByteArray();
}

// The bytes are returned as hex text so that gtest prints a readable difference when templates
// differ.
std::string TemplateOf(TDialogResourceItemControl* Control)
{
    TMemoryStream out;
    Control->SaveToStream(out, true);
    return out.ToByteArray().toHex().toStdString();
}

// Everything a control holds, the texts of its identifiers included.
std::string Fields(TDialogResourceItemControl* c)
{
    // The class name, text and creation data are written as hex, so zero bytes and non-Latin
    // characters compare exactly. The ID appears both as its number and as its identifier's own
    // value text. The last two-argument arg fills %12 and %13 together.
    return QStringLiteral("help=%1 style=%2 ex=%3 rect=%4,%5,%6,%7 id=%8 (%9) class=%10 cc=%11 text=%12 extra=%13")
        .arg(c->HelpIDValue())
        .arg(c->Style(), 8, 16)
        .arg(c->ExStyle(), 8, 16)
        .arg(c->Left())
        .arg(c->Top())
        .arg(c->Width())
        .arg(c->Height())
        .arg(c->IDValue())
        .arg(c->ID()->Value())
        .arg(QString::fromLatin1(c->ClassName().toUtf8().toHex()))
        .arg(int(c->ControlClass()))
        .arg(QString::fromLatin1(c->Text().toUtf8().toHex()), QString::fromLatin1(c->Extra().toHex()))
        .toStdString();
}

// Bytes of a literal, zeros included.
template <size_t N>
QByteArray Raw(const char (&Text)[N])
{
    // N-1 drops only the literal's terminating zero and keeps any zeros inside it; for example,
    // Raw("TPF0\0") gives 5 bytes.
    return QByteArray(Text, N - 1);
}

TFormValue WideString(const QString& Text)
{
    TFormValue v;
    v.Type = vaWString;
    v.Text = Text;
    return v;
}

TFormValue Binary(const QByteArray& Bytes)
{
    TFormValue v;
    v.Type = vaBinary;
    v.Bytes = Bytes;
    return v;
}

TFormValue OfType(TValueType Type)
{
    TFormValue v;
    v.Type = Type;
    return v;
}

// A block of one record holding one property.
QByteArray One(const char* Name, const TFormValue& Value)
{
    // The block is the signature, the 0x01 record marker, the property list, and a final zero that
    // ends the block.
    return "TPF0\x01" + FormStream::WriteBinaryProperties({{Name, Value}}) + '\0';
}

// Source and Target are two dialogs of Module, so pasting between them stays inside one module.
// Other starts with no dialogs and is used for pastes into a different module.
class DialogClipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        PublishedProperties_Initialize();
        koResourcesKinds_Initialize();
        koResourceItemDialog_Initialize();
        koResourceItemDialogControls_Initialize();
        // Both modules are switched before any dialog is added to them.
        Module.SetDeferDefaultSymbols(true);
        Other.SetDeferDefaultSymbols(true);
        Source = AddDialog(Module, 1);
        Target = AddDialog(Module, 2);
    }
    void TearDown() override
    {
        koResourceItemDialogControls_Finalize();
        koResourceItemDialog_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }
    static TDialogResourceItem* AddDialog(TResourceModule& In, uint16_t Name)
    {
        // The dialog joins its module before InitializeNewItem, so it is initialized as a member
        // of that module.
        auto* dialog = new TDialogResourceItem(Ord(Name));
        In.Items()->Add(dialog);
        dialog->InitializeNewItem();
        return dialog;
    }
    TDialogResourceItemControl* Add(TDialogResourceItem* Dialog, TResourceDialogControlClass Class, uint32_t Style,
                                    const QString& Text = {}, const QString& ClassName = {})
    {
        TDialogResourceItemControl* c = Dialog->Items()->Add();
        // A custom control takes its class name; any other control takes the class value. The
        // geometry is fixed at 7, 9, 50, 14, so the cases differ only in what they set themselves.
        if (Class == ccCustom) c->SetControlClassName(ClassName);
        else c->SetControlClass(Class);
        c->SetStyle(Style);
        c->SetText(Text);
        c->SetLeft(7);
        c->SetTop(9);
        c->SetWidth(50);
        c->SetHeight(14);
        return c;
    }

    TResourceModule Module;
    TResourceModule Other;
    TDialogResourceItem* Source = nullptr;
    TDialogResourceItem* Target = nullptr;
};

TEST_F(DialogClipboard, ControlsComeBackExactly)
{
    const struct {
        const char* Name;
        std::function<TDialogResourceItemControl*()> Make;
    } cases[] = {
        {"push button",
         [&] {
             auto* c = Add(Source, ccButton, 0x50010001, QStringLiteral("&OK"));
             c->ID()->SetOrdinalValue(1);
             return c;
         }},
        {"custom class with an extended style",
         [&] {
             auto* c = Add(Source, ccCustom, 0x5081804D, {}, QStringLiteral("SysListView32"));
             c->SetExStyle(0x00020200);
             c->ID()->SetOrdinalValue(1010);
             return c;
         }},
        {"static showing a bitmap by ordinal, ID -1",
         [&] {
             auto* c = Add(Source, ccStatic, 0x5000020E, Ord(101));
             // An ID of 0xFFFF must come back as that number, unchanged.
             c->ID()->SetOrdinalValue(0xFFFF);
             return c;
         }},
        {"creation data and a help ID",
         [&] {
             const QString text = QStringLiteral("Tab\tstop \u00fc\u4e2d");
             auto* c = Add(Source, ccCustom, 0x50000000, text, QStringLiteral("AtelierCtl"));
             c->SetExtra(QByteArray("\x01\x00\xff\x7f", 4));
             c->HelpID()->SetOrdinalValue(0x80051234);
             c->ID()->SetOrdinalValue(2000);
             return c;
         }},
        // A caption that reads as a number must not turn into a resource ordinal.
        {"caption of digits", [&] { return Add(Source, ccStatic, 0x50000000, QStringLiteral("123")); }},
        // Kind bits no kind name stands for, and every flag of the low word.
        {"button of an unnamed kind", [&] { return Add(Source, ccButton, 0x5001FFFE, QStringLiteral("x")); }},
        {"drop-down list", [&] { return Add(Source, ccCombobox, 0x50210003); }},
        {"longest text a template reads",
         [&] { return Add(Source, ccEdit, 0x50810000, QString(4095, QLatin1Char('y'))); }},
        {"ID bound to a symbol",
         [&] {
             auto* c = Add(Source, ccButton, 0x50010000, QStringLiteral("Apply"));
             c->ID()->SetOrdinalValue(1001);
             c->ID()->SetIdentifier(QStringLiteral("IDC_APPLY"));
             return c;
         }},
    };
    // Target keeps every control pasted by earlier cases, which is why the reloaded dialog is
    // checked on its last control.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDialogResourceItemControl* original = c.Make();
        // Each case is checked four ways: the field dump, the template bytes, a save and reload of
        // the whole dialog, and a second copy that must give identical bytes.
        const QByteArray block = WriteDialogControlsBlock({original});
        const QList<TDialogResourceItemControl*> pasted = ReadDialogControlsBlock(Target, block);
        ASSERT_EQ(pasted.size(), 1);
        EXPECT_EQ(Fields(pasted[0]), Fields(original));
        EXPECT_EQ(TemplateOf(pasted[0]), TemplateOf(original));
        // The dialog is saved and read back with the control as it was.
        TDialogResourceItem reloaded(Ord(9));
        TBytesStream data(Saved(Target));
        reloaded.LoadFromStream(data, data.Size());
        ASSERT_EQ(reloaded.Items()->Count(), Target->Items()->Count());
        EXPECT_EQ(Fields(reloaded.Items()->Items(reloaded.Items()->Count() - 1)), Fields(original));
        // Copying the copy gives the same block.
        EXPECT_EQ(WriteDialogControlsBlock({pasted[0]}).toHex().toStdString(), block.toHex().toStdString());
    }
}

// The ID keeps its number; it binds to a symbol of the dialog's module only where that symbol holds
// that very number, and no symbol is made.
TEST_F(DialogClipboard, PastedIDsKeepTheirNumbers)
{
    auto* original = Add(Source, ccButton, 0x50010000, QStringLiteral("Apply"));
    original->ID()->SetOrdinalValue(1001);
    original->ID()->SetIdentifier(QStringLiteral("IDC_APPLY"));
    original->HelpID()->SetGenerate(true);
    const uint32_t helpID = original->HelpIDValue();
    // The generated help ID is 0x80000000 + 0x10000 + 1001, which is 0x800103E9, and its
    // identifier is HIDC_APPLY.
    ASSERT_EQ(helpID, 0x80000000u + (1u << 16) + 1001);
    ASSERT_EQ(original->HelpID()->Identifier(), QStringLiteral("HIDC_APPLY"));
    const QByteArray block = WriteDialogControlsBlock({original});

    TDialogResourceItem standalone(Ord(3));
    TDialogResourceItem* inOther = AddDialog(Other, 3);
    const struct {
        const char* Name;
        TDialogResourceItem* Dialog;
        QString OtherSymbolValue; // IDC_APPLY in the other module; empty for none
        bool Binds;
    } cases[] = {
        {"same module", Target, {}, true},
        {"symbol of that name and number", inOther, QStringLiteral("1001"), true},
        {"symbol of that name, another number", inOther, QStringLiteral("2000"), false},
        {"no such symbol", inOther, {}, false},
        {"dialog of no module", &standalone, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // The symbols of Other are reset for each case. The symbol is added in lower case, so
        // binding it to IDC_APPLY shows that names match regardless of case.
        Other.Symbols()->Clear();
        if (!c.OtherSymbolValue.isEmpty())
            Other.Symbols()->Add(QStringLiteral("idc_apply"))->SetLiteralValue(c.OtherSymbolValue);
        // The counts are taken before pasting to show that a paste never creates a symbol in
        // either module.
        const int symbols = Other.Symbols()->Count();
        const int moduleSymbols = Module.Symbols()->Count();

        const QList<TDialogResourceItemControl*> pasted = ReadDialogControlsBlock(c.Dialog, block);
        ASSERT_EQ(pasted.size(), 1);
        TDialogResourceItemControl* p = pasted[0];
        EXPECT_EQ(p->IDValue(), 1001);
        EXPECT_EQ(p->HelpIDValue(), helpID);
        // The pasted help ID keeps its number but not its generate flag.
        EXPECT_FALSE(p->HelpID()->Generate());
        EXPECT_EQ(p->ID()->Symbol() != nullptr, c.Binds);
        if (c.Binds) {
            EXPECT_EQ(p->ID()->Symbol()->Value().toInt(), 1001);
        }
        // Only within the same module does the help ID keep its identifier; in any other dialog it
        // stays unbound.
        if (c.Dialog == Target) {
            EXPECT_EQ(p->HelpID()->Identifier(), QStringLiteral("HIDC_APPLY"));
        } else {
            EXPECT_EQ(p->HelpID()->Symbol(), nullptr);
        }
        EXPECT_EQ(Other.Symbols()->Count(), symbols);
        EXPECT_EQ(Module.Symbols()->Count(), moduleSymbols);
        if (!c.OtherSymbolValue.isEmpty()) {
            EXPECT_EQ(Other.Symbols()->Items(0)->ValueText(), c.OtherSymbolValue);
        }
    }
}

TEST_F(DialogClipboard, ImageReferencesBindInTheirModule)
{
    auto* original = Add(Source, ccStatic, 0x5000000E, Ord(101));
    original->TextID()->SetIdentifier(QStringLiteral("IDB_LOGO"));
    ASSERT_EQ(original->TextID()->ID(), QStringLiteral("IDB_LOGO"));
    const QByteArray block = WriteDialogControlsBlock({original});

    TDialogResourceItemControl* same = ReadDialogControlsBlock(Target, block).value(0);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->Text(), Ord(101));
    EXPECT_EQ(same->TextID()->ID(), QStringLiteral("IDB_LOGO"));

    // IDB_LOGO holds 102 in Other, not 101, so the reference stays ordinal 101 there and does not
    // bind to the symbol.
    Other.Symbols()->Add(QStringLiteral("IDB_LOGO"))->SetLiteralValue(QStringLiteral("102"));
    TDialogResourceItemControl* other = ReadDialogControlsBlock(AddDialog(Other, 3), block).value(0);
    ASSERT_TRUE(other);
    EXPECT_EQ(other->Text(), Ord(101));
    EXPECT_EQ(other->TextID()->Symbol(), nullptr);
}

TEST_F(DialogClipboard, ControlsAreAppendedInBlockOrder)
{
    TDialogResourceItemControl* sources[] = {
        Add(Source, ccButton, 0x50010001, QStringLiteral("OK")),
        Add(Source, ccEdit, 0x50810080),
        Add(Source, ccStatic, 0x50000000, QStringLiteral("Name:")),
    };
    for (int i = 0; i < 3; ++i) {
        // Distinct Left values and IDs let the field dumps tell the three controls apart.
        sources[i]->SetLeft(uint16_t(10 * i + 1));
        sources[i]->ID()->SetOrdinalValue(uint16_t(100 + i));
    }
    TDialogResourceItemControl* kept[] = {Add(Target, ccButton, 0x50010000, QStringLiteral("Kept")),
                                          Add(Target, ccEdit, 0x50810000)};
    // The template bytes of the two existing controls are recorded, so the test can show that
    // pasting leaves them untouched.
    const std::string keptBytes = TemplateOf(kept[0]) + TemplateOf(kept[1]);

    // The block is written out of the dialog's order to prove that pasting follows the block, not
    // the source dialog.
    const QList<TDialogResourceItemControl*> order = {sources[2], sources[0], sources[1]};
    const QList<TDialogResourceItemControl*> pasted = ReadDialogControlsBlock(Target, WriteDialogControlsBlock(order));

    ASSERT_EQ(pasted.size(), 3);
    ASSERT_EQ(Target->Items()->Count(), 5);
    EXPECT_EQ(Target->Items()->Items(0), kept[0]);
    EXPECT_EQ(Target->Items()->Items(1), kept[1]);
    EXPECT_EQ(TemplateOf(kept[0]) + TemplateOf(kept[1]), keptBytes);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pasted[i], Target->Items()->Items(2 + i)) << i;
        // Tab order continues from the two controls already there, giving 2, 3 and 4.
        EXPECT_EQ(pasted[i]->TabOrder(), 2 + i);
        EXPECT_EQ(Fields(pasted[i]), Fields(order[i])) << i;
    }
}

TEST_F(DialogClipboard, EmptyBlocksAddNothing)
{
    Add(Target, ccButton, 0x50010000, QStringLiteral("Kept"));
    const QByteArray before = Saved(Target);
    // The three blocks are an empty array, a signature plus end marker, and an end marker followed
    // by stray bytes. Each must add nothing and leave the saved dialog byte-for-byte the same.
    for (const QByteArray& block : {QByteArray(), Raw("TPF0\0"), Raw("TPF0\0trailing")}) {
        EXPECT_TRUE(ReadDialogControlsBlock(Target, block).isEmpty());
        EXPECT_EQ(Saved(Target), before);
    }
    // Writing no controls gives only the 5-byte signature and end marker.
    EXPECT_EQ(WriteDialogControlsBlock({}), Raw("TPF0\0"));
}

TEST_F(DialogClipboard, BytesAfterTheEndMarkerAreIgnored)
{
    auto* original = Add(Source, ccButton, 0x50010001, QStringLiteral("OK"));
    const QByteArray block = WriteDialogControlsBlock({original});
    // The trailing bytes look like the start of another record, but they come after the end marker
    // and are never read.
    const QByteArray trailing = Raw("\x01\x05Style\x02\xff\x01junk");
    const QList<TDialogResourceItemControl*> pasted = ReadDialogControlsBlock(Target, block + trailing);
    ASSERT_EQ(pasted.size(), 1);
    EXPECT_EQ(Target->Items()->Count(), 1);
    EXPECT_EQ(Fields(pasted[0]), Fields(original));
}

// Each damaged block raises the reader's error naming the fault, and the dialog stays as it was.
TEST_F(DialogClipboard, DamagedBlocksChangeNothing)
{
    Add(Target, ccButton, 0x50010000, QStringLiteral("Kept"));
    Add(Target, ccEdit, 0x50810000);
    const QByteArray good = WriteDialogControlsBlock({Add(Source, ccButton, 0x50010001, QStringLiteral("OK"))});
    // This drops the 4-byte signature and the final end marker, leaving the good control's record.
    const QByteArray goodRecord = good.mid(4, good.size() - 5);
    // The second record sets Top to -1, which is out of range. The whole paste must fail naming
    // control 2, and the valid first control must not be added either.
    const QByteArray goodThenBad =
        "TPF0" + goodRecord + '\x01' + FormStream::WriteBinaryProperties({{"Top", TFormValue::Integer(-1)}}) + '\0';

    QByteArray deep("TPF0\x01\x05Style");
    // Builds nesting far past the reader's depth limit under the Style property.
    deep += QByteArray(300, '\x01') + QByteArray(300, '\0') + QByteArray(2, '\0');
    // Two controls already there: this many more would not fit the template's word count.
    QByteArray tooMany("TPF0");
    // 0xFFFF - 1 = 65534 empty records plus the 2 controls already in Target makes 65536, one past
    // what the word count holds. The error names 65535.
    for (int i = 0; i < 0xFFFF - 1; ++i) tooMany += Raw("\x01\x00");
    tooMany += '\0';

    // A one-element list and a one-entry collection serve as values of the wrong shape for Style
    // and ControlStyle.
    TFormValue list = OfType(vaList);
    list.List.push_back(TFormValue::Integer(1));
    TFormValue collection = OfType(vaCollection);
    collection.Items.push_back({});

    const struct {
        const char* Name;
        QByteArray Bytes;
        const char* Names; // what the message must name
    } cases[] = {
        {"wrong signature", "TPF1" + good.mid(4), "signature"},
        {"signature cut short", "TP", "signature"},
        {"no end marker", "TPF0", "end marker"},
        {"wrong record marker", Raw("TPF0\x02\x00\x00"), "$02"},
        {"record cut short", good.left(good.size() / 2), "offset"},
        {"record without its list end", good.left(good.size() - 2), "offset"},
        {"huge length of binary data", Raw("TPF0\x01\x05" "Extra\x0A\xf0\xff\xff\xff\x00\x00"), "binary data"},
        {"huge length of a wide string", Raw("TPF0\x01\x04Text\x12\xff\xff\xff\x7f\x00\x00"), "wide string"},
        {"nesting deeper than the reader takes", deep, "Nesting"},
        {"property the control does not have", One("Caption", TFormValue::String("x")), "Caption"},
        {"text for a number", One("Left", TFormValue::String("10")), "Left"},
        {"number out of range", One("Left", TFormValue::Integer(70000)), "Left"},
        {"class no enumeration value names", One("ControlClass", TFormValue::Integer(99)), "ControlClass"},
        {"list for a number", One("Style", list), "Style"},
        {"collection for the style view", One("ControlStyle", collection), "ControlStyle"},
        {"reference by name", One("ControlStyle", TFormValue::Ident("Other")), "ControlStyle"},
        {"property of a number", One("Style.Kind", TFormValue::Integer(1)), "Style"},
        {"identifier set to nil", One("ID", OfType(vaNil)), "ID"},
        {"ID beyond a word", One("ID.Value", TFormValue::String("65536")), "ID.Value"},
        {"ID that is no number", One("ID.Value", TFormValue::String("IDOK")), "ID.Value"},
        {"unknown part of the help ID", One("HelpID.Owner", TFormValue::String("x")), "HelpID.Owner"},
        {"creation data as text", One("Extra", TFormValue::String("abc")), "Extra"},
        {"creation data beyond a word", One("Extra", Binary(QByteArray(0x10000, 'x'))), "Extra"},
        {"text with a zero", One("Text", WideString(QStringLiteral("a") + QChar(0) + "b")), "Text"},
        {"class name with a zero", One("ControlClassName", WideString(QStringLiteral("Sys") + QChar(0))), "ClassName"},
        // Strings a template would not read back as written, leaving the fields after them out of step.
        {"text longer than a template reads", One("Text", TFormValue::String(QString(4096, QLatin1Char('x')))), "Text"},
        {"text starting with the ordinal marker", One("Text", WideString(QStringLiteral("\uFFFFab"))), "Text"},
        {"class name starting with a marker", One("ControlClassName", WideString(QStringLiteral("\uFF00S"))), "ClassName"},
        {"tab order as text", One("TabOrder", TFormValue::String("1")), "TabOrder"},
        {"good control, then a bad one", goodThenBad, "control 2"},
        {"more controls than a template counts", tooMany, "65535"},
    };
    // Taken once, because every case must leave Target exactly as it was before any paste.
    const QByteArray before = Saved(Target);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Returning normally counts as a failure. Any exception other than EReadError is not
        // caught here, so it fails the test as well.
        try {
            ReadDialogControlsBlock(Target, c.Bytes);
            ADD_FAILURE() << "no error";
        } catch (const EReadError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Names))) << e.Message().toStdString();
        }
        EXPECT_EQ(Target->Items()->Count(), 2);
        EXPECT_EQ(Saved(Target), before);
    }
}

} // namespace
