// The form designer's arithmetic, apart from widgets: rectangles whose right and bottom edges lie just
// outside (as the designer's events report them), grab squares, grid snapping and the grid tile, the
// move and size steps of the mouse and the keys, limits, alignment and the neighbour search.
#pragma once

#include "platform/Rect.h"
#include "platform/Sets.h"

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <climits>
#include <vector>

enum TRunTimeGrabPosition { gpNone, gpTopLeft, gpLeft, gpBottomLeft, gpTop, gpBottom, gpTopRight, gpRight, gpBottomRight };
enum TDesignerMouseAction {
    maNone,
    maDragging,
    maMoving,
    maSizing,
    maRangeSelecting,
    maMultiSelecting,
    maSimpleSelecting
};
enum TDesignerSnapPoint { spLeft, spTop, spRight, spBottom };
using TDesignerSnapPoints = TSet<TDesignerSnapPoint>;
enum TDesignerAlignHorzMode { hmNoChange, hmLeft, hmCenter, hmRight, hmSpace, hmWindowCenter };
enum TDesignerAlignVertMode { vmNoChange, vmTop, vmCenter, vmBottom, vmSpace, vmWindowCenter };
enum TDesignerSizeMode { smNoChange, smToSmallest, smToLargest, smValue };

namespace DesignGeometry {

// The square of a grab of size G around the control rectangle R (form coordinates), before clipping:
// a single selection's grabs straddle the edges, a multiple selection's sit inside.
TRect GrabRect(TRunTimeGrabPosition Position, const TRect& R, int G, bool Multi);

// Round(Value / Grid) * Grid, a half going to the even multiple.
int SnapToGrid(int Value, int Grid);
// The chosen sides rounded to the grid.
TRect SnapSides(const TRect& R, TDesignerSnapPoints Snaps, int GridX, int GridY);

// The grid tile: GridX wide (8 times that below 8), likewise high; DesignerColor with a GridColor dot
// at every grid crossing, one at the top-left corner.
QImage GridTile(int GridX, int GridY, QRgb DesignerColor, QRgb GridColor);

// One step of a mouse move or size: R changed by (dx, dy) at the held grab; Snaps receives the sides
// the step snaps.
TRect MoveSizeStepRect(const TRect& R, TRunTimeGrabPosition Grab, int dx, int dy, TDesignerSnapPoints& Snaps);

// One arrow key (Qt::Key_Left, Key_Up, Key_Right, Key_Down) of a keyboard move or size: maDragging
// moves one pixel, maMoving one grid step, maSizing moves the right or bottom edge by one.
TRect KeyStepRect(const TRect& R, int Key, TDesignerMouseAction Action, int GridX, int GridY);

// R shifted into the limit L (normalized first; an empty L is no limit); the later shifts win.
TRect LimitMoveRect(const TRect& R, const TRect& Limit);
// R's width and height brought into MinSize..MaxSize by moving its right and bottom edges; the maximum
// wins over the minimum.
TRect LimitSizeRect(const TRect& R, QPoint MinSize, QPoint MaxSize = QPoint(INT_MAX, INT_MAX));

// The stem of BaseName for new names: without a leading upper-case T.
QString NameStem(const QString& BaseName);

// Alignment of one axis, worked on positions and extents (Left and Width, or Top and Height) that share
// one coordinate system. Listed: the positions of the list the mode aligns to (the reference, or every
// selected control); Extent: the parent's extent for the window-centre mode. Returns the new positions of
// Items, or an empty vector when the mode changes nothing (no change, or a spacing of fewer than two).
struct TAlignItem {
    int Position = 0;
    int Extent = 0;
};
// Mode: 1 = left/top, 2 = centre, 3 = right/bottom, 4 = space, 5 = window centre (the enumerations'
// ordinals).
std::vector<int> AlignPositions(int Mode, const std::vector<TAlignItem>& Items, const std::vector<TAlignItem>& Listed,
                                int ParentExtent);

// The neighbour search: the index among Candidates (bounds in one parent's coordinates) of the
// control next to K in the direction of Key, or -1. Containers[i] marks a component container, which is
// never widened.
int FindNeighbour(int Key, const TRect& K, const std::vector<TRect>& Candidates, const std::vector<bool>& Containers);

} // namespace DesignGeometry
