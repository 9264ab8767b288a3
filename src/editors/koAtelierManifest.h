// The manifest editor: an application manifest edited page by page (identity, execution level, user
// interface, compatibility, dependencies) and as XML text; every change on a page rewrites the item's
// XML at once. Also the string grids its lists are edited in.
#pragma once

#include "shell/PendingEdits.h"
#include "shell/koAtelier.h"

#include <QPointer>
#include <QStringList>
#include <QTableWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TBalloonHint;
class TFrameAtelierText;
class TXmlDocument;
class TXmlNode;

// A known operating system of the compatibility list.
struct TOSIdentifier {
    const char* Name;
    const char* Identifier;
};
extern const TOSIdentifier OSIdentifiers[5];
// "Name (identifier)", as the compatibility list shows a known system.
QString OSDisplayText(const TOSIdentifier& Entry);
// True for "{8-4-4-4-12}" in hexadecimal digits, braces included.
bool IsClassIdentifier(const QString& Text);
// The identifier a compatibility cell stands for: the text itself when it is an identifier, the
// identifier of the known system it shows, else empty.
QString OSIdentifierFromText(const QString& Text);

// A string grid that behaves like a growing list: rows are inserted (Insert, Down on the last row) and
// deleted (Ctrl+Delete) from the keyboard, an empty row goes when it is left, the first column takes the
// width the others leave, and every edit raises OnChange. Rows are counted with the fixed heading rows,
// which the grid shows as its header.
class TManifestStringGrid : public QTableWidget {
    Q_OBJECT

public:
    explicit TManifestStringGrid(QWidget* Parent = nullptr);
    ~TManifestStringGrid() override;

    int FixedRows() const { return FFixedRows; }
    void SetFixedRows(int Value);
    int RowCount() const { return FFixedRows + rowCount(); }
    void SetRowCount(int Value);
    int ColCount() const { return columnCount(); }
    void SetColCount(int Value);
    QString Cells(int ACol, int ARow) const;
    // The one place cell texts change: raises OnChange when the text differs.
    void SetCells(int ACol, int ARow, const QString& Value);
    // The current row; -1 when there is none.
    int Row() const;
    void SetRow(int Value);

    int InsertRow(int ARow, const QString& Value);
    int DeleteRow(int ARow);
    bool IsEmpty() const;
    bool IsRowEmpty(int ARow) const;

    virtual void AdjustColumnWidths();
    // Raises when the current row holds what the list cannot take; the base takes anything.
    virtual void ValidateCurrentRow() {}
    // Raises for a text typed into a cell that the list cannot take; the base takes anything.
    virtual void ValidateEditText(const QString&) const {}

    void ShowEditor();
    void HideEditor();
    bool EditorMode() const { return FEditor != nullptr; }
    // The cell editor's text is put into the cell.
    void CommitEditor();
    // The open cell editor holds a text other than the cell's.
    bool EditPending() const;
    // Puts the typed text into the cell as leaving it does, the editor staying open on what the cell
    // took. A refused text raises with its reason, and the editor shows the cell's text again.
    void CommitEdit();
    // The editor shows the cell's text again.
    void DiscardEdit();

    // The text the editor starts with, and what becomes of the text it ends with; unset, the cell's.
    std::function<void(int ACol, int ARow, QString& Value)> OnGetEditText;
    std::function<void(int ACol, int ARow, const QString& Value)> OnSetEditText;
    std::function<void()> OnChange;

protected:
    // The editor a cell is edited in; the base gives a line edit.
    virtual QWidget* CreateCellEditor(QWidget* Parent);
    void keyPressEvent(QKeyEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) override;
    void resizeEvent(QResizeEvent* Event) override;
    void showEvent(QShowEvent* Event) override;

private:
    friend class TManifestGridDelegate;
    // What moving to ARow does: false when the move is refused (the current cell stays, or the grid has
    // already moved elsewhere).
    bool SelectCell(int ACol, int ARow);
    // The keys the grid takes before the editor or the table does; true when taken.
    bool HandleKey(int Key, Qt::KeyboardModifiers Modifiers);
    void MoveTo(int ACol, int ARow);
    void FocusChanged(QWidget* Old, QWidget* Now);
    bool Contains(QWidget* Widget) const;
    void SetEditText(int ACol, int ARow, const QString& Value);
    QString GetEditText(int ACol, int ARow) const;

    QStringList FFixedCells;
    int FFixedRows = 0;

protected:
    // The row whose text was refused as it was entered, until the event loop turns.
    int FRefusedRow = -1;

private:
    bool FAdjustingColWidths = false;
    bool FDeleting = false;
    bool FSelecting = false;
    QPointer<QWidget> FEditor;
};

// The supported operating systems: one column, each cell picked from the known systems or typed as an
// identifier.
class TCompatibilityStringGrid : public TManifestStringGrid {
    Q_OBJECT

public:
    explicit TCompatibilityStringGrid(QWidget* Parent = nullptr);
    // "Invalid OS identifier" for a row that is neither an identifier nor a known system.
    void ValidateCurrentRow() override;
    void ValidateEditText(const QString& Value) const override;
    // The first row that shows a refused text (kept to be mended, not in the document), or -1.
    int RefusedRow() const;
    // Raises "Invalid OS identifier" with that row chosen: what the list shows is not what would be written.
    void CheckRows();

protected:
    QWidget* CreateCellEditor(QWidget* Parent) override;
};

// A list under a heading row whose columns the user can size.
class TDependecyStringGrid : public TManifestStringGrid {
    Q_OBJECT

public:
    explicit TDependecyStringGrid(QWidget* Parent = nullptr);
};

class TFrameAtelierManifest : public TCustomResourceItemEditor, public IPendingEdits {
    Q_OBJECT

public:
    explicit TFrameAtelierManifest(QWidget* Parent = nullptr);
    ~TFrameAtelierManifest() override;

    // Loads the pages; XML the parser refuses shows the XML page with the parser's message.
    void SetResourceItem(TCustomResourceItem* Item) override;
    QString GetCaption() override;
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;

    void BeginUpdate();
    void EndUpdate();
    void LoadManifest();
    // A manifest of more bytes is read on a worker when the editor is given its item; the pages take no
    // edit until then (Reading).
    static constexpr qsizetype ParseOnWorkerBytes = 64 * 1024;
    bool Reading() const { return FReading; }
    void SaveManifest();
    // Any edit of a page: the document is written unless updates are locked.
    void TypedChange();
    void OnChange();
    // Refreshes the actions' enabled states.
    void UpdateActions();

    // IPendingEdits: the cells being edited in the compatibility and dependency lists.
    bool HasPendingEdits() override;
    void CommitPendingEdits() override;
    void DiscardPendingEdits() override;

    // The message of the last XML the pages could not be loaded from; empty when they loaded.
    QString LoadError() const;
    bool Editing() const { return FEditing; }
    bool NeedLoad() const { return FNeedLoad; }
    TFrameAtelierText* TextEditor() const { return FTextEditor; }

    QTabWidget* PageControl1;
    QWidget* TabSheetGeneral;
    QWidget* TabSheetExecution;
    QWidget* TabSheetUI;
    QWidget* TabSheetCompatibility;
    QWidget* TabSheetDependencies;
    QWidget* TabSheetXML;
    QTabWidget* PageControlDependencies;
    QLineEdit* EditName;
    QLineEdit* EditDescription;
    QComboBox* EditArchitecture;
    QCheckBox* CheckBoxNoInherit;
    QGroupBox* GroupBoxUAC;
    QRadioButton* ButtonUACInvoker;
    QRadioButton* ButtonUACHighest;
    QRadioButton* ButtonUACRequireAdmin;
    QCheckBox* CheckBoxAutoElevate;
    QCheckBox* CheckBoxVirtualize;
    QWidget* PanelVirtualizeWarning;
    QGroupBox* GroupBoxUIAccess;
    QCheckBox* CheckBoxUIAccess;
    QCheckBox* CheckBoxDPIAware;
    // The text of dpiAware or autoElevate when it is neither "true" nor "false": shown, and written
    // back as it is until the box is changed.
    QLabel* LabelDPIAwareKept;
    QLabel* LabelAutoElevateKept;
    // The same for a run level the buttons do not name (none is checked then) and a uiAccess value
    // other than "true" and "false", until a button or the box is changed.
    QLabel* LabelUACKept;
    QLabel* LabelUIAccessKept;
    QGroupBox* GroupBoxCompatibility;
    QLabel* LabelXMLError;
    TCompatibilityStringGrid* FCompatibilityList;
    TDependecyStringGrid* FDependencyListAssembly;
    TDependecyStringGrid* FDependencyListFile;

    QAction* ActionCompatibilityAdd;
    QAction* ActionCompatibilityDelete;
    QAction* ActionDependencyAddAssembly;
    QAction* ActionDependencyDeleteAssembly;
    QAction* ActionDependencyAddFile;
    QAction* ActionDependencyDeleteFile;
    QAction* ActionXMLApply;
    QAction* ActionXMLRevert;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CreatePageGeneral();
    void CreatePageExecution();
    void CreatePageUI();
    void CreatePageCompatibility();
    void CreatePageDependencies();
    void CreatePageXML();
    QLabel* HintImage(QWidget* Parent, const char* Hint);
    void PageControl1Change();
    void ShowVirtualize();
    void SetKeptText(bool& Keep, QLabel* Label, const TXmlNode& Element);
    void SetKeptValue(bool& Keep, QLabel* Label, bool Kept, const QString& Text, bool Shown);
    void ForgetKeptLevel();
    void CompatibilityListGetEditText(int ACol, int ARow, QString& Value);
    void CompatibilityListSetEditText(int ACol, int ARow, const QString& Value);
    void AddRow(TManifestStringGrid* Grid);
    void DeleteRow(TManifestStringGrid* Grid);
    void ActionXMLApplyExecute();
    void ActionXMLRevertExecute();
    QByteArray ItemBytes() const;
    // The XML page's text editor takes the item once that page is shown: a big manifest's text is laid
    // out only when somebody looks at it.
    void AttachTextEditor();
    void SetLoadError(const QString& Message);
    // The parser's message on the XML page, which is shown.
    void ShowLoadError(const QString& Message);
    // The pages filled from Document (none: emptied).
    void ShowManifest(std::unique_ptr<TXmlDocument> Document);
    void ReadOnWorker();
    // Drops a reading under way; the pages take edits again.
    void StopReading();

    bool FSaving = false;
    int FUpdateLockCount = 0;
    bool FEditing = false;
    bool FNeedLoad = false;
    // True while the element's text is one its box cannot show.
    bool FKeepDPIAware = false;
    bool FKeepAutoElevate = false;
    // True while requestedExecutionLevel's attribute is one the page cannot show, absent included.
    bool FKeepLevel = false;
    bool FKeepUIAccess = false;
    // Whether the text loaded held a description element: one typed and emptied again goes.
    bool FDescriptionRead = false;
    // A child of the XML page, which owns it.
    TFrameAtelierText* FTextEditor = nullptr;
    bool FTextEditorPending = false;
    bool FReading = false;
    // Tells a reading on a worker whether the item's text it reads is still the one to show.
    std::shared_ptr<bool> FReadingFlag = std::make_shared<bool>(true);
    QByteArray FBackup;
    TBalloonHint* BalloonHint1 = nullptr;
};

class TManifestResourceItemEditorFactory {
    RESOURCE_EDITOR_FACTORY_CLASS(TManifestResourceItemEditorFactory, TCustomResourceItemEditorFactory)
public:
    // Manifests (the ordinal type 24), whatever their data.
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& ResourceName, TStream* Data);
    static IResourceItemEditorPtr CreateEditor();
};

void koAtelierManifest_Initialize();
void koAtelierManifest_Finalize();
