// Draws every glyph and cursor the program carries, writes resources/glyphs.qrc and a contact sheet
// (docs/glyphs.png); draws the splash picture, synthesizes its chime and writes the credits
// (resources/splash.qrc) and the program's icon in its desktop sizes (resources/icons/). Usage: glyphgen <repository root>

#include "pixels/koGraphics32Color.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QPainterPath>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

using Symbol = std::function<void(QPainter&, const QRectF&)>;

// A resource-tree glyph. Name is used both as the file name under glyphs/ and as the qrc alias,
// Type picks the frame that Draw paints, KeyedBmp picks between a .bmp written through Keyed and a
// .png, and Draw fills the symbol area inside the frame.
struct Glyph
{
    QString Name;
    bool Type;    // a folder for the type node, a page for its items
    bool KeyedBmp; // 24-bit BMP on magenta instead of a 32-bit PNG
    QColor Colour;
    // Gets the painter already scaled to the 16-unit square and the symbol area that Draw hands
    // over: (5, 6.5, 9.5×7.5) inside a folder, or (3.5, 4.5, 9×10) on a page.
    Symbol Draw;
};

// Round caps and joins make short strokes and corners end softly at these small sizes. The default
// width of one unit is exactly one pixel when a glyph is drawn at 16.
QPen Pen(const QColor& c, qreal w = 1.0) { return QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin); }

// Draws a rounded label filled with c and puts white bold text on it. The font's pixel size is 90%
// of the label's height: the 5.5-unit band that the tag lambda passes gives int(4.95) = 4.
void Tag(QPainter& p, const QRectF& r, const QString& text, const QColor& c)
{
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawRoundedRect(r, 1.5, 1.5);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(int(r.height() * 0.9));
    f.setBold(true);
    // Text of more than two characters is condensed so that it fits the width. Every tag in
    // Glyphs() has three letters, so all of them are drawn condensed.
    f.setStretch(text.size() > 2 ? QFont::Condensed : QFont::Unstretched);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, text);
}

// A miniature landscape: a sky-coloured frame, a sun and a two-peaked hill. It is shared by the
// bitmap, icon and DIB symbols and by the easel's canvas.
void Picture(QPainter& p, const QRectF& r, const QColor& sky)
{
    p.setPen(Pen(QColor(60, 60, 60), 0.8));
    p.setBrush(sky);
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(250, 210, 40));
    // The sun's centre is 28% of the width in from the right edge and 30% of the height down. Its
    // radius is 14% of the width, so a 10-unit picture gets a 1.4-unit sun.
    p.drawEllipse(QPointF(r.right() - r.width() * 0.28, r.top() + r.height() * 0.3), r.width() * 0.14,
                  r.width() * 0.14);
    // The path starts and ends on the bottom corners, so closing it fills the whole ground under
    // the two peaks. The first peak is at 35% of the width, the second at 75%, with a dip between
    // them.
    QPainterPath hill;
    hill.moveTo(r.left(), r.bottom());
    hill.lineTo(r.left() + r.width() * 0.35, r.top() + r.height() * 0.45);
    hill.lineTo(r.left() + r.width() * 0.6, r.bottom() - r.height() * 0.25);
    hill.lineTo(r.left() + r.width() * 0.75, r.top() + r.height() * 0.6);
    hill.lineTo(r.right(), r.bottom());
    hill.closeSubpath();
    p.setBrush(QColor(40, 150, 60));
    p.drawPath(hill);
}

// A mouse pointer whose tip is at `at`. s is the length of its straight left edge, and every other
// point scales with s.
void Arrow(QPainter& p, QPointF at, qreal s, const QColor& fill = Qt::white)
{
    QPainterPath a;
    a.moveTo(at);
    a.lineTo(at + QPointF(0, 1.0 * s));
    a.lineTo(at + QPointF(0.28 * s, 0.75 * s));
    a.lineTo(at + QPointF(0.45 * s, 1.05 * s));
    a.lineTo(at + QPointF(0.58 * s, 0.98 * s));
    a.lineTo(at + QPointF(0.42 * s, 0.68 * s));
    a.lineTo(at + QPointF(0.75 * s, 0.68 * s));
    a.closeSubpath();
    // The outline width is s/14 but never below 0.8. s = 18 gives about 1.29, while s = 9 would
    // give 0.64 and is raised to 0.8, so a small arrow keeps a visible edge.
    p.setPen(Pen(Qt::black, std::max<qreal>(0.8, s / 14)));
    p.setBrush(fill);
    p.drawPath(a);
}

// Draws n strokes, each centred in its own band of height r.height()/n. The stroke width is a
// tenth of the height, but at least one unit.
void Lines(QPainter& p, const QRectF& r, int n, const QColor& c)
{
    p.setPen(Pen(c, std::max<qreal>(1.0, r.height() / 10)));
    for (int i = 0; i < n; ++i) {
        const qreal y = r.top() + (i + 0.5) * r.height() / n;
        // Odd-numbered strokes stop 30% short of the right edge, so the block reads as ragged
        // lines of text. With n = 3, strokes 0 and 2 run full width and stroke 1 is short.
        p.drawLine(QPointF(r.left(), y), QPointF(r.right() - (i % 2) * r.width() * 0.3, y));
    }
}

// A light window whose title band covers the top quarter. The dialog and form symbols add their
// controls below the band.
void Window(QPainter& p, const QRectF& r, const QColor& title)
{
    p.setPen(Pen(QColor(50, 50, 50), 0.8));
    p.setBrush(QColor(240, 240, 240));
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(title);
    p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.25));
}

// Qt measures arcs in sixteenths of a degree, counter-clockwise from three o'clock. So 30 to 150
// degrees is an upper arc and 210 to 330 a lower one: two opposed swooshes around the symbol.
void Motion(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Pen(c, std::max<qreal>(1.0, r.width() / 10)));
    p.setBrush(Qt::NoBrush);
    p.drawArc(r, 30 * 16, 120 * 16);
    p.drawArc(r, 210 * 16, 120 * 16);
}

// The body starts 20% down. The lid covers the top 30%, is drawn afterwards so it overlaps the
// body's upper edge, and is 20% lighter.
void Package(QPainter& p, const QRectF& r, const QColor& c)
{
    p.setPen(Pen(QColor(90, 60, 20), 0.8));
    p.setBrush(c);
    p.drawRect(r.adjusted(0, r.height() * 0.2, 0, 0));
    p.setBrush(c.lighter(120));
    p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.3));
}

// The frame every glyph shares: a folder for a type, a page with a folded corner for an item.
QImage Draw(const Glyph& g, int side)
{
    // The image is filled with 0 so that everything outside the frame is fully transparent. Keyed
    // turns those pixels into the key colour, and AsLoaded turns the key colour back into
    // transparency.
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Frame coordinates live in a 16-unit square and this scale maps it onto any side. At 16 the
    // half-unit outlines with one-unit pens each cover exactly one pixel; at 32 every unit becomes
    // two pixels.
    p.scale(side / 16.0, side / 16.0);
    if (g.Type) {
        QPainterPath folder;
        // The folder's outline has a tab rising 1.5 units on the left. The body runs from 4.5 to
        // 14.5 down and from 0.5 to 15.5 across.
        folder.moveTo(0.5, 3);
        folder.lineTo(5.5, 3);
        folder.lineTo(7, 4.5);
        folder.lineTo(15.5, 4.5);
        folder.lineTo(15.5, 14.5);
        folder.lineTo(0.5, 14.5);
        folder.closeSubpath();
        p.setPen(Pen(QColor(150, 110, 20), 1));
        p.setBrush(QColor(245, 200, 80));
        p.drawPath(folder);
        // The symbol sits in the lower right of the folder body, x 5 to 14.5 and y 6.5 to 14, so
        // the folder's left side and tab stay visible.
        g.Draw(p, QRectF(5, 6.5, 9.5, 7.5));
    } else {
        // The page's top right corner is cut from (10.5, 0.5) to (13.5, 3.5). The two lines drawn
        // next form the fold's inner edges.
        QPainterPath page;
        page.moveTo(2.5, 0.5);
        page.lineTo(10.5, 0.5);
        page.lineTo(13.5, 3.5);
        page.lineTo(13.5, 15.5);
        page.lineTo(2.5, 15.5);
        page.closeSubpath();
        p.setPen(Pen(QColor(90, 90, 90), 1));
        p.setBrush(Qt::white);
        p.drawPath(page);
        p.drawLine(QPointF(10.5, 0.5), QPointF(10.5, 3.5));
        p.drawLine(QPointF(10.5, 3.5), QPointF(13.5, 3.5));
        // The symbol area starts just below the fold and keeps a one-unit margin inside the page
        // edges.
        g.Draw(p, QRectF(3.5, 4.5, 9, 10));
    }
    return image;
}

// Uses the same transparent canvas and 16-unit scale as Draw, but with no frame. Callers that draw
// a 32-pixel cursor in pixel coordinates scale by 0.5 first to cancel the factor of 2.
QImage DrawPlain(const std::function<void(QPainter&)>& draw, int side)
{
    QImage image(side, side, QImage::Format_ARGB32);
    image.fill(0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 16.0, side / 16.0);
    draw(p);
    return image;
}

// The small bitmaps of the object inspector and its property editors, in their own sizes. Font-type
// glyphs are keyed bitmaps (transparent by their bottom-left pixel); the others carry alpha.
struct DesignGlyph
{
    QString Name;
    // Both the width and the height of the written bitmap in pixels. Main paints these glyphs
    // without any scale, so Draw works directly in these pixels.
    int Side;
    // Marks the glyphs written as 24-bit BMP through Keyed; the rest are written as PNG with
    // alpha.
    bool Keyed;
    std::function<void(QPainter&)> Draw; // in pixels of the glyph
};

// These glyphs are painted at their own side with no frame. Main centres each one in a 16-pixel
// cell for the contact sheet.
std::vector<DesignGlyph> DesignGlyphs()
{
    // Draws two letters: the first in the back colour, shifted up and left, then the last in the
    // front colour, 2.5 right and 2 down, so the second overlaps the first. With "TT" both letters
    // are T.
    const auto letters = [](const QString& text, const QColor& back, const QColor& front, bool bar) {
        return [=](QPainter& p) {
            QFont f(QStringLiteral("DejaVu Sans"));
            f.setPixelSize(10);
            f.setBold(true);
            p.setFont(f);
            p.setPen(back);
            p.drawText(QRectF(0, -1, 10, 11), Qt::AlignCenter, text.left(1));
            p.setPen(front);
            p.drawText(QRectF(2.5, 1, 10, 11), Qt::AlignCenter, text.right(1));
            if (bar) {
                p.setPen(Qt::NoPen);
                p.setBrush(front);
                // The bar for the fixed-pitch variants runs along y 10.5 to 12 across ten pixels,
                // inside the 12-pixel glyph.
                p.drawRect(QRectF(1, 10.5, 10, 1.5));
            }
        };
    };
    // Antialiasing is off so the one-pixel lines fall on whole pixels. drawRect(0, 0, 8, 8) with a
    // one-pixel pen covers pixels 0 through 8, which is why these glyphs have side 9.
    const auto box = [](bool plus) {
        return [=](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing, false);
            p.setPen(QColor(128, 128, 128));
            p.setBrush(Qt::white);
            p.drawRect(0, 0, 8, 8);
            p.setPen(Qt::black);
            // The minus lies on row 4, the middle of 0..8. The plus adds column 4, and both lines
            // run from 2 to 6, leaving one blank pixel inside the border on each side.
            p.drawLine(2, 4, 6, 4);
            if (plus)
                p.drawLine(4, 2, 4, 6);
        };
    };
    return {
        {QStringLiteral("DESIGN_FONT_DEVICE"), 12, true, [](QPainter& p) {
             p.setPen(Pen(QColor(40, 40, 40), 1));
             p.setBrush(QColor(200, 200, 200));
             p.drawRect(QRectF(1.5, 4.5, 9, 5));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(3.5, 1.5, 5, 3));
             p.drawRect(QRectF(3.5, 8.5, 5, 2.5));
         }},
        {QStringLiteral("DESIGN_FONT_FIXEDPITCH"), 12, true, letters(QStringLiteral("FF"), QColor(110, 110, 110), QColor(30, 30, 30), true)},
        {QStringLiteral("DESIGN_FONT_TRUETYPE"), 12, true, letters(QStringLiteral("TT"), QColor(120, 120, 120), QColor(20, 20, 160), false)},
        {QStringLiteral("DESIGN_FONT_TRUETYPEFIXED"), 12, true, letters(QStringLiteral("TT"), QColor(120, 120, 120), QColor(20, 20, 160), true)},
        {QStringLiteral("DESIGN_EDIT_ELIPSIS"), 8, false, [](QPainter& p) {
             p.setRenderHint(QPainter::Antialiasing, false);
             p.setPen(Qt::NoPen);
             p.setBrush(Qt::black);
             for (int x : {0, 3, 6})
                 p.drawRect(x, 5, 2, 2);
         }},
        {QStringLiteral("DESIGN_PROP_EXPAND"), 9, false, box(true)},
        {QStringLiteral("DESIGN_PROP_COLLAPSE"), 9, false, box(false)},
    };
}

// The 16-pixel tool bar pictures of the dialog editor and the edit commands, drawn on a transparent
// ground. Outlines sit on half pixels so that they stay one crisp pixel wide.
struct ToolGlyph
{
    QString Name;
    std::function<void(QPainter&)> Draw; // in pixels of the glyph
};

// Draws a filled rectangle with a one-unit outline. Callers pass rectangles on half units so that
// the outline covers whole pixels.
void Box(QPainter& p, const QRectF& r, const QColor& fill, const QColor& line)
{
    p.setPen(Pen(line, 1));
    p.setBrush(fill);
    p.drawRect(r);
}

// A page with a folded corner and a few lines of text.
// A small open menu: a panel with a title band and Lines entries.
void MenuPanel(QPainter& p, const QRectF& r, int Lines)
{
    p.setPen(Pen(QColor(90, 90, 100), 1));
    p.setBrush(Qt::white);
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    // The title band is inset half a unit so it sits inside the outline, and it is 2.5 units high.
    p.setBrush(QColor(70, 130, 220));
    p.drawRect(QRectF(r.left() + 0.5, r.top() + 0.5, r.width() - 1, 2.5));
    p.setBrush(QColor(120, 120, 130));
    // Entries start 4.5 below the top and step down 3 units. For top 0.5 and three entries they
    // sit at y 5, 8 and 11, each one unit high, inside a panel that ends at 14.5.
    for (int i = 0; i < Lines; ++i)
        p.drawRect(QRectF(r.left() + 2, r.top() + 4.5 + i * 3, r.width() - 4, 1));
}

// A green plus centred on c.
void Plus(QPainter& p, QPointF c)
{
    // The dark strokes are 4.2 wide and the bright strokes on the same lines are 2 wide, leaving a
    // dark rim of 1.1 on each side. Square caps extend each arm by half the pen width, so the dark
    // cross reaches 2.6 + 2.1 = 4.7 units from c.
    p.setPen(QPen(QColor(20, 110, 30), 4.2, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(c - QPointF(2.6, 0), c + QPointF(2.6, 0));
    p.drawLine(c - QPointF(0, 2.6), c + QPointF(0, 2.6));
    p.setPen(QPen(QColor(60, 190, 70), 2, Qt::SolidLine, Qt::SquareCap));
    p.drawLine(c - QPointF(2.6, 0), c + QPointF(2.6, 0));
    p.drawLine(c - QPointF(0, 2.6), c + QPointF(0, 2.6));
}

// Draws a page whose top right corner is cut 2.5 units diagonally, then adds pale text lines.
void Page(QPainter& p, const QRectF& r)
{
    QPainterPath page;
    page.moveTo(r.topLeft());
    page.lineTo(r.right() - 2.5, r.top());
    page.lineTo(r.right(), r.top() + 2.5);
    page.lineTo(r.bottomRight());
    page.lineTo(r.bottomLeft());
    page.closeSubpath();
    p.setPen(Pen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawPath(page);
    p.setPen(QPen(QColor(130, 150, 190), 1));
    // Lines start 3 units below the top and repeat every 2 units while they stay more than one
    // unit above the bottom. For r = (1.5, 0.5, 8, 10) that gives y 3.5, 5.5 and 7.5; 9.5 fails y
    // < 9.5.
    for (qreal y = r.top() + 3; y < r.bottom() - 1; y += 2)
        p.drawLine(QPointF(r.left() + 2, y), QPointF(r.right() - 2, y));
}

// A curved arrow turning back to the left, the undo sign; the redo sign is its mirror image.
// A selection outline: white under black dashes, readable on any background.
void Ants(QPainter& p, const QRectF& r)
{
    // The white pass goes first so that the gaps of the dashed pass show white. Qt reads the {2,
    // 2} dash pattern in pen widths, so with a one-unit pen each dash and each gap is 2 units.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(r);
    QPen dashes(QColor(30, 30, 30), 1, Qt::CustomDashLine);
    dashes.setDashPattern({2, 2});
    p.setPen(dashes);
    p.drawRect(r);
}

// The shaft curves from the lower right (12.5, 13.5) up to (9, 5.5) and runs straight left to x 5.
// That end lies inside the triangular head, whose base is at x 5.8 and tip at (1, 5.5), so the
// flat cap hides under the head.
void TurnArrow(QPainter& p, const QColor& c)
{
    QPainterPath bend;
    bend.moveTo(12.5, 13.5);
    bend.cubicTo(15.5, 10, 14, 5.5, 9, 5.5);
    bend.lineTo(5, 5.5);
    p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(bend);
    p.setPen(Pen(c, 0.8));
    p.setBrush(c);
    p.drawPolygon(QPolygonF({QPointF(1, 5.5), QPointF(5.8, 1.2), QPointF(5.8, 9.8)}));
}

std::vector<ToolGlyph> ToolGlyphs()
{
    const QColor ink(60, 60, 60);
    const QColor blue(70, 130, 220);
    const QColor blueLine(30, 70, 150);
    const QColor grey(215, 215, 215);
    const QColor greyLine(120, 120, 120);
    // Captures the colours by value because the lambdas it returns are stored in the vector and
    // run after ToolGlyphs has returned.
    const auto overlap = [=](bool front) {
        return [=](QPainter& p) {
            // The highlighted box is the one on top for "front", the covered one for "back".
            Box(p, QRectF(1.5, 1.5, 8, 8), front ? grey : blue, front ? greyLine : blueLine);
            Box(p, QRectF(6.5, 6.5, 8, 8), front ? blue : Qt::white, front ? blueLine : greyLine);
        };
    };
    // For the mirrored case the transform maps x to 16 − x. Redo is then the undo arrow flipped
    // about the glyph's centre line x = 8, with its head at the right.
    const auto undo = [](bool mirrored) {
        return [=](QPainter& p) {
            if (mirrored) {
                p.translate(16, 0);
                p.scale(-1, 1);
            }
            TurnArrow(p, QColor(30, 90, 190));
        };
    };
    return {
        {QStringLiteral("DLGEDIT_LOCK"), [](QPainter& p) {
             p.setPen(QPen(QColor(110, 110, 120), 1.8, Qt::SolidLine, Qt::FlatCap));
             p.setBrush(Qt::NoBrush);
             QPainterPath shackle;
             shackle.moveTo(4.9, 8);
             shackle.lineTo(4.9, 5);
             // arcTo starts at 180 degrees (the left point) and sweeps −180, giving the upper half
             // of the ellipse. The arch therefore joins the left leg at y 5 and comes down to the
             // right leg.
             shackle.arcTo(QRectF(4.9, 1.1, 6.2, 7.8), 180, -180);
             shackle.lineTo(11.1, 8);
             p.drawPath(shackle);
             p.setPen(Pen(QColor(130, 90, 0), 1));
             p.setBrush(QColor(240, 195, 50));
             // The body is drawn after the shackle so that it covers the shackle's leg ends, which
             // reach y 8, below the body's top at 7.5.
             p.drawRoundedRect(QRectF(2.5, 7.5, 11, 7), 1, 1);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(90, 60, 0));
             // The keyhole is a small disc plus a slot below it, both in the dark body colour.
             p.drawEllipse(QPointF(8, 10.3), 1.2, 1.2);
             p.drawRect(QRectF(7.5, 10.5, 1, 2.5));
         }},
        {QStringLiteral("DLGEDIT_GRID"), [](QPainter& p) {
             // With antialiasing off, drawRect(1, 1, 13, 13) covers pixels 1 to 14. The dots are
             // 2×2 at 3, 7 and 11 on both axes, giving a 3×3 grid.
             p.setRenderHint(QPainter::Antialiasing, false);
             p.setPen(QColor(150, 150, 150));
             p.setBrush(Qt::white);
             p.drawRect(1, 1, 13, 13);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(40, 60, 120));
             for (int y = 3; y < 12; y += 4)
                 for (int x = 3; x < 12; x += 4)
                     p.drawRect(x, y, 2, 2);
         }},
        {QStringLiteral("DLGEDIT_SNAP"), [](QPainter& p) {
             // A magnet pulling towards a row of grid dots.
             p.setPen(Qt::NoPen);
             // The dots sit at x 1, 5, 9 and 13, each two pixels wide, on the bottom rows 14 and
             // 15.
             p.setBrush(QColor(40, 60, 120));
             for (int x = 1; x < 16; x += 4)
                 p.drawRect(QRectF(x, 14, 2, 2));
             QPainterPath horseshoe;
             horseshoe.moveTo(2.5, 11);
             horseshoe.lineTo(2.5, 6.5);
             horseshoe.arcTo(QRectF(2.5, 1, 11, 11), 180, -180);
             horseshoe.lineTo(13.5, 11);
             // The same horseshoe is stroked twice, first 4.4 wide in dark red, then 2.4 wide in
             // bright red, which leaves a one-unit dark edge on each side.
             p.setPen(QPen(QColor(120, 20, 20), 4.4, Qt::SolidLine, Qt::FlatCap));
             p.setBrush(Qt::NoBrush);
             p.drawPath(horseshoe);
             p.setPen(QPen(QColor(215, 45, 40), 2.4, Qt::SolidLine, Qt::FlatCap));
             p.drawPath(horseshoe);
             p.setPen(Pen(QColor(90, 90, 100), 1));
             p.setBrush(QColor(220, 220, 230));
             // The two pole pieces are drawn last so they cover the horseshoe's leg ends at y 11.
             p.drawRect(QRectF(0.5, 9.5, 4, 2.5));
             p.drawRect(QRectF(11.5, 9.5, 4, 2.5));
         }},
        {QStringLiteral("DLGEDIT_SELECTALL"), [=](QPainter& p) {
             // The dashed frame is drawn with antialiasing off; drawRect(0, 0, 15, 15) marks all
             // 16 pixels around the two blue boxes.
             Box(p, QRectF(3.5, 3.5, 5, 4), blue, blueLine);
             Box(p, QRectF(7.5, 9.5, 5, 3), blue, blueLine);
             p.setRenderHint(QPainter::Antialiasing, false);
             QPen dash(QColor(30, 30, 30), 1);
             dash.setDashPattern({2, 2});
             p.setPen(dash);
             p.setBrush(Qt::NoBrush);
             p.drawRect(0, 0, 15, 15);
         }},
        {QStringLiteral("DLGEDIT_FRONT"), overlap(true)},
        {QStringLiteral("DLGEDIT_BACK"), overlap(false)},
        {QStringLiteral("DLGEDIT_ALIGN"), [=](QPainter& p) {
             // All three bars share the left edge 3.5, and the vertical line at 1.5 stands for the
             // common edge they are aligned to.
             Box(p, QRectF(3.5, 1.5, 11, 3), blue, blueLine);
             Box(p, QRectF(3.5, 6.5, 6, 3), blue, blueLine);
             Box(p, QRectF(3.5, 11.5, 9, 3), blue, blueLine);
             p.setPen(Pen(ink, 1));
             p.drawLine(QPointF(1.5, 0.5), QPointF(1.5, 15.5));
         }},
        {QStringLiteral("DLGEDIT_SELECT"), [](QPainter& p) {
             // The mouse arrow pixel by pixel: drawn as a shape it blurs at this size.
             static const char* const rows[] = {
                 "B", "BB", "BWB", "BWWB", "BWWWB", "BWWWWB", "BWWWWWB", "BWWWWWWB", "BWWWWWWWB", "BWWWWWBBBB",
                 "BWWBWWB", "BWB BWWB", "BB  BWWB", "B    BWWB", "     BWWB", "      BB",
             };
             // Each row string is read up to its terminating NUL, so rows may be shorter than 16.
             // 'B' paints black, 'W' white, and a space leaves the pixel transparent; the shape is
             // shifted 3 pixels right.
             for (int y = 0; y < 16; ++y)
                 for (int x = 0; rows[y][x]; ++x)
                     if (rows[y][x] != ' ')
                         p.fillRect(QRect(3 + x, y, 1, 1), rows[y][x] == 'B' ? Qt::black : Qt::white);
         }},
        {QStringLiteral("DLGEDIT_DESIGN"), [](QPainter& p) {
             // The window is drawn with antialiasing off so its edges are crisp. Antialiasing is
             // switched back on before the pencil, whose slanted edges need it.
             p.setRenderHint(QPainter::Antialiasing, false);
             p.setPen(QColor(50, 50, 50));
             p.setBrush(QColor(240, 240, 240));
             p.drawRect(0, 1, 12, 11);
             p.fillRect(QRect(1, 2, 11, 3), QColor(40, 90, 200));
             p.setPen(QColor(110, 110, 110));
             p.setBrush(QColor(210, 210, 210));
             p.drawRect(2, 8, 5, 2);
             p.setRenderHint(QPainter::Antialiasing);
             // A pencil across the lower right corner.
             QPainterPath pencil;
             // The pencil body is a slanted box from the tip at (8.2, 14.6) up to the right edge.
             // The dark triangle drawn after it marks the point at that same corner.
             pencil.moveTo(8.2, 14.6);
             pencil.lineTo(8.9, 11.9);
             pencil.lineTo(14.4, 6.4);
             pencil.lineTo(15.9, 7.9);
             pencil.lineTo(10.4, 13.4);
             pencil.closeSubpath();
             p.setPen(Pen(QColor(110, 70, 10), 0.9));
             p.setBrush(QColor(250, 200, 60));
             p.drawPath(pencil);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(40, 40, 40));
             p.drawPolygon(QPolygonF({QPointF(8.2, 14.6), QPointF(8.5, 13.3), QPointF(9.5, 14.3)}));
         }},
        {QStringLiteral("EDIT_CUT"), [](QPainter& p) {
             // Two blades cross, and their lower ends meet the red handle rings at y 12.2. The
             // small dark dot at (8, 7.1) is the pivot where the blades cross.
             p.setPen(QPen(QColor(80, 80, 90), 1.5, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(5.2, 9.5), QPointF(11, 1));
             p.drawLine(QPointF(10.8, 9.5), QPointF(5, 1));
             p.setPen(Pen(QColor(190, 30, 30), 1.5));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(4.3, 12.2), 2.5, 2.5);
             p.drawEllipse(QPointF(11.7, 12.2), 2.5, 2.5);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(60, 60, 60));
             p.drawEllipse(QPointF(8, 7.1), 0.9, 0.9);
         }},
        {QStringLiteral("EDIT_COPY"), [](QPainter& p) {
             // The second page is 5 units right and down from the first and is drawn after it, so
             // it covers the first page's lower right.
             Page(p, QRectF(1.5, 0.5, 8, 10));
             Page(p, QRectF(6.5, 5.5, 8, 10));
         }},
        {QStringLiteral("EDIT_PASTE"), [](QPainter& p) {
             // A board, a clip on its top edge, then a page over the board's lower right.
             p.setPen(Pen(QColor(110, 70, 20), 1));
             p.setBrush(QColor(200, 150, 80));
             p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12), 1, 1);
             p.setPen(Pen(QColor(70, 70, 80), 1));
             p.setBrush(QColor(200, 200, 210));
             p.drawRect(QRectF(4.5, 1.5, 4, 2));
             Page(p, QRectF(6.5, 6.5, 8, 9));
         }},
        {QStringLiteral("EDIT_DELETE"), [](QPainter& p) {
             // A dark 4-wide X first, then a bright 2.2-wide X on the same lines; round caps round
             // off the ends of both.
             p.setPen(QPen(QColor(140, 10, 10), 4, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
             p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
             p.setPen(QPen(QColor(230, 40, 35), 2.2, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(3.5, 3.5), QPointF(12.5, 12.5));
             p.drawLine(QPointF(12.5, 3.5), QPointF(3.5, 12.5));
         }},
        {QStringLiteral("EDIT_UNDO"), undo(false)},
        {QStringLiteral("EDIT_REDO"), undo(true)},
        // The menu editor's context menu: a menu with an entry added, an entry deleted, a sub-menu added.
        {QStringLiteral("MENU_ADD_ITEM"), [](QPainter& p) {
             // Draws a three-entry menu panel with a green plus over its lower right corner.
             MenuPanel(p, QRectF(0.5, 0.5, 11, 14), 3);
             Plus(p, QPointF(12, 11.5));
         }},
        {QStringLiteral("MENU_DELETE_ITEM"), [](QPainter& p) {
             MenuPanel(p, QRectF(0.5, 0.5, 11, 14), 3);
             p.setPen(QPen(QColor(200, 30, 30), 2, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(9.5, 8.5), QPointF(14.5, 13.5));
             p.drawLine(QPointF(14.5, 8.5), QPointF(9.5, 13.5));
         }},
        {QStringLiteral("MENU_ADD_SUBMENU"), [](QPainter& p) {
             // A second, smaller panel overlaps the first one's lower right. The dark triangle at
             // x 4.5 to 6 points from an entry of the first panel towards it.
             MenuPanel(p, QRectF(0.5, 0.5, 9, 12), 3);
             MenuPanel(p, QRectF(6.5, 5.5, 9, 10), 2);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(40, 40, 40));
             p.drawPolygon(QPolygonF({QPointF(4.5, 5), QPointF(6, 6.5), QPointF(4.5, 8)}));
         }},
    };
}

std::vector<Glyph> Glyphs()
{
    // Builds a label band 5.5 units high, centred vertically in the symbol area. For a page (area
    // 3.5, 4.5, 9×10, centre y 9.5) the band runs from y 6.75 to 12.25.
    const auto tag = [](const char* text, QColor c) {
        return [t = QString::fromLatin1(text), c](QPainter& p, const QRectF& r) {
            Tag(p, QRectF(r.left(), r.center().y() - 2.75, r.width(), 5.5), t, c);
        };
    };
    // The first key is 62% of the width. The second is shifted 38% right, one unit shorter at top
    // and bottom, and drawn later so it overlaps the first.
    const Symbol accel = [](QPainter& p, const QRectF& r) {
        const QRectF key(r.left(), r.top() + 1, r.width() * 0.62, r.height() - 2);
        p.setPen(Pen(QColor(60, 60, 60), 0.8));
        p.setBrush(QColor(230, 230, 230));
        p.drawRoundedRect(key, 1.5, 1.5);
        p.drawRoundedRect(key.translated(r.width() * 0.38, 0).adjusted(0, 1, 0, -1), 1.5, 1.5);
    };
    // The arrow's tip is a quarter of the way across the area, and its length is 90% of the area's
    // height.
    const Symbol cursor = [](QPainter& p, const QRectF& r) { Arrow(p, r.topLeft() + QPointF(r.width() * 0.25, 0), r.height() * 0.9); };
    const Symbol anicursor = [](QPainter& p, const QRectF& r) {
        Motion(p, r, QColor(30, 120, 220));
        Arrow(p, r.topLeft() + QPointF(r.width() * 0.35, r.height() * 0.15), r.height() * 0.7);
    };
    // The picture is a square 85% of the area's shorter side, centred. The animated-icon variant
    // uses 55% so that the motion arcs fit around it.
    const Symbol icon = [](QPainter& p, const QRectF& r) {
        const qreal s = std::min(r.width(), r.height()) * 0.85;
        Picture(p, QRectF(r.center() - QPointF(s / 2, s / 2), QSizeF(s, s)), QColor(120, 190, 250));
    };
    const Symbol aniicon = [](QPainter& p, const QRectF& r) {
        Motion(p, r, QColor(30, 120, 220));
        const qreal s = std::min(r.width(), r.height()) * 0.55;
        Picture(p, QRectF(r.center() - QPointF(s / 2, s / 2), QSizeF(s, s)), QColor(120, 190, 250));
    };
    const Symbol bitmap = [](QPainter& p, const QRectF& r) { Picture(p, r.adjusted(0, 1, 0, -1), QColor(120, 190, 250)); };
    // A bitmap picture in a paler sky with translucent white verticals every 2 units across it.
    const Symbol dib = [](QPainter& p, const QRectF& r) {
        Picture(p, r.adjusted(0, 1, 0, -1), QColor(170, 210, 250));
        p.setPen(Pen(QColor(255, 255, 255, 150), 0.4));
        for (qreal x = r.left() + 2; x < r.right(); x += 2)
            p.drawLine(QPointF(x, r.top() + 1), QPointF(x, r.bottom() - 1));
    };
    // The button at the lower right is 38% of the width, placed 45% in from the right and 32% up
    // from the bottom.
    const Symbol dialog = [](QPainter& p, const QRectF& r) {
        Window(p, r.adjusted(0, 0.5, 0, -0.5), QColor(40, 90, 200));
        p.setPen(Pen(QColor(80, 80, 80), 0.6));
        p.setBrush(QColor(210, 210, 210));
        p.drawRect(QRectF(r.right() - r.width() * 0.45, r.bottom() - r.height() * 0.32, r.width() * 0.38, r.height() * 0.22));
    };
    const Symbol form = [](QPainter& p, const QRectF& r) {
        Window(p, r.adjusted(0, 0.5, 0, -0.5), QColor(200, 60, 40));
        p.setPen(Pen(QColor(120, 120, 120), 0.8));
        p.setBrush(Qt::white);
        p.drawRect(QRectF(r.left() + 1.5, r.top() + r.height() * 0.4, r.width() - 3, r.height() * 0.18));
        p.drawRect(QRectF(r.left() + 1.5, r.top() + r.height() * 0.68, r.width() - 3, r.height() * 0.18));
    };
    // The letter's pixel size is 115% of the area's height. The text rectangle is widened so the
    // glyph is not clipped.
    const Symbol font = [](QPainter& p, const QRectF& r) {
        QFont f(QStringLiteral("DejaVu Serif"));
        f.setPixelSize(int(r.height() * 1.15));
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(40, 40, 140));
        p.drawText(r.adjusted(-1, -2, 1, 1), Qt::AlignCenter, QStringLiteral("A"));
    };
    // A cell is dark when (row·5 + col·3) mod 4 is 0, so only (0, 0), (1, 1) and (2, 2) are dark,
    // a diagonal. For row 1: 5 + 3·col is divisible by 4 only at col 1.
    const Symbol binary = [](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 4; ++col) {
                p.setBrush((row * 5 + col * 3) % 4 == 0 ? QColor(40, 40, 40) : QColor(130, 130, 130));
                p.drawRect(QRectF(r.left() + col * r.width() / 4 + 0.3, r.top() + row * r.height() / 3 + 0.5,
                                  r.width() / 4 - 0.8, r.height() / 3 - 1.2));
            }
    };
    // The menu bar takes the top 28% of the area. The drop-down below it is 70% wide and holds
    // three lines.
    const Symbol menu = [](QPainter& p, const QRectF& r) {
        p.setPen(Pen(QColor(60, 60, 60), 0.7));
        p.setBrush(QColor(200, 220, 245));
        p.drawRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.28));
        p.setBrush(Qt::white);
        const QRectF drop(r.left() + 1, r.top() + r.height() * 0.28, r.width() * 0.7, r.height() * 0.72);
        p.drawRect(drop);
        Lines(p, drop.adjusted(1.2, 0.8, -1.2, -0.8), 3, QColor(60, 60, 60));
    };
    // The rounded bubble and its tail are separate subpaths that overlap. simplified() merges them
    // into one outline, so the border where the tail joins the bubble is not stroked.
    const Symbol message = [](QPainter& p, const QRectF& r) {
        QPainterPath bubble;
        bubble.addRoundedRect(QRectF(r.left(), r.top(), r.width(), r.height() * 0.72), 2, 2);
        bubble.moveTo(r.left() + 2, r.top() + r.height() * 0.6);
        bubble.lineTo(r.left() + 1.5, r.bottom());
        bubble.lineTo(r.left() + 5, r.top() + r.height() * 0.65);
        p.setPen(Pen(QColor(40, 110, 40), 0.8));
        p.setBrush(QColor(200, 240, 190));
        p.drawPath(bubble.simplified());
        Lines(p, QRectF(r.left() + 1.5, r.top() + 1.2, r.width() - 3, r.height() * 0.45), 2, QColor(40, 110, 40));
    };
    // A dark chip inset 1.5 units, with three pin lines on each side, each centred in a third of
    // the chip's height.
    const Symbol module = [](QPainter& p, const QRectF& r) {
        p.setPen(Pen(QColor(60, 60, 60), 0.7));
        p.setBrush(QColor(70, 70, 80));
        const QRectF chip = r.adjusted(1.5, 1.5, -1.5, -1.5);
        p.drawRect(chip);
        p.setPen(Pen(QColor(150, 150, 150), 0.7));
        for (int i = 0; i < 3; ++i) {
            const qreal y = chip.top() + (i + 0.5) * chip.height() / 3;
            p.drawLine(QPointF(r.left(), y), QPointF(chip.left(), y));
            p.drawLine(QPointF(chip.right(), y), QPointF(r.right(), y));
        }
    };
    const Symbol strings = [](QPainter& p, const QRectF& r) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(int(r.height() * 0.8));
        p.setFont(f);
        p.setPen(QColor(20, 20, 20));
        p.drawText(r.adjusted(-1, -1, 1, 1), Qt::AlignCenter, QStringLiteral("ab"));
    };
    const Symbol symbols = [](QPainter& p, const QRectF& r) {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(int(r.height() * 1.05));
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(120, 40, 140));
        p.drawText(r.adjusted(-1, -1, 1, 1), Qt::AlignCenter, QStringLiteral("#"));
    };
    // Three squares of side r.width()/3, each inset by 0.3, sit side by side on the area's
    // vertical centre.
    const Symbol toolbar = [](QPainter& p, const QRectF& r) {
        p.setPen(Pen(QColor(90, 90, 90), 0.6));
        const QColor colours[] = {QColor(220, 60, 60), QColor(60, 160, 60), QColor(60, 90, 220)};
        const qreal w = r.width() / 3;
        for (int i = 0; i < 3; ++i) {
            p.setBrush(colours[i]);
            p.drawRect(QRectF(r.left() + i * w + 0.3, r.center().y() - w / 2, w - 0.6, w - 0.6));
        }
    };
    // A book inset one unit on each side, with white page edges along the bottom and a gold line
    // near the top of the cover.
    const Symbol typelib = [](QPainter& p, const QRectF& r) {
        p.setPen(Pen(QColor(70, 40, 20), 0.8));
        p.setBrush(QColor(170, 70, 50));
        const QRectF book = r.adjusted(1, 0, -1, 0);
        p.drawRect(book);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(book.left() + 1.5, book.bottom() - 1.8, book.width() - 1.5, 1.8));
        p.setPen(Pen(QColor(250, 220, 120), 0.8));
        p.drawLine(QPointF(book.left() + 2.5, book.top() + 2), QPointF(book.right() - 1, book.top() + 2));
    };
    const Symbol version = [](QPainter& p, const QRectF& r) {
        p.setPen(Pen(QColor(30, 90, 160), 0.8));
        p.setBrush(QColor(200, 225, 250));
        p.drawEllipse(r.center(), r.height() * 0.48, r.height() * 0.48);
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(int(r.height() * 0.75));
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(30, 90, 160));
        p.drawText(r.adjusted(-1, -1, 1, 1), Qt::AlignCenter, QStringLiteral("V"));
    };
    // A blue disc with a white dot a quarter of the height above the centre and a white bar from
    // just above the centre downwards.
    const Symbol info = [](QPainter& p, const QRectF& r) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(30, 100, 200));
        p.drawEllipse(r.center(), r.height() * 0.5, r.height() * 0.5);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(r.center().x(), r.center().y() - r.height() * 0.25), r.height() * 0.09, r.height() * 0.09);
        p.drawRect(QRectF(r.center().x() - r.height() * 0.08, r.center().y() - r.height() * 0.08, r.height() * 0.16, r.height() * 0.38));
    };
    // Three check marks down the left, each in a third of the height, with text lines to their
    // right starting 4 units in.
    const Symbol manifest = [](QPainter& p, const QRectF& r) {
        p.setPen(Pen(QColor(30, 120, 30), 1.2));
        p.setBrush(Qt::NoBrush);
        for (int i = 0; i < 3; ++i) {
            const qreal y = r.top() + (i + 0.5) * r.height() / 3;
            p.drawPolyline(QPolygonF({QPointF(r.left(), y), QPointF(r.left() + 1.2, y + 1), QPointF(r.left() + 3, y - 1.2)}));
        }
        Lines(p, QRectF(r.left() + 4, r.top(), r.width() - 4, r.height()), 3, QColor(80, 80, 80));
    };
    // Two angle brackets at the left and right edges with a short slanted stroke between them, all
    // on the area's vertical centre.
    const Symbol html = [](QPainter& p, const QRectF& r) {
        p.setPen(Pen(QColor(200, 80, 20), 1.1));
        p.setBrush(Qt::NoBrush);
        const qreal cy = r.center().y();
        p.drawPolyline(QPolygonF({QPointF(r.left() + 2.5, cy - 2.5), QPointF(r.left(), cy), QPointF(r.left() + 2.5, cy + 2.5)}));
        p.drawPolyline(QPolygonF({QPointF(r.right() - 2.5, cy - 2.5), QPointF(r.right(), cy), QPointF(r.right() - 2.5, cy + 2.5)}));
        p.drawLine(QPointF(r.center().x() + 1, cy - 3), QPointF(r.center().x() - 1, cy + 3));
    };
    // A gold block in the lower half with an arch over it; the arc from 0 to 180·16 is the upper
    // half of its ellipse.
    const Symbol seal = [](QPainter& p, const QRectF& r) {
        p.setPen(Pen(QColor(120, 90, 0), 0.8));
        p.setBrush(QColor(230, 190, 40));
        p.drawRoundedRect(QRectF(r.left() + 1, r.center().y() - 0.5, r.width() - 2, r.height() * 0.5), 1, 1);
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(r.left() + 2.5, r.top() + 0.5, r.width() - 5, r.height() * 0.8), 0, 180 * 16);
    };
    // Captures the info symbol by value and redraws it in a 4.5-unit square at the package's lower
    // right.
    const Symbol packageInfo = [info](QPainter& p, const QRectF& r) {
        Package(p, r, QColor(200, 160, 100));
        info(p, QRectF(r.right() - 4.5, r.bottom() - 4.5, 4.5, 4.5));
    };
    const Symbol packageOptions = [](QPainter& p, const QRectF& r) {
        Package(p, r, QColor(200, 160, 100));
        p.setPen(Pen(QColor(30, 120, 30), 1.2));
        p.drawPolyline(QPolygonF({QPointF(r.left() + 2, r.center().y() + 1), QPointF(r.center().x() - 0.5, r.bottom() - 1),
                                  QPointF(r.right() - 1.5, r.top() + 3.5)}));
    };
    const Symbol packageDescription = [](QPainter& p, const QRectF& r) {
        Package(p, r, QColor(200, 160, 100));
        Lines(p, QRectF(r.left() + 1.5, r.top() + r.height() * 0.42, r.width() - 3, r.height() * 0.5), 2, QColor(90, 60, 20));
    };

    // The film strip covers 76% of the height, and the blue picture inside it leaves 2 units top
    // and bottom for the holes.
    const Symbol video = [](QPainter& p, const QRectF& r) {
        // A strip of film: dark frame with sprocket holes and a light picture.
        const QRectF strip(r.left(), r.top() + r.height() * 0.12, r.width(), r.height() * 0.76);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(50, 50, 60));
        p.drawRect(strip);
        p.setBrush(QColor(230, 230, 230));
        for (int i = 0; i < 4; ++i) {
            // Four holes are spaced evenly across the strip, less 0.6 at each end. Each hole is
            // 1.2 wide and appears once near the top and once near the bottom.
            const qreal x = strip.left() + 0.6 + i * (strip.width() - 1.2) / 4;
            p.drawRect(QRectF(x, strip.top() + 0.4, 1.2, 1));
            p.drawRect(QRectF(x, strip.bottom() - 1.4, 1.2, 1));
        }
        p.setBrush(QColor(90, 160, 230));
        p.drawRect(QRectF(strip.left() + 1.2, strip.top() + 2, strip.width() - 2.4, strip.height() - 4));
    };
    const Symbol audio = [](QPainter& p, const QRectF& r) {
        // A pair of quavers.
        const QColor ink(40, 70, 150);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        p.drawEllipse(QRectF(r.left(), r.bottom() - r.height() * 0.3, r.width() * 0.4, r.height() * 0.3));
        p.drawEllipse(QRectF(r.right() - r.width() * 0.4, r.bottom() - r.height() * 0.4, r.width() * 0.4, r.height() * 0.3));
        p.setPen(Pen(ink, 1.1));
        // x1 is the left note's stem, 38% across; x2 is the right note's stem, half a unit inside
        // the right edge. The thicker beam at the end joins their tops.
        const qreal x1 = r.left() + r.width() * 0.38, x2 = r.right() - 0.5;
        p.drawLine(QPointF(x1, r.bottom() - r.height() * 0.15), QPointF(x1, r.top() + r.height() * 0.2));
        p.drawLine(QPointF(x2, r.bottom() - r.height() * 0.25), QPointF(x2, r.top() + 0.5));
        p.setPen(Pen(ink, 1.6));
        p.drawLine(QPointF(x1, r.top() + r.height() * 0.2), QPointF(x2, r.top() + 0.5));
    };

    // The order here is the order of the files in the qrc and of the rows on the contact sheet.
    return {
        {QStringLiteral("RES_ACCEL_TYPE"), true, false, {}, accel},
        {QStringLiteral("RES_ACCEL_ITEM"), false, true, {}, accel},
        {QStringLiteral("RES_ANICURSOR_TYPE"), true, false, {}, anicursor},
        {QStringLiteral("RES_ANICURSOR_ITEM"), false, false, {}, anicursor},
        {QStringLiteral("RES_ANIICON_TYPE"), true, false, {}, aniicon},
        {QStringLiteral("RES_ANIICON_ITEM"), false, false, {}, aniicon},
        {QStringLiteral("RES_BITMAP_TYPE"), true, true, {}, bitmap},
        {QStringLiteral("RES_BITMAP_ITEM"), false, true, {}, bitmap},
        {QStringLiteral("RES_CURSOR_TYPE"), true, false, {}, cursor},
        {QStringLiteral("RES_CURSOR_ITEM"), false, false, {}, cursor},
        {QStringLiteral("RES_DELPHIFORM_ITEM"), false, false, {}, form},
        {QStringLiteral("RES_DIALOG_TYPE"), true, true, {}, dialog},
        {QStringLiteral("RES_DIALOG_ITEM"), false, true, {}, dialog},
        {QStringLiteral("RES_DIB_ITEM"), false, false, {}, dib},
        {QStringLiteral("RES_DVCLAL_ITEM"), false, false, {}, seal},
        {QStringLiteral("RES_FONT_TYPE"), true, false, {}, font},
        {QStringLiteral("RES_FONT_ITEM"), false, false, {}, font},
        {QStringLiteral("RES_GENERIC_TYPE"), true, true, {}, binary},
        {QStringLiteral("RES_GENERIC_ITEM"), false, true, {}, binary},
        {QStringLiteral("RES_GIF_ITEM"), false, false, {}, tag("GIF", QColor(130, 60, 170))},
        {QStringLiteral("RES_HTML_TYPE"), true, false, {}, html},
        {QStringLiteral("RES_HTML_ITEM"), false, false, {}, html},
        {QStringLiteral("RES_ICON_TYPE"), true, false, {}, icon},
        {QStringLiteral("RES_ICON_ITEM"), false, false, {}, icon},
        {QStringLiteral("RES_INFO_TYPE"), true, false, {}, info},
        {QStringLiteral("RES_JPEG_ITEM"), false, false, {}, tag("JPG", QColor(200, 90, 30))},
        {QStringLiteral("RES_MANIFEST_TYPE"), true, false, {}, manifest},
        {QStringLiteral("RES_MANIFEST_ITEM"), false, false, {}, manifest},
        {QStringLiteral("RES_MENU_TYPE"), true, true, {}, menu},
        {QStringLiteral("RES_MENU_ITEM"), false, true, {}, menu},
        {QStringLiteral("RES_MESSAGE_TYPE"), true, false, {}, message},
        {QStringLiteral("RES_MESSAGE_ITEM"), false, false, {}, message},
        {QStringLiteral("RES_MODULE_MZ_ITEM"), false, false, {}, module},
        {QStringLiteral("RES_PACKAGEDESCRIPTION_ITEM"), false, false, {}, packageDescription},
        {QStringLiteral("RES_PACKAGEINFO_ITEM"), false, false, {}, packageInfo},
        {QStringLiteral("RES_PACKAGEOPTIONS_ITEM"), false, false, {}, packageOptions},
        {QStringLiteral("RES_PNG_ITEM"), false, false, {}, tag("PNG", QColor(30, 130, 90))},
        {QStringLiteral("RES_RCDATA_TYPE"), true, true, {}, binary},
        {QStringLiteral("RES_STRINGS_TYPE"), true, true, {}, strings},
        {QStringLiteral("RES_SYMBOLS_TYPE"), true, false, {}, symbols},
        {QStringLiteral("RES_TOOLBAR_TYPE"), true, false, {}, toolbar},
        {QStringLiteral("RES_TOOLBAR_ITEM"), false, false, {}, toolbar},
        {QStringLiteral("RES_TYPELIB_TYPE"), true, false, {}, typelib},
        {QStringLiteral("RES_VERSION_TYPE"), true, true, {}, version},
        {QStringLiteral("RES_VIDEO_ITEM"), false, false, {}, video},
        {QStringLiteral("RES_AUDIO_ITEM"), false, false, {}, audio},
    };
}

// A bitmap without alpha: transparent parts become magenta, the key colour the program reads from
// the bottom-left pixel.
QImage Keyed(const QImage& image)
{
    // RGB888 has no alpha channel. A pixel below alpha 128 becomes magenta and any other keeps its
    // colour at full strength, so half-covered antialiased edges are cut hard at the halfway
    // point.
    QImage out(image.size(), QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            out.setPixel(x, y, qAlpha(c) < 128 ? qRgb(255, 0, 255) : qRgb(qRed(c), qGreen(c), qBlue(c)));
        }
    return out;
}

// The 32-bit picture the program makes from a carried bitmap.
QImage AsLoaded(const QImage& image)
{
    // An image that still has alpha, such as a PNG written from Draw, is only converted to 32-bit
    // ARGB.
    if (image.hasAlphaChannel())
        return image.convertToFormat(QImage::Format_ARGB32);
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    // The key is the RGB of the bottom-left pixel; any drawing that covered that pixel would have
    // its own colour keyed out.
    const QRgb key = out.pixel(0, out.height() - 1) & 0xFFFFFF;
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            const QRgb c = out.pixel(x, y);
            // Pixels that match the key exactly become 0, fully transparent, and every other pixel
            // is forced opaque. A magenta-filled background thus returns to transparency with no
            // partial alpha.
            out.setPixel(x, y, (c & 0xFFFFFF) == key ? 0 : (c | 0xFF000000u));
        }
    return out;
}

// Encodes the image as PNG into memory so that the bytes can be embedded in a cursor file.
QByteArray Png(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Writes the value little-endian, low byte first: 0x1234 becomes 34 12. PutDWord writes the low
// word first, so 0x00010002 becomes 02 00 01 00.
void PutWord(QByteArray& a, uint16_t v) { a.append(char(v & 0xFF)).append(char(v >> 8)); }
void PutDWord(QByteArray& a, uint32_t v) { PutWord(a, uint16_t(v & 0xFFFF)); PutWord(a, uint16_t(v >> 16)); }

// A cursor file with one PNG image.
QByteArray CursorFile(const QImage& image, int hotX, int hotY)
{
    // The file is a 6-byte header (reserved 0, type 2 for a cursor, count 1), one 16-byte
    // directory entry, then the PNG bytes.
    const QByteArray png = Png(image);
    QByteArray a;
    PutWord(a, 0);
    PutWord(a, 2);
    PutWord(a, 1);
    // Width and height are single bytes. & 0xFF turns 256 into 0, which the format reads as 256; a
    // 32-pixel cursor stores 32. The colour count and reserved byte are zero.
    a.append(char(image.width() & 0xFF)).append(char(image.height() & 0xFF)).append('\0').append('\0');
    // In a cursor entry these two words hold the hot spot, where an icon entry would hold planes
    // and bit count.
    PutWord(a, uint16_t(hotX));
    PutWord(a, uint16_t(hotY));
    PutDWord(a, uint32_t(png.size()));
    // The image starts at offset 22 = 6 + 16, right after the only directory entry.
    PutDWord(a, 6 + 16);
    return a + png;
}

// A RIFF chunk: a four-character id, the body size as a little-endian dword, the body, and a pad
// byte when the size is odd. The size field leaves the pad out: a 5-byte body gives 14 bytes with
// size 5.
QByteArray Chunk(const char* id, const QByteArray& body)
{
    QByteArray a(id, 4);
    PutDWord(a, uint32_t(body.size()));
    a += body;
    if (body.size() & 1)
        a.append('\0');
    return a;
}

// An animated cursor: RIFF "ACON" with a header and one "icon" chunk per frame.
QByteArray AnimatedCursorFile(const std::vector<QByteArray>& frames, int side, uint32_t jiffies)
{
    // The "anih" header is nine dwords (36 bytes): its own size, frame count, step count, width,
    // height, bit count 32, planes 1, display rate in jiffies (sixtieths of a second) and flags 1.
    // Flags 1 marks the frames as icon or cursor data.
    QByteArray header;
    for (uint32_t v : {36u, uint32_t(frames.size()), uint32_t(frames.size()), uint32_t(side), uint32_t(side),
                       32u, 1u, jiffies, 1u})
        PutDWord(header, v);
    // The LIST chunk of type "fram" holds every frame as its own "icon" chunk, in play order.
    QByteArray list("fram");
    for (const QByteArray& frame : frames)
        list += Chunk("icon", frame);
    // The RIFF body is the form type "ACON" followed by the header and the frame list. The outer
    // size covers all of it, pads included.
    const QByteArray body = QByteArray("ACON") + Chunk("anih", header) + Chunk("LIST", list);
    return Chunk("RIFF", body);
}

QImage DockDrag(bool reject)
{
    return DrawPlain([reject](QPainter& p) {
        // DrawPlain scales by 32/16 = 2 for a 32-pixel side. Halving that again makes one unit one
        // pixel, so the coordinates below are pixels of the cursor.
        p.scale(0.5, 0.5);
        Arrow(p, QPointF(1, 1), 18);
        p.setPen(QPen(QColor(40, 90, 200), 1.5, Qt::DashLine));
        p.setBrush(QColor(120, 160, 240, 90));
        // The dashed, translucent rectangle beside the arrow stands for the panel being dragged.
        p.drawRect(QRectF(12, 16, 17, 13));
        // The rejected form adds a white disc with a red ring and a red diagonal bar, centred at
        // (24, 24) over the panel.
        if (reject) {
            p.setPen(Pen(QColor(210, 30, 30), 2.5));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(24, 24), 6, 6);
            p.drawLine(QPointF(19.8, 28.2), QPointF(28.2, 19.8));
        }
    }, 32);
}

// The menu editor's drag: an arrow carrying a menu entry; rejected with the no-entry sign.
QImage MenuDrag(bool reject)
{
    // The same pixel coordinates as DockDrag. A small white menu entry with a blue highlight bar
    // follows the arrow, and the reject form adds the same no-entry sign.
    return DrawPlain([reject](QPainter& p) {
        p.scale(0.5, 0.5);
        Arrow(p, QPointF(1, 1), 18);
        p.setPen(Pen(QColor(60, 60, 70), 1.5));
        p.setBrush(QColor(250, 250, 250));
        p.drawRect(QRectF(11, 17, 19, 8));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(70, 130, 220));
        p.drawRect(QRectF(13, 20, 12, 2.5));
        if (reject) {
            p.setPen(Pen(QColor(210, 30, 30), 2.5));
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(24, 24), 6, 6);
            p.drawLine(QPointF(19.8, 28.2), QPointF(28.2, 19.8));
        }
    }, 32);
}

QImage BusyFrame(int frame)
{
    return DrawPlain([frame](QPainter& p) {
        p.scale(0.5, 0.5);
        Arrow(p, QPointF(1, 1), 17);
        const QPointF centre(22, 22);
        for (int i = 0; i < 8; ++i) {
            // Each frame turns every dot back by 45 degrees while the shades stay tied to the
            // dot's index. Frame 1 puts dot 1's shade where dot 0 stood in frame 0, so the
            // gradient walks around the ring over 8 frames.
            const double angle = (i * 45.0 - frame * 45.0) * M_PI / 180.0;
            // (i + 8) % 8 equals i for 0..7, so the shades run 40, 66, … 222. Blue is shade + 60
            // capped at 255: dot 7 gives 282, which is held to 255.
            const int shade = 40 + ((i + 8) % 8) * 26;
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(shade, shade, std::min(255, shade + 60)));
            p.drawEllipse(centre + QPointF(std::cos(angle) * 6.5, std::sin(angle) * 6.5), 1.9, 1.9);
        }
    }, 32);
}

// The dialog editor's cursors, black drawn over a white rim so that they show on any ground.
const QPoint DesignAddHotSpot(10, 10);
// The arrow in DesignMove is drawn with its tip at (1, 1), the point this hot spot names.
const QPoint DesignMoveHotSpot(1, 1);

// Fills the cells of a shape made of rectangles: the white rim first, then the black shape.
void Rimmed(QPainter& p, const std::vector<QRect>& cells)
{
    // Every rim is painted before any black. A neighbouring cell's white rim, widened by one pixel
    // each way, therefore never covers black already drawn.
    for (const QRect& r : cells)
        p.fillRect(r.adjusted(-1, -1, 1, 1), Qt::white);
    for (const QRect& r : cells)
        p.fillRect(r, Qt::black);
}

// The crosshair's arms each span 7 pixels, from 3 to 9 pixels off the hot spot (10, 10), and the
// centre pixel is drawn on its own. The rims of the arms and the centre leave a white ring around
// the marked point.
QImage DesignAdd()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(0);
    QPainter p(&image);
    const int x = DesignAddHotSpot.x();
    const int y = DesignAddHotSpot.y();
    // A crosshair with an open centre, so that the point it marks stays visible.
    Rimmed(p, {QRect(x, y - 9, 1, 7), QRect(x, y + 3, 1, 7), QRect(x - 9, y, 7, 1), QRect(x + 3, y, 7, 1),
               QRect(x, y, 1, 1)});
    // A two-pixel plus at the lower right spanning pixels 17 to 28, centred between 22 and 23.
    Rimmed(p, {QRect(22, 17, 2, 12), QRect(17, 22, 12, 2)});
    return image;
}

// A pointer with a four-way move sign at its lower right. The pointer is antialiased; the move
// sign is built from whole-pixel cells.
QImage DesignMove()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Arrow(p, QPointF(1, 1), 17);
    p.setRenderHint(QPainter::Antialiasing, false);
    // A four-way move sign: two crossed shafts, each end a three-row arrowhead.
    const int c = 23;
    const int arm = 7;
    // The shafts run from c − 7 to c + 7 (16 to 30). Each arrowhead row at distance tip = 7 − row
    // is 2·row + 1 wide, so the ends are 1, 3 and 5 pixels wide at distances 7, 6 and 5.
    std::vector<QRect> cells{QRect(c, c - arm, 1, 2 * arm + 1), QRect(c - arm, c, 2 * arm + 1, 1)};
    for (int row = 1; row <= 2; ++row) {
        const int tip = arm - row;
        cells.push_back(QRect(c - row, c - tip, 2 * row + 1, 1));
        cells.push_back(QRect(c - row, c + tip, 2 * row + 1, 1));
        cells.push_back(QRect(c - tip, c - row, 1, 2 * row + 1));
        cells.push_back(QRect(c + tip, c - row, 1, 2 * row + 1));
    }
    Rimmed(p, cells);
    return image;
}

// The bitmap editor's fallback pictures for tools and actions that bring none of their own, in the
// sizes the editor asks for: a pencil over a pixel grid for tools (22), a spark for actions (16).
struct EditorGlyph
{
    QString Name;
    // The side of the written PNG in pixels. Main scales the painter by Side/16, so a 22 glyph
    // draws its 16 units at 1.375 pixels each.
    int Side;
    std::function<void(QPainter&)> Draw; // in pixels of a 16-pixel glyph, scaled to the side
};

// Fallback tool and action pictures. The tool sizes are 22 and the action sizes 16, and all are
// drawn in 16 units.
std::vector<EditorGlyph> EditorGlyphs()
{
    return {
        {QStringLiteral("TOOL_DEFAULT22"), 22,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             // A 4×4 patch of small cells, 1.5 wide and 1.2 high, stepping 2 across and 1.5 down,
             // in two alternating blues. It sits under the pencil's lower left.
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 4; ++x)
                     p.fillRect(QRectF(1 + x * 2, 9 + y * 1.5, 1.5, 1.2), (x + y) % 2 ? QColor(150, 190, 240)
                                                                                        : QColor(70, 120, 200));
             QPainterPath pencil;
             pencil.moveTo(4.5, 11.5);
             pencil.lineTo(12, 4);
             pencil.lineTo(14, 6);
             pencil.lineTo(6.5, 13.5);
             pencil.lineTo(4, 14);
             pencil.closeSubpath();
             p.setPen(Pen(QColor(90, 60, 20), 0.8));
             p.setBrush(QColor(245, 190, 60));
             p.drawPath(pencil);
             p.setBrush(QColor(60, 60, 60));
             p.setPen(Qt::NoPen);
             // The dark tip and the pink rubber are drawn after the yellow body so they sit on top
             // of its two ends.
             QPainterPath tip;
             tip.moveTo(4.4, 12.1);
             tip.lineTo(5.9, 13.6);
             tip.lineTo(4, 14);
             tip.closeSubpath();
             p.drawPath(tip);
             p.setBrush(QColor(230, 120, 140));
             QPainterPath rubber;
             rubber.moveTo(12, 4);
             rubber.lineTo(13, 3);
             rubber.lineTo(15, 5);
             rubber.lineTo(14, 6);
             rubber.closeSubpath();
             p.drawPath(rubber);
         }},
        // The checker pattern that transparency is shown over: 8-pixel squares, white and light grey.
        {QStringLiteral("EDITOR_BITMAP_CHECKERS"), 16,
         [](QPainter& p) {
             // With antialiasing off, the 8-pixel squares have exact edges. The grey squares are
             // the top right and bottom left.
             p.setRenderHint(QPainter::Antialiasing, false);
             p.fillRect(QRect(0, 0, 16, 16), QColor(255, 255, 255));
             p.fillRect(QRect(8, 0, 8, 8), QColor(204, 204, 204));
             p.fillRect(QRect(0, 8, 8, 8), QColor(204, 204, 204));
         }},
        {QStringLiteral("ACTION_DEFAULT16"), 16,
         [](QPainter& p) {
             QPainterPath spark;
             const QPointF c(8, 8);
             for (int i = 0; i < 8; ++i) {
                 // The points alternate between radius 7 and 2.6, starting straight up: point 0 is
                 // at angle −90°, (8, 1). The result is a four-pointed star.
                 const double a = i * M_PI / 4 - M_PI / 2;
                 const double r = i % 2 ? 2.6 : 7.0;
                 const QPointF pt = c + QPointF(std::cos(a) * r, std::sin(a) * r);
                 if (i == 0)
                     spark.moveTo(pt);
                 else
                     spark.lineTo(pt);
             }
             spark.closeSubpath();
             p.setPen(Pen(QColor(150, 90, 0), 0.8));
             p.setBrush(QColor(255, 200, 40));
             p.drawPath(spark);
         }},
        // The pencil and the eraser, each leaving its mark on the ground.
        {QStringLiteral("TOOL_PEN22"), 22,
         [](QPainter& p) {
             // The short dark stroke at the lower left is the mark the pencil leaves. The body,
             // wood, lead and ferrule are then layered over it in that order.
             p.setPen(QPen(QColor(40, 40, 40), 1.2, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(1.5, 14.5), QPointF(3.5, 12.5));
             QPainterPath body;
             body.moveTo(3, 13);
             body.lineTo(12.5, 3.5);
             body.lineTo(14.5, 5.5);
             body.lineTo(5, 15);
             body.lineTo(2.4, 15.6);
             body.closeSubpath();
             p.setPen(Pen(QColor(80, 50, 15), 0.8));
             p.setBrush(QColor(250, 200, 50));
             p.drawPath(body);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(235, 205, 160));
             QPainterPath wood;
             wood.moveTo(3, 13);
             wood.lineTo(4.2, 11.8);
             wood.lineTo(6.2, 13.8);
             wood.lineTo(5, 15);
             wood.lineTo(2.4, 15.6);
             wood.closeSubpath();
             p.drawPath(wood);
             p.setBrush(QColor(30, 30, 30));
             QPainterPath lead;
             lead.moveTo(2.9, 14.1);
             lead.lineTo(3.9, 15.1);
             lead.lineTo(2.4, 15.6);
             lead.closeSubpath();
             p.drawPath(lead);
             p.setBrush(QColor(170, 170, 180));
             QPainterPath ferrule;
             ferrule.moveTo(11.3, 4.7);
             ferrule.lineTo(12.5, 3.5);
             ferrule.lineTo(14.5, 5.5);
             ferrule.lineTo(13.3, 6.7);
             ferrule.closeSubpath();
             p.drawPath(ferrule);
         }},
        {QStringLiteral("TOOL_ERASER22"), 22,
         [](QPainter& p) {
             // The dotted trail is drawn before the transform. translate is applied after rotate,
             // so the shift by (−6, 6.5) is measured along the turned axes.
             p.setPen(QPen(QColor(150, 150, 160), 1, Qt::DotLine, Qt::RoundCap));
             p.drawLine(QPointF(1, 14.5), QPointF(7, 14.5));
             p.rotate(-35);
             p.translate(-6, 6.5);
             p.setPen(Pen(QColor(110, 40, 60), 0.8));
             p.setBrush(QColor(240, 130, 150));
             p.drawRoundedRect(QRectF(4, 4, 7, 5), 1, 1);
             p.setBrush(QColor(90, 130, 210));
             p.drawRoundedRect(QRectF(11, 4, 4, 5), 1, 1);
         }},
        // The view actions: the pixel grid, and a checker that darkens from one side to the other.
        {QStringLiteral("ACTION_VIEW_GRID16"), 16,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(255, 255, 255));
             p.drawRect(QRectF(1.5, 1.5, 13, 13));
             p.setPen(QPen(QColor(70, 110, 180), 1));
             // v runs 1.5, 4.75, 8, 11.25, 14.5: five lines each way, 3.25 apart. Adding a sixth
             // would give 17.75, which fails v < 15.
             for (qreal v = 1.5; v < 15; v += 3.25) {
                 p.drawLine(QPointF(v, 1.5), QPointF(v, 14.5));
                 p.drawLine(QPointF(1.5, v), QPointF(14.5, v));
             }
         }},
        {QStringLiteral("ACTION_VIEW_CHECKER16"), 16,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 4; ++x) {
                     // Odd cells are 250 − 30x and even cells 200 − 45x. Column 0 gives 250 and
                     // 200, column 3 gives 160 and 65, so the checker darkens from left to right.
                     const int shade = (x + y) % 2 ? 250 - x * 30 : 200 - x * 45;
                     p.setBrush(QColor(shade, shade, shade));
                     p.drawRect(QRectF(1 + x * 3.5, 1 + y * 3.5, 3.5, 3.5));
                 }
             p.setPen(Pen(QColor(90, 90, 90), 1));
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(1, 1, 14, 14));
         }},
        // Undo and redo: a turning arrow and its mirror image.
        {QStringLiteral("ACTION_UNDO16"), 16, [](QPainter& p) { TurnArrow(p, QColor(40, 120, 70)); }},
        {QStringLiteral("ACTION_REDO16"), 16,
         [](QPainter& p) {
             // Maps x to 16 − x before drawing the undo arrow, turning its head to the right.
             p.translate(16, 0);
             p.scale(-1, 1);
             TurnArrow(p, QColor(40, 120, 70));
         }},
        // The file actions: an opening folder and a disk.
        {QStringLiteral("ACTION_FILEOPEN16"), 16,
         [](QPainter& p) {
             // The back of the folder and its tab come first; the lighter flap is drawn over the
             // body's lower part to show it opening.
             p.setPen(Pen(QColor(140, 100, 20), 0.8));
             p.setBrush(QColor(230, 190, 90));
             p.drawRect(QRectF(1.5, 3.5, 11, 10));
             p.drawRect(QRectF(1.5, 2.5, 5, 1.5));
             p.setBrush(QColor(250, 220, 130));
             QPainterPath flap;
             flap.moveTo(1.5, 13.5);
             flap.lineTo(4.5, 6.5);
             flap.lineTo(15, 6.5);
             flap.lineTo(12.5, 13.5);
             flap.closeSubpath();
             p.drawPath(flap);
         }},
        {QStringLiteral("ACTION_FILESAVE16"), 16,
         [](QPainter& p) {
             // A blue disk with a white label at the top, a grey shutter at the bottom and a blue
             // slot in the label.
             p.setPen(Pen(QColor(30, 50, 100), 0.8));
             p.setBrush(QColor(70, 110, 190));
             p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1, 1);
             p.setBrush(Qt::white);
             p.drawRect(QRectF(4, 1.5, 8, 5));
             p.setBrush(QColor(200, 200, 210));
             p.drawRect(QRectF(4, 9.5, 8, 5));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(70, 110, 190));
             p.drawRect(QRectF(9, 2.5, 2, 3));
         }},
        // The clipboard actions: scissors, two pages, and a page on a clipboard.
        {QStringLiteral("ACTION_CUT16"), 16,
         [](QPainter& p) {
             p.setPen(Pen(QColor(90, 90, 100), 1.3));
             p.drawLine(QPointF(5, 1.5), QPointF(10.5, 10));
             p.drawLine(QPointF(11, 1.5), QPointF(5.5, 10));
             p.setPen(Pen(QColor(170, 30, 30), 1.4));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(4.5, 12.2), 2.4, 2.4);
             p.drawEllipse(QPointF(11.5, 12.2), 2.4, 2.4);
         }},
        {QStringLiteral("ACTION_COPY16"), 16,
         [](QPainter& p) {
             Page(p, QRectF(1.5, 1.5, 8.5, 10));
             Page(p, QRectF(6, 5, 8.5, 10));
         }},
        {QStringLiteral("ACTION_PASTE16"), 16,
         [](QPainter& p) {
             p.setPen(Pen(QColor(110, 70, 30), 0.8));
             p.setBrush(QColor(190, 140, 80));
             p.drawRoundedRect(QRectF(1.5, 2.5, 10, 12.5), 1, 1);
             p.setBrush(QColor(170, 170, 180));
             p.drawRect(QRectF(4, 1, 5, 3));
             Page(p, QRectF(6.5, 6, 8, 9));
         }},
        // The Selection menu: a marching-ants rectangle, with what each action does inside it.
        {QStringLiteral("ACTION_SELECT16"), 16, [](QPainter& p) { Ants(p, QRectF(1.5, 2.5, 13, 11)); }},
        {QStringLiteral("ACTION_SELECT_ALL16"), 16,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(150, 190, 240));
             p.drawRect(QRectF(2, 3, 12, 10));
             Ants(p, QRectF(1.5, 2.5, 13, 11));
         }},
        {QStringLiteral("ACTION_SELECT_CLEAR16"), 16,
         [](QPainter& p) {
             Ants(p, QRectF(1.5, 2.5, 13, 11));
             p.setPen(Pen(QColor(200, 40, 40), 2));
             p.drawLine(QPointF(5, 5.5), QPointF(11, 10.5));
             p.drawLine(QPointF(11, 5.5), QPointF(5, 10.5));
         }},
        {QStringLiteral("ACTION_SELECT_NONE16"), 16,
         [](QPainter& p) {
             Ants(p, QRectF(1.5, 2.5, 13, 11));
             p.setPen(Pen(QColor(120, 120, 120), 1.6));
             p.drawLine(QPointF(1, 15), QPointF(15, 1));
         }},
        {QStringLiteral("ACTION_SELECT_CROP16"), 16,
         [](QPainter& p) {
             p.setPen(Pen(QColor(50, 50, 60), 1.6));
             p.drawPolyline(QPolygonF({QPointF(4, 1), QPointF(4, 12), QPointF(15, 12)}));
             p.drawPolyline(QPolygonF({QPointF(1, 4), QPointF(12, 4), QPointF(12, 15)}));
         }},
        {QStringLiteral("ACTION_SELECT_TRIM16"), 16,
         [](QPainter& p) {
             p.setPen(Pen(QColor(40, 90, 40), 0.8));
             p.setBrush(QColor(110, 190, 100));
             p.drawEllipse(QRectF(4.5, 5.5, 7, 5));
             Ants(p, QRectF(3.5, 4.5, 9, 7));
         }},
        {QStringLiteral("ACTION_SELECT_FEATHER16"), 16,
         [](QPainter& p) {
             // The spot is fully coloured out to 40% of its 6.5-unit radius, then fades to
             // transparent at the edge. The marching ants are drawn over it.
             QRadialGradient soft(QPointF(8, 8), 6.5);
             soft.setColorAt(0.4, QColor(70, 120, 210));
             soft.setColorAt(1.0, QColor(70, 120, 210, 0));
             p.setPen(Qt::NoPen);
             p.setBrush(soft);
             p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
             Ants(p, QRectF(2.5, 2.5, 11, 11));
         }},
    };
}

// The layers panel: the eye of a visible layer, the link mark, and its tool bar's commands, drawn over
// a small stack of sheets where they act on layers.
void Sheet(QPainter& p, const QRectF& r, const QColor& fill)
{
    // The top edge is shifted right by 30% of the width. For r = (1, 8, 11, 5) the top runs 4.3 to
    // 12 and the bottom 1 to 8.7.
    QPainterPath sheet;
    sheet.moveTo(r.left() + r.width() * 0.3, r.top());
    sheet.lineTo(r.right(), r.top());
    sheet.lineTo(r.right() - r.width() * 0.3, r.bottom());
    sheet.lineTo(r.left(), r.bottom());
    sheet.closeSubpath();
    p.setPen(Pen(QColor(40, 60, 100), 0.8));
    p.setBrush(fill);
    p.drawPath(sheet);
}

void Sheets(QPainter& p)
{
    // The lower, darker sheet is drawn first so that the upper sheet, 3.5 units higher, overlaps
    // it.
    Sheet(p, QRectF(1, 8, 11, 5), QColor(150, 180, 225));
    Sheet(p, QRectF(1, 4.5, 11, 5), QColor(200, 220, 250));
}

void ChainLink(QPainter& p, QPointF c, qreal angle, const QColor& color)
{
    // save and restore keep the translation and rotation from reaching later drawing. The rounded
    // rectangle spans −4.2 to 1.8, so c lies nearer one end of the link.
    p.save();
    p.translate(c);
    p.rotate(angle);
    p.setBrush(Qt::NoBrush);
    p.setPen(Pen(color, 1.6));
    p.drawRoundedRect(QRectF(-4.2, -1.9, 6, 3.8), 1.9, 1.9);
    p.restore();
}

std::vector<EditorGlyph> LayerGlyphs()
{
    // Captured by value into the link lambdas, which run after LayerGlyphs has returned.
    const QColor linkColor(70, 80, 95);
    return {
        {QStringLiteral("LAYER_EYE"), 16,
         [](QPainter& p) {
             // The two quadratic curves meet at x 1 and 15 and bulge to y 1.5 and 14.5, outlining
             // an eye; the iris and pupil are drawn over it.
             QPainterPath lid;
             lid.moveTo(1, 8);
             lid.quadTo(8, 1.5, 15, 8);
             lid.quadTo(8, 14.5, 1, 8);
             p.setPen(Pen(QColor(30, 30, 30), 1));
             p.setBrush(Qt::white);
             p.drawPath(lid);
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(40, 110, 190));
             p.drawEllipse(QPointF(8, 8), 3, 3);
             p.setBrush(QColor(15, 15, 15));
             p.drawEllipse(QPointF(8, 8), 1.4, 1.4);
         }},
        {QStringLiteral("LAYER_LINK"), 16,
         [linkColor](QPainter& p) {
             // The link centres are 4.4 apart on both axes along the −45° diagonal, so the links
             // overlap into a chain. LAYER_UNLINK puts them 7 and 7 apart, leaving a gap with two
             // red break marks.
             ChainLink(p, QPointF(6.2, 9.8), -45, linkColor);
             ChainLink(p, QPointF(10.6, 5.4), -45, linkColor);
         }},
        {QStringLiteral("LAYER_UNLINK"), 16,
         [linkColor](QPainter& p) {
             ChainLink(p, QPointF(5, 11), -45, linkColor);
             ChainLink(p, QPointF(12, 4), -45, linkColor);
             p.setPen(Pen(QColor(200, 40, 30), 1.2));
             p.drawLine(QPointF(7.5, 5), QPointF(9, 7));
             p.drawLine(QPointF(7, 9), QPointF(9, 11));
         }},
        {QStringLiteral("LAYER_ADD"), 16,
         [](QPainter& p) {
             Sheets(p);
             p.setPen(Pen(QColor(20, 120, 40), 2.2));
             // A green plus at the top right, above the stacked sheets.
             p.drawLine(QPointF(12.5, 1.5), QPointF(12.5, 8.5));
             p.drawLine(QPointF(9, 5), QPointF(16, 5));
         }},
        {QStringLiteral("LAYER_DELETE"), 16,
         [](QPainter& p) {
             Sheets(p);
             p.setPen(Pen(QColor(200, 40, 30), 2));
             p.drawLine(QPointF(10, 1.5), QPointF(15, 6.5));
             p.drawLine(QPointF(15, 1.5), QPointF(10, 6.5));
         }},
        {QStringLiteral("LAYER_UP"), 16,
         [](QPainter& p) {
             p.setPen(Pen(QColor(30, 80, 160), 0.8));
             p.setBrush(QColor(90, 150, 230));
             // An up arrow: the tip at (8, 1.5), barbs at y 8, and a 5-unit shaft down to 14.5.
             // LAYER_DOWN mirrors it vertically.
             p.drawPolygon(QPolygonF({QPointF(8, 1.5), QPointF(14, 8), QPointF(10.5, 8), QPointF(10.5, 14.5),
                                      QPointF(5.5, 14.5), QPointF(5.5, 8), QPointF(2, 8)}));
         }},
        {QStringLiteral("LAYER_DOWN"), 16,
         [](QPainter& p) {
             p.setPen(Pen(QColor(30, 80, 160), 0.8));
             p.setBrush(QColor(90, 150, 230));
             p.drawPolygon(QPolygonF({QPointF(8, 14.5), QPointF(14, 8), QPointF(10.5, 8), QPointF(10.5, 1.5),
                                      QPointF(5.5, 1.5), QPointF(5.5, 8), QPointF(2, 8)}));
         }},
    };
}

// The cursors of a layer row being dragged: an arrow carrying a sheet, with a plus sign for a copy; a
// barred circle where the row cannot go.
enum class LayerDrag { Move, Copy, Reject };

QImage DragLayer(LayerDrag kind)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    Arrow(p, QPointF(1, 1), 17);
    if (kind == LayerDrag::Reject) {
        // The white 4.5-wide circle and bar go under red 2.2-wide ones on the same lines, giving a
        // rim that shows on dark ground.
        p.setPen(QPen(Qt::white, 4.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(22, 22), 6.5, 6.5);
        p.drawLine(QPointF(17.5, 26.5), QPointF(26.5, 17.5));
        p.setPen(QPen(QColor(200, 30, 30), 2.2));
        p.drawEllipse(QPointF(22, 22), 6.5, 6.5);
        p.drawLine(QPointF(17.5, 26.5), QPointF(26.5, 17.5));
        return image;
    }
    // translate follows scale, so it moves by 8 and 12 scaled units. The sheet's origin lands at
    // pixel (9.6, 14.4), drawn 1.2 times larger.
    p.scale(1.2, 1.2);
    p.translate(8, 12);
    // The white rectangle, stroked 2.5 wide and filled, sits behind the sheet as a rim.
    p.setPen(QPen(Qt::white, 2.5));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(0.5, 3.5, 12, 6));
    Sheet(p, QRectF(1, 4.5, 11, 5), QColor(200, 220, 250));
    if (kind == LayerDrag::Copy) {
        // The plus is drawn white and 4.2 wide first, then green and 2 wide on shorter lines, so
        // it keeps a white rim.
        p.setPen(QPen(Qt::white, 4.2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(12, 6.5), QPointF(12, 13.5));
        p.drawLine(QPointF(8.5, 10), QPointF(15.5, 10));
        p.setPen(QPen(QColor(20, 120, 40), 2, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(QPointF(12, 7.5), QPointF(12, 12.5));
        p.drawLine(QPointF(9.5, 10), QPointF(14.5, 10));
    }
    return image;
}

// The bitmap editor's default tool cursor: a rimmed crosshair whose open centre is the hot spot, so the
// pixel a tool works on stays visible.
const QPoint ToolDefaultHotSpot(15, 15);

QImage ToolDefault()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(0);
    QPainter p(&image);
    const int x = ToolDefaultHotSpot.x();
    const int y = ToolDefaultHotSpot.y();
    // The arms are 8 pixels long, 3 to 10 off the hot spot, and no centre pixel is drawn. For (15,
    // 15) the vertical arms cover rows 5..12 and 18..25, leaving the centre open.
    Rimmed(p, {QRect(x, y - 10, 1, 8), QRect(x, y + 3, 1, 8), QRect(x - 10, y, 8, 1), QRect(x + 3, y, 8, 1)});
    return image;
}

// The pencil's cursor: a rimmed pencil whose lead is the hot spot.
const QPoint ToolPenHotSpot(2, 29);

QImage ToolPen()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath body;
    body.moveTo(2.5, 29.5);
    body.lineTo(4, 23);
    body.lineTo(22, 5);
    body.lineTo(27, 10);
    body.lineTo(9, 28);
    body.closeSubpath();
    // The white 3-wide pass strokes the same outline first, so the black 1.2-wide outline drawn
    // next keeps a white rim on every side.
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(body);
    p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(body);
    // The two cross lines mark off the sharpened wood near the tip and a band near the top end.
    p.drawLine(QPointF(4, 23), QPointF(9, 28));
    p.drawLine(QPointF(19, 8), QPointF(24, 13));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // The black lead triangle has its point at (2.5, 29.5), the centre of pixel (2, 29), which is
    // ToolPenHotSpot.
    p.drawPolygon(QPolygonF({QPointF(2.5, 29.5), QPointF(3.2, 26.3), QPointF(5.7, 28.8)}));
    return image;
}

// The eraser's cursor: a rimmed square around the hot spot, the pixel it clears, with a small eraser.
const QPoint ToolEraserHotSpot(15, 15);

QImage ToolEraser()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(0);
    QPainter p(&image);
    const int x = ToolEraserHotSpot.x();
    const int y = ToolEraserHotSpot.y();
    // The top and bottom rows are 7 wide at y − 3 and y + 3; the sides fill the 5 rows between.
    // Together they form a 7×7 outline with the hot spot pixel in its middle.
    Rimmed(p, {QRect(x - 3, y - 3, 7, 1), QRect(x - 3, y + 3, 7, 1), QRect(x - 3, y - 2, 1, 5), QRect(x + 3, y - 2, 1, 5)});
    p.setRenderHint(QPainter::Antialiasing);
    // The small eraser is drawn about (24, 6), turned −35°: a white end and a black end.
    p.translate(24, 6);
    p.rotate(-35);
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(-5, -3, 6, 6));
    p.setBrush(Qt::black);
    p.drawRect(QRectF(1, -3, 4, 6));
    return image;
}

// The cursor of labels that change a value when dragged sideways: a rimmed double arrow across a bar.
const QPoint ValueTrackerHorHotSpot(15, 15);

QImage ValueTrackerHor()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(0);
    QPainter p(&image);
    const int x = ValueTrackerHorHotSpot.x();
    const int y = ValueTrackerHorHotSpot.y();
    // A 13-pixel vertical bar through the hot spot, with horizontal shafts from 3 to 9 pixels out
    // on each side.
    std::vector<QRect> cells{QRect(x, y - 6, 1, 13), QRect(x - 9, y, 7, 1), QRect(x + 3, y, 7, 1)};
    // Each end a three-row arrowhead pointing outward.
    for (int i = 1; i <= 3; ++i) {
        // The column at offset i is 2i + 1 tall. For i = 1 it is 3 tall at x − 9; for i = 3 it is
        // 7 tall at x − 7. So each head widens inward from its outer tip.
        cells.push_back(QRect(x - 10 + i, y - i, 1, 2 * i + 1));
        cells.push_back(QRect(x + 10 - i, y - i, 1, 2 * i + 1));
    }
    Rimmed(p, cells);
    return image;
}

// The screen eyedropper's cursor: a rimmed pipette whose tip, at the bottom left, is the hot spot.
const QPoint EyeDropperHotSpot(1, 30);

QImage EyeDropper()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath tube;
    tube.moveTo(1.5, 30.5);
    tube.lineTo(2.5, 26);
    tube.lineTo(17, 11.5);
    tube.lineTo(20.5, 15);
    tube.lineTo(6, 29.5);
    tube.closeSubpath();
    QPainterPath bulb;
    bulb.addEllipse(QPointF(24.5, 7.5), 5.2, 5.2);
    // Tube and bulb are first stroked white and 3 wide, which becomes the rim once the black
    // 1.2-wide outline and the fills go over them.
    p.setPen(QPen(Qt::white, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(tube);
    p.drawPath(bulb);
    p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(tube);
    p.setBrush(Qt::black);
    p.drawPath(bulb);
    // The black band crosses the tube just below the bulb and joins the two.
    p.drawPolygon(QPolygonF({QPointF(15, 10), QPointF(22, 17), QPointF(20, 19), QPointF(13, 12)}));
    return image;
}

// The easel with a landscape on its canvas, in the splash picture's coordinates (it spans EaselBounds).
const QRectF EaselBounds(40, 56, 104, 184);
void Easel(QPainter& p)
{
    // Three legs, a ledge, and a canvas with a landscape.
    p.setPen(Pen(QColor(120, 80, 40), 5));
    // The two front legs spread from (92, 70) to the bottom at 236; the darker rear leg runs
    // straight down the middle.
    p.drawLine(QPointF(92, 70), QPointF(58, 236));
    p.drawLine(QPointF(92, 70), QPointF(126, 236));
    p.setPen(Pen(QColor(95, 62, 30), 4));
    p.drawLine(QPointF(92, 60), QPointF(92, 226));
    p.setPen(Pen(QColor(120, 80, 40), 6));
    p.drawLine(QPointF(48, 178), QPointF(136, 178));
    // The canvas spans y 80 to 174, above the ledge at y 178. Its picture is inset 6 units.
    const QRectF canvas(44, 80, 96, 94);
    p.setPen(Pen(QColor(70, 70, 70), 1.5));
    p.setBrush(Qt::white);
    p.drawRect(canvas);
    Picture(p, canvas.adjusted(6, 6, -6, -6), QColor(150, 200, 245));
}

// The program's icon: the easel of the splash picture, centred on a transparent square.
QImage AppIcon(int size)
{
    // Painted in premultiplied format and converted to ARGB32 on return; the splash picture
    // follows the same pattern.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The easel's height fills the icon. For size 48 the scale is 48/184 ≈ 0.261, so the 104-unit
    // width becomes about 27 pixels.
    const double scale = size / EaselBounds.height();
    p.translate(size / 2.0, 0);
    p.scale(scale, scale);
    // Qt applies the transform set last to a point first. A point is moved so the easel's top
    // centre (92, 56) lies at the origin, then scaled, then shifted to x = size/2, so the easel is
    // centred horizontally and touches the top.
    p.translate(-EaselBounds.center().x(), -EaselBounds.top());
    Easel(p);
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// The splash picture: a rounded card with a soft shadow (real alpha), an easel with a picture on it and
// the product name. Light enough for the credits, drawn in black, to read over every part of it.
QImage Splash()
{
    // The card leaves room inside the 440×280 image for the shadow, which extends beyond it down
    // and to the right.
    const QSize size(440, 280);
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card(14, 10, 404, 248);
    // Shadow: rounded rectangles growing outwards, each a little fainter.
    for (int i = 12; i >= 1; --i) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(20, 30, 50, 9));
        // Twelve rectangles, each with alpha 9, are offset by (4, 7) and grown 0.8 per step, from
        // largest to smallest. Where all twelve overlap the darkness is 1 − (1 − 9/255)^12 ≈ 0.35;
        // it fades outward as fewer layers overlap.
        p.drawRoundedRect(card.translated(4, 7).adjusted(-i * 0.8, -i * 0.8, i * 0.8, i * 0.8), 18 + i, 18 + i);
    }
    // The card's face shades vertically from near white at the top to a pale blue at the bottom.
    QLinearGradient face(card.topLeft(), card.bottomLeft());
    face.setColorAt(0, QColor(254, 253, 250));
    face.setColorAt(1, QColor(226, 234, 246));
    p.setBrush(face);
    p.setPen(Pen(QColor(150, 170, 200), 1.2));
    p.drawRoundedRect(card, 18, 18);

    // The easel is drawn in the splash picture's own coordinates, inside EaselBounds on the left
    // of the card.
    Easel(p);

    // Palette: a row of colour dabs.
    const QColor dabs[] = {QColor(220, 60, 50), QColor(245, 170, 40), QColor(250, 220, 60), QColor(70, 170, 90),
                           QColor(60, 120, 210), QColor(140, 80, 190)};
    for (int i = 0; i < 6; ++i) {
        p.setPen(Pen(dabs[i].darker(140), 1));
        p.setBrush(dabs[i]);
        // Six dabs of radius 9 are spaced 30 apart from x 184 along y 206, each outlined in a
        // darker shade of its fill.
        p.drawEllipse(QPointF(184 + i * 30, 206), 9, 9);
    }

    QFont title(QStringLiteral("DejaVu Serif"));
    title.setPixelSize(54);
    title.setBold(true);
    p.setFont(title);
    // The light copy of the title, offset 2 right and 3 down, is drawn first as a shadow under the
    // dark copy.
    p.setPen(QColor(160, 180, 210));
    p.drawText(QRectF(166, 60, 240, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Atelier"));
    p.setPen(QColor(36, 60, 96));
    p.drawText(QRectF(164, 57, 240, 80), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Atelier"));
    QFont sub(QStringLiteral("DejaVu Sans"));
    sub.setPixelSize(14);
    p.setFont(sub);
    p.setPen(QColor(70, 90, 120));
    // The subtitle wraps inside a 240-wide box, so longer text breaks onto a second line instead
    // of running off the card.
    p.drawText(QRectF(168, 138, 240, 40), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
               QStringLiteral("Resource editor for Windows modules"));
    p.end();
    return image.convertToFormat(QImage::Format_ARGB32);
}

// A short chime: three bell tones rising (C6, E6, G6), each a fundamental with a fainter inharmonic
// partial, decaying; 22050 Hz, 16-bit mono PCM in a RIFF WAVE file.
QByteArray Chime()
{
    const int rate = 22050;
    // 13/10 of the rate is 28665 samples, 1.3 seconds.
    const int samples = rate * 13 / 10;
    std::vector<double> mix(samples, 0.0);
    const double notes[] = {1046.5, 1318.5, 1568.0};
    for (int n = 0; n < 3; ++n) {
        // Each tone starts 0.12 s (2646 samples) after the previous one, and every tone rings to
        // the end of the buffer.
        const int start = n * rate * 12 / 100;
        for (int i = start; i < samples; ++i) {
            const double t = double(i - start) / rate;
            // A 4 ms linear attack avoids a click at each tone's start; after that the tone decays
            // as e^(−4.2t).
            const double attack = std::min(1.0, t / 0.004);
            const double envelope = attack * std::exp(-t * 4.2);
            // The partial at 2.76 times the fundamental, at a lower level, decays faster by a
            // further e^(−6t), so only the fundamental is left ringing.
            mix[i] += envelope * (0.6 * std::sin(2 * M_PI * notes[n] * t) +
                                  0.25 * std::exp(-t * 6.0) * std::sin(2 * M_PI * notes[n] * 2.76 * t));
        }
    }
    QByteArray pcm;
    for (int i = 0; i < samples; ++i) {
        // Over the last 0.05 s (about 1102 samples) the signal is scaled down linearly to 0 so
        // that the file ends without a click.
        const double fadeOut = std::min(1.0, double(samples - i) / (rate * 0.05));
        // The three overlapping tones can add up past 1 before the 0.45 gain, so the clamp keeps
        // every sample within ±32767 and lets the cast to int16 keep the sign.
        const int v = int(std::lround(std::clamp(mix[i] * 0.45 * fadeOut, -1.0, 1.0) * 32767));
        PutWord(pcm, uint16_t(int16_t(v)));
    }
    QByteArray fmt;
    // The fmt chunk: format 1 (PCM), 1 channel, the sample rate, a byte rate of rate × 2 = 44100,
    // a block of 2 bytes, and 16 bits per sample.
    PutWord(fmt, 1); // PCM
    PutWord(fmt, 1);
    PutDWord(fmt, rate);
    PutDWord(fmt, rate * 2);
    PutWord(fmt, 2);
    PutWord(fmt, 16);
    // The WAVE form holds the fmt chunk, then the data chunk, and Chunk pads any odd-sized body.
    return Chunk("RIFF", QByteArray("WAVE") + Chunk("fmt ", fmt) + Chunk("data", pcm));
}

// The bucket fill, the selection tools, the magic wand and the move tool: their tool-bar glyphs and
// cursors. Selection cursors are a rimmed crosshair with the tool's sign and the mode's badge beside it.
void Marquee(QPainter& p, const QPainterPath& path)
{
    // White first, then dashes of 1.5 pen widths, each 2.1 units long with a 1.4 pen, so the white
    // shows between them on any ground.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::white, 1.4));
    p.drawPath(path);
    QPen dashes(QColor(30, 30, 30), 1.4, Qt::CustomDashLine);
    dashes.setDashPattern({1.5, 1.5});
    p.setPen(dashes);
    p.drawPath(path);
}

QPainterPath LassoPath()
{
    // addEllipse closes its own subpath, so the moveTo starts a separate open tail curve hanging
    // from the loop.
    QPainterPath loop;
    loop.addEllipse(QRectF(2, 2, 12, 8));
    loop.moveTo(5, 9.5);
    loop.cubicTo(3, 12, 6, 13, 4.5, 15);
    return loop;
}

QPainterPath PolyPath()
{
    QPainterPath poly;
    poly.moveTo(2, 13);
    poly.lineTo(4, 3);
    poly.lineTo(10, 6);
    poly.lineTo(14, 2);
    poly.lineTo(13, 14);
    poly.closeSubpath();
    return poly;
}

void Bucket(QPainter& p)
{
    // The tilted body is drawn first; the blue opening and the falling drop are drawn over its
    // left corner.
    QPainterPath body;
    body.moveTo(3, 6);
    body.lineTo(9, 2);
    body.lineTo(14, 9);
    body.lineTo(8, 13);
    body.closeSubpath();
    p.setPen(Pen(QColor(50, 50, 50), 0.9));
    p.setBrush(QColor(200, 200, 210));
    p.drawPath(body);
    p.setBrush(QColor(40, 110, 220));
    p.drawEllipse(QRectF(2, 4.5, 4, 3));
    p.setPen(Qt::NoPen);
    // The immediately invoked lambda builds the drop's path inline. It is filled with the blue
    // brush still set and with no pen.
    p.drawPath([] {
        QPainterPath drop;
        drop.moveTo(3.2, 7);
        drop.cubicTo(1.5, 10, 1, 12, 2.5, 13.5);
        drop.cubicTo(4, 12, 4, 10, 3.2, 7);
        return drop;
    }());
}

void Wand(QPainter& p)
{
    // A dark shaft with a short white segment at its upper end, below the star.
    p.setPen(QPen(QColor(40, 40, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(2.5, 13.5), QPointF(9.5, 6.5));
    p.setPen(QPen(Qt::white, 1.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(8, 8), QPointF(9.5, 6.5));
    QPainterPath star;
    const QPointF c(11.5, 4.5);
    // Ten points alternating between radius 3.6 and 1.4, starting straight up, make a five-pointed
    // star centred at (11.5, 4.5).
    for (int i = 0; i < 10; ++i) {
        const double a = i * M_PI / 5 - M_PI / 2;
        const double r = i % 2 ? 1.4 : 3.6;
        const QPointF pt = c + QPointF(std::cos(a) * r, std::sin(a) * r);
        if (i == 0)
            star.moveTo(pt);
        else
            star.lineTo(pt);
    }
    star.closeSubpath();
    p.setPen(Pen(QColor(170, 110, 0), 0.7));
    p.setBrush(QColor(255, 210, 40));
    p.drawPath(star);
}

void FourWayArrow(QPainter& p, const QColor& fill, const QColor& line, qreal width)
{
    QPainterPath arrow;
    const QPointF c(8, 8);
    for (int i = 0; i < 4; ++i) {
        QTransform t;
        t.translate(c.x(), c.y());
        t.rotate(90 * i);
        // Each head runs from the tip 7 units out, through barbs at 4 units reaching ±2.8, down a
        // 2-unit-wide shaft to 1 unit from the centre. The four rotations of 90° give the four
        // arms.
        QPolygonF head({QPointF(0, -7), QPointF(-2.8, -4), QPointF(-1, -4), QPointF(-1, -1), QPointF(1, -1),
                        QPointF(1, -4), QPointF(2.8, -4)});
        arrow.addPolygon(t.map(head));
        arrow.closeSubpath();
    }
    // The centre square, 6.9 to 9.1, fills the gap between the four shaft ends at 7 to 9 and
    // overlaps them slightly.
    arrow.addRect(QRectF(6.9, 6.9, 2.2, 2.2));
    // With winding fill the overlapping parts are filled instead of cancelling. simplified() then
    // merges everything into one outline, so no inner seams are stroked.
    arrow.setFillRule(Qt::WindingFill);
    p.setPen(QPen(line, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(fill);
    p.drawPath(arrow.simplified());
}

std::vector<EditorGlyph> FillAndSelectGlyphs()
{
    return {
        {QStringLiteral("TOOL_BUCKET22"), 22, [](QPainter& p) { Bucket(p); }},
        {QStringLiteral("TOOL_SELECT22"), 22,
         [](QPainter& p) {
             QPainterPath r;
             r.addRect(QRectF(2.5, 3.5, 11, 9));
             Marquee(p, r);
         }},
        {QStringLiteral("TOOL_LASSO22"), 22, [](QPainter& p) { Marquee(p, LassoPath()); }},
        {QStringLiteral("TOOL_SELECT_POLY22"), 22, [](QPainter& p) { Marquee(p, PolyPath()); }},
        {QStringLiteral("TOOL_WAND22"), 22, [](QPainter& p) { Wand(p); }},
        {QStringLiteral("TOOL_SELECT_MOVE22"), 22,
         [](QPainter& p) { FourWayArrow(p, QColor(60, 60, 60), QColor(20, 20, 20), 0.6); }},
    };
}

enum class SelectBadge { None, Add, Subtract, Intersect };

// A rimmed crosshair around the hot spot, the tool's sign at the lower right and the mode's badge
// above it.
const QPoint SelectCursorHotSpot(9, 9);

// Builds a selection tool cursor on a transparent 32-pixel image from a crosshair, the tool's sign
// and an optional mode badge.
QImage SelectCursor(const std::function<void(QPainter&)>& sign, SelectBadge badge)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(0);
    QPainter p(&image);
    const int x = SelectCursorHotSpot.x();
    const int y = SelectCursorHotSpot.y();
    // The arms run 3 to 8 pixels off the hot spot (9, 9): rows 1..6 and 12..17 vertically. Their
    // white rim just reaches row 0 and column 0.
    Rimmed(p, {QRect(x, y - 8, 1, 6), QRect(x, y + 3, 1, 6), QRect(x - 8, y, 6, 1), QRect(x + 3, y, 6, 1)});
    p.setRenderHint(QPainter::Antialiasing);
    p.save();
    // The sign's 16 units are scaled by 15/16 to 15 pixels, from 16 to 31 in the lower right
    // quarter.
    p.translate(16, 16);
    p.scale(15 / 16.0, 15 / 16.0);
    sign(p);
    p.restore();
    // Without a badge the cursor is done; the bucket cursor uses this path.
    if (badge == SelectBadge::None) return image;
    p.setRenderHint(QPainter::Antialiasing, false);
    // The badge is an 8×8 black box at x 22..29 and y 2..9 inside a one-pixel white rim, above the
    // sign. Its marks are drawn in white.
    const QRect box(22, 2, 8, 8);
    p.fillRect(box.adjusted(-1, -1, 1, 1), Qt::white);
    p.fillRect(box, Qt::black);
    p.setPen(Qt::white);
    switch (badge) {
    case SelectBadge::Add:
        // Two-pixel-wide lines each way, rows 5..6 and columns 25..26, each spanning 24..27, form
        // a thick plus.
        p.drawLine(24, 6, 27, 6);
        p.drawLine(25, 4, 25, 7);
        p.drawLine(26, 4, 26, 7);
        p.drawLine(24, 5, 27, 5);
        break;
    case SelectBadge::Subtract:
        // The minus uses rows 5 and 6 across columns 24 to 27, the same bar as the plus without
        // its vertical.
        p.drawLine(24, 5, 27, 5);
        p.drawLine(24, 6, 27, 6);
        break;
    case SelectBadge::Intersect:
        // The intersect mark is a one-pixel X corner to corner over columns and rows 24 to 27 and
        // 4 to 7.
        p.drawLine(24, 4, 27, 7);
        p.drawLine(24, 7, 27, 4);
        break;
    case SelectBadge::None: break;
    }
    return image;
}

// The move cursors: a rimmed four-way arrow whose centre is the hot spot, with what moves beside it.
const QPoint MoveCursorHotSpot(10, 10);

QImage MoveCursor(const std::function<void(QPainter&)>& sign)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.save();
    // The translation is (0, 0) for hot spot (10, 10), and the scale of 20/16 puts the arrow's
    // centre (8, 8) at (10, 10). Moving the hot spot moves the arrow with it.
    p.translate(MoveCursorHotSpot.x() - 10.0, MoveCursorHotSpot.y() - 10.0);
    p.scale(20 / 16.0, 20 / 16.0);
    FourWayArrow(p, Qt::white, Qt::black, 0.9);
    p.restore();
    // The sign goes at the lower right, 13 pixels square from 18 to 31, after restore has undone
    // the arrow's transform.
    p.translate(18, 18);
    p.scale(13 / 16.0, 13 / 16.0);
    sign(p);
    return image;
}

struct NamedCursor
{
    QString Name;
    QImage Image;
    QPoint HotSpot;
};

std::vector<NamedCursor> FillAndSelectCursors()
{
    std::vector<NamedCursor> cursors;
    // The bucket cursor reuses the selection cursor's crosshair and hot spot (9, 9), with no
    // badge.
    cursors.push_back({QStringLiteral("TOOL_BUCKET"), SelectCursor([](QPainter& p) { Bucket(p); }, SelectBadge::None),
                       SelectCursorHotSpot});
    const std::pair<const char*, std::function<void(QPainter&)>> kinds[] = {
        {"TOOL_SELECT_RECT",
         [](QPainter& p) {
             QPainterPath r;
             r.addRect(QRectF(2.5, 3.5, 11, 9));
             Marquee(p, r);
         }},
        {"TOOL_SELECT_LASSO", [](QPainter& p) { Marquee(p, LassoPath()); }},
        {"TOOL_SELECT_POLY", [](QPainter& p) { Marquee(p, PolyPath()); }},
        {"TOOL_SELECT_WAND", [](QPainter& p) { Wand(p); }},
    };
    const std::pair<const char*, SelectBadge> badges[] = {
        {"", SelectBadge::None}, {"_ADD", SelectBadge::Add}, {"_SUB", SelectBadge::Subtract},
        {"_AND", SelectBadge::Intersect}};
    // Every kind is combined with every badge. The names join kind and suffix, e.g.
    // TOOL_SELECT_LASSO, TOOL_SELECT_LASSO_ADD, _SUB and _AND: 16 cursors.
    for (const auto& [name, sign] : kinds)
        for (const auto& [suffix, badge] : badges)
            cursors.push_back({QString::fromLatin1(name) + QString::fromLatin1(suffix), SelectCursor(sign, badge),
                               SelectCursorHotSpot});
    // The four move cursors share MoveCursorHotSpot and differ only in the sign drawn at the lower
    // right.
    cursors.push_back({QStringLiteral("TOOL_MOVE_LAYER"), MoveCursor([](QPainter& p) {
                           p.setPen(Pen(QColor(30, 30, 30), 1));
                           p.setBrush(QColor(200, 220, 250));
                           p.drawRect(QRectF(4, 1, 10, 8));
                           p.drawRect(QRectF(2, 5, 10, 8));
                       }),
                       MoveCursorHotSpot});
    cursors.push_back({QStringLiteral("TOOL_MOVE_SELECT"), MoveCursor([](QPainter& p) {
                           QPainterPath r;
                           r.addRect(QRectF(2, 2, 12, 11));
                           Marquee(p, r);
                       }),
                       MoveCursorHotSpot});
    cursors.push_back({QStringLiteral("TOOL_MOVE_COPY"), MoveCursor([](QPainter& p) {
                           p.setPen(Pen(QColor(30, 30, 30), 1));
                           p.setBrush(Qt::white);
                           p.drawRect(QRectF(2, 2, 12, 12));
                           p.setPen(QPen(Qt::black, 2));
                           p.drawLine(QPointF(8, 4.5), QPointF(8, 11.5));
                           p.drawLine(QPointF(4.5, 8), QPointF(11.5, 8));
                       }),
                       MoveCursorHotSpot});
    cursors.push_back({QStringLiteral("TOOL_MOVE_CUT"), MoveCursor([](QPainter& p) {
                           p.setPen(Pen(QColor(30, 30, 30), 1.4));
                           p.setBrush(Qt::white);
                           p.drawEllipse(QRectF(1.5, 9.5, 5, 5));
                           p.drawEllipse(QRectF(9.5, 9.5, 5, 5));
                           p.drawLine(QPointF(5.5, 10), QPointF(12, 1.5));
                           p.drawLine(QPointF(10.5, 10), QPointF(4, 1.5));
                       }),
                       MoveCursorHotSpot});
    return cursors;
}

// The shape, pick and gradient tools: each glyph shows what the tool leaves on the image.
std::vector<EditorGlyph> ShapeToolGlyphs()
{
    // Captured by value into the line, rectangle and circle lambdas, which run after this function
    // has returned.
    const QColor ink(30, 70, 150);
    return {
        {QStringLiteral("TOOL_LINE22"), 22,
         [ink](QPainter& p) {
             p.setPen(QPen(ink, 2, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(2.5, 13.5), QPointF(13.5, 2.5));
         }},
        {QStringLiteral("TOOL_RECT22"), 22,
         [ink](QPainter& p) {
             p.setPen(Pen(ink, 1.4));
             p.setBrush(QColor(170, 200, 240));
             p.drawRect(QRectF(2, 3.5, 12, 9));
         }},
        {QStringLiteral("TOOL_CIRCLE22"), 22,
         [ink](QPainter& p) {
             p.setPen(Pen(ink, 1.4));
             p.setBrush(QColor(170, 200, 240));
             p.drawEllipse(QRectF(1.5, 3, 13, 10));
         }},
        {QStringLiteral("TOOL_DROPPER22"), 22,
         [](QPainter& p) {
             // The dropper is drawn about the glyph's centre and turned 45°, so its red tip points
             // to the lower left.
             p.translate(8, 8);
             p.rotate(45);
             p.setPen(Pen(QColor(40, 40, 40), 0.8));
             p.setBrush(QColor(60, 60, 70));
             p.drawRoundedRect(QRectF(-2.2, -7.5, 4.4, 4), 1.2, 1.2);
             p.setBrush(QColor(200, 225, 245));
             p.drawRect(QRectF(-1.4, -3.5, 2.8, 7));
             p.setBrush(QColor(200, 40, 40));
             p.drawPolygon(QPolygonF({QPointF(-1.4, 3.5), QPointF(1.4, 3.5), QPointF(0, 7.5)}));
         }},
        {QStringLiteral("TOOL_ZOOM22"), 22,
         [](QPainter& p) {
             p.setPen(QPen(QColor(90, 60, 30), 2.4, Qt::SolidLine, Qt::RoundCap));
             p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
             p.setPen(Pen(QColor(50, 50, 60), 1.3));
             p.setBrush(QColor(210, 235, 255));
             p.drawEllipse(QPointF(6.5, 6.5), 4.8, 4.8);
         }},
        {QStringLiteral("TOOL_HOTSPOT22"), 22,
         [](QPainter& p) {
             p.setPen(Pen(Qt::black, 0.8));
             p.setBrush(Qt::white);
             // The arrow's tip is at (4, 4), and the red ring drawn over it marks that point.
             p.drawPolygon(QPolygonF({QPointF(4, 4), QPointF(4, 15), QPointF(6.8, 12.2), QPointF(8.6, 15.5),
                                      QPointF(10, 14.8), QPointF(8.3, 11.6), QPointF(12, 11.6)}));
             p.setPen(Pen(QColor(210, 30, 30), 1.2));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(4, 4), 2.6, 2.6);
         }},
        {QStringLiteral("TOOL_GRADIENT22"), 22,
         [](QPainter& p) {
             QLinearGradient ramp(QPointF(2, 0), QPointF(14, 0));
             ramp.setColorAt(0, QColor(20, 40, 120));
             ramp.setColorAt(1, QColor(250, 250, 255));
             p.setPen(Pen(QColor(60, 60, 70), 0.8));
             p.setBrush(ramp);
             p.drawRect(QRectF(1.5, 3.5, 13, 9));
         }},
    };
}

// The shape tools' cursors: a rimmed crosshair whose open centre is the hot spot, with the tool's sign
// beside it; the dropper's tip and the magnifier's lens are their own hot spots.
const QPoint ShapeCursorHotSpot(10, 10);

QImage ShapeCursor(const std::function<void(QPainter&)>& sign)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(0);
    QPainter p(&image);
    const int x = ShapeCursorHotSpot.x();
    const int y = ShapeCursorHotSpot.y();
    // The crosshair is open in the middle, and the sign is scaled by 13/16 into 17..30 at the
    // lower right so that it never covers the hot spot (10, 10).
    Rimmed(p, {QRect(x, y - 8, 1, 6), QRect(x, y + 3, 1, 6), QRect(x - 8, y, 6, 1), QRect(x + 3, y, 6, 1)});
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(17, 17);
    p.scale(13 / 16.0, 13 / 16.0);
    sign(p);
    return image;
}

// The lens is centred at (11, 11) in ZoomCursor, so the lens centre is the hot spot.
const QPoint ZoomCursorHotSpot(11, 11);

QImage ZoomCursor()
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The handle is drawn first, white and 6 wide, then black and 3.5 wide, from (17, 17) to (27,
    // 27), giving a rim.
    p.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17, 17), QPointF(27, 27));
    p.setPen(QPen(Qt::black, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(17, 17), QPointF(27, 27));
    p.setPen(QPen(Qt::white, 4));
    p.drawEllipse(QPointF(11, 11), 8, 8);
    p.setPen(QPen(Qt::black, 1.5));
    // The lens is filled with translucent white. The cross inside it marks the hot spot at its
    // centre.
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawEllipse(QPointF(11, 11), 8, 8);
    p.drawLine(QPointF(8, 11), QPointF(14, 11));
    p.drawLine(QPointF(11, 8), QPointF(11, 14));
    return image;
}

// The colour filters and adjustments: what each does to a swatch or a picture.
void AlphaChecker(QPainter& p, const QRectF& r)
{
    // A 4×4 checker across r in white and grey, the usual ground for showing transparency.
    p.setPen(Qt::NoPen);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            p.setBrush((x + y) % 2 ? QColor(255, 255, 255) : QColor(190, 190, 190));
            p.drawRect(QRectF(r.left() + x * r.width() / 4, r.top() + y * r.height() / 4, r.width() / 4,
                              r.height() / 4));
        }
}

std::vector<EditorGlyph> ColorFilterGlyphs()
{
    return {
        {QStringLiteral("ACTION_COLOR16"), 16,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             // Multiply composition darkens where the three discs overlap, so the crossings show
             // mixed colours.
             p.setCompositionMode(QPainter::CompositionMode_Multiply);
             p.setBrush(QColor(250, 90, 90));
             p.drawEllipse(QPointF(5.5, 6), 4.5, 4.5);
             p.setBrush(QColor(90, 220, 90));
             p.drawEllipse(QPointF(10.5, 6), 4.5, 4.5);
             p.setBrush(QColor(90, 120, 250));
             p.drawEllipse(QPointF(8, 10.5), 4.5, 4.5);
         }},
        {QStringLiteral("ACTION_COLOR_PIXELIZE16"), 16,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             const QColor cells[4][4] = {
                 {{60, 120, 200}, {80, 150, 220}, {120, 180, 230}, {160, 200, 240}},
                 {{70, 160, 90}, {90, 140, 200}, {150, 190, 230}, {240, 220, 120}},
                 {{60, 140, 70}, {100, 170, 90}, {230, 200, 90}, {240, 180, 70}},
                 {{50, 110, 60}, {80, 150, 70}, {200, 150, 60}, {220, 130, 50}}};
             for (int y = 0; y < 4; ++y)
                 for (int x = 0; x < 4; ++x) {
                     p.setBrush(cells[y][x]);
                     p.drawRect(QRectF(1 + x * 3.5, 1 + y * 3.5, 3.5, 3.5));
                 }
         }},
        {QStringLiteral("ACTION_COLOR_DESATURATE16"), 16,
         [](QPainter& p) {
             // drawPie starts at 90° (the top) and sweeps 180° counter-clockwise, giving the left
             // half in colour; the second call gives the right half in grey.
             p.setPen(Pen(QColor(70, 70, 70), 1));
             p.setBrush(QColor(230, 80, 60));
             p.drawPie(QRectF(1.5, 1.5, 13, 13), 90 * 16, 180 * 16);
             p.setBrush(QColor(140, 140, 140));
             p.drawPie(QRectF(1.5, 1.5, 13, 13), -90 * 16, 180 * 16);
         }},
        {QStringLiteral("ACTION_COLOR_MONOCHROME16"), 16,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             for (int i = 0; i < 4; ++i) {
                 // Four vertical bars step from dark blue (30, 60, 120) to pale blue (210, 225,
                 // 240), each 3.5 units wide.
                 p.setBrush(QColor(30 + i * 60, 60 + i * 55, 120 + i * 40));
                 p.drawRect(QRectF(1 + i * 3.5, 2, 3.5, 12));
             }
             p.setPen(Pen(QColor(40, 50, 80), 1));
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(1, 2, 14, 12));
         }},
        {QStringLiteral("ACTION_COLOR_SEPIA16"), 16,
         [](QPainter& p) {
             p.setPen(Pen(QColor(90, 60, 30), 1));
             p.setBrush(QColor(235, 215, 175));
             p.drawRect(QRectF(1.5, 2.5, 13, 11));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(175, 130, 80));
             QPainterPath hill;
             hill.moveTo(2, 13);
             hill.lineTo(6, 7);
             hill.lineTo(9, 10);
             hill.lineTo(11, 8);
             hill.lineTo(14, 13);
             hill.closeSubpath();
             p.drawPath(hill);
             p.setBrush(QColor(200, 160, 100));
             p.drawEllipse(QPointF(11, 5.5), 1.5, 1.5);
         }},
        {QStringLiteral("ACTION_COLOR_POSTERIZE16"), 16,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             for (int i = 0; i < 4; ++i) {
                 p.setBrush(QColor(60 + i * 55, 40 + i * 40, 140 - i * 25));
                 // The bars grow 3, 6, 9 and 12 units tall from a common base at y 14, in four
                 // flat colours.
                 p.drawRect(QRectF(1 + i * 3.5, 14 - (i + 1) * 3, 3.5, (i + 1) * 3));
             }
         }},
        {QStringLiteral("ACTION_COLOR_INVERT16"), 16,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(30, 30, 30));
             p.drawPolygon(QPolygonF({QPointF(1.5, 1.5), QPointF(14.5, 1.5), QPointF(1.5, 14.5)}));
             p.setBrush(QColor(250, 250, 250));
             p.drawPolygon(QPolygonF({QPointF(14.5, 1.5), QPointF(14.5, 14.5), QPointF(1.5, 14.5)}));
             p.setPen(Pen(QColor(60, 60, 60), 1));
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(1.5, 1.5, 13, 13));
         }},
        {QStringLiteral("ACTION_COLOR_BRIGHTNESS16"), 16,
         [](QPainter& p) {
             p.setPen(Pen(QColor(200, 140, 20), 1.2));
             for (int i = 0; i < 8; ++i) {
                 // Eight rays run from radius 5 to 7, 45° apart. The disc inside is split by two
                 // pies into a light left half and a dark right half.
                 const qreal a = i * 3.14159265 / 4;
                 p.drawLine(QPointF(8 + 5 * std::cos(a), 8 + 5 * std::sin(a)),
                            QPointF(8 + 7 * std::cos(a), 8 + 7 * std::sin(a)));
             }
             p.setPen(Pen(QColor(120, 90, 20), 1));
             p.setBrush(QColor(250, 210, 60));
             p.drawPie(QRectF(4, 4, 8, 8), 90 * 16, 180 * 16);
             p.setBrush(QColor(110, 90, 40));
             p.drawPie(QRectF(4, 4, 8, 8), -90 * 16, 180 * 16);
         }},
        {QStringLiteral("ACTION_COLOR_HSL16"), 16,
         [](QPainter& p) {
             QConicalGradient wheel(QPointF(8, 8), 0);
             // Seven stops at hues 0, 60, … 360. (6·60) % 360 is 0 again, so the last stop repeats
             // the first and the wheel closes without a seam.
             for (int i = 0; i <= 6; ++i) wheel.setColorAt(i / 6.0, QColor::fromHsv((i * 60) % 360, 230, 240));
             p.setPen(Pen(QColor(70, 70, 70), 1));
             p.setBrush(wheel);
             p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
             p.setBrush(QColor(245, 245, 245));
             p.drawEllipse(QPointF(8, 8), 2.5, 2.5);
         }},
        {QStringLiteral("ACTION_COLOR_ALPHA16"), 16,
         [](QPainter& p) {
             AlphaChecker(p, QRectF(1, 1, 14, 14));
             p.setPen(Pen(QColor(30, 70, 160), 1));
             p.setBrush(QColor(50, 110, 220, 130));
             p.drawRect(QRectF(4.5, 4.5, 7, 7));
         }},
        {QStringLiteral("ACTION_PREMULTIPLY16"), 16,
         [](QPainter& p) {
             AlphaChecker(p, QRectF(1, 1, 14, 14));
             p.setPen(Pen(QColor(160, 40, 40), 2));
             p.drawLine(QPointF(5, 5), QPointF(11, 11));
             p.drawLine(QPointF(11, 5), QPointF(5, 11));
         }},
        {QStringLiteral("ACTION_UNPREMULTIPLY16"), 16,
         [](QPainter& p) {
             AlphaChecker(p, QRectF(1, 1, 14, 14));
             p.setPen(Pen(QColor(40, 110, 60), 2));
             p.drawLine(QPointF(4, 8), QPointF(12, 8));
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(40, 110, 60));
             p.drawEllipse(QPointF(8, 4.5), 1.3, 1.3);
             p.drawEllipse(QPointF(8, 11.5), 1.3, 1.3);
         }},
        {QStringLiteral("ACTION_FILTER_ZONEPLATE16"), 16,
         [](QPainter& p) {
             p.setBrush(Qt::NoBrush);
             // The first two rings are drawn 1.4 wide and the rest 0.8, with the colours
             // alternating; the rings close in towards the edge.
             const qreal radii[] = {1.5, 3.5, 5.0, 6.2, 7.2};
             for (size_t i = 0; i < std::size(radii); ++i) {
                 p.setPen(Pen(i % 2 ? QColor(60, 60, 60) : QColor(20, 20, 20), i < 2 ? 1.4 : 0.8));
                 p.drawEllipse(QPointF(8, 8), radii[i], radii[i]);
             }
         }},
    };
}

std::vector<NamedCursor> ShapeToolCursors()
{
    std::vector<NamedCursor> cursors;
    for (const EditorGlyph& g : ShapeToolGlyphs()) {
        // Drops the trailing "22" from the glyph name: "TOOL_LINE22" becomes the cursor name
        // "TOOL_LINE".
        const QString name = g.Name.left(g.Name.size() - 2);
        if (name == QStringLiteral("TOOL_DROPPER"))
            cursors.push_back({name, EyeDropper(), EyeDropperHotSpot});
        else if (name == QStringLiteral("TOOL_ZOOM"))
            cursors.push_back({name, ZoomCursor(), ZoomCursorHotSpot});
        else
            cursors.push_back({name, ShapeCursor(g.Draw), ShapeCursorHotSpot});
    }
    return cursors;
}

// The brushes: a round brush with a wet tip, a fingertip in a smear, and a grid bent by the liquify
// brush; the liquify kinds show their effect on a dot of four arrows.
std::vector<EditorGlyph> BrushToolGlyphs()
{
    const QColor ink(30, 70, 150);
    return {
        {QStringLiteral("TOOL_BRUSH22"), 22,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(150, 100, 50));
             // The brown handle is drawn first, then the metal ferrule, the wet blue spot and the
             // blue bristles over the lower end.
             p.drawPolygon(QPolygonF({QPointF(14.5, 1), QPointF(15.5, 2), QPointF(8.5, 9.5), QPointF(7, 8)}));
             p.setBrush(QColor(180, 180, 190));
             p.drawPolygon(QPolygonF({QPointF(7, 8), QPointF(8.5, 9.5), QPointF(7, 11), QPointF(5.5, 9.5)}));
             QRadialGradient wet(QPointF(4, 12.5), 4);
             wet.setColorAt(0, QColor(40, 90, 200));
             wet.setColorAt(1, QColor(40, 90, 200, 0));
             p.setBrush(wet);
             p.drawEllipse(QPointF(4, 12.5), 4, 3.2);
             p.setBrush(QColor(30, 70, 160));
             p.drawPolygon(QPolygonF({QPointF(5.5, 9.5), QPointF(7, 11), QPointF(3.5, 14.5), QPointF(2, 13)}));
         }},
        {QStringLiteral("TOOL_SMUDGE22"), 22,
         [](QPainter& p) {
             // The smear goes from transparent at the left to full red under the fingertip, so it
             // reads as paint dragged from right to left.
             QLinearGradient smear(QPointF(1, 12), QPointF(12, 12));
             smear.setColorAt(0, QColor(200, 60, 60, 0));
             smear.setColorAt(1, QColor(200, 60, 60));
             p.setPen(Qt::NoPen);
             p.setBrush(smear);
             p.drawRoundedRect(QRectF(1, 10, 12, 4.5), 2, 2);
             p.setPen(Pen(QColor(120, 80, 60), 0.9));
             p.setBrush(QColor(240, 200, 170));
             QPainterPath finger;
             finger.moveTo(9, 12.5);
             finger.cubicTo(QPointF(8, 10), QPointF(10, 2), QPointF(12.5, 1.5));
             finger.cubicTo(QPointF(15, 1.5), QPointF(15, 4), QPointF(14.5, 6));
             finger.cubicTo(QPointF(14, 9), QPointF(13, 13), QPointF(9, 12.5));
             p.drawPath(finger);
         }},
        {QStringLiteral("TOOL_LIQUIFY22"), 22,
         [ink](QPainter& p) {
             p.setPen(Pen(ink, 0.9));
             p.setBrush(Qt::NoBrush);
             for (int i = 0; i < 4; ++i) {
                 const qreal at = 2.5 + i * 3.7;
                 QPainterPath row, column;
                 row.moveTo(1.5, at);
                 // The control points move by (i − 1.5)·1.6: −2.4, −0.8, 0.8 and 2.4. The outer
                 // lines bow outward and the inner ones only slightly.
                 row.cubicTo(QPointF(6, at + (i - 1.5) * 1.6), QPointF(10, at + (i - 1.5) * 1.6), QPointF(14.5, at));
                 column.moveTo(at, 1.5);
                 column.cubicTo(QPointF(at + (i - 1.5) * 1.6, 6), QPointF(at + (i - 1.5) * 1.6, 10), QPointF(at, 14.5));
                 p.drawPath(row);
                 p.drawPath(column);
             }
         }},
        {QStringLiteral("LIQUIFY_WARP16"), 16,
         [ink](QPainter& p) {
             p.setPen(QPen(ink, 1.6, Qt::SolidLine, Qt::RoundCap));
             QPainterPath push;
             push.moveTo(2, 11);
             push.cubicTo(QPointF(5, 11), QPointF(7, 5), QPointF(12, 5));
             p.drawPath(push);
             p.setPen(Qt::NoPen);
             p.setBrush(ink);
             p.drawPolygon(QPolygonF({QPointF(15, 5), QPointF(11, 2), QPointF(11, 8)}));
         }},
        {QStringLiteral("LIQUIFY_BLOAT16"), 16,
         [ink](QPainter& p) {
             p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(8, 8), 2, 2);
             // Each of the four arrows is turned 45 + 90k degrees about the centre, with its shaft
             // from 3.5 to 6.5 and its head at 6.5, pointing out.
             for (int k = 0; k < 4; ++k) {
                 p.save();
                 p.translate(8, 8);
                 p.rotate(45 + 90 * k);
                 p.drawLine(QPointF(3.5, 0), QPointF(6.5, 0));
                 p.drawLine(QPointF(6.5, 0), QPointF(5, -1.5));
                 p.drawLine(QPointF(6.5, 0), QPointF(5, 1.5));
                 p.restore();
             }
         }},
        {QStringLiteral("LIQUIFY_PUCKER16"), 16,
         [ink](QPainter& p) {
             p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
             p.setBrush(Qt::NoBrush);
             p.drawEllipse(QPointF(8, 8), 1, 1);
             // The heads are at radius 3 and open outward, so each arrow points inward to the
             // small centre ring.
             for (int k = 0; k < 4; ++k) {
                 p.save();
                 p.translate(8, 8);
                 p.rotate(45 + 90 * k);
                 p.drawLine(QPointF(3, 0), QPointF(6.5, 0));
                 p.drawLine(QPointF(3, 0), QPointF(4.5, -1.5));
                 p.drawLine(QPointF(3, 0), QPointF(4.5, 1.5));
                 p.restore();
             }
         }},
        {QStringLiteral("LIQUIFY_TWIRL16"), 16,
         [ink](QPainter& p) {
             p.setPen(QPen(ink, 1.4, Qt::SolidLine, Qt::RoundCap));
             QPainterPath spiral;
             // Forty-one points, 0.3 radians apart (12 radians, nearly two turns), with the radius
             // growing 0.16 per step from 0.5 to 6.9.
             for (int i = 0; i <= 40; ++i) {
                 const qreal a = i * 0.3, r = 0.5 + i * 0.16;
                 const QPointF at(8 + r * std::cos(a), 8 + r * std::sin(a));
                 if (i == 0)
                     spiral.moveTo(at);
                 else
                     spiral.lineTo(at);
             }
             p.drawPath(spiral);
         }},
    };
}

// The round and smudge brushes' cursors: the shape tools' crosshair with the tool's sign, the hot spot
// in the open centre where the brush outline is drawn around.
std::vector<NamedCursor> BrushToolCursors()
{
    std::vector<NamedCursor> cursors;
    // Only the brush and the smudge tool get a cursor; the liquify glyphs get none here.
    for (const EditorGlyph& g : BrushToolGlyphs())
        if (g.Name == QStringLiteral("TOOL_BRUSH22") || g.Name == QStringLiteral("TOOL_SMUDGE22"))
            cursors.push_back({g.Name.left(g.Name.size() - 2), ShapeCursor(g.Draw), ShapeCursorHotSpot});
    return cursors;
}

// The blurs, the drop shadow and the emboss: a soft spot, a soft square, a square over its shadow, and
// a plate lit from the upper left.
std::vector<EditorGlyph> BlurGlyphs()
{
    return {
        {QStringLiteral("ACTION_FILTER_BLURGAUSS16"), 16,
         [](QPainter& p) {
             QRadialGradient soft(QPointF(8, 8), 7.5);
             soft.setColorAt(0.0, QColor(40, 90, 190));
             soft.setColorAt(0.35, QColor(60, 120, 210, 220));
             soft.setColorAt(1.0, QColor(90, 150, 230, 0));
             p.setPen(Qt::NoPen);
             p.setBrush(soft);
             p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
         }},
        {QStringLiteral("ACTION_FILTER_BLURBOX16"), 16,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             // Five nested squares, each inset 1.2 more, with alpha rising from 50 to 210. Each
             // stacks on those under it, so the centre is the darkest.
             for (int i = 0; i < 5; ++i) {
                 p.setBrush(QColor(60, 120, 210, 50 + i * 40));
                 p.drawRect(QRectF(1 + i * 1.2, 1 + i * 1.2, 14 - i * 2.4, 14 - i * 2.4));
             }
         }},
        {QStringLiteral("ACTION_FILTER_DROPSHADOW16"), 16,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             // Four shadow rectangles, shrinking and growing darker, are offset from the yellow
             // square that is drawn over them last.
             for (int i = 0; i < 4; ++i) {
                 p.setBrush(QColor(0, 0, 0, 30 + i * 25));
                 p.drawRoundedRect(QRectF(4 + i * 0.5, 4 + i * 0.5, 11 - i, 11 - i), 1.5, 1.5);
             }
             p.setPen(Pen(QColor(150, 100, 20), 0.8));
             p.setBrush(QColor(250, 210, 90));
             p.drawRect(QRectF(1.5, 1.5, 10, 10));
         }},
        {QStringLiteral("ACTION_FILTER_EMBOSS16"), 16,
         [](QPainter& p) {
             p.setPen(Qt::NoPen);
             p.setBrush(QColor(160, 160, 160));
             p.drawRect(QRectF(1, 1, 14, 14));
             // The light top-left edge and the dark bottom-right edge make the plate look raised,
             // lit from the upper left.
             p.setPen(Pen(QColor(245, 245, 245), 1.6));
             p.drawPolyline(QPolygonF({QPointF(4, 12), QPointF(4, 4), QPointF(12, 4)}));
             p.setPen(Pen(QColor(70, 70, 70), 1.6));
             p.drawPolyline(QPolygonF({QPointF(4.8, 12), QPointF(12, 12), QPointF(12, 4.8)}));
         }},
        // Morphology: a blot and the outline it grows to; threshold: a ramp cut into black and white.
        {QStringLiteral("ACTION_FILTER_MORPHOLOGY16"), 16,
         [](QPainter& p) {
             // The dotted rounded outline is drawn first; the blue blot is filled inside it.
             p.setPen(QPen(QColor(60, 120, 210), 1, Qt::DotLine));
             p.setBrush(Qt::NoBrush);
             p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 3, 3);
             p.setPen(Pen(QColor(20, 50, 110), 0.8));
             p.setBrush(QColor(60, 120, 210));
             QPainterPath blot;
             blot.moveTo(5, 4.5);
             blot.lineTo(11, 5);
             blot.lineTo(10, 8);
             blot.lineTo(11.5, 11.5);
             blot.lineTo(4.5, 11);
             blot.closeSubpath();
             p.drawPath(blot);
         }},
        {QStringLiteral("ACTION_COLOR_THRESHOLD16"), 16,
         [](QPainter& p) {
             // The upper half is a smooth dark-to-light ramp. The lower half is the same ramp cut
             // at its middle into a black and a white half.
             QLinearGradient ramp(QPointF(1, 0), QPointF(15, 0));
             ramp.setColorAt(0, QColor(20, 20, 20));
             ramp.setColorAt(1, QColor(240, 240, 240));
             p.setPen(Qt::NoPen);
             p.setBrush(ramp);
             p.drawRect(QRectF(1, 1, 14, 6.5));
             p.setBrush(QColor(15, 15, 15));
             p.drawRect(QRectF(1, 8.5, 7, 6.5));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(8, 8.5, 7, 6.5));
             p.setPen(Pen(QColor(90, 90, 90), 0.8));
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(1, 1, 14, 14));
         }},
    };
}

// The value prompt's preview: the plus and minus of its zoom buttons, and the hand that pans it, open
// while it hovers and closed while it drags.
// The transform group and its actions, and the filter and adjust groups: a small picture (a sky over a
// hill) turned, mirrored or resized.
void SmallPicture(QPainter& p, const QRectF& r)
{
    p.setPen(Pen(QColor(60, 60, 60), 0.8));
    p.setBrush(QColor(150, 200, 240));
    p.drawRect(r);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(80, 160, 80));
    QPainterPath hill;
    hill.moveTo(r.left(), r.bottom());
    hill.lineTo(r.left(), r.top() + r.height() * 0.7);
    // The hill rises from 70% of the height at the left, curves up towards 30% over the centre,
    // and ends at 75% on the right.
    hill.quadTo(r.center().x(), r.top() + r.height() * 0.3, r.right(), r.top() + r.height() * 0.75);
    hill.lineTo(r.right(), r.bottom());
    hill.closeSubpath();
    p.drawPath(hill);
}

std::vector<EditorGlyph> TransformGlyphs()
{
    const QColor arrow(200, 90, 30);
    // For vertical, the transform maps (x, y) to (16 − y, x). The axis x = 8 becomes y = 8, and
    // the two triangles mirror across the dashed horizontal line.
    const auto mirror = [=](bool vertical) {
        return [=](QPainter& p) {
            // Two halves of a triangle mirrored about the dashed axis.
            p.setPen(QPen(QColor(90, 90, 90), 1, Qt::DashLine));
            if (vertical)
                p.drawLine(QPointF(1, 8), QPointF(15, 8));
            else
                p.drawLine(QPointF(8, 1), QPointF(8, 15));
            if (vertical) {
                p.translate(16, 0);
                p.rotate(90);
            }
            p.setPen(Pen(QColor(30, 70, 150), 0.8));
            p.setBrush(QColor(70, 130, 220));
            p.drawPolygon(QPolygonF({QPointF(6.5, 3), QPointF(6.5, 13), QPointF(1.5, 13)}));
            p.setBrush(Qt::white);
            p.drawPolygon(QPolygonF({QPointF(9.5, 3), QPointF(9.5, 13), QPointF(14.5, 13)}));
        };
    };
    // For clockwise, the arrow is mirrored about x = 8 so it turns the other way, then shifted 1
    // right and shrunk to 90%, over a small picture at the lower left.
    const auto quarter = [=](bool clockwise) {
        return [=](QPainter& p) {
            SmallPicture(p, QRectF(1.5, 7.5, 8, 7));
            if (clockwise) {
                p.translate(16, 0);
                p.scale(-1, 1);
            }
            p.translate(1, 0);
            p.scale(0.9, 0.9);
            TurnArrow(p, arrow);
        };
    };
    return {
        {QStringLiteral("ACTION_TRANSFORM16"), 16,
         [](QPainter& p) {
             SmallPicture(p, QRectF(1.5, 1.5, 9, 8));
             p.setPen(QPen(QColor(90, 90, 90), 0.8, Qt::DashLine));
             p.setBrush(Qt::NoBrush);
             p.drawRect(QRectF(5.5, 5.5, 9, 9));
             p.setPen(Pen(QColor(30, 70, 150), 0.8));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(13, 13, 2.5, 2.5));
         }},
        {QStringLiteral("ACTION_FLIP_VER16"), 16, mirror(true)},
        {QStringLiteral("ACTION_FLIP_HOR16"), 16, mirror(false)},
        {QStringLiteral("ACTION_ROTATE_90CW16"), 16, quarter(true)},
        {QStringLiteral("ACTION_ROTATE_90CCW16"), 16, quarter(false)},
        {QStringLiteral("ACTION_ROTATE16"), 16,
         [=](QPainter& p) {
             // save and restore keep the turned picture's transform from reaching the arc and
             // arrowhead drawn after it.
             p.save();
             p.translate(8, 8);
             p.rotate(-20);
             SmallPicture(p, QRectF(-5, -4, 10, 8));
             p.restore();
             p.setPen(QPen(arrow, 1.6, Qt::SolidLine, Qt::FlatCap));
             p.setBrush(Qt::NoBrush);
             // The arc spans 30° to 150°, over the top; the arrowhead sits at its left end, near
             // (1, 5).
             p.drawArc(QRectF(1, 1, 14, 14), 30 * 16, 120 * 16);
             p.setPen(Pen(arrow, 0.8));
             p.setBrush(arrow);
             p.drawPolygon(QPolygonF({QPointF(1, 5), QPointF(5, 4.5), QPointF(2, 8.5)}));
         }},
        {QStringLiteral("ACTION_RESIZE16"), 16,
         [=](QPainter& p) {
             SmallPicture(p, QRectF(1.5, 6.5, 8, 8));
             p.setPen(QPen(arrow, 1.4, Qt::SolidLine, Qt::RoundCap));
             // The diagonal arrow runs from the picture's upper corner up to the right, with its
             // head at (15, 1).
             p.drawLine(QPointF(8, 8), QPointF(14, 2));
             p.setPen(Pen(arrow, 0.8));
             p.setBrush(arrow);
             p.drawPolygon(QPolygonF({QPointF(15, 1), QPointF(14.5, 6), QPointF(10, 1.5)}));
         }},
        {QStringLiteral("ACTION_RESIZE_CANVAS16"), 16,
         [](QPainter& p) {
             // The dashed outline is the enlarged canvas, and the picture keeps its size inside
             // it.
             p.setPen(QPen(QColor(90, 90, 90), 0.8, Qt::DashLine));
             p.setBrush(Qt::white);
             p.drawRect(QRectF(1.5, 1.5, 13, 13));
             SmallPicture(p, QRectF(4.5, 4.5, 7, 7));
         }},
        {QStringLiteral("ACTION_FILTER16"), 16,
         [](QPainter& p) {
             // A funnel over a picture.
             SmallPicture(p, QRectF(1.5, 8.5, 13, 6));
             p.setPen(Pen(QColor(80, 60, 30), 0.8));
             p.setBrush(QColor(230, 190, 90));
             // The funnel narrows to a spout at x 7 to 9 that ends just above the picture at the
             // bottom.
             p.drawPolygon(QPolygonF({QPointF(3, 1.5), QPointF(13, 1.5), QPointF(9, 6), QPointF(9, 9),
                                      QPointF(7, 10), QPointF(7, 6)}));
         }},
        {QStringLiteral("ACTION_ADJUST16"), 16,
         [](QPainter& p) {
             // Two sliders.
             p.setPen(Pen(QColor(90, 90, 90), 1.2));
             p.drawLine(QPointF(2, 5), QPointF(14, 5));
             p.drawLine(QPointF(2, 11), QPointF(14, 11));
             p.setPen(Pen(QColor(30, 70, 150), 0.8));
             p.setBrush(QColor(70, 130, 220));
             p.drawRoundedRect(QRectF(9, 2.5, 3, 5), 1, 1);
             p.drawRoundedRect(QRectF(4, 8.5, 3, 5), 1, 1);
         }},
    };
}

std::vector<EditorGlyph> PreviewGlyphs()
{
    // Draws a dark 12×3 bar, plus a 3×12 bar for the plus sign, centred in the 16-unit square.
    auto sign = [](bool plus) {
        return [plus](QPainter& p) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(40, 40, 40));
            p.drawRect(QRectF(2, 6.5, 12, 3));
            if (plus)
                p.drawRect(QRectF(6.5, 2, 3, 12));
        };
    };
    // These two glyphs are 10 pixels, so main's scale of 10/16 shrinks the 3-unit bars to under 2
    // pixels.
    return {{QStringLiteral("PREVIEW_ZOOMIN"), 10, sign(true)}, {QStringLiteral("PREVIEW_ZOOMOUT"), 10, sign(false)}};
}

const QPoint PreviewHandHotSpot(15, 15);

QImage PreviewHand(bool Closed)
{
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(0);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath hand;
    hand.addRoundedRect(QRectF(9, 14, 15, 12), 4, 4);
    // The fingers stick out 8 units above the palm when open and 2 when closed. The palm is 15×12
    // at (9, 14).
    const qreal reach = Closed ? 2 : 8;
    for (int i = 0; i < 4; ++i)
        hand.addRoundedRect(QRectF(9.5 + i * 3.6, 15 - reach - (i == 1 || i == 2 ? 1 : 0), 3.6, reach + 5), 1.8, 1.8);
    if (!Closed)
        hand.addPolygon(QPolygonF({QPointF(10, 18), QPointF(5, 14), QPointF(4, 16), QPointF(9, 23)}));
    // Winding fill keeps the overlapping finger and palm rectangles filled. simplified() merges
    // them into one outline, so the black pen draws no seams inside the hand.
    hand.setFillRule(Qt::WindingFill);
    p.setPen(QPen(Qt::black, 1.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(hand.simplified());
    return image;
}

std::vector<NamedCursor> PreviewCursors()
{
    return {{QStringLiteral("PREVIEW_HOVER"), PreviewHand(false), PreviewHandHotSpot},
            {QStringLiteral("PREVIEW_MOVE"), PreviewHand(true), PreviewHandHotSpot}};
}

// The credits the about box scrolls over the splash picture, UTF-16LE; "<version>" is filled in there.
QByteArray Credits()
{
    const QString text = QStringLiteral("Atelier\r\nVersion <version>\r\n\r\nResource editor for Windows modules\r\n\r\n"
                                        "by Lorn Kestovar\r\n\r\nBuilt with Qt\r\n");
    QByteArray bytes;
    // Writes each 16-bit UTF-16 unit as a little-endian word. The lines end in CR LF, and there is
    // no byte-order mark.
    for (const QChar c : text)
        PutWord(bytes, c.unicode());
    return bytes;
}

// Writes the whole array or fails. A failed open or a short write prints the path on stderr and
// returns false, and main then stops with exit code 1.
bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "glyphgen: cannot write %s\n", qPrintable(path));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    // The application object is created before the argument check because text and font drawing
    // need it. QGuiApplication also removes the Qt options it knows from argc and argv, so the
    // count checked below is the program's own.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: glyphgen <repository root>\n");
        return 2;
    }
    // Every output path below is taken relative to the repository root named by the single
    // argument.
    const QDir root(QString::fromLocal8Bit(argv[1]));
    root.mkpath(QStringLiteral("resources/glyphs"));
    root.mkpath(QStringLiteral("resources/cursors"));
    root.mkpath(QStringLiteral("docs"));

    std::vector<Glyph> glyphs = Glyphs();
    // The hint glyph has no Draw; only its Name is used. The block after the loop draws it, since
    // it is a plain round sign and not a framed glyph.
    const Glyph hint{QStringLiteral("HINT_INFO_50_SMALL"), false, false, {}, nullptr};
    // The qrc is built up as text while files are written and is saved only at the end. An early
    // return leaves the glyph and cursor files written but the qrc untouched.
    QString qrc = QStringLiteral("<RCC>\n    <qresource prefix=\"/res/BITMAP\">\n");
    // Each glyph's name and the 16-pixel image the contact sheet shows for it, in qrc order.
    std::vector<std::pair<QString, QImage>> loaded;
    for (const Glyph& g : glyphs) {
        const QImage image = Draw(g, 16);
        const QString file = QStringLiteral("glyphs/") + g.Name + (g.KeyedBmp ? QStringLiteral(".bmp") : QStringLiteral(".png"));
        const QImage stored = g.KeyedBmp ? Keyed(image) : image;
        if (!stored.save(root.filePath(QStringLiteral("resources/") + file)))
            return 1;
        qrc += QStringLiteral("        <file alias=\"%1\">%2</file>\n").arg(g.Name, file);
        // The file is read back from disk and passed through AsLoaded, so the sheet shows what the
        // stored file yields. For a keyed BMP that includes the magenta-keyed transparency.
        loaded.emplace_back(g.Name, AsLoaded(QImage(root.filePath(QStringLiteral("resources/") + file))));
    }
    {
        // The hint's info sign: a round "i", drawn once in the hint's own size.
        const QImage image = DrawPlain([](QPainter& p) {
            p.setPen(Pen(QColor(20, 70, 160), 1));
            p.setBrush(QColor(60, 130, 230));
            p.drawEllipse(QPointF(8, 8), 7.2, 7.2);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::white);
            p.drawEllipse(QPointF(8, 4.6), 1.4, 1.4);
            p.drawRoundedRect(QRectF(6.8, 6.8, 2.4, 6.2), 0.6, 0.6);
        }, 16);
        const QString file = QStringLiteral("glyphs/") + hint.Name + QStringLiteral(".png");
        if (!image.save(root.filePath(QStringLiteral("resources/") + file)))
            return 1;
        qrc += QStringLiteral("        <file alias=\"%1\">%2</file>\n").arg(hint.Name, file);
        // The hint is saved as a PNG with alpha, so the drawn image is what the file holds and it
        // goes onto the sheet as it is.
        loaded.emplace_back(hint.Name, image);
    }
    for (const DesignGlyph& g : DesignGlyphs()) {
        QImage image(g.Side, g.Side, QImage::Format_ARGB32);
        image.fill(0);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            g.Draw(p);
        }
        const QString file = QStringLiteral("glyphs/") + g.Name + (g.Keyed ? QStringLiteral(".bmp") : QStringLiteral(".png"));
        if (!(g.Keyed ? Keyed(image) : image).save(root.filePath(QStringLiteral("resources/") + file)))
            return 1;
        qrc += QStringLiteral("        <file alias=\"%1\">%2</file>\n").arg(g.Name, file);
        const QImage shown = AsLoaded(QImage(root.filePath(QStringLiteral("resources/") + file)));
        QImage cell(16, 16, QImage::Format_ARGB32);
        cell.fill(0);
        // The design glyph is centred in a 16-pixel cell. A 12 glyph sits at offset 2 and a 9
        // glyph at offset (16 − 9)/2 = 3 by integer division.
        QPainter(&cell).drawImage((16 - g.Side) / 2, (16 - g.Side) / 2, shown);
        loaded.emplace_back(g.Name, cell);
    }
    for (const ToolGlyph& g : ToolGlyphs()) {
        // Tool glyphs are 16 pixels, so DrawPlain's scale is 1 and their half-unit outlines land
        // on whole pixels.
        const QImage image = DrawPlain(g.Draw, 16);
        const QString file = QStringLiteral("glyphs/") + g.Name + QStringLiteral(".png");
        if (!image.save(root.filePath(QStringLiteral("resources/") + file)))
            return 1;
        qrc += QStringLiteral("        <file alias=\"%1\">%2</file>\n").arg(g.Name, file);
        loaded.emplace_back(g.Name, image);
    }
    // The editor glyph lists are joined in this order, and the order decides the files' order in
    // the qrc and the rows on the sheet.
    std::vector<EditorGlyph> editorGlyphs = EditorGlyphs();
    for (EditorGlyph& g : LayerGlyphs())
        editorGlyphs.push_back(std::move(g));
    for (EditorGlyph& g : FillAndSelectGlyphs())
        editorGlyphs.push_back(std::move(g));
    for (EditorGlyph& g : ShapeToolGlyphs())
        editorGlyphs.push_back(std::move(g));
    for (EditorGlyph& g : BrushToolGlyphs())
        editorGlyphs.push_back(std::move(g));
    for (EditorGlyph& g : ColorFilterGlyphs())
        editorGlyphs.push_back(std::move(g));
    for (EditorGlyph& g : BlurGlyphs())
        editorGlyphs.push_back(std::move(g));
    for (EditorGlyph& g : PreviewGlyphs())
        editorGlyphs.push_back(std::move(g));
    for (EditorGlyph& g : TransformGlyphs())
        editorGlyphs.push_back(std::move(g));
    for (const EditorGlyph& g : editorGlyphs) {
        QImage image(g.Side, g.Side, QImage::Format_ARGB32);
        image.fill(0);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            // Each glyph is drawn in 16 units scaled to its side: 22 gives 1.375 pixels per unit,
            // 10 gives 0.625.
            p.scale(g.Side / 16.0, g.Side / 16.0);
            g.Draw(p);
        }
        const QString file = QStringLiteral("glyphs/") + g.Name + QStringLiteral(".png");
        if (!image.save(root.filePath(QStringLiteral("resources/") + file)))
            return 1;
        qrc += QStringLiteral("        <file alias=\"%1\">%2</file>\n").arg(g.Name, file);
        // Glyphs of other sides are smoothed down to 16 for the sheet. The sheet later scales them
        // to 16, 22 and 32 again.
        loaded.emplace_back(g.Name, g.Side == 16 ? image
                                                 : image.scaled(16, 16, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                                       .convertToFormat(QImage::Format_ARGB32));
    }
    // Closes the bitmap prefix and opens the one for cursors. The cursor files are written to
    // resources/cursors/ and listed by their bare names as aliases.
    qrc += QStringLiteral("    </qresource>\n    <qresource prefix=\"/res/CURSOR\">\n");
    struct Cursor
    {
        QString Name;
        QImage Image;
        QPoint HotSpot;
    };
    // The order of this list matters below: the contact sheet takes entries 2 and 3 as
    // DLG_DESIGN_ADD and DLG_DESIGN_MOVE.
    const std::vector<Cursor> cursors{
        {QStringLiteral("DOCK_DRAG"), DockDrag(false), QPoint(0, 0)},
        {QStringLiteral("DOCK_DRAG_REJECT"), DockDrag(true), QPoint(0, 0)},
        {QStringLiteral("DLG_DESIGN_ADD"), DesignAdd(), DesignAddHotSpot},
        {QStringLiteral("DLG_DESIGN_MOVE"), DesignMove(), DesignMoveHotSpot},
        {QStringLiteral("MENU_DRAG"), MenuDrag(false), QPoint(0, 0)},
        {QStringLiteral("MENU_DRAG_REJECT"), MenuDrag(true), QPoint(0, 0)},
        {QStringLiteral("TOOL_DEFAULT"), ToolDefault(), ToolDefaultHotSpot},
        {QStringLiteral("VALUE_TRACKER_HOR"), ValueTrackerHor(), ValueTrackerHorHotSpot},
        {QStringLiteral("EDITOR_BITMAP_EYEDROPPER"), EyeDropper(), EyeDropperHotSpot},
        {QStringLiteral("TOOL_COLOR_PICKER"), EyeDropper(), EyeDropperHotSpot},
        {QStringLiteral("TOOL_PEN"), ToolPen(), ToolPenHotSpot},
        {QStringLiteral("TOOL_ERASER"), ToolEraser(), ToolEraserHotSpot},
        {QStringLiteral("DRAG_LAYER_MOVE"), DragLayer(LayerDrag::Move), QPoint(1, 1)},
        {QStringLiteral("DRAG_LAYER_COPY"), DragLayer(LayerDrag::Copy), QPoint(1, 1)},
        {QStringLiteral("DRAG_LAYER_REJECT"), DragLayer(LayerDrag::Reject), QPoint(1, 1)},
    };
    for (const Cursor& c : cursors) {
        if (!Write(root.filePath(QStringLiteral("resources/cursors/") + c.Name + QStringLiteral(".cur")),
                   CursorFile(c.Image, c.HotSpot.x(), c.HotSpot.y())))
            return 1;
        // %1 appears twice in the template, so the alias and the file name both take c.Name.
        qrc += QStringLiteral("        <file alias=\"%1\">cursors/%1.cur</file>\n").arg(c.Name);
    }
    // Each of these cursors carries its own image and hot spot from the builders above; they are
    // written like the fixed list but not drawn on the contact sheet.
    std::vector<NamedCursor> toolCursors = FillAndSelectCursors();
    for (NamedCursor& c : ShapeToolCursors())
        toolCursors.push_back(std::move(c));
    for (NamedCursor& c : BrushToolCursors())
        toolCursors.push_back(std::move(c));
    for (NamedCursor& c : PreviewCursors())
        toolCursors.push_back(std::move(c));
    for (const NamedCursor& c : toolCursors) {
        if (!Write(root.filePath(QStringLiteral("resources/cursors/") + c.Name + QStringLiteral(".cur")),
                   CursorFile(c.Image, c.HotSpot.x(), c.HotSpot.y())))
            return 1;
        qrc += QStringLiteral("        <file alias=\"%1\">cursors/%1.cur</file>\n").arg(c.Name);
    }
    qrc += QStringLiteral("    </qresource>\n    <qresource prefix=\"/res/ANICURSOR\">\n");
    std::vector<QByteArray> frames;
    // Each busy frame is a full one-image cursor file with hot spot (0, 0), embedded whole as an
    // "icon" chunk.
    for (int i = 0; i < 8; ++i)
        frames.push_back(CursorFile(BusyFrame(i), 0, 0));
    // A rate of 6 jiffies shows each frame for 6/60 = 0.1 s, so the 8 frames loop every 0.8 s.
    if (!Write(root.filePath(QStringLiteral("resources/cursors/KO_BUSY.ani")), AnimatedCursorFile(frames, 32, 6)))
        return 1;
    // The animated cursor goes under its own prefix, and this closes the qrc document before it is
    // written as UTF-8.
    qrc += QStringLiteral("        <file alias=\"KO_BUSY\">cursors/KO_BUSY.ani</file>\n    </qresource>\n</RCC>\n");
    if (!Write(root.filePath(QStringLiteral("resources/glyphs.qrc")), qrc.toUtf8()))
        return 1;

    // Contact sheet: every glyph as the program hands it out, small/medium/large by normal/disabled/hot.
    const int cell = 40;
    const int label = 220;
    const int header = 40;
    // Width: 220 for the labels plus 9 glyph cells plus room for 4 more, 220 + 360 + 160 = 740.
    // Height: the header plus one row per glyph plus four cursor rows.
    QImage sheet(label + 9 * cell + 4 * cell, header + int(loaded.size() + 4) * cell, QImage::Format_ARGB32);
    sheet.fill(QColor(236, 236, 236));
    QPainter p(&sheet);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(Qt::black);
    const char* states[] = {"normal", "disabled", "hot"};
    // Column headers show the size above the state: 16 + (0, 6 or 16) gives 16, 22 and 32,
    // combined with normal, disabled and hot.
    for (int s = 0; s < 3; ++s)
        for (int t = 0; t < 3; ++t)
            p.drawText(QRect(label + (s * 3 + t) * cell, 0, cell, header), Qt::AlignCenter | Qt::TextWordWrap,
                       QStringLiteral("%1\n%2").arg(16 + (s == 1 ? 6 : s == 2 ? 16 : 0)).arg(QString::fromLatin1(states[t])));
    int row = 0;
    for (const auto& [name, image] : loaded) {
        const int y = header + row * cell;
        p.setPen(Qt::black);
        p.drawText(QRect(4, y, label - 8, cell), Qt::AlignVCenter | Qt::AlignLeft, name);
        for (int s = 0; s < 3; ++s) {
            // Each glyph is shown at 16, 22 and 32, scaled smoothly from its 16-pixel image, and
            // centred in a 40-pixel cell: a 22 sits at offset 9.
            const int side = s == 0 ? 16 : s == 1 ? 22 : 32;
            const QImage sized = side == 16 ? image
                : image.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).convertToFormat(QImage::Format_ARGB32);
            for (int t = 0; t < 3; ++t) {
                QImage shown = sized;
                // The disabled column shows the image as it comes out of AdjustHSLBitmap with
                // arguments 0, −255 and 32. The hot column is drawn here unchanged, like the
                // normal one.
                if (t == 1)
                    AdjustHSLBitmap(sized, shown, 0, -255, 32);
                p.drawImage(label + (s * 3 + t) * cell + (cell - side) / 2, y + (cell - side) / 2, shown);
            }
        }
        ++row;
    }
    // The cursors, every frame of the busy one; the dialog editor's on a light and a dark ground, with
    // their hot spots marked beside them.
    int y = header + row * cell;
    // The first cursor row holds the two dock drag cursors, then the eight busy frames in cells 2
    // to 9.
    p.drawText(QRect(4, y, label - 8, cell), Qt::AlignVCenter, QStringLiteral("DOCK_DRAG, _REJECT, KO_BUSY"));
    p.drawImage(label, y + 4, DockDrag(false));
    p.drawImage(label + cell, y + 4, DockDrag(true));
    for (int i = 0; i < 8; ++i)
        p.drawImage(label + (2 + i) * cell, y + 4, BusyFrame(i));
    y += cell;
    p.drawText(QRect(4, y, label - 8, cell), Qt::AlignVCenter, QStringLiteral("DLG_DESIGN_ADD, _MOVE"));
    // For i = 2 and 3 the pair of cells starts at label and label + 2·cell. The second cell of
    // each pair is filled dark, so every cursor appears on a light and a dark ground.
    for (size_t i = 2; i < 4; ++i) {
        const int x = label + int(i - 2) * 2 * cell;
        p.fillRect(QRect(x + cell, y, cell, cell), QColor(50, 50, 60));
        for (const int dx : {0, cell}) {
            p.drawImage(x + dx + 4, y + 4, cursors[i].Image);
            // Red ticks above and to the left of each cursor mark its hot spot's column and row.
            // Both are offset by the same 4 pixels as the image so that they line up.
            p.fillRect(QRect(x + dx + 4 + cursors[i].HotSpot.x() - 1, y + 1, 3, 2), QColor(230, 0, 0));
            p.fillRect(QRect(x + dx + 1, y + 4 + cursors[i].HotSpot.y() - 1, 2, 3), QColor(230, 0, 0));
        }
    }
    y += cell;
    p.setPen(Qt::black);
    p.drawText(QRect(4, y, label - 8, cell), Qt::AlignVCenter, QStringLiteral("MENU_DRAG, _REJECT"));
    p.drawImage(label, y + 4, MenuDrag(false));
    p.drawImage(label + cell, y + 4, MenuDrag(true));
    y += cell;
    p.drawText(QRect(4, y, label - 8, cell), Qt::AlignVCenter, QStringLiteral("TOOL_DEFAULT"));
    // The default tool cursor is drawn on the light ground and on a dark cell beside it, with no
    // hot spot marks.
    p.fillRect(QRect(label + cell, y, cell, cell), QColor(50, 50, 60));
    for (const int dx : {0, cell})
        p.drawImage(label + dx + 4, y + 4, ToolDefault());
    p.end();
    if (!sheet.save(root.filePath(QStringLiteral("docs/glyphs.png"))))
        return 1;

    root.mkpath(QStringLiteral("resources/splash"));
    const QImage splash = Splash();
    // The || chain stops at the first failure, so the files after a failed one are not written and
    // main returns 1.
    if (!splash.save(root.filePath(QStringLiteral("resources/splash/SPLASH.png"))) ||
        !Write(root.filePath(QStringLiteral("resources/splash/SPLASH.wav")), Chime()) ||
        !Write(root.filePath(QStringLiteral("resources/splash/CREDITS.txt")), Credits()) ||
        !Write(root.filePath(QStringLiteral("resources/splash.qrc")),
               "<RCC>\n"
               "    <qresource prefix=\"/res/PNG\">\n        <file alias=\"SPLASH\">splash/SPLASH.png</file>\n    </qresource>\n"
               "    <qresource prefix=\"/res/DISCO\">\n        <file alias=\"SPLASH\">splash/SPLASH.wav</file>\n    </qresource>\n"
               "    <qresource prefix=\"/res/TEXT\">\n        <file alias=\"CREDITS\">splash/CREDITS.txt</file>\n    </qresource>\n"
               "</RCC>\n"))
        return 1;
    // The icon a desktop shows for the program (installed under share/icons/hicolor).
    root.mkpath(QStringLiteral("resources/icons"));
    // Every size is drawn fresh from the vector easel, not scaled from one bitmap, so the small
    // sizes keep their lines.
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        if (!AppIcon(size).save(root.filePath(QStringLiteral("resources/icons/atelier-%1.png").arg(size))))
            return 1;
    // The cursor figure is the fixed list's size plus one for the busy cursor.
    std::printf("glyphgen: %d bitmaps, %d cursors, splash picture, chime, credits and program icons\n", int(loaded.size()),
                int(cursors.size()) + 1);
    return 0;
}
