#include "koAtelierSymbols.h"

#include "shell/EditorUndoActions.h"
#include "ItemEditorSessions.h"
#include "SymbolsUndo.h"
#include "FileSymbolRowsModel.h"
#include "SymbolRowsModel.h"

#include "koAtelierSymbolsEditSymbol.h"
#include "kinds/SymbolValueClash.h"
#include "kinds/rcwriter/RcDefinitionsAsSaved.h"
#include "kinds/rcwriter/RcEditCheck.h"
#include "kinds/rcwriter/RcScriptSource.h"
#include "model/koResourceItemSymbols.h"
#include "model/koResources.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/PictureWorkers.h"
#include "platform/UpdateGuard.h"
#include "shell/koAtelierFramework.h"
#include "shell/koBalloonHint.h"
#include "shell/koDialog.h"
#include "shell/koGlyphService.h"
#include "shell/koListView.h"
#include "shell/koTreeView.h"
#include "shell/PlainText.h"
#include "shell/QuestionOwner.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Fewer rows are put in order at once; more by a worker while they show.
const int SymbolsSortedAtOnce = 20000;
// A long list's sort keys are taken in slices of about this many milliseconds, this many rows a step.
const int SortKeysSliceMs = 8;
const size_t SortKeysStep = 1024;

const char* const SIdentifiersCaption = "Identifiers";
const char* const SMainScriptFile = "(Main RC script file)";
const char* const SDuplicateSymbolName = "Duplicate symbol name";
const char* const SReplaceSymbol = "The %s file already contains a symbol named %s.\rDo you wish to replace the existing symbol?";
const char* const SChangeSymbolThere = "A symbol with the specified name has already been defined in the file %s.\r"
                                       "A name has one definition: do you wish to give it the new value there?";
const char* const SSymbolDefinedReadOnly = "A symbol with the specified name has already been defined in the file %s, "
                                           "which is read-only.\rA name has one definition: choose another name.";
const char* const SRenameSymbolCaption = "Rename resource symbol";
const char* const SAddSymbolCaption = "Add resource symbol";
const char* const SDeleteUsedSymbols = "Are you sure you wish to delete the selected identifier(s)?\r\r"
                                       "Resources use them, and keep their numbers without the names:\r%s";
const char* const SInvalidValueCaption = "Invalid value";
const char* const SInvalidValue = "%s\r\rThe symbol value must be a valid integer or evaluate to a valid integer.";
const char* const SValueNamesResource = "%s is %s's value (%s): %s names a resource of the same type and language, and "
                                        "two resources cannot have one name.";
const char* const SConfirm = "Confirm";
const char* const SDeleteSymbols = "Are you sure you wish to delete the selected identifier(s)?";
const char* const SWarning = "Warning";
const char* const SSymbolsInUse = "Identifiers in use";
const char* const SSymbolsUsedBy =
    "The project uses the identifier(s) to be removed where the names cannot be replaced by their numbers, "
    "and would no longer compile:\r\r%s\r\rChange or remove those uses first.";
const char* const SUsedWhereOnlyBuildsRead = "%s, which only a build compiles and the program does not write";
const char* const SSymbolUsedBy = "%s is used by %s";
const int UsedSymbolLines = 10;
const char* const SIncompatible =
    "The action you are about to perform will make the resource script incompatible with the Visual Studio "
    "resource editor.\r\rEven though the Microsoft Resource Compiler supports nested include files, and multiple "
    "writable include files per script, the Visual Studio resource editor is unable to maintain the structure of "
    "these files.\r\rTo maintain compatibility with the Visual Studio resource editor:\r- Mark all include files, "
    "except the primary symbol file, as Read-Only.\r- Do not nest the primary symbol file.\r\rIf compatibility "
    "with the Visual Studio resource editor is not important to you, you can ignore this warning.";

// A report list as the forms use it: read-only, whole rows selected.
TListView* CreateReportList(QWidget* Parent, const char* Name, const QStringList& Columns)
{
    auto* list = new TListView(Parent);
    list->setObjectName(QString::fromLatin1(Name));
    list->setHeaderLabels(Columns);
    list->setRootIsDecorated(false);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->setAllColumnsShowFocus(true);
    list->setUniformRowHeights(true);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    // The last column takes the width left; the name keeps a width to be read by, the list scrolling
    // sideways when narrow.
    list->header()->setStretchLastSection(true);
    list->header()->resizeSection(0, Columns.size() > 2 ? 170 : 220);
    for (int c = 1; c < Columns.size() - 1; ++c) list->header()->resizeSection(c, 100);
    return list;
}

void ShowPopup(QWidget* List, QMenu* Menu, const QPoint& Pos, TFrameAtelierSymbols* Frame)
{
    Frame->UpdateActions();
    Menu->popup(List->mapToGlobal(Pos));
}

// The file column's text: empty for the script's own symbols.
QString FileText(const TResourceSymbol* Symbol)
{
    TResourceSymbolFile* file = Symbol->SourceFile();
    return file && file->ParentFile() ? file->Filename() : QString();
}

// The file column's text: the include file, or the script's own name (ScriptName) for the names it
// defines itself.
QString ShownFileText(const TResourceSymbol* Symbol, const QString& ScriptName)
{
    TResourceSymbolFile* file = Symbol->SourceFile();
    if (!file) return {};
    if (file->ParentFile()) return file->Filename();
    return ScriptName.isEmpty() ? QString::fromLatin1(SMainScriptFile) : ScriptName;
}

// A refused value's message; the line about integers only where the value was refused for being none.
QString InvalidValueText(const Exception& Error)
{
    return dynamic_cast<const EConvertError*>(&Error) ? Format(SInvalidValue, {Error.Message()}) : Error.Message();
}

} // namespace

int CompareSymbolRows(const TResourceSymbol* Left, const TResourceSymbol* Right, int Column)
{
    return CompareSymbolKeys(SymbolSortKey(*Left, FileText(Left)), SymbolSortKey(*Right, FileText(Right)), Column);
}

// TFrameAtelierSymbols

static_assert(int(TFrameAtelierSymbols::RoleObject) == int(TSymbolRowsModel::RoleObject) &&
              int(TFrameAtelierSymbols::RoleImage) == int(TSymbolRowsModel::RoleImage) &&
              int(TFrameAtelierSymbols::RoleStateImage) == int(TSymbolRowsModel::RoleStateImage));

TFrameAtelierSymbols::TFrameAtelierSymbols(QWidget* Parent) : TCustomResourceItemEditor(Parent)
{
    setObjectName(QStringLiteral("FrameAtelierSymbols"));
    resize(560, 420);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    PageControl = new QTabWidget(this);
    PageControl->setObjectName(QStringLiteral("PageControl1"));
    layout->addWidget(PageControl);

    auto action = [this](const char* Caption, void (TFrameAtelierSymbols::*Execute)(), bool Checkable = false) {
        auto* result = new QAction(QString::fromLatin1(Caption), this);
        result->setCheckable(Checkable);
        if (Execute)
            connect(result, &QAction::triggered, this, [this, Execute] {
                GuardedCall([this, Execute] {
                    TFinally update([this] { UpdateActions(); });
                    (this->*Execute)();
                });
            });
        else
            result->setEnabled(false);
        return result;
    };
    ActionSymbolAdd = action("Add...", &TFrameAtelierSymbols::ActionSymbolAddExecute);
    ActionSymbolEdit = action("Edit...", &TFrameAtelierSymbols::ActionSymbolEditExecute);
    ActionSymbolRename = action("Rename...", &TFrameAtelierSymbols::ActionSymbolRenameExecute);
    ActionSymbolRemove = action("Remove...", &TFrameAtelierSymbols::ActionSymbolRemoveExecute);
    ActionSymbolMove = action("Move... (not implemented)", nullptr);
    ActionFilesAdd = action("Add...", &TFrameAtelierSymbols::ActionFilesAddExecute);
    ActionFilesRemove = action("Remove...", &TFrameAtelierSymbols::ActionFilesRemoveExecute);
    ActionFileMainInclude = action("Main symbol file", &TFrameAtelierSymbols::ActionFileMainIncludeExecute, true);
    ActionFileRO = action("Read only", &TFrameAtelierSymbols::ActionFileROExecute, true);
    ActionFileHidden = action("Hidden", &TFrameAtelierSymbols::ActionFileHiddenExecute, true);
    ActionFileCheckDependencies =
        action("Check dependencies", &TFrameAtelierSymbols::ActionFileCheckDependenciesExecute, true);
    ActionFileGenerated = action("Generated file", nullptr, true);
    ActionFileHelp = action("Help ID file", nullptr, true);
    ActionFileSymbolLocate = action("Locate in symbol list", &TFrameAtelierSymbols::ActionFileSymbolLocateExecute);
    ActionFindItem = action("Find item", &TFrameAtelierSymbols::ActionFindItemExecute);
    const TEditorUndoActions undo = AddEditorUndoActions(this, [this] { UndoStep(false); }, [this] { UndoStep(true); });
    ActionEditUndo = undo.Undo;
    ActionEditRedo = undo.Redo;
    // The Edit pane's menu lists them.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    ResetUndo();

    CreatePageSymbols();
    CreatePageFiles();
    CreatePageIncludes();
    PageControl->setCurrentIndex(0);
    UpdateActions();
}

TFrameAtelierSymbols::~TFrameAtelierSymbols()
{
    // The list asks for cells while it closes, after this frame's own parts are gone: it has none then.
    FSortWatcher->disconnect(this);
    FUnreadWatcher->disconnect(this);
    FSymbolRows->Clear();
    FFileSymbolRows->SetFile(nullptr);
    FUndoManager->UnregisterUndoProvider(FUndoProvider);
    FUndoProvider->Release();
    // The tree's editor reports to the frame while it goes.
    if (TreeViewFiles) TreeViewFiles->OnCancelEdit = nullptr;
    if (TreeViewFiles) TreeViewFiles->OnEdited = nullptr;
}

void TFrameAtelierSymbols::CreatePageSymbols()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheetSymbols"));
    PageControl->addTab(page, QStringLiteral("Symbols"));
    auto* layout = new QVBoxLayout(page);
    auto* splitter = new QSplitter(Qt::Vertical, page);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter);

    auto* top = new QWidget(splitter);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    FSymbolRows = new TSymbolRowsModel(
        {[this](const TResourceSymbol& Symbol) { return ShownFileText(&Symbol, ScriptName()); },
         [this](const TResourceSymbol& Symbol) { return SymbolUsed(Symbol); },
         [this](int State, int Image) {
             // Four pictures in all, made once for the list's life.
             QIcon& icon = FSymbolPictures[(State >= 0 ? 2 : 0) + (Image >= 0 ? 1 : 0)];
             if (icon.isNull()) icon = Picture(false, State, Image);
             return icon;
         },
         [this](const TResourceSymbol& Symbol) { return LockedWhy(Symbol); }},
        this);
    ListViewSymbols = new QTreeView(top);
    ListViewSymbols->setObjectName(QStringLiteral("ListViewSymbols"));
    ListViewSymbols->setModel(FSymbolRows);
    ListViewSymbols->setRootIsDecorated(false);
    ListViewSymbols->setItemsExpandable(false);
    ListViewSymbols->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListViewSymbols->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListViewSymbols->setAllColumnsShowFocus(true);
    // Every row as high as the first: the view lays out only the rows in sight.
    ListViewSymbols->setUniformRowHeights(true);
    ListViewSymbols->setContextMenuPolicy(Qt::CustomContextMenu);
    ListViewSymbols->header()->setStretchLastSection(true);
    ListViewSymbols->header()->resizeSection(0, 170);
    for (int c = 1; c < 3; ++c) ListViewSymbols->header()->resizeSection(c, 100);
    ListViewSymbols->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListViewSymbols->setMinimumWidth(200);
    ListViewSymbols->setIconSize(QSize(32, 16));
    ListViewSymbols->header()->setSectionsClickable(true);
    ListViewSymbols->header()->setSortIndicatorShown(false);
    topLayout->addWidget(ListViewSymbols, 1);
    connect(ListViewSymbols->header(), &QHeaderView::sectionClicked, this,
            [this](int Section) { GuardedCall([&] { ListViewSymbolsColumnClick(Section + 1); }); });
    connect(ListViewSymbols->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!FQuietSelection) GuardedCall([this] { ListViewSymbolsSelectItem(); });
    });
    connect(ListViewSymbols, &QAbstractItemView::doubleClicked, this, [this] {
        if (ListViewSymbols->selectionModel()->selectedRows().size() == 1 && ActionSymbolEdit->isEnabled()) ActionSymbolEdit->trigger();
    });
    FSortWatcher = new QFutureWatcher<std::vector<int>>(this);
    FSortKeysTimer = new QTimer(this);
    FSortKeysTimer->setInterval(0);
    connect(FSortKeysTimer, &QTimer::timeout, this, [this] { GuardedCall([this] { TakeSortKeys(); }); });
    // A timer, not a queued call: the window's other timers and its input come between its steps.
    FNameIndexesTimer = new QTimer(this);
    FNameIndexesTimer->setSingleShot(true);
    FNameIndexesTimer->setInterval(0);
    connect(FNameIndexesTimer, &QTimer::timeout, this, [this] { GuardedCall([this] { MakeNameIndexes(); }); });
    connect(FSortWatcher, &QFutureWatcherBase::finished, this, [this] { GuardedCall([this] { SortDone(); }); });
    FUnreadWatcher = new QFutureWatcher<QHash<QString, QString>>(this);
    connect(FUnreadWatcher, &QFutureWatcherBase::finished, this, [this] { GuardedCall([this] { UnreadUsesFound(); }); });
    topLayout->addLayout(CreateActionButtons(
        top, {{ActionSymbolAdd, "ButtonAdd"}, {ActionSymbolEdit, "ButtonEdit"}, {ActionSymbolRename, "ButtonRename"},
              {ActionSymbolRemove, "ButtonRemove"}}));

    auto* group = new QGroupBox(QStringLiteral("References"), splitter);
    group->setMinimumHeight(100);
    auto* groupLayout = new QVBoxLayout(group);
    ListViewReferences = CreateReportList(group, "ListViewReferences", {"Resource Type", "ID"});
    ListViewReferences->header()->setSectionsClickable(false);
    ListViewReferences->setMinimumHeight(100);
    groupLayout->addWidget(ListViewReferences);
    connect(ListViewReferences, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateActions(); });
    connect(ListViewReferences, &QTreeWidget::itemDoubleClicked, this, [this] {
        UpdateActions();
        ActionFindItem->trigger();
    });
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({300, 120});

    PopupMenuSymbols = new QMenu(this);
    PopupMenuSymbols->addAction(ActionSymbolAdd);
    PopupMenuSymbols->addSeparator();
    PopupMenuSymbols->addAction(ActionSymbolEdit);
    PopupMenuSymbols->addAction(ActionSymbolRename);
    PopupMenuSymbols->addAction(ActionSymbolRemove);
    PopupMenuSymbols->addAction(ActionSymbolMove);
    PopupMenuSymbols->addSeparator();
    QMenu* view = PopupMenuSymbols->addMenu(QStringLiteral("View (not implemented)"));
    for (const char* caption : {"Used symbols", "Unused symbols", "Read-only symbols"}) {
        QAction* entry = view->addAction(QString::fromLatin1(caption));
        entry->setCheckable(true);
        entry->setChecked(true);
    }
    connect(ListViewSymbols, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { ShowPopup(ListViewSymbols->viewport(), PopupMenuSymbols, Pos, this); });
    PopupMenuReferences = new QMenu(this);
    PopupMenuReferences->addAction(ActionFindItem);
    connect(ListViewReferences, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& Pos) { ShowPopup(ListViewReferences->viewport(), PopupMenuReferences, Pos, this); });
}

QVBoxLayout* TFrameAtelierSymbols::CreateActionButtons(QWidget* Parent,
                                                       std::initializer_list<std::pair<QAction*, const char*>> Actions)
{
    auto* buttons = new QVBoxLayout;
    for (const auto& entry : Actions) {
        // A plain variable, not a structured binding: clang 14 cannot capture those in a lambda.
        QAction* action = entry.first;
        const char* name = entry.second;
        auto* button = new QPushButton(action->text(), Parent);
        button->setObjectName(QString::fromLatin1(name));
        button->setEnabled(action->isEnabled());
        connect(button, &QPushButton::clicked, action, &QAction::trigger);
        connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    return buttons;
}

void TFrameAtelierSymbols::SetResourceItem(TCustomResourceItem* Item)
{
    TCustomResourceItemEditor::SetResourceItem(Item);
    ResetUndo();
    Reload();
}

void TFrameAtelierSymbols::ResetUndo()
{
    if (FUndoManager && FUndoProvider) FUndoManager->UnregisterUndoProvider(FUndoProvider);
    if (FUndoProvider) FUndoProvider->Release();
    // The steps stay with the item: another item shown in between takes none of them away.
    const std::shared_ptr<TItemEditorSession> session = ItemEditorSession(FResourceItem, QStringLiteral("symbols"));
    FUndoManager = session->Undo;
    if (!session->SymbolsHistory) session->SymbolsHistory = TSymbolsUndoProvider::NewHistory();
    FUndoProvider = std::make_shared<TSymbolsUndoProvider>(Module(), session->SymbolsHistory);
    FUndoManager->RegisterUndoProvider(FUndoProvider);
    // A history that kept no state yet has nothing to compare with: its first state is taken at the first
    // command.
    if (Module() && FUndoManager->HasState()) FUndoManager->ResumeState(QString::fromLatin1(SChangedElsewhereStep));
    UpdateUndoActions();
}

void TFrameAtelierSymbols::UndoStep(bool Forward)
{
    if (!Module()) return;
    // What changed elsewhere unheard is a step first (and drops the redo tail, as any new step does).
    FUndoManager->ResumeState(QString::fromLatin1(SChangedElsewhereStep));
    // The table the files hold, where nothing is marked (a save came last): a value typed back to it after
    // the undo leaves the module unmarked.
    KeepCleanTable();
    if (!(Forward ? FUndoManager->CanRedo() : FUndoManager->CanUndo())) {
        UpdateUndoActions();
        return;
    }
    const int structure = Module()->StructureChanges();
    if (Forward) FUndoManager->Redo();
    else FUndoManager->Undo();
    // The table given back is the page's own change (compared row by row), not another one.
    if (FCleanKept && FCleanStructure == structure) FCleanStructure = Module()->StructureChanges();
    // A symbol brought back is a new object: the state kept is the one now, not the one read back.
    FUndoManager->SaveState();
    const TSymbolsUndoProvider::TRestored restored = FUndoProvider->Restored();
    if (restored.AddedOrRemoved) {
        Reload();
    } else {
        // The same symbols: their rows show them again (the few in sight), in order again after a rename.
        FLoading = true;
        TFinally loaded([this] { FLoading = false; });
        ShowSymbolRows();
        ShowTextsAsSaved();
        if (restored.Renamed) SortSymbols();
        ListViewSymbolsSelectItem();
        LoadIncludes();
        LoadFiles();
        UpdateActions();
    }
    // Back at the table the files hold: the page and the title are unmarked, as a value typed back is.
    UnmarkWhenClean();
    UpdateUndoActions();
}

void TFrameAtelierSymbols::UpdateUndoActions()
{
    UpdateEditorUndoActions({ActionEditUndo, ActionEditRedo}, *FUndoManager, Module() != nullptr);
}

void TFrameAtelierSymbols::RecordStep(const QString& Name, const std::function<void()>& Command)
{
    if (!Module()) return Command();
    FUndoManager->ResumeState(QString::fromLatin1(SChangedElsewhereStep));
    FRecording = true;
    TFinally recorded([this] { FRecording = false; });
    try {
        Command();
    } catch (...) {
        // What a command changed before it raised is a step all the same: an undo takes it back.
        FUndoManager->ResumeState(Name);
        UpdateUndoActions();
        throw;
    }
    FUndoManager->ResumeState(Name);
    UpdateUndoActions();
}

void TFrameAtelierSymbols::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    TCustomResourceItemEditor::ResourceItemNotification(Item, Notification);
    // Unmarked by this page, the table shown is the table as it stands: no reload (which turns the sort).
    if (Notification != rnChanged || !Item || Item != FResourceItem || FUnmarking) return;
    // Changed elsewhere while shown here: a step of its own, so that the Undo entry names what it takes back.
    if (!FRecording && FUndoManager->HasState() && FUndoManager->ResumeState(QString::fromLatin1(SChangedElsewhereStep))) UpdateUndoActions();
    Reload();
}

QString TFrameAtelierSymbols::GetCaption() { return QString::fromLatin1(SIdentifiersCaption); }

TCustomResourceModule* TFrameAtelierSymbols::Module() const { return FResourceItem ? FResourceItem->Module() : nullptr; }

QString TFrameAtelierSymbols::ScriptName() const
{
    // Asked for every row when the rows are put in order: the name is made once per file name.
    const QString file = Module() ? Module()->Filename() : QString();
    if (file != FScriptPath) {
        FScriptPath = file;
        FScriptName = QFileInfo(file).fileName();
    }
    return FScriptName;
}

TResourceScriptSymbolFile* TFrameAtelierSymbols::ScriptFile() const
{
    TCustomResourceModule* module = Module();
    return module ? module->SymbolFile() : nullptr;
}

QMessageBox::StandardButton TFrameAtelierSymbols::MessageBox(const QString& Caption, const QString& Text, QMessageBox::Icon Icon,
                                                             QMessageBox::StandardButtons Buttons,
                                                             QMessageBox::StandardButton Default)
{
    if (OnMessageBox) return OnMessageBox(Caption, Text, Icon, Buttons, Default);
    const auto box = CreatePlainMessageBox(Icon, Caption, Text, Buttons, QuestionOwner(this));
    box->setDefaultButton(Default);
    return static_cast<QMessageBox::StandardButton>(ExecAboveProgram(*box));
}

bool TFrameAtelierSymbols::InvalidValueAgain(const Exception& Error)
{
    const bool number = dynamic_cast<const EConvertError*>(&Error) != nullptr;
    return MessageBox(QString::fromLatin1(SInvalidValueCaption), InvalidValueText(Error), QMessageBox::Warning,
                      number ? QMessageBox::Ok | QMessageBox::Cancel : QMessageBox::Ok, number ? QMessageBox::Cancel : QMessageBox::Ok) ==
           QMessageBox::Ok;
}

bool TFrameAtelierSymbols::EditSymbol(QString& Name, QString& Value, bool ValueOnly, const QStringList* Files, QString& Filename,
                                      const std::function<std::optional<bool>(const QString&)>& Accept)
{
    TFormAtelierSymbolsEditSymbol dialog(this);
    // The name, value and file all open to typing: a symbol is being added.
    if (!ValueOnly) dialog.setWindowTitle(QString::fromLatin1(SAddSymbolCaption));
    dialog.SetValueOnly(ValueOnly);
    dialog.SetSymbolName(Name);
    dialog.SetValue(Value);
    dialog.SetFilenames(ValueOnly || !Files ? QStringList{Filename} : *Files);
    dialog.SetFilename(Filename);
    bool result = false;
    if (OnExecuteEditSymbol) {
        // Each run of the hook is one press of OK in the dialog as it stands.
        for (;;) {
            result = OnExecuteEditSymbol(dialog);
            if (!result || !Accept) break;
            const std::optional<bool> taken = Accept(dialog.Value());
            if (!taken) result = false;
            if (!taken || *taken) break;
        }
    } else {
        if (Accept)
            dialog.OnAccept = [&dialog, &Accept] {
                const std::optional<bool> taken = Accept(dialog.Value());
                if (!taken) dialog.reject();
                else if (!*taken) dialog.EditValue->setFocus();
                return taken.value_or(false);
            };
        result = dialog.Execute();
    }
    if (result) {
        Value = dialog.Value();
        if (!ValueOnly) {
            Name = dialog.SymbolName();
            Filename = dialog.Filename();
        }
    }
    return result;
}

bool TFrameAtelierSymbols::WarnIncompatible()
{
    if (FWarningIncompatible) return true;
    FWarningIncompatible = true;
    const QString text = WrapText(QApplication::font("QMessageBox"), QString::fromLatin1(SIncompatible), 400);
    return MessageBox(QString::fromLatin1(SWarning), text, QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel,
                      QMessageBox::Cancel) == QMessageBox::Ok;
}

bool TFrameAtelierSymbols::RefuseUsedSymbols(const std::vector<TResourceSymbol*>& Removed)
{
    TCustomResourceModule* module = Module();
    if (!module) return false;
    const QSet<const TResourceSymbol*> removed(Removed.cbegin(), Removed.cend());
    // The text of the files whose symbols go, which the names' uses in those files go with.
    QSet<QString> removedFiles;
    for (const TResourceSymbol* symbol : Removed)
        if (QString file = FileText(symbol); !file.isEmpty()) removedFiles.insert(file.replace(QLatin1Char('/'), QLatin1Char('\\')).toLower());
    QStringList lines;
    int more = 0;
    for (const TResourceSymbol* symbol : Removed) {
        QStringList users;
        for (const TResourceSymbol* user : module->Symbols()->Users(symbol)) {
            // A file included only on demand is never compiled.
            if (removed.contains(user) || (user->SourceFile() && user->SourceFile()->IncludeOnDemand())) continue;
            if (!users.contains(user->Symbol())) users << user->Symbol();
        }
        // Text the program neither reads nor writes keeps the name: a build would not find it.
        // A system header's names (read-only) stay defined by the headers the build reads beside it.
        if (const QString place = symbol->ReadOnly() ? QString() : UnreadUse(symbol);
            !place.isEmpty() && !removedFiles.contains(place.section(QStringLiteral(", line "), 0, 0).toLower()))
            users << Format(SUsedWhereOnlyBuildsRead, {place});
        if (users.isEmpty()) continue;
        if (lines.size() < UsedSymbolLines)
            lines << Format(SSymbolUsedBy, {symbol->Symbol(), users.join(QStringLiteral(", "))});
        else
            ++more;
    }
    if (lines.isEmpty()) return false;
    if (more > 0) lines << QStringLiteral("...");
    MessageBox(QString::fromLatin1(SSymbolsInUse), Format(SSymbolsUsedBy, {lines.join(QLatin1Char('\r'))}),
               QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok);
    return true;
}

std::vector<std::pair<TCustomResourceItem*, QString>> TFrameAtelierSymbols::TextUses(const TResourceSymbol* Symbol) const
{
    TCustomResourceModule* module = Module();
    TModuleReadSource* source = module ? module->ReadSource() : nullptr;
    // A system header's names are no project's: their uses are not looked for. A read-only text is one of
    // the project's headers (a system header's texts are not listed).
    if (!source || (Symbol->ReadOnly() && Symbol->IsNumeric())) return {};
    if (const auto* script = dynamic_cast<const TRCScriptSource*>(source)) return script->TextUseElements(Symbol->Symbol(), *module);
    std::vector<std::pair<TCustomResourceItem*, QString>> uses;
    for (TCustomResourceItem* item : source->TextUses(Symbol->Symbol(), *module)) uses.emplace_back(item, QString());
    return uses;
}

QString TFrameAtelierSymbols::KnownUnreadUse(const TResourceSymbol* Symbol) const
{
    TCustomResourceModule* module = Module();
    const auto* source = module ? dynamic_cast<const TRCScriptSource*>(module->ReadSource()) : nullptr;
    if (!source || source->UnreadUsesKnown() || FUnreadFailed) return UnreadUse(Symbol);
    // The search reads every file of the project: the rows show without it, and again when it is done.
    if (!FUnreadPending) {
        std::function<QHash<QString, QString>()> work = source->UnreadUsesWork();
        if (!work) return UnreadUse(Symbol);
        FUnreadPending = true;
        FUnreadSource = source;
        FUnreadWatcher->setFuture(QtConcurrent::run(PictureWorkers(), [work = std::move(work)] {
            // A smaller share of a busy processor than the window's thread, which paints the rows meanwhile.
            YieldToTheWindow();
            return work();
        }));
    }
    return {};
}

void TFrameAtelierSymbols::UnreadUsesFound()
{
    FUnreadPending = false;
    TCustomResourceModule* module = Module();
    auto* source = module ? dynamic_cast<TRCScriptSource*>(module->ReadSource()) : nullptr;
    if (!source || source != FUnreadSource) return;
    try {
        source->TakeUnreadUses(FUnreadWatcher->result());
    } catch (...) {
        // Looked for in place from now on, where its failure is told.
        FUnreadFailed = true;
    }
    // The rows in sight show whether their symbols are used.
    ShowSymbolRows();
}

QString TFrameAtelierSymbols::UnreadUse(const TResourceSymbol* Symbol) const
{
    TCustomResourceModule* module = Module();
    TModuleReadSource* source = module ? module->ReadSource() : nullptr;
    return source ? source->UnreadUse(Symbol->Symbol()) : QString();
}

void TFrameAtelierSymbols::Reload()
{
    FDefinitionsWritten.clear();
    FLoading = true;
    TFinally loaded([this] { FLoading = false; });
    LoadSymbols();
    LoadIncludes();
    LoadFiles();
    UpdateActions();
}

// Symbols

TResourceSymbol* TFrameAtelierSymbols::RowSymbol(const QModelIndex& Row) const
{
    return Row.isValid() ? FSymbolRows->Symbol(Row.row()) : nullptr;
}

QModelIndex TFrameAtelierSymbols::FindSymbolRow(const TResourceSymbol* Symbol) const
{
    const int row = FSymbolRows->RowOf(Symbol);
    return row >= 0 ? FSymbolRows->index(row, 0) : QModelIndex();
}

bool TFrameAtelierSymbols::SymbolUsed(const TResourceSymbol& Symbol) const
{
    const auto direct = [this](const TResourceSymbol& Used) {
        return Used.HasReferences() || !KnownUnreadUse(&Used).isEmpty() || (!FTextUsesPending && !TextUses(&Used).empty());
    };
    if (direct(Symbol)) return true;
    // A part another definition is made of is used where that one is (VER_MAJOR in the version's
    // FILEVERSION define): removing it would break the build as removing the use would.
    TCustomResourceModule* module = Module();
    if (!module) return false;
    QSet<const TResourceSymbol*> seen{&Symbol};
    std::vector<TResourceSymbol*> next = module->Symbols()->Users(&Symbol);
    while (!next.empty()) {
        const TResourceSymbol* user = next.back();
        next.pop_back();
        if (seen.contains(user)) continue;
        seen.insert(user);
        if (direct(*user)) return true;
        for (TResourceSymbol* further : module->Symbols()->Users(user)) next.push_back(further);
    }
    return false;
}

void TFrameAtelierSymbols::LoadSymbols()
{
    FQuietSelection = true;
    TFinally quiet([this] { FQuietSelection = false; });
    ++FRowsVersion;
    ListViewReferences->clear();
    TCustomResourceModule* module = Module();
    if (!module) {
        FSymbolRows->Clear();
        return;
    }
    TResourceSymbols* symbols = module->Symbols();
    std::vector<TResourceSymbol*> rows;
    rows.reserve(size_t(symbols->Count()));
    for (int i = 0; i < symbols->Count(); ++i) {
        TResourceSymbol* symbol = symbols->Items(i);
        if (symbol->SourceFile() && symbol->SourceFile()->IncludeOnDemand()) continue;
        rows.push_back(symbol);
    }
    FSymbolRows->Reset(std::move(rows));
    FSymbolRows->SetTextsAsSaved(RCDefinitionsAsSaved(module));
    ListViewSymbolsColumnClick(4);
    // A long list's first rows show before the indexes of the script's names are made: the first asked for
    // each reads every statement of the script. Each is made in a step of its own once the rows are laid out.
    if (FSymbolRows->rowCount() >= SymbolsSortedAtOnce && !FTextUsesPending) {
        FTextUsesPending = true;
        FNameIndexesTimer->start();
    }
}

void TFrameAtelierSymbols::MakeNameIndexes()
{
    TCustomResourceModule* module = Module();
    const auto* source = module ? dynamic_cast<const TRCScriptSource*>(module->ReadSource()) : nullptr;
    if (FTextUsesPending) {
        FTextUsesPending = false;
        // Where the names give text or numbers to resources, for the rows' marks of use.
        if (source) source->TextUseElements(QString(), *module);
        ShowSymbolRows();
        // Then, in a step of its own, where the #defines' values are used, which a value's edit asks first.
        if (source) FNameIndexesTimer->start();
        return;
    }
    if (source) source->NamedDefinitionUses(QString());
}

void TFrameAtelierSymbols::ShowTextsAsSaved()
{
    // Only the values sort by the texts: another order stays as it is.
    if (FSymbolRows->SetTextsAsSaved(RCDefinitionsAsSaved(Module())) && (std::abs(FSymbolSortColumn) == 2 || std::abs(FSymbolSortColumn) == 3))
        SortSymbols();
}

void TFrameAtelierSymbols::AddSymbolRow(TResourceSymbol* Symbol)
{
    ++FRowsVersion;
    FSymbolRows->Append(Symbol);
}

void TFrameAtelierSymbols::ShowSymbolRow(const TResourceSymbol* Symbol) const { FSymbolRows->RefreshRow(Symbol); }

void TFrameAtelierSymbols::ShowSymbolRows() const
{
    // A row out of sight is read when it comes into sight: only those shown are asked again, whatever the
    // list's length.
    const int count = FSymbolRows->rowCount();
    const QModelIndex first = ListViewSymbols->indexAt(QPoint(0, 0));
    if (count == 0 || !first.isValid()) return ListViewSymbols->viewport()->update();
    const QModelIndex last = ListViewSymbols->indexAt(QPoint(0, ListViewSymbols->viewport()->height() - 1));
    FSymbolRows->RefreshRows(first.row(), last.isValid() ? last.row() : count - 1);
}

void TFrameAtelierSymbols::ListViewSymbolsColumnClick(int Column)
{
    if (std::abs(FSymbolSortColumn) == Column) {
        FSymbolSortColumn = -FSymbolSortColumn;
    } else {
        QHeaderView* header = ListViewSymbols->header();
        if (FSymbolSortColumn != 0 && header->sortIndicatorSection() == std::abs(FSymbolSortColumn) - 1)
            header->setSortIndicator(-1, Qt::AscendingOrder);
        FSymbolSortColumn = Column;
    }
    ListViewSymbols->header()->setSortIndicatorShown(true);
    ListViewSymbols->header()->setSortIndicator(Column - 1, FSymbolSortColumn > 0 ? Qt::DescendingOrder : Qt::AscendingOrder);
    SortSymbols();
}

void TFrameAtelierSymbols::SortSymbols()
{
    if (FSymbolSortColumn == 0) return;
    ++FSortGeneration;
    FQuietSelection = true;
    TFinally quiet([this] { FQuietSelection = false; });
    if (FSymbolRows->rowCount() < SymbolsSortedAtOnce) {
        FSortRunning = false;
        FSymbolRows->Reorder(SortedSymbolOrder(FSymbolRows->SortKeys(), FSymbolSortColumn));
        return;
    }
    // The keys are copies: the worker never reads a symbol, which the window may change meanwhile. They are
    // taken a slice at a time between the window's events (hundreds of thousands of rows take a good part
    // of a second, most of it the system handing over fresh memory); the rows show in the list meanwhile.
    FSortRunning = true;
    FSortedVersion = FRowsVersion;
    FSortKeys.clear();
    FSortKeys.reserve(size_t(FSymbolRows->rowCount()));
    FSortKeysTimer->start();
}

void TFrameAtelierSymbols::TakeSortKeys()
{
    if (!FSortRunning) {
        FSortKeysTimer->stop();
        return;
    }
    if (FSortedVersion != FRowsVersion) {
        // Rows came or went since the first slice: the keys are taken again.
        SortSymbols();
        return;
    }
    QElapsedTimer slice;
    slice.start();
    const size_t rows = size_t(FSymbolRows->rowCount());
    while (FSortKeys.size() < rows && slice.elapsed() < SortKeysSliceMs)
        FSymbolRows->AddSortKeys(FSortKeys.size(), SortKeysStep, FSortKeys);
    if (FSortKeys.size() < rows) return;
    FSortKeysTimer->stop();
    FSortWatcher->setProperty("generation", FSortGeneration);
    FSortWatcher->setFuture(QtConcurrent::run(PictureWorkers(), [keys = std::exchange(FSortKeys, {}), column = FSymbolSortColumn]() mutable {
        YieldToTheWindow();
        return SortedSymbolOrder(std::move(keys), column);
    }));
}

void TFrameAtelierSymbols::SortDone()
{
    if (FSortWatcher->property("generation").toInt() != FSortGeneration || !FSortRunning) return;
    FSortRunning = false;
    const std::vector<int> order = FSortWatcher->result();
    if (FSortedVersion != FRowsVersion) {
        // Rows came or went while the worker sorted: their order is asked for again.
        SortSymbols();
        return;
    }
    FQuietSelection = true;
    TFinally quiet([this] { FQuietSelection = false; });
    FSymbolRows->Reorder(order);
    if (const QModelIndex current = ListViewSymbols->currentIndex(); current.isValid()) ListViewSymbols->scrollTo(current);
}

std::vector<TResourceSymbol*> TFrameAtelierSymbols::SelectedSymbols() const
{
    QModelIndexList rows = ListViewSymbols->selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    std::vector<TResourceSymbol*> symbols;
    symbols.reserve(size_t(rows.size()));
    for (const QModelIndex& row : rows)
        if (TResourceSymbol* symbol = RowSymbol(row)) symbols.push_back(symbol);
    return symbols;
}

TResourceSymbol* TFrameAtelierSymbols::FocusedSymbol() const
{
    QItemSelectionModel* selection = ListViewSymbols->selectionModel();
    const QModelIndex current = ListViewSymbols->currentIndex();
    if (current.isValid() && selection->isRowSelected(current.row(), QModelIndex())) return RowSymbol(current.siblingAtColumn(0));
    const QModelIndexList rows = selection->selectedRows();
    return rows.isEmpty() ? nullptr : RowSymbol(rows.first());
}

void TFrameAtelierSymbols::SelectOnly(const TResourceSymbol* Symbol) const
{
    ListViewSymbols->clearSelection();
    const QModelIndex row = FindSymbolRow(Symbol);
    if (!row.isValid()) return;
    ListViewSymbols->selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ListViewSymbols->scrollTo(row);
}

void TFrameAtelierSymbols::ListViewSymbolsSelectItem()
{
    ListViewReferences->clear();
    TResourceSymbol* symbol = FocusedSymbol();
    if (symbol) {
        // The identifiers bound to it, then the resources that take a text or a number from it as read;
        // the same for each definition made from it, to any depth (the version that takes VER_BUILD
        // through VER_FILEVERSION uses VER_BUILD), found through the index from a name to its users.
        std::vector<std::pair<TCustomResourceItem*, QString>> uses;
        const auto add = [&uses](const std::pair<TCustomResourceItem*, QString>& Use) {
            if (Use.first && std::find(uses.begin(), uses.end(), Use) == uses.end()) uses.push_back(Use);
        };
        std::vector<TResourceSymbol*> symbols{symbol};
        if (TCustomResourceModule* module = Module()) {
            const std::vector<TResourceSymbol*> dependents = module->Symbols()->Dependents(symbol);
            symbols.insert(symbols.end(), dependents.begin(), dependents.end());
        }
        // A row per identifier bound, as many as it has.
        for (TResourceSymbol* named : symbols)
            for (int i = 0; i < named->References()->Count(); ++i) {
                TCustomResourceIdentifier* identifier = named->References()->Items(i)->GetResourceIdentifier();
                if (TCustomResourceItem* item = identifier ? identifier->ResourceItem() : nullptr) uses.push_back({item, QString()});
            }
        for (TResourceSymbol* named : symbols)
            for (const auto& use : TextUses(named)) add(use);
        for (const auto& [item, element] : uses) {
            auto* row = new TResourceListItem(ListViewReferences);
            row->ResourceItem = item;
            row->setText(0, item->FriendlyTypeName());
            row->setText(1, element.isEmpty() ? item->LocalID()->ID() : element);
            TResourceItemClass itemClass = item->ClassType();
            int handle = itemClass ? itemClass->GetGlyph(rgItem) : -1;
            if (handle < 0 && itemClass) handle = itemClass->GetGlyph(rgType);
            QImage image;
            if (handle >= 0 && GlyphService()->GetGlyph(handle, gsSmall, image, gsNormal) && !image.isNull())
                row->setIcon(0, QIcon(QPixmap::fromImage(image)));
        }
    }
    UpdateActions();
}

// The file of an entry of the symbol dialog's list.
TResourceSymbolFile* TFrameAtelierSymbols::ChosenFile(const QString& Filename) const
{
    TResourceScriptSymbolFile* script = ScriptFile();
    if (!script) return nullptr;
    if (Filename == QLatin1String(SMainScriptFile)) return script;
    for (const auto& [label, file] : AddFiles())
        if (label == Filename) return file;
    if (TResourceSymbolFile* file = script->Files()->Find(Filename, true)) return file;
    // Without a primary include the first entry names the script itself; a symbol in no file would
    // never be written.
    if (script->PrimaryFile() == script) return script;
    return nullptr;
}

std::vector<std::pair<QString, TResourceSymbolFile*>> TFrameAtelierSymbols::AddFiles() const
{
    TResourceScriptSymbolFile* script = ScriptFile();
    if (!script) return {};
    // The main symbol file first, then every other header the project reads and may write, in the order
    // they are included, then the script. Each file once, known by where it lies: a header included twice
    // is one file, two of one name in two folders are two.
    const auto where = [](const TResourceSymbolFile* File) {
        return File->DiskState().FileName.isEmpty() ? File->Filename().toLower() : File->DiskState().FileName;
    };
    std::vector<TResourceSymbolFile*> files{script->PrimaryFile()};
    QSet<QString> seen{where(files.front())};
    const std::function<void(TResourceSymbolFile*)> visit = [&](TResourceSymbolFile* File) {
        for (int i = 0; i < File->Files()->Count(); ++i) {
            TResourceSymbolFile* file = File->Files()->Items(i);
            if (file->IncludeOnDemand()) continue;
            if (!file->ReadOnly() && !file->Hidden() && !file->Help() && !seen.contains(where(file))) {
                seen.insert(where(file));
                files.push_back(file);
            }
            visit(file);
        }
    };
    visit(script);
    // Named as included; where two share a name, each by its path from the script's folder.
    QHash<QString, int> named;
    for (const TResourceSymbolFile* file : files) ++named[QFileInfo(file->Filename()).fileName().toLower()];
    const QString scriptFile = Module() ? Module()->Filename() : QString();
    const QDir folder = QFileInfo(scriptFile).absoluteDir();
    std::vector<std::pair<QString, TResourceSymbolFile*>> entries;
    for (TResourceSymbolFile* file : files) {
        const bool twin = named.value(QFileInfo(file->Filename()).fileName().toLower()) > 1 && !file->DiskState().FileName.isEmpty() &&
                          !scriptFile.isEmpty();
        entries.emplace_back(twin ? folder.relativeFilePath(file->DiskState().FileName) : file->Filename(), file);
    }
    entries.emplace_back(QString::fromLatin1(SMainScriptFile), script);
    return entries;
}

QStringList TFrameAtelierSymbols::AddFileNames() const
{
    QStringList names;
    for (const auto& [label, file] : AddFiles()) names << label;
    return names;
}

void TFrameAtelierSymbols::ActionSymbolAddExecute()
{
    RecordStep(QStringLiteral("symbol added"), [this] { AddSymbol(); });
}

void TFrameAtelierSymbols::AddSymbol()
{
    TCustomResourceModule* module = Module();
    TResourceScriptSymbolFile* script = ScriptFile();
    if (!module || !script) return;
    const bool counters = module->UsesIdentifierCounters();
    const QString proposed = counters ? QString::number(module->GetNextResourceID(ricSymEdit, true)) : QString();
    const QStringList files = AddFileNames();
    QString name, value = proposed, filename = files.first();
    TResourceSymbol* added = nullptr;
    for (;;) {
        if (!EditSymbol(name, value, false, &files, filename)) return;
        TResourceSymbolFile* file = ChosenFile(filename);
        const auto fileName = [script](TResourceSymbolFile* File) {
            return File == script ? QString::fromLatin1(SMainScriptFile) : (File ? File->Filename() : QString());
        };
        TResourceSymbol* existing = file ? file->Symbols()->Find(name) : nullptr;
        const bool sameFile = existing != nullptr;
        if (!existing) existing = module->Symbols()->Find(name);
        if (existing) {
            // A name has one definition: a second one would give the compilers and the C sources that
            // include the first file two values. The value changes where the name is defined.
            const QModelIndex row = FindSymbolRow(existing);
            if (row.isValid()) ListViewSymbols->scrollTo(row);
            if (existing->ReadOnly() || !row.isValid()) {
                MessageBox(QString::fromLatin1(SDuplicateSymbolName),
                           Format(SSymbolDefinedReadOnly, {fileName(existing->SourceFile())}), QMessageBox::Warning,
                           QMessageBox::Ok, QMessageBox::Ok);
                continue;
            }
            const QString question = sameFile ? Format(SReplaceSymbol, {fileName(file), name})
                                              : Format(SChangeSymbolThere, {fileName(existing->SourceFile())});
            if (MessageBox(QString::fromLatin1(SDuplicateSymbolName), question, QMessageBox::Warning,
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
                continue;
            try {
                // Asked first: a refused value must not reach the module, not even as a change batch.
                const std::function<void()> follow = CheckRCSymbolEdit(module, existing, value);
                existing->CheckLiteralValue(value);
                TUpdateGuard batch(module);
                existing->SetLiteralValue(value);
                // The values of resources the #define gives take its new text.
                if (follow) follow();
            } catch (const Exception& e) {
                ShowSymbolRow(existing);
                if (!InvalidValueAgain(e)) return;
                continue;
            }
            // Symbols defined from it may show new values.
            ShowSymbolRows();
            SelectOnly(existing);
            added = existing;
            break;
        }
        try {
            TUpdateGuard batch(module);
            TResourceSymbol* symbol = module->Symbols()->AddNew(name);
            try {
                symbol->SetLiteralValue(value);
            } catch (...) {
                module->Symbols()->Delete(symbol);
                throw;
            }
            if (file) symbol->SetSourceFile(file);
            added = symbol;
        } catch (const Exception& e) {
            if (!InvalidValueAgain(e)) return;
            continue;
        }
        // In the order the list shows.
        AddSymbolRow(added);
        SortSymbols();
        SelectOnly(added);
        break;
    }
    if (added && counters && added->IsNumeric() && added->LiteralValue() == proposed &&
        added->Value().toInt() == proposed.toInt()) {
        const int next = module->GetNextResourceID(ricSymEdit, false);
        ATELIER_ASSERT(QString::number(next) == proposed);
    }
}

TResourceSymbol* TFrameAtelierSymbols::SelectedWritableRow() const
{
    const QModelIndexList selected = ListViewSymbols->selectionModel()->selectedRows();
    if (selected.size() != 1 || !Module()) return nullptr;
    TResourceSymbol* symbol = RowSymbol(selected.first());
    return symbol && !symbol->ReadOnly() ? symbol : nullptr;
}

QString TFrameAtelierSymbols::LockedWhy(const TResourceSymbol& Symbol) const
{
    // The save's own answer to whether it writes this file at its #defines: a value it would drop is locked
    // (a file's mode is looked at as a value is typed).
    // Asked again once the file's marks change on the page (read-only, hidden, main, where it is included).
    const TResourceSymbolFile* file = Symbol.SourceFile();
    if (!file) return {};
    const int marks = int(file->ReadOnly()) | int(file->Hidden()) << 1 | int(file->Primary()) << 2 | int(file->IncludeOnDemand()) << 3 |
                      int(file->ParentFile() == file->RootFile()) << 4;
    auto known = FDefinitionsWritten.find(file);
    if (known == FDefinitionsWritten.end() || known->first != marks)
        known = FDefinitionsWritten.insert(file, {marks, RCDefinitionsRefusal(Module(), file, false)});
    return known->second;
}

TResourceSymbol* TFrameAtelierSymbols::SelectedValueRow() const
{
    const QModelIndexList selected = ListViewSymbols->selectionModel()->selectedRows();
    if (selected.size() != 1 || !Module()) return nullptr;
    TResourceSymbol* symbol = RowSymbol(selected.first());
    return symbol && !ValueLocked(*symbol) ? symbol : nullptr;
}

void TFrameAtelierSymbols::ActionSymbolRenameExecute()
{
    const TResourceSymbol* symbol = SelectedWritableRow();
    RecordStep(symbol ? QStringLiteral("%1 renamed").arg(symbol->Symbol()) : QString(), [this] { RenameSymbol(); });
}

void TFrameAtelierSymbols::RenameSymbol()
{
    TResourceSymbol* symbol = SelectedWritableRow();
    if (!symbol) return;
    TCustomResourceModule* module = Module();
    KeepCleanTable();
    QString name = symbol->Symbol();
    for (;;) {
        TFormAtelierSymbolsEditSymbol dialog(this);
        dialog.setWindowTitle(QString::fromLatin1(SRenameSymbolCaption));
        dialog.SetNameOnly(true);
        dialog.SetSymbolName(name);
        dialog.SetValue(symbol->LiteralValue());
        const QString file = symbol->SourceFile() == ScriptFile() ? QString::fromLatin1(SMainScriptFile) : symbol->Filename();
        dialog.SetFilenames({file});
        dialog.SetFilename(file);
        if (!(OnExecuteEditSymbol ? OnExecuteEditSymbol(dialog) : dialog.Execute())) return;
        name = dialog.SymbolName();
        if (name == symbol->Symbol()) return;
        // Refused before anything changes, with the reason.
        const QString refusal = module->Symbols()->RenameRefusal(symbol, name);
        if (refusal.isEmpty()) break;
        if (MessageBox(QString::fromLatin1(SRenameSymbolCaption), refusal, QMessageBox::Warning,
                       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel) != QMessageBox::Ok)
            return;
    }
    {
        TUpdateGuard batch(module);
        module->Symbols()->Rename(symbol, name);
    }
    ShowSymbolRows();
    SortSymbols();
    SelectOnly(symbol);
    ListViewSymbolsSelectItem();
    // Named back as the files hold it: unmarked, as a value typed back is.
    UnmarkWhenClean();
}

void TFrameAtelierSymbols::ActionSymbolEditExecute()
{
    const TResourceSymbol* symbol = SelectedValueRow();
    RecordStep(symbol ? QStringLiteral("value of %1 changed").arg(symbol->Symbol()) : QString(), [this] { EditSymbolValue(); });
}

void TFrameAtelierSymbols::EditSymbolValue()
{
    TResourceSymbol* symbol = SelectedValueRow();
    if (!symbol) return;
    TCustomResourceModule* module = Module();
    KeepCleanTable();
    QString name = symbol->Symbol(), value = FSymbolRows->LiteralShown(*symbol);
    QString filename = symbol->SourceFile() == ScriptFile() ? QString::fromLatin1(SMainScriptFile) : symbol->Filename();
    // Taken as OK is pressed: a refused value keeps the dialog open with what was typed.
    const auto accept = [&](const QString& Typed) -> std::optional<bool> {
        try {
            // A value that names another resource of the kind is refused before any other check speaks of it.
            const TSymbolValueClash clash = FindSymbolValueClash(*symbol, symbol->ParseValue(Typed));
            if (clash.Refused) {
                // One answer: the dialog stays open with what was typed, to be mended or cancelled there.
                MessageBox(QString::fromLatin1(SValueInUseCaption),
                           Format(SValueNamesResource, {Typed.trimmed(), clash.Other->Symbol(), clash.Uses.join(QStringLiteral(", ")), name}),
                           QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok);
                return false;
            }
            // Asked first: a refused value must not reach the module, not even as a change batch.
            const std::function<void()> follow = CheckRCSymbolEdit(module, symbol, Typed);
            symbol->CheckLiteralValue(Typed);
            // A value another element of the kind holds by another name: taken only when the person says so.
            if (clash.Other && MessageBox(QString::fromLatin1(SValueInUseCaption),
                                          SymbolValueClashQuestion(Typed.trimmed(), clash, name),
                                          QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
                return false;
            // In a batch, so that the module knows it changed.
            TUpdateGuard batch(module);
            symbol->SetLiteralValue(Typed);
            // The values of resources the #define gives take its new text.
            if (follow) follow();
            return true;
        } catch (const Exception& e) {
            ShowSymbolRow(symbol);
            if (!InvalidValueAgain(e)) return std::nullopt;
            return false;
        }
    };
    if (!EditSymbol(name, value, true, nullptr, filename, accept)) return;
    // The dialog offers the symbol's own file only, so the symbol stays where it is. Symbols defined
    // from it may show new values.
    ShowSymbolRows();
    UnmarkWhenClean();
}

void TFrameAtelierSymbols::KeepCleanTable()
{
    TCustomResourceModule* module = Module();
    if (module->Modified()) {
        // Another change since the table was kept (not a value typed here) makes it no longer the read one;
        // after a save, the files hold another.
        if (FCleanKept && (module->StructureChanges() != FCleanStructure || FResourceItem->SaveCount() != FCleanSaves)) FCleanKept = false;
        return;
    }
    FCleanTable.clear();
    TResourceSymbols* symbols = module->Symbols();
    FCleanTable.reserve(size_t(symbols->Count()));
    for (int i = 0; i < symbols->Count(); ++i) {
        TResourceSymbol* symbol = symbols->Items(i);
        FCleanTable.push_back({symbol, symbol->Symbol(), symbol->LiteralValue(), symbol->SourceFile(), symbol->Modified()});
    }
    FCleanKept = true;
    FCleanStructure = module->StructureChanges();
    FCleanSaves = FResourceItem->SaveCount();
}

void TFrameAtelierSymbols::UnmarkWhenClean()
{
    TCustomResourceModule* module = Module();
    if (!FCleanKept || !module || !module->Modified() || FResourceItem->SaveCount() != FCleanSaves) return;
    TResourceSymbols* symbols = module->Symbols();
    bool same = symbols->Count() == int(FCleanTable.size());
    for (int i = 0; same && i < symbols->Count(); ++i) {
        const TCleanRow& row = FCleanTable[size_t(i)];
        const TResourceSymbol* symbol = symbols->Items(i);
        same = row.Symbol == symbol && row.Name == symbol->Symbol() && row.Literal == symbol->LiteralValue() && row.File == symbol->SourceFile();
    }
    // The resources the values fed judge themselves: one still marked keeps the module marked.
    for (TCustomResourceItem* item : *module->Items()) same = same && (item == FResourceItem || !item->Modified());
    if (!same) {
        FCleanStructure = module->StructureChanges();
        return;
    }
    for (const TCleanRow& row : FCleanTable) row.Symbol->SetModified(row.Modified);
    FCleanStructure = module->StructureChanges();
    FUnmarking = true;
    TFinally unmarked([this] { FUnmarking = false; });
    FResourceItem->ChangedBack(true);
}

void TFrameAtelierSymbols::ActionSymbolRemoveExecute()
{
    QStringList names;
    for (const TResourceSymbol* symbol : SelectedSymbols()) names << symbol->Symbol();
    RecordStep(names.size() == 1 ? QStringLiteral("%1 removed").arg(names.first()) : QStringLiteral("symbols removed"), [this] { RemoveSymbols(); });
}

void TFrameAtelierSymbols::RemoveSymbols()
{
    TCustomResourceModule* module = Module();
    const std::vector<TResourceSymbol*> symbols = SelectedSymbols();
    if (!module || symbols.empty()) return;
    // Refused before the question: no answer would make the removal right.
    if (RefuseUsedSymbols(symbols)) return;
    // The question names what the symbols are bound to: those keep their numbers and lose the names,
    // which sources that include the header may still use.
    QStringList used;
    int more = 0;
    for (TResourceSymbol* symbol : symbols) {
        QStringList items;
        for (int i = 0; i < symbol->References()->Count(); ++i) {
            TCustomResourceIdentifier* identifier = symbol->References()->Items(i)->GetResourceIdentifier();
            TCustomResourceItem* item = identifier ? identifier->ResourceItem() : nullptr;
            if (!item) continue;
            const QString id = item->LocalID()->ID();
            const QString text = item->FriendlyTypeName() + (id.isEmpty() ? QString() : QLatin1Char(' ') + id);
            if (!items.contains(text)) items << text;
        }
        if (items.isEmpty()) continue;
        if (used.size() < UsedSymbolLines)
            used << Format(SSymbolUsedBy, {symbol->Symbol(), items.join(QStringLiteral(", "))});
        else
            ++more;
    }
    if (more > 0) used << QStringLiteral("...");
    const QString question = used.isEmpty() ? QString::fromLatin1(SDeleteSymbols)
                                            : Format(SDeleteUsedSymbols, {used.join(QLatin1Char('\r'))});
    if (MessageBox(QString::fromLatin1(SConfirm), question, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                   QMessageBox::No) != QMessageBox::Yes)
        return;
    TUpdateGuard batch(module);
    {
        FQuietSelection = true;
        TFinally quiet([this] { FQuietSelection = false; });
        const QSet<const TResourceSymbol*> gone(symbols.cbegin(), symbols.cend());
        ++FRowsVersion;
        FSymbolRows->Remove([&gone](const TResourceSymbol* Symbol) { return gone.contains(Symbol); });
        // Freed, every identifier bound to it keeps its value and loses the name.
        for (auto it = symbols.rbegin(); it != symbols.rend(); ++it) module->Symbols()->Delete(*it);
    }
    ListViewSymbolsSelectItem();
    ShowSymbolRows();
}

void TFrameAtelierSymbols::ActionFindItemExecute()
{
    auto* row = dynamic_cast<TResourceListItem*>(ListViewReferences->currentItem());
    if (!row || !row->isSelected() || !row->ResourceItem) return;
    if (IAtelier* atelier = CurrentAtelier()) atelier->SelectResourceItem(row->ResourceItem.data());
}

void TFrameAtelierSymbols::UpdateActions()
{
    const QModelIndexList selected = ListViewSymbols->selectionModel()->selectedRows();
    const bool hasModule = Module() != nullptr;
    ActionSymbolAdd->setEnabled(hasModule);
    ActionSymbolEdit->setEnabled(SelectedValueRow() != nullptr);
    ActionSymbolRename->setEnabled(SelectedWritableRow() != nullptr);
    ActionSymbolRemove->setEnabled(!selected.isEmpty() && std::none_of(selected.cbegin(), selected.cend(), [this](const QModelIndex& Row) {
                                       TResourceSymbol* symbol = RowSymbol(Row);
                                       return !symbol || symbol->ReadOnly();
                                   }));
    QTreeWidgetItem* reference = ListViewReferences->currentItem();
    ActionFindItem->setEnabled(reference && reference->isSelected());

    TResourceScriptSymbolFile* script = ScriptFile();
    TResourceSymbolFile* file = NodeFile(TreeViewFiles->currentItem());
    const bool direct = file && script && file->ParentFile() == script;
    const bool mainEnabled = direct && !file->Hidden() && !file->ReadOnly();
    ActionFileMainInclude->setEnabled(mainEnabled);
    ActionFileMainInclude->setChecked(mainEnabled && file->Primary());
    ActionFileRO->setEnabled(direct && !file->Primary());
    ActionFileRO->setChecked(file && file->ReadOnly());
    ActionFileHidden->setEnabled(direct && !file->Primary());
    ActionFileHidden->setChecked(file && file->Hidden());
    ActionFileCheckDependencies->setEnabled(file && file->Generated());
    ActionFileCheckDependencies->setChecked(file && file->CheckDependencies());
    ActionFileGenerated->setChecked(file && file->Generated());
    ActionFileHelp->setChecked(file && file->Help());
    ActionFilesAdd->setEnabled(!FAddingFile && file && file->Generated() && !file->Help());
    ActionFilesRemove->setEnabled(!FAddingFile && file && file->ParentFile() && !file->ParentFile()->ReadOnly());
    const QModelIndexList fileSymbols = ListViewFileSymbols->selectionModel()->selectedRows();
    ActionFileSymbolLocate->setEnabled(fileSymbols.size() == 1);

    const std::pair<QCheckBox*, QAction*> boxes[] = {{CheckBoxMainInclude, ActionFileMainInclude},
                                                     {CheckBoxRO, ActionFileRO},
                                                     {CheckBoxHidden, ActionFileHidden},
                                                     {CheckBoxGenerated, ActionFileGenerated},
                                                     {CheckBoxHelp, ActionFileHelp},
                                                     {CheckBoxCheckDependencies, ActionFileCheckDependencies}};
    for (const auto& [box, action] : boxes) {
        const QSignalBlocker block(box);
        box->setEnabled(action->isEnabled());
        box->setChecked(action->isChecked());
    }
}

namespace {

void DrawLock(QPainter& P)
{
    P.setPen(QPen(QColor(90, 90, 90), 1.5));
    P.setBrush(Qt::NoBrush);
    P.drawArc(QRectF(4.5, 2.5, 7, 8), 0, 180 * 16);
    P.drawLine(QPointF(4.5, 6.5), QPointF(4.5, 8));
    P.drawLine(QPointF(11.5, 6.5), QPointF(11.5, 8));
    P.setPen(QColor(120, 90, 10));
    P.setBrush(QColor(235, 190, 60));
    P.drawRect(QRectF(3.5, 7.5, 9, 7));
}

// The symbol list's: state 0 used by a resource (a tick), image 0 read-only (a lock).
void DrawSymbolPicture(QPainter& P, int, bool State)
{
    if (!State) {
        DrawLock(P);
        return;
    }
    P.setPen(QPen(QColor(20, 130, 40), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    QPainterPath check;
    check.moveTo(3, 8.5);
    check.lineTo(6.5, 12);
    check.lineTo(13, 4);
    P.drawPath(check);
}

// The tree's: state 1 read-only, 2 hidden (a struck-out eye); image 0 the script, 1 the primary
// include (a page with a dot), 2 another include.
void DrawFilePicture(QPainter& P, int Index, bool State)
{
    if (State) {
        if (Index == 1) {
            DrawLock(P);
            return;
        }
        P.setPen(QPen(QColor(70, 70, 70), 1.2));
        P.setBrush(Qt::white);
        QPainterPath eye;
        eye.moveTo(2, 8);
        eye.quadTo(8, 2, 14, 8);
        eye.quadTo(8, 14, 2, 8);
        P.drawPath(eye);
        P.setBrush(QColor(70, 70, 70));
        P.drawEllipse(QPointF(8, 8), 2, 2);
        P.setPen(QPen(QColor(200, 30, 30), 1.8));
        P.drawLine(QPointF(3, 13), QPointF(13, 3));
        return;
    }
    P.setPen(QColor(90, 100, 120));
    P.setBrush(Index == 0 ? QColor(255, 248, 220) : QColor(245, 248, 255));
    QPainterPath page;
    page.moveTo(3.5, 1.5);
    page.lineTo(10, 1.5);
    page.lineTo(12.5, 4);
    page.lineTo(12.5, 14.5);
    page.lineTo(3.5, 14.5);
    page.closeSubpath();
    P.drawPath(page);
    QFont font = P.font();
    font.setPixelSize(Index == 0 ? 6 : 8);
    font.setBold(true);
    P.setFont(font);
    P.setPen(Index == 0 ? QColor(160, 90, 0) : QColor(30, 70, 170));
    P.drawText(QRectF(3, 4, 10, 10), Qt::AlignCenter, Index == 0 ? QStringLiteral("rc") : QStringLiteral("h"));
    if (Index == 1) {
        P.setPen(Qt::NoPen);
        P.setBrush(QColor(230, 160, 0));
        P.drawEllipse(QPointF(12, 12.5), 3, 3);
    }
}

} // namespace

QIcon TFrameAtelierSymbols::Picture(bool FilePictures, int State, int Image)
{
    QPixmap pixmap(32, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const auto draw = FilePictures ? DrawFilePicture : DrawSymbolPicture;
    if (State >= 0) draw(painter, State, true);
    painter.translate(16, 0);
    if (Image >= 0) draw(painter, Image, false);
    return QIcon(pixmap);
}

const QIcon& TFrameAtelierSymbols::RowPicture(bool FilePictures, int State, int Image) const
{
    const auto key = std::make_tuple(FilePictures, State, Image);
    auto found = FPictures.find(key);
    if (found == FPictures.end()) found = FPictures.emplace(key, Picture(FilePictures, State, Image)).first;
    return found->second;
}

// TSymbolsResourceItemEditorFactory

bool TSymbolsResourceItemEditorFactory::Handles(TCustomResourceItem* ResourceItem)
{
    return dynamic_cast<TSymbolsResourceItem*>(ResourceItem) != nullptr;
}

IResourceItemEditorPtr TSymbolsResourceItemEditorFactory::CreateEditor() { return std::make_shared<TFrameAtelierSymbols>(); }

void koAtelierSymbols_Initialize() { TSymbolsResourceItemEditorFactory::ClassInfo()->Register(0); }

void koAtelierSymbols_Finalize() { TSymbolsResourceItemEditorFactory::ClassInfo()->Unregister(); }
