/*
 * Keeps the open module's folder and the last chosen file's folder in function-local statics;
 * FileDialogFolder prefers the chosen one while it is still a folder, and setting a module forgets
 * it.
 */
#include "FileDialogFolder.h"

#include <QFileInfo>

namespace {
QString& ModuleFolder()
{
    static QString folder;
    return folder;
}
QString& ChosenFolder()
{
    static QString folder;
    return folder;
}
} // namespace

QString FileDialogFolder()
{
    if (!ChosenFolder().isEmpty() && QFileInfo(ChosenFolder()).isDir()) return ChosenFolder();
    return ModuleFolder();
}

void SetFileDialogModule(const QString& ModuleFileName)
{
    ModuleFolder() = ModuleFileName.isEmpty() ? QString() : QFileInfo(ModuleFileName).absolutePath();
    ChosenFolder().clear();
}

void NoteFileDialogChoice(const QString& FileName)
{
    // An empty name keeps the previous choice.
    if (!FileName.isEmpty()) ChosenFolder() = QFileInfo(FileName).absolutePath();
}
