#include "shell/koCursorService.h"
#include "shell/koGlyphService.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

// The tool bar glyphs and cursors of the dialog editor and the edit commands, as the program carries
// them: a glyph saved without alpha or at the wrong size, or a cursor whose hot spot misses its
// picture, would still load but show wrongly.
TEST(CarriedEditorResourcesTest, ToolGlyphsAndCursorsLoad)
{
    for (const char* name : {"DLGEDIT_LOCK", "DLGEDIT_GRID", "DLGEDIT_SNAP", "DLGEDIT_SELECTALL", "DLGEDIT_FRONT",
                             "DLGEDIT_BACK", "DLGEDIT_ALIGN", "DLGEDIT_SELECT", "DLGEDIT_DESIGN", "EDIT_CUT",
                             "EDIT_COPY", "EDIT_PASTE", "EDIT_DELETE", "EDIT_UNDO", "EDIT_REDO"}) {
        SCOPED_TRACE(name);
        const std::optional<QByteArray> bytes = FindProgramBitmap(QString::fromLatin1(name));
        ASSERT_TRUE(bytes);
        const QImage image = QImage::fromData(*bytes).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(16, 16));
        int opaque = 0;
        int clear = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                opaque += qAlpha(image.pixel(x, y)) == 255;
                clear += qAlpha(image.pixel(x, y)) == 0;
            }
        EXPECT_GT(opaque, 0);
        EXPECT_GT(clear, 0);
    }

    TCursorService service;
    for (const char* name : {"DLG_DESIGN_ADD", "dlg_design_move"}) {
        SCOPED_TRACE(name);
        const TCursor index = service.GetCursor(QString::fromLatin1(name), crDefault);
        ASSERT_NE(index, crDefault);
        const HCURSOR handle = ScreenCursors().Handle(index);
        ASSERT_NE(handle, ScreenCursors().Handle(crDefault));
        ASSERT_EQ(handle->Frames.size(), 1u);
        const QCursor& cursor = handle->Frames.front();
        const QImage image = cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(32, 32));
        ASSERT_TRUE(image.rect().contains(cursor.hotSpot())) << cursor.hotSpot().x() << "," << cursor.hotSpot().y();
        // The hot spot lies on the drawing (the crosshair's centre, the arrow's tip), not beside it.
        EXPECT_GT(qAlpha(image.pixel(cursor.hotSpot())), 0);
    }
}
