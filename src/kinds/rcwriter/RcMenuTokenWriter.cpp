#include "RcMenuTokenWriter.h"

#include "RcColumnsLike.h"
#include "RcScriptSource.h"
#include "RcTokenWriterSupport.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/rcwriter/koResourceModuleRCMenuWriter.h"
#include "model/koResources.h"

#include <map>
#include <optional>
#include <vector>

namespace {

const uint16_t StandardOptionFlags = 0x0001 | 0x0002 | 0x0008 | 0x0020 | 0x0040 | 0x4000;

// The names the platform's headers give a MENUEX entry's type and state bits (each name's bits apart from
// the others'); the first stands for none.
struct TFlagName {
    const char* Name;
    uint32_t Bits;
};
const std::vector<TFlagName> TypeNames = {{"MFT_STRING", 0},          {"MFT_BITMAP", 0x0004},     {"MFT_MENUBARBREAK", 0x0020},
                                          {"MFT_MENUBREAK", 0x0040},  {"MFT_OWNERDRAW", 0x0100},  {"MFT_RADIOCHECK", 0x0200},
                                          {"MFT_SEPARATOR", 0x0800},  {"MFT_RIGHTORDER", 0x2000}, {"MFT_RIGHTJUSTIFY", 0x4000}};
const std::vector<TFlagName> StateNames = {{"MFS_ENABLED", 0}, {"MFS_GRAYED", 0x0003}, {"MFS_CHECKED", 0x0008}, {"MFS_DEFAULT", 0x1000}};
// Names of no bits that say a state is off: taken out when its bits come on, written when they go and
// nothing else is left.
const std::vector<TFlagName> OffNames = {{"MFS_UNCHECKED", 0x0008}, {"MFS_ENABLED", 0x0003}, {"MFS_UNHILITE", 0x0080}};

uint32_t OffBits(const std::vector<TFlagName>& Off, const QString& Name)
{
    for (const TFlagName& off : Off)
        if (Name == QLatin1String(off.Name)) return off.Bits;
    return 0;
}

// A name or number of a flags value as the script writes it: its characters, the bits it gives (Value)
// and the macro that gives them, where one does.
using TFlagLeaf = rctokens::TStyleNode;
// Entries added and removed at the most in one save, beyond those changed in place; more write the
// statement whole.
const int MaxChanges = 256;

struct TEntry {
    TResourceMenuItem* Item = nullptr;
    int Depth = 0;
    int Parent = -1; // index of the pop-up holding it
};

void Flatten(TResourceMenuItems* Items, int Depth, int Parent, std::vector<TEntry>& Into)
{
    for (int i = 0; i < Items->Count(); ++i) {
        TResourceMenuItem* item = Items->Items(i);
        const int index = int(Into.size());
        Into.push_back({item, Depth, Parent});
        if (item->HasSubItems()) Flatten(item->Items(), Depth + 1, index, Into);
    }
}

class TMenuTokens {
public:
    TMenuTokens(TRCStatementText& Text, TMenuResourceItem* Now, TMenuResourceItem* Read)
        : T(Text), FNow(Now), FStandard(!Read->Extended())
    {
        Flatten(Now->Items(), 0, -1, FNew);
        Flatten(Read->Items(), 0, -1, FOld);
        // The symbol each read entry's ID names, and which entries the script makes pop-ups (one without
        // entries reads as a plain entry), looked up once.
        FIdMacro = rctokens::MacroByEntry(Text, QStringLiteral("item.id"), int(FOld.size()));
        FOldPopup.resize(FOld.size());
        for (size_t i = 0; i < FOld.size(); ++i) FOldPopup[i] = FOld[i].Item->HasSubItems();
        for (const rc::TValuePlace* value : Text.FindAll(QStringLiteral("item")))
            if (value->Element >= 0 && size_t(value->Element) < FOld.size() && !value->Tokens.empty() &&
                value->Tokens.front().Text.compare(QLatin1String("POPUP"), Qt::CaseInsensitive) == 0)
                FOldPopup[size_t(value->Element)] = true;
    }

    bool Run()
    {
        if (FStandard)
            for (const TEntry& e : FNew)
                if (StandardMenuFlags(e.Item) < 0) return false; // the statement would have to become MENUEX
        if (!Pair()) return false;
        // Entries kept or changed in place: their changed tokens.
        for (size_t i = 0; i < FOld.size(); ++i)
            if (FToNew[i] >= 0 && !Same(i, FNew[size_t(FToNew[i])]) && !WriteEntry(int(i), FOld[i].Item, FNew[size_t(FToNew[i])].Item))
                return false;
        FIndentStep = IndentStep();
        FTabWidth = TabWidth();
        return RemoveEntries() && InsertEntries();
    }

private:
    bool SameShape(const TEntry& Old, const TEntry& New) const
    {
        return Old.Depth == New.Depth && FOldPopup[size_t(&Old - FOld.data())] == New.Item->HasSubItems();
    }

    // Pairs each read entry with the entry it is now: those alike kept at both ends, in between the
    // entries a shortest edit script keeps, and in each run between those, entries of one shape one by
    // one (changed in place); the others are removed or added. A pair sits in pop-ups paired with each
    // other.
    bool Pair()
    {
        FToNew.assign(FOld.size(), -2);
        FToOld.assign(FNew.size(), -2);
        const std::optional<std::vector<int>> toOld = rctokens::PairEntries(
            int(FOld.size()), int(FNew.size()), [&](int A, int B) { return Same(size_t(A), FNew[size_t(B)]); }, MaxChanges,
            [&](int A, int B) { return SameShape(FOld[size_t(A)], FNew[size_t(B)]); });
        if (!toOld) return false;
        rctokens::TPairs pairs;
        for (size_t b = 0; b < toOld->size(); ++b)
            if ((*toOld)[b] >= 0) pairs.emplace_back(size_t((*toOld)[b]), b);
        for (const auto& [a, b] : pairs) {
            FToNew[a] = int(b);
            FToOld[b] = int(a);
        }
        // An entry now under another pop-up (moved there) is removed where it was and added where it is;
        // the pairs are in read order, so a pop-up is settled before its entries.
        for (const auto& [a, b] : pairs) {
            const int parent = FOld[a].Parent;
            if ((parent < 0 ? -1 : FToNew[size_t(parent)]) == FNew[b].Parent) continue;
            FToNew[a] = -2;
            FToOld[b] = -2;
        }
        return true;
    }

    // The read entry Old and the entry B have one shape and read alike (texts, IDs, types and states),
    // and B's ID symbol is the one the script names there.
    bool Same(size_t Old, const TEntry& B) const
    {
        if (!SameShape(FOld[Old], B)) return false;
        TResourceMenuItem* a = FOld[Old].Item;
        TResourceMenuItem* b = B.Item;
        if (a->Text() != b->Text() || a->SeparatorText() != b->SeparatorText() || a->ID()->MenuValue() != b->ID()->MenuValue() ||
            a->MenuType() != b->MenuType() || a->State() != b->State() || a->HelpID()->OrdinalValue() != b->HelpID()->OrdinalValue())
            return false;
        const QString symbol = b->ID()->Identifier();
        return symbol.isEmpty() || FIdMacro[Old] == symbol;
    }

    bool WriteEntry(int Index, TResourceMenuItem* Old, TResourceMenuItem* New)
    {
        const rc::TValuePlace* item = T.Find(QStringLiteral("item"), Index);
        const rc::TValuePlace* text = T.Find(QStringLiteral("item.text"), Index);
        if (!item) return false;
        const bool oldSeparator = !text; // MENUITEM SEPARATOR
        const bool newSeparator = (New->MenuType() & MFT_SEPARATOR) != 0 && !New->HasSubItems() && New->SeparatorText().isEmpty() &&
                                  New->ID()->MenuValue() == 0 && (FStandard || (New->MenuType() == MFT_SEPARATOR && New->State() == 0));
        if (oldSeparator || (FStandard && newSeparator)) {
            if (oldSeparator && newSeparator) return true;
            // A separator becomes an entry or the other way: the entry's line is written anew.
            const std::optional<QString> old = T.Text(*item);
            const QString line = EntryLine(New, item->Tokens.front());
            return old && (*old == line || T.Replace(*item, line));
        }
        const QString newText = (New->MenuType() & MFT_SEPARATOR) && !New->HasSubItems() ? New->SeparatorText() : New->Text();
        const QString oldText = (Old->MenuType() & MFT_SEPARATOR) && !Old->HasSubItems() ? Old->SeparatorText() : Old->Text();
        if (newText != oldText && !rctokens::ReplaceText(T, *text, newText, Index)) return false;
        const rc::TValuePlace* id = T.Find(QStringLiteral("item.id"), Index);
        const QString symbol = New->ID()->Identifier();
        if (id || !symbol.isEmpty() || New->ID()->MenuValue() != Old->ID()->MenuValue())
            if (!rctokens::ReplaceId(T, id, symbol, New->ID()->MenuValue(), Old->ID()->MenuValue())) return false;
        if (FStandard) {
            const uint16_t oldFlags = uint16_t(StandardMenuFlags(Old)) & StandardOptionFlags;
            const uint16_t newFlags = uint16_t(StandardMenuFlags(New)) & StandardOptionFlags;
            if (oldFlags == newFlags) return true;
            return rctokens::ReplaceKeywords(T, T.Find(QStringLiteral("item.options"), Index), id ? *id : *text,
                                             RCMenuOptionWords(newFlags));
        }
        if (!T.Find(QStringLiteral("item.type"), Index) && !T.Find(QStringLiteral("item.state"), Index) &&
            (New->MenuType() != Old->MenuType() || New->State() != Old->State()))
            return InsertTypeAndState(id, text, New, New->State() != Old->State()) &&
                   Field(Index, "item.helpid", New->HelpID()->OrdinalValue(), Old->HelpID()->OrdinalValue());
        return Flags(Index, "item.type", New->MenuType(), Old->MenuType(), MenuTypeMask, TypeNames, {}, nullptr) &&
               Flags(Index, "item.state", New->State(), Old->State(), MenuStateMask, StateNames, OffNames, "item.type") &&
               Field(Index, "item.helpid", New->HelpID()->OrdinalValue(), Old->HelpID()->OrdinalValue());
    }

    // A MENUEX entry that wrote neither type nor state: its type after its ID (the state too where it
    // changed), by name where the statement names the types of other entries, else as a number spelled as
    // theirs. An entry that wrote no ID either (a pop-up's is 0) gets its 0 after its text first.
    bool InsertTypeAndState(const rc::TValuePlace* Id, const rc::TValuePlace* Text, TResourceMenuItem* New, bool State)
    {
        const bool noId = !Id || Id->Tokens.empty();
        if (noId && New->ID()->MenuValue() != 0) return false;
        const rc::TValuePlace* after = noId ? Text : Id;
        if (!after || after->Tokens.empty()) return false;
        const rc::TTokenPlace& last = after->Tokens.back();
        if (last.Offset < 0 || last.Composed) return false;
        bool names = false;
        std::optional<QString> number;
        for (const rc::TValuePlace* type : T.FindAll(QStringLiteral("item.type"))) {
            const std::optional<std::vector<TFlagLeaf>> leaves = FlagLeaves(*type);
            if (leaves && NamesLeaf(*leaves)) names = true;
            else if (!number && type->Tokens.size() == 1) number = T.Text(*type);
        }
        const auto spell = [&](uint32_t Bits, const std::vector<TFlagName>& Names) {
            if (names) return FlagNames(Bits, Names).join(QStringLiteral(" | "));
            return rctokens::NumberLike(number.value_or(QString()), Bits);
        };
        QString text = (noId ? QStringLiteral(", 0, ") : QStringLiteral(", ")) + spell(New->MenuType() & MenuTypeMask, TypeNames);
        if (State) text += QStringLiteral(", ") + spell(New->State() & MenuStateMask, StateNames);
        return T.Insert(last.File, last.Offset + last.Length, text);
    }

    // A MENUEX entry's type or state where the script spells it by names (MFT_STRING | MFT_RIGHTJUSTIFY,
    // MFS_GRAYED | MFS_CHECKED): the names whose bits went are taken out with the separator before them,
    // names for the new bits are added after the rest with the script's separator; every other name, number
    // and blank stays as written. A state the entry did not write goes after its type where that names its
    // bits. Numbers alone are written by Field. Off: the names of no bits that say a state is off.
    bool Flags(int Index, const char* Name, uint32_t New, uint32_t Old, uint32_t Mask, const std::vector<TFlagName>& Names,
               const std::vector<TFlagName>& Off, const char* Before)
    {
        if (New == Old) return true;
        const rc::TValuePlace* value = T.Find(QString::fromLatin1(Name), Index);
        if (!value) {
            // Where the field before it is spelled by names, the new one is too.
            const rc::TValuePlace* before = Before ? T.Find(QString::fromLatin1(Before), Index) : nullptr;
            const std::optional<std::vector<TFlagLeaf>> leaves = before ? FlagLeaves(*before) : std::nullopt;
            if (!leaves || !NamesLeaf(*leaves)) return false;
            const rc::TTokenPlace& last = before->Tokens.back();
            return T.Insert(last.File, last.Offset + last.Length, QStringLiteral(", ") + FlagNames(New & Mask, Names).join(Separator(*before, *leaves)));
        }
        const std::optional<std::vector<TFlagLeaf>> leaves = FlagLeaves(*value);
        if (!leaves || !NamesLeaf(*leaves)) return Field(Index, Name, New, Old);
        const int file = value->Tokens.front().File;
        const QString separator = Separator(*value, *leaves);
        // The written text of the value, leaf by leaf: each with what stands before it.
        QString text;
        uint32_t kept = 0;
        int previousEnd = -1;
        for (const TFlagLeaf& leaf : *leaves) {
            const std::optional<QString> between = previousEnd < 0 ? std::optional<QString>(QString()) : T.Chars(file, previousEnd, leaf.Begin);
            const std::optional<QString> written = T.Chars(file, leaf.Begin, leaf.End);
            if (!between || !written) return false;
            previousEnd = leaf.End;
            // Bits the model does not keep stay with the name that gives them; a name saying a state is off
            // goes when it comes on.
            if (leaf.Value & Mask & ~New) continue;
            if (!leaf.Name.isEmpty() && leaf.Value == 0 && (OffBits(Off, leaf.Name) & New & ~Old)) continue;
            text += (text.isEmpty() ? QString() : *between) + *written;
            kept |= leaf.Value & Mask;
        }
        if (text.isEmpty() && (New & Mask) == 0)
            for (const TFlagName& off : Off)
                if (off.Bits & Old & ~New) return T.Replace(*value, QString::fromLatin1(off.Name));
        const QStringList added = FlagNames(New & Mask & ~kept, Names, !text.isEmpty());
        if (!added.isEmpty()) text += (text.isEmpty() ? QString() : separator) + added.join(separator);
        return T.Replace(*value, text);
    }

    // The leaves of a flags value: numbers and uses of macros joined by | or +; nullopt for anything else
    // (NOT, parentheses, a value made by a function-like macro).
    static std::optional<std::vector<TFlagLeaf>> FlagLeaves(const rc::TValuePlace& Value)
    {
        std::optional<TFlagLeaf> chain = rctokens::ParseStyle(Value);
        if (!chain) return std::nullopt;
        for (const TFlagLeaf& item : chain->Items)
            if (item.Kind != TFlagLeaf::Leaf) return std::nullopt;
        return std::move(chain->Items);
    }

    static bool NamesLeaf(const std::vector<TFlagLeaf>& Leaves)
    {
        for (const TFlagLeaf& leaf : Leaves)
            if (!leaf.Name.isEmpty()) return true;
        return false;
    }

    // What the script writes between the first two leaves on one line, " | " where it writes none.
    QString Separator(const rc::TValuePlace& Value, const std::vector<TFlagLeaf>& Leaves) const
    {
        if (Leaves.size() > 1) {
            const std::optional<QString> between = T.Chars(Value.Tokens.front().File, Leaves[0].End, Leaves[1].Begin);
            if (between && between->trimmed() == QLatin1String("|") && !between->contains(QLatin1Char('\n'))) return *between;
        }
        return QStringLiteral(" | ");
    }

    // Names for Bits in the order of their bits; a number for bits no name gives; the name of no bits (the first of
    // Names) for none, unless Others are written beside.
    static QStringList FlagNames(uint32_t Bits, const std::vector<TFlagName>& Names, bool Others = false)
    {
        QStringList names;
        for (const TFlagName& name : Names)
            if (name.Bits && (Bits & name.Bits) == name.Bits) {
                names << QString::fromLatin1(name.Name);
                Bits &= ~name.Bits;
            }
        if (Bits) names << rctokens::SpellNumber(Bits, rctokens::HexForm(8, QStringLiteral("L"), false));
        if (names.isEmpty() && !Others) names << QString::fromLatin1(Names.front().Name);
        return names;
    }

    // A number of a MENUEX entry, where the statement writes it.
    bool Field(int Index, const char* Name, uint32_t New, uint32_t Old)
    {
        if (New == Old) return true;
        const rc::TValuePlace* value = T.Find(QString::fromLatin1(Name), Index);
        if (!value) return false;
        const std::optional<QString> spelled = T.Text(*value);
        if (!spelled) return false;
        for (const rc::TTokenPlace& token : value->Tokens)
            if (!token.Macro.isEmpty()) return false; // a flag's name: no writer of names for every combination
        return T.Replace(*value, rctokens::NumberLike(*spelled, New));
    }

    QString EntryLine(TResourceMenuItem* Item, const rc::TTokenPlace& At) const
    {
        return RCMenuEntryLine(Item, FStandard, [&](const QString& Text) { return T.Literal(Text, At.File, At.Offset, false); });
    }

    // The read entry Index's lines: a pop-up's with its block.
    std::optional<rctokens::TLines> EntryLines(size_t Index) const
    {
        const rc::TValuePlace* item = T.Find(QStringLiteral("item"), int(Index));
        if (!item || item->Tokens.empty()) return std::nullopt;
        if (!FOldPopup[Index]) return rctokens::OwnLines(T, *item);
        const std::optional<rc::TTokenPlace> end = PopupEnd(Index);
        if (!end) return std::nullopt;
        return rctokens::OwnLines(T, item->Tokens.front(), *end);
    }

    // The END (or brace) of read pop-up Index's block.
    std::optional<rc::TTokenPlace> PopupEnd(size_t Index) const
    {
        const rc::TValuePlace* item = T.Find(QStringLiteral("item"), int(Index));
        if (!item || item->Tokens.empty()) return std::nullopt;
        // The block ends before the entry that follows the pop-up's last one, else at the statement's end.
        size_t next = Index + 1;
        while (next < FOld.size() && FOld[next].Depth > FOld[Index].Depth) ++next;
        const rc::TTokenPlace& last = item->Tokens.back();
        int before = T.Statement().Last.Offset + T.Statement().Last.Length;
        if (next < FOld.size()) {
            const rc::TValuePlace* following = T.Find(QStringLiteral("item"), int(next));
            if (!following || following->Tokens.empty() || following->Tokens.front().File != last.File) return std::nullopt;
            before = following->Tokens.front().Offset;
        } else if (T.Statement().Last.File != last.File) {
            return std::nullopt;
        }
        return rctokens::BlockEnd(T, last.File, last.Offset + last.Length, before);
    }

    // Read entries no entry is now (a pop-up with its block): their lines go.
    bool RemoveEntries()
    {
        for (size_t i = 0; i < FOld.size(); ++i) {
            const int parent = FOld[i].Parent;
            if (FToNew[i] >= 0 || (parent >= 0 && FToNew[size_t(parent)] < 0)) continue; // kept, or goes with its pop-up
            if (!rctokens::RemoveLines(T, EntryLines(i))) return false;
        }
        return true;
    }

    // New entries (a pop-up with its block) go before the line of the next entry of their level that was
    // read, else after the previous one's; entries added side by side go there together.
    bool InsertEntries()
    {
        std::map<std::pair<size_t, bool>, QStringList> added; // by the read entry they go beside, and whether after it
        std::map<size_t, QStringList> first;                  // by the read pop-up that had no entry
        for (size_t i = 0; i < FNew.size(); ++i) {
            const int parent = FNew[i].Parent;
            if (FToOld[i] >= 0 || (parent >= 0 && FToOld[size_t(parent)] < 0)) continue;
            std::optional<std::pair<size_t, bool>> beside;
            for (size_t j = i + 1; j < FNew.size() && FNew[j].Depth >= FNew[i].Depth && !beside; ++j)
                if (FNew[j].Parent == parent && FToOld[j] >= 0) beside = std::make_pair(size_t(FToOld[j]), false);
            for (size_t j = i; j-- > 0 && !beside && FNew[j].Depth >= FNew[i].Depth;)
                if (FNew[j].Parent == parent && FToOld[j] >= 0) beside = std::make_pair(size_t(FToOld[j]), true);
            if (beside) {
                NewLines(i, QString(), added[*beside], beside->first);
                continue;
            }
            // The first entries of a pop-up read without any: before its END, a step further in.
            if (parent < 0 || FToOld[size_t(parent)] < 0) return false;
            NewLines(i, FIndentStep, first[size_t(FToOld[size_t(parent)])], size_t(FToOld[size_t(parent)]));
        }
        for (const auto& [popup, lines] : first) {
            const std::optional<rc::TTokenPlace> end = PopupEnd(popup);
            if (!rctokens::InsertLines(T, end ? rctokens::OwnLines(T, *end, *end) : std::nullopt, lines, false)) return false;
        }
        for (const auto& [beside, lines] : added)
            if (!rctokens::InsertLines(T, EntryLines(beside.first), lines, beside.second)) return false;
        return true;
    }

    // One level of indentation as the statement indents its entries (four blanks where none tells).
    QString IndentStep() const
    {
        int start = 0;
        const rc::TTokenPlace& first = T.Statement().First;
        const std::optional<QString> head = T.LineOf(first.File, first.Offset, &start);
        const QString outer = head ? head->left(first.Offset - start) : QString();
        for (size_t i = 0; i < FOld.size(); ++i) {
            const rc::TValuePlace* item = T.Find(QStringLiteral("item"), int(i));
            const std::optional<rctokens::TLines> lines = item ? rctokens::OwnLines(T, *item) : std::nullopt;
            if (!lines || !lines->Indent.startsWith(outer) || lines->Indent.size() == outer.size()) continue;
            const QString inner = lines->Indent.mid(outer.size());
            const int levels = FOld[i].Depth + 1;
            if (inner.size() % levels != 0) continue;
            const QString step = inner.left(inner.size() / levels);
            if (step.repeated(levels) == inner) return step;
        }
        return QStringLiteral("    ");
    }

    // Read command entry I's line with where its keyword and its ID start on it; nullopt where they are
    // not on one line.
    std::optional<rccolumns::TNeighbour> CommandLine(size_t I) const
    {
        const rc::TValuePlace* item = T.Find(QStringLiteral("item"), int(I));
        const rc::TValuePlace* text = T.Find(QStringLiteral("item.text"), int(I));
        const rc::TValuePlace* id = T.Find(QStringLiteral("item.id"), int(I));
        if (FOldPopup[I] || !item || !text || !id || item->Tokens.empty() || text->Tokens.empty() || id->Tokens.empty()) return std::nullopt;
        const rc::TTokenPlace& start = item->Tokens.front();
        const rc::TTokenPlace& command = id->Tokens.front();
        if (start.Offset < 0 || start.Composed || command.Composed || command.File != start.File || command.Offset < start.Offset)
            return std::nullopt;
        int lineStart = 0;
        const std::optional<QString> line = T.LineOf(start.File, start.Offset, &lineStart);
        if (!line || command.Offset - lineStart > line->size()) return std::nullopt;
        return rccolumns::TNeighbour{*line, start.Offset - lineStart, command.Offset - lineStart};
    }

    // The line of the read command entry nearest to read entry Near: one of Depth where there is one, else
    // of any depth; nullopt where no entry has its ID on its own line.
    std::optional<rccolumns::TNeighbour> CommandNeighbour(size_t Near, int Depth) const
    {
        std::optional<rccolumns::TNeighbour> best;
        size_t bestDistance = 0;
        bool bestAtDepth = false;
        for (size_t i = 0; i < FOld.size(); ++i) {
            const size_t distance = i > Near ? i - Near : Near - i;
            const bool atDepth = FOld[i].Depth == Depth;
            if (best && (bestAtDepth > atDepth || (bestAtDepth == atDepth && distance >= bestDistance))) continue;
            if (std::optional<rccolumns::TNeighbour> line = CommandLine(i)) {
                best = std::move(line);
                bestDistance = distance;
                bestAtDepth = atDepth;
            }
        }
        return best;
    }

    // The tab stops the read entries' lines align their IDs at.
    int TabWidth() const
    {
        std::vector<rccolumns::TNeighbour> lines;
        for (size_t i = 0; i < FOld.size(); ++i)
            if (std::optional<rccolumns::TNeighbour> line = CommandLine(i)) lines.push_back(std::move(*line));
        return rccolumns::TabWidthOf(lines);
    }

    // The lines of new entry Index (and its block) as the menu writer spells them, Indent before each (a
    // step in from the indentation of read entry Near's line); a command's ID in the column where the read
    // entries near Near put theirs, with their blanks.
    void NewLines(size_t Index, const QString& Indent, QStringList& Into, size_t Near) const
    {
        TResourceMenuItem* item = FNew[Index].Item;
        const rc::TTokenPlace& at = T.Statement().First;
        const auto literal = [&](const QString& Text) { return T.Literal(Text, at.File, at.Offset, false); };
        QString line = RCMenuEntryLine(item, FStandard, literal);
        if (!item->HasSubItems() && !(item->MenuType() & MFT_SEPARATOR)) {
            const QString head = QStringLiteral("MENUITEM ") + literal(item->Text()) + QLatin1Char(',');
            const std::optional<rccolumns::TNeighbour> like = CommandNeighbour(Near, FNew[Index].Depth);
            const std::optional<rctokens::TLines> nearLines = EntryLines(Near);
            const QString indent = (nearLines ? nearLines->Indent : QString()) + Indent;
            const std::optional<QString> gap = like ? rccolumns::GapLike(*like, indent + head, indent.size(), FTabWidth) : std::nullopt;
            if (gap && line.startsWith(head + QLatin1Char(' '))) line = head + *gap + line.mid(head.size() + 1);
        }
        Into << Indent + line;
        if (!item->HasSubItems()) return;
        const QString end = T.Statement().Last.Text;
        Into << Indent + (end == QLatin1String("}") ? QStringLiteral("{") : end.isUpper() ? QStringLiteral("BEGIN") : QStringLiteral("begin"));
        for (size_t j = Index + 1; j < FNew.size() && FNew[j].Depth > FNew[Index].Depth; ++j)
            if (FNew[j].Parent == int(Index)) NewLines(j, Indent + FIndentStep, Into, Near);
        Into << Indent + end;
    }

    TRCStatementText& T;
    TMenuResourceItem* FNow;
    bool FStandard;
    std::vector<TEntry> FOld, FNew;
    std::vector<int> FToNew, FToOld; // the paired entry's index, -2 for none
    std::vector<QString> FIdMacro;   // by read entry
    std::vector<bool> FOldPopup;     // by read entry: the script makes it a pop-up
    QString FIndentStep;             // one level of the statement's indentation
    int FTabWidth = 8;               // the tab stops its lines align their IDs at
};

bool WriteMenuTokens(TCustomResourceItem* Item, TRCStatementText& Text)
{
    auto* now = qobject_cast<TMenuResourceItem*>(Item);
    auto* read = qobject_cast<TMenuResourceItem*>(Text.ReadItem(Item));
    if (!now || !read) return false;
    // The statement has no place for the menu's own help ID.
    if (now->HelpID() != read->HelpID()) return false;
    return TMenuTokens(Text, now, read).Run();
}

} // namespace

void RcMenuTokenWriter_Initialize() { RegisterRCTokenWriter(RT_MENU, WriteMenuTokens); }

void RcMenuTokenWriter_Finalize() { UnregisterRCTokenWriter(RT_MENU); }
