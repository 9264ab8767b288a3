// Modules from others open in bounded memory: each reproducer is opened as File > Open opens it, then each
// of its items is chosen in the tree so that its view is made and painted, as a person would look at them.
// The view says why a picture is not shown; a module that cannot be read is refused with its reason.
#include <gtest/gtest.h>

#include "MainWindowTesting.h"
#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorAPI.h"
#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "editors/koAtelierBitmap.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemAnimatedIconCursor.h"
#include "kinds/koResourceItemIconCursor.h"
#include "shell/koTreeView.h"
#include "views/koResourceViewAnimatedCursor.h"
#include "views/koResourceViewDelphiForm.h"
#include "views/koResourceViewGraphics.h"
#include "views/koResourceViewText.h"

#include <QAction>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>
#include <QtTest/QTest>

#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <utility>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define HOSTILE_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#define HOSTILE_SANITIZED 1
#endif
#endif

namespace {

const QString Corpus = QStringLiteral(ATELIER_FUZZ_CORPUS);

// A field of /proc/self/status in bytes ("VmHWM", "VmRSS", "VmSize").
int64_t StatusBytes(const char* Field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(Field) + ":";
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0) return std::stoll(line.substr(prefix.size())) * 1024;
    return -1;
}

// The resident peak from now on: the kernel's high-water mark is set back to what is resident now.
class TPeakMeter {
public:
    TPeakMeter()
    {
        std::ofstream("/proc/self/clear_refs") << "5";
        FStart = StatusBytes("VmRSS");
    }
    int64_t Growth() const { return StatusBytes("VmHWM") - FStart; }

private:
    int64_t FStart = 0;
};

// While it lives, the address space may grow by Room at most: a case that asks for gigabytes fails with
// bad_alloc instead of taking the machine's memory (the sanitizers reserve terabytes and are left alone).
class TAddressBound {
public:
    explicit TAddressBound(int64_t Room)
    {
        getrlimit(RLIMIT_AS, &FSaved);
#ifndef HOSTILE_SANITIZED
        rlimit bound = FSaved;
        bound.rlim_cur = rlim_t(StatusBytes("VmSize") + Room);
        if (FSaved.rlim_cur == RLIM_INFINITY || bound.rlim_cur < FSaved.rlim_cur) setrlimit(RLIMIT_AS, &bound);
#endif
    }
    ~TAddressBound() { setrlimit(RLIMIT_AS, &FSaved); }

private:
    rlimit FSaved{};
};

constexpr int64_t MiB = int64_t(1) << 20;

class HostileModules : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeResourceKinds();
        koResourceViewGraphics_Initialize();
        koResourceViewText_Initialize();
        koResourceViewDelphiForm_Initialize();
        koResourceViewAnimatedCursor_Initialize();
        Form = ShowMainWindow(Prompts);
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koResourceViewAnimatedCursor_Finalize();
        koResourceViewDelphiForm_Finalize();
        koResourceViewText_Finalize();
        koResourceViewGraphics_Finalize();
        FinalizeResourceKinds();
    }
    TCustomResourceModule* Module() const { return Form->FrameAtelier()->ResourceModule(); }

    // Opens File through File > Open and clicks its first item in the tree, as a person chooses it.
    void OpenAndClickFirstItem(const QString& File)
    {
        Prompts->OpenName = File;
        Form->Action("ActionFileOpen")->trigger();
        Settle();
        ASSERT_GT(Module()->Items()->Count(), 0);
        TFrameAtelier* frame = Form->FrameAtelier();
        QTreeWidgetItem* node = frame->FindItemNode(Module()->Items()->Items(0));
        ASSERT_NE(node, nullptr);
        for (QTreeWidgetItem* parent = node->parent(); parent; parent = parent->parent()) parent->setExpanded(true);
        TTreeView* tree = frame->TreeViewResources();
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
    }

    // Chooses Item in the tree as a person does (a language variant by its button) and paints the window.
    void ChooseItem(TCustomResourceItem* Item)
    {
        TFrameAtelier* frame = Form->FrameAtelier();
        frame->TreeViewResources()->setCurrentItem(frame->FindItemNode(Item));
        if (frame->SelectPending()) frame->TimerSelectTimer();
        Settle();
        // Language variants of one name share its node: the variant's button chooses it.
        if (frame->ViewResourceItem() != Item) {
            frame->SelectChild(Item);
            Settle();
        }
        Form->grab();
        ASSERT_EQ(frame->ViewResourceItem(), Item);
    }

    // Every label and text a person sees in the window, once the text views have put in their last pieces.
    QStringList ShownTexts() const
    {
        for (TCustomTextResourceItemView* view : Form->findChildren<TCustomTextResourceItemView*>())
            for (int turn = 0; view->PiecesPending() && turn < 100000; ++turn) QTest::qWait(1);
        QStringList texts;
        for (const QLabel* label : Form->findChildren<QLabel*>())
            if (label->isVisibleTo(Form.get()) && !label->text().isEmpty()) texts << label->text();
        for (const QTextEdit* edit : Form->findChildren<QTextEdit*>())
            if (edit->isVisibleTo(Form.get())) texts << edit->toPlainText().right(300);
        for (TCustomTextResourceItemView* view : Form->findChildren<TCustomTextResourceItemView*>())
            if (view->EditText->isVisibleTo(Form.get())) texts << view->EditText->toPlainText().right(300);
        return texts;
    }

    QTemporaryDir Dir;
    TMainWindowUnits Units;
    TScriptedPrompts* Prompts = nullptr;
    std::unique_ptr<TFormMain> Form;
};

} // namespace

namespace {
// A RES of one RCDATA holding a binary form of Nils nils nested in 254 lists, each list closed, then the
// form's properties and children (Ends zero bytes: two close them): every nil byte is about 70 characters
// of the form's text.
QByteArray DeepNilsFormRes(int Nils, int Ends = 2)
{
    // Each returns a QByteArray, not the builder of its sum, whose parts would be gone.
    auto u16 = [](int v) -> QByteArray { return QByteArray(1, char(v & 0xFF)) + char((v >> 8) & 0xFF); };
    auto u32 = [&](int64_t v) -> QByteArray { return u16(int(v & 0xFFFF)) + u16(int(v >> 16)); };
    auto pad4 = [](const QByteArray& b) -> QByteArray { return b + QByteArray(int((4 - b.size() % 4) % 4), '\0'); };
    auto ident = [&](int v) -> QByteArray { return u16(0xFFFF) + u16(v); };
    const QByteArray form = QByteArray("TPF0\x05TForm\x01" "F\x01" "P") + QByteArray(254, '\x01') + QByteArray(Nils, '\x0D') +
                            QByteArray(254, '\0') + QByteArray(Ends, '\0');
    const QByteArray names = pad4(ident(10) + ident(1));
    const QByteArray entry = u32(form.size()) + u32(8 + names.size() + 16) + names + u32(0) + u16(0x1030) + u16(0x409) +
                             u32(0) + u32(0) + pad4(form);
    return u32(0) + u32(32) + u16(0xFFFF) + u16(0) + u16(0xFFFF) + u16(0) + QByteArray(16, '\0') + entry;
}
} // namespace

TEST_F(HostileModules, OpenWithTheirViewsInBoundedMemory)
{
    // About 62 MB of form text: the view shows its first lines and says how much it leaves out.
    const QString deepForm = Dir.filePath(QStringLiteral("module--res-form-deep-nils-900k.res"));
    // The same with a byte after the form, where a second form would start: it is refused when read.
    const QString deepFormAndByte = Dir.filePath(QStringLiteral("module--res-form-deep-nils-900k-and-byte.res"));
    for (const auto& [name, ends] : {std::pair{deepForm, 2}, std::pair{deepFormAndByte, 3}}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(DeepNilsFormRes(900000, ends));
    }
    // A script naming a 3 GB file (sparse, no disk used): refused from the file's size, before reading it.
    const QString script = Dir.filePath(QStringLiteral("rc--rcdata-sparse3g.rc"));
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("1 RCDATA \"sparse3g.bin\"\n");
        QFile big(Dir.filePath(QStringLiteral("sparse3g.bin")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(int64_t(3) << 30));
    }
    // A resource file just under the old limit of 2 GiB - 16 (sparse): refused from its size, as it cannot be held.
    const QString script2g = Dir.filePath(QStringLiteral("rc--rcdata-2g.rc"));
    // A script whose 60 MiB header includes itself (sparse after its first line): each level holds its file,
    // so the compile stops when its scripts and headers would pass 32 MiB in all: here at the first inclusion.
    const QString selfInclude = Dir.filePath(QStringLiteral("rc--include-self-60m.rc"));
    for (const auto& [name, text, size] : {std::tuple{script2g, QByteArray("1 RCDATA \"a.bin\"\n"), int64_t(0)},
                                           {Dir.filePath(QStringLiteral("a.bin")), QByteArray(), int64_t(0x7FFFFFF0)},
                                           {selfInclude, QByteArray("#include \"self60.h\"\n1 RCDATA { 1 }\n"), int64_t(0)},
                                           {Dir.filePath(QStringLiteral("self60.h")), QByteArray("#include \"self60.h\"\n"),
                                            int64_t(60) << 20}}) {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        if (size > 0) ASSERT_TRUE(file.resize(size));
    }
    const QString refusedBitmap =
        QStringLiteral("The bitmap of 16384 x 16384 pixels is not decoded: by itself it would hold more than the 33554432 pixels the open file's pictures may hold decoded. Its data is kept unchanged.");
    const struct {
        QString File;
        int Items; // -1: the module is refused
        QString Shown; // in every item's view, or in the error of a refused module
        int Only = -1; // when not -1, only this item's view shows it (an icon group's view shows its directory)
        int Chosen = -1; // when not -1, only the first items are chosen (each costs a picture's decoding)
        int64_t ShowBound = 700 * MiB; // growth of the resident peak while they are chosen
        int Ticks = 60; // steps an animation plays
    } cases[] = {
        {Corpus + "/res/module--res-bmp-rle8-2p28-x4.res", 4, refusedBitmap},
        {Corpus + "/res/module--res-bmp-rle8-2p28-x16.res", 16, refusedBitmap},
        {Corpus + "/pe/module--pe-fanout-rle8-2p28-x4.exe", 4, refusedBitmap},
        {Corpus + "/res/module--res-png-8192-zeros.res", 1,
         QStringLiteral("The PNG image of 8192 x 8192 pixels is not decoded: by itself it would hold more than the 33554432 pixels the open file's pictures may hold decoded. Its data is kept unchanged.")},
        {Corpus + "/res/module--res-icon-png-8192-zeros.res", 2,
         QStringLiteral("The icon image of 8192 x 8192 pixels is not decoded: by itself it would hold more than the 33554432 pixels the open file's pictures may hold decoded. Its data is kept unchanged."),
         0},
        {Corpus + "/res/module--res-ani-png-8192-zeros-x2.res", 1,
         QStringLiteral("The icon image of 8192 x 8192 pixels is not decoded")},
        {Corpus + "/res/module--res-gif-8192-zeros-x8.res", 1,
         QStringLiteral("The GIF image of 8 frames (603979776 pixels with its screen) is not decoded: by itself it would hold more than the 33554432 pixels the open file's pictures may hold decoded. Its data "
                        "is kept unchanged.")},
        // Raw JPEG data whose frame header claims 8192 x 8192: the view decodes it, charged first.
        {Corpus + "/res/module--res-jpeg-8192-header-only.res", 1,
         QStringLiteral("The picture of 8192 x 8192 pixels is not decoded: by itself it would hold more than the 33554432 pixels the open file's pictures may hold decoded. Its data is kept unchanged.")},
        // Pictures held by raw data are charged from their header, the image an .ico shows included.
        {Corpus + "/res/module--res-rcdata-ico-png-16384.res", 1,
         QStringLiteral("The picture of 16384 x 16384 pixels is not decoded: by itself it would hold more than the 33554432 pixels the open file's pictures may hold decoded. Its data is kept unchanged.")},
        // Pictures just under the budget (5792 x 5792, 128 MiB at 32 bits): the window shows and edits one
        // holding the item's pixels and the editor's layer, with the view's reduced copies and the live
        // cursor's decoding on top; choosing the next lets the last one's go.
        {Corpus + "/res/module--res-icon-png-5792-x100.res", 100, QString(), -1, 3, 384 * MiB},
        {Corpus + "/res/module--res-cursor-png-5792-x100.res", 100, QString(), -1, 3, 384 * MiB},
        // Animations of such frames: each frame is made at the size shown on a worker thread, the view
        // plays on (BigAnimationPlaysWhileTheWindowAnswers lets the event loop run while it does).
        {Corpus + "/res/module--res-ani-png-5792-x30.res", 1, QString(), -1, -1, 556 * MiB, 4},
        {Corpus + "/res/module--res-ani-png-4096-x60.res", 1, QString(), -1, -1, 556 * MiB},
        // One icon's data shared by 30 language entries: read once, every entry opens.
        {Corpus + "/pe/module--pe-shared-icon-x30-nopad.exe", 0, QString()},
        {deepForm, 1, QStringLiteral("lines are not shown: the view shows the first 2097152 characters.]")},
        {deepFormAndByte, 1, QStringLiteral("the form signature at offset 900524 (4 bytes) runs past the end of the data.")},
        {script, -1, QStringLiteral("file too large for a resource: sparse3g.bin has 3221225472 bytes, a resource at most 134217728")},
        {script2g, -1, QStringLiteral("file too large for a resource: a.bin has 2147483632 bytes, a resource at most 134217728")},
        {selfInclude, -1,
         QStringLiteral("include file 'self60.h' not read: the scripts and headers of one compile are at most 33554432 "
                        "bytes in all, and 35 were read before it.")},
        // A dialog of 8000 controls shared by 100 languages: read and decoded once, each copy when chosen.
        {Corpus + "/pe/module--pe-fanout-dialog8000-x100.exe", 100, QString(), -1, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        ASSERT_TRUE(QFile::exists(c.File));
        TAddressBound bound(2048 * MiB);
        Prompts->Errors.clear();
        Prompts->OpenName = c.File;
        TPeakMeter open;
        Form->Action("ActionFileOpen")->trigger();
        Settle();
        EXPECT_LT(open.Growth(), 300 * MiB);
        if (c.Items < 0) {
            ASSERT_EQ(Prompts->Errors.size(), 1);
            EXPECT_TRUE(Prompts->Errors[0].endsWith(c.Shown)) << Prompts->Errors[0].toStdString();
            // The workspace keeps the module that was open.
            EXPECT_NE(Module()->Filename(), c.File);
            continue;
        }
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
        // 0: as many as the module holds, more than one.
        if (c.Items > 0)
            ASSERT_EQ(Module()->Items()->Count(), c.Items);
        else
            ASSERT_GT(Module()->Items()->Count(), 1);
        const int items = Module()->Items()->Count();
        TPeakMeter shown;
        for (int i = 0; i < (c.Chosen >= 0 ? std::min(c.Chosen, items) : items); ++i) {
            ASSERT_NO_FATAL_FAILURE(ChooseItem(Module()->Items()->Items(i)));
            // An animation plays for a second: the view paints while it does.
            if (auto* animation = Form->findChild<TAnimatedCursorResourceItemView*>(); animation && animation->isVisible()) {
                for (int tick = 0; tick < c.Ticks; ++tick) animation->TimerAnimationTimer();
                Form->grab();
            }
            const QStringList texts = ShownTexts();
            // Pictures within the budget are shown, not refused.
            if (c.Shown.isEmpty())
                EXPECT_TRUE(std::none_of(texts.begin(), texts.end(),
                                         [](const QString& t) { return t.contains(QStringLiteral("is not decoded")); }))
                    << "item " << i << ": " << texts.join(" | ").toStdString();
            if (c.Shown.isEmpty() || (c.Only >= 0 && i != c.Only)) continue;
            EXPECT_TRUE(std::any_of(texts.begin(), texts.end(), [&](const QString& t) { return t.contains(c.Shown); }))
                << "item " << i << ": " << texts.join(" | ").toStdString();
        }
        EXPECT_LT(shown.Growth(), c.ShowBound);
        // Nothing was changed by looking.
        EXPECT_FALSE(Form->Dirty());
    }
}

// With a screen as large as a person's (the big-screen run of this test gives the offscreen screen 1600 x 1200),
// the preview's reduced copies and screen images are 1600 pixels a side: choosing a picture just under the
// budget still opens it in the editor, whose own decoding those copies make room for.
namespace {
// The window with the editor of pictures, as the program ships it.
class HostileModulesBigScreen : public HostileModules {
protected:
    void SetUp() override
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionUndo_Initialize();
        koAtelierBitmap_Initialize();
        HostileModules::SetUp();
    }
    void TearDown() override
    {
        HostileModules::TearDown();
        koAtelierBitmap_Finalize();
        koBitmapEditorActionUndo_Finalize();
    }
};
} // namespace

TEST_F(HostileModulesBigScreen, PictureJustUnderTheBudgetOpensInTheEditor)
{
    const QSize screen = QGuiApplication::primaryScreen()->virtualSize();
    if (std::max(screen.width(), screen.height()) < 1600)
        GTEST_SKIP() << "run by shell_tests_big_screen, with a screen of 1600 x 1200";
    Form->resize(screen);
    Settle();
    for (const char* name : {"/res/module--res-icon-png-5792-x100.res", "/res/module--res-cursor-png-5792-x100.res",
                             "/pe/module--pe-shared-icon-x30-nopad.exe"}) {
        SCOPED_TRACE(name);
        TAddressBound bound(2048 * MiB);
        Prompts->Errors.clear();
        Prompts->OpenName = Corpus + name;
        Form->Action("ActionFileOpen")->trigger();
        Settle();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
        TPeakMeter edited;
        int64_t largest = 0;
        for (int i = 0; i < std::min(3, Module()->Items()->Count()); ++i) {
            SCOPED_TRACE(i);
            TCustomResourceItem* item = Module()->Items()->Items(i);
            ASSERT_NO_FATAL_FAILURE(ChooseItem(item));
            TFrameAtelier* frame = Form->FrameAtelier();
            // Pictures open in the editor: no refusal in its pane, the picture is its layer.
            EXPECT_FALSE(frame->FrameEditError()->isVisible()) << frame->FrameEditError()->Text().toStdString();
            auto* editor = Form->findChild<TFrameAtelierBitmap*>();
            ASSERT_NE(editor, nullptr);
            // A picture this big is read in the background while the window goes on.
            ASSERT_TRUE(QTest::qWaitFor([editor] { return !editor->Loading(); }, 300000));
            Settle();
            EXPECT_TRUE(editor->isVisible());
            ASSERT_EQ(editor->Editor()->GetLayers()->GetCount(), 1);
            const QPoint size = editor->Editor()->GetImageSize();
            largest = std::max(largest, PictureArea(size.x(), size.y()));
            // The preview made its copy again once the editor had the room: it shows the whole picture.
            TGraphicResourceItemView* preview = nullptr;
            for (auto* view : Form->findChildren<TGraphicResourceItemView*>())
                if (view->isVisible()) preview = view;
            ASSERT_NE(preview, nullptr);
            QSize shown;
            EXPECT_TRUE(preview->GetImageSize(shown));
            EXPECT_EQ(shown, QSize(size.x(), size.y()));
            const QStringList texts = ShownTexts();
            EXPECT_TRUE(std::none_of(texts.begin(), texts.end(), [](const QString& t) { return t.contains(QStringLiteral("is not decoded")); }))
                << texts.join(" | ").toStdString();
        }
        // The shared icon of the module is as large as the others.
        EXPECT_EQ(largest, int64_t(5792) * 5792);
        // Twice the picture's bytes, and 300 MiB for the rest.
        EXPECT_LT(edited.Growth(), 2 * 4 * largest + 300 * MiB);
        EXPECT_FALSE(Form->Dirty());
    }
}

namespace {
// Event-loop turns (each waits for the next event) until Done holds, at most Turns; the count, or -1.
template <class F>
int TurnsUntil(F Done, int Turns)
{
    for (int turn = 0; turn < Turns; ++turn) {
        if (Done()) return turn;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return Done() ? Turns : -1;
}
} // namespace

// Animations whose every frame is a big PNG (60 of 4096 x 4096, 30 of 5792 x 5792): the frames are made at the
// size shown on a worker thread, so the window answers and paints while they are made, and the animation
// plays within bounded memory; a module closed while a frame is made goes quietly.
TEST_F(HostileModules, BigAnimationPlaysWhileTheWindowAnswers)
{
    for (const char* name : {"/res/module--res-ani-png-4096-x60.res", "/res/module--res-ani-png-5792-x30.res"}) {
        SCOPED_TRACE(name);
        TAddressBound bound(2048 * MiB);
        TPeakMeter playing;
        OpenAndClickFirstItem(Corpus + name);
        auto* view = Form->findChild<TAnimatedCursorResourceItemView*>();
        ASSERT_GE(TurnsUntil([&] { return (view = Form->findChild<TAnimatedCursorResourceItemView*>()) && view->isVisible(); }, 1000), 0);
        auto* animation = dynamic_cast<TCustomAnimatedIconCursorResourceItem*>(Module()->Items()->Items(0));
        ASSERT_NE(animation, nullptr);
        // The frame on show is made while the window goes on: a timer of 50 ms is answered meanwhile.
        bool answered = false;
        QTimer::singleShot(50, [&] { answered = true; });
        EXPECT_GE(TurnsUntil([&] { return answered; }, 1000), 0);
        ASSERT_GE(TurnsUntil([&] {
            const QImage* picture = view->FramePictureKept(view->FrameShown());
            return picture && !picture->isNull() && !view->ImageView->pixmap().isNull();
        }, 10000), 0);
        // It plays for about a second, steps going on, frames made by the worker showing.
        std::set<int> steps, framesShown;
        for (int sample = 0; sample < 50; ++sample) {
            QTest::qWait(20);
            steps.insert(view->StepIndex());
            if (const QImage* shown = view->FramePictureKept(view->FrameShown()); shown && !shown->isNull())
                framesShown.insert(view->FrameShown());
        }
        EXPECT_GT(steps.size(), size_t(5));
        EXPECT_GT(framesShown.size(), size_t(1));
        // The window paints the frame on show: black pixels of the picture in the middle of the view.
        const QImage painted = Form->grab().toImage();
        const QImage* picture = view->FramePictureKept(view->FrameShown());
        if (picture && !picture->isNull()) {
            const QPoint middle = view->ImageView->mapTo(Form.get(), view->ImageView->rect().center());
            EXPECT_EQ(painted.pixel(middle * painted.devicePixelRatio()), picture->pixel(picture->width() / 2, picture->height() / 2));
        }
        // No frame was decoded whole on the window's thread, and what the view keeps is what it shows.
        for (int i = 0; i < animation->FrameCount(); ++i) EXPECT_EQ(animation->Frame(i)->DecodeCount(), 0) << i;
        for (int i = 0; i < animation->FrameCount(); ++i) {
            if (const QImage* kept = view->FramePictureKept(i)) {
                EXPECT_LE(kept->width(), std::max(view->Panel1->width(), 256)) << i;
            }
        }
        const QStringList texts = ShownTexts();
        EXPECT_TRUE(std::none_of(texts.begin(), texts.end(), [](const QString& t) { return t.contains(QStringLiteral("is not")); }))
            << texts.join(" | ").toStdString();
        EXPECT_LT(playing.Growth(), 300 * MiB);
        EXPECT_FALSE(Form->Dirty());
    }
    // A module replaced, or the window closed, while a frame is being made: the result goes nowhere.
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        OpenAndClickFirstItem(Corpus + "/res/module--res-ani-png-5792-x30.res");
        TAnimatedCursorResourceItemView* view = nullptr;
        ASSERT_GE(TurnsUntil([&] { return (view = Form->findChild<TAnimatedCursorResourceItemView*>()) && view->FrameMaking() >= 0; }, 1000), 0);
        if (run < 3) {
            Form->Action("ActionFileNewModule")->trigger();
            Settle();
            EXPECT_EQ(Module()->Items()->Count(), 0);
        } else {
            CloseMainWindow(Form, Prompts);
        }
        // Time for the worker to finish what it was making.
        QTest::qWait(300);
        Settle();
    }
}
