// The format map's ordering rule, the compatible lists it builds, the read and write paths of one
// clipboard format and of a data format, and the diagnostic names.
#include "DragDropTesting.h"

#include <gtest/gtest.h>

namespace drag_drop_test {

// These data formats matter to the map only through their class and its ancestry. TDataB descends
// from TDataA, and TDataOther is unrelated to both.
class TDataA : public TCustomDataFormat {
    DATA_FORMAT_CLASS(TDataA, TCustomDataFormat)
public:
    using TCustomDataFormat::TCustomDataFormat;
    void Clear() override {}
    bool HasData() override { return false; }
};

class TDataB : public TDataA {
    DATA_FORMAT_CLASS(TDataB, TDataA)
public:
    using TDataA::TDataA;
};

class TDataOther : public TCustomDataFormat {
    DATA_FORMAT_CLASS(TDataOther, TCustomDataFormat)
public:
    using TCustomDataFormat::TCustomDataFormat;
    void Clear() override {}
    bool HasData() override { return false; }
};

// Clipboard formats whose class is all that matters to the map.
#define TEST_CLIP(Name, Base)                                                                       \
    class Name : public Base {                                                                      \
        CLIPBOARD_FORMAT_CLASS(Name, Base)                                                          \
    public:                                                                                         \
        void Clear() override {}                                                                    \
    };
// TEST_CLIP gives five unrelated formats, plus C1Child descending from C1 for the ancestry cases.
TEST_CLIP(C1, TClipboardFormat)
TEST_CLIP(C2, TClipboardFormat)
TEST_CLIP(C3, TClipboardFormat)
TEST_CLIP(C4, TClipboardFormat)
TEST_CLIP(C5, TClipboardFormat)
TEST_CLIP(C1Child, C1)

class CWriteOnly : public TClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(CWriteOnly, TClipboardFormat)
public:
    // Declaring only the write direction keeps this class out of target lists while source lists
    // still hold it.
    static TDataDirections DataDirection() { return {ddWrite}; }
    void Clear() override {}
};

const TConversionCapabilities Both{ccWriteToDataFormat, ccReadFromDataFormat};
const TConversionCapabilities WriteTo{ccWriteToDataFormat};
const TConversionCapabilities ReadFrom{ccReadFromDataFormat};

// One registration call, replayed in order by OrderingRule.
struct TReg {
    TDataFormatClass Data;
    TClipboardFormatClass Clip;
    int32_t Priority;
    TConversionCapabilities Conversions;
};

// Renders the map in its own order as "data:clipboard:priority", so a whole map is compared with
// one EXPECT_EQ.
QStringList MapText()
{
    QStringList result;
    TDataFormatMap* map = TDataFormatMap::Instance();
    for (int i = 0; i < map->Count(); ++i) {
        const TFormatMapEntry& e = map->Entries(i);
        result << QStringLiteral("%1:%2:%3")
                      .arg(e.DataFormatClass->ClassName(), e.ClipboardFormatClass->ClassName())
                      .arg(e.Priority);
    }
    return result;
}

TEST(FormatMap, OrderingRule)
{
    // Each case's name states the rule it checks. The expected lists show entries of one data
    // class ordered by ascending priority, with the latest registration first among equal
    // priorities. A priority given with write-to alone is stored as 0.
    const struct {
        const char* Name;
        std::vector<TReg> Registrations;
        QStringList Map;
    } cases[] = {
        {"the text format's five: among equal priorities the latest first",
         {{TDataA::ClassInfo(), C1::ClassInfo(), 0, Both},
          {TDataA::ClassInfo(), C2::ClassInfo(), 0, Both},
          {TDataA::ClassInfo(), C3::ClassInfo(), -1, Both},
          {TDataA::ClassInfo(), C4::ClassInfo(), 0, Both},
          {TDataA::ClassInfo(), C5::ClassInfo(), 0, Both}},
         {"TDataA:C3:-1", "TDataA:C5:0", "TDataA:C4:0", "TDataA:C2:0", "TDataA:C1:0"}},
        {"the first entry of the map takes part",
         {{TDataA::ClassInfo(), C1::ClassInfo(), 0, Both}, {TDataA::ClassInfo(), C2::ClassInfo(), 0, Both}},
         {"TDataA:C2:0", "TDataA:C1:0"}},
        {"a registration again moves the pair to the end of its run, once",
         {{TDataA::ClassInfo(), C1::ClassInfo(), 0, Both},
          {TDataA::ClassInfo(), C2::ClassInfo(), 0, Both},
          {TDataA::ClassInfo(), C1::ClassInfo(), 0, WriteTo}},
         {"TDataA:C1:0", "TDataA:C2:0"}},
        {"a priority counts only with the read-from conversion",
         {{TDataA::ClassInfo(), C1::ClassInfo(), 5, WriteTo},
          {TDataA::ClassInfo(), C2::ClassInfo(), 3, Both},
          {TDataA::ClassInfo(), C1::ClassInfo(), 7, WriteTo}},
         {"TDataA:C1:0", "TDataA:C2:3"}},
        {"and a second registration with it changes the priority",
         {{TDataA::ClassInfo(), C1::ClassInfo(), 5, WriteTo},
          {TDataA::ClassInfo(), C2::ClassInfo(), 3, Both},
          {TDataA::ClassInfo(), C1::ClassInfo(), 7, ReadFrom}},
         {"TDataA:C2:3", "TDataA:C1:7"}},
        {"the one-argument form ends with priority 0, not MaxInt",
         {{TDataA::ClassInfo(), C1::ClassInfo(), INT_MAX, WriteTo}, {TDataA::ClassInfo(), C2::ClassInfo(), 1, Both}},
         {"TDataA:C1:0", "TDataA:C2:1"}},
        {"entries of one class stay together",
         {{TDataA::ClassInfo(), C1::ClassInfo(), 0, Both},
          {TDataOther::ClassInfo(), C2::ClassInfo(), 0, Both},
          {TDataA::ClassInfo(), C3::ClassInfo(), -1, Both},
          {TDataA::ClassInfo(), C4::ClassInfo(), 1, Both}},
         {"TDataA:C3:-1", "TDataA:C1:0", "TDataA:C4:1", "TDataOther:C2:0"}},
        {"a descendant's entry answers for its ancestors on both sides",
         {{TDataB::ClassInfo(), C1Child::ClassInfo(), 0, Both}, {TDataA::ClassInfo(), C1::ClassInfo(), 0, WriteTo}},
         {"TDataB:C1Child:0"}},
        {"an ancestor's entry does not answer for a descendant",
         {{TDataA::ClassInfo(), C1::ClassInfo(), 0, Both}, {TDataB::ClassInfo(), C1Child::ClassInfo(), 0, Both}},
         {"TDataA:C1:0", "TDataB:C1Child:0"}},
    };
    for (const auto& c : cases) {
        // ResetDragDrop(false) starts each case from a map with no entries, so only the case's own
        // registrations are compared.
        ResetDragDrop(false);
        for (const TReg& r : c.Registrations)
            TDataFormatMap::Instance()->RegisterFormatMap(r.Data, r.Clip, r.Priority, r.Conversions);
        EXPECT_EQ(MapText(), c.Map) << c.Name;
    }
    // Conversions merge on a second registration.
    ResetDragDrop(false);
    // Add merges a second registration of the same pair into the one entry, joining the two
    // conversion sets.
    TDataFormatMap::Instance()->Add(TDataA::ClassInfo(), C1::ClassInfo(), 0, WriteTo);
    TDataFormatMap::Instance()->Add(TDataA::ClassInfo(), C1::ClassInfo(), 0, ReadFrom);
    ASSERT_EQ(TDataFormatMap::Instance()->Count(), 1);
    EXPECT_EQ(TDataFormatMap::Instance()->Entries(0).Conversions, Both);
    // Restores the default state for the tests that follow.
    ResetDragDrop();
}

QStringList Compatible(TDataFormatClass DataClass, TDragDropTier Tier)
{
    TClipboardFormats list(nullptr, true);
    TDataFormatMap::Instance()->GetClipboardFormats(DataClass, list, Tier);
    QStringList names;
    for (int i = 0; i < list.Count(); ++i) names << list.Formats(i)->ClassName();
    return names;
}

TEST(FormatMap, CompatibleListsByClassAndTier)
{
    ResetDragDrop(false);
    TDataFormatMap* map = TDataFormatMap::Instance();
    map->Add(TDataA::ClassInfo(), C1::ClassInfo(), 0, WriteTo);
    map->Add(TDataB::ClassInfo(), C2::ClassInfo(), 1, Both);
    map->Add(TDataA::ClassInfo(), C3::ClassInfo(), 2, ReadFrom);      // readable class: targets take it
    map->Add(TDataA::ClassInfo(), CWriteOnly::ClassInfo(), 3, ReadFrom); // write-only class: sources only
    // A request for a class lists its descendants' entries too, never its ancestors'.
    EXPECT_EQ(Compatible(TDataA::ClassInfo(), ddtTarget), (QStringList{"C1", "C3", "C2"}));
    // The request for TDataB gets only its own entry: TDataA's entries belong to an ancestor.
    EXPECT_EQ(Compatible(TDataB::ClassInfo(), ddtTarget), QStringList{"C2"});
    // The source list leaves out C1, which was registered with write-to alone, and keeps
    // CWriteOnly, which target lists leave out.
    EXPECT_EQ(Compatible(TDataA::ClassInfo(), ddtSource), (QStringList{"C3", "CWriteOnly", "C2"}));
    EXPECT_TRUE(map->CanMap(TDataA::ClassInfo(), C1::ClassInfo()));
    // The only C1 entry is for TDataA, an ancestor of TDataB, so TDataB cannot map to C1.
    EXPECT_FALSE(map->CanMap(TDataB::ClassInfo(), C1::ClassInfo()));
    // Deleting by a class takes its descendants' entries along.
    map->DeleteByDataFormat(TDataA::ClassInfo());
    EXPECT_EQ(map->Count(), 0);
    map->Add(TDataA::ClassInfo(), C1Child::ClassInfo(), 0, Both);
    map->Add(TDataA::ClassInfo(), C2::ClassInfo(), 0, Both);
    // Deleting by C1 also removes the entry for C1Child, its descendant, and leaves C2 alone.
    map->DeleteByClipboardFormat(C1::ClassInfo());
    EXPECT_EQ(MapText(), QStringList{"TDataA:C2:0"});
    ResetDragDrop();
}

TEST(FormatMap, LibraryListsFollowTheRule)
{
    // With the library's registrations restored, a text data format lists these five formats in
    // this order.
    ResetDragDrop();
    TTextDataFormat text;
    QStringList names;
    for (int i = 0; i < text.CompatibleFormats().Count(); ++i) names << text.CompatibleFormats().Formats(i)->ClassName();
    EXPECT_EQ(names, (QStringList{"TUnicodeTextClipboardFormat", "TRichTextClipboardFormat", "TOEMTextClipboardFormat",
                                  "TLocaleClipboardFormat", "TAnsiTextClipboardFormat"}));
    // Each listed clipboard format points back to the data format whose list holds it.
    EXPECT_EQ(text.CompatibleFormats().Formats(0)->DataFormat(), &text);
    TFeedbackDataFormat feedback;
    names.clear();
    for (int i = 0; i < feedback.CompatibleFormats().Count(); ++i)
        names << feedback.CompatibleFormats().Formats(i)->ClassName();
    EXPECT_EQ(names, (QStringList{"TLogicalPerformedDropEffectClipboardFormat", "TTargetCLSIDClipboardFormat",
                                  "TInShellDragLoopClipboardFormat", "TPasteSucceededClipboardFormat",
                                  "TPerformedDropEffectClipboardFormat", "TPreferredDropEffectClipboardFormat"}));
}

TEST(FormatMap, RegistrationsStopWhileShuttingDown)
{
    ResetDragDrop(false);
    TDataA::ClassInfo()->RegisterDataFormat();
    // Once finalized, registering and unregistering change nothing. When the map is asked for
    // again it is made anew, with no entries.
    DragDrop_Finalize();
    TDataA::ClassInfo()->RegisterCompatibleFormat(C1::ClassInfo(), 0);
    TDataA::ClassInfo()->UnregisterDataFormat();
    EXPECT_EQ(TDataFormatMap::Instance()->Count(), 0); // made again, empty
    // Resets to the default state before constructing a second map, which must fail with
    // EAssertionFailed while the instance exists.
    ResetDragDrop();
    // Only one map may exist.
    EXPECT_THROW(TDataFormatMap second, EAssertionFailed);
}

// --- one clipboard format ---

class TRawFormat : public TCustomAnsiStringClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TRawFormat, TCustomAnsiStringClipboardFormat)
public:
    // The id is registered by name, and the same name always returns the same id, so data added
    // under that name in another test matches this format.
    uint16_t GetClipboardFormat() override { return RegisterClipboardFormat(QStringLiteral("Atelier test raw")); }
    QByteArray Data() const { return FData; }
};

class TThrowingFormat : public TRawFormat {
    CLIPBOARD_FORMAT_CLASS(TThrowingFormat, TRawFormat)
public:
    // Throwing from DoGetData checks that the medium is still released on the exception path.
    bool DoGetData(IDataObject*, const TStgMedium&) override { throw Exception(QStringLiteral("bad block")); }
};

class TCountingOfferFormat : public TRawFormat {
    CLIPBOARD_FORMAT_CLASS(TCountingOfferFormat, TRawFormat)
public:
    bool DoSetData(const TFormatEtc& In, TStgMedium& Medium) override
    {
        const bool result = TRawFormat::DoSetData(In, Medium);
        // The release hook is set after the base call, so the counter shows when the medium given
        // to the data object is freed.
        Medium.OnRelease = [this] { ++Released; };
        return result;
    }
    int Released = 0;
};

TEST(ClipboardFormat, AvailableMediumsAskOncePerBit)
{
    const struct {
        uint32_t Offered;
        uint32_t Expected;
    } cases[] = {{0, 0}, {TYMED_HGLOBAL, 1}, {TYMED_ISTREAM, 4}, {TYMED_HGLOBAL | TYMED_ISTREAM, 5}};
    // The returned mask equals the offered mediums. The data object is asked exactly twice,
    // HGLOBAL first and then ISTREAM, even when it offers nothing.
    for (const auto& c : cases) {
        TMemoryDataObject data;
        TRawFormat format;
        if (c.Offered) data.Add(format.ClipboardFormat(), "x", c.Offered);
        EXPECT_EQ(format.GetAvailableMediums(&data), c.Expected) << c.Offered;
        const QList<TFormatEtc> asked = data.Queries();
        ASSERT_EQ(asked.size(), 2);
        EXPECT_EQ(asked[0].tymed, TYMED_HGLOBAL);
        EXPECT_EQ(asked[1].tymed, TYMED_ISTREAM);
        EXPECT_EQ(asked[0].cfFormat, format.ClipboardFormat());
        EXPECT_EQ(asked[0].lindex, -1);
        EXPECT_EQ(asked[0].dwAspect, DVASPECT_CONTENT);
    }
}

TEST(ClipboardFormat, MediumIsReleasedOnEveryPath)
{
    int released = 0;
    const auto medium = [&released](uint32_t tymed) {
        TStgMedium m;
        m.tymed = tymed;
        m.hGlobal = TGlobalBlock::FromBytes("abc");
        m.OnRelease = [&released] { ++released; };
        return m;
    };
    TMemoryDataObject data;
    TThrowingFormat throwing;
    // The throwing read, the refused medium and the successful read each release the medium
    // exactly once, for a total of three.
    TStgMedium m = medium(TYMED_HGLOBAL);
    EXPECT_THROW(throwing.GetDataFromMedium(&data, m), Exception);
    EXPECT_EQ(released, 1);
    TRawFormat raw;
    m = medium(TYMED_GDI); // not one of the format's mediums
    EXPECT_FALSE(raw.GetDataFromMedium(&data, m));
    EXPECT_EQ(released, 2);
    m = medium(TYMED_HGLOBAL);
    EXPECT_TRUE(raw.GetDataFromMedium(&data, m));
    EXPECT_EQ(raw.Data(), QByteArray("abc"));
    EXPECT_EQ(released, 3);

    // A medium the data object refuses is released by the writer.
    TCountingOfferFormat offer;
    offer.ClipboardFormat();
    TStgMedium out;
    TFormatEtc request = offer.FormatEtc();
    request.tymed = TYMED_HGLOBAL;
    data.AcceptSetData = false;
    // The cast selects TRawFormat's ReadData, which loads the five bytes to be offered.
    static_cast<TRawFormat&>(offer).ReadData("hello", 5);
    // When the data object refuses SetData, the result is false and the medium is released once.
    // When it accepts, the data object holds the bytes.
    EXPECT_FALSE(offer.SetData(&data, request, out));
    EXPECT_EQ(offer.Released, 1);
    data.AcceptSetData = true;
    EXPECT_TRUE(offer.SetData(&data, request, out));
    EXPECT_EQ(data.Data(offer.ClipboardFormat()), QByteArray("hello"));
}

TEST(ClipboardFormat, ErrorsNameTheClass)
{
    C1 plain;
    try {
        plain.ClipboardFormat();
        ADD_FAILURE();
    } catch (const Exception& e) {
        // A format without its own GetClipboardFormat fails with a message naming its class.
        EXPECT_EQ(e.Message(), QStringLiteral("Internal error: C1.GetClipboardFormat needs implementation"));
    }
    TRawFormat raw;
    try {
        raw.SetClipboardFormatName(QStringLiteral("x"));
        ADD_FAILURE();
    } catch (const Exception& e) {
        // A format whose id is fixed refuses a new format name.
        EXPECT_EQ(e.Message(), QStringLiteral("TRawFormat.ClipboardFormat is read-only"));
    }
    ResetDragDrop();
    TTextDataFormat text;
    // Lookup by id and by class both search the text format's list. A miss raises an exception
    // naming the id or the class, and the test matches its text exactly.
    EXPECT_EQ(text.CompatibleFormats().GetFormat(CF_UNICODETEXT)->ClassName(), "TUnicodeTextClipboardFormat");
    try {
        text.CompatibleFormats().GetFormat(uint16_t(CF_HDROP));
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Clipboard format 15 does not exist in TTextDataFormat's list of copatible formats"));
    }
    try {
        text.CompatibleFormats().GetFormat(TCSVClipboardFormat::ClassInfo());
        ADD_FAILURE();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(),
                  QStringLiteral("Clipboard format TCSVClipboardFormat does not exist in TTextDataFormat's list of copatible formats"));
    }
}

TEST(ClipboardFormat, AcceptFormatComparesIdAspectAndMediums)
{
    TRawFormat raw;
    const TFormatEtc own = raw.FormatEtc();
    // The format's own FORMATETC offers both mediums. An offer is accepted if it shares one of
    // them, and refused for another medium, another aspect or a target device.
    EXPECT_EQ(own.tymed, TYMED_HGLOBAL | TYMED_ISTREAM);
    TFormatEtc offered = own;
    offered.tymed = TYMED_ISTREAM;
    EXPECT_TRUE(raw.AcceptFormat(offered));
    offered.tymed = TYMED_FILE;
    EXPECT_FALSE(raw.AcceptFormat(offered));
    offered = own;
    offered.dwAspect = 4;
    EXPECT_FALSE(raw.AcceptFormat(offered));
    offered = own;
    offered.HasTargetDevice = true;
    EXPECT_FALSE(raw.AcceptFormat(offered));
}

// --- a data format's read loop ---

// Wants one representation; stops reading once it has it.
class TWantsOne : public TCustomDataFormat {
    DATA_FORMAT_CLASS(TWantsOne, TCustomDataFormat)
public:
    using TCustomDataFormat::TCustomDataFormat;
    // The raw format has priority 0 and ANSI text has priority 1, so the read loop tries the raw
    // format first.
    static void RegisterCompatibleFormats()
    {
        ClassInfo()->RegisterCompatibleFormat(TRawFormat::ClassInfo(), 0, {ccWriteToDataFormat, ccReadFromDataFormat});
        ClassInfo()->RegisterCompatibleFormat(TAnsiTextClipboardFormat::ClassInfo(), 1,
                                              {ccWriteToDataFormat, ccReadFromDataFormat});
    }
    // Each assigned format's class is recorded, and returning true makes HasData true, which ends
    // the read loop.
    bool Assign(TClipboardFormat* Source) override
    {
        Got << Source->ClassName();
        return true;
    }
    void Clear() override { Got.clear(); }
    bool HasData() override { return !Got.isEmpty(); }
    QStringList Got;
};

TEST(DataFormat, ReadLoopStopsWhenNothingIsNeeded)
{
    ResetDragDrop();
    TWantsOne::ClassInfo()->RegisterDataFormat();
    TMemoryDataObject data;
    TWantsOne wants;
    data.Add(RegisterClipboardFormat(QStringLiteral("Atelier test raw")), "raw");
    data.Add(CF_TEXT, "text");
    EXPECT_TRUE(wants.GetData(&data));
    EXPECT_EQ(wants.Got, QStringList{"TRawFormat"});
    // CF_TEXT is never even asked for once the raw format has filled the data format.
    for (const TFormatEtc& asked : data.Queries()) EXPECT_NE(asked.cfFormat, CF_TEXT);
    // A representation that is not there does not stop the next one.
    data.Remove(RegisterClipboardFormat(QStringLiteral("Atelier test raw")));
    wants.Clear();
    EXPECT_TRUE(wants.GetData(&data));
    // With the raw format gone, the loop moves on to ANSI text.
    EXPECT_EQ(wants.Got, QStringList{"TAnsiTextClipboardFormat"});
    // Neither: no data.
    TMemoryDataObject empty;
    wants.Clear();
    EXPECT_FALSE(wants.GetData(&empty));
    // HasValidFormats is true only when the data object offers one of the registered formats.
    EXPECT_FALSE(wants.HasValidFormats(&empty));
    EXPECT_TRUE(wants.HasValidFormats(&data));
    ResetDragDrop();
}

TEST(DataFormat, OwnerListAndOwnerlessLists)
{
    ResetDragDrop();
    {
        TTextDropTarget target;
        EXPECT_EQ(target.DataFormats()->Count(), 1);
        // Adding a format that is already in the list returns its existing index, 0, instead of
        // adding it again.
        EXPECT_EQ(target.DataFormats()->Add(target.TextFormat()), 0); // no duplicates
        {
            // A data format made with the target as owner joins its list, and leaves it when
            // destroyed.
            TTextDataFormat second(&target);
            EXPECT_EQ(target.DataFormats()->Count(), 2);
        }
        EXPECT_EQ(target.DataFormats()->Count(), 1);
    }
    // A provider asks for the formats it can fill.
    TTextDataFormat provider(dfdProvider);
    // A provider's list holds the same five formats as the text list checked in
    // LibraryListsFollowTheRule.
    EXPECT_EQ(provider.CompatibleFormats().Count(), 5);
}

// --- helpers ---

TEST(DragDropHelpers, ClipboardFormatNames)
{
    const uint16_t registered = RegisterClipboardFormat(QStringLiteral("Atelier Names Test"));
    const struct {
        uint16_t Id;
        QString Name;
    } cases[] = {
        {0, ""},
        {1, "CF_TEXT"},
        {13, "CF_UNICODETEXT"},
        {16, "CF_LOCALE"},
        {17, "CF_DIBV5"},
        {18, "CF_MAX_XP"},
        {128, "CF_OWNERDISPLAY"},
        {129, "CF_DSPTEXT"},
        {130, "CF_DSPBITMAP"},
        {131, "CF_DSPMETAFILEPICT"},
        {142, "CF_DSPENHMETAFILE"},
        {19, ""},
        {registered, "Atelier Names Test"},
    };
    // Zero and an id with no standard name give empty strings. A registered id gives the name it
    // was registered under.
    for (const auto& c : cases) EXPECT_EQ(ClipboardFormatToString(c.Id), c.Name) << c.Id;
    // Names are registered once, whatever their case.
    EXPECT_EQ(RegisterClipboardFormat(QStringLiteral("atelier names TEST")), registered);
    EXPECT_GE(registered, 0xC000);
}

TEST(DragDropHelpers, WideCharsAreCutAndTerminated)
{
    char16_t dest[6];
    std::fill(std::begin(dest), std::end(dest), u'#');
    // At most five characters are copied, and a terminator is written after them into the sixth
    // slot.
    CopyWideChars(dest, u"abcdefgh", 5);
    EXPECT_EQ(std::u16string(dest), u"abcde");
    std::fill(std::begin(dest), std::end(dest), u'#');
    CopyWideChars(dest, u"ab", 5);
    // A shorter source is terminated right after its last character, and the slots past the
    // terminator keep their old contents.
    EXPECT_EQ(dest[2], 0);
    EXPECT_EQ(dest[3], u'#');
    // The limit of 2 cuts "xyz" to "xy" before the terminator.
    StringToWideChars(dest, QStringLiteral("xyz"), 2);
    EXPECT_EQ(std::u16string(dest), u"xy");
}

} // namespace
