/*
 * Gives the tool framework its default behaviour. A tool answers with neutral defaults, builds its
 * options on the first request, resets them to their defaults and subscribes to them, then
 * unsubscribes when it is destroyed. Tool options clamp numeric values to ranges declared as class
 * info. A factory registers its tool class on construction and unregisters on destruction only if
 * the registry still maps its handle to itself. The options panel counts nested updates so a batch
 * of changes is told once, and notifies its subscribers from last to first.
 */
#include "koBitmapEditorTool.h"

#include "platform/Exceptions.h"

#include <QSizePolicy>

#include <QMetaClassInfo>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// ---- TCustomBitmapEditorTool ----

TCustomBitmapEditorTool::TCustomBitmapEditorTool(IBitmapEditor* ABitmapEditor) : FBitmapEditor(ABitmapEditor) {}

TCustomBitmapEditorTool::~TCustomBitmapEditorTool()
{
    // GetSettings subscribed this tool, so it leaves the options before releasing its share of
    // them.
    if (FSettings)
        FSettings->Unsubscribe(this);
    FSettings.reset();
    FBitmapEditor = nullptr;
}

ISettingValues* TCustomBitmapEditorTool::OptionValues()
{
    // Null when the tool has no options or its options object does not implement ISettingValues.
    return dynamic_cast<ISettingValues*>(GetOptions());
}

ISettings* TCustomBitmapEditorTool::GetOptions()
{
    // The key is not needed here; GetSettings creates the options on the first call.
    ISettings* settings = nullptr;
    QString key;
    GetSettings(settings, key);
    return settings;
}

void TCustomBitmapEditorTool::CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options)
{
    // With no options, FSettings stays null, so GetSettings calls this again on every request.
    Name.clear();
    Options.reset();
}

bool TCustomBitmapEditorTool::GetSettings(ISettings*& Settings, QString& Key)
{
    Settings = nullptr;
    Key.clear();
    // Options are made once; only a tool whose CreateOptions gives none reaches this branch again.
    if (!FSettings) {
        FSettingsKey.clear();
        std::shared_ptr<ISettings> options;
        CreateOptions(FSettingsKey, options);
        FSettings = std::move(options);
        if (FSettings) {
            // Reset before subscribing, so this tool is not notified of the defaults being
            // applied.
            FSettings->ResetDefaults();
            FSettings->Subscribe(this);
        }
    }
    Settings = FSettings.get();
    Key = FSettingsKey;
    return Settings != nullptr;
}

QVariant TBitmapEditorToolOptions::GetValue(const QString& Name)
{
    const QVariant value = TBitmapEditorExtensionOptions::GetValue(Name);
    const QMetaObject* meta = GetSettingsObject()->metaObject();
    const QString key = QStringLiteral("range:") + Name;
    // Searches from the last class info to the first, so a derived class's declaration wins over
    // an inherited one; names match case-insensitively.
    for (int i = meta->classInfoCount() - 1; i >= 0; --i) {
        const QMetaClassInfo info = meta->classInfo(i);
        if (key.compare(QString::fromLatin1(info.name()), Qt::CaseInsensitive) != 0) continue;
        const QStringList bounds = QString::fromLatin1(info.value()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A range without exactly two bounds leaves the stored value as it is.
        if (bounds.size() != 2) return value;
        // A bound that does not parse reads as 0.
        const double low = bounds[0].toDouble(), high = bounds[1].toDouble();
        double number = value.toDouble();
        // Not a number counts as the lowest value.
        number = std::isnan(number) ? low : std::clamp(number, low, high);
        // Converts back to the stored type; for example, with range "1 100" an Int stored as 250
        // comes back as 100 and NaN as 1, while any non-numeric type is returned unchanged.
        switch (value.typeId()) {
        case QMetaType::Int: return QVariant(int(number));
        case QMetaType::Float: return QVariant(float(number));
        case QMetaType::Double: return QVariant(number);
        default: return value;
        }
    }
    return value;
}

void TCustomBitmapEditorTool::SettingsNotification(ISettings*, TSettingsNotificationKind) {}

void TCustomBitmapEditorTool::BeginOperation(bool& Continue)
{
    Continue = true;
    FActive = true;
}

void TCustomBitmapEditorTool::EndOperation()
{
    FActive = false;
}

void TCustomBitmapEditorTool::BeginAction(TBitmap32* Buffer, TShiftState, const QPoint&, TToolActionResult&)
{
    FBuffer = Buffer;
}

bool TCustomBitmapEditorTool::GetCursor(TCursor& Cursor)
{
    Cursor = CursorService()->GetCursor(QStringLiteral("TOOL_DEFAULT"), crDefault);
    return true;
}

TColor32 TCustomBitmapEditorTool::ActiveColor(TShiftState Shift, bool Invert)
{
    ATELIER_ASSERT(FBitmapEditor != nullptr);
    // Left without Invert compares false with false and gives primary; right without Invert gives
    // secondary; Invert swaps both cases.
    if (Shift.Contains(ssRight) == Invert)
        return FBitmapEditor->GetColorPrimary();
    return FBitmapEditor->GetColorSecondary();
}

void TCustomBitmapEditorTool::ConstrainPoint(const QPoint& Origin, QPoint& Pos)
{
    // In 64 bits: a drag across the whole Integer range must not overflow.
    const int64_t dx = int64_t(Pos.x()) - Origin.x();
    const int64_t dy = int64_t(Pos.y()) - Origin.y();
    const int64_t adx = dx < 0 ? -dx : dx;
    const int64_t ady = dy < 0 ? -dy : dy;
    const auto clamp = [](int64_t v) {
        return int(std::min<int64_t>(std::max<int64_t>(v, std::numeric_limits<int>::min()),
                                     std::numeric_limits<int>::max()));
    };
    // With Origin (0,0) and Pos (10,-3), adx is 10 and ady is 3, so y becomes -10 and Pos is
    // (10,-10); equal sides leave Pos unchanged.
    if (ady < adx)
        Pos.setY(clamp(Origin.y() + (dy < 0 ? -adx : adx)));
    else if (adx < ady)
        Pos.setX(clamp(Origin.x() + (dx < 0 ? -ady : ady)));
}

// ---- TBitmapEditorToolFactory ----

TBitmapEditorToolFactory::TBitmapEditorToolFactory(TBitmapEditorToolClass ToolClass, const QString& ID,
                                                   const QString& CategoryID, int Priority)
    : FToolClass(ToolClass)
{
    // The handle is kept so the destructor can check it is still this factory's entry.
    FHandle = BitmapEditorToolService()->RegisterExtension(this, CategoryID, ID, Priority, 0);
}

TBitmapEditorToolFactory::~TBitmapEditorToolFactory()
{
    // A registry released first (or released and made again) no longer holds this factory.
    TBitmapEditorToolService* service = TBitmapEditorToolService::Assigned();
    // With no registry left there is nothing to unregister.
    if (!service)
        return;
    const TExtensionEntry* entry = service->Database().EntryOf(FHandle);
    if (entry && entry->Factory() == this)
        service->UnregisterExtension(FHandle);
}

std::shared_ptr<IBitmapEditorExtension> TBitmapEditorToolFactory::CreateExtension(IBitmapEditor* BitmapEditor)
{
    // Asserts for an abstract tool class.
    return FToolClass->Create(BitmapEditor);
}

// ---- TBitmapEditorToolService ----

std::shared_ptr<IBitmapEditorTool> TBitmapEditorToolService::CreateTool(IBitmapEditor* BitmapEditor, const QString& ID)
{
    return CreateTyped(BitmapEditor, ID);
}

IBitmapEditorToolService* BitmapEditorToolService()
{
    return TBitmapEditorToolService::Instance();
}

void koBitmapEditorTool_Finalize()
{
    // Factories destroyed after this find no registry, or a new one without their entry, and skip
    // unregistering.
    TBitmapEditorToolService::ReleaseInstance();
}

// ---- TFrameBitmapEditorToolOptions ----

TFrameBitmapEditorToolOptions::TFrameBitmapEditorToolOptions(TCustomBitmapEditorTool* ATool)
    : QFrame(nullptr), FTool(ATool)
{
    if (!ATool)
        throw EAssertionFailed(QStringLiteral("Assertion failure"));
    // Such a tool is told tonSubscribed while the panel is still being constructed.
    if (auto* follower = dynamic_cast<IBitmapEditorToolOptionsPanelNotification*>(ATool))
        Subscribe(follower);
    // The frame takes the size its contents ask for.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

TFrameBitmapEditorToolOptions::~TFrameBitmapEditorToolOptions()
{
    // Sent while the list still exists, so every remaining subscriber hears it before the list is
    // freed.
    Notify(tonUnsubscribed);
    FSubscriptions.reset();
}

void TFrameBitmapEditorToolOptions::Show()
{
    show();
}

void TFrameBitmapEditorToolOptions::Hide()
{
    hide();
}

void TFrameBitmapEditorToolOptions::Subscribe(IBitmapEditorToolOptionsPanelNotification* Subscriber)
{
    if (!FSubscriptions)
        FSubscriptions = std::make_unique<TWeakInterfaceList<IBitmapEditorToolOptionsPanelNotification>>();
    FSubscriptions->Add(Subscriber);
    Subscriber->ToolOptionsPanelNotification(this, tonSubscribed);
}

void TFrameBitmapEditorToolOptions::Unsubscribe(IBitmapEditorToolOptionsPanelNotification* Subscriber)
{
    // A subscriber that was never added is not told anything.
    if (!FSubscriptions || !FSubscriptions->Remove(Subscriber))
        return;
    Subscriber->ToolOptionsPanelNotification(this, tonUnsubscribed);
}

void TFrameBitmapEditorToolOptions::BeginUpdate()
{
    ++FUpdateCount;
}

void TFrameBitmapEditorToolOptions::EndUpdate()
{
    // An unpaired call throws rather than letting the count go negative.
    if (FUpdateCount <= 0)
        throw EAssertionFailed(QStringLiteral("Unpaired TFrameBitmapEditorToolOptions.EndUpdate"));
    // Only the outermost EndUpdate reports, and only if a change happened; the flag is cleared
    // before subscribers are told.
    if (--FUpdateCount == 0 && FChanged) {
        FChanged = false;
        Changed();
    }
}

void TFrameBitmapEditorToolOptions::Change()
{
    // Outside an update this notifies at once; inside one it is deferred, so BeginUpdate, Change,
    // Change, EndUpdate yields a single tonChanged.
    BeginUpdate();
    FChanged = true;
    EndUpdate();
}

void TFrameBitmapEditorToolOptions::Changed()
{
    Notify(tonChanged);
}

void TFrameBitmapEditorToolOptions::Notify(uint8_t Kind)
{
    if (!FSubscriptions)
        return;
    // From the last to the first, re-reading the count: a subscriber may leave while it is told.
    for (int i = FSubscriptions->Count() - 1; i >= 0; --i) {
        // If one call removed several subscribers, the index can be past the end and is skipped.
        if (i >= FSubscriptions->Count())
            continue;
        FSubscriptions->Items(i)->ToolOptionsPanelNotification(this, Kind);
    }
}

// Compiled here rather than with every other moc file, whose names clash with the editor faces' enumerations.
#include "moc_koBitmapEditorTool.cpp"
