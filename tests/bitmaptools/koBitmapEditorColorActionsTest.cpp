// The colour actions inside an editor: what they register, one undo step per run, Cancel, and the
// selection.

#include "bitmaptools/actions/koBitmapEditorActionColor.h"
#include "bitmaptools/actions/koBitmapEditorActionColorInvert.h"
#include "bitmaptools/actions/koBitmapEditorActionPremultiply.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "bitmaptools/actions/koBitmapEditorActionZonePlate.h"

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "platform/PolygonCoverage.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace color_actions_test {

// Opaque red 200, green 100, blue 40; the HSL lightness is (max 200 + min 40) / 2 = 120.
constexpr TColor32 Orange = 0xFFC86428; // lightness 120

TBitmap SolidBitmap(int Width, int Height, TColor32 Color)
{
    QImage image(Width, Height, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(Color));
    return TBitmap::FromQImage(image);
}

// Stores the change-action name of each commit notification, so the list holds one name per
// recorded undo step.
struct TCommits : IBitmapEditorNotification {
    QStringList Committed;
    void BitmapEditorNotification(IBitmapEditor* Editor, uint8_t Kind) override
    {
        // Only commits count; other notification kinds, such as those from selection changes, are
        // ignored.
        if (Kind == enCommitted) Committed << Editor->GetChangeAction();
    }
};

// A prompting action whose prompt is answered by the test: Answer gets the open dialog, may set rows,
// and says OK (true) or Cancel.
template <class TAction>
class TAnswered : public TAction {
public:
    using TAction::TAction;
    // Stands in for the user. It must be set before Execute, because ShowPrompt calls it without a
    // check.
    std::function<bool(TAnswered*)> Answer;
    // Replaces the prompt. Answer edits the open dialog, and then ReadValues copies the dialog's
    // rows into the action, on Cancel as well as on OK. What a false result then does is up to the
    // base Execute.
    bool ShowPrompt(TBitmap32&) override
    {
        const bool ok = Answer(this);
        this->ReadValues();
        return ok;
    }
    // Writes the row's value directly, without going through the track bar widget.
    void SetRow(int Index, const QVariant& Value) { this->Dialog()->TrackBars()->Items(Index)->Value = Value; }
};

class ColorActions : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // API and blend are initialised before any action module. The action modules are finalised
        // in reverse order in TearDownTestSuite.
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionColor_Initialize();
        koBitmapEditorActionColorInvert_Initialize();
        koBitmapEditorActionPremultiply_Initialize();
        koBitmapEditorActionZonePlate_Initialize();
        koBitmapEditorActionUndo_Initialize();
    }
    static void TearDownTestSuite()
    {
        koBitmapEditorActionUndo_Finalize();
        koBitmapEditorActionZonePlate_Finalize();
        koBitmapEditorActionPremultiply_Finalize();
        koBitmapEditorActionColorInvert_Finalize();
        koBitmapEditorActionColor_Finalize();
        koBitmapEditorAction_Finalize();
    }
    void SetUp() override
    {
        // A new editor for each test, so undo history, selection and colours do not carry over
        // between tests.
        Editor = std::make_unique<TBitmapEditor>();
        Editor->SetBitmap(SolidBitmap(4, 4, Orange));
        // A white primary colour. Monochrome in the immediate test replaces it with blue before it
        // runs.
        Editor->SetColorPrimary(0xFFFFFFFF);
        Editor->Subscribe(&Commits);
    }
    void TearDown() override
    {
        // Unsubscribed before the editor is destroyed, so the editor keeps no pointer to Commits.
        Editor->Unsubscribe(&Commits);
        Editor.reset();
    }

    template <class TAction>
    std::shared_ptr<TAnswered<TAction>> Prompting(std::function<bool(TAnswered<TAction>*)> Answer)
    {
        // Built directly rather than through the service, so the TAnswered override of ShowPrompt
        // is the one that runs.
        auto action = std::make_shared<TAnswered<TAction>>(Editor.get());
        action->Answer = std::move(Answer);
        return action;
    }
    // The image as shown, floating selection included.
    TBitmap32 Shown()
    {
        TBitmap32 result;
        Editor->SaveToBitmap32(result, false);
        return result;
    }
    void Select(const QRect& Rect)
    {
        // QRect's right and bottom are inclusive, so one is added to reach the outer pixel edge.
        // For example, QRect(1, 1, 2, 2) gives corners (1,1), (3,1), (3,3) and (1,3).
        Editor->SetSelection({FixedPoint(Rect.left(), Rect.top()), FixedPoint(Rect.right() + 1, Rect.top()),
                              FixedPoint(Rect.right() + 1, Rect.bottom() + 1),
                              FixedPoint(Rect.left(), Rect.bottom() + 1)});
        // Clearing here drops anything SetSelection committed, so the tests count only their own
        // actions' commits.
        Commits.Committed.clear();
    }

    std::unique_ptr<TBitmapEditor> Editor;
    TCommits Commits;
};

TEST_F(ColorActions, RegisteredUnderTheirIDsAndParents)
{
    struct TEntry {
        const char* ID;
        TBitmapEditorActionClass Class;
    };
    // Pairs each registered ID, spelled exactly as registered, with the class the service must
    // create for it.
    const std::vector<TEntry> entries{
        {"filter.color", TBitmapEditorActionGroupColor::ClassInfo()},
        {"pixelize", TBitmapEditorActionColorPixelize::ClassInfo()},
        {"color.desaturate", TBitmapEditorActionColorDesaturate::ClassInfo()},
        {"color.grayscale", TBitmapEditorActionColorMonochrome::ClassInfo()},
        {"color.serpia", TBitmapEditorActionColorSepia::ClassInfo()},
        {"color.posterize", TBitmapEditorActionColorPosterize::ClassInfo()},
        {"invert", TBitmapEditorActionColorInvert::ClassInfo()},
        {"color.brightness", TBitmapEditorActionColorAdjustBC::ClassInfo()},
        {"color.hsl", TBitmapEditorActionColorAdjustHSL::ClassInfo()},
        {"color.alpha", TBitmapEditorActionAdjustAlpha::ClassInfo()},
        {"premultiply", TBitmapEditorActionPremultiply::ClassInfo()},
        {"unpremultiply", TBitmapEditorActionUnpremultiply::ClassInfo()},
        {"filter.zoneplate", TBitmapEditorActionZonePlate::ClassInfo()},
    };
    for (const TEntry& e : entries) {
        // dynamic_pointer_cast gives null when the created action is not a
        // TCustomBitmapEditorAction, and the ASSERT reports that by ID.
        auto action = std::dynamic_pointer_cast<TCustomBitmapEditorAction>(
            BitmapEditorActionService()->CreateAction(Editor.get(), QString::fromLatin1(e.ID)));
        ASSERT_TRUE(action) << e.ID;
        EXPECT_EQ(action->ClassType(), e.Class) << e.ID;
    }

    // The colour submenu, in menu order, wherever its group hangs.
    std::function<std::shared_ptr<IBitmapEditorExtensionItem>(IBitmapEditorExtensionItems*)> find =
        [&](IBitmapEditorExtensionItems* Items) -> std::shared_ptr<IBitmapEditorExtensionItem> {
        // A depth-first search that checks this level for the group and then recurses into each
        // child's items. It is held in a std::function so that the lambda can call itself.
        if (auto item = Items->FindItem(QStringLiteral("filter.color"))) return item;
        auto it = Items->GetEnumerator();
        while (it->MoveNext())
            if (auto found = find(it->GetCurrent()->GetItems().get())) return found;
        return nullptr;
    };
    std::shared_ptr<IBitmapEditorExtensionItem> group;
    auto categories = BitmapEditorActionService()->GetCategories()->GetEnumerator();
    while (!group && categories->MoveNext()) group = find(categories->GetCurrent()->GetItems().get());
    ASSERT_TRUE(group);
    QStringList children;
    auto it = group->GetItems()->GetEnumerator();
    while (it->MoveNext()) children << it->GetCurrent()->GetID();
    // Menu order is checked and differs from the registration table: posterize comes before sepia
    // here.
    EXPECT_EQ(children, (QStringList{"color.desaturate", "color.grayscale", "color.posterize", "color.serpia", "invert"}));
}

TEST_F(ColorActions, ImmediateActionsChangeTheWholeLayerInOneStep)
{
    // The top-left 2x2 square is selected, yet the immediate actions are expected to change the
    // whole layer; (3,3) lies outside the selection.
    Select(QRect(0, 0, 2, 2));
    auto desaturate = BitmapEditorActionService()->CreateAction(Editor.get(), QStringLiteral("color.desaturate"));
    desaturate->Execute(Editor->GetBuffer());
    EXPECT_EQ(Commits.Committed, QStringList{"Desaturate"});
    // (200, 100, 40) by the weights 54, 184, 18: 29920 shr 8 = 116.
    const TBitmap32 grey = Shown();
    // 116 is 0x74; the same grey in both corners shows that the selection did not limit the
    // filter.
    EXPECT_EQ(grey.Pixel(0, 0), 0xFF747474u);
    EXPECT_EQ(grey.Pixel(3, 3), 0xFF747474u);

    Editor->SetColorPrimary(0xFF0000FF);
    auto monochrome = BitmapEditorActionService()->CreateAction(Editor.get(), QStringLiteral("color.grayscale"));
    // Monochrome tints by the primary colour: blue 255 at lightness 116 gives 0x74 in the blue
    // channel and zero in red and green.
    monochrome->Execute(Editor->GetBuffer());
    // Blue 255 scaled by the lightness 116.
    EXPECT_EQ(Shown().Pixel(3, 0), 0xFF000074u);
    EXPECT_EQ(Commits.Committed, (QStringList{"Desaturate", "Monochrome"}));

    for (const char* id : {"premultiply", "unpremultiply"}) {
        // Pixel (1,1) is reset to half alpha before each run, so each of premultiply and
        // unpremultiply has something to change and must record exactly one commit.
        Editor->GetBuffer().SetPixel(1, 1, Color32(200, 100, 0, 128));
        Commits.Committed.clear();
        BitmapEditorActionService()->CreateAction(Editor.get(), QString::fromLatin1(id))->Execute(Editor->GetBuffer());
        EXPECT_EQ(Commits.Committed.size(), 1) << id;
    }
}

TEST_F(ColorActions, PromptedValuesApplyOnOkOnly)
{
    const TBitmap32 before = Shown();
    // Checks the defaults: one row with density 30. The row is set to 100, but Cancel is returned,
    // so no commit is expected and the pixels must not change.
    auto sepia = Prompting<TBitmapEditorActionColorSepia>([](auto* Action) {
        EXPECT_EQ(Action->Dialog()->TrackBars()->Count(), 1);
        EXPECT_EQ(Action->Dialog()->TrackBars()->Items(0)->Value.toInt(), 30);
        Action->SetRow(0, 100);
        return false;
    });
    sepia->Execute(Editor->GetBuffer());
    EXPECT_TRUE(Commits.Committed.isEmpty());
    // The images are compared as QImage, which checks every pixel for equality.
    EXPECT_EQ(Shown().ToQImage(), before.ToQImage());

    sepia->Answer = [](auto* Action) {
        Action->SetRow(0, 0);
        return true;
    };
    sepia->Execute(Editor->GetBuffer());
    EXPECT_EQ(Commits.Committed, QStringList{"Sepia"});
    EXPECT_EQ(sepia->Density(), 0);
    // At density 0, sepia leaves grey at lightness 120, which is 0x78 in each channel.
    EXPECT_EQ(Shown().Pixel(2, 2), 0xFF787878u);
}

TEST_F(ColorActions, PromptingFiltersChangeOnlyTheSelection)
{
    Select(QRect(1, 1, 2, 2));
    auto posterize = Prompting<TBitmapEditorActionColorPosterize>([](auto* Action) {
        // Two levels send each channel to 0 or 255: 200 becomes 255, while 100 and 40 become 0.
        Action->SetRow(0, 2);
        return true;
    });
    posterize->Execute(Editor->GetBuffer());
    ASSERT_FALSE(Commits.Committed.isEmpty());
    EXPECT_EQ(Commits.Committed.back(), QStringLiteral("Posterize"));
    // Other commits may come before it, but posterize must be recorded exactly once and last.
    EXPECT_EQ(Commits.Committed.count(QStringLiteral("Posterize")), 1);
    const TBitmap32 shown = Shown();
    // (200, 100, 40) with two levels: (255, 0, 0).
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            // Only the selected 2x2 square at (1,1) to (2,2) changes; every other pixel keeps the
            // orange.
            EXPECT_EQ(shown.Pixel(x, y), inside ? 0xFFFF0000u : Orange) << x << "," << y;
        }
}

TEST_F(ColorActions, InvertReadsItsCheckBoxes)
{
    auto invert = Prompting<TBitmapEditorActionColorInvert>([](auto* Action) {
        // The defaults are red, green and blue checked and alpha unchecked.
        EXPECT_TRUE(Action->CheckBoxRed()->isChecked());
        EXPECT_FALSE(Action->CheckBoxAlpha()->isChecked());
        Action->CheckBoxRed()->setChecked(false);
        Action->CheckBoxGreen()->setChecked(false);
        Action->CheckBoxBlue()->setChecked(false);
        Action->CheckBoxAlpha()->setChecked(true);
        return true;
    });
    invert->Execute(Editor->GetBuffer());
    // Only alpha is inverted: 0xFF becomes 0x00, and the colour channels stay 200, 100, 40.
    EXPECT_EQ(Editor->GetBuffer().Pixel(0, 0), 0x00C86428u);
    EXPECT_EQ(Commits.Committed, QStringList{"Invert"});

    // Each run starts from red, green and blue; with nothing checked nothing changes.
    invert->Answer = [](auto* Action) {
        // The boxes are back at their defaults, not at the previous run's choice. With all of them
        // cleared, the pixel stays as it was.
        EXPECT_TRUE(Action->CheckBoxBlue()->isChecked());
        EXPECT_FALSE(Action->CheckBoxAlpha()->isChecked());
        for (QCheckBox* box : {Action->CheckBoxRed(), Action->CheckBoxGreen(), Action->CheckBoxBlue()})
            box->setChecked(false);
        return true;
    };
    invert->Execute(Editor->GetBuffer());
    EXPECT_EQ(Editor->GetBuffer().Pixel(0, 0), 0x00C86428u);

    invert->Answer = [](auto*) { return true; };
    invert->Execute(Editor->GetBuffer());
    // Default colour invert: 255 - 200 = 0x37, 255 - 100 = 0x9B, 255 - 40 = 0xD7. Alpha stays 0x00
    // from the first run.
    EXPECT_EQ(Editor->GetBuffer().Pixel(3, 3), 0x00379BD7u);
}

TEST_F(ColorActions, AdjustmentsClampTheirRowsAndAlphaZeroStillRecords)
{
    // Level 0 leaves the pixels as they are but must still record an "Adjust alpha" commit.
    auto alpha = Prompting<TBitmapEditorActionAdjustAlpha>([](auto* Action) {
        Action->SetRow(0, 0);
        return true;
    });
    alpha->Execute(Editor->GetBuffer());
    EXPECT_EQ(Commits.Committed, QStringList{"Adjust alpha"});
    EXPECT_EQ(Editor->GetBuffer().Pixel(0, 0), Orange);

    alpha->Answer = [](auto* Action) {
        Action->SetRow(0, -250);
        return true;
    };
    alpha->Execute(Editor->GetBuffer());
    // -250 is clamped to -100, which drives the alpha to 0 while the colour is kept.
    EXPECT_EQ(alpha->Level(), -100);
    EXPECT_EQ(Editor->GetBuffer().Pixel(0, 0), 0x00C86428u);

    auto hsl = Prompting<TBitmapEditorActionColorAdjustHSL>([](auto* Action) {
        EXPECT_EQ(Action->Dialog()->TrackBars()->Count(), 3);
        Action->SetRow(0, 500);
        Action->SetRow(1, -100);
        Action->SetRow(2, 0);
        return true;
    });
    hsl->Execute(Editor->GetBuffer());
    // Hue 500 is clamped to 180. Saturation -100 leaves grey at lightness 120, so 0x78 in each
    // channel, with alpha 0 kept from the alpha step.
    EXPECT_EQ(hsl->HueLevel(), 180);
    EXPECT_EQ(hsl->SaturationLevel(), -100);
    EXPECT_EQ(Editor->GetBuffer().Pixel(0, 0), 0x00787878u);
}

TEST_F(ColorActions, ZonePlateReplacesTheTarget)
{
    auto plate = Prompting<TBitmapEditorActionZonePlate>([](auto* Action) {
        TTrackBarItem* row = Action->Dialog()->TrackBars()->Items(0);
        // The defaults are scale 1.0 with step 0.1. The row is set to 0.0, and the action is then
        // expected to report 0.1.
        EXPECT_DOUBLE_EQ(row->Value.toDouble(), 1.0);
        EXPECT_DOUBLE_EQ(row->Step.toDouble(), 0.1);
        Action->SetRow(0, 0.0);
        return true;
    });
    plate->Execute(Editor->GetBuffer());
    EXPECT_FLOAT_EQ(plate->Scale(), 0.1f);
    EXPECT_EQ(Commits.Committed, QStringList{"Zone plate"});
    // The pixel at (2,2), the centre of the 4x4 image, is expected to be grey 127, as the zone
    // plate's centre pixel is in the preview test.
    EXPECT_EQ(Editor->GetBuffer().Pixel(2, 2), 0xFF7F7F7Fu);
}

TEST_F(ColorActions, PreviewsWorkOnTheirOwnBufferAndLeaveTheSource)
{
    TBitmap32 source(3, 2);
    source.Clear(Orange);
    // Each entry is an ID and the pixel expected at (2,1) of the preview; 0 means only the size
    // and the untouched source are checked.
    const std::vector<std::pair<const char*, TColor32>> cases{
        {"color.serpia", 0xFFAD9678}, // lightness 120, density 30: red 173, green 150
        {"invert", 0xFF379BD7},
        {"color.posterize", 0xFFAA5500}, // four levels: 200, 100, 40 give 170, 85, 0
        {"filter.zoneplate", 0},
    };
    for (const auto& [id, expected] : cases) {
        auto action = std::dynamic_pointer_cast<TCustomBitmapEditorAction>(
            BitmapEditorActionService()->CreateAction(Editor.get(), QString::fromLatin1(id)));
        ASSERT_TRUE(action) << id;
        TBitmap32 preview;
        action->PreviewTo(source, preview);
        ASSERT_EQ(preview.Width(), 3) << id;
        ASSERT_EQ(preview.Height(), 2) << id;
        // The source must still be orange after each preview, so previews write only into their
        // own buffer.
        EXPECT_EQ(source.Pixel(0, 0), Orange) << id;
        if (expected) EXPECT_EQ(preview.Pixel(2, 1), expected) << id;
    }
    // The zone plate ignores the source: its centre pixel is grey 127 whatever was there.
    auto plate = BitmapEditorActionService()->CreateAction(Editor.get(), QStringLiteral("filter.zoneplate"));
    auto* zone = dynamic_cast<TBitmapEditorActionZonePlate*>(plate.get());
    ASSERT_NE(zone, nullptr);
    // The scale is set directly, since no prompt runs on this path.
    zone->SetScale(1);
    TBitmap32 preview;
    zone->PreviewTo(source, preview);
    EXPECT_EQ(preview.Pixel(1, 1), 0xFF7F7F7Fu);
}

TEST_F(ColorActions, EveryActionIsOneUndoStep)
{
    // Mixed pixels, so every filter changes something.
    TBitmap32& buffer = Editor->GetBuffer();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) buffer.SetPixel(x, y, Color32(x * 70, y * 80, 200 - x * 40, 100 + x * 50));
    // copy() gives the reference image its own pixels, so later edits to the buffer cannot alter
    // it.
    const QImage original = buffer.ToQImage().copy();
    // Answers with Value in row 0 only when the dialog has track bars, so the value given with
    // invert is not used. The action is returned as the common base so that one list can hold them
    // all.
    auto answered = [this](auto Action, QVariant Value) {
        Action->Answer = [Value](auto* A) {
            if (A->Dialog()->TrackBars()->Count() > 0) A->SetRow(0, Value);
            return true;
        };
        return std::static_pointer_cast<TCustomBitmapEditorAction>(Action);
    };
    const std::vector<std::shared_ptr<TCustomBitmapEditorAction>> actions{
        answered(std::make_shared<TAnswered<TBitmapEditorActionColorSepia>>(Editor.get()), 50),
        answered(std::make_shared<TAnswered<TBitmapEditorActionColorPosterize>>(Editor.get()), 3),
        answered(std::make_shared<TAnswered<TBitmapEditorActionColorPixelize>>(Editor.get()), 3),
        answered(std::make_shared<TAnswered<TBitmapEditorActionColorInvert>>(Editor.get()), 0),
        answered(std::make_shared<TAnswered<TBitmapEditorActionColorAdjustBC>>(Editor.get()), 40),
        answered(std::make_shared<TAnswered<TBitmapEditorActionColorAdjustHSL>>(Editor.get()), 90),
        answered(std::make_shared<TAnswered<TBitmapEditorActionAdjustAlpha>>(Editor.get()), -30),
        answered(std::make_shared<TAnswered<TBitmapEditorActionZonePlate>>(Editor.get()), 2.0),
        std::make_shared<TBitmapEditorActionColorDesaturate>(Editor.get()),
        std::make_shared<TBitmapEditorActionColorMonochrome>(Editor.get()),
        std::make_shared<TBitmapEditorActionPremultiply>(Editor.get()),
        std::make_shared<TBitmapEditorActionUnpremultiply>(Editor.get()),
    };
    auto undo = BitmapEditorActionService()->CreateAction(Editor.get(), QStringLiteral("undo"));
    ASSERT_TRUE(undo);
    // After each action, undo must restore the original exactly. This shows each action is one
    // undo step and lets every action start from the same pixels.
    for (const auto& action : actions) {
        Commits.Committed.clear();
        action->Execute(Editor->GetBuffer());
        EXPECT_EQ(Commits.Committed, QStringList{action->GetCaption()});
        EXPECT_NE(Editor->GetBuffer().ToQImage(), original) << action->GetCaption().toStdString();
        undo->Execute(Editor->GetBuffer());
        EXPECT_EQ(Editor->GetBuffer().ToQImage(), original) << action->GetCaption().toStdString();
    }
}

TEST_F(ColorActions, TheRealPromptCarriesTrackBarsAndCheckBoxesToTheResult)
{
    // Through the dialog itself: a moved track bar and clicked check boxes reach the pixels on OK,
    // also when OK comes before the debounce has run.
    auto sepia = std::make_shared<TBitmapEditorActionColorSepia>(Editor.get());
    // The zero timer is expected to run from the event loop of the prompt that Execute opens. It
    // moves the real track bar widget and presses OK at once, before any debounce.
    QTimer::singleShot(0, [&] {
        TFormPromptValueTrackbar* dialog = sepia->Dialog();
        ASSERT_NE(dialog, nullptr);
        dialog->TrackBars()->Items(0)->TrackBar()->SetPosition(100);
        dialog->ButtonOK()->click();
    });
    sepia->Execute(Editor->GetBuffer());
    EXPECT_EQ(sepia->Density(), 100);
    // Lightness 120: red 120 + 178 kept at 255, green 220, blue 120.
    EXPECT_EQ(Editor->GetBuffer().Pixel(1, 1), 0xFFFFDC78u);

    Editor->GetBuffer().Clear(Orange);
    auto invert = std::make_shared<TBitmapEditorActionColorInvert>(Editor.get());
    QTimer::singleShot(0, [&] {
        ASSERT_NE(invert->Dialog(), nullptr);
        // Each click toggles a box: alpha on and red off. So green becomes 155 (0x9B), blue
        // becomes 215 (0xD7), alpha goes from 0xFF to 0x00, and red stays 200 (0xC8).
        invert->CheckBoxAlpha()->click();
        invert->CheckBoxRed()->click();
        invert->Dialog()->ButtonOK()->click();
    });
    invert->Execute(Editor->GetBuffer());
    EXPECT_EQ(Editor->GetBuffer().Pixel(2, 3), 0x00C89BD7u);

    // Cancel after a preview-worthy change leaves the pixels.
    auto posterize = std::make_shared<TBitmapEditorActionColorPosterize>(Editor.get());
    Commits.Committed.clear();
    QTimer::singleShot(0, [&] {
        posterize->Dialog()->TrackBars()->Items(0)->TrackBar()->SetPosition(2);
        posterize->Dialog()->ButtonCancel()->click();
    });
    posterize->Execute(Editor->GetBuffer());
    // After Cancel, the pixel still holds the invert result and no commit is recorded.
    EXPECT_EQ(Editor->GetBuffer().Pixel(2, 3), 0x00C89BD7u);
    EXPECT_TRUE(Commits.Committed.isEmpty());
}

} // namespace color_actions_test
