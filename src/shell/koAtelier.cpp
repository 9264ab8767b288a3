/*
 * Implements the editor side of the workspace: the default undo hooks of every editor, the base
 * editor frame's item notifications and guarded typed edits, the registry of editor factories, the
 * error panel and the configuration sections. The registry sits in one process-wide singleton that
 * ResourceItemEditorDatabase returns and whose class SetResourceItemEditorDatabaseClass can
 * replace; factories join it with Register and leave with Unregister. Its list stays sorted by
 * ascending priority, so both Find overloads ask factories from the lowest priority up.
 * koAtelier_Finalize frees the registry and drops the root configuration service kept since its
 * first use.
 */
#include "koAtelier.h"

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "PlainText.h"
#include "EditorUndoActions.h"
#include "koUndoService.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <utility>

std::shared_ptr<IUndoStack> IResourceItemEditor::UndoSteps()
{
    // An editor with no history of its own yields no steps; one that keeps its steps otherwise
    // overrides this.
    const std::shared_ptr<TCustomUndoManager> history = UndoHistory();
    return history ? history->Stack() : nullptr;
}

QAction* IResourceItemEditor::UndoStepAction(bool Forward)
{
    QWidget* control = GetControl();
    // The action is looked up by object name among the control's children, so it is found only
    // once AddEditorUndoActions has put it there; nullptr without a control.
    return control ? control->findChild<QAction*>(QString::fromLatin1(Forward ? SEditorRedoAction : SEditorUndoAction)) : nullptr;
}

namespace {
TRegistrySingleton<TCustomResourceItemEditorDatabase, TResourceItemEditorDatabase>& Registry()
{
    static TRegistrySingleton<TCustomResourceItemEditorDatabase, TResourceItemEditorDatabase> registry;
    return registry;
}

IConfigurationServicePtr& KeptConfigurationService()
{
    static IConfigurationServicePtr service;
    return service;
}

IConfigurationServicePtr GetConfigurationService()
{
    IConfigurationServicePtr& service = KeptConfigurationService();
    // The root service is fetched only once and then reused until koAtelier_Finalize resets it.
    if (!service) service = ConfigurationService();
    return service;
}
} // namespace

void TCustomResourceItemEditor::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    // Only the edited item's own unsubscription clears the pointer, so the frame never keeps an
    // item that has gone.
    if (Notification == rnUnsubscribe && Item && Item == FResourceItem) FResourceItem = nullptr;
    if (Notification == rnChanged) update();
}

bool TCustomResourceItemEditor::GuardedEdit(const std::function<void()>& Edit)
{
    try {
        Edit();
    } catch (const EAssertionFailed&) {
        HandleEventException();
        return false;
    } catch (const EAbort&) {
        return false;
    } catch (const Exception& error) {
        Q_EMIT EditRefused(error.Message());
        return false;
    } catch (...) {
        HandleEventException();
        return false;
    }
    // The empty reason clears a refusal shown for an earlier key.
    Q_EMIT EditRefused(QString());
    return true;
}

QObject* TCustomResourceItemEditor::NavigationElement(const IResourceMessagePtr& Target) const
{
    if (!Target || !FResourceItem) return nullptr;
    const IResourceMessageContextPtr context = Target->GetContext();
    // A message about another item, or with no context, names nothing here.
    if (!context || context->GetResourceItem() != FResourceItem) return nullptr;
    auto* message = dynamic_cast<IResourceMessageItem*>(Target.get());
    return message ? message->GetItem() : nullptr;
}

void TResourceItemEditorFactoryClassInfo::Register(int Priority) const { ResourceItemEditorDatabase()->Add(this, Priority); }

void TResourceItemEditorFactoryClassInfo::Unregister() const { ResourceItemEditorDatabase()->Remove(this); }

TResourceItemEditorFactoryClass TResourceItemEditorDatabase::GetFactory(int Index) const
{
    if (Index < 0 || Index >= GetCount()) throw EListError(Format("List index out of bounds (%d)", {Index}));
    return FList[static_cast<size_t>(Index)].FactoryClass;
}

void TResourceItemEditorDatabase::Add(TResourceItemEditorFactoryClass FactoryClass, int Priority)
{
    size_t index = FList.size();
    while (index > 0 && FList[index - 1].Priority >= Priority) --index;
    FList.insert(FList.begin() + static_cast<ptrdiff_t>(index), {FactoryClass, Priority});
}

void TResourceItemEditorDatabase::Remove(TResourceItemEditorFactoryClass FactoryClass)
{
    for (auto it = FList.begin(); it != FList.end(); ++it)
        if (it->FactoryClass == FactoryClass) {
            // Only the first entry is erased; a factory registered twice keeps its other entry.
            FList.erase(it);
            return;
        }
}

TResourceItemEditorFactoryClass TResourceItemEditorDatabase::FindFirst(
    const std::function<bool(TResourceItemEditorFactoryClass)>& Matches, const TResourceItemEditorCallback& Callback)
{
    TResourceItemEditorFactoryClass result = nullptr;
    // Iterates over a copy, so a callback that adds or removes factories cannot invalidate the
    // loop.
    const std::vector<TResourceItemEditorEntry> entries = FList;
    for (const TResourceItemEditorEntry& entry : entries) {
        if (!Matches(entry.FactoryClass)) continue;
        result = entry.FactoryClass;
        // Without a callback the first match wins; with one, the result is the last match offered
        // before it cleared Continue, or nullptr when nothing matched.
        if (!Callback) return result;
        bool Continue = true;
        Callback(result, Continue);
        if (!Continue) return result;
    }
    return result;
}

TResourceItemEditorFactoryClass TResourceItemEditorDatabase::Find(TCustomResourceItem* ResourceItem,
                                                                 const TResourceItemEditorCallback& Callback)
{
    // The item's data is read only once a factory needs it: an item a factory takes by its kind is not
    // made to write (or wait for) its bytes to be looked at.
    std::unique_ptr<TStream> data;
    bool dataRead = false;
    const TResourceIdent type = ResourceItem->ResourceType();
    const TResourceIdent name = ResourceItem->Name();
    return FindFirst([&](TResourceItemEditorFactoryClass factory) {
        if (factory->Handles(ResourceItem)) return true;
        // The exchange makes the read happen at most once, even when it yields no stream.
        if (!std::exchange(dataRead, true)) data = ItemDataForHandles(ResourceItem);
        if (!data) return false;
        // Rewound for each factory, since the one before may have read from it.
        data->SetPosition(0);
        return factory->Handles(type, name, data.get());
    }, Callback);
}

TResourceItemEditorFactoryClass TResourceItemEditorDatabase::Find(const TResourceIdent& ResourceType,
                                                                 const TResourceIdent& ResourceName,
                                                                 const TResourceItemEditorCallback& Callback, TStream* Data)
{
    return FindFirst([&](TResourceItemEditorFactoryClass factory) {
        // Data is handed on as it is; nothing rewinds it between factories.
        return factory->Handles(ResourceType, ResourceName, Data);
    }, Callback);
}

TCustomResourceItemEditorDatabase* ResourceItemEditorDatabase() { return Registry().Get(); }

TResourceItemEditorDatabaseFactory SetResourceItemEditorDatabaseClass(TResourceItemEditorDatabaseFactory Factory)
{
    return Registry().SetFactory(Factory);
}

TFrameViewEditHandlerError::TFrameViewEditHandlerError(QWidget* Parent) : QWidget(Parent)
{
    resize(320, 240);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* image = new QLabel(this);
    image->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxCritical).pixmap(32, 32));
    image->setAlignment(Qt::AlignTop);
    layout->addWidget(image);
    FLabelError = CreatePlainLabel(QStringLiteral("Error message"), this);
    FLabelError->setWordWrap(true);
    // Plain text, so an error message is never read as markup.
    FLabelError->setTextFormat(Qt::PlainText);
    FLabelError->setContentsMargins(16, 4, 16, 4);
    FLabelError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(FLabelError, 1);
}

QString TFrameViewEditHandlerError::Text() const { return FLabelError->text(); }

void TFrameViewEditHandlerError::SetText(const QString& Value) { FLabelError->setText(Value); }

IConfigurationServicePtr EditorsConfigurationService() { return GetConfigurationService()->OpenSection(QStringLiteral("Editors")); }

IConfigurationServicePtr ViewersConfigurationService() { return GetConfigurationService()->OpenSection(QStringLiteral("Viewers")); }

void koAtelier_Finalize()
{
    Registry().Reset();
    KeptConfigurationService().reset();
}
