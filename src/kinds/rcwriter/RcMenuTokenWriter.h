// Menus written into the script as it was read: an edited MENU or MENUEX statement changes only the
// tokens of the entries' values that changed (texts, IDs, options, types and states), and an entry added
// or removed gets or loses a line of its own.
#pragma once

void RcMenuTokenWriter_Initialize();
void RcMenuTokenWriter_Finalize();
