#include "XTesting.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char* argv[])
{
    // The X tests run this program again on their own X server; everything else runs offscreen.
    if (!IsXChild() && !IsXCopier()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (IsXCopier()) return RunXCopier();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
