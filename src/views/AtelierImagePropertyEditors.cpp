#include "AtelierImagePropertyEditors.h"

#include "designer/koDesignInterface.h"
#include "kinds/koResourceItemImage.h"
#include "model/PictureBudget.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

namespace {
const char* const SColorDepthBits = "%d bits";
const char* const SImageSizeFixed = "The %s of this picture cannot be changed here.";

QString DepthText(int Depth) { return Format(QString::fromLatin1(SColorDepthBits), {Depth}); }

TColorDepths SupportedDepths(TCustomResourceItem* Item)
{
    auto* graphic = qobject_cast<TCustomGraphicResourceItem*>(Item);
    return graphic ? graphic->SupportedColorDepths() : TColorDepths{};
}

// A picture larger by itself than all its module's pictures may hold decoded: it is never decoded here,
// so its size and depth cannot change (a change would decode it); every kind of picture alike.
bool TooLargeToDecode(QObject* Instance)
{
    auto* graphic = qobject_cast<TCustomGraphicResourceItem*>(Instance);
    TCustomResourceModule* module = graphic ? graphic->Module() : nullptr;
    return module && PictureArea(graphic->Width(), graphic->Height()) > module->PictureBudget()->Limit();
}

bool AnyTooLargeToDecode(TRunTimePropertyEditor& Editor)
{
    for (int i = 0; i < Editor.PropCount(); ++i)
        if (Editor.Prop(i) && TooLargeToDecode(Editor.Prop(i)->Instance())) return true;
    return false;
}
} // namespace

TRunTimePropertyAttributes TResourceItemColorDepthProperty::GetAttributes()
{
    if (AnyTooLargeToDecode(*this)) return {paReadOnly};
    return {paValueList};
}

QString TResourceItemColorDepthProperty::GetValue() { return DepthText(int(GetOrdValue())); }

void TResourceItemColorDepthProperty::GetValues(QStringList& Values)
{
    const TColorDepths supported = SupportedDepths(GetResourceItem());
    for (int depth = 1; depth <= 32; ++depth)
        if (supported.Contains(depth)) Values << DepthText(depth);
}

void TResourceItemColorDepthProperty::SetValue(const QString& Value)
{
    if (AnyTooLargeToDecode(*this)) throw Exception(Format(QString::fromLatin1(SImageSizeFixed), {QStringLiteral("colour depth")}));
    const TColorDepths supported = SupportedDepths(GetResourceItem());
    for (int depth = 1; depth <= 32; ++depth)
        if (SameText(DepthText(depth), Value)) {
            if (supported.Contains(depth)) SetOrdValue(depth);
            return;
        }
    int32_t number = 0;
    if (TryStrToInt(Value, number) && supported.Contains(number & 0xFF)) SetOrdValue(number & 0xFF);
}

bool TResourceItemImageSizeProperty::Settable()
{
    bool settable = PropCount() > 0 && !AnyTooLargeToDecode(*this);
    for (int i = 0; i < PropCount(); ++i) settable = settable && Prop(i) && !Prop(i)->ReadOnly();
    return settable;
}

TRunTimePropertyAttributes TResourceItemImageSizeProperty::GetAttributes()
{
    // No button: resizing width and height together has no dialog yet, and a button that only says so
    // is no use to anyone. Typed where the picture takes a size (icon and cursor images size their
    // canvas, bitmaps too); read-only where it does not, rather than taking typing it ignores.
    TRunTimePropertyAttributes attributes = TCustomResourceItemProperty::GetAttributes();
    attributes.Exclude(paDialog);
    if (Settable())
        attributes.Exclude(paReadOnly);
    else
        attributes.Include(paReadOnly);
    return attributes;
}

QString TResourceItemImageSizeProperty::GetValue() { return TRunTimePropertyEditor::GetValue(); }

void TResourceItemImageSizeProperty::SetValue(const QString& Value)
{
    // A size the format cannot hold, or text that is no number, is refused by the picture with the reason.
    if (!Settable())
        throw Exception(Format(QString::fromLatin1(SImageSizeFixed), {Prop(0) ? Prop(0)->PropInfo()->Name.toLower() : QString()}));
    TRunTimePropertyEditor::SetValue(Value);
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
