#include "RcSymbolData.h"

#include "RcScriptConventions.h"
#include "../platform/CodePages.h"

#include <algorithm>

namespace rc {

namespace {

void AnsiZ(TDataBuilder& Out, const QString& Text)
{
    QByteArray bytes = UnicodeToCodePage(Text, RCAnsiCodePage());
    // An ANSI string ends at its first zero.
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    Out.Bytes(bytes);
    Out.Byte(0);
}

const uint16_t EndId = 0xFFFF;

} // namespace

QByteArray FileMapData(const std::vector<TFileRecord>& Files)
{
    TDataBuilder out;
    for (const TFileRecord& f : Files) {
        if (f.Name.Is(0xFFFF)) continue;
        out.NameOrOrdinal(f.Type);
        out.NameOrOrdinal(f.Name);
        out.Word(f.Language);
        QString name = f.FileName;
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

QByteArray StatementPlaceData(const std::vector<TStatementPlace>& Places, const std::function<QString(int File)>& FilePath)
{
    TDataBuilder out;
    for (const TStatementPlace& place : Places) {
        if (place.Resources.empty() && place.Strings.empty()) continue;
        QString path = FilePath ? FilePath(place.File) : QString();
        if (const qsizetype zero = path.indexOf(QChar(0)); zero >= 0) path.truncate(zero);
        out.String16(path);
        out.DWord(uint32_t(place.FirstLine));
        out.DWord(uint32_t(place.LastLine));
        out.Word(place.Language);
        out.Word(uint16_t((place.WholeLines ? 1 : 0) | (place.StringTable ? 2 : 0)));
        out.Word(uint16_t(std::min<size_t>(place.Resources.size(), 0xFFFF)));
        for (size_t i = 0; i < place.Resources.size() && i < 0xFFFF; ++i) {
            out.NameOrOrdinal(place.Resources[i].Type);
            out.NameOrOrdinal(place.Resources[i].Name);
            out.Word(place.Resources[i].Language);
        }
        out.Word(uint16_t(std::min<size_t>(place.Strings.size(), 0xFFFF)));
        for (size_t i = 0; i < place.Strings.size() && i < 0xFFFF; ++i) {
            const TStringPlace& string = place.Strings[i];
            out.Word(string.Id);
            out.Word(string.Language);
            out.DWord(uint32_t(string.FirstLine));
            out.DWord(uint32_t(string.LastLine));
            out.Word(string.WholeLines ? 1 : 0);
        }
    }
    return out.Data();
}

void AddSymbolResources(std::vector<TResource>& Resources, const QByteArray& Definitions, const TCompileResult& Result,
                        const std::function<QString(int File)>& FilePath)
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
    if (!Definitions.isEmpty()) add(200, Definitions);
    const QByteArray files = FileMapData(Result.Files);
    if (!files.isEmpty()) add(201, files);
    add(202, SymbolMapData(Result.Symbols));
    if (!Result.StatementStyles.empty()) add(203, StatementStyleData(Result.StatementStyles));
    if (FilePath) {
        const QByteArray places = StatementPlaceData(Result.Statements, FilePath);
        if (!places.isEmpty()) add(204, places);
    }
}

} // namespace rc
