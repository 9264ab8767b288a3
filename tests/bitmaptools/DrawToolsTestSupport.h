#pragma once

// A recording driver for the drawing tools: an editor on a small solid image, its change events, and
// strokes sent through the editor's operation protocol as the view would send them.

#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorTool.h"

#include <QImage>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

namespace draw_tools_test {

using TPixels = std::set<std::pair<int, int>>;

constexpr TColor32 White = 0xFFFFFFFF;
constexpr TColor32 Primary = 0xFF102030;
constexpr TColor32 Secondary = 0xFFA0B0C0;

inline TBitmap SolidBitmap(int Width, int Height, TColor32 Color)
{
    QImage image(Width, Height, QImage::Format_ARGB32);
    image.fill(QColor::fromRgba(Color));
    return TBitmap::FromQImage(image);
}

// The pixels of Bitmap that are not Ground.
inline TPixels Painted(const TBitmap32& Bitmap, TColor32 Ground)
{
    TPixels result;
    for (int y = 0; y < Bitmap.Height(); ++y)
        for (int x = 0; x < Bitmap.Width(); ++x)
            if (Bitmap.Pixel(x, y) != Ground) result.insert({x, y});
    return result;
}

// The bitmap as rows of '#' (not Ground) and '.' (Ground).
inline std::vector<std::string> Art(const TBitmap32& Bitmap, TColor32 Ground)
{
    std::vector<std::string> rows;
    for (int y = 0; y < Bitmap.Height(); ++y) {
        std::string row;
        for (int x = 0; x < Bitmap.Width(); ++x) row += Bitmap.Pixel(x, y) == Ground ? '.' : '#';
        rows.push_back(row);
    }
    return rows;
}

struct TChanges : IBitmapEditorNotification {
    std::vector<int> Kinds;
    QStringList Committed;
    void BitmapEditorNotification(IBitmapEditor* Editor, uint8_t Kind) override
    {
        if (Kind == enSubscribed || Kind == enUnsubscribed) return;
        Kinds.push_back(Kind);
        if (Kind == enCommitted) Committed << Editor->GetChangeAction();
    }
};

class ToolFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        Editor.SetBitmap(SolidBitmap(16, 12, White));
        Editor.SetColorPrimary(Primary);
        Editor.SetColorSecondary(Secondary);
        Editor.Subscribe(&Changes);
    }
    void TearDown() override { Editor.Unsubscribe(&Changes); }

    std::shared_ptr<TCustomBitmapEditorTool> Use(const QString& ID)
    {
        auto tool =
            std::dynamic_pointer_cast<TCustomBitmapEditorTool>(BitmapEditorToolService()->CreateTool(&Editor, ID));
        EXPECT_TRUE(tool) << ID.toStdString();
        Editor.AddTool(tool, ID);
        Editor.SetTool(tool);
        return tool;
    }
    // Press at the first point, a move to each further one, release (or cancel).
    void Stroke(TShiftState Shift, const std::vector<QPoint>& Points, bool Complete = true)
    {
        Editor.BeginOperation(Editor.GetBuffer(), Shift, Points.front());
        for (size_t i = 1; i < Points.size(); ++i) Editor.ContinueOperation(Shift, Points[i]);
        Editor.EndOperation(Complete);
    }
    TBitmap32& Buffer() { return Editor.GetBuffer(); }

    TBitmapEditor Editor;
    TChanges Changes;
};

} // namespace draw_tools_test
