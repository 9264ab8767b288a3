// The workspace as it lives in the real main window: its panes docked into the window's dock host,
// the Variants and Frames panes, the default and compact layouts, and the workspace settings.
#include "FrameStripTesting.h"
#include "../model/TestKinds.h"
#include "MainWindowTesting.h"
#include "editors/koAtelierBinary.h"
#include "model/koResourceModuleRes.h"
#include "model/koResources.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesMessages.h"
#include "model/koResourcesModule.h"
#include "platform/RegistryStore.h"
#include "shell/koAtelier.h"
#include "shell/koAtelierFrame.h"
#include "shell/koConfigurationService.h"
#include "shell/koDockForm.h"
#include "shell/koFancyGlyphButton.h"
#include "shell/koMessageList.h"
#include "shell/koTreeView.h"
#include "app/main.h"
#include "designer/koDesignObjectInspector.h"
#include "views/AtelierFrameObjectInspector.h"
#include "views/koResourceViewGeneric.h"

#include <QApplication>
#include <QHelpEvent>
#include <QLocale>
#include <QMainWindow>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QTreeWidget>
#include <deque>
#include <gtest/gtest.h>

namespace {


// An animation: its children are its frames.
class TDockedAnimation : public TTestParent, public ISequencedResourceItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TDockedAnimation, TTestParent)
public:
    using TTestParent::TTestParent;
    // MoveFrame does nothing. The tests need only an item that is an ISequencedResourceItem, so
    // that the workspace treats it as an animation whose children are frames.
    void MoveFrame(int, int) override {}
};

// A frame item with the fixed type "FRAME" and the name given. ParentClass names TTestParent as
// the class that may hold it.
class TDockedFrame : public TTestItem {
    Q_OBJECT
    RESOURCE_ITEM_CLASS(TDockedFrame, TTestItem)
public:
    explicit TDockedFrame(const TResourceIdent& name) : TTestItem(TResourceIdent("FRAME"), name) {}
    static TResourceItemClass ParentClass() { return TTestParent::ClassInfo(); }
};

class DockedWorkspace : public ::testing::Test {
protected:
    // The locale and the configuration factory in use are saved for TearDown. The item kinds, the
    // .res module, the generic view and the binary editor are registered before the window opens.
    void SetUp() override
    {
        FPreviousLocale = QLocale();
        koResourcesKinds_Initialize();
        koResourceModuleRes_Initialize();
        koResourceViewGeneric_Initialize();
        koAtelierBinary_Initialize();
        FPreviousConfiguration = ConfigurationServiceFactory();
        // A subclass sets FRealSettings before it calls this SetUp; otherwise the dummy
        // configuration service is installed, so the window uses no stored settings.
        if (!FRealSettings) SetConfigurationServiceFactory(TDummyConfigurationServiceFactory::ClassInfo());
        OpenWindow();
    }
    // This can be called again after Form.reset() to stand for the next start. The command line is
    // set before show, so the files on it open at start-up.
    void OpenWindow(const QStringList& CommandLine = {})
    {
        auto prompts = std::make_unique<TScriptedPrompts>();
        Prompts = prompts.get();
        Form = std::make_unique<TFormMain>(std::move(prompts));
        Form->SetCommandLine(CommandLine);
        // The size is fixed at 1100×720, so the geometry comparisons in the tests see the same
        // room each time.
        Form->resize(1100, 720);
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        // The window applies the workspace settings once it is on screen.
        Settle();
    }
    // The form goes first, while everything it uses is still registered. Then the atelier is
    // finalized, the configuration factory is restored, the registered parts are finalized and the
    // locale is reset.
    void TearDown() override
    {
        Form.reset();
        koAtelier_Finalize();
        SetConfigurationServiceFactory(FPreviousConfiguration);
        koAtelierBinary_Finalize();
        koResourceViewGeneric_Finalize();
        koResourceModuleRes_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
        QLocale::setDefault(FPreviousLocale);
    }

    TFrameAtelier* Frame() const { return Form->FrameAtelier(); }
    QMainWindow* Host() const { return Frame()->DockHost(); }
    // The Properties pane is looked up by its object name anywhere under the form.
    QWidget* Properties() const { return Form->findChild<QWidget*>(QStringLiteral("PanelPropertyInspector")); }
    // A pane is seen when its dock form is visible in the window and has room.
    bool Seen(QWidget* pane) const
    {
        // A pane counts as seen only when its dock form exists, is visible and is more than 20
        // pixels in both directions, so a form collapsed to a sliver fails.
        TDockForm* form = Frame()->DockFormOf(pane);
        return form && form->isVisible() && form->width() > 20 && form->height() > 20;
    }
    // Lets queued layout work and paints happen.
    // Items are added to a new module by build, which the workspace then shows.
    void Install(const std::function<void(TCustomResourceModule*)>& build)
    {
        // build fills a new module, and InstallModule hands it to the workspace, which then shows
        // it in place of the module it had before.
        auto module = std::make_unique<TResourceModule>();
        build(module.get());
        Frame()->InstallModule(std::move(module), {});
    }
    static TCustomResourceItem* AddGeneric(TCustomResourceModule* module, uint16_t type, uint16_t name, uint16_t language)
    {
        // For example, AddGeneric(module, RT_DIALOG, 100, 0x0407) adds dialog 100 in language
        // 0x0407. release hands ownership to the module's list, and the raw pointer is kept for
        // later lookups.
        auto item = std::make_unique<TResourceItemGeneric>(Ord(name));
        item->SetResourceType(TResourceIdent::FromOrdinal(type));
        item->SetLanguage(TLanguageID(language));
        TCustomResourceItem* raw = item.release();
        module->Items()->Add(raw);
        return raw;
    }
    // Selects a node as a click does and lets the debounce run out.
    void Choose(TCustomResourceItem* item)
    {
        // The node must exist. Its parent is expanded, as a person would have to do to click it,
        // and the pending debounce is run at once.
        QTreeWidgetItem* node = Frame()->FindItemNode(item);
        ASSERT_NE(node, nullptr);
        if (node->parent()) node->parent()->setExpanded(true);
        Frame()->TreeViewResources()->setCurrentItem(node);
        if (Frame()->SelectPending()) Frame()->TimerSelectTimer();
        Settle();
    }
    // Returns the languages of the Variants rows, top to bottom.
    QList<uint16_t> ButtonLanguages() const
    {
        QList<uint16_t> languages;
        for (int i = 0; i < Frame()->VariantStrip()->Count(); ++i)
            languages << uint16_t(Frame()->VariantStrip()->Item(i)->Language());
        return languages;
    }

    // With real settings the window keeps them in a registry file of the test's own.
    bool FRealSettings = false;
    std::unique_ptr<TFormMain> Form;
    TScriptedPrompts* Prompts = nullptr;
    TConfigurationServiceFactoryClass FPreviousConfiguration = nullptr;
    QLocale FPreviousLocale;
};

// A dialog in sixteen languages, added in no order, 0x0BFF being one the language table does not know.
const uint16_t DialogLanguages[] = {0x0419, 0x0C04, 0x0411, 0x0BFF, 0x0409, 0x0804, 0x040C, 0x0405,
                                    0x0407, 0x0412, 0x0416, 0x0413, 0x041D, 0x0406, 0x0410, 0x0404};

TEST_F(DockedWorkspace, VariantsFollowTheirLanguagesAndTheUsersLanguageIsChosen)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TCustomResourceItem* dialog = nullptr;
    // Sixteen variants of dialog 100 are added; the 0x0407 item is kept as the one a German user
    // should get.
    Install([&](TCustomResourceModule* module) {
        for (uint16_t language : DialogLanguages) {
            TCustomResourceItem* item = AddGeneric(module, RT_DIALOG, 100, language);
            if (language == 0x0407) dialog = item;
        }
    });
    Choose(dialog);
    // The expected row order is ascending language identifier, whatever order the items were added
    // in.
    QList<uint16_t> sorted(std::begin(DialogLanguages), std::end(DialogLanguages));
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(ButtonLanguages(), sorted);
    EXPECT_EQ(Frame()->ChildResourceItem(), dialog);
    EXPECT_EQ(Frame()->EditResourceItem(), dialog);
    // The row of the German item must be the strip's current row as well as the item being edited.
    const int german = Frame()->VariantStrip()->RowOfItem(dialog);
    ASSERT_GE(german, 0);
    EXPECT_EQ(Frame()->VariantStrip()->CurrentRow(), german);
}

TEST_F(DockedWorkspace, TheNeutralVariantComesFirstThenTheUsersLanguageThenItsRelatives)
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    struct TCase {
        QList<uint16_t> Languages;
        uint16_t Chosen;
    };
    // In every case the user is German (0x0407).
    const TCase cases[] = {
        {{0x0409, 0x0000, 0x0407}, 0x0000}, // neutral wins over the user's language
        {{0x0409, 0x040C, 0x0407}, 0x0407}, // the user's language
        {{0x0409, 0x0C07, 0x040C}, 0x0C07}, // German (Austria) for a German user
        {{0x0419, 0x0410, 0x040C}, 0x040C}, // nothing near: the lowest identifier, the first button
    };
    for (const TCase& c : cases) {
        std::map<uint16_t, TCustomResourceItem*> items;
        Install([&](TCustomResourceModule* module) {
            for (uint16_t language : c.Languages) items[language] = AddGeneric(module, RT_DIALOG, 7, language);
        });
        // std::map keeps its keys sorted, so begin() holds the lowest identifier. For example, in
        // the first case that is 0x0000, which is also the variant expected to be chosen.
        Choose(items.begin()->second);
        EXPECT_EQ(Frame()->ChildResourceItem(), items[c.Chosen]) << std::hex << c.Chosen;
        // The first button is always the lowest identifier, whichever variant is chosen.
        EXPECT_EQ(Frame()->VariantStrip()->Item(0), items.begin()->second);
    }
}

TEST_F(DockedWorkspace, VariantButtonsNameEveryLanguageAndHintTheWholeName)
{
    TCustomResourceItem* first = nullptr;
    Install([&](TCustomResourceModule* module) {
        // first ends up holding the last item added, 0x0404; any variant of dialog 100 brings up
        // the same buttons.
        for (uint16_t language : DialogLanguages) first = AddGeneric(module, RT_DIALOG, 100, language);
    });
    Choose(first);
    const struct {
        uint16_t Language;
        QString Name;
    } names[] = {
        {0x0BFF, QStringLiteral("Language 0x0BFF")},
        {0x0407, QStringLiteral("German (Germany)")},
        {0x0C04, QStringLiteral("Chinese (Traditional, Hong Kong S.A.R.)")},
    };
    TResourceVariantStrip* rows = Frame()->VariantStrip();
    for (const auto& name : names) {
        int row = -1;
        // Finds the row whose item has the language of this entry, or leaves row at -1 if there is
        // none.
        for (int i = 0; i < rows->Count(); ++i)
            if (rows->Item(i)->Language() == name.Language) row = i;
        ASSERT_GE(row, 0) << name.Name.toStdString();
        // The last line of the caption is compared with the whole language name.
        EXPECT_EQ(rows->RowCaption(row).section(QLatin1Char('\n'), -1), name.Name);
        // What a hovering pointer asks for, before the row was ever painted.
        rows->ScrollToRow(row);
        const QPoint at = rows->RowRect(row).topLeft() + QPoint(5, 5);
        QHelpEvent hover(QEvent::ToolTip, at, rows->viewport()->mapToGlobal(at));
        QApplication::sendEvent(rows->viewport(), &hover);
        EXPECT_TRUE(QToolTip::text().contains(name.Name)) << QToolTip::text().toStdString();
    }
    // Hiding the tooltip keeps it from showing in later tests.
    QToolTip::hideText();
}

TEST_F(DockedWorkspace, TheChosenVariantIsDrawnDownAndTheOthersUp)
{
    // Under the C locale the user's language is taken as 0x0409.
    QLocale::setDefault(QLocale::c()); // a session without LANG: American English
    std::map<uint16_t, TCustomResourceItem*> items;
    TCustomResourceItem* other = nullptr;
    Install([&](TCustomResourceModule* module) {
        for (uint16_t language : {0x0407, 0x0409, 0x040C}) items[language] = AddGeneric(module, RT_DIALOG, 100, language);
        other = AddGeneric(module, RT_DIALOG, 200, 0x0409);
    });
    // The languages whose buttons show the selected look on screen (what the window last painted, not
    // a fresh rendering): the highlight behind their text.
    const auto drawnDown = [this] {
        // Grabs what the window last put on screen and, for each row that lies wholly in the
        // viewport, samples the pixel 3 pixels from the left at half the row's height. A row
        // counts as drawn down when that pixel has the highlight colour.
        Settle();
        const QImage screen = Form->screen()->grabWindow(Form->winId()).toImage();
        QList<uint16_t> languages;
        TResourceVariantStrip* rows = Frame()->VariantStrip();
        for (int i = 0; i < rows->Count(); ++i) {
            const QRect row = rows->RowRect(i);
            const QPoint at = rows->viewport()->mapTo(Form.get(), row.topLeft() + QPoint(3, row.height() / 2));
            if (rows->viewport()->rect().contains(row) && screen.pixelColor(at) == clHighlight())
                languages << uint16_t(rows->Item(i)->Language());
        }
        return languages;
    };
    Choose(items[0x0407]);
    // Choosing the 0x0407 node still selects the user's 0x0409 variant.
    EXPECT_EQ(drawnDown(), QList<uint16_t>{0x0409}) << "the user's language is chosen";
    // The rows are ordered 0x0407, 0x0409, 0x040C, so row 2 is French.
    ClickFrameRow(Frame()->VariantStrip(), 2);
    Settle();
    EXPECT_EQ(Frame()->ChildResourceItem(), items[0x040C]);
    EXPECT_EQ(drawnDown(), QList<uint16_t>{0x040C});
    Choose(other);
    // Leaving the dialog and coming back resets the choice to the user's language, not to the row
    // clicked before.
    Choose(items[0x0407]);
    EXPECT_EQ(drawnDown(), QList<uint16_t>{0x0409});
    // Chosen from elsewhere, through the workspace.
    Frame()->SelectResourceItem(items[0x0407]);
    Settle();
    EXPECT_EQ(Frame()->ChildResourceItem(), items[0x0407]);
    EXPECT_EQ(drawnDown(), QList<uint16_t>{0x0407});
}

TEST_F(DockedWorkspace, VariantButtonsStayInPlaceAcrossSelections)
{
    TCustomResourceItem* dialog = nullptr;
    TCustomResourceItem* other = nullptr;
    Install([&](TCustomResourceModule* module) {
        // dialog ends up as the 0x040C item; the strip shows all three variants whichever of them
        // is chosen.
        for (uint16_t language : {0x0409, 0x0407, 0x040C}) dialog = AddGeneric(module, RT_DIALOG, 100, language);
        other = AddGeneric(module, RT_DIALOG, 200, 0x0409);
    });
    Choose(dialog);
    TResourceVariantStrip* rows = Frame()->VariantStrip();
    ASSERT_EQ(rows->Count(), 3);
    const QRect first = rows->RowRect(0);
    const QRect last = rows->RowRect(2);
    // After six rounds of switching between the two dialogs, the rows must still sit at the
    // geometry they had at first, inside the viewport.
    for (int round = 0; round < 6; ++round) {
        Choose(other);
        Choose(dialog);
    }
    ASSERT_EQ(rows->Count(), 3);
    EXPECT_EQ(rows->RowRect(0), first);
    EXPECT_EQ(rows->RowRect(2), last);
    EXPECT_TRUE(rows->isVisible());
    EXPECT_TRUE(rows->viewport()->rect().contains(first));
}

TEST_F(DockedWorkspace, FramesPaneShowsUnderTheVariantsWhileAnAnimationIsSelected)
{
    TDockedAnimation* animation = nullptr;
    std::vector<TCustomResourceItem*> frames;
    TCustomResourceItem* plain = nullptr;
    Install([&](TCustomResourceModule* module) {
        auto owned = std::make_unique<TDockedAnimation>(Ord(1));
        animation = owned.get();
        module->Items()->Add(owned.release());
        for (int i = 0; i < 3; ++i) {
            auto frame = std::make_unique<TDockedFrame>(Ord(i + 1));
            frames.push_back(frame.get());
            module->Items()->Add(frame.release());
            // SetParent makes each frame a child of the animation, which is what fills the Frames
            // strip.
            frames.back()->SetParent(animation);
        }
        plain = AddGeneric(module, RT_RCDATA, 2, 0);
    });
    // Before anything is selected, the Frames pane is not seen.
    EXPECT_FALSE(Seen(Frame()->PanelFrames()));

    Choose(animation);
    ASSERT_TRUE(Seen(Frame()->PanelFrames()));
    TResourceItemStrip* strip = Frame()->FrameStrip();
    ASSERT_EQ(strip->Count(), 3);
    EXPECT_TRUE(strip->isVisible());
    EXPECT_TRUE(strip->viewport()->rect().contains(strip->RowRect(1)));
    const QRect variants = Frame()->DockFormOf(Frame()->PanelVariants())->geometry();
    const QRect framesRect = Frame()->DockFormOf(Frame()->PanelFrames())->geometry();
    // The Frames dock lines up with the Variants dock on the left and starts at or below its
    // bottom edge.
    EXPECT_EQ(framesRect.left(), variants.left());
    EXPECT_GE(framesRect.top(), variants.bottom());
    EXPECT_TRUE(Seen(Frame()->PanelVariants()));

    // A frame chosen in the pane keeps the pane.
    ClickFrameRow(strip, 1);
    Settle();
    EXPECT_EQ(Frame()->FrameResourceItem(), frames[1]);
    EXPECT_TRUE(Seen(Frame()->PanelFrames()));

    // A plain item hides the Frames pane. Selecting a frame directly through the workspace brings
    // the pane back with that frame current.
    Choose(plain);
    EXPECT_FALSE(Frame()->DockFormOf(Frame()->PanelFrames())->isVisible());
    Frame()->SelectResourceItem(frames[2]);
    Settle();
    EXPECT_EQ(Frame()->FrameResourceItem(), frames[2]);
    EXPECT_TRUE(Seen(Frame()->PanelFrames()));
}

TEST_F(DockedWorkspace, TreeAndButtonPanesTakeThePaneColourAndFollowTheSystemColours)
{
    Install([&](TCustomResourceModule* module) {
        auto owned = std::make_unique<TDockedAnimation>(Ord(1));
        TDockedAnimation* animation = owned.get();
        module->Items()->Add(owned.release());
        auto frame = std::make_unique<TDockedFrame>(Ord(1));
        TCustomResourceItem* child = frame.get();
        module->Items()->Add(frame.release());
        child->SetParent(animation);
    });
    // Items(0) is the animation, because it was added first.
    Choose(Frame()->ResourceModule()->Items()->Items(0));
    ASSERT_TRUE(Seen(Frame()->PanelFrames()));
    // The colour of each pane's empty space, under its buttons or rows.
    const auto colours = [this] {
        // Samples each of the three areas' viewports in the middle, 3 pixels above the bottom,
        // where no row is painted; an area that gives a null image contributes 0.
        QList<QRgb> result;
        for (QAbstractScrollArea* area : {static_cast<QAbstractScrollArea*>(Frame()->TreeViewResources()),
                                          Form->findChild<QAbstractScrollArea*>(QStringLiteral("ScrollBoxChildren")),
                                          Form->findChild<QAbstractScrollArea*>(QStringLiteral("ScrollBoxFrames"))}) {
            const QImage image = area->viewport()->grab().toImage();
            result << (image.isNull() ? 0 : image.pixel(image.width() / 2, image.height() - 3));
        }
        return result;
    };
    const QPalette previous = QApplication::palette();
    // The pane colour is the palette's Base colour, and all three areas paint it.
    EXPECT_EQ(PaneColor(), previous.color(QPalette::Base));
    EXPECT_EQ(colours(), QList<QRgb>(3, PaneColor().rgb()));

    QPalette changed = previous;
    changed.setColor(QPalette::Base, QColor(0xFA, 0xF0, 0xC8));
    // Changing Base in the application palette must repaint all three areas in the new colour, and
    // restoring the palette brings the old colour back.
    QApplication::setPalette(changed);
    Settle();
    EXPECT_EQ(PaneColor(), QColor(0xFA, 0xF0, 0xC8));
    EXPECT_EQ(colours(), QList<QRgb>(3, qRgb(0xFA, 0xF0, 0xC8)));
    QApplication::setPalette(previous);
    Settle();
    EXPECT_EQ(colours(), QList<QRgb>(3, previous.color(QPalette::Base).rgb()));
}

TEST_F(DockedWorkspace, LayoutsBringBackClosedPanesAndDiffer)
{
    QWidget* properties = Properties();
    ASSERT_NE(properties, nullptr);
    ASSERT_NE(Frame()->DockFormOf(properties), nullptr);
    QWidget* resources = Frame()->PanelResources();
    QWidget* variants = Frame()->PanelVariants();
    QWidget* preview = Frame()->PanelPreview();
    QWidget* editor = Frame()->PanelEditor();
    const auto rect = [this](QWidget* pane) {
        TDockForm* form = Frame()->DockFormOf(pane);
        // Gives a dock form's rectangle in the form's coordinates, so panes in different docks can
        // be compared.
        return QRect(form->mapTo(Form.get(), QPoint(0, 0)), form->size());
    };
    // Each layout must reopen the three closed panes and leave Frames and Messages hidden. The
    // loop ends with the default layout applied, which is what the checks below measure.
    for (const char* action : {"ActionLayoutRestoreCompact", "ActionLayoutRestore"}) {
        SCOPED_TRACE(action);
        // Closed as their caption's close button does.
        for (QWidget* pane : {properties, preview, variants}) Frame()->DockFormOf(pane)->close();
        Settle();
        ASSERT_FALSE(Seen(properties));
        Form->Action(QString::fromLatin1(action))->trigger();
        Settle();
        for (QWidget* pane : {resources, variants, preview, editor, properties})
            EXPECT_TRUE(Seen(pane)) << pane->objectName().toStdString();
        EXPECT_FALSE(Frame()->DockFormOf(Frame()->PanelFrames())->isVisible());
        EXPECT_FALSE(Frame()->DockFormOf(Form->MessagesPane())->isVisible());
    }

    // Default: the tree and the variants side by side, the properties under the tree.
    EXPECT_GE(rect(variants).left(), rect(resources).right());
    EXPECT_GE(rect(properties).top(), rect(resources).bottom());
    EXPECT_EQ(rect(properties).left(), rect(resources).left());
    EXPECT_LT(rect(properties).right(), rect(editor).left());
    // The editor's left edge in the default layout is kept, so the later switch back can be
    // compared with it.
    const int defaultLeft = rect(editor).left();

    // Compact: one column each side, narrower; the properties move under the preview.
    Form->Action(QStringLiteral("ActionLayoutRestoreCompact"))->trigger();
    Settle();
    EXPECT_EQ(rect(variants).left(), rect(resources).left());
    EXPECT_GE(rect(variants).top(), rect(resources).bottom());
    EXPECT_EQ(rect(properties).left(), rect(preview).left());
    EXPECT_GE(rect(properties).top(), rect(preview).bottom());
    EXPECT_GT(rect(properties).left(), rect(editor).right());
    // The compact layout moves the editor to the left but keeps it more than 400 pixels wide.
    EXPECT_LT(rect(editor).left(), defaultLeft);
    EXPECT_GT(rect(editor).width(), 400);

    // And back: the default comes back as it was.
    Form->Action(QStringLiteral("ActionLayoutRestore"))->trigger();
    Settle();
    EXPECT_EQ(rect(editor).left(), defaultLeft);
    EXPECT_GE(rect(variants).left(), rect(resources).right());
}

// The default layout leaves room for what the panes show: a resource name such as
// SHELL_ABOUT_DIALOG under its type in the tree, and in the Properties pane under it a property's name
// beside a value such as 0x00000000.
TEST_F(DockedWorkspace, TheDefaultLayoutShowsNamesAndValuesWhole)
{
    const QString name = QStringLiteral("SHELL_ABOUT_DIALOG");
    TCustomResourceItem* dialog = nullptr;
    Install([&](TCustomResourceModule* module) {
        auto item = std::make_unique<TResourceItemGeneric>(TResourceIdent(name));
        item->SetResourceType(TResourceIdent::FromOrdinal(RT_DIALOG));
        dialog = item.release();
        module->Items()->Add(dialog);
    });
    Form->Action(QStringLiteral("ActionLayoutRestore"))->trigger();
    Settle();
    Choose(dialog);

    QTreeWidget* tree = Frame()->TreeViewResources();
    QTreeWidgetItem* node = Frame()->FindItemNode(dialog);
    ASSERT_NE(node, nullptr);
    const QRect row = tree->visualItemRect(node);
    // The text ends where it does after the row's left edge plus the icon width, the name's
    // advance and 8 pixels of margin; that point must fit in the viewport.
    const int textEnds = row.left() + tree->iconSize().width() + QFontMetrics(tree->font()).horizontalAdvance(name) + 8;
    EXPECT_LE(textEnds, tree->viewport()->width()) << "the name is cut off";

    TRunTimeObjectInspector* inspector = Form->FramePropertyInspector()->Inspector();
    const QFontMetrics metrics(inspector->font());
    EXPECT_GE(inspector->NameBoundsWidth(), metrics.horizontalAdvance(QStringLiteral("Dialog Style")));
    // After the name column, the inspector must still have room for "0x00000000" plus 16 pixels.
    EXPECT_GE(inspector->width() - inspector->NameBoundsWidth(), metrics.horizontalAdvance(QStringLiteral("0x00000000")) + 16)
        << "values are cut off";
}

TEST_F(DockedWorkspace, LayoutsKeepTheMessagesShownAndTheFramesOfASelectedAnimation)
{
    TDockedAnimation* animation = nullptr;
    Install([&](TCustomResourceModule* module) {
        auto owned = std::make_unique<TDockedAnimation>(Ord(1));
        animation = owned.get();
        module->Items()->Add(owned.release());
        auto frame = std::make_unique<TDockedFrame>(Ord(1));
        TCustomResourceItem* raw = frame.get();
        module->Items()->Add(frame.release());
        raw->SetParent(animation);
    });
    Choose(animation);
    // Logging a warning is what brings up the Messages pane, which both layouts must then keep
    // shown with its one row.
    LogMessage(QStringLiteral("Something to read"), rmWarning);
    Settle();
    ASSERT_TRUE(Seen(Form->MessagesPane()));
    for (const char* action : {"ActionLayoutRestoreCompact", "ActionLayoutRestore"}) {
        Form->Action(QString::fromLatin1(action))->trigger();
        Settle();
        EXPECT_TRUE(Seen(Form->MessagesPane())) << action;
        EXPECT_TRUE(Seen(Frame()->PanelFrames())) << action;
        EXPECT_EQ(Form->ListViewMessages()->model()->rowCount(), 1) << action;
    }
}

// The window with the settings store the program uses, kept in a temporary registry file.
class DockedWorkspaceSettings : public DockedWorkspace {
protected:
    // The registry file is set before the configuration service is initialised, and the old file
    // name is kept for TearDown. FRealSettings is set before the base SetUp, so that SetUp keeps
    // the real service.
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        FFile = FDir.filePath(QStringLiteral("registry.json"));
        FPreviousFile = SetRegistryFileName(FFile);
        koConfigurationService_Initialize();
        SetConfigurationServiceRoot({}, QString::fromLatin1(ConfigurationServiceAtelierRoot));
        FRealSettings = true;
        DockedWorkspace::SetUp();
    }
    // TearDown runs in the reverse order of SetUp.
    void TearDown() override
    {
        DockedWorkspace::TearDown();
        koConfigurationService_Finalize();
        SetRegistryFileName(FPreviousFile);
    }
    // The key is the atelier root followed by Forms\Main, with backslashes as separators.
    QString MainKey() const { return QString::fromLatin1(ConfigurationServiceAtelierRoot) + QStringLiteral("Forms\\Main"); }

    QTemporaryDir FDir;
    QString FFile;
    QString FPreviousFile;
};

TEST_F(DockedWorkspaceSettings, TheLayoutIsSavedAsHexadecimalTextAndComesBackAtTheNextStart)
{
    // A fresh profile applies nothing.
    EXPECT_FALSE(Frame()->Settings()->Valid());
    EXPECT_FALSE(TRegistryStore(FFile).ValueExists(MainKey(), QStringLiteral("Valid")));
    Form->Action(QStringLiteral("ActionLayoutRestoreCompact"))->trigger();
    Settle();
    // The host's state under the compact layout is what the next start should restore.
    const QByteArray state = Host()->saveState();
    // The sizes the panes had, which the next start gives them again.
    std::vector<QSize> sizes;
    const auto paneSizes = [this] {
        std::vector<QSize> result;
        for (QWidget* pane : std::initializer_list<QWidget*>{Frame()->PanelResources(), Frame()->PanelVariants(),
                                                             Frame()->PanelPreview(), Properties()})
            result.push_back(Frame()->DockFormOf(pane)->size());
        return result;
    };
    sizes = paneSizes();
    // Destroying the form writes its settings: the store holds Valid as "1" right after.
    Form.reset();

    const TRegistryStore disk(FFile);
    EXPECT_EQ(disk.ReadString(MainKey(), QStringLiteral("Valid")), QStringLiteral("1"));
    const QString layout = disk.ReadString(MainKey(), QStringLiteral("Layout"));
    // The layout is stored as uppercase hexadecimal, two characters per byte; for example, bytes
    // 0x0A 0xFF are stored as "0AFF".
    EXPECT_EQ(layout, QString::fromLatin1(state.toHex().toUpper()));
    EXPECT_EQ(layout.size(), 2 * state.size());

    // The reopened window reads the same text, arranges the panes in the compact way and gives
    // them back the sizes recorded before the close.
    OpenWindow();
    EXPECT_TRUE(Frame()->Settings()->Valid());
    EXPECT_EQ(Frame()->Settings()->Layout(), layout);
    const auto rect = [this](QWidget* pane) {
        TDockForm* form = Frame()->DockFormOf(pane);
        return QRect(form->mapTo(Form.get(), QPoint(0, 0)), form->size());
    };
    // The compact arrangement: the variants under the tree, the properties under the preview.
    EXPECT_EQ(rect(Frame()->PanelVariants()).left(), rect(Frame()->PanelResources()).left());
    EXPECT_GE(rect(Frame()->PanelVariants()).top(), rect(Frame()->PanelResources()).bottom());
    EXPECT_EQ(rect(Properties()).left(), rect(Frame()->PanelPreview()).left());
    EXPECT_TRUE(Seen(Frame()->PanelResources()));
    EXPECT_EQ(paneSizes(), sizes);
    EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
}

TEST_F(DockedWorkspaceSettings, SettingsApplyOnlyOnceTheyWereSaved)
{
    TAtelierSettings* settings = Frame()->Settings();
    const QByteArray before = Host()->saveState();
    // Not valid: a layout text is ignored, whatever it holds.
    settings->SetLayout(QStringLiteral("00"));
    EXPECT_FALSE(settings->ApplySettings());
    EXPECT_EQ(Host()->saveState(), before);
    // Valid after an update, which takes the host's state as it stands.
    ASSERT_TRUE(settings->UpdateSettings());
    EXPECT_TRUE(settings->Valid());
    EXPECT_EQ(settings->Layout(), QString::fromLatin1(before.toHex().toUpper()));
    ConfigurationService()->SaveSettings(QStringLiteral("Forms\\Main"), settings);
    TAtelierSettings reread(Frame());
    ASSERT_TRUE(ConfigurationService()->LoadSettings(QStringLiteral("Forms\\Main"), &reread));
    EXPECT_TRUE(reread.Valid());
    EXPECT_EQ(reread.Layout(), settings->Layout());
}

TEST_F(DockedWorkspaceSettings, ADamagedLayoutStartsWithTheDefaultLayoutAndSaysSo)
{
    const QString warning = QStringLiteral("The saved layout of the panes could not be read; the default layout was restored");
    const QString file = FDir.filePath(QStringLiteral("two.res"));
    WritePayloadRes(file, 2);
    const struct {
        const char* layout;
        QStringList commandLine;
    } cases[] = {
        {"ABC", {}},      // odd length
        {"ZZ00", {}},     // no hexadecimal
        {"DEADBEEF", {}}, // no layout
        {"DEADBEEF", {file}}, // a file opened at start-up begins with an empty Messages pane before it
    };
    for (const auto& [layout, commandLine] : cases) {
        SCOPED_TRACE(layout);
        // Closing the window from the previous start writes Valid as "1", which the ASSERT below
        // checks before the layout text is replaced with damaged text.
        Form.reset();
        {
            TRegistryStore disk(FFile);
            ASSERT_EQ(disk.ReadString(MainKey(), QStringLiteral("Valid")), QStringLiteral("1"));
            disk.WriteString(MainKey(), QStringLiteral("Layout"), QString::fromLatin1(layout));
        }
        // Whether or not a file is opened at start-up, the window must start with exactly one
        // message, the warning, and with the default columns.
        OpenWindow(commandLine);
        EXPECT_EQ(Form->Filename(), commandLine.value(0));
        EXPECT_TRUE(Prompts->Errors.isEmpty()) << Prompts->Errors.join(QLatin1Char('\n')).toStdString();
        Settle();
        QStringList messages;
        for (int i = 0; i < Form->MessageList()->rowCount(); ++i) messages << Form->MessageList()->Text(i);
        EXPECT_EQ(messages, QStringList{warning});
        EXPECT_TRUE(Seen(Form->MessagesPane()));
        for (QWidget* pane : {static_cast<QWidget*>(Frame()->PanelResources()), static_cast<QWidget*>(Frame()->PanelVariants()),
                              static_cast<QWidget*>(Frame()->PanelPreview())})
            EXPECT_TRUE(Seen(pane)) << pane->objectName().toStdString();
        const QRect resources = Frame()->DockFormOf(Frame()->PanelResources())->geometry();
        const QRect variants = Frame()->DockFormOf(Frame()->PanelVariants())->geometry();
        EXPECT_GE(variants.left(), resources.right()) << "the default columns";
    }
}

} // namespace

#include "DockedWindowWorkspaceTest.moc"

namespace {
TEST_F(DockedWorkspace, ChoosingTheSameResourceAgainKeepsItsVariantButtonDown)
{
    QLocale::setDefault(QLocale::c()); // a session without LANG: American English
    std::map<uint16_t, TCustomResourceItem*> items;
    Install([&](TCustomResourceModule* module) {
        // Under the C locale the user's language is 0x0409. items.begin() is 0x0401, the lowest
        // identifier, and choosing it still marks the 0x0409 variant.
        for (uint16_t language : {0x0401, 0x0409, 0x0402}) items[language] = AddGeneric(module, RT_DIALOG, 7, language);
    });
    Choose(items.begin()->second);
    auto checkedLanguages = [this] {
        QList<uint16_t> languages;
        // An empty list means that no row is current.
        if (const int row = Frame()->VariantStrip()->CurrentRow(); row >= 0)
            languages << Frame()->VariantStrip()->Item(row)->Language();
        return languages;
    };
    EXPECT_EQ(checkedLanguages(), QList<uint16_t>{0x0409});
    // A second click on the same node rebuilds the buttons; the chosen variant stays marked.
    Frame()->SelectNode(Frame()->FindItemNode(items[0x0409]), false);
    Settle();
    EXPECT_EQ(Frame()->EditResourceItem(), items[0x0409]);
    EXPECT_EQ(checkedLanguages(), QList<uint16_t>{0x0409});
}
} // namespace
