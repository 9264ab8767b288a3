/*
 * TMimeDataObject presents a QMimeData from a Qt drag or the clipboard as a data object. Offered
 * works out clipboard format ids from the MIME types, and Render builds each format's bytes on
 * request. QueryGetData, GetData and EnumFormatEtc hand those bytes out as global blocks or
 * streams. Bytes stored through SetData are kept per format and take precedence over rendering.
 * TDataObjectMimeData works the other way: it lists MIME types for a data object's formats and
 * converts its bytes in retrieveData, which is how OleSetClipboard puts a data object on Qt's
 * clipboard.
 */
#include "MimeDataObject.h"

#include "DragDropFile.h"
#include "DragDropGraphics.h"
#include "DragDropInternet.h"
#include "TextCodePages.h"
#include "XSelection.h"
#include "platform/Bitmap.h"
#include "platform/CodePages.h"
#include "platform/PictureHeader.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <QUrl>

#include <QClipboard>
#include <QGuiApplication>
#include <QStringDecoder>
#include <QtEndian>

#include <algorithm>

namespace {

const char* const MimePlainText = "text/plain";
const char* const MimeHtml = "text/html";
const char* const MimeUriList = "text/uri-list";
const char* const MimePng = "image/png";

// Maps a format name to its clipboard id. Render's check against Offered compares ids that come
// from separate calls of this.
uint16_t RegisteredId(const char* name)
{
    return RegisterClipboardFormat(QString::fromLatin1(name));
}

// Appends width zero bytes as the terminator: 2 for UTF-16 text, so one whole zero character ends
// it, and 1 for byte text.
QByteArray WithTerminator(QByteArray bytes, int width)
{
    bytes.append(QByteArray(width, '\0'));
    return bytes;
}

// Returns the value after "charset=" (matched in any case) up to the next semicolon, trimmed and
// without surrounding quotes, or an empty string. For example, text/plain; charset="ISO-8859-1";
// x=y gives ISO-8859-1.
QString CharsetOf(const QString& mimeType)
{
    const qsizetype at = mimeType.indexOf(QStringLiteral("charset="), 0, Qt::CaseInsensitive);
    if (at < 0) return QString();
    QString charset = mimeType.mid(at + 8).section(QLatin1Char(';'), 0, 0).trimmed();
    if (charset.startsWith(QLatin1Char('"')) && charset.endsWith(QLatin1Char('"')) && charset.size() >= 2)
        charset = charset.mid(1, charset.size() - 2);
    return charset;
}

// A picture with an alpha channel as a version-5 DIB whose bit fields declare the alpha mask, so that
// readers keep its alpha even where every pixel is transparent; rows bottom-up.
QByteArray AlphaDIB(const QImage& Image)
{
    // Converting first gives one 32-bit QRgb per pixel, which the row loop reads through a
    // pointer.
    const QImage argb = Image.convertToFormat(QImage::Format_ARGB32);
    const int width = argb.width(), height = argb.height();
    const uint32_t rowBytes = uint32_t(width) * 4;
    // The 124-byte header starts zeroed, so every field not set below stays 0.
    QByteArray dib(124, '\0');
    char* h = dib.data();
    qToLittleEndian<uint32_t>(124, h);
    qToLittleEndian<int32_t>(width, h + 4);
    // A positive height marks bottom-up rows, which matches the loop below that writes the last
    // scan line first.
    qToLittleEndian<int32_t>(height, h + 8);
    qToLittleEndian<uint16_t>(1, h + 12);
    qToLittleEndian<uint16_t>(32, h + 14);
    qToLittleEndian<uint32_t>(BI_BITFIELDS, h + 16);
    // Image size is 4 bytes a pixel with no row padding, since a row of 32-bit pixels is always a
    // multiple of 4. For example, 3×2 pixels gives 24.
    qToLittleEndian<uint32_t>(rowBytes * uint32_t(height), h + 20);
    // Masks for red, green, blue and alpha, in that order. Because each pixel's bytes are written
    // blue, green, red, alpha, these masks pick the matching channel out of the little-endian
    // value.
    qToLittleEndian<uint32_t>(0x00FF0000u, h + 40);
    qToLittleEndian<uint32_t>(0x0000FF00u, h + 44);
    qToLittleEndian<uint32_t>(0x000000FFu, h + 48);
    qToLittleEndian<uint32_t>(0xFF000000u, h + 52);
    qToLittleEndian<uint32_t>(0x73524742u, h + 56); // sRGB
    qToLittleEndian<uint32_t>(4, h + 108);          // pictures
    dib.reserve(124 + qsizetype(rowBytes) * height);
    // Rows go out from the last scan line up; each pixel is written as blue, green, red, alpha.
    for (int y = height - 1; y >= 0; --y) {
        const QRgb* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const char pixel[4] = {char(qBlue(in[x])), char(qGreen(in[x])), char(qRed(in[x])), char(qAlpha(in[x]))};
            dib.append(pixel, 4);
        }
    }
    return dib;
}

} // namespace

// --- TMimeDataObject ---

TMimeDataObject::TMimeDataObject(const QMimeData* Data) : FData(const_cast<QMimeData*>(Data)) {}

std::optional<QString> TMimeDataObject::MimeText(const QMimeData* Data)
{
    if (!Data) return std::nullopt;
    // A charset named by the type wins over Qt's guess; UTF-8 first, as Linux programs mostly send it.
    const QStringList formats = Data->formats();
    std::optional<QString> other;
    for (const QString& f : formats) {
        if (!f.startsWith(QLatin1String(MimePlainText), Qt::CaseInsensitive)) continue;
        const QString charset = CharsetOf(f);
        // A type without a charset is left to Qt's own text below.
        if (charset.isEmpty()) continue;
        const QByteArray bytes = Data->data(f);
        if (charset.compare(QStringLiteral("utf-8"), Qt::CaseInsensitive) == 0 ||
            charset.compare(QStringLiteral("utf8"), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(bytes);
        // Only the first decodable non-UTF-8 charset is kept. A later UTF-8 type still wins, but a
        // later charset of any other kind does not replace it.
        if (!other) {
            QStringDecoder decoder(charset.toLatin1().constData());
            if (decoder.isValid()) other = decoder.decode(bytes);
        }
    }
    if (other) return other;
    // Qt's own text is the last resort; no text at all gives nullopt.
    if (Data->hasText()) return Data->text();
    return std::nullopt;
}

// The result is worked out once and cached in FLinks. Offered and Render call this repeatedly and
// get the cached copy.
TMimeDataObject::TLinks TMimeDataObject::Links() const
{
    if (FLinks) return *FLinks;
    TLinks links;
    // Without data the empty result is returned but not cached.
    if (!FData) return links;
    const QStringList formats = FData->formats();
    QList<QUrl> urls = FData->hasUrls() ? FData->urls() : QList<QUrl>();
    // A file manager's copy names its files after the cut or copy line.
    if (urls.isEmpty() && formats.contains(QStringLiteral("x-special/gnome-copied-files"))) {
        const QList<QByteArray> lines = FData->data(QStringLiteral("x-special/gnome-copied-files")).split('\n');
        // The first line holds the cut or copy word, so URLs are read from the second line on, and
        // blank lines are skipped.
        for (qsizetype i = 1; i < lines.size(); ++i)
            if (!lines[i].trimmed().isEmpty()) urls.append(QUrl::fromEncoded(lines[i].trimmed()));
    }
    // Browsers: the link and its title on two lines (UTF-16 for the Mozilla type, UTF-8 for the other).
    // They carry the title, so they come before the bare URL of the URI list.
    // Qt on X lists them as text/uri-list and gives no bytes for them: they are read from the selection
    // itself, when a link (no file) is offered.
    const bool askX = !FXSelection.isEmpty() && std::any_of(urls.cbegin(), urls.cend(), [](const QUrl& u) {
        return !u.isLocalFile();
    });
    // Once the first type has given a URL, the second type is skipped.
    for (const char* type : {"text/x-moz-url", "_NETSCAPE_URL"}) {
        if (!links.URL.isEmpty()) continue;
        QByteArray bytes;
        if (formats.contains(QLatin1String(type)))
            bytes = FData->data(QLatin1String(type));
        else if (askX)
            bytes = ReadXSelection(FXSelection, type).value_or(QByteArray());
        // A type that is missing, empty, or unreadable from the selection falls through to the
        // next type.
        if (bytes.isEmpty()) continue;
        // The type starting with 't' is read as UTF-16 with half the byte count as its length, so
        // an odd last byte is dropped. The other type is read as UTF-8.
        const QString text = type[0] == 't' ? QString(reinterpret_cast<const QChar*>(bytes.constData()), bytes.size() / 2)
                                            : QString::fromUtf8(bytes);
        const QStringList parts = text.split(QLatin1Char('\n'));
        // NULs, which UTF-16 data can carry as a terminator, are removed. The URL is stored as
        // bytes through UnicodeToAnsi, and the title as text.
        links.URL = UnicodeToAnsi(parts.value(0).trimmed().remove(QChar(0)), 0);
        links.Title = parts.value(1).trimmed().remove(QChar(0));
    }
    // Every local file goes into Files. The first valid non-local URL becomes the link only when
    // no browser type gave one.
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            links.Files.append(url.toLocalFile());
        else if (links.URL.isEmpty() && url.isValid())
            links.URL = url.toEncoded();
    }
    FLinks = links;
    return links;
}

bool TMimeDataObject::HasPicture() const
{
    if (!FData) return false;
    const QStringList formats = FData->formats();
    return formats.contains(QStringLiteral("image/bmp")) || formats.contains(QStringLiteral("image/png")) ||
           FData->hasImage();
}

// Reads only the sides from the encoded header, trying PNG before BMP. It returns false when
// neither type is present or neither header can be read.
bool TMimeDataObject::PictureSides(int64_t& Width, int64_t& Height) const
{
    if (!FData) return false;
    const QStringList formats = FData->formats();
    for (const char* type : {"image/png", "image/bmp"})
        if (formats.contains(QLatin1String(type)) && PictureHeaderSides(FData->data(QLatin1String(type)), Width, Height))
            return true;
    return false;
}

// This order is the one EnumFormatEtc shows: files, link, picture, text, rich formats, drop
// effect, then mapped MIME types and written-back formats not listed yet.
QList<uint16_t> TMimeDataObject::Offered() const
{
    QList<uint16_t> result;
    if (!FData) return result;
    const QStringList formats = FData->formats();
    const TLinks links = Links();
    // Files are offered as a file list and also as the first file's name, in wide and narrow form.
    if (!links.Files.isEmpty()) result << CF_HDROP << RegisteredId("FileNameW") << RegisteredId("FileName");
    if (!links.URL.isEmpty()) {
        result << RegisteredId("UniformResourceLocator");
        // A link with a title is also offered as a virtual shortcut file, as a descriptor plus its
        // contents.
        if (!links.Title.isEmpty()) result << RegisteredId("FileGroupDescriptorW") << RegisteredId("FileContents");
    }
    if (HasPicture()) result << CF_DIB;
    bool text = FData->hasText();
    for (const QString& f : formats)
        if (f.startsWith(QLatin1String(MimePlainText), Qt::CaseInsensitive)) text = true;
    // The ANSI, OEM and locale forms are offered beside Unicode, and all are rendered from the
    // same Unicode text.
    if (text) result << CF_UNICODETEXT << CF_TEXT << CF_OEMTEXT << CF_LOCALE;
    if (formats.contains(QStringLiteral("text/rtf")) || formats.contains(QStringLiteral("application/rtf")))
        result << RegisteredId("Rich Text Format");
    if (formats.contains(QStringLiteral("text/html"))) result << RegisteredId("HTML Format");
    if (formats.contains(QStringLiteral("text/csv"))) result << RegisteredId("CSV");
    if (formats.contains(QStringLiteral("x-special/gnome-copied-files")) ||
        formats.contains(QStringLiteral("application/x-kde-cutselection")))
        result << RegisteredId("Preferred DropEffect");
    // Each type with a mapped format name adds its id once; ids already listed above are not
    // repeated.
    for (const QString& f : formats) {
        const QString name = ClipboardFormatNameOfMimeType(f);
        if (!name.isEmpty()) {
            const uint16_t id = RegisterClipboardFormat(name);
            if (!result.contains(id)) result << id;
        }
    }
    // Formats written back through SetData count as offered even when the MIME data lacks them.
    for (const auto& [cf, bytes] : FWritten)
        if (!result.contains(cf)) result << cf;
    return result;
}

std::optional<QByteArray> TMimeDataObject::Render(uint16_t cf, int32_t lindex) const
{
    // Written-back bytes are returned before anything is rendered, so SetData overrides a format.
    if (const auto written = FWritten.find(cf); written != FWritten.end()) return written->second;
    // A format that is neither written back nor offered gives nullopt.
    if (!FData || !Offered().contains(cf)) return std::nullopt;
    const uint32_t locale = GetThreadLocale();
    if (cf == FileContentsClipboardFormatId()) {
        // Only file 0 exists, so an lindex of -1 or 0 gives the shortcut and any higher index
        // gives nullopt.
        if (lindex > 0) return std::nullopt;
        return "[InternetShortcut]\r\nURL=" + Links().URL + "\r\n";
    }
    switch (cf) {
    case CF_HDROP: {
        TFileClipboardFormat hdrop;
        hdrop.Files().Assign(Links().Files);
        // The block is sized by the format first and then filled.
        QByteArray block(hdrop.GetSize(), '\0');
        hdrop.WriteData(block.data(), int32_t(block.size()));
        return block;
    }
    case CF_DIB: {
        const QStringList formats = FData->formats();
        // PNG first: Qt programs offer their pictures as a 24-bit BMP beside it, which has lost the alpha.
        QImage image;
        if (formats.contains(QStringLiteral("image/png")))
            image = QImage::fromData(FData->data(QStringLiteral("image/png")), "PNG");
        if (image.isNull() && formats.contains(QStringLiteral("image/bmp"))) {
            const QByteArray file = FData->data(QStringLiteral("image/bmp"));
            // A BMP file is a DIB behind its 14-byte file header; as it stands, it keeps whatever alpha it
            // declares and no more.
            if (file.size() > 14 && file.startsWith("BM")) return file.mid(14);
        }
        if (image.isNull() && FData->hasImage()) image = qvariant_cast<QImage>(FData->imageData());
        if (image.isNull()) return std::nullopt;
        // A plain 32-bit DIB would read as opaque where every alpha byte is 0.
        if (image.hasAlphaChannel()) return AlphaDIB(image);
        // Pictures without alpha go through TBitmap's own DIB writer.
        return TBitmap::FromQImage(image).SaveToDIB();
    }
    default:
        break;
    }
    switch (cf) {
    case CF_UNICODETEXT: {
        // Each text form is made from MimeText on every call. When there is no text, only the
        // terminator is rendered.
        const QString text = MimeText(FData).value_or(QString());
        return WithTerminator(QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2), 2);
    }
    case CF_TEXT:
        // ANSI text uses the code page of the thread locale, the same locale that CF_LOCALE
        // reports below.
        return WithTerminator(UnicodeToAnsi(MimeText(FData).value_or(QString()), LocaleAnsiCodePage(locale)), 1);
    case CF_OEMTEXT:
        return WithTerminator(UnicodeToAnsi(MimeText(FData).value_or(QString()), CP_OEMCP), 1);
    case CF_LOCALE: {
        QByteArray bytes(4, '\0');
        // The locale id is stored as a 4-byte little-endian value.
        qToLittleEndian<uint32_t>(locale, bytes.data());
        return bytes;
    }
    default:
        break;
    }
    const QString name = GetClipboardFormatName(cf);
    const QStringList formats = FData->formats();
    const QString windowsMime = MimeTypeOfClipboardFormatName(name);
    // A MIME type that matches the format's mapped type, ignoring case, is handed over unchanged,
    // before any of the special cases below.
    for (const QString& f : formats)
        if (f.compare(windowsMime, Qt::CaseInsensitive) == 0) return FData->data(f);
    // RTF comes from text/rtf when that type is present, otherwise from application/rtf. Offered
    // only lists this format when one of the two exists.
    if (name == QLatin1String("Rich Text Format"))
        return WithTerminator(FData->data(formats.contains(QStringLiteral("text/rtf")) ? QStringLiteral("text/rtf")
                                                                                      : QStringLiteral("application/rtf")),
                              1);
    // The HTML bytes are read as UTF-8 and wrapped into the clipboard block with its offset
    // header.
    if (name == QLatin1String("HTML Format"))
        return WithTerminator(HtmlClipboardBlock(QString::fromUtf8(FData->data(QStringLiteral("text/html")))), 1);
    if (name == QLatin1String("CSV")) return WithTerminator(FData->data(QStringLiteral("text/csv")), 1);
    if (name == QLatin1String("FileNameW")) {
        // Only the first file is named; value(0) gives an empty name when there are no files.
        const QString file = Links().Files.value(0);
        return WithTerminator(QByteArray(reinterpret_cast<const char*>(file.utf16()), file.size() * 2), 2);
    }
    if (name == QLatin1String("FileName")) return WithTerminator(UnicodeToAnsi(Links().Files.value(0), 0), 1);
    if (name == QLatin1String("UniformResourceLocator")) return WithTerminator(Links().URL, 1);
    if (name == QLatin1String("FileGroupDescriptorW")) {
        const TLinks links = Links();
        // The descriptor is built by a URL data format that assigns itself to a wide file-group
        // descriptor format.
        TURLDataFormat link(dfdProvider);
        link.SetURL(links.URL);
        link.SetTitle(links.Title);
        TUnicodeFileGroupDescriptorClipboardFormat descriptor;
        link.AssignTo(&descriptor);
        return descriptor.FileGroupDescriptor();
    }
    if (name == QLatin1String("Preferred DropEffect")) {
        // GNOME: "cut" or "copy" on the first line; KDE: "1" for a cut.
        bool cut = false;
        if (formats.contains(QStringLiteral("x-special/gnome-copied-files")))
            cut = FData->data(QStringLiteral("x-special/gnome-copied-files")).split('\n').value(0).trimmed() == "cut";
        else
            cut = FData->data(QStringLiteral("application/x-kde-cutselection")).trimmed() == "1";
        // Anything other than a cut is reported as a copy.
        QByteArray bytes(4, '\0');
        qToLittleEndian<uint32_t>(cut ? DROPEFFECT_MOVE : DROPEFFECT_COPY, bytes.data());
        return bytes;
    }
    return std::nullopt;
}

HRESULT TMimeDataObject::QueryGetData(const TFormatEtc& format)
{
    // The one virtual file, a link's shortcut, is file 0.
    const bool lindexOk = format.lindex == -1 || (format.lindex == 0 && format.cfFormat == FileContentsClipboardFormatId());
    // Checks run in this order: aspect, device and index give DV_E_FORMATETC, then whether the
    // format is held, then the medium. A request for neither block nor stream gets DV_E_TYMED.
    if (format.HasTargetDevice || format.dwAspect != DVASPECT_CONTENT || !lindexOk) return DV_E_FORMATETC;
    if (!FWritten.count(format.cfFormat) && !Offered().contains(format.cfFormat)) return DV_E_FORMATETC;
    return (format.tymed & (TYMED_HGLOBAL | TYMED_ISTREAM)) ? S_OK : DV_E_TYMED;
}

HRESULT TMimeDataObject::GetData(const TFormatEtc& format, TStgMedium& medium)
{
    // The medium is emptied first, so a failed call hands back nothing to release.
    medium = TStgMedium();
    const HRESULT query = QueryGetData(format);
    if (query != S_OK) return query;
    const std::optional<QByteArray> bytes = Render(format.cfFormat, format.lindex);
    // Offered can list a format that Render still can't make, such as a picture whose data does
    // not decode. That case gives DV_E_FORMATETC.
    if (!bytes) return DV_E_FORMATETC;
    // When both medium bits are asked for, a global block is chosen.
    if (format.tymed & TYMED_HGLOBAL) {
        medium.tymed = TYMED_HGLOBAL;
        medium.hGlobal = TGlobalBlock::FromBytes(*bytes);
    } else {
        medium.tymed = TYMED_ISTREAM;
        medium.stream = std::make_shared<TGlobalStream>(TGlobalBlock::FromBytes(*bytes));
    }
    return S_OK;
}

HRESULT TMimeDataObject::SetData(const TFormatEtc& format, TStgMedium& medium, bool release)
{
    const std::optional<QByteArray> bytes = MediumBytes(medium);
    // A medium whose bytes can't be read is refused and, even with release set, is left for the
    // caller to release.
    if (!bytes) return DV_E_TYMED;
    // Writing the same format again replaces its bytes.
    FWritten[format.cfFormat] = *bytes;
    if (release) ReleaseStgMedium(medium);
    return S_OK;
}

QList<TFormatEtc> TMimeDataObject::EnumFormatEtc()
{
    QList<TFormatEtc> result;
    for (uint16_t cf : Offered()) {
        // Each format is listed twice, once for each medium kind that QueryGetData accepts.
        result.append(TFormatEtc{cf, false, DVASPECT_CONTENT, -1, TYMED_HGLOBAL});
        result.append(TFormatEtc{cf, false, DVASPECT_CONTENT, -1, TYMED_ISTREAM});
    }
    return result;
}

std::optional<QByteArray> TMimeDataObject::WrittenBack(uint16_t cf) const
{
    const auto it = FWritten.find(cf);
    return it == FWritten.end() ? std::nullopt : std::optional<QByteArray>(it->second);
}

// --- reading a data object's bytes ---

std::optional<QByteArray> GetDataBytes(IDataObject* DataObject, uint16_t cf)
{
    // Asks for either medium, and any answer other than S_OK gives nullopt. The medium is released
    // only after its bytes have been read.
    TStgMedium medium;
    if (DataObject->GetData(TFormatEtc{cf, false, DVASPECT_CONTENT, -1, TYMED_HGLOBAL | TYMED_ISTREAM}, medium) != S_OK)
        return std::nullopt;
    const std::optional<QByteArray> result = MediumBytes(medium);
    ReleaseStgMedium(medium);
    return result;
}

// --- TDataObjectMimeData ---

TDataObjectMimeData::TDataObjectMimeData(IDataObjectPtr DataObject) : FDataObject(std::move(DataObject)) {}

QStringList TDataObjectMimeData::formats() const
{
    QStringList result;
    // Keeps each type once, in the order it is first met.
    const auto add = [&result](const QString& Mime) {
        if (!result.contains(Mime)) result.append(Mime);
    };
    bool text = false;
    for (const TFormatEtc& f : FDataObject->EnumFormatEtc()) {
        // Both text formats collapse into a single text/plain, which is added after the loop.
        if (f.cfFormat == CF_UNICODETEXT || f.cfFormat == CF_TEXT) {
            text = true;
            continue;
        }
        // The types other X programs read, beside the Windows names other copies of this program read.
        if (f.cfFormat == CF_HDROP) add(QString::fromLatin1(MimeUriList));
        // Both DIB kinds are offered as PNG, which retrieveData converts to.
        if (f.cfFormat == CF_DIB || f.cfFormat == CF_DIBV5) add(QString::fromLatin1(MimePng));
        const QString name = GetClipboardFormatName(f.cfFormat);
        // A format without a name contributes only the types added above.
        if (name.isEmpty()) continue;
        if (name == QLatin1String("HTML Format")) add(QString::fromLatin1(MimeHtml));
        // Rich Text Format is listed as text/rtf, which retrieveData maps back. Every other name
        // goes through the shared mapping.
        add(name == QLatin1String("Rich Text Format") ? QStringLiteral("text/rtf") : MimeTypeOfClipboardFormatName(name));
    }
    // text/plain goes first, whichever of the two text formats was seen.
    if (text) result.prepend(QString::fromLatin1(MimePlainText));
    return result;
}

bool TDataObjectMimeData::hasFormat(const QString& mimeType) const
{
    return formats().contains(mimeType);
}

QVariant TDataObjectMimeData::retrieveData(const QString& mimeType, QMetaType type) const
{
    if (mimeType == QLatin1String(MimePlainText)) {
        // Unicode text is preferred. It is cut at the first NUL, so the terminator and anything
        // after it are dropped.
        if (const auto unicode = GetDataBytes(FDataObject.get(), CF_UNICODETEXT)) {
            QString text(reinterpret_cast<const QChar*>(unicode->constData()), unicode->size() / 2);
            const qsizetype zero = text.indexOf(QChar(0));
            if (zero >= 0) text.truncate(zero);
            // A caller that asks for a QByteArray gets the text as UTF-8.
            return type.id() == QMetaType::QByteArray ? QVariant(text.toUtf8()) : QVariant(text);
        }
        // ANSI text is cut at its first NUL and decoded with the code page of the thread locale.
        if (auto ansi = GetDataBytes(FDataObject.get(), CF_TEXT)) {
            const qsizetype zero = ansi->indexOf('\0');
            if (zero >= 0) ansi->truncate(zero);
            const QString text = AnsiToUnicode(*ansi, LocaleAnsiCodePage(GetThreadLocale()));
            return type.id() == QMetaType::QByteArray ? QVariant(text.toUtf8()) : QVariant(text);
        }
        return QVariant();
    }
    if (mimeType == QLatin1String(MimeHtml)) {
        const auto block = GetDataBytes(FDataObject.get(), RegisterClipboardFormat(QStringLiteral("HTML Format")));
        if (!block) return QVariant();
        // The block is cut at its first NUL before its header is parsed.
        QByteArray html = block->left(block->indexOf('\0') < 0 ? block->size() : block->indexOf('\0'));
        // The document the block's header points at, or the block itself when it has none.
        const QByteArray document = ExtractCFHTMLPart(html, 1);
        if (!document.isEmpty()) html = document;
        // Unlike text, HTML is returned as bytes unless a QString is asked for.
        return type.id() == QMetaType::QString ? QVariant(QString::fromUtf8(html)) : QVariant(html);
    }
    if (mimeType == QLatin1String(MimeUriList)) {
        const auto block = GetDataBytes(FDataObject.get(), CF_HDROP);
        TFileClipboardFormat hdrop;
        if (!block || !hdrop.ReadData(block->constData(), int32_t(block->size()))) return QVariant();
        QByteArray list;
        for (int i = 0; i < hdrop.Files().Count(); ++i)
            list += QUrl::fromLocalFile(hdrop.Files().Strings(i)).toEncoded() + "\r\n";
        return list;
    }
    if (mimeType == QLatin1String(MimePng)) {
        // The version-5 DIB is tried first, then the plain one. Either is decoded into a TBitmap
        // and written out as PNG.
        std::optional<QByteArray> dib = GetDataBytes(FDataObject.get(), CF_DIBV5);
        if (!dib) dib = GetDataBytes(FDataObject.get(), CF_DIB);
        TBitmap picture;
        if (!dib || !DIBToBitmap(dib->constData(), dib->size(), picture) || picture.Empty()) return QVariant();
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        // A failed encode gives an empty variant rather than partial bytes.
        if (!QImageWriter(&buffer, "png").write(picture.ToQImage())) return QVariant();
        return png;
    }
    // text/rtf maps back to Rich Text Format, mirroring formats().
    const QString name = mimeType == QLatin1String("text/rtf") ? QStringLiteral("Rich Text Format")
                                                                : ClipboardFormatNameOfMimeType(mimeType);
    if (name.isEmpty()) return QVariant();
    const auto bytes = GetDataBytes(FDataObject.get(), RegisterClipboardFormat(name));
    return bytes ? QVariant(*bytes) : QVariant();
}

void OleSetClipboard(IDataObjectPtr DataObject)
{
    // Qt's clipboard takes ownership of the wrapper. The data object's bytes are fetched only when
    // a type is retrieved.
    QGuiApplication::clipboard()->setMimeData(new TDataObjectMimeData(std::move(DataObject)), QClipboard::Clipboard);
}

QByteArray HtmlClipboardBlock(const QString& Fragment)
{
    const QByteArray before = "<html>\r\n<body>\r\n<!--StartFragment-->";
    const QByteArray after = "<!--EndFragment-->\r\n</body>\r\n</html>";
    // The fragment is counted in UTF-8 bytes, the same encoding that is written into the block.
    const QByteArray fragment = Fragment.toUtf8();
    const auto number = [](qsizetype n) { return QByteArray::number(qlonglong(n)).rightJustified(8, '0'); };
    const qsizetype headerSize = 97; // five lines with eight-digit numbers
    // Offsets are byte counts from the start of the block. The header is 97 bytes and "before" is
    // 36, so StartHTML is 97 and StartFragment is 133. A 5-byte fragment then gives EndFragment
    // 138 and, with the 36-byte "after", EndHTML 174.
    const qsizetype startFragment = headerSize + before.size();
    const qsizetype endFragment = startFragment + fragment.size();
    const qsizetype endHtml = endFragment + after.size();
    QByteArray block = "Version:0.9\r\nStartHTML:" + number(headerSize) + "\r\nEndHTML:" + number(endHtml) +
                       "\r\nStartFragment:" + number(startFragment) + "\r\nEndFragment:" + number(endFragment) +
                       "\r\n";
    block += before + fragment + after;
    return block;
}
