// What the dialog editor in the real docked main window shows of a dialog: an invisible control is
// dimmed over the dialog's own background, whichever dialog the pane showed before.
#include "DialogEditorWindowTesting.h"

#include "editors/koAtelierDialog.h"
#include "editors/koDialogForm.h"
#include "kinds/koResourceItemDialog.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QScreen>
#include <gtest/gtest.h>

#include <utility>

namespace dialog_editor_window_picture_test {

// A dialog with a white edit box and black text, one with only a list box without WS_VISIBLE over the
// same area, and an empty one, all of one size.
const char* const Script = R"(#include <windows.h>
100 DIALOGEX 0, 0, 140, 90
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Before"
FONT 8, "MS Shell Dlg"
BEGIN
    LTEXT "Name of the file:", 1001, 8, 8, 120, 8
    EDITTEXT 1002, 8, 20, 124, 44
    DEFPUSHBUTTON "OK", IDOK, 82, 70, 50, 14
END
200 DIALOGEX 0, 0, 140, 90
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Hidden list"
FONT 8, "MS Shell Dlg"
BEGIN
    LISTBOX 1120, 4, 4, 132, 82, LBS_NOTIFY | WS_VSCROLL | WS_BORDER | NOT WS_VISIBLE
END
300 DIALOGEX 0, 0, 140, 90
STYLE DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU
CAPTION "Empty"
FONT 8, "MS Shell Dlg"
BEGIN
END
)";

class DialogEditorWindowPicture : public DialogEditorWindowFixture {
protected:
    // The hidden list box as the window shows it (what it last painted) and as its form renders it.
    std::pair<QImage, QImage> HiddenList()
    {
        Settle();
        TDialogResourceItem* dialog = Editor->DialogItem();
        QWidget* list = Designed(dialog->Items()->Items(0));
        const QRect onWindow(list->mapTo(Form.get(), QPoint(0, 0)), list->size());
        auto* pane = qobject_cast<QAbstractScrollArea*>(Editor->PanelDesigner());
        EXPECT_TRUE(pane && QRect(pane->viewport()->mapTo(Form.get(), QPoint(0, 0)), pane->viewport()->size()).contains(onWindow))
            << "the pane shows the whole list box";
        const QImage screen = Form->screen()->grabWindow(Form->winId()).toImage().copy(onWindow);
        const QImage rendered = Editor->DialogForm()->grab().toImage().copy(list->geometry());
        return {screen.convertToFormat(QImage::Format_RGB32), rendered.convertToFormat(QImage::Format_RGB32)};
    }
};


TEST_F(DialogEditorWindowPicture, AnInvisibleControlShowsNothingOfTheDialogShownBefore)
{
    Write(QStringLiteral("dialogs.rc"), Script);
    Form->LoadFile(Dir.filePath(QStringLiteral("dialogs.rc")));
    Settle();
    Edit(Dialog(300));
    Edit(Dialog(200));
    const auto [afterEmpty, renderedAfterEmpty] = HiddenList();
    Edit(Dialog(100));
    Edit(Dialog(200));
    const auto [afterOther, renderedAfterOther] = HiddenList();

    ASSERT_FALSE(afterEmpty.isNull());
    EXPECT_EQ(afterOther, afterEmpty) << "the dialog shown before shows through";
    EXPECT_EQ(renderedAfterOther, renderedAfterEmpty);
    EXPECT_EQ(afterOther, renderedAfterOther) << "the window shows what the form renders";
    // Dimmed throughout inside its border: nothing keeps the full white of the edit box or the black of
    // its text (the border is black, and black over the grid's dots).
    int undimmed = 0;
    for (int y = 2; y < afterOther.height() - 2; ++y)
        for (int x = 2; x < afterOther.width() - 2; ++x)
            if (const QRgb pixel = afterOther.pixel(x, y); pixel == qRgb(255, 255, 255) || pixel == qRgb(0, 0, 0)) ++undimmed;
    EXPECT_EQ(undimmed, 0);
}

} // namespace dialog_editor_window_picture_test
