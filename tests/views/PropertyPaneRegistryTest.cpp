// Which editor the pane's registry chooses: a table of registrations and the editor each case gets,
// and the resource editors on the properties of real items.
#include "designer/koDesignInterface.h"
#include "designer/koDesignPropertyEditors.h"
#include "kinds/koResourceItemAccelerator.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemDialog.h"
#include "model/koResourcesIdentifier.h"
#include "model/koResourcesItem.h"
#include "views/AtelierAcceleratorPropertyEditors.h"
#include "views/AtelierDialogPropertyEditors.h"
#include "views/AtelierImagePropertyEditors.h"
#include "views/AtelierPropertyEditors.h"

#include <QObject>
#include <gtest/gtest.h>

namespace {

// TSampleChild derives from TSampleChildBase, so a registration on the base class type can be
// checked against the Child property, whose declared type is TSampleChild.
class TSampleChildBase : public QObject {
    Q_OBJECT
};
class TSampleChild : public TSampleChildBase {
    Q_OBJECT
};
// An unrelated QObject class, used as a component class that must not match the inspected
// TSampleDerived instance.
class TSampleOther : public QObject {
    Q_OBJECT
};

// Supplies three properties of different kinds (int Number, uint RawStyle, TSampleChild* Child),
// and maps property names through IPropertyMap, so name matching can be tested against the mapped
// name.
class TSampleBase : public QObject, public IPropertyMap {
    Q_OBJECT
    Q_PROPERTY(int Number READ Number WRITE SetNumber)
    Q_PROPERTY(uint RawStyle READ Number2 WRITE SetNumber2)
    Q_PROPERTY(TSampleChild* Child READ Child WRITE SetChild)

public:
    // The accessors return constants and the setters do nothing, because these tests only read
    // property metadata and never a value.
    int Number() const { return 0; }
    void SetNumber(int) {}
    uint Number2() const { return 0; }
    void SetNumber2(uint) {}
    TSampleChild* Child() const { return nullptr; }
    void SetChild(TSampleChild*) {}
    // The inspector shows RawStyle as "Style".
    QString MapPropertyName(const QString& Name) override { return Name == "RawStyle" ? QStringLiteral("Style") : Name; }
};
// Every lookup in these tests passes a TSampleDerived instance, so a registration on TSampleBase
// matches through inheritance and a registration on TSampleDerived matches exactly.
class TSampleDerived : public TSampleBase {
    Q_OBJECT
};

// Declares an empty editor class with its own class info, so the cases can tell editors apart by
// the identity of their ClassInfo().
#define SAMPLE_EDITOR(Name)                                                                      \
    class Name : public TRunTimePropertyEditor {                                                 \
        RUNTIME_PROPERTY_EDITOR_CLASS(Name, TRunTimePropertyEditor)                              \
    };
SAMPLE_EDITOR(TEditorA)
SAMPLE_EDITOR(TEditorB)
SAMPLE_EDITOR(TEditorDefault)

PPropInfo PropOf(const QMetaObject* Meta, const char* Name)
{
    // Searches the class's property infos for an exact, case-sensitive name and returns nullptr
    // when there is none.
    for (PPropInfo info : PropInfosOf(Meta))
        if (info->Name == QLatin1String(Name)) return info;
    return nullptr;
}

// One row of arguments for RegisterPropertyEditor; the cases use nullptr for Class and "" for Name
// when a registration is not tied to a component class or a property name.
struct TRegistration {
    PTypeInfo Type;
    PTypeInfo Class;
    const char* Name;
    TRunTimePropertyEditorClass Editor;
};

// Saves the registry and empties it for one case; the registrations are put back afterwards.
class PropertyPaneRegistry : public ::testing::Test {
protected:
    // Saves the global registration list and the registration procedure, then installs
    // DoRegisterPropertyEditor, so that the RegisterPropertyEditor calls in the tests go through
    // it.
    void SetUp() override
    {
        FSaved = PropertyEditorRegistrations();
        FPreviousProc = RegisterPropertyEditorProc();
        RegisterPropertyEditorProc() = DoRegisterPropertyEditor;
    }
    // Restores both saved values, so registrations that a test cleared or added do not reach other
    // tests.
    void TearDown() override
    {
        PropertyEditorRegistrations() = FSaved;
        RegisterPropertyEditorProc() = FPreviousProc;
    }
    std::vector<TPropertyClassRec> FSaved;
    TRegisterPropertyEditorProc FPreviousProc;
};

TEST_F(PropertyPaneRegistry, TableOfRegistrationsAndTheChosenEditor)
{
    const PTypeInfo integer = TypeInfo<int>();
    const PTypeInfo cardinal = TypeInfo<uint>();
    const PTypeInfo child = ClassTypeInfo(&TSampleChild::staticMetaObject);
    const PTypeInfo childBase = ClassTypeInfo(&TSampleChildBase::staticMetaObject);
    const PTypeInfo base = ClassTypeInfo(&TSampleBase::staticMetaObject);
    const PTypeInfo derived = ClassTypeInfo(&TSampleDerived::staticMetaObject);
    const PTypeInfo other = ClassTypeInfo(&TSampleOther::staticMetaObject);
    const auto A = TEditorA::ClassInfo();
    const auto B = TEditorB::ClassInfo();
    const auto D = TEditorDefault::ClassInfo();
    // Default is what FindPropertyEditorClass is given to fall back on; Expected is the editor
    // class it must return.
    struct TCase {
        const char* What;
        std::vector<TRegistration> Registrations; // in registration order
        const char* Property;
        TRunTimePropertyEditorClass Default;
        TRunTimePropertyEditorClass Expected;
    };
    // Taken together, the expected results give a precedence: a repeated identical registration
    // goes to the later one; an exact type beats its base type; a set component class beats none;
    // a name beats none; a name on the base class beats an unnamed registration on the derived
    // class; and a derived class beats its base. None of these depend on registration order. Names
    // are compared case-insensitively with the mapped name, so "style" matches RawStyle and
    // "RawStyle" does not.
    const TCase cases[] = {
        {"same registration twice: the later", {{integer, base, "Number", A}, {integer, base, "Number", B}}, "Number", D, B},
        {"base class type serves a derived type", {{childBase, nullptr, "", A}}, "Child", D, A},
        {"exact type beats its base, registered after", {{childBase, nullptr, "", A}, {child, nullptr, "", B}}, "Child", D, B},
        {"exact type beats its base, registered before", {{child, nullptr, "", B}, {childBase, nullptr, "", A}}, "Child", D, B},
        {"component class beats none, registered after", {{integer, nullptr, "", A}, {integer, base, "", B}}, "Number", D, B},
        {"component class beats none, registered before", {{integer, base, "", B}, {integer, nullptr, "", A}}, "Number", D, B},
        {"name beats none, registered after", {{integer, base, "", A}, {integer, base, "Number", B}}, "Number", D, B},
        {"name beats none, registered before", {{integer, base, "Number", B}, {integer, base, "", A}}, "Number", D, B},
        {"named on the base beats unnamed on the derived class", {{integer, base, "Number", A}, {integer, derived, "", B}}, "Number", D, A},
        {"derived component class beats its base", {{integer, derived, "", B}, {integer, base, "", A}}, "Number", D, B},
        {"derived component class beats its base, swapped", {{integer, base, "", A}, {integer, derived, "", B}}, "Number", D, B},
        {"name compared with the mapped caption, any case", {{cardinal, base, "style", A}}, "RawStyle", D, A},
        {"the property's own name no longer matches", {{cardinal, base, "RawStyle", A}}, "RawStyle", D, D},
        {"another component class does not match", {{integer, other, "", A}}, "Number", D, D},
        {"another type does not match", {{cardinal, nullptr, "", A}}, "Number", D, D},
        {"no registration, no default: the type kind's", {}, "Number", nullptr, TRunTimeIntegerPropertyEditor::ClassInfo()},
    };
    // The same derived instance serves every row, so the component-class rows always compare
    // against TSampleDerived.
    TSampleDerived instance;
    for (const TCase& c : cases) {
        // The list is emptied before each row, so one row's registrations cannot decide the next
        // row's result.
        PropertyEditorRegistrations().clear();
        for (const TRegistration& r : c.Registrations)
            RegisterPropertyEditor(r.Type, r.Class, QString::fromLatin1(r.Name), r.Editor);
        const TRunTimePropertyEditorClass chosen =
            FindPropertyEditorClass(PropOf(&TSampleDerived::staticMetaObject, c.Property), &instance, c.Default);
        // A null result is printed as "nothing", because dereferencing it for ClassName would
        // crash.
        EXPECT_EQ(chosen, c.Expected) << c.What << ": got " << (chosen ? chosen->ClassName().toStdString() : "nothing");
    }
}

TEST_F(PropertyPaneRegistry, MappersComeFirstAndNoPropertyKeepsTheDefault)
{
    TSampleDerived instance;
    // An int editor is registered for any class, but the first lookup below passes no property
    // info, so there is nothing to match and the default comes back.
    RegisterPropertyEditor(TypeInfo<int>(), nullptr, {}, TEditorA::ClassInfo());
    EXPECT_EQ(FindPropertyEditorClass(nullptr, &instance, TEditorDefault::ClassInfo()), TEditorDefault::ClassInfo());
    // The mapper answers B only for Number. The lookup below returns B even though A is registered
    // for int properties, which shows that the mapper is consulted before the registrations.
    DoRegisterPropertyMapper([](QObject*, PPropInfo info) -> TRunTimePropertyEditorClass {
        return info->Name == "Number" ? TEditorB::ClassInfo() : nullptr;
    });
    // Default nullptr here: B can only come from the mapper, not from the fallback.
    EXPECT_EQ(FindPropertyEditorClass(PropOf(&TSampleDerived::staticMetaObject, "Number"), &instance, nullptr),
              TEditorB::ClassInfo());
}

TEST_F(PropertyPaneRegistry, ResourceEditorsServeTheirProperties)
{
    // Only the resource editors are registered, so any property they don't cover gets
    // TEditorDefault. HelpID, Width and Value rely on that.
    PropertyEditorRegistrations().clear();
    RegisterResourcePropertyEditors();
    // The items are created outside any module; a lookup needs only their metaobjects and
    // instances.
    TDialogResourceItem dialog(TResourceIdent::FromOrdinal(1));
    TDialogResourceItemControl* control = dialog.Items()->Add();
    TBitmapResourceItem bitmap(TResourceIdent::FromOrdinal(2));
    TAcceleratorResourceItem accelerators(TResourceIdent::FromOrdinal(3));
    TAcceleratorItem* entry = accelerators.Accelerators()->Add();
    struct TCase {
        QObject* Instance;
        const char* Property;
        TRunTimePropertyEditorClass Expected;
    };
    // A control and an identifier object (dialog.ID()) are inspected as well as the dialog itself.
    // Style and ExStyle take the hex editor while HelpID does not, and Left and Top take the
    // coordinate editor while Width does not.
    const TCase cases[] = {
        {&dialog, "Language", TResourceItemLanguageProperty::ClassInfo()},
        {&dialog, "ID", TResourceIdentifierProperty::ClassInfo()},
        {&dialog, "Menu", TResourceMenuProperty::ClassInfo()},
        {&dialog, "Style", THexDWordValueProperty::ClassInfo()},
        {&dialog, "ExStyle", THexDWordValueProperty::ClassInfo()},
        {&dialog, "HelpID", TEditorDefault::ClassInfo()},
        {control, "Style", THexDWordValueProperty::ClassInfo()},
        {&dialog, "Left", TDialogCoordinateProperty::ClassInfo()},
        {&dialog, "Top", TDialogCoordinateProperty::ClassInfo()},
        {control, "Left", TDialogCoordinateProperty::ClassInfo()},
        {control, "Top", TDialogCoordinateProperty::ClassInfo()},
        {control, "Width", TEditorDefault::ClassInfo()},
        {control, "ID", TResourceIdentifierProperty::ClassInfo()},
        {dialog.ID(), "Identifier", TResourceIdentifierSymbolProperty::ClassInfo()},
        {dialog.ID(), "Value", TEditorDefault::ClassInfo()},
        {&bitmap, "ColorDepth", TResourceItemColorDepthProperty::ClassInfo()},
        {&bitmap, "Width", TResourceItemImageSizeProperty::ClassInfo()},
        {&bitmap, "Height", TResourceItemImageSizeProperty::ClassInfo()},
        {&bitmap, "Size", TResourceItemSizeProperty::ClassInfo()},
        {entry, "Shortcut", TResourceItemAcceleratorProperty::ClassInfo()},
    };
    for (const TCase& c : cases) {
        // The assertion stops on a misspelled property. Without it, PropOf would return nullptr,
        // the lookup would return the default, and every TEditorDefault row would pass wrongly.
        PPropInfo info = PropOf(c.Instance->metaObject(), c.Property);
        ASSERT_TRUE(info) << c.Property;
        const TRunTimePropertyEditorClass chosen = FindPropertyEditorClass(info, c.Instance, TEditorDefault::ClassInfo());
        EXPECT_EQ(chosen, c.Expected) << c.Instance->metaObject()->className() << "." << c.Property << ": got "
                                      << chosen->ClassName().toStdString();
    }
}

} // namespace

#include "PropertyPaneRegistryTest.moc"
