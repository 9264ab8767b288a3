// A module's string blocks are checked at the open and merged into their table's strings when the table is
// first looked into: a table never looked into saves its blocks' bytes as read, Find finds its texts, and
// a block that does not hold its sixteen entries is still refused at the open.
#include <gtest/gtest.h>

#include "../platform/ByteBuilder.h"
#include "ScriptUnits.h"
#include "kinds/koResourceItemString.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <map>

namespace StringTableFirstUseTest {

// Sixteen entries, Texts at their indices (the others empty), then Tail.
QByteArray Block(const std::map<int, QString>& Texts, const QByteArray& Tail = {})
{
    QByteArray d;
    for (int i = 0; i < 16; ++i) {
        const QString text = Texts.count(i) ? Texts.at(i) : QString();
        Add16(d, uint16_t(text.size()));
        for (const QChar c : text) Add16(d, c.unicode());
    }
    return d + Tail;
}

void AddEntry(QByteArray& Res, uint16_t Name, uint16_t Language, const QByteArray& Data)
{
    Add32(Res, uint32_t(Data.size()));
    Add32(Res, 32);
    for (const uint16_t v : {0xFFFF, 6, 0xFFFF, int(Name)}) Add16(Res, v);
    Add32(Res, 0);
    Add16(Res, 0x1030);
    Add16(Res, Language);
    Add32(Res, 0);
    Add32(Res, 0);
    Res += Data;
    while (Res.size() % 4) Res += '\0';
}

QByteArray FileBytes(const QString& File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The string resources of a RES file as its bytes hold them (every entry named by ordinals): (block,
// language) to data.
std::map<std::pair<int, int>, QByteArray> StringResources(const QByteArray& Res)
{
    std::map<std::pair<int, int>, QByteArray> found;
    const auto u16 = [&](qsizetype at) { return int(uint8_t(Res[at])) | int(uint8_t(Res[at + 1])) << 8; };
    const auto u32 = [&](qsizetype at) { return qsizetype(u16(at)) | qsizetype(u16(at + 2)) << 16; };
    for (qsizetype at = 0; at + 32 <= Res.size();) {
        const qsizetype size = u32(at), header = u32(at + 4);
        if (u16(at + 8) == 0xFFFF && u16(at + 10) == 6 && u16(at + 12) == 0xFFFF)
            found[{u16(at + 14), u16(at + 22)}] = Res.mid(at + header, size);
        at = (at + header + size + 3) / 4 * 4;
    }
    return found;
}

class StringTableFirstUse : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeScriptUnits();
        ASSERT_TRUE(Dir.isValid());
        One = Block({{5, QStringLiteral("five")}}, QByteArray("tail", 4));
        Empty = Block({});
        Three = Block({{8, QStringLiteral("forty")}});
        German = Block({{1, QStringLiteral("eins")}});
        // A length that runs past the block's end.
        Cut = Block({{2, QStringLiteral("cut off")}}).left(12);
        QByteArray res(32, '\0');
        res[4] = 32;
        res[8] = res[9] = res[12] = res[13] = char(0xFF);
        AddEntry(res, 1, 0x409, One);
        AddEntry(res, 2, 0x409, Empty);
        AddEntry(res, 3, 0x409, Three);
        AddEntry(res, 1, 0x407, German);
        AddEntry(res, 4, 0x409, Cut);
        Source = Path(QStringLiteral("module.res"));
        QFile file(Source);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(res);
        file.close();
        Module = TCustomResourceModule::LoadFromFile(Source);
        ASSERT_TRUE(Module);
    }
    void TearDown() override
    {
        Module.reset();
        FinalizeScriptUnits();
    }
    QString Path(const QString& Name) const { return QDir(Dir.path()).filePath(Name); }
    TStringListResourceItem* Table(uint16_t Language) const
    {
        return qobject_cast<TStringListResourceItem*>(Module->Find(TResourceIdent::FromOrdinal(6), TResourceIdent(), Language));
    }
    // The texts Find reaches, by walking the module as search does.
    QStringList Found() const
    {
        QStringList texts;
        Module->EnumerateItems(nullptr, [&](TCustomResourceItem*, QObject* Element, void*, bool&) {
            if (auto* text = dynamic_cast<IResourceTextItem*>(Element)) texts << text->GetText();
        });
        return texts;
    }

    QTemporaryDir Dir;
    QString Source;
    QByteArray One, Empty, Three, German, Cut;
    std::unique_ptr<TCustomResourceModule> Module;
};

} // namespace StringTableFirstUseTest

using namespace StringTableFirstUseTest;

// Saved with a resource added (so the file is written anew), each block with text is written with its bytes
// as read, its tail after the sixteenth entry included; the block of empty entries is not written. Find
// reaches the texts of tables nobody looked into; the cut block is raw data.
TEST_F(StringTableFirstUse, TablesNeverLookedIntoSaveTheirBlocksAsReadAndAreFound)
{
    ASSERT_NE(Table(0x409), nullptr);
    ASSERT_NE(Table(0x407), nullptr);
    TCustomResourceItem* cut = Module->Find(TResourceIdent::FromOrdinal(6), TResourceIdent::FromOrdinal(4), 0x409);
    ASSERT_NE(cut, nullptr);
    EXPECT_EQ(qobject_cast<TStringListBlockResourceItem*>(cut), nullptr);
    EXPECT_EQ(cut->DataBytes(), Cut);

    auto* added = new TResourceItemGeneric(TResourceIdent::FromOrdinal(7));
    added->SetResourceType(TResourceIdent::FromOrdinal(RT_RCDATA));
    Module->Items()->Add(added);
    const QString saved = Path(QStringLiteral("saved.res"));
    Module->SaveToFile(saved);
    const std::map<std::pair<int, int>, QByteArray> expected = {
        {{1, 0x409}, One}, {{3, 0x409}, Three}, {{1, 0x407}, German}, {{4, 0x409}, Cut}};
    EXPECT_EQ(StringResources(FileBytes(saved)), expected);
    auto again = TCustomResourceModule::LoadFromFile(saved);
    ASSERT_TRUE(again);
    auto* readBack = qobject_cast<TStringListResourceItem*>(
        again->Find(TResourceIdent::FromOrdinal(6), TResourceIdent(), 0x409));
    ASSERT_NE(readBack, nullptr);
    EXPECT_EQ(readBack->Strings()->ValueByID(40), QStringLiteral("forty"));

    const QStringList found = Found();
    for (const char* text : {"five", "forty", "eins"}) EXPECT_TRUE(found.contains(QLatin1String(text))) << text;
    EXPECT_FALSE(found.contains(QLatin1String("cut off")));
    EXPECT_EQ(Table(0x409)->Strings()->Count(), 2);
    EXPECT_FALSE(Table(0x409)->Modified());
}

// An edit is made on the strings the blocks hold: the edited block is written anew, the others as read.
TEST_F(StringTableFirstUse, AnEditWritesTheTableFromItsStrings)
{
    TStringListResourceItem* table = Table(0x409);
    ASSERT_NE(table, nullptr);
    table->Strings()->Items(table->Strings()->IndexOfID(40))->SetValue(QStringLiteral("forty-one"));
    EXPECT_TRUE(table->Modified());
    const QString saved = Path(QStringLiteral("edited.res"));
    Module->SaveToFile(saved);
    auto again = TCustomResourceModule::LoadFromFile(saved);
    ASSERT_TRUE(again);
    auto* readBack = qobject_cast<TStringListResourceItem*>(
        again->Find(TResourceIdent::FromOrdinal(6), TResourceIdent(), 0x409));
    ASSERT_NE(readBack, nullptr);
    EXPECT_EQ(readBack->Strings()->ValueByID(40), QStringLiteral("forty-one"));
    EXPECT_EQ(readBack->Strings()->ValueByID(5), QStringLiteral("five"));
    EXPECT_EQ(readBack->Strings()->Count(), 2);
    auto* german = qobject_cast<TStringListResourceItem*>(again->Find(TResourceIdent::FromOrdinal(6), TResourceIdent(), 0x407));
    ASSERT_NE(german, nullptr);
    EXPECT_EQ(german->Strings()->ValueByID(1), QStringLiteral("eins"));
}

// A change that starts while the strings still wait in the blocks notes the table as read from the blocks'
// bytes: typed back to the text read, the table is unmarked again; a table nobody looked into is written as
// read by a save (which starts a change of it to make its blocks) and stays unmarked.
TEST_F(StringTableFirstUse, AChangeStartedBeforeTheStringsAreMadeComesBackToTheTableAsRead)
{
    TStringListResourceItem* table = Table(0x409);
    ASSERT_NE(table, nullptr);
    table->BeginUpdate();
    TResourceStringsString* forty = table->Strings()->Items(table->Strings()->IndexOfID(40));
    ASSERT_NE(forty, nullptr);
    forty->SetValue(QStringLiteral("forty-one"));
    table->EndUpdate();
    EXPECT_TRUE(table->Modified());
    forty->SetValue(QStringLiteral("forty"));
    EXPECT_FALSE(table->Modified());

    TStringListResourceItem* german = Table(0x407);
    ASSERT_NE(german, nullptr);
    auto* added = new TResourceItemGeneric(TResourceIdent::FromOrdinal(7));
    added->SetResourceType(TResourceIdent::FromOrdinal(RT_RCDATA));
    Module->Items()->Add(added);
    const QString saved = Path(QStringLiteral("saved.res"));
    Module->SaveToFile(saved);
    EXPECT_EQ(StringResources(FileBytes(saved)).at({1, 0x407}), German);
    EXPECT_FALSE(german->Modified());
}
