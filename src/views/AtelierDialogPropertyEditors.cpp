/*
 * Supplies property editors for dialog templates and their controls, and registers each one by
 * property name. Coordinates are stored in an unsigned word but shown and taken as signed 16-bit
 * values, and styles use the hexadecimal editor. The static bitmap and icon editors list the
 * module's own picture resources first, then the system pictures that can be drawn, and draw each
 * entry's picture beside its text. ListDrawValue asks the subclass's EntryImage for the picture,
 * and EntryImage resolves the text through EntryIdent to a module item or a system ordinal. Any
 * failure while making a picture gives no picture rather than an error.
 */
#include "AtelierDialogPropertyEditors.h"

#include "designer/koDesignInterface.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemDialogControls.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemImage.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"

#include <QPainter>
#include <QPainterPath>

namespace {
// Edge of the square picture column in the value list; icons are matched at this size, and each
// row reserves it plus a 4-pixel margin.
const int SystemIconSize = 32;
// Resource type ordinals used to look items up in the module: bitmaps, cursor groups and icon
// groups.
const uint16_t RtBitmap = 2, RtGroupCursor = 12, RtGroupIcon = 14;

TCustomResourceItem* FindModuleItem(TCustomResourceModule* Module, uint16_t Type, const TResourceIdent& Name)
{
    // With no module there is nothing to search, so callers fall through to the system pictures.
    return Module ? Module->Find(TResourceIdent::FromOrdinal(Type), Name) : nullptr;
}

QImage Guarded(const std::function<QImage()>& Make)
{
    // Painting never raises: data that is no picture draws no sample.
    try {
        // Both this program's Exception and standard exceptions are swallowed; the null image
        // tells callers to draw only the text.
        return Make();
    } catch (const Exception&) {
    } catch (const std::exception&) {
    }
    return {};
}

void DrawArrow(QPainter& Painter, qreal Angle)
{
    // Moves the origin to the centre of the 16 by 16 picture so the rotation turns the triangle in
    // place; at angle 0 its tip points up, 90 turns it right, 180 down and -90 left.
    Painter.translate(8, 8);
    Painter.rotate(Angle);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(Qt::black);
    Painter.drawPolygon(QPolygonF({QPointF(-4, 2), QPointF(4, 2), QPointF(0, -3)}));
}
} // namespace

QImage SystemBitmapImage(uint16_t Ordinal)
{
    // The system draws many more; these are the ones dialogs commonly name.
    enum { obmCheck = 32760, obmLfArrow = 32750, obmRgArrow = 32751, obmDnArrow = 32752, obmUpArrow = 32753,
           obmClose = 32754 };
    // Only 32750 to 32754 and 32760 get past this check; for example, 32755 returns a null image,
    // which AddSystemEntries takes to mean that ordinal is left out of the list.
    if (Ordinal != obmCheck && (Ordinal < obmLfArrow || Ordinal > obmClose)) return {};
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(QColor(0xD4, 0xD0, 0xC8));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The check above leaves obmCheck as the only ordinal that reaches the default branch.
    switch (Ordinal) {
    case obmLfArrow: DrawArrow(painter, -90); break;
    case obmRgArrow: DrawArrow(painter, 90); break;
    case obmDnArrow: DrawArrow(painter, 180); break;
    case obmUpArrow: DrawArrow(painter, 0); break;
    case obmClose:
        painter.setPen(QPen(Qt::black, 2));
        painter.drawLine(QPointF(4, 4), QPointF(12, 12));
        painter.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    default: {
        QPainterPath check;
        check.moveTo(3, 8);
        check.lineTo(6.5, 12);
        check.lineTo(13, 4);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawPath(check);
        break;
    }
    }
    return image;
}

TRunTimePropertyAttributes TResourceDialogStaticImageProperty::GetAttributes() { return {paValueList}; }

void TResourceDialogStaticImageProperty::ListMeasureHeight(const QString&, QPainter& ACanvas, int& AHeight)
{
    // Rows are at least 36 pixels high, so the 32-pixel picture fits with 2 pixels above and
    // below; a row is taller only if the font needs it.
    AHeight = std::max(ACanvas.fontMetrics().height(), SystemIconSize + 4);
}

void TResourceDialogStaticImageProperty::ListMeasureWidth(const QString&, QPainter&, int& AWidth)
{
    // Widens the entry by the picture column so its text is not cut off.
    AWidth += SystemIconSize + 4;
}

void TResourceDialogStaticImageProperty::ListDrawValue(const QString& Value, QPainter& ACanvas, const QRect& ARect,
                                                       bool Selected)
{
    // Fills the whole row with the brush the list has set, so the picture column has the same
    // background as the text.
    ACanvas.fillRect(ARect, ACanvas.brush());
    const QImage image = Guarded([&] { return EntryImage(Value); });
    if (!image.isNull())
        ACanvas.drawImage(QRect(QPoint(ARect.left() + 2, ARect.top() + 2),
                                QPoint(ARect.left() + 4 + SystemIconSize - 1, ARect.bottom() - 2)),
                          image);
    QRect textRect = ARect;
    textRect.setLeft(ARect.left() + 4 + SystemIconSize);
    // The base editor draws the text in the rectangle to the right of the picture column.
    TRunTimePropertyEditor::ListDrawValue(Value, ACanvas, textRect, Selected);
}

TResourceIdent TResourceDialogStaticImageProperty::EntryIdent(const QString& Value)
{
    TCustomResourceModule* module = ModuleOfItem(GetResourceItem());
    // A symbol defined in the module wins over parsing the text, so a named entry resolves to the
    // value it stands for.
    if (const TResourceSymbol* symbol = module ? module->Symbols()->Find(Value) : nullptr) {
        // Numeric symbols become ordinals cut to 16 bits; other symbols become string identifiers
        // made from their value text.
        if (symbol->IsNumeric()) return TResourceIdent::FromOrdinal(uint16_t(symbol->Value().toLongLong()));
        return TResourceIdent(symbol->Value().toString());
    }
    return TextToResourceIdent(Value);
}

void TResourceDialogStaticImageProperty::AddSystemEntries(int First, int Last, const QString& Prefix,
                                                          QImage (*Load)(uint16_t), QStringList& Values)
{
    TCustomResourceModule* module = ModuleOfItem(GetResourceItem());
    for (int ordinal = First; ordinal <= Last; ++ordinal) {
        // Loading each candidate decides whether it is listed: with SystemBitmapImage, only the
        // six ordinals it draws are listed out of 32730..32767.
        if (Load(uint16_t(ordinal)).isNull()) continue;
        QString name = QString::number(ordinal);
        if (module) {
            TResourceSymbols* symbols = module->Symbols();
            for (int i = 0; i < symbols->Count(); ++i) {
                const TResourceSymbol* symbol = symbols->Items(i);
                // The first numeric symbol with this value whose name starts with Prefix names the
                // entry; symbols with the same value but another prefix are passed over, and with
                // no match the entry keeps its number.
                if (symbol->IsNumeric() && symbol->Value().toLongLong() == ordinal && symbol->Symbol().startsWith(Prefix)) {
                    name = symbol->Symbol();
                    break;
                }
            }
        }
        Values << name;
    }
}

void TResourceDialogStaticBitmapProperty::GetValues(QStringList& Values)
{
    // Module bitmaps come before the system entries in the list.
    AddModuleItemIDs(ModuleOfItem(GetResourceItem()), RtBitmap, Values);
    AddSystemEntries(32730, 32767, QStringLiteral("OBM_"), SystemBitmapImage, Values);
}

QImage TResourceDialogStaticBitmapProperty::EntryImage(const QString& Value)
{
    const TResourceIdent ident = EntryIdent(Value);
    // A module bitmap is preferred over a system picture with the same ordinal.
    if (TCustomResourceItem* item = FindModuleItem(ModuleOfItem(GetResourceItem()), RtBitmap, ident)) {
        std::unique_ptr<TBitmap> bitmap = TCustomBitmapResourceItem::ItemToBitmap(item);
        if (bitmap) return bitmap->ToQImage();
    }
    // String identifiers have no system picture.
    return IsOrdinalResourceIdent(ident) ? SystemBitmapImage(ResourceIdentOrdinal(ident)) : QImage();
}

void TResourceDialogStaticIconProperty::GetValues(QStringList& Values)
{
    TCustomResourceModule* module = ModuleOfItem(GetResourceItem());
    AddModuleItemIDs(module, RtGroupIcon, Values);
    // Icon groups are listed before cursor groups, and either can be picked for the static icon.
    AddModuleItemIDs(module, RtGroupCursor, Values);
    AddSystemEntries(32512, 32518, QStringLiteral("OIC_"), DialogSystemIcon, Values);
}

QImage TResourceDialogStaticIconProperty::EntryImage(const QString& Value)
{
    const TResourceIdent ident = EntryIdent(Value);
    TCustomResourceModule* module = ModuleOfItem(GetResourceItem());
    bool icon = true;
    // An identifier found as an icon group is taken as an icon; only when none is found are cursor
    // groups searched, and icon is cleared so ItemToIcon treats the image as a cursor.
    TCustomResourceItem* group = FindModuleItem(module, RtGroupIcon, ident);
    if (!group) {
        group = FindModuleItem(module, RtGroupCursor, ident);
        icon = false;
    }
    // The group's image closest to 32 by 32 is drawn; a match that is the group itself is not
    // used, and the system icon fallback below applies instead.
    if (group)
        if (TBasicGraphicResourceItem* image = TBasicGraphicResourceItem::FindMatch(group, SystemIconSize, SystemIconSize, false);
            image && image != group)
            return ItemToIcon(image, icon)->ToQImage();
    return IsOrdinalResourceIdent(ident) ? DialogSystemIcon(ResourceIdentOrdinal(ident)) : QImage();
}

// The stored word is read back with its sign: 65535 shows as -1 and 32768 as -32768.
QString TDialogCoordinateProperty::GetValue() { return QString::number(int16_t(uint16_t(GetOrdValue()))); }

void TDialogCoordinateProperty::SetIntegerValue(int64_t Value)
{
    // The range is checked before anything is written, so a value outside it leaves the property
    // as it was.
    if (Value < INT16_MIN || Value > INT16_MAX)
        throw EConvertError(QStringLiteral("Value must be between %1 and %2").arg(INT16_MIN).arg(INT16_MAX));
    // The reverse of GetValue: -1 is stored as 65535.
    SetOrdValue(uint16_t(Value));
}

void RegisterDialogPropertyEditors()
{
    // The registry is keyed on property type, owning class and property name.
    const PTypeInfo identifier = ClassTypeInfo(&TCustomResourceIdentifier::staticMetaObject);
    const PTypeInfo item = ClassTypeInfo(&TCustomResourceItem::staticMetaObject);
    const PTypeInfo control = ClassTypeInfo(&TDialogResourceItemControl::staticMetaObject);
    const PTypeInfo dialog = ClassTypeInfo(&TDialogResourceItem::staticMetaObject);
    const PTypeInfo cardinal = TypeInfo<uint>();
    // The Menu editor applies to any resource item class.
    RegisterPropertyEditor(identifier, item, QStringLiteral("Menu"), TResourceMenuProperty::ClassInfo());
    RegisterPropertyEditor(identifier, control, QStringLiteral("Bitmap"), TResourceDialogStaticBitmapProperty::ClassInfo());
    RegisterPropertyEditor(identifier, control, QStringLiteral("Icon"), TResourceDialogStaticIconProperty::ClassInfo());
    // Dialogs and their controls share the hexadecimal Style and ExStyle editors and the signed
    // Left and Top editors.
    for (PTypeInfo owner : {control, dialog}) {
        for (const char* name : {"Style", "ExStyle"})
            RegisterPropertyEditor(cardinal, owner, QString::fromLatin1(name), THexDWordValueProperty::ClassInfo());
        for (const char* name : {"Left", "Top"})
            RegisterPropertyEditor(TypeInfo<ushort>(), owner, QString::fromLatin1(name),
                                   TDialogCoordinateProperty::ClassInfo());
    }
}
