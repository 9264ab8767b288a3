#include "HtmlPage.h"

#include "platform/CodePages.h"

#include <QStringDecoder>
#include <cctype>

namespace {
// The charset a <meta> element of the first 1024 bytes names: "charset=" and its token.
QByteArray MetaCharset(const QByteArray& Bytes)
{
    const QByteArray head = Bytes.left(1024).toLower();
    for (qsizetype at = head.indexOf("<meta"); at >= 0; at = head.indexOf("<meta", at + 5)) {
        const qsizetype close = head.indexOf('>', at);
        const QByteArray element = head.mid(at, close < 0 ? -1 : close - at);
        const qsizetype charset = element.indexOf("charset=");
        if (charset < 0) continue;
        qsizetype position = charset + 8;
        while (position < element.size() && (element.at(position) == '"' || element.at(position) == '\'')) ++position;
        qsizetype end = position;
        while (end < element.size() && (std::isalnum(static_cast<uint8_t>(element.at(end))) ||
                                        element.at(end) == '-' || element.at(end) == '_'))
            ++end;
        if (end > position) return element.mid(position, end - position);
    }
    return {};
}

// Text in a charset by name; nullopt when the name is not known.
std::optional<QString> DecodeCharset(const QByteArray& Bytes, const QByteArray& Charset)
{
    const QByteArray name = Charset.trimmed().toLower();
    if (name.isEmpty()) return std::nullopt;
    // The Windows code pages by number, which the converters of Qt do not all know.
    for (const char* prefix : {"windows-", "cp"}) {
        if (!name.startsWith(prefix)) continue;
        bool ok = false;
        const uint32_t codePage = name.mid(qstrlen(prefix)).toUInt(&ok);
        if (ok && IsValidCodePage(codePage)) return CodePageToUnicode(Bytes, codePage);
    }
    QStringDecoder decoder(name.constData(), QStringDecoder::Flag::Stateless);
    if (decoder.isValid()) return decoder.decode(Bytes);
    return std::nullopt;
}
} // namespace

QString DecodeHtmlBytes(const QByteArray& Bytes, const QByteArray& Charset)
{
    if (const std::optional<QString> text = DecodeCharset(Bytes, Charset)) return *text;
    // A byte-order mark decides before any <meta>; the decoder drops the mark.
    if (const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(Bytes))
        return QStringDecoder(*encoding).decode(Bytes);
    if (const std::optional<QString> text = DecodeCharset(Bytes, MetaCharset(Bytes))) return *text;
    return CodePageToUnicode(Bytes, CP_ACP);
}

// THtmlPage

THtmlPage::THtmlPage() = default;

std::unique_ptr<THtmlPage> THtmlPage::FromHtml(const QByteArray& Html)
{
    auto page = std::make_unique<THtmlPage>();
    if (!Html.isEmpty()) page->setHtml(DecodeHtmlBytes(Html));
    return page;
}

std::unique_ptr<THtmlPage> THtmlPage::FromArchive(TMhtArchive Archive)
{
    auto page = std::make_unique<THtmlPage>();
    page->FArchive = std::move(Archive);
    const TMhtPart& root = page->FArchive->Parts[page->FArchive->Root];
    // Relative names of the page resolve against the page's own location.
    page->setBaseUrl(QUrl(root.Location));
    const QString text = DecodeHtmlBytes(root.Body, root.Charset);
    // The archive's style sheets apply to its page: the document loads linked sheets only when the
    // link names its type, which saved pages often leave out.
    QString styleSheets;
    for (const TMhtPart& part : page->FArchive->Parts)
        if (part.MediaType == "text/css") styleSheets += DecodeHtmlBytes(part.Body, part.Charset) + QLatin1Char('\n');
    page->setDefaultStyleSheet(styleSheets);
    if (root.MediaType == "text/html")
        page->setHtml(text);
    else
        page->setPlainText(text);
    return page;
}

std::unique_ptr<THtmlPage> THtmlPage::FromData(const QByteArray& Data)
{
    return IsWebArchive(Data) ? FromArchive(ReadMht(Data)) : FromHtml(Data);
}

const TMhtPart* THtmlPage::FindPart(const QUrl& Name) const
{
    if (!FArchive) return nullptr;
    if (Name.scheme().compare(QLatin1String("cid"), Qt::CaseInsensitive) == 0) {
        const QString id = Name.path();
        for (const TMhtPart& part : FArchive->Parts)
            if (part.ContentId == id) return &part;
        return nullptr;
    }
    const QUrl base(FArchive->Parts[FArchive->Root].Location);
    const QUrl wanted = base.resolved(Name);
    for (const TMhtPart& part : FArchive->Parts) {
        if (part.Location.isEmpty()) continue;
        const QUrl location = base.resolved(QUrl(part.Location));
        if (location == wanted || part.Location == Name.toString()) return &part;
    }
    return nullptr;
}

QVariant THtmlPage::loadResource(int Type, const QUrl& Name)
{
    // Never the default, which reads local files.
    const TMhtPart* part = FindPart(Name);
    if (!part) return {};
    if (Type == QTextDocument::StyleSheetResource || Type == QTextDocument::HtmlResource)
        return DecodeHtmlBytes(part->Body, part->Charset);
    return part->Body;
}
