// What the panes show as a person edits in the docked window, at once and after the next gesture: the
// Variants pane names a dialog as renamed in the Properties pane and as undone, and the focus stays in
// the editor where Ctrl+Z was pressed; a double-click into the version strings opens the cell without
// taking the key column out of sight.
#include "DialogEditorWindowTesting.h"

#include "editors/koAtelierVersion.h"
#include "kinds/koResourceItemVersionInfo.h"
#include "shell/koAtelierFrameButtons.h"

#include <QLineEdit>
#include <QScrollBar>

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>
#include "TestPaths.h"

namespace panes_follow_edits_window_test {

const char* const FixturesDir = ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read";

// Copies the fixture folder Name into Target.
void CopyFixture(const QString& Name, const QString& Target)
{
    const QDir from(QString::fromLatin1(FixturesDir) + QLatin1Char('/') + Name);
    ASSERT_TRUE(from.exists()) << Name.toStdString();
    for (const QString& file : from.entryList(QDir::Files)) {
        QFile::remove(QDir(Target).filePath(file));
        ASSERT_TRUE(QFile::copy(from.filePath(file), QDir(Target).filePath(file))) << file.toStdString();
    }
}

// The widget and its parents by class and name, innermost first: where the focus is.
QString FocusPath(const QWidget* Widget)
{
    QStringList path;
    for (; Widget; Widget = Widget->parentWidget())
        path << QString::fromLatin1(Widget->metaObject()->className()) + QLatin1Char(' ') + Widget->objectName();
    return path.isEmpty() ? QStringLiteral("nothing") : path.join(QStringLiteral(" < "));
}

QByteArray FileBytes(const QString& Path)
{
    QFile file(Path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class PanesFollowEdits : public DialogEditorWindowFixture {
protected:
    void SetUp() override
    {
        DialogEditorWindowFixture::SetUp();
        if (HasFatalFailure()) return;
        koAtelierVersion_Initialize();
        // The script's own warning before its first save is answered here.
        Prompts->WarningAnswer = true;
    }
    void TearDown() override
    {
        Opened.reset();
        CloseMainWindow(Form, Prompts);
        koAtelierVersion_Finalize();
        DialogEditorWindowFixture::TearDown();
    }
    TFrameAtelier* Atelier() const { return Form->FrameAtelier(); }
    // The script of the older wizard's version resource opened in the window, its version resource in the editor.
    TFrameAtelierVersion* OpenVersionNul()
    {
        CopyFixture(QStringLiteral("version-nul"), Dir.path());
        Form->LoadFile(Dir.filePath(QStringLiteral("app.rc")));
        Settle();
        TCustomResourceItem* item = nullptr;
        for (TCustomResourceItem* each : *Atelier()->ResourceModule()->Items())
            if (qobject_cast<TVersionResourceItem*>(each)) item = each;
        EXPECT_NE(item, nullptr);
        if (!item) return nullptr;
        Opened = EditInWindow(*Form, item);
        return Opened ? dynamic_cast<TFrameAtelierVersion*>(Opened->GetControl()) : nullptr;
    }
    IResourceItemEditorPtr Opened;
    bool TitleMarked() const { return Form->windowTitle().contains(QStringLiteral("Changed")); }
    // Ctrl+S where the focus is.
    void CtrlS()
    {
        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : Form.get(), Qt::Key_S, Qt::ControlModifier);
        Settle();
    }
    // A click on the dialog's area, where the focus goes before a key for the editor.
    void ClickDialog() { Click(Editor->DialogForm()->Frame(), QPoint(Editor->DialogForm()->Frame()->width() / 2, 6)); }
    // The row of Item in the Variants pane as the window last painted it, and as the pane paints it now.
    std::pair<QImage, QImage> VariantRow(TCustomResourceItem* Item)
    {
        Settle();
        TResourceVariantStrip* rows = Atelier()->VariantStrip();
        const int row = rows->RowOfItem(Item);
        EXPECT_GE(row, 0);
        if (row < 0) return {};
        const QRect rect = rows->RowRect(row).intersected(rows->viewport()->rect());
        EXPECT_FALSE(rect.isEmpty()) << "the row is in sight";
        const QRect onWindow(rows->viewport()->mapTo(Form.get(), rect.topLeft()), rect.size());
        const QImage screen = Form->screen()->grabWindow(Form->winId()).toImage().copy(onWindow);
        const QImage rendered = rows->viewport()->grab(rect).toImage();
        return {screen.convertToFormat(QImage::Format_RGB32), rendered.convertToFormat(QImage::Format_RGB32)};
    }
    // The first line of the caption of Item's row: its name.
    QString RowName(TCustomResourceItem* Item) const
    {
        TResourceVariantStrip* rows = Atelier()->VariantStrip();
        const int row = rows->RowOfItem(Item);
        return row < 0 ? QStringLiteral("<no row>") : rows->RowCaption(row).section(QLatin1Char('\n'), 0, 0);
    }
};

} // namespace panes_follow_edits_window_test

using namespace panes_follow_edits_window_test;

// The dialog's ID typed in the Properties pane: its row in the Variants pane shows the new name on screen
// at once; Ctrl+S writes it; Ctrl+Z pressed in the editor shows the old name again and leaves the focus
// in the editor; saved again, every file of the project is what was read.
TEST_F(PanesFollowEdits, TheVariantsPaneNamesTheDialogAsRenamedAndUndone)
{
    const struct {
        const char* Typed;
        const char* Written; // the statement's first line in the saved script
    } cases[] = {
        {"IDD_START", "IDD_START DIALOGEX 0, 0, 200, 100"},
        {"120", "120 DIALOGEX 0, 0, 200, 100"},
    };
    // Where the person is when pressing Ctrl+Z: the dialog's area, a control of it, or the Properties pane
    // where the name was typed.
    const char* const places[] = {nullptr, "OK", "pane"};
    for (const auto& c : cases)
        for (const char* place : places) {
        SCOPED_TRACE(c.Typed);
        SCOPED_TRACE(place ? place : "the dialog's area");
        CopyFixture(QStringLiteral("wizard"), Dir.path());
        const QString script = Dir.filePath(QStringLiteral("app.rc"));
        const std::map<QString, QByteArray> read = FilesBelow(Dir.path());
        Form->LoadFile(script);
        Settle();
        TDialogResourceItem* dialog = Dialog(101);
        ASSERT_NE(dialog, nullptr);
        Edit(dialog);
        ASSERT_EQ(RowName(dialog), QStringLiteral("IDD_MAIN"));

        ClickDialog();
        TypeInPane(QStringLiteral("ID"), QString::fromLatin1(c.Typed));
        ASSERT_EQ(dialog->ID()->ID(), QString::fromLatin1(c.Typed));
        EXPECT_EQ(RowName(dialog), QString::fromLatin1(c.Typed));
        {
            const auto [screen, rendered] = VariantRow(dialog);
            EXPECT_EQ(screen, rendered) << "the row on screen still shows the old name";
        }

        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(TitleMarked());
        EXPECT_TRUE(FileBytes(script).contains(c.Written)) << FileBytes(script).toStdString();

        QWidget* area = Editor;
        if (place && QByteArray(place) == "pane") {
            area = Pane();
        } else if (place) {
            TDialogResourceItemControl* control = ControlWithText(dialog, QString::fromLatin1(place));
            ASSERT_NE(control, nullptr);
            Click(Designed(control), QPoint(3, 3));
        } else {
            ClickDialog();
        }
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        ASSERT_TRUE(focus == area || area->isAncestorOf(focus));
        Key(Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(dialog->ID()->ID(), QStringLiteral("IDD_MAIN"));
        EXPECT_EQ(RowName(dialog), QStringLiteral("IDD_MAIN"));
        {
            const auto [screen, rendered] = VariantRow(dialog);
            EXPECT_EQ(screen, rendered) << "the row on screen still shows the name undone";
        }
        QWidget* now = QApplication::focusWidget();
        EXPECT_TRUE(now && (now == area || area->isAncestorOf(now)))
            << "the focus went to " << FocusPath(now).toStdString();
        EXPECT_TRUE(TitleMarked());

        // The next key goes where the person is: Ctrl+S writes the project as it was read.
        CtrlS();
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_FALSE(TitleMarked());
        std::map<QString, QByteArray> saved = FilesBelow(Dir.path());
        for (auto it = saved.begin(); it != saved.end();) it = read.count(it->first) ? std::next(it) : saved.erase(it);
        for (const auto& [name, data] : read) EXPECT_EQ(saved[name].toStdString(), data.toStdString()) << name.toStdString();
    }
}

// The version strings in a pane narrower than their two columns: a double-click into a cell in sight
// opens it for typing where it is, the key column staying in sight; a cell out of sight reached with the
// keys is brought into sight. What is typed is the value Ctrl+S writes, and Ctrl+Z takes it back.
TEST_F(PanesFollowEdits, ADoubleClickOpensAVersionCellWithoutScrollingSideways)
{
    const QString script = Dir.filePath(QStringLiteral("app.rc"));
    TFrameAtelierVersion* version = OpenVersionNul();
    ASSERT_NE(version, nullptr);
    TValueListEditor* grid = version->ValueListEditorStrings;
    // The pane as narrow as a person may leave it: the value column runs past its right edge.
    Form->resize(560, Form->height());
    Settle();
    QScrollBar* sideways = grid->horizontalScrollBar();
    ASSERT_GT(sideways->maximum(), 0) << "the strings fit the pane: nothing to scroll";
    const int row = grid->FindRow(QStringLiteral("FileDescription"));
    ASSERT_GE(row, 0);

    const struct {
        const char* Name;
        int Column;
    } cells[] = {{"the value cell, partly in sight", 1}, {"the key cell", 0}};
    for (const auto& cell : cells) {
        SCOPED_TRACE(cell.Name);
        sideways->setValue(0);
        const QRect rect = grid->visualRect(grid->model()->index(row, cell.Column)).intersected(grid->viewport()->rect());
        ASSERT_FALSE(rect.isEmpty());
        const QPoint at(rect.left() + std::min(40, rect.width() / 2), rect.center().y());
        QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(grid->viewport(), at));
        Settle();
        // Past the time the view waits to tell a click from a double-click.
        QTest::qWait(QApplication::doubleClickInterval() + 150);
        Settle();
        EXPECT_EQ(sideways->value(), 0) << "the view scrolled sideways";
        EXPECT_EQ(grid->columnViewportPosition(0), 0) << "the key column left the view";
        EXPECT_EQ(grid->currentIndex(), grid->model()->index(row, cell.Column));
        auto* edit = qobject_cast<QLineEdit*>(grid->indexWidget(grid->currentIndex()));
        ASSERT_NE(edit, nullptr) << "the cell is not open for typing";
        EXPECT_TRUE(edit->hasFocus());
    }

    // Typed into the value and left with Enter: the item holds it, Ctrl+S writes it, Ctrl+Z takes it back.
    sideways->setValue(0);
    const QRect value = grid->visualRect(grid->model()->index(row, 1)).intersected(grid->viewport()->rect());
    QTest::mouseDClick(Window(), Qt::LeftButton, {}, At(grid->viewport(), QPoint(value.left() + 20, value.center().y())));
    Settle();
    TypeOver(QStringLiteral("Typed Description"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    Settle();
    EXPECT_EQ(sideways->value(), 0);
    EXPECT_EQ(grid->ValueAt(row), QStringLiteral("Typed Description"));
    CtrlS();
    EXPECT_FALSE(TitleMarked());
    EXPECT_TRUE(FileBytes(script).contains("Typed Description")) << FileBytes(script).toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
    Settle();
    EXPECT_EQ(grid->ValueAt(row), QStringLiteral("Demo Application"));
    EXPECT_TRUE(TitleMarked());

    // A cell out of sight reached with the keys comes into sight: the key column after a scroll right.
    sideways->setValue(sideways->maximum());
    ASSERT_LT(grid->columnViewportPosition(0) + grid->columnWidth(0), 1) << "the key column is still in sight";
    grid->setFocus(Qt::OtherFocusReason);
    grid->setCurrentIndex(grid->model()->index(row, 1));
    QTest::keyClick(grid, Qt::Key_Home);
    Settle();
    EXPECT_EQ(grid->currentIndex().column(), 0);
    EXPECT_GE(grid->columnViewportPosition(0), 0) << "the key cell reached stays out of sight";
}

// The version editor in a window 900 pixels wide, at the docked layout: the fixed information shows both
// its columns, every key and every value whole, beside the flags.
TEST_F(PanesFollowEdits, TheFixedInformationShowsBothColumnsAt900Pixels)
{
    Form->resize(900, 700);
    Settle();
    TFrameAtelierVersion* version = OpenVersionNul();
    ASSERT_NE(version, nullptr);
    Settle();
    ASSERT_EQ(Form->width(), 900);
    TValueListEditor* grid = version->ValueListEditorFileInfo;
    ASSERT_TRUE(grid->isVisible());
    const QRect seen = grid->viewport()->rect();
    for (int row = 0; row < grid->RowCount(); ++row) {
        SCOPED_TRACE(grid->Key(row).toStdString());
        for (const int column : {0, 1}) {
            const QRect cell = grid->visualRect(grid->model()->index(row, column)).intersected(seen);
            const QString text = column == 0 ? grid->Key(row) : grid->ValueAt(row);
            EXPECT_GE(cell.width(), grid->fontMetrics().horizontalAdvance(text.trimmed()))
                << "column " << column << " does not show " << text.toStdString() << " (" << cell.width()
                << " pixels in sight; the editor is " << version->width() << " pixels wide)";
        }
    }
    EXPECT_TRUE(version->ListViewFlags->isVisible());
    EXPECT_GE(version->ListViewFlags->width(), version->ListViewFlags->minimumWidth());
}
