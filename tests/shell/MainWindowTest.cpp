// The main window: module commands through scripted prompts, the caption, recent files, progress and
// the Messages pane; and the real program started on a file.
#include "../model/TestKinds.h"
#include "../platform/PeerTools.h"
#include "MainWindowTesting.h"
#include "model/koResourceModulePE.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "model/VersionInfo.h"
#include "platform/CrashHandler.h"
#include "platform/RegistryStore.h"
#include "platform/SysUtils.h"
#include "platform/UpdateGuard.h"
#include "shell/koAtelier.h"
#include "shell/koAtelierFrame.h"
#include "shell/koConfigurationService.h"
#include "shell/koMessageList.h"
#include "app/main.h"
#include "views/koResourceViewGeneric.h"
#include "editors/koAtelierBinary.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QWindow>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <csignal>
#include <stdexcept>

namespace {


void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A reader of ".bad" files that explains in the message log why it gives up.
class TComplainingReader : public TCustomResourceModuleReader {
    RESOURCE_MODULE_FILER_CLASS(TComplainingReader, TCustomResourceModuleReader)
public:
    static bool Handles(const QString& FileName) { return FileName.endsWith(QStringLiteral(".bad")); }
    static bool Handles(TStream*) { return false; }
    std::unique_ptr<TCustomResourceModule> LoadFromStream(TStream&) override
    {
        LogMessage(QStringLiteral("Record 3 is damaged"), rmError);
        throw Exception(QStringLiteral("Cannot read the file"));
    }
};

class MainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto prompts = std::make_unique<TScriptedPrompts>();
        Prompts = prompts.get();
        Form = std::make_unique<TFormMain>(std::move(prompts));
        // A RES file with two resources to open.
        ResFile = Dir.filePath("two.res");
        WritePayloadRes(ResFile, 2);
    }
    void TearDown() override { Form.reset(); }
    TCustomResourceModule* Module() const { return Form->FrameAtelier()->ResourceModule(); }
    // Changes the first item's data as an editor would.
    void EditFirstItem()
    {
        TCustomResourceItem* item = Module()->Items()->Items(0);
        TMemoryStream data;
        data.WriteBytes("edited");
        data.SetPosition(0);
        item->LoadFromStream(data, data.Size());
    }

    TMainWindowUnits Units;
    QTemporaryDir Dir;
    QString ResFile;
    TScriptedPrompts* Prompts = nullptr;
    std::unique_ptr<TFormMain> Form;
};

TEST_F(MainWindow, NewModuleCaptionFollowsChanges)
{
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Atelier by Lorn Kestovar"));
    EXPECT_FALSE(Form->Dirty());
    auto item = std::make_unique<TResourceItemGeneric>(Ord(5));
    item->SetResourceType(TResourceIdent::FromOrdinal(RT_RCDATA));
    item->SetModule(Module());
    item.release();
    EXPECT_TRUE(Form->Dirty());
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("New file - Atelier - Changed"));
}

TEST_F(MainWindow, OpenShowsTheModuleAndKeepsTheFolder)
{
    Prompts->OpenName = ResFile;
    Form->Action("ActionFileOpen")->trigger();
    EXPECT_EQ(Form->Filename(), ResFile);
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("two.res - Atelier"));
    EXPECT_EQ(Module()->Items()->Count(), 2);
    EXPECT_EQ(Form->SettingsFolder()->LastFolder(), Dir.path() + QLatin1Char('/'));
    EXPECT_TRUE(Prompts->LastOpen.Filter.contains(QStringLiteral("*.res")));
    EXPECT_TRUE(Prompts->LastOpen.Filter.endsWith(QStringLiteral("*.*"))); // "All files" last
    // The dialog starts with every file the program opens, modules and resource files alike.
    const QStringList filters = DialogFilterToNameFilters(Prompts->LastOpen.Filter);
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters.first().startsWith(QStringLiteral("All supported files ("))) << filters.first().toStdString();
    for (const char* pattern : {"*.res", "*.dcr", "*.rc", "*.exe", "*.dll", "*.mui"})
        EXPECT_TRUE(filters.first().split(QRegularExpression("[ ()]")).contains(QString::fromLatin1(pattern))) << pattern;
    EXPECT_LE(Prompts->LastOpen.FilterIndex, 1);
    EXPECT_EQ(Form->SettingsFolder()->OpenHistory()->Strings(), QStringList{ResFile});
    // Loading marks nothing as changed.
    EXPECT_FALSE(Form->Dirty());
}

TEST_F(MainWindow, UnknownFileGivesAClearErrorAndANewModule)
{
    const QString text = Dir.filePath("notes.txt");
    WriteFile(text, "no resources here");
    Prompts->OpenName = text;
    Form->Action("ActionFileOpen")->trigger();
    ASSERT_EQ(Prompts->Errors.size(), 1);
    EXPECT_EQ(Prompts->Errors[0],
              QStringLiteral("Atelier: %1: not a module of a kind the program reads").arg(text));
    EXPECT_TRUE(Form->Filename().isEmpty());
    ASSERT_NE(Module(), nullptr);
    EXPECT_EQ(Module()->Items()->Count(), 0);
    EXPECT_FALSE(Form->SettingsFolder()->OpenHistory()->Strings().contains(text));
}

// A file of another kind chosen in File > Open (a picture, a text) is said to be no module once, in one
// sentence that names it; a module without resources opens as an empty tree, and Messages says why.
TEST_F(MainWindow, FilesWithoutResourcesSayWhyOnce)
{
    const QString picture = Dir.filePath("picture.bmp");
    {
        QImage image(4, 3, QImage::Format_RGB888);
        image.fill(Qt::red);
        ASSERT_TRUE(image.save(picture, "BMP"));
    }
    const QString text = Dir.filePath("notes.txt");
    WriteFile(text, "no resources here");
    const QString corpus = QStringLiteral(ATELIER_FUZZ_CORPUS "/pe/");
    const struct {
        QString File;
        const char* Error;   // the one error box; empty: none
        const char* Message; // what Messages says; empty: nothing about resources
    } cases[] = {
        {picture, "Atelier: %1: not a module of a kind the program reads", ""},
        {text, "Atelier: %1: not a module of a kind the program reads", ""},
        {corpus + "pe_save--div0-alignment.dll", "", "The module has no resources: it has no resource directory."},
        // Its data directory names a resource directory that holds no entry.
        {corpus + "pe_image--section-table-moved.dll", "", "The module has no resources: its resource directory is empty."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File.toStdString());
        ASSERT_TRUE(QFileInfo(c.File).isFile());
        Prompts->Errors.clear();
        Form->FrameAtelier()->SetPaneVisible(Form->MessagesPane(), false); // empties the pane
        Prompts->OpenName = c.File;
        Form->Action("ActionFileOpen")->trigger();
        Settle();
        if (*c.Error) {
            ASSERT_EQ(Prompts->Errors.size(), 1);
            EXPECT_EQ(Prompts->Errors[0], QString::fromLatin1(c.Error).arg(c.File));
        } else {
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
            EXPECT_EQ(Form->Filename(), c.File);
        }
        ASSERT_NE(Module(), nullptr);
        EXPECT_EQ(Module()->Items()->Count(), 0);
        Form->FlushMessages();
        QStringList told;
        QAbstractItemModel* model = Form->ListViewMessages()->model();
        for (int row = 0; row < model->rowCount(); ++row)
            for (int column = 0; column < model->columnCount(); ++column)
                if (model->index(row, column).data().toString().contains(QStringLiteral("resources")))
                    told << model->index(row, column).data().toString();
        EXPECT_EQ(told, *c.Message ? QStringList{QString::fromLatin1(c.Message)} : QStringList());
    }
}

// A file named on the command line that does not open is said, as from File > Open, and the window stays
// with its empty module: the program goes on for the next file.
TEST_F(MainWindow, CommandLineFileThatFailsLeavesTheWindowOpen)
{
    const QString garbage = Dir.filePath("garbage.rc");
    WriteFile(garbage, "this is not a resource script {{{\n");
    Form->SetCommandLine({garbage});
    bool quit = false;
    // As at start-up: the file opens once the window shows, within the application's loop, which a quit
    // ends with 0.
    QTimer::singleShot(0, Form.get(), [&] { Form->show(); });
    QTimer::singleShot(3000, qApp, [] { QCoreApplication::exit(1); });
    quit = QApplication::exec() == 0;
    EXPECT_FALSE(quit) << "the program ended";
    EXPECT_TRUE(Form->isVisible());
    ASSERT_EQ(Prompts->Errors.size(), 1);
    EXPECT_TRUE(Prompts->Errors[0].contains(garbage)) << Prompts->Errors[0].toStdString();
    EXPECT_TRUE(Form->Filename().isEmpty());
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Atelier by Lorn Kestovar"));
    EXPECT_FALSE(Form->SettingsFolder()->OpenHistory()->Strings().contains(garbage));
    // The next file opens in the same window.
    Prompts->OpenName = ResFile;
    Form->Action("ActionFileOpen")->trigger();
    EXPECT_EQ(Form->Filename(), ResFile);
    EXPECT_EQ(Module()->Items()->Count(), 2);
}

// The box that says a command-line script did not compile is the window's own dialog: its parent is the
// main window, it shows once the window is on screen, centred on it, with the window's title beside.
TEST(MainWindowStart, ScriptThatFailsIsToldInABoxCentredOnTheWindow)
{
    TMainWindowUnits units;
    QTemporaryDir dir;
    const QString script = dir.filePath(QStringLiteral("broken.rc"));
    WriteFile(script, "1 RCDATA \"missing.bin\"\n");
    TFormMain form; // the program's own boxes, not scripted answers
    form.SetCommandLine({script});
    form.resize(900, 600);
    struct {
        bool Seen = false;
        QWidget* Parent = nullptr;
        bool WindowExposed = false;
        QPoint Centre, WindowCentre;
        QString Text;
    } box;
    // Looks for the box while it is up, then answers it as a person does.
    QTimer look;
    look.setInterval(20);
    QObject::connect(&look, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* shown = qobject_cast<QMessageBox*>(widget);
            if (!shown || !shown->isVisible() || box.Seen) continue;
            box.Seen = true;
            box.Parent = shown->parentWidget();
            box.WindowExposed = form.windowHandle() && form.windowHandle()->isExposed();
            box.Centre = shown->frameGeometry().center();
            box.WindowCentre = form.frameGeometry().center();
            box.Text = shown->text();
            QTest::keyClick(shown, Qt::Key_Return);
        }
    });
    look.start();
    QTimer::singleShot(0, &form, [&] { form.show(); });
    // Both timers end with the test: one left behind would end a later test's loop.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    giveUp.start(5000);
    // Ends the loop once the box was answered.
    QTimer done;
    done.setInterval(20);
    QObject::connect(&done, &QTimer::timeout, [&] {
        if (box.Seen && !QApplication::activeModalWidget()) QCoreApplication::exit(0);
    });
    done.start();
    EXPECT_EQ(QApplication::exec(), 0) << "no box was shown and answered";
    look.stop();
    giveUp.stop();
    done.stop();
    ASSERT_TRUE(box.Seen);
    EXPECT_TRUE(box.Text.contains(QStringLiteral("RC compilation failed"))) << box.Text.toStdString();
    EXPECT_EQ(box.Parent, &form);
    EXPECT_TRUE(box.WindowExposed);
    EXPECT_LE((box.Centre - box.WindowCentre).manhattanLength(), 4)
        << box.Centre.x() << "," << box.Centre.y() << " vs " << box.WindowCentre.x() << "," << box.WindowCentre.y();
    form.close();
}

// Prompts whose information boxes land in a list of the test's.
class TToldPrompts : public TScriptedPrompts {
public:
    explicit TToldPrompts(QStringList& Told) : FTold(Told) {}
    void Information(QWidget*, const QString& Text) override { FTold << Text; }

private:
    QStringList& FTold;
};

// A settings file out of reach (it cannot be read, or written) ends nothing: the window starts on a file,
// works and closes, and says once why its settings are not kept, also when the file fails only at the end.
TEST(MainWindowSettingsFile, OutOfReachIsSaidOnceAndEndsNothing)
{
    const TMainWindowUnits units;
    QTemporaryDir dir;
    const QString res = dir.filePath("two.res");
    WritePayloadRes(res, 2);
    const struct {
        const char* Name;
        const char* File;
        std::function<void()> Before, AtTheEnd;
    } cases[] = {
        {"a folder in its place", "taken/registry.json", [&] { QDir(dir.path()).mkpath("taken/registry.json"); }, {}},
        {"its folder is a file", "plain/registry.json", [&] { WriteFile(dir.filePath("plain"), "x"); }, {}},
        {"out of reach only at the end", "late/registry.json", [&] { QDir(dir.path()).mkpath("late"); },
         [&] {
             QFile::remove(dir.filePath("late/registry.json"));
             QDir(dir.path()).mkpath("late/registry.json");
         }},
    };
    const TConfigurationServiceFactoryClass previousFactory = SetConfigurationServiceFactory(TConfigurationServiceFactory::ClassInfo());
    TFinally restore([&] { SetConfigurationServiceFactory(previousFactory); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString file = dir.filePath(QString::fromLatin1(c.File));
        const QString previousFile = SetRegistryFileName(file);
        TFinally restoreFile([&] { SetRegistryFileName(previousFile); });
        c.Before();
        QStringList told; // outlives the window's prompts, for what it says on its way out
        auto owned = std::make_unique<TToldPrompts>(told);
        TToldPrompts* prompts = owned.get();
        std::unique_ptr<TFormMain> form;
        ASSERT_NO_THROW(form = std::make_unique<TFormMain>(std::move(owned)));
        form->SetCommandLine({res});
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return form->Filename() == res; }, 10000));
        Settle();
        EXPECT_TRUE(prompts->Errors.isEmpty()) << prompts->Errors.join('\n').toStdString();
        EXPECT_EQ(form->FrameAtelier()->ResourceModule()->Items()->Count(), 2);
        // Work that writes settings (the history, the panes) says nothing more.
        form->Action("ActionViewMessages")->trigger();
        form->Action("ActionViewMessages")->trigger();
        form->LoadFile(res);
        Settle();
        const QStringList toldWhileRunning = told;
        if (c.AtTheEnd) {
            EXPECT_TRUE(toldWhileRunning.isEmpty()) << toldWhileRunning.join('\n').toStdString();
            c.AtTheEnd();
        } else {
            ASSERT_EQ(toldWhileRunning.size(), 1);
            EXPECT_TRUE(toldWhileRunning[0].contains(QDir::toNativeSeparators(file))) << toldWhileRunning[0].toStdString();
            EXPECT_TRUE(toldWhileRunning[0].contains(QStringLiteral("cannot be written"))) << toldWhileRunning[0].toStdString();
        }
        form->close();
        EXPECT_TRUE(prompts->Errors.isEmpty()) << prompts->Errors.join('\n').toStdString();
        ASSERT_NO_THROW(form.reset());
        // At the end: said once, as a failure to write, whether it was said before or not.
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_TRUE(told[0].contains(QStringLiteral("cannot be written"))) << told[0].toStdString();
    }
}

// What the person did wrong is told under the program's name; only a failure that escaped the
// program's own checks is an application error; a silent abort shows nothing.
TEST_F(MainWindow, ErrorBoxTitles)
{
    const struct {
        const char* Name;
        std::exception_ptr Error;
        QStringList Shown;
    } cases[] = {
        {"a value refused", std::make_exception_ptr(EConvertError("'x' is not a valid integer value")),
         {"Atelier: 'x' is not a valid integer value"}},
        {"a file that does not open", std::make_exception_ptr(EFOpenError("Cannot open file \"a.res\"")),
         {"Atelier: Cannot open file \"a.res\""}},
        {"any failure the program raises", std::make_exception_ptr(Exception("Multiple MUI items not supported")),
         {"Atelier: Multiple MUI items not supported"}},
        {"a fault outside the program's checks", std::make_exception_ptr(std::out_of_range("vector index")),
         {"Application Error: vector index"}},
        {"a silent abort", std::make_exception_ptr(EAbort("Operation aborted")), {}},
    };
    for (const auto& c : cases) {
        Prompts->Errors.clear();
        Form->ExceptionFilter(c.Error);
        EXPECT_EQ(Prompts->Errors, c.Shown) << c.Name;
    }
}

TEST_F(MainWindow, FailedOpenKeepsTheMessagesThatExplainIt)
{
    TComplainingReader::ClassInfo()->Register(0);
    const QString broken = Dir.filePath("module.bad");
    WriteFile(broken, "whatever");
    try {
        Form->LoadFile(broken);
        ADD_FAILURE() << "no error";
    } catch (const Exception& error) {
        // The reason does not name the file, so the message does.
        EXPECT_EQ(error.Message(), "\"" + broken + "\" could not be opened.\r\rCannot read the file");
    }
    TComplainingReader::ClassInfo()->Unregister();
    // What the reader logged while failing stays visible.
    EXPECT_TRUE(Form->FrameAtelier()->PaneVisible(Form->MessagesPane()));
    Form->FlushMessages();
    ASSERT_EQ(Form->MessageList()->rowCount(), 1);
    EXPECT_EQ(Form->MessageList()->Text(0), QStringLiteral("Record 3 is damaged"));
    EXPECT_EQ(Module()->Items()->Count(), 0);
}

TEST_F(MainWindow, SavePromptOnCloseWithUnsavedChanges)
{
    Form->LoadFile(ResFile);
    EditFirstItem();
    ASSERT_TRUE(Form->Dirty());
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("two.res - Atelier - Changed"));

    Prompts->Answers = {IMainFormPrompts::paCancel};
    EXPECT_FALSE(Form->close());
    EXPECT_EQ(Prompts->Asked.size(), 1);
    EXPECT_EQ(Prompts->Asked[0], QStringLiteral("The current resource file has been modified.\rDo you wish to save the changes now?"));

    // Yes saves under the module's own name and lets the close go on.
    Prompts->Answers = {IMainFormPrompts::paYes};
    EXPECT_TRUE(Form->close());
    auto saved = TCustomResourceModule::LoadFromFile(ResFile);
    TMemoryStream data;
    saved->Items()->Items(0)->SaveToStream(data);
    EXPECT_EQ(data.Size(), 6);
}

TEST_F(MainWindow, NoDiscardsAndCancelStopsTheNewModule)
{
    Form->LoadFile(ResFile);
    EditFirstItem();
    Prompts->Answers = {IMainFormPrompts::paCancel};
    Form->Action("ActionFileNewModule")->trigger();
    EXPECT_EQ(Form->Filename(), ResFile);
    Prompts->Answers = {IMainFormPrompts::paNo};
    Form->Action("ActionFileNewModule")->trigger();
    EXPECT_TRUE(Form->Filename().isEmpty());
    EXPECT_FALSE(Form->Dirty());
    EXPECT_EQ(Module()->Items()->Count(), 0);
}

TEST_F(MainWindow, SaveAsResAndRcCommitsTheNameAfterTheWrite)
{
    Form->LoadFile(ResFile);
    // A name typed without extension takes the chosen type's first one.
    Prompts->SaveName = Dir.filePath("copy");
    Prompts->SaveFilterIndex = 0;
    EXPECT_TRUE(Form->SaveFile(true));
    EXPECT_TRUE(Form->Filename().endsWith(QStringLiteral("copy.res"))) << Form->Filename().toStdString();
    EXPECT_TRUE(QFile::exists(Form->Filename()));
    EXPECT_EQ(Form->SettingsFolder()->SaveHistory()->Strings().first(), Form->Filename());

    Prompts->SaveName = Dir.filePath("script.rc");
    EXPECT_TRUE(Form->SaveFile(true));
    EXPECT_EQ(Form->Filename(), Dir.filePath("script.rc"));
    EXPECT_TRUE(ReadFile(Dir.filePath("script.rc")).contains("RCDATA"));

    // A write that fails keeps the old name and adds nothing to the history.
    const QString before = Form->Filename();
    Prompts->SaveName = Dir.filePath("no/such/folder/x.res");
    EXPECT_THROW(Form->SaveFile(true), Exception);
    EXPECT_EQ(Form->Filename(), before);
    EXPECT_FALSE(Form->SettingsFolder()->SaveHistory()->Strings().contains(Prompts->SaveName));

    // Cancelled: nothing is saved.
    Prompts->SaveName.clear();
    EXPECT_FALSE(Form->SaveFile(true));
}

// A "Save as" that fails keeps the encoding the module had: the next plain save writes the script as
// it was read, not in the encoding chosen for the write that failed.
TEST_F(MainWindow, FailedSaveAsKeepsTheEncoding)
{
    Form->LoadFile(ResFile);
    Prompts->WarningAnswer = true;
    Prompts->SaveName = Dir.filePath("script.rc");
    ASSERT_TRUE(Form->SaveFile(true));
    // Now the dialog offers the script's encodings.
    Prompts->SaveEncodingIndex = 1; // Unicode
    ASSERT_TRUE(Form->SaveFile(true));
    ASSERT_EQ(Prompts->SaveEncodings, QStringList({"ASCII", "Unicode", "UTF-8", "UTF-8 with BOM"}));
    ASSERT_EQ(Module()->Encoding(), QStringLiteral("Unicode"));
    const QByteArray unicode = ReadFile(Dir.filePath("script.rc"));
    ASSERT_TRUE(unicode.startsWith("\xFF\xFE")) << unicode.left(16).toHex().toStdString();

    // Below a file: no folder can be made there (a missing one is made for the script's header).
    Prompts->SaveName = Dir.filePath("script.rc/x.rc");
    Prompts->SaveEncodingIndex = 0; // ASCII
    EXPECT_THROW(Form->SaveFile(true), Exception);
    EXPECT_EQ(Module()->Encoding(), QStringLiteral("Unicode"));

    EditFirstItem();
    ASSERT_TRUE(Form->SaveFile(false));
    EXPECT_TRUE(ReadFile(Dir.filePath("script.rc")).startsWith("\xFF\xFE"));

    // Cancel in the warning before an opened script is written anew: nothing saved, nothing changed.
    Form->LoadFile(Dir.filePath("script.rc"));
    const QString read = Module()->Encoding();
    Prompts->WarningAnswer = false;
    Prompts->SaveName = Dir.filePath("other.rc");
    Prompts->SaveEncodingIndex = read == QStringLiteral("ASCII") ? 1 : 0;
    EXPECT_FALSE(Form->SaveFile(true));
    EXPECT_FALSE(QFile::exists(Dir.filePath("other.rc")));
    EXPECT_EQ(Module()->Encoding(), read);
}

// An opened script's own encoding is the one Save As offers first: a script saved under another name, the
// encoding left as offered, is its text as read, byte for byte, not a script written anew in ANSI (nor its
// text with the symbol data the program keeps for itself after it).
TEST_F(MainWindow, SaveAsOffersTheScriptsOwnEncoding)
{
    const struct {
        const char* Name;
        QByteArray Bytes;
        const char* Offered;
    } cases[] = {
        {"utf16.rc", QByteArray("\xFF\xFE") + QByteArray::fromRawData(reinterpret_cast<const char*>(u"// kept\r\n1 RCDATA { 1 }\r\n"), 50), "Unicode"},
        {"ansi.rc", "// kept\r\n1 RCDATA { 1 }\r\n", "ASCII"},
        {"utf8-bom.rc", "\xEF\xBB\xBF// kept \xC3\xBC\r\n1 RCDATA { 1 }\r\n", "UTF-8 with BOM"},
        {"utf8.rc", "#pragma code_page(65001)\r\n// kept \xC3\xBC\r\n1 RCDATA { 1 }\r\n", "UTF-8"},
        {"cp1252.rc", "#pragma code_page(1252)\r\n// kept \xFC\r\n1 RCDATA { 1 }\r\n", "ANSI 1252"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString script = Dir.filePath(c.Name);
        {
            QFile f(script);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.Bytes);
        }
        Form->LoadFile(script);
        EXPECT_EQ(Module()->Encoding(), QString::fromLatin1(c.Offered));
        Prompts->Asked.clear();
        Prompts->WarningAnswer = false; // a question would stop the save
        Prompts->SaveName = Dir.filePath(QStringLiteral("copy-") + c.Name);
        Prompts->SaveEncodingIndex = -1;
        ASSERT_TRUE(Form->SaveFile(true)) << Prompts->Asked.join('\n').toStdString();
        EXPECT_EQ(Prompts->SaveOfferedEncoding, QString::fromLatin1(c.Offered)) << Prompts->SaveEncodings.join('|').toStdString();
        EXPECT_EQ(ReadFile(Prompts->SaveName).toHex().toStdString(), c.Bytes.toHex().toStdString());
        EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join('\n').toStdString();
    }
}

TEST_F(MainWindow, SaveOfANewModuleAsksForAName)
{
    Prompts->SaveName.clear();
    EXPECT_FALSE(Form->SaveFile(false));
    EXPECT_TRUE(Prompts->SaveProposedName.isEmpty());
    EXPECT_TRUE(Prompts->SaveFilter.contains(QStringLiteral("*.rc")));
}

TEST_F(MainWindow, RecentFilesKeepSixteenAndNumberBeyondNine)
{
    for (int i = 0; i < 17; ++i) {
        const QString name = Dir.filePath(QStringLiteral("m%1.res").arg(i));
        QFile::copy(ResFile, name);
        Form->LoadFile(name);
    }
    Form->LoadFile(Dir.filePath("m3.res")); // again: moves to the top
    const QStringList history = Form->SettingsFolder()->OpenHistory()->Strings();
    ASSERT_EQ(history.size(), 16);
    EXPECT_EQ(history.first(), Dir.filePath("m3.res"));
    EXPECT_FALSE(history.contains(Dir.filePath("m0.res")));
    EXPECT_EQ(history.count(Dir.filePath("m3.res")), 1);

    Form->UpdateRecentMenu();
    const QList<QAction*> actions = Form->RecentMenu()->actions();
    EXPECT_TRUE(actions[0]->text().startsWith(QStringLiteral("&0  ")));
    EXPECT_TRUE(actions[10]->text().startsWith(QStringLiteral("&A  ")));
    EXPECT_TRUE(actions[15]->text().startsWith(QStringLiteral("&F  ")));
    EXPECT_EQ(actions[0]->statusTip(), QStringLiteral("Open \"%1\"").arg(history.first()));
    Form->UpdateRecentMenu(); // rebuilt, not added twice
    const QList<QAction*> rebuilt = Form->RecentMenu()->actions();
    EXPECT_EQ(rebuilt.size(), actions.size());
    rebuilt[1]->trigger();
    EXPECT_EQ(Form->Filename(), history[1]);
}

// A file named relative to the folder the program started in (the command line) is remembered by its
// full name: the recent entry opens it from wherever the program runs next time.
TEST_F(MainWindow, FileNamedRelativelyIsRememberedByItsFullName)
{
    const QString previous = QDir::currentPath();
    TFinally back([&] { QDir::setCurrent(previous); });
    QDir::setCurrent(Dir.path());
    Form->OpenCommandLine({QStringLiteral("two.res")});
    EXPECT_EQ(Form->Filename(), ResFile);
    ASSERT_FALSE(Form->SettingsFolder()->OpenHistory()->Strings().isEmpty());
    EXPECT_EQ(Form->SettingsFolder()->OpenHistory()->Strings().first(), ResFile);

    QTemporaryDir elsewhere;
    QDir::setCurrent(elsewhere.path());
    WriteFile(elsewhere.filePath("two.res"), "not a resource file");
    Form->NewFile();
    Form->UpdateRecentMenu();
    const QList<QAction*> actions = Form->RecentMenu()->actions();
    ASSERT_FALSE(actions.isEmpty());
    actions[0]->trigger();
    EXPECT_EQ(Form->Filename(), ResFile);
    EXPECT_EQ(Module()->Items()->Count(), 2);
}

TEST_F(MainWindow, RevertDropsTheChanges)
{
    Form->LoadFile(ResFile);
    EXPECT_FALSE(Form->Action("ActionFileRevert")->isEnabled());
    EditFirstItem();
    EXPECT_TRUE(Form->Action("ActionFileRevert")->isEnabled());
    // Changes are thrown away only once the person says so.
    Prompts->WarningAnswer = true;
    Form->Action("ActionFileRevert")->trigger();
    EXPECT_EQ(Prompts->Asked.filter(QStringLiteral("Discard every change")).size(), 1);
    EXPECT_FALSE(Form->Dirty());
    TMemoryStream data;
    Module()->Items()->Items(0)->SaveToStream(data);
    EXPECT_EQ(data.Size(), 9); // "payload 1"
}

TEST_F(MainWindow, ProgressShowsInTheStatusBar)
{
    Form->ShowProgress(psBegin, 0, 10, QStringLiteral("Loading"));
    EXPECT_EQ(Form->StatusText(0), QStringLiteral("Loading"));
    EXPECT_EQ(Form->StatusText(1), QStringLiteral("..."));
    EXPECT_FALSE(Form->ProgressBar()->isHidden());
    Form->ShowProgress(psProgress, 4, 10, QStringLiteral("Item 4"));
    EXPECT_EQ(Form->StatusText(1), QStringLiteral("Item 4"));
    EXPECT_EQ(Form->ProgressBar()->value(), 4);
    Form->ShowProgress(psEnd, 10, 10, QStringLiteral("Loading"));
    EXPECT_TRUE(Form->StatusText(0).isEmpty());
    EXPECT_TRUE(Form->ProgressBar()->isHidden());
}

TEST_F(MainWindow, MessagesPaneShowsCopiesAndClearsWhenHidden)
{
    EXPECT_FALSE(Form->FrameAtelier()->PaneVisible(Form->MessagesPane()));
    LogMessage(QStringLiteral("first"), rmInfo);
    LogMessage(QStringLiteral("second"), rmWarning);
    LogMessage(QStringLiteral("third"), rmError);
    EXPECT_TRUE(Form->FrameAtelier()->PaneVisible(Form->MessagesPane()));
    Settle();
    QTreeView* list = Form->ListViewMessages();
    ASSERT_EQ(list->model()->rowCount(), 3);
    list->clearSelection();
    EXPECT_FALSE(Form->Action("ActionMessagesCopy")->isEnabled());
    list->selectAll();
    Form->Action("ActionMessagesCopy")->trigger();
    const QString copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied.count(QLatin1Char('\r')), 2);
    EXPECT_TRUE(copied.endsWith(QStringLiteral("\tthird")));
    EXPECT_TRUE(copied.contains(QStringLiteral("\tfirst\r")));

    Form->FrameAtelier()->SetPaneVisible(Form->MessagesPane(), false);
    EXPECT_EQ(list->model()->rowCount(), 0);
    LogMessage(QStringLiteral("again"), rmInfo);
    EXPECT_TRUE(Form->FrameAtelier()->PaneVisible(Form->MessagesPane()));
}

TEST_F(MainWindow, DebugMenuHoldsTheCrashHandlerTestsAndTheFreezeTestAsksFirst)
{
    QMenu* debug = nullptr;
    for (QAction* action : Form->menuBar()->actions())
        if (action->text() == QStringLiteral("D&ebug")) debug = action->menu();
    ASSERT_NE(debug, nullptr);
    EXPECT_EQ(debug->menuAction()->objectName(), QStringLiteral("ActionDebug"));
    QStringList captions;
    for (QAction* action : debug->actions()) captions << action->text();
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&Cause Access Violation"), QStringLiteral("&Test freeze-detection")}));
    EXPECT_EQ(debug->menuAction()->isVisible(), DebuggerAttached());

    QTemporaryDir reports;
    ASSERT_TRUE(InstallCrashHandler(QStringLiteral("Atelier test"), reports.path()));
    int hung = 0;
    Form->OnHang = [&] { ++hung; };
    const QString asked = QStringLiteral("Hang application: This will hang the application.\rThe application will not "
                                         "be able to recover from this and must be terminated.");
    // Cancel: nothing happens.
    Form->Action(QStringLiteral("ActionDebugTestFreeze"))->trigger();
    EXPECT_EQ(Prompts->Errors, QStringList{asked});
    EXPECT_EQ(FreezeTimeout(), 0);
    EXPECT_EQ(hung, 0);
    // OK: the watchdog waits ten seconds for the hung window.
    Prompts->ErrorAnswer = true;
    Form->Action(QStringLiteral("ActionDebugTestFreeze"))->trigger();
    EXPECT_EQ(FreezeTimeout(), 10000);
    EXPECT_EQ(hung, 1);
    SetFreezeTimeout(0);
    UninstallCrashHandler();
}

// However many messages come, the list takes them a few times a second, each batch as one insertion,
// and whatever is left over once the event loop runs again.
TEST_F(MainWindow, MessagesArriveInBatchesByTheClock)
{
    qint64 now = 1000;
    Form->SetClock([&now] { return now; });
    const TMessageListModel* model = Form->MessageList();
    std::vector<std::pair<int, int>> insertions;
    QObject::connect(model, &QAbstractItemModel::rowsInserted, Form.get(),
                     [&](const QModelIndex&, int first, int last) { insertions.emplace_back(first, last); });
    const auto texts = [model] {
        QStringList result;
        for (int i = 0; i < model->rowCount(); ++i) result << model->Text(i);
        return result;
    };
    LogMessage(QStringLiteral("one"), rmInfo);
    EXPECT_EQ(texts(), QStringList{"one"}) << "the first message shows at once";
    LogMessage(QStringLiteral("two"), rmWarning);
    LogMessage(QStringLiteral("three"), rmError);
    EXPECT_EQ(texts(), QStringList{"one"});
    now += 250;
    LogMessage(QStringLiteral("four"), rmInfo);
    EXPECT_EQ(texts(), (QStringList{"one", "two", "three", "four"}));
    LogMessage(QStringLiteral("five"), rmInfo);
    EXPECT_EQ(model->rowCount(), 4);
    Settle();
    EXPECT_EQ(texts(), (QStringList{"one", "two", "three", "four", "five"}));
    EXPECT_EQ(insertions, (std::vector<std::pair<int, int>>{{0, 0}, {1, 3}, {4, 4}}));
    // Each row keeps its message: kind icon and the message itself for navigation.
    EXPECT_EQ(model->Message(2)->GetKind(), rmError);
    EXPECT_FALSE(model->index(2, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_TRUE(Form->FrameAtelier()->PaneVisible(Form->MessagesPane()));

    // Hiding the pane drops what is listed and what is still to come.
    LogMessage(QStringLiteral("six"), rmInfo);
    Form->FrameAtelier()->SetPaneVisible(Form->MessagesPane(), false);
    Settle();
    EXPECT_EQ(model->rowCount(), 0);
}

// A message withdrawn (no longer true) leaves the list, whether listed already or still to come; the
// others stay in their order.
TEST_F(MainWindow, AWithdrawnMessageLeavesTheList)
{
    qint64 now = 1000;
    Form->SetClock([&now] { return now; });
    const TMessageListModel* model = Form->MessageList();
    const auto texts = [model] {
        QStringList result;
        for (int i = 0; i < model->rowCount(); ++i) result << model->Text(i);
        return result;
    };
    const auto message = [](const char* Text) { return std::make_shared<TResourceMessage>(QString::fromLatin1(Text), rmWarning); };
    const IResourceMessagePtr listed = message("listed"), kept = message("kept"), coming = message("coming"),
                              last = message("last");
    LogResourceMessage(listed);
    LogResourceMessage(kept);
    now += 250;
    LogResourceMessage(coming);
    LogResourceMessage(last);
    ASSERT_EQ(texts(), (QStringList{"listed", "kept", "coming"}));
    WithdrawResourceMessage(listed);
    WithdrawResourceMessage(last);
    EXPECT_EQ(texts(), (QStringList{"kept", "coming"}));
    Settle();
    EXPECT_EQ(texts(), (QStringList{"kept", "coming"})) << "what was still to come does not come";
    WithdrawResourceMessage(listed);
    EXPECT_EQ(texts(), (QStringList{"kept", "coming"}));
}

TEST_F(MainWindow, DroppedModuleOpensAndOtherFilesBecomeResources)
{
    Form->DropFiles({ResFile, Dir.filePath("ignored.bin")});
    EXPECT_EQ(Form->Filename(), ResFile);

    // Two raw files: both added, the module changed.
    WriteFile(Dir.filePath("first data.bin"), "one");
    WriteFile(Dir.filePath("second.bin"), "two");
    const int before = Module()->Items()->Count();
    Form->DropFiles({Dir.filePath("first data.bin"), Dir.filePath("second.bin")});
    EXPECT_EQ(Module()->Items()->Count(), before + 2);
    EXPECT_TRUE(Form->Dirty());

    // A later file that fails keeps those added before it, and the module counts as changed.
    Form->LoadFile(ResFile);
    WriteFile(Dir.filePath("third.bin"), "three");
    EXPECT_THROW(Form->DropFiles({Dir.filePath("third.bin"), Dir.filePath("missing.bin")}), Exception);
    EXPECT_EQ(Module()->Items()->Count(), before + 1);
    EXPECT_TRUE(Form->Dirty());
}

TEST_F(MainWindow, SymbolListsAreWrittenAndReadInTheCurrentFolder)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(Dir.path());
    WriteFile(Dir.filePath("symbols.txt"), "IDC_ONE=1\r\nIDC_TWO=0x20\r\nIDC_ONE=5\r\n");
    Form->ReadSymbolList();
    TResourceSymbols* symbols = Module()->Symbols();
    QStringList read;
    for (int i = 0; i < symbols->Count(); ++i)
        read << symbols->Items(i)->Symbol() + QLatin1Char('=') + symbols->Items(i)->LiteralValue();
    // A name on two lines takes the first line's value; the symbol table keeps one symbol of a name.
    EXPECT_EQ(read, (QStringList{"IDC_ONE=1", "IDC_TWO=0x20"}));
    QFile::remove(Dir.filePath("symbols.txt"));
    Form->WriteSymbolList();
    EXPECT_EQ(ReadFile(Dir.filePath("symbols.txt")), QByteArray("IDC_ONE=1\r\nIDC_TWO=0x20\r\n"));
    QDir::setCurrent(previous);
}

TEST_F(MainWindow, SymbolListIsReadWholeBeforeTheSymbolsChange)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(Dir.path());
    TResourceSymbols* symbols = Module()->Symbols();
    // A value may name a symbol listed after it.
    WriteFile(Dir.filePath("symbols.txt"), "IDS_NOFILE=(IDS_STATES + SEQ_S_NOFILE)\r\nIDS_STATES=1020\r\nSEQ_S_NOFILE=0\r\n");
    Form->ReadSymbolList();
    ASSERT_NE(symbols->Find("IDS_NOFILE"), nullptr);
    EXPECT_EQ(symbols->Find("IDS_NOFILE")->Value(), QVariant(1020));
    EXPECT_EQ(symbols->Find("IDS_NOFILE")->LiteralValue(), "(IDS_STATES + SEQ_S_NOFILE)");

    // A list that opens but cannot be read leaves the symbols as they were.
    QFile::remove(Dir.filePath("symbols.txt"));
    ASSERT_TRUE(QFile::link("/proc/self/mem", Dir.filePath("symbols.txt")));
    const int count = symbols->Count();
    EXPECT_THROW(Form->ReadSymbolList(), Exception);
    EXPECT_EQ(symbols->Count(), count);
    EXPECT_NE(symbols->Find("IDS_NOFILE"), nullptr);
    QFile::remove(Dir.filePath("symbols.txt"));
    QDir::setCurrent(previous);
}

TEST_F(MainWindow, PeModuleSavedAsPeInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    REQUIRE_PEER_TOOL(gcc, "x86_64-w64-mingw32-gcc");
    WriteFile(Dir.filePath("t.rc"), "1 RCDATA { \"one\" }\n");
    ASSERT_TRUE(RunPeerTool(windres, {Dir.filePath("t.rc"), "-O", "coff", "-o", Dir.filePath("t.o")}).Ok());
    WriteFile(Dir.filePath("main.c"), "int main(void){return 0;}\n");
    ASSERT_TRUE(RunPeerTool(gcc, {Dir.filePath("main.c"), Dir.filePath("t.o"), "-o", Dir.filePath("t.exe")}).Ok());
    Form->LoadFile(Dir.filePath("t.exe"));
    EXPECT_TRUE(Form->CanSave());
    EditFirstItem();
    Prompts->SaveName = Dir.filePath("copy.exe");
    ASSERT_TRUE(Form->SaveFile(true));
    auto saved = TCustomResourceModule::LoadFromFile(Dir.filePath("copy.exe"));
    ASSERT_NE(saved, nullptr);
    TMemoryStream data;
    saved->Items()->Items(0)->SaveToStream(data);
    EXPECT_EQ(data.Size(), 6);
}

// The program's environment for a test: no window on a screen, settings in the folder.
QProcessEnvironment ProgramEnvironment(const QTemporaryDir& Dir)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("ATELIER_REGISTRY_FILE"), Dir.filePath("registry.json"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), Dir.filePath("cache"));
    return environment;
}

TEST(Program, StartsOnAFileAndEndsCleanlyInterop)
{
    const QString program = QStringLiteral(ATELIER_PROGRAM_PATH);
    if (!QFile::exists(program)) GTEST_SKIP() << "program not built";
    QTemporaryDir dir;
    auto module = std::make_unique<TResourceModule>();
    const QString res = dir.filePath("start.res");
    koResourceModuleRes_Initialize();
    module->SaveToFile(res);
    koResourceModuleRes_Finalize();
    koResourcesFiler_Finalize();
    QProcess process;
    process.setProcessEnvironment(ProgramEnvironment(dir));
    process.start(program, {res});
    ASSERT_TRUE(process.waitForStarted(10000));
    // The file opens once the window shows; then the program is asked to end. A debug build on a
    // loaded machine needs a while to get there.
    QTest::qWait(6000);
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << process.readAllStandardError().toStdString();
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    // The opened file went into the history that the program saved on its way out.
    EXPECT_TRUE(ReadFile(dir.filePath("registry.json")).contains("start.res"));
}

// The program itself with a settings file it can neither read nor write (a folder in its place): it starts
// on a file and ends as asked, with the reason written out once, where it used to end at start-up.
TEST(Program, StartsWithASettingsFileOutOfReachInterop)
{
    const QString program = QStringLiteral(ATELIER_PROGRAM_PATH);
    if (!QFile::exists(program)) GTEST_SKIP() << "program not built";
    QTemporaryDir dir;
    const QString res = dir.filePath("start.res");
    {
        const TMainWindowUnits units;
        WritePayloadRes(res, 1);
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("registry.json"));
    QProcess process;
    process.setProcessEnvironment(ProgramEnvironment(dir));
    process.start(program, {res});
    ASSERT_TRUE(process.waitForStarted(10000));
    QTest::qWait(6000);
    EXPECT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(20000));
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << errors.toStdString();
    EXPECT_EQ(process.exitCode(), 0) << errors.toStdString();
    EXPECT_EQ(errors.count(QStringLiteral("cannot be written")), 1) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("crashed"))) << errors.toStdString();
}

// --help and --version answered as Qt programs answer them, an unknown option and every file it cannot
// open refused by name, each before a window shows.
TEST(Program, CommandLineOptionsAndFilesItCannotOpen)
{
    const QString program = QStringLiteral(ATELIER_PROGRAM_PATH);
    if (!QFile::exists(program)) GTEST_SKIP() << "program not built";
    QTemporaryDir dir;
    QDir(dir.path()).mkdir("folder");
    const QString version = QStringLiteral("Atelier ") + TVersionInfo::VersionToString(ProgramVersionInfo().FileVersion());
    const struct {
        QStringList Arguments;
        int ExitCode;
        QStringList Output, Errors; // lines or parts of lines each must hold
    } cases[] = {
        {{"--help"}, 0, {"Usage: ", "[options] [files...]", "-h, --help", "-v, --version", "files  "}, {}},
        {{"-h"}, 0, {"[options] [files...]"}, {}},
        {{"--version"}, 0, {version + "\n"}, {}},
        {{"--frobnicate", "x.res"}, 1, {}, {"Unknown option 'frobnicate'."}},
        // After "--" a name that looks like an option is a file.
        {{"--", "--help"}, 1, {}, {"Cannot open \"--help\": there is no such file."}},
        {{"missing.res", "folder"}, 1, {},
         {"Cannot open \"missing.res\": there is no such file.", "Cannot open \"folder\": it is a folder."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        QProcess process;
        process.setProcessEnvironment(ProgramEnvironment(dir));
        process.setWorkingDirectory(dir.path());
        process.start(program, c.Arguments);
        ASSERT_TRUE(process.waitForFinished(20000)) << "the program did not end by itself";
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), c.ExitCode) << errors.toStdString();
        for (const QString& part : c.Output) EXPECT_TRUE(output.contains(part)) << part.toStdString() << " not in\n" << output.toStdString();
        for (const QString& part : c.Errors) EXPECT_TRUE(errors.contains(part)) << part.toStdString() << " not in\n" << errors.toStdString();
        if (c.ExitCode != 0) EXPECT_TRUE(output.isEmpty()) << output.toStdString();
    }
    // Nothing was opened, so nothing was remembered.
    EXPECT_FALSE(QFile::exists(dir.filePath("registry.json")));
}

// Over ssh or in a script there is no window system: --help and --version still answer, as they do on a
// desktop, and the window application (which would abort without one) is never built; --help-all lists
// the window application's options all the same.
TEST(Program, HelpAndVersionAnswerWithoutADisplay)
{
    const QString program = QStringLiteral(ATELIER_PROGRAM_PATH);
    if (!QFile::exists(program)) GTEST_SKIP() << "program not built";
    QTemporaryDir dir;
    QProcessEnvironment environment = ProgramEnvironment(dir);
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(QString::fromLatin1(name));
    const QString version = QStringLiteral("Atelier ") + TVersionInfo::VersionToString(ProgramVersionInfo().FileVersion());
    // The window application's options that apply here, as --help-all lists them; --help leaves them out.
    const QStringList windowOptions = {"--platform <platformName[:options]>", "--style <style>", "--stylesheet <file>",
                                       "--reverse", "--qwindowgeometry <geometry>", "--display <display>", "--plugin <plugin>"};
    const struct {
        QStringList Arguments;
        QStringList Output; // parts the output must hold
        int ExitCode = 0;
        QString Error = {}; // what standard error must hold; empty: nothing
        QStringList Absent = {}; // parts the output must not hold
    } cases[] = {
        {{"--help"}, {"Usage: ", "[options] [files...]", "-h, --help", "--help-all", "-v, --version", "files  "}, 0, {}, windowOptions},
        {{"-h"}, {"[options] [files...]"}, 0, {}, windowOptions},
        {{"--help-all"}, QStringList{"[options] [files...]", "-h, --help", "-v, --version", "files  "} + windowOptions},
        {{"--version"}, {version + "\n"}},
        {{"-v"}, {version + "\n"}},
        // Beside a file, and beside an option the window application would take for itself.
        {{"--version", "missing.res"}, {version + "\n"}},
        {{"-platform", "xcb", "--help"}, {"-v, --version"}, 0, {}, windowOptions},
        {{"-style", "fusion", "--help-all"}, QStringList{"-v, --version"} + windowOptions},
        // An option nobody knows is refused by name before a window system is asked for.
        {{"--frobnicate", "x.res"}, {}, 1, "Unknown option 'frobnicate'."},
        {{"-platform", "xcb", "--frobnicate"}, {}, 1, "Unknown option 'frobnicate'."},
        // A file or nothing at all needs the window: said in words, not by the window application's abort.
        {{"x.res"}, {}, 1, "cannot show its window: no display is set"},
        {{}, {}, 1, "cannot show its window: no display is set"},
        {{"-platform", "xcb"}, {}, 1, "cannot show its window: no display is set"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(' ').toStdString());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(dir.path());
        process.start(program, c.Arguments);
        ASSERT_TRUE(process.waitForFinished(20000)) << "the program did not end by itself";
        const QString output = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString errors = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << errors.toStdString();
        EXPECT_EQ(process.exitCode(), c.ExitCode) << errors.toStdString();
        if (c.Error.isEmpty()) EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
        else EXPECT_TRUE(errors.contains(c.Error)) << errors.toStdString();
        for (const QString& part : c.Output) EXPECT_TRUE(output.contains(part)) << part.toStdString() << " not in\n" << output.toStdString();
        for (const QString& part : c.Absent) EXPECT_FALSE(output.contains(part)) << part.toStdString() << " in\n" << output.toStdString();
    }
}

// The id of the running process whose arguments end with Tail, or 0.
qint64 FindProcess(const QStringList& Tail)
{
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number) continue;
        const QByteArray line = ReadFile(QStringLiteral("/proc/%1/cmdline").arg(entry));
        QStringList arguments;
        for (const QByteArray& argument : line.split('\0')) arguments << QString::fromLocal8Bit(argument);
        if (!arguments.isEmpty() && arguments.last().isEmpty()) arguments.removeLast();
        if (arguments.size() > Tail.size() && arguments.mid(arguments.size() - Tail.size()) == Tail) return pid;
    }
    return 0;
}

// The value of Name in the environment process Pid started with (after its last exec); empty when unset.
QByteArray StartingEnvironment(qint64 Pid, const QByteArray& Name)
{
    for (const QByteArray& entry : ReadFile(QStringLiteral("/proc/%1/environ").arg(Pid)).split('\0'))
        if (entry.startsWith(QByteArray(Name).append('='))) return entry.mid(Name.size() + 1);
    return {};
}

// Two files: the first opens in the program started, the second in another copy of the program, each
// remembered in the history that copy saves on its way out. The person's own C library settings reach
// both: the first copy restarts itself with the heap's huge pages added where the system grants them only
// when asked, and gives the person's settings back before it starts the second, which does the same.
TEST(Program, TwoFilesOpenEachInAWindowOfItsOwnInterop)
{
    const QString program = QStringLiteral(ATELIER_PROGRAM_PATH);
    if (!QFile::exists(program)) GTEST_SKIP() << "program not built";
    QTemporaryDir dir;
    koResourceModuleRes_Initialize();
    for (const char* name : {"first.res", "second.res"}) TResourceModule().SaveToFile(dir.filePath(name));
    koResourceModuleRes_Finalize();
    koResourcesFiler_Finalize();
    QProcess process;
    QProcessEnvironment environment = ProgramEnvironment(dir);
    const QByteArray own = "glibc.malloc.trim_threshold=131072";
    environment.insert(QStringLiteral("GLIBC_TUNABLES"), QString::fromLatin1(own));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(dir.path());
    process.start(program, {"first.res", dir.filePath("second.res")});
    ASSERT_TRUE(process.waitForStarted(10000));
    qint64 other = 0;
    EXPECT_TRUE(QTest::qWaitFor([&] { return (other = FindProcess({"--", dir.filePath("second.res")})) != 0; }, 20000))
        << "no program was started for the second file";
    const bool hugeWhenAsked = ReadFile(QStringLiteral("/sys/kernel/mm/transparent_hugepage/enabled")).contains("[madvise]");
    for (const qint64 pid : {process.processId(), other}) {
        if (pid == 0) continue;
        SCOPED_TRACE(pid == other ? "the second program" : "the first program");
        // Read once the restart is done (the marker is set by it, and only by it).
        if (hugeWhenAsked) (void)QTest::qWaitFor([&] { return !StartingEnvironment(pid, "ATELIER_KEPT_GLIBC_TUNABLES").isEmpty(); }, 10000);
        // The C library cuts its settings' text where it read it (so only their start is seen here); the
        // second program restarts only if it started with the person's settings alone.
        EXPECT_TRUE(StartingEnvironment(pid, "GLIBC_TUNABLES").startsWith(own));
        EXPECT_EQ(StartingEnvironment(pid, "ATELIER_KEPT_GLIBC_TUNABLES").toStdString(), hugeWhenAsked ? "+" + own.toStdString() : std::string());
    }
    // The files open once the windows show; then each program is asked to end, the other one first, so
    // that each one's history is read before the next one writes its own.
    QTest::qWait(6000);
    if (other != 0) {
        ::kill(pid_t(other), SIGTERM);
        EXPECT_TRUE(QTest::qWaitFor([&] {
            const QByteArray stat = ReadFile(QStringLiteral("/proc/%1/stat").arg(other));
            return stat.isEmpty() || stat.contains(") Z ");
        }, 20000)) << "the second program did not end";
        EXPECT_TRUE(ReadFile(dir.filePath("registry.json")).contains("second.res"));
    }
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    const QByteArray history = ReadFile(dir.filePath("registry.json"));
    EXPECT_TRUE(history.contains("first.res"));
    EXPECT_FALSE(history.contains("second.res")) << "the second file opened in the first window";
}

} // namespace
