// The property pane on real items: binding and its one module subscription, and the resource editors
// as the inspector uses them (values shown, lists offered, text set, refusals).
#include "designer/koDesignInterface.h"
#include "designer/koDesignObjectInspector.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemDialog.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "model/koResourcesSymbols.h"
#include "platform/Exceptions.h"
#include "views/AtelierAcceleratorPropertyEditors.h"
#include "views/AtelierFrameObjectInspector.h"
#include "views/AtelierPropertyEditors.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Each test gets a new pane built after AtelierFrameObjectInspector_Initialize. TearDown destroys
// the pane before putting back the saved registration procedure.
class PropertyPane : public ::testing::Test {
protected:
    void SetUp() override
    {
        FPreviousProc = RegisterPropertyEditorProc();
        AtelierFrameObjectInspector_Initialize();
        Pane = std::make_unique<TFramePropertyInspector>();
    }
    void TearDown() override
    {
        Pane.reset();
        RegisterPropertyEditorProc() = FPreviousProc;
    }
    // A fresh editor for the row of the inspected instances' property (a dotted path opens sub-rows).
    std::shared_ptr<TRunTimePropertyEditor> Editor(const QString& Path)
    {
        // The path is expanded first, so a dotted path such as "ID.Identifier" has its sub-row
        // before RowOf looks for it. A missing row records a failure and yields nullptr, which the
        // callers' ASSERT_TRUE then stops on.
        TRunTimeObjectInspector* inspector = Pane->Inspector();
        inspector->ExpandPath(Path);
        const int row = inspector->RowOf(Path);
        EXPECT_GE(row, 0) << Path.toStdString();
        return row < 0 ? nullptr : inspector->MakePropertyEditor(inspector->Row(row));
    }
    // The item is bound before the instance is added, because AddInstance throws EAssertionFailed
    // while the pane is unbound. Instance can be a sub-object such as a control or an accelerator
    // entry, while Item supplies the module.
    void Inspect(TCustomResourceItem* Item, QObject* Instance = nullptr)
    {
        Pane->SetResourceItem(Item);
        Pane->AddInstance(Instance ? Instance : Item, true);
    }
    std::unique_ptr<TFramePropertyInspector> Pane;
    TRegisterPropertyEditorProc FPreviousProc;
};

TEST_F(PropertyPane, BindsAcrossModulesAndKeepsOneSubscription)
{
    TResourceModule first, second;
    // The items are heap-allocated and given to the modules' item lists; the test never deletes
    // them.
    auto* a = new TDialogResourceItem(TResourceIdent::FromOrdinal(1));
    auto* b = new TDialogResourceItem(TResourceIdent::FromOrdinal(2));
    auto* c = new TDialogResourceItem(TResourceIdent::FromOrdinal(3));
    first.Items()->Add(a);
    first.Items()->Add(b);
    second.Items()->Add(c);

    // Unbound: nothing to let go of, nothing asserted; adding needs an item.
    EXPECT_NO_THROW(Pane->SetResourceItem(nullptr));
    EXPECT_NO_THROW(Pane->RemoveInstance(nullptr));
    // An item is added before any item is bound, so the pane refuses it.
    EXPECT_THROW(Pane->AddInstance(a, true), EAssertionFailed);

    // Binding an item subscribes the pane to that item's module, first.
    Inspect(a);
    EXPECT_EQ(Pane->SubscribedModule(), &first);
    EXPECT_EQ(Pane->Inspector()->Instance(), a);
    Inspect(b); // same module: the subscription stays
    EXPECT_EQ(Pane->SubscribedModule(), &first);
    EXPECT_EQ(Pane->ResourceItem(), b);
    // Straight to another module: bound to the new item, subscribed to its module only.
    Inspect(c);
    EXPECT_EQ(Pane->ResourceItem(), c);
    EXPECT_EQ(Pane->SubscribedModule(), &second);
    EXPECT_EQ(Pane->Inspector()->Instance(), c);
    // Unbinding drops both the subscription and every inspected instance.
    Pane->SetResourceItem(nullptr);
    EXPECT_EQ(Pane->SubscribedModule(), nullptr);
    EXPECT_EQ(Pane->Inspector()->InstanceCount(), 0);

    // An item without a module is a caller's error.
    TDialogResourceItem loose(TResourceIdent::FromOrdinal(9));
    EXPECT_THROW(Pane->SetResourceItem(&loose), EAssertionFailed);
}

TEST_F(PropertyPane, ModuleGoingAwayUnbindsAndLastReleaseClears)
{
    {
        TResourceModule module;
        auto* dialog = new TDialogResourceItem(TResourceIdent::FromOrdinal(1));
        module.Items()->Add(dialog);
        Inspect(dialog);
        ASSERT_EQ(Pane->SubscribedModule(), &module);
    }
    EXPECT_EQ(Pane->ResourceItem(), nullptr);
    EXPECT_EQ(Pane->SubscribedModule(), nullptr);

    TResourceModule module;
    auto* dialog = new TDialogResourceItem(TResourceIdent::FromOrdinal(1));
    module.Items()->Add(dialog);
    // Reference counting: count 1, bind, count 2, Release to 1 keeps the item, Release to 0
    // unbinds it, and a third Release below zero throws EAssertionFailed.
    Pane->AddRef();
    Inspect(dialog);
    Pane->AddRef();
    Pane->Release();
    EXPECT_EQ(Pane->ResourceItem(), dialog);
    Pane->Release();
    EXPECT_EQ(Pane->ResourceItem(), nullptr);
    EXPECT_THROW(Pane->Release(), EAssertionFailed);
}

TEST_F(PropertyPane, ChangesFromElsewhereShowInThePane)
{
    TResourceModule module;
    auto* dialog = new TDialogResourceItem(TResourceIdent::FromOrdinal(1));
    module.Items()->Add(dialog);
    Inspect(dialog);
    TRunTimeObjectInspector* inspector = Pane->Inspector();
    // Selecting the Caption row opens its in-place edit, which is what the notification has to
    // refresh.
    inspector->SelectRow(inspector->RowOf("Caption"));
    ASSERT_EQ(inspector->SelectedProperty()->Name(), "Caption");
    // The open in-place edit is refreshed by the module's change notification.
    dialog->SetCaption("Changed elsewhere");
    EXPECT_EQ(inspector->Editor()->text(), "Changed elsewhere");
}

TEST_F(PropertyPane, EnterReturnsTheFocusUnlessThePaneWasClicked)
{
    TResourceModule module;
    auto* dialog = new TDialogResourceItem(TResourceIdent::FromOrdinal(1));
    module.Items()->Add(dialog);
    // The line edit sits at the window's origin, and the pane is moved 40 pixels down so the two
    // don't overlap.
    QWidget window;
    auto* other = new QLineEdit(&window);
    Pane->setParent(&window);
    Pane->move(0, 40);
    window.resize(300, 400);
    window.show();
    // The window is made active so that the setFocus calls and the key and mouse events below take
    // effect.
    QApplication::setActiveWindow(&window);
    Inspect(dialog);
    TRunTimeObjectInspector* inspector = Pane->Inspector();
    inspector->SelectRow(inspector->RowOf("Caption"));
    auto enter = [&] {
        QTest::keyClick(inspector->Editor(), Qt::Key_Return);
        QCoreApplication::processEvents();
    };

    // Activating the pane while the other edit has focus records that edit as FocusReturn and
    // moves focus into the inspector.
    other->setFocus();
    Pane->Activate();
    QCoreApplication::processEvents();
    EXPECT_EQ(Pane->FocusReturn(), other);
    EXPECT_TRUE(inspector->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == inspector);
    // Enter commits the Caption edit and sends focus back to the recorded widget.
    enter();
    EXPECT_EQ(QApplication::focusWidget(), other);

    // Second round: a mouse click inside the pane clears FocusReturn, so Enter leaves focus in the
    // pane.
    Pane->Activate();
    QCoreApplication::processEvents();
    QTest::mouseClick(inspector->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(Pane->FocusReturn(), nullptr);
    // The row is selected and focused again after the click, so Enter goes to the Caption edit.
    inspector->SelectRow(inspector->RowOf("Caption"));
    inspector->Editor()->setFocus();
    enter();
    EXPECT_NE(QApplication::focusWidget(), other);
    // The pane is detached before the window is destroyed. The window's destructor deletes its
    // child widgets, and the unique_ptr would then delete the pane a second time.
    Pane->setParent(nullptr);
}

TEST_F(PropertyPane, HexStylesLanguagesAndTheirRefusals)
{
    TResourceModule module;
    auto* dialog = new TDialogResourceItem(TResourceIdent::FromOrdinal(1));
    module.Items()->Add(dialog);
    // 255 is shown as "0x000000FF": eight uppercase hex digits after "0x".
    dialog->SetStyle(255);
    Inspect(dialog);

    auto style = Editor("Style");
    ASSERT_TRUE(style);
    EXPECT_EQ(style->GetValue(), "0x000000FF");
    // The same value, 31, is accepted as "0X1F", "$1F" and decimal "31". Resetting the style to 0
    // each time keeps a SetValue that does nothing from passing.
    for (const char* text : {"0X1F", "$1F", "31"}) {
        dialog->SetStyle(0);
        style->SetValue(text);
        EXPECT_EQ(dialog->Style(), 31u) << text;
    }
    // The value has its top bit set, so this shows that the full unsigned 32-bit range is stored
    // and shown.
    style->SetValue("0x80C80000");
    EXPECT_EQ(dialog->Style(), 0x80C80000u);
    EXPECT_EQ(style->GetValue(), "0x80C80000");
    // "zz" throws EConvertError and the previous style stays.
    EXPECT_THROW(style->SetValue("zz"), EConvertError);
    EXPECT_EQ(dialog->Style(), 0x80C80000u);

    auto language = Editor("Language");
    ASSERT_TRUE(language);
    QStringList values;
    // The list puts "(Language neutral)" first and sorts the rest case-insensitively.
    language->GetValues(values);
    ASSERT_GT(values.size(), 10);
    EXPECT_EQ(values.first(), "(Language neutral)");
    EXPECT_TRUE(std::is_sorted(values.begin() + 1, values.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    }));
    // Names and numbers of known languages are taken; anything else is refused and changes nothing.
    struct {
        const char* Text;
        int Expected; // -1: refused
    } const languages[] = {{"english (united states)", 0x0409}, {"(LANGUAGE NEUTRAL)", 0}, {"1031", 1031},
                           {"0x0416", 0x0416}, {"0", 0}, {"no such", -1}, {"29999", -1}, {"0x752F", -1},
                           {"66567", -1}, {"", -1}};
    for (const auto& c : languages) {
        // Each row starts from 0x0407 with Modified cleared, so a refusal can be told apart from a
        // change.
        dialog->SetLanguage(TLanguageID(0x0407));
        dialog->SetModified(false);
        if (c.Expected < 0) {
            EXPECT_THROW(language->SetValue(c.Text), EConvertError) << c.Text;
            EXPECT_EQ(dialog->Language().Value, 0x0407) << c.Text;
            EXPECT_FALSE(dialog->Modified()) << c.Text;
        } else {
            language->SetValue(c.Text);
            EXPECT_EQ(dialog->Language().Value, c.Expected) << c.Text;
        }
    }
    // The shown value is "Language neutral", without the parentheses that the list entry has.
    language->SetValue("0");
    EXPECT_EQ(language->GetValue(), "Language neutral");
}

TEST_F(PropertyPane, PositionsAreTheTemplatesSignedNumbers)
{
    TResourceModule module;
    auto* dialog = new TDialogResourceItem(TResourceIdent::FromOrdinal(1));
    module.Items()->Add(dialog);
    TDialogResourceItemControl* control = dialog->Items()->Add();
    // uint16_t(-10) stores 0xFFF6, that is 65526, which the row shows as "-10". Typing "65526" is
    // refused below.
    dialog->SetLeft(uint16_t(-10));
    control->SetTop(uint16_t(-5));

    struct {
        QObject* Instance;
        const char* Property;
        std::function<uint16_t()> Stored;
        const char* Shown;
    } const rows[] = {
        {dialog, "Left", [&] { return dialog->Left(); }, "-10"},
        {control, "Top", [&] { return control->Top(); }, "-5"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.Property);
        // The control row binds the dialog as the item and inspects the control, whose module
        // comes from the dialog.
        Inspect(dialog, row.Instance);
        auto editor = Editor(QString::fromLatin1(row.Property));
        ASSERT_TRUE(editor);
        EXPECT_EQ(editor->GetValue(), row.Shown);
        const struct {
            const char* Text;
            uint16_t Stored;
        } taken[] = {{"-32768", 0x8000}, {"32767", 0x7FFF}, {"-1", 0xFFFF}, {"0", 0}, {"12", 12}};
        for (const auto& c : taken) {
            editor->SetValue(c.Text);
            EXPECT_EQ(row.Stored(), c.Stored) << c.Text;
            EXPECT_EQ(editor->GetValue(), c.Text);
        }
        // Beyond a signed 16-bit number, the unsigned form of a negative one included: refused, kept.
        for (const char* text : {"-32769", "32768", "65526", "zz"}) {
            EXPECT_THROW(editor->SetValue(text), EConvertError) << text;
            EXPECT_EQ(row.Stored(), 12) << text;
        }
    }
    // Width and height stay unsigned words.
    Inspect(dialog);
    // 40000 is above 32767, yet Width shows "40000", not a negative number.
    dialog->SetWidth(40000);
    auto width = Editor("Width");
    ASSERT_TRUE(width);
    EXPECT_EQ(width->GetValue(), "40000");
}

TEST_F(PropertyPane, NamesAndSymbols)
{
    TResourceModule module;
    auto* first = new TDialogResourceItem(TResourceIdent::FromOrdinal(1));
    auto* second = new TDialogResourceItem(TResourceIdent::FromOrdinal(2));
    module.Items()->Add(first);
    module.Items()->Add(second);
    // IDD_MAIN has value 100. IDD_HIDDEN is marked hidden and must not be offered in either list.
    TResourceSymbol* main = module.Symbols()->Add("IDD_MAIN");
    main->SetValue(100);
    TResourceSymbol* hidden = module.Symbols()->Add("IDD_HIDDEN");
    hidden->SetValue(101);
    hidden->SetHidden(true);
    Inspect(second);

    auto id = Editor("ID");
    ASSERT_TRUE(id);
    QStringList values;
    id->GetValues(values);
    EXPECT_TRUE(values.contains("IDD_MAIN"));
    EXPECT_FALSE(values.contains("IDD_HIDDEN"));
    // A name another dialog has is refused with the model's message; the old name stays.
    try {
        // The first dialog is named by ordinal 1, so giving the second dialog the name "1" would
        // duplicate it. The message is compared with the model's text exactly.
        id->SetValue("1");
        ADD_FAILURE() << "a duplicate name was taken";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "An item with the specified name already exist.");
    }
    EXPECT_EQ(second->ID()->ID(), "2");
    // Choosing a symbol binds the identifier to it and renames the item to the symbol's value,
    // ordinal 100.
    id->SetValue("IDD_MAIN");
    EXPECT_EQ(second->ID()->Identifier(), "IDD_MAIN");
    EXPECT_EQ(second->Name(), TResourceIdent::FromOrdinal(100));
    EXPECT_EQ(id->GetValue(), "IDD_MAIN");

    Inspect(first);
    // The dotted path opens ID's sub-rows; the Identifier list shows each symbol as "name
    // (value)".
    auto identifier = Editor("ID.Identifier");
    ASSERT_TRUE(identifier);
    values.clear();
    identifier->GetValues(values);
    EXPECT_TRUE(values.contains("IDD_MAIN (100)")) << values.join(',').toStdString();
    EXPECT_FALSE(values.filter("IDD_HIDDEN").size());
    // Binding the first dialog to IDD_MAIN would give it the second dialog's name: refused, name kept.
    EXPECT_THROW(identifier->SetValue("IDD_MAIN (100)"), Exception);
    EXPECT_EQ(first->Name(), TResourceIdent::FromOrdinal(1));
}

TEST_F(PropertyPane, ColorDepthsOfferedAndSet)
{
    TResourceModule module;
    auto* bitmap = new TBitmapResourceItem(TResourceIdent::FromOrdinal(1));
    module.Items()->Add(bitmap);
    bitmap->SetWidth(4);
    bitmap->SetHeight(4);
    bitmap->SetColorDepth(24);
    Inspect(bitmap);
    auto depth = Editor("Color Depth");
    ASSERT_TRUE(depth);
    EXPECT_EQ(depth->GetValue(), "24 bits");
    QStringList values;
    depth->GetValues(values);
    QStringList expected;
    // The expected list is built from the item's own SupportedColorDepths over 1 to 32, so the
    // test follows whatever depths the item supports.
    for (int d = 1; d <= 32; ++d)
        if (bitmap->SupportedColorDepths().Contains(d)) expected << QStringLiteral("%1 bits").arg(d);
    EXPECT_EQ(values, expected);
    struct {
        const char* Text;
        int Expected;
    } const cases[] = {{"8 BITS", 8}, {"16", 8}, {"16 bits", 8}, {"junk", 8}, {"4", 4}, {"260", 4}};
    for (const auto& c : cases) {
        EXPECT_NO_THROW(depth->SetValue(c.Text));
        EXPECT_EQ(bitmap->ColorDepth(), c.Expected) << c.Text;
    }
}

// Width and height are typed; there is no button that leads nowhere.
TEST_F(PropertyPane, ImageSizeIsTypedWithoutAButton)
{
    TResourceModule module;
    auto* bitmap = new TBitmapResourceItem(TResourceIdent::FromOrdinal(1));
    module.Items()->Add(bitmap);
    bitmap->SetWidth(4);
    bitmap->SetHeight(4);
    Inspect(bitmap);
    for (const char* name : {"Width", "Height"}) {
        auto editor = Editor(QString::fromLatin1(name));
        ASSERT_TRUE(editor) << name;
        // paDialog absent means the row has no ellipsis button.
        EXPECT_FALSE(editor->GetAttributes().Contains(paDialog)) << name;
        EXPECT_EQ(editor->GetValue(), "4") << name;
        editor->SetValue("9");
        EXPECT_EQ(editor->GetValue(), "9") << name;
    }
    EXPECT_EQ(bitmap->Width(), 9);
    EXPECT_EQ(bitmap->Height(), 9);
}

// An entry's Shortcut row takes the shortcut editor: shown, typed and picked as key names, keeping
// the entry's kind.
TEST_F(PropertyPane, AcceleratorShortcutRow)
{
    TResourceModule module;
    auto* table = new TAcceleratorResourceItem(TResourceIdent::FromOrdinal(3));
    module.Items()->Add(table);
    TAcceleratorItem* entry = table->Accelerators()->Add();
    // A virtual-key entry with Ctrl and 'S' is shown as "Ctrl+S".
    entry->SetShortcut(TAccelerator(atVirtualKey | atCtrl | 'S'));
    Inspect(table, entry);
    auto editor = Editor("Shortcut");
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->ClassType(), TResourceItemAcceleratorProperty::ClassInfo());
    EXPECT_EQ(editor->GetVisualValue(), "Ctrl+S");
    editor->SetValue("Shift+F1");
    EXPECT_EQ(entry->AcceleratorType(), atVirtual);
    EXPECT_EQ(editor->GetVisualValue(), "Shift+F1");
    // The inspector's own row text agrees with the editor's.
    EXPECT_EQ(Pane->Inspector()->GetVisualValue(Pane->Inspector()->Row(Pane->Inspector()->RowOf("Shortcut"))), "Shift+F1");
}

// Typed into the Shortcut row: a text that names no key is refused with the entry and the table as they
// were, modified flag included; "(None)" and an empty text clear the shortcut. On a character entry "^A"
// is the control character, and a key typed with Ctrl, Alt or Shift makes a virtual-key entry (the
// platform ignores modifiers on characters), or is refused with the reason when no virtual key has
// that name.
TEST_F(PropertyPane, AcceleratorShortcutTextWithoutAKeyIsRefused)
{
    // ctrlO is a virtual-key entry with Ctrl; asciiQ is the plain character 'q' with no flags.
    const uint16_t ctrlO = atVirtualKey | atCtrl | 'O', asciiQ = 'q';
    const QString modifiers = QStringLiteral("Ctrl, Alt and Shift work only with a virtual key, and no virtual key has "
                                             "that name; type ^ and a letter for a control character");
    struct {
        uint16_t Before;
        const char* Text;
        uint16_t After; // the Before value when refused
        bool Refused;
        // Defaults to false, so only the modifier-on-character row sets it.
        bool ForModifiers = false; // refused with the reason of modifiers on a character
    } const cases[] = {
        {ctrlO, "Ctrl+Foo", ctrlO, true},
        {ctrlO, "F13x", ctrlO, true},
        {asciiQ, "#300", asciiQ, true},
        {asciiQ, "Shift+", asciiQ, true},
        {asciiQ, "Ctrl+Nonsense", asciiQ, true, true},
        {ctrlO, "(None)", 0, false},
        {ctrlO, "Shift+F5", atVirtualKey | atShift | 0x74, false},
        {asciiQ, "", 0, false},
        {asciiQ, "^A", 0x01, false},
        {asciiQ, "^q", 0x11, false},
        {asciiQ, "Ctrl+Q", atVirtualKey | atCtrl | 'Q', false},
        {asciiQ, "Alt+F4", atVirtualKey | atAlt | 0x73, false},
        {asciiQ, "Z", 'Z', false},
    };
    // The window is shown and active so that the key clicks below reach the in-place edit.
    QWidget window;
    Pane->setParent(&window);
    window.resize(300, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    std::vector<QString> errors;
    // A refusal on Enter reaches the application exception handler, not the test. The handler
    // collects the messages, and the previous handler is put back after the loop.
    TApplicationExceptionHandler previous = SetApplicationExceptionHandler([&](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const Exception& e) {
            errors.push_back(e.Message());
        }
    });
    for (const auto& c : cases) {
        // A new module for each row, and Modified cleared, so the flag shows whether this row
        // wrote anything.
        TResourceModule module;
        auto* table = new TAcceleratorResourceItem(TResourceIdent::FromOrdinal(3));
        module.Items()->Add(table);
        TAcceleratorItem* entry = table->Accelerators()->Add();
        entry->SetShortcut(TAccelerator(c.Before));
        table->SetModified(false);
        errors.clear();
        Inspect(table, entry);
        TRunTimeObjectInspector* inspector = Pane->Inspector();
        inspector->SelectRow(inspector->RowOf("Shortcut"));
        ASSERT_TRUE(inspector->Editor()) << c.Text;
        inspector->Editor()->setFocus();
        // Select-all and Backspace empty the edit before the row's text is typed.
        inspector->Editor()->selectAll();
        QTest::keyClick(inspector->Editor(), Qt::Key_Backspace);
        QTest::keyClicks(inspector->Editor(), QString::fromLatin1(c.Text));
        QTest::keyClick(inspector->Editor(), Qt::Key_Return);
        // "Shift+F5" stores 0x74 and "Alt+F4" 0x73, the platform's virtual-key codes for those
        // keys. "^q" stores 0x11, the control code of Q, the same as "^Q".
        EXPECT_EQ(entry->Shortcut().Value, c.After) << c.Text;
        EXPECT_EQ(table->Modified(), !c.Refused) << c.Text;
        const QString reason = c.ForModifiers ? modifiers : SInvalidPropertyValue;
        // A refused row reports exactly one message, the expected one; an accepted row reports
        // none.
        EXPECT_EQ(errors, c.Refused ? std::vector<QString>{reason} : std::vector<QString>{}) << c.Text;
        // The pane is unbound before this row's module goes out of scope.
        Pane->SetResourceItem(nullptr);
    }
    SetApplicationExceptionHandler(previous);
    Pane->setParent(nullptr);
}

// A key pressed in the Shortcut row's edit with nothing typed, as a shortcut field takes it: with Ctrl or
// Alt, or a function key, it is the entry's shortcut at once (a character entry becomes a virtual-key one) and the edit shows
// its text; a modifier alone changes nothing; a letter without them is typed, and Enter commits the text.
TEST_F(PropertyPane, AcceleratorShortcutRowTakesAKeyPressed)
{
    const uint16_t ctrlO = atVirtualKey | atCtrl | 'O', asciiQ = 'q';
    struct {
        uint16_t Before;
        int Key;
        Qt::KeyboardModifiers Modifiers;
        bool Enter; // Enter pressed after the key
        uint16_t After;
        // "Shown" is the in-place edit's text after the key, and also the trace label.
        const char* Shown;
    } const cases[] = {
        {asciiQ, Qt::Key_K, Qt::ControlModifier, false, atVirtualKey | atCtrl | 'K', "Ctrl+K"},
        {ctrlO, Qt::Key_F5, Qt::ShiftModifier | Qt::ControlModifier, false, atVirtualKey | atShift | atCtrl | 0x74, "Shift+Ctrl+F5"},
        {ctrlO, Qt::Key_F2, Qt::NoModifier, false, atVirtualKey | 0x71, "F2"},
        {ctrlO, Qt::Key_Backspace, Qt::AltModifier, false, atVirtualKey | atAlt | 0x08, "Alt+BkSp"},
        {ctrlO, Qt::Key_Delete, Qt::ControlModifier, false, atVirtualKey | atCtrl | 0x2E, "Ctrl+Del"},
        {ctrlO, Qt::Key_S, Qt::ControlModifier, false, atVirtualKey | atCtrl | 'S', "Ctrl+S"},
        {ctrlO, Qt::Key_Control, Qt::ControlModifier, false, ctrlO, "Ctrl+O"},
        {ctrlO, Qt::Key_Shift, Qt::ShiftModifier | Qt::ControlModifier, false, ctrlO, "Ctrl+O"},
        {ctrlO, Qt::Key_Alt, Qt::AltModifier, false, ctrlO, "Ctrl+O"},
        {ctrlO, Qt::Key_5, Qt::ControlModifier | Qt::KeypadModifier, false, atVirtualKey | atCtrl | 0x65, "Ctrl+Num 5"},
        {ctrlO, Qt::Key_Plus, Qt::ShiftModifier | Qt::ControlModifier, false, atVirtualKey | atShift | atCtrl | 0xBB, "Shift+Ctrl+="},
        {ctrlO, Qt::Key_K, Qt::NoModifier, false, ctrlO, "k"},
        {ctrlO, Qt::Key_K, Qt::NoModifier, true, atVirtualKey | 'K', "K"},
    };
    QWidget window;
    Pane->setParent(&window);
    window.resize(300, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    for (const auto& c : cases) {
        // Each case shows in failures under its expected text, with " and Enter" added when Enter
        // follows.
        SCOPED_TRACE(testing::Message() << c.Shown << (c.Enter ? " and Enter" : ""));
        TResourceModule module;
        auto* table = new TAcceleratorResourceItem(TResourceIdent::FromOrdinal(3));
        module.Items()->Add(table);
        TAcceleratorItem* entry = table->Accelerators()->Add();
        entry->SetShortcut(TAccelerator(c.Before));
        Inspect(table, entry);
        TRunTimeObjectInspector* inspector = Pane->Inspector();
        inspector->SelectRow(inspector->RowOf("Shortcut"));
        ASSERT_TRUE(inspector->Editor());
        inspector->Editor()->setFocus();
        inspector->Editor()->selectAll();
        // Key is stored as an int and cast back to Qt::Key for QTest. Keypad 5 becomes 0x65 ("Num
        // 5"), and Key_Plus becomes 0xBB, the key also marked "=", shown as "Shift+Ctrl+=".
        QTest::keyClick(inspector->Editor(), Qt::Key(c.Key), c.Modifiers);
        // Only the last case presses Enter. A plain K is typed as the text "k" without changing
        // the entry, and Enter then commits it as the virtual key K, shown "K".
        if (c.Enter) QTest::keyClick(inspector->Editor(), Qt::Key_Return);
        EXPECT_EQ(entry->Shortcut().Value, c.After);
        EXPECT_EQ(inspector->Editor()->text(), QString::fromLatin1(c.Shown));
        Pane->SetResourceItem(nullptr);
    }
    Pane->setParent(nullptr);
}

// A new entry is a character entry; its kind row makes it a virtual-key one, so that Ctrl+Q is the key Q
// with Ctrl, not the character Q (whose Ctrl flag the platform ignores); back to a character drops the
// modifiers. The kinds read as words, and the row's label shows whole.
TEST_F(PropertyPane, AcceleratorKindIsChosenInItsRow)
{
    TResourceModule module;
    auto* table = new TAcceleratorResourceItem(TResourceIdent::FromOrdinal(3));
    module.Items()->Add(table);
    // A new entry of an empty table is a virtual key, as the keys a person presses are.
    TAcceleratorItem* entry = table->Accelerators()->Add();
    ASSERT_EQ(entry->AcceleratorType(), atVirtual);
    QWidget window;
    Pane->setParent(&window);
    window.resize(300, 400);
    window.show();
    QApplication::setActiveWindow(&window);
    Inspect(table, entry);
    TRunTimeObjectInspector* inspector = Pane->Inspector();
    const auto type = [&](const char* Row, const char* Text) {
        inspector->SelectRow(inspector->RowOf(QString::fromLatin1(Row)));
        ASSERT_TRUE(inspector->Editor()) << Row;
        inspector->Editor()->setFocus();
        inspector->Editor()->selectAll();
        QTest::keyClick(inspector->Editor(), Qt::Key_Backspace);
        QTest::keyClicks(inspector->Editor(), QString::fromLatin1(Text));
        QTest::keyClick(inspector->Editor(), Qt::Key_Return);
    };
    auto kind = Editor("AcceleratorType");
    ASSERT_TRUE(kind);
    QStringList values;
    kind->GetValues(values);
    // The kinds are offered as words, virtual key first.
    EXPECT_EQ(values, QStringList({"Virtual key", "Character"}));
    EXPECT_EQ(kind->GetVisualValue(), "Virtual key");
    const int kindRow = inspector->RowOf(QStringLiteral("AcceleratorType"));
    // The label is not cut: the name cell is at least as wide as the row's indent plus the drawn
    // width of "AcceleratorType".
    const QFontMetrics metrics(inspector->font());
    EXPECT_GE(inspector->NameRect(kindRow).width(),
              inspector->GetNameIndent(inspector->Row(kindRow)) + metrics.horizontalAdvance(QStringLiteral("AcceleratorType")))
        << "the label is cut";

    // The type lambda edits a row as a user would: select the row, empty the edit, type the text,
    // press Enter.
    type("AcceleratorType", "Character");
    EXPECT_EQ(entry->AcceleratorType(), atASCII);
    EXPECT_EQ(kind->GetVisualValue(), "Character");
    type("AcceleratorType", "Virtual key");
    EXPECT_EQ(entry->AcceleratorType(), atVirtual);
    // On a virtual-key entry, "Ctrl+Q" keeps the Ctrl flag, and the entry's display name starts
    // with the shortcut text.
    type("Shortcut", "Ctrl+Q");
    EXPECT_EQ(entry->Shortcut().Value, atVirtualKey | atCtrl | 'Q');
    EXPECT_EQ(entry->DisplayName().left(7), "Ctrl+Q:");
    EXPECT_EQ(kind->GetVisualValue(), "Virtual key");
    // Switching back to Character drops atVirtualKey and atCtrl and keeps 'Q'.
    type("AcceleratorType", "Character");
    EXPECT_EQ(entry->Shortcut().Value, 'Q');
    Pane->SetResourceItem(nullptr);
    Pane->setParent(nullptr);
}

TEST_F(PropertyPane, AcceleratorShortcutList)
{
    // The editor is built straight on the inspector with index 0, without a row, only to read its
    // list.
    TResourceItemAcceleratorProperty editor(Pane->Inspector(), 0);
    QStringList values;
    editor.GetValues(values);
    // The count is 109: 1 "(None)", 26 Ctrl+letter (1 to 26), 26 Ctrl+Alt+letter (27 to 52), 48
    // function-key entries (F1 to F12 alone, then with Ctrl, Shift and Shift+Ctrl, 53 to 100), and
    // 8 editing-key entries (101 to 108).
    ASSERT_EQ(values.size(), 109);
    const std::pair<int, const char*> expected[] = {{0, "(None)"},    {1, "Ctrl+A"},        {26, "Ctrl+Z"},
                                                    {27, "Ctrl+Alt+A"}, {53, "F1"},          {65, "Ctrl+F1"},
                                                    {77, "Shift+F1"},  {89, "Shift+Ctrl+F1"}, {101, "Ins"},
                                                    {103, "Ctrl+Ins"}, {106, "Ctrl+Del"},    {108, "Shift+Alt+BkSp"}};
    for (const auto& [index, text] : expected) EXPECT_EQ(values[index], text) << index;
}

} // namespace
