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

namespace {

// The first 32 x 32 icon image of shell32.dll, preferring one with an alpha channel.
std::unique_ptr<TBitmap> Shell32Icon()
{
    std::unique_ptr<TBitmap> found;
    for (const auto& [module, r] : WineResources({RT_ICON})) {
        if (module.compare(QStringLiteral("shell32.dll"), Qt::CaseInsensitive) != 0) continue;
        TIconResourceItem item{TResourceIdent(r.Name)};
        TBytesStream data(r.Data);
        item.LoadFromStream(data, r.Data.size());
        std::unique_ptr<TBitmap> bitmap, mask, inverse;
        dynamic_cast<IGraphicTransparentResourceItem&>(item).GetBitmaps(bitmap, mask, inverse);
        if (!bitmap || bitmap->Width() != 32 || bitmap->Height() != 32) continue;
        if (bitmap->PixelFormat() == pf32bit) return bitmap;
        if (!found) found = std::move(bitmap);
    }
    return found;
}

TEST(BitmapEditorScreenshot, Shell32IconAtEightHundredPercentInterop)
{
    const QString folder = qEnvironmentVariable("ATELIER_SCREENSHOT_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "ATELIER_SCREENSHOT_DIR is not set";
    if (!HasWineModules()) GTEST_SKIP() << "wine64 is not installed";
    koResourcesKinds_Initialize();
    const std::unique_ptr<TBitmap> icon = Shell32Icon();
    ASSERT_TRUE(icon) << "shell32.dll has no 32 x 32 icon";

    TBitmapEditor editor;
    editor.resize(420, 380);
    editor.show();
    editor.SetBitmap(*icon);
    editor.SetBackgroundColor(bcLight);
    editor.SetMagnification(8);
    editor.SetGrid(true);
    editor.SetSelection({FixedPoint(6, 7), FixedPoint(20, 7), FixedPoint(20, 19), FixedPoint(6, 19)});
    if (IBitmapEditorFloatingSelection* floating = editor.FloatSelection(faCutMove))
        floating->SetOffset(QPoint(4, 3));
    QApplication::processEvents();

    const QPixmap picture = editor.grab();
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QStringLiteral("bitmap-editor-view.png"));
    ASSERT_TRUE(picture.save(file, "PNG")) << file.toStdString();
}

} // namespace
