#pragma once

// The registry behind every extension kind of the bitmap editor (tools, actions): factories kept sorted
// by category, ID, order and priority and arranged in a parent/child tree, the live read-only views the
// editor frame builds its tool bar and nested menus from, one singleton registry per extension kind,
// the counted options base of extensions and the configuration section their settings live in.

#include "koBitmapEditorAPI.h"
#include "platform/Exceptions.h"
#include "shell/koConfigurationService.h"

#include <QString>

#include <memory>
#include <type_traits>
#include <vector>

// What a tool or action class shows the user, stated once as the class's static member `Descriptor` and
// read by the base's getters (a class without one shows its base's). Without a hint the caption is the
// hint; without a glyph the base's stand-in is the glyph.
struct TBitmapEditorDescriptor {
    const char* Caption = nullptr; // UTF-8
    const char* Hint = nullptr;    // UTF-8
    TShortCut ShortCut{};
    const char* Glyph = nullptr;      // the bitmap resource
    const char* GlyphIdent = nullptr; // its name in the glyph service

    QString CaptionText() const { return QString::fromUtf8(Caption); }
    // The hint, else the caption shown (which an extension may compute).
    QString HintText(const QString& CaptionShown) const { return Hint ? QString::fromUtf8(Hint) : CaptionShown; }
    // The glyph, else Fallback under the ident "default", loaded at Size in the normal state; -1 when the
    // resource is missing.
    TGlyphHandle LoadGlyph(const char* Fallback, TGlyphSize Size) const;
};

// One registration. Owned by the database; the factory is owned by whoever registered it.
class TExtensionEntry {
public:
    TExtensionEntry(IBitmapEditorExtensionFactory* Factory, const QString& CategoryID, const QString& ToolID,
                    int Order, int Priority, TBitmapEditorExtensionFactoryHandle Handle);
    // Detaches the entry from its parent and its children.
    ~TExtensionEntry();
    TExtensionEntry(const TExtensionEntry&) = delete;
    TExtensionEntry& operator=(const TExtensionEntry&) = delete;

    // Negative when Entry sorts before this one, positive after, 0 equal.
    int Compare(const TExtensionEntry& Entry) const;

    IBitmapEditorExtensionFactory* Factory() const { return FFactory; }
    const QString& CategoryID() const { return FCategoryID; }
    const QString& ToolID() const { return FToolID; }
    int Order() const { return FOrder; }
    int Priority() const { return FPriority; }
    TExtensionEntry* Parent() const { return FParent; }
    // Keeps the child lists: the entry leaves its old parent's list and joins the end of the new one's.
    void SetParent(TExtensionEntry* Value);
    int ParentPriority() const { return FParentPriority; }
    void SetParentPriority(int Value) { FParentPriority = Value; }
    int ItemCount() const { return int(FItems.size()); }
    TExtensionEntry* Items(int Index) const { return FItems.at(size_t(Index)); }
    TBitmapEditorExtensionFactoryHandle Handle() const { return FHandle; }

private:
    IBitmapEditorExtensionFactory* FFactory;
    QString FCategoryID;
    QString FToolID;
    int FOrder;
    int FPriority;
    TExtensionEntry* FParent = nullptr;
    int FParentPriority = 0;
    std::vector<TExtensionEntry*> FItems;
    TBitmapEditorExtensionFactoryHandle FHandle;
};

class TCategoryEntry {
public:
    TCategoryEntry(const QString& CategoryID, int Order) : FCategoryID(CategoryID), FOrder(Order) {}
    // Negative when Entry sorts before this one.
    int Compare(const TCategoryEntry& Entry) const;
    const QString& CategoryID() const { return FCategoryID; }
    int Order() const { return FOrder; }
    void SetOrder(int Value) { FOrder = Value; }

private:
    QString FCategoryID;
    int FOrder;
};

// The entries in registry order and the categories in category order. An unregistered entry leaves an
// empty slot, so walks in progress keep their place.
class TBitmapEditorExtensionDatabase {
public:
    TBitmapEditorExtensionDatabase() = default;
    ~TBitmapEditorExtensionDatabase();
    // Empties every slot in list order, then frees the categories.
    void Clear();
    TBitmapEditorExtensionDatabase(const TBitmapEditorExtensionDatabase&) = delete;
    TBitmapEditorExtensionDatabase& operator=(const TBitmapEditorExtensionDatabase&) = delete;

    TBitmapEditorExtensionFactoryHandle AddExtension(IBitmapEditorExtensionFactory* Factory, const QString& CategoryID,
                                                     const QString& ToolID, int Order, int Priority);
    // "Invalid tool handle" for a handle that no entry carries.
    void RemoveExtension(TBitmapEditorExtensionFactoryHandle Handle);
    TCategoryEntry* AddCategory(const QString& CategoryID, int Order);
    void RemoveCategory(const QString& CategoryID);
    // The first match without regard to case; null when none.
    TExtensionEntry* FindExtension(const QString& ToolID) const;
    TCategoryEntry* FindCategory(const QString& CategoryID) const;
    // The entry registered under Handle; null when none is.
    TExtensionEntry* EntryOf(TBitmapEditorExtensionFactoryHandle Handle) const;
    int SetParent(const QString& ID, const QString& ParentID, int Priority);

    // Slots, emptied ones (null) included.
    int ExtensionSlotCount() const { return int(FExtensions.size()); }
    TExtensionEntry* ExtensionSlot(int Index) const { return FExtensions[size_t(Index)].get(); }
    int CategoryCount() const { return int(FCategories.size()); }
    TCategoryEntry* Category(int Index) const { return FCategories[size_t(Index)].get(); }

private:
    std::vector<std::unique_ptr<TExtensionEntry>> FExtensions;
    std::vector<std::unique_ptr<TCategoryEntry>> FCategories;
    TBitmapEditorExtensionFactoryHandle FNextHandle = 0;
};

// A registry of one extension kind. Not counted: the singleton of its kind owns it.
class TCustomBitmapEditorExtensionService : public virtual IBitmapEditorExtensionService {
public:
    class TCategoriesWrapper;
    class TCategoriesEnumerator;
    class TCategoryWrapper;
    class TExtensionsEnumerator;
    class TExtensionItemWrapper;
    class TExtensionItemEnumerator;
    class TExtensionItemsWrapper;

    TCustomBitmapEditorExtensionService();
    ~TCustomBitmapEditorExtensionService() override;

    TBitmapEditorExtensionFactoryHandle RegisterExtension(IBitmapEditorExtensionFactory* Factory,
                                                          const QString& CategoryID, const QString& ID, int Order,
                                                          int Priority) override;
    void UnregisterExtension(TBitmapEditorExtensionFactoryHandle Handle) override;
    void RegisterCategory(const QString& CategoryID, int Order) override;
    int SetParent(const QString& ID, const QString& ParentID, int Priority) override;
    std::shared_ptr<IBitmapEditorExtension> CreateExtension(IBitmapEditor* BitmapEditor, const QString& ID) override;
    std::shared_ptr<IBitmapEditorExtensions> GetExtensions() override;
    std::shared_ptr<IBitmapEditorExtensionCategories> GetCategories() override;

    // Views share the database, so one kept past the registry's release reads an emptied registry,
    // never freed memory.
    TBitmapEditorExtensionDatabase& Database() { return *FExtensions; }

private:
    std::shared_ptr<TBitmapEditorExtensionDatabase> FExtensions;
};

[[noreturn]] void ExtensionServiceSingletonFailure();

// One singleton registry per extension kind T. TService names the class the singleton is created as
// (a registry class of its own that derives from this one); without it, the instantiation itself.
template <class T, class TService = void>
class TBitmapEditorExtensionService : public TCustomBitmapEditorExtensionService {
public:
    using TInstanceClass = std::conditional_t<std::is_void_v<TService>, TBitmapEditorExtensionService, TService>;

    // A second registry of the same kind is a programming error.
    TBitmapEditorExtensionService()
    {
        if (InstanceVariable())
            ExtensionServiceSingletonFailure();
    }

    static TInstanceClass* Instance() { return GetInstance(); }
    // Created on first use.
    static TInstanceClass* GetInstance()
    {
        if (!InstanceVariable())
            InstanceVariable().reset(CreateInstance());
        return InstanceVariable().get();
    }
    static void ReleaseInstance() { InstanceVariable().reset(); }
    // The singleton when it exists, without creating it.
    static TInstanceClass* Assigned() { return InstanceVariable().get(); }

protected:
    // CreateExtension as this registry's kind; null for an unknown ID, "Interface not supported" when the
    // extension of that ID is of another kind.
    std::shared_ptr<T> CreateTyped(IBitmapEditor* BitmapEditor, const QString& ID)
    {
        std::shared_ptr<IBitmapEditorExtension> extension = CreateExtension(BitmapEditor, ID);
        if (!extension) return nullptr;
        auto typed = std::dynamic_pointer_cast<T>(extension);
        if (!typed) throw EInvalidCast(QStringLiteral("Interface not supported"));
        return typed;
    }

    static TInstanceClass* CreateInstance() { return new TInstanceClass(); }

private:
    // Never destroyed: factories of other units unregister in their destructors, which a process that
    // ends without finalizing (Qt calls exit() when its display goes) runs in no set order.
    static std::unique_ptr<TInstanceClass>& InstanceVariable()
    {
        static auto* instance = new std::unique_ptr<TInstanceClass>;
        return *instance;
    }
};

// The options of an extension: a settings object whose published properties are the persisted values.
// Unlike plain settings it is counted: hold it by std::shared_ptr.
class TBitmapEditorExtensionOptions : public TCustomSettings {
    Q_OBJECT

public:
    using TCustomSettings::TCustomSettings;
};

// The configuration section extension settings are kept in: the section "Bitmap" of the configuration
// service, opened on first use. Hosts load an extension's settings from it under the key the extension
// names, before the extension is used, and save them afterwards.
IConfigurationServicePtr BitmapEditorExtensionSettings();
// Re-roots the section (the editor frame keeps it below the editors' section); null opens "Bitmap"
// again on the next use.
void SetBitmapEditorExtensionSettings(IConfigurationServicePtr Value);

inline constexpr const char* BitmapEditorExtensionSettingsSection = "Bitmap";

void koBitmapEditorExtension_Finalize();
