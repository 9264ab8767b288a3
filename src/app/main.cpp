#include "main.h"
#include "SettingsWarnings.h"
#include "WindowGoneWatch.h"

#include "shell/AtelierSearch.h"
#include "shell/koAtelierFrame.h"
#include "shell/koAtelierFrameCommands.h"
#include "shell/koDockForm.h"
#include "shell/koDropFiles.h"
#include "shell/koDocking.h"
#include "shell/koMessageList.h"
#include "shell/koResourceView.h"
#include "kinds/rcwriter/RcEditCheck.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/BinaryReader.h"
#include "platform/CodePages.h"
#include "platform/CrashHandler.h"
#include "platform/FileDialogFolder.h"
#include "platform/Format.h"
#include "platform/RegistryStore.h"
#include "platform/StringList.h"
#include "platform/SysUtils.h"
#include "platform/UpdateGuard.h"
#include "views/AtelierFrameObjectInspector.h"
#include "shell/PlainText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>
#include <QWindow>
#include <chrono>
#include <csignal>
#include <thread>

namespace {
const char* const SCaptionEmpty = "Atelier by Lorn Kestovar";
const char* const SCaptionChanged = "%s - Atelier - Changed";
const char* const SCaptionClean = "%s - Atelier";
const char* const SNewFile = "New file";
const char* const SSaveChanges = "The current resource file has been modified.\rDo you wish to save the changes now?";
const char* const SScriptWrittenAnew =
    "The resource script \"%s\" is written anew from its resources: comments, layout and whatever the compiler "
    "skipped (such as resources inside #if blocks that were not compiled) are not kept. Each file the save "
    "replaces is copied to a \".backup\" file first.\rDo you wish to save?";
const char* const SRevertChanges =
    "Discard every change made since \"%s\" was read or saved, and read it again?";
const char* const SScriptKeptLosing =
    "The resource script \"%s\" is saved as it was read, changed only where resources were edited; the "
    "statements of %s are written whole in the program's form, without the #if blocks, comments and macros their "
    "old ones held. Each file the save replaces is copied to a \".backup\" file first.\rDo you wish to save?";
const char* const SScriptSharesFiles =
    "\"%s\" is saved beside \"%s\" and shares these files with it: %s. What a save from either script writes "
    "into them (a resource or a #define edited there) changes for both. The symbol headers and resource files "
    "the program writes whole get copies of their own, named after the new script.\rDo you wish to save?";
const char* const SChangedElsewhere =
    "%s\r\rOverwrite saves anyway: a script is written as Atelier holds it (the other program's version is "
    "kept as its backup); a header gets Atelier's #define lines of the names it shows and keeps every other line "
    "of the other program's version. "
    "Keep theirs and reload reads the files again: the changes made here since the last save are lost. Cancel "
    "saves nothing.";
const char* const SOpenRecentHint = "Open \"%s\"";
const char* const SNoOptionsDialog = "Failed to display option dialog (because I haven't implemented that feature yet)";
const char* const SViewHiddenLater = "The setting will take effect the next time a resource file is loaded";
const char* const SApplicationError = "Application Error";
const char* const SHangCaption = "Hang application";
const char* const SHangPrompt =
    "This will hang the application.\rThe application will not be able to recover from this and must be terminated.";
// The watchdog's patience during the freeze test.
const int TestFreezeTimeout = 10000;
const char* const SProgramName = "Atelier";
const char* const SAllSupportedFiles = "All supported files (%0:s)|%0:s";
const char* const SCannotOpen = "\"%s\" could not be opened.\r\r%s";
const char* const SOpenCancelled = "Opening \"%s\" was cancelled";
const char* const SSymbolListFile = "symbols.txt";
const char* const SDropOnlyFiles = "Not dropped: only files can be dropped here.";
const char* const SDropNotAFile = "Not dropped: \"%s\" is not a file; only files can be dropped here.";
const int RecentLimit = 16;

QString Str(const char* Text) { return QString::fromUtf8(Text); }

// The long part of a hint "Short|Long", or the whole hint.
QString LongHint(const QString& Hint)
{
    const int bar = Hint.indexOf(QLatin1Char('|'));
    return bar < 0 ? Hint : Hint.mid(bar + 1);
}

// A list of recent names, most recent first: a name present moves to the top.
void PushHistory(TStringList& List, const QString& Name, int Limit)
{
    const int index = List.IndexOf(Name);
    if (index >= 0) List.Delete(index);
    List.Insert(0, Name);
    while (Limit > 0 && List.Count() > Limit) List.Delete(List.Count() - 1);
}

QStringList ToQStringList(const TStringList& List)
{
    return List.Strings();
}

// Why a drag cannot be dropped on the window, or nothing when it can: only files open or become resources.
QString DropRefusal(const QMimeData* Data)
{
    if (!Data || !Data->hasUrls()) return Str(SDropOnlyFiles);
    for (const QUrl& url : Data->urls())
        if (url.isLocalFile()) return {};
    return Format(SDropNotAFile, {Data->urls().first().toDisplayString()});
}

// A dropped file is read, never moved: the source keeps its file whatever it proposed.
void AcceptAsCopy(QDropEvent* Event)
{
    if (Event->possibleActions() & Qt::CopyAction) {
        Event->setDropAction(Qt::CopyAction);
        Event->accept();
    } else {
        Event->acceptProposedAction();
    }
}

} // namespace

// Settings

TCustomFormSettings::TCustomFormSettings(QWidget* Owner) : TCustomSettings(nullptr), FOwner(Owner) { ResetDefaults(); }

void TCustomFormSettings::ResetDefaults()
{
    FValid = false;
    FLeft = FOwner ? FOwner->x() : 0;
    FTop = FOwner ? FOwner->y() : 0;
    FWidth = -1;
    FHeight = -1;
    FMaximized = false;
}

bool TCustomFormSettings::ApplySettings()
{
    if (!FValid) return false;
    if (FTop < 0) FTop = 0;
    if (FLeft + FWidth < 0) FLeft = 0;
    // Left and Top place the frame, Width and Height size the client area: the frame's margins are not
    // known before the window shows, so this is what can be put back exactly.
    FOwner->move(FLeft, FTop);
    FOwner->resize(FWidth != -1 ? FWidth : FOwner->width(), FHeight != -1 ? FHeight : FOwner->height());
    FNormalFromFrame = {};
    if (FMaximized) {
        // Maximized before it has a frame, the window keeps the frame position as its normal geometry.
        const bool framed = FOwner->testAttribute(Qt::WA_WState_Created);
        FOwner->setWindowState(FOwner->windowState() | Qt::WindowMaximized);
        if (!framed) FNormalFromFrame = FOwner->normalGeometry();
    }
    FOwner->setVisible(FVisible);
    return true;
}

bool TCustomFormSettings::UpdateSettings()
{
    FValid = true;
    FMaximized = FOwner->isMaximized();
    FVisible = FOwner->isVisible();
    QPoint frame = FOwner->pos();
    QSize size = FOwner->size();
    if (FOwner->windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
        // The normal geometry is a client rectangle, unless it is still the one the window was
        // maximized with before it had a frame.
        const QRect normal = FOwner->normalGeometry();
        size = normal.size();
        frame = normal.topLeft();
        if (normal != FNormalFromFrame) frame -= FOwner->geometry().topLeft() - FOwner->frameGeometry().topLeft();
    }
    FLeft = frame.x();
    FTop = frame.y();
    FWidth = size.width();
    FHeight = size.height();
    return true;
}

TAtelierFolderSettings::TAtelierFolderSettings(QObject* Parent)
    : TCustomSettings(Parent), FOpenHistory(new TSettingsStringList(this)), FSaveHistory(new TSettingsStringList(this))
{
}

void TAtelierFolderSettings::ResetDefaults()
{
    TCustomSettings::ResetDefaults();
    FLastFileType = 0;
    FLastFolder.clear();
}


// The subscriber on the tracked module.
class TFormMain::TModuleTracker : public IResourceItemNotification {
public:
    explicit TModuleTracker(TFormMain* Owner) : FOwner(Owner) {}
    void ResourceItemNotification(TCustomResourceItem*, TResourceItemNotification Notification) override
    {
        if (!FOwner) return;
        if (Notification == rnUnsubscribe) {
            TFormMain* owner = FOwner;
            FOwner = nullptr;
            owner->FTrackModule = nullptr;
        } else if (Notification == rnChanged && FOwner->FTrackModule && !FOwner->FTrackModule->Modified()) {
            // Every change was undone: the module is as it was read or last saved.
            FOwner->ModuleChangedBack();
        } else if (Notification == rnChanged || Notification == rnAdded || Notification == rnRemoved) {
            // A resource added or removed is a change of the module as much as an edit; a change that
            // brought the module back to what was read or saved leaves it unmarked.
            FOwner->ModuleChanged(Notification != rnChanged || !FOwner->FTrackModule || FOwner->FTrackModule->Modified());
        }
    }

private:
    TFormMain* FOwner;
};

class TFormMain::TMessageLogSubscriber : public IResourceMessageLogSubscriber {
public:
    explicit TMessageLogSubscriber(TFormMain* Owner) : FOwner(Owner) {}
    void LogMessage(const IResourceMessagePtr& Msg) override
    {
        if (FOwner) FOwner->LogMessage(Msg);
    }
    void WithdrawMessage(const IResourceMessagePtr& Msg) override
    {
        if (FOwner) FOwner->WithdrawMessage(Msg);
    }
    void Detach() { FOwner = nullptr; }

private:
    QPointer<TFormMain> FOwner;
};

// TFormMain

TFormMain::TFormMain(std::unique_ptr<IMainFormPrompts> Prompts, QWidget* Parent)
    : QMainWindow(Parent), FPrompts(std::move(Prompts))
{
    setObjectName(QStringLiteral("FormMain"));
    resize(1100, 720);
    SetApplicationExceptionHandler([this](std::exception_ptr error) { ExceptionFilter(error); });

    // A settings file that cannot be read or written ends nothing: the program goes on with what it has
    // and says so once, when the window is there to say it.
    FSettingsWarnings = std::make_unique<TSettingsWarnings>(this, [this](const QStringList& Warnings) {
        FPrompts->Information(isVisible() ? this : nullptr, Warnings.join(QStringLiteral("\n\n")));
    });

    // The settings of the folders and of the window.
    FSettingsFolder = std::make_unique<TAtelierFolderSettings>();
    LoadWindowSettings(QStringLiteral("\\Folders"), FSettingsFolder.get());
    if (!FSettingsFolder->Valid()) {
        FSettingsFolder->SetLastFileType(0);
        FSettingsFolder->SetLastFolder(QDir::homePath());
    }
    FSettingsMain = std::make_unique<TAtelierFormMainSettings>(this);
    LoadWindowSettings(QStringLiteral("\\Forms\\Application"), FSettingsMain.get());

    // The workspace's panes dock into PanelFrame; the frame itself stays hidden.
    InstallBetterDockTree();
    auto* panelFrame = new QMainWindow(this);
    panelFrame->setObjectName(QStringLiteral("PanelFrame"));
    panelFrame->setWindowFlags(Qt::Widget);
    panelFrame->setContentsMargins(4, 0, 4, 4);
    setCentralWidget(panelFrame);
    FFrameAtelier = new TFrameAtelier(panelFrame);
    FFrameAtelier->SetDockHost(panelFrame);
    FFrameAtelier->ItemCommands()->SetPrompts(FPrompts.get());
    FFrameAtelier->hide();
    // The window's own edges take dock forms only.
    MakeDockSite(this)->SetFilter([](QDockWidget* form) { return qobject_cast<TDockForm*>(form) != nullptr; });
    FSaveModuleDialog = new TSaveModuleDialog(this, *FPrompts);
    FSaveModuleDialog->SetHasOptions(true);
    FSaveModuleDialog->OnTypeChange = [this](TSaveModuleDialog& dialog) { SaveDialogTypeChange(dialog); };
    FSaveModuleDialog->OnOptionsClick = [this] { Guarded([this] { SaveOptionsClick(); }); };
    setAcceptDrops(true);
    qApp->installEventFilter(this);
    FWindowGoneWatch = std::make_unique<TWindowGoneWatch>(*this, [this] { WindowGone(); });
    FSearchReplace = std::make_unique<TSearchReplace>(this);
    FSearchReplace->ExecuteModal = [this](QDialog& form) { return FPrompts->ExecuteModal(form); };
    FSearchReplace->OnProgress = [this](TResourceProgressStage stage, int current, int maximum, const QString& msg, bool& cancel) {
        ShowCancellableProgress(stage, current, maximum, msg, cancel);
    };

    CreateActions();
    CreateMenus();
    CreateStatusBar();
    CreatePanes();

    FMessageLogSubscriber = std::make_shared<TMessageLogSubscriber>(this);
    MessageLogger()->Subscribe(FMessageLogSubscriber);

    Action(QStringLiteral("ActionLayoutSave"))->setVisible(QDir(QStringLiteral("../Source/Resources")).exists());
    FFrameAtelier->RestoreDefaultLayout();
    NewFile();
    UpdateActions();
}

TFormMain::~TFormMain()
{
    // The workspace's panes, the folders and the window are saved in one batch of the settings' store: the
    // file is written (and synced) once rather than once for each.
    TConfigurationRootKey settings;
    Guarded([&] {
        if (ConfigurationServiceFactory() != TConfigurationServiceFactory::ClassInfo()) return;
        settings = ConfigurationServiceRootKey() ? ConfigurationServiceRootKey() : CurrentUserRootKey();
        settings->BeginUpdate();
    });
    Guarded([this] { FFrameAtelier->Finalize(); });
    Guarded([this] { FFramePropertyInspector->SetResourceItem(nullptr); });
    SetItemPropertyInspectorHook(std::move(FPreviousPropertyInspectorHook));
    SetItemEditCheck(std::move(FPreviousEditCheck));
    SetRCSharedDefinitionQuestion(std::move(FPreviousSharedDefinitionQuestion));
    if (FMessageLogSubscriber) {
        FMessageLogSubscriber->Detach();
        MessageLogger()->Unsubscribe(FMessageLogSubscriber);
    }
    TrackModule(nullptr);
    Guarded([this] {
        FSettingsFolder->SetValid(true);
        ConfigurationService()->SaveSettings(QStringLiteral("\\Folders"), FSettingsFolder.get());
        ConfigurationService()->SaveSettings(QStringLiteral("\\Forms\\Application"), FSettingsMain.get());
    });
    Guarded([&] {
        if (settings) std::exchange(settings, nullptr)->EndUpdate();
    });
    // A settings file that failed only now is said on the way out.
    Guarded([this] { FSettingsWarnings->SayPending(); });
    FSettingsWarnings.reset();
    SetApplicationExceptionHandler({});
}

void TFormMain::LoadWindowSettings(const QString& Key, TCustomSettings* Settings)
{
    try {
        ConfigurationService()->LoadSettings(Key, Settings);
    } catch (const Exception& error) {
        // A value of another type than the setting's (a file edited by hand): none of it counts.
        Settings->ResetDefaults();
        FSettingsWarnings->Add(Format(QStringLiteral("The settings \"%s\" cannot be read (%s); default settings are used."),
                                      {Key.mid(1), error.Message()}));
    }
}

void TFormMain::Guarded(const std::function<void()>& Handler)
{
    try {
        Handler();
    } catch (const EAbort&) {
    } catch (...) {
        ExceptionFilter(std::current_exception());
    }
}

void TFormMain::ExceptionFilter(std::exception_ptr Error)
{
    try {
        std::rethrow_exception(Error);
    } catch (const EAbort&) {
    } catch (const EAssertionFailed&) {
        // A programming error: the crash handler reports it.
        std::terminate();
    } catch (const Exception& error) {
        // Failures the program raises itself (a file that does not read, a value refused) answer what the
        // person did; only what escapes the program's own checks is an application error.
        // Over the window, centred on it and framed as its dialog, even before it is active.
        FPrompts->Error(this, Str(SProgramName), error.Message());
    } catch (const std::bad_alloc&) {
        std::terminate();
    } catch (const std::exception& error) {
        FPrompts->Error(this, Str(SApplicationError), QString::fromLocal8Bit(error.what()));
    }
}

QAction* TFormMain::AddAction(const QString& Name, const QString& Caption, const QString& Hint,
                              const std::function<void()>& Execute, const QKeySequence& Shortcut)
{
    auto* action = new QAction(Caption, this);
    action->setObjectName(Name);
    action->setStatusTip(LongHint(Hint));
    action->setToolTip(Hint.section(QLatin1Char('|'), 0, 0));
    if (!Shortcut.isEmpty()) action->setShortcut(Shortcut);
    if (Execute) connect(action, &QAction::triggered, this, [this, Execute] { Guarded(Execute); });
    FActions.append(action);
    return action;
}

QAction* TFormMain::Action(const QString& Name) const
{
    for (QAction* action : FActions)
        if (action->objectName() == Name) return action;
    return nullptr;
}

void TFormMain::CreateActions()
{
    AddAction("ActionFileNewModule", "&Resource module", "Create a new, empty resource file", [this] {
        if (CheckSave()) NewFile();
    });
    AddAction("ActionFileOpen", "&Open...", "Open a resource file", [this] { OpenFile(); }, QKeySequence(Qt::CTRL | Qt::Key_O));
    AddAction("ActionFileRecentClear", "&Clear recent", "Clear list of recently opened files",
              [this] { FSettingsFolder->OpenHistory()->Clear(); });
    AddAction("ActionFileSave", "&Save", "Save the currect resource file", [this] { SaveFile(false); },
              QKeySequence(Qt::CTRL | Qt::Key_S));
    AddAction("ActionFileSaveAs", "S&ave as...", "Save the current resource file with a new filename",
              [this] { SaveFile(true); });
    AddAction("ActionFileRevert", "&Revert...", "Revert changes", [this] { Revert(); });
    AddAction("ActionFileExit", "E&xit", "Exit application", [this] { close(); }, QKeySequence(Qt::ALT | Qt::Key_F4));
    AddAction("ActionSearchFind", "&Find...", "", [this] { FSearchReplace->SearchFind(FFrameAtelier->ResourceModule()); },
              QKeySequence(Qt::CTRL | Qt::Key_F));
    AddAction("ActionSearchReplace", "&Replace...", "", [this] { FSearchReplace->SearchReplace(FFrameAtelier->ResourceModule()); },
              QKeySequence(Qt::CTRL | Qt::Key_R));
    AddAction("ActionLayoutRestore", "&Restore default layout", "Restore all panes to their default size and position",
              [this] { FFrameAtelier->RestoreDefaultLayout(); });
    AddAction("ActionLayoutRestoreCompact", "R&estore compact layout",
              "Loads a layout suited for a small screen (e.g. 800x600)",
              [this] { FFrameAtelier->RestoreCompactLayout(); });
    AddAction("ActionLayoutSave", "&Save layout...", "For internal use", [this] {
        const bool debugger = DebuggerAttached();
        if (!FPrompts->Warning(this,
                               debugger ? QStringLiteral("This will save the current docking layout to a file.")
                                        : QStringLiteral("This is for internal use and probably doesn't do what you expect."),
                               debugger))
            return;
        const QString name = QStringLiteral("../Source/Resources/DockLayout.bin");
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw EFCreateError(Format("Cannot create file \"%s\"", {name}));
        file.write(FFrameAtelier->SaveDockLayout());
        if (debugger) FPrompts->Information(this, Format("Layout has been saved to \"%s\"", {name}));
    });
    QAction* preview = AddAction("ActionViewPreview", "&Preview", "Display the preview pane", {});
    preview->setCheckable(true);
    connect(preview, &QAction::toggled, this, [this](bool on) { FFrameAtelier->SetPaneVisible(FFrameAtelier->PaneView(), on); });
    QAction* messages = AddAction("ActionViewMessages", "&Messages", "Display the message pane", {});
    messages->setCheckable(true);
    connect(messages, &QAction::toggled, this, [this](bool on) { FFrameAtelier->SetPaneVisible(FPanelMessages, on); });
    // A closed Properties pane has no other way back.
    QAction* properties = AddAction("ActionViewProperties", "P&roperties", "Display the property pane", {});
    properties->setCheckable(true);
    connect(properties, &QAction::toggled, this,
            [this](bool on) { FFrameAtelier->SetPaneVisible(FPanelPropertyInspector, on); });
    QAction* internal = AddAction("ActionViewInternal", "&View internal resources", "Display hidden resource types", {});
    internal->setCheckable(true);
    connect(internal, &QAction::triggered, this, [this](bool on) {
        FFrameAtelier->SetViewHidden(on);
        FPrompts->Information(this, Str(SViewHiddenLater));
    });
    AddAction("ActionViewRegisteredTypes", "&Registered resource items", "List of registered resource types", {});
    AddAction("ActionHelpAbout", "&About...", "Who to blame", [this] { FFrameAtelier->About(); });
    AddAction("ActionHelpFeedback", "A&ssistance and Feedback...", "Open the application home page in your default browser",
              [] { QDesktopServices::openUrl(QUrl(QStringLiteral("https://atelier.kestovar.net/"))); });
    // The crash handler's two paths: a hardware exception and a frozen main thread.
    AddAction("ActionDebugAV", "&Cause Access Violation", "", [] { std::raise(SIGSEGV); });
    AddAction("ActionDebugTestFreeze", "&Test freeze-detection", "", [this] { DebugTestFreeze(); });
    AddAction("ActionMessagesSelectAll", "Select &All", "", [this] {
        FlushMessages();
        FListViewMessages->selectAll();
    },
              QKeySequence(Qt::CTRL | Qt::Key_A));
    QAction* copy = AddAction("ActionMessagesCopy", "Copy to Clipboard", "", [this] { MessagesCopy(); });
    copy->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_C), QKeySequence(Qt::CTRL | Qt::Key_Insert)});
    AddAction("ActionMessagesClear", "Clear Messages", "", [this] {
        FMessageList->Clear();
        UpdateActions();
    });
    AddAction("ActionMessagesViewItem", "View Resource Item", "", [this] { MessagesViewItem(); });
    AddAction("ActionToolsSymbolWriteList", "Write symbol list", "", [this] { WriteSymbolList(); });
    AddAction("ActionToolsSymbolReadList", "Read symbol list", "", [this] { ReadSymbolList(); });
}

void TFormMain::CreateMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    QMenu* fileNew = file->addMenu(QStringLiteral("&New"));
    fileNew->setStatusTip(QString());
    fileNew->addAction(Action("ActionFileNewModule"));
    file->addSeparator();
    file->addAction(Action("ActionFileOpen"));
    FMenuRecent = file->addMenu(QStringLiteral("O&pen recent"));
    FMenuRecent->menuAction()->setStatusTip(QStringLiteral("Open a recently opened resource file"));
    FMenuRecent->addSeparator();
    FMenuRecent->addAction(Action("ActionFileRecentClear"));
    connect(FMenuRecent, &QMenu::aboutToShow, this, [this] { Guarded([this] { UpdateRecentMenu(); }); });
    file->addAction(Action("ActionFileSave"));
    file->addAction(Action("ActionFileSaveAs"));
    file->addAction(Action("ActionFileRevert"));
    file->addSeparator();
    file->addAction(Action("ActionFileExit"));
    connect(file, &QMenu::aboutToShow, this, [this] { UpdateActions(); });

    QMenu* search = menuBar()->addMenu(QStringLiteral("&Search"));
    search->addAction(Action("ActionSearchFind"));
    search->addAction(Action("ActionSearchReplace"));
    search->addSeparator();

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    QMenu* layout = view->addMenu(QStringLiteral("&Layout"));
    layout->addAction(Action("ActionLayoutRestore"));
    layout->addAction(Action("ActionLayoutRestoreCompact"));
    layout->addSeparator();
    layout->addAction(Action("ActionLayoutSave"));
    view->addSeparator();
    view->addAction(Action("ActionViewPreview"));
    view->addAction(Action("ActionViewMessages"));
    view->addAction(Action("ActionViewProperties"));
    view->addSeparator();
    QMenu* debug = view->addMenu(QStringLiteral("&Debug"));
    debug->addAction(Action("ActionViewInternal"));
    debug->addSeparator();
    QMenu* types = debug->addMenu(QStringLiteral("&Registered resource items"));
    types->menuAction()->setStatusTip(Action("ActionViewRegisteredTypes")->statusTip());
    auto kinds = ResourceItemDatabase()->GetEnumerator();
    while (kinds->MoveNext()) {
        TResourceItemClass kind = kinds->GetCurrent();
        const TResourceItemCapabilities caps = kind->Capabilities();
        QString letters;
        if (caps.Contains(rcCreate)) letters += QStringLiteral("Create");
        letters += QStringLiteral("Read");
        if (caps.Contains(rcWrite)) letters += QStringLiteral("Write");
        if (caps.Contains(rcLoad)) letters += QStringLiteral("Load");
        if (caps.Contains(rcSave)) letters += QStringLiteral("Save");
        types->addAction(kind->ResourceTypeName() + QStringLiteral(" (") + letters + QLatin1Char(')'));
    }
    connect(view, &QMenu::aboutToShow, this, [this] {
        Action("ActionViewPreview")->setChecked(FFrameAtelier->PaneVisible(FFrameAtelier->PaneView()));
        Action("ActionViewMessages")->setChecked(FFrameAtelier->PaneVisible(FPanelMessages));
        Action("ActionViewProperties")->setChecked(FFrameAtelier->PaneVisible(FPanelPropertyInspector));
    });

    FMenuDebug = menuBar()->addMenu(QStringLiteral("D&ebug"));
    FMenuDebug->menuAction()->setObjectName(QStringLiteral("ActionDebug"));
    FMenuDebug->addAction(Action("ActionDebugAV"));
    FMenuDebug->addAction(Action("ActionDebugTestFreeze"));
    FMenuDebug->menuAction()->setVisible(DebuggerAttached());

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addAction(Action("ActionHelpFeedback"));
    help->addSeparator();
    help->addAction(Action("ActionHelpAbout"));
    for (QAction* action : FActions) addAction(action); // shortcuts work without the menus open
}

void TFormMain::CreateStatusBar()
{
    const int widths[] = {100, 150, 100};
    for (int i = 0; i < 3; ++i) {
        FStatusPanels[i] = CreatePlainLabel(QString(), this);
        FStatusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        FStatusPanels[i]->setMinimumWidth(widths[i]);
        statusBar()->addWidget(FStatusPanels[i], i == 2 ? 1 : 0);
    }
    FProgressBar = new QProgressBar(FStatusPanels[2]);
    FProgressBar->setObjectName(QStringLiteral("ProgressBar1"));
    FProgressBar->setTextVisible(false);
    FProgressBar->hide();
    FStatusPanels[2]->installEventFilter(this);
    FCancelOpen = new QToolButton(this);
    FCancelOpen->setObjectName(QStringLiteral("CancelOpen"));
    FCancelOpen->setText(QStringLiteral("Cancel"));
    FCancelOpen->setToolTip(QStringLiteral("Stop opening the file (Esc)"));
    // A click takes no focus: an editor losing it would commit what it holds while the open works.
    FCancelOpen->setFocusPolicy(Qt::NoFocus);
    FCancelOpen->hide();
    statusBar()->addPermanentWidget(FCancelOpen);
    connect(FCancelOpen, &QToolButton::clicked, this, [this] { FOpenCancelled = true; });
}

THeldInput TFormMain::OfferInputDuringOpen(QObject* Window, QEvent* Event)
{
    if (Window != windowHandle() || !FCancelOpen->isVisible()) return THeldInput::Hold;
    switch (Event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        if (static_cast<QKeyEvent*>(Event)->key() != Qt::Key_Escape) return THeldInput::Hold;
        if (Event->type() == QEvent::KeyPress) FCancelOpen->click();
        return THeldInput::Drop;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        // Only what lands on the button, and the end of a press begun there.
        const QPoint at = FCancelOpen->mapFromGlobal(static_cast<QMouseEvent*>(Event)->globalPosition().toPoint());
        return FCancelOpen->rect().contains(at) || FCancelOpen->isDown() ? THeldInput::Deliver : THeldInput::Hold;
    }
    default:
        return THeldInput::Hold;
    }
}

void TFormMain::CreatePanes()
{
    FPanelPropertyInspector = new TWorkspacePane(QStringLiteral("PanelPropertyInspector"), QStringLiteral("Properties"), this);
    FPanelPropertyInspector->setMinimumSize(100, 150);
    FFramePropertyInspector = new TFramePropertyInspector(FPanelPropertyInspector);
    // The pane shows the caption already.
    FFramePropertyInspector->HeaderPanel()->hide();
    FPanelPropertyInspector->Content()->addWidget(FFramePropertyInspector);
    FPreviousPropertyInspectorHook =
        SetItemPropertyInspectorHook([this](TCustomResourceItem*) -> IAtelierPropertyInspector* { return FFramePropertyInspector; });
    // An edit of a script's resource that the save could not write is refused as it is made, where the
    // editor shows refused edits; one that leaves a shared #define to the other values is asked first.
    FPreviousEditCheck = SetItemEditCheck(RCItemEditCheck());
    FPreviousSharedDefinitionQuestion =
        SetRCSharedDefinitionQuestion([this](const QString& Text, bool DefinitionOffered) {
            // Yes is the definition where it can take the edit, else only this value. Enter answers only this
            // value, whichever editor asks: nothing changes that the person did not change.
            const IMainFormPrompts::TAnswer onlyThisValue = DefinitionOffered ? IMainFormPrompts::paNo : IMainFormPrompts::paYes;
            switch (FPrompts->ConfirmDefault(this, Text, onlyThisValue)) {
            case IMainFormPrompts::paYes:
                return DefinitionOffered ? TRCSharedDefinitionAnswer::Definition : TRCSharedDefinitionAnswer::ThisValue;
            case IMainFormPrompts::paNo:
                return DefinitionOffered ? TRCSharedDefinitionAnswer::ThisValue : TRCSharedDefinitionAnswer::Cancel;
            default: return TRCSharedDefinitionAnswer::Cancel;
            }
        });
    FPanelMessages = new TWorkspacePane(QStringLiteral("PanelMessages"), QStringLiteral("Messages"), this);
    FPanelMessages->setMinimumHeight(50);
    FListViewMessages = new QTreeView(FPanelMessages);
    FListViewMessages->setObjectName(QStringLiteral("ListViewMessages"));
    FMessageList = new TMessageListModel(FListViewMessages);
    FListViewMessages->setModel(FMessageList);
    FListViewMessages->setRootIsDecorated(false);
    FListViewMessages->setItemsExpandable(false);
    // Every row is one line: the view measures one row, not each of thousands.
    FListViewMessages->setUniformRowHeights(true);
    FListViewMessages->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FListViewMessages->setSelectionBehavior(QAbstractItemView::SelectRows);
    FListViewMessages->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FListViewMessages->header()->setSectionsClickable(false);
    FListViewMessages->header()->resizeSection(0, 100);
    FListViewMessages->header()->setStretchLastSection(true);
    FListViewMessages->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const char* name : {"ActionMessagesSelectAll", "ActionMessagesCopy", "ActionMessagesClear"})
        FListViewMessages->addAction(Action(name));
    auto* separator = new QAction(FListViewMessages);
    separator->setSeparator(true);
    FListViewMessages->addAction(separator);
    FListViewMessages->addAction(Action("ActionMessagesViewItem"));
    // The list's own shortcuts win while it has the focus.
    for (const char* name : {"ActionMessagesSelectAll", "ActionMessagesCopy"}) {
        Action(name)->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        removeAction(Action(name));
    }
    connect(FListViewMessages, &QTreeView::doubleClicked, this, [this] { Guarded([this] { MessagesViewItem(); }); });
    connect(FListViewMessages->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateActions(); });
    connect(FListViewMessages->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateActions(); });
    FPanelMessages->Content()->addWidget(FListViewMessages);
    FFrameAtelier->DockPane(FPanelPropertyInspector, Qt::LeftDockWidgetArea, FFrameAtelier->PanelResources());
    FFrameAtelier->DockPane(FPanelMessages, Qt::BottomDockWidgetArea);
    FFrameAtelier->SetPaneVisible(FPanelMessages, false);
    FFrameAtelier->OnPaneHidden = [this](QWidget* pane) {
        if (pane == FPanelMessages) MessagePaneHide();
    };
}

QWidget* TFormMain::MessagesPane() const { return FPanelMessages; }

QWidget* TFormMain::PropertiesPane() const { return FPanelPropertyInspector; }

void TFormMain::UpdateActions()
{
    // A value typed and not yet committed is a change that Revert would discard as well.
    Action("ActionFileRevert")->setEnabled((FDirty || (FFrameAtelier && FFrameAtelier->HasPendingEdits())) && !FFilename.isEmpty());
    Action("ActionFileSave")->setEnabled(FFilename.isEmpty() || FCanSave);
    Action("ActionMessagesCopy")->setEnabled(FListViewMessages->selectionModel()->hasSelection());
    bool canTrack = false;
    if (const QModelIndex current = FListViewMessages->currentIndex(); current.isValid())
        canTrack = FMessageList->Message(current.row())->CanTrack();
    Action("ActionMessagesViewItem")->setEnabled(canTrack);
}

// Change tracking and caption

void TFormMain::EndUpdate()
{
    if (--FUpdateCount == 0) UpdateCaption();
}

void TFormMain::ModuleChanged(bool Changed)
{
    if (FUpdateCount > 0) return;
    FDirty = Changed;
    UpdateCaption();
}

void TFormMain::ModuleChangedBack()
{
    if (FUpdateCount > 0 || !FDirty) return;
    FDirty = false;
    UpdateCaption();
}

void TFormMain::SetFilename(const QString& Name)
{
    FFilename = Name;
    SetFileDialogModule(Name);
    FCanSave = true;
    FDirty = false;
    UpdateCaption();
}

void TFormMain::TrackModule(TCustomResourceModule* Module)
{
    if (Module == FTrackModule && (Module || !FModuleTracker)) return;
    if (FModuleTracker) {
        TCustomResourceModule* tracked = FTrackModule;
        FTrackModule = nullptr;
        if (tracked) tracked->Unsubscribe(FModuleTracker.get());
        FModuleTracker.reset();
    }
    if (Module) {
        FModuleTracker = std::make_unique<TModuleTracker>(this);
        FTrackModule = Module;
        Module->Subscribe(FModuleTracker.get());
    }
}

void TFormMain::ResetModuleState()
{
    TrackModule(nullptr);
    FFrameAtelier->SetPaneVisible(FPanelMessages, false);
}

void TFormMain::UpdateCaption()
{
    QString name = ExtractFileName(FFilename);
    if (FFilename.isEmpty()) name = FDirty ? Str(SNewFile) : QString();
    if (name.isEmpty())
        setWindowTitle(Str(SCaptionEmpty));
    else
        setWindowTitle(Format(FDirty ? SCaptionChanged : SCaptionClean, {name}));
    UpdateActions();
}

// Progress

void TFormMain::ShowProgress(TResourceProgressStage Stage, int CurrentProgress, int MaxProgress, const QString& Msg)
{
    switch (Stage) {
    case psBegin:
        FStatusPanels[0]->setText(Msg);
        FStatusPanels[1]->setText(QStringLiteral("..."));
        FStatusPanels[2]->setText(QString());
        FProgressBar->setRange(0, std::max(MaxProgress, 0));
        FProgressBar->setValue(0);
        FProgressBar->setGeometry(0, 0, std::max(FStatusPanels[2]->width() - 15, 10), FStatusPanels[2]->height());
        FProgressBar->show();
        repaint();
        FProgressPacer.Restart(); // the first report shows at once
        break;
    case psProgress:
        // Readers and writers report every item; painting each report cost more than the work itself.
        // A few updates a second show the same, and the whole window is painted then, so that what a
        // closed dialog uncovered does not stay stale until the work ends.
        if (!FProgressPacer.Due()) break;
        FStatusPanels[1]->setText(Msg);
        FProgressBar->setMaximum(std::max(MaxProgress, 0));
        FProgressBar->setValue(std::clamp(CurrentProgress, 0, std::max(MaxProgress, 0)));
        repaint();
        break;
    case psEnd:
        for (QLabel* panel : FStatusPanels) panel->clear();
        FProgressBar->hide();
        repaint();
        break;
    }
}

QString TFormMain::StatusText(int Panel) const { return FStatusPanels[Panel]->text(); }

void TFormMain::ShowCancellableProgress(TResourceProgressStage Stage, int CurrentProgress, int MaxProgress, const QString& Msg,
                                        bool& Cancel)
{
    ShowProgress(Stage, CurrentProgress, MaxProgress, Msg);
    switch (Stage) {
    case psBegin:
        FCancelBoxOperation = Msg;
        break;
    case psProgress:
        // The caller reports only a few times a second, and only once the work has lasted a moment, so
        // short commands show no box. Modal, it keeps every other window from acting while the work goes on.
        if (!FCancelBox) {
            FCancelBox = new QProgressDialog(this);
            FCancelBox->setObjectName(QStringLiteral("CancelBox"));
            FCancelBox->setWindowTitle(QApplication::applicationName());
            FCancelBox->setWindowModality(Qt::ApplicationModal);
            FCancelBox->setAutoReset(false);
            FCancelBox->setAutoClose(false);
            FCancelBox->setMinimumDuration(0);
            FCancelBox->setMinimumWidth(360);
            // The message names files and items.
            FCancelBox->setLabel(CreatePlainLabel());
        }
        FCancelBox->setMaximum(std::max(MaxProgress, 0));
        FCancelBox->setValue(std::clamp(CurrentProgress, 0, std::max(MaxProgress, 0)));
        FCancelBox->setLabelText(FCancelBoxOperation + QStringLiteral(": ") + Msg);
        if (!FCancelBox->isVisible()) FCancelBox->show();
        QCoreApplication::processEvents();
        if (FCancelBox->wasCanceled()) Cancel = true;
        break;
    case psEnd:
        if (FCancelBox) {
            FCancelBox->hide();
            FCancelBox->deleteLater();
            FCancelBox = nullptr;
        }
        break;
    }
}

void TFormMain::SetClock(const TMillisecondClock& Clock)
{
    FProgressPacer.SetClock(Clock);
    FMessagePacer.SetClock(Clock);
    FSearchReplace->SetClock(Clock);
}

// Module commands

bool TFormMain::CheckSave()
{
    // What was typed and not yet left is part of the module the question is about.
    FFrameAtelier->CommitPendingEdits();
    if (!FDirty) return true;
    switch (FPrompts->Confirm(this, Str(SSaveChanges))) {
    case IMainFormPrompts::paYes:
        return SaveFile(false);
    case IMainFormPrompts::paNo:
        return true;
    default:
        return false;
    }
}

void TFormMain::NewFile()
{
    BeginUpdate();
    TFinally end([this] { EndUpdate(); });
    ResetModuleState();
    FFrameAtelier->NewModule();
    TrackModule(FFrameAtelier->ResourceModule());
    SetFilename(QString());
    FOpenedScript = false;
}

TFormMain::TWorking::TWorking(TFormMain& AForm) : Form(AForm) { ++Form.FWorking; }

TFormMain::TWorking::~TWorking()
{
    if (--Form.FWorking == 0 && Form.FCloseWhenDone) {
        Form.FCloseWhenDone = false;
        QTimer::singleShot(0, &Form, &QWidget::close);
    }
}

void TFormMain::LoadFile(const QString& FileName)
{
    const TWorking working(*this);
    // Remembered by its full name: a name relative to the folder the program started in (the command
    // line) means another file, or none, once the program runs elsewhere.
    QString name = FFrameAtelier->ResolveShortcut(FileName);
    if (!name.isEmpty()) name = QFileInfo(name).absoluteFilePath();
    {
        BeginUpdate();
        TFinally end([this] { EndUpdate(); });
        const QString previousName = FFilename;
        const bool previousDirty = FDirty, previousCanSave = FCanSave;
        FOpenCancelled = false;
        FCancelOpen->show();
        TFinally hideCancel([this] { FCancelOpen->hide(); });
        const TInputPass cancelPass([this](QObject* window, QEvent* event) { return OfferInputDuringOpen(window, event); });
        try {
            ResetModuleState();
            SetFilename(name);
            const TResourceProgress progress = [this](TCustomResourceModuleFiler*, TResourceProgressStage stage, int current,
                                                      int maximum, const QString& msg, void*) {
                // The window is closing, or the person asked to stop: a module nobody will see is not
                // worth finishing. The end of a stage still clears the status bar.
                if (stage != psEnd && (FCloseWhenDone || FOpenCancelled)) Abort();
                ShowProgress(stage, current, maximum, msg);
            };
            FFrameAtelier->LoadFromFile(name, progress);
            TrackModule(FFrameAtelier->ResourceModule());
        } catch (...) {
            bool stopped = false;
            try {
                throw;
            } catch (const EAbort&) {
                stopped = true;
            } catch (...) {
            }
            // A file the person stopped opening is still one to open again.
            TStringList& history = *FSettingsFolder->OpenHistory();
            if (const int index = history.IndexOf(name); index >= 0 && !stopped) history.Delete(index);
            // The workspace keeps the module that was open, with its changes; the messages that explain
            // the failure stay where the person can read them.
            TrackModule(FFrameAtelier->ResourceModule());
            SetFilename(previousName);
            FDirty = previousDirty;
            FCanSave = previousCanSave;
            UpdateCaption();
            // What went wrong names the file, as the person knows it, when the reason does not.
            if (stopped && FOpenCancelled && !FCloseWhenDone) ::LogMessage(Format(QString::fromLatin1(SOpenCancelled), {name}), rmInfo);
            try {
                throw;
            } catch (const EAbort&) {
                throw;
            } catch (const Exception& error) {
                if (error.Message().contains(ExtractFileName(name))) throw;
                throw Exception(Format(QString::fromLatin1(SCannotOpen), {name, error.Message()}));
            }
        }
    }
    FOpenedScript = ResourceModuleFilerDatabase()->FindReader(name) == TResourceModuleReaderRC::ClassInfo();
    FScriptSaveConfirmed = false;
    FCanSave = ResourceModuleFilerDatabase()->FindWriter(FFrameAtelier->ResourceModule(), name) != nullptr;
    PushHistory(*FSettingsFolder->OpenHistory(), name, RecentLimit);
    UpdateActions();
}

void TFormMain::OpenFile()
{
    if (!CheckSave()) Abort();
    TOpenDialogState state;
    state.Title = QStringLiteral("Open resource file");
    const IResourceFileTypesPtr types =
        ResourceModuleFilerDatabase()->FileTypes(TCustomResourceModuleReader::ClassInfo(), TResourceFilerCapabilities{fcLoad});
    // Every file the program opens comes first, so the dialog starts by showing modules and resource
    // files alike.
    QStringList patterns;
    for (int i = 0; i < types->GetCount(); ++i) patterns << QStringLiteral("*.") + types->GetFileType(i)->GetFileType();
    state.Filter = FileTypesFilter(types, true);
    if (!patterns.isEmpty())
        state.Filter = Format(QString::fromLatin1(SAllSupportedFiles), {patterns.join(QLatin1Char(';'))}) + QLatin1Char('|') + state.Filter;
    state.FilterIndex = FSettingsFolder->LastFileType();
    // Where the other file dialogs start (the open module's folder, or where a file was chosen since):
    // its neighbours are what a person opens next; without a module, the folder of the last open.
    const QString folder = FileDialogFolder();
    state.InitialDir = !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : FSettingsFolder->LastFolder();
    state.History = ToQStringList(*FSettingsFolder->OpenHistory());
    if (!FPrompts->ExecuteOpen(this, state)) return;
    LoadFile(state.FileName);
    FSettingsFolder->SetLastFileType(state.FilterIndex);
    FSettingsFolder->SetLastFolder(ExtractFilePath(state.FileName));
}

void TFormMain::Revert()
{
    // Reading the file again throws away what the person did since; an editor without undo keeps no
    // other copy of it. Asked only when there is something to lose; Cancel is the default.
    const TCustomResourceModule* module = FFrameAtelier->ResourceModule();
    if (FDirty || FFrameAtelier->HasPendingEdits() || (module && module->Modified()))
        if (!FPrompts->Warning(this, Format(SRevertChanges, {ExtractFileName(FFilename)}), false)) return;
    FFrameAtelier->DiscardPendingEdits();
    ReloadFile();
}

void TFormMain::ReloadFile()
{
    // The person goes on where they were: the same item chosen and its editor open, the tree as open.
    const TFrameAtelier::TTreePlace place = FFrameAtelier->TreePlace();
    LoadFile(FFilename);
    FFrameAtelier->RestoreTreePlace(place);
}

bool TFormMain::CanOpenModule(const QString& FileName)
{
    const QString name = FFrameAtelier->ResolveShortcut(FileName);
    if (ResourceModuleFilerDatabase()->FindReader(name)) return true;
    TFileStream stream(name, fmOpenRead);
    return ResourceModuleFilerDatabase()->FindReader(&stream) != nullptr;
}

namespace {
// A save that fails is told in its box and kept in the Messages pane, as other errors are.
void LogSaveFailure(std::exception_ptr Error)
{
    try {
        std::rethrow_exception(Error);
    } catch (const EAbort&) {
    } catch (const Exception& error) {
        ::LogMessage(error.Message(), rmError);
    } catch (...) {
    }
}
} // namespace

bool TFormMain::SaveFile(bool SaveAs)
{
    const TWorking working(*this);
    // The file holds what the window shows, values typed and not yet left included; a refused value
    // stops the save with its reason.
    FFrameAtelier->CommitPendingEdits();
    QString name = FFilename;
    // The encoding chosen for this write counts only once the file is written, as the name does.
    const QString previousEncoding = FFrameAtelier->ResourceModule()->Encoding();
    if (SaveAs || FFilename.isEmpty()) {
        TCustomResourceModule* module = FFrameAtelier->ResourceModule();
        FFileTypeGroups = ResourceModuleFilerDatabase()->FileTypes(TCustomResourceModuleWriter::ClassInfo(), TResourceFilerCapabilities{fcSave})->GetGroups();
        TFinally releaseGroups([this] { FFileTypeGroups.reset(); });
        TSaveModuleDialog& dialog = *FSaveModuleDialog;
        dialog.SetFilter(FileTypeGroupsFilter(FFileTypeGroups, true));
        const int group = FindFileTypeGroup(FFileTypeGroups, FFilename, 0);
        dialog.SetFilterIndex(group + 1);
        dialog.SetFileName(FFilename.isEmpty() ? QString() : ChangeFileExtForGroup(FFileTypeGroups, FFilename, group));
        dialog.SetHistory(ToQStringList(*FSettingsFolder->SaveHistory()));
        QString proposed = dialog.FileName();
        if (proposed.isEmpty() && group < FFileTypeGroups->GetCount() && FFileTypeGroups->GetGroup(group)->GetCount() > 0)
            proposed = QStringLiteral("dummy.") + FFileTypeGroups->GetGroup(group)->GetFileType(0)->GetFileType();
        UpdateSaveEncodings(dialog, proposed);
        UpdateSaveOptions(dialog, proposed);
        bool confirmed;
        {
            TFinally releaseOptions([this] {
                FModuleFilerOptions.reset();
                FModuleFilerOptionsDialog.reset();
                FModuleWriterOptions = nullptr;
            });
            confirmed = dialog.Execute();
            if (confirmed && FModuleFilerOptionsDialog && FModuleWriterOptions)
                FModuleFilerOptionsDialog->ApplyOptions(FModuleWriterOptions);
        }
        if (!confirmed) return false;
        name = dialog.FileName();
        if (ExtractFileExt(name).isEmpty()) name = ChangeFileExtForGroup(FFileTypeGroups, name, dialog.FilterIndex() - 1);
        const int encoding = dialog.EncodingIndex();
        // A file type of no encodings (RES, a module) keeps the one the script was read in for its next save.
        if (!dialog.Encodings().isEmpty())
            module->SetEncoding(encoding >= 0 && encoding < dialog.Encodings().size() ? dialog.Encodings().at(encoding) : QString());
    }
    // A script saved under another name beside the one read shares its other files: said before anything
    // is written, OK the default.
    if (SaveAs && FOpenedScript && !FFilename.isEmpty() &&
        ResourceModuleFilerDatabase()->FindWriter(FFrameAtelier->ResourceModule(), name) == TResourceModuleWriterRC::ClassInfo()) {
        const QStringList shared = TResourceModuleWriterRC::SharedProjectFiles(FFrameAtelier->ResourceModule(), name);
        if (!shared.isEmpty() &&
            !FPrompts->Warning(this, Format(SScriptSharesFiles, {ExtractFileName(name), ExtractFileName(FFilename), shared.join(QStringLiteral(", "))}), true)) {
            FFrameAtelier->ResourceModule()->SetEncoding(previousEncoding);
            return false;
        }
    }
    // Nothing changed since it was read or saved: the file already holds the module, and writing it
    // again would only rebuild its layout (a script loses its comments) and replace its backups.
    if (!SaveAs && !FDirty && !FFrameAtelier->ResourceModule()->Modified() && QFileInfo(name).isFile()) return true;
    // Nothing typed is dropped: an element a save cannot write (an accelerator without a key, a menu
    // command without an ID) stops it, named, before any question.
    try {
        FFrameAtelier->ResourceModule()->CheckComplete();
    } catch (...) {
        FFrameAtelier->ResourceModule()->SetEncoding(previousEncoding);
        LogSaveFailure(std::current_exception());
        throw;
    }
    // A script that was opened is not copied but made again from what the compiler read: said once.
    // The person asked to save, so OK is the default: Enter saves, Esc cancels.
    // A script kept as it was read is asked about only where an edit loses what its statement held; a
    // statement written whole is offered, never the default (Cancel is).
    const bool keptScript = TResourceModuleWriterRC::KeepsScript(FFrameAtelier->ResourceModule(),
                                                                 FFrameAtelier->ResourceModule()->Encoding());
    const QStringList losses = keptScript ? TResourceModuleWriterRC::KeptScriptLosses(FFrameAtelier->ResourceModule(), name) : QStringList();
    if (FOpenedScript && (keptScript ? !losses.isEmpty() : !FScriptSaveConfirmed) &&
        ResourceModuleFilerDatabase()->FindWriter(FFrameAtelier->ResourceModule(), name) ==
            TResourceModuleWriterRC::ClassInfo()) {
        const QString question = keptScript ? Format(SScriptKeptLosing, {ExtractFileName(name), losses.join(QStringLiteral(", "))})
                                            : Format(SScriptWrittenAnew, {ExtractFileName(name)});
        if (!FPrompts->Warning(this, question, !keptScript)) {
            FFrameAtelier->ResourceModule()->SetEncoding(previousEncoding);
            return false;
        }
        FScriptSaveConfirmed = true;
    }
    {
        BeginUpdate();
        TFinally end([this] { EndUpdate(); });
        const TResourceProgress progress = [this](TCustomResourceModuleFiler*, TResourceProgressStage stage, int current,
                                                  int maximum, const QString& msg,
                                                  void*) { ShowProgress(stage, current, maximum, msg); };
        TCustomResourceModule* module = FFrameAtelier->ResourceModule();
        module->BackedUpFiles().unite(FBackedUpFiles);
        for (;;) {
            try {
                FFrameAtelier->SaveToFile(name, progress);
                break;
            } catch (const EFileChangedElsewhere& changed) {
                FBackedUpFiles.unite(module->BackedUpFiles());
                const IMainFormPrompts::TAnswer answer = FPrompts->ChangedElsewhere(this, Format(SChangedElsewhere, {changed.Message()}));
                if (answer == IMainFormPrompts::paYes) {
                    // What is on the disk now is what the person chose to replace; it is what the backup
                    // keeps, even where an earlier save of this session made one.
                    for (const QString& file : changed.Files()) {
                        module->FileStamps().RecordOverwritten(file);
                        module->BackedUpFiles().remove(file);
                        FBackedUpFiles.remove(file);
                    }
                    continue;
                }
                module->SetEncoding(previousEncoding);
                if (answer == IMainFormPrompts::paNo) {
                    // Theirs is kept: the module is read again from the files as they are now.
                    FFrameAtelier->DiscardPendingEdits();
                    QTimer::singleShot(0, this, [this] { ReloadFile(); });
                }
                return false;
            } catch (...) {
                FBackedUpFiles.unite(module->BackedUpFiles());
                module->SetEncoding(previousEncoding);
                LogSaveFailure(std::current_exception());
                throw;
            }
        }
        FBackedUpFiles.unite(module->BackedUpFiles());
        // The new name counts only once the file is written.
        if (name != FFilename || SaveAs) PushHistory(*FSettingsFolder->SaveHistory(), name, 0);
        SetFilename(name);
    }
    FCanSave = ResourceModuleFilerDatabase()->FindWriter(FFrameAtelier->ResourceModule(), FFilename) != nullptr;
    UpdateActions();
    return true;
}

void TFormMain::SaveDialogTypeChange(TSaveModuleDialog& Dialog)
{
    if (!FFileTypeGroups) return;
    const int group = Dialog.FilterIndex() - 1;
    if (group < 0 || group >= FFileTypeGroups->GetCount()) return;
    QString base;
    bool fromUser = false;
    const QString current = Dialog.FileName();
    if (!current.isEmpty() && !QFileInfo(current).isDir()) {
        base = current;
        fromUser = !QFileInfo(current).fileName().isEmpty();
    }
    if (!fromUser) base = QStringLiteral("dummy");
    const IResourceFileTypesPtr types = FFileTypeGroups->GetGroup(group);
    if (types->GetCount() > 0) {
        const QFileInfo info(base);
        const QString folder = fromUser ? ExtractFilePath(base) : QString();
        base = folder + info.completeBaseName() + QLatin1Char('.') + types->GetFileType(0)->GetFileType();
        if (fromUser) {
            Dialog.FFileName = base;
            Q_EMIT Dialog.FileNameChanged(base);
        }
    }
    UpdateSaveEncodings(Dialog, base);
    UpdateSaveOptions(Dialog, base);
}

void TFormMain::UpdateSaveEncodings(TSaveModuleDialog& Dialog, const QString& FileName)
{
    TCustomResourceModule* module = FFrameAtelier->ResourceModule();
    QStringList encodings;
    if (TResourceModuleFilerClass writer = ResourceModuleFilerDatabase()->FindWriter(module, FileName))
        writer->GetEncodings(encodings);
    // The encoding the module was read in is offered first, also where the writer does not list it (a
    // script's own ANSI code page).
    if (!encodings.isEmpty() && !module->Encoding().isEmpty() && !encodings.contains(module->Encoding(), Qt::CaseInsensitive))
        encodings << module->Encoding();
    int index = -1;
    if (!encodings.isEmpty()) {
        index = 0;
        for (int i = 0; i < encodings.size(); ++i)
            if (encodings[i].compare(module->Encoding(), Qt::CaseInsensitive) == 0) index = i;
    }
    Dialog.SetEncodings(encodings);
    Dialog.SetEncodingIndex(index);
    Dialog.SetEncodingEnabled(index >= 0);
}

void TFormMain::UpdateSaveOptions(TSaveModuleDialog& Dialog, const QString& FileName)
{
    FModuleFilerOptions.reset();
    FModuleFilerOptionsDialog.reset();
    FModuleWriterOptions = nullptr;
    if (TResourceModuleFilerClass writer = ResourceModuleFilerDatabase()->FindWriter(FFrameAtelier->ResourceModule(), FileName))
        FModuleFilerOptions = writer->GetOptions();
    Dialog.SetOptionsEnabled(FModuleFilerOptions != nullptr);
}

void TFormMain::SaveOptionsClick()
{
    if (!FModuleFilerOptions) return;
    if (!FModuleFilerOptionsDialog) FModuleFilerOptionsDialog = FModuleFilerOptions->GetOptionsDialog();
    if (FModuleFilerOptionsDialog && !FModuleWriterOptions) {
        FModuleWriterOptions = FModuleFilerOptions->GetSettings();
        if (FModuleWriterOptions) FModuleFilerOptionsDialog->LoadOptions(FModuleWriterOptions);
    }
    if (FModuleFilerOptionsDialog && FModuleWriterOptions) {
        FModuleFilerOptionsDialog->InitializeDialog(nullptr, nullptr);
        FModuleFilerOptionsDialog->ShowDialog();
    } else {
        FPrompts->Information(this, Str(SNoOptionsDialog));
    }
}

void TFormMain::UpdateRecentMenu()
{
    for (QAction* action : FRecentActions) {
        FMenuRecent->removeAction(action);
        FActions.removeAll(action);
        delete action;
    }
    FRecentActions.clear();
    const TStringList& history = *FSettingsFolder->OpenHistory();
    QAction* before = FMenuRecent->actions().isEmpty() ? nullptr : FMenuRecent->actions().first();
    const QFontMetrics metrics(font());
    for (int i = 0; i < history.Count(); ++i) {
        const QString full = history[i];
        const QChar accelerator = i <= 9 ? QChar('0' + i) : QChar(55 + i);
        const QString shortName = metrics.elidedText(full, Qt::ElideMiddle, 250);
        auto* action = new QAction(QStringLiteral("&") + accelerator + QStringLiteral("  ") + shortName, this);
        action->setStatusTip(Format(SOpenRecentHint, {full}));
        action->setData(i);
        connect(action, &QAction::triggered, this, [this, i] {
            Guarded([this, i] {
                const TStringList& list = *FSettingsFolder->OpenHistory();
                if (i < list.Count() && CheckSave()) LoadFile(list[i]);
            });
        });
        FMenuRecent->insertAction(before, action);
        FRecentActions.push_back(action);
    }
}

void TFormMain::DropFiles(const QStringList& Files)
{
    if (Files.isEmpty()) return;
    if (CanOpenModule(Files.first())) {
        if (!CheckSave()) Abort();
        LoadFile(Files.first());
        return;
    }
    BeginUpdate();
    TFinally end([this] { EndUpdate(); });
    int added = 0;
    // Items added before a failing file stay, and the module counts as changed; all of them are one step of
    // the tree's history.
    std::vector<TCustomResourceItem*> items;
    const auto finish = [this, &added, &items] {
        if (added > 0) FDirty = true;
        FFrameAtelier->ItemCommands()->RecordAddition(items);
    };
    try {
        for (const QString& file : Files) {
            if (TCustomResourceItem* item = FFrameAtelier->AddItemFromFile(file)) items.push_back(item);
            ++added;
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TFormMain::OpenCommandLine(const QStringList& Arguments)
{
    if (Arguments.isEmpty()) return;
    // A file that does not open is said, as from File > Open; the window stays, with its empty module,
    // for the next file. An open the person stopped is no failure.
    Guarded([&] { LoadFile(Arguments.first()); });
}

void TFormMain::WriteSymbolList()
{
    TResourceSymbols* symbols = FFrameAtelier->ResourceModule()->Symbols();
    QByteArray text;
    for (int i = 0; i < symbols->Count(); ++i) {
        TResourceSymbol* symbol = symbols->Items(i);
        text += (symbol->Symbol() + QLatin1Char('=') + symbol->LiteralValue()).toUtf8() + "\r\n";
    }
    QFile file(Str(SSymbolListFile));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw EFCreateError(Format("Cannot create file \"%s\"", {QFileInfo(file).absoluteFilePath()}));
    file.write(text);
}

void TFormMain::ReadSymbolList()
{
    QFile file(Str(SSymbolListFile));
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(Format("Cannot open file \"%s\"", {QFileInfo(file).absoluteFilePath()}));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw EReadError(Format("Cannot read file \"%s\": %s", {QFileInfo(file).absoluteFilePath(), file.errorString()}));
    // A byte-order mark names the encoding; without one the text is in the ANSI code page.
    QString text;
    if (bytes.startsWith("\xEF\xBB\xBF"))
        text = QString::fromUtf8(bytes.mid(3));
    else if (bytes.startsWith("\xFF\xFE"))
        text = TBinaryReader(bytes).Utf16(2, (bytes.size() - 2) / 2);
    else
        text = CodePageToUnicode(bytes, 1252);
    TStringList lines;
    lines.SetText(text);
    // The whole list is read before the symbols change, so a list that fails leaves them as they were.
    // A name takes the value of its first line (names compared as the list compares them).
    QHash<QString, QString> firstValues;
    for (int i = 0; i < lines.Count(); ++i) {
        const QString key = lines.Names(i).toCaseFolded();
        if (lines[i].contains(lines.NameValueSeparator()) && !firstValues.contains(key))
            firstValues.insert(key, lines.ValueFromIndex(i));
    }
    TResourceSymbols* symbols = FFrameAtelier->ResourceModule()->Symbols();
    symbols->Clear();
    for (int i = 0; i < lines.Count(); ++i) {
        const QString name = lines.Names(i);
        symbols->Add(name)->LoadLiteralValue(firstValues.value(name.toCaseFolded()));
    }
    // Evaluated once every symbol is there: a value may name a symbol listed after it.
    symbols->EvaluatePending();
}

// Messages pane

void TFormMain::LogMessage(const IResourceMessagePtr& Msg)
{
    FMessageList->Add(Msg);
    if (!FFrameAtelier->PaneVisible(FPanelMessages)) FFrameAtelier->SetPaneVisible(FPanelMessages, true);
    // A long operation logs while the event loop waits: a few batches a second are put in the list and
    // painted at once, so messages appear as they come without each costing a layout and a paint. What
    // is left goes in as soon as the loop runs again.
    if (FMessagePacer.Due()) {
        FlushMessages();
        FListViewMessages->repaint();
    } else if (!FMessageFlushPosted) {
        FMessageFlushPosted = true;
        QMetaObject::invokeMethod(this, [this] { FlushMessages(); }, Qt::QueuedConnection);
    }
}

void TFormMain::WithdrawMessage(const IResourceMessagePtr& Msg)
{
    FMessageList->Remove(Msg);
    UpdateActions();
}

void TFormMain::FlushMessages()
{
    FMessageFlushPosted = false;
    if (!FMessageList->Flush()) return;
    FListViewMessages->scrollToBottom();
    UpdateActions();
}

void TFormMain::MessagePaneHide()
{
    FMessageList->Clear();
    UpdateActions();
}

void TFormMain::MessagesCopy()
{
    FlushMessages();
    QModelIndexList selected = FListViewMessages->selectionModel()->selectedRows();
    std::sort(selected.begin(), selected.end(), [](const QModelIndex& a, const QModelIndex& b) { return a.row() < b.row(); });
    QStringList lines;
    for (const QModelIndex& index : selected)
        lines << FMessageList->Caption(index.row()) + QLatin1Char('\t') + FMessageList->Text(index.row());
    if (lines.isEmpty()) return;
    QApplication::clipboard()->setText(lines.join(QLatin1Char('\r')));
}

void TFormMain::MessagesViewItem()
{
    const QModelIndex current = FListViewMessages->currentIndex();
    if (!current.isValid()) return;
    const IResourceMessagePtr message = FMessageList->Message(current.row());
    const IResourceMessageContextPtr context = message->GetContext();
    TCustomResourceItem* item = context ? context->GetResourceItem() : nullptr;
    IAtelier* atelier = CurrentAtelier();
    if (!item || !atelier) return;
    atelier->SelectResourceItem(item);
    atelier->Navigate(message);
}

void TFormMain::DebugTestFreeze()
{
    if (!FPrompts->ErrorConfirm(nullptr, Str(SHangCaption), Str(SHangPrompt))) return;
    SetFreezeTimeout(TestFreezeTimeout);
    if (OnHang) {
        OnHang();
        return;
    }
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
}

// Window events

void TFormMain::WindowGone()
{
    // Nothing can be asked in a window that is gone: the close shows it again only where it must ask
    // (changes not saved); otherwise the program ends as after any close.
    FWindowGone = true;
    // A question already open is answered first; the close waits for the answer.
    if (QApplication::activeModalWidget()) {
        QTimer::singleShot(250, this, [this] {
            if (FWindowGone) WindowGone();
        });
        return;
    }
    close();
}

void TFormMain::ShowWindowAgain()
{
    FWindowGone = false;
    // The widget still counts itself shown: hidden and rid of its window handle, it is shown in a new one.
    hide();
    if (QWindow* handle = windowHandle()) handle->destroy();
    show();
    raise();
    activateWindow();
}

void TFormMain::closeEvent(QCloseEvent* Event)
{
    // Within an open or a save the module is half made: the close comes once it is done.
    if (FWorking > 0) {
        FCloseWhenDone = true;
        Event->ignore();
        return;
    }
    // The question about changes needs a window: made again once this close is over (never while the
    // window's own close event is delivered), it is asked there.
    if (FWindowGone) {
        bool changed = false;
        Guarded([&] {
            FFrameAtelier->CommitPendingEdits();
            changed = FDirty;
        });
        if (changed) {
            Event->ignore();
            QTimer::singleShot(0, this, [this] {
                ShowWindowAgain();
                close();
            });
            return;
        }
    }
    bool canClose = false;
    if (!canClose) Guarded([&] { canClose = CheckSave(); });
    if (!canClose) {
        Event->ignore();
        // Told to stay, the window comes back where another program took it away.
        if (FWindowGone)
            QTimer::singleShot(0, this, [this] {
                if (FWindowGone) ShowWindowAgain();
            });
        return;
    }
    ResetModuleState();
    Event->accept();
}

void TFormMain::showEvent(QShowEvent* Event)
{
    QMainWindow::showEvent(Event);
    if (FCommandLinePosted) return;
    FCommandLinePosted = true;
    // The panes take their first sizes once the window has its size, as soon as it is shown.
    QMetaObject::invokeMethod(
        this,
        [this] {
            Guarded([this] { FFrameAtelier->Initialize(); });
            // What may show a box (a file that does not open, settings that did not read) waits until the
            // window is on screen, mapped and framed by the window manager: the box is then a framed dialog
            // over the window. A window the manager never exposes (started minimized) opens its file all
            // the same.
            if (windowHandle() && windowHandle()->isExposed()) PostStart();
            else QTimer::singleShot(2000, this, [this] { PostStart(); });
        },
        Qt::QueuedConnection);
}

void TFormMain::PostStart()
{
    if (FStartOpened) return;
    FStartOpened = true;
    OpenCommandLine(FCommandLine);
    FSettingsWarnings->SayPending();
}

bool TFormMain::event(QEvent* Event)
{
    if (Event->type() == QEvent::StatusTip) {
        // Hints show in the last panel, not as a temporary message that hides the panels.
        FStatusPanels[2]->setText(static_cast<QStatusTipEvent*>(Event)->tip());
        return true;
    }
    if (Event->type() == QEvent::ShortcutOverride) {
        // Reached when the focused widget did not claim the key for itself.
        auto* key = static_cast<QKeyEvent*>(Event);
        bool handled = false;
        Guarded([&] { handled = IsShortCut(key); });
        if (handled) {
            // Claiming the key keeps Qt's own shortcut handling from acting on it a second time; the
            // key press that follows is swallowed so that the key is not typed as well.
            FSwallowKey = key->keyCombination();
            Event->accept();
            return true;
        }
    }
    return QMainWindow::event(Event);
}

bool TFormMain::IsShortCut(QKeyEvent* Event)
{
    const QKeySequence key(Event->keyCombination());
    UpdateActions();
    for (QAction* action : FActions) {
        // Actions that live on another widget act only where that widget has the focus.
        if (action->shortcutContext() != Qt::WindowShortcut || !action->isEnabled()) continue;
        if (action->shortcuts().contains(key)) {
            action->trigger();
            return true;
        }
    }
    return FFrameAtelier->IsShortCut(Event);
}

bool TFormMain::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::Expose && FCommandLinePosted && !FStartOpened && Watched == windowHandle() && windowHandle()->isExposed() &&
        isVisible())
        PostStart();
    if (Event->type() == QEvent::KeyPress && FSwallowKey) {
        const bool same = static_cast<QKeyEvent*>(Event)->keyCombination() == *FSwallowKey;
        FSwallowKey.reset();
        if (same) return true;
    }
    if (Watched == FStatusPanels[2] && Event->type() == QEvent::Resize && FProgressBar->isVisible())
        FProgressBar->setGeometry(0, 0, std::max(FStatusPanels[2]->width() - 15, 10), FStatusPanels[2]->height());
    return QMainWindow::eventFilter(Watched, Event);
}

void TFormMain::dragEnterEvent(QDragEnterEvent* Event)
{
    // Every drag is let in, so that its moves and its end reach the window: the move that follows at once
    // gives the answer. (A drag from another program refused at its enter is never ended here, and the
    // next one arrives without an enter.)
    Event->accept();
}

void TFormMain::dragMoveEvent(QDragMoveEvent* Event)
{
    // A drag the window cannot take is refused, so the source shows it and keeps its data; the status bar
    // says why.
    const QString refusal = DropRefusal(Event->mimeData());
    if (!refusal.isEmpty()) {
        Event->ignore();
        FStatusPanels[2]->setText(refusal);
        return;
    }
    AcceptAsCopy(Event);
}

void TFormMain::dropEvent(QDropEvent* Event)
{
    const TDropFiles drop(*Event);
    QStringList files;
    for (int i = 0; i < drop.Count(); ++i) files << drop.GetFileName(i);
    if (files.isEmpty()) {
        Event->ignore();
        FStatusPanels[2]->setText(DropRefusal(Event->mimeData()));
        return;
    }
    // The source learns whether the files were taken: a failed or cancelled open refuses the drop.
    bool taken = false;
    Guarded([&] {
        DropFiles(files);
        taken = true;
    });
    if (taken)
        AcceptAsCopy(Event);
    else
        Event->ignore();
}
