/*
 * Serializes the symbol information kept beside the compiled resources: a file map, a symbol map
 * and statement styles, each built as a flat TDataBuilder stream. AddSymbolResources appends them
 * as HWB resources named 200 to 203, with language 0. Symbol map strings are converted with the
 * RCAnsiCodePage setting in force when they are written.
 */
#include "RcSymbolData.h"

#include "RcScriptConventions.h"
#include "../platform/CodePages.h"

#include <algorithm>

namespace rc {

namespace {

void AnsiZ(TDataBuilder& Out, const QString& Text)
{
    // A zero byte written after the bytes ends the string, so text with an embedded NUL, such as
    // "ab\0c", is written as "ab" and one zero byte.
    QByteArray bytes = UnicodeToCodePage(Text, RCAnsiCodePage());
    // An ANSI string ends at its first zero.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    Out.Bytes(bytes);
    Out.Byte(0);
}

// EndId is paired with "$" to close each child list and the whole map.
const uint16_t EndId = 0xFFFF;

} // namespace

QByteArray FileMapData(const std::vector<TFileRecord>& Files)
{
    TDataBuilder out;
    for (const TFileRecord& f : Files) {
        // Records named by ordinal 0xFFFF are left out of the map.
        if (f.Name.Is(0xFFFF)) continue;
        out.NameOrOrdinal(f.Type);
        out.NameOrOrdinal(f.Name);
        out.Word(f.Language);
        QString name = f.FileName;
        // As in AnsiZ, a file name is cut at its first embedded NUL.
        const qsizetype zero = name.indexOf(QChar(0));
        if (zero >= 0) name.truncate(zero);
        out.String16(name);
    }
    return out.Data();
}

QByteArray SymbolMapData(const std::vector<TSymbolRecord>& Symbols)
{
    TDataBuilder out;
    for (const TSymbolRecord& s : Symbols) {
        AnsiZ(out, s.ResType);
        AnsiZ(out, s.ResId);
        AnsiZ(out, s.Symbol);
        AnsiZ(out, s.FileName);
        out.Word(s.Line);
        for (const TSymbolChild& c : s.Children) {
            AnsiZ(out, c.Symbol);
            out.Word(c.Id);
        }
        // Each statement's child list ends with this pair, and the map ends with one more, so an
        // empty symbol list still yields a single "$" and EndId.
        AnsiZ(out, QStringLiteral("$"));
        out.Word(EndId);
    }
    AnsiZ(out, QStringLiteral("$"));
    out.Word(EndId);
    return out.Data();
}

QByteArray StatementStyleData(const std::vector<TStatementStyleRecord>& Styles)
{
    TDataBuilder out;
    for (const TStatementStyleRecord& style : Styles) {
        out.NameOrOrdinal(style.Name);
        out.Word(style.Language);
        out.Word(style.Control);
        out.DWord(style.Bits);
        out.String16(style.Keyword);
        out.String16(style.ClassName);
    }
    return out.Data();
}

void AddSymbolResources(std::vector<TResource>& Resources, const QByteArray& Definitions, const TCompileResult& Result)
{
    auto add = [&](uint16_t Name, const QByteArray& Data) {
        TResource r;
        r.Type = TNameOrdinal::FromName(QStringLiteral("HWB"));
        r.Name = TNameOrdinal::FromOrdinal(Name);
        r.Language = 0;
        r.MemoryFlags = rcMoveable | rcPure;
        r.Data = Data;
        Resources.push_back(std::move(r));
    };
    // Only 202 is always added, even when no symbols were recorded; 200, 201 and 203 are skipped
    // when their data is empty.
    if (!Definitions.isEmpty()) add(200, Definitions);
    const QByteArray files = FileMapData(Result.Files);
    if (!files.isEmpty()) add(201, files);
    add(202, SymbolMapData(Result.Symbols));
    if (!Result.StatementStyles.empty()) add(203, StatementStyleData(Result.StatementStyles));
}

} // namespace rc
