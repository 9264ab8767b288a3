#include "shell/koCursorService.h"
#include "shell/koGlyphService.h"

#include "x11/XSessionTesting.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    // The X tests run this program again on a private X display, where it may also serve as the other
    // program of a drag; everything else runs offscreen.
    if (!x_session_testing::IsXChild()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (x_session_testing::IsXDragSource()) return x_session_testing::RunXDragSource();
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    // Cursors and pictures must go before the application does.
    koCursorService_Finalize();
    koGlyphService_Finalize();
    return result;
}
