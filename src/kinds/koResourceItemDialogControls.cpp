/*
 * Turns a dialog control's low style word into RC style names and into the image a static control
 * shows. Per-class tables of kind and flag names are bundled into TControlStyleNames, which
 * StyleAsString walks to write the kind name followed by the flag names, joined by " | ".
 * ChooseView picks the view class by control class, or by class name for two custom classes.
 * Initialize installs it as the view factory and keeps the previous factory, which Finalize
 * restores. UpdateControl finds the resource that an icon, bitmap or metafile static names and
 * gives the control a decoded part, a drawn system icon or a missing-image picture.
 */
#include "koResourceItemDialogControls.h"

#include "DialogControlPictures.h"
#include "koResourceItemBitmap.h"
#include "koResourceItemIconCursor.h"
#include "koResourceItemImage.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Icon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace {

// Unnamed values are written as numbers, in the form every table below uses.
QString NumberToken(uint32_t Value) { return Format(QStringLiteral("0x%.8XL"), {Value}); }

// Indexed by the value under the button KindMask 0x1F. The table has 16 entries, so kinds 16 to 31
// and the null entry 10 are written as numbers by NumberToken.
const char* const ButtonKinds[] = {
    "BS_PUSHBUTTON", "BS_DEFPUSHBUTTON", "BS_CHECKBOX",     "BS_AUTOCHECKBOX",    "BS_RADIOBUTTON", "BS_3STATE",
    "BS_AUTO3STATE", "BS_GROUPBOX",      "BS_USERBUTTON",   "BS_AUTORADIOBUTTON", nullptr,          "BS_OWNERDRAW",
    "BS_SPLITBUTTON", "BS_DEFSPLITBUTTON", "BS_COMMANDLINK", "BS_DEFCOMMANDLINK",
};
// Indexed by bit number, bit 0 first. Bits 0 to 4 are the kind's and are cleared before flags are
// named, so their null entries only fill the places.
const char* const ButtonFlags[16] = {
    nullptr,   nullptr,  nullptr,     nullptr,      nullptr,        "BS_LEFTTEXT", "BS_ICON",   "BS_BITMAP",
    "BS_LEFT", "BS_RIGHT", "BS_TOP", "BS_BOTTOM", "BS_PUSHLIKE", "BS_MULTILINE", "BS_NOTIFY", "BS_FLAT",
};

// 19 names against a KindMask of 0x3F, so any kind from 19 to 63 is written as a number.
const char* const StaticKinds[] = {
    "SS_LEFT",      "SS_CENTER",     "SS_RIGHT",       "SS_ICON",          "SS_BLACKRECT", "SS_GRAYRECT",
    "SS_WHITERECT", "SS_BLACKFRAME", "SS_GRAYFRAME",   "SS_WHITEFRAME",    "SS_USERITEM",  "SS_SIMPLE",
    "SS_LEFTNOWORDWRAP", "SS_OWNERDRAW", "SS_BITMAP", "SS_ENHMETAFILE", "SS_ETCHEDHORZ", "SS_ETCHEDVERT",
    "SS_ETCHEDFRAME",
};
// Bits 0 to 5 belong to the kind. Bits 14 and 15 are named one by one here, and together through
// StaticCombined.
const char* const StaticFlags[16] = {
    nullptr,     nullptr,          nullptr,           nullptr,     nullptr, nullptr, "SS_REALSIZECONTROL", "SS_NOPREFIX",
    "SS_NOTIFY", "SS_CENTERIMAGE", "SS_RIGHTJUST", "SS_REALSIZEIMAGE", "SS_SUNKEN", "SS_EDITCONTROL", "SS_ENDELLIPSIS",
    "SS_PATHELLIPSIS",
};

// Kind 3 lies past this three-name table, so it is written as 0x00000003L.
const char* const EditKinds[] = {"ES_LEFT", "ES_CENTER", "ES_RIGHT"};
// Bits 9, 14 and 15 have no name and come out as numbers, for example 0x00000200L for bit 9.
const char* const EditFlags[16] = {
    nullptr,          nullptr,          "ES_MULTILINE", "ES_UPPERCASE",  "ES_LOWERCASE", "ES_PASSWORD",
    "ES_AUTOVSCROLL", "ES_AUTOHSCROLL", "ES_NOHIDESEL", nullptr,         "ES_OEMCONVERT", "ES_READONLY",
    "ES_WANTRETURN",  "ES_NUMBER",      nullptr,        nullptr,
};

// Kind 0 has no name, so a combo box with neither kind bit set is written as 0x00000000L.
const char* const ComboKinds[] = {nullptr, "CBS_SIMPLE", "CBS_DROPDOWN", "CBS_DROPDOWNLIST"};
const char* const ComboFlags[16] = {
    nullptr,    nullptr,          nullptr,  nullptr,  "CBS_OWNERDRAWFIXED", "CBS_OWNERDRAWVARIABLE", "CBS_AUTOHSCROLL",
    "CBS_OEMCONVERT", "CBS_SORT", "CBS_HASSTRINGS", "CBS_NOINTEGRALHEIGHT", "CBS_DISABLENOSCROLL", nullptr,
    "CBS_UPPERCASE", "CBS_LOWERCASE", nullptr,
};

// Every bit is named here, and ListNames has no kind, so the whole low word is read as flags.
const char* const ListFlags[16] = {
    "LBS_NOTIFY",         "LBS_SORT",          "LBS_NOREDRAW",       "LBS_MULTIPLESEL",
    "LBS_OWNERDRAWFIXED", "LBS_OWNERDRAWVARIABLE", "LBS_HASSTRINGS", "LBS_USETABSTOPS",
    "LBS_NOINTEGRALHEIGHT", "LBS_MULTICOLUMN", "LBS_WANTKEYBOARDINPUT", "LBS_EXTENDEDSEL",
    "LBS_DISABLENOSCROLL", "LBS_NODATA",       "LBS_NOSEL",          "LBS_COMBOBOX",
};

// The headers name the alignment bits by what the bar is: a horizontal bar's top or bottom, a vertical
// one's left or right, a size box's corner.
const char* const ScrollKinds[] = {"SBS_HORZ", "SBS_VERT"};
// Bit 0 is the direction, so entries 1 to 4 name 0x02 to 0x10. The 11 entries not written are
// zero-initialised and so null.
const char* const HorzScrollFlags[16] = {nullptr, "SBS_TOPALIGN", "SBS_BOTTOMALIGN", "SBS_SIZEBOX", "SBS_SIZEGRIP"};
const char* const VertScrollFlags[16] = {nullptr, "SBS_LEFTALIGN", "SBS_RIGHTALIGN", "SBS_SIZEBOX", "SBS_SIZEGRIP"};
const char* const SizeBoxScrollFlags[16] = {
    nullptr, "SBS_SIZEBOXTOPLEFTALIGN", "SBS_SIZEBOXBOTTOMRIGHTALIGN", "SBS_SIZEBOX", "SBS_SIZEGRIP",
};
// Only bit 0 is the written kind, so even a size box is written with SBS_HORZ or SBS_VERT.
constexpr uint32_t ScrollDirectionMask = 0x01;
// The bits the tables name SBS_SIZEBOX (0x08) and SBS_SIZEGRIP (0x10). If either is set, the
// size-box alignment names are chosen.
constexpr uint32_t ScrollSizeBoxBits = 0x18;

// All null, so each set bit of an unknown class is written as its value.
const char* const NoFlags[16] = {};

// The headers' names for flags that go together: a header reader sees the alignment meant, not two
// opposite sides.
const TCombinedStyleName ButtonCombined[] = {{0x0300, "BS_CENTER"}, {0x0C00, "BS_VCENTER"}};
// Both ellipsis bits 0x4000 and 0x8000 set are written as one name instead of two.
const TCombinedStyleName StaticCombined[] = {{0xC000, "SS_WORDELLIPSIS"}};

// N is deduced from the array, so KindCount always matches the table's length.
template <int N>
constexpr TControlStyleNames Names(uint32_t Mask, const char* const (&Kinds)[N], const char* const* Flags)
{
    return {Mask, Kinds, N, Flags};
}

template <int N, int C>
constexpr TControlStyleNames Names(uint32_t Mask, const char* const (&Kinds)[N], const char* const* Flags,
                                   const TCombinedStyleName (&Combined)[C])
{
    return {Mask, Kinds, N, Flags, Combined, C};
}

const TControlStyleNames ButtonNames = Names(TDialogControlButtonProperties::KindMask, ButtonKinds, ButtonFlags, ButtonCombined);
const TControlStyleNames StaticNames = Names(TDialogControlStaticProperties::KindMask, StaticKinds, StaticFlags, StaticCombined);
const TControlStyleNames EditNames = Names(TDialogControlEditProperties::KindMask, EditKinds, EditFlags);
const TControlStyleNames ComboNames = Names(TDialogControlComboboxProperties::KindMask, ComboKinds, ComboFlags);
// KindMask 0 makes StyleAsString skip the kind, and word & ~0 keeps every bit for the flags.
const TControlStyleNames ListNames = {0, nullptr, 0, ListFlags};
// Scripts name a size box's direction too (SBS_HORZ | SBS_SIZEBOX): the written kind is the direction.
const TControlStyleNames HorzScrollNames = Names(ScrollDirectionMask, ScrollKinds, HorzScrollFlags);
const TControlStyleNames VertScrollNames = Names(ScrollDirectionMask, ScrollKinds, VertScrollFlags);
const TControlStyleNames SizeBoxScrollNames = Names(ScrollDirectionMask, ScrollKinds, SizeBoxScrollFlags);
// No kind and no flag names, so everything is written as numbers.
const TControlStyleNames DefaultNames = {0, nullptr, 0, NoFlags};

// The view class for a control.
template <class T>
std::unique_ptr<TDialogControlProperties> MakeView(TDialogResourceItemControl* Control)
{
    // The instantiation's address serves as the factory that ChooseView returns for a class.
    return std::make_unique<T>(Control);
}

// Built-in classes map straight to their view. Only ccCustom falls through to the match by name.
TDialogControlPropertiesClass ChooseView(const TDialogResourceItemControl* Control)
{
    switch (Control->ControlClass()) {
    case ccButton:
        return &MakeView<TDialogControlButtonProperties>;
    case ccEdit:
        return &MakeView<TDialogControlEditProperties>;
    case ccStatic:
        return &MakeView<TDialogControlStaticProperties>;
    case ccListbox:
        return &MakeView<TDialogControlListboxProperties>;
    case ccScrollbar:
        return &MakeView<TDialogControlScrollbarProperties>;
    case ccCombobox:
        return &MakeView<TDialogControlComboboxProperties>;
    case ccCustom:
        break;
    }
    // Custom classes are matched by name regardless of case. The two names listed reuse the combo
    // box and list box views.
    const QString name = Control->ControlClassName();
    if (name.compare(QLatin1String("REComboBox20W"), Qt::CaseInsensitive) == 0)
        return &MakeView<TDialogControlComboboxProperties>;
    if (name.compare(QLatin1String("REListBox20W"), Qt::CaseInsensitive) == 0)
        return &MakeView<TDialogControlListboxProperties>;
    // Any other custom class gets the numbers-only view.
    return &MakeView<TDialogControlDefaultProperties>;
}

// The factory in place before Initialize. Finalize puts it back.
TDialogControlPropertiesChooser PreviousChooser = nullptr;

// --- Images of static controls ---------------------------------------------------------------------

// The size of icons a static control shows without SS_REALSIZEIMAGE.
const int SystemIconSize = 32;
// Same bit values as ss_RealSizeImage and ss_CenterImage in the static view's enum.
const uint32_t SS_REALSIZEIMAGE = 0x0800;
const uint32_t SS_CENTERIMAGE = 0x0200;

bool HasType(TCustomResourceItem* Item, uint16_t Type)
{
    return Item->ResourceType() == TResourceIdent::FromOrdinal(Type);
}

// With no module, for example a control whose dialog has no module, nothing is found, and the
// control shows the missing or system picture.
TCustomResourceItem* FindImage(TCustomResourceModule* Module, uint16_t Type, const TResourceIdent& Name)
{
    return Module ? Module->Find(TResourceIdent::FromOrdinal(Type), Name) : nullptr;
}

// An icon group or animation as the control shows it: the image of the system icon size (an animation
// without one stands for itself), or with SS_REALSIZEIMAGE the first image.
TCustomResourceItem* NarrowIcon(TCustomResourceItem* Item, bool RealSize)
{
    // With a real-size image, the first sub-image is used. An item without sub-images stands for
    // itself, even a group, which UpdateControl then refuses to decode.
    if (RealSize) return Item->HasItems() && Item->Items()->Count() > 0 ? Item->Items()->Items(0) : Item;
    // Asked here with the last argument true. If this yields nothing, UpdateControl asks again
    // with false.
    if (TBasicGraphicResourceItem* match =
            TBasicGraphicResourceItem::FindMatch(Item, SystemIconSize, SystemIconSize, true))
        return match;
    // A lone graphic, such as an animation, counts only if it is exactly 32 x 32.
    auto* graphic = qobject_cast<TBasicGraphicResourceItem*>(Item);
    if (graphic && graphic->Width() == SystemIconSize && graphic->Height() == SystemIconSize) return graphic;
    // Null here leads UpdateControl to try the nearest size and stretch it.
    return nullptr;
}

QImage NewIconCanvas()
{
    // A new QImage holds undefined pixels, so it is cleared to transparent before drawing.
    QImage image(SystemIconSize, SystemIconSize, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// A round badge with a white sign, the look of the message icons. Drawn with lines, not text: the core
// library has no fonts to count on.
void DrawBadge(QPainter& Painter, const QColor& Color, bool Question)
{
    // The circle spans 1.5 to 30.5, so a 1-pixel pen on half-pixel edges stays inside the 32-pixel
    // canvas.
    Painter.setPen(QPen(Color.darker(140), 1));
    Painter.setBrush(Color);
    Painter.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    Painter.setPen(QPen(Qt::white, 3.5, Qt::SolidLine, Qt::RoundCap));
    Painter.setBrush(Qt::NoBrush);
    if (Question) {
        QPainterPath hook;
        hook.moveTo(11, 12);
        hook.cubicTo(11, 5, 21, 5, 21, 11.5);
        hook.cubicTo(21, 15.5, 16, 15.5, 16, 19.5);
        Painter.drawPath(hook);
    } else {
        Painter.drawLine(QPointF(16, 14), QPointF(16, 24));
    }
    // A round-capped point with the 3.5 pen draws a dot. It sits below the hook for a question
    // mark and above the line for the information sign.
    Painter.drawPoint(QPointF(16, Question ? 24.5 : 8.5));
}

void DrawWindow(QPainter& Painter)
{
    Painter.setPen(QPen(QColor(0x20, 0x20, 0x20), 1));
    Painter.setBrush(Qt::white);
    // White body first, then the blue title bar over its top 5 pixels, sharing the same outline.
    Painter.drawRect(QRectF(2.5, 4.5, 27, 23));
    Painter.setBrush(QColor(0x1E, 0x5A, 0xB4));
    Painter.drawRect(QRectF(2.5, 4.5, 27, 5));
}
} // namespace

// --- Views ------------------------------------------------------------------------------------------

uint32_t TDialogControlStyleProperties::KindBits(uint32_t Mask) const { return DialogItem()->Style() & Mask; }

// Bits outside Mask are kept, and Value is masked so it cannot spill into them. Example: style
// 0x50010001, mask 0x1F, value 0x0B gives 0x5001000B.
void TDialogControlStyleProperties::SetKindBits(uint32_t Mask, uint32_t Value)
{
    DialogItem()->SetStyle((DialogItem()->Style() & ~Mask) | (Value & Mask));
}

// The views see only the low 16 bits. Every setter leaves the high word alone.
uint32_t TDialogControlStyleProperties::LowWord() const { return DialogItem()->Style() & 0xFFFF; }

void TDialogControlStyleProperties::SetLowWord(uint32_t Value)
{
    // Example: style 0x50010000 with value 0x12345 gives 0x50012345. Value's bits above 16 are
    // dropped.
    DialogItem()->SetStyle((DialogItem()->Style() & 0xFFFF0000u) | (Value & 0xFFFF));
}

QString TDialogControlStyleProperties::StyleAsString(const TControlStyleNames& Names) const
{
    const uint32_t word = LowWord();
    QStringList pieces;
    if (Names.KindMask != 0) {
        // Example: button word 0x0012 gives kind 18, which is past the 16-entry table, so it is
        // written as 0x00000012L.
        const uint32_t kind = word & Names.KindMask;
        const char* name = int(kind) < Names.KindCount ? Names.KindNames[kind] : nullptr;
        pieces << (name ? QString::fromLatin1(name) : NumberToken(kind));
    }
    // Flags above the kind; the kind's bits are no flags.
    pieces << StyleNames(
        word & ~Names.KindMask, 16,
        [&Names](int Bit) {
            // A bit with no name in the table is written as its value, for example 0x00004000L for
            // edit bit 14.
            const char* name = Names.FlagNames[Bit];
            return name ? QString::fromLatin1(name) : NumberToken(uint32_t(1) << Bit);
        },
        Names.Combined, Names.CombinedCount);
    // The kind comes first, then the flags. A class without a kind starts straight with its flags.
    return pieces.join(QStringLiteral(" | "));
}

QString TDialogControlDefaultProperties::ControlStyleAsString() const { return StyleAsString(DefaultNames); }
QString TDialogControlButtonProperties::ControlStyleAsString() const { return StyleAsString(ButtonNames); }
QString TDialogControlStaticProperties::ControlStyleAsString() const { return StyleAsString(StaticNames); }
QString TDialogControlEditProperties::ControlStyleAsString() const { return StyleAsString(EditNames); }
QString TDialogControlComboboxProperties::ControlStyleAsString() const { return StyleAsString(ComboNames); }
QString TDialogControlListboxProperties::ControlStyleAsString() const { return StyleAsString(ListNames); }
// Example: word 0x0009 has a size bit, so the size-box table is used. Kind 1 is written as
// SBS_VERT and bit 3 as SBS_SIZEBOX.
QString TDialogControlScrollbarProperties::ControlStyleAsString() const
{
    const uint32_t word = LowWord();
    if (word & ScrollSizeBoxBits) return StyleAsString(SizeBoxScrollNames);
    return StyleAsString((word & ScrollDirectionMask) ? VertScrollNames : HorzScrollNames);
}

void TDialogControlStaticProperties::UpdateControl(IDialogStaticImageControl* Control, TDialogControlPictures* Pictures)
{
    TDialogResourceItemControl* control = DialogItem();
    const uint32_t type = control->Style() & SS_TYPEMASK;
    // Other statics draw no picture, and the control is left untouched.
    if (type != SS_ICON && type != SS_BITMAP && type != SS_ENHMETAFILE) return;
    TCustomResourceModule* module = control->Dialog() ? control->Dialog()->Module() : nullptr;
    // The control's text names the resource, either by string or by ordinal.
    const TResourceIdent name(control->Text());
    const bool ordinal = IsOrdinalResourceIdent(name);
    // Metafiles are never looked up. They stay at this type with no picture, and
    // DialogMissingImage gives them a null image.
    int imageType = IDialogStaticImageControl::itEnhMetafile;
    // The item whose picture is shown, at its size or (Stretched) at the system icon size.
    TCustomResourceItem* shown = nullptr;
    bool stretched = false;
    QImage image;
    if (type == SS_BITMAP) {
        imageType = IDialogStaticImageControl::itBitmap;
        // The system's own bitmaps by ordinal are not carried: such a reference shows as missing.
        shown = FindImage(module, RT_BITMAP, name);
    } else if (type == SS_ICON) {
        imageType = IDialogStaticImageControl::itIcon;
        const bool realSize = control->Style() & SS_REALSIZEIMAGE;
        // Lookup order: icon group, then animated icon. Cursors and animated cursors are tried
        // only with SS_REALSIZEIMAGE.
        TCustomResourceItem* item = FindImage(module, RT_GROUP_ICON, name);
        if (!item) item = FindImage(module, RT_ANIICON, name);
        if (!item && realSize) item = FindImage(module, RT_GROUP_CURSOR, name);
        if (!item && realSize) item = FindImage(module, RT_ANICURSOR, name);
        shown = item ? NarrowIcon(item, realSize) : nullptr;
        if (!shown && item) {
            // No image of the system icon size: the system stretches the nearest one to it, pixel for pixel,
            // as a wizard's About box shows a program that has only a small icon.
            shown = TBasicGraphicResourceItem::FindMatch(item, SystemIconSize, SystemIconSize, false);
            stretched = shown != nullptr;
        }
        // The drawn system icon is used only when the module has nothing under an ordinal name.
        // Outside 32512 to 32518 this gives null, and the missing picture follows.
        if (!item && ordinal) image = DialogSystemIcon(ResourceIdentOrdinal(name));
    }
    // A stretched image is always shown at 32 x 32. Otherwise the item's own size is used, and an
    // empty size when nothing was found.
    const QSize full = stretched ? QSize(SystemIconSize, SystemIconSize) : shown ? DialogControlPictureSides(shown) : QSize();
    // Groups are pictured only through their members. A group left over here falls through to the
    // missing picture.
    if (shown && Pictures && !full.isEmpty() && !(HasType(shown, RT_GROUP_ICON) || HasType(shown, RT_GROUP_CURSOR))) {
        // Only the part the control's box shows is decoded: the picture at its size, placed at the top left
        // or centred, cut by the box.
        const QSize box = Control->PictureBox();
        QRect target(QPoint(0, 0), full);
        // Example: a 48 x 48 picture centred in a 32 x 32 box. Its top left moves to (-8,-8), and
        // the visible area becomes (8,8) with size 32 x 32.
        if (control->Style() & SS_CENTERIMAGE) target.moveCenter(QRect(QPoint(0, 0), box).center());
        QRect area = target.intersected(QRect(QPoint(0, 0), box)).translated(-target.topLeft());
        // An empty box would ask for nothing, so at least one pixel is always requested.
        if (area.isEmpty()) area = QRect(0, 0, 1, 1);
        std::shared_ptr<TDialogControlPicture> picture =
            stretched ? Pictures->Reduced(shown, full) : Pictures->Part(shown, area);
        Control->SetPicture(imageType, std::move(picture), full, stretched ? QRect(QPoint(0, 0), full) : area);
        return;
    }
    // Keeps the system icon if one was drawn. Otherwise the missing-image picture for the type is
    // used.
    if (image.isNull()) image = DialogMissingImage(imageType);
    Control->SetImage(imageType, image);
}

// --- Pictures ---------------------------------------------------------------------------------------

QImage DialogSystemIcon(uint16_t Ordinal)
{
    // Only the seven ordinals 32512 to 32518 are drawn. Every other ordinal gives a null image.
    if (Ordinal < 32512 || Ordinal > 32518) return {};
    QImage image = NewIconCanvas();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    switch (Ordinal) {
    case 32512: // application
        DrawWindow(painter);
        break;
    case 32513: // hand (error)
        painter.setPen(QPen(QColor(0x90, 0x10, 0x10), 1));
        painter.setBrush(QColor(0xD8, 0x20, 0x20));
        painter.drawEllipse(QRectF(1.5, 1.5, 29, 29));
        painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(10, 10), QPointF(22, 22));
        painter.drawLine(QPointF(22, 10), QPointF(10, 22));
        break;
    case 32514: // question
        DrawBadge(painter, QColor(0x1E, 0x5A, 0xB4), true);
        break;
    case 32515: { // exclamation (warning)
        const QPolygonF triangle({QPointF(16, 2), QPointF(30.5, 29.5), QPointF(1.5, 29.5)});
        painter.setPen(QPen(QColor(0x80, 0x60, 0x00), 1));
        painter.setBrush(QColor(0xF8, 0xC8, 0x20));
        painter.drawPolygon(triangle);
        painter.setPen(QPen(Qt::black, 3.5, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(QPointF(16, 11), QPointF(16, 20));
        painter.drawPoint(QPointF(16, 25.5));
        break;
    }
    case 32516: // asterisk (information)
        DrawBadge(painter, QColor(0x1E, 0x5A, 0xB4), false);
        break;
    case 32517: // logo: the application window with a second one behind it
        // Two windows scaled to 0.8: the first is shifted right and up, the second left and down,
        // and the second is drawn over it. resetTransform keeps the second translate from being
        // scaled by the first.
        painter.translate(3, -2);
        painter.scale(0.8, 0.8);
        DrawWindow(painter);
        painter.resetTransform();
        painter.translate(0, 5);
        painter.scale(0.8, 0.8);
        DrawWindow(painter);
        break;
    case 32518: { // shield
        QPainterPath shield;
        shield.moveTo(16, 2);
        shield.lineTo(28, 7);
        shield.cubicTo(28, 19, 23, 26, 16, 30);
        shield.cubicTo(9, 26, 4, 19, 4, 7);
        shield.closeSubpath();
        painter.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
        painter.setBrush(QColor(0x1E, 0x5A, 0xB4));
        painter.drawPath(shield);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xF8, 0xC8, 0x20));
        painter.drawRect(QRectF(16, 7, 9, 10));
        painter.drawRect(QRectF(7, 17, 9, 9));
        break;
    }
    }
    return image;
}

QImage DialogMissingImage(int ImageType)
{
    // Enhanced metafiles and unknown types get a null image instead of the frame.
    if (ImageType != IDialogStaticImageControl::itBitmap && ImageType != IDialogStaticImageControl::itIcon &&
        ImageType != IDialogStaticImageControl::itCursor)
        return {};
    // A picture frame with a red cross: there should be an image here.
    QImage image = NewIconCanvas();
    // Bitmaps get a white square. Icons and cursors keep transparent corners around the frame.
    if (ImageType == IDialogStaticImageControl::itBitmap) image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(0x60, 0x60, 0x60), 1));
    painter.setBrush(QColor(0xF0, 0xF0, 0xF0));
    painter.drawRect(QRectF(2.5, 4.5, 27, 23));
    painter.setPen(QPen(QColor(0x40, 0x90, 0x40), 1.5));
    painter.drawLine(QPointF(5, 24), QPointF(12, 15));
    painter.drawLine(QPointF(12, 15), QPointF(17, 21));
    painter.drawLine(QPointF(17, 21), QPointF(21, 17));
    painter.drawLine(QPointF(21, 17), QPointF(27, 24));
    painter.setPen(QPen(QColor(0xD0, 0x20, 0x20), 3, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(9, 9), QPointF(23, 23));
    painter.drawLine(QPointF(23, 9), QPointF(9, 23));
    return image;
}

// The factory replaced here is kept so that Finalize can restore it. The two calls are meant to be
// paired.
void koResourceItemDialogControls_Initialize() { PreviousChooser = SetDialogControlPropertiesFactory(&ChooseView); }

void koResourceItemDialogControls_Finalize()
{
    // Putting the previous factory back stops ChooseView from being used after this module is
    // finalised. The saved pointer is then cleared.
    SetDialogControlPropertiesFactory(PreviousChooser);
    PreviousChooser = nullptr;
}
