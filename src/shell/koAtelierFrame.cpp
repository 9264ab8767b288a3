#include "koAtelierFrame.h"
#include "DockDragSizes.h"
#include "DockLayoutSettler.h"

#include "koAtelierFrameCommands.h"
#include "WorkspaceHistory.h"
#include "koCursorService.h"
#include "koGlyphService.h"
#include "koImageList.h"
#include "koTreeView.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceItemSymbols.h"
#include "model/koResources.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"
#include "platform/ShellLink.h"
#include "platform/UpdateGuard.h"

#include <QFileInfo>
#include <QScrollArea>
#include <QTimer>
#include <optional>

namespace {
// The file named once, and what it is not: the name of the reader that is missing tells a user nothing.
const char* const SNoReader = "%s: not a module of a kind the program reads";

// Qt must not see exceptions: event handlers run guarded.
void Guarded(const std::function<void()>& Handler) { GuardedCall(Handler); }

TCustomResourceItem* TopItem(TCustomResourceItem* Item)
{
    while (Item && Item->Parent()) Item = Item->Parent();
    return Item;
}
} // namespace

// TFrameAtelier

TFrameAtelier::TFrameAtelier(QWidget* Owner) : QWidget(Owner)
{
    setObjectName(QStringLiteral("FrameAtelier"));
    auto appStart = SaveCursor(crAppStart);

    FBusyCursor = CursorService()->GetCursor(QStringLiteral("KO_BUSY"), crHourGlass);
    if (FBusyCursor != crHourGlass)
        ScreenCursors().SetHandle(crHourGlass, ScreenCursors().Handle(FBusyCursor));

    FImageListResourceTypes = std::make_unique<TImageList>(16, 16);
    auto glyphs = GlyphService();
    FDefaultGlyphType = glyphs->LoadGlyph(QStringLiteral("RES_GENERIC_TYPE"), QStringLiteral("generic.type"), gsSmall, gsNormal);
    FDefaultGlyphItem = glyphs->LoadGlyph(QStringLiteral("RES_GENERIC_ITEM"), QStringLiteral("generic.item"), gsSmall, gsNormal);
    FInfoGlyph = glyphs->LoadGlyph(QStringLiteral("RES_INFO_TYPE"), QStringLiteral("info.type"), gsSmall, gsNormal);

    CreatePanes();
    FItemCommands = new TAtelierItemCommands(this);

    FTimerSelect = new QTimer(this);
    FTimerSelect->setInterval(200);
    connect(FTimerSelect, &QTimer::timeout, this, [this] { Guarded([this] { TimerSelectTimer(); }); });

    FSettings = std::make_unique<TAtelierSettings>(this);
    RegisterAtelier(this, FPreviousAtelier);
}

TFrameAtelier::~TFrameAtelier()
{
    Guarded([this] {
        auto busy = SaveCursor(FBusyCursor);
        ClearWorkspace();
    });
    // Whatever the clearing left behind must not outlive the panes it sits in.
    FResourceItemEditor.reset();
    FResourceItemView.reset();
    FVariantStrip->Clear();
    FFrameStrip->Clear();
    UnregisterAtelier(this);
}

// Module operations

void TFrameAtelier::ClearWorkspace() { TakeResourceModule().reset(); }

std::unique_ptr<TCustomResourceModule> TFrameAtelier::TakeResourceModule()
{
    SelectChild(nullptr);
    FVariantStrip->Clear();
    FFrameStrip->Clear();
    FTimerSelect->stop();
    FPendingSelectNode = nullptr;
    {
        const QSignalBlocker block(FTreeViewResources);
        FTreeViewResources->clear();
    }
    FNodeIndex->Nodes.clear();
    FCurrentNode = nullptr;
    // The tree's steps hold items of the module; they go with it.
    if (FItemCommands) FItemCommands->ForgetSteps();
    std::unique_ptr<TCustomResourceModule> module = std::move(FResourceModule);
    if (module) module->Unsubscribe(this);
    FSymbolsResourceItem = nullptr;
    FFilename.clear();
    return module;
}

void TFrameAtelier::SetResourceModule(std::unique_ptr<TCustomResourceModule> Value)
{
    if (Value && Value.get() == FResourceModule.get()) return;
    if (FItemCommands) FItemCommands->ForgetSteps();
    if (FResourceModule) {
        FResourceModule->Unsubscribe(this);
        FResourceModule.reset();
    }
    FSymbolsResourceItem = nullptr;
    FResourceModule = std::move(Value);
    if (!FResourceModule) return;
    FResourceModule->Subscribe(this);
    for (TCustomResourceItem* item : *FResourceModule->Items())
        if (dynamic_cast<TSymbolsResourceItem*>(item)) {
            FSymbolsResourceItem = item;
            break;
        }
}

bool TFrameAtelier::TryLoadFromFile(const QString& Filename, const TResourceProgress& ProgressCallback)
{
    auto busy = SaveCursor(FBusyCursor);
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(Filename, nullptr, ProgressCallback);
    if (!module) return false;
    const QString previousName = FFilename;
    std::unique_ptr<TCustomResourceModule> previous = TakeResourceModule();
    try {
        InstallModule(std::move(module), Filename, ProgressCallback);
    } catch (...) {
        try {
            if (previous) InstallModule(std::move(previous), previousName);
        } catch (...) {
            // The fill's own error is the one to report.
        }
        if (!FResourceModule) NewModule();
        throw;
    }
    return true;
}

void TFrameAtelier::LoadFromFile(const QString& Filename, const TResourceProgress& ProgressCallback)
{
    if (!TryLoadFromFile(Filename, ProgressCallback)) throw Exception(Format(SNoReader, {Filename}));
}

void TFrameAtelier::LoadFromStream(TStream& Stream, const QString& Filename)
{
    ClearWorkspace();
    std::optional<TMessageContextScope> context;
    if (!Filename.isEmpty()) context.emplace(ExtractFileName(Filename), nullptr);
    Stream.Seek(0, soBeginning);
    std::unique_ptr<TCustomResourceModule> module = Filename.isEmpty()
                                                        ? TCustomResourceModule::LoadFromStream(Stream)
                                                        : TCustomResourceModule::LoadFromStream(Stream, Filename);
    if (module) InstallModule(std::move(module), Filename);
}

void TFrameAtelier::InstallModule(std::unique_ptr<TCustomResourceModule> Module, const QString& Filename,
                                  const TResourceProgress& ProgressCallback)
{
    ClearWorkspace();
    SetResourceModule(std::move(Module));
    try {
        std::optional<TMessageContextScope> context;
        if (!Filename.isEmpty()) context.emplace(ExtractFileName(Filename), nullptr);
        FillTree(ProgressCallback);
    } catch (...) {
        ClearWorkspace();
        throw;
    }
    FFilename = Filename;
}

TCustomResourceModule* TFrameAtelier::NewModule()
{
    auto module = std::make_unique<TResourceModule>();
    module->SetNewProject(true);
    InstallModule(std::move(module), QString());
    return FResourceModule.get();
}

namespace {
// Every resource node shows again what its items hold: the name and the change mark. For changes the
// module reports as a whole (a batch, such as removing symbols that named resources), which tell no
// item's node on their own, and for a save that failed after changing items on the way.
void RefreshResourceNodes(QTreeWidget* Tree)
{
    const auto refresh = [](TTreeNodeResource* Node) {
        auto* node = dynamic_cast<TCustomTreeNodeResourceItem*>(Node);
        if (!node) return;
        TCustomResourceItem* shown = nullptr;
        bool modified = false;
        if (auto* group = dynamic_cast<TTreeNodeResourceGroupItem*>(node)) {
            shown = group->Item();
            modified = shown && shown->Modified();
        } else {
            for (TCustomResourceItem* item : *node->Items()) modified = modified || item->Modified();
            if (node->Items()->Count() > 0) shown = node->Items()->Items(0);
        }
        node->SetStateIndex(modified ? 2 : 0);
        // An internal item's node shows its type, not its name.
        if (shown && !dynamic_cast<TTreeNodeInfoItem*>(node) && node->text(0) != shown->FriendlyName())
            node->setText(0, shown->FriendlyName());
    };
    for (int i = 0; i < Tree->topLevelItemCount(); ++i) {
        auto* root = dynamic_cast<TTreeNodeResource*>(Tree->topLevelItem(i));
        if (!root) continue;
        refresh(root);
        for (int c = 0; c < root->ChildNodeCount(); ++c) refresh(root->ChildNode(c));
    }
}
} // namespace

void TFrameAtelier::SaveToFile(const QString& Filename, const TResourceProgress& ProgressCallback)
{
    ATELIER_ASSERT(FResourceModule != nullptr);
    TRCMainHeaderGift header;
    try {
        // Saved as a script, a project gets a header of its own for C code to include; a save that fails
        // takes it back, as it changes nothing else.
        if (TResourceModuleRC::Handles(Filename)) header = GiveRCMainHeader(FResourceModule.get(), Filename);
        FResourceModule->SaveToFile(Filename, nullptr, ProgressCallback);
    } catch (...) {
        header.TakeBack();
        // Writers change items on the way (string tables split into blocks) and the module puts their
        // flags back without a word: the marks follow the flags again, as they were before the save.
        RefreshResourceNodes(FTreeViewResources);
        throw;
    }
    QTreeWidgetItemIterator it(FTreeViewResources);
    for (; *it; ++it)
        if (auto* node = dynamic_cast<TTreeNodeResource*>(*it); node && node->StateIndex() == 2) node->SetStateIndex(0);
    for (int i = 0; i < FTreeViewResources->topLevelItemCount(); ++i) {
        auto* typeNode = dynamic_cast<TTreeNodeResource*>(FTreeViewResources->topLevelItem(i));
        if (!typeNode) continue;
        for (int c = 0; c < typeNode->ChildNodeCount(); ++c)
            if (TTreeNodeResource* child = typeNode->ChildNode(c); child->StateIndex() == 2) child->SetStateIndex(0);
    }
}

// Notifications of the module

void TFrameAtelier::UpdateNodeMark(TCustomResourceItem* Top)
{
    if (TCustomTreeNodeResourceItem* node = FindItemNode(Top)) node->SetStateIndex(Top->Modified() ? 2 : 0);
}

void TFrameAtelier::ForgetItem(TCustomResourceItem* Item)
{
    // An item that left the module by other means than the tree's own commands must not stay in a node.
    if (FResourceItemView && FViewResourceItem == Item) SetViewItem(nullptr);
    if (FEditResourceItem == Item) SetEditItem(nullptr);
    if (FInspectResourceItem == Item) SetInspectItem(nullptr);
    // A frame that goes leaves the Frames pane; its animation, the whole list.
    if (Item == FChildResourceItem) {
        FFrameStrip->Clear();
    } else if (Item->Parent() && Item->Parent() == FChildResourceItem) {
        if (const int row = FFrameStrip->RowOfItem(Item); row >= 0) FFrameStrip->Remove(row);
    }
    if (FSelectResourceItem == Item) FSelectResourceItem = nullptr;
    if (FChildResourceItem == Item) FChildResourceItem = nullptr;
    if (FFrameResourceItem == Item) FFrameResourceItem = nullptr;
    if (FSymbolsResourceItem == Item) FSymbolsResourceItem = nullptr;
    if (FPreviewMenuTag == Item) FPreviewMenuTag = nullptr;
    if (FEditMenuTag == Item) FEditMenuTag = nullptr;
    if (Item->Parent()) return;
    TCustomTreeNodeResourceItem* node = FindItemNode(Item);
    if (!node) return;
    if (auto* group = dynamic_cast<TTreeNodeResourceGroupItem*>(node)) {
        if (group->Item() != Item) return;
    } else {
        node->Items()->Extract(Item);
        if (node->Items()->Count() > 0) return;
    }
    const QSignalBlocker block(FTreeViewResources);
    node->Purge();
    FCurrentNode = FTreeViewResources->currentItem();
}

namespace {
// The node's other variants have another name than Item.
bool HoldsOtherNames(TCustomTreeNodeResourceItem* Node, TCustomResourceItem* Item)
{
    if (!dynamic_cast<TTreeNodeResourceItem*>(Node) || Item->Parent()) return false;
    for (TCustomResourceItem* other : *Node->Items())
        if (other != Item && other->Name() != Item->Name()) return true;
    return false;
}

// Symbols of the module's own files; the Windows constants waiting on demand do not count.
bool HasOwnSymbols(TCustomResourceModule* Module)
{
    TResourceSymbols* symbols = Module->Symbols();
    for (int i = 0; i < symbols->Count(); ++i) {
        TResourceSymbolFile* file = symbols->Items(i)->SourceFile();
        if (!file || !file->IncludeOnDemand()) return true;
    }
    return false;
}
} // namespace

void TFrameAtelier::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    if (!FResourceModule) return;
    if (!Item) {
        if (Notification == rnChanged && !FLoading) {
            RefreshResourceNodes(FTreeViewResources);
            // A change of the module alone (a symbol renamed) changes what views show by name: the
            // preview paints again, as the tree does.
            if (FResourceItemView)
                if (QWidget* view = FResourceItemView->GetControl()) {
                    view->update();
                    // Lists paint their rows in a viewport of their own.
                    for (QAbstractScrollArea* area : view->findChildren<QAbstractScrollArea*>()) area->viewport()->update();
                }
        }
        return;
    }
    switch (Notification) {
    case rnAdded:
        if (!FSymbolsResourceItem && dynamic_cast<TSymbolsResourceItem*>(Item)) FSymbolsResourceItem = Item;
        break;
    case rnRemoved:
        ForgetItem(Item);
        break;
    case rnChanged: {
        TCustomResourceItem* top = Item->Parent() ? Item->Parent() : Item;
        FVariantStrip->ItemChanged(Item);
        FFrameStrip->ItemChanged(Item);
        TCustomTreeNodeResourceItem* node = FindItemNode(top);
        if (node) node->SetStateIndex(top->Modified() ? 2 : 0);
        if (!FChanging && node && !dynamic_cast<TTreeNodeInfoItem*>(node)) {
            if (!FindTypeNode(top->ResourceType())) {
                // The editor and the view of the item go with the recreation, not here: the change may
                // come from one of them (or from an event on its way to one), which must not be freed
                // under it.
                QPointer<TCustomResourceItem> guard(top);
                QMetaObject::invokeMethod(
                    this,
                    [this, guard] {
                        Guarded([&] {
                            if (!guard) return;
                            {
                                FChanging = true;
                                TFinally done([this] { FChanging = false; });
                                SetEditItem(nullptr);
                                SetViewItem(nullptr);
                            }
                            MsgRecreateItem(guard.data());
                        });
                    },
                    Qt::QueuedConnection);
            } else if (HoldsOtherNames(node, top)) {
                // A variant renamed alone, or the first of a node renamed as a whole: sorted out once
                // the rename is over.
                QPointer<TCustomResourceItem> guard(top);
                QMetaObject::invokeMethod(
                    this, [this, guard] { Guarded([&] { if (guard) MsgRegroupItem(guard.data()); }); },
                    Qt::QueuedConnection);
            } else if (node->text(0) != top->FriendlyName()) {
                node->setText(0, top->FriendlyName());
            }
        }
        if (!FSymbolsResourceItem && !FLoading && HasOwnSymbols(FResourceModule.get())) {
            auto symbols = std::make_unique<TSymbolsResourceItem>();
            TSymbolsResourceItem* item = symbols.get();
            item->SetModule(FResourceModule.get());
            symbols.release();
            FSymbolsResourceItem = item;
            AddInfoNode(item);
        }
        break;
    }
    default:
        break;
    }
}

void TFrameAtelier::MsgRegroupItem(TCustomResourceItem* Item)
{
    if (!FResourceModule || Item->Module() != FResourceModule.get() || Item->Parent()) return;
    auto* node = dynamic_cast<TTreeNodeResourceItem*>(FindItemNode(Item));
    if (!node || dynamic_cast<TTreeNodeInfoItem*>(node)) return;
    auto* typeNode = dynamic_cast<TTreeNodeResourceType*>(node->parent());
    if (!HoldsOtherNames(node, Item) || !typeNode) {
        if (node->text(0) != Item->FriendlyName()) node->setText(0, Item->FriendlyName());
        return;
    }
    const QTreeWidgetItem* current = FTreeViewResources->currentItem();
    node->Items()->Extract(Item);
    node->setText(0, node->Items()->Items(0)->FriendlyName());
    TCustomTreeNodeResourceItem* newNode = GetItemNode(typeNode, Item);
    typeNode->Expanding();
    newNode->SetStateIndex(Item->Modified() ? 2 : 0);
    if (current == newNode) AddVariantButton(Item);
    if (current != node) return;
    if (Item == FChildResourceItem) {
        // The renamed variant stays selected, now in the node of its name.
        {
            const QSignalBlocker block(FTreeViewResources);
            FTreeViewResources->setCurrentItem(newNode);
            FCurrentNode = newNode;
        }
        FTreeViewResources->scrollToItem(newNode);
        FillVariantButtons(newNode, true);
    } else {
        FillVariantButtons(node, true);
    }
    if (FChildResourceItem) SelectChild(FChildResourceItem);
}

void TFrameAtelier::MsgRecreateItem(TCustomResourceItem* Item)
{
    if (!FResourceModule || TopItem(Item)->Module() != FResourceModule.get()) return;
    Item->Decode();
    TMemoryStream data;
    Item->SaveToStream(data);
    data.Seek(0, soBeginning);
    TResourceItemClass kind = ResourceItemDatabase()->Find(Item->ResourceType(), Item->Name(), &data);
    if (!kind) {
        SelectChild(nullptr);
        SelectChild(Item);
        return;
    }
    TResourceItemPtr created = kind->Create(Item->Name());
    created->Assign(Item);
    // The data moves to an item of another kind; the name's symbol goes with it.
    if (TResourceSymbol* symbol = Item->ID()->Symbol()) created->ID()->SetSymbol(symbol);
    TCustomResourceItem* newItem = created.get();
    newItem->SetModule(Item->Module());
    created.release();
    TCustomTreeNodeResourceItem* newNode;
    {
        FTreeViewResources->setUpdatesEnabled(false);
        TFinally resume([this] { FTreeViewResources->setUpdatesEnabled(true); });
        newNode = GetItemNode(GetTypeNode(newItem, true), newItem);
        if (auto* typeNode = dynamic_cast<TTreeNodeResource*>(newNode->parent())) typeNode->Expanding();
        FTreeViewResources->scrollToItem(newNode);
        // The old item's node goes only when no other variant lives in it.
        ForgetItem(Item);
        FTreeViewResources->clearSelection();
        FTreeViewResources->setCurrentItem(newNode);
    }
    if (TCustomResourceModule* module = Item->Module()) TResourceItemPtr(module->Items()->Extract(Item));
}

// Selection

bool TFrameAtelier::SelectPending() const { return FPendingSelectNode != nullptr && FTimerSelect->isActive(); }

void TFrameAtelier::SetEditPaneRedraw(bool Value)
{
    FEditPaneRedrawOff = !Value;
    FPanelEditor->setUpdatesEnabled(Value);
    if (Value) FPanelEditor->update();
}

void TFrameAtelier::SelectChild(TCustomResourceItem* Item)
{
    SelectItem(Item, false);
    FFrameResourceItem = nullptr;
    FChildResourceItem = FSelectResourceItem;
}

void TFrameAtelier::SelectFrame(TCustomResourceItem* Item)
{
    SelectItem(Item, true);
    FFrameResourceItem = FSelectResourceItem;
}

void TFrameAtelier::SelectItem(TCustomResourceItem* Item, bool IsFrame)
{
    std::optional<TMessageContextScope> context;
    if (Item) context.emplace(Item);
    if (Item == FSelectResourceItem) {
        if (!Item) {
            SetEditItem(nullptr);
            SetViewItem(nullptr);
            SetInspectItem(nullptr);
        }
        // The buttons may have been made anew (the same node chosen again): the selected one shows so.
        if (IsFrame) {
            if (const int row = FFrameStrip->RowOfItem(Item); row >= 0) FFrameStrip->SetCurrentRow(row);
        } else if (const int row = FVariantStrip->RowOfItem(Item); row >= 0) {
            FVariantStrip->SetCurrentRow(row);
            FVariantStrip->SetActive(true);
        }
        return;
    }
    auto busy = SaveCursor(FBusyCursor);
    if (FSelectResourceItem) SetEditItem(nullptr);
    FSelectResourceItem = Item;
    setUpdatesEnabled(false);
    TFinally redraw([this] {
        setUpdatesEnabled(true);
        update();
    });
    SetViewItem(Item);
    auto* sequenced = !IsFrame && Item ? dynamic_cast<ISequencedResourceItem*>(Item) : nullptr;
    if (sequenced) {
        std::vector<TCustomResourceItem*> frames;
        frames.reserve(size_t(Item->Items()->Count()));
        for (TCustomResourceItem* child : *Item->Items()) frames.push_back(child);
        FFrameStrip->SetItems(std::move(frames));
        SetEditItem(Item->Items()->Count() > 0 ? Item->Items()->Items(0) : Item);
    } else {
        if (!IsFrame) FFrameStrip->Clear();
        SetEditItem(Item);
    }
    SetInspectItem(FSelectResourceItem);

    const int variantRow = FVariantStrip->RowOfItem(FSelectResourceItem);
    if (variantRow >= 0) {
        FVariantStrip->SetCurrentRow(variantRow);
        FVariantStrip->SetActive(true);
        FVariantStrip->ScrollToRow(variantRow);
    }
    if (sequenced || IsFrame) {
        const int row = FFrameStrip->RowOfItem(FSelectResourceItem);
        FFrameStrip->SetCurrentRow(row);
        if (row >= 0) {
            FFrameStrip->ScrollToRow(row);
            // The variant of the frame chosen stays marked, in the colours of a choice made elsewhere.
            if (variantRow < 0) FVariantStrip->SetActive(false);
        }
        SetFramesPaneVisible(true);
    } else {
        SetFramesPaneVisible(false);
    }
    if (FItemCommands) FItemCommands->ScheduleUpdate();
}

// IAtelier and the posted messages

void TFrameAtelier::SelectResourceItem(TCustomResourceItem* Item)
{
    if (Item == FSelectResourceItem) return;
    QPointer<TCustomResourceItem> guard(Item);
    const bool deselect = Item == nullptr;
    QMetaObject::invokeMethod(
        this,
        [this, guard, deselect] {
            Guarded([&] {
                if (deselect)
                    MsgSelectItem(nullptr);
                else if (guard)
                    MsgSelectItem(guard.data());
            });
        },
        Qt::QueuedConnection);
}

void TFrameAtelier::MsgSelectItem(TCustomResourceItem* Item)
{
    if (Item == FSelectResourceItem) return;
    if (!Item) {
        SelectItem(nullptr, false);
        return;
    }
    TCustomResourceItem* top = TopItem(Item);
    TCustomTreeNodeResourceItem* node = FindItemNode(top);
    if (!node) return;
    {
        FTreeViewResources->setUpdatesEnabled(false);
        TFinally resume([this] { FTreeViewResources->setUpdatesEnabled(true); });
        if (node->parent()) node->parent()->setExpanded(true);
        FTreeViewResources->scrollToItem(node);
        FTreeViewResources->setCurrentItem(node);
        SelectNode(node, false);
    }
    if (Item != FSelectResourceItem && Item != FChildResourceItem && Item != FFrameResourceItem && Item->Parent() &&
        Item->Parent() == FChildResourceItem && dynamic_cast<ISequencedResourceItem*>(FChildResourceItem)) {
        // A frame of the animation that is the resource itself.
        SelectFrame(Item);
    } else if (Item != FSelectResourceItem && Item != FChildResourceItem && Item != FFrameResourceItem && Item->Parent()) {
        TCustomResourceItem* variant = Item;
        while (variant && variant->Parent() != top) variant = variant->Parent();
        if (!variant) return;
        SelectChild(variant);
        if (Item != FSelectResourceItem && Item->Parent() && Item->Parent()->Parent() == top) SelectFrame(Item);
    } else if (Item != FSelectResourceItem && !Item->Parent()) {
        // Another language variant of the resource than the first.
        SelectChild(Item);
    }
}

void TFrameAtelier::MsgSelectChild(TCustomResourceItem* Item)
{
    SelectChild(nullptr);
    SelectChild(Item);
}

void TFrameAtelier::Navigate(const IResourceMessagePtr& Target)
{
    QMetaObject::invokeMethod(this, [this, Target] { Guarded([&] { MsgNavigate(Target); }); }, Qt::QueuedConnection);
}

void TFrameAtelier::MsgNavigate(const IResourceMessagePtr& Target)
{
    if (!FResourceItemEditor || !Target) return;
    if (QWidget* control = FResourceItemEditor->GetControl()) control->setFocus();
    FResourceItemEditor->Navigate(Target);
}

// Items from files: koAtelierFrameCommands

QString TFrameAtelier::ResolveShortcut(const QString& Filename) const
{
    if (ExtractFileExt(Filename).compare(QStringLiteral(".lnk"), Qt::CaseInsensitive) != 0) return Filename;
    QString target;
    return ResolveShellLink(Filename, target) ? target : Filename;
}
