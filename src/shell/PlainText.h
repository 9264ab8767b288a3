// Text taken from a file, a name or the person reaches widgets as its characters, never as markup: Qt
// reads text that might be markup as rich text, and rich text loads what an <img> names (a device, a pipe)
// and lays out whatever nesting the text holds, on the window's thread.
#pragma once

#include <QMessageBox>
#include <QString>

#include <memory>

class QAction;
class QLabel;
class QWidget;

// A message box that shows Text as typed; a carriage return alone breaks the line. Every box of the
// program is made here.
std::unique_ptr<QMessageBox> CreatePlainMessageBox(QMessageBox::Icon Icon, const QString& Caption, const QString& Text,
                                                   QMessageBox::StandardButtons Buttons, QWidget* Parent);

// A label that shows its text as typed.
QLabel* CreatePlainLabel(const QString& Text = QString(), QWidget* Parent = nullptr);

// Text for a tool tip that Qt shows as these characters (a tool tip takes text that might be markup as
// markup): such text is escaped and marked as rich text, other text stays as it is.
QString PlainToolTip(const QString& Text);

// Sets an action's text; its tool tip (the text without mnemonics) shows as these characters.
void SetPlainActionText(QAction* Action, const QString& Text);
