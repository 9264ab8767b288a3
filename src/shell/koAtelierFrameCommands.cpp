#include "koAtelierFrameCommands.h"

#include "koAtelierFrame.h"
#include "koAtelierFrameButtons.h"
#include "koCursorService.h"
#include "koImageList.h"
#include "koTreeView.h"
#include "MainFormPrompts.h"
#include "ResourceAddition.h"
#include "ResourceRemoval.h"
#include "WorkspaceHistory.h"
#include "EditorUndoActions.h"
#include "koAtelier.h"
#include "koUndoService.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemToolbar.h"
#include "kinds/koResourceModuleRC.h"
#include "kinds/rcwriter/RcScriptSource.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesMessages.h"
#include "model/koResourcesKinds.h"
#include "model/NewElementValues.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/FileDialogFolder.h"
#include "platform/Format.h"
#include "platform/Languages.h"
#include "platform/SysUtils.h"
#include "platform/UpdateGuard.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QHash>
#include <QLocale>
#include <QMenu>
#include <QPointer>
#include <QSaveFile>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <map>
#include <optional>
#include <set>

namespace {
const char* const SInvalidFileFormat = "Invalid file format";
const char* const SCannotLoad = "\"%s\" could not be loaded.\r\r%s";
const char* const SOnlyOne = "Only one %s item can be created";
const char* const SAddFromFileTitle = "Add resource from file";
const char* const SModuleFile = "%s is a module the program opens (a resource script, a RES file or a program), not a resource.";
const char* const SAddModuleAs =
    "%s\r\rAdd from file takes %s; the resources it holds are not taken apart. File > Open edits them.\r\r%s";
const char* const SAddModuleAnswersOne = "Yes adds it so. No or Cancel adds nothing.";
const char* const SAddModuleAnswersMany =
    "Yes adds it so. No leaves this file out and adds the other files chosen. Cancel adds none of the files chosen.";
const char* const SAddsAsOne = "the whole file as the data of one new %s resource named %s";
const char* const SAddsAsStrings = "each line of its text as a string of a new string table";
const char* const SNotAdded = "\"%s\" is not added: Add from file would take %s, and the project holds its one %s already.";
const char* const SNotAddedModule = "%s\r\r%s File > Open edits the resources it holds.";
const char* const SCloneLanguage = "The language of the copy of %s:";
const char* const SCloneStep = "Clone %s %s";
const char* const SAddFilesStep = "Add from file (%d resources)";
const char* const SNewVariantLanguage = "The language of the new variant of %s:";
const char* const SLoadFromFileTitle = "Load resource from file";
const char* const SSaveResourceTitle = "Save resource";
const char* const SCategoryList = "Resource List";
const char* const SCategoryChildren = "Resource Children";
const char* const SCategoryFrame = "Resource Frame";

QString Str(const char* Text) { return QString::fromUtf8(Text); }

// Called in a handler of a file's load: its error names the file, as the person chose it, when the reason
// does not ("Premature end of data" alone does not say which of several files was cut).
[[noreturn]] void RethrowNamingFile(const QString& Filename)
{
    try {
        throw;
    } catch (const EAbort&) {
        throw;
    } catch (const Exception& error) {
        if (error.Message().contains(ExtractFileName(Filename))) throw;
        throw Exception(Format(Str(SCannotLoad), {Filename, error.Message()}));
    }
}

// Qt must not see exceptions: event handlers run guarded.
void Guarded(const std::function<void()>& Handler) { GuardedCall(Handler); }

TCustomResourceItem* TopItem(TCustomResourceItem* Item)
{
    while (Item && Item->Parent()) Item = Item->Parent();
    return Item;
}

bool Can(TCustomResourceItem* Item, TResourceItemCapability Capability)
{
    return Item && Item->ClassType()->Capabilities().Contains(Capability);
}

// Copies can be made of a kind that writes its data, or that saves what it loads, and of a string table
// (whose strings another table takes with their symbols).
bool CanCopy(TCustomResourceItem* Item)
{
    return Can(Item, rcWrite) || (Can(Item, rcLoad) && Can(Item, rcSave)) || qobject_cast<TStringListResourceItem*>(Item);
}

// Frees an item a command made before the command failed, with the items of the module below it, so
// the module is as it was. Items outside the module belong to their parent and go with it.
void FreeNewItem(TCustomResourceItem* Item)
{
    if (!Item) return;
    if (Item->HasItems())
        for (int i = Item->Items()->Count() - 1; i >= 0; i = std::min(i - 1, Item->Items()->Count() - 1)) {
            TCustomResourceItem* child = Item->Items()->Items(i);
            if (child->Module()) FreeNewItem(child);
        }
    if (TCustomResourceModule* module = Item->Module())
        TResourceItemPtr(module->Items()->Extract(Item));
    else
        TResourceItemPtr{Item};
}

// The file the item loads from, checked to suit its kind.
class TItemSourceFile {
public:
    TItemSourceFile(const QString& Filename, TResourceItemClass Kind) : FStream(Filename, fmOpenRead)
    {
        if (!Kind->HandlesFile(Filename, &FStream))
            throw Exception(Format(Str(SCannotLoad), {Filename, Str(SInvalidFileFormat)}));
        FStream.Seek(0, soBeginning);
    }
    TStream& Stream() { return FStream; }

private:
    TFileStream FStream;
};

// A language no other variant of the resource has: neutral when free, else the lowest free number. A
// file keeps only one of two items that share type, name and language.
uint16_t FreeVariantLanguage(TResourceItemList* Variants, TCustomResourceItem* Except)
{
    std::set<uint16_t> used;
    for (TCustomResourceItem* item : *Variants)
        if (item != Except) used.insert(item->Language());
    uint16_t language = 0;
    while (used.count(language) > 0) ++language;
    return language;
}

} // namespace

void SaveResourceItemToFile(TCustomResourceItem* Item, const QString& Filename)
{
    Item->Decode();
    TMemoryStream data;
    Item->SaveToFileStream(data);
    const QByteArray bytes = data.ToByteArray();
    QSaveFile file(Filename);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(Format("Cannot create file \"%s\". %s", {Filename, file.errorString()}));
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw EWriteError(Format("Cannot write file \"%s\". %s", {Filename, file.errorString()}));
}

QString FileNameToIdentifier(const QString& Filename)
{
    QString name;
    for (QChar c : QFileInfo(Filename).completeBaseName()) {
        if (c == QLatin1Char(' ') || c == QLatin1Char('.'))
            name += QLatin1Char('_');
        else if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                 c == QLatin1Char('_'))
            name += c;
        else if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            name += c.toUpper();
    }
    return name;
}

// Item creation of the frame

namespace {

// The language a new resource of a module not read from a script takes: the one most of its resources
// have, or, in a module without any (a new project), the user's where the language table knows it.
uint16_t ProjectLanguage(TCustomResourceModule& Module, const TCustomResourceItem* New)
{
    std::map<uint16_t, int> uses;
    for (const TCustomResourceItem* item : *Module.Items())
        if (item != New && !item->Parent() && !item->Internal() && !item->Hidden()) ++uses[item->Language().Value];
    if (!uses.empty())
        return std::max_element(uses.begin(), uses.end(), [](const auto& a, const auto& b) { return a.second < b.second; })->first;
    const QLocale locale = QLocale::system();
    const QString name = QLocale::languageToString(locale.language()) + QStringLiteral(" (") +
                         QLocale::territoryToString(locale.territory()) + QLatin1Char(')');
    for (const TLanguageInfo* language : Languages())
        if (QString::fromUtf8(language->Name) == name) return language->LangID;
    return 0;
}

} // namespace

TCustomResourceItem* TFrameAtelier::CreateResourceItem(TResourceItemClass ItemClass, TCustomResourceItem* Parent,
                                                       TCustomResourceItem** Companion)
{
    ATELIER_ASSERT(FResourceModule != nullptr);
    if (ItemClass->Capabilities().Contains(rcSingle))
        for (TCustomResourceItem* item : *FResourceModule->Items())
            if (item->ClassType() == ItemClass)
                throw Exception(Format(SOnlyOne, {ItemClass->ResourceTypeName()}));
    // A companion is named after its resource before it joins the module: it draws no number of its own
    // (the designer's counter gives the two one value).
    const auto create = [this](TResourceItemClass kind, const TCustomResourceItem* namedAfter = nullptr) {
        TResourceItemPtr owned = kind->Create(TResourceIdent::FromOrdinal(0));
        TCustomResourceItem* item = owned.get();
        if (!namedAfter) item->SetModule(FResourceModule.get());
        owned.release();
        try {
            item->InitializeNewItem();
            if (namedAfter) {
                item->SetName(namedAfter->Name());
                item->SetLanguage(namedAfter->Language());
                item->SetModule(FResourceModule.get());
            }
        } catch (...) {
            FreeNewItem(item);
            throw;
        }
        return item;
    };
    TCustomResourceItem* item = create(ItemClass);
    TCustomResourceItem* newParent = nullptr;
    const bool top = !Parent;
    item->BeginUpdate();
    try {
        if (ItemClass->ParentClass()) {
            if (!Parent) Parent = newParent = create(ItemClass->ParentClass());
            item->SetParent(Parent);
        }
        item->EndUpdate();
    } catch (...) {
        item->EndUpdate();
        FreeNewItem(item);
        FreeNewItem(newParent);
        throw;
    }
    TCustomResourceItem* result = ItemClass->ParentClass() ? Parent : item;
    // A new resource of a script is in the script's main language, so that it goes into that language's
    // block (and its build) rather than into every build as a neutral one.
    if (top) {
        std::optional<uint16_t> language;
        if (FResourceModule->ReadSource()) language = FResourceModule->ReadSource()->MainLanguage();
        if (!language) language = ProjectLanguage(*FResourceModule, result);
        if (*language != 0 && result->Language().Value != *language) try {
                result->SetLanguage(*language);
            } catch (const Exception&) {
                // Another resource of that name has the language: the new one stays neutral.
            }
    }
    if (const TCustomResourceItem::TCompanion companion = result->NewCompanion(); Companion && top && companion.Kind) {
        TCustomResourceItem* made = nullptr;
        try {
            // The name is free among the companion's type too (see GetUniqueIdentifier).
            made = create(companion.Kind, result);
            result->InitializeCompanion(*made);
        } catch (...) {
            FreeNewItem(made);
            FreeNewItem(result);
            throw;
        }
        *Companion = made;
    }
    return result;
}

TCustomResourceItem* TFrameAtelier::AddItemFromFile(const QString& Filename)
{
    const QString name = ResolveShortcut(Filename);
    TFileStream stream(name, fmOpenRead);
    TResourceItemClass kind = ResourceItemDatabase()->FindFileFormat(name, &stream);
    if (!kind) return nullptr;
    // The item joins the module to load (its images are numbered among the module's), so nobody hears of
    // it until it loaded: a file that fails half way changes nothing, the modified state included.
    FResourceModule->HoldNotifications();
    TCustomResourceItem* item = nullptr;
    QString copiedNote;
    try {
        item = CreateResourceItem(kind, nullptr);
        stream.Seek(0, soBeginning);
        if (!item->ClassType()->HandlesFile(name, &stream)) throw Exception(Str(SInvalidFileFormat));
        stream.Seek(0, soBeginning);
        {
            auto busy = SaveCursor(FBusyCursor);
            item->LoadFromFileStream(stream);
        }
        // A script names its resources' files from its folder, in its own separators: the project builds
        // wherever it is copied to. A file from outside that folder would not be there: the save copies it
        // into the project, and Messages says so.
        bool copied = false;
        const QString script = RCScriptFileOf(FResourceModule.get());
        const QString fileName = script.isEmpty() ? name : RCAddedFileName(item, QFileInfo(script).absolutePath(), name, copied);
        item->SetFilename(fileName);
        if (copied)
            copiedNote = Format(QStringLiteral("%s is outside the project's folder: the save copies it beside the script as %s, "
                                               "so that the script builds wherever the project goes."),
                                {name, fileName});
        const QString identifier = FileNameToIdentifier(name);
        // Where the project names its resources by symbols, the file's name makes a new symbol of the
        // number the item was given; else the item is named by the file's name.
        TAtelierItemCommands::NameNewResource(item, nullptr, identifier);
        if (!identifier.isEmpty() && !item->ID()->Symbol()) {
            QString unique = identifier;
            for (int n = 0; FResourceModule->Find(item->ResourceType(), TResourceIdent(unique)); ++n)
                unique = identifier + QString::number(n);
            try {
                item->SetName(TResourceIdent(unique));
            } catch (const Exception&) {
                // The kind takes only numbers: the item keeps its ordinal name.
            }
        }
    } catch (...) {
        // Also the items the parent of a child kind holds: the module is as it was.
        if (item) FreeNewItem(item);
        FResourceModule->ReleaseNotifications(false);
        RethrowNamingFile(name);
    }
    FResourceModule->ReleaseNotifications(true);
    if (!copiedNote.isEmpty()) LogMessage(copiedNote, rmInfo, item);
    TCustomTreeNodeResourceItem* node = AddItemNode(item);
    if (node->parent()) node->parent()->setExpanded(true);
    FTreeViewResources->scrollToItem(node);
    FTreeViewResources->setCurrentItem(node);
    return item;
}

TCustomResourceItem* TFrameAtelier::NewResourceItem(TResourceItemClass ItemClass)
{
    TCustomResourceItem* item = CreateResourceItem(ItemClass, nullptr);
    TCustomTreeNodeResourceItem* node = AddItemNode(item);
    if (node->parent()) node->parent()->setExpanded(true);
    FTreeViewResources->scrollToItem(node);
    FTreeViewResources->setCurrentItem(node);
    return item;
}

TCustomResourceItem* TFrameAtelier::NewVariant(TCustomResourceItem* Item)
{
    ATELIER_ASSERT(FResourceModule != nullptr);
    TResourceItemPtr owned = Item->ClassType()->Create(TResourceIdent::FromOrdinal(0));
    TCustomResourceItem* item = owned.get();
    try {
        if (Item->Parent()) item->SetParent(Item->Parent());
        item->InitializeNewItem();
        // The same name joins the same node, in no language; named by the same symbol, if any.
        item->SetName(Item->Name());
        if (TResourceSymbol* symbol = Item->ID()->Symbol()) item->ID()->SetSymbol(symbol);
    } catch (...) {
        owned.reset();
        throw;
    }
    TCustomTreeNodeResourceItem* node = FindItemNode(TopItem(Item));
    if (node && !Item->Parent()) item->SetLanguage(FreeVariantLanguage(node->Items(), nullptr));
    item->SetModule(FResourceModule.get());
    owned.release();
    if (node && !Item->Parent()) node->Items()->Add(item);
    AddVariantButton(item);
    return item;
}

TCustomResourceItem* TFrameAtelier::NewChild(TCustomResourceItem* Parent)
{
    ATELIER_ASSERT(FResourceModule != nullptr);
    TCustomResourceItem* child = Parent->AddChild();
    ATELIER_ASSERT(child != nullptr);
    try {
        // In the module first, so its new number is unique among the module's items of its type.
        child->SetModule(FResourceModule.get());
        child->InitializeNewItem();
    } catch (...) {
        FreeNewItem(child);
        throw;
    }
    AddVariantButton(child);
    return child;
}

TCustomResourceItem* TFrameAtelier::NewFrame(TCustomResourceItem* Variant)
{
    TCustomResourceItem* frame = Variant->AddChild();
    ATELIER_ASSERT(frame != nullptr);
    try {
        frame->InitializeNewItem();
    } catch (...) {
        FreeNewItem(frame);
        throw;
    }
    AddFrameButton(frame);
    return frame;
}

// TAtelierItemCommands

TAtelierItemCommands::TAtelierItemCommands(TFrameAtelier* Frame)
    : QObject(Frame), FFrame(Frame), FHistory(std::make_unique<TWorkspaceHistory>())
{
    setObjectName(QStringLiteral("ItemCommands"));
    FUpdateTimer = new QTimer(this);
    FUpdateTimer->setSingleShot(true);
    FUpdateTimer->setInterval(0);
    connect(FUpdateTimer, &QTimer::timeout, this, [this] { Guarded([this] { UpdateActions(); }); });
    CreateActions();
    CreateKindActions();
    CreateMenus();
    CreateToolBars();
    UpdateActions();
}

TAtelierItemCommands::~TAtelierItemCommands() = default;

IMainFormPrompts& TAtelierItemCommands::Prompts()
{
    if (FPrompts) return *FPrompts;
    if (!FOwnPrompts) FOwnPrompts = CreateMainFormPrompts();
    return *FOwnPrompts;
}

QAction* TAtelierItemCommands::AddAction(const char* Name, const QString& Caption, const QString& Hint,
                                         const char* Category, int StandardIcon,
                                         void (TAtelierItemCommands::*Execute)())
{
    auto* action = new QAction(Caption, this);
    action->setObjectName(QString::fromLatin1(Name));
    action->setProperty("Category", QString::fromLatin1(Category));
    const QString hint = Hint.isEmpty() ? Caption : Hint;
    action->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
    action->setStatusTip(hint.section(QLatin1Char('|'), -1));
    if (StandardIcon >= 0)
        action->setIcon(QApplication::style()->standardIcon(static_cast<QStyle::StandardPixmap>(StandardIcon)));
    if (Execute)
        connect(action, &QAction::triggered, this, [this, Execute] {
            Guarded([this, Execute] {
                TFinally update([this] { ScheduleUpdate(); });
                (this->*Execute)();
            });
        });
    FActions.append(action);
    return action;
}

QAction* TAtelierItemCommands::Action(const QString& Name) const
{
    for (QAction* action : FActions)
        if (action->objectName() == Name) return action;
    return nullptr;
}

QAction* TAtelierItemCommands::KindAction(TResourceItemClass Kind) const
{
    for (int i = 0; i < FKindActions.size(); ++i)
        if (FKinds[i] == Kind) return FKindActions[i];
    return nullptr;
}

void TAtelierItemCommands::CreateActions()
{
    using C = TAtelierItemCommands;
    AddAction("ActionResourceAdd", "Add Resource", "Add|Add Resource", SCategoryList, QStyle::SP_FileIcon, nullptr);
    AddAction("ActionResourceRemove", "Remove Resource", "Remove|Remove Resource", SCategoryList, QStyle::SP_TrashIcon,
              &C::ResourceRemove);
    // Their keys act where the tree has the focus (TriggerTreeShortcut); the menus show them.
    QAction* undo = AddAction("ActionResourceUndo", "Undo", {}, SCategoryList, QStyle::SP_ArrowBack, &C::ResourceUndo);
    undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z), QKeySequence(Qt::ALT | Qt::Key_Backspace)});
    undo->setShortcutContext(Qt::WidgetShortcut);
    QAction* redo = AddAction("ActionResourceRedo", "Redo", {}, SCategoryList, QStyle::SP_ArrowForward, &C::ResourceRedo);
    redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Y), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z)});
    redo->setShortcutContext(Qt::WidgetShortcut);
    AddAction("ActionResourceLoad", "Load Resource...", {}, SCategoryList, QStyle::SP_DialogOpenButton, &C::ResourceLoad);
    AddAction("ActionResourceSave", "Save Resource as...", {}, SCategoryList, QStyle::SP_DialogSaveButton,
              &C::ResourceSave);
    AddAction("ActionResourceAddLoad", "Add from file...", {}, SCategoryList, QStyle::SP_DirOpenIcon, &C::ResourceAddLoad);
    AddAction("ActionResourceImport", "Add from file...", {}, SCategoryList, QStyle::SP_DirOpenIcon, &C::ResourceAddLoad);
    AddAction("ActionResourceClone", "Clone Resource", {}, SCategoryList, -1, &C::ResourceClone);
    QAction* about = AddAction("ActionAbout", "About...", {}, SCategoryList, QStyle::SP_MessageBoxInformation, nullptr);
    connect(about, &QAction::triggered, this, [this] { Guarded([this] { FFrame->About(); }); });

    AddAction("ActionResourceChildAdd", "Add variant", "Add variant", SCategoryChildren, QStyle::SP_FileIcon, &C::ChildAdd);
    AddAction("ActionResourceChildDelete", "Delete", "Delete variant", SCategoryChildren, QStyle::SP_TrashIcon,
              &C::ChildDelete);
    AddAction("ActionResourceChildLoad", "Load variant...", {}, SCategoryChildren, QStyle::SP_DialogOpenButton,
              &C::ChildLoad);
    AddAction("ActionResourceChildSave", "Save variant...", "Save variant", SCategoryChildren, QStyle::SP_DialogSaveButton,
              &C::ChildSave);
    AddAction("ActionResourceChildAddLoad", "Add from file...", "Load variant", SCategoryChildren, QStyle::SP_DirOpenIcon,
              &C::ChildAddLoad);
    AddAction("ActionResourceChildClone", "Clone", "Create an identical copy of the item", SCategoryChildren, -1,
              &C::ChildClone);
    QAction* up = AddAction("ActionResourceChildMoveUp", "Move up", {}, SCategoryChildren, QStyle::SP_ArrowUp, nullptr);
    connect(up, &QAction::triggered, this, [this] { Guarded([this] { ChildMove(true, false); }); });
    QAction* down = AddAction("ActionResourceChildMoveDown", "Move down", {}, SCategoryChildren, QStyle::SP_ArrowDown, nullptr);
    connect(down, &QAction::triggered, this, [this] { Guarded([this] { ChildMove(false, false); }); });
    QAction* upMenu = AddAction("ActionResourceChildMoveUpMenu", "Move up", {}, SCategoryChildren, QStyle::SP_ArrowUp, nullptr);
    connect(upMenu, &QAction::triggered, this, [this] { Guarded([this] { ChildMove(true, true); }); });
    QAction* downMenu =
        AddAction("ActionResourceChildMoveDownMenu", "Move down", {}, SCategoryChildren, QStyle::SP_ArrowDown, nullptr);
    connect(downMenu, &QAction::triggered, this, [this] { Guarded([this] { ChildMove(false, true); }); });

    AddAction("ActionResourceFrameAdd", "Add frame", "Add frame", SCategoryFrame, QStyle::SP_FileIcon, &C::FrameAdd);
    AddAction("ActionResourceFrameDelete", "Delete", "Delete frame", SCategoryFrame, QStyle::SP_TrashIcon, &C::FrameDelete);
    AddAction("ActionResourceFrameClone", "Clone frame", "Creates an identical copy of the frame", SCategoryFrame, -1,
              &C::FrameClone);
    QAction* frameUp = AddAction("ActionResourceFrameMoveUp", "Move up", {}, SCategoryFrame, QStyle::SP_ArrowUp, nullptr);
    connect(frameUp, &QAction::triggered, this, [this] { Guarded([this] { FrameMove(true); }); });
    QAction* frameDown = AddAction("ActionResourceFrameMoveDown", "Move down", {}, SCategoryFrame, QStyle::SP_ArrowDown, nullptr);
    connect(frameDown, &QAction::triggered, this, [this] { Guarded([this] { FrameMove(false); }); });
}

void TAtelierItemCommands::CreateKindActions()
{
    auto kinds = ResourceItemDatabase()->GetEnumerator();
    while (kinds->MoveNext()) {
        TResourceItemClass kind = kinds->GetCurrent();
        if (!kind->Capabilities().Contains(rcCreate)) continue;
        auto* action = new QAction(kind->ResourceTypeName(), this);
        action->setObjectName(QStringLiteral("ActionResourceType") + kind->ClassName());
        const int image = FFrame->NodeImage(kind, rgType, FFrame->FDefaultGlyphType);
        if (image >= 0) action->setIcon(QIcon(QPixmap::fromImage(FFrame->FImageListResourceTypes->Image(image))));
        connect(action, &QAction::triggered, this, [this, kind] {
            Guarded([this, kind] {
                TFinally update([this] { ScheduleUpdate(); });
                ResourceAddKind(kind);
            });
        });
        FKindActions.append(action);
        FKinds.append(kind);
    }
}

void TAtelierItemCommands::CreateMenus()
{
    // Entries by action name; "-" is a separator and "Clone variant" the clone command named for the menu.
    const auto menu = [this](const char* Name, std::initializer_list<const char*> Entries) {
        auto* popup = new QMenu(FFrame);
        popup->setObjectName(QString::fromLatin1(Name));
        connect(popup, &QMenu::aboutToShow, this, [this] { Guarded([this] { UpdateActions(); }); });
        for (const char* entry : Entries) {
            const QString name = QString::fromLatin1(entry);
            if (name == QLatin1String("-")) {
                popup->addSeparator();
            } else if (name == QLatin1String("Clone variant")) {
                QAction* clone = Action(QStringLiteral("ActionResourceChildClone"));
                QAction* item = popup->addAction(name);
                item->setObjectName(QStringLiteral("MenuItemCloneVariant"));
                connect(item, &QAction::triggered, clone, &QAction::trigger);
                connect(clone, &QAction::changed, item, [clone, item] { item->setEnabled(clone->isEnabled()); });
            } else {
                popup->addAction(Action(name));
            }
        }
        return popup;
    };
    FPopupMenuResourceTypes = menu("PopupMenuResourceTypes", {"-", "ActionResourceImport"});
    // Each kind goes on top of the ones before: the menu lists them in reverse order.
    for (QAction* action : FKindActions)
        FPopupMenuResourceTypes->insertAction(FPopupMenuResourceTypes->actions().value(0), action);
    FPopupMenuResource = menu("PopupMenuResource", {"ActionResourceUndo", "ActionResourceRedo", "-", "ActionResourceAddLoad",
                                                    "ActionResourceRemove", "-", "ActionResourceClone", "-",
                                                    "ActionResourceLoad", "ActionResourceSave"});
    FPopupMenuResourcesPane = menu("PopupMenuResourcesPane", {"ActionResourceUndo", "ActionResourceRedo", "-",
                                                              "ActionResourceAddLoad", "-", "ActionAbout"});
    FPopupMenuVariant =
        menu("PopupMenuVariant", {"ActionResourceChildAdd", "ActionResourceChildAddLoad", "ActionResourceChildDelete", "-",
                                  "Clone variant", "-", "ActionResourceChildLoad", "ActionResourceChildSave", "-",
                                  "ActionResourceChildMoveUpMenu", "ActionResourceChildMoveDownMenu"});
    FPopupMenuVariantsPane = menu("PopupMenuVariantsPane", {"ActionResourceChildAdd", "ActionResourceChildAddLoad"});
    FPopupMenuFrames = menu("PopupMenuFrames", {"ActionResourceFrameAdd", "ActionResourceFrameDelete", "-",
                                                "ActionResourceFrameClone", "-", "ActionResourceFrameMoveUp",
                                                "ActionResourceFrameMoveDown"});

    // A command run from a menu opened on a button acts on that button's item; the menu closes before
    // its command runs, so the button is let go after the current event.
    for (QMenu* popup : {FPopupMenuVariant, FPopupMenuFrames})
        connect(popup, &QMenu::aboutToHide, this,
                [this] { QMetaObject::invokeMethod(this, [this] { MenuClosed(); }, Qt::QueuedConnection); });

    FFrame->FPanelResources->SetPopupMenu(FPopupMenuResourcesPane);
    FFrame->FPanelVariants->SetPopupMenu(FPopupMenuVariantsPane);
    FFrame->FTreeViewResources->installEventFilter(this);
    FFrame->FVariantStrip->viewport()->installEventFilter(this);
    FFrame->FFrameStrip->viewport()->installEventFilter(this);
}

void TAtelierItemCommands::CreateToolBars()
{
    const auto toolBar = [](const char* Name, TWorkspacePane* Pane) {
        auto* bar = new QToolBar(Pane);
        bar->setObjectName(QString::fromLatin1(Name));
        bar->setIconSize(QSize(16, 16));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        Pane->Content()->insertWidget(0, bar);
        return bar;
    };
    FToolBarResources = toolBar("ToolBarResources", FFrame->FPanelResources);
    FToolBarResources->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FAddButton = new QToolButton(FToolBarResources);
    FAddButton->setObjectName(QStringLiteral("ToolButtonResourceAdd"));
    FAddButton->setDefaultAction(Action("ActionResourceAdd"));
    FAddButton->setMenu(FPopupMenuResourceTypes);
    FAddButton->setPopupMode(QToolButton::MenuButtonPopup);
    FAddButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    FToolBarResources->addWidget(FAddButton);
    connect(Action("ActionResourceAdd"), &QAction::triggered, FAddButton, &QToolButton::showMenu, Qt::QueuedConnection);
    FToolBarResources->addAction(Action("ActionResourceRemove"));
    FToolBarResources->installEventFilter(this);

    FToolBarVariants = toolBar("ToolBarVariants", FFrame->FPanelVariants);
    for (const char* name : {"ActionResourceChildAdd", "ActionResourceChildDelete", "ActionResourceChildMoveUp",
                             "ActionResourceChildMoveDown"})
        FToolBarVariants->addAction(Action(QString::fromLatin1(name)));

    FToolBarFrames = toolBar("ToolBarFrames", FFrame->FPanelFrames);
    for (const char* name : {"ActionResourceFrameAdd", "ActionResourceFrameDelete", "ActionResourceFrameMoveUp",
                             "ActionResourceFrameMoveDown"})
        FToolBarFrames->addAction(Action(QString::fromLatin1(name)));
}

// Captions of the resources toolbar

TToolBarFit FitToolBarCaptions(const std::vector<TToolBarCaptionWidths>& Buttons, int Available)
{
    TToolBarFit fit;
    fit.Captions.assign(Buttons.size(), tcLong);
    int total = 0;
    for (const TToolBarCaptionWidths& button : Buttons) total += button.Long;
    for (int i = int(Buttons.size()) - 1; i >= 0 && total > Available; --i) {
        fit.Captions[i] = tcShort;
        total += Buttons[i].Short - Buttons[i].Long;
    }
    for (int i = int(Buttons.size()) - 1; i >= 0 && total > Available; --i) {
        fit.Captions[i] = tcNone;
        total += Buttons[i].None - Buttons[i].Short;
        if (total <= Available && i == 0) fit.CaptionsOff = true;
    }
    if (total > Available) fit.CaptionsOff = true;
    if (fit.CaptionsOff) fit.Captions.assign(Buttons.size(), tcNone);
    return fit;
}

void TAtelierItemCommands::FitResourcesToolBar()
{
    if (FFitting || !FFrame->parentWidget()) return;
    FFitting = true;
    TFinally done([this] { FFitting = false; });
    QAction* actions[] = {Action(QStringLiteral("ActionResourceAdd")), Action(QStringLiteral("ActionResourceRemove"))};
    QToolButton* buttons[] = {FAddButton, qobject_cast<QToolButton*>(FToolBarResources->widgetForAction(actions[1]))};
    if (!buttons[1]) return;
    const auto show = [&](int i, TToolBarCaption caption) {
        // The short caption is the hint's first part, the long one the action's caption.
        actions[i]->setIconText(caption == tcShort ? actions[i]->toolTip() : actions[i]->text());
        buttons[i]->setToolButtonStyle(caption == tcNone ? Qt::ToolButtonIconOnly : Qt::ToolButtonTextBesideIcon);
    };
    std::vector<TToolBarCaptionWidths> widths;
    for (int i = 0; i < 2; ++i) {
        TToolBarCaptionWidths width{};
        show(i, tcLong);
        width.Long = buttons[i]->sizeHint().width();
        show(i, tcShort);
        width.Short = buttons[i]->sizeHint().width();
        show(i, tcNone);
        width.None = buttons[i]->sizeHint().width();
        widths.push_back(width);
    }
    const QMargins margins = FToolBarResources->contentsMargins();
    const int spacing = FToolBarResources->layout() ? FToolBarResources->layout()->spacing() : 0;
    const int available = FToolBarResources->width() - margins.left() - margins.right() - 2 * spacing -
                          FToolBarResources->style()->pixelMetric(QStyle::PM_ToolBarHandleExtent);
    const TToolBarFit fit = FitToolBarCaptions(widths, available);
    for (int i = 0; i < 2; ++i) show(i, fit.Captions[i]);
}

// Enabled states

void TAtelierItemCommands::ScheduleUpdate() { FUpdateTimer->start(); }

TCustomResourceItem* TAtelierItemCommands::CheckedTopItem() const
{
    const QList<QTreeWidgetItem*> selected = FFrame->FTreeViewResources->selectedItems();
    QTreeWidgetItem* node = selected.size() == 1 ? selected.first() : FFrame->FTreeViewResources->currentItem();
    if (selected.size() > 1 || !dynamic_cast<TCustomTreeNodeResourceItem*>(node)) return nullptr;
    return TopItem(FFrame->FSelectResourceItem);
}

TCustomResourceItem* TAtelierItemCommands::VariantTarget() const
{
    if (FVariantMenuOpen && FVariantMenuItem) return FVariantMenuItem;
    return FFrame->FChildResourceItem;
}

TCustomResourceItem* TAtelierItemCommands::FrameTarget() const
{
    if (FFrameMenuOpen && FFrameMenuItem) return FFrameMenuItem;
    return FFrame->FFrameResourceItem;
}

void TAtelierItemCommands::UpdateActions()
{
    const auto enable = [this](const char* Name, bool Value) { Action(QString::fromLatin1(Name))->setEnabled(Value); };
    enable("ActionResourceAdd", !FKindActions.isEmpty());

    TCustomResourceItem* top = CheckedTopItem();
    bool internal = false;
    for (TCustomResourceItem* item = FFrame->FSelectResourceItem; top && item; item = item->Parent())
        internal = internal || item->Internal();
    enable("ActionResourceRemove", top && !internal);
    const auto name = [this](const char* Name, const char* Caption, const QString& Step) {
        QAction* action = Action(QString::fromLatin1(Name));
        action->setText(Step.isEmpty() ? QString::fromLatin1(Caption) : QString::fromLatin1(Caption) + QLatin1Char(' ') + Step);
        action->setEnabled(!Step.isEmpty());
    };
    name("ActionResourceUndo", "Undo", WindowStepName(false));
    name("ActionResourceRedo", "Redo", WindowStepName(true));
    enable("ActionResourceLoad", Can(top, rcLoad));
    enable("ActionResourceSave", Can(top, rcSave));
    enable("ActionResourceClone", top && CanCopy(top) && !Can(top, rcSingle));

    TCustomResourceItem* variant = VariantTarget();
    enable("ActionResourceChildAdd", Can(variant, rcCreate));
    enable("ActionResourceChildDelete", variant && !variant->Internal());
    enable("ActionResourceChildLoad", Can(variant, rcLoad));
    enable("ActionResourceChildSave", Can(variant, rcSave));
    enable("ActionResourceChildAddLoad", Can(variant, rcLoad));
    enable("ActionResourceChildClone", CanCopy(variant));
    const TResourceVariantStrip* rows = FFrame->FVariantStrip;
    const int selected = rows->RowOfItem(FFrame->FChildResourceItem);
    enable("ActionResourceChildMoveUp", selected > 0);
    enable("ActionResourceChildMoveDown", selected >= 0 && selected < rows->Count() - 1);
    const int menuRow = FVariantMenuOpen ? rows->RowOfItem(FVariantMenuItem) : -1;
    enable("ActionResourceChildMoveUpMenu", menuRow > 0);
    enable("ActionResourceChildMoveDownMenu", menuRow >= 0 && menuRow < rows->Count() - 1);

    TCustomResourceItem* frame = FrameTarget();
    const int frameIndex = FFrame->FFrameStrip->RowOfItem(frame);
    enable("ActionResourceFrameAdd", FFrame->FChildResourceItem != nullptr);
    enable("ActionResourceFrameDelete", frame != nullptr);
    enable("ActionResourceFrameClone", frame != nullptr);
    enable("ActionResourceFrameMoveUp", frameIndex > 0);
    enable("ActionResourceFrameMoveDown", frameIndex >= 0 && frameIndex < FFrame->FFrameStrip->Count() - 1);
}

// Menus on rows

void TAtelierItemCommands::VariantMenuOpened(TCustomResourceItem* Variant)
{
    FVariantMenuItem = Variant;
    FVariantMenuOpen = Variant != nullptr;
    UpdateActions();
}

void TAtelierItemCommands::FrameMenuOpened(TCustomResourceItem* Frame)
{
    FFrameMenuItem = Frame;
    FFrameMenuOpen = Frame != nullptr;
    UpdateActions();
}

void TAtelierItemCommands::MenuClosed()
{
    FVariantMenuOpen = FFrameMenuOpen = false;
    FVariantMenuItem = nullptr;
    FFrameMenuItem = nullptr;
    ScheduleUpdate();
}

bool TAtelierItemCommands::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FToolBarResources && Event->type() == QEvent::Resize) {
        Guarded([this] { FitResourcesToolBar(); });
        return false;
    }
    if (Event->type() != QEvent::ContextMenu) return QObject::eventFilter(Watched, Event);
    auto* widget = qobject_cast<QWidget*>(Watched);
    const QPoint global = static_cast<QContextMenuEvent*>(Event)->globalPos();
    if (Watched == FFrame->FTreeViewResources) {
        // After the tree has chosen the node under the mouse.
        QMetaObject::invokeMethod(
            this, [this, global] { Guarded([&] { FPopupMenuResource->popup(global); }); }, Qt::QueuedConnection);
        return false;
    }
    // The row under the mouse is the menu's item; between rows, the menu has none.
    if (Watched == FFrame->FFrameStrip->viewport()) {
        const int row = FFrame->FFrameStrip->RowAt(widget->mapFromGlobal(global));
        Guarded([&] {
            FrameMenuOpened(row >= 0 ? FFrame->FFrameStrip->Item(row) : nullptr);
            FPopupMenuFrames->popup(global);
        });
        return true;
    }
    if (Watched == FFrame->FVariantStrip->viewport()) {
        const int row = FFrame->FVariantStrip->RowAt(widget->mapFromGlobal(global));
        Guarded([&] {
            VariantMenuOpened(row >= 0 ? FFrame->FVariantStrip->Item(row) : nullptr);
            FPopupMenuVariant->popup(global);
        });
        return true;
    }
    return QObject::eventFilter(Watched, Event);
}

// Dialogs

bool TAtelierItemCommands::ExecuteOpen(TOpenDialogState& State)
{
    State.FileNames.clear();
    if (!Prompts().ExecuteOpen(FFrame->window(), State)) return false;
    if (State.FileNames.isEmpty() && !State.FileName.isEmpty()) State.FileNames << State.FileName;
    if (State.FileNames.isEmpty()) return false;
    NoteFileDialogChoice(State.FileNames.first());
    return true;
}

void TAtelierItemCommands::SaveItemAs(TCustomResourceItem* Item, const QString& Title)
{
    TOpenDialogState state;
    state.InitialDir = FileDialogFolder();
    state.Title = Title;
    state.Filter = FileTypesFilterAndDefaultExt(Item->ClassType()->GetFileTypes(fcSave), state.DefaultExt, true);
    state.FileName = Item->Filename();
    if (state.FileName.isEmpty()) state.FileName = Item->NameAsString() + QLatin1Char('.') + state.DefaultExt;
    if (!Prompts().ExecuteSaveFile(FFrame->window(), state)) return;
    NoteFileDialogChoice(state.FileName);
    auto busy = SaveCursor(FFrame->FBusyCursor);
    SaveResourceItemToFile(Item, state.FileName);
}

// Resource commands

void TAtelierItemCommands::ResourceAddKind(TResourceItemClass Kind)
{
    if (!FFrame->ResourceModule()) return;
    TCustomTreeNodeResourceItem* node = nullptr;
    if (Kind->Capabilities().Contains(rcSingle)) node = FFrame->FindClassNode(Kind);
    if (!node) {
        TCustomResourceItem* companion = nullptr;
        TCustomResourceItem* item = FFrame->CreateResourceItem(Kind, nullptr, &companion);
        NameNewResource(item, companion);
        if (companion) FFrame->AddItemNode(companion);
        node = FFrame->AddItemNode(item);
        // One step of the tree's history, so that its Undo takes back the steps in the order they came.
        std::vector<TCustomResourceItem*> added{item};
        if (companion) added.push_back(companion);
        FHistory->Do(std::make_unique<TResourceAddition>(FFrame, added));
    }
    if (node->parent()) node->parent()->setExpanded(true);
    FFrame->FTreeViewResources->scrollToItem(node);
    FFrame->FTreeViewResources->setCurrentItem(node);
    if (FFrame->FResourceItemEditor)
        if (QWidget* control = FFrame->FResourceItemEditor->GetControl()) {
            QWidget* first = control->nextInFocusChain();
            (first && control->isAncestorOf(first) ? first : control)->setFocus();
        }
}

void TAtelierItemCommands::NameNewResource(TCustomResourceItem* Item, TCustomResourceItem* Companion, const QString& Word)
{
    // Where the project names its elements by symbols (a main header), a new resource is named by one of
    // its own, as the designers of such projects name them (IDD_DIALOG, IDR_MENU); its companion (a
    // toolbar's bitmap) shares it. Kinds of one item per module (a version), string tables (named by
    // their block) and manifests (a loader looks for the number 1) keep their numbers.
    TCustomResourceModule* module = Item->Module();
    if (!module || !Item->NameIsInteger() || Item->Parent() || Item->ClassType()->Capabilities().Contains(rcSingle) ||
        qobject_cast<TCustomStringResourceItem*>(Item) || Item->ResourceType() == TResourceIdent::FromOrdinal(RT_MANIFEST) ||
        !ProjectMainHeader(*module))
        return;
    static const struct {
        uint16_t Type;
        const char* Name;
    } names[] = {{RT_DIALOG, "IDD_DIALOG"}, {RT_MENU, "IDR_MENU"}, {RT_ACCELERATOR, "IDR_ACCELERATOR"},
                 {RT_GROUP_ICON, "IDI_ICON"}, {RT_GROUP_CURSOR, "IDC_CURSOR"}, {RT_BITMAP, "IDB_BITMAP"},
                 {RT_HTML, "IDR_HTML"}, {241, "IDR_TOOLBAR"}};
    QString name = QStringLiteral("IDR_") + SymbolNameWord(Item->ClassType()->ResourceTypeName());
    for (const auto& known : names)
        if (Item->ResourceType() == TResourceIdent::FromOrdinal(known.Type)) name = QString::fromLatin1(known.Name);
    // A file's name after the kind's prefix: IDB_LOGO for logo.bmp.
    if (!Word.isEmpty()) name = name.left(name.indexOf(QLatin1Char('_')) + 1) + Word;
    NameNewElementValue(*module, *Item->ID(), name);
    if (Companion && Item->ID()->Symbol()) Companion->ID()->SetSymbol(Item->ID()->Symbol());
}

void TAtelierItemCommands::ResourceRemove()
{
    if (!CheckedTopItem()) return;
    for (TCustomResourceItem* item = FFrame->FSelectResourceItem; item; item = item->Parent())
        if (item->Internal()) return;
    auto* node = dynamic_cast<TCustomTreeNodeResourceItem*>(FFrame->FTreeViewResources->currentItem());
    if (!node) return;
    // The resource's items: its variants, or its group. A resource's own companion (a toolbar's bitmap)
    // goes with it.
    std::vector<TCustomResourceItem*> tops, variants;
    if (auto* group = dynamic_cast<TTreeNodeResourceGroupItem*>(node))
        tops.push_back(group->Item());
    else
        for (TCustomResourceItem* item : *node->Items()) tops.push_back(item);
    variants = tops;
    for (TCustomResourceItem* item : variants)
        if (TCustomResourceItem* companion = TToolbarResourceItem::OwnCompanion(item, variants)) tops.push_back(companion);
    // One step, which the tree's Undo takes back whole; refused before anything changes.
    FHistory->Do(std::make_unique<TResourceRemoval>(FFrame, tops));
}

namespace {

// A step of the tree's history frees and makes editors: the next key goes where the person was, the
// editor's widget that had the focus, or the tree when the step chose another item.
class TFocusAfterStep {
public:
    explicit TFocusAfterStep(TFrameAtelier* Frame)
        : FFrame(Frame), FFocus(QApplication::focusWidget()), FEditor(Frame->GetResourceItemEditor().get())
    {
    }
    ~TFocusAfterStep()
    {
        QWidget* tree = FFrame->TreeViewResources();
        if (FFrame->SelectPending() || FFrame->GetResourceItemEditor().get() != FEditor) {
            tree->setFocus();
            return;
        }
        if (QWidget* now = QApplication::focusWidget(); now && now->isVisible()) return;
        if (FFocus && FFocus->isVisible()) FFocus->setFocus();
        else tree->setFocus();
    }

private:
    TFrameAtelier* FFrame;
    QPointer<QWidget> FFocus;
    // Compared only, never owned: a reference kept here would free the old editor when the step ends,
    // while the key that made the step is still delivered to one of its widgets.
    const IResourceItemEditor* FEditor;
};

} // namespace

namespace {

// The shown editor's own Undo or Redo action, where it has one.
QAction* EditorStepAction(TFrameAtelier* Frame, bool Forward)
{
    const IResourceItemEditorPtr editor = Frame->GetResourceItemEditor();
    return editor ? editor->UndoStepAction(Forward) : nullptr;
}

std::shared_ptr<IUndoStack> ShownSteps(TFrameAtelier* Frame)
{
    const IResourceItemEditorPtr editor = Frame->GetResourceItemEditor();
    return editor ? editor->UndoSteps() : nullptr;
}

} // namespace

bool TAtelierItemCommands::EditorHistoryJoins() const
{
    return ShownSteps(FFrame) && EditorStepAction(FFrame, false);
}

void TAtelierItemCommands::JoinEditorHistory(TCustomResourceItem* Item, TResourceItemEditorFactoryClass Factory)
{
    if (!Item || !EditorHistoryJoins()) return;
    const std::shared_ptr<IUndoStack> history = ShownSteps(FFrame);
    // Histories whose item or editor state went are let go on the way.
    std::erase_if(FJoined, [](const TJoinedHistory& Joined) { return !Joined.Item || Joined.History.expired(); });
    for (TJoinedHistory& joined : FJoined)
        if (joined.Item == Item && joined.History.lock() == history) {
            joined.Factory = Factory;
            return;
        }
    FJoined.push_back({Item, history, Factory});
}

void TAtelierItemCommands::ForgetSteps()
{
    FHistory->Clear();
    FJoined.clear();
}

std::vector<std::shared_ptr<IUndoStack>> TAtelierItemCommands::CountedHistories() const
{
    // A joined history counts while its item is in the module (a removed or undone resource's steps wait
    // for it to come back). Another editor's history of the item shown does not: the shown editor took
    // what that one changed as a step of its own.
    std::vector<std::shared_ptr<IUndoStack>> counted;
    const TCustomResourceModule* module = FFrame->ResourceModule();
    const std::shared_ptr<IUndoStack> shownHistory = ShownSteps(FFrame);
    for (const TJoinedHistory& joined : FJoined) {
        std::shared_ptr<IUndoStack> history = joined.History.lock();
        const bool taken = shownHistory && joined.Item == FFrame->FEditResourceItem && history != shownHistory;
        counted.push_back(history && !taken && joined.Item && module && joined.Item->Module() == module ? std::move(history) : nullptr);
    }
    return counted;
}

void TAtelierItemCommands::DropStaleRedo(const std::vector<std::shared_ptr<IUndoStack>>& Counted)
{
    // A step undone that is older than a step still done was passed by a newer step made since, in
    // whichever history: as in one history, that new step ends what could be redone.
    int64_t done = FHistory->UndoStamp();
    for (const std::shared_ptr<IUndoStack>& history : Counted)
        if (history) done = std::max(done, history->PeekUndoStamp());
    if (FHistory->CanRedo() && FHistory->RedoStamp() < done) FHistory->DropRedo();
    const std::shared_ptr<IUndoStack> shown = ShownSteps(FFrame);
    for (const std::shared_ptr<IUndoStack>& history : Counted)
        if (history && history->GetCanRedo() && history->PeekRedoStamp() < done) {
            history->DropRedo();
            // The shown editor's own Redo offers it no more.
            if (QAction* redo = history == shown ? EditorStepAction(FFrame, true) : nullptr) redo->setEnabled(false);
        }
}

std::optional<int> TAtelierItemCommands::WindowStep(bool Forward)
{
    const std::vector<std::shared_ptr<IUndoStack>> counted = CountedHistories();
    DropStaleRedo(counted);
    // The tree's history first, then the joined ones.
    std::vector<THistoryStamps> stamps{{FHistory->UndoStamp(), FHistory->RedoStamp()}};
    for (const std::shared_ptr<IUndoStack>& history : counted)
        stamps.push_back(history ? THistoryStamps{history->PeekUndoStamp(), history->PeekRedoStamp()} : THistoryStamps{});
    const int index = Forward ? NextRedo(stamps) : LatestUndo(stamps);
    if (index < 0) return std::nullopt;
    return index - 1;
}

QString TAtelierItemCommands::WindowStepName(bool Forward)
{
    const std::optional<int> step = WindowStep(Forward);
    if (!step) return {};
    if (*step < 0) return Forward ? FHistory->PeekRedo() : FHistory->PeekUndo();
    const std::shared_ptr<IUndoStack> history = FJoined[size_t(*step)].History.lock();
    return Forward ? history->PeekRedo() : history->PeekUndo();
}

void TAtelierItemCommands::TakeWindowStep(bool Forward)
{
    const std::optional<int> step = WindowStep(Forward);
    if (!step) return;
    if (*step < 0) {
        TFocusAfterStep focus(FFrame);
        if (Forward) FHistory->Redo();
        else FHistory->Undo();
        return;
    }
    const TJoinedHistory joined = FJoined[size_t(*step)];
    const std::shared_ptr<IUndoStack> history = joined.History.lock();
    const QString name = Forward ? history->PeekRedo() : history->PeekUndo();
    // The step's item is shown first, so that its editor takes the step where the person sees it.
    if (ShownSteps(FFrame) != history) {
        FFrame->FEditAsOnce = joined.Factory;
        TFinally forget([this] { FFrame->FEditAsOnce = nullptr; });
        FFrame->MsgSelectItem(joined.Item);
    }
    if (ShownSteps(FFrame) != history)
        throw Exception(Format("The step \"%s\" can be taken only in the editor it was made in.", {name}));
    QAction* action = EditorStepAction(FFrame, Forward);
    if (!action) return;
    // The editor may not have caught up with a history it took up just now; its own command checks the
    // history again.
    action->setEnabled(true);
    action->trigger();
}

void TAtelierItemCommands::ResourceUndo()
{
    // After the current event: the step frees and makes views and editors, never under an event.
    QMetaObject::invokeMethod(
        this,
        [this] {
            Guarded([this] {
                TFinally update([this] { ScheduleUpdate(); });
                TakeWindowStep(false);
            });
        },
        Qt::QueuedConnection);
}

void TAtelierItemCommands::ResourceRedo()
{
    QMetaObject::invokeMethod(
        this,
        [this] {
            Guarded([this] {
                TFinally update([this] { ScheduleUpdate(); });
                TakeWindowStep(true);
            });
        },
        Qt::QueuedConnection);
}

bool TAtelierItemCommands::TriggerTreeShortcut(const QKeySequence& Key)
{
    for (const char* name : {"ActionResourceUndo", "ActionResourceRedo"}) {
        QAction* action = Action(QString::fromLatin1(name));
        if (!action->shortcuts().contains(Key)) continue;
        UpdateActions();
        if (!action->isEnabled()) return false;
        action->trigger();
        return true;
    }
    return false;
}

void TAtelierItemCommands::DeleteCompanions(const std::vector<TCustomResourceItem*>& Companions)
{
    for (TCustomResourceItem* companion : Companions)
        if (TCustomTreeNodeResourceItem* node = FFrame->FindItemNode(companion))
            node->DeleteItem(companion);
        else
            TResourceItemPtr{companion};
}

void TAtelierItemCommands::ResourceLoad()
{
    TCustomResourceItem* top = CheckedTopItem();
    if (!Can(top, rcLoad)) return;
    TResourceItemClass kind = top->ClassType();
    TOpenDialogState state;
    state.InitialDir = FileDialogFolder();
    state.Title = Str(SLoadFromFileTitle);
    state.Filter = FileTypesFilter(kind->GetFileTypes(fcLoad), true);
    state.FileName = top->Filename();
    if (!ExecuteOpen(state)) return;
    TItemSourceFile file(state.FileNames.first(), kind);
    // An editor that will not let go ends the command here, before anything changed.
    QPointer<TCustomResourceItem> variant(FFrame->FChildResourceItem);
    FFrame->SelectChild(nullptr);

    // The file goes into a new item first: the resource and its other variants stay until it loaded.
    // The item needs the module while it loads (its images are numbered among the module's), so nobody
    // hears of it until the load succeeded: a failed one changes nothing, the modified state included.
    TCustomResourceModule* module = FFrame->ResourceModule();
    // The copy loaded first takes numbers for a moment (its images' too), which nobody names: the
    // script's counter of resource numbers stays where it was.
    const QVariant counter = module->CounterValue(ricItem);
    TFinally keepCounter([module, counter] { module->SetCounterValue(ricItem, counter); });
    TResourceItemPtr owned = kind->Create(TResourceIdent::FromOrdinal(0));
    TCustomResourceItem* loaded = owned.get();
    module->HoldNotifications();
    try {
        loaded->SetModule(module);
        owned.release();
        loaded->InitializeNewItem();
        auto busy = SaveCursor(FFrame->FBusyCursor);
        loaded->LoadFromFileStream(file.Stream());
    } catch (...) {
        if (!owned) FreeNewItem(loaded);
        module->ReleaseNotifications(false);
        try {
            if (variant) FFrame->SelectChild(variant.data());
        } catch (const Exception&) {
            // The load's own error says what went wrong.
        }
        RethrowNamingFile(state.FileNames.first());
    }
    module->ReleaseNotifications(true);
    // The file's content goes into the resource itself: its name, symbol, language, place in the tree and
    // in its script stay, and a script writes the new content to the file its statement names.
    const TLanguageID language = top->Language();
    auto* node = dynamic_cast<TCustomTreeNodeResourceItem*>(FFrame->FTreeViewResources->currentItem());
    FFrame->SelectItem(nullptr, false);
    FFrame->FVariantStrip->Clear();
    std::exception_ptr error;
    {
        const QSignalBlocker block(FFrame->FTreeViewResources);
        // A group's node lists its members, which the group's own load replaces; the other language
        // variants of a resource go.
        if (node && !top->IsGroup()) node->DeleteItems(top);
        try {
            // A kind that takes any type (raw data) loads without one: the resource keeps its own.
            if (loaded->ResourceType() != top->ResourceType()) loaded->SetResourceType(top->ResourceType());
            TUpdateGuard batch(top);
            top->Assign(loaded);
            top->SetLanguage(language);
            if (top->Filename().isEmpty()) top->SetFilename(state.FileNames.first());

        } catch (...) {
            error = std::current_exception();
        }
        FreeNewItem(loaded);
    }
    if (node) {
        FFrame->FTreeViewResources->scrollToItem(node);
        {
            const QSignalBlocker block(FFrame->FTreeViewResources);
            FFrame->FTreeViewResources->setCurrentItem(node);
            FFrame->FCurrentNode = node;
        }
        FFrame->FillVariantButtons(node, true);
        if (FFrame->FVariantStrip->Count() > 0) FFrame->FVariantStrip->Choose(0);
    }
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (...) {
            RethrowNamingFile(state.FileNames.first());
        }
    }
}

void TAtelierItemCommands::ResourceSave()
{
    TCustomResourceItem* top = CheckedTopItem();
    if (!Can(top, rcSave)) return;
    SaveItemAs(top, Str(SSaveResourceTitle));
}

void TAtelierItemCommands::ResourceAddLoad()
{
    if (!FFrame->ResourceModule()) return;
    TOpenDialogState state;
    state.InitialDir = FileDialogFolder();
    state.Title = Str(SAddFromFileTitle);
    state.Filter = FileTypesFilter(ResourceItemDatabase()->FileTypes(TCustomResourceItem::ClassInfo(), {fcLoad}));
    state.FilterIndex = 1;
    state.MultiSelect = true;
    if (!ExecuteOpen(state)) return;
    // One step of the tree's history for what the command added, also where a later file fails: the
    // tree's Undo takes every file of it back.
    std::vector<TCustomResourceItem*> added;
    try {
        AddFiles(state.FileNames, added);
    } catch (...) {
        RecordAddition(added);
        throw;
    }
    RecordAddition(added);
}

void TAtelierItemCommands::RecordAddition(const std::vector<TCustomResourceItem*>& Items)
{
    if (Items.empty()) return;
    const QString name = Items.size() == 1 ? QString() : Format(Str(SAddFilesStep), {int(Items.size())});
    FHistory->Do(std::make_unique<TResourceAddition>(FFrame, Items, name));
}

void TAtelierItemCommands::AddFiles(const QStringList& Files, std::vector<TCustomResourceItem*>& Added)
{
    // Every question is asked before any file is added, so that Cancel adds none of them.
    QStringList taken;
    for (const QString& name : Files) {
        const QString file = FFrame->ResolveShortcut(name);
        const bool module = ResourceModuleFilerDatabase()->FindReader(file) != nullptr;
        TResourceItemClass kind = nullptr;
        {
            TFileStream stream(file, fmOpenRead);
            kind = ResourceItemDatabase()->FindFileFormat(file, &stream);
        }
        if (!kind) {
            taken << name;
            continue;
        }
        // What the file becomes, said before it is done.
        const QString what = kind == TStringListResourceItem::ClassInfo()
                                 ? Str(SAddsAsStrings)
                                 : Format(Str(SAddsAsOne), {kind->ResourceTypeName(), FileNameToIdentifier(file)});
        // A kind the project holds its one item of cannot take the file: the reason, before anything is done.
        if (kind->Capabilities().Contains(rcSingle) && FFrame->FindClassNode(kind)) {
            const QString reason = Format(Str(SNotAdded), {ExtractFileName(file), what, kind->ResourceTypeName()});
            Prompts().Information(FFrame->window(), module ? Format(Str(SNotAddedModule), {Format(Str(SModuleFile), {ExtractFileName(file)}), reason}) : reason);
            continue;
        }
        // A module added as a resource is not the resources it holds: asked first, No the default, each
        // answer saying what it does.
        if (module) {
            const QString answers = Str(Files.size() == 1 ? SAddModuleAnswersOne : SAddModuleAnswersMany);
            const QString text = Format(Str(SAddModuleAs), {Format(Str(SModuleFile), {ExtractFileName(file)}), what, answers});
            const IMainFormPrompts::TAnswer answer = Prompts().ConfirmDefault(FFrame->window(), text, IMainFormPrompts::paNo);
            if (answer == IMainFormPrompts::paCancel) return;
            if (answer == IMainFormPrompts::paNo) continue;
        }
        taken << name;
    }
    for (const QString& name : taken)
        if (TCustomResourceItem* item = FFrame->AddItemFromFile(name)) Added.push_back(item);
}

namespace {
// The first number after Original (then from 1) that no other resource of Item's type, of its companion's
// type (a toolbar's bitmap takes the same name) and no symbol of the project holds; 0 when none is free.
int NumberBeside(TCustomResourceModule& Module, const TCustomResourceItem& Item, const TCustomResourceItem* Companion, int Original)
{
    TNewElementValues taken(Module, Item.ResourceType(), &Item);
    if (Companion)
        for (const TCustomResourceItem* other : *Module.Items())
            if (other != Companion && other->ResourceType() == Companion->ResourceType() && other->NameIsInteger())
                taken.Take(other->NameInteger());
    return taken.Lowest(Original + 1);
}
} // namespace

void TAtelierItemCommands::ResourceClone()
{
    TCustomResourceItem* top = CheckedTopItem();
    if (!top || !CanCopy(top) || Can(top, rcSingle)) return;
    FFrame->FTreeViewResources->setUpdatesEnabled(false);
    TFinally resume([this] { FFrame->FTreeViewResources->setUpdatesEnabled(true); });
    // A resource that works with a companion (a toolbar's images) is copied with a copy of it: a toolbar
    // whose bitmap the original keeps shows no images.
    const auto* toolbar = qobject_cast<const TToolbarResourceItem*>(top);
    TCustomResourceItem* original = toolbar ? toolbar->Images() : nullptr;
    TCustomResourceItem* companion = nullptr;
    TCustomResourceItem* item = FFrame->CreateResourceItem(top->ClassType(), nullptr, original ? &companion : nullptr);
    try {
        TUpdateGuard batch(item);
        // The number the new item was given: another one taken would move the designer's counter twice.
        int number = item->NameIsInteger() ? item->NameInteger() : 0;
        // Without the designer's counter the copy sits beside its original: the first number of its type
        // free after the original's (menu 2 beside menu 1), not after the module's highest of any type.
        if (TCustomResourceModule* module = item->Module(); module && !module->UsesIdentifierCounters() && top->NameIsInteger())
            number = NumberBeside(*module, *item, companion, top->NameInteger());
        item->Assign(top);
        item->SetNameInteger(static_cast<uint16_t>(number > 0 ? number : item->GetUniqueIdentifier()));
        if (companion) {
            TUpdateGuard companionBatch(companion);
            companion->Assign(original);
            companion->SetName(item->Name());
            companion->SetLanguage(item->Language());
        }
    } catch (...) {
        FreeNewItem(companion);
        FreeNewItem(item);
        throw;
    }
    // The copy's controls, commands and strings keep the symbols that name the original's.
    CopyElementSymbols(top, item);
    CopyControlTextSymbols(top, item);
    // Saved into the script, the copy is spelled as the original's statement.
    NoteRCCopy(top, item);
    // Named as the original is: by a symbol of its own in the project's header, so that C code tells the
    // two apart by name.
    if (const TResourceSymbol* named = top->ID()->Symbol(); named && item->Module())
        NameNewElementValue(*item->Module(), *item->ID(), named->Symbol());
    // The copy's bitmap is named as the copy is.
    if (companion && item->ID()->Symbol()) companion->ID()->SetSymbol(item->ID()->Symbol());
    if (companion) FFrame->AddItemNode(companion);
    TCustomTreeNodeResourceItem* node = FFrame->AddItemNode(item);
    std::vector<TCustomResourceItem*> added{item};
    if (companion) added.push_back(companion);
    FHistory->Do(std::make_unique<TResourceAddition>(FFrame, added, Format(Str(SCloneStep), {top->FriendlyTypeName(), top->FriendlyName()})));
    if (node->parent()) node->parent()->setExpanded(true);
    FFrame->FTreeViewResources->scrollToItem(node);
    FFrame->FTreeViewResources->setCurrentItem(node);
}

void TAtelierItemCommands::CopyControlTextSymbols(const TCustomResourceItem* Source, TCustomResourceItem* Dest)
{
    // A picture control names its image by the image's symbol (ICON IDI_APP), as the original does; each
    // control keeps the statement the original was written with (its shorthand and the bits it left to
    // it), so a script writes the copy as it writes the original.
    const auto* from = qobject_cast<const TDialogResourceItem*>(Source);
    auto* to = qobject_cast<TDialogResourceItem*>(Dest);
    if (!from || !to || from->Items()->Count() != to->Items()->Count()) return;
    TUpdateGuard batch(to);
    for (int i = 0; i < from->Items()->Count(); ++i) {
        TDialogResourceItemControl* original = from->Items()->Items(i);
        TDialogResourceItemControl* copy = to->Items()->Items(i);
        if (TResourceSymbol* symbol = original->TextID()->Symbol())
            if (copy->Text() == original->Text()) copy->TextID()->SetSymbol(symbol);
        if (copy->Style() == original->Style() && copy->ControlClass() == original->ControlClass())
            copy->SetReadStatement(original->ReadStatement());
    }
}

// Variant commands

TCustomResourceItem* TAtelierItemCommands::NewVariantOf(TCustomResourceItem* Target)
{
    return Target->Parent() ? FFrame->NewChild(Target->Parent()) : FFrame->NewVariant(Target);
}

void TAtelierItemCommands::Discard(TResourceItemStrip* Rows, TCustomResourceItem* Item)
{
    const int row = Rows->RowOfItem(Item);
    if (row >= 0) Rows->Remove(row);
    FreeNewItem(Item);
}

void TAtelierItemCommands::AssignNew(TResourceItemStrip* Rows, TCustomResourceItem* Item, TCustomResourceItem* Source)
{
    try {
        Item->Assign(Source);
    } catch (...) {
        Discard(Rows, Item);
        throw;
    }
}

bool TAtelierItemCommands::AskVariantLanguage(TCustomResourceItem* Target, const char* Question, std::optional<uint16_t>& Language)
{
    // A member of a group takes the group's language: nothing to ask.
    if (Target->Parent()) return true;
    TCustomTreeNodeResourceItem* node = FFrame->FindItemNode(Target);
    if (!node) return true;
    std::set<uint16_t> used;
    for (TCustomResourceItem* variant : *node->Items()) used.insert(variant->Language());
    // Offered by name: first the languages the file holds already (those a copy is usually made in), then
    // the others.
    std::set<uint16_t> held;
    if (TCustomResourceModule* module = FFrame->ResourceModule())
        for (TCustomResourceItem* item : *module->Items())
            if (!item->Parent() && !item->Internal()) held.insert(item->Language());
    QList<uint16_t> free;
    if (!used.count(0)) free << 0;
    for (const TLanguageInfo* info : Languages())
        if (!used.count(info->LangID)) free << info->LangID;
    QHash<uint16_t, QString> names;
    for (const uint16_t language : free) names.insert(language, LanguageIDToString(language));
    std::stable_sort(free.begin(), free.end(), [&](uint16_t a, uint16_t b) {
        const bool heldA = held.count(a) != 0, heldB = held.count(b) != 0;
        if (heldA != heldB) return heldA;
        return names.value(a).compare(names.value(b), Qt::CaseInsensitive) < 0;
    });
    // Proposed: a language the resource lacks that the project or the person writes in, else a kin of the
    // variant's own; the list's first entry only when nothing tells.
    std::vector<int> wanted;
    if (TCustomResourceModule* module = FFrame->ResourceModule(); module && module->ReadSource())
        if (const std::optional<uint16_t> main = module->ReadSource()->MainLanguage()) wanted.push_back(*main);
    wanted.push_back(UserLanguageID());
    uint16_t chosen = free.value(0);
    bool found = false;
    for (const int want : wanted)
        if (want > 0 && free.contains(uint16_t(want))) {
            chosen = uint16_t(want);
            found = true;
            break;
        }
    // Else a language the file holds already (the copy is usually made for one of them).
    for (const uint16_t language : free)
        if (!found && language != 0 && held.count(language)) {
            chosen = language;
            found = true;
        }
    // Else the kin with the lowest identifier (English (United Kingdom) beside English (United States)),
    // whatever the order of the names.
    const uint16_t primaries[] = {Target->Language(), uint16_t(std::max(UserLanguageID(), 0))};
    for (const uint16_t kin : primaries) {
        if (found || PrimaryLangID(kin) == 0) continue;
        for (const uint16_t language : free)
            if (language != 0 && PrimaryLangID(language) == PrimaryLangID(kin) && (!found || language < chosen)) {
                chosen = language;
                found = true;
            }
    }
    if (!Prompts().ChooseLanguage(FFrame->window(), Format(Str(Question), {Target->FriendlyName()}), free, chosen)) return false;
    Language = chosen;
    return true;
}

void TAtelierItemCommands::ChildAdd()
{
    TCustomResourceItem* target = VariantTarget();
    if (!Can(target, rcCreate)) return;
    // A new language variant is in a language the person chooses, asked before anything is made: a
    // neutral one made unasked is what a loader takes first.
    std::optional<uint16_t> language;
    if (!AskVariantLanguage(target, SNewVariantLanguage, language)) return;
    TCustomResourceItem* item = NewVariantOf(target);
    if (language && !item->Parent()) {
        try {
            item->SetLanguage(*language);
        } catch (...) {
            Discard(FFrame->FVariantStrip, item);
            throw;
        }
    }
    FFrame->SelectChild(item);
}

void TAtelierItemCommands::ChildClone()
{
    TCustomResourceItem* target = VariantTarget();
    if (!CanCopy(target)) return;
    // The copy of a language variant is in a language the person chooses, among those no variant of the
    // resource has; asked before anything is made. A member of a group takes the group's.
    std::optional<uint16_t> language;
    if (!AskVariantLanguage(target, SCloneLanguage, language)) return;
    TCustomResourceItem* item = NewVariantOf(target);
    AssignNew(FFrame->FVariantStrip, item, target);
    // The copy's controls, commands and strings keep the symbols that name the original's.
    CopyElementSymbols(target, item);
    CopyControlTextSymbols(target, item);
    if (TCustomResourceItem* parent = item->Parent())
        item->SetLanguage(parent->Language());
    else if (language)
        item->SetLanguage(*language);
    else if (TCustomTreeNodeResourceItem* node = FFrame->FindItemNode(item))
        item->SetLanguage(FreeVariantLanguage(node->Items(), item));
    if (!item->Parent()) {
        // Saved into the script, the copy is spelled as the original's statement, in its language's block.
        NoteRCCopy(target, item);
        // One step: Undo takes the copy away (and, after a save, its lines from the script).
        FHistory->Do(std::make_unique<TResourceAddition>(FFrame, std::vector<TCustomResourceItem*>{item},
                                                         Format(Str(SCloneStep), {target->FriendlyTypeName(), target->FriendlyName()})));
    }
    FFrame->SelectChild(item);
}

void TAtelierItemCommands::ChildDelete()
{
    TCustomResourceItem* target = VariantTarget();
    auto* node = dynamic_cast<TCustomTreeNodeResourceItem*>(FFrame->FTreeViewResources->currentItem());
    if (!target || target->Internal() || !node) return;
    TResourceItemList* items = node->Items();
    const int index = items->IndexOf(target);
    if (index < 0) return;
    target->CheckMayRestructure();
    std::vector<TCustomResourceItem*> companions;
    if (TCustomResourceItem* companion = TToolbarResourceItem::OwnCompanion(target)) {
        companion->CheckMayRestructure();
        companions.push_back(companion);
    }
    FFrame->SelectChild(nullptr);
    const int row = FFrame->FVariantStrip->RowOfItem(target);
    if (row >= 0) FFrame->FVariantStrip->Remove(row);
    if (items->Count() > 1) FFrame->SelectChild(items->Items(index + 1 < items->Count() ? index + 1 : index - 1));
    {
        const QSignalBlocker block(FFrame->FTreeViewResources);
        DeleteCompanions(companions);
    }
    node->DeleteItem(target);
    if (FFrame->ResourceModule()) FFrame->ResourceModule()->DropUnusedMadeSymbols();
}

void TAtelierItemCommands::ChildLoad()
{
    TCustomResourceItem* target = VariantTarget();
    if (!Can(target, rcLoad)) return;
    TOpenDialogState state;
    state.InitialDir = FileDialogFolder();
    state.Title = Str(SLoadFromFileTitle);
    state.Filter = FileTypesFilterAndDefaultExt(target->ClassType()->GetFileTypes(fcLoad), state.DefaultExt, true);
    state.FileName = target->Filename();
    if (!ExecuteOpen(state)) return;
    const QString filename = state.FileNames.first();
    TItemSourceFile file(filename, target->ClassType());
    QPointer<TCustomResourceItem> guard(target);
    FFrame->SelectChild(nullptr);
    TFinally reselect([this, guard] {
        if (guard) FFrame->SelectChild(guard.data());
    });
    // A kind that writes its data can be put back as it was when the file does not load.
    std::optional<TMemoryStream> backup;
    if (Can(target, rcWrite)) {
        backup.emplace();
        target->Decode();
        target->SaveToStream(*backup);
    }
    // Nobody hears of the load until it succeeded: put back as it was, the variant leaves the module
    // as it was, the modified state included.
    TCustomResourceModule* module = FFrame->ResourceModule();
    TCustomResourceItem* parent = target->Parent();
    const bool wasModified = target->Modified(), parentWasModified = parent && parent->Modified();
    module->HoldNotifications();
    try {
        auto busy = SaveCursor(FFrame->FBusyCursor);
        target->LoadFromFileStream(file.Stream());
    } catch (...) {
        bool restored = false;
        if (backup && guard) {
            try {
                TUpdateGuard batch(target);
                backup->SetPosition(0);
                target->Clear();
                target->LoadFromStream(*backup, backup->Size());
                restored = true;
            } catch (const Exception&) {
                // The load's own error says what went wrong.
            }
        }
        module->ReleaseNotifications(!restored);
        if (restored) {
            target->SetModified(wasModified);
            if (parent) parent->SetModified(parentWasModified);
        }
        RethrowNamingFile(filename);
    }
    module->ReleaseNotifications(true);
    target->SetFilename(filename);
}

void TAtelierItemCommands::ChildAddLoad()
{
    TCustomResourceItem* target = VariantTarget();
    if (!Can(target, rcLoad)) return;
    TResourceItemClass kind = target->ClassType();
    TOpenDialogState state;
    state.InitialDir = FileDialogFolder();
    state.Title = Str(SAddFromFileTitle);
    state.Filter = FileTypesFilterAndDefaultExt(kind->GetFileTypes(fcLoad), state.DefaultExt, true);
    state.FileName = target->Filename();
    state.MultiSelect = true;
    if (!ExecuteOpen(state)) return;
    QPointer<TCustomResourceItem> guard(target);
    TCustomResourceItem* last = nullptr;
    TFinally select([this, &last] {
        if (last) FFrame->SelectChild(last);
    });
    TCustomResourceModule* module = FFrame->ResourceModule();
    for (const QString& name : state.FileNames) {
        TItemSourceFile file(name, kind);
        if (!guard) break;
        // The new variant is heard of only once its file loaded: one that fails leaves the module as it
        // was, the modified state included.
        TCustomResourceItem* parent = guard->Parent();
        const bool parentWasModified = parent && parent->Modified();
        module->HoldNotifications();
        TCustomResourceItem* item = nullptr;
        try {
            item = NewVariantOf(guard.data());
            auto busy = SaveCursor(FFrame->FBusyCursor);
            item->LoadFromFileStream(file.Stream());
            item->SetFilename(name);
        } catch (...) {
            if (item) {
                // Its removal is held with the rest: the frame lets go of it here.
                FFrame->ForgetItem(item);
                Discard(FFrame->FVariantStrip, item);
            }
            module->ReleaseNotifications(false);
            if (parent) parent->SetModified(parentWasModified);
            RethrowNamingFile(name);
        }
        module->ReleaseNotifications(true);
        last = item;
    }
}

void TAtelierItemCommands::ChildSave()
{
    TCustomResourceItem* target = VariantTarget();
    if (!Can(target, rcSave)) return;
    SaveItemAs(target, Str(SSaveResourceTitle));
}

void TAtelierItemCommands::ChildMove(bool Up, bool FromMenu)
{
    TCustomResourceItem* target = FromMenu && FVariantMenuItem ? FVariantMenuItem.data() : FFrame->FChildResourceItem;
    if (!target) return;
    TResourceVariantStrip* rows = FFrame->FVariantStrip;
    const int i = rows->RowOfItem(target);
    ATELIER_ASSERT(i >= 0);
    const int to = Up ? i - 1 : i + 1;
    if (to < 0 || to >= rows->Count()) return;
    if (TCustomResourceItem* parent = target->Parent()) {
        parent->CheckMayRestructure();
        ATELIER_ASSERT(parent->Items()->IndexOf(target) == i);
        parent->Items()->Move(i, to);
    }
    rows->Move(i, to);
    rows->ScrollToRow(to);
}

// Frame commands

void TAtelierItemCommands::FrameAdd()
{
    if (!FFrame->FChildResourceItem) return;
    FFrame->SelectFrame(FFrame->NewFrame(FFrame->FChildResourceItem));
}

void TAtelierItemCommands::FrameClone()
{
    TCustomResourceItem* target = FrameTarget();
    if (!target || !FFrame->FChildResourceItem) return;
    TCustomResourceItem* frame = FFrame->NewFrame(FFrame->FChildResourceItem);
    try {
        frame->Assign(target);
    } catch (...) {
        TResourceItemStrip* strip = FFrame->FFrameStrip;
        if (const int row = strip->RowOfItem(frame); row >= 0) strip->Remove(row);
        FreeNewItem(frame);
        throw;
    }
    FFrame->SelectFrame(frame);
}

void TAtelierItemCommands::FrameDelete()
{
    TCustomResourceItem* target = FrameTarget();
    if (!target) return;
    target->CheckMayRestructure();
    TResourceItemStrip* strip = FFrame->FFrameStrip;
    const int index = strip->RowOfItem(target);
    FFrame->SelectFrame(nullptr);
    if (index >= 0) strip->Remove(index);
    FreeNewItem(target);
    // The frame now in its place is chosen; the rows after it are numbered from their places.
    if (index < 0 || strip->Count() == 0) return;
    strip->Choose(std::min(index, strip->Count() - 1));
}

void TAtelierItemCommands::FrameMove(bool Up)
{
    TCustomResourceItem* target = FrameTarget();
    if (!target) return;
    target->CheckMayRestructure();
    TResourceItemStrip* strip = FFrame->FFrameStrip;
    const int from = strip->RowOfItem(target);
    ATELIER_ASSERT(from >= 0);
    const int to = Up ? from - 1 : from + 1;
    if (to < 0 || to >= strip->Count()) return;
    if (TCustomResourceItem* parent = target->Parent()) {
        if (auto* sequenced = dynamic_cast<ISequencedResourceItem*>(parent)) {
            sequenced->MoveFrame(from, to);
        } else {
            ATELIER_ASSERT(parent->Items()->Items(from) == target);
            parent->Items()->Move(from, to);
        }
    }
    strip->Move(from, to);
    strip->ScrollToRow(to);
}
