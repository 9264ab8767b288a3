// A new string, menu entry, accelerator and control made in the real main window as a person makes them,
// in the RC projects people have (an IDE wizard's, strings whose texts are macros of an .rc2, a string
// table in an included fragment, other encodings, tabs between the columns), then Ctrl+S: `diff` of every
// file of the project shows only the new lines (and the header's new names), each laid out as the lines
// beside it (its field in their column, tabs where they use tabs), and windres and llvm-rc build the
// saved script.
#include "ScriptGesturesTesting.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"

#include "editors/koAtelierMenu.h"
#include "editors/koAtelierStrings.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemString.h"

#include <QDir>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include "TestPaths.h"

// Its own names: the test files of a folder compile together.
namespace new_lines_aligned_window_interop_test {

namespace {

using TFiles = std::map<QString, QByteArray>;

enum class TElement { String, MenuEntry, Accelerator, Control };

const char* ElementName(TElement Element)
{
    switch (Element) {
    case TElement::String: return "string";
    case TElement::MenuEntry: return "menu entry";
    case TElement::Accelerator: return "accelerator";
    case TElement::Control: return "control";
    }
    return "";
}

// A line of the element's kind: its indentation (1), what comes before the aligned field (2), the blanks
// before the field (3) and the field (4). An accelerator's options are a second aligned field: AlignedOptions.
QRegularExpression LineForm(TElement Element)
{
    switch (Element) {
    case TElement::String: return QRegularExpression(QStringLiteral("^([ \\t]*)(\\w+)([ \\t]+)(\\S.*)$"));
    case TElement::MenuEntry: return QRegularExpression(QStringLiteral("^([ \\t]*)(MENUITEM\\s+\"(?:[^\"]|\"\")*\",)([ \\t]*)(\\S.*)$"));
    case TElement::Accelerator: return QRegularExpression(QStringLiteral("^([ \\t]*)((?:\"[^\"]+\"|\\w+),)([ \\t]*)(\\S.*)$"));
    case TElement::Control: return QRegularExpression(QStringLiteral("^([ \\t]*)([A-Z]+)([ \\t]+)(\\S.*)$"));
    }
    return {};
}
const QRegularExpression AcceleratorOptions(QStringLiteral("^([ \\t]*(?:\"[^\"]+\"|\\w+),[ \\t]*\\w+,)([ \\t]*)(\\S.*)$"));

// The column where a line shows character At, with tab stops every TabWidth columns.
int ShownColumn(const QString& Line, qsizetype At, int TabWidth)
{
    int column = 0;
    for (qsizetype i = 0; i < At && i < Line.size(); ++i) column = Line[i] == QLatin1Char('\t') ? (column / TabWidth + 1) * TabWidth : column + 1;
    return column;
}

// A file's text as a person's editor shows it: UTF-16 after its mark, UTF-8 where its bytes are, else
// one character a byte.
QString Decoded(const QByteArray& Bytes)
{
    if (Bytes.startsWith("\xFF\xFE"))
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(Bytes.constData() + 2), (Bytes.size() - 2) / 2);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(Bytes);
    return utf8.hasError() ? QString::fromLatin1(Bytes) : text;
}

// What `diff` says changed from Read to Saved (both as text, CR LF as LF): the lines added, by their index
// in Saved's lines, and the lines taken out.
struct TChanges {
    std::map<int, QString> Added;
    QStringList Removed;
};
TChanges DiffOf(const QString& Folder, const QByteArray& Read, const QByteArray& Saved)
{
    const QString before = QDir(Folder).filePath(QStringLiteral("diff-read")), after = QDir(Folder).filePath(QStringLiteral("diff-saved"));
    const auto plain = [](const QByteArray& Bytes) { return Decoded(Bytes).remove(QLatin1Char('\r')).toUtf8(); };
    WriteAll(before, plain(Read));
    WriteAll(after, plain(Saved));
    const TPeerToolResult run = RunPeerTool(QStringLiteral("diff"), {before, after});
    QFile::remove(before);
    QFile::remove(after);
    EXPECT_TRUE(run.Finished && run.ExitCode <= 1) << run.Describe().toStdString();
    TChanges changes;
    static const QRegularExpression hunk(QStringLiteral("^\\d+(?:,\\d+)?[acd](\\d+)(?:,\\d+)?$"));
    int next = 0;
    for (const QString& line : QString::fromUtf8(run.Out).split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = hunk.match(line);
        if (m.hasMatch()) next = m.captured(1).toInt() - 1;
        else if (line.startsWith(QLatin1String("> "))) changes.Added[next++] = line.mid(2);
        else if (line.startsWith(QLatin1String("< "))) changes.Removed << line.mid(2);
    }
    return changes;
}

// What windres or llvm-rc makes of Script in Folder (the errors in Errors): the tools read `res\\app.rc2`
// and `res\app.ico` as names of one file on this system, so they compile a copy that gives every file of
// a subfolder both names; llvm-rc reads no TOOLBAR statement and compiles the rest of the script.
std::map<QString, QByteArray> Built(TResourceCompiler Compiler, const QString& Folder, const QString& Script, QString& Errors)
{
    std::map<QString, QByteArray> records;
    QString tool = FindPeerTool(QString::fromLatin1(ResourceCompilerName(Compiler)));
    if (tool.isEmpty() && Compiler == TResourceCompiler::LlvmRc) tool = FindPeerTool(QStringLiteral("llvm-rc-14"));
    if (tool.isEmpty()) return records;
    const QString view = Folder + QStringLiteral("-peers");
    QDir(view).removeRecursively();
    for (const auto& [name, data] : FilesBelow(Folder)) {
        QStringList names{name};
        if (name.contains(QLatin1Char('/')))
            names << QString(name).replace(QLatin1Char('/'), QLatin1Char('\\')) << QString(name).replace(QLatin1Char('/'), QStringLiteral("\\\\"));
        const QByteArray text = Compiler == TResourceCompiler::LlvmRc && name == Script ? WithoutToolbarStatements(QString::fromLatin1(data)).toLatin1() : data;
        for (const QString& spelled : names) {
            QDir().mkpath(QFileInfo(QDir(view).filePath(spelled)).absolutePath());
            WriteAll(QDir(view).filePath(spelled), text);
        }
    }
    const QString res = QDir(view).filePath(QStringLiteral("out.res"));
    const TPeerToolResult run = RunPeerTool(tool, ResourceCompilerArguments(Compiler, QDir(view).filePath(Script), res), 60000,
                                            QFileInfo(QDir(view).filePath(Script)).absolutePath());
    Errors = run.Ok() ? QString() : run.Describe();
    for (const TResRecord& record : ReadResRecords(ReadAll(res))) records[record.Key()] = record.Data;
    QDir(view).removeRecursively();
    return records;
}

// The texts of the compiled string tables.
QStringList StringTexts(const std::map<QString, QByteArray>& Records)
{
    QStringList texts;
    for (const auto& [key, data] : Records) {
        if (!key.startsWith(QLatin1String("#6/"))) continue;
        for (qsizetype at = 0; at + 2 <= data.size();) {
            const int length = uint8_t(data[at]) | uint8_t(data[at + 1]) << 8;
            at += 2;
            QString text;
            for (int c = 0; c < length && at + 2 <= data.size(); ++c, at += 2) text += QChar(uint8_t(data[at]) | uint8_t(data[at + 1]) << 8);
            if (length) texts << text;
        }
    }
    return texts;
}

const char* const ScriptsAsRead = ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/";
const char* const SaveAs = ATELIER_TESTS_DIR "/fixtures/rc/save-as/";
const char* const NewLines = ATELIER_TESTS_DIR "/fixtures/rc/new-lines/";

class NewLinesAlignedWindow : public ScriptGesturesFixture {
protected:
    void SetUp() override
    {
        ScriptGesturesFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierStrings_Initialize();
        koAtelierMenu_Initialize();
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koAtelierMenu_Finalize();
        koAtelierStrings_Finalize();
        ScriptGesturesFixture::TearDown();
    }
    template <class T>
    T* First() const
    {
        for (TCustomResourceItem* item : *Module()->Items())
            if (auto* t = qobject_cast<T*>(item); t && !item->Parent()) return t;
        return nullptr;
    }
    // A copy of the project in a folder of the test's own, its script opened in the window.
    QString OpenCopy(const QString& Fixture, const QString& Script, const QString& Name)
    {
        const QString project = Dir.filePath(Name);
        for (const auto& [name, data] : FilesBelow(Fixture)) {
            if (name == QLatin1String("README.md")) continue;
            EXPECT_TRUE(QDir().mkpath(QFileInfo(QDir(project).filePath(name)).absolutePath()));
            EXPECT_TRUE(WriteAll(QDir(project).filePath(name), data));
        }
        Form->LoadFile(QDir(project).filePath(Script));
        Settle();
        EXPECT_NE(Module(), nullptr);
        Form->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Settle();
        return project;
    }

    // Ins in the strings editor on its first row, the text typed, then the name over the new ID.
    void AddString(const QString& Text, const QString& Name)
    {
        auto* frame = OpenEditor<TFrameAtelierStrings>(First<TStringListResourceItem>());
        ASSERT_NE(frame, nullptr);
        TStringsListView* list = frame->ListViewStrings;
        ASSERT_GT(list->model()->rowCount(), 0);
        Click(list->viewport(), list->visualRect(list->model()->index(0, 1)).center());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        Settle();
        QTest::keyClicks(QApplication::focusWidget(), Text);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Settle();
        const int row = list->Selected();
        ASSERT_GE(row, 0);
        ASSERT_EQ(frame->Items()[size_t(row)]->Value(), Text);
        Click(list->viewport(), list->visualRect(list->model()->index(row, 0)).center());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
        Settle();
        TypeOverAndEnter(Name);
        ASSERT_EQ(frame->Items()[size_t(row)]->DisplayName(), Name);
    }
    // Insert in the menu editor on the first entry of the first pop-up; the name typed in the pane.
    void AddMenuEntry(const QString& Name)
    {
        auto* frame = OpenEditor<TFrameAtelierMenu>(First<TMenuResourceItem>());
        ASSERT_NE(frame, nullptr);
        TMenuResourceItemView* view = frame->GetView();
        QRect r;
        QWidget* control = view->ActionMainMenuBar->ControlOf(ClientAtPath(view->ActionManager()->Items(), QStringLiteral("0")), &r);
        ASSERT_NE(control, nullptr);
        Click(control, r.center());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        Settle();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Insert);
        Settle();
        auto* entry = qobject_cast<TResourceMenuItem*>(Pane()->Instance());
        ASSERT_NE(entry, nullptr) << "Insert made no entry";
        TypeInPane(QStringLiteral("ID"), Name);
        ASSERT_EQ(entry->ID()->Identifier(), Name);
    }
    // Add in the table's Accelerators list opened from the pane; the key and the command typed in the pane.
    void AddAccelerator(const QString& Key, const QString& Name)
    {
        auto* table = First<TAcceleratorResourceItem>();
        ASSERT_NE(table, nullptr);
        TRunTimeCollectionEditor* list = nullptr;
        OpenEntries(table, QStringLiteral("Accelerators"), list);
        ASSERT_FALSE(HasFatalFailure());
        const int count = table->Accelerators()->Count();
        QWidget* add = list->ToolbarButtons->widgetForAction(list->ActionAddItem);
        ASSERT_NE(add, nullptr);
        QTest::mouseClick(add, Qt::LeftButton);
        Settle();
        ASSERT_EQ(table->Accelerators()->Count(), count + 1);
        Form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
        Settle();
        TypeInPane(QStringLiteral("Shortcut"), Key);
        TypeInPane(QStringLiteral("Command"), Name);
        list->close();
        Settle();
        ASSERT_EQ(table->Accelerators()->Items(count)->Command()->Identifier(), Name);
    }
    // The palette's check box, a click on the dialog's middle, the name typed in the pane.
    void AddControl(const QString& Name)
    {
        auto* dialog = First<TDialogResourceItem>();
        Edit(dialog);
        ASSERT_FALSE(HasFatalFailure());
        const int count = dialog->Items()->Count();
        DrawPaletteControlAt(dialog->Width() / 2, dialog->Height() / 2, 4);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(dialog->Items()->Count(), count + 1);
        TypeInPane(QStringLiteral("ID"), Name);
        ASSERT_EQ(dialog->Items()->Items(count)->ID()->Identifier(), Name);
    }
    void Add(TElement Element)
    {
        switch (Element) {
        case TElement::String: return AddString(QStringLiteral("Hello new"), QStringLiteral("IDS_HELLO"));
        case TElement::MenuEntry: return AddMenuEntry(QStringLiteral("IDM_HELLO"));
        case TElement::Accelerator: return AddAccelerator(QStringLiteral("Ctrl+N"), QStringLiteral("IDM_HELLO"));
        case TElement::Control: return AddControl(QStringLiteral("IDC_HELLO"));
        }
    }
};

// The new line Added (line Index of Saved's lines) is laid out as its nearest line of the same kind and
// indentation: the aligned field in that line's column (tab stops every TabWidth), its blanks tabs where
// that line's are.
void ExpectAlignedLikeNeighbour(TElement Element, const QStringList& Saved, int Index, int TabWidth)
{
    const QRegularExpression form = LineForm(Element);
    const QRegularExpressionMatch added = form.match(Saved.value(Index));
    ASSERT_TRUE(added.hasMatch()) << "not a line of a " << ElementName(Element) << ": " << Saved.value(Index).toStdString();
    QRegularExpressionMatch neighbour;
    for (int distance = 1; distance < Saved.size() && !neighbour.hasMatch(); ++distance)
        for (const int at : {Index - distance, Index + distance}) {
            const QRegularExpressionMatch m = form.match(Saved.value(at));
            if (!neighbour.hasMatch() && m.hasMatch() && m.captured(1) == added.captured(1) && !m.captured(0).contains(QLatin1String("BEGIN")))
                neighbour = m;
        }
    ASSERT_TRUE(neighbour.hasMatch()) << "no line beside it is indented as " << Saved.value(Index).toStdString();
    const std::string shown = "\n  new: " + added.captured(0).toStdString() + "\n  old: " + neighbour.captured(0).toStdString();
    EXPECT_EQ(ShownColumn(added.captured(0), added.capturedStart(4), TabWidth), ShownColumn(neighbour.captured(0), neighbour.capturedStart(4), TabWidth))
        << shown;
    EXPECT_EQ(added.captured(3).contains(QLatin1Char('\t')), neighbour.captured(3).contains(QLatin1Char('\t'))) << shown;
    if (Element != TElement::Accelerator) return;
    const QRegularExpressionMatch options = AcceleratorOptions.match(added.captured(0)), theirs = AcceleratorOptions.match(neighbour.captured(0));
    ASSERT_TRUE(options.hasMatch() && theirs.hasMatch()) << shown;
    EXPECT_EQ(ShownColumn(options.captured(0), options.capturedStart(3), TabWidth), ShownColumn(theirs.captured(0), theirs.capturedStart(3), TabWidth))
        << shown;
    EXPECT_EQ(options.captured(2).contains(QLatin1Char('\t')), theirs.captured(2).contains(QLatin1Char('\t'))) << shown;
}

} // namespace

// Every project form x every kind of element it has: the element made, Ctrl+S, each file compared with
// what was read by `diff`. The script's files gain the element's one line, aligned as its neighbours; the
// header gains the new name's #define and moves the designer's counters; nothing else changes. Both
// compilers build the saved project (only this program reads UTF-16), the new string among the texts.
TEST_F(NewLinesAlignedWindow, ANewElementsLineTakesItsNeighboursColumnsInEveryProjectFormInterop)
{
    if (FindPeerTool(QStringLiteral("diff")).isEmpty()) GTEST_SKIP() << "diff is not installed";
    using E = TElement;
    const struct {
        const char* Folder;
        const char* Script;
        std::vector<TElement> Elements;
        bool Built = true;           // the peers read its encoding
        std::map<QString, int> Tabs; // tab stops of a file whose columns take them at other than 8
    } forms[] = {
        {"scripts-as-read/rc2-string-defines", "app.rc", {E::String, E::Control}},
        {"scripts-as-read/wizard-rc2-version", "app.rc", {E::String, E::MenuEntry, E::Control}},
        {"save-as/wizard-project", "app.rc", {E::String, E::MenuEntry}},
        {"save-as/wizard-frame", "app.rc", {E::String, E::MenuEntry, E::Control}},
        {"save-as/shared-header", "app/app.rc", {E::String, E::Control}},
        {"save-as/build-only-icons", "app.rc", {E::String}},
        {"save-as/cp1252", "app.rc", {E::String, E::Control}},
        {"save-as/utf8", "app.rc", {E::String, E::Control}},
        {"save-as/utf8-bom", "app.rc", {E::String, E::Control}},
        {"save-as/utf16", "app.rc", {E::String, E::Control}, false},
        {"new-lines/tabs", "app.rc", {E::String, E::MenuEntry, E::Accelerator, E::Control}, true, {{QStringLiteral("app.rc"), 4}}},
    };
    int n = 0;
    for (const auto& form : forms) {
        for (const TElement element : form.Elements) {
            SCOPED_TRACE(std::string(form.Folder) + ": new " + ElementName(element));
            const QString folder = QString::fromLatin1(form.Folder);
            const QString fixture = QString::fromLatin1(folder.startsWith(QLatin1String("new-lines")) ? NewLines
                                                        : folder.startsWith(QLatin1String("save-as"))  ? SaveAs
                                                                                                        : ScriptsAsRead) +
                                    folder.section(QLatin1Char('/'), 1);
            const QString script = QString::fromLatin1(form.Script);
            const QString project = OpenCopy(fixture, script, QStringLiteral("p%1").arg(++n));
            ASSERT_NE(Module(), nullptr);
            const TFiles read = FilesBelow(project);
            Prompts->Errors.clear();
            Prompts->WarningAnswer = true;
            Add(element);
            ASSERT_FALSE(HasFatalFailure());
            CtrlS();
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
            ASSERT_FALSE(Form->Dirty());
            TFiles saved = FilesBelow(project);
            for (auto it = saved.begin(); it != saved.end();) it = it->first.endsWith(QLatin1String(".backup")) ? saved.erase(it) : std::next(it);
            ASSERT_EQ(saved.size(), read.size()) << "files made or gone";

            int elementLines = 0;
            for (const auto& [name, data] : read) {
                SCOPED_TRACE(name.toStdString());
                ASSERT_TRUE(saved.count(name));
                const TChanges changes = DiffOf(Dir.path(), data, saved.at(name));
                const QStringList savedLines = Decoded(saved.at(name)).remove(QLatin1Char('\r')).split(QLatin1Char('\n'));
                if (name.endsWith(QLatin1String(".h"))) {
                    // A header: new #defines, and the designer's counters moved on (each line replaced by its own).
                    static const QRegularExpression counter(QStringLiteral("^#define (_APS_NEXT_\\w+)\\s"));
                    QStringList counters;
                    for (const QString& line : changes.Removed) {
                        const QRegularExpressionMatch m = counter.match(line);
                        EXPECT_TRUE(m.hasMatch()) << "taken out: " << line.toStdString();
                        counters << m.captured(1);
                    }
                    for (const auto& [index, line] : changes.Added) {
                        const QRegularExpressionMatch m = counter.match(line);
                        if (m.hasMatch()) counters.removeOne(m.captured(1));
                        else EXPECT_TRUE(line.startsWith(QLatin1String("#define ID"))) << "added: " << line.toStdString();
                    }
                    EXPECT_TRUE(counters.isEmpty()) << counters.join(' ').toStdString();
                    continue;
                }
                EXPECT_TRUE(changes.Removed.isEmpty()) << "taken out: " << changes.Removed.join('\n').toStdString();
                for (const auto& [index, line] : changes.Added) {
                    ++elementLines;
                    ExpectAlignedLikeNeighbour(element, savedLines, index, form.Tabs.count(name) ? form.Tabs.at(name) : 8);
                }
            }
            EXPECT_EQ(elementLines, 1) << "the script's files gain the element's line, no other";

            for (TResourceCompiler compiler : ResourceCompilers) {
                if (!form.Built) break;
                SCOPED_TRACE(ResourceCompilerName(compiler));
                QString errors;
                const auto records = Built(compiler, project, script, errors);
                if (records.empty() && errors.isEmpty()) continue; // not installed
                EXPECT_TRUE(errors.isEmpty()) << errors.toStdString();
                if (element == TElement::String) EXPECT_TRUE(StringTexts(records).contains(QStringLiteral("Hello new")));
            }
        }
    }
}

} // namespace new_lines_aligned_window_interop_test
