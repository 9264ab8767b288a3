#include "editors/koAtelierDialogClipboard.h"

#include "designer/ComponentStreaming.h"
#include "kinds/koResourceItemDialog.h"
#include "model/NewElementValues.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/BinaryReader.h"
#include "platform/Exceptions.h"
#include "platform/FormStream.h"
#include "platform/UpdateGuard.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

const char* const DialogItemClipboardFormat = "application/x-qt-windows-mime;value=\"AtelierDialogItem\"";

namespace {

constexpr char Signature[] = "TPF0";
constexpr uint8_t ListStart = vaList;
constexpr uint8_t ListEnd = 0;
// A template counts its controls and the bytes of a control's creation data in words, and reads at
// most this many characters of a string.
constexpr int MaxControls = 0xFFFF;
constexpr qsizetype MaxExtra = 0xFFFF;
constexpr qsizetype MaxTemplateString = 4096;

const char* const SInvalidValue = "Invalid property value";

[[noreturn]] void FailAt(const QString& What, int64_t Offset)
{
    throw EFormStreamError(QStringLiteral("Dialog control block, offset %1: %2").arg(Offset).arg(What));
}

bool Named(const QByteArray& Name, const char* Expected) { return qstricmp(Name.constData(), Expected) == 0; }

// "ID.Value" -> "ID", "Value"; a name without a dot has an empty sub-name.
std::pair<QByteArray, QByteArray> SplitName(const QByteArray& Name)
{
    const qsizetype dot = Name.indexOf('.');
    if (dot < 0) return {Name, QByteArray()};
    return {Name.left(dot), Name.mid(dot + 1)};
}

// An identifier's number as its Value text says it: decimal, -1 standing for all bits set. A word
// identifier whose number went in as -1 shows it as 4294967295, which is the same word.
std::optional<uint32_t> ParseOrdinal(const QString& Text, bool Word)
{
    bool ok = false;
    const qlonglong v = Text.toLongLong(&ok, 10);
    if (!ok || v < -1 || v > 0xFFFFFFFFll) return std::nullopt;
    if (v == -1 || v == 0xFFFFFFFFll) return Word ? 0xFFFFu : 0xFFFFFFFFu;
    if (Word && v > 0xFFFF) return std::nullopt;
    return uint32_t(v);
}

// Whether a template string written from Value reads back as Value. Reading stops at a zero and after
// MaxTemplateString characters, and a leading marker makes an ordinal of the next word; any of these
// would leave the fields after it out of step, so a pasted control could not be saved and read again.
bool TemplateKeeps(const QString& Value, bool ClassName)
{
    if (Value.isEmpty()) return true;
    const char16_t first = Value.at(0).unicode();
    if (first == ResourceOrdinalMarker) return Value.size() == 2;
    if (ClassName && first == 0xFF00) return false;
    return Value.size() < MaxTemplateString && !Value.contains(QChar(0));
}

// What a record says beyond the properties the form reader applies.
struct TControlRecord {
    int64_t Offset = 0;
    std::vector<TFormProperty> Properties; // for the form reader, the class first
    std::optional<QString> Text;
    std::optional<QString> TextValue; // TextID.Value: the text again, used only without "Text"
    std::optional<QByteArray> Extra;
    std::optional<uint32_t> ID;
    std::optional<uint32_t> HelpID;
    QString IDSymbol, HelpIDSymbol, TextSymbol;
};

class TBlockReader {
public:
    TBlockReader(const QByteArray& Block, int Room) : FBlock(Block), FRoom(Room) {}

    std::vector<TControlRecord> Read()
    {
        TBinaryReader reader(FBlock);
        if (FBlock.size() < 4 || !FBlock.startsWith(Signature)) FailAt(QStringLiteral("no signature (TPF0)"), 0);
        reader.Skip(4);
        std::vector<TControlRecord> records;
        for (;;) {
            const int64_t at = reader.Offset();
            if (reader.AtEnd()) FailAt(QStringLiteral("the block ends before its end marker"), at);
            const uint8_t marker = reader.ReadU8();
            if (marker == ListEnd) break;
            if (marker != ListStart)
                FailAt(QStringLiteral("a control record starts with $%1, not $01").arg(marker, 2, 16, QLatin1Char('0')),
                       at);
            if (int(records.size()) >= FRoom)
                FailAt(QStringLiteral("more controls than a dialog holds (%1)").arg(MaxControls), at);
            std::vector<TFormProperty> properties;
            try {
                properties = FormStream::ReadBinaryProperties(reader);
            } catch (const EReadError& e) {
                FailAt(QStringLiteral("control %1: %2").arg(qsizetype(records.size()) + 1).arg(e.Message()), at);
            }
            records.push_back(Record(at, int(records.size()) + 1, std::move(properties)));
        }
        return records;
    }

private:
    // Where a record's fault is: its offset and its number.
    struct TWhere {
        int64_t Offset;
        int Number;
    };

    [[noreturn]] static void Invalid(const TWhere& At, const QByteArray& Name)
    {
        const QString what = QString::fromLatin1(Name) + QStringLiteral(": ") + QLatin1String(SInvalidValue);
        FailAt(QStringLiteral("control %1: %2").arg(At.Number).arg(what), At.Offset);
    }

    [[noreturn]] static void Unknown(const TWhere& At, const QByteArray& Name)
    {
        const QString what = QStringLiteral("Property %1 does not exist").arg(QString::fromLatin1(Name));
        FailAt(QStringLiteral("control %1: %2").arg(At.Number).arg(what), At.Offset);
    }

    static QString StringOf(const TWhere& At, const TFormProperty& P)
    {
        if (!P.Value.IsString()) Invalid(At, P.Name);
        return P.Value.AsString();
    }

    static TControlRecord Record(int64_t Offset, int Number, std::vector<TFormProperty> Properties)
    {
        const TWhere At{Offset, Number};
        TControlRecord record;
        record.Offset = Offset;
        std::vector<TFormProperty> rest;
        for (TFormProperty& p : Properties) {
            const auto [head, sub] = SplitName(p.Name);
            if (Named(p.Name, "Text")) {
                record.Text = StringOf(At, p);
            } else if (Named(p.Name, "Extra")) {
                if (p.Value.Type != vaBinary || p.Value.Bytes.size() > MaxExtra) Invalid(At, p.Name);
                record.Extra = p.Value.Bytes;
            } else if (Named(p.Name, "TabOrder")) {
                // Pasted controls stay at the end, in block order.
                if (!p.Value.IsInteger()) Invalid(At, p.Name);
            } else if (Named(head, "ID") || Named(head, "HelpID")) {
                const bool help = Named(head, "HelpID");
                if (Named(sub, "Value")) {
                    const std::optional<uint32_t> v = ParseOrdinal(StringOf(At, p), !help);
                    if (!v) Invalid(At, p.Name);
                    (help ? record.HelpID : record.ID) = v;
                } else if (Named(sub, "Identifier")) {
                    (help ? record.HelpIDSymbol : record.IDSymbol) = StringOf(At, p);
                } else if (help && Named(sub, "Generate")) {
                    // A generated help ID belongs to the dialog it was made for; the number comes along.
                    if (p.Value.Type != vaTrue && p.Value.Type != vaFalse) Invalid(At, p.Name);
                } else if (sub.isEmpty()) {
                    Invalid(At, p.Name); // the identifier object itself is no value
                } else {
                    Unknown(At, p.Name);
                }
            } else if (Named(head, "TextID")) {
                if (Named(sub, "Value")) record.TextValue = StringOf(At, p);
                else if (Named(sub, "Identifier")) record.TextSymbol = StringOf(At, p);
                else if (sub.isEmpty()) Invalid(At, p.Name);
                else Unknown(At, p.Name);
            } else if (Named(p.Name, "ControlClass") || Named(p.Name, "ControlClassName")) {
                // The class first: it picks the style view that the control style properties go to.
                record.Properties.push_back(std::move(p));
            } else {
                rest.push_back(std::move(p));
            }
        }
        for (TFormProperty& p : rest) record.Properties.push_back(std::move(p));
        return record;
    }

    const QByteArray& FBlock;
    int FRoom;
};

// The symbols of the dialog's module by name ignoring case, gathered once for the whole block.
class TSymbolIndex {
public:
    explicit TSymbolIndex(TDialogResourceItem* Dialog) : FDialog(Dialog) {}

    TResourceSymbol* Find(const QString& Name)
    {
        if (Name.isEmpty()) return nullptr;
        if (!FBuilt) Build();
        return FSymbols.value(Name.toCaseFolded());
    }

private:
    void Build()
    {
        FBuilt = true;
        TCustomResourceModule* module = FDialog->Module();
        if (!module) return;
        TResourceSymbols* symbols = module->Symbols();
        for (int i = 0; i < symbols->Count(); ++i) {
            TResourceSymbol* symbol = symbols->Items(i);
            const QString key = symbol->Symbol().toCaseFolded();
            if (!FSymbols.contains(key)) FSymbols.insert(key, symbol);
        }
    }

    TDialogResourceItem* FDialog;
    bool FBuilt = false;
    QHash<QString, TResourceSymbol*> FSymbols;
};

std::optional<int32_t> NumberOf(const TResourceSymbol* Symbol)
{
    if (!Symbol || !Symbol->IsNumeric()) return std::nullopt;
    return Symbol->Value().toInt();
}

// Binding takes the symbol's value, so only a symbol that holds the control's number is taken: a
// pasted control keeps its ID whatever the module names.
void BindSymbols(TDialogResourceItemControl* Control, const TControlRecord& Record, TSymbolIndex& Symbols)
{
    if (TResourceSymbol* s = Symbols.Find(Record.IDSymbol)) {
        const std::optional<int32_t> v = NumberOf(s);
        const uint16_t id = Control->IDValue();
        if (v && ((*v >= 0 && *v == id) || (*v == -1 && id == 0xFFFF))) Control->ID()->SetSymbol(s);
    }
    if (TResourceSymbol* s = Symbols.Find(Record.HelpIDSymbol)) {
        const std::optional<int32_t> v = NumberOf(s);
        if (v && uint32_t(*v) == Control->HelpIDValue()) Control->HelpID()->SetSymbol(s);
    }
    if (TResourceSymbol* s = Symbols.Find(Record.TextSymbol)) {
        const std::optional<int32_t> v = NumberOf(s);
        const QString& text = Control->Text();
        if (v && *v >= 0 && *v <= 0xFFFF && IsOrdinalResourceIdent(text) && ResourceIdentOrdinal(text) == *v)
            Control->TextID()->SetSymbol(s);
    }
}

void Apply(TDialogResourceItemControl* Control, const TControlRecord& Record, int Number)
{
    try {
        ComponentStreaming::TReaderHooks hooks;
        hooks.OnError = [](const QString&, bool& Handled) { Handled = false; };
        ComponentStreaming::ReadProperties(Record.Properties, Control, QStringLiteral("Control"), hooks);
        if (Record.ID) Control->ID()->SetOrdinalValue(uint16_t(*Record.ID));
        if (Record.HelpID) Control->HelpID()->SetOrdinalValue(*Record.HelpID);
        if (Record.Text) Control->SetText(*Record.Text);
        else if (Record.TextValue) Control->TextID()->SetValue(*Record.TextValue);
        if (Record.Extra) Control->SetExtra(*Record.Extra);
        if (!TemplateKeeps(Control->ClassName(), true))
            throw Exception(QStringLiteral("ControlClassName: %1").arg(QLatin1String(SInvalidValue)));
        if (!TemplateKeeps(Control->Text(), false))
            throw Exception(QStringLiteral("Text: %1").arg(QLatin1String(SInvalidValue)));
    } catch (const EAssertionFailed&) {
        throw;
    } catch (const Exception& e) {
        FailAt(QStringLiteral("control %1: %2").arg(Number).arg(e.Message()), Record.Offset);
    }
}

std::vector<TFormProperty> RecordOf(TDialogResourceItemControl* Control)
{
    std::vector<TFormProperty> properties = ComponentStreaming::WriteProperties(Control);
    // The class as the control stores it: a predefined class by its value, a custom one by its name.
    std::erase_if(properties, [Control](const TFormProperty& p) {
        return (Named(p.Name, "ControlClass") && !Control->IsControlClassStored()) ||
               (Named(p.Name, "ControlClassName") && !Control->IsControlClassNameStored());
    });
    if (!Control->Text().isEmpty()) {
        TFormValue text;
        text.Type = vaWString; // an image reference's ordinal form and any UTF-16 come back exactly
        text.Text = Control->Text();
        properties.push_back({"Text", std::move(text)});
    }
    if (!Control->Extra().isEmpty()) {
        TFormValue extra;
        extra.Type = vaBinary;
        extra.Bytes = Control->Extra();
        properties.push_back({"Extra", std::move(extra)});
    }
    return properties;
}

} // namespace

QByteArray WriteDialogControlsBlock(const QList<TDialogResourceItemControl*>& Controls)
{
    QByteArray block(Signature);
    for (TDialogResourceItemControl* control : Controls) {
        ATELIER_ASSERT(control != nullptr);
        block += char(ListStart);
        block += FormStream::WriteBinaryProperties(RecordOf(control));
    }
    block += char(ListEnd);
    return block;
}

QList<TDialogResourceItemControl*> ReadDialogControlsBlock(TDialogResourceItem* Dialog, const QByteArray& Block)
{
    ATELIER_ASSERT(Dialog != nullptr);
    QList<TDialogResourceItemControl*> added;
    if (Block.isEmpty()) return added;
    TResourceDialogItems* items = Dialog->Items();
    const std::vector<TControlRecord> records = TBlockReader(Block, MaxControls - items->Count()).Read();
    if (records.empty()) return added;

    const int before = items->Count();
    TUpdateGuard batch(items);
    try {
        for (const TControlRecord& record : records) {
            TDialogResourceItemControl* control = items->Add();
            added.append(control);
            Apply(control, record, int(added.size()));
        }
        TSymbolIndex symbols(Dialog);
        for (qsizetype i = 0; i < added.size(); ++i) BindSymbols(added[i], records[size_t(i)], symbols);
    } catch (...) {
        while (items->Count() > before) items->Delete(items->Count() - 1);
        throw;
    }
    return added;
}

void PlaceInsideDialog(TDialogResourceItem& Dialog, const QList<TDialogResourceItemControl*>& Controls)
{
    if (Controls.isEmpty()) return;
    // Dialog units, left and top signed as templates hold them.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (TDialogResourceItemControl* c : Controls) {
        left = std::min(left, int(int16_t(c->Left())));
        top = std::min(top, int(int16_t(c->Top())));
        right = std::max(right, int(int16_t(c->Left())) + int(c->Width()));
        bottom = std::max(bottom, int(int16_t(c->Top())) + int(c->Height()));
    }
    const int dx = std::max(0, std::min(left, int(Dialog.Width()) - (right - left))) - left;
    const int dy = std::max(0, std::min(top, int(Dialog.Height()) - (bottom - top))) - top;
    if (dx == 0 && dy == 0) return;
    for (TDialogResourceItemControl* c : Controls) {
        c->SetLeft(uint16_t(int(int16_t(c->Left())) + dx));
        c->SetTop(uint16_t(int(int16_t(c->Top())) + dy));
    }
}

void GiveNewControlID(TDialogResourceItem& Dialog, TDialogResourceItemControl* Added)
{
    if (TCustomResourceModule* module = Dialog.Module()) {
        // Numbered as the dialog's own controls are: past the highest of theirs that is no command a
        // button sends (IDOK's 1 and a label's -1 are below any control value).
        const QSet<int32_t> commands = module->IdentifierValuesInUse(ricCommand);
        QSet<int32_t> neighbours;
        TResourceDialogItems* items = Dialog.Items();
        for (int i = 0; i < items->Count(); ++i)
            if (TDialogResourceItemControl* c = items->Items(i); c != Added && c->IDValue() < 0xFFFF && !commands.contains(c->IDValue()))
                neighbours.insert(c->IDValue());
        module->GiveNewResourceID(ricControl, Added->ID(), &neighbours);
        return;
    }
    int highest = 999;
    TResourceDialogItems* items = Dialog.Items();
    for (int i = 0; i < items->Count(); ++i)
        if (TDialogResourceItemControl* c = items->Items(i); c != Added && c->IDValue() < 0xFFFF)
            highest = std::max(highest, int(c->IDValue()));
    Added->ID()->SetOrdinalValue(uint16_t(std::min(highest + 1, 0xFFFE)));
}

void NameNewControlID(TDialogResourceItem& Dialog, TDialogResourceItemControl* Added, const QString& Kind)
{
    TCustomResourceModule* module = Dialog.Module();
    if (!module || !NewElementNamesHeader(*module, &Dialog)) return;
    // The project's own names tell the prefix, not the system's (IDOK, IDC_STATIC).
    QStringList names;
    TResourceDialogItems* items = Dialog.Items();
    for (int i = 0; i < items->Count(); ++i)
        if (const TResourceSymbol* symbol = items->Items(i)->ID()->Symbol();
            items->Items(i) != Added && symbol && !symbol->ReadOnly() && !module->IsMadeSymbol(symbol))
            names << symbol->Symbol();
    NameNewElementValue(*module, *Added->ID(), SymbolNamePrefix(names, QStringLiteral("IDC_")) + SymbolNameWord(Kind));
}

void SeparateFromOriginals(TDialogResourceItem& Dialog, const QList<TDialogResourceItemControl*>& Pasted)
{
    if (Pasted.isEmpty()) return;
    const QSet<TDialogResourceItemControl*> pasted(Pasted.cbegin(), Pasted.cend());
    QSet<uint16_t> ids;
    // A place as one key: left, top, width and height, 16 bits each.
    const auto place = [](int Left, int Top, int Width, int Height) {
        return (quint64(uint16_t(Left)) << 48) | (quint64(uint16_t(Top)) << 32) | (quint64(uint16_t(Width)) << 16) |
               quint64(uint16_t(Height));
    };
    QSet<quint64> places;
    TResourceDialogItems* items = Dialog.Items();
    for (int i = 0; i < items->Count(); ++i)
        if (TDialogResourceItemControl* c = items->Items(i); !pasted.contains(c)) {
            ids.insert(c->IDValue());
            places.insert(place(c->Left(), c->Top(), c->Width(), c->Height()));
        }
    // A dialog has one default button: a pasted default push button (split button, command link) beside
    // one the dialog holds, or beside another pasted one, becomes the plain kind of its button.
    const auto isDefault = [](const TDialogResourceItemControl* c) {
        const uint32_t kind = c->Style() & 0x0F;
        return c->ControlClass() == ccButton && (kind == 0x01 || kind == 0x0D || kind == 0x0F);
    };
    bool hasDefault = false;
    for (int i = 0; i < items->Count() && !hasDefault; ++i)
        hasDefault = !pasted.contains(items->Items(i)) && isDefault(items->Items(i));
    for (TDialogResourceItemControl* c : Pasted)
        if (isDefault(c)) {
            if (hasDefault) c->SetStyle(c->Style() & ~uint32_t(0x01));
            hasDefault = true;
        }
    // In block order: the second of two pasted controls of one ID gets a new one too. No ID (0) and the
    // ID of any label (-1) are shared by design.
    for (TDialogResourceItemControl* c : Pasted) {
        const uint16_t id = c->IDValue();
        if (id != 0 && id != 0xFFFF && ids.contains(id)) GiveNewControlID(Dialog, c);
        ids.insert(c->IDValue());
    }
    // A copy that would lie exactly on a control (its original, or a copy pasted before) moves down and to
    // the right until none does, so it is seen and can be picked; kept inside the dialog as
    // PlaceInsideDialog keeps it, and up and to the left where the dialog's edge stops it.
    int left = INT_MAX, top = INT_MAX, right = INT_MIN, bottom = INT_MIN;
    for (TDialogResourceItemControl* c : Pasted) {
        left = std::min(left, int(int16_t(c->Left())));
        top = std::min(top, int(int16_t(c->Top())));
        right = std::max(right, int(int16_t(c->Left())) + int(c->Width()));
        bottom = std::max(bottom, int(int16_t(c->Top())) + int(c->Height()));
    }
    const auto inside = [&](int Delta, int From, int Size, int Extent) {
        const int at = From + Delta;
        return std::max(0, std::min(at, Extent - Size)) - From;
    };
    const auto coversOne = [&](int dx, int dy) {
        for (TDialogResourceItemControl* c : Pasted)
            if (places.contains(place(int16_t(c->Left()) + dx, int16_t(c->Top()) + dy, c->Width(), c->Height())))
                return true;
        return false;
    };
    if (!coversOne(0, 0)) return;
    int dx = 0, dy = 0;
    bool found = false;
    for (int direction : {1, -1})
        for (int step = 1; step <= 64 && !found; ++step) {
            dx = inside(direction * step * PasteOffset, left, right - left, int(Dialog.Width()));
            dy = inside(direction * step * PasteOffset, top, bottom - top, int(Dialog.Height()));
            found = !coversOne(dx, dy);
        }
    if (!found) {
        dx = PasteOffset;
        dy = PasteOffset;
    }
    for (TDialogResourceItemControl* c : Pasted) {
        c->SetLeft(uint16_t(int(int16_t(c->Left())) + dx));
        c->SetTop(uint16_t(int(int16_t(c->Top())) + dy));
    }
}
