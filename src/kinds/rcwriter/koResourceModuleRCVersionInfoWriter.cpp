/*
 * Writes a version resource item as an RC script VERSIONINFO statement: the fixed fields first,
 * then a body holding a StringFileInfo block and a VarFileInfo block. SaveToStream is used for an
 * item once Handles accepts it. It keeps what the item recorded when it was read: each string
 * table's key, the item's own flags mask, and whether VarFileInfo came before StringFileInfo. The
 * comparer orders version strings by language, then by character set.
 */
#include "koResourceModuleRCVersionInfoWriter.h"

#include "kinds/koResourceItemVersionInfo.h"
#include "kinds/rcwriter/RcNumbers.h"
#include "platform/Format.h"

int TVersionInfoStringComparer::Compare(const TVersionInfoString* A, const TVersionInfoString* B)
{
    // The language difference decides first. For example, languages 0x409 and 0x407 give 2
    // whatever their charsets, and only equal languages fall through to the charset difference.
    const int language = int(A->Language()) - int(B->Language());
    return language != 0 ? language : int(A->Charset()) - int(B->Charset());
}

bool TRCItemVersionInfoWriter::Handles(TCustomResourceItem* Item)
{
    // Accepts only items whose runtime type is TVersionResourceItem or derives from it.
    return qobject_cast<TVersionResourceItem*>(Item) != nullptr;
}

void TRCItemVersionInfoWriter::SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool)
{
    // Precondition: Item passed Handles, because the cast result is dereferenced below without a
    // check.
    auto* version = qobject_cast<TVersionResourceItem*>(Item);
    // All six fixed numbers below are spelled through this one lambda, so they share the
    // HexForm(0, "L") form.
    auto hex = [](uint32_t value) { return rctokens::SpellNumber(value, rctokens::HexForm(0, QStringLiteral("L"))); };
    WriteItem(Encoder, Item);
    // The fixed fields sit one level in, between the statement header and its body, since RC
    // syntax puts them before BEGIN.
    BeginBlock(nullptr);
    WriteLine(Encoder, QStringLiteral("FILEVERSION ") + VersionToStr(version->FileVersion(), QLatin1Char(',')));
    WriteLine(Encoder, QStringLiteral("PRODUCTVERSION ") + VersionToStr(version->ProductVersion(), QLatin1Char(',')));
    // The item's own mask: a fixed one would change the resource on every trip through a script.
    WriteLine(Encoder, QStringLiteral("FILEFLAGSMASK ") + hex(version->FileInfo().dwFileFlagsMask));
    WriteLine(Encoder, QStringLiteral("FILEFLAGS ") + hex(uint32_t(version->FileFlags().Bits())));
    WriteLine(Encoder, QStringLiteral("FILEOS ") + hex(version->FileOS()));
    // Only the low seven bits of the file type are written.
    WriteLine(Encoder, QStringLiteral("FILETYPE ") + hex(uint32_t(version->FileType()) & 0x7F));
    WriteLine(Encoder, QStringLiteral("FILESUBTYPE ") + hex(version->FileSubType()));
    EndBlock(nullptr);
    // Opens the body that both info blocks share; the EndBlock(&Encoder) after them closes it.
    BeginBlock(&Encoder);

    const auto writeStrings = [&] {
        const auto tables = version->StringTables();
        // With no string tables, no StringFileInfo block is written at all.
        if (tables.empty()) return;
        WriteText(Encoder, QStringLiteral("BLOCK \"StringFileInfo\" "));
        WriteLine(Encoder, QStringLiteral("BEGIN"), false);
        BeginBlock(nullptr);
        // Tables in the order read, each under the key it was read with.
        for (const auto& table : tables) {
            // The key comes from the translation of the table's first string, so each table needs
            // at least one string.
            WriteText(Encoder, QStringLiteral("BLOCK \"%1\" ").arg(version->TableKey(table.front()->Translation())));
            WriteLine(Encoder, QStringLiteral("BEGIN"), false);
            BeginBlock(nullptr);
            // The key is escaped too: a quote in it would end the literal early.
            for (const TVersionInfoString* string : table)
                WriteLine(Encoder, QStringLiteral("VALUE ") + Encoder.Escape(string->Key(), true) + QStringLiteral(", ")
                                       + Encoder.Escape(string->Value(), true));
            EndBlock(&Encoder);
        }
        EndBlock(&Encoder);
    };
    // Dereferenced without a check, so the item must have a translation list even when that list
    // is empty.
    const TVersionInfoTranslationList& translations = *version->Translations();
    const auto writeTranslations = [&] {
        if (translations.Count() == 0) return;
        WriteText(Encoder, QStringLiteral("BLOCK \"VarFileInfo\" "));
        WriteLine(Encoder, QStringLiteral("BEGIN"), false);
        BeginBlock(nullptr);
        // pair spells one language ID with HexForm(4), followed by its charset in SpellNumber's
        // default form. comment appends the language name as a // comment.
        auto pair = [&](int i) -> QString {
            return rctokens::SpellNumber(translations.LanguageID(i), rctokens::HexForm(4)) + QStringLiteral(", ") +
                   rctokens::SpellNumber(translations.CharsetID(i));
        };
        auto comment = [&](int i) -> QString { return QStringLiteral(" // ") + translations.LanguageName(i); };
        if (translations.Count() == 1) {
            WriteLine(Encoder, QStringLiteral("VALUE \"Translation\", ") + pair(0) + comment(0));
        } else {
            // One VALUE holds every pair: a compiler refuses a second Translation line.
            WriteLine(Encoder, QStringLiteral("VALUE \"Translation\","));
            BeginBlock(nullptr);
            for (int i = 0; i < translations.Count(); ++i)
                WriteLine(Encoder, pair(i) + (i + 1 < translations.Count() ? QStringLiteral(",") : QString()) + comment(i));
            EndBlock(nullptr);
        }
        EndBlock(&Encoder);
    };
    // Exactly one of the two writeTranslations calls runs, so VarFileInfo lands before or after
    // the strings as the item records.
    if (version->VarFileInfoFirst()) writeTranslations();
    writeStrings();
    if (!version->VarFileInfoFirst()) writeTranslations();
    EndBlock(&Encoder);
    // An empty line separates the statement from whatever is written next.
    WriteLine(Encoder, QString(), false);
}

// Registers the writer class through its ClassInfo; koResourceModuleRCVersionInfoWriter_Finalize
// undoes this.
void koResourceModuleRCVersionInfoWriter_Initialize() { TRCItemVersionInfoWriter::ClassInfo()->Register(0); }

void koResourceModuleRCVersionInfoWriter_Finalize() { TRCItemVersionInfoWriter::ClassInfo()->Unregister(); }
