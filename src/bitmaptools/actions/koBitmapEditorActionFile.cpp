#include "koBitmapEditorActionFile.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorLayerFile.h"
#include "pixels/koGraphics32File.h"
#include "pixels/koGraphics32PSD.h"

#include "model/PictureBudget.h"
#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/GifImage.h"
#include "platform/Icon.h"
#include "platform/JpegImage.h"
#include "platform/PictureHeader.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"
#include "shell/koDialogs.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>

#include <cstring>
#include <memory>
#include <vector>

namespace {

const char* const SAllFiles = "All files (*.*)|*.*";

std::vector<std::unique_ptr<TBitmapEditorActionFactory>> FileFactories;

struct TPictureFormat {
    const char* Description;
    const char* Extensions; // ";"-separated, without dots
    std::unique_ptr<TGraphic> (*Create)();
};

template <class T>
std::unique_ptr<TGraphic> CreateGraphic()
{
    return std::make_unique<T>();
}

// The picture layer's readers by extension. Layer files and Photoshop documents have readers of their own.
const TPictureFormat PictureFormats[] = {
    {"Bitmaps", "bmp;dib", &CreateGraphic<TBitmap>},
    {"Portable network graphics", "png", &CreateGraphic<TPngImage>},
    {"JPEG images", "jpg;jpeg;jpe;jfif", &CreateGraphic<TJPEGImage>},
    {"GIF images", "gif", &CreateGraphic<TGIFImage>},
    {"Icons", "ico;cur", &CreateGraphic<TIcon>},
};

const TPictureFormat* PictureFormatOf(const QString& Extension)
{
    for (const TPictureFormat& format : PictureFormats)
        if (QString::fromLatin1(format.Extensions).split(QLatin1Char(';')).contains(Extension, Qt::CaseInsensitive))
            return &format;
    return nullptr;
}

QString Patterns(const char* Extensions)
{
    QStringList patterns;
    for (const QString& extension : QString::fromLatin1(Extensions).split(QLatin1Char(';')))
        patterns << QStringLiteral("*.") + extension;
    return patterns.join(QLatin1Char(';'));
}

QString FilterEntry(const char* Description, const char* Extensions)
{
    const QString patterns = Patterns(Extensions);
    return QStringLiteral("%1 (%2)|%2").arg(QString::fromLatin1(Description), patterns);
}

QByteArray ReadWholeFile(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(Format(QStringLiteral("Cannot open file \"%s\". %s"), {FileName, file.errorString()}));
    return file.readAll();
}

// Any picture as 32-bit pixels: what has no alpha comes out opaque, a picture's own transparency stays.
TBitmap32 ReadPicture(const QString& FileName, const QByteArray& Bytes)
{
    const QString extension = QFileInfo(FileName).suffix();
    QImage image;
    if (const TPictureFormat* format = PictureFormatOf(extension)) {
        std::unique_ptr<TGraphic> graphic = format->Create();
        TBytesStream stream(Bytes);
        graphic->LoadFromStream(stream);
        image = graphic->ToQImage();
    } else {
        // Whatever else Qt's image plugins read (TGA, TIFF, WebP, ...).
        QImageReader reader(FileName);
        if (!reader.canRead())
            throw EInvalidGraphic(Format(QStringLiteral("Unknown picture file extension (.%s)"), {extension}));
        image = reader.read();
        if (image.isNull()) throw EInvalidGraphic(reader.errorString());
        if (!image.hasAlphaChannel()) image = image.convertToFormat(QImage::Format_RGB32);
    }
    if (image.isNull()) throw EInvalidGraphic(QStringLiteral("Bitmap image is not valid"));
    return TBitmap32(image.convertToFormat(QImage::Format_ARGB32));
}

// The first bytes of a file, enough for any picture header that gives its size.
QByteArray FileHead(const QString& FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(Format(QStringLiteral("Cannot open file \"%s\". %s"), {FileName, file.errorString()}));
    return file.read(256);
}

// The editor's refusal of the picture Bytes hold, from its header; a header that gives no size is
// measured once decoded.
void CheckHeaderSize(IBitmapEditor* Editor, const QByteArray& Bytes)
{
    int64_t width = 0, height = 0;
    if (PictureHeaderSides(Bytes, width, height)) CheckIncomingPictureSize(Editor, width, height, QStringLiteral("picture"));
}

// Source drawn into Dest with its top-left corner at At, cut to Dest; Dest was transparent, so drawing
// is copying.
void CopyInto(TBitmap32& Dest, const TBitmap32& Source, const QPoint& At)
{
    const QRect target = QRect(At, QSize(Source.Width(), Source.Height())) & QRect(0, 0, Dest.Width(), Dest.Height());
    for (int y = target.top(); y <= target.bottom(); ++y)
        std::memcpy(Dest.ScanLine(y) + target.left(), Source.ScanLine(y - At.y()) + (target.left() - At.x()),
                    size_t(target.width()) * sizeof(TColor32));
}

// What Load image reads of a file before the editor takes it.
struct TIncomingPicture {
    bool Psd = false;
    QByteArray Bytes;
    TPSDDocument Document;
    TBitmap32 Picture;
};

// From this many pixels on (by the header), a picture is decoded off the window's thread.
constexpr int64_t BackgroundReadPixels = int64_t(1) << 20;

// A picture read whole (a Photoshop document, or any other picture's pixels) taken into the editor as one
// step named ChangeName, once the checks that need its pixels have passed.
void TakePicture(IBitmapEditor* Editor, TIncomingPicture& Incoming, const QString& ChangeName)
{
    const bool psd = Incoming.Psd;
    TPSDDocument& document = Incoming.Document;
    TBitmap32& picture = Incoming.Picture;
    const bool layered = psd && !document.Layers.empty();
    TBitmap32& whole = psd ? document.Composite : picture;
    if (layered)
        CheckPicturePixels(document.Width, document.Height, int64_t(document.Layers.size()));
    else
        CheckPicturePixels(whole.Width(), whole.Height(), 0);
    // Formats whose header was not measured are measured now.
    CheckIncomingPictureSize(Editor, layered ? document.Width : whole.Width(), layered ? document.Height : whole.Height(),
                             QStringLiteral("picture"));
    if (!layered) CheckIncomingPictureColors(Editor, whole);

    TUpdateGuard<IBitmapEditor> update(Editor);
    Editor->Changed(ChangeName);
    IBitmapEditorLayers* layers = Editor->GetLayers();
    layers->Clear();
    Editor->GetMask()->Clear(0);
    if (!layered) {
        // A document without layers opens as its merged picture, moved in: a copy would hold it twice.
        TBitmap32& buffer = Editor->GetBuffer();
        {
            auto onChange = std::move(buffer.OnChange);
            TFinally rebind([&] { buffer.OnChange = std::move(onChange); });
            buffer = std::move(psd ? document.Composite : picture);
        }
        buffer.Changed();
        return;
    }
    // The layers carry the picture; the merged one would only add to what is held while they are made.
    document.Composite = TBitmap32();

    Editor->SetImageSize({document.Width, document.Height});
    TBitmap32& buffer = Editor->GetBuffer();
    buffer.SetSize(document.Width, document.Height);
    buffer.Clear(0);
    buffer.Changed();
    bool first = true;
    for (TPSDLayer& source : document.Layers) {
        IBitmapEditorLayer* layer = layers->Add();
        TUpdateGuard<IBitmapEditorLayer> layerUpdate(layer);
        layer->SetName(source.Name);
        TBitmap32& pixels = layer->GetBitmap();
        CopyInto(pixels, source.Image, source.Bounds.topLeft());
        source.Image = TBitmap32();
        pixels.Changed();
        layer->SetEnabled(!source.Hidden);
        layer->SetSelected(first);
        layer->SetOpacity(source.Opacity);
        layer->SetBlendMode(PSDBlendModeID(source.BlendKey));
        first = false;
    }
}

} // namespace

QString BitmapEditorPictureFilter()
{
    QStringList all;
    QStringList entries;
    for (const TPictureFormat& format : PictureFormats) {
        all << Patterns(format.Extensions);
        entries << FilterEntry(format.Description, format.Extensions);
    }
    all << QStringLiteral("*.lay") << QStringLiteral("*.psd");
    entries << FilterEntry("Layered image", "lay") << FilterEntry("Photoshop documents", "psd");
    return QStringLiteral("All pictures (%1)|%1|").arg(all.join(QLatin1Char(';'))) + entries.join(QLatin1Char('|'));
}

// --- TBitmapEditorActionFileSettings ---

bool TBitmapEditorActionFileSettings::ApplySettings()
{
    if (Valid()) static_cast<TCustomBitmapEditorActionFile*>(Owner())->SetFilename(FFilename);
    return Valid();
}

bool TBitmapEditorActionFileSettings::UpdateSettings()
{
    const QString& name = static_cast<TCustomBitmapEditorActionFile*>(Owner())->Filename();
    const bool valid = !name.isEmpty();
    setProperty("Valid", valid);
    if (valid) FFilename = name;
    return valid;
}

// --- TCustomBitmapEditorActionFile ---

void TCustomBitmapEditorActionFile::CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options)
{
    Options = std::make_shared<TBitmapEditorActionFileSettings>(this);
    Name = SettingsName();
}

bool TCustomBitmapEditorActionFile::RunFileDialog(QFileDialog& Dialog, QString& FileName)
{
    Dialog.setOption(QFileDialog::ReadOnly, false);
    Dialog.setDefaultSuffix(QStringLiteral("bmp"));
    Dialog.setSizeGripEnabled(true);
    if (!FileName.isEmpty()) {
        const QFileInfo info(FileName);
        Dialog.setDirectory(info.absolutePath());
        Dialog.selectFile(info.fileName());
    }
    const int result = ExecuteDialog ? ExecuteDialog(Dialog) : Dialog.exec();
    if (result != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return false;
    FileName = Dialog.selectedFiles().first();
    return true;
}

// --- TBitmapEditorActionFileOpen ---

const TBitmapEditorDescriptor TBitmapEditorActionFileOpen::Descriptor{
    .Caption = "Load image...", .Hint = "Loads an image file", .Glyph = "ACTION_FILEOPEN16", .GlyphIdent = "file.open"};

void TBitmapEditorActionFileOpen::Execute(TBitmap32&)
{
    if (PromptFileName(FFilename)) OpenFile(FFilename);
}

bool TBitmapEditorActionFileOpen::PromptFileName(QString& FileName)
{
    TOpenPictureDialog dialog(QApplication::activeWindow());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.SetFilter(BitmapEditorPictureFilter() + QLatin1Char('|') + QString::fromLatin1(SAllFiles));
    return RunFileDialog(dialog, FileName);
}

void TBitmapEditorActionFileOpen::OpenFile(const QString& FileName)
{
    OpenFileAs(FileName, GetCaption());
}

void TBitmapEditorActionFileOpen::OpenFileAs(const QString& FileName, const QString& ChangeName)
{
    IBitmapEditor* editor = BitmapEditor();
    const QString extension = QFileInfo(FileName).suffix();
    if (extension.compare(QStringLiteral("lay"), Qt::CaseInsensitive) == 0) {
        // A layer file starts with its flattened picture: its header gives the picture's size.
        CheckHeaderSize(editor, FileHead(FileName));
        TFileStream stream(FileName, fmOpenRead);
        TUpdateGuard<IBitmapEditor> update(editor);
        // The layer file is read and checked whole before the editor changes: the change is named
        // once it has loaded, so a file that does not read leaves no step.
        editor->LoadFromStream(stream);
        editor->Changed(ChangeName);
        return;
    }

    // Read whole before anything changes, so a file that does not read leaves no step behind.
    auto incoming = std::make_shared<TIncomingPicture>();
    incoming->Psd = extension.compare(QStringLiteral("psd"), Qt::CaseInsensitive) == 0;
    incoming->Bytes = ReadWholeFile(FileName);
    // Measured before it is decoded: a few hundred kilobytes can claim gigabytes of pixels.
    CheckHeaderSize(editor, incoming->Bytes);
    const auto decode = [incoming, FileName] {
        // The file's bytes go once decoded: the commit holds the picture twice for a moment.
        const QByteArray bytes = std::move(incoming->Bytes);
        if (incoming->Psd)
            incoming->Document = ReadPSD(TBinaryReader(bytes));
        else
            incoming->Picture = ReadPicture(FileName, bytes);
    };
    // A big picture is decoded off the window's thread when the editor can show that it is.
    int64_t width = 0, height = 0;
    if (PictureHeaderSides(incoming->Bytes, width, height) && PictureArea(width, height) >= BackgroundReadPixels &&
        ReadIncomingPicture(
            editor, [decode](const std::atomic<bool>*, std::atomic<int>*) { decode(); },
            [editor, incoming, ChangeName] { TakePicture(editor, *incoming, ChangeName); }))
        return;
    decode();
    TakePicture(editor, *incoming, ChangeName);
}

// --- TBitmapEditorActionFileSave ---

const TBitmapEditorDescriptor TBitmapEditorActionFileSave::Descriptor{
    .Caption = "Save as...", .Hint = "Saves the image to a file", .Glyph = "ACTION_FILESAVE16",
    .GlyphIdent = "file.save"};

void TBitmapEditorActionFileSave::Execute(TBitmap32&)
{
    TSavePictureDialog dialog(QApplication::activeWindow());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.SetFilter(FilterEntry("Bitmaps", "bmp") + QLatin1Char('|') + FilterEntry("Layered image", "lay") +
                     QLatin1Char('|') + FilterEntry("Portable network graphics", "png") + QLatin1Char('|') +
                     QString::fromLatin1(SAllFiles));
    QString name = FFilename;
    if (!RunFileDialog(dialog, name)) return;
    FFilename = name;
    SaveToFile(FFilename);
}

void TBitmapEditorActionFileSave::SaveToFile(const QString& FileName)
{
    IBitmapEditor* editor = BitmapEditor();
    if (QFile::exists(FileName)) {
        const QString backup = FileName + QStringLiteral(".backup");
        if (QFile::exists(backup)) QFile::remove(backup);
        QFile::rename(FileName, backup);
    }
    const QString extension = QFileInfo(FileName).suffix();
    if (extension.compare(QStringLiteral("lay"), Qt::CaseInsensitive) == 0) {
        TFileStream stream(FileName, fmCreate);
        editor->SaveToStream(stream);
    } else if (extension.compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0) {
        TBitmap32 flattened;
        editor->SaveToBitmap32(flattened, false);
        QImageWriter writer(FileName, "png");
        if (!writer.write(flattened.ToQImage()))
            throw EFCreateError(Format(QStringLiteral("Cannot create file \"%s\". %s"), {FileName, writer.errorString()}));
    } else {
        // Whatever the extension: the current buffer, not the flattened image.
        TFileStream stream(FileName, fmCreate);
        SaveBitmap32ToStream(editor->GetBuffer(), stream);
    }
}

void koBitmapEditorActionFile_Initialize()
{
    if (!FileFactories.empty()) return;
    FileFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        TBitmapEditorActionFileOpen::ClassInfo(), QStringLiteral("file"), QStringLiteral("file.open"), 0, 0));
    FileFactories.push_back(std::make_unique<TBitmapEditorActionFactory>(
        TBitmapEditorActionFileSave::ClassInfo(), QStringLiteral("file"), QStringLiteral("file.save"), 1, 0));
}

void koBitmapEditorActionFile_Finalize()
{
    while (!FileFactories.empty()) FileFactories.pop_back();
}
