// DIALOG and DIALOGEX: the optional statements, the controls and the DLGTEMPLATE / DLGTEMPLATEEX they
// compile to.
#include "RcScriptConventions.h"
#include "RcStatements.h"

#include <vector>

namespace rc {

namespace {

constexpr uint32_t WS_POPUP = 0x80000000;
constexpr uint32_t WS_CHILD = 0x40000000;
constexpr uint32_t WS_VISIBLE = 0x10000000;
constexpr uint32_t WS_CAPTION = 0x00C00000;
constexpr uint32_t WS_BORDER = 0x00800000;
constexpr uint32_t WS_SYSMENU = 0x00080000;
constexpr uint32_t DS_SETFONT = 0x00000040;
constexpr uint32_t DefaultDialogStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;
constexpr uint8_t DefaultCharset = 1;

constexpr uint16_t ClassButton = 0x80;
constexpr uint16_t ClassEdit = 0x81;
constexpr uint16_t ClassStatic = 0x82;
constexpr uint16_t ClassListbox = 0x83;
constexpr uint16_t ClassScrollbar = 0x84;
constexpr uint16_t ClassCombobox = 0x85;

// The predefined window classes. Written as a keyword or as a string (any case), they compile to
// their ordinal, the form the templates of the program and of other compilers' output hold.
struct TClassKeyword {
    const char16_t* Name;
    uint16_t Ordinal;
};
const TClassKeyword ClassKeywords[] = {{u"BUTTON", ClassButton},       {u"EDIT", ClassEdit},
                                       {u"STATIC", ClassStatic},       {u"LISTBOX", ClassListbox},
                                       {u"SCROLLBAR", ClassScrollbar}, {u"COMBOBOX", ClassCombobox}};

const TClassKeyword* FindClass(QStringView Name)
{
    for (const TClassKeyword& k : ClassKeywords)
        if (Name.compare(QStringView(k.Name), Qt::CaseInsensitive) == 0) return &k;
    return nullptr;
}

const TRCShorthand* FindShorthand(const TToken& Token)
{
    if (Token.Kind != TTokenKind::Identifier) return nullptr;
    return FindRCShorthand(Token.Text);
}

struct TControl {
    uint32_t HelpID = 0;
    uint32_t ExStyle = 0;
    uint32_t Style = 0;
    uint16_t X = 0, Y = 0, CX = 0, CY = 0;
    uint32_t ID = 0;
    TNameOrdinal Class;
    TNameOrdinal Text = TNameOrdinal::FromName(QString());
    QByteArray Data;
    // The shorthand statement and the bits of Style only it gave (see TStatementStyleRecord).
    const TRCShorthand* Statement = nullptr;
    uint32_t StatementBits = 0;
    // A predefined class written as a string, as written.
    QString ClassString;
};

struct TDialog {
    bool Extended = false;
    uint32_t HelpID = 0;
    uint32_t ExStyle = 0;
    uint32_t Style = DefaultDialogStyle;
    uint16_t X = 0, Y = 0, CX = 0, CY = 0;
    TNameOrdinal Menu = TNameOrdinal::FromName(QString());
    TNameOrdinal Class = TNameOrdinal::FromName(QString());
    QString Caption;
    bool HasFont = false;
    uint16_t FontSize = 0;
    uint16_t FontWeight = 0;
    uint8_t FontItalic = 0;
    uint8_t FontCharset = DefaultCharset;
    QString FontFace;
    std::vector<TControl> Controls;
};

// Every control starts on a DWORD counted from the template's start; nothing pads the last one.
QByteArray BuildTemplate(const TDialog& D)
{
    TDataBuilder b;
    if (D.Extended) {
        b.Word(1);
        b.Word(0xFFFF);
        b.DWord(D.HelpID);
        b.DWord(D.ExStyle);
        b.DWord(D.Style);
    } else {
        b.DWord(D.Style);
        b.DWord(D.ExStyle);
    }
    b.Word(static_cast<uint16_t>(D.Controls.size()));
    for (uint16_t v : {D.X, D.Y, D.CX, D.CY}) b.Word(v);
    b.NameOrOrdinal(D.Menu);
    b.NameOrOrdinal(D.Class);
    b.String16(D.Caption);
    if (D.Style & DS_SETFONT) {
        b.Word(D.FontSize);
        if (D.Extended) {
            b.Word(D.FontWeight);
            b.Byte(D.FontItalic);
            b.Byte(D.FontCharset);
        }
        b.String16(D.FontFace);
    }
    for (const TControl& c : D.Controls) {
        b.AlignTo4();
        if (D.Extended) {
            b.DWord(c.HelpID);
            b.DWord(c.ExStyle);
            b.DWord(c.Style);
        } else {
            b.DWord(c.Style);
            b.DWord(c.ExStyle);
        }
        for (uint16_t v : {c.X, c.Y, c.CX, c.CY}) b.Word(v);
        if (D.Extended)
            b.DWord(c.ID);
        else
            b.Word(static_cast<uint16_t>(c.ID));
        b.NameOrOrdinal(c.Class);
        b.NameOrOrdinal(c.Text);
        b.Word(static_cast<uint16_t>(c.Data.size()));
        b.Bytes(c.Data);
    }
    return b.Data();
}

class TDialogCompiler {
public:
    TDialogCompiler(TParser& Parser, TResourceStatement& Statement, bool Extended)
        : P(Parser), S(Statement)
    {
        D.Extended = Extended;
    }

    void Run()
    {
        Keyword();
        Header();
        OptionalStatements();
        if (D.HasFont) D.Style |= DS_SETFONT;
        P.ExpectBegin();
        while (!P.AtBlockEnd()) {
            Control();
        }
        P.ExpectEnd();
        P.Emit(S, BuildTemplate(D));
        const TResource& emitted = P.Result().Resources.back();
        for (size_t i = 0; i < D.Controls.size(); ++i) {
            const TControl& c = D.Controls[i];
            if (c.Statement)
                P.Result().StatementStyles.push_back(TStatementStyleRecord{emitted.Name, emitted.Language, static_cast<uint16_t>(i),
                                                                           c.StatementBits, QString::fromUtf16(c.Statement->Keyword), {}});
            else if (!c.ClassString.isEmpty())
                P.Result().StatementStyles.push_back(TStatementStyleRecord{emitted.Name, emitted.Language, static_cast<uint16_t>(i), 0,
                                                                           QStringLiteral("CONTROL"), c.ClassString});
        }
    }

private:
    // A field that may follow: after a comma, or an expression written without one.
    bool MoreFields() { return P.SkipComma() || P.AtExpression(); }

    // A coordinate recorded as Field of Element.
    uint16_t Coordinate(const QString& Field, int Element)
    {
        const size_t m = P.Mark();
        const uint16_t v = P.WordExpression();
        P.AddValue(Field, Element, m);
        return v;
    }

    // The DIALOG / DIALOGEX word was consumed as the statement's type: its place is the "type" value's,
    // recorded again as "keyword" for a writer that changes one into the other.
    void Keyword()
    {
        if (P.Result().Statements.empty()) return;
        std::vector<TValuePlace>& values = P.Result().Statements.back().Values;
        for (size_t i = values.size(); i-- > 0;)
            if (values[i].Field == QLatin1String("type")) {
                TValuePlace keyword = values[i];
                keyword.Field = QStringLiteral("keyword");
                values.push_back(std::move(keyword));
                return;
            }
    }

    void Header()
    {
        D.X = Coordinate(QStringLiteral("x"), -1);
        P.SkipComma();
        D.Y = Coordinate(QStringLiteral("y"), -1);
        P.SkipComma();
        D.CX = Coordinate(QStringLiteral("cx"), -1);
        P.SkipComma();
        D.CY = Coordinate(QStringLiteral("cy"), -1);
        if (D.Extended && MoreFields()) {
            const size_t m = P.Mark();
            D.HelpID = P.Expression().Value;
            P.AddValue(QStringLiteral("helpid"), -1, m);
        }
    }

    void OptionalStatements()
    {
        // STYLE and CAPTION build the style from nothing; NOT takes bits out of what is there so far,
        // WS_CAPTION from CAPTION included. Without STYLE the default style stays, with WS_CAPTION
        // when there is a caption.
        uint32_t built = 0;
        for (;;) {
            if (P.CommonOption(S)) continue;
            if (P.AcceptKeyword(u"STYLE")) {
                const size_t m = P.Mark();
                built = P.Expression().Apply(built);
                P.AddValue(QStringLiteral("style"), -1, m);
                D.Style = built;
            } else if (P.AcceptKeyword(u"EXSTYLE")) {
                const size_t m = P.Mark();
                D.ExStyle = P.Expression().Apply(D.ExStyle);
                P.AddValue(QStringLiteral("exstyle"), -1, m);
            } else if (P.AcceptKeyword(u"CAPTION")) {
                const size_t m = P.Mark();
                // Adjacent literals are one caption, as windres reads `CAPTION "About " APP_TITLE`.
                D.Caption = P.JoinedText();
                P.AddValue(QStringLiteral("caption"), -1, m);
                built |= WS_CAPTION;
                D.Style |= WS_CAPTION;
            } else if (P.AcceptKeyword(u"CLASS")) {
                const size_t m = P.Mark();
                D.Class = P.AtString() ? TNameOrdinal::FromName(P.Text()) : TNameOrdinal::FromOrdinal(P.WordExpression());
                P.AddValue(QStringLiteral("class"), -1, m);
            } else if (P.AcceptKeyword(u"MENU")) {
                const size_t m = P.Mark();
                D.Menu = P.NameOrOrdinal();
                P.AddValue(QStringLiteral("menu"), -1, m);
                D.Menu.Macro.clear();
            } else if (P.AcceptKeyword(u"FONT")) {
                Font();
            } else {
                break;
            }
        }
    }

    // FONT size, face [, weight, italic, charset]: the last three only go into DLGTEMPLATEEX.
    void Font()
    {
        D.HasFont = true;
        D.FontSize = Coordinate(QStringLiteral("font.size"), -1);
        P.SkipComma();
        size_t m = P.Mark();
        D.FontFace = P.Text();
        P.AddValue(QStringLiteral("font.face"), -1, m);
        if (!MoreFields()) return;
        D.FontWeight = Coordinate(QStringLiteral("font.weight"), -1);
        if (!MoreFields()) return;
        m = P.Mark();
        D.FontItalic = static_cast<uint8_t>(P.Expression().Value);
        P.AddValue(QStringLiteral("font.italic"), -1, m);
        if (!MoreFields()) return;
        m = P.Mark();
        D.FontCharset = static_cast<uint8_t>(P.Expression().Value);
        P.AddValue(QStringLiteral("font.charset"), -1, m);
    }

    // The index of the control being read: the Element of its values.
    int Index() const { return static_cast<int>(D.Controls.size()); }

    // A control's text: a string, or a number (an ordinal: the image of an icon or bitmap).
    TNameOrdinal ControlText()
    {
        const size_t m = P.Mark();
        const TNameOrdinal text = P.AtString() ? TNameOrdinal::FromName(P.JoinedText()) : TNameOrdinal::FromOrdinal(P.WordExpression());
        P.AddValue(QStringLiteral("control.text"), Index(), m);
        return text;
    }

    // A predefined class written as a string is kept in String as written.
    TNameOrdinal ControlClass(QString& String)
    {
        const TToken& t = P.Peek();
        if (P.AtString()) {
            const QString name = P.Text();
            if (const TClassKeyword* k = FindClass(name)) {
                String = name;
                return TNameOrdinal::FromOrdinal(k->Ordinal);
            }
            return TNameOrdinal::FromName(name);
        }
        if (t.Kind == TTokenKind::Identifier) {
            if (const TClassKeyword* k = FindClass(t.Text)) {
                P.Next();
                return TNameOrdinal::FromOrdinal(k->Ordinal);
            }
            P.Unexpected(QStringLiteral("a control class"));
        }
        return TNameOrdinal::FromOrdinal(P.WordExpression());
    }

    void ControlId(TControl& C)
    {
        // The whole value: a DIALOG that turns out to need DLGTEMPLATEEX keeps -1 as 0xFFFFFFFF.
        const size_t m = P.Mark();
        const TExpression id = P.Expression();
        P.AddValue(QStringLiteral("control.id"), Index(), m);
        C.ID = id.Value;
        S.AddChild(id);
    }

    void Position(TControl& C, bool SizeOptional)
    {
        C.X = Coordinate(QStringLiteral("control.x"), Index());
        P.SkipComma();
        C.Y = Coordinate(QStringLiteral("control.y"), Index());
        if (SizeOptional && !MoreFields()) return;
        if (!SizeOptional) P.SkipComma();
        C.CX = Coordinate(QStringLiteral("control.cx"), Index());
        P.SkipComma();
        C.CY = Coordinate(QStringLiteral("control.cy"), Index());
    }

    // [, exstyle [, help ID]] after the style: the help ID only in DIALOGEX.
    void Trailer(TControl& C)
    {
        if (!MoreFields()) return;
        size_t m = P.Mark();
        C.ExStyle = P.Expression().Apply(0);
        P.AddValue(QStringLiteral("control.exstyle"), Index(), m);
        if (!D.Extended || !MoreFields()) return;
        m = P.Mark();
        C.HelpID = P.Expression().Value;
        P.AddValue(QStringLiteral("control.helpid"), Index(), m);
    }

    void Control()
    {
        const TToken& keyword = P.Peek();
        const size_t start = P.Mark();
        TControl c;
        if (P.AcceptKeyword(u"CONTROL")) {
            P.AddValue(QStringLiteral("control.keyword"), Index(), start);
            c.Text = ControlText();
            P.SkipComma();
            ControlId(c);
            P.SkipComma();
            size_t m = P.Mark();
            c.Class = ControlClass(c.ClassString);
            P.AddValue(QStringLiteral("control.class"), Index(), m);
            P.SkipComma();
            m = P.Mark();
            c.Style = P.Expression().Apply(WS_CHILD | WS_VISIBLE);
            P.AddValue(QStringLiteral("control.style"), Index(), m);
            P.SkipComma();
            Position(c, false);
            Trailer(c);
        } else if (const TRCShorthand* s = FindShorthand(keyword)) {
            P.Next();
            P.AddValue(QStringLiteral("control.keyword"), Index(), start);
            c.Statement = s;
            c.Class = TNameOrdinal::FromOrdinal(s->Class);
            if (s->HasText) {
                c.Text = ControlText();
                P.SkipComma();
            }
            ControlId(c);
            P.SkipComma();
            // An icon's size may be left out.
            const bool icon = keyword.IsKeyword(u"ICON");
            Position(c, icon);
            c.Style = WS_CHILD | WS_VISIBLE | s->Style;
            if (MoreFields()) {
                const size_t m = P.Mark();
                const TExpression style = P.Expression();
                P.AddValue(QStringLiteral("control.style"), Index(), m);
                c.Style = style.Apply(c.Style);
                c.StatementBits = s->Style & c.Style & ~style.Value;
                Trailer(c);
            } else {
                // Every bit came from the statement: written again, it is written without a style.
                c.StatementBits = c.Style;
            }
        } else {
            P.Unexpected(QStringLiteral("a control"));
        }
        if (P.IsBegin()) {
            const size_t m = P.Mark();
            ControlData(c, keyword);
            P.AddValue(QStringLiteral("control.data"), Index(), m);
        }
        P.AddValue(QStringLiteral("control"), Index(), start);
        if (D.Controls.size() >= 0xFFFF) P.Fatal(keyword, rcErrValue, QStringLiteral("too many controls"));
        D.Controls.push_back(std::move(c));
    }

    // BEGIN ... END after a control. Only the extended template has room for it.
    void ControlData(TControl& C, const TToken& At)
    {
        if (!D.Extended) {
            P.Warning(At, rcErrSyntax, QStringLiteral("control data needs DIALOGEX; the dialog is written as DIALOGEX"));
            D.Extended = true;
        }
        C.Data = DataBlock(P);
        if (C.Data.size() > 0xFFFF) P.Fatal(At, rcErrValue, QStringLiteral("control data longer than 65535 bytes"));
    }

    TParser& P;
    TResourceStatement& S;
    TDialog D;
};

} // namespace

void CompileDialog(TParser& Parser, TResourceStatement& Statement, bool Extended)
{
    TDialogCompiler(Parser, Statement, Extended).Run();
}

} // namespace rc
