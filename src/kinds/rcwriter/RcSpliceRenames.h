// The pass of a splice for symbols renamed or removed since the read: which statements name one, a renamed
// symbol's tokens written with its new name, and its uses in the branches the compile skipped.
#pragma once

class TRCStatementText;
struct TRCSourceStatement;

namespace rcsplice {

class TRCSplicePlan;

// Whether Statement's lines name a symbol gone since the read: it is then written anew.
bool UsesGoneName(TRCSplicePlan& Plan, const TRCSourceStatement& Statement);
// Every use of a renamed symbol on Statement's lines (in each #if branch: a build that takes the other
// one needs the new name too) written with the name it has now, the columns after it kept; false where
// a name gone that is not renamed is left where the writer's edits do not write over it, or the lines
// cannot be found in the text the compile read.
bool WriteRenamedTokens(TRCSplicePlan& Plan, TRCStatementText& Text, const TRCSourceStatement& Statement);
// Whether every item Statement made is as read but for a name that is a renamed symbol's new one: the
// same language and file, the bytes it was read with.
bool OnlyRenamed(TRCSplicePlan& Plan, const TRCSourceStatement& Statement);
// The renamed names outside every statement, in the branches the compile skipped (copies of statements
// kept in #if 0): a build that takes such a branch needs the new name as much as the live one.
void SpliceSkippedRenames(TRCSplicePlan& Plan);

} // namespace rcsplice
