// Resource scripts. The writer side: encoders that produce ANSI or UTF-16 script text and escape
// literals as resource compilers read them, the item writers (one per kind, chosen from a registry)
// with the layout operations they share, the three general item writers, the script writer with its
// header files and external files, and the TEXTINCLUDE kind that carries the include information.
// Defined by concern in koResourceModuleRC.cpp and koResourceModuleRC{Reader,Save,Verify}.cpp.
#pragma once

#include "model/koResourceModuleRCWriterPath.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/ClassInfo.h"
#include "rccompiler/RcCompiler.h"
#include "rccompiler/RcScriptConventions.h"

#include <QByteArray>
#include <QFileDevice>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <optional>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TStream;
class TCustomResourceItem;
class TResourceSymbol;
class TResourceSymbolFile;
class TCustomResourceOrdinalWordIdentifier;
class TCustomRCItemWriter;
class TRCScriptSource;
struct TRCSpliceResult;
struct TRCSpliceHooks;
struct THWBSymbolFileRecord;

// Script text into a stream it does not own.
class TRCEncoder {
public:
    explicit TRCEncoder(TStream& AStream) : FStream(&AStream) {}
    virtual ~TRCEncoder() = default;
    TRCEncoder(const TRCEncoder&) = delete;
    TRCEncoder& operator=(const TRCEncoder&) = delete;

    // The escape of a character without a fixed escape; Wide when the literal is wide.
    virtual QString EscapeChar(QChar C, bool Wide);
    // The prefix of a literal whose characters need a wide literal.
    virtual QString UnicodePrefix();
    virtual void WritePreamble() {}
    // The item's data up to its first zero byte, as text.
    virtual void WriteItemStringData(TCustomResourceItem* Item) = 0;
    virtual void WriteString(const QString& S) = 0;
    virtual void WriteLine(const QString& S) = 0;

    void Write(const void* Data, int64_t Size);
    // S as the body of a string literal, with quotes when Quote. Characters outside 7-bit ASCII make
    // the literal wide (UnicodePrefix: ANSI text must not leave them to the reader's code page, UTF-16
    // text holds them as they are); four-digit escapes and ForceWide (UTF-16 data) always write "L".
    // Very long literals continue on the next line about every 4000 characters.
    virtual QString Escape(const QString& S, bool Quote, bool ForceWide = false);

protected:
    // True when C is written as a four-digit escape, which only a wide literal reads as one character.
    virtual bool NeedsWideEscape(QChar C) { return false; }
    TStream* FStream;
};

class TRCAnsiEncoder : public TRCEncoder {
public:
    explicit TRCAnsiEncoder(TStream& AStream, uint32_t ACodePage = RCAnsiCodePage());
    QString EscapeChar(QChar C, bool Wide) override;
    void WriteItemStringData(TCustomResourceItem* Item) override;
    void WriteString(const QString& S) override;
    void WriteLine(const QString& S) override;
    uint32_t CodePage() const { return FCodePage; }

private:
    uint32_t FCodePage;
};

class TRCUnicodeEncoder : public TRCEncoder {
public:
    using TRCEncoder::TRCEncoder;
    QString EscapeChar(QChar C, bool Wide) override;
    QString UnicodePrefix() override { return {}; }
    void WritePreamble() override;
    void WriteItemStringData(TCustomResourceItem* Item) override;
    void WriteString(const QString& S) override;
    void WriteLine(const QString& S) override;

protected:
    bool NeedsWideEscape(QChar C) override;
};

// What the item writers of one script share: the external file names taken (lower case, "/" between
// folders) and the files to write once the whole script has been made, so a failed save writes none.
struct TRCPendingFile {
    QString FileName;
    QByteArray Data;
    QString BackupName; // where the file it replaces is copied first; empty: no copy
    QFileDevice::Permissions Permissions = {}; // given once written; none: as a new file gets them
};

// A file a save of the project may replace, written this time or not, and the backup name it asks for.
struct TRCBackupClaim {
    QString FileName;
    QString BackupName;
};

struct TRCSaveContext {
    QSet<QString> UsedFileNames;
    std::vector<TRCPendingFile> PendingFiles;
    // Every file of the project the save would replace were it changed: backup names are settled among
    // all of them, so a file's backup has the same name whichever files one save replaces.
    std::vector<TRCBackupClaim> BackupClaims;
    // The script is saved over the one the module was read from or last saved to, so the files its
    // unchanged items name hold those items already.
    bool OwnScript = false;
};

// Writes the files, backups first: a backup that cannot be made raises before any file changes. A file
// named in BackedUp (absolute paths) is not copied again while its backup is there; each one copied is
// added to it. Backup names are settled among Files and Claims: no backup takes the name of a file of
// the project or the name another file backs up to (the shorter file name keeps a shared one; the
// others take their whole name and ".backup").
// Keeps the headers the script includes as they stand on disk (after a read or a save): a header removed
// since loses its #include line at the next save.
void RecordScriptIncludes(TResourceScriptSymbolFile* Script);

void WriteRCPendingFiles(const std::vector<TRCPendingFile>& Files, QSet<QString>* BackedUp,
                         const std::vector<TRCBackupClaim>& Claims = {});

// A module about to be saved as the script ScriptFileName for the first time (a new project, a program's
// resources) whose symbols have no header of their own gets one beside the script: "resource.h", or the
// script's name in front where another file bears that name. The script's own definitions move into it,
// so a script written anew includes it, TEXTINCLUDE 1 names it, and C code that includes it sees every
// symbol. A module read from a script is left alone. The answer takes the header back when the save
// fails, so a later save into another folder chooses the header's name there.
class TRCMainHeaderGift {
public:
    TRCMainHeaderGift() = default;
    // The symbols go back to the script with their marks, the header leaves the project, and the module's
    // mark is what it was before.
    void TakeBack();

private:
    friend TRCMainHeaderGift GiveRCMainHeader(TCustomResourceModule* Module, const QString& ScriptFileName);

    struct TMoved {
        TResourceSymbol* Symbol;
        bool Modified;
    };
    TCustomResourceModule* FModule = nullptr;
    TResourceSymbolFile* FHeader = nullptr;
    std::vector<TMoved> FMoved;
    bool FScriptModified = false;
    bool FModuleModified = false;
};
TRCMainHeaderGift GiveRCMainHeader(TCustomResourceModule* Module, const QString& ScriptFileName);

// The script file of Module where it was read from one or saved as one (absolute); empty otherwise.
QString RCScriptFileOf(const TCustomResourceModule* Module);

// How the script in ScriptFolder (absolute) names File, a file whose content Item was given (Add from
// file). Where File lies in that folder or below it: its path from there, in the separator the module's
// other resources' files are written with ('/' where none names a folder); Copied false. Where it lies
// outside, a path there would lead nowhere on another computer: the name of a file in the folder the
// project keeps its resources' files in, after File's own name, that neither another file there (unless it
// holds File's bytes) nor another resource has; the save makes it from the item. Copied true.
QString RCAddedFileName(const TCustomResourceItem* Item, const QString& ScriptFolder, const QString& File, bool& Copied);

// Class-level questions of an item writer.
class TRCItemWriterClassInfo : public TClassInfo {
public:
    virtual bool Handles(TCustomResourceItem* Item) const = 0;
    // An abstract class raises EAssertionFailed.
    virtual std::unique_ptr<TCustomRCItemWriter> Create(const QString& APath) const = 0;

    // After the entries of lower priority, before those of equal or higher priority.
    void Register(int Priority) const;
    // Removes the first entry of the class.
    void Unregister() const;
};
using TRCItemWriterClass = const TRCItemWriterClassInfo*;

template <class T>
class TRCItemWriterClassOf final : public TClassInfoOf<T, TRCItemWriterClassInfo> {
public:
    bool Handles(TCustomResourceItem* Item) const override { return T::Handles(Item); }
    std::unique_ptr<TCustomRCItemWriter> Create(const QString& APath) const override
    {
        if constexpr (!std::is_abstract_v<T> && std::is_constructible_v<T, const QString&>) {
            return std::make_unique<T>(APath);
        } else {
            AssertionFailure("abstract RC item writer class", __FILE__, __LINE__);
        }
    }
};

// Declares an item writer's class-level plumbing; writers answer Handles with a static function.
#define RC_ITEM_WRITER_CLASS(Class, Base)                                                             \
public:                                                                                             \
    using inherited = Base;                                                                         \
    static const char* StaticClassName() { return #Class; }                                         \
    static TRCItemWriterClass ClassInfo()                                                           \
    {                                                                                               \
        static const TRCItemWriterClassOf<Class> info;                                              \
        return &info;                                                                               \
    }                                                                                               \
    TRCItemWriterClass ClassType() const override { return Class::ClassInfo(); }                   \
                                                                                                    \
private:

// Writes items of one kind as RC statements. One writer writes every item of a type group of a
// script; APath is the script's folder (empty for a script shown in a view).
class TCustomRCItemWriter {
public:
    static const char* StaticClassName() { return "TCustomRCItemWriter"; }
    static TRCItemWriterClass ClassInfo()
    {
        static const TRCItemWriterClassOf<TCustomRCItemWriter> info;
        return &info;
    }
    virtual TRCItemWriterClass ClassType() const { return ClassInfo(); }

    explicit TCustomRCItemWriter(const QString& APath) : FPath(APath) {}
    virtual ~TCustomRCItemWriter() = default;
    TCustomRCItemWriter(const TCustomRCItemWriter&) = delete;
    TCustomRCItemWriter& operator=(const TCustomRCItemWriter&) = delete;

    // The symbol name when the item's name is bound, else its value (see RCNameText).
    virtual QString GetItemName(TCustomResourceItem* Item);
    // The RC keyword of an ordinal type, else the type name (see RCNameText).
    virtual QString GetItemType(TCustomResourceItem* Item);
    // Whether WriteItem writes CHARACTERISTICS, LANGUAGE and VERSION below the header line; not here.
    virtual bool WritesOptionalStatements(TCustomResourceItem*) { return false; }
    // Writes one item; SaveExternals false writes no external files.
    virtual void SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool SaveExternals) = 0;
    static bool Handles(TCustomResourceItem* Item) { return false; }

    // LANGUAGE statements with LANG_ and SUBLANG_ symbols rather than numbers.
    bool SymbolicValues() const { return FSymbolicValues; }
    void SetSymbolicValues(bool Value) { FSymbolicValues = Value; }
    const QString& Path() const { return FPath; }
    // FileName as the script names it: relative to the script's folder when it lies there or below.
    QString ScriptFileName(const QString& FileName) const;
    int BlockLevel() const { return FBlockLevel; }
    // Not owned; without one, names are not checked against other items and files are written at once.
    void SetSaveContext(TRCSaveContext* Value) { FSaveContext = Value; }
    // Not owned: the LANGUAGE texts of the statements written by one script writer, each language's
    // looked up in the module's symbols once (a lookup walks every symbol).
    void SetLanguageTexts(QHash<uint16_t, QString>* Value) { FLanguageTexts = Value; }

protected:
    QString GetIndent() const { return QString(2 * FBlockLevel, QLatin1Char(' ')); }
    // Text and spaces up to Width characters, at least one space.
    static QString PadText(const QString& Text, int Width);
    // Encoder may be null: only the level changes then.
    void BeginBlock(TRCEncoder* Encoder, bool WriteKeyword = true, bool Indent = true);
    void EndBlock(TRCEncoder* Encoder, bool WriteKeyword = true, bool Indent = true);
    void WriteLine(TRCEncoder& Encoder, const QString& Text, bool Indent = true);
    void WriteText(TRCEncoder& Encoder, const QString& Text, bool Indent = true);
    // "name TYPE" and, for an item with a file name, the name quoted.
    QString GetItemHeader(TRCEncoder& Encoder, TCustomResourceItem* Item);
    // The header line with Suffix, then the body one level deeper.
    void WriteItem(TRCEncoder& Encoder, TCustomResourceItem* Item, const QString& Suffix = {});
    // CHARACTERISTICS, LANGUAGE and VERSION.
    void WriteOptionalStatements(TRCEncoder& Encoder, TCustomResourceItem* Item);
    // The stream as an RC data block at the current indentation.
    void WriteData(TRCEncoder& Encoder, TStream& Stream);
    // Writes the file now, or when the script is complete if there is a save context.
    void WriteExternalFile(const QString& FileName, const QByteArray& Data);

    int FBlockLevel = 0;
    QString FPath;
    bool FSymbolicValues = true;
    TRCSaveContext* FSaveContext = nullptr;
    QHash<uint16_t, QString>* FLanguageTexts = nullptr;
};

class TItemWriterEntry {
public:
    TItemWriterEntry(int APriority, TRCItemWriterClass AWriterClass) : Priority(APriority), WriterClass(AWriterClass) {}
    int Priority;
    TRCItemWriterClass WriterClass;
};

// Item writers in ascending priority; the first that handles an item writes it.
class TRCItemWriterDatabase {
public:
    void Add(TRCItemWriterClass WriterClass, int Priority);
    void Remove(TRCItemWriterClass WriterClass);
    // nullptr when no writer handles the item.
    TRCItemWriterClass Find(TCustomResourceItem* Item) const;
    int Count() const { return static_cast<int>(FItems.size()); }
    TRCItemWriterClass Items(int Index) const;

private:
    std::vector<std::unique_ptr<TItemWriterEntry>> FItems;
};

// The single registry, created on first use.
TRCItemWriterDatabase* RCItemWriterDatabase();

// Items that go to a file beside the script, named in the statement: items that have a file name and
// every kind that offers a file type to save. The file name made for an item comes from its type,
// name and language, with every character that could leave the folder or that file systems refuse
// escaped, and is unique among the script's files.
class TRCItemExternalFileWriter : public TCustomRCItemWriter {
    RC_ITEM_WRITER_CLASS(TRCItemExternalFileWriter, TCustomRCItemWriter)

public:
    using TCustomRCItemWriter::TCustomRCItemWriter;
    static bool Handles(TCustomResourceItem* Item);
    void SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool SaveExternals) override;
};

// The last resort: the item's data inline as a data block. A standard type goes under its number, which
// compilers take as raw data of that type: the bitmaps, icons, cursors, manifests... of a kind that
// saves no file come back with their bytes, name and language.
class TRCItemBinaryWriter : public TRCItemExternalFileWriter {
    RC_ITEM_WRITER_CLASS(TRCItemBinaryWriter, TRCItemExternalFileWriter)

public:
    using TRCItemExternalFileWriter::TRCItemExternalFileWriter;
    static bool Handles(TCustomResourceItem*) { return true; }
    // Inline data of a standard type is written under the type's number: the keyword would ask the
    // compiler for that statement's own syntax.
    QString GetItemType(TCustomResourceItem* Item) override;
    void SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool SaveExternals) override;
};

class TRCItemRcDataWriter : public TRCItemBinaryWriter {
    RC_ITEM_WRITER_CLASS(TRCItemRcDataWriter, TRCItemBinaryWriter)

public:
    using TRCItemBinaryWriter::TRCItemBinaryWriter;
    static bool Handles(TCustomResourceItem* Item);
    // For an item written inline that has characteristics or a version.
    bool WritesOptionalStatements(TCustomResourceItem* Item) override;
};

// Language texts of LANGUAGE statements: numbers, or the module's LANG_ and SUBLANG_ symbols. A
// symbol that the compilers' windows.h lacks is written as its number with the name in a comment.
QString FormatRCLanguage(uint16_t LangID);
QString FormatRCLanguageSymbols(TCustomResourceModule* Module, uint16_t LangID);

// A word that resource compilers read as part of the language wherever it stands.
bool IsRCKeyword(const QString& Word);
// A macro name that windows.h defines for resource compilers (or one of their predefined macros);
// names reserved to the implementation ("__x", "_X") count as macros too.
bool IsRCHeaderMacro(const QString& Name);
// A string name or type as a statement writes it: as it is when compilers read it back as that
// word, else quoted (a keyword, a number, characters outside letters, digits, "_", ".", "/" and "-",
// a comment's start); Wide makes a quoted one a wide literal.
QString RCNameText(const QString& Name, bool Wide = false);
// A command (of an accelerator or a toolbar button) as a statement writes it: its symbol's name, else its
// number (compilers take no -1 for a command: an unbound 0xFFFF goes out as its number).
QString RCCommandText(const TCustomResourceOrdinalWordIdentifier* Command);
// The words of a name written as it is that the preprocessor would replace: macros of the
// compilers' headers and the module's own symbols (Symbols, when given, lists the latter).
QStringList RCNameMacros(const QString& Name, const QSet<QString>* Symbols);
// Text as a part of a file name that stays in its folder on every file system: characters other than
// ASCII letters, digits, "_" and "-" become "%" and two hex digits per UTF-8 byte; long parts are cut,
// with a hash of the whole so that different texts stay apart.
QString RCFileNamePart(const QString& Text);

class TResourceModuleRC : public TResourceModule {
    Q_OBJECT

public:
    using TResourceModule::TResourceModule;
    // The extension is ".rc" (any case).
    static bool Handles(const QString& FileName);
};

class TResourceModuleWriterRCOptions : public IResourceModuleFilerOptions {
public:
    QObject* GetSettings() override { return nullptr; }
    std::shared_ptr<IResourceModuleFilerOptionsDialog> GetOptionsDialog() override { return nullptr; }
};

// The encodings a script is written in, as the save dialog names them: ANSI in the program's code page,
// UTF-16 with its byte-order mark, UTF-8 without and with its mark. A script whose #pragma code_page names
// an ANSI code page is in "ANSI <code page>".
inline constexpr const char* SRCEncodingAnsi = "ASCII";
inline constexpr const char* SRCEncodingUtf16 = "Unicode";
inline constexpr const char* SRCEncodingUtf8 = "UTF-8";
inline constexpr const char* SRCEncodingUtf8Bom = "UTF-8 with BOM";

class TResourceModuleWriterRC : public TCustomResourceModuleWriter {
    RESOURCE_MODULE_FILER_CLASS(TResourceModuleWriterRC, TCustomResourceModuleWriter)

public:
    TResourceModuleWriterRC();
    static bool Handles(TCustomResourceModule* Module, const QString& FileName);
    static void GetEncodings(QStringList& Encodings);
    // The encoding the script was read in (one of GetEncodings, or "ANSI <code page>").
    static QString ScriptEncoding(const TRCScriptSource& Source);
    static std::shared_ptr<IResourceModuleFilerOptions> GetOptions();
    static void RegisterFileTypes();
    // The script into Stream; header files and external files into the folder Path.
    // A failure leaves the module as it was, and writes no file when it comes before the script is
    // complete.
    void SaveToStream(TCustomResourceModule* Module, TStream& Stream, const QString& Encoding,
                      const QString& Path) override;
    // The script, its headers and external files are written together once all are made, and each
    // file replaced is kept as "<name>.backup" the first time this module's saves replace it (a header
    // as its name with the extension ".backup"). Saved under a new name, nothing is written where the
    // old script's files are: files outside the new script's folder go beside it, and a file the old
    // script has there too gets the new script's name in front of its own ("copy_resource.h").
    void SaveToFile(TCustomResourceModule* Module, const QString& Filename, const QString& Encoding) override;

    // The files of the project (RCProjectFiles) that a script saved as ScriptFileName beside the one read
    // would share with it rather than have its own copies of (names relative to the folder); none for a
    // save into another folder, which takes every one along.
    static QStringList SharedProjectFiles(TCustomResourceModule* Module, const QString& ScriptFileName);
    // The resources a save of a script read from disk as ScriptFileName (none: where it is) writes anew
    // although their statements held preprocessor lines or comments, which are then not kept (their
    // friendly names). That save, asked for next with nothing changed since, writes what was worked out.
    static QStringList KeptScriptLosses(TCustomResourceModule* Module, const QString& ScriptFileName = QString());
    // A save in Encoding keeps the script as it was read, byte for byte where nothing changed (else it is
    // written anew): the module was read from a script, and the encoding is that script's (or none is
    // asked for).
    static bool KeepsScript(TCustomResourceModule* Module, const QString& Encoding);
    // One item's statement as its writer writes it (CR LF line ends), in the form of an ANSI or a UTF-16
    // script; without SaveExternals no file is written.
    QString ItemStatement(TCustomResourceModule* Module, TCustomResourceItem* Item, bool Utf16, const QString& Path,
                          bool SaveExternals = true);

    // The stream, from its start, as the lines of an RC data block, each line prefixed by Margin.
    static void WriteData(TRCEncoder& Encoder, TStream& Source, const QString& Margin);
    // The item's resource data as a data block (never its file form: the block compiles to the resource).
    static void WriteItemData(TRCEncoder& Encoder, TCustomResourceItem* Item, const QString& Margin);

    bool SymbolicValues() const { return FSymbolicValues; }
    void SetSymbolicValues(bool Value) { FSymbolicValues = Value; }
    // The code page of ANSI script and header text.
    uint32_t AnsiCodePage() const { return FAnsiCodePage; }

private:
    std::unique_ptr<TRCEncoder> CreateEncoder(const QString& Encoding, TStream& Stream) const;
    void WriteBanner(TRCEncoder& Encoder, const QString& Text, bool Closed);
    void WriteSectionEnd(TRCEncoder& Encoder);
    void WriteInclude(TRCEncoder& Encoder, const QString& FileName);
    void SetLanguage(TCustomResourceModule* Module, TRCEncoder& Encoder, uint16_t LangID);
    void RefreshTextIncludes(TCustomResourceModule* Module);
    // TEXTINCLUDE 1, where the script has it, names a main header added since the script was read.
    void NameMainHeader(TCustomResourceModule* Module);
    void WriteAdditionalIncludes(TRCEncoder& Encoder, TCustomResourceModule* Module, const QString& Path);
    void WriteSymbolDefinitions(TRCEncoder& Encoder, TCustomResourceModule* Module, TResourceSymbolFile* File);
    // OnlyWhenChanged: an existing file is left alone when it would get the same text.
    // At: the file's path, where it is known (a header a fragment reaches through ".."); else Path and its name.
    void WriteSymbolFile(TCustomResourceModule* Module, TResourceSymbolFile* File, const QString& Path, bool OnlyWhenChanged,
                         const QString& At = QString());
    // Makes a header the save names that no compiler would find (one just added, with nothing in it
    // yet), looking beside the file that includes it (Folder), the script (Path) and in the include folder.
    void WriteMissingHeader(TCustomResourceModule* Module, TResourceSymbolFile* File, const QString& Folder, const QString& Path);
    void WriteItems(TRCEncoder& Encoder, TCustomResourceModule* Module, const QString& Path);
    // The item writer of Item, set as this writer writes; raises where no writer handles Item.
    std::unique_ptr<TCustomRCItemWriter> CreateItemWriter(TCustomResourceItem* Item, const QString& Path);
    // Item's statement through Writer, the names the preprocessor would replace put aside around it.
    void WriteStatement(TCustomResourceModule* Module, TRCEncoder& Encoder, TCustomRCItemWriter& Writer, TCustomResourceItem* Item,
                        bool SaveExternals);
    void WriteScript(TCustomResourceModule* Module, TStream& Stream, const QString& Encoding, const QString& Path);
    // How a kept script is spliced for a save into Path. With Rendered, nothing is written to files: the
    // items whose statements are written whole are listed there (with the form, UTF-16 or not), for the
    // save to write their files.
    using TRCRenderedItems = std::vector<std::pair<QPointer<TCustomResourceItem>, bool>>;
    TRCSpliceHooks KeptScriptHooks(TCustomResourceModule* Module, const TRCScriptSource& Source, const QString& Path,
                                   TRCRenderedItems* Rendered);
    // The script as it was read, changed where resources were (the files it includes alike).
    void WriteKeptScript(TCustomResourceModule* Module, const TRCScriptSource& Source, TStream& Stream, const QString& Path);
    // Compiles the saved script with the files of the save in place of the disk's: raises, saying what
    // failed, when it does not compile or its resources are not the module's. Gives where the saved
    // script's statements stand.
    std::unique_ptr<TRCScriptSource> VerifySavedScript(TCustomResourceModule* Module, const std::vector<TRCPendingFile>& Files);
    // The same check where the save only edited tokens of statements (Splice, of the read source) and the
    // files hold nothing else new: each changed statement is compiled alone, with the macros it used as
    // read, and compared with the module; the other statements' text, the macros and the files they read
    // are as read. Null where that cannot be told so (the whole script is compiled then).
    std::unique_ptr<TRCScriptSource> VerifyTokenEdits(TCustomResourceModule* Module, const TRCSpliceResult& Splice,
                                                      const std::vector<TRCPendingFile>& Files);
    void WriteFile(const QString& FileName, const QByteArray& Data);
    // Text as ANSI header bytes, in the writer's code page.
    QByteArray AnsiBytes(const QString& Text) const;
    // Saved as ScriptFileName: files outside its folder go beside it, and files of the old location get
    // the new script's name in front of theirs.
    void RelocateFiles(TCustomResourceModule* Module, const QString& ScriptFileName);
    // Saved as ScriptFileName under a name other than the module's: its files renamed (RelocateFiles), the
    // headers' renames kept in FIncludeRenames.
    void TakeNewName(TCustomResourceModule* Module, const QString& ScriptFileName);

    uint16_t FCurrentLanguage = 0xFFFF;
    // The module's symbol names, gathered by the first statement that needs them, and the LANGUAGE texts
    // of the statements written.
    std::optional<QSet<QString>> FSymbolNames;
    QHash<uint16_t, QString> FLanguageTexts;
    // Headers SaveToFile gives new names (old name to new), for the include lines of a kept script.
    QHash<QString, QString> FIncludeRenames;
    // The files of the project a script saved into another folder takes along unchanged: where each goes
    // and where it was read.
    std::vector<std::pair<QString, QString>> FCarried;
    // The script file SaveToFile writes with the other files; empty for a script written to a stream.
    QString FScriptFileName;
    TRCSaveContext* FSaveContext = nullptr;
    // What the kept script's splice changed, for the read-back check of this save.
    std::shared_ptr<const TRCSpliceResult> FKeptSplice;
    // The files the kept script's splice changed (token edits of their text), where this save writes them:
    // a header among them has its lines changed from that text.
    QStringList FTokenEditedFiles;
    // The file this save already means to write (null for none).
    TRCPendingFile* PendingFile(const QString& FileName) const;
    // Moves the places of the statements after the edits of a checked save (VerifyTokenEdits): run once
    // its source took the read one's place, so that the read places stay as they are until then.
    std::function<void()> FMovePlaces;
    bool FStateTaken = false;
    // The module's edit mark as this save found it, before it changed anything.
    uint64_t FMarkAtStart = 0;
    bool FSymbolicValues = true;
    uint32_t FAnsiCodePage;
};

// The include information of a script kept in the module: 1 the primary header's name, 2 the lines
// that include the read-only headers, 3 text copied to the end of the script. Never compiled.
class TResourceItemTextInclude : public TResourceItemGenericPersistable {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TResourceItemTextInclude, TResourceItemGenericPersistable)
    Q_PROPERTY(QString SubType READ SubType)

public:
    explicit TResourceItemTextInclude(const TResourceIdent& AResName);
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& Name, TStream* Data);
    QString SubType() const;

protected:
    bool GetHidden() const override { return true; }
    bool GetDesign() const override { return true; }
};

// --- The reader: scripts are compiled by our own resource compiler into a temporary RES file, which the
// RES reader loads; the module's symbols, header files, bindings and external file names are then rebuilt
// from the compiler's symbol data (HWB) and the TEXTINCLUDE resources.

namespace rc {
class ICompilerHost;
}
class THWBSymbolDefResourceItem;
class TSymbolDefFileItem;

// The compile call: our compiler, unless a test put another function in its place.
using TResourceCompilerFunction = std::function<int(rc::ICompilerHost& Host, const QStringList& Args)>;
// An empty function restores the compiler; returns the previous function.
TResourceCompilerFunction SetResourceCompilerFunction(TResourceCompilerFunction Function);
// Binds the compiler (logging which one), runs it and lets go of it; returns its result (0: success).
int CompileResourceScript(rc::ICompilerHost& Host, const QStringList& Args);
// A compile on a worker while the calling window thread keeps painting (its input waits until the compile
// ends); elsewhere, or with a compiler function set, on the calling thread. Overlay: files read in place
// of the disk's (always compiled by the linked-in compiler).
int CompileAnswering(rc::ICompilerHost& Host, const QStringList& Args, const rc::TFileOverlay* Overlay = nullptr);
// The compiler's arguments for Script into Res, in symbol mode with the default language: the reading's
// (Reading: with the compiler's messages and the symbol records) or a read-back check's; the include
// folder where Include.
QStringList RCCompileArguments(const QString& Script, const QString& Res, bool Reading, bool Include = true);

namespace rc {
struct TCompiledScript;
}

// The statements of the resources only a build compiles that Source holds (TRCScriptSource::AddBuildOnly),
// read again by a build's compile of Source's script as its files now stand (after a save wrote them):
// Source.BuildOnlyStatements. Left empty where that compile fails.
class TRCScriptSource;
void ReadRCBuildOnlyStatements(TCustomResourceModule* Module, TRCScriptSource& Source);

class TResourceModuleReaderRC : public TCustomResourceModuleReader {
    RESOURCE_MODULE_FILER_CLASS(TResourceModuleReaderRC, TCustomResourceModuleReader)

public:
    TResourceModuleReaderRC();
    ~TResourceModuleReaderRC() override;
    // The extension ".rc", or else the content test; a file named for another reader (a module, a RES
    // file) needs a resource statement besides.
    static bool Handles(const QString& FileName);
    // ASCII or UTF-16 text whose first 255 characters hold "#include ", "#define ", "BEGIN" or
    // "LANGUAGE ", or start with "//".
    static bool Handles(TStream* Stream);
    // The first characters of a text file (ASCII, or UTF-16 without its mark); empty for other files.
    static QString ScriptProbe(TStream& Stream, int Characters = 255);
    static void RegisterFileTypes();
    // The include folder every compile passes: ATELIER_RC_INCLUDE when set (empty: none), else the
    // mingw-w64 headers when installed; kept only when the folder exists.
    static void LoadDefaultConfig();
    static QString DefaultIncludeFolder();

    // "Operation not applicable": a script is compiled from its file, where its includes are found.
    std::unique_ptr<TCustomResourceModule> LoadFromStream(TStream& Stream) override;
    // Raises "RC compilation failed: %s" (the compiler's first error, naming file and line) before
    // anything is made; the temporary RES file is removed in every case.
    std::unique_ptr<TCustomResourceModule> LoadFromFile(const QString& FileName) override;
    // One compiler line: control characters become single spaces; logged with the level its text or
    // the error flag gives; the first error is kept as the failure's text.
    void HandleMessage(bool IsError, const QString& Text);
    const QStringList* Status() const { return FStatus.get(); }

    // The rebuild, in the order LoadFromFile runs it. ScriptFolder makes relative header names absolute.
    static void LoadSymbols(TCustomResourceModule* Module);
    // From the records of the symbol definitions (HWB 200), read from their bytes.
    static void LoadFileSymbols(TCustomResourceModule* Module, const THWBSymbolFileRecord& Entry, TResourceSymbolFile* File);
    static void LoadIncludeFiles(TCustomResourceModule* Module, const std::vector<THWBSymbolFileRecord>& Entries,
                                 TResourceSymbolFile* File, const THWBSymbolFileRecord& ParentEntry);
    static void LoadHiddenIncludes(TCustomResourceModule* Module);
    // What each header below File held for the compiler, and where it lies (a save changes just those lines);
    // with Path, File's own too (a header lying at Path).
    static void RecordDiskState(TResourceSymbolFile* File, const QString& ScriptFolder);
    static void RecordDiskState(TResourceSymbolFile* File, const QString& Path, const QString& ScriptFolder);
    static void BindSymbols(TCustomResourceModule* Module);
    static void BindItemSymbol(TCustomResourceItem* Item, TResourceSymbol* Symbol);
    static void BindChildSymbol(TCustomResourceModule* Module, TCustomResourceItem* Item, uint16_t ID,
                                const QByteArray& Name);
    static void LoadExternalFileNames(TCustomResourceModule* Module);
    static void FindPrimaryFile(TCustomResourceModule* Module, const QString& ScriptFolder);
    static void CheckDependencies(TCustomResourceModule* Module, const QString& ScriptFolder);
    // All of the above, then the script file unmodified and NeedFix (with its warning) without HWB 200.
    // Compiled: where the compile found the statements (kept with the module for its script writer).
    static void Rebuild(TCustomResourceModule* Module, const QString& ScriptFileName, rc::TCompiledScript* Compiled = nullptr);
    // What the compile handed over (the host's): the statements' places and the RES file's bytes.
    void SetCompiled(std::unique_ptr<rc::TCompiledScript> Compiled);
    void SetCompiledResData(QByteArray Data);

private:
    std::unique_ptr<rc::TCompiledScript> FCompiled;
    QByteArray FResData;
    std::unique_ptr<QStringList> FStatus;
    QString FErrorMessage;
};

void koResourceModuleRC_Initialize();
void koResourceModuleRC_Finalize();
