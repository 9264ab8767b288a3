// The token writer of data blocks: RCDATA and types named by text (TEXTINCLUDE, a project's own type)
// whose block is one narrow literal.
#pragma once

class TCustomResourceItem;
class TRCStatementText;

// A resource whose statement may hold its data as a block of its own: RCDATA, or a type named by text.
bool RawDataType(TCustomResourceItem* Item);
// Such a resource whose block holds one narrow string literal, its data: the literal written anew, spelled
// as the file spells literals. Declined for any other block, or data beyond ASCII (whose code page a narrow
// literal would have to be told).
bool WriteRawDataTokens(TCustomResourceItem* Item, TRCStatementText& Text);
