/*
 * Tests the layer that writes objects' published Qt properties into a registry-like store kept in
 * a JSON file, and reads them back. Each test gets a fresh TRegistryStore in a temporary directory
 * and works through a TConfiguration or a TRoot built on it. Round trips usually end by opening a
 * second store on the same file name, so the values must come from the file and not from memory.
 * The helper classes below each declare one shape of data: scalar properties of every supported
 * type, nested objects, list objects, name-value sections and nested sections. The tests check the
 * stored layout, the fallbacks for missing or damaged values, purging, streams, multi-strings and
 * Assign.
 */
#include "platform/PublishedProperties.h"
#include "platform/StringList.h"
#include "platform/regconfg.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace regconfg_test {

// A nested object that is no section: its Name is stored under a key made of the parent key plus
// the property name, such as FoldersInner.
class TInner : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Name MEMBER Name)
public:
    QString Name = QStringLiteral("inner");
};

// One published property for each supported type. The Q_CLASSINFO defaults differ from the member
// initializers, so a read with nothing stored shows which of the two is used: the tests expect the
// declared false and -1. Transient is STORED false, so it is never written and keeps its value on
// read.
class TSettings : public TConfigurationSection {
    Q_OBJECT
    Q_PROPERTY(bool Flag MEMBER Flag)
    Q_PROPERTY(int Width MEMBER Width)
    Q_PROPERTY(TMode Mode MEMBER Mode)
    Q_PROPERTY(QChar Letter MEMBER Letter)
    Q_PROPERTY(double Ratio MEMBER Ratio)
    Q_PROPERTY(TDateTime When MEMBER When)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(TLanguageID Language MEMBER Language)
    Q_PROPERTY(qint64 Big MEMBER Big)
    Q_PROPERTY(QStringList History MEMBER History)
    Q_PROPERTY(TInner* Inner READ Inner)
    Q_PROPERTY(int Transient MEMBER Transient STORED false)
    Q_CLASSINFO("default:Flag", "false")
    Q_CLASSINFO("default:Width", "-1")
public:
    // Stored as its ordinal, so mdOne is written as "0"; an unparseable text such as "two" leaves
    // the current value.
    enum TMode { mdOne, mdTwo, mdThree };
    Q_ENUM(TMode)
    using TConfigurationSection::TConfigurationSection;
    // A read-only property returning a member, so the configuration descends into the object
    // instead of assigning it.
    TInner* Inner() { return &FInner; }

    // Initializers are the values kept when a stored value is damaged; declared defaults apply
    // only where no value exists.
    bool Flag = true;
    int Width = 10;
    TMode Mode = mdOne;
    QChar Letter = QLatin1Char('a');
    double Ratio = 0.5;
    // The 8-byte value is read back whole; a 3-byte binary value is rejected and this initializer
    // stays.
    TDateTime When = 1.25;
    QString Caption = QStringLiteral("caption");
    // The test expects 70000 to be refused as out of range and 1033 to stay.
    TLanguageID Language = 1033;
    qint64 Big = 0;
    QStringList History;
    int Transient = 0;
    TInner FInner;
};

// A list object with a published property of its own.
class TLines : public QObject, public TStringList {
    Q_OBJECT
    Q_PROPERTY(int Marker MEMBER Marker)
public:
    // Written into the list's own key (FoldersLines), beside the list's text in the parent key.
    int Marker = 0;
};

// A list object that stores itself: its line count, under its own key.
class TSelfStoringLines : public QObject, public TStringList, public IConfigurationSection {
    Q_OBJECT
public:
    // Called with the list's own key as the section, so Count lands in FoldersOwn while the text
    // still goes into the parent key.
    void SaveToRegistry(TFixedRegIniFile& registry, const QString& section) override
    {
        registry.WriteInteger(section, QStringLiteral("Count"), Count());
    }
    // A missing Count gives -1; the initial -2 tells whether this method ran at all.
    void LoadFromRegistry(TFixedRegIniFile& registry, const QString& section) override
    {
        Loaded = registry.ReadInteger(section, QStringLiteral("Count"), -1);
    }
    // Stays -2 unless LoadFromRegistry runs.
    int64_t Loaded = -2;
};

// Three list shapes side by side: a list with a published property, one left empty, and one that
// stores itself.
class TListHolder : public QObject {
    Q_OBJECT
    Q_PROPERTY(TLines* Lines READ Lines)
    Q_PROPERTY(TLines* Empty READ Empty)
    Q_PROPERTY(TSelfStoringLines* Own READ Own)
public:
    TLines* Lines() { return &FLines; }
    TLines* Empty() { return &FEmpty; }
    TSelfStoringLines* Own() { return &FOwn; }
    TLines FLines, FEmpty;
    TSelfStoringLines FOwn;
};

// A list object with nothing to store but its text.
class TPlainLines : public QObject, public TStringList {
    Q_OBJECT
};

// The only property is a list with nothing published, so no key of its own should be created for
// it.
class TPlainHolder : public QObject {
    Q_OBJECT
    Q_PROPERTY(TPlainLines* Plain READ Plain)
public:
    TPlainLines* Plain() { return &FPlain; }
    TPlainLines FPlain;
};

// Free name-value lines with defaults of their own.
class TValues : public TConfigurationStringValues {
    Q_OBJECT
    Q_PROPERTY(int Version MEMBER Version)
public:
    using TConfigurationStringValues::TConfigurationStringValues;
    // Used when the key holds nothing: after EraseSection the lines are exactly Default=yes.
    void SetDefaults() override { Add(QStringLiteral("Default=yes")); }
    // Written as a value of the key like every line, and read back as the first line, "Version=3".
    int Version = 0;
};

// A nested section whose Enabled property controls how Assign copies its Booleans.
class TPanel : public TConfigurationSection {
    Q_OBJECT
    Q_PROPERTY(bool Enabled MEMBER Enabled)
    Q_PROPERTY(bool Visible MEMBER Visible)
    Q_PROPERTY(int Size MEMBER Size)
public:
    using TConfigurationSection::TConfigurationSection;
    bool Enabled = true;
    bool Visible = true;
    int Size = 0;
};

// Booleans and values of every kind, a nested section that says whether it is enabled, one that does
// not, and free lines.
class TOptions : public TConfigurationSection {
    Q_OBJECT
    Q_PROPERTY(bool Enabled MEMBER Enabled)
    Q_PROPERTY(bool Flag MEMBER Flag)
    Q_PROPERTY(int Width MEMBER Width)
    Q_PROPERTY(double Ratio MEMBER Ratio)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(qint64 Big MEMBER Big)
    Q_PROPERTY(TPanel* Panel READ Panel)
    Q_PROPERTY(TInner* Inner READ Inner)
    Q_PROPERTY(TLines* Lines READ Lines)
    Q_PROPERTY(TValues* Values READ Values)
public:
    using TConfigurationSection::TConfigurationSection;
    // Heap children parented to this object, so they are deleted with it and found as sections by
    // property name.
    TPanel* Panel() { return FPanel; }
    TInner* Inner() { return &FInner; }
    TLines* Lines() { return &FLines; }
    TValues* Values() { return FValues; }
    bool Enabled = true;
    bool Flag = false;
    int Width = 0;
    double Ratio = 0;
    QString Caption;
    qint64 Big = 0;
    // Owned through the QObject parent; no explicit delete is needed.
    TPanel* FPanel = new TPanel(this);
    TInner FInner;
    TLines FLines;
    TValues* FValues = new TValues(this);
};

// An object that is no section.
class TFlagged : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Visible MEMBER Visible)
public:
    bool Visible = true;
};

// The configuration root: each section created with it as parent gets a key from the name of the
// property that returns it.
class TRoot : public TConfiguration {
    Q_OBJECT
    Q_PROPERTY(TSettings* Child READ Child)
    Q_PROPERTY(TValues* Values READ Values)
public:
    using TConfiguration::TConfiguration;
    TSettings* Child() { return FChild; }
    TValues* Values() { return FValues; }
    // Found by SectionByName("Child") and keyed "Child\\" because the Child property returns it.
    TSettings* FChild = new TSettings(this);
    TValues* FValues = new TValues(this);
};

// Each test gets a new temporary directory and store; QTemporaryDir removes the directory, file
// included, when the fixture ends.
class RegConfigTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Called before any store or configuration exists, in every test.
        PublishedProperties_Initialize();
        ASSERT_TRUE(FDir.isValid());
        FStore = std::make_shared<TRegistryStore>(FDir.filePath(QStringLiteral("registry.json")));
    }
    QTemporaryDir FDir;
    std::shared_ptr<TRegistryStore> FStore;
    // Backslash-separated root path; object keys in the tests are built under it.
    const QString FPath = QStringLiteral("\\Software\\Kestovar\\Atelier");
};

// Writing happens in an inner scope so the writer's configuration and object are gone before
// reading starts.
TEST_F(RegConfigTest, EveryPropertyTypeRoundTripsThroughTheFile)
{
    {
        TConfiguration config(FPath, FStore);
        TSettings s;
        // Every value differs from its initializer, so a value that was not stored would show up
        // as a mismatch.
        s.Flag = false; s.Width = 640; s.Mode = TSettings::mdThree; s.Letter = QChar(0x263A);
        s.Ratio = -2.75; s.When = 45000.5; s.Caption = QStringLiteral("t\u00eaxt"); s.Language = 1031;
        s.Big = -2; s.History = {QStringLiteral("a"), QStringLiteral("b")}; s.FInner.Name = QStringLiteral("deep");
        s.Transient = 99;
        config.WriteObject(QStringLiteral("\\Software\\Kestovar\\Atelier\\Main"), &s);
    }
    // A new store on the same file name: the values must be parsed from disk.
    TConfiguration config(FPath, std::make_shared<TRegistryStore>(FStore->FileName()));
    TSettings r;
    config.ReadObject(QStringLiteral("\\Software\\Kestovar\\Atelier\\Main"), &r);
    EXPECT_FALSE(r.Flag);
    EXPECT_EQ(r.Width, 640);
    EXPECT_EQ(r.Mode, TSettings::mdThree);
    EXPECT_EQ(r.Letter, QChar(0x263A));
    EXPECT_EQ(r.Ratio, -2.75);
    EXPECT_EQ(r.When.Value, 45000.5);
    EXPECT_EQ(r.Caption, QStringLiteral("t\u00eaxt"));
    EXPECT_EQ(r.Language.Value, 1031);
    EXPECT_EQ(r.Big, -2);
    EXPECT_EQ(r.History, QStringList({"a", "b"}));
    EXPECT_EQ(r.FInner.Name, QStringLiteral("deep"));
    // Not stored, so the reader keeps its own initializer 0 rather than 99.
    EXPECT_EQ(r.Transient, 0);
}

TEST_F(RegConfigTest, StoredLayout)
{
    TConfiguration config(FPath, FStore);
    TSettings s;
    s.Big = 5;
    s.Flag = true;
    s.History = {QStringLiteral("a"), QStringLiteral("b")};
    config.WriteObject(QStringLiteral("\\Software\\Kestovar\\Atelier\\Folders"), &s);
    const QString key = FPath + QStringLiteral("\\Folders");
    // A qint64 is stored as 64 binary digits: 5 is 101, padded with 61 zeros to a width of 64.
    EXPECT_EQ(FStore->ReadString(key, QStringLiteral("Big")), QString(61, QLatin1Char('0')) + QStringLiteral("101"));
    // Read under the name "flag" although the property is Flag; the expectation holds only if
    // value names match without regard to case.
    EXPECT_EQ(FStore->ReadString(key, QStringLiteral("flag")), QStringLiteral("1"));
    EXPECT_EQ(FStore->ReadString(key, QStringLiteral("Mode")), QStringLiteral("0"));
    // A double is stored as its 8 bytes, not as text.
    EXPECT_EQ(FStore->GetDataSize(key, QStringLiteral("Ratio")), 8);
    // A string list is stored as UTF-16LE with CR LF after each line: "a\r\nb\r\n" is 6 units, 12
    // bytes.
    EXPECT_EQ(FStore->ReadBinaryData(key, QStringLiteral("History")), QByteArray("a\0\r\0\n\0b\0\r\0\n\0", 12));
    EXPECT_FALSE(FStore->ValueExists(key, QStringLiteral("Transient")));
    // A list of values keeps its text in the parent key and has nothing to keep in a key of its own.
    EXPECT_FALSE(FStore->KeyExists(FPath + QStringLiteral("\\FoldersHistory")));
    // Object subkeys run into the parent path without a separator of their own.
    EXPECT_EQ(FStore->ReadString(FPath + QStringLiteral("\\FoldersInner"), QStringLiteral("Name")), QStringLiteral("inner"));
}

TEST_F(RegConfigTest, ListObjectsKeepTheirTextBesideTheirOwnKey)
{
    TConfiguration config(FPath, FStore);
    const QString key = FPath + QStringLiteral("\\Folders");
    {
        TListHolder h;
        h.FLines.AddStrings({QStringLiteral("a"), QStringLiteral("b")});
        h.FLines.Marker = 7;
        h.FOwn.AddStrings({QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")});
        config.WriteObject(key, &h);
    }
    EXPECT_EQ(FStore->GetDataType(key, QStringLiteral("Lines")), rdBinary);
    EXPECT_EQ(FStore->ReadBinaryData(key, QStringLiteral("Lines")), QByteArray("a\0\r\0\n\0b\0\r\0\n\0", 12));
    EXPECT_EQ(FStore->GetDataType(key, QStringLiteral("Empty")), rdBinary);
    EXPECT_EQ(FStore->GetDataSize(key, QStringLiteral("Empty")), 0);
    // Three lines each with CR LF make 9 UTF-16 units, 18 bytes, even though the list also stores
    // itself.
    EXPECT_EQ(FStore->GetDataSize(key, QStringLiteral("Own")), 18);
    // Then each list's own key: its published properties, or what it stores itself.
    EXPECT_EQ(FStore->ReadString(FPath + QStringLiteral("\\FoldersLines"), QStringLiteral("Marker")), QStringLiteral("7"));
    // The empty list still gets a key of its own, since it has a published Marker.
    EXPECT_TRUE(FStore->KeyExists(FPath + QStringLiteral("\\FoldersEmpty")));
    EXPECT_EQ(FStore->ReadString(FPath + QStringLiteral("\\FoldersOwn"), QStringLiteral("Count")), QStringLiteral("3"));

    TConfiguration again(FPath, std::make_shared<TRegistryStore>(FStore->FileName()));
    TListHolder r;
    // A line present before reading is replaced by the stored text.
    r.FLines.Add(QStringLiteral("replaced"));
    r.FEmpty.Add(QStringLiteral("kept")); // a zero-length value leaves the list alone
    again.ReadObject(key, &r);
    EXPECT_EQ(r.FLines.Strings(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(r.FLines.Marker, 7);
    EXPECT_EQ(r.FEmpty.Strings(), QStringList{QStringLiteral("kept")});
    EXPECT_EQ(r.FOwn.Strings(), (QStringList{QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("z")}));
    // Proves LoadFromRegistry ran and found Count in the list's own key.
    EXPECT_EQ(r.FOwn.Loaded, 3);

    // A text value where the list's binary one belongs keeps the list and its key is still read.
    FStore->WriteString(key, QStringLiteral("Lines"), QStringLiteral("damaged"));
    TListHolder d;
    d.FLines.Add(QStringLiteral("mine"));
    // Uses the first configuration, whose store saw the damaging WriteString; the text value is
    // ignored for the list, yet Marker is still read from FoldersLines.
    config.ReadObject(key, &d);
    EXPECT_EQ(d.FLines.Strings(), QStringList{QStringLiteral("mine")});
    EXPECT_EQ(d.FLines.Marker, 7);
}

TEST_F(RegConfigTest, MissingAndDamagedValuesKeepCurrentOrDeclaredDefaults)
{
    TConfiguration config(FPath, FStore);
    const QString key = QStringLiteral("\\K");
    // Each value written below is wrong in one way; ReadObject must skip each and go on to the
    // next.
    auto& reg = config.Registry();
    reg.WriteString(key, QStringLiteral("Ratio"), QStringLiteral("1.5"));           // text where 8 bytes belong
    reg.WriteString(key, QStringLiteral("Mode"), QStringLiteral("two"));            // does not parse
    reg.WriteBinaryData(key, QStringLiteral("Caption"), QByteArray("xy"));          // wrong type
    reg.WriteString(key, QStringLiteral("Language"), QStringLiteral("70000"));      // out of range
    reg.WriteBinaryData(key, QStringLiteral("When"), QByteArray(3, '\0'));          // wrong size
    reg.WriteString(key, QStringLiteral("Letter"), QStringLiteral("66"));            // read after the failures
    TSettings r;
    // Set before reading so the test shows a bad stored value keeps the current value, not the
    // initializer.
    r.Mode = TSettings::mdTwo;
    config.ReadObject(key, &r);
    EXPECT_FALSE(r.Flag);        // declared default
    EXPECT_EQ(r.Width, -1);      // declared default
    EXPECT_EQ(r.Mode, TSettings::mdTwo);
    EXPECT_EQ(r.Ratio, 0.5);
    EXPECT_EQ(r.Caption, QStringLiteral("caption"));
    EXPECT_EQ(r.Language.Value, 1033);
    EXPECT_EQ(r.When.Value, 1.25);
    // Letter is stored as its character code: 66 gives 'B'.
    EXPECT_EQ(r.Letter, QLatin1Char('B'));
    // Read directly, the same text value throws, while ReadObject above absorbed the failure.
    EXPECT_THROW(reg.ReadFloat(key, QStringLiteral("Ratio"), 0), ERegistryException);
}

TEST_F(RegConfigTest, CorruptStoreStartsFromDefaults)
{
    const QString file = FDir.filePath(QStringLiteral("bad.json"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Truncated JSON, so the store cannot be parsed.
        f.write("{\"root\": [");
    }
    QStringList warnings;
    // The previous hook is restored right after reading so other tests are not affected; exactly
    // one warning is expected for the bad file.
    const auto previous = SetRegistryWarningHook([&](const QString& m) { warnings.append(m); });
    TConfiguration config(FPath, std::make_shared<TRegistryStore>(file));
    TSettings r;
    config.ReadObject(FPath + QStringLiteral("\\Main"), &r);
    SetRegistryWarningHook(previous);
    EXPECT_EQ(warnings.size(), 1);
    // With nothing readable the declared default applies, not the initializer 10.
    EXPECT_EQ(r.Width, -1);
    EXPECT_EQ(r.Caption, QStringLiteral("caption"));
}

TEST_F(RegConfigTest, SectionTreeKeysAndPurge)
{
    TRoot root(FPath, FStore);
    EXPECT_EQ(root.Child()->Key(), QStringLiteral("Child\\"));
    EXPECT_EQ(root.SectionByName(QStringLiteral("Child")), root.Child());
    EXPECT_EQ(root.SectionByName(QStringLiteral("Missing")), nullptr);
    // Parented to the root but returned by no property, so it has no key and Key throws.
    TSettings stray(&root);
    EXPECT_THROW(stray.Key(), EInvalidOperation);

    root.SetSubPath(QStringLiteral("Sub"));
    EXPECT_EQ(root.SubPath(), QStringLiteral("Sub\\"));
    root.Child()->Width = 7;
    root.Child()->SetPurgeOnWrite(true);
    // A value the object does not have; purge on write must erase it before the section is
    // written.
    FStore->WriteString(FPath + QStringLiteral("\\Sub\\Child"), QStringLiteral("Stale"), QStringLiteral("x"));
    root.WriteConfig();
    EXPECT_EQ(FStore->ReadString(FPath + QStringLiteral("\\Sub\\Child"), QStringLiteral("Width")), QStringLiteral("7"));
    EXPECT_FALSE(FStore->ValueExists(FPath + QStringLiteral("\\Sub\\Child"), QStringLiteral("Stale")));

    TRoot again(FPath, std::make_shared<TRegistryStore>(FStore->FileName()));
    again.SetSubPath(QStringLiteral("Sub\\"));
    again.ReadConfig();
    EXPECT_EQ(again.Child()->Width, 7);
}

TEST_F(RegConfigTest, StreamsAndMultiStrings)
{
    TRoot root(FPath, FStore);
    TMemoryStream out;
    out.WriteBytes(QByteArray("\x01\x02\x03", 3));
    root.Child()->WriteStream(QStringLiteral("Blob"), out);
    TMemoryStream in;
    root.Child()->ReadStream(QStringLiteral("Blob"), in);
    EXPECT_EQ(in.ToByteArray(), QByteArray("\x01\x02\x03", 3));
    // Reusing the stream: reading an absent value leaves it empty, though it held 3 bytes before.
    root.Child()->ReadStream(QStringLiteral("Absent"), in);
    EXPECT_EQ(in.Size(), 0);

    auto& reg = root.Registry();
    // Text is split into strings at CR LF and at a lone CR, empty lines are dropped, a lone LF
    // stays inside a string, and empty text gives no strings.
    const struct { const char* text; QStringList strings; } cases[] = {
        {"a\r\n\r\nb", {"a", "b"}},
        {"\r\n\r\na\rb", {"a", "b"}},
        {"a\nb\r\n", {"a\nb"}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // The key "M" is relative and lands under FPath, where the store reads it.
        reg.WriteStrings(QStringLiteral("M"), QStringLiteral("v"), QString::fromLatin1(c.text));
        EXPECT_EQ(FStore->ReadMultiString(FPath + QStringLiteral("\\M"), QStringLiteral("v")), c.strings);
    }
    reg.WriteStrings(QStringLiteral("M"), QStringLiteral("v"), QStringLiteral("x\r\ny"));
    // Stored strings come back joined by a lone CR, not CR LF.
    EXPECT_EQ(reg.ReadStrings(QStringLiteral("M"), QStringLiteral("v"), QString()), QStringLiteral("x\ry"));
    reg.WriteString(QStringLiteral("M"), QStringLiteral("s"), QStringLiteral("plain"));
    // A plain string value is returned unchanged, and a missing one gives the default.
    EXPECT_EQ(reg.ReadStrings(QStringLiteral("M"), QStringLiteral("s"), QString()), QStringLiteral("plain"));
    EXPECT_EQ(reg.ReadStrings(QStringLiteral("M"), QStringLiteral("none"), QStringLiteral("d")), QStringLiteral("d"));
}

TEST_F(RegConfigTest, PlainListObjectWritesNoKeyOfItsOwn)
{
    TConfiguration config(FPath, FStore);
    const QString key = FPath + QStringLiteral("\\Folders");
    TPlainHolder h;
    h.FPlain.AddStrings({QStringLiteral("x")});
    config.WriteObject(key, &h);
    // One line "x" with CR LF: 3 UTF-16 units, 6 bytes.
    EXPECT_EQ(FStore->ReadBinaryData(key, QStringLiteral("Plain")), QByteArray("x\0\r\0\n\0", 6));
    EXPECT_FALSE(FStore->KeyExists(FPath + QStringLiteral("\\FoldersPlain")));
    TPlainHolder r;
    config.ReadObject(key, &r);
    EXPECT_EQ(r.FPlain.Strings(), QStringList{QStringLiteral("x")});
}

TEST_F(RegConfigTest, StringValuesKeepTheirLinesAsValuesOfTheirKey)
{
    const QString key = FPath + QStringLiteral("\\Values");
    {
        TRoot root(FPath, FStore);
        root.Values()->Version = 3;
        root.Values()->Add(QStringLiteral("Tool=Pen"));
        root.Values()->Add(QStringLiteral("Size=12"));
        root.Values()->Add(QStringLiteral("Gone=1"));
        root.WriteConfig();
        EXPECT_EQ(FStore->ReadString(key, QStringLiteral("Tool")), QStringLiteral("Pen"));
        EXPECT_EQ(FStore->ReadString(key, QStringLiteral("Size")), QStringLiteral("12"));
        EXPECT_EQ(FStore->ReadString(key, QStringLiteral("Version")), QStringLiteral("3"));

        // The key is written anew: a line taken out does not come back.
        root.Values()->Delete(root.Values()->IndexOf(QStringLiteral("Gone=1")));
        root.WriteConfig();
        EXPECT_FALSE(FStore->ValueExists(key, QStringLiteral("Gone")));
    }
    TRoot again(FPath, std::make_shared<TRegistryStore>(FStore->FileName()));
    // A line not in the store is discarded by the read.
    again.Values()->Add(QStringLiteral("Stale=1"));
    again.ReadConfig();
    EXPECT_EQ(again.Values()->Version, 3);
    // Every value of the key is a line, the published ones too.
    EXPECT_EQ(again.Values()->Strings().Strings(),
              (QStringList{QStringLiteral("Version=3"), QStringLiteral("Tool=Pen"), QStringLiteral("Size=12")}));
    // Names and ValueFromIndex split each line at '=', so index 1 is Tool and index 2 has the
    // value 12.
    EXPECT_EQ(again.Values()->Names(1), QStringLiteral("Tool"));
    EXPECT_EQ(again.Values()->ValueFromIndex(2), QStringLiteral("12"));

    // Nothing stored: the defaults.
    again.Registry().EraseSection(key);
    // With the key erased, SetDefaults supplies the lines.
    again.ReadConfig();
    EXPECT_EQ(again.Values()->Strings().Strings(), QStringList{QStringLiteral("Default=yes")});
}

TEST_F(RegConfigTest, AssignCopiesAndADisabledSourceClearsTheBooleans)
{
    TOptions source, target;
    source.Flag = true;
    source.Width = 40;
    source.Ratio = 1.5;
    source.Caption = QStringLiteral("c");
    source.Big = int64_t(1) << 40;
    source.FPanel->Size = 9;
    source.FInner.Name = QStringLiteral("n");
    source.FLines.AddStrings({QStringLiteral("a"), QStringLiteral("b")});
    source.FLines.Marker = 5;
    source.FValues->Add(QStringLiteral("k=v"));
    // False before every case, so a true result after Assign shows it was copied.
    target.FPanel->Visible = false;

    // The source's and the panel's Enabled flags, then the expected target Flag, Enabled, panel
    // Visible and panel Enabled.
    struct Case {
        const char* name;
        bool sourceEnabled, panelEnabled;
        bool flag, enabled, panelVisible, panelEnabledAfter;
    } cases[] = {
        {"enabled", true, true, true, true, true, true},
        {"disabled: every Boolean False, nested ones too", false, true, false, false, false, false},
        {"a nested section disabled on its own", true, false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        source.Enabled = c.sourceEnabled;
        source.FPanel->Enabled = c.panelEnabled;
        // The non-Boolean values are expected to be copied in every case, whatever the Enabled
        // flags say.
        target.Assign(&source);
        EXPECT_EQ(target.Flag, c.flag);
        EXPECT_EQ(target.Enabled, c.enabled);
        EXPECT_EQ(target.FPanel->Visible, c.panelVisible);
        EXPECT_EQ(target.FPanel->Enabled, c.panelEnabledAfter);
        EXPECT_EQ(target.Width, 40);
        EXPECT_EQ(target.Ratio, 1.5);
        EXPECT_EQ(target.Caption, QStringLiteral("c"));
        EXPECT_EQ(target.Big, int64_t(1) << 40);
        EXPECT_EQ(target.FPanel->Size, 9);
        EXPECT_EQ(target.FInner.Name, QStringLiteral("n"));
        EXPECT_EQ(target.FLines.Strings(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        EXPECT_EQ(target.FLines.Marker, 5);
        EXPECT_EQ(target.FValues->Strings().Strings(), QStringList{QStringLiteral("k=v")});
        // The source is left as it was.
        EXPECT_EQ(source.FPanel->Enabled, c.panelEnabled);
        EXPECT_TRUE(source.FPanel->Visible);
        // Reset so the next case again proves that Visible is copied.
        target.FPanel->Visible = false;
    }

    TFlagged other;
    // A source that is no configuration section, or a null one, is refused with EConvertError.
    EXPECT_THROW(target.Assign(&other), EConvertError);
    EXPECT_THROW(target.Assign(nullptr), EConvertError);

    // String values take lines from any list, and give theirs.
    TValues values;
    TStringList lines(QStringList{QStringLiteral("x=1")});
    // Lines from a plain TStringList are taken over, and AssignTo gives them back.
    values.Assign(lines);
    TStringList back;
    values.AssignTo(back);
    EXPECT_EQ(back.Strings(), QStringList{QStringLiteral("x=1")});
    // Assigning from a list object replaces the earlier lines with its own.
    values.Assign(&source.FLines);
    EXPECT_EQ(values.Strings().Strings(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

} // namespace regconfg_test

#include "regconfgTest.moc"
