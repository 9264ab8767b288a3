/*
 * Picture open and save dialogs on Qt's widget-based file dialog, driven by a filter string of
 * alternating descriptions and patterns joined by '|'. SetFilter turns that string into Qt name
 * filters, and FilterIndex and SetFilterIndex count those filters from 1. When the user picks
 * another file type, the combo handler saves the typed name and flags the change. DoTypeChange,
 * run on filterSelected, then swaps the name's extension for the new type's or restores the saved
 * name. Every chosen file is passed to NoteFileDialogChoice.
 */
#include "koDialogs.h"

#include "platform/FileDialogFolder.h"
#include "platform/SysUtils.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QTimer>

namespace {
// The dialog's file name box.
QLineEdit* FileNameEdit(const QFileDialog* dialog) { return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); }
} // namespace

std::optional<QString> PictureDialogTypeChangeName(const QString& Filter, int FilterIndex, const QString& FileName)
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    // Descriptions sit at even positions and patterns at odd ones, so index 1 reads parts[1] and
    // index 2 reads parts[3].
    const qsizetype patternAt = qsizetype(FilterIndex) * 2 - 1;
    if (FilterIndex < 1 || patternAt >= parts.size()) return std::nullopt;
    QString pattern = parts.at(patternAt);
    const qsizetype cut = pattern.indexOf(QLatin1Char(';'));
    // Only the first of several patterns counts: "*.bmp;*.dib" becomes "*.bmp".
    if (cut >= 0) pattern.truncate(cut);
    const QString ext = ExtractFileExt(pattern);
    // An extension holding a wildcard, an empty name or a folder gives no new name, and the caller
    // then keeps or restores the typed text.
    if (ext.isEmpty() || ext.contains(QLatin1Char('*')) || ext.contains(QLatin1Char('?'))) return std::nullopt;
    if (FileName.isEmpty() || QFileInfo(FileName).isDir()) return std::nullopt;
    // The folder is dropped and only the bare file name with the new extension is returned.
    return ChangeFileExt(ExtractFileName(FileName), ext);
}

TOpenPictureDialog::TOpenPictureDialog(QWidget* Parent) : QFileDialog(Parent)
{
    // The named child widgets looked up here and in FileNameEdit exist only in Qt's own dialog,
    // not in the platform one.
    setOption(QFileDialog::DontUseNativeDialog);
    // A changed entry is announced before the dialog reacts to it; the name taken then is good for the
    // rest of this event only.
    if (auto* combo = findChild<QComboBox*>(QStringLiteral("fileTypeCombo")))
        connect(combo, &QComboBox::currentIndexChanged, this, [this] {
            if (const QLineEdit* edit = FileNameEdit(this)) FNameBeforeTypeChange = edit->text();
            FTypeIndexChanged = true;
            // The zero-delay timer clears the flag once the current event is handled, so a later
            // filterSelected not caused by the combo never restores a stale name.
            QTimer::singleShot(0, this, [this] { FTypeIndexChanged = false; });
        });
    connect(this, &QFileDialog::filterSelected, this, [this] { DoTypeChange(); });
    // Beside the module (or where the last dialog chose), not in the process's working folder; a caller
    // with a file of its own shows that file's folder instead.
    if (const QString folder = FileDialogFolder(); !folder.isEmpty()) setDirectory(folder);
    connect(this, &QFileDialog::fileSelected, this, [](const QString& File) { NoteFileDialogChoice(File); });
}

void TOpenPictureDialog::SetFilter(const QString& Value)
{
    FFilter = Value;
    const QStringList parts = Value.split(QLatin1Char('|'));
    QStringList filters;
    // Pairs are read two at a time and an unpaired trailing description is dropped, so
    // "Bitmaps|*.bmp;*.dib" becomes "Bitmaps (*.bmp *.dib)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters.append(parts.at(i) + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    setNameFilters(filters);
}

// A selected filter that is not in the list gives -1 + 1 = 0.
int TOpenPictureDialog::FilterIndex() const { return int(nameFilters().indexOf(selectedNameFilter())) + 1; }

void TOpenPictureDialog::SetFilterIndex(int Value)
{
    // Indexes outside 1..count are ignored.
    if (Value >= 1 && Value <= nameFilters().size()) selectNameFilter(nameFilters().at(Value - 1));
}

QString TOpenPictureDialog::CurrentFileName() const
{
    const QLineEdit* edit = FileNameEdit(this);
    const QString typed = edit ? edit->text() : QString();
    const QString folder = directory().absolutePath();
    // With nothing typed, the folder path is returned, and PictureDialogTypeChangeName rejects it
    // as a folder.
    return typed.isEmpty() ? folder : QDir(folder).filePath(typed);
}

void TOpenPictureDialog::DoTypeChange()
{
    const std::optional<QString> name = PictureDialogTypeChangeName(FFilter, FilterIndex(), CurrentFileName());
    if (QLineEdit* edit = FileNameEdit(this)) {
        // When the type changed but no new name came out, the text typed before the change is put
        // back.
        if (name) edit->setText(*name);
        else if (FTypeIndexChanged) edit->setText(FNameBeforeTypeChange);
    }
    FTypeIndexChanged = false;
    if (OnTypeChange) OnTypeChange();
}

TSavePictureDialog::TSavePictureDialog(QWidget* Parent) : TOpenPictureDialog(Parent) { setAcceptMode(QFileDialog::AcceptSave); }
