/*
 * Implements the base run-time property editor and chooses an editor class for a property. The
 * editor keeps one slot for each inspected property. Reads come from slot 0, while writes go to
 * every slot and are then reported to the object inspector. Values pass either through each
 * property or through the RTTI provider, using the property's instance and info.
 * DefaultPropertyEditorClass picks a class first by type kind, then by the ImageIndex name, and
 * then by a chain of property-class tests.
 */
#include "koDesignObjectInspectorEditor.h"

#include "platform/Exceptions.h"
#include "designer/koDesignPropertyEditors.h"

#include <QPainter>
#include <QPalette>

// A negative count is clamped to zero, which gives an editor with no slots. Every slot starts null
// until SetPropEntry fills it.
TRunTimePropertyEditor::TRunTimePropertyEditor(IRunTimeObjectInspector* AObjectInspector, int APropertyCount)
    : FObjectInspector(AObjectInspector), FProperties(size_t(std::max(APropertyCount, 0)), nullptr)
{
}

TRunTimePropertyEditor::~TRunTimePropertyEditor() = default;

TRunTimePropertyEditorClass TRunTimePropertyEditor::ClassInfo()
{
    // This function-local static is built once on first use, so every call returns the same
    // pointer.
    static const TRunTimePropertyEditorClassOf<TRunTimePropertyEditor> info;
    return &info;
}

void TRunTimePropertyEditor::Edit() {}

bool TRunTimePropertyEditor::AutoFill()
{
    // The base attributes are only paReadOnly, so the base editor never auto-fills. A subclass
    // must report paValueList without paReadOnly for this to return true.
    const TRunTimePropertyAttributes attributes = GetAttributes();
    return attributes.Contains(paValueList) && !attributes.Contains(paReadOnly);
}

bool TRunTimePropertyEditor::ListedValuesOnly() { return false; }

QString TRunTimePropertyEditor::KeyValue(int, Qt::KeyboardModifiers) { return {}; }

void TRunTimePropertyEditor::ListDrawValue(const QString& Value, QPainter& ACanvas, const QRect& ARect, bool Selected)
{
    // The base ListMeasureTextRect leaves the rectangle as ARect. Subclasses may shrink or move it
    // before the fill.
    QRect textRect = ARect;
    ListMeasureTextRect(Value, ACanvas, textRect);
    if (Selected) {
        ACanvas.setBrush(QPalette().color(QPalette::Highlight));
        ACanvas.setPen(QPalette().color(QPalette::HighlightedText));
    }
    // When the value is not selected, the fill uses whatever brush the painter already holds.
    ACanvas.fillRect(textRect, ACanvas.brush());
    // The text starts two pixels inside the filled area.
    textRect.setLeft(textRect.left() + 2);
    ACanvas.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, Value);
}

void TRunTimePropertyEditor::ListMeasureHeight(const QString&, QPainter&, int&) {}
void TRunTimePropertyEditor::ListMeasureWidth(const QString&, QPainter&, int&) {}
void TRunTimePropertyEditor::ListMeasureTextRect(const QString&, QPainter&, QRect&) {}
void TRunTimePropertyEditor::GetValues(QStringList&) {}

int TRunTimePropertyEditor::GetEditLimit()
{
    // The default edit limit is 255 characters.
    return 255;
}

TRunTimePropertyAttributes TRunTimePropertyEditor::GetAttributes()
{
    return {paReadOnly};
}

QString TRunTimePropertyEditor::GetVisualValue()
{
    // A mixed selection shows an empty string. An editor with no slots does too, because AllEqual
    // returns false before Prop(0) is reached.
    return AllEqual() ? Prop(0)->GetVisualValue() : QString();
}

QString TRunTimePropertyEditor::GetValue()
{
    // Only the first property is read. Prop asserts that slot 0 exists and is filled.
    return Prop(0)->GetValue();
}

void TRunTimePropertyEditor::SetValue(const QString& Value)
{
    // A destroyed instance leaves its property Empty, which writes nothing; a set element has no
    // instance of its own and writes through its set.
    for (TRunTimeProperty* property : FProperties)
        if (property && !property->ReadOnly())
            property->SetValue(Value);
    // The change is reported even if no slot was written. Modified asserts that an inspector is
    // present.
    Modified();
}

bool TRunTimePropertyEditor::AllEqual()
{
    // With no slots, the function returns early so Prop(0) is never asserted on an empty list.
    if (FProperties.empty())
        return false;
    const QString first = Prop(0)->GetVisualValue();
    for (int i = 1; i < PropCount(); ++i)
        if (Prop(i)->GetVisualValue().compare(first, Qt::CaseInsensitive) != 0)
            return false;
    return true;
}

TRunTimeProperty* TRunTimePropertyEditor::Prop(int Index) const
{
    // Reading a slot requires it to be filled, unlike SetPropEntry, which accepts null.
    ATELIER_ASSERT(Index >= 0 && Index < PropCount() && FProperties[size_t(Index)]);
    return FProperties[size_t(Index)];
}

void TRunTimePropertyEditor::SetPropEntry(int Index, TRunTimeProperty* AProperty)
{
    // Storing null here clears the slot. SetValue then skips it, but Prop asserts on it.
    ATELIER_ASSERT(Index >= 0 && Index < PropCount());
    FProperties[size_t(Index)] = AProperty;
}

QObject* TRunTimePropertyEditor::GetComponent() const
{
    // Returns null when the editor has no inspector.
    return FObjectInspector ? FObjectInspector->Instance() : nullptr;
}

void TRunTimePropertyEditor::Modified()
{
    ATELIER_ASSERT(FObjectInspector);
    FObjectInspector->Modified();
}

int64_t TRunTimePropertyEditor::GetOrdValueAt(int Index)
{
    TRunTimeProperty* property = Prop(Index);
    // The ordinal is read through the RTTI provider from the property's instance and info, not
    // through the property's own GetValue.
    return RTTIProvider()->GetOrdProp(property->Instance(), property->PropInfo());
}

TObjectRef TRunTimePropertyEditor::GetObjectValueAt(int Index)
{
    TRunTimeProperty* property = Prop(Index);
    return RTTIProvider()->GetObjectProp(property->Instance(), property->PropInfo());
}

void TRunTimePropertyEditor::SetOrdValue(int64_t Value)
{
    // Each slot is written through the RTTI provider with no read-only test. Prop asserts that
    // each slot is filled.
    for (int i = 0; i < PropCount(); ++i)
        RTTIProvider()->SetOrdProp(Prop(i)->Instance(), Prop(i)->PropInfo(), Value);
    Modified();
}

void TRunTimePropertyEditor::SetObjectValue(const TObjectRef& Value)
{
    for (int i = 0; i < PropCount(); ++i)
        RTTIProvider()->SetObjectProp(Prop(i)->Instance(), Prop(i)->PropInfo(), Value);
    Modified();
}

namespace {

// Char and wide char share one editor, and the four string kinds share another. Any kind not
// listed yields null.
TRunTimePropertyEditorClass KindEditorClass(int Kind)
{
    switch (Kind) {
    case tkInteger: return TRunTimeIntegerPropertyEditor::ClassInfo();
    case tkChar:
    case tkWChar: return TKCharPropertyEditor::ClassInfo();
    case tkEnumeration: return TRunTimeEnumPropertyEditor::ClassInfo();
    case tkFloat: return TRunTimeFloatPropertyEditor::ClassInfo();
    case tkString:
    case tkLString:
    case tkWString:
    case tkUString: return TRunTimeStringPropertyEditor::ClassInfo();
    case tkSet: return TRunTimeSetPropertyEditor::ClassInfo();
    case tkClass: return TRunTimeClassPropertyEditor::ClassInfo();
    case tkMethod: return TRunTimeMethodPropertyEditor::ClassInfo();
    default: return nullptr;
    }
}

template <class T>
bool Is(TRunTimeProperty* AProperty)
{
    // dynamic_cast also matches subclasses, so a property derived from a tested class passes that
    // test too.
    return dynamic_cast<T*>(AProperty) != nullptr;
}

} // namespace

TRunTimePropertyEditorClass DefaultPropertyEditorClass(TRunTimeProperty* AProperty)
{
    // A null property gets no editor class.
    if (!AProperty)
        return nullptr;
    TRunTimePropertyEditorClass result = nullptr;
    // Without property info, the kind lookup is skipped and the result stays null unless a later
    // test matches.
    if (AProperty->PropInfo())
        result = KindEditorClass(AProperty->TypeKind());
    // The plain integer class only: cursors, colours, charsets... have classes of their own.
    if (AProperty->ClassType() == TRunTimeIntegerProperty::ClassInfo() && AProperty->Name() == QLatin1String("ImageIndex")) {
        // inherits checks the Qt meta-object class chain. For example, an ImageIndex on a
        // TMenuItem-derived instance gets the menu image-index editor.
        QObject* instance = AProperty->Instance();
        if (instance && instance->inherits("TAction"))
            result = TRunTimeActionImageIndexPropertyEditor::ClassInfo();
        else if (instance && instance->inherits("TMenuItem"))
            result = TRunTimeMenuImageIndexPropertyEditor::ClassInfo();
        else
            result = TRunTimeImageIndexPropertyEditor::ClassInfo();
    }
    // Every test that holds replaces the choice: the last one wins.
    if (Is<TRunTimeFontCharSetProperty>(AProperty)) result = TRunTimeFontCharsetPropertyEditor::ClassInfo();
    if (Is<TRunTimeCursorProperty>(AProperty)) result = TRunTimeCursorPropertyEditor::ClassInfo();
    if (Is<TRunTimeColorProperty>(AProperty)) result = TRunTimeColorPropertyEditor::ClassInfo();
    if (Is<TRunTimeModalResultProperty>(AProperty)) result = TRunTimeModalResultPropertyEditor::ClassInfo();
    if (Is<TRunTimeShortCutProperty>(AProperty)) result = TRunTimeShortCutPropertyEditor::ClassInfo();
    if (Is<TRunTimeDateProperty>(AProperty)) result = TRunTimeDatePropertyEditor::ClassInfo();
    if (Is<TRunTimeTimeProperty>(AProperty)) result = TRunTimeTimePropertyEditor::ClassInfo();
    if (Is<TRunTimeDateTimeProperty>(AProperty)) result = TRunTimeDateTimePropertyEditor::ClassInfo();
    if (Is<TRunTimeFontNameProperty>(AProperty)) result = TRunTimeFontNamePropertyEditor::ClassInfo();
    if (Is<TRunTimeCaptionProperty>(AProperty)) result = TRunTimeCaptionPropertyEditor::ClassInfo();
    if (Is<TRunTimePenStyleProperty>(AProperty)) result = TRunTimePenStylePropertyEditor::ClassInfo();
    if (Is<TRunTimeBrushStyleProperty>(AProperty)) result = TRunTimeBrushStylePropertyEditor::ClassInfo();
    if (Is<TRunTimeSetElementProperty>(AProperty)) result = TRunTimeSetElementPropertyEditor::ClassInfo();
    if (Is<TRunTimeGraphicProperty>(AProperty)) result = TRunTimeGraphicPropertyEditor::ClassInfo();
    if (Is<TRunTimeStringsProperty>(AProperty)) result = TRunTimeStringsPropertyEditor::ClassInfo();
    if (Is<TRunTimeCollectionProperty>(AProperty)) result = TRunTimeCollectionPropertyEditor::ClassInfo();
    if (Is<TRunTimeFontProperty>(AProperty)) result = TRunTimeFontPropertyEditor::ClassInfo();
    // The component test comes last, so it overrides any earlier match for a property that passes
    // several tests.
    if (Is<TRunTimeComponentProperty>(AProperty)) result = TRunTimeComponentPropertyEditor::ClassInfo();
    // May be null when no type kind and no class test matched.
    return result;
}
