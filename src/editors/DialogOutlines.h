// The controls of a dialog too big to design, drawn as outlines by one widget: a widget per control
// past a few thousand costs seconds of painting (the toolkit clips each sibling against the others)
// and deep recursion, where one pass over the controls costs milliseconds.
#pragma once

#include "editors/koDialogUnits.h"
#include "kinds/koResourceItemDialog.h"

#include <QPointer>
#include <QWidget>

class TDialogOutlines : public QWidget {
    Q_OBJECT

public:
    // Parent is the dialog's form; the outlines cover it and let the mouse through.
    TDialogOutlines(TDialogResourceItem* Dialog, QWidget* Parent);

    // The base units and the menu bar's height the controls are placed by; repaints.
    void SetPlacement(const TDialogBaseUnits& Units, int MenuOffset);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    // The dialog may go before the form does.
    QPointer<TDialogResourceItem> FDialog;
    TDialogBaseUnits FUnits{6, 13};
    int FMenuOffset = 0;
};
