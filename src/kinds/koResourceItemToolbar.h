// Toolbars (RT_TOOLBAR): the button size and the buttons, each a command ID or a separator (0); the
// images come from the bitmap resource of the same name.
#pragma once

#include "model/koResourcesItemItems.h"
#include "model/koResourcesKinds.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class TToolbarResourceItem;
class TCustomBitmapResourceItem;

inline constexpr uint16_t RT_TOOLBAR = 241;

class TResourceToolbarItem : public TResourceItemItem<TToolbarResourceItem> {
    Q_OBJECT
    Q_PROPERTY(TCustomResourceOrdinalWordIdentifier* Command READ Command WRITE SetCommand)
    Q_PROPERTY(bool Separator READ Separator WRITE SetSeparator)
    Q_CLASSINFO("nocycle:Separator", "a separator loses the button's command")

public:
    class TResourceToolbarIdentifier : public TResourceOrdinalChildIdentifier<TResourceToolbarItem> {
    public:
        using TResourceOrdinalChildIdentifier<TResourceToolbarItem>::TResourceChildIdentifierOf;
    };

    explicit TResourceToolbarItem(TCustomResourceItemItems* ACollection);
    ~TResourceToolbarItem() override;

    // Made on first use, bound to the toolbar.
    TResourceToolbarIdentifier* Command() const;
    // Takes the value and the symbol of the given identifier.
    void SetCommand(const TCustomResourceIdentifier* Value);
    bool Separator() const { return Command()->OrdinalValue() == 0; }
    // True makes the command 0; False on a separator gives it a new command, as a new button gets.
    void SetSeparator(bool Value);
    // "-" for a separator, else the command's symbol name or number.
    QString DisplayName() const override;
    // Names this button among every button made, so that its image follows it through moves.
    uint64_t ImageKey() const { return FImageKey; }

private:
    mutable std::unique_ptr<TResourceToolbarIdentifier> FCommand;
    uint64_t FImageKey;
};

class TResourceToolbarItems : public TResourceItemItems<TToolbarResourceItem, TResourceToolbarItem> {
public:
    using TResourceItemItems::TResourceItemItems;

protected:
    // A new button takes a command no element of the module and no symbol of the project holds (in no
    // module, the one after the largest of the toolbar, from 40001), named in the project's main header
    // as the names of the toolbar's other commands begin; not while loading.
    void Notify(TCustomResourceItemItem* Item, TCollectionNotification Action) override;
};

Q_DECLARE_METATYPE(TResourceToolbarItems*)

class TToolbarResourceItem : public TCustomResourceItemGeneric {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TToolbarResourceItem, TCustomResourceItemGeneric)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(TResourceToolbarItems* Items READ Buttons)

public:
    explicit TToolbarResourceItem(const TResourceIdent& AResName = TResourceIdent());
    ~TToolbarResourceItem() override;
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*);
    RESOURCE_ITEM_ORDINAL_TYPE(TToolbarResourceItem, RT_TOOLBAR)
    static TResourceItemCapabilities Capabilities() { return {rcWrite, rcCreate}; }
    static QString ResourceTypeName() { return QStringLiteral("Toolbar"); }
    static TResourceItemGlyphHandle GetGlyph(TResourceItemGlyph Kind);

    TResourceToolbarItems* Buttons() const
    {
        DecodeIfPending();
        return FItems.get();
    }
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    int Height() const { return FHeight; }
    void SetHeight(int Value);
    bool Loading() const { return FLoading; }
    // Read from a TOOLBAR statement of a script: a script writer writes one again (compilers make another
    // layout of the statement than of raw data, and some read no such statement).
    bool StatementRead() const { return FStatementRead; }
    void SetStatementRead(bool Value) { FStatementRead = Value; }
    // Made new here (Insert resource): written to a script as a TOOLBAR statement too, beside the bitmap
    // it came with.
    bool MadeNew() const { return FMadeNew; }

    void Clear() override;
    void InitializeNewItem() override;
    // A new toolbar comes with the bitmap of its buttons' images: one blank image of the button size
    // for each button.
    TCompanion NewCompanion() const override;
    void InitializeCompanion(TCustomResourceItem& Companion) override;
    // The bitmap of the buttons' images: the module's bitmap of the same name and language; null when none.
    TCustomBitmapResourceItem* Images() const;
    // The bitmap goes with the toolbar when removed: it is its own (Images) and no other resource shows it
    // (a toolbar of another language without a bitmap of its own, a dialog's picture control), those
    // Leaving with it aside.
    TCustomBitmapResourceItem* OwnImages(const std::vector<TCustomResourceItem*>& Leaving = {}) const;
    // The same for any resource: the companion that goes with it when it is removed; null for other kinds.
    static TCustomResourceItem* OwnCompanion(const TCustomResourceItem* Item, const std::vector<TCustomResourceItem*>& Leaving = {});
    void Changing() override;
    // A change of the buttons or their size lays the bitmap out again, in the same change, where it held
    // one image per button before: each button keeps its image, a new one gets a blank image, a removed
    // one's image goes. A refused change gives the bitmap back too.
    void Changed() override;
    // Header version 1, button size, count, then one command ID per button; a count past the data
    // gives the buttons that fit. The same fields as double words without a version (what GNU windres
    // writes) are read too; written, it is the first layout. Another version raises and leaves the item
    // as it was.
    void LoadFromStream(TStream& Stream, int64_t Size) override;
    void SaveToStream(TStream& Stream) override;
    bool ContentIs(const QByteArray& Bytes) override;
    void AssignChildItemIdentifier(int ID, const QByteArray& Identifier) override;
    void AddIdentifierValuesInUse(TResourceIdentifierCounter Kind, QSet<int32_t>& Values) const override;

protected:
    QString GetFriendlyTypeName() const override { return ResourceTypeName(); }
    int GetSize() const override { return 8 + 2 * FItems->Count(); }

private:
    // The image layout at the start of a change: the button size and the buttons with images, in order.
    struct TImageLayout {
        int Width = 0;
        int Height = 0;
        std::vector<uint64_t> Keys;
    };
    TImageLayout ImageLayout() const;

    std::unique_ptr<TResourceToolbarItems> FItems;
    std::optional<TImageLayout> FLayoutBefore;
    // The bitmap as it was last unmarked (read or saved) before the toolbar laid it out: laid out back to
    // those pixels, it gets its bytes and is unmarked again.
    std::shared_ptr<struct TToolbarImagesState> FImagesAsRead;

public:
    // (for the change's own helpers in the unit)
    static bool ImagesFitLayout(const TCustomBitmapResourceItem& Images, int Width, int Height, size_t Count);
    int FWidth = 0;
    int FHeight = 0;
    bool FLoading = false;
    bool FStatementRead = false;
    bool FMadeNew = false;
};

void koResourceItemToolbar_Initialize();
void koResourceItemToolbar_Finalize();
