// Scripts the program's RC writer makes, compiled back by our compiler in symbol mode (as the RC
// reader runs it): every resource comes back with its type, name, language, data and header fields.
#include "CompilerSupport.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemString.h"
#include "kinds/rcwriter/koResourceModuleRCAcceleratorWriter.h"
#include "kinds/rcwriter/koResourceModuleRCStringTableWriter.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Streams.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <map>

namespace {

// Every resource as "type name language" -> "version characteristics data".
std::map<QString, QString> Resources(TCustomResourceModule* Module)
{
    // Keys are "type name language" with the language as four hex digits, so 0x0409 gives "0409";
    // a std::map keeps them sorted, so two modules compare equal regardless of item order.
    std::map<QString, QString> map;
    for (TCustomResourceItem* item : *Module->Items()) {
        const QString type = ResourceIdentToString(item->ResourceType());
        // Hidden, internal and HWB items are left out of both sides of each comparison, so they
        // never make a round trip fail.
        if (item->Hidden() || item->Internal() || type == u"HWB") continue;
        TMemoryStream data;
        // Each item's saved bytes become the hex in the value; comparing this text compares data,
        // version and characteristics at once.
        item->SaveToStream(data);
        map[QStringLiteral("%1 %2 %3").arg(type, ResourceIdentToString(item->Name())).arg(item->Language(), 4, 16, QLatin1Char('0'))] =
            QStringLiteral("%1 %2 %3").arg(item->Version()).arg(item->Characteristics()).arg(QString::fromLatin1(data.ToByteArray().toHex()));
    }
    return map;
}

// Copies the raw UTF-16 code units in host byte order, two bytes per unit; a surrogate pair counts
// as two units and adds four bytes.
QByteArray Utf16(const QString& Text) { return QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2); }

// When NamedType is empty the ordinal Type is used; otherwise Type is ignored, which is why
// callers pass 0 with a named type.
TCustomResourceItem* AddItem(TCustomResourceModule& Module, uint16_t Type, const TResourceIdent& Name, uint16_t Language,
                             const QByteArray& Data, const TResourceIdent& NamedType = TResourceIdent())
{
    auto* item = new TResourceItemGeneric(Name);
    item->SetResourceType(NamedType.isEmpty() ? TResourceIdent::FromOrdinal(Type) : NamedType);
    item->SetLanguage(Language);
    TBytesStream stream(Data);
    // The item reads exactly Data.size() bytes, so embedded and trailing NUL bytes stay part of
    // the data.
    item->LoadFromStream(stream, Data.size());
    Module.Items()->Add(item);
    return item;
}

class CompilerRoundTrip : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The kinds and writers must be registered before any module is built, loaded or saved in
        // the test.
        koResourcesKinds_Initialize();
        koResourceModuleRes_Initialize();
        koResourceModuleRC_Initialize();
        koResourceItemString_Initialize();
        koResourceItemAccelerator_Initialize();
        koResourceModuleRCStringTableWriter_Initialize();
        koResourceModuleRCAcceleratorWriter_Initialize();
        ASSERT_TRUE(FDir.isValid());
    }
    void TearDown() override
    {
        // Finalized in the reverse order of SetUp, with the filer finalized last.
        koResourceModuleRCAcceleratorWriter_Finalize();
        koResourceModuleRCStringTableWriter_Finalize();
        koResourceItemAccelerator_Finalize();
        koResourceItemString_Finalize();
        koResourceModuleRC_Finalize();
        koResourceModuleRes_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }
    QTemporaryDir FDir;
};

TEST_F(CompilerRoundTrip, WrittenScriptsCompileBackToTheSameResources)
{
    // The same module is written twice, once through the module's own SaveToFile and once by a
    // writer with symbolic values turned off, and each script must compile back to the same
    // resources.
    for (const bool symbolic : {true, false}) {
        TResourceModule module;
        module.SymbolFile()->Files()->Add(QStringLiteral("resource.h"))->SetPrimary(true);
        // Thirteen bytes: CR LF inside and a trailing NUL, with version and characteristics set so
        // header fields are checked as well.
        TCustomResourceItem* text = AddItem(module, (RT_RCDATA), TResourceIdent::FromOrdinal(1), 0x0409, QByteArray("hello\r\nworld\0", 13));
        text->SetCharacteristics(5);
        text->SetVersion(3);
        // Ordinal 101 is bound to the identifier IDR_BOUND; the bytes include NUL and high values.
        AddItem(module, (RT_RCDATA), TResourceIdent::FromOrdinal(101), 0x0407, QByteArray("\x01\0\x02\xFE\xFF\x80", 6))
            ->LocalID()
            ->SetIdentifier(QStringLiteral("IDR_BOUND"));
        // Text with a quote, a backslash, Latin, Cyrillic and CJK characters, a surrogate pair,
        // two control characters and a closing NUL.
        AddItem(module, (256), TResourceIdent::FromOrdinal(2), 0x0412,
                Utf16(QStringLiteral("Gr") + QChar(0xFC) + QStringLiteral("\"\\e, ") + QChar(0x0416) + QChar(0x65E5) +
                      QChar(0xD83D) + QChar(0xDE00) + QChar(7) + QChar(8) + QChar(0)));
        // 150 characters, 300 bytes of data.
        AddItem(module, (256), TResourceIdent::FromOrdinal(3), 0x0409, Utf16(QString(150, QLatin1Char('u'))));
        // 301 bytes, an odd length, with first and last bytes set apart from the rest so both ends
        // are checked.
        QByteArray odd(301, 'b');
        odd[0] = 1;
        odd[300] = '\xCC';
        AddItem(module, (300), TResourceIdent("ODDBIN"), 0x040C, odd);
        // 450 filler bytes, then CR LF, a tab, quotes, a backslash, a lone CR, a lone LF and three
        // NUL bytes, under a named type.
        AddItem(module, 0, TResourceIdent("MYDATA"), 0x0409,
                QByteArray(450, 'x') + "\r\ntab\there \"quoted\" back\\slash\rlone\nend" + QByteArray(3, '\0'),
                TResourceIdent("MYTYPE"));
        // Same type and name for every entry, so only the language keeps the eight items apart,
        // including the neutral 0x0000.
        for (uint16_t language : {0x0804, 0x0C0C, 0x007F, 0x0400, 0x0000, 0x0411, 0x03FF, 0x045B})
            AddItem(module, (257), TResourceIdent::FromOrdinal(1), language, QByteArray("lang"));
        // Raw data of standard types, and of types with statements of their own.
        AddItem(module, (RT_GROUP_ICON), TResourceIdent("MAINICON"), 0x0409,
                QByteArray("\0\0\1\0\1\0\x10\x10\x10\0\1\0\4\0\x28\0\0\0\5\0", 20));
        AddItem(module, (RT_ICON), TResourceIdent::FromOrdinal(5), 0x0409, QByteArray("\x28\0\0\0icon", 8));
        AddItem(module, (RT_CURSOR), TResourceIdent::FromOrdinal(6), 0x0409, QByteArray("\1\0\2\0cursor", 10));
        AddItem(module, (RT_MENU), TResourceIdent::FromOrdinal(3), 0x0409, QByteArray("\0\0\0\0\x90\0", 6));
        AddItem(module, (RT_BITMAP), TResourceIdent::FromOrdinal(7), 0x0409, QByteArray("\x28\0\0\0bits", 8));
        // The last data byte is the type number, so each of these items has its own data.
        for (uint16_t type : {RT_FONT, RT_MESSAGETABLE, RT_ANICURSOR, RT_ANIICON, RT_HTML, RT_MANIFEST, RT_FONTDIR})
            AddItem(module, (type), TResourceIdent::FromOrdinal(2), 0x0409, QByteArray("raw\x01\x02", 5) + QByteArray(1, char(type)));
        // Names that look like a keyword, a number, text with a space and a quote, a digit-led
        // word and a symbol name.
        for (const QString& name : QStringList{QStringLiteral("BEGIN"), QStringLiteral("123"), QStringLiteral("A B\"C"),
                                               QStringLiteral("1ABC"), QStringLiteral("IDOK")})
            AddItem(module, (259), TResourceIdent(name), 0x0409, name.toUtf8());
        // Named types spelled like a statement keyword and with a space in them.
        AddItem(module, 0, TResourceIdent::FromOrdinal(1), 0x0409, QByteArray("keyword type"), TResourceIdent("ICON"));
        AddItem(module, 0, TResourceIdent("VERSION"), 0x0409, QByteArray("spaced type"), TResourceIdent("MY TYPE"));
        // These two items carry file names; the comparison still checks their bytes.
        AddItem(module, (RT_MANIFEST), TResourceIdent::FromOrdinal(1), 0x0409, QByteArray("<assembly manifestVersion=\"1.0\"/>\r\n"))
            ->SetFilename(QStringLiteral("app.manifest"));
        AddItem(module, 0, TResourceIdent("EXTFILE"), 0x0407, QByteArray("external\0\1", 10), TResourceIdent("MYFILE"))
            ->SetFilename(QStringLiteral("sub/ext.bin"));
        // Taken before saving, so the expected side is the module as built.
        const std::map<QString, QString> expected = Resources(&module);

        const QString script = FDir.filePath(symbolic ? "symbolic.rc" : "numeric.rc");
        if (symbolic) {
            module.SaveToFile(script);
        } else {
            TResourceModuleWriterRC writer;
            writer.SetSymbolicValues(false);
            writer.SaveToFile(&module, script, QString());
        }
        TTestCompilerHost host;
        const QString res = FDir.filePath("compiled.res");
        // The script text is added to the failure message so a bad script can be read directly.
        ASSERT_EQ(CompileWithOurs(host, script, res, {"/v", "/s", "/r", "/dSPECSTRINGS_H", "/l0x0000"}), 0)
            << host.Lines.join('\n').toStdString() << "\n" << ReadAll(script).toStdString();
        std::unique_ptr<TCustomResourceModule> compiled = TCustomResourceModule::LoadFromFile(res);
        ASSERT_NE(compiled, nullptr);
        const std::map<QString, QString> actual = Resources(compiled.get());
        // Every visible resource must match in key, version, characteristics and data; one extra
        // or missing item fails.
        EXPECT_EQ(actual, expected);
        // The TEXTINCLUDE items of the script reach the RES in symbol mode.
        EXPECT_NE(compiled->Find(TResourceIdent("TEXTINCLUDE"), TResourceIdent::FromOrdinal(1), 0), nullptr);
    }
}

} // namespace

namespace {

// Sixteen length-prefixed UTF-16 strings per block; QStringList::value gives an empty string past
// the list's end, so short lists fill the rest with zero lengths.
QByteArray StringBlock(const QStringList& Strings)
{
    rc::TDataBuilder data;
    for (int i = 0; i < 16; ++i) {
        const QString text = Strings.value(i);
        data.Word(static_cast<uint16_t>(text.size()));
        data.Utf16(text);
    }
    return data.Data();
}

QByteArray Accelerators(const std::vector<std::array<uint16_t, 3>>& Entries)
{
    rc::TDataBuilder data;
    for (size_t i = 0; i < Entries.size(); ++i) {
        // The 0x80 flag is set only on the last entry; with one entry that entry gets it.
        data.Word(static_cast<uint16_t>(Entries[i][0] | (i + 1 == Entries.size() ? 0x80 : 0)));
        data.Word(Entries[i][1]);
        data.Word(Entries[i][2]);
        data.Word(0);
    }
    return data.Data();
}

} // namespace

// String tables and accelerators are written by their own kinds' writers: every character and key
// they can hold comes back.
TEST_F(CompilerRoundTrip, StringTablesAndAcceleratorsCompileBack)
{
    // Builds a record with ordinal type and name and fixed memory flags.
    auto resource = [](uint16_t Type, uint16_t Name, uint16_t Language, const QByteArray& Data) {
        rc::TResource r;
        r.Type = rc::TNameOrdinal::FromOrdinal(Type);
        r.Name = rc::TNameOrdinal::FromOrdinal(Name);
        r.Language = Language;
        r.MemoryFlags = 0x1030;
        r.Data = Data;
        return r;
    };
    // Control characters, quotes, backslash, non-ASCII, 0x7F, 0x80, a caret and a percent sign.
    const QString specials = QStringLiteral("tab\t nl\n cr\r bell") + QChar(7) + QStringLiteral(" bs") + QChar(8) +
                             QStringLiteral(" \"q\" back\\ ") + QChar(0xE9) + QChar(0x0416) + QChar(0x65E5) + QChar(0x7F) +
                             QChar(0x80) + QStringLiteral(" ^C %d");
    // Block 1 covers string IDs 0 to 15 and leaves ID 0 empty; block 4096 is the last block, IDs
    // 65520 to 65535.
    const std::vector<rc::TResource> resources = {
        resource(6, 1, 0x0409, StringBlock({QString(), QStringLiteral("one"), specials, QString(300, QLatin1Char('s'))})),
        resource(6, 4096, 0x0407, StringBlock({QStringLiteral("last block")})),
        resource(9, 1, 0x0409,
                 Accelerators({{0, 'a', 1}, {1, 'A', 2}, {0x1D, 0x70, 3}, {0, 3, 4}, {0, '^', 5}, {0, '"', 6},
                               {0, '\\', 7}, {0x10, 'z', 8}, {1, '0', 9}, {0x03, 0x2E, 0xFFFF}, {0, 0xE9, 10}})),
    };
    const QString source = FDir.filePath("source.res");
    // The expected map comes from loading this RES, so both sides are read by the same module
    // loader.
    ASSERT_TRUE(WriteAll(source, rc::ResFileData(resources)));
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(source);
    ASSERT_NE(module, nullptr);
    const std::map<QString, QString> expected = Resources(module.get());
    // One string table per block and one accelerator table.
    ASSERT_EQ(expected.size(), 3u);
    const QString script = FDir.filePath("kinds.rc");
    module->SaveToFile(script);

    TTestCompilerHost host;
    const QString res = FDir.filePath("kinds.res");
    // Only /s and the neutral default language are passed.
    ASSERT_EQ(CompileWithOurs(host, script, res, {"/s", "/l0x0000"}), 0)
        << host.Lines.join('\n').toStdString() << "\n" << ReadAll(script).toStdString();
    std::unique_ptr<TCustomResourceModule> compiled = TCustomResourceModule::LoadFromFile(res);
    ASSERT_NE(compiled, nullptr);
    EXPECT_EQ(Resources(compiled.get()), expected) << ReadAll(script).toStdString();
}
