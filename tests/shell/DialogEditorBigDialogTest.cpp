// Dialogs past what a real template holds, in the real main window: chosen in the tree, a dialog of more
// controls than the editor designs opens read-only with a note saying so, its controls drawn as outlines
// by one widget (no widget per control); a person's edits change nothing and the module saves back byte
// for byte. One at the bound is still designed, and the next dialog chosen is designed again.
#include "../platform/ByteBuilder.h"
#include "DialogEditorWindowTesting.h"

#include "editors/DialogOutlines.h"
#include "shell/CategoryButtons.h"

#include <QFile>
#include <QCalendarWidget>
#include <QImage>
#include <QLabel>

namespace {

void AddText(QByteArray& d, const QString& Text)
{
    for (const QChar ch : Text) Add16(d, ch.unicode());
    Add16(d, 0);
}

// A standard template of Controls buttons (or controls of the named Class) placed in rows of 40, each
// 10 x 8 dialog units with a gap.
QByteArray DialogTemplate(int Controls, const QString& Class = {})
{
    QByteArray d;
    Add32(d, 0x80C80040); // WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_SETFONT
    Add32(d, 0);
    Add16(d, uint16_t(Controls));
    for (int v : {0, 0, 480, 400}) Add16(d, uint16_t(v));
    Add16(d, 0); // no menu
    Add16(d, 0); // default class
    AddText(d, QStringLiteral("Big"));
    Add16(d, 8);
    AddText(d, QStringLiteral("MS Shell Dlg"));
    for (int i = 0; i < Controls; ++i) {
        while (d.size() % 4) d.append('\0');
        Add32(d, 0x50010000); // WS_CHILD | WS_VISIBLE | WS_TABSTOP
        Add32(d, 0);
        for (int v : {4 + (i % 40) * 12, 4 + (i / 40) * 10, 10, 8}) Add16(d, uint16_t(v));
        Add16(d, uint16_t(1000 + i));
        if (Class.isEmpty()) {
            Add16(d, 0xFFFF);
            Add16(d, 0x0080); // button
        } else {
            AddText(d, Class);
        }
        AddText(d, QString());
        Add16(d, 0); // no creation data
    }
    return d;
}

// A RES file of dialogs 1, 2 ... holding those templates.
QByteArray ResFile(const QList<QByteArray>& Dialogs)
{
    // The empty entry that starts every RES file.
    QByteArray res = QByteArray::fromHex("0000000020000000ffff0000ffff0000");
    res.append(16, '\0');
    for (int i = 0; i < Dialogs.size(); ++i) {
        Add32(res, uint32_t(Dialogs[i].size()));
        Add32(res, 32);
        for (int v : {0xFFFF, 5, 0xFFFF, i + 1}) Add16(res, uint16_t(v));
        Add32(res, 0);      // data version
        Add16(res, 0x1030); // memory flags
        Add16(res, 0x0409); // language
        Add32(res, 0);      // version
        Add32(res, 0);      // characteristics
        res.append(Dialogs[i]);
        while (res.size() % 4) res.append('\0');
    }
    return res;
}

class DialogEditorBigDialog : public DialogEditorWindowFixture {
protected:
    // Writes the module, opens it as File > Open does and chooses dialog Number in the tree.
    QByteArray OpenModule(const QList<QByteArray>& Dialogs)
    {
        const QByteArray bytes = ResFile(Dialogs);
        QFile file(Dir.filePath(QStringLiteral("big.res")));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        Form->LoadFile(file.fileName());
        Settle();
        return bytes;
    }
    QByteArray Saved() const
    {
        QFile file(Dir.filePath(QStringLiteral("big.res")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll();
    }
};

} // namespace

TEST_F(DialogEditorBigDialog, PastTheBoundOpensReadOnlyAsOutlinesAndSavesBackUnchanged)
{
    constexpr int bound = TFrameAtelierDialog::MaxDesignedControls;
    struct TCase {
        int Controls;
        bool Designed;
    };
    for (const TCase c : {TCase{bound, true}, TCase{bound + 1, false}, TCase{32000, false}}) {
        SCOPED_TRACE(c.Controls);
        const QByteArray original = OpenModule({DialogTemplate(c.Controls)});
        Edit(Dialog(1));
        ASSERT_EQ(Editor->DialogItem()->Items()->Count(), c.Controls);
        EXPECT_EQ(Editor->Outlined(), !c.Designed);
        EXPECT_EQ(Editor->ReadOnlyNote()->isVisible(), !c.Designed);
        auto* outlines = Editor->DialogForm()->findChild<TDialogOutlines*>();
        EXPECT_EQ(outlines && outlines->isVisible(), !c.Designed);
        EXPECT_EQ(Editor->DesignerControls().size(), c.Designed ? c.Controls : 0);
        EXPECT_EQ(Editor->ActionSelectAll->isEnabled(), c.Designed);
        EXPECT_EQ(Editor->ActionModeDesign->isEnabled(), c.Designed);
        EXPECT_EQ(Editor->Palette()->isEnabled(), c.Designed);
        if (c.Designed) continue;

        EXPECT_TRUE(Editor->ReadOnlyNote()->text().contains(QString::number(c.Controls))) << Editor->ReadOnlyNote()->text().toStdString();
        EXPECT_TRUE(Editor->ReadOnlyNote()->text().contains(QStringLiteral("read-only")));
        // The first control's outline is drawn where the control is: its left edge differs from the
        // dialog's face, the middle of the control does not.
        const QRect first = DialogControlRect(*Editor->DialogItem()->Items()->Items(0), Editor->DLU(), Editor->MenuOffset());
        const QImage shown = Editor->DialogForm()->grab().toImage();
        ASSERT_TRUE(shown.rect().contains(first));
        const QRgb face = shown.pixel(first.left() - 2, first.center().y());
        EXPECT_NE(shown.pixel(first.left(), first.center().y()), face);
        EXPECT_EQ(shown.pixel(first.center()), face);
        // The whole window paints (no recursion per control).
        EXPECT_FALSE(Form->grab().isNull());

        // A person's gestures on the read-only dialog change nothing.
        Click(Editor->DialogForm(), first.center());
        Key(Qt::Key_A, Qt::ControlModifier);
        Key(Qt::Key_Delete);
        Drag(Editor->DialogForm(), first.center(), QPoint(30, 20));
        Key(Qt::Key_Z, Qt::ControlModifier);
        // A value typed in the Properties pane, which shows the dialog, is not taken either.
        TRunTimeObjectInspector* pane = Pane();
        const int caption = pane->RowOf(QStringLiteral("Caption"));
        ASSERT_GE(caption, 0) << "the pane does not show the dialog";
        pane->MakeVisible(caption);
        Click(pane->viewport(), pane->ValueRect(caption).center());
        Type(QStringLiteral("X"));
        Key(Qt::Key_Return);
        EXPECT_EQ(Editor->DialogItem()->Caption(), QStringLiteral("Big"));
        EXPECT_FALSE(Editor->DialogItem()->Modified());
        EXPECT_EQ(Editor->DialogItem()->Items()->Count(), c.Controls);
        EXPECT_FALSE(Form->Dirty());
        Prompts->SaveName = Dir.filePath(QStringLiteral("big.res"));
        ASSERT_TRUE(Form->SaveFile(true));
        Settle();
        EXPECT_EQ(Saved(), original);
    }
}

TEST_F(DialogEditorBigDialog, TheNextDialogChosenIsDesignedAgain)
{
    OpenModule({DialogTemplate(TFrameAtelierDialog::MaxDesignedControls + 500), DialogTemplate(3)});
    Edit(Dialog(1));
    ASSERT_TRUE(Editor->Outlined());
    Edit(Dialog(2));
    EXPECT_FALSE(Editor->Outlined());
    EXPECT_FALSE(Editor->ReadOnlyNote()->isVisible());
    EXPECT_EQ(Editor->DesignerControls().size(), 3);
    EXPECT_TRUE(Editor->Palette()->isEnabled());
    // Designed again: unlocked, a control dragged moves.
    Editor->ActionLock->trigger();
    TDialogResourceItemControl* control = Editor->DialogItem()->Items()->Items(0);
    const int left = control->Left();
    Drag(Designed(control), QPoint(4, 4), QPoint(DialogUnitsToPixelsX(8, Editor->DLU()), 0));
    EXPECT_EQ(control->Left(), left + 8);
    EXPECT_TRUE(Form->Dirty());
    // Its values are typed in the Properties pane again: the dialog chosen by a click on its face.
    Click(Editor->DialogForm(), QPoint(DialogUnitsToPixelsX(60, Editor->DLU()), DialogUnitsToPixelsY(60, Editor->DLU())));
    TypeInPane(QStringLiteral("Caption"), QStringLiteral("Small"));
    EXPECT_EQ(Editor->DialogItem()->Caption(), QStringLiteral("Small"));
    // And back: the big one is read-only again, showing nothing of the small one's controls.
    Edit(Dialog(1));
    EXPECT_TRUE(Editor->Outlined());
    EXPECT_TRUE(Editor->ReadOnlyNote()->isVisible());
    EXPECT_TRUE(Editor->DesignerControls().isEmpty());
}

// The bound counts what controls cost to make: a dialog of month calendars (each a table of dozens of
// cells) reaches it with far fewer controls than one of buttons, and opens read-only making no calendar
// at all; rich edits, list and tree views likewise weigh more than buttons.
TEST_F(DialogEditorBigDialog, HeavyControlsReachTheBoundSooner)
{
    const struct {
        const char* Class;
        int Controls;
        bool Designed;
    } cases[] = {
        {"SysMonthCal32", 50, true},
        {"SysMonthCal32", 51, false},
        {"SysMonthCal32", 2000, false},
        {"RichEdit20W", 201, false},
        {"SysListView32", 201, false},
        {"SysTreeView32", 200, true},
        {"", 201, true}, // buttons
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Class) + " x " + std::to_string(c.Controls));
        OpenModule({DialogTemplate(c.Controls, QString::fromLatin1(c.Class))});
        Edit(Dialog(1));
        ASSERT_EQ(Editor->DialogItem()->Items()->Count(), c.Controls);
        EXPECT_EQ(Editor->Outlined(), !c.Designed);
        EXPECT_EQ(Editor->ReadOnlyNote()->isVisible(), !c.Designed);
        EXPECT_EQ(Editor->DesignerControls().size(), c.Designed ? c.Controls : 0);
        const qsizetype calendars = Editor->DialogForm()->findChildren<QCalendarWidget*>().size();
        EXPECT_EQ(calendars, c.Designed && QByteArray(c.Class) == "SysMonthCal32" ? c.Controls : 0);
    }
}
