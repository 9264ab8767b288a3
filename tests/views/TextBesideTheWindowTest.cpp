// A text resource of a megabyte chosen in the real docked window: its preview and its editor read the
// text on a worker. Until the reading comes back both say so and the window answers clicks; then both
// paint the text's first lines as a short text of those lines paints them, having laid out only what is
// in sight, and the item stays as it was read.
#include "../shell/MainWindowTesting.h"

#include "editors/koAtelierText.h"
#include "platform/PictureWorkers.h"
#include "shell/koTreeView.h"
#include "views/koResourceViewText.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextLayout>
#include <QThread>
#include <QThreadPool>

#include <map>
#include <memory>

namespace text_beside_the_window_test {

// Keeps every picture worker busy until released: what is given to them meanwhile waits, so the window's
// answers before any hand-over are seen whatever the machine's load.
class THeldWorkers {
public:
    THeldWorkers()
    {
        FCount = PictureWorkers()->maxThreadCount();
        for (int i = 0; i < FCount; ++i)
            PictureWorkers()->start([started = FStarted, release = FRelease] {
                started->release();
                release->acquire();
            });
        FStarted->acquire(FCount);
    }
    ~THeldWorkers() { Release(); }
    THeldWorkers(const THeldWorkers&) = delete;
    THeldWorkers& operator=(const THeldWorkers&) = delete;
    void Release()
    {
        if (FCount == 0) return;
        FRelease->release(FCount);
        FCount = 0;
    }

private:
    int FCount = 0;
    std::shared_ptr<QSemaphore> FStarted = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> FRelease = std::make_shared<QSemaphore>();
};

// Lines of one text, numbered, each a little different, each End-terminated.
QString Lines(int Count, const QString& End)
{
    QString text;
    for (int i = 0; i < Count; ++i)
        text += QStringLiteral("line %1 of the text %2").arg(i).arg(QString(20 + i % 30, QChar(u'a' + i % 26))) + End;
    return text;
}

QByteArray Utf16(const QString& Text)
{
    return QByteArray("\xFF\xFE", 2) + QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2);
}

// A picture of the size and format of Image, all of its top left pixel's colour.
QImage Blank(const QImage& Image)
{
    QImage blank(Image.size(), Image.format());
    blank.fill(Image.pixel(0, 0));
    return blank;
}

// Whether the block is laid out: the plain-text layout gives lines only to blocks it has shown.
bool LaidOut(const QTextBlock& Block) { return Block.layout() && Block.layout()->lineCount() > 0; }

class TextBesideTheWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        koResourceViewText_Initialize();
        koAtelierText_Initialize();
        Form = ShowMainWindow(Prompts);
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierText_Finalize();
        koResourceViewText_Finalize();
    }
    QPoint At(QWidget* Widget, QPoint Local) const { return Form->mapFromGlobal(Widget->mapToGlobal(Local)); }
    // A click on an item's node in the tree, on the window as a person clicks, its selection taken at once.
    void ClickNode(TCustomResourceItem* Item)
    {
        TTreeView* tree = Form->FrameAtelier()->TreeViewResources();
        QTreeWidgetItem* node = Form->FrameAtelier()->FindItemNode(Item);
        ASSERT_NE(node, nullptr);
        for (QTreeWidgetItem* parent = node->parent(); parent; parent = parent->parent()) parent->setExpanded(true);
        tree->scrollToItem(node);
        QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, {}, At(tree->viewport(), tree->visualItemRect(node).center()));
        if (Form->FrameAtelier()->SelectPending()) Form->FrameAtelier()->TimerSelectTimer();
    }
    TTextResourceItemView* Preview() const
    {
        IResourceItemViewPtr view = Form->FrameAtelier()->GetResourceItemView();
        return view ? dynamic_cast<TTextResourceItemView*>(view->GetControl()) : nullptr;
    }
    TFrameAtelierText* Editor() const
    {
        IResourceItemEditorPtr editor = Form->FrameAtelier()->GetResourceItemEditor();
        return editor ? dynamic_cast<TFrameAtelierText*>(editor->GetControl()) : nullptr;
    }

    QTemporaryDir Dir;
    TMainWindowUnits Units;
    std::unique_ptr<TFormMain> Form;
    TScriptedPrompts* Prompts = nullptr;
};

TEST_F(TextBesideTheWindow, AMegabyteOfTextIsPendingWhileTheWindowAnswersThenPaintsItsStart)
{
    const QString text = Lines(30000, QStringLiteral("\r\n"));
    const QString start = Lines(200, QStringLiteral("\r\n"));
    const struct {
        const char* Name;
        QByteArray Data, Start;
        const char* Caption;
    } cases[] = {
        {"ASCII", text.toLatin1(), start.toLatin1(), "ASCII text"},
        {"UTF-16 with its mark", Utf16(text), Utf16(start), "Unicode text"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_GT(c.Data.size(), 1000000);
        const QString file = Dir.filePath(QStringLiteral("text.res"));
        WriteItemsRes(file, 10, {c.Data, QByteArray("a short text")});
        Prompts->OpenName = file;
        Form->Action("ActionFileOpen")->trigger();
        Settle();
        TCustomResourceModule* module = Form->FrameAtelier()->ResourceModule();
        ASSERT_NE(module, nullptr);
        ASSERT_EQ(module->Items()->Count(), 2);
        TCustomResourceItem* big = module->Items()->Items(0);
        TCustomResourceItem* small = module->Items()->Items(1);

        THeldWorkers held;
        ClickNode(big);
        TTextResourceItemView* preview = Preview();
        TFrameAtelierText* editor = Editor();
        ASSERT_NE(preview, nullptr);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(preview->PiecesPending());
        EXPECT_TRUE(editor->Reading());
        EXPECT_EQ(preview->GetCaption().toStdString(), c.Caption) << "the caption the pane took";
        Settle();
        // Pending: empty controls that say so, and the editor takes no typing.
        for (QPlainTextEdit* edit : {preview->EditText, editor->EditText}) {
            EXPECT_TRUE(edit->document()->isEmpty());
            EXPECT_FALSE(edit->placeholderText().isEmpty());
            EXPECT_TRUE(edit->isVisible());
        }
        EXPECT_TRUE(editor->EditText->isReadOnly());
        std::map<QPlainTextEdit*, QImage> pending;
        for (QPlainTextEdit* edit : {preview->EditText, editor->EditText}) {
            const QImage painted = edit->viewport()->grab().toImage();
            EXPECT_NE(painted, Blank(painted)) << "the pending control says nothing";
        }

        // The window answers meanwhile: another item chosen shows at once, and the first chosen again
        // is pending again.
        ClickNode(small);
        Settle();
        ASSERT_NE(Preview(), nullptr);
        EXPECT_EQ(Preview()->EditText->toPlainText(), "a short text");
        ASSERT_NE(Editor(), nullptr);
        EXPECT_EQ(Editor()->EditText->toPlainText(), "a short text");
        ClickNode(big);
        Settle();
        preview = Preview();
        editor = Editor();
        ASSERT_NE(preview, nullptr);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(preview->PiecesPending());
        EXPECT_TRUE(editor->Reading());
        for (QPlainTextEdit* edit : {preview->EditText, editor->EditText}) pending[edit] = edit->viewport()->grab().toImage();

        held.Release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->PiecesPending() && !editor->Reading(); }, 120000));
        Settle();
        EXPECT_EQ(preview->GetCaption().toStdString(), c.Caption);
        EXPECT_TRUE(preview->PanelError->isHidden());
        EXPECT_EQ(preview->EditText->toPlainText(), QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        EXPECT_EQ(editor->EditText->toPlainText(), QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        EXPECT_FALSE(editor->EditText->isReadOnly());
        EXPECT_EQ(editor->Layout().Encoding, c.Data.startsWith("\xFF\xFE") ? teUnicode : teUTF8);
        EXPECT_FALSE(module->Modified()) << "reading the text wrote the item";
        EXPECT_EQ(big->DataBytes(), c.Data);

        // Painted as a short text of the same first lines paints in a control of the same size, and
        // only what is in sight laid out.
        struct TShown {
            const char* Name;
            QPlainTextEdit* Edit;
            std::function<QImage(QSize)> Reference;
        } shown[] = {
            {"preview", preview->EditText,
             [&](QSize Size) {
                 TTestItem item(TResourceIdent("TEXT"), TResourceIdent("T"));
                 item.Data = c.Start;
                 TTextResourceItemView view;
                 view.GetControl();
                 view.SetResourceItem(&item);
                 view.resize(preview->size());
                 view.show();
                 EXPECT_EQ(view.EditText->viewport()->size(), Size);
                 return view.EditText->viewport()->grab().toImage();
             }},
            {"editor", editor->EditText,
             [&](QSize Size) {
                 TTestItem item(TResourceIdent("TEXT"), TResourceIdent("T"));
                 item.Data = c.Start;
                 TFrameAtelierText frame;
                 frame.SetResourceItem(&item);
                 frame.resize(editor->size());
                 frame.show();
                 EXPECT_EQ(frame.EditText->viewport()->size(), Size);
                 return frame.EditText->viewport()->grab().toImage();
             }},
        };
        for (const TShown& s : shown) {
            SCOPED_TRACE(s.Name);
            QWidget* viewport = s.Edit->viewport();
            const QImage painted = viewport->grab().toImage();
            EXPECT_EQ(painted, s.Reference(viewport->size())) << "the text's start is not painted as its lines";
            EXPECT_NE(painted, pending[s.Edit]) << "the text painted as it was pending";
            QTextDocument* document = s.Edit->document();
            EXPECT_TRUE(LaidOut(document->firstBlock()));
            EXPECT_FALSE(LaidOut(document->findBlockByNumber(document->blockCount() / 2))) << "the whole text was laid out";
        }
    }
}

// The text read, it goes into the editor a few milliseconds at a time: meanwhile the editor is read-only
// and the window answers a click on another item at once; chosen again, the text comes whole and paints
// its first lines, and it takes typing.
TEST_F(TextBesideTheWindow, TheWindowAnswersWhileALongTextGoesIn)
{
    const QString text = Lines(30000, QStringLiteral("\n"));
    const QString file = Dir.filePath(QStringLiteral("text.res"));
    WriteItemsRes(file, 10, {text.toLatin1(), QByteArray("a short text")});
    Prompts->OpenName = file;
    Form->Action("ActionFileOpen")->trigger();
    Settle();
    TCustomResourceModule* module = Form->FrameAtelier()->ResourceModule();
    ASSERT_NE(module, nullptr);
    ASSERT_EQ(module->Items()->Count(), 2);
    TCustomResourceItem* big = module->Items()->Items(0);
    TCustomResourceItem* small = module->Items()->Items(1);

    ClickNode(big);
    TFrameAtelierText* editor = Editor();
    ASSERT_NE(editor, nullptr);
    // One turn of the event loop at a time (a wait of Qt's would run every turn queued), until the
    // reading is back and the first pieces are in.
    QElapsedTimer waited;
    waited.start();
    while (editor->Reading() && editor->EditText->document()->isEmpty() && waited.elapsed() < 120000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    ASSERT_TRUE(editor->Reading()) << "the whole text went in at once";
    const int blocks = editor->EditText->document()->blockCount();
    EXPECT_GT(blocks, 1);
    EXPECT_LT(blocks, 30000);
    EXPECT_TRUE(editor->EditText->isReadOnly()) << "typing before the whole text is in";

    ClickNode(small);
    ASSERT_NE(Editor(), nullptr);
    EXPECT_EQ(Editor()->EditText->toPlainText(), "a short text") << "the click waited for the text";
    ASSERT_NE(Preview(), nullptr);
    EXPECT_EQ(Preview()->EditText->toPlainText(), "a short text");

    ClickNode(big);
    editor = Editor();
    TTextResourceItemView* preview = Preview();
    ASSERT_NE(editor, nullptr);
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !preview->PiecesPending() && !editor->Reading(); }, 120000));
    Settle();
    EXPECT_EQ(editor->EditText->toPlainText(), text);
    EXPECT_EQ(preview->EditText->toPlainText(), text);
    EXPECT_FALSE(editor->EditText->isReadOnly());
    EXPECT_FALSE(module->Modified());

    // Painted as a short text of its first lines paints.
    TTestItem item(TResourceIdent("TEXT"), TResourceIdent("T"));
    item.Data = Lines(200, QStringLiteral("\n")).toLatin1();
    TFrameAtelierText reference;
    reference.SetResourceItem(&item);
    reference.resize(editor->size());
    reference.show();
    ASSERT_EQ(reference.EditText->viewport()->size(), editor->EditText->viewport()->size());
    EXPECT_EQ(editor->EditText->viewport()->grab().toImage(), reference.EditText->viewport()->grab().toImage());

    // Typed into, the item takes it.
    QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, {}, At(editor->EditText->viewport(), QPoint(4, 4)));
    QTest::keyClick(editor->EditText, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(editor->EditText, Qt::Key_Q);
    Settle();
    EXPECT_TRUE(module->Modified());
    EXPECT_EQ(big->DataBytes(), ("q" + text).toLatin1());
}

} // namespace text_beside_the_window_test
