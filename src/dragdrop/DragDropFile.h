// File names and virtual files in drops: the shell's file drop list, single file names, file name maps,
// the file group descriptors that name files a source has no disk copy of, and the ways of reading
// their contents (one byte string, streams fetched at once or on demand, storages). Every block is
// read within its size: names that run past the end are cut there, counts a block cannot hold refuse it.
#pragma once

#include "DragDropFormats.h"
#include "DragDropText.h"
#include "UnicodeStrings.h"

#include <QStringList>
#include <memory>
#include <vector>

class TFileDataFormat;
class TFileMapDataFormat;
class TVirtualFileStreamDataFormat;

// Appends the names of a list of zero-terminated names (closed by an empty one) to Strings; a name that
// runs past Size is cut at the block's end. True when a name was read.
bool ReadNullSeparatedList(const char* Data, int64_t Size, bool Wide, TUnicodeStrings& Strings);
bool ReadNullSeparatedList(const char* Data, int64_t Size, bool Wide, QStringList& Strings);
// Writes the entries as such a list into Size bytes; names that do not fit, with the closing zero, are
// left out. True when a name was written.
bool WriteNullSeparatedList(char* Data, int64_t Size, bool Wide, const TUnicodeStrings& Strings);
bool WriteNullSeparatedList(char* Data, int64_t Size, bool Wide, const QStringList& Strings);
// The names of a DROPFILES block into Files (cleared first); True when Files holds a name.
bool ReadDropFiles(const char* DropFiles, int64_t Size, TUnicodeStrings& Files);

// The shell's file drop list (CF_HDROP).
class TFileClipboardFormat : public TCustomSimpleClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TFileClipboardFormat, TCustomSimpleClipboardFormat)
public:
    uint16_t GetClipboardFormat() override { return CF_HDROP; }
    bool ReadData(const char* Value, int32_t Size) override;
    bool WriteData(char* Value, int32_t Size) override;
    int32_t GetSize() override;
    bool Assign(TCustomDataFormat* Source) override;
    bool AssignTo(TCustomDataFormat* Dest) override;
    void Clear() override { FFiles.Clear(); }
    bool HasData() override { return FFiles.Count() > 0; }

    TUnicodeStrings& Files() { return FFiles; }
    bool Wide() const { return FWide; }
    void SetWide(bool Value) { FWide = Value; }

private:
    TUnicodeStringList FFiles;
    bool FWide = true; // every platform we run on takes wide names
};

class TAnsiFilenameClipboardFormat : public TCustomAnsiTextClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TAnsiFilenameClipboardFormat, TCustomAnsiTextClipboardFormat)
public:
    static void RegisterDataConversions();
    uint16_t GetClipboardFormat() override;
    bool Assign(TCustomDataFormat* Source) override;
    bool AssignTo(TCustomDataFormat* Dest) override;
    QByteArray Filename() const { return Text(); }
    void SetFilename(const QByteArray& Value) { SetText(Value); }
};

class TUnicodeFilenameClipboardFormat : public TCustomUnicodeTextClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TUnicodeFilenameClipboardFormat, TCustomUnicodeTextClipboardFormat)
public:
    static void RegisterDataConversions();
    uint16_t GetClipboardFormat() override;
    bool Assign(TCustomDataFormat* Source) override;
    bool AssignTo(TCustomDataFormat* Dest) override;
    QString Filename() const { return GetText(); }
    void SetFilename(const QString& Value) { SetText(Value); }
};

class TAnsiFilenameMapClipboardFormat : public TCustomSimpleClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TAnsiFilenameMapClipboardFormat, TCustomSimpleClipboardFormat)
public:
    uint16_t GetClipboardFormat() override;
    bool ReadData(const char* Value, int32_t Size) override;
    bool WriteData(char* Value, int32_t Size) override;
    int32_t GetSize() override;
    void Clear() override { FFileMaps.clear(); }
    bool HasData() override { return !FFileMaps.isEmpty(); }
    QStringList& FileMaps() { return FFileMaps; }

private:
    QStringList FFileMaps;
};

class TUnicodeFilenameMapClipboardFormat : public TCustomSimpleClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TUnicodeFilenameMapClipboardFormat, TCustomSimpleClipboardFormat)
public:
    uint16_t GetClipboardFormat() override;
    bool ReadData(const char* Value, int32_t Size) override;
    bool WriteData(char* Value, int32_t Size) override;
    int32_t GetSize() override;
    void Clear() override { FFileMaps.Clear(); }
    bool HasData() override { return FFileMaps.Count() > 0; }
    TUnicodeStrings& FileMaps() { return FFileMaps; }

private:
    TUnicodeStringList FFileMaps;
};

// The dropped file names.
class TFileDataFormat : public TCustomDataFormat {
    DATA_FORMAT_CLASS(TFileDataFormat, TCustomDataFormat)
public:
    explicit TFileDataFormat(TDragDropComponent* AOwner);
    explicit TFileDataFormat(TDataFormatDirection Direction = dfdConsumer);
    static void RegisterCompatibleFormats();
    bool Assign(TClipboardFormat* Source) override;
    bool AssignTo(TClipboardFormat* Dest) override;
    void Clear() override { FFiles.Clear(); }
    bool HasData() override { return FFiles.Count() > 0; }
    bool NeedsData() override { return FFiles.Count() == 0; }
    TUnicodeStrings& Files() { return FFiles; }

private:
    TUnicodeStringList FFiles;
};

// The names under which dropped files are to be stored.
class TFileMapDataFormat : public TCustomDataFormat {
    DATA_FORMAT_CLASS(TFileMapDataFormat, TCustomDataFormat)
public:
    explicit TFileMapDataFormat(TDragDropComponent* AOwner);
    explicit TFileMapDataFormat(TDataFormatDirection Direction = dfdConsumer);
    static void RegisterCompatibleFormats();
    bool Assign(TClipboardFormat* Source) override;
    bool AssignTo(TClipboardFormat* Dest) override;
    void Clear() override { FFileMaps.Clear(); }
    bool HasData() override { return FFileMaps.Count() > 0; }
    bool NeedsData() override { return FFileMaps.Count() == 0; }
    TUnicodeStrings& FileMaps() { return FFileMaps; }

private:
    TUnicodeStringList FFileMaps;
};

// --- virtual files ---

// Layout of a file group descriptor.
inline constexpr int AnsiFileDescriptorSize = 332;
inline constexpr int WideFileDescriptorSize = 592;
inline constexpr int FileDescriptorNameOffset = 72;
inline constexpr int MaxDescriptorName = 260; // characters of the name field, its zero included
enum : uint32_t { FD_CLSID = 0x1, FD_SIZEPOINT = 0x2, FD_ATTRIBUTES = 0x4, FD_CREATETIME = 0x8,
                  FD_ACCESSTIME = 0x10, FD_WRITESTIME = 0x20, FD_FILESIZE = 0x40, FD_PROGRESSUI = 0x4000,
                  FD_LINKUI = 0x8000 };

class TFileGroupDescriptorCustomClipboardFormat : public TCustomSimpleClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TFileGroupDescriptorCustomClipboardFormat, TCustomSimpleClipboardFormat)
public:
    int Count() const;
    void SetCount(int N);
    // Clears; a non-empty descriptor is copied for as many entries as its count says.
    void CopyFrom(const QByteArray& Descriptor);
    const QByteArray& FileGroupDescriptor() const { return FBuffer; }

    bool ReadData(const char* Value, int32_t Size) override;
    bool WriteData(char* Value, int32_t Size) override;
    int32_t GetSize() override;
    bool HasData() override { return Count() > 0; }
    void Clear() override { FBuffer.clear(); }

    // "Filename index out of bounds (%d)" outside 0 .. Count - 1.
    virtual QString GetFilename(int Index) const = 0;
    virtual void SetFilename(int Index, const QString& Value) = 0;
    virtual int64_t GetDescriptorSize(int64_t Count) const = 0;
    // The name field of entry Index in the block.
    char* NameField(int Index);
    const char* NameField(int Index) const;

protected:
    int DescriptorEntrySize() const { return int(GetDescriptorSize(1) - 4); }
    void CheckIndex(int Index) const;
    QByteArray FBuffer;
};

class TAnsiFileGroupDescriptorClipboardFormat : public TFileGroupDescriptorCustomClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TAnsiFileGroupDescriptorClipboardFormat, TFileGroupDescriptorCustomClipboardFormat)
public:
    uint16_t GetClipboardFormat() override;
    QString GetFilename(int Index) const override;
    void SetFilename(int Index, const QString& Value) override;
    int64_t GetDescriptorSize(int64_t Count) const override { return 4 + int64_t(AnsiFileDescriptorSize) * Count; }
};

class TUnicodeFileGroupDescriptorClipboardFormat : public TFileGroupDescriptorCustomClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TUnicodeFileGroupDescriptorClipboardFormat, TFileGroupDescriptorCustomClipboardFormat)
public:
    uint16_t GetClipboardFormat() override;
    QString GetFilename(int Index) const override;
    void SetFilename(int Index, const QString& Value) override;
    int64_t GetDescriptorSize(int64_t Count) const override { return 4 + int64_t(WideFileDescriptorSize) * Count; }
};

uint16_t FileContentsClipboardFormatId();

// The bytes of the first virtual file, kept whole.
class TFileContentsClipboardFormat : public TCustomAnsiStringClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TFileContentsClipboardFormat, TCustomAnsiStringClipboardFormat)
public:
    TFileContentsClipboardFormat();
    uint16_t GetClipboardFormat() override { return FileContentsClipboardFormatId(); }
    QByteArray Data() const { return FData; }
    void SetData(const QByteArray& Value) { FData = Value; }
};

// Every virtual file's contents at once, as memory streams named after the descriptor's entries.
class TFileContentsStreamClipboardFormat : public TClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TFileContentsStreamClipboardFormat, TClipboardFormat)
public:
    TFileContentsStreamClipboardFormat();
    static void RegisterDataConversions();
    uint16_t GetClipboardFormat() override { return FileContentsClipboardFormatId(); }
    bool GetData(IDataObject* DataObject) override;
    bool AssignTo(TCustomDataFormat* Dest) override;
    void Clear() override { FStreams.Clear(); }
    bool HasData() override { return FStreams.Count() > 0; }
    TStreamList& Streams() { return FStreams; }

private:
    TStreamList FStreams;
};

class TFileContentsStreamOnDemandClipboardFormat;
using TOnGetStreamEvent = std::function<void(TFileContentsStreamOnDemandClipboardFormat* Sender, int Index,
                                             IStreamPtr& AStream)>;

// Contents fetched one file at a time, when asked for.
class TFileContentsStreamOnDemandClipboardFormat : public TClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TFileContentsStreamOnDemandClipboardFormat, TClipboardFormat)
public:
    TFileContentsStreamOnDemandClipboardFormat();
    uint16_t GetClipboardFormat() override { return FileContentsClipboardFormatId(); }
    bool GetData(IDataObject* DataObject) override;
    // The contents of file Index from the data object of the drop target that owns this format's data
    // format; nullptr when the object cannot give it.
    IStreamPtr GetStream(int Index);
    bool Assign(TCustomDataFormat* Source) override;
    bool AssignTo(TCustomDataFormat* Dest) override;
    bool DoSetData(const TFormatEtc& FormatEtcIn, TStgMedium& Medium) override;
    void Clear() override { FGotData = FDataRequested = false; }
    bool HasData() override { return FGotData || FDataRequested; }

    TOnGetStreamEvent OnGetStream;

private:
    bool FGotData = false;
    bool FDataRequested = false;
};

// Every virtual file's contents as a storage.
class TFileContentsStorageClipboardFormat : public TClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TFileContentsStorageClipboardFormat, TClipboardFormat)
public:
    TFileContentsStorageClipboardFormat();
    uint16_t GetClipboardFormat() override { return FileContentsClipboardFormatId(); }
    bool GetData(IDataObject* DataObject) override;
    bool DoSetData(const TFormatEtc& FormatEtcIn, TStgMedium& Medium) override;
    void Clear() override { FStorages.Clear(); }
    bool HasData() override { return FStorages.Count() > 0; }
    TStorageInterfaceList& Storages() { return FStorages; }

private:
    TStorageInterfaceList FStorages;
};

// The names of a list of wide file descriptors, as a string list; only appending adds.
class TFileDescriptorToFilenameStrings {
public:
    explicit TFileDescriptorToFilenameStrings(TMemoryList* FileDescriptors) : FFileDescriptors(FileDescriptors) {}
    QString Get(int Index) const;
    int Count() const { return FFileDescriptors->Count(); }
    int Add(const QString& S) { Insert(Count(), S); return Count() - 1; }
    void Insert(int Index, const QString& S);
    // A whole wide descriptor, its name included.
    void AddDescriptor(const QByteArray& Descriptor);
    void Delete(int Index);
    void Clear();
    void* GetObject(int Index) const { return FObjects.at(size_t(Index)); }
    void PutObject(int Index, void* Object) { FObjects.at(size_t(Index)) = Object; }
    void Assign(const QStringList& Source, const std::vector<void*>& Objects = {});
    QStringList Strings() const;

private:
    TMemoryList* FFileDescriptors;
    std::vector<void*> FObjects;
};

// Virtual files: their wide descriptors and their contents, fetched on demand.
class TVirtualFileStreamDataFormat : public TCustomDataFormat {
    DATA_FORMAT_CLASS(TVirtualFileStreamDataFormat, TCustomDataFormat)
public:
    explicit TVirtualFileStreamDataFormat(TDragDropComponent* AOwner);
    static void RegisterCompatibleFormats();
    bool Assign(TClipboardFormat* Source) override;
    bool AssignTo(TClipboardFormat* Dest) override;
    void Clear() override;
    bool HasData() override;
    bool NeedsData() override;

    TFileDescriptorToFilenameStrings& FileNames() { return FFileNames; }
    void SetFileNames(const QStringList& Value) { FFileNames.Assign(Value); }
    const TMemoryList& FileDescriptors() const { return FFileDescriptors; }
    TFileContentsStreamOnDemandClipboardFormat* FileContentsClipboardFormat() const { return FFileContentsClipboardFormat; }
    TAnsiFileGroupDescriptorClipboardFormat* AnsiFileGroupDescriptorClipboardFormat() const
    {
        return FAnsiFileGroupDescriptorClipboardFormat;
    }
    TUnicodeFileGroupDescriptorClipboardFormat* UnicodeFileGroupDescriptorClipboardFormat() const
    {
        return FUnicodeFileGroupDescriptorClipboardFormat;
    }
    TUnicodeFileGroupDescriptorClipboardFormat* FileGroupDescriptorClipboardFormat() const
    {
        return FUnicodeFileGroupDescriptorClipboardFormat;
    }
    TOnGetStreamEvent OnGetStream() const;
    void SetOnGetStream(TOnGetStreamEvent Value);

private:
    TMemoryList FFileDescriptors;
    TFileDescriptorToFilenameStrings FFileNames{&FFileDescriptors};
    TFileContentsStreamOnDemandClipboardFormat* FFileContentsClipboardFormat = nullptr;
    TAnsiFileGroupDescriptorClipboardFormat* FAnsiFileGroupDescriptorClipboardFormat = nullptr;
    TUnicodeFileGroupDescriptorClipboardFormat* FUnicodeFileGroupDescriptorClipboardFormat = nullptr;
    bool FHasContents = false;
};

void DragDropFile_Initialize();
void DragDropFile_Finalize();
