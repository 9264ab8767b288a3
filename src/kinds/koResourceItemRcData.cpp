/*
 * Implements the raw data kind: it claims RT_RCDATA resources, maps the type name "RCDATA" to the
 * ordinal type, and resizes its data on request. It also registers as the loader of every picture
 * extension that QImageReader reports. Initialization registers the class and a file type
 * provider. That provider builds the picture filter and turns each of its extension pairs into a
 * load-only file type.
 */
#include "koResourceItemRcData.h"

#include "model/koResources.h"
#include "platform/Streams.h"
#include "platform/SysUtils.h"

#include <QImageReader>
#include <QStringList>

TRcDataResourceItem::TRcDataResourceItem(const TResourceIdent& AResName)
    : TResourceItemGenericPersistable(TResourceIdent::FromOrdinal(RT_RCDATA), AResName)
{
}

bool TRcDataResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    return ResourceType == TResourceIdent::FromOrdinal(RT_RCDATA);
}

TResourceItemGlyphHandle TRcDataResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    if (Kind == rgType) return LoadResourceGlyph(QStringLiteral("RES_RCDATA_TYPE"), QStringLiteral("rcdata.type"));
    return inherited::GetGlyph(Kind);
}

void TRcDataResourceItem::DoSetItemType(const QString& Value)
{
    if (Value.compare(QLatin1String("RCDATA"), Qt::CaseInsensitive) == 0)
        SetResourceType(TResourceIdent::FromOrdinal(RT_RCDATA));
    else
        inherited::DoSetItemType(Value);
}

void TRcDataResourceItem::DoSetSize(int Value)
{
    // A negative size or the current size returns at once, so no change is announced for either.
    if (Value < 0 || Value == Size()) return;
    Data()->SetSize(Value);
    TCustomResourceItem::DoSetSize(Value);
    // Changed is called only after both the data and the size recorded by the base class hold the
    // new value.
    Changed();
}

QString PictureFileFilter()
{
    QStringList all;
    QStringList pairs;
    // For a format "png" this adds the mask "*.png" and the pair "png images (*.png)|*.png".
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        const QString ext = QString::fromLatin1(format).toLower();
        all << QStringLiteral("*.") + ext;
        pairs << QStringLiteral("%1 images (*.%2)|*.%2").arg(ext.toUpper(), ext);
    }
    // The leading pair joins every mask with ';', for example "All pictures
    // (*.bmp;*.png)|*.bmp;*.png".
    QStringList result{QStringLiteral("All pictures (%1)").arg(all.join(QLatin1Char(';'))), all.join(QLatin1Char(';'))};
    return (result + pairs).join(QLatin1Char('|'));
}

namespace {
void RegisterPictureFileTypes(const QString& Filter)
{
    const QStringList parts = Filter.split(QLatin1Char('|'));
    // The first pair covers every format together.
    for (qsizetype i = 2; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        const qsizetype paren = description.indexOf(QLatin1Char('('));
        // Cutting at the parenthesis and then dropping trailing spaces turns "png images (*.png)"
        // into "png images".
        if (paren >= 0) description.truncate(paren);
        while (description.endsWith(QLatin1Char(' '))) description.chop(1);
        const QString masks = parts[i + 1];
        if (description.isEmpty() || masks.isEmpty()) continue;
        for (const QString& mask : masks.split(QLatin1Char(';'))) {
            const qsizetype dot = mask.indexOf(QLatin1Char('.'));
            // A mask with no dot, or nothing after its dot, is skipped; the extension registered
            // is what follows the first dot.
            if (dot < 0 || dot + 1 >= mask.size()) continue;
            TRcDataResourceItem::ClassInfo()->RegisterFileType(mask.mid(dot + 1), description, {fcLoad}, 1024);
        }
    }
}
} // namespace

void koResourceItemRcData_Initialize()
{
    TRcDataResourceItem::ClassInfo()->Register(1024);
    // The filter is built inside the callback, not when this line runs.
    ResourceItemDatabase()->AddFileTypeProvider(TRcDataResourceItem::ClassInfo(),
                                                [] { RegisterPictureFileTypes(PictureFileFilter()); });
}

void koResourceItemRcData_Finalize() { TRcDataResourceItem::ClassInfo()->Unregister(); }
