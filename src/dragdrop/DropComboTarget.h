// The ready-made drop target that takes the common kinds of dropped content at once: files and their
// name maps, links, bitmaps, metafiles, text and raw data streams, each switched on or off by Formats.
// After a drop the results are read from its typed properties.
#pragma once

#include "DropTarget.h"

class TFileDataFormat;
class TFileMapDataFormat;
class TURLDataFormat;
class TBitmapDataFormat;
class TMetaFileDataFormat;
class TTextDataFormat;
class TDataStreamDataFormat;
class TUnicodeStrings;
class TStreamList;
class TBitmap;
class TMetaFile;

enum TComboFormatType { mfText, mfFile, mfURL, mfBitmap, mfMetaFile, mfData, mfCustom };
using TComboFormatTypes = TSet<TComboFormatType>;

class TDropComboTarget : public TCustomDropMultiTarget {
public:
    explicit TDropComboTarget(QObject* AOwner = nullptr);

    TComboFormatTypes Formats() const { return FFormats; }
    void SetFormats(TComboFormatTypes Value) { FFormats = Value; }

    TUnicodeStrings& Files() const;
    TUnicodeStrings& FileMaps() const;
    QByteArray URL() const;
    QString Title() const;
    TBitmap& Bitmap() const;
    TMetaFile& MetaFile() const;
    QString Text() const;
    TStreamList& Data() const;

protected:
    void DoAcceptFormat(TCustomDataFormat* DataFormat, bool& Accept) override;

private:
    // Owned by the multi target, like every data format created with it.
    TFileDataFormat* FFileFormat;
    TFileMapDataFormat* FFileMapFormat;
    TURLDataFormat* FURLFormat;
    TBitmapDataFormat* FBitmapFormat;
    TMetaFileDataFormat* FMetaFileFormat;
    TTextDataFormat* FTextFormat;
    TDataStreamDataFormat* FDataFormat;
    TComboFormatTypes FFormats;
};
