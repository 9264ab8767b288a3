// The PE filer on modules made here byte by byte: what a directory's names become, repeated entries,
// and which files a module read from a PE file can be saved to.
#include "TestKinds.h"
#include "model/koResourceModulePE.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesMessages.h"
#include "platform/Exceptions.h"
#include "platform/PEImage.h"
#include "platform/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

namespace ko_resource_module_pe_test {

void Put16(QByteArray& d, qsizetype at, uint16_t v) { qToLittleEndian(v, d.data() + at); }
void Put32(QByteArray& d, qsizetype at, uint32_t v) { qToLittleEndian(v, d.data() + at); }

// A PE32+ image with one section ".rsrc" at RVA 0x1000, file offset 0x400, holding `directory`.
QByteArray ImageWithDirectory(QByteArray directory)
{
    const qsizetype pe = 0x80, optional = pe + 24, table = optional + 240;
    QByteArray image(0x400, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3C, pe);
    image.replace(pe, 4, QByteArray("PE\0\0", 4));
    Put16(image, pe + 4, 0x8664);
    Put16(image, pe + 6, 1);
    Put16(image, pe + 20, 240);
    Put16(image, pe + 22, 0x2102);
    Put16(image, optional, 0x20B);
    Put32(image, optional + 32, 0x1000);
    Put32(image, optional + 36, 0x200);
    Put32(image, optional + 56, 0x2000);
    Put32(image, optional + 60, 0x400);
    Put32(image, optional + 108, 16);
    Put32(image, optional + 112 + 16, 0x1000);
    Put32(image, optional + 112 + 20, uint32_t(directory.size()));
    image.replace(table, 5, ".rsrc");
    Put32(image, table + 8, uint32_t(directory.size()));
    Put32(image, table + 12, 0x1000);
    directory.resize((directory.size() + 0x1FF) & ~0x1FF, '\0');
    Put32(image, table + 16, uint32_t(directory.size()));
    Put32(image, table + 20, 0x400);
    Put32(image, table + 36, 0x40000040);
    return image + directory;
}

QByteArray ItemData(TCustomResourceItem* item)
{
    TMemoryStream data;
    item->SaveToStream(data);
    return data.ToByteArray();
}

class TCollector : public IResourceMessageLogSubscriber {
public:
    void LogMessage(const IResourceMessagePtr& Msg) override { Messages.append(Msg->GetMessage()); }
    QStringList Messages;
};

class ModulePEFiler : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceModulePE_Initialize();
        ASSERT_TRUE(Dir.isValid());
    }
    void TearDown() override
    {
        koResourceModulePE_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }
    QString Path(const QString& name) const { return Dir.filePath(name); }

    // A module holding `resources`, written by the PE layer into an image with an empty directory.
    QString Module(const QString& name, const QList<TPEResource>& resources)
    {
        const QString path = Path(name);
        WriteFile(path, ReplacePEResources(ImageWithDirectory(QByteArray(16, '\0')), resources));
        return path;
    }

    QTemporaryDir Dir;
};

TPEResource Blob(const QString& type, const QString& name, const QByteArray& data)
{
    TPEResource r;
    r.Type = type;
    r.Name = name;
    r.Language = 0x409;
    r.Data = data;
    return r;
}

// Type, name, language and data of each resource, in a fixed order.
std::vector<std::tuple<QString, QString, int, QByteArray>> Sorted(const QList<TPEResource>& resources)
{
    std::vector<std::tuple<QString, QString, int, QByteArray>> result;
    for (const TPEResource& r : resources) result.emplace_back(r.Type, r.Name, r.Language, r.Data);
    std::sort(result.begin(), result.end());
    return result;
}

// A name in the directory is a name, whatever its text: "#99999" must not become an ordinal (wrapped to
// 34463), "#ABCDE" must not stop the module from opening, and "#12" stays apart from the ordinal 12.
TEST_F(ModulePEFiler, DirectoryNamesStayNames)
{
    const QStringList names = {"#ABCDE", "#99999", "#12", "#", "#-1"};
    QList<TPEResource> resources = {Blob(Ord(10), Ord(12), "ordinal twelve")};
    for (const QString& name : names) {
        resources.append(Blob(QStringLiteral("BLOB"), name, name.toUtf8()));
        resources.append(Blob(name, QStringLiteral("X"), "type " + name.toUtf8()));
    }
    const QString path = Module(QStringLiteral("names.dll"), resources);

    auto module = TCustomResourceModule::LoadFromFile(path);
    ASSERT_TRUE(module);
    EXPECT_EQ(module->Items()->Count(), resources.size());
    EXPECT_EQ(module->Find(TResourceIdent("BLOB"), Ord(34463)), nullptr);
    ASSERT_TRUE(module->Find(Ord(10), Ord(12)));
    EXPECT_EQ(ItemData(module->Find(Ord(10), Ord(12))), "ordinal twelve");
    for (int pass = 0; pass < 2; ++pass) {
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            TCustomResourceItem* named = module->Find(TResourceIdent("BLOB"), TResourceIdent(name));
            ASSERT_TRUE(named);
            EXPECT_EQ(ItemData(named), name.toUtf8());
            TCustomResourceItem* typed = module->Find(TResourceIdent(name), TResourceIdent("X"));
            ASSERT_TRUE(typed);
            EXPECT_EQ(ItemData(typed), "type " + name.toUtf8());
        }
        // And the same after a save: the names are written as names.
        module->SaveToFile(Path("names-saved.dll"));
        module = TCustomResourceModule::LoadFromFile(Path("names-saved.dll"));
        ASSERT_TRUE(module);
        EXPECT_EQ(module->Items()->Count(), resources.size());
    }
}

// The loader finds one resource per type, name and language: a repeat opens once, with a warning that
// names its entry, and saving loses nothing the module showed.
TEST_F(ModulePEFiler, RepeatedEntriesOpenOnceWithAWarning)
{
    // root 0x00 -> name table 0x18 -> language table 0x30 with 0x409 twice -> data entries 0x50, 0x60
    QByteArray directory(0x80, '\0');
    Put16(directory, 0x0E, 1);
    Put32(directory, 0x10, 10);
    Put32(directory, 0x14, 0x80000018);
    Put16(directory, 0x18 + 0x0E, 1);
    Put32(directory, 0x28, 1);
    Put32(directory, 0x2C, 0x80000030);
    Put16(directory, 0x30 + 0x0E, 2);
    for (int i = 0; i < 2; ++i) {
        Put32(directory, 0x40 + 8 * i, 0x409);
        Put32(directory, 0x44 + 8 * i, 0x50 + 0x10 * i);
        Put32(directory, 0x50 + 0x10 * i, 0x1070 + 8 * i);
        Put32(directory, 0x54 + 0x10 * i, 5);
    }
    directory.replace(0x70, 5, "first");
    directory.replace(0x78, 5, "other");
    const QString path = Path("repeated.dll");
    WriteFile(path, ImageWithDirectory(directory));

    auto collector = std::make_shared<TCollector>();
    MessageLogger()->Subscribe(collector);
    auto module = TCustomResourceModule::LoadFromFile(path);
    MessageLogger()->Unsubscribe(collector);
    ASSERT_TRUE(module);
    ASSERT_EQ(module->Items()->Count(), 1);
    EXPECT_EQ(ItemData(module->Items()->Items(0)), "first");
    EXPECT_EQ(collector->Messages,
              QStringList{"The resource directory entry at offset 0x448 repeats type 10, name 1, language 1033; "
                          "only the first one was read."});

    module->SaveToFile(Path("repeated-saved.dll"));
    auto reloaded = TCustomResourceModule::LoadFromFile(Path("repeated-saved.dll"));
    ASSERT_EQ(reloaded->Items()->Count(), 1);
    EXPECT_EQ(ItemData(reloaded->Items()->Items(0)), "first");
}

// A module cut short is said to be so once it has opened; one that does not open says only why.
TEST_F(ModulePEFiler, CutShortIsSaidOnlyOfAModuleThatOpened)
{
    // A root whose only entry leads back to the root: a loop, which no module opens with.
    QByteArray loop(0x18, '\0');
    Put16(loop, 0x0E, 1);
    Put32(loop, 0x10, 10);
    Put32(loop, 0x14, 0x80000000);
    const struct {
        const char* Name;
        QByteArray Image;
        bool Opens;
    } cases[] = {
        {"opens", ImageWithDirectory(QByteArray(16, '\0')).left(0x500), true},
        {"does not open", ImageWithDirectory(loop).left(0x500), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = Path(QString::fromLatin1(c.Name) + QStringLiteral(".dll"));
        WriteFile(path, c.Image);
        auto collector = std::make_shared<TCollector>();
        MessageLogger()->Subscribe(collector);
        std::unique_ptr<TCustomResourceModule> module;
        QString error;
        try {
            module = TCustomResourceModule::LoadFromFile(path);
        } catch (const Exception& e) {
            error = e.Message();
        }
        MessageLogger()->Unsubscribe(collector);
        EXPECT_EQ(module != nullptr, c.Opens) << error.toStdString();
        EXPECT_EQ(collector->Messages.filter(QStringLiteral("cut short")).size(), c.Opens ? 1 : 0)
            << collector->Messages.join('|').toStdString();
    }
}

// Whatever extension a PE module has, it saves under its own name, its own extension, or over another PE
// file; a name no PE writer would choose and an existing file that is no module are refused untouched.
TEST_F(ModulePEFiler, SavesUnderTheNamesItWasReadFrom)
{
    for (const char* extension : {"cpl", "ocx", "sys", "drv", "mui", "scr", "efi", "txt", ""}) {
        SCOPED_TRACE(extension);
        const QString suffix = *extension ? QStringLiteral(".") + QString::fromLatin1(extension) : QString();
        const QString path = Module("module" + suffix, {Blob(QStringLiteral("BLOB"), QStringLiteral("A"), "old")});
        auto module = TCustomResourceModule::LoadFromFile(path);
        ASSERT_TRUE(module);
        auto* item = module->Find(TResourceIdent("BLOB"), TResourceIdent("A"));
        ASSERT_TRUE(item);
        TBytesStream changed(QByteArray("new"));
        item->LoadFromStream(changed, changed.Size());

        for (const QString& target : {path, Path("copy" + suffix)}) {
            module->SaveToFile(target);
            auto reloaded = TCustomResourceModule::LoadFromFile(target);
            ASSERT_TRUE(reloaded);
            EXPECT_EQ(ItemData(reloaded->Find(TResourceIdent("BLOB"), TResourceIdent("A"))), "new");
        }
        // Over a PE file of another extension.
        const QString other = Module("other.bin", {});
        module->SaveToFile(other);
        EXPECT_TRUE(TCustomResourceModule::LoadFromFile(other)->Find(TResourceIdent("BLOB"), TResourceIdent("A")));

        WriteFile(Path("notes.doc"), "not a module");
        EXPECT_THROW(module->SaveToFile(Path("notes.doc")), Exception);
        EXPECT_EQ(ReadFile(Path("notes.doc")), "not a module");
        EXPECT_THROW(module->SaveToFile(Path("fresh.doc")), Exception);
        EXPECT_FALSE(QFile::exists(Path("fresh.doc")));
        for (const QString& name : QDir(Dir.path()).entryList(QDir::Files)) QFile::remove(Path(name));
    }
}

// A module saved unchanged holds every resource with the bytes it was read with, taken from the bytes the
// module read (no copy) and never encoded anew; a changed resource is encoded anew.
TEST_F(ModulePEFiler, UnchangedResourcesAreWrittenAsRead)
{
    TCanonicalItem::ClassInfo()->Register(0);
    const QList<TPEResource> resources = {Blob(QStringLiteral("CANON"), QStringLiteral("A"), "first"),
                                          Blob(QStringLiteral("CANON"), QStringLiteral("B"), "second"),
                                          Blob(QString(Ord(RT_RCDATA)), QString(Ord(7)), QByteArray("raw\0", 4))};
    auto module = TCustomResourceModule::LoadFromFile(Module("module.dll", resources));
    ASSERT_TRUE(module);
    const QByteArray& fileBytes = qobject_cast<TResourceModulePE*>(module.get())->Source().Bytes;
    for (TCustomResourceItem* item : *module->Items()) {
        ASSERT_TRUE(item->HasLoadedData());
        EXPECT_GE(item->LoadedData().constData(), fileBytes.constData());
        EXPECT_LE(item->LoadedData().constData() + item->LoadedData().size(), fileBytes.constData() + fileBytes.size());
    }
    module->SaveToFile(Path("copy.dll"));
    EXPECT_EQ(Sorted(TPEImage(ReadFile(Path("copy.dll"))).Resources()), Sorted(resources));

    auto* b = qobject_cast<TCanonicalItem*>(module->Find(TResourceIdent("CANON"), TResourceIdent("B")));
    ASSERT_TRUE(b);
    b->SetData("changed");
    module->SaveToFile(Path("changed.dll"));
    QList<TPEResource> expected = resources;
    expected[1].Data = "CHANGED";
    EXPECT_EQ(Sorted(TPEImage(ReadFile(Path("changed.dll"))).Resources()), Sorted(expected));
    EXPECT_EQ(qobject_cast<TCanonicalItem*>(module->Find(TResourceIdent("CANON"), TResourceIdent("A")))->Saves, 0);
    TCanonicalItem::ClassInfo()->Unregister();
}

// The file may change on disk while the module is open: a save takes the module's other parts from the file
// as it is then, not from the bytes read when it was opened.
TEST_F(ModulePEFiler, SavesFromTheFileAsItIsNow)
{
    const QString path = Module("module.dll", {Blob(QStringLiteral("BLOB"), QStringLiteral("A"), "data")});
    auto module = TCustomResourceModule::LoadFromFile(path);
    ASSERT_TRUE(module);
    const QByteArray before = ReadFile(path);
    WriteFile(path, before + QByteArray("overlay written later"));
    module->SaveToFile(Path("copy.dll"));
    EXPECT_TRUE(ReadFile(Path("copy.dll")).endsWith("overlay written later"));
    EXPECT_EQ(ItemData(TCustomResourceModule::LoadFromFile(Path("copy.dll"))->Find(TResourceIdent("BLOB"), TResourceIdent("A"))),
              "data");
}

// A module the PE layer can read but not lay out again: saving says why and leaves every file as it was.
TEST_F(ModulePEFiler, RefusedSavesLeaveTheFilesAlone)
{
    QByteArray image = ReplacePEResources(ImageWithDirectory(QByteArray(16, '\0')),
                                          {Blob(QStringLiteral("BLOB"), QStringLiteral("A"), "data")});
    Put32(image, 0x98 + 32, 0); // no section alignment
    const QString path = Path("unaligned.dll");
    WriteFile(path, image);
    auto module = TCustomResourceModule::LoadFromFile(path);
    ASSERT_TRUE(module);
    ASSERT_EQ(module->Items()->Count(), 1);
    // Changed, so that the directory must be laid out again.
    TBytesStream changed(QByteArray("changed"));
    module->Items()->Items(0)->LoadFromStream(changed, changed.Size());
    for (const QString& target : {path, Path("copy.dll")}) {
        SCOPED_TRACE(target.toStdString());
        try {
            module->SaveToFile(target);
            ADD_FAILURE() << "saved";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains("invalid section or file alignment (0x0, 0x200)")) << e.Message().toStdString();
        }
    }
    EXPECT_EQ(ReadFile(path), image);
    EXPECT_FALSE(QFile::exists(Path("copy.dll")));
    EXPECT_FALSE(QFile::exists(path + ".backup"));
    EXPECT_EQ(module->Items()->Count(), 1);
}

} // namespace ko_resource_module_pe_test
