// The form designer: turns a live form of real widgets into a design surface. The controls stay where
// they are; event filters on the form and on the application hand the mouse and keyboard input aimed at
// the designed area to the designer, which selects, moves, sizes, aligns, creates and deletes the form's
// components and reports every step through its events. Grab handles are small widgets on the form;
// drag frames and the rubber band are drawn on an overlay above it that the mouse passes through.
#pragma once

#include "designer/koDesignFormDesignerGeometry.h"
#include "platform/Exceptions.h"
#include "platform/Graphics.h"
#include "platform/Sets.h"
#include "platform/ShiftState.h"
#include "shell/koCursorService.h"

#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>
#include <QEvent>
#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class TIniFile;
class TStream;
class QPainter;
class QLabel;

enum TDesignerOption {
    doAllowMultiSelect,
    doSnapToGrid,
    doDisplayGrid,
    doShowComponents,
    doShowComponentCaptions,
    doLockedInverse,
    doProtectedInverse,
    doTransparentInverse,
    doAlwaysDisplaySingleDragImage
};
using TDesignerOptions = TSet<TDesignerOption>;
enum TDesignerChildrenMode { cmNone, cmNormal, cmAllLevel };
enum TDesignerDragDirectionElement { ddHorizontal, ddVertical };
using TDesignerDragDirection = TSet<TDesignerDragDirectionElement>;

// Hit codes of the designer's hit test: the client area, or parts a control keeps for itself.
enum : int { HTNOWHERE = 0, HTCLIENT = 1, HTCAPTION = 2, HTHSCROLL = 6, HTVSCROLL = 7, HTBORDER = 18 };

ATELIER_EXCEPTION_CLASS(EFormDesigner, Exception)

// Sent to a designed control under a press: a control that accepts it wants the mouse itself while it
// is designed (a tab bar that switches pages). Pos is in the control's coordinates.
class TDesignHitTestEvent : public QEvent {
public:
    explicit TDesignHitTestEvent(QPoint APos);
    static QEvent::Type EventType();
    QPoint Pos() const { return FPos; }

private:
    QPoint FPos;
};

class TRunTimeCustomFormDesigner;
class TRunTimeDesignerSelection;

// The component-editor base: a descendant offers verbs on the designer's context menu.
class TRunTimeComponentEditor {
public:
    TRunTimeComponentEditor(QObject* AComponent, TRunTimeCustomFormDesigner* ADesigner);
    virtual ~TRunTimeComponentEditor() = default;
    QObject* Component() const { return FComponent; }
    TRunTimeCustomFormDesigner* Designer() const { return FDesigner; }
    // Runs verb 0 when there is one.
    virtual void Edit();
    virtual void ExecuteVerb(int Index);
    virtual QString GetVerb(int Index);
    virtual int GetVerbCount();

private:
    QPointer<QObject> FComponent;
    TRunTimeCustomFormDesigner* FDesigner;
};
using TRunTimeComponentEditorClass =
    std::function<std::unique_ptr<TRunTimeComponentEditor>(QObject* AComponent, TRunTimeCustomFormDesigner* ADesigner)>;

// The square that shows a non-visual component on the form (only with doShowComponents): always
// 28 x 28, at the component's design position, which a move writes back; its caption, the component's
// name, sits centred under it.
class TRunTimeComponentCaption;
class TRunTimeComponentContainer : public QWidget {
    Q_OBJECT
public:
    TRunTimeComponentContainer(TRunTimeCustomFormDesigner* ADesigner, QWidget* Parent = nullptr);
    ~TRunTimeComponentContainer() override;
    QObject* Component() const { return FComponent; }
    void SetComponent(QObject* Value);
    TRunTimeCustomFormDesigner* Designer() const { return FDesigner; }
    void SetShowCaption(bool Value);
    TRunTimeComponentCaption* Caption() const { return FCaption; }
    // Puts the container at its component's design position (and its caption under it).
    void Place();
    // Changes of the z-order take the caption along.
    void BringToFront();
    void SendToBack();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void moveEvent(QMoveEvent* Event) override;
    void showEvent(QShowEvent* Event) override;
    void hideEvent(QHideEvent* Event) override;

private:
    TRunTimeCustomFormDesigner* FDesigner;
    QPointer<QObject> FComponent;
    QImage FGlyph;
    QPointer<TRunTimeComponentCaption> FCaption;
    bool FPlacing = false;
};

// The name label under a component container.
class TRunTimeComponentCaption : public QWidget {
    Q_OBJECT
public:
    explicit TRunTimeComponentCaption(TRunTimeComponentContainer* AContainer, QWidget* Parent = nullptr);
    TRunTimeComponentContainer* ContainerControl() const { return FContainerControl; }
    QString Text() const;
    void UpdatePosition();

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    QPointer<TRunTimeComponentContainer> FContainerControl;
};

// A class's glyph for its container: the program's bitmap named after the class, else none.
QImage GetClassGlyph(const QString& ClassName);
// Classes (by name, with their descendants) whose components never get a container.
void RegisterHiddenClasses(const QStringList& ClassNames);

// One grab handle of a selected control: a small widget on the designed form, painted by the designer.
class TRunTimeDesignerGrab : public QWidget {
    Q_OBJECT
public:
    TRunTimeDesignerGrab(TRunTimeDesignerSelection* AOwner, TRunTimeGrabPosition APosition, QWidget* AParent);
    TRunTimeGrabPosition Position() const { return FPosition; }
    // A hidden grab stays a widget that the mouse passes through and that paints nothing, so that a
    // press on it keeps its mouse until the release.
    bool Shown() const { return FShown; }
    void SetShown(bool Value);
    TRunTimeCustomFormDesigner* Designer() const;
    QWidget* FocusControl() const;
    void UpdatePosition(bool Multi);

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    TRunTimeDesignerSelection* FOwner;
    TRunTimeGrabPosition FPosition;
    bool FShown = false;
};

// The grabs of one selected component that has a control.
class TRunTimeDesignerSelection {
public:
    TRunTimeDesignerSelection(TRunTimeCustomFormDesigner* ADesigner, QObject* AComponent, QWidget* AControl);
    ~TRunTimeDesignerSelection();
    TRunTimeDesignerSelection(const TRunTimeDesignerSelection&) = delete;
    TRunTimeDesignerSelection& operator=(const TRunTimeDesignerSelection&) = delete;

    TRunTimeCustomFormDesigner* Designer() const { return FDesigner; }
    QObject* Component() const { return FComponent; }
    QWidget* Control() const { return FControl; }
    // gpTopLeft .. gpBottomRight at indexes 0..7; a grab the form already freed is null.
    TRunTimeDesignerGrab* Grab(int Index) const { return FGrabs[Index]; }

private:
    TRunTimeCustomFormDesigner* FDesigner;
    QPointer<QObject> FComponent;
    QPointer<QWidget> FControl;
    QPointer<TRunTimeDesignerGrab> FGrabs[8];
};

// The selected components, the most recently selected first.
class TDesignerSelectionList {
public:
    explicit TDesignerSelectionList(TRunTimeCustomFormDesigner* ADesigner);
    ~TDesignerSelectionList();

    int Count() const { return int(FList.size()); }
    bool Available() const { return !FList.isEmpty(); }
    QObject* GetItem(int Index) const;
    int IndexOf(QObject* AComponent) const;
    bool Visible() const { return FVisible; }
    void SetVisible(bool Value);

    void AddSelection(QObject* AComponent, bool Exclusive);
    void RemoveSelection(QObject* AComponent);
    void Clear();
    // Drops Gone, a component being freed, and those already freed; true when there were any.
    bool Purge(QObject* Gone);
    void ExcludeChildren();
    void ValidateSelection();
    void UpdateGrabs(bool Repaint);
    TRunTimeDesignerSelection* SelectionOf(QObject* AComponent) const;
    const std::vector<std::unique_ptr<TRunTimeDesignerSelection>>& Selections() const { return FSelections; }

private:
    void FreeSelection(QObject* AComponent);

    TRunTimeCustomFormDesigner* FDesigner;
    QList<QPointer<QObject>> FList;
    std::vector<std::unique_ptr<TRunTimeDesignerSelection>> FSelections;
    bool FVisible = false;
};

// Events. The first parameter is always the designer; reference parameters start with the designer's
// own answer, so an unassigned event changes nothing.
using TNotifyEvent = std::function<void(QObject* Sender)>;
using TDesignerSelectComponentEvent = std::function<void(QObject* Sender, QObject* AComponent, bool MultiSelect)>;
using TDesignerNotifyEvent = std::function<void(QObject* Sender, QObject* AComponent)>;
using TDesignerCanDoEvent = std::function<void(QObject* Sender, QObject* AComponent, bool& Allowed)>;
using TDesignerInitActionEvent = std::function<void(QObject* Sender, QObject* AComponent, QPoint MousePt,
                                                    TShiftState KeyShift, TDesignerMouseAction& Action)>;
using TDesignerMouseActionEvent = std::function<void(QObject* Sender, QObject* AComponent, TDesignerMouseAction Action,
                                                     const TRect& ARect, QPoint MousePt)>;
using TDesignerGetDragDirectionEvent = std::function<void(QObject* Sender, QObject* AComponent,
                                                          TDesignerMouseAction Action, TDesignerDragDirection& Direction)>;
using TDesignerSnapEvent = std::function<void(QObject* Sender, QObject* AComponent, const TRect& ARect,
                                              TRect& SnappedRect, TDesignerSnapPoints Snaps)>;
using TDesignerMoveLimitEvent = std::function<void(QObject* Sender, QObject* AComponent, TRect& LimitRect)>;
using TDesignerSizeLimitEvent =
    std::function<void(QObject* Sender, QObject* AComponent, QPoint& MinSize, QPoint& MaxSize)>;
using TDesignerMoveSizeComponentEvent =
    std::function<void(QObject* Sender, QObject* AComponent, int ALeft, int ATop, int AWidth, int AHeight)>;
using TDesignerMouseEvent = std::function<void(QObject* Sender, QObject* AComponent, TDesignerMouseAction Action,
                                               TShiftState Shift, QPoint Pt)>;
using TKeyEvent = std::function<void(QObject* Sender, int& Key, TShiftState Shift)>;
using TDesignerPopupMenuEvent = std::function<void(QObject* Sender, QObject* AComponent, QMenu*& APopupMenu)>;
using TDesignerGetComponentEditorClassEvent =
    std::function<void(QObject* Sender, QObject* AComponent, TRunTimeComponentEditorClass& AComponentEditorClass)>;
using TDesignerCursorEvent = std::function<void(QObject* Sender, TDesignerMouseAction MouseAction, TCursor& Cursor)>;
using TDesignerHitTestEvent = std::function<void(QObject* Sender, QWidget*& AControl, QPoint Pt, bool& Handled)>;
using TDesignerCustomDrawEvent = std::function<void(QObject* Sender, QPainter& ACanvas, QObject* AComponent,
                                                    TDesignerMouseAction Action, const TRect& ARect, bool& Handled)>;
using TDesignerCustomDrawHandleEvent =
    std::function<void(QObject* Sender, QPainter& ACanvas, QObject* AComponent, TDesignerMouseAction Action,
                       const TRect& ARect, TRunTimeGrabPosition APosition, bool MultiSelect, bool& Handled)>;
using TDesignerGetGrabSizeEvent =
    std::function<void(QObject* Sender, QObject* AComponent, TRunTimeGrabPosition APosition, int& GrabSize)>;
using TDesignerDisplayGridEvent = std::function<void(QObject* Sender, const QImage& GridBitMap)>;
using TDesignerComponentContainerNotifyEvent =
    std::function<void(QObject* Sender, QWidget* AControl, QObject* AComponent)>;

class TDesignerOverlay;
class TDesignerHintWindow;

class TRunTimeCustomFormDesigner : public QObject {
    Q_OBJECT

public:
    explicit TRunTimeCustomFormDesigner(QObject* AOwner = nullptr);
    ~TRunTimeCustomFormDesigner() override;

    // --- activation and state
    bool Active() const { return FActive; }
    void SetActive(bool Value);
    QWidget* ActiveForm() const { return FActiveForm; }
    void SetActiveForm(QWidget* Value);
    QWidget* ContainerWindow() const { return FContainerWindow; }
    void SetContainerWindow(QWidget* Value);
    // ContainerWindow when set, else ActiveForm; nullptr while it is being destroyed.
    QWidget* Root() const;
    bool Focused() const { return FFocused; }
    void SetFocused(bool Value);
    QObject* ActiveComponent() const;
    void Refresh();
    void Modified();
    void BeginUpdate();
    void EndUpdate();
    void Suspend();
    void Resume();
    bool Busy() const { return FBusyCount > 0; }

    // --- properties
    int GrabSize() const { return FGrabSize; }
    void SetGrabSize(int Value);
    TColor GrabBorderColor() const { return FGrabBorderColor; }
    void SetGrabBorderColor(TColor Value);
    TColor GrabColor() const { return FGrabColor; }
    void SetGrabColor(TColor Value);
    TColor GrabLockedBorderColor() const { return FGrabLockedBorderColor; }
    void SetGrabLockedBorderColor(TColor Value);
    TColor GrabLockedColor() const { return FGrabLockedColor; }
    void SetGrabLockedColor(TColor Value);
    TColor SelectedColor() const { return FSelectedColor; }
    void SetSelectedColor(TColor Value);
    TColor SelectedHighlightColor() const { return FSelectedHighlightColor; }
    void SetSelectedHighlightColor(TColor Value);
    int GridSizeX() const { return FGridSizeX; }
    void SetGridSizeX(int Value);
    int GridSizeY() const { return FGridSizeY; }
    void SetGridSizeY(int Value);
    TColor DesignerColor() const { return FDesignerColor; }
    void SetDesignerColor(TColor Value);
    TColor GridColor() const { return FGridColor; }
    void SetGridColor(TColor Value);
    TDesignerOptions Options() const { return FOptions; }
    void SetOptions(TDesignerOptions Value);
    TDesignerChildrenMode LockChildren() const { return FLockChildren; }
    void SetLockChildren(TDesignerChildrenMode Value);
    TDesignerChildrenMode ProtectChildren() const { return FProtectChildren; }
    void SetProtectChildren(TDesignerChildrenMode Value);
    TDesignerChildrenMode TransparentChildren() const { return FTransparentChildren; }
    void SetTransparentChildren(TDesignerChildrenMode Value);
    QMenu* PopupMenu() const { return FPopupMenu; }
    void SetPopupMenu(QMenu* Value) { FPopupMenu = Value; }
    TCursor Cursor() const { return FCursor; }
    void SetCursor(TCursor Value) { FCursor = Value; }
    TDesignerMouseAction Action() const { return FAction; }
    // The context menu last built (tests look at it instead of a shown menu).
    QMenu* LocalPopupMenu() const { return FLocalPopupMenu.get(); }
    // Shows the context menu at a screen point; tests replace it so no menu runs modally.
    std::function<void(QMenu* Menu, QPoint ScreenPt)> MenuPresenter;

    // --- selection and component states
    void SelectComponent(QObject* AComponent, bool Exclusive);
    void DeselectComponent(QObject* AComponent);
    void SelectAll();
    void NoSelection();
    void GetSelections(QList<QObject*>& AComponentList);
    void SetSelections(const QList<QObject*>& AComponentList);
    bool MultiSelection() { return GetSelectionCount() > 1; }
    bool InSelection(QObject* AComponent);
    QRect BoundsRect(QObject* AComponent);
    bool IsLockedComponent(QObject* AComponent);
    bool IsProtectedComponent(QObject* AComponent);
    bool IsTransparentComponent(QObject* AComponent);
    void LockComponent(QObject* AComponent);
    void UnlockComponent(QObject* AComponent);
    void ProtectComponent(QObject* AComponent);
    void UnprotectComponent(QObject* AComponent);
    void TransparentComponent(QObject* AComponent);
    void UntransparentComponent(QObject* AComponent);

    // --- grid, alignment, order, creation, deletion
    void AlignToGrid(QObject* AComponent);
    void AlignSelection(TDesignerAlignHorzMode Hor, TDesignerAlignVertMode Ver, QObject* HAlignTo = nullptr,
                        QObject* VAlignTo = nullptr);
    void SizeSelection(TDesignerSizeMode WidthMode, int AWidth, TDesignerSizeMode HeightMode, int AHeight);
    void BringToFront();
    void SendToBack();
    // A new component made by the factory, placed at a screen point. ClassName names the class for the
    // new name ("TButton" gives Button1).
    using TComponentFactory = std::function<QObject*(QObject* AOwner)>;
    QObject* CreateComponent(const QString& ClassName, const TComponentFactory& Factory, QObject* AParent, int ALeft,
                             int ATop, int AWidth, int AHeight);
    QString UniqueName(const QString& BaseName);
    void DeleteSelection();
    void ShowHint(int OffsetX, int OffsetY, const QString& Hint);
    void HideHint();
    // The grid tile (built on first use).
    QImage GetGridBitmap();

    // --- clipboard, form streams and layout files
    // The selection as text blocks on the clipboard (a selected control's selected children go with it).
    void CopySelection();
    void CutSelection();
    // The clipboard's blocks as new components in the selected container (or the form), with free names.
    void PasteSelection();
    void SaveToStream(TStream& Stream, bool SaveAsText);
    // Reads a form stream (text or binary) into the form; with Exclusive the form's components go
    // first. The whole input is read and checked before the form changes, so a bad stream leaves it.
    void LoadFromStream(TStream& Stream, bool Exclusive);
    void SaveToDFM(const QString& FileName, bool SaveAsText);
    void LoadFromDFM(const QString& FileName, bool Exclusive);
    QString AsText();
    void SetAsText(const QString& Value);
    // The INI layout: a section per component with its class, parent and bounds.
    void SaveToFile(const QString& FileName);
    void LoadFromFile(const QString& FileName, bool Exclusive);
    // Names a component: Name (or its own) when no other component of the form has it, else a free
    // name from its class; the components it owns keep theirs where free.
    void SetComponentName(QObject* Component, const QString& Name);

    // --- mouse and keyboard actions (points are screen points)
    bool MouseDown(QWidget* Control, TMouseButton Button, int HitCode, QPoint Pt, TShiftState Shift);
    bool MouseMove(QWidget* Control, TShiftState Shift, int HitCode, QPoint Pt);
    bool MouseUp(QWidget* Control, TMouseButton Button, int HitCode, QPoint Pt, TShiftState Shift);
    bool MouseDblClick(QWidget* Control, TShiftState Shift, int HitCode, QPoint Pt);
    int KeyDown(QWidget* Control, int Key, TShiftState Shift);
    int KeyUp(QWidget* Control, int Key, TShiftState Shift);
    QWidget* HitTest(QPoint Pt);
    void CancelAction();
    void ResetAction();

    // --- component containers and editors (shown only with doShowComponents)
    bool IsHiddenClass(QObject* Component);
    // Makes a container for a component (nullptr: none); the default makes a TRunTimeComponentContainer.
    using TContainerClass = std::function<QWidget*(TRunTimeCustomFormDesigner* Designer)>;
    TContainerClass GetContainerClass(QObject* Component);
    QWidget* CreateComponentContainer(QObject* Component);
    void UpdateComponentContainers(bool Show, bool Recreate);
    void FreeComponentContainers();
    bool IsContainerControl(QWidget* Control) const;
    TRunTimeComponentEditorClass GetComponentEditorClass(QObject*& Component);

    // The control rectangle of Control in the client coordinates of Parent (Root when nullptr).
    virtual void GetComponentRect(QWidget* Control, QWidget* Parent, TRect& Rect, bool Flag);
    // The cursor the designer shows, through OnGetCursor.
    TCursor GetCursor(TCursor Cursor);
    QObject* ComponentOf(QObject* C);
    QWidget* ControlOf(QObject* C, bool Create = false);
    bool CanSelect(QObject* AComponent);
    bool CanMove(QObject* AComponent);
    bool CanSize(QObject* AComponent);
    bool CanDelete(QObject* AComponent);
    void DoSelectComponent(QObject* Component, bool Exclusive);
    void DoDeselectComponent(QObject* Component);
    void SetComponentDesigning(QObject* Component, bool Designing);
    void SelectFirst();
    void TakeFocus();
    void UpdateDesign();
    bool ValidateComponent(QObject* Component);
    // The overlay on which drag frames and the band show (while designing).
    QWidget* Overlay() const;
    TRect ActionRect() const { return FActionRect; }
    int ActionCount() const { return FActionCount; }

    // The part of a widget a press hit: the client area, or a scroll bar of a component.
    virtual int HitCodeAt(QWidget* Receiver, QPoint ScreenPt);

    // --- the 42 events
    TNotifyEvent OnActivate, OnDeactivate;
    TDesignerSelectComponentEvent OnSelectComponent;
    TDesignerNotifyEvent OnDeselectComponent;
    TDesignerCanDoEvent OnCanSelect, OnCanMove, OnCanSize, OnCanDelete, OnValidateComponent;
    TDesignerInitActionEvent OnInitAction;
    TDesignerMouseActionEvent OnStartAction, OnAction, OnEndAction;
    TDesignerGetDragDirectionEvent OnGetDragDirection;
    TDesignerSnapEvent OnSnap;
    TDesignerMoveLimitEvent OnLimitMove;
    TDesignerSizeLimitEvent OnLimitSize;
    TDesignerMoveSizeComponentEvent OnMoveSizeComponent;
    TDesignerMouseEvent OnMouseMove, OnMouseDblClick;
    // OnKeyDown gets the keys the designer does not take, and Delete before the designer deletes the
    // selection: a handler that sets Key to 0 deletes in its own way.
    TKeyEvent OnKeyDown, OnKeyUp;
    // An arrow key's move or size step that a locked control of the selection did not take.
    TDesignerNotifyEvent OnLockedKeyStep;
    TDesignerPopupMenuEvent OnPopupMenu;
    TDesignerGetComponentEditorClassEvent OnGetComponentEditorClass;
    TDesignerCursorEvent OnGetCursor;
    TDesignerHitTestEvent OnHitTest;
    TDesignerCustomDrawEvent OnDrawSelectArea, OnDrawDragRect;
    TDesignerCustomDrawHandleEvent OnDrawHandle;
    TDesignerGetGrabSizeEvent OnGetGrabSize;
    TDesignerDisplayGridEvent OnDisplayGrid;
    TDesignerNotifyEvent OnCreateComponent;
    TNotifyEvent OnDeleteComponent, OnReset, OnDesignerModified;
    std::function<void(QObject* Sender, QObject* AComponent, TIniFile& IniFile)> OnLoadComponent, OnSaveComponent;
    // A form stream being read reports an error; Handled starts true (the value is skipped).
    std::function<void(QObject* Reader, const QString& Message, bool& Handled)> OnReadError;

protected:
    // The selection slots; the base has no selection.
    virtual void UpdateGrabs(bool Repaint);
    virtual void ClearSelection();
    virtual void SetSelectionVisible(bool Value);
    virtual void ValidateSelection(TDesignerMouseAction Action);
    virtual void ExcludeChildren();
    void ShowTabSheet(QObject* Component);
    virtual int GetSelectionCount();
    virtual QObject* GetSelection(int Index);
    virtual int IndexOfSelection(QObject* Component);
    virtual bool HasSelectedParent(QWidget* Control);
    virtual bool IsGrab(QWidget* Control);
    virtual TRunTimeGrabPosition GetGrabPosition(QPoint Pt, QWidget*& Control);
    virtual void AddSelection(QObject* Component, bool Exclusive);
    virtual void RemoveSelection(QObject* Component);
    virtual void DoGetComponentContainerClass(QObject* Component, TContainerClass& ContainerClass);
    virtual void DoCreateComponentContainer(QWidget* Control, QObject* Component);
    virtual void DoDestroyComponentContainer(QWidget* Control, QObject* Component);
    void GetCaptionOwner(QWidget*& Control);
    void DoMoveSizeComponent(QObject* Component);
    virtual void DrawGrab(TRunTimeDesignerGrab* Grab, QPainter& Canvas);
    // Drops Gone (a selected component being freed) and those already freed; true when there were any.
    virtual bool PurgeSelection(QObject* Gone);

    friend class TRunTimeDesignerGrab;
    friend class TDesignerSelectionList;
    friend class TDesignerFormFilter;
    friend class TDesignerApplicationFilter;
    friend class TDesignerOverlay;

private:
    // Moves or sizes the selected controls that are not locked by one arrow key's step.
    void KeyStepSelection(int Key, TDesignerMouseAction Action);
    // activation and routing
    void HookApplication();
    void UnhookApplication();
    void ReleaseForm();
    void Notification(QObject* AComponent);
    void FormDestroyed(QObject* Object);
    void ComponentDestroyed(QObject* Object);
    QList<QWidget*> ChildControls(QWidget* Parent);
    void WatchComponent(QObject* AComponent);
    void UnwatchComponent(QObject* AComponent);
    bool FormEvent(QEvent* Event);
    bool ApplicationEvent(QObject* Receiver, QEvent* Event);
    bool DispatchDesignMessage(QWidget* Control, QWidget* Receiver, QEvent* Event);
    QWidget* FindControlOfWindow(QWidget* Receiver);
    bool IsDesignerObject(QObject* Object) const;
    // A component of the form: owned by it, or by one of its components.
    bool IsFormComponent(QObject* Object) const;
    bool IsOwnedByDesigner(QObject* Object) const;
    bool ContainsControl(QWidget* Parent, QWidget* Control) const;
    bool BeingDestroyed(QObject* Object) const;
    void SetScreenCursor(TCursor Cursor);
    void KeepFocusOut(QWidget* Control, bool Designing);
    void InvalidateGrid();
    void PaintGrid(QPainter& Painter, const QRect& Area);
    void EnsureOverlay();
    void UpdateOverlay();
    bool InList(const QList<QPointer<QObject>>& List, TDesignerChildrenMode Mode, QObject* C);
    bool SnapRect(QWidget* Control, const TRect& Rect, TRect& SnappedRect, TDesignerSnapPoints Snaps);
    QPoint MapToScreen(QWidget* Control, QPoint Pt) const;

    // form streams
    QByteArray WriteForm();
    void ReadForm(const QByteArray& Binary, bool Exclusive);
    // Lets the form go (selection, containers, states; its components with Exclusive), runs Read, and
    // brings the form back into the design state whatever happens.
    void LoadInto(bool Exclusive, bool ClearContainerWindow, const std::function<void()>& Read);
    void EmptyForm();
    void AdoptComponent(QObject* Component);

    // actions
    TDesignerMouseAction InitAction(QPoint Pt, TShiftState Shift, QWidget*& Control);
    bool StartMoveSize(QWidget* Control, TDesignerMouseAction A, int HitCode, QPoint Pt);
    void MoveSizeStep(QPoint Pt);
    void EndMoveSize(QPoint Pt);
    bool StartSelecting(QWidget* Control, TDesignerMouseAction A, int HitCode, QPoint Pt);
    void SelectingStep(QPoint Pt);
    void EndSelecting(QPoint Pt);
    void DrawDragRects();
    // Shows or takes away the band on the overlay.
    void DrawSelectArea(bool Show);
    bool DesignHitTest(QWidget* Control, QPoint Pt);
    void VerbClick(QAction* Entry);
    QObject* FindNextComponent(QWidget* Control, bool Forward);
    QObject* FindNeighbour(QWidget* Control, int Key);
    void LimitMoveRect(QObject* Component, TRect& R);
    void LimitSizeRect(QObject* Component, TRect& R);
    TRect ScreenRect(QWidget* Control, const TRect& R) const;
    TRect BoundsOf(QWidget* Control) const;
    void SetBoundsRect(QWidget* Control, const TRect& R);
    void PaintOverlay(QPainter& Painter);

    QPointer<QWidget> FActiveForm;
    QPointer<QWidget> FContainerWindow;
    // what the free notifications compare with (a freed object is no longer itself)
    QObject* FActiveFormId = nullptr;
    QObject* FContainerWindowId = nullptr;
    bool FActive = false;
    bool FFocused = false;
    bool FDestroying = false;
    std::unique_ptr<QObject> FFormFilter;
    std::unique_ptr<QObject> FApplicationFilter;
    bool FApplicationMessageHooked = false;
    QPointer<TDesignerHintWindow> FHintWindow;
    QImage FGridBrush;
    QPointer<QObject> FMenuComponent;
    int FGridSizeX = 8;
    int FGridSizeY = 8;
    TColor FDesignerColor{0xFF00000F}; // clBtnFace
    TColor FGridColor{0xFF000012};     // clBtnText
    int FGrabSize = 5;
    TColor FGrabBorderColor = clBlack;
    TColor FGrabColor = clBlack;
    TColor FGrabLockedBorderColor = clBlack;
    TColor FGrabLockedColor{0x808080};
    TColor FSelectedColor{0x808080};
    TColor FSelectedHighlightColor{0x808080};
    std::unique_ptr<QMenu> FLocalPopupMenu;
    QPointer<QMenu> FPopupMenu;
    QList<QPointer<QObject>> FLockedComponents, FProtectedComponents, FTransparentComponents;
    TDesignerChildrenMode FLockChildren = cmNone, FProtectChildren = cmNone, FTransparentChildren = cmNone;
    TDesignerMouseAction FAction = maNone;
    QPoint FActionStartPoint;
    TRect FActionRect;
    bool FDragging = false;
    QPointer<QWidget> FActionControl;
    int FActionCount = 0;
    TRunTimeGrabPosition FSelectionHandle = gpNone;
    TDesignerOptions FOptions{doAllowMultiSelect, doDisplayGrid, doAlwaysDisplaySingleDragImage};
    int FUpdateCount = 0;
    int FBusyCount = 0;
    QList<QPointer<QWidget>> FContainerControls;
    QList<QPointer<QObject>> FContainerComponents;
    std::unique_ptr<TRunTimeComponentEditor> FComponentEditor;
    TCursor FCursor = crDefault;
    QPointer<TDesignerOverlay> FOverlay;
    // what the overlay shows: the band, or the drag frames in overlay coordinates
    bool FBandShown = false;
    std::vector<std::pair<QPointer<QWidget>, TRect>> FDragFrames;
    // widgets whose focus policy the design state took away, with the policy to give back
    QList<QPair<QPointer<QWidget>, Qt::FocusPolicy>> FSavedFocus;
    bool FFormAutoFill = false;
    Qt::FocusPolicy FFormFocusPolicy = Qt::NoFocus;
    const QMetaObject* FFormClass = nullptr;
    QList<QPointer<QObject>> FWatched;
    QPoint FLastMousePos;
    // The last mouse input seen, so that one Qt passes on to a parent is taken once.
    struct TInputStamp {
        QEvent::Type Type = QEvent::None;
        quint64 Timestamp = 0;
        QPoint Pos;
        Qt::MouseButton Button = Qt::NoButton;
        bool operator==(const TInputStamp&) const = default;
    };
    TInputStamp FLastMouse;
    bool FLastMouseHandled = false;
    // Above 0 while the designer hands an event on itself.
    int FPassing = 0;
};

// The designer with its selection of grabs and the container events.
class TRunTimeFormDesigner : public TRunTimeCustomFormDesigner {
    Q_OBJECT
public:
    explicit TRunTimeFormDesigner(QObject* AOwner = nullptr);
    ~TRunTimeFormDesigner() override;
    TDesignerSelectionList* Selections() const { return FSelections.get(); }

    std::function<void(QObject* Sender, QObject* AComponent, TContainerClass& AContainerClass)> OnGetComponentContainerClass;
    TDesignerComponentContainerNotifyEvent OnCreateComponentContainer, OnDestroyComponentContainer;

protected:
    void UpdateGrabs(bool Repaint) override;
    void ClearSelection() override;
    void SetSelectionVisible(bool Value) override;
    void ValidateSelection(TDesignerMouseAction Action) override;
    void ExcludeChildren() override;
    int GetSelectionCount() override;
    QObject* GetSelection(int Index) override;
    int IndexOfSelection(QObject* Component) override;
    bool HasSelectedParent(QWidget* Control) override;
    bool IsGrab(QWidget* Control) override;
    TRunTimeGrabPosition GetGrabPosition(QPoint Pt, QWidget*& Control) override;
    void AddSelection(QObject* Component, bool Exclusive) override;
    void RemoveSelection(QObject* Component) override;
    void DoGetComponentContainerClass(QObject* Component, TContainerClass& ContainerClass) override;
    void DoCreateComponentContainer(QWidget* Control, QObject* Component) override;
    void DoDestroyComponentContainer(QWidget* Control, QObject* Component) override;
    void DrawGrab(TRunTimeDesignerGrab* Grab, QPainter& Canvas) override;
    bool PurgeSelection(QObject* Gone) override;

private:
    std::unique_ptr<TDesignerSelectionList> FSelections;
};

// The cursor of a grab by its position.
TCursor GrabPositionToCursor(TRunTimeGrabPosition Position);

// The object as a control; nullptr for a non-visual component.
inline QWidget* ControlWidget(QObject* Object)
{
    return Object && Object->isWidgetType() ? static_cast<QWidget*>(Object) : nullptr;
}

// Suspend and Resume of a designer around a scope.
class TDesignerSuspendGuard {
public:
    explicit TDesignerSuspendGuard(TRunTimeCustomFormDesigner* ADesigner) : FDesigner(ADesigner) { FDesigner->Suspend(); }
    ~TDesignerSuspendGuard() { FDesigner->Resume(); }
    TDesignerSuspendGuard(const TDesignerSuspendGuard&) = delete;
    TDesignerSuspendGuard& operator=(const TDesignerSuspendGuard&) = delete;

private:
    TRunTimeCustomFormDesigner* FDesigner;
};
