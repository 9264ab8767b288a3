/*
 * Tests the bitmap editor tool framework: the registry that creates tools by ID through factories,
 * the base tool's defaults and helpers, tool options and how they are saved and loaded, and the
 * options panel's notifications. Small test tools stand in for real ones. TTestPencil makes
 * options and records settings notifications, TBareTool has no options, and TNotATool is an
 * extension that is not a tool. TPanelListener writes every panel notification into a shared log.
 * Each test ends by finalizing the tool registry, and the store fixture also points the registry
 * file at a temporary directory.
 */
#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorGlyphs.h"
#include "bitmapeditor/koBitmapEditorTool.h"

#include "platform/Exceptions.h"
#include "platform/PublishedProperties.h"
#include "platform/RegistryStore.h"
#include "shell/koConfigurationService.h"
#include "shell/koCursorService.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace tool_test {

// The options of the small test pencil.
class TPencilOptions : public TBitmapEditorToolOptions {
    Q_OBJECT
    Q_PROPERTY(int Width MEMBER Width)
    Q_PROPERTY(bool AntiAlias MEMBER AntiAlias)
    Q_CLASSINFO("default:Width", "3")
    Q_CLASSINFO("default:AntiAlias", "true")

public:
    // These start away from the declared defaults of 3 and true, so a later read of 3 and true
    // shows that the options were reset to their declared defaults.
    int Width = 0;
    bool AntiAlias = false;
};

// A minimal pencil: persisted options under "Pen", and a record of what it is told.
class TTestPencil : public TCustomBitmapEditorTool {
    // The tests rely on this for ClassInfo(), which the factories take, and for ClassType(), whose
    // class name is checked as "TTestPencil".
    BITMAP_EDITOR_TOOL_CLASS(TTestPencil, TCustomBitmapEditorTool)
public:
    using TCustomBitmapEditorTool::TCustomBitmapEditorTool;
    QString GetCaption() override { return QStringLiteral("Pencil"); }
    // Counts its calls, so a test can show that the base makes options only once per tool. "Pen"
    // becomes the settings key and also the registry section under Bitmap.
    void CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options) override
    {
        ++OptionsCreated;
        Name = QStringLiteral("Pen");
        Options = std::make_shared<TPencilOptions>();
    }
    // Keeps each notification kind in order: snkSubscribed when the options are made, then
    // snkChanged for each SetValue.
    void SettingsNotification(ISettings*, TSettingsNotificationKind Kind) override { SettingsKinds.push_back(Kind); }

    int OptionsCreated = 0;
    std::vector<int> SettingsKinds;
};

// A tool without options that counts how often it is asked for them.
class TBareTool : public TCustomBitmapEditorTool {
    BITMAP_EDITOR_TOOL_CLASS(TBareTool, TCustomBitmapEditorTool)
public:
    using TCustomBitmapEditorTool::TCustomBitmapEditorTool;
    // The base leaves Options empty. Counting the calls shows that an empty result is not cached,
    // so every GetSettings asks again.
    void CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options) override
    {
        ++OptionsAsked;
        TCustomBitmapEditorTool::CreateOptions(Name, Options);
    }
    int OptionsAsked = 0;
};

// An extension registered with the tool registry that is no tool.
class TNotATool : public IBitmapEditorExtension, public IBitmapEditorExtensionFactory {
public:
    bool GetAvailable() override { return true; }
    bool GetEnabled() override { return true; }
    QString GetCaption() override { return {}; }
    QString GetHint() override { return {}; }
    TShortCut GetShortCut() override { return TShortCut(0); }
    TGlyphHandle GetGlyph(TGlyphSize, TGlyphState) override { return -1; }
    void Shutdown() override {}
    void Reserved() override {}
    // Returns an object that is not a TCustomBitmapEditorTool, so CreateTool's cast throws
    // EInvalidCast while CreateExtension succeeds.
    std::shared_ptr<IBitmapEditorExtension> CreateExtension(IBitmapEditor*) override
    {
        return std::make_shared<TNotATool>();
    }
};

// Lists the registered IDs in the registry's enumeration order, which the priority test compares
// against.
QStringList IDs(const std::shared_ptr<IBitmapEditorExtensions>& Extensions)
{
    QStringList result;
    const auto e = Extensions->GetEnumerator();
    while (e->MoveNext())
        result << e->GetCurrent();
    return result;
}

class ToolFramework : public ::testing::Test {
protected:
    // Finalizing after every test gives the next test a fresh registry, so no factory or handle
    // leaks between tests.
    void TearDown() override { koBitmapEditorTool_Finalize(); }
};

// ---- factory and registry ----

TEST_F(ToolFramework, TheFactoryPriorityIsTheEntrysOrderAndEveryToolHasPriorityZero)
{
    TBitmapEditorToolFactory line(TBareTool::ClassInfo(), QStringLiteral("line"), QStringLiteral("pen"), 0);
    TBitmapEditorToolFactory brush(TBareTool::ClassInfo(), QStringLiteral("brush"), QStringLiteral("pen"), 0);
    // The fourth argument becomes the entry's Order. At -255, pen comes before line and brush,
    // which share order 0 and are listed brush then line.
    TBitmapEditorToolFactory pen(TTestPencil::ClassInfo(), QStringLiteral("pen"), QStringLiteral("pen"), -255);
    const TExtensionEntry* entry = TBitmapEditorToolService::Instance()->Database().EntryOf(pen.Handle());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->Order(), -255);
    EXPECT_EQ(entry->Priority(), 0);
    EXPECT_EQ(IDs(BitmapEditorToolService()->GetExtensions()), (QStringList{"pen", "brush", "line"}));
}

TEST_F(ToolFramework, EveryCreateToolGivesANewToolOfTheRegisteredClassBoundToTheEditor)
{
    TBitmapEditorToolFactory pen(TTestPencil::ClassInfo(), QStringLiteral("pen"), QStringLiteral("pen"), 0);
    TBitmapEditor editor;
    // The ID lookup ignores case: "PEN" finds "pen", and each call builds a separate tool.
    const auto one = BitmapEditorToolService()->CreateTool(&editor, QStringLiteral("PEN"));
    const auto two = BitmapEditorToolService()->CreateTool(&editor, QStringLiteral("pen"));
    ASSERT_TRUE(one && two);
    EXPECT_NE(one, two);
    auto* pencil = dynamic_cast<TTestPencil*>(one.get());
    ASSERT_TRUE(pencil);
    EXPECT_EQ(pencil->BitmapEditor(), &editor);
    EXPECT_EQ(pencil->ClassType()->ClassName(), QStringLiteral("TTestPencil"));
    // An ID that was never registered yields an empty pointer rather than an exception.
    EXPECT_FALSE(BitmapEditorToolService()->CreateTool(&editor, QStringLiteral("brush")));
}

TEST_F(ToolFramework, AnExtensionThatIsNoToolFailsTheCast)
{
    TNotATool stranger;
    // Registered straight on the service rather than through a tool factory, so only the cast
    // inside CreateTool can reject it.
    BitmapEditorToolService()->RegisterExtension(&stranger, QString(), QStringLiteral("odd"), 0, 0);
    EXPECT_THROW(BitmapEditorToolService()->CreateTool(nullptr, QStringLiteral("odd")), EInvalidCast);
    // The plain extension face still creates it.
    EXPECT_TRUE(BitmapEditorToolService()->CreateExtension(nullptr, QStringLiteral("odd")));
}

TEST_F(ToolFramework, AFactoryLeavesTheRegistryWhenItGoesEvenAfterTheRegistryWentFirst)
{
    {
        TBitmapEditorToolFactory pen(TTestPencil::ClassInfo(), QStringLiteral("pen"), QStringLiteral("pen"), 0);
        EXPECT_TRUE(BitmapEditorToolService()->GetExtensions()->Contains(QStringLiteral("pen")));
    }
    EXPECT_FALSE(BitmapEditorToolService()->GetExtensions()->Contains(QStringLiteral("pen")));

    // The first finalize drops the current registry. The factory made next registers with a new
    // one, and the second finalize drops that one too while the factory still lives.
    koBitmapEditorTool_Finalize();
    auto early = std::make_unique<TBitmapEditorToolFactory>(TTestPencil::ClassInfo(), QStringLiteral("pen"),
                                                             QStringLiteral("pen"), 0);
    koBitmapEditorTool_Finalize();
    // A new registry whose first registration carries the same handle number as the old one's.
    TBitmapEditorToolFactory other(TBareTool::ClassInfo(), QStringLiteral("other"), QString(), 0);
    // The third registry hands out the same handle number, so only the registry identity can tell
    // the two registrations apart.
    EXPECT_EQ(other.Handle(), early->Handle());
    // Destroying the older factory must not unregister "other", even though the handle numbers
    // match, and it must not throw.
    EXPECT_NO_THROW(early.reset());
    EXPECT_TRUE(BitmapEditorToolService()->GetExtensions()->Contains(QStringLiteral("other")));
}

// ---- base defaults ----

TEST_F(ToolFramework, TheBaseAnswers)
{
    TBitmapEditor editor;
    TTestPencil pencil(&editor);
    EXPECT_TRUE(pencil.GetAvailable());
    EXPECT_TRUE(pencil.GetEnabled());
    EXPECT_EQ(pencil.GetHint(), QStringLiteral("Pencil")); // the caption
    EXPECT_EQ(pencil.GetShortCut(), TShortCut(0));
    EXPECT_FALSE(pencil.GetSnapToGrid());
    // The base defaults to auto float on, snap to grid off and no options panel.
    EXPECT_TRUE(pencil.GetAutoFloat());
    EXPECT_FALSE(pencil.CreateOptionsPanel());
    bool cont = false;
    pencil.Activate(cont);
    EXPECT_FALSE(cont); // the base leaves the answer alone
    TCursor cursor = crDefault;
    // GetCursor reports success and gives the cursor registered as "tool_default", with crArrow as
    // that lookup's fallback.
    EXPECT_TRUE(pencil.GetCursor(cursor));
    EXPECT_EQ(cursor, CursorService()->GetCursor(QStringLiteral("tool_default"), crArrow));
    EXPECT_GT(cursor, 0);
    // The program carries the cursor, so the screen table holds it rather than the cross fallback.
    ASSERT_TRUE(ScreenCursors().Handle(cursor));
    EXPECT_EQ(ScreenCursors().Handle(cursor)->Frames.front().hotSpot(), QPoint(15, 15));
}

TEST_F(ToolFramework, TheBaseGlyphIsTheDefaultToolPictureWhateverIsAsked)
{
    TTestPencil pencil(nullptr);
    // Asked for large and hot, but the base returns the handle of the "default" glyph at medium
    // and normal, and the same handle for any other size and state.
    const TGlyphHandle handle = pencil.GetGlyph(gsLarge, gsHot);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(BitmapEditorGlyphService()->FindGlyph(QStringLiteral("default"), gsMedium, gsNormal), handle);
    EXPECT_EQ(pencil.GetGlyph(gsSmall, gsDisabled), handle);
    QImage glyph;
    ASSERT_TRUE(BitmapEditorGlyphService()->GetGlyph(handle, gsMedium, glyph, gsNormal));
    // The default glyph at medium size is 22 by 22 pixels.
    EXPECT_EQ(glyph.size(), QSize(22, 22));
    // The fixture finalizes only the tool registry, so the glyph service this test started is
    // finalized here.
    koBitmapEditorGlyphs_Finalize();
}

TEST_F(ToolFramework, AnOperationMakesTheToolActiveAndTheBufferOutlivesIt)
{
    TTestPencil pencil(nullptr);
    TBitmap32 layer(4, 4);
    bool cont = false;
    // BeginOperation sets the continue flag and marks the tool active until EndOperation.
    pencil.BeginOperation(cont);
    EXPECT_TRUE(cont);
    EXPECT_TRUE(pencil.Active());
    TToolActionResult state = tarContinue;
    pencil.BeginAction(&layer, {ssLeft}, QPoint(1, 1), state);
    pencil.ContinueAction({ssLeft}, QPoint(2, 2), state);
    // Set to tarDone before EndAction to show that the base leaves the result as the caller set
    // it.
    state = tarDone;
    pencil.EndAction({}, QPoint(2, 2), state);
    EXPECT_EQ(state, tarDone);
    pencil.EndOperation();
    EXPECT_FALSE(pencil.Active());
    // The layer passed to BeginAction stays as the buffer after the operation ends.
    EXPECT_EQ(pencil.Buffer(), &layer);
}

TEST_F(ToolFramework, TheRightButtonDrawsWithTheSecondaryColourAndInvertSwapsThem)
{
    TBitmapEditor editor;
    editor.SetColorPrimary(0xFF112233);
    editor.SetColorSecondary(0xFF445566);
    TTestPencil pencil(&editor);
    struct Row {
        TShiftState Shift;
        bool Invert;
        TColor32 Expected;
    };
    // The right button picks the secondary colour and Invert swaps the choice. So right with
    // invert gives primary 0xFF112233, and left with invert gives secondary 0xFF445566. Shift has
    // no effect, and no button counts as left.
    for (const Row& row : {Row{{ssLeft}, false, 0xFF112233u}, Row{{ssRight}, false, 0xFF445566u},
                           Row{{ssRight}, true, 0xFF112233u}, Row{{ssLeft}, true, 0xFF445566u},
                           Row{{ssRight, ssShift}, false, 0xFF445566u}, Row{{}, false, 0xFF112233u}})
        EXPECT_EQ(pencil.ActiveColor(row.Shift, row.Invert), row.Expected)
            << "right " << row.Shift.Contains(ssRight) << " invert " << row.Invert;
}

TEST_F(ToolFramework, ConstrainPointSquaresTheDrag)
{
    struct Row {
        QPoint Origin, Pos, Expected;
    };
    // The larger of |dx| and |dy| wins, and the other coordinate is moved to the origin plus that
    // length with its own sign. For example, (10,10) to (8,20) gives dx -2 and dy 10, so x becomes
    // 10 - 10 = 0.
    const std::vector<Row> rows{
        {{10, 10}, {15, 12}, {15, 15}},
        {{10, 10}, {8, 20}, {0, 20}},
        {{10, 10}, {13, 7}, {13, 7}},    // equal distances stay
        {{10, 10}, {10, 14}, {14, 14}},  // dx = 0 counts as positive
        {{10, 10}, {4, 10}, {4, 16}},    // so does dy = 0
        {{10, 10}, {10, 10}, {10, 10}},
        {{-5, -5}, {-9, -6}, {-9, -9}},
    };
    for (const Row& row : rows) {
        QPoint pos = row.Pos;
        TCustomBitmapEditorTool::ConstrainPoint(row.Origin, pos);
        EXPECT_EQ(pos, row.Expected) << row.Pos.x() << "," << row.Pos.y();
    }
    // Across the whole range the result is clamped, not wrapped round.
    QPoint far(INT_MAX, INT_MIN + 1);
    // dx and dy are both 2^32 - 2 in size, so this counts as equal distances and the point stays.
    TCustomBitmapEditorTool::ConstrainPoint(QPoint(INT_MIN + 1, INT_MAX), far);
    EXPECT_EQ(far, QPoint(INT_MAX, INT_MIN + 1));
    QPoint wide(INT_MAX, 0);
    // dx is INT_MAX + 10 and dy = 0 counts as positive, so y would be 0 + INT_MAX + 10. It is
    // clamped to INT_MAX.
    TCustomBitmapEditorTool::ConstrainPoint(QPoint(-10, 0), wide);
    EXPECT_EQ(wide, QPoint(INT_MAX, INT_MAX));
}

// ---- options ----

TEST_F(ToolFramework, AToolWithoutOptionsIsAskedAgainEveryTime)
{
    TBareTool tool(nullptr);
    // A non-null value that is only compared, to show that a failed GetSettings clears the
    // pointer. The "stale" key shows the same for the key.
    ISettings* settings = reinterpret_cast<ISettings*>(&tool);
    QString key = QStringLiteral("stale");
    EXPECT_FALSE(tool.GetSettings(settings, key));
    EXPECT_EQ(settings, nullptr);
    EXPECT_TRUE(key.isEmpty());
    EXPECT_FALSE(tool.GetSettings(settings, key));
    // Both calls reached CreateOptions, because an absent result is not remembered.
    EXPECT_EQ(tool.OptionsAsked, 2);
    // Without options there is no value interface either.
    EXPECT_EQ(tool.OptionValues(), nullptr);
}

TEST_F(ToolFramework, OptionsAreMadeOnceResetToTheirDefaultsAndFollowed)
{
    TTestPencil pencil(nullptr);
    ISettings* first = nullptr;
    QString key;
    ASSERT_TRUE(pencil.GetSettings(first, key));
    EXPECT_EQ(key, QStringLiteral("Pen"));
    ISettings* again = nullptr;
    QString keyAgain;
    ASSERT_TRUE(pencil.GetSettings(again, keyAgain));
    EXPECT_EQ(again, first);
    EXPECT_EQ(keyAgain, QStringLiteral("Pen"));
    // Options() returns the same cached object that GetSettings gave out.
    EXPECT_EQ(pencil.Options(), first);
    EXPECT_EQ(pencil.OptionsCreated, 1);

    // Reset to the declared defaults, not the constructor's values.
    ISettingValues* values = pencil.OptionValues();
    ASSERT_TRUE(values);
    // Property lookup ignores case: "width" finds Width.
    EXPECT_EQ(values->GetValue(QStringLiteral("width")).toInt(), 3);
    EXPECT_TRUE(values->GetValue(QStringLiteral("AntiAlias")).toBool());

    // Subscription is reported once, when the options are made. After that, each change is
    // reported through the same notification.
    EXPECT_EQ(pencil.SettingsKinds, std::vector<int>{snkSubscribed});
    values->SetValue(QStringLiteral("Width"), 8);
    EXPECT_EQ(pencil.SettingsKinds, (std::vector<int>{snkSubscribed, snkChanged}));
}

class ToolOptionsStore : public ToolFramework {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FFile = FDir.filePath(QStringLiteral("registry.json"));
        // Points the registry store at a file in the temporary directory. The previous file name
        // is kept so TearDown can restore it.
        FPreviousFile = SetRegistryFileName(FFile);
        PublishedProperties_Initialize();
        koConfigurationService_Initialize();
        // Settings for key "Pen" are written under this root, in the Bitmap\Pen section.
        SetConfigurationServiceRoot({}, QStringLiteral("\\Software\\Kestovar\\Atelier\\"));
    }
    void TearDown() override
    {
        // The extension settings are finalized before the configuration service they rely on. The
        // tool registry is finalized last, in the base class.
        koBitmapEditorExtension_Finalize();
        koConfigurationService_Finalize();
        SetRegistryFileName(FPreviousFile);
        ToolFramework::TearDown();
    }

    QTemporaryDir FDir;
    QString FFile;
    QString FPreviousFile;
};

TEST_F(ToolOptionsStore, OptionsSavedByOneRunAreReadByTheNext)
{
    TBitmapEditorToolFactory factory(TTestPencil::ClassInfo(), QStringLiteral("pen"), QStringLiteral("pen"), 0);
    {
        const auto tool = BitmapEditorToolService()->CreateTool(nullptr, QStringLiteral("pen"));
        auto* provider = dynamic_cast<ISettingsProvider*>(tool.get());
        ASSERT_TRUE(provider);
        ISettings* settings = nullptr;
        QString key;
        ASSERT_TRUE(provider->GetSettings(settings, key));
        // With nothing stored yet, loading leaves the defaults, which are then overwritten before
        // saving.
        BitmapEditorExtensionSettings()->LoadSettings(key, settings); // nothing stored yet
        dynamic_cast<ISettingValues*>(settings)->SetValue(QStringLiteral("Width"), 12);
        dynamic_cast<ISettingValues*>(settings)->SetValue(QStringLiteral("AntiAlias"), false);
        BitmapEditorExtensionSettings()->SaveSettings(key, settings);
    }
    // The store keeps the saved value as text, so Width reads back as "12".
    EXPECT_EQ(TRegistryStore(FFile).ReadString(QStringLiteral("\\Software\\Kestovar\\Atelier\\Bitmap\\Pen"),
                                               QStringLiteral("Width")),
              QStringLiteral("12"));

    // A restart: the cached section and every service go, the store is read from the file again.
    koBitmapEditorExtension_Finalize();
    koConfigurationService_Finalize();
    koConfigurationService_Initialize();
    SetConfigurationServiceRoot({}, QStringLiteral("\\Software\\Kestovar\\Atelier\\"));

    const auto tool = BitmapEditorToolService()->CreateTool(nullptr, QStringLiteral("pen"));
    auto* pencil = dynamic_cast<TTestPencil*>(tool.get());
    ASSERT_TRUE(pencil);
    ISettings* settings = nullptr;
    QString key;
    ASSERT_TRUE(pencil->GetSettings(settings, key));
    EXPECT_EQ(pencil->OptionValues()->GetValue(QStringLiteral("Width")).toInt(), 3); // defaults until loaded
    BitmapEditorExtensionSettings()->LoadSettings(key, settings);
    EXPECT_EQ(pencil->OptionValues()->GetValue(QStringLiteral("Width")).toInt(), 12);
    EXPECT_FALSE(pencil->OptionValues()->GetValue(QStringLiteral("AntiAlias")).toBool());
}

// ---- options panel ----

// Records (subscriber, kind) in one shared log.
class TPanelListener : public IBitmapEditorToolOptionsPanelNotification {
public:
    TPanelListener(QString AName, QStringList* ALog) : Name(std::move(AName)), Log(ALog) {}
    void ToolOptionsPanelNotification(IBitmapEditorToolOptionsPanel* Panel, uint8_t Kind) override
    {
        // Each entry reads "name:kind". The tests show kind 0 for subscribed, 1 for unsubscribed
        // and 2 for changed.
        Log->append(Name + u':' + QString::number(Kind));
        LastPanel = Panel;
        if (OnNotify)
            OnNotify(Panel, Kind);
    }
    QString Name;
    QStringList* Log;
    IBitmapEditorToolOptionsPanel* LastPanel = nullptr;
    std::function<void(IBitmapEditorToolOptionsPanel*, uint8_t)> OnNotify;
};

// A selection-like tool that follows its panel.
class TFollowingTool : public TCustomBitmapEditorTool, public TPanelListener {
    BITMAP_EDITOR_TOOL_CLASS(TFollowingTool, TCustomBitmapEditorTool)
public:
    // Because it is both a tool and a listener, a panel built for it subscribes it right away.
    explicit TFollowingTool(IBitmapEditor* Editor, QStringList* Log = nullptr)
        : TCustomBitmapEditorTool(Editor), TPanelListener(QStringLiteral("tool"), Log)
    {
    }
};

TEST_F(ToolFramework, APanelNeedsATool)
{
    try {
        // A null tool trips the panel's assertion, which carries the message "Assertion failure".
        TFrameBitmapEditorToolOptions panel(nullptr);
        ADD_FAILURE() << "a panel without tool";
    } catch (const EAssertionFailed& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Assertion failure"));
    }
}

TEST_F(ToolFramework, APanelTellsItsSubscribersFromTheLastToTheFirst)
{
    QStringList log;
    TFollowingTool tool(nullptr, &log);
    TPanelListener frame(QStringLiteral("frame"), &log);
    auto panel = std::make_unique<TFrameBitmapEditorToolOptions>(&tool);
    EXPECT_EQ(panel->Tool(), &tool);
    EXPECT_EQ(panel->GetControl(), panel.get());
    // The panel is its own control and starts with no parent widget.
    EXPECT_EQ(panel->GetControl()->parentWidget(), nullptr);
    EXPECT_EQ(log, QStringList{"tool:0"}); // the following tool is subscribed at once
    EXPECT_EQ(tool.LastPanel, panel.get());
    panel->Subscribe(&frame);
    panel->Change();
    // Subscribing frame logs "frame:0". Change then tells the latest subscriber first: frame, then
    // tool.
    EXPECT_EQ(log, (QStringList{"tool:0", "frame:0", "frame:2", "tool:2"}));
    log.clear();
    panel.reset();
    // Destroying the panel tells every remaining subscriber of its unsubscription, in the same
    // last-to-first order.
    EXPECT_EQ(log, (QStringList{"frame:1", "tool:1"}));
}

TEST_F(ToolFramework, ChangesInsideAnUpdateAreToldOnceAtTheEnd)
{
    QStringList log;
    TBareTool tool(nullptr);
    TFrameBitmapEditorToolOptions panel(&tool);
    TPanelListener frame(QStringLiteral("frame"), &log);
    panel.Subscribe(&frame);
    log.clear();
    panel.BeginUpdate();
    panel.Change();
    panel.BeginUpdate();
    panel.Change();
    // Updates nest. The inner EndUpdate tells nothing, and only the outermost one reports the held
    // change, once.
    panel.EndUpdate();
    EXPECT_TRUE(log.isEmpty());
    panel.EndUpdate();
    EXPECT_EQ(log, QStringList{"frame:2"});
    // An update without change tells nothing.
    panel.BeginUpdate();
    panel.EndUpdate();
    EXPECT_EQ(log, QStringList{"frame:2"});
    // An EndUpdate without a matching BeginUpdate throws EAssertionFailed.
    EXPECT_THROW(panel.EndUpdate(), EAssertionFailed);
    // Frame is declared after the panel and is destroyed first, so it leaves here before the
    // panel's destructor can notify it.
    panel.Unsubscribe(&frame);
}

TEST_F(ToolFramework, OnlyASubscriberIsToldItsUnsubscription)
{
    QStringList log;
    TBareTool tool(nullptr);
    auto panel = std::make_unique<TFrameBitmapEditorToolOptions>(&tool);
    TPanelListener stranger(QStringLiteral("stranger"), &log);
    TPanelListener frame(QStringLiteral("frame"), &log);
    // Unsubscribing a listener that never subscribed sends it nothing.
    panel->Unsubscribe(&stranger);
    EXPECT_TRUE(log.isEmpty());
    panel->Subscribe(&frame);
    panel->Unsubscribe(&frame);
    // The unsubscribed frame is not told of this change, nor of the panel's destruction.
    panel->Change();
    panel.reset();
    EXPECT_EQ(log, (QStringList{"frame:0", "frame:1"}));
}

TEST_F(ToolFramework, ASubscriberMayLeaveWhileItIsTold)
{
    QStringList log;
    TBareTool tool(nullptr);
    TFrameBitmapEditorToolOptions panel(&tool);
    TPanelListener first(QStringLiteral("first"), &log);
    TPanelListener second(QStringLiteral("second"), &log);
    TPanelListener third(QStringLiteral("third"), &log);
    panel.Subscribe(&first);
    panel.Subscribe(&second);
    panel.Subscribe(&third);
    // While it is told of the change, third removes itself and second from the panel.
    third.OnNotify = [&](IBitmapEditorToolOptionsPanel* Panel, uint8_t Kind) {
        if (Kind == tonChanged) {
            Panel->Unsubscribe(&third);
            Panel->Unsubscribe(&second);
        }
    };
    log.clear();
    panel.Change();
    // Third gets its change and then its unsubscription. Second is told only of leaving and never
    // of the change, and first is still reached.
    EXPECT_EQ(log, (QStringList{"third:2", "third:1", "second:1", "first:2"}));
    // First is unsubscribed by hand because it is destroyed before the panel, which would
    // otherwise notify it during destruction.
    panel.Unsubscribe(&first);
}

} // namespace tool_test

#include "koBitmapEditorToolTest.moc"
