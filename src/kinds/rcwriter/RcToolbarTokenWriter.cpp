#include "RcToolbarTokenWriter.h"

#include "RcScriptSource.h"
#include "RcTokenWriterSupport.h"
#include "kinds/koResourceItemToolbar.h"
#include "kinds/koResourceModuleRC.h"

#include <optional>
#include <vector>

namespace {

class TToolbarTokens {
public:
    TToolbarTokens(TRCStatementText& Text, TToolbarResourceItem* Now, TToolbarResourceItem* Read)
        : T(Text), FNow(Now), FRead(Read), FNowItems(Now->Buttons()), FReadItems(Read->Buttons()),
          FIdMacro(rctokens::MacroByEntry(Text, QStringLiteral("toolbar.id"), FReadItems->Count()))
    {
    }

    bool Run()
    {
        if (!rctokens::ReplaceId(T, T.Find(QStringLiteral("cx")), QString(), uint16_t(FNow->Width()), uint16_t(FRead->Width())) ||
            !rctokens::ReplaceId(T, T.Find(QStringLiteral("cy")), QString(), uint16_t(FNow->Height()), uint16_t(FRead->Height())))
            return false;
        return rctokens::EditFlatList(
            T, QStringLiteral("toolbar.entry"), FReadItems->Count(), FNowItems->Count(), [&](int A, int B) { return Same(A, B); },
            [&](int Old, int New) { return WriteEntry(Old, FNowItems->Items(New)); },
            [&](int New, int Beside) -> std::optional<QString> { return EntryText(FNowItems->Items(New), Beside); });
    }

private:
    // The read entry Old and the entry New compile alike, and New's command symbol is the one the script
    // names there.
    bool Same(int Old, int New) const
    {
        TResourceToolbarItem* a = FReadItems->Items(Old);
        TResourceToolbarItem* b = FNowItems->Items(New);
        if (a->Command()->OrdinalValue() != b->Command()->OrdinalValue()) return false;
        const QString symbol = b->Separator() ? QString() : b->Command()->Identifier();
        return symbol.isEmpty() || FIdMacro[size_t(Old)] == symbol;
    }

    // An entry's text spelled as the read entry Like (-1: none): its keyword's letter case, the blanks
    // after it where it is a button, a number in the base of its number.
    QString EntryText(TResourceToolbarItem* Button, int Like) const
    {
        const rc::TValuePlace* entry = Like >= 0 ? T.Find(QStringLiteral("toolbar.entry"), Like) : nullptr;
        const rc::TValuePlace* id = Like >= 0 ? T.Find(QStringLiteral("toolbar.id"), Like) : nullptr;
        const rc::TTokenPlace* keyword = entry && !entry->Tokens.empty() ? &entry->Tokens.front() : nullptr;
        const bool lower = keyword && keyword->Text == keyword->Text.toLower();
        if (Button->Separator()) return lower ? QStringLiteral("separator") : QStringLiteral("SEPARATOR");
        QString command = RCCommandText(Button->Command());
        QString gap = QStringLiteral(" ");
        if (keyword && id && !id->Tokens.empty() && id->Tokens.front().File == keyword->File) {
            const rc::TTokenPlace& first = id->Tokens.front();
            const std::optional<QString> between = T.Chars(keyword->File, keyword->Offset + keyword->Length, first.Offset);
            if (between && !between->isEmpty() && between->trimmed().isEmpty() && !between->contains(QLatin1Char('\n'))) gap = *between;
            if (const std::optional<QString> written = T.Text(*id); written && first.Macro.isEmpty() && !Button->Command()->Symbol())
                command = rctokens::NumberLike(*written, Button->Command()->OrdinalValue());
        }
        return (lower ? QStringLiteral("button") : QStringLiteral("BUTTON")) + gap + command;
    }

    // A read entry made to say what New says: a command replaced where both are buttons, the entry's
    // tokens written anew where a button became a separator or the other way round.
    bool WriteEntry(int Index, TResourceToolbarItem* New)
    {
        TResourceToolbarItem* old = FReadItems->Items(Index);
        if (!old->Separator() && !New->Separator()) {
            const QString symbol = New->Command()->Symbol() ? New->Command()->ID() : QString();
            return rctokens::ReplaceId(T, T.Find(QStringLiteral("toolbar.id"), Index), symbol, New->Command()->OrdinalValue(),
                                       old->Command()->OrdinalValue());
        }
        const rc::TValuePlace* entry = T.Find(QStringLiteral("toolbar.entry"), Index);
        return entry && T.Replace(*entry, EntryText(New, Index));
    }

    TRCStatementText& T;
    TToolbarResourceItem* FNow;
    TToolbarResourceItem* FRead;
    TResourceToolbarItems* FNowItems;
    TResourceToolbarItems* FReadItems;
    std::vector<QString> FIdMacro; // by read entry
};

bool WriteToolbarTokens(TCustomResourceItem* Item, TRCStatementText& Text)
{
    auto* now = qobject_cast<TToolbarResourceItem*>(Item);
    auto* read = qobject_cast<TToolbarResourceItem*>(Text.ReadItem(Item));
    if (!now || !read) return false;
    now->Decode();
    read->Decode();
    return TToolbarTokens(Text, now, read).Run();
}

} // namespace

void RcToolbarTokenWriter_Initialize() { RegisterRCTokenWriter(RT_TOOLBAR, WriteToolbarTokens); }

void RcToolbarTokenWriter_Finalize() { UnregisterRCTokenWriter(RT_TOOLBAR); }
