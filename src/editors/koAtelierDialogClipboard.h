// Dialog controls on the clipboard: a block in the binary form encoding, "TPF0", one property list per
// control (0x01, the control's properties, 0x00), then 0x00. A control's published properties go as
// the form writer writes them; its text ("Text", a wide string) and creation data ("Extra", binary),
// which it does not publish, go along so that a pasted control loses neither.
#pragma once

#include <QByteArray>
#include <QList>

class TDialogResourceItem;
class TDialogResourceItemControl;

// The clipboard format's name: the MIME type Qt gives the platform's format "AtelierDialogItem".
extern const char* const DialogItemClipboardFormat;

// The block of the controls, in the order given.
QByteArray WriteDialogControlsBlock(const QList<TDialogResourceItemControl*>& Controls);

// Appends the block's controls at the end of Dialog's controls and returns them in block order; an
// empty block adds nothing, bytes after the end marker are ignored. The block is untrusted: it is read
// and checked whole before the dialog changes, and a value a new control refuses removes the controls
// added so far, so a bad block raises (EReadError family, naming what is wrong and where) and leaves
// the dialog as it was. Pasted controls keep their IDs: an identifier binds to the dialog's module's
// symbol of its name only where that symbol holds the very number; no symbol is made.
QList<TDialogResourceItemControl*> ReadDialogControlsBlock(TDialogResourceItem* Dialog, const QByteArray& Block);

// Moves Controls together, keeping their places to one another, by the least that brings the box
// around them inside Dialog's client area (to its left or top edge when the box is larger). Controls
// already inside stay where they are.
void PlaceInsideDialog(TDialogResourceItem& Dialog, const QList<TDialogResourceItemControl*>& Controls);

// Dialog units a pasted copy moves right and down from a control it would lie exactly on.
inline constexpr int PasteOffset = 8;

// Gives a new control an ID of its own: one no control of the module and no symbol of the project holds
// (the module's next-control counter value when it keeps the counter, given back should the control take
// an existing ID instead); a dialog in no module numbers above its own controls (from 1000 on).
void GiveNewControlID(TDialogResourceItem& Dialog, TDialogResourceItemControl* Added);
// Where the project names its elements by symbols (a main header), a new control's ID gets a symbol of
// its own, named like the dialog's other controls (their prefix, IDC_ where they have none) and after
// its kind (Kind, "Edit Box" gives IDC_EDITBOX).
void NameNewControlID(TDialogResourceItem& Dialog, TDialogResourceItemControl* Added, const QString& Kind);

// Pasted controls (the last ones of Dialog) told from the controls they were copied from: one whose ID
// another control of the dialog holds gets a new one (GiveNewControlID), so a copy pasted into another
// dialog keeps its ID; and when one of them would lie exactly on a control of the dialog, all move
// PasteOffset dialog units right and down, as often as it takes.
void SeparateFromOriginals(TDialogResourceItem& Dialog, const QList<TDialogResourceItemControl*>& Pasted);
