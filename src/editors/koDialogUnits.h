// Dialog units: the platform's rounding, the base units of a dialog font and the conversions between
// dialog units and pixels, and the dialog font names mapped to fonts this system has.
#pragma once

#include "platform/Draw32.h"

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>


struct TDialogBaseUnits {
    int cx = 0;
    int cy = 0;
    bool operator==(const TDialogBaseUnits&) const = default;
};

// The font's base units measured at 96 DPI: the 52-letter average width (fixed pitch: the average
// character width) and the metrics height.
TDialogBaseUnits CalcDialogBaseUnits(const QFont& Font);

int DialogUnitsToPixelsX(int Value, const TDialogBaseUnits& Units);
int DialogUnitsToPixelsY(int Value, const TDialogBaseUnits& Units);
int PixelsToDialogUnitsX(int Value, const TDialogBaseUnits& Units);
int PixelsToDialogUnitsY(int Value, const TDialogBaseUnits& Units);
QPoint DialogUnitsToPixels(const QPoint& Value, const TDialogBaseUnits& Units);
QPoint PixelsToDialogUnits(const QPoint& Value, const TDialogBaseUnits& Units);
QSize DialogUnitsToPixels(const QSize& Value, const TDialogBaseUnits& Units);
QSize PixelsToDialogUnits(const QSize& Value, const TDialogBaseUnits& Units);
// Left, top, width and height are converted each on its own, as a template stores them.
QRect DialogUnitsToPixels(const QRect& Value, const TDialogBaseUnits& Units);
QRect PixelsToDialogUnits(const QRect& Value, const TDialogBaseUnits& Units);

// A coordinate in dialog units after its pixels moved from CurrentPixels (where Current units show)
// to NewPixels: the nearest units, yet at least one unit on in the direction the pixels went, so that a
// step of a pixel and its reverse cancel instead of rounding back to where they started.
int SteppedDialogUnits(int Current, int CurrentPixels, int NewPixels, int Rounded);

// The family shown for a dialog's face name: the dialog faces of the platform become the first of
// Tahoma, Liberation Sans and DejaVu Sans this system has; other names are kept.
QString DialogFontFamily(const QString& FaceName);
// A dialog font: the point size as pixels at 96 DPI, whatever the screen.
QFont DialogFont(const QString& FaceName, int PointSize, int Weight = 400, bool Italic = false);
