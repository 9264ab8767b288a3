/*
 * Tests the read-only generic hex view and the binary hex editor over resource items: how their
 * factories are found, how each shows an item's bytes, and how the editor's keystrokes reach the
 * item. Each test builds an item, attaches a view or an editor, drives its hex dump with simulated
 * keys, and checks the item's data, its change notifications and the dump's text. Two local kinds
 * cover data refused on load and a save encoding that differs from the bytes read. The fixture
 * registers both factories before each test and finalizes them afterwards.
 */
#include "../model/TestKinds.h"
#include "editors/koAtelierBinary.h"
#include "platform/Exceptions.h"
#include "shell/koAtelier.h"
#include "views/HexDump.h"
#include "views/koResourceViewGeneric.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {
// Takes only data that does not start with 0xFF, and keeps what it had when it refuses.
class TPickyItem : public TTestItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TPickyItem, TTestItem)

public:
    using TTestItem::TTestItem;
    // Reads exactly size bytes. It throws before SetData when the first byte is 0xFF, so Data
    // keeps its earlier value.
    void LoadFromStream(TStream& stream, int64_t size) override
    {
        const QByteArray bytes = stream.ReadBytes(size);
        if (bytes.startsWith('\xFF')) throw EConvertError("Bad data");
        SetData(bytes);
    }
};

// Writes its data in an encoding of its own, as a dialog read as DIALOG writes DIALOGEX.
class TReencodingItem : public TTestItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TReencodingItem, TTestItem)

public:
    using TTestItem::TTestItem;
    // A save prefixes "EX" to Data, so the bytes a save writes differ from Data as soon as Data
    // holds something other than the kept loaded bytes.
    void SaveToStream(TStream& stream) override { stream.WriteBytes(QByteArray("EX") + Data); }
};

class GenericViewEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourceViewGeneric_Initialize();
        koAtelierBinary_Initialize();
    }
    void TearDown() override
    {
        koAtelierBinary_Finalize();
        koResourceViewGeneric_Finalize();
        koResourceView_Finalize();
        koAtelier_Finalize();
    }
    // An editor on Item, shown wide enough for 16 bytes a row.
    std::shared_ptr<TFrameAtelierBinary> Edit(TCustomResourceItem* item)
    {
        auto editor = std::make_shared<TFrameAtelierBinary>();
        editor->SetResourceItem(item);
        editor->resize(900, 300);
        editor->show();
        return editor;
    }
};
} // namespace

TEST_F(GenericViewEditor, OfferedForItemsThatHandOverTheirData)
{
    TTestItem item(TResourceIdent("X"));
    TExportOnlyItem exportOnly(TResourceIdent("E"));
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&item), TGenericResourceItemViewFactory::ClassInfo());
    EXPECT_EQ(ResourceItemEditorDatabase()->Find(&item), TBinaryResourceItemEditorFactory::ClassInfo());
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&exportOnly), nullptr);
    // The export-only item lacks the rcWrite capability, so neither database offers it a factory.
    EXPECT_EQ(ResourceItemEditorDatabase()->Find(&exportOnly), nullptr) << "no raw editor without rcWrite";

    IResourceItemViewPtr view = TGenericResourceItemViewFactory::ClassInfo()->CreateView();
    IResourceItemEditorPtr editor = TBinaryResourceItemEditorFactory::ClassInfo()->CreateEditor();
    EXPECT_EQ(view->GetCaption(), "Binary data");
    EXPECT_EQ(editor->GetCaption(), "Binary data");

    // Finalizing unregisters both factories, so the same item then finds neither a view nor an
    // editor.
    koResourceViewGeneric_Finalize();
    koAtelierBinary_Finalize();
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&item), nullptr);
    EXPECT_EQ(ResourceItemEditorDatabase()->Find(&item), nullptr);
}

TEST_F(GenericViewEditor, ViewShowsASnapshotReadOnly)
{
    TTestItem item(TResourceIdent("X"));
    // The bytes 0x41 and 0x42 are 'A' and 'B'. The bytes 0x01 and 0x80 are not printable and show
    // as '.' in the character column (".AB.").
    item.Data = QByteArray("\x01" "AB\x80", 4);
    TGenericResourceItemView view;
    view.SetResourceItem(&item);
    // The dump stays hidden until the view is shown and GetControl loads the item into it.
    EXPECT_FALSE(view.HexDump()->isVisibleTo(&view)) << "hidden until loaded";
    view.resize(900, 300);
    view.show();
    view.GetControl();
    THexDump* dump = view.HexDump();
    EXPECT_TRUE(dump->isVisible());
    EXPECT_TRUE(dump->ReadOnly());
    EXPECT_EQ(dump->Border(), bsNone);
    EXPECT_EQ(dump->font().pixelSize(), 11);
    EXPECT_EQ(dump->LineHexText(0), "01 41 42 80");
    EXPECT_EQ(dump->LineCharText(0), ".AB.");
    EXPECT_EQ(dump->HexDataBackgroundColor(), QColor(0xF4, 0xF4, 0xF4));
    EXPECT_EQ(dump->HexDataBackgroundColorOdd(), QColor(Qt::white));

    // Keys typed into the read-only dump must leave the item's bytes unchanged.
    QTest::keyClicks(dump, "ff");
    EXPECT_EQ(item.Data, QByteArray("\x01" "AB\x80", 4)) << "the view never writes";

    // SetData notifies subscribers, and the view reloads from that notification.
    item.SetData("xyz");
    EXPECT_EQ(dump->LineHexText(0), "78 79 7A") << "a change elsewhere shows";
    item.SetData({});
    EXPECT_EQ(dump->LineCount(), 0);
}

TEST_F(GenericViewEditor, EditorWritesEveryDigitIntoTheItem)
{
    TTestItem item(TResourceIdent("X"));
    item.Data = QByteArray("\x00\x01\x02\x03\x04", 5);
    auto editor = Edit(&item);
    THexDump* dump = editor->HexDump();
    EXPECT_FALSE(dump->ReadOnly());
    EXPECT_EQ(dump->font().pixelSize(), 13);
    // In the editor, the five unprintable bytes 00 to 04 show as five U+2219 characters, where the
    // view shows '.'.
    EXPECT_EQ(dump->LineCharText(0), QString(5, QChar(0x2219)));

    TRecorder recorder;
    item.Subscribe(&recorder);
    // Position 2 starts on the high nibble, so 'a' turns 0x02 into 0xA2. Each digit is written on
    // its own, which gives one rnChanged notification per digit.
    dump->SetCurrentLinePos(2);
    QTest::keyClicks(dump, "a");
    EXPECT_EQ(item.Data, QByteArray("\x00\x01\xA2\x03\x04", 5)) << "the high digit alone";
    EXPECT_EQ(recorder.Count(rnChanged), 1);
    // The low nibble turns 0xA2 into 0xA5, and the caret moves to byte 3.
    QTest::keyClicks(dump, "5");
    EXPECT_EQ(item.Data, QByteArray("\x00\x01\xA5\x03\x04", 5));
    EXPECT_EQ(recorder.Count(rnChanged), 2);
    EXPECT_EQ(dump->CurrentLinePos(), 3) << "its own write does not reload the editor";

    // A write from outside the editor reloads the dump and puts the caret back at 0.
    item.SetData("new");
    EXPECT_EQ(dump->LineHexText(0), "6E 65 77") << "a change elsewhere reloads";
    EXPECT_EQ(dump->CurrentLinePos(), 0);
    item.Unsubscribe(&recorder);
}

TEST_F(GenericViewEditor, EditorOfAnEmptyItemTakesNoTyping)
{
    TTestItem item(TResourceIdent("X"));
    auto editor = Edit(&item);
    TRecorder recorder;
    item.Subscribe(&recorder);
    // An empty item has no byte to overwrite, so typing neither changes the data nor notifies.
    QTest::keyClicks(editor->HexDump(), "12");
    EXPECT_EQ(recorder.Count(rnChanged), 0);
    EXPECT_TRUE(item.Data.isEmpty());
    item.Unsubscribe(&recorder);
}

// A refused keystroke is said once as the editor's refusal (no box from the application), the dump shows the
// bytes the item holds again, and the next keystroke the kind takes is written and clears the reason.
TEST_F(GenericViewEditor, RefusedDataIsSaidOnceAndEditingGoesOn)
{
    TPickyItem item(TResourceIdent("X"));
    item.Data = QByteArray("\x00\x00", 2);
    auto editor = Edit(&item);
    THexDump* dump = editor->HexDump();
    std::vector<QString> errors;
    // Records every exception that reaches the application's handler; the earlier handler is kept
    // so it can be restored at the end.
    TApplicationExceptionHandler previous = SetApplicationExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const Exception& e) {
            errors.push_back(e.Message());
        }
    });
    std::vector<QString> refusals;
    QObject::connect(editor.get(), &TCustomResourceItemEditor::EditRefused, [&](const QString& Reason) { refusals.push_back(Reason); });
    // The high nibble 'f' turns 0x00 into 0xF0, which the kind accepts because the data does not
    // start with 0xFF.
    QTest::keyClicks(dump, "f");
    EXPECT_EQ(item.Data, QByteArray("\xF0\x00", 2));
    // The low nibble would make 0xFF. The kind throws, the editor reports the reason through
    // EditRefused, and the dump goes back to F0 00.
    QTest::keyClicks(dump, "f");
    EXPECT_TRUE(errors.empty()) << "no box for a refused key";
    ASSERT_FALSE(refusals.empty());
    EXPECT_EQ(refusals.back(), "Bad data");
    EXPECT_EQ(dump->LineHexText(0), "F0 00") << "the dump shows what the item holds";
    EXPECT_EQ(item.Data, QByteArray("\xF0\x00", 2));

    // Returning to the high nibble of byte 0 lets '0' make 0x00, which the kind takes. EditRefused
    // then fires with an empty reason.
    dump->SetCurrentLinePos(0);
    dump->SetLowNibble(false);
    QTest::keyClicks(dump, "0");
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(item.Data, QByteArray("\x00\x00", 2)) << "the next keystroke the kind takes is written";
    EXPECT_TRUE(refusals.back().isEmpty()) << "and the reason goes";
    SetApplicationExceptionHandler(previous);
}

TEST_F(GenericViewEditor, EditorOutlivingItsItem)
{
    auto item = std::make_unique<TTestItem>(TResourceIdent("X"));
    item->Data = "abc";
    auto editor = Edit(item.get());
    // Destroying the item clears the editor's item pointer. The '1' below then replaces only the
    // high nibble of 'a' (0x61), giving 0x11 in the dump's buffer.
    item.reset();
    EXPECT_EQ(editor->ResourceItem(), nullptr);
    QTest::keyClicks(editor->HexDump(), "1");
    EXPECT_EQ(editor->HexDump()->LineHexText(0), "11 62 63") << "typing goes into the buffer only";
}

#include "GenericViewEditorTest.moc"

TEST_F(GenericViewEditor, ViewAndEditorShowAndKeepTheBytesASaveWrites)
{
    TReencodingItem item(TResourceIdent("X"));
    const QByteArray read("\x01\x02\x03", 3);
    TMemoryStream stream;
    stream.WriteBytes(read);
    stream.SetPosition(0);
    item.LoadFromStream(stream, read.size());
    // Keeps the raw bytes as read, so the editor shows 01 02 03 and not the kind's "EX"-prefixed
    // encoding.
    item.KeepLoadedData(read);

    auto editor = Edit(&item);
    THexDump* dump = editor->HexDump();
    EXPECT_EQ(dump->LineHexText(0), "01 02 03") << "the bytes read, not the kind's encoding";
    dump->SetCurrentLinePos(1);
    // At byte 1 on the high nibble, 'f' turns 0x02 into 0xF2, and the kept bytes follow the edit.
    QTest::keyClicks(dump, "f");
    EXPECT_EQ(item.DataBytes(), QByteArray("\x01\xF2\x03", 3)) << "a save writes what was typed";
    EXPECT_EQ(item.Data, QByteArray("\x01\xF2\x03", 3));

    // After SetData the kept bytes no longer apply, so the dump shows the save encoding: "EX"
    // followed by "ab", that is 45 58 61 62.
    item.SetData("ab");
    EXPECT_EQ(dump->LineHexText(0), "45 58 61 62") << "once changed, the kind's encoding";
}
