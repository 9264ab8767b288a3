/*
 * Hosts an object inspector in a pane that shows the properties of one resource item at a time and
 * keeps them current. SetResourceItem binds the item and subscribes the notification delegate to
 * the item's module, moving the subscription when the module changes. Module notifications then
 * either refresh the inspector or unbind the pane when the module drops it. Editors add and remove
 * the objects shown through AddInstance and RemoveInstance, and the inspector takes its property
 * editors from the resource registry. Focus handling lets Enter hand the keys back to the widget
 * that had focus before Activate, while undo and redo keys are passed on to the workspace's item
 * editor.
 */
#include "AtelierFrameObjectInspector.h"

#include "designer/koDesignCollectionEditor.h"
#include "designer/koDesignObjectInspector.h"
#include "kinds/koResourceItemPNG.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "platform/GraphUtil.h"
#include "shell/koAtelier.h"
#include "shell/koAtelierFramePanes.h"
#include "shell/koAtelierFramework.h"
#include "views/AtelierPropertyEditors.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QVBoxLayout>

namespace {
// The module of an item that the pane is given; such an item always belongs to one.
TCustomResourceModule* RequiredModule(TCustomResourceItem* Item)
{
    // An empty item means the pane is unbinding, and that has no module.
    if (!Item) return nullptr;
    TCustomResourceModule* module = ModuleOfItem(Item);
    ATELIER_ASSERT(module);
    return module;
}
} // namespace

void TPropertyInspectorResourceItemNotificationDelegate::ResourceItemNotification(TCustomResourceItem* Item,
                                                                                  TResourceItemNotification Notification)
{
    // Forwards the notification unchanged; the frame decides what each one means.
    FFramePropertyInspector->ResourceItemNotification(Item, Notification);
}

namespace {
// The action of the workspace's editor that Keys runs there, when it is enabled.
void TriggerEditorShortcut(const QKeySequence& Keys)
{
    IAtelier* atelier = CurrentAtelier();
    const std::shared_ptr<IResourceItemEditor> editor = atelier ? atelier->GetResourceItemEditor() : nullptr;
    QWidget* control = editor ? editor->GetControl() : nullptr;
    if (!control) return;
    // Only the first enabled action that carries the keys runs; disabled actions are skipped, and
    // nothing happens if none matches.
    for (QAction* action : control->findChildren<QAction*>())
        if (action->isEnabled() && action->shortcuts().contains(Keys)) {
            action->trigger();
            return;
        }
}
} // namespace

TFramePropertyInspector::TFramePropertyInspector(QWidget* AOwner) : QWidget(AOwner)
{
    setObjectName(QStringLiteral("FramePropertyInspector"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    FPanel2 = new QWidget(this);
    FPanel2->setObjectName(QStringLiteral("Panel2"));
    auto* header = new QHBoxLayout(FPanel2);
    header->setContentsMargins(4, 2, 4, 2);
    FLabel1 = new QLabel(QStringLiteral("Properties"), FPanel2);
    FLabel1->setObjectName(QStringLiteral("Label1"));
    header->addWidget(FLabel1);
    layout->addWidget(FPanel2);
    FPanelPropertyInspector = new QWidget(this);
    FPanelPropertyInspector->setObjectName(QStringLiteral("PanelPropertyInspector"));
    auto* client = new QVBoxLayout(FPanelPropertyInspector);
    client->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FPanelPropertyInspector, 1);

    FInspector = new TRunTimeObjectInspector(FPanelPropertyInspector);
    FInspector->setObjectName(QStringLiteral("Inspector"));
    client->addWidget(FInspector);
    SetColors();
    // Text colours follow the application palette: names and references use window text, values
    // use the link colour and read-only values use disabled text.
    TRunTimeObjectInspectorColors* colors = FInspector->Colors();
    colors->SetName(QApplication::palette().color(QPalette::WindowText));
    colors->SetReference(colors->Name());
    colors->SetValue(QApplication::palette().color(QPalette::Link));
    colors->SetEditValue(QApplication::palette().color(QPalette::WindowText));
    colors->SetReadOnly(QApplication::palette().color(QPalette::Disabled, QPalette::WindowText));
    TRunTimeObjectInspectorOptions options = FInspector->Options();
    // Sub-properties are shown, so nested objects can be expanded in place.
    options.Include(ioShowSubProperties);
    FInspector->SetOptions(options);
    FInspector->SetBorderStyle(bsNone);
    FInspector->SetFlat(true);
    // Every property's editor class is chosen through the resource registry.
    FInspector->OnGetPropertyEditorClass = [this](QObject*, QObject*, TRunTimeProperty* AProperty,
                                                  TRunTimePropertyEditorClass& Class) {
        InspectorGetPropertyEditorClass(AProperty, Class);
    };
    FInspector->OnKeyDown = [this](QObject*, int& Key, Qt::KeyboardModifiers Shift) {
        // Undo or redo with nothing typed in the value: the editor's own step, once the key is handled
        // (the step empties the pane).
        const QKeySequence keys(QKeyCombination(Shift, Qt::Key(Key)));
        // Only the platform's Undo key and its Redo bindings are taken here; every other key
        // reaches the inspector unchanged.
        if (keys != QKeySequence(QKeySequence::Undo) && !QKeySequence::keyBindings(QKeySequence::Redo).contains(keys)) return;
        // Zero marks the key as handled, so the inspector does not act on it itself.
        Key = 0;
        // Queued so the step runs after the key event has finished, not while the inspector is
        // still handling it.
        QMetaObject::invokeMethod(
            this,
            [this, keys] {
                GuardedCall([&] { TriggerEditorShortcut(keys); });
                // The step rebuilds what the pane shows, its value edit too: the focus stays in the pane
                // rather than passing to whatever pane follows in the window.
                const QWidget* focus = QApplication::focusWidget();
                // Focus that has left the pane, or that no widget holds, is put back on the
                // inspector.
                if (!focus || (focus != this && !isAncestorOf(focus))) FInspector->setFocus(Qt::OtherFocusReason);
            },
            Qt::QueuedConnection);
    };
    FInspector->OnKeyUp = [this](QObject*, int& Key, Qt::KeyboardModifiers) {
        // Enter hands focus back to the widget remembered by Activate, queued so the key release
        // finishes first; Key is cleared so the inspector ignores it.
        if (Key == Qt::Key_Return || Key == Qt::Key_Enter) {
            QMetaObject::invokeMethod(this, [this] { ReturnFocus(); }, Qt::QueuedConnection);
            Key = 0;
        }
    };
    // The delegate is created before any subscription is made, because SetResourceItem hands its
    // pointer to modules.
    FNotificationDelegate = std::make_unique<TPropertyInspectorResourceItemNotificationDelegate>(this);
    // A click anywhere in the pane ends the Enter-returns-focus arrangement.
    for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);
    // The pane watches presses on itself as well as on every child that exists at this point.
    installEventFilter(this);
    SetColors();
}


TFramePropertyInspector::~TFramePropertyInspector()
{
    // Unbinding first unsubscribes the delegate from the module while the delegate still exists,
    // so the module is not left holding a pointer to a destroyed delegate.
    SetResourceItem(nullptr);
    FNotificationDelegate.reset();
}

void TFramePropertyInspector::SetColors()
{
    const QColor color = PaneColor();
    QPalette palette = FInspector->palette();
    palette.setColor(QPalette::Base, color);
    palette.setColor(QPalette::Window, color);
    FInspector->setPalette(palette);
    // The selected-row colour is derived from the pane colour, so it follows palette changes.
    FInspector->Colors()->SetSelected(GetShadowColor(color, -20));
}

void TFramePropertyInspector::changeEvent(QEvent* Event)
{
    QWidget::changeEvent(Event);
    // The FInspector check covers calls made before the inspector is created.
    if (Event->type() == QEvent::PaletteChange && FInspector) SetColors();
}

bool TFramePropertyInspector::eventFilter(QObject* Watched, QEvent* Event)
{
    // Any press in the pane or a watched child clears the remembered focus, so a later Enter no
    // longer moves focus back; the event itself is never consumed here.
    if (Event->type() == QEvent::MouseButtonPress) FrameMouseActivate();
    return QWidget::eventFilter(Watched, Event);
}

void TFramePropertyInspector::InspectorGetPropertyEditorClass(TRunTimeProperty* AProperty,
                                                              TRunTimePropertyEditorClass& Class)
{
    EnsureResourcePropertyEditors();
    // The incoming Class is handed to the lookup together with the property's info and instance.
    Class = FindPropertyEditorClass(AProperty->PropInfo(), AProperty->Instance(), Class);
}

void TFramePropertyInspector::SetResourceItem(TCustomResourceItem* Item)
{
    // Rebinding the same item does nothing, so its open entry lists stay open.
    if (Item == FResourceItem) return;
    // Clears what is shown while the old item is still bound, because RemoveInstance does nothing
    // once no item is bound.
    RemoveInstance(nullptr);
    // A list window of the item's entries would go on editing an item the pane no longer shows.
    TRunTimeCollectionEditor::CloseEditorsOf(FInspector);
    TCustomResourceModule* oldModule = FModule;
    TCustomResourceModule* newModule = RequiredModule(Item);
    FResourceItem = Item;
    // The read-only state is recomputed because it depends on which item is shown.
    ShowReadOnly();
    // Any earlier PNG size connection is dropped, so a late size from the previous picture cannot
    // refresh the pane.
    QObject::disconnect(FSizeKnown);
    if (auto* png = qobject_cast<TPNGResourceItem*>(Item))
        FSizeKnown = connect(png, &TPNGResourceItem::SizeKnown, this, [this] { FInspector->Modified(); });
    // Within one module the subscription stays as it is; for example, switching between two items
    // of the same module ends here.
    if (oldModule == newModule) return;
    // Moving from one module straight to another: the old module's rnUnsubscribe must not unbind the
    // item just bound.
    FSwitching = true;
    try {
        // FModule is cleared during the unsubscribe, so SubscribedModule never reports a module
        // the pane is leaving.
        FModule = nullptr;
        if (oldModule) oldModule->Unsubscribe(FNotificationDelegate.get());
        FModule = newModule;
        if (newModule) newModule->Subscribe(FNotificationDelegate.get());
    } catch (...) {
        // The flag is cleared on failure too, so a later rnUnsubscribe from a module that is going
        // away is not ignored.
        FSwitching = false;
        throw;
    }
    FSwitching = false;
}

void TFramePropertyInspector::SetReadOnlyItem(TCustomResourceItem* Item, const QString& Reason)
{
    // An empty reason clears the read-only item, whatever Item is passed.
    if (!Reason.isEmpty()) {
        FReadOnlyItem = Item;
        FInspector->setToolTip(Reason);
    } else {
        FReadOnlyItem = nullptr;
        FInspector->setToolTip(QString());
    }
    ShowReadOnly();
}

void TFramePropertyInspector::ShowReadOnly()
{
    // The inspector is read-only only while the pane shows the very item that was marked; showing
    // any other item enables it again.
    const bool readOnly = FReadOnlyItem && FReadOnlyItem == FResourceItem;
    // Typed text is dropped before the inspector is disabled, so it cannot be committed into the
    // read-only item.
    if (readOnly) DiscardPendingEdits();
    FInspector->setEnabled(!readOnly);
}

void TFramePropertyInspector::AddInstance(QObject* AInstance, bool Exclusive)
{
    ATELIER_ASSERT(FResourceItem);
    // A null instance means something only when exclusive, where it empties the inspector; a null
    // add that is not exclusive is ignored.
    if (AInstance || Exclusive) FInspector->AddInstance(AInstance, Exclusive);
}

void TFramePropertyInspector::RemoveInstance(QObject* AInstance)
{
    if (!FResourceItem) return;
    // A null instance empties the inspector through an exclusive add of nothing.
    if (AInstance)
        FInspector->RemoveInstance(AInstance);
    else
        FInspector->AddInstance(nullptr, true);
}

void TFramePropertyInspector::Activate()
{
    // Remembers the widget that had focus before activation, so Enter can return to it.
    FOldFocus = QApplication::focusWidget();
    // Queued so focus moves only after the activation that called this has finished.
    QMetaObject::invokeMethod(this, [this] { FocusInspector(); }, Qt::QueuedConnection);
}

bool TFramePropertyInspector::HasPendingEdits()
{
    return FInspector && FInspector->Editor() && FInspector->Editor()->Pending();
}

void TFramePropertyInspector::CommitPendingEdits()
{
    if (FInspector && FInspector->Editor()) FInspector->Editor()->CommitPending();
}

void TFramePropertyInspector::DiscardPendingEdits()
{
    if (FInspector && FInspector->Editor()) FInspector->Editor()->DiscardPending();
}

int TFramePropertyInspector::AddRef()
{
    ++FRefCount;
    // The return value is always -1, not the count.
    return -1;
}

int TFramePropertyInspector::Release()
{
    --FRefCount;
    ATELIER_ASSERT(FRefCount >= 0);
    // Reaching zero only unbinds the pane; it is not destroyed.
    if (FRefCount == 0) SetResourceItem(nullptr);
    return -1;
}

void TFramePropertyInspector::FocusInspector()
{
    // The selected row's value takes the keys, so typing after Enter replaces it.
    TRunTimeObjectInspectorEdit* edit = FInspector->Editor();
    // Only an edit that can take typing gets focus; otherwise the inspector itself does.
    if (edit && edit->isVisible() && edit->isEnabled() && !edit->isReadOnly()) {
        edit->setFocus(Qt::OtherFocusReason);
        // Selecting all makes the first typed key replace the value.
        edit->selectAll();
        return;
    }
    FInspector->setFocus(Qt::OtherFocusReason);
}

void TFramePropertyInspector::ReturnFocus()
{
    // Nothing was remembered, or the remembered widget is gone and the guarded pointer has cleared
    // itself, so focus stays where it is.
    if (!FOldFocus) return;
    FOldFocus->setFocus(Qt::OtherFocusReason);
    // Cleared so a second Enter does not move focus again.
    FOldFocus = nullptr;
}

void TFramePropertyInspector::FrameMouseActivate() { FOldFocus = nullptr; }

void TFramePropertyInspector::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    switch (Notification) {
    case rnUnsubscribe:
        // While switching, the old module's rnUnsubscribe is caused by the pane itself and must
        // not unbind the item just bound.
        if (FSwitching) return;
        // The module drops us (it is going away): nothing left to unsubscribe from.
        FModule = nullptr;
        SetResourceItem(nullptr);
        break;
    case rnChanged:
        // A change to the shown item or to its parent refreshes the inspector; changes to other
        // items are ignored.
        if (Item && FResourceItem && (Item == FResourceItem || Item == FResourceItem->Parent())) FInspector->Modified();
        break;
    default: break;
    }
}

// These only pass through to the property editors' own initialisation and finalisation.
void AtelierFrameObjectInspector_Initialize() { AtelierPropertyEditors_Initialize(); }
void AtelierFrameObjectInspector_Finalize() { AtelierPropertyEditors_Finalize(); }
