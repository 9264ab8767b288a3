// A picture of the editor for people to look at: an icon of wine's shell32.dll at 800% with the grid, a
// selection lifted and moved, and its marching ants. Runs only when ATELIER_SCREENSHOT_DIR names a folder.

#include "bitmapeditor/koBitmapEditor.h"

#include "kinds/koResourceItemIconCursor.h"
#include "model/koResourcesKinds.h"
#include "platform/Streams.h"
#include "platform/WineModules.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

// The most colourful 32 x 32 icon image of shell32.dll with an alpha channel.
std::unique_ptr<TBitmap> Shell32Icon()
{
    // Holds the best icon seen so far; it stays null if shell32.dll has no 32 x 32, 32-bit icon.
    std::unique_ptr<TBitmap> best;
    // Starts below any possible score, so the first icon that qualifies is taken even when its
    // score is 0.
    int64_t bestScore = -1;
    for (const auto& [module, r] : WineResources({RT_ICON})) {
        if (module.compare(QStringLiteral("shell32.dll"), Qt::CaseInsensitive) != 0) continue;
        TIconResourceItem item{TResourceIdent(r.Name)};
        TBytesStream data(r.Data);
        item.LoadFromStream(data, r.Data.size());
        std::unique_ptr<TBitmap> bitmap, mask, inverse;
        dynamic_cast<IGraphicTransparentResourceItem&>(item).GetBitmaps(bitmap, mask, inverse);
        // Skips images with no bitmap, of another size or of a depth other than 32 bits, so the
        // loop below may read 32 words per row.
        if (!bitmap || bitmap->Width() != 32 || bitmap->Height() != 32 || bitmap->PixelFormat() != pf32bit) continue;
        int64_t score = 0;
        for (int y = 0; y < 32; ++y) {
            const auto* row = reinterpret_cast<const TColor32*>(bitmap->ScanLine(y));
            for (int x = 0; x < 32; ++x) {
                const int r8 = RedComponent(row[x]), g8 = GreenComponent(row[x]), b8 = BlueComponent(row[x]);
                // Adds alpha times the pixel's spread between its largest and smallest channel, so
                // grey or transparent pixels add nothing and strong, opaque colours add most.
                score += int64_t(AlphaComponent(row[x])) * (std::max({r8, g8, b8}) - std::min({r8, g8, b8}));
            }
        }
        // Strictly greater, so among equal scores the first icon found is kept.
        if (score > bestScore) {
            bestScore = score;
            best = std::move(bitmap);
        }
    }
    return best;
}

TEST(BitmapEditorScreenshot, Shell32IconAtEightHundredPercentInterop)
{
    const QString folder = qEnvironmentVariable("ATELIER_SCREENSHOT_DIR");
    // Both skips come before any resource work, so the test costs nothing when no folder is named.
    if (folder.isEmpty()) GTEST_SKIP() << "ATELIER_SCREENSHOT_DIR is not set";
    if (!HasWineModules()) GTEST_SKIP() << "wine64 is not installed";
    koResourcesKinds_Initialize();
    const std::unique_ptr<TBitmap> icon = Shell32Icon();
    // A null result from Shell32Icon ends the test here with a message.
    ASSERT_TRUE(icon) << "shell32.dll has no 32 x 32 icon";

    TBitmapEditor editor;
    editor.resize(420, 380);
    editor.show();
    editor.SetBitmap(*icon);
    editor.SetBackgroundColor(bcLight);
    editor.SetMagnification(8);
    editor.SetGrid(true);
    editor.SetSelection({FixedPoint(6, 7), FixedPoint(20, 7), FixedPoint(20, 19), FixedPoint(6, 19)});
    // FloatSelection returns null when nothing was lifted, and the offset is set only when it
    // returns an object.
    if (IBitmapEditorFloatingSelection* floating = editor.FloatSelection(faCutMove))
        floating->SetOffset(QPoint(4, 3));
    // Lets queued events run so that the window has drawn its contents before it is grabbed.
    QApplication::processEvents();

    const QPixmap picture = editor.grab();
    // Creates the folder and any missing parents if needed; save then fails only if the file can't
    // be written.
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QStringLiteral("bitmap-editor-view.png"));
    ASSERT_TRUE(picture.save(file, "PNG")) << file.toStdString();
}

} // namespace
