// A project's files changed by another program (a text editor, a checkout) after the window read them: Save
// asks before it replaces any of them, names the file, and does what the answer says: Cancel writes
// nothing, Overwrite writes what the window holds (the other program's bytes kept in the backup), Keep
// theirs reads the project again as it now is. A file only touched (same bytes, a new time) asks nothing.
#include "MainWindowTesting.h"

#include "editors/koAtelierStrings.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemString.h"
#include "platform/UpdateGuard.h"
#include "model/koResourcesModule.h"
#include "platform/MappedFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace changed_elsewhere_window_test {
namespace {

const QByteArray Header = "#define IDS_HELLO 101\r\n#define IDS_BYE 102\r\n";
const QByteArray Script = "#include \"resource.h\"\r\n"
                          "STRINGTABLE\r\nBEGIN\r\n    IDS_HELLO \"Hello\"\r\n    IDS_BYE \"Bye\"\r\nEND\r\n";

QByteArray Read(const QString& File)
{
    QFile f(File);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void Write(const QString& File, const QByteArray& Bytes)
{
    QFile f(File);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(Bytes);
}

TStringListResourceItem* Table(TFormMain& Form)
{
    TCustomResourceModule* module = Form.FrameAtelier()->ResourceModule();
    for (TCustomResourceItem* item : *module->Items())
        if (auto* table = qobject_cast<TStringListResourceItem*>(item)) return table;
    return nullptr;
}

TEST(ChangedElsewhereWindow, SaveAsksBeforeReplacingAFileAnotherProgramChanged)
{
    TMainWindowUnits units;
    InitializeResourceKinds();
    InitializeResourceKindWriters();
    // String tables are read into the one list the strings editor shows.
    koAtelierStrings_Initialize();
    TFinally finalize([] {
        koAtelierStrings_Finalize();
        FinalizeResourceKindWriters();
        FinalizeResourceKinds();
    });
    using A = IMainFormPrompts;
    const QByteArray theirScript = QByteArray(Script).replace("\"Bye\"", "\"Goodbye\"");
    const QByteArray theirHeader = Header + "#define IDS_NEW 103\r\n";
    const struct {
        const char* Name;
        bool ChangeHeader;           // else the script is changed elsewhere
        bool TouchOnly;              // the same bytes written again: nothing to ask
        A::TAnswer Answer;
        QByteArray ScriptAfter, HeaderAfter;
        bool SavedOrAsked;           // what SaveFile gives
    } cases[] = {
        {"script, cancel", false, false, A::paCancel, theirScript, Header, false},
        {"script, overwrite", false, false, A::paYes, QByteArray(Script).replace("\"Hello\"", "\"Hello there\""), Header, true},
        {"script, keep theirs", false, false, A::paNo, theirScript, Header, false},
        {"script touched", false, true, A::paCancel, QByteArray(Script).replace("\"Hello\"", "\"Hello there\""), Header, true},
        {"header, cancel", true, false, A::paCancel, Script, theirHeader, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QTemporaryDir dir;
        const QString script = dir.filePath("app.rc"), header = dir.filePath("resource.h");
        Write(script, Script);
        Write(header, Header);
        TScriptedPrompts* prompts = nullptr;
        std::unique_ptr<TFormMain> form = ShowMainWindow(prompts);
        prompts->WarningAnswer = true;
        form->LoadFile(script);
        Settle();
        TStringListResourceItem* table = Table(*form);
        ASSERT_TRUE(table) << prompts->Errors.join('\n').toStdString() << prompts->Told.join('\n').toStdString();
        table->Strings()->FindID(101)->SetValue(QStringLiteral("Hello there"));
        // Another program writes now; one second on, so that its time differs as a real edit's does.
        QTest::qWait(1100);
        const QString other = c.ChangeHeader ? header : script;
        Write(other, c.TouchOnly ? Read(other) : c.ChangeHeader ? theirHeader : theirScript);
        // A symbol edit makes the header part of the save as well.
        if (c.ChangeHeader) form->FrameAtelier()->ResourceModule()->Symbols()->Find("IDS_BYE")->SetValue(104);
        prompts->ChangedElsewhereAnswer = c.Answer;
        prompts->Asked.clear();
        const bool saved = form->SaveFile(false);
        EXPECT_EQ(saved, c.SavedOrAsked);
        const QString asked = prompts->Asked.join('\n');
        if (c.TouchOnly) {
            EXPECT_FALSE(asked.contains("changed by another program")) << asked.toStdString();
        } else {
            EXPECT_TRUE(asked.contains(QDir::toNativeSeparators(QFileInfo(other).absoluteFilePath()) + "\" was changed by another program"))
                << asked.toStdString();
        }
        Settle();
        EXPECT_EQ(Read(script).toStdString(), c.ScriptAfter.toStdString());
        EXPECT_EQ(Read(header).toStdString(), c.HeaderAfter.toStdString());
        if (c.Answer == A::paYes && !c.TouchOnly) {
            // The other program's bytes are not lost: the backup holds them.
            bool kept = false;
            for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
                kept = kept || (name != "app.rc" && Read(dir.filePath(name)) == theirScript);
            EXPECT_TRUE(kept) << QDir(dir.path()).entryList(QDir::Files).join(' ').toStdString();
        }
        if (c.Answer == A::paYes && !c.TouchOnly) {
            // Once more: another change from outside, overwritten again, is what the backup then keeps.
            const QByteArray again = QByteArray(theirScript).replace("Goodbye", "See you");
            QTest::qWait(1100);
            Write(script, again);
            table->Strings()->FindID(101)->SetValue(QStringLiteral("Hi"));
            prompts->Asked.clear();
            EXPECT_TRUE(form->SaveFile(false));
            EXPECT_TRUE(prompts->Asked.join('\n').contains("changed by another program")) << prompts->Asked.join('\n').toStdString();
            bool keptAgain = false;
            for (const QString& name : QDir(dir.path()).entryList(QDir::Files))
                keptAgain = keptAgain || (name != "app.rc" && Read(dir.filePath(name)) == again);
            EXPECT_TRUE(keptAgain) << QDir(dir.path()).entryList(QDir::Files).join(' ').toStdString();
        }
        if (c.Answer == A::paNo) {
            // Read again: theirs is shown, nothing is marked.
            TStringListResourceItem* again = Table(*form);
            ASSERT_TRUE(again);
            EXPECT_EQ(again->Strings()->FindID(102)->Value(), "Goodbye");
            EXPECT_FALSE(form->FrameAtelier()->ResourceModule()->Modified());
        } else if (!saved) {
            // Nothing was written and nothing forgotten: the edit is still there to be saved.
            EXPECT_TRUE(form->FrameAtelier()->ResourceModule()->Modified() || table->Modified());
        }
        CloseMainWindow(form, prompts);
    }
}

// One resource record of a RES file: RCDATA under an ordinal name.
QByteArray RcDataRecord(uint16_t Name, const QByteArray& Data)
{
    QByteArray r;
    const auto dword = [&r](uint32_t v) { r.append(reinterpret_cast<const char*>(&v), 4); };
    dword(uint32_t(Data.size()));
    dword(32);
    dword(0x000AFFFFu); // type: ordinal RT_RCDATA
    dword(0xFFFFu | (uint32_t(Name) << 16));
    dword(0);           // DataVersion
    dword(0x04091030u); // MemoryFlags, LanguageId
    dword(0);
    dword(0);
    r += Data;
    while (r.size() % 4) r.append('\0');
    return r;
}

// A module file, big enough to be kept as a copy of the file rather than read, or small, changed by another
// program while the window holds it: the resource the window shows keeps the bytes it read, and Save asks
// before it replaces the file; Cancel leaves the other program's file as it is.
TEST(ChangedElsewhereWindow, ModulesReadWholeOrKeptAsACopyAsk)
{
    TMainWindowUnits units;
    InitializeResourceKinds();
    InitializeResourceKindWriters();
    TFinally finalize([] {
        FinalizeResourceKindWriters();
        FinalizeResourceKinds();
    });
    const QByteArray empty = QByteArray::fromHex("0000000020000000ffff0000ffff0000") + QByteArray(16, '\0');
    for (const qsizetype size : {qsizetype(4096), qsizetype(MappedFileMinSize) + 4096}) {
        SCOPED_TRACE(size);
        QByteArray data(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i) data[i] = char(i % 251);
        QTemporaryDir dir;
        const QString file = dir.filePath("app.res");
        const QByteArray ours = empty + RcDataRecord(1, data) + RcDataRecord(2, "small");
        Write(file, ours);
        TScriptedPrompts* prompts = nullptr;
        std::unique_ptr<TFormMain> form = ShowMainWindow(prompts);
        form->LoadFile(file);
        Settle();
        TCustomResourceModule* module = form->FrameAtelier()->ResourceModule();
        ASSERT_TRUE(module) << prompts->Errors.join('\n').toStdString();
        TCustomResourceItem* big = module->Find(TResourceIdent::FromOrdinal(10), TResourceIdent::FromOrdinal(1));
        TCustomResourceItem* small = module->Find(TResourceIdent::FromOrdinal(10), TResourceIdent::FromOrdinal(2));
        ASSERT_TRUE(big && small);

        QTest::qWait(1100);
        const QByteArray theirs = empty + RcDataRecord(1, QByteArray(size, 'x')) + RcDataRecord(2, "their");
        Write(file, theirs);
        EXPECT_TRUE(big->DataBytes() == data) << "the bytes read stay what the window shows";
        small->SetLanguage(0x0407);
        prompts->ChangedElsewhereAnswer = IMainFormPrompts::paCancel;
        prompts->Asked.clear();
        EXPECT_FALSE(form->SaveFile(false));
        const QString asked = prompts->Asked.join('\n');
        EXPECT_TRUE(asked.contains("changed by another program")) << asked.toStdString();
        Settle();
        EXPECT_TRUE(Read(file) == theirs);
        EXPECT_TRUE(module->Modified() || small->Modified()) << "the edit is still there to be saved";
        CloseMainWindow(form, prompts);
    }
}

} // namespace
} // namespace changed_elsewhere_window_test
