// The menu editor: the menu view in design mode, edited in place on its bar, with the selected entry in
// the property inspector. Each edit of the menu is one undo step.
#pragma once

#include "editors/EditorMadeSymbols.h"
#include "editors/ItemEditorSessions.h"
#include "shell/koAtelier.h"
#include "shell/koUndoService.h"

#include <functional>
#include <optional>
#include <memory>

class QAction;
class TMenuResourceItem;
class TResourceSymbol;
class TMenuResourceItemView;
class TFrameAtelierMenu;

// The name of the undo step of a change made outside the bar (the property inspector).
extern const char* const SMenuPropertiesModified;

// A state: Int32 length and the menu as it saves itself, Int32 N and the N symbol names of the entries'
// IDs (depth first; empty for none), Int32 depth and the indices leading to the selected entry, Int32 1
// when the menu is an extended one, else 0.
void SaveMenuEditorState(TStream& Stream, TMenuResourceItem& Menu, const QList<int>& Selection);
// Loads the menu, binds the IDs to the symbols named where the module has them (or Missing makes them
// again, of the value the state gives the entry; none for the menu's own name), and answers the selection.
QList<int> RestoreMenuEditorState(TStream& Stream, TMenuResourceItem& Menu,
                                  const std::function<TResourceSymbol*(const QString&, std::optional<int32_t>)>& Missing = {});

class TMenuEditorUndoProvider : public IUndoProvider {
public:
    explicit TMenuEditorUndoProvider(TFrameAtelierMenu* Editor) : FEditor(Editor) {}
    void SaveState(TStream& Stream) override;
    void RestoreState(TStream& Stream) override;
    // The editor is going: the provider does nothing from now on.
    void Release() { FEditor = nullptr; }

private:
    TFrameAtelierMenu* FEditor;
};

class TFrameAtelierMenu : public TCustomResourceItemEditor {
    Q_OBJECT

public:
    explicit TFrameAtelierMenu(QWidget* Parent = nullptr);
    ~TFrameAtelierMenu() override;

    void SetResourceItem(TCustomResourceItem* Item) override;
    void Deactivate() override;
    void Navigate(const IResourceMessagePtr& Target) override;
    QWidget* GetControl() override;
    QString GetCaption() override;
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;

    // The embedded view, made on first use.
    TMenuResourceItemView* GetView();
    TCustomUndoManager* UndoManager() const { return FUndoManager.get(); }
    std::shared_ptr<TCustomUndoManager> UndoHistory() override { return FUndoManager; }
    void Undo();
    void Redo();
    void UpdateActions();

    QAction* ActionEditUndo;
    QAction* ActionEditRedo;

private:
    friend class TMenuEditorUndoProvider;
    void UndoStep(bool Forward);
    // The indices from the bar down to the selected entry; empty for none.
    QList<int> SelectionPath() const;
    void SelectPath(const QList<int>& Path);
    void ResetUndo();
    // The menu as the history compares it (selection aside); empty without a menu.
    QByteArray SessionContent() const;

    IResourceItemViewPtr FResourceItemView;
    TMenuResourceItemView* FView = nullptr;
    // The item's own: its steps outlive this editor, so that the menu shown again (after a clone, another
    // item) keeps them.
    std::shared_ptr<TItemEditorSession> FSession;
    std::shared_ptr<TCustomUndoManager> FUndoManager;
    std::shared_ptr<TMenuEditorUndoProvider> FUndoProvider;
    bool FRestoring = false;
    QList<int> FRestoredSelection;
    std::shared_ptr<TEditorMadeSymbols> FMadeSymbols;
};

class TMenuResourceItemEditorFactory {
    RESOURCE_EDITOR_FACTORY_CLASS(TMenuResourceItemEditorFactory, TCustomResourceItemEditorFactory)
public:
    static bool Handles(TCustomResourceItem* ResourceItem);
    static IResourceItemEditorPtr CreateEditor();
};

void koAtelierMenu_Initialize();
void koAtelierMenu_Finalize();
