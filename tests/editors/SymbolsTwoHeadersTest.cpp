// A script with two writable headers (resource.h, the main one, and other.h) and a locked one, edited in
// the symbols editor, saved, opened again by the program and compiled by windres: refused values, a
// locked name refused a second definition, new includes and the second header's edits, and the
// resources nobody edited, keep what the user has.
#include "kinds/ScriptUnits.h"
#include "RCProjectSupport.h"
#include "editors/koAtelierSymbols.h"
#include "editors/koAtelierSymbolsEditSymbol.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "model/koResourceItemSymbols.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "shell/koListView.h"
#include "shell/koTreeView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace symbols_two_headers_test {

using rcproject::CompiledStrings;
using rcproject::TRecords;

// The main header. IDS_HELLO 100 and IDS_BYE 101 are the pair the refused-value test makes
// collide, and IDR_MENU 200 is the name the menu resource must bind to. Every line ends in CR LF,
// like the script's.
const char* const ResourceH = "#define IDS_HELLO    100\r\n"
                              "#define IDS_BYE      101\r\n"
                              "#define IDR_MENU     200\r\n"
                              "#define ID_FILE_OPEN 1001\r\n";
// The second writable header. IDS_OTHER is moved from 300 to 310 and IDS_GONE is removed in the
// second-header test, and its exact bytes are compared with other.h and other.h.backup after
// saves.
const char* const OtherH = "#define IDS_OTHER    300\r\n"
                           "#define IDS_GONE     301\r\n";
// Included between the APSTUDIO_READONLY_SYMBOLS define and undef in AppRc, so its symbol is
// expected to load with ReadOnly() true; the locked test checks that the file's bytes never
// change.
const char* const LockedH = "#define LOCKED_ID    7\r\n";
// Four strings whose names come from two headers, a standard MENU with a separator, flags and a
// HELP item, and a VERSIONINFO with an empty block. It uses CR LF throughout because the unedited
// test compares the saved script with this string byte for byte.
const char* const AppRc = "#include \"resource.h\"\r\n"
                          "#include \"other.h\"\r\n"
                          "#define APSTUDIO_READONLY_SYMBOLS\r\n"
                          "#include \"locked.h\"\r\n"
                          "#undef APSTUDIO_READONLY_SYMBOLS\r\n"
                          "\r\n"
                          "STRINGTABLE\r\n"
                          "BEGIN\r\n"
                          "  IDS_HELLO \"Hello\"\r\n"
                          "  IDS_BYE \"Bye\"\r\n"
                          "  IDS_OTHER \"Other\"\r\n"
                          "  IDS_GONE \"Gone\"\r\n"
                          "END\r\n"
                          "\r\n"
                          "IDR_MENU MENU\r\n"
                          "BEGIN\r\n"
                          "  POPUP \"&File\"\r\n"
                          "  BEGIN\r\n"
                          "    MENUITEM \"&Open\\tCtrl+O\", ID_FILE_OPEN\r\n"
                          "    MENUITEM SEPARATOR\r\n"
                          "    MENUITEM \"E&xit\", 1002, GRAYED, CHECKED\r\n"
                          "  END\r\n"
                          "  MENUITEM \"&Help\", 1003, HELP\r\n"
                          "END\r\n"
                          "\r\n"
                          "1 VERSIONINFO\r\n"
                          "FILEVERSION 1,2,3,4\r\n"
                          "PRODUCTVERSION 1,2,3,4\r\n"
                          "FILEFLAGSMASK 0x17L\r\n"
                          "FILEFLAGS 0x1L\r\n"
                          "FILEOS 0x40004L\r\n"
                          "FILETYPE 0x1L\r\n"
                          "FILESUBTYPE 0x0L\r\n"
                          "BEGIN\r\n"
                          "END\r\n";

// Tells whether the module told its subscribers of a change: what marks the document changed.
class TChangeCounter : public IResourceItemNotification {
public:
    // Only changed, added and removed count; any other notification leaves Changes as it is, so a
    // test expecting 0 fails only on a real edit.
    void ResourceItemNotification(TCustomResourceItem*, TResourceItemNotification Notification) override
    {
        if (Notification == rnChanged || Notification == rnAdded || Notification == rnRemoved) ++Changes;
    }
    int Changes = 0;
};

// Each test writes the four files into a fresh temporary directory, then opens, edits and saves
// them. Open may be called again after SaveToFile, so that the program reads back what it wrote
// from disk.
class SymbolsTwoHeaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a usable directory, Path names nothing and every later step would fail
        // confusingly.
        ASSERT_TRUE(Dir.isValid());
        // Script units are set up before any load and finalized in TearDown only after Close has
        // destroyed the editor and the module.
        InitializeScriptUnits();
        ASSERT_TRUE(WriteAll(Path("resource.h"), ResourceH));
        ASSERT_TRUE(WriteAll(Path("other.h"), OtherH));
        ASSERT_TRUE(WriteAll(Path("locked.h"), LockedH));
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
        // The editor goes first because it shows the module's symbols. The counter is unsubscribed
        // while the module still exists, and only then is the module destroyed.
        Editor.reset();
        if (Module) Module->Unsubscribe(&Changes);
        Module.reset();
    }
    // Opens the script by the program's own reader and the symbols editor on it.
    void Open()
    {
        // Drops any earlier module and editor, so a reopen after SaveToFile reads the saved files,
        // not the objects in memory.
        Close();
        Module = TCustomResourceModule::LoadFromFile(Path("app.rc"));
        ASSERT_TRUE(Module);
        // The counter is reset again after the symbols item is bound (see the second reset), so
        // that only changes made by the editor's actions are counted.
        Changes.Changes = 0;
        Module->Subscribe(&Changes);
        auto* item = new TSymbolsResourceItem();
        item->SetModule(Module.get());
        Changes.Changes = 0;
        Editor = std::make_unique<TFrameAtelierSymbols>();
        // Instead of showing a box, records it as "Caption|Text" and returns Answer; a test sets
        // Answer before triggering an action that asks.
        Editor->OnMessageBox = [this](const QString& Caption, const QString& Text, QMessageBox::Icon, QMessageBox::StandardButtons,
                                      QMessageBox::StandardButton) {
            Boxes << Caption + QLatin1Char('|') + Text;
            return Answer;
        };
        Editor->OnExecuteEditSymbol = [this](TFormAtelierSymbolsEditSymbol& Dialog) {
            // Dialogs is reset to 0 before each action, so the first showing is filled in. If the
            // editor reopens the dialog after a refused value, the hook returns false and the edit
            // ends there.
            if (Dialogs++ > 0) return false; // a second showing is the user giving up
            // A value-only dialog (Edit) takes just the value; Add also takes the name and the
            // file it goes to.
            if (!Dialog.ValueOnly()) {
                Dialog.SetSymbolName(NewName);
                Dialog.SetFilename(NewFile);
            }
            Dialog.SetValue(NewValue);
            return true;
        };
        Editor->resize(700, 500);
        Editor->SetResourceItem(item);
        Editor->show();
        // Lets pending show and layout events run before the tests look up rows or action states.
        QApplication::processEvents();
    }
    // The symbol of that name defined by the file (any file when none is given).
    TResourceSymbol* Symbol(const char* Name, const char* File = nullptr) const
    {
        // A linear scan that returns the first match, compares file names without regard to case,
        // and returns nullptr when no symbol matches. For example, Symbol("LOCKED_ID",
        // "resource.h") is null while the name lives only in locked.h.
        TResourceSymbols* symbols = Module->Symbols();
        for (int i = 0; i < symbols->Count(); ++i)
            if (symbols->Items(i)->Symbol() == QLatin1String(Name) &&
                (!File || symbols->Items(i)->Filename().compare(QLatin1String(File), Qt::CaseInsensitive) == 0))
                return symbols->Items(i);
        return nullptr;
    }
    void SelectRow(TResourceSymbol* Symbol)
    {
        ASSERT_TRUE(Symbol);
        const QModelIndex row = Editor->FindSymbolRow(Symbol);
        ASSERT_TRUE(row.isValid());
        // Clearing first leaves only the wanted row selected. UpdateActions then sets Edit, Rename
        // and Remove for that row before the test reads isEnabled().
        Editor->ListViewSymbols->clearSelection();
        Editor->ListViewSymbols->setCurrentIndex(row);
        Editor->UpdateActions();
    }
    void EditValue(const char* Name, const QString& Value)
    {
        SelectRow(Symbol(Name));
        ASSERT_TRUE(Editor->ActionSymbolEdit->isEnabled()) << Name;
        NewValue = Value;
        // Resets the dialog count, so the hook fills in NewValue on this edit rather than refusing
        // it as a second showing.
        Dialogs = 0;
        Editor->ActionSymbolEdit->trigger();
    }
    TStringListResourceItem* Table() const
    {
        // Returns the first string table among the module's items (the script has one), or
        // nullptr.
        for (TCustomResourceItem* item : *Module->Items())
            if (auto* table = qobject_cast<TStringListResourceItem*>(item)) return table;
        return nullptr;
    }
    // The table's strings as "id=symbol=text", in the table's order.
    QStringList Strings() const
    {
        QStringList result;
        TStringListResourceItem* table = Table();
        if (!table) return result;
        for (int i = 0; i < table->Strings()->Count(); ++i) {
            TResourceStringsString* string = table->Strings()->Items(i);
            // For example "100=IDS_HELLO=Hello". A string whose symbol was removed has an empty
            // identifier and reads "301==Gone".
            result << QStringLiteral("%1=%2=%3").arg(string->IDValue()).arg(string->ID()->Identifier(), string->Value());
        }
        return result;
    }
    // windres compiles the script; its records by type, name and language.
    TRecords Compile(const char* Script)
    {
        // Runs windres on the script in the temporary directory, so the headers it includes are
        // the files on disk.
        return rcproject::Compile(TResourceCompiler::Windres, Dir.path(), QString::fromLatin1(Script));
    }

    QTemporaryDir Dir;
    std::unique_ptr<TCustomResourceModule> Module;
    std::unique_ptr<TFrameAtelierSymbols> Editor;
    TChangeCounter Changes;
    // Every box the editor asked for, in order; tests compare it whole or by index.
    QStringList Boxes;
    QMessageBox::StandardButton Answer = QMessageBox::Ok;
    // The values the edit-symbol hook puts into the dialog; NewName and NewFile are used only by a
    // dialog that is not value-only.
    QString NewName, NewValue, NewFile;
    int Dialogs = 0;
};

TEST_F(SymbolsTwoHeaders, RefusedSymbolValueLeavesSymbolsAndStringsInterop)
{
    // The test needs this windres, because Compile runs it at the end.
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    Open();
    ASSERT_FALSE(HasFatalFailure());
    // Snapshot taken before the edit, so a refused edit can be shown to leave the table exactly as
    // it was.
    const QStringList strings = Strings();
    EXPECT_TRUE(strings.contains("100=IDS_HELLO=Hello")) << strings.join('\n').toStdString();

    // 101 is the other string's: the box says so, and the user gives up.
    Answer = QMessageBox::Cancel;
    EditValue("IDS_HELLO", QStringLiteral("101"));
    // One box only: the refused value is reported once, and the hook does not fill in a second
    // dialog.
    ASSERT_EQ(Boxes.size(), 1);
    EXPECT_TRUE(Boxes[0].startsWith("Invalid value|Duplicate string ID: 101")) << Boxes[0].toStdString();
    EXPECT_EQ(Symbol("IDS_HELLO")->LiteralValue(), "100");
    // Column 2 of the symbol's row shows its value, so the list must still say 100.
    EXPECT_EQ(Editor->FindSymbolRow(Symbol("IDS_HELLO")).siblingAtColumn(2).data().toString(), "100");
    EXPECT_EQ(Strings(), strings);
    EXPECT_EQ(Changes.Changes, 0) << "nothing changed, so the module was not told of a change";
    EXPECT_FALSE(Symbol("IDS_HELLO")->SourceFile()->Modified());

    // Saved even though nothing changed, to show that the header still holds one define of 100 and
    // never two of 101.
    Module->SaveToFile(Path("app.rc"));
    const QString header = QString::fromLatin1(ReadAll(Path("resource.h")));
    EXPECT_EQ(header.count(QRegularExpression(QStringLiteral("#define IDS_HELLO\\s+100\\r\\n"))), 1) << header.toStdString();
    // DotMatchesEverything lets the pattern span lines, so it matches two defines of 101 anywhere
    // in the header.
    EXPECT_FALSE(header.contains(QRegularExpression(QStringLiteral("#define \\w+\\s+101\\r\\n.*#define \\w+\\s+101\\r\\n"),
                                                    QRegularExpression::DotMatchesEverythingOption)));
    Open();
    EXPECT_EQ(Strings(), strings);
    // The reopened strings must equal the snapshot, and windres must still compile all four
    // original numbers.
    EXPECT_EQ(CompiledStrings(Compile("app.rc")), QStringList({"100=Hello", "101=Bye", "300=Other", "301=Gone"}));
}

TEST_F(SymbolsTwoHeaders, LockedSymbolStaysInItsFileInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    Open();
    ASSERT_FALSE(HasFatalFailure());
    // The file filter makes sure this is the definition from locked.h, not a copy elsewhere.
    TResourceSymbol* locked = Symbol("LOCKED_ID", "locked.h");
    ASSERT_TRUE(locked);
    ASSERT_TRUE(locked->ReadOnly());
    // Remove and Rename refuse a symbol of a read-only header; its value may change, at its #define (a
    // header of the project the program writes, as the editors' edits of values write it).
    SelectRow(locked);
    EXPECT_TRUE(Editor->ActionSymbolEdit->isEnabled());
    EXPECT_FALSE(Editor->ActionSymbolRename->isEnabled());
    EXPECT_FALSE(Editor->ActionSymbolRemove->isEnabled());

    // "Add..." of its name: refused, a name has one definition and that one is locked.
    NewName = QStringLiteral("LOCKED_ID");
    NewValue = QStringLiteral("99");
    NewFile = QStringLiteral("resource.h");
    Dialogs = 0;
    Editor->ActionSymbolAdd->trigger();
    // The whole list is compared, so the refusal is the one and only box; the message has a CR
    // inside it.
    EXPECT_EQ(Boxes, QStringList({"Duplicate symbol name|A symbol with the specified name has already been defined in the file "
                                  "locked.h, which is read-only.\rA name has one definition: choose another name."}));
    EXPECT_EQ(locked->SourceFile()->Filename(), "locked.h");
    EXPECT_EQ(locked->LiteralValue(), "7");
    // No second definition was made in resource.h, either in memory here or on disk after the
    // save.
    EXPECT_FALSE(Symbol("LOCKED_ID", "resource.h"));

    Module->SaveToFile(Path("app.rc"));
    EXPECT_EQ(ReadAll(Path("locked.h")), QByteArray(LockedH)) << "a locked file is never written";
    EXPECT_FALSE(QString::fromLatin1(ReadAll(Path("resource.h"))).contains(QStringLiteral("LOCKED_ID")));
    Open();
    ASSERT_TRUE(Symbol("LOCKED_ID", "locked.h"));
    EXPECT_EQ(Symbol("LOCKED_ID", "locked.h")->LiteralValue(), "7");
    EXPECT_TRUE(Symbol("LOCKED_ID", "locked.h")->ReadOnly());
    // Four strings still compile, so the script still includes locked.h correctly.
    EXPECT_EQ(CompiledStrings(Compile("app.rc")).size(), 4);
}

TEST_F(SymbolsTwoHeaders, AddedIncludeIsCreatedAndTheScriptReopensInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    Open();
    ASSERT_FALSE(HasFatalFailure());
    // On the "Include files" page, "Add..." below the script and the name typed in place.
    Editor->PageControl->setCurrentIndex(1);
    // Top-level item 0 is the script. UpdateActions makes Add reflect that selection before it is
    // checked.
    Editor->TreeViewFiles->setCurrentItem(Editor->TreeViewFiles->topLevelItem(0));
    Editor->UpdateActions();
    ASSERT_TRUE(Editor->ActionFilesAdd->isEnabled());
    Editor->ActionFilesAdd->trigger();
    // Events run so that the in-place name editor opens.
    QApplication::processEvents();
    ASSERT_TRUE(Editor->TreeViewFiles->Editor()) << "the new file's name is asked in place";
    auto* edit = qobject_cast<QLineEdit*>(Editor->TreeViewFiles->Editor()->GetControl());
    ASSERT_TRUE(edit);
    // The default text is removed before typing, so the committed name is exactly extra.h; Return
    // commits it.
    edit->selectAll();
    edit->del();
    QTest::keyClicks(edit, QStringLiteral("extra.h"));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_TRUE(Module->SymbolFile()->Files()->Find(QStringLiteral("extra.h"), false));
    EXPECT_TRUE(Boxes.isEmpty()) << Boxes.join('\n').toStdString();

    Module->SaveToFile(Path("app.rc"));
    const QString script = QString::fromLatin1(ReadAll(Path("app.rc")));
    EXPECT_TRUE(script.contains("#include \"extra.h\"\r\n")) << script.toStdString();
    EXPECT_TRUE(script.contains("#include \"other.h\"\r\n")) << script.toStdString();
    // Names are written as given, relative to the script's folder, not as absolute paths.
    EXPECT_FALSE(script.contains(QDir(Dir.path()).absolutePath())) << "no absolute names where relative ones were given";
    EXPECT_TRUE(QFileInfo::exists(Path("extra.h"))) << "the new header is created";
    EXPECT_EQ(ReadAll(Path("other.h")), QByteArray(OtherH)) << "an unedited header stays as the user wrote it";

    Open();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(Module->SymbolFile()->Files()->Find(QStringLiteral("extra.h"), false));
    EXPECT_EQ(CompiledStrings(Compile("app.rc")).size(), 4);
}

TEST_F(SymbolsTwoHeaders, SecondHeaderEditSurvivesAReopenInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    Open();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Symbol("IDS_OTHER", "other.h"));
    // other.h is included outside the read-only block, so its symbols can be edited.
    EXPECT_FALSE(Symbol("IDS_OTHER")->ReadOnly());
    // 300 to 310: the string bound to IDS_OTHER follows its symbol's new number.
    EditValue("IDS_OTHER", QStringLiteral("310"));
    EXPECT_TRUE(Strings().contains("310=IDS_OTHER=Other")) << Strings().join('\n').toStdString();
    SelectRow(Symbol("IDS_GONE"));
    // Yes confirms the removal box.
    Answer = QMessageBox::Yes;
    Editor->ActionSymbolRemove->trigger();
    ASSERT_FALSE(Symbol("IDS_GONE"));
    // The string loses its symbol but keeps the number 301, shown with an empty name.
    EXPECT_TRUE(Strings().contains("301==Gone")) << "the string keeps its number";

    Module->SaveToFile(Path("app.rc"));
    const QString other = QString::fromLatin1(ReadAll(Path("other.h")));
    EXPECT_TRUE(other.contains(QRegularExpression(QStringLiteral("#define IDS_OTHER\\s+310")))) << other.toStdString();
    EXPECT_FALSE(other.contains("IDS_GONE")) << other.toStdString();
    // Saving an edited header first keeps its previous contents beside it as other.h.backup.
    EXPECT_EQ(ReadAll(Path("other.h.backup")), QByteArray(OtherH)) << "the header's previous version is kept";

    Open();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(Symbol("IDS_OTHER", "other.h"));
    EXPECT_EQ(Symbol("IDS_OTHER")->LiteralValue(), "310");
    EXPECT_FALSE(Symbol("IDS_GONE")) << "the removed symbol stays removed";
    const QStringList strings = Strings();
    EXPECT_TRUE(strings.contains("310=IDS_OTHER=Other")) << strings.join('\n').toStdString();
    EXPECT_TRUE(strings.contains("301==Gone")) << strings.join('\n').toStdString();
    // The moved string compiles under its new number, and the orphaned one under its old number.
    EXPECT_EQ(CompiledStrings(Compile("app.rc")), QStringList({"100=Hello", "101=Bye", "301=Gone", "310=Other"}));
}

// Opened, bound to its symbols and saved with nothing edited, the script compiles to what the original
// compiled to: the standard menu stays a standard menu, the version keeps its flags mask.
TEST_F(SymbolsTwoHeaders, UneditedResourcesKeepTheCompilersBytesInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    // Baseline compiled from the untouched files before the program opens them. Type 4 is a menu
    // and type 16 a version, each under name 200 or 1 with language 0409.
    const TRecords original = Compile("app.rc");
    ASSERT_TRUE(original.count("#4/#200/0409"));
    ASSERT_TRUE(original.count("#16/#1/0409"));
    Open();
    ASSERT_FALSE(HasFatalFailure());
    // Looks up the menu by ordinal type 4 and ordinal name 200.
    TCustomResourceItem* menu = Module->Find(TResourceIdent::FromOrdinal(4), TResourceIdent::FromOrdinal(200));
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->LocalID()->Identifier(), "IDR_MENU") << "bound to its symbol";
    EXPECT_FALSE(menu->Modified()) << "binding is not an edit";
    // The program's own bytes for the menu match what windres produced from the same source.
    EXPECT_EQ(menu->DataBytes(), original.at("#4/#200/0409"));

    Module->SaveToFile(Path("app.rc"));
    const QString script = QString::fromLatin1(ReadAll(Path("app.rc")));
    EXPECT_TRUE(script.contains("IDR_MENU MENU\r\n")) << script.toStdString();
    // Nothing was edited, so the saved script must equal AppRc byte for byte, CR LF included.
    EXPECT_EQ(script.toStdString(), AppRc) << "an unedited script is kept as it was read";
    // Checks that no resource line was rewritten as MENUEX; the multiline option anchors the
    // pattern at each line's start.
    EXPECT_FALSE(script.contains(QRegularExpression(QStringLiteral("^\\w+ MENUEX"), QRegularExpression::MultilineOption)))
        << script.toStdString();
    EXPECT_TRUE(script.contains("FILEFLAGSMASK 0x17L")) << script.toStdString();
    const TRecords saved = Compile("app.rc");
    ASSERT_TRUE(saved.count("#4/#200/0409"));
    // Compared as hex strings, so a failure prints readable bytes.
    EXPECT_EQ(saved.at("#4/#200/0409").toHex().toStdString(), original.at("#4/#200/0409").toHex().toStdString());
    ASSERT_TRUE(saved.count("#16/#1/0409"));
    EXPECT_EQ(saved.at("#16/#1/0409").toHex().toStdString(), original.at("#16/#1/0409").toHex().toStdString());
}

} // namespace symbols_two_headers_test
