// The workspace's item commands through the real docked main window: adding, importing, exporting,
// cloning, deleting and moving resources, variants and frames, and what a failing command leaves.
#include "../platform/PeerTools.h"
#include "MainWindowTesting.h"
#include "kinds/koIconEncoder.h"
#include "kinds/koResourceItemAnimatedIconCursor.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemImage.h"
#include "kinds/koResourceItemRcData.h"
#include "kinds/koResourceItemString.h"
#include "model/koResourcesSymbols.h"
#include "shell/koAtelierFrame.h"
#include "shell/koAtelierFrameCommands.h"
#include "shell/koTreeView.h"
#include "platform/UpdateGuard.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

// Its own names: the test files of a folder compile together.
namespace item_commands_test {

namespace {

// Saves a few bytes, then fails.
class TFailingSaveItem : public TTestItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TFailingSaveItem, TTestItem)
public:
    explicit TFailingSaveItem(const TResourceIdent& name) : TTestItem(name) {}
    void SaveToFileStream(TStream& stream) override
    {
        stream.WriteBytes(QByteArray("half"));
        throw Exception(QStringLiteral("disk on fire"));
    }
};

// Its data cannot be copied into another item.
class TUncopyableItem : public TTestItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TUncopyableItem, TTestItem)
public:
    explicit TUncopyableItem(const TResourceIdent& name) : TTestItem(name) {}
    void AssignToItem(TCustomResourceItem*) override { throw Exception(QStringLiteral("not copyable")); }
};

// Changes its data, then finds the file bad.
class TPartialLoadItem : public TTestItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TPartialLoadItem, TTestItem)
public:
    explicit TPartialLoadItem(const TResourceIdent& name) : TTestItem(name) {}
    static bool HandlesFile(const QString&, TStream*) { return true; }
    void LoadFromFileStream(TStream&) override
    {
        SetData("half-loaded");
        throw Exception(QStringLiteral("bad file"));
    }
};

QByteArray ReadFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteFileBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

class ItemCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourceItemImage_Initialize();
        koResourceItemBitmap_Initialize();
        koIconEncoder_Initialize();
        koResourceItemIconCursor_Initialize();
        koResourceItemAnimatedIconCursor_Initialize();
        koResourceItemString_Initialize();
        koResourceItemRcData_Initialize();
        auto prompts = std::make_unique<TScriptedPrompts>();
        Prompts = prompts.get();
        Form = std::make_unique<TFormMain>(std::move(prompts));
        Form->show();
        Settle();
        Frame = Form->FrameAtelier();
        Commands = Frame->ItemCommands();
    }
    void TearDown() override
    {
        Form.reset();
        koResourceItemRcData_Finalize();
        koResourceItemString_Finalize();
        koResourceItemAnimatedIconCursor_Finalize();
        koResourceItemIconCursor_Finalize();
        koIconEncoder_Finalize();
        koResourceItemBitmap_Finalize();
        koResourceItemImage_Finalize();
    }
    TCustomResourceModule* Module() const { return Frame->ResourceModule(); }
    int ItemCount() const { return Module()->Items()->Count(); }
    // Runs a command as its action does: errors go to the window's handler.
    void Run(const std::function<void()>& command)
    {
        GuardedCall(command);
        Settle();
    }
    // Chooses the node of the item, as a click does, and lets the debounce run out.
    void Choose(TCustomResourceItem* item)
    {
        TCustomTreeNodeResourceItem* node = Frame->FindItemNode(item->Parent() ? item->Parent() : item);
        ASSERT_NE(node, nullptr);
        Frame->TreeViewResources()->setCurrentItem(node);
        if (Frame->SelectPending()) Frame->TimerSelectTimer();
        Settle();
    }
    TCustomResourceItem* AddKind(TResourceItemClass kind)
    {
        Run([&] { Commands->ResourceAddKind(kind); });
        if (Frame->SelectPending()) Frame->TimerSelectTimer();
        auto* node = dynamic_cast<TCustomTreeNodeResourceItem*>(Frame->TreeViewResources()->currentItem());
        if (!node) return nullptr;
        if (auto* group = dynamic_cast<TTreeNodeResourceGroupItem*>(node)) return group->Item();
        return node->Items()->Count() > 0 ? node->Items()->Items(0) : nullptr;
    }
    // An icon file of one 32x32 image, written by the program itself.
    QString IconFile(const QString& name)
    {
        TCustomResourceItem* group = AddKind(TIconImageClass());
        const QString path = Dir.filePath(name);
        SaveResourceItemToFile(group, path);
        Form->NewFile();
        return path;
    }
    static TResourceItemClass TIconImageClass() { return TIconResourceItem::ClassInfo(); }
    TCustomResourceItem* Install(const std::function<void(TCustomResourceModule*)>& build)
    {
        auto module = std::make_unique<TResourceModule>();
        build(module.get());
        Frame->InstallModule(std::move(module), {});
        Form->TrackModule(Frame->ResourceModule());
        return Module()->Items()->Count() > 0 ? Module()->Items()->Items(0) : nullptr;
    }

    TMainWindowUnits Units;
    QTemporaryDir Dir;
    TScriptedPrompts* Prompts = nullptr;
    std::unique_ptr<TFormMain> Form;
    TFrameAtelier* Frame = nullptr;
    TAtelierItemCommands* Commands = nullptr;
};

// In a module that names its resources by strings, the file's name is the name; in a new project, which
// names them by symbols, a new symbol is made of it (the kind's prefix, a number after it on a clash).
TEST_F(ItemCommands, ImportNamesTheResourceAfterItsFileAndCountsUpOnClashes)
{
    const QString icon = IconFile(QStringLiteral("source.ico"));
    struct TCase {
        QString FileName;
        QString Named;  // in a module of string names; empty: the ordinal name stays
        QString Symbol; // in a new project
    };
    const TCase cases[] = {
        {"my icon.ico", "MY_ICON", "IDI_MY_ICON"},        {"sub1/my icon.ico", "MY_ICON0", "IDI_MY_ICON2"},
        {"sub2/my icon.ico", "MY_ICON1", "IDI_MY_ICON3"}, {"a.b c.ico", "A_B_C", "IDI_A_B_C"},
        {"Ünï-x_9.ico", "NX_9", "IDI_NX_9"},              {"éé.ico", "", "IDI_ICON"},
    };
    for (const bool project : {false, true}) {
        SCOPED_TRACE(project ? "a new project" : "a module of string names");
        if (project)
            Form->NewFile();
        else
            Install([](TCustomResourceModule*) {});
        for (const TCase& c : cases) {
            const QString path = Dir.filePath(c.FileName);
            QDir().mkpath(QFileInfo(path).path());
            QFile::copy(icon, path);
            TCustomResourceItem* item = nullptr;
            Run([&] { item = Frame->AddItemFromFile(path); });
            ASSERT_NE(item, nullptr) << c.FileName.toStdString();
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
            if (project) {
                ASSERT_NE(item->ID()->Symbol(), nullptr) << c.FileName.toStdString();
                EXPECT_EQ(item->ID()->Identifier(), c.Symbol);
                EXPECT_TRUE(item->NameIsInteger());
            } else if (c.Named.isEmpty()) {
                EXPECT_TRUE(item->NameIsInteger()) << c.FileName.toStdString();
            } else {
                EXPECT_EQ(item->NameAsString(), c.Named) << c.FileName.toStdString();
            }
            EXPECT_EQ(item->Filename(), path);
            // The new resource is the chosen node.
            EXPECT_EQ(Frame->TreeViewResources()->currentItem(), Frame->FindItemNode(item));
        }
    }
}

TEST_F(ItemCommands, SingleKindIsMadeOnceAndItsAddEntrySelectsTheExistingOne)
{
    TResourceItemClass strings = TStringListResourceItem::ClassInfo();
    TCustomResourceItem* first = AddKind(strings);
    ASSERT_NE(first, nullptr);
    const int count = ItemCount();
    Frame->TreeViewResources()->setCurrentItem(nullptr);
    EXPECT_EQ(AddKind(strings), first);
    EXPECT_EQ(ItemCount(), count);
    try {
        Frame->CreateResourceItem(strings, nullptr);
        FAIL() << "a second string table was made";
    } catch (const Exception& error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Only one %1 item can be created").arg(strings->ResourceTypeName()));
    }
    EXPECT_EQ(ItemCount(), count);
    // The Add menu lists the creatable kinds last registered first, then the import.
    const QList<QAction*> entries = Commands->PopupMenuResourceTypes()->actions();
    const QList<QAction*>& kinds = Commands->ActionListResourceTypes();
    ASSERT_EQ(entries.size(), kinds.size() + 2);
    EXPECT_EQ(entries.first(), kinds.last());
    EXPECT_EQ(entries[kinds.size() - 1], kinds.first());
    EXPECT_EQ(entries.last(), Commands->Action("ActionResourceImport"));
}

TEST_F(ItemCommands, ChildKindBringsItsParentAndNewMembersGetUniqueNumbers)
{
    TCustomResourceItem* group = AddKind(TIconImageClass());
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->IsGroup());
    ASSERT_EQ(group->Items()->Count(), 1);
    EXPECT_EQ(Frame->TreeViewResources()->currentItem(), Frame->FindItemNode(group));
    // A second icon resource, then a new member of the first group: its number is free in the module.
    AddKind(TIconImageClass());
    Choose(group);
    ASSERT_EQ(Frame->ChildResourceItem(), group->Items()->Items(0));
    Run([&] { Commands->ChildAdd(); });
    ASSERT_EQ(group->Items()->Count(), 2);
    TCustomResourceItem* member = group->Items()->Items(1);
    EXPECT_EQ(Frame->ChildResourceItem(), member);
    int sameNumber = 0;
    for (TCustomResourceItem* item : *Module()->Items())
        if (item->ResourceType() == member->ResourceType() && item->Name() == member->Name()) ++sameNumber;
    EXPECT_EQ(sameNumber, 1);
    // Moving the new member up reorders the group; the first member cannot move further up.
    Commands->UpdateActions();
    EXPECT_TRUE(Commands->Action("ActionResourceChildMoveUp")->isEnabled());
    EXPECT_FALSE(Commands->Action("ActionResourceChildMoveDown")->isEnabled());
    Run([&] { Commands->ChildMove(true, false); });
    EXPECT_EQ(group->Items()->Items(0), member);
    EXPECT_EQ(Frame->VariantStrip()->Item(0), member);
    Commands->UpdateActions();
    EXPECT_FALSE(Commands->Action("ActionResourceChildMoveUp")->isEnabled());
}

TEST_F(ItemCommands, DeletingAVariantSelectsTheNextOneOrThePreviousOne)
{
    struct TCase {
        int Deleted;          // index of the node's item deleted
        int Count;            // languages of the resource
        int ExpectedSelected; // index (before the delete) of the variant selected after, -1 none
    };
    for (const TCase c : {TCase{0, 3, 1}, TCase{1, 3, 2}, TCase{2, 3, 1}, TCase{0, 1, -1}}) {
        std::vector<TCustomResourceItem*> variants;
        Install([&](TCustomResourceModule* module) {
            for (int i = 0; i < c.Count; ++i) {
                auto* item = new TTestItem(Ord(5));
                item->SetLanguage(TLanguageID(uint16_t(0x401 + i)));
                module->Items()->Add(item);
                variants.push_back(item);
            }
        });
        Choose(variants[0]);
        TCustomTreeNodeResourceItem* node = Frame->FindItemNode(variants[0]);
        TCustomResourceItem* target = node->Items()->Items(c.Deleted);
        Frame->SelectChild(target);
        TCustomResourceItem* expected = c.ExpectedSelected >= 0 ? node->Items()->Items(c.ExpectedSelected) : nullptr;
        Run([&] { Commands->ChildDelete(); });
        EXPECT_EQ(ItemCount(), c.Count - 1);
        EXPECT_EQ(Frame->ChildResourceItem(), expected) << c.Deleted << "/" << c.Count;
        EXPECT_EQ(Frame->VariantStrip()->Count(), c.Count - 1);
        // The last variant takes its node and the emptied type node with it.
        if (c.Count == 1) {
            EXPECT_EQ(Frame->TreeViewResources()->topLevelItemCount(), 0);
        }
    }
}

TEST_F(ItemCommands, DeletingTheLastMemberOfAGroupDeletesTheGroup)
{
    TCustomResourceItem* group = AddKind(TIconImageClass());
    ASSERT_NE(group, nullptr);
    Choose(group);
    Run([&] { Commands->ChildAdd(); });
    ASSERT_EQ(group->Items()->Count(), 2);
    const int items = ItemCount();
    QPointer<TCustomResourceItem> alive(group);

    // One of two members: the group keeps the other and its node.
    Frame->SelectChild(group->Items()->Items(1));
    Run([&] { Commands->ChildDelete(); });
    ASSERT_FALSE(alive.isNull());
    EXPECT_EQ(group->Items()->Count(), 1);
    EXPECT_EQ(ItemCount(), items - 1);
    EXPECT_NE(Frame->FindItemNode(group), nullptr);
    EXPECT_EQ(Frame->ChildResourceItem(), group->Items()->Items(0));

    // The last member: the group leaves the module with it, and its node and type node leave the tree.
    Run([&] { Commands->ChildDelete(); });
    EXPECT_TRUE(alive.isNull());
    EXPECT_EQ(ItemCount(), items - 3);
    EXPECT_EQ(Frame->ChildResourceItem(), nullptr);
    EXPECT_EQ(Frame->FindTypeNode(TResourceIdent::FromOrdinal(RT_GROUP_ICON)), nullptr);
    EXPECT_EQ(Frame->FindTypeNode(TResourceIdent::FromOrdinal(RT_ICON)), nullptr);
    // The name made for the group when it was added goes with it.
    EXPECT_EQ(Module()->Symbols()->Find(QStringLiteral("IDI_ICON")), nullptr);
}

TEST_F(ItemCommands, NewVariantJoinsItsNodeAndACloneCopiesOnlyTheTopItem)
{
    TTestItem* english = nullptr;
    Install([&](TCustomResourceModule* module) {
        for (uint16_t language : {uint16_t(0x409), uint16_t(0x407)}) {
            auto* item = new TTestItem(TResourceIdent("DATA"));
            item->SetLanguage(TLanguageID(language));
            item->SetData(QByteArray("bytes ") + QByteArray::number(language));
            module->Items()->Add(item);
            if (!english) english = item;
        }
        module->Items()->Add(new TTestItem(Ord(1)));
    });
    TTestItem::ClassInfo()->Register(0);
    TFinally unregister([] { TTestItem::ClassInfo()->Unregister(); });
    Choose(english);
    TCustomTreeNodeResourceItem* node = Frame->FindItemNode(english);
    Frame->SelectChild(english);
    // The copy's language is asked first, among those no variant has (neutral offered first); Cancel
    // makes nothing.
    Prompts->LanguageAnswers = {std::nullopt};
    Run([&] { Commands->ChildClone(); });
    ASSERT_EQ(Prompts->Asked.size(), 1);
    EXPECT_EQ(Prompts->Asked[0], QStringLiteral("The language of the copy of DATA:"));
    ASSERT_FALSE(Prompts->OfferedLanguages.isEmpty());
    EXPECT_EQ(Prompts->OfferedLanguages[0], 0);
    EXPECT_FALSE(Prompts->OfferedLanguages.contains(0x409));
    EXPECT_FALSE(Prompts->OfferedLanguages.contains(0x407));
    EXPECT_TRUE(Prompts->OfferedLanguages.contains(0x40C));
    EXPECT_EQ(node->Items()->Count(), 2);
    EXPECT_EQ(Frame->VariantStrip()->Count(), 2);
    Prompts->LanguageAnswers = {uint16_t(0x40C)};
    Run([&] { Commands->ChildClone(); });
    ASSERT_EQ(node->Items()->Count(), 3);
    auto* copy = dynamic_cast<TTestItem*>(Frame->ChildResourceItem());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Name(), TResourceIdent("DATA"));
    EXPECT_EQ(copy->Data, english->Data);
    EXPECT_EQ(Frame->VariantStrip()->Count(), 3);
    EXPECT_EQ(uint16_t(copy->Language()), 0x40C);
    // A new variant is neutral while that is free, then takes the next free number.
    Run([&] { Frame->SelectChild(Frame->NewVariant(english)); });
    EXPECT_EQ(uint16_t(Frame->ChildResourceItem()->Language()), 0);
    Run([&] { Frame->SelectChild(Frame->NewVariant(english)); });
    ASSERT_EQ(node->Items()->Count(), 5);
    EXPECT_EQ(Frame->ChildResourceItem()->Name(), TResourceIdent("DATA"));
    EXPECT_EQ(uint16_t(Frame->ChildResourceItem()->Language()), 1);

    const int count = ItemCount();
    Frame->SelectChild(english);
    Run([&] { Commands->ResourceClone(); });
    ASSERT_EQ(ItemCount(), count + 1);
    auto* clone = dynamic_cast<TTestItem*>(Module()->Items()->Items(count));
    ASSERT_NE(clone, nullptr);
    // A free number (1 is taken), its own node, the top item's data.
    EXPECT_EQ(clone->Name(), Ord(2));
    EXPECT_EQ(clone->Data, english->Data);
    EXPECT_EQ(Frame->FindItemNode(clone)->Items()->Count(), 1);
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
}

TEST_F(ItemCommands, LoadResourceFillsTheResourceAndRemovesItsOtherVariants)
{
    const auto generic = [](uint16_t language, const QByteArray& data) {
        auto* item = new TResourceItemGeneric(Ord(7));
        item->SetResourceType(Ord(RT_RCDATA));
        item->SetLanguage(TLanguageID(language));
        TBytesStream bytes(data);
        item->LoadFromStream(bytes, data.size());
        return item;
    };
    TCustomResourceItem* german = Install([&](TCustomResourceModule* module) {
        module->Items()->Add(generic(0x407, "german"));
        module->Items()->Add(generic(0x409, "english"));
    });
    Choose(german);
    Frame->SelectChild(german);
    const QString path = Dir.filePath("replacement.bin");
    WriteFileBytes(path, "replacement");
    Prompts->OpenNames = {path};
    Run([&] { Commands->ResourceLoad(); });
    ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    ASSERT_EQ(ItemCount(), 1);
    auto* loaded = dynamic_cast<TCustomResourceItemGeneric*>(Module()->Items()->Items(0));
    ASSERT_NE(loaded, nullptr);
    // The resource itself takes the file's content: it keeps its type, name, language and node.
    EXPECT_EQ(loaded, german);
    EXPECT_EQ(loaded->ResourceType(), Ord(RT_RCDATA));
    EXPECT_EQ(loaded->Name(), Ord(7));
    EXPECT_EQ(uint16_t(loaded->Language()), 0x407);
    EXPECT_EQ(loaded->Data()->ToByteArray(), QByteArray("replacement"));
    EXPECT_EQ(loaded->Filename(), path);
    EXPECT_EQ(Frame->ChildResourceItem(), loaded);
    EXPECT_EQ(Frame->TreeViewResources()->currentItem(), Frame->FindItemNode(loaded));
}

TEST_F(ItemCommands, VariantMenuOnAButtonActsOnThatButtonsItem)
{
    std::vector<TCustomResourceItem*> variants;
    Install([&](TCustomResourceModule* module) {
        for (uint16_t language : {uint16_t(0x401), uint16_t(0x402), uint16_t(0x403)}) {
            auto* item = new TTestItem(Ord(5));
            item->SetLanguage(TLanguageID(language));
            module->Items()->Add(item);
            variants.push_back(item);
        }
    });
    Choose(variants[0]);
    Frame->SelectChild(variants[0]);
    Commands->VariantMenuOpened(Frame->VariantStrip()->Item(2));
    EXPECT_EQ(Commands->VariantTarget(), variants[2]);
    EXPECT_TRUE(Commands->Action("ActionResourceChildMoveUpMenu")->isEnabled());
    EXPECT_FALSE(Commands->Action("ActionResourceChildMoveDownMenu")->isEnabled());
    EXPECT_FALSE(Commands->Action("ActionResourceChildMoveUp")->isEnabled());
    Run([&] { Commands->ChildDelete(); });
    EXPECT_EQ(Module()->Find(Ord(RT_RCDATA), Ord(5), 0x403), nullptr);
    EXPECT_NE(Module()->Find(Ord(RT_RCDATA), Ord(5), 0x401), nullptr);
    // Once the menu has closed, the commands act on the selected variant again.
    Commands->MenuClosed();
    EXPECT_EQ(Commands->VariantTarget(), Frame->ChildResourceItem());
}

TEST_F(ItemCommands, MovingFramesReordersTheAnimationAndRenumbersTheButtons)
{
    TCustomResourceItem* animation = AddKind(TAnimatedCursorResourceItem::ClassInfo());
    ASSERT_NE(animation, nullptr);
    Choose(animation);
    ASSERT_EQ(Frame->ChildResourceItem(), animation);
    Run([&] { Commands->FrameAdd(); });
    Run([&] { Commands->FrameAdd(); });
    ASSERT_EQ(animation->Items()->Count(), 3);
    ASSERT_EQ(Frame->FrameStrip()->Count(), 3);
    TCustomResourceItem* first = animation->Items()->Items(0);
    Frame->SelectFrame(first);
    Commands->UpdateActions();
    EXPECT_FALSE(Commands->Action("ActionResourceFrameMoveUp")->isEnabled());
    EXPECT_TRUE(Commands->Action("ActionResourceFrameMoveDown")->isEnabled());
    Run([&] { Commands->FrameMove(false); });
    EXPECT_EQ(animation->Items()->Items(1), first);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Frame->FrameStrip()->Item(i), animation->Items()->Items(i));
        EXPECT_EQ(Frame->FrameStrip()->RowCaption(i).section(QLatin1Char('\n'), 0, 0), QStringLiteral("Frame #%1").arg(i));
    }
    // Deleting the middle frame picks the one now in its place and renumbers the rest.
    Run([&] { Commands->FrameDelete(); });
    ASSERT_EQ(animation->Items()->Count(), 2);
    EXPECT_EQ(Frame->FrameResourceItem(), animation->Items()->Items(1));
    EXPECT_EQ(Frame->FrameStrip()->RowCaption(1).section(QLatin1Char('\n'), 0, 0), QStringLiteral("Frame #1"));
    EXPECT_EQ(Frame->FrameStrip()->CurrentRow(), 1);
}

// Export and import give the same bytes, and other programs read the exported pictures.
TEST_F(ItemCommands, ExportAndImportBackGiveTheSameBytes)
{
    struct TCase {
        TResourceItemClass Kind;
        QString Extension;
        QByteArray ImageFormat;
    };
    for (const TCase& c : {TCase{TIconImageClass(), "ico", "ico"}, TCase{TBitmapResourceItem::ClassInfo(), "bmp", "bmp"}}) {
        Form->NewFile();
        TCustomResourceItem* item = AddKind(c.Kind);
        ASSERT_NE(item, nullptr);
        Choose(item);
        Prompts->SaveFileName = Dir.filePath("exported." + c.Extension);
        Run([&] { Commands->ResourceSave(); });
        // The proposed name is the resource's name with the kind's extension.
        EXPECT_EQ(Prompts->LastSaveFile.FileName, item->NameAsString() + "." + c.Extension);
        const QByteArray exported = ReadFileBytes(Prompts->SaveFileName);
        ASSERT_FALSE(exported.isEmpty());
        QImageReader reader(Prompts->SaveFileName, c.ImageFormat);
        if (QImageReader::supportedImageFormats().contains(c.ImageFormat)) {
            EXPECT_FALSE(reader.read().isNull()) << reader.errorString().toStdString();
        }

        Prompts->OpenNames = {Prompts->SaveFileName};
        Run([&] { Commands->ResourceAddLoad(); });
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_EQ(Prompts->LastOpen.MultiSelect, true);
        // A new project names it by a symbol made of the file's name.
        TCustomResourceItem* imported = nullptr;
        for (TCustomResourceItem* candidate : *Module()->Items())
            if (!candidate->Parent() && candidate->ResourceType() == item->ResourceType() && candidate->ID()->Identifier().endsWith(QLatin1String("_EXPORTED")))
                imported = candidate;
        ASSERT_NE(imported, nullptr);
        const QString again = Dir.filePath("again." + c.Extension);
        SaveResourceItemToFile(imported, again);
        EXPECT_EQ(ReadFileBytes(again), exported);
    }
}

TEST_F(ItemCommands, InteropExportedIconIsReadByIcotool)
{
    const QString icotool = FindPeerTool(QStringLiteral("icotool"));
    if (icotool.isEmpty()) GTEST_SKIP() << "icotool is not installed";
    const QString path = IconFile(QStringLiteral("peer.ico"));
    const TPeerToolResult listed = RunPeerTool(icotool, {QStringLiteral("-l"), path});
    ASSERT_TRUE(listed.Ok()) << listed.Describe().toStdString();
    EXPECT_TRUE(listed.Out.contains("--width=32 --height=32")) << listed.Out.toStdString();
}

// A command that fails says why and leaves the module and the files as they were.
TEST_F(ItemCommands, FailingCommandsLeaveModuleAndFilesAsTheyWere)
{
    const QString icon = IconFile(QStringLiteral("good.ico"));
    const QString truncated = Dir.filePath("truncated.ico");
    WriteFileBytes(truncated, ReadFileBytes(icon).left(30));
    // The dialogs ask the registry for the kinds' file types.
    const std::vector<TResourceItemClass> kinds = {TTestItem::ClassInfo(), TFailingSaveItem::ClassInfo(),
                                                   TUncopyableItem::ClassInfo(), TPartialLoadItem::ClassInfo()};
    for (TResourceItemClass kind : kinds) kind->Register(0);
    TFinally unregister([&] {
        for (TResourceItemClass kind : kinds) kind->Unregister();
    });
    const QString existing = Dir.filePath("existing.bin");
    WriteFileBytes(existing, "old bytes");

    struct TCase {
        const char* Name;
        std::function<void()> Prepare; // builds the module and chooses a resource
        std::function<void()> Command;
        QString Reason; // part of the error message
        QString File;   // a file that must keep its bytes, or none
    };
    TCustomResourceItem* chosen = nullptr;
    const auto installOne = [&](TCustomResourceItem* item) {
        chosen = Install([&](TCustomResourceModule* module) { module->Items()->Add(item); });
        Choose(chosen);
    };
    const TCase cases[] = {
        {"import of a damaged icon", [&] { installOne(new TTestItem(Ord(1))); },
         [&] {
             Prompts->OpenNames = {truncated};
             Commands->ResourceAddLoad();
         },
         "Premature end of data", ""},
        {"load of a damaged icon over a group",
         [&] {
             Form->NewFile();
             chosen = AddKind(TIconImageClass());
             Choose(chosen);
         },
         [&] {
             Prompts->OpenNames = {truncated};
             Commands->ResourceLoad();
         },
         "Premature end of data", ""},
        {"export that fails half-way", [&] { installOne(new TFailingSaveItem(Ord(2))); },
         [&] {
             Prompts->SaveFileName = existing;
             Commands->ResourceSave();
         },
         "disk on fire", existing},
        {"export into a missing folder", [&] { installOne(new TTestItem(Ord(3))); },
         [&] {
             Prompts->SaveFileName = Dir.filePath("missing/out.bin");
             Commands->ResourceSave();
         },
         "Cannot create file", ""},
        {"clone of an item that cannot be copied", [&] { installOne(new TUncopyableItem(Ord(4))); },
         [&] { Commands->ResourceClone(); }, "not copyable", ""},
        {"variant clone of an item that cannot be copied", [&] { installOne(new TUncopyableItem(Ord(4))); },
         [&] { Commands->ChildClone(); }, "not copyable", ""},
        {"variant load that fails half-way",
         [&] {
             auto* item = new TPartialLoadItem(Ord(7));
             item->SetData("original");
             installOne(item);
         },
         [&] {
             Prompts->OpenNames = {existing};
             Commands->ChildLoad();
         },
         "bad file", ""},
        {"variant load of a file the kind does not take", [&] { installOne(new TTestItem(Ord(6))); },
         [&] {
             Prompts->OpenNames = {truncated};
             Commands->ChildLoad();
         },
         "Invalid file format", ""},
    };
    // What the module holds: each item's kind, name, language, children and (for test items) data.
    const auto signature = [this] {
        QStringList items;
        for (TCustomResourceItem* item : *Module()->Items()) {
            auto* test = qobject_cast<TTestItem*>(item);
            items << item->FriendlyTypeName() + ":" + item->NameAsString() + ":" + QString::number(item->Language()) +
                         ":" + QString::number(item->Items()->Count()) + ":" +
                         (test ? QString::fromLatin1(test->Data) : QString());
        }
        return items;
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        c.Prepare();
        Prompts->Errors.clear();
        const QStringList before = signature();
        const int topNodes = Frame->TreeViewResources()->topLevelItemCount();
        const int buttons = Frame->VariantStrip()->Count();
        const QByteArray fileBytes = c.File.isEmpty() ? QByteArray() : ReadFileBytes(c.File);

        Run(c.Command);

        ASSERT_EQ(Prompts->Errors.size(), 1) << Prompts->Errors.join('|').toStdString();
        EXPECT_TRUE(Prompts->Errors.first().contains(c.Reason)) << Prompts->Errors.first().toStdString();
        EXPECT_EQ(signature(), before);
        EXPECT_EQ(Frame->TreeViewResources()->topLevelItemCount(), topNodes);
        EXPECT_EQ(Frame->VariantStrip()->Count(), buttons);
        if (!c.File.isEmpty()) {
            EXPECT_EQ(ReadFileBytes(c.File), fileBytes);
        }
        EXPECT_FALSE(QFileInfo::exists(Dir.filePath("missing/out.bin")));
    }
}

// A file that cannot be loaded changes nothing, whichever command takes it: "Load resource...", a
// variant's "Load variant..." and "Add from file...", and "Add resource from file". A PNG with the icon's
// extension is refused before the load, an icon file cut half way fails during it. Either way the saved
// document stays as it was, not even marked changed; a whole file still comes in.
TEST_F(ItemCommands, LoadingABadFileLeavesTheDocumentUnchanged)
{
    const QString good = IconFile(QStringLiteral("good.ico"));
    const QByteArray icon = ReadFileBytes(good);
    ASSERT_GT(icon.size(), 100);
    ASSERT_NE(AddKind(TIconImageClass()), nullptr);
    const QString saved = Dir.filePath("icons.res");
    Prompts->SaveName = saved;
    ASSERT_TRUE(Form->SaveFile(true));
    const QString picture = Dir.filePath(QStringLiteral("picture.ico"));
    WriteFileBytes(picture, QByteArray::fromHex("89504E470D0A1A0A0000000D49484452000000100000001008060000001FF3FF61"));
    // The directory promises an image the file no longer holds.
    const QString cut = Dir.filePath(QStringLiteral("cut.ico"));
    WriteFileBytes(cut, icon.left(icon.size() / 2));

    // The saved module again, its group chosen and, in the variants pane (which shows a group's
    // images), its first image.
    TCustomResourceItem* group = nullptr;
    TCustomResourceItem* image = nullptr;
    const auto reopen = [&] {
        Form->LoadFile(saved);
        Settle();
        ASSERT_FALSE(Form->Dirty());
        group = Module()->Find(TResourceIdent::FromOrdinal(RT_GROUP_ICON));
        ASSERT_NE(group, nullptr);
        Choose(group);
        ASSERT_GT(group->Items()->Count(), 0);
        image = group->Items()->Items(0);
        Frame->SelectChild(image);
    };
    // The command as its menu entry or button runs it: enabled for the chosen items, then triggered.
    const auto trigger = [&](const char* name) {
        Commands->UpdateActions();
        QAction* action = Commands->Action(name);
        ASSERT_NE(action, nullptr) << name;
        ASSERT_TRUE(action->isEnabled()) << name;
        Run([&] { action->trigger(); });
    };
    const struct {
        const char* Name;
        const char* Action;
        QString File;
        const char* Error;
    } cases[] = {
        {"load resource, renamed picture", "ActionResourceLoad", picture, "Invalid file format"},
        {"load resource, cut file", "ActionResourceLoad", cut, "Premature end of data"},
        {"load variant, renamed picture", "ActionResourceChildLoad", picture, "Invalid file format"},
        {"load variant, cut file", "ActionResourceChildLoad", cut, "Premature end of data"},
        {"add variant, renamed picture", "ActionResourceChildAddLoad", picture, "Invalid file format"},
        {"add variant, cut file", "ActionResourceChildAddLoad", cut, "Premature end of data"},
        {"add resource, cut file", "ActionResourceAddLoad", cut, "Premature end of data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        reopen();
        if (HasFatalFailure()) return;
        const QByteArray groupBefore = group->DataBytes();
        const QByteArray imageBefore = image->DataBytes();
        const int count = ItemCount();
        const int buttons = Frame->VariantStrip()->Count();

        Prompts->Errors.clear();
        Prompts->OpenNames = {c.File};
        trigger(c.Action);
        if (HasFatalFailure()) return;
        ASSERT_EQ(Prompts->Errors.size(), 1);
        EXPECT_TRUE(Prompts->Errors.first().endsWith(QString::fromLatin1(c.Error))) << Prompts->Errors.first().toStdString();
        // Which file: the reason alone does not say it.
        EXPECT_TRUE(Prompts->Errors.first().contains(QFileInfo(c.File).fileName())) << Prompts->Errors.first().toStdString();
        // A load that replaces asks with its own caption; an add with the add caption.
        const bool replaces = QByteArray(c.Action) == "ActionResourceLoad" || QByteArray(c.Action) == "ActionResourceChildLoad";
        EXPECT_EQ(Prompts->LastOpen.Title, replaces ? QStringLiteral("Load resource from file") : QStringLiteral("Add resource from file"));
        Settle();
        EXPECT_FALSE(Form->Dirty());
        EXPECT_FALSE(Module()->Modified());
        EXPECT_EQ(ItemCount(), count);
        EXPECT_EQ(Module()->Find(TResourceIdent::FromOrdinal(RT_GROUP_ICON)), group);
        EXPECT_EQ(Frame->VariantStrip()->Count(), buttons);
        EXPECT_EQ(group->DataBytes(), groupBefore);
        EXPECT_EQ(image->DataBytes(), imageBefore);
        EXPECT_FALSE(group->Modified());
        EXPECT_FALSE(image->Modified());
    }

    // A whole file comes in: as one more group, or as one more image of the chosen group.
    const struct {
        const char* Name;
        const char* Action;
        int MoreItems, MoreButtons;
    } whole[] = {
        {"add resource", "ActionResourceAddLoad", 1, 0},
        {"add variant", "ActionResourceChildAddLoad", 0, 1},
    };
    for (const auto& c : whole) {
        SCOPED_TRACE(c.Name);
        reopen();
        if (HasFatalFailure()) return;
        const int count = ItemCount();
        const int buttons = Frame->VariantStrip()->Count();
        Prompts->Errors.clear();
        Prompts->OpenNames = {good};
        trigger(c.Action);
        if (HasFatalFailure()) return;
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(u'|').toStdString();
        Settle();
        EXPECT_TRUE(Form->Dirty());
        if (c.MoreItems > 0) EXPECT_GT(ItemCount(), count);
        if (c.MoreButtons > 0) EXPECT_EQ(Frame->VariantStrip()->Count(), buttons + c.MoreButtons);
    }
}

TEST_F(ItemCommands, EnabledStatesFollowTheSelection)
{
    TCustomResourceItem* internal = nullptr;
    TCustomResourceItem* plain = Install([&](TCustomResourceModule* module) {
        module->Items()->Add(new TTestItem(Ord(1)));
        auto* symbols = new TSymbolsLikeInternal();
        symbols->SetResourceType(Ord(0));
        module->Items()->Add(symbols);
        internal = symbols;
    });
    Choose(plain);
    Commands->UpdateActions();
    EXPECT_TRUE(Commands->Action("ActionResourceRemove")->isEnabled());
    EXPECT_TRUE(Commands->Action("ActionResourceClone")->isEnabled());
    EXPECT_TRUE(Commands->Action("ActionResourceSave")->isEnabled());
    EXPECT_TRUE(Commands->Action("ActionResourceChildDelete")->isEnabled());
    Choose(internal);
    Commands->UpdateActions();
    EXPECT_FALSE(Commands->Action("ActionResourceRemove")->isEnabled());
    EXPECT_FALSE(Commands->Action("ActionResourceChildDelete")->isEnabled());
    // The Remove command itself refuses an internal item too.
    Run([&] { Commands->ResourceRemove(); });
    EXPECT_EQ(ItemCount(), 2);
    Choose(plain);
    Run([&] { Commands->ResourceRemove(); });
    EXPECT_EQ(ItemCount(), 1);
    EXPECT_EQ(Frame->FindItemNode(internal) != nullptr, true);
}

TEST(ResourcesToolBar, CaptionsGiveWayFromTheLastButton)
{
    // Two buttons: long, short and no caption widths.
    const std::vector<TToolBarCaptionWidths> buttons = {{100, 50, 20}, {120, 60, 20}};
    struct TCase {
        int Available;
        std::vector<TToolBarCaption> Captions;
        bool Off;
    };
    const TCase cases[] = {
        {220, {tcLong, tcLong}, false},   {219, {tcLong, tcShort}, false}, {160, {tcLong, tcShort}, false},
        {159, {tcShort, tcShort}, false}, {110, {tcShort, tcShort}, false}, {109, {tcShort, tcNone}, false},
        {70, {tcShort, tcNone}, false},   {69, {tcNone, tcNone}, true},     {10, {tcNone, tcNone}, true},
    };
    for (const TCase& c : cases) {
        const TToolBarFit fit = FitToolBarCaptions(buttons, c.Available);
        EXPECT_EQ(fit.Captions, c.Captions) << c.Available;
        EXPECT_EQ(fit.CaptionsOff, c.Off) << c.Available;
    }
}

TEST_F(ItemCommands, NarrowResourcesToolBarGivesUpItsCaptions)
{
    QToolBar* bar = Commands->ToolBarResources();
    QAction* removeAction = Commands->Action("ActionResourceRemove");
    auto* remove = qobject_cast<QToolButton*>(bar->widgetForAction(removeAction));
    ASSERT_NE(remove, nullptr);
    bar->setFixedWidth(40);
    Settle();
    EXPECT_EQ(remove->toolButtonStyle(), Qt::ToolButtonIconOnly);
    bar->setMinimumWidth(0);
    bar->setMaximumWidth(QWIDGETSIZE_MAX);
    Settle();
    ASSERT_GT(bar->width(), 150);
    EXPECT_EQ(remove->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    EXPECT_TRUE(QStringList({"Remove", "Remove Resource"}).contains(removeAction->iconText()));
    // The menus keep the full caption.
    EXPECT_EQ(removeAction->text(), QStringLiteral("Remove Resource"));
}

// Through the real window and its widgets: add, rename in place, save, reopen.
TEST_F(ItemCommands, AddRenameInPlaceSaveAndReopen)
{
    QAction* bitmap = Commands->KindAction(TBitmapResourceItem::ClassInfo());
    ASSERT_NE(bitmap, nullptr);
    ASSERT_TRUE(Commands->PopupMenuResourceTypes()->actions().contains(bitmap));
    bitmap->trigger();
    Settle();
    EXPECT_TRUE(Form->Dirty());
    TTreeView* tree = Frame->TreeViewResources();
    QTreeWidgetItem* node = tree->currentItem();
    ASSERT_NE(dynamic_cast<TCustomTreeNodeResourceItem*>(node), nullptr);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F2);
    auto* editor = tree->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("splash"));
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(node->text(0), QStringLiteral("SPLASH"));

    const QString path = Dir.filePath("saved.res");
    Prompts->SaveName = path;
    ASSERT_TRUE(Form->SaveFile(true));
    Form->LoadFile(path);
    Settle();
    ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    TCustomResourceItem* reopened = Module()->Find(TResourceIdent::FromOrdinal(RT_BITMAP), TResourceIdent("SPLASH"));
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(dynamic_cast<TBitmapResourceItem*>(reopened), nullptr);
}

// Return ends the in-place rename and nothing else: the focus stays in the tree, so the next key
// goes to the tree and not into a field of the Properties pane.
TEST_F(ItemCommands, ReturnThatEndsARenameKeepsTheFocusInTheTree)
{
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    QAction* bitmap = Commands->KindAction(TBitmapResourceItem::ClassInfo());
    ASSERT_NE(bitmap, nullptr);
    bitmap->trigger();
    Settle();
    if (Frame->SelectPending()) Frame->TimerSelectTimer();
    Settle();
    TTreeView* tree = Frame->TreeViewResources();
    QTreeWidgetItem* node = tree->currentItem();
    ASSERT_NE(dynamic_cast<TCustomTreeNodeResourceItem*>(node), nullptr);
    tree->setFocus();
    Settle();
    ASSERT_EQ(QApplication::focusWidget(), tree);
    QTest::keyClick(tree, Qt::Key_F2);
    QWidget* editor = QApplication::focusWidget();
    ASSERT_NE(qobject_cast<QLineEdit*>(editor), nullptr);
    QTest::keyClicks(editor, QStringLiteral("logo"));
    QTest::keyClick(editor, Qt::Key_Return);
    Settle();
    EXPECT_EQ(node->text(0), QStringLiteral("LOGO"));
    EXPECT_EQ(QApplication::focusWidget(), tree);

    // A plain Return in the tree still takes the person to the Properties pane.
    QTest::keyClick(tree, Qt::Key_Return);
    Settle();
    QWidget* focus = QApplication::focusWidget();
    EXPECT_NE(focus, tree);
    EXPECT_NE(focus, nullptr);
}

// A save that fails leaves the tree as the person saw it: the string table, split into blocks for
// the writer and merged again, shows no change mark it did not have.
TEST_F(ItemCommands, FailedSaveLeavesTheTreeMarksAsTheyWere)
{
    auto* strings = dynamic_cast<TStringListResourceItem*>(AddKind(TStringListResourceItem::ClassInfo()));
    ASSERT_NE(strings, nullptr);
    strings->Strings()->AddID(17)->SetValue(QStringLiteral("seventeen"));
    const QString path = Dir.filePath("strings.res");
    Prompts->SaveName = path;
    ASSERT_TRUE(Form->SaveFile(true));
    Form->LoadFile(path);
    Settle();
    TTreeView* tree = Frame->TreeViewResources();
    tree->expandAll();
    Settle();
    QTreeWidgetItem* first = tree->topLevelItem(0);
    ASSERT_NE(first, nullptr);
    auto* node = dynamic_cast<TTreeNodeResource*>(first->child(0));
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->StateIndex(), 0);
    // The rows as painted: the Messages pane that tells of the failure may take room below them.
    const auto rows = [tree, first] {
        QRect shown = tree->visualItemRect(first);
        for (int i = 0; i < first->childCount(); ++i) shown |= tree->visualItemRect(first->child(i));
        return tree->viewport()->grab(QRect(0, 0, tree->viewport()->width(), shown.bottom() + 1)).toImage();
    };
    const QImage before = rows();

    Prompts->SaveName = Dir.filePath("no/such/folder/x.res");
    EXPECT_THROW(Form->SaveFile(true), Exception);
    Settle();
    EXPECT_FALSE(Form->Dirty());
    EXPECT_EQ(node->StateIndex(), 0);
    EXPECT_EQ(rows(), before);
}

// A new variant and a copy of a resource named by a symbol are named by that symbol too, as the node
// that holds them says: a script then writes IDR_DATA for every variant, not the bare number.
TEST_F(ItemCommands, NewVariantsKeepTheSymbolTheResourceIsNamedBy)
{
    TResourceSymbol* symbol = nullptr;
    TCustomResourceItem* english = Install([&](TCustomResourceModule* module) {
        symbol = module->Symbols()->Add(QStringLiteral("IDR_DATA"));
        symbol->SetValue(42);
        auto* item = new TTestItem(Ord(42));
        item->SetLanguage(TLanguageID(0x409));
        item->SetData("english");
        module->Items()->Add(item);
        item->ID()->SetSymbol(symbol);
    });
    ASSERT_NE(english, nullptr);
    ASSERT_EQ(english->ID()->Symbol(), symbol);
    TTestItem::ClassInfo()->Register(0);
    TFinally unregister([] { TTestItem::ClassInfo()->Unregister(); });
    Choose(english);
    TCustomTreeNodeResourceItem* node = Frame->FindItemNode(english);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->text(0), QStringLiteral("IDR_DATA"));

    const std::function<void()> commands[] = {[&] { Frame->SelectChild(Frame->NewVariant(english)); },
                                              [&] { Commands->ChildClone(); }};
    for (const auto& command : commands) {
        Frame->SelectChild(english);
        Run(command);
        TCustomResourceItem* variant = Frame->ChildResourceItem();
        ASSERT_NE(variant, nullptr);
        ASSERT_NE(variant, english);
        EXPECT_TRUE(node->Items()->Contains(variant));
        EXPECT_EQ(variant->Name(), Ord(42));
        EXPECT_EQ(variant->ID()->Symbol(), symbol);
        EXPECT_EQ(variant->FriendlyName(), QStringLiteral("IDR_DATA"));
        const int row = Frame->VariantStrip()->RowOfItem(variant);
        ASSERT_GE(row, 0);
        EXPECT_EQ(Frame->VariantStrip()->RowCaption(row).section(QLatin1Char('\n'), 0, 0), QStringLiteral("IDR_DATA"));
    }
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
}

} // namespace

#include "ItemCommandsTest.moc"

// The string table's node shows no name of its own: the tree offers no rename, and a rename asked for
// anyway is refused with the module as it was, modified flag included.
TEST_F(ItemCommands, StringTableNodeRefusesARename)
{
    TCustomResourceItem* table = AddKind(TStringListResourceItem::ClassInfo());
    ASSERT_NE(table, nullptr);
    Module()->SetModified(false);
    const TResourceIdent name = table->Name();
    TCustomTreeNodeResourceItem* node = Frame->FindItemNode(table);
    ASSERT_NE(node, nullptr);
    const QString shown = node->text(0);
    EXPECT_FALSE(node->flags() & Qt::ItemIsEditable);
    TTreeView* tree = Frame->TreeViewResources();
    tree->setCurrentItem(node);
    tree->setFocus();
    QTest::keyClick(tree, Qt::Key_F2);
    Settle();
    EXPECT_EQ(tree->findChild<QLineEdit*>(), nullptr) << "no name to edit in place";
    EXPECT_THROW(Frame->RenameNode(node, QStringLiteral("OTHER")), Exception);
    EXPECT_EQ(table->Name(), name);
    EXPECT_EQ(node->text(0), shown);
    EXPECT_FALSE(Module()->Modified());

    // Other resources still take a new name in place.
    TCustomResourceItem* bitmap = AddKind(TBitmapResourceItem::ClassInfo());
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(Frame->FindItemNode(bitmap)->flags() & Qt::ItemIsEditable);
}

// Add from file of a resource script says first what it would add (each line a string of a new string
// table, the script's resources not taken apart), and adds nothing on No; where the project holds its one
// string table already, it says why nothing is added, before anything is done.
TEST_F(ItemCommands, AddFromFileOfAScriptSaysWhatItAddsOrWhyNot)
{
    const QString script = Dir.filePath("mydrv.rc");
    WriteFileBytes(script, "STRINGTABLE\nBEGIN\n    1 \"One\"\nEND\n");
    const int before = ItemCount();
    Prompts->OpenNames = {script};
    Prompts->Answers = {IMainFormPrompts::paNo};
    Commands->UpdateActions();
    Run([&] { Commands->Action("ActionResourceAddLoad")->trigger(); });
    ASSERT_EQ(Prompts->Asked.size(), 1) << Prompts->Asked.join('|').toStdString();
    EXPECT_TRUE(Prompts->Asked[0].startsWith("mydrv.rc is a module the program opens")) << Prompts->Asked[0].toStdString();
    EXPECT_TRUE(Prompts->Asked[0].contains("each line of its text as a string of a new string table")) << Prompts->Asked[0].toStdString();
    EXPECT_EQ(ItemCount(), before);

    ASSERT_NE(AddKind(TStringListResourceItem::ClassInfo()), nullptr);
    const int withTable = ItemCount();
    Prompts->Asked.clear();
    Prompts->Told.clear();
    Prompts->Errors.clear();
    Run([&] { Commands->Action("ActionResourceAddLoad")->trigger(); });
    EXPECT_TRUE(Prompts->Asked.isEmpty()) << Prompts->Asked.join('|').toStdString();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    ASSERT_EQ(Prompts->Told.size(), 1);
    EXPECT_TRUE(Prompts->Told[0].contains("\"mydrv.rc\" is not added: Add from file would take each line of its text as a string of "
                                          "a new string table, and the project holds its one String table already."))
        << Prompts->Told[0].toStdString();
    EXPECT_EQ(ItemCount(), withTable);
}

// A resource added from a file below the script's folder is named from the script, so that the project
// compiles wherever it is moved; the script compiles with windres.
TEST_F(ItemCommands, AddedFileIsNamedFromTheScriptInterop)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const QString icon = IconFile(QStringLiteral("source.ico"));
    ASSERT_TRUE(QDir().mkpath(Dir.filePath("res")));
    ASSERT_TRUE(QFile::copy(icon, Dir.filePath("res/logo.ico")));
    Prompts->OpenNames = {Dir.filePath("res/logo.ico")};
    Commands->UpdateActions();
    QAction* add = Commands->Action("ActionResourceAddLoad");
    ASSERT_NE(add, nullptr);
    ASSERT_TRUE(add->isEnabled());
    Run([&] { add->trigger(); });
    ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
    EXPECT_EQ(Prompts->LastOpen.Title, QStringLiteral("Add resource from file"));

    Prompts->SaveName = Dir.filePath("app.rc");
    ASSERT_TRUE(Form->SaveFile(true));
    const QString script = QString::fromLatin1(ReadFileBytes(Dir.filePath("app.rc")));
    EXPECT_TRUE(script.contains(QStringLiteral("ICON \"res/logo.ico\""))) << script.toStdString();
    EXPECT_FALSE(script.contains(QDir(Dir.path()).absolutePath())) << script.toStdString();
    const TPeerToolResult run = RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, Dir.filePath("app.rc"),
                                                                               Dir.filePath("app.res")),
                                            60000, Dir.path());
    ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
    Form->LoadFile(Dir.filePath("app.res"));
    Settle();
    EXPECT_NE(Module()->Find(TResourceIdent::FromOrdinal(RT_GROUP_ICON)), nullptr);

    // With a module read from a file, the file dialogs of its items start in its folder, wherever the
    // program was started.
    Prompts->OpenNames.clear();
    Commands->UpdateActions();
    Run([&] { Commands->Action("ActionResourceAddLoad")->trigger(); });
    EXPECT_EQ(QDir(Prompts->LastOpen.InitialDir).canonicalPath(), QDir(Dir.path()).canonicalPath());
}

// The item commands' file dialogs start beside the module read, wherever the program was started; once
// a file was chosen in one, the next starts where it was chosen, until another module is read.
TEST_F(ItemCommands, FileDialogsStartBesideTheModuleThenWhereAFileWasChosen)
{
    const QString icon = IconFile(QStringLiteral("source.ico"));
    for (const char* folder : {"a", "b", "res", "out"}) ASSERT_TRUE(QDir(Dir.path()).mkpath(QString::fromLatin1(folder)));
    ASSERT_TRUE(QFile::copy(icon, Dir.filePath("res/logo.ico")));
    ASSERT_NE(AddKind(TIconImageClass()), nullptr);
    Prompts->SaveName = Dir.filePath("a/app.res");
    ASSERT_TRUE(Form->SaveFile(true));
    ASSERT_TRUE(QFile::copy(Dir.filePath("a/app.res"), Dir.filePath("b/app.res")));
    Form->LoadFile(Dir.filePath("a/app.res"));
    Settle();
    ASSERT_NE(Module(), nullptr);
    Choose(Module()->Items()->Items(0));

    const auto same = [](const QString& A, const QString& B) { return QDir(A).canonicalPath() == QDir(B).canonicalPath(); };
    const struct {
        const char* Name;
        const char* Action;
        const char* Chosen;   // the file chosen in the dialog, below the test's folder; none: cancelled
        bool Save;            // a save dialog
        std::function<void()> Before;
        const char* StartsIn; // the folder the dialog starts in
    } steps[] = {
        {"the first dialog", "ActionResourceAddLoad", "res/logo.ico", false, [] {}, "a"},
        {"the next one", "ActionResourceAddLoad", nullptr, false, [] {}, "res"},
        {"a save dialog after it", "ActionResourceSave", "out/logo.ico", true, [&] { Choose(Module()->Items()->Items(0)); }, "res"},
        {"an open dialog after the save", "ActionResourceAddLoad", nullptr, false, [] {}, "out"},
        {"after another module is read", "ActionResourceAddLoad", nullptr, false,
         [&] {
             Prompts->Answers = {IMainFormPrompts::paNo}; // what was added is not kept
             Form->LoadFile(Dir.filePath("b/app.res"));
             Settle();
             Choose(Module()->Items()->Items(0));
         },
         "b"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Before();
        const QString chosen = step.Chosen ? Dir.filePath(QString::fromLatin1(step.Chosen)) : QString();
        Prompts->OpenNames = chosen.isEmpty() || step.Save ? QStringList() : QStringList{chosen};
        Prompts->SaveFileName = step.Save ? chosen : QString();
        Prompts->LastOpen = {};
        Prompts->LastSaveFile = {};
        Commands->UpdateActions();
        QAction* action = Commands->Action(step.Action);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        Run([&] { action->trigger(); });
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        const QString startedIn = step.Save ? Prompts->LastSaveFile.InitialDir : Prompts->LastOpen.InitialDir;
        EXPECT_TRUE(same(startedIn, Dir.filePath(QString::fromLatin1(step.StartsIn)))) << startedIn.toStdString();
    }
}

// A PNG named as one is offered to an icon image; any other name leaves it to the kinds of any PNG.
TEST(IconImageFiles, APngIsAnIconImageFileByItsName)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImage(16, 16, QImage::Format_ARGB32).save(&buffer, "PNG");
    }
    TBytesStream data(bytes);
    EXPECT_TRUE(TIconResourceItem::HandlesFile(QStringLiteral("pic.PNG"), &data));
    EXPECT_FALSE(TIconResourceItem::HandlesFile(QStringLiteral("pic.dat"), &data));
    EXPECT_FALSE(TCursorResourceItem::HandlesFile(QStringLiteral("pic.png"), &data));
    TBytesStream text(QByteArray("not a picture at all"));
    EXPECT_FALSE(TIconResourceItem::HandlesFile(QStringLiteral("pic.png"), &text));
}

// In a file just opened the type nodes are closed and their resources wait outside the tree: a resource
// added there is chosen, its type opened, and its editor shown, as for a type that is new.
TEST_F(ItemCommands, ResourceAddedUnderAClosedTypeIsChosenAndShown)
{
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    const QString bitmapFile = Dir.filePath("one.bmp");
    SaveResourceItemToFile(AddKind(TBitmapResourceItem::ClassInfo()), bitmapFile);
    AddKind(TBitmapResourceItem::ClassInfo());
    AddKind(TRcDataResourceItem::ClassInfo());
    const QString resFile = Dir.filePath("start.res");
    Prompts->SaveName = resFile;
    ASSERT_TRUE(Form->SaveFile(true));
    auto* button = Form->findChild<QToolButton*>(QStringLiteral("ToolButtonResourceAdd"));
    ASSERT_NE(button, nullptr);
    QMenu* menu = Commands->PopupMenuResourceTypes();
    TTreeView* tree = Frame->TreeViewResources();
    struct TCase {
        const char* Gesture;
        TResourceItemClass Kind;
        std::function<void()> Run;
    };
    const auto fromMenu = [&](TResourceItemClass kind) {
        QAction* entry = Commands->KindAction(kind);
        ASSERT_NE(entry, nullptr);
        // The menu runs its own loop: the entry is clicked from inside it, as a person's click arrives.
        QTimer::singleShot(200, menu, [menu, entry] {
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
        });
        QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(button->width() - 4, button->height() / 2));
    };
    const TCase cases[] = {
        {"Add Resource > Bitmap", TBitmapResourceItem::ClassInfo(),
         [&] { fromMenu(TBitmapResourceItem::ClassInfo()); }},
        {"Add Resource > RCDATA", TRcDataResourceItem::ClassInfo(),
         [&] { fromMenu(TRcDataResourceItem::ClassInfo()); }},
        {"Add from file", TBitmapResourceItem::ClassInfo(), [&] { Run([&] { Frame->AddItemFromFile(bitmapFile); }); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Gesture);
        if (Form->Dirty()) Prompts->Answers = {IMainFormPrompts::paNo};
        Form->LoadFile(resFile);
        ASSERT_FALSE(Form->Dirty());
        Settle();
        for (int i = 0; i < tree->topLevelItemCount(); ++i) ASSERT_FALSE(tree->topLevelItem(i)->isExpanded());
        const int before = ItemCount();
        c.Run();
        Settle();
        if (Frame->SelectPending()) Frame->TimerSelectTimer();
        Settle();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        ASSERT_EQ(ItemCount(), before + 1);
        auto* node = dynamic_cast<TCustomTreeNodeResourceItem*>(tree->currentItem());
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->Items()->Count(), 1);
        TCustomResourceItem* added = node->Items()->Items(0);
        EXPECT_EQ(added->ClassType(), c.Kind);
        EXPECT_EQ(node->treeWidget(), tree);
        EXPECT_TRUE(node->isSelected());
        ASSERT_NE(node->parent(), nullptr);
        EXPECT_TRUE(node->parent()->isExpanded());
        // Both of the type's resources that were read are listed beside it.
        EXPECT_EQ(node->parent()->childCount(), c.Kind == TBitmapResourceItem::ClassInfo() ? 3 : 2);
        EXPECT_EQ(Frame->EditResourceItem(), added);
    }
}

} // namespace item_commands_test
