// The list window of an item's entries (a toolbar's buttons, an accelerator table's keys) in the real
// docked main window: it belongs to the item the Properties pane shows, so choosing another resource in
// the tree closes it, and nothing it could still do reaches the item no longer shown. An entry it adds
// that is not complete yet (an accelerator without a key) shows in the preview and the binary view as the
// table holds it, and stops Save, named, until it is complete.
#include "ScriptGesturesTesting.h"
#include "../platform/PeerTools.h"
#include "../rccompiler/CompilerSupport.h"

#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemToolbar.h"
#include "views/koResourceViewAccelerator.h"
#include "views/HexDump.h"
#include "views/koResourceViewToolbar.h"

#include <QDir>
#include <QImage>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

// Its own names: the test files of a folder compile together.
namespace entry_list_window_test {

namespace {

const char* const Script = R"(#include <windows.h>
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
200 MENU
BEGIN
    POPUP "&File"
    BEGIN
        MENUITEM "&Open", 201
        MENUITEM "E&xit", 202
    END
END
10 ACCELERATORS
BEGIN
    "O", 201, VIRTKEY, CONTROL
    "X", 202, VIRTKEY, ALT
END
300 BITMAP "tb.bmp"
300 TOOLBAR 16, 15
BEGIN
    BUTTON 201
    SEPARATOR
    BUTTON 202
END
)";

class EntryListWindow : public ScriptGesturesFixture {
protected:
    void SetUp() override
    {
        ScriptGesturesFixture::SetUp();
        if (HasFatalFailure()) return;
        koResourceViewAccelerator_Initialize();
        koResourceViewToolbar_Initialize();
        QImage image(32, 15, QImage::Format_RGB888);
        image.fill(QColor(0, 128, 128));
        ASSERT_TRUE(image.save(Dir.filePath(QStringLiteral("tb.bmp")), "BMP"));
        ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("project.rc")), Script));
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koResourceViewToolbar_Finalize();
        koResourceViewAccelerator_Finalize();
        ScriptGesturesFixture::TearDown();
    }
    template <typename T>
    T* First() const
    {
        for (TCustomResourceItem* item : *Form->FrameAtelier()->ResourceModule()->Items())
            if (auto* found = qobject_cast<T*>(item)) return found;
        return nullptr;
    }
    bool TitleMarked() const { return Form->windowTitle().contains(QStringLiteral("Changed")); }
};

} // namespace

// The list window of each item's entries, opened from the pane and an entry shown: another resource chosen
// in the tree closes it, the item keeps every entry unmarked, and chosen again the item's list opens anew
// on its own entries.
TEST_F(EntryListWindow, ClosesWhenAnotherResourceIsChosen)
{
    const struct {
        const char* Name;
        std::function<TCustomResourceItem*()> Owner;
        const char* Row;
        std::function<int()> Entries;
    } cases[] = {
        {"a toolbar's buttons", [this] { return First<TToolbarResourceItem>(); }, "Items",
         [this] { return First<TToolbarResourceItem>()->Buttons()->Count(); }},
        {"an accelerator table's keys", [this] { return First<TAcceleratorResourceItem>(); }, "Accelerators",
         [this] { return First<TAcceleratorResourceItem>()->Accelerators()->Count(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Form->LoadFile(Dir.filePath(QStringLiteral("project.rc")));
        Settle();
        TCustomResourceItem* owner = c.Owner();
        ASSERT_NE(owner, nullptr);
        const QString row = QString::fromLatin1(c.Row);
        const int entries = c.Entries();
        ShowCollectionEntry(owner, row, 1);
        if (HasFatalFailure()) return;
        TRunTimeCollectionEditor* list = TRunTimeCollectionEditor::Find(owner, row);
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(list->isVisible());

        ClickNode(First<TMenuResourceItem>());
        if (HasFatalFailure()) return;
        EXPECT_EQ(Pane()->Instance(), First<TMenuResourceItem>());
        // Gone, not only hidden: no key or click can reach its Delete.
        EXPECT_EQ(TRunTimeCollectionEditor::Find(owner, row), nullptr);
        for (TRunTimeDesignWindow* window : TRunTimeDesignWindow::DesignWindows())
            EXPECT_FALSE(window->isVisible()) << window->windowTitle().toStdString();
        EXPECT_EQ(c.Entries(), entries);
        EXPECT_FALSE(owner->Modified());
        EXPECT_FALSE(TitleMarked()) << Form->windowTitle().toStdString();

        // Chosen again, its list opens on its own entries, the one clicked shown in the pane.
        ShowCollectionEntry(owner, row, 1);
        if (HasFatalFailure()) return;
        list = TRunTimeCollectionEditor::Find(owner, row);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->ListBoxItems->count(), entries);
        EXPECT_EQ(Pane()->Instance(), list->Collection()->Item(1));
        ClickNode(First<TMenuResourceItem>());
    }
}

// An accelerator added with the list window's Add has no key yet: the preview lists it with "(None)", the
// binary view holds its record (key 0) after the others, and Ctrl+S stops, naming its command, with the
// script as read. Its key typed into its record in the binary view completes it: the preview shows the
// key, Ctrl+S saves, and windres builds the saved script to the three records.
TEST_F(EntryListWindow, AKeylessAcceleratorIsShownAndStopsSaveUntilItHasAKey)
{
    REQUIRE_PEER_TOOL(windres, "x86_64-w64-mingw32-windres");
    const QString script = Dir.filePath(QStringLiteral("project.rc"));
    Form->LoadFile(script);
    Settle();
    auto* table = First<TAcceleratorResourceItem>();
    ASSERT_NE(table, nullptr);
    ShowCollectionEntry(table, QStringLiteral("Accelerators"), 0);
    if (HasFatalFailure()) return;
    TRunTimeCollectionEditor* list = TRunTimeCollectionEditor::Find(table, QStringLiteral("Accelerators"));
    ASSERT_NE(list, nullptr);
    QWidget* add = list->ToolbarButtons->widgetForAction(list->ActionAddItem);
    ASSERT_NE(add, nullptr);
    QTest::mouseClick(list->windowHandle(), Qt::LeftButton, {}, list->mapFromGlobal(add->mapToGlobal(add->rect().center())));
    Settle();
    ASSERT_EQ(table->Accelerators()->Count(), 3);
    const int command = table->Accelerators()->Items(2)->Command()->OrdinalValue();
    ASSERT_EQ(table->Accelerators()->Items(2)->ItemToAccelerator().key, 0);
    Form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));

    // The preview and the binary view show the table as it holds it.
    const auto previewRows = [this] {
        QStringList rows;
        auto* view = dynamic_cast<TAcceleratorResourceItemView*>(Form->FrameAtelier()->GetResourceItemView().get());
        EXPECT_NE(view, nullptr);
        if (!view) return rows;
        QAbstractItemModel* model = view->ListViewAccelerators->model();
        for (int row = 0; row < model->rowCount(); ++row)
            rows << model->index(row, 0).data().toString() + QStringLiteral(" | ") + model->index(row, 1).data().toString();
        return rows;
    };
    EXPECT_EQ(previewRows(), (QStringList{QStringLiteral("201 | Ctrl+O"), QStringLiteral("202 | Alt+X"),
                                          QStringLiteral("%1 | (None)").arg(command)}));
    THexDump* dump = ClickByte(table, 18);
    ASSERT_NE(dump, nullptr);
    ASSERT_EQ(dump->DataSize(), 24);
    const QByteArray record(reinterpret_cast<const char*>(dump->Address()) + 16, 8);
    EXPECT_EQ(record.toHex().toStdString(),
              QByteArray::fromRawData("\x81\x00\x00\x00", 4).append(char(command & 0xFF)).append(char(command >> 8)).append(2, '\0').toHex().toStdString());

    const QByteArray read = ReadAll(script);
    Prompts->WarningAnswer = true;
    Prompts->Errors.clear();
    CtrlS();
    ASSERT_EQ(Prompts->Errors.size(), 1);
    EXPECT_TRUE(Prompts->Errors[0].contains(QStringLiteral("the accelerator of command %1 has no key").arg(command)))
        << Prompts->Errors[0].toStdString();
    EXPECT_EQ(ReadAll(script), read) << "nothing written";
    EXPECT_EQ(table->Accelerators()->Count(), 3) << "nothing typed lost";

    // 'K' typed into the key's low byte (the caret is there from the click).
    Prompts->Errors.clear();
    ASSERT_NE(ClickByte(table, 18), nullptr);
    TypeText(QStringLiteral("4B"));
    ASSERT_EQ(table->Accelerators()->Count(), 3);
    EXPECT_EQ(table->Accelerators()->Items(2)->ItemToAccelerator().key, 'K');
    EXPECT_EQ(previewRows().value(2), QStringLiteral("%1 | K").arg(command));
    CtrlS();
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(TitleMarked());
    const QString res = Dir.filePath(QStringLiteral("back.res"));
    const TPeerToolResult run = RunPeerTool(windres, ResourceCompilerArguments(TResourceCompiler::Windres, script, res), 60000, Dir.path());
    ASSERT_TRUE(run.Ok()) << run.Describe().toStdString();
    QByteArray built;
    for (const TResRecord& r : ReadResRecords(ReadAll(res)))
        if (r.Type == QLatin1String("#9")) built = r.Data;
    ASSERT_EQ(built.size(), 24) << built.toHex().toStdString();
    EXPECT_EQ(uint8_t(built[18]), uint8_t('K'));
    EXPECT_EQ(uint8_t(built[20]) | uint8_t(built[21]) << 8, command);
}

} // namespace entry_list_window_test
