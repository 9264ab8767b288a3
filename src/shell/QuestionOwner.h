// Where a question of the program is shown: above every window of the program, so that a person never
// faces a window that looks frozen because its question is covered by a tool window.
#pragma once

class QDialog;
class QWidget;

// The window a question is shown over: the modal window on screen, else the program's active window,
// else Preferred's window.
QWidget* QuestionOwner(QWidget* Preferred);

// Call before Box is shown: where a window of the program is kept above the others, the box is kept
// above too, else that window would cover it.
void KeepAboveProgram(QWidget* Box);

// Shows Dialog modally, kept above the program's windows; its result.
int ExecAboveProgram(QDialog& Dialog);
