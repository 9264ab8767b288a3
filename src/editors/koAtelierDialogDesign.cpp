// The dialog editor's half that turns the dialog into widgets and the designer's pixel changes back
// into dialog units.
#include "koAtelierDialog.h"

#include "designer/Components.h"
#include "editors/DialogOutlines.h"
#include "editors/koAtelierDialogClipboard.h"
#include "editors/koDialogControlFactory.h"
#include "editors/koDialogForm.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemMenu.h"
#include "model/koResourcesModule.h"
#include "platform/Format.h"
#include "platform/UpdateGuard.h"
#include "shell/CategoryButtons.h"
#include "shell/koScrollBox.h"
#include "views/AtelierFrameObjectInspector.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QHash>
#include <QMenu>
#include <QMenuBar>
#include <QSet>

#include <algorithm>

const char* const SMoveResize = "Move/Resize";
const char* const SDialogRename = "rename";
const char* const SDeleteControl = "Delete %s";
const char* const SAddControl = "Add %s";
const char* const SReadOnlyDialog =
    "This dialog holds %d controls, more than the %d the dialog editor designs (calendars, rich edits, list and "
    "tree views count as several): it is shown read-only, its controls as outlines. Its data is kept unchanged.";

namespace {

constexpr uint32_t WsGroup = 0x00020000;

TMenuResourceItem* DialogMenu(TDialogResourceItem* Dialog, TCustomResourceModule* Module)
{
    if (!Dialog || !Module || !Dialog->Menu()) return nullptr;
    const TResourceIdent name = Dialog->Menu()->IdentifierValue();
    if (name.isEmpty()) return nullptr;
    return qobject_cast<TMenuResourceItem*>(Module->Find(TResourceIdent::FromOrdinal(RT_MENU), name));
}

} // namespace

void TFrameAtelierDialog::FreeDesignerControls()
{
    if (!FDialogForm) return;
    FDialogDesigner->NoSelection();
    for (TDialogDesignerControl* control : DesignerControls()) DiscardDesignerControl(control);
}

void TFrameAtelierDialog::DiscardDesignerControl(TDialogDesignerControl* Control)
{
    // A press that moved the focus out of the pane (whose commit rebuilt the form) may still be on its
    // way to this control: it leaves the designer now and is deleted once the event is handled.
    FDialogDesigner->SetComponentDesigning(Control, false);
    Components::RemoveComponent(FDialogForm, Control);
    Control->SetItem(nullptr);
    Control->hide();
    Control->deleteLater();
}

void TFrameAtelierDialog::ApplyDialogStyle()
{
    if (FDialogForm) FDialogForm->ApplyDialogStyle();
}

void TFrameAtelierDialog::LoadDialogMenu()
{
    QMenuBar* bar = FDialogForm->MenuBar();
    bar->hide();
    bar->clear();
    if (TMenuResourceItem* menu = DialogMenu(FResourceItem, FResourceItem->Module())) {
        FillDialogMenuBar(bar, menu);
        bar->setGeometry(0, 0, FDialogForm->width(), bar->sizeHint().height());
        bar->show();
    }
}

void TFrameAtelierDialog::SaveSelection()
{
    FSaveSelection.clear();
    QList<QObject*> selection;
    FDialogDesigner->GetSelections(selection);
    for (QObject* c : selection)
        if (auto* control = qobject_cast<TDialogDesignerControl*>(c); control && control->Item()) FSaveSelection << control->Item();
}

void TFrameAtelierDialog::RestoreSelection()
{
    FDialogDesigner->NoSelection();
    bool selected = false;
    for (TDialogResourceItemControl* item : FSaveSelection)
        if (TDialogDesignerControl* control = DesignerControlOf(item)) {
            FDialogDesigner->SelectComponent(control, false);
            selected = true;
        }
    // No control is the dialog itself, as a click on its area shows it: the pane is not left empty
    // after a deletion or an undo.
    if (!selected) DesignerSelectComponent(nullptr, false);
}

void TFrameAtelierDialog::UpdateScrollRange()
{
    if (!FDialogForm) return;
    // A hidden form hears of its new size only when shown: the frame is made to follow it now, or the
    // surface would keep the frame's old size and cut a wide dialog.
    FDialogForm->Frame()->FollowForm();
    const QRect bounds = FDialogForm->Frame()->geometry();
    FDesignSurface->resize(std::max(bounds.right() + 1 + 8, 1), std::max(bounds.bottom() + 1 + 8, 1));
}

void TFrameAtelierDialog::SetOutlined(bool Value)
{
    FOutlined = Value;
    if (Value) {
        SetDesignerMode(dmSelect);
        FDialogDesigner->NoSelection();
        FDialogDesigner->SetActive(false);
        if (!FOutlines) FOutlines = new TDialogOutlines(FResourceItem, FDialogForm);
        FOutlines->show();
        FReadOnlyNote->setText(Format(QString::fromLatin1(SReadOnlyDialog),
                                      {FResourceItem->Items()->Count(), MaxDesignedControls}));
    } else {
        if (FOutlines) FOutlines->hide();
        if (FDialogForm) FDialogDesigner->SetActive(true);
    }
    FReadOnlyNote->setVisible(Value);
    ShowPaneReadOnly(Value);
    FCategoryButtonsControls->setEnabled(!Value);
    FPopupMenuControls->setEnabled(!Value);
}

void TFrameAtelierDialog::ShowPaneReadOnly(bool Value)
{
    // The Properties pane edits the item directly: a dialog shown read-only takes nothing typed there either.
    if (auto* pane = dynamic_cast<TFramePropertyInspector*>(GetItemPropertyInspector(Value ? FResourceItem : nullptr)))
        pane->SetReadOnlyItem(Value ? FResourceItem : nullptr, Value ? FReadOnlyNote->text() : QString());
}

void TFrameAtelierDialog::LoadDialog(bool UseSavedSelection)
{
    if (!FResourceItem) return;
    ++FLockUpdate;
    TFinally unlock([this] { --FLockUpdate; });
    TDesignerSuspendGuard suspended(FDialogDesigner.get());

    if (FResourceItem->Items()->Count() == 0) {
        TDesignerOptions options = FDialogDesigner->Options();
        options.Exclude(doLockedInverse);
        FDialogDesigner->SetOptions(options);
    }
    if (!FDialogForm) {
        FDialogForm = new TDialogForm(FResourceItem, FDesignSurface);
        FDialogForm->Frame()->move(8, 8);
        FDialogForm->Frame()->OnCaptionPressed = [this] {
            if (FDesignerMode == dmSelect) FDialogDesigner->SelectComponent(nullptr, true);
        };
        // The menu bar is not designed: pressed, it works as a menu.
        Components::InsertComponent(FDialogForm, FDialogForm->MenuBar());
        FDialogDesigner->SetActiveForm(FDialogForm);
        FDialogDesigner->ProtectComponent(FDialogForm->MenuBar());
        FDialogDesigner->SetActive(true);
    }
    SetOutlined(!Designable(FResourceItem));
    setUpdatesEnabled(false);
    TFinally redraw([this] {
        setUpdatesEnabled(true);
        if (FDialogForm) FDialogForm->Invalidate();
    });
    if (!UseSavedSelection) SaveSelection();
    FDialogDesigner->NoSelection();
    // A control of the dialog keeps its designer control, made again from the item in place: the form
    // follows a change while an event may be on its way to one of them. Only those of controls that
    // left the dialog go.
    TResourceDialogItems* items = FResourceItem->Items();
    QSet<TDialogResourceItemControl*> present;
    for (int i = 0; i < items->Count(); ++i) present.insert(items->Items(i));
    QHash<TDialogResourceItemControl*, TDialogDesignerControl*> kept;
    for (TDialogDesignerControl* control : DesignerControls()) {
        if (!FOutlined && control->Item() && present.contains(control->Item()) && !kept.contains(control->Item()))
            kept.insert(control->Item(), control);
        else
            DiscardDesignerControl(control);
    }

    ApplyDialogStyle();
    FDLU = CalcDialogBaseUnits(FDialogForm->font());
    FDialogDesigner->SetGridSizeX(x(4));
    FDialogDesigner->SetGridSizeY(y(4));
    LoadDialogMenu();
    FMenuOffset = FDialogForm->MenuBar()->isVisible() ? FDialogForm->MenuBar()->height() : 0;
    FDialogForm->resize(x(FResourceItem->Width()), y(FResourceItem->Height()) + FMenuOffset);
    FDialogForm->MenuBar()->resize(FDialogForm->width(), FDialogForm->MenuBar()->height());
    UpdateScrollRange();

    if (FOutlined) {
        FOutlines->setGeometry(FDialogForm->rect());
        FOutlines->SetPlacement(FDLU, FMenuOffset);
        FOutlines->raise();
        FDialogForm->MenuBar()->raise();
        return;
    }
    for (int i = 0; i < items->Count(); ++i) {
        TDialogResourceItemControl* item = items->Items(i);
        TDialogDesignerControl* control = kept.value(item);
        if (!control) {
            control = new TDialogDesignerControl(FDialogForm);
            control->hide();
            control->SetItem(item);
        }
        control->setGeometry(DialogControlRect(*item, FDLU, FMenuOffset));
        // Each control goes to the bottom, so the first control of the dialog is the topmost.
        control->lower();
        control->CreateHandle();
        // Owned in the dialog's order.
        Components::InsertComponent(FDialogForm, control);
        FDialogDesigner->SetComponentDesigning(control, true);
        control->show();
    }
    FDialogForm->MenuBar()->raise();
    if (QWidget* overlay = FDialogDesigner->Overlay()) overlay->raise();
    RestoreSelection();
}

// ---------------------------------------------------------------------------------------------------
// Designer handlers

QObject* TFrameAtelierDialog::InspectorTarget(QObject* AComponent) const
{
    if (!AComponent || AComponent == FDialogForm.data()) return FResourceItem;
    if (auto* control = qobject_cast<TDialogDesignerControl*>(AComponent)) return control->Item();
    return nullptr;
}

void TFrameAtelierDialog::DesignerSelectComponent(QObject* AComponent, bool MultiSelect)
{
    if (FLockInspection || !FDialogDesigner->Active() || !FResourceItem) return;
    QObject* target = InspectorTarget(AComponent);
    if (!target) return;
    if (IAtelierPropertyInspector* inspector = GetItemPropertyInspector(FResourceItem)) {
        inspector->SetResourceItem(FResourceItem);
        inspector->AddInstance(target, !MultiSelect);
    }
    // The designer changes its selection after telling.
    UpdateActionsLater();
}

void TFrameAtelierDialog::DesignerDeselectComponent(QObject* AComponent)
{
    if (FLockInspection || !FResourceItem) return;
    if (QObject* target = InspectorTarget(AComponent))
        if (IAtelierPropertyInspector* inspector = GetItemPropertyInspector(FResourceItem)) inspector->RemoveInstance(target);
    UpdateActionsLater();
}

void TFrameAtelierDialog::DesignerMoveSizeComponent(QObject* AComponent, int ALeft, int ATop, int AWidth, int AHeight)
{
    if (FMoving || !FResourceItem || !FDialogForm) return;
    FMoving = true;
    TFinally done([this] { FMoving = false; });
    if (FCurrentAction == maNone) {
        FCurrentAction = maSizing;
        FLastUndoAction = maNone;
    }
    if (!AComponent || AComponent == FDialogForm.data()) {
        const int W = std::max(SteppedDialogUnits(FResourceItem->Width(), x(FResourceItem->Width()), AWidth, xInv(AWidth)), 0);
        const int H = std::max(SteppedDialogUnits(FResourceItem->Height(), y(FResourceItem->Height()), AHeight - FMenuOffset,
                                                  yInv(AHeight - FMenuOffset)),
                               0);
        FDialogForm->resize(x(W), y(H) + FMenuOffset);
        const int clientWidth = xInv(FDialogForm->width());
        const int clientHeight = yInv(FDialogForm->height() - FMenuOffset);
        if (clientWidth == FResourceItem->Width() && clientHeight == FResourceItem->Height()) return;
        RunBatch(QString::fromLatin1(SMoveResize), [&] {
            FResourceItem->SetWidth(uint16_t(clientWidth));
            FResourceItem->SetHeight(uint16_t(clientHeight));
        });
        FDialogForm->MenuBar()->resize(FDialogForm->width(), FDialogForm->MenuBar()->height());
        UpdateScrollRange();
        return;
    }
    auto* control = qobject_cast<TDialogDesignerControl*>(AComponent);
    TDialogResourceItemControl* item = control ? control->Item() : nullptr;
    if (!item) return;
    // A pixel step moves or sizes by a unit at least, so that its reverse comes back where it started.
    const int left = int16_t(item->Left()), top = int16_t(item->Top());
    const int L = SteppedDialogUnits(left, x(left), ALeft, xInv(ALeft));
    const int T = SteppedDialogUnits(top, y(top) + FMenuOffset, ATop, yInv(ATop - FMenuOffset));
    const int W = std::max(SteppedDialogUnits(item->Width(), x(item->Width()), AWidth, xInv(AWidth)), 0);
    const int H = std::max(SteppedDialogUnits(item->Height(), y(item->Height()), AHeight, yInv(AHeight)), 0);
    if (L == left && T == top && W == item->Width() && H == item->Height()) return;
    RunBatch(QString::fromLatin1(SMoveResize), [&] {
        item->SetLeft(uint16_t(L));
        item->SetTop(uint16_t(T));
        item->SetWidth(uint16_t(W));
        item->SetHeight(uint16_t(H));
    });
    control->setGeometry(x(L), y(T) + FMenuOffset, x(W), y(H));
}

void TFrameAtelierDialog::DesignerCanDelete(QObject* AComponent, bool& Allowed)
{
    auto* control = qobject_cast<TDialogDesignerControl*>(AComponent);
    Allowed = control != nullptr;
    if (!control || !control->Item() || !FResourceItem) return;
    TDialogResourceItemControl* item = control->Item();
    RunBatch(Format(QString::fromLatin1(SDeleteControl), {item->ControlClassName()}), [&] {
        if (IAtelierPropertyInspector* inspector = GetItemPropertyInspector(FResourceItem)) inspector->RemoveInstance(nullptr);
        control->SetItem(nullptr);
        FResourceItem->Items()->Delete(item->Index());
        FDialogDesigner->DeselectComponent(control);
    });
}

void TFrameAtelierDialog::DesignerSnap(const TRect& ARect, TRect& SnappedRect, TDesignerSnapPoints Snaps)
{
    // Only the sides the action moves are snapped, the far sides as a whole number of units from the
    // near ones: a control is x(Left) wide by x(Width), so its right edge lies on no grid of its own, and
    // snapping it would change the width of a control sized from its top or moved.
    const int width = ARect.Right - ARect.Left;
    const int height = ARect.Bottom - ARect.Top;
    SnappedRect = ARect;
    if (Snaps.Contains(spLeft)) SnappedRect.Left = x(xInv(ARect.Left));
    if (Snaps.Contains(spTop)) SnappedRect.Top = y(yInv(ARect.Top - FMenuOffset)) + FMenuOffset;
    if (Snaps.Contains(spRight)) SnappedRect.Right = SnappedRect.Left + x(xInv(width));
    if (Snaps.Contains(spBottom)) SnappedRect.Bottom = SnappedRect.Top + y(yInv(height));
}

void TFrameAtelierDialog::DesignerInitAction(QObject* AComponent, TDesignerMouseAction& Action)
{
    // No component is the dialog's own area (the designer has no component for a form's background):
    // a band starts there, and a control is drawn there.
    const bool dialogArea = !AComponent || AComponent == FDialogForm.data();
    if (!dialogArea && !qobject_cast<TDialogDesignerControl*>(AComponent)) Action = maNone;
    else if (FDesignerMode == dmInsert) Action = maSimpleSelecting;
    FCurrentAction = Action;
    FLastUndoAction = maNone;
}

void TFrameAtelierDialog::DesignerAction(TDesignerMouseAction Action, const TRect& ARect)
{
    if ((Action != maDragging && Action != maSizing) || !FDialogForm) return;
    QString hint;
    if (Action == maSizing)
        hint = Format(QStringLiteral("%d x %d"), {xInv(ARect.Width()), yInv(ARect.Height())});
    else {
        // Left of or above the dialog the position is negative, and shows so.
        const QPoint topLeft = FDialogForm->mapFromGlobal(QPoint(ARect.Left, ARect.Top));
        hint = Format(QStringLiteral("(%d, %d)"), {xInv(topLeft.x()), yInv(topLeft.y() - FMenuOffset)});
    }
    FDialogDesigner->ShowHint(8, 8, hint);
}

void TFrameAtelierDialog::DesignerEndAction(TDesignerMouseAction Action, const TRect& ARect)
{
    TFinally reset([this] {
        if (!FMultiInsert) SetDesignerMode(dmSelect);
        FCurrentAction = maNone;
        FLastUndoAction = maNone;
    });
    if (Action != maSimpleSelecting || FInsertControlIndex < 0 || !FResourceItem || !FDialogForm) return;
    const TRect r = ARect.Normalized();
    const QPoint topLeft = FDialogForm->mapFromGlobal(QPoint(r.Left, r.Top));
    const QPoint bottomRight = FDialogForm->mapFromGlobal(QPoint(r.Right, r.Bottom));
    const TControlInfo& info = ControlInfos[FInsertControlIndex];
    const QString text = info.Text ? QString::fromLatin1(info.Text) : QString();
    // A click (no rectangle drawn in that direction) gives the kind's own size, wide enough for its text.
    const QSize clicked = ClickedControlSize(info, text);
    const int width = r.Width() < 4 ? clicked.width() : std::max(xInv(bottomRight.x() - topLeft.x()), 0);
    const int height = r.Height() < 4 ? clicked.height() : std::max(yInv(bottomRight.y() - topLeft.y()), 0);
    // Placed at an edge, the control is moved in until it fits the dialog, as far as it can (one larger
    // than the dialog keeps to its top left corner).
    const int left = std::max(std::min(xInv(topLeft.x()), int(FResourceItem->Width()) - width), 0);
    const int top = std::max(std::min(yInv(topLeft.y() - FMenuOffset), int(FResourceItem->Height()) - height), 0);
    TDialogResourceItemControl* added = nullptr;
    RunBatch(Format(QString::fromLatin1(SAddControl), {FInsertControlName}), [&] {
        added = FResourceItem->Items()->Add();
        added->SetControlClassName(QString::fromLatin1(info.ClassName));
        added->SetStyle(info.Style);
        added->SetExStyle(info.ExStyle);
        if (!text.isEmpty()) added->SetText(text);
        added->SetLeft(uint16_t(left));
        added->SetTop(uint16_t(top));
        added->SetWidth(uint16_t(width));
        added->SetHeight(uint16_t(height));
        GiveNewControlID(*FResourceItem, added);
        NameNewControlID(*FResourceItem, added, FInsertControlName);
    });
    FSaveSelection = {added};
    LoadDialog(true);
    UpdateActions();
}

QSize TFrameAtelierDialog::ClickedControlSize(const TControlInfo& Info, const QString& Text) const
{
    int width = Info.Width;
    if (!Text.isEmpty()) {
        // The text in the dialog's font, beside a check box's or radio button's box, inside a button's
        // frame: one unit more, as pixels rounded down to units would cut its last letter.
        const uint32_t type = Info.Style & 0x0F;
        const bool button = QString::fromLatin1(Info.ClassName).compare(QStringLiteral("Button"), Qt::CaseInsensitive) == 0;
        const bool boxed = button && (type == 2 || type == 3 || type == 4 || type == 5 || type == 6 || type == 9);
        const int margin = boxed ? 12 : (button ? 8 : 0);
        const int textWidth = xInv(QFontMetrics(FDialogForm->font()).horizontalAdvance(Text)) + 1;
        width = std::max(width, textWidth + margin);
    }
    return QSize(width, Info.Height);
}

void TFrameAtelierDialog::DesignerGetCursor(TDesignerMouseAction MouseAction, TCursor& Cursor)
{
    if (FDesignerMode == dmInsert) {
        if (Cursor != crDefault) Cursor = CursorService()->GetCursor(QStringLiteral("DLG_DESIGN_ADD"), Cursor);
    } else if ((MouseAction == maDragging || MouseAction == maMoving) && Cursor == crArrow)
        Cursor = CursorService()->GetCursor(QStringLiteral("DLG_DESIGN_MOVE"), Cursor);
}

void TFrameAtelierDialog::DesignerHitTest(QWidget*& AControl, QPoint Pt, bool& Handled)
{
    Handled = false;
    // A grab handle lies over the control it sizes: a press on it sizes, so it stays the answer.
    if (!FDialogForm || qobject_cast<TRunTimeDesignerGrab*>(AControl)) return;
    const QPoint local = FDialogForm->mapFromGlobal(Pt);
    // The topmost first: the first control of the dialog. A control transparent where the point is (a
    // group box inside its frame) lets the controls below it take the click.
    const QObjectList children = FDialogForm->children();
    auto hits = [&](TDialogDesignerControl* control) {
        return control && control->isVisible() && control->HitsAt(control->mapFrom(FDialogForm, local));
    };
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* control = qobject_cast<TDialogDesignerControl*>(*it);
        if (!hits(control)) continue;
        // A selected control wholly behind this one (a pasted copy lies on its original) could never be
        // pressed: the press takes it, so it can be dragged out.
        if (!FDialogDesigner->InSelection(control))
            for (TDialogDesignerControl* hidden : DesignerControls())
                if (hidden != control && FDialogDesigner->InSelection(hidden) && hits(hidden) &&
                    control->geometry().contains(hidden->geometry())) {
                    control = hidden;
                    break;
                }
        AControl = control;
        Handled = true;
        return;
    }
    // Under no control the point is on the dialog's own area, though a control's widget covers it.
    if (qobject_cast<TDialogDesignerControl*>(AControl)) {
        AControl = nullptr;
        Handled = true;
    }
}

// ---------------------------------------------------------------------------------------------------
// Order

void TFrameAtelierDialog::MoveSelection(bool ToFront)
{
    if (FDesignerMode != dmSelect || !FResourceItem) return;
    RunBatch(ToFront ? ActionEditMoveFront->text() : ActionEditMoveBack->text(), [&] {
        SaveSelection();
        QList<TDialogResourceItemControl*> sorted = FSaveSelection;
        std::sort(sorted.begin(), sorted.end(),
                  [](TDialogResourceItemControl* a, TDialogResourceItemControl* b) { return a->Index() < b->Index(); });
        TResourceDialogItems* items = FResourceItem->Items();
        if (ToFront)
            for (int i = 0; i < sorted.size(); ++i) items->Move(sorted[i]->Index(), i);
        else
            for (int i = int(sorted.size()) - 1, to = items->Count() - 1; i >= 0; --i, --to) items->Move(sorted[i]->Index(), to);
    });
    LoadDialog(true);
    UpdateActions();
}

// ---------------------------------------------------------------------------------------------------
// Test mode

void BuildTestDialog(QDialog& Window, TDialogResourceItem& Dialog, TDialogResourceItem* Source, TDialogControlPictures* Pictures)
{
    TCustomResourceModule* Module = Source ? Source->Module() : nullptr;
    const uint32_t style = Dialog.Style();
    const uint32_t exStyle = Dialog.ExStyle();
    Window.setWindowTitle(Dialog.Caption());
    Window.setStyle(ClassicDialogStyle());
    Window.setPalette(ClassicDialogPalette());
    Window.setAutoFillBackground(true);
    Window.setFont(DialogFormFont(Dialog));
    Qt::WindowFlags flags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    const TBorderIcons icons = DialogBorderIcons(style, exStyle);
    if (icons.Contains(biSystemMenu)) flags |= Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
    if (icons.Contains(biMinimize)) flags |= Qt::WindowMinimizeButtonHint;
    if (icons.Contains(biMaximize)) flags |= Qt::WindowMaximizeButtonHint;
    if (icons.Contains(biHelp)) flags |= Qt::WindowContextHelpButtonHint;
    Window.setWindowFlags(flags);

    const TDialogBaseUnits units = CalcDialogBaseUnits(Window.font());
    int menuOffset = 0;
    if (TMenuResourceItem* menu = DialogMenu(&Dialog, Module)) {
        auto* bar = new QMenuBar(&Window);
        bar->setNativeMenuBar(false);
        FillDialogMenuBar(bar, menu);
        menuOffset = bar->sizeHint().height();
        bar->setGeometry(0, 0, DialogUnitsToPixelsX(Dialog.Width(), units), menuOffset);
    }
    const QSize client(DialogUnitsToPixelsX(Dialog.Width(), units), DialogUnitsToPixelsY(Dialog.Height(), units) + menuOffset);
    if (DialogBorderStyle(style, exStyle) == bsSizeable || DialogBorderStyle(style, exStyle) == bsSizeToolWindow)
        Window.resize(client);
    else
        Window.setFixedSize(client);

    TResourceDialogItems* items = Dialog.Items();
    // Auto radio buttons switch off only the others of their group, which runs from a control with
    // WS_GROUP to the next one.
    QButtonGroup* group = nullptr;
    for (int i = 0; i < items->Count(); ++i) {
        TDialogResourceItemControl* item = items->Items(i);
        QWidget* widget = CreateDialogControl(DialogControlTemplate(*item, DialogControlRect(*item, units, menuOffset), dcmTest), &Window);
        if (!group || (item->Style() & WsGroup)) group = new QButtonGroup(&Window);
        QList<QAbstractButton*> buttons = widget->findChildren<QAbstractButton*>();
        if (auto* button = qobject_cast<QAbstractButton*>(widget)) buttons.prepend(button);
        for (QAbstractButton* button : buttons)
            if (button->autoExclusive()) {
                button->setAutoExclusive(false);
                group->addButton(button);
            }
        // Images are looked up in the module, which only the dialog being edited is in.
        if (auto* image = dynamic_cast<IDialogStaticImageControl*>(widget); image && Source && i < Source->Items()->Count())
            Source->Items()->Items(i)->ControlStyle()->UpdateControl(image, Pictures);
        // A working combo box is as high as its closed box; the template's height is what it drops.
        if (auto* combo = qobject_cast<TDialogComboControl*>(widget); combo && combo->ComboBox())
            widget->resize(widget->width(), combo->ComboBox()->height());
        widget->lower();
        widget->setVisible(item->Style() & WS_VISIBLE);
    }
}
