// Toolbars written into the script as they were read: an edited TOOLBAR statement changes only the size
// and the BUTTON and SEPARATOR entries that changed; an entry added or removed gets or loses its own line,
// spelled and indented as the entries beside it.
#pragma once

void RcToolbarTokenWriter_Initialize();
void RcToolbarTokenWriter_Finalize();
