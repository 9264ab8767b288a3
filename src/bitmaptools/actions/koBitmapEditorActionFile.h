#pragma once

// Loading and saving the editor's image. "file.open" replaces the content with a layer file, the layers
// of a Photoshop document or any picture the picture layer reads; "file.save" writes a layer file, a PNG
// with alpha or a 32-bit BMP, keeping the file it replaces under its name plus ".backup".

#include "bitmapeditor/koBitmapEditorAction.h"

#include <functional>

class QDialog;
class QFileDialog;

// The last file name of one file action. What is stored are this object's own Filename and Valid, so
// the name outlives the program.
class TBitmapEditorActionFileSettings : public TBitmapEditorActionSettings {
    Q_OBJECT
    Q_PROPERTY(QString Filename MEMBER FFilename)

public:
    using TBitmapEditorActionSettings::TBitmapEditorActionSettings;
    QObject* GetSettingsObject() override { return this; }
    // After loading: a valid name becomes the action's.
    bool ApplySettings() override;
    // Before saving: nothing is stored while the action has no name.
    bool UpdateSettings() override;
    const QString& Filename() const { return FFilename; }

private:
    QString FFilename;
};

class TCustomBitmapEditorActionFile : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TCustomBitmapEditorActionFile, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;

    const QString& Filename() const { return FFilename; }
    void SetFilename(const QString& Value) { FFilename = Value; }
    void CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options) override;
    // "File.Import" or "File.Export".
    virtual QString SettingsName() const = 0;

    // Runs the file dialogs; tests answer them here. Null: exec().
    std::function<int(QDialog&)> ExecuteDialog;

protected:
    // The dialog starts in the folder and on the name of FFilename.
    bool RunFileDialog(QFileDialog& Dialog, QString& FileName);

    QString FFilename;
};

class TBitmapEditorActionFileOpen : public TCustomBitmapEditorActionFile, public IBitmapEditorFileOpenAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionFileOpen, TCustomBitmapEditorActionFile)

public:
    using TCustomBitmapEditorActionFile::TCustomBitmapEditorActionFile;
    static const TBitmapEditorDescriptor Descriptor;

    QString SettingsName() const override { return QStringLiteral("File.Import"); }
    void Execute(TBitmap32& Buffer) override;

    // The open dialog over every picture format; true with the chosen file in FileName.
    bool PromptFileName(QString& FileName) override;
    // Loads the file as one change "Load image...". A picture that does not read raises before
    // anything changes.
    void OpenFile(const QString& FileName) override;
    void OpenFileAs(const QString& FileName, const QString& ChangeName) override;
};

class TBitmapEditorActionFileSave : public TCustomBitmapEditorActionFile {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionFileSave, TCustomBitmapEditorActionFile)

public:
    using TCustomBitmapEditorActionFile::TCustomBitmapEditorActionFile;
    static const TBitmapEditorDescriptor Descriptor;

    QString SettingsName() const override { return QStringLiteral("File.Export"); }
    void Execute(TBitmap32& Buffer) override;

    // By extension: ".lay" a layer file, ".png" the flattened image with alpha, anything else the current
    // buffer as a 32-bit BMP. An existing file is kept as FileName + ".backup" (best effort).
    void SaveToFile(const QString& FileName);
};

// The filter of every picture the open action reads: all of them, then one entry per format.
QString BitmapEditorPictureFilter();

// Registers "file.open" and "file.save" in the category "file".
void koBitmapEditorActionFile_Initialize();
void koBitmapEditorActionFile_Finalize();
