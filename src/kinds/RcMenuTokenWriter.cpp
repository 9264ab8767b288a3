#include "RcMenuTokenWriter.h"

#include "RcTokenWriterSupport.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceModuleRCMenuWriter.h"
#include "model/koResources.h"

#include <vector>

namespace {

const uint16_t StandardOptionFlags = 0x0001 | 0x0002 | 0x0008 | 0x0020 | 0x0040 | 0x4000;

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

bool SameShape(const TEntry& A, const TEntry& B) { return A.Depth == B.Depth && A.Item->HasSubItems() == B.Item->HasSubItems(); }

class TMenuTokens {
public:
    TMenuTokens(TRCStatementText& Text, TMenuResourceItem* Now, TMenuResourceItem* Read)
        : T(Text), FNow(Now), FStandard(!Read->Extended())
    {
        Flatten(Now->Items(), 0, -1, FNew);
        Flatten(Read->Items(), 0, -1, FOld);
    }

    bool Run()
    {
        if (FStandard)
            for (const TEntry& e : FNew)
                if (StandardMenuFlags(e.Item) < 0) return false; // the statement would have to become MENUEX
        // Entries kept at both ends; in between, the same shape entry by entry, or entries only added or
        // only removed.
        size_t head = 0;
        while (head < FOld.size() && head < FNew.size() && Same(head, FNew[head])) ++head;
        size_t tail = 0;
        while (tail < FOld.size() - head && tail < FNew.size() - head && Same(FOld.size() - 1 - tail, FNew[FNew.size() - 1 - tail]))
            ++tail;
        const size_t oldMiddle = FOld.size() - head - tail, newMiddle = FNew.size() - head - tail;
        if (oldMiddle == newMiddle) {
            for (size_t i = head; i < head + oldMiddle; ++i) {
                if (!SameShape(FOld[i], FNew[i]) || FOld[i].Parent != FNew[i].Parent) return false;
                if (!WriteEntry(int(i), FOld[i].Item, FNew[i].Item)) return false;
            }
            return true;
        }
        if (oldMiddle == 0) return Insert(head, newMiddle);
        if (newMiddle == 0) return Remove(head, oldMiddle);
        return false;
    }

private:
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
        if (symbol.isEmpty()) return true;
        const rc::TValuePlace* id = T.Find(QStringLiteral("item.id"), int(Old));
        return id && id->Tokens.size() == 1 && id->Tokens.front().Macro == symbol;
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
        return Field(Index, "item.type", New->MenuType(), Old->MenuType()) && Field(Index, "item.state", New->State(), Old->State()) &&
               Field(Index, "item.helpid", New->HelpID()->OrdinalValue(), Old->HelpID()->OrdinalValue());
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
        return T.Replace(*value, rctokens::SpellNumber(New, *spelled));
    }

    QString EntryLine(TResourceMenuItem* Item, const rc::TTokenPlace& At) const
    {
        return RCMenuEntryLine(Item, FStandard, [&](const QString& Text) { return T.Literal(Text, At.File, At.Offset, false); });
    }

    // New entries [From, From + Count) of one level, none a pop-up, go before their next sibling's line or
    // after their previous sibling's.
    bool Insert(size_t From, size_t Count)
    {
        const int parent = FNew[From].Parent;
        for (size_t i = From; i < From + Count; ++i)
            if (FNew[i].Item->HasSubItems() || FNew[i].Parent != parent) return false;
        // The neighbour that was read: the next entry of the same level, else the previous one.
        const size_t next = From + Count;
        const bool before = next < FNew.size() && FNew[next].Parent == parent && FNew[next].Depth == FNew[From].Depth;
        int neighbour = -1; // old index
        if (before) {
            neighbour = int(From); // the old entry at From is the new one after the inserted run
        } else {
            if (From == 0) return false;
            // The previous sibling: the nearest entry before at the same level and parent.
            for (size_t i = From; i-- > 0;)
                if (FNew[i].Parent == parent && FNew[i].Depth == FNew[From].Depth) {
                    neighbour = int(i);
                    break;
                }
            if (neighbour < 0 || FOld[size_t(neighbour)].Item->HasSubItems()) return false; // a pop-up's block end is not recorded
        }
        const rc::TValuePlace* item = T.Find(QStringLiteral("item"), neighbour);
        if (!item) return false;
        const std::optional<rctokens::TLines> lines = rctokens::OwnLines(T, *item);
        if (!lines) return false;
        QString text;
        for (size_t i = From; i < From + Count; ++i) {
            text += lines->Indent + RCMenuEntryLine(FNew[i].Item, FStandard, [&](const QString& Text) {
                        return T.Literal(Text, lines->File, before ? lines->Start : lines->End, false);
                    }) + QStringLiteral("\r\n");
        }
        return T.Insert(lines->File, before ? lines->Start : lines->End, text);
    }

    // Read entries [From, From + Count), none a pop-up, lose their lines.
    bool Remove(size_t From, size_t Count)
    {
        for (size_t i = From; i < From + Count; ++i) {
            if (FOld[i].Item->HasSubItems()) return false;
            const rc::TValuePlace* item = T.Find(QStringLiteral("item"), int(i));
            if (!item) return false;
            const std::optional<rctokens::TLines> lines = rctokens::OwnLines(T, *item);
            if (!lines || !T.Remove(lines->File, lines->Start, lines->End - lines->Start)) return false;
        }
        return true;
    }

    TRCStatementText& T;
    TMenuResourceItem* FNow;
    bool FStandard;
    std::vector<TEntry> FOld, FNew;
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
