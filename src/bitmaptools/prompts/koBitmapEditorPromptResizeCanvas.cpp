/*
 * Adds a Position group with a three-by-three grid of tool buttons, one per TResizeAlignment, for
 * choosing where the old picture is anchored on the resized canvas. Each button's action carries
 * its alignment as data; triggering it sets FResizeAlignment, and UpdateImages redraws the icons
 * so the chosen cell shows the anchor square and its neighbours show arrows pointing away from it.
 */
#include "koBitmapEditorPromptResizeCanvas.h"

#include "platform/Exceptions.h"

#include <QAction>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Row-major layout of the buttons; UpdateImages also uses int(Grid[r][c]) as an index into the
// icons AnchorImage draws.
constexpr TResizeAlignment Grid[3][3] = {
    {raTopLeft, raTop, raTopRight}, {raLeft, raCenter, raRight}, {raBottomLeft, raBottom, raBottomRight}};

// Image k < 8 points toward alignment k; image 8 is the anchor square.
QIcon AnchorImage(int Index)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(0);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink(40, 40, 40);
    if (Index == 8) {
        painter.fillRect(QRectF(3, 3, 10, 10), ink);
    } else {
        // Directions of the alignments top-left, top, top-right, right, bottom-right, bottom, bottom-left, left.
        static const int dx[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
        static const int dy[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
        // The arrow is drawn along +x and turned toward (dx, dy) in y-down coordinates: index 1,
        // top, gives atan2(-1, 0) = -90 degrees, so the arrow points up.
        const double angle = std::atan2(double(dy[Index]), double(dx[Index]));
        painter.translate(8, 8);
        painter.rotate(angle * 180 / 3.14159265358979);
        QPainterPath arrow;
        arrow.moveTo(6, 0);
        arrow.lineTo(1, -5);
        arrow.lineTo(1, -2);
        arrow.lineTo(-6, -2);
        arrow.lineTo(-6, 2);
        arrow.lineTo(1, 2);
        arrow.lineTo(1, 5);
        arrow.closeSubpath();
        painter.fillPath(arrow, ink);
    }
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

TFrameResizeCanvasPrompt::TFrameResizeCanvasPrompt(QWidget* Owner) : TFrameCustomResizePrompt(Owner)
{
    setMinimumHeight(237);
    // The icons must exist before UpdateImages reads them at the end of the constructor.
    for (int i = 0; i < 9; ++i) FImages[i] = AnchorImage(i);
    FrameLayout()->addSpacing(12);
    auto* group = new QGroupBox(QStringLiteral(" &Position"), this);
    FrameLayout()->addWidget(group);
    FrameLayout()->addSpacing(8);
    auto* row = new QHBoxLayout(group);
    row->addWidget(new QLabel(QStringLiteral("Anchor:"), group), 0, Qt::AlignTop);
    auto* grid = new QGridLayout();
    grid->setSpacing(0);
    row->addLayout(grid);
    row->addStretch(1);
    static const char* const names[3][3] = {{"ActionNW", "ActionN", "ActionNE"},
                                            {"ActionW", "ActionCenter", "ActionE"},
                                            {"ActionSW", "ActionS", "ActionSE"}};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            auto* action = new QAction(this);
            action->setObjectName(QString::fromLatin1(names[r][c]));
            action->setData(int(Grid[r][c]));
            connect(action, &QAction::triggered, this,
                    [this, action] { GuardedCall([this, action] { ActionAlignExecute(action); }); });
            FButtons[r][c] = action;
            auto* button = new QToolButton(group);
            button->setDefaultAction(action);
            button->setFixedSize(23, 22);
            button->setCursor(Qt::PointingHandCursor);
            button->setAutoRaise(false);
            grid->addWidget(button, r, c);
        }
    FResizeAlignment = raCenter;
    UpdateImages();
}

void TFrameResizeCanvasPrompt::ActionAlignExecute(QAction* Sender)
{
    FResizeAlignment = TResizeAlignment(Sender->data().toInt());
    UpdateImages();
}

void TFrameResizeCanvasPrompt::UpdateImages()
{
    // Finds the chosen alignment's cell, keeping the centre if the value is not in Grid.
    int r0 = 1, c0 = 1;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            if (Grid[r][c] == FResizeAlignment) {
                r0 = r;
                c0 = c;
            }
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // (dr, dc) is the cell's place in a 3x3 window centred on the anchor, so the anchor
            // gets Grid[1][1] and each neighbour the direction it lies in. With the top-left
            // anchored, cell (0, 1) gets Grid[1][2], raRight, and (2, 2) falls outside the window,
            // gets -1 and no icon.
            const int dr = r - r0 + 1, dc = c - c0 + 1;
            const int image = dr >= 0 && dr <= 2 && dc >= 0 && dc <= 2 ? int(Grid[dr][dc]) : -1;
            FImageIndex[r][c] = image;
            FButtons[r][c]->setIcon(image >= 0 ? FImages[image] : QIcon());
        }
}
