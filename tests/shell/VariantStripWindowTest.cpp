// The Variants pane of a resource with thousands of languages in the real main window: one painted list
// whose rows are chosen by a click, by keys and from their menu, hinted with their language, and painted
// with each variant's thumbnail.
#include "FrameStripTesting.h"
#include "MainWindowTesting.h"

#include "kinds/ResourceKindUnits.h"
#include "shell/koAtelierFrameCommands.h"
#include "shell/koTreeView.h"
#include "views/koResourceViewGraphics.h"

#include <QContextMenuEvent>
#include <QDataStream>
#include <QFile>
#include <QHelpEvent>
#include <QLocale>
#include <QMenu>
#include <QTemporaryDir>
#include <QToolTip>
#include <gtest/gtest.h>
#include <memory>

namespace {

constexpr int VariantCount = 5000;
constexpr int Side = 4;

// The bitmap of language L is filled with one colour; neighbours differ.
QRgb VariantRgb(int Language)
{
    const int c = Language % 64;
    return qRgb(40 + (c & 3) * 60, 40 + (c >> 2 & 3) * 60, 40 + (c >> 4 & 3) * 60);
}

// A RES file holding bitmap 1 in languages 1 to VariantCount, each a Side x Side picture of 24 bits.
void WriteVariantsRes(const QString& Name)
{
    QByteArray res;
    QDataStream out(&res, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out << quint32(0) << quint32(32) << quint16(0xFFFF) << quint16(0) << quint16(0xFFFF) << quint16(0) << quint32(0)
        << quint16(0) << quint16(0) << quint32(0) << quint32(0);
    const int rowBytes = (Side * 3 + 3) / 4 * 4;
    for (int language = 1; language <= VariantCount; ++language) {
        QByteArray dib;
        QDataStream header(&dib, QIODevice::WriteOnly);
        header.setByteOrder(QDataStream::LittleEndian);
        header << quint32(40) << qint32(Side) << qint32(Side) << quint16(1) << quint16(24) << quint32(0)
               << quint32(rowBytes * Side) << qint32(0) << qint32(0) << quint32(0) << quint32(0);
        const QRgb rgb = VariantRgb(language);
        for (int y = 0; y < Side; ++y) {
            QByteArray row(rowBytes, '\0');
            for (int x = 0; x < Side; ++x) {
                row[x * 3] = char(qBlue(rgb));
                row[x * 3 + 1] = char(qGreen(rgb));
                row[x * 3 + 2] = char(qRed(rgb));
            }
            dib += row;
        }
        out << quint32(dib.size()) << quint32(32) << quint16(0xFFFF) << quint16(2) << quint16(0xFFFF) << quint16(1)
            << quint32(0) << quint16(0x1030) << quint16(language) << quint32(0) << quint32(0);
        out.writeRawData(dib.constData(), int(dib.size()));
        while (res.size() % 4) out << quint8(0);
    }
    QFile file(Name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(res);
}

class VariantStripWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        // A session without LANG: American English, whose variant is chosen first.
        QLocale::setDefault(QLocale::c());
        InitializeResourceKinds();
        koResourceViewGraphics_Initialize();
        Form = ShowMainWindow(Prompts);
        const QString file = Dir.filePath(QStringLiteral("variants.res"));
        ASSERT_NO_FATAL_FAILURE(WriteVariantsRes(file));
        Prompts->OpenName = file;
        Form->Action("ActionFileOpen")->trigger();
        Settle();
        ASSERT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join('\n').toStdString();
        TCustomResourceItem* english = Variant(0x409);
        ASSERT_NE(english, nullptr);
        // The bitmap chosen in the tree, as a person chooses it.
        TTreeView* tree = Atelier()->TreeViewResources();
        QTreeWidgetItem* node = Atelier()->FindItemNode(english);
        ASSERT_NE(node, nullptr);
        for (QTreeWidgetItem* parent = node->parent(); parent; parent = parent->parent()) parent->setExpanded(true);
        tree->scrollToItem(node);
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
        if (Atelier()->SelectPending()) Atelier()->TimerSelectTimer();
        Settle();
        Rows = Atelier()->VariantStrip();
        ASSERT_TRUE(Rows->isVisible());
    }
    void TearDown() override
    {
        CloseMainWindow(Form, Prompts);
        koResourceViewGraphics_Finalize();
        FinalizeResourceKinds();
        QLocale::setDefault(QLocale::system());
    }
    TFrameAtelier* Atelier() const { return Form->FrameAtelier(); }
    TCustomResourceItem* Variant(int Language) const
    {
        return Atelier()->ResourceModule()->Find(TResourceIdent::FromOrdinal(2), TResourceIdent::FromOrdinal(1),
                                                 uint16_t(Language));
    }
    // The variant chosen is row Row's, shows in the editor, and its row is in sight.
    void ExpectChosen(int Row)
    {
        SCOPED_TRACE(Row);
        ASSERT_GE(Row, 0);
        EXPECT_EQ(Rows->CurrentRow(), Row);
        EXPECT_EQ(Atelier()->ChildResourceItem(), Rows->Item(Row));
        EXPECT_EQ(Atelier()->EditResourceItem(), Rows->Item(Row));
        EXPECT_TRUE(Rows->viewport()->rect().contains(Rows->RowRect(Row)));
    }
    // The row's thumbnail shows at the middle of its glyph (16 pixels high, 2 from the top).
    void ExpectThumbnail(int Row)
    {
        SCOPED_TRACE(Row);
        const QImage row = PaintedFrameRow(Rows, Row);
        ASSERT_FALSE(row.isNull());
        EXPECT_EQ(row.pixel(row.width() / 2, 2 + 8) & 0xFFFFFF, VariantRgb(Rows->Item(Row)->Language()) & 0xFFFFFF);
    }

    QTemporaryDir Dir;
    TMainWindowUnits Units;
    TScriptedPrompts* Prompts = nullptr;
    std::unique_ptr<TFormMain> Form;
    TResourceVariantStrip* Rows = nullptr;
};

} // namespace

TEST_F(VariantStripWindow, ThousandsOfLanguagesShowInOneListWhoseRowsAreChosenByClickAndKeys)
{
    ASSERT_EQ(Rows->Count(), VariantCount);
    // One widget for the list, however many variants: no button or widget per variant.
    EXPECT_LT(Atelier()->PanelVariants()->findChildren<QWidget*>().size(), 40);
    EXPECT_EQ(Rows->viewport()->findChildren<QWidget*>().size(), 0);
    for (int row = 0; row < VariantCount; ++row) ASSERT_EQ(Rows->Item(row)->Language(), TLanguageID(uint16_t(row + 1)));
    // The user's language is chosen, far down the list, and brought into sight.
    ExpectChosen(0x409 - 1);
    for (const int row : {0x409 - 1, 0x409}) ExpectThumbnail(row);

    ClickFrameRow(Rows, 3000);
    Settle();
    ExpectChosen(3000);
    ExpectThumbnail(3000);
    // A click on the line between two rows chooses neither.
    const QRect below = Rows->RowRect(3001);
    QTest::mouseClick(Rows->viewport(), Qt::LeftButton, {}, QPoint(below.center().x(), below.top() - 4));
    Settle();
    ExpectChosen(3000);
    // The keys go where the click left the focus.
    ASSERT_EQ(QApplication::focusWidget(), Rows);
    struct TStep {
        Qt::Key Key;
        int Row;
    } steps[] = {{Qt::Key_Down, 3001}, {Qt::Key_Up, 3000}, {Qt::Key_Up, 2999}, {Qt::Key_End, VariantCount - 1},
                 {Qt::Key_Down, VariantCount - 1}, {Qt::Key_Home, 0}, {Qt::Key_PageDown, -1}};
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.Key);
        QTest::keyClick(QApplication::focusWidget(), step.Key);
        Settle();
        // A page down goes as far as the pane shows rows.
        const int row = step.Row >= 0 ? step.Row : Rows->CurrentRow();
        EXPECT_GT(row, step.Row >= 0 ? -1 : 0);
        ExpectChosen(row);
    }
}

TEST_F(VariantStripWindow, ARowsMenuActsOnItsVariantAndItsHintNamesTheLanguage)
{
    ClickFrameRow(Rows, 100);
    Settle();
    TCustomResourceItem* chosen = Rows->Item(100);
    // A hovering pointer learns the row's whole caption, its language's name included.
    const QPoint hint = Rows->RowRect(102).center();
    QHelpEvent hover(QEvent::ToolTip, hint, Rows->viewport()->mapToGlobal(hint));
    QApplication::sendEvent(Rows->viewport(), &hover);
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("Language 0x0067"))) << QToolTip::text().toStdString();
    EXPECT_TRUE(QToolTip::text().contains(QStringLiteral("4x4, 24 bit"))) << QToolTip::text().toStdString();
    QToolTip::hideText();

    // The menu opened on another row deletes that row's variant, not the chosen one.
    TCustomResourceItem* target = Rows->Item(102);
    const QPoint at = Rows->RowRect(102).center();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, at, Rows->viewport()->mapToGlobal(at));
    QApplication::sendEvent(Rows->viewport(), &menuEvent);
    Settle();
    QMenu* menu = Atelier()->ItemCommands()->PopupMenuVariant();
    ASSERT_TRUE(menu->isVisible());
    QAction* remove = Atelier()->ItemCommands()->Action(QStringLiteral("ActionResourceChildDelete"));
    ASSERT_TRUE(remove->isEnabled());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
    Settle();
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(Variant(103), nullptr);
    ASSERT_EQ(Rows->Count(), VariantCount - 1);
    EXPECT_EQ(Rows->RowOfItem(target), -1);
    EXPECT_NE(Variant(101), nullptr);
    EXPECT_EQ(Rows->RowOfItem(chosen), 100);
    // The rows after it moved up in their order, and show their own thumbnails.
    EXPECT_EQ(Rows->Item(102)->Language(), TLanguageID(104));
    ExpectThumbnail(102);
    EXPECT_EQ(Atelier()->EditResourceItem(), Rows->Item(Rows->CurrentRow()));
}
