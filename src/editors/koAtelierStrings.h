// The string table editor: the strings of a string or message table in a virtual three-column list
// (symbol, number, text), edited in place, sorted by any column, with Ins and Del adding and removing
// strings. Long texts open in the "Edit text" dialog.
#pragma once

#include "EditorMadeSymbols.h"
#include "shell/koAtelier.h"
#include "shell/PendingEdits.h"
#include "shell/koListView.h"

#include <QCollator>
#include <QTreeView>

#include <functional>
#include <memory>
#include <vector>

class QAbstractTableModel;
class TCustomStringResourceItem;
class TResourceStringsString;
class TStringsListModel;
class ITextEditorDialogs;
class TCustomUndoManager;
class TLinkedItemsState;
class IUndoProvider;
struct TItemEditorSession;

// Orders strings by the keys of a list column: 1 symbol, 2 number, 3 text, each followed by the other
// two keys; a negative column reverses every key. Names and texts compare without case, by the locale.
class TStringItemComparer {
public:
    explicit TStringItemComparer(int SortColumn);
    // Below 0 when Left goes first, 0 when equal, above 0 when Right goes first.
    int Compare(const TResourceStringsString* Left, const TResourceStringsString* Right) const;
    // Sorts Items with the comparer; the same order as Compare gives, with each key read once.
    void Sort(std::vector<TResourceStringsString*>& Items) const;

    struct TTextKey;

private:
    TTextKey MakeKey(const QString& Text) const;
    int FSortColumn;
    QCollator FCollator;
    bool FPlain;
};

// A report list whose rows are not kept anywhere: the owner answers for a row when it is shown (the
// list holds a row count only), so a table of any size costs nothing up front. Cells are edited with the
// editors of TListView, laid over the cell. Rows are indexes; column 0 is the caption.
class TStringsListView : public QTreeView, public IListViewEditorHost {
    Q_OBJECT

public:
    using TDataEvent = std::function<QString(int Row, int Column)>;
    using TBeginEditEvent = std::function<void(int Row, int Column, bool& Accept)>;
    using TGetEditorEvent = std::function<void(int Row, int Column, IListViewEditorPtr& Editor)>;
    using TEndEditEvent = std::function<void(const QString& Value, bool Accept)>;
    using TEditClickEvent = std::function<void(int Row, int Column, int X, int Y)>;
    using TKeyEvent = std::function<void(int& Key, Qt::KeyboardModifiers Shift)>;

    explicit TStringsListView(const QStringList& Columns, QWidget* Parent = nullptr);
    ~TStringsListView() override;

    int RowCount() const;
    // Tells the list the number of rows; every row is asked for again.
    void SetRowCount(int Count);
    // Rows inserted or removed at Row: the rows after it move, the others stay as shown.
    void InsertRow(int Row);
    void RemoveRow(int Row);
    // The rows' texts changed (First to Last; all rows when Last is -1).
    void RowsChanged(int First, int Last = -1);

    // The selected (and focused) row; -1 for none.
    int Selected() const;
    void SetSelected(int Row);

    const IListViewEditorPtr& Editor() const { return FEditor.Editor(); }
    // A cell is being edited and its text was changed.
    bool EditPending() const { return FEditor.Pending(); }
    // The text the running editor was opened with.
    const QString& EditOpenText() const { return FEditor.OpenText(); }
    // Starts editing the cell under X (viewport coordinates) of the row, or the given column.
    bool EditAt(int Row, int X);
    bool EditColumn(int Row, int Column);
    // The column of the cell last pressed or edited, which F2 edits; -1 before any.
    int CurrentColumn() const { return FCurrentColumn; }
    void EndEdit(bool Accept);
    bool GetColumnRect(int Row, int Column, QRect& Rect);
    void SetColumnSortIndicator(int Column, TListViewSortIndicator Indicator);
    // Shown centred in the empty list.
    void SetEmptyText(const QString& Value);

    void EditorEndEdit(IListViewEditor* Editor, bool Accept) override;
    void EditorKeyDown(IListViewEditor* Editor, int& Key, Qt::KeyboardModifiers Shift) override;

    // Display text of a cell; the edit text is the same unless OnEditText answers.
    TDataEvent OnData;
    TDataEvent OnEditText;
    TBeginEditEvent OnBeginEdit;
    TGetEditorEvent OnGetEditor;
    TEndEditEvent OnEndEdit;
    // A click on a row that was already selected (a double-click edits the cell itself).
    TEditClickEvent OnEditClick;
    // The list's keys and those of a running editor; setting Key to 0 takes it.
    TKeyEvent OnKeyDown;
    std::function<void(int Column)> OnColumnClick;
    // The selected row changed.
    std::function<void(int Row)> OnSelectionChange;

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class TStringsListModel;
    int KeyDown(int Key, Qt::KeyboardModifiers Shift);

    TStringsListModel* FModel;
    TListViewEditorSlot FEditor{this};
    QString FEmptyText;
    int FPressedSelectedRow = -1;
    int FCurrentColumn = -1;
    QPoint FClickPos;
};

class TFrameAtelierStrings : public TCustomResourceItemEditor, public IPendingEdits {
    Q_OBJECT

public:
    explicit TFrameAtelierStrings(QWidget* Parent = nullptr);
    ~TFrameAtelierStrings() override;

    void SetResourceItem(TCustomResourceItem* Item) override;

    std::shared_ptr<TCustomUndoManager> UndoHistory() override { return FUndoManager; }
    void Navigate(const IResourceMessagePtr& Target) override;
    QString GetCaption() override;
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;
    TCustomStringResourceItem* GetResourceItem() const;

    // IPendingEdits: the cell being edited.
    bool HasPendingEdits() override { return ListViewStrings->EditPending(); }
    void CommitPendingEdits() override;
    void DiscardPendingEdits() override;

    // Column clicks give 1, 2 or 3; the same column again reverses the order.
    void SetSortColumn(int Column);
    int SortColumn() const { return FSortColumn; }
    // The strings in display order.
    const std::vector<TResourceStringsString*>& Items() const { return FItems; }
    void InsertString();
    void DeleteString();
    // The dialogs the text cell's button shows; nullptr gives Qt's. Not owned.
    void SetTextEditorDialogs(ITextEditorDialogs* Value) { FTextEditorDialogs = Value; }

    void Undo() { UndoStep(false); }
    void Redo() { UndoStep(true); }

    TStringsListView* ListViewStrings;
    QIcon ImageList1;
    QAction* ActionEditUndo;
    QAction* ActionEditRedo;

private:
    void ResetUndo();
    void ReleaseUndo();
    // The table's strings and the content of the items linked with it, as the session keeps it.
    QByteArray SessionContent() const;
    void RestoreStrings(const QByteArray& Content);
    void UndoStep(bool Forward);
    // Undo or Redo while a cell is open: true when the cell took it (its typing, or the string Ins added).
    bool CellUndoStep(bool Forward);
    // Takes away the string Ins added while its first edit runs: the table is as before the Ins.
    bool TakeBackInserted();
    // Ends a user command: a step named Action when the table's content changed since the last one.
    void Step(const QString& Action);
    void UpdateUndoActions();
    // Names the string: a bound string's symbol is renamed unless the name is another known symbol.
    void NameString(TResourceStringsString* String, const QString& Name);
    void LoadStrings();
    void CheckCount() const;
    QString RowText(int Row, int Column) const;
    QString RowEditText(int Row, int Column) const;
    void ListViewStringsBeginEdit(int Row, int Column, bool& Accept);
    void ListViewStringsEditClick(int Row, int Column, int X);
    void ListViewStringsGetEditor(int Row, int Column, IListViewEditorPtr& Editor);
    void ListViewStringsEndEdit(const QString& Value, bool Accept);
    void ListViewStringsKeyDown(int& Key, Qt::KeyboardModifiers Shift);
    void EditTextButtonClick(TListViewEdit* Edit);
    QStringList FreeSymbolNames(const TResourceStringsString* Own) const;
    void Clear();
    void DeleteRow(int Row);

    int FUpdateLockCount = 0;
    int FEditRow = -1;
    int FEditColumn = -1;
    int FSortColumn = 0;
    std::vector<TResourceStringsString*> FItems;
    // The string Ins added, until its first edit ends: Esc then takes it away again.
    TResourceStringsString* FInserted = nullptr;
    ITextEditorDialogs* FTextEditorDialogs = nullptr;
    // The history is the item's (shared with any later editor of it); the provider is this editor's.
    std::shared_ptr<TItemEditorSession> FSession;
    std::shared_ptr<TCustomUndoManager> FUndoManager;
    std::shared_ptr<IUndoProvider> FUndoProvider;
    std::shared_ptr<TLinkedItemsState> FLinked;
    // The content the last step left; a command that leaves it as it was records nothing.
    QByteArray FStepContent;
    QString FStepName;
    bool FRestoring = false;
    bool FInserting = false;
    std::shared_ptr<TEditorMadeSymbols> FMadeSymbols;
};

class TStringResourceItemEditorFactory {
    RESOURCE_EDITOR_FACTORY_CLASS(TStringResourceItemEditorFactory, TCustomResourceItemEditorFactory)
public:
    static bool Handles(TCustomResourceItem* ResourceItem);
    static IResourceItemEditorPtr CreateEditor();
};

void koAtelierStrings_Initialize();
void koAtelierStrings_Finalize();
