/*
 * Turns file names as scripts store them, which may use backslashes, into paths this file system
 * takes, tests and joins such paths, and finds bare names in the folders of PATH.
 * EnsureFileDirectory checks a file's folder and creates it when missing, first asking through the
 * prompt hook that SetDirectoryPromptHook installs and that all calls share. ReplaceFileContents
 * writes one file through QSaveFile, and TStagedFiles does the same for several: Add writes each
 * to its temporary file and Commit then puts them in their targets' places.
 */
#include "koResourceModuleRCWriterPath.h"

#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/SysUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QSaveFile>

namespace {
const char* const SDirectoryNotFoundCaption = "Directory not found";
const char* const SCreateDirectoryPrompt = "The directory \"%s\" does not exist.\rDo you wish to create it for the file \"%s\"?";
const char* const SCannotCreateDirectory = "Cannot create the directory \"%s\" for the file \"%s\"";
const char* const SCannotCreateFile = "Cannot create file \"%s\". %s";

TDirectoryPromptHook& DirectoryPrompt()
{
    // A function-local static is built on first use. It stays empty until SetDirectoryPromptHook
    // installs a hook, and while it is empty EnsureFileDirectory creates folders without asking.
    static TDirectoryPromptHook hook;
    return hook;
}

// Scripts written on Windows separate folders with backslashes.
QString FileSystemPath(const QString& Path)
{
    QString result = Path;
    result.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return result;
}
} // namespace

bool PathIsRelative(const QString& Path)
{
    if (Path.isEmpty()) return true;
    if (Path.at(0) == QLatin1Char('/') || Path.at(0) == QLatin1Char('\\')) return false;
    // Only the first two characters are checked, so "C:x" counts as absolute and "ab" as relative.
    return !(Path.size() >= 2 && Path.at(1) == QLatin1Char(':') && Path.at(0).isLetter());
}

QString PathAppend(const QString& Path, const QString& More)
{
    const QString more = FileSystemPath(More);
    // An empty Path gives More with its leading slashes kept. Otherwise, for example, "a\b" and
    // "\c" give "a/" then "c", which is "a/b/c".
    if (Path.isEmpty()) return more;
    QString result = FileSystemPath(Path);
    if (!result.endsWith(QLatin1Char('/'))) result += QLatin1Char('/');
    qsizetype start = 0;
    while (start < more.size() && more.at(start) == QLatin1Char('/')) ++start;
    return result + more.mid(start);
}

bool FindOnPath(QString& FileName)
{
    // Names with folders in them are still joined to each PATH folder; only empty and absolute
    // names are not searched.
    if (FileName.isEmpty() || !PathIsRelative(FileName)) return false;
    const QString path = QProcessEnvironment::systemEnvironment().value(QStringLiteral("PATH"));
    // Empty entries are skipped, and the first folder holding a regular file of that name wins.
    for (const QString& folder : path.split(QDir::listSeparator(), Qt::SkipEmptyParts)) {
        const QFileInfo candidate(QDir(folder), FileSystemPath(FileName));
        if (candidate.isFile()) {
            FileName = candidate.absoluteFilePath();
            return true;
        }
    }
    return false;
}

TDirectoryPromptHook SetDirectoryPromptHook(TDirectoryPromptHook Hook)
{
    TDirectoryPromptHook previous = std::move(DirectoryPrompt());
    DirectoryPrompt() = std::move(Hook);
    return previous;
}

bool EnsureFileDirectory(const QString& FileName, const QString& DisplayName)
{
    const QString folder = QFileInfo(FileSystemPath(FileName)).absolutePath();
    // A folder that already exists never reaches the prompt.
    if (QFileInfo(folder).isDir()) return true;
    const QString shown = PathIsRelative(DisplayName) ? DisplayName : ExtractFileName(FileSystemPath(DisplayName));
    if (const TDirectoryPromptHook& prompt = DirectoryPrompt()) {
        if (!prompt(QString::fromLatin1(SDirectoryNotFoundCaption),
                    Format(QString::fromLatin1(SCreateDirectoryPrompt), {QDir::toNativeSeparators(folder), shown})))
            return false;
    }
    // Parents too: a single missing level is the rare case.
    if (!QDir().mkpath(folder))
        throw EOSError(Format(QString::fromLatin1(SCannotCreateDirectory), {QDir::toNativeSeparators(folder), shown}));
    return true;
}

void ReplaceFileContents(const QString& FileName, const QByteArray& Data)
{
    QSaveFile file(FileSystemPath(FileName));
    // A short write counts as a failure. Without commit the temporary file is dropped and the
    // target is left untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(Data) != Data.size() || !file.commit())
        throw EFCreateError(Format(QString::fromLatin1(SCannotCreateFile), {FileName, file.errorString()}));
}

TStagedFiles::TStagedFiles() = default;

TStagedFiles::~TStagedFiles() = default;

void TStagedFiles::Add(const QString& FileName, const QByteArray& Data)
{
    // QSaveFile cannot be copied or moved, so the vector holds owning pointers to it.
    auto file = std::make_unique<QSaveFile>(FileSystemPath(FileName));
    if (!file->open(QIODevice::WriteOnly) || file->write(Data) != Data.size())
        throw EFCreateError(Format(QString::fromLatin1(SCannotCreateFile), {FileName, file->errorString()}));
    // The file joins FFiles only after all its bytes are written; on a throw it is destroyed,
    // which drops its temporary file.
    FFiles.emplace_back(FileName, std::move(file));
}

void TStagedFiles::Commit()
{
    // A failed commit throws at once. Files before it have already replaced their targets, while
    // it and the later ones stay in FFiles.
    for (auto& [name, file] : FFiles)
        if (!file->commit()) throw EFCreateError(Format(QString::fromLatin1(SCannotCreateFile), {name, file->errorString()}));
    // Clearing after a full commit lets the object collect a new set.
    FFiles.clear();
}
