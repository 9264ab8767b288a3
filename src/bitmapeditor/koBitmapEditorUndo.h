#pragma once

// The bitmap editor's part in the undo service: its own provider set, which writes the same record
// stream as the general set but restores inside one editor update with the floating selection held, and
// the providers of the hot spot, the base image and the layer stack.

#include "shell/koUndoService.h"

class TBitmapEditor;

class TBitmapEditorUndoProviders : public TUndoProviders {
public:
    explicit TBitmapEditorUndoProviders(TBitmapEditor* BitmapEditor) : FBitmapEditor(BitmapEditor) {}
    // Restoring commits one editor update; the floating selection is locked meanwhile so the update does
    // not drop it into the image before the snapshot says what floats.
    void RestoreState(TStream& Stream) override;

private:
    TBitmapEditor* FBitmapEditor;
};

class TCustomBitmapEditorUndoProvider : public IUndoProvider {
public:
    explicit TCustomBitmapEditorUndoProvider(TBitmapEditor* BitmapEditor) : FBitmapEditor(BitmapEditor) {}

protected:
    TBitmapEditor* FBitmapEditor;
};

// Int32 X and Y; nothing without a hot spot. Restores only while the editor has a hot spot.
class TBitmapEditorHotspotUndoProvider : public TCustomBitmapEditorUndoProvider {
public:
    using TCustomBitmapEditorUndoProvider::TCustomBitmapEditorUndoProvider;
    void SaveState(TStream& Stream) override;
    void RestoreState(TStream& Stream) override;
};

// The base image, which holds the pixels while there are no layers: Int32 marker (width x height, or 0
// when the base image is empty or layers hold the pixels), Int32 width and height, then with a marker
// the bounding rectangle of the pixels with alpha and its rows.
class TBitmapEditorBufferUndoProvider : public TCustomBitmapEditorUndoProvider {
public:
    using TCustomBitmapEditorUndoProvider::TCustomBitmapEditorUndoProvider;
    void SaveState(TStream& Stream) override;
    void RestoreState(TStream& Stream) override;
};

// The layer stack's state.
class TBitmapEditorLayersUndoProvider : public TCustomBitmapEditorUndoProvider {
public:
    using TCustomBitmapEditorUndoProvider::TCustomBitmapEditorUndoProvider;
    void SaveState(TStream& Stream) override;
    void RestoreState(TStream& Stream) override;
};
