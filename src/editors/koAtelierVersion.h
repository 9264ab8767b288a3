// The version information editor: the fixed file information and the flags, and the strings of one
// translation at a time, each edit written into the item at once.
#pragma once

#include "shell/PendingEdits.h"
#include "shell/koAtelier.h"

#include <QTableWidget>
#include <functional>
#include <memory>

class QAction;
class QSplitter;
class QTabBar;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class TVersionResourceItem;
class TCustomUndoManager;
class TVersionEditorUndoProvider;

// A key/value grid: one row per key, an in-place editor on the current value cell (an editable drop-down
// where the row has a pick list), the column titles in the header. Keys are unique (compared as the
// version strings compare them, with case); with editable keys, Insert adds a row below the current one
// and Ctrl+Delete deletes the current row.
class TValueListEditor : public QTableWidget {
    Q_OBJECT

public:
    explicit TValueListEditor(bool KeysEditable, QWidget* Parent = nullptr);

    bool KeysEditable() const { return FKeysEditable; }
    int RowCount() const { return rowCount(); }
    QString Key(int Row) const;
    QString ValueAt(int Row) const;
    // The row of a key; -1 when none.
    int FindRow(const QString& Key) const;
    // The value of a key; an unknown key gets a new row at the end.
    void SetValue(const QString& Key, const QString& Value);
    // The value cell of a row as the program shows it; no OnSetEditText.
    void SetCellValue(int Row, const QString& Value);
    void Clear();
    // A new empty row below Row (at the end for -1); answers its row.
    int InsertRow(int Row);
    void DeleteRow(int Row);
    void SetPickList(int Row, const QStringList& Items);
    QStringList PickList(int Row) const;

    // What a person typing into a cell does: the new text of the key (Column 0) or value (Column 1) cell.
    // A key that another row has already is refused (false) and the cell keeps its key.
    bool SetEditText(int Row, int Column, const QString& Text);
    // The cell being edited holds text that differs from the cell's.
    bool EditPending() const;
    // Puts the edited text into its cell as leaving the cell does. A refusal (a key another row has, a
    // value the item does not take) puts the cell's text back into the editor and raises.
    void CommitEdit();
    // Puts the cell's text back into the editor.
    void DiscardEdit();

    // A value typed into a row.
    std::function<void(int Row, const QString& Text)> OnSetEditText;
    // The keys or values changed (typed, a row with a key deleted).
    std::function<void()> OnStringsChange;
    // The pick list a row's editor offers, asked when the editor opens; starts with the row's own list.
    std::function<void(int Row, QStringList& Items)> OnGetPickList;
    // A cell partly in sight is not scrolled to sideways: a value cell wider than the rest of the view
    // would take the key column out of sight. A cell out of sight is brought into it.
    void scrollTo(const QModelIndex& Index, ScrollHint Hint = EnsureVisible) override;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) override;

private:
    // The open editor of the current cell; nullptr when none.
    QWidget* CellEditor() const;
    bool FKeysEditable;
    QList<QStringList> FPickLists;
};

class TFrameAtelierVersion : public TCustomResourceItemEditor, public IPendingEdits {
    Q_OBJECT

public:
    explicit TFrameAtelierVersion(QWidget* Parent = nullptr);
    ~TFrameAtelierVersion() override;

    void SetResourceItem(TCustomResourceItem* Item) override;

    std::shared_ptr<TCustomUndoManager> UndoHistory() override { return FUndoManager; }
    QString GetCaption() override;
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;
    // The edited item; raises when the frame edits something else.
    TVersionResourceItem* ResourceItem() const;
    // The translation whose strings are shown (0 when the item has none and no strings).
    uint32_t Translation() const { return FTranslation; }
    bool HasTranslations() const { return FHasTranslations; }

    // IPendingEdits: the cells being edited in both lists.
    bool HasPendingEdits() override;
    void CommitPendingEdits() override;
    void DiscardPendingEdits() override;

    // How the frame tells the person something (caption, text); a message box when unset.
    std::function<void(const QString& Caption, const QString& Text)> OnMessage;

    QSplitter* Splitter1;
    QWidget* PanelTop;
    QSplitter* Splitter2;
    TValueListEditor* ValueListEditorFileInfo;
    QTreeWidget* ListViewFlags;
    QWidget* PanelTranslations;
    QTabBar* TabSetTranslations;
    QToolBar* ToolBar1;
    QAction* ActionAdd;
    QAction* ActionDelete;
    TValueListEditor* ValueListEditorStrings;
    // Each change of the item is one step, named after what the person changed (with it the values a
    // shared definition gives).
    QAction* ActionEditUndo;
    QAction* ActionEditRedo;
    void Undo() { UndoStep(false); }
    void Redo() { UndoStep(true); }

protected:
    void resizeEvent(QResizeEvent* Event) override;

private:
    // The flags beside the fixed information where the frame is wide enough for its keys and whole values
    // beside them, else below it.
    void ArrangeTop();
    int FFixedRowsHeight = 0;
    int FFixedValueWidth = 0;
    class TUpdateLock;
    void BeginLock() { ++FUpdateLockCount; }
    void EndLock();
    void LoadFromItem();
    // Whether the lists show other values than the item holds (a change made with the one typed: the
    // values a shared definition gives).
    bool ShownDiffers() const;
    void ShowFileInfo(TVersionResourceItem* Item);
    void ShowStrings();
    void UpdateActions();
    void FileInfoSetEditText(int Row, const QString& Text);
    void FileInfoGetPickList(int Row, QStringList& Items);
    void ListViewFlagsItemChecked(QTreeWidgetItem* Row);
    void TabSetTranslationsClick();
    void ValueListEditorStringsStringsChange();
    void ActionAddExecute();
    void ActionDeleteExecute();
    void ShowMessage(const QString& Caption, const QString& Text);
    friend class TVersionEditorUndoProvider;
    void ResetUndo();
    void UndoStep(bool Forward);
    void UpdateUndoActions();

    int FUpdateLockCount = 0;
    QStringList FFileTypeDriver;
    QStringList FFileTypeFont;
    uint32_t FTranslation = 0;
    bool FHasTranslations = false;
    bool FChangedWhileLocked = false;
    bool FRestoring = false;
    QString FEditName; // the next step's name
    std::shared_ptr<TCustomUndoManager> FUndoManager;
    std::shared_ptr<TVersionEditorUndoProvider> FUndoProvider;
};

class TVersionResourceItemEditorFactory {
    RESOURCE_EDITOR_FACTORY_CLASS(TVersionResourceItemEditorFactory, TCustomResourceItemEditorFactory)
public:
    static bool Handles(TCustomResourceItem* ResourceItem);
    static IResourceItemEditorPtr CreateEditor();
};

void koAtelierVersion_Initialize();
void koAtelierVersion_Finalize();
