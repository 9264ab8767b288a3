// The bitmap editor frame: an item's image (colour, mask, inverse mask, palette, hot spot) goes into the
// editor as 32 bits with alpha and comes back in the item's own depth, palette and masks.
#include "editors/koAtelierBitmap.h"

#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorExtension.h"
#include "bitmapeditor/koBitmapEditorLayerList.h"
#include "bitmapeditor/koBitmapEditorTool.h"
#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmaptools/actions/koBitmapEditorActionColor.h"
#include "bitmaptools/actions/koBitmapEditorActionColorInvert.h"
#include "bitmaptools/actions/koBitmapEditorActionTransform.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "bitmaptools/prompts/koBitmapEditorPromptValue.h"
#include "bitmaptools/tools/koBitmapEditorToolHotSpot.h"
#include "bitmaptools/tools/koBitmapEditorToolPen.h"
#include "bitmaptools/tools/koBitmapEditorToolSelect.h"
#include "shell/koUndoService.h"
#include "dragdrop/DragDrop.h"
#include "dragdrop/DragDropFormats.h"
#include "dragdrop/DragDropGraphics.h"
#include "dragdrop/DragDropText.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemGIF.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemPNG.h"
#include "model/koResourceModuleRes.h"
#include "platform/PngImage.h"
#include "../platform/GifTestSupport.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/PictureBudget.h"
#include "platform/AnswerWhileBusy.h"
#include "platform/BinaryReader.h"
#include "platform/MappedFiles.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"
#include "platform/WineModules.h"

#include <QAbstractScrollArea>
#include <QBuffer>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QFile>
#include <QMainWindow>
#include <QMenu>
#include <QThread>
#include <QMimeData>
#include <QScrollBar>
#include <QSpinBox>
#include <QPushButton>
#include <QTest>
#include <QtEndian>
#include <QTemporaryDir>
#include <QStandardPaths>
#include <QProcess>
#include <QTimer>
#include <QVariantMap>
#include <QToolBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <cstring>
#include <sys/resource.h>
#include <iostream>

namespace bitmap_editor_frame_test {

bool Bit(const TBitmap& Mask, int X, int Y) { return (Mask.ScanLine(Y)[X >> 3] >> (7 - (X & 7))) & 1; }

void SetBit(TBitmap& Mask, int X, int Y)
{
    Mask.ScanLine(Y)[X >> 3] |= uint8_t(0x80 >> (X & 7));
}

TBitmap Mask(int Width, int Height)
{
    TBitmap mask(Width, Height, pf1bit);
    for (int y = 0; y < Height; ++y) std::memset(mask.ScanLine(y), 0, size_t(mask.RowSize()));
    return mask;
}

struct TImage {
    std::unique_ptr<TBitmap> Colour, Visible, Inverse;
};

TImage ImageOf(TCustomResourceItem* Item)
{
    TImage image;
    dynamic_cast<IGraphicTransparentResourceItem&>(*Item).GetBitmaps(image.Colour, image.Visible, image.Inverse);
    return image;
}

class BitmapEditorFrame : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeResourceKinds();
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koAtelierBitmap_Initialize();
        FPreviousConfiguration = SetConfigurationServiceFactory(TDummyConfigurationServiceFactory::ClassInfo());
    }
    void TearDown() override
    {
        Frame.reset();
        koAtelierBitmap_Finalize();
        SetBitmapEditorExtensionSettings(nullptr);
        koAtelier_Finalize();
        SetConfigurationServiceFactory(FPreviousConfiguration);
        FinalizeResourceKinds();
    }
    template <typename T>
    T* Add(const QByteArray& Data = {})
    {
        auto* item = new T(TResourceIdent::FromOrdinal(uint16_t(++Names)));
        Module.Items()->Add(item);
        if (!Data.isEmpty()) {
            // As a reader leaves it: the bytes read kept, what a change back to them is judged by.
            TBytesStream data(Data);
            item->LockUpdate();
            item->LoadFromStream(data, data.Size());
            item->UnlockUpdate();
            item->KeepLoadedData(Data);
            item->AfterLoad();
        }
        return item;
    }
    TBitmapEditor* Open(TCustomResourceItem* Item)
    {
        Frame = std::make_unique<TFrameAtelierBitmap>();
        Frame->resize(300, 300);
        Frame->show();
        Frame->SetResourceItem(Item);
        return Frame->Editor();
    }
    // The frame's window active, as a person finds it before typing.
    void Activate()
    {
        Frame->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Frame.get()));
    }
    // Where the centre of an image pixel shows, in the frame window's coordinates.
    QPoint At(TBitmapEditor* Editor, int X, int Y) const
    {
        const QPoint corner = Editor->Image()->BitmapToControl(QPoint(X, Y));
        const QPoint next = Editor->Image()->BitmapToControl(QPoint(X + 1, Y + 1));
        return Frame->mapFromGlobal(Editor->Image()->viewport()->mapToGlobal((corner + next) / 2));
    }
    // A pen stroke from one image pixel to another, pressed, moved and released through the frame window's handle.
    void Stroke(TBitmapEditor* Editor, QPoint From, QPoint To)
    {
        QTest::mousePress(Frame->windowHandle(), Qt::LeftButton, {}, At(Editor, From.x(), From.y()));
        QTest::mouseMove(Frame->windowHandle(), At(Editor, To.x(), To.y()));
        QTest::mouseRelease(Frame->windowHandle(), Qt::LeftButton, {}, At(Editor, To.x(), To.y()));
        QCoreApplication::processEvents();
    }
    // A click on an image pixel, through the frame window's handle.
    void Click(TBitmapEditor* Editor, int X, int Y)
    {
        QTest::mouseClick(Frame->windowHandle(), Qt::LeftButton, {}, At(Editor, X, Y));
        QCoreApplication::processEvents();
    }
    // Keys go where the focus is.
    static void Key(int Key, Qt::KeyboardModifiers Modifiers)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, Qt::Key(Key), Modifiers);
    }
    // A committed edit of one pixel, as a tool would make it.
    static void Paint(TBitmapEditor* Editor, int X, int Y, TColor32 Color)
    {
        Editor->BeginUpdate();
        Editor->GetBuffer().SetPixel(X, Y, Color);
        Editor->Changed(QStringLiteral("Paint"));
        Editor->EndUpdate(true);
    }

    TResourceModule Module;
    std::unique_ptr<TFrameAtelierBitmap> Frame;
    int Names = 0;
    TConfigurationServiceFactoryClass FPreviousConfiguration = nullptr;
};


TEST_F(BitmapEditorFrame, FourBitIconsKeepPaletteAndMaskAndBlackUnderTransparency)
{
    auto* icon = Add<TIconResourceItem>();
    TBitmap colour(16, 16, pf4bit); // the 16 VGA colours
    TBitmap visible = Mask(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            colour.SetPixelIndex(x, y, (x + y) % 16);
            if (x < 8) SetBit(visible, x, y);
        }
    icon->SetBitmaps(colour, &visible, nullptr);
    const TColorArray palette = ImageOf(icon).Colour->Palette();

    TBitmapEditor* editor = Open(icon);
    EXPECT_EQ(Frame->Transparency(), rtmMask);
    EXPECT_EQ(editor->GetBuffer().Pixel(3, 3) >> 24, 0xFFu);
    EXPECT_EQ(editor->GetBuffer().Pixel(12, 3) >> 24, 0u);
    // Opaque red (a palette colour) on a transparent pixel; the editor's pixel (1, 1) cleared to transparent.
    Paint(editor, 12, 3, 0xFFFF0000);
    Paint(editor, 1, 1, 0x00000000);

    const TImage saved = ImageOf(icon);
    ASSERT_TRUE(saved.Colour && saved.Visible);
    EXPECT_EQ(saved.Colour->BitCount(), 4);
    EXPECT_EQ(saved.Colour->Palette(), palette);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const bool opaque = (x < 8 && !(x == 1 && y == 1)) || (x == 12 && y == 3);
            EXPECT_EQ(Bit(*saved.Visible, x, y), opaque) << x << "," << y;
            if (!opaque) {
                EXPECT_EQ(saved.Colour->Pixel(x, y), clBlack) << x << "," << y;
            } else if (!(x == 12 && y == 3)) {
                EXPECT_EQ(saved.Colour->PixelIndex(x, y), (x + y) % 16) << x << "," << y;
            }
        }
    EXPECT_EQ(saved.Colour->Pixel(12, 3), RGBColor(255, 0, 0));
}

TEST_F(BitmapEditorFrame, CursorInversePixelsShowInTheirColourAndGoBackOnlyWhileThey)
{
    auto* cursor = Add<TCursorResourceItem>();
    TBitmap colour(8, 8, pf4bit);
    TBitmap visible = Mask(8, 8), inverse = Mask(8, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) SetBit(visible, x, y);
    SetBit(inverse, 2, 2);
    SetBit(inverse, 5, 5);
    cursor->SetBitmaps(colour, &visible, &inverse);
    if (!ImageOf(cursor).Inverse) GTEST_SKIP() << "the cursor kind keeps no inverse mask here";

    TBitmapEditor* editor = Open(cursor);
    EXPECT_EQ(editor->GetBuffer().Pixel(2, 2), 0xFFD2FFD2u);
    Paint(editor, 5, 5, 0xFF000000);
    const TImage saved = ImageOf(cursor);
    ASSERT_TRUE(saved.Inverse);
    EXPECT_TRUE(Bit(*saved.Inverse, 2, 2));
    EXPECT_FALSE(Bit(*saved.Inverse, 5, 5));
    EXPECT_FALSE(Bit(*saved.Inverse, 0, 0));
}

TEST_F(BitmapEditorFrame, RawBitmapDataIsWrittenWithoutTheFileHeader)
{
    TBitmap source(3, 2, pf24bit);
    source.Fill(RGBColor(10, 20, 30));
    const QByteArray dib = source.SaveToDIB();
    auto* raw = Add<TResourceItemGeneric>(dib);
    raw->SetResourceType(TResourceIdent::FromOrdinal(RT_BITMAP));
    ASSERT_TRUE(TBitmapResourceItemEditorFactory::ClassInfo()->Handles(raw->ResourceType(), TResourceIdent(), nullptr));
    TBitmapEditor* editor = Open(raw);
    EXPECT_EQ(editor->GetBuffer().Pixel(2, 1), 0xFF0A141Eu);
    Paint(editor, 0, 0, 0xFF0000FF);
    const QByteArray saved = raw->DataBytes();
    ASSERT_GE(saved.size(), 40);
    EXPECT_EQ(uint8_t(saved[0]), 40) << "a DIB header, not \"BM\"";
    const auto back = TCustomBitmapResourceItem::ItemToBitmap(raw);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->Pixel(0, 0), RGBColor(0, 0, 255));
    EXPECT_EQ(back->Pixel(2, 1), RGBColor(10, 20, 30));
}

TEST_F(BitmapEditorFrame, ChangesMadeElsewhereReloadWithoutRefittingTheZoom)
{
    auto* bitmap = Add<TBitmapResourceItem>();
    TBitmap picture(8, 8, pf24bit);
    picture.Fill(clWhite);
    bitmap->SetBitmaps(picture, nullptr, nullptr);
    TBitmapEditor* editor = Open(bitmap);
    editor->SetMagnification(4);
    picture.SetPixel(1, 1, clBlack);
    bitmap->SetBitmaps(picture, nullptr, nullptr);
    EXPECT_EQ(editor->GetBuffer().Pixel(1, 1), 0xFF000000u);
    EXPECT_EQ(editor->GetMagnification(), 4.0f);
    // The frame's own write is not read back into the editor.
    Paint(editor, 2, 2, 0xFF00FF00);
    EXPECT_EQ(editor->GetBuffer().Pixel(2, 2), 0xFF00FF00u);
    EXPECT_EQ(editor->GetMagnification(), 4.0f);
}

TEST_F(BitmapEditorFrame, OnlyImagesWithPixelsAreOffered)
{
    auto* empty = Add<TBitmapResourceItem>();
    EXPECT_FALSE(TBitmapResourceItemEditorFactory::ClassInfo()->Handles(empty));
    auto* bitmap = Add<TBitmapResourceItem>();
    bitmap->SetBitmaps(TBitmap(1, 1, pf24bit), nullptr, nullptr);
    EXPECT_TRUE(TBitmapResourceItemEditorFactory::ClassInfo()->Handles(bitmap));
}

// Every bitmap, icon and cursor image of wine's modules goes through the frame and back: a committed
// change that alters no pixel leaves the item's depth, palette colours, masks and visible pixels as they were.
TEST_F(BitmapEditorFrame, WineImagesComeBackThroughTheFrameInterop)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine64 is not installed";
    const QStringList modules{"shell32.dll", "user32.dll", "comctl32.dll"};
    int images = 0;
    for (const auto& [module, r] : WineResources({RT_BITMAP, RT_ICON, RT_CURSOR})) {
        if (!modules.contains(module)) continue;
        TCustomResourceItem* item;
        const uint16_t type = r.Type[1].unicode();
        if (type == RT_BITMAP)
            item = Add<TBitmapResourceItem>(r.Data);
        else if (type == RT_ICON)
            item = Add<TIconResourceItem>(r.Data);
        else
            item = Add<TCursorResourceItem>(r.Data);
        const TImage before = ImageOf(item);
        if (!before.Colour || before.Colour->Empty()) continue;
        ++images;
        const QByteArray read = item->DataBytes();
        TBitmapEditor* editor = Open(item);
        EXPECT_EQ(item->DataBytes(), read) << "opening alone writes nothing back";
        editor->Changed(QStringLiteral("Touch"));
        const TImage after = ImageOf(item);
        const std::string where = module.toStdString() + " " + QString(r.Name).toStdString();
        ASSERT_TRUE(after.Colour) << where;
        EXPECT_EQ(after.Colour->BitCount(), before.Colour->BitCount()) << where;
        const QImage beforePixels = before.Colour->ToQImage(), afterPixels = after.Colour->ToQImage();
        int wrong = 0;
        for (int y = 0; y < before.Colour->Height(); ++y)
            for (int x = 0; x < before.Colour->Width(); ++x) {
                const bool visible = !before.Visible || Bit(*before.Visible, x, y);
                if (before.Visible && after.Visible && Bit(*after.Visible, x, y) != visible) ++wrong;
                if (before.Inverse && after.Inverse && Bit(*before.Inverse, x, y) != Bit(*after.Inverse, x, y)) ++wrong;
                if (!visible) continue;
                if (before.Colour->BitCount() == 32) {
                    const QRgb a = beforePixels.pixel(x, y), b = afterPixels.pixel(x, y);
                    if (qAlpha(a) != 0 && a != b) ++wrong;
                } else if (before.Colour->Pixel(x, y) != after.Colour->Pixel(x, y)) {
                    ++wrong;
                }
            }
        EXPECT_EQ(wrong, 0) << where << " at " << before.Colour->BitCount() << " bits";
        Frame.reset();
    }
    std::cout << images << " images\n";
    EXPECT_GT(images, 50);
}


class TFrameTool : public TCustomBitmapEditorTool {
    BITMAP_EDITOR_TOOL_CLASS(TFrameTool, TCustomBitmapEditorTool)
public:
    using TCustomBitmapEditorTool::TCustomBitmapEditorTool;
    QString GetCaption() override { return QStringLiteral("Frame tool"); }
};

class TOtherFrameTool : public TCustomBitmapEditorTool {
    BITMAP_EDITOR_TOOL_CLASS(TOtherFrameTool, TCustomBitmapEditorTool)
public:
    using TCustomBitmapEditorTool::TCustomBitmapEditorTool;
    QString GetCaption() override { return QStringLiteral("Other tool"); }
};


// The tool bar is made from the registry: a group button per category with its tools in a menu (the
// first shown), loose tools after the groups; choosing from a menu or from the editor checks the button.
TEST_F(BitmapEditorFrame, TheToolBarFollowsTheRegistryAndTheEditor)
{
    TBitmapEditorToolFactory pen(TFrameTool::ClassInfo(), QStringLiteral("pen"), QStringLiteral("paint"), 0);
    TBitmapEditorToolFactory line(TOtherFrameTool::ClassInfo(), QStringLiteral("line"), QStringLiteral("paint"), 1);
    TBitmapEditorToolFactory loose(TOtherFrameTool::ClassInfo(), QStringLiteral("loose"), QString(), 0);
    auto* bitmap = Add<TBitmapResourceItem>();
    bitmap->SetBitmaps(TBitmap(4, 4, pf24bit), nullptr, nullptr);
    TBitmapEditor* editor = Open(bitmap);

    const auto buttons = Frame->ToolBarTools->findChildren<TToolGroupButton*>();
    ASSERT_EQ(buttons.size(), 2);
    TToolAction* group = static_cast<TToolAction*>(buttons[0]->defaultAction());
    ASSERT_TRUE(buttons[0]->menu());
    EXPECT_EQ(buttons[0]->menu()->actions().size(), 2);
    EXPECT_EQ(group->text(), QStringLiteral("Frame tool"));
    EXPECT_EQ(editor->IdentByTool(editor->Tool().get()), QStringLiteral("pen")) << "the pen is the first tool";
    EXPECT_TRUE(group->isChecked());

    buttons[0]->menu()->actions()[1]->trigger();
    EXPECT_EQ(group->text(), QStringLiteral("Other tool"));
    EXPECT_EQ(editor->IdentByTool(editor->Tool().get()), QStringLiteral("line"));

    editor->SetTool(editor->ToolByIdent(QStringLiteral("loose")));
    EXPECT_TRUE(buttons[1]->defaultAction()->isChecked());
    EXPECT_FALSE(group->isChecked());
    group->trigger();
    EXPECT_EQ(editor->IdentByTool(editor->Tool().get()), QStringLiteral("line")) << "the group keeps the tool last chosen";
}

// A group button draws its own menu corner. Its painting once took the menu away and back, which asks
// for a new layout and another paint: a shown tool bar repainted for as long as it was shown and kept the
// program busy.
TEST_F(BitmapEditorFrame, TheToolBarComesToRestAndKeepsItsMenuCorner)
{
    TBitmapEditorToolFactory pen(TFrameTool::ClassInfo(), QStringLiteral("pen"), QStringLiteral("paint"), 0);
    TBitmapEditorToolFactory line(TOtherFrameTool::ClassInfo(), QStringLiteral("line"), QStringLiteral("paint"), 1);
    auto* bitmap = Add<TBitmapResourceItem>();
    bitmap->SetBitmaps(TBitmap(4, 4, pf24bit), nullptr, nullptr);
    Open(bitmap);
    const auto buttons = Frame->ToolBarTools->findChildren<TToolGroupButton*>();
    ASSERT_FALSE(buttons.isEmpty());
    TToolGroupButton* group = buttons[0];
    ASSERT_TRUE(group->menu());
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();

    struct TCounter : QObject {
        int Count = 0;
        bool eventFilter(QObject*, QEvent* Event) override
        {
            if (Event->type() == QEvent::Paint || Event->type() == QEvent::LayoutRequest) ++Count;
            return false;
        }
    } events;
    group->installEventFilter(&events);
    Frame->ToolBarTools->installEventFilter(&events);
    for (int i = 0; i < 8; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(events.Count, 0) << "paints and layouts after the tool bar was drawn";

    const QImage shot = group->grab().toImage();
    const QColor corner = shot.pixelColor(shot.width() - 3, shot.height() - 3);
    const QColor highlight = group->palette().color(QPalette::Highlight);
    EXPECT_TRUE(corner == highlight || corner == highlight.darker(133)) << corner.name().toStdString();
}

TEST_F(BitmapEditorFrame, SettingsKeepToolGridBackdropAndColoursButNotAPalettesColours)
{
    TBitmapEditorToolFactory pen(TFrameTool::ClassInfo(), QStringLiteral("pen"), QStringLiteral("paint"), 0);
    TBitmapEditorToolFactory line(TOtherFrameTool::ClassInfo(), QStringLiteral("line"), QStringLiteral("paint"), 1);
    auto* bitmap = Add<TBitmapResourceItem>();
    bitmap->SetBitmaps(TBitmap(4, 4, pf24bit), nullptr, nullptr);
    TBitmapEditor* editor = Open(bitmap);
    editor->SetTool(editor->ToolByIdent(QStringLiteral("line")));
    editor->SetGrid(false);
    editor->SetBackgroundColor(bcDark);
    Frame->SetColorPrimary(0xFF123456);
    ISettings* settings = nullptr;
    QString key;
    ASSERT_TRUE(Frame->GetSettings(settings, key));
    EXPECT_EQ(key, QStringLiteral("Bitmap"));
    ASSERT_TRUE(settings->UpdateSettings());

    auto* other = Add<TBitmapResourceItem>();
    other->SetBitmaps(TBitmap(4, 4, pf24bit), nullptr, nullptr);
    TFrameAtelierBitmap second;
    second.SetResourceItem(other);
    ISettings* target = nullptr;
    second.GetSettings(target, key);
    for (const char* name : {"Valid", "Tool", "ColorPrimary", "ColorSecondary", "Grid", "Backdrop"})
        target->GetSettingsObject()->setProperty(name, settings->GetSettingsObject()->property(name));
    ASSERT_TRUE(target->ApplySettings());
    EXPECT_EQ(second.Editor()->IdentByTool(second.Editor()->Tool().get()), QStringLiteral("line"));
    EXPECT_FALSE(second.Editor()->GetGrid());
    EXPECT_EQ(second.Editor()->GetBackgroundColor(), bcDark);
    EXPECT_EQ(second.ColorPrimary(), 0xFF123456u);
    EXPECT_EQ(second.Editor()->GetColorPrimary(), 0xFF123456u);
}

// The keys reach the frame where a click leaves the focus: on the view inside the editor.
TEST_F(BitmapEditorFrame, CtrlZeroFitsAndCtrlAltZeroShowsActualSizeWhereAClickLeavesTheFocus)
{
    auto* bitmap = Add<TBitmapResourceItem>();
    bitmap->SetBitmaps(TBitmap(8, 8, pf24bit), nullptr, nullptr);
    TBitmapEditor* editor = Open(bitmap);
    Activate();
    editor->SetMagnification(4);
    Click(editor, 3, 3);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(editor->isAncestorOf(focus)) << "the click focuses the view inside the editor";
    Key(Qt::Key_0, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(editor->GetMagnification(), 1.0f);
    Key(Qt::Key_0, Qt::ControlModifier);
    EXPECT_LT(editor->GetMagnification(), 0.0f) << "fit mode";
}

// Fitting leaves the image and its margin inside the view at every width: no scroll bar of a pixel.
TEST_F(BitmapEditorFrame, FitModeShowsNoScrollBarAtAnyViewWidth)
{
    for (const QSize size : {QSize(8, 8), QSize(13, 7), QSize(48, 32)}) {
        auto* bitmap = Add<TBitmapResourceItem>();
        bitmap->SetBitmaps(TBitmap(size.width(), size.height(), pf24bit), nullptr, nullptr);
        TBitmapEditor* editor = Open(bitmap);
        Activate();
        Click(editor, 0, 0);
        std::vector<int> scrolled; // frame widths at which a scroll bar showed
        for (int width = 420; width <= 620; ++width) {
            Frame->resize(width, 300);
            QCoreApplication::processEvents();
            Key(Qt::Key_0, Qt::ControlModifier);
            ASSERT_LT(editor->GetMagnification(), 0.0f);
            const QAbstractScrollArea* view = editor->Image();
            if (view->horizontalScrollBar()->maximum() > 0 || view->verticalScrollBar()->maximum() > 0)
                scrolled.push_back(width);
        }
        EXPECT_EQ(scrolled, std::vector<int>{}) << size.width() << "x" << size.height();
    }
}

// The hot-spot tool is offered only for images that have a hot spot, and a click that leaves the spot where
// it is changes nothing: no modified flag, no rewritten bytes, no undo step.
TEST_F(BitmapEditorFrame, TheHotSpotToolShowsForCursorsOnlyAndAClickThatMovesNothingChangesNothing)
{
    koBitmapEditorToolHotSpot_Initialize();
    TBitmap colour(16, 16, pf4bit);
    TBitmap visible = Mask(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) SetBit(visible, x, y);
    auto* icon = Add<TIconResourceItem>();
    icon->SetBitmaps(colour, &visible, nullptr);
    auto* cursor = Add<TCursorResourceItem>();
    cursor->SetBitmaps(colour, &visible, nullptr);
    cursor->SetHotspot(QPoint(3, 4));
    auto hotspotButton = [this]() -> TToolGroupButton* {
        for (TToolGroupButton* button : Frame->ToolBarTools->findChildren<TToolGroupButton*>())
            if (button->defaultAction()->objectName() == QStringLiteral("hotspot")) return button;
        return nullptr;
    };

    Open(icon);
    ASSERT_NE(hotspotButton(), nullptr);
    EXPECT_FALSE(hotspotButton()->isVisible());
    EXPECT_FALSE(hotspotButton()->defaultAction()->isEnabled()) << "nor does its key choose it";

    TBitmapEditor* editor = Open(cursor);
    Activate();
    TToolGroupButton* button = hotspotButton();
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(4, 4));
    ASSERT_EQ(editor->IdentByTool(editor->Tool().get()), QStringLiteral("hotspot"));
    editor->SetMagnification(8);
    QCoreApplication::processEvents();
    cursor->SetModified(false);
    const QByteArray bytes = cursor->DataBytes();
    std::vector<QString> steps;
    struct TSteps : IBitmapEditorNotification {
        std::vector<QString>* Steps;
        void BitmapEditorNotification(IBitmapEditor* Editor, uint8_t Kind) override
        {
            if (Kind == enCommitted) Steps->push_back(Editor->GetChangeAction());
        }
    } watch;
    watch.Steps = &steps;
    editor->Subscribe(&watch);
    Click(editor, 3, 4);
    EXPECT_TRUE(steps.empty());
    EXPECT_FALSE(cursor->Modified());
    EXPECT_EQ(cursor->DataBytes(), bytes);

    Click(editor, 6, 2);
    editor->Unsubscribe(&watch);
    EXPECT_EQ(steps, std::vector<QString>{QStringLiteral("HotSpot")});
    QPoint spot;
    cursor->GetHotspot(spot);
    EXPECT_EQ(spot, QPoint(6, 2));
    EXPECT_TRUE(cursor->Modified());

    // Back on an icon the hot-spot tool gives way to the pencil's place in the bar.
    Frame->SetResourceItem(icon);
    QCoreApplication::processEvents();
    EXPECT_FALSE(hotspotButton()->isVisible());
    EXPECT_NE(editor->IdentByTool(editor->Tool().get()), QStringLiteral("hotspot"));
    Frame.reset();
    koBitmapEditorToolHotSpot_Finalize();
}

// Every button of the layers panel shows at the panel's default width, beside the opacity edit, none
// behind the tool bar's overflow.
TEST_F(BitmapEditorFrame, TheLayerButtonsAllShowAtTheDefaultPanelWidth)
{
    auto* bitmap = Add<TBitmapResourceItem>();
    bitmap->SetBitmaps(TBitmap(8, 8, pf24bit), nullptr, nullptr);
    Open(bitmap);
    Frame->resize(800, 600);
    QCoreApplication::processEvents();
    auto* layers = dynamic_cast<TFrameLayerList*>(Frame->PanelLayers);
    ASSERT_NE(layers, nullptr);
    ASSERT_TRUE(layers->isVisible());
    QTest::mouseClick(layers->ToolBar1->widgetForAction(layers->ActionLayerAdd), Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    ASSERT_TRUE(layers->PanelOpacity->isVisible()) << "a layer brings the opacity edit";
    // Link and Unlink take turns (Unlink only while the selected layers are linked).
    EXPECT_TRUE(layers->ActionLayerLink->isVisible());
    EXPECT_FALSE(layers->ActionLayerUnlink->isVisible());
    for (QAction* action : {layers->ActionLayerAdd, layers->ActionLayerDelete, layers->ActionLayerUp,
                            layers->ActionLayerDown, layers->ActionLayerLink}) {
        QWidget* shown = layers->ToolBar1->widgetForAction(action);
        ASSERT_NE(shown, nullptr) << action->text().toStdString();
        EXPECT_TRUE(shown->isVisible()) << action->text().toStdString();
        EXPECT_TRUE(layers->ToolBar1->rect().contains(shown->geometry())) << action->text().toStdString();
    }
    for (QToolButton* more : layers->ToolBar1->findChildren<QToolButton*>(QStringLiteral("qt_toolbar_ext_button")))
        EXPECT_FALSE(more->isVisible()) << "no overflow";
    EXPECT_TRUE(layers->EditOpacity->isVisible());
}

// A picture dropped on the editor panel replaces the buffer in one named step and brings its size; text is
// refused.
TEST_F(BitmapEditorFrame, ADroppedPictureReplacesTheImage)
{
    DragDrop_Initialize();
    DragDropText_Initialize();
    DragDropFormats_Initialize();
    DragDropGraphics_Initialize();
    auto* bitmap = Add<TBitmapResourceItem>();
    bitmap->SetBitmaps(TBitmap(4, 4, pf24bit), nullptr, nullptr);
    TBitmapEditor* editor = Open(bitmap);
    auto drop = [&](QMimeData& Data) {
        QWidget* panel = Frame->PanelEditor;
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction | Qt::LinkAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &enter);
        QDropEvent event(QPointF(20, 20), Qt::CopyAction | Qt::LinkAction, &Data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(panel, &event);
        return event.isAccepted();
    };
    QMimeData text;
    text.setText(QStringLiteral("no picture"));
    EXPECT_FALSE(drop(text));

    QImage picture(6, 5, QImage::Format_RGB32);
    picture.fill(0xFF3366CC);
    QMimeData image;
    image.setImageData(picture);
    EXPECT_TRUE(drop(image));
    EXPECT_EQ(editor->GetImageSize(), QPoint(6, 5));
    EXPECT_EQ(editor->GetChangeAction(), QStringLiteral("Load dragged image"));
    const TImage saved = ImageOf(bitmap);
    EXPECT_EQ(saved.Colour->Width(), 6);
    EXPECT_EQ(saved.Colour->Pixel(5, 4), RGBColor(0x33, 0x66, 0xCC));
    DragDropGraphics_Finalize();
    DragDropFormats_Finalize();
    DragDropText_Finalize();
    DragDrop_Finalize();
}


// The 124-byte header of a 32-bit bottom-up bitmap with bit fields, an alpha mask and sRGB colours.
static QByteArray V5BitFieldsHeader(int Width, int Height)
{
    QByteArray dib(124, '\0');
    const auto put = [&dib](int At, uint32_t Value) {
        for (int i = 0; i < 4; ++i) dib[At + i] = char((Value >> (8 * i)) & 0xFF);
    };
    put(0, 124);
    put(4, uint32_t(Width));
    put(8, uint32_t(Height));
    put(12, 1 | (32 << 16));
    put(16, 3); // bit fields
    put(20, uint32_t(Width * Height * 4));
    put(40, 0x00FF0000u);
    put(44, 0x0000FF00u);
    put(48, 0x000000FFu);
    put(52, 0xFF000000u);
    put(56, 0x73524742u); // sRGB
    return dib;
}

// An RLE8 bitmap of long runs, edited in two places: written RLE8 again (a fraction of its uncompressed
// size), and ImageMagick reads the edited pixels from it.
TEST_F(BitmapEditorFrame, AnEditedRleBitmapIsWrittenRunLengthEncodedInterop)
{
    const QString identify = QStandardPaths::findExecutable(QStringLiteral("identify"));
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (identify.isEmpty() || convert.isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
    const int width = 600, height = 40;
    QByteArray dib(40, '\0');
    const auto put = [&](int At, uint32_t Value) { qToLittleEndian(Value, dib.data() + At); };
    put(0, 40);
    put(4, width);
    put(8, height);
    put(12, 1 | (8 << 16));
    put(16, 1); // BI_RLE8
    put(32, 3); // colours used
    dib.append(QByteArray::fromHex("0000000020406000FF000000")); // black, (96,64,32), blue
    for (int y = 0; y < height; ++y) dib.append(QByteArray::fromHex(y < 20 ? "FF02FF025A02" : "FF01FF015A01").append(QByteArray(2, '\0')));
    dib.append(QByteArray::fromHex("0001"));
    auto* bitmap = Add<TBitmapResourceItem>(dib);
    TBitmapEditor* editor = Open(bitmap);
    // Rows bottom-up: the top half is (96,64,32), the bottom half blue.
    Paint(editor, 0, 0, 0xFF0000FF);    // blue, top-left
    Paint(editor, 599, 39, 0xFF000000); // black, bottom-right

    const QByteArray saved = bitmap->DataBytes();
    const TBinaryReader r(saved);
    EXPECT_EQ(r.U32(16), 1u) << "the edit was written without compression";
    EXPECT_LT(saved.size(), width * height / 10);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("edited.bmp"));
    {
        TFileStream file(path, fmCreate);
        bitmap->Bitmap().SaveToStream(file);
    }
    const auto run = [](const QString& Program, const QStringList& Arguments) {
        QProcess process;
        process.start(Program, Arguments);
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        return QString::fromLatin1(process.readAllStandardOutput()).trimmed();
    };
    EXPECT_EQ(run(identify, {QStringLiteral("-format"), QStringLiteral("%w %h %C"), path}), QStringLiteral("600 40 RLE"));
    const QString pixels = run(convert, {path, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("txt:-")});
    for (const char* expected : {"0,0: (0,0,255)", "1,0: (96,64,32)", "599,39: (0,0,0)", "598,39: (0,0,255)"})
        EXPECT_TRUE(pixels.contains(QLatin1String(expected))) << expected;
}

// A 32-bit bitmap with a V5 header and an alpha mask: an edit changes the painted pixel and keeps the
// header (its version, bit fields and alpha mask), so what reads the mask still finds the alpha.
TEST_F(BitmapEditorFrame, AnEditKeepsTheHeaderOfAThirtyTwoBitBitmap)
{
    const int width = 4, height = 3;
    QByteArray dib = V5BitFieldsHeader(width, height);
    for (int p = 0; p < width * height; ++p) dib.append(QByteArray::fromHex("102030").append(char(0x40 + p)));
    auto* bitmap = Add<TBitmapResourceItem>(dib);
    TBitmapEditor* editor = Open(bitmap);
    Paint(editor, 1, 0, 0xFF0000FF); // the top row is the last in the data

    TMemoryStream out;
    bitmap->SaveToStream(out);
    QByteArray expected = dib;
    expected.replace(124 + 4 * (2 * width + 1), 4, QByteArray::fromHex("ff0000ff"));
    EXPECT_EQ(out.ToByteArray().toHex(), expected.toHex());
}

// The panes' layout is kept with the editor's settings; a layout kept while the hot-spot tool (which has no
// options) was chosen does not hide the options of the tool the next image opens with.
TEST_F(BitmapEditorFrame, APaneLayoutKeptWithTheHotSpotToolLeavesTheNextToolsOptionsShown)
{
    koBitmapEditorToolPen_Initialize();
    koBitmapEditorToolHotSpot_Initialize();
    TBitmap colour(16, 16, pf4bit);
    TBitmap visible = Mask(16, 16);
    auto* cursor = Add<TCursorResourceItem>();
    cursor->SetBitmaps(colour, &visible, nullptr);
    auto* bitmap = Add<TBitmapResourceItem>();
    bitmap->SetBitmaps(TBitmap(16, 16, pf24bit), nullptr, nullptr);
    auto options = [this] { return Frame->findChild<QWidget*>(QStringLiteral("PanelOptions")); };
    auto toolButton = [this](const QString& Ident) -> TToolGroupButton* {
        for (TToolGroupButton* button : Frame->ToolBarTools->findChildren<TToolGroupButton*>())
            if (button->defaultAction()->objectName() == Ident) return button;
        return nullptr;
    };

    TBitmapEditor* editor = Open(cursor);
    Frame->resize(700, 500);
    Activate();
    ASSERT_NE(options(), nullptr);
    ASSERT_EQ(editor->IdentByTool(editor->Tool().get()), QStringLiteral("pen"));
    EXPECT_TRUE(options()->isVisible()) << "the pencil has options";
    ASSERT_NE(toolButton(QStringLiteral("hotspot")), nullptr);
    QTest::mouseClick(toolButton(QStringLiteral("hotspot")), Qt::LeftButton, {}, QPoint(4, 4));
    QCoreApplication::processEvents();
    ASSERT_EQ(editor->IdentByTool(editor->Tool().get()), QStringLiteral("hotspot"));
    EXPECT_FALSE(options()->isVisible()) << "the hot-spot tool has none";
    ISettings* settings = nullptr;
    QString key;
    ASSERT_TRUE(Frame->GetSettings(settings, key));
    ASSERT_TRUE(settings->UpdateSettings());
    QVariantMap kept;
    for (const char* name : {"Valid", "Tool", "ColorPrimary", "ColorSecondary", "Grid", "Backdrop", "Layout"})
        kept.insert(QString::fromLatin1(name), settings->GetSettingsObject()->property(name));
    ASSERT_FALSE(kept.value(QStringLiteral("Layout")).toString().isEmpty());

    // The next session opens a bitmap, which offers no hot-spot tool: the pencil comes back with its options.
    editor = Open(bitmap);
    Frame->resize(700, 500);
    QCoreApplication::processEvents();
    ISettings* target = nullptr;
    ASSERT_TRUE(Frame->GetSettings(target, key));
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        target->GetSettingsObject()->setProperty(it.key().toLatin1().constData(), it.value());
    ASSERT_TRUE(target->ApplySettings());
    QCoreApplication::processEvents();
    EXPECT_EQ(editor->IdentByTool(editor->Tool().get()), QStringLiteral("pen"));
    EXPECT_TRUE(options()->isVisible()) << "the pencil's options show";
    Frame.reset();
    koBitmapEditorToolHotSpot_Finalize();
    koBitmapEditorToolPen_Finalize();
}

// A hot-spot click or drag in the grey area beside a cursor pins the spot to the image's nearest edge
// pixel; it never wraps around to the far end of 16 bits.
TEST_F(BitmapEditorFrame, AHotSpotClickBesideTheImageStaysOnTheImage)
{
    koBitmapEditorToolHotSpot_Initialize();
    TBitmap colour(16, 16, pf4bit);
    TBitmap visible = Mask(16, 16);
    auto* cursor = Add<TCursorResourceItem>();
    cursor->SetBitmaps(colour, &visible, nullptr);
    cursor->SetHotspot(QPoint(3, 4));
    TBitmapEditor* editor = Open(cursor);
    Frame->resize(700, 500);
    Activate();
    editor->SetTool(editor->ToolByIdent(QStringLiteral("hotspot")));
    editor->SetMagnification(4);
    QCoreApplication::processEvents();
    const struct {
        QPoint Click, Spot;
    } cases[] = {{{-1, 7}, {0, 7}}, {{16, -1}, {15, 0}}, {{-2, 17}, {0, 15}}, {{5, 16}, {5, 15}}};
    for (const auto& c : cases) {
        ASSERT_TRUE(editor->Image()->viewport()->rect().contains(
            editor->Image()->viewport()->mapFromGlobal(Frame->mapToGlobal(At(editor, c.Click.x(), c.Click.y())))))
            << "the click lands in the view beside the image";
        Click(editor, c.Click.x(), c.Click.y());
        QPoint spot;
        cursor->GetHotspot(spot);
        EXPECT_EQ(spot, c.Spot) << c.Click.x() << "," << c.Click.y();
    }
    // A drag that leaves the image follows the pointer along the edge.
    Stroke(editor, QPoint(8, 8), QPoint(17, 3));
    QPoint spot;
    cursor->GetHotspot(spot);
    EXPECT_EQ(spot, QPoint(15, 3));
    // What the item keeps is what it reads back from its bytes.
    auto* copy = Add<TCursorResourceItem>(cursor->DataBytes());
    copy->GetHotspot(spot);
    EXPECT_EQ(spot, QPoint(15, 3));
    Frame.reset();
    koBitmapEditorToolHotSpot_Finalize();
}

// A picture past the budget is shown as not decoded, with no tool, filter, layer or colour pane to act on it
// and no key of theirs: a click, a stroke or a filter's key leaves its bytes. Another picture chosen after it
// offers them all again.
TEST_F(BitmapEditorFrame, APictureNotDecodedOffersNothingToChangeIt)
{
    koBitmapEditorAction_Initialize();
    koBitmapEditorActionUndo_Initialize();
    koBitmapEditorActionColorInvert_Initialize();
    koBitmapEditorToolPen_Initialize();
    koBitmapEditorToolSelect_Initialize();
    {
        auto* small = Add<TIconResourceItem>();
        small->SetBitmaps(TBitmap(8, 8, pf24bit), nullptr, nullptr);
        QByteArray dib = V5BitFieldsHeader(32, 32);
        dib.append(QByteArray(32 * 32 * 4, char(0x7F)));
        auto* big = Add<TBitmapResourceItem>(dib);
        Module.PictureBudget()->SetLimit(100);
        Module.SetModified(false);
        big->SetModified(false);
        TBitmapEditor* editor = Open(small);
        Frame->resize(600, 500);
        Activate();
        QCoreApplication::processEvents();
        const auto offered = [&](bool Expected, const char* When) {
            SCOPED_TRACE(When);
            for (TToolGroupButton* button : Frame->ToolBarTools->findChildren<TToolGroupButton*>())
                EXPECT_EQ(button->isEnabled(), Expected) << button->defaultAction()->objectName().toStdString();
            for (TToolAction* action : Frame->ToolActions())
                EXPECT_EQ(action->isEnabled(), Expected) << action->objectName().toStdString();
            for (TActionAction* action : Frame->ActionActions())
                if (action->objectName() == QLatin1String("invert"))
                    EXPECT_EQ(action->isEnabled(), Expected) << action->objectName().toStdString();
            for (QWidget* pane : {Frame->PanelOptions, Frame->PanelColors, Frame->PanelSwatches, Frame->PanelLayers})
                if (pane) EXPECT_EQ(pane->isEnabled(), Expected) << pane->objectName().toStdString();
            EXPECT_EQ(editor->isEnabled(), Expected);
        };
        offered(true, "a picture decoded");

        Frame->SetResourceItem(big);
        QCoreApplication::processEvents();
        EXPECT_TRUE(Frame->LabelLoading->isVisible());
        EXPECT_TRUE(Frame->LabelLoading->text().contains(QStringLiteral("is not decoded"))) << Frame->LabelLoading->text().toStdString();
        offered(false, "past the budget");
        // A press on the pane and the filter's key: nothing reaches the item.
        QTest::mouseClick(Frame->windowHandle(), Qt::LeftButton, {}, editor->mapTo(Frame.get(), editor->rect().center()));
        QTest::keyClick(Frame->windowHandle(), Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
        EXPECT_FALSE(big->Modified());
        EXPECT_FALSE(Module.Modified());
        EXPECT_EQ(big->DataBytes(), dib);

        Module.PictureBudget()->SetLimit(1 << 20);
        Frame->SetResourceItem(small);
        QCoreApplication::processEvents();
        offered(true, "a picture decoded again");
        Frame.reset();
    }
    koBitmapEditorToolSelect_Finalize();
    koBitmapEditorToolPen_Finalize();
    koBitmapEditorActionColorInvert_Finalize();
    koBitmapEditorActionUndo_Finalize();
    koBitmapEditorAction_Finalize();
}

// Gestures that change no pixel, made as a person makes them, record no undo step and leave the item's
// bytes and the module's flag alone; a selection is a step of its own but no change of the picture. An
// edit undone gives back the bytes read; Ctrl+Y redoes as Ctrl+Shift+Z does.
TEST_F(BitmapEditorFrame, GesturesThatChangeNoPixelChangeNothing)
{
    koBitmapEditorAction_Initialize();
    koBitmapEditorActionUndo_Initialize();
    koBitmapEditorActionColor_Initialize();
    koBitmapEditorActionColorInvert_Initialize();
    koBitmapEditorActionTransform_Initialize();
    koBitmapEditorToolPen_Initialize();
    koBitmapEditorToolSelect_Initialize();
    {
        TBitmap colour(16, 16, pf4bit);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) colour.SetPixel(x, y, (x + y) % 3 ? clWhite : RGBColor(0, 0, 128));
        TBitmap visible = Mask(16, 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (x > 1 && y > 1) SetBit(visible, x, y);
        auto* icon = Add<TIconResourceItem>();
        icon->SetBitmaps(colour, &visible, nullptr);
        TBitmapEditor* editor = Open(icon);
        Frame->resize(700, 500);
        Activate();
        editor->SetMagnification(8);
        QCoreApplication::processEvents();
        Module.SetModified(false);
        icon->SetModified(false);
        const QByteArray read = icon->DataBytes();
        auto* stack = dynamic_cast<TUndoStack*>(editor->GetToolState(QStringLiteral("undo")).get());
        ASSERT_NE(stack, nullptr);
        auto unchanged = [&](const char* Gesture, int Steps) {
            EXPECT_EQ(stack->StackPointer(), Steps) << Gesture;
            EXPECT_FALSE(Module.Modified()) << Gesture;
            EXPECT_FALSE(icon->Modified()) << Gesture;
            EXPECT_EQ(icon->DataBytes(), read) << Gesture;
        };
        auto stroke = [&](QPoint From, QPoint To) { Stroke(editor, From, To); };

        ASSERT_EQ(editor->IdentByTool(editor->Tool().get()), QStringLiteral("pen"));
        Click(editor, -1, 5);
        unchanged("a pencil click beside the image", 0);
        // The pixel's own colour: nothing changes either.
        editor->SetColorPrimary(0xFFFFFFFF);
        Click(editor, 4, 3);
        unchanged("a pencil click in the pixel's colour", 0);
        editor->SetColorPrimary(0xFF000000);

        editor->SetTool(editor->ToolByIdent(QStringLiteral("sel.rect")));
        stroke({2, 2}, {6, 6});
        ASSERT_TRUE(editor->GetMask()->GetHasMask());
        unchanged("a selection", 1);
        editor->SetTool(editor->ToolByIdent(QStringLiteral("pen")));
        stroke({10, 12}, {14, 12});
        unchanged("a pencil stroke wholly outside the selection", 1);
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        ASSERT_FALSE(editor->GetMask()->GetHasMask());
        unchanged("the selection undone", 0);

        // Two layers: the first is the picture, the second is empty and selected.
        auto* layers = dynamic_cast<TFrameLayerList*>(Frame->PanelLayers);
        ASSERT_NE(layers, nullptr);
        QTest::mouseClick(layers->ToolBar1->widgetForAction(layers->ActionLayerAdd), Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
        ASSERT_EQ(editor->GetLayers()->GetCount(), 2);
        const int afterLayers = stack->StackPointer();
        unchanged("a layer added", afterLayers);
        // A click beside the picture gives the view the focus back, as a person does before a key.
        Activate();
        Click(editor, -1, 5);
        Key(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
        unchanged("desaturating an empty layer", afterLayers);
        // Inverting the colours of pixels nobody sees leaves them as they were.
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<TFormPromptValueTrackbar*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->ButtonOK()->click();
        });
        Key(Qt::Key_I, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
        unchanged("inverting an empty layer", afterLayers);
        EXPECT_EQ(editor->GetBuffer().Pixel(3, 3), 0u) << "the empty layer keeps its bytes";
        Activate();
        Click(editor, -1, 5);

        QAction* rotate = Frame->findChild<QAction*>(QStringLiteral("transform.rotate"));
        ASSERT_NE(rotate, nullptr);
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<TFormPromptValueTrackbar*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->TrackBars()->Items(0)->Value = 0.0;
            dialog->ButtonOK()->click();
        });
        rotate->trigger();
        QCoreApplication::processEvents();
        unchanged("a rotation by 0 degrees", afterLayers);
        // The prompt took the window's activation with it; a click brings the focus back to the view.
        Activate();
        Click(editor, -1, 5);

        for (int i = 0; i < afterLayers; ++i) {
            Key(Qt::Key_Z, Qt::ControlModifier);
            QCoreApplication::processEvents();
        }
        unchanged("the layers undone", 0);

        // A real edit, undone: the bytes read come back, not a new encoding of the same pixels.
        Click(editor, 8, 8);
        EXPECT_NE(icon->DataBytes(), read);
        EXPECT_TRUE(Module.Modified());
        Module.SetModified(false);
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(icon->DataBytes(), read);
        Key(Qt::Key_Y, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(editor->GetBuffer().Pixel(8, 8), 0xFF000000u) << "Ctrl+Y redoes";
        EXPECT_NE(icon->DataBytes(), read);
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(stack->StackPointer(), 1) << "nothing left to redo";
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(editor->GetBuffer().Pixel(8, 8), 0xFF000000u) << "Ctrl+Shift+Z redoes";
        Frame.reset();
    }
    koBitmapEditorToolSelect_Finalize();
    koBitmapEditorToolPen_Finalize();
    koBitmapEditorActionTransform_Finalize();
    koBitmapEditorActionColorInvert_Finalize();
    koBitmapEditorActionColor_Finalize();
    koBitmapEditorActionUndo_Finalize();
    koBitmapEditorAction_Finalize();
}


// The most memory this process has held so far.
long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}


// An icon opens as its one layer in the Layers panel; opening it, adding a layer and undoing that leave the
// module unchanged and the item's bytes as they were read. A rotation whose result would pass the pixel
// budget is refused with the reason before it runs.
TEST_F(BitmapEditorFrame, AnIconOpensAsItsLayerAndALayerAddedAndUndoneLeavesItsBytes)
{
    koBitmapEditorAction_Initialize();
    koBitmapEditorActionUndo_Initialize();
    koBitmapEditorActionTransform_Initialize();
    koBitmapEditorToolPen_Initialize();
    std::vector<QString> errors;
    TApplicationExceptionHandler previous = SetApplicationExceptionHandler([&errors](std::exception_ptr Error) {
        try {
            std::rethrow_exception(Error);
        } catch (const Exception& e) {
            errors.push_back(e.Message());
        }
    });
    {
        // Half-transparent pixels and colour under transparent ones, which a new encoding would not keep.
        QImage image(24, 24, QImage::Format_ARGB32);
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                image.setPixel(x, y, qRgba(x * 10, y * 10, 77, x < 4 ? 0 : x < 8 ? 128 : 255));
        auto* icon = Add<TIconResourceItem>();
        icon->SetBitmaps(TBitmap::FromQImage(image), nullptr, nullptr);
        Module.SetModified(false);
        icon->SetModified(false);
        const QByteArray read = icon->DataBytes();

        TBitmapEditor* editor = Open(icon);
        Frame->resize(700, 500);
        Activate();
        editor->SetMagnification(8);
        QCoreApplication::processEvents();
        auto* stack = dynamic_cast<TUndoStack*>(editor->GetToolState(QStringLiteral("undo")).get());
        ASSERT_NE(stack, nullptr);
        auto* layers = dynamic_cast<TFrameLayerList*>(Frame->PanelLayers);
        ASSERT_NE(layers, nullptr);
        auto state = [&](const char* When, int Rows) {
            QCoreApplication::processEvents();
            EXPECT_EQ(layers->RowCount(), Rows) << When;
            EXPECT_EQ(editor->GetLayers()->GetCount(), Rows) << When;
            if (Rows > 0) EXPECT_TRUE(layers->Row(0)->isVisible()) << When;
            EXPECT_FALSE(Module.Modified()) << When;
            EXPECT_EQ(icon->DataBytes(), read) << When;
        };
        state("opened", 1);
        EXPECT_EQ(stack->StackPointer(), 0) << "opening is no step";

        QTest::mouseClick(layers->ToolBar1->widgetForAction(layers->ActionLayerAdd), Qt::LeftButton, {}, QPoint(5, 5));
        state("a layer added", 2);
        EXPECT_EQ(stack->StackPointer(), 1);
        Activate();
        Click(editor, -1, 5);
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        state("the layer undone", 1);
        EXPECT_EQ(stack->StackPointer(), 0);

        // A picture of 24000 x 2 turned by 45 degrees would hold about 16972 x 16972 pixels: refused before
        // anything is made, with the reason.
        auto* strip = Add<TBitmapResourceItem>();
        strip->SetBitmaps(TBitmap(24000, 2, pf24bit), nullptr, nullptr);
        Module.SetModified(false);
        const QByteArray stripRead = strip->DataBytes();
        editor = Open(strip);
        stack = dynamic_cast<TUndoStack*>(editor->GetToolState(QStringLiteral("undo")).get());
        ASSERT_NE(stack, nullptr);
        QAction* rotate = Frame->findChild<QAction*>(QStringLiteral("transform.rotate"));
        ASSERT_NE(rotate, nullptr);
        QTimer::singleShot(0, [] {
            auto* dialog = qobject_cast<TFormPromptValueTrackbar*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->TrackBars()->Items(0)->Value = 45.0;
            dialog->TrackBars()->Items(0)->ApplyValue();
            dialog->ButtonOK()->click();
        });
        // The turned picture would take more than a gigabyte: the peak of the memory held shows whether
        // it was ever made.
        const long peakBefore = PeakKilobytes();
        rotate->trigger();
        QCoreApplication::processEvents();
        EXPECT_LT(PeakKilobytes() - peakBefore, 256 * 1024) << "refused before the turned picture was made";
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_TRUE(errors[0].contains(QStringLiteral("more than the 268435456 pixels a picture may hold")))
            << errors[0].toStdString();
        EXPECT_EQ(editor->GetImageSize(), QPoint(24000, 2));
        EXPECT_EQ(stack->StackPointer(), 0);
        EXPECT_FALSE(Module.Modified());
        EXPECT_EQ(strip->DataBytes(), stripRead);
        Frame.reset();
    }
    SetApplicationExceptionHandler(std::move(previous));
    koBitmapEditorToolPen_Finalize();
    koBitmapEditorActionTransform_Finalize();
    koBitmapEditorActionUndo_Finalize();
    koBitmapEditorAction_Finalize();
}


// The bytes this process has passed to read and write calls so far, files and pipes alike.
int64_t TransferredBytes()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly)) return -1;
    int64_t total = 0;
    for (const QByteArray& line : io.readAll().split('\n'))
        if (line.startsWith("rchar:") || line.startsWith("wchar:")) total += line.mid(6).trimmed().toLongLong();
    return total;
}


// The bytes passed so far once the history's writer has written what waited: bands go to their file on a
// worker as they come, and a busy machine may leave some of them for the close's own time.
int64_t SettledTransferredBytes()
{
    int64_t last = TransferredBytes();
    for (int still = 0, tries = 0; still < 5 && tries < 500; ++tries) {
        QThread::msleep(10);
        const int64_t now = TransferredBytes();
        still = now == last ? still + 1 : 0;
        last = now;
    }
    return last;
}


// Closing the editor lets its history go as it is: however long the history, nothing of it is read,
// rewritten or packed at close, so the window goes at once.
TEST_F(BitmapEditorFrame, ClosingTheEditorLeavesItsHistoryUnread)
{
    koBitmapEditorAction_Initialize();
    koBitmapEditorActionUndo_Initialize();
    {
        auto* bitmap = Add<TBitmapResourceItem>();
        bitmap->SetBitmaps(TBitmap(640, 400, pf32bit), nullptr, nullptr);
        TBitmapEditor* editor = Open(bitmap);
        // A dozen steps, each one over every row of the picture, no two rows alike.
        for (uint32_t step = 1; step <= 12; ++step) {
            editor->BeginUpdate();
            TBitmap32& buffer = editor->GetBuffer();
            for (int y = 0; y < buffer.Height(); ++y)
                std::fill_n(buffer.ScanLine(y), buffer.Width(), 0xFF000000u | (step << 16) | uint32_t(y));
            editor->Changed(QStringLiteral("Fill"));
            editor->EndUpdate(true);
        }
        auto* stack = dynamic_cast<TUndoStack*>(editor->GetToolState(QStringLiteral("undo")).get());
        ASSERT_NE(stack, nullptr);
        ASSERT_EQ(stack->StackPointer(), 12);
        const int64_t history = editor->UndoPixelBytes();
        ASSERT_GE(history, int64_t(12) * 640 * 400 * 4);
        const int64_t before = SettledTransferredBytes();
        ASSERT_GE(before, 0);
        Frame.reset();
        EXPECT_LT(TransferredBytes() - before, history / 100) << "of a history of " << history << " bytes";
    }
    koBitmapEditorActionUndo_Finalize();
    koBitmapEditorAction_Finalize();
}


// The sizes of the unlinked files this process holds open whose names start with Prefix.
std::vector<int64_t> UnlinkedFileSizes(const QString& Prefix)
{
    std::vector<int64_t> sizes;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (!target.endsWith(QLatin1String(" (deleted)")) || !QFileInfo(target).fileName().startsWith(Prefix)) continue;
        sizes.push_back(QFileInfo(fds.filePath(fd)).size());
    }
    return sizes;
}


// A big bitmap edited in the frame: undone to the start the item has its bytes as read back (a header no
// new encoding keeps) and nothing is marked, the frame keeping no copy of them in a file of its own (the
// item judges what it holds); edited again, the item holds the new picture.
TEST_F(BitmapEditorFrame, ABigBitmapUndoneToTheStartHasItsBytesBack)
{
    koBitmapEditorAction_Initialize();
    koBitmapEditorActionUndo_Initialize();
    {
        // 32 bits with bit fields and an sRGB header of 124 bytes, over a megabyte of pixels.
        const int width = 640, height = 480;
        QByteArray dib = V5BitFieldsHeader(width, height);
        for (int p = 0; p < width * height; ++p)
            dib.append(char(p & 0xFF)).append(char((p >> 8) & 0xFF)).append(char(0x40)).append(char(0xFF));
        // Rows are stored bottom-up; a pixel's bytes are blue, green, red (0x40) and alpha.
        const auto original = [&](int X, int Y) {
            const uint32_t p = uint32_t((height - 1 - Y) * width + X);
            return TColor32(0xFF400000u | (((p >> 8) & 0xFF) << 8) | (p & 0xFF));
        };
        auto* bitmap = Add<TBitmapResourceItem>(dib);
        Module.SetModified(false);
        bitmap->SetModified(false);
        const QByteArray read = bitmap->DataBytes();
        ASSERT_EQ(read, dib);
        const size_t keptBefore = UnlinkedFileSizes(QStringLiteral("kept")).size();

        TBitmapEditor* editor = Open(bitmap);
        Paint(editor, 10, 10, 0xFF0000FF);
        EXPECT_TRUE(bitmap->Modified());
        EXPECT_TRUE(Module.Modified());
        EXPECT_NE(bitmap->DataBytes(), read);
        EXPECT_EQ(UnlinkedFileSizes(QStringLiteral("kept")).size(), keptBefore) << "the frame kept the bytes read";
        Paint(editor, 20, 20, 0xFF00FF00);

        QAction* undo = Frame->findChild<QAction*>(QStringLiteral("undo"));
        ASSERT_NE(undo, nullptr);
        QCoreApplication::processEvents();
        ASSERT_TRUE(undo->isEnabled());
        undo->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(bitmap->Modified()) << "one edit is left";
        EXPECT_EQ(editor->GetBuffer().Pixel(20, 20), original(20, 20));
        undo->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(bitmap->DataBytes(), read);
        EXPECT_FALSE(bitmap->Modified());
        EXPECT_FALSE(Module.Modified());

        Paint(editor, 30, 30, 0xFFFF0000);
        EXPECT_TRUE(Module.Modified());
        std::unique_ptr<TBitmap> colour, mask, inverse;
        bitmap->GetBitmaps(colour, mask, inverse);
        EXPECT_EQ(colour->Pixel(30, 30), TColor(0x0000FF)) << "the red of the last edit";
        EXPECT_EQ(colour->Pixel(10, 10), TFrameAtelierBitmap::Color32ToColor(original(10, 10))) << "the first edit stays undone";
        Frame.reset();
    }
    koBitmapEditorActionUndo_Finalize();
    koBitmapEditorAction_Finalize();
}


// A bitmap's bytes as a BMP file: the file header in front.
QByteArray BmpFile(const QByteArray& Dib)
{
    const TBinaryReader r(Dib);
    const uint32_t headerSize = r.U32(0), bits = r.U16(14), compression = r.U32(16), used = r.U32(32);
    uint32_t palette = used ? used * 4 : bits <= 8 ? (4u << bits) : 0;
    if (headerSize == 40 && compression == 3) palette += 12;
    QByteArray file("BM");
    QByteArray field(4, '\0');
    qToLittleEndian(uint32_t(14 + Dib.size()), field.data());
    file += field + QByteArray(4, '\0');
    qToLittleEndian(14 + headerSize + palette, field.data());
    return file + field + Dib;
}

// ImageMagick's reading of a bitmap's bytes: 8-bit RGBA, rows top-down.
QByteArray MagickPixels(const QByteArray& Dib)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.bmp"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(BmpFile(Dib)) < 0) return {};
    file.close();
    QProcess process;
    process.start(convert, {QStringLiteral("bmp:") + path, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
    return process.readAllStandardOutput();
}

// A reading with the colour under fully transparent pixels taken out: what a person sees of it.
QByteArray Seen(QByteArray Pixels)
{
    for (int i = 0; i + 3 < Pixels.size(); i += 4)
        if (Pixels[i + 3] == 0) Pixels[i] = Pixels[i + 1] = Pixels[i + 2] = 0;
    return Pixels;
}

// The rows in which two readings differ, as the range [first, last]; (-1, -1) when none.
std::pair<int, int> RowsChanged(const QByteArray& Before, const QByteArray& After, int Width)
{
    std::pair<int, int> rows{-1, -1};
    const int rowBytes = Width * 4;
    for (int y = 0; y * rowBytes < std::min(Before.size(), After.size()); ++y) {
        if (std::memcmp(Before.constData() + y * rowBytes, After.constData() + y * rowBytes, size_t(rowBytes)) == 0) continue;
        if (rows.first < 0) rows.first = y;
        rows.second = y;
    }
    return rows;
}

// Bitmaps of each kind stroked twice with the pen, then undone and redone with the keys, the item's bytes
// read by ImageMagick after each gesture: a stroke changes the rows it crosses and no other (colour under
// transparent pixels elsewhere stays), the stored form stays (run-length encoded stays so), an undo gives
// back the rows as they were and the last one the bytes as read, unmarked, and a redo the stroke again.
TEST_F(BitmapEditorFrame, StrokesUndoAndRedoChangeTheRowsTheyCrossInterop)
{
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
    koBitmapEditorAction_Initialize();
    koBitmapEditorActionUndo_Initialize();
    koBitmapEditorToolPen_Initialize();
    const int width = 40, height = 140;
    const TColorArray palette{RGBColor(20, 40, 60), RGBColor(200, 180, 160), RGBColor(255, 0, 0), clBlack};
    struct TCase {
        const char* Case;
        QByteArray Dib;
    };
    std::vector<TCase> cases;
    {
        // 32 bits with alpha: every seventh row transparent, with colour under it.
        QByteArray dib = V5BitFieldsHeader(width, height);
        for (int y = height - 1; y >= 0; --y)
            for (int x = 0; x < width; ++x)
                dib.append(char(x * 6)).append(char(y)).append(char(0x40)).append(char(y % 7 ? 0xFF : 0x00));
        cases.push_back({"32-bit with colour under transparent pixels", dib});
    }
    {
        TBitmap picture(width, height, pf24bit);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) picture.SetPixel(x, y, RGBColor(x * 6, y, 0x40));
        cases.push_back({"24-bit", picture.SaveToDIB()});
    }
    {
        TBitmap picture(width, height, pf8bit);
        picture.SetPalette(palette);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) picture.SetPixel(x, y, palette[size_t((x / 5 + y / 9) % 2)]);
        cases.push_back({"8-bit", picture.SaveToDIB()});
    }
    {
        QByteArray dib(40, '\0');
        const auto put = [&](int At, uint32_t Value) { qToLittleEndian(Value, dib.data() + At); };
        put(0, 40);
        put(4, width);
        put(8, height);
        put(12, 1 | (8 << 16));
        put(16, 1); // BI_RLE8
        put(32, uint32_t(palette.size()));
        for (const TColor colour : palette) {
            const TColor rgb = ColorToRGB(colour);
            dib.append(char(GetBValue(rgb))).append(char(GetGValue(rgb))).append(char(GetRValue(rgb))).append('\0');
        }
        for (int y = 0; y < height; ++y) dib.append(char(width)).append(char(y / 9 % 2)).append(QByteArray(2, '\0'));
        dib.append(QByteArray::fromHex("0001"));
        cases.push_back({"RLE8", dib});
    }

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Case);
        // The bitmaps of the cases before are left as they were read.
        for (int i = 0; i < Module.Items()->Count(); ++i) Module.Items()->Items(i)->SetModified(false);
        auto* bitmap = Add<TBitmapResourceItem>(c.Dib);
        Module.SetModified(false);
        bitmap->SetModified(false);
        const QByteArray read = bitmap->DataBytes();
        const QByteArray readPixels = MagickPixels(read);
        ASSERT_EQ(readPixels.size(), width * height * 4);
        TBitmapEditor* editor = Open(bitmap);
        Frame->resize(700, 700);
        Activate();
        editor->SetMagnification(4);
        editor->SetTool(editor->ToolByIdent(QStringLiteral("pen")));
        // Red: of a palette picture its entry, as a click on the palette's swatch chooses it.
        const auto entry = std::find(Frame->Palette().begin(), Frame->Palette().end(), RGBColor(255, 0, 0));
        if (Frame->UsesPalette())
            Frame->SetColorPrimaryIndex(int(entry - Frame->Palette().begin()));
        else
            Frame->SetColorPrimary(0xFFFF0000);
        QCoreApplication::processEvents();
        // A line of the pen from one pixel to another, as a hand drags it.
        auto stroke = [&](QPoint From, QPoint To) { Stroke(editor, From, To); };
        auto red = [&](const QByteArray& Pixels, int X, int Y) {
            return Pixels.mid((Y * width + X) * 4, 4) == QByteArray::fromHex("ff0000ff");
        };
        // Across a band of the history (16 rows) and one of the picture's digest (64 rows).
        stroke({3, 14}, {30, 17});
        const QByteArray first = bitmap->DataBytes();
        const QByteArray firstPixels = MagickPixels(first);
        EXPECT_TRUE(red(firstPixels, 3, 14) && red(firstPixels, 30, 17));
        EXPECT_EQ(RowsChanged(readPixels, firstPixels, width), std::make_pair(14, 17));
        EXPECT_EQ(TBinaryReader(first).U32(16), TBinaryReader(read).U32(16)) << "the stored form";
        stroke({5, 62}, {36, 66});
        const QByteArray secondPixels = MagickPixels(bitmap->DataBytes());
        EXPECT_TRUE(red(secondPixels, 5, 62) && red(secondPixels, 36, 66));
        EXPECT_EQ(RowsChanged(firstPixels, secondPixels, width), std::make_pair(62, 66));
        EXPECT_TRUE(Module.Modified());

        Key(Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        // Rows the editor writes again keep no colour under their transparent pixels.
        EXPECT_EQ(Seen(MagickPixels(bitmap->DataBytes())), Seen(firstPixels)) << "the second stroke undone";
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(bitmap->DataBytes(), read) << "both undone";
        EXPECT_FALSE(bitmap->Modified());
        EXPECT_FALSE(Module.Modified());
        Key(Qt::Key_Y, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(Seen(MagickPixels(bitmap->DataBytes())), Seen(firstPixels)) << "the first stroke redone";
        Key(Qt::Key_Y, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(Seen(MagickPixels(bitmap->DataBytes())), Seen(secondPixels)) << "the second stroke redone";
        EXPECT_TRUE(Module.Modified());
        Frame.reset();
    }
    koBitmapEditorToolPen_Finalize();
    koBitmapEditorActionUndo_Finalize();
    koBitmapEditorAction_Finalize();
}

// A GIF frame takes strokes, their undo and redo in its own indices, the rows changed only: every other row keeps
// the indices it had, and so does every pixel of a stroke's rows the pen did not draw on (grey, which the map
// holds twice, keeps the entry each pixel had; transparent pixels keep the key). Undone, the frame and its
// image's bytes are as read again, unmarked; redone, the strokes' indices come back; the image saved holds them.
TEST_F(BitmapEditorFrame, AGifFrameTakesStrokesInItsOwnIndicesRowByRow)
{
    koBitmapEditorAction_Initialize();
    koBitmapEditorActionUndo_Initialize();
    koBitmapEditorToolPen_Initialize();
    {
        const int width = 40, height = 140, red = 1, key = 4;
        giftest::TGifRecipe recipe;
        recipe.Width = width;
        recipe.Height = height;
        recipe.GlobalMap = {RGBColor(128, 128, 128), RGBColor(255, 0, 0), RGBColor(255, 255, 255), RGBColor(128, 128, 128),
                            RGBColor(0, 255, 0), clBlack, clBlack, clBlack};
        QByteArray pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) pixels.append(char(x % 7 == 6 ? key : std::array{0, 3, 2}[(x / 5 + y / 9) % 3]));
        recipe.Frames = {giftest::Frame(0, 0, width, height, pixels)};
        recipe.Frames[0].Control = true;
        recipe.Frames[0].Transparent = key;
        const QByteArray read = giftest::MakeGif(recipe);
        auto* gif = Add<TGIFResourceItem>(read);
        // As a module's reader leaves it: its bytes as read kept, unmarked.
        gif->KeepLoadedData(read);
        gif->SetModified(false);
        Module.SetModified(false);
        auto indices = [&] { return gif->Frame(0)->Frame()->Pixels(); };
        ASSERT_EQ(indices(), pixels);

        TBitmapEditor* editor = Open(gif->Frame(0));
        Frame->resize(700, 700);
        Activate();
        editor->SetMagnification(4);
        editor->SetTool(editor->ToolByIdent(QStringLiteral("pen")));
        Frame->SetColorPrimaryIndex(red);
        QCoreApplication::processEvents();
        // The first and last rows where two sets of indices differ.
        auto changed = [&](const QByteArray& Before, const QByteArray& After) {
            int first = height, last = -1;
            for (int i = 0; i < Before.size(); ++i)
                if (Before[i] != After[i]) {
                    first = std::min(first, i / width);
                    last = std::max(last, i / width);
                }
            return std::make_pair(first, last);
        };
        // Every index a stroke changed is the pen's.
        auto drawn = [&](const QByteArray& Before, const QByteArray& After) {
            for (int i = 0; i < Before.size(); ++i)
                if (Before[i] != After[i] && After[i] != char(red)) return false;
            return true;
        };
        // Across a band of the history (16 rows), then one of the picture's digest (64 rows).
        Stroke(editor, QPoint(3, 14), QPoint(30, 17));
        const QByteArray first = indices();
        EXPECT_EQ(changed(pixels, first), std::make_pair(14, 17));
        EXPECT_TRUE(drawn(pixels, first));
        EXPECT_EQ(first[14 * width + 3], char(red));
        Stroke(editor, QPoint(5, 62), QPoint(36, 66));
        const QByteArray second = indices();
        EXPECT_EQ(changed(first, second), std::make_pair(62, 66));
        EXPECT_TRUE(drawn(first, second));
        EXPECT_TRUE(gif->Modified());

        Key(Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        // Grey comes back under the second stroke in the first of its entries; the rest is as it was.
        const QByteArray undone = indices();
        EXPECT_EQ(changed(first, undone).first, 62) << "the second stroke undone";
        EXPECT_LE(changed(first, undone).second, 66);
        for (int i = 0; i < undone.size(); ++i)
            if (undone[i] != first[i]) EXPECT_TRUE(undone[i] == 0 && first[i] == 3) << i % width << "," << i / width;
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(indices(), pixels) << "both undone";
        EXPECT_EQ(gif->DataBytes(), read);
        EXPECT_FALSE(gif->Modified());
        EXPECT_FALSE(Module.Modified());
        Key(Qt::Key_Y, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(indices(), first) << "the first stroke redone";
        Key(Qt::Key_Y, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(indices(), second) << "the second stroke redone";

        QImage saved;
        ASSERT_TRUE(saved.loadFromData(gif->DataBytes(), "GIF"));
        EXPECT_EQ(saved.pixel(3, 14), qRgb(255, 0, 0));
        EXPECT_EQ(saved.pixel(36, 66), qRgb(255, 0, 0));
        EXPECT_EQ(qAlpha(saved.pixel(6, 100)), 0);
        EXPECT_EQ(saved.pixel(0, 90), qRgb(128, 128, 128));
        Frame.reset();
    }
    koBitmapEditorToolPen_Finalize();
    koBitmapEditorActionUndo_Finalize();
    koBitmapEditorAction_Finalize();
}

// A palette bitmap whose palette shows one colour twice (its pixels use both entries): a stroke, its undo (the
// bytes as read given back while the item keeps its pixels decoded) and a stroke elsewhere are written with the
// indices read wherever a pixel keeps its colour, so that the rows of the first stroke, and every other row
// but the second stroke's, are saved as they were read.
TEST_F(BitmapEditorFrame, PixelsOfAColourThePaletteHoldsTwiceKeepTheirIndicesAfterAnUndo)
{
    koBitmapEditorAction_Initialize();
    koBitmapEditorActionUndo_Initialize();
    koBitmapEditorToolPen_Initialize();
    const int width = 40, height = 80;
    const TColor twice = RGBColor(20, 40, 60);
    const TColorArray palette{twice, RGBColor(200, 180, 160), RGBColor(255, 0, 0), twice};
    for (const TPixelFormat format : {pf8bit, pf4bit}) {
        SCOPED_TRACE(format == pf8bit ? "8 bits" : "4 bits");
        for (int i = 0; i < Module.Items()->Count(); ++i) Module.Items()->Items(i)->SetModified(false);
        TBitmap picture(width, height, format);
        picture.SetPalette(palette);
        // Stripes of the colour held twice, through both of its entries, and of the second colour.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) picture.SetPixelIndex(x, y, x / 4 % 2 ? 1 : (x + y) % 2 ? 3 : 0);
        auto* bitmap = Add<TBitmapResourceItem>(picture.SaveToDIB());
        Module.SetModified(false);
        bitmap->SetModified(false);
        const QByteArray read = bitmap->DataBytes();
        TBitmapEditor* editor = Open(bitmap);
        Frame->resize(700, 700);
        Activate();
        editor->SetMagnification(4);
        editor->SetTool(editor->ToolByIdent(QStringLiteral("pen")));
        Frame->SetColorPrimaryIndex(2);
        QCoreApplication::processEvents();
        auto stroke = [&](int Y) { Stroke(editor, QPoint(2, Y), QPoint(30, Y)); };
        stroke(10);
        Key(Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(bitmap->DataBytes(), read) << "undone";
        stroke(60);
        ASSERT_TRUE(bitmap->Modified());
        const QByteArray saved = bitmap->DataBytes();
        ASSERT_EQ(saved.size(), read.size());
        // Bottom-up rows after the header and the palette.
        const int rowSize = picture.RowSize();
        const qsizetype pixels = read.size() - qsizetype(rowSize) * height;
        EXPECT_EQ(saved.left(pixels), read.left(pixels)) << "header and palette";
        for (int y = 0; y < height; ++y) {
            const qsizetype at = pixels + qsizetype(height - 1 - y) * rowSize;
            if (y == 60)
                EXPECT_NE(saved.mid(at, rowSize), read.mid(at, rowSize)) << "the second stroke's row";
            else
                EXPECT_EQ(saved.mid(at, rowSize).toHex().toStdString(), read.mid(at, rowSize).toHex().toStdString()) << "row " << y;
        }
        Frame.reset();
    }
    koBitmapEditorToolPen_Finalize();
    koBitmapEditorActionUndo_Finalize();
    koBitmapEditorAction_Finalize();
}


// An RLE8 bitmap stroked down many rows and undone to its bytes as read, whose pixels the item then lets go
// to make room for another picture while the module's budget stays full: the redo decodes the bytes again
// for the stroke's rows, so the bitmap stays RLE8 and holds the stroke over the rows as read, their
// palette indices too (two entries of one colour: a new encoding of the whole picture would take the
// first). The module saved as a RES file is read back by windres (the same bytes) and the bitmap by
// ImageMagick.
TEST_F(BitmapEditorFrame, ARedoAfterTheBytesAsReadCameBackWritesTheRowsIntoThemInterop)
{
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    koBitmapEditorAction_Initialize();
    koBitmapEditorActionUndo_Initialize();
    koBitmapEditorToolPen_Initialize();
    {
        const int width = 40, height = 200;
        const TColorArray palette{RGBColor(20, 40, 60), RGBColor(200, 180, 160), RGBColor(255, 0, 0), RGBColor(20, 40, 60)};
        QByteArray dib(40, '\0');
        const auto put = [&](int At, uint32_t Value) { qToLittleEndian(Value, dib.data() + At); };
        put(0, 40);
        put(4, width);
        put(8, height);
        put(12, 1 | (8 << 16));
        put(16, 1); // BI_RLE8
        put(32, uint32_t(palette.size()));
        for (const TColor colour : palette) {
            const TColor rgb = ColorToRGB(colour);
            dib.append(char(GetBValue(rgb))).append(char(GetGValue(rgb))).append(char(GetRValue(rgb))).append('\0');
        }
        for (int y = 0; y < height; ++y) dib.append(char(width)).append(char(y / 9 % 2 ? 1 : 3)).append(QByteArray(2, '\0'));
        dib.append(QByteArray::fromHex("0001"));
        TBitmap readIndices;
        {
            TBytesStream data(dib);
            TCustomBitmapResourceItem::LoadBitmapResource(readIndices, data, data.Size());
        }
        auto* bitmap = Add<TBitmapResourceItem>(dib);
        Module.SetModified(false);
        bitmap->SetModified(false);
        const QByteArray readPixels = MagickPixels(dib);
        ASSERT_EQ(readPixels.size(), width * height * 4);
        TBitmapEditor* editor = Open(bitmap);
        Frame->resize(700, 700);
        Activate();
        editor->SetMagnification(2);
        editor->SetTool(editor->ToolByIdent(QStringLiteral("pen")));
        const auto red = std::find(Frame->Palette().begin(), Frame->Palette().end(), RGBColor(255, 0, 0));
        ASSERT_NE(red, Frame->Palette().end());
        Frame->SetColorPrimaryIndex(int(red - Frame->Palette().begin()));
        QCoreApplication::processEvents();
        // Across several bands of rows the item takes at a time.
        Stroke(editor, QPoint(3, 10), QPoint(30, 180));
        const QByteArray stroked = MagickPixels(bitmap->DataBytes());
        ASSERT_EQ(RowsChanged(readPixels, stroked, width), std::make_pair(10, 180));

        Key(Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        ASSERT_EQ(bitmap->DataBytes(), dib);
        EXPECT_FALSE(Module.Modified());
        // Another picture takes the rest of the budget: the item lets its pixels go (a palette showing a
        // colour twice has let them go already), and its bytes cannot decode again within the budget while
        // that picture stays.
        const qint64 itemPixels = bitmap->PixelsDecoded() ? 0 : qint64(width) * height;
        TPictureCharge other;
        other.Take(&Module, Module.PictureBudget()->Limit() - Module.PictureBudget()->Used() - itemPixels + 1, 1, true,
                   QStringLiteral("other picture"));
        ASSERT_FALSE(bitmap->PixelsDecoded());

        Key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCoreApplication::processEvents();
        EXPECT_TRUE(Module.Modified());
        const QByteArray redone = bitmap->DataBytes();
        EXPECT_EQ(TBinaryReader(redone).U32(16), 1u) << "still RLE8";
        EXPECT_EQ(MagickPixels(redone), stroked);
        // Rows away from the stroke (and the row of margin beside it) as read.
        const TBitmap& indices = bitmap->Bitmap();
        for (int y = 0; y < height; ++y)
            if (y < 9 || y > 181)
                EXPECT_EQ(std::memcmp(indices.ScanLine(y), readIndices.ScanLine(y), size_t(width)), 0) << "row " << y;

        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        TMemoryStream res;
        TResourceModuleWriterRes().SaveToStream(&Module, res, {}, {});
        QFile file(folder.filePath(QStringLiteral("in.res")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(res.ToByteArray());
        file.close();
        const TPeerToolResult run = RunPeerTool(
            windres, {QStringLiteral("-J"), QStringLiteral("res"), QStringLiteral("-O"), QStringLiteral("res"),
                      QStringLiteral("in.res"), QStringLiteral("out.res")}, 60000, folder.path());
        ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
        QFile out(folder.filePath(QStringLiteral("out.res")));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        QByteArray compiled;
        for (const TResRecord& record : ReadResRecords(out.readAll()))
            if (record.Type == QLatin1String("#2") && record.Name == QStringLiteral("#%1").arg(bitmap->NameInteger()))
                compiled = record.Data;
        EXPECT_EQ(compiled, redone);
        Frame.reset();
    }
    koBitmapEditorToolPen_Finalize();
    koBitmapEditorActionUndo_Finalize();
    koBitmapEditorAction_Finalize();
}


// RGBA bytes of a picture file as ImageMagick reads it ("png", "ico" or "bmp"); empty when it cannot.
QByteArray MagickRgba(const QByteArray& File, const QString& Format)
{
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.") + Format);
    QFile file(path);
    if (convert.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(File) < 0) return {};
    file.close();
    QProcess process;
    process.start(convert, {Format + QLatin1Char(':') + path, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0) return {};
    return process.readAllStandardOutput();
}

// One 32-bit icon image (a DIB of twice the height, AND mask set where alpha is 0) as an .ico file.
QByteArray IcoFile(const QByteArray& Image, int Side)
{
    QByteArray file;
    const auto u16 = [&file](uint16_t v) { file.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto u32 = [&](uint32_t v) { u16(uint16_t(v & 0xFFFF)); u16(uint16_t(v >> 16)); };
    u16(0); u16(1); u16(1);
    file.append(char(Side)).append(char(Side)).append('\0').append('\0');
    u16(1); u16(32); u32(uint32_t(Image.size())); u32(22);
    return file + Image;
}

// Fully transparent pixels of three colours beside opaque and half transparent ones; each pixel as R, G, B, A.
QByteArray TransparentPattern(int Side)
{
    QByteArray rgba;
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            switch ((x + y) % 4) {
            case 0: rgba.append(QByteArray::fromHex("50505000")); break;
            case 1: rgba.append(QByteArray::fromHex("00000000")); break;
            case 2: rgba.append(QByteArray::fromHex("ffffff00")); break;
            default:
                rgba.append(char(20 * x)).append(char(20 * y)).append(char(0x30)).append(char(x == y + 1 ? 0x80 : 0xFF));
            }
        }
    return rgba;
}

// A 32-bit picture whose one pixel is drawn over with the pen and written back: every other pixel, the fully
// transparent ones with whatever colour they hold, reads back (ImageMagick) as it was read, R, G, B and A,
// whether the picture is a PNG icon image, a DIB icon image, a 32-bit bitmap or a PNG.
TEST_F(BitmapEditorFrame, UntouchedTransparentPixelsKeepTheirColoursInterop)
{
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) GTEST_SKIP() << "no ImageMagick";
    koBitmapEditorToolPen_Initialize();
    constexpr int Side = 8;
    const QByteArray pattern = TransparentPattern(Side);
    QImage image(Side, Side, QImage::Format_ARGB32);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            const char* p = pattern.constData() + 4 * (y * Side + x);
            image.setPixel(x, y, qRgba(uchar(p[0]), uchar(p[1]), uchar(p[2]), uchar(p[3])));
        }
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(image.save(&buffer, "PNG"));
    }
    // Bottom-up rows of B, G, R, A.
    QByteArray bottomUp;
    for (int y = Side - 1; y >= 0; --y)
        for (int x = 0; x < Side; ++x) {
            const char* p = pattern.constData() + 4 * (y * Side + x);
            bottomUp.append(p[2]).append(p[1]).append(p[0]).append(p[3]);
        }
    QByteArray iconDib(40, '\0');
    {
        const auto put = [&iconDib](int At, uint32_t Value) {
            for (int i = 0; i < 4; ++i) iconDib[At + i] = char((Value >> (8 * i)) & 0xFF);
        };
        put(0, 40);
        put(4, Side);
        put(8, 2 * Side);
        put(12, 1 | (32 << 16));
        put(20, Side * Side * 4 + Side * 4);
        iconDib += bottomUp;
        for (int y = Side - 1; y >= 0; --y) {
            uint8_t bits = 0;
            for (int x = 0; x < Side; ++x)
                if (pattern[4 * (y * Side + x) + 3] == 0) bits |= uint8_t(0x80 >> x);
            iconDib.append(char(bits)).append(3, '\0');
        }
    }
    const QByteArray bitmapDib = V5BitFieldsHeader(Side, Side) + bottomUp;

    const struct {
        const char* Name;
        std::function<TCustomResourceItem*()> Make;
        std::function<QByteArray(TCustomResourceItem*)> Read; // RGBA as ImageMagick reads the item's bytes
    } cases[] = {
        {"PNG icon image", [&] { return Add<TIconResourceItem>(png); },
         [](TCustomResourceItem* Item) { return MagickRgba(Item->DataBytes(), QStringLiteral("png")); }},
        {"DIB icon image", [&] { return Add<TIconResourceItem>(iconDib); },
         [](TCustomResourceItem* Item) { return MagickRgba(IcoFile(Item->DataBytes(), Side), QStringLiteral("ico")); }},
        {"32-bit bitmap", [&] { return Add<TBitmapResourceItem>(bitmapDib); },
         [](TCustomResourceItem* Item) { return MagickRgba(BmpFile(Item->DataBytes()), QStringLiteral("bmp")); }},
        {"PNG", [&] { return Add<TPNGResourceItem>(png); },
         [](TCustomResourceItem* Item) { return MagickRgba(Item->DataBytes(), QStringLiteral("png")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TCustomResourceItem* item = c.Make();
        // The fixture reads as meant, so what comes back is judged against the pattern itself.
        ASSERT_EQ(c.Read(item).toHex(), pattern.toHex());
        TBitmapEditor* editor = Open(item);
        EXPECT_EQ(Frame->Transparency(), rtmAlpha);
        editor->SetTool(editor->ToolByIdent(QStringLiteral("pen")));
        Frame->resize(400, 400);
        QCoreApplication::processEvents();
        // Pixel (2, 3) held 80, 80, 80 under alpha 0; the pen draws opaque black.
        Click(editor, 2, 3);
        EXPECT_TRUE(item->Modified());
        QByteArray expected = pattern;
        expected.replace(4 * (3 * Side + 2), 4, QByteArray::fromHex("000000ff"));
        const QByteArray back = c.Read(item);
        ASSERT_EQ(back.size(), expected.size());
        for (int i = 0; i < Side * Side; ++i)
            EXPECT_EQ(back.mid(4 * i, 4).toHex().toStdString(), expected.mid(4 * i, 4).toHex().toStdString())
                << "pixel " << i % Side << "," << i / Side;
        Frame.reset();
    }
    koBitmapEditorToolPen_Finalize();
}

// On a bigger picture, a stroke's step and its undo and redo read and write the history's bands of the rows
// the stroke crossed, not the picture: the bytes passed to the disk stay a fraction of the picture's.
TEST_F(BitmapEditorFrame, AStrokeItsUndoAndRedoMoveTheBandsItCrossedOnly)
{
    koBitmapEditorAction_Initialize();
    koBitmapEditorActionUndo_Initialize();
    koBitmapEditorToolPen_Initialize();
    {
        const int width = 400, height = 400;
        QByteArray dib = V5BitFieldsHeader(width, height);
        for (int p = 0; p < width * height; ++p)
            dib.append(char(p & 0xFF)).append(char((p >> 8) & 0xFF)).append(char(0x40)).append(char(0xFF));
        auto* bitmap = Add<TBitmapResourceItem>(dib);
        TBitmapEditor* editor = Open(bitmap);
        Frame->resize(900, 900);
        Activate();
        editor->SetMagnification(1);
        editor->SetTool(editor->ToolByIdent(QStringLiteral("pen")));
        Frame->SetColorPrimary(0xFFFF0000);
        QCoreApplication::processEvents();
        auto stroke = [&](int Y) { Stroke(editor, QPoint(10, Y), QPoint(300, Y)); };
        // The first edit puts the bytes as read in a file of their own.
        stroke(40);
        const int64_t picture = int64_t(width) * height * 4;
        // Where the stroke draws, and what was there.
        QPoint at(-1, -1);
        TColor32 under = 0;
        const struct {
            const char* Gesture;
            std::function<void()> Run;
            bool Drawn;
        } gestures[] = {
            {"a stroke", [&] { stroke(200); }, true},
            {"its undo", [&] { Key(Qt::Key_Z, Qt::ControlModifier); }, false},
            {"its redo", [&] { Key(Qt::Key_Y, Qt::ControlModifier); }, true},
        };
        std::vector<TColor32> shown;
        for (int y = 0; y < height; ++y) shown.insert(shown.end(), editor->GetBuffer().ScanLine(y), editor->GetBuffer().ScanLine(y) + width);
        for (const auto& g : gestures) {
            const int64_t before = TransferredBytes();
            g.Run();
            QCoreApplication::processEvents();
            EXPECT_LT(TransferredBytes() - before, picture / 8) << g.Gesture;
            for (int y = 0; y < height && at.x() < 0; ++y)
                for (int x = 0; x < width && at.x() < 0; ++x)
                    if (editor->GetBuffer().Pixel(x, y) != shown[size_t(y) * width + size_t(x)]) {
                        at = QPoint(x, y);
                        under = shown[size_t(y) * width + size_t(x)];
                    }
            ASSERT_GE(at.x(), 0) << "the stroke drew nothing";
            const TColor32 expected = g.Drawn ? 0xFFFF0000 : under;
            EXPECT_EQ(editor->GetBuffer().Pixel(at.x(), at.y()), expected) << g.Gesture;
            std::unique_ptr<TBitmap> colour, mask, inverse;
            bitmap->GetBitmaps(colour, mask, inverse);
            EXPECT_EQ(colour->Pixel(at.x(), at.y()), TFrameAtelierBitmap::Color32ToColor(expected)) << g.Gesture;
        }
        Frame.reset();
    }
    koBitmapEditorToolPen_Finalize();
    koBitmapEditorActionUndo_Finalize();
    koBitmapEditorAction_Finalize();
}

// ImageMagick's reading of a PNG: 8-bit RGBA rows top-down, and the colour type and bit depth of the file ("3 8").
struct TMagickPng {
    QByteArray Pixels;
    QString Type;
};

TMagickPng MagickPng(const QByteArray& Png)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("picture.png"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Png) < 0) return {};
    file.close();
    TMagickPng read;
    QProcess process;
    process.start(QStandardPaths::findExecutable(QStringLiteral("convert")),
                  {QStringLiteral("png:") + path, QStringLiteral("-depth"), QStringLiteral("8"), QStringLiteral("rgba:-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    read.Pixels = process.readAllStandardOutput();
    process.start(QStandardPaths::findExecutable(QStringLiteral("identify")),
                  {QStringLiteral("-format"), QStringLiteral("%[png:IHDR.color-type-orig] %[png:IHDR.bit-depth-orig]"), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    read.Type = QString::fromLatin1(process.readAllStandardOutput()).trimmed();
    return read;
}

// The body of a PNG's first chunk of the given type; empty when there is none.
QByteArray PngChunk(const QByteArray& Png, const char* Type)
{
    for (qsizetype at = 8; at + 12 <= Png.size();) {
        const qsizetype length = qFromBigEndian<uint32_t>(Png.constData() + at);
        if (Png.mid(at + 4, 4) == Type) return Png.mid(at + 8, length);
        at += 12 + length;
    }
    return {};
}

// PNG items of each colour type stroked with the pen, then undone and redone with the keys, the module saved
// as a RES file after the stroke and the item's PNG read back by ImageMagick: the stroke changes the rows it
// crosses, a palette image stays a palette image of its depth with its palette and transparency (the pen's
// colour appended when the palette lacks it; a full palette of 256 becomes RGB), the undo gives back the bytes
// as read, unmarked, and the redo the stroke again, in the same colour type. The big pictures are read by a
// worker.
TEST_F(BitmapEditorFrame, PngItemsTakeStrokesInTheirColourTypeAndGiveTheirBytesBackInterop)
{
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("identify")).isEmpty())
        GTEST_SKIP() << "ImageMagick is not installed";
    koResourceModuleRes_Initialize();
    koBitmapEditorAction_Initialize();
    koBitmapEditorActionUndo_Initialize();
    koBitmapEditorToolPen_Initialize();
    const TColorArray withRed{RGBColor(20, 40, 60), RGBColor(200, 180, 160), RGBColor(255, 0, 0), clBlack};
    const TColorArray withoutRed{RGBColor(20, 40, 60), RGBColor(200, 180, 160), RGBColor(0, 0, 255), clBlack};
    TColorArray fullWithoutRed = withoutRed;
    for (int i = int(fullWithoutRed.size()); i < 256; ++i) fullWithoutRed.push_back(RGBColor(i, 255 - i, 7));
    // Stripes of the palette's first two entries (a third transparent with a transparency chunk), or
    // gradients with alpha bands.
    const auto palettePng = [](int Width, int Height, int Depth, const TColorArray& Palette, bool Transparency) {
        TPngImage png;
        png.CreateBlank(COLOR_PALETTE, Depth, Width, Height);
        png.SetPalette(Palette);
        if (Transparency) png.SetTransparency(QByteArray("\xFF\xFF\xFF\x00", 4));
        for (int y = 0; y < Height; ++y)
            for (int x = 0; x < Width; ++x) png.SetPixelIndex(x, y, Transparency && x % 3 == 0 ? 3 : (x / 5 + y / 9) % 2);
        TMemoryStream data;
        png.SaveToStream(data);
        return data.ToByteArray();
    };
    const auto colourPng = [](int Width, int Height, TPngColorType Type) {
        TPngImage png;
        png.CreateBlank(Type, 8, Width, Height);
        for (int y = 0; y < Height; ++y) {
            uint8_t* row = png.ScanLine(y);
            for (int x = 0; x < Width; ++x, row += png.SamplesPerPixel()) {
                row[0] = uint8_t(x * 6);
                row[1] = uint8_t(y);
                row[2] = 0x40;
                if (Type == COLOR_RGBALPHA) row[3] = uint8_t(y % 7 ? 0xFF : 0);
            }
        }
        TMemoryStream data;
        png.SaveToStream(data);
        return data.ToByteArray();
    };
    const struct {
        const char* Case;
        QByteArray Png;
        const char* TypeAfter;
        // A big picture is encoded for the save on a worker while the window's timers run.
        bool Big;
        // The palette entries the stroke appends (PLTE bytes).
        QByteArray Appended;
    } cases[] = {
        {"palette of 8 bits, read by a worker", palettePng(1024, 1024, 8, withRed, false), "3 8", true, {}},
        {"palette of 2 bits with a transparent entry", palettePng(40, 140, 2, withRed, true), "3 2", false, {}},
        {"palette without the pen's colour", palettePng(40, 140, 8, withoutRed, false), "3 8", false,
         QByteArray("\xFF\0\0", 3)},
        {"palette of 4 bits without the pen's colour", palettePng(40, 140, 4, withoutRed, false), "3 4", false,
         QByteArray("\xFF\0\0", 3)},
        {"palette of 2 bits, full, without the pen's colour: 4 bits", palettePng(40, 140, 2, withoutRed, false), "3 4",
         false, QByteArray("\xFF\0\0", 3)},
        {"full palette without the pen's colour", palettePng(40, 140, 8, fullWithoutRed, false), "2 8", false, {}},
        {"RGB", colourPng(40, 140, COLOR_RGB), "2 8", false, {}},
        {"RGBA with colour under transparent pixels", colourPng(40, 140, COLOR_RGBALPHA), "6 8", false, {}},
        {"palette without the pen's colour, big", palettePng(1024, 1024, 8, withoutRed, false), "3 8", true,
         QByteArray("\xFF\0\0", 3)},
    };
    const int interval = SetAnswerWhileBusyInterval(0);
    TFinally answerAsBefore([interval] { SetAnswerWhileBusyInterval(interval); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        for (int i = 0; i < Module.Items()->Count(); ++i) Module.Items()->Items(i)->SetModified(false);
        auto* item = Add<TPNGResourceItem>(c.Png);
        Module.SetModified(false);
        item->SetModified(false);
        const QByteArray read = item->DataBytes();
        const TMagickPng readPng = MagickPng(read);
        const int width = item->Width();
        ASSERT_EQ(readPng.Pixels.size(), width * item->Height() * 4);
        TBitmapEditor* editor = Open(item);
        Frame->resize(700, 700);
        Activate();
        EXPECT_TRUE(QTest::qWaitFor([this] { return !Frame->Loading(); }, 120000));
        // The reading's note, shown when it took a while, is gone and the editor has taken its room: a resize
        // while zoomed fits the picture again.
        QCoreApplication::processEvents();
        // The picture's top left corner in view, as the person scrolled there.
        editor->SetAnimateZoom(false);
        editor->SetMagnification(2);
        QCoreApplication::processEvents();
        ASSERT_EQ(editor->GetMagnification(), 2.0f);
        editor->Image()->horizontalScrollBar()->setValue(0);
        editor->Image()->verticalScrollBar()->setValue(0);
        editor->SetTool(editor->ToolByIdent(QStringLiteral("pen")));
        Frame->SetColorPrimary(0xFFFF0000);
        QCoreApplication::processEvents();
        Stroke(editor, QPoint(3, 14), QPoint(30, 17));
        EXPECT_TRUE(item->Modified());
        EXPECT_TRUE(Module.Modified());

        // The module as a RES file, its record of the item read apart.
        bool ticked = false;
        QTimer::singleShot(0, [&ticked] { ticked = true; });
        TMemoryStream res;
        TResourceModuleWriterRes().SaveToStream(&Module, res, {}, {});
        if (c.Big) {
            EXPECT_TRUE(ticked) << "the window's timers wait for the save";
        }
        QByteArray saved;
        for (const TResRecord& record : ReadResRecords(res.ToByteArray()))
            if (record.Name == QStringLiteral("#%1").arg(item->NameInteger())) saved = record.Data;
        EXPECT_EQ(item->Size(), saved.size());
        const TMagickPng savedPng = MagickPng(saved);
        EXPECT_EQ(savedPng.Type.toStdString(), c.TypeAfter);
        if (savedPng.Type.startsWith(QLatin1Char('3'))) {
            EXPECT_EQ(PngChunk(saved, "PLTE"), PngChunk(read, "PLTE") + c.Appended);
            EXPECT_EQ(PngChunk(saved, "tRNS"), PngChunk(read, "tRNS"));
        }
        auto red = [&](const QByteArray& Pixels, int X, int Y) {
            return Pixels.mid((Y * width + X) * 4, 4) == QByteArray::fromHex("ff0000ff");
        };
        EXPECT_TRUE(red(savedPng.Pixels, 3, 14) && red(savedPng.Pixels, 30, 17));
        EXPECT_EQ(RowsChanged(Seen(readPng.Pixels), Seen(savedPng.Pixels), width), std::make_pair(14, 17));

        Key(Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(item->DataBytes(), read) << "undone";
        EXPECT_FALSE(item->Modified());
        EXPECT_FALSE(Module.Modified());
        Key(Qt::Key_Y, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_TRUE(item->Modified());
        EXPECT_EQ(item->Size(), item->DataBytes().size());
        const TMagickPng redone = MagickPng(item->DataBytes());
        EXPECT_EQ(redone.Type, savedPng.Type);
        // The colour type the header of the redone bytes gives, as the save's.
        EXPECT_EQ(PngChunk(item->DataBytes(), "IHDR").mid(9, 1), PngChunk(saved, "IHDR").mid(9, 1));
        EXPECT_EQ(Seen(redone.Pixels), Seen(savedPng.Pixels)) << "redone";
        // A stroke after the bytes were written out is in the next ones.
        QTest::mousePress(Frame->windowHandle(), Qt::LeftButton, {}, At(editor, 5, 40));
        QTest::mouseRelease(Frame->windowHandle(), Qt::LeftButton, {}, At(editor, 5, 40));
        QCoreApplication::processEvents();
        const QByteArray again = item->DataBytes();
        EXPECT_EQ(item->Size(), again.size());
        EXPECT_TRUE(red(MagickPng(again).Pixels, 5, 40)) << "the second stroke";
        Frame.reset();
    }
    koBitmapEditorToolPen_Finalize();
    koBitmapEditorActionUndo_Finalize();
    koBitmapEditorAction_Finalize();
    koResourceModuleRes_Finalize();
}

// Bitmaps of a million pixels are read on a worker, which also puts the picture's bands in the history and
// hands a palette picture's decoding to the item. Each kind is stroked with the pen once (the first change
// passes no more than the bytes read, kept in their file, and an eighth of the picture to the disk: neither
// the history's first state nor the item's decoding is made again on the window's thread), then undone and
// redone: the item's bytes read by ImageMagick change in the rows crossed only, keep their stored form, and
// the undo restores the picture read from the worker's bands, with the bytes as read, unmarked.
TEST_F(BitmapEditorFrame, AFirstStrokeOnAPictureReadOnAWorkerCostsItsRowsInterop)
{
    if (QStandardPaths::findExecutable(QStringLiteral("convert")).isEmpty()) GTEST_SKIP() << "ImageMagick is not installed";
    koBitmapEditorAction_Initialize();
    koBitmapEditorActionUndo_Initialize();
    koBitmapEditorToolPen_Initialize();
    const int width = 1024, height = 1024;
    const TColorArray palette{RGBColor(20, 40, 60), RGBColor(200, 180, 160), RGBColor(90, 200, 30), RGBColor(255, 0, 0)};
    // A palette DIB header of 40 bytes with the four colours.
    const auto paletteHeader = [&](uint32_t Compression) {
        QByteArray dib(40, '\0');
        const auto put = [&](int At, uint32_t Value) { qToLittleEndian(Value, dib.data() + At); };
        put(0, 40);
        put(4, width);
        put(8, height);
        put(12, 1 | (8 << 16));
        put(16, Compression);
        put(32, uint32_t(palette.size()));
        for (const TColor colour : palette) {
            const TColor rgb = ColorToRGB(colour);
            dib.append(char(GetBValue(rgb))).append(char(GetGValue(rgb))).append(char(GetRValue(rgb))).append('\0');
        }
        return dib;
    };
    // Every row differs from the others (where its first run ends), so a band put back in the wrong place shows.
    const auto index = [&](int X, int Y) { return X < Y % 300 + 1 ? Y / 9 % 3 : (Y / 9 + 1) % 3; };
    struct TCase {
        const char* Case;
        QByteArray Dib;
        bool ItemDecodedByTheWorker;
    };
    std::vector<TCase> cases;
    {
        QByteArray dib = paletteHeader(1); // BI_RLE8
        for (int y = height - 1; y >= 0; --y) {
            for (int x = 0; x < width;) {
                int run = 1;
                while (x + run < width && run < 255 && index(x + run, y) == index(x, y)) ++run;
                dib.append(char(run)).append(char(index(x, y)));
                x += run;
            }
            dib.append(QByteArray(2, '\0'));
        }
        dib.append(QByteArray::fromHex("0001"));
        cases.push_back({"RLE8", dib, true});
    }
    {
        QByteArray dib = paletteHeader(0);
        for (int y = height - 1; y >= 0; --y)
            for (int x = 0; x < width; ++x) dib.append(char(index(x, y)));
        cases.push_back({"8-bit", dib, true});
    }
    {
        QByteArray dib = V5BitFieldsHeader(width, height);
        for (int y = height - 1; y >= 0; --y)
            for (int x = 0; x < width; ++x) dib.append(char(x)).append(char(y)).append(char(index(x, y) * 60)).append(char(0xFF));
        cases.push_back({"32-bit", dib, false});
    }
    {
        QByteArray dib(40, '\0');
        qToLittleEndian(uint32_t(40), dib.data());
        qToLittleEndian(uint32_t(width), dib.data() + 4);
        qToLittleEndian(uint32_t(height), dib.data() + 8);
        qToLittleEndian(uint32_t(1 | (24 << 16)), dib.data() + 12);
        for (int y = height - 1; y >= 0; --y)
            for (int x = 0; x < width; ++x) dib.append(char(x)).append(char(y)).append(char(index(x, y) * 60));
        cases.push_back({"24-bit", dib, false});
    }

    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Case);
        for (int i = 0; i < Module.Items()->Count(); ++i) Module.Items()->Items(i)->SetModified(false);
        auto* bitmap = Add<TBitmapResourceItem>(c.Dib);
        Module.SetModified(false);
        bitmap->SetModified(false);
        const QByteArray read = bitmap->DataBytes();
        const QByteArray readPixels = MagickPixels(read);
        ASSERT_EQ(readPixels.size(), width * height * 4);
        TBitmapEditor* editor = Open(bitmap);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Frame->Loading(); }, 120000));
        EXPECT_EQ(bitmap->UndecodedFile().isEmpty(), c.ItemDecodedByTheWorker);
        EXPECT_FALSE(bitmap->Modified());
        const auto shownUnlikeRead = [&] {
            const auto* rgba = reinterpret_cast<const uint8_t*>(readPixels.constData());
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x, rgba += 4)
                    if (editor->GetBuffer().Pixel(x, y) !=
                        ((TColor32(rgba[3]) << 24) | (TColor32(rgba[0]) << 16) | (TColor32(rgba[1]) << 8) | rgba[2]))
                        return y;
            return -1;
        };
        EXPECT_EQ(shownUnlikeRead(), -1) << "the first row the editor shows unlike the bytes read";
        Frame->resize(700, 700);
        Activate();
        // Twice the size, so that a pixel's centre is a whole point of the window; the view shows the middle
        // of the picture, where the stroke is drawn.
        editor->SetMagnification(2);
        editor->SetTool(editor->ToolByIdent(QStringLiteral("pen")));
        if (Frame->UsesPalette())
            Frame->SetColorPrimaryIndex(3);
        else
            Frame->SetColorPrimary(0xFFFF0000);
        QCoreApplication::processEvents();
        std::vector<TColor32> shown;
        for (int y = 0; y < height; ++y) shown.insert(shown.end(), editor->GetBuffer().ScanLine(y), editor->GetBuffer().ScanLine(y) + width);
        const auto shownAgain = [&] {
            for (int y = 0; y < height; ++y)
                if (std::memcmp(editor->GetBuffer().ScanLine(y), &shown[size_t(y) * width], size_t(width) * 4) != 0) return y;
            return -1;
        };

        const int64_t before = TransferredBytes();
        Stroke(editor, QPoint(480, 510), QPoint(560, 517));
        EXPECT_LT(TransferredBytes() - before, read.size() + int64_t(width) * height * 4 / 8);
        const QByteArray stroked = bitmap->DataBytes();
        const QByteArray strokedPixels = MagickPixels(stroked);
        EXPECT_EQ(strokedPixels.mid((510 * width + 480) * 4, 4), QByteArray::fromHex("ff0000ff"));
        EXPECT_EQ(RowsChanged(readPixels, strokedPixels, width), std::make_pair(510, 517));
        EXPECT_EQ(TBinaryReader(stroked).U32(16), TBinaryReader(read).U32(16)) << "the stored form";
        EXPECT_TRUE(Module.Modified());

        Key(Qt::Key_Z, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(shownAgain(), -1) << "the first row the undo did not give back";
        EXPECT_EQ(bitmap->DataBytes(), read);
        EXPECT_FALSE(bitmap->Modified());
        EXPECT_FALSE(Module.Modified());
        Key(Qt::Key_Y, Qt::ControlModifier);
        QCoreApplication::processEvents();
        EXPECT_EQ(MagickPixels(bitmap->DataBytes()), strokedPixels) << "the stroke redone";
        EXPECT_TRUE(Module.Modified());
        Frame.reset();
    }
    koBitmapEditorToolPen_Finalize();
    koBitmapEditorActionUndo_Finalize();
    koBitmapEditorAction_Finalize();
}

// Bitmaps of a big module file: the file is kept as a mapped copy, which the editor reads on its worker and
// which stays the bytes to come back to. A stroke makes the item's bytes its own without putting those read
// in a file of their own, an undo gives the copy's bytes back as they are (and a save writes them byte for
// byte), a redo the stroke again, saved in the item's own form.
TEST_F(BitmapEditorFrame, ABitmapOfABigModuleFileComesBackToTheFilesCopy)
{
    koResourceModuleRes_Initialize();
    koBitmapEditorAction_Initialize();
    koBitmapEditorActionUndo_Initialize();
    koBitmapEditorToolPen_Initialize();
    const int side = 2400;
    for (const int bits : {32, 24}) {
        SCOPED_TRACE(bits);
        const int stride = (side * bits + 31) / 32 * 4;
        QByteArray dib(40, '\0');
        qToLittleEndian(uint32_t(40), dib.data());
        qToLittleEndian(uint32_t(side), dib.data() + 4);
        qToLittleEndian(uint32_t(side), dib.data() + 8);
        qToLittleEndian(uint32_t(1 | (bits << 16)), dib.data() + 12);
        // Bottom-up rows whose pixels differ with their place: blue x, green y, red 0x40, opaque.
        QByteArray row(stride, '\0');
        for (int y = side - 1; y >= 0; --y) {
            for (int x = 0; x < side; ++x) {
                char* p = row.data() + x * (bits / 8);
                p[0] = char(x);
                p[1] = char(y);
                p[2] = char(0x40);
                if (bits == 32) p[3] = char(0xFF);
            }
            dib += row;
        }
        const auto pixelOf = [&](int X, int Y) { return TColor32(0xFF400000u | (uint32_t(Y & 0xFF) << 8) | uint32_t(X & 0xFF)); };
        QByteArray header(8, '\0');
        qToLittleEndian(uint32_t(dib.size()), header.data());
        qToLittleEndian(uint32_t(32), header.data() + 4);
        header += QByteArray::fromHex("ffff0200ffff0100") + QByteArray::fromHex("00000000301009040000000000000000");
        const QByteArray file = QByteArray::fromHex("0000000020000000ffff0000ffff0000") + QByteArray(16, '\0') + header + dib;
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("big.res")), saved = folder.filePath(QStringLiteral("saved.res"));
        {
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            ASSERT_EQ(out.write(file), file.size());
        }
        std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(path);
        ASSERT_TRUE(module && module->Items()->Count() == 1);
        auto* bitmap = qobject_cast<TBitmapResourceItem*>(module->Items()->Items(0));
        ASSERT_NE(bitmap, nullptr);
        const QByteArray read = bitmap->DataBytes();
        ASSERT_TRUE(read == dib);
        EXPECT_TRUE(IsMappedBytes(read));

        TBitmapEditor* editor = Open(bitmap);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Frame->Loading(); }, 120000));
        EXPECT_EQ(editor->GetBuffer().Pixel(300, 7), pixelOf(300, 7));
        EXPECT_EQ(editor->GetBuffer().Pixel(2399, 2399), pixelOf(2399, 2399));
        Frame->resize(700, 700);
        Activate();
        // Twice the size: the view shows the middle of the picture, where the stroke is drawn.
        editor->SetMagnification(2);
        editor->SetTool(editor->ToolByIdent(QStringLiteral("pen")));
        Frame->SetColorPrimary(0xFF0000FF);
        // The stroke is drawn where the person sees those pixels: once the view shows them (its layout and
        // the magnification's scroll may settle after a few events on a busy machine).
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QRect shown = editor->Image()->viewport()->rect();
                return shown.contains(editor->Image()->BitmapToControl(QPoint(1180, 1190))) &&
                       shown.contains(editor->Image()->BitmapToControl(QPoint(1221, 1197)));
            },
            10000));
        const size_t keptBefore = UnlinkedFileSizes(QStringLiteral("kept")).size();
        Stroke(editor, QPoint(1180, 1190), QPoint(1220, 1196));
        EXPECT_EQ(UnlinkedFileSizes(QStringLiteral("kept")).size(), keptBefore) << "the bytes read stay in the file's copy";
        const QByteArray stroked = bitmap->DataBytes();
        EXPECT_FALSE(IsMappedBytes(stroked));
        const auto rowAt = [&](int Y) { return 40 + qsizetype(side - 1 - Y) * stride; };
        EXPECT_EQ(stroked.mid(rowAt(1190) + 1180 * (bits / 8), 3), QByteArray::fromHex("ff0000"));
        // Stored bottom-up: the rows below the stroke come first.
        EXPECT_TRUE(stroked.left(rowAt(1196)) == dib.left(rowAt(1196))) << "the header and the rows below the stroke";
        EXPECT_TRUE(stroked.mid(rowAt(1189)) == dib.mid(rowAt(1189))) << "the rows above the stroke";
        EXPECT_FALSE(stroked.mid(rowAt(1196), rowAt(1189) - rowAt(1196)) == dib.mid(rowAt(1196), rowAt(1189) - rowAt(1196)));
        EXPECT_TRUE(bitmap->Modified());

        QAction* undo = Frame->findChild<QAction*>(QStringLiteral("undo"));
        QAction* redo = Frame->findChild<QAction*>(QStringLiteral("redo"));
        ASSERT_TRUE(undo && redo);
        QCoreApplication::processEvents();
        undo->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(bitmap->DataBytes() == dib);
        EXPECT_TRUE(IsMappedBytes(bitmap->DataBytes())) << "the copy's bytes, not a reading of them";
        EXPECT_FALSE(bitmap->Modified());
        module->SaveToFile(saved);
        EXPECT_TRUE(ReadAll(saved) == file);

        QCoreApplication::processEvents();
        redo->trigger();
        QCoreApplication::processEvents();
        EXPECT_TRUE(bitmap->DataBytes() == stroked);
        module->SaveToFile(saved);
        const std::vector<TResRecord> records = ReadResRecords(ReadAll(saved));
        ASSERT_EQ(records.size(), 1u);
        EXPECT_EQ(records[0].Key(), QStringLiteral("#2/#1/0409"));
        EXPECT_TRUE(records[0].Data == stroked);
        Frame.reset();
    }
    koBitmapEditorToolPen_Finalize();
    koBitmapEditorActionUndo_Finalize();
    koBitmapEditorAction_Finalize();
    koResourceModuleRes_Finalize();
}

// An .ico (or, Cursor, a .cur with its hot spot at (3, 5)) of one 16 x 16 BMP image at Bits: its table
// holds colours of its own without black (at 1 bit navy and yellow; else the second entry is
// RGB(115, 180, 70)), its pixels bands of the first two entries, its top-left corner transparent.
QByteArray OwnColoursIconFile(int Bits, bool Cursor)
{
    const int size = 16, stride = (size * Bits + 31) / 32 * 4, maskStride = 4, colors = Bits == 1 ? 2 : 6;
    QByteArray dib(40, '\0');
    const auto put = [&](int At, uint32_t Value) { qToLittleEndian(Value, dib.data() + At); };
    put(0, 40);
    put(4, size);
    put(8, 2 * size);
    put(12, 1 | (uint32_t(Bits) << 16));
    put(20, uint32_t((stride + maskStride) * size));
    put(32, uint32_t(colors));
    if (Bits == 1)
        dib.append(QByteArray::fromHex("80000000" "00ffff00"));
    else
        for (int i = 0; i < colors; ++i) dib.append(char(40 + 30 * i)).append(char(200 - 20 * i)).append(char(90 + 25 * i)).append('\0');
    for (int y = 0; y < size; ++y) {
        QByteArray row(stride, '\0');
        for (int x = 0; x < size; ++x) {
            // Under the transparent corner the first entry: a 1-bit pixel of the second would invert the screen.
            const int index = y >= size - 4 && x < 4 ? 0 : (x + y) / 3 % 2, bit = x * Bits;
            row[bit / 8] = char(uint8_t(row[bit / 8]) | uint8_t(index << (8 - Bits - bit % 8)));
        }
        dib += row;
    }
    for (int y = 0; y < size; ++y) {
        QByteArray row(maskStride, '\0');
        if (y >= size - 4) row[0] = char(0xF0); // bottom-up: the image's top rows come last
        dib += row;
    }
    QByteArray file(6, '\0');
    qToLittleEndian(uint16_t(Cursor ? 2 : 1), file.data() + 2);
    qToLittleEndian(uint16_t(1), file.data() + 4);
    QByteArray entry(16, '\0');
    entry[0] = char(size);
    entry[1] = char(size);
    entry[2] = char(Bits < 8 ? 1 << Bits : 0);
    qToLittleEndian(uint16_t(Cursor ? 3 : 1), entry.data() + 4);
    qToLittleEndian(uint16_t(Cursor ? 5 : Bits), entry.data() + 6);
    qToLittleEndian(uint32_t(dib.size()), entry.data() + 8);
    qToLittleEndian(uint32_t(22), entry.data() + 12);
    return file + entry + dib;
}

// An icon or cursor image of a module read from a RES, stroked in the editor with an entry of its own
// table: it keeps its bit depth and its table (icotool and ImageMagick read them from the file written).
// Undone to the start, it is what was read: unmarked with its group and the module, the RES saved as
// read.
TEST_F(BitmapEditorFrame, IconAndCursorImagesKeepTheirDepthAndUndoneToTheStartAreAsReadInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    REQUIRE_PEER_TOOL(icotool, "icotool");
    REQUIRE_PEER_TOOL(identify, "identify");
    koResourceModuleRes_Initialize();
    koBitmapEditorAction_Initialize();
    koBitmapEditorActionUndo_Initialize();
    koBitmapEditorToolPen_Initialize();
    for (const bool cursor : {false, true})
        for (const int bits : {1, 4, 8}) {
            SCOPED_TRACE(testing::Message() << (cursor ? "cursor at " : "icon at ") << bits << " bits");
            QTemporaryDir folder;
            const QString image = folder.filePath(cursor ? QStringLiteral("app.cur") : QStringLiteral("app.ico"));
            ASSERT_TRUE(WriteAll(image, OwnColoursIconFile(bits, cursor)));
            ASSERT_TRUE(WriteAll(folder.filePath(QStringLiteral("app.rc")), cursor ? "1 CURSOR \"app.cur\"\n" : "1 ICON \"app.ico\"\n"));
            const QString res = folder.filePath(QStringLiteral("app.res"));
            const TPeerToolResult compiled = RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, folder.filePath(QStringLiteral("app.rc")), res), 60000, folder.path());
            ASSERT_TRUE(compiled.Ok()) << compiled.Describe().toStdString();
            const QByteArray readFile = ReadAll(res);
            std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(res);
            ASSERT_NE(module, nullptr);
            TCustomIconCursorResourceItem* item = nullptr;
            for (TCustomResourceItem* each : *module->Items())
                if (each->ResourceType() == TResourceIdent::FromOrdinal(cursor ? RT_CURSOR : RT_ICON))
                    item = qobject_cast<TCustomIconCursorResourceItem*>(each);
            ASSERT_NE(item, nullptr);
            ASSERT_NE(item->Parent(), nullptr);
            const QByteArray read = item->DataBytes();

            TBitmapEditor* editor = Open(item);
            Frame->resize(700, 700);
            Activate();
            editor->SetMagnification(8);
            editor->SetTool(editor->ToolByIdent(QStringLiteral("pen")));
            ASSERT_TRUE(Frame->UsesPalette());
            Frame->SetColorPrimaryIndex(1);
            QCoreApplication::processEvents();
            Stroke(editor, QPoint(6, 8), QPoint(13, 8));
            EXPECT_TRUE(item->Modified());
            EXPECT_TRUE(module->Modified());

            TMemoryStream written;
            item->Parent()->SaveToFileStream(written);
            const QString stroked = folder.filePath(cursor ? QStringLiteral("stroked.cur") : QStringLiteral("stroked.ico"));
            ASSERT_TRUE(WriteAll(stroked, written.ToByteArray()));
            const TPeerToolResult listing = RunPeerTool(icotool, {QStringLiteral("-l"), stroked});
            ASSERT_TRUE(listing.Ok()) << listing.Describe().toStdString();
            EXPECT_TRUE(QString::fromLocal8Bit(listing.Out).contains(QStringLiteral("--bit-depth=%1").arg(bits))) << listing.Out.toStdString();
            // The stroke's pixels in the table's second colour, the others as read.
            const QString readPng = folder.filePath(QStringLiteral("read.png")), strokedPng = folder.filePath(QStringLiteral("stroked.png"));
            ASSERT_TRUE(RunPeerTool(icotool, {QStringLiteral("-x"), QStringLiteral("-o"), readPng, image}).Ok());
            ASSERT_TRUE(RunPeerTool(icotool, {QStringLiteral("-x"), QStringLiteral("-o"), strokedPng, stroked}).Ok());
            const QImage before = QImage(readPng).convertToFormat(QImage::Format_ARGB32);
            const QImage after = QImage(strokedPng).convertToFormat(QImage::Format_ARGB32);
            ASSERT_EQ(after.size(), QSize(16, 16));
            const QRgb second = bits == 1 ? qRgb(255, 255, 0) : qRgb(115, 180, 70);
            int differ = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const QRgb want = y == 8 && x >= 6 && x <= 13 ? second : before.pixel(x, y);
                    // A transparent pixel's colour is nothing anyone sees.
                    differ += after.pixel(x, y) != want && (qAlpha(want) != 0 || qAlpha(after.pixel(x, y)) != 0);
                }
            EXPECT_EQ(differ, 0);
            if (bits == 1) {
                const TPeerToolResult verbose = RunPeerTool(identify, {QStringLiteral("-verbose"), stroked});
                ASSERT_TRUE(verbose.Ok()) << verbose.Describe().toStdString();
                const QString text = QString::fromLocal8Bit(verbose.Out);
                EXPECT_TRUE(text.contains(QStringLiteral("#000080")) && text.contains(QStringLiteral("#FFFF00"))) << text.toStdString();
            }

            Key(Qt::Key_Z, Qt::ControlModifier);
            QCoreApplication::processEvents();
            EXPECT_FALSE(item->Modified());
            EXPECT_FALSE(item->Parent()->Modified());
            EXPECT_FALSE(module->Modified());
            EXPECT_TRUE(item->DataBytes() == read);
            const QString saved = folder.filePath(QStringLiteral("saved.res"));
            module->SaveToFile(saved);
            EXPECT_EQ(ReadAll(saved).toHex().toStdString(), readFile.toHex().toStdString());
            Frame.reset();
        }
    koBitmapEditorToolPen_Finalize();
    koBitmapEditorActionUndo_Finalize();
    koBitmapEditorAction_Finalize();
    koResourceModuleRes_Finalize();
}

} // namespace bitmap_editor_frame_test
