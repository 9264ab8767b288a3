/*
 * Converts between dialog units and pixels using a font's base units, and picks the fonts that
 * dialogs are shown in. CalcDialogBaseUnits measures a font once. The per-axis converters then
 * scale by a quarter of the width unit and an eighth of the height unit, and the point, size and
 * rect overloads apply them to each coordinate. DialogFont builds its font from DialogFontFamily
 * with sizes taken at 96 DPI, the same basis CalcDialogBaseUnits measures on.
 */
#include "koDialogUnits.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <limits>

TDialogBaseUnits CalcDialogBaseUnits(const QFont& Font)
{
    QFont font(Font);
    // Point sizes are measured at 96 DPI so that the units do not follow the screen.
    if (font.pixelSize() <= 0 && font.pointSizeF() > 0) font.setPixelSize(qMax(1, qRound(font.pointSizeF() * 96 / 72)));
    const QFontMetrics metrics(font);
    TDialogBaseUnits units;
    if (QFontInfo(font).fixedPitch())
        units.cx = metrics.averageCharWidth();
    else
        units.cx = (metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")) + 26) / 52;
    units.cy = metrics.height();
    return units;
}

// Four horizontal units make one cx, so with cx 6, 10 units give 15 pixels; vertically, eight
// units make one cy.
int DialogUnitsToPixelsX(int Value, const TDialogBaseUnits& Units) { return MulDiv(Value, Units.cx, 4); }
int DialogUnitsToPixelsY(int Value, const TDialogBaseUnits& Units) { return MulDiv(Value, Units.cy, 8); }
int PixelsToDialogUnitsX(int Value, const TDialogBaseUnits& Units) { return MulDiv(Value, 4, Units.cx); }
int PixelsToDialogUnitsY(int Value, const TDialogBaseUnits& Units) { return MulDiv(Value, 8, Units.cy); }

int SteppedDialogUnits(int Current, int CurrentPixels, int NewPixels, int Rounded)
{
    if (NewPixels == CurrentPixels) return Current;
    // With Current 10 shown at 15 pixels, moving to 16 pixels while Rounded is still 10 yields 11,
    // and moving to 14 yields 9.
    return NewPixels > CurrentPixels ? std::max(Rounded, Current + 1) : std::min(Rounded, Current - 1);
}

QPoint DialogUnitsToPixels(const QPoint& Value, const TDialogBaseUnits& Units)
{
    return {DialogUnitsToPixelsX(Value.x(), Units), DialogUnitsToPixelsY(Value.y(), Units)};
}

QPoint PixelsToDialogUnits(const QPoint& Value, const TDialogBaseUnits& Units)
{
    return {PixelsToDialogUnitsX(Value.x(), Units), PixelsToDialogUnitsY(Value.y(), Units)};
}

QSize DialogUnitsToPixels(const QSize& Value, const TDialogBaseUnits& Units)
{
    return {DialogUnitsToPixelsX(Value.width(), Units), DialogUnitsToPixelsY(Value.height(), Units)};
}

QSize PixelsToDialogUnits(const QSize& Value, const TDialogBaseUnits& Units)
{
    return {PixelsToDialogUnitsX(Value.width(), Units), PixelsToDialogUnitsY(Value.height(), Units)};
}

QRect DialogUnitsToPixels(const QRect& Value, const TDialogBaseUnits& Units)
{
    return {DialogUnitsToPixels(Value.topLeft(), Units), DialogUnitsToPixels(Value.size(), Units)};
}

QRect PixelsToDialogUnits(const QRect& Value, const TDialogBaseUnits& Units)
{
    return {PixelsToDialogUnits(Value.topLeft(), Units), PixelsToDialogUnits(Value.size(), Units)};
}

QString DialogFontFamily(const QString& FaceName)
{
    static const char* const DialogFaces[] = {"MS Shell Dlg", "MS Shell Dlg 2", "MS Sans Serif", "Tahoma", "Segoe UI"};
    bool dialogFace = false;
    for (const char* face : DialogFaces)
        if (FaceName.compare(QLatin1String(face), Qt::CaseInsensitive) == 0) dialogFace = true;
    if (!dialogFace) return FaceName;
    const QStringList families = QFontDatabase::families();
    // Only dialog faces reach this point. The first candidate this system has wins, and with none
    // of them installed the face name is kept.
    for (const char* candidate : {"Tahoma", "Liberation Sans", "DejaVu Sans"})
        if (families.contains(QLatin1String(candidate), Qt::CaseInsensitive)) return QLatin1String(candidate);
    return FaceName;
}

QFont DialogFont(const QString& FaceName, int PointSize, int Weight, bool Italic)
{
    QFont font(DialogFontFamily(FaceName));
    // The pixel size is at least one, so a zero or negative point size still gives the font a
    // usable size.
    font.setPixelSize(qMax(1, MulDiv(PointSize, 96, 72)));
    // Template weights are on the same 1-1000 scale; 0 means the default.
    font.setWeight(QFont::Weight(Weight <= 0 ? 400 : qBound(1, Weight, 1000)));
    font.setItalic(Italic);
    return font;
}
