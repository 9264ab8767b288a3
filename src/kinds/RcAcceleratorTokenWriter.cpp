#include "RcAcceleratorTokenWriter.h"

#include "RcTokenWriterSupport.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceModuleRCAcceleratorWriter.h"
#include "model/koResources.h"

namespace {

const uint16_t OptionFlags = FVIRTKEY | FNOINVERT | FSHIFT | FCONTROL | FALT;

class TAcceleratorTokens {
public:
    TAcceleratorTokens(TRCStatementText& Text, TAcceleratorResourceItem* Now, TAcceleratorResourceItem* Read)
        : T(Text), FNow(Now->Accelerators()), FRead(Read->Accelerators()), FVirtualKeys(RCVirtualKeyNames(Now->Module()))
    {
    }

    bool Run()
    {
        const int oldCount = FRead->Count(), newCount = FNow->Count();
        int head = 0;
        while (head < oldCount && head < newCount && Same(head, head)) ++head;
        int tail = 0;
        while (tail < oldCount - head && tail < newCount - head && Same(oldCount - 1 - tail, newCount - 1 - tail)) ++tail;
        const int oldMiddle = oldCount - head - tail, newMiddle = newCount - head - tail;
        if (oldMiddle == newMiddle) {
            for (int i = head; i < head + oldMiddle; ++i)
                if (!WriteEntry(i, FRead->Items(i), FNow->Items(i))) return false;
            return true;
        }
        if (oldMiddle == 0) return Insert(head, newMiddle);
        if (newMiddle == 0) return Remove(head, oldMiddle);
        return false;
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
        if (symbol.isEmpty()) return true;
        const rc::TValuePlace* id = T.Find(QStringLiteral("accel.id"), Old);
        return id && id->Tokens.size() == 1 && id->Tokens.front().Macro == symbol;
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
            // A key the script spells as a number stays a number in its base.
            bool number = false;
            QString(*spelled).remove(QLatin1Char('L'), Qt::CaseInsensitive).toUInt(&number, 0);
            const QString text = number ? rctokens::SpellNumber(n.key, *spelled) : RCAcceleratorKeyText(New, FVirtualKeys, true);
            if (text != *spelled && !T.Replace(*key, text)) return false;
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

    // New entries [From, From + Count) go before the line of the entry read after them, or after the line of
    // the one before them.
    bool Insert(int From, int Count)
    {
        const bool before = From < FRead->Count();
        if (!before && From == 0) return false;
        const rc::TValuePlace* entry = T.Find(QStringLiteral("accel"), before ? From : From - 1);
        if (!entry) return false;
        const std::optional<rctokens::TLines> lines = rctokens::OwnLines(T, *entry);
        if (!lines) return false;
        QString text;
        for (int i = From; i < From + Count; ++i)
            text += lines->Indent + RCAcceleratorEntryLine(FNow->Items(i), FVirtualKeys, true) + QStringLiteral("\r\n");
        return T.Insert(lines->File, before ? lines->Start : lines->End, text);
    }

    bool Remove(int From, int Count)
    {
        for (int i = From; i < From + Count; ++i) {
            const rc::TValuePlace* entry = T.Find(QStringLiteral("accel"), i);
            if (!entry) return false;
            const std::optional<rctokens::TLines> lines = rctokens::OwnLines(T, *entry);
            if (!lines || !T.Remove(lines->File, lines->Start, lines->End - lines->Start)) return false;
        }
        return true;
    }

    TRCStatementText& T;
    TAcceleratorItems* FNow;
    TAcceleratorItems* FRead;
    TRCVirtualKeyNames FVirtualKeys;
};

// Bytes typed in the binary view are loaded into the table as well: its entries are what those bytes
// decode to, compared with the entries read like any other edit.
bool WriteAcceleratorTokens(TCustomResourceItem* Item, TRCStatementText& Text)
{
    auto* now = qobject_cast<TAcceleratorResourceItem*>(Item);
    auto* read = qobject_cast<TAcceleratorResourceItem*>(Text.ReadItem(Item));
    if (!now || !read) return false;
    // Bytes that do not end at the last entry (or hold more after it) are not what a statement writes.
    if (now->HasLoadedData() && now->LoadedData().size() != qsizetype(now->Accelerators()->Count()) * 8) return false;
    return TAcceleratorTokens(Text, now, read).Run();
}

} // namespace

void RcAcceleratorTokenWriter_Initialize() { RegisterRCTokenWriter(RT_ACCELERATOR, WriteAcceleratorTokens); }

void RcAcceleratorTokenWriter_Finalize() { UnregisterRCTokenWriter(RT_ACCELERATOR); }
