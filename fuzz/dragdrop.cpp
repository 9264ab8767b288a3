// The binary blocks of drops read from any bytes: file drop lists and name lists, shell item arrays,
// file group descriptors, DIBs and HTML clipboard text. Nothing may be read outside the bytes; what
// reads is written again and reads back the same.
#include "FuzzCommon.h"

#include "dragdrop/DragDrop.h"
#include "dragdrop/DragDropFile.h"
#include "dragdrop/DragDropGraphics.h"
#include "dragdrop/DragDropInternet.h"
#include "dragdrop/DragDropPIDL.h"
#include "platform/Exceptions.h"

namespace {

QStringList ListOf(const TUnicodeStrings& Strings)
{
    // The strings are copied into a QStringList so that whole lists can be compared with ==.
    QStringList list;
    Strings.AssignTo(list);
    return list;
}

void DropFiles(const QByteArray& Bytes)
{
    TFileClipboardFormat format;
    // Bytes the reader refuses end the check; only a list that was taken must write back.
    if (!format.ReadData(Bytes.constData(), int32_t(Bytes.size()))) return;
    const QStringList names = ListOf(format.Files());
    for (const QString& name : names)
        if (name.contains(QChar(0))) FuzzFinding(QStringLiteral("a dropped name holds a zero"));
    // Empty names end a list, so only the names before the first empty one go round.
    QStringList written;
    for (const QString& name : names) {
        if (name.isEmpty()) break;
        written << name;
    }
    if (written.isEmpty()) return;
    TFileClipboardFormat out;
    out.Files().Assign(written);
    // The block is sized by GetSize of the list being written and zero-filled, so any byte
    // WriteData leaves alone is zero.
    QByteArray block(out.GetSize(), '\0');
    if (!out.WriteData(block.data(), int32_t(block.size()))) FuzzFinding(QStringLiteral("names read are not written"));
    TFileClipboardFormat again;
    // For names "a", "", "b" only "a" is written, so the reread list is compared with written, not
    // with names.
    if (!again.ReadData(block.constData(), int32_t(block.size())) || ListOf(again.Files()) != written)
        FuzzFinding(QStringLiteral("a file drop list reads back otherwise"));
}

void ShellItems(const QByteArray& Bytes)
{
    TPIDLClipboardFormat format;
    if (!format.ReadData(Bytes.constData(), int32_t(Bytes.size()))) return;
    int64_t total = 0;
    // The sizes of all item lists together can never exceed the whole input; a larger total means
    // a list was read from bytes outside the array.
    for (int i = 0; i < format.PIDLs().Count(); ++i) total += format.PIDLs().GetPIDL(i).size();
    if (total > Bytes.size()) FuzzFinding(QStringLiteral("shell item lists larger than their array"));
    // Each file name is fetched only to run the name reader on every item; the results are not
    // checked.
    for (int i = 0; i < format.Filenames().Count(); ++i) format.Filenames().Get(i);
    QByteArray block(format.GetSize(), '\0');
    if (!format.WriteData(block.data(), int32_t(block.size()))) FuzzFinding(QStringLiteral("an array read is not written"));
    TPIDLClipboardFormat again;
    if (!again.ReadData(block.constData(), int32_t(block.size())) || again.PIDLs().Count() != format.PIDLs().Count())
        FuzzFinding(QStringLiteral("a shell item array reads back otherwise"));
    for (int i = 0; i < format.PIDLs().Count(); ++i)
        if (again.PIDLs().GetPIDL(i) != format.PIDLs().GetPIDL(i))
            FuzzFinding(QStringLiteral("a shell item list reads back otherwise"));
}

void Descriptors(const QByteArray& Bytes)
{
    TAnsiFileGroupDescriptorClipboardFormat ansi;
    TUnicodeFileGroupDescriptorClipboardFormat wide;
    // Both descriptor layouts read the same bytes, and a refusal by one skips only that layout.
    for (TFileGroupDescriptorCustomClipboardFormat* format :
         {static_cast<TFileGroupDescriptorCustomClipboardFormat*>(&ansi), static_cast<TFileGroupDescriptorCustomClipboardFormat*>(&wide)}) {
        if (!format->ReadData(Bytes.constData(), int32_t(Bytes.size()))) continue;
        // GetDescriptorSize(Count) is the number of bytes Count descriptors need; more than the
        // input means the count was believed past the block's end.
        if (format->GetDescriptorSize(format->Count()) > Bytes.size())
            FuzzFinding(QStringLiteral("a descriptor counts more files than its block holds"));
        for (int i = 0; i < format->Count(); ++i)
            if (format->GetFilename(i).size() > MaxDescriptorName) FuzzFinding(QStringLiteral("a descriptor name overruns its field"));
    }
    QByteArray url;
    // The URL reader's result is not checked; only a crash counts.
    ReadURLFromString(Bytes, url);
}

void Picture(const QByteArray& Bytes)
{
    TBitmap bitmap;
    try {
        if (!DIBToBitmap(Bytes.constData(), Bytes.size(), bitmap)) return;
    } catch (const Exception&) {
        return; // damaged pixels are the picture layer's to refuse
    }
    // An empty bitmap has nothing to write back, so only a picture with pixels goes round.
    if (bitmap.Empty()) return;
    TGlobalBlockPtr block = BitmapToDIB(bitmap);
    if (!block) FuzzFinding(QStringLiteral("a picture read is not written"));
    const QByteArray dib = block->Bytes();
    TBitmap again;
    // Only the size is compared on reading back, not the pixels.
    if (!DIBToBitmap(dib.constData(), dib.size(), again) || again.Width() != bitmap.Width() ||
        again.Height() != bitmap.Height())
        FuzzFinding(QStringLiteral("a picture reads back otherwise"));
}

void Html(const QByteArray& Bytes)
{
    // Both parts are extracted from the same text, and each must be a piece of the input.
    for (int part : {0, 1}) {
        const QByteArray extracted = ExtractCFHTMLPart(Bytes, part);
        if (extracted.size() > Bytes.size() || (!extracted.isEmpty() && !Bytes.contains(extracted)))
            FuzzFinding(QStringLiteral("an HTML part that is not part of the text"));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // DragDrop registration runs once per process, however many inputs follow.
    static const bool started = [] {
        DragDrop_Initialize();
        return true;
    }();
    (void)started;
    const QByteArray bytes = FuzzBytes(data, size);
    // Each reader runs under its own FuzzRun, so a rejection by one reader still lets the others
    // see the same bytes.
    for (const auto& reader : {DropFiles, ShellItems, Descriptors, Picture, Html}) FuzzRun([&] { reader(bytes); });
    return 0;
}
