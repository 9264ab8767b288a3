// The text editor: the text comes back byte for byte in its encoding, byte-order mark, line ends and
// padding, an edit changes only what was typed, and outside changes reload it.
#include "editors/koAtelierText.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemRcData.h"
#include "model/koResourcesModule.h"
#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <gtest/gtest.h>

namespace {

enum TCaseEncoding { ceUtf8, ceUtf16, ceUtf16BE, ceAnsi };

// The test's own encoder, so that expectations do not come from the code under test.
QByteArray Encoded(const QString& Text, TCaseEncoding Encoding, bool Bom)
{
    QByteArray bytes;
    switch (Encoding) {
    case ceUtf8:
        bytes = (Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray()) + Text.toUtf8();
        break;
    case ceUtf16:
    case ceUtf16BE: {
        const bool big = Encoding == ceUtf16BE;
        if (Bom) bytes = big ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (const QChar ch : Text) {
            const char low = char(ch.unicode() & 0xFF), high = char(ch.unicode() >> 8);
            bytes += big ? high : low;
            bytes += big ? low : high;
        }
        break;
    }
    case ceAnsi:
        bytes = UnicodeToCodePage(Text, 1252);
        break;
    }
    return bytes;
}

QString Joined(const QStringList& Lines, const QStringList& Breaks)
{
    QString text;
    for (qsizetype i = 0; i < Lines.size(); ++i) text += Lines[i] + (i < Breaks.size() ? Breaks[i] : QString());
    return text;
}

class TextEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeResourceKinds();
        koAtelierText_Initialize();
        Item = new TRcDataResourceItem(TResourceIdent::FromOrdinal(1));
        Module.Items()->Add(Item);
        FormerHandler = SetApplicationExceptionHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const Exception& e) {
                Errors << e.Message();
            }
        });
    }
    void TearDown() override
    {
        Editor.reset();
        SetApplicationExceptionHandler(FormerHandler);
        koAtelierText_Finalize();
        FinalizeResourceKinds();
    }
    // Data put into the item as an import would.
    void SetData(const QByteArray& Bytes)
    {
        TBytesStream data(Bytes);
        Item->LoadFromStream(data, data.Size());
    }
    QByteArray Data() const { return Item->DataBytes(); }
    void Open()
    {
        Editor = std::make_unique<TFrameAtelierText>();
        Editor->resize(400, 300);
        Editor->GetControl();
        Editor->show();
        Editor->SetResourceItem(Item);
        Editor->EditText->setFocus();
    }
    QString OpenError()
    {
        try {
            Open();
        } catch (const Exception& error) {
            return error.Message();
        }
        return {};
    }
    // Puts the text cursor at Column of Line, as a click there would.
    void MoveTo(int Line, int Column)
    {
        QTextCursor cursor(Editor->EditText->document()->findBlockByNumber(Line));
        cursor.movePosition(QTextCursor::Right, QTextCursor::MoveAnchor, Column);
        Editor->EditText->setTextCursor(cursor);
    }
    void MoveToEndOf(int Line)
    {
        QTextCursor cursor(Editor->EditText->document()->findBlockByNumber(Line));
        cursor.movePosition(QTextCursor::EndOfBlock);
        Editor->EditText->setTextCursor(cursor);
    }
    // Characters beyond Latin-1 have no key of their own here: they come as the text of a key event.
    void Type(const QString& Text)
    {
        for (const QChar ch : Text) {
            if (ch.unicode() < 0x80) QTest::keyClick(Editor->EditText, ch.toLatin1());
            else QTest::sendKeyEvent(QTest::Click, Editor->EditText, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }
    void Key(Qt::Key Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) { QTest::keyClick(Editor->EditText, Key, Modifiers); }
    // What a fresh editor makes of the item's data now.
    QString ReadBack()
    {
        TFrameAtelierText fresh;
        fresh.SetResourceItem(Item);
        return fresh.EditText->toPlainText();
    }

    TResourceModule Module;
    TRcDataResourceItem* Item = nullptr;
    std::unique_ptr<TFrameAtelierText> Editor;
    TApplicationExceptionHandler FormerHandler;
    QStringList Errors;
};

struct TRoundTrip {
    std::string name;
    TCaseEncoding encoding;
    bool bom;
    QStringList breaks;
};

const QString CRLF = QStringLiteral("\r\n"), LF = QStringLiteral("\n"), CR = QStringLiteral("\r");

// The second line holds characters beyond 7 bits; the last line is empty, so the text ends with a line end.
const QStringList Lines = {QStringLiteral("first line"), QString::fromUtf8("zweite Zeile \u00E4 \u20AC"),
                           QStringLiteral("\tthird"), QString()};

std::vector<TRoundTrip> RoundTrips()
{
    const struct {
        const char* name;
        TCaseEncoding encoding;
        bool bom;
    } encodings[] = {
        {"UTF-8", ceUtf8, false},   {"UTF-8 with BOM", ceUtf8, true},   {"UTF-16", ceUtf16, false},
        {"UTF-16 with BOM", ceUtf16, true}, {"UTF-16 BE with BOM", ceUtf16BE, true}, {"ANSI", ceAnsi, false},
    };
    const struct {
        const char* name;
        QStringList breaks;
    } endings[] = {
        {"CR LF", {CRLF, CRLF, CRLF}},
        {"LF", {LF, LF, LF}},
        {"CR", {CR, CR, CR}},
        {"mixed", {LF, CRLF, LF}},
    };
    std::vector<TRoundTrip> cases;
    for (const auto& e : encodings)
        for (const auto& b : endings)
            cases.push_back({std::string(e.name) + ", " + b.name, e.encoding, e.bom, b.breaks});
    return cases;
}

} // namespace

// Every encoding, byte-order mark and line-end style: opening writes nothing, inserting a word changes
// only those bytes, a typed line takes the dominant line end, and the data reads back as shown.
TEST_F(TextEditor, RoundTripsKeepEveryByteThatWasNotTyped)
{
    for (const TRoundTrip& c : RoundTrips()) {
        const std::string& name = c.name;
        const QByteArray original = Encoded(Joined(Lines, c.breaks), c.encoding, c.bom);
        SetData(original);
        Open();
        ASSERT_TRUE(Errors.isEmpty()) << name;
        EXPECT_EQ(Data(), original) << name << ": opening changed the data";
        EXPECT_TRUE(Editor->EditText->isVisible()) << name;
        EXPECT_EQ(Editor->EditText->toPlainText(), Lines.join(u'\n')) << name;

        MoveTo(1, 7);
        Type(QStringLiteral("neue "));
        QStringList edited = Lines;
        edited[1].insert(7, QStringLiteral("neue "));
        EXPECT_EQ(Data(), Encoded(Joined(edited, c.breaks), c.encoding, c.bom)) << name << ": a word inserted";

        // A new line after the first: the first keeps its end, the typed one takes the dominant one.
        const QString dominant = c.breaks.count(LF) > 1 ? LF : c.breaks.count(CR) ? CR : CRLF;
        MoveToEndOf(0);
        Key(Qt::Key_Return);
        Type(QStringLiteral("typed"));
        edited.insert(1, QStringLiteral("typed"));
        QStringList breaks = c.breaks;
        breaks.insert(1, dominant);
        EXPECT_EQ(Data(), Encoded(Joined(edited, breaks), c.encoding, c.bom)) << name << ": a line typed";
        EXPECT_EQ(ReadBack(), Editor->EditText->toPlainText()) << name;
        EXPECT_TRUE(Errors.isEmpty()) << name << ": " << Errors.join(u';').toStdString();

        Key(Qt::Key_A, Qt::ControlModifier);
        Key(Qt::Key_Delete);
        EXPECT_EQ(Data(), Encoded(QString(), c.encoding, c.bom)) << name << ": emptied, only the mark is left";
    }
}

// Trailing zeros pad the text: they stay behind it and are not shown. 7-bit text stays byte for byte
// after a character is typed and taken out again.
TEST_F(TextEditor, PaddingAndSevenBitTextStayAsTheyWere)
{
    const QByteArray original("one\r\ntwo\r\n\0\0", 12);
    SetData(original);
    Open();
    EXPECT_EQ(Editor->EditText->toPlainText(), QStringLiteral("one\ntwo\n"));
    EXPECT_EQ(Editor->Layout().Encoding, teUTF8);
    MoveTo(1, 1);
    Type(QStringLiteral("x"));
    EXPECT_EQ(Data(), QByteArray("one\r\ntxwo\r\n\0\0", 13));
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Data(), original);
    // Emptied, the padding goes with the text and does not come back with the next one.
    Key(Qt::Key_A, Qt::ControlModifier);
    Key(Qt::Key_Delete);
    EXPECT_EQ(Data(), QByteArray());
    Type(QStringLiteral("n"));
    EXPECT_EQ(Data(), QByteArray("n"));

    // UTF-16 pads in whole code units.
    const QByteArray wide("\xFF\xFE" "a\0b\0\0\0", 8);
    SetData(wide);
    EXPECT_EQ(Editor->EditText->toPlainText(), QStringLiteral("ab"));
    MoveTo(0, 2);
    Type(QStringLiteral("c"));
    EXPECT_EQ(Data(), QByteArray("\xFF\xFE" "a\0b\0c\0\0\0", 10));
}

// The editor's own writes do not reload it (the cursor stays where the user types); a change made
// elsewhere does.
TEST_F(TextEditor, OutsideChangesReloadOwnWritesDoNot)
{
    SetData("abc");
    Open();
    MoveTo(0, 1);
    Type(QStringLiteral("xyz"));
    EXPECT_EQ(Data(), QByteArray("axyzbc"));
    EXPECT_EQ(Editor->EditText->textCursor().position(), 4);

    SetData("\xEF\xBB\xBF" "imported\r\nagain");
    EXPECT_EQ(Editor->EditText->toPlainText(), QStringLiteral("imported\nagain"));
    EXPECT_TRUE(Editor->Layout().HasBOM);
    MoveToEndOf(1);
    Key(Qt::Key_Return);
    EXPECT_EQ(Data(), QByteArray("\xEF\xBB\xBF" "imported\r\nagain\r\n"));
}

// Data with a zero inside the text, control characters, or bytes that break the encoding after the
// first kilobyte: refused, nothing shown and nothing written; text later in the data reloads.
TEST_F(TextEditor, DataNoEncodingKeepsIsRefused)
{
    const struct {
        const char* name;
        QByteArray data;
    } cases[] = {
        {"zero inside", QByteArray("ab\0cd", 5)},
        {"zero past the first kilobyte", QByteArray(1100, 'a') + QByteArray("\0b", 2)},
        {"control characters", QByteArray("\x01\x02\x03", 3)},
        {"UTF-16 with a zero unit inside", QByteArray("\xFF\xFE" "a\0\0\0b\0", 8)},
    };
    for (const auto& c : cases) {
        SetData(c.data);
        EXPECT_EQ(OpenError(), QStringLiteral("Unsupported text format")) << c.name;
        EXPECT_FALSE(Editor->EditText->isVisible()) << c.name;
        EXPECT_EQ(Editor->Layout().Encoding, teUnknown) << c.name;
        EXPECT_EQ(Data(), c.data) << c.name;
    }
    SetData("fine");
    EXPECT_TRUE(Editor->EditText->isVisible());
    EXPECT_EQ(Editor->EditText->toPlainText(), QStringLiteral("fine"));
}

// The tests look at the first kilobyte; the whole data decides. Bytes past it that are no UTF-8 make
// the text ANSI, whose every byte reads back, instead of UTF-8 with replacement characters.
TEST_F(TextEditor, TheWholeDataDecidesTheEncoding)
{
    const QByteArray original = QByteArray(1100, 'a') + "\xE9\x81\r\nz";
    SetData(original);
    Open();
    EXPECT_EQ(Editor->Layout().Encoding, teAnsi);
    EXPECT_TRUE(Editor->EditText->toPlainText().endsWith(QString::fromUtf8("a\u00E9\u0081\nz")));
    MoveToEndOf(1);
    Type(QStringLiteral("!"));
    EXPECT_EQ(Data(), QByteArray(original + "!"));
}

// A character the code page cannot hold would be written as "?": it is taken out again, the data stays,
// and the user is told once per key beside the editor, with no box; a key taken clears the reason.
TEST_F(TextEditor, CharactersTheCodePageCannotHoldAreRefused)
{
    const QByteArray original("caf\xE9\r\n", 6);
    SetData(original);
    Open();
    ASSERT_EQ(Editor->Layout().Encoding, teAnsi);
    QStringList told;
    QObject::connect(Editor.get(), &TCustomResourceItemEditor::EditRefused, [&told](const QString& Reason) {
        if (!Reason.isEmpty()) told << Reason;
    });
    MoveTo(0, 4);
    Type(QString::fromUtf8("\u0416\u0416"));
    EXPECT_EQ(Data(), original);
    EXPECT_EQ(Editor->EditText->toPlainText(), QString::fromUtf8("caf\u00E9\n"));
    EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
    const QString reason = QStringLiteral("The text's encoding cannot hold the characters typed");
    EXPECT_EQ(told, (QStringList{reason, reason}));
    QString last = reason;
    QObject::connect(Editor.get(), &TCustomResourceItemEditor::EditRefused, [&last](const QString& Reason) { last = Reason; });
    Type(QString::fromUtf8("\u20AC"));
    EXPECT_EQ(Data(), QByteArray("caf\xE9\x80\r\n", 7));
    EXPECT_TRUE(last.isEmpty());
}

// Shift+Enter is a line end like Enter, not a separator inside the line.
TEST_F(TextEditor, ShiftEnterTypesALineEnd)
{
    SetData("a\nb");
    Open();
    MoveToEndOf(0);
    Key(Qt::Key_Return, Qt::ShiftModifier);
    EXPECT_EQ(Data(), QByteArray("a\n\nb"));
    EXPECT_EQ(Editor->EditText->document()->blockCount(), 3);
}

// Line ends of a text are kept aside while the control shows its lines; a CR and an LF that an edit
// brings together would read as one CR LF, so one of them becomes CR LF (the typed one when there is one).
TEST(TextEditorLines, BreaksOfEditsReadBackAsTyped)
{
    const QChar P = QChar::ParagraphSeparator;
    const struct {
        const char* name;
        QString text;
        QString edited; // raw, with P for a line end
        QString lineBreak;
        QString expected;
    } cases[] = {
        {"word in a line", "a\r\nb\nc", QString("a%1bx%1c").arg(P), CRLF, "a\r\nbx\nc"},
        {"line typed", "a\r\nb", QString("a%1%1b").arg(P), LF, "a\r\n\nb"},
        {"line deleted", "a\rb\nc\r\nd", QString("a%1c%1d").arg(P), CRLF, "a\rc\r\nd"},
        {"CR meets LF by deletion", "a\rx\nb", QString("a%1%1b").arg(P), CRLF, "a\r\r\nb"},
        {"typed LF after a CR", "a\rb", QString("a%1%1b").arg(P), LF, "a\r\r\nb"},
        {"typed CR before an LF", "ab\nc", QString("a%1%1c").arg(P), CR, "a\r\n\nc"},
        {"separator characters kept", QString("a") + QChar(0x2029) + "b\rc", QString("a%1b%1cd").arg(P), CRLF,
         QString("a") + QChar(0x2029) + "b\rcd"},
    };
    for (const auto& c : cases) {
        const TTextLines lines = SplitTextLines(c.text);
        const QStringList breaks = EditedLineBreaks(lines, c.edited, c.lineBreak);
        const QString written = JoinTextLines(c.edited, breaks);
        EXPECT_EQ(written, c.expected) << c.name;
        EXPECT_EQ(SplitTextLines(written).Raw, c.edited) << c.name << ": reads back with the lines typed";
    }
    EXPECT_EQ(DominantLineBreak({}), CRLF);
    EXPECT_EQ(DominantLineBreak({LF, CRLF, LF}), LF);
    EXPECT_EQ(DominantLineBreak({CR, CRLF}), CRLF);
    EXPECT_EQ(DominantLineBreak({CR, CR, LF}), CR);
}

// One place decides the layout for the text view and this editor.
TEST(TextEditorLayout, DetectionAndTheFactoryAgree)
{
    const struct {
        const char* name;
        QByteArray data;
        TTextEncoding encoding;
        bool bom;
        int padding;
        bool edited;
    } cases[] = {
        {"7-bit", "plain", teASCII, false, 0, true},
        {"7-bit padded", QByteArray("plain\0\0\0", 8), teASCII, false, 3, true},
        {"UTF-8", "\xE2\x82\xAC", teUTF8, false, 0, true},
        {"UTF-8 mark only", "\xEF\xBB\xBF", teUTF8, true, 0, true},
        {"UTF-16 lines without a mark", Encoded("a\tb\r\nc", ceUtf16, false), teUnicode, false, 0, true},
        {"UTF-16 mark only", "\xFF\xFE", teUnicode, true, 0, true},
        {"UTF-16 big-endian", Encoded("Gr\u00FC\u00DFe\r\n", ceUtf16BE, true), teUnicodeBE, true, 0, true},
        {"ANSI", "caf\xE9", teAnsi, false, 0, false},
        {"ANSI of even length", "\xE9" "abc\r\n", teAnsi, false, 0, false},
        {"binary", QByteArray("\x01\x02\x03", 3), teUnknown, false, 0, false},
        {"odd UTF-16 big-endian", QByteArray("\xFE\xFF\x00\x41\x00", 5), teUnknown, false, 0, false},
    };
    for (const auto& c : cases) {
        TBytesStream data(c.data);
        const TTextLayout layout = DetectTextLayout(data);
        EXPECT_EQ(layout.Encoding, c.encoding) << c.name;
        if (layout.Encoding != teUnknown) {
            EXPECT_EQ(layout.HasBOM, c.bom) << c.name;
            EXPECT_EQ(layout.Padding, c.padding) << c.name;
            EXPECT_EQ(EncodeTextBody(DecodeTextBody(c.data, layout), layout), c.data) << c.name;
        }
        data.SetPosition(0);
        EXPECT_EQ(TTextResourceItemEditorFactory::ClassInfo()->Handles(TResourceIdent("TEXT"), TResourceIdent("T"), &data),
                  c.edited)
            << c.name;
    }
}

// The lock counts; releasing one not held is a programming error.
TEST_F(TextEditor, LockedChangesAreNotWritten)
{
    SetData("abc");
    Open();
    Editor->BeginUpdate();
    MoveTo(0, 3);
    Type(QStringLiteral("d"));
    Editor->EndUpdate();
    EXPECT_EQ(Data(), QByteArray("abc"));
    Type(QStringLiteral("e"));
    EXPECT_EQ(Data(), QByteArray("abcde"));
    EXPECT_THROW(Editor->EndUpdate(), EAssertionFailed);
    EXPECT_EQ(Editor->GetCaption(), QStringLiteral("Text"));
}

// A line longer than the editor lays out quickly: the text shows read-only, that line cut with a word of
// what is left out, a note above saying so; typing changes nothing and the data stays as read. A text
// whose lines fit is edited as ever, and one loaded after the long one is editable again.
TEST_F(TextEditor, LongLinesShowCutAndReadOnly)
{
    const QByteArray original = "short\r\n" + QByteArray(MaxShownLineLength + 5, 'w') + "\r\nend";
    SetData(original);
    Open();
    EXPECT_TRUE(Editor->EditText->isReadOnly());
    EXPECT_TRUE(Editor->LabelNote->isVisible());
    EXPECT_TRUE(Editor->LabelNote->text().contains(QStringLiteral("read-only")));
    EXPECT_EQ(Editor->EditText->toPlainText(),
              QStringLiteral("short\n") + QString(MaxShownLineLength, QLatin1Char('w')) +
                  QStringLiteral(" [5 more characters on this line are not shown: the view shows the first %1 of a line.]\nend")
                      .arg(MaxShownLineLength));
    MoveTo(0, 1);
    Type(QStringLiteral("xyz"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Data(), original);

    // Exactly at the bound: edited as ever.
    SetData("short\n" + QByteArray(MaxShownLineLength, 'w'));
    EXPECT_FALSE(Editor->EditText->isReadOnly());
    EXPECT_FALSE(Editor->LabelNote->isVisible());
    MoveTo(0, 1);
    Type(QStringLiteral("xyz"));
    EXPECT_EQ(Data(), QByteArray("sxyzhort\n" + QByteArray(MaxShownLineLength, 'w')));
}

// A text past ReadOnWorkerBytes is read beside the window: the editor opens empty and read-only, saying
// so, takes no key meanwhile, then holds the text as the data reads and writes back what is typed; data
// that breaks its encoding past the first kilobyte is refused in the editor's place, nothing written; a
// change of the item while a reading is under way wins over it.
TEST_F(TextEditor, ALongTextIsReadBesideTheWindow)
{
    QString text;
    for (int i = 0; i < 12000; ++i) text += QStringLiteral("line %1 of a long text\r\n").arg(i);
    ASSERT_EQ(text.size() % 2, 0);
    const QByteArray utf8 = text.toUtf8() + "na\xC3\xAFve";
    const QString readUtf8 = text + QString::fromUtf8("naïve");
    const struct {
        const char* name;
        QByteArray before; // the data when the editor opens, changed to data while it is read; empty: none
        QByteArray data;
        QString text; // null: refused
        TTextEncoding encoding;
    } cases[] = {
        {"UTF-8 past the probe", {}, utf8, readUtf8, teUTF8},
        {"UTF-16 with its mark", {}, Encoded(text, ceUtf16, true), text, teUnicode},
        // The zero at an even offset and no other: no UTF-16 either.
        {"a zero past the probe", {}, text.toLatin1() + QByteArray("\0b", 2), QString(), teUnknown},
        {"changed while read", text.toLatin1() + "old", utf8, readUtf8, teUTF8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetData(c.before.isEmpty() ? c.data : c.before);
        ASSERT_GT(Data().size(), TFrameAtelierText::ReadOnWorkerBytes);
        Module.SetModified(false);
        EXPECT_EQ(OpenError(), QString()) << "the reading's end is said in the editor, not raised";
        EXPECT_TRUE(Editor->Reading());
        EXPECT_TRUE(Editor->EditText->document()->isEmpty());
        EXPECT_FALSE(Editor->EditText->placeholderText().isEmpty()) << "the empty editor does not say it is reading";
        Type(QStringLiteral("x"));
        EXPECT_TRUE(Editor->EditText->document()->isEmpty()) << "typed into a text still being read";
        if (!c.before.isEmpty()) SetData(c.data);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Editor->Reading(); }, 60000));
        EXPECT_TRUE(Editor->EditText->placeholderText().isEmpty());
        EXPECT_EQ(Editor->Layout().Encoding, c.encoding);
        if (c.text.isNull()) {
            EXPECT_FALSE(Editor->EditText->isVisible());
            EXPECT_TRUE(Editor->LabelError->isVisible());
            EXPECT_EQ(Editor->LabelError->text(), QStringLiteral("Unsupported text format"));
            EXPECT_EQ(Data(), c.data);
            EXPECT_FALSE(Module.Modified());
            continue;
        }
        EXPECT_FALSE(Editor->LabelError->isVisible());
        EXPECT_FALSE(Editor->EditText->isReadOnly());
        EXPECT_EQ(Editor->EditText->toPlainText(), QString(c.text).replace(CRLF, LF));
        EXPECT_EQ(Data(), c.data) << "reading the text wrote it";
        MoveTo(0, 0);
        Type(QStringLiteral("!"));
        EXPECT_EQ(Data(), c.encoding == teUnicode ? Encoded(QStringLiteral("!") + c.text, ceUtf16, true) : QByteArray("!" + c.data));
        EXPECT_TRUE(Errors.isEmpty()) << Errors.join(QLatin1Char('\n')).toStdString();
    }
}
