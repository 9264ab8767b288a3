// The bitmap editor frame as a user works a big or layered image: the resize and canvas prompts answered
// through their own widgets, turns and flips chosen from the Transform menu, keys sent to the widget that
// has the focus; checked by the pixels the editor and the saved item hold and the undo step offered.
#include "editors/koAtelierBitmap.h"

#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorExtension.h"
#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "bitmaptools/actions/koBitmapEditorActionBlur.h"
#include "bitmaptools/actions/koBitmapEditorActionColor.h"
#include "bitmaptools/actions/koBitmapEditorActionColorInvert.h"
#include "bitmaptools/actions/koBitmapEditorActionFilter.h"
#include "bitmaptools/actions/koBitmapEditorActionTransform.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "bitmaptools/prompts/koBitmapEditorCustomPromptResize.h"
#include "bitmaptools/prompts/koBitmapEditorPromptValue.h"
#include "bitmaptools/tools/koBitmapEditorToolFloodFill.h"
#include "bitmaptools/tools/koBitmapEditorToolSelect.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemBitmap.h"
#include "model/koResourcesModule.h"
#include "shell/koAtelier.h"
#include "shell/koConfigurationService.h"

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>

namespace bitmap_image_size_test {

// A picture whose every pixel differs from its neighbours: x in red (low byte), x's high bits and y in
// green and blue, opaque.
QImage Pattern(int Width, int Height)
{
    QImage image(Width, Height, QImage::Format_ARGB32);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x)
            image.setPixel(x, y, qRgba(x & 0xFF, ((x >> 8) << 5) | (y & 0x1F), (y >> 5) & 0xFF, 255));
    return image;
}

// The colour of a pixel nobody sees does not count: every fully transparent pixel becomes 0.
QImage ToImage(const TBitmap32& Bitmap)
{
    QImage image = Bitmap.ToQImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) == 0) image.setPixel(x, y, 0);
    return image;
}

// Runs Answer once the modal widget or popup that the next input opens is up.
void WhenShown(std::function<QWidget*()> Find, std::function<void(QWidget*)> Answer)
{
    QTimer::singleShot(0, qApp, [Find = std::move(Find), Answer = std::move(Answer)] {
        QWidget* shown = nullptr;
        for (int i = 0; i < 200 && !shown; ++i) {
            shown = Find();
            if (!shown) QTest::qWait(5);
        }
        ASSERT_TRUE(shown) << "nothing came up";
        Answer(shown);
    });
}

// Whether Window became the application's active window, which takes the events of the activation.
bool WaitActive(QWidget* Window)
{
    for (int i = 0; i < 200 && QApplication::activeWindow() != Window; ++i) QTest::qWait(5);
    return QApplication::activeWindow() == Window;
}

class BitmapEditorImageSize : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeResourceKinds();
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionUndo_Initialize();
        koBitmapEditorActionFilter_Initialize();
        koBitmapEditorActionTransform_Initialize();
        koBitmapEditorActionBlur_Initialize();
        koBitmapEditorToolSelect_Initialize();
        koBitmapEditorToolFloodFill_Initialize();
        koAtelierBitmap_Initialize();
        FPreviousConfiguration = SetConfigurationServiceFactory(TDummyConfigurationServiceFactory::ClassInfo());
    }
    void TearDown() override
    {
        Frame.reset();
        koAtelierBitmap_Finalize();
        koBitmapEditorToolFloodFill_Finalize();
        koBitmapEditorToolSelect_Finalize();
        koBitmapEditorActionBlur_Finalize();
        koBitmapEditorActionTransform_Finalize();
        koBitmapEditorActionFilter_Finalize();
        koBitmapEditorActionUndo_Finalize();
        koBitmapEditorAction_Finalize();
        SetBitmapEditorExtensionSettings(nullptr);
        koAtelier_Finalize();
        SetConfigurationServiceFactory(FPreviousConfiguration);
        FinalizeResourceKinds();
    }

    TBitmapEditor* Open(const QImage& Image)
    {
        Item = new TBitmapResourceItem(TResourceIdent::FromOrdinal(1));
        Module.Items()->Add(Item);
        TBitmap bitmap = TBitmap::FromQImage(Image);
        Item->SetBitmaps(bitmap, nullptr, nullptr);
        Module.SetModified(false);
        Frame = std::make_unique<TFrameAtelierBitmap>();
        Frame->resize(900, 700);
        Frame->show();
        Frame->SetResourceItem(Item);
        Frame->activateWindow();
        EXPECT_TRUE(WaitActive(Frame.get()));
        Saved = SavedImage();
        return Frame->Editor();
    }
    // The picture the item holds, as a reader of the module gets it: readers decode the item first, which
    // has the editor's waiting rows written.
    QImage SavedImage()
    {
        Item->Decode();
        std::unique_ptr<TBitmap> colour, visible, inverse;
        Item->GetBitmaps(colour, visible, inverse);
        return colour ? colour->ToQImage().convertToFormat(QImage::Format_ARGB32) : QImage();
    }
    // Where a click in the picture leaves the focus.
    QWidget* FocusedView()
    {
        // A click on a window makes it the active one first, as the window manager does (here a closed menu
        // stays the active window otherwise).
        if (QApplication::activeWindow() != Frame.get()) {
            Frame->activateWindow();
            EXPECT_TRUE(WaitActive(Frame.get()));
        }
        TBitmapEditor* editor = Frame->Editor();
        const QPoint centre = editor->rect().center();
        QWidget* target = editor->childAt(centre);
        if (!target) target = editor;
        // A middle click changes no pixel (at most the zoom) and leaves the focus where any click does.
        QTest::mouseClick(target, Qt::MiddleButton, {}, target->mapFrom(editor, centre));
        QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(focus) << "a click in the picture gives it the focus";
        return focus ? focus : target;
    }
    void Keys(int Key, Qt::KeyboardModifiers Modifiers)
    {
        QWidget* focus = FocusedView();
        ArmAnswer();
        QTest::keyClick(focus, Qt::Key(Key), Modifiers);
    }
    QAction* Action(const char* ID) { return Frame->findChild<QAction*>(QString::fromLatin1(ID)); }
    // Opens the menu of the tool bar button holding ID at its arrow and clicks the entry.
    void ChooseFromMenu(const char* ID)
    {
        QAction* wanted = Action(ID);
        ASSERT_TRUE(wanted) << ID;
        QToolButton* holder = nullptr;
        for (QToolButton* button : Frame->ActionToolBarActions->findChildren<QToolButton*>())
            if (button->menu() && button->menu()->actions().contains(wanted)) holder = button;
        ASSERT_TRUE(holder) << ID << " is in no menu";
        WhenShown([] { return QApplication::activePopupWidget(); },
                  [this, wanted](QWidget* Popup) {
                      auto* menu = qobject_cast<QMenu*>(Popup);
                      ASSERT_TRUE(menu);
                      ArmAnswer();
                      QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(wanted).center());
                      if (menu->isVisible()) {
                          ADD_FAILURE() << "the menu stayed open";
                          menu->close();
                      }
                  });
        // The arrow part of a menu button.
        QTest::mouseClick(holder, Qt::LeftButton, {}, QPoint(holder->width() - 4, holder->height() / 2));
    }
    // Answers the prompt that the next input opens.
    void AnswerPrompt(std::function<void(TFormPromptValueTrackbar*)> Answer) { FAnswer = std::move(Answer); }
    // Waits for the prompt just before the input that opens it, so that the wait runs inside its loop.
    void ArmAnswer()
    {
        if (!FAnswer) return;
        std::function<void(TFormPromptValueTrackbar*)> Answer = std::move(FAnswer);
        FAnswer = nullptr;
        WhenShown([] { return QApplication::activeModalWidget(); },
                  [Answer = std::move(Answer)](QWidget* Modal) {
                      auto* dialog = qobject_cast<TFormPromptValueTrackbar*>(Modal);
                      ASSERT_TRUE(dialog) << "the prompt is up";
                      EXPECT_TRUE(WaitActive(dialog));
                      Answer(dialog);
                      // A failed answer must not leave the test waiting on the prompt.
                      if (dialog->isVisible()) {
                          ADD_FAILURE() << "the prompt stayed open";
                          dialog->reject();
                      }
                  });
    }
    // The undo entry's hint names the step it takes back; empty when there is none.
    std::string UndoStep()
    {
        // The entries follow the editor once the events of the change have run.
        QCoreApplication::processEvents();
        QAction* undo = Action("undo");
        if (!undo || !undo->isEnabled()) return {};
        const QString hint = undo->toolTip();
        const qsizetype open = hint.indexOf(QLatin1Char('('));
        return (open < 0 ? hint : hint.mid(open + 1, hint.size() - open - 2)).toStdString();
    }

    TResourceModule Module;
    TBitmapResourceItem* Item = nullptr;
    QImage Saved;
    std::unique_ptr<TFrameAtelierBitmap> Frame;
    TConfigurationServiceFactoryClass FPreviousConfiguration = nullptr;
    std::function<void(TFormPromptValueTrackbar*)> FAnswer;
};

// The values a resize prompt shows, and typing into its edits the way a person does.
struct TShownSize {
    QString Width, Height;
};

TShownSize Shown(TFormPromptValueTrackbar* Dialog)
{
    auto* frame = Dialog->findChild<TFrameCustomResizePrompt*>();
    if (!frame) return {};
    return {frame->EditWidth()->text(), frame->EditHeight()->text()};
}

void TypeWidth(TFormPromptValueTrackbar* Dialog, const QString& Text)
{
    auto* frame = Dialog->findChild<TFrameCustomResizePrompt*>();
    ASSERT_TRUE(frame);
    TBMDSpinEdit* edit = frame->EditWidth();
    QTest::mouseClick(edit, Qt::LeftButton, {}, QPoint(8, edit->height() / 2));
    QWidget* focus = QApplication::focusWidget();
    ASSERT_TRUE(focus && (focus == edit || edit->isAncestorOf(focus))) << "a click puts the caret in the width";
    QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(focus, Text);
}

void PressOK(TFormPromptValueTrackbar* Dialog)
{
    QTest::mouseClick(Dialog->ButtonOK(), Qt::LeftButton);
}

} // namespace bitmap_image_size_test

using namespace bitmap_image_size_test;

// The prompts show the image's own size however large; OK on an untouched prompt changes nothing.
TEST_F(BitmapEditorImageSize, PromptsShowTheRealSizeAndOkUntouchedChangesNothing)
{
    struct Case {
        int Key;
        const char* Caption;
    };
    for (const Case& c : {Case{Qt::Key_I, "Resize"}, Case{Qt::Key_C, "Resize Canvas"}}) {
        SCOPED_TRACE(c.Caption);
        TBitmapEditor* editor = Open(Pattern(1280, 720));
        TShownSize shown;
        QString title;
        AnswerPrompt([&](TFormPromptValueTrackbar* Dialog) {
            shown = Shown(Dialog);
            title = Dialog->windowTitle();
            PressOK(Dialog);
        });
        Keys(c.Key, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(title, QString::fromLatin1(c.Caption));
        EXPECT_EQ(shown.Width, QStringLiteral("1280"));
        EXPECT_EQ(shown.Height, QStringLiteral("720"));
        EXPECT_EQ(editor->GetImageSize(), QPoint(1280, 720));
        EXPECT_EQ(ToImage(editor->GetBuffer()), Pattern(1280, 720));
        EXPECT_EQ(UndoStep(), "") << "no step";
        EXPECT_FALSE(Module.Modified());
        EXPECT_EQ(SavedImage(), Saved);
    }
}

// Typing a width beyond a thousand gives that width; with the proportions kept the height follows.
TEST_F(BitmapEditorImageSize, TypedSizesAboveAThousandAreTaken)
{
    struct Case {
        int Key;
        const char* Step;
    };
    for (const Case& c : {Case{Qt::Key_I, "Resize"}, Case{Qt::Key_C, "Resize Canvas"}}) {
        SCOPED_TRACE(c.Step);
        TBitmapEditor* editor = Open(Pattern(1280, 720));
        TShownSize typed;
        AnswerPrompt([&](TFormPromptValueTrackbar* Dialog) {
            TypeWidth(Dialog, QStringLiteral("1500"));
            typed = Shown(Dialog);
            PressOK(Dialog);
        });
        Keys(c.Key, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(typed.Width, QStringLiteral("1500"));
        EXPECT_EQ(typed.Height, QStringLiteral("844")) << "1500 * 720 / 1280, rounded";
        EXPECT_EQ(editor->GetImageSize(), QPoint(1500, 844));
        EXPECT_EQ(UndoStep(), c.Step);
        EXPECT_TRUE(Module.Modified());
        const QImage saved = SavedImage();
        EXPECT_EQ(saved.size(), QSize(1500, 844));
        if (c.Key == Qt::Key_C) {
            // The canvas grows around the centre: the old pixels keep their size, 110 and 62 pixels in.
            EXPECT_EQ(saved.pixel(110, 62), Pattern(1280, 720).pixel(0, 0));
            EXPECT_EQ(saved.pixel(110 + 1279, 62 + 719), Pattern(1280, 720).pixel(1279, 719));
            EXPECT_EQ(qAlpha(saved.pixel(0, 0)), 0) << "the new area is transparent";
        }
        Keys(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(editor->GetImageSize(), QPoint(1280, 720));
        EXPECT_EQ(SavedImage(), Saved);
    }
}

// The prompts open with the caret in the width, so a user types the new size at once.
TEST_F(BitmapEditorImageSize, ThePromptsTakeTypingAtOnce)
{
    for (int key : {int(Qt::Key_I), int(Qt::Key_C)}) {
        SCOPED_TRACE(key);
        TBitmapEditor* editor = Open(Pattern(1280, 720));
        TShownSize typed;
        AnswerPrompt([&](TFormPromptValueTrackbar* Dialog) {
            QWidget* focus = QApplication::focusWidget();
            ASSERT_TRUE(focus && Dialog->isAncestorOf(focus)) << "the prompt has the focus";
            QTest::keyClick(focus, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(focus, QStringLiteral("640"));
            typed = Shown(Dialog);
            PressOK(Dialog);
        });
        Keys(key, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(typed.Width, QStringLiteral("640"));
        EXPECT_EQ(editor->GetImageSize(), QPoint(640, 360));
    }
}

// A size the editor cannot hold is refused before anything changes.
TEST_F(BitmapEditorImageSize, ASizeBeyondTheEditorsLimitChangesNothing)
{
    TBitmapEditor* editor = Open(Pattern(64, 64));
    AnswerPrompt([&](TFormPromptValueTrackbar* Dialog) {
        TypeWidth(Dialog, QStringLiteral("1048576"));
        PressOK(Dialog);
    });
    Keys(Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(editor->GetImageSize(), QPoint(64, 64));
    EXPECT_EQ(UndoStep(), "");
    EXPECT_FALSE(Module.Modified());
}

namespace bitmap_image_size_test {

// Three layers: the picture, and two with opaque marks in their own columns, so each one shows.
std::vector<QImage> LayerImages(int Width, int Height)
{
    std::vector<QImage> images{Pattern(Width, Height)};
    for (int i = 1; i < 3; ++i) {
        QImage image(Width, Height, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        for (int y = 0; y < Height; ++y)
            for (int x = i; x < Width; x += 3) image.setPixel(x, y, qRgba(200, 40 * i, x * 16 + y, 255));
        images.push_back(image);
    }
    return images;
}

QImage Composed(const std::vector<QImage>& Layers)
{
    QImage image = Layers[0];
    for (size_t i = 1; i < Layers.size(); ++i)
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(Layers[i].pixel(x, y)) == 255) image.setPixel(x, y, Layers[i].pixel(x, y));
    return image;
}

std::vector<QImage> LayersOf(TBitmapEditor* Editor)
{
    std::vector<QImage> images;
    IBitmapEditorLayers* layers = Editor->GetLayers();
    for (int i = 0; i < layers->GetCount(); ++i) images.push_back(ToImage(layers->GetLayer(i)->GetBitmap()));
    return images;
}

// Where two sets of layers first differ; empty when they are the same.
std::string Difference(const std::vector<QImage>& Got, const std::vector<QImage>& Wanted)
{
    if (Got.size() != Wanted.size()) return "layer count " + std::to_string(Got.size());
    for (size_t i = 0; i < Got.size(); ++i) {
        const QImage& a = Got[i];
        const QImage& b = Wanted[i];
        if (a.size() != b.size())
            return "layer " + std::to_string(i) + " is " + std::to_string(a.width()) + "x" + std::to_string(a.height());
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (a.pixel(x, y) != b.pixel(x, y))
                    return "layer " + std::to_string(i) + " at " + std::to_string(x) + "," + std::to_string(y) + ": " +
                           QString::number(a.pixel(x, y), 16).toStdString() + " for " +
                           QString::number(b.pixel(x, y), 16).toStdString();
    }
    return {};
}

// The layers panel's state made in one edit: the picture's own layer takes the first image.
void AddLayers(TBitmapEditor* Editor, const std::vector<QImage>& Images)
{
    Editor->BeginUpdate();
    IBitmapEditorLayers* layers = Editor->GetLayers();
    for (size_t i = 0; i < Images.size(); ++i) {
        IBitmapEditorLayer* layer = int(i) < layers->GetCount() ? layers->GetLayer(int(i)) : layers->Add();
        layer->SetEnabled(true);
        layer->GetBitmap().Assign(TBitmap32(Images[i]));
    }
    Editor->Changed(QStringLiteral("Add layer"));
    Editor->EndUpdate(true);
}

} // namespace bitmap_image_size_test

// Turns and flips of a layered image turn every layer: nothing is cut, the saved picture is the turned
// one, and one undo gives all of it back.
TEST_F(BitmapEditorImageSize, TurnsAndFlipsOfALayeredImageTurnEveryLayerInOneStep)
{
    struct Case {
        const char* ID;
        const char* Step;
        QTransform Turn;
        bool MirrorX, MirrorY;
    };
    const Case cases[] = {
        {"transform.rotate.90cw", "Rotate 90° clockwise", QTransform().rotate(90), false, false},
        {"transform.rotate.90ccw", "Rotate 90° counter clockwise", QTransform().rotate(-90), false, false},
        {"transform.flip.hor", "Flip horizontal", QTransform(), true, false},
        {"transform.flip.ver", "Flip vertical", QTransform(), false, true},
    };
    const std::vector<QImage> before = LayerImages(7, 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ID);
        TBitmapEditor* editor = Open(Pattern(7, 4));
        AddLayers(editor, before);
        ASSERT_EQ(Difference(LayersOf(editor), before), "");
        const std::string added = UndoStep();
        const QImage savedBefore = SavedImage();
        ASSERT_EQ(savedBefore, Composed(before));

        ChooseFromMenu(c.ID);

        auto turned = [&c](const QImage& Image) {
            return Image.transformed(c.Turn).mirrored(c.MirrorX, c.MirrorY).convertToFormat(QImage::Format_ARGB32);
        };
        std::vector<QImage> expected;
        for (const QImage& image : before) expected.push_back(turned(image));
        EXPECT_EQ(editor->GetImageSize(), QPoint(expected[0].width(), expected[0].height()));
        EXPECT_EQ(Difference(LayersOf(editor), expected), "") << "every layer turned, none cut";
        EXPECT_EQ(SavedImage(), turned(Composed(before)));
        EXPECT_EQ(UndoStep(), c.Step);

        Keys(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(editor->GetImageSize(), QPoint(7, 4));
        EXPECT_EQ(Difference(LayersOf(editor), before), "");
        EXPECT_EQ(SavedImage(), savedBefore);
        EXPECT_EQ(UndoStep(), added) << "the turn was one step";
    }
}

namespace bitmap_image_size_test {

// The steps the editor records, by name, as the undo history receives them.
struct TSteps : IBitmapEditorNotification {
    QStringList Committed;
    void BitmapEditorNotification(IBitmapEditor* Editor, uint8_t Kind) override
    {
        if (Kind == enCommitted) Committed << Editor->GetChangeAction();
    }
    std::string Names() const { return Committed.join(QStringLiteral(", ")).toStdString(); }
};

} // namespace bitmap_image_size_test

// Lifting the selection changes nothing a user sees: making a selection, a prompt cancelled over it, a
// selection made again and a fill inside it record only the selections and the fill, and one undo takes
// the fill back.
TEST_F(BitmapEditorImageSize, OnlyChangesRecordStepsWhileASelectionIsLifted)
{
    TBitmapEditor* editor = Open(Pattern(40, 30));
    editor->SetMagnification(8);
    TSteps steps;
    editor->Subscribe(&steps);
    QWidget* view = editor->Image()->viewport();
    auto at = [editor](int X, int Y) { return editor->Image()->BitmapToControl(QPoint(X, Y)) + QPoint(4, 4); };
    auto drag = [&](QPoint From, QPoint To) {
        QTest::mousePress(view, Qt::LeftButton, {}, at(From.x(), From.y()));
        QTest::mouseMove(view, at((From.x() + To.x()) / 2, (From.y() + To.y()) / 2));
        QTest::mouseMove(view, at(To.x(), To.y()));
        QTest::mouseRelease(view, Qt::LeftButton, {}, at(To.x(), To.y()));
    };

    editor->SetTool(editor->ToolByIdent(QStringLiteral("sel.rect")));
    drag({2, 2}, {12, 10});
    ASSERT_TRUE(editor->GetMask()->GetHasMask());

    AnswerPrompt([](TFormPromptValueTrackbar* Dialog) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus && Dialog->isAncestorOf(focus));
        QTest::keyClick(focus, Qt::Key_Escape);
    });
    ChooseFromMenu("blur.box");
    EXPECT_EQ(steps.Names(), "Select rectangle") << "a cancelled prompt records nothing";
    EXPECT_EQ(SavedImage(), Saved);

    drag({4, 4}, {14, 12});
    editor->SetTool(editor->ToolByIdent(QStringLiteral("fill")));
    QTest::mouseClick(view, Qt::LeftButton, {}, at(8, 8));
    EXPECT_EQ(steps.Names(), "Select rectangle, Select rectangle, " + editor->Tool()->GetCaption().toStdString());
    const QImage filled = SavedImage();
    EXPECT_NE(filled.pixel(8, 8), Saved.pixel(8, 8));
    EXPECT_EQ(filled.pixel(20, 20), Saved.pixel(20, 20)) << "outside the selection";

    Keys(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(SavedImage(), Saved) << "one undo takes the fill back";
    EXPECT_EQ(UndoStep(), "Select rectangle");
    editor->Unsubscribe(&steps);
}

// A filter's preview at 300 % shows what OK gives: the filter's preview, grabbed from the screen, is the
// same as the result shown in the same place by the preview of an inversion of no channel, which leaves
// a picture as it is.
TEST_F(BitmapEditorImageSize, AZoomedFilterPreviewShowsWhatOkGives)
{
    koBitmapEditorActionColor_Initialize();
    koBitmapEditorActionColorInvert_Initialize();
    // Hard edges, translucent areas and colour under transparent pixels, which a tile without its margin
    // or a blur that differs from the result shows along the view's edges.
    QImage picture(150, 110, QImage::Format_ARGB32);
    for (int y = 0; y < 110; ++y)
        for (int x = 0; x < 150; ++x) {
            const int band = (x / 13 + y / 11) % 3;
            picture.setPixel(x, y, qRgba((x * 7) & 255, ((x / 9 + y / 7) % 2) * 200, (y * 5) & 255,
                                         band == 0 ? 0 : band == 1 ? 120 : 255));
        }
    struct Case {
        const char* ID;
        std::vector<std::pair<int, double>> Rows;
    };
    const Case cases[] = {
        {"blur.box", {{0, 12}, {1, 3}}},
        {"blur.selective", {{0, 6}, {1, 60}}},
        {"blur.gaussian", {{0, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ID);
        Open(picture);
        // The prompt's rows set, its preview at 300 % computed and shown, then grabbed from the widget.
        auto showAt300 = [](TFormPromptValueTrackbar* Dialog, const std::vector<std::pair<int, double>>& Rows) {
            // The first notification of the shown prompt (or the channels' change) has come, and the preview
            // it started is done, as on a loaded machine by the time a person sets a row: what follows does
            // not depend on how soon the answer ran. A zoom while a preview computes waits for its end, and
            // the flush would drop it.
            EXPECT_TRUE(QTest::qWaitFor([Dialog] { return !Dialog->TimerTrackbarPoll()->isActive(); }, 60000));
            while (Dialog->PreviewComputing()) Dialog->WaitForPreview();
            for (const auto& [row, value] : Rows) {
                Dialog->TrackBars()->Items(row)->Value = value;
                Dialog->TrackBars()->Items(row)->ApplyValue();
                // Changed as a person's move of the row changes it: the flush below reads the rows into
                // the filter. Written alone, they reached the preview only while the first notification
                // was still to come.
                Dialog->QueueUpdate(Dialog->TrackBars()->Items(row));
            }
            Dialog->Preview()->SetScale(3);
            if (!Dialog->CheckBoxPreview()->isChecked()) QTest::mouseClick(Dialog->CheckBoxPreview(), Qt::LeftButton);
            Dialog->FlushChange();
            while (Dialog->PreviewComputing()) Dialog->WaitForPreview();
            QCoreApplication::processEvents();
            return Dialog->Preview()->grab().toImage();
        };
        QImage filtered, result;
        QRect viewPort;
        AnswerPrompt([&](TFormPromptValueTrackbar* Dialog) {
            filtered = showAt300(Dialog, c.Rows);
            viewPort = Dialog->PreviewViewPort();
            PressOK(Dialog);
        });
        ArmAnswer();
        Action(c.ID)->trigger();
        QCoreApplication::processEvents();
        ASSERT_NE(UndoStep(), "") << "the filter was applied";
        ASSERT_FALSE(viewPort.isEmpty());
        ASSERT_LT(viewPort.width(), 150) << "the preview shows a part of the picture";
        AnswerPrompt([&](TFormPromptValueTrackbar* Dialog) {
            for (QCheckBox* channel : Dialog->findChildren<QCheckBox*>())
                if (channel != Dialog->CheckBoxPreview() && channel->isChecked())
                    QTest::mouseClick(channel, Qt::LeftButton, {}, QPoint(8, channel->height() / 2));
            result = showAt300(Dialog, {});
            EXPECT_EQ(Dialog->PreviewViewPort(), viewPort);
            QTest::mouseClick(Dialog->ButtonCancel(), Qt::LeftButton);
        });
        ArmAnswer();
        Action("invert")->trigger();
        QCoreApplication::processEvents();
        ASSERT_FALSE(filtered.isNull());
        ASSERT_EQ(filtered.size(), result.size());
        int differing = 0;
        for (int y = 0; y < filtered.height(); ++y)
            for (int x = 0; x < filtered.width(); ++x) differing += filtered.pixel(x, y) != result.pixel(x, y);
        EXPECT_EQ(differing, 0) << "pixels of the preview unlike the result's";
    }
    koBitmapEditorActionColorInvert_Finalize();
    koBitmapEditorActionColor_Finalize();
}

// A blur of a uniform opaque picture leaves every pixel as it was: no step, no change of the module.
TEST_F(BitmapEditorImageSize, ABlurOfAUniformPictureChangesNothing)
{
    QImage uniform(40, 30, QImage::Format_ARGB32);
    uniform.fill(qRgba(0, 128, 0, 255));
    const std::pair<const char*, std::vector<std::pair<int, double>>> cases[] = {
        {"blur.selective", {{0, 6}, {1, 60}}}, {"blur.gaussian", {{0, 5}}}, {"blur.box", {{0, 12}, {1, 3}}}};
    for (const auto& [id, rows] : cases) {
        SCOPED_TRACE(id);
        Open(uniform);
        AnswerPrompt([&rows](TFormPromptValueTrackbar* Dialog) {
            for (const auto& [row, value] : rows) {
                Dialog->TrackBars()->Items(row)->Value = value;
                Dialog->TrackBars()->Items(row)->ApplyValue();
            }
            PressOK(Dialog);
        });
        ArmAnswer();
        Action(id)->trigger();
        QCoreApplication::processEvents();
        EXPECT_EQ(UndoStep(), "");
        EXPECT_FALSE(Module.Modified());
        EXPECT_EQ(SavedImage(), Saved);
        EXPECT_EQ(Frame->Editor()->GetBuffer().Pixel(20, 15), 0xFF008000u);
    }
}
