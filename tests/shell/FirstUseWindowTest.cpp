// What a person trying the program for the first time meets, in the real docked main window: a picture too
// large to decode (what the window says of it, and its size and depth shown read-only whatever its kind),
// the Emboss dialog's mode buttons at larger fonts, and pane sizes the person dragged kept across Open and
// Revert.
#include "PictureEditorWindowTesting.h"
#include "ScriptGesturesTesting.h"
#include "../rccompiler/CompilerSupport.h"

#include "bitmapeditor/koBitmapEditorAPI.h"
#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmaptools/actions/koBitmapEditorActionEmboss.h"
#include "designer/koDesignObjectInspector.h"
#include "editors/koAtelierBitmap.h"
#include "kinds/koResourceItemImage.h"
#include "shell/koDockForm.h"
#include "views/koResourceViewGraphics.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include "TestPaths.h"

// Its own names: the test files of a folder compile together.
namespace first_use_window_test {

namespace {

const QString Corpus = QStringLiteral(ATELIER_FUZZ_CORPUS);

// A 16 x 16 picture of two colours as a BMP file.
QByteArray SmallBitmapFile()
{
    QImage image(16, 16, QImage::Format_RGB888);
    image.fill(QColor(40, 90, 200));
    for (int y = 4; y < 12; ++y)
        for (int x = 4; x < 12; ++x) image.setPixelColor(x, y, QColor(250, 240, 10));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Widget lies whole inside each of its parents up to its window: none of them cuts it.
bool ShownWhole(QWidget* Widget)
{
    for (QWidget* parent = Widget->parentWidget(); parent; parent = parent->isWindow() ? nullptr : parent->parentWidget())
        if (!parent->rect().contains(QRect(Widget->mapTo(parent, QPoint(0, 0)), Widget->size()))) return false;
    return true;
}

} // namespace

class FirstUseWindow : public ScriptGesturesFixture {
public:
    void SetUp() override
    {
        koBitmapEditorAPI_Initialize();
        koBitmapEditorBlend_Initialize();
        koBitmapEditorAction_Initialize();
        koBitmapEditorActionEmboss_Initialize();
        koAtelierBitmap_Initialize();
        koResourceViewGraphics_Initialize();
        ScriptGesturesFixture::SetUp();
    }
    void TearDown() override
    {
        ScriptGesturesFixture::TearDown();
        koResourceViewGraphics_Finalize();
        koAtelierBitmap_Finalize();
        koBitmapEditorActionEmboss_Finalize();
    }
    // Item chosen as a person chooses it: its resource's node clicked in the tree, then, for an image of a
    // group or another language, its button in the variant strip.
    void Choose(TCustomResourceItem* Item)
    {
        TCustomResourceItem* top = Item;
        while (top->Parent()) top = top->Parent();
        ClickNode(top);
        if (HasFatalFailure()) return;
        TFrameAtelier* frame = Form->FrameAtelier();
        if (frame->ViewResourceItem() != Item) {
            TResourceVariantStrip* rows = frame->VariantStrip();
            const int row = rows->RowOfItem(Item);
            ASSERT_GE(row, 0);
            rows->ScrollToRow(row);
            Click(rows->viewport(), rows->RowRect(row).center());
        }
        ASSERT_EQ(frame->ViewResourceItem(), Item);
    }
    // Every label the window shows.
    QStringList ShownLabels() const
    {
        QStringList texts;
        for (const QLabel* label : Form->findChildren<QLabel*>())
            if (label->isVisibleTo(Form.get()) && !label->text().isEmpty()) texts << label->text();
        return texts;
    }
    TDockForm* DockForm(const char* Name) const { return Form->findChild<TDockForm*>(QString::fromLatin1(Name)); }
};

// A bitmap, a PNG image and an icon image each larger than all the open file's pictures may hold decoded:
// the window says so plainly, with the sizes grouped by thousands, and shows their Width, Height and Color
// Depth read-only (greyed) in the Properties pane, every kind alike. Typed there, a value changes nothing and
// brings no error box.
TEST_F(FirstUseWindow, APictureTooLargeToDecodeSaysSoAndShowsItsSizeReadOnly)
{
    const struct {
        const char* File;
        const char* What;
        int Side;
    } cases[] = {
        {"/res/module--res-bmp-rle8-2p28-x4.res", "bitmap", 16384},
        {"/res/module--res-png-8192-zeros.res", "PNG image", 8192},
        {"/res/module--res-icon-png-8192-zeros.res", "icon image", 8192},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        Form->LoadFile(Corpus + QString::fromLatin1(c.File));
        Settle();
        ASSERT_NE(Module(), nullptr);
        TCustomGraphicResourceItem* picture = nullptr;
        for (TCustomResourceItem* item : *Module()->Items())
            if (auto* graphic = qobject_cast<TCustomGraphicResourceItem*>(item); graphic && graphic->Width() == c.Side && !picture)
                picture = graphic;
        ASSERT_NE(picture, nullptr);
        Choose(picture);
        if (HasFatalFailure()) return;
        const QString side = QLocale(QLocale::English).toString(c.Side);
        const QString said = QStringLiteral("This %1 (%2 x %2 pixels) is too large to decode here: the open file's pictures may hold "
                                            "33,554,432 pixels decoded. Its data is kept unchanged.")
                                 .arg(QString::fromLatin1(c.What), side);
        Form->grab();
        EXPECT_TRUE(ShownLabels().contains(said)) << ShownLabels().join(" | ").toStdString();
        const int depth = picture->ColorDepth();
        for (const char* row : {"Width", "Height", "Color Depth"}) {
            SCOPED_TRACE(row);
            Prompts->Errors.clear();
            ClickRow(QString::fromLatin1(row));
            if (HasFatalFailure()) return;
            QLineEdit* edit = Pane()->Editor();
            EXPECT_TRUE(edit->isReadOnly());
            // Greyed as the pane shows every value that cannot change.
            EXPECT_EQ(edit->palette().color(QPalette::Text), Pane()->Colors()->ReadOnly());
            Type(QStringLiteral("100"));
            Key(Qt::Key_Return);
            EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
            EXPECT_EQ(picture->Width(), c.Side);
            EXPECT_EQ(picture->Height(), c.Side);
            EXPECT_EQ(picture->ColorDepth(), depth);
            EXPECT_FALSE(Form->Dirty());
        }
    }
}

// Filter > Emboss on a bitmap in the window's editor, at the usual font and at larger ones (as 120 and 144
// DPI give): the "Bump map" button sits whole inside its group's frame, below "Emboss", and the dialog shows
// it uncut.
TEST_F(FirstUseWindow, TheEmbossModeButtonsFitTheirGroupAtLargerFonts)
{
    ASSERT_TRUE(WriteAll(Dir.filePath(QStringLiteral("small.bmp")), SmallBitmapFile()));
    Write(QStringLiteral("app.rc"), "1 BITMAP \"small.bmp\"\n");
    Form->LoadFile(Dir.filePath(QStringLiteral("app.rc")));
    Settle();
    ASSERT_NE(Module(), nullptr);
    TCustomResourceItem* bitmap = Item(RT_BITMAP, 1);
    ASSERT_NE(bitmap, nullptr);
    TFrameAtelierBitmap* frame = OpenInPictureEditor(*Form, bitmap, 8, 10000);
    ASSERT_NE(frame, nullptr);
    QAction* emboss = nullptr;
    for (QAction* action : frame->findChildren<QAction*>())
        if (action->text().remove(QLatin1Char('&')) == QLatin1String("Emboss")) emboss = action;
    ASSERT_NE(emboss, nullptr);
    const QFont usual = QApplication::font();
    for (const qreal scale : {1.0, 1.25, 1.5}) {
        SCOPED_TRACE(scale);
        QFont font = usual;
        font.setPointSizeF(usual.pointSizeF() * scale);
        QApplication::setFont(font);
        bool seen = false;
        QTimer::singleShot(0, [&] {
            QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000);
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) return;
            QTest::qWaitForWindowExposed(dialog);
            Settle();
            QGroupBox* group = nullptr;
            for (QGroupBox* box : dialog->findChildren<QGroupBox*>())
                if (box->title() == QLatin1String("&Mode")) group = box;
            QRadioButton* embossButton = nullptr;
            QRadioButton* bump = nullptr;
            if (group)
                for (QRadioButton* radio : group->findChildren<QRadioButton*>())
                    (radio->text() == QLatin1String("&Bump map") ? bump : embossButton) = radio;
            if (group && bump && embossButton) {
                seen = true;
                // Painted as the dialog shows it: laid out at the font in force.
                EXPECT_FALSE(dialog->grab().isNull());
                EXPECT_TRUE(group->contentsRect().contains(bump->geometry()))
                    << "radio " << bump->geometry().bottom() << ", group's inside ends at " << group->contentsRect().bottom();
                EXPECT_GE(bump->height(), bump->sizeHint().height());
                EXPECT_GE(bump->geometry().top(), embossButton->geometry().bottom());
                EXPECT_TRUE(ShownWhole(bump)) << "a parent of the button cuts it";
                EXPECT_TRUE(ShownWhole(group));
            }
            dialog->reject();
        });
        emboss->trigger();
        Settle();
        EXPECT_TRUE(seen) << "no Emboss dialog with its mode buttons was shown";
    }
    QApplication::setFont(usual);
    EXPECT_FALSE(Form->Dirty());
}

// The bar between the panes of the left columns dragged with the mouse, as a person drags it: the sizes it
// gave stay when the file is opened again and when it is reverted.
TEST_F(FirstUseWindow, PaneSizesDraggedStayAcrossOpenAndRevert)
{
    Write(QStringLiteral("app.rc"), R"(#include <windows.h>
LANGUAGE LANG_ENGLISH, SUBLANG_ENGLISH_US
1 MENU
BEGIN
    MENUITEM "&Go", 200
END
)");
    const QString script = Dir.filePath(QStringLiteral("app.rc"));
    Form->LoadFile(script);
    Settle();
    ASSERT_NE(Module(), nullptr);
    TDockForm* resources = DockForm("DockPanelResources");
    TDockForm* variants = DockForm("DockPanelVariants");
    ASSERT_TRUE(resources && variants);
    auto* host = qobject_cast<QMainWindow*>(resources->parentWidget());
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(resources->isVisible() && variants->isVisible());
    ASSERT_LT(resources->geometry().right(), variants->geometry().left()) << "the variants are not beside the resources";
    // The bar between the two columns, where the host lets a person grab it.
    const int bar = (resources->geometry().right() + variants->geometry().left()) / 2 + 1;
    const QPoint from = Form->mapFromGlobal(host->mapToGlobal(QPoint(bar, variants->geometry().center().y())));
    const QPoint to = from + QPoint(70, 0);
    const int resourcesBefore = resources->width(), variantsBefore = variants->width();
    QTest::mousePress(Window(), Qt::LeftButton, {}, from);
    QTest::mouseMove(Window(), from + QPoint(10, 0));
    QTest::mouseMove(Window(), to);
    QTest::mouseRelease(Window(), Qt::LeftButton, {}, to);
    Settle();
    const QRect draggedResources = resources->geometry(), draggedVariants = variants->geometry();
    ASSERT_NE(draggedResources.width(), resourcesBefore) << "the drag did not move the bar";
    ASSERT_NE(draggedVariants.width(), variantsBefore);

    const std::function<void()> gestures[] = {
        [&] {
            Prompts->OpenName = script;
            Form->Action("ActionFileOpen")->trigger();
        },
        [&] {
            // A change to revert: the menu's copy.
            ClickNode(Item(RT_MENU, 1));
            QAction* clone = Form->FrameAtelier()->ItemCommands()->Action(QStringLiteral("ActionResourceClone"));
            Form->FrameAtelier()->ItemCommands()->UpdateActions();
            clone->trigger();
            Settle();
            ASSERT_TRUE(Form->Dirty());
            Prompts->WarningAnswer = true;
            Form->Action("ActionFileRevert")->trigger();
        },
    };
    for (const auto& gesture : gestures) {
        gesture();
        Settle();
        // Realigned, as the window does after each of them.
        QTest::qWait(50);
        Settle();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('|').toStdString();
        EXPECT_FALSE(Form->Dirty());
        EXPECT_EQ(resources->geometry(), draggedResources);
        EXPECT_EQ(variants->geometry(), draggedVariants);
    }
}

} // namespace first_use_window_test
