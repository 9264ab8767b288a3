/*
 * Compiles an accelerator table statement. After the common options and the block's opening, each
 * entry's key, ID and option keywords become one flags/key/ID triple, and the place of each value
 * is recorded with the parser under the entry's index. Once the block is closed, every entry is
 * emitted as four 16-bit words. Only the final record carries accLast.
 */
#include "RcStatements.h"

#include <optional>

namespace rc {

namespace {

// Bits of a record's first word. Only the emitting loop sets accLast, and only on the last record.
enum : uint16_t {
    accVirtKey = 0x01,
    accNoInvert = 0x02,
    accShift = 0x04,
    accControl = 0x08,
    accAlt = 0x10,
    accLast = 0x80,
};

// An entry before it is emitted. Flags starts at 0, so an entry with no options has VIRTKEY clear.
struct TAcceleratorEntry {
    uint16_t Flags = 0;
    uint16_t Key = 0;
    uint16_t Id = 0;
};

} // namespace

void CompileAccelerators(TParser& Parser, TResourceStatement& Statement)
{
    Parser.CommonOptions(Statement);
    Parser.ExpectBegin();
    std::vector<TAcceleratorEntry> entries;
    // Each entry's values are recorded under its index: the entry ("accel"), its key, ID and the run of
    // its option keywords.
    for (int index = 0; !Parser.AtBlockEnd(); ++index) {
        TAcceleratorEntry entry;
        const size_t entryMark = Parser.Mark();
        const TToken& keyToken = Parser.Peek();
        // The key: a number, or a string of one character ("^C" is Ctrl+C as a control character).
        bool fromString = false;
        QString keyText;
        if (Parser.AtString()) {
            fromString = true;
            const TStringLiteral literal = Parser.String();
            keyText = literal.Text();
            // For example, "^c" upper-cases to 'C' and gives 'C' - 'A' + 1 = 3. fromString is
            // cleared so the later VIRTKEY letter conversion leaves the control code alone.
            if (keyText.size() == 2 && keyText[0] == u'^') {
                const QChar c = keyText[1].toUpper();
                if (c < u'A' || c > u'Z')
                    Parser.Fatal(keyToken, rcErrValue, QStringLiteral("invalid control character %1").arg(Describe(keyToken)));
                entry.Key = static_cast<uint16_t>(c.unicode() - u'A' + 1);
                fromString = false;
            } else if (keyText.size() != 1) {
                Parser.Fatal(keyToken, rcErrValue, QStringLiteral("an accelerator key must be one character: %1").arg(Describe(keyToken)));
            } else if (literal.Wide) {
                entry.Key = keyText[0].unicode();
            } else {
                // A narrow key is its byte in the code page.
                entry.Key = literal.Bytes.isEmpty() ? 0 : static_cast<uint8_t>(literal.Bytes[0]);
            }
        } else {
            entry.Key = Parser.WordExpression();
        }
        Parser.AddValue(QStringLiteral("accel.key"), index, entryMark);
        Parser.SkipComma();
        const size_t idMark = Parser.Mark();
        const TExpression id = Parser.Expression();
        Parser.AddValue(QStringLiteral("accel.id"), index, idMark);
        entry.Id = id.Word();
        Statement.AddChild(id);
        // Holds the mark of the first accepted keyword only, so "accel.options" starts at the
        // first option of the run.
        std::optional<size_t> options;
        for (;;) {
            // Options need no comma between them. A comma followed by no known keyword is an
            // error, while no comma and no keyword ends the run.
            const bool comma = Parser.SkipComma();
            const size_t optionMark = Parser.Mark();
            if (Parser.AcceptKeyword(u"VIRTKEY")) entry.Flags |= accVirtKey;
            else if (Parser.AcceptKeyword(u"ASCII")) entry.Flags &= ~accVirtKey;
            else if (Parser.AcceptKeyword(u"NOINVERT")) entry.Flags |= accNoInvert;
            else if (Parser.AcceptKeyword(u"SHIFT")) entry.Flags |= accShift;
            else if (Parser.AcceptKeyword(u"CONTROL")) entry.Flags |= accControl;
            else if (Parser.AcceptKeyword(u"ALT")) entry.Flags |= accAlt;
            else if (comma) Parser.Unexpected(QStringLiteral("an accelerator option"));
            else break;
            if (!options) options = optionMark;
        }
        if (options) Parser.AddValue(QStringLiteral("accel.options"), index, *options);
        Parser.AddValue(QStringLiteral("accel"), index, entryMark);
        // A letter named for a virtual key is its upper-case key code.
        if ((entry.Flags & accVirtKey) && fromString && entry.Key >= 'a' && entry.Key <= 'z') entry.Key -= 'a' - 'A';
        entries.push_back(entry);
    }
    Parser.ExpectEnd();
    TDataBuilder data;
    for (size_t i = 0; i < entries.size(); ++i) {
        // A block with no entries emits no records at all.
        data.Word(static_cast<uint16_t>(entries[i].Flags | (i + 1 == entries.size() ? accLast : 0)));
        data.Word(entries[i].Key);
        data.Word(entries[i].Id);
        data.Word(0);
    }
    Parser.Emit(Statement, data.Data());
}

} // namespace rc
