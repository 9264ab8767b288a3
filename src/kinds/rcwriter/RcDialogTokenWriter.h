// Dialogs written into a script by their tokens: an edited dialog changes only the values that changed
// (a caption, a control's text, position, ID or style terms), a control added gets a line of its own, a
// control removed loses its lines, a control moved in the tab order moves its lines, a control that no
// token edit can make is written alone. Whatever it cannot write exactly it declines, and the dialog is
// written whole.
#pragma once

void RcDialogTokenWriter_Initialize();
void RcDialogTokenWriter_Finalize();
