// A project as a Win32 developer keeps one: a script laid out as a wizard writes it (a string table, a
// menu, version information), resource.h with the designer's counters, a writable other.h shared with
// C sources (include guard, comment, declarations the resource compiler skips, a symbol defined from
// another), read-only system headers. Symbols are
// removed, revalued and added in the symbols editor's window, an include is added under resource.h;
// the project is saved, opened again by the program and compiled by windres and llvm-rc, whose
// resources are compared with what the original project compiles to.
#include "kinds/ScriptUnits.h"
#include "RCProjectSupport.h"
#include "editors/koAtelierSymbols.h"
#include "editors/koAtelierSymbolsEditSymbol.h"
#include "kinds/rcwriter/RcEditCheck.h"
#include "platform/Exceptions.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceItemSymbols.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "shell/koListView.h"
#include "shell/koTreeView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include "TestPaths.h"

namespace symbols_project_test {

const char* const ResourceH = "//{{NO_DEPENDENCIES}}\r\n"
                              "// Symbols of the sample program.\r\n"
                              "//\r\n"
                              "#define IDS_HELLO                       100\r\n"
                              "#define IDS_BYE                         101\r\n"
                              "#define IDR_MENU                        200\r\n"
                              "#define ID_FILE_OPEN                    40001\r\n"
                              "\r\n"
                              "// Next values for new objects\r\n"
                              "//\r\n"
                              "#ifdef APSTUDIO_INVOKED\r\n"
                              "#ifndef APSTUDIO_READONLY_SYMBOLS\r\n"
                              "#define _APS_NEXT_RESOURCE_VALUE        301\r\n"
                              "#define _APS_NEXT_COMMAND_VALUE         40002\r\n"
                              "#define _APS_NEXT_CONTROL_VALUE         1001\r\n"
                              "#define _APS_NEXT_SYMED_VALUE           102\r\n"
                              "#endif\r\n"
                              "#endif\r\n";

const char* const OtherH = "/* Identifiers shared by the resources and the C sources. */\r\n"
                           "#ifndef OTHER_H\r\n"
                           "#define OTHER_H\r\n"
                           "\r\n"
                           "#define IDS_OTHER    500\r\n"
                           "#define IDS_DERIVED  (IDS_OTHER + 10)\r\n"
                           "#define IDS_GONE     520\r\n"
                           "\r\n"
                           "#ifndef RC_INVOKED\r\n"
                           "extern int other_count;\r\n"
                           "void other_init(void);\r\n"
                           "#define OTHER_BUFFER 64\r\n"
                           "#endif\r\n"
                           "\r\n"
                           "#endif /* OTHER_H */\r\n";

const char* const TargetVerH = "#define SAMPLE_TARGET 0x0601\r\n";

const char* const AppRc = "// Resource script of the sample program.\r\n"
                          "//\r\n"
                          "#include \"resource.h\"\r\n"
                          "\r\n"
                          "#define APSTUDIO_READONLY_SYMBOLS\r\n"
                          "#ifndef APSTUDIO_INVOKED\r\n"
                          "#include \"targetver.h\"\r\n"
                          "#endif\r\n"
                          "#define APSTUDIO_HIDDEN_SYMBOLS\r\n"
                          "#include \"windows.h\"\r\n"
                          "#undef APSTUDIO_HIDDEN_SYMBOLS\r\n"
                          "#include \"winver.h\"\r\n"
                          "#undef APSTUDIO_READONLY_SYMBOLS\r\n"
                          "\r\n"
                          "#include \"other.h\"\r\n"
                          "\r\n"
                          "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n"
                          "\r\n"
                          "STRINGTABLE\r\n"
                          "BEGIN\r\n"
                          "    IDS_HELLO \"Hello\"\r\n"
                          "    IDS_BYE \"Bye\"\r\n"
                          "    IDS_OTHER \"Other\"\r\n"
                          "    IDS_DERIVED \"Derived\"\r\n"
                          "    IDS_GONE \"Gone\"\r\n"
                          "END\r\n"
                          "\r\n"
                          "IDR_MENU MENU\r\n"
                          "BEGIN\r\n"
                          "    POPUP \"&File\"\r\n"
                          "    BEGIN\r\n"
                          "        MENUITEM \"&Open\", ID_FILE_OPEN\r\n"
                          "    END\r\n"
                          "END\r\n"
                          "\r\n"
                          "1 VERSIONINFO\r\n"
                          "FILEVERSION 1,0,0,1\r\n"
                          "PRODUCTVERSION 1,0,0,1\r\n"
                          "FILEFLAGSMASK 0x3fL\r\n"
                          "FILEFLAGS 0x0L\r\n"
                          "FILEOS 0x40004L\r\n"
                          "FILETYPE 0x1L\r\n"
                          "FILESUBTYPE 0x0L\r\n"
                          "BEGIN\r\n"
                          "    BLOCK \"StringFileInfo\"\r\n"
                          "    BEGIN\r\n"
                          "        BLOCK \"040904B0\"\r\n"
                          "        BEGIN\r\n"
                          "            VALUE \"FileDescription\", \"Sample\"\r\n"
                          "            VALUE \"FileVersion\", \"1.0.0.1\"\r\n"
                          "        END\r\n"
                          "    END\r\n"
                          "    BLOCK \"VarFileInfo\"\r\n"
                          "    BEGIN\r\n"
                          "        VALUE \"Translation\", 0x409, 1200\r\n"
                          "    END\r\n"
                          "END\r\n"
                          "\r\n"
                          "#ifdef APSTUDIO_INVOKED\r\n"
                          "1 TEXTINCLUDE\r\n"
                          "BEGIN\r\n"
                          "    \"resource.h\\0\"\r\n"
                          "END\r\n"
                          "\r\n"
                          "2 TEXTINCLUDE\r\n"
                          "BEGIN\r\n"
                          "    \"#ifndef APSTUDIO_INVOKED\\r\\n\"\r\n"
                          "    \"#include \"\"targetver.h\"\"\\r\\n\"\r\n"
                          "    \"#endif\\r\\n\"\r\n"
                          "    \"#define APSTUDIO_HIDDEN_SYMBOLS\\r\\n\"\r\n"
                          "    \"#include \"\"windows.h\"\"\\r\\n\"\r\n"
                          "    \"#undef APSTUDIO_HIDDEN_SYMBOLS\\r\\n\"\r\n"
                          "    \"#include \"\"winver.h\"\"\\r\\n\"\r\n"
                          "    \"\\0\"\r\n"
                          "END\r\n"
                          "\r\n"
                          "3 TEXTINCLUDE\r\n"
                          "BEGIN\r\n"
                          "    \"\\r\\n\"\r\n"
                          "    \"\\0\"\r\n"
                          "END\r\n"
                          "#endif    // APSTUDIO_INVOKED\r\n";

const char* const TargetVerGuard = "#ifndef APSTUDIO_INVOKED\r\n#include \"targetver.h\"\r\n#endif\r\n";

using rcproject::ChangedLines;
using rcproject::CompiledStrings;
using rcproject::TRecords;

// Tells whether the module told its subscribers of a change: what marks the document changed.
class TChangeCounter : public IResourceItemNotification {
public:
    void ResourceItemNotification(TCustomResourceItem*, TResourceItemNotification Notification) override
    {
        if (Notification == rnChanged || Notification == rnAdded || Notification == rnRemoved) ++Changes;
    }
    int Changes = 0;
};

class SymbolsProject : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InitializeScriptUnits();
        ASSERT_TRUE(WriteAll(Path("resource.h"), ResourceH));
        ASSERT_TRUE(WriteAll(Path("other.h"), OtherH));
        ASSERT_TRUE(WriteAll(Path("targetver.h"), TargetVerH));
        ASSERT_TRUE(WriteAll(Path("app.rc"), AppRc));
    }
    void TearDown() override
    {
        Close();
        FinalizeScriptUnits();
    }
    QString Path(const char* Name) const { return QDir(Dir.path()).filePath(QString::fromLatin1(Name)); }
    void Close()
    {
        Editor.reset();
        if (Module) Module->Unsubscribe(&Changes);
        Module.reset();
    }
    // Opens the script by the program's own reader and the symbols editor on it, as the workspace shows it.
    void Open(const char* Script = "app.rc")
    {
        Close();
        Module = TCustomResourceModule::LoadFromFile(Path(Script));
        ASSERT_TRUE(Module);
        auto* item = new TSymbolsResourceItem();
        item->SetModule(Module.get());
        Changes.Changes = 0;
        Module->Subscribe(&Changes);
        Editor = std::make_unique<TFrameAtelierSymbols>();
        Answered.Install(*Editor);
        Editor->resize(760, 520);
        Editor->SetResourceItem(item);
        Editor->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Editor.get()));
    }
    TResourceSymbol* Symbol(const char* Name, const char* File = nullptr) const
    {
        TResourceSymbols* symbols = Module->Symbols();
        for (int i = 0; i < symbols->Count(); ++i)
            if (symbols->Items(i)->Symbol() == QLatin1String(Name) &&
                (!File || symbols->Items(i)->Filename().compare(QLatin1String(File), Qt::CaseInsensitive) == 0))
                return symbols->Items(i);
        return nullptr;
    }
    // A click on the symbol's row, as a person selects it (Ctrl adds to the selection).
    void ClickRow(const char* Name, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        const QModelIndex row = Editor->FindSymbolRow(Symbol(Name));
        ASSERT_TRUE(row.isValid()) << Name;
        Editor->ListViewSymbols->scrollTo(row);
        const QRect rect = Editor->ListViewSymbols->visualRect(row);
        QTest::mouseClick(Editor->ListViewSymbols->viewport(), Qt::LeftButton, Modifiers, rect.center());
        ASSERT_TRUE(Editor->ListViewSymbols->selectionModel()->isRowSelected(row.row(), QModelIndex())) << Name;
    }
    // Add on the Identifiers page with the file's node chosen (the script's own when none), the name typed
    // in place (the one offered when Name is empty), Enter.
    void AddFile(const char* Name, const char* Under = nullptr)
    {
        Editor->PageControl->setCurrentIndex(1);
        QTreeWidgetItem* node = Editor->TreeViewFiles->topLevelItem(0);
        for (int i = 0; Under && node && i < node->childCount(); ++i)
            if (node->child(i)->text(0) == QLatin1String(Under)) node = node->child(i);
        ASSERT_TRUE(node && (!Under || node->text(0) == QLatin1String(Under))) << (Under ? Under : "the script");
        QTest::mouseClick(Editor->TreeViewFiles->viewport(), Qt::LeftButton, Qt::NoModifier,
                          Editor->TreeViewFiles->visualItemRect(node).center());
        ASSERT_EQ(Editor->TreeViewFiles->currentItem(), node);
        ClickButton("ButtonFilesAdd");
        QApplication::processEvents();
        ASSERT_TRUE(Editor->TreeViewFiles->Editor()) << "the new file's name is asked in place";
        auto* edit = qobject_cast<QLineEdit*>(Editor->TreeViewFiles->Editor()->GetControl());
        ASSERT_TRUE(edit);
        if (*Name) {
            edit->selectAll();
            QTest::keyClicks(edit, QString::fromLatin1(Name));
        }
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
    }
    void ClickButton(const char* Name)
    {
        auto* button = Editor->findChild<QPushButton*>(QString::fromLatin1(Name));
        ASSERT_TRUE(button) << Name;
        ASSERT_TRUE(button->isEnabled()) << Name;
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QString RowValue(const char* Name) const
    {
        const QModelIndex row = Editor->FindSymbolRow(Symbol(Name));
        return row.isValid() ? row.siblingAtColumn(2).data().toString() : QString();
    }
    // The table's strings as "id=symbol=text", sorted.
    QStringList Strings() const
    {
        QStringList result;
        for (TCustomResourceItem* item : *Module->Items())
            if (auto* table = qobject_cast<TStringListResourceItem*>(item))
                for (int i = 0; i < table->Strings()->Count(); ++i) {
                    TResourceStringsString* string = table->Strings()->Items(i);
                    result << QStringLiteral("%1=%2=%3").arg(string->IDValue()).arg(string->ID()->Identifier(), string->Value());
                }
        result.sort();
        return result;
    }
    // The records a peer compiles the script into, by type, name and language.
    TRecords Compile(TResourceCompiler Compiler, const char* Script = "app.rc")
    {
        const QFileInfo script(Path(Script));
        return rcproject::Compile(Compiler, script.absolutePath(), script.fileName());
    }
    static TRecords WithoutStrings(TRecords Records)
    {
        std::erase_if(Records, [](const auto& Entry) { return Entry.first.startsWith(QLatin1String("#6/")); });
        return Records;
    }
    // Both peers compile the saved script: its strings are Strings, the rest as the original compiled.
    void ExpectCompiles(const std::map<TResourceCompiler, TRecords>& Original, const QStringList& Strings, const char* Script = "app.rc")
    {
        for (const auto& [compiler, original] : Original) {
            const TRecords saved = Compile(compiler, Script);
            EXPECT_EQ(CompiledStrings(saved), Strings) << ResourceCompilerName(compiler);
            const TRecords rest = WithoutStrings(saved), originalRest = WithoutStrings(original);
            EXPECT_EQ(rest.size(), originalRest.size()) << ResourceCompilerName(compiler);
            for (const auto& [key, data] : originalRest) {
                ASSERT_TRUE(rest.count(key)) << ResourceCompilerName(compiler) << " lost " << key.toStdString();
                EXPECT_EQ(rest.at(key).toHex().toStdString(), data.toHex().toStdString())
                    << ResourceCompilerName(compiler) << " " << key.toStdString();
            }
        }
    }
    std::map<TResourceCompiler, TRecords> CompileOriginal()
    {
        std::map<TResourceCompiler, TRecords> original;
        for (TResourceCompiler compiler : ResourceCompilers) {
            TRecords records = Compile(compiler);
            if (!records.empty()) original[compiler] = records;
        }
        return original;
    }
    QTemporaryDir Dir;
    std::unique_ptr<TCustomResourceModule> Module;
    std::unique_ptr<TFrameAtelierSymbols> Editor;
    TChangeCounter Changes;
    rcproject::TEditorAnswers Answered;
    QStringList& Boxes = Answered.Boxes;
    QList<QMessageBox::StandardButton>& Answers = Answered.Answers;
    QList<QStringList>& Dialogs = Answered.Dialogs; // name, value, file
};

const QStringList OriginalStrings{"100=Hello", "101=Bye", "500=Other", "510=Derived", "520=Gone"};

// Saved with nothing edited, the project keeps its files: the headers byte for byte (the designer's
// counters in their guard), the script its conditional include in the text and in TEXTINCLUDE 2.
TEST_F(SymbolsProject, UneditedProjectKeepsItsHeadersAndDirectivesInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const auto original = CompileOriginal();
    Open();
    ASSERT_FALSE(HasFatalFailure());
    Module->SaveToFile(Path("app.rc"));
    EXPECT_EQ(ReadAll(Path("resource.h")), QByteArray(ResourceH));
    EXPECT_EQ(ReadAll(Path("other.h")), QByteArray(OtherH));
    const QString script = QString::fromLatin1(ReadAll(Path("app.rc")));
    EXPECT_TRUE(script.contains(QStringLiteral("#define APSTUDIO_READONLY_SYMBOLS\r\n") + TargetVerGuard)) << script.toStdString();
    EXPECT_TRUE(script.contains("\"#ifndef APSTUDIO_INVOKED\\r\\n\"")) << "the TEXTINCLUDE 2 resource keeps it too";
    ExpectCompiles(original, OriginalStrings);

    // Saved again after a reopen, nothing moves.
    const QByteArray first = ReadAll(Path("app.rc"));
    Open();
    ASSERT_FALSE(HasFatalFailure());
    Module->SaveToFile(Path("app.rc"));
    EXPECT_EQ(ReadAll(Path("app.rc")), first);
    EXPECT_EQ(ReadAll(Path("resource.h")), QByteArray(ResourceH));
}

// A value change moves the symbols defined from it, and their strings, in the program as in the
// compiled script; one that a string of such a symbol refuses changes nothing.
TEST_F(SymbolsProject, RevaluedSymbolMovesTheSymbolsDefinedFromItInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const auto original = CompileOriginal();
    Open();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(RowValue("IDS_DERIVED"), "510");

    // 90 makes IDS_DERIVED 100, the number of "Hello": refused as a whole.
    ClickRow("IDS_OTHER");
    Dialogs << QStringList{QString(), QStringLiteral("90"), QString()};
    Answers << QMessageBox::Cancel;
    ClickButton("ButtonEdit");
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith("Invalid value|Duplicate string ID: 100")) << Boxes[0].toStdString();
    EXPECT_EQ(Symbol("IDS_OTHER")->LiteralValue(), "500");
    EXPECT_EQ(RowValue("IDS_OTHER"), "500");
    EXPECT_EQ(RowValue("IDS_DERIVED"), "510");
    EXPECT_EQ(Changes.Changes, 0);

    Boxes.clear();
    ClickRow("IDS_OTHER");
    Dialogs << QStringList{QString(), QStringLiteral("550"), QString()};
    ClickButton("ButtonEdit");
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
    EXPECT_EQ(RowValue("IDS_OTHER"), "550");
    EXPECT_EQ(RowValue("IDS_DERIVED"), "560") << "the list shows the value the compiler will see";
    EXPECT_EQ(Symbol("IDS_DERIVED")->LiteralValue(), "(IDS_OTHER + 10)");
    const QStringList strings{"100=IDS_HELLO=Hello", "101=IDS_BYE=Bye", "520=IDS_GONE=Gone", "550=IDS_OTHER=Other",
                              "560=IDS_DERIVED=Derived"};
    EXPECT_EQ(Strings(), strings);

    Module->SaveToFile(Path("app.rc"));
    EXPECT_EQ(ChangedLines(OtherH, ReadAll(Path("other.h"))),
              QStringList({"-#define IDS_OTHER    500", "+#define IDS_OTHER    550"}))
        << "guard, comment and C declarations stay";
    EXPECT_EQ(ReadAll(Path("resource.h")), QByteArray(ResourceH));
    // A RES file saved from the same state holds what the header says.
    Module->SaveToFile(Path("app.res"));
    TRecords res;
    for (const TResRecord& record : ReadResRecords(ReadAll(Path("app.res")))) res[record.Key()] = record.Data;
    EXPECT_EQ(CompiledStrings(res), QStringList({"100=Hello", "101=Bye", "520=Gone", "550=Other", "560=Derived"}));

    Open();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Strings(), strings);
    ExpectCompiles(original, {"100=Hello", "101=Bye", "520=Gone", "550=Other", "560=Derived"});
}

// Removing a symbol another definition is made from is refused with the names; removed together, or a
// symbol nobody uses, the header loses just their lines and the strings keep their numbers.
TEST_F(SymbolsProject, RemovingASymbolOthersAreDefinedFromIsRefusedInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const auto original = CompileOriginal();
    Open();
    ASSERT_FALSE(HasFatalFailure());
    ClickRow("IDS_OTHER");
    ClickButton("ButtonRemove");
    ASSERT_EQ(Boxes.size(), 1) << "refused before the question";
    EXPECT_TRUE(Boxes[0].startsWith("Identifiers in use|")) << Boxes[0].toStdString();
    EXPECT_TRUE(Boxes[0].contains("IDS_OTHER is used by IDS_DERIVED")) << Boxes[0].toStdString();
    EXPECT_TRUE(Symbol("IDS_OTHER"));
    EXPECT_TRUE(Editor->FindSymbolRow(Symbol("IDS_OTHER")).isValid());
    EXPECT_EQ(Changes.Changes, 0);

    // Both, and one nobody uses.
    Boxes.clear();
    ClickRow("IDS_DERIVED", Qt::ControlModifier);
    ClickRow("IDS_GONE", Qt::ControlModifier);
    Answers << QMessageBox::Yes;
    ClickButton("ButtonRemove");
    // The question names the strings that lose their names, which C sources may still use.
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith("Confirm|Are you sure you wish to delete the selected identifier(s)?\r\r")) << Boxes[0].toStdString();
    for (const char* name : {"IDS_OTHER", "IDS_DERIVED", "IDS_GONE"})
        EXPECT_TRUE(Boxes[0].contains(QStringLiteral("%1 is used by String table").arg(QLatin1String(name)))) << Boxes[0].toStdString();
    EXPECT_FALSE(Symbol("IDS_OTHER"));
    EXPECT_FALSE(Symbol("IDS_DERIVED"));
    EXPECT_FALSE(Symbol("IDS_GONE"));
    const QStringList strings{"100=IDS_HELLO=Hello", "101=IDS_BYE=Bye", "500==Other", "510==Derived", "520==Gone"};
    EXPECT_EQ(Strings(), strings);

    Module->SaveToFile(Path("app.rc"));
    EXPECT_EQ(ChangedLines(OtherH, ReadAll(Path("other.h"))),
              QStringList({"-#define IDS_OTHER    500", "-#define IDS_DERIVED  (IDS_OTHER + 10)", "-#define IDS_GONE     520"}));
    Open();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(Strings(), strings);
    ExpectCompiles(original, OriginalStrings);
}

// IDS_HELLO added again, into the script: a name has one definition, so the value is offered where
// resource.h defines it; one the string refuses changes nothing.
TEST_F(SymbolsProject, NameAddedAgainChangesTheOneDefinitionInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const auto original = CompileOriginal();
    Open();
    ASSERT_FALSE(HasFatalFailure());
    const int count = Module->Symbols()->Count();

    Dialogs << QStringList{QStringLiteral("IDS_HELLO"), QStringLiteral("101"), QStringLiteral("(Main RC script file)")};
    Answers << QMessageBox::Yes << QMessageBox::Cancel;
    ClickButton("ButtonAdd");
    ASSERT_EQ(Boxes.size(), 2) << Boxes.join('\n').toStdString();
    EXPECT_EQ(Boxes[0], "Duplicate symbol name|A symbol with the specified name has already been defined in the file resource.h.\r"
                        "A name has one definition: do you wish to give it the new value there?");
    EXPECT_TRUE(Boxes[1].startsWith("Invalid value|Duplicate string ID: 101")) << Boxes[1].toStdString();
    EXPECT_EQ(Module->Symbols()->Count(), count);
    EXPECT_EQ(Changes.Changes, 0);

    Boxes.clear();
    Dialogs << QStringList{QStringLiteral("IDS_HELLO"), QStringLiteral("105"), QStringLiteral("(Main RC script file)")};
    Answers << QMessageBox::Yes;
    ClickButton("ButtonAdd");
    ASSERT_EQ(Boxes.size(), 1) << Boxes.join('\n').toStdString();
    EXPECT_EQ(Module->Symbols()->Count(), count);
    EXPECT_EQ(Symbol("IDS_HELLO", "resource.h")->LiteralValue(), "105");
    EXPECT_TRUE(Strings().contains("105=IDS_HELLO=Hello")) << Strings().join('\n').toStdString();

    Module->SaveToFile(Path("app.rc"));
    EXPECT_FALSE(QString::fromLatin1(ReadAll(Path("app.rc"))).contains("#define IDS_HELLO"));
    EXPECT_EQ(ChangedLines(ResourceH, ReadAll(Path("resource.h"))),
              QStringList({"-#define IDS_HELLO                       100", "+#define IDS_HELLO                       105"}));
    Open();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Strings().contains("105=IDS_HELLO=Hello")) << Strings().join('\n').toStdString();
    EXPECT_TRUE(Strings().contains("101=IDS_BYE=Bye")) << Strings().join('\n').toStdString();
    ExpectCompiles(original, {"101=Bye", "105=Hello", "500=Other", "510=Derived", "520=Gone"});
}

// An include added under resource.h, named in place, exists after the save: the program and both
// compilers open the project again.
TEST_F(SymbolsProject, IncludeAddedUnderTheMainHeaderIsCreatedInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const auto original = CompileOriginal();
    Open();
    ASSERT_FALSE(HasFatalFailure());
    Answers << QMessageBox::Ok; // the compatibility warning
    AddFile("nested.h", "resource.h");
    ASSERT_FALSE(HasFatalFailure());
    TResourceSymbolFile* primary = Module->SymbolFile()->Files()->Find(QStringLiteral("resource.h"), false);
    ASSERT_TRUE(primary);
    ASSERT_TRUE(primary->Files()->Find(QStringLiteral("nested.h"), false));

    Module->SaveToFile(Path("app.rc"));
    EXPECT_TRUE(QFileInfo::exists(Path("nested.h"))) << "every header the save names exists";
    EXPECT_EQ(ChangedLines(ResourceH, ReadAll(Path("resource.h"))),
              QStringList({"+#define APSTUDIO_READONLY_SYMBOLS", "+#include \"nested.h\"", "+#undef APSTUDIO_READONLY_SYMBOLS"}));
    Open();
    ASSERT_FALSE(HasFatalFailure());
    primary = Module->SymbolFile()->Files()->Find(QStringLiteral("resource.h"), false);
    ASSERT_TRUE(primary);
    EXPECT_TRUE(primary->Files()->Find(QStringLiteral("nested.h"), false));
    ExpectCompiles(original, OriginalStrings);
}

// A header added to a script whose last include before its resources lies in the designer's read-only
// block is included outside that block, beside the script's own headers: read back, it is one of the
// project's headers, not a locked one, and both peers compile the script as before. So it is where the
// script is saved: in place, under another name beside it (its headers then take the new name in front),
// in another folder.
TEST_F(SymbolsProject, HeaderAddedToTheScriptIsIncludedOutsideTheReadOnlyBlockInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    QByteArray script(AppRc);
    script.replace("\r\n#include \"other.h\"\r\n", "\r\n");
    script.replace("#include \"resource.h\"\r\n", "#include \"resource.h\"\r\n#include \"other.h\"\r\n");
    ASSERT_TRUE(WriteAll(Path("app.rc"), script));
    const auto original = CompileOriginal();
    // In place last: the saves before it leave the opened script as it was.
    const struct {
        const char* Saved;
        const char* Prefix; // of the headers the save writes
    } saves[] = {{"app2.rc", "app2_"}, {"copy/app.rc", ""}, {"app.rc", ""}};
    for (const auto& save : saves) {
        SCOPED_TRACE(save.Saved);
        Open();
        ASSERT_FALSE(HasFatalFailure());
        AddFile("extra.h");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Module->SymbolFile()->Files()->Find(QStringLiteral("extra.h"), false));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(Path(save.Saved)).absolutePath()));

        Module->SaveToFile(Path(save.Saved));
        const QString extra = QString::fromLatin1(save.Prefix) + QStringLiteral("extra.h");
        const QStringList lines = QString::fromLatin1(ReadAll(Path(save.Saved))).split(QStringLiteral("\r\n"));
        const qsizetype included = lines.indexOf(QStringLiteral("#include \"%1\"").arg(extra));
        ASSERT_GE(included, 0) << lines.join('\n').toStdString();
        EXPECT_EQ(lines.indexOf(QStringLiteral("#include \"%1other.h\"").arg(QString::fromLatin1(save.Prefix))), included - 1)
            << lines.join('\n').toStdString();
        EXPECT_LT(included, lines.indexOf(QStringLiteral("#define APSTUDIO_READONLY_SYMBOLS"))) << lines.join('\n').toStdString();
        EXPECT_TRUE(QFileInfo::exists(QFileInfo(Path(save.Saved)).absoluteDir().filePath(extra)));
        Open(save.Saved);
        ASSERT_FALSE(HasFatalFailure());
        TResourceSymbolFile* read = Module->SymbolFile()->Files()->Find(extra, false);
        ASSERT_TRUE(read) << "read back as a header of the script";
        EXPECT_FALSE(read->ReadOnly());
        ExpectCompiles(original, OriginalStrings, save.Saved);
    }
}

// A script that keeps no main header (its symbols defined in the script itself, or none): a header
// added on the Identifiers page becomes it. The script's symbols move into it, the script includes it
// where the designer's form has it (before the read-only block, or after the script's own includes), and
// TEXTINCLUDE 1 names it where the script has one; no TEXTINCLUDE is added to a script without. C code
// that includes only the header sees every symbol, and both peers compile the script as before.
TEST_F(SymbolsProject, HeaderAddedToAScriptWithoutOneBecomesItsMainHeaderInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    REQUIRE_PEER_TOOL(gcc, "x86_64-w64-mingw32-gcc");
    const QByteArray resources = "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n"
                                 "STRINGTABLE\r\n"
                                 "BEGIN\r\n"
                                 "    IDS_HELLO \"Hello\"\r\n"
                                 "END\r\n"
                                 "IDR_MENU MENU\r\n"
                                 "BEGIN\r\n"
                                 "    POPUP \"&File\"\r\n"
                                 "    BEGIN\r\n"
                                 "        MENUITEM \"&Open\", ID_FILE_OPEN\r\n"
                                 "    END\r\n"
                                 "END\r\n";
    const QByteArray defines = "#define IDS_HELLO 100\r\n"
                               "#define IDR_MENU 200\r\n"
                               "#define ID_FILE_OPEN (IDR_MENU + 39801)\r\n";
    QByteArray numbered = resources;
    numbered.replace("IDS_HELLO", "100").replace("IDR_MENU", "200").replace("ID_FILE_OPEN", "40001");
    const QByteArray textIncludes = "#ifdef APSTUDIO_INVOKED\r\n"
                                    "1 TEXTINCLUDE\r\n"
                                    "BEGIN\r\n"
                                    "    \"\\0\"\r\n"
                                    "END\r\n"
                                    "\r\n"
                                    "2 TEXTINCLUDE\r\n"
                                    "BEGIN\r\n"
                                    "    \"#include \"\"windows.h\"\"\\r\\n\"\r\n"
                                    "    \"\\0\"\r\n"
                                    "END\r\n"
                                    "\r\n"
                                    "3 TEXTINCLUDE\r\n"
                                    "BEGIN\r\n"
                                    "    \"\\r\\n\"\r\n"
                                    "    \"\\0\"\r\n"
                                    "END\r\n"
                                    "#endif    // APSTUDIO_INVOKED\r\n";
    const QStringList moved{"-#define IDS_HELLO 100", "-#define IDR_MENU 200", "-#define ID_FILE_OPEN (IDR_MENU + 39801)"};
    const struct {
        const char* Name;
        QByteArray Script;
        QStringList Symbols;
        const char* IncludedBefore; // the line the new include comes right before
        QStringList Changed;        // the script's lines the save takes out and puts in
    } cases[] = {
        {"designer's form",
         "// Resource script of the sample program.\r\n//\r\n\r\n"
         "#define APSTUDIO_READONLY_SYMBOLS\r\n#include \"windows.h\"\r\n#undef APSTUDIO_READONLY_SYMBOLS\r\n\r\n" +
             defines + "\r\n" + resources + "\r\n" + textIncludes,
         {"IDS_HELLO", "IDR_MENU", "ID_FILE_OPEN"},
         "",
         // TEXTINCLUDE 1's literal names it, where the block wrote it and indented as it was.
         moved + QStringList{"+#include \"resource.h\"", "+    \"resource.h\\0\""}},
        {"plain script", "#include <windows.h>\r\n" + defines + resources, {"IDS_HELLO", "IDR_MENU", "ID_FILE_OPEN"},
         "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US", moved + QStringList{"+#include \"resource.h\""}},
        {"no symbols", "#include <windows.h>\r\n" + numbered, {}, "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US",
         {"+#include \"resource.h\""}},
    };
    ASSERT_TRUE(QFile::remove(Path("resource.h")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QFile::remove(Path("resource.h"));
        ASSERT_TRUE(WriteAll(Path("app.rc"), c.Script));
        const auto original = CompileOriginal();
        Open();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(Module->SymbolFile()->PrimaryFile(), Module->SymbolFile()) << "the script keeps its symbols itself";
        AddFile("");
        ASSERT_FALSE(HasFatalFailure());
        TResourceSymbolFile* header = Module->SymbolFile()->Files()->Find(QStringLiteral("resource.h"), false);
        ASSERT_TRUE(header);
        EXPECT_TRUE(header->Primary());
        for (const QString& name : c.Symbols) {
            const QModelIndex row = Editor->FindSymbolRow(Symbol(name.toLatin1().constData()));
            ASSERT_TRUE(row.isValid()) << name.toStdString();
            EXPECT_EQ(row.siblingAtColumn(3).data().toString(), QStringLiteral("resource.h")) << name.toStdString() << ": the list shows where it is defined now";
        }

        Module->SaveToFile(Path("app.rc"));
        const QByteArray saved = ReadAll(Path("app.rc"));
        QStringList changed = ChangedLines(c.Script, saved), expected = c.Changed;
        changed.removeAll(QStringLiteral("+"));
        changed.sort();
        expected.sort();
        EXPECT_EQ(changed, expected) << saved.toStdString();
        const QStringList lines = QString::fromLatin1(saved).split(QStringLiteral("\r\n"));
        const qsizetype included = lines.indexOf(QStringLiteral("#include \"resource.h\""));
        if (*c.IncludedBefore) {
            EXPECT_EQ(lines.indexOf(QString::fromLatin1(c.IncludedBefore)), included + 1) << saved.toStdString();
        } else {
            // After the script's opening comment, before the read-only block.
            EXPECT_EQ(lines.indexOf(QStringLiteral("//")), included - 1) << saved.toStdString();
            EXPECT_LT(included, lines.indexOf(QStringLiteral("#define APSTUDIO_READONLY_SYMBOLS"))) << saved.toStdString();
        }
        EXPECT_EQ(saved.contains("TEXTINCLUDE"), c.Script.contains("TEXTINCLUDE"));

        QString uses = QStringLiteral("#include \"resource.h\"\nint ids[] = {0");
        for (const QString& name : c.Symbols) uses += QStringLiteral(", ") + name;
        ASSERT_TRUE(WriteAll(Path("uses.c"), (uses + QStringLiteral("};\n")).toLatin1()));
        const TPeerToolResult compiled = RunPeerTool(gcc, {QStringLiteral("-fsyntax-only"), Path("uses.c")}, 60000, Dir.path());
        EXPECT_TRUE(compiled.Ok()) << compiled.Describe().toStdString() << ReadAll(Path("resource.h")).toStdString();
        ExpectCompiles(original, {"100=Hello"});

        Open();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_EQ(Module->SymbolFile()->PrimaryFile()->Filename(), QStringLiteral("resource.h"));
        for (const QString& name : c.Symbols) {
            const TResourceSymbol* symbol = Module->Symbols()->Find(name);
            ASSERT_TRUE(symbol) << name.toStdString();
            EXPECT_EQ(symbol->Filename(), QStringLiteral("resource.h")) << name.toStdString();
        }
    }
}

// A symbol added to resource.h goes beside the others, not into the designer's counters, so that every
// compiler sees it.
TEST_F(SymbolsProject, SymbolAddedToTheMainHeaderStaysOutOfTheCountersInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    Open();
    ASSERT_FALSE(HasFatalFailure());
    Dialogs << QStringList{QStringLiteral("IDS_NEW"), QStringLiteral("102"), QStringLiteral("resource.h")};
    ClickButton("ButtonAdd");
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
    Module->SaveToFile(Path("app.rc"));
    const QString header = QString::fromLatin1(ReadAll(Path("resource.h")));
    const qsizetype added = header.indexOf(QRegularExpression(QStringLiteral("#define IDS_NEW\\s+102\\r\\n")));
    EXPECT_GT(added, header.indexOf("#define ID_FILE_OPEN")) << header.toStdString();
    EXPECT_LT(added, header.indexOf("#ifdef APSTUDIO_INVOKED")) << header.toStdString();
    // The script can use it with every compiler.
    QString script = QString::fromLatin1(ReadAll(Path("app.rc")));
    ASSERT_TRUE(script.contains(QRegularExpression(QStringLiteral("IDS_BYE\\s+\"Bye\""))));
    script.replace(QRegularExpression(QStringLiteral("(IDS_BYE\\s+\"Bye\")")), QStringLiteral("\\1\r\n  IDS_NEW \"New\""));
    ASSERT_TRUE(WriteAll(Path("app.rc"), script.toLatin1()));
    for (TResourceCompiler compiler : ResourceCompilers) {
        const QStringList strings = CompiledStrings(Compile(compiler));
        if (!strings.isEmpty()) {
            EXPECT_TRUE(strings.contains("102=New")) << ResourceCompilerName(compiler);
        }
    }
}



// A project whose menu commands name their prompts in the string table, with a string define of the
// script's own that a string takes its text from.
const char* const PromptsH = "#define IDS_TITLE                       101\r\n"
                             "#define IDM_OPEN                        40001\r\n"
                             "#define IDM_SAVE                        40002\r\n";
const char* const PromptsRc = "#include \"prompts.h\"\r\n"
                              "#define APP_TITLE \"Demo\"\r\n"
                              "\r\n"
                              "STRINGTABLE\r\n"
                              "BEGIN\r\n"
                              "    IDS_TITLE APP_TITLE\r\n"
                              "    IDM_OPEN \"Opens a file\\nOpen\"\r\n"
                              "    IDM_SAVE \"Saves the file\\nSave\"\r\n"
                              "END\r\n"
                              "\r\n"
                              "1 MENU\r\n"
                              "BEGIN\r\n"
                              "    POPUP \"&File\"\r\n"
                              "    BEGIN\r\n"
                              "        MENUITEM \"&Open\", IDM_OPEN\r\n"
                              "        MENUITEM \"&Save\", IDM_SAVE\r\n"
                              "    END\r\n"
                              "END\r\n";


// A refused value says why: the other symbol that holds a value a string needs, without the line about
// integers a valid integer has nothing to do with; the line only where the value is no number.
TEST_F(SymbolsProject, ARefusedValueNamesItsReasonAndTheOtherSymbol)
{
    ASSERT_TRUE(WriteAll(Path("prompts.h"), PromptsH));
    ASSERT_TRUE(WriteAll(Path("prompts.rc"), PromptsRc));
    Open("prompts.rc");
    ASSERT_FALSE(HasFatalFailure());
    const struct {
        const char* Typed;
        QString Box;
        bool IntegerLine;
    } cases[] = {
        {"40001", "Invalid value|Duplicate string ID: 40001 is the ID of IDM_OPEN \"Opens a file\\nOpen\", another string of the same table",
         false},
        {"Open", "Invalid value|", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        Answered.Boxes.clear();
        ClickRow("IDM_SAVE");
        Answered.Dialogs << QStringList{QString(), QString::fromLatin1(c.Typed), QString()};
        Answered.Answers << QMessageBox::Cancel;
        ClickButton("ButtonEdit");
        ASSERT_EQ(Answered.Boxes.size(), 1);
        EXPECT_TRUE(Answered.Boxes[0].startsWith(c.Box)) << Answered.Boxes[0].toStdString();
        EXPECT_EQ(Answered.Boxes[0].contains(QStringLiteral("must be a valid integer")), c.IntegerLine) << Answered.Boxes[0].toStdString();
        if (c.IntegerLine) EXPECT_TRUE(Answered.Boxes[0].contains(QStringLiteral("must have ordinal (numeric) name"))) << Answered.Boxes[0].toStdString();
        EXPECT_EQ(Symbol("IDM_SAVE")->LiteralValue(), "40002");
        EXPECT_EQ(Changes.Changes, 0);
    }
}

// The names the script defines itself are in its file; a string define a string takes its text from is
// in use, and its references name the string table.
TEST_F(SymbolsProject, StringDefinesOfTheScriptShowTheirFileAndUses)
{
    ASSERT_TRUE(WriteAll(Path("prompts.h"), PromptsH));
    ASSERT_TRUE(WriteAll(Path("prompts.rc"), PromptsRc));
    Open("prompts.rc");
    ASSERT_FALSE(HasFatalFailure());
    const QModelIndex row = Editor->FindSymbolRow(Symbol("APP_TITLE"));
    ASSERT_TRUE(row.isValid());
    EXPECT_EQ(row.siblingAtColumn(3).data().toString(), "prompts.rc");
    EXPECT_EQ(row.data(TFrameAtelierSymbols::RoleStateImage).toInt(), 0) << "in use";
    ClickRow("APP_TITLE");
    ASSERT_EQ(Editor->ListViewReferences->topLevelItemCount(), 1);
    EXPECT_EQ(Editor->ListViewReferences->topLevelItem(0)->text(0), ResourceTypeToFriendlyName(TResourceIdent::FromOrdinal(RT_STRING)));
    EXPECT_EQ(Editor->FindSymbolRow(Symbol("IDS_TITLE")).siblingAtColumn(3).data().toString(), "prompts.h");
}

// A symbol added goes where the order the header shows puts it, whatever column the list is sorted by.
TEST_F(SymbolsProject, AnAddedSymbolTakesItsPlaceInTheOrderShown)
{
    ASSERT_TRUE(WriteAll(Path("prompts.h"), PromptsH));
    ASSERT_TRUE(WriteAll(Path("prompts.rc"), PromptsRc));
    Open("prompts.rc");
    ASSERT_FALSE(HasFatalFailure());
    const auto expectSorted = [&] {
        const int column = Editor->SymbolSortColumn();
        const QAbstractItemModel* rows = Editor->ListViewSymbols->model();
        for (int i = 1; i < rows->rowCount(); ++i)
            EXPECT_LE(CompareSymbolRows(Editor->RowSymbol(rows->index(i - 1, 0)), Editor->RowSymbol(rows->index(i, 0)), column),
                      0)
                << i;
    };
    const struct {
        int Column; // 1-based, clicked until the list is sorted by it ascending
        const char* Name;
        const char* Value;
    } cases[] = {{1, "IDM_EXIT", "40010"}, {3, "IDS_AAA", "50"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        while (Editor->SymbolSortColumn() != c.Column) {
            QHeaderView* header = Editor->ListViewSymbols->header();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                              QPoint(header->sectionViewportPosition(c.Column - 1) + 10, header->height() / 2));
        }
        Answered.Dialogs << QStringList{QString::fromLatin1(c.Name), QString::fromLatin1(c.Value), QStringLiteral("prompts.h")};
        ClickButton("ButtonAdd");
        ASSERT_TRUE(Symbol(c.Name));
        const QModelIndex added = Editor->FindSymbolRow(Symbol(c.Name));
        ASSERT_TRUE(added.isValid());
        EXPECT_TRUE(Editor->ListViewSymbols->selectionModel()->isRowSelected(added.row(), {}));
        expectSorted();
    }
}

// A #define in a file the file system keeps read-only (a header only a fragment includes, the script's own
// resource.h, a .rc2 of string defines) typed on the page: refused as typed, naming the file; nothing changes
// and a save writes no file. (The edit was taken, then dropped unseen at Ctrl+S, or refused only there.)
TEST_F(SymbolsProject, ADefineInAReadOnlyFileIsRefusedAsTypedNamingItInterop)
{
    const struct {
        const char* Fixture;
        const char* Name;
        const char* Typed;
        const char* File;
    } cases[] = {
        {"two-resource-h", "IDS_OTHER", "2330", "resource.h"},
        {"rc2-string-defines", "IDS_TITLE", "111", "resource.h"},
        {"rc2-string-defines", "APP_TITLE", "\"X\"", "names.rc2"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Fixture) + " " + c.Name);
        const QDir fixture(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/") + QString::fromLatin1(c.Fixture));
        const QString folder = QStringLiteral("ro%1").arg(++n);
        QMap<QString, QByteArray> read;
        QDirIterator files(fixture.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString from = files.next();
            const QString name = fixture.relativeFilePath(from);
            const QString to = Path((folder + QLatin1Char('/') + name).toLatin1().constData());
            ASSERT_TRUE(QDir().mkpath(QFileInfo(to).absolutePath()));
            ASSERT_TRUE(QFile::copy(from, to));
            ASSERT_TRUE(QFile::setPermissions(to, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
            read.insert(name, ReadAll(to));
        }
        Open((folder + QStringLiteral("/app.rc")).toLatin1().constData());
        ASSERT_FALSE(HasFatalFailure());
        const QString was = RowValue(c.Name);
        Boxes.clear();
        ClickRow(c.Name);
        Dialogs << QStringList{QString(), QString::fromLatin1(c.Typed), QString()};
        Answers << QMessageBox::Cancel;
        ClickButton("ButtonEdit");
        ASSERT_EQ(Boxes.size(), 1);
        EXPECT_TRUE(Boxes[0].contains(QStringLiteral("%1 is defined in \"%2\", a read-only file").arg(QLatin1String(c.Name), QLatin1String(c.File))))
            << Boxes[0].toStdString();
        EXPECT_EQ(RowValue(c.Name), was);
        EXPECT_EQ(Changes.Changes, 0) << "nothing changed";
        for (auto it = read.cbegin(); it != read.cend(); ++it) {
            const QString path = Path((folder + QLatin1Char('/') + it.key()).toLatin1().constData());
            EXPECT_EQ(ReadAll(path), it.value()) << it.key().toStdString();
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }
}

// Projects whose fragments reach their headers through "..": a value typed for a #define the save writes is
// saved at its line alone where the file stands, through a fragment in a folder of its own and in a .rc2
// beside it; one in a header beyond the script's folder (shared with other projects) shows the lock, says
// which file and why, and takes no edit. Either way every other file stays as read, both peers compile what
// the original compiles, and the program reads the saved project back unmarked.
TEST_F(SymbolsProject, DefinesReachedThroughParentFoldersAreWrittenWhereTheyStandInterop)
{
    const struct {
        const char* Fixture;
        const char* Script;
        const char* Name;
        const char* Typed;
        const char* File; // below the fixture: its line From becomes To; null where the value is locked
        const char* From;
        const char* To;
        const char* Why; // where locked: found in the row's tip
    } cases[] = {
        {"parent-include", "res/app.rc", "APP_LIMIT", "12", "res/common/shared.h", "#define APP_LIMIT 10", "#define APP_LIMIT 12", nullptr},
        {"parent-include", "res/app.rc", "APP_VENDOR", "\"Other Company\"", "res/ui/names.rc2", "\"Demo Company\"", "\"Other Company\"", nullptr},
        {"parent-include", "res/app.rc", "SUITE_COPYRIGHT", "\"Theirs\"", nullptr, nullptr, nullptr, "\"outer.h\": it stands outside the script's folder"},
        {"sibling-fragment", "app/app.rc", "IDS_COMMON_ERROR", "2010", nullptr, nullptr, nullptr, "\"resource.h\": it stands outside the script's folder"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Fixture) + " " + c.Name);
        const QDir fixture(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/") + QString::fromLatin1(c.Fixture));
        const QString folder = QStringLiteral("up%1").arg(++n);
        QMap<QString, QByteArray> read;
        for (QDirIterator files(fixture.path(), QDir::Files, QDirIterator::Subdirectories); files.hasNext();) {
            const QString from = files.next(), name = fixture.relativeFilePath(from);
            const QString to = Path((folder + QLatin1Char('/') + name).toLatin1().constData());
            ASSERT_TRUE(QDir().mkpath(QFileInfo(to).absolutePath()));
            ASSERT_TRUE(QFile::copy(from, to));
            read.insert(name, ReadAll(to));
        }
        const QFileInfo script(Path((folder + QLatin1Char('/') + QLatin1String(c.Script)).toLatin1().constData()));
        std::map<TResourceCompiler, TRecords> original;
        for (TResourceCompiler compiler : ResourceCompilers)
            if (TRecords records = rcproject::Compile(compiler, script.absolutePath(), script.fileName()); !records.empty()) original[compiler] = records;
        Open((folder + QLatin1Char('/') + QLatin1String(c.Script)).toLatin1().constData());
        ASSERT_FALSE(HasFatalFailure());
        const QModelIndex row = Editor->FindSymbolRow(Symbol(c.Name));
        ASSERT_TRUE(row.isValid()) << "listed";
        ClickRow(c.Name);
        const bool enabled = Editor->findChild<QPushButton*>(QStringLiteral("ButtonEdit"))->isEnabled();
        if (!c.File) {
            EXPECT_EQ(row.data(TFrameAtelierSymbols::RoleImage).toInt(), 0) << "shown locked";
            EXPECT_FALSE(enabled) << "takes an edit the save would drop";
            const QString tip = row.data(Qt::ToolTipRole).toString();
            EXPECT_TRUE(tip.contains(QString::fromLatin1(c.Why)) && tip.contains(QLatin1String(c.Name))) << tip.toStdString();
            // As it would be typed: refused, naming the file and why, nothing changed.
            try {
                CheckRCSymbolEdit(Module.get(), Symbol(c.Name), QString::fromLatin1(c.Typed));
                ADD_FAILURE() << "not refused";
            } catch (const Exception& e) {
                EXPECT_TRUE(e.Message().contains(QString::fromLatin1(c.Why))) << e.Message().toStdString();
            }
            EXPECT_EQ(Changes.Changes, 0) << "nothing changed";
        } else {
            EXPECT_NE(row.data(TFrameAtelierSymbols::RoleImage).toInt(), 0) << "shown locked";
            ASSERT_TRUE(enabled);
            Dialogs << QStringList{QString(), QString::fromLatin1(c.Typed), QString()};
            ClickButton("ButtonEdit");
            EXPECT_EQ(Boxes, QStringList()) << "asked or refused";
            EXPECT_EQ(RowValue(c.Name), QString::fromLatin1(c.Typed));
        }
        Module->SaveToFile(script.absoluteFilePath());
        for (auto it = read.cbegin(); it != read.cend(); ++it) {
            QByteArray expected = it.value();
            if (c.File && it.key() == QLatin1String(c.File)) {
                ASSERT_EQ(expected.count(c.From), 1) << c.From;
                expected.replace(c.From, c.To);
            }
            EXPECT_EQ(ReadAll(Path((folder + QLatin1Char('/') + it.key()).toLatin1().constData())).toStdString(), expected.toStdString())
                << it.key().toStdString();
        }
        for (const auto& [compiler, records] : original)
            EXPECT_EQ(rcproject::Compile(compiler, script.absolutePath(), script.fileName()), records) << ResourceCompilerName(compiler);
        std::unique_ptr<TCustomResourceModule> reopened = TCustomResourceModule::LoadFromFile(script.absoluteFilePath());
        ASSERT_TRUE(reopened);
        EXPECT_FALSE(reopened->Modified());
        if (c.File) {
            const TResourceSymbol* symbol = reopened->Symbols()->Find(QString::fromLatin1(c.Name));
            ASSERT_TRUE(symbol);
            EXPECT_EQ(symbol->LiteralValue(), QString::fromLatin1(c.Typed));
        }
    }
}

// Two headers named resource.h in two folders (the script's, and the one a fragment of a folder of its own
// includes), whichever the script includes first: "Add..." offers each, the fragment's by its path, and a
// name added to one is saved in that one alone, every other file as read; both peers compile what they
// compiled of the original, and the program reads the name back from that file.
TEST_F(SymbolsProject, TwoHeadersOfOneNameEachTakeTheNamesAddedToThemInterop)
{
    const struct {
        const char* Chosen;  // the entry chosen in the dialog: the file that gains the #define
        bool FragmentFirst;  // the script includes the fragment before its own resource.h
    } cases[] = {
        {"resource.h", false},
        {"sub/resource.h", false},
        {"resource.h", true},
        {"sub/resource.h", true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Chosen) + (c.FragmentFirst ? ", the fragment first" : ""));
        const QDir fixture(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/two-resource-h"));
        const QString folder = QStringLiteral("twins%1").arg(++n);
        QMap<QString, QByteArray> read;
        for (QDirIterator files(fixture.path(), QDir::Files, QDirIterator::Subdirectories); files.hasNext();) {
            const QString from = files.next(), name = fixture.relativeFilePath(from);
            const QString to = Path((folder + QLatin1Char('/') + name).toLatin1().constData());
            ASSERT_TRUE(QDir().mkpath(QFileInfo(to).absolutePath()));
            QByteArray text = ReadAll(from);
            if (c.FragmentFirst && name == QLatin1String("app.rc")) {
                ASSERT_EQ(text.count("#include \"sub/strings.rc\"\n"), 1);
                text.replace("#include \"sub/strings.rc\"\n", "");
                text.replace("#include \"resource.h\"\n", "#include \"sub/strings.rc\"\n#include \"resource.h\"\n");
            }
            ASSERT_TRUE(WriteAll(to, text));
            read.insert(name, text);
        }
        const QFileInfo script(Path((folder + QStringLiteral("/app.rc")).toLatin1().constData()));
        std::map<TResourceCompiler, TRecords> original;
        for (TResourceCompiler compiler : ResourceCompilers)
            if (TRecords records = rcproject::Compile(compiler, script.absolutePath(), script.fileName()); !records.empty()) original[compiler] = records;
        Open((folder + QStringLiteral("/app.rc")).toLatin1().constData());
        ASSERT_FALSE(HasFatalFailure());
        Boxes.clear();
        Dialogs << QStringList{QStringLiteral("IDS_ADDED"), QStringLiteral("2400"), QString::fromLatin1(c.Chosen)};
        ClickButton("ButtonAdd");
        EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();
        EXPECT_TRUE(Answered.Offered.contains(QStringLiteral("resource.h")) && Answered.Offered.contains(QStringLiteral("sub/resource.h")))
            << Answered.Offered.join(QLatin1Char(',')).toStdString();
        Module->SaveToFile(script.absoluteFilePath());
        for (auto it = read.cbegin(); it != read.cend(); ++it) {
            QByteArray saved = ReadAll(Path((folder + QLatin1Char('/') + it.key()).toLatin1().constData()));
            if (it.key() == QLatin1String(c.Chosen)) {
                static const QRegularExpression added(QStringLiteral("#define IDS_ADDED\\s+2400\n"));
                const QRegularExpressionMatch line = added.match(QString::fromLatin1(saved));
                ASSERT_TRUE(line.hasMatch()) << saved.toStdString();
                saved.remove(line.capturedStart(), line.capturedLength());
            }
            EXPECT_EQ(saved.toStdString(), it.value().toStdString()) << it.key().toStdString();
        }
        for (const auto& [compiler, records] : original)
            EXPECT_EQ(rcproject::Compile(compiler, script.absolutePath(), script.fileName()), records) << ResourceCompilerName(compiler);
        std::unique_ptr<TCustomResourceModule> reopened = TCustomResourceModule::LoadFromFile(script.absoluteFilePath());
        ASSERT_TRUE(reopened);
        EXPECT_FALSE(reopened->Modified());
        const TResourceSymbol* symbol = reopened->Symbols()->Find(QStringLiteral("IDS_ADDED"));
        ASSERT_TRUE(symbol && symbol->SourceFile());
        EXPECT_EQ(symbol->SourceFile()->DiskState().FileName, QDir(script.absolutePath()).filePath(QString::fromLatin1(c.Chosen)));
    }
}

// An IDE wizard's project whose version.h (texts and numbers) the script includes as read-only symbols:
// the header's string defines are listed beside its numbers, in use where the script takes them, and, the
// header being the project's own and writable, edited where they stand; the system header's texts are not
// listed. Saved unedited, every file stays as read; a text edited changes its #define line alone.
TEST_F(SymbolsProject, StringDefinesOfAReadOnlyProjectHeaderAreListedAndEditedInterop)
{
    const QDir fixture(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/wizard-rc2-version"));
    const QStringList files{"app.rc", "resource.h", "version.h", "res/app.rc2"};
    const QDir project(Path("wizard"));
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("wizard/res")));
    for (const QString& file : files) ASSERT_TRUE(QFile::copy(fixture.filePath(file), project.filePath(file))) << file.toStdString();
    std::map<TResourceCompiler, TRecords> original;
    for (TResourceCompiler compiler : ResourceCompilers) original[compiler] = rcproject::Compile(compiler, project.path(), QStringLiteral("app.rc"));
    Open("wizard/app.rc");
    ASSERT_FALSE(HasFatalFailure());
    for (const char* name : {"VER_PRODUCTNAME_STR", "VER_MAJOR"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(Symbol(name, "version.h"));
        const QModelIndex row = Editor->FindSymbolRow(Symbol(name));
        ASSERT_TRUE(row.isValid()) << "listed";
        EXPECT_EQ(row.siblingAtColumn(3).data().toString(), "version.h");
        EXPECT_NE(row.data(TFrameAtelierSymbols::RoleImage).toInt(), 0) << "not shown read-only";
        ClickRow(name);
        EXPECT_TRUE(Editor->findChild<QPushButton*>(QStringLiteral("ButtonEdit"))->isEnabled());
    }
    EXPECT_EQ(RowValue("VER_PRODUCTNAME_STR"), "\"Widget Studio\"");
    ClickRow("VER_PRODUCTNAME_STR");
    EXPECT_GE(Editor->ListViewReferences->topLevelItemCount(), 1) << "the caption and the string take it";
    // A system header's texts name nothing of the project.
    for (int i = 0; i < Module->Symbols()->Count(); ++i) {
        const TResourceSymbol* symbol = Module->Symbols()->Items(i);
        if (symbol->ReadOnly() && !symbol->IsNumeric())
            EXPECT_EQ(symbol->Filename(), "version.h") << symbol->Symbol().toStdString();
    }
    Module->SaveToFile(Path("wizard/app.rc"));
    for (const QString& file : files) EXPECT_EQ(ReadAll(project.filePath(file)), ReadAll(fixture.filePath(file))) << file.toStdString();
    for (const auto& [compiler, records] : original)
        if (!records.empty()) EXPECT_EQ(rcproject::Compile(compiler, project.path(), QStringLiteral("app.rc")), records) << ResourceCompilerName(compiler);

    ClickRow("VER_PRODUCTNAME_STR");
    Answered.Dialogs << QStringList{QString(), QStringLiteral("\"Gadget Studio\""), QString()};
    Answered.Answers << QMessageBox::Yes;
    ClickButton("ButtonEdit");
    EXPECT_EQ(RowValue("VER_PRODUCTNAME_STR"), "\"Gadget Studio\"");
    Module->SaveToFile(Path("wizard/app.rc"));
    for (const QString& file : files) {
        const QByteArray read = ReadAll(fixture.filePath(file));
        const QByteArray saved = ReadAll(project.filePath(file));
        if (file != QLatin1String("version.h")) {
            EXPECT_EQ(saved, read) << file.toStdString();
            continue;
        }
        QByteArray expected = read;
        expected.replace("\"Widget Studio\"", "\"Gadget Studio\"");
        EXPECT_EQ(saved, expected);
    }
    for (const auto& [compiler, records] : original)
        if (!records.empty()) EXPECT_FALSE(rcproject::Compile(compiler, project.path(), QStringLiteral("app.rc")).empty()) << ResourceCompilerName(compiler);
}

} // namespace symbols_project_test
