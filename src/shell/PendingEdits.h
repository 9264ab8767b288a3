// A value typed into an in-place edit (a row of the Properties pane, a cell of an editor) and not yet
// committed. The commands that save, close or replace the module, or show another item, settle such
// values first through the panes and editors that hold them, so that what is written is what the
// window shows, and the change mark and the save question follow what was typed.
#pragma once

class IPendingEdits {
public:
    // A value is typed that differs from the one its edit was opened with.
    virtual bool HasPendingEdits() = 0;
    // Commits every typed value. A refused value raises with its reason (its edit shows the value it
    // had again), which stops the command that asked.
    virtual void CommitPendingEdits() = 0;
    // Drops every typed value: the edits show the values they were opened with.
    virtual void DiscardPendingEdits() = 0;

protected:
    ~IPendingEdits() = default;
};
