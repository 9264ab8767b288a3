/*
 * Tests the package description, package info and form views, both through the view registry and
 * through views built the way the workspace builds them. The helpers build raw resource bytes:
 * UTF-16 text, PACKAGEINFO layouts and binary form streams. Other helpers read list columns and
 * headers back as std::string vectors so gtest can print them on failure. The fixture registers
 * the text, description, package info and form view units before each test and finalizes them
 * afterwards. The tests then change an item through SetData or LoadFromStream and check that an
 * existing view follows the change.
 */
#include "../model/TestKinds.h"
#include "kinds/koResourceItemDelphiStuff.h"
#include "model/koResources.h"
#include "platform/Exceptions.h"
#include "platform/FormStream.h"
#include "platform/Streams.h"
#include "views/koResourceViewDelphiForm.h"
#include "views/koResourceViewDelphiPackageDescription.h"
#include "views/koResourceViewDelphiPackageInfo.h"
#include "views/koResourceViewText.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace package_form_views_test {
// Copies the raw UTF-16 code units in the host's byte order, with no terminator, so "ab" gives 4
// bytes; callers append QByteArray(2, '\0') where they want a zero character.
QByteArray Utf16(const QString& Text) { return QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2); }

// Every resource tested here uses the ordinal RT_RCDATA type unless a case checks another type on
// purpose.
TResourceIdent RcData() { return TResourceIdent::FromOrdinal(RT_RCDATA); }

// Returns the Message of an Exception thrown by Action, or an empty string when Action returns
// normally, so tests compare against "" to mean success; exceptions of other types are not caught
// here.
QString Message(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const Exception& error) {
        return error.Message();
    }
    return {};
}

// Writes the four bytes in little-endian order on any host, so 4 appends 04 00 00 00.
void AddU32(QByteArray& Bytes, uint32_t Value)
{
    char raw[4];
    qToLittleEndian(Value, raw);
    Bytes.append(raw, 4);
}

// One contained-unit entry for PackageInfo; Name holds no terminator, because PackageInfo appends
// the zero itself.
struct TUnit {
    uint8_t Flags;
    QByteArray Name;
};

// A PACKAGEINFO resource as the compiler lays it out: flags, the required packages (a hash byte and a
// name each), the contained units (flags, a hash byte and a name each).
QByteArray PackageInfo(uint32_t Flags, const QList<QByteArray>& Requires, const std::vector<TUnit>& Units)
{
    QByteArray bytes;
    AddU32(bytes, Flags);
    AddU32(bytes, uint32_t(Requires.size()));
    // Each required package takes a fixed hash byte, the name and a zero, so "rtl" adds 5 bytes.
    for (const QByteArray& name : Requires) bytes += char(0x5A) + name + '\0';
    AddU32(bytes, uint32_t(Units.size()));
    // The hash byte is wrapped in a QByteArray so that the first + joins bytes; two plain chars
    // would be added as integers instead.
    for (const TUnit& unit : Units) bytes += char(unit.Flags) + QByteArray(1, char(0x33)) + unit.Name + '\0';
    return bytes;
}

// A package item read from Bytes; a decoder fault is returned, the item keeps what it read.
QString LoadPackage(TDelphiPackageInfoResourceItem& Item, const QByteArray& Bytes)
{
    // The size passed is the whole buffer, so a layout that ends early makes the decoder run out
    // of data rather than stop at a smaller limit.
    TBytesStream data(Bytes);
    // The exception is caught here rather than in the test, so the item keeps its partly read
    // contents for the view checks that follow.
    return Message([&] { Item.LoadFromStream(data, data.Size()); });
}

// Texts of list rows and headers, as failure messages can show them.
using TTexts = std::vector<std::string>;

// Reads only top-level rows, in display order; child rows are not visited.
TTexts Column(QTreeWidget* List, int Index)
{
    TTexts texts;
    for (int i = 0; i < List->topLevelItemCount(); ++i) texts.push_back(List->topLevelItem(i)->text(Index).toStdString());
    return texts;
}

// Reads one header text per column, up to columnCount.
TTexts Headers(QTreeWidget* List)
{
    TTexts texts;
    for (int i = 0; i < List->columnCount(); ++i) texts.push_back(List->headerItem()->text(i).toStdString());
    return texts;
}

class PackageFormViews : public ::testing::Test {
protected:
    // Each test starts with the four view units initialized, so ResourceItemViewDatabase lookups
    // can find their factories.
    void SetUp() override
    {
        koResourceViewText_Initialize();
        koResourceViewDelphiPackageDescription_Initialize();
        koResourceViewDelphiPackageInfo_Initialize();
        koResourceViewDelphiForm_Initialize();
    }
    // Finalizes the units in the reverse order of SetUp and ends with koResourceView_Finalize, so
    // registrations from one test are not left in place for the next.
    void TearDown() override
    {
        koResourceViewDelphiForm_Finalize();
        koResourceViewDelphiPackageInfo_Finalize();
        koResourceViewDelphiPackageDescription_Finalize();
        koResourceViewText_Finalize();
        koResourceView_Finalize();
    }
    // A view of the item as the workspace makes one: the control first, then the item.
    template <class TView>
    static std::unique_ptr<TView> Show(TCustomResourceItem* Item)
    {
        auto view = std::make_unique<TView>();
        view->GetControl();
        view->SetResourceItem(Item);
        return view;
    }
};

// Package description

TEST_F(PackageFormViews, DescriptionIsOfferedOnlyForUtf16TextNamedDescription)
{
    // 17 characters take 34 bytes, and the two zero bytes add one UTF-16 terminator, making 36
    // bytes in all.
    const QByteArray text = Utf16("Sample components") + QByteArray(2, '\0');
    struct Case {
        const char* what;
        TResourceIdent type;
        TResourceIdent name;
        QByteArray data;
        bool handled;
    } cases[] = {
        {"as the compiler writes it", RcData(), TResourceIdent("DESCRIPTION"), text, true},
        {"name in another case", RcData(), TResourceIdent("Description"), text, true},
        {"another name", RcData(), TResourceIdent("DESCRIPTIONS"), text, false},
        {"an ordinal name", RcData(), TResourceIdent::FromOrdinal(1), text, false},
        {"another type", TResourceIdent("DESC"), TResourceIdent("DESCRIPTION"), text, false},
        {"odd-length ANSI text", RcData(), TResourceIdent("DESCRIPTION"), "Package", false},
        {"control characters", RcData(), TResourceIdent("DESCRIPTION"), Utf16("a\tb"), false},
        {"text after a zero", RcData(), TResourceIdent("DESCRIPTION"), Utf16(QString("ab") + QChar(0) + "cd"), false},
    };
    // Each case also checks that Handles leaves the stream at position 0, so a reader that runs
    // after the check still starts at the first byte.
    for (const Case& c : cases) {
        TBytesStream data(c.data);
        EXPECT_EQ(TPackageDescriptionResourceItemViewFactory::ClassInfo()->Handles(c.type, c.name, &data), c.handled)
            << c.what;
        EXPECT_EQ(data.Position(), 0) << c.what;
    }
    // Without a stream there is no text to inspect, and the factory refuses.
    EXPECT_FALSE(TPackageDescriptionResourceItemViewFactory::ClassInfo()->Handles(RcData(), TResourceIdent("DESCRIPTION"),
                                                                                  nullptr));

    // Through the registry: the description view for the package's text, the text view for ANSI text
    // under the same name.
    TTestItem description(RcData(), TResourceIdent("DESCRIPTION"));
    description.Data = text;
    // A plain item holding the raw bytes is matched by the registry to the description view.
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&description), TPackageDescriptionResourceItemViewFactory::ClassInfo());
    TDelphiPackageDescriptionResourceItem kind(TResourceIdent("DESCRIPTION"));
    TBytesStream kindData(text);
    kind.LoadFromStream(kindData, kindData.Size());
    // The decoded description kind is matched to the same factory.
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&kind), TPackageDescriptionResourceItemViewFactory::ClassInfo());
    TTestItem ansi(RcData(), TResourceIdent("DESCRIPTION"));
    ansi.Data = "Package";
    // The same name with odd-length ANSI bytes falls through to the general text view.
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&ansi), TTextResourceItemViewFactory::ClassInfo());
}

TEST_F(PackageFormViews, DescriptionShowsTheCompleteCharactersBeforeTheFirstZero)
{
    struct Case {
        const char* what;
        QByteArray data;
        QString shown;
    } cases[] = {
        {"with its terminating zero", Utf16("Sample components") + QByteArray(2, '\0'), "Sample components"},
        {"without one", Utf16(QString::fromUtf8("Komponenten für Berichte")), QString::fromUtf8("Komponenten für Berichte")},
        {"odd length: the last byte is no character", Utf16("Odd") + "x", "Odd"},
        {"a single byte", "x", ""},
        {"a zero ends the text early", Utf16("first") + QByteArray(2, '\0') + Utf16("second"), "first"},
        {"a zero first", QByteArray(2, '\0') + Utf16("hidden"), ""},
        {"empty", "", ""},
    };
    // The cases cover trimming: "Odd" plus "x" is 7 bytes, which gives 3 whole characters, and the
    // stray byte is dropped; a single byte gives no characters at all.
    for (const Case& c : cases) {
        TTestItem item(RcData(), TResourceIdent("DESCRIPTION"));
        item.Data = c.data;
        auto view = Show<TPackageDescriptionResourceItemView>(&item);
        EXPECT_EQ(view->EditDescription->text(), c.shown) << c.what;
        // Every case must leave the edit read-only, whatever text it holds.
        EXPECT_TRUE(view->EditDescription->isReadOnly()) << c.what;
    }

    TTestItem item(RcData(), TResourceIdent("DESCRIPTION"));
    item.Data = Utf16("before");
    auto view = Show<TPackageDescriptionResourceItemView>(&item);
    EXPECT_EQ(view->LabelDescription->text(), "Description:");
    // The label is linked to the edit as its buddy.
    EXPECT_EQ(view->LabelDescription->buddy(), view->EditDescription);
    EXPECT_EQ(view->GetCaption(), "Delphi Package Description");
    // SetData on the item is enough to refresh the view; SetResourceItem is not called again.
    item.SetData(Utf16("after"));
    EXPECT_EQ(view->EditDescription->text(), "after") << "a change of the item shows at once";
}

// Package information

TEST_F(PackageFormViews, PackageFlagsShowTheirFieldsAndInvalidValues)
{
    struct Case {
        uint32_t flags;
        TTexts values; // Build, Usage, Duplicate units, Consumer, Compiler, Module type
    } cases[] = {
        {0x00000000, {"Implicit", "Run- & Designtime", "Checked", "Compatible", "Pre V4 compiler", "Application"}},
        {0x40000006, {"Implicit", "(Invalid)", "Checked", "Compatible", "Pre V4 compiler", "Package"}},
        {0x4C10000B, {"Explicit", "Designtime", "Ignored", "Delphi", "Delphi", "Package"}},
        {0x88200004, {"Implicit", "Runtime", "Checked", "C++ Builder", "C++ Builder", "Library"}},
        {0xC4300001, {"Explicit", "Run- & Designtime", "Checked", "(Invalid)", "Undefined", "Application (Invalid)"}},
        {0x00F00000, {"Implicit", "Run- & Designtime", "Checked", "(Invalid)", "Pre V4 compiler", "Application"}},
        // Bits of no field change nothing.
        {0x330FFFF0, {"Implicit", "Run- & Designtime", "Checked", "Compatible", "Pre V4 compiler", "Application"}},
    };
    // These are the row labels of the flags list, in order; each case's values line up with them
    // index by index.
    const TTexts rows = {"Build", "Usage", "Duplicate units", "Consumer", "Compiler", "Module type"};
    for (const Case& c : cases) {
        TDelphiPackageInfoResourceItem item(TResourceIdent("PACKAGEINFO"));
        // ASSERT stops the case if the layout fails to decode, so the view checks only ever run on
        // a complete load.
        ASSERT_EQ(LoadPackage(item, PackageInfo(c.flags, {}, {})), "");
        auto view = Show<TPackageInfoResourceItemView>(&item);
        EXPECT_EQ(Column(view->ListViewFlags, 0), rows);
        EXPECT_EQ(Column(view->ListViewFlags, 1), c.values) << std::hex << c.flags;
        // isVisibleTo asks whether the error panel would show inside the view, which works even
        // though the view window is never shown.
        EXPECT_FALSE(view->PanelError->isVisibleTo(view.get())) << std::hex << c.flags;
    }
}

TEST_F(PackageFormViews, PackageListsShowRequiredPackagesAndUnitsWithTheirFlags)
{
    TDelphiPackageInfoResourceItem item(TResourceIdent("PACKAGEINFO"));
    // The unit flags cover single bits, combinations, zero and bits outside the named ones; the
    // expected Flags column shows which of these produce text.
    ASSERT_EQ(LoadPackage(item, PackageInfo(0x00000004, {"rtl", "vcl", "designide"},
                                            {
                                                {0x01, "Main"},
                                                {0x02, "Strong"},
                                                {0x06, "Weak"},
                                                {0x04, "WeakWithoutPackage"},
                                                {0x18, "Imported"},
                                                {0x00, "Plain"},
                                                {0x1F, "Everything"},
                                                {0xE0, "HighBits"},
                                            })),
              "");
    auto view = Show<TPackageInfoResourceItemView>(&item);
    EXPECT_EQ(view->GetCaption(), "Delphi Package Info");
    EXPECT_EQ(Headers(view->ListViewRequires), TTexts{"Requires package"});
    EXPECT_EQ(Headers(view->ListViewFlags), (TTexts{"Package options", "Value"}));
    EXPECT_EQ(Headers(view->ListViewContains), (TTexts{"Contains unit", "Flags"}));
    // The Contains list is expected to have header sections that do not respond to clicks.
    EXPECT_FALSE(view->ListViewContains->header()->sectionsClickable());

    EXPECT_EQ(Column(view->ListViewRequires, 0), (TTexts{"rtl", "vcl", "designide"}));
    EXPECT_EQ(Column(view->ListViewContains, 0),
              (TTexts{"Main", "Strong", "Weak", "WeakWithoutPackage", "Imported", "Plain", "Everything", "HighBits"}));
    EXPECT_EQ(Column(view->ListViewContains, 1),
              (TTexts{"Main", "Package", "$WEAKPACKAGEUNIT", "", "Original containment of $WEAKPACKAGEUNIT, Implicitly imported",
                           "", "Main, $WEAKPACKAGEUNIT, Original containment of $WEAKPACKAGEUNIT, Implicitly imported", ""}));

    // A reload empties the lists before it fills them.
    ASSERT_EQ(LoadPackage(item, PackageInfo(0x40000000, {"rtl"}, {{0x01, "Only"}})), "");
    EXPECT_EQ(Column(view->ListViewRequires, 0), TTexts{"rtl"});
    EXPECT_EQ(Column(view->ListViewContains, 0), TTexts{"Only"});
    // Index 5 is the Module type row, and it must reflect the new package flags after the reload.
    EXPECT_EQ(Column(view->ListViewFlags, 1).at(5), "Package");

    // A plain item with valid PACKAGEINFO bytes is refused; only the decoded
    // TDelphiPackageInfoResourceItem is handled.
    TTestItem raw(RcData(), TResourceIdent("PACKAGEINFO"));
    raw.Data = PackageInfo(0, {}, {});
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&item), TPackageInfoResourceItemViewFactory::ClassInfo());
    EXPECT_FALSE(TPackageInfoResourceItemViewFactory::ClassInfo()->Handles(&raw)) << "only the decoded kind";
}

TEST_F(PackageFormViews, PackageCutShortShowsWhatWasReadAndTheFault)
{
    const QByteArray whole = PackageInfo(0x40000001, {"rtl", "vcl"}, {{0x01, "First"}, {0x02, "Second"}});
    // Cut inside the second unit's flag and hash bytes.
    const QByteArray cut = whole.left(whole.indexOf("Second") - 1);
    TDelphiPackageInfoResourceItem item(TResourceIdent("PACKAGEINFO"));
    const QString fault = LoadPackage(item, cut);
    ASSERT_EQ(fault, "Premature end of data");

    auto view = Show<TPackageInfoResourceItemView>(&item);
    // The view is sized and shown so that isVisible reports the panel's real visibility rather
    // than only its state inside the parent.
    view->resize(500, 400);
    view->show();
    EXPECT_TRUE(view->PanelError->isVisible());
    EXPECT_EQ(view->LabelError->text(), fault);
    EXPECT_EQ(Column(view->ListViewRequires, 0), (TTexts{"rtl", "vcl"}));
    EXPECT_EQ(Column(view->ListViewContains, 0), TTexts{"First"});
    // Row 0 (Build) still shows the package flags, which were read before the fault.
    EXPECT_EQ(Column(view->ListViewFlags, 1).at(0), "Explicit");

    // Whole data again: the strip goes.
    ASSERT_EQ(LoadPackage(item, whole), "");
    EXPECT_FALSE(view->PanelError->isVisible());
    EXPECT_EQ(Column(view->ListViewContains, 0), (TTexts{"First", "Second"}));

    // Data too short for the flags: nothing to list, and no crash.
    TDelphiPackageInfoResourceItem tiny(TResourceIdent("PACKAGEINFO"));
    // Two bytes are fewer than the four the flags field needs, so decoding fails before any list
    // is reached.
    ASSERT_EQ(LoadPackage(tiny, QByteArray("\x01\x00", 2)), "Premature end of data");
    auto tinyView = Show<TPackageInfoResourceItemView>(&tiny);
    // The fault panel must show even when nothing could be listed.
    EXPECT_TRUE(tinyView->PanelError->isVisibleTo(tinyView.get()));
    EXPECT_EQ(tinyView->ListViewContains->topLevelItemCount(), 0);
}

// Forms

TFormValue Bytes(TValueType Type, const QByteArray& Data)
{
    // Builds a value that carries only a type and raw bytes; SampleForm uses it for the vaBinary
    // property.
    TFormValue value;
    value.Type = Type;
    value.Bytes = Data;
    return value;
}

// A small form with a nested control, a set, a string list, a collection and binary data.
TFormObject SampleForm()
{
    TFormValue anchors;
    anchors.Type = vaSet;
    anchors.Elements = {"akLeft", "akTop"};
    TFormValue lines;
    lines.Type = vaList;
    lines.List = {TFormValue::String("one"), TFormValue::String("two")};
    TFormCollectionItem column;
    column.Properties = {{"Width", TFormValue::Integer(64)}};
    TFormValue columns;
    columns.Type = vaCollection;
    columns.Items = {column};

    TFormObject button;
    button.ClassName = "TButton";
    button.Name = "ButtonOK";
    button.Properties = {{"Caption", TFormValue::String("OK")}, {"Tag", TFormValue::Integer(-1)}};

    TFormObject form;
    form.ClassName = "TFormMain";
    form.Name = "FormMain";
    // The properties are listed in the same order as they appear in SampleFormText, since the
    // comparison is of whole text.
    form.Properties = {
        {"Left", TFormValue::Integer(300)},
        {"Caption", TFormValue::String("It's mine")},
        {"Color", TFormValue::Ident("clBtnFace")},
        {"Visible", TFormValue::Boolean(false)},
        {"Anchors", anchors},
        {"Memo.Lines.Strings", lines},
        {"Columns", columns},
        {"Data", Bytes(vaBinary, QByteArray("\x01\x02\xFE", 3))},
    };
    // The child is written after all the form's properties, as a nested object block.
    form.Children = {button};
    return form;
}

// Shows the expected conversion of SampleForm: the quote inside a string is doubled, the set goes
// in brackets, the list in parentheses, the collection in angle brackets and the binary data as
// hex in braces, and each nested level is indented two more spaces.
const char SampleFormText[] = "object FormMain: TFormMain\n"
                              "  Left = 300\n"
                              "  Caption = 'It''s mine'\n"
                              "  Color = clBtnFace\n"
                              "  Visible = False\n"
                              "  Anchors = [akLeft, akTop]\n"
                              "  Memo.Lines.Strings = (\n"
                              "    'one'\n"
                              "    'two')\n"
                              "  Columns = <\n"
                              "    item\n"
                              "      Width = 64\n"
                              "    end>\n"
                              "  Data = {\n"
                              "    0102FE}\n"
                              "  object ButtonOK: TButton\n"
                              "    Caption = 'OK'\n"
                              "    Tag = -1\n"
                              "  end\n"
                              "end\n";

TEST_F(PackageFormViews, FormStreamUnderAnyNameShowsAsFormText)
{
    const QByteArray binary = FormStream::WriteBinary(SampleForm());
    // A binary form stream begins with the TPF0 signature, which the form factory checks.
    ASSERT_TRUE(binary.startsWith("TPF0"));
    // The names include an ordinal, since the form view is chosen by the signature and type and
    // not by the resource name.
    for (const TResourceIdent& name : {TResourceIdent("TFORMMAIN"), TResourceIdent("SOMETHING"), TResourceIdent::FromOrdinal(7)}) {
        TTestItem item(RcData(), name);
        item.Data = binary;
        EXPECT_EQ(ResourceItemViewDatabase()->Find(&item), TDelphiFormResourceItemViewFactory::ClassInfo()) << name.toStdString();
        auto view = Show<TDelphiFormResourceItemView>(&item);
        EXPECT_EQ(view->EditText->toPlainText(), QString::fromLatin1(SampleFormText)) << name.toStdString();
        EXPECT_EQ(view->GetCaption(), "Delphi Form");
    }

    TDelphiFormResourceItem kind(TResourceIdent("TFORMMAIN"));
    TBytesStream kindData(binary);
    kind.LoadFromStream(kindData, kindData.Size());
    // The decoded form kind is matched to the form view as well.
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&kind), TDelphiFormResourceItemViewFactory::ClassInfo());

    struct Case {
        const char* what;
        TResourceIdent type;
        QByteArray data;
    } refused[] = {
        {"another type", TResourceIdent::FromOrdinal(RT_HTML), binary},
        {"no signature", RcData(), binary.mid(4)},
        {"signature cut", RcData(), "TPF"},
        {"signature in another case", RcData(), "tpf0" + binary.mid(4)},
    };
    for (const Case& c : refused) {
        TBytesStream data(c.data);
        EXPECT_FALSE(TDelphiFormResourceItemViewFactory::ClassInfo()->Handles(c.type, TResourceIdent("F"), &data)) << c.what;
    }
}

TEST_F(PackageFormViews, FormStreamTheConverterRefusesShowsItsMessage)
{
    const QByteArray good = FormStream::WriteBinary(SampleForm());
    const QByteArray broken = good.left(good.size() / 2); // the record ends inside a property
    // The converter's own message is captured so the view's error text can be compared with it
    // exactly; the ASSERT makes sure there is a message to compare.
    const QString converterMessage = Message([&] { FormStream::ObjectBinaryToText(broken); });
    ASSERT_FALSE(converterMessage.isEmpty());

    TTestItem item(RcData(), TResourceIdent("TFORMMAIN"));
    item.Data = broken;
    TBytesStream data(broken);
    EXPECT_TRUE(TDelphiFormResourceItemViewFactory::ClassInfo()->Handles(item.ResourceType(), item.Name(), &data))
        << "the signature alone decides";
    // The view is built directly rather than through Show, so the exception from SetResourceItem
    // can be caught and compared with the converter's message.
    auto view = std::make_unique<TDelphiFormResourceItemView>();
    view->GetControl();
    EXPECT_EQ(Message([&] { view->SetResourceItem(&item); }), converterMessage) << "the workspace shows the message";
    // After a failed conversion the text edit is left empty.
    EXPECT_EQ(view->EditText->toPlainText(), "");

    // A change to a good stream shows it; a change to a broken one shows the message in the strip.
    view->resize(400, 300);
    view->show();
    item.SetData(good);
    // A good stream hides the error panel that the earlier failure could have left visible.
    EXPECT_FALSE(view->PanelError->isVisible());
    EXPECT_EQ(view->EditText->toPlainText(), QString::fromLatin1(SampleFormText));
    // This stream has the signature but almost no content, so the converter fails on it.
    item.SetData("TPF0\x07TButton");
    EXPECT_TRUE(view->PanelError->isVisible());
    // The error label must carry the converter's message for exactly these bytes.
    EXPECT_EQ(view->LabelError->text(), Message([] { FormStream::ObjectBinaryToText("TPF0\x07TButton"); }));
    // A later failure clears the text that the good stream had filled in.
    EXPECT_EQ(view->EditText->toPlainText(), "");
}

} // namespace package_form_views_test
