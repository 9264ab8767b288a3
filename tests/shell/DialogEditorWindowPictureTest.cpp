// What the dialog editor in the real docked main window shows of a dialog: an invisible control is
// dimmed over the dialog's own background, whichever dialog the pane showed before.
#include "DialogEditorWindowTesting.h"

#include "editors/koAtelierDialog.h"
#include "editors/koDialogForm.h"
#include "kinds/koResourceItemDialog.h"

#include <QAbstractScrollArea>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include "TestPaths.h"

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

// A wizard's About box shows the program's icon by its symbol (`ICON IDR_MAINFRAME,IDC_STATIC,...`) where
// the script's icon has only a 16 x 16 image: the control shows that icon, stretched to the system's icon
// size as the system does, not the picture of a missing image.
TEST_F(DialogEditorWindowPicture, AnIconControlShowsTheModulesSmallIconStretched)
{
    const QDir fixture(QStringLiteral(ATELIER_TESTS_DIR "/fixtures/rc/scripts-as-read/about-icon"));
    for (const QString& name : fixture.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(fixture.filePath(name), Dir.filePath(name))) << name.toStdString();
    Form->LoadFile(Dir.filePath(QStringLiteral("app.rc")));
    Settle();
    TDialogResourceItem* about = Dialog(100);
    ASSERT_NE(about, nullptr);
    Edit(about);
    Settle();
    QWidget* control = Designed(about->Items()->Items(0));
    ASSERT_NE(control, nullptr);
    const QImage shown = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The part of the icon the control's size shows.
    const int side = std::min({shown.width(), shown.height(), 32});
    ASSERT_GE(side, 20);
    // The icon's 16 colours run across it in diagonal bands; the missing image's cross is red.
    const QRgb icon[] = {qRgb(0x80, 0, 0),    qRgb(0, 0x80, 0),    qRgb(0x80, 0x80, 0), qRgb(0, 0, 0x80),
                         qRgb(0x80, 0, 0x80), qRgb(0, 0x80, 0x80), qRgb(0xC0, 0xC0, 0xC0), qRgb(0xFF, 0, 0),
                         qRgb(0, 0xFF, 0),    qRgb(0xFF, 0xFF, 0), qRgb(0, 0, 0xFF),    qRgb(0xFF, 0, 0xFF)};
    QSet<QRgb> seen;
    int cross = 0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            seen.insert(shown.pixel(x, y));
            if (shown.pixel(x, y) == qRgb(0xD0, 0x20, 0x20)) ++cross;
        }
    EXPECT_EQ(cross, 0) << "the control shows the missing image";
    for (const QRgb colour : icon) EXPECT_TRUE(seen.contains(colour)) << std::hex << colour;
    // Stretched pixel for pixel: each of the icon's pixels is two by two.
    EXPECT_EQ(shown.pixel(0, 0), shown.pixel(1, 1));
    EXPECT_EQ(shown.pixel(16, 16), shown.pixel(17, 17));
}

bool WriteAll(const QString& Path, const QByteArray& Bytes)
{
    QFile file(Path);
    return file.open(QIODevice::WriteOnly) && file.write(Bytes) == Bytes.size();
}

// An icon file of a 16 x 16 red image and a 32 x 32 green one whose top-left 8 x 8 pixels the mask clears,
// both 1 bit a pixel, as a program's icon is often drawn.
QByteArray TwoImageIcon()
{
    const auto put16 = [](QByteArray& D, int V) { D.append(char(V & 0xFF)).append(char((V >> 8) & 0xFF)); };
    const auto put32 = [&](QByteArray& D, uint32_t V) { put16(D, int(V & 0xFFFF)); put16(D, int(V >> 16)); };
    const auto image = [&](int Side, QRgb Colour, int Clear) {
        QByteArray d;
        for (uint32_t v : {40u, uint32_t(Side), uint32_t(Side * 2)}) put32(d, v);
        put16(d, 1);
        put16(d, 1);
        for (int i = 0; i < 6; ++i) put32(d, 0);
        put32(d, Colour & 0xFFFFFF); // index 0: the colour (bytes blue, green, red)
        put32(d, 0);
        const int stride = (Side + 31) / 32 * 4;
        d.append(QByteArray(stride * Side, '\0')); // every pixel index 0
        for (int y = Side - 1; y >= 0; --y) {
            QByteArray row(stride, '\0');
            for (int x = 0; x < Clear && y < Clear; ++x) row[x / 8] = char(uint8_t(row[x / 8]) | (0x80 >> (x % 8)));
            d += row;
        }
        return d;
    };
    const QByteArray small = image(16, qRgb(255, 0, 0), 0), big = image(32, qRgb(0, 128, 0), 8);
    QByteArray d;
    put16(d, 0);
    put16(d, 1);
    put16(d, 2);
    int offset = 6 + 2 * 16;
    for (const auto& [side, bytes] : {std::pair<int, QByteArray>{16, small}, {32, big}}) {
        d.append(char(side)).append(char(side)).append(char(2)).append('\0');
        put16(d, 1);
        put16(d, 1);
        put32(d, uint32_t(bytes.size()));
        put32(d, uint32_t(offset));
        offset += int(bytes.size());
    }
    return d + small + big;
}

// `ICON IDI_APP,-1,7,7,20,20` of an icon with a 32 x 32 image, in the docked window: the control shows that
// image, the dialog through where its mask clears (it showed nothing: one pixel of the icon was decoded).
TEST_F(DialogEditorWindowPicture, AnIconControlShowsTheIconSizeImageAndItsMask)
{
    ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("app.ico")), TwoImageIcon()));
    ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("app.rc")), "#include <windows.h>\r\n"
                                                                 "101 ICON \"app.ico\"\r\n"
                                                                 "106 DIALOGEX 0, 0, 200, 80\r\n"
                                                                 "STYLE DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU\r\n"
                                                                 "CAPTION \"Main\"\r\n"
                                                                 "FONT 8, \"MS Shell Dlg\"\r\n"
                                                                 "BEGIN\r\n"
                                                                 "    ICON 101,-1,7,7,20,20\r\n"
                                                                 "END\r\n"));
    Form->LoadFile(Dir.filePath(QStringLiteral("app.rc")));
    Settle();
    TDialogResourceItem* dialog = Dialog(106);
    ASSERT_NE(dialog, nullptr);
    Edit(dialog);
    Settle();
    QWidget* control = Designed(dialog->Items()->Items(0));
    ASSERT_NE(control, nullptr);
    for (int i = 0; i < 100; ++i) QTest::qWait(10);
    QWidget* form = Editor->DialogForm();
    const QImage shown = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QPoint at = control->mapTo(form, QPoint(0, 0));
    control->hide();
    const QImage bare = form->grab().toImage().convertToFormat(QImage::Format_RGB32);
    control->show();
    EXPECT_EQ(shown.pixel(at + QPoint(20, 20)), qRgb(0, 128, 0));
    EXPECT_EQ(shown.pixel(at + QPoint(3, 3)), bare.pixel(at + QPoint(3, 3)));
}

} // namespace dialog_editor_window_picture_test
