// Accelerator tables written into the script as it was read: an edited ACCELERATORS statement changes
// only the keys, commands and option keywords of the entries that changed, whether the table was edited
// entry by entry or its bytes were typed anew, and an entry added or removed gets or loses its own line.
#pragma once

void RcAcceleratorTokenWriter_Initialize();
void RcAcceleratorTokenWriter_Finalize();
