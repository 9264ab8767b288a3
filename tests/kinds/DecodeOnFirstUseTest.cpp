// A module's items are read as type, name, language and bytes; each decodes when something first looks at
// it. A module nobody looked into saves the bytes it read, and a resource whose bytes turn out not to
// decode says why when first looked at, keeps its bytes, and refuses changes.
#include <gtest/gtest.h>

#include "../model/LogCapture.h"
#include "../platform/PeerTools.h"
#include "../platform/ByteBuilder.h"
#include "DialogTemplateBuilding.h"
#include "../rccompiler/CompilerSupport.h"
#include "ScriptUnits.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemRcData.h"
#include "model/FileStamps.h"
#include "model/koResourceModulePE.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesMessages.h"
#include "platform/PEImage.h"
#include "platform/Streams.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include "TestPaths.h"

namespace DecodeOnFirstUseTest {

using dialog_template_building::AddText;

QByteArray DialogTemplate(const QString& Caption, int Controls)
{
    return dialog_template_building::DialogTemplate(Caption, Controls, 16);
}

// A menu template: one popup "File" with one command "Open".
QByteArray MenuTemplate()
{
    QByteArray d;
    Add16(d, 0); // version
    Add16(d, 0); // header size
    Add16(d, 0x0010 | 0x0080); // MF_POPUP | MF_END
    AddText(d, QStringLiteral("File"));
    Add16(d, 0x0080); // MF_END
    Add16(d, 100);
    AddText(d, QStringLiteral("Open"));
    return d;
}

QString Ordinal(uint16_t Value) { return QString(QChar(0xFFFF)) + QChar(Value); }

class DecodeOnFirstUse : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeScriptUnits();
        koResourceModulePE_Initialize();
        ASSERT_TRUE(Dir.isValid());
        Whole = DialogTemplate(QStringLiteral("Whole"), 3);
        // Cut inside its own header (a reader takes a template cut among its controls with a warning).
        Cut = DialogTemplate(QStringLiteral("Cut"), 3).left(14);
        Menu = MenuTemplate();
        Raw = QByteArray("raw bytes\0of a resource", 23);
        const QList<TPEResource> resources = {
            {Ordinal(5), Ordinal(100), 0x0409, 0, Whole},
            {Ordinal(5), Ordinal(101), 0x0409, 0, Cut},
            {Ordinal(4), Ordinal(200), 0x0409, 0, Menu},
            {Ordinal(10), Ordinal(300), 0x0409, 0, Raw},
        };
        const QByteArray image = ReplacePEResources(ReadAll(QStringLiteral(ATELIER_FUZZ_CORPUS "/pe/seed-pe32.dll")), resources);
        ASSERT_EQ(TPEImage(image).Resources().size(), resources.size());
        Source = Path(QStringLiteral("module.dll"));
        QFile file(Source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(image);
        file.close();
        Module = TCustomResourceModule::LoadFromFile(Source);
        ASSERT_TRUE(Module);
        ASSERT_EQ(Module->Items()->Count(), 4);
    }
    void TearDown() override
    {
        Module.reset();
        koResourceModulePE_Finalize();
        FinalizeScriptUnits();
    }
    QString Path(const QString& Name) const { return QDir(Dir.path()).filePath(Name); }
    TCustomResourceItem* Item(uint16_t Type, uint16_t Name) const
    {
        return Module->Find(TResourceIdent::FromOrdinal(Type), TResourceIdent::FromOrdinal(Name), 0x0409);
    }
    // Every resource of a saved module as it reads back: type/name/language to data.
    static std::map<QString, QByteArray> ResourcesOf(const QString& File)
    {
        std::map<QString, QByteArray> result;
        for (const TPEResource& r : TPEImage(ReadAll(File)).Resources())
            result[QStringLiteral("%1/%2/%3").arg(r.Type.toHtmlEscaped(), r.Name.toHtmlEscaped()).arg(r.Language)] = r.Data;
        return result;
    }

    QTemporaryDir Dir;
    QString Source;
    QByteArray Whole, Cut, Menu, Raw;
    std::unique_ptr<TCustomResourceModule> Module;
};

} // namespace DecodeOnFirstUseTest

using namespace DecodeOnFirstUseTest;

// Opened, nothing is decoded: the kinds are known, the sizes are those of the bytes. Saved unchanged, the
// file is the same file; saved with a resource added, every read resource has its bytes as read; and the
// saves decode nothing.
TEST_F(DecodeOnFirstUse, ItemsNeverShownSaveTheBytesTheyWereReadWith)
{
    const struct {
        uint16_t Type, Name;
        const QMetaObject* Kind;
        QByteArray Bytes;
    } expected[] = {
        {5, 100, &TDialogResourceItem::staticMetaObject, Whole},
        {5, 101, &TDialogResourceItem::staticMetaObject, Cut},
        {4, 200, &TMenuResourceItem::staticMetaObject, Menu},
        {10, 300, &TRcDataResourceItem::staticMetaObject, Raw},
    };
    const auto checkUntouched = [&] {
        for (const auto& e : expected) {
            TCustomResourceItem* item = Item(e.Type, e.Name);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->metaObject(), e.Kind) << item->metaObject()->className();
            EXPECT_TRUE(item->DecodePending()) << e.Name;
            EXPECT_EQ(item->Size(), e.Bytes.size()) << e.Name;
            EXPECT_FALSE(item->Modified());
        }
    };
    checkUntouched();

    Module->SaveToFile(Path(QStringLiteral("same.dll")));
    EXPECT_EQ(ReadAll(Path(QStringLiteral("same.dll"))), ReadAll(Source));
    checkUntouched();

    auto added = std::make_unique<TResourceItemGeneric>(TResourceIdent(QStringLiteral("ADDED")));
    added->SetResourceType(TResourceIdent::FromOrdinal(10));
    Module->Items()->Add(added.release());
    Module->SaveToFile(Path(QStringLiteral("grown.dll")));
    const std::map<QString, QByteArray> saved = ResourcesOf(Path(QStringLiteral("grown.dll")));
    EXPECT_EQ(saved.size(), 5u);
    const std::map<QString, QByteArray> read = ResourcesOf(Source);
    for (const auto& [key, bytes] : read) {
        ASSERT_EQ(saved.count(key), 1u) << key.toStdString();
        EXPECT_EQ(saved.at(key), bytes) << key.toStdString();
    }
    checkUntouched();
}

// The stamp a save keeps of the file it wrote is that of the bytes on the disk, laid out anew or copied: the
// file touched by another program with its content unchanged is saved over, one whose content changed under
// the same size is not.
TEST_F(DecodeOnFirstUse, TheStampOfASavedFileIsThatOfItsContent)
{
    const auto touch = [](const QString& File, const QByteArray* Bytes) {
        QFile file(File);
        const QDateTime later = QFileInfo(File).lastModified().addSecs(10);
        if (Bytes) {
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            file.write(*Bytes);
            file.close();
        }
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(later, QFileDevice::FileModificationTime));
    };
    const QString copied = Path(QStringLiteral("copied.dll"));
    Module->SaveToFile(copied);
    touch(copied, nullptr);
    EXPECT_NO_THROW(Module->SaveToFile(copied));

    auto added = std::make_unique<TResourceItemGeneric>(TResourceIdent(QStringLiteral("ADDED")));
    added->SetResourceType(TResourceIdent::FromOrdinal(10));
    Module->Items()->Add(added.release());
    const QString grown = Path(QStringLiteral("grown.dll"));
    Module->SaveToFile(grown);
    touch(grown, nullptr);
    Item(10, 300)->SetName(TResourceIdent::FromOrdinal(301));
    EXPECT_NO_THROW(Module->SaveToFile(grown));

    QByteArray changed = ReadAll(grown);
    changed[changed.size() - 1] = char(changed[changed.size() - 1] ^ 0x5A);
    touch(grown, &changed);
    Item(10, 301)->SetName(TResourceIdent::FromOrdinal(302));
    EXPECT_THROW(Module->SaveToFile(grown), EFileChangedElsewhere);
}

// The open keeps the bytes it read and its stamp of them: another program rewriting the module's file in place
// afterwards (the same size, a resource's bytes changed) reaches neither the items nor a save elsewhere, and a
// save over the file it changed is refused; a file only touched since (the same bytes) is saved over.
TEST_F(DecodeOnFirstUse, AnotherProgramsChangeAfterTheOpenReachesNoSave)
{
    const QByteArray read = ReadAll(Source);
    const std::map<QString, QByteArray> resourcesRead = ResourcesOf(Source);
    const auto rewrite = [&](const QByteArray& Bytes) {
        QFile file(Source);
        const QDateTime later = QFileInfo(Source).lastModified().addSecs(10);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite)); // in place: no new file, the same inode
        ASSERT_EQ(file.write(Bytes), Bytes.size());
        file.close(); // written before the time is set, which the system's coarse clock would not tell apart
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(later, QFileDevice::FileModificationTime));
    };
    rewrite(read);
    EXPECT_NO_THROW(Module->SaveToFile(Source));

    QByteArray changed = read;
    const qsizetype raw = changed.indexOf(Raw);
    ASSERT_GE(raw, 0);
    changed[raw] = 'R';
    rewrite(changed);
    EXPECT_EQ(Item(10, 300)->DataBytes(), Raw);

    auto added = std::make_unique<TResourceItemGeneric>(TResourceIdent(QStringLiteral("ADDED")));
    added->SetResourceType(TResourceIdent::FromOrdinal(10));
    Module->Items()->Add(added.release());
    const QString elsewhere = Path(QStringLiteral("elsewhere.dll"));
    Module->SaveToFile(elsewhere);
    std::map<QString, QByteArray> saved = ResourcesOf(elsewhere);
    EXPECT_EQ(saved.size(), resourcesRead.size() + 1);
    for (const auto& [key, bytes] : resourcesRead) EXPECT_EQ(saved[key], bytes) << key.toStdString();

    EXPECT_THROW(Module->SaveToFile(Source), EFileChangedElsewhere);
    EXPECT_EQ(ReadAll(Source), changed);
}

// What looks at an item decodes it then: the whole dialog and the menu show their content, unchanged.
TEST_F(DecodeOnFirstUse, WhatLooksDecodesThen)
{
    auto* dialog = qobject_cast<TDialogResourceItem*>(Item(5, 100));
    ASSERT_NE(dialog, nullptr);
    dialog->Decode();
    EXPECT_FALSE(dialog->DecodePending());
    EXPECT_TRUE(dialog->DecodeError().isEmpty());
    EXPECT_EQ(dialog->Caption(), QStringLiteral("Whole"));
    EXPECT_EQ(dialog->Items()->Count(), 3);
    EXPECT_FALSE(dialog->Modified());
    // A search walks every item: the menu's command is found, and the cut dialog does not stop it.
    QStringList texts;
    Module->EnumerateItems(nullptr, [&](TCustomResourceItem*, QObject* Element, void*, bool&) {
        if (auto* text = dynamic_cast<IResourceTextItem*>(Element)) texts << text->GetText();
    });
    EXPECT_TRUE(texts.contains(QStringLiteral("Open"))) << texts.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Button 2")));
    EXPECT_FALSE(Module->Modified());
}

// The cut dialog: first looked at, it says why (and the message log has it), holds its bytes, saves them,
// and refuses a change with the same reason, changing nothing.
TEST_F(DecodeOnFirstUse, AResourceThatDoesNotDecodeSaysWhyAndKeepsItsBytes)
{
    auto* dialog = qobject_cast<TDialogResourceItem*>(Item(5, 101));
    ASSERT_NE(dialog, nullptr);
    TLogCapture log;
    EXPECT_NO_THROW(dialog->Decode());
    const QString reason = dialog->DecodeError();
    EXPECT_TRUE(reason.startsWith(QStringLiteral("This resource cannot be shown as Dialog: "))) << reason.toStdString();
    EXPECT_TRUE(log.Messages().contains(reason)) << log.Messages().join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(log.Items().contains(dialog));
    EXPECT_EQ(dialog->Size(), Cut.size());
    EXPECT_EQ(dialog->DataBytes(), Cut);
    EXPECT_NO_THROW(dialog->Decode());
    EXPECT_EQ(dialog->DecodeError(), reason);

    try {
        dialog->SetCaption(QStringLiteral("Mine"));
        ADD_FAILURE() << "the change was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), reason);
    }
    EXPECT_FALSE(dialog->Modified());
    EXPECT_FALSE(Module->Modified());
    EXPECT_EQ(dialog->DataBytes(), Cut);

    // Saved as a module file, the bytes as read; as a script, nothing rather than an empty dialog.
    Module->SaveToFile(Path(QStringLiteral("again.res")));
    bool found = false;
    for (const TResRecord& record : ReadResRecords(ReadAll(Path(QStringLiteral("again.res")))))
        if (record.Data == Cut) found = true;
    EXPECT_TRUE(found);
    EXPECT_THROW(Module->SaveToFile(Path(QStringLiteral("again.rc"))), Exception);
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("again.rc"))));
}

// A module linked by mingw from a script, opened, looked into (or not), given one resource more and saved:
// llvm-readobj lists the same resources, bytes included, as in the module the linker makes from the script
// with that resource written in it. Saved with nothing added, the file is the file read.
namespace module_saved_as_linked_interop_test {

const char* const Script = R"(#include <windows.h>
LANGUAGE 9, 1
100 DIALOGEX 0, 0, 200, 80
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "First"
FONT 8, "MS Shell Dlg"
BEGIN
  LTEXT "Name:", -1, 7, 9, 40, 8
  EDITTEXT 1001, 50, 7, 140, 14, ES_AUTOHSCROLL
  DEFPUSHBUTTON "OK", IDOK, 86, 59, 50, 14
  PUSHBUTTON "Cancel", IDCANCEL, 140, 59, 50, 14
END
101 DIALOG 10, 10, 120, 40
STYLE WS_POPUP | WS_BORDER
BEGIN
  CONTROL "Check", 1002, "Button", BS_AUTOCHECKBOX | WS_TABSTOP, 5, 5, 60, 10
END
200 MENU
BEGIN
  POPUP "&File"
  BEGIN
    MENUITEM "&Open", 1
    MENUITEM SEPARATOR
    MENUITEM "E&xit", 2
  END
END
201 MENUEX
BEGIN
  POPUP "&Edit", 10
  BEGIN
    MENUITEM "&Copy", 11
  END
END
STRINGTABLE
BEGIN
  1 "one"
  17 "seventeen"
END
300 ACCELERATORS
BEGIN
  "C", 1, VIRTKEY, CONTROL
END
NAMED RCDATA { "raw", 7 }
)";

// The resource the module is given before its save, and the linked module is made with.
const char* const Added = "ADDED RCDATA { 1, 2 }\n";

class ModuleSavedAsLinkedInterop : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeScriptUnits();
        koResourceModulePE_Initialize();
        ASSERT_TRUE(Dir.isValid());
    }
    void TearDown() override
    {
        koResourceModulePE_Finalize();
        FinalizeScriptUnits();
    }
    QString Path(const QString& Name) const { return Dir.filePath(Name); }
    // The DLL mingw links from Text; empty (with a failure) when a tool fails.
    QString Link(const QString& Name, const QByteArray& Text, const QString& Windres, const QString& Gcc)
    {
        QFile script(Path(Name + ".rc"));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(Text);
        script.close();
        const TPeerToolResult compiled = RunPeerTool(Windres, {Path(Name + ".rc"), "-O", "coff", "-o", Path(Name + ".o")});
        EXPECT_TRUE(compiled.Ok()) << compiled.Describe().toStdString();
        QFile code(Path("main.c"));
        EXPECT_TRUE(code.open(QIODevice::WriteOnly));
        code.write("int f(void) { return 1; }\n");
        code.close();
        const TPeerToolResult linked =
            RunPeerTool(Gcc, {"-shared", Path("main.c"), Path(Name + ".o"), "-o", Path(Name + ".dll")}, 120000);
        EXPECT_TRUE(linked.Ok()) << linked.Describe().toStdString();
        return compiled.Ok() && linked.Ok() ? Path(Name + ".dll") : QString();
    }
    // llvm-readobj's listing of the resources, without what depends on where the directory lies.
    static QString Listing(const QString& ReadObj, const QString& File)
    {
        const TPeerToolResult listed = RunPeerTool(ReadObj, {"--coff-resources", File});
        EXPECT_TRUE(listed.Ok()) << listed.Describe().toStdString();
        QStringList lines;
        for (const QByteArray& raw : listed.Out.split('\n')) {
            const QString line = QString::fromUtf8(raw).trimmed();
            if (line.startsWith(QLatin1String("File:")) || line.contains(QLatin1String("Offset:")) ||
                line.startsWith(QLatin1String("DataRVA:")) || line.startsWith(QLatin1String("Base Table Address:")))
                continue;
            lines << line;
        }
        return lines.join(QLatin1Char('\n'));
    }

    QTemporaryDir Dir;
};

} // namespace module_saved_as_linked_interop_test

using namespace module_saved_as_linked_interop_test;

TEST_F(ModuleSavedAsLinkedInterop, WhatWasLookedAtSavesAsTheLinkerWroteIt)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    REQUIRE_PEER_TOOL(gcc, "x86_64-w64-mingw32-gcc");
    REQUIRE_PEER_TOOL(readobj, "llvm-readobj");
    const QString source = Link(QStringLiteral("source"), Script, windres, gcc);
    const QString grown = Link(QStringLiteral("grown"), QByteArray(Script) + Added, windres, gcc);
    ASSERT_FALSE(source.isEmpty());
    ASSERT_FALSE(grown.isEmpty());
    const QString expected = Listing(readobj, grown);
    ASSERT_TRUE(expected.contains(QLatin1String("Type: DIALOG (ID 5)"))) << expected.toStdString();
    ASSERT_TRUE(expected.contains(QLatin1String("Name: ADDED"))) << expected.toStdString();

    const struct {
        const char* Looked;
        std::function<bool(TCustomResourceItem*)> Decodes;
    } cases[] = {
        {"nothing", [](TCustomResourceItem*) { return false; }},
        {"dialogs and menus",
         [](TCustomResourceItem* Item) {
             return qobject_cast<TDialogResourceItem*>(Item) || qobject_cast<TMenuResourceItem*>(Item);
         }},
        {"everything", [](TCustomResourceItem*) { return true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Looked);
        std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(source);
        ASSERT_TRUE(module);
        int decoded = 0;
        for (TCustomResourceItem* item : *module->Items())
            if (c.Decodes(item)) {
                item->Decode();
                EXPECT_FALSE(item->DecodePending());
                EXPECT_TRUE(item->DecodeError().isEmpty()) << item->DecodeError().toStdString();
                ++decoded;
            }
        EXPECT_EQ(decoded > 0, qstrcmp(c.Looked, "nothing") != 0);
        EXPECT_FALSE(module->Modified());

        const QString same = Path(QStringLiteral("same-%1.dll").arg(decoded));
        module->SaveToFile(same);
        EXPECT_EQ(ReadAll(same), ReadAll(source));

        auto added = std::make_unique<TResourceItemGeneric>(TResourceIdent(QStringLiteral("ADDED")));
        added->SetResourceType(TResourceIdent::FromOrdinal(10));
        added->SetLanguage(0x0409);
        TBytesStream bytes(QByteArray("\x01\x00\x02\x00", 4));
        added->LoadFromStream(bytes, bytes.Size());
        module->Items()->Add(added.release());
        const QString saved = Path(QStringLiteral("saved-%1.dll").arg(decoded));
        module->SaveToFile(saved);
        EXPECT_EQ(Listing(readobj, saved), expected);
    }
}
