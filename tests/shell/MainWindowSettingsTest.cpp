// The settings classes the main window ships with: where the window goes, what it remembers of its
// folders and histories, and the program keeping its place across restarts on a real X server.
#include "model/koResourceModuleRes.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesModule.h"
#include "platform/PublishedProperties.h"
#include "shell/koAtelier.h"
#include "shell/koConfigurationService.h"
#include "app/main.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <sys/inotify.h>
#include <unistd.h>
#include "TestPaths.h"

namespace {

// Stored and StoreForm use FormPath directly in the store, while the service is given FormKey
// under AtelierRoot. The tests rely on these two naming the same key.
const QString AtelierRoot = QStringLiteral("\\Software\\Kestovar\\Atelier\\");
const QString FormKey = QStringLiteral("\\Forms\\Application");
const QString FormPath = AtelierRoot + QStringLiteral("Forms\\Application");

// Real main windows (which keep their own settings in a service that stores nothing) and a service on a
// store of the test's own.
class MainWindowSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test keeps the configuration factory that was in place and puts it back in TearDown.
        PublishedProperties_Initialize();
        FPreviousConfiguration = SetConfigurationServiceFactory(TDummyConfigurationServiceFactory::ClassInfo());
        // Service writes into Store, which the helpers below read and write directly.
        Service = std::make_shared<TConfigurationService>(Store, AtelierRoot);
    }
    void TearDown() override
    {
        // The windows are destroyed first, while the units they use are still initialized.
        Forms.clear();
        koAtelier_Finalize();
        SetConfigurationServiceFactory(FPreviousConfiguration);
        koResourcesFiler_Finalize();
    }
    TFormMain& NewForm()
    {
        // Each form is held by a unique_ptr, so the reference returned stays valid until TearDown
        // clears Forms.
        Forms.push_back(std::make_unique<TFormMain>());
        return *Forms.back();
    }
    static void Show(TFormMain& form)
    {
        form.show();
        // This ASSERT returns only from Show; the calling test goes on after a failure.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    }
    // What the store holds for the window as a number; missing values show as -999.
    int Stored(const char* name) const
    {
        const QString value = QString::fromLatin1(name);
        // -999 stands for a missing value so that it cannot be confused with -1, the default width
        // and height.
        return Store->ValueExists(FormPath, value) ? Store->ReadString(FormPath, value).toInt() : -999;
    }
    void StoreForm(int left, int top, int width, int height)
    {
        // Valid is written as 1 and Maximized as 0, so that loading takes this as a stored normal
        // placement.
        Store->WriteString(FormPath, QStringLiteral("Valid"), QStringLiteral("1"));
        Store->WriteString(FormPath, QStringLiteral("Left"), QString::number(left));
        Store->WriteString(FormPath, QStringLiteral("Top"), QString::number(top));
        Store->WriteString(FormPath, QStringLiteral("Width"), QString::number(width));
        Store->WriteString(FormPath, QStringLiteral("Height"), QString::number(height));
        Store->WriteString(FormPath, QStringLiteral("Maximized"), QStringLiteral("0"));
    }

    std::shared_ptr<TRegistryStore> Store = std::make_shared<TRegistryStore>();
    IConfigurationServicePtr Service;
    std::vector<std::unique_ptr<TFormMain>> Forms;
    TConfigurationServiceFactoryClass FPreviousConfiguration = nullptr;
};

// ---- the window's placement ----

TEST_F(MainWindowSettings, AShownWindowComesBackWhereItWas)
{
    TFormMain& first = NewForm();
    first.move(120, 80);
    first.resize(700, 500);
    Show(first);
    const QRect frame = first.frameGeometry();
    const QRect client = first.geometry();
    // The settings object reads the window it wraps when it is saved.
    TAtelierFormMainSettings saved(&first);
    Service->SaveSettings(FormKey, &saved);
    // The left and top saved are those of the frame, decoration included, while the width and
    // height are the client size of 700 x 500.
    EXPECT_EQ(Stored("Left"), frame.left());
    EXPECT_EQ(Stored("Top"), frame.top());
    EXPECT_EQ(Stored("Width"), 700);
    EXPECT_EQ(Stored("Height"), 500);
    EXPECT_EQ(Stored("Maximized"), 0);

    // Loaded before it shows, as at start-up; then saved again as at the end of that run.
    TFormMain& second = NewForm();
    TAtelierFormMainSettings loaded(&second);
    // Loading before the window shows is the order used at start-up; the window must stay hidden
    // until it is shown.
    EXPECT_TRUE(Service->LoadSettings(FormKey, &loaded));
    EXPECT_FALSE(second.isVisible()); // the application shows it
    Show(second);
    // Both the frame and the client geometry must come back, which shows that the frame offset was
    // not counted twice.
    EXPECT_EQ(second.frameGeometry(), frame);
    EXPECT_EQ(second.geometry(), client);
    // Saving the loaded object again must write the same numbers, so the place does not creep from
    // run to run.
    Service->SaveSettings(FormKey, &loaded);
    EXPECT_EQ(Stored("Left"), frame.left());
    EXPECT_EQ(Stored("Top"), frame.top());
    EXPECT_EQ(Stored("Width"), 700);
    EXPECT_EQ(Stored("Height"), 500);
}

TEST_F(MainWindowSettings, AMaximizedWindowKeepsItsNormalPlace)
{
    TFormMain& first = NewForm();
    first.move(150, 90);
    first.resize(640, 480);
    Show(first);
    const QRect frame = first.frameGeometry();
    // The normal frame is recorded before maximizing, because the saved Left, Top, Width and
    // Height must be that one.
    first.showMaximized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return first.isMaximized(); }));
    TAtelierFormMainSettings saved(&first);
    Service->SaveSettings(FormKey, &saved);
    EXPECT_EQ(Stored("Maximized"), 1);
    EXPECT_EQ(Stored("Left"), frame.left());
    EXPECT_EQ(Stored("Top"), frame.top());
    EXPECT_EQ(Stored("Width"), 640);
    EXPECT_EQ(Stored("Height"), 480);

    // Maximized at start-up and closed maximized: the normal place must not move either.
    TFormMain& second = NewForm();
    TAtelierFormMainSettings loaded(&second);
    EXPECT_TRUE(Service->LoadSettings(FormKey, &loaded));
    Show(second);
    EXPECT_TRUE(second.isMaximized());
    Service->SaveSettings(FormKey, &loaded);
    EXPECT_EQ(Stored("Left"), frame.left());
    EXPECT_EQ(Stored("Top"), frame.top());
    EXPECT_EQ(Stored("Width"), 640);
    EXPECT_EQ(Stored("Height"), 480);
}

// ---- what the settings hold and how they are applied ----

TEST_F(MainWindowSettings, DefaultsOfTheWindowAndFolderSettings)
{
    TFormMain& form = NewForm();
    form.move(33, 44);
    TAtelierFormMainSettings window(&form);
    TAtelierFolderSettings folders;
    // Fresh, and again after every value was changed and the defaults were put back.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_EQ(window.GetValue(QStringLiteral("Valid")), QVariant(false));
        EXPECT_EQ(window.GetValue(QStringLiteral("Left")), QVariant(33)); // as designed: where the window is
        EXPECT_EQ(window.GetValue(QStringLiteral("Top")), QVariant(44));
        EXPECT_EQ(window.GetValue(QStringLiteral("Width")), QVariant(-1));
        EXPECT_EQ(window.GetValue(QStringLiteral("Height")), QVariant(-1));
        EXPECT_EQ(window.GetValue(QStringLiteral("Maximized")), QVariant(false));
        EXPECT_FALSE(folders.Valid());
        EXPECT_EQ(folders.LastFileType(), 0);
        EXPECT_EQ(folders.LastFolder(), QString());
        ASSERT_NE(folders.OpenHistory(), nullptr);
        ASSERT_NE(folders.SaveHistory(), nullptr);
        EXPECT_EQ(folders.OpenHistory()->Count(), 0);
        EXPECT_EQ(folders.SaveHistory()->Count(), 0);

        for (const char* name : {"Valid", "Maximized"}) window.SetValue(QString::fromLatin1(name), true);
        for (const char* name : {"Left", "Top", "Width", "Height"}) window.SetValue(QString::fromLatin1(name), 5);
        folders.SetValid(true);
        folders.SetLastFileType(4);
        folders.SetLastFolder(QStringLiteral("/srv"));
        window.ResetDefaults();
        folders.ResetDefaults();
    }
}

TEST_F(MainWindowSettings, LoadingAnEmptyKeyLeavesTheWindowAsDesigned)
{
    TFormMain& form = NewForm();
    form.move(60, 70);
    const QSize size = form.size();
    TAtelierFormMainSettings settings(&form);
    settings.SetValue(QStringLiteral("Width"), 500);
    settings.SetValue(QStringLiteral("Maximized"), true);
    settings.SetValue(QStringLiteral("Top"), 12);
    // Nothing is stored, so LoadSettings returns false but still puts back the declared defaults.
    // Width and Height go to -1 and Maximized to false, while Top keeps the 12 that was set.
    EXPECT_FALSE(Service->LoadSettings(FormKey, &settings));
    EXPECT_EQ(settings.GetValue(QStringLiteral("Valid")), QVariant(false));
    EXPECT_EQ(settings.GetValue(QStringLiteral("Width")), QVariant(-1));
    EXPECT_EQ(settings.GetValue(QStringLiteral("Height")), QVariant(-1));
    EXPECT_EQ(settings.GetValue(QStringLiteral("Maximized")), QVariant(false));
    EXPECT_EQ(settings.GetValue(QStringLiteral("Left")), QVariant(60)); // no declared default: kept
    EXPECT_EQ(settings.GetValue(QStringLiteral("Top")), QVariant(12));
    // The form itself is left untouched: no position, size or maximized state is applied from a
    // missing key.
    EXPECT_EQ(form.pos(), QPoint(60, 70));
    EXPECT_EQ(form.size(), size);
    EXPECT_FALSE(form.isMaximized());
}

TEST_F(MainWindowSettings, AppliedPlacesArePulledBackOntoTheScreen)
{
    const struct {
        int Left, Top, Width, Height;
        QPoint Applied;
    } cases[] = {
        {100, -20, 800, 600, {100, 0}},
        {-900, 50, 800, 600, {0, 50}},   // nothing of it would show
        {-700, 50, 800, 600, {-700, 50}}, // a part shows: left as it is
        {-5, -1, 40, 30, {-5, 0}},
    };
    // Each case stores a place and loads it into a new, hidden form. The position is corrected
    // both in the form and in the settings object, and the size is kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Left << "," << c.Top);
        TFormMain& form = NewForm();
        StoreForm(c.Left, c.Top, c.Width, c.Height);
        TAtelierFormMainSettings settings(&form);
        EXPECT_TRUE(Service->LoadSettings(FormKey, &settings));
        // Corrected in the object too, so that the next save writes the corrected place.
        EXPECT_EQ(settings.GetValue(QStringLiteral("Left")), QVariant(c.Applied.x()));
        EXPECT_EQ(settings.GetValue(QStringLiteral("Top")), QVariant(c.Applied.y()));
        EXPECT_EQ(form.pos(), c.Applied);
        EXPECT_EQ(form.size(), QSize(c.Width, c.Height));
        EXPECT_FALSE(form.isVisible());
    }
}

// ---- the folders and their histories ----

TEST_F(MainWindowSettings, HistoriesKeepTheirLayoutAndAShorterListReadsOnlyItsOwnLines)
{
    const QString folders = AtelierRoot + QStringLiteral("Folders");
    const QString open = AtelierRoot + QStringLiteral("FoldersOpenHistory");
    auto lines = [](int count) {
        QStringList result;
        for (int i = 0; i < count; ++i) result << QStringLiteral("/res/file%1.res").arg(i);
        return result;
    };
    {
        TAtelierFolderSettings settings;
        settings.SetValid(true);
        // Five lines are saved first, then three, to see what the shorter save does with the lines
        // beyond its count.
        settings.OpenHistory()->AddStrings(lines(5));
        Service->SaveSettings(QStringLiteral("\\Folders"), &settings);
        settings.OpenHistory()->Clear();
        settings.OpenHistory()->AddStrings({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
        settings.SaveHistory()->Add(QStringLiteral("/out/saved.exe"));
        settings.SetLastFileType(2);
        settings.SetLastFolder(QStringLiteral("/out"));
        Service->SaveSettings(QStringLiteral("\\Folders"), &settings);
    }
    QStringList names = Store->GetValueNames(folders);
    names.sort();
    // The Folders key holds exactly these five values and nothing else.
    EXPECT_EQ(names, (QStringList{"LastFileType", "LastFolder", "OpenHistory", "SaveHistory", "Valid"}));
    EXPECT_EQ(Store->ReadString(folders, QStringLiteral("LastFileType")), QStringLiteral("2"));
    EXPECT_EQ(Store->ReadString(folders, QStringLiteral("LastFolder")), QStringLiteral("/out"));
    EXPECT_EQ(Store->ReadString(folders, QStringLiteral("Valid")), QStringLiteral("1"));
    EXPECT_EQ(Store->GetDataType(folders, QStringLiteral("OpenHistory")), rdBinary);
    // The history is also kept as a binary value: UTF-16 text, each line ending in CR LF, with no
    // terminator. Three lines of 3 characters make 9 UTF-16 units, which is 18 bytes.
    EXPECT_EQ(Store->ReadBinaryData(folders, QStringLiteral("OpenHistory")),
              QByteArray(reinterpret_cast<const char*>(u"A\r\nB\r\nC\r\n"), 18));
    EXPECT_EQ(Store->GetDataType(folders, QStringLiteral("SaveHistory")), rdBinary);
    // Count says 3, so a load reads only keys 0 to 2, even though keys 3 and 4 remain.
    EXPECT_EQ(Store->ReadString(open, QStringLiteral("Count")), QStringLiteral("3"));
    EXPECT_EQ(Store->ReadString(open, QStringLiteral("2")), QStringLiteral("C"));
    EXPECT_EQ(Store->ReadString(open, QStringLiteral("3")), lines(5)[3]); // left from the longer list
    EXPECT_EQ(Store->ReadString(open, QStringLiteral("4")), lines(5)[4]);
    const QString save = AtelierRoot + QStringLiteral("FoldersSaveHistory");
    EXPECT_EQ(Store->ReadString(save, QStringLiteral("Count")), QStringLiteral("1"));
    EXPECT_EQ(Store->ReadString(save, QStringLiteral("0")), QStringLiteral("/out/saved.exe"));

    TAtelierFolderSettings loaded;
    // The entry present before loading must not survive the load: the loaded list replaces it
    // instead of adding to it.
    loaded.OpenHistory()->Add(QStringLiteral("from before"));
    EXPECT_TRUE(Service->LoadSettings(QStringLiteral("\\Folders"), &loaded));
    EXPECT_TRUE(loaded.Valid());
    EXPECT_EQ(loaded.LastFileType(), 2);
    EXPECT_EQ(loaded.LastFolder(), QStringLiteral("/out"));
    EXPECT_EQ(loaded.OpenHistory()->Strings(), (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}));
    EXPECT_EQ(loaded.SaveHistory()->Strings(), QStringList{QStringLiteral("/out/saved.exe")});
}

// The window itself loads both objects when it is made and saves them when it goes.
TEST_F(MainWindowSettings, TheWindowStoresItsSettingsWhenItGoes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("registry.json"));
    // The previous file name is kept so that it can be restored at the end of the test.
    const QString previousFile = SetRegistryFileName(file);
    koConfigurationService_Initialize();
    SetConfigurationServiceRoot({}, AtelierRoot);
    {
        // The seed is written and flushed in its own block, before the window is made, so that the
        // window's load at construction finds it.
        TRegistryStore seed(file);
        seed.WriteString(AtelierRoot + QStringLiteral("FoldersOpenHistory"), QStringLiteral("Count"), QStringLiteral("1"));
        seed.WriteString(AtelierRoot + QStringLiteral("FoldersOpenHistory"), QStringLiteral("0"), QStringLiteral("/seen.res"));
        seed.WriteString(AtelierRoot + QStringLiteral("Folders"), QStringLiteral("Valid"), QStringLiteral("1"));
        seed.Flush();
    }
    {
        auto form = std::make_unique<TFormMain>();
        EXPECT_EQ(form->SettingsFolder()->OpenHistory()->Strings(), QStringList{QStringLiteral("/seen.res")});
        form->move(40, 30);
        form->resize(600, 400);
        form->SettingsFolder()->SaveHistory()->Add(QStringLiteral("/new.exe"));
        // The workspace, the folders and the window go to the file together: it is replaced once (each
        // replacement is a write and a sync of the whole file).
        const int watch = inotify_init1(IN_NONBLOCK);
        ASSERT_GE(watch, 0);
        ASSERT_GE(inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_MOVED_TO | IN_CREATE), 0);
        // Destroying the window is what saves its settings.
        form.reset();
        int replaced = 0;
        alignas(inotify_event) char events[64 * 1024];
        // The descriptor is non-blocking, so read fails once the queue is empty, and that ends the
        // loop.
        for (ssize_t n; (n = read(watch, events, sizeof events)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                if ((event->mask & (IN_MOVED_TO | IN_CREATE)) && event->len > 0 && QString::fromLocal8Bit(event->name) == QStringLiteral("registry.json"))
                    ++replaced;
                // Each event takes its header plus len bytes of name, so this is the step to the
                // next one.
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        close(watch);
        EXPECT_EQ(replaced, 1);
    }
    // The real service is shut down and the dummy factory and the previous file name are put back
    // before the file is read directly.
    koConfigurationService_Finalize();
    SetConfigurationServiceFactory(TDummyConfigurationServiceFactory::ClassInfo());
    SetRegistryFileName(previousFile);

    TRegistryStore disk(file);
    const QString folders = AtelierRoot + QStringLiteral("Folders");
    EXPECT_EQ(disk.ReadBinaryData(folders, QStringLiteral("SaveHistory")),
              QByteArray(reinterpret_cast<const char*>(u"/new.exe\r\n"), 20));
    EXPECT_EQ(disk.ReadString(AtelierRoot + QStringLiteral("FoldersSaveHistory"), QStringLiteral("0")), QStringLiteral("/new.exe"));
    const QString window = AtelierRoot + QStringLiteral("Forms\\Application");
    EXPECT_EQ(disk.ReadString(window, QStringLiteral("Valid")), QStringLiteral("1"));
    EXPECT_EQ(disk.ReadString(window, QStringLiteral("Left")), QStringLiteral("40"));
    EXPECT_EQ(disk.ReadString(window, QStringLiteral("Top")), QStringLiteral("30"));
    EXPECT_EQ(disk.ReadString(window, QStringLiteral("Width")), QStringLiteral("600"));
    EXPECT_EQ(disk.ReadString(window, QStringLiteral("Height")), QStringLiteral("400"));
}

// ---- the real program on an X server with a window manager ----

// A private X server with a window manager that frames its windows, as a desktop does.
class TPrivateDesktop {
public:
    ~TPrivateDesktop()
    {
        // The window manager is stopped before the server. Each process is asked to terminate, and
        // is killed if it has not finished within 5 seconds.
        for (QProcess* process : {&FManager, &FServer}) {
            if (process->state() == QProcess::NotRunning) continue;
            process->terminate();
            if (!process->waitForFinished(5000)) process->kill();
            process->waitForFinished(5000);
        }
    }
    // False when no display could be started.
    bool Start(const QString& directory)
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString manager = QStandardPaths::findExecutable(QStringLiteral("openbox"));
        // Display numbers start at 100 plus the process id modulo 300, so parallel runs tend to
        // pick different numbers. Up to 20 numbers are tried, and a number whose lock file exists
        // is skipped.
        for (int number = 100 + QCoreApplication::applicationPid() % 300, tries = 0; tries < 20; ++number, ++tries) {
            if (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number))) continue;
            FServer.start(server, {QStringLiteral(":%1").arg(number), QStringLiteral("-screen"), QStringLiteral("0"),
                                   QStringLiteral("1280x1024x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
            const QString socket = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
            if (!FServer.waitForStarted(5000)) return false;
            // The server is up once its socket appears. If it exits first, another server took the
            // number, and the loop tries the next one.
            if (!QTest::qWaitFor([&] { return QFile::exists(socket) || FServer.state() == QProcess::NotRunning; }, 10000)
                || FServer.state() == QProcess::NotRunning) {
                FServer.waitForFinished(1000);
                continue; // taken by another server meanwhile
            }
            Display = QStringLiteral(":%1").arg(number);
            break;
        }
        // An empty Display means no number could be used within the 20 tries.
        if (Display.isEmpty()) return false;
        // The manager runs its start-up command once it manages the screen.
        const QString ready = directory + QStringLiteral("/wm-ready");
        Environment = QProcessEnvironment::systemEnvironment();
        Environment.insert(QStringLiteral("DISPLAY"), Display);
        // The manager gets its own configuration and cache folders inside the test's folder, so
        // the user's settings play no part.
        Environment.insert(QStringLiteral("XDG_CONFIG_HOME"), directory + QStringLiteral("/config"));
        Environment.insert(QStringLiteral("XDG_CACHE_HOME"), directory + QStringLiteral("/cache"));
        FManager.setProcessEnvironment(Environment);
        FManager.start(manager, {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
        // Start succeeds only when the manager has run its start-up command, which creates the
        // ready file once it manages the screen.
        return FManager.waitForStarted(5000) && QTest::qWaitFor([&] { return QFile::exists(ready); }, 15000);
    }
    // Runs a tool on the display; its output, empty when it failed.
    QString Run(const QString& tool, const QStringList& arguments) const
    {
        QProcess process;
        process.setProcessEnvironment(Environment);
        process.start(tool, arguments);
        // Output is returned only when the tool finishes within 20 seconds with exit code 0.
        if (!process.waitForFinished(20000) || process.exitCode() != 0) return {};
        return QString::fromLocal8Bit(process.readAllStandardOutput());
    }

    QString Display;
    QProcessEnvironment Environment;

private:
    QProcess FServer;
    QProcess FManager;
};

// Where the window manager shows the program's window and what the program stored when it ended.
struct TRunPlacement {
    // OnScreen is the window's position as the window manager reports it. Left, Top, Width and
    // Height are read from the registry file after the program ended.
    QPoint OnScreen;
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// The program run on a private X display with a window manager, opening an empty RES file (so that no splash
// shows first), its settings in a registry file of the test's own.
class MainWindowPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QFile::exists(program)) GTEST_SKIP() << "program not built";
        for (const char* tool : {"Xvfb", "openbox", "xdotool"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) GTEST_SKIP() << tool << " is not installed";
        // Skipping here ends the test before the empty RES is written.
        if (!desktop.Start(dir.path())) GTEST_SKIP() << "no private X display could be started";
        koResourceModuleRes_Initialize();
        // An empty resource module is saved as the file the program opens, with the RES unit
        // initialized only for that write.
        TResourceModule().SaveToFile(res);
        koResourceModuleRes_Finalize();
        koResourcesFiler_Finalize();
    }

    const QString program = QStringLiteral(ATELIER_PROGRAM_PATH);
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    // dir is declared before desktop, so desktop is destroyed first and its processes stop before
    // the folder is removed. res and registry are declared after dir, so dir exists when they are
    // made from it.
    QTemporaryDir dir;
    TPrivateDesktop desktop;
    const QString res = dir.filePath("start.res");
    const QString registry = dir.filePath("registry.json");
};

TEST_F(MainWindowPlacement, StaysPutAcrossRestartsInterop)
{
    auto run = [&](TRunPlacement& placement) {
        QProcess process;
        QProcessEnvironment environment = desktop.Environment;
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("ATELIER_REGISTRY_FILE"), registry);
        process.setProcessEnvironment(environment);
        process.start(program, {res});
        ASSERT_TRUE(process.waitForStarted(10000));
        const QString pid = QString::number(process.processId());
        // xdotool waits until a visible window of the program's pid exists, and the first window
        // id it prints is used.
        QString window = desktop.Run(xdotool, {"search", "--sync", "--onlyvisible", "--pid", pid}).section('\n', 0, 0);
        ASSERT_FALSE(window.isEmpty()) << "the program's window did not show";
        QTest::qWait(1000); // the manager frames and places it
        // The --shell output has lines X= and Y=, which are read as the window's position on
        // screen.
        const QString shape = desktop.Run(xdotool, {"getwindowgeometry", "--shell", window});
        for (const QString& line : shape.split('\n')) {
            if (line.startsWith("X=")) placement.OnScreen.setX(line.mid(2).toInt());
            if (line.startsWith("Y=")) placement.OnScreen.setY(line.mid(2).toInt());
        }
        ASSERT_TRUE(shape.contains("X=")) << shape.toStdString();
        // The program is ended with terminate so that it saves its settings as it closes; exit
        // code 0 shows it did so normally.
        process.terminate();
        ASSERT_TRUE(process.waitForFinished(20000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        TRegistryStore store(registry);
        const QString key = AtelierRoot + QStringLiteral("Forms\\Application");
        ASSERT_EQ(store.ReadString(key, "Valid"), QStringLiteral("1"));
        placement.Left = store.ReadString(key, "Left").toInt();
        placement.Top = store.ReadString(key, "Top").toInt();
        placement.Width = store.ReadString(key, "Width").toInt();
        placement.Height = store.ReadString(key, "Height").toInt();
    };
    TRunPlacement first, second;
    ASSERT_NO_FATAL_FAILURE(run(first));
    ASSERT_NO_FATAL_FAILURE(run(second));
    // The second run, started from what the first one stored, must show in the same place and
    // store the same numbers.
    EXPECT_EQ(second.OnScreen, first.OnScreen);
    EXPECT_EQ(second.Left, first.Left);
    EXPECT_EQ(second.Top, first.Top);
    EXPECT_EQ(second.Width, first.Width);
    EXPECT_EQ(second.Height, first.Height);
}

// A window kept maximized shows at its normal size first and is maximized by the manager a moment later;
// the panes must not lose height to that, run after run: every run saves the layout it found.
TEST_F(MainWindowPlacement, AMaximizedWindowSavesTheLayoutItFoundInterop)
{
    {
        TRegistryStore seed(registry);
        const QString key = AtelierRoot + QStringLiteral("Forms\\Application");
        // The seed stores a normal place of 900 x 600 at (40, 30) with Maximized set, so the
        // window shows at that size first and is then maximized.
        for (const auto& [name, value] : {std::pair{"Valid", "1"}, {"Left", "40"}, {"Top", "30"}, {"Width", "900"},
                                          {"Height", "600"}, {"Maximized", "1"}})
            seed.WriteString(key, QString::fromLatin1(name), QString::fromLatin1(value));
        seed.Flush();
    }

    // The layout the run saved, and the size of the pane host it was saved at.
    auto run = [&](QString& layout, QSize& host) {
        QProcess process;
        QProcessEnvironment environment = desktop.Environment;
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        environment.insert(QStringLiteral("ATELIER_REGISTRY_FILE"), registry);
        process.setProcessEnvironment(environment);
        process.start(program, {res});
        ASSERT_TRUE(process.waitForStarted(10000));
        const QString pid = QString::number(process.processId());
        const QString window = desktop.Run(xdotool, {"search", "--sync", "--onlyvisible", "--pid", pid}).section('\n', 0, 0);
        ASSERT_FALSE(window.isEmpty()) << "the program's window did not show";
        // The manager maximizes it (the screen is 1280 wide); on a loaded machine that can take a while.
        const bool maximized = QTest::qWaitFor([&] {
            // The window counts as maximized once its width reaches 1200 on the 1280-wide screen.
            const QString geometry = desktop.Run(xdotool, {"getwindowgeometry", window});
            const QRegularExpressionMatch size = QRegularExpression(QStringLiteral("Geometry: (\\d+)x(\\d+)")).match(geometry);
            return size.hasMatch() && size.captured(1).toInt() >= 1200;
        }, 30000);
        EXPECT_TRUE(maximized) << "the manager did not maximize the window";
        QTest::qWait(500); // the layout settles at the new size
        process.terminate();
        ASSERT_TRUE(process.waitForFinished(20000));
        ASSERT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
        TRegistryStore store(registry);
        // The layout and the size of the pane host are read from Forms\Main. -1 stands for a size
        // that was not stored.
        const QString key = AtelierRoot + QStringLiteral("Forms\\Main");
        layout = store.ReadString(key, "Layout");
        const auto number = [&](const char* name) {
            return store.ValueExists(key, QString::fromLatin1(name)) ? store.ReadString(key, QString::fromLatin1(name)).toInt() : -1;
        };
        host = QSize(number("LayoutWidth"), number("LayoutHeight"));
        ASSERT_FALSE(layout.isEmpty());
        EXPECT_EQ(store.ReadString(AtelierRoot + QStringLiteral("Forms\\Application"), "Maximized"), QStringLiteral("1"));
    };
    // The first run saves the layout the window was made with; from the second on, the one each read.
    QString first;
    QSize firstHost;
    // Both of the first two runs write into first. The first run saves the layout the window was
    // made with, and the second saves the one it read, which becomes the reference.
    ASSERT_NO_FATAL_FAILURE(run(first, firstHost));
    ASSERT_NO_FATAL_FAILURE(run(first, firstHost));
    // A host taller than the 600 the window was seeded with shows that the layout was saved at the
    // maximized size.
    EXPECT_GT(firstHost.height(), 600) << "the window was not maximized, or its size was not saved";
    // Runs 3 to 5 must each save the same host size and layout, so the panes lose nothing from run
    // to run.
    for (int again = 3; again <= 5; ++again) {
        SCOPED_TRACE(again);
        QString layout;
        QSize host;
        ASSERT_NO_FATAL_FAILURE(run(layout, host));
        EXPECT_EQ(host, firstHost);
        EXPECT_EQ(layout, first) << "the panes moved between runs";
    }
}

} // namespace
