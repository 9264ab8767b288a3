#pragma once

// Undo and redo of the bitmap editor. The undo action records every committed change of its editor as
// the editor's state before the change, labelled with the change's text; both actions step through the
// same history, which the editor keeps for them as the tool state "undo".

#include "bitmapeditor/koBitmapEditorAction.h"
#include "platform/Streams.h"
#include "shell/koUndoService.h"

#include <memory>

class TCustomBitmapEditorActionUndo : public TCustomBitmapEditorAction, public IBitmapEditorNotification {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TCustomBitmapEditorActionUndo, TCustomBitmapEditorAction)

public:
    // Subscribes to the editor, which finds or creates the shared history.
    explicit TCustomBitmapEditorActionUndo(IBitmapEditor* ABitmapEditor);
    // Unsubscribes (unless the editor went first) and lets the history go.
    ~TCustomBitmapEditorActionUndo() override;

    void BitmapEditorNotification(IBitmapEditor* BitmapEditor, uint8_t Kind) override;
    // Moves the history one step and writes the state to restore into FState.
    virtual void Step() = 0;
    // Restores the state Step gives in one committed editor update that the history does not record.
    void Execute(TBitmap32& Buffer) override;

    // Null once the editor is gone.
    IUndoStack* Stack() const { return FStack.get(); }

protected:
    TMemoryStream& State();
    // The history as the editor keeps it, with the states it writes straight into its file.
    TUndoStack* History() const;
    void ClearState();

    std::shared_ptr<IUndoStack> FStack;
    std::unique_ptr<TMemoryStream> FState;

private:
    bool FSubscribed = false;
};

// The recorder: it keeps the history of its editor.
class TBitmapEditorActionUndo : public TCustomBitmapEditorActionUndo {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionUndo, TCustomBitmapEditorActionUndo)

public:
    using TCustomBitmapEditorActionUndo::TCustomBitmapEditorActionUndo;
    static const TBitmapEditorDescriptor Descriptor;

    // "Undo %s" with the text of the step to undo; empty text when there is none.
    QString GetCaption() override;
    QString GetHint() override;
    bool GetEnabled() override;
    void BitmapEditorNotification(IBitmapEditor* BitmapEditor, uint8_t Kind) override;
    void Step() override;
    // The first undo after changes keeps the current state, so that redo can come back to it.
    void Execute(TBitmap32& Buffer) override;
};

class TBitmapEditorActionRedo : public TCustomBitmapEditorActionUndo {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionRedo, TCustomBitmapEditorActionUndo)

public:
    using TCustomBitmapEditorActionUndo::TCustomBitmapEditorActionUndo;
    static const TBitmapEditorDescriptor Descriptor;

    // "Redo %s" with the text of the step to redo; empty text when there is none.
    QString GetCaption() override;
    QString GetHint() override;
    bool GetEnabled() override;
    void Step() override;
};

// Registers the two actions, undo first.
void koBitmapEditorActionUndo_Initialize();
void koBitmapEditorActionUndo_Finalize();
