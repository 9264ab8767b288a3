/*
 * Implements the dialog-template editor frame: a toolbar of actions, a scrollable design surface
 * driven by a run-time form designer, and a palette of controls built from the ControlInfos table.
 * The designer's callbacks route selection, mouse, key and hit-test events back into the frame,
 * and UpdateActions re-derives every action's enabled and checked state from the mode, the
 * selection, the designer options and the undo manager. The undo manager comes from a per-dialog
 * session, and resource-item notifications decide when a state is saved, committed or joined to a
 * running drag. Test mode builds a separate window from the saved template and shows a grey
 * snapshot of the designer in its place until that window closes. A factory registers the editor
 * for dialog resource items.
 */
#include "koAtelierDialog.h"

#include "pixels/koGraphics32Color.h"
#include "designer/Components.h"
#include "editors/koAtelierDialogClipboard.h"
#include "editors/koAtelierDialogUndo.h"
#include "editors/koDialogControlFactory.h"
#include "editors/koDialogForm.h"
#include "kinds/koResourceItemDialog.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/UpdateGuard.h"
#include "shell/CategoryButtons.h"
#include "shell/koAtelierFrame.h"
#include "shell/koScrollBox.h"
#include "shell/PlainText.h"
#include "shell/QuestionOwner.h"
#include "shell/koUndoService.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDialog>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSplitter>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

// Returned by GetCaption as the editor's caption.
const char* const SDialogEditorCaption = "Dialog";
// Format template for the Undo tooltip; the %s is filled with the name of the step PeekUndo
// reports, so a step named "properties modified" reads "Undo properties modified".
const char* const SUndoHint = "Undo %s";
// Same for Redo, filled from PeekRedo.
const char* const SRedoHint = "Redo %s";
// Text of FLockedNote, which showLockedNote places over the panel when a drag or an arrow-key step
// meets a locked control.
const char* const SLockedControls =
    "The layout is locked: controls are not moved or sized. Turn off Lock controls on the toolbar to move "
    "and size them.";

// The sizes are those an IDE's palette gives a clicked control (a button 50 x 14, an edit 40 x 14, a
// combo box 48 x 30 with its drop-down height, a vertical scroll bar 11 x 40, ...).
const TControlInfo ControlInfos[35] = {
    {"Standard", nullptr, nullptr, 0, 0, 0, 0, nullptr},
    {"Static", "STATIC", "CTL_STATIC", 0x50000000, 0, 19, 8, "Static"},
    {"Button", "Button", "CTL_BUTTON", 0x50010F00, 0, 50, 14, "Button"},
    {"Edit", "Edit", "CTL_EDIT", 0x50010080, 0x200, 40, 14, nullptr},
    {"Check box", "Button", "CTL_CHECKBOX", 0x50010003, 0, 39, 10, "Check"},
    {"Radio button", "Button", "CTL_RADIOBUTTON", 0x50010009, 0, 39, 10, "Radio"},
    {"Bitmap", "STATIC", "CTL_IMAGE", 0x5000000E, 0, 20, 20, nullptr},
    {"Icon", "STATIC", "CTL_IMAGE", 0x50000003, 0, 20, 20, nullptr},
    {"Group box", "Button", "CTL_GROUPBOX", 0x50000007, 0, 48, 40, "Group"},
    {"Combo box", "ComboBox", "CTL_COMBOBOX", 0x50210002, 0x200, 48, 30, nullptr},
    {"List box", "LISTBOX", "CTL_LISTBOX", 0x50A10003, 0x200, 48, 40, nullptr},
    {"Frame", "STATIC", "CTL_FRAME", 0x50000012, 0, 20, 20, nullptr},
    {"Scrollbar", "SCROLLBAR", "CTL_SCROLLBAR", 0x50010001, 0, 11, 40, nullptr},
    {"Owner draw", "Button", "CTL_OWNERDRAW", 0x5000000B, 0, 50, 14, nullptr},
    {"Common Controls", nullptr, nullptr, 0, 0, 0, 0, nullptr},
    {"List view", "SysListView32", "CTL_LISTVIEW", 0x52010001, 0x200, 60, 50, nullptr},
    {"Tree view", "SysTreeView32", "CTL_TREEVIEW", 0x50010003, 0x200, 60, 50, nullptr},
    {"Spinner", "msctls_updown32", "CTL_SPINNER", 0x50000016, 0, 11, 14, nullptr},
    {"Progress bar", "msctls_progress32", "CTL_PROGRESS", 0x50000000, 0, 80, 14, nullptr},
    {"Track bar", "msctls_trackbar32", "CTL_TRACKBAR", 0x50011000, 0, 100, 15, nullptr},
    {"Tab control", "SysTabControl32", "CTL_TAB", 0x50010000, 0, 50, 30, nullptr},
    {"Animation", "SysAnimate32", "CTL_ANIMATION", 0x50000006, 0, 20, 20, nullptr},
    {"Date/Time picker", "SysDateTimePick32", "CTL_DATETIME", 0x50010000, 0, 100, 15, nullptr},
    {"Link", "SysLink", "CTL_LINK", 0x50000009, 0, 60, 14, nullptr},
    {"Combo box Ex", "ComboBoxEx32", "CTL_COMBOBOXEX", 0x50210002, 0, 48, 30, nullptr},
    {"Header", "SysHeader32", "CTL_HEADER", 0x50000000, 0, 100, 14, nullptr},
    {"Hot key", "msctls_hotkey32", "CTL_HOTKEY", 0x50010000, 0, 80, 14, nullptr},
    {"Calendar", "SysMonthCal32", "CTL_CALENDAR", 0x50010000, 0, 140, 100, nullptr},
    {"Rich edit", "RichEdit20W", "CTL_RICHEDIT", 0x500110C4, 0x200, 40, 14, nullptr},
    {"Rich edit 4", "RICHEDIT50W", "CTL_RICHEDIT4", 0x500110C4, 0x200, 40, 14, nullptr},
    {"Status bar", "msctls_statusbar32", "CTL_STATUSBAR", 0x50000100, 0, 100, 12, nullptr},
    {"IP address", "SysIPAddress32", "CTL_IPADDRESS", 0x50010000, 0, 100, 15, nullptr},
    {"Undocumented", nullptr, nullptr, 0, 0, 0, 0, nullptr},
    {"RichEdit ComboBox", "REComboBox20W", "CTL_COMBOBOX", 0x50210002, 0x200, 48, 30, nullptr},
    {"RichEdit ListBox", "REListBox20W", "CTL_LISTBOX", 0x50A10003, 0x200, 48, 40, nullptr},
};

namespace {

// A null name gives an empty QIcon, so an action can be made without a glyph; otherwise the name
// is appended to the resource folder path.
QIcon ProgramGlyph(const char* Name)
{
    return Name ? QIcon(QStringLiteral(":/res/BITMAP/") + QLatin1String(Name)) : QIcon();
}

// Looks the cursor up in the screen cursor table and uses only its first frame; a null handle or
// one with no frames falls back to the arrow cursor.
QCursor CursorOfIndex(TCursor Cursor)
{
    const HCURSOR handle = ScreenCursors().Handle(Cursor);
    return handle && !handle->Frames.empty() ? handle->Frames.front() : QCursor(Qt::ArrowCursor);
}

// The top-level window of test mode; closing it is how the person leaves test mode.
class TDialogTestWindow : public QDialog {
public:
    using QDialog::QDialog;
    // Set by StartTest to return the editor to select mode, which stops the test and disposes of
    // this window.
    std::function<void()> OnClose;

protected:
    // The close is ignored so the window stays until StopTest hides it and schedules its deletion;
    // leaving test mode therefore always passes through the editor's mode change, never through
    // the window closing itself.
    void closeEvent(QCloseEvent* Event) override
    {
        Event->ignore();
        if (OnClose) GuardedCall(OnClose);
    }
    // Escape and other rejections take the same path instead of the base reject, which would only
    // hide the window and leave the editor in test mode.
    void reject() override
    {
        if (OnClose) GuardedCall(OnClose);
    }
};

} // namespace

// Builds the widget tree, then wires the designer, the palette and the undo provider; the steps
// depend on each other's order as noted below.
TFrameAtelierDialog::TFrameAtelierDialog(QWidget* Parent) : TCustomResourceItemEditor(Parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("FrameAtelierDialog"));

    // Must come first: the toolbar, the context menu and the Delete key handler all use the
    // actions created here.
    CreateActions();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    CreateToolBar();
    layout->addWidget(FToolBar1);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setChildrenCollapsible(false);
    layout->addWidget(splitter, 1);

    // The outer panel takes the palette's Base colour so the area around the design surface looks
    // like a document background.
    FPanelOuter = new QFrame(splitter);
    FPanelOuter->setObjectName(QStringLiteral("PanelOuter"));
    FPanelOuter->setAutoFillBackground(true);
    QPalette outer = FPanelOuter->palette();
    outer.setColor(QPalette::Window, outer.color(QPalette::Base));
    FPanelOuter->setPalette(outer);
    auto* outerLayout = new QVBoxLayout(FPanelOuter);
    outerLayout->setContentsMargins(4, 4, 4, 4);
    // Starts hidden; it shares the outer layout with the inner panel, above it.
    FReadOnlyNote = CreatePlainLabel(QString(), FPanelOuter);
    FReadOnlyNote->setObjectName(QStringLiteral("ReadOnlyNote"));
    FReadOnlyNote->setWordWrap(true);
    FReadOnlyNote->hide();
    outerLayout->addWidget(FReadOnlyNote);
    // Said when a drag meets locked controls, which would otherwise not move without a word. It lies over
    // the panel, out of its layout: the design surface stays where the drag or the key found it.
    FLockedNote = CreatePlainLabel(QString::fromLatin1(SLockedControls), FPanelOuter);
    FLockedNote->setObjectName(QStringLiteral("LockedNote"));
    FLockedNote->setWordWrap(true);
    FLockedNote->setFrameShape(QFrame::StyledPanel);
    FLockedNote->setMargin(4);
    FLockedNote->setAutoFillBackground(true);
    FLockedNote->hide();
    // The inner panel, painted Midlight with 1-pixel margins, draws a thin border around the
    // scroll box it holds.
    FPanelInner = new QFrame(FPanelOuter);
    FPanelInner->setObjectName(QStringLiteral("PanelInner"));
    FPanelInner->setAutoFillBackground(true);
    QPalette inner = FPanelInner->palette();
    inner.setColor(QPalette::Window, inner.color(QPalette::Midlight));
    FPanelInner->setPalette(inner);
    outerLayout->addWidget(FPanelInner);
    auto* innerLayout = new QVBoxLayout(FPanelInner);
    innerLayout->setContentsMargins(1, 1, 1, 1);
    // The scroll box holds the design surface, which is made without a parent and handed to the
    // scroll box by setWidget.
    FPanelDesigner = new TScrollBox(FPanelInner);
    FPanelDesigner->setObjectName(QStringLiteral("PanelDesigner"));
    FPanelDesigner->setFrameShape(QFrame::NoFrame);
    FDesignSurface = new QWidget;
    FDesignSurface->setObjectName(QStringLiteral("DesignSurface"));
    FPanelDesigner->setWidget(FDesignSurface);
    innerLayout->addWidget(FPanelDesigner);
    // Hidden label in the same layout as the scroll box; StartTest puts the grey snapshot in it
    // and swaps it for the scroll box.
    FImageDesigner = new QLabel(FPanelInner);
    FImageDesigner->setObjectName(QStringLiteral("ImageDesigner"));
    FImageDesigner->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FImageDesigner->hide();
    innerLayout->addWidget(FImageDesigner);

    FCategoryButtonsControls = new TCategoryButtons(splitter);
    FCategoryButtonsControls->setObjectName(QStringLiteral("CategoryButtonsControls"));
    // Only the designer side grows when the frame is resized; the palette keeps its width,
    // starting at 122 of 522 pixels.
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 0);
    splitter->setSizes({400, 122});

    // The designer's context menu.
    FPopupMenu1 = new QMenu(this);
    FPopupMenu1->addAction(ActionEditMoveFront);
    FPopupMenu1->addAction(ActionEditMoveBack);
    FPopupMenu1->addAction(ActionAlign);
    FPopupMenu1->addSeparator();
    FPopupMenu1->addAction(ActionEditCut);
    FPopupMenu1->addAction(ActionEditCopy);
    FPopupMenu1->addAction(ActionEditPaste);
    FPopupMenu1->addAction(ActionEditDuplicate);
    FPopupMenu1->addSeparator();
    FPopupMenu1->addAction(ActionEditDelete);

    // The designer is owned here and reset in the destructor only after it has been deactivated
    // and the form frame deleted.
    FDialogDesigner = std::make_unique<TRunTimeFormDesigner>(this);
    TRunTimeFormDesigner* d = FDialogDesigner.get();
    // doLockedInverse is included from the start to match ActionLock, which CreateActions leaves
    // checked.
    d->SetOptions({doAllowMultiSelect, doDisplayGrid, doLockedInverse});
    d->SetPopupMenu(FPopupMenu1);
    // Each callback drops the sender arguments and forwards to a member, so the designer's events
    // arrive in this frame's methods.
    d->OnSelectComponent = [this](QObject*, QObject* c, bool multi) { DesignerSelectComponent(c, multi); };
    d->OnDeselectComponent = [this](QObject*, QObject* c) { DesignerDeselectComponent(c); };
    d->OnMoveSizeComponent = [this](QObject*, QObject* c, int l, int t, int w, int h) {
        DesignerMoveSizeComponent(c, l, t, w, h);
    };
    d->OnDeleteComponent = [](QObject*) {};
    d->OnCanDelete = [this](QObject*, QObject* c, bool& allowed) { DesignerCanDelete(c, allowed); };
    d->OnSnap = [this](QObject*, QObject*, const TRect& r, TRect& snapped, TDesignerSnapPoints snaps) {
        DesignerSnap(r, snapped, snaps);
    };
    // Across the bottom of the panel, where a dialog laid out from the top left leaves room.
    const auto showLockedNote = [this] {
        // Places the note across the bottom inside the 4-pixel margins: width is the panel's minus
        // 8 (at least 1), height what the wrapped text needs, top clamped at 0. For a 500 x 300
        // panel and a note needing 40 pixels the geometry is (4, 256, 492, 40).
        const int width = std::max(FPanelOuter->width() - 8, 1);
        const int height = FLockedNote->heightForWidth(width);
        FLockedNote->setGeometry(4, std::max(FPanelOuter->height() - 4 - height, 0), width, height);
        // Raised because the inner panel is a later sibling and would otherwise cover it.
        FLockedNote->raise();
        FLockedNote->show();
    };
    // A drag that starts on a locked control moves nothing: the note says why and what unlocks the layout.
    auto pressedLocked = std::make_shared<bool>(false);
    d->OnInitAction = [this, pressedLocked](QObject*, QObject* c, QPoint, TShiftState, TDesignerMouseAction& a) {
        // The flag is set only when the starting action is a drag or move, the target is a dialog
        // control rather than the form, and the designer reports it locked.
        DesignerInitAction(c, a);
        *pressedLocked = (a == maDragging || a == maMoving) && qobject_cast<TDialogDesignerControl*>(c) &&
                         FDialogDesigner->IsLockedComponent(c);
    };
    d->OnAction = [this](QObject*, QObject*, TDesignerMouseAction a, const TRect& r, QPoint) { DesignerAction(a, r); };
    d->OnMouseMove = [pressedLocked, showLockedNote](QObject*, QObject*, TDesignerMouseAction, TShiftState shift, QPoint) {
        // Releasing the left button clears the flag; while it stays pressed, each move shows the
        // note again.
        if (!shift.Contains(ssLeft)) *pressedLocked = false;
        else if (*pressedLocked) showLockedNote();
    };
    // So does an arrow key's step that a locked control does not take.
    d->OnLockedKeyStep = [showLockedNote](QObject*, QObject* c) {
        // Only a dialog control's refused step shows the note; the form's does not.
        if (qobject_cast<TDialogDesignerControl*>(c)) showLockedNote();
    };
    d->OnEndAction = [this](QObject*, QObject*, TDesignerMouseAction a, const TRect& r, QPoint) { DesignerEndAction(a, r); };
    d->OnGetCursor = [this](QObject*, TDesignerMouseAction a, TCursor& c) { DesignerGetCursor(a, c); };
    // A designer reset always ends insert or test mode by returning to select mode.
    d->OnReset = [this](QObject*) { SetDesignerMode(dmSelect); };
    // The Delete key deletes as the Delete action does: every selected control in one undo step.
    d->OnKeyDown = [this](QObject*, int& key, TShiftState) {
        if (key != Qt::Key_Delete) return;
        key = 0;
        UpdateActions();
        if (ActionEditDelete->isEnabled()) ActionEditDelete->trigger();
    };
    d->OnHitTest = [this](QObject*, QWidget*& c, QPoint pt, bool& handled) { DesignerHitTest(c, pt, handled); };

    CreateControlPalette();

    // The provider must exist before TakeUpHistory registers it; a session for no dialog is taken
    // so FUndoManager is set before UpdateActions, which dereferences it, runs below.
    FUndoProvider = std::make_shared<TDialogEditorUndoProvider>(this);
    TakeUpHistory(nullptr);

    // The mouse-mode button starts with the look of select mode.
    TakeMouseModeLook(ActionMouseModeSelect);

    // Paste's enabled state depends on the clipboard's content, so every clipboard change
    // refreshes the actions.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, [this] { GuardedCall([this] { UpdateActions(); }); });
    UpdateActions();
}

TFrameAtelierDialog::~TFrameAtelierDialog()
{
    // Teardown order: the test window and shared IDs go first, the designer is detached from the
    // form before the form's frame is deleted, and the undo provider is unregistered and released
    // before the manager it was registered with is dropped.
    StopTest();
    WithdrawSharedIDs();
    if (FOutlined) ShowPaneReadOnly(false);
    FDialogDesigner->SetActive(false);
    FDialogDesigner->SetActiveForm(nullptr);
    FUndoManager->UnregisterUndoProvider(FUndoProvider);
    FUndoProvider->Release();
    FUndoProvider.reset();
    // The form is deleted through its frame, which owns it.
    if (FDialogForm) delete FDialogForm->Frame();
    FDialogDesigner.reset();
    FUndoManager.reset();
}

void TFrameAtelierDialog::TakeUpHistory(TDialogResourceItem* Dialog)
{
    // Unregistering from the previous manager first keeps the provider registered with one
    // session's manager at a time.
    if (FUndoManager) FUndoManager->UnregisterUndoProvider(FUndoProvider);
    // The session returned for the dialog supplies the undo manager, the linked object and the
    // made-symbols object this editor uses from now on.
    FSession = ItemEditorSession(Dialog, QStringLiteral("dialog"));
    FUndoManager = FSession->Undo;
    FLinked = FSession->Linked;
    FMadeSymbols = FSession->MadeSymbols;
    FUndoManager->RegisterUndoProvider(FUndoProvider);
}

QAction* TFrameAtelierDialog::NewAction(const QString& Caption, const QString& Hint, const char* Glyph,
                                       QList<QKeySequence> Keys, void (TFrameAtelierDialog::*Execute)())
{
    // Every action is owned by the frame and added to it, so its shortcuts are live while focus is
    // in the frame or its children.
    auto* action = new QAction(ProgramGlyph(Glyph), Caption, this);
    action->setToolTip(Hint);
    action->setStatusTip(Hint);
    action->setShortcuts(Keys);
    // WidgetWithChildrenShortcut keeps Ctrl+C, Delete and the rest from firing while focus is in
    // another part of the window.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    // An action made with a null Execute, as ActionMouseMode is, has no handler of its own;
    // handlers run through GuardedCall.
    if (Execute) connect(action, &QAction::triggered, this, [this, Execute] { GuardedCall([this, Execute] { (this->*Execute)(); }); });
    return action;
}

void TFrameAtelierDialog::CreateActions()
{
    using K = QKeySequence;
    // Checked at start to agree with doLockedInverse in the designer's initial options.
    ActionLock = NewAction(QStringLiteral("Lock"), QStringLiteral("Lock controls"), "DLGEDIT_LOCK", {}, &TFrameAtelierDialog::ActionLockExecute);
    ActionLock->setCheckable(true);
    ActionLock->setChecked(true);
    // Only a menu button: its text, icon and tooltip are replaced by TakeMouseModeLook with those
    // of the chosen mode or control.
    ActionMouseMode = NewAction(QStringLiteral("..."), QString(), "DLGEDIT_SELECT", {}, nullptr);
    ActionMouseModeSelect = NewAction(QStringLiteral("Select mode"), QStringLiteral("Select mode"), "DLGEDIT_SELECT",
                                      {K(Qt::Key_Escape)}, &TFrameAtelierDialog::ActionMouseModeSelectExecute);
    ActionEditMoveFront = NewAction(QStringLiteral("Bring to front"), QStringLiteral("Bring to front"), "DLGEDIT_FRONT", {},
                                    &TFrameAtelierDialog::ActionEditMoveFrontExecute);
    ActionEditMoveBack = NewAction(QStringLiteral("Send to back"), QStringLiteral("Send to back"), "DLGEDIT_BACK", {},
                                   &TFrameAtelierDialog::ActionEditMoveBackExecute);
    ActionAlign = NewAction(QStringLiteral("Align"), QStringLiteral("Align controls"), "DLGEDIT_ALIGN", {},
                            &TFrameAtelierDialog::ActionAlignExecute);
    ActionSelectAll = NewAction(QStringLiteral("Select all"), QStringLiteral("Select all"), "DLGEDIT_SELECTALL",
                                {K(Qt::CTRL | Qt::Key_A)}, &TFrameAtelierDialog::SelectAll);
    ActionEditCopy = NewAction(QStringLiteral("Copy"), QStringLiteral("Copy selection to clipboard"), "EDIT_COPY",
                               {K(Qt::CTRL | Qt::Key_C), K(Qt::CTRL | Qt::Key_Insert)}, &TFrameAtelierDialog::ActionEditCopyExecute);
    ActionEditCut = NewAction(QStringLiteral("Cut"), QStringLiteral("Cut selection to clipboard"), "EDIT_CUT",
                              {K(Qt::CTRL | Qt::Key_X), K(Qt::SHIFT | Qt::Key_Delete)}, &TFrameAtelierDialog::ActionEditCutExecute);
    ActionEditPaste = NewAction(QStringLiteral("Paste"), QStringLiteral("Paste from clipboard"), "EDIT_PASTE",
                                {K(Qt::CTRL | Qt::Key_V), K(Qt::SHIFT | Qt::Key_Insert)}, &TFrameAtelierDialog::ActionEditPasteExecute);
    ActionEditDuplicate = NewAction(QStringLiteral("Duplicate"), QStringLiteral("Duplicate selected controls"), "EDIT_COPY",
                                    {K(Qt::CTRL | Qt::Key_D)}, &TFrameAtelierDialog::DuplicateSelection);
    ActionEditDelete = NewAction(QStringLiteral("Delete"), QStringLiteral("Delete selected controls"), "EDIT_DELETE",
                                 {K(Qt::Key_Delete)}, &TFrameAtelierDialog::ActionEditDeleteExecute);
    ActionViewGrid = NewAction(QStringLiteral("Grid"), QStringLiteral("View grid"), "DLGEDIT_GRID", {},
                               &TFrameAtelierDialog::ActionViewGridExecute);
    ActionViewGrid->setCheckable(true);
    ActionViewSnap = NewAction(QStringLiteral("Snap"), QStringLiteral("Snap to grid"), "DLGEDIT_SNAP", {},
                               &TFrameAtelierDialog::ActionViewSnapExecute);
    ActionViewSnap->setCheckable(true);
    ActionEditUndo = NewAction(QStringLiteral("Undo"), QStringLiteral("Undo"), "EDIT_UNDO", {K(Qt::CTRL | Qt::Key_Z)},
                               &TFrameAtelierDialog::Undo);
    ActionEditRedo = NewAction(QStringLiteral("Redo"), QStringLiteral("Redo"), "EDIT_REDO",
                               {K(Qt::SHIFT | Qt::CTRL | Qt::Key_Z), K(Qt::CTRL | Qt::Key_Y)}, &TFrameAtelierDialog::Redo);
    // Named so that the window finds them: its Undo and Redo take the dialog's steps through them.
    ActionEditUndo->setObjectName(QString::fromLatin1(SEditorUndoAction));
    ActionEditRedo->setObjectName(QString::fromLatin1(SEditorRedoAction));
    ActionModeDesign = NewAction(QStringLiteral("Design"), QStringLiteral("Switch between Design and Test mode"),
                                 "DLGEDIT_DESIGN", {}, &TFrameAtelierDialog::ActionModeDesignExecute);
    // UpdateActions keeps this checked in every mode but test.
    ActionModeDesign->setCheckable(true);
    ActionModeDesign->setChecked(true);
}

void TFrameAtelierDialog::CreateToolBar()
{
    FToolBar1 = new QToolBar(QStringLiteral("Dialog Editor"), this);
    FToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    FToolBar1->setIconSize(QSize(16, 16));
    FToolBar1->addAction(ActionLock);
    FToolBar1->addAction(ActionViewGrid);
    FToolBar1->addAction(ActionViewSnap);
    FToolBar1->addSeparator();
    FToolBar1->addAction(ActionSelectAll);
    FToolBar1->addSeparator();
    FToolBar1->addAction(ActionEditMoveFront);
    FToolBar1->addAction(ActionEditMoveBack);
    FToolBar1->addSeparator();
    FPopupMenuAlign = new QMenu(this);
    FToolBar1->addAction(ActionAlign);
    // MenuButtonPopup: a click on the button runs Align, the arrow opens the align menu.
    if (auto* align = qobject_cast<QToolButton*>(FToolBar1->widgetForAction(ActionAlign))) {
        align->setMenu(FPopupMenuAlign);
        align->setPopupMode(QToolButton::MenuButtonPopup);
    }
    FToolBar1->addSeparator();
    FPopupMenuControls = new QMenu(this);
    FPopupMenuControls->addAction(ActionMouseModeSelect);
    FPopupMenuControls->addSeparator();
    FToolBar1->addAction(ActionMouseMode);
    // InstantPopup: since ActionMouseMode has no handler, any click opens the list of modes and
    // controls.
    if (auto* mouseMode = qobject_cast<QToolButton*>(FToolBar1->widgetForAction(ActionMouseMode))) {
        mouseMode->setMenu(FPopupMenuControls);
        mouseMode->setPopupMode(QToolButton::InstantPopup);
    }
    FToolBar1->addSeparator();
    FToolBar1->addAction(ActionEditCut);
    FToolBar1->addAction(ActionEditCopy);
    FToolBar1->addAction(ActionEditPaste);
    FToolBar1->addAction(ActionEditDelete);
    FToolBar1->addSeparator();
    FToolBar1->addAction(ActionEditUndo);
    FToolBar1->addAction(ActionEditRedo);
    FToolBar1->addSeparator();
    FToolBar1->addAction(ActionModeDesign);
}

void TFrameAtelierDialog::CreateControlPalette()
{
    // Rows with a null ClassName start a new category; the index of the current one is kept for
    // the buttons that follow.
    int category = -1;
    const QColor categoryColor = QApplication::palette().color(QPalette::Inactive, QPalette::Highlight).lighter(170);
    for (int row = 0; row < int(std::size(ControlInfos)); ++row) {
        const TControlInfo& info = ControlInfos[row];
        if (!info.ClassName) {
            // The third argument is false only for the first category, whose index is still -1
            // when it is added.
            category = FCategoryButtonsControls->AddCategory(QString::fromLatin1(info.Name), categoryColor, category >= 0);
            // The menu gets a separator between categories but not before the first.
            if (category > 0) FPopupMenuControls->addSeparator();
            // A null entry for each category row keeps FPaletteActions indexed by ControlInfos
            // row: row 0 is null, row 2 holds the Button action.
            FPaletteActions << nullptr;
            continue;
        }
        auto* action = new QAction(QString::fromLatin1(info.Name), this);
        action->setToolTip(action->text());
        // The row is read back by SelectInsertControl into FInsertControlIndex.
        action->setData(row);
        action->setIcon(DialogControlGlyph(QString::fromLatin1(info.ClassName), info.Style, 16));
        connect(action, &QAction::triggered, this, [this, action] {
            // Shift held at the click turns on multi-insert.
            GuardedCall([this, action] { SelectInsertControl(action, QGuiApplication::keyboardModifiers() & Qt::ShiftModifier); });
        });
        FPopupMenuControls->addAction(action);
        FCategoryButtonsControls->AddButton(category, action);
        FPaletteActions << action;
    }
    // Expanding one category collapses every other, so one is open at a time.
    FCategoryButtonsControls->OnCategoryExpanded = [this](int Category) {
        for (int i = 0; i < FCategoryButtonsControls->CategoryCount(); ++i)
            if (i != Category) FCategoryButtonsControls->SetCollapsed(i, true);
    };
    FCategoryButtonsControls->OnResize = [this] { PaletteResized(); };
}

void TFrameAtelierDialog::PaletteResized()
{
    // Full-size buttons only when the palette is at least 100 pixels wider than a button; with a
    // 24-pixel button, a 122-pixel palette stays compact and 124 pixels switches it.
    FCategoryButtonsControls->SetFullSize(FCategoryButtonsControls->width() >=
                                          FCategoryButtonsControls->ButtonSize().width() + 100);
}

QAction* TFrameAtelierDialog::PaletteAction(int Row) const
{
    // Out-of-range rows and category rows both give nullptr.
    return Row >= 0 && Row < FPaletteActions.size() ? FPaletteActions[Row] : nullptr;
}

QWidget* TFrameAtelierDialog::PanelDesigner() const { return FPanelDesigner; }

TDialogForm* TFrameAtelierDialog::DialogForm() const { return FDialogForm; }

// ---------------------------------------------------------------------------------------------------
// The editor's slots

void TFrameAtelierDialog::SetResourceItem(TCustomResourceItem* Item)
{
    // The base class takes the item first; the cast gives null when the item is not a dialog.
    TCustomResourceItemEditor::SetResourceItem(Item);
    auto* dialog = qobject_cast<TDialogResourceItem*>(Item);
    // Switching to another dialog, or to none, frees the designer controls, detaches the designer
    // and deletes the old form through its frame before anything else is loaded.
    if (FDialogForm && FDialogForm->ResourceItem() != dialog) {
        // Another dialog: its own form and history.
        FreeDesignerControls();
        FDialogDesigner->SetActive(false);
        FDialogDesigner->SetActiveForm(nullptr);
        delete FDialogForm->Frame();
    }
    // History changes only when the dialog's session differs from the current one.
    if (ItemEditorSession(dialog, QStringLiteral("dialog")) != FSession) TakeUpHistory(dialog);
    FResourceItem = dialog;
    // With no dialog the editor stays empty after the teardown above.
    if (!FResourceItem) return;
    // A dialog shown read-only makes no undo step: its state (a copy of the whole template) is not taken.
    if (Designable(FResourceItem)) {
        ReportSharedIDs();
        // What changed while no editor of the dialog was shown is a step of its own, taken back first.
        const QByteArray content = DialogEditorContent(*FResourceItem);
        // When the manager already has a state and the dialog still matches the content the
        // session last recorded, only the pending state is refreshed; otherwise the outside change
        // becomes a step of its own under SChangedElsewhereStep.
        if (FUndoManager->HasState() && content == FSession->Content) FUndoManager->SaveState();
        else FUndoManager->ResumeState(QString::fromLatin1(SChangedElsewhereStep));
        // Recorded for the comparison made the next time an editor takes this dialog.
        FSession->Content = content;
    }
    LoadDialog(false);
    UpdateActions();
}

bool TFrameAtelierDialog::Designable(const TDialogResourceItem* Dialog)
{
    // The count is checked before any cost is summed, so an oversized dialog is refused without
    // walking its items.
    const TResourceDialogItems* items = Dialog->Items();
    // Past the bound in count alone, no control is looked at.
    if (items->Count() > MaxDesignedControls) return false;
    int64_t cost = 0;
    // Summing stops as soon as the bound is passed, and the 64-bit total cannot overflow on large
    // per-control costs.
    for (int i = 0; i < items->Count() && cost <= MaxDesignedControls; ++i) cost += DialogControlCost(*items->Items(i));
    return cost <= MaxDesignedControls;
}

void TFrameAtelierDialog::Deactivate()
{
    // Leaving the editor ends test mode and removes this editor's instance from the dialog's
    // property inspector.
    StopTest();
    if (FResourceItem)
        if (IAtelierPropertyInspector* inspector = GetItemPropertyInspector(FResourceItem)) inspector->RemoveInstance(nullptr);
}

void TFrameAtelierDialog::Navigate(const IResourceMessagePtr& Target)
{
    TCustomResourceItemEditor::Navigate(Target);
    QObject* element = NavigationElement(Target);
    if (!element) return;
    // A navigation target that is a dialog control with a designer counterpart is selected; any
    // other element selects nothing here.
    if (TDialogDesignerControl* control = DesignerControlOf(qobject_cast<TDialogResourceItemControl*>(element)))
        FDialogDesigner->SelectComponent(control, true);
    UpdateActions();
}

QString TFrameAtelierDialog::GetCaption() { return QString::fromLatin1(SDialogEditorCaption); }

void TFrameAtelierDialog::ItemInspected()
{
    // Nothing to do while the designer is inactive.
    if (!FDialogDesigner || !FDialogDesigner->Active()) return;
    QList<QObject*> chosen;
    FDialogDesigner->GetSelections(chosen);
    // Also nothing when the selection is empty or is just the form.
    if (chosen.isEmpty() || (chosen.size() == 1 && chosen.front() == FDialogForm.data())) return;
    // No selection rather than the form chosen: choosing takes the focus from the tree just clicked.
    FDialogDesigner->NoSelection();
    UpdateActions();
}

void TFrameAtelierDialog::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    TCustomResourceItemEditor::ResourceItemNotification(Item, Notification);
    // Notifications about other items are ignored.
    if (!FResourceItem || Item != FResourceItem) return;
    if (Notification == rnUnsubscribe) {
        // The controls point into the dialog that goes.
        StopTest();
        FreeDesignerControls();
        WithdrawSharedIDs();
        FResourceItem = nullptr;
        UpdateActions();
        return;
    }
    if (FOutlined) {
        // A change made elsewhere (its name): shown, no step of the editor's.
        if (Notification == rnChanged && FLockUpdate == 0) {
            LoadDialog(false);
            // Designed from now on: its history starts here.
            if (!FOutlined) {
                ReportSharedIDs();
                FUndoManager->SaveState();
            }
            UpdateActions();
        }
        return;
    }
    // The made-symbols step is ended on every change, including the editor's own, while it is
    // started below only when no editor update is running.
    if (Notification == rnChanged) FMadeSymbols->StepEnded(FResourceItem->Module());
    // While FLockUpdate is non-zero no undo state is taken or committed here.
    if (FLockUpdate != 0) return;
    if (Notification == rnChanging) {
        FMadeSymbols->StepStarts(FResourceItem->Module());
        // The pending state is the dialog as it still is; taken again, it holds the selection the change
        // starts from, which its undo shows. A further report of the running mouse action joins a step
        // whose state is taken already.
        const bool joins = FDialogDesigner->Action() != maNone && FCurrentAction == FLastUndoAction &&
                           (FCurrentAction == maDragging || FCurrentAction == maSizing);
        if (!joins) FUndoManager->SaveState();
        return;
    }
    if (Notification != rnChanged) return;
    // A report that changed nothing the editor keeps is no step.
    if (DialogEditorContent(*FResourceItem) == FStateContent) return;
    const bool renamed = DialogRenamedOnly(*FResourceItem, FStateContent);
    // The tree's rename (of every variant at once) is no step of the editor's: the pending state takes
    // the new name, and undos of other steps keep it.
    if (renamed && TFrameAtelier::TreeRenameRunning()) {
        FUndoManager->SaveState();
        return;
    }
    // A change made elsewhere (the property inspector): one step, and the form follows it.
    FUndoManager->CommitState(renamed ? QString::fromLatin1(SDialogRename) : QStringLiteral("properties modified"));
    // A fresh pending state is taken at once so the next change has its starting point.
    FUndoManager->SaveState();
    FSession->Content = DialogEditorContent(*FResourceItem);
    // Cleared so the next drag cannot join a step committed from outside.
    FLastUndoAction = maNone;
    ReportSharedIDs();
    // Set while the form is reloaded and reset by TFinally on exit, even if LoadDialog throws.
    FLockInspection = true;
    TFinally unlock([this] { FLockInspection = false; });
    LoadDialog(false);
    UpdateActions();
}

void TFrameAtelierDialog::ResourceItemGivenBack(TCustomResourceItem* Item)
{
    if (!FResourceItem || Item != FResourceItem) return;
    // Designer controls are deleted later, so one an event is on its way to stays until it is handled;
    // the pane, which may be setting the dialog's value now, keeps showing it.
    {
        // Inspection is locked only while the controls are freed; the block ends the guard before
        // the IDs are withdrawn.
        FLockInspection = true;
        TFinally unlock([this] { FLockInspection = false; });
        FreeDesignerControls();
    }
    WithdrawSharedIDs();
    // A saved selection would name controls that no longer exist.
    FSaveSelection.clear();
    // The reload waits for the event loop, so controls scheduled for deletion are gone first.
    QTimer::singleShot(0, this, [this] {
        // The dialog may have been withdrawn while the call was queued, in which case nothing is
        // reloaded.
        if (!FResourceItem) return;
            ReportSharedIDs();
        // No control selected: the dialog itself shows in the pane, as it is now.
        LoadDialog(true);
        UpdateActions();
    });
}

TDialogDesignerControl* TFrameAtelierDialog::DesignerControlOf(TDialogResourceItemControl* Item) const
{
    // Linear search over the form's designer controls; null, or no matching control, gives
    // nullptr.
    if (!Item) return nullptr;
    for (TDialogDesignerControl* control : DesignerControls())
        if (control->Item() == Item) return control;
    return nullptr;
}

QList<TDialogDesignerControl*> TFrameAtelierDialog::DesignerControls() const
{
    QList<TDialogDesignerControl*> result;
    // No form means no controls.
    if (!FDialogForm) return result;
    // Only components owned by the form that are designer controls count; the form itself and
    // other children are left out.
    for (QObject* c : Components::OwnedComponents(FDialogForm))
        if (auto* control = qobject_cast<TDialogDesignerControl*>(c)) result << control;
    return result;
}

// ---------------------------------------------------------------------------------------------------
// Actions

void TFrameAtelierDialog::UpdateActions()
{
    // A dialog shown read-only takes no edit and no test (whose dialog would be a widget per control).
    const bool select = FDesignerMode == dmSelect && !FOutlined;
    QList<QObject*> list;
    // The selection is read only while a form exists and the designer is active; otherwise it
    // stays empty.
    if (FDialogForm && FDialogDesigner->Active()) FDialogDesigner->GetSelections(list);
    // Only designer controls count as a selection, so the form chosen alone leaves copy, cut,
    // duplicate and delete disabled.
    const bool selection = std::any_of(list.cbegin(), list.cend(),
                                       [](QObject* c) { return qobject_cast<TDialogDesignerControl*>(c) != nullptr; });
    // The lock is kept as the designer's doLockedInverse option; the check box shows it, it is not
    // a separate state.
    const bool locked = FDialogDesigner->Options().Contains(doLockedInverse);
    // Unlocking takes down any note about the lock.
    if (!locked) FLockedNote->hide();
    ActionLock->setEnabled(select);
    ActionLock->setChecked(locked);
    ActionEditMoveFront->setEnabled(select && selection && !locked);
    ActionEditMoveBack->setEnabled(select && selection && !locked);
    // Align needs at least two selected objects and an unlocked layout.
    ActionAlign->setEnabled(select && list.size() > 1 && !locked);
    ActionSelectAll->setEnabled(select);
    ActionEditCopy->setEnabled(select && selection);
    ActionEditCut->setEnabled(select && selection && !locked);
    // CanPaste decides from the clipboard's current content.
    ActionEditPaste->setEnabled(select && CanPaste());
    ActionEditDuplicate->setEnabled(select && selection);
    ActionEditDelete->setEnabled(select && selection && !locked);
    ActionViewGrid->setEnabled(select);
    ActionViewGrid->setChecked(FDialogDesigner->Options().Contains(doDisplayGrid));
    ActionViewSnap->setEnabled(select);
    ActionViewSnap->setChecked(FDialogDesigner->Options().Contains(doSnapToGrid));
    const bool canUndo = select && FUndoManager->CanUndo();
    const bool canRedo = select && FUndoManager->CanRedo();
    ActionEditUndo->setEnabled(canUndo);
    // The tooltip names the step to be undone, and falls back to plain Undo when there is none.
    ActionEditUndo->setToolTip(PlainToolTip(canUndo ? Format(QString::fromLatin1(SUndoHint), {FUndoManager->PeekUndo()}) : QStringLiteral("Undo")));
    ActionEditRedo->setEnabled(canRedo);
    ActionEditRedo->setToolTip(PlainToolTip(canRedo ? Format(QString::fromLatin1(SRedoHint), {FUndoManager->PeekRedo()}) : QStringLiteral("Redo")));
    ActionModeDesign->setChecked(FDesignerMode != dmTest);
    // A read-only dialog enables the button only to leave test mode.
    ActionModeDesign->setEnabled(!FOutlined || FDesignerMode == dmTest);
    ActionMouseMode->setChecked(FMultiInsert);
}

void TFrameAtelierDialog::UpdateActionsLater()
{
    // One queued update at a time: three calls during one event give one UpdateActions once
    // control returns to the event loop.
    if (FUpdateActionsQueued) return;
    FUpdateActionsQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before updating, so a request made during the update queues another.
            FUpdateActionsQueued = false;
            GuardedCall([this] { UpdateActions(); });
        },
        Qt::QueuedConnection);
}

void TFrameAtelierDialog::ToggleOption(TDesignerOption Option)
{
    TDesignerOptions options = FDialogDesigner->Options();
    // Flips one designer option, then refreshes the checked states that mirror it.
    if (options.Contains(Option)) options.Exclude(Option);
    else options.Include(Option);
    FDialogDesigner->SetOptions(options);
    UpdateActions();
}

void TFrameAtelierDialog::ActionLockExecute()
{
    TDesignerOptions options = FDialogDesigner->Options();
    // Called after the checkable action has toggled, so its checked state is already the new one.
    if (ActionLock->isChecked()) options.Include(doLockedInverse);
    else options.Exclude(doLockedInverse);
    FDialogDesigner->SetOptions(options);
    UpdateActions();
}

void TFrameAtelierDialog::ActionViewGridExecute() { ToggleOption(doDisplayGrid); }

void TFrameAtelierDialog::ActionViewSnapExecute() { ToggleOption(doSnapToGrid); }

void TFrameAtelierDialog::ActionMouseModeSelectExecute()
{
    // When this runs from SetDesignerMode's own trigger the mode is already select and this call
    // returns at once; only the look and multi-insert are reset.
    SetDesignerMode(dmSelect);
    TakeMouseModeLook(ActionMouseModeSelect);
    FMultiInsert = false;
    UpdateActions();
}

void TFrameAtelierDialog::TakeMouseModeLook(QAction* Mode)
{
    // Copies the chosen mode's text, icon and tooltip onto the menu button so it shows the current
    // tool.
    ActionMouseMode->setText(Mode->text());
    ActionMouseMode->setIcon(Mode->icon());
    ActionMouseMode->setToolTip(Mode->toolTip());
}

void TFrameAtelierDialog::ActionAlignExecute()
{
    ExecAboveProgram(*CreatePlainMessageBox(QMessageBox::Information, QStringLiteral("Sorry"), QStringLiteral("Not implemented"),
                                            QMessageBox::Ok, QuestionOwner(this)));
}

void TFrameAtelierDialog::ActionEditCopyExecute() { CopyToClipboard(); }

void TFrameAtelierDialog::ActionEditCutExecute() { CutSelection(); }

void TFrameAtelierDialog::ActionEditPasteExecute() { PasteFromClipboard(); }

void TFrameAtelierDialog::ActionEditDeleteExecute() { DeleteSelection(); }

void TFrameAtelierDialog::ActionEditMoveFrontExecute() { MoveSelection(true); }

void TFrameAtelierDialog::ActionEditMoveBackExecute() { MoveSelection(false); }

// Toggles between test and select; a refused test throws from SetDesignerMode and the mode stays.
void TFrameAtelierDialog::ActionModeDesignExecute() { SetDesignerMode(FDesignerMode == dmTest ? dmSelect : dmTest); }

void TFrameAtelierDialog::SelectAll()
{
    // Select all is ignored in insert and test mode.
    if (FDesignerMode != dmSelect) return;
    FDialogDesigner->SelectAll();
    UpdateActions();
}

// ---------------------------------------------------------------------------------------------------
// Modes

void TFrameAtelierDialog::SetDesignerCursor(TCursor Cursor)
{
    // crDefault unsets the panel's cursor so it inherits its parent's.
    if (Cursor == crDefault) FPanelDesigner->unsetCursor();
    else FPanelDesigner->setCursor(CursorOfIndex(Cursor));
    // The designer is also told, since it chooses cursors during its own mouse actions.
    FDialogDesigner->SetCursor(Cursor);
}

void TFrameAtelierDialog::SetDesignerMode(TDesignerMode Mode)
{
    // Setting the current mode again changes nothing.
    if (Mode == FDesignerMode) return;
    if (Mode == dmTest && FResourceItem) {
        // Refused before anything changes: the mode stays and the Design button shows it again.
        const QString refusal = TestWindowRefusal(*FResourceItem);
        if (!refusal.isEmpty()) {
            UpdateActions();
            throw Exception(refusal);
        }
    }
    // Leaving insert mode forgets the chosen control, clears the palette's selection and restores
    // the cursor; leaving test mode closes the test window.
    if (FDesignerMode == dmInsert) {
        FInsertControlIndex = -1;
        FCategoryButtonsControls->SetSelectedItem(nullptr);
        SetDesignerCursor(crDefault);
    } else if (FDesignerMode == dmTest)
        StopTest();
    FDesignerMode = Mode;
    switch (Mode) {
    // Triggering the select action runs its handler, which returns early from this method and
    // resets the mouse-mode look and multi-insert.
    case dmSelect: ActionMouseModeSelect->trigger(); break;
    case dmInsert:
        // Focus stays in the frame so its widget-with-children shortcuts, Escape among them, keep
        // working while inserting.
        setFocus();
        SetDesignerCursor(CursorService()->GetCursor(QStringLiteral("DLG_DESIGN_ADD"), crCross));
        break;
    case dmTest: StartTest(); break;
    }
    UpdateActions();
}

void TFrameAtelierDialog::SelectInsertControl(QAction* Action, bool Multi)
{
    // No insertion into a read-only dialog.
    if (!Action || FOutlined) return;
    // The mode is changed first, so leaving any earlier mode resets its state before the new
    // control's index and name are set.
    SetDesignerMode(dmInsert);
    TakeMouseModeLook(Action);
    FInsertControlIndex = Action->data().toInt();
    FInsertControlName = Action->text();
    // When the control was chosen from the menu, the palette is brought in line: the button is
    // selected, its category opened with the others collapsed through OnCategoryExpanded, and the
    // button scrolled into view.
    if (FCategoryButtonsControls->SelectedItem() != Action) {
        FCategoryButtonsControls->SetSelectedItem(Action);
        const int category = FCategoryButtonsControls->CategoryOf(Action);
        if (category >= 0 && FCategoryButtonsControls->Collapsed(category)) {
            FCategoryButtonsControls->SetCollapsed(category, false);
            FCategoryButtonsControls->OnCategoryExpanded(category);
        }
        FCategoryButtonsControls->ScrollIntoView(Action);
    }
    // Multi-insert keeps insert mode after a placement when Shift was held at the choice.
    FMultiInsert = Multi;
    UpdateActions();
}

void TFrameAtelierDialog::keyPressEvent(QKeyEvent* Event)
{
    // Escape always returns to select mode.
    if (Event->key() == Qt::Key_Escape) {
        SetDesignerMode(dmSelect);
        Event->accept();
        return;
    }
    // Return and Enter are swallowed on press and acted on at release.
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        Event->accept();
        return;
    }
    TCustomResourceItemEditor::keyPressEvent(Event);
}

void TFrameAtelierDialog::keyReleaseEvent(QKeyEvent* Event)
{
    // On release, Return or Enter moves to the dialog's property inspector.
    if ((Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) && FResourceItem) {
        if (IAtelierPropertyInspector* inspector = GetItemPropertyInspector(FResourceItem)) inspector->Activate();
        Event->accept();
        return;
    }
    TCustomResourceItemEditor::keyReleaseEvent(Event);
}

void TFrameAtelierDialog::mousePressEvent(QMouseEvent* Event)
{
    // A click anywhere in the frame takes the focus, so its shortcuts apply.
    setFocus(Qt::MouseFocusReason);
    TCustomResourceItemEditor::mousePressEvent(Event);
}

// ---------------------------------------------------------------------------------------------------
// Test mode

QString TestWindowRefusal(const TDialogResourceItem& Dialog)
{
    // A window's pixels are held whole while it is shown; past these a window is not made at all on some
    // systems, and where it is, its memory is the machine's.
    constexpr int64_t MaxSide = 8192;
    // 16,777,216 pixels: a 4096 x 4096 window passes exactly, while 8192 x 2049 is refused though
    // neither side exceeds 8192.
    constexpr int64_t MaxArea = 16 * 1024 * 1024;
    // Sizes are converted to pixels with the base units of the dialog's own font.
    const TDialogBaseUnits units = CalcDialogBaseUnits(DialogFormFont(Dialog));
    const int64_t width = DialogUnitsToPixelsX(Dialog.Width(), units);
    const int64_t height = DialogUnitsToPixelsY(Dialog.Height(), units);
    // An empty string means the test is allowed; the 64-bit product cannot overflow for any int
    // side.
    if (width <= MaxSide && height <= MaxSide && width * height <= MaxArea) return {};
    return QStringLiteral("The dialog is too large to try: %1 x %2 dialog units make a window of %3 x %4 pixels, and a test "
                          "window is at most %5 pixels a side and %6 pixels in all.")
        .arg(Dialog.Width())
        .arg(Dialog.Height())
        .arg(width)
        .arg(height)
        .arg(MaxSide)
        .arg(MaxArea);
}

void TFrameAtelierDialog::StartTest()
{
    // Any previous test window is closed first, so only one exists.
    StopTest();
    if (!FResourceItem) return;
    // The dialog is made from its template as saved, as the platform would make it.
    TMemoryStream stream;
    // The template is written out and read back into a separate item, so the test dialog is built
    // from the saved bytes and not from the item being edited.
    FResourceItem->SaveToStream(stream);
    stream.SetPosition(0);
    auto dialog = std::make_unique<TDialogResourceItem>();
    dialog->LoadFromStream(stream, stream.Size());

    // The main form owns the window when there is one, else this frame's top-level window.
    QWidget* owner = Components::ApplicationMainForm() ? Components::ApplicationMainForm() : window();
    auto* test = new TDialogTestWindow(owner);
    // Not deleted on close: StopTest hides it and schedules its deletion.
    test->setAttribute(Qt::WA_DeleteOnClose, false);
    test->OnClose = [this] { SetDesignerMode(dmSelect); };
    // The form's control pictures are passed when a form exists, null otherwise.
    BuildTestDialog(*test, *dialog, FResourceItem, FDialogForm ? FDialogForm->ControlPictures() : nullptr);
    FTestDialog = test;

    // A grey picture of the designer stands in while the dialog is tried.
    QImage picture = FPanelDesigner->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    DesaturateBitmap(picture, 255);
    FImageDesigner->setPixmap(QPixmap::fromImage(picture));
    // A fixed size keeps the layout from moving while the picture replaces the panel.
    FImageDesigner->setFixedSize(FPanelDesigner->size());
    FPanelDesigner->hide();
    FImageDesigner->show();
    test->show();
}

void TFrameAtelierDialog::StopTest()
{
    if (FTestDialog) {
        // The pointer is cleared before hiding, so any re-entry during the hide finds no test
        // running.
        QDialog* test = FTestDialog;
        FTestDialog = nullptr;
        test->hide();
        // Deleted later because StopTest can run from inside the window's own closeEvent or
        // reject, through OnClose.
        test->deleteLater();
    }
    // Runs whether or not a test was running, and undoes the fixed size StartTest set before the
    // panel is shown again.
    FImageDesigner->hide();
    FImageDesigner->clear();
    FImageDesigner->setMinimumSize(0, 0);
    FImageDesigner->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    FPanelDesigner->show();
}

// ---------------------------------------------------------------------------------------------------
// The factory

bool TDialogResourceItemEditorFactory::Handles(TCustomResourceItem* ResourceItem)
{
    // Only dialog resource items get this editor.
    return qobject_cast<TDialogResourceItem*>(ResourceItem) != nullptr;
}

// Each call makes a new editor frame with no parent.
IResourceItemEditorPtr TDialogResourceItemEditorFactory::CreateEditor() { return std::make_shared<TFrameAtelierDialog>(); }

void koAtelierDialog_Initialize() { TDialogResourceItemEditorFactory::ClassInfo()->Register(0); }

void koAtelierDialog_Finalize() { TDialogResourceItemEditorFactory::ClassInfo()->Unregister(); }
