// What a person types or removes in the real docked main window is what the saved file holds, read back
// by readers of its own: an include file added on the Identifiers page lists the symbols its header
// defines at once and leaves the header as it was, one removed leaves the script (windres compiles it), a message typed with the escapes its table shows is stored as the characters they stand
// for (the tests' RES reader), a new dependency of a manifest has only the attributes typed (xmllint).
// Each is followed by the next gesture: Save again with nothing edited changes no file.
#include "ScriptGesturesTesting.h"
#include "SavedFileReading.h"
#include "../kinds/MessageTableTestSupport.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"

#include "editors/koAtelierManifest.h"
#include "editors/koAtelierStrings.h"
#include "editors/koAtelierSymbols.h"
#include "shell/koTreeView.h"

#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include "TestPaths.h"

// Its own names: the test files of a folder compile together.
namespace typed_forms_window_test {

namespace {

const char* const WizardProject = ATELIER_TESTS_DIR "/fixtures/rc/save-as/wizard-project";

// A message table of unicode entries, IDs from 1 on, as message compilers lay it out.
QByteArray MessageData(const QStringList& Texts)
{
    QByteArray entries;
    for (const QString& text : Texts) {
        QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        bytes.append(2, '\0');
        while ((bytes.size() + 4) % 4) bytes.append('\0');
        const uint16_t length = uint16_t(bytes.size() + 4);
        entries.append(char(length & 0xFF)).append(char(length >> 8)).append('\1').append('\0').append(bytes);
    }
    QByteArray data;
    const auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) data.append(char((v >> (8 * i)) & 0xFF));
    };
    u32(1);
    u32(1);
    u32(uint32_t(Texts.size()));
    u32(16);
    return data + entries;
}

// The stored text of each message, as its flags say it is encoded, without the closing zeros.
std::map<uint32_t, QString> StoredTexts(const QByteArray& Data)
{
    std::map<uint32_t, QString> texts;
    for (const TStoredEntry& entry : StoredEntries(Data)) {
        QString text = entry.Flags & 1 ? QString::fromUtf16(reinterpret_cast<const char16_t*>(entry.Bytes.constData()), entry.Bytes.size() / 2)
                                       : QString::fromLatin1(entry.Bytes);
        while (text.endsWith(QChar(0))) text.chop(1);
        texts[entry.ID] = text;
    }
    return texts;
}

const char* const Manifest = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="Test.App" version="1.0.0.0"/>
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0" processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
</assembly>
)";

class TypedFormsWindow : public ScriptGesturesFixture {
public:
    void SetUp() override
    {
        ScriptGesturesFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierStrings_Initialize();
        koAtelierSymbols_Initialize();
        koAtelierManifest_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierManifest_Finalize();
        koAtelierSymbols_Finalize();
        koAtelierStrings_Finalize();
        ScriptGesturesFixture::TearDown();
    }
    void Open(const QString& File)
    {
        Form->LoadFile(File);
        Settle();
        ASSERT_NE(Module(), nullptr);
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        // The script's own warning before its first save is answered here.
        Prompts->WarningAnswer = true;
        Settle();
    }
    // The RC script Script compiled by windres, with the files beside it, into a RES the window opens.
    QString CompiledRes(const QString& Folder, const char* Script)
    {
        const QString rc = QDir(Folder).filePath(QStringLiteral("app.rc")), res = QDir(Folder).filePath(QStringLiteral("app.res"));
        EXPECT_TRUE(WriteAll(rc, Script));
        const TPeerToolResult run = RunPeerTool(
            FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres")), ResourceCompilerArguments(TResourceCompiler::Windres, rc, res), 60000, Folder);
        EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
        return res;
    }
    TFrameAtelierSymbols* IncludeFilesPage()
    {
        auto* symbols = OpenEditor<TFrameAtelierSymbols>(Form->FrameAtelier()->SymbolsResourceItem());
        if (!symbols) return nullptr;
        symbols->PageControl->setCurrentIndex(1);
        Settle();
        symbols->OnMessageBox = [this](const QString&, const QString& Text, QMessageBox::Icon, QMessageBox::StandardButtons,
                                       QMessageBox::StandardButton) {
            Asked << Text;
            return QMessageBox::Yes;
        };
        return symbols;
    }
    // Add... with the script's node chosen, the name typed in place, Enter.
    void AddInclude(const QString& Name)
    {
        TFrameAtelierSymbols* symbols = IncludeFilesPage();
        ASSERT_NE(symbols, nullptr);
        QTreeWidgetItem* root = symbols->TreeViewFiles->topLevelItem(0);
        ASSERT_NE(root, nullptr);
        Click(symbols->TreeViewFiles->viewport(), symbols->TreeViewFiles->visualItemRect(root).center());
        auto* add = symbols->findChild<QPushButton*>(QStringLiteral("ButtonFilesAdd"));
        ASSERT_TRUE(add && add->isEnabled());
        Click(add, add->rect().center());
        ASSERT_TRUE(symbols->TreeViewFiles->IsEditing());
        TypeOverAndEnter(Name);
    }
    // The file's node clicked, Remove..., Yes.
    void RemoveInclude(const QString& Name)
    {
        TFrameAtelierSymbols* symbols = IncludeFilesPage();
        ASSERT_NE(symbols, nullptr);
        const QList<QTreeWidgetItem*> found = symbols->TreeViewFiles->findItems(Name, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_EQ(found.size(), 1) << Name.toStdString();
        symbols->TreeViewFiles->scrollToItem(found.front());
        Click(symbols->TreeViewFiles->viewport(), symbols->TreeViewFiles->visualItemRect(found.front()).center());
        auto* remove = symbols->findChild<QPushButton*>(QStringLiteral("ButtonFilesRemove"));
        ASSERT_TRUE(remove && remove->isEnabled());
        Asked.clear();
        Click(remove, remove->rect().center());
        ASSERT_EQ(Asked.size(), 1);
    }
    // windres reads the project's `res\\app.rc2` and `res\app.ico` as names of files in its res folder:
    // it compiles a copy that has each file of res under those names too.
    void ExpectWindresCompiles(const std::map<QString, QByteArray>& Files)
    {
        QTemporaryDir peer;
        for (const auto& [name, data] : Files)
            for (const QString& spelled : {name, QString(name).replace(QLatin1Char('/'), QLatin1Char('\\')),
                                           QString(name).replace(QLatin1Char('/'), QStringLiteral("\\\\"))}) {
                ASSERT_TRUE(QDir().mkpath(QFileInfo(peer.filePath(spelled)).absolutePath()));
                ASSERT_TRUE(WriteAll(peer.filePath(spelled), data));
            }
        const TPeerToolResult run = RunPeerTool(
            FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres")),
            ResourceCompilerArguments(TResourceCompiler::Windres, peer.filePath(QStringLiteral("app.rc")), peer.filePath(QStringLiteral("back.res"))),
            60000, peer.path());
        EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
    }
    QStringList Asked;
};

} // namespace

// A header added on the Identifiers page and saved, then removed (in the same window, or after the
// script was opened again): Ctrl+S takes its #include line out of the script and nothing else; the header
// stays on disk, windres compiles the script, read again the script includes it no longer. Save again with
// nothing edited writes nothing.
TEST_F(TypedFormsWindow, IncludeRemovedOnTheIdentifiersPageLeavesTheScriptInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const struct {
        const char* Name;
        bool Reopened; // the window opens the saved script again before the removal
    } roads[] = {{"removed in the window that added it", false}, {"removed after the script was opened again", true}};
    for (const auto& road : roads) {
        SCOPED_TRACE(road.Name);
        const QString project = Dir.filePath(QString::fromLatin1(road.Reopened ? "reopened" : "same"));
        for (const auto& [name, data] : FilesBelow(QString::fromLatin1(WizardProject))) {
            ASSERT_TRUE(QDir().mkpath(QFileInfo(QDir(project).filePath(name)).absolutePath()));
            ASSERT_TRUE(WriteAll(QDir(project).filePath(name), data));
        }
        const QString script = QDir(project).filePath(QStringLiteral("app.rc"));
        Open(script);
        if (HasFatalFailure()) return;
        AddInclude(QStringLiteral("extra.h"));
        if (HasFatalFailure()) return;
        CtrlS();
        const QByteArray added = ReadAll(script);
        ASSERT_TRUE(added.contains("#include \"extra.h\"\r\n")) << added.toStdString();
        ASSERT_TRUE(QFileInfo::exists(QDir(project).filePath(QStringLiteral("extra.h"))));
        if (road.Reopened) {
            Open(script);
            if (HasFatalFailure()) return;
        }
        const std::map<QString, QByteArray> before = FilesBelow(project);

        RemoveInclude(QStringLiteral("extra.h"));
        if (HasFatalFailure()) return;
        EXPECT_TRUE(Form->Dirty());
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(Form->Dirty());
        // Only the include line left the script; every other file of the project is as it was, the header
        // included (backups aside).
        const std::map<QString, QByteArray> after = FilesBelow(project), fixture = FilesBelow(QString::fromLatin1(WizardProject));
        for (const auto& [name, data] : before) {
            if (!fixture.count(name) && name != QLatin1String("extra.h")) continue;
            ASSERT_TRUE(after.count(name)) << name.toStdString();
            QByteArray expected = data;
            if (name == QLatin1String("app.rc")) expected.replace("#include \"extra.h\"\r\n", "");
            EXPECT_EQ(after.at(name).toStdString(), expected.toStdString()) << name.toStdString();
        }
        ExpectWindresCompiles(after);

        // The next gesture: Save with nothing edited changes nothing; read again, the header is gone.
        const std::map<QString, QByteArray> saved = FilesBelow(project);
        CtrlS();
        EXPECT_EQ(FilesBelow(project), saved);
        Open(script);
        if (HasFatalFailure()) return;
        EXPECT_EQ(Module()->SymbolFile()->Files()->Find(QStringLiteral("extra.h"), true), nullptr);
    }
}

namespace {

// The symbols the Symbols page lists, as "name=value@file", sorted: those of the files of the project in
// Folder, or every one (the system's headers too) without a folder.
QStringList ListedSymbols(TFrameAtelierSymbols* Symbols, const QString& Folder = QString())
{
    QStringList rows;
    for (int i = 0; i < Symbols->ListViewSymbols->model()->rowCount(); ++i) {
        const QModelIndex row = Symbols->ListViewSymbols->model()->index(i, 0);
        if (!Folder.isEmpty() && !QFileInfo::exists(QDir(Folder).filePath(row.siblingAtColumn(3).data().toString()))) continue;
        rows << row.siblingAtColumn(0).data().toString() + QLatin1Char('=') + row.siblingAtColumn(2).data().toString() + QLatin1Char('@') + row.siblingAtColumn(3).data().toString();
    }
    rows.sort();
    return rows;
}

// The rows one list has and the other lacks, for a failure's message.
std::string RowsApart(const QStringList& A, const QStringList& B)
{
    QStringList apart;
    for (const QString& row : A)
        if (!B.contains(row)) apart << QStringLiteral("only first: ") + row;
    for (const QString& row : B)
        if (!A.contains(row)) apart << QStringLiteral("only second: ") + row;
    return apart.join(QLatin1Char('\n')).toStdString();
}

} // namespace

// A header of the user's own that holds definitions and includes another, added as an include on the
// Identifiers page: the symbols both define are listed at once, on the Symbols page and under the file, as opening the saved
// script lists them. Ctrl+S adds the include line to the script and changes no other file, the header
// included; windres compiles the project. Removed, its symbols leave the list at once, and Ctrl+S gives
// back the script as it was.
TEST_F(TypedFormsWindow, IncludeAddedOnTheIdentifiersPageListsItsSymbolsAtOnceInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const QString project = Dir.filePath(QStringLiteral("project"));
    for (const auto& [name, data] : FilesBelow(QString::fromLatin1(WizardProject))) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(QDir(project).filePath(name)).absolutePath()));
        ASSERT_TRUE(WriteAll(QDir(project).filePath(name), data));
    }
    // The header includes one of its own, whose symbols come with it, and a system header whose headers
    // the script reads already: their symbols are listed once.
    const QByteArray header = "// Help topics of the application.\r\n"
                              "#ifndef EXTRA_H\r\n"
                              "#define EXTRA_H\r\n"
                              "#include \"topics.h\"\r\n"
                              "#include <windows.h>\r\n"
                              "#define IDH_CONTENTS        500\r\n"
                              "#define IDH_INDEX           (IDH_CONTENTS + 1)  // after the contents\r\n"
                              "#endif\r\n";
    ASSERT_TRUE(WriteAll(QDir(project).filePath(QStringLiteral("extra.h")), header));
    ASSERT_TRUE(WriteAll(QDir(project).filePath(QStringLiteral("topics.h")), QByteArray("#define IDH_TOPIC 600\r\n")));
    const std::map<QString, QByteArray> read = FilesBelow(project);
    const QString script = QDir(project).filePath(QStringLiteral("app.rc"));
    Open(script);
    if (HasFatalFailure()) return;

    AddInclude(QStringLiteral("extra.h"));
    if (HasFatalFailure()) return;
    TFrameAtelierSymbols* symbols = IncludeFilesPage();
    ASSERT_NE(symbols, nullptr);
    // Under the file, in the file's order, as written.
    ASSERT_EQ(symbols->TreeViewFiles->currentItem()->text(0), QStringLiteral("extra.h"));
    QStringList underFile;
    const QAbstractItemModel* fileSymbols = symbols->ListViewFileSymbols->model();
    for (int i = 0; i < fileSymbols->rowCount(); ++i)
        underFile << fileSymbols->index(i, 0).data().toString() + QLatin1Char('=') + fileSymbols->index(i, 1).data().toString();
    EXPECT_TRUE(underFile.contains(QStringLiteral("IDH_CONTENTS=500"))) << underFile.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(underFile.contains(QStringLiteral("IDH_INDEX=(IDH_CONTENTS + 1)"))) << underFile.join(QLatin1Char(' ')).toStdString();
    // On the Symbols page with their values.
    const QStringList listed = ListedSymbols(symbols, project), all = ListedSymbols(symbols);
    EXPECT_TRUE(listed.contains(QStringLiteral("IDH_CONTENTS=500@extra.h"))) << listed.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("IDH_INDEX=501@extra.h"))) << listed.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(listed.contains(QStringLiteral("IDH_TOPIC=600@topics.h"))) << listed.join(QLatin1Char(' ')).toStdString();
    ASSERT_GE(symbols->TreeViewFiles->currentItem()->childCount(), 1);
    EXPECT_EQ(symbols->TreeViewFiles->currentItem()->child(0)->text(0), QStringLiteral("topics.h"));
    EXPECT_TRUE(Form->Dirty());

    CtrlS();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(Form->Dirty());
    const std::map<QString, QByteArray> saved = FilesBelow(project);
    for (const auto& [name, data] : read) {
        ASSERT_TRUE(saved.count(name)) << name.toStdString();
        if (name == QLatin1String("app.rc")) {
            QByteArray without = saved.at(name);
            EXPECT_TRUE(without.contains("#include \"extra.h\"\r\n")) << without.toStdString();
            without.replace("#include \"extra.h\"\r\n", "");
            EXPECT_EQ(without.toStdString(), data.toStdString());
        } else {
            EXPECT_EQ(saved.at(name).toStdString(), data.toStdString()) << name.toStdString();
        }
    }
    ExpectWindresCompiles(saved);

    // Read again, the script lists the same symbols.
    Open(script);
    if (HasFatalFailure()) return;
    symbols = IncludeFilesPage();
    ASSERT_NE(symbols, nullptr);
    EXPECT_EQ(ListedSymbols(symbols, project), listed);
    const QStringList reopened = ListedSymbols(symbols);
    EXPECT_EQ(reopened, all) << RowsApart(reopened, all);

    RemoveInclude(QStringLiteral("extra.h"));
    if (HasFatalFailure()) return;
    for (const QString& row : ListedSymbols(symbols, project))
        EXPECT_FALSE(row.startsWith(QStringLiteral("IDH_CONTENTS=")) || row.startsWith(QStringLiteral("IDH_INDEX=")) ||
                     row.startsWith(QStringLiteral("IDH_TOPIC=")))
            << row.toStdString();
    CtrlS();
    EXPECT_FALSE(Form->Dirty());
    EXPECT_EQ(FilesBelow(project).at(QStringLiteral("app.rc")).toStdString(), read.at(QStringLiteral("app.rc")).toStdString());
    EXPECT_EQ(FilesBelow(project).at(QStringLiteral("extra.h")), header);
}

// Messages are shown with CR, LF and tab as \r, \n and \t and a backslash as \\; typed in that form and
// committed by a click on another row, they are stored as the characters they stand for. A message
// shown and committed unchanged keeps its text. The saved RES is read back by the tests' reader; Save
// again with nothing edited writes the same bytes.
TEST_F(TypedFormsWindow, MessageTypedAsShownIsStoredAsItsCharactersInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const QString read = QStringLiteral("C:\\temp\\r\r\n");
    const struct {
        const char* Typed;
        QString Stored;
    } cases[] = {
        {"Disk full.\\r\\n", QStringLiteral("Disk full.\r\n")},
        {"one\\ntwo", QStringLiteral("one\ntwo")},
        {"tab\\there", QStringLiteral("tab\there")},
        {"C:\\\\dir", QStringLiteral("C:\\dir")},
        {"a\\\\rb", QStringLiteral("a\\rb")},
        {"lone \\q stays", QStringLiteral("lone \\q stays")},
        {"C:\\\\temp\\\\r\\r\\n", read}, // the read message as it is shown
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        QTemporaryDir folder;
        ASSERT_TRUE(WriteAll(folder.filePath(QStringLiteral("msg.bin")), MessageData({read, QStringLiteral("second\r\n")})));
        const QString res = CompiledRes(folder.path(), "LANGUAGE 9, 1\n1 MESSAGETABLE \"msg.bin\"\n");
        if (HasFailure()) return;
        const QByteArray readBytes = RecordOf(res, "#11");
        Open(res);
        if (HasFatalFailure()) return;
        auto* frame = OpenEditor<TFrameAtelierStrings>(Item(11, 1));
        ASSERT_NE(frame, nullptr);
        TStringsListView* list = frame->ListViewStrings;
        ASSERT_EQ(list->model()->index(0, 2).data().toString(), QStringLiteral("C:\\\\temp\\\\r\\r\\n"));
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(list->viewport(), list->visualRect(list->model()->index(0, 2)).center()));
        Settle();
        ASSERT_NE(list->Editor(), nullptr);
        TypeOver(QString::fromLatin1(c.Typed));
        Click(list->viewport(), list->visualRect(list->model()->index(1, 0)).center());
        EXPECT_EQ(list->Editor(), nullptr);
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        const QByteArray saved = RecordOf(res, "#11");
        if (c.Stored == read) {
            EXPECT_EQ(saved.toHex().toStdString(), readBytes.toHex().toStdString());
        } else {
            const std::map<uint32_t, QString> texts = StoredTexts(saved);
            ASSERT_TRUE(texts.count(1));
            EXPECT_EQ(texts.at(1), c.Stored);
            EXPECT_EQ(texts.at(2), QStringLiteral("second\r\n"));
        }
        // The next gesture: Save with nothing edited writes the same file.
        const QByteArray file = ReadAll(res);
        CtrlS();
        EXPECT_EQ(ReadAll(res), file);
    }
}

// A new dependency with only its name and version typed is saved with those and the type its format
// needs, no empty attribute; the dependency read keeps every attribute it had. xmllint reads the manifest
// saved; Save again with nothing edited writes the same file.
TEST_F(TypedFormsWindow, NewDependencyHasOnlyTheAttributesTypedInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    if (FindPeerTool(QStringLiteral("xmllint")).isEmpty()) GTEST_SKIP() << "xmllint is not installed";
    ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("app.manifest")), Manifest));
    const QString res = CompiledRes(Dir.path(), "1 24 \"app.manifest\"\n");
    if (HasFailure()) return;
    Open(res);
    if (HasFatalFailure()) return;
    auto* manifest = OpenEditor<TFrameAtelierManifest>(Item(24, 1));
    ASSERT_NE(manifest, nullptr);
    manifest->PageControl1->setCurrentWidget(manifest->TabSheetDependencies);
    Settle();
    TManifestStringGrid* grid = manifest->FDependencyListAssembly;
    Click(grid->viewport(), grid->visualRect(grid->model()->index(0, 0)).center());
    Key(Qt::Key_Down);
    ASSERT_EQ(grid->RowCount(), 3);
    ASSERT_TRUE(grid->EditorMode());
    TypeOverAndEnter(QStringLiteral("New.Assembly"));
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(grid->viewport(), grid->visualRect(grid->model()->index(1, 1)).center()));
    Settle();
    ASSERT_TRUE(grid->EditorMode());
    TypeOverAndEnter(QStringLiteral("1.2.3.4"));
    CtrlS();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();

    const QByteArray saved = RecordOf(res, "#24");
    const QString added = QStringLiteral("//*[local-name()='assemblyIdentity'][@name='New.Assembly']");
    EXPECT_EQ(XPath(saved, QStringLiteral("count(%1)").arg(added)), QStringLiteral("1")) << saved.toStdString();
    const struct {
        const char* Attribute;
        const char* Value; // empty: not written
    } attributes[] = {{"type", "win32"}, {"version", "1.2.3.4"}, {"processorArchitecture", ""}, {"publicKeyToken", ""}, {"language", ""}};
    for (const auto& a : attributes)
        EXPECT_EQ(XPath(saved, QStringLiteral("count(%1/@%2)").arg(added, QLatin1String(a.Attribute))),
                  QLatin1String(*a.Value ? "1" : "0"))
            << a.Attribute << "\n" << saved.toStdString();
    EXPECT_EQ(XPath(saved, QStringLiteral("string(%1/@version)").arg(added)), QStringLiteral("1.2.3.4"));
    const QString kept = QStringLiteral("//*[local-name()='assemblyIdentity'][@name='Microsoft.Windows.Common-Controls']");
    for (const char* attribute : {"processorArchitecture", "publicKeyToken", "language"})
        EXPECT_EQ(XPath(saved, QStringLiteral("count(%1/@%2)").arg(kept, QLatin1String(attribute))), QStringLiteral("1"))
            << attribute;
    // The application's own identity gets no attribute either.
    EXPECT_EQ(XPath(saved, QStringLiteral("count(/*[local-name()='assembly']/*[local-name()='assemblyIdentity']/@processorArchitecture)")),
              QStringLiteral("0"));

    // The next gesture: Save with nothing edited writes the same file.
    const QByteArray file = ReadAll(res);
    CtrlS();
    EXPECT_EQ(ReadAll(res), file);
}

} // namespace typed_forms_window_test

namespace typed_forms_window_test {

// The project's manifest comes from a block only a build compiles: its editor opens with the reason and
// takes nothing, on any page, by keys or clicks; the script stays as read. Another item's editor opened
// next takes input again, without the note.
TEST_F(TypedFormsWindow, ManifestOnlyABuildCompilesOpensReadOnlyWithTheReason)
{
    for (const auto& [name, data] : FilesBelow(QString::fromLatin1(WizardProject))) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(Dir.filePath(name)).absolutePath()));
        ASSERT_TRUE(WriteAll(Dir.filePath(name), data));
    }
    const QString script = Dir.filePath(QStringLiteral("app.rc"));
    const std::map<QString, QByteArray> before = FilesBelow(Dir.path());
    Open(script);
    if (HasFatalFailure()) return;
    auto* manifest = OpenEditor<TFrameAtelierManifest>(Item(24, 1));
    ASSERT_NE(manifest, nullptr);
    QLabel* note = Form->FrameAtelier()->EditReadOnlyNote();
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(note->text().contains(QLatin1String("compiled by builds alone"))) << note->text().toStdString();

    const QString description = manifest->EditDescription->text();
    Click(manifest->EditDescription, manifest->EditDescription->rect().center());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Typed description"));
    Settle();
    EXPECT_EQ(manifest->EditDescription->text(), description);
    EXPECT_FALSE(manifest->CheckBoxNoInherit->isEnabled());

    manifest->PageControl1->setCurrentWidget(manifest->TabSheetDependencies);
    Settle();
    TManifestStringGrid* grid = manifest->FDependencyListAssembly;
    const int rows = grid->RowCount();
    Click(grid->viewport(), grid->visualRect(grid->model()->index(0, 0)).center());
    Key(Qt::Key_Insert);
    Key(Qt::Key_Down);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 1)).center());
    Settle();
    EXPECT_FALSE(grid->EditorMode());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("New.Assembly"));
    Settle();
    EXPECT_EQ(grid->RowCount(), rows);
    EXPECT_FALSE(Module()->Modified());
    CtrlS();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(FilesBelow(Dir.path()), before);

    // The other resource only a build compiles, in its bytes' editor: typed bytes change nothing either.
    TCustomResourceItem* data = nullptr;
    for (TCustomResourceItem* item : *Module()->Items())
        if (item->ResourceType() == TResourceIdent::FromOrdinal(RT_RCDATA) && !item->ReadOnlyReason().isEmpty()) data = item;
    ASSERT_NE(data, nullptr);
    const QByteArray bytes = data->DataBytes();
    QWidget* binary = OpenEditor<QWidget>(data);
    ASSERT_NE(binary, nullptr);
    EXPECT_TRUE(note->isVisible());
    Click(binary, binary->rect().center());
    binary->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("4142"));
    Key(Qt::Key_Delete);
    Settle();
    EXPECT_EQ(data->DataBytes(), bytes);
    EXPECT_FALSE(Module()->Modified());

    // The next item's editor is its own again.
    TCustomResourceItem* strings = nullptr;
    for (TCustomResourceItem* item : *Module()->Items())
        if (item->ResourceType() == TResourceIdent::FromOrdinal(RT_STRING) && item->ReadOnlyReason().isEmpty()) strings = item;
    ASSERT_NE(strings, nullptr);
    ASSERT_NE(OpenEditor<QWidget>(strings), nullptr);
    EXPECT_FALSE(note->isVisible());
}

} // namespace typed_forms_window_test
