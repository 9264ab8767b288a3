/*
 * Reads, writes and edits dialog templates (RT_DIALOG) in both the standard layout and the
 * extended one, which starts with the words 1 and 0xFFFF. TDialogResourceItem owns the header
 * fields, a menu identifier, a TDialogFont whose change callbacks open and close the dialog's
 * update batch, and the collection of TDialogResourceItemControl. Each control reads and writes
 * its own 4-byte-aligned record and carries an ID, a help-ID and a text identifier. After a load,
 * binding steps attach symbols to controls, images and the menu while keeping the loaded bytes and
 * the modified state. Bindings and statements asked for while decoding is still pending are queued
 * and run by BindWaiting once decoded.
 */
#include "koResourceItemDialog.h"

#include "model/koResources.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesMessages.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/StringList.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QFont>
#include <QStringList>

#include <algorithm>
#include <limits>
#include <bit>
#include <unordered_map>

namespace {
const char* const SDialog = "Dialog";
const char* const SNativeFontReplaced =
    "The Native Font Control has been deprecated. A hidden static control has been created in its place.";
const char* const SChildPopupExclusive = "WS_CHILD and WS_POPUP styles are mutually exclusive";
const char* const SSymbolNotResolved = "Symbol not resolved for DIALOG control: %s";
const char* const SFewerControls = "Dialog template holds fewer controls than its header declares (%d of %d read)";
const char* const SHeaderCutShort = "Dialog template is too short for its header (%d bytes)";
const char* const SNativeFontCtl = "NativeFontCtl";

// A template's string is read whole, up to its terminator: the writer writes strings whole, so a cap
// would leave the rest to be read as the fields that follow. The data's own end bounds it.
int MaxTemplateString(TStream& Stream)
{
    // Remaining bytes, never negative: with 10 bytes left the limit is 6 characters, and with none
    // left it is 1.
    const int64_t left = std::max<int64_t>(Stream.Size() - Stream.Position(), 0);
    // The second bound keeps the result well inside the range of int.
    return int(std::min<int64_t>(left / 2 + 1, std::numeric_limits<int>::max() / 4));
}
const uint16_t ExtendedSignature = 0xFFFF;
const uint32_t DefaultWidth = 186;
const uint32_t DefaultHeight = 95;
// Popup, caption, system menu, modal frame and font, as a project's dialogs are written: a dialog box is
// shown by the call that creates it, so no WS_VISIBLE.
const uint32_t NewDialogStyle = 0x80C800C0;
const uint16_t FontWeightBold = 700;

// Indexed by the control class value; the empty first entry is never matched by
// SetControlClassName's loop.
const char* const ClassDisplayNames[] = {"", "Button", "Edit", "Static", "Listbox", "Scrollbar", "Combobox"};
const uint16_t FirstClassOrdinal = 0x0080;

// Bit i is named by entry i; bits with no header name are spelled as hexadecimal literals, so
// every set bit still yields a piece.
const char* const WindowExStyleNames[32] = {
    "WS_EX_DLGMODALFRAME", "0x00000002L", "WS_EX_NOPARENTNOTIFY", "WS_EX_TOPMOST", "WS_EX_ACCEPTFILES",
    "WS_EX_TRANSPARENT", "WS_EX_MDICHILD", "WS_EX_TOOLWINDOW", "WS_EX_WINDOWEDGE", "WS_EX_CLIENTEDGE",
    "WS_EX_CONTEXTHELP", "0x00000800L", "WS_EX_RIGHT", "WS_EX_RTLREADING", "WS_EX_LEFTSCROLLBAR", "0x00008000L",
    "WS_EX_CONTROLPARENT", "WS_EX_STATICEDGE", "WS_EX_APPWINDOW", "WS_EX_LAYERED", "WS_EX_NOINHERITLAYOUT",
    "0x00200000L", "WS_EX_LAYOUTRTL", "0x00800000L", "0x01000000L", "WS_EX_COMPOSITED", "0x04000000L",
    "WS_EX_NOACTIVATE", "0x10000000L", "0x20000000L", "0x40000000L", "0x80000000L"};

const char* const DialogStyleNames[16] = {
    "DS_ABSALIGN", "DS_SYSMODAL", "DS_3DLOOK", "DS_FIXEDSYS", "DS_NOFAILCREATE", "DS_LOCALEDIT", "DS_SETFONT",
    "DS_MODALFRAME", "DS_NOIDLEMSG", "DS_SETFOREGROUND", "DS_CONTROL", "DS_CENTER", "DS_CENTERMOUSE",
    "DS_CONTEXTHELP", "0x00004000L", "0x00008000L"};

const char* const DialogWindowStyleNames[16] = {
    "WS_MAXIMIZEBOX", "WS_MINIMIZEBOX", "WS_THICKFRAME", "WS_SYSMENU", "WS_HSCROLL", "WS_VSCROLL",
    "WS_DLGFRAME", "WS_BORDER", "WS_MAXIMIZE", "WS_CLIPCHILDREN", "WS_CLIPSIBLINGS", "WS_DISABLED",
    "WS_VISIBLE", "WS_MINIMIZE", "WS_CHILD", "WS_POPUP"};

const char* const ControlWindowStyleNames[16] = {
    "WS_TABSTOP", "WS_GROUP", "WS_THICKFRAME", "WS_SYSMENU", "WS_HSCROLL", "WS_VSCROLL",
    "WS_DLGFRAME", "WS_BORDER", "WS_MAXIMIZE", "WS_CLIPCHILDREN", "WS_CLIPSIBLINGS", "WS_DISABLED",
    "WS_VISIBLE", "WS_MINIMIZE", "WS_CHILD", "WS_POPUP"};

// Flags the headers name together. Names for a whole kind of window (WS_POPUPWINDOW,
// WS_OVERLAPPEDWINDOW) are not used: they would take WS_BORDER from WS_CAPTION.
const TCombinedStyleName ExStyleCombined[] = {{0x00000188, "WS_EX_PALETTEWINDOW"}, {0x00000300, "WS_EX_OVERLAPPEDWINDOW"}};
const TCombinedStyleName DialogStyleCombined[] = {{0x0048, "DS_SHELLFONT"}};
// WS_BORDER | WS_DLGFRAME in the high word.
const TCombinedStyleName WindowStyleCombined[] = {{0x00C0, "WS_CAPTION"}};

// The names of the set bits of Value, bit 0 first, named from the table.
void AppendBitNames(QStringList& Pieces, uint32_t Value, const char* const* Names, int Count,
                    const TCombinedStyleName* Combined = nullptr, int CombinedCount = 0)
{
    // All the work happens in StyleNames; these tables only supply the names.
    Pieces << StyleNames(Value, Count, [Names](int Bit) { return QString::fromLatin1(Names[Bit]); }, Combined, CombinedCount);
}

// A "NOT name" piece for each bit of Mask (bit 0 first) that Value lacks.
void AppendMissingBits(QStringList& Pieces, uint32_t Value, uint32_t Mask, const char* const* Names, int Count)
{
    for (int bit = 0; bit < Count; ++bit) {
        const uint32_t flag = uint32_t(1) << bit;
        if ((Mask & flag) && !(Value & flag)) Pieces.append(QStringLiteral("NOT ") + QString::fromLatin1(Names[bit]));
    }
}

QString JoinStyle(const QStringList& Pieces) { return Pieces.join(QStringLiteral(" | ")); }

// Little-endian fields of a template stream; a field that the data cannot supply reads as 0.
uint16_t ReadWordOrZero(TStream& Stream)
{
    // Zeroed first, so a short read leaves the missing bytes as 0.
    uint8_t b[2] = {0, 0};
    Stream.Read(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint8_t ReadByteOrZero(TStream& Stream)
{
    uint8_t b = 0;
    Stream.Read(&b, 1);
    return b;
}

// Moves to the next multiple of 4 counted from Start, but never past the end of the data.
void SkipToAlignment(TStream& Stream, int64_t Start)
{
    const int64_t offset = Stream.Position() - Start;
    // With Start 0 and position 22, this gives 24; if the data is only 23 bytes long, the position
    // stops at 23.
    const int64_t aligned = Start + ((offset + 3) & ~int64_t(3));
    Stream.SetPosition(std::min(aligned, Stream.Size()));
}

void WriteAlignment(TStream& Stream, int64_t Start)
{
    AlignStream(Stream, static_cast<int>(Stream.Position() - Start), 4);
}

void LogNativeFontReplaced() { LogMessage(QString::fromLatin1(SNativeFontReplaced), rmWarning); }

// Setters compare, and store a different value inside a batch of the owner.
template <typename TOwner, typename T>
void StoreInBatch(TOwner* Owner, T& Field, const T& Value)
{
    // An equal value returns before any batch opens, so no change is reported.
    if (Field == Value) return;
    TUpdateGuard batch(Owner);
    Field = Value;
}

TDialogControlPropertiesChooser& ControlPropertiesChooser()
{
    // A null chooser (the default) makes every control use TDialogControlProperties::Create.
    static TDialogControlPropertiesChooser chooser = nullptr;
    return chooser;
}
} // namespace

// Classes and style texts

uint16_t ControlClassOrdinal(TResourceDialogControlClass Value)
{
    // ccButton maps to 0x0080 and each later class to one more; ccCustom maps to 0, which is not a
    // predefined class.
    return Value == ccCustom ? 0 : static_cast<uint16_t>(FirstClassOrdinal + int(Value) - int(ccButton));
}

QString ControlClassDisplayName(TResourceDialogControlClass Value)
{
    return QString::fromLatin1(ClassDisplayNames[int(Value)]);
}

TResourceDialogControlClass ControlClassOfClassName(const QString& ClassName)
{
    // Named classes, and ordinals outside the button-to-combobox range, count as custom.
    if (!IsOrdinalResourceIdent(ClassName)) return ccCustom;
    const uint16_t ordinal = ResourceIdentOrdinal(ClassName);
    if (ordinal < FirstClassOrdinal || ordinal > FirstClassOrdinal + (int(ccCombobox) - int(ccButton))) return ccCustom;
    return static_cast<TResourceDialogControlClass>(int(ccButton) + ordinal - FirstClassOrdinal);
}

QStringList StyleNames(uint32_t Value, int Count, const std::function<QString(int Bit)>& BitName,
                       const TCombinedStyleName* Combined, int CombinedCount)
{
    // Combined names take their bits first, in table order, and a combination is skipped if any of
    // its bits is already taken.
    uint32_t taken = 0;
    QString combinedAt[32];
    for (int i = 0; i < CombinedCount; ++i) {
        const uint32_t bits = Combined[i].Bits;
        if ((Value & bits) != bits || (taken & bits) != 0) continue;
        taken |= bits;
        // The combined name is placed at its lowest bit, so it appears where that bit would have.
        combinedAt[std::countr_zero(bits)] = QString::fromLatin1(Combined[i].Name);
    }
    QStringList pieces;
    for (int bit = 0; bit < Count; ++bit) {
        if (!combinedAt[bit].isEmpty()) pieces << combinedAt[bit];
        const uint32_t flag = uint32_t(1) << bit;
        // Bits taken by a combination give no name of their own. For example, ExStyle 0x388 gives
        // "WS_EX_PALETTEWINDOW | WS_EX_CLIENTEDGE": 0x300 loses bit 8 to the palette combination.
        if (!(Value & flag) || (taken & flag)) continue;
        // An empty bit name adds no piece.
        if (const QString name = BitName(bit); !name.isEmpty()) pieces << name;
    }
    return pieces;
}

QString WindowExStyleAsString(uint32_t ExStyle)
{
    // Zero yields "0" rather than an empty text, so the result is always a valid expression.
    if (ExStyle == 0) return QStringLiteral("0");
    QStringList pieces;
    AppendBitNames(pieces, ExStyle, WindowExStyleNames, 32, ExStyleCombined, int(std::size(ExStyleCombined)));
    return JoinStyle(pieces);
}

// TDialogControlProperties

QString TDialogControlProperties::ControlStyleAsString() const
{
    // Only the low word, in hexadecimal: style 0x50010001 gives "0x00000001L".
    return Format("0x%.8XL", {FDialogItem->Style() & 0xFFFF});
}

TDialogControlPropertiesChooser SetDialogControlPropertiesFactory(TDialogControlPropertiesChooser Chooser)
{
    // Returns the previous chooser, so a caller can put it back.
    return std::exchange(ControlPropertiesChooser(), Chooser);
}

// TDialogFont

void TDialogFont::Changing()
{
    if (OnChanging) OnChanging();
}

void TDialogFont::Change()
{
    if (OnChange) OnChange();
}

template <typename T>
void TDialogFont::Store(T& Field, const T& Value)
{
    if (Field == Value) return;
    // Changing and Change run only for a real change, and always as a pair; the dialog's
    // BeginUpdate and EndUpdate depend on this pairing.
    Changing();
    Field = Value;
    Change();
}

void TDialogFont::SetName(const QString& Value) { Store(FName, Value); }

void TDialogFont::SetCharset(uint8_t Value) { Store(FCharset, Value); }

void TDialogFont::SetSize(uint16_t Value) { Store(FSize, Value); }

void TDialogFont::SetStyle(TDialogFontStyle Value)
{
    if (Value == FStyle) return;
    Changing();
    const bool bold = Value.testFlag(DialogTypes::Bold);
    // Weight and Bold are kept in step: turning Bold on with weight 600 sets 700, and turning it
    // off with weight 700 sets 0.
    if (bold != (FWeight >= FontWeightBold)) FWeight = bold ? FontWeightBold : 0;
    FStyle = Value;
    Change();
}

void TDialogFont::SetWeight(uint16_t Value)
{
    if (Value == FWeight) return;
    Changing();
    FWeight = Value;
    // Bold follows the weight: 700 or more is bold.
    FStyle.setFlag(DialogTypes::Bold, Value >= FontWeightBold);
    Change();
}

void TDialogFont::Assign(const TDialogFont& Source)
{
    // An identical source raises no change notifications.
    if (FName == Source.FName && FSize == Source.FSize && FCharset == Source.FCharset && FStyle == Source.FStyle &&
        FWeight == Source.FWeight)
        return;
    Changing();
    FName = Source.FName;
    FSize = Source.FSize;
    FCharset = Source.FCharset;
    FStyle = Source.FStyle;
    FWeight = Source.FWeight;
    Change();
}

void TDialogFont::AssignTo(QFont& Dest) const
{
    Dest.setFamily(FName);
    Dest.setPointSize(FSize);
    // 0 leaves the weight to the system: normal unless bold.
    if (FWeight > 0)
        Dest.setWeight(QFont::Weight(std::min<int>(FWeight, 1000)));
    else
        Dest.setBold(IsBold());
    Dest.setItalic(IsItalic());
}

// Identifiers

TCustomResourceOrdinalIdentifier* TResourceDialogHelpIdentifier::GetItemIdentifier() const { return FItem->ID(); }

// The text identifier reads and writes the control's text itself, so an ordinal text (an image
// reference) is one identifier value.
TResourceIdent TDialogControlTextIdentifier::GetIdentifierValue() const { return TResourceIdent(FControl->Text()); }

void TDialogControlTextIdentifier::StoreIdentifierValue(const TResourceIdent& V) { FControl->SetText(V); }

// TDialogResourceItemControl

TDialogResourceItemControl::TDialogResourceItemControl(TCustomResourceItemItems* ACollection)
    : TResourceItemItem<TDialogResourceItem>(ACollection),
      FID(std::make_unique<TResourceDialogIdentifier>(ACollection->ResourceItem(), this)),
      FHelpID(std::make_unique<TResourceDialogHelpIdentifier>(ACollection->ResourceItem(), this)),
      FTextID(std::make_unique<TDialogControlTextIdentifier>(ACollection->ResourceItem(), this))
{
}

TDialogResourceItemControl::~TDialogResourceItemControl() = default;

void TDialogResourceItemControl::SetStyle(uint32_t Value)
{
    if (Value == FStyle) return;
    TUpdateGuard batch(this);
    // WS_CHILD and WS_POPUP set together log a warning, and then the old style decides: if the
    // control had WS_CHILD, the new WS_POPUP stays; if it had both, both are dropped.
    const uint32_t both = WS_CHILD | WS_POPUP;
    if ((Value & both) == both) {
        LogMessage(QString::fromLatin1(SChildPopupExclusive), rmWarning);
        // The bit just added wins; a style that had neither keeps both.
        Value &= ~(FStyle & both);
    }
    FStyle = Value;
}

void TDialogResourceItemControl::SetExStyle(uint32_t Value) { StoreInBatch(this, FExStyle, Value); }

void TDialogResourceItemControl::SetLeft(uint16_t Value) { StoreInBatch(this, FLeft, Value); }

void TDialogResourceItemControl::SetTop(uint16_t Value) { StoreInBatch(this, FTop, Value); }

void TDialogResourceItemControl::SetWidth(uint16_t Value) { StoreInBatch(this, FWidth, Value); }

void TDialogResourceItemControl::SetHeight(uint16_t Value) { StoreInBatch(this, FHeight, Value); }

void TDialogResourceItemControl::SetText(const QString& Value) { StoreInBatch(this, FText, Value); }

void TDialogResourceItemControl::SetExtra(const QByteArray& Value) { StoreInBatch(this, FExtra, Value); }

void TDialogResourceItemControl::SetID(TCustomResourceOrdinalWordIdentifier* Value)
{
    // The identifier's Assign runs inside the control's batch, so it is reported as one change of
    // the control.
    TUpdateGuard batch(this);
    FID->Assign(Value);
}

void TDialogResourceItemControl::SetHelpID(TCustomResourceHelpIdentifier* Value)
{
    TUpdateGuard batch(this);
    FHelpID->Assign(Value);
}

void TDialogResourceItemControl::SetTextID(TCustomResourceIdentifier* Value) { FTextID->Assign(Value); }

void TDialogResourceItemControl::SetControlClass(TResourceDialogControlClass Value)
{
    if (Value == FControlClass) return;
    TUpdateGuard batch(this);
    // The cached properties object depends on the class, so it is dropped here and rebuilt by
    // ControlStyle on next use.
    FControlStyle.reset();
    FControlClass = Value;
    // Predefined classes are stored in ordinal form, so a save writes them as ordinals; a custom
    // class keeps an empty name until one is set.
    FClassName = Value == ccCustom ? QString() : TResourceIdent::FromOrdinal(ControlClassOrdinal(Value));
}

QString TDialogResourceItemControl::ControlClassName() const
{
    return FControlClass == ccCustom ? FClassName : ControlClassDisplayName(FControlClass);
}

void TDialogResourceItemControl::SetControlClassName(const QString& Value)
{
    // Matching either the stored name or the display name counts as no change.
    if (Value == FClassName || Value == ControlClassName()) return;
    TUpdateGuard batch(this);
    FControlStyle.reset();
    // A native-font control is turned into a hidden static control, with the usual warning.
    if (Value.compare(QLatin1String(SNativeFontCtl), Qt::CaseInsensitive) == 0) {
        LogNativeFontReplaced();
        SetStyle(FStyle & ~WS_VISIBLE);
        SetControlClass(ccStatic);
        return;
    }
    // Case-insensitive, so "edit" selects ccEdit.
    for (int c = int(ccCombobox); c >= int(ccButton); --c)
        if (Value.compare(QLatin1String(ClassDisplayNames[c]), Qt::CaseInsensitive) == 0) {
            SetControlClass(static_cast<TResourceDialogControlClass>(c));
            return;
        }
    // Any other name makes a custom class that keeps the text as given.
    FControlClass = ccCustom;
    FClassName = Value;
}

TDialogResourceItemControl::TControlWindowStyle TDialogResourceItemControl::WindowStyle() const
{
    // The high word holds the window styles; the low word holds class-specific bits, which the
    // setter below keeps.
    return TControlWindowStyle::fromInt(FStyle & 0xFFFF0000);
}

void TDialogResourceItemControl::SetWindowStyle(TControlWindowStyle Value)
{
    SetStyle((uint32_t(Value.toInt()) & 0xFFFF0000) | (FStyle & 0xFFFF));
}

TWindowExStyle TDialogResourceItemControl::WindowExStyle() const { return TWindowExStyle::fromInt(FExStyle); }

void TDialogResourceItemControl::SetWindowExStyle(TWindowExStyle Value) { SetExStyle(Value.toInt()); }

TDialogControlPropertiesClass TDialogResourceItemControl::GetControlStyleClass() const
{
    if (const TDialogControlPropertiesChooser chooser = ControlPropertiesChooser())
        if (const TDialogControlPropertiesClass viewClass = chooser(this)) return viewClass;
    return &TDialogControlProperties::Create;
}

TDialogControlProperties* TDialogResourceItemControl::ControlStyle()
{
    // Built lazily and dropped whenever the class changes, so it always matches the current class.
    if (!FControlStyle) FControlStyle = GetControlStyleClass()(this);
    return FControlStyle.get();
}

void TDialogResourceItemControl::SetTabOrder(int Value)
{
    // The tab order is the control's index in the collection, so changing it moves the control.
    const int index = Index();
    if (Value == index) return;
    Collection()->Move(index, Value);
}

QString TDialogResourceItemControl::DisplayName() const
{
    // A control without a text of its own is named by the image it shows or by what kind it is.
    QString name = FText;
    // An ordinal text is shown by its identifier, which can be a symbol name.
    if (IsOrdinalResourceIdent(FText)) name = FTextID->ID();
    if (name.isEmpty()) name = ControlClassName();
    // The text, then the control's ID in parentheses.
    return Format("%s (%s)", {name, FID->ID()});
}

QString TDialogResourceItemControl::WindowStyleAsString()
{
    QStringList pieces;
    const QString control = ControlStyle()->ControlStyleAsString();
    if (!control.isEmpty()) pieces.append(control);
    // Only the high word is named here; the low word comes from the properties object as a
    // hexadecimal piece.
    const uint32_t high = FStyle >> 16;
    AppendBitNames(pieces, high, ControlWindowStyleNames, 16, WindowStyleCombined, int(std::size(WindowStyleCombined)));
    // 0x5000 marks bits 12 and 14 of the high word: a style lacking WS_CHILD gets "NOT WS_CHILD",
    // and one lacking WS_VISIBLE gets "NOT WS_VISIBLE".
    AppendMissingBits(pieces, high, 0x5000, ControlWindowStyleNames, 16);
    return JoinStyle(pieces);
}

QString TDialogResourceItemControl::MapPropertyName(const QString& Name)
{
    const QString upper = Name.toUpper();
    if (upper == QLatin1String("HELPID")) return QStringLiteral("Help ID");
    if (upper == QLatin1String("TABORDER")) return QStringLiteral("Tab Order");
    if (upper == QLatin1String("CONTROLCLASS")) return QStringLiteral("Control Class");
    if (upper == QLatin1String("CONTROLCLASSNAME")) return QStringLiteral("Class Name");
    if (upper == QLatin1String("CONTROLSTYLE")) return QStringLiteral("Control Style");
    if (upper == QLatin1String("TEXTID")) {
        // For a static control, the label of the text identifier follows the image type that the
        // style selects.
        if (FControlClass == ccStatic) switch (FStyle & SS_TYPEMASK) {
            case SS_ICON: return QStringLiteral("Icon");
            case SS_BITMAP: return QStringLiteral("Bitmap");
            case SS_ENHMETAFILE: return QStringLiteral("Image");
            default: break;
            }
        return QStringLiteral("Text");
    }
    return TResourceItemItem<TDialogResourceItem>::MapPropertyName(Name);
}

void TDialogResourceItemControl::ReplaceNativeFontControl()
{
    LogNativeFontReplaced();
    // Fields are set directly here, with no setter batches, so a load reports the swap only
    // through the logged warning.
    FStyle &= ~WS_VISIBLE;
    FControlClass = ccStatic;
    FClassName = TResourceIdent::FromOrdinal(ControlClassOrdinal(ccStatic));
}

int TDialogResourceItemControl::LoadFromStream(TStream& Stream, bool Extended)
{
    TUpdateGuard batch(this);
    const int64_t start = Stream.Position();
    // The extended record starts with the help ID and swaps the order of style and extended style.
    if (Extended) {
        FHelpID->SetOrdinalValue(Stream.ReadDWord());
        FExStyle = Stream.ReadDWord();
        FStyle = Stream.ReadDWord();
    } else {
        FHelpID->SetOrdinalValue(0);
        FStyle = Stream.ReadDWord();
        FExStyle = Stream.ReadDWord();
    }
    FLeft = Stream.ReadWord();
    FTop = Stream.ReadWord();
    FWidth = Stream.ReadWord();
    FHeight = Stream.ReadWord();
    // The extended ID is a DWORD truncated to 16 bits: 0xFFFFFFFF reads as 0xFFFF, and
    // SaveToStream writes 0xFFFF back as 0xFFFFFFFF.
    FID->SetOrdinalValue(Extended ? static_cast<uint16_t>(Stream.ReadDWord()) : Stream.ReadWord());

    TResourceIdent className;
    ReadResourceIdentEx(Stream, className, MaxTemplateString(Stream), true);
    FClassName = className;
    FControlClass = ControlClassOfClassName(FClassName);
    FControlStyle.reset();
    // Only a custom class can carry this name, because predefined classes are ordinals.
    if (FControlClass == ccCustom && FClassName.compare(QLatin1String(SNativeFontCtl), Qt::CaseInsensitive) == 0)
        ReplaceNativeFontControl();

    TResourceIdent title;
    ReadResourceIdent(Stream, title, MaxTemplateString(Stream), true);
    FText = title;

    // The extended layout counts the bytes that follow; the standard one counts itself as well.
    const uint16_t count = ReadWordOrZero(Stream);
    int64_t dataSize = count;
    // A standard count of 6 means 4 extra bytes; a count of 0 or 1 means none.
    if (!Extended) dataSize = count >= 2 ? count - 2 : 0;
    FExtra = dataSize > 0 ? Stream.ReadBytes(dataSize) : QByteArray();

    // Each control starts on a 4-byte boundary of the template, so alignment counted from the
    // control's start matches alignment counted from the template's start.
    SkipToAlignment(Stream, start);
    // The bytes consumed, padding included.
    return static_cast<int>(Stream.Position() - start);
}

void TDialogResourceItemControl::SaveToStream(TStream& Stream, bool Extended)
{
    if (Extended) {
        Stream.WriteDWord(FHelpID->OrdinalValue());
        Stream.WriteDWord(FExStyle);
        Stream.WriteDWord(FStyle);
    } else {
        Stream.WriteDWord(FStyle);
        Stream.WriteDWord(FExStyle);
    }
    Stream.WriteWord(FLeft);
    Stream.WriteWord(FTop);
    Stream.WriteWord(FWidth);
    Stream.WriteWord(FHeight);
    const uint16_t id = FID->OrdinalValue();
    if (Extended)
        Stream.WriteDWord(id == 0xFFFF ? 0xFFFFFFFFu : id);
    else
        Stream.WriteWord(id);
    WriteResourceIdent(Stream, FClassName);
    WriteResourceIdent(Stream, FText);
    // The standard layout counts the count word as well.
    Stream.WriteWord(static_cast<uint16_t>(FExtra.size() + (Extended || FExtra.isEmpty() ? 0 : 2)));
    Stream.WriteBytes(FExtra);
}

void TDialogResourceItemControl::AfterLoad()
{
    BindHelpID();
    BindImageReference();
}

void TDialogResourceItemControl::BindHelpID()
{
    TDialogResourceItem* dialog = Dialog();
    // Resolves a (high, low) pair to a help identifier: the dialog named by the ordinal high word
    // in the same module, then that dialog's control whose ID is the low word. It gives null when
    // any of these is missing.
    FHelpID->BindLoaded([dialog](uint16_t Hi, uint16_t Lo) -> TCustomResourceHelpIdentifier* {
        TCustomResourceModule* module = dialog->Module();
        auto* other = module ? qobject_cast<TDialogResourceItem*>(module->Find(dialog->ResourceType(), TResourceIdent::FromOrdinal(Hi)))
                             : nullptr;
        if (other)
            for (int i = 0; i < other->Items()->Count(); ++i)
                if (TDialogResourceItemControl* control = other->Items()->Items(i); control->IDValue() == Lo) return control->HelpID();
        return nullptr;
    });
}

void TDialogResourceItemControl::BindImageReference()
{
    // Only a static control whose text is an ordinal refers to an image.
    if (!IsOrdinalResourceIdent(FText) || FControlClass != ccStatic) return;
    TCustomResourceModule* module = Dialog()->Module();
    if (!module) return;
    const TResourceIdent name(FText);
    TCustomResourceItem* image = nullptr;
    switch (FStyle & SS_TYPEMASK) {
    case SS_ICON:
        image = module->Find(TResourceIdent::FromOrdinal(RT_GROUP_ICON), name);
        // An icon reference falls back to a cursor group of the same name.
        if (!image) image = module->Find(TResourceIdent::FromOrdinal(RT_GROUP_CURSOR), name);
        break;
    case SS_BITMAP: image = module->Find(TResourceIdent::FromOrdinal(RT_BITMAP), name); break;
    case SS_ENHMETAFILE: image = module->Find(TResourceIdent::FromOrdinal(RT_RCDATA), name); break;
    default: return;
    }
    // The text identifier takes the image's symbol only when the image has one.
    if (image && image->ID()->Symbol()) FTextID->SetSymbol(image->ID()->Symbol());
}

// TDialogResourceItem

TDialogResourceItem::TDialogResourceItem(const TResourceIdent& AResName)
    : TResourceItem(RT_DIALOG, AResName),
      FItems(std::make_unique<TResourceDialogItems>(this)),
      FMenu(std::make_unique<TResourceIdentifier>(this)),
      FFont(std::make_unique<TDialogFont>())
{
    // The dialog's batch opens before the font changes, so that whoever hears it start sees the old one.
    FFont->OnChanging = [this] { BeginUpdate(); };
    // Each font change closes the batch the matching OnChanging opened, so the pair never leaves
    // the dialog inside an update.
    FFont->OnChange = [this] { EndUpdate(); };
}

TDialogResourceItem::~TDialogResourceItem()
{
    // The font outlives nothing it could report to.
    FFont->OnChanging = nullptr;
    FFont->OnChange = nullptr;
}

bool TDialogResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    return ResourceType == TResourceIdent::FromOrdinal(RT_DIALOG);
}

QString TDialogResourceItem::ResourceTypeName() { return QString::fromLatin1(SDialog); }

TResourceItemGlyphHandle TDialogResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    // One glyph for the type node, another for each dialog item.
    return Kind == rgType ? LoadResourceGlyph(QStringLiteral("RES_DIALOG_TYPE"), QStringLiteral("dialog.type"))
                          : LoadResourceGlyph(QStringLiteral("RES_DIALOG_ITEM"), QStringLiteral("dialog.item"));
}

void TDialogResourceItem::SetHelpID(uint32_t Value) { StoreInBatch(this, FHelpID, Value); }
void TDialogResourceItem::SetWidth(uint16_t Value) { StoreInBatch(this, FWidth, Value); }
void TDialogResourceItem::SetCaption(const QString& Value) { StoreInBatch(this, FCaption, Value); }
void TDialogResourceItem::SetDialogClass(const QString& Value) { StoreInBatch(this, FDialogClass, Value); }
void TDialogResourceItem::SetExStyle(uint32_t Value) { StoreInBatch(this, FExStyle, Value); }
void TDialogResourceItem::SetTop(uint16_t Value) { StoreInBatch(this, FTop, Value); }
void TDialogResourceItem::SetStyle(uint32_t Value) { StoreInBatch(this, FStyle, Value); }
void TDialogResourceItem::SetHeight(uint16_t Value) { StoreInBatch(this, FHeight, Value); }
void TDialogResourceItem::SetLeft(uint16_t Value) { StoreInBatch(this, FLeft, Value); }

void TDialogResourceItem::SetMenu(TResourceIdentifier* Value)
{
    // A null value, or the dialog's own menu identifier, is ignored.
    if (!Value || Value == FMenu.get()) return;
    TUpdateGuard batch(this);
    FMenu->Assign(Value);
}

void TDialogResourceItem::SetFont(TDialogFont* Value)
{
    if (!Value || Value == FFont.get()) return;
    TUpdateGuard batch(this);
    FFont->Assign(*Value);
}


TDialogResourceItem::TDialogStyle TDialogResourceItem::DialogStyle() const
{
    // The low word holds the DS_ styles and the high word the window styles; each setter below
    // replaces one half and keeps the other.
    return TDialogStyle::fromInt(Style() & 0xFFFF);
}

void TDialogResourceItem::SetDialogStyle(TDialogStyle Value)
{
    SetStyle((Style() & 0xFFFF0000) | (uint32_t(Value.toInt()) & 0xFFFF));
}

TWindowStyle TDialogResourceItem::WindowStyle() const { return TWindowStyle::fromInt(Style() & 0xFFFF0000); }

void TDialogResourceItem::SetWindowStyle(TWindowStyle Value)
{
    SetStyle((uint32_t(Value.toInt()) & 0xFFFF0000) | (Style() & 0xFFFF));
}

TWindowExStyle TDialogResourceItem::WindowExStyle() const { return TWindowExStyle::fromInt(ExStyle()); }

void TDialogResourceItem::SetWindowExStyle(TWindowExStyle Value) { SetExStyle(Value.toInt()); }

QString TDialogResourceItem::DialogStyleAsString() const
{
    QStringList pieces;
    AppendBitNames(pieces, Style() & 0xFFFF, DialogStyleNames, 16, DialogStyleCombined, int(std::size(DialogStyleCombined)));
    return JoinStyle(pieces);
}

QString TDialogResourceItem::WindowStyleAsString() const
{
    QStringList pieces;
    AppendBitNames(pieces, Style() & 0xFFFF, DialogStyleNames, 16, DialogStyleCombined, int(std::size(DialogStyleCombined)));
    const uint32_t high = Style() >> 16;
    // A zero high word is named WS_OVERLAPPED, whose value is 0.
    if (high != 0)
        AppendBitNames(pieces, high, DialogWindowStyleNames, 16, WindowStyleCombined, int(std::size(WindowStyleCombined)));
    else
        pieces.append(QStringLiteral("WS_OVERLAPPED"));
    // 0x8088 marks WS_SYSMENU, WS_BORDER and WS_POPUP. NewDialogStyle gives "DS_SETFONT |
    // DS_MODALFRAME | WS_SYSMENU | WS_CAPTION | WS_POPUP" with no NOT piece.
    AppendMissingBits(pieces, high, 0x8088, DialogWindowStyleNames, 16);
    return JoinStyle(pieces);
}

namespace {
// What the budget counts for each decoded control and for the dialog itself, in its units (a pixel, 4
// bytes): about what one holds in memory, its objects, identifiers and texts.
constexpr int64_t DecodedControlUnits = 1024 / 4;
} // namespace

void TDialogResourceItem::AfterDecode()
{
    TCustomResourceModule* module = Module();
    // Without a module there is nothing to bind to and no budget to charge.
    if (!module) return;
    // Decoded before the module's AfterLoad (which binds what waits otherwise).
    BindWaiting();
    // A dialog whose bindings waited for decoding stays decoded, so it takes no charge.
    if (FBoundOnDecode) return;
    // The dialog itself counts as one, on top of its controls: 9 controls take 10 × 256 units.
    const int64_t controls = int64_t(FItems->Count()) + 1;
    const QString what = QStringLiteral("dialog");
    try {
        FCharge.Take(module, controls, DecodedControlUnits, true, what);
    } catch (const EPictureBudget&) {
        // Past what the budget holds with what cannot go: the dialog asked for is held all the same.
        FCharge.Take(module, controls, DecodedControlUnits, false, what);
    }
    // When the budget wants room, the dialog gives up its charge if its controls could be cleared
    // for a later decode, if it was changed, or if it has no loaded bytes to decode again from.
    FCharge.SetDroppable([this] {
        // Shown (a view or an editor subscribes) it stays for now; changed, it has no bytes to decode
        // again from and no longer counts, as dialogs decoded as they were read do not.
        if (PutDecodingOff([this] { FItems->Clear(); }) || Modified() || !HasLoadedData()) FCharge.Release();
    });
}

void TDialogResourceItem::Clear()
{
    TUpdateGuard batch(this);
    TResourceItem::Clear();
    FItems->Clear();
    FHelpID = 0;
    FLeft = 0;
    FTop = 0;
    // The default size is 186 × 95 dialog units; a cleared dialog writes the extended layout until
    // a load says otherwise.
    FWidth = DefaultWidth;
    FHeight = DefaultHeight;
    FStyle = 0;
    FExStyle = 0;
    FDialogClass.clear();
    FMenu->SetSymbol(nullptr);
    FMenu->SetIdentifierValue(TResourceIdent());
    FCaption.clear();
    // The font changes go through its setters, so each one opens and closes a nested batch inside
    // this one.
    FFont->SetSize(8);
    FFont->SetName(QString());
    FFont->SetCharset(1);
    FFont->SetStyle({});
    FFont->SetWeight(0);
    FExtended = true;
}

void TDialogResourceItem::InitializeNewItem()
{
    TUpdateGuard batch(this);
    TResourceItem::InitializeNewItem();
    // Setters instead of fields, so only values that differ are reported, inside the one batch.
    SetLeft(0);
    SetTop(0);
    SetWidth(DefaultWidth);
    SetHeight(DefaultHeight);
    SetStyle(NewDialogStyle);
    SetExStyle(0);
    FFont->SetSize(8);
    FFont->SetName(QStringLiteral("MS Shell Dlg"));
    FExtended = true;
}

void TDialogResourceItem::InitPropertyMap()
{
    TResourceItem::InitPropertyMap();
    PropertyMap()->SetValues(QStringLiteral("HelpID"), QStringLiteral("Help ID"));
    PropertyMap()->SetValues(QStringLiteral("DialogClass"), QStringLiteral("Dialog Class"));
    PropertyMap()->SetValues(QStringLiteral("DialogStyle"), QStringLiteral("Dialog Style"));
    PropertyMap()->SetValues(QStringLiteral("WindowStyle"), QStringLiteral("Window Style"));
    PropertyMap()->SetValues(QStringLiteral("WindowExStyle"), QStringLiteral("Window ExStyle"));
}

void TDialogResourceItem::LoadFromStream(TStream& Stream, int64_t Size)
{
    // The template alone, so that no field reads past the resource's data.
    TMemoryStream data;
    // Only Size bytes are copied; a negative Size copies nothing and then fails the length check.
    data.WriteBytes(Stream.ReadBytes(std::max<int64_t>(Size, 0)));
    data.SetPosition(0);
    const int64_t size = data.Size();
    // Fewer than 4 bytes cannot hold even the first two words.
    if (size < 4) throw EReadError(Format(QString::fromLatin1(SHeaderCutShort), {int(size)}));

    // Bytes loaded over the controls (typed in the binary view, an undo's state) make new controls: those
    // whose style and class are still the ones read keep the statement they were read with, so that a
    // script shows and writes them as read (an ICON line stays one).
    std::vector<TDialogResourceItemControl::TReadStatement> statements;
    statements.reserve(size_t(FItems->Count()));
    // The statements are taken before Clear empties the controls.
    for (int i = 0; i < FItems->Count(); ++i) statements.push_back(FItems->Items(i)->ReadStatement());

    TUpdateGuard batch(this);
    Clear();
    const uint16_t first = data.ReadWord();
    const uint16_t second = data.ReadWord();
    // The extended layout is recognised only by the words 1 and 0xFFFF.
    const bool extended = first == 1 && second == ExtendedSignature;
    // The extended header needs 2+2+4+4+4 bytes, then a 2-byte count and four 2-byte coordinates,
    // 26 in all; the standard header needs 4+4+2+8, 18 in all.
    if (size < (extended ? 26 : 18)) throw EReadError(Format(QString::fromLatin1(SHeaderCutShort), {int(size)}));
    int count;
    if (extended) {
        FHelpID = data.ReadDWord();
        FExStyle = data.ReadDWord();
        FStyle = data.ReadDWord();
    } else {
        // In the standard layout the two words just read are the style DWORD.
        FStyle = uint32_t(first) | (uint32_t(second) << 16);
        FExStyle = data.ReadDWord();
    }
    count = data.ReadWord();
    FLeft = data.ReadWord();
    FTop = data.ReadWord();
    FWidth = data.ReadWord();
    FHeight = data.ReadWord();

    TResourceIdent menu;
    ReadResourceIdent(data, menu, MaxTemplateString(data), true);
    FMenu->SetIdentifierValue(menu);
    // A class given by ordinal stays in the ordinal form, so that a save writes it back as one.
    TResourceIdent dialogClass;
    ReadResourceIdent(data, dialogClass, MaxTemplateString(data), true);
    FDialogClass = dialogClass;
    ReadWideString(data, FCaption, MaxTemplateString(data), true);

    TDialogFont font;
    // Without DS_SETFONT the font keeps size 0 and character set 0.
    font.SetSize(0);
    font.SetCharset(0);
    if (FStyle & DS_SETFONT) {
        // A standard template has no character set: its font is made with the default one (1), which an
        // extended copy must name (ANSI would change how translated copies draw).
        font.SetCharset(1);
        font.SetSize(ReadWordOrZero(data));
        if (extended) {
            font.SetWeight(ReadWordOrZero(data));
            const uint8_t italic = ReadByteOrZero(data);
            font.SetCharset(ReadByteOrZero(data));
            TDialogFontStyle style = font.Style();
            // Only a byte of exactly 1 means italic.
            style.setFlag(DialogTypes::Italic, italic == 1);
            font.SetStyle(style);
        }
        QString face;
        ReadWideString(data, face, MaxTemplateString(data), true);
        font.SetName(face);
    }
    FFont->Assign(font);
    // The first control starts on a 4-byte boundary counted from the template's start.
    SkipToAlignment(data, 0);

    const int declared = count;
    const int fixedSize = TDialogResourceItemControl::FixedSize(extended);
    while (count > 0 && data.Position() < size) {
        // A control whose fixed fields do not fit is not there.
        if (size - data.Position() < fixedSize) break;
        TDialogResourceItemControl* control = FItems->Add();
        control->LoadFromStream(data, extended);
        if (const size_t at = size_t(FItems->Count() - 1); at < statements.size()) control->SetReadStatement(statements[at]);
        --count;
    }
    // Declaring 5 controls and reading 3 logs "3 of 5 read".
    if (count > 0)
        LogMessage(Format(QString::fromLatin1(SFewerControls), {declared - count, declared}), rmWarning, this);
    // Set last, because Clear set it to true.
    FExtended = extended;
}

void TDialogResourceItem::SaveToStream(TStream& Stream)
{
    // What the kept bytes decode to, not the fields an undecoded dialog has yet.
    Decode();
    const bool extended = WritesExtended();
    const int64_t start = Stream.Position();
    if (extended) {
        Stream.WriteWord(1);
        Stream.WriteWord(ExtendedSignature);
        Stream.WriteDWord(FHelpID);
        Stream.WriteDWord(FExStyle);
        Stream.WriteDWord(FStyle);
    } else {
        Stream.WriteDWord(FStyle);
        Stream.WriteDWord(FExStyle);
    }
    // The control count is written as a 16-bit word.
    Stream.WriteWord(static_cast<uint16_t>(FItems->Count()));
    Stream.WriteWord(FLeft);
    Stream.WriteWord(FTop);
    Stream.WriteWord(FWidth);
    Stream.WriteWord(FHeight);
    WriteResourceIdent(Stream, FMenu->IdentifierValue());
    WriteResourceIdent(Stream, FDialogClass);
    WriteWideString(Stream, FCaption, true);
    if (FStyle & DS_SETFONT) {
        Stream.WriteWord(FFont->Size());
        if (extended) {
            Stream.WriteWord(FFont->Weight());
            Stream.WriteByte(FFont->IsItalic() ? 1 : 0);
            Stream.WriteByte(FFont->Charset());
        }
        WriteWideString(Stream, FFont->Name(), true);
    }
    // Each control starts on a 4-byte boundary; nothing pads the last one, as the compilers write it.
    for (int i = 0; i < FItems->Count(); ++i) {
        // The first pass pads the end of the header; later passes pad the end of each control
        // before the next one.
        WriteAlignment(Stream, start);
        FItems->Items(i)->SaveToStream(Stream, extended);
    }
}

bool TDialogResourceItem::NeedsExtendedLayout() const
{
    const TDialogResourceItem* decoded = Decoded();
    // A help ID, a font with a weight, italic style or character set other than 1, or any control
    // needing it, calls for the extended layout.
    if (decoded->FHelpID != 0) return true;
    // A standard template's font is made with the default character set, normal and upright.
    const TDialogFont* font = decoded->FFont.get();
    if ((decoded->FStyle & DS_SETFONT) && (font->Weight() != 0 || font->IsItalic() || font->Charset() != 1)) return true;
    for (int i = 0; i < decoded->FItems->Count(); ++i)
        if (decoded->FItems->Items(i)->NeedsExtendedLayout()) return true;
    return false;
}

void TDialogResourceItem::RestoreReadForm(bool AExtended, const QByteArray* Bytes)
{
    FExtended = AExtended;
    // Null bytes change only the layout flag.
    if (Bytes) KeepLoadedData(*Bytes);
}

bool TDialogResourceItem::ContentIs(const QByteArray& Bytes)
{
    // The bytes are decoded into a separate item of the same class, so this dialog's controls stay
    // as they are.
    const TResourceItemPtr other = ClassType()->Create(TResourceIdent());
    auto* read = static_cast<TDialogResourceItem*>(other.get());
    TBytesStream stream(Bytes);
    read->LoadFromStream(stream, stream.Size());
    Decode();
    // A template read classic and made extended by a state an undo put back (which a change that needed
    // the extended layout left) is classic again where nothing needs the extended layout now.
    const bool wasExtended = FExtended;
    // Layouts that differ match only when the bytes are standard and nothing here needs the
    // extended layout; otherwise the result is false.
    if (read->Extended() != FExtended && (read->Extended() || NeedsExtendedLayout())) return false;
    FExtended = FExtendedBack = read->Extended();
    // The layout flag is put back however the comparison ends.
    TFinally form([this, wasExtended] { FExtended = wasExtended; });
    TMemoryStream was, is;
    read->SaveToStream(was);
    SaveToStream(is);
    // Both sides are written out in the same layout and compared byte for byte.
    return was.ToByteArray() == is.ToByteArray();
}

QByteArray TDialogResourceItem::ElementNames() const
{
    TMemoryStream names;
    const auto write = [&names](const TCustomResourceIdentifier* Identifier) {
        // An identifier with no symbol writes an empty name.
        const QString name = Identifier && Identifier->Symbol() ? Identifier->Identifier() : QString();
        names.WriteDWord(uint32_t(name.size()));
        // A length in UTF-16 units, then the characters: a 4-character name writes 4, then 8
        // bytes.
        names.WriteBuffer(name.constData(), name.size() * int64_t(sizeof(QChar)));
    };
    write(Menu());
    const TResourceDialogItems* items = Items();
    for (int i = 0; i < items->Count(); ++i) {
        const TDialogResourceItemControl* control = items->Items(i);
        write(control->ID());
        write(control->TextID());
        write(control->HelpID());
        // A byte that records whether the help identifier is generated.
        names.WriteByte(control->HelpID()->Generate() ? 1 : 0);
    }
    return names.ToByteArray();
}

void TDialogResourceItem::AfterLoad()
{
    TResourceItem::AfterLoad();
    // Binding names what the template holds and changes none of it: the dialog keeps the bytes it was
    // read with and its modified state, as an item whose binding found nothing does.
    const bool hadData = HasLoadedData();
    const QByteArray data = LoadedData();
    const bool modified = Modified();
    {
        LockUpdate();
        TFinally unlock([this] { UnlockUpdate(); });
        // Binding runs with updates locked, so nobody hears of it.
        BindReferences();
    }
    // Binding may drop the kept bytes; they are put back so that the dialog still saves as read.
    if (hadData && !HasLoadedData()) KeepLoadedData(data);
    SetModified(modified);
}

void TDialogResourceItem::BindWaiting()
{
    // Nothing runs while decoding is pending, since the controls are not there yet.
    if (DecodePending() || (FWaitingBindings.empty() && FWaitingStatements.empty())) return;
    // The queues are emptied before the work runs, so anything queued during it stays for a later
    // call.
    const std::vector<TWaitingBinding> bindings = std::exchange(FWaitingBindings, {});
    const std::vector<TWaitingStatement> statements = std::exchange(FWaitingStatements, {});
    // As when read: the dialog keeps its bytes and its modified state, and nobody hears of a change.
    const bool hadData = HasLoadedData();
    const QByteArray data = LoadedData();
    const bool modified = Modified();
    {
        LockUpdate();
        TFinally unlock([this] { UnlockUpdate(); });
        // The controls by ID once for all the bindings: a binding that looked at every control made a
        // big dialog's bindings cost controls x symbols.
        std::unordered_map<uint16_t, std::vector<TDialogResourceItemControl*>> byID;
        if (!bindings.empty())
            for (int i = 0; i < FItems->Count(); ++i) byID[FItems->Items(i)->IDValue()].push_back(FItems->Items(i));
        for (const TWaitingBinding& binding : bindings) {
            try {
                // IDs are compared as 16-bit values, as controls hold them.
                const auto found = byID.find(static_cast<uint16_t>(binding.ID));
                BindControls(found == byID.end() ? std::vector<TDialogResourceItemControl*>() : found->second, binding.Identifier);
            } catch (const Exception& e) {
                LogMessage(e.Message(), rmWarning, this);
            }
        }
        // Statements run after the bindings.
        for (const TWaitingStatement& statement : statements)
            SetControlStatement(statement.Index, statement.Keyword, statement.Bits, statement.ClassName);
    }
    if (hadData && !HasLoadedData()) KeepLoadedData(data);
    SetModified(modified);
}

void TDialogResourceItem::SetControlStatement(int Index, const QString& Keyword, uint32_t Bits, const QString& ClassName)
{
    if (DecodePending()) {
        FWaitingStatements.push_back({Index, Keyword, Bits, ClassName});
        // The flag keeps the dialog decoded from then on; AfterDecode then takes no charge for it.
        FBoundOnDecode = true;
        return;
    }
    // An index outside the controls is ignored.
    if (Index < 0 || Index >= FItems->Count()) return;
    TDialogResourceItemControl* control = FItems->Items(Index);
    if (Keyword == QLatin1String("CONTROL")) {
        // A CONTROL statement is kept only for a predefined class whose name matches; any other
        // keyword is kept only when the control's style has every bit of Bits.
        if (control->ControlClass() != ccCustom && ClassName.compare(control->ControlClassName(), Qt::CaseInsensitive) == 0)
            control->SetStatementClassName(ClassName);
    } else if ((control->Style() & Bits) == Bits) {
        control->SetStatement(Keyword, Bits);
    }
}

void TDialogResourceItem::WaitImageBinding(TResourceSymbol* Symbol)
{
    if (!Symbol || !Module()) return;
    if (DecodePending()) {
        // Kept decoded from then on, as a dialog whose control bindings wait is.
        FBoundOnDecode = true;
        Module()->Symbols()->WaitBinding(Symbol, this);
        return;
    }
    // As when read: the dialog keeps its bytes and its modified state.
    const bool hadData = HasLoadedData();
    const QByteArray data = LoadedData();
    const bool modified = Modified();
    {
        LockUpdate();
        TFinally unlock([this] { UnlockUpdate(); });
        for (int i = 0; i < FItems->Count(); ++i) FItems->Items(i)->BindImageReference();
    }
    if (hadData && !HasLoadedData()) KeepLoadedData(data);
    SetModified(modified);
}

void TDialogResourceItem::BindReferences()
{
    // The bindings a reader made when it read the dialog come before those made from them.
    BindWaiting();
    // Each control's AfterLoad binds its help ID and its image reference.
    for (int i = 0; i < FItems->Count(); ++i) FItems->Items(i)->AfterLoad();
    BindMenuReference();
}

void TDialogResourceItem::BindMenuReference()
{
    const TResourceIdent menu = FMenu->IdentifierValue();
    // An empty menu name, or no module, leaves the menu unbound.
    if (menu.isEmpty() || !Module()) return;
    TCustomResourceItem* menuItem = Module()->Find(TResourceIdent::FromOrdinal(RT_MENU), menu);
    if (menuItem && menuItem->ID()->Symbol()) FMenu->SetSymbol(menuItem->ID()->Symbol());
}

void TDialogResourceItem::BindResourceReferences()
{
    if (!Module()) return;
    Decode();
    TUpdateGuard batch(this);
    for (int i = 0; i < FItems->Count(); ++i) FItems->Items(i)->BindImageReference();
    BindMenuReference();
}

bool TDialogResourceItem::EnumerateItems(void* Context, const TEnumerateResourceItemsCallback& Callback)
{
    // The dialog's own entry comes first; a callback that returns false stops the walk before the
    // controls.
    if (!TResourceItem::EnumerateItems(Context, Callback)) return false;
    return Items()->EnumerateItems(Context, Callback);
}

void TDialogResourceItem::ResourceSymbolNotification(TResourceSymbol* Symbol, TResourceSymbolNotification Notification)
{
    TResourceItem::ResourceSymbolNotification(Symbol, Notification);
    // The menu's identifier lets go as its own notification does (quietly while the module is freed).
    if (Notification == snUnsubscribe) FMenu->ResourceSymbolNotification(Symbol, Notification);
}

void TDialogResourceItem::AddIdentifierValuesInUse(TResourceIdentifierCounter Kind, QSet<int32_t>& Values) const
{
    // Only control IDs are counted here.
    if (Kind != ricControl) return;
    // Controls whose decoding was put off are in use all the same.
    for (int i = 0; i < Items()->Count(); ++i) Values.insert(int32_t(FItems->Items(i)->IDValue()));
}

void TDialogResourceItem::AssignChildItemIdentifier(int ID, const QByteArray& Identifier)
{
    TResourceItem::AssignChildItemIdentifier(ID, Identifier);
    const QString name = QString::fromLatin1(Identifier);
    // A name no symbol has yet makes one as it binds: only a known symbol's binding waits.
    if (DecodePending() && Module())
        if (TResourceSymbol* symbol = Module()->Symbols()->FindIgnoringCase(name)) {
            FWaitingBindings.push_back({ID, Identifier});
            FBoundOnDecode = true;
            Module()->Symbols()->WaitBinding(symbol, this);
            return;
        }
    std::vector<TDialogResourceItemControl*> controls;
    for (int i = 0; i < FItems->Count(); ++i)
        if (FItems->Items(i)->IDValue() == static_cast<uint16_t>(ID)) controls.push_back(FItems->Items(i));
    BindControls(controls, Identifier);
}

void TDialogResourceItem::BindControls(const std::vector<TDialogResourceItemControl*>& Controls, const QByteArray& Identifier)
{
    const QString name = QString::fromLatin1(Identifier);
    for (TDialogResourceItemControl* control : Controls) control->ID()->SetIdentifier(name);
    // A name that no control takes is logged as unresolved.
    if (Controls.empty()) LogMessage(Format(QString::fromLatin1(SSymbolNotResolved), {name}), rmWarning);
}

void koResourceItemDialog_Initialize() { TDialogResourceItem::ClassInfo()->Register(0); }

void koResourceItemDialog_Finalize() { TDialogResourceItem::ClassInfo()->Unregister(); }
