// The list window of an item's entries (a toolbar's buttons, an accelerator table's keys) in the real
// docked main window: it belongs to the item the Properties pane shows, so choosing another resource in
// the tree closes it, and nothing it could still do reaches the item no longer shown.
#include "ScriptGesturesTesting.h"
#include "../rccompiler/CompilerSupport.h"

#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemMenu.h"
#include "kinds/koResourceItemToolbar.h"
#include "views/koResourceViewAccelerator.h"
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

} // namespace entry_list_window_test
