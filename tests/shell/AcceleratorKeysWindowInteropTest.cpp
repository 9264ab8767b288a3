// A key pressed in an accelerator entry's Shortcut field of the Properties pane, in the real main window:
// the keypad's keys, the keys named by the characters they type and those with shifted characters become
// the key the compiled table holds. Saved with Ctrl+S, both resource compilers read the entry back with
// that key, and only its line of the script changes.
#include "DialogEditorWindowTesting.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"
#include "kinds/koResourceItemAccelerator.h"
#include "platform/UpdateGuard.h"
#include "views/koResourceViewAccelerator.h"

#include <gtest/gtest.h>

namespace accelerator_keys_window_test {

namespace {

const char* const Script = "#include <windows.h>\r\n"
                           "LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US\r\n"
                           "1 ACCELERATORS\r\n"
                           "BEGIN\r\n"
                           "    \"O\", 100, VIRTKEY, CONTROL\r\n"
                           "    \"S\", 101, VIRTKEY, CONTROL\r\n"
                           "END\r\n";

// Flags of a compiled entry.
constexpr uint16_t fVirtKey = 0x01, fShift = 0x04, fControl = 0x08, fAlt = 0x10, fLast = 0x80;

// Little-endian 16-bit read: bytes 6B 00 give 0x006B. At + 1 must lie inside Data.
uint16_t U16(const QByteArray& Data, qsizetype At)
{
    // The uchar casts keep bytes of 0x80 and above from sign-extending into the high bits.
    return uint16_t(uchar(Data[At]) | uchar(Data[At + 1]) << 8);
}

class AcceleratorKeysWindow : public DialogEditorWindowFixture {};

TEST_F(AcceleratorKeysWindow, AKeyPressedInTheShortcutFieldIsSavedAsThatKeyInterop)
{
    // Both resource compilers read the saved script back, so the test needs both.
    const QString windres = FindPeerTool(QString::fromLatin1(ResourceCompilerName(TResourceCompiler::Windres)));
    const QString llvmRc = FindPeerTool(QString::fromLatin1(ResourceCompilerName(TResourceCompiler::LlvmRc)));
    if (windres.isEmpty() || llvmRc.isEmpty()) GTEST_SKIP() << "windres or llvm-rc is not installed";
    koResourceViewAccelerator_Initialize();
    // Finalize runs however the test leaves, assertions that return early included.
    TFinally finalize([] { koResourceViewAccelerator_Finalize(); });
    // A key as pressed, the text the field must show for it, and the key code and flags the
    // compiled table must hold.
    const struct {
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        const char* Shown;
        uint16_t Code;
        uint16_t Flags;
    } cases[] = {
        {Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier, "Ctrl+Num 5", 0x65, fVirtKey | fControl},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, "Ctrl+Num +", 0x6B, fVirtKey | fControl},
        {Qt::Key_Minus, Qt::ControlModifier | Qt::KeypadModifier, "Ctrl+Num -", 0x6D, fVirtKey | fControl},
        {Qt::Key_Asterisk, Qt::AltModifier | Qt::KeypadModifier, "Alt+Num *", 0x6A, fVirtKey | fAlt},
        {Qt::Key_Minus, Qt::ControlModifier, "Ctrl+-", 0xBD, fVirtKey | fControl},
        // Shift with the key that carries "=" and "+" types "+": the key is still that one.
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, "Shift+Ctrl+=", 0xBB, fVirtKey | fShift | fControl},
        {Qt::Key_Semicolon, Qt::AltModifier, "Alt+;", 0xBA, fVirtKey | fAlt},
        {Qt::Key_BracketRight, Qt::ControlModifier, "Ctrl+]", 0xDD, fVirtKey | fControl},
        {Qt::Key_Enter, Qt::ControlModifier | Qt::KeypadModifier, "Ctrl+Enter", 0x0D, fVirtKey | fControl},
    };
    const QString file = Dir.filePath(QStringLiteral("keys.rc"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown);
        // Rewritten for each case, so that every case starts from the same two entries.
        Write(QStringLiteral("keys.rc"), Script);
        Form->LoadFile(file);
        Settle();
        TAcceleratorResourceItem* table = nullptr;
        for (TCustomResourceItem* item : *Form->FrameAtelier()->ResourceModule()->Items())
            if (auto* found = qobject_cast<TAcceleratorResourceItem*>(item)) table = found;
        ASSERT_NE(table, nullptr);
        // Entry 1 is the second one, "S" with command 101.
        ShowCollectionEntry(table, QStringLiteral("Accelerators"), 1);
        ASSERT_FALSE(HasFatalFailure());
        ClickRow(QStringLiteral("Shortcut"));
        ASSERT_FALSE(HasFatalFailure());
        Key(c.Key, c.Modifiers);
        EXPECT_EQ(Pane()->Editor()->text(), QString::fromLatin1(c.Shown)) << "the field shows the key pressed";
        // Any warning the save raises is answered yes, so the save goes on.
        Prompts->WarningAnswer = true;
        Key(Qt::Key_S, Qt::ControlModifier);
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_FALSE(Form->Dirty());

        // Only the entry's line changed.
        const QList<QByteArray> before = QByteArray(Script).split('\n'), after = ReadAll(file).split('\n');
        // The save must neither add nor drop lines.
        ASSERT_EQ(after.size(), before.size()) << ReadAll(file).toStdString();
        for (qsizetype i = 0; i < before.size(); ++i)
            if (i != 5) EXPECT_EQ(after[i], before[i]) << i;
        EXPECT_NE(after[5], before[5]);
        for (TResourceCompiler compiler : ResourceCompilers) {
            SCOPED_TRACE(ResourceCompilerName(compiler));
            const QString res = Dir.filePath(QStringLiteral("back.res"));
            // Removed first, so that a run writing nothing cannot leave an older file to be read.
            QFile::remove(res);
            const TPeerToolResult run = RunPeerTool(compiler == TResourceCompiler::Windres ? windres : llvmRc,
                                                    ResourceCompilerArguments(compiler, file, res), 60000, Dir.path());
            ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
            QList<std::array<int, 3>> saved; // flags, key, command
            // Type 9 is the accelerator table; each entry is 8 bytes: flags, key, command and a
            // padding word left unread.
            for (const TResRecord& r : ReadResRecords(ReadAll(res)))
                if (r.Type == QLatin1String("#9"))
                    for (qsizetype at = 0; at + 8 <= r.Data.size(); at += 8)
                        saved.append({U16(r.Data, at), U16(r.Data, at + 2), U16(r.Data, at + 4)});
            // The first entry is unchanged; the second carries the case's key and flags plus
            // fLast, the last entry's flag. Example: Ctrl+Num 5 gives 0x01 | 0x08 | 0x80 = 0x89
            // with key 0x65.
            const QList<std::array<int, 3>> expected{{fVirtKey | fControl, 'O', 100}, {c.Flags | fLast, c.Code, 101}};
            EXPECT_EQ(saved, expected);
        }
    }
}

} // namespace

} // namespace accelerator_keys_window_test
