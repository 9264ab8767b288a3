#include "AtelierImagePropertyEditors.h"

#include "designer/koDesignInterface.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemImage.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

namespace {
const char* const SColorDepthBits = "%d bits";
const char* const SImageSizeFixed = "The %s of this picture cannot be changed here.";

// The icon or cursor image a row belongs to: the pictures whose size can be set.
TCustomIconCursorResourceItem* ResizableImage(TRunTimeProperty* Property)
{
    return qobject_cast<TCustomIconCursorResourceItem*>(Property ? Property->Instance() : nullptr);
}

QString DepthText(int Depth) { return Format(QString::fromLatin1(SColorDepthBits), {Depth}); }

TColorDepths SupportedDepths(TCustomResourceItem* Item)
{
    auto* graphic = qobject_cast<TCustomGraphicResourceItem*>(Item);
    return graphic ? graphic->SupportedColorDepths() : TColorDepths{};
}
} // namespace

TRunTimePropertyAttributes TResourceItemColorDepthProperty::GetAttributes() { return {paValueList}; }

QString TResourceItemColorDepthProperty::GetValue() { return DepthText(int(GetOrdValue())); }

void TResourceItemColorDepthProperty::GetValues(QStringList& Values)
{
    const TColorDepths supported = SupportedDepths(GetResourceItem());
    for (int depth = 1; depth <= 32; ++depth)
        if (supported.Contains(depth)) Values << DepthText(depth);
}

void TResourceItemColorDepthProperty::SetValue(const QString& Value)
{
    const TColorDepths supported = SupportedDepths(GetResourceItem());
    for (int depth = 1; depth <= 32; ++depth)
        if (SameText(DepthText(depth), Value)) {
            if (supported.Contains(depth)) SetOrdValue(depth);
            return;
        }
    int32_t number = 0;
    if (TryStrToInt(Value, number) && supported.Contains(number & 0xFF)) SetOrdValue(number & 0xFF);
}

TRunTimePropertyAttributes TResourceItemImageSizeProperty::GetAttributes()
{
    // No button: resizing width and height together has no dialog yet, and a button that only says so
    // is no use to anyone.
    TRunTimePropertyAttributes attributes = TCustomResourceItemProperty::GetAttributes();
    attributes.Exclude(paDialog);
    // Typed for an icon or cursor image; read-only for a picture whose size cannot be set, rather than
    // taking typing it ignores.
    bool resizable = PropCount() > 0;
    for (int i = 0; i < PropCount(); ++i) resizable = resizable && ResizableImage(Prop(i));
    if (resizable)
        attributes.Exclude(paReadOnly);
    else
        attributes.Include(paReadOnly);
    return attributes;
}

QString TResourceItemImageSizeProperty::GetValue() { return TRunTimePropertyEditor::GetValue(); }

void TResourceItemImageSizeProperty::SetValue(const QString& Value)
{
    // The published Width and Height of a picture only read; an icon or cursor image sizes its canvas,
    // as its own size change does: the new area transparent, what falls outside cut off. A size the
    // format cannot hold is refused with the reason.
    const bool width = Prop(0)->PropInfo()->Name == QLatin1String("Width");
    const int32_t size = StrToInt(Value.trimmed());
    for (int i = 0; i < PropCount(); ++i) {
        TCustomIconCursorResourceItem* image = ResizableImage(Prop(i));
        if (!image) throw Exception(Format(QString::fromLatin1(SImageSizeFixed), {width ? QStringLiteral("width") : QStringLiteral("height")}));
        if (width)
            image->SetWidth(size);
        else
            image->SetHeight(size);
    }
    Modified();
}

void RegisterImagePropertyEditors()
{
    const PTypeInfo graphic = ClassTypeInfo(&TCustomGraphicResourceItem::staticMetaObject);
    // The depth is published as a plain integer, so its caption tells it from the other integers.
    RegisterPropertyEditor(TypeInfo<int>(), graphic, QStringLiteral("Color Depth"),
                           TResourceItemColorDepthProperty::ClassInfo());
    RegisterPropertyEditor(TypeInfo<int>(), graphic, QStringLiteral("Width"), TResourceItemImageSizeProperty::ClassInfo());
    RegisterPropertyEditor(TypeInfo<int>(), graphic, QStringLiteral("Height"), TResourceItemImageSizeProperty::ClassInfo());
}
