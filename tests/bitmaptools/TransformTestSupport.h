/*
 * Gives the transform tests a gtest fixture that registers the editor and action services once per
 * suite and builds a fresh editor on a numbered 3x2 picture before each test. It also reads pixels
 * and the selection back as plain tables. Open tears down the previous editor's subscription and
 * undo action before building the next one, so a test can reopen at another size. Select clears
 * the recorded steps after replacing the mask, so only steps taken after the selection are
 * counted.
 */
#pragma once

// An editor on a numbered picture for the transform and resize actions: pixel (x, y) is opaque with the
// number y * 10 + x in its blue byte, so a layout reads as a table of numbers; the undo steps it records
// are counted with their names.

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmaptools/actions/koBitmapEditorActionFilter.h"
#include "bitmaptools/actions/koBitmapEditorActionTransform.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"

#include <QImage>
#include <QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace transform_test {

using TNumbers = std::vector<std::vector<int>>;

// Example: in a 3x2 image, pixel (2, 1) holds blue 12. Numbers are unique only while Width is at
// most 10 and y * 10 + x stays below 256.
inline QImage NumberedImage(int Width, int Height)
{
    QImage image(Width, Height, QImage::Format_ARGB32);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) image.setPixel(x, y, Color32(0, 0, y * 10 + x, 255));
    return image;
}

// Blue bytes of opaque pixels; -1 for a transparent one.
inline TNumbers Numbers(const TBitmap32& Bitmap)
{
    TNumbers rows;
    for (int y = 0; y < Bitmap.Height(); ++y) {
        rows.emplace_back();
        for (int x = 0; x < Bitmap.Width(); ++x) {
            const TColor32 c = Bitmap.Pixel(x, y);
            // Alpha is tested first, so a fully transparent pixel reads -1 whatever blue it keeps,
            // while a half-transparent one still reports its blue.
            rows.back().push_back(AlphaComponent(c) == 0 ? -1 : BlueComponent(c));
        }
    }
    return rows;
}

// Records the change-action name of each commit notification and ignores every other kind, so the
// list holds one name per committed change.
struct TSteps : IBitmapEditorNotification {
    QStringList Committed;
    void BitmapEditorNotification(IBitmapEditor* Editor, uint8_t Kind) override
    {
        if (Kind == enCommitted) Committed << Editor->GetChangeAction();
    }
};

class TransformFixture : public ::testing::Test {
protected:
    // Runs once for the whole suite, before any test creates an editor or an action.
    static void SetUpTestSuite()
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionUndo_Initialize();
        koBitmapEditorActionFilter_Initialize();
        koBitmapEditorActionTransform_Initialize();
    }
    // Finalizes the action units in the reverse order of their initialization.
    static void TearDownTestSuite()
    {
        koBitmapEditorActionTransform_Finalize();
        koBitmapEditorActionFilter_Finalize();
        koBitmapEditorActionUndo_Finalize();
        koBitmapEditorAction_Finalize();
    }
    // Steps outlives each editor, so it is unsubscribed from the old editor before that editor is
    // replaced. The undo action is released before the editor it was created for.
    void Open(int Width, int Height)
    {
        if (Editor) Editor->Unsubscribe(&Steps);
        Steps.Committed.clear();
        Undo.reset();
        Editor = std::make_unique<TBitmapEditor>();
        Editor->SetBitmap(TBitmap::FromQImage(NumberedImage(Width, Height)));
        Undo = BitmapEditorActionService()->CreateAction(Editor.get(), QStringLiteral("undo"));
        Editor->Subscribe(&Steps);
    }
    // Default picture: rows 0 1 2 and 10 11 12.
    void SetUp() override { Open(3, 2); }
    // Same release order as in Open: the subscription first, then the action, then the editor.
    void TearDown() override
    {
        Editor->Unsubscribe(&Steps);
        Undo.reset();
        Editor.reset();
    }
    // Reports the ID as a test failure when nothing is registered under it, but still returns the
    // null pointer, so callers must check it before use.
    std::shared_ptr<IBitmapEditorAction> Action(const char* ID)
    {
        auto action = BitmapEditorActionService()->CreateAction(Editor.get(), QString::fromLatin1(ID));
        EXPECT_TRUE(action) << ID;
        return action;
    }
    // Selects the cells whose Shape character is not '.', rows top to bottom.
    void Select(const std::vector<const char*>& Shape)
    {
        // The alpha bitmap has the image's size, so any cells not covered by Shape stay
        // unselected. Example: {"#.", ".#"} selects (0, 0) and (1, 1).
        const QPoint size = Editor->GetImageSize();
        TBitmap32 alpha(size.x(), size.y());
        for (int y = 0; y < int(Shape.size()); ++y)
            for (int x = 0; Shape[size_t(y)][x]; ++x)
                if (Shape[size_t(y)][x] != '.') alpha.SetPixel(x, y, 0xFF000000);
        Editor->GetMask()->AlphaToMask(alpha, moReplace);
        // Replacing the mask can itself notify, so the list is cleared afterwards.
        Steps.Committed.clear();
    }
    // The mask as rows of '#' (selected) and '.'.
    std::vector<std::string> MaskRows()
    {
        IBitmapEditorMask* mask = Editor->GetMask();
        std::vector<std::string> rows;
        for (int y = 0; y < mask->GetHeight(); ++y) {
            std::string row;
            // Bits are read row by row with the mask's width as the stride, and any nonzero value
            // counts as selected.
            for (int x = 0; x < mask->GetWidth(); ++x) row += mask->GetBits()[y * mask->GetWidth() + x] ? '#' : '.';
            rows.push_back(row);
        }
        return rows;
    }
    TBitmap32& Buffer() { return Editor->GetBuffer(); }

    std::unique_ptr<TBitmapEditor> Editor;
    std::shared_ptr<IBitmapEditorAction> Undo;
    TSteps Steps;
};

} // namespace transform_test
