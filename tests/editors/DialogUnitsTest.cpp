#include "editors/koDialogUnits.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>
#include <gtest/gtest.h>

#include <climits>

TEST(DialogUnits, MulDivRoundsHalvesAwayFromZero)
{
    struct Case { int a, b, c, expected; };
    const Case cases[] = {
        {75, 4, 6, 50}, {1, 4, 6, 1}, {3, 4, 8, 2}, {-3, 4, 8, -2}, {3, -4, 8, -2}, {-3, -4, 8, 2},
        {3, 4, -8, -2}, {5, 1, 4, 1}, {7, 1, 3, 2}, {8, 1, 3, 3}, {-8, 1, 3, -3}, {0, 5, 7, 0},
        {5, 7, 0, -1},
        // The product is kept in 64 bits.
        {INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {100000, 100000, 1000, 10000000}, {INT_MIN, 1, 1, INT_MIN},
        // A result that does not fit.
        {INT_MAX, 2, 1, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << " * " << c.b << " / " << c.c;
}

TEST(DialogUnits, ConversionsWithBaseUnits6By13)
{
    const TDialogBaseUnits units{6, 13};
    EXPECT_EQ(DialogUnitsToPixels(QSize(50, 14), units), QSize(75, 23));
    EXPECT_EQ(PixelsToDialogUnits(QSize(75, 23), units), QSize(50, 14));
    EXPECT_EQ(DialogUnitsToPixels(QRect(7, 7, 50, 14), units), QRect(11, 11, 75, 23));
    EXPECT_EQ(PixelsToDialogUnits(QRect(11, 11, 75, 23), units), QRect(7, 7, 50, 14));
    EXPECT_EQ(DialogUnitsToPixels(QPoint(-4, -8), units), QPoint(-6, -13));
    // One pixel more does not always reach the next dialog unit.
    EXPECT_EQ(PixelsToDialogUnits(QPoint(12, 12), units), QPoint(8, 7));
    // Every dialog unit survives the round trip when a unit is at least one pixel.
    for (int d = -40; d <= 40; ++d) {
        EXPECT_EQ(PixelsToDialogUnitsX(DialogUnitsToPixelsX(d, units), units), d);
        EXPECT_EQ(PixelsToDialogUnitsY(DialogUnitsToPixelsY(d, units), units), d);
    }
}

TEST(DialogUnits, BaseUnitsOfAFont)
{
    QFont variable(QStringLiteral("DejaVu Sans"));
    variable.setPixelSize(11);
    const TDialogBaseUnits units = CalcDialogBaseUnits(variable);
    const QFontMetrics metrics(variable);
    EXPECT_EQ(units.cy, metrics.height());
    EXPECT_EQ(units.cx, (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) + 26) / 52);
    EXPECT_GT(units.cx, 0);

    // Points are taken at 96 DPI: 8 points are 11 pixels whatever the screen says.
    QFont points(QStringLiteral("DejaVu Sans"));
    points.setPointSize(8);
    EXPECT_EQ(CalcDialogBaseUnits(points), units);

    const QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QFont mono(fixed);
    mono.setPixelSize(13);
    if (!QFontInfo(mono).fixedPitch()) GTEST_SKIP() << "no fixed-pitch font";
    EXPECT_EQ(CalcDialogBaseUnits(mono).cx, QFontMetrics(mono).averageCharWidth());
}

TEST(DialogUnits, DialogFontsAreSubstituted)
{
    const QStringList families = QFontDatabase::families();
    for (const char* face : {"MS Shell Dlg", "ms shell dlg 2", "MS Sans Serif", "Tahoma", "Segoe UI"}) {
        const QString family = DialogFontFamily(QLatin1String(face));
        EXPECT_TRUE(family == QLatin1String("Tahoma") || family == QLatin1String("Liberation Sans") ||
                    family == QLatin1String("DejaVu Sans")) << face << " -> " << family.toStdString();
        EXPECT_TRUE(families.contains(family, Qt::CaseInsensitive)) << face;
    }
    EXPECT_EQ(DialogFontFamily(QStringLiteral("Courier New")), QStringLiteral("Courier New"));

    const QFont font = DialogFont(QStringLiteral("MS Shell Dlg"), 8, 700, true);
    EXPECT_EQ(font.pixelSize(), 11);
    EXPECT_EQ(font.weight(), QFont::Bold);
    EXPECT_TRUE(font.italic());
    EXPECT_EQ(DialogFont(QStringLiteral("MS Shell Dlg"), 9, 0).weight(), QFont::Normal);
    EXPECT_EQ(DialogFont(QStringLiteral("MS Shell Dlg"), 9).pixelSize(), 12);
}

// A pixel step, as the designer's arrow keys make one, turned back into units: it moves a unit at least
// in its direction, and its reverse from where it landed gives the start again, for every value and base
// units where a unit is a pixel or more; a change of many pixels is the nearest units.
TEST(DialogUnits, PixelStepAndItsReverseCancel)
{
    const TDialogBaseUnits bases[] = {{6, 13}, {7, 16}, {5, 11}, {8, 15}, {4, 8}};
    const auto stepped = [](int Units, int Pixels, int Base, int Mul) {
        const int shown = MulDiv(Units, Base, Mul);
        return SteppedDialogUnits(Units, shown, shown + Pixels, MulDiv(shown + Pixels, Mul, Base));
    };
    for (const TDialogBaseUnits& base : bases)
        for (int value = -5; value <= 300; ++value)
            for (int step : {1, -1}) {
                SCOPED_TRACE(testing::Message() << base.cx << "x" << base.cy << " value " << value << " step " << step);
                const int y = stepped(value, step, base.cy, 8);
                EXPECT_EQ(y, value + step);
                EXPECT_EQ(stepped(y, -step, base.cy, 8), value);
                const int x = stepped(value, step, base.cx, 4);
                EXPECT_EQ(x, value + step);
                EXPECT_EQ(stepped(x, -step, base.cx, 4), value);
            }
    // Pixels that did not move keep the value; a long way is the nearest units.
    EXPECT_EQ(SteppedDialogUnits(25, 41, 41, 25), 25);
    EXPECT_EQ(SteppedDialogUnits(24, 39, 39 + 65, PixelsToDialogUnitsY(39 + 65, {6, 13})), 64);
    EXPECT_EQ(SteppedDialogUnits(24, 39, 39 - 26, PixelsToDialogUnitsY(39 - 26, {6, 13})), 8);
}
