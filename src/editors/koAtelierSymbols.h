// The symbols editor: the module's symbols (listed, sorted, added, edited, removed, with the items that
// use each), the tree of header files that define them with their properties, and the script's
// additional directives (TEXTINCLUDE 3).
#pragma once

#include "shell/PendingEdits.h"
#include "shell/koAtelier.h"
#include "SymbolRowsModel.h"

#include <QFutureWatcher>
#include <QIcon>
#include <QMessageBox>
#include <QModelIndex>
#include <QPointer>
#include <QTreeWidgetItem>

#include <functional>
#include <optional>
#include <map>
#include <tuple>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QTimer;
class QCheckBox;
class QMenu;
class QPlainTextEdit;
class QTabWidget;
class QTreeView;
class QVBoxLayout;
class TBalloonHint;
class TCustomUndoManager;
class TSymbolsUndoProvider;
class TCustomResourceIdentifier;
class TCustomResourceModule;
class TFormAtelierSymbolsEditSymbol;
class TListView;
class TResourceScriptSymbolFile;
class TResourceSymbol;
class TResourceSymbolFile;
class TFileSymbolRowsModel;
class TSymbolRowsModel;
class TTreeView;

// A row of the reference list: the item that uses the symbol.
class TResourceListItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    // Gone (null) once the item is freed.
    QPointer<TCustomResourceItem> ResourceItem;
};

// The symbol rows' order: Column is 1 Name, 2 Literal, 3 Value or 4 File, negative for descending.
// Below 0 when Left goes first.
int CompareSymbolRows(const TResourceSymbol* Left, const TResourceSymbol* Right, int Column);

class TFrameAtelierSymbols : public TCustomResourceItemEditor, public IPendingEdits {
    Q_OBJECT

public:
    using TMessageBoxEvent = std::function<QMessageBox::StandardButton(
        const QString& Caption, const QString& Text, QMessageBox::Icon Icon, QMessageBox::StandardButtons Buttons,
        QMessageBox::StandardButton Default)>;

    explicit TFrameAtelierSymbols(QWidget* Parent = nullptr);
    ~TFrameAtelierSymbols() override;

    void SetResourceItem(TCustomResourceItem* Item) override;

    std::shared_ptr<TCustomUndoManager> UndoHistory() override { return FUndoManager; }
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;
    QString GetCaption() override;

    // The symbol dialog, titled as an edit when ValueOnly, else as an addition: the file list is Filename
    // alone when ValueOnly or without Files. On OK the
    // value, and unless ValueOnly the name and file, take what the dialog holds.
    // Accept, where given, takes the value as OK is pressed: true taken, false refused (the dialog stays
    // open with what was typed), nullopt the edit given up (the dialog closes).
    bool EditSymbol(QString& Name, QString& Value, bool ValueOnly, const QStringList* Files, QString& Filename,
                    const std::function<std::optional<bool>(const QString&)>& Accept = {});
    // The compatibility warning, once per editor; true to go on.
    bool WarnIncompatible();
    // True, after a box naming them, when definitions that stay, or text only a build reads, use any of
    // the symbols to be removed: a compiler could read them no more.
    bool RefuseUsedSymbols(const std::vector<TResourceSymbol*>& Removed);
    // Where the module's files use Symbol's name in text that only a build reads (empty for nowhere): a
    // use like a resource's, which a removal cannot rewrite.
    QString UnreadUse(const TResourceSymbol* Symbol) const;
    // The resources whose statements take a text or a number from Symbol as read (a string define's), each
    // with the part that takes it where the resource's name does not tell it (a string's ID).
    std::vector<std::pair<TCustomResourceItem*, QString>> TextUses(const TResourceSymbol* Symbol) const;
    // The files "Add..." offers: the main symbol file, every other writable header the project reads,
    // and the script; two headers of one name by their paths from the script's folder.
    QStringList AddFileNames() const;

    // 0 unsorted, +n ascending or -n descending by column n (1 Name, 2 Literal, 3 Value, 4 File).
    int SymbolSortColumn() const { return FSymbolSortColumn; }
    // What a click on the header of column Column (1-based) does.
    void ListViewSymbolsColumnClick(int Column);
    TResourceSymbol* RowSymbol(const QModelIndex& Row) const;
    // The first cell of Symbol's row; invalid when it has none.
    QModelIndex FindSymbolRow(const TResourceSymbol* Symbol) const;
    TSymbolRowsModel* SymbolRows() const { return FSymbolRows; }
    TResourceSymbolFile* NodeFile(QTreeWidgetItem* Node) const;
    QTreeWidgetItem* FindFileNode(const TResourceSymbolFile* File) const;
    bool AddingFile() const { return FAddingFile; }
    // True while a worker still puts the rows of a big symbol list in order, or looks for the names the
    // project's files use where only a build reads them, or the window has yet to index where the script's
    // names give text to resources (the rows show meanwhile).
    bool SymbolsPending() const { return FSortRunning || FUnreadPending || FTextUsesPending; }

    // Refreshes the enabled and checked states of the actions from the selections.
    void UpdateActions();

    // IPendingEdits: the name of an include file being typed in the tree (a file being added counts
    // from the start: it is in the module already).
    bool HasPendingEdits() override;
    void CommitPendingEdits() override;
    void DiscardPendingEdits() override;

    // Data of the rows and nodes: the picture indexes (-1 for none) and the symbol or file shown.
    enum { RoleImage = Qt::UserRole + 1, RoleStateImage, RoleObject };
    // The state picture left of the image, as the lists and the tree show them.
    static QIcon Picture(bool FilePictures, int State, int Image);
    // The same, drawn once per frame: a list of thirty thousand rows shares a few pictures.
    const QIcon& RowPicture(bool FilePictures, int State, int Image) const;

    // Message boxes and the symbol dialog; tests answer in their place. Unset, they are shown.
    TMessageBoxEvent OnMessageBox;
    std::function<bool(TFormAtelierSymbolsEditSymbol& Dialog)> OnExecuteEditSymbol;

    QTabWidget* PageControl;
    // One row per symbol, each made as it scrolls into sight.
    QTreeView* ListViewSymbols;
    TListView* ListViewReferences;
    TTreeView* TreeViewFiles;
    // The chosen file's own symbols, each row made as it comes into sight.
    QTreeView* ListViewFileSymbols;
    QPlainTextEdit* MemoIncludes;
    QCheckBox* CheckBoxMainInclude;
    QCheckBox* CheckBoxRO;
    QCheckBox* CheckBoxHidden;
    QCheckBox* CheckBoxGenerated;
    QCheckBox* CheckBoxHelp;
    QCheckBox* CheckBoxCheckDependencies;

    QAction* ActionSymbolAdd;
    QAction* ActionSymbolEdit;
    QAction* ActionSymbolRename;
    QAction* ActionSymbolRemove;
    QAction* ActionSymbolMove;
    QAction* ActionFilesAdd;
    QAction* ActionFilesRemove;
    QAction* ActionFileMainInclude;
    QAction* ActionFileRO;
    QAction* ActionFileHidden;
    QAction* ActionFileCheckDependencies;
    QAction* ActionFileGenerated;
    QAction* ActionFileHelp;
    QAction* ActionFileSymbolLocate;
    QAction* ActionFindItem;
    // Each command of the "Symbols" page that changes a symbol is one step.
    QAction* ActionEditUndo;
    QAction* ActionEditRedo;
    QMenu* PopupMenuSymbols;
    QMenu* PopupMenuFiles;
    QMenu* PopupMenuFileSymbols;
    QMenu* PopupMenuReferences;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    TCustomResourceModule* Module() const;
    TResourceScriptSymbolFile* ScriptFile() const;
    // The script's file name without its folder.
    QString ScriptName() const;
    QMessageBox::StandardButton MessageBox(const QString& Caption, const QString& Text, QMessageBox::Icon Icon,
                                           QMessageBox::StandardButtons Buttons, QMessageBox::StandardButton Default);
    // The box of a value not taken; true to type it again. A value that is no number offers OK (again) and
    // Cancel; a refusal has one answer, and the dialog shows what was typed, to be mended or cancelled.
    bool InvalidValueAgain(const Exception& Error);
    // A column of buttons, one per action, enabled as their actions are.
    QVBoxLayout* CreateActionButtons(QWidget* Parent, std::initializer_list<std::pair<QAction*, const char*>> Actions);
    // The selected file when Action's check state differs from the file's flag; nullptr otherwise.
    TResourceSymbolFile* ChangedFile(QAction* Action, bool (TResourceSymbolFile::*Flag)() const) const;
    void CreatePageSymbols();
    void CreatePageFiles();
    void CreatePageIncludes();
    void Reload();

    // The "Symbols" page.
    void LoadSymbols();
    void AddSymbolRow(TResourceSymbol* Symbol);
    void ShowSymbolRow(const TResourceSymbol* Symbol) const;
    void ShowSymbolRows() const;
    // The rows show the #defines' texts as a save writes them now (resources edited elsewhere change some).
    void ShowTextsAsSaved();
    void SortSymbols();
    void TakeSortKeys();
    // A big list is put in order by a worker; the rows take the order when it is done, unless they
    // changed meanwhile (then it starts again).
    void SortDone();
    void SelectOnly(const TResourceSymbol* Symbol) const;
    // The symbols of the selected rows, in row order.
    std::vector<TResourceSymbol*> SelectedSymbols() const;
    // The current row's symbol when it is selected, else the first selected one.
    TResourceSymbol* FocusedSymbol() const;
    bool SymbolUsed(const TResourceSymbol& Symbol) const;
    TResourceSymbolFile* ChosenFile(const QString& Filename) const;
    // AddFileNames' entries with the file each names.
    std::vector<std::pair<QString, TResourceSymbolFile*>> AddFiles() const;
    void ListViewSymbolsSelectItem();
    void ActionSymbolAddExecute();
    void AddSymbol();
    void ActionSymbolEditExecute();
    void EditSymbolValue();
    void ActionSymbolRenameExecute();
    void RenameSymbol();
    // The one selected row's symbol when it may be changed; nullptr otherwise.
    TResourceSymbol* SelectedWritableRow() const;
    // The one selected row's symbol when its value may be changed: also a #define of a header read as
    // read-only that a save writes (a header of the project), as the editors change such values.
    TResourceSymbol* SelectedValueRow() const;
    bool ValueLocked(const TResourceSymbol& Symbol) const { return !LockedWhy(Symbol).isEmpty(); }
    // Why a save would not write a value typed for the symbol's #define, naming the file (the save's own
    // answer); empty where it would.
    QString LockedWhy(const TResourceSymbol& Symbol) const;
    // By file, why a save does not write its #defines' values, with the file's marks it was asked under:
    // asked once per file, marks and reload.
    mutable QHash<const TResourceSymbolFile*, std::pair<int, QString>> FDefinitionsWritten;
    void ActionSymbolRemoveExecute();
    void RemoveSymbols();
    void ActionFindItemExecute();

    // The "Include files" and "Additional directives" pages.
    void LoadIncludes();
    void LoadFiles();
    void AddFileNodes(QTreeWidgetItem* Parent, TResourceSymbolFile* File);
    void ShowFileNode(QTreeWidgetItem* Node) const;
    void TreeViewFilesChange();
    void TreeViewFilesEditing(QTreeWidgetItem* Node, bool& AllowEdit);
    void TreeViewFilesEdited(QTreeWidgetItem* Node, QString& S);
    // The caption and message that refuse S as the name of Node's file; null when it is taken.
    std::pair<const char*, const char*> FileNameRefusal(QTreeWidgetItem* Node, const QString& S) const;
    void TreeViewFilesCancelEdit(QTreeWidgetItem* Node);
    void PostEditNode(QTreeWidgetItem* Node);
    void EndAddingFile();
    // A main header added to a script that defines its symbols itself takes them over.
    void AdoptScriptSymbols(TResourceSymbolFile* File);
    // A file named as a new include: what the header on disk defines and includes is listed at once,
    // then a main header takes over the script's symbols.
    void AddedFileNamed(QTreeWidgetItem* Node);
    void RemoveFileNode(QTreeWidgetItem* Node);
    void RemoveFile(QTreeWidgetItem* Node);
    void ActionFilesAddExecute();
    void ActionFilesRemoveExecute();
    void ActionFileMainIncludeExecute();
    void ActionFileROExecute();
    void ActionFileHiddenExecute();
    void ActionFileCheckDependenciesExecute();
    void ActionFileSymbolLocateExecute();
    void MemoIncludesChange();

    void ResetUndo();
    void UndoStep(bool Forward);
    void UpdateUndoActions();
    // Runs Command as the step Name: what changed elsewhere since the last step is a step of its own
    // first; a command that changes nothing makes no step.
    void RecordStep(const QString& Name, const std::function<void()>& Command);

    std::shared_ptr<TCustomUndoManager> FUndoManager;
    // The table as read or last saved, kept at the first value typed or step undone since: a value typed
    // back to it leaves the module unmarked, while nothing else changed it. A save since makes it stale.
    struct TCleanRow {
        QPointer<TResourceSymbol> Symbol;
        QString Name, Literal;
        const TResourceSymbolFile* File;
        bool Modified;
    };
    std::vector<TCleanRow> FCleanTable;
    bool FCleanKept = false;
    bool FUnmarking = false;
    int FCleanStructure = 0;
    uint64_t FCleanSaves = 0; // the saves of the module's symbols item when the table was kept
    void KeepCleanTable();
    void UnmarkWhenClean();
    std::shared_ptr<TSymbolsUndoProvider> FUndoProvider;
    // Set while a command of this page runs: its changes are its own step.
    bool FRecording = false;
    bool FAddingFile = false;
    bool FLoading = false;
    bool FWarningIncompatible = false;
    int FSymbolSortColumn = 0;
    TSymbolRowsModel* FSymbolRows = nullptr;
    TFileSymbolRowsModel* FFileSymbolRows = nullptr;
    // The rows' changes, and the sort started last with the changes it saw.
    int FRowsVersion = 0;
    int FSortGeneration = 0;
    int FSortedVersion = 0;
    bool FSortRunning = false;
    // Set while the list's selection changes in code: it reports nothing.
    bool FQuietSelection = false;
    QFutureWatcher<std::vector<int>>* FSortWatcher = nullptr;
    // Where the project's files use names in text only a build reads, looked for by a worker when the
    // rows first ask; the read source it was asked of, and whether the worker's search failed (the
    // answer is then looked for in place).
    QFutureWatcher<QHash<QString, QString>>* FUnreadWatcher = nullptr;
    mutable bool FUnreadPending = false;
    bool FUnreadFailed = false;
    mutable const void* FUnreadSource = nullptr;
    // UnreadUse as far as it is known: empty while the worker looks, which it then starts.
    QString KnownUnreadUse(const TResourceSymbol* Symbol) const;
    void UnreadUsesFound();
    // Set from a long list's load until the index of where names give text to resources is made (the rows
    // show no such use meanwhile): MakeNameIndexes makes it, then the index of the #defines' uses.
    bool FTextUsesPending = false;
    QTimer* FNameIndexesTimer = nullptr;
    void MakeNameIndexes();
    // The keys of a long list taken so far, a slice at each tick of the timer, then sorted by a worker.
    std::vector<TSymbolSortKey> FSortKeys;
    QTimer* FSortKeysTimer = nullptr;
    // The symbol list's pictures, by used mark and lock: four in all.
    QIcon FSymbolPictures[4];
    QString FIncludesText;
    mutable QString FScriptPath, FScriptName;
    mutable std::map<std::tuple<bool, int, int>, QIcon> FPictures;
    TBalloonHint* BalloonHint1 = nullptr;
};

class TSymbolsResourceItemEditorFactory {
    RESOURCE_EDITOR_FACTORY_CLASS(TSymbolsResourceItemEditorFactory, TCustomResourceItemEditorFactory)
public:
    static bool Handles(TCustomResourceItem* ResourceItem);
    static IResourceItemEditorPtr CreateEditor();
};

void koAtelierSymbols_Initialize();
void koAtelierSymbols_Finalize();
