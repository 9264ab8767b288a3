// An editor opened on an item that cannot be changed (ReadOnlyReason): whatever the kind, the person can
// look, select, copy and move between pages, and nothing can be typed, clicked or dropped into it, so that
// nothing typed is refused and lost later.
#pragma once

class QWidget;

// Makes Editor (an editor's control, with every widget it holds now or makes later) refuse input.
void MakeEditorReadOnly(QWidget* Editor);
