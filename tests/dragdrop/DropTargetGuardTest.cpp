// Parking and restoring the development environment's drop-target properties, against a fake window
// system.
#include "dragdrop/DropTargetGuard.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

// Stands in for the window system: FindWindow counts every call in Lookups and returns Main only
// for the class name "TAppBuilder", otherwise 0; ChildWindows returns Children whatever window it
// is given, and properties live in one map keyed by window and name.
class TFakeWindows : public IWindowPropertyStore {
public:
    THandle FindWindow(const QString& ClassName) override
    {
        ++Lookups;
        return ClassName == QLatin1String("TAppBuilder") ? Main : 0;
    }
    QList<THandle> ChildWindows(THandle) override { return Children; }
    // QMap::value returns 0 for a missing pair, so an absent property reads as 0 here.
    uintptr_t GetProp(THandle w, const QString& n) override { return Props.value({w, n}); }
    void SetProp(THandle w, const QString& n, uintptr_t v) override { Props[{w, n}] = v; }
    void RemoveProp(THandle w, const QString& n) override { Props.remove({w, n}); }

    THandle Main = 0;
    QList<THandle> Children;
    QMap<std::pair<THandle, QString>, uintptr_t> Props;
    int Lookups = 0;
};

const QString Live = QStringLiteral("OleDropTargetInterface");
const QString Saved = QStringLiteral("OleDropTargetInterfaceSaved");

TEST(DropTargetGuard, ParksAndRestoresOnlyUnderTheDebugger)
{
    TFakeWindows windows;
    windows.Main = 1;
    windows.Children = {2, 3, 4};
    windows.Props[{1, Live}] = 100;
    // Window 2 starts with only the saved name, yet it still enters the list with value 200 and
    // comes back under the live name after resume.
    windows.Props[{2, Saved}] = 200; // parked by another instance
    windows.Props[{3, Live}] = 300;  // 4 has neither
    // With the second argument false, nothing is looked up and no list is made, as the next two
    // checks show.
    SuspendIDEDropTargets(windows, false);
    EXPECT_EQ(windows.Lookups, 0);
    EXPECT_EQ(SuspendedDropTargets(), nullptr);

    SuspendIDEDropTargets(windows, true);
    ASSERT_NE(SuspendedDropTargets(), nullptr);
    // Windows 1, 2 and 3 make three entries in that order, with window 2 at index 1; window 4 has
    // neither property and is left out.
    ASSERT_EQ(SuspendedDropTargets()->size(), 3);
    EXPECT_EQ((*SuspendedDropTargets())[1].Window, 2u);
    EXPECT_EQ((*SuspendedDropTargets())[1].Value, 200u);
    EXPECT_FALSE(windows.Props.contains({1, Live}));
    EXPECT_EQ(windows.Props.value({1, Saved}), 100u);
    EXPECT_EQ(windows.Props.value({3, Saved}), 300u);

    ResumeIDEDropTargets(windows, true);
    EXPECT_EQ(SuspendedDropTargets(), nullptr);
    const QMap<std::pair<THandle, QString>, uintptr_t> restored{{{1, Live}, 100}, {{2, Live}, 200}, {{3, Live}, 300}};
    // Comparing the whole map proves that no saved name survives resume and that window 4 gained
    // nothing.
    EXPECT_EQ(windows.Props, restored);
}

TEST(DropTargetGuard, NoEnvironmentWindowMakesNoList)
{
    TFakeWindows windows;
    SuspendIDEDropTargets(windows, true);
    // One lookup finds no environment window (Main is 0), so suspend builds nothing and resume
    // touches no property.
    EXPECT_EQ(windows.Lookups, 1);
    EXPECT_EQ(SuspendedDropTargets(), nullptr);
    ResumeIDEDropTargets(windows, true);
    EXPECT_TRUE(windows.Props.isEmpty());
}

} // namespace
