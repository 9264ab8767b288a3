/*
 * Exercises TRegistryStore, a store of keys and typed values kept in a JSON file, through a
 * fixture that gives each test its own temporary directory and collects every warning the store
 * raises. Stores are often reopened on the same file to show what reached disk. The tests cover
 * round trips of each value type, case-insensitive names, deleting trees, type checks, damaged,
 * unwritable and unreadable files, batched updates, writing only when the text changes, and how
 * the file name is chosen.
 */
#include "platform/RegistryStore.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class RegistryStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FFile = FDir.filePath(QStringLiteral("registry.json"));
        // Setting the hook returns the one it replaces, kept so TearDown can put it back; the
        // lambda captures this fixture and must not outlive it.
        FPreviousHook = SetRegistryWarningHook([this](const QString& m) { FWarnings.append(m); });
    }
    void TearDown() override { SetRegistryWarningHook(FPreviousHook); }
    // Puts raw bytes in the store's file, so a test can feed the store text it never wrote.
    void WriteFile(const QByteArray& bytes)
    {
        QFile f(FFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QTemporaryDir FDir;
    QString FFile;
    QStringList FWarnings;
    TRegistryWarningHook FPreviousHook;
};

TEST_F(RegistryStoreTest, EveryValueTypeSurvivesTheFile)
{
    const QByteArray binary("\x00\x01\xFF\x7F", 4);
    {
        TRegistryStore store(FFile);
        // The leading separator is ignored: this value lands in the same key as the writes without
        // one.
        store.WriteString(QStringLiteral("\\Software\\Test"), QStringLiteral("Text"), QStringLiteral("h\u00e9llo"));
        store.WriteExpandString(QStringLiteral("Software\\Test"), QStringLiteral("Path"), QStringLiteral("%HOME%"));
        // The 32-bit extremes show that integers keep their full range and sign.
        store.WriteInteger(QStringLiteral("Software\\Test"), QStringLiteral("Min"), INT32_MIN);
        store.WriteInteger(QStringLiteral("Software\\Test"), QStringLiteral("Max"), INT32_MAX);
        store.WriteBinaryData(QStringLiteral("Software\\Test"), QStringLiteral("Bytes"), binary);
        // An empty byte array and a list ending in an empty string must come back as they were,
        // not vanish.
        store.WriteBinaryData(QStringLiteral("Software\\Test"), QStringLiteral("None"), QByteArray());
        store.WriteMultiString(QStringLiteral("Software\\Test"), QStringLiteral("Lines"), {QStringLiteral("a"), QString()});
        // An empty value name is a value of its own, read back with an empty name.
        store.WriteString(QStringLiteral("Software\\Test"), QString(), QStringLiteral("default"));
        // A key with no values is still saved.
        store.CreateKey(QStringLiteral("Software\\Empty"));
    }
    TRegistryStore store(FFile);
    const QString key = QStringLiteral("Software\\\\Test\\"); // doubled and trailing separators count as one
    EXPECT_EQ(store.ReadString(key, QStringLiteral("Text")), QStringLiteral("h\u00e9llo"));
    EXPECT_EQ(store.GetDataType(key, QStringLiteral("Path")), rdExpandString);
    EXPECT_EQ(store.ReadString(key, QStringLiteral("Path")), QStringLiteral("%HOME%"));
    EXPECT_EQ(store.ReadInteger(key, QStringLiteral("Min")), INT32_MIN);
    EXPECT_EQ(store.ReadInteger(key, QStringLiteral("Max")), INT32_MAX);
    EXPECT_EQ(store.ReadBinaryData(key, QStringLiteral("Bytes")), binary);
    EXPECT_EQ(store.GetDataSize(key, QStringLiteral("None")), 0);
    EXPECT_EQ(store.ReadMultiString(key, QStringLiteral("Lines")), QStringList({QStringLiteral("a"), QString()}));
    EXPECT_EQ(store.ReadString(key, QString()), QStringLiteral("default"));
    EXPECT_TRUE(store.KeyExists(QStringLiteral("Software\\Empty")));
    // Value names come back in the order they were first written, the empty name last.
    EXPECT_EQ(store.GetValueNames(key),
              QStringList({"Text", "Path", "Min", "Max", "Bytes", "None", "Lines", ""}));
    EXPECT_EQ(FWarnings, QStringList());
}

TEST_F(RegistryStoreTest, NamesMatchWithoutCaseAndKeepTheirFirstSpelling)
{
    TRegistryStore store(FFile);
    store.WriteInteger(QStringLiteral("Software\\MyApp"), QStringLiteral("Width"), 1);
    // Key and value names match regardless of case, so this overwrites Width instead of adding a
    // second value.
    store.WriteInteger(QStringLiteral("SOFTWARE\\myapp"), QStringLiteral("WIDTH"), 2);
    store.CreateKey(QStringLiteral("software\\beta"));
    // CreateKey reports false when the key already exists, here under another case.
    EXPECT_FALSE(store.CreateKey(QStringLiteral("Software\\BETA")));
    EXPECT_EQ(store.ReadInteger(QStringLiteral("software\\MYAPP"), QStringLiteral("width")), 2);
    // The value keeps the spelling it was first written with.
    EXPECT_EQ(store.GetValueNames(QStringLiteral("Software\\MyApp")), QStringList({"Width"}));
    // This is not creation order: MyApp was created before beta.
    EXPECT_EQ(store.GetKeyNames(QStringLiteral("Software")), QStringList({"beta", "MyApp"}));
    // An empty key name stands for the root.
    EXPECT_EQ(store.GetKeyNames(QString()), QStringList({"Software"}));
}

TEST_F(RegistryStoreTest, DeleteKeyRemovesTheWholeTree)
{
    TRegistryStore store(FFile);
    store.WriteString(QStringLiteral("A\\B\\C"), QStringLiteral("x"), QStringLiteral("1"));
    store.WriteString(QStringLiteral("A\\Keep"), QStringLiteral("y"), QStringLiteral("2"));
    // Deleting a key takes its subkeys with it; once it is gone, a second delete reports false.
    EXPECT_TRUE(store.DeleteKey(QStringLiteral("a\\b")));
    EXPECT_FALSE(store.DeleteKey(QStringLiteral("A\\B")));
    EXPECT_FALSE(store.KeyExists(QStringLiteral("A\\B\\C")));
    // A fresh store on the same file shows the deletion reached disk and left the sibling key
    // alone.
    EXPECT_EQ(TRegistryStore(FFile).GetKeyNames(QStringLiteral("A")), QStringList({"Keep"}));
    // Value names match regardless of case when deleting too.
    EXPECT_TRUE(store.DeleteValue(QStringLiteral("A\\Keep"), QStringLiteral("Y")));
    EXPECT_FALSE(store.ValueExists(QStringLiteral("A\\Keep"), QStringLiteral("y")));
    EXPECT_TRUE(store.KeyExists(QStringLiteral("A\\Keep"))); // a key outlives its values
}

TEST_F(RegistryStoreTest, WrongTypeOrMissingValueRaises)
{
    TRegistryStore store;
    store.WriteString(QStringLiteral("K"), QStringLiteral("S"), QStringLiteral("5"));
    store.WriteInteger(QStringLiteral("K"), QStringLiteral("I"), 5);
    // Each read demands its own type: ReadInteger refuses a string of digits, and string, binary
    // and multi-string reads refuse the types shown.
    EXPECT_THROW(store.ReadInteger(QStringLiteral("K"), QStringLiteral("S")), ERegistryException);
    EXPECT_THROW(store.ReadString(QStringLiteral("K"), QStringLiteral("I")), ERegistryException);
    EXPECT_THROW(store.ReadBinaryData(QStringLiteral("K"), QStringLiteral("S")), ERegistryException);
    EXPECT_THROW(store.ReadMultiString(QStringLiteral("K"), QStringLiteral("S")), ERegistryException);
    // Missing values and missing keys raise as well, while GetDataSize answers -1 instead of
    // raising.
    EXPECT_THROW(store.ReadString(QStringLiteral("K"), QStringLiteral("missing")), ERegistryException);
    EXPECT_THROW(store.ReadString(QStringLiteral("Nokey"), QStringLiteral("S")), ERegistryException);
    EXPECT_EQ(store.GetDataSize(QStringLiteral("K"), QStringLiteral("missing")), -1);
    EXPECT_EQ(store.GetDataSize(QStringLiteral("K"), QStringLiteral("S")), 4); // "5" and its terminator in UTF-16
    // Another type replaces the value.
    store.WriteInteger(QStringLiteral("K"), QStringLiteral("S"), 7);
    EXPECT_EQ(store.ReadInteger(QStringLiteral("K"), QStringLiteral("S")), 7);
}

TEST_F(RegistryStoreTest, DamagedFileIsReportedAndReplacedByAnEmptyStore)
{
    // Each text is damaged differently: not JSON, not an object, an integer stored as a string,
    // integers outside 32 bits (4294967296, 2147483648, -2147483649) or not whole, binary data the
    // store cannot decode, an unknown type, and a key name containing the separator.
    const QList<QByteArray> damaged = {
        "{ not json",
        "[1, 2]",
        R"({"root": {"values": [{"name": "x", "type": "integer", "data": "12"}]}})",
        R"({"root": {"values": [{"name": "x", "type": "integer", "data": 4294967296}]}})",
        R"({"root": {"values": [{"name": "x", "type": "integer", "data": 2147483648}]}})",
        R"({"root": {"values": [{"name": "x", "type": "integer", "data": -2147483649}]}})",
        R"({"root": {"values": [{"name": "x", "type": "integer", "data": -1e+39}]}})",
        R"({"root": {"values": [{"name": "x", "type": "integer", "data": 1e300}]}})",
        R"({"root": {"values": [{"name": "x", "type": "integer", "data": 1.5}]}})",
        R"({"root": {"values": [{"name": "x", "type": "binary", "data": "@@@"}]}})",
        R"({"root": {"values": [{"name": "x", "type": "weird", "data": ""}]}})",
        R"({"root": {"keys": [{"name": "a\\b"}]}})",
    };
    for (const QByteArray& bytes : damaged) {
        SCOPED_TRACE(bytes.toStdString());
        FWarnings.clear();
        WriteFile(bytes);
        TRegistryStore store(FFile);
        // Each damaged file gives exactly one warning and an empty tree, and the first write
        // replaces it with a file a fresh store can read.
        EXPECT_EQ(FWarnings.size(), 1);
        EXPECT_TRUE(store.GetKeyNames(QString()).isEmpty());
        store.WriteString(QStringLiteral("K"), QStringLiteral("v"), QStringLiteral("ok"));
        EXPECT_EQ(TRegistryStore(FFile).ReadString(QStringLiteral("K"), QStringLiteral("v")), QStringLiteral("ok"));
    }
}

// A file that cannot be written never stops a change: the value is kept in memory, the failure is said
// once (not at every change), and said again only after a write in between worked. Flush still raises.
TEST_F(RegistryStoreTest, UnwritableFileKeepsChangesInMemoryAndSaysSoOnce)
{
    // Two paths that cannot hold a file, whatever the file modes say: a folder stands in the
    // file's place, or the file's folder is itself a file.
    const struct {
        const char* Name;
        std::function<QString()> Make; // the store's file name
    } cases[] = {
        // Works as root too, where file modes are no obstacle.
        {"a folder in the file's place", [this] { QDir(FDir.path()).mkdir("taken.json"); return FDir.filePath("taken.json"); }},
        {"its folder is a file",
         [this] {
             // Opening for writing creates an empty plain file, closed when the lambda returns; no
             // path below it can be created.
             QFile file(FDir.filePath("plain"));
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             return FDir.filePath("plain/registry.json");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        FWarnings.clear();
        TRegistryStore store(c.Make());
        EXPECT_NO_THROW(store.WriteString(QStringLiteral("K"), QStringLiteral("a"), QStringLiteral("1")));
        EXPECT_NO_THROW(store.WriteInteger(QStringLiteral("K"), QStringLiteral("b"), 2));
        // A batch that ends in a failed write must not throw either.
        store.BeginUpdate();
        store.WriteString(QStringLiteral("K"), QStringLiteral("c"), QStringLiteral("3"));
        EXPECT_NO_THROW(store.EndUpdate());
        EXPECT_EQ(store.ReadString(QStringLiteral("K"), QStringLiteral("a")), QStringLiteral("1"));
        EXPECT_EQ(store.ReadInteger(QStringLiteral("K"), QStringLiteral("b")), 2);
        EXPECT_EQ(store.ReadString(QStringLiteral("K"), QStringLiteral("c")), QStringLiteral("3"));
        const QStringList written = FWarnings.filter(QStringLiteral("cannot be written"));
        ASSERT_EQ(written.size(), 1) << FWarnings.join('\n').toStdString();
        // The warning names the file in the platform's own separators.
        EXPECT_TRUE(written[0].contains(QDir::toNativeSeparators(store.FileName()))) << written[0].toStdString();
        // Flush reports the failure that the writes kept quiet.
        EXPECT_THROW(store.Flush(), ERegistryException);
    }

    // Writable again: the next change writes everything kept; a later failure is said anew.
    const QString file = FDir.filePath("taken.json");
    FWarnings.clear();
    // The folder the first case made is still in place, so this store starts out unable to write.
    TRegistryStore store(file);
    store.WriteString(QStringLiteral("K"), QStringLiteral("a"), QStringLiteral("1"));
    ASSERT_EQ(FWarnings.filter(QStringLiteral("cannot be written")).size(), 1);
    // With the folder gone, the next write saves a and b together, which a fresh store confirms.
    ASSERT_TRUE(QDir(file).removeRecursively());
    store.WriteString(QStringLiteral("K"), QStringLiteral("b"), QStringLiteral("2"));
    EXPECT_EQ(TRegistryStore(file).ReadString(QStringLiteral("K"), QStringLiteral("a")), QStringLiteral("1"));
    ASSERT_TRUE(QFile::remove(file));
    // The path is blocked again: the first of the next two writes warns anew and the second stays
    // quiet, two warnings in all.
    ASSERT_TRUE(QDir(FDir.path()).mkdir("taken.json"));
    store.WriteString(QStringLiteral("K"), QStringLiteral("c"), QStringLiteral("3"));
    store.WriteString(QStringLiteral("K"), QStringLiteral("d"), QStringLiteral("4"));
    EXPECT_EQ(FWarnings.filter(QStringLiteral("cannot be written")).size(), 2);
}

TEST_F(RegistryStoreTest, AFileThatCannotBeReadIsNeverWrittenOver)
{
    // Another user's settings file (mode 000 here): defaults are used, changes are kept in memory, and the
    // file keeps every byte it had.
    const QByteArray theirs = "{\"version\":1,\"root\":{\"keys\":{}}} theirs";
    {
        QFile file(FFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(theirs);
    }
    // An empty permission set is mode 000.
    ASSERT_TRUE(QFile::setPermissions(FFile, QFileDevice::Permissions()));
    // Some users, root among them, can still read such a file; nothing can be shown then, so the
    // modes are restored and the test skipped.
    if (QFile probe(FFile); probe.open(QIODevice::ReadOnly)) {
        QFile::setPermissions(FFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        GTEST_SKIP() << "file modes do not keep this user from reading";
    }
    TRegistryStore store(FFile);
    // The read failure is reported once, and the store starts without the file's contents.
    EXPECT_EQ(FWarnings.filter(QStringLiteral("cannot be read")).size(), 1);
    EXPECT_NO_THROW(store.WriteString(QStringLiteral("K"), QStringLiteral("a"), QStringLiteral("1")));
    EXPECT_EQ(store.ReadString(QStringLiteral("K"), QStringLiteral("a")), QStringLiteral("1"));
    // The store does not write over a file it could not read, and says so once.
    EXPECT_EQ(FWarnings.filter(QStringLiteral("cannot be written")).size(), 1);
    ASSERT_TRUE(QFile::setPermissions(FFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QFile file(FFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Every byte is unchanged, the trailing text included.
    EXPECT_EQ(file.readAll(), theirs);
}

TEST_F(RegistryStoreTest, BatchWritesOnceAtTheEndAndReopenSeesOtherWriters)
{
    TRegistryStore first(FFile);
    first.BeginUpdate();
    first.WriteString(QStringLiteral("K"), QStringLiteral("v"), QStringLiteral("1"));
    // While the batch is open nothing reaches the file, so a second store does not see v.
    EXPECT_FALSE(TRegistryStore(FFile).ValueExists(QStringLiteral("K"), QStringLiteral("v")));
    first.EndUpdate();
    EXPECT_TRUE(TRegistryStore(FFile).ValueExists(QStringLiteral("K"), QStringLiteral("v")));

    TRegistryStore(FFile).WriteString(QStringLiteral("K"), QStringLiteral("w"), QStringLiteral("2"));
    // Reload rereads the file and picks up a value another store wrote there.
    first.Reload();
    EXPECT_EQ(first.ReadString(QStringLiteral("K"), QStringLiteral("w")), QStringLiteral("2"));
}

// A change that leaves the file's text as it is (a settings object saved as it was read, a key erased and
// written back the same in one batch) writes nothing; a real change replaces the file.
TEST_F(RegistryStoreTest, OnlyAChangedTextReplacesTheFile)
{
    // A replaced file gets a new inode, so an unchanged inode means the file was left alone.
    const auto inode = [this] {
        struct stat info{};
        EXPECT_EQ(::stat(QFile::encodeName(FFile).constData(), &info), 0);
        return info.st_ino;
    };
    {
        TRegistryStore seed(FFile);
        seed.WriteString(QStringLiteral("K"), QStringLiteral("a"), QStringLiteral("1"));
        seed.WriteInteger(QStringLiteral("K\\Sub"), QStringLiteral("b"), 2);
    }
    TRegistryStore store(FFile);
    const ino_t read = inode();
    const struct {
        const char* Name;
        std::function<void()> Change;
    } same[] = {
        {"a value written as it is", [&] { store.WriteString(QStringLiteral("K"), QStringLiteral("a"), QStringLiteral("1")); }},
        {"a key erased and written back in a batch",
         [&] {
             store.BeginUpdate();
             // Erasing K\Sub and writing the same value back in one batch ends with the same text,
             // so EndUpdate writes nothing.
             store.DeleteKey(QStringLiteral("K\\Sub"));
             store.WriteInteger(QStringLiteral("K\\Sub"), QStringLiteral("b"), 2);
             store.EndUpdate();
         }},
    };
    for (const auto& c : same) {
        c.Change();
        EXPECT_EQ(inode(), read) << c.Name;
    }
    store.WriteString(QStringLiteral("K"), QStringLiteral("a"), QStringLiteral("2"));
    // A real change gives the file a new inode.
    EXPECT_NE(inode(), read);
    EXPECT_EQ(TRegistryStore(FFile).ReadString(QStringLiteral("K"), QStringLiteral("a")), QStringLiteral("2"));
    // Written back as it was read: that is a change of the file too.
    const ino_t changed = inode();
    // The text on disk now holds 2, so restoring 1 is a change and writes again.
    store.WriteString(QStringLiteral("K"), QStringLiteral("a"), QStringLiteral("1"));
    EXPECT_NE(inode(), changed);
    EXPECT_EQ(TRegistryStore(FFile).ReadString(QStringLiteral("K"), QStringLiteral("a")), QStringLiteral("1"));
    // A file removed behind the store's back is written again at the next change, even one to the same text.
    ASSERT_TRUE(QFile::remove(FFile));
    // The file is gone, so even a same-text write recreates it, with the whole tree: K\Sub's value
    // comes back too.
    store.WriteString(QStringLiteral("K"), QStringLiteral("a"), QStringLiteral("1"));
    EXPECT_EQ(TRegistryStore(FFile).ReadInteger(QStringLiteral("K\\Sub"), QStringLiteral("b")), 2);
}

TEST_F(RegistryStoreTest, FileNameOverrideWinsOverEnvironment)
{
    // The environment names the file when no override is set.
    qputenv("ATELIER_REGISTRY_FILE", FFile.toUtf8());
    // SetRegistryFileName returns the override it replaces, kept to restore at the end; an empty
    // name clears the override.
    const QString previous = SetRegistryFileName(QString());
    EXPECT_EQ(RegistryFileName(), FFile);
    const QString other = FDir.filePath(QStringLiteral("other.json"));
    SetRegistryFileName(other);
    EXPECT_EQ(RegistryFileName(), other);
    // OpenCurrentUser opens the file that the override names.
    EXPECT_EQ(TRegistryStore::OpenCurrentUser()->FileName(), other);
    SetRegistryFileName(previous);
    qunsetenv("ATELIER_REGISTRY_FILE");
}

} // namespace
