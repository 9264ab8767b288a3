/*
 * Shows the properties of one or more inspected objects as rows of name and value, edits the
 * selected row in place through a property editor, and handles the painting, mouse, keys and hints
 * for those rows. AddInstance gives each object its own property list, and RebuildRows merges them
 * into FProperties by starting from the first object and intersecting with the others. FItems
 * holds the visible rows, including opened sub-rows, as pointers into that merged list. FItemIndex
 * decides which property editor FEditor holds, so every change to the lists first detaches or
 * releases that editor. The colour set notifies the inspector when it changes, and a hint window
 * shows names or values too wide for their cell.
 */
#include "designer/koDesignObjectInspector.h"

#include "designer/Components.h"
#include "designer/koDesignFormDesigner.h"
#include "designer/koDesignPropertyEditors.h"
#include "designer/koDesignWindow.h"

#include "model/koResourcesItem.h"
#include "platform/Exceptions.h"
#include "platform/SysUtils.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <qdrawutil.h>
#include <algorithm>

// Receives the once-per-property debug message that GetVisualValue writes when a property has no
// editor class.
Q_LOGGING_CATEGORY(lcInspector, "atelier.designer.inspector")

namespace {
// Components are those a form owns (Components); a form that registered none has its widgets as its
// components, owned by the widget they sit on.
bool IsComponent(QObject* AObject) { return AObject && (Components::Owner(AObject) || AObject->isWidgetType()); }
// The owner registered with Components comes first; otherwise the object's parent serves as owner,
// and a null object has none.
QObject* ComponentOwner(QObject* AObject)
{
    if (!AObject) return nullptr;
    if (QObject* owner = Components::Owner(AObject)) return owner;
    return AObject->parent();
}
// Owner must not be null, because the fallback reads its children. Only direct widget children are
// returned, in child order.
QList<QObject*> OwnedComponents(QObject* Owner)
{
    QList<QObject*> result = Components::OwnedComponents(Owner);
    if (!result.isEmpty()) return result;
    for (QObject* child : Owner->children())
        if (child->isWidgetType()) result.append(child);
    return result;
}
// Returns the first component found by SameText on objectName, or null. The first match wins when
// two components share a name.
QObject* FindOwnedComponent(QObject* Owner, const QString& Name)
{
    for (QObject* c : OwnedComponents(Owner))
        if (SameText(c->objectName(), Name)) return c;
    return nullptr;
}
// Published methods of a root are its slots and invokable methods, found by name.
QString MethodNameOf(QObject* Root, const TMethod& Method)
{
    // Only a method bound to Root itself with a non-empty name can yield a name. The name is
    // returned only when Root's meta-object, including inherited methods, has a method of that
    // name. A handler bound to another object shows as empty.
    if (Method.Data != Root || Method.Code.isEmpty()) return QString();
    const QMetaObject* meta = Root->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i)
        if (meta->method(i).name() == Method.Code) return QString::fromLatin1(Method.Code);
    return QString();
}
// Reverses MethodNameOf: it binds the name to Root when Root has a method of that name, and
// otherwise returns an empty TMethod. Overloads share one name, so only the name is stored.
TMethod MethodAddressOf(QObject* Root, const QString& Name)
{
    const QMetaObject* meta = Root->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i)
        if (meta->method(i).name() == Name.toLatin1()) return TMethod{Root, Name.toLatin1()};
    return TMethod();
}

// An update of the control for a scope.
struct TUpdate {
    // The destructor also runs when an exception leaves the scope, so BeginUpdate and EndUpdate
    // stay paired. Nested scopes, such as AddInstance calling RebuildRows, nest the pairs.
    explicit TUpdate(TRunTimeCustomObjectControl* AControl) : Control(AControl) { Control->BeginUpdate(); }
    ~TUpdate() { Control->EndUpdate(); }
    TRunTimeCustomObjectControl* Control;
};

// The platform's 3D and system colours, taken from the palette.
QColor SysColor(QPalette::ColorRole Role) { return QApplication::palette().color(Role); }

// An invalid QColor means "no colour": the grid lines given such a colour are not drawn, and
// ValueRect leaves no pixel for a missing vertical line.
bool IsNone(const QColor& c) { return !c.isValid(); }
} // namespace

// ---------------------------------------------------------------------------------------------------
// Colours

TRunTimeObjectInspectorColors::TRunTimeObjectInspectorColors(TRunTimeCustomObjectInspector* AInspector)
    : QObject(AInspector), FInspector(AInspector)
{
    // The palette-based colours are read once, at construction. A later palette change does not
    // reach them unless they are set again.
    FName = SysColor(QPalette::WindowText);
    FValue = QColor(0x00, 0x00, 0x80);    // navy
    FReference = QColor(0x80, 0x00, 0x00); // maroon
    FSubProperties = QColor(0x00, 0x80, 0x00);
    FReadOnly = SysColor(QPalette::ButtonText);
    FEditValue = SysColor(QPalette::WindowText);
    FSelected = QColor(0xE0, 0xE0, 0xE0);
    FLineVertical = SysColor(QPalette::Dark);
    FLineHorizontalOdd = SysColor(QPalette::Button);
    FLineHorizontalEven = SysColor(QPalette::Dark);
}

// Setter shared by every colour. An equal value does nothing; a new one is stored and reported to
// the inspector through Changed.
void TRunTimeObjectInspectorColors::Set(QColor& Field, const QColor& V)
{
    if (Field == V) return;
    Field = V;
    FInspector->Changed();
}

// ---------------------------------------------------------------------------------------------------
// Property lists of the inspector

TRunTimeObjectInspectorPropertyList::TRunTimeObjectInspectorPropertyList(TRunTimeProperty* AOwner)
    : TRunTimePropertyList(AOwner)
{
    // A sub-list takes the inspector and the root of the list that holds its property.
    if (AOwner)
        if (auto* parent = dynamic_cast<TRunTimeObjectInspectorPropertyList*>(AOwner->Owner())) {
            // A nested list only has an inspector and root when its owner property sits in an
            // inspector list. The top-level lists get theirs from SetObjectInspector and SetRoot.
            FObjectInspector = parent->FObjectInspector;
            FRoot = parent->FRoot;
        }
}

// Nested lists are created through this factory, so they are inspector lists too and pick up the
// inspector and root in the constructor above.
std::unique_ptr<TRunTimePropertyList> TRunTimeObjectInspectorPropertyList::NewList(TRunTimeProperty* AOwner)
{
    return std::make_unique<TRunTimeObjectInspectorPropertyList>(AOwner);
}

// The root is passed down to every nested inspector list, so method names and component lookups in
// sub-properties use the same root.
void TRunTimeObjectInspectorPropertyList::SetRoot(QObject* Value)
{
    FRoot = Value;
    for (int i = 0; i < Count(); ++i)
        if (TRunTimeProperty* p = Items(i))
            if (auto* sub = dynamic_cast<TRunTimeObjectInspectorPropertyList*>(p->Properties())) sub->SetRoot(Value);
}

TRunTimePropertyClass TRunTimeObjectInspectorPropertyList::GetPropertyClass(PPropInfo PropInfo)
{
    return RefinedPropertyClass(PropInfo);
}

bool TRunTimeObjectInspectorPropertyList::ExcludeProperty(TRunTimeProperty* AProperty)
{
    // Names and tab orders are never the same for several objects.
    return SameText(AProperty->FullName(), QStringLiteral("Name")) ||
           SameText(AProperty->FullName(), QStringLiteral("TabOrder"));
}

// Text is cleared first, so with no handler and no root the value is empty. A set OnGetMethodName
// handler decides alone, even when it leaves Text empty. The method pointer it receives is null
// when AProperty is not a method property.
void TRunTimeObjectInspectorPropertyList::GetMethodValue(TRunTimeProperty* AProperty, QString& Text)
{
    Text.clear();
    auto* method = dynamic_cast<TRunTimeMethodProperty*>(AProperty);
    if (FObjectInspector && FObjectInspector->OnGetMethodName) {
        FObjectInspector->OnGetMethodName(FObjectInspector, Instance(), method, Text);
        return;
    }
    if (FRoot && method) Text = MethodNameOf(FRoot, method->AsMethod());
}

// Same split as GetMethodValue: a set handler decides alone. Otherwise the name is looked up among
// the root's methods, and an unknown name gives an empty method.
void TRunTimeObjectInspectorPropertyList::GetMethodAddress(TRunTimeProperty* AProperty, const QString& MethodName,
                                                           TMethod& Method)
{
    Method = TMethod();
    auto* method = dynamic_cast<TRunTimeMethodProperty*>(AProperty);
    if (FObjectInspector && FObjectInspector->OnGetMethodAddress) {
        FObjectInspector->OnGetMethodAddress(FObjectInspector, Instance(), method, MethodName, Method);
        return;
    }
    if (FRoot) Method = MethodAddressOf(FRoot, MethodName);
}

// With a root set, names resolve among the root's components. Without one, they resolve among
// those of the inspected object's owner. A non-component or ownerless object gives null.
QObject* TRunTimeObjectInspectorPropertyList::FindComponent(const QString& Name)
{
    if (FRoot) return FindOwnedComponent(FRoot, Name);
    if (QObject* instance = Instance())
        if (IsComponent(instance)) {
            QObject* owner = ComponentOwner(instance);
            return owner ? FindOwnedComponent(owner, Name) : nullptr;
        }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------------
// The inspector

TRunTimeCustomObjectInspector::TRunTimeCustomObjectInspector(QWidget* AOwner) : TRunTimeCustomObjectControl(AOwner)
{
    // The hint window and the edit are created before anything can select a row. RebuildRows and
    // the mouse handlers use both without null checks.
    FHintWindow = new TRunTimeObjectInspectorHintWindow(this);
    // The same set that SetKind picks for non-event kinds. tkClass stays out until SetKind runs
    // with ioShowSubProperties.
    FTypeKinds = AllTypeKinds() - TTypeKinds{tkUnknown, tkMethod};
    FEditor = new TRunTimeObjectInspectorEdit(this);
    resize(233, 339);
    setFocusPolicy(Qt::ClickFocus);
    // The merged list shown as rows. It holds no instance until RebuildRows copies in the first
    // added object.
    FProperties = std::make_unique<TRunTimeObjectInspectorPropertyList>();
    FProperties->SetObjectInspector(this);
    FColors = new TRunTimeObjectInspectorColors(this);
    LoadGlyphs();
    // Without mouse tracking, move events would only come with a button held, and the divider
    // cursor and hints would not follow the pointer.
    viewport()->setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
}

TRunTimeCustomObjectInspector::~TRunTimeCustomObjectInspector()
{
    // Set first, so InstanceDestroyed ignores objects dying during teardown and
    // ReleasePropertyEditor skips the commit. Errors from the release are handled here, because a
    // destructor must not throw.
    FDestroying = true;
    try {
        ReleasePropertyEditor();
    } catch (...) {
        HandleEventException();
    }
    // Rows point into FProperties, so they are cleared before the lists go. The destroyed
    // connections are cut so objects that die later do not call into a dead inspector; QPointer
    // skips objects that are already gone.
    DetachPropertyEditor();
    FItems.clear();
    for (auto& instance : FInstances)
        if (instance) disconnect(instance, nullptr, this, nullptr);
    FPropertyLists.clear();
    FProperties.reset();
}

// This is the object the merged list was built from, which RebuildRows makes the first added
// object.
QObject* TRunTimeCustomObjectInspector::Instance() const { return FProperties ? FProperties->Instance() : nullptr; }

bool TRunTimeCustomObjectInspector::HasInstance(QObject* AInstance) const
{
    // The comparison is through QPointer, so an object that has already died no longer matches.
    return std::any_of(FInstances.begin(), FInstances.end(), [&](const QPointer<QObject>& p) { return p == AInstance; });
}

// Bounds-checked: an index outside the rows, such as -1, gives null. Callers loop within range and
// dereference the result directly.
TRunTimeProperty* TRunTimeCustomObjectInspector::Row(int Index) const
{
    if (Index < 0 || Index >= FItems.size()) return nullptr;
    return static_cast<TRunTimeProperty*>(FItems[Index]);
}

// Returns the first row whose full name matches by SameText, or -1.
int TRunTimeCustomObjectInspector::RowOf(const QString& FullName) const
{
    for (int i = 0; i < FItems.size(); ++i)
        if (SameText(Row(i)->FullName(), FullName)) return i;
    return -1;
}

// Calls made during an update are ignored. An object already inspected is not added again, except
// when Exclusive finds other objects besides it; then everything is cleared and it is added alone.
// A null AInstance with Exclusive clears all the lists.
void TRunTimeCustomObjectInspector::AddInstance(QObject* AInstance, bool Exclusive)
{
    if (FUpdateCount > 0) return;
    if (AInstance && HasInstance(AInstance) && (!Exclusive || InstanceCount() == 1)) return;
    {
        TUpdate update(this);
        Changed();
        // Releasing commits any typed text to the current objects before their lists are dropped.
        ReleasePropertyEditor();
        FHintWindow->SetPlace(-1, hpNone);
        HideHint();
        if (Exclusive) {
            FItems.clear();
            FProperties->SetInstance(nullptr);
            while (!FPropertyLists.empty()) DropInstanceList(int(FPropertyLists.size()) - 1);
        }
        if (AInstance) {
            auto list = std::make_unique<TRunTimeObjectInspectorPropertyList>();
            list->SetObjectInspector(this);
            // A new list takes the merged list's root, so method names resolve against the same
            // root in every list.
            list->SetRoot(FProperties->Root());
            list->SetInstance(AInstance);
            FPropertyLists.push_back(std::move(list));
            FInstances.emplace_back(AInstance);
            // Every inspected object is watched, not only components: rows never outlive their object.
            connect(AInstance, &QObject::destroyed, this, &TRunTimeCustomObjectInspector::InstanceDestroyed);
        }
        RebuildRows();
    }
    // This runs after the update scope has closed. The edit is hidden when nothing is left to
    // inspect.
    if (FPropertyLists.empty()) FEditor->hide();
}

// FInstances and FPropertyLists run in parallel, index for index, so both must lose the same
// entry. The signal is only disconnected from an object that still exists.
void TRunTimeCustomObjectInspector::DropInstanceList(int Index)
{
    if (QObject* instance = FInstances[Index]) disconnect(instance, &QObject::destroyed, this, nullptr);
    FInstances.erase(FInstances.begin() + Index);
    FPropertyLists.erase(FPropertyLists.begin() + Index);
}

// A null or unknown object does nothing. The editor is released, committing typed text, before the
// rows go.
void TRunTimeCustomObjectInspector::RemoveInstance(QObject* AInstance)
{
    const auto it = std::find(FInstances.begin(), FInstances.end(), AInstance);
    if (!AInstance || it == FInstances.end()) return;
    ReleasePropertyEditor();
    FHintWindow->SetPlace(-1, hpNone);
    HideHint();
    {
        TUpdate update(this);
        FItems.clear();
        FProperties->SetInstance(nullptr);
        DropInstanceList(int(it - FInstances.begin()));
        RebuildRows();
    }
    if (FPropertyLists.empty()) FEditor->hide();
}

// Slot for QObject::destroyed. The search accepts either an entry already cleared to null or the
// object itself, so the dying object's list is found either way.
void TRunTimeCustomObjectInspector::InstanceDestroyed(QObject* AInstance)
{
    if (FDestroying) return;
    // The object is half gone: nothing may read or write it, so the edit's text is dropped, not
    // committed, and its list goes before anything is rebuilt.
    const auto it = std::find_if(FInstances.begin(), FInstances.end(),
                                 [&](const QPointer<QObject>& p) { return p.isNull() || p == AInstance; });
    // Detach, not release: committing would write to the dying object.
    DetachPropertyEditor();
    FHintWindow->SetPlace(-1, hpNone);
    HideHint();
    // The update scope lasts to the end of the function, so EndUpdate runs after the edit is
    // hidden.
    TUpdate update(this);
    FItems.clear();
    FItemIndex = -1;
    FProperties->SetInstance(nullptr);
    if (it != FInstances.end()) {
        const int index = int(it - FInstances.begin());
        FInstances.erase(FInstances.begin() + index);
        FPropertyLists.erase(FPropertyLists.begin() + index);
    }
    // An exception must not leave a slot called from a signal, so a failed rebuild is handled
    // here.
    try {
        RebuildRows();
    } catch (...) {
        HandleEventException();
    }
    if (FPropertyLists.empty()) FEditor->hide();
}

// The search edit is deleted through deleteLater, because this can run from inside one of its own
// events. The editor loses its property editor without committing.
void TRunTimeCustomObjectInspector::DetachPropertyEditor()
{
    if (FSearchEdit) {
        FSearchEdit->deleteLater();
        FSearchEdit = nullptr;
    }
    if (FEditor) FEditor->SetPropertyEditor(nullptr);
}

// Remembers the selected full name, throws away all rows, and rebuilds the merged list. Hidden
// properties are filtered out, and a selection is picked. The order of choice is the remembered
// row, then the first Caption or Text row, then the Name row, then row 0. For example, rows Align,
// Caption, Name with nothing selected before select Caption at row 1.
void TRunTimeCustomObjectInspector::RebuildRows()
{
    TUpdate update(this);
    QString selected;
    if (TRunTimeProperty* p = SelectedProperty()) selected = p->FullName();
    // Rows point into the merged list: they go before it is rebuilt.
    DetachPropertyEditor();
    FItems.clear();
    FItemIndex = -1;
    FProperties->SetInstance(nullptr);
    if (!FPropertyLists.empty()) {
        FProperties->SetInstance(FPropertyLists.front()->Instance());
        // Each further list narrows the merged list through Intersect, so multiple objects show
        // the properties the lists have in common.
        for (size_t i = 1; i < FPropertyLists.size(); ++i) FProperties->Intersect(FPropertyLists[i].get());
        Changed();
    }
    // The view scrolls back to the top, then MakeVisible in SelectRow brings the chosen row into
    // sight.
    FTopIndex = 0;
    int candidate = -1;
    for (int i = 0; i < FProperties->Count(); ++i) {
        TRunTimeProperty* p = FProperties->Items(i);
        if (IsPropertyHidden(p)) continue;
        FItems.append(p);
        if (candidate < 0 && (p->Name() == QLatin1String("Caption") || p->Name() == QLatin1String("Text")))
            candidate = int(FItems.size()) - 1;
    }
    if (!selected.isEmpty()) {
        // A dotted name belongs to a sub-property, and its row only exists once the path to it is
        // opened.
        if (selected.contains(QLatin1Char('.'))) ExpandPath(selected);
        const int row = RowOf(selected);
        if (row >= 0) candidate = row;
    }
    if (candidate < 0)
        for (int i = 0; i < FItems.size(); ++i)
            if (Row(i)->Name() == QLatin1String("Name")) {
                candidate = i;
                break;
            }
    if (candidate < 0 && !FItems.isEmpty()) candidate = 0;
    // The name column may widen to fit the new rows before selecting places the edit.
    FitNameWidth();
    Changed();
    SelectRow(candidate);
}

// Restores a selection by full name after the rows change, opening a dotted path first. It falls
// back to the first row, or to no selection when there are no rows.
void TRunTimeCustomObjectInspector::ReselectByName(const QString& FullName)
{
    int row = -1;
    if (!FullName.isEmpty()) {
        if (FullName.contains(QLatin1Char('.'))) ExpandPath(FullName);
        row = RowOf(FullName);
    }
    if (row < 0 && !FItems.isEmpty()) row = 0;
    SelectRow(row);
}

// Brings FItems in line with the hidden state of top-level properties after a value change,
// without rebuilding everything. lastRow follows the last visible top-level property met. For
// example, rows [A, C] with B turning visible: A at 0 sets lastRow 0, B goes in at 1, and C is
// then found at 2.
void TRunTimeCustomObjectInspector::UpdateRows()
{
    bool changed = false;
    int lastRow = -1; // the row of the last top-level property that has one
    for (int i = 0; i < FProperties->Count(); ++i) {
        TRunTimeProperty* p = FProperties->Items(i);
        const int row = int(FItems.indexOf(p));
        const bool hidden = IsPropertyHidden(p);
        if (row >= 0 && hidden) {
            // A row that turns hidden loses its sub-rows first, so none are left without their
            // parent.
            RemoveSubRows(row);
            FItems.removeAt(row);
            changed = true;
        } else if (row < 0 && !hidden) {
            // Right after the preceding top-level property, before its open sub-rows.
            FItems.insert(lastRow + 1, p);
            lastRow = lastRow + 1;
            changed = true;
        } else if (row >= 0) {
            lastRow = row;
        }
    }
    // Without a change, the selection and the editor stay untouched.
    if (!changed) return;
    QString selected;
    // The selection is kept by name. When its row is gone, the name of the editor's first property
    // is used instead.
    if (TRunTimeProperty* p = SelectedProperty(); p && FItems.contains(p)) selected = p->FullName();
    else if (FEditor->PropertyEditor())
        selected = FEditor->PropertyEditor()->Prop(0)->FullName();
    DetachPropertyEditor();
    FItemIndex = -1;
    FTopIndex = 0;
    Changed();
    ReselectByName(selected);
}

// A property with PropInfo is hidden at once when it has no getter, when its kind is out of range
// or not in FTypeKinds, or, for events, when it is a class property that is not a component
// reference. After that, an instance implementing IPropertyFilter decides by name, and
// OnFilterProperty may still change the answer either way.
bool TRunTimeCustomObjectInspector::IsPropertyHidden(TRunTimeProperty* AProperty)
{
    bool hidden = false;
    if (AProperty->PropInfo()) {
        const int kind = AProperty->TypeKind(); // 255 without a type
        if (!AProperty->GetProc()) hidden = true;
        else if (kind > tkProcedure || !FTypeKinds.Contains(TTypeKind(kind))) hidden = true;
        else if (FKind == ikEvent && kind == tkClass && !dynamic_cast<TRunTimeComponentProperty*>(AProperty))
            hidden = true;
        if (hidden) return true;
    }
    if (QObject* instance = AProperty->Instance())
        if (auto* filter = dynamic_cast<IPropertyFilter*>(instance)) hidden = filter->FilterProperty(AProperty->Name());
    if (OnFilterProperty) OnFilterProperty(this, AProperty, hidden);
    return hidden;
}

// Event mode shows only methods; other kinds show everything except unknown and method types. With
// ioShowSubProperties, class properties are added back in both modes.
void TRunTimeCustomObjectInspector::SetKind(TKObjectInspectorKind Value)
{
    FKind = Value;
    if (FKind == ikEvent) FTypeKinds = TTypeKinds{tkMethod};
    else FTypeKinds = AllTypeKinds() - TTypeKinds{tkUnknown, tkMethod};
    if (FOptions.Contains(ioShowSubProperties)) FTypeKinds.Include(tkClass);
    ReleasePropertyEditor();
    RebuildRows();
}

// FTypeKinds is not recomputed here, so a change to ioShowSubProperties only reaches the type
// filter at the next SetKind.
void TRunTimeCustomObjectInspector::SetOptions(TRunTimeObjectInspectorOptions Value)
{
    FOptions = Value;
    ReleasePropertyEditor();
    RebuildRows();
}

// The root goes to the merged list and to every per-object list. Method names and component
// lookups depend on it, so the rows are rebuilt.
void TRunTimeCustomObjectInspector::SetRoot(QObject* Value)
{
    FProperties->SetRoot(Value);
    for (auto& list : FPropertyLists) list->SetRoot(Value);
    ReleasePropertyEditor();
    RebuildRows();
}

// A single border is a plain box when flat and a styled panel otherwise. Any other style gives no
// frame.
void TRunTimeCustomObjectInspector::SetBorderStyle(TBorderStyle Value)
{
    FBorderStyle = Value;
    setFrameShape(Value == bsSingle ? (FFlat ? QFrame::Box : QFrame::StyledPanel) : QFrame::NoFrame);
}

void TRunTimeCustomObjectInspector::SetFlat(bool Value)
{
    // The frame shape depends on FFlat, so the border style is applied again.
    FFlat = Value;
    SetBorderStyle(FBorderStyle);
    Changed();
}

// ----- sub-rows

TRunTimeProperty* TRunTimeCustomObjectInspector::ExpandableProperty(int Index)
{
    // Returns the property only when it can be opened now. It needs sub-properties (component
    // references only with ioShowSubProperties), a non-empty value, and at least one visible
    // sub-property, and it must not already be open, which is when the next row is its child.
    TRunTimeProperty* p = Row(Index);
    if (!p || !p->Properties()) return nullptr;
    if (dynamic_cast<TRunTimeComponentProperty*>(p) && !FOptions.Contains(ioShowSubProperties)) return nullptr;
    if (GetVisualValue(p).isEmpty()) return nullptr;
    if (Index + 1 < FItems.size() && Row(Index + 1)->Parent() == p) return nullptr;
    TRunTimePropertyList* subs = p->Properties();
    for (int i = 0; i < subs->Count(); ++i)
        if (!IsPropertyHidden(subs->Items(i))) return p;
    return nullptr;
}

// A property counts as open when any later row has it as its parent. The scan runs to the end of
// the rows.
TRunTimeProperty* TRunTimeCustomObjectInspector::ExpandedProperty(int Index)
{
    TRunTimeProperty* p = Row(Index);
    if (!p || !p->Properties() || p->Properties()->Count() == 0) return nullptr;
    for (int i = Index + 1; i < FItems.size(); ++i)
        if (Row(i)->Parent() == p) return p;
    return nullptr;
}

// Visible sub-properties go directly after Index, in list order. n counts every visible one,
// including those already present and not inserted again. For example, Font at row 3 with visible
// Color, Name and Size puts them at rows 4 to 6 and returns 3. ExpandPath searches exactly that
// span.
int TRunTimeCustomObjectInspector::InsertSubRows(int Index, TRunTimeProperty* AProperty)
{
    int n = 0;
    TRunTimePropertyList* subs = AProperty->Properties();
    if (!subs) return 0;
    for (int i = 0; i < subs->Count(); ++i) {
        TRunTimeProperty* sub = subs->Items(i);
        if (IsPropertyHidden(sub)) continue;
        ++n;
        if (!FItems.contains(sub)) FItems.insert(Index + n, sub);
    }
    return n;
}

// After opening, the view scrolls when the last new sub-row reaches the bottom, but never past the
// selected row. For example, with 10 visible rows, top 0, Index 7 and n 4, 11 is at least 9, so
// the top becomes min(3, FItemIndex).
void TRunTimeCustomObjectInspector::Expand(int Index)
{
    TRunTimeProperty* p = ExpandableProperty(Index);
    if (!p) return;
    TUpdate update(this);
    const int n = InsertSubRows(Index, p);
    if (n > 0 && Index + n >= GetVisibleCount() + FTopIndex - 1)
        SetTopIndex(std::min(Index + n - GetVisibleCount() + 2, FItemIndex));
    FitNameWidth();
    Changed();
    // A press that opened a row does not go on to drag the selection.
    FDragKind = dkNone;
}

// Follows the Parent chain, so a property does not descend from itself. Descendants at any depth
// count.
bool TRunTimeCustomObjectInspector::Descends(TRunTimeProperty* AProperty, TRunTimeProperty* Ancestor) const
{
    for (TRunTimeProperty* p = AProperty->Parent(); p; p = p->Parent())
        if (p == Ancestor) return true;
    return false;
}

// Removes every row below Index that descends from it, at any depth. The scan runs from the end so
// indices stay valid, and FItemIndex moves up for each removed row above it. When the selected row
// itself goes, the editor is detached without a commit and the selection is cleared. That test is
// made before removal, while FItemIndex still points at the selected row.
void TRunTimeCustomObjectInspector::RemoveSubRows(int Index)
{
    TRunTimeProperty* p = Row(Index);
    if (!p) return;
    const bool editorGoes = [&] {
        for (int i = Index + 1; i < FItems.size(); ++i)
            if (Descends(Row(i), p) && i == FItemIndex) return true;
        return false;
    }();
    for (int i = int(FItems.size()) - 1; i > Index; --i)
        if (Descends(Row(i), p)) {
            FItems.removeAt(i);
            if (FItemIndex > i) --FItemIndex;
        }
    if (editorGoes) {
        DetachPropertyEditor();
        FItemIndex = -1;
    }
}

void TRunTimeCustomObjectInspector::Collapse(int Index)
{
    TRunTimeProperty* p = ExpandedProperty(Index);
    if (!p) return;
    // When the selection lies inside the closing subtree, the editor is released first, committing
    // typed text while its row still exists. The parent row is then selected.
    const bool selectedInside = FItemIndex > Index && Row(FItemIndex) && Descends(Row(FItemIndex), p);
    if (selectedInside) ReleasePropertyEditor();
    RemoveSubRows(Index);
    if (selectedInside) SelectRow(Index);
    Changed();
    // The scroll bar's value after the rows shrank wins over the stored top index.
    const int track = verticalScrollBar()->value();
    if (track != FTopIndex) SetTopIndex(track);
    FDragKind = dkNone;
}

// Opens the rows for a dotted name segment by segment. Each search is limited to the sub-rows just
// inserted under the previous match. For "Font.Style", Font is searched among all rows, its n
// sub-rows are inserted, and Style is searched only in rows found+1 to found+n.
void TRunTimeCustomObjectInspector::ExpandPath(const QString& FullName)
{
    const QStringList segments = FullName.split(QLatin1Char('.'));
    int first = -1;
    int from = 0, to = int(FItems.size());
    bool failed = false;
    for (int s = 0; s < segments.size(); ++s) {
        int found = -1;
        for (int i = from; i < to; ++i)
            if (SameText(Row(i)->Name(), segments[s])) {
                found = i;
                break;
            }
        if (found < 0) {
            failed = s < segments.size() - 1;
            break;
        }
        if (first < 0) first = found;
        if (s == segments.size() - 1) break;
        const int n = InsertSubRows(found, Row(found));
        if (n == 0) {
            failed = true;
            break;
        }
        from = found + 1;
        to = found + 1 + n;
    }
    // A missing middle segment, or a segment with no visible sub-rows, closes everything opened
    // from the first match. A missing last segment leaves the path open.
    if (failed && first >= 0) RemoveSubRows(first);
}

// ----- selection and editors

void TRunTimeCustomObjectInspector::SelectRow(int Index)
{
    // Selecting the current row again does nothing when there is no row, when an editor is already
    // there, or when the row has no editor class. Otherwise the editor is created again, as after
    // activation.
    if (Index == FItemIndex && (Index < 0 || FEditor->PropertyEditor() || !GetPropertyEditorClass(Row(Index)))) return;
    try {
        ReleasePropertyEditor();
        // An index past the rows clears the selection.
        FItemIndex = Index >= FItems.size() ? -1 : Index;
        if (FItemIndex >= 0) MakeVisible(FItemIndex);
        if (FItemIndex >= 0) CreatePropertyEditor();
        viewport()->update();
    } catch (...) {
        FDragKind = dkNone;
        throw;
    }
}

// The default class for the property comes first. OnGetPropertyEditorClass may replace it or set
// it to null, which leaves the row without an editor.
TRunTimePropertyEditorClass TRunTimeCustomObjectInspector::GetPropertyEditorClass(TRunTimeProperty* AProperty)
{
    TRunTimePropertyEditorClass result = DefaultPropertyEditorClass(AProperty);
    if (AProperty && OnGetPropertyEditorClass) OnGetPropertyEditorClass(this, Instance(), AProperty, result);
    return result;
}

// A single editor spans the same-named property of each per-object list, so one edit writes to all
// the inspected objects. Lists without that name are skipped. The result is null when there is no
// class or no property was found.
std::shared_ptr<TRunTimePropertyEditor> TRunTimeCustomObjectInspector::MakePropertyEditor(TRunTimeProperty* AProperty)
{
    TRunTimePropertyEditorClass cls = GetPropertyEditorClass(AProperty);
    if (!cls) return nullptr;
    const QString name = AProperty->FullName();
    std::vector<TRunTimeProperty*> props;
    for (auto& list : FPropertyLists)
        if (TRunTimeProperty* p = list->PropertyByName(name)) props.push_back(p);
    if (props.empty()) return nullptr;
    std::shared_ptr<TRunTimePropertyEditor> editor = cls->Create(this, int(props.size()));
    for (size_t i = 0; i < props.size(); ++i) editor->SetPropEntry(int(i), props[i]);
    return editor;
}

// Releasing again commits text typed in the previous editor before it is replaced.
void TRunTimeCustomObjectInspector::CreatePropertyEditor()
{
    TRunTimeProperty* p = SelectedProperty();
    if (!p) return;
    ReleasePropertyEditor();
    FEditor->SetPropertyEditor(MakePropertyEditor(p));
    // With a click, the selection is reported when the button goes up.
    if (FDragKind == dkNone && OnSelectProperty) OnSelectProperty(this, Instance(), p);
}

// Commits the edit's text before dropping the editor. The commit only happens while nothing is
// being torn down, no drag is running, the editor is writable, and the text was typed and differs
// from the shown value. When the commit raises, focus returns to the edit, its Tag is set to 1,
// and the editor is kept.
void TRunTimeCustomObjectInspector::ReleasePropertyEditor()
{
    TRunTimePropertyEditor* editor = FEditor ? FEditor->PropertyEditor() : nullptr;
    if (!editor) return;
    // Only text typed since the row was shown: a value that changed behind the row (a save gave the
    // resource its file's name) is not written back over with what the row still shows.
    if (!FEditor->Destroying() && FDragKind == dkNone && !FDestroying && !editor->GetAttributes().Contains(paReadOnly) &&
        FEditor->Pending() && FEditor->text() != editor->GetVisualValue()) {
        try {
            FEditor->CommitText();
        } catch (...) {
            if (FEditor->isVisible()) FEditor->setFocus();
            FEditor->Tag = 1;
            throw;
        }
    }
    FEditor->SetPropertyEditor(nullptr);
}

void TRunTimeCustomObjectInspector::CloseEditor()
{
    // Drops the editor without committing. When the edit had focus, the inspector takes it back.
    if (!FEditor || !FEditor->PropertyEditor()) return;
    const bool focused = FEditor->hasFocus();
    FEditor->SetPropertyEditor(nullptr);
    if (focused) setFocus(Qt::OtherFocusReason);
    viewport()->update();
}

// A square as wide as the value cell is high, at the cell's left edge. It is empty for non-boolean
// rows or without ioShowCheckBox.
QRect TRunTimeCustomObjectInspector::CheckBoxRect(int Index) const
{
    TRunTimeProperty* p = Row(Index);
    if (!p || !dynamic_cast<TRunTimeBooleanProperty*>(p) || !FOptions.Contains(ioShowCheckBox)) return {};
    QRect r = ValueRect(Index);
    r.setWidth(r.height());
    return r;
}

// Works only on the selected row, inside its check box, with a writable editor that cycles on
// double-click. The shared_ptr copy keeps the editor alive through SetValue even if the edit drops
// it meanwhile. "True" turns to "False", and any other text turns to "True".
bool TRunTimeCustomObjectInspector::ToggleCheckBox(int Index, const QPoint& Pos)
{
    if (Index != FItemIndex || !CheckBoxRect(Index).contains(Pos)) return false;
    const std::shared_ptr<TRunTimePropertyEditor> keep = FEditor->SharedEditor();
    TRunTimePropertyEditor* editor = keep.get();
    if (!editor || Row(Index)->ReadOnly() || editor->GetAttributes().Contains(paReadOnly) || !FEditor->CyclesOnDoubleClick(editor))
        return false;
    editor->SetValue(SameText(editor->GetVisualValue(), QStringLiteral("True")) ? QStringLiteral("False") : QStringLiteral("True"));
    return true;
}

QString TRunTimeCustomObjectInspector::GetVisualValue(TRunTimeProperty* AProperty)
{
    QString text;
    GetVisualValue(AProperty, text);
    return text;
}

// A value with an editor comes from the editor, across all lists. Without one, the property's own
// text is used, and it is blanked unless every other list has a same-named property with the same
// text, so mixed values show empty. The missing editor is logged once per full name.
void TRunTimeCustomObjectInspector::GetVisualValue(TRunTimeProperty* AProperty, QString& Text)
{
    Text.clear();
    if (!AProperty) return;
    // Painting must never raise: a value that cannot be read shows empty.
    try {
        if (std::shared_ptr<TRunTimePropertyEditor> editor = MakePropertyEditor(AProperty)) {
            Text = editor->GetVisualValue();
            return;
        }
        const QString name = AProperty->FullName();
        if (!FReportedWithoutEditor.contains(name)) {
            FReportedWithoutEditor.insert(name);
            qCDebug(lcInspector).noquote() << "TRunTimeCustomObjectInspector.GetVisualValue: No property editor for " + name +
                                                  " (" + AProperty->TypeName() + ")";
        }
        Text = AProperty->GetVisualValue();
        if (FPropertyLists.size() > 1)
            for (size_t i = 1; i < FPropertyLists.size(); ++i) {
                TRunTimeProperty* other = FPropertyLists[i]->PropertyByName(name);
                if (!other || !SameText(other->GetVisualValue(), Text)) {
                    Text.clear();
                    return;
                }
            }
    } catch (...) {
        Text.clear();
    }
}

// The order matters. The view and edit are refreshed first, then design windows, the designer and
// the value handler, with the row still selected. UpdateRows runs last, because it may detach the
// editor and move the selection.
void TRunTimeCustomObjectInspector::Modified()
{
    viewport()->update();
    FEditor->UpdateEdit();
    for (TRunTimeDesignWindow* window : TRunTimeDesignWindow::DesignWindows()) window->RefreshWindow();
    if (FDesigner) FDesigner->Modified();
    if (OnPropertyValueChange)
        if (TRunTimeProperty* p = SelectedProperty()) OnPropertyValueChange(this, p, p->GetValue());
    UpdateRows();
}

void TRunTimeCustomObjectInspector::GetMethodSourceCode(QObject* AInstance, TRunTimeMethodProperty* AProperty,
                                                        const QString& MethodName)
{
    if (OnGetMethodSourceCode) OnGetMethodSourceCode(this, AInstance, AProperty, MethodName);
}

// Only for a component reference row. The names of the owner's named, compatible components are
// appended, and Values is not cleared first. The owner is the root, or else the first inspected
// object's owner.
void TRunTimeCustomObjectInspector::GetComponentNames(QStringList& Values)
{
    auto* p = dynamic_cast<TRunTimeComponentProperty*>(SelectedProperty());
    if (!p) return;
    QObject* owner = Root();
    if (!owner)
        if (QObject* first = Instance(); first && IsComponent(first)) owner = ComponentOwner(first);
    if (!owner) return;
    for (QObject* c : OwnedComponents(owner))
        if (!c->objectName().isEmpty() && p->IsCompatible(c)) Values.append(c->objectName());
}

// ----- keys handed on by the in-place controls

void TRunTimeCustomObjectInspector::ForwardKeyDown(int& Key, Qt::KeyboardModifiers Shift)
{
    // The caller's key variable is passed by reference, so a handler can change the key it sees.
    if (OnKeyDown) OnKeyDown(this, Key, Shift);
}

void TRunTimeCustomObjectInspector::ForwardKeyUp(int& Key, Qt::KeyboardModifiers Shift)
{
    if (OnKeyUp) OnKeyUp(this, Key, Shift);
}

// Up and Down move the selection and stop at the first and last rows. Every other key goes to
// OnKeyDown. Errors are handled because an exception must not leave an event handler.
void TRunTimeCustomObjectInspector::keyPressEvent(QKeyEvent* Event)
{
    try {
        switch (Event->key()) {
        case Qt::Key_Up:
            if (FItemIndex > 0) SelectRow(FItemIndex - 1);
            return;
        case Qt::Key_Down:
            if (FItemIndex + 1 < FItems.size()) SelectRow(FItemIndex + 1);
            return;
        default: break;
        }
        int key = Event->key();
        ForwardKeyDown(key, Event->modifiers());
    } catch (...) {
        HandleEventException();
    }
}

// ----- search edit

void TRunTimeCustomObjectInspector::ShowSearchEdit(bool ClearSearch)
{
    // Created on first use and laid over the selected row's name text, inset by one pixel at top
    // and bottom. The caret goes after the typed search string but not past the name; for example,
    // search "Fo" over "Font" puts it at 2.
    TRunTimeProperty* p = SelectedProperty();
    if (!p) return;
    if (!FSearchEdit) FSearchEdit = new TRunTimeObjectInspectorSearchEdit(this);
    if (ClearSearch) FSearchEdit->SetSearchString(QString());
    QRect r = NameRect(FItemIndex);
    r.setLeft(r.left() + GetNameIndent(p));
    r.adjust(0, 1, 0, -1);
    FSearchEdit->setGeometry(r);
    FSearchEdit->SetProperty(p);
    FSearchEdit->setText(p->Name());
    FSearchEdit->setCursorPosition(int(std::min(FSearchEdit->SearchString().size(), p->Name().size())));
    FSearchEdit->show();
    FSearchEdit->setFocus();
}

void TRunTimeCustomObjectInspector::HideSearchEdit()
{
    // Hidden, not deleted: DetachPropertyEditor or a mouse press deletes it. Focus returns to the
    // inspector.
    if (!FSearchEdit) return;
    FSearchEdit->hide();
    setFocus();
}

// Siblings are the rows with the same parent, collected from just after the parent's row (or from
// row 0) until a row falls outside the parent's subtree. At top level the run ends at the first
// row that has a parent. With Text, the first sibling whose name starts with it, ignoring case, is
// returned, or -1.
int TRunTimeCustomObjectInspector::FindSiblingRow(int Item, const QString& Text, bool WasEmpty)
{
    TRunTimeProperty* item = Row(Item);
    if (!item) return -1;
    TRunTimeProperty* parent = item->Parent();
    int first = 0;
    if (parent) first = int(FItems.indexOf(parent)) + 1;
    QList<int> siblings;
    for (int i = first; i < FItems.size(); ++i) {
        if (Row(i)->Parent() == parent) siblings.append(i);
        else if (!parent || !Descends(Row(i), parent)) break;
    }
    if (siblings.isEmpty()) return -1;
    if (!Text.isEmpty()) {
        for (int i : siblings)
            if (Row(i)->Name().startsWith(Text, Qt::CaseInsensitive)) return i;
        return -1;
    }
    // An empty search while on the first sibling climbs out: the row before is closed and
    // returned. At top level that is row 0.
    if (Item == siblings.first() && WasEmpty) {
        const int before = std::max(0, siblings.first() - 1);
        Collapse(before);
        return before;
    }
    return siblings.first();
}

// ----- geometry

QRect TRunTimeCustomObjectInspector::RowRect(int Index) const
{
    // Rows are laid out from the top index. For example, with FItemHeight 16, top index 2 and
    // Index 5, y is 48.
    return QRect(0, (Index - FTopIndex) * FItemHeight, viewport()->width(), FItemHeight);
}

QRect TRunTimeCustomObjectInspector::NameRect(int Index) const
{
    QRect r = RowRect(Index);
    r.setRight(FNameBoundsWidth - 1);
    // Non-flat rows are inset by a pixel on each side to leave room for the raised frame.
    if (!FFlat) r.adjust(1, 1, -1, -1);
    return r;
}

QRect TRunTimeCustomObjectInspector::ValueRect(int Index) const
{
    QRect r = RowRect(Index);
    // The value cell starts after the name column and the value margin, plus one pixel when the
    // vertical line is drawn.
    int left = FNameBoundsWidth + FMarginValue;
    if (!IsNone(FColors->LineVertical())) ++left;
    r.setLeft(left);
    if (!FFlat) r.adjust(1, 1, -1, -1);
    return r;
}

int TRunTimeCustomObjectInspector::GetNameIndent(TRunTimeProperty* AProperty) const
{
    // With FIndent 12 and FMarginName 2, level 0 indents (0+1)*11+2 = 13 and level 1 indents 24.
    // The glyph sits in the space before that.
    return (AProperty->Level() + 1) * (FIndent - 1) + FMarginName;
}

int TRunTimeCustomObjectInspector::GetValueGlyphWidth(TRunTimeProperty* AProperty, int CellHeight) const
{
    // Colour and brush samples take a square one cell high plus 2, pen samples twice that width,
    // and check boxes a square when shown. For example, a height of 16 gives 18, and 34 for pens.
    if (dynamic_cast<TRunTimeColorProperty*>(AProperty) || dynamic_cast<TRunTimeBrushStyleProperty*>(AProperty))
        return CellHeight + 2;
    if (dynamic_cast<TRunTimePenStyleProperty*>(AProperty)) return 2 * CellHeight + 2;
    if (dynamic_cast<TRunTimeBooleanProperty*>(AProperty) && FOptions.Contains(ioShowCheckBox)) return CellHeight + 2;
    return 0;
}

int TRunTimeCustomObjectInspector::ClampNameWidth(int Value) const
{
    // At least 32 and at most the viewport width less 48, so a value column stays. Below a
    // viewport width of 80 the minimum of 32 wins.
    return std::max(32, std::min(Value, viewport()->width() - 48));
}

void TRunTimeCustomObjectInspector::FitNameWidth()
{
    // Once the divider has been dragged, the user's width is kept.
    if (FNameWidthChosen) return;
    const QFontMetrics metrics(font());
    int needed = 0;
    for (int i = 0; i < FItems.size(); ++i)
        if (TRunTimeProperty* p = Row(i)) needed = std::max(needed, GetNameIndent(p) + metrics.horizontalAdvance(p->Name()) + 2 * FMarginName + 2);
    // Never narrower than it is, nor past the room the values need.
    if (needed > FNameBoundsWidth) SetNameWidth(std::max(FNameBoundsWidth, ClampNameWidth(needed)));
}

void TRunTimeCustomObjectInspector::SetNameWidth(int Value)
{
    // Clamped first, so an equal result does nothing. The edit then moves with the divider.
    Value = ClampNameWidth(Value);
    if (Value == FNameBoundsWidth) return;
    FNameBoundsWidth = Value;
    Changed();
    FEditor->UpdateEdit();
}

void TRunTimeCustomObjectInspector::GetItemRect(int Index, const QRect& RowRect, QRect& Rect) const
{
    Rect = RowRect;
    // The selected row reaches a pixel past each edge, matching the frame DrawSelection draws
    // there.
    if (Index == FItemIndex) Rect.adjust(0, -1, 0, 1);
}

void TRunTimeCustomObjectInspector::UpdateScrollBar()
{
    TRunTimeCustomObjectControl::UpdateScrollBar();
    HideHint();
    // When every row fits, the view scrolls back to the top.
    if (FItems.isEmpty() || GetVisibleCount() >= FItems.size()) FTopIndex = 0;
    FEditor->UpdateEdit();
}

// ----- painting

void TRunTimeCustomObjectInspector::LoadGlyphs()
{
    // Glyphs come from the style at construction. A later style change does not redraw them.
    QStyle* style = this->style();
    const int size = 9;
    auto draw = [&](QStyle::PrimitiveElement element, QStyle::State state, int w, int h) {
        QPixmap pm(w, h);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        QStyleOption option;
        option.initFrom(this);
        option.rect = QRect(0, 0, w, h);
        option.state = state | QStyle::State_Enabled;
        style->drawPrimitive(element, &option, &painter, this);
        return pm;
    };
    // 13-pixel branch indicators: closed for openable rows and open for opened ones.
    FExpandGlyph = draw(QStyle::PE_IndicatorBranch, QStyle::State_Children, size + 4, size + 4);
    FCollapseGlyph = draw(QStyle::PE_IndicatorBranch, QStyle::State_Children | QStyle::State_Open, size + 4, size + 4);
    // Flat check boxes of their own: the style's need a widget state the rows do not have.
    auto checkBox = [&](bool Checked) {
        QPixmap pm(13, 13);
        pm.fill(Qt::transparent);
        QPainter painter(&pm);
        painter.setPen(palette().color(QPalette::Dark));
        painter.setBrush(palette().color(QPalette::Base));
        painter.drawRect(0, 0, 12, 12);
        if (Checked) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(palette().color(QPalette::Text), 2));
            painter.drawPolyline(QPolygonF({QPointF(3, 6.5), QPointF(5.5, 9), QPointF(10, 3.5)}));
        }
        return pm;
    };
    FTrueGlyph = checkBox(true);
    FFalseGlyph = checkBox(false);
}

void TRunTimeCustomObjectInspector::paintEvent(QPaintEvent* Event)
{
    TRunTimeCustomObjectControl::paintEvent(Event);
    // During line-style sizing, the divider's new place is drawn as a one-pixel line over the rows
    // after the base paint.
    if (FDragKind == dkSizing && FSizingStyle == ssLine && FSizingPos >= 0) {
        QPainter painter(viewport());
        painter.setPen(QPen(SysColor(QPalette::WindowText), 1));
        painter.drawLine(FSizingPos, 0, FSizingPos, viewport()->height());
    }
}

// Draws the row's bottom line. With both colours missing nothing is drawn. With equal colours, or
// only one present, the line is solid in that colour. Two different colours alternate by pixel,
// with even x taking the even colour.
void TRunTimeCustomObjectInspector::DrawRowLine(QPainter& Canvas, const QRect& Rect)
{
    const QColor odd = FColors->LineHorizontalOdd(), even = FColors->LineHorizontalEven();
    if (IsNone(odd) && IsNone(even)) return;
    const int y = Rect.bottom();
    if (odd == even || IsNone(odd) || IsNone(even)) {
        Canvas.setPen(IsNone(even) ? odd : even);
        Canvas.drawLine(Rect.left(), y, Rect.right(), y);
        return;
    }
    for (int x = Rect.left(); x <= Rect.right(); ++x) {
        Canvas.setPen(x % 2 == 0 ? even : odd);
        Canvas.drawPoint(x, y);
    }
}

void TRunTimeCustomObjectInspector::DrawSelection(QPainter& Canvas, int Index, const QRect& Rect)
{
    TRunTimeProperty* p = Row(Index);
    // Flat selection fills the name cell. The value cell gets the line above it and its own bottom
    // line, since DrawItem skips row lines for flat rows.
    if (FFlat) {
        Canvas.fillRect(NameRect(Index), FColors->Selected());
        QRect value(FNameBoundsWidth + (IsNone(FColors->LineVertical()) ? 0 : 1), Rect.top(),
                    Rect.right() - FNameBoundsWidth, Rect.height());
        DrawRowLine(Canvas, value.translated(0, -value.height()));
        DrawRowLine(Canvas, value);
        return;
    }
    // Non-flat selection draws a double sunken frame reaching a pixel past the row. The value area
    // is outlined in Base, or in Button when read-only.
    QRect r = Rect.adjusted(0, -1, 0, 1);
    qDrawShadeRect(&Canvas, r, QApplication::palette(), true, 1);
    qDrawShadeRect(&Canvas, r.adjusted(1, 1, -1, -1), QApplication::palette(), true, 1);
    const bool readOnly = p && (p->ReadOnly() || (FEditor->PropertyEditor() &&
                                                  FEditor->PropertyEditor()->GetAttributes().Contains(paReadOnly)));
    Canvas.setPen(readOnly ? palette().color(QPalette::Button) : SysColor(QPalette::Base));
    Canvas.setBrush(Qt::NoBrush);
    Canvas.drawRect(QRect(QPoint(FNameBoundsWidth + 1, r.top()), QPoint(r.right() + 1, r.bottom())).adjusted(0, 0, -1, -1));
}

QColor TRunTimeCustomObjectInspector::TextColor(TRunTimeProperty* AProperty, bool ForValue)
{
    // Checked in order, so a read-only class property still shows the Reference colour. A null
    // parent fails the dynamic_cast and is passed over.
    if (dynamic_cast<TRunTimeClassProperty*>(AProperty)) return FColors->Reference();
    if (dynamic_cast<TRunTimeComponentProperty*>(AProperty->Parent())) return FColors->SubProperties();
    if (AProperty->ReadOnly()) return FColors->ReadOnly();
    return ForValue ? FColors->Value() : FColors->Name();
}

void TRunTimeCustomObjectInspector::DrawItem(QPainter& Canvas, int Index, const QRect& Rect)
{
    TRunTimeProperty* p = Row(Index);
    if (!p) return;
    const bool selected = Index == FItemIndex;
    // Selected rows get their lines from DrawSelection instead.
    if (!FFlat && !selected) DrawRowLine(Canvas, Rect);
    if (!IsNone(FColors->LineVertical())) {
        Canvas.setPen(FColors->LineVertical());
        Canvas.drawLine(FNameBoundsWidth, Rect.top(), FNameBoundsWidth, Rect.bottom());
    }
    if (selected) DrawSelection(Canvas, Index, Rect);
    const QRect name = NameRect(Index);
    // Openable rows get the closed glyph and open rows get the open one. Level-0 glyphs shift a
    // pixel right.
    const QPixmap* glyph = ExpandableProperty(Index) ? &FExpandGlyph : ExpandedProperty(Index) ? &FCollapseGlyph : nullptr;
    if (glyph) {
        const int x = name.left() + p->Level() * FIndent + (p->Level() == 0 ? 1 : 0);
        Canvas.drawPixmap(x, name.top() + (name.height() - glyph->height()) / 2, *glyph);
    }
    QRect nameText = name;
    nameText.setLeft(name.left() + GetNameIndent(p));
    Canvas.setPen(TextColor(p, false));
    Canvas.drawText(nameText, Qt::AlignVCenter | Qt::TextSingleLine, p->Name());
    const QString value = GetVisualValue(p);
    QRect valueRect = ValueRect(Index);
    // A check box stays in sight on the chosen row, beside its edit.
    if ((!selected || !CheckBoxRect(Index).isEmpty()) && !value.isEmpty()) {
        QRect sample = valueRect.adjusted(0, -1, 1, 0);
        const int h = sample.height();
        // The value text starts after the sample, by the width GetValueGlyphWidth gives for that
        // height.
        DrawValueSample(Canvas, p, sample);
        valueRect.setLeft(valueRect.left() + GetValueGlyphWidth(p, h));
    }
    Canvas.setPen(TextColor(p, true));
    Canvas.drawText(valueRect, Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, value);
}

void TRunTimeCustomObjectInspector::DrawValueSample(QPainter& Canvas, TRunTimeProperty* AProperty, const QRect& Rect)
{
    // Only ordinal properties have samples. The brush starts as the control's Color, and the
    // painter's state is restored afterwards.
    auto* ordinal = dynamic_cast<TRunTimeOrdinalProperty*>(AProperty);
    if (!ordinal) return;
    Canvas.save();
    Canvas.setBrush(Color());
    Canvas.setPen(Qt::NoPen);
    if (dynamic_cast<TRunTimeColorProperty*>(AProperty))
        DrawColorSwatch(Canvas, Rect, TColor(uint32_t(ordinal->AsInteger())), false);
    else if (dynamic_cast<TRunTimePenStyleProperty*>(AProperty))
        DrawPenStyleSample(Canvas, Rect, TPenStyle(ordinal->AsInteger()));
    else if (dynamic_cast<TRunTimeBrushStyleProperty*>(AProperty))
        DrawBrushStyleSample(Canvas, Rect, TBrushStyle(ordinal->AsInteger()));
    else if (dynamic_cast<TRunTimeBooleanProperty*>(AProperty) && FOptions.Contains(ioShowCheckBox)) {
        // The check box glyph is centred in a square as wide as the cell is high.
        const QPixmap& glyph = ordinal->AsBoolean() ? FTrueGlyph : FFalseGlyph;
        const int h = Rect.height();
        Canvas.drawPixmap(Rect.left() + (h - glyph.width()) / 2, Rect.top() + (h - glyph.height()) / 2, glyph);
    }
    Canvas.restore();
}

// ----- mouse

bool TRunTimeCustomObjectInspector::viewportEvent(QEvent* Event)
{
    // The hint hides when the pointer leaves the viewport, as well as when it leaves the widget.
    if (Event->type() == QEvent::Leave) HideHint();
    return TRunTimeCustomObjectControl::viewportEvent(Event);
}

void TRunTimeCustomObjectInspector::leaveEvent(QEvent* Event)
{
    HideHint();
    TRunTimeCustomObjectControl::leaveEvent(Event);
}

void TRunTimeCustomObjectInspector::focusInEvent(QFocusEvent* Event)
{
    TRunTimeCustomObjectControl::focusInEvent(Event);
    // Activation gives the selected row its editor again.
    if (Event->reason() == Qt::ActiveWindowFocusReason && FItemIndex >= 0 && !FEditor->PropertyEditor()) {
        try {
            CreatePropertyEditor();
        } catch (...) {
            HandleEventException();
        }
    }
}

// Only left presses on a non-empty list are handled here. A press within three pixels right of the
// divider starts sizing instead of selecting. Otherwise the row under the pointer is selected, or
// the first or last row when none lies there. A press on the indent glyph area opens or closes the
// row.
void TRunTimeCustomObjectInspector::mousePressEvent(QMouseEvent* Event)
{
    if (Event->button() != Qt::LeftButton || FItems.isEmpty()) {
        TRunTimeCustomObjectControl::mousePressEvent(Event);
        return;
    }
    try {
        const QPoint pos = Event->position().toPoint();
        if (pos.x() >= FNameBoundsWidth && pos.x() <= FNameBoundsWidth + 2) {
            FDragKind = dkSizing;
            if (FSizingStyle == ssLine) {
                FSizingPos = pos.x();
                viewport()->update();
            }
            return;
        }
        setFocus(Qt::MouseFocusReason);
        int row = ItemAtPos(pos);
        // Above the rows the first row is taken; anywhere else outside them, the last row.
        if (row < 0) row = pos.y() < 0 ? 0 : int(FItems.size()) - 1;
        if (FSearchEdit) {
            FSearchEdit->deleteLater();
            FSearchEdit = nullptr;
        }
        SelectRow(row);
        FDragKind = dkItem;
        if (TRunTimeProperty* p = Row(row)) {
            const QRect name = NameRect(row);
            const int boxLeft = name.left() + p->Level() * FIndent;
            if (pos.x() >= boxLeft && pos.x() < boxLeft + FIndent - 1 && pos.y() >= name.top() && pos.y() <= name.bottom()) {
                if (ExpandableProperty(row)) Expand(row);
                else if (ExpandedProperty(row)) Collapse(row);
                // Expand and Collapse end the drag, so it is started again for the release to
                // report the selection.
                FDragKind = dkItem;
            }
        }
        // A click on a True/False value's check box turns it over, as a check box does.
        if (ToggleCheckBox(row, pos)) FDragKind = dkNone;
        FEditor->UpdateEdit();
    } catch (...) {
        FDragKind = dkNone;
        HandleEventException();
    }
}

// While dragging the selection, the pointer above or below the viewport moves it one row per move
// event, which scrolls the list.
void TRunTimeCustomObjectInspector::mouseMoveEvent(QMouseEvent* Event)
{
    const QPoint pos = Event->position().toPoint();
    if ((Event->buttons() & Qt::LeftButton) && !FItems.isEmpty() && FDragKind != dkNone) {
        try {
            if (FDragKind == dkItem) {
                int row;
                if (pos.y() < 0) row = std::max(0, FItemIndex - 1);
                else if (pos.y() >= viewport()->height()) row = std::min(int(FItems.size()) - 1, FItemIndex + 1);
                else {
                    row = ItemAtPos(pos);
                    if (row < 0) row = int(FItems.size()) - 1;
                }
                SelectRow(row);
            } else if (FDragKind == dkSizing) {
                // A dragged divider stops FitNameWidth from changing the width.
                FNameWidthChosen = true;
                // ssUpdate applies the width live. Otherwise only the clamped line position moves
                // until release.
                if (FSizingStyle == ssUpdate) SetNameWidth(pos.x());
                else {
                    FSizingPos = ClampNameWidth(pos.x());
                    viewport()->update();
                }
            }
        } catch (...) {
            FDragKind = dkNone;
            HandleEventException();
        }
        return;
    }
    TRunTimeCustomObjectControl::mouseMoveEvent(Event);
    // Mouse tracking brings these moves without a button, so the cursor and hints follow the
    // pointer.
    viewport()->setCursor(!FItems.isEmpty() && pos.x() >= FNameBoundsWidth && pos.x() <= FNameBoundsWidth + 2
                              ? Qt::SplitHCursor
                              : Qt::ArrowCursor);
    UpdateHint(pos);
}

// Line-style sizing applies the width at release, after the drag has ended. A selection drag
// reports the selected property, which CreatePropertyEditor held back during the drag.
void TRunTimeCustomObjectInspector::mouseReleaseEvent(QMouseEvent* Event)
{
    TRunTimeCustomObjectControl::mouseReleaseEvent(Event);
    if (Event->button() != Qt::LeftButton) return;
    const TRunTimeObjectInspectorDragKind drag = FDragKind;
    try {
        if (drag == dkSizing && FSizingStyle == ssLine) {
            const int pos = FSizingPos;
            FSizingPos = -1;
            FDragKind = dkNone;
            SetNameWidth(pos);
        }
        FDragKind = dkNone;
        FSizingPos = -1;
        if (FItemIndex >= 0) {
            FEditor->UpdateEdit();
            if (drag == dkItem && OnSelectProperty) OnSelectProperty(this, Instance(), SelectedProperty());
            // A release on the value cell hands the click to the edit under it.
            QRect value = ValueRect(FItemIndex);
            // The rightmost FItemHeight pixels of the value cell are left out.
            value.setRight(value.right() - FItemHeight);
            const QPoint pos = Event->position().toPoint();
            // A release in the value cell, off the check box, focuses the visible edit and puts
            // its caret under the pointer.
            if (drag == dkItem && value.contains(pos) && !CheckBoxRect(FItemIndex).contains(pos) && FEditor->isVisible()) {
                FEditor->setFocus(Qt::MouseFocusReason);
                FEditor->setCursorPosition(FEditor->cursorPositionAt(FEditor->mapFrom(viewport(), pos)));
            }
        }
    } catch (...) {
        FDragKind = dkNone;
        HandleEventException();
    }
}

// Outside the check box, a double-click on the selected row's name cell opens or closes the row.
void TRunTimeCustomObjectInspector::mouseDoubleClickEvent(QMouseEvent* Event)
{
    FDragKind = dkNone;
    const QPoint pos = Event->position().toPoint();
    // The second click of a double-click on a check box turns it back: two clicks.
    if (FItemIndex >= 0 && Event->button() == Qt::LeftButton && CheckBoxRect(FItemIndex).contains(pos)) {
        try {
            if (ToggleCheckBox(FItemIndex, pos)) FEditor->UpdateEdit();
        } catch (...) {
            HandleEventException();
        }
        return;
    }
    if (FItemIndex < 0 || !NameRect(FItemIndex).contains(pos)) return;
    try {
        if (ExpandableProperty(FItemIndex)) Expand(FItemIndex);
        else if (ExpandedProperty(FItemIndex)) Collapse(FItemIndex);
    } catch (...) {
        HandleEventException();
    }
}

// ----- hints

void TRunTimeCustomObjectInspector::HideHint()
{
    if (FHintWindow) FHintWindow->hide();
}

// A hint shows only for text wider than its cell. Pointing at the same cell again leaves the hint
// as it is. The place is recorded even when the text fits, so moving within that cell does not
// measure it again.
void TRunTimeCustomObjectInspector::UpdateHint(const QPoint& Pos)
{
    if (!FShowHint) return;
    const int row = ItemAtPos(Pos);
    TRunTimeProperty* p = Row(row);
    TRunTimeHintPosition where = hpNone;
    QRect cell;
    QString text;
    if (p) {
        const QRect name = NameRect(row), value = ValueRect(row);
        if (name.contains(Pos)) {
            where = hpName;
            cell = name;
            cell.setLeft(cell.left() + GetNameIndent(p));
            text = p->Name();
        } else if (value.contains(Pos)) {
            where = hpValue;
            cell = value;
            // The value hint starts after the value sample, as DrawItem places the text.
            cell.setLeft(cell.left() + GetValueGlyphWidth(p, value.height() + 1));
            text = GetVisualValue(p);
        }
    }
    if (where == hpNone) {
        HideHint();
        FHintWindow->SetPlace(-1, hpNone);
        return;
    }
    if (FHintWindow->PropertyIndex() == row && FHintWindow->Position() == where) return;
    HideHint();
    FHintWindow->SetPlace(row, where);
    if (fontMetrics().horizontalAdvance(text) <= cell.width()) return;
    FHintWindow->setFont(font());
    // The hint is placed 3 pixels above and left of the cell's corner, in screen coordinates.
    const QPoint topLeft = viewport()->mapToGlobal(cell.topLeft()) - QPoint(3, 3);
    FHintWindow->ActivateHint(QRect(topLeft, QSize(0, 0)), text);
}

// ---------------------------------------------------------------------------------------------------
// Hint window

TRunTimeObjectInspectorHintWindow::TRunTimeObjectInspectorHintWindow(QWidget* AOwner)
    : QLabel(AOwner, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setTextFormat(Qt::PlainText); // values come from files
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0xFF, 0xFF, 0xE1)); // clInfoBk
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);
    setMargin(2);
    setWordWrap(false);
    hide();
}

// The text is measured wrapped to 255 pixels, and word wrap is only turned on when that gives more
// than one line. The size is the bounds plus both margins and 2. Only Rect's top-left corner is
// used.
void TRunTimeObjectInspectorHintWindow::ActivateHint(const QRect& Rect, const QString& Text)
{
    setText(Text);
    const QRect bounds = fontMetrics().boundingRect(QRect(0, 0, 255, 10000), Qt::TextWordWrap, Text);
    setWordWrap(bounds.height() > fontMetrics().height());
    resize(bounds.width() + 2 * margin() + 2, bounds.height() + 2 * margin() + 2);
    move(Rect.topLeft());
    show();
}

// Initialization and finalization hooks with nothing to do.
void koDesignObjectInspector_Initialize() {}
void koDesignObjectInspector_Finalize() {}
