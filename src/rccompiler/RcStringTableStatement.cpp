/*
 * Compiles STRINGTABLE statements into type-6 resources of 16 strings each. Each call to
 * CompileStringTable files its strings into the parser's shared TStringTables, keyed by language
 * and block number. Strings from separate statements with the same language and block therefore
 * land in one block. FinishStringTables must run after every statement has been read: it emits
 * each block as one resource together with its symbol record.
 */
#include "RcStatements.h"

#include <QHash>

#include <array>

namespace rc {

// A block of 16 strings: strings ID (Block - 1) * 16 .. + 15 of one language.
struct TStringBlock {
    // The block number is also the ordinal that names the block's resource.
    uint16_t Block = 0;
    TResourceStatement Header; // flags, version, characteristics and place of its first statement
    std::array<QString, 16> Strings;
    // Marks which slots were given a string, so the duplicate check can tell an empty string from
    // a missing one.
    std::array<bool, 16> Present{};
};

struct TParser::TStringTables {
    std::vector<TStringBlock> Blocks; // in order of their first string
    QHash<uint32_t, size_t> Index;    // language << 16 | block -> Blocks
};

std::shared_ptr<TParser::TStringTables> NewStringTables() { return std::make_shared<TParser::TStringTables>(); }

void CompileStringTable(TParser& Parser, const TToken& At)
{
    // The statement's flags, options and language are read before its entries. A block takes the
    // header of the statement that created it, and later statements never change an existing
    // block's header.
    TResourceStatement s = Parser.NewStatement(At);
    s.Type = TNameOrdinal::FromOrdinal(6);
    // These are the default flags, which the memory-flag keywords read next can change.
    s.MemoryFlags = rcMoveable | rcPure | rcDiscardable;
    Parser.MemoryFlags(s);
    Parser.CommonOptions(s);
    Parser.ExpectBegin();
    TParser::TStringTables& tables = Parser.StringTables();
    while (!Parser.AtBlockEnd()) {
        const TToken& idToken = Parser.Peek();
        const size_t entry = Parser.Mark();
        const TExpression id = Parser.Expression();
        // Values recorded for a script writer: the ID expression, the text, and ("string") the
        // whole entry through any stray semicolons. Each uses the ID as its element.
        Parser.AddValue(QStringLiteral("string.id"), id.Word(), entry);
        Parser.SkipComma();
        const size_t textMark = Parser.Mark();
        const QString text = Parser.JoinedText();
        Parser.AddValue(QStringLiteral("string.text"), id.Word(), textMark);
        // The Windows compiler takes a stray semicolon after an entry.
        while (Parser.Accept(u";")) {
        }
        Parser.AddValue(QStringLiteral("string"), id.Word(), entry);
        const TToken& lastToken = Parser.Previous();
        const TToken& after = Parser.Peek();
        // The last flag says the entry has its own lines: its ID starts a line, it ends in the
        // same file, and the next token starts a line or is the end.
        Parser.AddStringPlace(TStringPlace{id.Word(), s.Language, idToken.Line, lastToken.Line,
                                           idToken.LineStart && lastToken.File == idToken.File &&
                                               (after.LineStart || after.Kind == TTokenKind::End)});
        // Only a warning is given here; the cut happens when FinishStringTables writes the block.
        if (text.size() > 0xFFFF)
            Parser.Warning(idToken, rcWarnTruncated,
                           QStringLiteral("string %1 is %2 characters long; a string table holds 65535 at most: the "
                                          "rest is cut off")
                               .arg(id.Word())
                               .arg(text.size()));
        const uint16_t value = id.Word();
        // Example: ID 1000 is 0x3E8, which gives block 0x3E + 1 = 63 and slot 1000 & 15 = 8. IDs
        // 992 to 1007 share that block.
        const uint16_t blockNumber = static_cast<uint16_t>((value >> 4) + 1);
        // The language in the high half keeps blocks of different languages apart. Index maps the
        // key into Blocks, so the vector keeps the order of first strings.
        const uint32_t key = (static_cast<uint32_t>(s.Language) << 16) | blockNumber;
        auto found = tables.Index.constFind(key);
        size_t index;
        if (found == tables.Index.cend()) {
            index = tables.Blocks.size();
            TStringBlock block;
            block.Block = blockNumber;
            block.Header = s;
            block.Header.Name = TNameOrdinal::FromOrdinal(blockNumber);
            // A block's place is its first string, not the STRINGTABLE keyword.
            block.Header.File = idToken.File;
            block.Header.Line = idToken.Line;
            tables.Blocks.push_back(std::move(block));
            tables.Index.insert(key, index);
        } else {
            index = *found;
        }
        TStringBlock& block = tables.Blocks[index];
        const int slot = value & 15;
        // A second string for the same ID and language is reported with Fatal, even when the two
        // come from different STRINGTABLE statements.
        if (block.Present[slot])
            Parser.Fatal(idToken, rcErrDuplicate, QStringLiteral("duplicate string ID %1").arg(value));
        block.Present[slot] = true;
        block.Strings[slot] = text;
        // An ID written as a macro is recorded as a child symbol of the block.
        if (!id.Macro.isEmpty()) block.Header.Children.push_back(TSymbolChild{id.Macro, value});
    }
    Parser.ExpectEnd();
}

void FinishStringTables(TParser& Parser)
{
    TParser::TStringTables& tables = Parser.StringTables();
    for (const TStringBlock& block : tables.Blocks) {
        TDataBuilder data;
        // All 16 slots are written in order; an unset slot holds an empty QString and is written
        // with count 0.
        for (const QString& text : block.Strings) {
            // A string longer than its count can say is cut (with a warning where it was read).
            const QString kept = text.left(0xFFFF);
            data.Word(static_cast<uint16_t>(kept.size()));
            data.Utf16(kept);
        }
        // Blocks are emitted in the order their first string was read, not sorted by block number.
        Parser.Emit(block.Header, data.Data());
        Parser.AddSymbolRecord(block.Header);
    }
}

} // namespace rc
