/*
 * Tests the text, rich-text and RC-script views of resource items: how the encoding picks the text
 * and caption, how data that is no text is refused, how a changed item reloads, how long data is
 * read on a worker and fed into the control in pieces as the event loop turns, and how long texts
 * and lines are cut with a note. Each fixture registers the kinds and views it uses in SetUp and
 * finalizes them in TearDown. Expected results come from ShownText, ReadRtf or the item's own RC
 * writer, and WholeText turns the event loop until a view has no pieces pending.
 */
#include "../model/TestKinds.h"
#include "kinds/koIconEncoder.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemDialogControls.h"
#include "kinds/koResourceItemImage.h"
#include "kinds/koResourceItemString.h"
#include "kinds/rcwriter/koResourceModuleRCDialogWriter.h"
#include "kinds/rcwriter/koResourceModuleRCStringTableWriter.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "views/koResourceViewRCScript.h"
#include "views/RtfReader.h"
#include "views/koResourceViewText.h"

#include <QFutureWatcher>
#include <QLabel>
#include <QTextBlock>
#include <QTextDocument>
#include <QPlainTextEdit>
#include <QTest>
#include <QScrollBar>
#include <QCoreApplication>

#include <gtest/gtest.h>

namespace text_view_test {
// Raw UTF-16 code units in the machine's byte order with no byte-order mark, two bytes per QChar;
// callers add the mark where a case needs it.
QByteArray Utf16(const QString& Text) { return QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2); }

// Runs Action and returns the message of the Exception it throws, or an empty string if it throws
// none; other exception types are not caught.
QString Message(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const Exception& error) {
        return error.Message();
    }
    return {};
}

class TextViews : public ::testing::Test {
protected:
    void SetUp() override { koResourceViewText_Initialize(); }
    // Finalizes in the reverse order of SetUp, then the view registry itself.
    void TearDown() override
    {
        koResourceViewText_Finalize();
        koResourceView_Finalize();
    }
    // The view's text once the event loop has put in every piece.
    static QString WholeText(TCustomTextResourceItemView& View)
    {
        // qWait(1) runs queued events each turn, so pieces keep arriving; the bound of 100000
        // turns keeps a stuck view from hanging the test, and the EXPECT reports it while still
        // returning what is shown.
        for (int turn = 0; View.PiecesPending() && turn < 100000; ++turn) QTest::qWait(1);
        EXPECT_FALSE(View.PiecesPending());
        return View.EditText->toPlainText();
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

TEST_F(TextViews, EncodingDecidesTextAndCaption)
{
    struct Case {
        const char* name;
        QByteArray data;
        QString text;
        const char* caption;
    } cases[] = {
        {"ASCII", "Hello\tworld\r\nline two", "Hello\tworld\nline two", "ASCII text"},
        {"empty", "", "", "ASCII text"},
        {"UTF-8 with a byte-order mark", "\xEF\xBB\xBF" "na\xC3\xAFve", QString::fromUtf8("naïve"), "UTF8 text"},
        {"UTF-8 without one", "\xE2\x82\xAC 5", QString::fromUtf8("€ 5"), "UTF8 text"},
        {"UTF-16 with CR LF", Utf16("one\r\ntwo"), "one\ntwo", "Unicode text"},
        {"UTF-16 with a byte-order mark", "\xFF\xFE" + Utf16(QString::fromUtf8("Grüße")), QString::fromUtf8("Grüße"),
         "Unicode text"},
        {"one byte above ASCII", "caf\xE9 ok", QString::fromUtf8("café ok"), "Ansi text"},
        // Valid as UTF-8 ("éé") and as UTF-16 (two letters U+A9C3): decoding asks UTF-8 first.
        {"UTF-8 before UTF-16", "\xC3\xA9\xC3\xA9", QString::fromUtf8("éé"), "UTF8 text"},
    };
    for (const Case& c : cases) {
        TTestItem item(TResourceIdent("TEXT"), TResourceIdent("T"));
        item.Data = c.data;
        // Empty data is never probed by Handles; the empty case is checked through the view only,
        // which still calls it ASCII.
        if (!c.data.isEmpty()) {
            TBytesStream data(c.data);
            EXPECT_TRUE(TTextResourceItemViewFactory::ClassInfo()->Handles(item.ResourceType(), item.Name(), &data))
                << c.name;
        }
        auto view = Show<TTextResourceItemView>(&item);
        EXPECT_EQ(view->EditText->toPlainText(), c.text) << c.name;
        EXPECT_EQ(view->GetCaption(), c.caption) << c.name;
        // Every encoding gets the same control setup: no wrapping, and no editing in a preview.
        EXPECT_EQ(view->EditText->lineWrapMode(), QPlainTextEdit::NoWrap) << c.name;
        EXPECT_TRUE(view->EditText->isReadOnly()) << c.name;
    }
}

TEST_F(TextViews, DataThatIsNoTextIsRefused)
{
    // Control characters, odd length: no test holds. Letters, then bytes: the probes of the start pass (as
    // UTF-16 letters), the whole fits no encoding, so it is not offered to the text view.
    for (const QByteArray& bytes : {QByteArray("\x01\x02\x03", 3), QByteArray("hello binary\0\x01\x02\x03", 16)}) {
        TBytesStream data(bytes);
        // The two inputs fail differently: the first at once (odd length and control bytes), the
        // second only once the whole 16 bytes are judged, since "hello binary" passes the probes
        // of the start.
        EXPECT_FALSE(TTextResourceItemViewFactory::ClassInfo()->Handles(TResourceIdent("TEXT"), TResourceIdent("T"), &data))
            << bytes.toHex().toStdString();
        // Probing must rewind the stream, or a later reader of the same stream would start past
        // the probed bytes.
        EXPECT_EQ(data.Position(), 0);
        EXPECT_EQ(DetectTextEncoding(data), teUnknown);
    }
    const QByteArray binary("\x01\x02\x03", 3);

    TTestItem item(TResourceIdent("TEXT"), TResourceIdent("T"));
    item.Data = binary;
    auto view = std::make_unique<TTextResourceItemView>();
    // Before any item the caption is the plain kind name; after a failed load it says the type is
    // unknown.
    EXPECT_EQ(view->GetCaption(), "Text") << "no item yet";
    view->GetControl();
    // The load failure reaches the caller as an Exception from SetResourceItem.
    EXPECT_EQ(Message([&] { view->SetResourceItem(&item); }), "Unsupported text encoding");
    EXPECT_EQ(view->GetCaption(), "unknown text type");
}

TEST_F(TextViews, ChangedItemReloadsAndShowsAFailureInTheStrip)
{
    TTestItem item(TResourceIdent("TEXT"), TResourceIdent("T"));
    item.Data = "first";
    auto view = Show<TTextResourceItemView>(&item);
    view->resize(300, 200);
    // The view is shown so that isVisible can report the error strip; a hidden parent would make
    // it false in every state.
    view->show();
    EXPECT_EQ(view->EditText->toPlainText(), "first");
    EXPECT_FALSE(view->PanelError->isVisible());

    // SetData reloads at once: the checks below run without turning the event loop.
    item.SetData(QByteArray("\x01\x02\x03", 3));
    EXPECT_TRUE(view->PanelError->isVisible());
    EXPECT_EQ(view->LabelError->text(), "Unsupported text encoding");
    // A failed reload leaves no text of the item before it.
    EXPECT_EQ(view->EditText->toPlainText(), "");
    EXPECT_EQ(view->GetCaption(), "unknown text type");

    // UTF-16 without a byte-order mark is still taken as Unicode, and a good reload hides the
    // strip again.
    item.SetData(Utf16("second"));
    EXPECT_FALSE(view->PanelError->isVisible());
    EXPECT_EQ(view->EditText->toPlainText(), "second");
    EXPECT_EQ(view->GetCaption(), "Unicode text");
}

TEST_F(TextViews, RichTextIsChosenFirstAndShownFormatted)
{
    TTestItem rtf(TResourceIdent("TEXT"), TResourceIdent("R"));
    rtf.Data = R"({\rtf1\ansi{\fonttbl{\f0 Arial;}}\f0 Plain \b bold\b0  caf\'e9\par second})";
    TTestItem text(TResourceIdent("TEXT"), TResourceIdent("T"));
    // "{\rt" is no full rich-text prefix, so this one goes to the plain text view.
    text.Data = "{\\rt not rich";
    TTestItem rtfAnsi(TResourceIdent("TEXT"), TResourceIdent("A"));
    rtfAnsi.Data = "{\\rtf1 caf\xE9}";
    TTestItem binary(TResourceIdent("TEXT"), TResourceIdent("B"));
    // Seven bytes with control characters: neither rich text, plain text nor UTF-16, so no view is
    // found.
    binary.Data = QByteArray("{\\rtf\x01\x02", 7); // odd: no UTF-16 either

    EXPECT_EQ(ResourceItemViewDatabase()->Find(&rtf), TRichTextResourceItemViewFactory::ClassInfo());
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&text), TTextResourceItemViewFactory::ClassInfo());
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&rtfAnsi), TTextResourceItemViewFactory::ClassInfo())
        << "RTF that is not 7-bit ASCII shows as text";
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&binary), nullptr);

    auto view = Show<TRichTextResourceItemView>(&rtf);
    EXPECT_EQ(view->GetCaption(), "RTF text");
    QTextDocument* document = view->EditText->document();
    EXPECT_EQ(document->toPlainText(), QString::fromUtf8("Plain bold café\nsecond"));
    QTextCursor cursor(document);
    // QTextCursor::charFormat gives the format of the character before the cursor, so the cursor
    // goes one past the start of "bold" to read that word's format.
    cursor.setPosition(document->toPlainText().indexOf("bold") + 1);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(cursor.charFormat().fontFamilies().toStringList().value(0), "Arial");
    // Position 1 is inside "Plain", which comes before \b and stays normal weight.
    cursor.setPosition(1);
    EXPECT_EQ(cursor.charFormat().fontWeight(), QFont::Normal);
}

TEST_F(TextViews, RichTextPastTheProbeKeepsToSevenBits)
{
    // The test looks at the first kilobyte only; later bytes above 127 are no ASCII.
    TTestItem item(TResourceIdent("TEXT"), TResourceIdent("R"));
    // The prefix of 7 bytes and 1100 letters puts the 0xE9 byte at offset 1107, past the first
    // kilobyte the factory probes, so the item still counts as rich text.
    item.Data = "{\\rtf1 " + QByteArray(1100, 'a') + "\xE9z}";
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&item), TRichTextResourceItemViewFactory::ClassInfo());
    auto view = Show<TRichTextResourceItemView>(&item);
    // The reader keeps to 7 bits, so the byte past the probe becomes a question mark rather than
    // an accented letter.
    EXPECT_TRUE(view->EditText->toPlainText().endsWith("a?z"));
}

// A long rich text opens at its start: the first paragraph on show, the view not scrolled.
TEST_F(TextViews, LongRichTextOpensAtItsStart)
{
    TTestItem item(TResourceIdent("TEXT"), TResourceIdent("R"));
    QByteArray rtf = "{\\rtf1\\ansi First paragraph";
    for (int i = 0; i < 3000; ++i) rtf += "\\par Paragraph " + QByteArray::number(i) + "\n";
    item.Data = rtf + "}";
    auto view = Show<TRichTextResourceItemView>(&item);
    view->resize(400, 300);
    view->show();
    // Lets layout and any scrolling queued by show() run before the position checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(view->EditText->textCursor().position(), 0);
    EXPECT_EQ(view->EditText->verticalScrollBar()->value(), 0);
    // The block under the top left corner of the control is the one on show.
    EXPECT_TRUE(view->EditText->cursorForPosition(QPoint(5, 5)).block().text().startsWith("First paragraph"));
}

// A long rich text is read beside the window: the view is empty until the reading comes back, then shows
// every paragraph with its formats. A text shown meanwhile wins over a reading still under way.
TEST_F(TextViews, LongRichTextIsReadBesideTheWindow)
{
    // Builds rich text of 4000 bold paragraphs after "First", so it passes ReadOnWorkerBytes and
    // each case can tell its text apart by Word.
    const auto longRtf = [](const QByteArray& Word) -> QByteArray {
        QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 First";
        for (int i = 0; i < 4000; ++i) rtf += "\\par {\\b " + Word + " " + QByteArray::number(i) + "} plain\n";
        rtf += "}";
        return rtf;
    };
    const struct {
        const char* Name;
        QByteArray Before; // shown first, its reading still under way when the item changes; empty: none
        QByteArray Shown;
    } cases[] = {
        {"alone", {}, longRtf("Bold")},
        {"a long text replaced by another", longRtf("Early"), longRtf("Late")},
        {"a long text replaced by a short one", longRtf("Early"), "{\\rtf1 short {\\b text}}"},
    };
    for (const auto& c : cases) {
        TTestItem item(TResourceIdent("TEXT"), TResourceIdent("R"));
        item.Data = c.Before.isEmpty() ? c.Shown : c.Before;
        auto view = Show<TRichTextResourceItemView>(&item);
        // Only the data set first must pass the worker threshold; the short replacement is checked
        // for winning over a reading still under way.
        ASSERT_GT(item.Data.size(), TRichTextResourceItemView::ReadOnWorkerBytes) << c.Name;
        // Right after Show the reading is still on the worker: pending, and nothing decoded on the
        // window's thread.
        EXPECT_TRUE(view->PiecesPending()) << c.Name;
        EXPECT_EQ(view->EditText->toPlainText(), "") << c.Name << ": read on the window's thread";
        if (!c.Before.isEmpty()) item.SetData(c.Shown);
        // Every reading started has come back (or been dropped), and every piece is in.
        WholeText(*view);
        // Each reading under way is a QFutureWatcher child of the view, so none left means every
        // reading has come back or been dropped.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->findChildren<QFutureWatcherBase*>().isEmpty(); }, 60000)) << c.Name;
        // One more turn for a hand-over queued as the last watcher went, then WholeText picks up
        // any pieces it started.
        QTest::qWait(1);
        QTextDocument expected;
        // ReadRtf into a separate document gives the text and formats the view must end with.
        ReadRtf(c.Shown, expected);
        EXPECT_EQ(WholeText(*view), expected.toPlainText()) << c.Name;
        QTextDocument* shown = view->EditText->document();
        ASSERT_EQ(shown->blockCount(), expected.blockCount()) << c.Name;
        // The cursor moves one character into the last block so that charFormat reads that block's
        // first character rather than the block before.
        QTextCursor late(shown->lastBlock());
        late.movePosition(QTextCursor::NextCharacter);
        QTextCursor lateExpected(expected.lastBlock());
        lateExpected.movePosition(QTextCursor::NextCharacter);
        EXPECT_EQ(late.charFormat().fontWeight(), lateExpected.charFormat().fontWeight()) << c.Name;
        // Pieces put in later must not move the cursor off the start.
        EXPECT_EQ(view->EditText->textCursor().position(), 0) << c.Name << ": the view stays at the start";
    }
}

// Writes a caption with a raw control character, as a dialog's caption may hold one; counts its calls
// and, when asked, changes the item while it writes.
class TRawCaptionWriter : public TCustomRCItemWriter {
    RC_ITEM_WRITER_CLASS(TRawCaptionWriter, TCustomRCItemWriter)

public:
    using TCustomRCItemWriter::TCustomRCItemWriter;
    // Takes only items of the "CAPTIONED" type, so no other test's item reaches this writer.
    static bool Handles(TCustomResourceItem* Item) { return Item->ResourceType() == TResourceIdent("CAPTIONED"); }
    void SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool) override
    {
        ++Calls;
        // The cast holds only because the tests give this writer TTestItem items; SetData here
        // changes the item in the middle of a load.
        if (ChangeItem) static_cast<TTestItem*>(Item)->SetData("changed");
        Encoder.WriteLine(QStringLiteral("1 DIALOG 0, 0, 10, 10"));
        // The caption holds the raw control character U+0001, which the script must carry through
        // to the view.
        Encoder.WriteLine(QString::fromUtf8("CAPTION \"a\x01z\""));
    }
    // Static so the test can reset and read them across the writer instances the registry creates.
    static inline int Calls = 0;
    static inline bool ChangeItem = false;
};

class RCScriptView : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemImage_Initialize();
        koIconEncoder_Initialize();
        koResourceItemIconCursor_Initialize();
        koResourceItemString_Initialize();
        koResourceModuleRC_Initialize();
        koResourceModuleRCStringTableWriter_Initialize();
        koResourceItemDialog_Initialize();
        koResourceItemDialogControls_Initialize();
        koResourceModuleRCDialogWriter_Initialize();
        koResourceViewText_Initialize();
        koResourceViewRCScript_Initialize();
        // Set before any item is added to the module in the tests below.
        Module.SetDeferDefaultSymbols(true);
    }
    void TearDown() override
    {
        koResourceViewRCScript_Finalize();
        koResourceViewText_Finalize();
        koResourceView_Finalize();
        koResourceModuleRCDialogWriter_Finalize();
        koResourceItemDialogControls_Finalize();
        koResourceItemDialog_Finalize();
        koResourceModuleRCStringTableWriter_Finalize();
        koResourceModuleRC_Finalize();
        koResourceItemString_Finalize();
        koResourceItemIconCursor_Finalize();
        koIconEncoder_Finalize();
        koResourceItemImage_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }
    // The script the item's writer writes, as the view's text control holds it.
    static QString Script(TCustomResourceItem* Item)
    {
        TMemoryStream out;
        TRCUnicodeEncoder encoder(out);
        // Writes the item with the writer the registry finds for it, into memory as UTF-16.
        RCItemWriterDatabase()->Find(Item)->Create(QString())->SaveToStream(encoder, Item, false);
        const QByteArray bytes = out.ToByteArray();
        // The text control keeps CR LF as one line end.
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData()), bytes.size() / 2)
            .replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    }
    static std::unique_ptr<TRcScriptResourceItemView> Show(TCustomResourceItem* Item)
    {
        auto view = std::make_unique<TRcScriptResourceItemView>();
        view->GetControl();
        view->SetResourceItem(Item);
        return view;
    }
    // The view's text once the event loop has put in every piece.
    static QString WholeText(TCustomTextResourceItemView& View)
    {
        // Same polling as TextViews::WholeText: qWait runs the queued pieces, bounded by 100000
        // turns.
        for (int turn = 0; View.PiecesPending() && turn < 100000; ++turn) QTest::qWait(1);
        EXPECT_FALSE(View.PiecesPending());
        return View.EditText->toPlainText();
    }
    TResourceModule Module;
};

// An icon file of one 16x16 32-bit image.
QByteArray IconFile()
{
    QByteArray file;
    // Appends v as n bytes, lowest byte first.
    auto put = [&](uint32_t v, int n) {
        for (int i = 0; i < n; ++i) file.append(char((v >> (8 * i)) & 0xFF));
    };
    // 40 bytes of BITMAPINFOHEADER, 16 by 16 pixels of 4 bytes (1024), and a mask of 16 rows of 4
    // bytes (64): 1128 bytes in all.
    const int dibSize = 40 + 16 * 16 * 4 + 16 * 4;
    put(0, 2), put(1, 2), put(1, 2);                                   // ICONDIR
    put(16, 1), put(16, 1), put(0, 1), put(0, 1), put(1, 2), put(32, 2); // entry
    // The image data starts at offset 22, after the 6 bytes of ICONDIR and the one 16-byte entry.
    put(dibSize, 4), put(6 + 16, 4);
    put(40, 4), put(16, 4), put(32, 4), put(1, 2), put(32, 2);          // BITMAPINFOHEADER
    put(0, 4), put(16 * 16 * 4, 4), put(0, 4), put(0, 4), put(0, 4), put(0, 4);
    for (int i = 0; i < 16 * 16; ++i) put(0xFF2060C0, 4);
    // A mask of zero bytes, one row of 4 bytes per pixel row.
    file.append(QByteArray(16 * 4, '\0'));
    return file;
}

TEST_F(RCScriptView, StringTableShowsTheScriptItsWriterWrites)
{
    auto* table = new TStringListResourceItem();
    Module.Items()->Add(table);
    table->SetLanguage(0x0409);
    TResourceStringsString* s = table->Strings()->Add();
    s->ID()->SetOrdinalValue(7);
    s->SetValue(QString::fromUtf8("Grüße"));

    EXPECT_EQ(ResourceItemViewDatabase()->Find(table), TRcScriptResourceItemViewFactory::ClassInfo());
    auto view = Show(table);
    const QString shown = view->EditText->toPlainText();
    EXPECT_TRUE(shown.contains("STRINGTABLE")) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QString::fromUtf8("Grüße"))) << shown.toStdString();
    // The view holds exactly what the writer writes, once CR LF becomes one line end.
    EXPECT_EQ(shown, Script(table));
    EXPECT_EQ(view->GetCaption(), "RC script");
    EXPECT_FALSE(shown.startsWith(QChar(0xFEFF))) << "no byte-order mark";
    // Either the font asks for fixed pitch or the font the system resolves for it has it.
    EXPECT_TRUE(view->EditText->font().fixedPitch() || QFontInfo(view->EditText->font()).fixedPitch());
}

// A dialog of many controls is written a batch of controls each turn of the event loop: the view first
// shows its start and ends as the writer's whole script, up to what a view shows; a change meanwhile
// shows the changed dialog whole, with nothing of the text before.
TEST_F(RCScriptView, BigDialogComesInPiecesAndEndsAsItsWriterWritesIt)
{
    // Controls with captions of CaptionLength letters, the one at LongAt of a line longer than a view shows.
    const auto dialog = [this](int Controls, int CaptionLength, int LongAt) {
        // The ordinal is the module's item count plus one, so each case's dialog gets a name no
        // earlier dialog in the module has.
        auto* item = new TDialogResourceItem(TResourceIdent::FromOrdinal(Module.Items()->Count() + 1));
        Module.Items()->Add(item);
        item->SetCaption(QStringLiteral("Big"));
        for (int i = 0; i < Controls; ++i) {
            TDialogResourceItemControl* control = item->Items()->Add();
            // Every third control is a button, the others static, so the script mixes control
            // statements.
            control->SetControlClass(i % 3 == 0 ? ccButton : ccStatic);
            // Only the control at LongAt gets a caption 50 characters past MaxShownLineLength;
            // LongAt of -1 matches no control.
            const int length = i == LongAt ? MaxShownLineLength + 50 : CaptionLength;
            control->SetText(QStringLiteral("Control %1 ").arg(i) + QString(length, QChar(u'a' + i % 26)));
            control->ID()->SetOrdinalValue(uint16_t(1000 + i));
            // Left positions run from 0 to 588 in steps of 12.
            control->SetLeft(uint16_t(i % 50 * 12));
        }
        return item;
    };
    const struct {
        const char* Name;
        int Controls;
        int CaptionLength;
        int LongAt;
        bool Pieces;
        bool Cut;
    } cases[] = {
        {"a few controls, at once", 20, 10, -1, false, false},
        {"just past one batch", 1001, 10, -1, true, false},
        {"many batches", 4500, 30, -1, true, false},
        {"a line past what a line shows, in a later batch", 2500, 10, 1700, true, false},
        {"past what the view shows", 40000, 40, -1, true, true},
    };
    for (const auto& c : cases) {
        TDialogResourceItem* item = dialog(c.Controls, c.CaptionLength, c.LongAt);
        const QString script = Script(item);
        auto view = Show(item);
        // Read before the event loop turns: only what Show puts in at once.
        const QString first = view->EditText->toPlainText();
        EXPECT_EQ(view->PiecesPending(), c.Pieces) << c.Name;
        EXPECT_TRUE(first.startsWith(QString::number(item->NameInteger()) + QStringLiteral(" DIALOGEX"))) << c.Name;
        // What is shown at once is a start of the script, not a piece out of order.
        EXPECT_TRUE(script.startsWith(first)) << c.Name << ": the first lines at once";
        const QString shown = WholeText(*view);
        if (!c.Cut) {
            QTextDocument whole;
            // setPlainText gives the reference the same line ends the control keeps, and ShownText
            // the same line cuts.
            whole.setPlainText(ShownText(script));
            EXPECT_EQ(shown, whole.toPlainText()) << c.Name;
            continue;
        }
        const qsizetype note = shown.lastIndexOf(QStringLiteral("\n[The rest is not shown: the view shows the first "));
        ASSERT_GT(note, 0) << c.Name;
        // The writer ends its lines with CR LF, which the text control keeps as one line end.
        const qsizetype written = note + 1 + shown.left(note + 1).count(QLatin1Char('\n'));
        EXPECT_LE(written, MaxShownTextLength) << c.Name;
        // The cut falls on the last whole line within MaxShownTextLength, so fewer than 200
        // characters of the limit go unused.
        EXPECT_GT(written, MaxShownTextLength - 200) << c.Name << ": up to the last whole line within it";
        EXPECT_TRUE(script.startsWith(shown.left(note + 1))) << c.Name << ": whole lines of the script";
        EXPECT_TRUE(shown.endsWith(QStringLiteral(" characters.]"))) << c.Name;
    }

    TDialogResourceItem* item = dialog(5000, 10, -1);
    auto view = Show(item);
    // The caption is changed while pieces of the first script are still pending.
    ASSERT_TRUE(view->PiecesPending());
    item->SetCaption(QStringLiteral("Changed"));
    const QString shown = WholeText(*view);
    EXPECT_EQ(shown, Script(item));
    // One CAPTION only: no piece of the script before the change is left in the view.
    EXPECT_EQ(shown.count(QStringLiteral("CAPTION ")), 1);
    EXPECT_TRUE(shown.contains(QStringLiteral("CAPTION \"Changed\"")));
    // BeginUpdate and EndUpdate make the deletions one change, so the view reloads once for all of
    // them.
    item->BeginUpdate();
    while (item->Items()->Count() > 10) item->Items()->Delete(item->Items()->Count() - 1);
    item->EndUpdate();
    EXPECT_EQ(WholeText(*view), Script(item)) << "fewer controls: the view shows them whole";
}

TEST_F(RCScriptView, IconImageShowsItsGroupAndLeavesItsFileNameAlone)
{
    auto* group = new TIconGroupResourceItem(TResourceIdent::FromOrdinal(1));
    Module.Items()->Add(group);
    TBytesStream file(IconFile());
    // Loading the file makes the group and its one image child; the group keeps no file name.
    group->LoadFromFileStream(file);
    ASSERT_TRUE(group->HasItems());
    ASSERT_EQ(group->Items()->Count(), 1);
    TCustomResourceItem* image = group->Items()->Items(0);
    ASSERT_EQ(image->Parent(), group);
    ASSERT_TRUE(group->Filename().isEmpty());

    // The image's view shows the script of its group, which the group's writer writes.
    auto view = Show(image);
    const QString shown = view->EditText->toPlainText();
    EXPECT_TRUE(shown.contains("ICON")) << shown.toStdString();
    EXPECT_TRUE(group->Filename().isEmpty()) << "a preview gives the group no file name";
    EXPECT_EQ(shown, Script(group));
}

TEST_F(RCScriptView, InternalItemsGetNoScriptView)
{
    TSymbolsLikeInternal internal;
    TTestItem dialog(TResourceIdent::FromOrdinal(RT_DIALOG), TResourceIdent("D"));
    dialog.Data = "Plain text that the text view would take";
    TTestItem other(TResourceIdent("OTHER"), TResourceIdent("O"));
    other.Data = "Plain text";
    // Internal items are refused by the script view's factory and the registry picks another view
    // for them.
    EXPECT_FALSE(TRcScriptResourceItemViewFactory::ClassInfo()->Handles(&internal));
    EXPECT_NE(ResourceItemViewDatabase()->Find(&internal), TRcScriptResourceItemViewFactory::ClassInfo());
    // A dialog-typed item with plain text data gets the script view before the text view.
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&dialog), TRcScriptResourceItemViewFactory::ClassInfo())
        << "dialogs show their script first";
    EXPECT_EQ(ResourceItemViewDatabase()->Find(&other), TTextResourceItemViewFactory::ClassInfo());
    std::vector<TResourceItemViewFactoryClass> offered;
    // The callback form of Find reports each factory that takes the item in the order offered; the
    // last one for a kind of its own is the script view.
    ResourceItemViewDatabase()->Find(&other, [&](TResourceItemViewFactoryClass f, bool&) { offered.push_back(f); });
    EXPECT_EQ(offered.back(), TRcScriptResourceItemViewFactory::ClassInfo()) << "offered last for other kinds";
}

TEST_F(RCScriptView, KindWithoutWriterSaysSo)
{
    // With the RC module finalized, no writer is registered for any kind.
    koResourceModuleRC_Finalize(); // no writer at all
    TTestItem item(TResourceIdent("THING"), TResourceIdent("NAMED"));
    auto view = std::make_unique<TRcScriptResourceItemView>();
    view->GetControl();
    const QString expected = QStringLiteral("No registered RC writer was able to handle the %1 (%2) resource item")
                                 .arg(item.FriendlyName(), item.FriendlyTypeName());
    EXPECT_EQ(Message([&] { view->SetResourceItem(&item); }), expected);
    EXPECT_EQ(view->EditText->toPlainText(), "");
    // Registers the writers again so TearDown's finalization of the RC module matches the other
    // tests.
    koResourceModuleRC_Initialize();
}

TEST_F(RCScriptView, ScriptIsReadAsTheUtf16ItWasWrittenIn)
{
    TRawCaptionWriter::ClassInfo()->Register(0);
    // Calls is static, so it is reset before counting this test's loads.
    TRawCaptionWriter::Calls = 0;
    TTestItem item(TResourceIdent("CAPTIONED"), TResourceIdent("C"));
    auto view = Show(&item);
    // The raw control character in the caption reaches the control unchanged.
    EXPECT_TRUE(view->EditText->toPlainText().contains(QString::fromUtf8("CAPTION \"a\x01z\"")));
    // One load writes the script once.
    EXPECT_EQ(TRawCaptionWriter::Calls, 1);

    // A writer that changes the item while it writes: the change does not start another load.
    TRawCaptionWriter::ChangeItem = true;
    // SetData starts a second load, in which the writer changes the item again.
    item.SetData("again");
    TRawCaptionWriter::ChangeItem = false;
    // Two calls in all: the change made inside the write started no third load.
    EXPECT_EQ(TRawCaptionWriter::Calls, 2);
    // The view was never shown, so isVisibleTo the view checks the strip's own state.
    EXPECT_FALSE(view->PanelError->isVisibleTo(view.get()));
    // Unregistered so later tests do not find this writer.
    TRawCaptionWriter::ClassInfo()->Unregister();
}

// A text of many megabytes shows its first lines up to the limit and then what is left out; a smaller one
// shows whole. The cut falls after a line end, or at the limit on a line longer than it.
TEST_F(TextViews, LongTextShowsItsStartAndSaysWhatIsLeftOut)
{
    const struct {
        const char* Name;
        QString Text;
        qsizetype Limit;
        QString Shown;
        // Most cases keep lines whole by using the real line limit; the cases that give a small
        // one test line cuts.
        qsizetype LineLimit = MaxShownLineLength;
    } cases[] = {
        {"within the limit", "one\ntwo\nthree", 13, "one\ntwo\nthree"},
        {"cut after a line end", "one\ntwo\nthree", 10,
         "one\ntwo\n[5 more characters in 1 lines are not shown: the view shows the first 10 characters.]"},
        {"one line longer than the limit", "abcdefghij\n", 4,
         "abcd\n[7 more characters in 1 lines are not shown: the view shows the first 4 characters.]"},
        {"a surrogate pair is not split", QString::fromUtf8("ab\xF0\x9F\x98\x80z"), 3,
         "ab\n[3 more characters in 1 lines are not shown: the view shows the first 3 characters.]"},
        {"a long line cut, the others kept", "ab\nabcdefgh\ncd", 100,
         "ab\nabcd [4 more characters on this line are not shown: the view shows the first 4 of a line.]\ncd", 4},
        {"a line end's carriage return is no character of the line", "abcd\r\nabcdef\r\n", 100,
         "abcd\r\nabcd [2 more characters on this line are not shown: the view shows the first 4 of a line.]\r\n", 4},
        {"the last line cut", "ab\nabcdefgh", 100,
         "ab\nabcd [4 more characters on this line are not shown: the view shows the first 4 of a line.]", 4},
        {"a surrogate pair at a line's cut is not split", QString::fromUtf8("abc\xF0\x9F\x98\x80z"), 100,
         "abc [3 more characters on this line are not shown: the view shows the first 4 of a line.]", 4},
        {"both cuts: the text's note is no line to cut", "abcdefghij\nxy\nz", 14,
         "ab [8 more characters on this line are not shown: the view shows the first 2 of a line.]\nxy\n"
         "[1 more characters in 1 lines are not shown: the view shows the first 14 characters.]", 2},
    };
    for (const auto& c : cases) EXPECT_EQ(ShownText(c.Text, c.Limit, c.LineLimit), c.Shown) << c.Name;

    // The view itself: 3 million characters in lines of 100.
    QByteArray text;
    // 30000 lines of 99 letters and a line feed: 3,000,000 characters.
    for (int i = 0; i < 30000; ++i) text += QByteArray(99, char('a' + i % 26)) + '\n';
    TTestItem item(TResourceIdent("TEXT"), TResourceIdent("T"));
    item.Data = text;
    auto view = Show<TTextResourceItemView>(&item);
    const QString shown = WholeText(*view);
    // The note after the kept text takes fewer than 200 characters.
    EXPECT_LE(shown.size(), MaxShownTextLength + 200);
    EXPECT_TRUE(shown.startsWith(QString::fromLatin1(text.left(MaxShownTextLength - 5000))));
    // Kept text is MaxShownTextLength rounded down to whole lines of 100, since the cut falls
    // after a line end.
    const qsizetype kept = MaxShownTextLength / 100 * 100;
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\n[%1 more characters in %2 lines are not shown: the view shows the first "
                                              "%3 characters.]")
                                   .arg(text.size() - kept)
                                   .arg((text.size() - kept) / 100)
                                   .arg(MaxShownTextLength)))
        << shown.right(200).toStdString();

    // One line of a million characters: its start and how much more it holds.
    TTestItem oneLine(TResourceIdent("TEXT"), TResourceIdent("L"));
    // A million letters and no line end: only the line limit cuts it, and the note says how many
    // letters of the line are left out.
    oneLine.Data = QByteArray(1000000, 'w');
    auto lineView = Show<TTextResourceItemView>(&oneLine);
    EXPECT_EQ(WholeText(*lineView),
              QString(MaxShownLineLength, QLatin1Char('w')) +
                  QStringLiteral(" [%1 more characters on this line are not shown: the view shows the first %2 of a line.]")
                      .arg(1000000 - MaxShownLineLength)
                      .arg(MaxShownLineLength));
}

// A plain text past ReadOnWorkerBytes is decoded beside the window: the view is empty and says that it is
// reading, then shows the text as its whole data decodes, with the caption of that encoding, or says in
// its strip that no encoding fits. A text shown meanwhile wins over a reading still under way.
TEST_F(TextViews, LongPlainTextIsDecodedBesideTheWindow)
{
    QString lines;
    for (int i = 0; i < 3000; ++i) lines += QStringLiteral("line %1 of a long text\r\n").arg(i);
    const QByteArray ascii = lines.toLatin1();
    // An even length keeps the "\0b" appended below at an even offset.
    ASSERT_EQ(ascii.size() % 2, 0);
    const struct {
        const char* Name;
        QByteArray Before; // shown first, its reading still under way when the item changes; empty: none
        QByteArray Data;
        QString Text; // null: refused
        const char* Caption;
    } cases[] = {
        {"ASCII", {}, ascii, lines, "ASCII text"},
        // The first kilobyte is ASCII; the whole data is UTF-8.
        {"UTF-8 past the probe", {}, ascii + "na\xC3\xAFve", lines + QString::fromUtf8("naïve"), "UTF8 text"},
        {"UTF-16 with its mark", {}, "\xFF\xFE" + Utf16(lines), lines, "Unicode text"},
        {"ANSI", {}, "caf\xE9 " + ascii, QStringLiteral("caf\u00E9 ") + lines, "Ansi text"},
        // The zero at an even offset and no other: no UTF-16 either.
        {"text that breaks past the probe", {}, ascii + QByteArray("\0b", 2), QString(), "unknown text type"},
        {"a long text replaced by another", ascii, "\xFF\xFE" + Utf16(lines), lines, "Unicode text"},
        {"a long text replaced by a short one", ascii, "short", QStringLiteral("short"), "ASCII text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TTestItem item(TResourceIdent("TEXT"), TResourceIdent("T"));
        // Cases with Before show it first and give Data once that reading is under way.
        item.Data = c.Before.isEmpty() ? c.Data : c.Before;
        ASSERT_GT(item.Data.size(), TTextResourceItemView::ReadOnWorkerBytes);
        auto view = Show<TTextResourceItemView>(&item);
        EXPECT_TRUE(view->PiecesPending());
        EXPECT_EQ(view->EditText->toPlainText(), "") << "decoded on the window's thread";
        // While reading, the empty control shows a placeholder saying so.
        EXPECT_FALSE(view->EditText->placeholderText().isEmpty()) << "the empty view does not say it is reading";
        if (!c.Before.isEmpty()) item.SetData(c.Data);
        // Every reading started has handed its result over (or had it dropped), and every piece is in.
        EXPECT_TRUE(QTest::qWaitFor([&] { return view->findChildren<QFutureWatcherBase*>().isEmpty(); }, 60000));
        const QString shown = WholeText(*view);
        EXPECT_EQ(view->GetCaption(), c.Caption);
        // Once the reading is back the placeholder is gone, whether the text decoded or was
        // refused.
        EXPECT_TRUE(view->EditText->placeholderText().isEmpty());
        if (c.Text.isNull()) {
            EXPECT_FALSE(view->PanelError->isHidden());
            EXPECT_EQ(view->LabelError->text(), "Unsupported text encoding");
            EXPECT_EQ(shown, "");
        } else {
            EXPECT_TRUE(view->PanelError->isHidden()) << view->LabelError->text().toStdString();
            // The control keeps CR LF as one line end, so the expected text uses line feeds.
            EXPECT_EQ(shown, QString(c.Text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        }
    }
}

// A text past one piece shows its first lines at once and the others as the event loop turns, ending as
// the text read whole; a text shown meanwhile drops the pieces of the one before.
TEST_F(TextViews, LongTextComesInPiecesAndEndsWhole)
{
    const auto lines = [](int Count, const QByteArray& End) {
        QByteArray text;
        // Each line is "line N", 60 letters and End, so 20000 lines span many pieces and 100 fit
        // in one.
        for (int i = 0; i < Count; ++i) text += "line " + QByteArray::number(i) + QByteArray(60, char('a' + i % 26)) + End;
        return text;
    };
    const struct {
        const char* Name;
        QByteArray Data;
        bool Pieces;
    } cases[] = {
        {"within one piece", lines(100, "\n"), false},
        {"line feeds, many pieces", lines(20000, "\n"), true},
        {"carriage returns and line feeds", lines(20000, "\r\n"), true},
        {"no line end at the end", lines(20000, "\n") + "last", true},
        {"lines cut by the view", QByteArray(QByteArray(MaxShownLineLength * 3, 'w') + "\n").repeated(200), true},
    };
    for (const auto& c : cases) {
        TTestItem item(TResourceIdent("TEXT"), TResourceIdent("T"));
        item.Data = c.Data;
        auto view = Show<TTextResourceItemView>(&item);
        QTextDocument whole;
        // Latin-1 decoding gives the reference text, and setPlainText the line ends the control
        // keeps.
        whole.setPlainText(ShownText(QString::fromLatin1(c.Data)));
        const QString first = view->EditText->toPlainText();
        EXPECT_EQ(view->PiecesPending(), c.Pieces) << c.Name;
        // What Show puts in at once is at most one piece.
        EXPECT_LE(first.size(), TextPieceLength) << c.Name;
        EXPECT_TRUE(whole.toPlainText().startsWith(first)) << c.Name;
        EXPECT_EQ(WholeText(*view), whole.toPlainText()) << c.Name;
        // Pieces joined in the control make no extra or missing blocks.
        EXPECT_EQ(view->EditText->document()->blockCount(), whole.blockCount()) << c.Name;
        EXPECT_EQ(view->EditText->textCursor().position(), 0) << c.Name << ": the view stays at the start";
    }

    TTestItem item(TResourceIdent("TEXT"), TResourceIdent("T"));
    item.Data = lines(20000, "\n");
    auto view = Show<TTextResourceItemView>(&item);
    ASSERT_TRUE(view->PiecesPending());
    // A new load while pieces are pending drops them at once, before the event loop turns.
    item.SetData("short");
    EXPECT_FALSE(view->PiecesPending());
    EXPECT_EQ(WholeText(*view), "short");
    item.SetData(QByteArray("\x01\x02\x03", 3));
    // A reload that fails after a good one leaves the control empty.
    EXPECT_EQ(WholeText(*view), "") << "a failed reload shows no piece of the text before";
}

} // namespace text_view_test
