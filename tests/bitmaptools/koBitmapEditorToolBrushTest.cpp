/*
 * Tests for the brush, smudge and liquify ("brush.transform") bitmap editor tools, built on the
 * ToolFixture from the shared support header. The BrushTools fixture initializes both tool units
 * once per suite and finalizes them in the reverse order. Each test picks a tool by ID with some
 * options overridden, drives strokes on the fixture's editor, and then checks pixels, undo
 * notifications, the option store or the options panels. Dab reads the bitmap a tool's brush holds
 * for a colour, and UseColumns loads an image whose columns all differ, so moved pixels can be
 * traced. Two tests build their own shown TBitmapEditor and send real mouse events to its
 * viewport.
 */
#include "DrawToolsTestSupport.h"

#include "bitmaptools/tools/koBitmapEditorToolBrush.h"
#include "bitmaptools/tools/koBitmapEditorToolBrushOptions.h"
#include "bitmaptools/tools/koBitmapEditorToolBrushSmudgeOptions.h"
#include "bitmaptools/tools/koBitmapEditorToolMappedBrush.h"
#include "bitmaptools/tools/koBitmapEditorToolMappedBrushOptions.h"

#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "bitmapeditor/koBitmapEditorOverlays.h"
#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "platform/Exceptions.h"
#include "shell/koCursorService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QAbstractItemView>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <cmath>

namespace brush_tool_test {

using namespace draw_tools_test;

// Records every notification kind an options panel sends, in order, so a test can compare the
// whole sequence.
struct TPanelEvents : IBitmapEditorToolOptionsPanelNotification {
    std::vector<int> Kinds;
    void ToolOptionsPanelNotification(IBitmapEditorToolOptionsPanel*, uint8_t Kind) override { Kinds.push_back(Kind); }
};

class BrushTools : public ToolFixture {
protected:
    // Runs once before any test of the suite, so that both brush tool IDs can be resolved by Use.
    static void SetUpTestSuite()
    {
        koBitmapEditorToolBrush_Initialize();
        koBitmapEditorToolMappedBrush_Initialize();
    }
    // Finalizes in the reverse of the set-up order, with koBitmapEditorTool_Finalize last after
    // both tool units.
    static void TearDownTestSuite()
    {
        koBitmapEditorToolMappedBrush_Finalize();
        koBitmapEditorToolBrush_Finalize();
        koBitmapEditorTool_Finalize();
    }

    // The tool with some options changed from their defaults.
    std::shared_ptr<TCustomBitmapEditorTool> Use(const QString& ID, const std::vector<std::pair<const char*, QVariant>>& Options)
    {
        // Hides the base Use. The pairs are written through OptionValues in the listed order, so a
        // later pair for the same name wins.
        auto tool = ToolFixture::Use(ID);
        for (const auto& [name, value] : Options) tool->OptionValues()->SetValue(QString::fromLatin1(name), value);
        return tool;
    }
    // Both casts are reference casts, so a tool that is not a brush, or a brush that is not a
    // TBitmapBrush, throws std::bad_cast and fails the test.
    static TBitmap32 Dab(TCustomBitmapEditorTool& Tool, TColor32 Color)
    {
        auto brush = dynamic_cast<IBitmapEditorToolBrush&>(Tool).CreateBrush(Color);
        return dynamic_cast<TBitmapBrush&>(*brush).Bitmap();
    }
    // A row of distinct opaque colours on every line, as the image.
    void UseColumns()
    {
        // Column x gets red x * 15 and green 255 - x * 15, so column 0 is (0, 255, 40) and column
        // 15 is (225, 30, 40). Every row is the same, so any pixel moved along a row shows which
        // column it came from.
        QImage image(16, 12, QImage::Format_ARGB32);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) image.setPixel(x, y, Color32(x * 15, 255 - x * 15, 40));
        Editor.SetBitmap(TBitmap::FromQImage(image));
    }
};

TEST_F(BrushTools, EachToolHasItsCategoryCaptionGlyphAndCursor)
{
    struct Case {
        const char *ID, *Caption;
        bool OwnCursor;
    };
    const Case cases[] = {{"brush", "Brush", true}, {"brush.smudge", "Smudge", true}, {"brush.transform", "Liquify brush", false}};
    // A tool whose own glyph cannot be found would show the default tool picture, so each tool's
    // glyph is compared against this one.
    const TGlyphHandle fallback = BitmapEditorGlyphService()->LoadGlyph(QStringLiteral("TOOL_DEFAULT22"),
                                                                       QStringLiteral("default"), gsMedium, gsNormal);
    for (const Case& c : cases) {
        auto tool = ToolFixture::Use(QString::fromLatin1(c.ID));
        EXPECT_EQ(tool->GetCaption(), QString::fromLatin1(c.Caption));
        const auto category = BitmapEditorToolService()->GetCategories()->FindCategory(QStringLiteral("pen"));
        ASSERT_TRUE(category);
        EXPECT_TRUE(category->GetExtensions()->Contains(QString::fromLatin1(c.ID)));
        const TGlyphHandle glyph = tool->GetGlyph(gsLarge, gsDisabled);
        EXPECT_NE(glyph, -1) << c.ID;
        EXPECT_NE(glyph, fallback) << c.ID;
        TCursor cursor = crDefault;
        EXPECT_TRUE(tool->GetCursor(cursor));
        // Only brush and smudge must have a cursor of their own; for liquify only GetCursor's
        // success is checked here, and a later test expects crCross.
        if (c.OwnCursor) {
            EXPECT_NE(cursor, crCross) << c.ID << ": the cross stands for a missing cursor";
            EXPECT_NE(cursor, crDefault) << c.ID;
        }
    }
    // The liquify kinds have their pictures in the kind list.
    auto liquify = ToolFixture::Use(QStringLiteral("brush.transform"));
    auto panel = liquify->CreateOptionsPanel();
    auto* frame = dynamic_cast<TFrameBitmapEditorToolMappedBrushOptions*>(panel.get());
    ASSERT_TRUE(frame);
    // The liquify kind list holds four kinds, and each needs an icon.
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(frame->ComboBoxKind->itemIcon(i).isNull()) << i;

    // Each kind shows whole on the list's face and in its open list, with the panel at its narrowest.
    frame->resize(frame->minimumSizeHint());
    frame->show();
    QCoreApplication::processEvents();
    QComboBox* kinds = frame->ComboBoxKind;
    const QFontMetrics metrics = kinds->fontMetrics();
    for (int i = 0; i < kinds->count(); ++i) {
        kinds->setCurrentIndex(i);
        QStyleOptionComboBox option;
        option.initFrom(kinds);
        option.currentText = kinds->itemText(i);
        option.currentIcon = kinds->itemIcon(i);
        option.iconSize = kinds->iconSize();
        // The edit field is the part of the combo face that is left for the icon and text. It must
        // hold the text's advance, the icon's width and 4 pixels of spacing, at the panel's
        // minimum size.
        const QRect field = kinds->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, kinds);
        EXPECT_GE(field.width(), metrics.horizontalAdvance(kinds->itemText(i)) + kinds->iconSize().width() + 4)
            << kinds->itemText(i).toStdString();
    }
    // Opening the popup lays out its list, so that every row's size hint can be compared with the
    // viewport width.
    kinds->showPopup();
    QCoreApplication::processEvents();
    QAbstractItemView* list = kinds->view();
    for (int i = 0; i < kinds->count(); ++i) {
        const QModelIndex index = list->model()->index(i, 0);
        EXPECT_GE(list->viewport()->width(), list->sizeHintForIndex(index).width()) << kinds->itemText(i).toStdString();
    }
    kinds->hidePopup();
}

TEST_F(BrushTools, OptionsStartAtTheirDefaultsUnderTheirKeys)
{
    struct Case {
        const char* ID;
        const char* Key;
        std::vector<std::pair<const char*, QVariant>> Values;
    };
    // The types differ by tool: Size is a float for brush and smudge but an int for liquify, and
    // Pressure is an int percentage for smudge but a fraction for liquify.
    const Case cases[] = {
        {"brush", "Brush.Circular", {{"Size", 10.0f}, {"AntiAlias", true}, {"Hardness", 75}, {"Step", 1}}},
        {"brush.smudge", "Brush.Smudge", {{"Size", 10.0f}, {"AntiAlias", true}, {"Hardness", 75}, {"Pressure", 50}}},
        {"brush.transform",
         "Brush.Transform",
         {{"Size", 100}, {"Pressure", 0.25f}, {"Pinch", 0.0f}, {"Step", 1}, {"Transformation", int(btWarp)}, {"Rate", 0}}},
    };
    for (const Case& c : cases) {
        auto tool = ToolFixture::Use(QString::fromLatin1(c.ID));
        ISettings* settings = nullptr;
        QString key;
        ASSERT_TRUE(tool->GetSettings(settings, key)) << c.ID;
        EXPECT_EQ(key, QString::fromLatin1(c.Key));
        for (const auto& [name, value] : c.Values)
            EXPECT_EQ(tool->OptionValues()->GetValue(QString::fromLatin1(name)), value) << c.ID << " " << name;
    }
    auto liquify = ToolFixture::Use(QStringLiteral("brush.transform"));
    // 9 names no kind, so reading it back must give btWarp.
    liquify->OptionValues()->SetValue(QStringLiteral("Transformation"), 9);
    EXPECT_EQ(liquify->OptionValues()->GetValue(QStringLiteral("Transformation")).toInt(), int(btWarp))
        << "a stored kind that names none is taken as warp";
}

TEST_F(BrushTools, TheDabIsCeilSizePlusTwoSquareWithTheDiscInItsMiddle)
{
    // The side is ceil(Size) + 2: 10 gives 12, 2.5 gives 3 + 2 = 5, 0.1 gives 1 + 2 = 3, and 100
    // gives 102.
    for (const auto& [size, side] : {std::pair{10.0f, 12}, std::pair{2.5f, 5}, std::pair{0.1f, 3}, std::pair{100.0f, 102}}) {
        auto tool = Use(QStringLiteral("brush"), {{"Size", size}});
        const TBitmap32 dab = Dab(*tool, 0xFF123456);
        EXPECT_EQ(dab.Width(), side) << size;
        EXPECT_EQ(dab.Height(), side) << size;
    }
    auto tool = Use(QStringLiteral("brush"), {{"Size", 10.0f}, {"Hardness", 75}});
    const TBitmap32 dab = Dab(*tool, 0xFF123456);
    // With 12 pixels the middle lies at 5.5, so pixel x mirrors to 11 - x, and d below is a pixel
    // centre's distance from the middle.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const TColor32 p = dab.Pixel(x, y);
            // Symmetric about the middle, in both axes and the diagonal.
            ASSERT_EQ(p, dab.Pixel(11 - x, y)) << x << ", " << y;
            ASSERT_EQ(p, dab.Pixel(x, 11 - y)) << x << ", " << y;
            ASSERT_EQ(p, dab.Pixel(y, x)) << x << ", " << y;
            // For example, pixel (5, 5) has d = 0.71, which is solid, and pixel (0, 0) has d =
            // 7.78, which must be clear.
            const double d = std::hypot(x - 5.5, y - 5.5);
            if (AlphaComponent(p) != 0) {
                EXPECT_EQ(p & 0xFFFFFF, 0x123456u) << "only the colour's alpha varies";
            }
            // Solid to (10 - 2.5) / 2, nothing beyond that plus the rim of 2.5 / 2 + sqrt 2.
            if (d <= 3.75) {
                EXPECT_EQ(AlphaComponent(p), 255) << x << ", " << y;
            }
            if (d >= 3.75 + 1.25 + std::sqrt(2.0)) {
                EXPECT_EQ(AlphaComponent(p), 0) << x << ", " << y;
            }
        }
    // Along a row the coverage never rises going out.
    for (int x = 6; x < 11; ++x) EXPECT_GE(AlphaComponent(dab.Pixel(x, 5)), AlphaComponent(dab.Pixel(x + 1, 5))) << x;
}

TEST_F(BrushTools, HardnessWidensTheRimAndNoAntiAliasingLeavesAHardDisc)
{
    // Counts the pixels whose alpha is strictly between 0 and 255, which are the pixels of the
    // soft rim.
    const auto partial = [](const TBitmap32& Dab) {
        int count = 0;
        for (int y = 0; y < Dab.Height(); ++y)
            for (int x = 0; x < Dab.Width(); ++x) {
                const int a = AlphaComponent(Dab.Pixel(x, y));
                count += a != 0 && a != 255;
            }
        return count;
    };
    auto soft = Use(QStringLiteral("brush"), {{"Size", 10.0f}, {"Hardness", 20}});
    auto hard = Use(QStringLiteral("brush"), {{"Size", 10.0f}, {"Hardness", 100}});
    auto aliased = Use(QStringLiteral("brush"), {{"Size", 10.0f}, {"Hardness", 20}, {"AntiAlias", false}});
    EXPECT_GT(partial(Dab(*soft, 0xFF000000)), partial(Dab(*hard, 0xFF000000)));
    EXPECT_GT(partial(Dab(*hard, 0xFF000000)), 0) << "a hardness of 100 still has a rim of sqrt 2";
    // With hardness 20 but no anti-aliasing, the rim must vanish entirely.
    const TBitmap32 disc = Dab(*aliased, 0xFF000000);
    EXPECT_EQ(partial(disc), 0);
    // Without anti-aliasing: every pixel centre within 5 + 0.207 of the middle.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(AlphaComponent(disc.Pixel(x, y)), std::hypot(x - 5.5, y - 5.5) <= 5.207 ? 255 : 0) << x << ", " << y;
}

TEST_F(BrushTools, AStrokeIsOneUndoStepNamedByTheTool)
{
    struct Case {
        const char* ID;
        const char* Caption;
    };
    // Each tool's stroke must give exactly one begin-update and one commit, must be named by the
    // tool's caption, and must change the image.
    for (const Case& c : {Case{"brush", "Brush"}, Case{"brush.smudge", "Smudge"}, Case{"brush.transform", "Liquify brush"}}) {
        UseColumns();
        const TBitmap32 before = Buffer();
        Use(QString::fromLatin1(c.ID), {{"Size", 5}});
        // The notifications raised while setting up are dropped, so only those of the stroke are
        // compared.
        Changes.Kinds.clear();
        Changes.Committed.clear();
        Stroke(TShiftState{ssLeft}, {{3, 5}, {6, 5}, {9, 6}, {12, 6}});
        EXPECT_EQ(Changes.Kinds, (std::vector<int>{enBeginUpdate, enCommitted})) << c.ID;
        EXPECT_EQ(Changes.Committed, QStringList{QString::fromLatin1(c.Caption)}) << c.ID;
        // Compares the 16 x 12 = 192 pixels of the raw buffers; any difference means the stroke
        // painted.
        EXPECT_FALSE(std::equal(before.Bits(), before.Bits() + 16 * 12, Buffer().Bits())) << c.ID;
    }
}

TEST_F(BrushTools, DabsLandEveryStepPixelsAlongTheStroke)
{
    // Size 1 without anti-aliasing paints exactly the pixel under each dab.
    struct Case {
        const char* ID;
        int Step;
        TPixels Expected;
    };
    // The spacing carries on across the middle point (8, 5). With step 4 no dab lands there, and
    // with step 5 the dabs fall at 2, 7 and 12, so the end point 14 gets none.
    const Case cases[] = {
        {"brush", 1, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}, {8, 5}, {9, 5}, {10, 5}, {11, 5}, {12, 5}, {13, 5}, {14, 5}}},
        {"brush", 4, {{2, 5}, {6, 5}, {10, 5}, {14, 5}}},
        {"brush", 5, {{2, 5}, {7, 5}, {12, 5}}},
    };
    for (const Case& c : cases) {
        Editor.SetBitmap(SolidBitmap(16, 12, White));
        Use(QString::fromLatin1(c.ID), {{"Size", 1.0f}, {"AntiAlias", false}, {"Step", c.Step}});
        Stroke(TShiftState{ssLeft}, {{2, 5}, {8, 5}, {14, 5}});
        EXPECT_EQ(Painted(Buffer(), White), c.Expected) << c.ID << " step " << c.Step;
        // Whatever the step, the press point always gets a dab in the primary colour.
        EXPECT_EQ(Buffer().Pixel(2, 5), Primary);
    }
    // The right button paints in the secondary colour.
    Editor.SetBitmap(SolidBitmap(16, 12, White));
    Use(QStringLiteral("brush"), {{"Size", 1.0f}, {"AntiAlias", false}});
    // A single-point stroke is a press and a release at the same place, which gives one dab.
    Stroke(TShiftState{ssRight}, {{4, 4}});
    EXPECT_EQ(Painted(Buffer(), White), (TPixels{{4, 4}}));
    EXPECT_EQ(Buffer().Pixel(4, 4), Secondary);
}

TEST_F(BrushTools, TheSmudgeCarriesThePixelItStartedOnAndIgnoresTheStep)
{
    UseColumns();
    const TBitmap32 original = Buffer();
    // Step 4 is set on purpose: the expectations below still need every pixel between the two
    // points to be smudged.
    Use(QStringLiteral("brush.smudge"), {{"Size", 1.0f}, {"AntiAlias", false}, {"Pressure", 100}, {"Step", 4}});
    Stroke(TShiftState{ssLeft}, {{2, 5}, {6, 5}});
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(Buffer().Pixel(x, 5), original.Pixel(x >= 2 && x <= 6 ? 2 : x, 5)) << x;
    for (int x = 0; x < 16; ++x) EXPECT_EQ(AlphaComponent(Buffer().Pixel(x, 5)), 255) << x;
    // The colour is made opaque and plays no part: a smudge with a transparent primary colour still carries.
    Editor.SetColorPrimary(0x00000000);
    Use(QStringLiteral("brush.smudge"), {{"Size", 1.0f}, {"AntiAlias", false}, {"Pressure", 100}});
    // Pixel (12, 3) ends up with the colour of column 10, where the stroke started, whatever the
    // primary colour is.
    Stroke(TShiftState{ssLeft}, {{10, 3}, {12, 3}});
    EXPECT_EQ(Buffer().Pixel(12, 3), original.Pixel(10, 3));
}

TEST_F(BrushTools, BitmapsNarrowerThanTwoPixelsOrAPressWithoutButtonDrawNothing)
{
    for (const char* id : {"brush", "brush.smudge", "brush.transform"}) {
        // A bitmap one pixel wide, and then one pixel high, each with room for only one pixel
        // across.
        for (const QPoint size : {QPoint(1, 12), QPoint(16, 1)}) {
            Editor.SetBitmap(SolidBitmap(size.x(), size.y(), White));
            Use(QString::fromLatin1(id), {{"Size", 5}});
            Changes.Committed.clear();
            // Only the press is sent: it must neither paint nor commit anything.
            Editor.BeginOperation(Editor.GetBuffer(), TShiftState{ssLeft}, {0, 0});
            EXPECT_EQ(Painted(Buffer(), White), TPixels{}) << id;
            EXPECT_TRUE(Changes.Committed.isEmpty()) << id;
        }
        Editor.SetBitmap(SolidBitmap(16, 12, White));
        Use(QString::fromLatin1(id), {{"Size", 5}});
        // An empty shift state means no mouse button is down.
        Editor.BeginOperation(Editor.GetBuffer(), TShiftState{}, {5, 5});
        EXPECT_EQ(Painted(Buffer(), White), TPixels{}) << id << " without a button";
    }
}

TEST_F(BrushTools, TheLiquifyBrushDragsTheImageAlongWithThePointer)
{
    // A black column at x = 6 on white.
    QImage image(16, 12, QImage::Format_ARGB32);
    image.fill(Qt::white);
    for (int y = 0; y < 12; ++y) image.setPixel(6, y, 0xFF000000);
    Editor.SetBitmap(TBitmap::FromQImage(image));
    // Size 8 reaches 4 pixels from the pointer. Pressure 1 with pinch -1 gives the flat profile
    // that the expectation at the end relies on.
    Use(QStringLiteral("brush.transform"), {{"Size", 8}, {"Pressure", 1.0f}, {"Pinch", -1.0f}});
    Editor.BeginOperation(Editor.GetBuffer(), TShiftState{ssLeft}, {6, 6});
    // The 12 black pixels of the column are the only ones that differ from white, which shows that
    // the press left the image as it was.
    EXPECT_EQ(Painted(Buffer(), White).size(), 12u) << "the press changes nothing";
    // The move from 6 to 8 and then to 9 makes three one-pixel dabs, which carry the column from x
    // = 6 to x = 9.
    Editor.ContinueOperation(TShiftState{ssLeft}, {8, 6});
    Editor.ContinueOperation(TShiftState{ssLeft}, {9, 6});
    Editor.EndOperation(true);
    // Every dab is one pixel on from the last, so the flat brush moves what it covers by one pixel a dab.
    EXPECT_EQ(Buffer().Pixel(9, 6), 0xFF000000u) << "the column came along";
    EXPECT_EQ(Buffer().Pixel(6, 6), White);
    // Row 0 is 6 rows above the pointer, which is beyond the reach of 4.
    EXPECT_EQ(Buffer().Pixel(6, 0), 0xFF000000u) << "out of the brush's reach";
    EXPECT_EQ(Changes.Committed, QStringList{QStringLiteral("Liquify brush")});
}

TEST_F(BrushTools, ALiquifyBrushThatDoesNotFitInMemoryFailsThePressOnly)
{
    // A size of 1 << 20 = 1048576 asks for a brush map too large to allocate.
    auto tool = Use(QStringLiteral("brush.transform"), {{"Size", 1 << 20}});
    try {
        Stroke(TShiftState{ssLeft}, {{5, 5}, {8, 5}});
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Can't allocate MappedBrush"));
    }
    // The failed press must leave the image untouched.
    EXPECT_EQ(Painted(Buffer(), White), TPixels{});
    // The same tool is used again after the failure, so that any state left behind by the failed
    // press would show in the next stroke.
    tool->OptionValues()->SetValue(QStringLiteral("Size"), 5);
    tool->OptionValues()->SetValue(QStringLiteral("Pressure"), 1.0f);
    Editor.SetBitmap(SolidBitmap(16, 12, White));
    // A marker at the press point; a liquify stroke with full pressure must drag it away.
    Editor.GetBuffer().SetPixel(5, 5, Primary);
    Stroke(TShiftState{ssLeft}, {{5, 5}, {7, 5}, {9, 5}});
    EXPECT_NE(Buffer().Pixel(5, 5), Primary) << "the next stroke works";
}

// A stored option outside its range (a hand-edited or damaged setting) is read as its nearest bound, so a
// stroke paints as with that bound instead of failing.
TEST_F(BrushTools, StoredOptionsOutsideTheirRangesAreReadAsTheirBounds)
{
    struct Case {
        const char* ID;
        const char* Name;
        QVariant Stored, Read;
    };
    // Step 0 and -7 read as 1, and 1000 as 100. Hardness 250 reads as 100. Size 0 and NaN read as
    // 0.1. Smudge pressure 0 reads as 1. Liquify size -4 reads as 1, pressure 7 as 1.0, and pinch
    // -3 as -1.0.
    const Case cases[] = {
        {"brush", "Step", 0, 1},
        {"brush", "Step", -7, 1},
        {"brush", "Step", 1000, 100},
        {"brush", "Hardness", 250, 100},
        {"brush", "Size", 0.0f, 0.1f},
        {"brush", "Size", std::nanf(""), 0.1f},
        {"brush.smudge", "Step", 0, 1},
        {"brush.smudge", "Pressure", 0, 1},
        {"brush.transform", "Step", 0, 1},
        {"brush.transform", "Size", -4, 1},
        {"brush.transform", "Pressure", 7.0f, 1.0f},
        {"brush.transform", "Pinch", -3.0f, -1.0f},
    };
    const std::vector<QPoint> path{{3, 5}, {6, 5}, {9, 6}, {12, 6}};
    for (const Case& c : cases) {
        const std::string what = std::string(c.ID) + " " + c.Name + " " + c.Stored.toString().toStdString();
        // What the bound paints.
        UseColumns();
        // The reference run, with the bound written directly through the option store.
        Use(QString::fromLatin1(c.ID), {{"Size", 5}, {c.Name, c.Read}});
        Stroke(TShiftState{ssLeft}, path);
        const TBitmap32 expected = Buffer();
        // The stored value, set as loading the settings sets it.
        UseColumns();
        auto tool = Use(QString::fromLatin1(c.ID), {{"Size", 5}});
        ISettings* settings = nullptr;
        QString key;
        ASSERT_TRUE(tool->GetSettings(settings, key));
        // QObject::setProperty returns true only for a declared property, so this also checks that
        // the option's name is a property of the settings object.
        ASSERT_TRUE(settings->GetSettingsObject()->setProperty(c.Name, c.Stored)) << what;
        EXPECT_EQ(tool->OptionValues()->GetValue(QString::fromLatin1(c.Name)), c.Read) << what;
        EXPECT_NO_THROW(Stroke(TShiftState{ssLeft}, path)) << what;
        // The stroke over the stored value must paint pixel for pixel what the bound painted.
        EXPECT_TRUE(std::equal(expected.Bits(), expected.Bits() + 16 * 12, Buffer().Bits())) << what;
    }
}

// Beyond the border the liquify brush samples the edge pixels: bloat dabs at the corner of an opaque image
// pull in no transparency.
TEST_F(BrushTools, LiquifyNearTheBorderPullsInNoTransparency)
{
    // An opaque gradient where every pixel differs, so any movement shows and any transparency
    // drawn in is counted.
    QImage image(60, 60, QImage::Format_ARGB32);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 60; ++x) image.setPixel(x, y, Color32(x * 4, y * 4, 90));
    for (const int kind : {int(btBloat), int(btPucker), int(btTwirl), int(btWarp)}) {
        Editor.SetBitmap(TBitmap::FromQImage(image));
        const TBitmap32 before = Buffer();
        Use(QStringLiteral("brush.transform"), {{"Size", 40}, {"Pressure", 1.0f}, {"Transformation", kind}});
        // The dabs of size 40 at and near the corner (0, 0) reach about 20 pixels past both edges.
        Stroke(TShiftState{ssLeft}, {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {0, 5}});
        int seeThrough = 0;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 60; ++x)
                if (AlphaComponent(Buffer().Pixel(x, y)) != 255) ++seeThrough;
        EXPECT_EQ(seeThrough, 0) << "kind " << kind;
        // Besides staying opaque, each kind must have moved something.
        EXPECT_FALSE(std::equal(before.Bits(), before.Bits() + 60 * 60, Buffer().Bits())) << "kind " << kind;
    }
}

TEST_F(BrushTools, TheOutlineCursorFollowsSizeAndMagnification)
{
    Editor.SetMagnification(8);
    // Only the magnitude is checked, as the value is compared through fabs.
    ASSERT_EQ(std::fabs(Editor.GetMagnification()), 8.0f);
    auto tool = std::dynamic_pointer_cast<TBitmapEditorToolBrush>(Use(QStringLiteral("brush"), {{"Size", 10.0f}}));
    TCursor cursor = crDefault;
    EXPECT_TRUE(tool->GetCursor(cursor));
    ASSERT_TRUE(tool->HasVectorCursor());
    ASSERT_TRUE(Editor.CursorLayer());
    const TArrayOfFixedPoint& outline = Editor.CursorLayer()->Polygon();
    // The point count is the radius times the magnification, rounded and then raised to an even
    // number, plus 4. Size 20 gives 10 x 8 = 80, and so 84 points.
    ASSERT_EQ(outline.size(), 44u) << "round(5 x 8) = 40, even, plus 4";
    // Point 0 lies at the radius on the x axis, and 11 points on, a quarter of the 44, lies on the
    // y axis.
    EXPECT_EQ(outline[0], FixedPoint(5, 0));
    EXPECT_EQ(outline[11], FixedPoint(0, 5)) << "a quarter turn later";
    // A dashed outline of half-transparent white and black, so that it shows over any colour.
    EXPECT_EQ(Editor.CursorLayer()->OutlinePattern(), (TArrayOfColor32{0x80FFFFFF, 0x80000000}));
    // A new size rebuilds the shown outline.
    tool->OptionValues()->SetValue(QStringLiteral("Size"), 20.0f);
    EXPECT_EQ(Editor.CursorLayer()->Polygon().size(), 84u);
    Editor.SetMagnification(3);
    tool->OptionValues()->SetValue(QStringLiteral("Size"), 5.0f);
    EXPECT_EQ(Editor.CursorLayer()->Polygon().size(), 12u) << "round(2.5 x 3) = 8, a half to even, plus 4";
    tool->OptionValues()->SetValue(QStringLiteral("Size"), 6.0f);
    EXPECT_EQ(Editor.CursorLayer()->Polygon().size(), 14u) << "round(3 x 3) = 9, made 10, plus 4";
    tool->OptionValues()->SetValue(QStringLiteral("Size"), 2.0f);
    EXPECT_TRUE(tool->GetCursor(cursor));
    EXPECT_FALSE(tool->HasVectorCursor()) << "no outline at size 2 or less";
    EXPECT_TRUE(Editor.CursorLayer()->Polygon().empty()) << "and the larger one is gone";
    // The liquify brush keeps a cross cursor but still has an outline.
    auto liquify = std::dynamic_pointer_cast<TBitmapEditorToolBrush>(Use(QStringLiteral("brush.transform"), {}));
    EXPECT_TRUE(liquify->GetCursor(cursor));
    EXPECT_EQ(cursor, crCross);
    EXPECT_TRUE(liquify->HasVectorCursor());
    // A brush that is not the current tool leaves the outline to the one that is.
    const size_t shownPoints = Editor.CursorLayer()->Polygon().size();
    // CreateTool makes a second brush on the editor without making it current, unlike Use.
    auto idle = std::dynamic_pointer_cast<TCustomBitmapEditorTool>(
        BitmapEditorToolService()->CreateTool(&Editor, QStringLiteral("brush")));
    idle->OptionValues()->SetValue(QStringLiteral("Size"), 30.0f);
    EXPECT_EQ(Editor.CursorLayer()->Polygon().size(), shownPoints);
}

TEST_F(BrushTools, TheBrushPanelPreviewsTheDabInBlackOnWhite)
{
    auto tool = Use(QStringLiteral("brush"), {{"Size", 10.0f}, {"AntiAlias", false}});
    auto panel = tool->CreateOptionsPanel();
    auto* frame = dynamic_cast<TFrameBitmapEditorToolBrushOptions*>(panel.get());
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->EditWidth->Value(), 10.0);
    EXPECT_EQ(frame->EditHardness->Value(), 75.0);
    EXPECT_FALSE(frame->CheckBoxAntiAlias->isChecked());
    // 12 is the dab's side for size 10, so (5, 5) is in the solid middle and (0, 0) is in a clear
    // corner.
    ASSERT_EQ(frame->Preview().Width(), 12);
    EXPECT_EQ(frame->Preview().Pixel(5, 5), 0xFF000000u);
    EXPECT_EQ(frame->Preview().Pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_FALSE(frame->ImagePreview->pixmap().isNull());
    // Below size 5 the preview is 5 x 5 with the dab at its top-left corner.
    TPanelEvents events;
    panel->Subscribe(&events);
    // Size 2 gives a dab of ceil(2) + 2 = 4, which is drawn into a preview of at least 5.
    frame->EditWidth->SetValue(2);
    ASSERT_EQ(frame->Preview().Width(), 5);
    EXPECT_EQ(frame->Preview().Pixel(1, 1), 0xFF000000u) << "the dab's middle, 4 x 4 with a disc of radius 1.2";
    EXPECT_EQ(frame->Preview().Pixel(4, 4), 0xFFFFFFFFu);
    // The edits stay in the panel until SaveOptions writes them.
    EXPECT_EQ(tool->OptionValues()->GetValue(QStringLiteral("Size")).toFloat(), 10.0f)
        << "trying values out in the preview leaves the tool's options alone";
    // A new step is reported, so that the host saves it before the next stroke.
    events.Kinds.clear();
    frame->EditStep->SetValue(7);
    EXPECT_EQ(events.Kinds, std::vector<int>{tonChanged});
    // SaveOptions writes every edit, so the width of 2 that was only tried out in the preview is
    // saved here as well.
    panel->SaveOptions(tool->GetOptions());
    EXPECT_EQ(tool->OptionValues()->GetValue(QStringLiteral("Step")).toInt(), 7);
    EXPECT_EQ(tool->OptionValues()->GetValue(QStringLiteral("Size")).toFloat(), 2.0f);
    panel->Unsubscribe(&events);
}

TEST_F(BrushTools, TheSmudgePanelSavesHardnessAndPressure)
{
    auto tool = Use(QStringLiteral("brush.smudge"), {});
    auto panel = tool->CreateOptionsPanel();
    auto* frame = dynamic_cast<TFrameBitmapEditorToolBrushSmudgeOptions*>(panel.get());
    ASSERT_TRUE(frame);
    // The smudge's default pressure of 50 shows as it is, with no scaling.
    EXPECT_EQ(frame->EditPressure->Value(), 50.0);
    frame->EditPressure->SetValue(80);
    frame->EditHardness->SetValue(30);
    panel->SaveOptions(tool->GetOptions());
    EXPECT_EQ(tool->OptionValues()->GetValue(QStringLiteral("Pressure")).toInt(), 80);
    EXPECT_EQ(tool->OptionValues()->GetValue(QStringLiteral("Hardness")).toInt(), 30);
}

TEST_F(BrushTools, TheLiquifyPanelShowsPercentagesAndTheProfile)
{
    // Size keeps its default of 100, and Pressure keeps its default of 0.25.
    auto tool = Use(QStringLiteral("brush.transform"), {{"Pinch", 0.5f}, {"Transformation", int(btTwirl)}});
    auto panel = tool->CreateOptionsPanel();
    auto* frame = dynamic_cast<TFrameBitmapEditorToolMappedBrushOptions*>(panel.get());
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->CheckBoxAntiAlias->isHidden());
    // The fractions show as percentages: pressure 0.25 as 25 and pinch 0.5 as 50, while the size
    // shows unscaled.
    EXPECT_EQ(frame->EditWidth->Value(), 100.0);
    EXPECT_EQ(frame->EditPressure->Value(), 25.0);
    EXPECT_EQ(frame->EditPinch->Value(), 50.0);
    // The combo index is the kind's enum value, so setting the index chooses the kind.
    EXPECT_EQ(frame->ComboBoxKind->currentIndex(), int(btTwirl));
    EXPECT_EQ(frame->ComboBoxKind->itemText(2), QStringLiteral("Pucker"));
    ASSERT_EQ(frame->Preview().Width(), 50);
    EXPECT_EQ(frame->Preview().Pixel(0, 0), 0xFF000000u) << "the grid";
    frame->EditPinch->SetValue(-100);
    frame->EditPressure->SetValue(60);
    frame->ComboBoxKind->setCurrentIndex(int(btBloat));
    panel->SaveOptions(tool->GetOptions());
    // Saving divides by 100 again: pinch -100 becomes -1.0 and pressure 60 becomes 0.6.
    EXPECT_EQ(tool->OptionValues()->GetValue(QStringLiteral("Pinch")).toFloat(), -1.0f);
    EXPECT_FLOAT_EQ(tool->OptionValues()->GetValue(QStringLiteral("Pressure")).toFloat(), 0.6f);
    EXPECT_EQ(tool->OptionValues()->GetValue(QStringLiteral("Transformation")).toInt(), int(btBloat));
}

// On a layer the view composes again only where the stroke reported its dabs: what shows must equal a
// composition of everything.
TEST_F(BrushTools, AStrokeOnALayerShowsAsAfterAWholeComposition)
{
    TBitmapEditor shown;
    // A shown 300 x 300 editor gives the image a real viewport to send events to and to render.
    shown.resize(300, 300);
    shown.show();
    shown.SetBitmap(SolidBitmap(40, 40, White));
    shown.SetColorPrimary(Primary);
    // The stroke goes to this enabled, selected layer and not to the background bitmap.
    IBitmapEditorLayer* layer = shown.GetLayers()->Add();
    layer->SetEnabled(true);
    layer->Select(true);
    QApplication::processEvents();
    for (const char* id : {"brush", "brush.smudge"}) {
        auto brush = BitmapEditorToolService()->CreateTool(&shown, QLatin1String(id));
        auto& tool = dynamic_cast<TCustomBitmapEditorTool&>(*brush);
        tool.OptionValues()->SetValue(QStringLiteral("Size"), 7.0f);
        shown.AddTool(brush, QLatin1String(id));
        shown.SetMagnification(6);
        shown.SetTool(brush);
        QWidget* viewport = shown.Image()->viewport();
        // At magnification 6, adding 3 puts the event in the middle of the bitmap pixel.
        const auto at = [&](int X, int Y) { return shown.Image()->BitmapToControl(QPoint(X, Y)) + QPoint(3, 3); };
        const auto send = [&](QEvent::Type Type, QPoint Pos, Qt::MouseButtons Buttons) {
            // A move carries no triggering button, while a press or release names the left one.
            // Buttons gives the buttons held after the event.
            QMouseEvent event(Type, Pos, viewport->mapToGlobal(Pos), Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                              Buttons, Qt::NoModifier);
            QApplication::sendEvent(viewport, &event);
        };
        const QRect all(QPoint(0, 0), viewport->size());
        TBitmap32 view(all.width(), all.height());
        // The view bitmap is reused, so a copy keeps each render from changing an earlier one.
        const auto render = [&] {
            shown.RenderView(view, all);
            return view.ToQImage().copy();
        };
        render();
        send(QEvent::MouseButtonPress, at(10, 10), Qt::LeftButton);
        for (const QPoint& p : {QPoint(14, 12), QPoint(20, 20), QPoint(16, 25), QPoint(9, 18)}) {
            send(QEvent::MouseMove, at(p.x(), p.y()), Qt::LeftButton);
            // This render holds only what the move marked as changed; after Invalidate, the whole
            // view is composed again and must look the same.
            const QImage stepped = render();
            shown.Invalidate();
            EXPECT_EQ(stepped, render()) << id << " at " << p.x() << "," << p.y();
        }
        send(QEvent::MouseButtonRelease, at(9, 18), Qt::NoButton);
    }
}

} // namespace brush_tool_test

namespace brush_tool_test {

// Through the real view: the outline follows the pointer and a drag paints.
TEST_F(BrushTools, AMouseDragOnTheShownEditorPaintsAndShowsTheOutline)
{
    TBitmapEditor shown;
    shown.resize(300, 300);
    shown.show();
    shown.SetBitmap(SolidBitmap(16, 16, White));
    shown.SetColorPrimary(Primary);
    QApplication::processEvents();
    auto brush = BitmapEditorToolService()->CreateTool(&shown, QStringLiteral("brush"));
    auto& tool = dynamic_cast<TCustomBitmapEditorTool&>(*brush);
    tool.OptionValues()->SetValue(QStringLiteral("Size"), 1.0f);
    tool.OptionValues()->SetValue(QStringLiteral("AntiAlias"), false);
    shown.AddTool(brush, QStringLiteral("brush"));
    shown.SetMagnification(8);
    shown.SetTool(brush);
    QWidget* viewport = shown.Image()->viewport();
    // At magnification 8, adding 4 puts the event in the middle of the bitmap pixel.
    const auto at = [&](int X, int Y) { return shown.Image()->BitmapToControl(QPoint(X, Y)) + QPoint(4, 4); };
    const auto send = [&](QEvent::Type Type, QPoint Pos, Qt::MouseButtons Buttons) {
        QMouseEvent event(Type, Pos, viewport->mapToGlobal(Pos), Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                          Buttons, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    send(QEvent::MouseButtonPress, at(2, 2), Qt::LeftButton);
    send(QEvent::MouseMove, at(5, 2), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at(5, 2), Qt::NoButton);
    // Size 1 without anti-aliasing paints one pixel a dab, and with step 1 it paints each pixel
    // from the press at x = 2 to the release at x = 5.
    EXPECT_EQ(Painted(shown.GetBuffer(), White), (TPixels{{2, 2}, {3, 2}, {4, 2}, {5, 2}}));
    // Size 1 has no outline; growing to size 10 at magnification 8 shows one of 44 points.
    tool.OptionValues()->SetValue(QStringLiteral("Size"), 10.0f);
    ASSERT_TRUE(shown.CursorLayer());
    EXPECT_EQ(shown.CursorLayer()->Polygon().size(), 44u);
}

} // namespace brush_tool_test
