/*
 * Tests that standard and extended dialog templates load into TDialogResourceItem's model and save
 * back. TTemplateBytes lays template fields out one by one, and the fixture's Load and Save
 * round-trip them through streams. DumpDialogModel turns a loaded dialog into text, so two loads
 * compare field by field; the interop test uses it too. Other tests cover cut-short or malformed
 * data, control classes and IDs, style texts and exclusions, font weight and change notices,
 * symbol and help ID binding inside a module, and published properties. Before each test the
 * fixture registers the kinds and subscribes a collector to the message log, so tests can count
 * the warnings and errors a load gives; teardown undoes this.
 */
#include "kinds/koResourceItemDialog.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesMessages.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/PublishedProperties.h"
#include "platform/Streams.h"
#include "model/OrdinalIdent.h"

#include <gtest/gtest.h>

#include <functional>

#include <vector>

// A text of everything a dialog's model holds, for comparing two loads.
QString DumpDialogModel(TDialogResourceItem* Dialog)
{
    // The dump has one line for the header, one for menu, class and caption, and one for the font,
    // then one per control in order, so a mismatch shows which field of which control differs.
    QStringList lines;
    // Styles are padded to eight hex digits, so equal numbers always give equal text.
    lines << QStringLiteral("help=%1 style=%2 ex=%3 rect=%4,%5,%6,%7")
                 .arg(Dialog->HelpID())
                 .arg(Dialog->Style(), 8, 16)
                 .arg(Dialog->ExStyle(), 8, 16)
                 .arg(Dialog->Left())
                 .arg(Dialog->Top())
                 .arg(Dialog->Width())
                 .arg(Dialog->Height());
    // Menu, class and control text are hex-encoded from their UTF-8 bytes, so ordinal forms and
    // names compare as their exact characters rather than as printed text.
    lines << QStringLiteral("menu=%1 class=%2 caption=%3")
                 .arg(QString::fromLatin1(Dialog->Menu()->IdentifierValue().toUtf8().toHex()),
                      QString::fromLatin1(Dialog->DialogClass().toUtf8().toHex()), Dialog->Caption());
    const TDialogFont* font = Dialog->Font();
    // The font line holds name, size, character set and the style flags as one integer.
    lines << QStringLiteral("font=%1 %2 %3 %4").arg(font->Name()).arg(font->Size()).arg(font->Charset()).arg(
                 font->Style().toInt());
    for (int i = 0; i < Dialog->Items()->Count(); ++i) {
        TDialogResourceItemControl* c = Dialog->Items()->Items(i);
        // cc is the ControlClass enum value, so a class read as an ordinal and one matched by name
        // compare equal only if both give the same enum and the same raw class form.
        lines << QStringLiteral("control help=%1 style=%2 ex=%3 rect=%4,%5,%6,%7 id=%8 class=%9 cc=%10 text=%11 extra=%12")
                     .arg(c->HelpIDValue())
                     .arg(c->Style(), 8, 16)
                     .arg(c->ExStyle(), 8, 16)
                     .arg(c->Left())
                     .arg(c->Top())
                     .arg(c->Width())
                     .arg(c->Height())
                     .arg(c->IDValue())
                     .arg(QString::fromLatin1(c->ClassName().toUtf8().toHex()))
                     .arg(int(c->ControlClass()))
                     .arg(QString::fromLatin1(c->Text().toUtf8().toHex()), QString::fromLatin1(c->Extra().toHex()));
    }
    return lines.join(QLatin1Char('\n'));
}

namespace dialog_resource_test {

// Template bytes written field by field.
class TTemplateBytes {
public:
    // Appends a 16-bit word; every writer returns the builder, so fields chain in template order.
    TTemplateBytes& W(uint16_t v)
    {
        FData.WriteWord(v);
        return *this;
    }
    // Appends a 32-bit value, used here for styles, help IDs and extended control IDs.
    TTemplateBytes& D(uint32_t v)
    {
        FData.WriteDWord(v);
        return *this;
    }
    // Single bytes occur only in the extended font's italic and character set fields.
    TTemplateBytes& B(uint8_t v)
    {
        FData.WriteByte(v);
        return *this;
    }
    // A string with its terminator, or an ordinal form as its two words.
    TTemplateBytes& Str(const QString& s)
    {
        // An ordinal form keeps its number as its second character, so it is written as the 0xFFFF
        // marker followed by that number, the way templates store ordinal menus, classes and
        // texts.
        if (IsOrdinalResourceIdent(s)) {
            FData.WriteWord(0xFFFF);
            FData.WriteWord(s.at(1).unicode());
            return *this;
        }
        // Each UTF-16 unit is one word, and a zero word ends the string; an empty string is just
        // that terminator.
        for (QChar ch : s) FData.WriteWord(ch.unicode());
        FData.WriteWord(0);
        return *this;
    }
    TTemplateBytes& Raw(const QByteArray& bytes)
    {
        // Raw bytes, used for a control's creation data.
        FData.WriteBytes(bytes);
        return *this;
    }
    // Pads with zero bytes up to a multiple of four counted from the start of the buffer, where
    // each template starts, so controls land on 32-bit boundaries; data that is already aligned
    // gets no padding.
    TTemplateBytes& Align()
    {
        while (FData.Size() % 4) FData.WriteByte(0);
        return *this;
    }
    QByteArray Bytes() const { return FData.ToByteArray(); }

private:
    // The stream the template is built in; Bytes copies it out without ending the build.
    TMemoryStream FData;
};

// A standard header: style, ex style, count, rectangle, no menu, no class, the caption.
TTemplateBytes StandardHeader(uint32_t style, uint16_t count, const QString& caption = QString())
{
    TTemplateBytes t;
    // Rectangle x=1, y=2, cx=100, cy=50; the two zero words are an empty menu and class, then the
    // caption, which is empty by default.
    t.D(style).D(0).W(count).W(1).W(2).W(100).W(50).W(0).W(0).Str(caption);
    return t;
}

// Extended header: version 1, the 0xFFFF signature, help ID 0, ex style 0, the style, the count,
// the same rectangle as the standard one, then empty menu, class and caption. That makes 32 bytes,
// already aligned, with no font unless the caller appends one.
TTemplateBytes ExtendedHeader(uint32_t style, uint16_t count)
{
    TTemplateBytes t;
    t.W(1).W(0xFFFF).D(0).D(0).D(style).W(count).W(1).W(2).W(100).W(50).W(0).W(0).W(0);
    return t;
}

// An extended control without creation data.
void ExtendedControl(TTemplateBytes& t, uint32_t style, uint32_t id, uint16_t classMarker, uint16_t classOrdinal,
                     const QString& text)
{
    // Aligns first, then writes help ID 0, ex style 0, the style, rectangle 3,4,50,14, the 32-bit
    // ID, the class as a marker word and an ordinal word, the text, and a zero creation data size.
    // From the control's start, the ID is at offset 20 and the class at 24, the offsets later
    // tests read back.
    t.Align().D(0).D(0).D(style).W(3).W(4).W(50).W(14).D(id).W(classMarker).W(classOrdinal).Str(text).W(0);
}

// Keeps every message logged while subscribed; Count matches whole message texts exactly.
class TCollector : public IResourceMessageLogSubscriber {
public:
    void LogMessage(const IResourceMessagePtr& Msg) override { Messages.push_back(Msg); }
    int Count(const QString& text) const
    {
        int n = 0;
        for (const auto& m : Messages)
            if (m->GetMessage() == text) ++n;
        return n;
    }
    std::vector<IResourceMessagePtr> Messages;
};

class DialogResources : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The resource kinds are registered before the dialog kind; TearDown unsubscribes the log,
        // finalizes them in reverse order and then the filer.
        koResourcesKinds_Initialize();
        koResourceItemDialog_Initialize();
        Module.SetDeferDefaultSymbols(true);
        Log = std::make_shared<TCollector>();
        MessageLogger()->Subscribe(Log);
    }
    void TearDown() override
    {
        MessageLogger()->Unsubscribe(Log);
        koResourceItemDialog_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }
    // Loads into a standalone item named 1, outside any module, so a template that cannot be read
    // throws rather than becoming raw data.
    static std::unique_ptr<TDialogResourceItem> Load(const QByteArray& bytes)
    {
        auto dialog = std::make_unique<TDialogResourceItem>(Ord(1));
        TBytesStream data(bytes);
        dialog->LoadFromStream(data, bytes.size());
        return dialog;
    }
    static QByteArray Save(TDialogResourceItem* dialog)
    {
        TMemoryStream out;
        dialog->SaveToStream(out);
        return out.ToByteArray();
    }
    // Loads through the module's loader under language 0x0409; a template that fails to decode
    // becomes a generic item holding its bytes, with an error message, as HeaderCutShort shows.
    TCustomResourceItem* LoadIntoModule(uint16_t type, uint16_t name, const QByteArray& bytes)
    {
        TBytesStream data(bytes);
        return LoadResourceItem(&Module, Ord(type), Ord(name), 0x0409, data, bytes.size());
    }
    TResourceModule Module;
    std::shared_ptr<TCollector> Log;
};

TEST_F(DialogResources, EmptyDialogSavesHeaderAndThreeEmptyFields)
{
    TDialogResourceItem dialog(Ord(1));
    dialog.Clear();
    dialog.SetWidth(0);
    dialog.SetHeight(0);
    // Version 1 and the signature, then help ID, ex style and style all zero, zero controls, a
    // zero rectangle, and single zero words for menu, class and caption: 32 bytes, with no font
    // because the style lacks DS_SETFONT.
    const QByteArray expected = TTemplateBytes().W(1).W(0xFFFF).D(0).D(0).D(0).W(0).W(0).W(0).W(0).W(0).W(0).W(0).W(0).Bytes();
    EXPECT_EQ(Save(&dialog), expected);
    EXPECT_EQ(expected.size(), 32);
}

TEST_F(DialogResources, NewDialogSavesItsDefaults)
{
    TDialogResourceItem dialog(Ord(1));
    dialog.InitializeNewItem();
    // Defaults: style 0x80C800C0, rectangle 0,0,186,95, and, since that style carries DS_SETFONT,
    // an 8 point MS Shell Dlg font with weight 0 and no italic. The character set is taken from
    // the font itself rather than fixed here, and the whole is written in the extended layout.
    const QByteArray expected = TTemplateBytes()
                                    .W(1).W(0xFFFF).D(0).D(0).D(0x80C800C0).W(0).W(0).W(0).W(186).W(95)
                                    .W(0).W(0).W(0)
                                    .W(8).W(0).B(0).B(dialog.Font()->Charset()).Str(QStringLiteral("MS Shell Dlg"))
                                    .Align()
                                    .Bytes();
    EXPECT_EQ(Save(&dialog), expected);
    EXPECT_TRUE(dialog.Extended());
}

// Creation data of a standard template counts its own size word; a wrong reading would shift the
// control after it.
TEST_F(DialogResources, FontWeightIsKeptAsRead)
{
    // Weight, italic byte and the bold state expected: 600 is still not bold, while 700 and above
    // are.
    const struct {
        uint16_t Weight;
        uint8_t Italic;
        bool Bold;
    } cases[] = {{0, 0, false}, {400, 0, false}, {600, 0, false}, {600, 1, false}, {700, 0, true}, {800, 1, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Weight);
        // 0x40 in the style is DS_SETFONT, so the extended font fields follow the 32-byte header:
        // point size 9, the weight, the italic byte, character set 204 and the face name.
        TTemplateBytes t = ExtendedHeader(0x80000040, 0);
        t.W(9).W(c.Weight).B(c.Italic).B(204).Str("Segoe UI").Align();
        const QByteArray bytes = t.Bytes();
        std::unique_ptr<TDialogResourceItem> dialog = Load(bytes);
        EXPECT_EQ(dialog->Font()->Weight(), c.Weight);
        EXPECT_EQ(dialog->Font()->IsBold(), c.Bold);
        EXPECT_EQ(dialog->Font()->IsItalic(), c.Italic == 1);
        EXPECT_EQ(Save(dialog.get()), bytes) << "saved with the weight it was read with";

        // A copy keeps it, and so does a change of another part of the font.
        TDialogResourceItem copy(Ord(2));
        copy.Font()->Assign(*dialog->Font());
        // The copy changes only italic; the weight taken from the source must survive, for example
        // a copied 600 stays 600.
        copy.Font()->SetStyle(copy.Font()->Style() ^ DialogTypes::Italic);
        EXPECT_EQ(copy.Font()->Weight(), c.Weight);
    }

    // Bold set or cleared by the user takes the weight with it; setting the weight sets Bold.
    TDialogFont font;
    // Setting Bold on weight 600 lifts it to 700; clearing the style on weight 800 drops it to 0,
    // so the weight follows the bold flag both ways.
    font.SetWeight(600);
    font.SetStyle(DialogTypes::Bold);
    EXPECT_EQ(font.Weight(), 700);
    font.SetWeight(800);
    font.SetStyle({});
    EXPECT_EQ(font.Weight(), 0);
    EXPECT_FALSE(font.IsBold());
    // Weight alone also decides bold: 900 is bold, 300 is not.
    font.SetWeight(900);
    EXPECT_TRUE(font.IsBold());
    font.SetWeight(300);
    EXPECT_FALSE(font.IsBold());

    // A cleared dialog has no weight left.
    std::unique_ptr<TDialogResourceItem> dialog = Load(ExtendedHeader(0x80000040, 0).W(8).W(600).B(0).B(1).Str("X").Bytes());
    dialog->Clear();
    EXPECT_EQ(dialog->Font()->Weight(), 0);
}

TEST_F(DialogResources, StandardTemplateConvertsToExtendedAndReadsBackEqual)
{
    // Standard header with DS_SETFONT and three controls; the standard font holds only a point
    // size and a face, so weight and character set come from defaults.
    TTemplateBytes t = StandardHeader(0x80C800C0 | DS_SETFONT, 3, QStringLiteral("Title"));
    t.W(9).Str(QStringLiteral("Tahoma")).Align();
    // A custom control with four bytes of creation data: the count word says 6.
    t.D(0x50000000).D(0x200).W(5).W(6).W(70).W(12).W(42).Str(QStringLiteral("MyClass")).Str(QStringLiteral("abc"));
    // After the count word come exactly four bytes, which must come back as the control's Extra;
    // Align then puts the next control on a 32-bit boundary.
    t.W(6).Raw(QByteArray("\x01\x02\x03\x04", 4)).Align();
    // Button with 16-bit ID 0xFFFF, class by ordinal 0x0080, text OK and a zero creation data
    // word.
    t.D(0x50010001).D(0).W(7).W(8).W(50).W(14).W(0xFFFF).W(0xFFFF).W(0x0080).Str(QStringLiteral("OK")).W(0).Align();
    // An icon static referring to resource 7.
    t.D(0x50000003).D(0).W(1).W(1).W(20).W(20).W(100).W(0xFFFF).W(0x0082).W(0xFFFF).W(7).W(0);
    const QByteArray original = t.Bytes();

    auto dialog = Load(original);
    EXPECT_FALSE(dialog->Extended());
    ASSERT_EQ(dialog->Items()->Count(), 3);
    EXPECT_EQ(dialog->Caption(), QStringLiteral("Title"));
    EXPECT_EQ(dialog->Font()->Name(), QStringLiteral("Tahoma"));
    EXPECT_EQ(dialog->Font()->Size(), 9);
    // The default character set, as compilers give a FONT statement without one.
    EXPECT_EQ(dialog->Font()->Charset(), 1);
    TDialogResourceItemControl* custom = dialog->Items()->Items(0);
    EXPECT_EQ(custom->ControlClass(), ccCustom);
    EXPECT_EQ(custom->ControlClassName(), QStringLiteral("MyClass"));
    EXPECT_EQ(custom->Extra(), QByteArray("\x01\x02\x03\x04", 4));
    EXPECT_EQ(custom->ExStyle(), 0x200u);
    TDialogResourceItemControl* button = dialog->Items()->Items(1);
    EXPECT_EQ(button->ControlClass(), ccButton);
    EXPECT_EQ(button->Text(), QStringLiteral("OK"));
    // The 16-bit ID 0xFFFF reads as value 0xFFFF, while its symbol value is -1.
    EXPECT_EQ(button->IDValue(), 0xFFFF);
    EXPECT_EQ(button->ID()->Value(), QStringLiteral("-1"));
    TDialogResourceItemControl* icon = dialog->Items()->Items(2);
    EXPECT_EQ(icon->ControlClass(), ccStatic);
    // The text ordinal 7 stays an ordinal form instead of being read as a string.
    EXPECT_EQ(icon->Text(), QString(Ord(7)));

    // The saved bytes load as an extended template; the two loads must dump alike, and a second
    // save must repeat the first byte for byte.
    const QByteArray saved = Save(dialog.get());
    auto again = Load(saved);
    EXPECT_TRUE(again->Extended());
    EXPECT_EQ(DumpDialogModel(again.get()), DumpDialogModel(dialog.get()));
    EXPECT_EQ(Save(again.get()), saved);
}

TEST_F(DialogResources, LongStringsAreReadWholeAndReadBackEqual)
{
    // Strings longer than any fixed cap: a capped read would leave the rest to be read as the fields
    // that follow (a font size of garbage, controls made of text).
    const QString caption(5000, QLatin1Char('c'));
    // The face is 4201 characters and the control text 6000, from 400 copies of a 15-character
    // fragment.
    const QString face = QStringLiteral("F") + QString(4200, QLatin1Char('f'));
    const QString text = QStringLiteral("<table><tr><td>").repeated(400);
    for (const bool extended : {false, true}) {
        TTemplateBytes t;
        if (extended) {
            // Extended header written by hand with DS_SETFONT, two controls and the long caption,
            // then an extended font of weight 400, not italic, character set 1.
            t.W(1).W(0xFFFF).D(0).D(0).D(0x80C800C0 | DS_SETFONT).W(2).W(1).W(2).W(100).W(50).W(0).W(0).Str(caption);
            t.W(9).W(400).B(0).B(1).Str(face);
            ExtendedControl(t, 0x50000000, 7, 0xFFFF, 0x0082, text);
            ExtendedControl(t, 0x50010001, 8, 0xFFFF, 0x0080, QStringLiteral("OK"));
        } else {
            // The standard version has the same content in the older layout: 16-bit IDs and a zero
            // creation data word per control, with padding only between the controls.
            t = StandardHeader(0x80C800C0 | DS_SETFONT, 2, caption);
            t.W(9).Str(face).Align();
            t.D(0x50000000).D(0).W(1).W(1).W(90).W(20).W(7).W(0xFFFF).W(0x0082).Str(text).W(0).Align();
            t.D(0x50010001).D(0).W(7).W(8).W(50).W(14).W(8).W(0xFFFF).W(0x0080).Str(QStringLiteral("OK")).W(0);
        }
        auto dialog = Load(t.Bytes());
        SCOPED_TRACE(extended ? "extended" : "standard");
        EXPECT_EQ(dialog->Caption(), caption);
        EXPECT_EQ(dialog->Font()->Name(), face);
        EXPECT_EQ(dialog->Font()->Size(), 9);
        ASSERT_EQ(dialog->Items()->Count(), 2);
        EXPECT_EQ(dialog->Items()->Items(0)->Text(), text);
        EXPECT_EQ(dialog->Items()->Items(1)->Text(), QStringLiteral("OK"));
        const QByteArray saved = Save(dialog.get());
        auto again = Load(saved);
        EXPECT_EQ(DumpDialogModel(again.get()), DumpDialogModel(dialog.get()));
    }
}

TEST_F(DialogResources, ControlCountPastTheDataStopsWithAWarning)
{
    // The header claims five controls but only two follow; the load keeps those two and logs a
    // single warning instead of throwing.
    TTemplateBytes t = ExtendedHeader(0x80C80000, 5);
    ExtendedControl(t, 0x50000000, 1, 0xFFFF, 0x0080, QStringLiteral("A"));
    ExtendedControl(t, 0x50000000, 2, 0xFFFF, 0x0080, QStringLiteral("B"));
    auto dialog = Load(t.Bytes());
    ASSERT_EQ(dialog->Items()->Count(), 2);
    EXPECT_EQ(dialog->Items()->Items(1)->Text(), QStringLiteral("B"));
    ASSERT_EQ(Log->Messages.size(), 1u);
    EXPECT_EQ(Log->Messages[0]->GetKind(), rmWarning);
    EXPECT_TRUE(Log->Messages[0]->GetMessage().startsWith(QStringLiteral("Dialog template holds fewer controls")));
}

// Cut-short and unterminated data: nothing is read past the data and nothing crashes.
TEST_F(DialogResources, MalformedTemplatesReadOnlyTheirData)
{
    // Extended template with a weight 700, italic, character set 204 font and two controls; both
    // class words of the second control are zero.
    const QByteArray full = [] {
        TTemplateBytes t = ExtendedHeader(0x80C80040, 2);
        t.W(8).W(700).B(1).B(204).Str(QStringLiteral("Font"));
        ExtendedControl(t, 0x50000000, 1, 0xFFFF, 0x0080, QStringLiteral("First"));
        ExtendedControl(t, 0x50000000, 2, 0, 0, QStringLiteral("Second"));
        return t.Bytes();
    }();
    // Every cut from the end of the header on loads; the cut data sits in a larger buffer so a read past
    // the given size would see the rest of the template.
    for (int size = 26; size <= full.size(); ++size) {
        auto dialog = std::make_unique<TDialogResourceItem>(Ord(1));
        TBytesStream data(full);
        ASSERT_NO_THROW(dialog->LoadFromStream(data, size)) << size;
        EXPECT_EQ(data.Position(), size);
        EXPECT_LE(dialog->Items()->Count(), 2);
    }
    auto font = Load(full);
    EXPECT_TRUE(font->Font()->IsBold());
    EXPECT_TRUE(font->Font()->IsItalic());
    EXPECT_EQ(font->Font()->Charset(), 204);
    EXPECT_EQ(font->Items()->Count(), 2);

    // A caption without its terminator ends with the data.
    const QByteArray open = TTemplateBytes().D(0).D(0).W(3).W(0).W(0).W(0).W(0).W(0).W(0).W('a').W('b').Bytes();
    auto dialog = Load(open);
    EXPECT_EQ(dialog->Caption(), QStringLiteral("ab"));
    EXPECT_EQ(dialog->Items()->Count(), 0);
}

TEST_F(DialogResources, HeaderCutShortFallsBackToRawData)
{
    // Two bytes of a version word; an extended header cut at 20 bytes, inside its rectangle; and a
    // standard header cut at 17, one byte short of where its rectangle ends at 18.
    for (const QByteArray& bytes : {QByteArray("\x01\x00", 2), ExtendedHeader(0, 0).Bytes().left(20),
                                    StandardHeader(0, 0).Bytes().left(17)}) {
        // Loaded alone, each throws EReadError; through the module, each becomes a generic item
        // holding the bytes unchanged.
        EXPECT_THROW(Load(bytes), EReadError);
        TCustomResourceItem* item = LoadIntoModule(RT_DIALOG, 7, bytes);
        auto* raw = qobject_cast<TCustomResourceItemGeneric*>(item);
        ASSERT_NE(raw, nullptr);
        EXPECT_EQ(raw->Data()->ToByteArray(), bytes);
        // Removed before the next cut loads under the same type and name.
        Module.Items()->Remove(item);
    }
    // Each of the three cuts logs exactly one message, and each of them is an error.
    EXPECT_EQ(Log->Messages.size(), 3u);
    for (const auto& m : Log->Messages) EXPECT_EQ(m->GetKind(), rmError);
}

TEST_F(DialogResources, ControlClassesByOrdinalMarkerAndName)
{
    struct TCase {
        uint16_t Marker;
        uint16_t Ordinal;
        TResourceDialogControlClass Class;
        QString Name;
    };
    // Both 0xFFFF and 0xFF00 mark an ordinal class; 0x80, 0x82, 0x85 and 0x83 map to known
    // classes, while 0x86 falls to ccCustom, named by its ordinal form.
    const TCase cases[] = {
        {0xFFFF, 0x0080, ccButton, "Button"},       {0xFF00, 0x0082, ccStatic, "Static"},
        {0xFFFF, 0x0085, ccCombobox, "Combobox"},   {0xFFFF, 0x0086, ccCustom, QString(Ord(0x86))},
        {0xFF00, 0x0083, ccListbox, "Listbox"},
    };
    for (const TCase& c : cases) {
        TTemplateBytes t = ExtendedHeader(0, 1);
        ExtendedControl(t, 0x50000000, 1, c.Marker, c.Ordinal, QStringLiteral("x"));
        auto dialog = Load(t.Bytes());
        ASSERT_EQ(dialog->Items()->Count(), 1);
        TDialogResourceItemControl* control = dialog->Items()->Items(0);
        EXPECT_EQ(control->ControlClass(), c.Class) << c.Ordinal;
        EXPECT_EQ(control->ControlClassName(), c.Name) << c.Ordinal;
        // Either marker is written back as 0xFFFF.
        EXPECT_EQ(control->ClassName(), QString(Ord(c.Ordinal)));
        // Offset 32 + 24 is the only control's class field: 32 header bytes, then 24 bytes of help
        // ID, ex style, style, rectangle and ID.
        EXPECT_EQ(Save(dialog.get()).mid(32 + 24, 4), TTemplateBytes().W(0xFFFF).W(c.Ordinal).Bytes());
    }
}

TEST_F(DialogResources, ControlIDsAreWrittenAs32Bits)
{
    // Read ID against the 32-bit value written: only the low word is kept, and a low word of
    // 0xFFFF is written as 0xFFFFFFFF, so 0x1234FFFF writes 0xFFFFFFFF and 0x00050064 writes 0x64.
    const std::pair<uint32_t, uint32_t> cases[] = {{0xFFFF, 0xFFFFFFFF}, {100, 0x64}, {0x1234FFFF, 0xFFFFFFFF}, {0x00050064, 0x64}};
    for (const auto& [read, written] : cases) {
        TTemplateBytes t = ExtendedHeader(0, 1);
        ExtendedControl(t, 0, read, 0xFFFF, 0x0080, QString());
        auto dialog = Load(t.Bytes());
        TBytesStream saved(Save(dialog.get()));
        // 32 + 20 is the ID field of the only control.
        saved.SetPosition(32 + 20);
        EXPECT_EQ(saved.ReadDWord(), written) << read;
    }
}

TEST_F(DialogResources, NativeFontControlBecomesAHiddenStatic)
{
    TTemplateBytes t = ExtendedHeader(0, 3);
    // Two native font controls, named in different case, with ID 5 and empty text; an ordinary
    // button follows.
    for (const QString& name : {QStringLiteral("NativeFontCtl"), QStringLiteral("nativefontctl")})
        t.Align().D(0).D(0).D(0x50000000).W(0).W(0).W(10).W(10).D(5).Str(name).Str(QString()).W(0);
    ExtendedControl(t, 0x50000000, 6, 0xFFFF, 0x0080, QStringLiteral("ok"));
    auto dialog = Load(t.Bytes());
    ASSERT_EQ(dialog->Items()->Count(), 3);
    for (int i = 0; i < 2; ++i) {
        TDialogResourceItemControl* control = dialog->Items()->Items(i);
        EXPECT_EQ(control->ControlClass(), ccStatic);
        EXPECT_EQ(control->ClassName(), QString(Ord(0x82)));
        // 0x50000000 loses its visible bit and keeps only 0x40000000, the WS_CHILD value
        // StyleTexts shows, so the control is hidden.
        EXPECT_EQ(control->Style(), 0x40000000u);
    }
    EXPECT_EQ(Log->Count(QStringLiteral("The Native Font Control has been deprecated. A hidden static control has been "
                                        "created in its place.")),
              2);

    // Renaming a control's class to it does the same.
    TDialogResourceItemControl* button = dialog->Items()->Items(2);
    // The upper-case name matches too, and the rename logs exactly one more message, three in all.
    button->SetControlClassName(QStringLiteral("NATIVEFONTCTL"));
    EXPECT_EQ(button->ControlClass(), ccStatic);
    EXPECT_EQ(button->Style() & WS_VISIBLE, 0u);
    EXPECT_EQ(Log->Messages.size(), 3u);
}

TEST_F(DialogResources, ChildAndPopupStylesExcludeEachOther)
{
    struct TCase {
        uint32_t Before;
        uint32_t Set;
        uint32_t After;
        bool Warned;
    };
    const TCase cases[] = {
        {0x40000001, 0xC0000001, 0x80000001, true},  // WS_POPUP added to a child: the child bit goes
        {0x80000001, 0xC0000001, 0x40000001, true},  // WS_CHILD added to a popup: the popup bit goes
        {0x00000001, 0xC0000001, 0xC0000001, true},  // both at once on neither: both stay
        {0x40000001, 0x50000001, 0x50000001, false}, // no clash
    };
    for (const TCase& c : cases) {
        TDialogResourceItem dialog(Ord(1));
        TDialogResourceItemControl* control = dialog.Items()->Add();
        control->SetStyle(c.Before);
        // Cleared so only the second SetStyle's message is counted.
        Log->Messages.clear();
        control->SetStyle(c.Set);
        EXPECT_EQ(control->Style(), c.After) << std::hex << c.Set;
        EXPECT_EQ(Log->Count(QStringLiteral("WS_CHILD and WS_POPUP styles are mutually exclusive")), c.Warned ? 1 : 0);
    }
}

TEST_F(DialogResources, StyleTexts)
{
    TDialogResourceItem dialog(Ord(1));
    // 0xC0 sets DS_SETFONT and DS_MODALFRAME with no window bits: the window text calls that
    // WS_OVERLAPPED and spells WS_SYSMENU, WS_BORDER and WS_POPUP out as NOT terms.
    dialog.SetStyle(0x000000C0);
    EXPECT_EQ(dialog.WindowStyleAsString(),
              QStringLiteral("DS_SETFONT | DS_MODALFRAME | WS_OVERLAPPED | NOT WS_SYSMENU | NOT WS_BORDER | NOT WS_POPUP"));
    EXPECT_EQ(dialog.DialogStyleAsString(), QStringLiteral("DS_SETFONT | DS_MODALFRAME"));
    dialog.SetStyle(0x90C800C0);
    // Flags the headers name together are written by that name where all of them are set.
    EXPECT_EQ(dialog.WindowStyleAsString(), QStringLiteral("DS_SETFONT | DS_MODALFRAME | WS_SYSMENU | WS_CAPTION | WS_VISIBLE | WS_POPUP"));
    // 0x48 is written as DS_SHELLFONT in both texts.
    dialog.SetStyle(0x80C80048);
    EXPECT_EQ(dialog.WindowStyleAsString(), QStringLiteral("DS_SHELLFONT | WS_SYSMENU | WS_CAPTION | WS_POPUP"));
    EXPECT_EQ(dialog.DialogStyleAsString(), QStringLiteral("DS_SHELLFONT"));
    // With only the WS_DLGFRAME half of WS_CAPTION set, the text names that half and marks
    // WS_BORDER as NOT.
    dialog.SetStyle(0x80480040);
    EXPECT_EQ(dialog.WindowStyleAsString(), QStringLiteral("DS_SETFONT | WS_SYSMENU | WS_DLGFRAME | WS_POPUP | NOT WS_BORDER"));
    EXPECT_EQ(WindowExStyleAsString(0x00000300), QStringLiteral("WS_EX_OVERLAPPEDWINDOW"));
    // A flag goes into one name: the wider takes it.
    EXPECT_EQ(WindowExStyleAsString(0x00000388), QStringLiteral("WS_EX_PALETTEWINDOW | WS_EX_CLIENTEDGE"));
    EXPECT_EQ(WindowExStyleAsString(0x00000200), QStringLiteral("WS_EX_CLIENTEDGE"));
    // 0x4000 has no dialog style name, so it is shown as a hex term while the set still holds it
    // as ds_4000; 0x10000 is WS_MAXIMIZEBOX.
    dialog.SetStyle(0x00014000);
    EXPECT_TRUE(dialog.WindowStyle().testFlag(DialogTypes::ws_MaximizeBox));
    EXPECT_TRUE(dialog.DialogStyle().testFlag(DialogTypes::ds_4000));
    EXPECT_EQ(dialog.WindowStyleAsString(),
              QStringLiteral("0x00004000L | WS_MAXIMIZEBOX | NOT WS_SYSMENU | NOT WS_BORDER | NOT WS_POPUP"));
    // The style sets write through the style.
    dialog.SetWindowStyle(TWindowStyle(DialogTypes::ws_Popup));
    dialog.SetDialogStyle(TDialogResourceItem::TDialogStyle(DialogTypes::ds_SetFont));
    EXPECT_EQ(dialog.Style(), 0x80000040u);
    dialog.SetWindowExStyle(TWindowExStyle(DialogTypes::ws_ex_80000000));
    EXPECT_EQ(dialog.ExStyle(), 0x80000000u);

    // A zero ex style is the text 0; the unnamed bits 0x2 and 0x80000000 are written as hex terms
    // around the named flag.
    EXPECT_EQ(WindowExStyleAsString(0), QStringLiteral("0"));
    EXPECT_EQ(WindowExStyleAsString(0x80000202), QStringLiteral("0x00000002L | WS_EX_CLIENTEDGE | 0x80000000L"));

    TDialogResourceItemControl* control = dialog.Items()->Add();
    // Control style text puts the control's own low bits first as one hex term, 0x41 here and zero
    // in the next case, then the window flags, with NOT for a missing WS_VISIBLE or WS_CHILD.
    control->SetStyle(0x50010041);
    EXPECT_EQ(control->WindowStyleAsString(), QStringLiteral("0x00000041L | WS_TABSTOP | WS_VISIBLE | WS_CHILD"));
    control->SetStyle(0x00020000);
    EXPECT_EQ(control->WindowStyleAsString(), QStringLiteral("0x00000000L | WS_GROUP | NOT WS_VISIBLE | NOT WS_CHILD"));
    // Setting the window set to WS_CHILD alone leaves 0x40000000, with WS_GROUP gone.
    control->SetWindowStyle(TDialogResourceItemControl::TControlWindowStyle(DialogTypes::WS_Child));
    EXPECT_EQ(control->Style(), 0x40000000u);
}

TEST_F(DialogResources, OrdinalDialogClassIsKeptAndWrittenBack)
{
    TTemplateBytes t;
    // Without controls nothing pads the header, as the compilers write it.
    t.W(1).W(0xFFFF).D(0).D(0).D(0).W(0).W(0).W(0).W(10).W(10).W(0xFFFF).W(0x0010).W(0xFFFF).W(0x8002)
        .Str(QStringLiteral("Caption"));
    const QByteArray bytes = t.Bytes();
    auto dialog = Load(bytes);
    EXPECT_EQ(dialog->DialogClass(), QString(Ord(0x8002)));
    EXPECT_EQ(dialog->Menu()->IdentifierValue(), Ord(0x10));
    EXPECT_EQ(dialog->Caption(), QStringLiteral("Caption"));
    // Saved back byte for byte, so nothing is added after a header that ends at 50 bytes, not a
    // multiple of four.
    EXPECT_EQ(Save(dialog.get()), bytes);

    // Names: the menu's is upper-cased as every resource name, the class keeps its case.
    TTemplateBytes named;
    // Menu and class given as names: the menu reads back as MAINMENU, while the class stays
    // MyClass.
    named.W(1).W(0xFFFF).D(0).D(0).D(0).W(0).W(0).W(0).W(10).W(10).Str(QStringLiteral("MainMenu"))
        .Str(QStringLiteral("MyClass")).Str(QString()).Align();
    auto withNames = Load(named.Bytes());
    EXPECT_EQ(withNames->Menu()->IdentifierValue(), TResourceIdent(QStringLiteral("MAINMENU")));
    EXPECT_EQ(withNames->DialogClass(), QStringLiteral("MyClass"));
}

TEST_F(DialogResources, ChangesComeInBatches)
{
    class TCounter : public IResourceItemNotification {
    public:
        void ResourceItemNotification(TCustomResourceItem*, TResourceItemNotification n) override
        {
            if (n == rnChanged) ++Changed;
        }
        int Changed = 0;
    } counter;
    TDialogResourceItem dialog(Ord(1));
    TDialogResourceItemControl* control = dialog.Items()->Add();
    dialog.Subscribe(&counter);
    // Each setter is called twice with the same value; only the first call of each pair counts.
    dialog.SetLeft(5);
    dialog.SetLeft(5);
    control->SetWidth(20);
    control->SetWidth(20);
    dialog.Font()->SetName(QStringLiteral("Arial"));
    TDialogFont other;
    other.SetName(QStringLiteral("Courier"));
    other.SetStyle(DialogTypes::Bold | DialogTypes::Italic);
    int fired = 0;
    other.OnChange = [&] { ++fired; };
    // Assign copies name, style and the rest at once, and the unattached font's OnChange fires
    // once for all of it.
    other.Assign(*dialog.Font());
    EXPECT_EQ(fired, 1);
    dialog.SetFont(&other);
    // Four changes: Left, Width, the font's name and SetFont. The repeats and the change to the
    // unattached font add nothing.
    EXPECT_EQ(counter.Changed, 4);
    dialog.Unsubscribe(&counter);
}

// Whoever hears that a change of the font starts sees the font as it still is (an undo takes its state
// then), and hears that it ended once, with the new font; a value that is already the font's tells nothing.
TEST_F(DialogResources, FontChangesAreToldBeforeTheyHappen)
{
    class TRecorder : public IResourceItemNotification {
    public:
        void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification n) override
        {
            if (n != rnChanging && n != rnChanged) return;
            // The item's font is read at each notice, so changing shows the old values and changed
            // the new ones.
            const TDialogFont* f = static_cast<TDialogResourceItem*>(Item)->Font();
            Heard << QStringLiteral("%1 %2,%3,%4,%5,%6")
                         .arg(n == rnChanging ? QStringLiteral("changing") : QStringLiteral("changed"), f->Name())
                         .arg(f->Size())
                         .arg(f->Charset())
                         .arg(f->Weight())
                         .arg(f->IsItalic() ? 1 : 0);
        }
        QStringList Heard;
    } recorder;
    // After is the font after the change, as name, size, character set, weight and italic; each
    // case starts from MS Shell Dlg 8 with character set 1 and weight 0.
    const struct {
        const char* Name;
        std::function<void(TDialogFont&)> Change;
        const char* After;
    } cases[] = {
        {"name", [](TDialogFont& f) { f.SetName(QStringLiteral("Arial")); }, "Arial,8,1,0,0"},
        {"size", [](TDialogFont& f) { f.SetSize(10); }, "MS Shell Dlg,10,1,0,0"},
        {"character set", [](TDialogFont& f) { f.SetCharset(2); }, "MS Shell Dlg,8,2,0,0"},
        {"weight", [](TDialogFont& f) { f.SetWeight(700); }, "MS Shell Dlg,8,1,700,0"},
        {"italic", [](TDialogFont& f) { f.SetStyle(DialogTypes::Italic); }, "MS Shell Dlg,8,1,0,1"},
        {"bold", [](TDialogFont& f) { f.SetStyle(DialogTypes::Bold); }, "MS Shell Dlg,8,1,700,0"},
        {"all at once", [](TDialogFont& f) {
             // Name and size change together, yet the notices still come as one changing and one
             // changed.
             TDialogFont other;
             other.SetName(QStringLiteral("Courier"));
             other.SetSize(9);
             f.Assign(other);
         }, "Courier,9,1,0,0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TDialogResourceItem dialog(Ord(1));
        dialog.Font()->SetName(QStringLiteral("MS Shell Dlg"));
        dialog.Font()->SetSize(8);
        recorder.Heard.clear();
        dialog.Subscribe(&recorder);
        c.Change(*dialog.Font());
        EXPECT_EQ(recorder.Heard, QStringList({QStringLiteral("changing MS Shell Dlg,8,1,0,0"),
                                               QStringLiteral("changed %1").arg(QLatin1String(c.After))}));
        // A change heard through the font also marks the dialog modified.
        EXPECT_TRUE(dialog.Modified());
        // The same value again: nothing.
        recorder.Heard.clear();
        c.Change(*dialog.Font());
        EXPECT_TRUE(recorder.Heard.isEmpty()) << recorder.Heard.join(QLatin1Char('|')).toStdString();
        dialog.Unsubscribe(&recorder);
    }
}

TEST_F(DialogResources, ClassChangesAndStyleViews)
{
    // Static so the captureless lambda, installed as the factory, can still count how often it is
    // asked.
    static int made = 0;
    const auto chooser = [](const TDialogResourceItemControl* control) -> TDialogControlPropertiesClass {
        ++made;
        // Buttons get the properties class and others none; either answer counts as one request.
        return control->ControlClass() == ccButton ? &TDialogControlProperties::Create : nullptr;
    };
    const TDialogControlPropertiesChooser previous = SetDialogControlPropertiesFactory(chooser);
    TDialogResourceItem dialog(Ord(1));
    TDialogResourceItemControl* control = dialog.Items()->Add();
    control->SetStyle(0x50000001);
    EXPECT_EQ(control->ControlStyle()->ControlStyleAsString(), QStringLiteral("0x00000001L"));
    // A second ControlStyle with no change in between asks nothing, so made stays 1.
    control->ControlStyle();
    EXPECT_EQ(made, 1);

    struct TCase {
        QString Name;
        TResourceDialogControlClass Class;
        QString ClassName;
    };
    // Names match known classes regardless of case and are then stored as ordinal forms; an
    // unknown name stays custom and keeps its text.
    const TCase cases[] = {{"combobox", ccCombobox, Ord(0x85)}, {"BUTTON", ccButton, Ord(0x80)},
                           {"RichEdit20W", ccCustom, "RichEdit20W"}, {"Edit", ccEdit, Ord(0x81)}};
    for (const TCase& c : cases) {
        control->SetControlClassName(c.Name);
        EXPECT_EQ(control->ControlClass(), c.Class) << c.Name.toStdString();
        EXPECT_EQ(control->ClassName(), c.ClassName) << c.Name.toStdString();
        control->ControlStyle();
    }
    // Each of the four class changes led the next ControlStyle to ask again: one plus four.
    EXPECT_EQ(made, 5);
    // Switching back to ccCustom empties the class name and again brings a fresh request, six in
    // all.
    control->SetControlClass(ccCustom);
    EXPECT_EQ(control->ClassName(), QString());
    control->ControlStyle();
    EXPECT_EQ(made, 6);
    SetDialogControlPropertiesFactory(previous);
}

TEST_F(DialogResources, PropertyNames)
{
    TDialogResourceItem dialog(Ord(1));
    EXPECT_EQ(dialog.MapPropertyName(QStringLiteral("HelpID")), QStringLiteral("Help ID"));
    EXPECT_EQ(dialog.MapPropertyName(QStringLiteral("WindowExStyle")), QStringLiteral("Window ExStyle"));
    EXPECT_EQ(dialog.MapPropertyName(QStringLiteral("Caption")), QStringLiteral("Caption"));
    TDialogResourceItemControl* control = dialog.Items()->Add();
    control->SetControlClass(ccStatic);
    // The caption of a static control's textid follows the type in its low style bits: 0 is text,
    // 3 icon, 14 bitmap, 15 image.
    const std::pair<uint32_t, QString> types[] = {{0, "Text"}, {3, "Icon"}, {14, "Bitmap"}, {15, "Image"}};
    for (const auto& [type, caption] : types) {
        control->SetStyle(0x50000000 | type);
        EXPECT_EQ(control->MapPropertyName(QStringLiteral("textid")), caption);
    }
    EXPECT_EQ(control->MapPropertyName(QStringLiteral("ControlClassName")), QStringLiteral("Class Name"));
    EXPECT_EQ(control->MapPropertyName(QStringLiteral("TabOrder")), QStringLiteral("Tab Order"));
    EXPECT_EQ(control->MapPropertyName(QStringLiteral("Left")), QStringLiteral("Left"));
}

TEST_F(DialogResources, SymbolsBindAfterLoad)
{
    // The load is bracketed by the module's BeforeLoad and AfterLoad, with the items loaded in
    // between.
    Module.BeforeLoad();
    // Menu 5 and bitmap 9, each with a symbol.
    TCustomResourceItem* menu = LoadIntoModule(RT_MENU, 5, QByteArray(4, '\0'));
    TCustomResourceItem* bitmap = LoadIntoModule(RT_BITMAP, 9, QByteArray(4, '\0'));
    TTemplateBytes t;
    // Extended header with three controls, menu ordinal 5 and empty class and caption; style 0, so
    // there is no font.
    t.W(1).W(0xFFFF).D(0).D(0).D(0).W(3).W(0).W(0).W(10).W(10).W(0xFFFF).W(5).W(0).W(0).Align();
    // Type 0x0E is the bitmap static, and its text is the ordinal of bitmap 9; two buttons follow,
    // the first sharing ID 100.
    ExtendedControl(t, 0x5000000E, 100, 0xFFFF, 0x0082, Ord(9));
    ExtendedControl(t, 0x50000000, 100, 0xFFFF, 0x0080, QStringLiteral("a"));
    ExtendedControl(t, 0x50000000, 101, 0xFFFF, 0x0080, QStringLiteral("b"));
    auto* dialog = qobject_cast<TDialogResourceItem*>(LoadIntoModule(RT_DIALOG, 1, t.Bytes()));
    ASSERT_NE(dialog, nullptr);
    Module.AfterLoad();
    // The symbols are named after the module's AfterLoad, so calling the dialog's AfterLoad again
    // must bring the new names into its menu and text references.
    menu->ID()->SetIdentifier(QStringLiteral("IDM_MAIN"));
    bitmap->ID()->SetIdentifier(QStringLiteral("IDB_LOGO"));
    dialog->AfterLoad();
    EXPECT_EQ(dialog->Menu()->ID(), QStringLiteral("IDM_MAIN"));
    EXPECT_EQ(dialog->Items()->Items(0)->TextID()->ID(), QStringLiteral("IDB_LOGO"));

    Log->Messages.clear();
    // One call names every control with ID 100, two here, and logs nothing; ID 101 keeps its
    // number as its name.
    dialog->AssignChildItemIdentifier(100, "IDC_PAIR");
    EXPECT_EQ(dialog->Items()->Items(0)->ID()->ID(), QStringLiteral("IDC_PAIR"));
    EXPECT_EQ(dialog->Items()->Items(1)->ID()->ID(), QStringLiteral("IDC_PAIR"));
    EXPECT_EQ(dialog->Items()->Items(2)->ID()->ID(), QStringLiteral("101"));
    EXPECT_TRUE(Log->Messages.empty());
    // An ID that no control carries logs one unresolved-symbol message.
    dialog->AssignChildItemIdentifier(300, "IDC_NONE");
    EXPECT_EQ(Log->Count(QStringLiteral("Symbol not resolved for DIALOG control: IDC_NONE")), 1);
    // Named in lists by the image it shows, not by the ordinal's characters.
    EXPECT_EQ(dialog->Items()->Items(0)->DisplayName(), QStringLiteral("IDB_LOGO (IDC_PAIR)"));
}

// How lists name a control: by its text, by the image it shows, else by what kind of control it is.
TEST_F(DialogResources, ControlsAreNamedByTextOrKind)
{
    TDialogResourceItem dialog(Ord(1));
    const struct {
        QString Text;
        TResourceDialogControlClass Class;
        QString CustomClass;
        QString Expected;
    } cases[] = {
        {"&OK", ccButton, {}, "&OK"},
        {{}, ccEdit, {}, "Edit"},
        {{}, ccStatic, {}, "Static"},
        {{}, ccCustom, "SysTreeView32", "SysTreeView32"},
    };
    for (const auto& c : cases) {
        TDialogResourceItemControl* control = dialog.Items()->Add();
        if (c.Class == ccCustom)
            control->SetControlClassName(c.CustomClass);
        else
            control->SetControlClass(c.Class);
        control->SetText(c.Text);
        EXPECT_EQ(control->DisplayName(), c.Expected + " (" + control->ID()->ID() + ")") << c.Expected.toStdString();
    }
}

TEST_F(DialogResources, HelpIDsFollowTheGenerateRules)
{
    Module.BeforeLoad();
    // A generated help ID is 0x80000000 plus the dialog ID shifted left 16 plus the control ID:
    // for dialog 20 and control 1001 that is 0x80000000 + 0x140000 + 0x3E9 = 0x801403E9.
    const uint32_t generated = 0x80000000u + (20u << 16) + 1001;
    TTemplateBytes t = ExtendedHeader(0, 4);
    // Generated for this dialog; named by a help file symbol; generated for dialog 21 and shared; unresolved.
    t.Align().D(generated).D(0).D(0x50000000).W(0).W(0).W(9).W(9).D(1001).W(0xFFFF).W(0x80).W(0).W(0);
    t.Align().D(0x00001234).D(0).D(0x50000000).W(0).W(0).W(9).W(9).D(1002).W(0xFFFF).W(0x80).W(0).W(0);
    const uint32_t shared = 0x80000000u + (21u << 16) + 1003;
    t.Align().D(shared).D(0).D(0x50000000).W(0).W(0).W(9).W(9).D(1003).W(0xFFFF).W(0x80).W(0).W(0);
    // 0x00050007 fits neither the generated form nor any symbol, so it is the only help ID left
    // unresolved.
    t.Align().D(0x00050007).D(0).D(0x50000000).W(0).W(0).W(9).W(9).D(1004).W(0xFFFF).W(0x80).W(0).W(0);
    TTemplateBytes u = ExtendedHeader(0, 1);
    u.Align().D(shared).D(0).D(0x50000000).W(0).W(0).W(9).W(9).D(1003).W(0xFFFF).W(0x80).W(0).W(0);
    auto* dialog = qobject_cast<TDialogResourceItem*>(LoadIntoModule(RT_DIALOG, 20, t.Bytes()));
    auto* other = qobject_cast<TDialogResourceItem*>(LoadIntoModule(RT_DIALOG, 21, u.Bytes()));
    ASSERT_TRUE(dialog && other);

    // A help symbol file is declared, and HIDC_NAMED is placed in it with 0x1234, the value
    // control 1002 was read with.
    TResourceSymbolFile* help = Module.SymbolFile()->Files()->Add(QStringLiteral("app.hm"));
    Module.SymbolFile()->SetHelpFile(help);
    TResourceSymbol* helpSymbol = Module.Symbols()->Add(QStringLiteral("HIDC_NAMED"));
    helpSymbol->SetSourceFile(help);
    helpSymbol->SetLiteralValue(QStringLiteral("0x00001234"));
    // Control IDs are named before AfterLoad resolves the help IDs; the log is cleared so that
    // only AfterLoad's messages count.
    dialog->AssignChildItemIdentifier(1002, "IDC_NAMED");
    dialog->AssignChildItemIdentifier(1003, "IDC_SHARED");
    other->AssignChildItemIdentifier(1003, "IDC_SHARED");
    Log->Messages.clear();
    Module.AfterLoad();

    // The first three controls resolve to a generated help symbol; the fourth does not.
    const bool expected[] = {true, true, true, false};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(dialog->Items()->Items(i)->HelpID()->Generate(), expected[i]) << i;
    EXPECT_TRUE(other->Items()->Items(0)->HelpID()->Generate());
    // The shared symbol keeps the value both controls were read with.
    EXPECT_EQ(dialog->Items()->Items(2)->HelpIDValue(), shared);
    EXPECT_EQ(other->Items()->Items(0)->HelpIDValue(), shared);
    EXPECT_EQ(dialog->Items()->Items(0)->HelpIDValue(), generated);
    ASSERT_EQ(Log->Messages.size(), 1u);
    EXPECT_EQ(Log->Messages[0]->GetMessage(),
              QStringLiteral("Failed to resolve help ID of dialog control 20.1004 (20.1004). HelpID: 0x00050007 (32773.7)"));
    // The error carries the dialog as its context item.
    ASSERT_TRUE(Log->Messages[0]->GetContext());
    EXPECT_EQ(Log->Messages[0]->GetContext()->GetResourceItem(), dialog);
}

TEST_F(DialogResources, RegisteredForDialogsOnly)
{
    // The item database gives the dialog class for RT_DIALOG and another class for RT_MENU; the
    // dialog class can both write and create items.
    EXPECT_EQ(ResourceItemDatabase()->Find(Ord(RT_DIALOG), Ord(1), nullptr), TDialogResourceItem::ClassInfo());
    EXPECT_NE(ResourceItemDatabase()->Find(Ord(RT_MENU), Ord(1), nullptr), TDialogResourceItem::ClassInfo());
    EXPECT_TRUE(TDialogResourceItem::Capabilities().Contains(rcWrite));
    EXPECT_TRUE(TDialogResourceItem::Capabilities().Contains(rcCreate));
}

TEST_F(DialogResources, PublishedPropertiesReachTheModel)
{
    TDialogResourceItem dialog(Ord(1));
    QStringList names;
    for (const QMetaProperty& p : PublishedProperties(&TDialogResourceItem::staticMetaObject)) names << p.name();
    const QStringList own = {"Filename", "Extended", "Items", "HelpID", "Style", "ExStyle", "Left", "Top", "Width",
                             "Height", "DialogClass", "Caption", "Font", "Menu", "DialogStyle", "WindowStyle",
                             "WindowExStyle"};
    // Only the tail is compared, so inherited published properties may come first, while the
    // dialog's own must keep this order.
    EXPECT_EQ(names.mid(names.size() - own.size()), own);

    // Sets and numbers go through the setters.
    const QMetaProperty windowStyle = FindPublishedProperty(&TDialogResourceItem::staticMetaObject, "WindowStyle");
    ASSERT_TRUE(windowStyle.isValid());
    EXPECT_TRUE(windowStyle.isFlagType());
    // Written through the meta property as a flag set, WS_POPUP with WS_VISIBLE makes the style
    // 0x90000000.
    EXPECT_TRUE(windowStyle.write(&dialog, QVariant::fromValue(TWindowStyle(DialogTypes::ws_Popup | DialogTypes::ws_Visible))));
    EXPECT_EQ(dialog.Style(), 0x90000000u);
    // 65526 is accepted as an unsigned value and read back unchanged by Left.
    EXPECT_TRUE(dialog.setProperty("Left", 65526u));
    EXPECT_EQ(dialog.Left(), 65526);
    EXPECT_EQ(windowStyle.read(&dialog).value<TWindowStyle>(), TWindowStyle(DialogTypes::ws_Popup | DialogTypes::ws_Visible));

    TDialogResourceItemControl* control = dialog.Items()->Add();
    const QMetaProperty controlClass =
        FindPublishedProperty(&TDialogResourceItemControl::staticMetaObject, "ControlClass");
    ASSERT_TRUE(controlClass.isEnumType());
    // Writing ccEdit through the enum property stores the ordinal class 0x81.
    EXPECT_TRUE(controlClass.write(control, QVariant::fromValue(ccEdit)));
    EXPECT_EQ(control->ClassName(), QString(Ord(0x81)));
    // A new control's ExStyle counts as default; ControlClass counts as default only once it is
    // ccCustom again.
    EXPECT_TRUE(PropertyIsDefault(control, FindPublishedProperty(&TDialogResourceItemControl::staticMetaObject, "ExStyle")));
    EXPECT_FALSE(PropertyIsDefault(control, controlClass));
    control->SetControlClass(ccCustom);
    EXPECT_TRUE(PropertyIsDefault(control, controlClass));
}

} // namespace dialog_resource_test
