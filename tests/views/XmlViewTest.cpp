/*
 * Tests the XML resource view: the functions that split a tree node into typed line pieces and
 * pick a style per colour scheme, the factory's choice of which bytes it takes, and the widget
 * that parses bytes into a tree, shows refusals in an error strip, toggles nodes by their glyph
 * and repaints on scheme changes. The fixture initializes the view unit before each test and
 * finalizes it and the resource-view unit afterwards. Show attaches a fresh item to a new view and
 * waits until parsing ends. Helpers turn the tree back into indented markup lines, so tests
 * compare plain text instead of widget state.
 */
#include "../model/TestKinds.h"
#include "../platform/WineModules.h"
#include "platform/PictureWorkers.h"
#include "platform/Streams.h"
#include "views/koResourceViewXML.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QThreadPool>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace {
// Copies the string's UTF-16 code units as raw bytes, two per unit in host byte order and with no
// byte order mark; "<a/>" gives 8 bytes.
QByteArray Utf16(const QString& Text) { return QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2); }

// Holds a declaration, an empty attribute, a comment, a text element and two levels of nesting;
// the expected lines later show the empty processorArchitecture dropped and the description's text
// on a line of its own.
const char* const Manifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
    "  <assemblyIdentity name=\"Kestovar.Atelier\" processorArchitecture=\"\" version=\"1.0.0.0\" type=\"win32\"/>\n"
    "  <!-- what the program depends on -->\n"
    "  <description>A resource editor</description>\n"
    "  <dependency>\n"
    "    <dependentAssembly>\n"
    "      <assemblyIdentity name=\"Common-Controls\" version=\"6.0.0.0\"/>\n"
    "    </dependentAssembly>\n"
    "  </dependency>\n"
    "</assembly>\n";

using TPieces = QList<TXmlLinePiece>;

// The line as text, each piece followed by its kind: "<:0 a:1 />:0".
QString Spelled(const TPieces& Pieces)
{
    QStringList parts;
    for (const TXmlLinePiece& piece : Pieces) parts << piece.Text + QLatin1Char(':') + QString::number(piece.Kind);
    // Joining with '|' keeps pieces that begin with a blank, such as " x", distinguishable in the
    // expected strings.
    return parts.join(QLatin1Char('|'));
}

QString LineOf(QTreeWidgetItem* Item)
{
    // The cast assumes every item in these trees is a TXmlTreeNode; the line is rebuilt from the
    // node's data through XmlLinePieces, and HasChildren decides between ">" and " />".
    auto* node = static_cast<TXmlTreeNode*>(Item);
    QString text;
    for (const TXmlLinePiece& piece : XmlLinePieces(node->Data, node->HasChildren())) text += piece.Text;
    return text;
}

// Every line of the tree, indented by depth, in display order.
QStringList Lines(QTreeWidgetItem* Item, int Depth = 0)
{
    // Two blanks per depth level. Children are listed whether or not the node is expanded, but
    // only items that exist are listed, so a node whose lines are made on opening contributes none
    // until then.
    QStringList lines{QString(Depth * 2, QLatin1Char(' ')) + LineOf(Item)};
    for (int i = 0; i < Item->childCount(); ++i) lines += Lines(Item->child(i), Depth + 1);
    return lines;
}

QStringList Lines(QTreeWidget* Tree)
{
    QStringList lines;
    for (int i = 0; i < Tree->topLevelItemCount(); ++i) lines += Lines(Tree->topLevelItem(i));
    return lines;
}

bool HasPixel(const QImage& Image, const QRect& Line, QRgb Color)
{
    // Intersecting with the image keeps pixel() inside the grab when a row's rectangle reaches
    // past the viewport.
    const QRect Area = Line & Image.rect();
    for (int y = Area.top(); y <= Area.bottom(); ++y)
        for (int x = Area.left(); x <= Area.right(); ++x)
            if ((Image.pixel(x, y) & 0xFFFFFF) == (Color & 0xFFFFFF)) return true;
    return false;
}

bool Handles(const QByteArray& Bytes)
{
    TBytesStream data(Bytes);
    // Asks the factory's class info directly with fixed type "XML" and name "X", so only the
    // content decides.
    return TXmlResourceItemViewFactory::ClassInfo()->Handles(TResourceIdent("XML"), TResourceIdent("X"), &data);
}

class XmlView : public ::testing::Test {
protected:
    void SetUp() override { koResourceViewXML_Initialize(); }
    void TearDown() override
    {
        // Finalized in the reverse order of setup: the XML view unit first, then the resource-view
        // unit.
        koResourceViewXML_Finalize();
        koResourceView_Finalize();
    }
    // Await: a text read on a worker is waited for.
    std::unique_ptr<TXmlResourceItemView> Show(const QByteArray& Bytes, bool Await = true)
    {
        // The item is kept in FItems, which outlives the returned view, so the view never holds a
        // dangling item.
        FItems.push_back(std::make_unique<TTestItem>(TResourceIdent("XML"), TResourceIdent("X")));
        FItems.back()->Data = Bytes;
        auto view = std::make_unique<TXmlResourceItemView>();
        view->resize(500, 300);
        view->GetControl();
        view->SetResourceItem(FItems.back().get());
        view->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        // Waits up to 60 s for Parsing() to clear; with Await false the caller sees the view while
        // a worker is still reading.
        if (Await) EXPECT_TRUE(QTest::qWaitFor([&] { return !view->Parsing(); }, 60000));
        return view;
    }
    // The items outlive the views.
    std::vector<std::unique_ptr<TTestItem>> FItems;
};
} // namespace

TEST(XmlLinePieces, EachNodeTypeHasItsDelimitersAndKinds)
{
    using T = TXmlNodeType;
    struct Case {
        const char* Name;
        // Name, attributes, node type and instruction data, in that order.
        TXmlTreeNodeData Node;
        bool HasChildren;
        const char* Expected;
    } cases[] = {
        {"element without children", {"a", {{"x", "1"}}, T::Element, {}}, false, "<:0|a:1| x:2|=\":0|1:3|\":0| />:0"},
        {"element with children", {"a:b", {}, T::Element, {}}, true, "<:0|a:b:1|>:0"},
        {"empty attribute left out", {"e", {{"empty", ""}, {"full", "v"}}, T::Element, {}}, false,
         "<:0|e:1| full:2|=\":0|v:3|\":0| />:0"},
        {"text, trimmed and on one line", {"\n  two\r\n\tlines  \n", {}, T::Text, {}}, false, "two lines:4"},
        {"comment", {" note ", {}, T::Comment, {}}, false, "<!--:0| note :5|-->:0"},
        {"declaration", {"xml", {{"version", "1.0"}, {"encoding", "UTF-8"}, {"standalone", ""}},
                         T::ProcessingInstruction, {}},
         false, "<?:6|xml:6| version:6|=\":6|1.0:6|\":6| encoding:6|=\":6|UTF-8:6|\":6| ?>:6"},
        {"instruction with data", {"xml-stylesheet", {}, T::ProcessingInstruction, "href=\"a.xsl\""}, false,
         "<?:6|xml-stylesheet:6| href=\"a.xsl\":6| ?>:6"},
        {"CDATA", {"a < b", {}, T::CData, {}}, false, "<![CDATA[:0|a < b:4|]]>:0"},
        {"entity reference", {"ent", {}, T::EntityReference, {}}, false, "&:0|ent:1|;:0"},
        {"attribute value across lines", {"e", {{"v", "a\nb"}}, T::Element, {}}, false,
         "<:0|e:1| v:2|=\":0|a b:3|\":0| />:0"},
    };
    // The case name is streamed so that a failure says which node type broke.
    for (const Case& c : cases) EXPECT_EQ(Spelled(XmlLinePieces(c.Node, c.HasChildren)), c.Expected) << c.Name;

    // A text too long for a line is cut with an ellipsis.
    const TPieces pieces = XmlLinePieces({QString(50000, QLatin1Char('x')), {}, T::Text, {}}, false);
    ASSERT_EQ(pieces.size(), 1);
    // The 50000 characters come back as one piece of MaxXmlPieceLength characters plus U+2026, one
    // character longer than the limit.
    EXPECT_EQ(pieces[0].Text, QString(MaxXmlPieceLength, QLatin1Char('x')) + QChar(0x2026));
}

TEST(XmlLinePieces, SchemesGiveTheirColoursAndStyles)
{
    QPalette palette;
    // Only WindowText is set, so cases expecting 0x112233 show the scheme takes that colour from
    // the palette and not from a fixed value.
    palette.setColor(QPalette::WindowText, QColor(0x11, 0x22, 0x33));
    struct Case {
        TXmlViewColorScheme Scheme;
        int Kind;
        QColor Color;
        bool Bold;
    } cases[] = {
        {csIE, xpDelimiter, QColor(0x0000FF), false},     {csIE, xpAttributeValue, QColor(0x112233), true},
        {csIE, xpSelection, QColor(0xA6CAF0), false},     {csDelphi, xpDelimiter, QColor(0x112233), false},
        {csDelphi, xpElementName, QColor(0x000080), true}, {csDelphi, xpComment, QColor(0x008000), false},
        {csLorn, xpElementName, QColor(0x800000), true},   {csLorn, xpText, QColor(0x008000), false},
        {csLorn, xpSelection, QColor(0xD8E4F8), false},
    };
    for (const Case& c : cases) {
        const TXmlPartStyle style = XmlPartStyle(c.Scheme, c.Kind, palette);
        EXPECT_EQ(style.Color, c.Color) << c.Scheme << " " << c.Kind;
        EXPECT_EQ(style.Bold, c.Bold) << c.Scheme << " " << c.Kind;
    }
    // A kind beyond those the cases use is refused with EAssertionFailed instead of being given a
    // default style.
    EXPECT_THROW(XmlPartStyle(csIE, 8, palette), EAssertionFailed);
}

TEST_F(XmlView, FactoryTakesXmlTextOnly)
{
    struct Case {
        const char* Name;
        QByteArray Data;
        bool Handled;
    } cases[] = {
        {"declaration", "<?xml version=\"1.0\"?><a/>", true},
        {"assembly without declaration", "<assembly manifestVersion=\"1.0\"/>", true},
        {"UTF-8 text after the declaration", "<?xml version=\"1.0\"?><a>\xC3\xA9</a>", true},
        {"UTF-16 with its mark", "\xFF\xFE" + Utf16("<?xml version=\"1.0\"?><a/>"), true},
        {"UTF-16 without mark", Utf16("<?xml version=\"1.0\"?><a/>"), true},
        {"UTF-8 with its mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><a/>", false},
        {"other root element", "<root/>", false},
        {"declaration after a blank", " <?xml version=\"1.0\"?><a/>", false},
        {"binary after the declaration", QByteArray("<?xml \x01\x02\x03", 9), false},
        {"UTF-16 assembly", Utf16("<assembly/>"), false},
    };
    for (const Case& c : cases) EXPECT_EQ(Handles(c.Data), c.Handled) << c.Name;
    // With no stream there is nothing to sniff, so the factory declines.
    EXPECT_FALSE(TXmlResourceItemViewFactory::ClassInfo()->Handles(TResourceIdent("XML"), TResourceIdent("X"), nullptr));

    // Any type and name: the factory is asked for every item.
    TTestItem item(TResourceIdent::FromOrdinal(24), TResourceIdent::FromOrdinal(1));
    item.Data = Manifest;
    TBytesStream data(item.Data);
    EXPECT_EQ(ResourceItemViewDatabase()->Find(item.ResourceType(), item.Name(), {}, &data),
              TXmlResourceItemViewFactory::ClassInfo());
}

TEST_F(XmlView, ShowsTheDocumentFullyExpanded)
{
    auto view = Show(Manifest);
    EXPECT_EQ(view->GetCaption(), "XML document");
    EXPECT_FALSE(view->PanelError->isVisible());
    // The declaration gains a blank before "?>", elements with children end in ">" with no closing
    // tags, and leaf elements end in " />".
    EXPECT_EQ(Lines(view->TreeViewXML),
              QStringList({
                  "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\" ?>",
                  "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">",
                  "  <assemblyIdentity name=\"Kestovar.Atelier\" version=\"1.0.0.0\" type=\"win32\" />",
                  "  <!-- what the program depends on -->",
                  "  <description>",
                  "    A resource editor",
                  "  <dependency>",
                  "    <dependentAssembly>",
                  "      <assemblyIdentity name=\"Common-Controls\" version=\"6.0.0.0\" />",
              }));
    for (QTreeWidgetItemIterator it(view->TreeViewXML); *it; ++it)
        EXPECT_TRUE((*it)->childCount() == 0 || (*it)->isExpanded()) << (*it)->text(0).toStdString();
    // The point (20, 2) lies in the first row, so the declaration is on top and the tree starts
    // unscrolled.
    EXPECT_EQ(view->TreeViewXML->indexAt(QPoint(20, 2)), view->TreeViewXML->IndexOf(view->TreeViewXML->topLevelItem(0)));

    // A document without declaration starts with its root; UTF-16 with a mark reads as well.
    auto utf16 = Show("\xFF\xFE" + Utf16(QString::fromUtf8("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<a b=\"é\"/>")));
    EXPECT_EQ(Lines(utf16->TreeViewXML),
              QStringList({"<?xml version=\"1.0\" encoding=\"UTF-16\" ?>", QString::fromUtf8("<a b=\"é\" />")}));
    // Without a declaration the root element is the first top-level item.
    auto bare = Show("<assembly><!--c--></assembly>");
    EXPECT_EQ(Lines(bare->TreeViewXML), QStringList({"<assembly>", "  <!--c-->"}));
}

TEST_F(XmlView, RefusedTextShowsItsErrorAndLeavesTheTreeEmpty)
{
    // Ten levels of entities, each ten references to the one below.
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j) laughs += (i == 1 ? QByteArray("&lol;") : "&lol" + QByteArray::number(i - 1) + ";");
        laughs += "\">\n";
    }
    // The single &lol9; would expand to ten to the ninth "lol" strings, so the view has to refuse
    // it instead of expanding it.
    laughs += "]>\n<lolz>&lol9;</lolz>\n";
    struct Case {
        const char* Name;
        QByteArray Data;
        // Matched case-insensitively as a substring, so "MB" accepts any message that names the
        // size in megabytes.
        const char* Message; // part of the message
    } cases[] = {
        {"unclosed tags", "<?xml version=\"1.0\"?>\n<a>\n<b>\n</a>", "line"},
        {"billion laughs", laughs, "entit"},
        {"a text of 100 MB", "<?xml version=\"1.0\"?>\n<a>" + QByteArray(100 * 1024 * 1024, 'x') + "</a>", "MB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case gets its own item and view from Show.
        auto view = Show(c.Data);
        EXPECT_TRUE(view->PanelError->isVisible());
        EXPECT_TRUE(view->LabelError->text().contains(QLatin1String(c.Message), Qt::CaseInsensitive))
            << view->LabelError->text().toStdString();
        // A refused text leaves no top-level items at all, not even its declaration.
        EXPECT_EQ(view->TreeViewXML->topLevelItemCount(), 0);

        // Good text afterwards shows and the strip goes.
        FItems.back()->SetData("<?xml version=\"1.0\"?><a/>");
        // Checked right after SetData with no wait, so a short text is parsed before SetData
        // returns and the error strip is hidden again.
        EXPECT_FALSE(view->PanelError->isVisible());
        EXPECT_EQ(Lines(view->TreeViewXML), QStringList({"<?xml version=\"1.0\" ?>", "<a />"}));
    }
}

TEST_F(XmlView, EntitiesAndDocumentTypeAreNotExpanded)
{
    // Each reference would otherwise bring its declaration's nodes along (and those of the ones below).
    auto view = Show("<!DOCTYPE r [<!ENTITY a \"x&b;\"><!ENTITY b \"y\">]><r>&a;&a;<![CDATA[<c>]]></r>");
    // On failure the error label's text is printed.
    EXPECT_FALSE(view->PanelError->isVisible()) << view->LabelError->text().toStdString();
    // The DOCTYPE shows only its name, each &a; stays one reference line with no x or y beneath
    // it, and the CDATA keeps "<c>" literal.
    EXPECT_EQ(Lines(view->TreeViewXML), QStringList({"<!DOCTYPE r>", "<r>", "  &a;", "  &a;", "  <![CDATA[<c>]]>"}));
}

TEST_F(XmlView, GlyphTogglesTheNodeAndKeepsTheTopLine)
{
    QByteArray text = "<?xml version=\"1.0\"?><root>";
    // Sixty groups of two leaves give 180 rows under the root, far more than the 300-pixel view
    // shows, so the tree can scroll.
    for (int i = 0; i < 60; ++i) text += "<group n=\"" + QByteArray::number(i) + "\"><leaf/><leaf/></group>";
    text += "</root>";
    auto view = Show(text);
    TXmlTreeWidget* tree = view->TreeViewXML;
    // Index 1, because top-level item 0 is the declaration.
    QTreeWidgetItem* root = tree->topLevelItem(1);
    QTreeWidgetItem* group = root->child(12);
    // With group 10 on top, group 12 is the seventh row: group 10, two leaves, group 11, two
    // leaves, then group 12.
    tree->scrollToItem(root->child(10), QAbstractItemView::PositionAtTop);
    // The index at the top is kept to prove later that toggling never scrolls.
    const QModelIndex top = tree->indexAt(QPoint(40, 2));
    ASSERT_TRUE(top.isValid());

    const QRect rect = tree->visualRect(tree->IndexOf(group));
    ASSERT_TRUE(tree->viewport()->rect().contains(rect.center()));
    // Five pixels in from the row's left edge lands on the expand glyph, before TextIndent where
    // the text begins.
    const QPoint glyph(rect.left() + 5, rect.center().y());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, glyph);
    EXPECT_FALSE(group->isExpanded());
    EXPECT_EQ(tree->indexAt(QPoint(40, 2)), top);
    // A collapsed node still counts as having children, so its line keeps ">" instead of " />".
    EXPECT_EQ(LineOf(group), "<group n=\"12\">") << "a collapsed node keeps its children";

    // The text beside the glyph and a double click toggle nothing; the glyph again expands.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + TXmlResourceItemView::TextIndent + 4, glyph.y()));
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + TXmlResourceItemView::TextIndent + 4, glyph.y()));
    EXPECT_FALSE(group->isExpanded());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, glyph);
    EXPECT_TRUE(group->isExpanded());
    EXPECT_EQ(tree->indexAt(QPoint(40, 2)), top);

    // A leaf has no glyph to press.
    QTreeWidgetItem* leaf = group->child(0);
    const QRect leafRect = tree->visualRect(tree->IndexOf(leaf));
    // The glyph position on a leaf only selects the row.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(leafRect.left() + 5, leafRect.center().y()));
    EXPECT_EQ(tree->currentItem(), leaf);
    EXPECT_EQ(leaf->childCount(), 0);
}

TEST_F(XmlView, SchemeSwitchRepaintsAndKeepsTheExpansion)
{
    auto view = Show(Manifest);
    TXmlTreeWidget* tree = view->TreeViewXML;
    QTreeWidgetItem* dependency = tree->topLevelItem(1)->child(3);
    ASSERT_EQ(LineOf(dependency), "<dependency>");
    const QRect depRect = tree->visualRect(tree->IndexOf(dependency));
    // Collapsed first, so the scheme switch can be shown to keep a collapsed node collapsed.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(depRect.left() + 5, depRect.center().y()));
    ASSERT_FALSE(dependency->isExpanded());
    QTreeWidgetItem* assembly = tree->topLevelItem(1);
    // The width is recorded in the default scheme to compare it after bold pieces appear.
    const int plainWidth = tree->columnWidth(0);

    // Element names are maroon in the first scheme, navy and bold in the second.
    const QRect line = tree->visualRect(tree->IndexOf(assembly));
    QImage before = tree->viewport()->grab().toImage();
    EXPECT_TRUE(HasPixel(before, line, 0x800000));
    EXPECT_FALSE(HasPixel(before, line, 0x000080));

    // The default scheme's action is checked on opening, and triggering another unchecks it, as
    // the next checks show.
    EXPECT_TRUE(view->MenuColorSchemeIE->isChecked());
    view->MenuColorSchemeDelphi->trigger();
    EXPECT_EQ(view->ColorScheme(), csDelphi);
    EXPECT_TRUE(view->MenuColorSchemeDelphi->isChecked());
    EXPECT_FALSE(view->MenuColorSchemeIE->isChecked());
    QImage after = tree->viewport()->grab().toImage();
    EXPECT_TRUE(HasPixel(after, line, 0x000080));
    EXPECT_FALSE(HasPixel(after, line, 0x800000));
    // Bold element names are wider, so the column width has to be recomputed after the switch.
    EXPECT_NE(tree->columnWidth(0), plainWidth) << "bold pieces change the width of the lines";
    EXPECT_FALSE(dependency->isExpanded());
    EXPECT_TRUE(assembly->isExpanded());

    // The selected line's text lies on the scheme's selection colour.
    view->MenuColorSchemeLorn->trigger();
    EXPECT_EQ(view->ColorScheme(), csLorn);
    // The row is selected after the switch, so the selection fill comes from the third scheme's
    // style.
    tree->setCurrentItem(assembly);
    QImage selected = tree->viewport()->grab().toImage();
    EXPECT_TRUE(HasPixel(selected, line, 0xD8E4F8));
    // The unselected dependency row must not carry the selection colour.
    EXPECT_FALSE(HasPixel(selected, tree->visualRect(tree->IndexOf(dependency)), 0xD8E4F8));

    // The menu holds the three schemes under one entry.
    ASSERT_NE(view->MenuColorScheme->menu(), nullptr);
    QStringList captions;
    for (QAction* action : view->MenuColorScheme->menu()->actions()) captions << action->text();
    EXPECT_EQ(captions, QStringList({"Internet Explorer", "Delphi", "Lorn"}));
    // The popup's first action is the single entry that opens the scheme submenu.
    EXPECT_EQ(view->PopupActionBar1->actions().value(0)->text(), "Color Scheme");
}

TEST_F(XmlView, LinesAreAsWideAsTheirMarkup)
{
    // Three hundred characters of value make one line far wider than the 500-pixel view.
    QByteArray text = "<a long=\"" + QByteArray(300, 'v') + "\"/>";
    auto view = Show(text);
    TXmlTreeWidget* tree = view->TreeViewXML;
    const QFontMetrics metrics(tree->font());
    const int markup = metrics.horizontalAdvance(LineOf(tree->topLevelItem(0)));
    // The column is at least the width of the markup plus TextIndent, so the line is never
    // clipped.
    EXPECT_GE(tree->columnWidth(0), markup + TXmlResourceItemView::TextIndent);
    EXPECT_GT(tree->horizontalScrollBar()->maximum(), 0) << "the line is wider than the view";
}

TEST_F(XmlView, WineXmlResourcesOpenInterop)
{
    // Skipped, not failed, where the modules are absent.
    if (!HasWineModules()) GTEST_SKIP() << "wine's modules are not installed";
    const QDir folder(WineModulesFolder());
    int opened = 0;
    bool msxml = false;
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile file(folder.filePath(name));
        if (!file.open(QIODevice::ReadOnly)) continue;
        const QByteArray bytes = file.readAll();
        // Files that are not PE images are passed over, and images whose resources fail to read
        // are caught and skipped.
        if (!TPEImage::IsPEImage(bytes)) continue;
        QList<TPEResource> resources;
        try {
            resources = TPEImage(bytes).Resources();
        } catch (const Exception&) {
            continue;
        }
        for (const TPEResource& resource : resources) {
            // Only resources the factory would take are opened, by the same content test the
            // database uses.
            if (!Handles(resource.Data)) continue;
            SCOPED_TRACE(QString(name + QLatin1Char(' ') + resource.Name).toStdString());
            auto view = Show(resource.Data);
            EXPECT_FALSE(view->PanelError->isVisible()) << view->LabelError->text().toStdString();
            EXPECT_GT(view->TreeViewXML->topLevelItemCount(), 0);
            ++opened;
            // Records that the named module's XML-type resource was among those opened.
            if (name == "msxml3.dll" && resource.Type == "XML") msxml = true;
        }
    }
    EXPECT_GT(opened, 0);
    EXPECT_TRUE(msxml) << "msxml3.dll's XML resource was not taken";
}

// Writes docs/xml-view.png (or the file ATELIER_XML_VIEW_PNG names): the view on msxml3.dll's XML
// resource. Run by hand from the source folder with --gtest_also_run_disabled_tests.
TEST_F(XmlView, DISABLED_ScreenshotInterop)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine's modules are not installed";
    QFile file(QDir(WineModulesFolder()).filePath(QStringLiteral("msxml3.dll")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray data;
    for (const TPEResource& resource : TPEImage(file.readAll()).Resources())
        if (resource.Type == "XML") data = resource.Data;
    ASSERT_FALSE(data.isEmpty());
    auto view = Show(data);
    view->resize(640, 420);
    // Selecting the first child of the third top-level item puts a selection in the picture; the
    // document must have three top-level items.
    view->TreeViewXML->setCurrentItem(view->TreeViewXML->topLevelItem(2)->child(0));
    // A short wait lets pending paint events run before the grab.
    QTest::qWait(50);
    const QString path = qEnvironmentVariable("ATELIER_XML_VIEW_PNG", QStringLiteral("docs/xml-view.png"));
    EXPECT_TRUE(view->grab().save(path)) << path.toStdString();
}

namespace {
// The rows a tree shows: its top-level nodes and the children of every expanded node, at any depth.
int ShownRows(QTreeWidgetItem* Node)
{
    // A node counts as one row; its children add rows only while it is expanded, so a collapsed
    // node is always exactly one.
    int rows = 1;
    if (Node->isExpanded())
        for (int i = 0; i < Node->childCount(); ++i) rows += ShownRows(Node->child(i));
    return rows;
}
} // namespace

// A manifest of 9,000 classes in nine files opens expanded level by level while the rows shown fit: the
// assembly and the first file are open, the other files closed, and a click on a closed file's glyph opens it.
TEST_F(XmlView, BigDocumentOpensWithinARowBudgetAndItsGlyphsOpenTheRest)
{
    QByteArray text = "<?xml version=\"1.0\"?><assembly>";
    for (int f = 0; f < 9; ++f) {
        text += "<file name=\"f" + QByteArray::number(f) + ".dll\">";
        // Nine files of 1000 classes each give 9000 leaves, far more than the rows a document
        // opens with.
        for (int c = 0; c < 1000; ++c) text += "<comClass clsid=\"{" + QByteArray::number(f * 1000 + c) + "}\"/>";
        text += "</file>";
    }
    text += "</assembly>";
    auto view = Show(text);
    TXmlTreeWidget* tree = view->TreeViewXML;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* assembly = tree->topLevelItem(1);
    ASSERT_EQ(assembly->childCount(), 9);
    EXPECT_TRUE(assembly->isExpanded());
    EXPECT_TRUE(assembly->child(0)->isExpanded());
    for (int f = 1; f < 9; ++f) EXPECT_FALSE(assembly->child(f)->isExpanded()) << f;
    // The declaration, the assembly, the nine files and the first file's 1000 classes: 1 + 1 + 9 +
    // 1000 = 2 + 9 + 1000.
    EXPECT_EQ(ShownRows(tree->topLevelItem(0)) + ShownRows(assembly), 2 + 9 + 1000);
    EXPECT_EQ(LineOf(assembly->child(8)), "<file name=\"f8.dll\">") << "a closed node shows it holds more";
    EXPECT_EQ(assembly->child(8)->childCount(), 0) << "the lines of a closed node are made as it opens";

    QTreeWidgetItem* last = assembly->child(8);
    // 1011 shown rows exceed the viewport, so the last file is scrolled into view before its glyph
    // is clicked.
    tree->scrollToItem(last);
    const QRect rect = tree->visualRect(tree->IndexOf(last));
    ASSERT_TRUE(tree->viewport()->rect().contains(rect.center()));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 5, rect.center().y()));
    EXPECT_TRUE(last->isExpanded());
    // Opening the file creates its 1000 lines at that moment.
    ASSERT_EQ(last->childCount(), 1000);
    EXPECT_EQ(LineOf(last->child(999)), "<comClass clsid=\"{8999}\" />");
    // Closed again and opened, it shows the same lines once.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 5, rect.center().y()));
    EXPECT_FALSE(last->isExpanded());
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, QPoint(rect.left() + 5, rect.center().y()));
    EXPECT_TRUE(last->isExpanded());
    // Reopening finds the lines already made and adds no duplicates, so the count stays 1000.
    EXPECT_EQ(last->childCount(), 1000);
}

// A long text is read on a worker: the tree stays empty until it comes, and a text shown meanwhile is not
// overwritten by it.
TEST_F(XmlView, LongTextIsReadBesideTheWindow)
{
    QByteArray text = "<?xml version=\"1.0\"?><assembly>";
    // Within the rows a document opens with, each line long enough for the whole to go to a worker.
    for (int f = 0; f < 1500; ++f) text += "<file name=\"f" + QByteArray::number(f) + "-" + QByteArray(40, 'n') + ".dll\"/>";
    text += "</assembly>";
    // Guards the premise: a text under the threshold would be parsed at once and never reach the
    // worker.
    ASSERT_GT(text.size(), TXmlResourceItemView::ParseOnWorkerBytes);
    // Without waiting, so the state during the worker's read can be checked.
    auto view = Show(text, false);
    EXPECT_TRUE(view->Parsing());
    // The tree stays empty until the worker's result is delivered.
    EXPECT_EQ(view->TreeViewXML->topLevelItemCount(), 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->Parsing(); }, 60000));
    const QStringList lines = Lines(view->TreeViewXML);
    // The declaration, the assembly and its 1500 files, all shown expanded.
    ASSERT_EQ(lines.size(), 2 + 1500);
    EXPECT_EQ(lines[1], "<assembly>");
    EXPECT_EQ(lines[1501], "  <file name=\"f1499-" + QString(40, u'n') + ".dll\" />");
    EXPECT_FALSE(view->PanelError->isVisible());

    // Read again, then a short text shown before the reading is back.
    FItems.back()->SetData(text + " ");
    // Appending a blank makes the bytes new and long again, so a fresh read starts on a worker.
    EXPECT_TRUE(view->Parsing());
    FItems.back()->SetData("<a/>");
    // The short text is parsed at once and the pending long read no longer counts as parsing.
    EXPECT_FALSE(view->Parsing());
    // Waiting for the worker pool and then handling queued events lets any late result from the
    // long read arrive before the check.
    PictureWorkers()->waitForDone(60000);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    // The late result is dropped, so the tree still shows the short text.
    EXPECT_EQ(Lines(view->TreeViewXML), QStringList({"<a />"}));
}
