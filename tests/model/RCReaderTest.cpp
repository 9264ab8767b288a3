#include "kinds/koResourceItemHWB.h"
#include "kinds/koResourceItemToolbar.h"
#include "model/LogCapture.h"
#include "model/koResourceItemSymbols.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourceModulePE.h"
#include "model/koResources.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "kinds/HWBTestSupport.h"
#include "platform/ByteBuilder.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "rccompiler/RcCompiler.h"
#include "model/OrdinalIdent.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Writes the UTF-16 byte order mark FF FE, then each character's code unit through Add16. It
// checks that a script saved as UTF-16 is still recognized.
QByteArray Utf16WithMark(const QString& Text)
{
    QByteArray d("\xFF\xFE", 2);
    for (QChar c : Text) Add16(d, c.unicode());
    return d;
}

TResourceIdent Named(const char* s) { return TResourceIdent(QString::fromLatin1(s)); }

// A RES file made resource by resource.
class TResBuilder {
public:
    // Writes the record that opens every RES file: ordinal 0 as type and name, language 0 and no
    // data.
    TResBuilder() { Record(Ord(0), Ord(0), 0, {}); }
    TResBuilder& Record(const TResourceIdent& Type, const TResourceIdent& Name, uint16_t Language, const QByteArray& Data)
    {
        // The type and name identifiers are padded with zeros to a multiple of four, so the fixed
        // fields after them stay aligned.
        QByteArray names;
        AddIdent(names, Type);
        AddIdent(names, Name);
        while (names.size() % 4) names.append('\0');
        Add32(FBytes, uint32_t(Data.size()));
        // The header size counts the two size dwords (8), the padded identifiers and the 16 bytes
        // of fixed fields written below: a dword, two words and two dwords.
        Add32(FBytes, uint32_t(8 + names.size() + 16));
        FBytes += names;
        Add32(FBytes, 0);
        // The flags word is zero only for the leading empty record.
        Add16(FBytes, Type == Ord(0) ? 0 : 0x1030);
        Add16(FBytes, Language);
        Add32(FBytes, 0);
        Add32(FBytes, 0);
        FBytes += Data;
        while (FBytes.size() % 4) FBytes.append('\0');
        return *this;
    }
    const QByteArray& Bytes() const { return FBytes; }

private:
    QByteArray FBytes;
};

// Four 16-bit header words, the fourth being the number of commands, then one word per command.
QByteArray Toolbar(std::initializer_list<uint16_t> commands)
{
    QByteArray d;
    Add16(d, 1);
    Add16(d, 16);
    Add16(d, 15);
    Add16(d, uint16_t(commands.size()));
    for (uint16_t c : commands) Add16(d, c);
    return d;
}

// Log messages with their levels.
class TLevelCapture {
public:
    // Subscribes in the constructor and unsubscribes in the destructor, so only messages logged
    // while the object exists are collected.
    TLevelCapture() { MessageLogger()->Subscribe(FCollector); }
    ~TLevelCapture() { MessageLogger()->Unsubscribe(FCollector); }
    // Count needs both an exact text and the given level. Contains, by contrast, matches part of a
    // text at any level.
    int Count(const QString& Text, TResourceMessageKind Kind) const
    {
        int n = 0;
        for (const auto& [text, kind] : FCollector->Messages) n += text == Text && kind == Kind;
        return n;
    }
    bool Contains(const QString& Part) const
    {
        for (const auto& message : FCollector->Messages)
            if (message.first.contains(Part)) return true;
        return false;
    }

private:
    class TCollector : public IResourceMessageLogSubscriber {
    public:
        void LogMessage(const IResourceMessagePtr& Msg) override { Messages.append({Msg->GetMessage(), Msg->GetKind()}); }
        QList<QPair<QString, TResourceMessageKind>> Messages;
    };
    std::shared_ptr<TCollector> FCollector = std::make_shared<TCollector>();
};

class RCReader : public ::testing::Test {
protected:
    void SetUp() override
    {
        // TMPDIR is pointed at FTemp so that compile folders land where TempEntries can see them;
        // the old value is kept for TearDown.
        ASSERT_TRUE(FTemp.isValid() && FScripts.isValid());
        FOldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", FTemp.path().toLocal8Bit());
        // ATELIER_RC_INCLUDE is cleared so that an include folder from the environment cannot
        // reach the argument lists.
        qputenv("ATELIER_RC_INCLUDE", QByteArray());
        koResourcesKinds_Initialize();
        koResourceItemSymbols_Initialize();
        koResourceItemToolbar_Initialize();
        koResourceItemHWB_Initialize();
        koResourceModulePE_Initialize();
        koResourceModuleRes_Initialize();
        koResourceModuleRC_Initialize();
        SetResourceCompilerFunction([this](rc::ICompilerHost& Host, const QStringList& Args) {
            Calls.push_back(Args);
            for (const auto& [text, error] : Lines) Host.Line(text, error);
            Host.Progress(100);
            if (Result != 0 || !WriteRes) return Result;
            // The /fo argument is second to last, before the script; mid(3) drops "/fo" and leaves
            // the output path.
            const QString out = Args[Args.size() - 2].mid(3);
            // With InMemory set and a host that keeps RES data, the bytes are handed over and no
            // file is written.
            if (InMemory && Host.KeepsResData()) {
                Host.TakeResData(Res.Bytes());
                return 0;
            }
            QFile file(out);
            // Exit code 2 when the output file cannot be created.
            if (!file.open(QIODevice::WriteOnly)) return 2;
            file.write(Res.Bytes());
            return 0;
        });
    }
    void TearDown() override
    {
        // The compiler function is cleared first, then everything SetUp set up is undone in
        // reverse order, TMPDIR included.
        SetResourceCompilerFunction({});
        koResourceModuleRC_Finalize();
        koResourceModuleRes_Finalize();
        koResourceModulePE_Finalize();
        koResourceItemHWB_Finalize();
        koResourceItemToolbar_Finalize();
        koResourceItemSymbols_Finalize();
        koResourcesKinds_Finalize();
        qunsetenv("ATELIER_RC_INCLUDE");
        if (FOldTmp.isNull())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", FOldTmp);
    }
    // Writes the script into FScripts, apart from the temporary folder the compiles use, and
    // returns its path. The default text is a one-line comment.
    QString Script(const QString& Name, const QByteArray& Text = "// script\r\n")
    {
        const QString path = QDir(FScripts.path()).filePath(Name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(Text);
        return path;
    }
    std::unique_ptr<TCustomResourceModule> Open(const QString& Path)
    {
        return TCustomResourceModule::LoadFromFile(Path);
    }
    // Files and folders left in the temporary folder.
    QStringList TempEntries() const { return QDir(FTemp.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot); }

    QTemporaryDir FTemp;
    QTemporaryDir FScripts;
    QByteArray FOldTmp;
    // Starts with the leading record only; tests append the records the compiler should produce.
    TResBuilder Res;
    // Each pair is a message line and the error flag passed with it to Host.Line.
    std::vector<QPair<QString, bool>> Lines;
    int Result = 0;
    bool WriteRes = true;
    // The compiler hands its bytes to a host that keeps them instead of writing the file, as ours does.
    bool InMemory = false;
    // The argument list of every compile, in order.
    std::vector<QStringList> Calls;
};

} // namespace

TEST_F(RCReader, ScriptsAreFoundByExtensionOrContent)
{
    struct {
        const char* name;
        QByteArray bytes;
        bool handled;
    } cases[] = {
        {"x.txt", "// a comment first\r\nIDR_X RCDATA { 1 }\r\n", true},
        {"y.txt", "#include \"resource.h\"\n", true},
        {"z.txt", "1 DIALOG 0, 0, 10, 10\nBEGIN\nEND\n", true},
        {"w.txt", "just some words\n", false},
        {"b.bin", QByteArray("\0\0\0\0 \0\0\0\xFF\xFF\0\0\xFF\xFF\0\0BEGIN", 21), false},
        {"u.txt", Utf16WithMark(QStringLiteral("LANGUAGE 9, 1\r\n")), true},
        {"empty.rc", "", true},
        // Named as a module or a RES file: preprocessor lines alone are C, a resource statement is a script.
        {"c.dll", "#include <windows.h>\n#define MAX 10\nint main(void) { return MAX; }\n", false},
        {"h.res", "// a header\n#define IDS_A 1\n", false},
        {"s.dll", "#include \"resource.h\"\nIDR_X RCDATA { 1 }\n", true},
        // A word of the script language inside C code makes no script: the first statement decides.
        {"bmp.dll",
         "#include <windows.h>\n/* copies a BITMAP\n   to the ICON */\nstatic HBITMAP Copy(BITMAP* bm)\n{\n    BITMAP copy = *bm;\n"
         "    return CreateBitmapIndirect(&copy);\n}\n",
         false},
        {"decl.dll", "#include <windows.h>\nstatic BITMAP shared;\n", false},
        {"t.dll", "/* made by hand\n */\n#ifdef APSTUDIO_INVOKED\n#define X \\\n    1\n#endif\n// icons\nIDI_APP ICON \"app.ico\"\n", true},
        {"m.res", "#include <windows.h>\n1 24 \"app.manifest\"\n", true},
    };
    // FindReader must pick the RC reader exactly for the cases marked handled, whatever the
    // extension: the empty .rc file is taken on its extension, while a .dll or .res file is taken
    // only when its content holds a resource statement.
    for (const auto& c : cases) {
        const QString path = Script(QString::fromLatin1(c.name), c.bytes);
        const TResourceModuleFilerClass reader = ResourceModuleFilerDatabase()->FindReader(path);
        EXPECT_EQ(reader == TResourceModuleReaderRC::ClassInfo(), c.handled) << c.name;
    }
    // The open dialog offers scripts.
    IResourceFileTypesPtr types = ResourceModuleFilerDatabase()->FileTypes(TCustomResourceModuleReader::ClassInfo(),
                                                                          TResourceFilerCapabilities{fcLoad});
    ASSERT_NE(types->Find(QStringLiteral("rc")), nullptr);
    EXPECT_EQ(types->Find(QStringLiteral("rc"))->GetDescription(), QStringLiteral("Resource script"));
    TResourceModuleReaderRC reader;
    TMemoryStream stream;
    // Loading from a bare stream is refused with EInvalidOperation.
    EXPECT_THROW(reader.LoadFromStream(stream), EInvalidOperation);
}

TEST_F(RCReader, ArgumentsAndTheTemporaryFile)
{
    const QString script = Script(QStringLiteral("app.rc"));
    // An RC0000.res already in the temporary folder belongs to another compile: it is neither taken nor
    // removed, since each compile writes into a folder of its own.
    QFile taken(QDir(FTemp.path()).filePath(QStringLiteral("RC0000.res")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    // LoadDefaultConfig rereads ATELIER_RC_INCLUDE, which is empty here, so the arguments carry no
    // /i.
    TResourceModuleReaderRC::LoadDefaultConfig();
    ASSERT_TRUE(Open(script));
    ASSERT_EQ(Calls.size(), 1u);
    // Index 6 is the /fo argument, after the program name and five switches.
    const QString res = Calls[0].value(6).mid(3);
    EXPECT_EQ(Calls[0], (QStringList{"koAtelier", "/v", "/s", "/r", "/dSPECSTRINGS_H", "/l0x0409", "/fo" + res, script}));
    // The output lies in a folder of its own in the temporary folder.
    const QFileInfo folder(QFileInfo(res).absolutePath());
    // canonicalFilePath resolves symbolic links, so a temporary folder reached through a link
    // still compares equal.
    EXPECT_EQ(QFileInfo(folder.absolutePath()).canonicalFilePath(), QFileInfo(FTemp.path()).canonicalFilePath()) << res.toStdString();
    // The output has the same name as the file planted above; only its folder keeps the two apart.
    EXPECT_EQ(QFileInfo(res).fileName(), QStringLiteral("RC0000.res"));
    // Only the planted file remains: the compile's folder and its output are gone, and the planted
    // file was neither taken nor removed.
    EXPECT_EQ(TempEntries(), QStringList{QStringLiteral("RC0000.res")}) << "the folder went with the compile";

    // An include folder comes before the output.
    QTemporaryDir include(QDir(FScripts.path()).filePath(QStringLiteral("include-XXXXXX")));
    // The include folder really exists, so LoadDefaultConfig keeps it.
    qputenv("ATELIER_RC_INCLUDE", include.path().toLocal8Bit());
    TResourceModuleReaderRC::LoadDefaultConfig();
    ASSERT_TRUE(Open(script));
    // /i takes index 6 and pushes /fo to index 7.
    EXPECT_EQ(Calls[1], (QStringList{"koAtelier", "/v", "/s", "/r", "/dSPECSTRINGS_H", "/l0x0409",
                                     "/i" + include.path(), Calls[1].value(7), script}));
    EXPECT_TRUE(Calls[1].value(7).startsWith(QStringLiteral("/fo")));
    // A folder that does not exist is none.
    qputenv("ATELIER_RC_INCLUDE", QByteArray("/no/such/folder"));
    TResourceModuleReaderRC::LoadDefaultConfig();
    // With no include folder, the compiles that follow carry no /i, and /fo is back at index 6 for
    // the message check below.
    EXPECT_EQ(TResourceModuleReaderRC::DefaultIncludeFolder(), QString());

    // A compile that reports success without writing.
    WriteRes = false;
    // A success with no output throws, and the message names the path the compiler was given.
    try {
        Open(script);
        ADD_FAILURE() << "opened without a compiled file";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Unable to locate compiled resource file: ") + Calls.back().value(6).mid(3));
    }
    EXPECT_EQ(TempEntries(), QStringList{QStringLiteral("RC0000.res")});
    WriteRes = true;

    // Failed compiles remove it too.
    Result = 1;
    EXPECT_THROW(Open(script), Exception);
    EXPECT_EQ(TempEntries(), QStringList{QStringLiteral("RC0000.res")});
}

// Two compiles at once, the second run while the first is in the compiler with its output written
// (as another instance of the program would): each reads its own output, and neither removes the other's.
TEST_F(RCReader, TwoCompilesAtOnceEachReadTheirOwnOutput)
{
    const QString first = Script(QStringLiteral("first.rc"));
    const QString second = Script(QStringLiteral("second.rc"));
    std::unique_ptr<TCustomResourceModule> inner;
    QStringList outputs;
    // This compiler replaces the fixture's, so Calls stays empty here. During the first compile,
    // after its output is written and closed, it opens the second script, so both compiles'
    // folders exist at once.
    SetResourceCompilerFunction([&](rc::ICompilerHost&, const QStringList& Args) {
        const QString out = Args[Args.size() - 2].mid(3);
        outputs << out;
        // Nobody but the user can look into the folder.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                                QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
        // The compile folder must carry no group or other permission bits.
        EXPECT_FALSE(QFile::permissions(QFileInfo(out).absolutePath()) & others) << out.toStdString();
        QFile file(out);
        if (!file.open(QIODevice::WriteOnly)) return 2;
        // The script's name is the data of its one resource.
        file.write(TResBuilder().Record(Ord(RT_RCDATA), Ord(1), 0x0409, QFileInfo(Args.last()).fileName().toLatin1()).Bytes());
        file.close();
        if (Args.last() == first) inner = Open(second);
        return 0;
    });
    const std::unique_ptr<TCustomResourceModule> outer = Open(first);
    auto data = [](TCustomResourceModule* Module) {
        TCustomResourceItem* item = Module ? Module->Find(Ord(RT_RCDATA), Ord(1)) : nullptr;
        if (!item) return QByteArray();
        TMemoryStream bytes;
        item->SaveToStream(bytes);
        return bytes.ToByteArray();
    };
    EXPECT_EQ(data(outer.get()), QByteArray("first.rc"));
    EXPECT_EQ(data(inner.get()), QByteArray("second.rc"));
    ASSERT_EQ(outputs.size(), 2);
    EXPECT_NE(outputs[0], outputs[1]);
    // Both compile folders are gone once both modules are open.
    EXPECT_TRUE(TempEntries().isEmpty()) << TempEntries().join(' ').toStdString();
}

TEST_F(RCReader, CompileMessagesAndFailures)
{
    const QString script = Script(QStringLiteral("app.rc"));
    {
        // Warnings only: the compile succeeds and the warnings are logged as warnings.
        Lines = {{QStringLiteral("app.rc(4) : warning RC4005 : 'X' : redefinition"), false},
                 {QStringLiteral("\r\n\tCompiling\x01\x02" "app.rc \r\n"), false}};
        TLevelCapture log;
        ASSERT_TRUE(Open(script));
        EXPECT_EQ(log.Count(QStringLiteral("app.rc(4) : warning RC4005 : 'X' : redefinition"), rmWarning), 1);
        EXPECT_EQ(log.Count(QStringLiteral("Compiling app.rc "), rmInfo), 1);
        // A clean compile also logs "RC file compiled" once at info level.
        EXPECT_EQ(log.Count(QStringLiteral("RC file compiled"), rmInfo), 1);
    }
    struct {
        const char* name;
        std::vector<QPair<QString, bool>> lines;
        const char* message;
    } failures[] = {
        {"first error names file and line",
         {{QStringLiteral("app.rc(3) : error RC2135 : file not found: a.ico"), false},
          {QStringLiteral("app.rc(9) : error RC2104 : undefined keyword"), false}},
         "RC compilation failed: app.rc(3) : error RC2135 : file not found: a.ico"},
        {"error flag", {{QStringLiteral("fatal: out of memory"), true}}, "RC compilation failed: fatal: out of memory"},
        {"warning flagged as error stays a warning",
         {{QStringLiteral("app.rc(1) : warning RC4000 : x"), true}},
         "RC compilation failed"},
        {"no message", {}, "RC compilation failed"},
    };
    // Every case fails with exit code 1. The message is "RC compilation failed", followed by ": "
    // and the first error line when there is one: the first of two errors, or a line flagged as an
    // error even without the word. A warning keeps the message bare even when flagged.
    Result = 1;
    for (const auto& f : failures) {
        Lines = f.lines;
        try {
            Open(script);
            ADD_FAILURE() << f.name;
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(f.message)) << f.name;
        }
    }
}

TEST_F(RCReader, EveryCompileBindsTheCompilerAgain)
{
    const QString first = Script(QStringLiteral("a.rc"));
    const QString second = Script(QStringLiteral("b.rc"));
    TLevelCapture log;
    ASSERT_TRUE(Open(first));
    ASSERT_TRUE(Open(second));
    // Each Open runs the compiler once.
    EXPECT_EQ(Calls.size(), 2u);
    // The program's own compiler is no news: a script that compiles cleanly says nothing about it.
    EXPECT_EQ(log.Count(QStringLiteral("External resource compiler not found"), rmInfo), 0);
    EXPECT_EQ(log.Count(QStringLiteral("Loading embedded resource compiler"), rmInfo), 0);
}

TEST_F(RCReader, WithoutSymbolDataTheModuleNeedsFixing)
{
    // Only a toolbar record, with none of the HWB symbol data.
    Res.Record(Ord(RT_TOOLBAR), Ord(128), 0x0409, Toolbar({100}));
    TLevelCapture log;
    auto module = Open(Script(QStringLiteral("app.rc")));
    ASSERT_TRUE(module);
    // Without that data the module needs fixing, and its IDs stay unbound.
    EXPECT_TRUE(module->NeedFix());
    EXPECT_TRUE(log.Contains(QStringLiteral("does not contain the data required")));
    auto* toolbar = qobject_cast<TToolbarResourceItem*>(module->Find(Ord(RT_TOOLBAR), Ord(128)));
    ASSERT_NE(toolbar, nullptr);
    EXPECT_EQ(toolbar->LocalID()->Symbol(), nullptr);
    EXPECT_EQ(toolbar->Buttons()->Items(0)->Command()->Symbol(), nullptr);
    // The symbol table is there all the same.
    bool symbolsItem = false;
    // A symbols item is present even so.
    for (TCustomResourceItem* item : *module->Items()) symbolsItem |= qobject_cast<TSymbolsResourceItem*>(item) != nullptr;
    EXPECT_TRUE(symbolsItem);
}

TEST_F(RCReader, SymbolsFilesBindingsAndExternalFilesAreRebuilt)
{
    // The entries named "!" carry a file name or an empty one. As the checks below expect,
    // APP_LOCAL belongs to app.rc; IDR_MAIN, ID_FILE_NEW and _APS_NEXT_RESOURCE_VALUE belong to
    // resource.h; NESTED belongs to nested.h under resource.h; and IDOK belongs to windows.h, the
    // one entry given an extra argument.
    QByteArray defs;
    AddDef(defs, "!", "app.rc", 0);
    AddDef(defs, "APP_LOCAL", "7", 3);
    AddDef(defs, "!", "resource.h", 1);
    AddDef(defs, "IDR_MAIN", "128", 2);
    AddDef(defs, "ID_FILE_NEW", "100", 3);
    AddDef(defs, "_APS_NEXT_RESOURCE_VALUE", "129", 4);
    AddDef(defs, "!", "nested.h", 2);
    AddDef(defs, "NESTED", "(IDR_MAIN + 1)", 1);
    AddDef(defs, "!", "", 1);
    AddDef(defs, "!", "", 0);
    AddDef(defs, "!", "windows.h", 1, 1);
    AddDef(defs, "IDOK", "1", 10);
    AddDef(defs, "!", "", 0);
    AddDef(defs, "!", "", 0xFFE3);

    QByteArray map;
    // An entry holds its type, id, symbol and file as text, a 16-bit 1, then each child as a name
    // and a value, and ends with "$" and 0xFFFF. A last "$" and 0xFFFF end the map.
    auto entry = [&map](const QByteArray& type, const QByteArray& id, const QByteArray& symbol,
                        std::vector<std::pair<QByteArray, uint16_t>> children) {
        AddAnsi(map, type);
        AddAnsi(map, id);
        AddAnsi(map, symbol);
        AddAnsi(map, "app.rc");
        Add16(map, 1);
        for (const auto& [name, value] : children) {
            AddAnsi(map, name);
            Add16(map, value);
        }
        AddAnsi(map, "$");
        Add16(map, 0xFFFF);
    };
    // IDR_MAIN's children bind the first toolbar button to ID_FILE_NEW, and the empty child leaves
    // the second unbound. IDR_GONE is in no definition and is logged as not resolved.
    entry("241", "128", "IDR_MAIN", {{"ID_FILE_NEW", 100}, {"", 0}});
    entry("10", "LOGO", "", {});
    entry("10", "999", "IDR_GONE", {});
    AddAnsi(map, "$");
    Add16(map, 0xFFFF);

    QByteArray files;
    // Each external file is a type, name, language and file name; LOGO is given res\logo.bin.
    AddIdent(files, Ord(RT_RCDATA));
    AddIdent(files, Named("LOGO"));
    Add16(files, 0x0409);
    AddIdent(files, Named("res\\logo.bin"));
    AddIdent(files, Ord(RT_RCDATA));
    AddIdent(files, Ord(0xFFFF));
    Add16(files, 0x0409);
    AddIdent(files, Named("never.bin"));

    // TEXTINCLUDE 1 names resource.h. TEXTINCLUDE 2 includes windows.h inside the hidden-symbols
    // block and after.h after it, and after.h becomes no symbol file.
    Res.Record(Ord(RT_TOOLBAR), Ord(128), 0x0409, Toolbar({100, 0}))
        .Record(Ord(RT_RCDATA), Named("LOGO"), 0x0409, "logo")
        .Record(Named("TEXTINCLUDE"), Ord(1), 0x0409, QByteArray("resource.h\0", 11))
        .Record(Named("TEXTINCLUDE"), Ord(2), 0x0409,
                QByteArray("#define APSTUDIO_HIDDEN_SYMBOLS\r\n#include \"windows.h\"\r\n"
                           "#undef APSTUDIO_HIDDEN_SYMBOLS\r\n#include <after.h>\r\n\0", 120))
        .Record(Named("HWB"), Ord(200), 0, defs)
        .Record(Named("HWB"), Ord(201), 0, files)
        .Record(Named("HWB"), Ord(202), 0, map);

    // The compiler writes its RES file, or hands its bytes to a host that keeps them (as the linked-in
    // one does): the module is the same.
    for (const bool inMemory : {false, true}) {
        SCOPED_TRACE(inMemory ? "in memory" : "file");
        // The same checks run with a written RES file and with bytes handed to the host.
        InMemory = inMemory;
        const QString script = Script(QStringLiteral("app.rc"));
        // resource.h beside the script tells the writer not to track dependencies; nested.h does not exist.
        {
            QFile header(QDir(FScripts.path()).filePath(QStringLiteral("resource.h")));
            ASSERT_TRUE(header.open(QIODevice::WriteOnly));
            // The NO_DEPENDENCIES line makes resource.h skip dependency checks; nested.h does not
            // exist on disk and keeps them.
            header.write("//{{NO_DEPENDENCIES}}\r\n#define IDR_MAIN 128\r\n");
        }
        TLevelCapture log;
        auto module = Open(script);
        ASSERT_TRUE(module);
        // With the HWB data present, the module needs no fixing.
        EXPECT_FALSE(module->NeedFix());
        EXPECT_TRUE(log.Contains(QStringLiteral("Symbol not resolved: IDR_GONE")));

        // Symbols with their files.
        TResourceSymbols* symbols = module->Symbols();
        TResourceSymbol* main = symbols->Find(QStringLiteral("IDR_MAIN"));
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(main->Value().toInt(), 128);
        EXPECT_FALSE(main->Modified());
        EXPECT_FALSE(main->Hidden());
        ASSERT_NE(symbols->Find(QStringLiteral("_APS_NEXT_RESOURCE_VALUE")), nullptr);
        EXPECT_TRUE(symbols->Find(QStringLiteral("_APS_NEXT_RESOURCE_VALUE"))->Hidden());
        ASSERT_NE(symbols->Find(QStringLiteral("NESTED")), nullptr);
        // NESTED is given as (IDR_MAIN + 1) and evaluates to 129.
        EXPECT_EQ(symbols->Find(QStringLiteral("NESTED"))->Value().toInt(), 129);

        TResourceScriptSymbolFile* root = module->SymbolFile();
        EXPECT_EQ(symbols->Find(QStringLiteral("APP_LOCAL"))->SourceFile(), root);
        // The root has two files of its own, resource.h and windows.h; nested.h hangs under
        // resource.h.
        ASSERT_EQ(root->Files()->Count(), 2);
        TResourceSymbolFile* resourceH = root->Files()->Find(QStringLiteral("resource.h"), false);
        TResourceSymbolFile* windowsH = root->Files()->Find(QStringLiteral("windows.h"), false);
        TResourceSymbolFile* afterH = root->Files()->Find(QStringLiteral("after.h"), false);
        ASSERT_TRUE(resourceH && windowsH);
        EXPECT_EQ(afterH, nullptr); // after the hidden block
        EXPECT_EQ(main->SourceFile(), resourceH);
        EXPECT_TRUE(resourceH->Primary());
        EXPECT_FALSE(resourceH->ReadOnly());
        EXPECT_FALSE(resourceH->Hidden());
        EXPECT_FALSE(resourceH->CheckDependencies());
        TResourceSymbolFile* nested = resourceH->Files()->Find(QStringLiteral("nested.h"), false);
        ASSERT_NE(nested, nullptr);
        EXPECT_TRUE(nested->ReadOnly()); // below an included file
        EXPECT_TRUE(nested->CheckDependencies());
        EXPECT_TRUE(windowsH->ReadOnly());
        EXPECT_TRUE(windowsH->Hidden());
        EXPECT_EQ(symbols->Find(QStringLiteral("IDOK"))->SourceFile(), windowsH);
        EXPECT_FALSE(root->Modified());

        // Bindings and external files.
        auto* toolbar = qobject_cast<TToolbarResourceItem*>(module->Find(Ord(RT_TOOLBAR), Ord(128)));
        ASSERT_NE(toolbar, nullptr);
        EXPECT_EQ(toolbar->LocalID()->Symbol(), main);
        EXPECT_EQ(toolbar->Buttons()->Items(0)->Command()->Symbol(), symbols->Find(QStringLiteral("ID_FILE_NEW")));
        EXPECT_EQ(toolbar->Buttons()->Items(1)->Command()->Symbol(), nullptr);
        EXPECT_EQ(module->Find(Ord(RT_RCDATA), Named("LOGO"))->Filename(), QStringLiteral("res\\logo.bin"));

        // The symbol data stays in the module as read, its entries decoded when asked for, unchanged.
        auto* symbolMap = qobject_cast<THWBSymbolMapResourceItem*>(module->Find(Named("HWB"), Ord(202)));
        ASSERT_NE(symbolMap, nullptr);
        // The map decodes into the three entries built above, and reading them leaves the items
        // unmodified.
        ASSERT_EQ(symbolMap->Entries()->Count(), 3);
        EXPECT_EQ(symbolMap->Entries()->Items(0)->Symbol(), QByteArray("IDR_MAIN"));
        EXPECT_EQ(symbolMap->Entries()->Items(0)->Symbols()->Items(0)->Name(), QByteArray("ID_FILE_NEW"));
        auto* definitions = qobject_cast<THWBSymbolDefResourceItem*>(module->Find(Named("HWB"), Ord(200)));
        ASSERT_NE(definitions, nullptr);
        ASSERT_GT(definitions->Files()->Count(), 0);
        EXPECT_EQ(definitions->Files()->Items(0)->Filename(), QByteArray("app.rc"));
        for (TCustomResourceItem* item : {static_cast<TCustomResourceItem*>(symbolMap), static_cast<TCustomResourceItem*>(definitions)}) {
            EXPECT_FALSE(item->Modified()) << item->NameAsString().toStdString();
            EXPECT_TRUE(item->HasLoadedData()) << item->NameAsString().toStdString();
        }
        // Loading leaves the module itself unmodified.
        EXPECT_FALSE(module->Modified());
    }
}

TEST_F(RCReader, WithoutThePrimaryFileNamedTheFirstWritableIncludeIsPrimary)
{
    QByteArray defs;
    AddDef(defs, "!", "app.rc", 0);
    // sys.h, given the extra argument, is read-only and cannot be primary. With no TEXTINCLUDE
    // naming a primary file, mine.h, the first writable include, becomes primary.
    AddDef(defs, "!", "sys.h", 1, 1);
    AddDef(defs, "SYS", "1", 1);
    AddDef(defs, "!", "", 0);
    AddDef(defs, "!", "mine.h", 1);
    AddDef(defs, "MINE", "2", 1);
    Res.Record(Named("HWB"), Ord(200), 0, defs);
    auto module = Open(Script(QStringLiteral("app.rc")));
    ASSERT_TRUE(module);
    TResourceSymbolFiles* files = module->SymbolFile()->Files();
    ASSERT_EQ(files->Count(), 2);
    EXPECT_EQ(files->Items(0)->Filename(), QStringLiteral("sys.h"));
    EXPECT_TRUE(files->Items(0)->ReadOnly());
    EXPECT_FALSE(files->Items(0)->Primary());
    EXPECT_EQ(files->Items(1)->Filename(), QStringLiteral("mine.h"));
    EXPECT_TRUE(files->Items(1)->Primary());
}
