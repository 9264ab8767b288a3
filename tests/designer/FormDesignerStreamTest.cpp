// The form designer's form streams, clipboard, layout files and component containers, over a form of
// real widgets.
#include "DesignSamples.h"

#include "designer/ComponentStreaming.h"
#include "designer/Components.h"
#include "designer/koDesignFormDesigner.h"
#include "designer/koDesignRTTI.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemDialogControls.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/FormStream.h"
#include "platform/IniFile.h"
#include "platform/Streams.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Each test starts from a shown form named Form1 that holds the sample widgets and one non-visual
// component, Timer1. A TRunTimeFormDesigner parented to Owner designs the form, and a temporary
// directory takes the files the tests write.
class FormStreams : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The classes are registered before any component is made. Reading a form builds
        // components from the class names in the text, and an unregistered name such as
        // TNoSuchClass makes the read throw.
        koDesignRTTI_Initialize();
        RegisterDesignSampleClasses();
        Window = std::make_unique<QWidget>();
        Window->setObjectName(QStringLiteral("Form1"));
        Sample = std::make_unique<TDesignSampleForm>(Window.get());
        // The component gets its parent first and is then inserted, so the form owns it. Names()
        // lists it first, ahead of the sample controls.
        Timer = new TDesignSampleComponent;
        Timer->setParent(Window.get());
        Timer->setObjectName(QStringLiteral("Timer1"));
        Components::InsertComponent(Window.get(), Timer);
        // The window is exposed before the designer starts, because the tests send clicks through
        // its window handle.
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.get()));
        Designer = new TRunTimeFormDesigner(&Owner);
        Designer->SetActiveForm(Window.get());
        Designer->SetActive(true);
        // Every test starts with nothing selected.
        Designer->NoSelection();
        ASSERT_TRUE(Temp.isValid());
    }
    void TearDown() override
    {
        // The designer goes first because it still refers to the form. The sample goes before the
        // window, in the reverse order of creation.
        delete Designer;
        Sample.reset();
        Window.reset();
    }
    // Files go inside the temporary directory, which is removed with the fixture.
    QString Path(const char* Name) const { return Temp.filePath(QString::fromLatin1(Name)); }
    // Returns the names in the order OwnedComponents gives. The read-back test compares this whole
    // order.
    QStringList Names()
    {
        QStringList names;
        for (QObject* c : Components::OwnedComponents(Window.get())) names << c->objectName();
        return names;
    }
    QList<QObject*> Selection()
    {
        QList<QObject*> list;
        Designer->GetSelections(list);
        return list;
    }
    template <class T>
    T* Named(const char* Name)
    {
        // qobject_cast gives nullptr when the component found is not of class T.
        return qobject_cast<T*>(Components::FindComponent(Window.get(), QString::fromLatin1(Name)));
    }

    QObject Owner;
    std::unique_ptr<QWidget> Window;
    std::unique_ptr<TDesignSampleForm> Sample;
    TDesignSampleComponent* Timer = nullptr;
    TRunTimeFormDesigner* Designer = nullptr;
    QTemporaryDir Temp;
};

// A small component whose text form is known byte for byte.
TEST(ComponentStreamingText, ASmallFormWritesExactly)
{
    // There is no fixture here, so the test registers its classes itself.
    koDesignRTTI_Initialize();
    RegisterDesignSampleClasses();
    // The form lives on the stack, and its children go with it.
    QWidget form;
    form.setObjectName(QStringLiteral("Form1"));
    auto* button = new TDesignSampleButton(&form);
    button->setObjectName(QStringLiteral("Button1"));
    button->setGeometry(8, 16, 75, 25);
    // The caption mixes a non-ASCII letter with single quotes. The expected text writes the letter
    // as #233 outside the quotes and doubles each quote.
    button->setText(QStringLiteral("Caf\u00e9 'ok'"));
    Components::InsertComponent(&form, button);
    auto* timer = new TDesignSampleComponent;
    timer->setParent(&form);
    timer->setObjectName(QStringLiteral("Timer1"));
    timer->FKind = InspectorSamples::skThird;
    timer->FOptions = InspectorSamples::TSampleOptions(InspectorSamples::soAlpha) | InspectorSamples::soGamma;
    timer->FLines = TStringList(QStringList{QStringLiteral("one"), QStringLiteral("two")});
    timer->FTarget = button;
    // The high half holds the top and the low half the left, so (40 << 16) | 24 comes out as Left
    // = 24 and Top = 40 below.
    Components::SetDesignInfo(timer, (uint32_t(40) << 16) | 24);
    Components::InsertComponent(&form, timer);

    // The form is passed as both the root and the owner.
    const QByteArray text = FormStream::WriteText(ComponentStreaming::WriteComponent(&form, &form));
    // Timer1 comes before Button1 even though it was inserted after it. Defaults such as Color =
    // clBlack and the Child values 'inner' and 8 are still written. Target is written as the
    // button's name, and every line ends in CRLF.
    const QByteArray expected = "object Form1: QWidget\r\n"
                                "  object Timer1: TDesignSampleComponent\r\n"
                                "    Active = False\r\n"
                                "    Kind = skThird\r\n"
                                "    Options = [soAlpha, soGamma]\r\n"
                                "    Color = clBlack\r\n"
                                "    Lines.Strings = (\r\n"
                                "      'one'\r\n"
                                "      'two')\r\n"
                                "    Child.Label = 'inner'\r\n"
                                "    Child.Size = 8\r\n"
                                "    Target = Button1\r\n"
                                "    Left = 24\r\n"
                                "    Top = 40\r\n"
                                "  end\r\n"
                                "  object Button1: TDesignSampleButton\r\n"
                                "    Left = 8\r\n"
                                "    Top = 16\r\n"
                                "    Width = 75\r\n"
                                "    Height = 25\r\n"
                                "    Caption = 'Caf'#233' ''ok'''\r\n"
                                "  end\r\n"
                                "end\r\n";
    EXPECT_EQ(text.toStdString(), expected.toStdString());
}

} // namespace

TEST_F(FormStreams, AFormReadBackHasEveryValueAndTheStructure)
{
    // Every kind of property gets a value that differs from its default, so a lost value shows up.
    Timer->SetInterval(250);
    Timer->FActive = true;
    Timer->FKind = InspectorSamples::skSecond;
    Timer->FOptions = InspectorSamples::TSampleOptions(InspectorSamples::soBeta) | InspectorSamples::soGamma;
    Timer->FRatio = 0.1;
    Timer->FColor = TColor(0xFF00000F); // clBtnFace
    Timer->FNote = QStringLiteral("\u00fcber \u4e2d");
    Timer->FLines = TStringList(QStringList{QStringLiteral("a"), QString(), QStringLiteral("c'd")});
    Timer->FChild.SetLabel(QStringLiteral("nested"));
    Timer->FTarget = Sample->B;
    // A top of -12 is stored as the 16-bit value 65524 in the high half, with a left of 30. It
    // must come back bit for bit.
    Components::SetDesignInfo(Timer, (uint32_t(uint16_t(-12)) << 16) | 30);
    Sample->A->setText(QStringLiteral("First"));
    // The text and the inner bounds are taken before the read, so they can be compared afterwards.
    const QString text = Designer->AsText();
    const QRect innerBounds = Sample->Inner->geometry();

    // SetAsText replaces the components with new ones. Writing them again gives the same text, so
    // the round trip is stable.
    Designer->SetAsText(text);
    EXPECT_EQ(Designer->AsText(), text);
    auto* timer = Named<TDesignSampleComponent>("Timer1");
    ASSERT_NE(timer, nullptr);
    EXPECT_NE(timer, Timer); // made anew
    EXPECT_EQ(timer->Interval(), 250);
    EXPECT_TRUE(timer->FActive);
    EXPECT_EQ(timer->FKind, InspectorSamples::skSecond);
    EXPECT_EQ(timer->FOptions, InspectorSamples::TSampleOptions(InspectorSamples::soBeta) | InspectorSamples::soGamma);
    EXPECT_EQ(timer->FRatio, 0.1);
    EXPECT_EQ(timer->FColor, TColor(0xFF00000F));
    EXPECT_EQ(timer->FNote, QStringLiteral("\u00fcber \u4e2d"));
    EXPECT_EQ(timer->FLines.Strings(), (QStringList{QStringLiteral("a"), QString(), QStringLiteral("c'd")}));
    EXPECT_EQ(timer->FChild.Label(), QStringLiteral("nested"));
    // The reference is resolved by name to the new Button2, not to the freed old button.
    EXPECT_EQ(timer->FTarget, Named<QWidget>("Button2"));
    EXPECT_EQ(Components::DesignInfo(timer), (uint32_t(uint16_t(-12)) << 16) | 30);
    // The button inside the group box is inside it again, where it was.
    auto* inner = Named<QPushButton>("Button4");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->parentWidget(), Named<QWidget>("GroupBox1"));
    EXPECT_EQ(inner->geometry(), innerBounds);
    EXPECT_EQ(Named<TDesignSampleButton>("Button1")->text(), QStringLiteral("First"));
    // Button4 comes right after its box GroupBox1, and the non-visual Timer1 leads.
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("Timer1"), QStringLiteral("Button1"), QStringLiteral("Button2"),
                                    QStringLiteral("Button3"), QStringLiteral("Edit1"), QStringLiteral("GroupBox1"),
                                    QStringLiteral("Button4"), QStringLiteral("ListBox1"), QStringLiteral("CheckBox1")}));
    // The read components are designed: a click selects.
    const QPoint at = Named<QWidget>("Button3")->geometry().center();
    // Button3's parent is the form, so its geometry is already in window coordinates.
    QTest::mouseClick(Window->windowHandle(), Qt::LeftButton, {}, at);
    EXPECT_EQ(Selection(), QList<QObject*>{Named<QObject>("Button3")});

    // Without Exclusive the read components come beside the old ones, under free names.
    TMemoryStream stream;
    Designer->SaveToStream(stream, false);
    stream.SetPosition(0);
    Designer->LoadFromStream(stream, false);
    // Without Exclusive, nine components are added beside the nine that are there: 9 + 9 = 18.
    EXPECT_EQ(Names().size(), 18);
    EXPECT_TRUE(Names().contains(QStringLiteral("Button5")));
    EXPECT_TRUE(Names().contains(QStringLiteral("DesignSampleComponent1"))); // a class name loses its leading T
}

TEST_F(FormStreams, AStreamThatCannotBeReadLeavesTheFormAsItWas)
{
    const QString before = Designer->AsText();
    // The inputs are an unknown class, a value that is missing with the text cut off, two binary
    // streams that stop early, and text that is no form at all.
    const QList<QByteArray> bad{
        "object Form1: QWidget\r\n  object X: TNoSuchClass\r\n  end\r\nend\r\n",
        "object Form1: QWidget\r\n  Left = \r\n",
        QByteArray("TPF0\x07QWidget\x05" "Form1\x04Left\x03\x01", 25),
        QByteArray("TPF0\x07QWidget", 12),
        "nothing like a form",
    };
    for (const QByteArray& data : bad) {
        TMemoryStream stream;
        stream.WriteBuffer(data.constData(), data.size());
        stream.SetPosition(0);
        // With Exclusive set, each failed read throws and leaves the written form identical, so a
        // read changes all or nothing.
        EXPECT_ANY_THROW(Designer->LoadFromStream(stream, true)) << data.toStdString();
        EXPECT_EQ(Designer->AsText(), before) << data.toStdString();
    }
    // A header line with no end is also refused.
    EXPECT_ANY_THROW(Designer->SetAsText(QStringLiteral("object Form1: QWidget")));
    EXPECT_EQ(Designer->AsText(), before);
    // Unknown properties and bad values are skipped unless the host refuses them.
    QStringList errors;
    // The handler collects the message and leaves handled as it came. Nonsense is an unknown
    // property and skNone is no value of Kind, which gives two errors, while Interval = 5 still
    // takes effect.
    Designer->OnReadError = [&](QObject*, const QString& message, bool&) { errors << message; };
    Designer->SetAsText(QStringLiteral("object Form1: QWidget\r\n  object Timer1: TDesignSampleComponent\r\n"
                                       "    Interval = 5\r\n    Nonsense = 1\r\n    Kind = skNone\r\n  end\r\nend\r\n"));
    EXPECT_EQ(errors.size(), 2);
    EXPECT_EQ(Named<TDesignSampleComponent>("Timer1")->Interval(), 5);
    // Clearing handled turns the same unknown property into an exception.
    Designer->OnReadError = [](QObject*, const QString&, bool& handled) { handled = false; };
    EXPECT_ANY_THROW(Designer->SetAsText(QStringLiteral(
        "object Form1: QWidget\r\n  object Timer1: TDesignSampleComponent\r\n    Nonsense = 1\r\n  end\r\nend\r\n")));
}

TEST_F(FormStreams, CopiedControlsPasteIntoAnotherContainerUnderFreeNames)
{
    Sample->A->setText(QStringLiteral("Alpha"));
    // Inner is selected together with Panel, the box that holds it.
    Designer->SetSelections({Sample->A, Sample->B, Sample->Panel, Sample->Inner});
    Designer->CopySelection();
    // The button in the group box went with the box.
    EXPECT_EQ(Selection().size(), 3);
    EXPECT_FALSE(Selection().contains(Sample->Inner));
    const QString clip = QGuiApplication::clipboard()->text();
    // The clipboard text has four objects, A, B, Panel and Inner, with Inner written inside Panel.
    EXPECT_EQ(clip.count(QStringLiteral("object ")), 4);

    auto* target = Sample->Add<QGroupBox>(Window.get(), QStringLiteral("GroupBox2"), QRect(200, 160, 220, 130));
    target->show();
    Designer->Refresh();
    // The pasted components land in the one selected container.
    Designer->SelectComponent(target, true);
    Designer->PasteSelection();
    QStringList names;
    QPointer<TDesignSampleButton> alpha;
    // Only components the form owns count, so the box's own internals are left out.
    for (QObject* c : target->children())
        if (Components::Owner(c) == Window.get()) {
            names << c->objectName();
            if (auto* b = qobject_cast<TDesignSampleButton*>(c); b && b->text() == QLatin1String("Alpha")) alpha = b;
        }
    // Taken names give way to free names of the class.
    EXPECT_EQ(names, (QStringList{QStringLiteral("GroupBox3"), QStringLiteral("DesignSampleButton1"),
                                  QStringLiteral("DesignSampleButton2")}));
    ASSERT_FALSE(alpha.isNull());
    EXPECT_EQ(alpha->geometry(), Sample->A->geometry()); // the same place, in the new container
    // GroupBox1 and GroupBox2 are taken, so the pasted box becomes GroupBox3. Its inner button
    // takes the free name Button5.
    auto* box = Named<QGroupBox>("GroupBox3");
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->findChildren<QPushButton*>().size(), 1);
    EXPECT_EQ(box->findChildren<QPushButton*>().first()->objectName(), QStringLiteral("Button5"));
    // The last block pasted is selected, and everything pasted is designed.
    EXPECT_EQ(Selection(), QList<QObject*>{alpha.data()});
    EXPECT_TRUE(Components::IsDesigning(alpha));
    EXPECT_TRUE(Components::IsDesigning(box->findChildren<QPushButton*>().first()));

    // Cutting frees the pasted button and leaves its text, with the 'Alpha' caption, on the
    // clipboard.
    Designer->CutSelection();
    EXPECT_TRUE(alpha.isNull());
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains(QStringLiteral("'Alpha'")));
    // An unknown class in the clipboard stops the paste; what came before stays.
    QGuiApplication::clipboard()->setText(QStringLiteral(
        "object Edit9: TEdit\r\n  Left = 1\r\nend\r\nobject X: TNoSuchClass\r\nend\r\n"));
    // With nothing selected the paste goes onto the form. Edit9 is made before the unknown class
    // stops the paste, and it is not taken away again.
    Designer->NoSelection();
    EXPECT_THROW(Designer->PasteSelection(), EClassNotFound);
    EXPECT_NE(Named<QLineEdit>("Edit9"), nullptr);
}

TEST_F(FormStreams, BinaryAndTextFormFilesReadBack)
{
    Timer->SetInterval(42);
    const QString text = Designer->AsText();
    // With false the file is written in binary, and its first three bytes are checked below.
    Designer->SaveToDFM(Path("form.dfm"), false);
    QFile file(Path("form.dfm"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(3), QByteArray("\xFF\x0A\x00", 3));
    file.close();
    // The binary file reads back to the same text as before.
    Designer->LoadFromDFM(Path("form.dfm"), true);
    EXPECT_EQ(Designer->AsText(), text);
    // With true the file is written as text, starting at the object line.
    Designer->SaveToDFM(Path("text.dfm"), true);
    QFile textFile(Path("text.dfm"));
    ASSERT_TRUE(textFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(textFile.readAll().startsWith("object Form1: QWidget\r\n"));
    Designer->LoadFromDFM(Path("text.dfm"), true);
    EXPECT_EQ(Designer->AsText(), text);
    EXPECT_EQ(Named<TDesignSampleComponent>("Timer1")->Interval(), 42);
    // A file that is neither changes nothing.
    QFile junk(Path("junk.dfm"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Three bytes that are neither format make the load throw, and the form stays as it was.
    junk.write("\x01\x02\x03");
    junk.close();
    EXPECT_ANY_THROW(Designer->LoadFromDFM(Path("junk.dfm"), true));
    EXPECT_EQ(Designer->AsText(), text);
}

TEST_F(FormStreams, LayoutFilesKeepClassesParentsAndBounds)
{
    {
        // A stale section written beforehand shows that saving rewrites the whole file instead of
        // merging into it.
        TIniFile old(Path("layout.ini"));
        old.WriteString(QStringLiteral("Stale"), QStringLiteral("Class"), QStringLiteral("TButton"));
        old.UpdateFile();
    }
    // Top 30 and left 20 should appear as the Left = 20 and Top = 30 keys.
    Components::SetDesignInfo(Timer, (uint32_t(30) << 16) | 20);
    Designer->SaveToFile(Path("layout.ini"));
    TIniFile ini(Path("layout.ini"));
    EXPECT_FALSE(ini.SectionExists(QStringLiteral("Stale")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Timer1"), QStringLiteral("Class"), QString()), QStringLiteral("TDesignSampleComponent"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Timer1"), QStringLiteral("Left"), 0), 20);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Timer1"), QStringLiteral("Top"), 0), 30);
    EXPECT_EQ(ini.ReadString(QStringLiteral("Button4"), QStringLiteral("Parent"), QString()), QStringLiteral("GroupBox1"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Button2"), QStringLiteral("Top"), 0), 56);

    // A parent that takes no controls (a button) puts the control on the form.
    ini.WriteString(QStringLiteral("Button4"), QStringLiteral("Parent"), QStringLiteral("Button1"));
    ini.UpdateFile();
    // The load uses Exclusive and replaces every component, which is why timer differs from Timer.
    Designer->LoadFromFile(Path("layout.ini"), true);
    auto* timer = Named<TDesignSampleComponent>("Timer1");
    ASSERT_NE(timer, nullptr);
    EXPECT_NE(timer, Timer);
    EXPECT_EQ(Components::DesignInfo(timer), (uint32_t(30) << 16) | 20);
    auto* inner = Named<QPushButton>("Button4");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(inner->parentWidget(), Window.get());
    // Bounds come from the file: Button2 at left 16, top 56, 80 by 24.
    EXPECT_EQ(Named<QWidget>("Button2")->geometry(), QRect(16, 56, 80, 24));
    EXPECT_EQ(Named<QWidget>("Edit1")->parentWidget(), Window.get());
    // A missing file changes nothing, even with Exclusive.
    const QStringList names = Names();
    // A file that cannot be opened throws before any component is removed.
    EXPECT_ANY_THROW(Designer->LoadFromFile(Path("missing.ini"), true));
    EXPECT_EQ(Names(), names);
}

TEST_F(FormStreams, NonVisualComponentsShowAsContainersWithCaptions)
{
    // This packs top 40 and left 300, so the container appears at (300, 40).
    Components::SetDesignInfo(Timer, (uint32_t(40) << 16) | 300);
    Designer->SetOptions(Designer->Options() + TDesignerOptions{doShowComponents, doShowComponentCaptions});
    auto* container = qobject_cast<TRunTimeComponentContainer*>(Designer->ControlOf(Timer));
    ASSERT_NE(container, nullptr);
    // Containers have a fixed 28 by 28 size.
    EXPECT_EQ(container->geometry(), QRect(300, 40, 28, 28));
    // A resize is ignored, and the size stays 28 by 28.
    container->resize(100, 50);
    EXPECT_EQ(container->size(), QSize(28, 28));
    // Moving the container writes its position back as design info: (60 << 16) | 310.
    container->move(310, 60);
    EXPECT_EQ(Components::DesignInfo(Timer), (uint32_t(60) << 16) | 310);
    ASSERT_NE(container->Caption(), nullptr);
    const QRect caption = container->Caption()->geometry();
    // The caption sits 2 pixels below the container's bottom edge, 60 + 28, and is centred on it
    // within 1 pixel.
    EXPECT_EQ(caption.top(), 60 + 28 + 2);
    EXPECT_NEAR(caption.center().x(), container->geometry().center().x(), 1);
    EXPECT_EQ(container->Caption()->Text(), QStringLiteral("Timer1"));

    // A click on the container selects the component; a drag moves it and its position.
    QTest::mouseClick(Window->windowHandle(), Qt::LeftButton, {}, QPoint(320, 70));
    EXPECT_EQ(Selection(), QList<QObject*>{Timer});
    // Left of the form: the position reads back negative, not near 65536.
    container->move(-20, 10);
    Designer->SetOptions(Designer->Options() - TDesignerOptions{doShowComponents});
    EXPECT_EQ(Designer->ControlOf(Timer), nullptr);
    EXPECT_TRUE(Selection().isEmpty());
    Designer->SetOptions(Designer->Options() + TDesignerOptions{doShowComponents});
    ASSERT_NE(Designer->ControlOf(Timer), nullptr);
    EXPECT_EQ(Designer->ControlOf(Timer)->pos(), QPoint(-20, 10));

    // Hidden classes (menu entries, actions, fields) never get one.
    Components::RegisterClass(QStringLiteral("TMenuItem"), &QTimer::staticMetaObject, [] { return new QTimer; });
    auto* entry = new QTimer(Window.get());
    entry->setObjectName(QStringLiteral("MenuItem1"));
    Components::InsertComponent(Window.get(), entry);
    // Turning the option off and on again rebuilds the containers, now with the entry present.
    Designer->SetOptions(Designer->Options() - TDesignerOptions{doShowComponents});
    Designer->SetOptions(Designer->Options() + TDesignerOptions{doShowComponents});
    EXPECT_EQ(Designer->ControlOf(entry), nullptr);
    EXPECT_NE(Designer->ControlOf(Timer), nullptr);
}

// A dialog of the model, with its controls as a collection, written and read into another dialog.
TEST(ComponentStreamingModel, ADialogsControlsTravelAsACollection)
{
    koDesignRTTI_Initialize();
    koResourcesKinds_Initialize();
    koResourceItemDialog_Initialize();
    koResourceItemDialogControls_Initialize();
    // Two modules each get one dialog, so the copy is read into a separate tree.
    TResourceModule module;
    auto* dialog = new TDialogResourceItem(TResourceIdent::FromOrdinal(101));
    module.Items()->Add(dialog);
    dialog->SetCaption(QStringLiteral("About \u00e9"));
    // Two button controls differ in style by one and in left by 20: 10 and 30.
    for (int i = 0; i < 2; ++i) {
        TDialogResourceItemControl* control = dialog->Items()->Add();
        control->SetControlClass(ccButton);
        control->SetStyle(0x50010001 + i);
        control->SetLeft(ushort(10 + 20 * i));
    }
    // The dialog is written as a form object tree without going through text. Its Items property
    // must be a collection of two items.
    const TFormObject written = ComponentStreaming::WriteComponent(dialog, dialog);
    const TFormProperty* items = written.Property("Items");
    ASSERT_NE(items, nullptr);
    ASSERT_EQ(items->Value.Type, vaCollection);
    EXPECT_EQ(items->Value.Items.size(), 2u);

    TResourceModule other;
    auto* copy = new TDialogResourceItem(TResourceIdent::FromOrdinal(102));
    other.Items()->Add(copy);
    QStringList errors;
    ComponentStreaming::TReaderHooks hooks;
    hooks.OnError = [&](const QString& message, bool&) { errors << message; };
    // Reading goes through hooks so that every error is collected instead of thrown.
    ComponentStreaming::ReadRoot(written, copy, hooks);
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(copy->Items()->Count(), 2);
    // The second control has left 10 + 20 * 1 = 30 and the style plus 1.
    EXPECT_EQ(copy->Items()->Items(1)->Left(), 30);
    EXPECT_EQ(copy->Items()->Items(1)->Style(), 0x50010002u);
    EXPECT_EQ(copy->Caption(), QStringLiteral("About \u00e9"));
    TFormObject again = ComponentStreaming::WriteComponent(copy, copy);
    // The names differ between the two dialogs, so the name is copied over and only the bodies are
    // compared.
    again.Name = written.Name;
    EXPECT_EQ(FormStream::WriteText(again), FormStream::WriteText(written));
}
