// The main window: menus and actions, the module commands (new, open, recent files, revert, save,
// save as, dropped files), the save prompt, the caption that tracks unsaved changes, progress in the
// status bar, the Messages pane, and the settings of the window and its folders.
#pragma once

#include "shell/MainFormPrompts.h"
#include "shell/koConfigurationService.h"
#include "model/koResourcesFiler.h"
#include "model/ItemEditCheck.h"
#include "kinds/rcwriter/RcEditCheck.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesMessages.h"
#include "platform/AnswerWhileBusy.h"
#include "platform/Pacer.h"

#include <QMainWindow>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QDialog;
class QKeyEvent;
class QLabel;
class QMenu;
class QProgressBar;
class QProgressDialog;
class QToolButton;
class QTreeView;
class TFrameAtelier;
class TFormMain;
class TMessageListModel;
class TWindowGoneWatch;
class TSearchReplace;
class TWorkspacePane;
class TFramePropertyInspector;
class TCustomResourceModule;

// Settings of a window: where it was and whether it was maximized.
class TCustomFormSettings : public TCustomSettings {
    Q_OBJECT
    Q_PROPERTY(bool Valid MEMBER FValid)
    Q_PROPERTY(int Top MEMBER FTop)
    Q_PROPERTY(int Left MEMBER FLeft)
    Q_CLASSINFO("default:Valid", "false")

public:
    explicit TCustomFormSettings(QWidget* Owner);
    bool Valid() const { return FValid; }
    void ResetDefaults() override;
    bool ApplySettings() override;
    bool UpdateSettings() override;

protected:
    QWidget* FOwner;
    bool FValid = false;
    int FTop = 0;
    int FLeft = 0;
    int FWidth = -1;
    int FHeight = -1;
    bool FMaximized = false;
    bool FVisible = false;
    QRect FNormalFromFrame; // the normal geometry a maximized window was given before it had a frame
};

class TAtelierFormMainSettings : public TCustomFormSettings {
    Q_OBJECT
    Q_PROPERTY(int Width MEMBER FWidth)
    Q_PROPERTY(int Height MEMBER FHeight)
    Q_PROPERTY(bool Maximized MEMBER FMaximized)
    Q_CLASSINFO("default:Width", "-1")
    Q_CLASSINFO("default:Height", "-1")
    Q_CLASSINFO("default:Maximized", "false")

public:
    using TCustomFormSettings::TCustomFormSettings;
};

// The last folder and file type of the open dialog, and the histories of opened and saved files.
class TAtelierFolderSettings : public TCustomSettings {
    Q_OBJECT
    Q_PROPERTY(bool Valid MEMBER FValid)
    Q_PROPERTY(int LastFileType MEMBER FLastFileType)
    Q_PROPERTY(QString LastFolder MEMBER FLastFolder)
    Q_PROPERTY(TSettingsStringList* OpenHistory READ OpenHistory)
    Q_PROPERTY(TSettingsStringList* SaveHistory READ SaveHistory)
    Q_CLASSINFO("default:Valid", "false")

public:
    explicit TAtelierFolderSettings(QObject* Parent = nullptr);
    bool Valid() const { return FValid; }
    void SetValid(bool Value) { FValid = Value; }
    int LastFileType() const { return FLastFileType; }
    void SetLastFileType(int Value) { FLastFileType = Value; }
    QString LastFolder() const { return FLastFolder; }
    void SetLastFolder(const QString& Value) { FLastFolder = Value; }
    TSettingsStringList* OpenHistory() const { return FOpenHistory; }
    TSettingsStringList* SaveHistory() const { return FSaveHistory; }
    void ResetDefaults() override;
    bool ApplySettings() override { return true; }
    bool UpdateSettings() override { return true; }

private:
    bool FValid = false;
    int FLastFileType = 0;
    QString FLastFolder;
    TSettingsStringList* FOpenHistory; // owned as children
    TSettingsStringList* FSaveHistory;
};

class TSettingsWarnings;

class TFormMain : public QMainWindow, public IMainFormPromptsOwner {
    Q_OBJECT

public:
    explicit TFormMain(std::unique_ptr<IMainFormPrompts> Prompts = CreateMainFormPrompts(), QWidget* Parent = nullptr);
    ~TFormMain() override;

    TFrameAtelier* FrameAtelier() const { return FFrameAtelier; }
    IMainFormPrompts& Prompts() const override { return *FPrompts; }
    TSaveModuleDialog* SaveModuleDialog() const { return FSaveModuleDialog; }
    TSearchReplace* SearchReplace() const { return FSearchReplace.get(); }
    TAtelierFolderSettings* SettingsFolder() const { return FSettingsFolder.get(); }
    QString Filename() const { return FFilename; }
    bool Dirty() const { return FDirty; }
    bool CanSave() const { return FCanSave; }

    // Module commands
    bool CheckSave();
    void NewFile();
    // The module read again from its file, the tree's place kept.
    void ReloadFile();
    void LoadFile(const QString& FileName);
    bool SaveFile(bool SaveAs);
    void OpenFile();
    void Revert();
    bool CanOpenModule(const QString& FileName);
    // Files dropped on the window: a module opens, other files become resources of the open module.
    void DropFiles(const QStringList& Files);
    void OpenCommandLine(const QStringList& Arguments);
    // The arguments after the program's name; the first is opened once the window shows.
    void SetCommandLine(const QStringList& Arguments) { FCommandLine = Arguments; }
    void WriteSymbolList();
    void ReadSymbolList();

    // Change tracking
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Changed false: a change brought the module back to what was read or saved.
    void ModuleChanged(bool Changed = true);
    // The tracked module is unmarked again: every change since it was read or saved was undone.
    void ModuleChangedBack();
    void TrackModule(TCustomResourceModule* Module);
    void UpdateCaption();

    // Progress of loading and saving, shown in the status bar.
    void ShowProgress(TResourceProgressStage Stage, int CurrentProgress, int MaxProgress, const QString& Msg);
    QString StatusText(int Panel) const;
    QProgressBar* ProgressBar() const { return FProgressBar; }
    // Shown in the status bar while File > Open works: a click (or Esc) stops the open, and the module
    // open before stays.
    QToolButton* CancelOpenButton() const { return FCancelOpen; }
    // Progress of a long command that can be cancelled: the status bar as ShowProgress, and while the
    // command lasts a modal box with a Cancel button, which sets Cancel. Events are processed only then.
    void ShowCancellableProgress(TResourceProgressStage Stage, int CurrentProgress, int MaxProgress, const QString& Msg,
                                 bool& Cancel);
    QProgressDialog* CancelBox() const { return FCancelBox; }
    // The clock that paces progress and new messages; tests drive their own.
    void SetClock(const TMillisecondClock& Clock);

    // Messages pane
    QTreeView* ListViewMessages() const { return FListViewMessages; }
    TMessageListModel* MessageList() const { return FMessageList; }
    void LogMessage(const IResourceMessagePtr& Msg);
    void WithdrawMessage(const IResourceMessagePtr& Msg);
    // Puts the messages logged since the last batch into the list.
    void FlushMessages();
    void MessagePaneHide();
    QWidget* MessagesPane() const;
    QWidget* PropertiesPane() const;
    TFramePropertyInspector* FramePropertyInspector() const { return FFramePropertyInspector; }

    // The recent files menu is rebuilt each time it opens.
    void UpdateRecentMenu();
    QMenu* RecentMenu() const { return FMenuRecent; }

    // Shows a failure the program survives; failed assertions and the like go to the crash handler.
    void ExceptionFilter(std::exception_ptr Error);

    QAction* Action(const QString& Name) const;
    // What the freeze test does once the watchdog is set: by default the main thread never returns.
    std::function<void()> OnHang;
    // Offers a key to the window's own actions, then to the workspace (editor, then view); true when
    // one of them acted on it.
    bool IsShortCut(QKeyEvent* Event);

protected:
    void closeEvent(QCloseEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    bool event(QEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    class TModuleTracker;
    class TMessageLogSubscriber;

    void CreateActions();
    void CreateMenus();
    void CreateStatusBar();
    void CreatePanes();
    QAction* AddAction(const QString& Name, const QString& Caption, const QString& Hint,
                       const std::function<void()>& Execute, const QKeySequence& Shortcut = {});
    void SetFilename(const QString& Name);
    void ResetModuleState();
    void UpdateActions();
    void UpdateSaveEncodings(TSaveModuleDialog& Dialog, const QString& FileName);
    void UpdateSaveOptions(TSaveModuleDialog& Dialog, const QString& FileName);
    void SaveDialogTypeChange(TSaveModuleDialog& Dialog);
    void SaveOptionsClick();
    void MessagesCopy();
    void MessagesViewItem();
    void DebugTestFreeze();
    // Another program destroyed the window: it closes as if asked to.
    void WindowGone();
    // The window made anew on the screen, where a question about it can be answered.
    void ShowWindowAgain();
    void Guarded(const std::function<void()>& Handler);
    // Reads settings of the window; settings that do not read are said and their defaults used.
    void LoadWindowSettings(const QString& Key, TCustomSettings* Settings);

    std::unique_ptr<IMainFormPrompts> FPrompts;
    std::unique_ptr<TSettingsWarnings> FSettingsWarnings;
    TFrameAtelier* FFrameAtelier = nullptr;
    TSaveModuleDialog* FSaveModuleDialog = nullptr;
    bool FDirty = false;
    // The files this session's saves backed up (absolute paths): a module opened again keeps their first
    // backups, which hold the files as they were before the program replaced them.
    QSet<QString> FBackedUpFiles;
    QString FFilename;
    int FUpdateCount = 0;
    IResourceFileTypeGroupsPtr FFileTypeGroups;
    bool FCanSave = false;
    // The module was read from a resource script; saving one was confirmed since.
    bool FOpenedScript = false;
    bool FScriptSaveConfirmed = false;
    std::unique_ptr<TAtelierFolderSettings> FSettingsFolder;
    std::unique_ptr<TAtelierFormMainSettings> FSettingsMain;
    TCustomResourceModule* FTrackModule = nullptr;
    std::unique_ptr<TModuleTracker> FModuleTracker;
    std::shared_ptr<TMessageLogSubscriber> FMessageLogSubscriber;
    std::shared_ptr<IResourceModuleFilerOptions> FModuleFilerOptions;
    std::shared_ptr<IResourceModuleFilerOptionsDialog> FModuleFilerOptionsDialog;
    QObject* FModuleWriterOptions = nullptr;

    TWorkspacePane* FPanelMessages = nullptr;
    TWorkspacePane* FPanelPropertyInspector = nullptr;
    TFramePropertyInspector* FFramePropertyInspector = nullptr;
    TItemPropertyInspectorHook FPreviousPropertyInspectorHook;
    // The check of an edit of a script's resource, and its question about a shared #define.
    TItemEditCheck FPreviousEditCheck;
    TRCSharedDefinitionQuestion FPreviousSharedDefinitionQuestion;
    QTreeView* FListViewMessages = nullptr;
    TMessageListModel* FMessageList = nullptr;
    // Messages go into the list a few times a second; the rest of a batch when the work is over.
    TPacer FMessagePacer{250, true};
    bool FMessageFlushPosted = false;
    QLabel* FStatusPanels[3] = {nullptr, nullptr, nullptr};
    QProgressBar* FProgressBar = nullptr;
    QToolButton* FCancelOpen = nullptr;
    bool FOpenCancelled = false;
    // While an open works, the person's input the open keeps back that is meant for its Cancel.
    THeldInput OfferInputDuringOpen(QObject* Window, QEvent* Event);
    QMenu* FMenuRecent = nullptr;
    QMenu* FMenuDebug = nullptr;
    std::vector<QAction*> FRecentActions;
    QList<QAction*> FActions;
    bool FCommandLinePosted = false;
    bool FStartOpened = false;
    // Opens the command line's file and says the settings' warnings once, after the window is on screen.
    void PostStart();
    QStringList FCommandLine;
    std::unique_ptr<TWindowGoneWatch> FWindowGoneWatch;
    // Another program destroyed the window and it was not made again since.
    bool FWindowGone = false;
    // Open and Save let the window paint between their steps; a close asked for meanwhile waits for them.
    int FWorking = 0;
    bool FCloseWhenDone = false;
    struct TWorking {
        explicit TWorking(TFormMain& Form);
        ~TWorking();
        TFormMain& Form;
        // A close waits for the work: the work's waits for workers may hand the thread over.
        TAnsweringWork Answering;
    };
    // The key press that follows a shortcut the window acted on.
    std::optional<QKeyCombination> FSwallowKey;
    TPacer FProgressPacer{250, true};
    QProgressDialog* FCancelBox = nullptr;
    QString FCancelBoxOperation;
    std::unique_ptr<TSearchReplace> FSearchReplace;
};
