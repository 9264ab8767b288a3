// The token writer of string tables: an edited string entry written by its tokens.
#pragma once

class TRCStatementText;
class TResourceStringsString;
struct TRCSourceString;

// An edited string written by its tokens (its text where the entry or the script's macro that gives it
// alone spells it, its name where the entry names it); false where it cannot be.
bool WriteStringTokens(TRCStatementText& Text, const TRCSourceString& Place, const TResourceStringsString* String);
