/*
 * Builds the frame's panes (resource tree, variants, frames, preview and editor), wires their
 * signals into guarded handlers, and keeps track of which item the preview, the editor and the
 * Properties pane each show. SetViewItem and SetEditItem decode the chosen item and pick a
 * factory. AttachView and AttachEditor then go through the shared AttachFrame template, which
 * saves and deactivates the frame that was attached, puts the new control in the pane, and shows
 * the pane's error frame instead when the start throws. Pending edits are gathered from the tree's
 * rename edit, the editor and the property inspector, so HasPendingEdits, CommitPendingEdits and
 * DiscardPendingEdits treat them as one. CreatePanes must run before the setters, because they use
 * the panes, menus and actions it creates.
 */
#include "koAtelierFrame.h"
#include "koAtelierFrameCommands.h"

#include "PendingEdits.h"
#include "koDockForm.h"
#include "koFancyGlyphButton.h"
#include "koSplitter.h"
#include "koTreeView.h"
#include "platform/Format.h"
#include "PlainText.h"
#include "ReadOnlyEditor.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {
// Each template has one %s slot: ShowUndecoded fills it with the item's decode error, and
// AttachFrame fills it with the message of the exception a start threw.
const char* const SViewInitError = "Failed to initialize resource view:\r%s";
const char* const SEditInitError = "Failed to initialize the editor:\r%s";

// An item whose bytes did not decode when first chosen: the pane says why instead of a view or an editor.
void ShowUndecoded(TFrameViewEditHandlerError* ErrorFrame, const char* ErrorText, TCustomResourceItem* Item)
{
    // The pane caption stays as the preceding AttachView(nullptr) or AttachEditor(nullptr) left
    // it, so the pane reads just "Preview" or "Edit" above the error.
    ErrorFrame->SetText(Format(ErrorText, {Item->DecodeError()}));
    ErrorFrame->show();
}

// Qt must not see exceptions: event handlers run guarded.
void Guarded(const std::function<void()>& Handler) { GuardedCall(Handler); }
} // namespace

// TWorkspacePane

TWorkspacePane::TWorkspacePane(const QString& Name, const QString& Caption, QWidget* Parent) : QWidget(Parent)
{
    setObjectName(Name);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FHeader = new QWidget(this);
    FHeader->setAutoFillBackground(true);
    // A fixed vertical policy keeps the header at its own height, so any extra height goes to the
    // content area added below with stretch 1.
    FHeader->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    QPalette palette = FHeader->palette();
    palette.setColor(QPalette::Window, clGradientInactiveCaption());
    FHeader->setPalette(palette);
    auto* header = new QHBoxLayout(FHeader);
    header->setContentsMargins(6, 2, 2, 2);
    FHeaderLabel = CreatePlainLabel(QString(), FHeader);
    header->addWidget(FHeaderLabel, 1);
    FOptionsButton = new QToolButton(FHeader);
    FOptionsButton->setText(QStringLiteral("Options"));
    FOptionsButton->setToolTip(QStringLiteral("Options"));
    FOptionsButton->setAutoRaise(true);
    FOptionsButton->setPopupMode(QToolButton::InstantPopup);
    FOptionsButton->setArrowType(Qt::DownArrow);
    // This hides the style's drop-down indicator, so only the down arrow set above marks the
    // button.
    FOptionsButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    // The button stays hidden until SetPopupMenu gives the pane a menu.
    FOptionsButton->setVisible(false);
    header->addWidget(FOptionsButton);
    layout->addWidget(FHeader);
    // The content area takes the room even while it is empty, so the header stays on top.
    auto* content = new QWidget(this);
    content->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    FContent = new QVBoxLayout(content);
    FContent->setContentsMargins(0, 0, 0, 0);
    FContent->setSpacing(0);
    layout->addWidget(content, 1);
    SetText(Caption);
}

void TWorkspacePane::SetText(const QString& Value)
{
    // The label check lets a repeat of the same text through while the label is still empty. The
    // constructor's first call therefore always sets the label and window title and emits
    // TextChanged, even when Caption equals the initial FText.
    if (Value == FText && !FHeaderLabel->text().isEmpty()) return;
    FText = Value;
    FHeaderLabel->setText(Value);
    setWindowTitle(Value);
    Q_EMIT TextChanged(Value);
}

void TWorkspacePane::SetPopupMenu(QMenu* Value)
{
    FPopupMenu = Value;
    // The menu is also stored as a dynamic property under DockPopupMenuProperty, so it can be read
    // through QObject::property without knowing the pane's type.
    setProperty(DockPopupMenuProperty, QVariant::fromValue<QObject*>(Value));
    FOptionsButton->setMenu(Value);
    // Passing nullptr detaches the menu and hides the button again.
    FOptionsButton->setVisible(Value != nullptr);
}

// The panes of the frame

void TFrameAtelier::CreatePanes()
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    FPanelResources = new TWorkspacePane(QStringLiteral("PanelResources"), QStringLiteral("Resources"), this);
    FTreeViewResources = new TTreeView(FPanelResources);
    FTreeViewResources->setObjectName(QStringLiteral("TreeViewResources"));
    FTreeViewResources->setHeaderHidden(true);
    FTreeViewResources->setColumnCount(1);
    FTreeViewResources->setIndentation(19);
    FTreeViewResources->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTreeViewResources->setAllColumnsShowFocus(true);
    FTreeViewResources->SetRightClickSelect(true);
    FTreeViewResources->setUniformRowHeights(true);
    FTreeViewResources->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FTreeViewResources->setItemDelegate(new TResourceNameDelegate(this));
    // The frame filters the tree's events; the handling is in the frame's eventFilter.
    FTreeViewResources->installEventFilter(this);
    FPanelResources->Content()->addWidget(FTreeViewResources);
    connect(FTreeViewResources, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* current, QTreeWidgetItem* previous) {
                Guarded([&] { TreeCurrentChanged(current, previous); });
            });
    // A click on the node already chosen shows its item in the Properties pane again, in place of an
    // element of it an editor put there (a dialog's control): no selection change says so.
    connect(FTreeViewResources, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) {
        Guarded([&] {
            // The click is handled only on the current node and only when no selection is waiting
            // (no pending node, select timer stopped). Otherwise the selection change that follows
            // takes care of the panes.
            if (node != FTreeViewResources->currentItem() || FPendingSelectNode || FTimerSelect->isActive()) return;
            if (!dynamic_cast<TCustomTreeNodeResourceItem*>(node) || !FInspectResourceItem) return;
            // The editor is told first, so it can give up the element it had put in the Properties
            // pane.
            if (FResourceItemEditor) FResourceItemEditor->ItemInspected();
            // Because the item equals FInspectResourceItem, SetInspectItem takes its early branch
            // and only adds the item to the inspector again, with no rebinding.
            SetInspectItem(FInspectResourceItem);
        });
    });
    connect(FTreeViewResources, &QTreeWidget::itemExpanded, this, [](QTreeWidgetItem* node) {
        // Only resource nodes react to being expanded; other node kinds are ignored.
        if (auto* resourceNode = dynamic_cast<TTreeNodeResource*>(node)) resourceNode->Expanding();
    });

    FPanelVariants = new TWorkspacePane(QStringLiteral("PanelVariants"), QStringLiteral("Variants"), this);
    // A resource may have thousands of languages: one painted list, as the Frames pane's.
    FVariantStrip = new TResourceVariantStrip(FPanelVariants);
    FVariantStrip->setObjectName(QStringLiteral("ScrollBoxChildren"));
    // The outline uses the frame's window colour, read once here.
    FVariantStrip->SetOutlineColor(palette().color(QPalette::Window));
    FVariantStrip->OnChoose = [this](int Row) { VariantRowChosen(Row); };
    FPanelVariants->Content()->addWidget(FVariantStrip);
    FPanelFrames = new TWorkspacePane(QStringLiteral("PanelFrames"), QStringLiteral("Frames"), this);
    // An animation may hold tens of thousands of frames: one painted list, not a button each.
    FFrameStrip = new TResourceItemStrip(FPanelFrames);
    FFrameStrip->setObjectName(QStringLiteral("ScrollBoxFrames"));
    FFrameStrip->OnChoose = [this](int Row) { FrameRowChosen(Row); };
    FPanelFrames->Content()->addWidget(FFrameStrip);

    FPanelPreview = new TWorkspacePane(QStringLiteral("PanelPreview"), QStringLiteral("Preview"), this);
    FFrameViewError = new TFrameViewEditHandlerError(FPanelPreview);
    FFrameViewError->setObjectName(QStringLiteral("FrameViewError"));
    FFrameViewError->hide();
    FPanelPreview->Content()->addWidget(FFrameViewError);
    FPanelEditor = new TWorkspacePane(QStringLiteral("PanelEditor"), QStringLiteral("Edit"), this);
    FFrameEditError = new TFrameViewEditHandlerError(FPanelEditor);
    FFrameEditError->setObjectName(QStringLiteral("FrameEditError"));
    FFrameEditError->hide();
    FPanelEditor->Content()->addWidget(FFrameEditError);
    FEditReadOnlyNote = CreatePlainLabel(QString(), FPanelEditor);
    FEditReadOnlyNote->setObjectName(QStringLiteral("EditReadOnlyNote"));
    FEditReadOnlyNote->setWordWrap(true);
    FEditReadOnlyNote->setContentsMargins(4, 4, 4, 4);
    FEditReadOnlyNote->hide();
    FPanelEditor->Content()->addWidget(FEditReadOnlyNote);
    FEditRefusalNote = CreatePlainLabel(QString(), FPanelEditor);
    FEditRefusalNote->setObjectName(QStringLiteral("EditRefusalNote"));
    FEditRefusalNote->setWordWrap(true);
    FEditRefusalNote->setContentsMargins(4, 4, 4, 4);
    FEditRefusalNote->hide();
    FPanelEditor->Content()->addWidget(FEditRefusalNote);

    FPopupActionBarPreview = new QMenu(this);
    FPopupActionBarPreview->setObjectName(QStringLiteral("PopupActionBarPreview"));
    connect(FPopupActionBarPreview, &QMenu::aboutToShow, this, [this] { Guarded([this] { PopupPreview(); }); });
    FPanelPreview->SetPopupMenu(FPopupActionBarPreview);
    FPopupActionBarEdit = new QMenu(this);
    FPopupActionBarEdit->setObjectName(QStringLiteral("PopupActionBarEdit"));
    connect(FPopupActionBarEdit, &QMenu::aboutToShow, this, [this] { Guarded([this] { PopupEdit(); }); });
    FPanelEditor->SetPopupMenu(FPopupActionBarEdit);
    FActionViewAs = new QAction(QStringLiteral("View as"), this);
    FActionViewAs->setEnabled(false);
    FActionEditAs = new QAction(QStringLiteral("Edit as"), this);
    FActionEditAs->setEnabled(false);

    // Until the panes are docked: resources and variants on the left, preview over the editor.
    auto* left = new TSplitter(Qt::Vertical, this);
    left->addWidget(FPanelResources);
    left->addWidget(FPanelVariants);
    left->addWidget(FPanelFrames);
    // With factors 3 and 2, the resources pane takes three fifths and the variants pane two fifths
    // of any extra height. The frames pane keeps the default factor 0.
    left->setStretchFactor(0, 3);
    left->setStretchFactor(1, 2);
    auto* right = new TSplitter(Qt::Vertical, this);
    right->addWidget(FPanelPreview);
    right->addWidget(FPanelEditor);
    auto* main = new TSplitter(Qt::Horizontal, this);
    main->addWidget(left);
    main->addWidget(right);
    main->setStretchFactor(1, 1);
    // The right side has stretch 1 and the left the default 0, so after these starting widths of
    // 260 and 640 a wider window widens only the preview and editor.
    main->setSizes({260, 640});
    layout->addWidget(main);
    FSplitters = main;
    // The frames pane starts hidden; it is shown elsewhere.
    FPanelFrames->hide();
    // This runs once here and again on each palette change through changeEvent.
    ApplyPaneColor();
}

void TFrameAtelier::ApplyPaneColor()
{
    const QColor color = PaneColor();
    QPalette tree = FTreeViewResources->palette();
    tree.setColor(QPalette::Base, color);
    FTreeViewResources->setPalette(tree);
    // The static_cast gives the initializer list a single element type; it compiles only because
    // TResourceVariantStrip derives from TResourceItemStrip.
    for (TResourceItemStrip* list : {static_cast<TResourceItemStrip*>(FVariantStrip), FFrameStrip}) {
        QPalette strip = list->palette();
        // Both Window and Base are set, so either background role a strip paints with matches the
        // tree's Base colour.
        strip.setColor(QPalette::Window, color);
        strip.setColor(QPalette::Base, color);
        list->setPalette(strip);
    }
}

void TFrameAtelier::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // This is a Qt event handler, so the repaint of the pane colours runs guarded.
    if (Event->type() == QEvent::PaletteChange) Guarded([this] { ApplyPaneColor(); });
}

// The view, the editor and the inspected item

void TFrameAtelier::SetViewItem(TCustomResourceItem* Item)
{
    // Choosing the same item again keeps the attached view as it is instead of recreating it.
    if (Item == FViewResourceItem) return;
    // The old view is released while FViewResourceItem still names its item. Its settings are
    // saved and the caption goes back to "Preview".
    AttachView(nullptr);
    FViewResourceItem = Item;
    if (Item) {
        // Factories choose by what the item holds.
        Item->Decode();
        // With a decode error no factory is searched; the pane shows only the error frame.
        if (!Item->DecodeError().isEmpty())
            ShowUndecoded(FFrameViewError, SViewInitError, Item);
        else if (TResourceItemViewFactoryClass factory = ResourceItemViewDatabase()->Find(Item))
            AttachView(factory);
    } else {
        // Clearing the tag makes PopupPreview rebuild its menu for the next item, even if that
        // item has the same address.
        FPreviewMenuTag = nullptr;
    }
    FActionViewAs->setEnabled(FViewResourceItem != nullptr);
}

void TFrameAtelier::SetEditItem(TCustomResourceItem* Item)
{
    if (Item == FEditResourceItem) return;
    // A pending "edit as" choice is used up only when a real item is set. std::exchange clears it,
    // so it applies to one item. A null item leaves it for the next one, and so does the early
    // return for the same item.
    const TResourceItemEditorFactoryClass editAs = Item ? std::exchange(FEditAsOnce, nullptr) : nullptr;
    AttachEditor(nullptr);
    FEditResourceItem = Item;
    if (Item) {
        Item->Decode();
        bool handled = false;
        // The requested factory is kept only if the database lists it for this item. Otherwise
        // `handled` stays false and the database's default Find picks the editor.
        if (editAs)
            ResourceItemEditorDatabase()->Find(Item, [&](TResourceItemEditorFactoryClass Factory, bool&) { handled = handled || Factory == editAs; });
        if (!Item->DecodeError().isEmpty())
            ShowUndecoded(FFrameEditError, SEditInitError, Item);
        else if (TResourceItemEditorFactoryClass factory = handled ? editAs : ResourceItemEditorDatabase()->Find(Item))
            AttachEditor(factory);
    } else {
        FEditMenuTag = nullptr;
    }
    FActionEditAs->setEnabled(FEditResourceItem != nullptr);
}

namespace {
// Settings move only when the frame implements ISettingsProvider and hands back non-null settings;
// any other frame is skipped without an error.
template <class TFace>
void SaveFrameSettings(const std::shared_ptr<TFace>& Frame, const IConfigurationServicePtr& Section)
{
    auto* provider = dynamic_cast<ISettingsProvider*>(Frame.get());
    ISettings* settings = nullptr;
    QString key;
    if (provider && provider->GetSettings(settings, key) && settings) Section->SaveSettings(key, settings);
}

template <class TFace>
void LoadFrameSettings(const std::shared_ptr<TFace>& Frame, const IConfigurationServicePtr& Section)
{
    auto* provider = dynamic_cast<ISettingsProvider*>(Frame.get());
    ISettings* settings = nullptr;
    QString key;
    if (provider && provider->GetSettings(settings, key) && settings) Section->LoadSettings(key, settings);
}
} // namespace

namespace {
void DeactivateFrame(IResourceItemView&) {}
void DeactivateFrame(IResourceItemEditor& Editor) { Editor.Deactivate(); }

// Puts a new view or editor into its pane: Frame holds the one attached (released first, with its
// settings saved), Created the new one or nullptr. A start that fails shows the error frame instead.
template <class TFace>
void AttachFrame(std::shared_ptr<TFace>& Frame, std::shared_ptr<TFace> Created, TCustomResourceItem* Item,
                 TWorkspacePane* Pane, TFrameViewEditHandlerError* ErrorFrame, const IConfigurationServicePtr& Section,
                 const QString& Caption, const char* ErrorText)
{
    if (Frame) {
        // Moving out of Frame leaves it empty while the old frame's settings are saved and it is
        // deactivated.
        std::shared_ptr<TFace> released = std::move(Frame);
        SaveFrameSettings(released, Section);
        DeactivateFrame(*released);
    }
    ErrorFrame->hide();
    if (!Created) {
        Pane->SetText(Caption);
        return;
    }
    QWidget* control = Created->GetControl();
    control->setObjectName(QString());
    // The control stays hidden until SetResourceItem succeeds, so a start that fails never shows a
    // half-filled control.
    control->hide();
    Pane->Content()->addWidget(control);
    try {
        Created->SetResourceItem(Item);
    } catch (const Exception& error) {
        control->hide();
        Pane->SetText(Caption);
        ErrorFrame->SetText(Format(ErrorText, {error.Message()}));
        ErrorFrame->show();
        // Frame is not assigned on this path, so after a failed start the pane has no frame
        // attached and only shows the error.
        DeactivateFrame(*Created);
        return;
    }
    Frame = Created;
    // Settings are loaded after the frame is stored and before its control is shown.
    LoadFrameSettings(Created, Section);
    control->show();
    const QString title = Created->GetCaption();
    // For example, caption "Edit" and frame title "Hex" give "Edit (Hex)"; an empty title leaves
    // just "Edit".
    Pane->SetText(title.isEmpty() ? Caption : Caption + QStringLiteral(" (") + title + QLatin1Char(')'));
}
} // namespace

void TFrameAtelier::AttachView(TResourceItemViewFactoryClass Factory)
{
    AttachFrame(FResourceItemView, Factory ? Factory->CreateView() : nullptr, FViewResourceItem, FPanelPreview,
                FFrameViewError, ViewersConfigurationService(), QStringLiteral("Preview"), SViewInitError);
}

void TFrameAtelier::AttachEditor(TResourceItemEditorFactoryClass Factory)
{
    // Both notes are hidden first, so a note from the previous item or editor never stays under a
    // new one.
    FEditReadOnlyNote->hide();
    FEditRefusalNote->hide();
    AttachFrame(FResourceItemEditor, Factory ? Factory->CreateEditor() : nullptr, FEditResourceItem, FPanelEditor,
                FFrameEditError, EditorsConfigurationService(), QStringLiteral("Edit"), SEditInitError);
    // This runs on every attach, including a null factory and a failed start, so the history join
    // always follows the current item.
    if (FItemCommands) FItemCommands->JoinEditorHistory(FEditResourceItem, Factory);
    // The item says once whether it can be changed; its editor of whatever kind then takes nothing that
    // would be refused and lost.
    if (!FResourceItemEditor || !FEditResourceItem) return;
    if (auto* editor = dynamic_cast<TCustomResourceItemEditor*>(FResourceItemEditor.get()))
        connect(editor, &TCustomResourceItemEditor::EditRefused, FEditRefusalNote, [note = FEditRefusalNote](const QString& Reason) {
            note->setText(Reason);
            note->setVisible(!Reason.isEmpty());
        });
    const QString reason = FEditResourceItem->ReadOnlyReason();
    if (reason.isEmpty()) return;
    // Read-only is applied to the control itself, so it works for an editor of any kind.
    MakeEditorReadOnly(FResourceItemEditor->GetControl());
    FEditReadOnlyNote->setText(reason);
    FEditReadOnlyNote->show();
}

void TFrameAtelier::SetInspectItem(TCustomResourceItem* Item)
{
    // Inspecting the same item again only adds its instance; the inspector is not rebound.
    if (Item == FInspectResourceItem) {
        if (FPropertyInspector) FPropertyInspector->AddInstance(Item, true);
        return;
    }
    // Both fields are cleared before the old inspector is unbound, so a callback during
    // SetResourceItem(nullptr) finds no item inspected and no inspector.
    FInspectResourceItem = nullptr;
    if (FPropertyInspector) {
        IAtelierPropertyInspector* inspector = FPropertyInspector;
        FPropertyInspector = nullptr;
        inspector->SetResourceItem(nullptr);
    }
    FInspectResourceItem = Item;
    if (Item) {
        Item->Decode();
        FPropertyInspector = GetItemPropertyInspector(Item);
        if (FPropertyInspector) {
            FPropertyInspector->SetResourceItem(Item);
            FPropertyInspector->AddInstance(Item, true);
        }
    }
}

void TFrameAtelier::Deactivate()
{
    // Passing nullptr to RemoveInstance hands the instance removal to the inspector without naming
    // an item.
    if (FPropertyInspector) FPropertyInspector->RemoveInstance(nullptr);
}

// Values typed and not yet committed

std::vector<IPendingEdits*> TFrameAtelier::PendingEditHolders() const
{
    std::vector<IPendingEdits*> holders;
    if (auto* editor = dynamic_cast<IPendingEdits*>(FResourceItemEditor.get())) holders.push_back(editor);
    // The pane stays bound to what an editor showed in it after the tree let go of the item.
    IAtelierPropertyInspector* pane = FPropertyInspector ? FPropertyInspector : GetItemPropertyInspector(nullptr);
    if (auto* inspector = dynamic_cast<IPendingEdits*>(pane)) holders.push_back(inspector);
    return holders;
}

QLineEdit* TFrameAtelier::RenameEdit(TCustomTreeNodeResourceItem*& Node) const
{
    Node = nullptr;
    if (!FTreeViewResources || !FTreeViewResources->IsEditingItem()) return nullptr;
    const QModelIndex index = FTreeViewResources->currentIndex();
    auto* edit = qobject_cast<QLineEdit*>(FTreeViewResources->indexWidget(index));
    Node = dynamic_cast<TCustomTreeNodeResourceItem*>(FTreeViewResources->itemFromIndex(index));
    // When the edited row is not a resource item node, both results are null even while an edit is
    // open.
    return Node ? edit : nullptr;
}

bool TFrameAtelier::HasPendingEdits()
{
    TCustomTreeNodeResourceItem* node = nullptr;
    // An open rename whose text still equals the node's counts as no pending edit.
    if (const QLineEdit* edit = RenameEdit(node); edit && edit->text() != node->text(0)) return true;
    for (IPendingEdits* holder : PendingEditHolders())
        if (holder->HasPendingEdits()) return true;
    return false;
}

void TFrameAtelier::CommitPendingEdits()
{
    TCustomTreeNodeResourceItem* node = nullptr;
    if (QLineEdit* edit = RenameEdit(node); edit && edit->text() != node->text(0)) {
        // The rename closes as Enter closes it; a refused name leaves the node's text in the edit.
        try {
            // If RenameNode throws, the edit gets the node's text back and the exception is
            // rethrown with the editor still open. On success the edit is set to the node's
            // accepted text before closing.
            RenameNode(node, edit->text());
        } catch (...) {
            edit->setText(node->text(0));
            throw;
        }
        edit->setText(node->text(0));
        Q_EMIT FTreeViewResources->itemDelegate()->closeEditor(edit, QAbstractItemDelegate::NoHint);
    }
    for (IPendingEdits* holder : PendingEditHolders()) holder->CommitPendingEdits();
}

void TFrameAtelier::DiscardPendingEdits()
{
    TCustomTreeNodeResourceItem* node = nullptr;
    // Discarding closes the rename whether or not its text changed, restoring the node's text
    // first.
    if (QLineEdit* edit = RenameEdit(node)) {
        edit->setText(node->text(0));
        Q_EMIT FTreeViewResources->itemDelegate()->closeEditor(edit, QAbstractItemDelegate::NoHint);
    }
    for (IPendingEdits* holder : PendingEditHolders()) holder->DiscardPendingEdits();
}
