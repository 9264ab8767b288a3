/*
 * Helpers shared by the fuzz targets. They wrap the fuzzer's bytes, do one-time setup of the
 * model's registrations and of a GUI application, give a scratch folder emptied on each call, and
 * write files. FuzzRun decides what an exception means. An assertion failure goes to FuzzFinding,
 * which reports it and aborts the process so the fuzzer keeps the input. Any other Exception is
 * taken as the input's own fault and ends the run quietly. The setup functions do their work once
 * per process through static initializers, so a target may call them on every input.
 */
#include "FuzzCommon.h"

#include "kinds/koIconEncoder.h"
#include "kinds/koResourceItemAnimatedIconCursor.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemImage.h"
#include "kinds/koResourceItemPNG.h"
#include "kinds/koResourceItemString.h"
#include "kinds/rcwriter/koResourceModuleRCStringTableWriter.h"
#include "model/koResourceItemSymbols.h"
#include "model/koResourceModulePE.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesKinds.h"
#include "platform/Exceptions.h"
#include "platform/PublishedProperties.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>

QByteArray FuzzBytes(const uint8_t* data, size_t size)
{
    // fromRawData does not copy, so the array points into the fuzzer's buffer and must not outlive
    // the call that passed data.
    return QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
}

void FuzzInitializeModel()
{
    // The lambda runs only the first time; later calls just read the static, so every registration
    // happens once per process.
    static const bool started = [] {
        PublishedProperties_Initialize();
        koResources_Initialize();
        koResourcesItem_Initialize();
        koResourcesKinds_Initialize();
        koResourceItemSymbols_Initialize();
        koResourceItemImage_Initialize();
        koResourceItemBitmap_Initialize();
        koIconEncoder_Initialize();
        koResourceItemIconCursor_Initialize();
        koResourceItemAnimatedIconCursor_Initialize();
        koResourceItemPNG_Initialize();
        koResourceItemString_Initialize();
        koResourceModuleRes_Initialize();
        koResourceModuleRC_Initialize();
        koResourceModulePE_Initialize();
        koResourceModuleRCStringTableWriter_Initialize();
        return true;
    }();
    (void)started;
}

void FuzzInitializeGui()
{
    static std::unique_ptr<QGuiApplication> application = [] {
        // A platform the user has set is kept; otherwise offscreen lets the application start
        // without a display.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication keeps references to argc and argv, so they are static to stay valid as
        // long as the application.
        static int argc = 1;
        static char name[] = "fuzz";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
}

QString FuzzScratchFolder()
{
    // The folder is created once per process and, being static, is removed when the process exits.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/atelier-fuzz-XXXXXX"));
    if (!folder.isValid()) FuzzFinding(QStringLiteral("no scratch folder"));
    QDir dir(folder.path());
    // Each call empties the folder, hidden and system entries included, so a target never sees
    // what an earlier input left behind.
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System)) {
        const QString path = dir.filePath(entry);
        // Files go with remove; an entry remove cannot delete is taken as a folder and removed
        // with its contents.
        if (!QFile::remove(path)) QDir(path).removeRecursively();
    }
    return folder.path();
}

void FuzzWriteFile(const QString& FileName, const uint8_t* data, size_t size)
{
    QFile file(FileName);
    // A short write is a finding too, because the target would otherwise run on only part of the
    // input.
    if (!file.open(QIODevice::WriteOnly) || file.write(FuzzBytes(data, size)) != qint64(size))
        FuzzFinding(QStringLiteral("cannot write ") + FileName);
}

void FuzzFinding(const QString& Message)
{
    std::fprintf(stderr, "FUZZ FINDING: %s\n", Message.toLocal8Bit().constData());
    std::fflush(stderr);
    // Aborting rather than returning makes the fuzzer record the input as a crash.
    std::abort();
}

void FuzzRun(const std::function<void()>& Body)
{
    try {
        Body();
    } catch (const EAssertionFailed& e) {
        FuzzFinding(e.Message());
    } catch (const Exception& e) {
        // A message that mentions a failed assertion is a finding even when it comes as a plain
        // Exception; any other message only rejects the input.
        if (e.Message().contains(QLatin1String("Assertion failed"))) FuzzFinding(e.Message());
        // The environment is read once per process.
        static const bool verbose = qEnvironmentVariableIsSet("FUZZ_VERBOSE");
        if (verbose) std::fprintf(stderr, "rejected: %s\n", e.Message().toLocal8Bit().constData());
    }
}
