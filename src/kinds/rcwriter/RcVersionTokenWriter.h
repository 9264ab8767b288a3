// Version information written into a script by its tokens: an edited VERSIONINFO keeps its spelling
// (macros, `\0` in values, #ifdef'd flags, number bases, comments) and only the values that changed are
// rewritten, where the script (or its own #define) writes them.
#pragma once

class TCustomResourceItem;
class TRCStatementText;

// Records the edits that make the VERSIONINFO statement of Text say what Item now holds; false where they
// cannot be made by tokens (the statement is then written whole, after the save's question).
bool WriteVersionTokens(TCustomResourceItem* Item, TRCStatementText& Text);

void RcVersionTokenWriter_Initialize();
void RcVersionTokenWriter_Finalize();
