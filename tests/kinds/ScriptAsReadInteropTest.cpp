// Scripts in the forms real projects use (defines before the common.ver include, resources in .rc2, .dlg
// and included .rc files, TEXTINCLUDE 3 as data, #ifdef _DEBUG in a VERSIONINFO, AFX_RESOURCE_DLL guards,
// comments and #if 0, no LANGUAGE, two string-table languages), opened by the program, edited once and
// saved: windres and llvm-rc make of the saved project what they made of the original, but the edited
// resource, which holds the new value; the program reopens it unmarked; only the edited statement's lines
// of the file that holds it differ, and those keep the comments written beside them. An edit the program cannot write is refused with its reason, and
// nothing on disk changes.
#include "kinds/ScriptUnits.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "kinds/rcwriter/RcScriptSource.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <vector>
#include "TestPaths.h"

namespace {

// Record data by type, name and language (TResRecord::Key).
using TRecords = std::map<QString, QByteArray>;

// What the compiler makes of Script in Folder (where it runs); empty when it is not installed.
TRecords CompileProject(TResourceCompiler Compiler, const QString& Folder, const QString& Script, const QStringList& Options)
{
    QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(Compiler)));
    if (tool.isEmpty() && Compiler == TResourceCompiler::LlvmRc) tool = FindPeerTool(QStringLiteral("llvm-rc-14"));
    if (tool.isEmpty()) return {};
    const QString res = QDir(Folder).filePath(QStringLiteral("out.res"));
    QFile::remove(res);
    const TPeerToolResult run =
        RunPeerTool(tool, Options + ResourceCompilerArguments(Compiler, QDir(Folder).filePath(Script), res), 60000, Folder);
    // windres makes no file of a script without resources: there is nothing to compare.
    if (run.ExitCode != 0 && run.Err.contains(QLatin1String("no resources"))) return {};
    EXPECT_EQ(run.ExitCode, 0) << ResourceCompilerName(Compiler) << ": " << run.Err.toStdString();
    TRecords records;
    for (const TResRecord& record : ReadResRecords(ReadAll(res))) records[record.Key()] = record.Data;
    QFile::remove(res);
    return records;
}

QString FixtureFolder(const char* Form)
{
    return QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/") + QLatin1String(Form);
}

void CopyFolder(const QString& From, const QString& To)
{
    QDir().mkpath(To);
    for (const QString& name : QDir(From).entryList(QDir::Files)) {
        const QString target = QDir(To).filePath(name);
        QFile::copy(QDir(From).filePath(name), target);
        QFile(target).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
}

// A build of the project: what each compiler is given before the script.
struct TBuild {
    const char* Name;
    QStringList Windres, LlvmRc;
};

const TBuild DefaultBuild{"default", {}, {}};
const TBuild DebugBuild{"_DEBUG", {QStringLiteral("-D_DEBUG")}, {QStringLiteral("-D_DEBUG")}};
// llvm-rc 14 takes no code page from a script's pragma but 65001: it is told the script's.
const TBuild CodePage1252Build{"code page 1252", {}, {QStringLiteral("/C"), QStringLiteral("1252")}};
const TBuild GermanBuild{"German", {QStringLiteral("-l"), QStringLiteral("0x407")}, {QStringLiteral("/L"), QStringLiteral("0x407")}};

TRecords CompileBuild(TResourceCompiler Compiler, const QString& Folder, const QString& Script, const TBuild& Build)
{
    return CompileProject(Compiler, Folder, Script, Compiler == TResourceCompiler::Windres ? Build.Windres : Build.LlvmRc);
}

// The edits, as the editors make them.
TCustomResourceItem* Find(TCustomResourceModule* Module, uint16_t Type, uint16_t Name)
{
    TCustomResourceItem* item = Module->Find(TResourceIdent::FromOrdinal(Type), TResourceIdent::FromOrdinal(Name));
    EXPECT_TRUE(item) << "no resource " << Type << "/" << Name;
    return item;
}

std::function<void(TCustomResourceModule*)> EditString(uint16_t Language, uint16_t Id, const char* Text)
{
    return [=](TCustomResourceModule* Module) {
        TResourceStringsString* string = FindRCString(Module, Language, Id);
        ASSERT_TRUE(string) << "no string " << Id;
        string->SetValue(QString::fromUtf8(Text));
    };
}

// New values of symbols, as the identifiers page sets them (in one batch).
std::function<void(TCustomResourceModule*)> SymbolValues(std::vector<std::pair<const char*, int>> Values)
{
    return [=](TCustomResourceModule* Module) {
        TUpdateGuard batch(Module);
        for (const auto& [name, value] : Values) {
            TResourceSymbol* symbol = Module->Symbols()->Find(QString::fromLatin1(name));
            ASSERT_TRUE(symbol) << "no symbol " << name;
            symbol->SetLiteralValue(QString::number(value));
        }
    };
}

// The project's header with new values of its #defines, as the saved project should have it.
std::function<void(const QString& Folder)> HeaderValues(const char* Header, std::vector<std::pair<const char*, int>> Values)
{
    return [=](const QString& Folder) {
        const QString path = QDir(Folder).filePath(QString::fromLatin1(Header));
        QByteArray text = ReadAll(path);
        for (const auto& [name, value] : Values) {
            const QRegularExpression define(QStringLiteral("(#define %1\\s+)[0-9]+").arg(QString::fromLatin1(name)));
            const QRegularExpressionMatch match = define.match(QString::fromLatin1(text));
            ASSERT_TRUE(match.hasMatch()) << "no #define " << name;
            text = QString::fromLatin1(text).replace(match.capturedStart(), match.capturedLength(),
                                                     match.captured(1) + QString::number(value)).toLatin1();
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
}

// The first From in File replaced by To, as the saved project should have it.
std::function<void(const QString& Folder)> FileText(const char* File, const char* From, const char* To)
{
    return [=](const QString& Folder) {
        const QString path = QDir(Folder).filePath(QString::fromLatin1(File));
        QByteArray text = ReadAll(path);
        const qsizetype at = text.indexOf(From);
        ASSERT_GE(at, 0) << File << " lacks " << From;
        text.replace(at, qsizetype(strlen(From)), To);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    };
}

// Each From of File replaced by To in turn (the first one each time), as the saved project should have it.
std::function<void(const QString& Folder)> FileTexts(std::vector<std::array<const char*, 3>> Changes)
{
    return [=](const QString& Folder) {
        for (const auto& [file, from, to] : Changes) FileText(file, from, to)(Folder);
    };
}

// Symbols renamed on the identifiers page (in one batch): old name, new name.
std::function<void(TCustomResourceModule*)> RenameSymbols(std::vector<std::pair<const char*, const char*>> Names)
{
    return [=](TCustomResourceModule* Module) {
        TUpdateGuard batch(Module);
        for (const auto& [from, to] : Names) {
            TResourceSymbol* symbol = Module->Symbols()->Find(QString::fromLatin1(from));
            ASSERT_TRUE(symbol) << "no symbol " << from;
            Module->Symbols()->Rename(symbol, QString::fromLatin1(to));
        }
    };
}

template <typename T> std::function<void(T)> Both(std::function<void(T)> First, std::function<void(T)> Second)
{
    return [=](T Value) {
        First(Value);
        Second(Value);
    };
}

std::function<void(TCustomResourceModule*)> EditCaption(uint16_t Dialog, const char* Text)
{
    return [=](TCustomResourceModule* Module) {
        auto* dialog = qobject_cast<TDialogResourceItem*>(Find(Module, RT_DIALOG, Dialog));
        ASSERT_TRUE(dialog);
        dialog->SetCaption(QString::fromUtf8(Text));
    };
}

std::function<void(TCustomResourceModule*)> EditMenuText(uint16_t Menu, const char* Text)
{
    return [=](TCustomResourceModule* Module) {
        auto* menu = qobject_cast<TMenuResourceItem*>(Find(Module, RT_MENU, Menu));
        ASSERT_TRUE(menu);
        TResourceMenuItem* entry = menu->Items()->Items(0);
        if (entry->HasSubItems()) entry = entry->Items()->Items(0);
        entry->SetCaption(QString::fromLatin1(Text));
    };
}

// The entry of a menu at Path (indexes from the top level down).
TResourceMenuItem* MenuEntry(TCustomResourceModule* Module, uint16_t Menu, std::vector<int> Path)
{
    auto* menu = qobject_cast<TMenuResourceItem*>(Find(Module, RT_MENU, Menu));
    if (!menu) return nullptr;
    TResourceMenuItems* items = menu->Items();
    TResourceMenuItem* entry = nullptr;
    for (const int index : Path) {
        if (index >= items->Count()) return nullptr;
        entry = items->Items(index);
        items = entry->Items();
    }
    return entry;
}

std::function<void(TCustomResourceModule*)> EditMenuEntryText(uint16_t Menu, std::vector<int> Path, const char* Text)
{
    return [=](TCustomResourceModule* Module) {
        TResourceMenuItem* entry = MenuEntry(Module, Menu, Path);
        ASSERT_TRUE(entry);
        entry->SetText(QString::fromUtf8(Text));
    };
}

// The entry of a menu at Path changed as the Properties pane changes it (its type, its state).
std::function<void(TCustomResourceModule*)> EditMenuEntry(uint16_t Menu, std::vector<int> Path, std::function<void(TResourceMenuItem*)> Change)
{
    return [=](TCustomResourceModule* Module) {
        TResourceMenuItem* entry = MenuEntry(Module, Menu, Path);
        ASSERT_TRUE(entry);
        Change(entry);
    };
}

// A command entry inserted at Index of the pop-up at Parent (the menu's top level when empty), with a number
// for its ID.
std::function<void(TCustomResourceModule*)> AddMenuEntry(uint16_t Menu, std::vector<int> Parent, int Index, const char* Text, int Id)
{
    return [=](TCustomResourceModule* Module) {
        auto* menu = qobject_cast<TMenuResourceItem*>(Find(Module, RT_MENU, Menu));
        ASSERT_TRUE(menu);
        TResourceMenuItems* items = Parent.empty() ? menu->Items() : MenuEntry(Module, Menu, Parent)->Items();
        TResourceMenuItem* entry = items->Insert(Index);
        entry->SetText(QString::fromLatin1(Text));
        entry->ID()->SetSymbol(nullptr);
        entry->ID()->SetOrdinal(Id);
    };
}

std::function<void(TCustomResourceModule*)> EditAcceleratorKey(uint16_t Table, int Index, uint16_t Shortcut)
{
    return [=](TCustomResourceModule* Module) {
        auto* table = qobject_cast<TAcceleratorResourceItem*>(Find(Module, RT_ACCELERATOR, Table));
        ASSERT_TRUE(table);
        ASSERT_LT(Index, table->Accelerators()->Count());
        table->Accelerators()->Items(Index)->SetShortcut(Shortcut);
    };
}

std::function<void(TCustomResourceModule*)> RemoveMenuEntry(uint16_t Menu, std::vector<int> Path)
{
    return [=](TCustomResourceModule* Module) {
        TResourceMenuItem* entry = MenuEntry(Module, Menu, Path);
        ASSERT_TRUE(entry);
        entry->ParentItems()->Delete(entry->Index());
    };
}

// A pop-up inserted at Index of the pop-up at Parent (the menu's top level when empty), holding one
// command entry of a number ID.
std::function<void(TCustomResourceModule*)> AddMenuPopup(uint16_t Menu, std::vector<int> Parent, int Index, const char* Text,
                                                         const char* EntryText, int EntryId)
{
    return [=](TCustomResourceModule* Module) {
        auto* menu = qobject_cast<TMenuResourceItem*>(Find(Module, RT_MENU, Menu));
        ASSERT_TRUE(menu);
        TResourceMenuItems* items = Parent.empty() ? menu->Items() : MenuEntry(Module, Menu, Parent)->Items();
        TResourceMenuItem* popup = items->Insert(Index);
        popup->SetText(QString::fromLatin1(Text));
        TResourceMenuItem* entry = popup->Items()->Insert(0);
        entry->SetText(QString::fromLatin1(EntryText));
        entry->ID()->SetSymbol(nullptr);
        entry->ID()->SetOrdinal(EntryId);
    };
}

// An entry moved to the end of another pop-up, as the menu editor drops it there.
std::function<void(TCustomResourceModule*)> MoveMenuEntry(uint16_t Menu, std::vector<int> Path, std::vector<int> To)
{
    return [=](TCustomResourceModule* Module) {
        TResourceMenuItem* entry = MenuEntry(Module, Menu, Path);
        TResourceMenuItem* target = MenuEntry(Module, Menu, To);
        ASSERT_TRUE(entry && target);
        entry->SetCollection(target->Items());
    };
}

std::function<void(TCustomResourceModule*)> AddAccelerator(uint16_t Table, uint8_t Flags, uint16_t Key, uint16_t Command)
{
    return [=](TCustomResourceModule* Module) {
        auto* table = qobject_cast<TAcceleratorResourceItem*>(Find(Module, RT_ACCELERATOR, Table));
        ASSERT_TRUE(table);
        ACCEL accel{};
        accel.fVirt = Flags;
        accel.key = Key;
        accel.cmd = Command;
        table->Accelerators()->Add(accel);
    };
}

std::function<void(TCustomResourceModule*)> RemoveAccelerator(uint16_t Table, int Index)
{
    return [=](TCustomResourceModule* Module) {
        auto* table = qobject_cast<TAcceleratorResourceItem*>(Find(Module, RT_ACCELERATOR, Table));
        ASSERT_TRUE(table);
        ASSERT_LT(Index, table->Accelerators()->Count());
        table->Accelerators()->Delete(Index);
    };
}

// TEXTINCLUDE 1 naming another main header, as the save names one it adopts.
std::function<void(TCustomResourceModule*)> MainHeaderNamed(const char* Name)
{
    return [=](TCustomResourceModule* Module) {
        TCustomResourceItem* item = Module->Find(TResourceIdent(QStringLiteral("TEXTINCLUDE")), TResourceIdent::FromOrdinal(1));
        ASSERT_TRUE(item);
        const QByteArray data = QByteArray(Name) + QByteArray(1, '\0');
        TUpdateGuard batch(item);
        TCustomMemoryStream stream(data.constData(), data.size());
        item->Clear();
        item->LoadFromStream(stream, data.size());
    };
}

// Two edits made one after the other before the save.
std::function<void(TCustomResourceModule*)> Both(std::function<void(TCustomResourceModule*)> First,
                                                 std::function<void(TCustomResourceModule*)> Second)
{
    return [=](TCustomResourceModule* Module) {
        First(Module);
        Second(Module);
    };
}

// The key of an entry typed over in the table's bytes, as the binary view hands them to the item.
std::function<void(TCustomResourceModule*)> TypeAcceleratorKey(uint16_t Table, int Index, uint16_t Key)
{
    return [=](TCustomResourceModule* Module) {
        auto* table = qobject_cast<TAcceleratorResourceItem*>(Find(Module, RT_ACCELERATOR, Table));
        ASSERT_TRUE(table);
        TMemoryStream stream;
        table->SaveToStream(stream);
        QByteArray bytes = stream.ToByteArray();
        ASSERT_GE(bytes.size(), (Index + 1) * 8);
        bytes[Index * 8 + 2] = char(Key & 0xFF);
        bytes[Index * 8 + 3] = char(Key >> 8);
        TCustomMemoryStream typed(bytes.constData(), bytes.size());
        table->LoadFromStream(typed, bytes.size());
        table->KeepLoadedData(bytes);
    };
}

// The byte at Offset of a resource's data typed over in its binary view, which hands the bytes to the item.
std::function<void(TCustomResourceModule*)> TypeByte(uint16_t Type, uint16_t Name, int Offset, uint8_t Value)
{
    return [=](TCustomResourceModule* Module) {
        TCustomResourceItem* item = Find(Module, Type, Name);
        ASSERT_TRUE(item);
        // The bytes the view shows: those read while nothing changed.
        TMemoryStream stream;
        item->SaveDataToStream(stream);
        QByteArray bytes = stream.ToByteArray();
        ASSERT_LT(Offset, bytes.size());
        ASSERT_NE(uint8_t(bytes[Offset]), Value) << "the byte is already " << int(Value);
        bytes[Offset] = char(Value);
        TCustomMemoryStream typed(bytes.constData(), bytes.size());
        item->LoadFromStream(typed, bytes.size());
        item->KeepLoadedData(bytes);
    };
}

// A string typed into a string table of a language the script has none of, as the strings editor makes it.
std::function<void(TCustomResourceModule*)> AddStringTable(uint16_t Language, uint16_t Id, const char* Text)
{
    return [=](TCustomResourceModule* Module) {
        auto* table = new TStringListResourceItem();
        Module->Items()->Add(table);
        table->SetLanguage(Language);
        TResourceStringsString* string = table->Strings()->AddID(Id);
        string->SetValue(QString::fromUtf8(Text));
    };
}

// A resource made as the Add menu makes it (a number of its own, the script's main language), then filled
// as its editor fills it.
std::function<void(TCustomResourceModule*)> AddResource(TResourceItemClass Kind, std::function<void(TCustomResourceItem*)> Fill)
{
    return [=](TCustomResourceModule* Module) {
        TResourceItemPtr owned = Kind->Create(TResourceIdent::FromOrdinal(0));
        TCustomResourceItem* item = owned.get();
        item->SetModule(Module);
        owned.release();
        item->InitializeNewItem();
        if (const std::optional<uint16_t> language = Module->ReadSource() ? Module->ReadSource()->MainLanguage() : std::nullopt)
            item->SetLanguage(*language);
        Fill(item);
    };
}

// A new dialog holding a push button.
std::function<void(TCustomResourceModule*)> AddDialog(const char* Button)
{
    return AddResource(TDialogResourceItem::ClassInfo(), [=](TCustomResourceItem* Item) {
        TDialogResourceItemControl* control = qobject_cast<TDialogResourceItem*>(Item)->Items()->Add();
        control->SetControlClass(ccButton);
        control->SetStyle(0x50010000); // WS_CHILD | WS_VISIBLE | WS_TABSTOP
        control->SetText(QString::fromLatin1(Button));
        control->ID()->SetOrdinalValue(1001);
        control->SetLeft(7);
        control->SetTop(7);
        control->SetWidth(50);
        control->SetHeight(14);
    });
}

// A new menu whose entry is made a pop-up holding one command.
std::function<void(TCustomResourceModule*)> AddMenu(const char* Popup, const char* Entry)
{
    return AddResource(TMenuResourceItem::ClassInfo(), [=](TCustomResourceItem* Item) {
        TResourceMenuItem* popup = qobject_cast<TMenuResourceItem*>(Item)->Items()->Items(0);
        popup->SetText(QString::fromLatin1(Popup));
        TResourceMenuItem* entry = popup->Items()->Insert(0);
        entry->SetText(QString::fromLatin1(Entry));
        entry->ID()->SetSymbol(nullptr);
        entry->ID()->SetOrdinal(40001);
    });
}

std::function<void(TCustomResourceModule*)> EditVersionString(const char* Key, const char* Text)
{
    return [=](TCustomResourceModule* Module) {
        auto* version = qobject_cast<TVersionResourceItem*>(Find(Module, RT_VERSION, 1));
        ASSERT_TRUE(version);
        TUpdateGuard batch(version);
        TVersionInfoStringList* strings = version->Strings();
        std::vector<std::tuple<QString, QString, uint32_t>> entries;
        for (int i = 0; i < strings->Count(); ++i) {
            const TVersionInfoString* string = strings->Items(i);
            entries.emplace_back(string->Key(), string->Key() == QLatin1String(Key) ? QString::fromLatin1(Text) : string->Value(),
                                 string->Translation());
        }
        strings->Clear();
        for (const auto& [key, value, translation] : entries) strings->Add(key, value, translation);
    };
}

// The version strings of every translation rewritten as Change makes them (key, value): as the version
// editor does, the list cleared and filled again.
std::function<void(TCustomResourceModule*)> EditVersionStrings(std::function<void(std::vector<std::pair<QString, QString>>&)> Change)
{
    return [=](TCustomResourceModule* Module) {
        auto* version = qobject_cast<TVersionResourceItem*>(Find(Module, RT_VERSION, 1));
        ASSERT_TRUE(version);
        TUpdateGuard batch(version);
        TVersionInfoStringList* strings = version->Strings();
        ASSERT_GT(strings->Count(), 0);
        const uint32_t translation = strings->Items(0)->Translation();
        std::vector<std::pair<QString, QString>> entries;
        for (int i = 0; i < strings->Count(); ++i) entries.emplace_back(strings->Items(i)->Key(), strings->Items(i)->Value());
        Change(entries);
        strings->Clear();
        for (const auto& [key, value] : entries) strings->Add(key, value, translation);
    };
}

// Strings of another translation added after the others, as the version editor adds rows to a new tab.
std::function<void(TCustomResourceModule*)> AddVersionTable(uint16_t Language, uint16_t Charset, const char* Key, const char* Text)
{
    return [=](TCustomResourceModule* Module) {
        auto* version = qobject_cast<TVersionResourceItem*>(Find(Module, RT_VERSION, 1));
        ASSERT_TRUE(version);
        version->Strings()->Add(QString::fromLatin1(Key), QString::fromLatin1(Text), Language, Charset);
    };
}

std::function<void(TCustomResourceModule*)> AddTranslation(uint16_t Language, uint16_t Charset)
{
    return [=](TCustomResourceModule* Module) {
        auto* version = qobject_cast<TVersionResourceItem*>(Find(Module, RT_VERSION, 1));
        ASSERT_TRUE(version);
        version->Translations()->Add(Language, Charset);
    };
}

std::function<void(TCustomResourceModule*)> ClearTranslations()
{
    return [=](TCustomResourceModule* Module) {
        auto* version = qobject_cast<TVersionResourceItem*>(Find(Module, RT_VERSION, 1));
        ASSERT_TRUE(version);
        version->Translations()->Clear();
    };
}

// Every version string moved to another translation, and the translation listed with them.
std::function<void(TCustomResourceModule*)> RetranslateVersionStrings(uint16_t Language, uint16_t Charset)
{
    return [=](TCustomResourceModule* Module) {
        auto* version = qobject_cast<TVersionResourceItem*>(Find(Module, RT_VERSION, 1));
        ASSERT_TRUE(version);
        TUpdateGuard batch(version);
        TVersionInfoStringList* strings = version->Strings();
        std::vector<std::pair<QString, QString>> entries;
        for (int i = 0; i < strings->Count(); ++i) entries.emplace_back(strings->Items(i)->Key(), strings->Items(i)->Value());
        strings->Clear();
        for (const auto& [key, value] : entries) strings->Add(key, value, Language, Charset);
        version->Translations()->Clear();
        version->Translations()->Add(Language, Charset);
    };
}

std::function<void(TCustomResourceModule*)> EditVersionNumbers(uint64_t File, uint64_t Product)
{
    return [=](TCustomResourceModule* Module) {
        auto* version = qobject_cast<TVersionResourceItem*>(Find(Module, RT_VERSION, 1));
        ASSERT_TRUE(version);
        version->SetFileVersion(File);
        version->SetProductVersion(Product);
    };
}

// A flag ticked or cleared as the version editor does it: a ticked flag joins the mask too.
std::function<void(TCustomResourceModule*)> EditFileFlag(TVersionInfoFileFlag Flag, bool Set)
{
    return [=](TCustomResourceModule* Module) {
        auto* version = qobject_cast<TVersionResourceItem*>(Find(Module, RT_VERSION, 1));
        ASSERT_TRUE(version);
        TUpdateGuard batch(version);
        TVersionInfoFileFlags mask = version->FileFlagsMask(), flags = version->FileFlags();
        if (Set) {
            mask.Include(Flag);
            flags.Include(Flag);
        } else {
            flags.Exclude(Flag);
        }
        version->SetFileFlagsMask(mask);
        version->SetFileFlags(flags);
    };
}

// Field Index (0 the signature, 2 and 3 the file version, 7 the flags) of a compiled version resource's
// fixed file information, which follows its 40-byte header and key.
uint32_t FixedInfoField(const QByteArray& Data, int Index)
{
    const int at = 40 + 4 * Index;
    if (Data.size() < at + 4) return 0xFFFFFFFF;
    return uint32_t(uint8_t(Data[at])) | uint32_t(uint8_t(Data[at + 1])) << 8 | uint32_t(uint8_t(Data[at + 2])) << 16 |
           uint32_t(uint8_t(Data[at + 3])) << 24;
}

// Checks, with each compiler that is installed, the version resource a build of the saved project makes.
void CheckVersion(const QString& Project, const TBuild& Build, const std::function<void(const QByteArray& Data)>& Check)
{
    for (const TResourceCompiler compiler : ResourceCompilers) {
        SCOPED_TRACE(std::string(ResourceCompilerName(compiler)) + " " + Build.Name);
        const TRecords records = CompileBuild(compiler, Project, QStringLiteral("app.rc"), Build);
        if (records.empty()) continue;
        const auto found = records.find(QStringLiteral("#16/#1/0409"));
        ASSERT_NE(found, records.end());
        Check(found->second);
    }
}

// A push button bound to a new symbol, which goes to the project's header; without a symbol, of ID Value.
std::function<void(TCustomResourceModule*)> AddControl(uint16_t Dialog, const char* Symbol, int Value, const char* Text)
{
    return [=](TCustomResourceModule* Module) {
        auto* dialog = qobject_cast<TDialogResourceItem*>(Find(Module, RT_DIALOG, Dialog));
        ASSERT_TRUE(dialog);
        TDialogResourceItemControl* control = dialog->Items()->Add();
        control->SetControlClass(ccButton);
        control->SetStyle(0x50010000); // WS_CHILD | WS_VISIBLE | WS_TABSTOP
        control->SetText(QString::fromLatin1(Text));
        if (Symbol) {
            TResourceSymbol* symbol = Module->Symbols()->Add(QString::fromLatin1(Symbol));
            symbol->SetLiteralValue(QString::number(Value));
            symbol->SetSourceFile(Module->SymbolFile()->PrimaryFile());
            control->ID()->SetSymbol(symbol);
        } else {
            control->ID()->SetOrdinalValue(uint16_t(Value));
        }
        control->SetLeft(7);
        control->SetTop(80);
        control->SetWidth(50);
        control->SetHeight(14);
    };
}

// A control of a dialog as the designer changes it.
std::function<void(TCustomResourceModule*)> EditControl(uint16_t Dialog, int Index, std::function<void(TDialogResourceItemControl*)> Change)
{
    return [=](TCustomResourceModule* Module) {
        auto* dialog = qobject_cast<TDialogResourceItem*>(Find(Module, RT_DIALOG, Dialog));
        ASSERT_TRUE(dialog);
        ASSERT_LT(Index, dialog->Items()->Count());
        Change(dialog->Items()->Items(Index));
    };
}

std::function<void(TCustomResourceModule*)> MoveControl(uint16_t Dialog, int Index, uint16_t X, uint16_t Y)
{
    return EditControl(Dialog, Index, [=](TDialogResourceItemControl* Control) {
        TUpdateGuard batch(Control->Dialog());
        Control->SetLeft(X);
        Control->SetTop(Y);
    });
}

std::function<void(TCustomResourceModule*)> ControlText(uint16_t Dialog, int Index, const char* Utf8)
{
    return EditControl(Dialog, Index, [=](TDialogResourceItemControl* Control) { Control->SetText(QString::fromUtf8(Utf8)); });
}

// Style bits set and cleared.
std::function<void(TCustomResourceModule*)> ControlStyle(uint16_t Dialog, int Index, uint32_t Set, uint32_t Clear)
{
    return EditControl(Dialog, Index, [=](TDialogResourceItemControl* Control) { Control->SetStyle((Control->Style() | Set) & ~Clear); });
}

std::function<void(TCustomResourceModule*)> ControlHelpId(uint16_t Dialog, int Index, uint32_t HelpId)
{
    return EditControl(Dialog, Index, [=](TDialogResourceItemControl* Control) { Control->HelpID()->SetOrdinalValue(HelpId); });
}

// The control bound to a new symbol of the project's header.
std::function<void(TCustomResourceModule*)> ControlSymbol(uint16_t Dialog, int Index, const char* Symbol, int Value)
{
    return [=](TCustomResourceModule* Module) {
        TResourceSymbol* symbol = Module->Symbols()->Add(QString::fromLatin1(Symbol));
        symbol->SetLiteralValue(QString::number(Value));
        symbol->SetSourceFile(Module->SymbolFile()->PrimaryFile());
        EditControl(Dialog, Index, [=](TDialogResourceItemControl* Control) { Control->ID()->SetSymbol(symbol); })(Module);
    };
}

std::function<void(TCustomResourceModule*)> RemoveControl(uint16_t Dialog, int Index)
{
    return [=](TCustomResourceModule* Module) {
        auto* dialog = qobject_cast<TDialogResourceItem*>(Find(Module, RT_DIALOG, Dialog));
        ASSERT_TRUE(dialog);
        ASSERT_LT(Index, dialog->Items()->Count());
        dialog->Items()->Delete(Index);
    };
}

// The control given a new place in the tab order (and, where given, a new text) as the Properties pane does.
std::function<void(TCustomResourceModule*)> TabOrder(uint16_t Dialog, int Index, int Order, const char* Text = nullptr)
{
    return EditControl(Dialog, Index, [=](TDialogResourceItemControl* Control) {
        TUpdateGuard batch(Control->Dialog());
        if (Text) Control->SetText(QString::fromLatin1(Text));
        Control->SetTabOrder(Order);
    });
}

std::function<void(TCustomResourceModule*)> ControlClass(uint16_t Dialog, int Index, TResourceDialogControlClass Class)
{
    return EditControl(Dialog, Index, [=](TDialogResourceItemControl* Control) { Control->SetControlClass(Class); });
}

std::function<void(TCustomResourceModule*)> FontWeight(uint16_t Dialog, uint16_t Weight)
{
    return [=](TCustomResourceModule* Module) {
        auto* dialog = qobject_cast<TDialogResourceItem*>(Find(Module, RT_DIALOG, Dialog));
        ASSERT_TRUE(dialog);
        dialog->Font()->SetWeight(Weight);
    };
}

// A font given to a dialog that had none, as the Properties pane gives it: DS_SETFONT and the font's fields.
std::function<void(TCustomResourceModule*)> SetFont(uint16_t Dialog, uint16_t Size, const char* Face)
{
    return [=](TCustomResourceModule* Module) {
        auto* dialog = qobject_cast<TDialogResourceItem*>(Find(Module, RT_DIALOG, Dialog));
        ASSERT_TRUE(dialog);
        TUpdateGuard batch(dialog);
        dialog->SetStyle(dialog->Style() | 0x40);
        dialog->Font()->SetSize(Size);
        dialog->Font()->SetName(QString::fromLatin1(Face));
        dialog->Font()->SetWeight(400);
        dialog->Font()->SetCharset(1);
    };
}

std::function<void(TCustomResourceModule*)> DialogStyle(uint16_t Dialog, uint32_t Add)
{
    return [=](TCustomResourceModule* Module) {
        auto* dialog = qobject_cast<TDialogResourceItem*>(Find(Module, RT_DIALOG, Dialog));
        ASSERT_TRUE(dialog);
        dialog->SetStyle(dialog->Style() | Add);
    };
}

std::function<void(TCustomResourceModule*)> DialogClass(uint16_t Dialog, const char* Name)
{
    return [=](TCustomResourceModule* Module) {
        auto* dialog = qobject_cast<TDialogResourceItem*>(Find(Module, RT_DIALOG, Dialog));
        ASSERT_TRUE(dialog);
        dialog->SetDialogClass(QString::fromLatin1(Name));
    };
}

// The wizard's controls as read, and with OK first in the tab order.
const char* const WizardControls = "    CONTROL         \"&Admin\",IDC_ADMIN,\"Button\",BS_AUTORADIOBUTTON | WS_GROUP,7,7,50,10\n"
                                   "    CONTROL         \"\",IDC_FRAME,\"Static\",SS_BLACKFRAME,7,20,50,10\n"
                                   "    CONTROL         \"\",IDC_SCROLL,\"ScrollBar\",SBS_HORZ,7,35,50,10\n"
                                   "    ICON            \"\",IDC_PICTURE,9,50,20,20\n"
                                   "#ifdef _DEBUG\n"
                                   "    LTEXT           \"Debug build\",IDC_STATIC,70,7,60,8\n"
                                   "#endif\n"
                                   "    DEFPUSHBUTTON   \"OK\",IDOK,140,80,50,14\n";
const char* const WizardControlsOkFirst = "    DEFPUSHBUTTON   \"OK\",IDOK,140,80,50,14\n"
                                          "    CONTROL         \"&Admin\",IDC_ADMIN,\"Button\",BS_AUTORADIOBUTTON | WS_GROUP,7,7,50,10\n"
                                          "    CONTROL         \"\",IDC_FRAME,\"Static\",SS_BLACKFRAME,7,20,50,10\n"
                                          "    CONTROL         \"\",IDC_SCROLL,\"ScrollBar\",SBS_HORZ,7,35,50,10\n"
                                          "    ICON            \"\",IDC_PICTURE,9,50,20,20\n"
                                          "#ifdef _DEBUG\n"
                                          "    LTEXT           \"Debug build\",IDC_STATIC,70,7,60,8\n"
                                          "#endif\n";
const char* const WizardControlsDoneFirst = "    DEFPUSHBUTTON   \"Done\",IDOK,140,80,50,14\n"
                                            "    CONTROL         \"&Admin\",IDC_ADMIN,\"Button\",BS_AUTORADIOBUTTON | WS_GROUP,7,7,50,10\n"
                                            "    CONTROL         \"\",IDC_FRAME,\"Static\",SS_BLACKFRAME,7,20,50,10\n"
                                            "    CONTROL         \"\",IDC_SCROLL,\"ScrollBar\",SBS_HORZ,7,35,50,10\n"
                                            "    ICON            \"\",IDC_PICTURE,9,50,20,20\n"
                                            "#ifdef _DEBUG\n"
                                            "    LTEXT           \"Debug build\",IDC_STATIC,70,7,60,8\n"
                                            "#endif\n";

QByteArray Utf16(const char* Utf8)
{
    const QString text = QString::fromUtf8(Utf8);
    QByteArray bytes;
    for (QChar c : text) bytes.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return bytes;
}

struct TCase {
    const char* Name;
    const char* Form;
    const char* Script;
    std::function<void(TCustomResourceModule*)> Edit; // none: unedited, saved as a copy in another folder
    const char* EditedKey = "";                        // the record that changes (TResRecord::Key)
    const char* NewText = "";                          // found in it, as UTF-16
    const char* EditedFile = "";                       // the file holding its statement
    int FirstLine = 0, LastLine = 0;                   // the lines of that file allowed to change
    std::vector<const TBuild*> Builds = {&DefaultBuild};
    const char* Refused = "";                          // the reason the save gives instead
    std::function<void(const QString& Project)> Meanwhile = {}; // done to the files after the open
    // Where given, the only change of the edited file: the text between what stays at its start and at its
    // end, before and after the save (in place of the lines allowed to change).
    const char* Removed = nullptr;
    const char* Added = nullptr;
    const char* SavedText = "";                        // found in the edited file as saved (its bytes)
    std::function<void(const QString& Saved)> Then = {}; // checks of the saved project
    // The text of the edited file (as UTF-8) that the save replaced and what it wrote there, the rest of
    // the file kept before and after; not checked when null.
    const char* ChangedFrom = nullptr;
    const char* ChangedTo = nullptr;
    // Where given, the project as the save should leave it, made from the original: every file saved (headers
    // too) is its file, and the compilers make its resources from the saved project.
    std::function<void(const QString& Folder)> Intended = {};
    bool ExtendedMenus = false; // llvm-rc 14 reads no MENUEX: windres alone compiles the project
};

// After is Before with Removed replaced by Added at one place (an inserted line may be told at more than
// one place of a run of alike lines: any one will do).
bool ChangedOnly(const QByteArray& Before, const QByteArray& After, const QByteArray& Removed, const QByteArray& Added)
{
    if (After.size() != Before.size() - Removed.size() + Added.size()) return false;
    qsizetype head = 0;
    while (head < Before.size() && head < After.size() && Before[head] == After[head]) ++head;
    for (qsizetype at = 0; at <= head && at + Removed.size() <= Before.size(); ++at)
        if (Before.mid(at, Removed.size()) == Removed && After.mid(at, Added.size()) == Added &&
            Before.mid(at + Removed.size()) == After.mid(at + Added.size()))
            return true;
    return false;
}

QMap<QString, QByteArray> FolderContents(const QString& Folder)
{
    QMap<QString, QByteArray> contents;
    for (const QString& name : QDir(Folder).entryList(QDir::Files)) contents.insert(name, ReadAll(QDir(Folder).filePath(name)));
    return contents;
}

void PrintTo(const TCase& Case, std::ostream* Out) { *Out << Case.Name; }

std::vector<TCase> Cases()
{
    const uint16_t en = 0x0409, de = 0x0407;
    return {
        {"CommonVerUnedited", "common-ver", "drv.rc", {}},
        // The VERSIONINFO is the SDK's common.ver, its text the driver's own #define: the #define changes.
        {.Name = "CommonVerVersionString", .Form = "common-ver", .Script = "drv.rc", .Edit = EditVersionString("FileDescription", "Other Driver"),
         .EditedKey = "#16/#1/0409", .NewText = "Other Driver", .EditedFile = "drv.rc", .Removed = "\"Demo", .Added = "\"Other"},
        // A value the SDK's header gives (the product name of ntverp.h): not the program's to change.
        {.Name = "CommonVerProductName", .Form = "common-ver", .Script = "drv.rc", .Edit = EditVersionString("ProductName", "Other"),
         .Refused = "common.ver"},
        {"DefineOrderUnedited", "define-order", "app.rc", {}},
        {"DefineOrderString", "define-order", "app.rc", EditString(en, 1, "Hi"), "#6/#1/0409", "Hi", "app.rc", 9, 9},
        // The .rc2 went after the open: the saved script would not compile, so nothing is written.
        {"DefineOrderRc2Gone", "define-order", "app.rc", EditString(en, 1, "Hi"), "", "", "", 0, 0, {&DefaultBuild}, "names.rc2",
         [](const QString& Project) { QFile::remove(QDir(Project).filePath(QStringLiteral("names.rc2"))); }},
        // The string is the script's own macro, which no other value uses: it changes where it is defined.
        {"DefineOrderStringInRc2", "define-order", "app.rc", EditString(en, 2, "Demo 2"), "#6/#1/0409", "Demo 2", "app.rc", 3, 3},
        {"IncludedResourceString", "included-resource", "app.rc", EditString(en, 1, "Howdy"), "#6/#1/0409", "Howdy", "app.rc", 7, 7},
        {"IncludedResourceVersion", "included-resource", "app.rc", EditVersionString("CompanyName", "Acme Two"),
         "#16/#1/0409", "Acme Two", "version.rc2", 8, 8},
        {"IncludedVersionUnedited", "included-version", "app.rc", {}},
        {"IncludedVersionString", "included-version", "app.rc", EditVersionString("CompanyName", "Other"),
         "#16/#1/0409", "Other", "version.rc2", 8, 8},
        {"Rc2PrimaryUnedited", "rc2-primary", "app.rc", {}},
        {"Rc2PrimaryStringInRc2", "rc2-primary", "app.rc", EditString(en, 100, "Changed"), "#6/#7/0409", "Changed", "extra.rc2", 5, 5},
        {"TextInclude3Unedited", "textinclude3", "app.rc", {}},
        {"TextInclude3String", "textinclude3", "app.rc", EditString(en, 1, "Hey"), "#6/#1/0409", "Hey", "app.rc", 17, 17},
        {"WizardUnedited", "wizard", "app.rc", {}, "", "", "", 0, 0, {&DefaultBuild, &DebugBuild}},
        {"WizardString", "wizard", "app.rc", EditString(en, 2, "Goodbye"), "#6/#1/0409", "Goodbye", "app.rc", 123, 123},
        {"WizardGermanString", "wizard", "app.rc", EditString(de, 1, "Guten Tag"), "#6/#1/0407", "Guten Tag", "app.rc", 137, 137},
        {.Name = "WizardCaption", .Form = "wizard", .Script = "app.rc", .Edit = EditCaption(101, "Main Window"), .EditedKey = "#5/#101/0409",
         .NewText = "Main Window", .EditedFile = "app.rc", .FirstLine = 57, .LastLine = 57, .Builds = {&DefaultBuild, &DebugBuild},
         .ChangedFrom = "", .ChangedTo = " Window"},
        {"WizardMenuText", "wizard", "app.rc", EditMenuText(102, "&Quit"), "#4/#102/0409", "&Quit", "app.rc", 79, 79},
        {"WizardVersionString", "wizard", "app.rc", EditVersionString("FileDescription", "Demo Application"),
         "#16/#1/0409", "Demo Application", "app.rc", 105, 105, {&DefaultBuild, &DebugBuild}, "", {}, "\"", "lication\""},
        {.Name = "WizardFlagTicked", .Form = "wizard", .Script = "app.rc", .Edit = EditFileFlag(ffPatched, true), .EditedKey = "#16/#1/0409",
         .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild}, .Removed = "1L\n#else\n FILEFLAGS 0x0L",
         .Added = "5L\n#else\n FILEFLAGS 0x4L",
         .Then =
             [](const QString& Saved) {
                 CheckVersion(Saved, DebugBuild, [](const QByteArray& Data) { EXPECT_EQ(FixedInfoField(Data, 7), 5u); });
                 CheckVersion(Saved, DefaultBuild, [](const QByteArray& Data) { EXPECT_EQ(FixedInfoField(Data, 7), 4u); });
             }},
        // A control added goes after the last one, indented like it; the others keep their spelling.
        {.Name = "WizardControlWithNewSymbol", .Form = "wizard", .Script = "app.rc", .Edit = AddControl(101, "IDC_APPLY", 1005, "Apply"),
         .EditedKey = "#5/#101/0409", .NewText = "Apply", .EditedFile = "app.rc", .FirstLine = 67, .LastLine = 67,
         .Builds = {&DefaultBuild, &DebugBuild}, .ChangedFrom = "", .ChangedTo = "\n    PUSHBUTTON      \"Apply\",IDC_APPLY,7,80,50,14"},
        {.Name = "WizardControlMoved", .Form = "wizard", .Script = "app.rc", .Edit = MoveControl(101, 0, 10, 8), .EditedKey = "#5/#101/0409",
         .EditedFile = "app.rc", .FirstLine = 60, .LastLine = 60, .Builds = {&DefaultBuild, &DebugBuild}, .ChangedFrom = "7,7",
         .ChangedTo = "10,8"},
        {.Name = "WizardControlRemoved", .Form = "wizard", .Script = "app.rc", .Edit = RemoveControl(101, 2), .EditedKey = "#5/#101/0409",
         .EditedFile = "app.rc", .FirstLine = 62, .LastLine = 62, .Builds = {&DefaultBuild, &DebugBuild},
         .ChangedFrom = "    CONTROL         \"\",IDC_SCROLL,\"ScrollBar\",SBS_HORZ,7,35,50,10\n", .ChangedTo = ""},
        // A style bit added where the script names styles: one more name.
        {.Name = "WizardControlStyle", .Form = "wizard", .Script = "app.rc", .Edit = ControlStyle(101, 0, 0x00010000, 0),
         .EditedKey = "#5/#101/0409", .EditedFile = "app.rc", .FirstLine = 60, .LastLine = 60, .Builds = {&DefaultBuild, &DebugBuild},
         .ChangedFrom = "", .ChangedTo = " | WS_TABSTOP"},
        {.Name = "WizardControlId", .Form = "wizard", .Script = "app.rc", .Edit = ControlSymbol(101, 0, "IDC_USER", 1006),
         .EditedKey = "#5/#101/0409", .EditedFile = "app.rc", .FirstLine = 60, .LastLine = 60, .Builds = {&DefaultBuild, &DebugBuild},
         .ChangedFrom = "IDC_ADMIN,\"Button\"", .ChangedTo = "IDC_USER,\"Button\""},
        // New values of the symbols of strings: the header's values change, the script stays as written
        // (its entries keep their place, comments and alignment wherever the new IDs fall).
        {.Name = "WizardStringSymbolValues", .Form = "wizard", .Script = "app.rc",
         .Edit = SymbolValues({{"IDS_BYE", 3}, {"IDS_HELLO", 20}}), .Builds = {&DefaultBuild, &DebugBuild},
         .Intended = HeaderValues("resource.h", {{"IDS_BYE", 3}, {"IDS_HELLO", 20}})},
        // Two strings trading IDs (by way of a free one: no two strings of a table share an ID).
        {.Name = "WizardStringSymbolsSwapped", .Form = "wizard", .Script = "app.rc",
         .Edit = SymbolValues({{"IDS_BYE", 3}, {"IDS_HELLO", 2}, {"IDS_BYE", 1}}), .Builds = {&DefaultBuild, &DebugBuild},
         .Intended = HeaderValues("resource.h", {{"IDS_BYE", 1}, {"IDS_HELLO", 2}})},
        // A new value and a new text: only the text's token changes in the script.
        {.Name = "WizardStringSymbolValueAndText", .Form = "wizard", .Script = "app.rc",
         .Edit = Both<TCustomResourceModule*>(SymbolValues({{"IDS_HELLO", 20}}), EditString(en, 20, "Hi")),
         .Builds = {&DefaultBuild, &DebugBuild},
         .Intended = Both<const QString&>(HeaderValues("resource.h", {{"IDS_HELLO", 20}}), FileText("app.rc", "\"Hello\"", "\"Hi\""))},
        // Symbols renamed: every use in the script takes the new name in place, the columns after it kept where
        // the line aligns them, and the header's #define names it; nothing else changes, no resource either.
        {.Name = "WizardMenusSymbolRenamed", .Form = "wizard-menus", .Script = "app.rc", .Edit = RenameSymbols({{"IDM_FILE_OPEN", "IDM_OPEN"}}),
         .Builds = {&DefaultBuild, &DebugBuild},
         .Intended = FileTexts({{"app.rc", "IDM_FILE_OPEN\n", "IDM_OPEN\n"},
                                {"app.rc", "IDM_FILE_OPEN,          VIRTKEY", "IDM_OPEN,               VIRTKEY"},
                                {"resource.h", "#define IDM_FILE_OPEN                   ", "#define IDM_OPEN                        "}})},
        // Statements that name a file: the name's token alone, the file's column kept (in an icon's and a cursor's,
        // whose images are items of their own, too).
        {.Name = "FileStatementsUnedited", .Form = "file-statements", .Script = "app.rc", .Edit = {}},
        {.Name = "FileStatementsSymbolsRenamed", .Form = "file-statements", .Script = "app.rc",
         .Edit = RenameSymbols({{"IDB_LOGO", "IDB_BANNER"}, {"IDR_MAINFRAME", "IDR_APP"}, {"IDC_POINTER", "IDC_HAND"}}),
         .Intended = FileTexts({{"app.rc", "IDB_LOGO                BITMAP", "IDB_BANNER              BITMAP"},
                                {"app.rc", "IDR_MAINFRAME           ICON", "IDR_APP                 ICON"},
                                {"app.rc", "IDC_POINTER             CURSOR", "IDC_HAND                CURSOR"},
                                {"resource.h", "#define IDB_LOGO                        ", "#define IDB_BANNER                      "},
                                {"resource.h", "#define IDR_MAINFRAME                   ", "#define IDR_APP                         "},
                                {"resource.h", "#define IDC_POINTER                     ", "#define IDC_HAND                        "}})},
        {.Name = "WizardStringSymbolRenamed", .Form = "wizard", .Script = "app.rc", .Edit = RenameSymbols({{"IDS_HELLO", "IDS_GREETING"}}),
         .Builds = {&DefaultBuild, &DebugBuild},
         .Intended = FileTexts({{"app.rc", "IDS_HELLO               \"Hello\"", "IDS_GREETING            \"Hello\""},
                                {"app.rc", "IDS_HELLO               \"Hallo\"", "IDS_GREETING            \"Hallo\""},
                                {"resource.h", "#define IDS_HELLO                       ", "#define IDS_GREETING                    "}})},
        {.Name = "WizardDialogSymbolsRenamed", .Form = "wizard", .Script = "app.rc",
         .Edit = RenameSymbols({{"IDD_MAIN", "IDD_MAIN_WINDOW"}, {"IDC_SCROLL", "IDC_HSCROLL"}}), .Builds = {&DefaultBuild, &DebugBuild},
         .Intended = FileTexts({{"app.rc", "IDD_MAIN DIALOGEX", "IDD_MAIN_WINDOW DIALOGEX"},
                                {"app.rc", ",IDC_SCROLL,", ",IDC_HSCROLL,"},
                                {"resource.h", "#define IDD_MAIN                        ", "#define IDD_MAIN_WINDOW                 "},
                                {"resource.h", "#define IDC_SCROLL                      ", "#define IDC_HSCROLL                     "}})},
        // The block's literal alone changes, indented and spelled as it was.
        {.Name = "WizardMainHeaderNamed", .Form = "wizard", .Script = "app.rc", .Edit = MainHeaderNamed("other.h"),
         .EditedKey = "TEXTINCLUDE/#1/0409", .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild},
         .Removed = "    \"resource.h\\0\"", .Added = "    \"other.h\\0\""},
        // A control's symbol: the dialog's line names it and stays.
        {.Name = "WizardControlSymbolValue", .Form = "wizard", .Script = "app.rc", .Edit = SymbolValues({{"IDC_SCROLL", 1010}}),
         .Builds = {&DefaultBuild, &DebugBuild}, .Intended = HeaderValues("resource.h", {{"IDC_SCROLL", 1010}})},
        {.Name = "DiscardableCaption", .Form = "dialog-discardable", .Script = "app.rc", .Edit = EditCaption(101, "Info"),
         .EditedKey = "#5/#101/0409", .NewText = "Info", .EditedFile = "app.rc", .FirstLine = 5, .LastLine = 5, .ChangedFrom = "About",
         .ChangedTo = "Info"},
        {.Name = "DiscardableControlMoved", .Form = "dialog-discardable", .Script = "app.rc", .Edit = MoveControl(101, 0, 80, 60),
         .EditedKey = "#5/#101/0409", .EditedFile = "app.rc", .FirstLine = 9, .LastLine = 9, .ChangedFrom = "75,55", .ChangedTo = "80,60"},
        {.Name = "DiscardableControlAdded", .Form = "dialog-discardable", .Script = "app.rc", .Edit = AddControl(101, nullptr, 1005, "Apply"),
         .EditedKey = "#5/#101/0409", .NewText = "Apply", .EditedFile = "app.rc", .FirstLine = 11, .LastLine = 11, .ChangedFrom = "",
         .ChangedTo = "\r\n    PUSHBUTTON      \"Apply\",1005,7,80,50,14"},
        // The control continued on a second line goes with both lines; the comment above the other stays.
        {.Name = "DiscardableControlRemoved", .Form = "dialog-discardable", .Script = "app.rc", .Edit = RemoveControl(101, 1),
         .EditedKey = "#5/#101/0409", .EditedFile = "app.rc", .FirstLine = 10, .LastLine = 11,
         .ChangedFrom = "    EDITTEXT        1001,50,20,130,12,ES_PASSWORD |\r\n                    ES_AUTOHSCROLL\r\n", .ChangedTo = ""},
        // A name taken out of a style continued on the next line: the two lines become one. The border and
        // tab stop EDITTEXT gives are named once its style is edited (one compiler leaves them out wherever
        // a style is written), so each compiler reads what the program holds.
        {.Name = "DiscardableStyleNameRemoved", .Form = "dialog-discardable", .Script = "app.rc", .Edit = ControlStyle(101, 1, 0, 0x0020),
         .EditedKey = "#5/#101/0409", .EditedFile = "app.rc", .FirstLine = 10, .LastLine = 11,
         .ChangedFrom = "ES_PASSWORD |\r\n                    ES_AUTOHSCROLL", .ChangedTo = "ES_AUTOHSCROLL | WS_TABSTOP | WS_BORDER"},
        // A help ID has no place in a DIALOG: the keyword becomes DIALOGEX, DISCARDABLE stays.
        {.Name = "DiscardableHelpId", .Form = "dialog-discardable", .Script = "app.rc", .Edit = ControlHelpId(101, 1, 77),
         .EditedKey = "#5/#101/0409", .EditedFile = "app.rc", .FirstLine = 3, .LastLine = 11},
        // The tab order changed: the control's own lines move, the #ifdef block and every other line stay.
        {.Name = "WizardTabOrder", .Form = "wizard", .Script = "app.rc", .Edit = TabOrder(101, 4, 0), .EditedKey = "#5/#101/0409",
         .EditedFile = "app.rc", .FirstLine = 60, .LastLine = 67, .Builds = {&DefaultBuild, &DebugBuild}, .ChangedFrom = WizardControls,
         .ChangedTo = WizardControlsOkFirst},
        {.Name = "WizardTabOrderAndText", .Form = "wizard", .Script = "app.rc", .Edit = TabOrder(101, 4, 0, "Done"), .EditedKey = "#5/#101/0409",
         .NewText = "Done", .EditedFile = "app.rc", .FirstLine = 60, .LastLine = 67, .Builds = {&DefaultBuild, &DebugBuild},
         .ChangedFrom = WizardControls, .ChangedTo = WizardControlsDoneFirst},
        // A control moved before the other takes its continuation line; the comment above the other stays with it.
        {.Name = "DiscardableTabOrder", .Form = "dialog-discardable", .Script = "app.rc", .Edit = TabOrder(101, 1, 0),
         .EditedKey = "#5/#101/0409", .EditedFile = "app.rc", .FirstLine = 8, .LastLine = 11,
         .ChangedFrom = "    // the OK button\r\n    DEFPUSHBUTTON   \"OK\",IDOK,75,55,50,14\r\n    EDITTEXT        1001,50,20,130,12,ES_PASSWORD |\r\n"
                        "                    ES_AUTOHSCROLL\r\n",
         .ChangedTo = "    EDITTEXT        1001,50,20,130,12,ES_PASSWORD |\r\n                    ES_AUTOHSCROLL\r\n    // the OK button\r\n"
                      "    DEFPUSHBUTTON   \"OK\",IDOK,75,55,50,14\r\n"},
        // A class changed: the class token of a CONTROL line; a shorthand statement that cannot hold it is
        // written alone, where it stood and indented as it was.
        {.Name = "WizardControlClass", .Form = "wizard", .Script = "app.rc", .Edit = ControlClass(101, 1, ccButton),
         .EditedKey = "#5/#101/0409", .EditedFile = "app.rc", .FirstLine = 61, .LastLine = 61, .Builds = {&DefaultBuild, &DebugBuild},
         .ChangedFrom = "IDC_FRAME,\"Static\"", .ChangedTo = "IDC_FRAME,\"Button\""},
        {.Name = "DiscardableControlClass", .Form = "dialog-discardable", .Script = "app.rc", .Edit = ControlClass(101, 1, ccStatic),
         .EditedKey = "#5/#101/0409", .EditedFile = "app.rc", .FirstLine = 10, .LastLine = 11,
         .ChangedFrom = "EDITTEXT        1001,50,20,130,12,ES_PASSWORD |\r\n                    ES_AUTOHSCROLL",
         .ChangedTo = "LTEXT           \"\",1001,50,20,130,12,0x00000020L | SS_NOPREFIX | WS_TABSTOP | WS_BORDER | NOT WS_GROUP"},
        // Styles written with NOT, + and parentheses keep their form: only the names that changed.
        {.Name = "DialogStylesUnedited", .Form = "dialog-styles", .Script = "app.rc", .Edit = {}},
        {.Name = "DialogStylesNotNoLongerTrue", .Form = "dialog-styles", .Script = "app.rc", .Edit = ControlStyle(200, 0, 0x00010000, 0),
         .EditedKey = "#5/#200/0409", .EditedFile = "app.rc", .FirstLine = 10, .LastLine = 10, .ChangedFrom = "50,14,NOT WS_TABSTOP\r\n", .ChangedTo = "50,14\r\n"},
        {.Name = "DialogStylesNotKept", .Form = "dialog-styles", .Script = "app.rc", .Edit = ControlStyle(200, 0, 0x00020000, 0),
         .EditedKey = "#5/#200/0409", .EditedFile = "app.rc", .FirstLine = 10, .LastLine = 10, .ChangedFrom = "NOT WS_TABSTOP\r\n", .ChangedTo = "NOT WS_TABSTOP | WS_GROUP\r\n"},
        {.Name = "DialogStylesPlusTakenOut", .Form = "dialog-styles", .Script = "app.rc", .Edit = ControlStyle(200, 1, 0, 0x00010000),
         .EditedKey = "#5/#200/0409", .EditedFile = "app.rc", .FirstLine = 11, .LastLine = 11, .ChangedFrom = "(BS_AUTOCHECKBOX + WS_TABSTOP)",
         .ChangedTo = "(BS_AUTOCHECKBOX)"},
        // The border and tab stop EDITTEXT gives are named once its style is written: one compiler leaves
        // them out wherever a style is given, and each compiler then reads what the program holds.
        {.Name = "DialogStylesInParentheses", .Form = "dialog-styles", .Script = "app.rc", .Edit = ControlStyle(200, 2, 0, 0x2000),
         .EditedKey = "#5/#200/0409", .EditedFile = "app.rc", .FirstLine = 12, .LastLine = 12, .ChangedFrom = "(ES_AUTOHSCROLL | ES_NUMBER)",
         .ChangedTo = "(ES_AUTOHSCROLL) | WS_TABSTOP | WS_BORDER"},
        {.Name = "DialogStylesNotAdded", .Form = "dialog-styles", .Script = "app.rc", .Edit = ControlStyle(200, 4, 0, 0x00010000),
         .EditedKey = "#5/#200/0409", .EditedFile = "app.rc", .FirstLine = 14, .LastLine = 14, .ChangedFrom = "IDCANCEL,7,80,50,14\r\n",
         .ChangedTo = "IDCANCEL,7,80,50,14, NOT WS_TABSTOP\r\n"},
        // A bold font has no place in the classic template: its keyword and the FONT line (given every field
        // of the extended one) say so, nothing else.
        {.Name = "DialogStylesClassicBold", .Form = "dialog-styles", .Script = "app.rc", .Edit = FontWeight(201, 700),
         .EditedKey = "#5/#201/0409", .EditedFile = "app.rc", .FirstLine = 18, .LastLine = 21,
         .ChangedFrom = "201 DIALOG 0, 0, 120, 60\r\nSTYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION\r\nCAPTION \"Classic\"\r\nFONT 8, \"MS Shell Dlg\"\r\n",
         .ChangedTo = "201 DIALOGEX 0, 0, 120, 60\r\nSTYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION\r\nCAPTION \"Classic\"\r\nFONT 8, \"MS Shell Dlg\", 700, 0, 1\r\n"},
        // A head line the dialog lacked goes in on its own, beside the lines of the head: FONT after the
        // caption, STYLE after the position with every bit named.
        {.Name = "DialogStylesFontAdded", .Form = "dialog-styles", .Script = "app.rc", .Edit = SetFont(203, 9, "Segoe UI"),
         .EditedKey = "#5/#203/0409", .NewText = "Segoe UI", .EditedFile = "app.rc", .FirstLine = 36, .LastLine = 36, .ChangedFrom = "CAPTION \"No font\"\r\n",
         .ChangedTo = "CAPTION \"No font\"\r\nFONT 9, \"Segoe UI\", 400, 0, 1\r\n"},
        {.Name = "DialogStylesStyleAdded", .Form = "dialog-styles", .Script = "app.rc", .Edit = DialogStyle(204, 0x80),
         .EditedKey = "#5/#204/0409", .EditedFile = "app.rc", .FirstLine = 41, .LastLine = 41, .ChangedFrom = "204 DIALOG 0, 0, 100, 40\r\n",
         .ChangedTo = "204 DIALOG 0, 0, 100, 40\r\nSTYLE DS_SETFONT | DS_MODALFRAME | WS_SYSMENU | WS_CAPTION | WS_POPUP\r\n"},
        // The first control of a dialog read without any goes before END, one step in.
        {.Name = "DialogStylesFirstControl", .Form = "dialog-styles", .Script = "app.rc", .Edit = AddControl(202, nullptr, 1005, "Apply"),
         .EditedKey = "#5/#202/0409", .NewText = "Apply", .EditedFile = "app.rc", .FirstLine = 30, .LastLine = 30, .ChangedFrom = "BEGIN\r\nEND",
         .ChangedTo = "BEGIN\r\n    PUSHBUTTON \"Apply\", 1005, 7, 80, 50, 14\r\nEND"},
        // The last control removed and another added: the new line stands where the old one stood.
        {.Name = "WizardLastControlReplaced", .Form = "wizard", .Script = "app.rc",
         .Edit = Both(RemoveControl(101, 4), AddControl(101, nullptr, 1005, "Apply")), .EditedKey = "#5/#101/0409", .NewText = "Apply",
         .EditedFile = "app.rc", .FirstLine = 67, .LastLine = 67, .Builds = {&DefaultBuild, &DebugBuild},
         .ChangedFrom = "    DEFPUSHBUTTON   \"OK\",IDOK,140,80,50,14\n", .ChangedTo = "    PUSHBUTTON      \"Apply\",1005,7,80,50,14\n"},
        // A window class given to a dialog without one: a CLASS line after its caption.
        {.Name = "DialogStylesClassAdded", .Form = "dialog-styles", .Script = "app.rc", .Edit = DialogClass(200, "OPTIONSWND"),
         .EditedKey = "#5/#200/0409", .NewText = "OPTIONSWND", .EditedFile = "app.rc", .FirstLine = 7, .LastLine = 7,
         .ChangedFrom = "CAPTION \"Options\"\r\n", .ChangedTo = "CAPTION \"Options\"\r\nCLASS \"OPTIONSWND\"\r\n"},
        // llvm-rc reads the script in code page 1252 here, whatever its pragma: only the ASCII part is looked for in what it makes.
        {.Name = "Utf8ControlText", .Form = "utf8-pragma", .Script = "app.rc", .Edit = ControlText(1, 0, "\u2713 Close"),
         .EditedKey = "#5/#1/0409", .NewText = " Close", .EditedFile = "app.rc", .FirstLine = 10, .LastLine = 10,
         .ChangedFrom = "\u2715", .ChangedTo = "\u2713 Close"},
        {"DialogsUnedited", "dialogs-included", "app.rc", {}},
        {"DialogsCaptionInDlg", "dialogs-included", "app.rc", EditCaption(200, "About it"), "#5/#200/0409", "About it", "about.dlg", 1, 8},
        {"DialogsCaptionInRc", "dialogs-included", "app.rc", EditCaption(201, "Settings"), "#5/#201/0409", "Settings", "options.rc", 2, 9},
        {"DialogsString", "dialogs-included", "app.rc", EditString(en, 10, "All dialogs"), "#6/#1/0409", "All dialogs", "app.rc", 7, 7},
        {"NoLanguageUnedited", "no-language", "app.rc", {}, "", "", "", 0, 0, {&DefaultBuild, &GermanBuild}},
        // An icon file whose entry is a PNG image (its directory says planes 0): the script saves.
        {"PngIconString", "png-icon", "app.rc", EditString(en, 1, "Hi"), "#6/#1/0409", "Hi", "app.rc", 6, 6},
        {"PngIconUnedited", "png-icon", "app.rc", {}},
        {"NoStatementsUnedited", "no-statements", "app.rc", {}},
        // A UTF-8 script keeps its characters: no escapes where the file can hold them.
        {.Name = "Utf8PragmaString", .Form = "utf8-pragma", .Script = "app.rc",
         .Edit = EditString(en, 1, "Gr\xc3\xbc\xc3\x9f" "e \xe2\x97\x8f new"), .EditedKey = "#6/#1/0409", .NewText = " new",
         .EditedFile = "app.rc", .Removed = "\"", .Added = " new\"", .SavedText = "1 \"Gr\xc3\xbc\xc3\x9f" "e \xe2\x97\x8f new\""},
        {"NoLanguageString", "no-language", "app.rc", EditString(en, 1, "Uno"), "#6/#1/0409", "Uno", "app.rc", 6, 6, {&DefaultBuild}},
        {"NoLanguageMenuText", "no-language", "app.rc", EditMenuText(100, "&Run"), "#4/#100/0409", "&Run", "app.rc", 10, 13,
         {&DefaultBuild}},
        // Menus and accelerator tables written by their tokens: only the edited token changes, or the added
        // entry's line is the only one added, its command in the column of its neighbours'. Symbols stay
        // symbols, the table keeps its layout.
        {.Name = "WizardMenusUnedited", .Form = "wizard-menus", .Script = "app.rc", .Edit = {}, .Builds = {&DefaultBuild, &DebugBuild}},
        {.Name = "WizardMenusSpaceRemoved", .Form = "wizard-menus", .Script = "app.rc", .Edit = EditMenuEntryText(102, {0, 1}, "Save As..."),
         .EditedKey = "#4/#102/0409", .NewText = "Save As...", .EditedFile = "app.rc", .Removed = " ", .Added = ""},
        {.Name = "WizardMenusText", .Form = "wizard-menus", .Script = "app.rc", .Edit = EditMenuEntryText(102, {0, 0}, "&Open File...\tCtrl+O"),
         .EditedKey = "#4/#102/0409", .NewText = "&Open File...", .EditedFile = "app.rc", .Removed = "", .Added = " File"},
        {.Name = "WizardMenusEntryAdded", .Form = "wizard-menus", .Script = "app.rc", .Edit = AddMenuEntry(102, {0}, 1, "&Close", 40010),
         .EditedKey = "#4/#102/0409", .NewText = "&Close", .EditedFile = "app.rc", .Removed = "",
         .Added = "        MENUITEM \"&Close\",                      40010\n"},
        {.Name = "WizardMenusEntryAddedLast", .Form = "wizard-menus", .Script = "app.rc", .Edit = AddMenuEntry(102, {0}, 4, "&About", 40011),
         .EditedKey = "#4/#102/0409", .NewText = "&About", .EditedFile = "app.rc", .Removed = "",
         .Added = "        MENUITEM \"&About\",                      40011\n"},
        // A new entry made a pop-up keeps the command it was given, which no classic template holds: the
        // menu stays MENU and the pop-up is written without it.
        {.Name = "WizardMenusPopupFromEntry", .Form = "wizard-menus", .Script = "app.rc",
         .Edit = Both(AddMenuEntry(102, {}, 1, "&Tools", 40012), AddMenuEntry(102, {1}, 0, "&Options", 40013)),
         .EditedKey = "#4/#102/0409", .NewText = "&Options", .EditedFile = "app.rc", .Removed = "",
         .Added = "    POPUP \"&Tools\"\n    BEGIN\n        MENUITEM \"&Options\",                    40013\n    END\n"},
        // The wizard's dialog and version beside the menus: their own tokens, the comment beside the caption kept.
        {.Name = "WizardMenusCaption", .Form = "wizard-menus", .Script = "app.rc", .Edit = EditCaption(101, "Main Window"),
         .EditedKey = "#5/#101/0409", .NewText = "Main Window", .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild},
         .Removed = "\"Main\"", .Added = "\"Main Window\""},
        {.Name = "WizardMenusControlMoved", .Form = "wizard-menus", .Script = "app.rc", .Edit = MoveControl(101, 3, 12, 52),
         .EditedKey = "#5/#101/0409", .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild}, .Removed = "9,50,",
         .Added = "12,52,"},
        {.Name = "WizardMenusVersionString", .Form = "wizard-menus", .Script = "app.rc",
         .Edit = EditVersionString("FileVersion", "1.0.0.2"), .EditedKey = "#16/#1/0409", .NewText = "1.0.0.2", .EditedFile = "app.rc",
         .Builds = {&DefaultBuild, &DebugBuild}, .Removed = "\"1.0.0.1\"", .Added = "\"1.0.0.2\""},
        {.Name = "WizardMenusVersionNumbers", .Form = "wizard-menus", .Script = "app.rc",
         .Edit = EditVersionNumbers(0x0001000000000002, 0x0002000000000000), .EditedKey = "#16/#1/0409", .EditedFile = "app.rc",
         .Builds = {&DefaultBuild, &DebugBuild}, .Removed = "1\n PRODUCTVERSION 1,0,0,1", .Added = "2\n PRODUCTVERSION 2,0,0,0"},
        // The only translation gone: the VarFileInfo block's lines; the only table given another language:
        // its BLOCK's key and the Translation value's number.
        {.Name = "WizardMenusLastTranslationRemoved", .Form = "wizard-menus", .Script = "app.rc", .Edit = ClearTranslations(),
         .EditedKey = "#16/#1/0409", .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild},
         .Removed = "    BLOCK \"VarFileInfo\"\n    BEGIN\n        VALUE \"Translation\", 0x409, 1200\n    END\n", .Added = ""},
        {.Name = "WizardMenusVersionTableRetranslated", .Form = "wizard-menus", .Script = "app.rc",
         .Edit = RetranslateVersionStrings(0x407, 1200), .Builds = {&DefaultBuild, &DebugBuild},
         .Intended = FileTexts({{"app.rc", "\"040904b0\"", "\"040704B0\""}, {"app.rc", "0x409, 1200", "0x407, 1200"}})},
        // A fixed field in an #if branch: the branch the compile took. A script without VarFileInfo stands for
        // the translation its strings use (the item lists it): an edit adds no block; a first translation
        // added writes one after StringFileInfo spelled as that one is, listing the strings' one too.
        {.Name = "VersionBranchesNumber", .Form = "version-branches", .Script = "app.rc",
         .Edit = EditVersionNumbers(0x0001000000000002, 0x0001000000000001),
         .Intended = FileTexts({{"app.rc", "FILEVERSION 1,0,0,1\r\n FILEOS 0x40004L", "FILEVERSION 1,0,0,2\r\n FILEOS 0x40004L"}})},
        {.Name = "VersionBranchesTranslationAdded", .Form = "version-branches", .Script = "app.rc", .Edit = AddTranslation(0x407, 1200),
         .EditedKey = "#16/#1/0409", .EditedFile = "app.rc", .Removed = "",
         .Added = "    BLOCK \"VarFileInfo\"\r\n    BEGIN\r\n        VALUE \"Translation\", 0x0409, 1200, 0x0407, 1200\r\n    END\r\n"},
        {.Name = "WizardAcceleratorKey", .Form = "wizard-menus", .Script = "app.rc",
         .Edit = EditAcceleratorKey(102, 0, atVirtualKey | atCtrl | 'P'), .EditedKey = "#9/#102/0409", .EditedFile = "app.rc",
         .Removed = "O", .Added = "P"},
        {.Name = "WizardAcceleratorBytes", .Form = "wizard-menus", .Script = "app.rc", .Edit = TypeAcceleratorKey(102, 2, 'Q'),
         .EditedKey = "#9/#102/0409", .EditedFile = "app.rc", .Removed = "X", .Added = "Q"},
        {.Name = "WizardAcceleratorShiftAdded", .Form = "wizard-menus", .Script = "app.rc",
         .Edit = EditAcceleratorKey(102, 2, atVirtualKey | atAlt | atShift | 'X'), .EditedKey = "#9/#102/0409", .EditedFile = "app.rc",
         .Removed = "", .Added = ", SHIFT"},
        // Only the lines that changed change: a comment of the script stays beside its line, an added row
        // gets none of the program's ("// Ctrl+O") and is laid out as the row beside it.
        {.Name = "WizardAcceleratorKeyInPlace", .Form = "wizard-menus", .Script = "app.rc",
         .Edit = EditAcceleratorKey(102, 0, atVirtualKey | atCtrl | 'P'), .EditedKey = "#9/#102/0409",
         .EditedFile = "app.rc", .FirstLine = 93, .LastLine = 93,
         .ChangedFrom = "\"O\",            IDM_FILE_OPEN,          VIRTKEY, CONTROL, NOINVERT\n",
         .ChangedTo = "\"P\",            IDM_FILE_OPEN,          VIRTKEY, CONTROL, NOINVERT\n"},
        // A changed line keeps the script's columns: a longer key takes up the blanks after it, the option
        // words keep their order and a new one follows them as the line separates them.
        {.Name = "WizardAcceleratorLongerKeyInPlace", .Form = "wizard-menus", .Script = "app.rc",
         .Edit = EditAcceleratorKey(102, 0, atVirtualKey | atCtrl | 0x72), .EditedKey = "#9/#102/0409",
         .EditedFile = "app.rc", .FirstLine = 93, .LastLine = 93,
         .ChangedFrom = "\"O\",            IDM_FILE_OPEN,          VIRTKEY, CONTROL, NOINVERT\n",
         .ChangedTo = "VK_F3,          IDM_FILE_OPEN,          VIRTKEY, CONTROL, NOINVERT\n"},
        {.Name = "WizardAcceleratorShiftAddedInPlace", .Form = "wizard-menus", .Script = "app.rc",
         .Edit = EditAcceleratorKey(102, 2, atVirtualKey | atAlt | atShift | 'X'), .EditedKey = "#9/#102/0409",
         .EditedFile = "app.rc", .FirstLine = 95, .LastLine = 95, .ChangedFrom = "VIRTKEY, ALT\n", .ChangedTo = "VIRTKEY, ALT, SHIFT\n"},
        {.Name = "WizardAcceleratorAddedInPlace", .Form = "wizard-menus", .Script = "app.rc",
         .Edit = AddAccelerator(102, FVIRTKEY | FCONTROL, 'S', 40004), .EditedKey = "#9/#102/0409",
         .EditedFile = "app.rc", .FirstLine = 95, .LastLine = 95, .ChangedFrom = "VIRTKEY, ALT\n",
         .ChangedTo = "VIRTKEY, ALT\n    \"S\",            40004,                  VIRTKEY, CONTROL\n"},
        {.Name = "WizardAcceleratorCommentedKeyInPlace", .Form = "wizard-menus", .Script = "app.rc",
         .Edit = EditAcceleratorKey(102, 1, atVirtualKey | 0x7A), .EditedKey = "#9/#102/0409",
         .EditedFile = "app.rc", .FirstLine = 94, .LastLine = 94, .ChangedFrom = "VK_F12,         IDM_FILE_SAVEAS,        VIRTKEY     // save as",
         .ChangedTo = "VK_F11,         IDM_FILE_SAVEAS,        VIRTKEY     // save as"},
        // A script whose includes stand under #ifdef, with copies of statements in #if 0: each edit changes
        // the statement compiled, never its copy; a rename reaches the control of an #ifdef _DEBUG branch.
        {.Name = "IfdefCopiesUnedited", .Form = "ifdef-copies", .Script = "app.rc", .Edit = {}, .Builds = {&DefaultBuild, &DebugBuild}},
        {.Name = "IfdefCopiesString", .Form = "ifdef-copies", .Script = "app.rc", .Edit = EditString(en, 1, "Howdy"), .EditedKey = "#6/#1/0409",
         .NewText = "Howdy", .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild}, .Removed = "Hello", .Added = "Howdy"},
        {.Name = "IfdefCopiesCaption", .Form = "ifdef-copies", .Script = "app.rc", .Edit = EditCaption(101, "Main Window"),
         .EditedKey = "#5/#101/0409", .NewText = "Main Window", .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild},
         .Removed = "\"\r\nFONT", .Added = " Window\"\r\nFONT"},
        {.Name = "IfdefCopiesControlMoved", .Form = "ifdef-copies", .Script = "app.rc", .Edit = MoveControl(101, 0, 100, 38),
         .EditedKey = "#5/#101/0409", .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild}, .Removed = "100,40", .Added = "100,38"},
        {.Name = "IfdefCopiesControlAdded", .Form = "ifdef-copies", .Script = "app.rc", .Edit = AddControl(101, nullptr, 1005, "Apply"),
         .EditedKey = "#5/#101/0409", .NewText = "Apply", .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild},
         .Removed = "", .Added = "    PUSHBUTTON      \"Apply\",1005,7,80,50,14\r\n"},
        {.Name = "IfdefCopiesMenuText", .Form = "ifdef-copies", .Script = "app.rc", .Edit = EditMenuText(102, "&Quit"),
         .EditedKey = "#4/#102/0409", .NewText = "&Quit", .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild},
         .Removed = "\"E&xit\",                   IDM", .Added = "\"&Quit\",                   IDM"},
        {.Name = "IfdefCopiesSymbolValue", .Form = "ifdef-copies", .Script = "app.rc", .Edit = SymbolValues({{"IDM_EXIT", 40010}}),
         .Builds = {&DefaultBuild, &DebugBuild}, .Intended = HeaderValues("resource.h", {{"IDM_EXIT", 40010}})},
        {.Name = "IfdefCopiesDebugSymbolRenamed", .Form = "ifdef-copies", .Script = "app.rc",
         .Edit = RenameSymbols({{"IDC_DEBUG_TEXT", "IDC_DEBUG_NOTE"}}), .Builds = {&DefaultBuild, &DebugBuild},
         .Intended = FileTexts({{"app.rc", "IDC_DEBUG_TEXT,", "IDC_DEBUG_NOTE,"},
                                {"resource.h", "#define IDC_DEBUG_TEXT                  ", "#define IDC_DEBUG_NOTE                  "}})},
        // Code page 1252: new characters of the code page are written as its bytes, never as escapes.
        {.Name = "CodePage1252Unedited", .Form = "codepage-1252", .Script = "app.rc", .Edit = {}, .Builds = {&CodePage1252Build}},
        {.Name = "CodePage1252String", .Form = "codepage-1252", .Script = "app.rc",
         .Edit = EditString(0x040C, 1, "R\xc3\xa9sum\xc3\xa9 \xe2\x82\xac"), .EditedKey = "#6/#1/040c",
         .NewText = "R\xc3\xa9sum\xc3\xa9 \xe2\x82\xac", .EditedFile = "app.rc", .Builds = {&CodePage1252Build}, .Removed = "",
         .Added = " \x80"},
        {.Name = "CodePage1252Caption", .Form = "codepage-1252", .Script = "app.rc", .Edit = EditCaption(1, "Caf\xc3\xa9 \xc3\xa0 emporter ou sur place"),
         .EditedKey = "#5/#1/040c", .NewText = "ou sur place", .EditedFile = "app.rc", .Builds = {&CodePage1252Build}, .Removed = "",
         .Added = " ou sur place"},
        {.Name = "CodePage1252ControlText", .Form = "codepage-1252", .Script = "app.rc", .Edit = ControlText(1, 0, "Prix en \xe2\x82\xac TTC"),
         .EditedKey = "#5/#1/040c", .NewText = "Prix en \xe2\x82\xac TTC", .EditedFile = "app.rc", .Builds = {&CodePage1252Build},
         .Removed = "", .Added = " TTC"},
        {.Name = "CodePage1252ControlMoved", .Form = "codepage-1252", .Script = "app.rc", .Edit = MoveControl(1, 1, 63, 28),
         .EditedKey = "#5/#1/040c", .EditedFile = "app.rc", .Builds = {&CodePage1252Build}, .Removed = "30", .Added = "28"},
        {.Name = "CodePage1252MenuText", .Form = "codepage-1252", .Script = "app.rc",
         .Edit = EditMenuEntryText(2, {0, 1}, "&Quitter l'application"), .EditedKey = "#4/#2/040c", .NewText = "&Quitter l'application",
         .EditedFile = "app.rc", .Builds = {&CodePage1252Build}, .Removed = "", .Added = " l'application"},
        {.Name = "NoLanguageMenusUnedited", .Form = "no-language-menus", .Script = "app.rc", .Edit = {}, .Builds = {&DefaultBuild, &GermanBuild}},
        {.Name = "NoLanguageMenusSpaceRemoved", .Form = "no-language-menus", .Script = "app.rc", .Edit = EditMenuEntryText(100, {1}, "Save As"),
         .EditedKey = "#4/#100/0409", .NewText = "Save As", .EditedFile = "app.rc", .Removed = " ", .Added = ""},
        {.Name = "NoLanguageMenusEntryAdded", .Form = "no-language-menus", .Script = "app.rc", .Edit = AddMenuEntry(100, {}, 2, "&Quit", 203),
         .EditedKey = "#4/#100/0409", .NewText = "&Quit", .EditedFile = "app.rc", .Removed = "", .Added = "    MENUITEM \"&Quit\", 203\n"},
        {.Name = "NoLanguageMenusEntryRemoved", .Form = "no-language-menus", .Script = "app.rc", .Edit = RemoveMenuEntry(100, {1}),
         .EditedKey = "#4/#100/0409", .NewText = "&Go", .EditedFile = "app.rc", .Removed = "    MENUITEM \"Save  As\", 0x00CA\n", .Added = ""},
        {.Name = "NoLanguageAcceleratorKey", .Form = "no-language-menus", .Script = "app.rc",
         .Edit = EditAcceleratorKey(100, 1, atVirtualKey | 0x72), .EditedKey = "#9/#100/0409", .EditedFile = "app.rc",
         .Removed = "1", .Added = "2"},
        // A row added to a table that separates its columns by one blank and spells keys and commands as
        // numbers: one blank after each comma, the numbers in hexadecimal as its neighbour's.
        {.Name = "NoLanguageAcceleratorAdded", .Form = "no-language-menus", .Script = "app.rc",
         .Edit = AddAccelerator(100, FVIRTKEY | FSHIFT, 0x72, 0xCB), .EditedKey = "#9/#100/0409", .EditedFile = "app.rc",
         .Removed = "", .Added = "    0x72, 0xCB, VIRTKEY, SHIFT\n"},
        // A letter added beside that hexadecimal row: quoted, and its command in decimal, as the row that quotes
        // its letter writes them (the hexadecimal row spells a key no quotes can hold).
        {.Name = "NoLanguageAcceleratorLetterAdded", .Form = "no-language-menus", .Script = "app.rc",
         .Edit = AddAccelerator(100, FVIRTKEY | FCONTROL, 'K', 40001), .EditedKey = "#9/#100/0409", .EditedFile = "app.rc",
         .Removed = "", .Added = "    \"K\", 40001, VIRTKEY, CONTROL\n"},
        {.Name = "NoLanguageAcceleratorBytes", .Form = "no-language-menus", .Script = "app.rc", .Edit = TypeAcceleratorKey(100, 0, 'H'),
         .EditedKey = "#9/#100/0409", .EditedFile = "app.rc", .Removed = "G", .Added = "H"},
        // An extended menu whose types and states are names: the names of the bits that went go, names of
        // the new bits join those written, with the script's separator; the rest of the line stays.
        {.Name = "MenuExNamesUnedited", .Form = "menuex-names", .Script = "app.rc", .Edit = {}, .ExtendedMenus = true},
        {.Name = "MenuExStateNameRemoved", .Form = "menuex-names", .Script = "app.rc",
         .Edit = EditMenuEntry(128, {0, 1}, [](TResourceMenuItem* E) { E->SetEnabled(true); }), .EditedKey = "#4/#128/0409",
         .EditedFile = "app.rc", .FirstLine = 13, .LastLine = 13, .ChangedFrom = "MFS_GRAYED | MFS_CHECKED   //",
         .ChangedTo = "MFS_CHECKED   //", .ExtendedMenus = true},
        {.Name = "MenuExStateNameAdded", .Form = "menuex-names", .Script = "app.rc",
         .Edit = EditMenuEntry(128, {0, 0}, [](TResourceMenuItem* E) { E->SetChecked(true); }), .EditedKey = "#4/#128/0409",
         .EditedFile = "app.rc", .FirstLine = 12, .LastLine = 12, .ChangedFrom = "ID_FILE_OPEN, MFT_STRING, MFS_ENABLED",
         .ChangedTo = "ID_FILE_OPEN, MFT_STRING, MFS_ENABLED | MFS_CHECKED", .ExtendedMenus = true},
        // A state the entry did not write goes after its type, by name.
        {.Name = "MenuExStateNameInserted", .Form = "menuex-names", .Script = "app.rc",
         .Edit = EditMenuEntry(128, {0, 3}, [](TResourceMenuItem* E) { E->SetEnabled(false); }), .EditedKey = "#4/#128/0409",
         .EditedFile = "app.rc", .FirstLine = 15, .LastLine = 15, .ChangedFrom = "ID_APP_EXIT, MFT_STRING",
         .ChangedTo = "ID_APP_EXIT, MFT_STRING, MFS_GRAYED", .ExtendedMenus = true},
        // A type (and a state) given to an entry that wrote neither: after its ID, by name as the others.
        {.Name = "MenuExTypeInserted", .Form = "menuex-names", .Script = "app.rc",
         .Edit = EditMenuEntry(128, {2, 1}, [](TResourceMenuItem* E) { E->SetMenuType(E->MenuType() | 0x0200u); }),
         .EditedKey = "#4/#128/0409", .EditedFile = "app.rc", .FirstLine = 26, .LastLine = 26, .ChangedFrom = "ID_HELP_INDEX\n",
         .ChangedTo = "ID_HELP_INDEX, MFT_RADIOCHECK\n", .ExtendedMenus = true},
        {.Name = "MenuExTypeAndStateInserted", .Form = "menuex-names", .Script = "app.rc",
         .Edit = EditMenuEntry(128, {2, 1},
                               [](TResourceMenuItem* E) {
                                   E->SetMenuType(E->MenuType() | 0x4000u);
                                   E->SetEnabled(false);
                               }),
         .EditedKey = "#4/#128/0409", .EditedFile = "app.rc", .FirstLine = 26, .LastLine = 26, .ChangedFrom = "ID_HELP_INDEX\n",
         .ChangedTo = "ID_HELP_INDEX, MFT_RIGHTJUSTIFY, MFS_GRAYED\n", .ExtendedMenus = true},
        // An entry that wrote no ID (a pop-up): its ID 0 first, then its type.
        {.Name = "MenuExPopupWithoutIdTyped", .Form = "menuex-names", .Script = "app.rc",
         .Edit = EditMenuEntry(129, {0}, [](TResourceMenuItem* E) { E->SetMenuType(E->MenuType() | 0x4000u); }),
         .EditedKey = "#4/#129/0409", .EditedFile = "app.rc", .Removed = "", .Added = ", 0, MFT_RIGHTJUSTIFY", .ExtendedMenus = true},
        {.Name = "MenuExTypeNameRemoved", .Form = "menuex-names", .Script = "app.rc",
         .Edit = EditMenuEntry(128, {2}, [](TResourceMenuItem* E) { E->SetMenuType(E->MenuType() & ~0x4000u); }),
         .EditedKey = "#4/#128/0409", .EditedFile = "app.rc", .FirstLine = 23, .LastLine = 23,
         .ChangedFrom = "MFT_STRING | MFT_RIGHTJUSTIFY,", .ChangedTo = "MFT_STRING,", .ExtendedMenus = true},
        // The radio check moved to the other entry: the last name of one state goes (the name saying it is off
        // takes its place), the other entry gains a state. A name saying a state is off goes when it comes on.
        {.Name = "MenuExRadioCheckMoved", .Form = "menuex-names", .Script = "app.rc",
         .Edit = Both(EditMenuEntry(128, {1, 0}, [](TResourceMenuItem* E) { E->SetChecked(false); }),
                      EditMenuEntry(128, {1, 1}, [](TResourceMenuItem* E) { E->SetChecked(true); })),
         .EditedKey = "#4/#128/0409", .EditedFile = "app.rc", .FirstLine = 19, .LastLine = 20,
         .ChangedFrom = "MFT_RADIOCHECK, MFS_CHECKED\n        MENUITEM \"&Small\",                  ID_VIEW_SMALL, MFT_STRING|MFT_RADIOCHECK\n",
         .ChangedTo = "MFT_RADIOCHECK, MFS_UNCHECKED\n        MENUITEM \"&Small\",                  ID_VIEW_SMALL, MFT_STRING|MFT_RADIOCHECK, MFS_CHECKED\n",
         .ExtendedMenus = true},
        {.Name = "MenuExOffNameGoesWhenChecked", .Form = "menuex-names", .Script = "app.rc",
         .Edit = EditMenuEntry(128, {1, 2}, [](TResourceMenuItem* E) { E->SetChecked(true); }), .EditedKey = "#4/#128/0409",
         .EditedFile = "app.rc", .FirstLine = 21, .LastLine = 21, .ChangedFrom = "MFT_STRING, MFS_UNCHECKED",
         .ChangedTo = "MFT_STRING, MFS_CHECKED", .ExtendedMenus = true},
        // Pop-ups added and removed with their blocks, nested ones too; entries added or removed along with
        // another entry's change; a string whose #define another string names is written where it is used.
        {.Name = "MenuPopupsUnedited", .Form = "menu-popups", .Script = "app.rc", .Edit = {}},
        {.Name = "MenuPopupAdded", .Form = "menu-popups", .Script = "app.rc", .Edit = AddMenuPopup(128, {}, 2, "&Window", "&Cascade", 40100),
         .EditedKey = "#4/#128/0409", .NewText = "&Cascade", .EditedFile = "app.rc", .Removed = "",
         .Added = "    POPUP \"&Window\"\n    BEGIN\n        MENUITEM \"&Cascade\",                    40100\n    END\n"},
        {.Name = "MenuPopupAddedLast", .Form = "menu-popups", .Script = "app.rc", .Edit = AddMenuPopup(128, {}, 3, "&Tools", "&Options", 40101),
         .EditedKey = "#4/#128/0409", .NewText = "&Options", .EditedFile = "app.rc", .Removed = "",
         .Added = "\n    POPUP \"&Tools\"\n    BEGIN\n        MENUITEM \"&Options\",                    40101\n    END"},
        // The first entry of a pop-up read without any goes before its END, a step further in.
        {.Name = "MenuEmptyPopupFilled", .Form = "menu-popups", .Script = "app.rc", .Edit = AddMenuEntry(200, {0}, 0, "&Options", 40103),
         .EditedKey = "#4/#200/0409", .NewText = "&Options", .EditedFile = "app.rc", .Removed = "",
         .Added = "        MENUITEM \"&Options\", 40103\n"},
        {.Name = "MenuPopupRemoved", .Form = "menu-popups", .Script = "app.rc", .Edit = RemoveMenuEntry(128, {2}),
         .EditedKey = "#4/#128/0409", .EditedFile = "app.rc",
         .Removed = "    POPUP \"&Help\"\n    BEGIN\n        MENUITEM \"&About...\",                   ID_APP_ABOUT\n    END\n", .Added = ""},
        {.Name = "MenuNestedPopupAdded", .Form = "menu-popups", .Script = "app.rc", .Edit = AddMenuPopup(128, {0}, 2, "&Export", "As &Text", 40102),
         .EditedKey = "#4/#128/0409", .NewText = "As &Text", .EditedFile = "app.rc", .Removed = "",
         .Added = "        POPUP \"&Export\"\n        BEGIN\n            MENUITEM \"As &Text\",                40102\n        END\n"},
        {.Name = "MenuNestedPopupRemoved", .Form = "menu-popups", .Script = "app.rc", .Edit = RemoveMenuEntry(128, {0, 2}),
         .EditedKey = "#4/#128/0409", .EditedFile = "app.rc",
         .Removed = "        POPUP \"Recent &Files\"\n        BEGIN\n            MENUITEM \"(none)\",                  ID_FILE_MRU, GRAYED\n"
                    "        END\n",
         .Added = ""},
        {.Name = "MenuEntryRemovedAndTextChanged", .Form = "menu-popups", .Script = "app.rc",
         .Edit = Both(RemoveMenuEntry(128, {1, 1}), EditMenuEntryText(128, {1, 0}, "&Tool Bar")), .EditedKey = "#4/#128/0409",
         .NewText = "&Tool Bar", .EditedFile = "app.rc",
         .Removed = "bar\",                    ID_VIEW_TOOLBAR, CHECKED\n        MENUITEM \"&Status Bar\",                 ID_VIEW_STATUS_BAR, CHECKED",
         .Added = " Bar\",                    ID_VIEW_TOOLBAR, CHECKED"},
        {.Name = "MenuEntryAddedAndTextChanged", .Form = "menu-popups", .Script = "app.rc",
         .Edit = Both(EditMenuEntryText(128, {0, 4}, "&Quit"), AddMenuEntry(128, {0}, 0, "&Close", 40103)), .EditedKey = "#4/#128/0409",
         .NewText = "&Close", .EditedFile = "app.rc",
         .Removed = "        MENUITEM \"&New\\tCtrl+N\",                ID_FILE_NEW\n        MENUITEM \"&Open...\\tCtrl+O\",            ID_FILE_OPEN\n        POPUP \"Recent &Files\"\n        BEGIN\n            MENUITEM \"(none)\",                  ID_FILE_MRU, GRAYED\n        END\n        MENUITEM SEPARATOR\n        MENUITEM \"E&x",
         .Added = "        MENUITEM \"&Close\",                      40103\n        MENUITEM \"&New\\tCtrl+N\",                ID_FILE_NEW\n        MENUITEM \"&Open...\\tCtrl+O\",            ID_FILE_OPEN\n        POPUP \"Recent &Files\"\n        BEGIN\n            MENUITEM \"(none)\",                  ID_FILE_MRU, GRAYED\n        END\n        MENUITEM SEPARATOR\n        MENUITEM \"&Qu"},
        {.Name = "MenuEntryMovedToOtherPopup", .Form = "menu-popups", .Script = "app.rc", .Edit = MoveMenuEntry(128, {0, 4}, {2}),
         .EditedKey = "#4/#128/0409", .EditedFile = "app.rc",
         .Removed = "        MENUITEM \"E&xit\",                       ID_APP_EXIT\n    END\n    POPUP \"&View\"                               // shown with a document open\n    BEGIN\n        MENUITEM \"&Toolbar\",                    ID_VIEW_TOOLBAR, CHECKED\n        MENUITEM \"&Status Bar\",                 ID_VIEW_STATUS_BAR, CHECKED\n    END\n    POPUP \"&Help\"\n    BEGIN\n        MENUITEM \"&About...\",                   ID_APP_ABOUT",
         .Added = "    END\n    POPUP \"&View\"                               // shown with a document open\n    BEGIN\n        MENUITEM \"&Toolbar\",                    ID_VIEW_TOOLBAR, CHECKED\n        MENUITEM \"&Status Bar\",                 ID_VIEW_STATUS_BAR, CHECKED\n    END\n    POPUP \"&Help\"\n    BEGIN\n        MENUITEM \"&About...\",                   ID_APP_ABOUT\n        MENUITEM \"E&xit\",                       ID_APP_EXIT"},
        {.Name = "MenuAcceleratorRemovedAndKeyChanged", .Form = "menu-popups", .Script = "app.rc",
         .Edit = Both(RemoveAccelerator(128, 2), EditAcceleratorKey(128, 0, atVirtualKey | atCtrl | 'M')), .EditedKey = "#9/#128/0409",
         .EditedFile = "app.rc",
         .Removed = "N\",            ID_FILE_NEW,            VIRTKEY, CONTROL\n    \"O\",            ID_FILE_OPEN,           VIRTKEY, CONTROL\n"
                    "    VK_F1,          ID_APP_ABOUT,           VIRTKEY",
         .Added = "M\",            ID_FILE_NEW,            VIRTKEY, CONTROL\n    \"O\",            ID_FILE_OPEN,           VIRTKEY, CONTROL"},
        {.Name = "MenuAcceleratorAddedAndKeyChanged", .Form = "menu-popups", .Script = "app.rc",
         .Edit = Both(EditAcceleratorKey(128, 0, atVirtualKey | atCtrl | 'M'), AddAccelerator(128, FVIRTKEY | FCONTROL, 'S', 40104)),
         .EditedKey = "#9/#128/0409", .EditedFile = "app.rc",
         .Removed = "N\",            ID_FILE_NEW,            VIRTKEY, CONTROL\n    \"O\",            ID_FILE_OPEN,           VIRTKEY, CONTROL\n"
                    "    VK_F1,          ID_APP_ABOUT,           VIRTKEY",
         .Added = "M\",            ID_FILE_NEW,            VIRTKEY, CONTROL\n    \"O\",            ID_FILE_OPEN,           VIRTKEY, CONTROL\n"
                    "    VK_F1,          ID_APP_ABOUT,           VIRTKEY\n    \"S\",            40104,                  VIRTKEY, CONTROL"},
        {.Name = "MenuPopupsSharedMacroString", .Form = "menu-popups", .Script = "app.rc", .Edit = EditString(0x0409, 129, "Demo Pro"),
         .EditedKey = "#6/#9/0409", .NewText = "Demo Pro", .EditedFile = "app.rc", .Removed = "APP_NAME", .Added = "\"Demo Pro\"",
         .SavedText = "#define APP_NAME \"Demo\"\n"},
        // A translation added to the Translation value, and a table of strings for it as a BLOCK of its own.
        {.Name = "VersionNulTranslationAdded", .Form = "version-nul", .Script = "app.rc", .Edit = AddTranslation(0x407, 1200),
         .EditedKey = "#16/#1/0409", .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild}, .Removed = "", .Added = ", 0x407, 1200"},
        {.Name = "VersionNulTableAdded", .Form = "version-nul", .Script = "app.rc", .Edit = AddVersionTable(0x407, 0x4B0, "CompanyName", "Firma"),
         .EditedKey = "#16/#1/0409", .NewText = "Firma", .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild}, .Removed = "",
         .Added = "        BLOCK \"040704B0\"\r\n        BEGIN\r\n            VALUE \"CompanyName\", \"Firma\\0\"\r\n        END\r\n"},
        // The older wizard's VERSIONINFO: "text\0" values, FILEFLAGS under #ifdef _DEBUG: an edited string keeps its
        // \0 and the #ifdef lines; a -D_DEBUG build keeps its flag.
        {.Name = "VersionNulUnedited", .Form = "version-nul", .Script = "app.rc", .Edit = {}, .Builds = {&DefaultBuild, &DebugBuild}},
        {.Name = "VersionNulString", .Form = "version-nul", .Script = "app.rc", .Edit = EditVersionString("CompanyName", "Acme"),
         .EditedKey = "#16/#1/0409", .NewText = "Acme", .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild},
         .Removed = "\"Demo\\0\"", .Added = "\"Acme\\0\"",
         .Then =
             [](const QString& Saved) {
                 CheckVersion(Saved, DebugBuild, [](const QByteArray& Data) { EXPECT_EQ(FixedInfoField(Data, 7), 1u); });
                 CheckVersion(Saved, DefaultBuild, [](const QByteArray& Data) { EXPECT_EQ(FixedInfoField(Data, 7), 0u); });
             }},
        // A flag ticked where FILEFLAGS differs by #ifdef _DEBUG: every branch gets it, the debug one keeps its
        // debug flag, so a -D_DEBUG build has both.
        {.Name = "VersionNulFlagTicked", .Form = "version-nul", .Script = "app.rc", .Edit = EditFileFlag(ffPreRelease, true),
         .EditedKey = "#16/#1/0409", .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild}, .Removed = "1L\r\n#else\r\n FILEFLAGS 0x0L",
         .Added = "3L\r\n#else\r\n FILEFLAGS 0x2L",
         .Then =
             [](const QString& Saved) {
                 CheckVersion(Saved, DebugBuild, [](const QByteArray& Data) { EXPECT_EQ(FixedInfoField(Data, 7), 3u); });
                 CheckVersion(Saved, DefaultBuild, [](const QByteArray& Data) { EXPECT_EQ(FixedInfoField(Data, 7), 2u); });
             }},
        // An added value's line is spelled as its neighbour's, \0 included.
        {.Name = "VersionNulValueAdded", .Form = "version-nul", .Script = "app.rc",
         .Edit = EditVersionStrings([](std::vector<std::pair<QString, QString>>& Entries) {
             Entries.emplace_back(QStringLiteral("ProductName"), QStringLiteral("Demo Suite"));
         }),
         .EditedKey = "#16/#1/0409", .NewText = "Demo Suite", .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild},
         .Removed = "", .Added = "            VALUE \"ProductName\", \"Demo Suite\\0\"\r\n"},
        // A value moved down: its line goes, and comes again after the value it now follows.
        {.Name = "VersionNulValueMoved", .Form = "version-nul", .Script = "app.rc",
         .Edit = EditVersionStrings([](std::vector<std::pair<QString, QString>>& Entries) { std::swap(Entries[0], Entries[1]); }),
         .EditedKey = "#16/#1/0409", .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild},
         .Removed = "CompanyName\", \"Demo\\0\"\r\n            VALUE \"FileDescription\", \"Demo Application",
         .Added = "FileDescription\", \"Demo Application\\0\"\r\n            VALUE \"CompanyName\", \"Demo"},
        // Values from the script's own #defines, tabs between tokens.
        {.Name = "VersionMacrosUnedited", .Form = "version-macros", .Script = "app.rc", .Edit = {}},
        // The #define changes, the VALUE line does not: the next bump of the #define, made by hand, still
        // reaches the resource.
        {.Name = "VersionMacrosString", .Form = "version-macros", .Script = "app.rc", .Edit = EditVersionString("FileVersion", "5.5.4"),
         .EditedKey = "#16/#1/0409", .NewText = "5.5.4", .EditedFile = "app.rc", .Removed = "3\"", .Added = "4\"",
         .SavedText = "#define VERSION_STR \"5.5.4\"\r\n",
         .Then =
             [](const QString& Saved) {
                 const QString path = QDir(Saved).filePath(QStringLiteral("app.rc"));
                 QByteArray text = ReadAll(path);
                 ASSERT_EQ(text.count("\"5.5.4\""), 1);
                 text.replace("\"5.5.4\"", "\"6.0.1\"");
                 QFile file(path);
                 ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                 file.write(text);
                 file.close();
                 CheckVersion(Saved, DefaultBuild, [](const QByteArray& Data) {
                     EXPECT_TRUE(Data.contains(Utf16("6.0.1")));
                     EXPECT_FALSE(Data.contains(Utf16("5.5.4")));
                 });
             }},
        // Both versions bumped: the number inside the one #define that gives them.
        {.Name = "VersionMacrosNumber", .Form = "version-macros", .Script = "app.rc",
         .Edit = EditVersionNumbers(0x0005000500040000, 0x0005000500040000), .EditedKey = "#16/#1/0409", .EditedFile = "app.rc",
         .Removed = "3", .Added = "4", .SavedText = "#define VERSION_WORDS 5, 5, 4, 0\r\n",
         .Then =
             [](const QString& Saved) {
                 CheckVersion(Saved, DefaultBuild, [](const QByteArray& Data) {
                     EXPECT_EQ(FixedInfoField(Data, 3), 0x00040000u);
                     EXPECT_EQ(FixedInfoField(Data, 5), 0x00040000u);
                 });
             }},
        {.Name = "VersionMacrosWizardForm", .Form = "version-macros", .Script = "app.rc", .Edit = EditVersionString("CompanyName", "Acme"),
         .EditedKey = "#16/#1/0409", .NewText = "Acme", .EditedFile = "app.rc", .Removed = "\"Demo\\0\"", .Added = "\"Acme\\0\""},
        {.Name = "VersionMacrosValueRemoved", .Form = "version-macros", .Script = "app.rc",
         .Edit = EditVersionStrings([](std::vector<std::pair<QString, QString>>& Entries) { Entries.erase(Entries.begin()); }),
         .EditedKey = "#16/#1/0409", .EditedFile = "app.rc", .Removed = "\t\t\tVALUE\t\"CompanyName\",\t\"Demo\\0\"\r\n", .Added = ""},
        // Each form with the edits its resources take: the version numbers typed in the editor or as bytes of
        // the binary view, a dialog's place typed as bytes, captions, controls and menu texts outside ASCII.
        {.Name = "WizardVersionNumber", .Form = "wizard", .Script = "app.rc",
         .Edit = EditVersionNumbers(0x0001000000000002, 0x0001000000000001), .EditedKey = "#16/#1/0409", .EditedFile = "app.rc",
         .Builds = {&DefaultBuild, &DebugBuild}, .Removed = "1\n PRODUCT", .Added = "2\n PRODUCT"},
        {.Name = "WizardDialogBytes", .Form = "wizard", .Script = "app.rc", .Edit = TypeByte(RT_DIALOG, 101, 18, 5),
         .EditedKey = "#5/#101/0409", .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild}, .Removed = "DIALOGEX 0",
         .Added = "DIALOGEX 5"},
        {.Name = "VersionNulNumber", .Form = "version-nul", .Script = "app.rc",
         .Edit = EditVersionNumbers(0x0001000000000002, 0x0001000000000001), .EditedKey = "#16/#1/0409", .EditedFile = "app.rc",
         .Builds = {&DefaultBuild, &DebugBuild}, .Removed = "1\r\n PRODUCT", .Added = "2\r\n PRODUCT"},
        // The fixed information's file version (its last number's low byte) typed in the binary view.
        {.Name = "VersionNulBytes", .Form = "version-nul", .Script = "app.rc", .Edit = TypeByte(RT_VERSION, 1, 52, 2),
         .EditedKey = "#16/#1/0409", .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild}, .Removed = "1\r\n PRODUCT",
         .Added = "2\r\n PRODUCT"},
        // The file version alone typed where one #define gives both: written where FILEVERSION uses it, spelled
        // as the #define spells the numbers.
        {.Name = "VersionMacrosBytes", .Form = "version-macros", .Script = "app.rc", .Edit = TypeByte(RT_VERSION, 1, 52, 1),
         .EditedKey = "#16/#1/0409", .EditedFile = "app.rc", .Removed = "FILEVERSION\tVERSION_WORDS", .Added = "FILEVERSION\t5, 5, 3, 1"},
        {.Name = "DiscardableDialogBytes", .Form = "dialog-discardable", .Script = "app.rc", .Edit = TypeByte(RT_DIALOG, 101, 10, 5),
         .EditedKey = "#5/#101/0409", .EditedFile = "app.rc", .Removed = "  0, 0, 186", .Added = "  5, 0, 186"},
        {.Name = "Utf8PragmaCaption", .Form = "utf8-pragma", .Script = "app.rc", .Edit = EditCaption(1, "Gr\xc3\xb6\xc3\x9f" "e \xe2\x9c\x95 neu"),
         .EditedKey = "#5/#1/0409", .NewText = " neu", .EditedFile = "app.rc", .Removed = "", .Added = " neu"},
        {.Name = "Utf8PragmaControlMoved", .Form = "utf8-pragma", .Script = "app.rc", .Edit = MoveControl(1, 0, 6, 3),
         .EditedKey = "#5/#1/0409", .EditedFile = "app.rc", .Removed = "2, 3", .Added = "6, 3"},
        {.Name = "Utf8PragmaControlAdded", .Form = "utf8-pragma", .Script = "app.rc", .Edit = AddControl(1, nullptr, 1000, "Apply"),
         .EditedKey = "#5/#1/0409", .NewText = "Apply", .EditedFile = "app.rc", .Removed = "",
         .Added = "    PUSHBUTTON \"Apply\", 1000, 7, 80, 50, 14\r\n"},
        {.Name = "Utf8PragmaMenuText", .Form = "utf8-pragma", .Script = "app.rc", .Edit = EditMenuEntryText(2, {1}, "&Redact \xe2\x96\x88 all"),
         .EditedKey = "#4/#2/0409", .NewText = " all", .EditedFile = "app.rc", .Removed = "", .Added = " all"},
        {.Name = "Utf8PragmaDialogBytes", .Form = "utf8-pragma", .Script = "app.rc", .Edit = TypeByte(RT_DIALOG, 1, 18, 5),
         .EditedKey = "#5/#1/0409", .EditedFile = "app.rc", .Removed = "DIALOGEX 0", .Added = "DIALOGEX 5"},
        {.Name = "CodePage1252ControlAdded", .Form = "codepage-1252", .Script = "app.rc", .Edit = AddControl(1, nullptr, 1000, "Apply"),
         .EditedKey = "#5/#1/040c", .NewText = "Apply", .EditedFile = "app.rc", .Builds = {&CodePage1252Build}, .Removed = "",
         .Added = "    PUSHBUTTON      \"Apply\",1000,7,80,50,14\r\n"},
        {.Name = "CodePage1252DialogBytes", .Form = "codepage-1252", .Script = "app.rc", .Edit = TypeByte(RT_DIALOG, 1, 18, 5),
         .EditedKey = "#5/#1/040c", .EditedFile = "app.rc", .Builds = {&CodePage1252Build}, .Removed = "DIALOGEX 0", .Added = "DIALOGEX 5"},
        {.Name = "IfdefCopiesDialogBytes", .Form = "ifdef-copies", .Script = "app.rc", .Edit = TypeByte(RT_DIALOG, 101, 18, 5),
         .EditedKey = "#5/#101/0409", .EditedFile = "app.rc", .Builds = {&DefaultBuild, &DebugBuild},
         .Removed = "DIALOGEX 0, 0, 160, 60\r\nSTYLE", .Added = "DIALOGEX 5, 0, 160, 60\r\nSTYLE"},
        // A symbol renamed: its uses in the copies kept in #if 0 take the new name too, as a build that turns
        // them on needs it; the #define keeps its value's column.
        {.Name = "IfdefCopiesSymbolsRenamed", .Form = "ifdef-copies", .Script = "app.rc",
         .Edit = RenameSymbols({{"IDD_MAIN", "IDD_MAIN_WINDOW"}, {"IDM_EXIT", "IDM_QUIT"}}), .Builds = {&DefaultBuild, &DebugBuild},
         .Intended = FileTexts({{"app.rc", "IDD_MAIN DIALOGEX", "IDD_MAIN_WINDOW DIALOGEX"},
                                {"app.rc", "IDD_MAIN DIALOGEX", "IDD_MAIN_WINDOW DIALOGEX"},
                                {"app.rc", "E&xit\",                       IDM_EXIT", "E&xit\",                       IDM_QUIT"},
                                {"app.rc", "E&xit\",                   IDM_EXIT", "E&xit\",                   IDM_QUIT"},
                                {"resource.h", "#define IDD_MAIN                        ", "#define IDD_MAIN_WINDOW                 "},
                                {"resource.h", "#define IDM_EXIT                        ", "#define IDM_QUIT                        "}})},
        // A virtual key is spelled as the script could compile it: this script includes no header that names
        // the keys, so the key is a number, in the base of the table's number key.
        {.Name = "NoLanguageAcceleratorKeyInPlace", .Form = "no-language-menus", .Script = "app.rc",
         .Edit = EditAcceleratorKey(100, 0, atVirtualKey | atCtrl | 0x72), .EditedKey = "#9/#100/0409",
         .EditedFile = "app.rc", .FirstLine = 18, .LastLine = 18, .SavedText = "0x72,"},
        // Blanks inside a literal are its text; the line written keeps the script's spelling of its numbers, a
        // changed number takes its base.
        {.Name = "NoLanguageMenuHexLineInPlace", .Form = "no-language-menus", .Script = "app.rc",
         .Edit = EditMenuEntryText(100, {1}, "Save As"), .EditedKey = "#4/#100/0409", .NewText = "Save As",
         .EditedFile = "app.rc", .Removed = "\"Save  As\"", .Added = "\"Save As\""},
        {.Name = "NoLanguageAcceleratorHexLineInPlace", .Form = "no-language-menus", .Script = "app.rc",
         .Edit = EditAcceleratorKey(100, 1, atVirtualKey | 0x72), .EditedKey = "#9/#100/0409",
         .EditedFile = "app.rc", .FirstLine = 19, .LastLine = 19, .ChangedFrom = "0x71, 0xCA, VIRTKEY",
         .ChangedTo = "0x72, 0xCA, VIRTKEY"},
        // A table read without entries: its first rows go before its END, one step in, in the program's columns;
        // the script includes the Windows headers, so a virtual key is written by its name.
        {.Name = "EmptyTableUnedited", .Form = "empty-table", .Script = "app.rc", .Edit = {}},
        {.Name = "EmptyTableAcceleratorsAdded", .Form = "empty-table", .Script = "app.rc",
         .Edit = Both(AddAccelerator(100, FVIRTKEY | FCONTROL, 'S', 40001), AddAccelerator(100, FVIRTKEY, 0x72, 40002)),
         .EditedKey = "#9/#100/0409", .EditedFile = "app.rc", .Removed = "",
         .Added = "    \"S\",                40001,                   CONTROL, VIRTKEY\r\n    VK_F3,              40002,                   VIRTKEY\r\n"},
        // A first string where the script has no string table: a table of its own, nothing else changes.
        {.Name = "VersionNulStringAdded", .Form = "version-nul", .Script = "app.rc", .Edit = AddStringTable(0x0409, 1, "Hello"),
         .EditedKey = "#6/#1/0409", .NewText = "Hello", .EditedFile = "app.rc", .FirstLine = 28, .LastLine = 28,
         .Builds = {&DefaultBuild, &DebugBuild}},
        {.Name = "DiscardableStringAdded", .Form = "dialog-discardable", .Script = "app.rc", .Edit = AddStringTable(0x0409, 1, "Hello"),
         .EditedKey = "#6/#1/0409", .NewText = "Hello", .EditedFile = "app.rc", .FirstLine = 12, .LastLine = 12},
        {.Name = "NoStatementsStringAdded", .Form = "no-statements", .Script = "app.rc", .Edit = AddStringTable(0x0409, 1, "Hello"),
         .EditedKey = "#6/#1/0409", .NewText = "Hello", .EditedFile = "app.rc", .Removed = "",
         .Added = "\r\nSTRINGTABLE\r\nBEGIN\r\n    1 \"Hello\"\r\nEND\r\n"},
        // Any new statement of a script without statements takes the string table's step, four blanks a level.
        {.Name = "NoStatementsDialogAdded", .Form = "no-statements", .Script = "app.rc", .Edit = AddDialog("Apply"),
         .EditedKey = "#5/#1/0409", .NewText = "Apply", .EditedFile = "app.rc", .Removed = "", .Added =
             "\r\n1 DIALOGEX 0, 0, 186, 95\r\n"
             "    STYLE DS_SETFONT | DS_MODALFRAME | WS_SYSMENU | WS_CAPTION | WS_POPUP // 0x80C800C0L\r\n"
             "    FONT 8, \"MS Shell Dlg\"\r\nBEGIN\r\n    PUSHBUTTON \"Apply\", 1001, 7, 7, 50, 14\r\nEND\r\n"},
        {.Name = "NoStatementsMenuAdded", .Form = "no-statements", .Script = "app.rc", .Edit = AddMenu("&File", "&Open"),
         .EditedKey = "#4/#1/0409", .NewText = "&Open", .EditedFile = "app.rc", .Removed = "", .Added =
             "\r\n1 MENU\r\nBEGIN\r\n    POPUP \"&File\"\r\n    BEGIN\r\n        MENUITEM \"&Open\", 40001\r\n    END\r\nEND\r\n"},
        // A script whose statements indent by tabs: a new statement's levels are tabs.
        {.Name = "VersionMacrosMenuAdded", .Form = "version-macros", .Script = "app.rc", .Edit = AddMenu("&File", "&Open"),
         .EditedKey = "#4/#1/0409", .NewText = "&Open", .EditedFile = "app.rc", .Removed = "", .Added =
             "\r\n1 MENU\r\nBEGIN\r\n\tPOPUP \"&File\"\r\n\tBEGIN\r\n\t\tMENUITEM \"&Open\", 40001\r\n\tEND\r\nEND\r\n"},
        {.Name = "VersionMacrosStringAdded", .Form = "version-macros", .Script = "app.rc", .Edit = AddStringTable(0x0409, 1, "Hello"),
         .EditedKey = "#6/#1/0409", .NewText = "Hello", .EditedFile = "app.rc", .Removed = "", .Added =
             "\r\nSTRINGTABLE\r\nBEGIN\r\n\t1 \"Hello\"\r\nEND\r\n"},
    };
}

// The spaces and tabs a line starts with.
QByteArray Indent(const QByteArray& Line)
{
    qsizetype i = 0;
    while (i < Line.size() && (Line[i] == ' ' || Line[i] == '\t')) ++i;
    return Line.left(i);
}

// The comments of Text, line by line (a literal is read past, so what it holds is no comment).
QStringList Comments(const QByteArray& Text)
{
    static const QRegularExpression token(QStringLiteral("L?\"(?:[^\"\\\\]|\\\\.|\"\")*\"|//.*|/\\*.*?\\*/"));
    QStringList comments;
    for (const QByteArray& line : Text.split('\n'))
        for (const QRegularExpressionMatch& match : token.globalMatch(QString::fromLatin1(line).trimmed()))
            if (match.captured().startsWith(QLatin1Char('/'))) comments << match.captured();
    return comments;
}

// The lines of Before that After does not keep at its start and end: 1-based first and last (0, 0 when
// the two are the same).
std::pair<int, int> ChangedLines(const QByteArray& Before, const QByteArray& After)
{
    const QList<QByteArray> a = Before.split('\n'), b = After.split('\n');
    if (a == b) return {0, 0};
    qsizetype head = 0;
    while (head < a.size() && head < b.size() && a[head] == b[head]) ++head;
    qsizetype tail = 0;
    while (tail < a.size() - head && tail < b.size() - head && a[a.size() - 1 - tail] == b[b.size() - 1 - tail]) ++tail;
    // Lines only added: the place they went, as the line before it.
    if (a.size() - tail <= head) return {int(head), int(head)};
    return {int(head + 1), int(a.size() - tail)};
}

class ScriptAsRead : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InitializeScriptUnits();
    }
    void TearDown() override { FinalizeScriptUnits(); }
    QTemporaryDir Dir;
};

TEST_P(ScriptAsRead, SavedProjectCompilesAsReadInterop)
{
    const TCase& c = GetParam();
    const QString original = QDir(Dir.path()).filePath(QStringLiteral("original"));
    const QString project = QDir(Dir.path()).filePath(QStringLiteral("project"));
    CopyFolder(FixtureFolder(c.Form), original);
    CopyFolder(FixtureFolder(c.Form), project);
    const QString intended = QDir(Dir.path()).filePath(QStringLiteral("intended"));
    if (c.Intended) {
        CopyFolder(FixtureFolder(c.Form), intended);
        c.Intended(intended);
    }
    const QString reference = c.Intended ? intended : original;
    const QString script = QString::fromLatin1(c.Script);
    // Unedited, the project is saved as a copy in a folder of its own.
    const bool saveAs = !c.Edit;
    const QString saved = saveAs ? QDir(Dir.path()).filePath(QStringLiteral("copy")) : project;
    QDir().mkpath(saved);

    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(QDir(project).filePath(script));
    ASSERT_TRUE(module);
    if (c.Edit) c.Edit(module.get());
    if (c.Meanwhile) c.Meanwhile(project);
    if (*c.Refused) {
        const QMap<QString, QByteArray> before = FolderContents(project);
        try {
            module->SaveToFile(QDir(saved).filePath(script));
            FAIL() << "the save was not refused";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().startsWith(QLatin1String("Not saved: "))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Refused))) << e.Message().toStdString();
        }
        EXPECT_EQ(FolderContents(project), before);
        EXPECT_TRUE(module->Modified());
        return;
    }
    module->SaveToFile(QDir(saved).filePath(script));
    // Saved again as it stands: the statements stand where the first save put them, nothing changes.
    const QMap<QString, QByteArray> first = FolderContents(saved);
    module->SaveToFile(QDir(saved).filePath(script));
    EXPECT_EQ(FolderContents(saved), first) << "a second save changed the project";
    module.reset();

    // Each file as read, but the edited statement's lines of the file that holds it.
    for (const QString& name : QDir(reference).entryList(QDir::Files)) {
        const QByteArray before = ReadAll(QDir(reference).filePath(name)), after = ReadAll(QDir(saved).filePath(name));
        if (name.endsWith(QLatin1String(".h")) && !c.Intended) continue; // headers are the symbols editor's (a new symbol goes there)
        if (name == QLatin1String(c.EditedFile)) {
            if (c.Removed) {
                EXPECT_TRUE(ChangedOnly(before, after, c.Removed, c.Added))
                    << name.toStdString() << ": not only \"" << c.Removed << "\" made \"" << c.Added << "\":\n" << after.toStdString();
            } else {
                const auto [first, last] = ChangedLines(before, after);
                EXPECT_GE(first, c.FirstLine) << name.toStdString() << ":\n" << after.toStdString();
                EXPECT_LE(last, c.LastLine) << name.toStdString() << ":\n" << after.toStdString();
            }
            EXPECT_NE(before, after) << name.toStdString();
            EXPECT_TRUE(after.contains(c.SavedText)) << name.toStdString() << " lacks " << c.SavedText << ":\n" << after.toStdString();
            // Changed and added lines are indented as the file indents its lines.
            QSet<QByteArray> indents;
            for (const QByteArray& line : before.split('\n')) indents.insert(Indent(line));
            // A file that indents nothing: a new statement's levels take the program's one step each.
            const bool flat = indents == QSet<QByteArray>{QByteArray()};
            const auto stepped = [](const QByteArray& Indent) { return Indent.size() % 4 == 0 && Indent == QByteArray(Indent.size(), ' '); };
            const QList<QByteArray> lines = after.split('\n');
            const auto [afterFirst, afterLast] = ChangedLines(after, before);
            for (int n = std::max(afterFirst, 1); n <= afterLast; ++n)
                EXPECT_TRUE(indents.contains(Indent(lines[n - 1])) || (flat && stepped(Indent(lines[n - 1]))))
                    << name.toStdString() << " line " << n << ": " << lines[n - 1].toStdString();
            if (c.ChangedFrom) {
                // Some place of the file as read where ChangedFrom, replaced by ChangedTo, makes the file saved.
                const QString a = QString::fromUtf8(before), b = QString::fromUtf8(after);
                const QString from = QString::fromUtf8(c.ChangedFrom), to = QString::fromUtf8(c.ChangedTo);
                bool found = false;
                for (qsizetype at = a.indexOf(from); at >= 0 && !found; at = a.indexOf(from, at + 1))
                    found = b.size() == a.size() - from.size() + to.size() && b.startsWith(QStringView(a).left(at)) &&
                            QStringView(b).mid(at, to.size()) == to && QStringView(b).mid(at + to.size()) == QStringView(a).mid(at + from.size());
                EXPECT_TRUE(found) << name.toStdString() << ": not only \"" << c.ChangedFrom << "\" -> \"" << c.ChangedTo
                                   << "\":\n" << after.toStdString();
                EXPECT_EQ(a.contains(QLatin1String("\\x")), b.contains(QLatin1String("\\x"))) << "escapes written:\n" << after.toStdString();
            }
            // An edited line keeps the remark written beside it.
            for (const QString& comment : Comments(before))
                EXPECT_TRUE(after.contains(comment.toLatin1())) << name.toStdString() << " lost " << comment.toStdString();
        } else {
            EXPECT_EQ(before.toStdString(), after.toStdString()) << name.toStdString();
        }
    }

    for (const TResourceCompiler compiler : ResourceCompilers)
        for (const TBuild* build : c.Builds) {
            if (c.ExtendedMenus && compiler == TResourceCompiler::LlvmRc) continue;
            const TRecords expected = CompileBuild(compiler, reference, script, *build);
            const TRecords actual = CompileBuild(compiler, saved, script, *build);
            if (expected.empty()) continue; // the compiler is not installed
            const std::string where = std::string(ResourceCompilerName(compiler)) + " " + build->Name;
            std::vector<QString> keys, actualKeys;
            for (const auto& [key, data] : expected) keys.push_back(key);
            for (const auto& [key, data] : actual) actualKeys.push_back(key);
            // A resource the edit made is in the saved project alone, holding the new text.
            const QString edited = QString::fromLatin1(c.EditedKey);
            if (!edited.isEmpty() && !expected.count(edited) && *c.NewText) {
                const auto made = actual.find(edited);
                ASSERT_NE(made, actual.end()) << where << ": no " << c.EditedKey;
                if (*c.NewText) EXPECT_TRUE(made->second.contains(Utf16(c.NewText))) << where << " " << c.EditedKey;
                actualKeys.erase(std::find(actualKeys.begin(), actualKeys.end(), edited));
            }
            EXPECT_EQ(keys, actualKeys) << where;
            for (const auto& [key, data] : expected) {
                const auto found = actual.find(key);
                if (found == actual.end()) continue;
                if (key == QLatin1String(c.EditedKey)) {
                    EXPECT_NE(found->second, data) << where << " " << key.toStdString();
                    if (*c.NewText) EXPECT_TRUE(found->second.contains(Utf16(c.NewText))) << where << " " << key.toStdString();
                } else {
                    EXPECT_EQ(found->second.toHex().toStdString(), data.toHex().toStdString()) << where << " " << key.toStdString();
                }
            }
        }

    if (c.Then) c.Then(saved);

    // The program reads the saved project back, unmarked.
    std::unique_ptr<TCustomResourceModule> reopened = TCustomResourceModule::LoadFromFile(QDir(saved).filePath(script));
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(reopened->Modified());
    for (TCustomResourceItem* item : *reopened->Items()) EXPECT_FALSE(item->Modified()) << item->FriendlyName().toStdString();
}

// Saved under another name beside the script read: the header it writes takes the new script's name in
// front, and the script names it so, in its include and in TEXTINCLUDE 1, which names the main header the
// next open adopts; nothing else of the script differs, the files read stay, and the build is the same.
TEST(ScriptSavedBeside, TheRenamedHeaderIsNamedWhereverTheScriptNamesItInterop)
{
    InitializeScriptUnits();
    struct TFinalize {
        ~TFinalize() { FinalizeScriptUnits(); }
    } finalize;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString project = dir.filePath(QStringLiteral("project"));
    CopyFolder(FixtureFolder("wizard"), project);
    const QMap<QString, QByteArray> read = FolderContents(project);
    {
        std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(QDir(project).filePath(QStringLiteral("app.rc")));
        ASSERT_TRUE(module);
        module->SaveToFile(QDir(project).filePath(QStringLiteral("twin.rc")));
    }
    const QMap<QString, QByteArray> saved = FolderContents(project);
    EXPECT_EQ(saved.keys(), (QStringList{"app.rc", "resource.h", "twin.rc", "twin_resource.h"}));
    for (const QString& name : read.keys()) EXPECT_EQ(saved.value(name), read.value(name)) << name.toStdString();
    EXPECT_EQ(saved.value(QStringLiteral("twin_resource.h")), read.value(QStringLiteral("resource.h")));
    QByteArray expected = read.value(QStringLiteral("app.rc"));
    for (const auto& [from, to] : {std::pair<const char*, const char*>{"#include \"resource.h\"\n", "#include \"twin_resource.h\"\n"},
                                   {"    \"resource.h\\0\"\n", "    \"twin_resource.h\\0\"\n"}}) {
        ASSERT_EQ(expected.count(from), 1) << from;
        expected.replace(from, to);
    }
    EXPECT_EQ(saved.value(QStringLiteral("twin.rc")).toStdString(), expected.toStdString());

    for (const TResourceCompiler compiler : ResourceCompilers)
        for (const TBuild* build : {&DefaultBuild, &DebugBuild}) {
            const TRecords original = CompileBuild(compiler, project, QStringLiteral("app.rc"), *build);
            if (original.empty()) continue; // the compiler is not installed
            EXPECT_EQ(CompileBuild(compiler, project, QStringLiteral("twin.rc"), *build), original) << ResourceCompilerName(compiler) << " " << build->Name;
        }
    std::unique_ptr<TCustomResourceModule> reopened = TCustomResourceModule::LoadFromFile(QDir(project).filePath(QStringLiteral("twin.rc")));
    ASSERT_TRUE(reopened);
    EXPECT_EQ(reopened->SymbolFile()->PrimaryFile()->Filename(), QStringLiteral("twin_resource.h"));
    EXPECT_FALSE(reopened->Modified());
}

INSTANTIATE_TEST_SUITE_P(Forms, ScriptAsRead, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TCase>& Info) { return std::string(Info.param.Name); });

} // namespace
