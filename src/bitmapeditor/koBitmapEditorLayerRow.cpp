/*
 * Shows one layer of a bitmap editor as a row in a layer list: a visibility toggle, a checkerboard
 * thumbnail, the name and a link glyph. The row also handles clicks, renaming in place,
 * drag-and-drop to move or duplicate the layer, and loading or saving the layer's pixels.
 * TFrameLayerItem subscribes to its layer and redraws through UpdateItem whenever the layer
 * reports a change. Mouse presses arm a TLayerDragDetector, which a single-shot hold timer polls.
 * Once the detector reports a drag, a TLayerDragObject supplies a floating snapshot of the row,
 * and the row overrides the cursor and grabs the keyboard until the drop or Escape. Every edit
 * opens an update guard on the editor and calls Changed with a caption before it touches the
 * layer.
 */
#include "koBitmapEditorLayerRow.h"
#include "koBitmapEditorLayerFile.h"

#include "pixels/koGraphics32File.h"
#include "platform/Bitmap.h"
#include "platform/Draw32.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"
#include "shell/koCursorService.h"
#include "shell/koDialogs.h"
#include "shell/koGlyphService.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QImageWriter>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstring>

namespace {

// The name label: one line cut with an ellipsis at its end, no accelerator characters.
class TEllipsisLabel final : public QLabel {
public:
    explicit TEllipsisLabel(QWidget* Parent) : QLabel(Parent) { setTextFormat(Qt::PlainText); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The margin is removed on the left and right only, so the elision width is the space the
        // text can really use, while vertical centring uses the full contents height.
        const QRect area = contentsRect().adjusted(margin(), 0, -margin(), 0);
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, area.width());
        painter.setPen(palette().color(foregroundRole()));
        // TextSingleLine keeps a name that contains line breaks on one line, so the row height
        // never grows.
        painter.drawText(area, int(Qt::AlignLeft | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
    }
};

// Writes each source pixel as it is, alpha included.
TPixelCombineEvent OpaqueCopy()
{
    TPixelCombineEvent copy;
    // Both forms ignore the context pointer and the trailing colour argument, so the back pixel is
    // replaced rather than blended; the row form copies a whole run at once.
    copy.Func = [](const void*, TColor32 F, TColor32& B, TColor32) { B = F; };
    copy.Row = [](const void*, const TColor32* F, TColor32* B, int Count, TColor32) {
        std::memcpy(B, F, size_t(Count) * sizeof(TColor32));
    };
    return copy;
}

void FillCheckerRow(TColor32* Row, int Width, int Y, const TCheckerColors& Colors)
{
    // Cells are 4x4 pixels and alternate every 4 rows. For example, at y=5 the phase is 1, so
    // x=0..3 take Colors[1] and x=4..7 take Colors[0].
    const int phase = (Y / 4) & 1;
    for (int x = 0; x < Width; ++x) Row[x] = Colors[size_t(((x / 4) & 1) ^ phase)];
}

// A picture file as 32-bit pixels. Pictures without alpha come out opaque.
TBitmap32 LoadPictureFile(const QString& FileName)
{
    QFile file(FileName);
    // Open failures become EFOpenError carrying Qt's error text; nothing is read.
    if (!file.open(QIODevice::ReadOnly))
        throw EFOpenError(Format(QStringLiteral("Cannot open file \"%s\". %s"), {FileName, file.errorString()}));
    const QByteArray bytes = file.readAll();
    QImage image;
    // The path is chosen by the first two bytes, not by the extension, so a BMP with another
    // suffix still goes through TBitmap.
    if (bytes.startsWith("BM")) {
        // Our own reader keeps what Qt's drops: the depth and the alpha of 32-bit files.
        TBitmap bitmap;
        TBytesStream stream(bytes);
        bitmap.LoadFromStream(stream);
        image = bitmap.ToQImage();
    } else {
        // The reader opens the file again by name and detects the format itself; canRead fails for
        // formats Qt has no plugin for.
        QImageReader reader(FileName);
        if (!reader.canRead())
            throw EInvalidGraphic(Format(QStringLiteral("Unknown picture file extension (%s)"),
                                         {QString(QStringLiteral(".") + QFileInfo(FileName).suffix())}));
        image = reader.read();
        if (image.isNull()) throw EInvalidGraphic(reader.errorString());
        // Going through RGB32 first makes the ARGB32 conversion below give every pixel alpha 255,
        // so a 24-bit or indexed picture loads fully opaque.
        if (!image.hasAlphaChannel()) image = image.convertToFormat(QImage::Format_RGB32);
    }
    // Both paths end in ARGB32, the single format handed to the TBitmap32 constructor.
    image = image.convertToFormat(QImage::Format_ARGB32);
    return TBitmap32(image);
}

// Every picture format the program reads, as one entry and then one entry per format.
QString PictureFilter()
{
    // Builds a '|'-separated list of description and pattern pairs. For example, with png and jpg
    // it gives "All (*.bmp;*.png;*.jpg)|*.bmp;*.png;*.jpg|BMP (*.bmp)|*.bmp|PNG (*.png)|*.png|JPG
    // (*.jpg)|*.jpg", assuming Qt lacks bmp.
    QStringList patterns;
    QStringList entries;
    for (const QByteArray& format : QImageReader::supportedImageFormats()) {
        const QString pattern = QStringLiteral("*.") + QString::fromLatin1(format).toLower();
        // Qt may list one format in both cases (png and PNG); the lowercased pattern makes the
        // second one a duplicate, so it is skipped.
        if (patterns.contains(pattern)) continue;
        patterns << pattern;
        entries << QStringLiteral("%1 (%2)|%2").arg(QString::fromLatin1(format).toUpper(), pattern);
    }
    // BMP is always offered, in front, because LoadPictureFile reads it with its own reader even
    // when Qt has no BMP plugin.
    if (!patterns.contains(QStringLiteral("*.bmp"))) {
        patterns.prepend(QStringLiteral("*.bmp"));
        entries.prepend(QStringLiteral("BMP (*.bmp)|*.bmp"));
    }
    const QString all = patterns.join(QLatin1Char(';'));
    return QStringLiteral("All (%1)|%1|").arg(all) + entries.join(QLatin1Char('|'));
}

// Appended last by both file dialogs, after their picture entries.
const QString AllFilesFilter = QStringLiteral("All files (*.*)|*.*");

QCursor DragCursor(const QString& Name, Qt::CursorShape Fallback)
{
    // The named cursor is looked up through the cursor service. The first frame of its screen
    // cursor is used; with no handle or no frames, the Qt shape passed in is used instead.
    const TCursor index = CursorService()->GetCursor(Name, crDefault);
    const HCURSOR handle = ScreenCursors().Handle(index);
    if (handle && !handle->Frames.empty()) return handle->Frames.front();
    return QCursor(Fallback);
}

} // namespace

// --- TLayerDragDetector ---

void TLayerDragDetector::Press(const QPoint& ScreenPos, qint64 Time, const QSize& DragSize)
{
    // Arms the detector. FLastInput starts at the press time, so Idle measures the hold from the
    // press until a move updates it.
    FActive = true;
    FPos = ScreenPos;
    FDragSize = DragSize;
    FPressTime = Time;
    FLastInput = Time;
}

TLayerDragDetector::TResult TLayerDragDetector::Finish(TResult Result)
{
    // drPending keeps the detector armed; drDrag disarms it, so each press reports a drag at most
    // once.
    if (Result != drPending) FActive = false;
    return Result;
}

TLayerDragDetector::TResult TLayerDragDetector::Move(const QPoint& ScreenPos, qint64 Time)
{
    if (!FActive) return drNoDrag;
    // Every move restarts the idle clock, even one inside the box, so Idle only fires after the
    // pointer has rested for HoldMs.
    FLastInput = Time;
    // Leaving the start-drag box on either axis counts, and MinMoveMs must also have passed since
    // the press. For example, with a 10-pixel box, moving 11 pixels right is a drag only once
    // MinMoveMs has elapsed; before that it stays pending.
    const bool outside = std::abs(ScreenPos.x() - FPos.x()) > FDragSize.width() ||
                         std::abs(ScreenPos.y() - FPos.y()) > FDragSize.height();
    return Finish(outside && Time - FPressTime >= MinMoveMs ? drDrag : drPending);
}

TLayerDragDetector::TResult TLayerDragDetector::Idle(qint64 Time)
{
    if (!FActive) return drNoDrag;
    // Holding still for HoldMs since the press or the last move also starts a drag, without any
    // movement.
    return Finish(Time - FLastInput >= HoldMs ? drDrag : drPending);
}

// --- TLayerDragObject ---

TLayerDragObject::TLayerDragObject(TFrameLayerItem* Control, const QPoint& ActualDragPos)
    : FControl(Control), FActualDragPos(ActualDragPos)
{
}

TLayerDragObject::~TLayerDragObject() = default;

const QPixmap& TLayerDragObject::GetDragImage()
{
    // The row is grabbed once, on first use, so the image shows the row as it looked when the drag
    // began.
    if (!FImageMade) {
        FImageMade = true;
        FImage = FControl->grab();
    }
    return FImage;
}

QPoint TLayerDragObject::HotSpot() const
{
    // The press point in row coordinates; subtracting it keeps the pressed spot of the snapshot
    // under the pointer.
    return FControl->mapFromGlobal(FActualDragPos);
}

void TLayerDragObject::ShowDragImage(const QPoint& ScreenPos)
{
    // On the offscreen platform no floating window is created; the drag still works without an
    // image.
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return;
    if (!FImageWindow) {
        // A frameless tool-tip window that ignores mouse input and is shown without activation, at
        // 70% opacity. It is created once and moved on each call.
        FImageWindow = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
        FImageWindow->setAttribute(Qt::WA_TransparentForMouseEvents);
        FImageWindow->setAttribute(Qt::WA_ShowWithoutActivating);
        FImageWindow->setPixmap(GetDragImage());
        FImageWindow->setWindowOpacity(0.7);
    }
    FImageWindow->move(ScreenPos - HotSpot());
    FImageWindow->show();
}

// --- TFrameLayerItem ---

TFrameLayerItem::TFrameLayerItem(QWidget* AOwner) : QFrame(AOwner)
{
    setObjectName(QStringLiteral("FrameLayerItem"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::ClickFocus);
    // FElapsed is the clock Now uses when no Clock is set.
    FElapsed.start();
    FHoldTimer.setSingleShot(true);
    FHoldTimer.setTimerType(Qt::PreciseTimer);
    // The hold timer drives DragHoldTimeout; like the event handlers, it runs through GuardedCall.
    QObject::connect(&FHoldTimer, &QTimer::timeout, this, [this] { GuardedCall([this] { DragHoldTimeout(); }); });

    // Layout: the content row stretches above a 1-pixel separator drawn in the palette's Mid
    // colour.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* content = new QHBoxLayout;
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(0);
    outer->addLayout(content, 1);
    auto* bottomLine = new QFrame(this);
    bottomLine->setFixedHeight(1);
    bottomLine->setAutoFillBackground(true);
    bottomLine->setBackgroundRole(QPalette::Mid);
    bottomLine->setAttribute(Qt::WA_TransparentForMouseEvents);
    outer->addWidget(bottomLine);

    FStrip = new QWidget(this);
    FStrip->setFixedWidth(22);
    content->addWidget(FStrip);
    ActionEnabled = new QAction(this);
    ActionEnabled->setToolTip(QStringLiteral("Enabled"));
    QObject::connect(ActionEnabled, &QAction::triggered, this,
                     [this] { GuardedCall([this] { ActionEnabledExecute(); }); });
    // The button sits in FStrip without a layout; resizeEvent places it.
    ToolButtonEnabled = new QToolButton(FStrip);
    ToolButtonEnabled->setDefaultAction(ActionEnabled);
    ToolButtonEnabled->setAutoRaise(true);
    ToolButtonEnabled->setFixedSize(22, 22);
    ToolButtonEnabled->setIconSize(QSize(16, 16));
    ToolButtonEnabled->setCursor(Qt::PointingHandCursor);
    auto* strip = new QFrame(this);
    strip->setFixedWidth(1);
    strip->setAutoFillBackground(true);
    strip->setBackgroundRole(QPalette::Mid);
    strip->setAttribute(Qt::WA_TransparentForMouseEvents);
    content->addWidget(strip);

    // PanelName ignores the mouse, so presses and double-clicks on the name and thumbnail reach
    // this row's own handlers.
    PanelName = new QWidget(this);
    PanelName->setAutoFillBackground(true);
    PanelName->setAttribute(Qt::WA_TransparentForMouseEvents);
    content->addWidget(PanelName, 1);
    auto* name = new QHBoxLayout(PanelName);
    name->setContentsMargins(2, 2, 2, 2);
    name->setSpacing(0);
    PanelThumbnail = new QFrame(PanelName);
    PanelThumbnail->setFrameShape(QFrame::Box);
    PanelThumbnail->setLineWidth(1);
    auto* thumb = new QHBoxLayout(PanelThumbnail);
    thumb->setContentsMargins(1, 1, 1, 1);
    ImageThumbnail = new QLabel(PanelThumbnail);
    ImageThumbnail->setAlignment(Qt::AlignCenter);
    thumb->addWidget(ImageThumbnail);
    name->addWidget(PanelThumbnail);
    LabelName = new TEllipsisLabel(PanelName);
    LabelName->setMargin(8);
    LabelName->setTextFormat(Qt::PlainText);
    // A long name is cut, never widens the row.
    LabelName->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    name->addWidget(LabelName, 1);
    ImageLink = new QLabel(PanelName);
    ImageLink->setFixedSize(16, 16);
    ImageLink->setToolTip(QStringLiteral("Layer is linked"));
    ImageLink->hide();
    name->addWidget(ImageLink, 0, Qt::AlignVCenter);
    // The edit is parented to the row, kept hidden, and placed over the label by StartRename; the
    // filter catches Enter, Escape and focus loss.
    EditName = new QLineEdit(this);
    EditName->hide();
    EditName->installEventFilter(this);

    {
        // If the glyph cannot be loaded, ImageLink simply stays without a pixmap.
        auto service = GlyphService();
        const TGlyphHandle link = service->LoadGlyph(QStringLiteral("LAYER_LINK"), QStringLiteral("layer.link"),
                                                     gsSmall, gsNormal);
        QImage image;
        if (link >= 0 && service->GetGlyph(link, gsSmall, image, gsNormal)) ImageLink->setPixmap(QPixmap::fromImage(image));
    }
    // Called last because it sizes PanelThumbnail and runs UpdateItem, which need all the children
    // above.
    SetThumbnailSize(32);
}

TFrameLayerItem::~TFrameLayerItem()
{
    // Ends any drag, which releases the keyboard grab and the override cursor, then unsubscribes
    // from the layer. Exceptions are passed to HandleEventException so none leave the destructor.
    try {
        EndDragState();
        SetBitmapEditorLayer(nullptr);
    } catch (...) {
        HandleEventException();
    }
}

qint64 TFrameLayerItem::Now() const
{
    // Clock, QueryModifiers and ExecuteDialog are optional replacements; when they are unset, the
    // real elapsed timer, keyboard state and modal exec are used.
    return Clock ? Clock() : FElapsed.elapsed();
}

Qt::KeyboardModifiers TFrameLayerItem::Modifiers() const
{
    return QueryModifiers ? QueryModifiers() : QGuiApplication::queryKeyboardModifiers();
}

int TFrameLayerItem::RunDialog(QDialog& Dialog)
{
    return ExecuteDialog ? ExecuteDialog(Dialog) : Dialog.exec();
}

void TFrameLayerItem::SetBitmapEditorLayer(IBitmapEditorLayer* Value)
{
    if (Value == FBitmapEditorLayer) return;
    IBitmapEditorLayer* old = FBitmapEditorLayer;
    // The field is cleared before Unsubscribe. A lnUnsubscribed notification sent back during that
    // call then fails the check in LayerNotification and is ignored; the row updates once below
    // instead.
    FBitmapEditorLayer = nullptr;
    if (old) old->Unsubscribe(this);
    FBitmapEditorLayer = Value;
    if (FBitmapEditorLayer) FBitmapEditorLayer->Subscribe(this);
    UpdateItem();
}

void TFrameLayerItem::SetCheckerColors(const TCheckerColors& Value)
{
    FCheckerColors = Value;
    UpdateItem();
}

void TFrameLayerItem::SetThumbnailSize(int Value)
{
    FThumbnailSize = Value;
    // For example, a size of 32 gives a 40-pixel row and a 34-pixel-wide thumbnail box.
    setFixedHeight(Value + 8);
    PanelThumbnail->setFixedWidth(Value + 2);
    UpdateItem();
}

void TFrameLayerItem::LayerNotification(IBitmapEditorLayer* Layer, uint8_t Kind)
{
    if (Layer != FBitmapEditorLayer) return;
    switch (Kind) {
    case lnUnsubscribed:
        // The layer has already let us go (or is being destroyed): only forget it.
        FBitmapEditorLayer = nullptr;
        // With no layer left, a pending or running drag has nothing to move, so it is ended.
        EndDragState();
        UpdateItem();
        break;
    case lnChanged:
        UpdateItem();
        break;
    default:
        break;
    }
}

void TFrameLayerItem::UpdateItem()
{
    IBitmapEditorLayer* layer = FBitmapEditorLayer;
    LabelName->setText(layer ? layer->GetName() : QString());
    // A hidden layer gets an empty icon, so the toggle shows blank; with no layer the action is
    // also disabled.
    QIcon eye;
    if (layer && layer->GetEnabled()) {
        auto service = GlyphService();
        const TGlyphHandle handle =
            service->LoadGlyph(QStringLiteral("LAYER_EYE"), QStringLiteral("layer.eye"), gsSmall, gsNormal);
        if (handle >= 0) eye = GlyphIcon(*service, handle);
    }
    ActionEnabled->setIcon(eye);
    ActionEnabled->setEnabled(layer != nullptr);

    const bool selected = layer && layer->GetSelected();
    // The row's own palette is used as the base, so deselecting also removes an earlier highlight.
    QPalette colours = palette();
    if (selected) {
        colours.setColor(QPalette::Window, colours.color(QPalette::Highlight));
        colours.setColor(QPalette::WindowText, colours.color(QPalette::HighlightedText));
    }
    PanelName->setPalette(colours);
    QFont font = LabelName->font();
    font.setBold(selected);
    LabelName->setFont(font);

    QPixmap thumbnail;
    if (layer && !layer->GetBitmap().Empty()) {
        const TBitmap32& pixels = layer->GetBitmap();
        // The longer side is scaled to FThumbnailSize, keeping the aspect ratio and at least 1
        // pixel. For example, 200x50 at size 32 gives 32x8, and 1000x10 gives 32x1 because 0.32
        // rounds to 0 and is raised to 1.
        const int m = std::max(pixels.Width(), pixels.Height());
        const int width = std::max(1, MulDiv(pixels.Width(), FThumbnailSize, m));
        const int height = std::max(1, MulDiv(pixels.Height(), FThumbnailSize, m));
        TBitmap32 picture(width, height);
        // The checkerboard goes under the layer so transparent pixels show as squares.
        for (int y = 0; y < height; ++y) FillCheckerRow(picture.ScanLine(y), width, y, FCheckerColors);
        layer->DrawToUnblended(picture);
        DrawFloatingPixels(picture, pixels);
        // copy() gives the pixmap its own pixel data, independent of picture, which is destroyed
        // at the end of this block.
        thumbnail = QPixmap::fromImage(picture.ToQImage().copy());
    }
    ImageThumbnail->setPixmap(thumbnail);
    // ImageLink is hidden whenever there is no layer or the layer is not linked.
    if (!layer || !layer->GetLinked()) ImageLink->hide();
}

void TFrameLayerItem::DrawFloatingPixels(TBitmap32& Thumbnail, const TBitmap32& Pixels) const
{
    // A selection drawn into or moved floats above the layer it was lifted from, which holds a hole
    // there meanwhile: the picture shows it in place, and so does the layer's thumbnail.
    if (!FBitmapEditor || &FBitmapEditor->GetBuffer() != &Pixels) return;
    // This is reached only when Pixels is the very bitmap the editor is drawing into, compared by
    // address.
    IBitmapEditorFloatingSelection* floating = FBitmapEditor->GetFloatingSelection();
    const TBitmap32* bitmap = floating ? floating->GetBitmap() : nullptr;
    if (!bitmap || bitmap->Empty() || Pixels.Empty()) return;
    const QPoint at = floating->GetPosition();
    // The floating rectangle is mapped from image to thumbnail coordinates. For example, with a
    // 200-pixel-wide image and a 32-pixel thumbnail, a selection at x=50 and 100 wide covers
    // thumbnail columns 8 to 24.
    const int left = MulDiv(at.x(), Thumbnail.Width(), Pixels.Width());
    const int right = MulDiv(at.x() + bitmap->Width(), Thumbnail.Width(), Pixels.Width());
    const int top = MulDiv(at.y(), Thumbnail.Height(), Pixels.Height());
    const int bottom = MulDiv(at.y() + bitmap->Height(), Thumbnail.Height(), Pixels.Height());
    // The floating pixels are stretched with nearest-neighbour sampling into that rectangle, over
    // what the layer already drew.
    StretchNearest(Thumbnail, QRect(left, top, right - left, bottom - top), QRect(0, 0, Thumbnail.Width(), Thumbnail.Height()),
                   *bitmap, 0xFFFFu, {});
}

void TFrameLayerItem::ActionEnabledExecute()
{
    IBitmapEditorLayer* layer = FBitmapEditorLayer;
    if (!layer || !FBitmapEditor) return;
    // The guard batches the editor's updates, so all the changes below end as one update. Changed
    // is called before any layer is touched, so the recorded step holds the earlier state.
    TUpdateGuard<IBitmapEditor> update(FBitmapEditor);
    // Alt+click makes this the only visible layer. For example, in a stack of three layers,
    // clicking the second one's eye enables it and disables the other two.
    if (Modifiers() & Qt::AltModifier) {
        // Showing only this layer changes the picture like any other toggle, so it is recorded too.
        FBitmapEditor->Changed(QStringLiteral("Show layer"));
        IBitmapEditorLayers* layers = FBitmapEditor->GetLayers();
        TUpdateGuard<IBitmapEditorLayers> stackUpdate(layers);
        for (int i = 0; i < layers->GetCount(); ++i) layers->GetLayer(i)->SetEnabled(layers->GetLayer(i) == layer);
    } else {
        // The caption is chosen from the state before toggling: a visible layer records "Hide
        // layer".
        FBitmapEditor->Changed(layer->GetEnabled() ? QStringLiteral("Hide layer") : QStringLiteral("Show layer"));
        layer->SetEnabled(!layer->GetEnabled());
    }
}

void TFrameLayerItem::LoadSelection()
{
    // There is no null check here; the only caller shown, mousePressEvent, has already checked the
    // layer. The layer is selected even when no editor is attached.
    IBitmapEditorLayer* layer = FBitmapEditorLayer;
    if (!layer->GetSelected()) layer->Select(true);
    if (!FBitmapEditor) return;
    TUpdateGuard<IBitmapEditor> update(FBitmapEditor);
    FBitmapEditor->Changed(QStringLiteral("Load selection"));
    // The layer's bitmap becomes the selection mask, replacing the current one (moReplace).
    FBitmapEditor->GetMask()->AlphaToMask(layer->GetBitmap(), moReplace);
}

// --- Renaming ---

bool TFrameLayerItem::Renaming() const
{
    // A rename is in progress exactly while the edit is visible.
    return EditName->isVisible();
}

void TFrameLayerItem::StartRename()
{
    if (!FBitmapEditorLayer) return;
    EditName->setText(FBitmapEditorLayer->GetName());
    // The label's rectangle in row coordinates; the edit takes its width and is centred on its
    // height.
    const QRect label(LabelName->mapTo(this, QPoint(0, 0)), LabelName->size());
    const int height = EditName->sizeHint().height();
    // The edit's text starts where the label's did: the label's margin less the edit's own inset.
    const int inset = EditName->textMargins().left() + EditName->contentsMargins().left() +
                      style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2;
    EditName->setGeometry(label.left() + LabelName->margin() - inset, label.top() + (label.height() - height) / 2,
                          label.width(), height);
    EditName->show();
    EditName->raise();
    EditName->setFocus();
    EditName->selectAll();
    LabelName->hide();
}

void TFrameLayerItem::ApplyRename()
{
    if (!EditName->isVisible()) return;
    // Hidden first: losing the focus on the way must not apply twice.
    EditName->hide();
    LabelName->show();
    // The edit is closed even when there is no layer or editor; in that case the typed text is
    // dropped.
    if (!FBitmapEditorLayer || !FBitmapEditor) return;
    TUpdateGuard<IBitmapEditor> update(FBitmapEditor);
    FBitmapEditor->Changed(QStringLiteral("Change layer properties"));
    // The name is set after Changed, so the recorded step keeps the old name.
    FBitmapEditorLayer->SetName(EditName->text());
}

void TFrameLayerItem::CancelRename()
{
    if (!EditName->isVisible()) return;
    // The typed text is thrown away by putting the layer's current name back.
    if (FBitmapEditorLayer) EditName->setText(FBitmapEditorLayer->GetName());
    EditName->hide();
    LabelName->show();
}

bool TFrameLayerItem::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == EditName) {
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            // Enter and Escape are consumed so the line edit does not also act on them.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                GuardedCall([this] { ApplyRename(); });
                return true;
            }
            if (key == Qt::Key_Escape) {
                CancelRename();
                return true;
            }
        } else if (Event->type() == QEvent::FocusOut) {
            // Losing focus commits the rename. The event is not consumed, so the line edit still
            // processes it.
            GuardedCall([this] { ApplyRename(); });
        }
    }
    return QFrame::eventFilter(Watched, Event);
}

// --- Mouse ---

void TFrameLayerItem::mousePressEvent(QMouseEvent* Event)
{
    GuardedCall([this, Event] {
        // Presses are ignored while a drag is running; the drop comes only from a left-button
        // release.
        if (FDragObject) return;
        // A second button pressed while waiting for a drag ends the wait.
        if (FDragDetector.Active()) {
            // A second button ends the wait for a drag.
            FDragDetector.Cancel();
            FHoldTimer.stop();
            return;
        }
        if (!FBitmapEditorLayer) return;
        // A right click only selects; the menu itself comes from contextMenuEvent.
        if (Event->button() == Qt::RightButton) {
            if (!FBitmapEditorLayer->GetSelected()) FBitmapEditorLayer->Select(true);
            return;
        }
        if (Event->button() != Qt::LeftButton) return;
        const QRect thumbnail(ImageThumbnail->mapTo(this, QPoint(0, 0)), ImageThumbnail->size());
        // Ctrl+click on the thumbnail loads the selection and neither arms a drag nor counts as a
        // click.
        if ((Event->modifiers() & Qt::ControlModifier) && thumbnail.contains(Event->position().toPoint())) {
            LoadSelection();
            return;
        }
        // No click happens yet. The press arms the detector with the platform's start-drag
        // distance, and the release decides between a click and a drag.
        FDragPos = Event->globalPosition().toPoint();
        const int distance = QApplication::startDragDistance();
        FDragDetector.Press(FDragPos, Now(), QSize(distance, distance));
        FHoldTimer.start(TLayerDragDetector::HoldMs);
    });
}

void TFrameLayerItem::mouseMoveEvent(QMouseEvent* Event)
{
    GuardedCall([this, Event] {
        const QPoint pos = Event->globalPosition().toPoint();
        if (FDragObject) {
            DragMove(pos, Event->modifiers());
        } else if (FDragDetector.Active()) {
            if (FDragDetector.Move(pos, Now()) == TLayerDragDetector::drDrag) {
                FHoldTimer.stop();
                // If the row has no layer, BeginLayerDrag creates nothing, and DragMove then
                // returns at once.
                BeginLayerDrag();
                DragMove(pos, Event->modifiers());
            } else {
                // Each move that is not yet a drag restarts the HoldMs wait, matching the idle
                // clock reset inside Move.
                FHoldTimer.start(TLayerDragDetector::HoldMs);
            }
        }
    });
}

void TFrameLayerItem::mouseReleaseEvent(QMouseEvent* Event)
{
    GuardedCall([this, Event] {
        if (FDragObject) {
            // Only a left release drops; other buttons leave the drag running.
            if (Event->button() == Qt::LeftButton) DragDrop(Event->globalPosition().toPoint(), Event->modifiers());
            return;
        }
        if (!FDragDetector.Active()) return;
        FDragDetector.Cancel();
        FHoldTimer.stop();
        // A click counts only when the release is still inside the row and no drag began. OnClick
        // receives the modifiers, for example for multi-select.
        if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && OnClick)
            OnClick(this, Event->modifiers());
    });
}

void TFrameLayerItem::mouseDoubleClickEvent(QMouseEvent* Event)
{
    GuardedCall([this, Event] {
        const QRect label(LabelName->mapTo(this, QPoint(0, 0)), LabelName->size());
        // A double-click on the visible name starts renaming. Anywhere else it is handled as a
        // plain press, so the second click arms the detector again.
        if (Event->button() == Qt::LeftButton && LabelName->isVisible() && label.contains(Event->position().toPoint())) {
            FDragDetector.Cancel();
            FHoldTimer.stop();
            StartRename();
        } else {
            mousePressEvent(Event);
        }
    });
}

void TFrameLayerItem::keyPressEvent(QKeyEvent* Event)
{
    // Escape aborts either the wait or the drag without dropping. BeginLayerDrag grabs the
    // keyboard, so Escape arrives here while a drag runs.
    if (Event->key() == Qt::Key_Escape && (FDragObject || FDragDetector.Active())) {
        FDragDetector.Cancel();
        FHoldTimer.stop();
        EndDragState();
        return;
    }
    QFrame::keyPressEvent(Event);
}

void TFrameLayerItem::contextMenuEvent(QContextMenuEvent* Event)
{
    if (!PopupMenu || FDragObject) return;
    // The menu may be shared between rows; the property tells its actions which row opened it.
    PopupMenu->setProperty("PopupComponent", QVariant::fromValue<QObject*>(this));
    PopupMenu->popup(Event->globalPos());
}

void TFrameLayerItem::resizeEvent(QResizeEvent* Event)
{
    QFrame::resizeEvent(Event);
    // The button is centred in the strip, but its top is at most 8. For example, a 40-pixel row
    // leaves a 39-pixel strip, giving (39-22)/2=8; a 72-pixel row would give 24, which is clamped
    // to 8.
    const int top = std::clamp((FStrip->height() - ToolButtonEnabled->height()) / 2, 0, 8);
    ToolButtonEnabled->move(0, top);
}

// --- Dragging ---

void TFrameLayerItem::DragHoldTimeout()
{
    if (FDragObject || !FDragDetector.Active()) return;
    // With no event at hand, the drag starts from the press position, and the modifiers are
    // queried directly.
    switch (FDragDetector.Idle(Now())) {
    case TLayerDragDetector::drDrag:
        BeginLayerDrag();
        DragMove(FDragPos, Modifiers());
        break;
    case TLayerDragDetector::drPending:
        FHoldTimer.start(TLayerDragDetector::HoldMs);
        break;
    default:
        break;
    }
}

void TFrameLayerItem::BeginLayerDrag()
{
    if (!FBitmapEditorLayer) return;
    FDragObject = std::make_unique<TLayerDragObject>(this, FDragPos);
    // The keyboard grab makes Escape reach keyPressEvent even when focus is elsewhere;
    // EndDragState releases it.
    grabKeyboard();
}

void TFrameLayerItem::EndDragState()
{
    // The timer is stopped even when no drag object exists, so a pending wait also ends.
    FHoldTimer.stop();
    if (!FDragObject) return;
    // Destroying the drag object also destroys its floating image window.
    FDragObject.reset();
    releaseKeyboard();
    // The cursor is restored only if this row pushed it, which keeps Qt's override-cursor stack
    // balanced.
    if (FCursorOverridden) {
        FCursorOverridden = false;
        QGuiApplication::restoreOverrideCursor();
    }
}

QWidget* TFrameLayerItem::DragTarget(const QPoint& ScreenPos) const
{
    QWidget* top = window();
    const QPoint local = top->mapFromGlobal(ScreenPos);
    // Hit-testing happens in this row's top-level window; a point inside the window but over no
    // child yields the window itself.
    QWidget* widget = top->childAt(local);
    if (!widget && top->rect().contains(local)) widget = top;
    // The walk goes up from the widget under the pointer. The first layer row found decides alone:
    // it is a target only with a layer of the same editor. Otherwise the first ancestor marked
    // with LayerDropTargetProperty is the target.
    for (; widget; widget = widget->parentWidget()) {
        if (auto* row = dynamic_cast<TFrameLayerItem*>(widget))
            return row->BitmapEditorLayer() && row->BitmapEditor() == FBitmapEditor ? row : nullptr;
        if (widget->property(LayerDropTargetProperty).toBool()) return widget;
    }
    return nullptr;
}

bool TFrameLayerItem::DragAccepted(QWidget* Target, Qt::KeyboardModifiers Modifiers) const
{
    if (!Target) return false;
    // Dropping on itself is accepted only with Ctrl, which makes a duplicate; any other row, or a
    // marked widget, is always accepted.
    if (dynamic_cast<TFrameLayerItem*>(Target)) return Target != this || (Modifiers & Qt::ControlModifier);
    return true;
}

void TFrameLayerItem::DragMove(const QPoint& ScreenPos, Qt::KeyboardModifiers Modifiers)
{
    if (!FDragObject) return;
    const bool accepted = DragAccepted(DragTarget(ScreenPos), Modifiers);
    const QCursor cursor = !accepted                             ? DragCursor(QStringLiteral("DRAG_LAYER_REJECT"), Qt::ForbiddenCursor)
                           : (Modifiers & Qt::ControlModifier) ? DragCursor(QStringLiteral("DRAG_LAYER_COPY"), Qt::DragCopyCursor)
                                                                : DragCursor(QStringLiteral("DRAG_LAYER_MOVE"), Qt::DragMoveCursor);
    // Only the first move pushes an override cursor; later moves replace it, so EndDragState pops
    // exactly one.
    if (FCursorOverridden) {
        QGuiApplication::changeOverrideCursor(cursor);
    } else {
        FCursorOverridden = true;
        QGuiApplication::setOverrideCursor(cursor);
    }
    FDragObject->ShowDragImage(ScreenPos);
}

void TFrameLayerItem::DragDrop(const QPoint& ScreenPos, Qt::KeyboardModifiers Modifiers)
{
    // The target is resolved before EndDragState, so the cursor and image are gone before the
    // layers change; a refused target makes EndLayerDrag do nothing.
    QWidget* target = DragTarget(ScreenPos);
    if (!DragAccepted(target, Modifiers)) target = nullptr;
    EndDragState();
    EndLayerDrag(target, Modifiers);
}

void TFrameLayerItem::EndLayerDrag(QWidget* Target, Qt::KeyboardModifiers Modifiers)
{
    IBitmapEditorLayer* layer = FBitmapEditorLayer;
    if (!Target || !layer || !FBitmapEditor) return;
    auto* row = dynamic_cast<TFrameLayerItem*>(Target);
    IBitmapEditorLayer* targetLayer = row ? row->BitmapEditorLayer() : nullptr;
    IBitmapEditorLayers* layers = FBitmapEditor->GetLayers();
    if (Modifiers & Qt::ControlModifier) {
        // The pixel budget for one more layer is checked before any guard or undo step opens.
        const QPoint size = FBitmapEditor->GetImageSize();
        CheckPicturePixels(size.x(), size.y(), layers->GetCount() + 1);
    }
    TUpdateGuard<IBitmapEditor> update(FBitmapEditor);
    TUpdateGuard<IBitmapEditorLayers> stackUpdate(layers);
    if (Modifiers & Qt::ControlModifier) {
        FBitmapEditor->Changed(QStringLiteral("Duplicate layer"));
        IBitmapEditorLayer* copy = layer->Duplicate();
        // The copy is named "<name> copy" and placed at the target's index plus one, or at index 0
        // when the target is not a layer row.
        copy->SetName(Format(QStringLiteral("%s copy"), {layer->GetName()}));
        copy->SetIndex(targetLayer ? targetLayer->GetIndex() + 1 : 0);
    } else {
        FBitmapEditor->Changed(QStringLiteral("Move layer"));
        // A move takes the target row's index, or 0 for any other drop target.
        layer->SetIndex(targetLayer ? targetLayer->GetIndex() : 0);
    }
}

// --- Layer files ---

void TFrameLayerItem::LoadFromFile()
{
    if (!FBitmapEditorLayer) return;
    TOpenPictureDialog dialog(QApplication::activeWindow());
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.SetFilter(PictureFilter() + QLatin1Char('|') + AllFilesFilter);
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    dialog.setSizeGripEnabled(true);
    // The dialog opens at the file last loaded or saved from this row.
    if (!FFilename.isEmpty()) {
        dialog.setDirectory(QFileInfo(FFilename).absolutePath());
        dialog.selectFile(QFileInfo(FFilename).fileName());
    }
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    // The name is remembered before loading, so the next dialog opens there whether or not the
    // load succeeds.
    FFilename = dialog.selectedFiles().first();
    LoadLayerBitmap(FFilename);
}

void TFrameLayerItem::LoadLayerBitmap(const QString& FileName)
{
    IBitmapEditorLayer* layer = FBitmapEditorLayer;
    if (!layer || !FBitmapEditor) return;
    // Read before anything opens, so a bad file leaves no empty undo step behind.
    const TBitmap32 picture = LoadPictureFile(FileName);
    TUpdateGuard<IBitmapEditor> update(FBitmapEditor);
    FBitmapEditor->Changed(QStringLiteral("Load layer from file"));
    // A picture of the same size is copied row by row, alpha included. Any other size is cleared,
    // then stretched to the layer's full size without keeping the aspect ratio, using OpaqueCopy
    // so source alpha replaces rather than blends. For example, a 100x100 picture in a 200x50
    // layer doubles each column and keeps every other row.
    TUpdateGuard<IBitmapEditorLayer> layerUpdate(layer);
    TBitmap32& pixels = layer->GetBitmap();
    if (picture.Width() == pixels.Width() && picture.Height() == pixels.Height()) {
        for (int y = 0; y < pixels.Height(); ++y)
            std::memcpy(pixels.ScanLine(y), picture.ScanLine(y), size_t(pixels.Width()) * sizeof(TColor32));
    } else {
        pixels.Clear(0);
        const QRect all(0, 0, pixels.Width(), pixels.Height());
        StretchNearest(pixels, all, all, picture, 0xFFFF, OpaqueCopy());
    }
    // Changed on the bitmap is called after the pixels are written, whichever path was taken.
    pixels.Changed();
}

void TFrameLayerItem::SaveToFile()
{
    if (!FBitmapEditorLayer) return;
    TSavePictureDialog dialog(QApplication::activeWindow());
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.SetFilter(QStringLiteral("Bitmaps (*.bmp)|*.bmp|Portable network graphics (*.png)|*.png|") + AllFilesFilter);
    dialog.setDefaultSuffix(QStringLiteral("bmp"));
    dialog.setSizeGripEnabled(true);
    if (!FFilename.isEmpty()) {
        dialog.setDirectory(QFileInfo(FFilename).absolutePath());
        dialog.selectFile(QFileInfo(FFilename).fileName());
    }
    if (RunDialog(dialog) != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    FFilename = dialog.selectedFiles().first();
    // The suffix alone picks the writer, without regard to case: .png writes PNG, and anything
    // else, including *.* choices, writes a 32-bit BMP.
    if (QFileInfo(FFilename).suffix().compare(QStringLiteral("png"), Qt::CaseInsensitive) == 0)
        SaveLayerPNG(FFilename);
    else
        SaveLayerBitmap(FFilename);
}

void TFrameLayerItem::SaveLayerPNG(const QString& FileName)
{
    if (!FBitmapEditorLayer) return;
    // copy() gives the writer its own image data, independent of the layer's bitmap.
    const QImage image = FBitmapEditorLayer->GetBitmap().ToQImage().copy();
    QImageWriter writer(FileName, "png");
    // A failed write becomes EFCreateError carrying the writer's error text.
    if (!writer.write(image))
        throw EFCreateError(Format(QStringLiteral("Cannot create file \"%s\". %s"), {FileName, writer.errorString()}));
}

void TFrameLayerItem::SaveLayerBitmap(const QString& FileName)
{
    if (!FBitmapEditorLayer) return;
    TFileStream stream(FileName, fmCreate);
    // The layer is written through SaveBitmap32ToStream, so the file is a 32-bit BMP that includes
    // the alpha.
    SaveBitmap32ToStream(FBitmapEditorLayer->GetBitmap(), stream);
}
