// The folder a file dialog without a file of its own starts in: the one a dialog last chose a file in
// since the module opened, else the module's own folder, so that a picture or a header beside the
// module is one click away.
#pragma once

#include <QString>

QString FileDialogFolder();
// The open module's file (empty for a new module): its folder is where the dialogs start again.
void SetFileDialogModule(const QString& ModuleFileName);
// A dialog chose FileName: the next one starts in its folder.
void NoteFileDialogChoice(const QString& FileName);
