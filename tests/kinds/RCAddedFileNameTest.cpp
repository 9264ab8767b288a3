// How a script names a file added to its module from disk: from the script's folder in the script's own
// separator where the file lies inside the project, else a name beside the project's resource files that
// nothing else there takes.
#include "kinds/koResourceItemRcData.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourcesModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace rc_added_file_name_test {

namespace {
// Creates the parent folder before opening, because QFile will not open a path whose folders are
// missing; true only when the file opens and every byte of Data is written, so a short write also
// counts as failure.
bool Write(const QString& Path, const QByteArray& Data)
{
    QDir().mkpath(QFileInfo(Path).absolutePath());
    QFile file(Path);
    // The && stops at a failed open, so nothing is written then.
    return file.open(QIODevice::WriteOnly) && file.write(Data) == Data.size();
}
} // namespace

// Each case builds a fresh module whose other resources carry the script's spellings, adds one
// item with no file name, and checks the name RCAddedFileName picks for a file on disk and the
// flag it sets in its last argument.
TEST(RCAddedFileName, InsideSpelledAsTheScriptOutsideGetsAFreeNameBesideItsFiles)
{
    // The project folder and the outside file both lie under this folder, which is removed with
    // everything in it when the test ends; the project folder itself comes into being when the
    // inside file is written.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString project = dir.filePath(QStringLiteral("project"));
    const QString outside = dir.filePath(QStringLiteral("elsewhere/banner.bmp"));
    // The outside file holds the bytes "outside", which the "same bytes" case repeats as
    // ExistingData.
    ASSERT_TRUE(Write(outside, "outside"));
    ASSERT_TRUE(Write(QDir(project).filePath(QStringLiteral("res/pics/splash.bmp")), "inside"));
    struct TCase {
        const char* Name;
        QStringList Others;     // the other resources' file names, as the script writes them
        QString File;           // the file added
        QString Existing;       // a file already in the project at that place; empty: none
        QByteArray ExistingData;
        QString Expected;
        bool Copied;
    } cases[] = {
        {"inside, backslashes", {QStringLiteral("res\\logo.bmp")}, QDir(project).filePath(QStringLiteral("res/pics/splash.bmp")), {}, {},
         QStringLiteral("res\\pics\\splash.bmp"), false},
        {"inside, slashes", {QStringLiteral("res/logo.bmp")}, QDir(project).filePath(QStringLiteral("res/pics/splash.bmp")), {}, {},
         QStringLiteral("res/pics/splash.bmp"), false},
        {"inside, no folder named: slashes", {QStringLiteral("logo.bmp")}, QDir(project).filePath(QStringLiteral("res/pics/splash.bmp")),
         {}, {}, QStringLiteral("res/pics/splash.bmp"), false},
        {"outside, beside the resources' files", {QStringLiteral("res\\logo.bmp"), QStringLiteral("res\\app.ico")}, outside, {}, {},
         QStringLiteral("res\\banner.bmp"), true},
        {"outside, no folder of files: beside the script", {QStringLiteral("logo.bmp")}, outside, {}, {}, QStringLiteral("banner.bmp"), true},
        {"outside, another file of that name there", {QStringLiteral("res\\logo.bmp")}, outside, QStringLiteral("res/banner.bmp"), "other",
         QStringLiteral("res\\banner_2.bmp"), true},
        {"outside, the same bytes there already", {QStringLiteral("res\\logo.bmp")}, outside, QStringLiteral("res/banner.bmp"), "outside",
         QStringLiteral("res\\banner.bmp"), true},
        {"outside, another resource names the file", {QStringLiteral("res\\logo.bmp"), QStringLiteral("res\\banner.bmp")}, outside, {}, {},
         QStringLiteral("res\\banner_2.bmp"), true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case begins without res/banner.bmp, so a file left at that place by an earlier case
        // cannot change the name the next case expects.
        QFile::remove(QDir(project).filePath(QStringLiteral("res/banner.bmp")));
        // ExistingData decides the result: "outside" equals the added file's bytes and keeps
        // res\banner.bmp, while "other" differs and moves the name to res\banner_2.bmp.
        if (!c.Existing.isEmpty()) ASSERT_TRUE(Write(QDir(project).filePath(c.Existing), c.ExistingData));
        TResourceModule module;
        // Ordinals count up from 1 so no two items share an ident: with two other resources they
        // take 1 and 2 and the added item takes 3.
        uint16_t number = 1;
        for (const QString& other : c.Others) {
            auto* item = new TRcDataResourceItem(TResourceIdent::FromOrdinal(number++));
            item->SetModule(&module);
            // The module now holds these spellings; the separator and folder of the expected name
            // follow them, e.g. res\logo.bmp gives backslashes and the res folder.
            item->SetFilename(other);
        }
        // The added item has no file name of its own, so only the others' names steer the result.
        auto* added = new TRcDataResourceItem(TResourceIdent::FromOrdinal(number));
        added->SetModule(&module);
        // The flag starts opposite to the expected value, so the check below fails unless
        // RCAddedFileName sets it.
        bool copied = !c.Copied;
        EXPECT_EQ(RCAddedFileName(added, project, c.File, copied), c.Expected);
        EXPECT_EQ(copied, c.Copied);
    }
}

} // namespace rc_added_file_name_test
