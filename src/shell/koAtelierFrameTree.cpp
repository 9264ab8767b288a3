/*
 * Shows a resource module as a tree: top-level type nodes hold one item node per resource name,
 * and internal type-0 items sit as info nodes at the top. A node added under a parent that was
 * never expanded waits in the parent's pending list, outside the tree, until Expanding moves it
 * in; ChildNode and ParentNode cover both places, and Purge removes a node along with any parents
 * it leaves empty. FillTree builds the tree in bulk, AddItemNode adds one resource later, and
 * FindItemNode looks nodes up through a shared index that node constructors and destructors keep
 * current. Changing the selection first commits edits and releases the shown child, then a
 * restarted timer selects the node. Renames arrive from the delegate or the F2 key and go through
 * RenameNode.
 */
#include "koAtelierFrame.h"

#include "koImageList.h"
#include "koGlyphService.h"
#include "koTreeView.h"
#include "model/NewElementValues.h"
#include "model/koResources.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Format.h"
#include "platform/UpdateGuard.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTimer>
#include <exception>

namespace {
// Progress message sent at the start and end of FillTree.
const char* const SProcessing = "Processing";
// Takes the resource name and the friendly type name, in that order.
const char* const SOrphanedChild = "Orphaned child item: %s:%s";
const char* const SNoNameToChange = "This resource shows no name of its own to change";
// Item data role that holds the state picture index: 0 none, 1 warning, 2 modified. The delegate
// draws any value above 2 as 2.
const int StateImageRole = Qt::UserRole + 1;

QString Str(const char* Text) { return QString::fromLatin1(Text); }

// Qt must not see exceptions: event handlers run guarded.
void Guarded(const std::function<void()>& Handler) { GuardedCall(Handler); }

// The two state pictures of the tree: a warning sign and a modified mark.
QImage StatusImage(int Index)
{
    // The transparent fill leaves everything but the drawn shape see-through, so the picture can
    // lie over a node's icon; any other Index returns a blank image.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (Index == 1) {
        const QPointF triangle[] = {{8, 1.5}, {15, 14.5}, {1, 14.5}};
        painter.setPen(QColor(140, 90, 0));
        painter.setBrush(QColor(255, 200, 40));
        painter.drawPolygon(triangle, 3);
        painter.fillRect(QRectF(7.25, 5.5, 1.5, 5), Qt::black);
        painter.fillRect(QRectF(7.25, 11.5, 1.5, 1.5), Qt::black);
    } else if (Index == 2) {
        painter.setPen(QColor(120, 0, 0));
        painter.setBrush(QColor(220, 40, 40));
        // The 6-pixel dot fills only the lower-right corner of the 16-pixel square, so the icon
        // beneath stays mostly visible.
        painter.drawEllipse(QRectF(9.5, 9.5, 6, 6));
    }
    return image;
}
} // namespace

// TResourceNameDelegate

TResourceNameDelegate::TResourceNameDelegate(TFrameAtelier* Frame) : QStyledItemDelegate(Frame), FFrame(Frame) {}

// Draws the normal item first, then lays the state picture over the top-left of the icon's
// rectangle.
void TResourceNameDelegate::paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const
{
    QStyledItemDelegate::paint(Painter, Option, Index);
    const int state = Index.data(StateImageRole).toInt();
    if (state <= 0) return;
    // Built once, on the first paint that needs a picture. The empty entry at 0 keeps indices
    // equal to state numbers, and std::min maps a state of 5 to picture 2.
    static const QImage images[] = {QImage(), StatusImage(1), StatusImage(2)};
    QStyleOptionViewItem option = Option;
    // The copy is filled with the index's data, so subElementRect finds the decoration where the
    // base paint placed it.
    initStyleOption(&option, Index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    const QRect icon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, widget);
    Painter->drawImage(QRect(icon.topLeft(), QSize(16, 16)), images[std::min(state, 2)]);
}

// Ends an in-place rename without writing to the model. RenameNode sets the node's text itself
// once the resources are renamed. Other editor types and non-item nodes are ignored, and a refused
// name stays inside Guarded.
void TResourceNameDelegate::setModelData(QWidget* Editor, QAbstractItemModel*, const QModelIndex& Index) const
{
    auto* edit = qobject_cast<QLineEdit*>(Editor);
    auto* node = dynamic_cast<TCustomTreeNodeResourceItem*>(FFrame->FTreeViewResources->itemFromIndex(Index));
    if (!edit || !node) return;
    const QString text = edit->text();
    Guarded([&] { FFrame->RenameNode(node, text); });
}

// TTreeNodeResource

TTreeNodeResource::TTreeNodeResource(TFrameAtelier* Owner)
    : QTreeWidgetItem(QTreeWidgetItem::UserType), FOwner(Owner), FIndex(Owner ? Owner->FNodeIndex : nullptr)
{
    // Joining the frame's Alive set lets FindItemNode tell whether a node it remembers still
    // exists. A node without an owner is never registered.
    if (FIndex) FIndex->Alive.insert(this);
}

TTreeNodeResource::~TTreeNodeResource()
{
    if (FIndex) FIndex->Alive.erase(this);
    // Clearing the pending selection keeps the select timer from picking a freed node.
    if (FOwner && FOwner->FPendingSelectNode == this) FOwner->FPendingSelectNode = nullptr;
    // Pending children are owned by this list and never entered the tree, so they go with it here.
    FPendingNodes.clear();
}

// Indices below childCount are real children and the rest are pending ones in order. With 3
// children and 2 pending, index 4 is pending[1].
TTreeNodeResource* TTreeNodeResource::ChildNode(int Index) const
{
    if (Index < childCount()) return static_cast<TTreeNodeResource*>(child(Index));
    return FPendingNodes[size_t(Index - childCount())].get();
}

TTreeNodeResource* TTreeNodeResource::ParentNode() const
{
    // A pending node has no QTreeWidgetItem parent, so the recorded owner answers.
    return FPendingParent ? FPendingParent : static_cast<TTreeNodeResource*>(parent());
}

int TTreeNodeResource::StateIndex() const { return data(0, StateImageRole).toInt(); }

void TTreeNodeResource::SetStateIndex(int Value)
{
    // Writes only when the value differs, so repeating a state leaves the item untouched.
    if (StateIndex() != Value) setData(0, StateImageRole, Value);
}

void TTreeNodeResource::InsertChild(TTreeNodeResource* Node)
{
    // The state picture waits until the node is in place, as a node knows nothing of its tree before.
    const int state = Node->StateIndex();
    Node->SetStateIndex(0);
    addChild(Node);
    Node->SetStateIndex(state);
    // Marks a real child in the tree, which AddChild uses to decide whether later children may
    // wait.
    FHasChildren = true;
}

void TTreeNodeResource::AddChild(TTreeNodeResource* Node, const QString& Text)
{
    Node->setText(0, Text);
    // The first child always enters the tree, and so does any child of an expanded node or of a
    // node that was expanded once. Otherwise the child waits. Under a collapsed type holding one
    // item, the second and later items wait.
    if (isExpanded() || !FHasChildren || FExpanded) {
        InsertChild(Node);
    } else {
        Node->FPendingParent = this;
        FPendingNodes.emplace_back(Node);
    }
}

void TTreeNodeResource::Expanding()
{
    // With nothing pending this only records the expansion, so later AddChild calls insert
    // directly.
    if (FPendingNodes.empty()) {
        FExpanded = true;
        return;
    }
    std::vector<std::unique_ptr<TTreeNodeResource>> pending;
    // The member list is empty before the nodes are released, and the tree owns them after
    // addChildren.
    pending.swap(FPendingNodes);
    QList<QTreeWidgetItem*> nodes;
    for (auto& node : pending) {
        node->FPendingParent = nullptr;
        nodes.append(node.release());
    }
    addChildren(nodes);
    FHasChildren = true;
    FExpanded = true;
}

// Deletes this node, or, when it is its parent's only child (real plus pending), purges the parent
// instead, which deletes this node as its child. Removing the last item under a type therefore
// removes the type node.
void TTreeNodeResource::Purge()
{
    if (FPendingParent) {
        // Not in the tree yet: leaves its parent's pending list.
        auto& list = FPendingParent->FPendingNodes;
        for (auto it = list.begin(); it != list.end(); ++it)
            if (it->get() == this) {
                // Released before erasing, so the unique_ptr does not delete the node that the
                // next lines delete.
                it->release();
                list.erase(it);
                break;
            }
        FPendingParent = nullptr;
        delete this;
        return;
    }
    auto* parentNode = static_cast<TTreeNodeResource*>(parent());
    // The count includes this node, so 2 means at least one sibling remains.
    if (!parentNode || parentNode->childCount() + parentNode->PendingCount() >= 2) {
        delete this;
        return;
    }
    parentNode->Purge();
}

TTreeNodeResourceType::TTreeNodeResourceType(TFrameAtelier* Owner, const TResourceIdent& ResourceType)
    : TTreeNodeResource(Owner), FResourceType(ResourceType)
{
}

// TCustomTreeNodeResourceItem

void TCustomTreeNodeResourceItem::DeleteItem(TCustomResourceItem* Item)
{
    TResourceItemList* items = Items();
    // The item must be a member, never the group that owns the list.
    ATELIER_ASSERT(Item != items->Parent());
    if (items->Parent()) {
        // A group's member: the model frees the group with its last member, and the group's node goes
        // when the workspace hears of it, so nothing of this node may be touched afterwards.
        ATELIER_ASSERT(items->Contains(Item));
        DeleteResourceItem(Item);
        return;
    }
    // Freeing an item takes it out of its module.
    TResourceItemPtr(items->Extract(Item));
    // An empty list means the node shows nothing, and Purge may also take its type node.
    if (items->Count() == 0) Purge();
}

void TCustomTreeNodeResourceItem::DeleteItems(TCustomResourceItem* Exclude)
{
    TResourceItemList* items = Items();
    // Walks backwards so each extraction shifts only entries already visited. The node itself
    // stays, even when emptied.
    for (int i = items->Count() - 1; i >= 0; --i) {
        TCustomResourceItem* item = items->Items(i);
        if (item != Exclude) TResourceItemPtr(items->Extract(item));
    }
}

TResourceItemList* TTreeNodeResourceItem::GetItems()
{
    // Created on first use. CanEdit treats a node with no list as editable.
    if (!FItems) FItems = std::make_unique<TResourceItemList>(nullptr, false);
    return FItems.get();
}

namespace {
// The variants of one resource share their name: each is renamed while locked, so the check against
// the module does not trip over a variant renamed a moment earlier, and reports its change afterwards.
// A batch of the name alone: the variant keeps the bytes it was read with.
void RenameVariant(TCustomResourceItem* Item, const std::function<void()>& Rename)
{
    Item->BeginNameUpdate();
    TFinally changed([Item] { Item->EndUpdate(); });
    // Destructors run in reverse order, so the unlock comes before EndUpdate and the change is
    // reported once the lock is lifted.
    Item->LockUpdate();
    TFinally unlock([Item] { Item->UnlockUpdate(); });
    Rename();
}
} // namespace

bool TTreeNodeResourceItem::CanEdit() const
{
    // Editable only when every variant shows its own ID as its name. An empty list passes.
    if (!FItems) return true;
    for (TCustomResourceItem* item : *FItems)
        if (item->FriendlyName() != item->LocalID()->ID()) return false;
    return true;
}

void TTreeNodeResourceItem::RenameItem(const TResourceIdent& Name)
{
    // Every variant is validated before any is renamed, so a refused name leaves all of them as
    // they were.
    if (!CanEdit()) throw Exception(QString::fromLatin1(SNoNameToChange));
    for (TCustomResourceItem* item : *Items()) item->ValidateID(Name);
    for (TCustomResourceItem* item : *Items()) RenameVariant(item, [&] { item->SetName(Name); });
}

void TTreeNodeResourceItem::RenameItem(TResourceSymbol* Symbol)
{
    if (!CanEdit()) throw Exception(QString::fromLatin1(SNoNameToChange));
    // The symbol's value is converted only for validation. The variants take the symbol itself on
    // their IDs.
    const TResourceIdent value = TextToResourceIdent(Symbol->ValueText());
    for (TCustomResourceItem* item : *Items()) item->ValidateID(value);
    for (TCustomResourceItem* item : *Items()) RenameVariant(item, [&] { item->ID()->SetSymbol(Symbol); });
}

void TTreeNodeResourceItem::Delete()
{
    DeleteItems(nullptr);
    Purge();
}

TTreeNodeResourceGroupItem::TTreeNodeResourceGroupItem(TFrameAtelier* Owner, TCustomResourceItem* Item)
    : TCustomTreeNodeResourceItem(Owner), FItem(Item)
{
}

// A group is a single item, renamed directly without the CanEdit check.
void TTreeNodeResourceGroupItem::RenameItem(const TResourceIdent& Name) { FItem->SetName(Name); }

void TTreeNodeResourceGroupItem::RenameItem(TResourceSymbol* Symbol) { FItem->ID()->SetSymbol(Symbol); }

void TTreeNodeResourceGroupItem::Delete()
{
    DeleteItems(nullptr);
    // Forgotten first, so the tree does not look for this node while the item goes.
    TResourceItemDeleter()(std::exchange(FItem, nullptr));
    Purge();
}

void TFrameAtelier::FillTree(const TResourceProgress& ProgressCallback)
{
    // Not re-entrant, and the tree is not cleared here: new type and item nodes are appended to
    // whatever it holds.
    ATELIER_ASSERT(!FLoading);
    FLoading = true;
    const auto progress = [&](TResourceProgressStage stage, int current, int maximum, const QString& message) {
        if (ProgressCallback) ProgressCallback(nullptr, stage, current, maximum, message, nullptr);
    };
    int count = 0;
    bool begun = false;
    try {
        FTreeViewResources->setUpdatesEnabled(false);
        // Updates are off and signals blocked while filling. The blocker lifts when the try block
        // ends, on a throw as well.
        const QSignalBlocker block(FTreeViewResources);
        TResourceItemList items(nullptr, false);
        for (TCustomResourceItem* item : *FResourceModule->Items())
            if (!item->Parent() && (FViewHidden || !item->Hidden())) items.Add(item);
        items.Sort();
        count = items.Count();
        progress(psBegin, 0, count, Str(SProcessing));
        begun = true;
        TTreeNodeResourceType* typeNode = nullptr;
        // The item nodes of the current type by name: searching the type node for each item would make
        // filling quadratic in the number of resources of a type.
        QHash<QString, TTreeNodeResourceItem*> nodesByName;
        TProgressPacer pacer;
        for (int i = 0; i < count; ++i) {
            TCustomResourceItem* item = items[i];
            // Internal items of integer type 0 become info nodes at the top, not children of a
            // type.
            if (item->Internal() && item->ResourceTypeIsInteger() && item->ResourceTypeInteger() == 0) {
                AddInfoNode(item);
            } else {
                // A new type node is made each time the type differs from the previous item's, so
                // this relies on the sort keeping one type's items together.
                if (!typeNode || typeNode->ResourceType() != item->ResourceType()) {
                    typeNode = GetTypeNode(item, false);
                    nodesByName.clear();
                }
                TCustomTreeNodeResourceItem* node = nullptr;
                // Groups always get their own node. Other items sharing a name are variants
                // gathered on one node.
                if (item->IsGroup()) {
                    node = CreateItemNode(typeNode, item);
                } else if (TTreeNodeResourceItem* named = nodesByName.value(item->Name())) {
                    named->Items()->Add(item);
                    node = named;
                } else {
                    node = CreateItemNode(typeNode, item);
                    nodesByName.insert(item->Name(), static_cast<TTreeNodeResourceItem*>(node));
                }
                // Modified items are marked with picture 2. An item whose class has a parent class
                // but which sits at the top gets a warning on its type node and in the log.
                if (item->Modified()) node->SetStateIndex(2);
                if (item->ClassType()->ParentClass()) {
                    typeNode->SetStateIndex(1);
                    LogMessage(Format(SOrphanedChild, {ResourceIdentToString(item->Name()), item->FriendlyTypeName()}),
                               rmWarning, item);
                }
            }
            // The pacer spaces out progress reports rather than sending one per item.
            if (pacer.Due())
                progress(psProgress, i, count, Format("%s (%s)", {item->FriendlyName(), item->FriendlyTypeName()}));
        }
    } catch (...) {
        // The end of progress is reported only if its start was, then the frame's state is
        // restored before rethrowing.
        if (begun) progress(psEnd, count, count, Str(SProcessing));
        FTreeViewResources->setUpdatesEnabled(true);
        FLoading = false;
        throw;
    }
    progress(psEnd, count, count, Str(SProcessing));
    FTreeViewResources->setUpdatesEnabled(true);
    FLoading = false;
}

// Tree

int TFrameAtelier::NodeImage(TResourceItemClass ItemClass, TResourceItemGlyph Kind, int DefaultGlyph)
{
    // Tries the class glyph first and DefaultGlyph second, returning -1 if neither loads. Loaded
    // glyphs are cached by handle in FGlyphImages, so each one is added to the image list once. A
    // service exception counts as a failed load.
    int handle = ItemClass ? ItemClass->GetGlyph(Kind) : -1;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (handle >= 0) {
            for (const auto& [glyph, index] : FGlyphImages)
                if (glyph == handle) return index;
            QImage image;
            try {
                if (GlyphService()->GetGlyph(handle, gsSmall, image, gsNormal) && !image.isNull()) {
                    const int index = FImageListResourceTypes->Add(image);
                    FGlyphImages.emplace_back(handle, index);
                    return index;
                }
            } catch (const Exception&) {
            }
        }
        handle = DefaultGlyph;
    }
    return -1;
}

void TFrameAtelier::ApplyNodeImage(TTreeNodeResource* Node, int ImageIndex)
{
    // A negative index leaves the node without an icon.
    if (ImageIndex < 0) return;
    Node->setIcon(0, QIcon(QPixmap::fromImage(FImageListResourceTypes->Image(ImageIndex))));
}

TTreeNodeResourceType* TFrameAtelier::GetTypeNode(TCustomResourceItem* Item, bool Reuse)
{
    // With Reuse set, an existing type node is returned. Otherwise a new one is appended after all
    // top-level nodes.
    if (Reuse)
        if (TTreeNodeResourceType* node = FindTypeNode(Item->ResourceType())) return node;
    auto* node = new TTreeNodeResourceType(this, Item->ResourceType());
    node->setText(0, Item->FriendlyTypeName());
    ApplyNodeImage(node, NodeImage(Item->ClassType(), rgType, FDefaultGlyphType));
    FTreeViewResources->addTopLevelItem(node);
    return node;
}

TCustomTreeNodeResourceItem* TFrameAtelier::GetItemNode(TTreeNodeResourceType* TypeNode, TCustomResourceItem* Item)
{
    if (!TypeNode) TypeNode = GetTypeNode(Item, false);
    if (!Item->IsGroup()) {
        const TResourceIdent name = Item->Name();
        // ChildNodeCount includes pending nodes. The item joins the first node that already holds
        // an item of its name, and groups never join.
        for (int c = 0; c < TypeNode->ChildNodeCount(); ++c) {
            auto* itemNode = dynamic_cast<TTreeNodeResourceItem*>(TypeNode->ChildNode(c));
            if (!itemNode) continue;
            TResourceItemList* items = itemNode->Items();
            for (TCustomResourceItem* other : *items)
                if (other->Name() == name) {
                    items->Add(Item);
                    return itemNode;
                }
        }
    }
    return CreateItemNode(TypeNode, Item);
}

TCustomTreeNodeResourceItem* TFrameAtelier::CreateItemNode(TTreeNodeResourceType* TypeNode, TCustomResourceItem* Item)
{
    TCustomTreeNodeResourceItem* node;
    if (Item->IsGroup()) {
        node = new TTreeNodeResourceGroupItem(this, Item);
    } else {
        auto* itemNode = new TTreeNodeResourceItem(this);
        itemNode->Items()->Add(Item);
        node = itemNode;
    }
    // The editable flag is decided once, at creation.
    if (node->CanEdit()) node->setFlags(node->flags() | Qt::ItemIsEditable);
    ApplyNodeImage(node, NodeImage(Item->ClassType(), rgItem, FDefaultGlyphItem));
    // The node may end up pending under a collapsed type.
    TypeNode->AddChild(node, Item->FriendlyName());
    return node;
}

TCustomTreeNodeResourceItem* TFrameAtelier::AddItemNode(TCustomResourceItem* Item)
{
    // A group member is shown by its group's node.
    TCustomResourceItem* top = Item->Parent() ? Item->Parent() : Item;
    TCustomTreeNodeResourceItem* node = GetItemNode(GetTypeNode(top, true), top);
    // Under a type never opened the new node would wait outside the tree, where it cannot be selected.
    if (TTreeNodeResource* parent = node->ParentNode()) parent->Expanding();
    FillVariantButtons(node, false);
    // Marked modified from the item given, which may be a member rather than the group the node
    // shows.
    if (Item->Modified()) node->SetStateIndex(2);
    return node;
}

TCustomTreeNodeResourceItem* TFrameAtelier::AddInfoNode(TCustomResourceItem* Item)
{
    auto* node = new TTreeNodeInfoItem(this);
    node->Items()->Add(Item);
    node->setText(0, Item->FriendlyTypeName());
    TResourceItemClass itemClass = Item->ClassType();
    // Tries the class's type glyph, then its item glyph, then the frame's info glyph or the
    // default type glyph. The -1 defaults keep NodeImage from falling back on its own.
    int image = itemClass->GetGlyph(rgType) >= 0 ? NodeImage(itemClass, rgType, -1) : -1;
    if (image < 0 && itemClass->GetGlyph(rgItem) >= 0) image = NodeImage(itemClass, rgItem, -1);
    if (image < 0) image = NodeImage(nullptr, rgType, FInfoGlyph >= 0 ? FInfoGlyph : FDefaultGlyphType);
    ApplyNodeImage(node, image);
    // Before the last info node of the run at the top, or first.
    int last = -1;
    for (int i = 0; i < FTreeViewResources->topLevelItemCount(); ++i) {
        if (!dynamic_cast<TTreeNodeInfoItem*>(FTreeViewResources->topLevelItem(i))) break;
        last = i;
    }
    FTreeViewResources->insertTopLevelItem(std::max(last, 0), node);
    return node;
}

TTreeNodeResourceType* TFrameAtelier::FindTypeNode(const TResourceIdent& ResourceType) const
{
    // A linear scan of the top level, returning the first type node that matches.
    for (int i = 0; i < FTreeViewResources->topLevelItemCount(); ++i)
        if (auto* node = dynamic_cast<TTreeNodeResourceType*>(FTreeViewResources->topLevelItem(i)))
            if (node->ResourceType() == ResourceType) return node;
    return nullptr;
}

TCustomTreeNodeResourceItem* TFrameAtelier::FindItemNode(TCustomResourceItem* Item) const
{
    // Every change of a resource looks for its node: the index answers, and a walk of the tree, which
    // notes where every item stands on its way, runs only when the index does not know.
    TTreeNodeIndex& index = *FNodeIndex;
    auto Found = [](TCustomTreeNodeResourceItem* node) {
        // A resource's node is only used with its type expanded.
        if (TTreeNodeResource* parent = node->ParentNode()) parent->Expanding();
        return node;
    };
    if (auto it = index.Nodes.find(Item); it != index.Nodes.end())
        if (index.Alive.count(it->second) && it->second->Shows(Item)) return Found(it->second);
    // Records every item of every node visited, so a single walk refreshes the index for later
    // lookups. Entries are overwritten, never removed.
    auto Note = [&index](TCustomTreeNodeResourceItem* node) {
        if (auto* group = dynamic_cast<TTreeNodeResourceGroupItem*>(node)) {
            if (group->Item()) index.Nodes[group->Item()] = node;
        } else {
            for (TCustomResourceItem* item : *node->Items()) index.Nodes[item] = node;
        }
    };
    TCustomTreeNodeResourceItem* hit = nullptr;
    for (int i = 0; i < FTreeViewResources->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = FTreeViewResources->topLevelItem(i);
        auto* typeNode = dynamic_cast<TTreeNodeResourceType*>(top);
        if (!typeNode) {
            // Info nodes hold their item like a resource node.
            if (auto* info = dynamic_cast<TTreeNodeInfoItem*>(top)) {
                Note(info);
                if (!hit && info->Shows(Item)) hit = info;
            }
            continue;
        }
        // Pending nodes are included, so resources under unopened types are found too.
        for (int c = 0; c < typeNode->ChildNodeCount(); ++c) {
            auto* node = dynamic_cast<TCustomTreeNodeResourceItem*>(typeNode->ChildNode(c));
            if (!node) continue;
            Note(node);
            if (!hit && node->Shows(Item)) hit = node;
        }
    }
    return hit ? Found(hit) : nullptr;
}

// Returns the first node holding an item of the class, looking at info nodes and at each type's
// children. The type node of a hit is expanded.
TCustomTreeNodeResourceItem* TFrameAtelier::FindClassNode(TResourceItemClass ItemClass) const
{
    for (int i = 0; i < FTreeViewResources->topLevelItemCount(); ++i) {
        auto* top = dynamic_cast<TTreeNodeResource*>(FTreeViewResources->topLevelItem(i));
        if (auto* info = dynamic_cast<TTreeNodeInfoItem*>(top)) {
            for (TCustomResourceItem* item : *info->Items())
                if (item->ClassType() == ItemClass) return info;
            continue;
        }
        auto* typeNode = dynamic_cast<TTreeNodeResourceType*>(top);
        if (!typeNode) continue;
        for (int c = 0; c < typeNode->ChildNodeCount(); ++c) {
            TTreeNodeResource* child = typeNode->ChildNode(c);
            auto* itemNode = dynamic_cast<TCustomTreeNodeResourceItem*>(child);
            bool hit = false;
            if (auto* group = dynamic_cast<TTreeNodeResourceGroupItem*>(child))
                hit = group->Item() && group->Item()->ClassType() == ItemClass;
            else if (itemNode)
                for (TCustomResourceItem* item : *itemNode->Items())
                    if (item->ClassType() == ItemClass) hit = true;
            if (hit) {
                typeNode->Expanding();
                return itemNode;
            }
        }
    }
    return nullptr;
}

namespace {
// Texts from the top down, for example a type node's text followed by an item node's text.
QStringList NodePath(const QTreeWidgetItem* Node)
{
    QStringList path;
    for (; Node; Node = Node->parent()) path.prepend(Node->text(0));
    return path;
}
} // namespace

// Positions are kept as text paths, not pointers, so they still match after the tree is rebuilt.
// The iterator sees only nodes in the tree, never pending ones.
TFrameAtelier::TTreePlace TFrameAtelier::TreePlace() const
{
    TTreePlace place;
    for (QTreeWidgetItemIterator it(FTreeViewResources); *it; ++it)
        if ((*it)->isExpanded()) place.Expanded << NodePath(*it);
    if (const QTreeWidgetItem* current = FTreeViewResources->currentItem()) place.Current = NodePath(current);
    return place;
}

void TFrameAtelier::RestoreTreePlace(const TTreePlace& Place)
{
    TTreeNodeResource* chosen = nullptr;
    for (int i = 0; i < FTreeViewResources->topLevelItemCount(); ++i) {
        auto* top = dynamic_cast<TTreeNodeResource*>(FTreeViewResources->topLevelItem(i));
        if (!top) continue;
        const QStringList path{top->text(0)};
        if (Place.Current == path) chosen = top;
        // True when the saved current node is a child of this top-level node.
        const bool holdsCurrent = Place.Current.size() == 2 && Place.Current.front() == path.front();
        if (!Place.Expanded.contains(path) && !holdsCurrent) continue;
        // Pending children are moved in first so that the current child can be matched below.
        top->Expanding();
        if (Place.Expanded.contains(path)) top->setExpanded(true);
        // Children are matched by text. With duplicate texts, the last one matching wins.
        for (int c = 0; c < top->childCount(); ++c)
            if (Place.Current == QStringList{path.front(), top->child(c)->text(0)})
                chosen = dynamic_cast<TTreeNodeResource*>(top->child(c));
    }
    // If nothing matched, the current item is left as it is.
    if (!chosen) return;
    FTreeViewResources->scrollToItem(chosen);
    FTreeViewResources->setCurrentItem(chosen);
}

namespace {
// Counts renames in progress, across nested calls and across every frame.
int GTreeRenames = 0;
} // namespace

bool TFrameAtelier::TreeRenameRunning() { return GTreeRenames > 0; }

void TFrameAtelier::RenameNode(TCustomTreeNodeResourceItem* Node, const QString& Text)
{
    // A change of case alone does nothing: typing "about" over "ABOUT" leaves it unchanged.
    if (Text.compare(Node->text(0), Qt::CaseInsensitive) == 0) return;
    ++GTreeRenames;
    TFinally renamed([] { --GTreeRenames; });
    // Every variant is checked before anything changes.
    for (TCustomResourceItem* item : *Node->Items()) item->CheckMayRestructure();
    TResourceIdent ident;
    // A text that is already a symbol's name renames the resource to that symbol.
    TResourceSymbol* symbol = FResourceModule ? FResourceModule->Symbols()->Find(Text) : nullptr;
    if (symbol) {
        Node->RenameItem(symbol);
        ident = TResourceIdent(symbol->Symbol());
    } else if (TCustomResourceItem* item = Node->Items()->Count() > 0 ? Node->Items()->Items(0) : nullptr;
               FResourceModule && item && IsResourceSymbolName(Text.trimmed())) {
        // A name in the form of the project's symbols becomes one, of a number no other resource of the
        // type and no symbol holds, as a name typed for a menu entry or control does: C code then names
        // the resource as the script does.
        TResourceSymbol* made = MakeResourceNameSymbol(*FResourceModule, *item, Text.trimmed());
        try {
            Node->RenameItem(made);
        } catch (...) {
            // A refused rename takes the new symbol back out, so no unused symbol is left.
            FResourceModule->Symbols()->Delete(made);
            throw;
        }
        ident = TResourceIdent(made->Symbol());
    } else {
        bool isNumber = false;
        // Numbers keep their low 16 bits: "70000" becomes 4464 and "-1" becomes 65535. Any other
        // text becomes an upper-case name.
        const qlonglong number = Text.trimmed().toLongLong(&isNumber);
        if (isNumber)
            ident = TextToResourceIdent(QString::number(number & 0xFFFF));
        else
            ident = TResourceIdent(Text.toUpper());
        Node->RenameItem(ident);
    }
    // The text is rebuilt from the ident, so the node shows the stored form, for example "ABOUT"
    // for "about".
    Node->setText(0, ResourceIdentToText(ident));
}

// Tree selection

void TFrameAtelier::TreeCurrentChanged(QTreeWidgetItem* Current, QTreeWidgetItem* Previous)
{
    // setCurrentItem below fires this slot again, and this flag makes that call return.
    if (FRevertingSelection) return;
    if (Current != FCurrentNode) {
        // A value typed for the shown item is committed before another item shows; a refused one keeps
        // the item shown, and its reason goes on to be shown.
        std::exception_ptr refusal;
        bool changing = false;
        try {
            CommitPendingEdits();
            changing = TreeChanging();
        } catch (...) {
            refusal = std::current_exception();
        }
        // A refused commit and an EAbort from the shown child both put back the previous node. A
        // refusal is rethrown only after the flag is reset.
        if (!changing) {
            {
                FRevertingSelection = true;
                TFinally done([this] { FRevertingSelection = false; });
                FTreeViewResources->setCurrentItem(FCurrentNode);
            }
            if (refusal) std::rethrow_exception(refusal);
            return;
        }
    }
    FCurrentNode = Current;
    Q_UNUSED(Previous);
    TreeChange(Current);
}

bool TFrameAtelier::TreeChanging()
{
    // Redraw is turned off and the timer restarted before SelectChild(nullptr) releases the shown
    // child. An EAbort means that child would not let go, so both are undone and false is
    // returned.
    SetEditPaneRedraw(false);
    FPendingSelectNode = nullptr;
    FTimerSelect->stop();
    FTimerSelect->start();
    try {
        SelectChild(nullptr);
    } catch (const EAbort&) {
        FTimerSelect->stop();
        SetEditPaneRedraw(true);
        return false;
    }
    FVariantStrip->Clear();
    return true;
}

void TFrameAtelier::TreeChange(QTreeWidgetItem* Node)
{
    // Item nodes are selected through the debounce. Any other node cancels a pending selection and
    // turns redraw back on.
    if (auto* itemNode = dynamic_cast<TCustomTreeNodeResourceItem*>(Node)) {
        SelectNode(itemNode, true);
        return;
    }
    if (FTimerSelect->isActive()) {
        SetEditPaneRedraw(true);
    }
    FTimerSelect->stop();
    FPendingSelectNode = nullptr;
    if (FEditPaneRedrawOff) SetEditPaneRedraw(true);
}

void TFrameAtelier::SelectNode(TTreeNodeResource* Node, bool Debounce)
{
    // Each call restarts the timer, so moving quickly through the tree selects only the last node.
    // Redraw goes off on the first call of a run.
    if (Debounce) {
        FPendingSelectNode = Node;
        if (!FTimerSelect->isActive()) SetEditPaneRedraw(false);
        FTimerSelect->stop();
        FTimerSelect->start();
        return;
    }
    FPendingSelectNode = nullptr;
    if (auto* itemNode = dynamic_cast<TCustomTreeNodeResourceItem*>(Node)) {
        FillVariantButtons(itemNode, true);
        // Fills the variant buttons and shows the variant preferred for the user's language.
        if (itemNode->Items()->Count() > 0) SelectChild(PreferredVariant(itemNode->Items(), UserLanguageID()));
    }
    // A timer still running here belongs to an earlier debounce, and stopping it ends that run's
    // redraw pause.
    if (FTimerSelect->isActive()) {
        FTimerSelect->stop();
        SetEditPaneRedraw(true);
    }
}

// FPendingSelectNode is nullptr if that node was destroyed in the meantime.
void TFrameAtelier::TimerSelectTimer() { SelectNode(FPendingSelectNode, false); }

// Tree keys

bool TFrameAtelier::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FTreeViewResources) {
        if (Event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(Event);
            // The Return that ends an in-place rename comes up from the editor: it only ends the rename.
            const bool renaming = FTreeViewResources->IsEditingItem();
            // F2, Return and Enter are consumed and handled by TreeKeyUp unless a rename is open.
            if (!renaming && (key->key() == Qt::Key_F2 || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
                Guarded([&] { TreeKeyUp(key); });
                return true;
            }
        } else if (Event->type() == QEvent::ContextMenu && FPendingSelectNode) {
            Guarded([&] { SelectNode(FPendingSelectNode, false); });
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

void TFrameAtelier::TreeKeyUp(QKeyEvent* Event)
{
    QTreeWidgetItem* node = FTreeViewResources->currentItem();
    if (Event->key() == Qt::Key_F2) {
        auto* itemNode = dynamic_cast<TCustomTreeNodeResourceItem*>(node);
        // F2 renames only nodes whose names can be edited.
        if (itemNode && itemNode->CanEdit()) FTreeViewResources->editItem(node, 0);
        return;
    }
    // Ctrl with Return or Enter moves focus to the editor's control and then to the next control
    // in the focus chain, but only if that control lies inside it.
    if (Event->modifiers() & Qt::ControlModifier) {
        if (FResourceItemEditor)
            if (QWidget* control = FResourceItemEditor->GetControl()) {
                control->setFocus();
                if (QWidget* first = control->nextInFocusChain(); first && control->isAncestorOf(first)) first->setFocus();
            }
        return;
    }
    // Plain Return or Enter on a resource node activates the property inspector.
    if (dynamic_cast<TCustomTreeNodeResourceItem*>(node) && FPropertyInspector) FPropertyInspector->Activate();
}
