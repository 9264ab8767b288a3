// The bitmap editor in the real docked main window, on a 16-colour icon image of shell32: a pencil stroke
// drawn with the mouse, part of it erased, the erasing undone with Ctrl+Z where the focus is; saved, read
// back and compared with the pixels those edits make.
#include "../platform/WineModules.h"
#include "FrameStripTesting.h"
#include "MainWindowTesting.h"
#include "bitmapeditor/koBitmapEditorAPI.h"
#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorView.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "dragdrop/DragDrop.h"
#include "dragdrop/DragDropFormats.h"
#include "dragdrop/DragDropGraphics.h"
#include "bitmaptools/tools/koBitmapEditorToolEraser.h"
#include "bitmaptools/tools/koBitmapEditorToolCircle.h"
#include "bitmaptools/tools/koBitmapEditorToolFloodFill.h"
#include "bitmaptools/tools/koBitmapEditorToolLine.h"
#include "bitmaptools/tools/koBitmapEditorToolPen.h"
#include "bitmaptools/tools/koBitmapEditorToolSelect.h"
#include "bitmaptools/tools/koBitmapEditorToolSelectWand.h"
#include "editors/koAtelierBitmap.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemGIF.h"
#include "kinds/koResourceItemIconCursor.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"
#include "shell/koAtelierFrame.h"
#include "shell/koAtelierFrameButtons.h"
#include "shell/koConfigurationService.h"
#include "views/koResourceViewGraphics.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBuffer>
#include <QDataStream>
#include <QDropEvent>
#include <QImage>
#include <QMimeData>
#include "designer/koDesignInterface.h"
#include "designer/koDesignObjectInspector.h"
#include "views/AtelierFrameObjectInspector.h"
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace {

class BitmapEditorWindow : public ::testing::Test {
protected:
    using TImageBits = std::vector<TColor>;
    void SetUp() override
    {
        if (!HasWineModules()) GTEST_SKIP() << "wine64 is not installed";
        ASSERT_TRUE(Dir.isValid());
        InitializeResourceKinds();
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorToolPen_Initialize();
        koBitmapEditorToolEraser_Initialize();
        koBitmapEditorActionUndo_Initialize();
        koBitmapEditorToolLine_Initialize();
        koBitmapEditorToolCircle_Initialize();
        koBitmapEditorToolFloodFill_Initialize();
        koBitmapEditorToolSelect_Initialize();
        koBitmapEditorToolSelectWand_Initialize();
        koAtelierBitmap_Initialize();
        // The pane's editors of resource properties, as the program registers them.
        FPreviousProc = RegisterPropertyEditorProc();
        AtelierFrameObjectInspector_Initialize();
        ModuleFile = Dir.filePath(QStringLiteral("shell32.dll"));
        ASSERT_TRUE(QFile::copy(WineModulesFolder() + QStringLiteral("/shell32.dll"), ModuleFile));
        Form = ShowMainWindow(Prompts);
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        RegisterPropertyEditorProc() = FPreviousProc;
        if (FDragDrop) {
            DragDropGraphics_Finalize();
            DragDropFormats_Finalize();
            DragDrop_Finalize();
        }
        if (!HasWineModules()) return;
        koAtelierBitmap_Finalize();
        koBitmapEditorToolSelectWand_Finalize();
        koBitmapEditorToolSelect_Finalize();
        koBitmapEditorToolFloodFill_Finalize();
        koBitmapEditorToolCircle_Finalize();
        koBitmapEditorToolLine_Finalize();
        koBitmapEditorActionUndo_Finalize();
        koBitmapEditorToolEraser_Finalize();
        koBitmapEditorToolPen_Finalize();
        FinalizeResourceKinds();
    }
    TFrameAtelier* Frame() const { return Form->FrameAtelier(); }
    // The first icon image of the given depth, at least MinWidth wide, of the module open in the window.
    TIconResourceItem* Icon(int Depth = 4, int MinWidth = 1) const
    {
        TResourceItemList* items = Frame()->ResourceModule()->Items();
        for (int i = 0; i < items->Count(); ++i)
            if (auto* icon = qobject_cast<TIconResourceItem*>(items->Items(i));
                icon && icon->ColorDepth() == Depth && icon->Width() >= MinWidth)
                return icon;
        return nullptr;
    }
    TBitmapEditor* Open(TIconResourceItem* Icon)
    {
        IResourceItemEditorPtr opened = EditInWindow(*Form, Icon);
        auto* frame = opened ? dynamic_cast<TFrameAtelierBitmap*>(opened->GetControl()) : nullptr;
        EXPECT_NE(frame, nullptr);
        return frame ? frame->Editor() : nullptr;
    }
    void Click(TBitmapEditor* Editor, QPoint At)
    {
        QWindow* window = Form->windowHandle();
        QTest::mousePress(window, Qt::LeftButton, {}, this->At(Editor, At.x(), At.y()));
        QTest::mouseRelease(window, Qt::LeftButton, {}, this->At(Editor, At.x(), At.y()));
        Settle();
    }
    // The colour of every pixel, or clNone where the mask leaves it transparent.
    static TImageBits Pixels(TIconResourceItem* Icon)
    {
        std::unique_ptr<TBitmap> colour, mask, inverse;
        Icon->GetBitmaps(colour, mask, inverse);
        TImageBits bits;
        for (int y = 0; y < colour->Height(); ++y)
            for (int x = 0; x < colour->Width(); ++x) {
                const bool visible = !mask || ((mask->ScanLine(y)[x >> 3] >> (7 - (x & 7))) & 1);
                bits.push_back(visible ? colour->Pixel(x, y) : clNone);
            }
        return bits;
    }
    // Where the centre of an image pixel shows, in the window's coordinates.
    QPoint At(TBitmapEditor* Editor, int X, int Y) const
    {
        QAbstractScrollArea* view = Editor->Image();
        // The middle of the pixel's square: its corner and the next one's, halved.
        const QPoint corner = Editor->Image()->BitmapToControl(QPoint(X, Y));
        const QPoint next = Editor->Image()->BitmapToControl(QPoint(X + 1, Y + 1));
        const QPoint local = (corner + next) / 2;
        return Form->mapFromGlobal(view->viewport()->mapToGlobal(local));
    }
    void Stroke(TBitmapEditor* Editor, QPoint From, QPoint To, Qt::MouseButton Button = Qt::LeftButton)
    {
        QWindow* window = Form->windowHandle();
        QTest::mousePress(window, Button, {}, At(Editor, From.x(), From.y()));
        QTest::mouseMove(window, At(Editor, To.x(), To.y()));
        QTest::mouseRelease(window, Button, {}, At(Editor, To.x(), To.y()));
        Settle();
    }

    // Pictures dropped on editors opened from now on reach them.
    void UseDragDrop()
    {
        DragDrop_Initialize();
        DragDropFormats_Initialize();
        DragDropGraphics_Initialize();
        FDragDrop = true;
    }

    QTemporaryDir Dir;
    TRegisterPropertyEditorProc FPreviousProc;
    bool FDragDrop = false;
    QString ModuleFile;
    TMainWindowUnits Units;
    std::unique_ptr<TFormMain> Form;
    TScriptedPrompts* Prompts = nullptr;
};

} // namespace

namespace BitmapEditorWindowTest {

// Counts the times a file named Name is made or renamed into Folder, from start to the call of Replaced.
class TReplacements {
public:
    TReplacements(const QString& Folder, const QString& Name) : FName(Name), FWatch(inotify_init1(IN_NONBLOCK))
    {
        EXPECT_GE(FWatch, 0);
        EXPECT_GE(inotify_add_watch(FWatch, QFile::encodeName(Folder).constData(), IN_MOVED_TO | IN_CREATE), 0);
    }
    ~TReplacements() { close(FWatch); }
    int Replaced()
    {
        alignas(inotify_event) char events[64 * 1024];
        for (ssize_t n; (n = read(FWatch, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if (event->len > 0 && QString::fromLocal8Bit(event->name) == FName) ++FCount;
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        return FCount;
    }

private:
    QString FName;
    int FWatch;
    int FCount = 0;
};

// The program's settings on File for the test's span: the service the program starts with, the window's
// kept sections opened again on it; what was there before comes back at the end.
class TSettingsOnFile {
public:
    explicit TSettingsOnFile(const QString& File)
        : FPreviousFile(SetRegistryFileName(File)), FPreviousFactory(ConfigurationServiceFactory()),
          FPreviousRootKey(ConfigurationServiceRootKey()), FPreviousRoot(ConfigurationServiceRoot())
    {
        koConfigurationService_Initialize();
        SetConfigurationServiceRoot({}, QStringLiteral("\\Software\\Kestovar\\Atelier\\"));
        Reopen();
    }
    ~TSettingsOnFile()
    {
        Reopen();
        SetConfigurationServiceFactory(FPreviousFactory);
        SetConfigurationServiceRoot(FPreviousRootKey, FPreviousRoot);
        SetRegistryFileName(FPreviousFile);
    }

private:
    // The kept sections go with the list of editors: the list is made again with the bitmap editor in it.
    static void Reopen()
    {
        koAtelier_Finalize();
        koAtelierBitmap_Initialize();
    }

    QString FPreviousFile;
    TConfigurationServiceFactoryClass FPreviousFactory;
    TConfigurationRootKey FPreviousRootKey;
    QString FPreviousRoot;
};

} // namespace BitmapEditorWindowTest

// Each choice of an item saves its editor's settings as it goes: unchanged, they leave the settings file as
// it is (no write, no rename on the window's thread); a setting the user changed is in the file after the
// next choice.
TEST_F(BitmapEditorWindow, ChoosingItemsAgainLeavesTheSettingsFileAlone)
{
    const QString file = Dir.filePath(QStringLiteral("registry.json"));
    const BitmapEditorWindowTest::TSettingsOnFile settingsOnFile(file);
    Form->LoadFile(ModuleFile);
    Settle();
    std::vector<TIconResourceItem*> icons;
    TResourceItemList* items = Frame()->ResourceModule()->Items();
    for (int i = 0; i < items->Count() && icons.size() < 2; ++i)
        if (auto* icon = qobject_cast<TIconResourceItem*>(items->Items(i)); icon && icon->ColorDepth() == 4) icons.push_back(icon);
    ASSERT_EQ(icons.size(), 2u);
    TBitmapEditor* editor = Open(icons[0]);
    ASSERT_NE(editor, nullptr);
    Open(icons[1]); // the first save of the editor's settings
    ASSERT_TRUE(QFile::exists(file));
    {
        BitmapEditorWindowTest::TReplacements replacements(Dir.path(), QStringLiteral("registry.json"));
        for (int round = 0; round < 6; ++round) ASSERT_NE(Open(icons[round % 2]), nullptr);
        EXPECT_EQ(replacements.Replaced(), 0);
    }
    // A tool chosen is a setting changed: written at the next choice (the editor's settings, and the tool's
    // own the first time it goes).
    editor = Frame()->GetResourceItemEditor() ? dynamic_cast<TFrameAtelierBitmap*>(Frame()->GetResourceItemEditor()->GetControl())->Editor() : nullptr;
    ASSERT_NE(editor, nullptr);
    const QString path = QStringLiteral("\\Software\\Kestovar\\Atelier\\Editors\\") + QString::fromLatin1(BitmapEditorExtensionSettingsSection);
    const QString tool = editor->IdentByTool(editor->Tool().get()) == QStringLiteral("erase") ? QStringLiteral("line") : QStringLiteral("erase");
    editor->SetTool(editor->ToolByIdent(tool));
    Settle();
    {
        BitmapEditorWindowTest::TReplacements replacements(Dir.path(), QStringLiteral("registry.json"));
        Open(icons[0]);
        EXPECT_GT(replacements.Replaced(), 0);
    }
    EXPECT_EQ(TRegistryStore(file).ReadString(path, QStringLiteral("Tool")), tool);
}

TEST_F(BitmapEditorWindow, DrawEraseUndoSaveAndReadBackInterop)
{
    Form->LoadFile(ModuleFile);
    Settle();
    TIconResourceItem* icon = Icon();
    ASSERT_NE(icon, nullptr);
    IResourceItemEditorPtr opened = EditInWindow(*Form, icon);
    auto* frame = opened ? dynamic_cast<TFrameAtelierBitmap*>(opened->GetControl()) : nullptr;
    ASSERT_NE(frame, nullptr);
    TBitmapEditor* editor = frame->Editor();
    ASSERT_TRUE(editor->isVisible());
    ASSERT_EQ(editor->IdentByTool(editor->Tool().get()), QStringLiteral("pen"));
    editor->SetMagnification(4);
    Settle();

    // What the edits make: a black row from (2, 2) to (9, 2) over the picture; the erasing is undone.
    TImageBits expected = Pixels(icon);
    const int width = icon->Width();
    for (int x = 2; x <= 9; ++x) expected[size_t(2 * width + x)] = clBlack;

    Stroke(editor, {2, 2}, {9, 2});
    EXPECT_EQ(Pixels(icon), expected);
    EXPECT_EQ(editor->GetChangeAction(), QStringLiteral("Pencil"));

    editor->SetTool(editor->ToolByIdent(QStringLiteral("erase")));
    Stroke(editor, {4, 2}, {6, 2});
    EXPECT_NE(Pixels(icon), expected);

    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    ASSERT_TRUE(frame->isAncestorOf(focus)) << "the focus is in the editor after the mouse";
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(Pixels(icon), expected);

    Prompts->SaveName = ModuleFile;
    ASSERT_TRUE(Form->SaveFile(false));
    Settle();
    Form->LoadFile(ModuleFile);
    Settle();
    ASSERT_NE(Icon(), nullptr);
    EXPECT_EQ(Pixels(Icon()), expected);
}

// Line, ellipse, fill, wand and move with the mouse on a 32-bit icon image: each leaves its mark and one
// undo step, and the saved module gives back exactly the pixels the editor wrote into the item.
TEST_F(BitmapEditorWindow, ShapesFillWandAndMoveSaveAndReadBackInterop)
{
    Form->LoadFile(ModuleFile);
    Settle();
    TIconResourceItem* icon = Icon(32, 32);
    ASSERT_NE(icon, nullptr);
    TBitmapEditor* editor = Open(icon);
    ASSERT_NE(editor, nullptr);
    // Small enough that the whole image shows beside the panels.
    editor->SetMagnification(4);
    Settle();
    TBitmap32& image = editor->GetBuffer();
    auto use = [&](const char* ID) {
        editor->SetTool(editor->ToolByIdent(QString::fromLatin1(ID)));
        ASSERT_NE(editor->Tool(), nullptr) << ID;
    };
    std::vector<QString> steps;
    auto record = [&] { steps.push_back(editor->GetChangeAction()); };

    use("line");
    Stroke(editor, {1, 1}, {20, 1});
    record();
    EXPECT_EQ(image.Pixel(10, 1), 0xFF000000u) << "the line in the primary colour";

    use("circle");
    const TImageBits beforeEllipse = Pixels(icon);
    Stroke(editor, {4, 6}, {14, 16});
    record();
    EXPECT_NE(Pixels(icon), beforeEllipse);

    use("fill");
    const QPoint seed(24, 24);
    editor->SetColorPrimary(0xFFFF0000);
    Click(editor, seed);
    record();
    EXPECT_EQ(image.Pixel(seed.x(), seed.y()), 0xFFFF0000u);

    use("sel.wand");
    Click(editor, seed);
    record();
    EXPECT_TRUE(editor->GetMask()->GetHasMask());
    const QRect selected = editor->GetMask()->GetBounds(255);
    EXPECT_TRUE(selected.contains(seed));

    use("sel.move");
    Stroke(editor, seed, seed + QPoint(-3, -2));
    record();
    editor->UnfloatSelection(true);
    Settle();
    EXPECT_EQ(editor->GetMask()->GetBounds(255), selected.translated(-3, -2));
    EXPECT_EQ(steps.size(), 5u);
    for (const QString& step : steps) EXPECT_FALSE(step.isEmpty());

    const TImageBits written = Pixels(icon);
    Prompts->SaveName = ModuleFile;
    ASSERT_TRUE(Form->SaveFile(false));
    Settle();
    Form->LoadFile(ModuleFile);
    Settle();
    ASSERT_NE(Icon(32, 32), nullptr);
    EXPECT_EQ(Pixels(Icon(32, 32)), written);
}

// The polygon selection takes a corner per click while its operation stays open and closes on a double
// click.
TEST_F(BitmapEditorWindow, PolygonSelectionByClicksInterop)
{
    Form->LoadFile(ModuleFile);
    Settle();
    TIconResourceItem* icon = Icon(32, 32);
    ASSERT_NE(icon, nullptr);
    TBitmapEditor* editor = Open(icon);
    ASSERT_NE(editor, nullptr);
    editor->SetMagnification(4);
    Settle();
    editor->SetTool(editor->ToolByIdent(QStringLiteral("sel.poly")));
    ASSERT_NE(editor->Tool(), nullptr);
    Click(editor, {2, 2});
    Click(editor, {20, 2});
    EXPECT_NE(editor->ActiveTool(), nullptr) << "the polygon is still open";
    QWindow* window = Form->windowHandle();
    const QPoint last = At(editor, 2, 20);
    QTest::mouseClick(window, Qt::LeftButton, {}, last);
    QTest::mouseDClick(window, Qt::LeftButton, {}, last);
    Settle();
    EXPECT_EQ(editor->ActiveTool(), nullptr);
    ASSERT_TRUE(editor->GetMask()->GetHasMask());
    const QRect bounds = editor->GetMask()->GetBounds(255);
    EXPECT_TRUE(bounds.contains(QPoint(4, 4)));
    EXPECT_FALSE(bounds.contains(QPoint(25, 25)));
}

// A second button pressed during a pencil drag does nothing: the stroke goes on in the primary colour as
// one step, and the operation leaves no float lock behind, so a floating selection is dropped into the
// image by the next edit as ever.
TEST_F(BitmapEditorWindow, ASecondButtonDuringADragDoesNothingAndFloatingSelectionsStillDropInterop)
{
    UseDragDrop();
    Form->LoadFile(ModuleFile);
    Settle();
    TIconResourceItem* icon = Icon(32, 32);
    ASSERT_NE(icon, nullptr);
    IResourceItemEditorPtr opened = EditInWindow(*Form, icon);
    auto* frame = opened ? dynamic_cast<TFrameAtelierBitmap*>(opened->GetControl()) : nullptr;
    ASSERT_NE(frame, nullptr);
    TBitmapEditor* editor = frame->Editor();
    editor->SetMagnification(4);
    Settle();
    ASSERT_EQ(editor->IdentByTool(editor->Tool().get()), QStringLiteral("pen"));
    editor->SetColorPrimary(0xFF000000);
    editor->SetColorSecondary(0xFFFF0000);
    std::vector<QString> steps;
    struct TSteps : IBitmapEditorNotification {
        std::vector<QString>* Steps = nullptr;
        void BitmapEditorNotification(IBitmapEditor* Editor, uint8_t Kind) override
        {
            if (Kind == enCommitted) Steps->push_back(Editor->GetChangeAction());
        }
    } watch;
    watch.Steps = &steps;
    editor->Subscribe(&watch);

    QWindow* window = Form->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, At(editor, 2, 2));
    QTest::mouseMove(window, At(editor, 5, 2));
    QTest::mousePress(window, Qt::RightButton, {}, At(editor, 5, 2));
    QTest::mouseMove(window, At(editor, 7, 2));
    QTest::mouseRelease(window, Qt::RightButton, {}, At(editor, 7, 2));
    QTest::mouseMove(window, At(editor, 9, 2));
    QTest::mouseRelease(window, Qt::LeftButton, {}, At(editor, 9, 2));
    Settle();
    EXPECT_EQ(steps, std::vector<QString>{QStringLiteral("Pencil")}) << "one stroke, one step";
    for (int x = 2; x <= 9; ++x) EXPECT_EQ(editor->GetBuffer().Pixel(x, 2), 0xFF000000u) << x;

    // A block selected and moved floats; the next edit outside an operation (a picture dropped on the
    // editor) first drops it into the image, then replaces the whole image.
    editor->SetTool(editor->ToolByIdent(QStringLiteral("sel.rect")));
    Stroke(editor, {12, 12}, {20, 20});
    ASSERT_TRUE(editor->GetMask()->GetHasMask());
    editor->SetTool(editor->ToolByIdent(QStringLiteral("sel.move")));
    Stroke(editor, {15, 15}, {18, 15});
    ASSERT_TRUE(editor->GetIsFloating());
    QImage picture(icon->Width(), icon->Height(), QImage::Format_ARGB32);
    picture.fill(0xFF3366CC);
    QMimeData data;
    data.setImageData(picture);
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->PanelEditor, &enter);
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(frame->PanelEditor, &drop);
    Settle();
    editor->Unsubscribe(&watch);
    EXPECT_FALSE(editor->GetIsFloating()) << "the edit dropped the floating selection";
    int other = 0;
    for (TColor pixel : Pixels(icon))
        if (pixel != RGBColor(0x33, 0x66, 0xCC)) ++other;
    EXPECT_EQ(other, 0) << "nothing floats over the dropped picture";
}

namespace {
// The colour bytes and AND mask bits of a 32-bit DIB icon image, read from its bytes.
struct TDibBits {
    QByteArray Colour;
    std::vector<bool> Mask;
    bool operator==(const TDibBits&) const = default;
};

TDibBits DibBits(const QByteArray& Data)
{
    TDibBits bits;
    const auto u32 = [&Data](int At) { return qFromLittleEndian<quint32>(Data.constData() + At); };
    const int header = int(u32(0)), width = int(u32(4)), height = int(u32(8)) / 2;
    const int colourSize = width * height * 4, maskStride = (width + 31) / 32 * 4;
    bits.Colour = Data.mid(header, colourSize);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bits.Mask.push_back((uint8_t(Data[header + colourSize + y * maskStride + x / 8]) >> (7 - x % 8)) & 1);
    return bits;
}
} // namespace

// Wine's 32-bit icons mask pixels of partial alpha too: a pencil click changes its pixel only, its undo
// gives the image back, and the saved module holds the mask bits of the other pixels as read.
TEST_F(BitmapEditorWindow, PencilOnAThirtyTwoBitIconKeepsTheMaskOfOtherPixelsInterop)
{
    Form->LoadFile(ModuleFile);
    Settle();
    // A 32-bit DIB image whose mask is not the one its alpha would make.
    TIconResourceItem* icon = nullptr;
    TResourceItemList* items = Frame()->ResourceModule()->Items();
    for (int i = 0; i < items->Count() && !icon; ++i) {
        auto* candidate = qobject_cast<TIconResourceItem*>(items->Items(i));
        if (!candidate || candidate->ColorDepth() != 32 || candidate->Width() < 32 || candidate->Width() > 48 ||
            candidate->ResourceData().startsWith("\x89PNG"))
            continue;
        const TDibBits bits = DibBits(candidate->ResourceData());
        for (size_t p = 0; p < bits.Mask.size() && !icon; ++p)
            if (bits.Mask[p] != (bits.Colour[qsizetype(4 * p + 3)] == 0)) icon = candidate;
    }
    ASSERT_NE(icon, nullptr);
    const uint16_t name = icon->NameInteger();
    const TLanguageID language = icon->Language();
    const TDibBits before = DibBits(icon->ResourceData());
    const int width = icon->Width();
    // An opaque pixel, not black, that the pencil (black) changes.
    int target = -1;
    for (int p = 0; p < int(before.Mask.size()) && target < 0; ++p)
        if (!before.Mask[size_t(p)] && uint8_t(before.Colour[4 * p + 3]) == 255 && before.Colour.mid(4 * p, 3) != QByteArray(3, '\0'))
            target = p;
    ASSERT_GE(target, 0);
    const QPoint pixel(target % width, icon->Height() - 1 - target / width); // DIB rows go bottom-up

    TBitmapEditor* editor = Open(icon);
    ASSERT_NE(editor, nullptr);
    editor->SetMagnification(4);
    Settle();
    TDibBits expected = before;
    expected.Colour.replace(4 * target, 4, QByteArray::fromHex("000000ff"));
    Click(editor, pixel);
    EXPECT_EQ(DibBits(icon->ResourceData()).Colour.toHex(), expected.Colour.toHex());
    EXPECT_EQ(DibBits(icon->ResourceData()).Mask, expected.Mask);

    Prompts->SaveName = ModuleFile;
    ASSERT_TRUE(Form->SaveFile(false));
    Settle();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(DibBits(icon->ResourceData()), before);

    ASSERT_TRUE(Form->SaveFile(false));
    Settle();
    Form->LoadFile(ModuleFile);
    Settle();
    TCustomResourceItem* again = Frame()->ResourceModule()->Find(
        TResourceIdent::FromOrdinal(RT_ICON), TResourceIdent::FromOrdinal(name), language);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(DibBits(qobject_cast<TIconResourceItem*>(again)->ResourceData()), before);
}

// Strokes undone with Ctrl+Z back to the picture read, or to the picture last saved, give the bytes back
// and leave the image, its group and the module unmarked: closing asks nothing. A change of another
// resource keeps the module marked.
TEST_F(BitmapEditorWindow, UndoneToWhatWasReadOrSavedLeavesNothingMarkedInterop)
{
    struct TCase {
        const char* What;
        bool SaveAfterFirstStroke;
        bool OtherResourceChanged;
    } cases[] = {
        {"undone to the start", false, false},
        {"undone to the picture saved", true, false},
        {"another resource changed too", false, true},
    };
    int n = 0;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        const QString file = Dir.filePath(QStringLiteral("case%1.dll").arg(++n));
        ASSERT_TRUE(QFile::copy(ModuleFile, file));
        Form->LoadFile(file);
        Settle();
        TIconResourceItem* icon = Icon();
        ASSERT_NE(icon, nullptr);
        TCustomResourceItem* group = icon->Parent();
        ASSERT_NE(group, nullptr);
        if (c.OtherResourceChanged) {
            // An image of another icon.
            TIconResourceItem* other = nullptr;
            TResourceItemList* items = Frame()->ResourceModule()->Items();
            for (int i = 0; i < items->Count() && !other; ++i)
                if (auto* image = qobject_cast<TIconResourceItem*>(items->Items(i));
                    image && image->Parent() && image->Parent() != group && image->ColorDepth() == 8)
                    other = image;
            ASSERT_NE(other, nullptr);
            other->SetColorDepth(4);
            Settle();
        }
        TBitmapEditor* editor = Open(icon);
        ASSERT_NE(editor, nullptr);
        editor->SetMagnification(4);
        Settle();
        // What the image and its group must hold again: as read, or as saved after the first stroke.
        QByteArray iconBytes = icon->DataBytes(), groupBytes = group->DataBytes();
        Stroke(editor, {2, 2}, {9, 2});
        if (c.SaveAfterFirstStroke) {
            Prompts->SaveName = file;
            ASSERT_TRUE(Form->SaveFile(false));
            Settle();
            EXPECT_FALSE(Form->Dirty());
            iconBytes = icon->DataBytes();
            groupBytes = group->DataBytes();
        }
        editor->SetTool(editor->ToolByIdent(QStringLiteral("erase")));
        Stroke(editor, {2, 4}, {9, 4});
        EXPECT_TRUE(Form->Dirty());
        EXPECT_TRUE(icon->Modified());
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
        Settle();
        if (!c.SaveAfterFirstStroke) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
            Settle();
        }
        EXPECT_EQ(icon->DataBytes(), iconBytes);
        EXPECT_EQ(group->DataBytes(), groupBytes);
        EXPECT_FALSE(icon->Modified());
        EXPECT_FALSE(group->Modified());
        EXPECT_EQ(Frame()->FindItemNode(group)->StateIndex(), 0) << "the tree marks it changed";
        EXPECT_EQ(Frame()->ResourceModule()->Modified(), c.OtherResourceChanged);
        EXPECT_EQ(Form->Dirty(), c.OtherResourceChanged);
        Prompts->Asked.clear();
        Prompts->Answers = {IMainFormPrompts::paNo};
        EXPECT_TRUE(Form->CheckSave());
        EXPECT_EQ(Prompts->Asked.size(), c.OtherResourceChanged ? 1 : 0) << Prompts->Asked.join('\n').toStdString();
    }
}

// Width and Height typed in the Properties pane of an icon image change its size: the image is
// marked, Ctrl+S writes the new size, and the module read back holds it.
TEST_F(BitmapEditorWindow, SizeTypedInThePropertiesPaneIsAppliedAndSavedInterop)
{
    Form->LoadFile(ModuleFile);
    Settle();
    TIconResourceItem* icon = Icon(32, 32);
    ASSERT_NE(icon, nullptr);
    const TResourceIdent name = icon->Name();
    const uint16_t language = icon->Language();
    ASSERT_NE(Open(icon), nullptr);
    TRunTimeObjectInspector* pane = Form->FramePropertyInspector()->Inspector();
    const auto type = [&](const QString& row, const QString& text) {
        const int index = pane->RowOf(row);
        ASSERT_GE(index, 0) << row.toStdString();
        pane->MakeVisible(index);
        QTest::mouseClick(Form->windowHandle(), Qt::LeftButton, {},
                          Form->mapFromGlobal(pane->viewport()->mapToGlobal(pane->ValueRect(index).center())));
        Settle();
        ASSERT_EQ(QApplication::focusWidget(), pane->Editor());
        pane->Editor()->selectAll();
        for (QChar c : text) QTest::keyClick(Form->windowHandle(), c.toLatin1());
        QTest::keyClick(Form->windowHandle(), Qt::Key_Return);
        Settle();
    };
    struct TCase {
        const char* Row;
        const char* Typed;
        QSize Expected;
    } cases[] = {
        {"Width", "24", QSize(24, icon->Height())},
        {"Height", "20", QSize(24, 20)},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Row);
        type(QString::fromLatin1(c.Row), QString::fromLatin1(c.Typed));
        EXPECT_EQ(QSize(icon->Width(), icon->Height()), c.Expected);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_TRUE(Form->Dirty());
        EXPECT_EQ(pane->Editor()->text(), QString::fromLatin1(c.Typed));
    }
    QTest::keyClick(Form->windowHandle(), Qt::Key_S, Qt::ControlModifier);
    Settle();
    EXPECT_FALSE(Form->Dirty());
    Form->LoadFile(ModuleFile);
    Settle();
    auto* reread = qobject_cast<TIconResourceItem*>(Frame()->ResourceModule()->Find(TResourceIdent::FromOrdinal(3), name, language));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(QSize(reread->Width(), reread->Height()), QSize(24, 20));
}

namespace {

// An 8 x 8 red GIF (a palette of red and black), to be put under the type named GIF in a RES file as a
// resource compiler writes it.
const QByteArray& RedGif()
{
    static const QByteArray gif = QByteArray::fromHex(
        "47494638396108000800f00000ff000000000021f90400000000002c0000000008000800000207848fa9cbed5d00003b");
    return gif;
}

// A RES file of one resource of a type named by three letters ("GIF", "PNG"), or of an ordinal type.
bool WriteRes(const QString& File, const char* Type, const QByteArray& Data, uint16_t OrdinalType = 0)
{
    QByteArray res;
    QDataStream out(&res, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(0) << quint32(32) << quint16(0xFFFF) << quint16(0) << quint16(0xFFFF) << quint16(0) << quint32(0)
        << quint16(0) << quint16(0) << quint32(0) << quint32(0);
    // The type's name in UTF-16 with its terminator: the header is 36 bytes, a multiple of 4.
    if (OrdinalType)
        out << quint32(Data.size()) << quint32(32) << quint16(0xFFFF) << quint16(OrdinalType);
    else
        out << quint32(Data.size()) << quint32(36) << quint16(Type[0]) << quint16(Type[1]) << quint16(Type[2]) << quint16(0);
    out << quint16(0xFFFF) << quint16(1) << quint32(0) << quint16(0x1030) << quint16(0x409) << quint32(0) << quint32(0);
    out.writeRawData(Data.constData(), int(Data.size()));
    out.writeRawData("\0\0\0", int((4 - Data.size() % 4) % 4));
    QFile written(File);
    return written.open(QIODevice::WriteOnly) && written.write(res) == res.size();
}

// The red GIF as a RES file opened in the window, and the bitmap editor opened on its first frame.
struct TGifFrameOpened {
    TGIFResourceItem* Image = nullptr;
    IResourceItemEditorPtr Opened;
    TFrameAtelierBitmap* Frame = nullptr;
};
TGifFrameOpened OpenRedGifFrame(TFormMain& Form, const QString& File)
{
    TGifFrameOpened gif;
    if (!WriteRes(File, "GIF", RedGif())) return gif;
    Form.LoadFile(File);
    Settle();
    TResourceItemList* items = Form.FrameAtelier()->ResourceModule()->Items();
    for (int i = 0; i < items->Count() && !gif.Image; ++i) gif.Image = qobject_cast<TGIFResourceItem*>(items->Items(i));
    // Its frames are made when first asked for.
    if (!gif.Image || gif.Image->FrameCount() < 1) return gif;
    gif.Opened = EditInWindow(Form, gif.Image->Frame(0));
    gif.Frame = gif.Opened ? dynamic_cast<TFrameAtelierBitmap*>(gif.Opened->GetControl()) : nullptr;
    return gif;
}

} // namespace

// A big palette PNG and a big RLE8 bitmap (as big as the module's picture budget lets it be edited), filled with
// another colour of their palette in the docked editor: the Variants pane's thumbnail comes to show the edited
// picture (not an empty glyph) once the window has written the edit into the item, and still does after Ctrl+S.
TEST_F(BitmapEditorWindow, TheVariantsThumbnailOfABigPictureShowsItsEditsInterop)
{
    koResourceViewGraphics_Initialize();
    const QRgb teal = qRgb(0, 128, 128), orange = qRgb(255, 128, 0);
    const TColorArray palette{RGBColor(0, 128, 128), RGBColor(255, 128, 0)};
    auto png = [&](int Side) {
        TPngImage image;
        image.CreateBlank(COLOR_PALETTE, 1, Side, Side);
        image.SetPalette(palette);
        TBytesStream bytes;
        image.SaveToStream(bytes);
        return bytes.Bytes();
    };
    auto rle = [&](int Side) {
        QByteArray dib(40, '\0');
        const auto put = [&](int At, uint32_t Value) { qToLittleEndian(Value, dib.data() + At); };
        put(0, 40);
        put(4, Side);
        put(8, Side);
        put(12, 1 | (8 << 16));
        put(16, 1); // BI_RLE8
        put(32, 2);
        dib.append(QByteArray::fromHex("80800000" "0080ff00"));
        // Runs of at most 255 pixels of index 0, then the end of the line.
        QByteArray row;
        for (int left = Side; left > 0; left -= 255) row.append(char(std::min(left, 255))).append('\0');
        row.append(QByteArray(2, '\0'));
        for (int y = 0; y < Side; ++y) dib.append(row);
        dib.append(QByteArray::fromHex("0001"));
        return dib;
    };
    struct TCase {
        const char* Case;
        const char* Type;
        uint16_t Ordinal;
        int Side;
        QByteArray Data;
    };
    for (const TCase& c : {TCase{"palette PNG", "PNG", 0, 1024, png(1024)}, TCase{"RLE8 bitmap", "", 2, 5792, rle(5792)}}) {
        SCOPED_TRACE(c.Case);
        const QString file = Dir.filePath(QStringLiteral("big.res"));
        QFile::remove(file);
        ASSERT_TRUE(WriteRes(file, c.Type, c.Data, c.Ordinal));
        Form->LoadFile(file);
        Settle();
        TCustomResourceItem* item = Frame()->ResourceModule()->Items()->Items(0);
        IResourceItemEditorPtr opened = EditInWindow(*Form, item);
        auto* frame = opened ? dynamic_cast<TFrameAtelierBitmap*>(opened->GetControl()) : nullptr;
        ASSERT_NE(frame, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([frame] { return !frame->Loading(); }, 120000));
        Settle();
        TBitmapEditor* editor = frame->Editor();
        ASSERT_EQ(editor->GetImageSize(), QPoint(c.Side, c.Side));
        TResourceVariantStrip* rows = Frame()->VariantStrip();
        ASSERT_TRUE(rows->isVisible());
        auto shows = [&](QRgb Colour) {
            const QImage row = PaintedFrameRow(rows, 0);
            for (int y = 0; y < row.height(); ++y)
                for (int x = 0; x < row.width(); ++x)
                    if ((row.pixel(x, y) & 0xFFFFFF) == (Colour & 0xFFFFFF)) return true;
            return false;
        };
        EXPECT_TRUE(shows(teal)) << "as read";

        editor->SetTool(editor->ToolByIdent(QStringLiteral("fill")));
        editor->SetColorPrimary(0xFF000000u | orange);
        Click(editor, {c.Side / 2, c.Side / 2});
        ASSERT_EQ(editor->GetBuffer().Pixel(c.Side / 2, c.Side / 2), 0xFF000000u | orange);
        EXPECT_TRUE(Frame()->ResourceModule()->Modified());
        EXPECT_TRUE(QTest::qWaitFor([&] { return shows(orange) && !shows(teal); }, 60000)) << "edited";

        Prompts->SaveName = file;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        Settle();
        EXPECT_FALSE(Frame()->ResourceModule()->Modified());
        EXPECT_TRUE(shows(orange)) << "saved";
    }
    koResourceViewGraphics_Finalize();
}

// A GIF's frame has no bytes of its own (its image writes it): the editor still opens on it, takes a
// stroke, and the saved module holds the stroke, read back by an independent reader.
TEST_F(BitmapEditorWindow, AGifFrameOpensTakesAStrokeAndIsSavedInterop)
{
    const QString file = Dir.filePath(QStringLiteral("gif.res"));
    const TGifFrameOpened gif = OpenRedGifFrame(*Form, file);
    ASSERT_NE(gif.Image, nullptr);
    TFrameAtelierBitmap* frame = gif.Frame;
    ASSERT_NE(frame, nullptr) << "the editor did not open on the frame";
    TBitmapEditor* editor = frame->Editor();
    ASSERT_TRUE(editor->isVisible());
    editor->SetMagnification(8);
    Settle();
    // The first colour of the palette is the primary one: the second, black, draws with the right button.
    Stroke(editor, {1, 2}, {6, 2}, Qt::RightButton);
    EXPECT_TRUE(Frame()->ResourceModule()->Modified());

    Prompts->SaveName = file;
    ASSERT_TRUE(Form->SaveFile(false));
    Settle();
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    const qsizetype start = bytes.indexOf("GIF89a");
    ASSERT_GE(start, 0);
    QImage read;
    ASSERT_TRUE(read.loadFromData(bytes.mid(start), "GIF"));
    ASSERT_EQ(read.size(), QSize(8, 8));
    for (const auto& [x, y, colour] : {std::tuple{1, 2, qRgb(0, 0, 0)}, {6, 2, qRgb(0, 0, 0)}, {3, 4, qRgb(255, 0, 0)}})
        EXPECT_EQ(read.pixel(x, y) & 0xFFFFFF, colour & 0xFFFFFF) << x << "," << y;
}

// A GIF's frame stroked then undone with the keys is its image as read again: nothing is marked (the image,
// the tree, the window), the image gives its bytes as read, and Ctrl+S writes them.
TEST_F(BitmapEditorWindow, AGifFrameUndoneToItsFramesAsReadIsUnmarkedAndSavesItsBytesInterop)
{
    const QString file = Dir.filePath(QStringLiteral("gif.res"));
    const TGifFrameOpened gif = OpenRedGifFrame(*Form, file);
    TGIFResourceItem* image = gif.Image;
    ASSERT_NE(image, nullptr);
    TFrameAtelierBitmap* frame = gif.Frame;
    ASSERT_NE(frame, nullptr);
    TBitmapEditor* editor = frame->Editor();
    editor->SetMagnification(8);
    Settle();
    for (int strokes : {1, 2}) {
        SCOPED_TRACE(testing::Message() << strokes << " strokes undone");
        for (int i = 0; i < strokes; ++i) Stroke(editor, {1, 2 + i}, {6, 2 + i}, Qt::RightButton);
        EXPECT_TRUE(image->Modified());
        EXPECT_TRUE(Form->Dirty());
        EXPECT_NE(image->DataBytes(), RedGif());
        for (int i = 0; i < strokes; ++i) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_NE(focus, nullptr);
            QTest::keyClick(focus, Qt::Key_Z, Qt::ControlModifier);
            Settle();
        }
        EXPECT_FALSE(image->Modified());
        EXPECT_FALSE(image->Items()->Items(0)->Modified());
        EXPECT_FALSE(Frame()->ResourceModule()->Modified());
        EXPECT_FALSE(Form->Dirty());
        EXPECT_EQ(Frame()->FindItemNode(image)->StateIndex(), 0) << "the tree marks it changed";
        EXPECT_EQ(image->DataBytes(), RedGif());
        EXPECT_EQ(image->Size(), RedGif().size());
        Prompts->SaveName = file;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        Settle();
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        // The second record (after the empty one) holds the GIF as read, its size as read.
        ASSERT_GE(bytes.size(), 64);
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + 32), quint32(RedGif().size()));
        EXPECT_EQ(bytes.mid(bytes.indexOf("GIF89a"), RedGif().size()), RedGif());
    }
    // The frame as read still takes strokes: its pixels are the ones read.
    Stroke(editor, {1, 5}, {6, 5}, Qt::RightButton);
    EXPECT_TRUE(Form->Dirty());
    QImage read;
    ASSERT_TRUE(read.loadFromData(image->DataBytes(), "GIF"));
    for (const auto& [x, y, colour] : {std::tuple{1, 5, qRgb(0, 0, 0)}, {1, 2, qRgb(255, 0, 0)}, {6, 3, qRgb(255, 0, 0)}})
        EXPECT_EQ(read.pixel(x, y) & 0xFFFFFF, colour & 0xFFFFFF) << x << "," << y;
}
