// The bitmap editor frame's colour state: the primary and secondary colours with their pads, the
// opacity and the RGB or HSL edit of the colour panel, the colour pickers of the swatches panel,
// palette edits that recolour the image, and the screen eyedropper.

#include "koAtelierBitmap.h"

#include "bitmapeditor/koBitmapEditorAlphaPanel.h"
#include "bitmapeditor/koBitmapEditorColorPicker.h"
#include "bitmapeditor/koBitmapEditorValueEdits.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/UpdateGuard.h"
#include "shell/koCursorService.h"
#include "shell/koDockForm.h"

#include <QActionGroup>
#include <QApplication>
#include <QColorDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The three pictures of ImageListColor: 0 transparent, 1 inverse, 2 not in the palette.
QImage ColorKindImage(int Index)
{
    // Each picture is 16 by 16 on a transparent ground, and the index picks what is drawn: 0 a
    // checkerboard, 1 white cut by a black lower-right triangle, anything else a red cross.
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    switch (Index) {
    case 0:
        // Cells of 4 pixels alternate by the parity of (x + y) / 4: the cell at x 0, y 0 is white,
        // the one at x 4, y 0 grey.
        for (int y = 0; y < 16; y += 4)
            for (int x = 0; x < 16; x += 4)
                p.fillRect(x, y, 4, 4, ((x + y) / 4) % 2 ? QColor(200, 200, 200) : QColor(255, 255, 255));
        break;
    case 1: {
        p.fillRect(image.rect(), Qt::white);
        QPolygon lower;
        // The corners are top-right, bottom-right and bottom-left, so black fills the lower right
        // half.
        lower << QPoint(16, 0) << QPoint(16, 16) << QPoint(0, 16);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawPolygon(lower);
        break;
    }
    default:
        // Index 2 and any other index fall here; antialiasing and round caps keep the 2.5-pixel
        // strokes smooth in so small a picture.
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(200, 0, 0), 2.5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
        break;
    }
    return image;
}

QIcon SwapIcon()
{
    // The swap button's 13-pixel icon is a quarter arc with a filled arrowhead at each end.
    QImage image(13, 13, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.2));
    // Qt counts arc angles in sixteenths of a degree, so this is a 90-degree arc starting at 90
    // degrees; the 18-pixel rectangle reaches past the image, which clips it.
    p.drawArc(QRectF(1.5, 1.5, 18, 18), 90 * 16, 90 * 16);
    p.setBrush(QColor(40, 40, 40));
    p.setPen(Qt::NoPen);
    p.drawPolygon(QPolygonF({QPointF(0, 8), QPointF(5, 8), QPointF(2.5, 12)}));
    p.drawPolygon(QPolygonF({QPointF(8, 0), QPointF(8, 5), QPointF(12, 2.5)}));
    return QIcon(QPixmap::fromImage(image));
}

QIcon DefaultIcon()
{
    // The reset button's icon is a white square lower right behind a black one upper left, painted
    // second so it lies on top.
    QImage image(13, 13, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setPen(QColor(40, 40, 40));
    p.setBrush(Qt::white);
    p.drawRect(5, 5, 7, 7);
    p.setBrush(Qt::black);
    p.drawRect(1, 1, 7, 7);
    return QIcon(QPixmap::fromImage(image));
}

QCursor CursorOf(TCursor Cursor, Qt::CursorShape Fallback)
{
    // The cursor service's first frame stands for the cursor; an unknown cursor, or one without
    // frames, gives the plain Qt shape.
    const HCURSOR handle = ScreenCursors().Handle(Cursor);
    if (handle && !handle->Frames.empty()) return handle->Frames.front();
    return QCursor(Fallback);
}

QColor Opaque(TColor32 Color)
{
    // Drops the alpha byte: 0x80102030 gives the opaque colour with red 0x10, green 0x20 and blue
    // 0x30.
    return QColor(int((Color >> 16) & 0xFF), int((Color >> 8) & 0xFF), int(Color & 0xFF));
}

} // namespace

// A colour pad: filled with its colour, or showing the picture of a special colour over the panel's
// ground. The primary pad starts the screen eyedropper on Alt+press; a double click opens the colour
// dialog.
class TFrameAtelierBitmap::TColorPad : public QWidget {
public:
    // Mouse tracking lets moves without a pressed button reach mouseMoveEvent, so the primary pad
    // can change its cursor while Alt is held.
    TColorPad(TFrameAtelierBitmap* Owner, bool Primary, QWidget* Parent)
        : QWidget(Parent), FOwner(Owner), FPrimary(Primary)
    {
        setFixedSize(25, 25);
        setCursor(Qt::PointingHandCursor);
        setMouseTracking(true);
    }

    // Fill is painted while Image is -1; otherwise Image picks a ColorKindImage picture.
    QColor Fill;
    int Image = -1;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        // A special colour draws its picture over the window colour, so the checkerboard's
        // transparent parts show the panel's ground.
        if (Image >= 0) {
            p.fillRect(rect(), palette().color(QPalette::Window));
            p.drawImage(QRect(0, 0, width(), height()), ColorKindImage(Image));
        } else {
            p.fillRect(rect(), Fill);
        }
        // The outline is shrunk by one pixel on the right and bottom because a one-pixel pen draws
        // a rectangle's outline one pixel past its width and height.
        p.setPen(QColor(0, 0, 0));
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
    void mousePressEvent(QMouseEvent* Event) override
    {
        // Only the primary pad starts the eyedropper, and only for a left press with Alt; once it
        // runs, Qt sends the following moves and the release to this pad wherever the mouse goes
        // until the button is let go.
        if (FPrimary && Event->button() == Qt::LeftButton && Event->modifiers().testFlag(Qt::AltModifier))
            GuardedCall([&] { FOwner->ColorEyeDropperStart(this, Event->globalPosition().toPoint()); });
    }
    void mouseMoveEvent(QMouseEvent* Event) override
    {
        // While the eyedropper runs every move samples the screen; otherwise the primary pad swaps
        // its cursor between the eyedropper's and the pointing hand as Alt is held or let go.
        if (FOwner->FColorEyeDropper) {
            GuardedCall([&] { FOwner->ColorEyeDropperMove(Event->globalPosition().toPoint()); });
        } else if (FPrimary) {
            if (Event->modifiers().testFlag(Qt::AltModifier))
                setCursor(CursorOf(FOwner->FColorEyeDropperCursor, Qt::CrossCursor));
            else
                setCursor(Qt::PointingHandCursor);
        }
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        // The release ends the eyedropper and keeps the last colour sampled.
        if (FOwner->FColorEyeDropper) GuardedCall([this] { FOwner->ColorEyeDropperStop(); });
    }
    void mouseDoubleClickEvent(QMouseEvent* Event) override
    {
        // A double click opens the colour dialog for this pad's colour, but not while the
        // eyedropper runs.
        if (Event->button() == Qt::LeftButton && !FOwner->FColorEyeDropper)
            GuardedCall([this] { FOwner->ColorDialog(FPrimary); });
    }
    void leaveEvent(QEvent* Event) override
    {
        QWidget::leaveEvent(Event);
        // A cursor left at the eyedropper's by an Alt hover goes back to the pointing hand.
        if (!FOwner->FColorEyeDropper) setCursor(Qt::PointingHandCursor);
    }

private:
    TFrameAtelierBitmap* FOwner;
    bool FPrimary;
};

// Owns the pickers and receives their notifications: the frame subscribes this object to each
// picker, and it passes what it hears to the frame's ColorPickerNotification.
struct TFrameAtelierBitmap::TColorPickers : public IBitmapEditorColorPickerNotification {
    explicit TColorPickers(TFrameAtelierBitmap* Owner) : FOwner(Owner) {}
    void ColorPickerNotification(IBitmapEditorColorPicker* ColorPicker, uint8_t Kind) override
    {
        FOwner->ColorPickerNotification(ColorPicker, Kind);
    }
    TFrameAtelierBitmap* FOwner;
    std::vector<std::unique_ptr<IBitmapEditorColorPicker>> List;
};

// --- Set-up ---

void TFrameAtelierBitmap::InitializeColors()
{
    // The deleter is written here, where TColorPickers is a complete type; a lambda without
    // captures converts to the function-pointer deleter that the member's type names.
    FColorPickers = {new TColorPickers(this), [](TColorPickers* Pickers) { delete Pickers; }};
    // Colour changes inside the editor come back to EditorColorChanged, which takes only those of
    // the dropper tool.
    FEditor->OnColorChanged = [this](TBitmapEditor*) { GuardedCall([this] { EditorColorChanged(); }); };

    // Each command action shows its hint both as tooltip and as status tip.
    auto newAction = [this](const QString& Caption, const QString& Hint) {
        auto* action = new QAction(Caption, this);
        action->setToolTip(Hint);
        action->setStatusTip(Hint);
        return action;
    };
    ActionColorTransparent = newAction(QString(), tr("Select Transparent Color"));
    ActionColorTransparent->setIcon(QIcon(QPixmap::fromImage(ColorKindImage(0))));
    connect(ActionColorTransparent, &QAction::triggered, this, [this] { GuardedCall([this] { ActionColorTransparentExecute(); }); });
    ActionColorXor = newAction(QString(), tr("Select Inverse Color"));
    ActionColorXor->setIcon(QIcon(QPixmap::fromImage(ColorKindImage(1))));
    connect(ActionColorXor, &QAction::triggered, this, [this] { GuardedCall([this] { ActionColorXorExecute(); }); });
    ActionColorSwap = newAction(QString(), tr("Swap foreground and background colors"));
    ActionColorSwap->setIcon(SwapIcon());
    connect(ActionColorSwap, &QAction::triggered, this, [this] { GuardedCall([this] { ActionColorSwapExecute(); }); });
    ActionColorDefault = newAction(QString(), tr("Reset foreground and background colors"));
    ActionColorDefault->setIcon(DefaultIcon());
    connect(ActionColorDefault, &QAction::triggered, this, [this] { GuardedCall([this] { ActionColorDefaultExecute(); }); });
    ActionColorRGB = newAction(tr("RGB values"), tr("Specify color as RGB values"));
    ActionColorHSL = newAction(tr("HSL values"), tr("Specify color as HSL values"));
    // RGB and HSL are exclusive checkable choices of the colour panel's popup menu; triggering one
    // rebuilds the colour edit in that form, RGB being checked first.
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (QAction* action : {ActionColorRGB, ActionColorHSL}) {
        action->setCheckable(true);
        group->addAction(action);
    }
    ActionColorRGB->setChecked(true);
    connect(ActionColorRGB, &QAction::triggered, this, [this] { GuardedCall([this] { InstallColorEdit(false); }); });
    connect(ActionColorHSL, &QAction::triggered, this, [this] { GuardedCall([this] { InstallColorEdit(true); }); });

    // Without a colours panel the widgets go onto the frame itself; the same holds for the
    // swatches panel below.
    QWidget* colors = PanelColors ? PanelColors : this;
    PopupMenuColor = new QMenu(colors);
    PopupMenuColor->addAction(ActionColorRGB);
    PopupMenuColor->addAction(ActionColorHSL);
    // The menu is kept on the panel under the PopupMenu property as a QObject pointer;
    // ClearColorPickers and ColorTabChange handle the same property on the swatches panel.
    colors->setProperty("PopupMenu", QVariant::fromValue<QObject*>(PopupMenuColor));

    auto* row = new QWidget(colors);
    auto* rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    // A fixed 62 by 60 area holds the two pads and four buttons at absolute positions.
    PanelColorPads = new QWidget(row);
    PanelColorPads->setObjectName(QStringLiteral("PanelColorPads"));
    PanelColorPads->setFixedSize(62, 60);
    // The secondary pad, lower right, is made first and the primary, upper left, second; later
    // siblings stack above earlier ones, so the primary overlaps the secondary.
    auto* secondary = new TColorPad(this, false, PanelColorPads);
    secondary->setObjectName(QStringLiteral("ShapeColorSecondary"));
    secondary->move(16, 27);
    auto* primary = new TColorPad(this, true, PanelColorPads);
    primary->setObjectName(QStringLiteral("ShapeColorPrimary"));
    primary->move(2, 14);
    ShapeColorPrimary = primary;
    ShapeColorSecondary = secondary;
    auto button = [this](QAction* Action, int X, int Y) {
        auto* b = new QToolButton(PanelColorPads);
        b->setDefaultAction(Action);
        b->setAutoRaise(true);
        b->setFixedSize(17, 17);
        b->setIconSize(QSize(13, 13));
        b->move(X, Y);
    };
    // Swap sits above the pads, reset below left, transparent and inverse on the right.
    button(ActionColorSwap, 24, 0);
    button(ActionColorDefault, 0, 42);
    button(ActionColorTransparent, 44, 12);
    button(ActionColorXor, 44, 31);
    rowLayout->addWidget(PanelColorPads, 0, Qt::AlignTop);
    PanelColorEdit = new QWidget(row);
    PanelColorEdit->setObjectName(QStringLiteral("PanelColorEdit"));
    auto* editLayout = new QVBoxLayout(PanelColorEdit);
    editLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->addWidget(PanelColorEdit, 1, Qt::AlignTop);
    FrameColorAlpha = new TFrameColorAlpha(colors);
    FrameColorAlpha->setFixedHeight(30);
    // The alpha frame's value is clamped into 0 to 255 before it becomes the opacity of plain
    // colours.
    FrameColorAlpha->OnChange = [this](TFrameColorAlpha* Frame) { SetColorAlpha(uint8_t(std::clamp(Frame->Value(), 0, 255))); };
    // The widgets join the panel only when its layout is a box layout; the stretch below keeps
    // them at the top.
    if (auto* box = qobject_cast<QBoxLayout*>(colors->layout())) {
        box->addWidget(row);
        box->addWidget(FrameColorAlpha);
        box->addStretch();
    }

    QWidget* swatches = PanelSwatches ? PanelSwatches : this;
    TabSetColors = new QTabBar(swatches);
    TabSetColors->setObjectName(QStringLiteral("TabSetColors"));
    TabSetColors->setDocumentMode(true);
    TabSetColors->setExpanding(false);
    TabSetColors->setFixedHeight(21);
    PageControlColors = new QStackedWidget(swatches);
    PageControlColors->setObjectName(QStringLiteral("PageControlColors"));
    // The tab bar names one page of the stacked widget per colour picker, and the stacked widget
    // takes the spare height.
    if (auto* box = qobject_cast<QBoxLayout*>(swatches->layout())) {
        box->addWidget(TabSetColors);
        box->addWidget(PageControlColors, 1);
    }
    connect(TabSetColors, &QTabBar::currentChanged, this, [this](int Index) { GuardedCall([this, Index] { ColorTabChange(Index); }); });

    // The eyedropper's cursor comes from the cursor service, with the cross cursor when it has
    // none of that name.
    FColorEyeDropperCursor = CursorService()->GetCursor(QStringLiteral("EDITOR_BITMAP_EYEDROPPER"), crCross);
    // The magnifier is a frameless, always-on-top tool-tip window that shows without becoming the
    // active window.
    auto* magnifier = new QLabel(this, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    magnifier->setAttribute(Qt::WA_ShowWithoutActivating);
    magnifier->setFixedSize(90, 90);
    magnifier->setFrameShape(QFrame::Box);
    FColorEyeDropperMagnifier = magnifier;
    // The seams are filled only when nothing was put into them before this call.
    if (!ColorScreenPixel)
        ColorScreenPixel = [this](const QPoint& ScreenPos) {
            if (QScreen* screen = QGuiApplication::screenAt(ScreenPos)) {
                // Window 0 grabs the screen itself in coordinates local to that screen, so the
                // global point is shifted by the screen's top-left: x 2000 on a screen starting at
                // x 1920 is read at x 80.
                const QImage pixel = screen->grabWindow(0, ScreenPos.x() - screen->geometry().x(),
                                                        ScreenPos.y() - screen->geometry().y(), 1, 1)
                                         .toImage();
                if (!pixel.isNull()) return QRgbToColor(pixel.pixel(0, 0));
            }
            // Where the screen cannot be read the colour stays what it was.
            return FColorEyeDropperColor;
        };
    if (!ColorDialogExecute)
        ColorDialogExecute = [this](TColor& Color) {
            // The non-native Qt dialog; a cancelled dialog gives an invalid colour, and the call
            // answers False with Color unchanged.
            const QColor chosen = QColorDialog::getColor(QColor::fromRgb(ColorToQRgb(Color)), this, QString(),
                                                         QColorDialog::DontUseNativeDialog);
            if (!chosen.isValid()) return false;
            Color = QRgbToColor(chosen.rgb());
            return true;
        };

    // Colours: a first choice that every widget shows.
    FColorPrimaryIndex = -1;
    FColorSecondaryIndex = -1;
    // The RGB edit is made to match ActionColorRGB, checked above.
    InstallColorEdit(false);
    FColorPrimary = 0xFF000000;
    FColorSecondary = 0xFFFFFFFF;
    FColorPrimaryKind = ckColor;
    FColorSecondaryKind = ckColor;
    FColorAlpha = 0xFF;
    // The alpha frame is set here because UpdatePrimary's SetColorAlpha returns at once when the
    // opacity already equals FColorAlpha.
    FrameColorAlpha->SetColor(Color32ToColor(FColorPrimary));
    FrameColorAlpha->SetValue(FColorAlpha);
    UpdatePrimary();
    UpdateSecondary();
}

void TFrameAtelierBitmap::LoadColors(bool Reset, bool UsedPalette, bool PaletteChanged)
{
    // Nothing happens before InitializeColors has made the pickers' holder.
    if (!FColorPickers) return;
    // The transparent button shows for every transparency method but none; the inverse button only
    // when the image supports an inverse mask.
    ActionColorTransparent->setVisible(FTransparency != rtmNone);
    ActionColorXor->setVisible(FSupportInverseMask);
    // When UsedPalette differs from FUsesPalette the pickers are rebuilt for the new kind: RGB
    // pickers without a palette, index pickers with one.
    if (Reset || UsedPalette != FUsesPalette) RebuildColorPickers();
    // A changed palette starts the colour choice anew, and with it the defaults.
    if (PaletteChanged) ResetColors();
}

void TFrameAtelierBitmap::DestroyColors()
{
    // A running eyedropper ends, and the screen cursor goes back only if it still shows the
    // eyedropper's.
    if (FColorEyeDropper) {
        FColorEyeDropper = false;
        if (ScreenCursors().Cursor() == FColorEyeDropperCursor) ScreenCursors().SetCursor(FColorEyeDropperSaveCursor);
    }
    // The callbacks into this frame are cleared so the editor, the colour edit and the alpha frame
    // no longer call it.
    if (FEditor) FEditor->OnColorChanged = nullptr;
    if (FColorPickers) ClearColorPickers();
    FColorPickers.reset();
    if (FColorEditFrame) FColorEditFrame->OnChange = nullptr;
    if (FrameColorAlpha) FrameColorAlpha->OnChange = nullptr;
}

// --- Properties ---

void TFrameAtelierBitmap::SetColorPrimary(TColor32 Value)
{
    // FColorChanging drops calls made while UpdatePrimary runs, such as SetColorAlpha's; an equal
    // value changes nothing, not even a special kind.
    if (Value == FColorPrimary || FColorChanging) return;
    FColorPrimary = Value;
    // A value set here is always a plain colour; special kinds come in through the actions and
    // Classify.
    FColorPrimaryKind = ckColor;
    UpdatePrimary();
}

void TFrameAtelierBitmap::SetColorSecondary(TColor32 Value)
{
    if (Value == FColorSecondary) return;
    FColorSecondary = Value;
    FColorSecondaryKind = ckColor;
    UpdateSecondary();
}

void TFrameAtelierBitmap::SetColorPrimaryIndex(int Value)
{
    // Indexes apply only to palette images and must name an entry; anything else is ignored.
    if (!FUsesPalette || Value < 0 || Value >= int(FPalette.size())) return;
    // A special colour standing at the same index still gives way to the entry.
    if (Value == FColorPrimaryIndex && FColorPrimaryKind == ckColor) return;
    FColorPrimaryIndex = Value;
    const TColor32 color = WithAlpha(ColorToColor32(FPalette[size_t(Value)]));
    // When the entry's colour with the current opacity already equals the primary, SetColorPrimary
    // would return at once, so only the kind is set back to plain and shown.
    if (FColorPrimaryKind != ckColor && color == FColorPrimary) {
        FColorPrimaryKind = ckColor;
        UpdatePrimary();
        return;
    }
    FColorPrimaryKind = ckColor;
    // Otherwise the entry becomes the primary with the current opacity: opacity 0x80 and entry
    // 0x102030 give 0x80102030.
    SetColorPrimary(color);
}

void TFrameAtelierBitmap::SetColorSecondaryIndex(int Value)
{
    if (!FUsesPalette || Value < 0 || Value >= int(FPalette.size())) return;
    // The same rules as the primary index's.
    if (Value == FColorSecondaryIndex && FColorSecondaryKind == ckColor) return;
    FColorSecondaryIndex = Value;
    const TColor32 color = WithAlpha(ColorToColor32(FPalette[size_t(Value)]));
    if (FColorSecondaryKind != ckColor && color == FColorSecondary) {
        FColorSecondaryKind = ckColor;
        UpdateSecondary();
        return;
    }
    FColorSecondaryKind = ckColor;
    SetColorSecondary(color);
}

void TFrameAtelierBitmap::SetColorAlpha(uint8_t Value)
{
    // The frame shows the new opacity; while UpdatePrimary runs, the SetColorPrimary below is
    // dropped, so only the field and the frame change.
    if (Value == FColorAlpha) return;
    FColorAlpha = Value;
    if (FrameColorAlpha) {
        FrameColorAlpha->SetColor(Color32ToColor(FColorPrimary));
        FrameColorAlpha->SetValue(Value);
    }
    // Outside UpdatePrimary the primary takes the new alpha byte: 0xFF102030 at opacity 0x40
    // becomes the plain colour 0x40102030.
    SetColorPrimary(WithAlpha(FColorPrimary));
}

int TFrameAtelierBitmap::ColorPadImage(bool Primary) const
{
    // The pads are made by InitializeColors; before that there is none and the answer is -1.
    auto* pad = static_cast<TColorPad*>(Primary ? ShapeColorPrimary : ShapeColorSecondary);
    return pad ? pad->Image : -1;
}

int TFrameAtelierBitmap::ColorPickerCount() const
{
    return FColorPickers ? int(FColorPickers->List.size()) : 0;
}

IBitmapEditorColorPicker* TFrameAtelierBitmap::ColorPicker(int Index) const
{
    // at() throws std::out_of_range for an index outside 0 to ColorPickerCount() - 1.
    return FColorPickers ? FColorPickers->List.at(size_t(Index)).get() : nullptr;
}

// --- Showing the colours ---

void TFrameAtelierBitmap::ShowColorPad(bool Primary)
{
    auto* pad = static_cast<TColorPad*>(Primary ? ShapeColorPrimary : ShapeColorSecondary);
    if (!pad) return;
    const TColor32 color = Primary ? FColorPrimary : FColorSecondary;
    const TColorKind kind = Primary ? FColorPrimaryKind : FColorSecondaryKind;
    const int index = Primary ? FColorPrimaryIndex : FColorSecondaryIndex;
    // Transparent shows picture 0, inverse picture 1, each with its name as the hint.
    if (kind != ckColor) {
        pad->Image = kind == ckTransparent ? 0 : 1;
        pad->setToolTip(kind == ckTransparent ? tr("Transparent") : tr("Inverse"));
    } else {
        pad->Fill = Opaque(color);
        pad->Image = -1;
        // The hint gives the channels in decimal and the colour as six hex digits: 0xFF102030
        // gives Red 16, Green 32, Blue 48 and Hex 102030; palette images show the index in place
        // of the alpha.
        const int r = int((color >> 16) & 0xFF), g = int((color >> 8) & 0xFF), b = int(color & 0xFF), a = int(color >> 24);
        pad->setToolTip(FUsesPalette
                            ? Format(tr("Index: %0:d\nRed: %1:d\nGreen: %2:d\nBlue: %3:d\nHex: %1:.2X%2:.2X%3:.2X"), {index, r, g, b, a})
                            : Format(tr("Red: %1:d\nGreen: %2:d\nBlue: %3:d\nAlpha: %4:d\nHex: %1:.2X%2:.2X%3:.2X"), {index, r, g, b, a}));
        // A palette image's colour with no entry (index -1) shows picture 2 over the ground and
        // says why.
        if (FUsesPalette && index < 0) {
            pad->Image = 2;
            pad->setToolTip(tr("Color does not exist in palette"));
        }
    }
    pad->update();
}

void TFrameAtelierBitmap::UpdatePrimary()
{
    // The flag, cleared by TFinally even when a step throws, keeps SetColorPrimary and
    // ColorEditChange from starting another update while this one runs.
    if (FColorChanging) return;
    FColorChanging = true;
    TFinally done([this] { FColorChanging = false; });
    // The editor gets the colour whatever its kind.
    FEditor->SetColorPrimary(FColorPrimary);
    // A special colour leaves the opacity that plain colours are picked with as it was.
    if (FColorPrimaryKind == ckColor) SetColorAlpha(uint8_t(FColorPrimary >> 24));
    ShowColorPad(true);
    // For a special colour the edit and the alpha frame hide and the pickers keep their selection.
    if (FColorPrimaryKind != ckColor) {
        if (FrameColorAlpha) FrameColorAlpha->hide();
        if (FColorEditFrame) FColorEditFrame->hide();
        return;
    }
    if (FColorPickers)
        for (const auto& picker : FColorPickers->List) picker->SelectColor(Color32ToColor(FColorPrimary), FColorPrimaryIndex);
    if (FColorEditFrame) {
        FColorEditFrame->SetColor(FColorPrimary);
        FColorEditFrame->show();
    }
    // In a palette image a plain primary that differs from its entry recolours that entry and the
    // image; a secondary on the same entry takes the new colour, and UpdateSecondary then finds
    // the palette matching and alters nothing.
    if (FUsesPalette && FColorPrimaryIndex >= 0 && FColorPrimaryIndex < int(FPalette.size()) &&
        FPalette[size_t(FColorPrimaryIndex)] != Color32ToColor(FColorPrimary)) {
        AlterPalette(FColorPrimaryIndex, FColorPrimary);
        FEditor->Invalidate();
        if (FColorSecondaryIndex == FColorPrimaryIndex) SetColorSecondary(FColorPrimary);
    }
    if (FrameColorAlpha) {
        FrameColorAlpha->SetColor(Color32ToColor(FColorPrimary));
        FrameColorAlpha->show();
    }
}

void TFrameAtelierBitmap::UpdateSecondary()
{
    // Only the editor, the pad and the palette entry follow the secondary; the alpha, the edit and
    // the pickers show the primary alone.
    FEditor->SetColorSecondary(FColorSecondary);
    ShowColorPad(false);
    if (FColorSecondaryKind != ckColor) return;
    if (FUsesPalette && FColorSecondaryIndex >= 0 && FColorSecondaryIndex < int(FPalette.size()) &&
        FPalette[size_t(FColorSecondaryIndex)] != Color32ToColor(FColorSecondary)) {
        AlterPalette(FColorSecondaryIndex, FColorSecondary);
        FEditor->Invalidate();
        // The mirror of the primary's case; UpdatePrimary then finds the entry equal and alters
        // nothing more.
        if (FColorSecondaryIndex == FColorPrimaryIndex) SetColorPrimary(FColorSecondary);
    }
}

TFrameAtelierBitmap::TColorKind TFrameAtelierBitmap::Classify(TColor32 Color, int& Index) const
{
    // The mask method counts fully transparent colours and the transparent colour as transparent,
    // chroma key only the exact transparent colour; the inverse test comes after, so a colour
    // equal to both is transparent.
    if ((FTransparency == rtmMask && ((Color >> 24) == 0 || Color == FColorTransparent)) ||
        (FTransparency == rtmChromaKey && Color == FColorTransparent))
        return ckTransparent;
    if (FSupportInverseMask && Color == FColorInverse) return ckXor;
    // Index is set only for palette images, to the first entry of the same colour or -1; otherwise
    // it is left as it was.
    if (FUsesPalette) {
        const TColor rgb = Color32ToColor(Color);
        const auto found = std::find(FPalette.begin(), FPalette.end(), rgb);
        Index = found == FPalette.end() ? -1 : int(found - FPalette.begin());
    }
    return ckColor;
}

void TFrameAtelierBitmap::AlterPalette(int Index, TColor32 Color)
{
    // Only images of 8 bits or fewer have a palette to alter, and Index must name an entry.
    ATELIER_ASSERT(FPixelFormat <= pf8bit);
    ATELIER_ASSERT(Index >= 0 && Index < int(FPalette.size()));
    const TColor old = FPalette[size_t(Index)];
    const TColor color = Color32ToColor(Color);
    if (old == color) return;
    {
        // The recolouring and the palette change form one editor update named Alter palette;
        // TFinally ends the update even when a step throws.
        FEditor->BeginUpdate();
        TFinally end([this] { FEditor->EndUpdate(true); });
        FEditor->Changed(tr("Alter palette"));
        // Pixels of the entry's old colour take the new one.
        FEditor->ReplaceColor(ColorToColor32(old), ColorToColor32(color));
        FPalette[size_t(Index)] = color;
        // A default still on the old colour (and, in palette images, on the same entry) follows it
        // with its own alpha kept, so the reset button gives the altered colour.
        auto follow = [&](TColor32& Default, int DefaultIndex) {
            if (Color32ToColor(Default) == old && (!FUsesPalette || DefaultIndex == Index))
                Default = (Default & 0xFF000000u) | (Color & 0x00FFFFFFu);
        };
        follow(FColorPrimaryDefault, FColorPrimaryIndexDefault);
        follow(FColorSecondaryDefault, FColorSecondaryIndexDefault);
    }
    // The pickers learn the new palette once the update is closed.
    if (FColorPickers)
        for (const auto& picker : FColorPickers->List) picker->SetPalette(FPalette);
}

void TFrameAtelierBitmap::PaletteRestored()
{
    // No colour changes here; the pickers only show the palette the undo put back.
    if (FColorPickers)
        for (const auto& picker : FColorPickers->List) picker->SetPalette(FPalette);
}

// --- Pickers ---

void TFrameAtelierBitmap::ClearColorPickers()
{
    // Pickers stop notifying before they go, so none reports a change during the teardown.
    for (auto& picker : FColorPickers->List) picker->Unsubscribe(FColorPickers.get());
    // The pickers go before the pages that show them.
    FColorPickers->List.clear();
    if (PageControlColors)
        while (QWidget* page = PageControlColors->widget(0)) {
            PageControlColors->removeWidget(page);
            delete page;
        }
    if (TabSetColors) {
        // Tabs are removed with signals blocked so ColorTabChange does not run on pages being
        // removed.
        const QSignalBlocker quiet(TabSetColors);
        while (TabSetColors->count() > 0) TabSetColors->removeTab(0);
    }
    // The swatches panel's popup menu belonged to a picker that is gone.
    if (PanelSwatches) PanelSwatches->setProperty("PopupMenu", QVariant());
}

void TFrameAtelierBitmap::RebuildColorPickers()
{
    ClearColorPickers();
    // Palette images get the index pickers and others the RGB pickers, in the order the service
    // lists them.
    const TBitmapEditorColorPickerKind kind = FUsesPalette ? cpIndex : cpRGB;
    std::shared_ptr<IBitmapEditorColorPickerEnumerator> pickers = BitmapEditorColorPickerService()->GetColorPickers(kind)->GetEnumerator();
    while (pickers->MoveNext()) {
        std::unique_ptr<IBitmapEditorColorPicker> picker = pickers->GetCurrent()->CreateColorPicker(FEditor);
        // A factory may give no picker; it then gets no page or tab, so page i and tab i still
        // belong to picker i.
        if (!picker) continue;
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        const QString caption = picker->GetCaption();
        page->setObjectName(caption);
        PageControlColors->addWidget(page);
        {
            // The tab is added quietly; the current page is chosen once all pickers are in.
            const QSignalBlocker quiet(TabSetColors);
            TabSetColors->addTab(caption);
        }
        QWidget* control = picker->GetControl();
        control->setParent(page);
        layout->addWidget(control);
        AttachValueTrackers(control);
        control->show();
        if (FUsesPalette) picker->SetPalette(FPalette);
        IBitmapEditorColorPicker* shown = picker.get();
        FColorPickers->List.push_back(std::move(picker));
        // Subscribing after the move into the list is fine, as moving the unique_ptr changes only
        // the owner, not the picker's address.
        shown->Subscribe(FColorPickers.get());
    }
    if (PanelDockHost) ResetDockZoneLimits(PanelDockHost);
    {
        const QSignalBlocker quiet(TabSetColors);
        // With the index first at -1, setting it to 0 is a change; the explicit call below shows
        // the first page and takes its popup menu.
        TabSetColors->setCurrentIndex(-1);
    }
    if (TabSetColors->count() > 0) {
        TabSetColors->setCurrentIndex(0);
        ColorTabChange(0);
    }
}

void TFrameAtelierBitmap::ColorTabChange(int Index)
{
    // -1 comes when the tabs are emptied.
    if (Index < 0) return;
    // Index counts enabled pages only: with page 0 disabled and page 1 enabled, Index 0 shows page
    // 1 and takes picker 1's popup menu.
    int enabled = -1;
    for (int i = 0; i < PageControlColors->count(); ++i) {
        QWidget* page = PageControlColors->widget(i);
        if (!page->isEnabled()) continue;
        if (++enabled != Index) continue;
        PageControlColors->setCurrentWidget(page);
        if (PanelSwatches && i < int(FColorPickers->List.size()))
            PanelSwatches->setProperty("PopupMenu", FColorPickers->List[size_t(i)]->GetControl()->property("PopupMenu"));
        return;
    }
}

void TFrameAtelierBitmap::ColorPickerNotification(IBitmapEditorColorPicker* Picker, uint8_t Kind)
{
    // FColorPickersBusy drops notifications raised while one is being handled, and TFinally clears
    // it even when a step throws.
    if (FColorPickersBusy || !Picker) return;
    FColorPickersBusy = true;
    TFinally done([this] { FColorPickersBusy = false; });
    switch (Kind) {
    case cpnPrimaryPicked:
        // A palette image takes the picked entry's index; others take the picked colour with the
        // current opacity.
        if (FUsesPalette)
            SetColorPrimaryIndex(Picker->GetColorIndex());
        else
            SetColorPrimary(WithAlpha(ColorToColor32(Picker->GetColor())));
        break;
    case cpnSecondaryPicked:
        if (FUsesPalette)
            SetColorSecondaryIndex(Picker->GetColorIndex());
        else
            SetColorSecondary(WithAlpha(ColorToColor32(Picker->GetColor())));
        break;
    case cpnPaletteChanged: {
        if (!FUsesPalette) break;
        TColorArray colors;
        const int index = Picker->GetColorIndex();
        // The notification is dropped unless the picker gives its palette and its index lies
        // within both palettes.
        if (!Picker->GetPalette(colors) || index < 0 || index >= int(colors.size()) || index >= int(FPalette.size()))
            break;
        // The entry the picker edited is the one that changes, whatever the primary stood on.
        FColorPrimaryIndex = index;
        FColorPrimaryKind = ckColor;
        SetColorPrimary(WithAlpha(ColorToColor32(colors[size_t(index)])));
        break;
    }
    default: break;
    }
}

void TFrameAtelierBitmap::ResetColors()
{
    // Palette images start with entry 0 as primary and the last entry as secondary.
    if (FUsesPalette && !FPalette.empty()) {
        for (const auto& picker : FColorPickers->List) picker->SetPalette(FPalette);
        if (PanelDockHost) ResetDockZoneLimits(PanelDockHost);
        // The indexes are set anew even where they stay, as the palette behind them changed.
        FColorPrimaryIndex = -1;
        FColorSecondaryIndex = -1;
        SetColorPrimaryIndex(0);
        // The secondary then steps back while it matches the primary, never below entry 1: a
        // palette of black, white, white, black gives primary 0 (black) and secondary 2 (white).
        SetColorSecondaryIndex(int(FPalette.size()) - 1);
        while (FColorPrimary == FColorSecondary && FColorSecondaryIndex > 1) SetColorSecondaryIndex(FColorSecondaryIndex - 1);
        // Even unchanged colours are shown for the new image.
        UpdatePrimary();
        UpdateSecondary();
    } else {
        // Images without a palette go back to black and white with no indexes.
        FColorPrimaryIndex = -1;
        FColorSecondaryIndex = -1;
        FColorPrimary = 0xFF000000;
        FColorSecondary = 0xFFFFFFFF;
        FColorPrimaryKind = ckColor;
        FColorSecondaryKind = ckColor;
        UpdatePrimary();
        UpdateSecondary();
    }
    // Whatever was chosen becomes the defaults that ActionColorDefaultExecute goes back to.
    FColorPrimaryDefault = FColorPrimary;
    FColorSecondaryDefault = FColorSecondary;
    FColorPrimaryIndexDefault = FColorPrimaryIndex;
    FColorSecondaryIndexDefault = FColorSecondaryIndex;
}

// --- Commands and events ---

void TFrameAtelierBitmap::ActionColorTransparentExecute()
{
    // The primary takes the item's transparent colour; the mask and chroma-key methods also mark
    // it as the transparent kind.
    FColorPrimary = FColorTransparent;
    if (FTransparency == rtmMask || FTransparency == rtmChromaKey) FColorPrimaryKind = ckTransparent;
    UpdatePrimary();
}

void TFrameAtelierBitmap::ActionColorXorExecute()
{
    // The primary takes the inverse colour and shows as inverse.
    FColorPrimary = FColorInverse;
    FColorPrimaryKind = ckXor;
    UpdatePrimary();
}

void TFrameAtelierBitmap::ActionColorSwapExecute()
{
    // Colour, index and kind swap together so a special colour or a palette entry moves with its
    // pad.
    std::swap(FColorPrimary, FColorSecondary);
    std::swap(FColorPrimaryIndex, FColorSecondaryIndex);
    std::swap(FColorPrimaryKind, FColorSecondaryKind);
    UpdatePrimary();
    UpdateSecondary();
}

void TFrameAtelierBitmap::ActionColorDefaultExecute()
{
    // Both go back to the defaults of the last ResetColors, as AlterPalette may have moved them,
    // and become plain colours.
    FColorPrimaryIndex = FColorPrimaryIndexDefault;
    FColorSecondaryIndex = FColorSecondaryIndexDefault;
    FColorPrimary = FColorPrimaryDefault;
    FColorSecondary = FColorSecondaryDefault;
    FColorPrimaryKind = ckColor;
    FColorSecondaryKind = ckColor;
    UpdatePrimary();
    UpdateSecondary();
}

void TFrameAtelierBitmap::EditorColorChanged()
{
    // Only colours the dropper tool picked from the picture are taken, and none while the frame
    // itself is setting them.
    if (!FEditor || !FToolDropper || FEditor->Tool() != FToolDropper || FColorChanging) return;
    if (FEditor->GetColorPrimary() != FColorPrimary) {
        FColorPrimary = FEditor->GetColorPrimary();
        // Classify finds whether the picked colour is the transparent or inverse colour and, in
        // palette images, its entry.
        FColorPrimaryKind = Classify(FColorPrimary, FColorPrimaryIndex);
        UpdatePrimary();
    }
    if (FEditor->GetColorSecondary() != FColorSecondary) {
        FColorSecondary = FEditor->GetColorSecondary();
        FColorSecondaryKind = Classify(FColorSecondary, FColorSecondaryIndex);
        UpdateSecondary();
    }
}

void TFrameAtelierBitmap::InstallColorEdit(bool HSL)
{
    // The old edit goes before the new one, RGB or HSL by the flag, is made in the same panel.
    delete FColorEditFrame;
    FColorEditFrame = nullptr;
    TFrameBitmapEditorColorEdit* edit = HSL ? static_cast<TFrameBitmapEditorColorEdit*>(new TFrameBitmapEditorColorEditHSL(PanelColorEdit))
                                            : new TFrameBitmapEditorColorEditRGB(PanelColorEdit);
    if (PanelColorEdit && PanelColorEdit->layout()) PanelColorEdit->layout()->addWidget(edit);
    edit->SetColor(FColorPrimary);
    edit->OnChange = [this](TFrameBitmapEditorColorEdit*) { ColorEditChange(); };
    // It starts on the primary and stays hidden while the primary is a special colour.
    edit->setVisible(FColorPrimaryKind == ckColor);
    FColorEditFrame = edit;
}

void TFrameAtelierBitmap::ColorEditChange()
{
    if (FColorChanging || !FColorEditFrame) return;
    // The edit gives red, green and blue and the primary keeps its alpha: 0x80102030 edited to red
    // 0xFF, green 0, blue 0 becomes 0x80FF0000.
    SetColorPrimary((FColorPrimary & 0xFF000000u) | (FColorEditFrame->Color() & 0x00FFFFFFu));
}

void TFrameAtelierBitmap::ColorDialog(bool Primary)
{
    if (!ColorDialogExecute) return;
    const TColorKind kind = Primary ? FColorPrimaryKind : FColorSecondaryKind;
    const TColor32 current = Primary ? FColorPrimary : FColorSecondary;
    const TColor32 fallback = Primary ? FColorPrimaryDefault : FColorSecondaryDefault;
    // A special colour opens the dialog on the pad's default instead of the transparent or inverse
    // colour.
    TColor color = Color32ToColor(kind == ckColor ? current : fallback);
    if (!ColorDialogExecute(color)) return;
    // The chosen colour takes the current opacity and becomes a plain colour.
    if (Primary)
        SetColorPrimary(WithAlpha(ColorToColor32(color)));
    else
        SetColorSecondary(WithAlpha(ColorToColor32(color)));
}

// --- Screen eyedropper ---

void TFrameAtelierBitmap::ColorEyeDropperStart(QWidget* Pad, const QPoint& ScreenPos)
{
    FColorEyeDropper = true;
    FColorEyeDropperControl = Pad;
    // The starting colour, alpha included, is kept for going back to over the pad.
    FColorEyeDropperSaveColor = FColorPrimary;
    FColorEyeDropperColor = Color32ToColor(FColorPrimary);
    if (FColorEyeDropperMagnifier) {
        // The magnifier starts centred on the pad; the first move below leaves it there, as it is
        // not yet visible, and later moves put it beside the pointer.
        const QPoint centre = Pad->mapToGlobal(Pad->rect().center());
        FColorEyeDropperMagnifier->move(centre - QPoint(FColorEyeDropperMagnifier->width() / 2, FColorEyeDropperMagnifier->height() / 2));
    }
    // The screen cursor is saved and swapped for the eyedropper's until ColorEyeDropperStop.
    FColorEyeDropperSaveCursor = ScreenCursors().Cursor();
    ScreenCursors().SetCursor(FColorEyeDropperCursor);
    // The first sample comes before the magnifier shows, so it opens with a picture.
    ColorEyeDropperMove(ScreenPos);
    if (FColorEyeDropperMagnifier) FColorEyeDropperMagnifier->show();
}

void TFrameAtelierBitmap::ColorEyeDropperMove(const QPoint& ScreenPos)
{
    if (!FColorEyeDropper) return;
    if (auto* magnifier = static_cast<QLabel*>(FColorEyeDropperMagnifier)) {
        // Once visible the magnifier sits 16 pixels right of and below the pointer.
        if (magnifier->isVisible()) magnifier->move(ScreenPos + QPoint(16, 16));
        if (QScreen* screen = QGuiApplication::screenAt(ScreenPos)) {
            const QPoint local = ScreenPos - screen->geometry().topLeft();
            // A 15 by 15 area centred on the point, 7 pixels each side, is scaled to the magnifier
            // less its one-pixel frame on each side: 88 by 88, about six times.
            const QPixmap area = screen->grabWindow(0, local.x() - 7, local.y() - 7, 15, 15);
            if (!area.isNull()) magnifier->setPixmap(area.scaled(magnifier->size() - QSize(2, 2)));
        }
    }
    QWidget* pad = FColorEyeDropperControl;
    // The pad's area in screen coordinates; over it the saved colour comes back with its own
    // alpha.
    if (pad && QRect(pad->mapToGlobal(QPoint(0, 0)), pad->size()).contains(ScreenPos)) {
        // Over its own pad the eyedropper shows the colour it started with.
        FColorEyeDropperColor = Color32ToColor(FColorEyeDropperSaveColor);
        SetColorPrimary(FColorEyeDropperSaveColor);
        return;
    }
    // Elsewhere the screen pixel becomes the primary with the current opacity; without a seam the
    // last colour stays.
    FColorEyeDropperColor = ColorScreenPixel ? ColorScreenPixel(ScreenPos) : FColorEyeDropperColor;
    SetColorPrimary(WithAlpha(ColorToColor32(FColorEyeDropperColor)));
}

void TFrameAtelierBitmap::ColorEyeDropperStop()
{
    if (!FColorEyeDropper) return;
    // The flag drops first so the pad's later events do nothing more.
    FColorEyeDropper = false;
    if (FColorEyeDropperMagnifier) FColorEyeDropperMagnifier->hide();
    // The cursor goes back only if it still shows the eyedropper's.
    if (ScreenCursors().Cursor() == FColorEyeDropperCursor) ScreenCursors().SetCursor(FColorEyeDropperSaveCursor);
    // The last colour sampled, or the saved one when the pointer ended over the pad, stays as the
    // primary.
    SetColorPrimary(WithAlpha(ColorToColor32(FColorEyeDropperColor)));
}
