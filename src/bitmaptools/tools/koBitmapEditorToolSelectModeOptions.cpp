/*
 * Builds a strip of four checkable mode buttons that exclude one another, each with a drawn icon.
 * Pressing one records the mode, hands it to the tool's editor and calls OnChange. A 100 ms timer
 * keeps the checked button in step with the editor's mode, which can change without a press.
 * SelectMode() holds only the mode last pressed or set, not the one the timer shows.
 */
#include "koBitmapEditorToolSelectModeOptions.h"

#include "bitmapeditor/koBitmapEditorTool.h"

#include <QAction>
#include <QActionGroup>
#include <QPainter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Two overlapping squares; the mode decides which parts are filled.
QIcon ModeIcon(TSelectionOperation Mode)
{
    // The canvas is 16x16 and starts transparent. Square a spans pixels 1 to 9 and square b spans
    // 6 to 14, so they overlap in the 4x4 block from 6 to 9, which the subtract and intersect
    // icons pick out.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(0);
    QPainter p(&image);
    const QRect a(1, 1, 9, 9), b(6, 6, 9, 9);
    const QColor fill(70, 120, 200), line(30, 30, 30);
    switch (Mode) {
    case soReplace: p.fillRect(b, fill); break;
    case soInclude: p.fillRect(a, fill); p.fillRect(b, fill); break;
    case soExclude: p.fillRect(a, fill); p.fillRect(a.intersected(b), Qt::white); break;
    case soIntersect: p.fillRect(a.intersected(b), fill); break;
    }
    p.setPen(line);
    // Each outline is shrunk by one because a one-pixel pen draws a QRect one pixel wider and
    // taller than the rect, so each 9-pixel square keeps a 9-pixel border.
    p.drawRect(a.adjusted(0, 0, -1, -1));
    p.drawRect(b.adjusted(0, 0, -1, -1));
    return QIcon(QPixmap::fromImage(image));
}

} // namespace

TFrameBitmapEditorToolSelectModeOptions::TFrameBitmapEditorToolSelectModeOptions(QWidget* Parent) : QFrame(Parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* bevel = new QFrame(this);
    bevel->setFrameShape(QFrame::HLine);
    layout->addWidget(bevel);
    FToolBar = new QToolBar(this);
    FToolBar->setIconSize(QSize(16, 16));
    layout->addWidget(FToolBar);
    FGroup = new QActionGroup(this);
    // Checking any button unchecks the others, so SetSelectMode and UpdateActions only ever need
    // to check one.
    FGroup->setExclusive(true);
    auto make = [this](const char* Name, const char* Caption, const char* Hint, TSelectionOperation Mode) {
        auto* action = new QAction(ModeIcon(Mode), QString::fromLatin1(Caption), this);
        action->setObjectName(QString::fromLatin1(Name));
        action->setToolTip(QString::fromLatin1(Hint));
        action->setCheckable(true);
        FGroup->addAction(action);
        FToolBar->addAction(action);
        // Only a press emits triggered; setChecked from the timer does not, so polling never
        // reaches Execute or OnChange.
        connect(action, &QAction::triggered, this, [this, Mode] { Execute(Mode); });
        return action;
    };
    ActionSelectReplace = make("ActionSelectReplace", "Replace", "Replace select mode", soReplace);
    ActionSelectAdd = make("ActionSelectAdd", "Add", "Add select mode (Shift)", soInclude);
    ActionSelectSubtract = make("ActionSelectSubtract", "Subtract", "Subtract select mode (Alt)", soExclude);
    ActionSelectIntersect = make("ActionSelectIntersect", "Intersect", "Intersect select mode (Shift+Alt)", soIntersect);
    ActionSelectReplace->setChecked(true);
    // The update handlers of the buttons: they follow the editor's mode while the frame is shown.
    FUpdateTimer = new QTimer(this);
    FUpdateTimer->setInterval(100);
    connect(FUpdateTimer, &QTimer::timeout, this, [this] { UpdateActions(); });
    FUpdateTimer->start();
}

QAction* TFrameBitmapEditorToolSelectModeOptions::ActionFor(TSelectionOperation Mode) const
{
    switch (Mode) {
    case soInclude: return ActionSelectAdd;
    case soExclude: return ActionSelectSubtract;
    case soIntersect: return ActionSelectIntersect;
    case soReplace: break;
    }
    // Replace, and any value outside the four modes, gets the Replace button.
    return ActionSelectReplace;
}

void TFrameBitmapEditorToolSelectModeOptions::SetSelectMode(TSelectionOperation Value)
{
    FSelectMode = Value;
    ActionFor(Value)->setChecked(true);
}

void TFrameBitmapEditorToolSelectModeOptions::Execute(TSelectionOperation Mode)
{
    SetSelectMode(Mode);
    // The editor is set at once, so the next selection uses the new mode without waiting on
    // OnChange.
    if (FTool && FTool->BitmapEditor()) FTool->BitmapEditor()->SetSelectMode(Mode);
    if (OnChange) OnChange();
}

void TFrameBitmapEditorToolSelectModeOptions::UpdateActions()
{
    if (!FTool || !FTool->BitmapEditor()) return;
    // Only the button follows the editor; FSelectMode stays as it was, so a mode held by modifier
    // keys is shown but is not what SelectMode() returns.
    ActionFor(FTool->BitmapEditor()->GetSelectMode())->setChecked(true);
}
