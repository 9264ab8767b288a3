// Symbols: the named integer constants of a module (#define in RC scripts and header files), the
// identifiers bound to them, and the tree of header files that declare them.
#pragma once

#include "koGenerics.h"
#include "koResourcesItem.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <unordered_set>
#include <vector>

class TResourceSymbol;
class TResourceSymbols;
class TResourceSymbolFile;
class TResourceSymbolFiles;
class TResourceScriptSymbolFile;

// The identifiers bound to one symbol; holds them without owning them.
class TResourceIdentifierList : public TWeakInterfaceList<IResourceSymbolReference> {
public:
    explicit TResourceIdentifierList(TResourceSymbol* ASymbol) : FSymbol(ASymbol) {}
    // Appends, marks the symbol used and tells the reference snSubscribe.
    void Add(IResourceSymbolReference* Reference) override;
    // Takes the reference out and tells it snUnsubscribe.
    void Delete(int Index) override;
    TResourceSymbol* Symbol() const { return FSymbol; }

private:
    TResourceSymbol* FSymbol;
};

class TResourceSymbol : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Symbol READ Symbol)
    Q_PROPERTY(QVariant Value READ Value WRITE SetValue)
    Q_PROPERTY(QString LiteralValue READ LiteralValue WRITE SetLiteralValue)
    Q_PROPERTY(QString Filename READ Filename)
    Q_PROPERTY(bool ReadOnly READ ReadOnly)
    friend class TResourceSymbols;
    friend class TResourceSymbolFileSymbols;

public:
    explicit TResourceSymbol(TResourceSymbols* ACollection);
    ~TResourceSymbol() override;

    const QString& Symbol() const { return FSymbol; }
    // An integer, or the literal text when it could not be evaluated.
    const QVariant& Value() const { return FValue; }
    void SetValue(const QVariant& AValue);
    const QString& LiteralValue() const { return FLiteralValue; }
    void SetLiteralValue(const QString& AValue);
    // The value as text: the number, or the text kept when it could not be evaluated.
    QString ValueText() const;
    // Raises as setting the text would when a reference refuses its value, its own or one of a symbol
    // defined from it; changes nothing.
    void CheckLiteralValue(const QString& AValue) const;
    bool IsNumeric() const;
    QString Filename() const;
    bool ReadOnly() const;
    QString DisplayName() const; // "NAME = value"

    // The identifiers bound to it, once every binding that waits for an item's decoding is made.
    TResourceIdentifierList* References() const;
    // The identifiers bound so far, waiting bindings not made (an identifier's own bookkeeping as it
    // binds or lets go).
    TResourceIdentifierList* BoundReferences() const { return FReferences.get(); }
    // Whether anything names it: a bound identifier, or a binding that waits (made without decoding).
    bool HasReferences() const;
    TResourceSymbolFile* SourceFile() const { return FSourceFile; }
    void SetSourceFile(TResourceSymbolFile* Value);
    bool Modified() const { return FModified; }
    // Unmarked once written or read: the file then holds the name it has.
    void SetModified(bool Value)
    {
        FModified = Value;
        if (!Value) FFormerName.clear();
    }
    // The name the symbol had when its file was last read or written, when renamed since; empty otherwise.
    // A header keeps the renamed definition's line in its place.
    const QString& FormerName() const { return FFormerName; }
    bool Hidden() const { return FHidden; }
    void SetHidden(bool Value) { FHidden = Value; }
    // The 1-based line of its file's #define that the compiler took (a name defined in #ifdef branches
    // has its value from one of them); 0 where not known.
    int DefinedLine() const { return FDefinedLine; }
    void SetDefinedLine(int Value) { FDefinedLine = Value; }
    TResourceSymbols* Collection() const { return FCollection; }

    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();
    // Marks the symbol as used: the file it comes from is no longer included only on demand.
    void Reference();
    // Tells every reference, from the last to the first.
    void NotifyReferences(TResourceSymbolNotification Notification);

    // Text to value: a number ("0x10L", "#12", "42"), else a C expression over the same table, else the
    // text itself (with a warning in the message log, but for a string define).
    QVariant ParseValue(const QString& Text) const;
    // Text holds a string literal: the define is a string, no number.
    static bool IsStringDefinition(const QString& Text);
    // Text names a symbol that is a string define, directly or through other names.
    bool NamesStringDefinition(const QString& Text, int Depth = 0) const;

    // Takes the text as a file defines it, telling nobody. A text that is no plain number waits for
    // EvaluatePending: it may name symbols the file defines further on, which a compiler sees too.
    void LoadLiteralValue(const QString& AValue);
    // Evaluates a text LoadLiteralValue left waiting; the symbols it names are evaluated first.
    void EvaluatePending();
    bool Pending() const { return FPending; }

private:
    // A value change as a whole: this symbol's new text and value, and the new values of the symbols
    // defined from it (in the order their definitions need them).
    struct TValueChange {
        TResourceSymbol* Symbol;
        QVariant OldValue, NewValue;
    };
    std::vector<TValueChange> PlanValueChange(const QVariant& AValue) const;
    void StoreValue(const QString& Literal, const QVariant& AValue);
    // Raises for a text that names this symbol or one defined from it.
    void CheckDefinition(const QString& Literal) const;
    // The text's value without a word to the message log (ParseValue logs).
    QVariant EvaluateQuietly(const QString& Text) const;

    QString FSymbol;
    QString FFormerName;
    QVariant FValue;
    QString FLiteralValue;
    std::unique_ptr<TResourceIdentifierList> FReferences;
    TResourceSymbolFile* FSourceFile = nullptr;
    bool FModified = false;
    int FUpdateCount = 0;
    bool FHidden = false;
    int FDefinedLine = 0;
    bool FPending = false;
    // The text found to name a string define: a long chain of names is followed once, not again for each
    // name of it.
    mutable QString FNamesStringOf;
    TResourceSymbols* FCollection;
};

// What changed in a symbol table since its watcher last took it: the symbols added or changed (name,
// text, file, bindings), the addresses of those freed since, or everything (the table cleared). A
// watcher then looks at these alone, not at the whole table. Bindings made late (BindWaiting) are no
// change.
struct TSymbolChanges {
    std::unordered_set<const TResourceSymbol*> Changed;
    std::vector<const TResourceSymbol*> Freed;
    bool All = false;
    // Told as a symbol enters Changed: just before its first change, while it is as it was; for a symbol
    // just made (New), once it has its name.
    std::function<void(const TResourceSymbol* Symbol, bool New)> Changing;
    void Reset()
    {
        Changed.clear();
        Freed.clear();
        All = false;
    }
};

class IResourceSymbolEnumerator {
public:
    virtual ~IResourceSymbolEnumerator() = default;
    virtual TResourceSymbol* GetCurrent() const = 0;
    virtual bool MoveNext() = 0;
};

// The module's symbol table; owns its symbols.
class TResourceSymbols : public QObject {
    Q_OBJECT

public:
    TResourceSymbols() = default;
    ~TResourceSymbols() override;
    TResourceSymbols(const TResourceSymbols&) = delete;
    TResourceSymbols& operator=(const TResourceSymbols&) = delete;

    // The existing symbol of that name, else a new one.
    TResourceSymbol* Add(const QString& Symbol);
    // A new symbol also when one of that name exists: another file may define the name too. Find
    // keeps answering the first.
    TResourceSymbol* AddNew(const QString& Symbol);
    // Room for Total symbols in all: a reader that knows how many it adds spares the table growing (and
    // its indexes rehashing) as they go in.
    void Reserve(int Total);
    // Exact, case-sensitive; nullptr when none.
    TResourceSymbol* Find(const QString& Symbol) const;
    // The first symbol in table order whose name is Symbol in other ASCII case (SameText); nullptr when none.
    TResourceSymbol* FindIgnoringCase(const QString& Symbol) const;
    void Remove(const QString& Symbol);
    // Frees this symbol, not the first of its name.
    void Delete(TResourceSymbol* Symbol);
    // Gives the one definition another name: every identifier bound to it follows, and the definitions
    // made from it name it anew. Raises, changing nothing, for a name that is no C identifier or that
    // the table holds already, for a symbol of a read-only file, and for one that definitions in
    // read-only files are made from (naming them).
    void Rename(TResourceSymbol* Symbol, const QString& Name);
    // Why Rename would refuse; empty when it would not.
    QString RenameRefusal(const TResourceSymbol* Symbol, const QString& Name) const;
    void Clear();
    int Count() const { return static_cast<int>(FItems.size()); }
    TResourceSymbol* Items(int Index) const;
    std::unique_ptr<IResourceSymbolEnumerator> GetEnumerator() const;
    // Evaluates every symbol whose text waits since LoadLiteralValue, in any order of definition.
    void EvaluatePending();
    // The symbols whose definitions name this one directly ("#define B (A + 1)" uses A), in table
    // order; none when another symbol of its name is the one expressions find.
    std::vector<TResourceSymbol*> Users(const TResourceSymbol* Symbol) const;
    // Users, their users and so on, each after every symbol of the list its definition names.
    std::vector<TResourceSymbol*> Dependents(const TResourceSymbol* Symbol) const;

    // Item binds an element to Symbol when its bytes are decoded (a reader put the decoding off) or its
    // elements are made: the symbol is marked used now, and whatever reads or changes its references
    // decodes Item first (Decode, MakeWaitingBindings).
    void WaitBinding(TResourceSymbol* Symbol, TCustomResourceItem* Item);
    bool HasWaitingBindings(const TResourceSymbol* Symbol) const;
    // Decodes the items whose bindings to Symbol wait, which binds them.
    void BindWaiting(const TResourceSymbol* Symbol);

    // Called when a symbol's value changed (the symbols editor listens).
    std::function<void(TResourceSymbol*)> OnUpdate;
    void Update(TResourceSymbol* Symbol);

    // Changes notes every change from now on, for as long as its watcher keeps it.
    void WatchChanges(const std::shared_ptr<TSymbolChanges>& Changes);
    // Symbol was added, or its name, text, file or bindings change.
    void NoteChanged(const TResourceSymbol* Symbol);

private:
    friend class TResourceSymbol;
    // Keeps FUsers in step when a symbol's text changes.
    void IndexLiteral(TResourceSymbol* Symbol, const QString& OldLiteral, const QString& NewLiteral);

    std::vector<std::unique_ptr<TResourceSymbol>> FItems;
    // By name: a load adds every symbol of its headers, and a search per symbol would be quadratic.
    QHash<QString, TResourceSymbol*> FIndex;
    // By name in ASCII upper case, the first symbol of the table so named: binding every identifier of a
    // script looks names up ignoring case.
    QHash<QString, TResourceSymbol*> FFoldedIndex;
    // FFoldedIndex's entry for the folded name Key found again from the table.
    void RefoldName(const QString& Key);
    // By name, the symbols whose texts name it: a value change finds the definitions built on it
    // without reading every text of the table.
    QHash<QString, std::vector<TResourceSymbol*>> FUsers;
    // By symbol, the items whose bindings to it wait for their decoding.
    QHash<const TResourceSymbol*, std::vector<QPointer<TCustomResourceItem>>> FWaiting;
    void NoteAdded(const TResourceSymbol* Symbol);
    void Note(const TResourceSymbol* Symbol, bool New);
    void NoteFreed(const TResourceSymbol* Symbol);
    void NoteAll();
    // Above 0 while waiting bindings are made.
    int FBindingWaiting = 0;
    std::vector<std::weak_ptr<TSymbolChanges>> FWatchers;
};

// The identifiers an RC expression names ("(IDS_OTHER + 10)" names IDS_OTHER); none in a number.
QStringList SymbolExpressionNames(const QString& Text);

// The symbols one file defines; lists them without owning them.
class TResourceSymbolFileSymbols {
public:
    explicit TResourceSymbolFileSymbols(TResourceSymbolFile* AFile) : FFile(AFile) {}
    // Ignores a symbol already listed; takes it out of another file first and sets its source file.
    void Add(TResourceSymbol* Symbol);
    // Unlists the symbol and clears its source file.
    void Remove(TResourceSymbol* Symbol);
    TResourceSymbol* Find(const QString& Name) const;
    int Count() const { return static_cast<int>(FList.size()); }
    TResourceSymbol* Items(int Index) const;
    std::unique_ptr<IResourceSymbolEnumerator> GetEnumerator() const;
    TResourceSymbolFile* File() const { return FFile; }

private:
    std::vector<TResourceSymbol*> FList;
    TResourceSymbolFile* FFile;
};

enum TCollectionNotification { cnAdded, cnExtracting, cnDeleting };

class TResourceSymbolFile : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Filename READ Filename WRITE SetFilename)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(bool Hidden READ Hidden WRITE SetHidden)
    Q_PROPERTY(bool CheckDependencies READ CheckDependencies WRITE SetCheckDependencies)
    Q_PROPERTY(bool Primary READ Primary WRITE SetPrimary)
    Q_PROPERTY(TResourceSymbolFiles* Files READ Files)
    friend class TResourceSymbolFiles;

public:
    explicit TResourceSymbolFile(const QString& AFilename = {});
    ~TResourceSymbolFile() override;

    TResourceSymbolFile* ParentFile() const { return FParentFile; }
    // Moves the file into the new parent's Files (a file cannot move below itself).
    void SetParentFile(TResourceSymbolFile* Value);
    const QString& Filename() const { return FFilename; }
    void SetFilename(const QString& Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);
    bool Hidden() const { return FHidden; }
    void SetHidden(bool Value);
    bool CheckDependencies() const { return FCheckDependencies; }
    void SetCheckDependencies(bool Value);
    bool IncludeOnDemand() const { return FIncludeOnDemand; }
    void SetIncludeOnDemand(bool Value) { FIncludeOnDemand = Value; }
    bool Modified() const { return FModified; }
    void SetModified(bool Value) { FModified = Value; }
    void Modify() { FModified = true; }

    TResourceSymbolFiles* Files() const { return FFiles.get(); }
    TResourceSymbolFileSymbols* Symbols() const { return FSymbols.get(); }

    // The file on disk as a compiler last read it or a save last wrote it: where it is, the names it
    // defines and the files it includes. A header is written back by changing just those lines, so
    // that the rest (guards, comments, declarations for C) stays as its user wrote it.
    struct TDiskState {
        QString FileName; // absolute; empty when the file was never read or written
        QSet<QString> Symbols;
        QStringList Includes;
    };
    const TDiskState& DiskState() const { return FDiskState; }
    void SetDiskState(const TDiskState& Value) { FDiskState = Value; }

    TResourceSymbolFile* PrimaryFile() const { return GetPrimaryFile(); }
    void SetPrimaryFile(TResourceSymbolFile* Value) { DoSetPrimaryFile(Value); }
    bool Primary() const { return PrimaryFile() == this; }
    void SetPrimary(bool Value);
    bool Help() const;
    bool Generated() const { return GetGenerated(); }
    QString DisplayName() const { return FFilename; }
    // The script file at the root of this file's tree, or nullptr.
    TResourceScriptSymbolFile* RootFile() const;
    bool Contains(const TResourceSymbolFile* File) const; // File is this file or below it

protected:
    virtual bool GetGenerated() const;
    virtual TResourceSymbolFile* GetPrimaryFile() const;
    virtual void DoSetPrimaryFile(TResourceSymbolFile* Value);
    // Told after a file joins or leaves this file's Files.
    virtual void SymbolFileNotification(TResourceSymbolFile* File, TCollectionNotification Action);
    // A file that leaves the tree for good must not stay named as primary or help file.
    virtual void ForgetFile(TResourceSymbolFile* File) {}

private:
    TResourceSymbolFile* FParentFile = nullptr;
    QString FFilename;
    bool FReadOnly = false;
    bool FHidden = false;
    std::unique_ptr<TResourceSymbolFiles> FFiles;
    std::unique_ptr<TResourceSymbolFileSymbols> FSymbols;
    bool FModified = false;
    bool FCheckDependencies = true;
    bool FIncludeOnDemand = false;
    TDiskState FDiskState;
};

// The root of a module's file tree: the script or module itself.
class TResourceScriptSymbolFile : public TResourceSymbolFile {
    Q_OBJECT

public:
    using TResourceSymbolFile::TResourceSymbolFile;
    TResourceSymbolFile* HelpFile() const { return FHelpFile; }
    void SetHelpFile(TResourceSymbolFile* Value);

protected:
    bool GetGenerated() const override { return true; }
    TResourceSymbolFile* GetPrimaryFile() const override;
    void DoSetPrimaryFile(TResourceSymbolFile* Value) override;
    void SymbolFileNotification(TResourceSymbolFile* File, TCollectionNotification Action) override;
    void ForgetFile(TResourceSymbolFile* File) override;

private:
    TResourceSymbolFile* FHelpFile = nullptr;
    TResourceSymbolFile* FPrimaryFile = nullptr;
};

class IResourceSymbolFileEnumerator {
public:
    virtual ~IResourceSymbolFileEnumerator() = default;
    virtual TResourceSymbolFile* GetCurrent() const = 0;
    virtual bool MoveNext() = 0;
};

// The files one file includes; owns them. A QObject, so that its file's Files is a published property.
class TResourceSymbolFiles : public QObject {
    Q_OBJECT

public:
    explicit TResourceSymbolFiles(TResourceSymbolFile* AFile) : FFile(AFile) {}
    ~TResourceSymbolFiles() override;

    // An existing file anywhere below moves up to this level and is no longer included only on demand.
    TResourceSymbolFile* Add(const QString& Filename, bool ReadOnly = false, bool Hidden = false);
    // Case-insensitive; depth first, each file's own Files right after it when Recurse.
    TResourceSymbolFile* Find(const QString& Filename, bool Recurse) const;
    // Frees the first file of this level with that name.
    void Remove(const QString& Filename);
    int Count() const { return static_cast<int>(FItems.size()); }
    TResourceSymbolFile* Items(int Index) const;
    std::unique_ptr<IResourceSymbolFileEnumerator> GetEnumerator() const;
    TResourceSymbolFile* File() const { return FFile; }

    void Insert(std::unique_ptr<TResourceSymbolFile> File);
    std::unique_ptr<TResourceSymbolFile> Extract(TResourceSymbolFile* File);

private:
    std::vector<std::unique_ptr<TResourceSymbolFile>> FItems;
    TResourceSymbolFile* FFile;
};

// Binds the elements of Dest, a copy of Source's data, to the symbols that Source's elements with the same
// numbers are bound to: a copy of a resource names its controls, commands and strings as the original
// does, so that a new value of a symbol moves both.
void CopyElementSymbols(const TCustomResourceItem* Source, TCustomResourceItem* Dest);
