// Our own data-transfer layer in the shape the drag-and-drop formats expect of the platform: clipboard
// format ids and their registry, format descriptions, storage mediums (global memory blocks, streams,
// storages), data objects and the answer codes, with their real numeric values so that blocks and
// answers compare with what other programs produce. Qt's clipboard and drag events are bridged onto it
// elsewhere (QtDropBridge); nothing here needs a window.
#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using HRESULT = int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = HRESULT(0x80004001u);
inline constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
inline constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
inline constexpr HRESULT E_UNEXPECTED = HRESULT(0x8000FFFFu);
inline constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
inline constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
inline constexpr HRESULT DV_E_FORMATETC = HRESULT(0x80040064u);
inline constexpr HRESULT DV_E_TYMED = HRESULT(0x80040069u);
inline constexpr HRESULT DV_E_CLIPFORMAT = HRESULT(0x8004006Au);
inline constexpr HRESULT STG_E_INVALIDFUNCTION = HRESULT(0x80030001u);

inline constexpr bool Succeeded(HRESULT hr) { return hr >= 0; }

// The predefined clipboard formats; registered ones start at 0xC000.
enum : uint16_t {
    CF_TEXT = 1,
    CF_BITMAP = 2,
    CF_METAFILEPICT = 3,
    CF_SYLK = 4,
    CF_DIF = 5,
    CF_TIFF = 6,
    CF_OEMTEXT = 7,
    CF_DIB = 8,
    CF_PALETTE = 9,
    CF_PENDATA = 10,
    CF_RIFF = 11,
    CF_WAVE = 12,
    CF_UNICODETEXT = 13,
    CF_ENHMETAFILE = 14,
    CF_HDROP = 15,
    CF_LOCALE = 16,
    CF_DIBV5 = 17,
    CF_MAX_XP = 18,
    CF_OWNERDISPLAY = 0x80,
    CF_DSPTEXT = 0x81,
    CF_DSPBITMAP = 0x82,
    CF_DSPMETAFILEPICT = 0x83,
    CF_DSPENHMETAFILE = 0x8E,
};

// Medium kinds, one bit each.
enum : uint32_t {
    TYMED_NULL = 0,
    TYMED_HGLOBAL = 1,
    TYMED_FILE = 2,
    TYMED_ISTREAM = 4,
    TYMED_ISTORAGE = 8,
    TYMED_GDI = 16,
    TYMED_MFPICT = 32,
    TYMED_ENHMF = 64,
};

inline constexpr uint32_t DVASPECT_CONTENT = 1;

// Drop effects; Qt's drop actions use the same bits for copy, move and link.
enum : uint32_t {
    DROPEFFECT_NONE = 0,
    DROPEFFECT_COPY = 1,
    DROPEFFECT_MOVE = 2,
    DROPEFFECT_LINK = 4,
    DROPEFFECT_SCROLL = 0x80000000u,
};

// Key state bits of a drag.
enum : uint32_t {
    MK_LBUTTON = 0x01,
    MK_RBUTTON = 0x02,
    MK_SHIFT = 0x04,
    MK_CONTROL = 0x08,
    MK_MBUTTON = 0x10,
    MK_ALT = 0x20,
};

// One way of transferring data: format id, aspect, item index and the medium kinds.
struct TFormatEtc {
    uint16_t cfFormat = 0;
    bool HasTargetDevice = false; // always false for what we offer; compared when matching
    uint32_t dwAspect = DVASPECT_CONTENT;
    int32_t lindex = -1;
    uint32_t tymed = TYMED_NULL;
    friend bool operator==(const TFormatEtc&, const TFormatEtc&) = default;
};

// Base of every interface handed around by reference.
class ITransferObject {
public:
    virtual ~ITransferObject() = default;
};

// A movable global memory block. Its size may exceed the meaningful content (blocks are rounded up), so
// readers must not trust it as the length of what it holds.
class TGlobalBlock : public ITransferObject {
public:
    // Zero-filled; nullptr when the memory is not to be had.
    static std::shared_ptr<TGlobalBlock> Alloc(int64_t size);
    static std::shared_ptr<TGlobalBlock> FromBytes(const QByteArray& bytes, int64_t padding = 0);

    int64_t Size() const { return FData.size(); }
    // nullptr for a block that cannot be locked (tests make such blocks).
    char* Lock();
    void Unlock();
    int LockCount() const { return FLockCount; }
    bool Resize(int64_t size);
    QByteArray Bytes() const { return FData; }
    void SetLockable(bool value) { FLockable = value; }

private:
    QByteArray FData;
    int FLockCount = 0;
    bool FLockable = true;
};
using TGlobalBlockPtr = std::shared_ptr<TGlobalBlock>;

enum : uint32_t { STREAM_SEEK_SET = 0, STREAM_SEEK_CUR = 1, STREAM_SEEK_END = 2 };
enum : uint32_t { STATFLAG_DEFAULT = 0, STATFLAG_NONAME = 1 };

struct TStatStg {
    std::optional<QString> Name; // empty when no name is handed out
    uint64_t cbSize = 0;
};

// A byte stream with the answers a data object's stream medium gives.
class IStream : public ITransferObject {
public:
    virtual HRESULT Read(void* pv, uint32_t cb, uint32_t* pcbRead) = 0;
    virtual HRESULT Write(const void* pv, uint32_t cb, uint32_t* pcbWritten) = 0;
    virtual HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) = 0;
    virtual HRESULT Stat(TStatStg& stat, uint32_t flags) = 0;
    virtual HRESULT CopyTo(IStream* dest, uint64_t cb, uint64_t* pcbRead, uint64_t* pcbWritten);
};
using IStreamPtr = std::shared_ptr<IStream>;

// A stream over a global block; it grows the block when written past its end.
class TGlobalStream : public IStream {
public:
    explicit TGlobalStream(TGlobalBlockPtr block, QString name = QString());
    HRESULT Read(void* pv, uint32_t cb, uint32_t* pcbRead) override;
    HRESULT Write(const void* pv, uint32_t cb, uint32_t* pcbWritten) override;
    HRESULT Seek(int64_t move, uint32_t origin, uint64_t* newPosition) override;
    HRESULT Stat(TStatStg& stat, uint32_t flags) override;
    const TGlobalBlockPtr& Block() const { return FBlock; }

    // Test knobs: a stream that reports a size other than its own, or fails its reads or Stat.
    std::optional<uint64_t> ReportedSize;
    bool FailRead = false;
    bool FailStat = false;

private:
    TGlobalBlockPtr FBlock;
    QString FName;
    uint64_t FPosition = 0;
};

// The stream a global block stands behind, freed with the stream.
IStreamPtr CreateStreamOnHGlobal(TGlobalBlockPtr block);

// A tree of named streams and sub-storages.
class IStorage : public ITransferObject {
public:
    virtual QList<QString> StreamNames() const = 0;
    virtual IStreamPtr OpenStream(const QString& name) const = 0;
};
using IStoragePtr = std::shared_ptr<IStorage>;

class TMemoryStorage : public IStorage {
public:
    void AddStream(const QString& name, const QByteArray& data);
    QList<QString> StreamNames() const override;
    IStreamPtr OpenStream(const QString& name) const override;

private:
    QList<std::pair<QString, QByteArray>> FStreams;
};

// A medium holding transferred data. Releasing it drops its reference and tells OnRelease, so tests
// can prove that every path releases what it was given.
struct TStgMedium {
    uint32_t tymed = TYMED_NULL;
    TGlobalBlockPtr hGlobal;
    IStreamPtr stream;
    IStoragePtr storage;
    std::shared_ptr<ITransferObject> gdi; // GDI objects and metafiles of the graphics formats
    std::function<void()> OnRelease;
};
void ReleaseStgMedium(TStgMedium& medium);
// The bytes of a global block or of a whole stream (read from its start); nothing for other mediums.
std::optional<QByteArray> MediumBytes(const TStgMedium& medium);

// The data a drag source or the clipboard offers.
class IDataObject : public ITransferObject {
public:
    virtual HRESULT GetData(const TFormatEtc& format, TStgMedium& medium) = 0;
    virtual HRESULT QueryGetData(const TFormatEtc& format) = 0;
    // With release true the data object takes the medium.
    virtual HRESULT SetData(const TFormatEtc& format, TStgMedium& medium, bool release) = 0;
    // What the object offers, one description per medium kind it renders.
    virtual QList<TFormatEtc> EnumFormatEtc() = 0;
};
using IDataObjectPtr = std::shared_ptr<IDataObject>;

// A data object of our own: byte entries keyed by format and item index, rendered as global blocks or
// streams on request. It is the offering side of our own drags and clipboard, and the source in tests.
class TMemoryDataObject : public IDataObject {
public:
    // mediums: the kinds this entry renders; padding: bytes added to a global block, as rounding does.
    void Add(uint16_t cf, const QByteArray& data, uint32_t mediums = TYMED_HGLOBAL | TYMED_ISTREAM,
             int32_t lindex = -1, int64_t padding = 0);
    // An entry rendered by a function that fills the medium (storages and graphics objects).
    void AddMedium(uint16_t cf, uint32_t mediums, std::function<bool(uint32_t tymed, TStgMedium&)> render,
                   int32_t lindex = -1);
    void Remove(uint16_t cf);
    std::optional<QByteArray> Data(uint16_t cf, int32_t lindex = -1) const;

    HRESULT GetData(const TFormatEtc& format, TStgMedium& medium) override;
    HRESULT QueryGetData(const TFormatEtc& format) override;
    HRESULT SetData(const TFormatEtc& format, TStgMedium& medium, bool release) override;
    QList<TFormatEtc> EnumFormatEtc() override;

    bool AcceptSetData = true;
    // What was asked of the object, for tests that check the order of questions.
    QList<TFormatEtc> Queries() const;
    void ClearQueries();

private:
    struct TEntry {
        uint16_t cf;
        int32_t lindex;
        uint32_t mediums;
        QByteArray data;
        int64_t padding;
        std::function<bool(uint32_t, TStgMedium&)> render;
    };
    const TEntry* Find(uint16_t cf, int32_t lindex) const;
    mutable QMutex FLock;
    std::vector<TEntry> FEntries;
    QList<TFormatEtc> FQueries;
};

// The process's clipboard format names, registered on first use. Ids from 0xC000 upward; names compare
// without regard to case. Safe to use from any thread.
uint16_t RegisterClipboardFormat(const QString& name);
// The registered name of an id; empty for the predefined ids and unknown ones.
QString GetClipboardFormatName(uint16_t id);

// The MIME type that carries a registered format's bytes between programs through Qt.
QString MimeTypeOfClipboardFormatName(const QString& name);
// The format name a MIME type carries, when it is one of ours; empty otherwise.
QString ClipboardFormatNameOfMimeType(const QString& mimeType);
