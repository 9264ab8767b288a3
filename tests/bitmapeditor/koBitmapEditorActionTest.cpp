/*
 * Tests the bitmap editor's action framework: the factory registry with its categories and
 * drop-down items, the settings an action persists through the configuration service, and the
 * apply and preview paths. Three test actions cover the ways of filling the apply pair: in place
 * through DoApply, from a source into a target through DoApplyTo, or neither. Every test starts
 * and finishes the action framework through the ActionFramework fixture. The settings fixture also
 * sends the registry store to a file in a temporary directory and sets the configuration root
 * before the framework starts, then undoes both in reverse order.
 */
#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmapeditor/koBitmapEditorGlyphs.h"

#include "platform/Exceptions.h"
#include "platform/PublishedProperties.h"
#include "platform/RegistryStore.h"
#include "shell/koConfigurationService.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace action_test {

// Toggles the grid: nothing to persist.
class TGridAction : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TGridAction, TCustomBitmapEditorAction)
public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    // A later test checks that GetHint answers this caption when no hint is given.
    QString GetCaption() override { return QStringLiteral("Grid"); }
    void Execute(TBitmap32&) override {}
};

// A filter with a persisted radius that works in place (overrides DoApply) and records its calls.
class TBlurAction : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBlurAction, TCustomBitmapEditorAction)
    Q_PROPERTY(int Radius MEMBER Radius)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    // Apply reaches DoApply because this class overrides it.
    void Execute(TBitmap32& Buffer) override { Apply(Buffer); }
    // Each call records its buffer and the preview flag, so a test can tell whether the work ran
    // on the caller's bitmap or on a copy; pixel (0, 0) is painted as a visible mark.
    void DoApply(TBitmap32& Buffer, bool Preview) override
    {
        Calls.push_back({&Buffer, Preview});
        Buffer.SetPixel(0, 0, 0xFF0000FF);
    }
    struct Call {
        TBitmap32* Buffer;
        bool Preview;
    };
    // Published through Q_PROPERTY, so it is what the settings store saves and loads; an action
    // that loads nothing keeps 4.
    int Radius = 4;
    std::vector<Call> Calls;
};

// Works from a source into a target (overrides DoApplyTo): the target is the source inverted.
class TInvertAction : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TInvertAction, TCustomBitmapEditorAction)
public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    void Execute(TBitmap32& Buffer) override { Apply(Buffer); }
    // Sizes Dest to Source, then XORs each pixel with 0x00FFFFFF, which flips the colour bytes and
    // keeps alpha: 0x80102030 becomes 0x80EFDFCF.
    void DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool) override
    {
        Dest.SetSize(Source.Width(), Source.Height());
        for (int y = 0; y < Source.Height(); ++y)
            for (int x = 0; x < Source.Width(); ++x)
                Dest.SetPixel(x, y, Source.Pixel(x, y) ^ 0x00FFFFFF);
        // Counts the calls, so a test can check the work ran exactly once.
        ++Applied;
    }
    int Applied = 0;
};

// Overrides neither half of the apply pair.
class TLazyAction : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TLazyAction, TCustomBitmapEditorAction)
public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    // Apply here reaches the base DoApply and DoApplyTo, which the tests below expect to throw
    // EAssertionFailed instead of calling each other without end.
    void Execute(TBitmap32& Buffer) override { Apply(Buffer); }
};

// Category IDs in the order the service's enumerator gives them.
QStringList CategoryIDs()
{
    QStringList result;
    const auto e = BitmapEditorActionService()->GetCategories()->GetEnumerator();
    while (e->MoveNext())
        result << e->GetCurrent()->GetCategoryID();
    return result;
}

// Each item's ID, followed by its children in parentheses when it has any, with items joined by
// commas, as in "rotate(rotate.left,rotate.right),flip". The recursive call is qualified because
// the parameter Items hides the function's own name.
QString Items(const std::shared_ptr<IBitmapEditorExtensionItems>& Items)
{
    QStringList parts;
    const auto e = Items->GetEnumerator();
    while (e->MoveNext()) {
        const auto item = e->GetCurrent();
        const QString children = action_test::Items(item->GetItems());
        parts << (children.isEmpty() ? item->GetID() : item->GetID() + u'(' + children + u')');
    }
    return parts.join(u',');
}

class ActionFramework : public ::testing::Test {
protected:
    void SetUp() override { koBitmapEditorAction_Initialize(); }
    void TearDown() override { koBitmapEditorAction_Finalize(); }
};

// ---- registry ----

TEST_F(ActionFramework, TheActionCategoriesComeInTheirOrderAndStrangersAfterThem)
{
    // "layer" is not among the categories the framework lists first, so it must come after them;
    // the factory stays registered while the named object lives.
    TBitmapEditorActionFactory odd(TGridAction::ClassInfo(), QStringLiteral("layer"), QStringLiteral("layer.add"), 0, 0);
    EXPECT_EQ(CategoryIDs(), (QStringList{"file", "view", "edit", "select", "clipboard", "filter", "layer"}));
}

TEST_F(ActionFramework, TheSameIDTwiceCreatesFromTheLowerPriority)
{
    // IDs match without regard to case: "filter.blur", "Filter.Blur" and "FILTER.BLUR" are one ID,
    // and priority 1 wins over 2 although it is registered second.
    TBitmapEditorActionFactory late(TBlurAction::ClassInfo(), QStringLiteral("filter"), QStringLiteral("filter.blur"), 0, 2);
    TBitmapEditorActionFactory early(TInvertAction::ClassInfo(), QStringLiteral("filter"), QStringLiteral("Filter.Blur"), 0, 1);
    const auto action = BitmapEditorActionService()->CreateAction(nullptr, QStringLiteral("FILTER.BLUR"));
    EXPECT_TRUE(dynamic_cast<TInvertAction*>(action.get()));
    // An ID no factory registered gives a null action, not an exception.
    EXPECT_FALSE(BitmapEditorActionService()->CreateAction(nullptr, QStringLiteral("filter.sharpen")));
}

TEST_F(ActionFramework, AnActionWithAParentIsADropDownItemOfIt)
{
    TBitmapEditorActionFactory rotate(TGridAction::ClassInfo(), QStringLiteral("edit"), QStringLiteral("rotate"), 0, 0);
    // This constructor takes the parent's ID first, which makes the action a drop-down item of
    // "rotate" instead of a top-level item.
    TBitmapEditorActionFactory left(QStringLiteral("rotate"), TGridAction::ClassInfo(), QStringLiteral("edit"),
                                    QStringLiteral("rotate.left"), 1, 0);
    TBitmapEditorActionFactory right(QStringLiteral("rotate"), TGridAction::ClassInfo(), QStringLiteral("edit"),
                                     QStringLiteral("rotate.right"), 2, 0);
    TBitmapEditorActionFactory flip(TGridAction::ClassInfo(), QStringLiteral("edit"), QStringLiteral("flip"), 3, 0);
    const auto edit = BitmapEditorActionService()->GetCategories()->FindCategory(QStringLiteral("edit"));
    ASSERT_TRUE(edit);
    EXPECT_EQ(Items(edit->GetItems()), QStringLiteral("rotate(rotate.left,rotate.right),flip"));
}

TEST_F(ActionFramework, EveryCreateActionGivesANewActionBoundToTheEditor)
{
    TBitmapEditorActionFactory grid(TGridAction::ClassInfo(), QStringLiteral("view"), QStringLiteral("view.grid"), 0, 0);
    int editor = 0;
    // CreateAction must keep this pointer as given: the test only compares it with what
    // BitmapEditor() returns.
    auto* fakeEditor = reinterpret_cast<IBitmapEditor*>(&editor);
    const auto one = BitmapEditorActionService()->CreateAction(fakeEditor, QStringLiteral("view.grid"));
    const auto two = BitmapEditorActionService()->CreateAction(fakeEditor, QStringLiteral("view.grid"));
    ASSERT_TRUE(one && two);
    // Two calls with the same ID give two separate objects.
    EXPECT_NE(one, two);
    EXPECT_EQ(static_cast<TGridAction*>(one.get())->BitmapEditor(), fakeEditor);
    EXPECT_EQ(one->GetHint(), QStringLiteral("Grid")); // the caption
}

TEST_F(ActionFramework, AnExtensionThatIsNoActionFailsTheCast)
{
    // A factory whose extension implements only the base interface, not that of an action.
    class TStranger : public IBitmapEditorExtensionFactory {
    public:
        std::shared_ptr<IBitmapEditorExtension> CreateExtension(IBitmapEditor*) override
        {
            struct TPlain : IBitmapEditorExtension {
                bool GetAvailable() override { return true; }
                bool GetEnabled() override { return true; }
                QString GetCaption() override { return {}; }
                QString GetHint() override { return {}; }
                TShortCut GetShortCut() override { return TShortCut(0); }
                TGlyphHandle GetGlyph(TGlyphSize, TGlyphState) override { return -1; }
                void Shutdown() override {}
                void Reserved() override {}
            };
            return std::make_shared<TPlain>();
        }
    } stranger;
    BitmapEditorActionService()->RegisterExtension(&stranger, QStringLiteral("view"), QStringLiteral("plain"), 0, 0);
    try {
        // CreateAction casts the extension to an action and, when the cast fails, throws
        // EInvalidCast with the message checked below; ADD_FAILURE fires only if nothing is
        // thrown.
        BitmapEditorActionService()->CreateAction(nullptr, QStringLiteral("plain"));
        ADD_FAILURE() << "no cast error";
    } catch (const EInvalidCast& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Interface not supported"));
    }
}

TEST_F(ActionFramework, TheBaseGlyphIsTheDefaultActionPicture)
{
    TGridAction action(nullptr);
    // The base class answers the default picture's handle for any size and state, so a lookup of
    // small and normal finds the same handle.
    const TGlyphHandle handle = action.GetGlyph(gsLarge, gsHot);
    ASSERT_NE(handle, -1);
    EXPECT_EQ(BitmapEditorGlyphService()->FindGlyph(QStringLiteral("default"), gsSmall, gsNormal), handle);
    QImage glyph;
    ASSERT_TRUE(BitmapEditorGlyphService()->GetGlyph(handle, gsSmall, glyph, gsNormal));
    EXPECT_EQ(glyph.size(), QSize(16, 16));
    // The glyph service is not part of the fixture, so this test shuts it down itself.
    koBitmapEditorGlyphs_Finalize();
}

// ---- settings ----

TEST_F(ActionFramework, AnActionWithoutPublishedPropertiesHasNoSettings)
{
    TGridAction action(nullptr);
    ISettings* settings = nullptr;
    // Set to a value beforehand to show that a failed GetSettings also empties the key.
    QString key = QStringLiteral("stale");
    EXPECT_FALSE(action.GetSettings(settings, key));
    EXPECT_EQ(settings, nullptr);
    EXPECT_TRUE(key.isEmpty());
    EXPECT_EQ(action.Options(), nullptr);
}

TEST_F(ActionFramework, AnActionsSettingsAreItsOwnPropertiesUnderItsClassName)
{
    TBlurAction action(nullptr);
    ISettings* settings = nullptr;
    QString key;
    ASSERT_TRUE(action.GetSettings(settings, key));
    // The key is "action\\" followed by the class name, and the settings object is the action
    // itself.
    EXPECT_EQ(key, QStringLiteral("action\\TBlurAction"));
    EXPECT_EQ(settings->GetSettingsObject(), &action);
    EXPECT_EQ(action.Options(), settings);
    auto* actionSettings = dynamic_cast<TBitmapEditorActionSettings*>(settings);
    ASSERT_TRUE(actionSettings);
    EXPECT_EQ(actionSettings->Owner(), &action);
}

// The registry file is redirected before the configuration service starts, so every value it
// writes lands in the temporary file.
class ActionSettingsStore : public ActionFramework {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FFile = FDir.filePath(QStringLiteral("registry.json"));
        FPreviousFile = SetRegistryFileName(FFile);
        PublishedProperties_Initialize();
        koConfigurationService_Initialize();
        SetConfigurationServiceRoot({}, QStringLiteral("\\Software\\Kestovar\\Atelier\\"));
        ActionFramework::SetUp();
    }
    void TearDown() override
    {
        ActionFramework::TearDown();
        // Extension settings go down before the configuration service they save through.
        koBitmapEditorExtension_Finalize();
        koConfigurationService_Finalize();
        SetRegistryFileName(FPreviousFile);
    }

    QTemporaryDir FDir;
    QString FFile;
    QString FPreviousFile;
};

TEST_F(ActionSettingsStore, TheHostsLoadRunSaveKeepsTheSettingsAcrossARestart)
{
    TBitmapEditorActionFactory blur(TBlurAction::ClassInfo(), QStringLiteral("filter"), QStringLiteral("filter.blur"), 0, 0);
    TBitmap32 buffer(2, 2);
    // Plays the host's part: create the action, load its settings, run it, change the radius,
    // save; the result is the radius as loaded.
    const auto run = [&](int NewRadius) {
        const auto action = BitmapEditorActionService()->CreateAction(nullptr, QStringLiteral("filter.blur"));
        auto* provider = dynamic_cast<ISettingsProvider*>(action.get());
        ISettings* settings = nullptr;
        QString key;
        EXPECT_TRUE(provider->GetSettings(settings, key));
        BitmapEditorExtensionSettings()->LoadSettings(key, settings);
        const int loaded = static_cast<TBlurAction*>(action.get())->Radius;
        action->Execute(buffer);
        static_cast<TBlurAction*>(action.get())->Radius = NewRadius;
        BitmapEditorExtensionSettings()->SaveSettings(key, settings);
        return loaded;
    };
    // The first run loads the default 4 and saves 9.
    EXPECT_EQ(run(9), 4);
    // The value lands under the configuration root plus "Bitmap\\action\\TBlurAction", stored as
    // text.
    EXPECT_EQ(TRegistryStore(FFile).ReadString(
                  QStringLiteral("\\Software\\Kestovar\\Atelier\\Bitmap\\action\\TBlurAction"), QStringLiteral("Radius")),
              QStringLiteral("9"));
    // A restart: both services go down and the configuration comes back with the same root and
    // file, so the second run loads 9.
    koBitmapEditorExtension_Finalize();
    koConfigurationService_Finalize();
    koConfigurationService_Initialize();
    SetConfigurationServiceRoot({}, QStringLiteral("\\Software\\Kestovar\\Atelier\\"));
    EXPECT_EQ(run(2), 9);
}

// ---- applying ----

TEST_F(ActionFramework, APreviewOntoItselfRunsDoApplyInPlace)
{
    TBlurAction action(nullptr);
    TBitmap32 buffer(3, 3);
    // With source and target the same bitmap, DoApply runs once on it, with Preview true.
    action.PreviewTo(buffer, buffer);
    ASSERT_EQ(action.Calls.size(), 1u);
    EXPECT_EQ(action.Calls[0].Buffer, &buffer);
    EXPECT_TRUE(action.Calls[0].Preview);
    EXPECT_EQ(buffer.Pixel(0, 0), 0xFF0000FFu);
}

TEST_F(ActionFramework, APreviewIntoAnotherBitmapWorksOnACopyAndReportsOneChange)
{
    TBlurAction action(nullptr);
    TBitmap32 source(3, 2);
    source.Clear(0xFF808080);
    TBitmap32 dest(1, 1);
    int changes = 0;
    dest.OnChange = [&](TBitmap32&) { ++changes; };
    // The source is copied into dest, which grows from 1 x 1 to 3 x 2, and DoApply marks only
    // pixel (0, 0) of the copy.
    action.PreviewTo(source, dest);
    ASSERT_EQ(action.Calls.size(), 1u);
    EXPECT_EQ(action.Calls[0].Buffer, &dest);
    EXPECT_TRUE(action.Calls[0].Preview);
    EXPECT_EQ(dest.Width(), 3);
    EXPECT_EQ(dest.Height(), 2);
    EXPECT_EQ(dest.Pixel(0, 0), 0xFF0000FFu);
    EXPECT_EQ(dest.Pixel(2, 1), 0xFF808080u);
    EXPECT_EQ(source.Pixel(0, 0), 0xFF808080u); // the source is left alone
    // The resize and the paint together notify only once.
    EXPECT_EQ(changes, 1);
}

TEST_F(ActionFramework, ApplyOfASourceToTargetActionWritesBackIntoTheBuffer)
{
    TInvertAction action(nullptr);
    TBitmap32 buffer(2, 1);
    buffer.SetPixel(0, 0, 0xFF000000);
    buffer.SetPixel(1, 0, 0x80102030);
    int changes = 0;
    buffer.OnChange = [&](TBitmap32&) { ++changes; };
    // DoApplyTo works into a separate target, and the result is written back into buffer.
    action.Apply(buffer);
    EXPECT_EQ(action.Applied, 1);
    EXPECT_EQ(buffer.Pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(buffer.Pixel(1, 0), 0x80EFDFCFu);
    // One notification for the whole apply.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(buffer.OnChange); // the handler is back in place
}

TEST_F(ActionFramework, AnActionThatOverridesNeitherHalfFailsInsteadOfRecursing)
{
    TLazyAction action(nullptr);
    TBitmap32 buffer(1, 1);
    // Execute goes through Apply into the base pair.
    EXPECT_THROW(action.Execute(buffer), EAssertionFailed);
    TBitmap32 other(1, 1);
    EXPECT_THROW(action.PreviewTo(buffer, other), EAssertionFailed);
    // The guard is left clean: a later call fails the same way, not earlier.
    EXPECT_THROW(action.Execute(buffer), EAssertionFailed);
}

TEST_F(ActionFramework, ApplyingFromABitmapIntoItselfIsAProgrammingError)
{
    TInvertAction action(nullptr);
    TBitmap32 buffer(1, 1);
    // The base DoApplyTo is called directly with one bitmap as both source and target, which it
    // refuses by assertion.
    EXPECT_THROW(action.TCustomBitmapEditorAction::DoApplyTo(buffer, buffer, false), EAssertionFailed);
}

} // namespace action_test

#include "koBitmapEditorActionTest.moc"
