#include "RcAcceleratorTokenWriter.h"

#include "RcColumnsLike.h"
#include "RcScriptSource.h"
#include "RcTokenWriterSupport.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/rcwriter/koResourceModuleRCAcceleratorWriter.h"
#include "model/koResources.h"
#include "model/koResourcesSymbols.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

namespace {

const uint16_t OptionFlags = FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;

class TAcceleratorTokens {
public:
    TAcceleratorTokens(TRCStatementText& Text, TAcceleratorResourceItem* Now, TAcceleratorResourceItem* Read)
        : T(Text), FNow(Now->Accelerators()), FRead(Read->Accelerators()), FVirtualKeys(RCVirtualKeyNames(Now->Module())),
          FIdMacro(rctokens::MacroByEntry(Text, QStringLiteral("accel.id"), FRead->Count()))
    {
        // Key names the script's compile does not know (a list the program carries) are written as numbers.
        TResourceSymbols* symbols = Now->Module() ? Now->Module()->Symbols() : nullptr;
        for (auto it = FVirtualKeys.begin(); it != FVirtualKeys.end();)
            it = symbols && !rctokens::DefinedForScript(symbols->Find(it.value())) ? FVirtualKeys.erase(it) : std::next(it);
        // How each read entry spells its key, looked up once.
        for (const rc::TValuePlace* value : Text.FindAll(QStringLiteral("accel.key")))
            if (value->Element >= 0 && value->Element < FRead->Count() && value->Tokens.size() == 1) {
                const rc::TTokenPlace& key = value->Tokens.front();
                FRowsByKeySpelling[size_t(KeySpelling(key.Macro.isEmpty() ? key.Text : key.Macro))].push_back(value->Element);
            }
        for (std::vector<int>& rows : FRowsByKeySpelling) std::sort(rows.begin(), rows.end());
        FTabWidth = TabWidth();
    }

    // A new row is spelled as the nearest row that spells its key alike.
    bool Run()
    {
        return rctokens::EditFlatList(
            T, QStringLiteral("accel"), FRead->Count(), FNow->Count(), [&](int A, int B) { return Same(A, B); },
            [&](int Old, int New) { return WriteEntry(Old, FRead->Items(Old), FNow->Items(New)); },
            [&](int New, int Beside) -> std::optional<QString> {
                TAcceleratorItem* item = FNow->Items(New);
                return NewRow(item, Beside < 0 ? -1 : SpellingRow(item, Beside));
            });
    }

private:
    // The read entry Old and the entry New compile alike, and New's command symbol is the one the
    // script names there.
    bool Same(int Old, int New) const
    {
        const ACCEL a = FRead->Items(Old)->ItemToAccelerator();
        TAcceleratorItem* b = FNow->Items(New);
        const ACCEL n = b->ItemToAccelerator();
        if (a.fVirt != n.fVirt || a.key != n.key || a.cmd != n.cmd) return false;
        const QString symbol = b->Command()->Identifier();
        return symbol.isEmpty() || FIdMacro[size_t(Old)] == symbol;
    }

    bool WriteEntry(int Index, TAcceleratorItem* Old, TAcceleratorItem* New)
    {
        const ACCEL a = Old->ItemToAccelerator(), n = New->ItemToAccelerator();
        const rc::TValuePlace* key = T.Find(QStringLiteral("accel.key"), Index);
        const rc::TValuePlace* id = T.Find(QStringLiteral("accel.id"), Index);
        if (!key || !id) return false;
        if (a.key != n.key || (a.fVirt & FVIRTKEY) != (n.fVirt & FVIRTKEY)) {
            const std::optional<QString> spelled = T.Text(*key);
            if (!spelled) return false;
            // A key the script spells as a number stays a number in its base; a virtual key the script's
            // headers do not name is a number in the base of the table's first key written as one.
            QString text = rctokens::SpellNumber(*spelled, n.key).value_or(RCAcceleratorKeyText(New, FVirtualKeys, true));
            if ((n.fVirt & FVIRTKEY) && KeySpelling(text) == ksNumber && !FRowsByKeySpelling[ksNumber].empty())
                if (const rc::TValuePlace* first = T.Find(QStringLiteral("accel.key"), FRowsByKeySpelling[ksNumber].front()))
                    if (const std::optional<QString> number = T.Text(*first)) text = rctokens::SpellNumber(*number, n.key).value_or(text);
            // One token of the row's own text: the next column stays where it was.
            const bool own = key->Tokens.size() == 1 && key->Tokens.front().Macro.isEmpty() && key->Tokens.front().DefFile < 0 &&
                             !key->Tokens.front().Composed && key->Tokens.front().Offset >= 0;
            if (text != *spelled && !(own ? rctokens::ReplaceKeepingColumns(T, key->Tokens.front(), text) : T.Replace(*key, text))) return false;
        }
        if (!rctokens::ReplaceId(T, id, New->Command()->Identifier(), n.cmd, a.cmd)) return false;
        if ((a.fVirt & OptionFlags) == (n.fVirt & OptionFlags)) return true;
        QStringList words = RCAcceleratorOptionWords(New);
        // ASCII is what no keyword says: it is kept where the script wrote it, not added.
        if (!(n.fVirt & FVIRTKEY) && !(a.fVirt & FVIRTKEY)) {
            const rc::TValuePlace* run = T.Find(QStringLiteral("accel.options"), Index);
            bool written = false;
            if (run)
                for (const rc::TTokenPlace& token : run->Tokens) written = written || token.Text.compare(QLatin1String("ASCII"), Qt::CaseInsensitive) == 0;
            if (!written) words.removeAll(QStringLiteral("ASCII"));
        }
        return rctokens::ReplaceKeywords(T, T.Find(QStringLiteral("accel.options"), Index), *id, words);
    }

    enum TKeySpelling { ksQuoted, ksName, ksNumber };
    static TKeySpelling KeySpelling(const QString& Key)
    {
        if (Key.startsWith(QLatin1Char('"'))) return ksQuoted;
        return !Key.isEmpty() && Key.front().isDigit() ? ksNumber : ksName;
    }

    // The read row nearest to Near that spells its key as Item's key is spelled (quoted, a name, a number),
    // so that a new row follows the table's own spelling, not a neighbour whose key could be written no
    // other way; Near when no row does.
    int SpellingRow(TAcceleratorItem* Item, int Near) const
    {
        const std::vector<int>& rows = FRowsByKeySpelling[size_t(KeySpelling(RCAcceleratorKeyText(Item, FVirtualKeys, true)))];
        if (rows.empty() || Near < 0) return Near;
        const auto after = std::lower_bound(rows.begin(), rows.end(), Near);
        if (after == rows.begin()) return *after;
        if (after == rows.end() || Near - *std::prev(after) <= *after - Near) return *std::prev(after);
        return *after;
    }

    // A new row spelled as the read row Neighbour: the command and the options start in its columns (a
    // blank at least after each comma), and option words it has come in its order, with its separator.
    QString NewRow(TAcceleratorItem* Item, int Neighbour) const
    {
        QString key = RCAcceleratorKeyText(Item, FVirtualKeys, true);
        QString command = RCCommandText(Item->Command());
        QStringList words = RCAcceleratorOptionWords(Item);
        const QString plain = RCAcceleratorEntryLine(Item, FVirtualKeys, true);
        const rc::TValuePlace* keyValue = T.Find(QStringLiteral("accel.key"), Neighbour);
        const rc::TValuePlace* idValue = T.Find(QStringLiteral("accel.id"), Neighbour);
        const rc::TValuePlace* run = T.Find(QStringLiteral("accel.options"), Neighbour);
        if (!keyValue || !idValue || keyValue->Tokens.empty() || idValue->Tokens.empty()) return plain;
        const rc::TTokenPlace& start = keyValue->Tokens.front();
        int lineStart = 0;
        const std::optional<QString> row = T.LineOf(start.File, start.Offset, &lineStart);
        if (!row || start.Offset < 0) return plain;
        // A virtual key where the neighbour's key is a number: a number in its base (the script may not
        // include the header that names the keys).
        if (const std::optional<QString> written = T.Text(*keyValue); written && (Item->ItemToAccelerator().fVirt & FVIRTKEY))
            key = rctokens::SpellNumber(*written, Item->ItemToAccelerator().key).value_or(key);
        // A command without a symbol: a number in the base of the neighbour's number.
        if (const std::optional<QString> written = T.Text(*idValue); written && Item->Command()->Identifier().isEmpty())
            command = rctokens::SpellNumber(*written, Item->ItemToAccelerator().cmd).value_or(command);
        // The neighbour's row with where a token of it starts; nullopt where the token is not on that line.
        const QString indent = row->left(start.Offset - lineStart);
        const auto neighbour = [&](const rc::TTokenPlace& Token) -> std::optional<rccolumns::TNeighbour> {
            if (Token.File != start.File || Token.Offset < start.Offset || Token.Composed || Token.Offset - lineStart > row->size()) return std::nullopt;
            return rccolumns::TNeighbour{*row, start.Offset - lineStart, Token.Offset - lineStart};
        };
        // Text and its comma, then the blanks that bring the next field where the neighbour has it; a lone
        // blank where the neighbour does not align it.
        const auto pad = [&](QString Text, const std::optional<rccolumns::TNeighbour>& Like) -> QString {
            Text += QLatin1Char(',');
            const std::optional<QString> gap = Like ? rccolumns::GapLike(*Like, indent + Text, indent.size(), FTabWidth) : std::nullopt;
            return Text + gap.value_or(QStringLiteral(" "));
        };
        const std::optional<rccolumns::TNeighbour> commandAt = neighbour(idValue->Tokens.front());
        if (!commandAt) return plain;
        QString text = pad(key, commandAt) + command;
        if (words.isEmpty()) return text;
        QStringList order;
        QString separator = QStringLiteral(", ");
        if (run) {
            text = pad(text, neighbour(run->Tokens.front()));
            int previousEnd = -1;
            for (const rc::TTokenPlace& token : run->Tokens) {
                if (token.Text.isEmpty() || !token.Text.front().isLetter()) continue;
                if (previousEnd >= 0 && order.size() == 1)
                    separator = T.Chars(token.File, previousEnd, token.Offset).value_or(separator);
                order << token.Text.toUpper();
                previousEnd = token.Offset + token.Length;
            }
        } else {
            text += QStringLiteral(", ");
        }
        std::stable_sort(words.begin(), words.end(), [&](const QString& A, const QString& B) {
            const auto rank = [&](const QString& W) { return order.contains(W) ? order.indexOf(W) : int(order.size()); };
            return rank(A) < rank(B);
        });
        return text + words.join(separator);
    }

    // The tab stops the read rows align their commands and options at.
    int TabWidth() const
    {
        std::vector<rccolumns::TNeighbour> lines;
        for (int i = 0; i < FRead->Count(); ++i) {
            const rc::TValuePlace* key = T.Find(QStringLiteral("accel.key"), i);
            if (!key || key->Tokens.empty() || key->Tokens.front().Offset < 0) continue;
            const rc::TTokenPlace& start = key->Tokens.front();
            int lineStart = 0;
            const std::optional<QString> row = T.LineOf(start.File, start.Offset, &lineStart);
            if (!row) continue;
            int kind = 0;
            for (const char* field : {"accel.id", "accel.options"}) {
                const rc::TValuePlace* value = T.Find(QString::fromLatin1(field), i);
                const rc::TTokenPlace* token = value && !value->Tokens.empty() ? &value->Tokens.front() : nullptr;
                if (token && token->File == start.File && token->Offset > start.Offset && token->Offset - lineStart <= row->size())
                    lines.push_back({*row, start.Offset - lineStart, token->Offset - lineStart, kind});
                ++kind;
            }
        }
        return rccolumns::TabWidthOf(lines);
    }

    TRCStatementText& T;
    TAcceleratorItems* FNow;
    TAcceleratorItems* FRead;
    TRCVirtualKeyNames FVirtualKeys;
    std::vector<QString> FIdMacro; // by read entry
    std::array<std::vector<int>, 3> FRowsByKeySpelling; // read entries by TKeySpelling, in order
    int FTabWidth = 8;                                  // the tab stops the rows align their columns at
};

// Bytes typed in the binary view are loaded into the table as well: its entries are what those bytes
// decode to, compared with the entries read like any other edit.
bool WriteAcceleratorTokens(TCustomResourceItem* Item, TRCStatementText& Text)
{
    auto* now = qobject_cast<TAcceleratorResourceItem*>(Item);
    auto* read = qobject_cast<TAcceleratorResourceItem*>(Text.ReadItem(Item));
    // A table read without entries made no bytes, so no item is read from them: it is an empty table, as long
    // as the statement holds no entry.
    decltype(Item->ClassType()->Create(TResourceIdent())) empty;
    if (now && !read) {
        const TRCSourceStatement& statement = Text.Statement();
        bool readEmpty = false;
        for (size_t i = 0; i < statement.Made.size() && i < statement.ReadData.size(); ++i)
            readEmpty = readEmpty || (statement.Made[i] == Item && statement.ReadData[i].isEmpty());
        for (const rc::TValuePlace& value : statement.Values) readEmpty = readEmpty && !value.Field.startsWith(QLatin1String("accel"));
        if (readEmpty) {
            empty = Item->ClassType()->Create(TResourceIdent(Item->Name()));
            read = qobject_cast<TAcceleratorResourceItem*>(empty.get());
        }
    }
    if (!now || !read) return false;
    // Bytes that do not end at the last entry (or hold more after it) are not what a statement writes.
    if (now->HasLoadedData() && now->LoadedData().size() != qsizetype(now->Accelerators()->Count()) * 8) return false;
    return TAcceleratorTokens(Text, now, read).Run();
}

} // namespace

void RcAcceleratorTokenWriter_Initialize() { RegisterRCTokenWriter(RT_ACCELERATOR, WriteAcceleratorTokens); }

void RcAcceleratorTokenWriter_Finalize() { UnregisterRCTokenWriter(RT_ACCELERATOR); }
