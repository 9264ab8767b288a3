// The editor of last resort: any writable item's data as an editable hex dump, every typed byte written
// straight back into the item. A run of bytes typed one after the other is one undo step.
#pragma once

#include "model/ItemEditCheck.h"
#include "shell/koAtelier.h"

#include "model/ElementSymbols.h"

#include <memory>

class QAction;
class THexDump;
class TMemoryStream;
class TCustomUndoManager;
class TBinaryEditorUndoProvider;
struct TItemEditorSession;

class TFrameAtelierBinary : public TCustomResourceItemEditor, public IResourceItemGivenBack {
    Q_OBJECT

public:
    explicit TFrameAtelierBinary(QWidget* Parent = nullptr);
    ~TFrameAtelierBinary() override;
    void SetResourceItem(TCustomResourceItem* Item) override;
    std::shared_ptr<TCustomUndoManager> UndoHistory() override { return FUndoManager; }
    QString GetCaption() override;
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;
    // The bytes typed were refused: the item's show again once the key is handled.
    void ResourceItemGivenBack(TCustomResourceItem* Item) override;
    THexDump* HexDump() const { return FHexDump; }
    void Undo() { UndoStep(false); }
    void Redo() { UndoStep(true); }

    QAction* ActionEditUndo;
    QAction* ActionEditRedo;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    friend class TBinaryEditorUndoProvider;
    void LoadData();
    // Writes the buffer into the item; Bound names its elements (else the names they had are kept
    // where their numbers still are).
    void SaveData(const TElementSymbols* Bound = nullptr);
    void DataChanged();
    void GiveBackData();
    // The item's bytes shown again, the caret where it was.
    void ReloadKeepingCaret();
    // An undo or redo: the item and the buffer get Bytes, its elements the names of Bound.
    void RestoreData(const QByteArray& Bytes, const TElementSymbols& Bound);
    void ResetUndo();
    void UndoStep(bool Forward);
    void UpdateUndoActions();

    // The buffer the user edits.
    std::unique_ptr<TMemoryStream> FData;
    THexDump* FHexDump; // owned as a child widget
    // Set while the buffer is written into the item, so that its own change does not reload it.
    bool FSaving = false;
    // The names the item's elements were seen with, which a number typed back gets again.
    void NoteElementNames();
    std::shared_ptr<TItemEditorSession> FSession;
    std::shared_ptr<TCustomUndoManager> FUndoManager;
    std::shared_ptr<TBinaryEditorUndoProvider> FUndoProvider;
    // Set from the first byte of a run of typing until the caret is moved some other way.
    bool FTypingRun = false;
};

class TBinaryResourceItemEditorFactory {
    RESOURCE_EDITOR_FACTORY_CLASS(TBinaryResourceItemEditorFactory, TCustomResourceItemEditorFactory)
public:
    static bool Handles(TCustomResourceItem* ResourceItem);
    static IResourceItemEditorPtr CreateEditor();
};

void koAtelierBinary_Initialize();
void koAtelierBinary_Finalize();
