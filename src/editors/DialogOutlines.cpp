/*
 * Paints every control of a dialog as a plain rectangle on one overlay widget that sits over the
 * dialog's form. Rectangles come from DialogControlRect, using the base units and menu offset last
 * passed to SetPlacement.
 */
#include "DialogOutlines.h"

#include "editors/koDialogForm.h"
#include "kinds/koResourceItemDialog.h"

#include <QPaintEvent>
#include <QPainter>

TDialogOutlines::TDialogOutlines(TDialogResourceItem* Dialog, QWidget* Parent) : QWidget(Parent), FDialog(Dialog)
{
    setObjectName(QStringLiteral("DialogOutlines"));
    // Mouse events pass through to the form beneath, and no background is filled, so the form
    // stays visible.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
}

void TDialogOutlines::SetPlacement(const TDialogBaseUnits& Units, int MenuOffset)
{
    FUnits = Units;
    FMenuOffset = MenuOffset;
    update();
}

void TDialogOutlines::paintEvent(QPaintEvent* Event)
{
    // The QPointer is null once the dialog is gone, and then nothing is drawn.
    if (!FDialog) return;
    QPainter painter(this);
    const QRect shown = Event->rect();
    painter.setPen(palette().color(QPalette::Dark));
    painter.setBrush(Qt::NoBrush);
    TResourceDialogItems* items = FDialog->Items();
    // Only what the exposed area meets: one pass, no widget and no text per control.
    for (int i = 0; i < items->Count(); ++i) {
        const QRect r = DialogControlRect(*items->Items(i), FUnits, FMenuOffset);
        // A 1-pixel pen strokes one pixel past a QRect's right and bottom edges, so shrinking by
        // one keeps the outline inside the control's rectangle.
        if (r.intersects(shown)) painter.drawRect(r.adjusted(0, 0, -1, -1));
    }
}
