// The watcher that fits a loaded dock layout again while its window is still taking its size.
#include "shell/DockLayoutSettler.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace dock_layout_settler_test {

void Settle()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// A window whose central widget is a dock host, as in the main window, and another window beside it.
struct TSettlerWindows {
    TSettlerWindows()
    {
        Host = new QMainWindow(&Window);
        Host->setWindowFlags(Qt::Widget);
        Host->setCentralWidget(new QLabel(QStringLiteral("editor")));
        Window.setCentralWidget(Host);
        Window.resize(500, 400);
        Window.show();
        Other.resize(200, 100);
        Other.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window));
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Other));
        Settle();
    }
    QMainWindow Window;
    QMainWindow* Host = nullptr;
    QLabel Other{QStringLiteral("another window")};
};

TEST(DockLayoutSettler, FitsAgainAfterEachResizeUntilTheSavedSizeOrThePersonsFirstTouch)
{
    const struct {
        const char* Name;
        std::function<void(TSettlerWindows&)> Between; // what happens after the first resize
        bool StillActive;
    } cases[] = {
        {"nothing", [](TSettlerWindows&) {}, true},
        {"a key in the window", [](TSettlerWindows& w) { QTest::keyClick(w.Host->centralWidget(), Qt::Key_A); }, false},
        {"a click in the window", [](TSettlerWindows& w) { QTest::mouseClick(w.Host->centralWidget(), Qt::LeftButton); }, false},
        {"a wheel turn in the window",
         [](TSettlerWindows& w) {
             QWheelEvent wheel(QPointF(5, 5), w.Host->mapToGlobal(QPointF(5, 5)), {}, QPoint(0, 120), Qt::NoButton, {},
                               Qt::NoScrollPhase, false);
             QApplication::sendEvent(w.Host->centralWidget(), &wheel);
         },
         false},
        {"a key in another window", [](TSettlerWindows& w) { QTest::keyClick(&w.Other, Qt::Key_A); }, true},
        {"a click in another window", [](TSettlerWindows& w) { QTest::mouseClick(&w.Other, Qt::LeftButton); }, true},
    };
    for (const auto& [name, between, stillActive] : cases) {
        SCOPED_TRACE(name);
        TSettlerWindows windows;
        const QSize start = windows.Host->size();
        const QSize target = start + QSize(100, 80);
        std::vector<QSize> fitted; // the host's size each time the layout was fitted again
        TDockLayoutSettler settler(windows.Host, target, [&] { fitted.push_back(windows.Host->size()); });
        EXPECT_TRUE(settler.Active());
        Settle();
        EXPECT_TRUE(fitted.empty()) << "fitted with no resize";

        // Called once the host has its new size, not before.
        windows.Window.resize(windows.Window.size() + QSize(40, 30));
        EXPECT_TRUE(fitted.empty()) << "fitted before the host laid itself out";
        Settle();
        ASSERT_EQ(fitted.size(), 1u);
        EXPECT_EQ(fitted.back(), start + QSize(40, 30));

        between(windows);
        Settle();
        EXPECT_EQ(settler.Active(), stillActive);
        windows.Window.resize(windows.Window.size() + QSize(60, 50));
        Settle();
        if (!stillActive) {
            EXPECT_EQ(fitted.size(), 1u) << "fitted after the person took over";
            continue;
        }
        // At the saved size: fitted once more, then never again.
        ASSERT_EQ(fitted.size(), 2u);
        EXPECT_EQ(fitted.back(), target);
        EXPECT_FALSE(settler.Active());
        windows.Window.resize(windows.Window.size() - QSize(30, 30));
        Settle();
        EXPECT_EQ(fitted.size(), 2u);
    }
}

TEST(DockLayoutSettler, AGoneHostEndsTheWatch)
{
    int calls = 0;
    auto windows = std::make_unique<TSettlerWindows>();
    TDockLayoutSettler settler(windows->Host, QSize(9999, 9999), [&] { ++calls; });
    windows->Window.resize(600, 500);
    windows.reset(); // the resize's fitting is still queued
    Settle();
    EXPECT_EQ(calls, 0);
    QLabel later(QStringLiteral("a window opened later"));
    later.show();
    QTest::keyClick(&later, Qt::Key_A); // still filtered, with no host to compare with
    settler.Stop();
    EXPECT_FALSE(settler.Active());
}

} // namespace dock_layout_settler_test
