// The definitions of a header a person names as a new include: read from the file on disk, as the next
// opening of the script would read them, so that they are listed at once and a save changes the file
// line by line rather than writing it anew.
#pragma once

class TCustomResourceModule;
class TResourceSymbolFile;

// Reads the header File names (looked up beside the file that includes it, then beside the script) into
// File's symbols and includes, and records what it held. Nothing happens when the file is not there, the
// module has no script folder, or File holds symbols already. Raises what reading the file raises.
void ReadAddedHeaderSymbols(TCustomResourceModule* Module, TResourceSymbolFile* File);
