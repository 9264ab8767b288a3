/*
 * Tests the colour-picker registry, reached through its global service, and the picker frame base.
 * The fixture registers named factories held in a deque. It reads each kind's list back as names
 * by walking the service's enumerator, and it finalizes the service after every test. The cases
 * pin down the sort order, duplicate and invalid handles, walks that outlive an unregistration,
 * factories that register and unregister themselves, and how a picker built by a factory gets its
 * editor. The frame tests drive subscription and notification through a probe picker and a logging
 * listener.
 */
#include "bitmapeditor/koBitmapEditorColorPicker.h"

#include "platform/Exceptions.h"

#include <gtest/gtest.h>

#include <deque>

namespace color_picker_test {

// Remembers whether it knew its editor while it was being built.
class TProbePicker : public TFrameBitmapEditorColorPicker {
    Q_OBJECT
    BITMAP_EDITOR_COLOR_PICKER_CLASS(TProbePicker, TFrameBitmapEditorColorPicker)
public:
    // Records the editor and owner seen while the base is being built. The factory test expects
    // both to be null, which shows the factory builds the picker without an owner and hands the
    // editor over only afterwards.
    explicit TProbePicker(QWidget* AOwner) : TFrameBitmapEditorColorPicker(AOwner)
    {
        EditorAtConstruction = BitmapEditor();
        OwnerAtConstruction = AOwner;
        ++Constructed;
    }
    QString GetCaption() override { return QStringLiteral("Probe"); }
    // A descendant reports a pick with the left button.
    void PickPrimary() { Notify(cpnPrimaryPicked); }

    IBitmapEditor* EditorAtConstruction = reinterpret_cast<IBitmapEditor*>(1);
    QWidget* OwnerAtConstruction = reinterpret_cast<QWidget*>(1);
    // Counts constructions across every test in the process, so a test compares against a value it
    // read just before creating a picker rather than against zero.
    static inline int Constructed = 0;
};

// Logs each notification as name:kind into a shared list, then runs an optional hook that lets a
// test act from inside the notification, for example by unsubscribing.
class TListener : public IBitmapEditorColorPickerNotification {
public:
    TListener(QString AName, QStringList* ALog) : Name(std::move(AName)), Log(ALog) {}
    void ColorPickerNotification(IBitmapEditorColorPicker* ColorPicker, uint8_t Kind) override
    {
        Log->append(Name + u':' + QString::number(Kind));
        if (OnNotify)
            OnNotify(ColorPicker, Kind);
    }
    QString Name;
    QStringList* Log;
    std::function<void(IBitmapEditorColorPicker*, uint8_t)> OnNotify;
};

// A factory that only says who it is.
class TNamedFactory : public IBitmapEditorColorPickerFactory {
public:
    explicit TNamedFactory(QString AName) : Name(std::move(AName)) {}
    // Never builds anything; the registry tests only read Name back through the enumerator to see
    // where each factory landed.
    std::unique_ptr<IBitmapEditorColorPicker> CreateColorPicker(IBitmapEditor*) override { return nullptr; }
    QString Name;
};

class ColorPickerRegistry : public ::testing::Test {
protected:
    // Finalizes the global service after each test so one test's registrations do not leak into
    // the next; the last registry test expects the database to be unassigned after this call.
    void TearDown() override { koBitmapEditorColorPicker_Finalize(); }

    // The factory's Name defaults to ID, so a test can read the sorted list back as the IDs it
    // registered, or as distinct names when IDs repeat.
    int Register(const QString& ID, TBitmapEditorColorPickerKinds Kinds, int Priority, const QString& Name = {})
    {
        FFactories.emplace_back(Name.isEmpty() ? ID : Name);
        return BitmapEditorColorPickerService()->RegisterColorPicker(&FFactories.back(), ID, Kinds, Priority);
    }
    static QStringList Names(TBitmapEditorColorPickerKind Kind)
    {
        QStringList result;
        const auto e = BitmapEditorColorPickerService()->GetColorPickers(Kind)->GetEnumerator();
        while (e->MoveNext())
            result << static_cast<TNamedFactory*>(e->GetCurrent())->Name;
        return result;
    }

    // A deque, because emplace_back never moves existing elements, so the pointers already handed
    // to the registry stay valid as more factories are added.
    std::deque<TNamedFactory> FFactories;
};

// Descending and case-insensitive: in lowercase, swatch > rgb > hsv > hsl, so HSV sorts before hsl
// despite its capitals. A picker appears only in the lists of the kinds it was registered for, so
// Z shows up for cpIndex alone.
TEST_F(ColorPickerRegistry, PickersRunInDescendingIDOrderWithoutRegardToCase)
{
    for (const char* id : {"swatch", "rgb", "HSV", "hsl"})
        Register(QString::fromLatin1(id), {cpRGB}, 0);
    EXPECT_EQ(Names(cpRGB), (QStringList{"swatch", "rgb", "HSV", "hsl"}));
    Register(QStringLiteral("palette"), {cpIndex, cpRGB}, 0);
    Register(QStringLiteral("Z"), {cpIndex}, 0);
    EXPECT_EQ(Names(cpRGB), (QStringList{"swatch", "rgb", "palette", "HSV", "hsl"}));
    EXPECT_EQ(Names(cpIndex), (QStringList{"Z", "palette"}));
}

TEST_F(ColorPickerRegistry, EqualIDsRunByAscendingPriorityWithANewcomerAheadOfItsEquals)
{
    Register(QStringLiteral("grid"), {cpRGB}, 2, QStringLiteral("two"));
    Register(QStringLiteral("GRID"), {cpRGB}, 1, QStringLiteral("one"));
    Register(QStringLiteral("grid"), {cpRGB}, 3, QStringLiteral("three"));
    Register(QStringLiteral("grid"), {cpRGB}, 2, QStringLiteral("two again"));
    // All four IDs are equal ignoring case, so priority 1 leads. The later priority-2 factory is
    // placed ahead of the earlier one, and Find returns the first entry in that order.
    EXPECT_EQ(Names(cpRGB), (QStringList{"one", "two again", "two", "three"}));
    EXPECT_EQ(static_cast<TNamedFactory*>(TBitmapEditorColorPickerDatabase::Instance()->Find(QStringLiteral("Grid"), cpRGB))->Name,
              QStringLiteral("one"));
}

// Handles name entries, not positions. Registering swatch and wheel moves hsl and rgb down the
// list, yet the saved handles still remove the right entries.
TEST_F(ColorPickerRegistry, UnregisteringLeavesTheOtherHandlesValidAndWalksSkipTheSlot)
{
    const int hsl = Register(QStringLiteral("hsl"), {cpRGB}, 0);
    const int rgb = Register(QStringLiteral("rgb"), {cpRGB}, 0);
    // Both sort before the first two and so move them down the list.
    Register(QStringLiteral("swatch"), {cpRGB}, 0);
    const int wheel = Register(QStringLiteral("wheel"), {cpRGB}, 0);
    const auto walk = BitmapEditorColorPickerService()->GetColorPickers(cpRGB)->GetEnumerator();
    // Before the first MoveNext the enumerator has no current item.
    EXPECT_EQ(walk->GetCurrent(), nullptr);
    ASSERT_TRUE(walk->MoveNext()); // wheel
    BitmapEditorColorPickerService()->UnregisterColorPicker(rgb);
    // Removing rgb and then wheel leaves emptied slots. Fresh walks skip them, and the open walk,
    // which stood on wheel, steps on to swatch and then hsl.
    EXPECT_EQ(Names(cpRGB), (QStringList{"wheel", "swatch", "hsl"}));
    BitmapEditorColorPickerService()->UnregisterColorPicker(wheel);
    EXPECT_EQ(Names(cpRGB), (QStringList{"swatch", "hsl"}));
    EXPECT_TRUE(TBitmapEditorColorPickerDatabase::Instance()->Holds(hsl));
    // The walk in progress goes on past the emptied slots.
    ASSERT_TRUE(walk->MoveNext());
    EXPECT_EQ(static_cast<TNamedFactory*>(walk->GetCurrent())->Name, QStringLiteral("swatch"));
    ASSERT_TRUE(walk->MoveNext());
    EXPECT_FALSE(walk->MoveNext());
    EXPECT_EQ(walk->GetCurrent(), nullptr);
    // A handle whose entry is already gone raises EListError.
    EXPECT_THROW(BitmapEditorColorPickerService()->UnregisterColorPicker(rgb), EListError);
}

// Unlike a slot the walk merely passes, the slot the enumerator is standing on cannot be read once
// it is emptied: GetCurrent raises an assertion.
TEST_F(ColorPickerRegistry, ACurrentSlotThatIsEmptiedFailsTheConsistencyCheck)
{
    const int only = Register(QStringLiteral("only"), {cpRGB}, 0);
    const auto walk = BitmapEditorColorPickerService()->GetColorPickers(cpRGB)->GetEnumerator();
    ASSERT_TRUE(walk->MoveNext());
    BitmapEditorColorPickerService()->UnregisterColorPicker(only);
    EXPECT_THROW(walk->GetCurrent(), EAssertionFailed);
}

TEST_F(ColorPickerRegistry, TheSameFactoryTwiceGivesItsFirstHandle)
{
    TNamedFactory factory(QStringLiteral("f"));
    const int first = BitmapEditorColorPickerService()->RegisterColorPicker(&factory, QStringLiteral("m"), {cpRGB}, 0);
    Register(QStringLiteral("z"), {cpRGB}, 0);
    // The second call keeps the first registration's ID m, kinds and priority. The factory stays
    // behind z and is never added to the index list.
    EXPECT_EQ(BitmapEditorColorPickerService()->RegisterColorPicker(&factory, QStringLiteral("x"), {cpIndex}, 5), first);
    EXPECT_EQ(Names(cpRGB), (QStringList{"z", "f"}));
    EXPECT_EQ(Names(cpIndex), QStringList{});
}

TEST_F(ColorPickerRegistry, AKindOutsideTheEnumerationMatchesNothing)
{
    Register(QStringLiteral("all"), {cpIndex, cpRGB}, 0);
    const auto outside = static_cast<TBitmapEditorColorPickerKind>(70);
    EXPECT_EQ(Names(outside), QStringList{});
    EXPECT_EQ(TBitmapEditorColorPickerDatabase::Instance()->Find(QStringLiteral("all"), outside), nullptr);
}

TEST_F(ColorPickerRegistry, AFactoryBuildsAPickerWithoutOwnerAndGivesItTheEditorAfterwards)
{
    // The factory object registers itself as probe for RGB only. A request for the index kind
    // therefore gets nothing, while PROBE matches regardless of case and constructs exactly one
    // picker.
    TBitmapEditorColorPickerFactory factory(TProbePicker::ClassInfo(), QStringLiteral("probe"), {cpRGB}, 0);
    int editor = 0;
    auto* fakeEditor = reinterpret_cast<IBitmapEditor*>(&editor);
    EXPECT_FALSE(BitmapEditorColorPickerService()->CreateColorPicker(fakeEditor, QStringLiteral("probe"), cpIndex));
    const int before = TProbePicker::Constructed;
    const auto picker = BitmapEditorColorPickerService()->CreateColorPicker(fakeEditor, QStringLiteral("PROBE"), cpRGB);
    ASSERT_TRUE(picker);
    EXPECT_EQ(TProbePicker::Constructed, before + 1);
    auto* probe = dynamic_cast<TProbePicker*>(picker.get());
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->EditorAtConstruction, nullptr);
    EXPECT_EQ(probe->OwnerAtConstruction, nullptr);
    EXPECT_EQ(probe->BitmapEditor(), fakeEditor);
    // The picker is itself the control.
    EXPECT_EQ(picker->GetControl(), probe);
    EXPECT_EQ(picker->GetCaption(), QStringLiteral("Probe"));
}

// Destroying a factory removes its entry. Destroying one after finalization must neither throw nor
// bring the database back.
TEST_F(ColorPickerRegistry, AFactoryLeavesTheRegistryWhenItGoes)
{
    auto factory = std::make_unique<TBitmapEditorColorPickerFactory>(TProbePicker::ClassInfo(), QStringLiteral("probe"),
                                                                     TBitmapEditorColorPickerKinds{cpRGB}, 0);
    const int handle = factory->Handle();
    factory.reset();
    EXPECT_FALSE(TBitmapEditorColorPickerDatabase::Instance()->Holds(handle));
    EXPECT_EQ(Names(cpRGB), QStringList{});
    // After the registry went, a factory goes quietly.
    factory = std::make_unique<TBitmapEditorColorPickerFactory>(TProbePicker::ClassInfo(), QStringLiteral("probe"),
                                                                TBitmapEditorColorPickerKinds{cpRGB}, 0);
    koBitmapEditorColorPicker_Finalize();
    EXPECT_NO_THROW(factory.reset());
    EXPECT_EQ(TBitmapEditorColorPickerDatabase::Assigned(), nullptr);
}

// ---- the picker frame ----

TEST(ColorPickerFrame, SubscribersAreToldInListOrderAndLetGoWhenThePickerDies)
{
    // In the expected log, a listener is told kind 0 when it subscribes, the pick arrives as kind
    // 2, and destroying the picker sends kind 1. Unsubscribing a listener that never subscribed
    // tells nobody anything.
    QStringList log;
    TListener first(QStringLiteral("first"), &log);
    TListener second(QStringLiteral("second"), &log);
    TListener stranger(QStringLiteral("stranger"), &log);
    auto picker = std::make_unique<TProbePicker>(nullptr);
    picker->Subscribe(&first);
    picker->Subscribe(&second);
    picker->Unsubscribe(&stranger);
    picker->PickPrimary();
    EXPECT_EQ(log, (QStringList{"first:0", "second:0", "first:2", "second:2"}));
    log.clear();
    // Each leaves the list before it is told, so one that unsubscribes itself again is told nothing more.
    first.OnNotify = [&](IBitmapEditorColorPicker* Picker, uint8_t) { Picker->Unsubscribe(&first); };
    picker.reset();
    EXPECT_EQ(log, (QStringList{"first:1", "second:1"}));
}

TEST(ColorPickerFrame, AnUnsubscribedListenerHearsNothingMore)
{
    QStringList log;
    TListener listener(QStringLiteral("l"), &log);
    TProbePicker picker(nullptr);
    picker.Subscribe(&listener);
    picker.Unsubscribe(&listener);
    // The second Unsubscribe is silent, so the log holds a single kind-1 message, and the pick
    // afterwards reaches no one.
    picker.Unsubscribe(&listener);
    picker.PickPrimary();
    EXPECT_EQ(log, (QStringList{"l:0", "l:1"}));
}

TEST(ColorPickerFrame, TheBaseHasNoColourIndexOrPalette)
{
    TProbePicker picker(nullptr);
    TColorArray palette{TColor(0x123456)};
    // The base clears the array it is given and reports no palette. Each colour-index call answers
    // -1.
    EXPECT_FALSE(picker.GetPalette(palette));
    EXPECT_TRUE(palette.empty());
    EXPECT_FALSE(picker.SetPalette({TColor(1)}));
    EXPECT_EQ(picker.SelectColor(TColor(0xFF), 3), -1);
    EXPECT_EQ(picker.GetColorIndex(), -1);
}

} // namespace color_picker_test

#include "koBitmapEditorColorPickerTest.moc"
