/*
 * Handles internet-related drop data: links, HTML, message text and lists of storages such as mail
 * items. Shortcut (.url) text is parsed for its URL line, and CF_HTML bodies are built with a
 * byte-offset header and cut back out by those offsets. TURLDataFormat assembles a URL and title
 * from several clipboard formats, each filling only what is still empty, and writes them back as
 * shortcut-file contents with a matching file descriptor. TStorageDataFormat keeps a named storage
 * list that reports changes through Changing(). TOutlookDataFormat adds a TMessages holder that
 * opens a messaging session through a lazily loaded library.
 */
#include "DragDropInternet.h"

#include "DropTarget.h"
#include "TextCodePages.h"
#include "platform/Format.h"
#include "platform/Streams.h"

#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QtEndian>
#include <cstring>

namespace {

// Both conversion directions for the registrations below.
const TConversionCapabilities BothWays{ccWriteToDataFormat, ccReadFromDataFormat};

uint16_t NamedFormat(const char* Name)
{
    // Returns the id of the named clipboard format, registering the name if needed.
    return RegisterClipboardFormat(QString::fromLatin1(Name));
}

// Lines split at CR LF, a lone CR or a lone LF, as the line reader splits them.
QList<QByteArray> ByteLines(const QByteArray& Bytes)
{
    // A trailing break adds no empty last line, and empty input gives no lines. For example,
    // "a\r\n\nb\r" gives "a", "" and "b".
    QList<QByteArray> lines;
    qsizetype i = 0;
    const qsizetype n = Bytes.size();
    while (i < n) {
        const qsizetype start = i;
        while (i < n && Bytes[i] != '\r' && Bytes[i] != '\n') ++i;
        lines.append(Bytes.mid(start, i - start));
        if (i < n && Bytes[i] == '\r') {
            ++i;
            if (i < n && Bytes[i] == '\n') ++i;
        } else if (i < n) {
            ++i;
        }
    }
    return lines;
}

// The same splitting as ByteLines, applied to decoded text; HTML and message lines go through it.
QStringList TextLines(const QString& Text)
{
    QStringList lines;
    qsizetype i = 0;
    const qsizetype n = Text.size();
    while (i < n) {
        const qsizetype start = i;
        while (i < n && Text[i] != u'\r' && Text[i] != u'\n') ++i;
        lines.append(Text.mid(start, i - start));
        if (i < n && Text[i] == u'\r') {
            ++i;
            if (i < n && Text[i] == u'\n') ++i;
        } else if (i < n) {
            ++i;
        }
    }
    return lines;
}

QString JoinLines(const QStringList& Lines)
{
    QString text;
    // Every line, including the last, gets CR LF, so TextLines gives back the same list.
    for (const QString& line : Lines) text += line + QStringLiteral("\r\n");
    return text;
}

bool HasExtension(const QString& Name, const char* Extension)
{
    // Case-insensitive suffix test, so ".URL" matches too.
    return Name.endsWith(QLatin1String(Extension), Qt::CaseInsensitive);
}

QString WithoutExtension(const QString& Name)
{
    // The dot only counts after the last separator of either kind. "site.url" becomes "site", but
    // "a.b\\c" is returned unchanged.
    const qsizetype dot = Name.lastIndexOf(QLatin1Char('.'));
    const qsizetype slash = std::max(Name.lastIndexOf(QLatin1Char('\\')), Name.lastIndexOf(QLatin1Char('/')));
    return dot > slash ? Name.left(dot) : Name;
}

QString FileNameOnly(const QString& Path)
{
    // With no separator, lastIndexOf gives -1 and the whole path is returned.
    const qsizetype slash = std::max(Path.lastIndexOf(QLatin1Char('\\')), Path.lastIndexOf(QLatin1Char('/')));
    return Path.mid(slash + 1);
}

const char* const HTMLBefore = "<HTML>\r\n<BODY>\r\n<!--StartFragment-->";
const char* const HTMLAfter = "<!--EndFragment-->\r\n</BODY>\r\n</HTML>";
// The length of the header MakeCFHTML writes: 13 for the version line, plus 20, 18, 24 and 22 for
// the four key lines, each with an 8-digit number and CR LF, totalling 97.
constexpr int HTMLHeaderSize = 97;

} // namespace

// --- shortcut text ---

bool ReadURLFromString(const QByteArray& S, QByteArray& URL)
{
    const QList<QByteArray> lines = ByteLines(S);
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        if (lines[i].compare("[InternetShortcut]", Qt::CaseInsensitive) != 0) continue;
        for (qsizetype j = i + 1; j < lines.size(); ++j) {
            if (lines[j].startsWith('[')) return false;
            if (lines[j].left(4).compare("URL=", Qt::CaseInsensitive) == 0) {
                URL = lines[j].mid(4);
                return true;
            }
        }
        return false;
    }
    return false;
}

bool ReadURLFromStream(TStream& Stream, QByteArray& URL)
{
    // Reads from the current position to the end of the stream.
    return ReadURLFromString(Stream.ReadBytes(Stream.Size() - Stream.Position()), URL);
}

bool ReadURLFromFile(const QString& FileName, QByteArray& URL)
{
    // Opening failures surface from the stream; TURLDataFormat::Assign catches Exception around
    // this call.
    TFileStream stream(FileName, fmOpenRead);
    return ReadURLFromStream(stream, URL);
}

QString URLToFilename(const QString& S)
{
    QString text = S;
    for (const char* prefix : {"http://", "ftp://", "mailto:", "file:"})
        if (text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive)) {
            text = text.mid(qsizetype(std::strlen(prefix)));
            break;
        }
    // The length is capped before the cut at the first slash, which keeps only the host part of
    // the link.
    text = text.left(120);
    const qsizetype slash = text.indexOf(QLatin1Char('/'));
    if (slash >= 0) text.truncate(slash);
    static const QString unusable = QStringLiteral("\"'*,/:<>?\\|");
    // From the end: a trailing run of unusable characters goes; any other run becomes one space.
    QString result;
    qsizetype i = text.size();
    bool atEnd = true;
    // For example, "a?b" becomes "a b" and "a?" becomes "a". A leading run also becomes a space,
    // because it is not at the end.
    while (i > 0) {
        if (unusable.contains(text[i - 1])) {
            while (i > 0 && unusable.contains(text[i - 1])) --i;
            if (!atEnd) result.prepend(QLatin1Char(' '));
        } else {
            result.prepend(text[i - 1]);
            --i;
        }
        atEnd = false;
    }
    if (result.isEmpty()) result = QStringLiteral("untitled");
    return result + QStringLiteral(".url");
}

bool IsHTML(const QString& Text)
{
    // Any "<HTML" anywhere, in any case, counts as a full document.
    return Text.contains(QLatin1String("<HTML"), Qt::CaseInsensitive);
}

QByteArray MakeCFHTML(const QString& Text)
{
    // Full documents are sent as UTF-8 with no CF_HTML header; only fragments are wrapped. For
    // "hi", StartFragment is 97 + 36 = 133, EndFragment is 135 and EndHTML is 135 + 36 = 171, the
    // total byte length.
    if (IsHTML(Text)) return Text.toUtf8();
    const QByteArray fragment = Text.toUtf8();
    const auto number = [](qsizetype n) { return QByteArray::number(qlonglong(n)).rightJustified(8, '0'); };
    const qsizetype before = qsizetype(std::strlen(HTMLBefore)), after = qsizetype(std::strlen(HTMLAfter));
    const qsizetype startFragment = HTMLHeaderSize + before;
    const qsizetype endFragment = startFragment + fragment.size();
    return "Version:0.9\r\nStartHTML:" + number(HTMLHeaderSize) + "\r\nEndHTML:" + number(endFragment + after) +
           "\r\nStartFragment:" + number(startFragment) + "\r\nEndFragment:" + number(endFragment) + "\r\n" +
           HTMLBefore + fragment + HTMLAfter;
}

QByteArray ExtractCFHTMLPart(const QByteArray& Data, int Part)
{
    // Part 0 selects the fragment; any other value selects the whole HTML.
    const QByteArray startKey = Part == 0 ? "StartFragment:" : "StartHTML:";
    const QByteArray endKey = Part == 0 ? "EndFragment:" : "EndHTML:";
    const qsizetype startAt = Data.indexOf(startKey), endAt = Data.indexOf(endKey);
    // Data without both keys is returned unchanged.
    if (startAt < 0 || endAt < 0) return Data;
    const auto value = [&](qsizetype at) {
        int64_t n = 0;
        for (qsizetype i = at; i < Data.size() && Data[i] >= '0' && Data[i] <= '9'; ++i)
            n = std::min<int64_t>(n * 10 + (Data[i] - '0'), INT64_C(1) << 40);
        return n;
    };
    // Offsets count bytes; an end past the text is clipped to it.
    const int64_t start = value(startAt + startKey.size());
    const int64_t end = std::min<int64_t>(value(endAt + endKey.size()), Data.size());
    // Reversed or empty ranges give an empty result, which AssignTo treats as a cue to try the
    // next choice.
    if (end <= start) return QByteArray();
    return Data.mid(qsizetype(start), qsizetype(end - start));
}

// --- clipboard formats ---

uint16_t TAnsiURLClipboardFormat::GetClipboardFormat()
{
    // The name is registered once and the id cached in the function-local static.
    static const uint16_t id = NamedFormat("UniformResourceLocator");
    return id;
}

void THTMLClipboardFormat::RegisterDataConversions()
{
    ClassInfo()->RegisterDataConversion(TTextDataFormat::ClassInfo(), 3, BothWays);
}

uint16_t THTMLClipboardFormat::GetClipboardFormat()
{
    static const uint16_t id = NamedFormat("HTML Format");
    return id;
}

bool THTMLClipboardFormat::ReadData(const char* Value, int32_t Size)
{
    // The medium may hold a terminator or padding, so everything from the first NUL on is dropped.
    FData = QByteArray(Value, Size);
    const qsizetype zero = FData.indexOf('\0');
    if (zero >= 0) FData.truncate(zero);
    return true;
}

bool THTMLClipboardFormat::WriteData(char* Value, int32_t Size)
{
    // The size must be the one GetSize reports. QByteArray data is NUL-terminated, so copying
    // size+1 bytes includes the terminator.
    if (Size != FData.size() + 1) return false;
    std::memcpy(Value, FData.constData(), size_t(Size));
    return true;
}

int32_t THTMLClipboardFormat::GetSize()
{
    return FData.isEmpty() ? 0 : int32_t(FData.size() + 1);
}

bool THTMLClipboardFormat::HasData()
{
    // Decoded text without "<HTML" is not offered.
    return !FData.isEmpty() && IsHTML(QString::fromUtf8(FData));
}

QStringList THTMLClipboardFormat::HTML() const
{
    return TextLines(QString::fromUtf8(FData));
}

void THTMLClipboardFormat::SetHTML(const QStringList& Lines)
{
    FData = JoinLines(Lines).toUtf8();
}

bool THTMLClipboardFormat::Assign(TCustomDataFormat* Source)
{
    if (auto* text = dynamic_cast<TTextDataFormat*>(Source)) {
        FData = MakeCFHTML(text->Text());
        return true;
    }
    return TCustomSimpleClipboardFormat::Assign(Source);
}

bool THTMLClipboardFormat::AssignTo(TCustomDataFormat* Dest)
{
    if (auto* text = dynamic_cast<TTextDataFormat*>(Dest)) {
        // Fragment first, then the whole HTML, then the raw bytes when neither range gives
        // anything.
        QByteArray part = ExtractCFHTMLPart(FData, 0);
        if (part.isEmpty()) part = ExtractCFHTMLPart(FData, 1);
        if (part.isEmpty()) part = FData;
        text->SetText(QString::fromUtf8(part));
        return true;
    }
    return TCustomSimpleClipboardFormat::AssignTo(Dest);
}

void TRFC822ClipboardFormat::RegisterDataConversions()
{
    ClassInfo()->RegisterDataConversion(TTextDataFormat::ClassInfo(), 2, BothWays);
}

uint16_t TRFC822ClipboardFormat::GetClipboardFormat()
{
    static const uint16_t id = NamedFormat("Internet Message (rfc822/rfc1522)");
    return id;
}

bool TRFC822ClipboardFormat::Assign(TCustomDataFormat* Source)
{
    if (auto* text = dynamic_cast<TTextDataFormat*>(Source)) {
        // Each line of the text is stored separately and joined back with CR LF by AssignTo.
        FLines = TextLines(text->Text());
        return true;
    }
    return inherited::Assign(Source);
}

bool TRFC822ClipboardFormat::AssignTo(TCustomDataFormat* Dest)
{
    if (auto* text = dynamic_cast<TTextDataFormat*>(Dest)) {
        text->SetText(JoinLines(FLines));
        return true;
    }
    return inherited::AssignTo(Dest);
}

// --- TURLDataFormat ---

void TURLDataFormat::RegisterCompatibleFormats()
{
    // The format priorities run from -1 for the Unicode descriptor to 4 for dropped files.
    ClassInfo()->RegisterCompatibleFormat(TUnicodeFileGroupDescriptorClipboardFormat::ClassInfo(), -1, BothWays);
    ClassInfo()->RegisterCompatibleFormat(TAnsiFileGroupDescriptorClipboardFormat::ClassInfo(), 0, BothWays);
    ClassInfo()->RegisterCompatibleFormat(TFileContentsClipboardFormat::ClassInfo(), 1, BothWays);
    ClassInfo()->RegisterCompatibleFormat(TAnsiURLClipboardFormat::ClassInfo(), 2, BothWays);
    ClassInfo()->RegisterCompatibleFormat(TAnsiTextClipboardFormat::ClassInfo(), 3, BothWays);
    ClassInfo()->RegisterCompatibleFormat(TFileClipboardFormat::ClassInfo(), 4, BothWays);
}

void TURLDataFormat::SetURL(const QByteArray& Value)
{
    Changing();
    FURL = Value;
}

void TURLDataFormat::SetTitle(const QString& Value)
{
    Changing();
    FTitle = Value;
}

void TURLDataFormat::Clear()
{
    Changing();
    FURL.clear();
    FTitle.clear();
}

bool TURLDataFormat::Assign(TClipboardFormat* Source)
{
    const TClipboardFormatClass kind = Source->ClassType();
    if (kind->InheritsFrom(TAnsiURLClipboardFormat::ClassInfo())) {
        // An existing URL is kept; the source still counts as handled.
        if (FURL.isEmpty()) SetURL(static_cast<TAnsiURLClipboardFormat*>(Source)->URL());
        return true;
    }
    if (kind->InheritsFrom(TAnsiTextClipboardFormat::ClassInfo())) {
        const QByteArray text = static_cast<TAnsiTextClipboardFormat*>(Source)->Text();
        // "://" must appear after at least one character, so text starting with it, or lacking it,
        // is refused.
        if (!FURL.isEmpty() || text.indexOf("://") < 1) return false;
        SetURL(text);
        return true;
    }
    if (auto* hdrop = dynamic_cast<TFileClipboardFormat*>(Source)) {
        // Only the first dropped file is examined.
        if (!FURL.isEmpty() || hdrop->Files().Count() == 0) return false;
        const QString file = hdrop->Files().Strings(0);
        if (!HasExtension(file, ".url")) return false;
        QByteArray url;
        // A shortcut that cannot be read is no link; the drop's other data still counts.
        try {
            // Returning false here lets the rest of the drop still be used if the file cannot be
            // opened or parsed.
            if (!ReadURLFromFile(file, url)) return false;
        } catch (const Exception&) {
            return false;
        }
        SetURL(url);
        // The title comes from the file name without its extension: "C:\\Links\\Home.url" gives
        // "Home".
        if (FTitle.isEmpty()) SetTitle(WithoutExtension(FileNameOnly(file)));
        return true;
    }
    if (auto* contents = dynamic_cast<TFileContentsClipboardFormat*>(Source)) {
        // File contents are taken only once a title is set (the descriptor branch sets it) and the
        // URL is still empty.
        if (!FURL.isEmpty() || FTitle.isEmpty()) return false;
        QByteArray url;
        if (!ReadURLFromString(contents->Data(), url)) return false;
        SetURL(url);
        return true;
    }
    if (auto* descriptor = dynamic_cast<TFileGroupDescriptorCustomClipboardFormat*>(Source)) {
        // The descriptor supplies only the title; its .url name's extension is dropped.
        if (!FTitle.isEmpty() || descriptor->Count() == 0) return false;
        const QString name = descriptor->GetFilename(0);
        if (!HasExtension(name, ".url")) return false;
        SetTitle(WithoutExtension(name));
        return true;
    }
    return TCustomDataFormat::Assign(Source);
}

bool TURLDataFormat::AssignTo(TClipboardFormat* Dest)
{
    const TClipboardFormatClass kind = Dest->ClassType();
    if (kind->InheritsFrom(TAnsiURLClipboardFormat::ClassInfo()) || kind->InheritsFrom(TAnsiTextClipboardFormat::ClassInfo())) {
        // Both destination kinds are cast to TCustomAnsiTextClipboardFormat and receive the raw
        // URL bytes.
        static_cast<TCustomAnsiTextClipboardFormat*>(Dest)->SetText(FURL);
        return true;
    }
    if (auto* contents = dynamic_cast<TFileContentsClipboardFormat*>(Dest)) {
        // This body is the URL plus 26 bytes: 18 for the section name, 4 for "URL=" and two CR LF
        // pairs. That matches the size written into the descriptor.
        contents->SetData("[InternetShortcut]\r\nURL=" + FURL + "\r\n");
        return true;
    }
    if (auto* descriptor = dynamic_cast<TFileGroupDescriptorCustomClipboardFormat*>(Dest)) {
        descriptor->Clear();
        descriptor->SetCount(1);
        QByteArray block = descriptor->FileGroupDescriptor();
        // The first file entry starts after the 4-byte count. The flags are at its start and the
        // low file-size field is 68 bytes in.
        qToLittleEndian<uint32_t>(FD_LINKUI | FD_FILESIZE, block.data() + 4);
        qToLittleEndian<uint32_t>(uint32_t(FURL.size() + 26), block.data() + 4 + 68);
        descriptor->CopyFrom(block);
        // With no title, the URL is decoded with code page 0 and turned into a file name.
        const QString name = URLToFilename(FTitle.isEmpty() ? AnsiToUnicode(FURL, 0) : FTitle);
        // One character is left for the terminator within the descriptor's name field.
        descriptor->SetFilename(0, name.left(MaxDescriptorName - 1));
        return true;
    }
    return TCustomDataFormat::AssignTo(Dest);
}

// --- THTMLDataFormat ---

void THTMLDataFormat::RegisterCompatibleFormats()
{
    ClassInfo()->RegisterCompatibleFormat(THTMLClipboardFormat::ClassInfo(), 0, BothWays);
}

bool THTMLDataFormat::Assign(TClipboardFormat* Source)
{
    if (auto* html = dynamic_cast<THTMLClipboardFormat*>(Source)) {
        Changing();
        FHTML = html->HTML();
        return true;
    }
    return TCustomDataFormat::Assign(Source);
}

bool THTMLDataFormat::AssignTo(TClipboardFormat* Dest)
{
    if (auto* html = dynamic_cast<THTMLClipboardFormat*>(Dest)) {
        html->SetHTML(FHTML);
        return true;
    }
    return TCustomDataFormat::AssignTo(Dest);
}

void THTMLDataFormat::Clear()
{
    Changing();
    FHTML.clear();
}

// --- TStorageDataFormat ---

TStorageDataFormat::TStorageDataFormat(TDragDropComponent* AOwner)
    : TCustomDataFormat(AOwner), FStorages(std::make_unique<TStorageInterfaceList>())
{
    // Every change to the list marks this format as changing.
    FStorages->OnChanging = [this](TNamedInterfaceList*) { Changing(); };
}

TStorageDataFormat::TStorageDataFormat(TDataFormatDirection Direction)
    : TCustomDataFormat(Direction), FStorages(std::make_unique<TStorageInterfaceList>())
{
    FStorages->OnChanging = [this](TNamedInterfaceList*) { Changing(); };
}

TStorageDataFormat::~TStorageDataFormat()
{
    // The list's callback captures this, so it is detached before teardown.
    FStorages->OnChanging = nullptr;
}

bool TStorageDataFormat::Assign(TClipboardFormat* Source)
{
    if (auto* storages = dynamic_cast<TFileContentsStorageClipboardFormat*>(Source)) {
        // Cleared first so the source list replaces the held one instead of being added to it.
        FStorages->Clear();
        FStorages->Assign(storages->Storages());
        return true;
    }
    if (auto* descriptor = dynamic_cast<TFileGroupDescriptorCustomClipboardFormat*>(Source)) {
        // Names are matched to storages by index, and only when the counts agree; otherwise the
        // base class decides.
        if (descriptor->Count() == FStorages->Count()) {
            // Renamed by rebuilding the list: names live with their entries.
            TStorageInterfaceList named;
            for (int i = 0; i < FStorages->Count(); ++i) named.AddNamed(FStorages->Items(i), descriptor->GetFilename(i));
            FStorages->Clear();
            FStorages->Assign(named);
            return true;
        }
    }
    return TCustomDataFormat::Assign(Source);
}

bool TStorageDataFormat::AssignTo(TClipboardFormat* Dest)
{
    if (auto* storages = dynamic_cast<TFileContentsStorageClipboardFormat*>(Dest)) {
        storages->Storages().Clear();
        storages->Storages().Assign(*FStorages);
        return true;
    }
    if (auto* descriptor = dynamic_cast<TFileGroupDescriptorCustomClipboardFormat*>(Dest)) {
        // A descriptor is written only if at least one storage has a name; otherwise the base
        // class decides.
        bool named = false;
        for (int i = 0; i < FStorages->Count(); ++i)
            if (!FStorages->Names(i).isEmpty()) named = true;
        if (named) {
            descriptor->Clear();
            descriptor->SetCount(FStorages->Count());
            for (int i = 0; i < FStorages->Count(); ++i) descriptor->SetFilename(i, FStorages->Names(i));
            return true;
        }
    }
    return TCustomDataFormat::AssignTo(Dest);
}

void TStorageDataFormat::Clear()
{
    Changing();
    FStorages->Clear();
}

// --- the messaging library ---

TMessageLibrary::~TMessageLibrary() = default;

namespace {

const char* const MAPIDLL = "mapi32.dll";

class TMAPILibrary : public TMessageLibrary {
public:
    using TGetMalloc = void* (*)();
    using TOpenSession = int32_t (*)(void*, uint32_t, void**);
    using TCloseSession = void (*)(void*);

    void Load() override
    {
        // FResolved is set only after every entry resolves, so a failed Load is retried in full on
        // the next call.
        if (FResolved) return;
        if (!FLibrary.isLoaded()) {
            FLibrary.setFileName(QString::fromLatin1(MAPIDLL));
            if (!FLibrary.load())
                throw Exception(Format(QStringLiteral("%s: %s"), {FLibrary.errorString(), QString::fromLatin1(MAPIDLL)}));
        }
        // Everything is resolved before anything is called; a missing entry point fails every try.
        void* entries[9];
        const char* const names[9] = {"MAPIGetDefaultMalloc@0", "MAPIInitialize",    "MAPIUninitialize",
                                      "MAPIAllocateBuffer",     "MAPIAllocateMore",  "MAPIFreeBuffer",
                                      "OpenIMsgOnIStg@44",      "OpenIMsgSession@12", "CloseIMsgSession@4"};
        for (int i = 0; i < 9; ++i) entries[i] = GetMAPIProc(names[i]);
        FGetMalloc = reinterpret_cast<TGetMalloc>(entries[0]);
        FOpenSession = reinterpret_cast<TOpenSession>(entries[7]);
        FCloseSession = reinterpret_cast<TCloseSession>(entries[8]);
        FResolved = true;
    }
    void* DefaultMalloc() override { return FGetMalloc(); }
    HRESULT OpenSession(void* Malloc, uint32_t Flags, void*& Session) override
    {
        return FOpenSession(Malloc, Flags, &Session);
    }
    void CloseSession(void* Session) override { FCloseSession(Session); }

private:
    void* GetMAPIProc(const char* Name)
    {
        void* entry = reinterpret_cast<void*>(FLibrary.resolve(Name));
        // Failure here aborts Load before FResolved is set.
        if (!entry)
            throw Exception(Format(QStringLiteral("Failed to get %s entry point for %s: %s"),
                                   {QString::fromLatin1(MAPIDLL), QString::fromLatin1(Name), FLibrary.errorString()}));
        return entry;
    }

    QLibrary FLibrary;
    bool FResolved = false;
    TGetMalloc FGetMalloc = nullptr;
    TOpenSession FOpenSession = nullptr;
    TCloseSession FCloseSession = nullptr;
};

} // namespace

TMessageLibrary* MAPILibrary()
{
    // One shared instance for every TMessages created without its own library.
    static TMAPILibrary library;
    return &library;
}

// --- TMessages ---

TMessages::TMessages(TStorageInterfaceList* AStorages, TMessageLibrary* ALibrary)
    : FStorages(AStorages), FLibrary(ALibrary ? ALibrary : MAPILibrary())
{
}

TMessages::~TMessages()
{
    Clear();
}

void TMessages::BeginSession()
{
    // The session pointer and the count are set and cleared together.
    ATELIER_ASSERT((FSession != nullptr) == (FSessionCount != 0));
    // An open session is reused, and the count stays at 1.
    if (FSession) return;
    FLibrary->Load();
    void* malloc = FLibrary->DefaultMalloc();
    void* session = nullptr;
    const HRESULT result = FLibrary->OpenSession(malloc, 0, session);
    // The error message holds the result as 8 uppercase hex digits, for example "OLE error
    // 80004005".
    if (!Succeeded(result))
        throw EOleSysError(QStringLiteral("OLE error %1").arg(QString::number(uint32_t(result), 16).rightJustified(8, QLatin1Char('0')).toUpper()), result);
    FSession = session;
    FSessionCount = 1;
}

void TMessages::EndSession()
{
    ATELIER_ASSERT((FSession != nullptr) == (FSessionCount != 0));
    // While locks are held this does nothing; UnlockSession retries once the last lock goes.
    if (!FSession || FSessionLock > 0) return;
    if (--FSessionCount == 0) {
        FLibrary->CloseSession(FSession);
        FSession = nullptr;
    }
}

void TMessages::UnlockSession()
{
    // Only the release of the last lock tries to end the session.
    if (--FSessionLock == 0) EndSession();
}

void TMessages::Clear()
{
    // Messages are dropped before the session they may belong to is closed.
    FMessages.clear();
    EndSession();
}

// --- TOutlookDataFormat ---

TOutlookDataFormat::TOutlookDataFormat(TDragDropComponent* AOwner)
    : TStorageDataFormat(AOwner), FMessages(std::make_unique<TMessages>(&Storages()))
{
}

// The base class constructs the storage list before FMessages takes its address.
TOutlookDataFormat::TOutlookDataFormat(TDataFormatDirection Direction)
    : TStorageDataFormat(Direction), FMessages(std::make_unique<TMessages>(&Storages()))
{
}

TOutlookDataFormat::~TOutlookDataFormat()
{
    // Releases the messages, and any session they hold, at the start of destruction, while the
    // storage list they point to still exists.
    FMessages.reset();
}

void TOutlookDataFormat::RegisterCompatibleFormats()
{
    ClassInfo()->RegisterCompatibleFormat(TFileContentsStorageClipboardFormat::ClassInfo(), 0, BothWays);
    ClassInfo()->RegisterCompatibleFormat(TAnsiFileGroupDescriptorClipboardFormat::ClassInfo(), 1, BothWays);
    ClassInfo()->RegisterCompatibleFormat(TUnicodeFileGroupDescriptorClipboardFormat::ClassInfo(), 1, BothWays);
}

void TOutlookDataFormat::Clear()
{
    TStorageDataFormat::Clear();
    // Storages are cleared first, then the messages and their session.
    FMessages->Clear();
}

// --- registration ---

void DragDropInternet_Initialize()
{
    // Registers the three data formats, then the three clipboard formats this file defines.
    TURLDataFormat::ClassInfo()->RegisterDataFormat();
    THTMLDataFormat::ClassInfo()->RegisterDataFormat();
    TOutlookDataFormat::ClassInfo()->RegisterDataFormat();
    TAnsiURLClipboardFormat::ClassInfo()->RegisterFormat();
    THTMLClipboardFormat::ClassInfo()->RegisterFormat();
    TRFC822ClipboardFormat::ClassInfo()->RegisterFormat();
}

void DragDropInternet_Finalize()
{
    // The core's shutdown discards the whole map.
}
