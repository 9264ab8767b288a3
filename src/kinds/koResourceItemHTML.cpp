/*
 * Recognizes and registers the HTML resource kind. A resource is taken when its type is the HTML
 * ordinal, whatever its name or data; a file is taken when the next 1024 bytes at the stream's
 * position look like HTML. A new item gets a small document template written into its data.
 * Initialize registers the kind and three file extensions for load and save, and Finalize removes
 * the registration.
 */
#include "koResourceItemHTML.h"

#include "model/koResources.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

THTMLResourceItem::THTMLResourceItem(const TResourceIdent& AResName)
    : TCustomResourceItemGeneric(TResourceIdent::FromOrdinal(RT_HTML), AResName)
{
}

bool THTMLResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    return ResourceType == TResourceIdent::FromOrdinal(RT_HTML);
}

bool THTMLResourceItem::HandlesFile(const QString&, TStream* Data) { return Data && IsHTMLText(*Data, 1024); }

TResourceItemGlyphHandle THTMLResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    if (Kind == rgType) return LoadResourceGlyph(QStringLiteral("RES_HTML_TYPE"), QStringLiteral("html.type"));
    return LoadResourceGlyph(QStringLiteral("RES_HTML_ITEM"), QStringLiteral("html.item"));
}

void THTMLResourceItem::InitializeNewItem()
{
    TUpdateGuard batch(this);
    inherited::InitializeNewItem();
    // Lines end as text files of the platform the page is for end them.
    static const QByteArray Template = QByteArrayLiteral(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
        "<html><head><title></title></head><body></body></html>\r\n");
    Data()->Clear();
    Data()->WriteBuffer(Template.constData(), Template.size());
    // Rewinds so that the next reader of the data starts at the template's first byte rather than
    // past its end.
    Data()->SetPosition(0);
}

bool IsHTMLText(TStream& Stream, int Count)
{
    const int64_t start = Stream.Position();
    // A negative Count reads nothing, so the test then answers false.
    QByteArray bytes = Stream.ReadBytes(std::max(Count, 0));
    Stream.SetPosition(start);
    // Only the text before the first zero byte counts, so binary data holding "<html" after a zero
    // is not taken.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    // Lowercasing makes the match ignore case: "<HTML>" and "CONTENT-TYPE: TEXT/HTML" both match.
    const QByteArray lower = bytes.toLower();
    return lower.contains("<html") || lower.contains("content-type: text/html");
}

void koResourceItemHTML_Initialize()
{
    const auto* kind = THTMLResourceItem::ClassInfo();
    kind->Register(0);
    kind->RegisterFileType(QStringLiteral("html"), QStringLiteral("HTML documents"), {fcLoad, fcSave}, 0);
    kind->RegisterFileType(QStringLiteral("htm"), QStringLiteral("HTML documents"), {fcLoad, fcSave}, 0);
    kind->RegisterFileType(QStringLiteral("mht"), QStringLiteral("HTML archives"), {fcLoad, fcSave}, 0);
}

void koResourceItemHTML_Finalize() { THTMLResourceItem::ClassInfo()->Unregister(); }
