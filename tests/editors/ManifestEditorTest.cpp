// The manifest editor and its list grids: what each page shows of a manifest and what a change on it
// writes, read back through the XML layer; the grids' keys; broken XML; wine's manifests.
#include "../platform/WineModules.h"
#include "editors/koAtelierManifest.h"
#include "editors/koAtelierText.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemManifest.h"
#include "model/koResources.h"
#include "model/koResourcesModule.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "platform/XmlDom.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QToolButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QDialog>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <optional>

namespace manifest_editor_test {

const QString V1 = QStringLiteral("urn:schemas-microsoft-com:asm.v1");
const QString V2 = QStringLiteral("urn:schemas-microsoft-com:asm.v2");
const QString V3 = QStringLiteral("urn:schemas-microsoft-com:asm.v3");
const QString Compat = QStringLiteral("urn:schemas-microsoft-com:compatibility.v1");
const QString WS = QStringLiteral("http://schemas.microsoft.com/SMI/2005/WindowsSettings");
const QString Vista = QStringLiteral("{e2011457-1546-43c5-a5fe-008deee3d3f0}");
const QString Win7 = QStringLiteral("{35138b9a-5d96-4fbd-8e2d-a2440225f93a}");

// The errors the application's handler received.
class ErrorCatcher {
public:
    ErrorCatcher()
    {
        FFormer = SetApplicationExceptionHandler([this](std::exception_ptr error) {
            try {
                std::rethrow_exception(error);
            } catch (const Exception& e) {
                Errors << e.Message();
            }
        });
    }
    ~ErrorCatcher() { SetApplicationExceptionHandler(FFormer); }
    QStringList Errors;

private:
    TApplicationExceptionHandler FFormer;
};

// Return in a cell editor: the editor hands its text over on the next turn of the event loop.
void Return()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
}

// Fills a grid's first column: "" leaves a row empty.
void Fill(TManifestStringGrid& Grid, const QStringList& Rows)
{
    Grid.SetRowCount(Grid.FixedRows() + int(Rows.size()));
    for (int i = 0; i < Rows.size(); ++i) Grid.SetCells(0, Grid.FixedRows() + i, Rows[i]);
}

QStringList Column(const TManifestStringGrid& Grid, int Col = 0)
{
    QStringList result;
    for (int r = Grid.FixedRows(); r < Grid.RowCount(); ++r) result << Grid.Cells(Col, r);
    return result;
}

// The grids ---------------------------------------------------------------------------------------

TEST(ManifestGrid, ClassIdentifiersAreStrict)
{
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"{e2011457-1546-43c5-a5fe-008deee3d3f0}", true},
        {"{E2011457-1546-43C5-A5FE-008DEEE3D3F0}", true},
        {"e2011457-1546-43c5-a5fe-008deee3d3f0", false},   // no braces
        {"{e2011457-1546-43c5-a5fe-008deee3d3f0", false},  // one brace
        {"{e2011457-1546-43c5-a5fe-008deee3d3fg}", false}, // not hex
        {"{e20114571546-43c5-a5fe-008deee3d3f0-}", false}, // dash moved
        {"{e2011457-1546-43c5-a5fe-008deee3d3f00}", false},
        {"{00000000-0000-0000-0000-000000000000}", true},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsClassIdentifier(QString::fromLatin1(c.text)), c.valid) << c.text;

    EXPECT_EQ(OSIdentifierFromText(QString()), QString());
    EXPECT_EQ(OSIdentifierFromText(QStringLiteral("Windows 7 (%1)").arg(Win7)), Win7);
    EXPECT_EQ(OSIdentifierFromText(QStringLiteral("Windows Vista (%1)").arg(Vista)), Vista);
    // The known systems by name alone, as a person types them; other text is no system.
    EXPECT_EQ(OSIdentifierFromText(QStringLiteral("Windows 7")), Win7);
    EXPECT_EQ(OSIdentifierFromText(QStringLiteral("windows 10 and 11")), QStringLiteral("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"));
    EXPECT_EQ(OSIdentifierFromText(QStringLiteral("Windows 8.1")), QStringLiteral("{1f676c76-80e1-4239-95bb-83d0f6d0da78}"));
    EXPECT_EQ(OSIdentifierFromText(QStringLiteral("Windows 12")), QString());
    // An identifier nobody knows is still one.
    EXPECT_EQ(OSIdentifierFromText(QStringLiteral("{00000000-1111-2222-3333-444444444444}")),
              QStringLiteral("{00000000-1111-2222-3333-444444444444}"));
    EXPECT_EQ(OSDisplayText(OSIdentifiers[1]), QStringLiteral("Windows 7 (%1)").arg(Win7));
}

TEST(ManifestGrid, DeleteRowTable)
{
    const struct {
        const char* name;
        bool heading;
        QStringList rows;
        int current;
        int row;
        int result;
        QStringList left;
        int currentAfter;
    } cases[] = {
        {"only data row is emptied", true, {"a"}, 1, 1, 1, {""}, 1},
        {"only row without heading", false, {"a"}, 0, 0, 0, {""}, 0},
        {"middle row", true, {"a", "b", "c"}, 2, 2, 2, {"a", "c"}, 2},
        {"last of several: the row above", true, {"a", "b", "c"}, 3, 3, 2, {"a", "b"}, 2},
        {"first row", false, {"a", "b"}, 0, 0, 0, {"b"}, 0},
        {"heading row is no data row", true, {"a", "b"}, 1, 0, 0, {"a", "b"}, 1},
        {"past the end", true, {"a", "b"}, 1, 3, 3, {"a", "b"}, 1},
        {"negative", false, {"a"}, 0, -1, -1, {"a"}, 0},
        {"another row than the current", true, {"a", "b", "c"}, 1, 3, 2, {"a", "b"}, 1},
    };
    for (const auto& c : cases) {
        std::unique_ptr<TManifestStringGrid> grid;
        if (c.heading) grid = std::make_unique<TDependecyStringGrid>();
        else grid = std::make_unique<TCompatibilityStringGrid>();
        if (c.heading) grid->SetColCount(2);
        Fill(*grid, c.rows);
        grid->SetCells(grid->ColCount() - 1, grid->RowCount() - 1, grid->ColCount() > 1 ? QStringLiteral("x") : grid->Cells(0, grid->RowCount() - 1));
        grid->SetRow(c.current);
        EXPECT_EQ(grid->DeleteRow(c.row), c.result) << c.name;
        EXPECT_EQ(Column(*grid), c.left) << c.name;
        EXPECT_EQ(grid->Row(), c.currentAfter) << c.name;
    }
}

TEST(ManifestGrid, InsertRowMovesRowsDownAndFollowsTheCurrentRow)
{
    TDependecyStringGrid grid;
    grid.SetColCount(2);
    Fill(grid, {"a", "b"});
    grid.SetCells(1, 2, QStringLiteral("b2"));
    grid.SetRow(2);
    EXPECT_EQ(grid.InsertRow(2, QStringLiteral("new")), 2);
    EXPECT_EQ(Column(grid), QStringList({"a", "new", "b"}));
    EXPECT_EQ(Column(grid, 1), QStringList({"", "", "b2"})) << "the row the user inserts is empty";
    EXPECT_EQ(grid.Row(), 3) << "the current row stays with its row";
    // Past the end appends; the heading is never moved.
    EXPECT_EQ(grid.InsertRow(9, QStringLiteral("end")), 4);
    EXPECT_EQ(grid.InsertRow(0, QStringLiteral("top")), 1);
    EXPECT_EQ(Column(grid), QStringList({"top", "a", "new", "b", "end"}));
    EXPECT_EQ(grid.Cells(0, 0), QString());

    EXPECT_FALSE(grid.IsEmpty());
    TCompatibilityStringGrid list;
    list.SetRowCount(0);
    EXPECT_TRUE(list.IsEmpty());
    list.InsertRow(list.Row(), QString());
    EXPECT_TRUE(list.IsEmpty()) << "one empty row";
    list.InsertRow(0, QString());
    EXPECT_FALSE(list.IsEmpty()) << "two rows, empty or not";
}

TEST(ManifestGrid, OnChangeOncePerRealChange)
{
    TDependecyStringGrid grid;
    grid.SetColCount(2);
    int changes = 0;
    grid.OnChange = [&] { ++changes; };
    grid.SetCells(0, 1, QStringLiteral("a"));
    grid.SetCells(0, 1, QStringLiteral("a"));
    grid.SetCells(1, 1, QString());
    EXPECT_EQ(changes, 1);

    // An edit arrives through the same setter: typing into the editor and leaving it.
    grid.resize(300, 200);
    grid.show();
    grid.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
    grid.SetRow(1);
    grid.setCurrentCell(0, 1);
    QTest::keyClick(&grid, Qt::Key_F2);
    ASSERT_TRUE(grid.EditorMode());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("bc"));
    Return();
    EXPECT_EQ(grid.Cells(1, 1), QStringLiteral("bc"));
    EXPECT_EQ(changes, 2);
}

class ManifestGridKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        Window.resize(400, 300);
        Grid = new TDependecyStringGrid(&Window);
        Grid->SetColCount(2);
        Grid->setGeometry(0, 0, 300, 200);
        Other = new QLineEdit(&Window);
        Other->setGeometry(0, 220, 200, 24);
        Window.show();
        Window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&Window));
        Grid->setFocus();
    }
    void Key(int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(Key), Modifiers);
    }
    void Type(const QString& Text) { QTest::keyClicks(QApplication::focusWidget(), Text); }
    ErrorCatcher Catcher;
    QWidget Window;
    TManifestStringGrid* Grid;
    QLineEdit* Other;
};

TEST_F(ManifestGridKeys, DownOnTheLastRowAppendsAndLeavingItEmptyRemovesIt)
{
    Fill(*Grid, {"a", "b"});
    Grid->SetRow(2);
    Key(Qt::Key_Down);
    EXPECT_EQ(Grid->RowCount(), 4);
    EXPECT_EQ(Grid->Row(), 3);
    EXPECT_TRUE(Grid->EditorMode()) << "the new row is edited at once";
    Key(Qt::Key_Up);
    EXPECT_EQ(Column(*Grid), QStringList({"a", "b"}));
    EXPECT_EQ(Grid->Row(), 2);

    // Typed into, the row stays.
    Key(Qt::Key_Down);
    Type(QStringLiteral("c"));
    Key(Qt::Key_Up);
    EXPECT_EQ(Column(*Grid), QStringList({"a", "b", "c"}));

    // An empty row left downwards: the grid lands on the row that moved up into the target's place.
    Grid->SetRow(1);
    Key(Qt::Key_Insert);
    EXPECT_EQ(Column(*Grid), QStringList({"", "a", "b", "c"}));
    EXPECT_EQ(Grid->Row(), 1);
    Key(Qt::Key_Escape);
    Key(Qt::Key_Down);
    EXPECT_EQ(Column(*Grid), QStringList({"a", "b", "c"}));
    EXPECT_EQ(Grid->Row(), 1) << "the row that was below the empty one";
    EXPECT_TRUE(Catcher.Errors.isEmpty()) << Catcher.Errors.join(u'\n').toStdString();
}

TEST_F(ManifestGridKeys, CtrlUpDownAndCtrlDelete)
{
    Fill(*Grid, {"a", "b", "c"});
    int changes = 0;
    Grid->OnChange = [&] { ++changes; };
    Grid->SetRow(2);
    Key(Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Grid->Row(), 3);
    Key(Qt::Key_Up, Qt::ControlModifier);
    EXPECT_EQ(Grid->Row(), 1);
    Key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Column(*Grid), QStringList({"b", "c"}));
    EXPECT_EQ(changes, 1) << "a deleted row is a change";

    // Delete alone belongs to the editor: it deletes a character, not the row.
    Key(Qt::Key_F2);
    ASSERT_TRUE(Grid->EditorMode());
    Key(Qt::Key_Home);
    Key(Qt::Key_Delete);
    Return();
    EXPECT_EQ(Column(*Grid), QStringList({"", "c"}));
}

TEST(ManifestCompatibilityGrid, IdentifiersAcceptedUnknownNamesRefusedEmptyRowsNever)
{
    ErrorCatcher catcher;
    QWidget window;
    window.resize(400, 300);
    auto* grid = new TCompatibilityStringGrid(&window);
    grid->setGeometry(0, 0, 380, 200);
    auto* other = new QLineEdit(&window);
    other->setGeometry(0, 220, 200, 24);
    window.show();
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    grid->setFocus();
    grid->SetRow(0);
    const auto key = [](int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(Key), Modifiers);
    };

    // Empty: never refused, moving on or leaving the grid.
    EXPECT_NO_THROW(grid->ValidateCurrentRow());
    other->setFocus();
    EXPECT_TRUE(catcher.Errors.isEmpty());
    EXPECT_TRUE(other->hasFocus());

    grid->setFocus();
    key(Qt::Key_F2);
    ASSERT_TRUE(grid->EditorMode());
    QTest::keyClicks(QApplication::focusWidget(), Vista);
    key(Qt::Key_Down);
    EXPECT_TRUE(catcher.Errors.isEmpty()) << catcher.Errors.join(u'\n').toStdString();
    EXPECT_EQ(grid->Cells(0, 0), Vista);
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->Row(), 1);

    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Windows 95"));
    key(Qt::Key_Up);
    EXPECT_EQ(catcher.Errors, QStringList{QStringLiteral("Invalid OS identifier")});
    EXPECT_EQ(grid->Row(), 1) << "the row keeps the focus";
    catcher.Errors.clear();
    other->setFocus();
    EXPECT_EQ(catcher.Errors, QStringList{QStringLiteral("Invalid OS identifier")});
    EXPECT_TRUE(grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget())) << "the grid takes the focus back";

    // A modal box taking the focus for a moment (the one that tells the refusal) is not leaving the row:
    // no second message.
    catcher.Errors.clear();
    {
        QDialog box(&window);
        box.setModal(true);
        auto* ok = new QPushButton(QStringLiteral("OK"), &box);
        box.show();
        box.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&box));
        ok->setFocus();
        QApplication::processEvents();
        EXPECT_TRUE(ok->hasFocus());
        EXPECT_TRUE(catcher.Errors.isEmpty()) << catcher.Errors.join(u'\n').toStdString();
    }
    window.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    grid->setFocus();

    // Ctrl+Delete takes the bad row away.
    catcher.Errors.clear();
    grid->setFocus();
    key(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(Column(*grid), QStringList{Vista});
    EXPECT_TRUE(catcher.Errors.isEmpty());
}

// The editor --------------------------------------------------------------------------------------

const char* const FullManifest = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity type="win32" name="Test.App" version="2.0.0.0" processorArchitecture="amd64"/>
  <description>A test</description>
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"
        processorArchitecture="*" publicKeyToken="6595b64144ccf1df" language="*"/>
    </dependentAssembly>
  </dependency>
  <file name="app.dll" hash="0123456789abcdef0123456789abcdef01234567" hashalg="SHA1"/>
  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">
    <security>
      <requestedPrivileges>
        <requestedExecutionLevel level="highestAvailable" uiAccess="true"/>
      </requestedPrivileges>
    </security>
  </trustInfo>
  <compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">
    <application>
      <supportedOS Id="{35138B9A-5D96-4FBD-8E2D-A2440225F93A}"/>
      <supportedOS Id="{e2011457-1546-43c5-a5fe-008deee3d3f0}"/>
    </application>
  </compatibility>
</assembly>
)";

const char* const BareManifest = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity name="Bare.App"/>
</assembly>
)";

// What the item holds, read by the XML layer; a path of (local name, namespace) steps below it.
struct TReadBack {
    std::unique_ptr<TXmlDocument> Document;
    TXmlNode Find(std::initializer_list<std::pair<QString, QString>> Path) const
    {
        TXmlNode node = Document->DocumentNode();
        for (const auto& [name, ns] : Path) node = node.FindChild(name, ns);
        return node;
    }
    TXmlNode Assembly() const { return Find({{"assembly", V1}}); }
    TXmlNode Level() const
    {
        TXmlNode node = Find({{"assembly", V1}, {"trustInfo", V3}, {"security", V3}, {"requestedPrivileges", V3}});
        return node.FindChild(QStringLiteral("requestedExecutionLevel"), V3);
    }
    TXmlNode Settings() const { return Find({{"assembly", V1}, {"application", V3}, {"windowsSettings", V3}}); }
    QStringList SupportedOS() const
    {
        QStringList ids;
        for (const TXmlNode& os : Find({{"assembly", V1}, {"compatibility", Compat}, {"application", Compat}}).ChildNodes())
            if (os.LocalName() == QLatin1String("supportedOS") && os.NamespaceURI() == Compat) ids << os.Attribute(QStringLiteral("Id"));
        return ids;
    }
    QStringList ElementNames(const TXmlNode& Parent) const
    {
        QStringList names;
        for (const TXmlNode& child : Parent.ChildNodes())
            if (child.NodeType() == TXmlNodeType::Element) names << child.LocalName();
        return names;
    }
};

class ChangeCounter : public IResourceItemNotification {
public:
    void ResourceItemNotification(TCustomResourceItem*, TResourceItemNotification Notification) override
    {
        if (Notification == rnChanged) ++Changes;
    }
    int Changes = 0;
};

class ManifestEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitializeResourceKinds();
        Item = new TManifestResourceItem(TResourceIdent::FromOrdinal(1));
        Module.Items()->Add(Item);
        Module.Subscribe(&Changes);
    }
    void TearDown() override
    {
        Editor.reset();
        Module.Unsubscribe(&Changes);
        FinalizeResourceKinds();
    }
    // Data as a module reader leaves it.
    void SetData(const QByteArray& Bytes)
    {
        TBytesStream data(Bytes);
        Item->LoadFromStream(data, data.Size());
        Item->KeepLoadedData(Item->Data());
        Module.SetModified(false);
        Changes.Changes = 0;
    }
    void Open(const QByteArray& Bytes)
    {
        SetData(Bytes);
        Editor = std::make_unique<TFrameAtelierManifest>();
        Editor->resize(560, 420);
        Editor->show();
        Editor->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(Editor.get()));
        Editor->SetResourceItem(Item);
    }
    TReadBack Read() const { return {TXmlDocument::Parse(Item->DataBytes())}; }
    void Page(QWidget* Sheet) { Editor->PageControl1->setCurrentWidget(Sheet); }

    ErrorCatcher Catcher;
    TResourceModule Module;
    TManifestResourceItem* Item = nullptr;
    ChangeCounter Changes;
    std::unique_ptr<TFrameAtelierManifest> Editor;
};

TEST_F(ManifestEditor, PagesShowTheManifest)
{
    Open(FullManifest);
    EXPECT_EQ(Editor->GetCaption(), QStringLiteral("Manifest"));
    EXPECT_EQ(Editor->EditName->text(), QStringLiteral("Test.App"));
    EXPECT_EQ(Editor->EditDescription->text(), QStringLiteral("A test"));
    EXPECT_EQ(Editor->EditArchitecture->currentText(), QStringLiteral("amd64"));
    EXPECT_TRUE(Editor->CheckBoxNoInherit->isChecked());
    EXPECT_TRUE(Editor->ButtonUACHighest->isChecked());
    EXPECT_FALSE(Editor->ButtonUACInvoker->isChecked());
    EXPECT_TRUE(Editor->CheckBoxUIAccess->isChecked());
    EXPECT_FALSE(Editor->CheckBoxVirtualize->isChecked());
    EXPECT_EQ(Editor->CheckBoxDPIAware->checkState(), Qt::PartiallyChecked);
    EXPECT_EQ(Column(*Editor->FDependencyListAssembly), QStringList{"Microsoft.Windows.Common-Controls"});
    QStringList assembly;
    for (int c = 0; c < 5; ++c) assembly << Editor->FDependencyListAssembly->Cells(c, 1);
    EXPECT_EQ(assembly, QStringList({"Microsoft.Windows.Common-Controls", "6.0.0.0", "*", "6595b64144ccf1df", "*"}));
    EXPECT_EQ(Editor->FDependencyListAssembly->Cells(3, 0), QStringLiteral("Key token"));
    EXPECT_EQ(Column(*Editor->FDependencyListFile, 1), QStringList{"0123456789abcdef0123456789abcdef01234567"});
    // The upper-case identifier is the known system all the same; order as in the document.
    EXPECT_EQ(Column(*Editor->FCompatibilityList),
              QStringList({QStringLiteral("Windows 7 (%1)").arg(Win7), QStringLiteral("Windows Vista (%1)").arg(Vista)}));
    EXPECT_EQ(Item->DataBytes(), QByteArray(FullManifest)) << "opening writes nothing";
    EXPECT_FALSE(Module.Modified());

    // Loaded again, the lists do not grow.
    Editor->LoadManifest();
    EXPECT_EQ(Editor->FCompatibilityList->RowCount(), 2);
    EXPECT_EQ(Editor->FDependencyListAssembly->RowCount(), 2);
    EXPECT_EQ(Editor->FDependencyListFile->RowCount(), 2);
}

// A manifest of thousands of files is read on a worker: meanwhile its pages take no edit (one would be
// written back blank); then they show it and take edits. Broken, it opens on the XML page with the
// parser's message, as a short one does.
TEST_F(ManifestEditor, ALongManifestIsReadBesideTheWindow)
{
    QByteArray files;
    for (int i = 0; i < 3000; ++i) files += "  <file name=\"f" + QByteArray::number(i) + ".dll\"/>\n";
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                            "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">\n"
                            "  <assemblyIdentity name=\"Big.App\" version=\"1.0.0.0\"/>\n"
                            "  <description>Many files</description>\n";
    const struct {
        const char* Name;
        QByteArray Data;
        bool Broken;
    } cases[] = {{"well formed", head + files + "</assembly>\n", false}, {"unclosed", head + files, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_GT(c.Data.size(), TFrameAtelierManifest::ParseOnWorkerBytes);
        // The editor before is not told of the broken text.
        Editor.reset();
        Open(c.Data);
        EXPECT_TRUE(Editor->Reading());
        EXPECT_FALSE(Editor->PageControl1->isEnabled());
        QTest::keyClicks(Editor->EditDescription, QStringLiteral("!"));
        EXPECT_FALSE(Module.Modified()) << "an edit went in before the pages showed the manifest";
        ASSERT_TRUE(QTest::qWaitFor([&] { return !Editor->Reading(); }, 60000));
        EXPECT_TRUE(Editor->PageControl1->isEnabled());
        EXPECT_EQ(Item->DataBytes(), c.Data) << "reading wrote the item";
        if (c.Broken) {
            EXPECT_FALSE(Editor->LoadError().isEmpty());
            EXPECT_EQ(Editor->PageControl1->currentWidget(), Editor->TabSheetXML);
            continue;
        }
        EXPECT_TRUE(Editor->LoadError().isEmpty()) << Editor->LoadError().toStdString();
        EXPECT_EQ(Editor->EditName->text(), QStringLiteral("Big.App"));
        ASSERT_EQ(Editor->FDependencyListFile->RowCount(), 3001);
        EXPECT_EQ(Editor->FDependencyListFile->Cells(0, 3000), QStringLiteral("f2999.dll"));
        QTest::keyClicks(Editor->EditDescription, QStringLiteral("!"));
        EXPECT_TRUE(Module.Modified());
        EXPECT_EQ(Read().Assembly().FindChild(QStringLiteral("description"), V1).Text(), QStringLiteral("Many files!"));
    }
    EXPECT_TRUE(Catcher.Errors.isEmpty()) << Catcher.Errors.join(u'\n').toStdString();
}

TEST_F(ManifestEditor, AnEditWritesTheItemOnceAndMarksTheModule)
{
    Open(FullManifest);
    QTest::keyClicks(Editor->EditDescription, QStringLiteral("!"));
    EXPECT_TRUE(Module.Modified());
    EXPECT_EQ(Changes.Changes, 1);
    const TReadBack back = Read();
    EXPECT_EQ(back.Assembly().FindChild(QStringLiteral("description"), V1).Text(), QStringLiteral("A test!"));
    // Everything else as it was.
    EXPECT_EQ(back.Level().Attribute(QStringLiteral("level")), QStringLiteral("highestAvailable"));
    // A known system is written by its identifier as the table has it.
    EXPECT_EQ(back.SupportedOS(), QStringList({Vista, Win7}));
    EXPECT_EQ(Editor->EditDescription->text(), QStringLiteral("A test!")) << "the editor's own write reloads nothing";
    EXPECT_TRUE(Catcher.Errors.isEmpty()) << Catcher.Errors.join(u'\n').toStdString();
}

TEST_F(ManifestEditor, MissingExecutionLevelIsVirtualization)
{
    Open(BareManifest);
    EXPECT_TRUE(Editor->CheckBoxVirtualize->isChecked());
    EXPECT_FALSE(Editor->ButtonUACInvoker->isEnabled());
    EXPECT_FALSE(Editor->CheckBoxUIAccess->isEnabled());
    EXPECT_TRUE(Editor->PanelVirtualizeWarning->isVisibleTo(Editor->TabSheetExecution));

    Page(Editor->TabSheetExecution);
    Editor->CheckBoxVirtualize->click();
    EXPECT_TRUE(Editor->ButtonUACInvoker->isEnabled());
    EXPECT_FALSE(Editor->PanelVirtualizeWarning->isVisibleTo(Editor->TabSheetExecution));
    TReadBack back = Read();
    ASSERT_TRUE(back.Level());
    EXPECT_EQ(back.Level().Attribute(QStringLiteral("level")), QStringLiteral("asInvoker"));
    EXPECT_EQ(back.Level().Attribute(QStringLiteral("uiAccess")), QStringLiteral("false"));

    Editor->ButtonUACRequireAdmin->click();
    EXPECT_EQ(Read().Level().Attribute(QStringLiteral("level")), QStringLiteral("requireAdministrator"));
    Editor->CheckBoxVirtualize->click();
    EXPECT_FALSE(Read().Level());
    // Nothing left in them, the trust and settings chains are not written at all.
    const TReadBack last = Read();
    const TXmlNode assembly = last.Assembly();
    EXPECT_FALSE(assembly.FindChild(QStringLiteral("trustInfo"), QStringLiteral("urn:schemas-microsoft-com:asm.v3")));
    EXPECT_FALSE(assembly.FindChild(QStringLiteral("application"), QStringLiteral("urn:schemas-microsoft-com:asm.v3")));
}

TEST_F(ManifestEditor, AVersion2TrustInfoStaysVersion2)
{
    Open(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity name="V2.App" type="win32" version="1.0.0.0"/>
  <ms_asmv2:trustInfo xmlns:ms_asmv2="urn:schemas-microsoft-com:asm.v2">
    <ms_asmv2:security>
      <ms_asmv2:requestedPrivileges>
        <ms_asmv2:requestedExecutionLevel level="requireAdministrator" uiAccess="false"/>
      </ms_asmv2:requestedPrivileges>
    </ms_asmv2:security>
  </ms_asmv2:trustInfo>
</assembly>
)");
    EXPECT_FALSE(Editor->CheckBoxVirtualize->isChecked());
    EXPECT_TRUE(Editor->ButtonUACRequireAdmin->isChecked());
    Editor->ButtonUACInvoker->click();
    const TReadBack back = Read();
    const TXmlNode trust = back.Assembly().FindChild(QStringLiteral("trustInfo"), V2);
    ASSERT_TRUE(trust);
    EXPECT_FALSE(back.Assembly().FindChild(QStringLiteral("trustInfo"), V3)) << "no second trustInfo";
    const TXmlNode security = trust.FindChild(QStringLiteral("security"), V2);
    EXPECT_EQ(back.ElementNames(security), QStringList{"requestedPrivileges"});
    const TXmlNode level = security.FindChild(QStringLiteral("requestedPrivileges"), V2)
                               .FindChild(QStringLiteral("requestedExecutionLevel"), V2);
    EXPECT_EQ(level.Attribute(QStringLiteral("level")), QStringLiteral("asInvoker"));
}

TEST_F(ManifestEditor, DpiAwareReadsOnlyExactTexts)
{
    Open(R"(<?xml version="1.0" encoding="UTF-8"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" xmlns:asmv3="urn:schemas-microsoft-com:asm.v3" manifestVersion="1.0">
  <assemblyIdentity name="Dpi.App" type="win32" version="1.0.0.0"/>
  <asmv3:application>
    <asmv3:windowsSettings xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">
      <dpiAware>false</dpiAware>
    </asmv3:windowsSettings>
  </asmv3:application>
</assembly>
)");
    EXPECT_EQ(Editor->CheckBoxDPIAware->checkState(), Qt::Unchecked);
    EXPECT_FALSE(Editor->LabelDPIAwareKept->isVisibleTo(Editor->TabSheetUI));
    Editor->CheckBoxDPIAware->setCheckState(Qt::Checked);
    EXPECT_EQ(Read().Settings().FindChild(QStringLiteral("dpiAware"), WS).Text(), QStringLiteral("true"));
    Editor->CheckBoxAutoElevate->setChecked(true);
    EXPECT_EQ(Read().Settings().FindChild(QStringLiteral("autoElevate"), WS).Text(), QStringLiteral("true"));
    Editor->CheckBoxDPIAware->setCheckState(Qt::PartiallyChecked);
    Editor->CheckBoxAutoElevate->setChecked(false);
    EXPECT_FALSE(Read().Settings().FindChild(QStringLiteral("dpiAware"), WS));
    EXPECT_FALSE(Read().Settings().FindChild(QStringLiteral("autoElevate"), WS));
}

// The form wine's programs use: windowsSettings unprefixed below an application that declares the
// version 3 namespace itself. It must stay in that namespace.
TEST_F(ManifestEditor, SelfDeclaredApplicationKeepsItsNamespaces)
{
    Open(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
<assemblyIdentity type="win32" name="Wine.Notepad" version="0.0.0.0"/>
<application xmlns="urn:schemas-microsoft-com:asm.v3">
    <windowsSettings>
        <dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true</dpiAware>
    </windowsSettings>
</application>
</assembly>
)");
    EXPECT_EQ(Editor->CheckBoxDPIAware->checkState(), Qt::Checked);
    Editor->CheckBoxDPIAware->setCheckState(Qt::Unchecked);
    Editor->CheckBoxAutoElevate->setChecked(true);
    const TReadBack back = Read();
    QList<TXmlNode> applications;
    for (const TXmlNode& child : back.Assembly().ChildNodes())
        if (child.LocalName() == QLatin1String("application")) applications << child;
    ASSERT_EQ(applications.size(), 1);
    EXPECT_EQ(applications[0].NamespaceURI(), V3);
    ASSERT_TRUE(back.Settings());
    EXPECT_EQ(back.Settings().FindChild(QStringLiteral("dpiAware"), WS).Text(), QStringLiteral("false"));
    EXPECT_EQ(back.Settings().FindChild(QStringLiteral("autoElevate"), WS).Text(), QStringLiteral("true"));
}

TEST_F(ManifestEditor, NoInheritGoesFirstAndIdentityGetsItsDefaults)
{
    Open(BareManifest);
    Editor->CheckBoxNoInherit->click();
    TReadBack back = Read();
    QStringList names = back.ElementNames(back.Assembly());
    ASSERT_GE(names.size(), 2);
    EXPECT_EQ(names.mid(0, 2), QStringList({"noInherit", "assemblyIdentity"}));
    const TXmlNode identity = back.Assembly().FindChild(QStringLiteral("assemblyIdentity"), V1);
    EXPECT_EQ(identity.Attribute(QStringLiteral("type")), QStringLiteral("win32"));
    EXPECT_EQ(identity.Attribute(QStringLiteral("version")), QStringLiteral("1.0.0.0"));
    EXPECT_EQ(identity.Attribute(QStringLiteral("name")), QStringLiteral("Bare.App"));
    Editor->CheckBoxNoInherit->click();
    back = Read();
    EXPECT_FALSE(back.Assembly().FindChild(QStringLiteral("noInherit"), V1));

    // Existing values are kept.
    Open(FullManifest);
    QTest::keyClicks(Editor->EditName, QStringLiteral("2"));
    const TReadBack after = Read();
    const TXmlNode kept = after.Assembly().FindChild(QStringLiteral("assemblyIdentity"), V1);
    EXPECT_EQ(kept.Attribute(QStringLiteral("version")), QStringLiteral("2.0.0.0"));
    EXPECT_EQ(kept.Attribute(QStringLiteral("name")), QStringLiteral("Test.App2"));
}

TEST_F(ManifestEditor, DependenciesAndFiles)
{
    Open(FullManifest);
    // The only assembly row deleted: the whole dependency goes.
    Page(Editor->TabSheetDependencies);
    Editor->FDependencyListAssembly->SetRow(1);
    Editor->UpdateActions();
    ASSERT_TRUE(Editor->ActionDependencyDeleteAssembly->isEnabled());
    Editor->ActionDependencyDeleteAssembly->trigger();
    TReadBack back = Read();
    EXPECT_FALSE(back.Assembly().FindChild(QStringLiteral("dependency"), V1));

    // A file without hash, and the hash written with its algorithm.
    Editor->FDependencyListFile->SetCells(1, 1, QString());
    back = Read();
    TXmlNode file = back.Assembly().FindChild(QStringLiteral("file"), V1);
    EXPECT_EQ(file.Attribute(QStringLiteral("name")), QStringLiteral("app.dll"));
    EXPECT_FALSE(file.HasAttribute(QStringLiteral("hash")));
    EXPECT_FALSE(file.HasAttribute(QStringLiteral("hashalg")));
    Editor->FDependencyListFile->SetCells(1, 1, QStringLiteral("aa"));
    back = Read();
    file = back.Assembly().FindChild(QStringLiteral("file"), V1);
    EXPECT_EQ(file.Attribute(QStringLiteral("hash")), QStringLiteral("aa"));
    EXPECT_EQ(file.Attribute(QStringLiteral("hashalg")), QStringLiteral("SHA1"));

    // A new assembly row makes the whole chain.
    Editor->FDependencyListAssembly->SetCells(0, 1, QStringLiteral("Other.Assembly"));
    back = Read();
    const TXmlNode identity = back.Find({{"assembly", V1}, {"dependency", V1}, {"dependentAssembly", V1}, {"assemblyIdentity", V1}});
    EXPECT_EQ(identity.Attribute(QStringLiteral("name")), QStringLiteral("Other.Assembly"));
    // Empty cells write no attribute; the type a dependency's identity needs is given.
    for (const char* attribute : {"version", "processorArchitecture", "publicKeyToken", "language"})
        EXPECT_FALSE(identity.HasAttribute(QString::fromLatin1(attribute))) << attribute;
    EXPECT_EQ(identity.Attribute(QStringLiteral("type")), QStringLiteral("win32"));
}

TEST_F(ManifestEditor, CompatibilityWritesBareIdentifiers)
{
    Open(BareManifest);
    Page(Editor->TabSheetCompatibility);
    EXPECT_FALSE(Read().Assembly().FindChild(QStringLiteral("compatibility"), Compat));
    Editor->ActionCompatibilityAdd->trigger();
    ASSERT_EQ(Editor->FCompatibilityList->RowCount(), 1);
    ASSERT_TRUE(Editor->FCompatibilityList->EditorMode());
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget() ? QApplication::focusWidget() : nullptr);
    if (!combo) combo = Editor->FCompatibilityList->findChild<QComboBox*>();
    ASSERT_TRUE(combo);
    combo->setCurrentIndex(1);
    Return();
    EXPECT_EQ(Editor->FCompatibilityList->Cells(0, 0), QStringLiteral("Windows 7 (%1)").arg(Win7));
    EXPECT_EQ(Read().SupportedOS(), QStringList{Win7});

    // A typed identifier of a known system shows as that system; the editor edits the bare identifier.
    // Add puts the new row after the current one, as the document takes it.
    Editor->ActionCompatibilityAdd->trigger();
    QTest::keyClicks(QApplication::focusWidget(), Vista.toUpper());
    Return();
    EXPECT_EQ(Column(*Editor->FCompatibilityList),
              QStringList({QStringLiteral("Windows 7 (%1)").arg(Win7), QStringLiteral("Windows Vista (%1)").arg(Vista)}));
    EXPECT_EQ(Read().SupportedOS(), QStringList({Win7, Vista}));

    // A system typed by its name alone, as a person knows it, is written as its identifier.
    const QString win10 = QStringLiteral("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}");
    Editor->ActionCompatibilityAdd->trigger();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Windows 10 and 11"));
    Return();
    EXPECT_EQ(Editor->FCompatibilityList->Cells(0, 2), QStringLiteral("Windows 10 and 11 (%1)").arg(win10));
    EXPECT_EQ(Read().SupportedOS(), QStringList({Win7, Vista, win10}));
    Editor->FCompatibilityList->SetRow(0);
    Editor->UpdateActions();
    Editor->ActionCompatibilityDelete->trigger();

    Editor->FCompatibilityList->SetRow(1);
    Editor->UpdateActions();
    Editor->ActionCompatibilityDelete->trigger();
    Editor->FCompatibilityList->SetRow(0);
    Editor->ActionCompatibilityDelete->trigger();
    EXPECT_FALSE(Read().Assembly().FindChild(QStringLiteral("compatibility"), Compat)) << "an empty compatibility goes";
    EXPECT_TRUE(Catcher.Errors.isEmpty()) << Catcher.Errors.join(u'\n').toStdString();
}

// The pages write what they change into the text read: its blanks between elements stay as they were.
TEST_F(ManifestEditor, SavedDocumentKeepsTheTextAroundTheEdit)
{
    const QByteArray read = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\">"
                            "<assemblyIdentity name=\"A\" type=\"win32\" version=\"1.0.0.0\"/>   \n\n   <description>x</description></assembly>";
    Open(read);
    QTest::keyClicks(Editor->EditDescription, QStringLiteral("y&"));
    EXPECT_EQ(Item->DataBytes().toStdString(), QByteArray(read).replace("<description>x<", "<description>xy&amp;<").toStdString());
}

TEST_F(ManifestEditor, XmlPageApplyAndRevert)
{
    Open(FullManifest);
    Page(Editor->TabSheetXML);
    EXPECT_TRUE(Editor->Editing());
    EXPECT_FALSE(Editor->ActionXMLApply->isEnabled());
    QPlainTextEdit* text = Editor->TextEditor()->EditText;
    text->setPlainText(QString::fromUtf8(FullManifest).replace(QStringLiteral("Test.App"), QStringLiteral("Typed.App")));
    EXPECT_TRUE(Editor->ActionXMLApply->isEnabled());
    EXPECT_TRUE(Editor->ActionXMLRevert->isEnabled());
    EXPECT_EQ(Editor->EditName->text(), QStringLiteral("Test.App")) << "pages wait for Apply";

    Editor->ActionXMLRevert->trigger();
    EXPECT_EQ(Item->DataBytes(), QByteArray(FullManifest));
    EXPECT_FALSE(Editor->ActionXMLApply->isEnabled());
    EXPECT_FALSE(Editor->ActionXMLRevert->isEnabled());

    text->setPlainText(QString::fromUtf8(FullManifest).replace(QStringLiteral("Test.App"), QStringLiteral("Typed.App")));
    Editor->ActionXMLApply->trigger();
    EXPECT_EQ(Editor->EditName->text(), QStringLiteral("Typed.App"));
    EXPECT_FALSE(Editor->ActionXMLApply->isEnabled());
    // Revert now goes back to what was applied.
    text->setPlainText(QStringLiteral("<assembly"));
    Editor->ActionXMLRevert->trigger();
    EXPECT_TRUE(Item->DataBytes().contains("Typed.App"));

    // Broken text cannot be applied, nor left for the pages.
    text->setPlainText(QStringLiteral("<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\">"));
    Editor->ActionXMLApply->trigger();
    EXPECT_EQ(Catcher.Errors.size(), 1);
    EXPECT_FALSE(Editor->LoadError().isEmpty());
    Page(Editor->TabSheetGeneral);
    EXPECT_EQ(Editor->PageControl1->currentWidget(), Editor->TabSheetXML);
    EXPECT_EQ(Catcher.Errors.size(), 2);
}

TEST_F(ManifestEditor, BrokenXmlOpensOnTheXmlPageAndKeepsTheBytes)
{
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
    for (int i = 2; i < 10; ++i)
        laughs += QStringLiteral("<!ENTITY lol%1 \"%2\">\n").arg(i).arg(QStringLiteral("&lol%1;").arg(i - 1).repeated(10)).toUtf8();
    laughs += "]>\n<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\"><description>&lol9;</description></assembly>\n";
    QByteArray huge = "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\"><description>";
    huge += QByteArray(100 * 1024 * 1024, 'x');
    huge += "</description></assembly>";
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"unclosed tags", "<?xml version=\"1.0\"?>\n<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\">\n<assemblyIdentity name=\"x\">\n"},
        {"billion laughs", laughs},
        {"100 MB text", huge},
    };
    for (const auto& c : cases) {
        Catcher.Errors.clear();
        Open(c.bytes);
        EXPECT_EQ(Editor->PageControl1->currentWidget(), Editor->TabSheetXML) << c.name;
        EXPECT_TRUE(Editor->Editing()) << c.name;
        EXPECT_FALSE(Editor->LoadError().isEmpty()) << c.name;
        EXPECT_TRUE(Editor->LabelXMLError->isVisible()) << c.name;
        EXPECT_EQ(Item->DataBytes(), c.bytes) << c.name;
        EXPECT_FALSE(Module.Modified()) << c.name;
        // A change on a page cannot write what does not parse.
        Page(Editor->TabSheetGeneral);
        EXPECT_THROW(Editor->OnChange(), Exception) << c.name;
        EXPECT_EQ(Item->DataBytes(), c.bytes) << c.name;
        Editor.reset();
    }
}

TEST_F(ManifestEditor, NoRootMakesOneOnTheFirstChange)
{
    Open(QByteArray());
    EXPECT_TRUE(Editor->LoadError().isEmpty());
    EXPECT_EQ(Editor->EditName->text(), QString());
    QTest::keyClicks(Editor->EditName, QStringLiteral("New.App"));
    const TReadBack back = Read();
    ASSERT_TRUE(back.Assembly());
    EXPECT_EQ(back.Assembly().Attribute(QStringLiteral("manifestVersion")), QStringLiteral("1.0"));
    EXPECT_EQ(back.Assembly().FindChild(QStringLiteral("assemblyIdentity"), V1).Attribute(QStringLiteral("name")),
              QStringLiteral("New.App"));
}

TEST_F(ManifestEditor, OutsideChangesReloadThePages)
{
    Open(FullManifest);
    SetData(QByteArray(BareManifest));
    EXPECT_EQ(Editor->EditName->text(), QStringLiteral("Bare.App"));
    EXPECT_EQ(Column(*Editor->FDependencyListAssembly), QStringList{""});
    EXPECT_TRUE(Editor->FCompatibilityList->IsEmpty());
}

TEST_F(ManifestEditor, FactoryWinsForManifestsOverTheTextEditor)
{
    koAtelierText_Initialize();
    koAtelierManifest_Initialize();
    SetData(FullManifest);
    EXPECT_EQ(ResourceItemEditorDatabase()->Find(Item), TManifestResourceItemEditorFactory::ClassInfo());
    EXPECT_FALSE(TManifestResourceItemEditorFactory::ClassInfo()->Handles(TResourceIdent::FromOrdinal(23), {}, nullptr));
    EXPECT_TRUE(std::dynamic_pointer_cast<TFrameAtelierManifest>(TManifestResourceItemEditorFactory::ClassInfo()->CreateEditor()));
    koAtelierManifest_Finalize();
    koAtelierText_Finalize();
}

// Every manifest of wine's modules: opens, keeps its bytes unedited, and a change on each page writes
// what a loader reads.
TEST_F(ManifestEditor, InteropWineManifests)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine's modules are not installed";
    const QList<TWineResource> resources = WineResources({RT_MANIFEST});
    ASSERT_FALSE(resources.isEmpty());
    for (const TWineResource& resource : resources) {
        const std::string name = resource.Module.toStdString();
        Catcher.Errors.clear();
        Open(resource.Resource.Data);
        ASSERT_TRUE(Editor->LoadError().isEmpty()) << name << ": " << Editor->LoadError().toStdString();
        EXPECT_EQ(Item->DataBytes(), resource.Resource.Data) << name;
        const QString identityName = Editor->EditName->text();
        EXPECT_FALSE(identityName.isEmpty()) << name;

        Editor->EditDescription->setText(QStringLiteral("Edited"));
        Editor->ButtonUACHighest->setChecked(true);
        if (Editor->CheckBoxVirtualize->isChecked()) Editor->CheckBoxVirtualize->click();
        Editor->ButtonUACHighest->setChecked(true);
        Editor->CheckBoxDPIAware->setCheckState(Qt::Checked);
        Editor->FCompatibilityList->InsertRow(0, Win7);
        Editor->FDependencyListFile->InsertRow(1, QStringLiteral("extra.dll"));
        EXPECT_TRUE(Catcher.Errors.isEmpty()) << name << ": " << Catcher.Errors.join(u'\n').toStdString();

        const TReadBack back = Read();
        const TXmlNode assembly = back.Assembly();
        ASSERT_TRUE(assembly) << name;
        EXPECT_EQ(assembly.FindChild(QStringLiteral("assemblyIdentity"), V1).Attribute(QStringLiteral("name")), identityName) << name;
        EXPECT_EQ(assembly.FindChild(QStringLiteral("description"), V1).Text(), QStringLiteral("Edited")) << name;
        EXPECT_EQ(back.Level().Attribute(QStringLiteral("level")), QStringLiteral("highestAvailable")) << name;
        EXPECT_EQ(back.Settings().FindChild(QStringLiteral("dpiAware"), WS).Text(), QStringLiteral("true")) << name;
        EXPECT_TRUE(back.SupportedOS().contains(Win7)) << name;
        bool extra = false;
        for (const TXmlNode& file : assembly.ChildNodes())
            extra |= file.LocalName() == QLatin1String("file") && file.NamespaceURI() == V1 &&
                     file.Attribute(QStringLiteral("name")) == QLatin1String("extra.dll");
        EXPECT_TRUE(extra) << name;
        // Files that list window classes keep them.
        const QByteArray original = resource.Resource.Data;
        EXPECT_EQ(Item->DataBytes().count("<windowClass"), original.count("<windowClass")) << name;
        Editor.reset();
    }
}

TEST_F(ManifestEditor, InteropScreenshot)
{
    if (!HasWineModules()) GTEST_SKIP() << "wine's modules are not installed";
    QByteArray shell32;
    for (const TWineResource& resource : WineResources({RT_MANIFEST}))
        if (resource.Module == QLatin1String("shell32.dll")) shell32 = resource.Resource.Data;
    if (shell32.isEmpty()) GTEST_SKIP() << "no shell32.dll";
    Open(shell32);
    Editor->resize(640, 420);
    const QPixmap general = Editor->grab();
    Page(Editor->TabSheetExecution);
    const QPixmap dependencies = Editor->grab();
    QImage both(general.width() * 2 + 8, general.height(), QImage::Format_RGB32);
    both.fill(Qt::white);
    {
        QPainter painter(&both);
        painter.drawPixmap(0, 0, general);
        painter.drawPixmap(general.width() + 8, 0, dependencies);
    }
    const QString folder = QString::fromUtf8(qgetenv("ATELIER_SCREENSHOT_DIR"));
    if (!folder.isEmpty()) {
        EXPECT_TRUE(both.save(QDir(folder).filePath(QStringLiteral("manifest-editor.png"))));
    }
    EXPECT_EQ(Editor->EditName->text(), QStringLiteral("Microsoft.Windows.Shell.Shell32"));
}

// What the pages cannot show or do not edit survives an edit on a page: settings texts other than
// "true" and "false", comments, and the elements that hold them. Read back by xmllint.

const char* const KeepingManifest = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" xmlns:asmv3="urn:schemas-microsoft-com:asm.v3" manifestVersion="1.0">
  <assemblyIdentity name="Kept.App" type="win32" version="1.0.0.0"/>
  <dependency>
    <!-- common controls -->
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"/>
    </dependentAssembly>
  </dependency>
  <asmv3:application>
    <asmv3:windowsSettings xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">
      <dpiAware>true/pm</dpiAware>
      <autoElevate>True</autoElevate>
    </asmv3:windowsSettings>
  </asmv3:application>
  <compatibility xmlns="urn:schemas-microsoft-com:compatibility.v1">
    <application>
      <!-- Windows 10 -->
      <supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>
      <!-- Windows 8 comes later -->
    </application>
  </compatibility>
</assembly>
)";

// xmllint's answer to an XPath expression over the item's bytes.
QString XPath(const QByteArray& Bytes, const QByteArray& Expression)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("manifest.xml")));
    if (!file.open(QIODevice::WriteOnly) || file.write(Bytes) != Bytes.size()) return QStringLiteral("(not written)");
    file.close();
    QProcess lint;
    lint.start(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QString::fromLatin1(Expression), file.fileName()});
    if (!lint.waitForFinished(30000)) return QStringLiteral("(xmllint did not finish)");
    return QString::fromUtf8(lint.readAllStandardOutput()).trimmed();
}

// A click where a person's arrives: on the editor's window, at the middle of Target, or at At in it.
void Click(QWidget* Window, QWidget* Target, std::optional<QPoint> At = {})
{
    QTest::mouseClick(Window->windowHandle(), Qt::LeftButton, {}, Target->mapTo(Window, At.value_or(Target->rect().center())));
    QCoreApplication::processEvents();
}

// The middle of a grid's first data cell, in its viewport.
QPoint FirstCell(const TManifestStringGrid* Grid) { return Grid->visualRect(Grid->model()->index(0, 0)).center(); }

TEST_F(ManifestEditor, PageEditsKeepWhatThePagesCannotShow)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) GTEST_SKIP() << "xmllint is not installed";
    Open(KeepingManifest);
    // The texts the boxes cannot show are shown beside them.
    EXPECT_EQ(Editor->CheckBoxDPIAware->checkState(), Qt::Unchecked);
    EXPECT_TRUE(Editor->LabelDPIAwareKept->isVisibleTo(Editor->TabSheetUI));
    EXPECT_TRUE(Editor->LabelAutoElevateKept->isVisibleTo(Editor->TabSheetExecution));
    EXPECT_TRUE(Editor->LabelDPIAwareKept->text().contains(QLatin1String("\"true/pm\""))) << Editor->LabelDPIAwareKept->text().toStdString();
    EXPECT_TRUE(Editor->LabelAutoElevateKept->text().contains(QLatin1String("\"True\"")));

    Click(Editor.get(), Editor->EditDescription);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Edited"));
    ASSERT_NE(Item->DataBytes(), QByteArray(KeepingManifest)) << "the edit was written";
    const auto settings = [this](const char* Name) {
        return XPath(Item->DataBytes(), QByteArray("string(//*[local-name()='windowsSettings']/*[local-name()='").append(Name).append("'])"));
    };
    EXPECT_EQ(settings("dpiAware"), QStringLiteral("true/pm"));
    EXPECT_EQ(settings("autoElevate"), QStringLiteral("True"));
    EXPECT_EQ(XPath(Item->DataBytes(), "string(//*[local-name()='description'])"), QStringLiteral("Edited"));
    const char* const comments = "count(//*[local-name()='compatibility']/*[local-name()='application']/comment())";
    EXPECT_EQ(XPath(Item->DataBytes(), comments), QStringLiteral("2"));

    // The only system deleted from the keyboard: its application keeps the comments, and so stays.
    Page(Editor->TabSheetCompatibility);
    Click(Editor.get(), Editor->FCompatibilityList->viewport(), FirstCell(Editor->FCompatibilityList));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(XPath(Item->DataBytes(), "count(//*[local-name()='supportedOS'])"), QStringLiteral("0"));
    EXPECT_EQ(XPath(Item->DataBytes(), comments), QStringLiteral("2"));
    EXPECT_TRUE(XPath(Item->DataBytes(), "string(//comment()[contains(., 'Windows 8')])").contains(QLatin1String("comes later")));

    // The only assembly deleted: the dependency that holds a comment stays, what is emptied goes.
    Page(Editor->TabSheetDependencies);
    Click(Editor.get(), Editor->FDependencyListAssembly->viewport(), FirstCell(Editor->FDependencyListAssembly));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(XPath(Item->DataBytes(), "count(//*[local-name()='dependentAssembly'])"), QStringLiteral("0"));
    EXPECT_EQ(XPath(Item->DataBytes(), "count(//*[local-name()='dependency']/comment())"), QStringLiteral("1"));

    // Changing the box is the user's choice: written as the box shows it from then on.
    Page(Editor->TabSheetUI);
    // On the box itself: the widget is wider than what takes clicks.
    const QPoint box(6, Editor->CheckBoxDPIAware->height() / 2);
    Click(Editor.get(), Editor->CheckBoxDPIAware, box); // unchecked to grayed: no statement
    EXPECT_EQ(XPath(Item->DataBytes(), "count(//*[local-name()='dpiAware'])"), QStringLiteral("0"));
    Click(Editor.get(), Editor->CheckBoxDPIAware, box);
    EXPECT_EQ(Editor->CheckBoxDPIAware->checkState(), Qt::Checked);
    EXPECT_FALSE(Editor->LabelDPIAwareKept->isVisibleTo(Editor->TabSheetUI));
    EXPECT_EQ(settings("dpiAware"), QStringLiteral("true"));
    EXPECT_EQ(settings("autoElevate"), QStringLiteral("True")) << "the other box was not changed";
    EXPECT_TRUE(Catcher.Errors.isEmpty()) << Catcher.Errors.join(u'\n').toStdString();

    // Reopened, the pages show what was written.
    Open(Item->DataBytes());
    EXPECT_EQ(Editor->CheckBoxDPIAware->checkState(), Qt::Checked);
    EXPECT_EQ(Editor->EditDescription->text(), QStringLiteral("Edited"));
}

// A text the compatibility list refuses stays in its cell, in the cell editor too, until it is mended.
// A description typed into a manifest without one goes right after the application's identity, where the
// schema puts it and loaders look for it; every other element keeps its place. Read back by xmllint.
TEST_F(ManifestEditor, NewDescriptionGoesRightAfterTheIdentity)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) GTEST_SKIP() << "xmllint is not installed";
    const char* const inheritFirst = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <noInherit/>
  <assemblyIdentity name="First.App" type="win32" version="1.0.0.0"/>
  <file name="first.dll"/>
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"/>
    </dependentAssembly>
  </dependency>
</assembly>
)";
    const char* const identityLast = R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <dependency>
    <dependentAssembly>
      <assemblyIdentity type="win32" name="Microsoft.Windows.Common-Controls" version="6.0.0.0"/>
    </dependentAssembly>
  </dependency>
  <assemblyIdentity name="Last.App" type="win32" version="1.0.0.0"/>
</assembly>
)";
    const struct {
        const char* Name;
        const char* Manifest;
        QStringList Elements; // the assembly's elements after the edit, in order
    } cases[] = {
        {"a dependency after the identity", KeepingManifest, {"assemblyIdentity", "description", "dependency", "application", "compatibility"}},
        {"the identity alone", BareManifest, {"assemblyIdentity", "description"}},
        {"noInherit, the identity, a file, a dependency", inheritFirst, {"noInherit", "assemblyIdentity", "description", "file", "dependency"}},
        {"the identity after a dependency", identityLast, {"dependency", "assemblyIdentity", "description"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Open(c.Manifest);
        Click(Editor.get(), Editor->EditDescription);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Typed"));
        const QByteArray saved = Item->DataBytes();
        EXPECT_EQ(XPath(saved, "string(/*/*[local-name()='assemblyIdentity']/following-sibling::*[1]/self::*[local-name()='description'])"),
                  QStringLiteral("Typed"))
            << saved.toStdString();
        const TReadBack back = Read();
        EXPECT_EQ(back.ElementNames(back.Assembly()), c.Elements) << saved.toStdString();
        EXPECT_TRUE(Catcher.Errors.isEmpty()) << Catcher.Errors.join(u'\n').toStdString();
    }
}

TEST_F(ManifestEditor, RefusedSystemTextStaysToBeMended)
{
    Open(FullManifest);
    Page(Editor->TabSheetCompatibility);
    TCompatibilityStringGrid* grid = Editor->FCompatibilityList;
    Click(Editor.get(), grid->viewport(), FirstCell(grid));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down, Qt::ControlModifier);
    ASSERT_EQ(grid->Row(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // a new row, edited at once
    ASSERT_TRUE(grid->EditorMode());
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Windows 95"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(Catcher.Errors, QStringList{QStringLiteral("Invalid OS identifier")});
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->Cells(0, 2), QStringLiteral("Windows 95"));

    // Edited again, the editor starts from the refused text; moving on is refused again, the row stays.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2);
    ASSERT_TRUE(grid->EditorMode());
    auto* combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_TRUE(combo);
    EXPECT_EQ(combo->currentText(), QStringLiteral("Windows 95"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(Catcher.Errors.size(), 2);
    EXPECT_EQ(grid->RowCount(), 3);
    EXPECT_EQ(grid->Cells(0, 2), QStringLiteral("Windows 95"));

    // Mended: accepted and written.
    const QString win10 = QStringLiteral("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}");
    combo = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_TRUE(combo);
    combo->lineEdit()->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), win10);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
    EXPECT_EQ(Catcher.Errors.size(), 2) << Catcher.Errors.join(u'\n').toStdString();
    EXPECT_EQ(grid->Row(), 1);
    const QStringList written = Read().SupportedOS();
    EXPECT_EQ(written.size(), 3);
    EXPECT_TRUE(written.contains(win10));
}

// Revert takes the text back to what it was, and the parser's message with it.
TEST_F(ManifestEditor, RevertClearsTheErrorOfTheRevertedText)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool errorAfter; // the restored text has its own fault
    } cases[] = {
        {"sound text", FullManifest, false},
        {"text broken from the start", "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\">", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Catcher.Errors.clear();
        Open(c.bytes);
        Page(Editor->TabSheetXML);
        QPlainTextEdit* text = Editor->TextEditor()->EditText;
        Click(Editor.get(), text->viewport());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("<broken"));
        Click(Editor.get(), Editor->TabSheetXML->findChild<QToolButton*>(QStringLiteral("ButtonXMLApply")));
        EXPECT_FALSE(Editor->LoadError().isEmpty());
        EXPECT_TRUE(Editor->LabelXMLError->isVisible());

        Click(Editor.get(), Editor->TabSheetXML->findChild<QToolButton*>(QStringLiteral("ButtonXMLRevert")));
        EXPECT_EQ(Item->DataBytes(), c.bytes);
        EXPECT_EQ(Editor->LabelXMLError->isVisible(), c.errorAfter);
        EXPECT_EQ(Editor->LoadError().isEmpty(), !c.errorAfter);
        Editor.reset();
    }
}

// A run level no button names and a uiAccess value other than "true" and "false" (or none at all) are
// written back as they stand after an edit elsewhere on the pages, until their own control is changed.
TEST_F(ManifestEditor, ExecutionLevelValuesThePageCannotShowAreKept)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) GTEST_SKIP() << "xmllint is not installed";
    const auto manifest = [](const char* Attributes) {
        return QByteArray(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">
  <assemblyIdentity name="Level.App" type="win32" version="1.0.0.0"/>
  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">
    <security>
      <requestedPrivileges>
        <requestedExecutionLevel )").append(Attributes).append(R"(/>
      </requestedPrivileges>
    </security>
  </trustInfo>
</assembly>
)");
    };
    // "-" for an attribute that is not there; xmllint names each one that is.
    const auto attribute = [this](const char* Name) {
        const QByteArray path = QByteArray("//*[local-name()='requestedExecutionLevel']/@").append(Name);
        if (XPath(Item->DataBytes(), "count(" + path + ")") == QLatin1String("0")) return QStringLiteral("-");
        return XPath(Item->DataBytes(), "string(" + path + ")");
    };
    const struct {
        const char* Attributes;
        const char* Level;
        const char* UIAccess;
        const char* LevelShown; // beside the buttons, or "" for nothing
        const char* UIAccessShown;
    } cases[] = {
        {R"(level="highestavailable" uiAccess="yes")", "highestavailable", "yes", "\"highestavailable\"", "\"yes\""},
        {R"(level="requireAdministrator" uiAccess="TRUE")", "requireAdministrator", "TRUE", "", "\"TRUE\""},
        {R"(level="" uiAccess="false")", "", "false", "\"\"", ""},
        {R"(uiAccess="true")", "-", "true", "", ""},
        {R"(level="asInvoker")", "asInvoker", "-", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Attributes);
        Open(manifest(c.Attributes));
        const bool levelShown = *c.LevelShown != 0, accessShown = *c.UIAccessShown != 0;
        EXPECT_EQ(Editor->LabelUACKept->isVisibleTo(Editor->TabSheetExecution), levelShown);
        EXPECT_EQ(Editor->LabelUIAccessKept->isVisibleTo(Editor->TabSheetUI), accessShown);
        if (levelShown) {
            EXPECT_TRUE(Editor->LabelUACKept->text().contains(QLatin1String(c.LevelShown))) << Editor->LabelUACKept->text().toStdString();
        }
        if (accessShown) {
            EXPECT_TRUE(Editor->LabelUIAccessKept->text().contains(QLatin1String(c.UIAccessShown)));
        }
        // A level no button names checks none of them: "As invoker" would claim a level that is not written.
        if (QByteArray(c.Level) != "asInvoker" && QByteArray(c.Level) != "requireAdministrator") {
            EXPECT_FALSE(Editor->ButtonUACInvoker->isChecked() || Editor->ButtonUACHighest->isChecked() ||
                         Editor->ButtonUACRequireAdmin->isChecked());
        }

        Click(Editor.get(), Editor->EditDescription);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Edited"));
        ASSERT_EQ(XPath(Item->DataBytes(), "string(//*[local-name()='description'])"), QStringLiteral("Edited"));
        EXPECT_EQ(attribute("level"), QLatin1String(c.Level));
        EXPECT_EQ(attribute("uiAccess"), QLatin1String(c.UIAccess));
    }

    // Changing a control is the user's choice: that value is written as the control shows it, the other
    // stays as it was.
    Open(manifest(R"(level="highestavailable" uiAccess="yes")"));
    Page(Editor->TabSheetUI);
    Click(Editor.get(), Editor->CheckBoxUIAccess, QPoint(6, Editor->CheckBoxUIAccess->height() / 2));
    EXPECT_TRUE(Editor->CheckBoxUIAccess->isChecked());
    EXPECT_FALSE(Editor->LabelUIAccessKept->isVisibleTo(Editor->TabSheetUI));
    EXPECT_EQ(attribute("uiAccess"), QStringLiteral("true"));
    EXPECT_EQ(attribute("level"), QStringLiteral("highestavailable"));
    Page(Editor->TabSheetExecution);
    Click(Editor.get(), Editor->ButtonUACHighest, QPoint(6, Editor->ButtonUACHighest->height() / 2));
    EXPECT_TRUE(Editor->ButtonUACHighest->isChecked());
    EXPECT_FALSE(Editor->LabelUACKept->isVisibleTo(Editor->TabSheetExecution));
    EXPECT_EQ(attribute("level"), QStringLiteral("highestAvailable"));
    EXPECT_EQ(attribute("uiAccess"), QStringLiteral("true"));

    // Virtualized and back: the element is made anew from what the page shows.
    Open(manifest(R"(level="sometimes" uiAccess="maybe")"));
    Page(Editor->TabSheetExecution);
    Click(Editor.get(), Editor->CheckBoxVirtualize, QPoint(6, Editor->CheckBoxVirtualize->height() / 2));
    EXPECT_EQ(attribute("level"), QStringLiteral("-"));
    Click(Editor.get(), Editor->CheckBoxVirtualize, QPoint(6, Editor->CheckBoxVirtualize->height() / 2));
    EXPECT_TRUE(Editor->ButtonUACInvoker->isChecked());
    EXPECT_FALSE(Editor->LabelUACKept->isVisibleTo(Editor->TabSheetExecution));
    EXPECT_EQ(attribute("level"), QStringLiteral("asInvoker"));
    EXPECT_EQ(attribute("uiAccess"), QStringLiteral("false"));
    EXPECT_TRUE(Catcher.Errors.isEmpty()) << Catcher.Errors.join(u'\n').toStdString();
}

// The dependency grid edits as any table: Add opens the new row's name, Tab takes what was typed and
// opens the next cell, where the next keys go; a double-click on a cell of another column opens it. No
// editor is closed twice (Qt says so on stderr), every typed cell is written.
TEST_F(ManifestEditor, DependencyGridTabMovesOnAndDoubleClickEdits)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) GTEST_SKIP() << "xmllint is not installed";
    Open(FullManifest);
    Page(Editor->TabSheetDependencies);
    TManifestStringGrid* grid = Editor->FDependencyListAssembly;
    QStringList warnings;
    static QStringList* sink = nullptr;
    sink = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& Text) { sink->append(Text); });
    Editor->ActionDependencyAddAssembly->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(grid->EditorMode());
    const int row = grid->Row();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("New.Assembly"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_EQ(grid->currentColumn(), 1);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1.2.3.4"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->currentColumn(), 2);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("x86"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->Cells(0, row), QStringLiteral("New.Assembly"));
    EXPECT_EQ(grid->Cells(1, row), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(grid->Cells(2, row), QStringLiteral("x86"));

    // A double-click on the language cell of the row opens it; what is typed there is written too.
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(row - 1, 4)).center());
    QCoreApplication::processEvents();
    EXPECT_TRUE(grid->EditorMode());
    EXPECT_EQ(grid->currentColumn(), 4);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("en-US"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCoreApplication::processEvents();
    qInstallMessageHandler(previous);
    EXPECT_FALSE(warnings.join(u'\n').contains(QLatin1String("closeEditor"))) << warnings.join(u'\n').toStdString();

    const QString added = QStringLiteral("//*[local-name()='assemblyIdentity'][@name='New.Assembly']");
    EXPECT_EQ(XPath(Item->DataBytes(), QStringLiteral("string(%1/@version)").arg(added).toUtf8()), QStringLiteral("1.2.3.4"));
    EXPECT_EQ(XPath(Item->DataBytes(), QStringLiteral("string(%1/@processorArchitecture)").arg(added).toUtf8()), QStringLiteral("x86"));
    EXPECT_EQ(XPath(Item->DataBytes(), QStringLiteral("string(%1/@language)").arg(added).toUtf8()), QStringLiteral("en-US"));
    EXPECT_TRUE(Catcher.Errors.isEmpty()) << Catcher.Errors.join(u'\n').toStdString();
}

} // namespace manifest_editor_test
