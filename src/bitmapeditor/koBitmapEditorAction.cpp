/*
 * Provides the shared base for bitmap editor actions. Apply and PreviewTo time each run and pass
 * it to DoApply or DoApplyTo, and the default versions of those two fall back on each other, so a
 * concrete action overrides at least one and a guard throws if it overrides neither. Settings are
 * created on first request, and only for actions whose meta-object publishes properties. Factories
 * register action classes with the action service and unregister on destruction, and the
 * clear-pixel keeper records fully zero pixels so they can be put back after an edit.
 */
#include "koBitmapEditorAction.h"

#include "koBitmapEditorGlyphs.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/PublishedProperties.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <utility>

namespace {

// Off unless asked for (QT_LOGGING_RULES), like output to a debugger nobody attached.
Q_LOGGING_CATEGORY(lcBitmapEditorAction, "atelier.bitmapeditor.action", QtInfoMsg)

// Holds back a bitmap's change reports; the caller reports once at the end.
class TChangeHold {
public:
    // std::exchange moves the callback out and leaves nullptr, so changes made while the hold
    // lives report nothing; the destructor puts it back even when an exception unwinds.
    explicit TChangeHold(TBitmap32& Bitmap) : FBitmap(Bitmap), FOnChange(std::exchange(Bitmap.OnChange, nullptr)) {}
    ~TChangeHold() { FBitmap.OnChange = std::move(FOnChange); }
    TChangeHold(const TChangeHold&) = delete;
    TChangeHold& operator=(const TChangeHold&) = delete;

private:
    TBitmap32& FBitmap;
    std::function<void(TBitmap32&)> FOnChange;
};

// Counts the base DoApply and DoApplyTo calling each other; a second round means a concrete action
// overrides neither, which would recurse without end.
class TDefaultApply {
public:
    // Depth is the action's own FDefaultApplyDepth: the first base call raises it to 1, and a base
    // call nested inside that one finds it above zero and throws.
    explicit TDefaultApply(int& Depth) : FDepth(Depth)
    {
        if (FDepth > 0)
            throw EAssertionFailed(QStringLiteral("An action that applies must override DoApply or DoApplyTo"));
        ++FDepth;
    }
    // Runs during unwinding too, so a thrown assertion still leaves the depth back at zero for the
    // next call.
    ~TDefaultApply() { --FDepth; }
    TDefaultApply(const TDefaultApply&) = delete;
    TDefaultApply& operator=(const TDefaultApply&) = delete;

private:
    int& FDepth;
};

} // namespace

// ---- TClearPixelsKeeper ----

TClearPixelsKeeper::TClearPixelsKeeper(const TBitmap32& Buffer) : FWidth(Buffer.Width()), FHeight(Buffer.Height())
{
    // The pixel count is 64-bit so a large width times height cannot overflow int.
    const int64_t count = int64_t(FWidth) * FHeight;
    bool any = false;
    // One bit per pixel, rounded up to whole words: 100 pixels need (100 + 63) / 64 = 2 words.
    std::vector<uint64_t> empty(size_t((count + 63) / 64), 0);
    int64_t i = 0;
    for (int y = 0; y < FHeight; ++y) {
        const TColor32* row = Buffer.ScanLine(y);
        for (int x = 0; x < FWidth; ++x, ++i)
            if (row[x] == 0) {
                // i >> 6 selects the word and i & 63 the bit: pixel 70 is word 1, bit 6.
                empty[size_t(i >> 6)] |= uint64_t(1) << (i & 63);
                any = true;
            }
    }
    // With no zero pixel FEmpty stays empty, which makes Restore return false at once.
    if (any) FEmpty = std::move(empty);
}

bool TClearPixelsKeeper::Restore(TBitmap32& Buffer) const
{
    // Nothing is restored when nothing was recorded or the bitmap's size has changed since.
    if (FEmpty.empty() || Buffer.Width() != FWidth || Buffer.Height() != FHeight) return false;
    bool changed = false;
    int64_t i = 0;
    for (int y = 0; y < FHeight; ++y) {
        TColor32* row = Buffer.ScanLine(y);
        for (int x = 0; x < FWidth; ++x, ++i)
            if ((FEmpty[size_t(i >> 6)] >> (i & 63) & 1) && row[x] != 0 && (row[x] >> 24) == 0) {
                row[x] = 0;
                changed = true;
            }
    }
    return changed;
}

// ---- TCustomBitmapEditorAction ----

TCustomBitmapEditorAction::TCustomBitmapEditorAction(IBitmapEditor* ABitmapEditor) : FBitmapEditor(ABitmapEditor) {}

TCustomBitmapEditorAction::~TCustomBitmapEditorAction()
{
    FSettings.reset();
    FBitmapEditor = nullptr;
}

// The key is discarded; the result is null when the action publishes no properties.
ISettings* TCustomBitmapEditorAction::GetOptions()
{
    ISettings* settings = nullptr;
    QString key;
    GetSettings(settings, key);
    return settings;
}

void TCustomBitmapEditorAction::CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options)
{
    // Name becomes the class name, which GetSettings turns into the settings key.
    if (!PublishedProperties(metaObject()).isEmpty()) {
        Options = std::make_shared<TBitmapEditorActionSettings>(this);
        Name = ClassType()->ClassName();
    } else {
        Options.reset();
        Name.clear();
    }
}

void TCustomBitmapEditorAction::PreviewTo(TBitmap32& Source, TBitmap32& Dest)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    // When both arguments are the same bitmap, the run is done in place.
    if (&Source == &Dest)
        DoApply(Dest, true);
    else
        DoApplyTo(Source, Dest, true);
    Report(stopwatch.nsecsElapsed());
}

void TCustomBitmapEditorAction::Apply(TBitmap32& Buffer)
{
    QElapsedTimer stopwatch;
    stopwatch.start();
    DoApply(Buffer, false);
    Report(stopwatch.nsecsElapsed());
}

void TCustomBitmapEditorAction::DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview)
{
    // Dest.Assign(Source) first copies the input into Dest, so the two must be distinct bitmaps.
    ATELIER_ASSERT(&Source != &Dest);
    TDefaultApply guard(FDefaultApplyDepth);
    {
        // The hold's block ends before Dest.Changed(), so the copy and the edit are reported as
        // one change.
        TChangeHold hold(Dest);
        Dest.Assign(Source);
        DoApply(Dest, Preview);
    }
    Dest.Changed();
}

void TCustomBitmapEditorAction::DoApply(TBitmap32& Buffer, bool Preview)
{
    TDefaultApply guard(FDefaultApplyDepth);
    {
        // The default in-place apply renders into a scratch bitmap through DoApplyTo, then copies
        // the result back with change reports held.
        TBitmap32 scratch;
        DoApplyTo(Buffer, scratch, Preview);
        TChangeHold hold(Buffer);
        Buffer.Assign(scratch);
    }
    Buffer.Changed();
}

bool TCustomBitmapEditorAction::GetSettings(ISettings*& Settings, QString& Key)
{
    Settings = nullptr;
    Key.clear();
    // Settings are built once; if CreateOptions yields none, FSettings stays null and creation is
    // tried again on the next call.
    if (!FSettings) {
        FSettingsKey.clear();
        std::shared_ptr<ISettings> options;
        CreateOptions(FSettingsKey, options);
        FSettings = std::move(options);
    }
    Settings = FSettings.get();
    if (Settings)
        Key = QStringLiteral("action\\") + FSettingsKey;
    return Settings != nullptr;
}

void TCustomBitmapEditorAction::Report(qint64 Nanoseconds) const
{
    if (!lcBitmapEditorAction().isDebugEnabled())
        return;
    // For 2,500,000 ns, units is 25,000, so Duration shows 2.5 mS and Rate shows 10,000,000 /
    // 25,000 = 400/S; the Ticks line shows the nanosecond count.
    const double units = double(Nanoseconds) / 100.0; // 100-ns units
    QString text = Format(QStringLiteral("Ticks: %.0n\rDuration: %.1n mS"),
                          {double(Nanoseconds), units / 10000.0});
    // A step too short for the clock has no rate.
    if (units > 0)
        text += Format(QStringLiteral("\rRate: %.1n/S"), {10000000.0 / units});
    qCDebug(lcBitmapEditorAction).noquote() << text;
}

// ---- TBitmapEditorActionSettings ----

TBitmapEditorActionSettings::TBitmapEditorActionSettings(TCustomBitmapEditorAction* AOwner) : FOwner(AOwner) {}

QObject* TBitmapEditorActionSettings::GetSettingsObject()
{
    return FOwner;
}

// ---- TBitmapEditorActionFactory ----

TBitmapEditorActionFactory::TBitmapEditorActionFactory(TBitmapEditorActionClass ActionClass,
                                                       const QString& CategoryID, const QString& ID, int Order,
                                                       int Priority)
    : FActionClass(ActionClass)
{
    // The handle is kept so the destructor can look up and remove this registration.
    FHandle = BitmapEditorActionService()->RegisterExtension(this, CategoryID, ID, Order, Priority);
}

TBitmapEditorActionFactory::TBitmapEditorActionFactory(const QString& ParentID, TBitmapEditorActionClass ActionClass,
                                                       const QString& CategoryID, const QString& ID, int Order,
                                                       int Priority)
    : TBitmapEditorActionFactory(ActionClass, CategoryID, ID, Order, Priority)
{
    // The delegated constructor has already registered ID, so the parent link is made to an
    // existing entry.
    BitmapEditorActionService()->SetParent(ID, ParentID, 0);
}

TBitmapEditorActionFactory::~TBitmapEditorActionFactory()
{
    // A registry released first (or released and made again) no longer holds this factory.
    TBitmapEditorActionService* service = TBitmapEditorActionService::Assigned();
    if (!service)
        return;
    // The entry is removed only if the handle still maps to this factory, so another registration
    // is never dropped.
    const TExtensionEntry* entry = service->Database().EntryOf(FHandle);
    if (entry && entry->Factory() == this)
        service->UnregisterExtension(FHandle);
}

std::shared_ptr<IBitmapEditorExtension> TBitmapEditorActionFactory::CreateExtension(IBitmapEditor* BitmapEditor)
{
    // Each call creates a new action of the stored class, bound to the given editor.
    return FActionClass->Create(BitmapEditor);
}

// ---- TBitmapEditorActionService ----

std::shared_ptr<IBitmapEditorAction> TBitmapEditorActionService::CreateAction(IBitmapEditor* BitmapEditor,
                                                                              const QString& ID)
{
    return CreateTyped(BitmapEditor, ID);
}

IBitmapEditorActionService* BitmapEditorActionService()
{
    return TBitmapEditorActionService::Instance();
}

void koBitmapEditorAction_Initialize()
{
    IBitmapEditorActionService* service = BitmapEditorActionService();
    // Category orders rise in steps of 16, from file at 0 to filter at 80.
    service->RegisterCategory(QStringLiteral("file"), 0);
    service->RegisterCategory(QStringLiteral("view"), 16);
    service->RegisterCategory(QStringLiteral("edit"), 32);
    service->RegisterCategory(QStringLiteral("select"), 48);
    service->RegisterCategory(QStringLiteral("clipboard"), 64);
    service->RegisterCategory(QStringLiteral("filter"), 80);
}

void koBitmapEditorAction_Finalize()
{
    // Factories destroyed after this find no service and skip unregistering.
    TBitmapEditorActionService::ReleaseInstance();
}

// Compiled here rather than with every other moc file, whose names clash with the editor faces' enumerations.
#include "moc_koBitmapEditorAction.cpp"
