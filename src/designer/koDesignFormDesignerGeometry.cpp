/*
 * Pure arithmetic for the form designer, working on TRect values and plain integers with no
 * widgets involved. It computes grab squares around a selection, grid snapping of chosen sides and
 * the repeating grid tile. It also gives the rectangle after one mouse or arrow-key step, and
 * after move and size limits. It computes aligned or spaced positions along one axis and finds the
 * nearest neighbour in an arrow-key direction. Every function depends only on its arguments and
 * keeps no state, so they can be called in any order.
 */
#include "designer/koDesignFormDesignerGeometry.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace DesignGeometry {

TRect GrabRect(TRunTimeGrabPosition Position, const TRect& R, int G, bool Multi)
{
    // Integer division truncates toward zero, as the grab rules count it.
    const int middleX = R.Left + (R.Width() - G) / 2;
    const int middleY = R.Top + (R.Height() - G) / 2;
    // For a single selection the squares straddle the edges. With R = (10, 10, 110, 60) and G = 6:
    // leftX = 7, rightX = 110 - 3 - 1 = 106, and middleX = 10 + (100 - 6) / 2 = 57.
    const int leftX = Multi ? R.Left : R.Left - G / 2;
    // For a multiple selection the squares sit inside, so with the same R and G, rightX = 104 and
    // bottomY = 54.
    const int rightX = Multi ? R.Right - G : R.Right - G / 2 - 1;
    const int topY = Multi ? R.Top : R.Top - G / 2;
    const int bottomY = Multi ? R.Bottom - G : R.Bottom - G / 2 - 1;
    int x = 0, y = 0;
    switch (Position) {
    case gpTopLeft: x = leftX, y = topY; break;
    case gpLeft: x = leftX, y = middleY; break;
    case gpBottomLeft: x = leftX, y = bottomY; break;
    case gpTop: x = middleX, y = topY; break;
    case gpBottom: x = middleX, y = bottomY; break;
    case gpTopRight: x = rightX, y = topY; break;
    case gpRight: x = rightX, y = middleY; break;
    case gpBottomRight: x = rightX, y = bottomY; break;
    // gpNone has no grab and yields an empty rectangle.
    case gpNone: return {};
    }
    // The square always spans G by G from its chosen corner.
    return {x, y, x + G, y + G};
}

int SnapToGrid(int Value, int Grid)
{
    // A grid of zero or less leaves the value unchanged.
    if (Grid <= 0) return Value;
    // With a grid of 8, 12 gives 1.5, which rounds to 2, giving 16. 20 gives 2.5, which rounds to
    // the even 2, giving 16 as well.
    return int(std::nearbyint(double(Value) / Grid)) * Grid; // the default rounding mode: half to even
}

TRect SnapSides(const TRect& R, TDesignerSnapPoints Snaps, int GridX, int GridY)
{
    TRect s = R;
    // Each side is rounded on its own, so the size can change. With a grid of 8, Left 3 and Right
    // 13 become 0 and 16.
    if (Snaps.Contains(spLeft)) s.Left = SnapToGrid(R.Left, GridX);
    if (Snaps.Contains(spTop)) s.Top = SnapToGrid(R.Top, GridY);
    if (Snaps.Contains(spRight)) s.Right = SnapToGrid(R.Right, GridX);
    if (Snaps.Contains(spBottom)) s.Bottom = SnapToGrid(R.Bottom, GridY);
    return s;
}

QImage GridTile(int GridX, int GridY, QRgb DesignerColor, QRgb GridColor)
{
    // Grids under 8 get a tile 8 steps wide: GridX = 4 gives 32 pixels, with dots at x = 0, 4 …
    // 28.
    const int width = GridX < 8 ? GridX * 8 : GridX;
    const int height = GridY < 8 ? GridY * 8 : GridY;
    QImage tile(width, height, QImage::Format_RGB32);
    tile.fill(DesignerColor);
    // The loop runs one step past the tile, and the x < width and y < height test drops the
    // crossing on the far edge. With GridX = 8, this leaves one dot per row, at x = 0.
    for (int i = 0; i <= width / GridX; ++i)
        for (int j = 0; j <= height / GridY; ++j) {
            const int x = i * GridX, y = j * GridY;
            if (x < width && y < height) tile.setPixel(x, y, GridColor);
        }
    return tile;
}

TRect MoveSizeStepRect(const TRect& R, TRunTimeGrabPosition Grab, int dx, int dy, TDesignerSnapPoints& Snaps)
{
    TRect r = R;
    switch (Grab) {
    // A plain move keeps the size, so only the left and top edges are snapped.
    case gpNone: r = R.Offset(dx, dy), Snaps = {spLeft, spTop}; break;
    // Each grab moves only its own edges, and Snaps names exactly those edges.
    case gpTopLeft: r.Left += dx, r.Top += dy, Snaps = {spLeft, spTop}; break;
    case gpLeft: r.Left += dx, Snaps = {spLeft}; break;
    case gpBottomLeft: r.Left += dx, r.Bottom += dy, Snaps = {spLeft, spBottom}; break;
    case gpTop: r.Top += dy, Snaps = {spTop}; break;
    case gpBottom: r.Bottom += dy, Snaps = {spBottom}; break;
    case gpTopRight: r.Right += dx, r.Top += dy, Snaps = {spRight, spTop}; break;
    case gpRight: r.Right += dx, Snaps = {spRight}; break;
    case gpBottomRight: r.Right += dx, r.Bottom += dy, Snaps = {spRight, spBottom}; break;
    }
    return r;
}

TRect KeyStepRect(const TRect& R, int Key, TDesignerMouseAction Action, int GridX, int GridY)
{
    int dx = 0, dy = 0;
    switch (Key) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Down: dy = 1; break;
    // Keys other than the four arrows leave R unchanged.
    default: return R;
    }
    switch (Action) {
    case maDragging: return R.Offset(dx, dy);
    // A grid move with GridX = 8 shifts the rectangle 8 pixels per key.
    case maMoving: return R.Offset(dx * GridX, dy * GridY);
    // Sizing keeps the left and top edges fixed; Key_Left makes the rectangle one pixel narrower.
    case maSizing: return {R.Left, R.Top, R.Right + dx, R.Bottom + dy};
    default: return R;
    }
}

TRect LimitMoveRect(const TRect& R, const TRect& Limit)
{
    const TRect l = Limit.Normalized();
    if (l.IsEmpty()) return R;
    TRect r = R;
    // Each shift moves the whole rectangle and never resizes it. A rectangle wider than the limit
    // ends flush right: with limit 0..100, R = -10..150 becomes 0..160 and then -60..100.
    if (r.Left < l.Left) r = r.Offset(l.Left - r.Left, 0);
    if (r.Top < l.Top) r = r.Offset(0, l.Top - r.Top);
    if (r.Right > l.Right) r = r.Offset(-(r.Right - l.Right), 0);
    if (r.Bottom > l.Bottom) r = r.Offset(0, -(r.Bottom - l.Bottom));
    return r;
}

TRect LimitSizeRect(const TRect& R, QPoint MinSize, QPoint MaxSize)
{
    TRect r = R;
    // The minimum is applied before the maximum, and Left and Top never change.
    if (r.Width() < MinSize.x()) r.Right = r.Left + MinSize.x();
    if (r.Height() < MinSize.y()) r.Bottom = r.Top + MinSize.y();
    if (r.Width() > MaxSize.x()) r.Right = r.Left + MaxSize.x();
    if (r.Height() > MaxSize.y()) r.Bottom = r.Top + MaxSize.y();
    return r;
}

QString NameStem(const QString& BaseName)
{
    // Only an upper-case T is removed: "TButton" gives "Button", while "tab" stays as it is.
    return BaseName.startsWith(QLatin1Char('T')) ? BaseName.mid(1) : BaseName;
}

std::vector<int> AlignPositions(int Mode, const std::vector<TAlignItem>& Items, const std::vector<TAlignItem>& Listed,
                                int ParentExtent)
{
    std::vector<int> result;
    if (Items.empty()) return result;
    auto end = [](const TAlignItem& a) { return a.Position + a.Extent; };
    switch (Mode) {
    case 1: { // the list's first by leading edge
        if (Listed.empty()) return result;
        // Mode 1 gives every item the smallest listed position.
        const int edge = std::min_element(Listed.begin(), Listed.end(), [](auto& a, auto& b) {
                             return a.Position < b.Position;
                         })->Position;
        result.assign(Items.size(), edge);
        break;
    }
    case 2: {
        if (Listed.empty()) return result;
        int least = INT_MAX;
        for (const TAlignItem& item : Listed) least = std::min(least, item.Position);
        const TAlignItem& farthest =
            *std::max_element(Listed.begin(), Listed.end(), [&](auto& a, auto& b) { return end(a) < end(b); });
        // Centre is the midpoint from the least listed start to the greatest listed end. If the
        // listed items span 10..110, the centre is 60, and an item of extent 30 goes to 45.
        const int centre = (least + end(farthest)) / 2;
        for (const TAlignItem& item : Items) result.push_back(centre - item.Extent / 2);
        break;
    }
    case 3: {
        if (Listed.empty()) return result;
        const int edge = end(*std::max_element(Listed.begin(), Listed.end(), [&](auto& a, auto& b) {
            return end(a) < end(b);
        }));
        // Mode 3 lines up the far ends: each item's position becomes the greatest listed end minus
        // its own extent.
        for (const TAlignItem& item : Items) result.push_back(edge - item.Extent);
        break;
    }
    case 4: {
        // Spacing needs two controls to divide between.
        if (Items.size() < 2) return result;
        std::vector<size_t> order(Items.size());
        std::iota(order.begin(), order.end(), size_t(0));
        // A stable sort keeps tied items in input order. The first and last keep their positions,
        // and new positions are written back at the items' original indices.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return Items[a].Position < Items[b].Position; });
        const int first = Items[order.front()].Position;
        // The step divides the span of leading edges, not the gaps between items. Positions 0, 37
        // and 100 give a step of 50, so the items go to 0, 50 and 100.
        const int step = (Items[order.back()].Position - first) / int(Items.size() - 1);
        result.assign(Items.size(), 0);
        for (size_t i = 0; i < order.size(); ++i) result[order[i]] = first + step * int(i);
        break;
    }
    case 5:
        // Mode 5 centres each item within 0..ParentExtent: with a parent of 200 and an extent of
        // 50, the position is 75. Mode 0 and unknown modes return an empty vector.
        for (const TAlignItem& item : Items) result.push_back((ParentExtent - item.Extent) / 2);
        break;
    default: break;
    }
    return result;
}

int FindNeighbour(int Key, const TRect& K, const std::vector<TRect>& Candidates, const std::vector<bool>& Containers)
{
    int result = -1;
    int best = INT_MAX;
    for (size_t i = 0; i < Candidates.size(); ++i) {
        TRect a = Candidates[i];
        TRect k = K;
        const bool container = i < Containers.size() && Containers[i];
        bool qualifies = false;
        switch (Key) {
        case Qt::Key_Up:
            // Up: the candidate must start above K and be closer than the best so far. One that
            // TRect::Meets K qualifies at once. One lying wholly above is moved down to K's top,
            // and if it is narrower and not a container it is first widened leftwards to K's
            // width. It then qualifies if it meets K.
            if (a.Top < k.Top && k.Top - a.Top < best) {
                if (a.Meets(k)) qualifies = true;
                else if (a.Bottom <= k.Top) {
                    if (a.Width() < k.Width() && !container) a.Left = a.Right - k.Width();
                    a = a.Offset(0, k.Top - a.Top);
                    qualifies = a.Meets(k);
                }
                // The distance stored is the candidate's original top, not the shifted copy.
                if (qualifies) best = k.Top - Candidates[i].Top;
            }
            break;
        case Qt::Key_Down:
            // Down: here the bar is the candidate's own top, so among qualifying candidates the
            // one with the smallest top wins.
            if (k.Bottom < a.Bottom && a.Top < best) {
                if (a.Meets(k)) qualifies = true;
                else if (k.Bottom < a.Top) {
                    // For Down and Right, K is widened and shifted to the candidate, not the other
                    // way round.
                    if (k.Width() < a.Width() && !container) k.Left = k.Right - a.Width();
                    k = k.Offset(0, a.Top - k.Top);
                    qualifies = a.Meets(k);
                }
                if (qualifies) best = a.Top;
            }
            break;
        case Qt::Key_Left:
            // Left mirrors Up on the horizontal axis, comparing left edges and widening heights.
            if (a.Left < k.Left && k.Left - a.Left < best) {
                if (a.Meets(k)) qualifies = true;
                else if (a.Right <= k.Left) {
                    if (a.Height() < k.Height() && !container) a.Top = a.Bottom - k.Height();
                    a = a.Offset(k.Left - a.Left, 0);
                    qualifies = a.Meets(k);
                }
                if (qualifies) best = k.Left - Candidates[i].Left;
            }
            break;
        case Qt::Key_Right:
            // Right mirrors Down: the candidate with the smallest qualifying left edge wins.
            if (k.Right < a.Right && a.Left < best) {
                if (a.Meets(k)) qualifies = true;
                else if (k.Right < a.Left) {
                    if (k.Height() < a.Height() && !container) k.Top = k.Bottom - a.Height();
                    k = k.Offset(a.Left - k.Left, 0);
                    qualifies = a.Meets(k);
                }
                if (qualifies) best = a.Left;
            }
            break;
        // A key other than the four arrows ends the search at once with -1.
        default: return -1;
        }
        // Each qualifying candidate has tightened best, so the last one recorded is the closest.
        if (qualifies) result = int(i);
    }
    return result;
}

} // namespace DesignGeometry
