#include "RcStringTableTokenWriter.h"
#include "RcScriptSource.h"
#include "RcTokenEdits.h"
#include "RcTokenWriterSupport.h"

#include "kinds/koResourceItemString.h"

// An edited string written by its tokens: its text where the entry spells it (a macro's as the token
// writers write one), its name where the entry names it.
bool WriteStringTokens(TRCStatementText& Text, const TRCSourceString& Place, const TResourceStringsString* String)
{
    if (String->Value() != Place.ReadValue) {
        const rc::TValuePlace* value = Text.Find(QStringLiteral("string.text"), Place.Id);
        if (!value || !rctokens::ReplaceText(Text, *value, String->Value(), Place.Id)) return false;
    }
    if (String->DisplayName() != Place.ReadName) {
        const rc::TValuePlace* id = Text.Find(QStringLiteral("string.id"), Place.Id);
        if (!id) return false;
        // A name alone (a symbol renamed, or a number named) keeps the column of the text after it.
        const bool one = id->Tokens.size() == 1 && !id->Tokens.front().Composed && id->Tokens.front().Offset >= 0;
        if (!(one ? rctokens::ReplaceKeepingColumns(Text, id->Tokens.front(), String->DisplayName()) : Text.Replace(*id, String->DisplayName())))
            return false;
    }
    return true;
}

