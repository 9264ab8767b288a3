/*
 * Builds DESIGNINFO resource bytes by hand, loads them into a TDesignInfoResourceItem held by a
 * module, and checks the decoded entries, the errors for bad layouts and the script the registered
 * RC writer produces. AddWide, TagBytes and DesignInfo lay out the binary form. The fixture's Load
 * feeds that form to the item, LoadError turns a thrown Exception into its message, and Write
 * renders the item through the writer class found for it. The last test checks that the same block
 * sits inside the design section of a whole-module script.
 */
#include "kinds/koResourceItemDesignInfo.h"
#include "kinds/rcwriter/koResourceModuleRCDesignInfoWriter.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResources.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/ByteBuilder.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

#include <gtest/gtest.h>

#include <vector>

namespace design_info_test {

// Appends each 16-bit code unit and then a 16-bit zero, so an empty string adds only the 2-byte
// terminator.
void AddWide(QByteArray& d, const QString& s)
{
    for (QChar c : s) Add16(d, c.unicode());
    Add16(d, 0);
}

struct TTag {
    uint32_t Id;
    uint32_t Value = 0;
    uint32_t Reserved = 0;
    // Mockup fields.
    uint32_t Enabled = 0, Opacity = 0, Left = 0, Top = 0;
    QString Filename = {};
};

// A plain tag is three 32-bit words, 12 bytes. A mockup tag is the Id, four 32-bit words and the
// wide Filename with its terminator, which makes 4 + 16 + 2 = 22 bytes when the name is empty.
QByteArray TagBytes(const TTag& t)
{
    QByteArray d;
    Add32(d, t.Id);
    if (t.Id == DesignInfoMockupTag) {
        Add32(d, t.Enabled);
        Add32(d, t.Opacity);
        Add32(d, t.Left);
        Add32(d, t.Top);
        AddWide(d, t.Filename);
    } else {
        Add32(d, t.Value);
        Add32(d, t.Reserved);
    }
    return d;
}

struct TEntry {
    uint16_t Type; // ordinal type
    QString Name;  // a name, or empty for the ordinal NameID
    uint16_t NameID = 0;
    uint32_t Language = 0;
    std::vector<TTag> Tags;
    // When 0 or more, this is written as the list size in place of the real length; the bytes
    // written and the next entry's offset still follow the real list.
    int TagsSize = -1; // the real size unless set
};

// Entry headers first, then the tag lists in entry order.
QByteArray DesignInfo(const std::vector<TEntry>& entries)
{
    std::vector<QByteArray> headers, lists;
    // Starts at 4 for the entry count, and each entry adds its type and name plus 12 bytes for
    // language, offset and size. One ordinal entry gives 4 + 8 + 12 = 24, so its list starts at
    // byte 24.
    int headerBytes = 4;
    for (const TEntry& e : entries) {
        QByteArray h;
        // The type is always written as an ordinal (0xFFFF, then the number). The name is an
        // ordinal pair when Name is empty and a terminated wide string otherwise.
        Add16(h, 0xFFFF);
        Add16(h, e.Type);
        if (e.Name.isEmpty()) {
            Add16(h, 0xFFFF);
            Add16(h, e.NameID);
        } else {
            AddWide(h, e.Name);
        }
        headerBytes += int(h.size()) + 12;
        headers.push_back(h);
        QByteArray list;
        for (const TTag& t : e.Tags) list += TagBytes(t);
        lists.push_back(list);
    }
    QByteArray d;
    Add32(d, uint32_t(entries.size()));
    int offset = headerBytes;
    for (size_t i = 0; i < entries.size(); ++i) {
        d += headers[i];
        Add32(d, entries[i].Language);
        Add32(d, uint32_t(offset));
        Add32(d, uint32_t(entries[i].TagsSize >= 0 ? entries[i].TagsSize : lists[i].size()));
        offset += int(lists[i].size());
    }
    for (const QByteArray& list : lists) d += list;
    return d;
}

class DesignInfoResources : public ::testing::Test {
protected:
    // Registers the kinds and the RC design-info writer, then adds the one item, named GUIDELINES,
    // that every test loads into and writes.
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemDesignInfo_Initialize();
        koResourceModuleRC_Initialize();
        koResourceModuleRCDesignInfoWriter_Initialize();
        Module.SetDeferDefaultSymbols(true);
        Item = new TDesignInfoResourceItem(TResourceIdent(QStringLiteral("GUIDELINES")));
        Module.Items()->Add(Item);
    }
    void TearDown() override
    {
        Module.Items()->Clear();
        koResourceModuleRCDesignInfoWriter_Finalize();
        koResourceModuleRC_Finalize();
        koResourceItemDesignInfo_Finalize();
        koResourcesKinds_Finalize();
    }
    void Load(const QByteArray& bytes)
    {
        // The bytes are copied into an array of exactly their length, and a stream over that array
        // is read.
        const QByteArray exact(bytes.constData(), bytes.size());
        TBytesStream data(exact);
        Item->LoadFromStream(data, data.Size());
    }
    // Returns the message of an Exception thrown by Load, or an empty string when the bytes load.
    QString LoadError(const QByteArray& bytes)
    {
        try {
            Load(bytes);
        } catch (const Exception& e) {
            return e.Message();
        }
        return {};
    }
    TCustomResourceItem* AddDialog(uint16_t name, uint16_t language = 0)
    {
        auto* dialog = new TResourceItemGeneric(TResourceIdent::FromOrdinal(name));
        dialog->SetResourceTypeInteger(RT_DIALOG);
        dialog->SetLanguage(language);
        Module.Items()->Add(dialog);
        return dialog;
    }
    // Expects the writer registered for the item to be the design-info writer, and returns its
    // output, encoded with code page 1252, read back as Latin-1.
    QString Write()
    {
        TBytesStream out;
        TRCAnsiEncoder encoder(out, 1252);
        TRCItemWriterClass writer = RCItemWriterDatabase()->Find(Item);
        EXPECT_EQ(writer, TRCItemDesignInfoWriter::ClassInfo());
        writer->Create(QString())->SaveToStream(encoder, Item, false);
        return QString::fromLatin1(out.Bytes());
    }
    TResourceModule Module;
    TDesignInfoResourceItem* Item = nullptr;
};

TEST_F(DesignInfoResources, KindAndRegistration)
{
    const TResourceIdent type(QStringLiteral("DESIGNINFO"));
    EXPECT_EQ(ResourceItemDatabase()->Find(type, TResourceIdent::FromOrdinal(1), nullptr),
              TDesignInfoResourceItem::ClassInfo());
    EXPECT_TRUE(Item->Hidden());
    EXPECT_TRUE(Item->Design());
    EXPECT_FALSE(Item->Internal());
    EXPECT_EQ(TDesignInfoResourceItem::ClassInfo()->ResourceTypeName(),
              QStringLiteral("Visual Studio dialog designer rules and margins"));
}

TEST_F(DesignInfoResources, DecodesEntriesAndWritesTheStatement)
{
    AddDialog(100);
    AddDialog(101)->SetLanguage(0x0409);
    TTag mockup{DesignInfoMockupTag};
    mockup.Enabled = 1;
    mockup.Opacity = 50;
    mockup.Left = 3;
    mockup.Top = 4;
    mockup.Filename = QStringLiteral("C:\\m\"ock.png");
    TTag disabled{DesignInfoMockupTag};
    // Entry 100 holds the four margin tags, an enabled mockup, a disabled mockup and the unknown
    // tag 0x999. Entry 101 has no tags and carries the language its dialog was given.
    const QByteArray bytes = DesignInfo({
        {RT_DIALOG, {}, 100, 0, {{0x45, 7}, {0x47, 179}, {0x405, 7}, {0x407, 88}, mockup, disabled, {0x999, 5}}},
        // The module no longer holds this dialog.
        {RT_DIALOG, {}, 102, 0, {{0x45, 1}}},
        {RT_DIALOG, {}, 101, 0x0409, {}},
    });
    Load(bytes);
    ASSERT_EQ(Item->Entries()->Count(), 3);
    TDesignInfoItem* first = Item->Entries()->Items(0);
    EXPECT_EQ(first->ResourceType(), TResourceIdent::FromOrdinal(RT_DIALOG));
    EXPECT_EQ(first->Name(), TResourceIdent::FromOrdinal(100));
    ASSERT_EQ(first->Tags()->Count(), 7);
    EXPECT_EQ(first->Tags()->Items(0)->Name(), QStringLiteral("LEFTMARGIN"));
    auto* mock = qobject_cast<TDesignInfoItemMockupTag*>(first->Tags()->Items(4));
    ASSERT_NE(mock, nullptr);
    EXPECT_EQ(mock->Filename(), mockup.Filename);
    EXPECT_EQ(mock->Opacity(), 50u);
    EXPECT_EQ(first->Tags()->Items(6)->Name(), QString());
    EXPECT_EQ(Item->Entries()->Items(2)->Language(), 0x0409u);
    // The raw bytes are kept as they were.
    EXPECT_EQ(Item->Data()->ToByteArray(), bytes);

    // Entry 102 and the disabled mockup are not written, and the unknown tag is written with its
    // empty name as ", 5". In the filename, the backslash and the quote are each doubled.
    const QString expected = QStringLiteral(
        "#ifdef APSTUDIO_INVOKED\r\n"
        "GUIDELINES DESIGNINFO\r\n"
        "BEGIN\r\n"
        "  100, DIALOG\r\n"
        "  BEGIN\r\n"
        "    LEFTMARGIN, 7\r\n"
        "    RIGHTMARGIN, 179\r\n"
        "    TOPMARGIN, 7\r\n"
        "    BOTTOMMARGIN, 88\r\n"
        "    MOCKUP, 1, 50, 3, 4, \"C:\\\\m\"\"ock.png\"\r\n"
        "    , 5\r\n"
        "  END\r\n"
        "\r\n"
        "  101, DIALOG\r\n"
        "  BEGIN\r\n"
        "  END\r\n"
        "END\r\n"
        "#endif    // APSTUDIO_INVOKED\r\n"
        "\r\n");
    EXPECT_EQ(Write().toStdString(), expected.toStdString());
}

TEST_F(DesignInfoResources, CountZeroWritesAnEmptyBlock)
{
    // A count of 0 still writes the guarded block, with nothing between BEGIN and END.
    Load(DesignInfo({}));
    EXPECT_EQ(Item->Entries()->Count(), 0);
    EXPECT_EQ(Write(), QStringLiteral("#ifdef APSTUDIO_INVOKED\r\nGUIDELINES DESIGNINFO\r\nBEGIN\r\nEND\r\n"
                                      "#endif    // APSTUDIO_INVOKED\r\n\r\n"));
}

TEST_F(DesignInfoResources, BadTagListsAreRefused)
{
    const QString premature = QStringLiteral("Premature end of data");
    const QString malformed = QStringLiteral("Malformed resource item");
    // Every case loads into the same item. With one ordinal entry the list starts at byte 24 and a
    // plain tag is 12 bytes. A claimed size of 6 cuts the record (malformed), a size of 24 runs to
    // byte 48, past the 36 bytes given (premature), and a size of 0 loads no tags. A Reserved of 1
    // is malformed. A count of 2 with no entries, a 3-byte count, and a mockup cut before its
    // 2-byte terminator all end the data early.
    struct {
        const char* name;
        QByteArray bytes;
        QString error;
        int tags; // of the only entry, when it loads
    } cases[] = {
        {"tags size 0", DesignInfo({{RT_DIALOG, {}, 1, 0, {{0x45, 7}}, 0}}), {}, 0},
        {"last record past the size", DesignInfo({{RT_DIALOG, {}, 1, 0, {{0x45, 7}}, 6}}), malformed, 0},
        {"second DWORD not 0", DesignInfo({{RT_DIALOG, {}, 1, 0, {{0x45, 7, 1}}}}), malformed, 0},
        {"count cut short", QByteArray(3, '\0'), premature, 0},
        {"count past the entries", QByteArray("\x02\0\0\0", 4), premature, 0},
        {"tag list past the data", DesignInfo({{RT_DIALOG, {}, 1, 0, {{0x45, 7}}, 24}}), premature, 0},
        {"mockup name without its end",
         DesignInfo({{RT_DIALOG, {}, 1, 0, {TTag{DesignInfoMockupTag}}}}).chopped(2), premature, 0},
        {"named entry", DesignInfo({{RT_DIALOG, QStringLiteral("ABOUT"), 0, 0, {{0x41, 3}}}}), {}, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LoadError(c.bytes), c.error) << c.name;
        // Only loads that succeed are checked further. Each one replaces the entries, so there is
        // exactly one entry after every success.
        if (c.error.isEmpty()) {
            ASSERT_EQ(Item->Entries()->Count(), 1) << c.name;
            EXPECT_EQ(Item->Entries()->Items(0)->Tags()->Count(), c.tags) << c.name;
        }
    }
    // Tags size 0 rather than one whole record: only the whole list is ever read.
    Load(DesignInfo({{RT_DIALOG, QStringLiteral("ABOUT"), 0, 0, {{0x41, 3}}}}));
    EXPECT_EQ(Item->Entries()->Items(0)->DisplayName(), QStringLiteral("ABOUT: ") + ResourceTypeToFriendlyName(TResourceIdent::FromOrdinal(RT_DIALOG)));
}

TEST_F(DesignInfoResources, WholeScriptNestsTheStatementInTheDesignSection)
{
    AddDialog(100);
    Load(DesignInfo({{RT_DIALOG, {}, 100, 0, {{0x45, 7}}}}));
    TBytesStream out;
    TResourceModuleWriterRC writer;
    writer.SaveToStream(&Module, out, QString(), QString());
    const QString script = QString::fromLatin1(out.Bytes());
    // The item's own guard must start after the first guard in the script and end before that
    // outer guard's #endif, so that the block nests inside the design section.
    const qsizetype section = script.indexOf(QStringLiteral("#ifdef APSTUDIO_INVOKED\r\n"));
    const qsizetype own = script.indexOf(QStringLiteral("#ifdef APSTUDIO_INVOKED\r\nGUIDELINES DESIGNINFO"));
    ASSERT_GE(section, 0) << script.toStdString();
    ASSERT_GT(own, section) << script.toStdString();
    const qsizetype ownEnd = script.indexOf(QStringLiteral("#endif    // APSTUDIO_INVOKED"), own);
    const qsizetype sectionEnd = script.indexOf(QStringLiteral("#endif    // APSTUDIO_INVOKED"), ownEnd + 1);
    EXPECT_GT(sectionEnd, ownEnd) << script.toStdString();
    EXPECT_TRUE(script.contains(QStringLiteral("  100, DIALOG\r\n  BEGIN\r\n    LEFTMARGIN, 7\r\n  END\r\n")));
}

} // namespace design_info_test
