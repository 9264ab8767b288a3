// Saving neither loses nor changes data: new resources of every kind, language variants, a failed open,
// a renamed variant and opened scripts with their headers and files. Each is done in the real window,
// saved, and read back with the tests' own RES reader, the resource compilers or llvm-readobj.
#include "../platform/PeerTools.h"
#include "../platform/WineModules.h"
#include "../rccompiler/CompilerSupport.h"
#include "MainWindowTesting.h"

#include "designer/koDesignInterface.h"
#include "designer/koDesignObjectInspector.h"
#include "kinds/rcwriter/RcScriptSource.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koIconEncoder.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemAnimatedIconCursor.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemDelphiStuff.h"
#include "kinds/koResourceItemDesignInfo.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemDialogControls.h"
#include "kinds/koResourceItemFont.h"
#include "kinds/koResourceItemGIF.h"
#include "kinds/koResourceItemHTML.h"
#include "kinds/koResourceItemHWB.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemImage.h"
#include "kinds/koResourceItemManifest.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemMessageTable.h"
#include "kinds/koResourceItemPE.h"
#include "kinds/koResourceItemPNG.h"
#include "kinds/koResourceItemRcData.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemToolbar.h"
#include "kinds/koResourceItemTypelib.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "model/koResourceItemSymbols.h"
#include "platform/PEImage.h"
#include "platform/UpdateGuard.h"
#include "platform/PublishedProperties.h"
#include "shell/koAtelierFrame.h"
#include "shell/koAtelierFrameButtons.h"
#include "shell/koAtelierFrameCommands.h"
#include "shell/koAtelierFrameTree.h"
#include "shell/koMessageList.h"
#include "shell/koTreeView.h"
#include "views/AtelierFrameObjectInspector.h"
#include "views/koResourceViewGraphics.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include "TestPaths.h"

namespace {

// Every item kind and RC item writer of the program, as it starts them, after the units of the window.
class TKindUnits {
public:
    TKindUnits()
    {
        InitializeResourceKinds();
        InitializeResourceKindWriters();
        FPreviousProc = RegisterPropertyEditorProc();
        AtelierFrameObjectInspector_Initialize();
    }
    ~TKindUnits()
    {
        RegisterPropertyEditorProc() = FPreviousProc;
        FinalizeResourceKindWriters();
        FinalizeResourceKinds();
    }
    TKindUnits(const TKindUnits&) = delete;
    TKindUnits& operator=(const TKindUnits&) = delete;

private:
    TRegisterPropertyEditorProc FPreviousProc;
};

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(data);
}

QList<TCustomResourceItem*> ListOf(TResourceItemList* items)
{
    QList<TCustomResourceItem*> list;
    for (TCustomResourceItem* item : *items) list << item;
    return list;
}

QByteArray ItemBytes(TCustomResourceItem* item)
{
    TMemoryStream data;
    item->SaveToStream(data);
    return data.ToByteArray();
}

// The key of a record of the tests' RES reader: "#5/GOTO/0409".
QString KeyOf(const TResourceIdent& type, const TResourceIdent& name, uint16_t language)
{
    return QStringLiteral("%1/%2/%3")
        .arg(ResourceIdentToString(type), ResourceIdentToString(name))
        .arg(language, 4, 16, QLatin1Char('0'));
}

QString KeyOf(TCustomResourceItem* item) { return KeyOf(item->ResourceType(), item->Name(), item->Language()); }

std::map<QString, QByteArray> RecordsOf(const QByteArray& res)
{
    std::map<QString, QByteArray> records;
    for (const TResRecord& record : ReadResRecords(res)) records[record.Key()] = record.Data;
    return records;
}

// A RES file of RCDATA resources: name, language and data of each.
void WriteVariantsRes(const QString& path, const std::vector<std::tuple<const char*, uint16_t, QByteArray>>& resources)
{
    TResourceModule module;
    for (const auto& [name, language, data] : resources) {
        auto* item = new TResourceItemGeneric(TResourceIdent(QString::fromLatin1(name)));
        item->SetResourceType(TResourceIdent::FromOrdinal(RT_RCDATA));
        item->SetLanguage(language);
        TBytesStream stream(data);
        item->LoadFromStream(stream, data.size());
        module.Items()->Add(item);
    }
    module.SaveToFile(path);
}

const uint16_t English = 0x0409, German = 0x0407, French = 0x040C;

class SaveKeepsData : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        qputenv("ATELIER_RC_INCLUDE", QByteArray(MingwIncludeDir));
        TResourceModuleReaderRC::LoadDefaultConfig();
        OpenWindow();
    }
    void TearDown() override
    {
        Form.reset();
        qunsetenv("ATELIER_RC_INCLUDE");
        TResourceModuleReaderRC::LoadDefaultConfig();
    }
    void OpenWindow()
    {
        auto prompts = std::make_unique<TScriptedPrompts>();
        Prompts = prompts.get();
        Form = std::make_unique<TFormMain>(std::move(prompts));
        Form->resize(1100, 720);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        Settle();
    }
    TFrameAtelier* Frame() const { return Form->FrameAtelier(); }
    TCustomResourceModule* Module() const { return Frame()->ResourceModule(); }
    TCustomResourceItem* TopItemOf(const QString& key) const
    {
        for (TCustomResourceItem* item : *Module()->Items())
            if (!item->Parent() && KeyOf(item) == key) return item;
        return nullptr;
    }
    TCustomResourceItem* RcData(const char* name, uint16_t language) const
    {
        return Module()->Find(TResourceIdent::FromOrdinal(RT_RCDATA), TResourceIdent(QString::fromLatin1(name)), language);
    }
    QString Path(const QString& name) const { return QDir(Dir.path()).filePath(name); }
    bool SaveAs(const QString& name)
    {
        Prompts->SaveName = name;
        return Form->SaveFile(true);
    }
    // Chooses the node of the item and the item as its variant, as clicks do.
    void Choose(TCustomResourceItem* item)
    {
        Frame()->SelectResourceItem(item);
        Settle();
        ASSERT_EQ(Frame()->ChildResourceItem(), item);
    }
    // Sets a property of the selected item in the property pane, as typing a value does.
    void SetInPane(const QString& property, const QString& value)
    {
        TRunTimeObjectInspector* inspector = Form->FramePropertyInspector()->Inspector();
        const int row = inspector->RowOf(property);
        ASSERT_GE(row, 0) << property.toStdString();
        auto editor = inspector->MakePropertyEditor(inspector->Row(row));
        ASSERT_TRUE(editor);
        editor->SetValue(value);
    }
    // One resource of every kind the Add menu offers, by kind; a child kind brings its parent.
    std::vector<std::pair<QString, TCustomResourceItem*>> AddEveryKind()
    {
        std::vector<std::pair<QString, TCustomResourceItem*>> added;
        TAtelierItemCommands* commands = Frame()->ItemCommands();
        for (QAction* action : commands->ActionListResourceTypes()) {
            const QList<TCustomResourceItem*> before = ListOf(Module()->Items());
            action->trigger();
            Settle();
            for (TCustomResourceItem* item : *Module()->Items())
                // A new project's symbols come with its first named command: not a resource the menu adds.
                if (!before.contains(item) && !item->Parent() && !qobject_cast<TSymbolsResourceItem*>(item))
                    // A new toolbar brings the bitmap of its buttons' images: a bitmap as any other.
                    added.emplace_back(qobject_cast<TBitmapResourceItem*>(item)
                                           ? QStringLiteral("Bitmap")
                                           : action->text(),
                                       item);
        }
        return added;
    }

    TMainWindowUnits Units;
    TKindUnits Kinds;
    QTemporaryDir Dir;
    TScriptedPrompts* Prompts = nullptr;
    std::unique_ptr<TFormMain> Form;
};

// What a new resource of each kind starts with, where its kind fixes it byte for byte; the others
// start with content of their own, which must come back as it went.
struct TNewKindCase {
    const char* Kind;
    std::optional<QByteArray> Data;
    bool Written = true; // a new string table holds no string, so there is no block to write
    // Compiled from a script, some come back laid out another way with the same content: windres makes
    // a menu that needs nothing of the extended template a standard one; compilers give a cursor group
    // entry the height of image and mask, number icon and cursor images from one counter, and the
    // script states a version's flags mask as 0x3F.
    bool ScriptSameBytes = true;
};

QByteArray HtmlTemplate()
{
    return QByteArray("<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">\r\n"
                      "<html><head><title></title></head><body></body></html>\r\n");
}

const TNewKindCase NewKindCases[] = {
    // A new button's command is a new command, not 1 (IDOK). A new toolbar is a TOOLBAR statement, which
    // windres lays out with 32-bit fields and no version word.
    {"Toolbar", QByteArray("\x01\x00\x10\x00\x0F\x00\x01\x00\x41\x9C", 10), true, false},
    {"Message table", QByteArray(4, '\0')},
    {"Accelerator", QByteArray()},
    {"Font", QByteArray()},
    {"RCDATA", QByteArray()},
    {"HTML", HtmlTemplate()},
    {"Manifest", std::nullopt},
    {"Dialog", std::nullopt},
    {"Menu", std::nullopt, true, false},
    {"VersionInfo", std::nullopt, true, false},
    {"Bitmap", std::nullopt},
    {"Icon", std::nullopt, true, false},
    {"Cursor", std::nullopt, true, false},
    {"Animated cursor", std::nullopt},
    {"Animated icon", std::nullopt},
    {"String table", std::nullopt, false},
    {"GIF Frame", std::nullopt},
};

const TNewKindCase* NewKindCase(const QString& kind)
{
    for (const TNewKindCase& c : NewKindCases)
        if (kind == QString::fromLatin1(c.Kind)) return &c;
    return nullptr;
}

// The kinds, keys and data of new resources as the module holds them before a save.
struct TNewResource {
    QString Kind;
    const char* ClassName;
    QString Key;
    QByteArray Data;
    bool Written;
    bool ScriptSameBytes;
};

std::vector<TNewResource> Describe(const std::vector<std::pair<QString, TCustomResourceItem*>>& added)
{
    std::vector<TNewResource> result;
    for (const auto& [kind, item] : added) {
        const TNewKindCase* c = NewKindCase(kind);
        EXPECT_NE(c, nullptr) << "a kind the Add menu offers has no case: " << kind.toStdString();
        if (!c) continue;
        const QByteArray data = ItemBytes(item);
        if (c->Data) {
            EXPECT_EQ(data.toHex(' '), c->Data->toHex(' ')) << kind.toStdString();
        }
        result.push_back({kind, item->metaObject()->className(), KeyOf(item), data, c->Written, c->ScriptSameBytes});
    }
    return result;
}

} // namespace

TEST_F(SaveKeepsData, NewResourcesOfEveryKindSaveWhatTheyStartWithAndReadBackAsTheirKind)
{
    const std::vector<TNewResource> added = Describe(AddEveryKind());
    ASSERT_FALSE(added.empty());
    const QString res = Path("new.res");
    ASSERT_TRUE(SaveAs(res));
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();

    const std::map<QString, QByteArray> records = RecordsOf(ReadFile(res));
    Form->LoadFile(res);
    for (const TNewResource& resource : added) {
        SCOPED_TRACE(resource.Kind.toStdString());
        const auto record = records.find(resource.Key);
        if (!resource.Written) {
            EXPECT_EQ(record, records.end());
            continue;
        }
        ASSERT_NE(record, records.end()) << resource.Key.toStdString();
        EXPECT_EQ(record->second.toHex(' ').toStdString(), resource.Data.toHex(' ').toStdString());
        TCustomResourceItem* reopened = TopItemOf(resource.Key);
        ASSERT_NE(reopened, nullptr);
        EXPECT_STREQ(reopened->metaObject()->className(), resource.ClassName);
        EXPECT_EQ(ItemBytes(reopened).toHex(' '), resource.Data.toHex(' '));
    }
}

TEST_F(SaveKeepsData, NewResourcesOfEveryKindSurviveScriptsAndModulesInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    REQUIRE_PEER_TOOL(readobj, "llvm-readobj");
    const std::vector<TNewResource> added = Describe(AddEveryKind());

    // A script the peer compiler reads as the same resources, and the program reads as the same kinds.
    const QString script = Path("new.rc");
    ASSERT_TRUE(SaveAs(script));
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
    const TPeerToolResult compiled =
        RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, script, Path("peer.res")), 60000, Dir.path());
    ASSERT_TRUE(compiled.Ok()) << compiled.Describe().toStdString();
    const std::map<QString, QByteArray> records = RecordsOf(ReadFile(Path("peer.res")));
    Form->LoadFile(script);
    for (const TNewResource& resource : added) {
        SCOPED_TRACE(resource.Kind.toStdString());
        if (!resource.Written) continue;
        const auto record = records.find(resource.Key);
        ASSERT_NE(record, records.end()) << resource.Key.toStdString();
        TCustomResourceItem* reopened = TopItemOf(resource.Key);
        ASSERT_NE(reopened, nullptr);
        EXPECT_STREQ(reopened->metaObject()->className(), resource.ClassName);
        if (resource.ScriptSameBytes) {
            EXPECT_EQ(record->second.toHex(' ').toStdString(), resource.Data.toHex(' ').toStdString());
            EXPECT_EQ(ItemBytes(reopened).toHex(' '), resource.Data.toHex(' '));
        }
    }

    // A module: the resources go into a copy of a real program and are listed there with their sizes.
    if (!HasWineModules()) GTEST_SKIP() << "wine's modules are not installed";
    const QString module = Path("notepad.exe");
    ASSERT_TRUE(QFile::copy(QDir(WineModulesFolder()).filePath("notepad.exe"), module));
    Form->LoadFile(module);
    const std::vector<TNewResource> inModule = Describe(AddEveryKind());
    ASSERT_TRUE(Form->SaveFile(false));
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
    const TPeerToolResult listing = RunPeerTool(readobj, {QStringLiteral("--coff-resources"), module});
    ASSERT_TRUE(listing.Ok()) << listing.Describe().toStdString();
    Form->LoadFile(module);
    for (const TNewResource& resource : inModule) {
        SCOPED_TRACE(resource.Kind.toStdString());
        if (!resource.Written) continue;
        TCustomResourceItem* reopened = TopItemOf(resource.Key);
        ASSERT_NE(reopened, nullptr) << resource.Key.toStdString();
        EXPECT_STREQ(reopened->metaObject()->className(), resource.ClassName);
        EXPECT_EQ(ItemBytes(reopened).toHex(' '), resource.Data.toHex(' '));
        EXPECT_TRUE(listing.Out.contains(QStringLiteral("DataSize: %1\n").arg(resource.Data.size()).toUtf8()));
    }
}

TEST_F(SaveKeepsData, ALanguageOrNameThatWouldRepeatAVariantIsRefusedAndNothingIsLost)
{
    const QString res = Path("variants.res");
    WriteVariantsRes(res, {{"GOTO", English, "english"}, {"GOTO", German, "german"}, {"FIND", English, "find"}});
    Form->LoadFile(res);
    TCustomResourceItem* german = RcData("GOTO", German);
    TCustomResourceItem* find = RcData("FIND", English);
    ASSERT_TRUE(german && find);

    struct Case {
        TCustomResourceItem* Item;
        const char* Property;
        const char* Value;
        const char* Message;
    } cases[] = {
        {german, "Language", "English (United States)", "A RCDATA resource named GOTO in English (United States) already exists"},
        {find, "ID", "GOTO", "An item with the specified name already exist."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Property);
        Choose(c.Item);
        try {
            SetInPane(QString::fromLatin1(c.Property), QString::fromLatin1(c.Value));
            ADD_FAILURE() << "accepted";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.Message));
        }
    }
    EXPECT_EQ(german->Language().Value, German);
    EXPECT_EQ(find->Name(), TResourceIdent("FIND"));
    // The tree's own rename asks the same.
    EXPECT_THROW(Frame()->RenameNode(Frame()->FindItemNode(find), QStringLiteral("goto")), Exception);
    EXPECT_EQ(Frame()->FindItemNode(find)->text(0), QStringLiteral("FIND"));

    // A free language goes through, and the save holds every resource.
    Choose(german);
    SetInPane(QStringLiteral("Language"), QStringLiteral("French (France)"));
    ASSERT_TRUE(Form->SaveFile(false));
    const std::map<QString, QByteArray> records = RecordsOf(ReadFile(res));
    EXPECT_EQ(records, (std::map<QString, QByteArray>{{"#10/GOTO/0409", "english"},
                                                       {"#10/GOTO/040c", "german"},
                                                       {"#10/FIND/0409", "find"}}));
}

TEST_F(SaveKeepsData, AFailedOpenKeepsTheModuleThatWasOpenWithItsChanges)
{
    const QString res = Path("kept.res");
    WriteVariantsRes(res, {{"ONE", English, "one"}, {"TWO", English, "two"}});
    Form->LoadFile(res);
    TCustomResourceModule* module = Module();
    TCustomResourceItem* one = RcData("ONE", English);
    ASSERT_TRUE(one);
    TBytesStream edited(QByteArray("edited"));
    one->LoadFromStream(edited, edited.Size());
    ASSERT_TRUE(Form->Dirty());

    const QString damaged = Path("damaged.res");
    WriteFile(damaged, ReadFile(res).left(40));
    const QString unknown = Path("notes.txt");
    WriteFile(unknown, "no resources here");
    for (const QString& file : {damaged, unknown, Path("missing.res")}) {
        SCOPED_TRACE(file.toStdString());
        Prompts->OpenName = file;
        Prompts->Answers = {IMainFormPrompts::paNo}; // do not save the changes first
        Form->Action("ActionFileOpen")->trigger();
        EXPECT_FALSE(Prompts->Errors.isEmpty());
        Prompts->Errors.clear();
        EXPECT_EQ(Module(), module);
        EXPECT_EQ(Form->Filename(), res);
        EXPECT_TRUE(Form->Dirty());
        EXPECT_EQ(Form->windowTitle(), QStringLiteral("kept.res - Atelier - Changed"));
        EXPECT_NE(Frame()->FindItemNode(one), nullptr) << "the tree still shows the module";
    }
    // The module still follows its changes and saves them.
    TBytesStream again(QByteArray("edited again"));
    one->LoadFromStream(again, again.Size());
    ASSERT_TRUE(Form->SaveFile(false));
    EXPECT_EQ(RecordsOf(ReadFile(res)),
              (std::map<QString, QByteArray>{{"#10/ONE/0409", "edited again"}, {"#10/TWO/0409", "two"}}));
}

TEST_F(SaveKeepsData, RenamingOneVariantMovesItToTheNodeOfItsName)
{
    const QString res = Path("renamed.res");
    WriteVariantsRes(res, {{"GOTO", English, "english"}, {"GOTO", German, "german"}, {"FIND", French, "find"}});
    Form->LoadFile(res);
    TCustomResourceItem* english = RcData("GOTO", English);
    TCustomResourceItem* german = RcData("GOTO", German);
    ASSERT_TRUE(english && german);
    // The variants' rows shown: each row's item and title.
    auto buttons = [this] {
        QList<QPair<TCustomResourceItem*, QString>> shown;
        TResourceVariantStrip* rows = Frame()->VariantStrip();
        for (int i = 0; i < rows->Count(); ++i) shown << qMakePair(rows->Item(i), rows->RowCaption(i).section(QLatin1Char('\n'), 0, 0));
        return shown;
    };

    Choose(german);
    SetInPane(QStringLiteral("ID"), QStringLiteral("JUMP"));
    Settle();
    TCustomTreeNodeResourceItem* gotoNode = Frame()->FindItemNode(english);
    TCustomTreeNodeResourceItem* jumpNode = Frame()->FindItemNode(german);
    ASSERT_TRUE(gotoNode && jumpNode);
    EXPECT_NE(gotoNode, jumpNode);
    EXPECT_EQ(gotoNode->text(0), QStringLiteral("GOTO"));
    EXPECT_EQ(ListOf(gotoNode->Items()), QList<TCustomResourceItem*>{english});
    EXPECT_EQ(jumpNode->text(0), QStringLiteral("JUMP"));
    EXPECT_EQ(ListOf(jumpNode->Items()), QList<TCustomResourceItem*>{german});
    // The renamed variant stays chosen, now in the node of its name, whose buttons are shown.
    EXPECT_EQ(Frame()->TreeViewResources()->currentItem(), jumpNode);
    EXPECT_EQ(Frame()->ChildResourceItem(), german);
    EXPECT_EQ(buttons(), (QList<QPair<TCustomResourceItem*, QString>>{{german, QStringLiteral("JUMP")}}));

    // The only variant of a node renames the node.
    Choose(english);
    SetInPane(QStringLiteral("ID"), QStringLiteral("HOP"));
    Settle();
    EXPECT_EQ(Frame()->FindItemNode(english), gotoNode);
    EXPECT_EQ(gotoNode->text(0), QStringLiteral("HOP"));
    EXPECT_EQ(buttons(), (QList<QPair<TCustomResourceItem*, QString>>{{english, QStringLiteral("HOP")}}));

    ASSERT_TRUE(Form->SaveFile(false));
    EXPECT_EQ(RecordsOf(ReadFile(res)), (std::map<QString, QByteArray>{{"#10/HOP/0409", "english"},
                                                                         {"#10/JUMP/0407", "german"},
                                                                         {"#10/FIND/040c", "find"}}));
}

namespace {

const char* const OriginalScript = R"(// Tools of the editor: keep this note.
#include "resource.h"

LANGUAGE 9, 1
/* The data file comes from the build. */
IDR_DATA RCDATA "data.bin"

#ifdef WITH_EXTRA
IDR_EXTRA RCDATA { "extra" }
#endif

LANGUAGE 7, 1
IDS_TEXT RCDATA { "text" }
)";

const char* const OriginalHeader = "// Symbols of the tools\r\n#define IDR_DATA 101\r\n#define IDR_EXTRA 102\r\n#define IDS_TEXT 103\r\n";

} // namespace

TEST_F(SaveKeepsData, TheFirstSaveOfAnOpenedScriptAsksAndKeepsEveryFileItReplaces)
{
    const QString script = Path("tools.rc");
    WriteFile(script, OriginalScript);
    WriteFile(Path("resource.h"), OriginalHeader);
    WriteFile(Path("data.bin"), "data");
    Form->LoadFile(script);
    TCustomResourceItem* data = Module()->Find(TResourceIdent::FromOrdinal(RT_RCDATA), TResourceIdent::FromOrdinal(101));
    ASSERT_NE(data, nullptr);
    TBytesStream edited(QByteArray("new data"));
    data->LoadFromStream(edited, edited.Size());

    // The edit loses nothing of the script: saved without a question. Every file replaced is kept as it
    // was; the script and the header, which the save leaves as they were, are neither written nor copied.
    Prompts->WarningAnswer = false;
    ASSERT_TRUE(Form->SaveFile(false));
    EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ReadFile(Path("tools.rc")), QByteArray(OriginalScript));
    EXPECT_FALSE(QFile::exists(Path("tools.rc.backup")));
    EXPECT_EQ(ReadFile(Path("resource.h")), QByteArray(OriginalHeader));
    EXPECT_FALSE(QFile::exists(Path("resource.h.backup")));
    EXPECT_EQ(ReadFile(Path("data.bin.backup")), QByteArray("data"));
    EXPECT_EQ(ReadFile(Path("data.bin")), QByteArray("new data"));

    // A later save keeps the backups of the originals.
    TBytesStream more(QByteArray("more data"));
    data->LoadFromStream(more, more.Size());
    ASSERT_TRUE(Form->SaveFile(false));
    EXPECT_TRUE(Prompts->Asked.isEmpty());
    EXPECT_EQ(ReadFile(Path("tools.rc")), QByteArray(OriginalScript));
    EXPECT_EQ(ReadFile(Path("data.bin.backup")), QByteArray("data"));
    EXPECT_EQ(ReadFile(Path("data.bin")), QByteArray("more data"));

    // Reopened, the module holds what was saved.
    Form->LoadFile(script);
    TCustomResourceItem* reopened = Module()->Find(TResourceIdent::FromOrdinal(RT_RCDATA), TResourceIdent::FromOrdinal(101));
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(ItemBytes(reopened), QByteArray("more data"));
}

TEST_F(SaveKeepsData, SaveAsWritesTheHeadersAndFilesBesideTheNewScriptInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    ASSERT_TRUE(QDir(Dir.path()).mkpath("old/app") && QDir(Dir.path()).mkpath("old/shared") && QDir(Dir.path()).mkpath("new"));
    const QString script = Path("old/app/tools.rc");
    QByteArray text = OriginalScript;
    text += "IDR_LOGO RCDATA \"../shared/logo.bin\"\r\n";
    WriteFile(script, text);
    WriteFile(Path("old/app/resource.h"), QByteArray(OriginalHeader) + "#define IDR_LOGO 104\r\n");
    WriteFile(Path("old/app/data.bin"), "data");
    WriteFile(Path("old/shared/logo.bin"), "logo");
    auto snapshot = [this](const QString& folder) {
        std::map<QString, QByteArray> files;
        for (const QString& name : QDir(Path(folder)).entryList(QDir::Files)) files[name] = ReadFile(Path(folder + '/' + name));
        return files;
    };
    const auto oldApp = snapshot("old/app"), oldShared = snapshot("old/shared");
    const TPeerToolResult before = RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, "tools.rc", Path("before.res")),
                                               60000, Path("old/app"));
    ASSERT_TRUE(before.Ok()) << before.Describe().toStdString();

    Form->LoadFile(script);
    Prompts->WarningAnswer = true;
    const QString copy = Path("new/copy.rc");
    ASSERT_TRUE(SaveAs(copy));
    EXPECT_TRUE(Prompts->Asked.isEmpty()) << "a script kept as read asks nothing";
    EXPECT_EQ(snapshot("old/app"), oldApp) << "nothing written where the opened script is";
    EXPECT_EQ(snapshot("old/shared"), oldShared);
    // The files of the project go along; one outside it (../shared) stays where it is, named from the new place.
    EXPECT_EQ(QDir(Path("new")).entryList(QDir::Files, QDir::Name), (QStringList{"copy.rc", "data.bin", "resource.h"}));
    EXPECT_TRUE(ReadFile(copy).contains("IDR_LOGO RCDATA \"../old/shared/logo.bin\"")) << ReadFile(copy).toStdString();

    // The script compiles to what the opened one did.
    auto compiledAs = [&](const QString& folder, const QString& name) {
        const TPeerToolResult result = RunPeerTool(
            windres, ResourceCompilerArguments(TResourceCompiler::Windres, name, Path("compiled.res")), 60000, Path(folder));
        EXPECT_TRUE(result.Ok()) << result.Describe().toStdString();
        return RecordsOf(ReadFile(Path("compiled.res")));
    };
    const std::map<QString, QByteArray> expected = RecordsOf(ReadFile(Path("before.res")));
    EXPECT_EQ(compiledAs("new", "copy.rc"), expected);

    // Saved as another name beside the opened script, the files the new script writes take its name.
    Form->LoadFile(script);
    ASSERT_TRUE(SaveAs(Path("old/app/twin.rc")));
    EXPECT_TRUE(Prompts->Asked.isEmpty()) << "a script kept as read asks nothing";
    std::map<QString, QByteArray> expectedApp = oldApp;
    for (const char* name : {"twin.rc", "twin_resource.h", "twin_data.bin"}) {
        ASSERT_TRUE(QFileInfo::exists(Path("old/app/") + name)) << name;
        expectedApp[name] = ReadFile(Path("old/app/") + name);
    }
    EXPECT_EQ(snapshot("old/app"), expectedApp);
    EXPECT_EQ(snapshot("old/shared"), oldShared);
    EXPECT_EQ(compiledAs("old/app", "twin.rc"), expected);
}

namespace {

void CopyFilesBelow(const QString& from, const QString& to)
{
    for (const auto& [name, data] : FilesBelow(from)) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(QDir(to).filePath(name)).absolutePath()));
        WriteFile(QDir(to).filePath(name), data);
    }
}

} // namespace

// File > Save As of an opened script project into another folder, the encoding left as the dialog offers it:
// the script's own encoding is offered first, and the new folder gets the whole project, every file byte for
// byte at its place (the res folder made). Saved under another name beside it, the window says first which
// files the two scripts share; Cancel writes nothing.
TEST_F(SaveKeepsData, SaveAsCarriesTheProjectInItsEncodingInterop)
{
    const struct {
        const char* Form;
        const char* Encoding;
        QStringList Shared; // the files named when saved beside the script
    } cases[] = {
        {"wizard-project", "ASCII", {"commands.h", "names.rc2", "res/app.rc2", "res/app.manifest"}},
        {"utf16", "Unicode", {}},
        {"utf8-bom", "UTF-8 with BOM", {}},
        {"utf8", "UTF-8", {}},
        {"cp1252", "ANSI 1252", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Form);
        const QString project = Path(QStringLiteral("projects/") + c.Form), moved = Path(QStringLiteral("moved/") + c.Form);
        CopyFilesBelow(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/save-as/") + c.Form, project);
        ASSERT_TRUE(QDir().mkpath(moved));
        const auto original = FilesBelow(project);
        Form->LoadFile(QDir(project).filePath("app.rc"));
        Prompts->Asked.clear();
        Prompts->WarningAnswer = false; // a question would stop the save
        Prompts->SaveName = QDir(moved).filePath("app.rc");
        Prompts->SaveEncodingIndex = -1;
        Form->Action("ActionFileSaveAs")->trigger();
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
        EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join('\n').toStdString();
        EXPECT_EQ(Prompts->SaveOfferedEncoding, QString::fromLatin1(c.Encoding)) << Prompts->SaveEncodings.join('|').toStdString();
        EXPECT_EQ(Form->Filename(), QDir(moved).filePath("app.rc"));
        EXPECT_EQ(FilesBelow(project), original);
        const auto copy = FilesBelow(moved);
        EXPECT_EQ(copy.size(), original.size());
        for (const auto& [name, data] : original) {
            const auto found = copy.find(name);
            ASSERT_NE(found, copy.end()) << name.toStdString();
            EXPECT_EQ(found->second.toHex().toStdString(), data.toHex().toStdString()) << name.toStdString();
        }

        // Beside the script under another name: the shared files are named before anything is written.
        Prompts->Asked.clear();
        Prompts->SaveName = QDir(moved).filePath("twin.rc");
        Form->Action("ActionFileSaveAs")->trigger();
        Settle();
        if (c.Shared.isEmpty()) {
            EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join('\n').toStdString();
            EXPECT_TRUE(QFile::exists(QDir(moved).filePath("twin.rc")));
        } else {
            ASSERT_EQ(Prompts->Asked.size(), 1);
            for (const QString& shared : c.Shared) EXPECT_TRUE(Prompts->Asked.first().contains(shared)) << shared.toStdString();
            EXPECT_FALSE(Prompts->Asked.first().contains("resource.h")) << "the new script's own header is shared";
            EXPECT_EQ(FilesBelow(moved), copy) << "written though cancelled";
        }
    }
}

// File > Save As beside the opened wizard project under another name, the shared files named and OK
// answered: the files the new script writes take its name, each the file it comes from byte for byte, and the
// new script is the old one but those names, each file name's token where it was, spelled as the script
// spells paths, the columns after the statements' names kept. Nothing of the opened project changes, and the
// compilers make of the new script what they made of the old. Saved again unedited, nothing is written.
TEST_F(SaveKeepsData, SaveAsBesideNamesOnlyTheNewFilesInterop)
{
    const QString project = Path("project");
    CopyFilesBelow(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/save-as/wizard-project"), project);
    const auto original = FilesBelow(project);
    Form->LoadFile(QDir(project).filePath("app.rc"));
    Prompts->Asked.clear();
    Prompts->WarningAnswer = true;
    ASSERT_TRUE(SaveAs(QDir(project).filePath("twin.rc")));
    EXPECT_EQ(Prompts->Asked.size(), 1) << "the shared files named first";
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();

    // The new files: each from the one it is named after, the script with its file names' tokens changed.
    const struct {
        const char* From;
        const char* To;
    } renamed[] = {{"app.rc", "twin.rc"},
                   {"resource.h", "twin_resource.h"},
                   {"res/app.ico", "res/twin_app.ico"},
                   {"res/logo.bmp", "res/twin_logo.bmp"},
                   {"res/pointer.cur", "res/twin_pointer.cur"}};
    const struct {
        const char* Read;
        const char* Saved;
    } tokens[] = {{"#include \"resource.h\"", "#include \"twin_resource.h\""},
                  {"\"resource.h\\0\"", "\"twin_resource.h\\0\""},
                  {"IDR_MAINFRAME           ICON                    \"res\\\\app.ico\"",
                   "IDR_MAINFRAME           ICON                    \"res\\\\twin_app.ico\""},
                  {"IDB_LOGO                BITMAP                  \"res\\\\logo.bmp\"",
                   "IDB_LOGO                BITMAP                  \"res\\\\twin_logo.bmp\""},
                  {"IDC_POINTER             CURSOR                  \"res\\\\pointer.cur\"",
                   "IDC_POINTER             CURSOR                  \"res\\\\twin_pointer.cur\""}};
    std::map<QString, QByteArray> expected = original;
    for (const auto& file : renamed) expected[file.To] = original.at(file.From);
    QByteArray& script = expected["twin.rc"];
    for (const auto& token : tokens) {
        ASSERT_EQ(script.count(token.Read), 1) << token.Read;
        script.replace(token.Read, token.Saved);
    }
    const auto saved = FilesBelow(project);
    std::vector<QString> names, expectedNames;
    for (const auto& [name, data] : saved) names.push_back(name);
    for (const auto& [name, data] : expected) expectedNames.push_back(name);
    EXPECT_EQ(names, expectedNames);
    for (const auto& [name, data] : expected)
        if (saved.count(name)) EXPECT_EQ(saved.at(name).toStdString(), data.toStdString()) << name.toStdString();

    // Saved again, unedited: nothing is written, not even with the same bytes.
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() - 3600);
    for (const auto& [name, data] : saved) {
        QFile file(QDir(project).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    Form->LoadFile(QDir(project).filePath("twin.rc"));
    ASSERT_TRUE(Form->SaveFile(true)) << "File > Save As over itself";
    for (const auto& [name, data] : saved) {
        const QFileInfo info(QDir(project).filePath(name));
        EXPECT_EQ(info.lastModified().toSecsSinceEpoch(), stamp.toSecsSinceEpoch()) << name.toStdString() << " written";
    }
    EXPECT_EQ(FilesBelow(project), saved);

    // A string edited and saved: the script alone is written, the headers and files beside it keep their
    // bytes and times.
    TResourceStringsString* ready = FindRCString(Module(), 0x0409, 200);
    ASSERT_TRUE(ready);
    ready->SetValue(QStringLiteral("Ready now"));
    ASSERT_TRUE(Form->SaveFile(false));
    std::map<QString, QByteArray> edited = saved;
    ASSERT_EQ(edited["twin.rc"].count("\"Ready\""), 1);
    edited["twin.rc"].replace("\"Ready\"", "\"Ready now\"");
    std::map<QString, QByteArray> after = FilesBelow(project);
    // The script's backup holds it as it was.
    for (auto it = after.begin(); it != after.end();)
        if (it->first.endsWith(".backup")) {
            EXPECT_EQ(it->second, saved.at("twin.rc")) << it->first.toStdString();
            QFile::remove(QDir(project).filePath(it->first));
            it = after.erase(it);
        } else {
            ++it;
        }
    EXPECT_EQ(after, edited);
    for (const auto& [name, data] : saved)
        if (name != "twin.rc")
            EXPECT_EQ(QFileInfo(QDir(project).filePath(name)).lastModified().toSecsSinceEpoch(), stamp.toSecsSinceEpoch())
                << name.toStdString() << " written";
    WriteFile(QDir(project).filePath("twin.rc"), saved.at("twin.rc"));

    // The compilers make of both scripts the same resources. They read a backslash as part of a file name
    // here: each file of res/ is given them by its names with one and two backslashes too.
    for (const TResourceCompiler compiler : ResourceCompilers) {
        const QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(compiler)));
        if (tool.isEmpty()) continue;
        const QString view = Path(QStringLiteral("view-") + ResourceCompilerName(compiler));
        CopyFilesBelow(project, view);
        for (const auto& [name, data] : saved)
            if (name.startsWith("res/"))
                for (const char* separator : {"\\", "\\\\"}) WriteFile(QDir(view).filePath(QString(name).replace("/", separator)), data);
        std::map<QString, QByteArray> made[2];
        for (int i = 0; i < 2; ++i) {
            const QString res = QDir(view).filePath(QStringLiteral("out.res"));
            const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(compiler, i ? "twin.rc" : "app.rc", res), 60000, view);
            ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
            made[i] = RecordsOf(ReadFile(res));
        }
        EXPECT_FALSE(made[0].empty());
        EXPECT_EQ(made[1], made[0]) << ResourceCompilerName(compiler);
    }
}

namespace {

// An executable with one RCDATA resource "one", linked by the mingw tools with the extra options.
QString BuildModule(const QString& folder, const QString& name, const QStringList& options)
{
    const QString windres = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-windres"));
    const QString gcc = FindPeerTool(QStringLiteral("x86_64-w64-mingw32-gcc"));
    if (windres.isEmpty() || gcc.isEmpty()) return {};
    const QDir dir(folder);
    WriteFile(dir.filePath("module.rc"), "1 RCDATA { \"one\" }\n");
    WriteFile(dir.filePath("main.c"), "int main(void){return 0;}\n");
    const TPeerToolResult compile = RunPeerTool(windres, {dir.filePath("module.rc"), "-O", "coff", "-o", dir.filePath("module.o")});
    EXPECT_TRUE(compile.Ok()) << compile.Describe().toStdString();
    const TPeerToolResult link =
        RunPeerTool(gcc, options + QStringList{dir.filePath("main.c"), dir.filePath("module.o"), "-o", dir.filePath(name)}, 120000);
    EXPECT_TRUE(link.Ok()) << link.Describe().toStdString();
    for (const char* made : {"module.rc", "main.c", "module.o"}) QFile::remove(dir.filePath(made));
    return dir.filePath(name);
}

QStringList MessagesShown(TFormMain& form)
{
    form.FlushMessages();
    QStringList messages;
    for (int i = 0; i < form.MessageList()->rowCount(); ++i) messages << form.MessageList()->Text(i);
    return messages;
}

} // namespace

// File > Save of a module with nothing changed, or with its changes put back, writes nothing: the file
// keeps its bytes and its time, and no backup is made; saved as another module it is a copy of the file.
TEST_F(SaveKeepsData, AModuleWithNothingChangedIsNotWrittenAgainInterop)
{
    ASSERT_TRUE(QDir(Dir.path()).mkpath("module"));
    const QString module = BuildModule(Path("module"), "app.exe", {});
    if (module.isEmpty()) GTEST_SKIP() << "the mingw tools are not installed";
    const QByteArray original = ReadFile(module);
    const struct {
        const char* Name;
        bool EditPutBack;
        const char* SaveAs; // empty: File > Save
    } cases[] = {{"unedited", false, ""}, {"an edit put back", true, ""}, {"unedited, saved as another module", false, "copy.exe"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Form->LoadFile(module);
        AgeFiles(Path("module"));
        const auto before = FolderState(Path("module"));
        if (c.EditPutBack) {
            TCustomResourceItem* item = Module()->Find(TResourceIdent::FromOrdinal(RT_RCDATA), TResourceIdent::FromOrdinal(1));
            ASSERT_NE(item, nullptr);
            const QByteArray read = ItemBytes(item);
            for (const QByteArray& data : {QByteArray("changed"), read}) {
                TBytesStream stream(data);
                item->LoadFromStream(stream, stream.Size());
            }
            // The data as read again: the item and the window are unmarked.
            EXPECT_FALSE(item->Modified());
            EXPECT_FALSE(Form->Dirty());
        }
        if (*c.SaveAs) {
            ASSERT_TRUE(SaveAs(Path("module/") + c.SaveAs));
        } else {
            Form->Action("ActionFileSave")->trigger();
            Settle();
        }
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
        EXPECT_FALSE(Form->Dirty());
        auto after = FolderState(Path("module"));
        if (*c.SaveAs) {
            EXPECT_EQ(ReadFile(Path("module/") + c.SaveAs), original);
            after.erase(c.SaveAs);
        }
        EXPECT_EQ(after, before);
        EXPECT_EQ(ReadFile(module), original);
    }
}

// A module cut short inside its debug sections opens with a warning in the Messages pane naming the
// section the file ends before; saved after an edit it keeps every byte after its resources.
TEST_F(SaveKeepsData, AModuleCutShortSaysWhereItEndsAndKeepsWhatItHoldsInterop)
{
    const QString whole = BuildModule(Dir.path(), "whole.exe", {"-g"});
    if (whole.isEmpty()) GTEST_SKIP() << "the mingw tools are not installed";
    const QByteArray bytes = ReadFile(whole);
    const TPEImage image(bytes);
    const int last = int(image.Sections().size()) - 1;
    const TPESection& debug = image.Sections()[last - 1];
    const QString debugName = QString::fromLatin1(debug.Name).remove(QChar(0));
    ASSERT_TRUE(debugName.startsWith('/')) << "expected debug sections with long names at the end";
    const qsizetype cutAt = debug.PointerToRawData + debug.SizeOfRawData / 2;
    const QString cut = Path("cut.exe");
    WriteFile(cut, bytes.left(cutAt));

    Form->LoadFile(cut);
    const QString warning =
        QStringLiteral("The file is cut short: it ends at offset 0x%1, before the end of section \"%2\", whose data runs "
                       "from offset 0x%3 to 0x%4 (1 more section runs past it too). What the file holds is read, and a "
                       "save keeps it.")
            .arg(QString::number(cutAt, 16).toUpper(), debugName, QString::number(debug.PointerToRawData, 16).toUpper(),
                 QString::number(debug.PointerToRawData + debug.SizeOfRawData, 16).toUpper());
    EXPECT_TRUE(MessagesShown(*Form).contains(warning)) << MessagesShown(*Form).join('\n').toStdString();
    EXPECT_TRUE(Frame()->PaneVisible(Form->MessagesPane()));

    TCustomResourceItem* item = Module()->Find(TResourceIdent::FromOrdinal(RT_RCDATA), TResourceIdent::FromOrdinal(1));
    ASSERT_NE(item, nullptr);
    TBytesStream stream(QByteArray("two"));
    item->LoadFromStream(stream, stream.Size());
    Form->Action("ActionFileSave")->trigger();
    Settle();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
    EXPECT_EQ(ReadFile(cut + ".backup"), bytes.left(cutAt));
    const QByteArray saved = ReadFile(cut);
    const TPEImage reread(saved);
    const uint32_t resources = reread.DataDirectory(TPEImage::ddResource).VirtualAddress;
    qsizetype resourcesEnd = 0;
    for (const TPESection& s : reread.Sections())
        if (resources >= s.VirtualAddress && resources < s.VirtualAddress + s.VirtualSize) resourcesEnd = s.PointerToRawData + s.SizeOfRawData;
    ASSERT_GT(resourcesEnd, 0);
    EXPECT_EQ(saved.size(), cutAt);
    EXPECT_EQ(saved.mid(resourcesEnd), bytes.mid(resourcesEnd, cutAt - resourcesEnd));

    Form->LoadFile(cut);
    EXPECT_TRUE(MessagesShown(*Form).contains(warning));
    item = Module()->Find(TResourceIdent::FromOrdinal(RT_RCDATA), TResourceIdent::FromOrdinal(1));
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ItemBytes(item), QByteArray("two"));
}

// The files a script names beside it (an icon, a manifest) are written only when their resource changed:
// an edit of another resource, or a save with nothing changed, leaves them and their times alone, with no
// backup; with nothing changed nothing at all is written. The script still compiles to the same icon and
// manifest.
TEST_F(SaveKeepsData, FilesBesideTheScriptAreWrittenOnlyWhenTheyChangeInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    REQUIRE_PEER_TOOL(convert, "convert");
    ASSERT_TRUE(QDir(Dir.path()).mkpath("project"));
    const QString folder = Path("project");
    const TPeerToolResult icon = RunPeerTool(convert, {"-size", "16x16", "xc:red", "-size", "32x32", "xc:blue", folder + "/app.ico"});
    ASSERT_TRUE(icon.Ok()) << icon.Describe().toStdString();
    WriteFile(folder + "/app.manifest",
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
              "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
              "  <assemblyIdentity type=\"win32\" name=\"Atelier.Test\" version=\"1.0.0.0\"/>\n</assembly>\n");
    WriteFile(folder + "/resource.h", "#define IDI_APP 101\n#define IDR_DATA 102\n");
    WriteFile(folder + "/app.rc", "#include \"resource.h\"\nLANGUAGE 9, 1\nIDI_APP ICON \"app.ico\"\n1 24 \"app.manifest\"\n"
                                  "IDR_DATA RCDATA { \"data\" }\n");
    // The records of the icon, its images and the manifest, as windres compiles the script.
    auto compiledFiles = [&] {
        const TPeerToolResult run =
            RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, "app.rc", Path("compiled.res")), 60000, folder);
        EXPECT_TRUE(run.Ok()) << run.Describe().toStdString();
        std::map<QString, QByteArray> records = RecordsOf(ReadFile(Path("compiled.res")));
        std::erase_if(records, [](const auto& record) {
            return !record.first.startsWith("#3/") && !record.first.startsWith("#14/") && !record.first.startsWith("#24/");
        });
        return records;
    };
    const std::map<QString, QByteArray> expected = compiledFiles();
    ASSERT_EQ(expected.size(), 4u) << "two images, their group and the manifest";

    Form->LoadFile(folder + "/app.rc");
    Prompts->WarningAnswer = true;
    const struct {
        const char* Name;
        bool Edit;
    } cases[] = {{"another resource edited", true}, {"nothing changed", false}, {"edited again", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        AgeFiles(folder);
        auto before = FolderState(folder);
        if (c.Edit) {
            TCustomResourceItem* data = Module()->Find(TResourceIdent::FromOrdinal(RT_RCDATA), TResourceIdent::FromOrdinal(102));
            ASSERT_NE(data, nullptr);
            TBytesStream stream(ItemBytes(data) + "+");
            data->LoadFromStream(stream, stream.Size());
        }
        Form->Action("ActionFileSave")->trigger();
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
        auto after = FolderState(folder);
        if (c.Edit) {
            // The script changes, and the first time it is kept as it was; the header, whose names stay, is
            // left alone.
            for (auto* state : {&before, &after})
                for (const char* name : {"app.rc", "app.rc.backup"}) state->erase(name);
        }
        EXPECT_EQ(after, before);
        EXPECT_FALSE(QFile::exists(folder + "/app.ico.backup"));
        EXPECT_FALSE(QFile::exists(folder + "/app.manifest.backup"));
        EXPECT_EQ(compiledFiles(), expected);
    }
}

// Data that several entries of a module share (legal in PE files: one icon of 5792 x 5792 under 30 names, one
// dialog of 8000 controls under 100 languages) is read once and decoded once: the module opens, each entry
// chosen shows what it holds, and an edit in the property pane (the icon's language, the dialog's caption)
// changes that entry alone: every other entry reads back with its bytes, for the tests' PE reader and for
// llvm-readobj, and opened again the module shows the edit.
TEST_F(SaveKeepsData, DataSharedByEntriesOpensAndAnEditChangesOnlyItsEntryInterop)
{
    REQUIRE_PEER_TOOL(readobj, "llvm-readobj");
    koResourceViewGraphics_Initialize();
    TFinally views([] { koResourceViewGraphics_Finalize(); });
    const struct {
        const char* File;
        int Entries;
        int Edited;
        const char* Property;
        const char* Value;
    } cases[] = {
        {"module--pe-shared-icon-x30-nopad.exe", 30, 6, "Language", "1031"},
        {"module--pe-fanout-dialog8000-x100.exe", 100, 41, "Caption", "Edited"},
    };
    using TKey = std::tuple<QString, QString, uint16_t>;
    const auto keyOf = [](const TPEResource& r) { return TKey(r.Type, r.Name, r.Language); };
    const auto itemKey = [](TCustomResourceItem* item) {
        return TKey(QString(item->ResourceType()), QString(item->Name()), item->Language().Value);
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        const QString module = Path(QString::fromLatin1(c.File));
        ASSERT_TRUE(QFile::copy(QStringLiteral(ATELIER_FUZZ_CORPUS "/pe/") + c.File, module));
        const QList<TPEResource> before = TPEImage(ReadFile(module)).Resources();
        ASSERT_EQ(before.size(), c.Entries);
        Prompts->OpenName = module;
        Form->Action("ActionFileOpen")->trigger();
        Settle();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
        ASSERT_EQ(Module()->Filename(), module);
        QList<TCustomResourceItem*> entries = ListOf(Module()->Items());
        ASSERT_EQ(entries.size(), c.Entries);
        // Each shows what it holds (choosing one costs a whole picture or 8000 controls: a few of them).
        for (int i : {0, c.Edited + 1, c.Entries - 1}) {
            SCOPED_TRACE(i);
            Choose(entries[i]);
            ASSERT_EQ(Frame()->ViewResourceItem(), entries[i]);
            if (auto* icon = qobject_cast<TIconResourceItem*>(entries[i])) {
                auto* view = Form->findChild<TGraphicResourceItemView*>();
                ASSERT_TRUE(view && view->isVisible());
                QSize size;
                ASSERT_TRUE(view->GetImageSize(size));
                EXPECT_EQ(size, QSize(5792, 5792));
                EXPECT_EQ(size, QSize(icon->Width(), icon->Height()));
            } else {
                auto* dialog = qobject_cast<TDialogResourceItem*>(entries[i]);
                ASSERT_NE(dialog, nullptr);
                EXPECT_EQ(dialog->Items()->Count(), 8000);
            }
        }
        TCustomResourceItem* edited = entries[c.Edited];
        const TKey oldKey = itemKey(edited);
        Choose(edited);
        SetInPane(QString::fromLatin1(c.Property), QString::fromLatin1(c.Value));
        Settle();
        ASSERT_TRUE(Form->Dirty());
        const TKey newKey = itemKey(edited);
        const QByteArray editedData = edited->DataBytes();
        Form->Action("ActionFileSave")->trigger();
        Settle();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
        EXPECT_FALSE(Form->Dirty());
        // The entries that still share their data share it in the file too.
        EXPECT_LT(QFileInfo(module).size(), 2 * before[0].Data.size() + 0x10000);

        // Every entry reads back: the edited one with what it now holds, the others with the bytes they had.
        std::map<TKey, QByteArray> expected;
        for (const TPEResource& resource : before) expected[keyOf(resource)] = resource.Data;
        expected.erase(oldKey);
        expected[newKey] = editedData;
        std::map<TKey, QByteArray> saved;
        for (const TPEResource& resource : TPEImage(ReadFile(module)).Resources()) saved[keyOf(resource)] = resource.Data;
        EXPECT_EQ(saved.size(), expected.size());
        EXPECT_TRUE(saved == expected);
        const TPeerToolResult listing = RunPeerTool(readobj, {QStringLiteral("--coff-resources"), module});
        ASSERT_TRUE(listing.Ok()) << listing.Describe().toStdString();
        int sizes = 0;
        for (const auto& [key, data] : expected)
            if (data.size() == before[0].Data.size()) ++sizes;
        EXPECT_EQ(listing.Out.count("DataSize: "), c.Entries);
        EXPECT_EQ(listing.Out.count(QStringLiteral("DataSize: %1\n").arg(before[0].Data.size()).toUtf8()), sizes);

        // Opened again, the edit is there and the other entries are as they were.
        Form->LoadFile(module);
        ASSERT_EQ(Module()->Items()->Count(), c.Entries);
        TCustomResourceItem* reopened = Module()->Find(TResourceIdent(std::get<0>(newKey)), TResourceIdent(std::get<1>(newKey)),
                                                       std::get<2>(newKey));
        ASSERT_NE(reopened, nullptr);
        Choose(reopened);
        EXPECT_EQ(reopened->DataBytes(), editedData);
        if (auto* dialog = qobject_cast<TDialogResourceItem*>(reopened)) EXPECT_EQ(dialog->Caption(), QStringLiteral("Edited"));
    }
}

namespace SaveKeepsDataTest {
// A dialog template captioned Caption with Controls buttons, cut by Chop bytes at its end.
QByteArray DialogBytes(const QString& Caption, int Controls, int Chop)
{
    QByteArray d;
    const auto add16 = [&d](uint16_t v) { d.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto add32 = [&](uint32_t v) { add16(uint16_t(v)), add16(uint16_t(v >> 16)); };
    const auto text = [&](const QString& s) {
        for (const QChar ch : s) add16(ch.unicode());
        add16(0);
    };
    add32(0x80C80000);
    add32(0);
    add16(uint16_t(Controls));
    for (int v : {0, 0, 200, 100}) add16(uint16_t(v));
    add16(0);
    add16(0);
    text(Caption);
    for (int i = 0; i < Controls; ++i) {
        while (d.size() % 4) d.append('\0');
        add32(0x50010000);
        add32(0);
        for (int v : {4, 4 + 16 * i, 50, 14}) add16(uint16_t(v));
        add16(uint16_t(1000 + i));
        add16(0xFFFF);
        add16(0x0080);
        text(QStringLiteral("Button %1").arg(i));
        add16(0);
    }
    d.chop(Chop);
    return d;
}
} // namespace SaveKeepsDataTest

// A module with a dialog cut short opens whole: the tree shows the dialog, choosing it says why in the
// preview and the editor panes, the window goes on (another dialog shows), and a save keeps the file as
// it was read.
TEST_F(SaveKeepsData, ADialogCutShortSaysWhyWhenChosenAndSavesAsRead)
{
    using namespace SaveKeepsDataTest;
    const QString dialogType = QString(QChar(0xFFFF)) + QChar(5);
    const QList<TPEResource> resources = {
        {dialogType, QString(QChar(0xFFFF)) + QChar(100), 0x0409, 0, DialogBytes(QStringLiteral("Whole"), 2, 0)},
        {dialogType, QString(QChar(0xFFFF)) + QChar(101), 0x0409, 0, DialogBytes(QStringLiteral("Cut"), 2, 0).left(14)},
    };
    const QString module = Path("cut.dll");
    WriteFile(module, ReplacePEResources(ReadFile(QStringLiteral(ATELIER_FUZZ_CORPUS "/pe/seed-pe32.dll")), resources));
    const QByteArray read = ReadFile(module);
    Form->LoadFile(module);
    TCustomResourceItem* cut = Module()->Find(TResourceIdent::FromOrdinal(5), TResourceIdent::FromOrdinal(101), 0x0409);
    TCustomResourceItem* whole = Module()->Find(TResourceIdent::FromOrdinal(5), TResourceIdent::FromOrdinal(100), 0x0409);
    ASSERT_TRUE(cut && whole);
    ASSERT_NE(Frame()->FindItemNode(cut), nullptr);
    EXPECT_EQ(Frame()->FindItemNode(cut)->text(0), QStringLiteral("101"));

    Choose(cut);
    for (TFrameViewEditHandlerError* pane : {Frame()->FrameViewError(), Frame()->FrameEditError()}) {
        EXPECT_TRUE(pane->isVisibleTo(Frame()));
        EXPECT_TRUE(pane->Text().contains(QStringLiteral("This resource cannot be shown as Dialog: "))) << pane->Text().toStdString();
    }
    EXPECT_EQ(Frame()->GetResourceItemView(), nullptr);
    EXPECT_EQ(Frame()->GetResourceItemEditor(), nullptr);

    Choose(whole);
    EXPECT_FALSE(Frame()->FrameViewError()->isVisibleTo(Frame()));
    EXPECT_NE(Frame()->GetResourceItemView(), nullptr);
    Choose(cut);
    EXPECT_TRUE(Frame()->FrameViewError()->isVisibleTo(Frame()));

    ASSERT_TRUE(Form->SaveFile(false));
    EXPECT_EQ(ReadFile(module), read);
    EXPECT_FALSE(Module()->Modified());
}
