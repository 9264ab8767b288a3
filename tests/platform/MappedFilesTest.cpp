#include "platform/MappedFiles.h"
#include "platform/TestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <functional>
#include <string>
#include <optional>

#include <gtest/gtest.h>

namespace {

// Bytes that differ page by page, so a page read from the wrong place shows.
QByteArray Pattern(int64_t Size, char Seed)
{
    QByteArray bytes(qsizetype(Size), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) bytes[i] = char(Seed + i / 4093 + i % 251);
    return bytes;
}

std::optional<QByteArray> Map(const QString& Path, int64_t Size)
{
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return MapFileCopy(file.handle(), Size);
}

class MappedFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        FPath = FFolder.filePath(QStringLiteral("big.res"));
        FRead = Pattern(MappedFileMinSize + 12345, 'a');
        WriteFile(FPath, FRead);
    }
    void TearDown() override { ReleaseUnusedMappings(); }

    QTemporaryDir FFolder;
    QString FPath;
    QByteArray FRead;
};

TEST_F(MappedFiles, SmallFilesAreLeftToTheReader)
{
    const QString small = FFolder.filePath(QStringLiteral("small.res"));
    WriteFile(small, QByteArray(4096, 'x'));
    EXPECT_FALSE(Map(small, 4096).has_value());
    EXPECT_FALSE(IsMappedBytes(QByteArray(4096, 'x')));
}

// What the items keep stays as read whatever this or another program does to the file afterwards: rewritten
// in place, cut short (a mapping of the file itself would fault on the pages past its new end), or removed.
TEST_F(MappedFiles, KeptBytesOutliveChangesOfTheFile)
{
    struct Change {
        const char* Name;
        std::function<void(const QString&)> Make;
    };
    const auto run = [](const QString& command) { ASSERT_EQ(std::system(QFile::encodeName(command).constData()), 0); };
    const Change changes[] = {
        {"rewritten in place", [](const QString& path) {
             QFile file(path);
             ASSERT_TRUE(file.open(QIODevice::ReadWrite));
             file.write(Pattern(file.size(), 'z'));
         }},
        {"cut short", [](const QString& path) { ASSERT_TRUE(QFile::resize(path, 100)); }},
        {"removed", [](const QString& path) { ASSERT_TRUE(QFile::remove(path)); }},
        {"rewritten in place by another program",
         [&](const QString& path) { run(QStringLiteral("head -c 100000 /dev/zero | dd of='%1' conv=notrunc status=none").arg(path)); }},
        {"emptied by another program", [&](const QString& path) { run(QStringLiteral(": > '%1'").arg(path)); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.Name);
        WriteFile(FPath, FRead);
        std::optional<QByteArray> bytes = Map(FPath, FRead.size());
        ASSERT_TRUE(bytes.has_value());
        EXPECT_TRUE(IsMappedBytes(*bytes));
        change.Make(FPath);
        EXPECT_TRUE(*bytes == FRead);
        EXPECT_EQ(bytes->constData()[bytes->size()], '\0');
        bytes.reset();
        ReleaseUnusedMappings();
    }
}

// Pages let go are read again as they were; a write through any copy copies first, so neither the mapping nor
// the other copies change, and the bytes detached a band at a time are the bytes, writable and not mapped.
TEST_F(MappedFiles, PagesLetGoAndWritesKeepTheBytes)
{
    std::optional<QByteArray> bytes = Map(FPath, FRead.size());
    ASSERT_TRUE(bytes.has_value());
    const QByteArray other = *bytes;
    ReleaseMappedPages(bytes->constData() + 5000, 70000);
    ReleaseMappedPages(bytes->constData(), bytes->size());
    EXPECT_TRUE(*bytes == FRead);
    EXPECT_EQ(bytes->constData()[bytes->size()], '\0') << "ended as arrays of their own are";

    QByteArray written = *bytes;
    written[7] = '!';
    EXPECT_FALSE(IsMappedBytes(written));
    EXPECT_EQ(bytes->at(7), FRead.at(7));
    EXPECT_TRUE(other == FRead);

    QByteArray detached = DetachedBytes(*bytes);
    EXPECT_FALSE(IsMappedBytes(detached));
    EXPECT_TRUE(detached == FRead);
    EXPECT_TRUE(IsMappedBytes(*bytes));
    detached[0] = '?';
    EXPECT_TRUE(*bytes == FRead);
}

TEST_F(MappedFiles, UnmappedOnceNoArrayHoldsThem)
{
    ReleaseUnusedMappings();
    const int64_t before = MappedBytesTotal();
    std::optional<QByteArray> bytes = Map(FPath, FRead.size());
    ASSERT_TRUE(bytes.has_value());
    QByteArray copy = *bytes;
    bytes.reset();
    ReleaseUnusedMappings();
    EXPECT_EQ(MappedBytesTotal(), before + FRead.size());
    EXPECT_TRUE(copy == FRead);
    copy = QByteArray();
    ReleaseUnusedMappings();
    EXPECT_EQ(MappedBytesTotal(), before);
}

// Left to the reader, which meets the file as it is.
TEST_F(MappedFiles, AFileShorterThanAskedIsNotMapped)
{
    EXPECT_FALSE(Map(FPath, FRead.size() + 4096).has_value());
}

} // namespace
