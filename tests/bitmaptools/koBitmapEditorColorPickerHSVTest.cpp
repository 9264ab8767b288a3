// The Cube, HSL and HSV pickers and their controls: where the primaries and greys lie, what the mouse
// picks, what the host is told, and the coupling of the HSV wheel with its value bar.

#include "ColorPickerTestSupport.h"
#include "bitmaptools/pickers/ColorPickerControls.h"
#include "bitmaptools/pickers/koBitmapEditorColorPickerHSL.h"
#include "bitmaptools/pickers/koBitmapEditorColorPickerHSV.h"
#include "bitmaptools/pickers/koBitmapEditorColorPickerHexagon.h"
#include "bitmaptools/pickers/koColorGrid.h"

#include "shell/koDockForm.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace color_picker_test;

namespace {

// Channels are compared as ints, so a failed check prints three numbers through PrintTo below.
struct TRgb {
    int R, G, B;
    bool operator==(const TRgb&) const = default;
};

TRgb Rgb(TColor Color)
{
    return {GetRValue(Color), GetGValue(Color), GetBValue(Color)};
}

// gtest finds this by argument-dependent lookup and prints a TRgb as (R, G, B).
void PrintTo(const TRgb& C, std::ostream* Out)
{
    *Out << "(" << C.R << ", " << C.G << ", " << C.B << ")";
}

// Like the grid fixture's Make, but with no bitmap editor; Kinds records only notices after show.
template <class T>
std::unique_ptr<T> Shown(QSize Size, TKinds& Kinds)
{
    auto frame = std::make_unique<T>();
    frame->resize(Size);
    frame->show();
    frame->Subscribe(&Kinds);
    return frame;
}

} // namespace

TEST(ColorModels, PrimariesAndGreys)
{
    struct TCase {
        // X is the value for HSVToColor and the luminance for HSLToColor, both on 0..1.
        double H, S, X;
        TRgb HSV, HSL;
    };
    // Full value gives HSV the pure hue, while luminance 1 gives HSL white; 360 wraps to red and
    // -60 to magenta. Hue 30 at X 0.25: HSV tops out at 0.25 * 255 ≈ 64 with green halfway, 32;
    // HSL tops out at 2 * 0.25 * 255 ≈ 128, green 64.
    const TCase cases[] = {
        {0, 1, 1, {255, 0, 0}, {255, 255, 255}},       {120, 1, 1, {0, 255, 0}, {255, 255, 255}},
        {240, 1, 0.5, {0, 0, 128}, {0, 0, 255}},        {360, 1, 1, {255, 0, 0}, {255, 255, 255}},
        {-60, 1, 1, {255, 0, 255}, {255, 255, 255}},    {60, 0, 0.5, {128, 128, 128}, {128, 128, 128}},
        {300, 1, 0, {0, 0, 0}, {0, 0, 0}},              {30, 1, 0.25, {64, 32, 0}, {128, 64, 0}},
    };
    for (const TCase& c : cases) {
        EXPECT_EQ(Rgb(HSVToColor(c.H, c.S, c.X)), c.HSV) << c.H << " " << c.S << " " << c.X;
        EXPECT_EQ(Rgb(HSLToColor(c.H, c.S, c.X)), c.HSL) << c.H << " " << c.S << " " << c.X;
    }
    double h = 0, s = 0, v = 0;
    ColorToHSV(RGBColor(255, 0, 255), h, s, v);
    EXPECT_DOUBLE_EQ(h, 300);
    // A grey has neither hue nor saturation; both come back as 0.
    ColorToHSL(RGBColor(128, 128, 128), h, s, v);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(s, 0);
    // Both models give back every colour they were taken from.
    for (TColor c : {RGBColor(18, 171, 5), RGBColor(250, 3, 97), RGBColor(1, 1, 2), clWhite, clBlack}) {
        ColorToHSV(c, h, s, v);
        EXPECT_EQ(HSVToColor(h, s, v), c);
        ColorToHSL(c, h, s, v);
        EXPECT_EQ(HSLToColor(h, s, v), c);
    }
}

TEST(ColorPickerControls, HintsAndWebSafeColours)
{
    // %r, %g and %b become decimal channels and %hex six upper-case hex digits; the \r separators
    // pass through.
    EXPECT_EQ(ExpandColorHint(QStringLiteral("Red: %r\rGreen: %g\rBlue: %b\rHex: %hex"), RGBColor(18, 171, 5)),
              QStringLiteral("Red: 18\rGreen: 171\rBlue: 5\rHex: 12AB05"));
    // Hue is in degrees and the rest on 0..255; blue's luminance is (255 + 0) / 2, rounded up to
    // 128.
    EXPECT_EQ(ExpandColorHint(QStringLiteral("Hue: %h\rSaturation: %s\rLuminance: %l\rValue: %v"), RGBColor(0, 0, 255)),
              QStringLiteral("Hue: 240\rSaturation: 255\rLuminance: 128\rValue: 255"));
    // Each channel goes to the nearest multiple of 0x33: 0x19 (25) is below the midpoint 25.5 and
    // drops to 0, while 0x1A (26) rises to 0x33.
    EXPECT_EQ(Rgb(WebSafeColor(RGBColor(0x19, 0x1A, 0xFF))), (TRgb{0, 0x33, 0xFF}));
    // In steps of 51, 0x80 is about 2.51 and becomes 0x99, 0xE5 about 4.49 and becomes 0xCC, and
    // 0xE6 about 4.51 and becomes 0xFF.
    EXPECT_EQ(Rgb(WebSafeColor(RGBColor(0x80, 0xE5, 0xE6))), (TRgb{0x99, 0xCC, 0xFF}));
}

TEST(ColorPickerHexagon, TheCombCarriesTheCubeAtTheChosenIntensity)
{
    TKinds kinds;
    auto frame = Shown<TFrameBitmapEditorColorPickerHexagon>({200, 210}, kinds);
    EXPECT_EQ(frame->GetCaption(), QStringLiteral("Cube"));
    THexaColorPicker* comb = frame->ColorPicker();
    // A centre cell and six rings, ring k holding 6k cells: 1 + 6 * (1 + ... + 6) = 127.
    ASSERT_EQ(comb->CellCount(), 127);
    EXPECT_EQ(Rgb(comb->CellColor(0)), (TRgb{255, 255, 255}));
    // The cells before the outer ring number 1 + 6 * (1 + ... + 5) = 91. That ring's 36 cells
    // start there, with a corner every 6 cells.
    const int outer = 1 + 3 * 6 * 5;
    const TRgb corners[] = {{255, 0, 0}, {255, 255, 0}, {0, 255, 0}, {0, 255, 255}, {0, 0, 255}, {255, 0, 255}};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Rgb(comb->CellColor(outer + 6 * i)), corners[i]) << i;
    // Red lies to the right of the centre, yellow above and to the right.
    EXPECT_GT(comb->CellCentre(outer).x(), comb->CellCentre(0).x());
    EXPECT_LT(comb->CellCentre(outer + 6).y(), comb->CellCentre(0).y());
    // Every cell centre maps back to its own cell, so clicks at centres below pick exactly that
    // cell.
    for (int i = 0; i < comb->CellCount(); ++i) ASSERT_EQ(comb->CellAt(comb->CellCentre(i)), i);

    // A right click on the comb picks nothing.
    Click(comb, Qt::RightButton, comb->CellCentre(outer + 12).toPoint());
    EXPECT_TRUE(kinds.Kinds.empty());
    Click(comb, Qt::LeftButton, comb->CellCentre(outer + 12).toPoint());
    EXPECT_EQ(kinds.Kinds, std::vector<int>{cpnPrimaryPicked});
    EXPECT_EQ(Rgb(frame->GetColor()), (TRgb{0, 255, 0}));
    // The slider's left end darkens the cell picked to black.
    Click(comb, Qt::LeftButton, comb->SliderRect().topLeft() + QPoint(0, 5));
    EXPECT_EQ(comb->Intensity(), 0);
    EXPECT_EQ(Rgb(frame->GetColor()), (TRgb{0, 0, 0}));
    EXPECT_EQ(kinds.Kinds.size(), 2u);

    // Blue is the corner cell outer + 24 at full intensity. The index is ignored and -1 returned,
    // as the comb has no palette indexes.
    EXPECT_EQ(frame->SelectColor(RGBColor(0, 0, 255), 5), -1);
    EXPECT_EQ(comb->SelectedCell(), outer + 24);
    EXPECT_EQ(comb->Intensity(), 255);
    // A colour with no cell is still reported back exactly, and host selections send no notice.
    EXPECT_EQ(frame->SelectColor(RGBColor(10, 20, 30), -1), -1);
    EXPECT_EQ(Rgb(frame->GetColor()), (TRgb{10, 20, 30}));
    EXPECT_EQ(kinds.Kinds.size(), 2u);
}

TEST(ColorPickerHSL, FieldAndBarMapHueSaturationAndLuminance)
{
    TKinds kinds;
    auto frame = Shown<TFrameBitmapEditorColorPickerHSL>({220, 160}, kinds);
    EXPECT_EQ(frame->GetCaption(), QStringLiteral("HSL"));
    THSLColorPicker* picker = frame->ColorPicker();
    const QRect field = picker->HSRect();
    const QRect bar = picker->LRect();
    ASSERT_FALSE(field.intersects(bar));

    Click(picker, Qt::RightButton, field.topLeft());
    EXPECT_TRUE(kinds.Kinds.empty());
    struct TCase {
        QPoint Pos;
        TRgb Color;
    };
    // Each channel may be off by one, as the EXPECT_NEAR checks below allow.
    const TCase cases[] = {
        {field.topLeft(), {255, 1, 1}},                                      // hue 0, full saturation
        {QPoint(field.right(), 0), {255, 1, 5}},                             // hue 359
        {field.bottomLeft(), {128, 128, 128}},                               // no saturation
        {QPoint(bar.center().x(), 0), {255, 255, 255}},                      // the bar's top
        {QPoint(bar.center().x(), bar.bottom()), {0, 0, 0}},                 // and its foot
    };
    for (const TCase& c : cases) {
        Click(picker, Qt::LeftButton, c.Pos);
        const TRgb got = Rgb(frame->GetColor());
        EXPECT_NEAR(got.R, c.Color.R, 1) << c.Pos.x() << "," << c.Pos.y();
        EXPECT_NEAR(got.G, c.Color.G, 1);
        EXPECT_NEAR(got.B, c.Color.B, 1);
    }
    EXPECT_EQ(kinds.Kinds, std::vector<int>(5, cpnPrimaryPicked));

    EXPECT_EQ(frame->SelectColor(RGBColor(255, 1, 1), 0), -1);
    // Pure red lies at luminance 128, the middle of 0..255.
    EXPECT_EQ(picker->Luminance(), 128);
    EXPECT_EQ(Rgb(frame->GetColor()), (TRgb{255, 1, 1}));
    // Ticking web-safe snaps the shown colour to (255, 0, 0) without a notice; the count stays 5.
    frame->WebSafecolors1->setChecked(true);
    EXPECT_EQ(Rgb(frame->GetColor()), (TRgb{255, 0, 0}));
    EXPECT_EQ(frame->SelectColor(RGBColor(0, 0, 255), 0), -1);
    EXPECT_EQ(picker->Hue(), 240);
    EXPECT_EQ(kinds.Kinds.size(), 5u);
    EXPECT_EQ(DockClientPopupMenu(frame.get()), frame->PopupMenu1);
}

TEST(ColorPickerHSV, TheValueBarAndTheWheelKeepInStep)
{
    TKinds kinds;
    auto frame = Shown<TFrameBitmapEditorColorPickerHSV>({200, 160}, kinds);
    EXPECT_EQ(frame->GetCaption(), QStringLiteral("HSV"));
    THSVColorPicker* wheel = frame->ColorPicker();
    TVColorPicker* bar = frame->VColorPicker();
    ASSERT_GT(wheel->width(), 100);
    const QPointF centre = wheel->WheelCentre();
    const double radius = wheel->WheelRadius();

    Click(wheel, Qt::RightButton, centre.toPoint());
    EXPECT_TRUE(kinds.Kinds.empty());
    // Half a pixel inside the rim at the right gives hue 0 and saturation of 253 or more, not
    // exactly 255.
    Click(wheel, Qt::LeftButton, (centre + QPointF(radius - 0.5, 0)).toPoint());
    EXPECT_EQ(kinds.Kinds, std::vector<int>{cpnPrimaryPicked});
    EXPECT_EQ(wheel->Hue(), 0);
    EXPECT_GE(wheel->Saturation(), 253);
    // The bar takes up the wheel's hue and saturation.
    EXPECT_EQ(bar->Hue(), 0);
    EXPECT_EQ(bar->Saturation(), wheel->Saturation());
    const TRgb red = Rgb(frame->GetColor());
    EXPECT_EQ(red.R, 255);
    EXPECT_LE(red.G, 2);
    Click(wheel, Qt::LeftButton, (centre - QPointF(0, radius - 0.5)).toPoint());
    // Straight up from the centre reads 90, so from 0 at the right, hue grows anticlockwise on
    // screen.
    EXPECT_EQ(wheel->Hue(), 90);

    // Three positions on the bar: one change of the primary colour for each.
    kinds.Kinds.clear();
    const int hue = bar->Hue(), saturation = bar->Saturation();
    const QRect track = bar->BarRect();
    // Each of three positions sends one notice; the bottom gives value 0.
    Drag(bar, {QPoint(2, 0), QPoint(2, track.height() / 2), QPoint(2, track.bottom())});
    EXPECT_EQ(kinds.Kinds, std::vector<int>(3, cpnPrimaryPicked));
    EXPECT_EQ(bar->Hue(), hue);
    // The bar changes only value, and the wheel follows it to 0, which is black.
    EXPECT_EQ(bar->Saturation(), saturation);
    EXPECT_EQ(bar->Value(), 0);
    EXPECT_EQ(wheel->Value(), 0);
    EXPECT_EQ(Rgb(frame->GetColor()), (TRgb{0, 0, 0}));

    // The host's colour tells no one and reaches both controls.
    kinds.Kinds.clear();
    EXPECT_EQ(frame->SelectColor(RGBColor(0, 0, 255), 3), -1);
    EXPECT_TRUE(kinds.Kinds.empty());
    // Blue reaches both controls as hue 240, and the bar shows full value.
    EXPECT_EQ(wheel->Hue(), 240);
    EXPECT_EQ(bar->Hue(), 240);
    EXPECT_EQ(bar->Value(), 255);
    EXPECT_EQ(Rgb(frame->GetColor()), (TRgb{0, 0, 255}));
    // The centre has no saturation, so at the value 255 blue set, it gives white.
    Click(wheel, Qt::LeftButton, centre.toPoint());
    EXPECT_EQ(Rgb(frame->GetColor()), (TRgb{255, 255, 255}));
}

TEST(ColorPickerRegistration, TheThreePickersServeTrueColourImages)
{
    koBitmapEditorColorPickerHexagon_Initialize();
    koBitmapEditorColorPickerHSL_Initialize();
    koBitmapEditorColorPickerHSV_Initialize();
    QStringList captions;
    auto pickers = BitmapEditorColorPickerService()->GetColorPickers(cpRGB)->GetEnumerator();
    while (pickers->MoveNext()) captions << pickers->GetCurrent()->CreateColorPicker(nullptr)->GetCaption();
    // Descending IDs without regard to case: "rgb", "HSV", "hsl".
    EXPECT_EQ(captions.filter(QRegularExpression(QStringLiteral("^(Cube|HSL|HSV)$"))),
              (QStringList{"Cube", "HSV", "HSL"}));
    // The HSV picker is not registered for indexed images.
    EXPECT_FALSE(BitmapEditorColorPickerService()->CreateColorPicker(nullptr, QStringLiteral("hsv"), cpIndex));
    koBitmapEditorColorPickerHSV_Finalize();
    koBitmapEditorColorPickerHSL_Finalize();
    koBitmapEditorColorPickerHexagon_Finalize();
    // After finalize, the cube picker's ID yields nothing.
    EXPECT_FALSE(BitmapEditorColorPickerService()->CreateColorPicker(nullptr, QStringLiteral("rgb"), cpRGB));
}

// The editor's primary colour starts black. Both pickers then still paint their hues (not a black field),
// and a click on red picks red.
TEST(ColorPickerBlack, TheCubeAndTheWheelShowTheirHuesForBlack)
{
    // Renders the widget and reads the pixel at Pos, so checks concern what is painted.
    const auto painted = [](QWidget* Widget, QPointF Pos) {
        const QColor c = Widget->grab().toImage().pixelColor(Pos.toPoint());
        return TRgb{c.red(), c.green(), c.blue()};
    };
    {
        TKinds kinds;
        auto frame = Shown<TFrameBitmapEditorColorPickerHexagon>({200, 210}, kinds);
        frame->SelectColor(RGBColor(0, 0, 0), -1);
        THexaColorPicker* comb = frame->ColorPicker();
        EXPECT_EQ(Rgb(frame->GetColor()), (TRgb{0, 0, 0}));
        const int red = 1 + 3 * 6 * 5;
        // The outer ring's first cell (91) paints full red although black is selected.
        EXPECT_EQ(painted(comb, comb->CellCentre(red)), (TRgb{255, 0, 0}));
        Click(comb, Qt::LeftButton, comb->CellCentre(red).toPoint());
        EXPECT_EQ(Rgb(frame->GetColor()), (TRgb{255, 0, 0}));
    }
    {
        TKinds kinds;
        auto frame = Shown<TFrameBitmapEditorColorPickerHSV>({200, 160}, kinds);
        frame->SelectColor(RGBColor(0, 0, 0), -1);
        THSVColorPicker* wheel = frame->ColorPicker();
        // Two pixels inside the rim at hue 0; the bounds below allow a little off pure red.
        const QPointF red = wheel->WheelCentre() + QPointF(wheel->WheelRadius() - 2, 0);
        const TRgb shown = painted(wheel, red);
        EXPECT_GE(shown.R, 250);
        EXPECT_LE(shown.G, 20);
        Click(wheel, Qt::LeftButton, red.toPoint());
        const TRgb picked = Rgb(frame->GetColor());
        EXPECT_GE(picked.R, 250);
        EXPECT_LE(picked.G, 20);
        EXPECT_EQ(frame->VColorPicker()->Value(), 255) << "the value bar follows the wheel";
    }
}
