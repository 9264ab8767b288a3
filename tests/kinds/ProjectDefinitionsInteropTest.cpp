// Projects that keep their values in files beside the script (version.h, the project's resource.h, a header
// under include/, a .rc2 of string defines, #ifdef branches of one name): an edit made as the editors and
// the Identifiers page make it, asked about at most once (answered Yes, or with Enter), and saved. Every
// file of the project is then the original with only the #define (or the new lines) changed; windres and
// llvm-rc make of it what they make of that intended project, in every build its branches give; a bump
// of the #define by hand afterwards still reaches the resource; and the program reopens it unmarked.
#include "kinds/ScriptUnits.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "kinds/rcwriter/RcEditCheck.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemString.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "model/FileStamps.h"
#include "model/ItemEditCheck.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "platform/UpdateGuard.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <vector>

namespace project_definitions_interop_test {

using TEdit = std::function<void(TCustomResourceModule*)>;

template <class T>
T* ItemOf(TCustomResourceModule* Module)
{
    for (TCustomResourceItem* item : *Module->Items())
        if (auto* typed = qobject_cast<T*>(item)) return typed;
    return nullptr;
}

// A version string as the version editor sets it: the strings written anew in one batch.
TEdit VersionString(const char* Key, const char* Value)
{
    return [=](TCustomResourceModule* Module) {
        auto* version = ItemOf<TVersionResourceItem>(Module);
        ASSERT_NE(version, nullptr);
        TUpdateGuard batch(version);
        TVersionInfoStringList* strings = version->Strings();
        std::vector<std::tuple<QString, QString, uint32_t>> entries;
        for (int i = 0; i < strings->Count(); ++i) entries.emplace_back(strings->Items(i)->Key(), strings->Items(i)->Value(), strings->Items(i)->Translation());
        strings->Clear();
        for (const auto& [key, value, translation] : entries) strings->Add(key, key == QLatin1String(Key) ? QString::fromLatin1(Value) : value, translation);
    };
}

TEdit FileVersion(uint16_t A, uint16_t B, uint16_t C, uint16_t D)
{
    return [=](TCustomResourceModule* Module) {
        ItemOf<TVersionResourceItem>(Module)->SetFileVersion(uint64_t(A) << 48 | uint64_t(B) << 32 | uint64_t(C) << 16 | D);
    };
}

TEdit ProductVersion(uint16_t A, uint16_t B, uint16_t C, uint16_t D)
{
    return [=](TCustomResourceModule* Module) {
        ItemOf<TVersionResourceItem>(Module)->SetProductVersion(uint64_t(A) << 48 | uint64_t(B) << 32 | uint64_t(C) << 16 | D);
    };
}

// The version editor's Undo back to FileVersion: a state given back, accepted when it was made.
TEdit UndoFileVersion(uint16_t A, uint16_t B, uint16_t C, uint16_t D)
{
    return [=](TCustomResourceModule* Module) {
        TItemEditCheckPause pause;
        auto* version = ItemOf<TVersionResourceItem>(Module);
        TUpdateGuard batch(version);
        version->SetFileVersion(uint64_t(A) << 48 | uint64_t(B) << 32 | uint64_t(C) << 16 | D);
    };
}

// The version editor's Undo of an edit whose answer moved both versions: the item as it was.
TEdit UndoVersions(uint16_t A, uint16_t B, uint16_t C, uint16_t D)
{
    return [=](TCustomResourceModule* Module) {
        TItemEditCheckPause pause;
        auto* version = ItemOf<TVersionResourceItem>(Module);
        TUpdateGuard batch(version);
        const uint64_t both = uint64_t(A) << 48 | uint64_t(B) << 32 | uint64_t(C) << 16 | D;
        version->SetFileVersion(both);
        version->SetProductVersion(both);
    };
}

// An Undo in an editor: the item given the state Edit makes, a state accepted when it was made.
TEdit Undone(TEdit Edit)
{
    return [=](TCustomResourceModule* Module) {
        TItemEditCheckPause pause;
        Edit(Module);
    };
}

// File > Save where the module was read.
TEdit Saved()
{
    return [](TCustomResourceModule* Module) { Module->SaveToFile(Module->Filename()); };
}

// Another program changes a file of the project while it is open (Text found once, or appended).
TEdit ChangedOutside(const char* File, QByteArray From, QByteArray To)
{
    return [=](TCustomResourceModule* Module) {
        const QString path = QFileInfo(Module->Filename()).absoluteDir().filePath(QString::fromLatin1(File));
        QByteArray text = ReadAll(path);
        const qsizetype at = From.isEmpty() ? text.size() : text.indexOf(From);
        ASSERT_GE(at, 0) << From.toStdString();
        ASSERT_TRUE(WriteAll(path, text.replace(at, From.size(), To)));
    };
}

// File > Save, told that another program changed files since: answered Overwrite, as the window asks
// (Marked: each file then marked as one the person chose to overwrite, as the window marks it).
TEdit SavedOverwriting(bool Marked = false)
{
    return [Marked](TCustomResourceModule* Module) {
        bool asked = false;
        for (;;) {
            try {
                Module->SaveToFile(Module->Filename());
                break;
            } catch (const EFileChangedElsewhere& changed) {
                ASSERT_FALSE(asked) << "asked twice";
                asked = true;
                for (const QString& file : changed.Files())
                    Marked ? Module->FileStamps().RecordOverwritten(file) : Module->FileStamps().RecordFromDisk(file);
            }
        }
        EXPECT_TRUE(asked);
    };
}

// Gestures one after the other.
TEdit Then(std::initializer_list<TEdit> Edits)
{
    return [edits = std::vector<TEdit>(Edits)](TCustomResourceModule* Module) {
        for (const TEdit& edit : edits) edit(Module);
    };
}

TEdit StringText(uint32_t Id, const char* Value)
{
    return [=](TCustomResourceModule* Module) {
        TResourceStringsString* string = ItemOf<TStringListResourceItem>(Module)->Strings()->FindID(Id);
        ASSERT_NE(string, nullptr);
        string->SetValue(QString::fromLatin1(Value));
    };
}

// A dialog's caption as the dialog editor sets it.
TEdit DialogCaption(const char* Caption)
{
    return [=](TCustomResourceModule* Module) {
        auto* dialog = ItemOf<TDialogResourceItem>(Module);
        ASSERT_NE(dialog, nullptr);
        TUpdateGuard batch(dialog);
        dialog->SetCaption(QString::fromLatin1(Caption));
    };
}

// A control's coordinate as the Properties pane sets it (Left, Top, Width, Height as 0 to 3).
TEdit ControlCoordinate(int Control, int Index, uint16_t Value)
{
    return [=](TCustomResourceModule* Module) {
        auto* dialog = ItemOf<TDialogResourceItem>(Module);
        ASSERT_NE(dialog, nullptr);
        TUpdateGuard batch(dialog);
        TDialogResourceItemControl* control = dialog->Items()->Items(Control);
        if (Index == 0) control->SetLeft(Value);
        if (Index == 1) control->SetTop(Value);
        if (Index == 2) control->SetWidth(Value);
        if (Index == 3) control->SetHeight(Value);
    };
}

// A control's text as the dialog editor sets it.
TEdit ControlText(int Control, const char* Text)
{
    return [=](TCustomResourceModule* Module) {
        auto* dialog = ItemOf<TDialogResourceItem>(Module);
        ASSERT_NE(dialog, nullptr);
        TUpdateGuard batch(dialog);
        dialog->Items()->Items(Control)->SetText(QString::fromLatin1(Text));
    };
}

// A #define's value as the Identifiers page sets it.
TEdit SymbolText(const char* Name, const char* Literal)
{
    return [=](TCustomResourceModule* Module) {
        TResourceSymbol* symbol = Module->Symbols()->Find(QString::fromLatin1(Name));
        ASSERT_NE(symbol, nullptr) << Name;
        // Asked first, as the page asks: a refused value does not reach the module.
        const std::function<void()> follow = CheckRCSymbolEdit(Module, symbol, QString::fromLatin1(Literal));
        TUpdateGuard batch(Module);
        symbol->SetLiteralValue(QString::fromLatin1(Literal));
        if (follow) follow();
    };
}

// A label bound to a new symbol, as the designer names a new control.
TEdit NewControl(const char* Symbol, int Value)
{
    return [=](TCustomResourceModule* Module) {
        auto* dialog = ItemOf<TDialogResourceItem>(Module);
        ASSERT_NE(dialog, nullptr);
        TUpdateGuard batch(dialog);
        TDialogResourceItemControl* control = dialog->Items()->Add();
        control->SetControlClass(ccStatic);
        control->SetStyle(0x50020000); // WS_CHILD | WS_VISIBLE | WS_GROUP
        control->SetText(QStringLiteral("New"));
        TResourceSymbol* symbol = Module->Symbols()->Add(QString::fromLatin1(Symbol));
        symbol->SetLiteralValue(QString::number(Value));
        symbol->SetSourceFile(Module->SymbolFile()->PrimaryFile());
        control->ID()->SetSymbol(symbol);
        control->SetLeft(8);
        control->SetTop(30);
        control->SetWidth(40);
        control->SetHeight(8);
    };
}

// What the edited resource holds after a bump by hand: every one of these (UTF-16 text or bytes).
struct TBumped {
    std::vector<QByteArray> All;
    TBumped() = default;
    TBumped(QByteArray One) { if (!One.isEmpty()) All.push_back(std::move(One)); }
    TBumped(std::initializer_list<QByteArray> Each) : All(Each) {}
};

// One text replaced at one place of a file of the project.
struct TChange {
    const char* File;
    QByteArray From, To;
};

struct TCase {
    const char* Name;
    const char* Form;
    const char* Script;
    TEdit Edit;
    bool Yes;                      // the answer to a question: Yes (the definition), else Enter (this value)
    int Questions;                 // asked as the edit is made
    std::vector<TChange> Changes;  // the saved project: the original with these changes, and nothing else
    TChange Bump;                  // a #define changed by hand after the save...
    TBumped Bumped;                // ...which the edited resource then holds
    std::vector<QStringList> Builds = {{}, {QStringLiteral("-D_DEBUG")}};
    const char* Refused = nullptr; // found in the refusal as the edit is made: nothing changes
    TChange Before = {};           // made to the fixture before it is read
    std::vector<const char*> Named = {}; // the values the question names
    bool LlvmRcReads = true;       // llvm-rc reads the form (it refuses adjacent literals in a control)
    const char* ReadOnlyFile = nullptr; // made read-only (chmod 444) before it is read: it stays so, unwritten
    std::vector<bool> Answers = {}; // the answers to the questions in turn (Yes where true), before Yes above
};

QByteArray Utf16(const char* Text)
{
    const QString text = QString::fromLatin1(Text);
    return QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

QByteArray Words(uint16_t A, uint16_t B, uint16_t C, uint16_t D)
{
    // dwFileVersionMS, dwFileVersionLS as the fixed information holds them.
    QByteArray bytes;
    for (uint16_t word : {B, A, D, C}) bytes += char(word & 0xFF), bytes += char(word >> 8);
    return bytes;
}

// A control's x, y, cx and cy as a dialog template holds them.
QByteArray Shorts(uint16_t X, uint16_t Y, uint16_t Cx, uint16_t Cy)
{
    QByteArray bytes;
    for (uint16_t word : {X, Y, Cx, Cy}) bytes += char(word & 0xFF), bytes += char(word >> 8);
    return bytes;
}

std::vector<TCase> Cases()
{
    const QStringList underCE{QStringLiteral("-DUNDER_CE")};
    return {
        // A version string whose #define stands in version.h: that line alone changes.
        {"HeaderVersionString", "header-version-macros", "app.rc", VersionString("FileVersion", "1.2.3.5"), true, 0,
         {{"version.h", "#define APP_VER_STR \"1.2.3.4\"", "#define APP_VER_STR \"1.2.3.5\""}},
         {"version.h", "\"1.2.3.5\"", "\"7.0\""}, Utf16("7.0")},
        {"HeaderVersionDescription", "header-version-macros", "app.rc", VersionString("FileDescription", "Other application"), false, 0,
         {{"version.h", "\"Demo application\"", "\"Other application\""}}, {"version.h", "\"Other application\"", "\"Third\""}, Utf16("Third")},
        // On the Identifiers page, the #define a version string takes: its line alone, the string follows it.
        {"HeaderVersionStringOnIdentifiersPage", "header-version-macros", "app.rc", SymbolText("APP_VER_STR", "\"1.2.3.5\""), true, 0,
         {{"version.h", "#define APP_VER_STR \"1.2.3.4\"", "#define APP_VER_STR \"1.2.3.5\""}},
         {"version.h", "\"1.2.3.5\"", "\"7.0\""}, Utf16("7.0")},
        {"HeaderVersionNumber", "header-version-macros", "app.rc", FileVersion(1, 2, 3, 5), true, 0,
         {{"version.h", "#define APP_VER_NUM 1,2,3,4", "#define APP_VER_NUM 1,2,3,5"}}, {"version.h", "1,2,3,5", "7,0,0,1"}, Words(7, 0, 0, 1)},
        // One #define of the project's resource.h gives both versions: one question, whatever its tokens.
        {"ResourceHeaderVersionYes", "resource-h-version", "app.rc", FileVersion(1, 2, 3, 1), true, 1,
         {{"resource.h", "#define APP_VERSION_WORDS 1, 2, 3, 0", "#define APP_VERSION_WORDS 1, 2, 3, 1"}},
         {"resource.h", "1, 2, 3, 1", "7, 0, 0, 1"}, Words(7, 0, 0, 1)},
        {"ResourceHeaderVersionThisValue", "resource-h-version", "app.rc", FileVersion(1, 2, 3, 1), false, 1,
         {{"app.rc", "FILEVERSION    APP_VERSION_WORDS", "FILEVERSION    1, 2, 3, 1"}}, {"resource.h", "1, 2, 3, 0", "7, 0, 0, 1"}, Words(7, 0, 0, 1),
         {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {},
         {"No changes only FILEVERSION: the statement then says 1, 2, 3, 1 where it says APP_VERSION_WORDS now."}},
        // A version composed of part macros in a header under include/: the part typed changes at its own
        // #define; "this value" writes at the use the parts that stay by their macros' names, so that a bump
        // of another part still reaches FILEVERSION, and the question says so.
        {"ComposedRevision", "composed-version", "version.rc", FileVersion(0, 0, 0, 1), true, 1,
         {{"include/appres.h", "#define APP_VERSION_REVISION 0", "#define APP_VERSION_REVISION 1"}},
         {"include/appres.h", "APP_VERSION_REVISION 1", "APP_VERSION_REVISION 7"}, Words(0, 0, 0, 7)},
        {"ComposedRevisionThisValue", "composed-version", "version.rc", FileVersion(0, 0, 0, 1), false, 1,
         {{"version.rc", " FILEVERSION APP_VERSION_NUMBER", " FILEVERSION APP_VERSION_MAJOR,APP_VERSION_MINOR,APP_VERSION_BUILD,1"}},
         {"include/appres.h", "APP_VERSION_MAJOR 0", "APP_VERSION_MAJOR 7"}, Words(7, 0, 0, 1),
         {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {},
         {"PRODUCTVERSION", "says APP_VERSION_MAJOR,APP_VERSION_MINOR,APP_VERSION_BUILD,1 where it says APP_VERSION_NUMBER now"}},
        // Back at the value read by an undo, the script is the one read, byte for byte; the same value typed
        // again is asked about again.
        {"ComposedRevisionThisValueUndone", "composed-version", "version.rc",
         Then({FileVersion(0, 0, 0, 1), Undone(FileVersion(0, 0, 0, 0))}), false, 1, {},
         {"include/appres.h", "APP_VERSION_MAJOR 0", "APP_VERSION_MAJOR 7"}, Words(7, 0, 0, 0)},
        {"ComposedRevisionThisValueUndoneTypedAgain", "composed-version", "version.rc",
         Then({FileVersion(0, 0, 0, 1), Undone(FileVersion(0, 0, 0, 0)), FileVersion(0, 0, 0, 1)}), false, 2,
         {{"version.rc", " FILEVERSION APP_VERSION_NUMBER", " FILEVERSION APP_VERSION_MAJOR,APP_VERSION_MINOR,APP_VERSION_BUILD,1"}},
         {"include/appres.h", "APP_VERSION_MAJOR 0", "APP_VERSION_MAJOR 7"}, Words(7, 0, 0, 1)},
        {"ResourceHeaderVersionThisValueUndoneTypedAgain", "resource-h-version", "app.rc",
         Then({FileVersion(1, 2, 3, 1), Undone(FileVersion(1, 2, 3, 0)), FileVersion(1, 2, 3, 1)}), false, 2,
         {{"app.rc", "FILEVERSION    APP_VERSION_WORDS", "FILEVERSION    1, 2, 3, 1"}}, {"resource.h", "1, 2, 3, 0", "7, 0, 0, 1"}, Words(7, 0, 0, 1)},
        {"ComposedStringThisValueUndone", "composed-version-string", "version.rc",
         Then({VersionString("FileVersion", "1.2.3.5"), Undone(VersionString("FileVersion", "1.2.3.4"))}), false, 1, {},
         {"include/appres.h", "APP_VERSION_MAJOR 1", "APP_VERSION_MAJOR 7"}, {Utf16("7.2.3.4"), Words(7, 2, 3, 4)}},
        {"ComposedRevisionThisValueSavedUndone", "composed-version", "version.rc",
         Then({FileVersion(0, 0, 0, 1), Saved(), Undone(FileVersion(0, 0, 0, 0))}), false, 1, {},
         {"include/appres.h", "APP_VERSION_MAJOR 0", "APP_VERSION_MAJOR 7"}, Words(7, 0, 0, 0)},
        {"ComposedStringThisValueSavedUndone", "composed-version-string", "version.rc",
         Then({VersionString("FileVersion", "1.2.3.5"), Saved(), Undone(VersionString("FileVersion", "1.2.3.4"))}), false, 1, {},
         {"include/appres.h", "APP_VERSION_MAJOR 1", "APP_VERSION_MAJOR 7"}, {Utf16("7.2.3.4"), Words(7, 2, 3, 4)}},
        // Two parts typed where only FILEVERSION changes: Yes changes each part's #define, Enter writes both
        // at the use, the others named; one question either way, naming each #define and what it gives.
        {"ComposedTwoParts", "composed-version", "version.rc", FileVersion(0, 2, 0, 1), true, 1,
         {{"include/appres.h", "#define APP_VERSION_MINOR 0", "#define APP_VERSION_MINOR 2"},
          {"include/appres.h", "#define APP_VERSION_REVISION 0", "#define APP_VERSION_REVISION 1"}},
         {"include/appres.h", "APP_VERSION_BUILD 0", "APP_VERSION_BUILD 9"}, Words(0, 2, 9, 1),
         {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {}, {"APP_VERSION_MINOR", "APP_VERSION_REVISION", "PRODUCTVERSION"}},
        // Three parts: the question lists the macros once and names the resource their other value belongs to once.
        {"ComposedThreeParts", "composed-version", "version.rc", FileVersion(2, 1, 0, 7), true, 1,
         {{"include/appres.h", "#define APP_VERSION_MAJOR 0", "#define APP_VERSION_MAJOR 2"},
          {"include/appres.h", "#define APP_VERSION_MINOR 0", "#define APP_VERSION_MINOR 1"},
          {"include/appres.h", "#define APP_VERSION_REVISION 0", "#define APP_VERSION_REVISION 7"}},
         {"include/appres.h", "APP_VERSION_BUILD 0", "APP_VERSION_BUILD 9"}, Words(2, 1, 9, 7),
         {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {},
         {"APP_VERSION_MAJOR, APP_VERSION_MINOR and APP_VERSION_REVISION give other values too (Version info VS_VERSION_INFO: PRODUCTVERSION)."}},
        {"ComposedTwoPartsThisValue", "composed-version", "version.rc", FileVersion(0, 2, 0, 1), false, 1,
         {{"version.rc", " FILEVERSION APP_VERSION_NUMBER", " FILEVERSION APP_VERSION_MAJOR,2,APP_VERSION_BUILD,1"}},
         {"include/appres.h", "APP_VERSION_BUILD 0", "APP_VERSION_BUILD 9"}, Words(0, 2, 9, 1)},
        // Two parts typed where one part's #define stands in a read-only header of its own: one question, and
        // the version written at its use by tokens, the part that stays by its macro's name; the read-only
        // header stays as read, and read-only.
        {"ComposedTwoPartsOneReadOnly", "composed-version-split", "version.rc", FileVersion(0, 2, 0, 1), true, 1,
         {{"version.rc", " FILEVERSION APP_VERSION_NUMBER", " FILEVERSION APP_VERSION_MAJOR,2,APP_VERSION_BUILD,1"}},
         {"include/appres.h", "APP_VERSION_MAJOR 0", "APP_VERSION_MAJOR 7"}, Words(7, 2, 0, 1), {{}, {QStringLiteral("-D_DEBUG")}},
         nullptr, {}, {}, true, "include/revision.h"},
        // The same parts give the version string too, by a stringizing macro: a part changed in the string
        // or in the number changes at the part's #define after one question naming both; Enter writes the
        // macro's text at the use with the parts typed as literals (the others still follow their
        // #defines); a string change that maps to no part writes the string where the VALUE uses the macro.
        {"ComposedStringRevision", "composed-version-string", "version.rc", VersionString("FileVersion", "1.2.3.5"), true, 1,
         {{"include/appres.h", "#define APP_VERSION_REVISION 4", "#define APP_VERSION_REVISION 5"}},
         {"include/appres.h", "APP_VERSION_REVISION 5", "APP_VERSION_REVISION 7"}, {Utf16("1.2.3.7"), Words(1, 2, 3, 7)},
         {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {}, {"FILEVERSION", "PRODUCTVERSION", "\"FileVersion\""}},
        {"ComposedStringRevisionThisValue", "composed-version-string", "version.rc", VersionString("FileVersion", "1.2.3.5"), false, 1,
         {{"version.rc", "\"FileVersion\", APP_VERSION_STR",
           "\"FileVersion\", STR(APP_VERSION_MAJOR) \".\" STR(APP_VERSION_MINOR) \".\" STR(APP_VERSION_BUILD) \".\" \"5\""}},
         {"include/appres.h", "APP_VERSION_MAJOR 1", "APP_VERSION_MAJOR 7"}, {Utf16("7.2.3.5"), Words(7, 2, 3, 4)},
         {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {},
         {"FILEVERSION", "PRODUCTVERSION", "\"FileVersion\"",
          "says STR(APP_VERSION_MAJOR) \".\" STR(APP_VERSION_MINOR) \".\" STR(APP_VERSION_BUILD) \".\" \"5\" where it says APP_VERSION_STR now"}},
        {"ComposedStringFromNumber", "composed-version-string", "version.rc", FileVersion(1, 2, 3, 5), true, 1,
         {{"include/appres.h", "#define APP_VERSION_REVISION 4", "#define APP_VERSION_REVISION 5"}},
         {"include/appres.h", "APP_VERSION_REVISION 5", "APP_VERSION_REVISION 7"}, {Utf16("1.2.3.7"), Words(1, 2, 3, 7)},
         {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {}, {"FILEVERSION", "PRODUCTVERSION", "\"FileVersion\""}},
        // Two parts typed at once in the string: each at its own part's #define, one question.
        {"ComposedStringTwoParts", "composed-version-string", "version.rc", VersionString("FileVersion", "1.3.3.5"), true, 1,
         {{"include/appres.h", "#define APP_VERSION_MINOR 2", "#define APP_VERSION_MINOR 3"},
          {"include/appres.h", "#define APP_VERSION_REVISION 4", "#define APP_VERSION_REVISION 5"}},
         {"include/appres.h", "APP_VERSION_REVISION 5", "APP_VERSION_REVISION 7"}, {Utf16("1.3.3.7"), Words(1, 3, 3, 7)},
         {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {}, {"APP_VERSION_MINOR", "APP_VERSION_REVISION", "FILEVERSION", "PRODUCTVERSION", "\"FileVersion\""}},
        {"ComposedStringTwoPartsThisValue", "composed-version-string", "version.rc", VersionString("FileVersion", "1.3.3.5"), false, 1,
         {{"version.rc", "\"FileVersion\", APP_VERSION_STR",
           "\"FileVersion\", STR(APP_VERSION_MAJOR) \".\" \"3\" \".\" STR(APP_VERSION_BUILD) \".\" \"5\""}},
         {"include/appres.h", "APP_VERSION_MAJOR 1", "APP_VERSION_MAJOR 7"}, {Utf16("7.3.3.5"), Words(7, 2, 3, 4)},
         {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {}, {"FILEVERSION", "PRODUCTVERSION", "\"FileVersion\""}},
        {"ComposedStringTextAdded", "composed-version-string", "version.rc", VersionString("FileVersion", "1.2.3.4 beta"), true, 0,
         {{"version.rc", "\"FileVersion\", APP_VERSION_STR", "\"FileVersion\", \"1.2.3.4 beta\""}},
         {"include/appres.h", "APP_VERSION_REVISION 4", "APP_VERSION_REVISION 7"}, Words(1, 2, 3, 7)},
        // A version number of a #define typed on the Identifiers page: its line alone, as other defines;
        // a composed part's own #define changes the numbers and the string it gives.
        {"HeaderVersionNumberOnIdentifiersPage", "header-version-macros", "app.rc", SymbolText("APP_VER_NUM", "1,2,3,5"), true, 0,
         {{"version.h", "#define APP_VER_NUM 1,2,3,4", "#define APP_VER_NUM 1,2,3,5"}}, {"version.h", "1,2,3,5", "7,0,0,1"}, Words(7, 0, 0, 1)},
        {"ResourceHeaderVersionOnIdentifiersPage", "resource-h-version", "app.rc", SymbolText("APP_VERSION_WORDS", "1, 2, 3, 1"), true, 0,
         {{"resource.h", "#define APP_VERSION_WORDS 1, 2, 3, 0", "#define APP_VERSION_WORDS 1, 2, 3, 1"}},
         {"resource.h", "1, 2, 3, 1", "7, 0, 0, 1"}, Words(7, 0, 0, 1)},
        // The #define composed of the part macros, given numbers of its own on the Identifiers page (or one
        // part's macro kept): that line alone; both versions follow it as the compiler reads them.
        {"ComposedWholeOnIdentifiersPage", "composed-version", "version.rc", SymbolText("APP_VERSION_NUMBER", "1,2,3,4"), true, 0,
         {{"include/appres.h", "APP_VERSION_MAJOR,APP_VERSION_MINOR,APP_VERSION_BUILD,APP_VERSION_REVISION", "1,2,3,4"}},
         {"include/appres.h", "1,2,3,4", "7,0,0,1"}, Words(7, 0, 0, 1)},
        {"ComposedWholeKeepingAPartOnIdentifiersPage", "composed-version", "version.rc",
         SymbolText("APP_VERSION_NUMBER", "APP_VERSION_MAJOR,2,3,4"), true, 0,
         {{"include/appres.h", "APP_VERSION_MAJOR,APP_VERSION_MINOR,APP_VERSION_BUILD,APP_VERSION_REVISION", "APP_VERSION_MAJOR,2,3,4"}},
         {"include/appres.h", "APP_VERSION_MAJOR 0", "APP_VERSION_MAJOR 7"}, Words(7, 2, 3, 4)},
        // The composed #define given numbers of its own first, then a version typed: asked about that #define
        // as it now stands (it feeds both versions, the parts feed nothing); Yes writes its line, No the use.
        {"ComposedWholeOnIdentifiersPageThenFileVersion", "composed-version", "version.rc",
         Then({SymbolText("APP_VERSION_NUMBER", "1,2,3,4"), FileVersion(5, 6, 7, 8)}), true, 1,
         {{"include/appres.h", "APP_VERSION_MAJOR,APP_VERSION_MINOR,APP_VERSION_BUILD,APP_VERSION_REVISION", "5,6,7,8"}},
         {"include/appres.h", "5,6,7,8", "7,0,0,1"}, Words(7, 0, 0, 1), {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {},
         {"APP_VERSION_NUMBER gives other values too (Version info VS_VERSION_INFO: PRODUCTVERSION)",
          "says 5,6,7,8 where it says APP_VERSION_NUMBER now"}},
        {"ComposedWholeOnIdentifiersPageThenFileVersionThisValue", "composed-version", "version.rc",
         Then({SymbolText("APP_VERSION_NUMBER", "1,2,3,4"), FileVersion(5, 6, 7, 8)}), false, 1,
         {{"include/appres.h", "APP_VERSION_MAJOR,APP_VERSION_MINOR,APP_VERSION_BUILD,APP_VERSION_REVISION", "1,2,3,4"},
          {"version.rc", " FILEVERSION APP_VERSION_NUMBER", " FILEVERSION 5,6,7,8"}},
         {"include/appres.h", "1,2,3,4", "7,0,0,1"}, Words(7, 0, 0, 1), {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {},
         {"APP_VERSION_NUMBER gives other values too (Version info VS_VERSION_INFO: PRODUCTVERSION)"}},
        // The other way round: the parts moved by the version typed, then the composed #define given numbers,
        // which both versions follow: the parts, which feed nothing then, stay as read.
        {"ComposedFileVersionThenWholeOnIdentifiersPage", "composed-version", "version.rc",
         Then({FileVersion(5, 6, 7, 8), SymbolText("APP_VERSION_NUMBER", "1,2,3,4")}), true, 1,
         {{"include/appres.h", "APP_VERSION_MAJOR,APP_VERSION_MINOR,APP_VERSION_BUILD,APP_VERSION_REVISION", "1,2,3,4"}},
         {"include/appres.h", "1,2,3,4", "7,0,0,1"}, Words(7, 0, 0, 1)},
        {"ComposedFileVersionThisValueThenWholeOnIdentifiersPage", "composed-version", "version.rc",
         Then({FileVersion(5, 6, 7, 8), SymbolText("APP_VERSION_NUMBER", "1,2,3,4")}), false, 1,
         {{"include/appres.h", "APP_VERSION_MAJOR,APP_VERSION_MINOR,APP_VERSION_BUILD,APP_VERSION_REVISION", "1,2,3,4"},
          {"version.rc", " FILEVERSION APP_VERSION_NUMBER", " FILEVERSION 5,6,7,8"}},
         {"include/appres.h", "1,2,3,4", "7,0,0,1"}, Words(7, 0, 0, 1)},
        // With an undo of the version between: the #define's line alone; typed again, asked again and saved.
        {"ComposedWholeOnIdentifiersPageThenFileVersionUndone", "composed-version", "version.rc",
         Then({SymbolText("APP_VERSION_NUMBER", "1,2,3,4"), FileVersion(5, 6, 7, 8), UndoVersions(1, 2, 3, 4)}), true, 1,
         {{"include/appres.h", "APP_VERSION_MAJOR,APP_VERSION_MINOR,APP_VERSION_BUILD,APP_VERSION_REVISION", "1,2,3,4"}},
         {"include/appres.h", "1,2,3,4", "7,0,0,1"}, Words(7, 0, 0, 1)},
        {"ComposedWholeOnIdentifiersPageThenFileVersionUndoneTypedAgain", "composed-version", "version.rc",
         Then({SymbolText("APP_VERSION_NUMBER", "1,2,3,4"), FileVersion(5, 6, 7, 8), UndoVersions(1, 2, 3, 4), FileVersion(5, 6, 7, 8)}), true, 2,
         {{"include/appres.h", "APP_VERSION_MAJOR,APP_VERSION_MINOR,APP_VERSION_BUILD,APP_VERSION_REVISION", "5,6,7,8"}},
         {"include/appres.h", "5,6,7,8", "7,0,0,1"}, Words(7, 0, 0, 1), {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {},
         {"APP_VERSION_NUMBER gives other values too"}},
        {"ComposedFileVersionUndoneThenWholeOnIdentifiersPage", "composed-version", "version.rc",
         Then({FileVersion(5, 6, 7, 8), UndoVersions(0, 0, 0, 0), SymbolText("APP_VERSION_NUMBER", "1,2,3,4"), FileVersion(5, 6, 7, 8)}), true, 2,
         {{"include/appres.h", "APP_VERSION_MAJOR,APP_VERSION_MINOR,APP_VERSION_BUILD,APP_VERSION_REVISION", "5,6,7,8"}},
         {"include/appres.h", "5,6,7,8", "7,0,0,1"}, Words(7, 0, 0, 1)},
        // Saved between the two: read again, the #define now gives the numbers itself.
        {"ComposedWholeOnIdentifiersPageSavedThenFileVersion", "composed-version", "version.rc",
         Then({SymbolText("APP_VERSION_NUMBER", "1,2,3,4"), Saved(), FileVersion(5, 6, 7, 8)}), true, 1,
         {{"include/appres.h", "APP_VERSION_MAJOR,APP_VERSION_MINOR,APP_VERSION_BUILD,APP_VERSION_REVISION", "5,6,7,8"}},
         {"include/appres.h", "5,6,7,8", "7,0,0,1"}, Words(7, 0, 0, 1), {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {},
         {"APP_VERSION_NUMBER gives other values too (Version info VS_VERSION_INFO: PRODUCTVERSION)"}},
        {"ComposedPartOnIdentifiersPage", "composed-version-string", "version.rc", SymbolText("APP_VERSION_REVISION", "5"), true, 0,
         {{"include/appres.h", "#define APP_VERSION_REVISION 4", "#define APP_VERSION_REVISION 5"}},
         {"include/appres.h", "APP_VERSION_REVISION 5", "APP_VERSION_REVISION 7"}, {Utf16("1.2.3.7"), Words(1, 2, 3, 7)}},
        // A VERSIONINFO of strings alone, no VarFileInfo block: an edit changes its tokens and adds no block.
        {"NoVarFileInfoNumber", "version-branches", "app.rc", ProductVersion(1, 0, 0, 2), true, 0,
         {{"app.rc", " PRODUCTVERSION 1,0,0,1", " PRODUCTVERSION 1,0,0,2"}}, {}, QByteArray(),
         {{}, {QStringLiteral("-D_DEBUG")}, {QStringLiteral("-DBETA")}}},
        {"NoVarFileInfoString", "version-branches", "app.rc", VersionString("CompanyName", "Other"), true, 0,
         {{"app.rc", "\"Demo\\0\"", "\"Other\\0\""}}, {}, QByteArray(), {{}, {QStringLiteral("-DBETA")}}},
        // A driver whose defines stand in its own .rcv, which includes the kit's common.ver.
        {"DriverRcvDescription", "driver-rcv", "drv.rc", VersionString("FileDescription", "Other Driver"), true, 0,
         {{"drv.rcv", "\"Demo Driver\"", "\"Other Driver\""}}, {"drv.rcv", "\"Other Driver\"", "\"Third\""}, Utf16("Third")},
        // A whole VERSIONINFO a function-like macro of the project writes: refused, saying so.
        {"FunctionMacroStatement", "function-macro-version", "app.rc", VersionString("FileDescription", "Tool"), true, 0, {}, {}, QByteArray(),
         {{}}, "a function-like macro writes its statement"},
        // A string of a .rc2 of defines, from the string table or on the Identifiers page: the define.
        // The define gives the dialog's caption too: one question naming both; Yes changes the define (the
        // caption follows it), Enter writes the string at its use.
        {"Rc2StringFromTable", "rc2-string-defines", "app.rc", StringText(101, "Demo 2"), true, 1,
         {{"names.rc2", "#define APP_TITLE       \"Demo\"", "#define APP_TITLE       \"Demo 2\""}}, {"names.rc2", "\"Demo 2\"", "\"Third\""},
         Utf16("Third"), {{}}, nullptr, {}, {"CAPTION", "string IDS_TITLE"}},
        // No bump by hand after it: the Identifiers page then shows the #define's new text, as the file holds it.
        {"Rc2StringFromTableShownOnIdentifiersPage", "rc2-string-defines", "app.rc", StringText(101, "Demo 2"), true, 1,
         {{"names.rc2", "#define APP_TITLE       \"Demo\"", "#define APP_TITLE       \"Demo 2\""}}, {}, QByteArray(), {{}}},
        {"Rc2StringFromTableThisValue", "rc2-string-defines", "app.rc", StringText(101, "Demo 2"), false, 1,
         {{"app.rc", "IDS_TITLE               APP_TITLE", "IDS_TITLE               \"Demo 2\""}}, {"names.rc2", "\"Demo\"", "\"Third\""},
         Utf16("Third"), {{}}, nullptr, {}, {"CAPTION", "string IDS_TITLE"}},
        // The same define typed in the dialog's caption: the string follows it; Enter writes the caption.
        {"Rc2CaptionInTheDialog", "rc2-string-defines", "app.rc", DialogCaption("Demo 2"), true, 1,
         {{"names.rc2", "#define APP_TITLE       \"Demo\"", "#define APP_TITLE       \"Demo 2\""}}, {"names.rc2", "\"Demo 2\"", "\"Third\""},
         Utf16("Third"), {{}}, nullptr, {}, {"CAPTION", "string IDS_TITLE"}},
        {"Rc2CaptionInTheDialogThisValue", "rc2-string-defines", "app.rc", DialogCaption("Demo 2"), false, 1,
         {{"app.rc", "CAPTION APP_TITLE", "CAPTION \"Demo 2\""}}, {"names.rc2", "\"Demo\"", "\"Third\""},
         Utf16("Third"), {{}}, nullptr, {}, {"CAPTION", "string IDS_TITLE"}},
        {"Rc2StringOnIdentifiersPage", "rc2-string-defines", "app.rc", SymbolText("APP_VENDOR", "\"Other Company\""), true, 0,
         {{"names.rc2", "\"Demo Company\"", "\"Other Company\""}}, {}, QByteArray(), {{}}, nullptr,
         {"names.rc2", "\"The demo application\"\n", "\"The demo application\"\n#define APP_VENDOR      \"Demo Company\"\n"}},
        // On the Identifiers page a define that a label's text, or a caption and a string, take: the define's
        // line alone, and the resources follow it as the compiler reads them.
        {"Rc2StringOfALabelOnIdentifiersPage", "rc2-string-defines", "app.rc", SymbolText("APP_TAGLINE", "\"A demo\""), true, 0,
         {{"names.rc2", "\"The demo application\"", "\"A demo\""}}, {"names.rc2", "\"A demo\"", "\"Third\""}, Utf16("Third")},
        {"Rc2CaptionAndStringOnIdentifiersPage", "rc2-string-defines", "app.rc", SymbolText("APP_TITLE", "\"Other\""), true, 0,
         {{"names.rc2", "#define APP_TITLE       \"Demo\"", "#define APP_TITLE       \"Other\""}}, {"names.rc2", "\"Other\"", "\"Third\""},
         Utf16("Third")},
        // The shared fixture's own caption, adjacent literals around the define (llvm-rc cannot read it, so no
        // build here): the define alone changes; the caption and the label keep their tokens.
        {"Rc2CaptionOfLiteralsOnIdentifiersPage", "rc2-string-defines", "app.rc", SymbolText("APP_TITLE", "\"Other\""), true, 0,
         {{"names.rc2", "#define APP_TITLE       \"Demo\"", "#define APP_TITLE       \"Other\""}}, {}, {}, {}, nullptr,
         {"app.rc", "CAPTION APP_TITLE", "CAPTION \"About \" APP_TITLE"}},
        // A define changed reaches a string of a literal and the define ("About " PROD_NAME) by its tokens: the
        // entry follows the define, from the version editor, the string table and the Identifiers page.
        {"HeaderNameReachesStringAround", "version-h-strings", "app.rc", VersionString("ProductName", "Frobnicator Pro"), true, 1,
         {{"version.h", "\"Frobnicator\"", "\"Frobnicator Pro\""}}, {"version.h", "\"Frobnicator Pro\"", "\"Third\""},
         {Utf16("About Third"), Utf16("Third")}, {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {}, {"string IDS_ABOUT"}},
        {"HeaderNameOnIdentifiersPageReachesStringAround", "version-h-strings", "app.rc", SymbolText("PROD_NAME", "\"Frobnicator Pro\""), true, 0,
         {{"version.h", "\"Frobnicator\"", "\"Frobnicator Pro\""}}, {"version.h", "\"Frobnicator Pro\"", "\"Third\""},
         {Utf16("About Third"), Utf16("Third")}, {{}, {QStringLiteral("-D_DEBUG")}}},
        {"Rc2TitleReachesStringAround", "rc2-string-around", "app.rc", StringText(101, "Demo 2"), true, 1,
         {{"names.rc2", "\"Demo\"", "\"Demo 2\""}}, {"names.rc2", "\"Demo 2\"", "\"Third\""}, {Utf16("About Third")}, {{}}, nullptr, {},
         {"string IDS_ABOUT"}, false},
        {"Rc2TitleOnIdentifiersPageReachesStringAround", "rc2-string-around", "app.rc", SymbolText("APP_TITLE", "\"Demo 2\""), true, 0,
         {{"names.rc2", "\"Demo\"", "\"Demo 2\""}}, {"names.rc2", "\"Demo 2\"", "\"Third\""}, {Utf16("About Third")}, {{}}, nullptr, {}, {},
         false},
        // The string around the define typed after that: its literal alone, the define's use and the first
        // answer kept, nothing asked; a value that the define alone gives asks about that value and keeps
        // the first answer either way.
        {"HeaderNameThenStringAroundTyped", "version-h-strings", "app.rc",
         Then({VersionString("ProductName", "Frobnicator Pro"), StringText(103, "About the Frobnicator Pro")}), true, 1,
         {{"version.h", "\"Frobnicator\"", "\"Frobnicator Pro\""}, {"app.rc", "\"About \" PROD_NAME", "\"About the \" PROD_NAME"}},
         {"version.h", "\"Frobnicator Pro\"", "\"Third\""}, {Utf16("About the Third"), Utf16("Third")}, {{}, {QStringLiteral("-D_DEBUG")}}},
        {"HeaderNameThenDescriptionThisValue", "version-h-strings", "app.rc",
         Then({VersionString("ProductName", "Frobnicator Pro"), VersionString("FileDescription", "Frobnicator Pro X")}), false, 2,
         {{"version.h", "\"Frobnicator\"", "\"Frobnicator Pro\""},
          {"app.rc", "\"FileDescription\", PROD_NAME", "\"FileDescription\", \"Frobnicator Pro X\""}},
         {"version.h", "\"Frobnicator Pro\"", "\"Third\""}, {Utf16("About Third"), Utf16("Frobnicator Pro X")}, {{}, {QStringLiteral("-D_DEBUG")}},
         nullptr, {}, {}, true, nullptr, {true, false}},
        {"HeaderNameThenDescriptionYes", "version-h-strings", "app.rc",
         Then({VersionString("ProductName", "Frobnicator Pro"), VersionString("FileDescription", "Frobnicator Pro X")}), true, 2,
         {{"version.h", "\"Frobnicator\"", "\"Frobnicator Pro X\""}}, {"version.h", "\"Frobnicator Pro X\"", "\"Third\""},
         {Utf16("About Third")}, {{}, {QStringLiteral("-D_DEBUG")}}},
        // A string of a fragment that a sibling folder holds (shared with other projects, not written):
        // refused as it is typed, saying why; nothing changes.
        {"SiblingFragmentString", "sibling-fragment", "app/app.rc", StringText(2003, "Oops"), true, 0, {}, {}, QByteArray(), {{}},
         "\"common.rc\": it stands outside the script's folder"},
        // A width or x that one #define gives two buttons: one question naming both; Yes changes the #define
        // (both follow it), Enter writes the number where the edited button uses it.
        {"SharedWidth", "shared-width", "app.rc", ControlCoordinate(0, 2, 60), true, 1, {{"resource.h", "#define BTN_W 50", "#define BTN_W 60"}},
         {"resource.h", "BTN_W 60", "BTN_W 75"}, {Shorts(8, 8, 75, 14), Shorts(8, 30, 75, 14)}, {{}}, nullptr, {},
         {"(Dialog IDD_MAIN: Width of IDC_B)", "change with Width of IDC_A", "No changes only Width of IDC_A: the statement then says 60 where it says BTN_W now"}},
        {"SharedWidthThisValue", "shared-width", "app.rc", ControlCoordinate(0, 2, 60), false, 1,
         {{"app.rc", "IDC_A, COL_X, 8, BTN_W", "IDC_A, COL_X, 8, 60"}}, {"resource.h", "BTN_W 50", "BTN_W 75"},
         {Shorts(8, 8, 60, 14), Shorts(8, 30, 75, 14)}, {{}}, nullptr, {}, {"Width of IDC_B"}},
        {"SharedXMoved", "shared-width", "app.rc", ControlCoordinate(0, 0, 20), true, 1, {{"resource.h", "#define COL_X 8", "#define COL_X 20"}},
         {"resource.h", "COL_X 20", "COL_X 33"}, {Shorts(33, 8, 50, 14), Shorts(33, 30, 50, 14)}, {{}}, nullptr, {}, {"Left of IDC_B"}},
        {"SharedXMovedThisValue", "shared-width", "app.rc", ControlCoordinate(0, 0, 20), false, 1,
         {{"app.rc", "IDC_A, COL_X", "IDC_A, 20"}}, {"resource.h", "COL_X 8", "COL_X 33"}, {Shorts(20, 8, 50, 14), Shorts(33, 30, 50, 14)},
         {{}}, nullptr, {}, {"Left of IDC_B"}},
        // Controls alike in ID and text: the one edited is found by its place among them, whatever the
        // others hold; a #define that gives the x of two of them is asked about by each one's own value,
        // the question telling the two apart by their order.
        {"TwinMovedByItsOwnNumber", "twin-controls", "app.rc", ControlCoordinate(1, 1, 26), true, 0,
         {{"app.rc", "IDC_SAME, COL_X, 20", "IDC_SAME, COL_X, 26"}}, {}, QByteArray(), {{}}},
        {"TwinXThisValue", "twin-controls", "app.rc", ControlCoordinate(1, 0, 12), false, 1,
         {{"app.rc", "IDC_SAME, COL_X, 20", "IDC_SAME, 12, 20"}}, {"resource.h", "COL_X 8", "COL_X 33"},
         {Shorts(33, 8, 40, 8), Shorts(12, 20, 40, 8)}, {{}}, nullptr, {}, {"Left of the first IDC_SAME", "Left of the second IDC_SAME"}},
        {"TwinXTheDefinition", "twin-controls", "app.rc", ControlCoordinate(1, 0, 12), true, 1,
         {{"resource.h", "#define COL_X 8", "#define COL_X 12"}}, {"resource.h", "COL_X 12", "COL_X 33"},
         {Shorts(33, 8, 40, 8), Shorts(33, 20, 40, 8)}, {{}}, nullptr, {}, {"Left of the first IDC_SAME", "Left of the second IDC_SAME"}},
        // A caption #define two dialogs take: one question naming both.
        {"CaptionOfTwoDialogs", "twin-controls", "app.rc", DialogCaption("Pairs"), true, 1,
         {{"resource.h", "#define APP_TITLE \"Twins\"", "#define APP_TITLE \"Pairs\""}}, {"resource.h", "\"Pairs\"", "\"Third\""},
         Utf16("Third"), {{}}, nullptr, {}, {"CAPTION", "IDD_SECOND"}},
        {"CaptionOfTwoDialogsThisValue", "twin-controls", "app.rc", DialogCaption("Pairs"), false, 1,
         {{"app.rc", "CAPTION APP_TITLE\nFONT 8, \"MS Shell Dlg\"\nBEGIN\n    LTEXT \"Same\"",
           "CAPTION \"Pairs\"\nFONT 8, \"MS Shell Dlg\"\nBEGIN\n    LTEXT \"Same\""}},
         {"resource.h", "\"Twins\"", "\"Third\""}, Utf16("Third"), {{}}, nullptr, {}, {"CAPTION", "IDD_SECOND"}},
        // A height of its own number: nothing to ask.
        {"OwnHeight", "shared-width", "app.rc", ControlCoordinate(1, 3, 20), true, 0, {{"app.rc", "30, BTN_W, 14", "30, BTN_W, 20"}},
         {"resource.h", "BTN_W 50", "BTN_W 75"}, {Shorts(8, 30, 75, 20)}, {{}}},
        // #ifdef branches of one name: only the line the compiler took changes, and a new name leaves both,
        // going after the last definition outside the block, the block ending the header too.
        {"BranchOtherNumberOnIdentifiersPage", "ifdef-define-branch", "app.rc", SymbolText("MY_LABEL_UNITS_MIN", "64"), true, 0,
         {{"resource.h", "#define MY_LABEL_UNITS_MIN 60", "#define MY_LABEL_UNITS_MIN 64"}}, {}, QByteArray(), {{}, underCE}},
        {"BranchWidthOnIdentifiersPage", "ifdef-define-branch", "app.rc", SymbolText("MY_VAL_UNITS", "80"), true, 0,
         {{"resource.h", "#define MY_VAL_UNITS  72", "#define MY_VAL_UNITS  80"}}, {}, QByteArray(), {{}, underCE}},
        {"BranchAtTheEndNewControlNamed", "ifdef-define-branch", "app.rc", NewControl("IDC_NEW", 1002), true, 0,
         {{"resource.h", "#define MY_LABEL_UNITS_MIN 60\n\n", "#define MY_LABEL_UNITS_MIN 60\n#define IDC_NEW 1002\n\n"},
          {"app.rc", "MY_VAL_UNITS, 8\n", "MY_VAL_UNITS, 8\n    LTEXT \"New\", IDC_NEW, 8, 30, 40, 8\n"}},
         {}, QByteArray(), {{}, underCE}, nullptr,
         {"resource.h", "#define IDC_VALUE 1001\n\n#ifdef UNDER_CE\n#define MY_VAL_UNITS  44\n#else\n#define MY_VAL_UNITS  72\n#endif\n#define MY_LABEL_UNITS_MIN 60\n",
          "#define IDC_VALUE 1001\n#define MY_LABEL_UNITS_MIN 60\n\n#ifdef UNDER_CE\n#define MY_VAL_UNITS  44\n#else\n#define MY_VAL_UNITS  72\n#endif\n"}},
        {"BranchNewControlNamed", "ifdef-define-branch", "app.rc", NewControl("IDC_NEW", 1002), true, 0,
         {{"resource.h", "#define MY_LABEL_UNITS_MIN 60\n", "#define MY_LABEL_UNITS_MIN 60\n#define IDC_NEW 1002\n"},
          {"app.rc", "MY_VAL_UNITS, 8\n", "MY_VAL_UNITS, 8\n    LTEXT \"New\", IDC_NEW, 8, 30, 40, 8\n"}},
         {}, QByteArray(), {{}, underCE}},
        // Texts of adjacent literals (a label, a string, one made by a stringizing macro of a header): read
        // as one text, as windres reads them; an edit replaces the value's tokens by one literal and
        // nothing else of the line.
        {"AdjacentLiteralsLabel", "adjacent-literals", "app.rc", ControlText(0, "v3"), true, 0,
         {{"app.rc", "LTEXT \"v\" \"2\", -1", "LTEXT \"v3\", -1"}}, {}, QByteArray(), {{}, {QStringLiteral("-D_DEBUG")}},
         nullptr, {}, {}, false},
        {"AdjacentLiteralsString", "adjacent-literals", "app.rc", StringText(1, "v3"), true, 0,
         {{"app.rc", "1 \"v\" \"2\"", "1 \"v3\""}}, {}, QByteArray(), {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {}, {}, false},
        {"AdjacentLiteralsMacroLabel", "adjacent-literals", "app.rc", ControlText(1, "beta"), true, 0,
         {{"app.rc", "LTEXT VER_FILEVERSION_STR, -1", "LTEXT \"beta\", -1"}}, {}, QByteArray(), {{}, {QStringLiteral("-D_DEBUG")}},
         nullptr, {}, {}, false},
        {"AdjacentLiteralsMacroString", "adjacent-literals", "app.rc", StringText(2, "Version 3"), true, 0,
         {{"app.rc", "2 \"Version \" VER_FILEVERSION_STR", "2 \"Version 3\""}}, {}, QByteArray(), {{}, {QStringLiteral("-D_DEBUG")}},
         nullptr, {}, {}, false},
        // The wizard's layout: the VERSIONINFO that only a build compiles (res\\app.rc2, under #ifndef
        // APSTUDIO_INVOKED) takes its values from version.h, whose VER_PRODUCTNAME_STR also gives the
        // script's string and the about box's caption. An edit goes to the #define, the .rc2 as read.
        {"WizardFileVersionTyped", "wizard-rc2-version", "app.rc", FileVersion(2, 4, 117, 1), true, 1,
         {{"version.h", "#define VER_FILEVERSION VER_MAJOR,VER_MINOR,VER_BUILD,0", "#define VER_FILEVERSION VER_MAJOR,VER_MINOR,VER_BUILD,1"}},
         {"version.h", "VER_BUILD 117", "VER_BUILD 200"}, Words(2, 4, 200, 1), {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {},
         {"PRODUCTVERSION"}},
        {"WizardFileVersionString", "wizard-rc2-version", "app.rc", VersionString("FileVersion", "2.4.117.1"), true, 1,
         {{"version.h", "STRINGIZE(VER_BUILD) \".0\"", "STRINGIZE(VER_BUILD) \".1\""}},
         {"version.h", "VER_MAJOR 2", "VER_MAJOR 3"}, Utf16("3.4.117.1"), {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {},
         {"\"ProductVersion\""}},
        {"WizardProductName", "wizard-rc2-version", "app.rc", VersionString("ProductName", "Widget Studio 2"), true, 1,
         {{"version.h", "#define VER_PRODUCTNAME_STR \"Widget Studio\"", "#define VER_PRODUCTNAME_STR \"Widget Studio 2\""}},
         {"version.h", "\"Widget Studio 2\"", "\"Third\""}, Utf16("Third"), {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {},
         {"CAPTION", "string IDS_APP_TITLE"}},
        {"WizardAppTitle", "wizard-rc2-version", "app.rc", StringText(103, "Widget Studio 2"), true, 1,
         {{"version.h", "#define VER_PRODUCTNAME_STR \"Widget Studio\"", "#define VER_PRODUCTNAME_STR \"Widget Studio 2\""}},
         {"version.h", "\"Widget Studio 2\"", "\"Third\""}, Utf16("Third"), {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {},
         {"CAPTION", "VS_VERSION_INFO", "\"ProductName\""}},
        // On the Identifiers page: a #define of version.h (read-only for the resource editor's designer, a
        // project file the program writes) changed there, and the values it gives follow.
        {"WizardBuildOnIdentifiersPage", "wizard-rc2-version", "app.rc", SymbolText("VER_BUILD", "118"), true, 0,
         {{"version.h", "#define VER_BUILD 117", "#define VER_BUILD 118"}}, {"version.h", "VER_BUILD 118", "VER_BUILD 200"}, Words(2, 4, 200, 0)},
        // One no resource uses: the header alone takes it.
        {"WizardSpareOnIdentifiersPage", "wizard-rc2-version", "app.rc", SymbolText("VER_SPARE", "6"), true, 0,
         {{"version.h", "#define VER_SPARE 5", "#define VER_SPARE 6"}}, {}, QByteArray(), {{}}, nullptr,
         {"version.h", "#define VER_BUILD 117\n", "#define VER_BUILD 117\n#define VER_SPARE 5\n"}},
        // After a save the build's statement is read again where the saved files place it: the next edit
        // goes to its #define too.
        {"WizardProductNameSavedThenFileVersion", "wizard-rc2-version", "app.rc",
         Then({VersionString("ProductName", "Widget Studio 2"), Saved(), FileVersion(2, 4, 117, 1)}), true, 2,
         {{"version.h", "#define VER_PRODUCTNAME_STR \"Widget Studio\"", "#define VER_PRODUCTNAME_STR \"Widget Studio 2\""},
          {"version.h", "#define VER_FILEVERSION VER_MAJOR,VER_MINOR,VER_BUILD,0", "#define VER_FILEVERSION VER_MAJOR,VER_MINOR,VER_BUILD,1"}},
         {"version.h", "VER_BUILD 117", "VER_BUILD 200"}, Words(2, 4, 200, 1)},
        // A save of the script's tokens alone keeps the build's statement where it was read (no file of
        // the build changed): the next edit still goes to its #define.
        {"WizardControlTextSavedThenFileVersion", "wizard-rc2-version", "app.rc",
         Then({ControlText(0, "Version 2"), Saved(), FileVersion(2, 4, 117, 1)}), true, 1,
         {{"app.rc", "\"Version\",IDC_STATIC", "\"Version 2\",IDC_STATIC"},
          {"version.h", "#define VER_FILEVERSION VER_MAJOR,VER_MINOR,VER_BUILD,0", "#define VER_FILEVERSION VER_MAJOR,VER_MINOR,VER_BUILD,1"}},
         {"version.h", "VER_BUILD 117", "VER_BUILD 200"}, Words(2, 4, 200, 1)},
        // A second edit before any save: asked its own question, each at its own #define, saved together.
        {"WizardFileVersionThenProductName", "wizard-rc2-version", "app.rc",
         Then({FileVersion(2, 4, 118, 0), VersionString("ProductName", "Widget Studio Ultra")}), true, 2,
         {{"version.h", "#define VER_BUILD 117", "#define VER_BUILD 118"},
          {"version.h", "#define VER_PRODUCTNAME_STR \"Widget Studio\"", "#define VER_PRODUCTNAME_STR \"Widget Studio Ultra\""}},
         {"version.h", "VER_BUILD 118", "VER_BUILD 200"}, Words(2, 4, 200, 0)},
        {"WizardFileVersionThenFileVersionString", "wizard-rc2-version", "app.rc",
         Then({FileVersion(2, 4, 118, 0), VersionString("FileVersion", "2.4.119.0")}), true, 2,
         {{"version.h", "#define VER_BUILD 117", "#define VER_BUILD 119"}},
         {"version.h", "VER_BUILD 119", "VER_BUILD 200"}, {Utf16("2.4.200.0"), Words(2, 4, 200, 0)}},
        // An edit the #defines cannot take would need the .rc2's statement written: refused, saying why.
        {"WizardCompanyName", "wizard-rc2-version", "app.rc", VersionString("CompanyName", "Other"), true, 0, {}, {}, QByteArray(),
         {{}}, "compiled by builds alone"},
        // A read-only header (chmod 444; as root too): the edit that would change it is refused, naming the
        // file; nothing is written and the file stays read-only.
        {"ReadOnlyHeaderVersionString", "header-version-macros", "app.rc", VersionString("FileVersion", "1.2.3.5"), true, 0, {}, {},
         QByteArray(), {{}}, "version.h", {}, {}, true, "version.h"},
        {"ReadOnlyHeaderVersionNumber", "header-version-macros", "app.rc", FileVersion(1, 2, 3, 5), true, 0, {}, {},
         QByteArray(), {{}}, "version.h", {}, {}, true, "version.h"},
        // A part of a stringized version bumped (Yes), then typed back: asked about the part's own #define
        // again, naming what it feeds; Yes gives the header as read, Enter writes the number typed at its
        // use by tokens, the header keeping the bump.
        {"StringizedBuildTypedBack", "stringized-build", "app.rc", Then({FileVersion(3, 1, 208, 0), FileVersion(3, 1, 207, 0)}), true, 2, {},
         {"version.h", "VER_BUILD 207", "VER_BUILD 209"}, {Utf16("3.1.209.0"), Words(3, 1, 209, 0)},
         {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {}, {"VER_BUILD", "PRODUCTVERSION", "\"FileVersion\""}},
        {"StringizedBuildTypedBackThisValue", "stringized-build", "app.rc", Then({FileVersion(3, 1, 208, 0), FileVersion(3, 1, 207, 0)}), false, 2,
         {{"version.h", "#define VER_BUILD 207", "#define VER_BUILD 208"},
          {"app.rc", " FILEVERSION VER_FILEVERSION", " FILEVERSION VER_MAJOR,VER_MINOR,207,0"}},
         {"version.h", "VER_MAJOR 3", "VER_MAJOR 4"}, {Utf16("4.1.208.0"), Words(4, 1, 207, 0)},
         {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {}, {"VER_BUILD", "PRODUCTVERSION"}, true, nullptr, {true, false}},
        // The same where one #define gives the whole version: Enter writes the number typed at its use as
        // the #define spells it.
        {"ResourceHeaderVersionTypedBack", "resource-h-version", "app.rc", Then({FileVersion(1, 2, 3, 1), FileVersion(1, 2, 3, 0)}), true, 2, {},
         {"resource.h", "1, 2, 3, 0", "7, 0, 0, 1"}, Words(7, 0, 0, 1), {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {}, {"PRODUCTVERSION"}},
        {"ResourceHeaderVersionTypedBackThisValue", "resource-h-version", "app.rc", Then({FileVersion(1, 2, 3, 1), FileVersion(1, 2, 3, 0)}), false, 2,
         {{"resource.h", "#define APP_VERSION_WORDS 1, 2, 3, 0", "#define APP_VERSION_WORDS 1, 2, 3, 1"},
          {"app.rc", "FILEVERSION    APP_VERSION_WORDS", "FILEVERSION    1, 2, 3, 0"}},
         {"resource.h", "1, 2, 3, 1", "7, 0, 0, 1"}, Words(7, 0, 0, 1), {{}, {QStringLiteral("-D_DEBUG")}}, nullptr, {}, {"PRODUCTVERSION"},
         true, nullptr, {true, false}},
        // A header another program changed while the project is open (a line added, a #define changed, the
        // edited one too): after Overwrite it keeps their other lines, and its #define lines are the
        // program's, as the question says.
        {"HeaderChangedOutside", "header-version-macros", "app.rc",
         Then({FileVersion(1, 2, 3, 5), ChangedOutside("version.h", "", "// theirs\n#define ADDED_BY_OTHER 42\n"),
               ChangedOutside("version.h", "\"Demo application\"", "\"Their application\""), SavedOverwriting()}), true, 0,
         {{"version.h", "#define APP_VER_NUM 1,2,3,4", "#define APP_VER_NUM 1,2,3,5"},
          {"version.h", "\"Demo application\"\n", "\"Demo application\"\n// theirs\n#define ADDED_BY_OTHER 42\n"}},
         {"version.h", "1,2,3,5", "7,0,0,1"}, Words(7, 0, 0, 1)},
        {"HeaderEditedLineChangedOutside", "header-version-macros", "app.rc",
         Then({FileVersion(1, 2, 3, 5), ChangedOutside("version.h", "1,2,3,4", "1,2,3,9\n#define ADDED_BY_OTHER 42"), SavedOverwriting()}), true, 0,
         {{"version.h", "#define APP_VER_NUM 1,2,3,4\n", "#define APP_VER_NUM 1,2,3,5\n#define ADDED_BY_OTHER 42\n"}},
         {"version.h", "1,2,3,5", "7,0,0,1"}, Words(7, 0, 0, 1)},
        // A string whose #define stands in a header outside the project's folder (shared with another
        // project): written at its use by tokens, asking nothing, the shared header byte for byte as read;
        // the other values it gives still follow it.
        {"OutsideHeaderString", "outside-shared-header", "appA/app.rc", VersionString("LegalCopyright", "Contoso Alpha X"), true, 0,
         {{"appA/app.rc", "\"LegalCopyright\", SUITE_COPYRIGHT_STR", "\"LegalCopyright\", \"Contoso Alpha X\""}},
         {"common/shared.h", "\"Contoso Tools\"", "\"Contoso Inc\""}, {Utf16("Contoso Inc"), Utf16("Contoso Alpha X")}},
        {"OutsideHeaderStringEnter", "outside-shared-header", "appA/app.rc", VersionString("LegalCopyright", "Contoso Alpha X"), false, 0,
         {{"appA/app.rc", "\"LegalCopyright\", SUITE_COPYRIGHT_STR", "\"LegalCopyright\", \"Contoso Alpha X\""}},
         {"common/shared.h", "\"Contoso Tools\"", "\"Contoso Inc\""}, {Utf16("Contoso Inc"), Utf16("Contoso Alpha X")}},
        // A dialog's caption of a project that includes the shared header itself, whose #define gives the
        // version's CompanyName too: one question, naming the header; the caption is written at its use.
        {"OutsideHeaderCaption", "outside-shared-header", "appB/app.rc", DialogCaption("Contoso X"), true, 1,
         {{"appB/app.rc", "CAPTION SUITE_COMPANY_STR", "CAPTION \"Contoso X\""}},
         {"common/shared.h", "\"Contoso Tools\"", "\"Contoso Inc\""}, {Utf16("Contoso Inc"), Utf16("Contoso X")}, {{}, {QStringLiteral("-D_DEBUG")}},
         nullptr, {}, {"\"shared.h\"", "CAPTION"}},
        // A new name of that project goes into its own script, never into the shared header.
        {"OutsideHeaderNewControlNamed", "outside-shared-header", "appB/app.rc", NewControl("IDC_NEW", 1002), true, 0,
         {{"appB/app.rc", "shared.h\"\n\n", "shared.h\"\n\n#define IDC_NEW 1002\n"},
          {"appB/app.rc", "\"Name\",-1,8,8,40,8\n", "\"Name\",-1,8,8,40,8\n    LTEXT           \"New\",IDC_NEW,8,30,40,8\n"}}},
        // Where the project's own #define takes the edit, it still does, the shared header as read.
        {"OutsideHeaderProjectString", "outside-shared-header", "appA/app.rc", VersionString("ProductName", "Contoso Beta"), true, 0,
         {{"appA/version.h", "\"Contoso Alpha\"", "\"Contoso Beta\""}}, {"appA/version.h", "\"Contoso Beta\"", "\"Third\""}, Utf16("Third")},
        // A header of the project that a fragment in a folder of its own reaches with "..", and a .rc2 of
        // defines beside that fragment: each edit is written at its #define where the file stands.
        {"ParentIncludeStringOnIdentifiersPage", "parent-include", "res/app.rc", SymbolText("APP_TITLE", "\"Demo 2\""), true, 0,
         {{"res/common/shared.h", "#define APP_TITLE \"Demo\"", "#define APP_TITLE \"Demo 2\""}},
         {"res/common/shared.h", "\"Demo 2\"", "\"Third\""}, Utf16("Third")},
        {"ParentIncludeNumberOnIdentifiersPage", "parent-include", "res/app.rc", SymbolText("APP_BUILD", "5"), true, 0,
         {{"res/common/shared.h", "#define APP_BUILD 4", "#define APP_BUILD 5"}}, {"res/common/shared.h", "APP_BUILD 5", "APP_BUILD 9"},
         Words(1, 2, 3, 9)},
        {"ParentIncludeVersionString", "parent-include", "res/app.rc", VersionString("FileVersion", "1.2.3.5"), true, 0,
         {{"res/common/shared.h", "#define APP_VER_STR \"1.2.3.4\"", "#define APP_VER_STR \"1.2.3.5\""}},
         {"res/common/shared.h", "\"1.2.3.5\"", "\"7.0\""}, Utf16("7.0")},
        {"ParentIncludeVersionNumber", "parent-include", "res/app.rc", FileVersion(1, 2, 3, 5), true, 0,
         {{"res/common/shared.h", "#define APP_BUILD 4", "#define APP_BUILD 5"}}, {"res/common/shared.h", "APP_BUILD 5", "APP_BUILD 9"},
         Words(1, 2, 3, 9)},
        {"FragmentRc2OnIdentifiersPage", "parent-include", "res/app.rc", SymbolText("APP_TAGLINE", "\"Edit more\""), true, 0,
         {{"res/ui/names.rc2", "\"Edit it all\"", "\"Edit more\""}}, {"res/ui/names.rc2", "\"Edit more\"", "\"Third\""}, Utf16("Third")},
        // #defines no resource uses: the header writer alone writes them.
        {"ParentIncludeSpareNumberOnIdentifiersPage", "parent-include", "res/app.rc", SymbolText("APP_LIMIT", "12"), true, 0,
         {{"res/common/shared.h", "#define APP_LIMIT 10", "#define APP_LIMIT 12"}}},
        {"FragmentRc2SpareStringOnIdentifiersPage", "parent-include", "res/app.rc", SymbolText("APP_VENDOR", "\"Other Company\""), true, 0,
         {{"res/ui/names.rc2", "\"Demo Company\"", "\"Other Company\""}}},
        // The same include written with backslashes and in another case, as the compilers of the platform it
        // was made on read it (the compilers here read neither, so no build compares).
        {"ParentIncludeBackslashesOnIdentifiersPage", "parent-include", "res/app.rc", SymbolText("APP_TITLE", "\"Demo 2\""), true, 0,
         {{"res/common/shared.h", "#define APP_TITLE \"Demo\"", "#define APP_TITLE \"Demo 2\""}}, {}, QByteArray(), {}, nullptr,
         {"res/ui/strings.rc", "\"../common/shared.h\"", "\"..\\Common\\Shared.h\""}},
        // Another program changed files the save does not write (the .rc2 no edit touched, the fragment): the
        // save asks nothing of them and leaves their text as they left it; where it changed the edited header
        // too, Overwrite writes the #define line into their text and still leaves the others as theirs.
        {"ParentIncludeUneditedFilesChangedOutside", "parent-include", "res/app.rc",
         Then({SymbolText("APP_LIMIT", "12"), ChangedOutside("ui/names.rc2", "", "// theirs\n"), ChangedOutside("ui/strings.rc", "", "// theirs too\n"),
               Saved()}), true, 0,
         {{"res/common/shared.h", "#define APP_LIMIT 10", "#define APP_LIMIT 12"}, {"res/ui/names.rc2", "\"Demo Company\"\n", "\"Demo Company\"\n// theirs\n"},
          {"res/ui/strings.rc", "    END\nEND\n", "    END\nEND\n// theirs too\n"}}},
        {"ParentIncludeHeaderAndOthersChangedOutside", "parent-include", "res/app.rc",
         Then({SymbolText("APP_LIMIT", "12"), ChangedOutside("ui/names.rc2", "", "// theirs\n"), ChangedOutside("ui/strings.rc", "", "// theirs too\n"),
               ChangedOutside("common/shared.h", "#endif", "#define ADDED_BY_OTHER 42\n\n#endif"), SavedOverwriting()}), true, 0,
         {{"res/common/shared.h", "#define APP_LIMIT 10\n\n#endif", "#define APP_LIMIT 12\n\n#define ADDED_BY_OTHER 42\n\n#endif"},
          {"res/ui/names.rc2", "\"Demo Company\"\n", "\"Demo Company\"\n// theirs\n"},
          {"res/ui/strings.rc", "    END\nEND\n", "    END\nEND\n// theirs too\n"}}},
        {"ParentIncludeFragmentStatementsChangedOutside", "parent-include", "res/app.rc",
         Then({SymbolText("APP_LIMIT", "12"),
               ChangedOutside("ui/strings.rc", "    IDS_TAGLINE             APP_TAGLINE\n", "    IDS_TAGLINE             APP_TAGLINE\n    103                     \"Theirs\"\n"),
               ChangedOutside("common/shared.h", "#endif", "#define ADDED_BY_OTHER 42\n\n#endif"), SavedOverwriting(true)}), true, 0,
         {{"res/common/shared.h", "#define APP_LIMIT 10\n\n#endif", "#define APP_LIMIT 12\n\n#define ADDED_BY_OTHER 42\n\n#endif"},
          {"res/ui/strings.rc", "    IDS_TAGLINE             APP_TAGLINE\n", "    IDS_TAGLINE             APP_TAGLINE\n    103                     \"Theirs\"\n"}}},
        // Where the save would not write the #define, the value typed is refused at once, naming the file and
        // why: a header a fragment of a sibling folder includes (shared with other projects), a read-only one.
        {"SiblingFragmentHeaderOnIdentifiersPage", "sibling-fragment", "app/app.rc", SymbolText("IDS_COMMON_ERROR", "2010"), true, 0, {}, {},
         QByteArray(), {{}}, "IDS_COMMON_ERROR is defined in \"resource.h\": it stands outside the script's folder"},
        {"OutsideHeaderOfTheScriptOnIdentifiersPage", "outside-shared-header", "appB/app.rc", SymbolText("SUITE_COPYRIGHT_STR", "\"Mine\""), true, 0,
         {}, {}, QByteArray(), {{}}, "SUITE_COPYRIGHT_STR is defined in \"shared.h\": it stands outside the script's folder"},
        {"ParentIncludeReadOnlyOnIdentifiersPage", "parent-include", "res/app.rc", SymbolText("APP_LIMIT", "12"), true, 0, {}, {}, QByteArray(),
         {{}}, "APP_LIMIT is defined in \"shared.h\", a read-only file", {}, {}, true, "res/common/shared.h"},
        {"ParentIncludeBackslashesSpareNumberOnIdentifiersPage", "parent-include", "res/app.rc", SymbolText("APP_LIMIT", "12"), true, 0,
         {{"res/common/shared.h", "#define APP_LIMIT 10", "#define APP_LIMIT 12"}}, {}, QByteArray(), {}, nullptr,
         {"res/ui/strings.rc", "\"../common/shared.h\"", "\"..\\Common\\Shared.h\""}},
    };
}

void PrintTo(const TCase& Case, std::ostream* Out) { *Out << Case.Name; }

// Every file below Folder by its relative path.
QMap<QString, QByteArray> FolderContents(const QString& Folder)
{
    QMap<QString, QByteArray> contents;
    for (QDirIterator it(Folder, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        contents.insert(QDir(Folder).relativeFilePath(path), ReadAll(path));
    }
    return contents;
}

void CopyFolder(const QString& From, const QString& To)
{
    for (const auto& [name, bytes] : FolderContents(From).asKeyValueRange()) {
        const QString target = QDir(To).filePath(name);
        QDir().mkpath(QFileInfo(target).absolutePath());
        WriteAll(target, bytes);
    }
}

bool ApplyChange(const QString& Folder, const TChange& Change)
{
    const QString path = QDir(Folder).filePath(QString::fromLatin1(Change.File));
    QByteArray text = ReadAll(path);
    const qsizetype at = text.indexOf(Change.From);
    if (at < 0 || text.indexOf(Change.From, at + 1) >= 0) return false;
    return WriteAll(path, text.replace(at, Change.From.size(), Change.To));
}

// What each compiler makes of the project (none where it is not installed), by record key.
std::map<QString, QByteArray> Compiled(TResourceCompiler Compiler, const QString& Folder, const QString& Script, const QStringList& Options)
{
    std::map<QString, QByteArray> records;
    QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(Compiler)));
    if (tool.isEmpty() && Compiler == TResourceCompiler::LlvmRc) tool = FindPeerTool(QStringLiteral("llvm-rc-14"));
    if (tool.isEmpty()) return records;
    QTemporaryDir out;
    const QString res = out.filePath(QStringLiteral("out.res"));
    const TPeerToolResult run = RunPeerTool(tool, Options + ResourceCompilerArguments(Compiler, QDir(Folder).filePath(Script), res), 60000, Folder);
    EXPECT_EQ(run.ExitCode, 0) << ResourceCompilerName(Compiler) << ": " << run.Err.toStdString();
    for (const TResRecord& record : ReadResRecords(ReadAll(res))) records[record.Key()] = record.Data;
    return records;
}

class ProjectDefinitions : public ::testing::TestWithParam<TCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        InitializeScriptUnits();
        FPreviousCheck = SetItemEditCheck(RCItemEditCheck());
        FPreviousQuestion = SetRCSharedDefinitionQuestion([this](const QString& Text, bool Offered) {
            Asked << Text;
            const TCase& c = GetParam();
            const bool yes = size_t(Asked.size()) <= c.Answers.size() ? c.Answers[size_t(Asked.size() - 1)] : c.Yes;
            return yes && Offered ? TRCSharedDefinitionAnswer::Definition : TRCSharedDefinitionAnswer::ThisValue;
        });
    }
    void TearDown() override
    {
        SetRCSharedDefinitionQuestion(std::move(FPreviousQuestion));
        SetItemEditCheck(std::move(FPreviousCheck));
        FinalizeScriptUnits();
    }
    QTemporaryDir Dir;
    QStringList Asked;
    TItemEditCheck FPreviousCheck;
    TRCSharedDefinitionQuestion FPreviousQuestion;
};

TEST_P(ProjectDefinitions, OnlyTheDefinitionChangesInterop)
{
    const TCase& c = GetParam();
    const QString fixture = QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/") + QLatin1String(c.Form);
    const QString project = Dir.filePath(QStringLiteral("project")), intended = Dir.filePath(QStringLiteral("intended"));
    CopyFolder(fixture, project);
    if (c.Before.File) {
        ASSERT_TRUE(ApplyChange(project, c.Before));
    }
    CopyFolder(project, intended);
    for (const TChange& change : c.Changes) ASSERT_TRUE(ApplyChange(intended, change)) << change.File << ": " << change.From.toStdString();
    const QString script = QString::fromLatin1(c.Script);
    const QString readOnly = c.ReadOnlyFile ? QDir(project).filePath(QString::fromLatin1(c.ReadOnlyFile)) : QString();
    const QFileDevice::Permissions readOnlyMode = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
    if (c.ReadOnlyFile) ASSERT_TRUE(QFile::setPermissions(readOnly, readOnlyMode));

    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(QDir(project).filePath(script));
    ASSERT_TRUE(module);
    try {
        c.Edit(module.get());
        EXPECT_TRUE(!c.Refused || c.ReadOnlyFile) << "not refused";
    } catch (const Exception& e) {
        ASSERT_TRUE(c.Refused) << "refused: " << e.Message().toStdString();
        EXPECT_TRUE(e.Message().startsWith(QLatin1String("Not changed: ")) && e.Message().contains(QLatin1String(c.Refused))) << e.Message().toStdString();
        EXPECT_FALSE(module->Modified());
    }
    EXPECT_EQ(Asked.size(), c.Questions) << Asked.join(QLatin1Char('\n')).toStdString();
    // Each question names them.
    for (const char* value : c.Named)
        EXPECT_TRUE(!Asked.isEmpty() && std::all_of(Asked.begin(), Asked.end(), [&](const QString& Text) { return Text.contains(QLatin1String(value)); }))
            << value << " not named: " << Asked.join(QLatin1Char('\n')).toStdString();
    bool saved = true;
    try {
        module->SaveToFile(QDir(project).filePath(script));
    } catch (const Exception& e) {
        // Refused at the save, naming the file, before anything is written; the edit is kept.
        ASSERT_TRUE(c.ReadOnlyFile && c.Refused) << "not saved: " << e.Message().toStdString();
        EXPECT_TRUE(e.Message().contains(QLatin1String(c.Refused))) << e.Message().toStdString();
        saved = false;
    }
    EXPECT_EQ(module->Modified(), !saved);
    // The values of the #defines as the Identifiers page shows them, after the save.
    std::map<QString, QString> literals;
    for (int i = 0; i < module->Symbols()->Count(); ++i)
        if (const TResourceSymbol* symbol = module->Symbols()->Items(i); symbol->SourceFile()) literals[symbol->Symbol()] = symbol->LiteralValue();
    module.reset();
    if (c.ReadOnlyFile) EXPECT_EQ(QFileInfo(readOnly).permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), readOnlyMode);

    // Every file is the intended one, byte for byte (a save leaves no backup inside the project's folders
    // but its own ".backup" files, which are left out).
    QMap<QString, QByteArray> files = FolderContents(project);
    for (auto it = files.begin(); it != files.end();) it = it.key().endsWith(QLatin1String(".backup")) ? files.erase(it) : std::next(it);
    const QMap<QString, QByteArray> wanted = FolderContents(intended);
    EXPECT_EQ(files.keys(), wanted.keys());
    for (const auto& [name, bytes] : wanted.asKeyValueRange())
        EXPECT_EQ(files.value(name).toStdString(), bytes.toStdString()) << name.toStdString();

    // The compilers make of it what they make of the intended project, in every build.
    for (const TResourceCompiler compiler : ResourceCompilers)
        for (const QStringList& build : c.Builds)
            if (c.LlvmRcReads || compiler != TResourceCompiler::LlvmRc)
            EXPECT_EQ(Compiled(compiler, project, script, build), Compiled(compiler, intended, script, build))
                << ResourceCompilerName(compiler) << " " << build.join(QLatin1Char(' ')).toStdString();

    // The #define bumped by hand still reaches the resource.
    if (c.Bump.File) {
        ASSERT_TRUE(ApplyChange(project, c.Bump)) << c.Bump.From.toStdString();
        for (const TResourceCompiler compiler : ResourceCompilers) {
            if (!c.LlvmRcReads && compiler == TResourceCompiler::LlvmRc) continue;
            const auto records = Compiled(compiler, project, script, {});
            if (records.empty()) continue;
            for (const QByteArray& bumped : c.Bumped.All) {
                bool found = false;
                for (const auto& [key, data] : records) found = found || data.contains(bumped);
                EXPECT_TRUE(found) << ResourceCompilerName(compiler) << ": the bump did not reach the resource: " << bumped.toHex().toStdString();
            }
        }
    }

    // The program reads it back, unmarked.
    std::unique_ptr<TCustomResourceModule> reopened = TCustomResourceModule::LoadFromFile(QDir(project).filePath(script));
    ASSERT_TRUE(reopened);
    EXPECT_FALSE(reopened->Modified());
    // Those are what the saved files hold (before the bump by hand, which changed one of them).
    for (int i = 0; i < reopened->Symbols()->Count(); ++i) {
        const TResourceSymbol* symbol = reopened->Symbols()->Items(i);
        const QByteArray literal = symbol->LiteralValue().toLatin1();
        const auto shown = literals.find(symbol->Symbol());
        if (shown == literals.end() || (c.Bump.File && (c.Bump.To.contains(literal) || literal.contains(c.Bump.To)))) continue;
        EXPECT_EQ(shown->second.toStdString(), symbol->LiteralValue().toStdString()) << symbol->Symbol().toStdString();
    }
    for (TCustomResourceItem* item : *reopened->Items()) EXPECT_FALSE(item->Modified()) << item->FriendlyName().toStdString();
}

// The wizard's layout: the VERSIONINFO that only a build compiles (res\app.rc2, under #ifndef
// APSTUDIO_INVOKED) is named by the symbol its statement gives it, as the reading's resources are, and
// opens unmarked.
TEST(BuildOnlyResources, NamedByTheirSymbols)
{
    InitializeScriptUnits();
    QTemporaryDir dir;
    CopyFolder(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/wizard-rc2-version"), dir.path());
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(dir.filePath(QStringLiteral("app.rc")));
    ASSERT_TRUE(module);
    auto* version = ItemOf<TVersionResourceItem>(module.get());
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version->LocalID()->ID().toStdString(), "VS_VERSION_INFO");
    EXPECT_EQ(version->FileVersion(), uint64_t(2) << 48 | uint64_t(4) << 32 | uint64_t(117) << 16);
    EXPECT_FALSE(module->Modified());
    EXPECT_FALSE(version->Modified());
    // Saved unedited, every file stays as it was.
    module->SaveToFile(dir.filePath(QStringLiteral("app.rc")));
    QMap<QString, QByteArray> files = FolderContents(dir.path());
    for (auto it = files.begin(); it != files.end();) it = it.key().endsWith(QLatin1String(".backup")) ? files.erase(it) : std::next(it);
    EXPECT_EQ(files, FolderContents(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/wizard-rc2-version")));
    module.reset();
    FinalizeScriptUnits();
}

// A #define of a name the program shows taken away from the header by another program while an edit of
// another #define waits: Overwrite cannot give the program's lines their places; the save says so, names
// the file and writes nothing, the edit kept.
TEST(HeaderChangedOutside, DefinitionTakenAwayRefusesTheSave)
{
    InitializeScriptUnits();
    const TItemEditCheck previousCheck = SetItemEditCheck(RCItemEditCheck());
    QTemporaryDir dir;
    CopyFolder(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/header-version-macros"), dir.path());
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(dir.filePath(QStringLiteral("app.rc")));
    ASSERT_TRUE(module);
    FileVersion(1, 2, 3, 5)(module.get());
    ChangedOutside("version.h", "#define APP_DESC_STR \"Demo application\"\n", "")(module.get());
    const QMap<QString, QByteArray> before = FolderContents(dir.path());
    try {
        SavedOverwriting()(module.get());
        ADD_FAILURE() << "saved";
    } catch (const Exception& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("\"version.h\""))) << e.Message().toStdString();
    }
    EXPECT_EQ(FolderContents(dir.path()), before);
    EXPECT_TRUE(module->Modified());
    module.reset();
    SetItemEditCheck(previousCheck);
    FinalizeScriptUnits();
}

INSTANTIATE_TEST_SUITE_P(Forms, ProjectDefinitions, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TCase>& Info) { return std::string(Info.param.Name); });

} // namespace project_definitions_interop_test
