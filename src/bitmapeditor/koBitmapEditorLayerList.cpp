/*
 * The layer panel of the bitmap editor: a scrolling column of rows, one per layer of the attached
 * stack with the topmost first, above a tool bar and an opacity spin box, plus two context menus
 * whose actions run the layer commands. It subscribes to both the editor and the layer stack.
 * Additions, removals and moves reported by the stack are queued and applied together when the
 * stack's update ends, and the rows are then sorted back into stack order. Action states are
 * recomputed by UpdateActions, which SetNeedUpdate posts at most once per event-loop turn. Every
 * edit runs inside Command, and steps that add layers call CheckRoomFor first, so a refused
 * picture changes nothing.
 */
#include "koBitmapEditorLayerList.h"
#include "koBitmapEditorLayerFile.h"

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/PixelCombine.h"
#include "platform/UpdateGuard.h"
#include "shell/koDockForm.h"
#include "shell/koGlyphService.h"

#include <QActionGroup>
#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace {

// Asks the glyph service for the name and its lower-case form at small size; a negative handle
// means no glyph, and the action is left with an empty icon.
QIcon LayerGlyph(const QString& Name)
{
    auto service = GlyphService();
    const TGlyphHandle handle = service->LoadGlyph(Name, Name.toLower(), gsSmall, gsNormal);
    return handle >= 0 ? GlyphIcon(*service, handle) : QIcon();
}

// Scales each pixel's alpha by Opacity / 255 and keeps its colour bits; for example alpha 200 at
// opacity 128 becomes Div255(25600), about 100.
void MultiplyAlphaRow(TColor32* Row, int Count, uint32_t Opacity)
{
    for (int x = 0; x < Count; ++x)
        Row[x] = (Row[x] & 0x00FFFFFFu) | (TColor32(Div255((Row[x] >> 24) * Opacity)) << 24);
}

// A layer shown below full opacity keeps its look when its opacity goes into its pixels: what is drawn
// onto it next then blends with what the user saw.
void BakeOpacity(IBitmapEditorLayer* Layer)
{
    const uint32_t opacity = Layer->GetOpacity();
    // At full opacity the pixels already look as shown, so the loop is skipped. The layer's
    // opacity is not reset here; each caller sets it to 255 itself after baking.
    if (opacity == 255) return;
    TBitmap32& pixels = Layer->GetBitmap();
    for (int y = 0; y < pixels.Height(); ++y) MultiplyAlphaRow(pixels.ScanLine(y), pixels.Width(), opacity);
}

// Drains the enumerator into a vector, keeping the enumeration order that the callers rely on.
std::vector<IBitmapEditorLayer*> ListOf(IBitmapEditorLayerList& List)
{
    std::vector<IBitmapEditorLayer*> layers;
    auto e = List.GetEnumerator();
    while (e->MoveNext()) layers.push_back(e->GetCurrent());
    return layers;
}

} // namespace

// FChanging stays set while the widgets are built, so the spin box's range and value setup cannot
// start the opacity timer through EditOpacityChange.
TFrameLayerList::TFrameLayerList(QWidget* AOwner) : QFrame(AOwner)
{
    FChanging = true;
    setObjectName(QStringLiteral("FrameLayerList"));
    setMinimumWidth(225);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    ScrollBoxLayers = new QScrollArea(this);
    ScrollBoxLayers->setObjectName(QStringLiteral("ScrollBoxLayers"));
    ScrollBoxLayers->setFrameShape(QFrame::NoFrame);
    ScrollBoxLayers->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBoxLayers->setWidgetResizable(true);
    ScrollBoxLayers->setProperty(LayerDropTargetProperty, true);
    ScrollBoxLayers->viewport()->setProperty(LayerDropTargetProperty, true);
    GridPanelLayers = new QWidget;
    GridPanelLayers->setObjectName(QStringLiteral("GridPanelLayers"));
    GridPanelLayers->setProperty(LayerDropTargetProperty, true);
    FGridLayout = new QVBoxLayout(GridPanelLayers);
    FGridLayout->setContentsMargins(0, 0, 0, 1);
    FGridLayout->setSpacing(0);
    FGridLayout->setAlignment(Qt::AlignTop);
    // The grid has no height until rows exist; UpdateGridHeight sets it from the rows.
    GridPanelLayers->setFixedHeight(0);
    ScrollBoxLayers->setWidget(GridPanelLayers);
    outer->addWidget(ScrollBoxLayers, 1);

    auto* bottom = new QWidget(this);
    auto* strip = new QHBoxLayout(bottom);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);
    ToolBar1 = new QToolBar(bottom);
    ToolBar1->setIconSize(QSize(16, 16));
    // Every button shows: the strip gives up the opacity label before it hides a button behind the
    // tool bar's overflow.
    ToolBar1->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    strip->addWidget(ToolBar1);
    PanelOpacity = new QWidget(bottom);
    auto* opacity = new QHBoxLayout(PanelOpacity);
    opacity->setContentsMargins(4, 0, 2, 0);
    opacity->setSpacing(4);
    LabelOpacity = new QLabel(QStringLiteral("Opacity:"), PanelOpacity);
    // The Ignored policy lets the label shrink to nothing; UpdateOpacityLabel hides it outright
    // when the panel is too narrow for it.
    LabelOpacity->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    EditOpacity = new QSpinBox(PanelOpacity);
    // The range matches the 8-bit opacity of a layer, so the value passes to SetOpacity without
    // loss.
    EditOpacity->setRange(0, 255);
    EditOpacity->setSingleStep(1);
    opacity->addStretch(1);
    opacity->addWidget(LabelOpacity);
    opacity->addWidget(EditOpacity);
    strip->addWidget(PanelOpacity, 1);
    outer->addWidget(bottom);

    // Each change of the spin box restarts this 100 ms timer, so a run of quick changes ends in
    // one "Alter opacity" step. The timer repeats, but its handler stops it on the first tick.
    TimerOpacity = new QTimer(this);
    TimerOpacity->setInterval(100);
    TimerOpacity->setSingleShot(false);
    connect(TimerOpacity, &QTimer::timeout, this, [this] { GuardedCall([this] { TimerOpacityTimer(); }); });
    // Not wrapped in GuardedCall: EditOpacityChange only restarts the timer and returns early
    // while FChanging is set, for example while UpdateActions writes the selected layer's opacity.
    connect(EditOpacity, &QSpinBox::valueChanged, this, [this] { EditOpacityChange(); });

    ActionLayerAdd = NewAction(QStringLiteral("Add layer"), QStringLiteral("Add layer"), &TFrameLayerList::ActionLayerAddExecute);
    ActionLayerAdd->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N));
    ActionLayerAdd->setIcon(LayerGlyph(QStringLiteral("LAYER_ADD")));
    ActionLayerDelete =
        NewAction(QStringLiteral("Delete layer"), QStringLiteral("Delete layer"), &TFrameLayerList::ActionLayerDeleteExecute);
    ActionLayerDelete->setIcon(LayerGlyph(QStringLiteral("LAYER_DELETE")));
    ActionLayerUp = NewAction(QStringLiteral("Up"), QStringLiteral("Move layer up"), &TFrameLayerList::ActionLayerUpExecute);
    ActionLayerUp->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Up));
    ActionLayerUp->setIcon(LayerGlyph(QStringLiteral("LAYER_UP")));
    ActionLayerDown = NewAction(QStringLiteral("Down"), QStringLiteral("Move layer down"), &TFrameLayerList::ActionLayerDownExecute);
    ActionLayerDown->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Down));
    ActionLayerDown->setIcon(LayerGlyph(QStringLiteral("LAYER_DOWN")));
    ActionLayerMerge = NewAction(QStringLiteral("Merge layers"), QString(), &TFrameLayerList::ActionLayerMergeExecute);
    // The two merges share their keys; only the first owner takes them.
    ActionLayerMerge->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_E), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_E)});
    ActionLayerMergeDown = NewAction(QStringLiteral("Merge down"), QString(), &TFrameLayerList::ActionLayerMergeDownExecute);
    ActionLayerMergeVisible =
        NewAction(QStringLiteral("Merge visible"), QString(), &TFrameLayerList::ActionLayerMergeVisibleExecute);
    ActionLayerMergeVisible->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), QKeySequence(Qt::CTRL | Qt::ALT | Qt::SHIFT | Qt::Key_E)});
    ActionLayerFlatten = NewAction(QStringLiteral("Flatten image"), QString(), &TFrameLayerList::ActionLayerFlattenExecute);
    ActionLayerDuplicate =
        NewAction(QStringLiteral("Duplicate layer"), QString(), &TFrameLayerList::ActionLayerDuplicateExecute);
    // Shares its handler with ActionLayerDuplicate. UpdateActions shows one or the other by
    // selection count, so the menu reads "layer" or "layers".
    ActionLayerDuplicateMultiple =
        NewAction(QStringLiteral("Duplicate layers"), QString(), &TFrameLayerList::ActionLayerDuplicateExecute);
    ActionLayerSave = NewAction(QStringLiteral("Save layer..."), QStringLiteral("Save the layer image to a file"),
                                &TFrameLayerList::ActionLayerSaveExecute);
    ActionLayerLoad = NewAction(QStringLiteral("Load layer..."), QStringLiteral("Load the layer bitmap from a file"),
                                &TFrameLayerList::ActionLayerLoadExecute);
    ActionLayerLink = NewAction(QStringLiteral("Link layers"), QStringLiteral("Link layers"), &TFrameLayerList::ActionLayerLinkExecute);
    ActionLayerLink->setIcon(LayerGlyph(QStringLiteral("LAYER_LINK")));
    ActionLayerUnlink =
        NewAction(QStringLiteral("Unlink layers"), QStringLiteral("Unlink layers"), &TFrameLayerList::ActionLayerUnlinkExecute);
    ActionLayerUnlink->setIcon(LayerGlyph(QStringLiteral("LAYER_UNLINK")));
    // Has no handler of its own; it only carries the blending submenu into the layer menu.
    ActionLayerBlending = new QAction(QStringLiteral("Blending"), this);

    FThumbnailGroup = new QActionGroup(this);
    // A size of 0 stands for Auto, which fits the thumbnails to the list height instead of setting
    // a fixed size.
    auto thumbnail = [this](const QString& Caption, const QString& Hint, int Size) {
        auto* action = new QAction(Caption, this);
        action->setToolTip(Hint);
        action->setStatusTip(Hint);
        action->setCheckable(true);
        FThumbnailGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, Size] {
            GuardedCall([this, Size] {
                if (Size == 0)
                    ThumbnailAuto();
                else
                    SetThumbnailSize(Size);
            });
        });
        return action;
    };
    ActionThumbnailTiny = thumbnail(QStringLiteral("Tiny"), QStringLiteral("16x16 thumbnails"), 16);
    ActionThumbnailSmall = thumbnail(QStringLiteral("Small"), QStringLiteral("24x24 thumbnails"), 24);
    ActionThumbnailNormal = thumbnail(QStringLiteral("Normal"), QStringLiteral("32x32 thumbnails"), 32);
    ActionThumbnailLarge = thumbnail(QStringLiteral("Large"), QStringLiteral("48x48 thumbnails"), 48);
    ActionThumbnailAuto = thumbnail(QStringLiteral("Auto"), QStringLiteral("Fits thumbnail size to layer list"), 0);
    ActionThumbnailAuto->setChecked(true);

    ToolBar1->addAction(ActionLayerAdd);
    ToolBar1->addAction(ActionLayerDelete);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ActionLayerUp);
    ToolBar1->addAction(ActionLayerDown);
    ToolBar1->addSeparator();
    ToolBar1->addAction(ActionLayerLink);
    ToolBar1->addAction(ActionLayerUnlink);

    FBlendGroup = new QActionGroup(this);
    // ExclusiveOptional allows no blend entry to be checked, which is the case when the selected
    // layers differ in blend mode and FBlendMode is "*".
    FBlendGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    PopupMenuLayers = new QMenu(this);
    MenuLayerBlending = new QMenu(QStringLiteral("Blending"), PopupMenuLayers);
    ActionLayerBlending->setMenu(MenuLayerBlending);
    PopupMenuLayers->addAction(ActionLayerBlending);
    PopupMenuLayers->addSeparator();
    PopupMenuLayers->addActions({ActionLayerDuplicate, ActionLayerDuplicateMultiple, ActionLayerDelete});
    PopupMenuLayers->addSeparator();
    PopupMenuLayers->addActions({ActionLayerMerge, ActionLayerMergeDown, ActionLayerMergeVisible, ActionLayerFlatten});
    PopupMenuLayers->addSeparator();
    PopupMenuLayers->addActions({ActionLayerLink, ActionLayerUnlink});
    PopupMenuLayers->addSeparator();
    PopupMenuLayers->addActions({ActionLayerSave, ActionLayerLoad});
    // FMenuOpen makes UpdateActions run without FNeedUpdate and lets PopupRow report the row the
    // menu was opened on. The blend entries are built on the first opening only.
    connect(PopupMenuLayers, &QMenu::aboutToShow, this, [this] {
        GuardedCall([this] {
            FMenuOpen = true;
            FillBlendMenu();
            UpdateActions();
        });
    });
    // The menu closes before the chosen command runs; the command still counts as coming from it.
    connect(PopupMenuLayers, &QMenu::aboutToHide, this,
            [this] { QTimer::singleShot(0, this, [this] { FMenuOpen = PopupMenuLayers->isVisible(); }); });
    GridPanelLayers->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(GridPanelLayers, &QWidget::customContextMenuRequested, this, [this](const QPoint& Pos) {
        // The grid panel is not a row, so PopupRow yields null when the menu is opened on empty
        // space below the rows.
        PopupMenuLayers->setProperty("PopupComponent", QVariant::fromValue<QObject*>(GridPanelLayers));
        PopupMenuLayers->popup(GridPanelLayers->mapToGlobal(Pos));
    });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->addActions({ActionLayerAdd, ActionLayerDuplicate, ActionLayerDuplicateMultiple, ActionLayerDelete});
    PopupMenu1->addSeparator();
    PopupMenu1->addActions({ActionLayerMergeDown, ActionLayerMergeVisible, ActionLayerFlatten});
    PopupMenu1->addSeparator();
    QMenu* thumbnails = PopupMenu1->addMenu(QStringLiteral("Thumbnails"));
    thumbnails->addActions({ActionThumbnailTiny, ActionThumbnailSmall, ActionThumbnailNormal, ActionThumbnailLarge});
    thumbnails->addSeparator();
    thumbnails->addAction(ActionThumbnailAuto);
    // This menu leaves FMenuOpen unset, so FNeedUpdate is forced; otherwise UpdateActions would
    // return without refreshing.
    connect(PopupMenu1, &QMenu::aboutToShow, this, [this] {
        FNeedUpdate = true;
        GuardedCall([this] { UpdateActions(); });
    });
    // Hands PopupMenu1 to whatever hosts the frame, through DockPopupMenuProperty.
    setProperty(DockPopupMenuProperty, QVariant::fromValue<QObject*>(PopupMenu1));

    // Rows added later take this size through AddLayerRow unless Auto resizes them.
    FThumbnailSize = 32;
    PanelOpacity->hide();
    FChanging = false;
}

// Detaching the stack unsubscribes from it and drops every row. An exception must not leave a
// destructor, so it goes to HandleEventException before the editor is unsubscribed.
TFrameLayerList::~TFrameLayerList()
{
    try {
        SetBitmapEditorLayers(nullptr);
    } catch (...) {
        HandleEventException();
    }
    if (FBitmapEditor) FBitmapEditor->Unsubscribe(this);
    FBitmapEditor = nullptr;
}

// Each command action is added to the frame with a window shortcut context, so its keys work
// anywhere in the frame's window. Its handler runs through GuardedCall, and an empty hint leaves
// the default tool tip in place.
QAction* TFrameLayerList::NewAction(const QString& Caption, const QString& Hint, void (TFrameLayerList::*Handler)())
{
    auto* action = new QAction(Caption, this);
    if (!Hint.isEmpty()) {
        action->setToolTip(Hint);
        action->setStatusTip(Hint);
    }
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, [this, Handler] { GuardedCall([this, Handler] { (this->*Handler)(); }); });
    return action;
}

// The QueryModifiers hook, when set, replaces the live keyboard state; it is also handed to every
// row.
Qt::KeyboardModifiers TFrameLayerList::Modifiers() const
{
    return QueryModifiers ? QueryModifiers() : QGuiApplication::queryKeyboardModifiers();
}

// Changed, carrying the undo text, comes before Work and inside both guards. The guards are
// destroyed in reverse order, so the stack's update ends before the editor's, and they still end
// both updates when Work throws.
template <typename F>
void TFrameLayerList::Command(const QString& UndoText, F&& Work)
{
    TUpdateGuard<IBitmapEditor> editorUpdate(FBitmapEditor);
    TUpdateGuard<IBitmapEditorLayers> stackUpdate(FBitmapEditorLayers);
    FBitmapEditor->Changed(UndoText);
    Work();
}

// Applies the header's rule that every layer costs the whole image area. For example, a 4000 x
// 3000 image holds 12,000,000 pixels per layer, so 22 layers pass the 268,435,456 budget and a
// 23rd is refused by the raise before Command starts.
void TFrameLayerList::CheckRoomFor(int More) const
{
    const QPoint size = FBitmapEditor->GetImageSize();
    CheckPicturePixels(size.x(), size.y(), FBitmapEditorLayers->GetCount() + More);
}

// Empty without a stack. Otherwise the order is the selected enumerator's; the commands treat the
// front as the lowest selected layer and the back as the topmost.
std::vector<IBitmapEditorLayer*> TFrameLayerList::Selected() const
{
    if (!FBitmapEditorLayers) return {};
    return ListOf(*FBitmapEditorLayers->GetSelected());
}

// Coalesces refreshes: however many calls come in one turn, only one UpdateActions is posted, and
// FUpdatePosted is cleared before that call runs.
void TFrameLayerList::SetNeedUpdate()
{
    FNeedUpdate = true;
    if (FUpdatePosted) return;
    FUpdatePosted = true;
    QTimer::singleShot(0, this, [this] {
        FUpdatePosted = false;
        GuardedCall([this] { UpdateActions(); });
    });
}

// --- Attaching ---

void TFrameLayerList::SetBitmapEditorLayers(IBitmapEditorLayers* Value)
{
    // The stack pointer is cleared before Unsubscribe, so a notification the old stack sends while
    // unsubscribing fails the Layers check in LayersNotification and is ignored.
    if (Value == FBitmapEditorLayers) return;
    IBitmapEditorLayers* old = FBitmapEditorLayers;
    FBitmapEditorLayers = nullptr;
    if (old) old->Unsubscribe(this);
    RemoveAllRows();
    FBitmapEditorLayers = Value;
    if (!FBitmapEditorLayers) return;
    FBitmapEditorLayers->Subscribe(this);
    // Rows are built with FChanging set and painting off; both TFinally guards restore them even
    // when a layer call throws.
    FChanging = true;
    {
        TFinally done([this] { FChanging = false; });
        setUpdatesEnabled(false);
        TFinally redraw([this] { setUpdatesEnabled(true); });
        for (int i = 0; i < FBitmapEditorLayers->GetCount(); ++i) AddLayerRow(FBitmapEditorLayers->GetLayer(i));
        SortRows();
        LayoutRows();
        UpdateGridHeight();
    }
    // Runs after the rows exist, since Auto sizing depends on the row count.
    if (ActionThumbnailAuto->isChecked()) ThumbnailAuto();
    SetNeedUpdate();
}

void TFrameLayerList::SetBitmapEditor(IBitmapEditor* Value)
{
    if (Value == FBitmapEditor) return;
    if (FBitmapEditor) FBitmapEditor->Unsubscribe(this);
    FBitmapEditor = Value;
    // FFloatShown pointed at a bitmap of the old editor, so it is forgotten.
    FFloatShown = nullptr;
    for (TFrameLayerItem* row : FRows) row->SetBitmapEditor(Value);
    if (FBitmapEditor) FBitmapEditor->Subscribe(this);
}

void TFrameLayerList::BitmapEditorNotification(IBitmapEditor* BitmapEditor, uint8_t Kind)
{
    if (BitmapEditor != FBitmapEditor) return;
    // Only the editor's unsubscribe is handled: its pointer is dropped from the frame and from
    // every row without calling Unsubscribe back.
    if (Kind == enUnsubscribed) {
        // The editor is going away: it is not told again.
        FBitmapEditor = nullptr;
        FFloatShown = nullptr;
        for (TFrameLayerItem* row : FRows) row->SetBitmapEditor(nullptr);
        return;
    }
    // Only the commit-state kinds can move a floating selection between layers; all other editor
    // notifications are ignored.
    if (Kind != enCommitted && Kind != enUncommitted && Kind != enUnchanged) return;
    // The row that showed a floating selection, and the one that shows it now.
    IBitmapEditorFloatingSelection* floating = FBitmapEditor->GetFloatingSelection();
    const TBitmap32* source = floating ? &FBitmapEditor->GetBuffer() : nullptr;
    for (TFrameLayerItem* row : FRows) {
        IBitmapEditorLayer* layer = row->BitmapEditorLayer();
        const TBitmap32* pixels = layer ? &layer->GetBitmap() : nullptr;
        // Redraws only the row whose bitmap is the editor's buffer now and the one that held the
        // floating selection before, compared by bitmap address.
        if (pixels && (pixels == source || pixels == FFloatShown)) row->UpdateItem();
    }
    FFloatShown = source;
}

void TFrameLayerList::LayersNotification(IBitmapEditorLayers* Layers, IBitmapEditorLayer* Layer, uint8_t Kind)
{
    if (Layers != FBitmapEditorLayers) return;
    switch (Kind) {
    // Only a null Layer stands for the stack itself; unsubscribes naming a single layer are
    // ignored.
    case lnUnsubscribed:
        if (!Layer) {
            // The stack is going away (its editor is being destroyed): nothing of it may be touched again.
            FBitmapEditorLayers = nullptr;
            FBitmapEditor = nullptr;
            FFloatShown = nullptr;
            FPendingAdd.clear();
            FPendingMove.clear();
            FPendingRemove.clear();
            FPendingUpdate = false;
            RemoveAllRows();
        }
        break;
    case lnEndUpdate:
        // The queues filled by the cases below are applied only when the stack's own update ends,
        // so one command redraws the list once.
        if (!Layer) ApplyPendingChanges();
        break;
    case lnChanged:
        SetNeedUpdate();
        break;
    case lnAdded:
        if (Layer) {
            FPendingAdd.push_back(Layer);
            FPendingUpdate = true;
        }
        break;
    case lnRemoved:
        // A layer added and removed within the same update leaves no trace in the add queue. Its
        // row is taken out of the map at once so nothing finds it again, but the widget is
        // destroyed only in ApplyPendingChanges.
        if (Layer) {
            std::erase(FPendingAdd, Layer);
            std::erase(FPendingMove, Layer);
            if (const auto found = FRowOfLayer.find(Layer); found != FRowOfLayer.end()) {
                FPendingRemove.push_back(found->second);
                FRowOfLayer.erase(found);
                FPendingUpdate = true;
            }
        }
        break;
    case lnMoved:
        if (Layer) {
            // Erasing first keeps one entry per layer; only whether any move happened matters
            // later, since SortRows sets the order.
            std::erase(FPendingMove, Layer);
            FPendingMove.push_back(Layer);
            FPendingUpdate = true;
        }
        break;
    default:
        break;
    }
}

// --- Rows ---

int TFrameLayerList::FindRow(IBitmapEditorLayer* Layer) const
{
    for (size_t r = 0; r < FRows.size(); ++r)
        if (FRows[r]->BitmapEditorLayer() == Layer) return int(r);
    return -1;
}

// A bad source is ignored, and a bad target means the last place: with 3 rows, MoveRow(0, 7) moves
// the first row to index 2. The shift-click anchor is reset because row positions changed.
void TFrameLayerList::MoveRow(int FromRow, int ToRow)
{
    if (FromRow < 0 || FromRow >= RowCount()) return;
    if (ToRow < 0 || ToRow >= RowCount()) ToRow = RowCount() - 1;
    TFrameLayerItem* row = FRows[size_t(FromRow)];
    FRows.erase(FRows.begin() + FromRow);
    FRows.insert(FRows.begin() + ToRow, row);
    FLastSelectedLayerIndex = -1;
    LayoutRows();
}

// The row stays hidden until LayoutRows adds it to the grid and shows it. Its click, menu,
// modifier and dialog hooks all route back through this frame, and the dialog falls back to exec()
// without ExecuteDialog.
void TFrameLayerList::AddLayerRow(IBitmapEditorLayer* Layer)
{
    auto* row = new TFrameLayerItem(GridPanelLayers);
    row->hide();
    row->SetBitmapEditor(FBitmapEditor);
    // Its place among the rows comes from SortRows.
    FRows.push_back(row);
    FRowOfLayer[Layer] = row;
    row->SetBitmapEditorLayer(Layer);
    row->OnClick = [this](TFrameLayerItem* Sender, Qt::KeyboardModifiers Keys) { LayerItemClick(Sender, Keys); };
    row->PopupMenu = PopupMenuLayers;
    row->QueryModifiers = [this] { return Modifiers(); };
    row->ExecuteDialog = [this](QDialog& Dialog) { return ExecuteDialog ? ExecuteDialog(Dialog) : Dialog.exec(); };
    row->SetThumbnailSize(FThumbnailSize);
    FLastSelectedLayerIndex = -1;
}

// Each row is detached from its layer and destroyed later from the event loop, so a row still
// inside one of its own handlers is not freed under it.
void TFrameLayerList::RemoveAllRows()
{
    for (TFrameLayerItem* row : FRows) {
        row->hide();
        row->SetBitmapEditorLayer(nullptr);
        row->deleteLater();
    }
    FRows.clear();
    FRowOfLayer.clear();
    FLastSelectedLayerIndex = -1;
    LayoutRows();
    UpdateGridHeight();
}

// Sorts by descending stack index, so stack A, B, C (bottom up) gives rows C, B, A. A row whose
// layer is not in the stack gets index 0 from operator[], and the stable sort leaves it among the
// lowest.
void TFrameLayerList::SortRows()
{
    std::unordered_map<IBitmapEditorLayer*, int> index;
    if (FBitmapEditorLayers)
        for (int i = 0; i < FBitmapEditorLayers->GetCount(); ++i) index[FBitmapEditorLayers->GetLayer(i)] = i;
    std::stable_sort(FRows.begin(), FRows.end(), [&index](TFrameLayerItem* a, TFrameLayerItem* b) {
        return index[a->BitmapEditorLayer()] > index[b->BitmapEditorLayer()];
    });
}

void TFrameLayerList::LayoutRows()
{
    // takeAt returns layout items; deleting them leaves the row widgets alive so they can be added
    // again in FRows order.
    for (int i = FGridLayout->count() - 1; i >= 0; --i) delete FGridLayout->takeAt(i);
    for (TFrameLayerItem* row : FRows) {
        FGridLayout->addWidget(row);
        row->show();
    }
}

void TFrameLayerList::UpdateGridHeight()
{
    // One pixel for the layout's bottom margin plus thumbnail size + 8 per row; three rows at 32
    // give 1 + 3 × 40 = 121.
    int height = 1;
    for (TFrameLayerItem* row : FRows) height += row->ThumbnailSize() + 8;
    GridPanelLayers->setFixedHeight(FRows.empty() ? 0 : height);
}

void TFrameLayerList::ApplyPendingChanges()
{
    if (!FPendingUpdate) return;
    FPendingUpdate = false;
    setUpdatesEnabled(false);
    // Painting stays off through the removals, additions and re-layout below and is turned back on
    // even when a step throws.
    TFinally redraw([this] {
        setUpdatesEnabled(true);
        update();
    });

    if (!FPendingRemove.empty()) {
        // The set drops duplicate rows before each one is detached and scheduled for deletion.
        const std::unordered_set<TFrameLayerItem*> gone(FPendingRemove.begin(), FPendingRemove.end());
        FPendingRemove.clear();
        for (TFrameLayerItem* row : gone) {
            row->hide();
            row->SetBitmapEditorLayer(nullptr);
            row->deleteLater();
        }
        std::erase_if(FRows, [&gone](TFrameLayerItem* row) { return gone.count(row) > 0; });
        FLastSelectedLayerIndex = -1;
    }
    // The queue is moved out and then cleared, so it is empty for notifications that AddLayerRow
    // might set off.
    const std::vector<IBitmapEditorLayer*> added = std::move(FPendingAdd);
    FPendingAdd.clear();
    for (IBitmapEditorLayer* layer : added) AddLayerRow(layer);
    const bool moved = !FPendingMove.empty();
    FPendingMove.clear();
    if (moved) FLastSelectedLayerIndex = -1;

    // Rows stand in stack order, topmost first, however the queued moves and additions combined.
    SortRows();
    LayoutRows();
    UpdateGridHeight();
    if (ActionThumbnailAuto->isChecked()) ThumbnailAuto();
    SetNeedUpdate();
}

// --- Thumbnails ---

void TFrameLayerList::SetThumbnailSize(int Value, bool Force)
{
    if (Value == FThumbnailSize && !Force) return;
    FThumbnailSize = Value;
    for (TFrameLayerItem* row : FRows) row->SetThumbnailSize(Value);
    UpdateGridHeight();
}

// Divides the scroll area's height, less 8 per row, among the rows, rounds down to a multiple of 8
// and keeps it within 16 to 48. With a height of 300: 5 rows give 52, then 48; 10 rows give 22,
// then 16; 20 rows give 7, then 0, raised to 16.
void TFrameLayerList::ThumbnailAuto()
{
    const int rows = RowCount();
    int size = 16;
    if (rows > 0) {
        size = (ScrollBoxLayers->height() - 8 * rows) / rows;
        size = std::clamp(size / 8 * 8, 16, 48);
    }
    SetThumbnailSize(size, true);
}

void TFrameLayerList::resizeEvent(QResizeEvent* Event)
{
    QFrame::resizeEvent(Event);
    GuardedCall([this] {
        if (ActionThumbnailAuto->isChecked()) ThumbnailAuto();
        UpdateOpacityLabel();
    });
}

// The 10 pixels are the panel's 4 + 2 margins and the 4-pixel spacing between label and spin box;
// below that width the label is hidden.
void TFrameLayerList::UpdateOpacityLabel()
{
    if (!PanelOpacity->isVisible()) return;
    const int needed = LabelOpacity->sizeHint().width() + EditOpacity->sizeHint().width() + 10;
    LabelOpacity->setVisible(PanelOpacity->width() >= needed);
}

// --- Command states ---

TFrameLayerItem* TFrameLayerList::PopupRow() const
{
    if (!FMenuOpen) return nullptr;
    auto* row = dynamic_cast<TFrameLayerItem*>(PopupMenuLayers->property("PopupComponent").value<QObject*>());
    return std::find(FRows.begin(), FRows.end(), row) != FRows.end() ? row : nullptr;
}

void TFrameLayerList::UpdateActions()
{
    // Skipped while another refresh or setup is running, without a stack, or when nothing asked
    // for a refresh and no menu is open.
    if (FChanging || !FBitmapEditorLayers || !(FNeedUpdate || FMenuOpen)) return;
    FChanging = true;
    TFinally done([this] { FChanging = false; });
    FNeedUpdate = false;

    IBitmapEditorLayers* layers = FBitmapEditorLayers;
    const int count = layers->GetCount();
    const std::vector<IBitmapEditorLayer*> selected = Selected();
    const int n = int(selected.size());
    TFrameLayerItem* popupRow = PopupRow();
    IBitmapEditorLayer* p = popupRow ? popupRow->BitmapEditorLayer() : nullptr;

    // These rely on Selected returning the layers bottom up: the front decides whether Down is
    // possible and the back whether Up is.
    const bool firstAtBottom = n > 0 && selected.front()->GetIndex() == 0;
    const bool lastAtTop = n > 0 && selected.back()->GetIndex() == count - 1;
    bool anySelectedLinked = false;
    bool allSelectedLinked = n > 0;
    bool selectedVisible = false;
    int visible = 0;
    QString blendMode;
    bool sameBlendMode = true;
    bool first = true;
    for (IBitmapEditorLayer* layer : selected) {
        const bool linked = layer->GetLinked();
        anySelectedLinked = anySelectedLinked || linked;
        allSelectedLinked = allSelectedLinked && linked;
        selectedVisible = selectedVisible || layer->GetEnabled();
        const QString mode = layer->GetBlendMode();
        if (first)
            blendMode = mode;
        else if (mode != blendMode)
            sameBlendMode = false;
        first = false;
    }
    for (int i = 0; i < count; ++i)
        if (layers->GetLayer(i)->GetEnabled()) ++visible;
    // "*" stands for no single blend mode; it matches no blender ID, so every blend entry ends up
    // unchecked.
    FBlendMode = n > 0 && sameBlendMode ? blendMode : QStringLiteral("*");

    ActionLayerDelete->setEnabled(n > 0);
    ActionLayerDown->setEnabled(n > 0 && !firstAtBottom);
    ActionLayerUp->setEnabled(n > 0 && !lastAtTop);
    // One of the two duplicate actions shows at a time: the single one below two selected layers,
    // the multiple one from two on.
    ActionLayerDuplicate->setVisible(n < 2);
    ActionLayerDuplicate->setEnabled(n == 1);
    ActionLayerDuplicateMultiple->setVisible(n >= 2);
    // Merge down takes the place of Merge only when exactly one layer is selected, it is not the
    // lowest, and the menu was opened on a visible row.
    const bool mergeDown = !firstAtBottom && n == 1 && p && p->GetEnabled();
    ActionLayerMergeDown->setVisible(mergeDown);
    ActionLayerMerge->setVisible(!mergeDown);
    ActionLayerMerge->setEnabled(n > 1 && selectedVisible);
    ActionLayerFlatten->setEnabled(count > 1);
    // Merging visible needs two visible layers and a visible target: one of the selected layers,
    // or the row the menu was opened on.
    ActionLayerMergeVisible->setEnabled(visible >= 2 && (selectedVisible || (p && p->GetEnabled())));
    ActionLayerUnlink->setVisible(allSelectedLinked);
    ActionLayerLink->setVisible(!allSelectedLinked);
    // Link is offered when several layers are selected or when one of them is already linked; when
    // all are linked, Unlink replaces it.
    ActionLayerLink->setEnabled(anySelectedLinked || n > 1);

    PanelOpacity->setVisible(n > 0);
    if (n > 0) {
        // The spin box shows the lowest selected layer's opacity; FChanging keeps this from
        // starting the opacity timer.
        EditOpacity->setValue(selected.front()->GetOpacity());
        UpdateOpacityLabel();
    }
    for (QAction* action : FBlendGroup->actions())
        if (auto* blend = dynamic_cast<TBlendAction*>(action))
            blend->setChecked(blend->Blender && blend->Blender->GetID() == FBlendMode);
    UpdateLinkMarks();
}

void TFrameLayerList::UpdateLinkMarks()
{
    // One walk per ring: a ring shows its marks when any member is selected.
    std::unordered_set<IBitmapEditorLayer*> seen;
    // Every ring member goes into seen, so each ring's links are listed once however many members
    // the stack holds.
    std::unordered_set<IBitmapEditorLayer*> marked;
    for (int i = 0; i < FBitmapEditorLayers->GetCount(); ++i) {
        IBitmapEditorLayer* layer = FBitmapEditorLayers->GetLayer(i);
        if (!layer->GetLinked() || seen.count(layer)) continue;
        const std::vector<IBitmapEditorLayer*> ring = ListOf(*layer->GetLinks());
        const bool selected = std::any_of(ring.begin(), ring.end(), [](IBitmapEditorLayer* m) { return m->GetSelected(); });
        for (IBitmapEditorLayer* member : ring) {
            seen.insert(member);
            if (selected) marked.insert(member);
        }
    }
    for (TFrameLayerItem* row : FRows) row->ImageLink->setVisible(marked.count(row->BitmapEditorLayer()) > 0);
}

// The menu is filled on its first opening only. A separator goes in wherever the group changes, so
// groups A, A, B get one separator before the B entry.
void TFrameLayerList::FillBlendMenu()
{
    if (!MenuLayerBlending->isEmpty()) return;
    auto entries = BitmapEditorBlendService()->GetEnumerator();
    QString group;
    bool first = true;
    while (entries->MoveNext()) {
        const auto item = entries->GetCurrent();
        if (!first && item->GetGroup() != group) MenuLayerBlending->addSeparator();
        group = item->GetGroup();
        first = false;
        auto* action = new TBlendAction(item->GetBlender()->GetName(), this);
        action->Blender = item->GetBlender();
        action->setCheckable(true);
        FBlendGroup->addAction(action);
        MenuLayerBlending->addAction(action);
        connect(action, &QAction::triggered, this, [this, action] { GuardedCall([this, action] { BlendActionExecute(action); }); });
    }
}

// --- Selecting ---

void TFrameLayerList::LayerItemClick(TFrameLayerItem* Sender, Qt::KeyboardModifiers Keys)
{
    IBitmapEditorLayer* layer = Sender->BitmapEditorLayer();
    if (!FBitmapEditorLayers || !layer) return;
    const int index = layer->GetIndex();
    {
        TUpdateGuard<IBitmapEditorLayers> update(FBitmapEditorLayers);
        // Shift selects the whole range between the anchor and the clicked layer. With the anchor
        // at 5, a stack now of 4 layers and a click on 1, layers 1 to 3 are selected.
        if ((Keys & Qt::ShiftModifier) && FLastSelectedLayerIndex >= 0) {
            FBitmapEditorLayers->Select(nullptr, true);
            // The anchor may lie past the top after layers went away.
            const int top = std::min(std::max(FLastSelectedLayerIndex, index), FBitmapEditorLayers->GetCount() - 1);
            for (int i = std::min(FLastSelectedLayerIndex, index); i <= top; ++i)
                FBitmapEditorLayers->GetLayer(i)->SetSelected(true);
        } else if (Keys & Qt::ControlModifier) {
            // Ctrl adds an unselected layer and drops a selected one only while another stays
            // selected, so the selection never becomes empty this way.
            if (!layer->GetSelected())
                layer->Select(false);
            else if (FBitmapEditorLayers->GetSelected()->GetCount() > 1)
                layer->SetSelected(false);
        } else {
            layer->Select(true);
        }
    }
    // The clicked index becomes the anchor for the next shift-click.
    FLastSelectedLayerIndex = index;
}

// --- Commands ---

void TFrameLayerList::ActionLayerAddExecute()
{
    if (!FBitmapEditor || !FBitmapEditorLayers) return;
    IBitmapEditorLayers* layers = FBitmapEditorLayers;
    CheckRoomFor(1);
    // The undo text reads "Make layer" when the stack was empty. The new layer is enabled and
    // selected inside its own update.
    Command(layers->GetCount() == 0 ? QStringLiteral("Make layer") : QStringLiteral("Add layer"), [layers] {
        IBitmapEditorLayer* layer = layers->Add();
        TUpdateGuard<IBitmapEditorLayer> update(layer);
        layer->SetEnabled(true);
        layer->Select(true);
    });
}

void TFrameLayerList::ActionLayerDeleteExecute()
{
    if (!FBitmapEditor || !FBitmapEditorLayers) return;
    IBitmapEditorLayers* layers = FBitmapEditorLayers;
    const int n = int(Selected().size());
    if (n == 0) return;
    // Walks from the top so that deleting index i leaves the lower indices still to be visited
    // unchanged. The topmost unselected layer, if any, is selected afterwards; deleting every
    // layer leaves nothing selected.
    Command(n < 2 ? QStringLiteral("Delete layer") : QStringLiteral("Delete layers"), [layers] {
        IBitmapEditorLayer* remaining = nullptr;
        for (int i = layers->GetCount() - 1; i >= 0; --i) {
            IBitmapEditorLayer* layer = layers->GetLayer(i);
            if (layer->GetSelected())
                layers->Delete(i);
            else if (!remaining)
                remaining = layer;
        }
        if (remaining) remaining->Select(false);
    });
}

void TFrameLayerList::ActionLayerUpExecute()
{
    if (!FBitmapEditor || !FBitmapEditorLayers) return;
    IBitmapEditorLayers* layers = FBitmapEditorLayers;
    const std::vector<IBitmapEditorLayer*> selected = Selected();
    if (selected.empty() || selected.back()->GetIndex() == layers->GetCount() - 1) return;
    // Walks downwards from the second-highest layer, so a selected block moves up as one: with
    // layers 1 and 2 selected in four, 2 goes to 3 and then 1 goes to 2. A selection already
    // touching the top was refused above.
    Command(selected.size() < 2 ? QStringLiteral("Move layer") : QStringLiteral("Move layers"), [layers] {
        for (int i = layers->GetCount() - 2; i >= 0; --i)
            if (layers->GetLayer(i)->GetSelected()) layers->Move(i, i + 1);
    });
}

void TFrameLayerList::ActionLayerDownExecute()
{
    if (!FBitmapEditor || !FBitmapEditorLayers) return;
    IBitmapEditorLayers* layers = FBitmapEditorLayers;
    const std::vector<IBitmapEditorLayer*> selected = Selected();
    if (selected.empty() || selected.front()->GetIndex() == 0) return;
    // The mirror of moving up: walks upwards from index 1, so the lowest selected layer moves
    // first and the block keeps its order.
    Command(selected.size() < 2 ? QStringLiteral("Move layer") : QStringLiteral("Move layers"), [layers] {
        for (int i = 1; i < layers->GetCount(); ++i)
            if (layers->GetLayer(i)->GetSelected()) layers->Move(i, i - 1);
    });
}

void TFrameLayerList::ActionLayerDuplicateExecute()
{
    if (!FBitmapEditor || !FBitmapEditorLayers) return;
    IBitmapEditorLayers* layers = FBitmapEditorLayers;
    const int n = int(Selected().size());
    if (n == 0) return;
    // Each selected layer costs one more layer against the pixel budget.
    CheckRoomFor(n);
    Command(n < 2 ? QStringLiteral("Duplicate layer") : QStringLiteral("Duplicate layers"), [layers] {
        // Every copy goes to the index just above the topmost selected layer, and the walk runs
        // top down. With A, B, C and A, B selected, B' goes to 2 and then A' to 2, giving A, B,
        // A', B', C. The selection moves from the originals to the copies.
        int target = -1;
        for (int i = layers->GetCount() - 1; i >= 0; --i) {
            IBitmapEditorLayer* layer = layers->GetLayer(i);
            if (!layer->GetSelected()) continue;
            if (target == -1) target = i + 1;
            IBitmapEditorLayer* copy = layer->Duplicate();
            layer->SetSelected(false);
            copy->SetIndex(target);
            copy->SetSelected(true);
            copy->SetName(Format(QStringLiteral("%s copy"), {layer->GetName()}));
        }
    });
}

void TFrameLayerList::ActionLayerMergeDownExecute()
{
    if (!FBitmapEditor || !FBitmapEditorLayers) return;
    IBitmapEditorLayers* layers = FBitmapEditorLayers;
    const std::vector<IBitmapEditorLayer*> selected = Selected();
    if (selected.empty() || selected.front()->GetIndex() == 0) return;
    IBitmapEditorLayer* layer = selected.front();
    // The lowest selected layer is drawn onto the one below it. That layer's opacity is baked into
    // its pixels first, so the result keeps the look of both; the upper layer is then deleted at
    // its index at that time.
    Command(QStringLiteral("Merge layers"), [layers, layer] {
        IBitmapEditorLayer* below = layers->GetLayer(layer->GetIndex() - 1);
        {
            TUpdateGuard<IBitmapEditorLayer> update(below);
            BakeOpacity(below);
            layer->DrawTo(below->GetBitmap());
            below->GetBitmap().Changed();
            below->SetOpacity(255);
            below->SetEnabled(true);
            below->Select(true);
        }
        layers->Delete(layer->GetIndex());
    });
}

void TFrameLayerList::ActionLayerMergeExecute()
{
    if (!FBitmapEditor || !FBitmapEditorLayers) return;
    IBitmapEditorLayers* layers = FBitmapEditorLayers;
    IBitmapEditor* editor = FBitmapEditor;
    const std::vector<IBitmapEditorLayer*> selected = Selected();
    if (selected.empty()) return;
    // Alt makes a stamp: a new layer above the topmost selected one receives the merge and the
    // sources stay. Only a stamp adds a layer, so only then is the budget checked.
    const bool stamp = Modifiers() & Qt::AltModifier;
    if (stamp) CheckRoomFor(1);
    IBitmapEditorLayer* topmost = selected.back();
    // Captured by reference, which holds because Command runs the work before returning.
    Command(stamp ? QStringLiteral("Stamp layers") : QStringLiteral("Merge layers"), [&] {
        IBitmapEditorLayer* target = topmost;
        if (stamp) {
            const int index = topmost->GetIndex();
            target = layers->Add();
            TUpdateGuard<IBitmapEditorLayer> update(target);
            target->SetName(Format(QStringLiteral("%s (merged)"), {topmost->GetName()}));
            target->SetIndex(index + 1);
        }
        {
            TUpdateGuard<IBitmapEditorLayer> update(target);
            const QPoint size = editor->GetImageSize();
            // Each selected layer is drawn bottom up into a fresh image-sized bitmap, which then
            // replaces the target's pixels.
            TBitmap32 merged(size.x(), size.y());
            for (IBitmapEditorLayer* layer : selected) layer->DrawTo(merged);
            target->GetBitmap().Assign(merged);
            target->GetBitmap().Changed();
        }
        // Without a stamp the other sources are deleted from the top down, each by its index at
        // that time, so the topmost selected layer is left holding the merge.
        if (!stamp)
            for (auto it = selected.rbegin(); it != selected.rend(); ++it)
                if (*it != target) layers->Delete((*it)->GetIndex());
        TUpdateGuard<IBitmapEditorLayer> update(target);
        target->SetOpacity(255);
        target->SetEnabled(true);
        target->Select(true);
    });
}

void TFrameLayerList::ActionLayerMergeVisibleExecute()
{
    if (!FBitmapEditor || !FBitmapEditorLayers) return;
    IBitmapEditorLayers* layers = FBitmapEditorLayers;
    IBitmapEditor* editor = FBitmapEditor;
    // The visible layers are listed bottom up; the topmost of them is the default target.
    const std::vector<IBitmapEditorLayer*> visible = ListOf(*layers->GetEnabled());
    if (visible.empty()) return;
    const bool stamp = Modifiers() & Qt::AltModifier;
    if (stamp) CheckRoomFor(1);
    TFrameLayerItem* row = PopupRow();
    Command(stamp ? QStringLiteral("Stamp visible layers") : QStringLiteral("Merge visible layers"), [&] {
        IBitmapEditorLayer* target = visible.back();
        if (stamp) {
            const int index = target->GetIndex();
            target = layers->Add();
            target->SetIndex(index + 1);
        } else if (row && row->BitmapEditorLayer()) {
            target = row->BitmapEditorLayer();
        }
        const QPoint size = editor->GetImageSize();
        TBitmap32 merged(size.x(), size.y());
        for (IBitmapEditorLayer* layer : visible) layer->DrawTo(merged);
        {
            TUpdateGuard<IBitmapEditorLayer> update(target);
            target->GetBitmap().Assign(merged);
            target->GetBitmap().Changed();
            target->SetOpacity(255);
            target->SetEnabled(true);
            target->Select(true);
        }
        if (!stamp)
            for (auto it = visible.rbegin(); it != visible.rend(); ++it)
                if (*it != target) layers->Delete((*it)->GetIndex());
    });
}

void TFrameLayerList::ActionLayerFlattenExecute()
{
    if (!FBitmapEditor || !FBitmapEditorLayers) return;
    IBitmapEditorLayers* layers = FBitmapEditorLayers;
    const std::vector<IBitmapEditorLayer*> visible = ListOf(*layers->GetEnabled());
    if (visible.empty()) return;
    // The lowest visible layer receives the picture; its own opacity is baked in before the others
    // are drawn onto it bottom up.
    IBitmapEditorLayer* bottom = visible.front();
    Command(QStringLiteral("Flatten image"), [&] {
        {
            TUpdateGuard<IBitmapEditorLayer> update(bottom);
            BakeOpacity(bottom);
            for (IBitmapEditorLayer* layer : visible)
                if (layer != bottom) layer->DrawTo(bottom->GetBitmap());
            bottom->GetBitmap().Changed();
            bottom->SetOpacity(255);
            bottom->Select(true);
        }
        // Every other layer is then deleted, hidden ones included, from the top down.
        for (int i = layers->GetCount() - 1; i >= 0; --i)
            if (layers->GetLayer(i) != bottom) layers->Delete(i);
    });
}

void TFrameLayerList::ActionLayerLinkExecute()
{
    if (!FBitmapEditor || !FBitmapEditorLayers) return;
    const std::vector<IBitmapEditorLayer*> selected = Selected();
    Command(QStringLiteral("Link layer"), [&] {
        // When all selected layers are already linked, the command unlinks each of them instead.
        const bool allLinked =
            std::all_of(selected.begin(), selected.end(), [](IBitmapEditorLayer* layer) { return layer->GetLinked(); });
        if (allLinked) {
            for (IBitmapEditorLayer* layer : selected) layer->Link(nullptr);
            return;
        }
        const auto firstLinked =
            std::find_if(selected.begin(), selected.end(), [](IBitmapEditorLayer* layer) { return layer->GetLinked(); });
        if (firstLinked != selected.end()) {
            const auto ring = (*firstLinked)->GetLinks();
            const bool oneRing = std::all_of(selected.begin(), selected.end(), [&ring](IBitmapEditorLayer* layer) {
                return !layer->GetLinked() || ring->Contains(layer);
            });
            // Linked members of different rings are unlinked first, so the links below form one
            // group.
            if (!oneRing)
                for (IBitmapEditorLayer* layer : selected)
                    if (layer->GetLinked()) layer->Link(nullptr);
        }
        // Each other selected layer is linked to the first selected one.
        for (size_t i = 1; i < selected.size(); ++i) selected.front()->Link(selected[i]);
    });
}

void TFrameLayerList::ActionLayerUnlinkExecute()
{
    if (!FBitmapEditor || !FBitmapEditorLayers) return;
    const std::vector<IBitmapEditorLayer*> selected = Selected();
    Command(QStringLiteral("Unlink layer"), [&] {
        for (IBitmapEditorLayer* layer : selected) layer->Link(nullptr);
    });
}

void TFrameLayerList::BlendActionExecute(TBlendAction* Action)
{
    if (!FBitmapEditor || !FBitmapEditorLayers || !Action->Blender) return;
    const std::vector<IBitmapEditorLayer*> selected = Selected();
    // The ID is read before the command, and every selected layer receives it.
    const QString id = Action->Blender->GetID();
    Command(QStringLiteral("Change layer blending"), [&] {
        for (IBitmapEditorLayer* layer : selected) layer->SetBlendMode(id);
    });
}

void TFrameLayerList::EditOpacityChange()
{
    if (FChanging) return;
    TimerOpacity->stop();
    TimerOpacity->start();
}

void TFrameLayerList::TimerOpacityTimer()
{
    // Stopped first so the repeating timer fires only once per run of changes.
    TimerOpacity->stop();
    if (!FBitmapEditor || !FBitmapEditorLayers) return;
    const std::vector<IBitmapEditorLayer*> selected = Selected();
    if (selected.empty()) return;
    // The spin box's range already holds the value within 0 to 255; the clamp keeps the narrowing
    // to 8 bits in range.
    const uint8_t value = uint8_t(std::clamp(EditOpacity->value(), 0, 255));
    Command(QStringLiteral("Alter opacity"), [&] {
        for (IBitmapEditorLayer* layer : selected) layer->SetOpacity(value);
    });
}

void TFrameLayerList::ActionLayerSaveExecute()
{
    // Unlike PopupRow this does not require the menu to be open, but the component must still be
    // one of the current rows.
    auto* row = dynamic_cast<TFrameLayerItem*>(PopupMenuLayers->property("PopupComponent").value<QObject*>());
    if (row && std::find(FRows.begin(), FRows.end(), row) != FRows.end()) row->SaveToFile();
}

void TFrameLayerList::ActionLayerLoadExecute()
{
    // Uses the same row lookup as saving; a component that is no longer a row, or the grid panel,
    // does nothing.
    auto* row = dynamic_cast<TFrameLayerItem*>(PopupMenuLayers->property("PopupComponent").value<QObject*>());
    if (row && std::find(FRows.begin(), FRows.end(), row) != FRows.end()) row->LoadFromFile();
}
