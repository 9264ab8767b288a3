#include "koResourceModuleRCDialogWriter.h"

#include "kinds/koResourceItemDialog.h"
#include "kinds/rcwriter/RcNumbers.h"
#include "model/koResources.h"
#include "platform/Format.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

using rctokens::SpellNumber;

namespace {
const uint32_t WS_DLGFRAME = 0x00400000;
const uint32_t WS_BORDER = 0x00800000;

// Compilers read coordinates as signed 16-bit numbers (one refuses 65526).
QString Coordinate(uint16_t Value) { return rctokens::SpellNumber(Value, rctokens::CoordinateForm()); }
QString Flags(uint32_t Value) { return rctokens::SpellNumber(Value, rctokens::FlagsForm()); }

const uint32_t WS_TABSTOP = 0x00010000;
const uint32_t WS_GROUP = 0x00020000;
const uint32_t LBS_NOTIFY = 0x0001;
const uint32_t BS_TYPEMASK = 0x000F;

// A classic control statement (TRCShorthand) gives the class ordinal, WS_CHILD, WS_VISIBLE and its own
// type bits; with a style given, the style is added to those, and some compilers add more bits
// (Implied), which a NOT piece takes out where the control lacks them. Without a style the compilers
// agree on the style only where Agreed. A keyword of a static or a button stands for one type of its
// class: a control of another type is a CONTROL line, whatever a compiler would make of it.
bool GivesStyle(const TRCShorthand& Statement, uint32_t Style)
{
    return Statement.Agreed && Style == (WS_CHILD | WS_VISIBLE | Statement.Style);
}

// The statement that compiles to the control exactly, or null for a CONTROL line: creation data, a
// text where the statement takes none, and classes without a statement.
const TRCShorthand* ClassicStatement(TDialogResourceItemControl* Control)
{
    if (!Control->Extra().isEmpty() || Control->ControlClass() == ccCustom) return nullptr;
    const uint32_t style = Control->Style();
    const bool noText = Control->Text().isEmpty() && !Control->TextID()->Symbol();
    const uint16_t ordinal = ControlClassOrdinal(Control->ControlClass());
    const auto fits = [&](const TRCShorthand& Statement) {
        return Statement.Class == ordinal && Statement.Portable && (Statement.HasText || noText);
    };
    // The statement the control was read from, while its style is the one read: an ICON line keeps its
    // size (windres drops it, the other compilers keep it) and each compiler makes what it made before.
    const QString read = Control->StatementKeyword();
    if (!read.isEmpty())
        for (const TRCShorthand& statement : RCShorthands())
            if (fits(statement) && read == QStringView(statement.Keyword)) return &statement;
    const uint32_t typeMask = Control->ControlClass() == ccStatic ? SS_TYPEMASK : Control->ControlClass() == ccButton ? BS_TYPEMASK : 0;
    for (const TRCShorthand& statement : RCShorthands()) {
        if (!fits(statement) || (style & typeMask) != (statement.Style & typeMask)) continue;
        // One compiler drops the size of an ICON line, and upper-cases a named image.
        if (QStringView(statement.Keyword) == u"ICON" &&
            !(Control->Width() == 0 && Control->Height() == 0 && IsOrdinalResourceIdent(Control->Text())))
            return nullptr;
        return &statement;
    }
    return nullptr;
}

// The RC name of a bit that a statement implies.
const char* ImpliedBitName(uint32_t Bit)
{
    switch (Bit) {
    case WS_TABSTOP:
        return "WS_TABSTOP";
    case WS_GROUP:
        return "WS_GROUP";
    case WS_BORDER:
        return "WS_BORDER";
    case LBS_NOTIFY:
        return "LBS_NOTIFY";
    default:
        return nullptr;
    }
}

// A style text without what the statement gives by itself: WS_CHILD, WS_VISIBLE and a classic
// statement's type ("0" where nothing else is left).
QString WithoutStatementBits(const QString& Style, const TRCShorthand* Statement, bool Symbolic)
{
    if (!Symbolic) return Style;
    QStringList pieces = Style.split(QStringLiteral(" | "));
    pieces.removeAll(QStringLiteral("WS_CHILD"));
    pieces.removeAll(QStringLiteral("WS_VISIBLE"));
    if (Statement && Statement->TypeName) pieces.removeAll(QString::fromLatin1(Statement->TypeName));
    pieces.removeAll(QStringLiteral("0"));
    return pieces.isEmpty() ? QStringLiteral("0") : pieces.join(QStringLiteral(" | "));
}
} // namespace

bool WritesStandardDialog(TDialogResourceItem* Dialog)
{
    return Dialog && !Dialog->WritesExtended();
}

bool TRCItemDialogWriter::Handles(TCustomResourceItem* Item) { return qobject_cast<TDialogResourceItem*>(Item) != nullptr; }

QString TRCItemDialogWriter::GetItemType(TCustomResourceItem* Item)
{
    if (WritesStandardDialog(qobject_cast<TDialogResourceItem*>(Item))) return QStringLiteral("DIALOG");
    return TCustomRCItemWriter::GetItemType(Item);
}

void TRCItemDialogWriter::SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool)
{
    auto* dialog = qobject_cast<TDialogResourceItem*>(Item);
    ATELIER_ASSERT(dialog != nullptr);
    WriteHead(Encoder, dialog);
    WriteControls(Encoder, dialog, 0, dialog->Items()->Count());
    WriteTail(Encoder);
}

void TRCItemDialogWriter::WriteHead(TRCEncoder& Encoder, TDialogResourceItem* Dialog)
{
    const bool standard = WritesStandardDialog(Dialog);
    // A negative x right after the keyword is a syntax error to one compiler; in parentheses it is
    // the same number to all.
    QString left = Coordinate(Dialog->Left());
    if (left.startsWith(QLatin1Char('-'))) left = QLatin1Char('(') + left + QLatin1Char(')');
    QString suffix = QLatin1Char(' ') + QStringList{left, Coordinate(Dialog->Top()), SpellNumber(Dialog->Width()),
                                                   SpellNumber(Dialog->Height())}.join(QStringLiteral(", "));
    if (Dialog->HelpID() != 0) suffix += QStringLiteral(", ") + SpellNumber(Dialog->HelpID());
    // The statement takes no file name, so the header is written without one.
    WriteLine(Encoder, GetItemName(Dialog) + QLatin1Char(' ') + GetItemType(Dialog) + suffix, false);
    {
        BeginBlock(nullptr);
        TFinally level([this] { EndBlock(nullptr); });
        WriteOptionalStatements(Encoder, Dialog);
        WriteDialogStatements(Encoder, Dialog, standard);
    }
    BeginBlock(&Encoder);
}

void TRCItemDialogWriter::WriteControls(TRCEncoder& Encoder, TDialogResourceItem* Dialog, int First, int Last)
{
    for (int i = First; i < Last; ++i) WriteControl(Encoder, Dialog->Items()->Items(i));
}

void TRCItemDialogWriter::WriteTail(TRCEncoder& Encoder)
{
    EndBlock(&Encoder);
    WriteLine(Encoder, QString(), false);
}

void TRCItemDialogWriter::WriteDialogStatements(TRCEncoder& Encoder, TDialogResourceItem* Dialog, bool Standard)
{
    if (!Dialog->Caption().isEmpty()) WriteLine(Encoder, QStringLiteral("CAPTION ") + Encoder.Escape(Dialog->Caption(), true));
    const QString& dialogClass = Dialog->DialogClass();
    if (IsOrdinalResourceIdent(dialogClass))
        WriteLine(Encoder, QStringLiteral("CLASS ") + SpellNumber(ResourceIdentOrdinal(dialogClass)));
    else if (!dialogClass.isEmpty())
        WriteLine(Encoder, QStringLiteral("CLASS ") + Encoder.Escape(dialogClass, true));
    QString menu = Dialog->Menu()->Identifier();
    if (menu.isEmpty()) {
        const TResourceIdent value = Dialog->Menu()->IdentifierValue();
        if (IsOrdinalResourceIdent(value))
            menu = SpellNumber(ResourceIdentOrdinal(value));
        else if (!value.isEmpty())
            menu = RCNameText(value);
    }
    if (!menu.isEmpty()) WriteLine(Encoder, QStringLiteral("MENU ") + menu);
    // No extended style is what a statement without the line gives.
    if (Dialog->ExStyle() == 0) {
    } else if (FSymbolicValues)
        WriteLine(Encoder, QStringLiteral("EXSTYLE ") + WindowExStyleAsString(Dialog->ExStyle()) + QStringLiteral(" // ") + Flags(Dialog->ExStyle()));
    else
        WriteLine(Encoder, QStringLiteral("EXSTYLE ") + SpellNumber(Dialog->ExStyle()) + QStringLiteral(" // ") + Flags(Dialog->ExStyle()));
    WriteLine(Encoder, QStringLiteral("STYLE ") + DialogStyleText(Dialog) + QStringLiteral(" // ") + Flags(Dialog->Style()));
    // Font data is in the template exactly when DS_SETFONT is set, and a FONT line sets it: the two go
    // together. Compilers take a missing character set for 1.
    if (Dialog->Style() & DS_SETFONT) {
        TDialogFont* font = Dialog->Font();
        QString line = QStringLiteral("FONT ") + SpellNumber(font->Size()) + QStringLiteral(", ") + Encoder.Escape(font->Name(), true);
        // A standard template holds the size and the name only.
        if (!Standard && (font->Charset() != 1 || font->Weight() != 0 || font->IsItalic()))
            for (const uint32_t field : {uint32_t(font->Weight()), font->IsItalic() ? 1u : 0u, uint32_t(font->Charset())})
                line += QStringLiteral(", ") + SpellNumber(field);
        WriteLine(Encoder, line);
    }
}

// CAPTION makes compilers add WS_CAPTION (WS_BORDER and WS_DLGFRAME) to the style; a NOT piece for each
// bit the dialog lacks takes it out again.
QString TRCItemDialogWriter::DialogStyleText(TDialogResourceItem* Dialog) const
{
    const uint32_t style = Dialog->Style();
    if (!FSymbolicValues) {
        QString text = SpellNumber(style);
        if (!Dialog->Caption().isEmpty())
            for (uint32_t bit : {WS_DLGFRAME, WS_BORDER})
                if (!(style & bit)) text += QStringLiteral(" | NOT ") + Flags(bit);
        return text;
    }
    QStringList pieces = Dialog->WindowStyleAsString().split(QStringLiteral(" | "));
    const QString dlgFrame = QStringLiteral("NOT WS_DLGFRAME");
    if (!(style & WS_DLGFRAME) && !pieces.contains(dlgFrame)) {
        // In bit order among the NOT pieces: after WS_SYSMENU, before WS_BORDER and WS_POPUP.
        qsizetype at = pieces.size();
        for (const char* later : {"NOT WS_BORDER", "NOT WS_POPUP"}) {
            const qsizetype index = pieces.indexOf(QString::fromLatin1(later));
            if (index >= 0) {
                at = index;
                break;
            }
        }
        pieces.insert(at, dlgFrame);
    }
    return pieces.join(QStringLiteral(" | "));
}

QString TRCItemDialogWriter::ControlStyleText(TDialogResourceItemControl* Control, uint32_t* Omit) const
{
    const uint32_t omit = Omit ? *Omit : 0;
    const uint32_t style = Control->Style();
    if (FSymbolicValues) {
        if (omit == 0) return Control->WindowStyleAsString();
        QStringList pieces = Control->WindowStyleAsString().split(QStringLiteral(" | "));
        uint32_t omitted = 0;
        for (uint32_t bit = 1; bit != 0; bit <<= 1)
            if ((omit & bit) && ImpliedBitName(bit) && pieces.removeOne(QString::fromLatin1(ImpliedBitName(bit)))) omitted |= bit;
        *Omit = omitted;
        return pieces.isEmpty() ? QStringLiteral("0") : pieces.join(QStringLiteral(" | "));
    }
    // Compilers give a CONTROL WS_VISIBLE and WS_CHILD unless told not to.
    QString text = Flags(style & ~omit);
    for (uint32_t bit : {WS_VISIBLE, WS_CHILD})
        if (!(style & bit)) text += QStringLiteral(" | NOT ") + Flags(bit);
    return text;
}

QString TRCItemDialogWriter::ExtendedFields(TDialogResourceItemControl* Control) const
{
    const uint32_t helpID = Control->HelpIDValue();
    if (Control->ExStyle() == 0 && helpID == 0) return QString();
    QString fields = QStringLiteral(", ") + (FSymbolicValues ? WindowExStyleAsString(Control->ExStyle())
                                                             : Flags(Control->ExStyle()));
    if (helpID != 0) fields += QStringLiteral(", ") + Control->HelpID()->ID();
    return fields;
}

void TRCItemDialogWriter::WriteControl(TRCEncoder& Encoder, TDialogResourceItemControl* Control)
{
    QString text = Control->TextID()->Identifier();
    if (text.isEmpty()) {
        if (IsOrdinalResourceIdent(Control->Text()))
            text = SpellNumber(ResourceIdentOrdinal(Control->Text()));
        else
            text = Encoder.Escape(Control->Text(), true);
    }
    const QString position = QStringList{Coordinate(Control->Left()), Coordinate(Control->Top()), SpellNumber(Control->Width()),
                                         SpellNumber(Control->Height())}.join(QStringLiteral(", "));
    QString line;
    // A class named by a string in a CONTROL line stays so: other compilers keep the string in the template.
    QString controlClass = Control->StatementClassName();
    if (controlClass.isEmpty() && FClassNameLike) controlClass = FClassNameLike(Control);
    const TRCShorthand* statement = controlClass.isEmpty() ? ClassicStatement(Control) : nullptr;
    if (statement) {
        // Bits the statement read gave without its style naming them are left to it again: windres does
        // not add them where a style is given, the other compilers do, so each reads what it read before.
        // Beside a script's own lines, a new control (or one whose style changed) leaves them to it as
        // people write it where every compiler adds them: its line has no style, or the statement keeps
        // them beside a style. Where a style is written (a hidden control's NOT WS_VISIBLE) on a statement
        // whose bits windres then drops, they are written.
        const bool besideNew = FStatementBitsLeftOut && Control->StatementKeyword().isEmpty();
        const bool newWithStyle = besideNew && statement->ImpliedDroppedWithStyle &&
                                  (!ExtendedFields(Control).isEmpty() || !GivesStyle(*statement, Control->Style()));
        uint32_t leftToStatement = newWithStyle ? 0 : (besideNew ? Control->Style() : Control->StatementStyleBits()) & statement->Implied;
        QString style = ControlStyleText(Control, &leftToStatement);
        if (FStatementBitsLeftOut) style = WithoutStatementBits(style, statement, FSymbolicValues);
        const uint32_t missing = statement->Implied & ~Control->Style();
        for (uint32_t bit = 1; bit != 0; bit <<= 1)
            if (missing & bit)
                style += QStringLiteral(" | NOT ") + (FSymbolicValues ? QString::fromLatin1(ImpliedBitName(bit)) : Flags(bit));
        // Only bits taken out: NOT alone, as a person writes it (every compiler starts from the statement's
        // style there too, where a lone 0 is read apart).
        if (style.startsWith(QLatin1String("0 | NOT "))) style.remove(0, 4);
        line = QString::fromUtf16(statement->Keyword) + QLatin1Char(' ');
        if (statement->HasText) line += text + QStringLiteral(", ");
        line += Control->ID()->ID() + QStringLiteral(", ") + position;
        const QString fields = ExtendedFields(Control);
        // The style is left out where every compiler gives the same one without it, and where the
        // statement read had none (each compiler then gives what it gave).
        const bool readWithoutStyle = Control->StatementKeyword() == QStringView(statement->Keyword) &&
                                      Control->StatementStyleBits() == Control->Style();
        if (!fields.isEmpty() || (!readWithoutStyle && (!GivesStyle(*statement, Control->Style()) ||
                                                        (leftToStatement != 0 && !besideNew))))
            line += QStringLiteral(", ") + style + fields;
    } else {
        QString className;
        // No compiler takes creation data but one that keeps a number as the class ordinal; for a text
        // where the classic statement takes none the quoted keyword is what every compiler reads (as a
        // class name).
        if (!controlClass.isEmpty())
            className = Encoder.Escape(controlClass, true);
        else if (Control->ControlClass() != ccCustom && !Control->Extra().isEmpty())
            className = SpellNumber(ControlClassOrdinal(Control->ControlClass()), rctokens::HexForm(4));
        else if (Control->ControlClass() != ccCustom) // the quoted keyword compilers know
            className = QLatin1Char('"') + ControlClassDisplayName(Control->ControlClass()).toLower() + QLatin1Char('"');
        else if (IsOrdinalResourceIdent(Control->ClassName()))
            className = SpellNumber(ResourceIdentOrdinal(Control->ClassName()));
        else
            className = Encoder.Escape(Control->ClassName(), true);
        QString style = ControlStyleText(Control);
        if (FStatementBitsLeftOut) style = WithoutStatementBits(style, nullptr, FSymbolicValues);
        line = Format(QStringLiteral("CONTROL %s, %s, %s, %s, "), {text, Control->ID()->ID(), className, style}) + position +
               ExtendedFields(Control);
    }
    WriteLine(Encoder, line);
    if (!Control->Extra().isEmpty()) {
        BeginBlock(&Encoder);
        TBytesStream data(Control->Extra());
        WriteData(Encoder, data);
        EndBlock(&Encoder);
    }
}

namespace {
// Collects the lines a writer writes; string literals are spelled by the caller.
class TLineCollector : public TRCEncoder {
public:
    explicit TLineCollector(const std::function<QString(const QString&)>& Literal) : TRCEncoder(Nothing()), FLiteral(Literal) {}
    QString Escape(const QString& S, bool Quote, bool ForceWide) override
    {
        return Quote ? FLiteral(S) : TRCEncoder::Escape(S, Quote, ForceWide);
    }
    void WriteItemStringData(TCustomResourceItem*) override {}
    void WriteString(const QString& S) override { FPending += S; }
    void WriteLine(const QString& S) override
    {
        Lines << FPending + S;
        FPending.clear();
    }
    QStringList Lines;

private:
    // Nothing is written to the stream: every line goes to Lines.
    static TMemoryStream& Nothing()
    {
        static TMemoryStream stream;
        return stream;
    }
    std::function<QString(const QString&)> FLiteral;
    QString FPending;
};
} // namespace

QStringList TRCItemDialogWriter::ControlLines(TDialogResourceItemControl* Control, const std::function<QString(const QString& Text)>& Literal)
{
    TLineCollector collector(Literal);
    const int level = FBlockLevel;
    FBlockLevel = 0;
    TFinally restore([this, level] { FBlockLevel = level; });
    WriteControl(collector, Control);
    return collector.Lines;
}

void koResourceModuleRCDialogWriter_Initialize() { TRCItemDialogWriter::ClassInfo()->Register(0); }

void koResourceModuleRCDialogWriter_Finalize() { TRCItemDialogWriter::ClassInfo()->Unregister(); }
