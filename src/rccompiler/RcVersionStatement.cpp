// VERSIONINFO: the fixed file information and the tree of BLOCK and VALUE entries.
//
// Values recorded for a script writer (TParser::AddValue): "fileversion" and "productversion" (the numbers
// after the keyword) with "fileversion.0".."fileversion.3" for each number (the tokens its part consumed:
// for `FILEVERSION VERSION_WORDS` each is the one token of the macro's expansion, whose definition place
// is that number in the #define); "fileflagsmask", "fileflags", "fileos", "filetype", "filesubtype" (the
// expression, of the branch the preprocessor kept); "block" (a BLOCK's name, element = the block's index in
// the order blocks are written); per VALUE, element = its index in the order VALUEs are written: "value"
// (the VALUE keyword to its last token), "value.key", "value.data" (every data token: strings and numbers
// with the commas between them) and "value.item" for each item of the data (a string: its adjacent
// literals, `VERSION_STR "\0"`; a number: its expression) with element = VersionItemElement(value, item).
#include "RcStatements.h"

#include <vector>

namespace rc {

namespace {

constexpr uint32_t VS_FFI_SIGNATURE = 0xFEEF04BD;
constexpr uint32_t VS_FFI_STRUCVERSION = 0x00010000;
// Blocks nest a few levels; a script nested deeper is refused rather than recursed into.
constexpr int MaxBlockDepth = 64;

// One node of the tree: a BLOCK (children, no value) or a VALUE (text or binary).
struct TVersionNode {
    QString Key;
    bool Text = true;
    QByteArray Value;
    uint16_t ValueLength = 0; // characters of a text value, bytes of a binary one
    std::vector<TVersionNode> Children;
};

// A node's length runs from its header to the end of its value or of its last child, without the
// padding after them; its value and each child start on a DWORD counted from the resource's start.
// False when a length does not fit its 16 bits.
bool AppendNode(TDataBuilder& B, const TVersionNode& Node)
{
    B.AlignTo4();
    const qsizetype start = B.Size();
    B.Word(0);
    B.Word(Node.ValueLength);
    B.Word(Node.Text ? 1 : 0);
    B.String16(Node.Key);
    B.AlignTo4();
    B.Bytes(Node.Value);
    for (const TVersionNode& child : Node.Children)
        if (!AppendNode(B, child)) return false;
    const qsizetype length = B.Size() - start;
    if (length > 0xFFFF) return false;
    B.PatchWord(start, static_cast<uint16_t>(length));
    return true;
}

class TVersionCompiler {
public:
    TVersionCompiler(TParser& Parser, TResourceStatement& Statement) : P(Parser), S(Statement) {}

    void Run()
    {
        TVersionNode root;
        root.Key = QStringLiteral("VS_VERSION_INFO");
        root.Text = false;
        FixedInfo();
        TDataBuilder fixed;
        for (uint32_t field : {VS_FFI_SIGNATURE, VS_FFI_STRUCVERSION, FFileVersion[0], FFileVersion[1],
                               FProductVersion[0], FProductVersion[1], FFlagsMask, FFlags, FOS, FType, FSubType,
                               0u, 0u})
            fixed.DWord(field);
        root.Value = fixed.Data();
        root.ValueLength = static_cast<uint16_t>(root.Value.size());
        const TToken& at = P.Peek();
        Children(root, 0);
        TDataBuilder b;
        if (!AppendNode(b, root)) P.Fatal(at, rcErrValue, QStringLiteral("version information longer than 65535 bytes"));
        P.Emit(S, b.Data());
    }

private:
    // FILEVERSION a, b, c, d: two DWORDs of two WORDs each, missing parts 0.
    void Version(uint32_t* Into, const QString& Field)
    {
        const size_t whole = P.Mark();
        uint16_t parts[4] = {0, 0, 0, 0};
        size_t at = P.Mark();
        parts[0] = Part();
        P.AddValue(Field + QStringLiteral(".0"), -1, at);
        for (int i = 1; i < 4; ++i) {
            if (!P.SkipComma() && !P.AtExpression()) break;
            at = P.Mark();
            parts[i] = Part();
            P.AddValue(Field + QStringLiteral(".") + QString::number(i), -1, at);
        }
        P.AddValue(Field, -1, whole);
        Into[0] = (uint32_t(parts[0]) << 16) | parts[1];
        Into[1] = (uint32_t(parts[2]) << 16) | parts[3];
    }

    // One part of a version: an expression, or a number with a fraction ("4809.0"), which the Windows
    // compiler reads as its whole part.
    uint16_t Part()
    {
        const TToken& t = P.Peek();
        const qsizetype dot = t.Kind == TTokenKind::Number ? t.Text.indexOf(u'.') : -1;
        if (dot > 0) {
            bool whole = false;
            const uint value = t.Text.left(dot).toUInt(&whole, 10);
            bool fraction = dot + 1 == t.Text.size();
            if (!fraction) t.Text.mid(dot + 1).toUInt(&fraction, 10);
            if (!whole || !fraction)
                P.Fatal(t, rcErrNumber, QStringLiteral("invalid version number %1").arg(Describe(t)));
            P.Next();
            return static_cast<uint16_t>(value);
        }
        return P.WordExpression();
    }

    void FixedInfo()
    {
        for (;;) {
            if (P.CommonOption(S)) continue;
            if (P.AcceptKeyword(u"FILEVERSION")) Version(FFileVersion, QStringLiteral("fileversion"));
            else if (P.AcceptKeyword(u"PRODUCTVERSION")) Version(FProductVersion, QStringLiteral("productversion"));
            else if (P.AcceptKeyword(u"FILEFLAGSMASK")) FFlagsMask = Field(QStringLiteral("fileflagsmask"));
            else if (P.AcceptKeyword(u"FILEFLAGS")) FFlags = Field(QStringLiteral("fileflags"));
            else if (P.AcceptKeyword(u"FILEOS")) FOS = Field(QStringLiteral("fileos"));
            else if (P.AcceptKeyword(u"FILETYPE")) FType = Field(QStringLiteral("filetype"));
            else if (P.AcceptKeyword(u"FILESUBTYPE")) FSubType = Field(QStringLiteral("filesubtype"));
            else break;
        }
    }

    uint32_t Field(const QString& Name)
    {
        const size_t at = P.Mark();
        const uint32_t value = P.Expression().Value;
        P.AddValue(Name, -1, at);
        return value;
    }

    // BEGIN { BLOCK "key" children | VALUE "key", values } END
    void Children(TVersionNode& Parent, int Depth)
    {
        if (Depth > MaxBlockDepth) P.Fatal(rcErrSyntax, QStringLiteral("version blocks nested too deeply"));
        P.ExpectBegin();
        while (!P.AtBlockEnd()) {
            TVersionNode node;
            const size_t start = P.Mark();
            if (P.AcceptKeyword(u"BLOCK")) {
                const size_t key = P.Mark();
                node.Key = P.Text();
                P.AddValue(QStringLiteral("block"), FBlocks++, key);
                Children(node, Depth + 1);
            } else if (P.AcceptKeyword(u"VALUE")) {
                const int index = FValues++;
                const size_t key = P.Mark();
                node.Key = P.Text();
                P.AddValue(QStringLiteral("value.key"), index, key);
                Values(node, index);
                P.AddValue(QStringLiteral("value"), index, start);
            } else {
                P.Unexpected(QStringLiteral("BLOCK, VALUE or END"));
            }
            Parent.Children.push_back(std::move(node));
        }
        P.ExpectEnd();
    }

    // Strings, each up to its first NUL and with its terminator (literals without a comma between them make
    // one string), counted
    // in characters; or numbers, WORDs (DWORDs with L),
    // counted in bytes. Not both.
    void Values(TVersionNode& Node, int Index)
    {
        TDataBuilder b;
        bool strings = false;
        bool numbers = false;
        // The comma after the key is no part of the data.
        P.SkipComma();
        const size_t data = P.Mark();
        int items = 0;
        while (P.SkipComma() || P.AtString() || P.AtExpression()) {
            const TToken& at = P.Peek();
            const size_t item = P.Mark();
            if (P.AtString()) {
                strings = true;
                // "text" "more": one string.
                QString text = P.Text();
                while (P.AtString()) text += P.Text();
                // A value is a C string: it ends at its first NUL, as the peers read it ("\0" is empty).
                if (const qsizetype nul = text.indexOf(QChar(0)); nul >= 0) text.truncate(nul);
                b.String16(text);
            } else {
                numbers = true;
                const TExpression e = P.Expression();
                if (e.IsLong)
                    b.DWord(e.Value);
                else
                    b.Word(e.Word());
            }
            P.AddValue(QStringLiteral("value.item"), VersionItemElement(Index, items++), item);
            if (strings && numbers)
                P.Fatal(at, rcErrValue, QStringLiteral("VALUE \"%1\" holds both strings and numbers").arg(Node.Key));
        }
        P.AddValue(QStringLiteral("value.data"), Index, data);
        Node.Value = b.Data();
        Node.Text = !numbers;
        const qsizetype length = numbers ? b.Size() : b.Size() / 2;
        if (length > 0xFFFF) P.Fatal(rcErrValue, QStringLiteral("VALUE \"%1\" is too long").arg(Node.Key));
        Node.ValueLength = static_cast<uint16_t>(length);
    }

    TParser& P;
    TResourceStatement& S;
    uint32_t FFileVersion[2] = {0, 0};
    uint32_t FProductVersion[2] = {0, 0};
    uint32_t FFlagsMask = 0;
    uint32_t FFlags = 0;
    uint32_t FOS = 0;
    uint32_t FType = 0;
    uint32_t FSubType = 0;
    int FBlocks = 0;
    int FValues = 0;
};

} // namespace

void CompileVersionInfo(TParser& Parser, TResourceStatement& Statement) { TVersionCompiler(Parser, Statement).Run(); }

} // namespace rc
