#include "koResourceItemToolbar.h"

#include "koResourceItemBitmap.h"
#include "koResourceItemDialog.h"

#include "model/NewElementValues.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "platform/BinaryReader.h"
#include "platform/Bitmap.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {
constexpr int HeaderSize = 8;
constexpr uint16_t ToolbarVersion = 1;
constexpr uint16_t FirstCommand = 40001;
// The face colour of a classic toolbar, which its buttons' images are drawn on.
constexpr TColor ImageFace = RGBColor(0xC0, 0xC0, 0xC0);

uint64_t NextImageKey()
{
    static std::atomic<uint64_t> next{1};
    return next++;
}

// W x H pixels of From at (FromX, 0) copied into Into at (IntoX, 0), as stored: palette indices and
// pixels with their alpha as they are (Into is a copy of From, of the same format and palette).
void CopyImage(const TBitmap& From, int FromX, TBitmap& Into, int IntoX, int W, int H)
{
    const int bits = Into.BitCount();
    W = std::min({W, From.Width() - FromX, Into.Width() - IntoX});
    H = std::min({H, From.Height(), Into.Height()});
    for (int y = 0; y < H && W > 0; ++y) {
        if (bits >= 8) {
            const size_t bytes = size_t(bits / 8);
            std::memcpy(Into.ScanLine(y) + size_t(IntoX) * bytes, From.ScanLine(y) + size_t(FromX) * bytes, size_t(W) * bytes);
        } else {
            for (int x = 0; x < W; ++x) Into.SetPixelIndex(IntoX + x, y, From.PixelIndex(FromX + x, y));
        }
    }
}

// Whether two pictures hold the same pixels in the same form.
bool SamePixels(const TBitmap& A, const TBitmap& B)
{
    if (A.Width() != B.Width() || A.Height() != B.Height() || A.PixelFormat() != B.PixelFormat() || A.Palette() != B.Palette())
        return false;
    const size_t used = (size_t(A.Width()) * size_t(A.BitCount()) + 7) / 8;
    for (int y = 0; y < A.Height(); ++y)
        if (std::memcmp(A.ScanLine(y), B.ScanLine(y), used) != 0) return false;
    return true;
}
} // namespace

// A bitmap as it stood before the toolbar laid it out again.
struct TToolbarImagesState {
    TCustomBitmapResourceItem* Images = nullptr;
    TBitmap Pixels;
    QByteArray BytesAsRead;
    bool HadLoadedData = false;
    QByteArray LoadedData;
    bool Modified = false;

    static TToolbarImagesState Of(TCustomBitmapResourceItem& Images)
    {
        return {&Images, Images.Bitmap(), Images.BytesAsRead(), Images.HasLoadedData(), Images.LoadedData(), Images.Modified()};
    }
    // The bitmap holds this state again, unheard; false where its bytes cannot be taken back as they were.
    bool Restore() const
    {
        Images->LockUpdate();
        TFinally unlock([this] { Images->UnlockUpdate(); });
        Images->SetBitmap(Pixels);
        const bool bytes = BytesAsRead.isEmpty() || Images->TakeBackBytes(BytesAsRead);
        if (HadLoadedData) Images->KeepLoadedData(LoadedData);
        Images->SetModified(Modified);
        return bytes;
    }
};

namespace {
// A new button's command is one no element of the module and no symbol of the project holds (1, 2 and 3
// are IDOK, IDCANCEL and IDABORT); a toolbar outside a module numbers its buttons above its own.
void GiveNewCommand(TToolbarResourceItem* Toolbar, TResourceToolbarItem* Button)
{
    // A module being read gives its buttons their commands: nothing is drawn for them.
    if (TCustomResourceModule* module = Toolbar->Module(); module && !module->ModuleState().Contains(msLoading)) {
        module->GiveNewResourceID(ricCommand, Button->Command());
        if (!NewElementNamesHeader(*module, Toolbar) || Button->Separator()) return;
        QStringList names;
        TResourceToolbarItems* buttons = Toolbar->Buttons();
        for (int i = 0; i < buttons->Count(); ++i)
            if (TResourceToolbarItem* other = buttons->Items(i); other != Button && other->Command()->Symbol() &&
                                                                 !module->IsMadeSymbol(other->Command()->Symbol()))
                names << other->Command()->Identifier();
        NameNewElementValue(*module, *Button->Command(),
                            SymbolNamePrefix(names, QStringLiteral("ID_")) + QStringLiteral("BUTTON") +
                                QString::number(Button->Command()->OrdinalValue()));
        return;
    }
    int largest = FirstCommand - 1;
    TResourceToolbarItems* buttons = Toolbar->Buttons();
    for (int i = 0; i < buttons->Count(); ++i)
        if (buttons->Items(i) != Button) largest = std::max(largest, int(buttons->Items(i)->Command()->OrdinalValue()));
    Button->Command()->SetOrdinalValue(uint16_t(std::min(largest + 1, 0xFFFE)));
}
} // namespace

// TResourceToolbarItem

TResourceToolbarItem::TResourceToolbarItem(TCustomResourceItemItems* ACollection)
    : TResourceItemItem<TToolbarResourceItem>(ACollection), FImageKey(NextImageKey())
{
}

TResourceToolbarItem::~TResourceToolbarItem() = default;

TResourceToolbarItem::TResourceToolbarIdentifier* TResourceToolbarItem::Command() const
{
    if (!FCommand)
        FCommand = std::make_unique<TResourceToolbarIdentifier>(Collection()->ResourceItem(),
                                                                const_cast<TResourceToolbarItem*>(this));
    return FCommand.get();
}

void TResourceToolbarItem::SetCommand(const TCustomResourceIdentifier* Value)
{
    TUpdateGuard batch(Collection());
    Command()->Assign(Value);
}

void TResourceToolbarItem::SetSeparator(bool Value)
{
    if (Value == Separator()) return;
    TUpdateGuard batch(Collection());
    if (Value)
        Command()->SetOrdinalValue(0);
    else
        GiveNewCommand(ResourceItem(), this);
}

QString TResourceToolbarItem::DisplayName() const { return Separator() ? QStringLiteral("-") : Command()->ID(); }

// TResourceToolbarItems

void TResourceToolbarItems::Notify(TCustomResourceItemItem* Item, TCollectionNotification Action)
{
    TResourceItemItems::Notify(Item, Action);
    if (Action != cnAdded || ResourceItem()->Loading()) return;
    auto* button = static_cast<TResourceToolbarItem*>(Item);
    button->BeginUpdate();
    GiveNewCommand(static_cast<TToolbarResourceItem*>(ResourceItem()), button);
    button->EndUpdate();
}

// TToolbarResourceItem

TToolbarResourceItem::TToolbarResourceItem(const TResourceIdent& AResName)
    : TCustomResourceItemGeneric(TResourceIdent::FromOrdinal(RT_TOOLBAR), AResName),
      FItems(std::make_unique<TResourceToolbarItems>(this))
{
}

TToolbarResourceItem::~TToolbarResourceItem()
{
    // The buttons' identifiers let go of their symbols while the item is whole.
    LockUpdate();
    FItems.reset();
}

bool TToolbarResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    return ResourceType == TResourceIdent::FromOrdinal(RT_TOOLBAR);
}

TResourceItemGlyphHandle TToolbarResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    if (Kind == rgType) return LoadResourceGlyph(QStringLiteral("RES_TOOLBAR_TYPE"), QStringLiteral("toolbar.type"));
    return LoadResourceGlyph(QStringLiteral("RES_TOOLBAR_ITEM"), QStringLiteral("toolbar.item"));
}

void TToolbarResourceItem::SetWidth(int Value)
{
    if (Value == FWidth) return;
    TUpdateGuard batch(this);
    FWidth = Value;
}

void TToolbarResourceItem::SetHeight(int Value)
{
    if (Value == FHeight) return;
    TUpdateGuard batch(this);
    FHeight = Value;
}

void TToolbarResourceItem::Clear()
{
    TUpdateGuard batch(this);
    inherited::Clear();
    FItems->Clear();
}

void TToolbarResourceItem::InitializeNewItem()
{
    TUpdateGuard batch(this);
    inherited::InitializeNewItem();
    SetWidth(16);
    SetHeight(15);
    FItems->Add();
    FMadeNew = true;
}

TCustomResourceItem::TCompanion TToolbarResourceItem::NewCompanion() const
{
    return {TBitmapResourceItem::ClassInfo(), TResourceIdent::FromOrdinal(RT_BITMAP)};
}

void TToolbarResourceItem::InitializeCompanion(TCustomResourceItem& Companion)
{
    auto* images = qobject_cast<TCustomBitmapResourceItem*>(&Companion);
    if (!images) return;
    const size_t count = ImageLayout().Keys.size();
    TBitmap bitmap(std::max(FWidth, 1) * int(std::max<size_t>(count, 1)), std::max(FHeight, 1), pf24bit);
    bitmap.Fill(ImageFace);
    bitmap.SetTransparent(false);
    images->SetBitmap(bitmap);
}

TToolbarResourceItem::TImageLayout TToolbarResourceItem::ImageLayout() const
{
    TImageLayout layout{FWidth, FHeight, {}};
    for (int i = 0; i < FItems->Count(); ++i)
        if (!FItems->Items(i)->Separator()) layout.Keys.push_back(FItems->Items(i)->ImageKey());
    return layout;
}

bool TToolbarResourceItem::ImagesFitLayout(const TCustomBitmapResourceItem& Images, int Width, int Height, size_t Count)
{
    // A toolbar without buttons keeps one image, as a bitmap holds at least one.
    return Width > 0 && Height > 0 && Images.Width() == Width * int(std::max<size_t>(Count, 1)) && Images.Height() == Height;
}

TCustomBitmapResourceItem* TToolbarResourceItem::Images() const
{
    TCustomResourceModule* module = Module();
    if (!module || Parent()) return nullptr;
    return qobject_cast<TCustomBitmapResourceItem*>(module->Find(TResourceIdent::FromOrdinal(RT_BITMAP), Name(), Language()));
}

TCustomBitmapResourceItem* TToolbarResourceItem::OwnImages(const std::vector<TCustomResourceItem*>& Leaving) const
{
    TCustomBitmapResourceItem* images = Images();
    if (!images) return nullptr;
    for (TCustomResourceItem* item : *Module()->Items()) {
        if (item == this || item == images || std::find(Leaving.begin(), Leaving.end(), item) != Leaving.end()) continue;
        // A toolbar of another language without a bitmap of its own shows this one.
        if (auto* toolbar = qobject_cast<TToolbarResourceItem*>(item); toolbar && toolbar->Name() == Name() && !toolbar->Images())
            return nullptr;
        // A dialog's picture control shows it by its name.
        if (auto* dialog = qobject_cast<TDialogResourceItem*>(item))
            for (int i = 0; i < dialog->Items()->Count(); ++i) {
                const QString& text = dialog->Items()->Items(i)->Text();
                if (text == images->Name() ||
                    (!IsOrdinalResourceIdent(text) && !images->NameIsInteger() && text.compare(images->Name(), Qt::CaseInsensitive) == 0))
                    return nullptr;
            }
    }
    return images;
}

TCustomResourceItem* TToolbarResourceItem::OwnCompanion(const TCustomResourceItem* Item, const std::vector<TCustomResourceItem*>& Leaving)
{
    const auto* toolbar = qobject_cast<const TToolbarResourceItem*>(Item);
    return toolbar ? toolbar->OwnImages(Leaving) : nullptr;
}

void TToolbarResourceItem::Changing()
{
    // The layout the bitmap holds when a change of the toolbar starts (not while it is read).
    if (UpdateCount() == 0 && !IsLocked() && !FLoading) FLayoutBefore = ImageLayout();
    inherited::Changing();
}

void TToolbarResourceItem::Changed()
{
    if (UpdateCount() > 0 || IsLocked() || !FLayoutBefore) {
        inherited::Changed();
        return;
    }
    const TImageLayout before = std::move(*FLayoutBefore);
    FLayoutBefore.reset();
    std::optional<TToolbarImagesState> given;
    TCustomBitmapResourceItem* images = FLoading || (Module() && Module()->ModuleState().Contains(msLoading)) ? nullptr : Images();
    if (const TImageLayout now = ImageLayout(); images && ImagesFitLayout(*images, before.Width, before.Height, before.Keys.size()) &&
                                                (now.Width != before.Width || now.Height != before.Height || now.Keys != before.Keys)) {
        // Each button's image where the button was; a toolbar read again (all its buttons new) keeps its
        // images in order.
        bool anyKept = false;
        for (uint64_t key : now.Keys) anyKept = anyKept || std::find(before.Keys.begin(), before.Keys.end(), key) != before.Keys.end();
        std::vector<ptrdiff_t> sources; // the former image of each button with one; -1 for a blank one
        bool same = now.Width == before.Width && now.Height == before.Height && now.Keys.size() == before.Keys.size();
        for (size_t i = 0; i < now.Keys.size(); ++i) {
            const auto at = std::find(before.Keys.begin(), before.Keys.end(), now.Keys[i]);
            ptrdiff_t source = at != before.Keys.end() ? at - before.Keys.begin() : (anyKept ? -1 : ptrdiff_t(i));
            if (size_t(source) >= before.Keys.size()) source = -1;
            sources.push_back(source);
            same = same && source == ptrdiff_t(i);
        }
        if (!same) {
            const TBitmap& pixels = images->Bitmap();
            TBitmap fitted = pixels;
            const int width = std::max(now.Width, 1), height = std::max(now.Height, 1);
            fitted.SetSize(width * int(std::max<size_t>(now.Keys.size(), 1)), height);
            fitted.Fill(ImageFace);
            // A button size changed: each image keeps its top left pixels; the rest is face colour.
            for (size_t i = 0; i < sources.size(); ++i)
                if (sources[i] >= 0)
                    CopyImage(pixels, int(sources[i]) * before.Width, fitted, int(i) * width, std::min(width, before.Width),
                              std::min(height, before.Height));
            given = TToolbarImagesState::Of(*images);
            if (!images->Modified()) FImagesAsRead = std::make_shared<TToolbarImagesState>(*given);
            // Back at the pixels it was read or saved with: its bytes again, unmarked.
            if (FImagesAsRead && FImagesAsRead->Images == images && SamePixels(fitted, FImagesAsRead->Pixels) && FImagesAsRead->Restore())
                images->ChangedBack(false);
            else
                images->SetBitmap(fitted);
        }
    }
    try {
        inherited::Changed();
    } catch (...) {
        // Refused: the bitmap as it was, as the toolbar is.
        if (given) {
            given->Restore();
            given->Images->NotifyGivenBack();
        }
        throw;
    }
}

namespace {

// What a toolbar resource holds: its button size and its buttons' commands.
struct TToolbarContent {
    int Width = 0;
    int Height = 0;
    std::vector<uint16_t> Commands;
};

// Bytes in the layout of the Windows headers (version 1, then words: size, count, commands; a count past
// the data gives the buttons that fit), or in the one GNU windres writes (no version, every field a double
// word). Another version raises: bad bytes are no programming error, a plain error the readers log
// before they keep the resource raw.
TToolbarContent ReadToolbarContent(const QByteArray& Bytes)
{
    const TBinaryReader data(Bytes);
    // Missing header bytes count as zero.
    auto header = [&](int64_t at) { return data.TryU16(at).value_or(0); };
    TToolbarContent content;
    const int64_t size = data.Size();
    const auto wideField = [&](int64_t At) { return data.TryU32(At).value_or(0xFFFFFFFFu); };
    const bool wordLayout = header(0) == ToolbarVersion && size == HeaderSize + 2 * int64_t(header(6));
    bool wideLayout = !wordLayout && size >= 12 && size == 12 + 4 * int64_t(wideField(8));
    for (int64_t at = 0; wideLayout && at < size; at += 4) wideLayout = wideField(at) <= 0xFFFF;
    if (wideLayout) {
        content.Width = int(wideField(0));
        content.Height = int(wideField(4));
        for (int64_t at = 12; at < size; at += 4) content.Commands.push_back(uint16_t(wideField(at)));
        return content;
    }
    if (header(0) != ToolbarVersion)
        throw Exception(QStringLiteral("Assertion failure (koResourceItemToolbar, line %1): a toolbar's version must be 1, not %2")
                            .arg(__LINE__)
                            .arg(header(0)));
    content.Width = header(2);
    content.Height = header(4);
    const int64_t count = std::min<int64_t>(header(6), (size - HeaderSize) / 2);
    for (int64_t i = 0; i < count; ++i) content.Commands.push_back(data.U16(HeaderSize + 2 * i));
    return content;
}

} // namespace

void TToolbarResourceItem::LoadFromStream(TStream& Stream, int64_t Size)
{
    // Checked before anything changes, so a refused resource leaves the item as it was.
    const TToolbarContent content = ReadToolbarContent(Stream.ReadBytes(std::max<int64_t>(Size, 0)));
    TUpdateGuard batch(this);
    SetWidth(content.Width);
    SetHeight(content.Height);
    FLoading = true;
    try {
        TUpdateGuard buttons(FItems.get());
        // The buttons read replace those held: bytes loaded again (typed in the binary view) are the whole toolbar.
        FItems->Clear();
        for (const uint16_t command : content.Commands) FItems->Add()->Command()->SetOrdinalValue(command);
    } catch (...) {
        FLoading = false;
        throw;
    }
    FLoading = false;
}

bool TToolbarResourceItem::ContentIs(const QByteArray& Bytes)
{
    // Read in either layout, the same size and commands; the layout of the Windows headers when written.
    const TToolbarContent content = ReadToolbarContent(Bytes);
    if (content.Width != FWidth || content.Height != FHeight || int(content.Commands.size()) != FItems->Count()) return false;
    for (int i = 0; i < FItems->Count(); ++i)
        if (FItems->Items(i)->Command()->OrdinalValue() != content.Commands[size_t(i)]) return false;
    return true;
}

void TToolbarResourceItem::SaveToStream(TStream& Stream)
{
    // Bytes whose decoding was put off (data shared by entries of a module) are written as they decode.
    Decode();
    Stream.WriteWord(ToolbarVersion);
    Stream.WriteWord(uint16_t(FWidth));
    Stream.WriteWord(uint16_t(FHeight));
    Stream.WriteWord(uint16_t(FItems->Count()));
    for (int i = 0; i < FItems->Count(); ++i) Stream.WriteWord(FItems->Items(i)->Command()->OrdinalValue());
}

void TToolbarResourceItem::AddIdentifierValuesInUse(TResourceIdentifierCounter Kind, QSet<int32_t>& Values) const
{
    if (Kind != ricCommand) return;
    for (int i = 0; i < FItems->Count(); ++i) Values.insert(FItems->Items(i)->Command()->OrdinalValue());
}

void TToolbarResourceItem::AssignChildItemIdentifier(int ID, const QByteArray& Identifier)
{
    inherited::AssignChildItemIdentifier(ID, Identifier);
    const QString name = QString::fromLatin1(Identifier);
    for (int i = 0; i < FItems->Count(); ++i) {
        TResourceToolbarItem* button = FItems->Items(i);
        if (button->Command()->OrdinalValue() == ID) button->Command()->SetIdentifier(name);
    }
}

void koResourceItemToolbar_Initialize() { TToolbarResourceItem::ClassInfo()->Register(0); }

void koResourceItemToolbar_Finalize() { TToolbarResourceItem::ClassInfo()->Unregister(); }
