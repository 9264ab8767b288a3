// The editor is a widget: the tests that build one need an application, made once for the whole run.

#include "shell/koCursorService.h"

#include <QApplication>
#include <gtest/gtest.h>

#include <memory>

namespace {

class TQtApplicationEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        if (QApplication::instance()) return;
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        FApplication = std::make_unique<QApplication>(FArgc, FArgv);
    }
    // A process ending in exit() without TearDown (a death test) keeps its application, as the program's
    // does in main(): destroyed among the static destructors, it would outlive what it needs.
    ~TQtApplicationEnvironment() override { (void)FApplication.release(); }
    void TearDown() override
    {
        // Cursors must go before the application does.
        koCursorService_Finalize();
        FApplication.reset();
    }

private:
    int FArgc = 1;
    char FName[32] = "bitmaptools_tests";
    char* FArgv[2] = {FName, nullptr};
    std::unique_ptr<QApplication> FApplication;
};

[[maybe_unused]] ::testing::Environment* const Environment =
    ::testing::AddGlobalTestEnvironment(new TQtApplicationEnvironment);

} // namespace
