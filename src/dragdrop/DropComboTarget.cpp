/*
 * Wires seven data formats into one multi target and maps each data format class onto a content
 * kind. DoAcceptFormat refuses the kinds missing from Formats before the base class's
 * OnAcceptFormat handler is consulted. The accessors read their results straight from the matching
 * data format.
 */
#include "DropComboTarget.h"

#include "DragDropFile.h"
#include "DragDropGraphics.h"
#include "DragDropInternet.h"
#include "DragDropText.h"

TDropComboTarget::TDropComboTarget(QObject* AOwner) : TCustomDropMultiTarget(AOwner)
{
    // A move is then reported to the source as a copy; see DoDrop.
    SetOptimizedMove(true);
    // The order of creation is the order in which drags are checked and drops read.
    FFileFormat = new TFileDataFormat(this);
    FURLFormat = new TURLDataFormat(this);
    FBitmapFormat = new TBitmapDataFormat(this);
    FMetaFileFormat = new TMetaFileDataFormat(this);
    FTextFormat = new TTextDataFormat(this);
    FFileMapFormat = new TFileMapDataFormat(this);
    FDataFormat = new TDataStreamDataFormat(this);
    // Every kind but mfCustom is on by default, so any other data format added to this target is
    // refused until mfCustom is included.
    FFormats = {mfText, mfFile, mfURL, mfBitmap, mfMetaFile, mfData};
}

TUnicodeStrings& TDropComboTarget::Files() const
{
    return FFileFormat->Files();
}

TUnicodeStrings& TDropComboTarget::FileMaps() const
{
    return FFileMapFormat->FileMaps();
}

QByteArray TDropComboTarget::URL() const
{
    return FURLFormat->URL();
}

QString TDropComboTarget::Title() const
{
    return FURLFormat->Title();
}

TBitmap& TDropComboTarget::Bitmap() const
{
    return FBitmapFormat->Bitmap();
}

TMetaFile& TDropComboTarget::MetaFile() const
{
    return FMetaFileFormat->MetaFile();
}

QString TDropComboTarget::Text() const
{
    return FTextFormat->Text();
}

TStreamList& TDropComboTarget::Data() const
{
    return FDataFormat->Streams();
}

void TDropComboTarget::DoAcceptFormat(TCustomDataFormat* DataFormat, bool& Accept)
{
    if (Accept) {
        // File name maps count as files, so mfFile switches both on or off together.
        const TDataFormatClass kind = DataFormat->ClassType();
        TComboFormatType type = mfCustom;
        if (kind->InheritsFrom(TFileDataFormat::ClassInfo()) || kind->InheritsFrom(TFileMapDataFormat::ClassInfo()))
            type = mfFile;
        else if (kind->InheritsFrom(TURLDataFormat::ClassInfo()))
            type = mfURL;
        else if (kind->InheritsFrom(TBitmapDataFormat::ClassInfo()))
            type = mfBitmap;
        else if (kind->InheritsFrom(TMetaFileDataFormat::ClassInfo()))
            type = mfMetaFile;
        else if (kind->InheritsFrom(TTextDataFormat::ClassInfo()))
            type = mfText;
        else if (kind->InheritsFrom(TDataStreamDataFormat::ClassInfo()))
            type = mfData;
        Accept = FFormats.Contains(type);
    }
    // A format that is already refused never reaches the OnAcceptFormat handler.
    if (Accept) TCustomDropMultiTarget::DoAcceptFormat(DataFormat, Accept);
}
