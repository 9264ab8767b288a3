// A long rich text in the real window, its text open in the text editor beside its preview: a letter
// typed into the text, and Ctrl+Z, show the text again in the preview a piece of paragraphs at a time,
// never the whole text in one change of its document; once the window has answered, the preview holds
// every paragraph with its formats, as the text reads.
#include "DialogEditorWindowTesting.h"

#include "editors/koAtelierText.h"
#include "views/RtfReader.h"
#include "views/koResourceViewText.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace rich_text_pieces_window_test {

namespace {

constexpr int Paragraphs = 3000;

QByteArray LongRtf()
{
    QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 First";
    for (int i = 1; i < Paragraphs; ++i) rtf += "\\par {\\b Paragraph} " + QByteArray::number(i) + " {\\i in} rtf\n";
    return rtf + "}";
}

// The largest number of paragraphs one change of a document put in, from when it is made on.
class TLargestChange : public QObject {
public:
    explicit TLargestChange(QTextDocument* Document) : FDocument(Document)
    {
        connect(Document, &QTextDocument::contentsChange, this, [this](int From, int, int Added) {
            if (Added <= 0) return;
            const int first = FDocument->findBlock(From).blockNumber();
            const int last = FDocument->findBlock(From + Added).blockNumber();
            Largest = std::max(Largest, (last < 0 ? FDocument->blockCount() - 1 : last) - first + 1);
            ++Changes;
        });
    }
    int Largest = 0;
    int Changes = 0;

private:
    QTextDocument* FDocument;
};

} // namespace

class RichTextPiecesWindow : public DialogEditorWindowFixture {
protected:
    void SetUp() override
    {
        DialogEditorWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        koResourceViewText_Initialize();
        koAtelierText_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierText_Finalize();
        koResourceViewText_Finalize();
        DialogEditorWindowFixture::TearDown();
    }
    TRichTextResourceItemView* Preview() const
    {
        IResourceItemViewPtr view = Form->FrameAtelier()->GetResourceItemView();
        return view ? dynamic_cast<TRichTextResourceItemView*>(view->GetControl()) : nullptr;
    }
    // The window answers until the preview has every piece.
    void AwaitPieces(TRichTextResourceItemView* View)
    {
        for (int turn = 0; View->PiecesPending() && turn < 100000; ++turn) QTest::qWait(1);
        ASSERT_FALSE(View->PiecesPending());
    }
};

TEST_F(RichTextPiecesWindow, TypingAndUndoShowTheTextAgainAPieceAtATime)
{
    const QString file = Dir.filePath(QStringLiteral("rich.res"));
    WriteItemsRes(file, 10, {LongRtf()});
    Prompts->OpenName = file;
    Form->Action("ActionFileOpen")->trigger();
    Settle();
    TCustomResourceModule* module = Form->FrameAtelier()->ResourceModule();
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->Items()->Count(), 1);
    TCustomResourceItem* item = module->Items()->Items(0);
    for (QTreeWidgetItem* node = Form->FrameAtelier()->FindItemNode(item); node && node->parent(); node = node->parent())
        node->parent()->setExpanded(true);
    ClickNode(item);
    TRichTextResourceItemView* preview = Preview();
    ASSERT_NE(preview, nullptr);
    AwaitPieces(preview);
    IResourceItemEditorPtr editor = Form->FrameAtelier()->GetResourceItemEditor();
    auto* text = editor ? dynamic_cast<TFrameAtelierText*>(editor->GetControl()) : nullptr;
    ASSERT_NE(text, nullptr);
    ASSERT_EQ(preview->EditText->document()->blockCount(), Paragraphs);

    // Into the last paragraph: before the group's closing brace.
    Click(text->EditText->viewport(), QPoint(5, 5));
    Key(Qt::Key_End, Qt::ControlModifier);
    Key(Qt::Key_Left);
    const struct {
        const char* Name;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        bool Typed;
    } gestures[] = {{"a letter typed", Qt::Key_Q, Qt::NoModifier, true}, {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, false}};
    for (const auto& g : gestures) {
        SCOPED_TRACE(g.Name);
        QTextDocument* shown = preview->EditText->document();
        TLargestChange changes(shown);
        QTest::keyClick(Window(), g.Key, g.Modifiers);
        ASSERT_EQ(Preview(), preview) << "the preview was made anew";
        AwaitPieces(preview);
        EXPECT_GT(changes.Changes, 1) << "the text went in at once";
        EXPECT_LE(changes.Largest, int(TRichTextResourceItemView::ParagraphsAPiece) + 1) << "a change put in more than a piece";
        // Every paragraph, as the text now reads, with its formats.
        const QByteArray now = item->DataBytes();
        EXPECT_EQ(now.endsWith("q}"), g.Typed);
        QTextDocument expected;
        ReadRtf(now, expected);
        EXPECT_EQ(shown->blockCount(), Paragraphs);
        EXPECT_EQ(shown->toPlainText(), expected.toPlainText());
        QTextCursor late(shown->findBlockByNumber(Paragraphs - 2));
        late.movePosition(QTextCursor::NextCharacter);
        EXPECT_EQ(late.charFormat().fontWeight(), QFont::Bold) << late.block().text().toStdString();
        EXPECT_EQ(preview->EditText->textCursor().position(), 0) << "the preview's cursor left its start";
    }
}

} // namespace rich_text_pieces_window_test
