#include "RcProjectFiles.h"

#include "kinds/rcwriter/RcScriptSource.h"
#include "kinds/rcwriter/RcTokenWriterSupport.h"
#include "model/koResourcesItem.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/CodePages.h"
#include "rccompiler/RcScriptConventions.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <algorithm>
#include <functional>

namespace {

// A text file's characters: UTF-16 after its mark, UTF-8 after its mark or where the bytes are UTF-8,
// else the ANSI code page (file names are ASCII in nearly every script; the rest only has to be read past).
QString FileText(const QByteArray& Bytes)
{
    if (Bytes.size() >= 2 && uint8_t(Bytes[0]) == 0xFF && uint8_t(Bytes[1]) == 0xFE)
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData() + 2), (Bytes.size() - 2) / 2);
    if (Bytes.startsWith("\xEF\xBB\xBF")) return QString::fromUtf8(Bytes.mid(3));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(Bytes);
    if (!utf8.hasError()) return text;
    return CodePageToUnicode(Bytes, RCAnsiCodePage());
}

// A file's bytes as the compile read it, else as the disk holds it (nullopt where it cannot be read).
std::optional<QByteArray> TextBytes(const TRCScriptSource& Source, const QString& Path)
{
    if (const auto read = Source.Texts.constFind(Path); read != Source.Texts.cend()) return *read;
    QFile file(Path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    return file.readAll();
}

// A string literal's text as a file name: "\\" is one backslash, "" one quote.
QString LiteralFileName(QString Body)
{
    Body.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    Body.replace(QStringLiteral("\"\""), QStringLiteral("\""));
    return Body;
}

// The entries of a folder named Part: its own case when an entry has it, else the first in any case (an
// empty name for none).
using TEntryLookup = std::function<QString(const QString& Folder, const QString& Part)>;

QString EntryOnDisk(const QString& Folder, const QString& Part)
{
    if (QFileInfo::exists(Folder + QLatin1Char('/') + Part)) return Part;
    for (const QString& entry : QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (entry.compare(Part, Qt::CaseInsensitive) == 0) return entry;
    return {};
}

QString FindProjectFile(const QString& Folder, const QString& Name, const TEntryLookup& Entry, bool ExactFirst)
{
    QString name = Name.trimmed();
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.isEmpty() || name.contains(QChar(0)) || name.startsWith(QLatin1Char('/')) ||
        (name.size() >= 2 && name.at(1) == QLatin1Char(':')))
        return {};
    if (ExactFirst) {
        const QString exact = QDir::cleanPath(Folder + QLatin1Char('/') + name);
        if (QFileInfo(exact).isFile()) return exact;
    }
    QString current = QDir::cleanPath(Folder);
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        if (part == QLatin1String("..")) {
            current = QDir::cleanPath(current + QStringLiteral("/.."));
            continue;
        }
        const QString match = Entry(current, part);
        if (match.isEmpty()) return {};
        current += QLatin1Char('/') + match;
    }
    return QFileInfo(current).isFile() ? QDir::cleanPath(current) : QString();
}

// An #include line's name, quoted or in angle brackets (captured as 1), in a text of many lines.
const QRegularExpression& IncludeLines()
{
    static const QRegularExpression include(QStringLiteral(R"(^[ \t]*#[ \t]*include[ \t]*[<"]([^">\r\n]+)[">])"),
                                            QRegularExpression::MultilineOption);
    return include;
}

class TProjectScan {
public:
    TProjectScan(const TRCScriptSource& Source) : FSource(Source), FFolder(QFileInfo(Source.ScriptFile).absolutePath())
    {
        FRoot = QDir::cleanPath(FFolder) + QLatin1Char('/');
        FSeen.insert(Source.ScriptFile);
    }

    // A file of the project, found; Text: its #include lines and literals are followed too.
    void Add(const QString& Path, bool Text)
    {
        if (Path.isEmpty() || !Path.startsWith(FRoot) || FSeen.contains(Path)) return;
        FSeen.insert(Path);
        FFiles << Path;
        if (Text) {
            FPending << Path;
            FTextFiles << Path;
        }
    }

    // What the text names, looked for beside From (a file's folder) and then beside the script.
    void Follow(const QString& Text, const QString& From)
    {
        const QRegularExpression& include = IncludeLines();
        static const QRegularExpression literal(QStringLiteral(R"re("((?:[^"\\\r\n]|\\.|"")+)")re"));
        for (const QRegularExpressionMatch& match : include.globalMatch(Text)) Add(Find(match.captured(1), From), true);
        for (const QRegularExpressionMatch& match : literal.globalMatch(Text)) {
            const QString name = LiteralFileName(match.captured(1));
            if (name.size() < 260 && !name.contains(QLatin1Char('\n'))) Add(Find(name, From), false);
        }
    }

    // The text files found and not yet read, each read once.
    void FollowPending()
    {
        while (!FPending.isEmpty()) {
            const QString path = FPending.takeFirst();
            if (const std::optional<QByteArray> bytes = TextBytes(FSource, path))
                Follow(FileText(*bytes), QFileInfo(path).absolutePath());
        }
    }

    // As RCFindProjectFile, with each folder listed once: a script's thousands of literals that name no
    // file are each looked up in the same folders.
    QString Find(const QString& Name, const QString& From) const
    {
        const TEntryLookup entry = [this](const QString& Folder, const QString& Part) { return ListedEntry(Folder, Part); };
        // A name that climbs out of a folder that is not there still names the file its cleaned path does.
        const bool exactFirst = Name.contains(QLatin1String(".."));
        if (!From.isEmpty())
            if (const QString found = FindProjectFile(From, Name, entry, exactFirst); !found.isEmpty()) return found;
        return FindProjectFile(FFolder, Name, entry, exactFirst);
    }

    const QString& Folder() const { return FFolder; }
    const QStringList& TextFiles() const { return FTextFiles; }
    const QStringList& Files() const { return FFiles; }

private:
    struct TListing {
        QSet<QString> Names;
        QHash<QString, QString> Folded; // lower case -> the first entry of that name in any case
    };
    QString ListedEntry(const QString& Folder, const QString& Part) const
    {
        auto found = FListings.find(Folder);
        if (found == FListings.end()) {
            TListing listing;
            for (const QString& entry : QDir(Folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                listing.Names.insert(entry);
                const QString folded = entry.toLower();
                if (!listing.Folded.contains(folded)) listing.Folded.insert(folded, entry);
            }
            found = FListings.insert(Folder, std::move(listing));
        }
        if (found->Names.contains(Part)) return Part;
        return found->Folded.value(Part.toLower());
    }

    const TRCScriptSource& FSource;
    mutable QHash<QString, TListing> FListings;
    QString FFolder, FRoot;
    QSet<QString> FSeen;
    QStringList FFiles, FPending, FTextFiles;
};

// Calls Use(name, line) for each name Text uses, line 1-based: in the whole text, or (BlocksOnly) in its
// blocks for builds alone.
void ScanNameUses(const QString& Text, bool BlocksOnly, const std::function<void(const QString&, int)>& Use)
{
    static const QRegularExpression open(QStringLiteral("^#\\s*(ifndef\\s+APSTUDIO_INVOKED\\b|if\\s+!.*\\bAPSTUDIO_INVOKED\\b)"));
    static const QRegularExpression directive(QStringLiteral("^#\\s*(\\w+)"));
    static const QRegularExpression defineName(QStringLiteral("^#\\s*define\\s+\\w+(\\([^)]*\\))?"));
    // Not the letters inside a number (0x1L).
    static const QRegularExpression name(QStringLiteral("\\b[A-Za-z_]\\w*"));
    bool inComment = false, elseBranch = false;
    int depth = 0, number = 0;
    for (QStringView line : QStringView(Text).split(u'\n')) {
        ++number;
        // The line's code: comments and literals become blanks.
        const QString code = rctokens::CodeOf(line, inComment, true);
        const QString trimmed = code.trimmed();
        QString used = code;
        if (trimmed.startsWith(QLatin1Char('#'))) {
            const QString keyword = directive.match(trimmed).captured(1);
            if (BlocksOnly) {
                if (depth == 0) {
                    if (open.match(trimmed).hasMatch()) depth = 1;
                    continue;
                }
                if (keyword.startsWith(QLatin1String("if"))) {
                    ++depth;
                } else if (keyword == QLatin1String("endif") && --depth == 0) {
                    elseBranch = false;
                    continue;
                } else if (depth == 1 && (keyword == QLatin1String("else") || keyword == QLatin1String("elif"))) {
                    // The other branch is the reading's.
                    elseBranch = true;
                    continue;
                }
                if (elseBranch) continue;
            }
            if (keyword == QLatin1String("define")) {
                // The name defined is no use of it; its value's names are.
                used = trimmed.mid(defineName.match(trimmed).capturedLength());
            } else if (keyword == QLatin1String("if") || keyword == QLatin1String("elif")) {
                used = trimmed.mid(trimmed.indexOf(keyword) + keyword.size());
            } else {
                continue;
            }
        } else if (BlocksOnly && (depth == 0 || elseBranch)) {
            continue;
        }
        for (const QRegularExpressionMatch& match : name.globalMatch(used))
            if (match.captured() != QLatin1String("defined")) Use(match.captured(), number);
    }
}

TResourceSymbolFile* SymbolFileAt(TResourceSymbolFile* File, const QString& Path)
{
    if (File->DiskState().FileName == Path) return File;
    for (int i = 0; i < File->Files()->Count(); ++i)
        if (TResourceSymbolFile* found = SymbolFileAt(File->Files()->Items(i), Path)) return found;
    return nullptr;
}

// Whether Header holds names of the project's elements (a resource.h): one of its #defines names a
// resource, a control, a string or a command. A header of values alone (texts, version parts) does not.
bool HoldsElementNames(const TResourceSymbolFile* Header)
{
    for (int i = 0; i < Header->Symbols()->Count(); ++i)
        if (Header->Symbols()->Items(i)->HasReferences()) return true;
    return false;
}

// The names File's #include lines give outside every #if block, in order.
QStringList UnconditionalIncludes(const QString& Text)
{
    static const QRegularExpression opens(QStringLiteral("^\\s*#\\s*if(n?def)?\\b"));
    static const QRegularExpression closes(QStringLiteral("^\\s*#\\s*endif\\b"));
    static const QRegularExpression include(QStringLiteral("^\\s*#\\s*include\\s*[\"<]([^\">]+)[\">]"));
    QStringList names;
    int depth = 0;
    bool comment = false;
    for (const QString& line : Text.split(QLatin1Char('\n'))) {
        // A line inside a block comment holds no directive.
        const bool inComment = comment;
        rctokens::CodeOf(line, comment);
        if (inComment) continue;
        if (opens.match(line).hasMatch()) ++depth;
        else if (closes.match(line).hasMatch()) depth = std::max(depth - 1, 0);
        else if (const QRegularExpressionMatch match = include.match(line); match.hasMatch() && depth == 0)
            names << match.captured(1).trimmed();
    }
    return names;
}

} // namespace

QString RCFindProjectFile(const QString& Folder, const QString& Name) { return FindProjectFile(Folder, Name, EntryOnDisk, true); }

QString RCReachFrom(const QString& Folder, const QString& File, const QString& Spelled)
{
    QString reach = QDir(Folder).relativeFilePath(File);
    if (Spelled.contains(QLatin1Char('\\'))) reach.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return reach;
}

QByteArray RCIncludesFromNewPlace(const QByteArray& Text, const QString& From, const QString& To,
                                  const QString& ScriptFolder, const std::function<QString(const QString&)>& NewPlace)
{
    const QString fromFolder = QFileInfo(From).absolutePath(), toFolder = QFileInfo(To).absolutePath();
    const QString text = QString::fromLatin1(Text);
    QByteArray result;
    qsizetype done = 0;
    for (auto it = IncludeLines().globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // A name in angle brackets is the system's.
        if (text.at(match.capturedStart(1) - 1) != QLatin1Char('"')) continue;
        const QString name = match.captured(1);
        // Found as the compilers find it: beside the including file, else beside the script.
        QString reached = RCFindProjectFile(fromFolder, name);
        if (reached.isEmpty()) reached = RCFindProjectFile(ScriptFolder, name);
        if (reached.isEmpty()) continue;
        const QString placed = NewPlace(reached);
        const QString reach = RCReachFrom(toFolder, placed, name);
        const bool ascii = std::all_of(reach.cbegin(), reach.cend(), [](QChar c) { return c.unicode() < 0x80; });
        if (!ascii || reach == name || RCFindProjectFile(toFolder, name) == placed) continue;
        result += Text.mid(done, match.capturedStart(1) - done) + reach.toLatin1();
        done = match.capturedEnd(1);
    }
    if (done == 0) return Text;
    return result + Text.mid(done);
}

bool RCInProjectFolder(const QString& File, const QString& Script)
{
    if (File.isEmpty() || Script.isEmpty()) return false;
    const QString root = QDir::cleanPath(QFileInfo(Script).absolutePath()) + QLatin1Char('/');
    return QDir::cleanPath(QFileInfo(File).absoluteFilePath()).startsWith(root);
}

QStringList RCProjectFiles(TCustomResourceModule* Module, const TRCScriptSource& Source)
{
    TProjectScan scan(Source);
    // What the compile read, in the order it read them.
    for (const QString& path : Source.FilePaths)
        if (!path.startsWith(QLatin1Char(':'))) scan.Add(path, true);
    // The files resources were read from.
    for (TCustomResourceItem* item : *Module->Items())
        if (!item->Parent() && !item->Filename().isEmpty()) scan.Add(scan.Find(item->Filename(), QString()), false);
    // What the TEXTINCLUDE blocks name: the primary header, the read-only includes, the trailer's includes.
    const TResourceIdent textInclude(QStringLiteral("TEXTINCLUDE"));
    for (uint16_t n = 1; n <= 3; ++n)
        if (auto* item = qobject_cast<TCustomResourceItemGeneric*>(Module->Find(textInclude, TResourceIdent::FromOrdinal(n)))) {
            QByteArray data = item->Data()->ToByteArray();
            if (const qsizetype zero = data.indexOf('\0'); zero >= 0) data.truncate(zero);
            const QString text = CodePageToUnicode(data, RCAnsiCodePage());
            if (n == 1)
                scan.Add(scan.Find(text.trimmed(), QString()), true);
            else
                scan.Follow(text, QString());
        }
    // The script's own text and everything found that holds text.
    scan.Follow(FileText(Source.Texts.value(Source.ScriptFile)), scan.Folder());
    scan.FollowPending();
    return scan.Files();
}

QHash<QString, QString> RCUnreadUses(const TRCScriptSource& Source)
{
    TProjectScan scan(Source);
    const QSet<QString> compiled(Source.FilePaths.cbegin(), Source.FilePaths.cend());
    for (const QString& path : Source.FilePaths)
        if (!path.startsWith(QLatin1Char(':'))) scan.Add(path, true);
    scan.Follow(FileText(Source.Texts.value(Source.ScriptFile)), scan.Folder());
    scan.FollowPending();
    QHash<QString, QString> uses;
    const QDir folder(scan.Folder());
    for (const QString& path : QStringList{Source.ScriptFile} + scan.TextFiles()) {
        const std::optional<QByteArray> bytes = TextBytes(Source, path);
        if (!bytes) continue;
        QString shown = folder.relativeFilePath(path);
        shown.replace(QLatin1Char('/'), QLatin1Char('\\'));
        ScanNameUses(FileText(*bytes), compiled.contains(path) || path == Source.ScriptFile, [&](const QString& Name, int Line) {
            if (!uses.contains(Name)) uses.insert(Name, QStringLiteral("%1, line %2").arg(shown).arg(Line));
        });
    }
    return uses;
}

TResourceSymbolFile* RCSymbolFileAt(TResourceSymbolFile* File, const QString& Path)
{
    if (!File || Path.isEmpty()) return nullptr;
    if (TResourceSymbolFile* found = SymbolFileAt(File, Path)) return found;
    // Not placed yet (a module made in memory): the first of the name, unless it is known to lie elsewhere.
    TResourceSymbolFile* named = File->Files()->Find(QFileInfo(Path).fileName(), true);
    return named && named->DiskState().FileName.isEmpty() ? named : nullptr;
}

TResourceSymbolFile* RCOwnHeaderOf(TCustomResourceModule* Module, const TRCScriptSource& Source, const QString& File)
{
    if (!Module || !Module->SymbolFile() || File.isEmpty() || File == Source.ScriptFile) return nullptr;
    TResourceSymbolFile* holder = RCSymbolFileAt(Module->SymbolFile(), File);
    if (!holder) return nullptr;
    const QString folder = QFileInfo(File).absolutePath();
    TResourceSymbolFile* primary = Module->SymbolFile()->PrimaryFile();
    TResourceSymbolFile* chosen = nullptr;
    for (const QString& name : UnconditionalIncludes(FileText(Source.Texts.value(File)))) {
        // Found beside the including file, else beside the script, as compilers look.
        QString path = RCFindProjectFile(folder, name);
        if (path.isEmpty()) path = RCFindProjectFile(QFileInfo(Source.ScriptFile).absolutePath(), name);
        // A read-only header is still where the fragment reads its names: a new name is refused there,
        // never put where the fragment cannot see it.
        if (path.isEmpty() || !RCInProjectFolder(path, Source.ScriptFile) || !(IsRCProjectFile(path) || IsRCReadOnlyProjectFile(path))) continue;
        for (int i = 0; i < holder->Files()->Count(); ++i) {
            TResourceSymbolFile* header = holder->Files()->Items(i);
            if (header->DiskState().FileName != path || header->Hidden()) continue;
            if (header == primary) return header;
            // A header of values alone is not where names go: the file that includes File (the script)
            // sees the project's own header, which takes them.
            if (!chosen && HoldsElementNames(header)) chosen = header;
        }
    }
    return chosen;
}
