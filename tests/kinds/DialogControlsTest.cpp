/*
 * Checks the style views a dialog control hands out through ControlStyle, and the images that
 * static controls show. The view's class follows the control's class, or a custom class name
 * matched without regard to letter case. The view renders the style's low word as script text and
 * edits it through Kind, Style and Ellipsis, while the high word stays. The second part loads
 * icon, cursor and bitmap resources built from hand-made DIBs and passes a fake image control to
 * UpdateControl. Pictures reach the fake through the event loop, which Settle runs before a result
 * is read.
 */
#include "kinds/DialogControlPictures.h"
#include "kinds/koIconEncoder.h"
#include "kinds/koResourceItemBitmap.h"
#include "kinds/koResourceItemDialog.h"
#include "kinds/koResourceItemDialogControls.h"
#include "kinds/koResourceItemIconCursor.h"
#include "kinds/koResourceItemImage.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesKinds.h"
#include "model/koResourcesModule.h"
#include "platform/ByteBuilder.h"
#include "platform/PublishedProperties.h"
#include "platform/Streams.h"
#include "model/OrdinalIdent.h"

#include <QColor>
#include <QCoreApplication>
#include <QThread>
#include <QImage>

#include <gtest/gtest.h>

namespace {

// Local values of two Win32 static styles used below: SS_REALSIZEIMAGE is the 0x800 bit and
// SS_LEFT is the zero kind.
const uint32_t SS_REALSIZEIMAGE = 0x0800;
const uint32_t SS_LEFT = 0;

class DialogControls : public ::testing::Test {
protected:
    void SetUp() override
    {
        koResourcesKinds_Initialize();
        koResourceItemImage_Initialize();
        koResourceItemBitmap_Initialize();
        koIconEncoder_Initialize();
        koResourceItemIconCursor_Initialize();
        koResourceItemDialog_Initialize();
        koResourceItemDialogControls_Initialize();
        // Every test adds its controls to this one dialog, which has ordinal name 1.
        Dialog = new TDialogResourceItem(Ord(1));
        Module.Items()->Add(Dialog);
    }
    void TearDown() override
    {
        koResourceItemDialogControls_Finalize();
        koResourceItemDialog_Finalize();
        koResourceItemIconCursor_Finalize();
        koIconEncoder_Finalize();
        koResourceItemBitmap_Finalize();
        koResourceItemImage_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }
    // A control of a predefined class, or of the class named ClassName when Class is ccCustom.
    TDialogResourceItemControl* Control(TResourceDialogControlClass Class, uint32_t Style, const QString& ClassName = {})
    {
        TDialogResourceItemControl* control = Dialog->Items()->Add();
        if (Class == ccCustom)
            control->SetControlClassName(ClassName);
        else
            control->SetControlClass(Class);
        control->SetStyle(Style);
        return control;
    }

    TResourceModule Module;
    TDialogResourceItem* Dialog = nullptr;
};
} // namespace

TEST_F(DialogControls, StyleTextsAndViewClasses)
{
    // Each row gives a control's class and style, the view class it must get, and the script text
    // of its low word; the high word, 0x5000 in several rows, never shows. Named kinds and flags
    // are written by name, and two-bit fields by the name of their value: button 0x0F00 is
    // BS_CENTER (0x300) with BS_VCENTER (0xC00). A kind or bit that no table names is written as
    // hex with an L suffix. For example, button 0xC0F0 has the unnamed kind 0x10, which comes
    // first as 0x00000010L.
    const struct {
        TResourceDialogControlClass Class;
        const char* ClassName;
        uint32_t Style;
        const char* View;
        const char* Text;
    } cases[] = {
        {ccButton, "", 0x50002001, "TDialogControlButtonProperties", "BS_DEFPUSHBUTTON | BS_MULTILINE"},
        {ccButton, "", 0x0000000A, "TDialogControlButtonProperties", "0x0000000AL"},
        // Kinds beyond the named ones: the masks are wider than the tables.
        {ccButton, "", 0x00000013, "TDialogControlButtonProperties", "0x00000013L"},
        {ccButton, "", 0x0000C0F0, "TDialogControlButtonProperties", "0x00000010L | BS_LEFTTEXT | BS_ICON | BS_BITMAP | BS_NOTIFY | BS_FLAT"},
        {ccEdit, "", 0x00000044, "TDialogControlEditProperties", "ES_LEFT | ES_MULTILINE | ES_AUTOVSCROLL"},
        {ccEdit, "", 0x0000C203, "TDialogControlEditProperties", "0x00000003L | 0x00000200L | 0x00004000L | 0x00008000L"},
        {ccStatic, "", 0x0000080E, "TDialogControlStaticProperties", "SS_BITMAP | SS_REALSIZEIMAGE"},
        {ccStatic, "", 0x00000013, "TDialogControlStaticProperties", "0x00000013L"},
        {ccStatic, "", 0x000020A1, "TDialogControlStaticProperties", "0x00000021L | SS_NOPREFIX | SS_EDITCONTROL"},
        // Flags the headers name together are written by that name, where all of them are set.
        {ccStatic, "", 0x0000C000, "TDialogControlStaticProperties", "SS_LEFT | SS_WORDELLIPSIS"},
        {ccStatic, "", 0x00004000, "TDialogControlStaticProperties", "SS_LEFT | SS_ENDELLIPSIS"},
        {ccButton, "", 0x50010F00, "TDialogControlButtonProperties", "BS_PUSHBUTTON | BS_CENTER | BS_VCENTER"},
        {ccButton, "", 0x00000B09, "TDialogControlButtonProperties", "BS_AUTORADIOBUTTON | BS_CENTER | BS_BOTTOM"},
        {ccButton, "", 0x00000600, "TDialogControlButtonProperties", "BS_PUSHBUTTON | BS_RIGHT | BS_TOP"},
        {ccListbox, "", 0x50000000, "TDialogControlListboxProperties", ""},
        {ccListbox, "", 0x00008003, "TDialogControlListboxProperties", "LBS_NOTIFY | LBS_SORT | LBS_COMBOBOX"},
        {ccCombobox, "", 0x00000000, "TDialogControlComboboxProperties", "0x00000000L"},
        {ccCombobox, "", 0x00009103, "TDialogControlComboboxProperties", "CBS_DROPDOWNLIST | CBS_SORT | 0x00001000L | 0x00008000L"},
        {ccScrollbar, "", 0x00000011, "TDialogControlScrollbarProperties", "SBS_VERT | SBS_SIZEGRIP"},
        // The alignment bits are named by what the bar is.
        {ccScrollbar, "", 0x00008002, "TDialogControlScrollbarProperties", "SBS_HORZ | SBS_TOPALIGN | 0x00008000L"},
        {ccScrollbar, "", 0x00000004, "TDialogControlScrollbarProperties", "SBS_HORZ | SBS_BOTTOMALIGN"},
        {ccScrollbar, "", 0x00000003, "TDialogControlScrollbarProperties", "SBS_VERT | SBS_LEFTALIGN"},
        {ccScrollbar, "", 0x00000005, "TDialogControlScrollbarProperties", "SBS_VERT | SBS_RIGHTALIGN"},
        {ccScrollbar, "", 0x0000000A, "TDialogControlScrollbarProperties", "SBS_HORZ | SBS_SIZEBOXTOPLEFTALIGN | SBS_SIZEBOX"},
        {ccScrollbar, "", 0x00000014, "TDialogControlScrollbarProperties", "SBS_HORZ | SBS_SIZEBOXBOTTOMRIGHTALIGN | SBS_SIZEGRIP"},
        {ccCustom, "MyControl", 0x50000041, "TDialogControlDefaultProperties", "0x00000001L | 0x00000040L"},
        {ccCustom, "MyControl", 0x50000000, "TDialogControlDefaultProperties", ""},
        {ccCustom, "reLISTbox20w", 0x00000003, "TDialogControlListboxProperties", "LBS_NOTIFY | LBS_SORT"},
        {ccCustom, "REComboBox20W", 0x00000002, "TDialogControlComboboxProperties", "CBS_DROPDOWN"},
        {ccCustom, "RichEdit20W", 0x00000003, "TDialogControlDefaultProperties", "0x00000001L | 0x00000002L"},
    };
    // A zero kind is written by its name where the table has one (ES_LEFT, SS_LEFT), as
    // 0x00000000L for a combo box, and not at all for a list box, which has no kind. Custom names
    // matching the list box or combo box class in any letter case get those views. Other names,
    // RichEdit20W among them, get the default view, which writes each set low-word bit in hex.
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 0x%2").arg(QString::fromLatin1(c.View)).arg(c.Style, 8, 16, QLatin1Char('0')).toStdString());
        // A fresh control per row keeps the rows' styles apart; the view must point back at the
        // control that made it.
        TDialogResourceItemControl* control = Control(c.Class, c.Style, QString::fromLatin1(c.ClassName));
        TDialogControlProperties* view = control->ControlStyle();
        ASSERT_NE(view, nullptr);
        EXPECT_STREQ(view->metaObject()->className(), c.View);
        EXPECT_EQ(view->DialogItem(), control);
        EXPECT_EQ(view->ControlStyleAsString().toStdString(), c.Text);
    }
}

TEST_F(DialogControls, ViewFollowsTheClass)
{
    TDialogResourceItemControl* control = Control(ccButton, 0x50000001);
    EXPECT_NE(qobject_cast<TDialogControlButtonProperties*>(control->ControlStyle()), nullptr);
    // Changing the class replaces the view. A class name that reads as a list box gets the list
    // box view, which reads the existing low word 0x0001 as LBS_NOTIFY.
    control->SetControlClass(ccEdit);
    EXPECT_NE(qobject_cast<TDialogControlEditProperties*>(control->ControlStyle()), nullptr);
    control->SetControlClassName(QStringLiteral("REListBox20W"));
    EXPECT_NE(qobject_cast<TDialogControlListboxProperties*>(control->ControlStyle()), nullptr);
    EXPECT_EQ(control->ControlStyle()->ControlStyleAsString(), QStringLiteral("LBS_NOTIFY"));
}

// Kind and Style read and write the control's low word; the high word stays.
TEST_F(DialogControls, KindAndStyleEditTheLowWord)
{
    TDialogResourceItemControl* button = Control(ccButton, 0x50012000);
    auto* view = qobject_cast<TDialogControlButtonProperties*>(button->ControlStyle());
    ASSERT_NE(view, nullptr);
    // Kind replaces only the kind bits: BS_MULTILINE (0x2000) and the high word stay, so kind 9
    // gives 0x50012009.
    view->SetKind(TDialogControlButtonProperties::AutoRadioButton);
    EXPECT_EQ(button->Style(), 0x50012009u);
    // Style writes the whole low word, so 0x8000 | 0x0001 = 0x8001 drops both BS_MULTILINE and
    // kind 9; bit 1 then reads back as DefPushButton.
    view->SetStyle(TDialogControlButtonProperties::bs_Flat | TDialogControlButtonProperties::bs_0001);
    EXPECT_EQ(button->Style(), 0x50018001u);
    EXPECT_EQ(view->Kind(), TDialogControlButtonProperties::DefPushButton);
    // A kind with no name is returned as its raw value.
    button->SetStyle(0x50000017);
    EXPECT_EQ(int(view->Kind()), 0x17);

    TDialogResourceItemControl* statik = Control(ccStatic, 0x50000823);
    auto* staticView = qobject_cast<TDialogControlStaticProperties*>(statik->ControlStyle());
    ASSERT_NE(staticView, nullptr);
    EXPECT_EQ(int(staticView->Kind()), 0x23);
    EXPECT_TRUE(staticView->Style().testFlag(TDialogControlStaticProperties::ss_RealSizeImage));
    // Kind 0x23 is replaced by 0x0E, while SS_REALSIZEIMAGE (0x800) and the high word stay.
    staticView->SetKind(TDialogControlStaticProperties::Bitmap);
    EXPECT_EQ(statik->Style(), 0x5000080Eu);

    // The published properties, through the property layer the inspector uses.
    TDialogResourceItemControl* edit = Control(ccEdit, 0x50000000);
    QObject* editView = edit->ControlStyle();
    const QMetaProperty kind = FindPublishedProperty(editView->metaObject(), "Kind");
    const QMetaProperty style = FindPublishedProperty(editView->metaObject(), "Style");
    ASSERT_TRUE(kind.isValid());
    ASSERT_TRUE(style.isValid());
    EXPECT_TRUE(kind.isEnumType());
    EXPECT_TRUE(style.isFlagType());
    // Right sets kind 2, but the Style written after it replaces the whole low word. es_Number
    // 0x2000, es_MultiLine 0x4 and es_0001 0x1 give 0x2005, whose kind 1 reads back as Center.
    ASSERT_TRUE(kind.write(editView, PropertyValueFromText(kind, QStringLiteral("Right"))));
    ASSERT_TRUE(style.write(editView, PropertyValueFromText(style, QStringLiteral("es_Number|es_MultiLine|es_0001"))));
    EXPECT_EQ(edit->Style() & 0xFFFF, 0x2005u);
    EXPECT_EQ(edit->Style() & 0xFFFF0000, 0x50000000u);
    EXPECT_EQ(PropertyValueToText(kind, kind.read(editView)), QStringLiteral("Center"));
    // A list box has no kind.
    QObject* listView = Control(ccListbox, 0)->ControlStyle();
    EXPECT_FALSE(FindPublishedProperty(listView->metaObject(), "Kind").isValid());
    EXPECT_TRUE(FindPublishedProperty(listView->metaObject(), "Style").isValid());
}

// A static's ellipsis bits are one field: its values set both bits together, the kind and the other flags
// stay, and the script names the field's value.
TEST_F(DialogControls, EllipsisIsOneFieldOfAStatic)
{
    using TStatic = TDialogControlStaticProperties;
    const struct {
        const char* Typed;
        TStatic::TStaticEllipsis Value;
        uint32_t Bits;
        const char* Text;
    } cases[] = {
        {"NoEllipsis", TStatic::NoEllipsis, 0x0000, "SS_CENTER | SS_NOPREFIX"},
        {"EndEllipsis", TStatic::EndEllipsis, 0x4000, "SS_CENTER | SS_NOPREFIX | SS_ENDELLIPSIS"},
        {"PathEllipsis", TStatic::PathEllipsis, 0x8000, "SS_CENTER | SS_NOPREFIX | SS_PATHELLIPSIS"},
        {"WordEllipsis", TStatic::WordEllipsis, 0xC000, "SS_CENTER | SS_NOPREFIX | SS_WORDELLIPSIS"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        // Each row starts from 0x5000C081: kind SS_CENTER, SS_NOPREFIX (0x80) and both ellipsis
        // bits. Writing the field clears 0xC000 and sets the chosen value, so EndEllipsis leaves
        // 0x50004081.
        TDialogResourceItemControl* statik = Control(ccStatic, 0x5000C081);
        QObject* view = statik->ControlStyle();
        const QMetaProperty ellipsis = FindPublishedProperty(view->metaObject(), "Ellipsis");
        ASSERT_TRUE(ellipsis.isValid());
        ASSERT_TRUE(ellipsis.write(view, PropertyValueFromText(ellipsis, QString::fromLatin1(c.Typed))));
        EXPECT_EQ(statik->Style(), 0x50000081u | c.Bits);
        EXPECT_EQ(qobject_cast<TStatic*>(view)->Ellipsis(), c.Value);
        EXPECT_EQ(PropertyValueToText(ellipsis, ellipsis.read(view)), QString::fromLatin1(c.Typed));
        EXPECT_EQ(statik->ControlStyle()->ControlStyleAsString().toStdString(), c.Text);
    }
}

// Flag names of earlier versions, typed in a Style row, still give their bits.
TEST_F(DialogControls, EarlierFlagSpellingsAreRead)
{
    const struct {
        TResourceDialogControlClass Class;
        uint32_t Style;
        const char* Typed;
        uint32_t LowWord;
    } cases[] = {
        {ccStatic, 0x50000000, "ss_EndElipsis", 0x4000},
        {ccStatic, 0x50000000, "ss_PathElipsis|ss_2000", 0xA000},
        {ccStatic, 0x50000000, "ss_EndEllipsis|ss_EditControl", 0x6000},
        {ccScrollbar, 0x50000001, "sbs_SizeBoxTopLeftAlign", 0x0002},
        {ccScrollbar, 0x50000000, "sbs_SizeBoxBottomRightAlign", 0x0004},
        {ccScrollbar, 0x50000000, "sbs_BottomRightAlign", 0x0004},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Typed);
        // Style writes the whole low word, so the first scroll bar's starting 0x0001 is gone once
        // sbs_SizeBoxTopLeftAlign gives 0x0002. ss_PathElipsis and ss_2000 combine to 0x8000 |
        // 0x2000 = 0xA000.
        TDialogResourceItemControl* control = Control(c.Class, c.Style);
        QObject* view = control->ControlStyle();
        const QMetaProperty style = FindPublishedProperty(view->metaObject(), "Style");
        ASSERT_TRUE(style.isValid());
        ASSERT_TRUE(style.write(view, PropertyValueFromText(style, QString::fromLatin1(c.Typed))));
        EXPECT_EQ(control->Style() & 0xFFFF, c.LowWord);
        EXPECT_EQ(control->Style() & 0xFFFF0000, 0x50000000u);
    }
}

// A size box and a size grip are kinds of the scroll bar class, as its direction is.
TEST_F(DialogControls, SizeBoxAndGripAreScrollBarKinds)
{
    using TScroll = TDialogControlScrollbarProperties;
    // The bar starts horizontal with alignment bit 0x2. Each kind sets its own bits and keeps 0x2:
    // SizeBox (0x8) gives 0x0A, SizeGrip (0x10) gives 0x12, and Vert (0x1) gives 0x03. The text
    // names 0x2 by the current kind.
    TDialogResourceItemControl* bar = Control(ccScrollbar, 0x50000002);
    auto* view = qobject_cast<TScroll*>(bar->ControlStyle());
    ASSERT_NE(view, nullptr);
    const struct {
        TScroll::TScrollBarControlKind Kind;
        uint32_t LowWord;
        const char* Text;
    } cases[] = {
        {TScroll::SizeBox, 0x000A, "SBS_HORZ | SBS_SIZEBOXTOPLEFTALIGN | SBS_SIZEBOX"},
        {TScroll::SizeGrip, 0x0012, "SBS_HORZ | SBS_SIZEBOXTOPLEFTALIGN | SBS_SIZEGRIP"},
        {TScroll::Vert, 0x0003, "SBS_VERT | SBS_LEFTALIGN"},
        {TScroll::Horz, 0x0002, "SBS_HORZ | SBS_TOPALIGN"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        // The rows are applied in turn to the same bar, so each kind is set over the one before
        // it; SizeGrip must clear SizeBox's 0x8.
        view->SetKind(c.Kind);
        EXPECT_EQ(bar->Style(), 0x50000000u | c.LowWord);
        EXPECT_EQ(view->Kind(), c.Kind);
        EXPECT_EQ(view->ControlStyleAsString().toStdString(), c.Text);
    }
}

// --- Images of static controls ----------------------------------------------------------------------

namespace {
// What the live control was given.
class TFakeImageControl : public IDialogStaticImageControl {
public:
    // SetImage and SetPicture each count as one call, so a test can tell a single update from
    // none. SetImage hands over a finished image; SetPicture hands over a picture being made,
    // together with the full size and the area to show.
    void SetImage(int ImageType, const QImage& Image) override
    {
        ++Calls;
        Type = ImageType;
        Shown = Image;
    }
    void SetPicture(int ImageType, std::shared_ptr<TDialogControlPicture> APicture, QSize AFull, QRect AArea) override
    {
        ++Calls;
        Type = ImageType;
        Picture = std::move(APicture);
        Full = AFull;
        Area = AArea;
    }
    // The size the view is told the control offers for a picture, 64 by 64 unless a test changes
    // Box.
    QSize PictureBox() const override { return Box; }
    // What the control shows once its picture is made (the missing frame when it is not).
    void Settle()
    {
        if (!Picture) return;
        // The worker's result comes through the event loop: it is run until the picture is made (at most 5 s).
        for (int i = 0; i < 1000 && Picture->State() == TDialogControlPicture::psPending; ++i) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        // The picture's image covers Picture->Area(), so Area is moved into the image's
        // coordinates before the crop. A picture that failed or is still pending gives the
        // missing-image frame for its type, and the picture's message is kept for the test output.
        if (Picture->State() == TDialogControlPicture::psReady)
            Shown = Picture->Image().copy(Area.translated(-Picture->Area().topLeft()));
        else
            Shown = DialogMissingImage(Type), Message = Picture->Message();
    }
    int Calls = 0;
    int Type = -1;
    QImage Shown;
    std::shared_ptr<TDialogControlPicture> Picture;
    QSize Full;
    QRect Area;
    QSize Box{64, 64};
    QString Message;
};

// A 32-bit DIB of one colour: an icon or cursor image (with its mask) or a bitmap.
QByteArray SolidDIB(int Size, QRgb Color, bool Icon)
{
    // A 40-byte BITMAPINFOHEADER: width, then height (doubled for an icon, whose colour rows and
    // mask rows share it), one plane, 32 bits per pixel, no compression, the pixel byte count, and
    // four zero words. Pixels are stored as blue, green, red and alpha 0xFF. An icon's all-zero
    // AND mask follows, with each row padded to 32 bits. A 16-pixel icon has 4-byte rows, 64 bytes
    // in all; a 48-pixel icon has 8-byte rows, 384 bytes.
    QByteArray d;
    Add32(d, 40);
    Add32(d, uint32_t(Size));
    Add32(d, uint32_t(Icon ? 2 * Size : Size));
    Add16(d, 1);
    Add16(d, 32);
    Add32(d, 0);
    Add32(d, uint32_t(Size * Size * 4));
    d += QByteArray(16, '\0');
    for (int i = 0; i < Size * Size; ++i)
        d.append(char(qBlue(Color))).append(char(qGreen(Color))).append(char(qRed(Color))).append(char(0xFF));
    if (Icon) d += QByteArray(((Size + 31) / 32 * 4) * Size, '\0');
    return d;
}

QByteArray GroupDirectory(int Type, const QList<std::pair<int, uint16_t>>& Images)
{
    // A zero word, the type (1 for icon, 2 for cursor) and the count, then one 14-byte entry per
    // image. An icon entry opens with a one-byte width, a one-byte height and two zero bytes; a
    // cursor entry opens with a 16-bit width and the doubled height. Then come planes, bit count,
    // the image's byte size (measured on a black DIB, plus 4 for the two words before a cursor's
    // DIB) and its ordinal.
    QByteArray d;
    Add16(d, 0);
    Add16(d, uint32_t(Type));
    Add16(d, uint32_t(Images.size()));
    for (const auto& [size, ordinal] : Images) {
        const uint32_t bytes = uint32_t(SolidDIB(size, 0, true).size() + (Type == 2 ? 4 : 0));
        if (Type == 1) {
            d.append(char(size)).append(char(size)).append('\0').append('\0');
        } else {
            Add16(d, uint32_t(size));
            Add16(d, uint32_t(2 * size));
        }
        Add16(d, 1);
        Add16(d, 32);
        Add32(d, bytes);
        Add16(d, ordinal);
    }
    return d;
}

// A distinct colour per image index from 1 to 5; for example, 2 gives (80, 175, 128). The tests
// sample it at the image centre to tell which image was chosen.
QRgb ColorOf(int Index) { return qRgb(40 * Index, 255 - 40 * Index, 128); }
} // namespace

class StaticImages : public DialogControls {
protected:
    void SetUp() override
    {
        DialogControls::SetUp();
        // Pictures are made on a worker and handed over through the event loop.
        if (!QCoreApplication::instance()) App = std::make_unique<QCoreApplication>(Argc, nullptr);
        // Items are loaded between BeforeLoad and AfterLoad.
        Module.BeforeLoad();
        // Icon group 7: 16, 32 and 48 pixels; group 8 has no 32-pixel image; cursor group 9.
        Add<TIconResourceItem>(Ord(1), SolidDIB(16, ColorOf(1), true));
        Add<TIconResourceItem>(Ord(2), SolidDIB(32, ColorOf(2), true));
        Add<TIconResourceItem>(Ord(3), SolidDIB(48, ColorOf(3), true));
        Add<TIconGroupResourceItem>(Ord(7), GroupDirectory(1, {{16, 1}, {32, 2}, {48, 3}}));
        Add<TIconGroupResourceItem>(Ord(8), GroupDirectory(1, {{16, 1}, {48, 3}}));
        // The cursor's data puts two 16-bit words, 2 and 3, ahead of its DIB; GroupDirectory
        // counts these 4 bytes for type 2.
        Add<TCursorResourceItem>(Ord(4), QByteArray("\x02\0\x03\0", 4) + SolidDIB(32, ColorOf(4), true));
        Add<TCursorGroupResourceItem>(Ord(9), GroupDirectory(2, {{32, 4}}));
        Add<TBitmapResourceItem>(TResourceIdent(QStringLiteral("LOGO")), SolidDIB(5, ColorOf(5), false));
        Module.AfterLoad();
    }
    template <class T>
    void Add(const TResourceIdent& Name, const QByteArray& Data)
    {
        // Each item is made, tied to the module, and loaded from the given bytes.
        auto* item = new T(Name);
        item->SetModule(&Module);
        TBytesStream stream(Data);
        item->LoadFromStream(stream, stream.Size());
    }
    // Puts a static with Style (OR'd with 0x50000000) and Text on the dialog, lets its view update
    // the fake through the fixture's Pictures, and waits for the picture before returning the
    // fake.
    TFakeImageControl Show(uint32_t Style, const TResourceIdent& Text)
    {
        TDialogResourceItemControl* control = Control(ccStatic, 0x50000000 | Style);
        control->SetText(Text);
        TFakeImageControl target;
        control->ControlStyle()->UpdateControl(&target, &Pictures);
        target.Settle();
        return target;
    }
    // QCoreApplication keeps a reference to argc, so argc lives in a member declared before App.
    // Pictures is declared after App and so is destroyed before it.
    int Argc = 0;
    std::unique_ptr<QCoreApplication> App;
    TDialogControlPictures Pictures;
};

TEST_F(StaticImages, ShowsTheImageTheTextNames)
{
    const QImage missingIcon = DialogMissingImage(IDialogStaticImageControl::itIcon);
    const QImage missingBitmap = DialogMissingImage(IDialogStaticImageControl::itBitmap);
    ASSERT_FALSE(missingIcon.isNull());
    ASSERT_FALSE(missingBitmap.isNull());
    // A group icon uses its 32-pixel image unless SS_REALSIZEIMAGE asks for the first image, which
    // is 16 pixels. Missing images are 32 by 32 frames, and the LOGO bitmap keeps its 5 by 5 size.
    // Ordinals 32512 and 32518, which have no resource of their own, give system icons; 32519
    // gives the missing icon.
    const struct {
        const char* Case;
        uint32_t Style;
        TResourceIdent Text;
        int Type;
        QSize Size;
        int Color; // the index of the image's colour; 0 for none of ours
        QImage Expected; // when Color is 0
    } cases[] = {
        {"icon group: the image of the system icon size", SS_ICON, Ord(7), IDialogStaticImageControl::itIcon, {32, 32}, 2, {}},
        {"real size: the first image", SS_ICON | SS_REALSIZEIMAGE, Ord(7), IDialogStaticImageControl::itIcon, {16, 16}, 1, {}},
        {"no image of the system icon size", SS_ICON, Ord(8), IDialogStaticImageControl::itIcon, {32, 32}, 0, missingIcon},
        {"real size also looks at cursors", SS_ICON | SS_REALSIZEIMAGE, Ord(9), IDialogStaticImageControl::itIcon, {32, 32}, 4, {}},
        {"cursors only at real size", SS_ICON, Ord(9), IDialogStaticImageControl::itIcon, {32, 32}, 0, missingIcon},
        {"unknown name", SS_ICON, TResourceIdent(QStringLiteral("NOSUCH")), IDialogStaticImageControl::itIcon, {32, 32}, 0, missingIcon},
        {"system icon by ordinal", SS_ICON, Ord(32512), IDialogStaticImageControl::itIcon, {32, 32}, 0, DialogSystemIcon(32512)},
        {"system shield by ordinal", SS_ICON, Ord(32518), IDialogStaticImageControl::itIcon, {32, 32}, 0, DialogSystemIcon(32518)},
        {"no system icon of that ordinal", SS_ICON, Ord(32519), IDialogStaticImageControl::itIcon, {32, 32}, 0, missingIcon},
        {"bitmap", SS_BITMAP, TResourceIdent(QStringLiteral("LOGO")), IDialogStaticImageControl::itBitmap, {5, 5}, 5, {}},
        {"missing bitmap", SS_BITMAP, Ord(32754), IDialogStaticImageControl::itBitmap, {32, 32}, 0, missingBitmap},
        {"bitmap static does not take icons", SS_BITMAP, Ord(7), IDialogStaticImageControl::itBitmap, {32, 32}, 0, missingBitmap},
    };
    // Where Color is set, the centre pixel must have that image's colour; for the 5 by 5 bitmap
    // this is pixel (2, 2). Otherwise the whole image is compared after both sides are converted
    // to ARGB32.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Case);
        const TFakeImageControl target = Show(c.Style, c.Text);
        EXPECT_EQ(target.Calls, 1);
        EXPECT_EQ(target.Type, c.Type);
        ASSERT_FALSE(target.Shown.isNull());
        EXPECT_EQ(target.Shown.size(), c.Size) << target.Message.toStdString();
        if (c.Color != 0) {
            EXPECT_EQ(QColor(target.Shown.pixel(c.Size.width() / 2, c.Size.height() / 2)), QColor(ColorOf(c.Color)));
        } else {
            EXPECT_EQ(target.Shown.convertToFormat(QImage::Format_ARGB32), c.Expected.convertToFormat(QImage::Format_ARGB32));
        }
    }
}

TEST_F(StaticImages, OtherStaticsAreLeftAlone)
{
    // A static whose kind is not an image kind gets no call at all.
    EXPECT_EQ(Show(SS_LEFT, Ord(7)).Calls, 0);
    // The missing-image picture is carried as a bitmap and an icon only: a metafile static is cleared.
    const TFakeImageControl metafile = Show(SS_ENHMETAFILE, Ord(7));
    EXPECT_EQ(metafile.Calls, 1);
    EXPECT_EQ(metafile.Type, IDialogStaticImageControl::itEnhMetafile);
    EXPECT_TRUE(metafile.Shown.isNull());
    // Other classes show no image.
    TDialogResourceItemControl* button = Control(ccButton, 0x50000000 | SS_ICON);
    button->SetText(Ord(7));
    TFakeImageControl target;
    button->ControlStyle()->UpdateControl(&target, &Pictures);
    EXPECT_EQ(target.Calls, 0);
}

// Ordinals 32512 to 32518 each give a 32 by 32 image that differs from every earlier one and from
// the missing icon. The ordinals 32511 and 1 give null images.
TEST(DialogPictures, SystemIconsAreDistinct)
{
    QList<QImage> seen{DialogMissingImage(IDialogStaticImageControl::itIcon)};
    for (uint16_t ordinal = 32512; ordinal <= 32518; ++ordinal) {
        const QImage image = DialogSystemIcon(ordinal);
        ASSERT_FALSE(image.isNull()) << ordinal;
        EXPECT_EQ(image.size(), QSize(32, 32));
        EXPECT_FALSE(seen.contains(image)) << ordinal;
        seen << image;
    }
    EXPECT_TRUE(DialogSystemIcon(32511).isNull());
    EXPECT_TRUE(DialogSystemIcon(1).isNull());
}
