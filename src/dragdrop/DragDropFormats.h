// Clipboard formats that carry one block of bytes (with the medium work done once for all of them), the
// drop-effect feedback formats through which a source and a target tell each other what happened, the
// data format of dropped streams, and the owned lists the formats share.
#pragma once

#include "DragDrop.h"

#include <QStringList>
#include <QUuid>

class TStream;

// A format whose content is one block of bytes, read from a global block, a stream or a storage.
class TCustomSimpleClipboardFormat : public TClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TCustomSimpleClipboardFormat, TClipboardFormat)
public:
    TCustomSimpleClipboardFormat();

    bool DoGetData(IDataObject* DataObject, const TStgMedium& Medium) override;
    bool DoSetData(const TFormatEtc& FormatEtcIn, TStgMedium& Medium) override;

    virtual bool ReadDataInto(IDataObject* DataObject, const TStgMedium& Medium, int32_t Size);
    virtual bool ReadData(const char* Value, int32_t Size) = 0;
    virtual bool WriteDataInto(const TFormatEtc& FormatEtcIn, TStgMedium& Medium, const char* Value, int32_t Size);
    virtual bool WriteData(char* Value, int32_t Size) = 0;
    virtual int32_t GetSize() = 0;

    // Bytes moved at a time between a stream and memory.
    static constexpr int32_t TransferBlockSize = 1 << 20;
};

// A byte string in the ANSI code page.
class TCustomAnsiStringClipboardFormat : public TCustomSimpleClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TCustomAnsiStringClipboardFormat, TCustomSimpleClipboardFormat)
public:
    bool ReadData(const char* Value, int32_t Size) override;
    bool WriteData(char* Value, int32_t Size) override;
    int32_t GetSize() override;
    void Clear() override { FData.clear(); }
    bool HasData() override { return !FData.isEmpty(); }

    bool TrimZeroes() const { return FTrimZeroes; }
    void SetTrimZeroes(bool Value) { FTrimZeroes = Value; }

protected:
    QByteArray FData;
    bool FTrimZeroes = false;
};

// Lines of text in the ANSI code page.
class TCustomStringListClipboardFormat : public TCustomSimpleClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TCustomStringListClipboardFormat, TCustomSimpleClipboardFormat)
public:
    bool ReadData(const char* Value, int32_t Size) override;
    bool WriteData(char* Value, int32_t Size) override;
    int32_t GetSize() override;
    void Clear() override { FLines.clear(); }
    bool HasData() override { return !FLines.isEmpty(); }

protected:
    QByteArray AnsiText() const;
    QStringList FLines;
};

// One 32-bit value.
class TCustomDWORDClipboardFormat : public TCustomSimpleClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TCustomDWORDClipboardFormat, TCustomSimpleClipboardFormat)
public:
    bool ReadData(const char* Value, int32_t Size) override;
    bool WriteData(char* Value, int32_t Size) override;
    int32_t GetSize() override { return 4; }
    void Clear() override { FValue = 0; }

protected:
    uint32_t FValue = 0;
};

// The stream handed out when a format is offered as a stream; it forgives consumers that read without
// seeking first, expect no name from Stat, or copy "everything" from the end.
class TFixedStreamAdapter : public IStream {
public:
    explicit TFixedStreamAdapter(IStreamPtr Stream);
    HRESULT Read(void* pv, uint32_t cb, uint32_t* pcbRead) override;
    HRESULT Write(const void* pv, uint32_t cb, uint32_t* pcbWritten) override;
    HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override;
    HRESULT Stat(TStatStg& stat, uint32_t flags) override;
    HRESULT CopyTo(IStream* dest, uint64_t cb, uint64_t* pcbRead, uint64_t* pcbWritten) override;

private:
    IStreamPtr FStream;
    bool FHasSeeked = false;
};

// The storage's content as one stream; nullptr when it cannot be made.
IStreamPtr StorageToStream(IStorage* Storage);

// --- feedback formats ---

class TPreferredDropEffectClipboardFormat : public TCustomDWORDClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TPreferredDropEffectClipboardFormat, TCustomDWORDClipboardFormat)
public:
    static uint16_t GetClassClipboardFormat();
    uint16_t GetClipboardFormat() override { return GetClassClipboardFormat(); }
    bool HasData() override { return true; }
    int32_t Value() const { return int32_t(FValue); }
    void SetValue(int32_t v) { FValue = uint32_t(v); }
};

class TPerformedDropEffectClipboardFormat : public TCustomDWORDClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TPerformedDropEffectClipboardFormat, TCustomDWORDClipboardFormat)
public:
    static TDataDirections DataDirection() { return {ddWrite}; }
    uint16_t GetClipboardFormat() override;
    int32_t Value() const { return int32_t(FValue); }
    void SetValue(int32_t v) { FValue = uint32_t(v); }
};

class TLogicalPerformedDropEffectClipboardFormat : public TCustomDWORDClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TLogicalPerformedDropEffectClipboardFormat, TCustomDWORDClipboardFormat)
public:
    static TDataDirections DataDirection() { return {ddWrite}; }
    uint16_t GetClipboardFormat() override;
    int32_t Value() const { return int32_t(FValue); }
    void SetValue(int32_t v) { FValue = uint32_t(v); }
};

class TPasteSucceededClipboardFormat : public TCustomDWORDClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TPasteSucceededClipboardFormat, TCustomDWORDClipboardFormat)
public:
    static TDataDirections DataDirection() { return {ddWrite}; }
    uint16_t GetClipboardFormat() override;
    int32_t Value() const { return int32_t(FValue); }
    void SetValue(int32_t v) { FValue = uint32_t(v); }
};

class TInShellDragLoopClipboardFormat : public TCustomDWORDClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TInShellDragLoopClipboardFormat, TCustomDWORDClipboardFormat)
public:
    uint16_t GetClipboardFormat() override;
    bool InShellDragLoop() const { return FValue != 0; }
    void SetInShellDragLoop(bool v) { FValue = v ? 1 : 0; }
};

// A GUID in the Windows byte order: Data1, Data2 and Data3 little-endian, then eight bytes.
class TTargetCLSIDClipboardFormat : public TCustomSimpleClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TTargetCLSIDClipboardFormat, TCustomSimpleClipboardFormat)
public:
    static TDataDirections DataDirection() { return {ddWrite}; }
    uint16_t GetClipboardFormat() override;
    bool ReadData(const char* Value, int32_t Size) override;
    bool WriteData(char* Value, int32_t Size) override;
    int32_t GetSize() override { return 16; }
    void Clear() override { FCLSID = QUuid(); }
    bool HasData() override { return !FCLSID.isNull(); }
    QUuid CLSID() const { return FCLSID; }
    void SetCLSID(const QUuid& v) { FCLSID = v; }

private:
    QUuid FCLSID;
};

// Every feedback value of a drag as one data format.
class TFeedbackDataFormat : public TCustomDataFormat {
    DATA_FORMAT_CLASS(TFeedbackDataFormat, TCustomDataFormat)
public:
    using TCustomDataFormat::TCustomDataFormat;
    static void RegisterCompatibleFormats();

    bool Assign(TClipboardFormat* Source) override;
    bool AssignTo(TClipboardFormat* Dest) override;
    void Clear() override;
    bool HasData() override;
    bool NeedsData() override;

    int32_t PreferredDropEffect() const { return FPreferredDropEffect; }
    void SetPreferredDropEffect(int32_t v);
    int32_t PerformedDropEffect() const { return FPerformedDropEffect; }
    void SetPerformedDropEffect(int32_t v);
    int32_t LogicalPerformedDropEffect() const { return FLogicalPerformedDropEffect; }
    void SetLogicalPerformedDropEffect(int32_t v);
    int32_t PasteSucceeded() const { return FPasteSucceeded; }
    void SetPasteSucceeded(int32_t v);
    bool InShellDragLoop() const { return FInShellDragLoop; }
    void SetInShellDragLoop(bool v);
    QUuid TargetCLSID() const { return FTargetCLSID; }
    void SetTargetCLSID(const QUuid& v);

private:
    int32_t FPreferredDropEffect = 0;
    int32_t FPerformedDropEffect = 0;
    int32_t FLogicalPerformedDropEffect = 0;
    int32_t FPasteSucceeded = 0;
    bool FInShellDragLoop = false;
    bool FGotInShellDragLoop = false;
    QUuid FTargetCLSID;
};

// Named streams, owned by the list.
class TStreamList {
public:
    TStreamList() = default;
    TStreamList(const TStreamList&) = delete;
    TStreamList& operator=(const TStreamList&) = delete;
    ~TStreamList();

    int Add(TStream* Stream) { return AddNamed(Stream, QString()); }
    int AddNamed(TStream* Stream, const QString& Name);
    // The stream goes back to the caller.
    TStream* Delete(int Index);
    void Clear();
    // Takes Value's streams; Value is left empty.
    void Assign(TStreamList& Value);

    int Count() const { return int(FStreams.size()); }
    TStream* Streams(int Index) const { return FStreams.at(size_t(Index)).second; }
    QStringList Names() const;
    std::function<void(TStreamList*)> OnChanging;

private:
    void Changing();
    std::vector<std::pair<QString, TStream*>> FStreams;
};

// Dropped raw streams.
class TDataStreamDataFormat : public TCustomDataFormat {
    DATA_FORMAT_CLASS(TDataStreamDataFormat, TCustomDataFormat)
public:
    explicit TDataStreamDataFormat(TDragDropComponent* AOwner);
    explicit TDataStreamDataFormat(TDataFormatDirection Direction = dfdConsumer);
    void Clear() override;
    bool HasData() override { return FStreams.Count() > 0; }
    bool NeedsData() override { return FStreams.Count() == 0; }
    TStreamList& Streams() { return FStreams; }

private:
    TStreamList FStreams;
};

// Named interface references; each entry holds its own reference.
class TNamedInterfaceList {
public:
    virtual ~TNamedInterfaceList();
    int Add(std::shared_ptr<ITransferObject> Item) { return AddNamed(std::move(Item), QString()); }
    int AddNamed(std::shared_ptr<ITransferObject> Item, const QString& Name);
    void Delete(int Index);
    void Clear();
    // Appends Value's entries after the existing ones.
    void Assign(const TNamedInterfaceList& Value);

    int Count() const { return int(FList.size()); }
    QString Names(int Index) const { return FList.at(size_t(Index)).first; }
    std::shared_ptr<ITransferObject> Items(int Index) const { return FList.at(size_t(Index)).second; }
    std::function<void(TNamedInterfaceList*)> OnChanging;

private:
    void Changing();
    std::vector<std::pair<QString, std::shared_ptr<ITransferObject>>> FList;
};

class TStorageInterfaceList : public TNamedInterfaceList {
public:
    IStoragePtr Storages(int Index) const { return std::dynamic_pointer_cast<IStorage>(Items(Index)); }
};

// Memory blocks owned by the list.
class TMemoryList {
public:
    int Add(const QByteArray& Block);
    void Delete(int Index);
    void Clear();
    int Count() const { return int(FList.size()); }
    const QByteArray& Items(int Index) const { return FList.at(size_t(Index)); }

private:
    std::vector<QByteArray> FList;
};

void DragDropFormats_Initialize();
void DragDropFormats_Finalize();
