// What browsers and mail programs drag: links (the link's own format, internet shortcut files, text
// holding "://", shortcut files among dropped files), HTML clipboard text and mail messages as text,
// and mail messages as storages with the message session that opens them. HTML clipboard text is kept
// as its bytes: its offsets count bytes of UTF-8 text.
#pragma once

#include "DragDropFile.h"
#include "DragDropText.h"

#include <QStringList>
#include <functional>
#include <memory>

class TStream;

// The link of internet shortcut text ("[InternetShortcut]", then "URL=..."); False without one.
bool ReadURLFromStream(TStream& Stream, QByteArray& URL);
// Raises the stream layer's open error for a file that cannot be opened.
bool ReadURLFromFile(const QString& FileName, QByteArray& URL);
bool ReadURLFromString(const QByteArray& S, QByteArray& URL);
// A file name for a shortcut to a link or titled so.
QString URLToFilename(const QString& S);
bool IsHTML(const QString& Text);
// HTML clipboard text of a fragment (UTF-8, byte offsets); text that is HTML already goes as it is.
QByteArray MakeCFHTML(const QString& Text);
// The fragment (Part = 0) or the document (Part = 1) of HTML clipboard text; the whole text when its keys
// are missing.
QByteArray ExtractCFHTMLPart(const QByteArray& Data, int Part);

class TAnsiURLClipboardFormat : public TCustomAnsiTextClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TAnsiURLClipboardFormat, TCustomAnsiTextClipboardFormat)
public:
    uint16_t GetClipboardFormat() override;
    QByteArray URL() const { return Text(); }
    void SetURL(const QByteArray& Value) { SetText(Value); }
};

class THTMLClipboardFormat : public TCustomSimpleClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(THTMLClipboardFormat, TCustomSimpleClipboardFormat)
public:
    static void RegisterDataConversions();
    uint16_t GetClipboardFormat() override;
    bool ReadData(const char* Value, int32_t Size) override;
    bool WriteData(char* Value, int32_t Size) override;
    int32_t GetSize() override;
    void Clear() override { FData.clear(); }
    bool HasData() override;
    bool Assign(TCustomDataFormat* Source) override;
    bool AssignTo(TCustomDataFormat* Dest) override;
    // The clipboard text as its bytes, and as lines.
    QByteArray Data() const { return FData; }
    void SetData(const QByteArray& Value) { FData = Value; }
    QStringList HTML() const;
    void SetHTML(const QStringList& Lines);

private:
    QByteArray FData;
};

class TRFC822ClipboardFormat : public TCustomStringListClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TRFC822ClipboardFormat, TCustomStringListClipboardFormat)
public:
    static void RegisterDataConversions();
    uint16_t GetClipboardFormat() override;
    bool Assign(TCustomDataFormat* Source) override;
    bool AssignTo(TCustomDataFormat* Dest) override;
    QStringList& Text() { return FLines; }
};

// A link and its title, from whichever of its forms a drop offers.
class TURLDataFormat : public TCustomDataFormat {
    DATA_FORMAT_CLASS(TURLDataFormat, TCustomDataFormat)
public:
    explicit TURLDataFormat(TDragDropComponent* AOwner) : TCustomDataFormat(AOwner) {}
    explicit TURLDataFormat(TDataFormatDirection Direction = dfdConsumer) : TCustomDataFormat(Direction) {}
    static void RegisterCompatibleFormats();
    bool Assign(TClipboardFormat* Source) override;
    bool AssignTo(TClipboardFormat* Dest) override;
    void Clear() override;
    bool HasData() override { return !FURL.isEmpty() || !FTitle.isEmpty(); }
    bool NeedsData() override { return FURL.isEmpty() || FTitle.isEmpty(); }

    QByteArray URL() const { return FURL; }
    void SetURL(const QByteArray& Value);
    QString Title() const { return FTitle; }
    void SetTitle(const QString& Value);

private:
    QByteArray FURL;
    QString FTitle;
};

class THTMLDataFormat : public TCustomDataFormat {
    DATA_FORMAT_CLASS(THTMLDataFormat, TCustomDataFormat)
public:
    explicit THTMLDataFormat(TDragDropComponent* AOwner) : TCustomDataFormat(AOwner) {}
    explicit THTMLDataFormat(TDataFormatDirection Direction = dfdConsumer) : TCustomDataFormat(Direction) {}
    static void RegisterCompatibleFormats();
    bool Assign(TClipboardFormat* Source) override;
    bool AssignTo(TClipboardFormat* Dest) override;
    void Clear() override;
    bool HasData() override { return !FHTML.isEmpty(); }
    bool NeedsData() override { return FHTML.isEmpty(); }
    const QStringList& HTML() const { return FHTML; }
    void SetHTML(const QStringList& Value) { FHTML = Value; }

private:
    QStringList FHTML;
};

// --- storages and mail messages ---

// Dropped storages, named after the dropped files.
class TStorageDataFormat : public TCustomDataFormat {
    DATA_FORMAT_CLASS(TStorageDataFormat, TCustomDataFormat)
public:
    explicit TStorageDataFormat(TDragDropComponent* AOwner);
    explicit TStorageDataFormat(TDataFormatDirection Direction = dfdConsumer);
    ~TStorageDataFormat() override;
    bool Assign(TClipboardFormat* Source) override;
    bool AssignTo(TClipboardFormat* Dest) override;
    void Clear() override;
    bool HasData() override { return FStorages->Count() > 0; }
    bool NeedsData() override { return FStorages->Count() == 0; }
    TStorageInterfaceList& Storages() { return *FStorages; }

private:
    std::unique_ptr<TStorageInterfaceList> FStorages;
};

// The messaging library's session calls; the process's "mapi32.dll" unless a test gives another.
class TMessageLibrary {
public:
    virtual ~TMessageLibrary();
    // Raises when the library or one of its entry points is missing.
    virtual void Load() = 0;
    virtual void* DefaultMalloc() = 0;
    virtual HRESULT OpenSession(void* Malloc, uint32_t Flags, void*& Session) = 0;
    virtual void CloseSession(void* Session) = 0;
};
TMessageLibrary* MAPILibrary();

// A message session over the storages of a data format.
class TMessages {
public:
    explicit TMessages(TStorageInterfaceList* AStorages, TMessageLibrary* ALibrary = nullptr);
    TMessages(const TMessages&) = delete;
    TMessages& operator=(const TMessages&) = delete;
    ~TMessages();

    void BeginSession();
    void EndSession();
    void LockSession() { ++FSessionLock; }
    void UnlockSession();
    void Clear();
    int Count() const { return FStorages->Count(); }
    TStorageInterfaceList* Storages() const { return FStorages; }
    void* Session() const { return FSession; }

private:
    TStorageInterfaceList* FStorages;
    TMessageLibrary* FLibrary;
    std::vector<std::shared_ptr<ITransferObject>> FMessages;
    void* FSession = nullptr;
    int32_t FSessionCount = 0;
    int32_t FSessionLock = 0;
};

// Mail messages dropped as storages.
class TOutlookDataFormat : public TStorageDataFormat {
    DATA_FORMAT_CLASS(TOutlookDataFormat, TStorageDataFormat)
public:
    explicit TOutlookDataFormat(TDragDropComponent* AOwner);
    explicit TOutlookDataFormat(TDataFormatDirection Direction = dfdConsumer);
    ~TOutlookDataFormat() override;
    static void RegisterCompatibleFormats();
    void Clear() override;
    TMessages& Messages() { return *FMessages; }

private:
    std::unique_ptr<TMessages> FMessages;
};

void DragDropInternet_Initialize();
void DragDropInternet_Finalize();
