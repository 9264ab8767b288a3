/*
 * Keeps named glyphs in image lists per size and state, and fills a missing size or state on
 * demand from one that was added. TGlyphList maps each identifier to a handle, an index into
 * FGlyphIdents that every size-and-state container shares. Each container maps that handle to a
 * cell in its own lazily made image list, or to -1. Cells made by MakeFrom are flagged
 * synthesized, so FindGlyph ignores them and a later AddGlyph replaces them. TGlyphService loads
 * bitmaps through its finder into that list, and one shared instance lives from the first
 * GlyphService call until koGlyphService_Finalize.
 */
#include "shell/koGlyphService.h"

#include "model/koResourcesItem.h"
#include "platform/Exceptions.h"
#include "pixels/koGraphics32Color.h"

#include <QFile>
#include <QPixmap>

namespace {

// Only A to Z fold: identifiers and resource names compare as the platform compares them.
QString GlyphAsciiUpper(const QString& s)
{
    // Shifting the code by 32 maps a to A; every other character, non-ASCII letters included, is
    // left as it is.
    QString result = s;
    for (QChar& c : result)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 32);
    return result;
}

bool SameIdent(const QString& a, const QString& b)
{
    // The size test is a cheap early out; the folded strings can only match at equal length
    // anyway.
    return a.size() == b.size() && GlyphAsciiUpper(a) == GlyphAsciiUpper(b);
}

// Which states may stand in for a missing one.
bool StateAllowed(TGlyphState wanted, TGlyphState source)
{
    // Only the normal state may stand in for another, so a disabled glyph is never made from a hot
    // one or the reverse.
    return wanted == source || source == gsNormal;
}

QImage Stretched(const QImage& image, int width, int height)
{
    if (image.width() == width && image.height() == height)
        return image;
    // A key-coloured bitmap must keep its key colour exact, so only alpha images are filtered.
    const Qt::TransformationMode mode =
        image.hasAlphaChannel() ? Qt::SmoothTransformation : Qt::FastTransformation;
    // IgnoreAspectRatio fills the cell exactly, so a 32 by 32 glyph becomes 16 by 16 for a
    // 16-pixel list.
    return image.scaled(width, height, Qt::IgnoreAspectRatio, mode);
}

std::shared_ptr<IGlyphService>& SharedGlyphService()
{
    // A function-local static, empty at first; GlyphService fills it and koGlyphService_Finalize
    // empties it.
    static std::shared_ptr<IGlyphService> service;
    return service;
}

} // namespace

#ifdef ATELIER_GLYPH_RESOURCES
// The resource object of a static library is linked only when something refers to it.
static void InitGlyphResources() { Q_INIT_RESOURCE(glyphs); }
#endif

int GlyphPixels(TGlyphSize size)
{
    static constexpr int pixels[] = {16, 22, 32};
    // The size indexes this table directly, so each size value must lie in 0 to 2.
    return pixels[size];
}

TGlyphList::TGlyphContainer& TGlyphList::Container(TGlyphSize size, TGlyphState state)
{
    return FGlyphs[size][state];
}

TImageList& TGlyphList::List(TGlyphSize size, TGlyphState state)
{
    TGlyphContainer& container = Container(size, state);
    // The list for a size and state is made on first use, with square cells of that size's pixels.
    if (!container.ImageList)
        container.ImageList = std::make_unique<TImageList>(GlyphPixels(size), GlyphPixels(size));
    return *container.ImageList;
}

int TGlyphList::IndexOf(const QString& ident) const
{
    // Returns -1 when no identifier matches; AddGlyph never adds a second entry for an ident that
    // already matches.
    for (int i = Count() - 1; i >= 0; --i)
        if (SameIdent(FGlyphIdents[i], ident))
            return i;
    return -1;
}

QString TGlyphList::Ident(TGlyphHandle handle) const
{
    return handle >= 0 && handle < Count() ? FGlyphIdents[handle] : QString();
}

bool TGlyphList::IsSynthesized(TGlyphHandle handle, TGlyphSize size, TGlyphState state) const
{
    if (handle < 0 || handle >= Count())
        return false;
    const TGlyphContainer& container = FGlyphs[size][state];
    // Map -1 means the slot has no cell at all, so only a present cell can count as synthesized.
    return container.Map[size_t(handle)] != -1 && container.Synthesized[size_t(handle)];
}

TGlyphHandle TGlyphList::AddGlyph(const QImage& glyph, const QString& ident, TGlyphSize size,
                                  TGlyphState state)
{
    int handle = IndexOf(ident);
    if (handle < 0) {
        // A new ident gets a slot in every size and state container at once, so Map and
        // Synthesized stay as long as FGlyphIdents and any handle can index any container.
        FGlyphIdents.append(ident);
        handle = Count() - 1;
        for (auto& row : FGlyphs)
            for (TGlyphContainer& container : row) {
                container.Map.push_back(-1);
                container.Synthesized.push_back(false);
            }
    }
    TGlyphContainer& container = Container(size, state);
    const size_t h = size_t(handle);
    // A glyph that was added for real is kept: a second add for the same ident, size and state
    // returns the handle and drops the new image; only an empty or synthesized slot takes it.
    if (container.Map[h] != -1 && !container.Synthesized[h])
        return handle;

    TImageList& list = List(size, state);
    QImage work = Stretched(glyph, list.Width(), list.Height());
    if (work.hasAlphaChannel()) {
        work = work.convertToFormat(QImage::Format_ARGB32);
    } else {
        // A bitmap without alpha is transparent where it has the colour of its bottom-left pixel.
        work = work.convertToFormat(QImage::Format_ARGB32);
        // The bottom-left pixel's RGB is the key: with a magenta corner, every magenta pixel
        // becomes fully transparent and every other pixel is made opaque.
        const QRgb key = work.isNull() ? 0 : work.pixel(0, work.height() - 1) & 0x00FFFFFFu;
        for (int y = 0; y < work.height(); ++y) {
            QRgb* line = reinterpret_cast<QRgb*>(work.scanLine(y));
            for (int x = 0; x < work.width(); ++x)
                line[x] = (line[x] & 0x00FFFFFFu) == key ? 0 : (line[x] | 0xFF000000u);
        }
    }
    // A synthesized cell is overwritten in place, so its index in the list stays the same.
    if (container.Map[h] == -1)
        container.Map[h] = list.Add(work);
    else
        list.Replace(container.Map[h], work);
    container.Synthesized[h] = false;
    return handle;
}

TGlyphHandle TGlyphList::FindGlyph(const QString& ident, TGlyphSize size, TGlyphState state) const
{
    const int handle = IndexOf(ident);
    if (handle < 0)
        return -1;
    const TGlyphContainer& container = FGlyphs[size][state];
    // Synthesized cells count as missing, so LoadGlyph still reads the real bitmap for a slot that
    // GetGlyph filled.
    return container.Map[size_t(handle)] != -1 && !container.Synthesized[size_t(handle)] ? handle : -1;
}

bool TGlyphList::MakeFrom(TGlyphHandle handle, TGlyphSize size, TGlyphState state, TGlyphSize fromSize,
                          TGlyphState fromState, QImage& glyph)
{
    const TGlyphContainer& source = Container(fromSize, fromState);
    const size_t h = size_t(handle);
    // The source must hold a glyph that was added, not one made here.
    if (source.Map[h] == -1 || source.Synthesized[h] || !source.ImageList)
        return false;
    QImage scratch;
    if (!GetImageListBitmap(*source.ImageList, source.Map[h], scratch))
        return false;
    TImageList& list = List(size, state);
    glyph = Stretched(scratch, list.Width(), list.Height()).convertToFormat(QImage::Format_ARGB32);
    // Only a disabled glyph made from a normal one goes through AdjustHSLBitmap; a copy between
    // sizes of one state is just stretched.
    if (state == gsDisabled && fromState == gsNormal)
        AdjustHSLBitmap(glyph, glyph, 0, -255, 32);
    TGlyphContainer& container = Container(size, state);
    // GetGlyph calls MakeFrom only while this slot's Map is -1, so the cell is appended rather
    // than replaced.
    container.Map[h] = list.Add(glyph);
    container.Synthesized[h] = true;
    return true;
}

bool TGlyphList::GetGlyph(TGlyphHandle handle, TGlyphSize size, QImage& glyph, TGlyphState state)
{
    // An out-of-range handle throws here, while Ident and IsSynthesized return empty results for
    // it.
    if (handle < 0 || handle >= Count())
        throw Exception(QStringLiteral("Invalid glyph handle"));
    if (glyph.format() != QImage::Format_ARGB32)
        glyph = glyph.convertToFormat(QImage::Format_ARGB32);
    TImageList& list = List(size, state);
    const TGlyphContainer& container = Container(size, state);
    // A present cell is returned whether it was added or synthesized.
    if (container.Map[size_t(handle)] != -1)
        return GetImageListBitmap(list, container.Map[size_t(handle)], glyph);

    // First the other states of the same size, of which StateAllowed lets only gsNormal through;
    // then each other size from gsLarge down, same state before gsNormal. For example, small
    // disabled with only a large normal glyph: small normal and large disabled fail, large normal
    // is stretched to 16 pixels, adjusted and stored as synthesized.
    static constexpr TGlyphState states[] = {gsNormal, gsDisabled, gsHot};
    for (TGlyphState other : states)
        if (other != state && StateAllowed(state, other) && MakeFrom(handle, size, state, size, other, glyph))
            return true;
    for (int s = gsLarge; s >= gsSmall; --s) {
        const auto otherSize = TGlyphSize(s);
        if (otherSize == size)
            continue;
        if (MakeFrom(handle, size, state, otherSize, state, glyph))
            return true;
        for (TGlyphState other : states)
            if (other != state && StateAllowed(state, other) &&
                MakeFrom(handle, size, state, otherSize, other, glyph))
                return true;
    }
    // No size or state of this handle holds an added glyph; glyph keeps its old content, converted
    // to ARGB32.
    return false;
}

std::optional<QByteArray> FindProgramBitmap(const QString& resName)
{
    // The name is folded to upper case before joining the resource path, so lookups ignore ASCII
    // case.
    QFile file(QStringLiteral(":/res/BITMAP/") + GlyphAsciiUpper(resName));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

TGlyphService::TGlyphService(TBitmapResourceFinder finder) : FFinder(std::move(finder)) {}

TGlyphHandle TGlyphService::AddGlyph(const QImage& glyph, const QString& ident, TGlyphSize size,
                                     TGlyphState state)
{
    return FGlyphs.AddGlyph(glyph, ident, size, state);
}

TGlyphHandle TGlyphService::LoadGlyph(const QString& resName, const QString& ident, TGlyphSize size,
                                      TGlyphState state)
{
    // A glyph already added for this ident, size and state is returned without asking the finder.
    const TGlyphHandle found = FGlyphs.FindGlyph(ident, size, state);
    if (found != -1)
        return found;
    // Without a finder, with no resource or with data QImage cannot decode, the result is -1 and
    // nothing is added.
    const std::optional<QByteArray> data = FFinder ? FFinder(resName) : std::nullopt;
    if (!data)
        return -1;
    QImage bitmap;
    if (!bitmap.loadFromData(*data))
        return -1;
    return FGlyphs.AddGlyph(bitmap, ident, size, state);
}

bool TGlyphService::GetGlyph(TGlyphHandle handle, TGlyphSize size, QImage& glyph, TGlyphState state)
{
    return FGlyphs.GetGlyph(handle, size, glyph, state);
}

TGlyphHandle TGlyphService::FindGlyph(const QString& ident, TGlyphSize size, TGlyphState state)
{
    return FGlyphs.FindGlyph(ident, size, state);
}

std::shared_ptr<IGlyphService> CreateGlyphService()
{
    return std::make_shared<TGlyphService>();
}

std::shared_ptr<IGlyphService> GlyphService()
{
    std::shared_ptr<IGlyphService>& service = SharedGlyphService();
    // Made on first call; after koGlyphService_Finalize the next call makes a new, empty service.
    if (!service)
        service = CreateGlyphService();
    return service;
}

QIcon GlyphIcon(IGlyphService& service, TGlyphHandle handle)
{
    static constexpr std::pair<TGlyphState, QIcon::Mode> modes[] = {
        {gsNormal, QIcon::Normal}, {gsDisabled, QIcon::Disabled}, {gsHot, QIcon::Active}};
    QIcon icon;
    // Each size and state is asked for, so with TGlyphService every call may synthesize and store
    // missing ones, and an invalid handle throws.
    for (int s = gsSmall; s <= gsLarge; ++s)
        for (const auto& [state, mode] : modes) {
            QImage image;
            if (service.GetGlyph(handle, TGlyphSize(s), image, state))
                icon.addPixmap(QPixmap::fromImage(image), mode);
        }
    return icon;
}

void koGlyphService_Initialize()
{
#ifdef ATELIER_GLYPH_RESOURCES
    InitGlyphResources();
#endif
    SetResourceGlyphLoader([](const QString& resName, const QString& ident) {
        // Glyphs that resources ask for are loaded as small normal glyphs into the shared service.
        return GlyphService()->LoadGlyph(resName, ident, gsSmall, gsNormal);
    });
}

void koGlyphService_Finalize()
{
    // The loader goes first, since it calls GlyphService, which would make a new service again.
    SetResourceGlyphLoader({});
    SharedGlyphService().reset();
}
