/*
 * Provides small value editors of the bitmap editor. A spin edit can draw a gauge. Label handlers
 * turn a label into a press, click or drag control for its buddy spin edit. A tracker maps
 * horizontal mouse motion to a clamped value, and a popup borrows a control and gives it back when
 * it closes. The RGB and HSL colour frames use these pieces. Clicking a value label opens its
 * hidden spin edit in a popup over the label. Dragging a caption label starts a tracker that
 * writes into the edit, whose change reaches the frame's EditChange and then OnChange. HSL works
 * on a 0..240 scale.
 */
#include "koBitmapEditorValueEdits.h"

#include "platform/Exceptions.h"
#include "shell/koCursorService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace {

QCursor CursorOf(TCursor Cursor, Qt::CursorShape Fallback)
{
    // Uses the first frame of the registered screen cursor, and the given Qt shape when there is
    // none.
    const HCURSOR handle = ScreenCursors().Handle(Cursor);
    if (handle && !handle->Frames.empty()) return handle->Frames.front();
    return QCursor(Fallback);
}

} // namespace

// --- Spin edit ---

TBMDSpinEdit::TBMDSpinEdit(QWidget* Parent) : QDoubleSpinBox(Parent)
{
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // With tracking off, valueChanged fires when typing is committed, not on each key.
    setKeyboardTracking(false);
    connect(this, &QDoubleSpinBox::valueChanged, this, [this](double) {
        if (OnChange) GuardedCall([this] { OnChange(this); });
    });
}

void TBMDSpinEdit::SetGaugeHeight(int Value)
{
    // Zero or less hides the gauge.
    FGaugeHeight = std::max(0, Value);
    update();
}

void TBMDSpinEdit::AlignValue(QWidget* Control)
{
    if (!Control) return;
    QRect area = Control->geometry();
    if (Control->parentWidget() != parentWidget()) {
        if (!parentWidget()) return;
        // A control under another parent is placed through screen coordinates.
        area = QRect(parentWidget()->mapFromGlobal(Control->mapToGlobal(QPoint(0, 0))), Control->size());
    }
    // Over the value, but never narrower than the edit needs to show its largest value with its buttons;
    // a wider edit grows to the left, so that the digits stay where the value was.
    const QSize needed = sizeHint();
    // A 30-pixel label under an edit that needs 61 moves the left edge 31 pixels left and keeps
    // the right edge.
    if (area.width() < needed.width()) area.setLeft(area.right() + 1 - needed.width());
    if (area.height() < needed.height()) area.setHeight(needed.height());
    setGeometry(area);
}

void TBMDSpinEdit::paintEvent(QPaintEvent* Event)
{
    QDoubleSpinBox::paintEvent(Event);
    // An empty range would divide by zero below.
    if (FGaugeHeight <= 0 || maximum() <= minimum()) return;
    QPainter p(this);
    // With 0..255 and value 51, part is 0.2, and the bar fills a fifth of the track, which is the
    // width less 4.
    const double part = (value() - minimum()) / (maximum() - minimum());
    const QRect track(2, height() - 2 - FGaugeHeight, width() - 4, FGaugeHeight);
    p.fillRect(QRect(track.left(), track.top(), int(track.width() * part), track.height()),
               palette().color(QPalette::Highlight));
}

// --- Label handlers ---

TLabelMouseHandlers::TLabelMouseHandlers(QLabel* Label) : QObject(Label)
{
    setObjectName(QStringLiteral("LabelMouseHandlers"));
    // Parented to the label, so Of finds it as a direct child and it goes with the label.
    Label->installEventFilter(this);
}

TLabelMouseHandlers* TLabelMouseHandlers::Of(QLabel* Label, bool Create)
{
    if (!Label) return nullptr;
    auto* handlers = Label->findChild<TLabelMouseHandlers*>(QString(), Qt::FindDirectChildrenOnly);
    if (!handlers && Create) handlers = new TLabelMouseHandlers(Label);
    return handlers;
}

bool TLabelMouseHandlers::eventFilter(QObject* Watched, QEvent* Event)
{
    auto* label = qobject_cast<QLabel*>(Watched);
    // A disabled label passes every event on.
    if (!label || !label->isEnabled()) return false;
    switch (Event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        FPressed = mouse->button() == Qt::LeftButton;
        if (OnMouseDown) GuardedCall([&] { OnMouseDown(label, mouse); });
        // The press is consumed when a click or press handler is set, so the label itself does not
        // act on it.
        return bool(OnMouseDown) || bool(OnClick);
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(Event);
        // A click needs a left press, then a left release inside the label.
        const bool click = FPressed && mouse->button() == Qt::LeftButton && label->rect().contains(mouse->position().toPoint());
        FPressed = false;
        if (click && OnClick) {
            GuardedCall([&] { OnClick(label); });
            return true;
        }
        return false;
    }
    case QEvent::MouseButtonDblClick:
        if (OnDblClick) {
            GuardedCall([&] { OnDblClick(label); });
            return true;
        }
        return false;
    default: return false;
    }
}

// --- Value trackers ---

void AttachValueTrackers(QObject* Root, const std::function<void(QLabel*, QMouseEvent*)>& OnMouseDown)
{
    if (!Root) return;
    const TCursor cursor = CursorService()->GetCursor(QStringLiteral("VALUE_TRACKER_HOR"), crSizeWE);
    const QList<QLabel*> labels = Root->findChildren<QLabel*>();
    for (QLabel* label : labels) {
        // Only labels whose buddy is a spin edit become trackers.
        if (!qobject_cast<TBMDSpinEdit*>(label->buddy())) continue;
        TLabelMouseHandlers* handlers = TLabelMouseHandlers::Of(label, false);
        // Labels whose handlers report Assigned keep them untouched.
        if (handlers && handlers->Assigned()) continue;
        handlers = TLabelMouseHandlers::Of(label, true);
        handlers->OnMouseDown = OnMouseDown;
        label->setCursor(CursorOf(cursor, Qt::SizeHorCursor));
    }
}

void AttachValueTrackers(QObject* Root)
{
    AttachValueTrackers(Root, [](QLabel* Label, QMouseEvent* Event) {
        // A left press starts tracking from the press's screen X.
        if (Event->button() != Qt::LeftButton) return;
        if (auto* edit = qobject_cast<TBMDSpinEdit*>(Label->buddy()))
            TrackValue(Label, edit, qRound(Event->globalPosition().x()));
    });
}

TValueTracker::TValueTracker(QWidget* Handle, int StartX, int Tag, float Increment, float MaxValue, float MinValue,
                             float Value, TValueTrackEvent Callback)
    : QObject(Handle), FHandle(Handle), FTag(Tag), FIncrement(Increment), FMaxValue(MaxValue), FMinValue(MinValue),
      FValue(Value), FLastX(StartX), FCallback(std::move(Callback))
{
    ATELIER_ASSERT(Handle);
    Handle->installEventFilter(this);
    // Grabbing the mouse makes moves outside the widget reach the tracker; a hidden widget cannot
    // grab.
    if (Handle->isVisible()) Handle->grabMouse();
}

TValueTracker::~TValueTracker()
{
    // The grab is released if Stop did not release it.
    if (FHandle && QWidget::mouseGrabber() == FHandle) FHandle->releaseMouse();
}

void TValueTracker::Stop()
{
    // Stop runs its work once, though Hide, release and the callback can each call it.
    if (!FTracking) return;
    FTracking = false;
    if (FHandle) {
        FHandle->removeEventFilter(this);
        if (QWidget::mouseGrabber() == FHandle) FHandle->releaseMouse();
    }
    if (OnDone) GuardedCall([this] { OnDone(FValue); });
    // deleteLater lets Stop be called from inside the tracker's own eventFilter.
    deleteLater();
}

void TValueTracker::Move(int X)
{
    if (X == FLastX) return;
    // With the last X at 100, X at 110, an increment of 1 and a value of 50, v is 60, then clamped
    // to the range.
    float v = float(X - FLastX) * FIncrement + FValue;
    v = std::min(v, FMaxValue);
    v = std::max(v, FMinValue);
    // The last X moves even when the value is clamped, so motion past a limit is not saved up:
    // moving back changes the value at once.
    FLastX = X;
    if (v == FValue) return;
    FValue = v;
    bool goOn = true;
    if (FCallback) GuardedCall([&] { FCallback(FTag, goOn, v); });
    // A callback that clears goOn ends the drag.
    if (!goOn) Stop();
}

bool TValueTracker::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched != FHandle || !FTracking) return false;
    switch (Event->type()) {
    case QEvent::MouseMove:
        Move(qRound(static_cast<QMouseEvent*>(Event)->globalPosition().x()));
        // Moves and releases are consumed so the widget does not act on the drag.
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) Stop();
        return true;
    case QEvent::Hide:
    case QEvent::EnabledChange:
        // A widget that can no longer be dragged ends the drag where it stands.
        Stop();
        // Hide and disable events still reach the widget.
        return false;
    default: return false;
    }
}

TValueTracker* TrackValue(QWidget* Handle, TBMDSpinEdit* Edit, int StartX)
{
    ATELIER_ASSERT(Edit);
    QPointer<TBMDSpinEdit> edit(Edit);
    return new TValueTracker(Handle, StartX, 0, float(Edit->Increment()), float(Edit->MaxValue()),
                             float(Edit->MinValue()), float(Edit->Value()), [edit](int, bool& Continue, float Value) {
                                 // An edit deleted during the drag ends it.
                                 if (!edit) {
                                     Continue = false;
                                     return;
                                 }
                                 // Rounds through text to the edit's precision: with precision 0,
                                 // 59.6 becomes 60.
                                 edit->SetValue(QString::number(double(Value), 'f', edit->Precision()).toDouble());
                             });
}

TValueTracker* TrackValue(QWidget* Handle, int StartX, int Tag, float Increment, float MaxValue, float MinValue,
                          float Value, const TValueTrackEvent& Callback)
{
    return new TValueTracker(Handle, StartX, Tag, Increment, MaxValue, MinValue, Value, Callback);
}

// --- Control popup ---

TControlPopupForm::TControlPopupForm(QWidget* AOwner) : QWidget(AOwner, Qt::Popup | Qt::FramelessWindowHint)
{
    // The popup deletes itself once closed.
    setAttribute(Qt::WA_DeleteOnClose);
}

TControlPopupForm::~TControlPopupForm()
{
    ReleaseControl();
}

void TControlPopupForm::ReleaseControl()
{
    QWidget* control = FControl;
    // Cleared first, so a nested call sees no control.
    FControl = nullptr;
    if (!control) return;
    control->removeEventFilter(this);
    if (FOldParent) {
        // The control goes back to its old parent at the place where the popup showed it.
        const QPoint at = FOldParent->mapFromGlobal(mapToGlobal(QPoint(0, 0)));
        control->setParent(FOldParent);
        control->move(at);
    }
    control->hide();
}

void TControlPopupForm::SetControl(QWidget* Value)
{
    QWidget* old = FControl;
    ReleaseControl();
    // Setting the control that is already held only gives it back.
    if (!Value || Value == old) return;
    FOldParent = Value->parentWidget();
    // The screen position is taken before reparenting, so the popup opens where the control was.
    const QPoint screen = Value->mapToGlobal(QPoint(0, 0));
    FControl = Value;
    Value->setParent(this);
    Value->move(0, 0);
    Value->installEventFilter(this);
    move(screen);
}

void TControlPopupForm::Show()
{
    if (FControl) {
        FControl->show();
        // Sized after showing, so the popup fits the control.
        resize(FControl->size());
    }
    show();
    if (FControl) FControl->setFocus(Qt::PopupFocusReason);
}

bool TControlPopupForm::event(QEvent* Event)
{
    // Losing activation closes the popup, as a click elsewhere would.
    if (Event->type() == QEvent::WindowDeactivate && isVisible()) {
        close();
        return true;
    }
    return QWidget::event(Event);
}

void TControlPopupForm::closeEvent(QCloseEvent* Event)
{
    // The control is given back before OnClose runs.
    ReleaseControl();
    if (OnClose) GuardedCall([this] { OnClose(this); });
    Event->accept();
}

bool TControlPopupForm::eventFilter(QObject* Watched, QEvent* Event)
{
    // Watches the control and its direct children, such as the spin edit's line edit.
    if (Watched == FControl || (FControl && Watched->parent() == FControl)) {
        if (Event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(Event)->key();
            // Return, Enter and Escape close the popup.
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape) {
                close();
                return true;
            }
        }
    }
    return QWidget::eventFilter(Watched, Event);
}

TControlPopupForm* ShowControlPopup(TBMDSpinEdit* Control)
{
    ATELIER_ASSERT(Control);
    // Parented to the control's window, so the popup goes with the window.
    auto* popup = new TControlPopupForm(Control->window());
    popup->SetControl(Control);
    // The line edit inside the spin edit gets the keys.
    for (QObject* child : Control->children())
        if (child->isWidgetType()) child->installEventFilter(popup);
    popup->Show();
    return popup;
}

// --- Hue, luminance, saturation on the 0..240 scale ---

namespace {

constexpr int HLSMAX = 240;
constexpr int RGBMAX = 255;
// Hue given to greys, whose saturation is 0.
constexpr int HUE_UNDEFINED = HLSMAX * 2 / 3;

int HueToRGB(int N1, int N2, int Hue)
{
    // Wraps the ±80 offsets of ColorHLSToRGB back into 0..240.
    if (Hue < 0) Hue += HLSMAX;
    if (Hue > HLSMAX) Hue -= HLSMAX;
    // Rises from N1 to N2 over the first sixth, stays at N2 up to half, falls back to N1 by two
    // thirds, and stays at N1 after. Adding HLSMAX/12 (20) rounds the division by 40.
    if (Hue < HLSMAX / 6) return N1 + (((N2 - N1) * Hue + HLSMAX / 12) / (HLSMAX / 6));
    if (Hue < HLSMAX / 2) return N2;
    if (Hue < HLSMAX * 2 / 3) return N1 + (((N2 - N1) * (HLSMAX * 2 / 3 - Hue) + HLSMAX / 12) / (HLSMAX / 6));
    return N1;
}

} // namespace

void ColorRGBToHLS(TColor Color, int& Hue, int& Luminance, int& Saturation)
{
    const int r = GetRValue(Color);
    const int g = GetGValue(Color);
    const int b = GetBValue(Color);
    const int high = std::max({r, g, b});
    const int low = std::min({r, g, b});
    // Rounded: white gives (510 × 240 + 255) / 510 = 240.
    Luminance = ((high + low) * HLSMAX + RGBMAX) / (2 * RGBMAX);
    if (high == low) {
        Saturation = 0;
        Hue = HUE_UNDEFINED;
        return;
    }
    const int sum = high + low;
    const int span = high - low;
    // sum and 510 - sum are both positive here, since high exceeds low.
    if (Luminance <= HLSMAX / 2)
        Saturation = (span * HLSMAX + sum / 2) / sum;
    else
        Saturation = (span * HLSMAX + (2 * RGBMAX - sum) / 2) / (2 * RGBMAX - sum);
    // For red (255, 0, 0): L 120, S 240, dr 0, and dg and db 40 each, so the hue is 0.
    const int dr = ((high - r) * (HLSMAX / 6) + span / 2) / span;
    const int dg = ((high - g) * (HLSMAX / 6) + span / 2) / span;
    const int db = ((high - b) * (HLSMAX / 6) + span / 2) / span;
    if (r == high)
        Hue = db - dg;
    else if (g == high)
        Hue = HLSMAX / 3 + dr - db;
    else
        Hue = 2 * HLSMAX / 3 + dg - dr;
    if (Hue < 0) Hue += HLSMAX;
    // The hue ends in 0..240.
    if (Hue > HLSMAX) Hue -= HLSMAX;
}

TColor ColorHLSToRGB(int Hue, int Luminance, int Saturation)
{
    Hue = std::clamp(Hue, 0, HLSMAX);
    Luminance = std::clamp(Luminance, 0, HLSMAX);
    Saturation = std::clamp(Saturation, 0, HLSMAX);
    if (Saturation == 0) {
        // A grey at luminance 120 gives 127 in each channel.
        const int v = Luminance * RGBMAX / HLSMAX;
        return RGBColor(v, v, v);
    }
    const int m2 = Luminance <= HLSMAX / 2 ? (Luminance * (HLSMAX + Saturation) + HLSMAX / 2) / HLSMAX
                                           : Luminance + Saturation - (Luminance * Saturation + HLSMAX / 2) / HLSMAX;
    // For hue 0, luminance 120 and saturation 240: m2 is 240 and m1 is 0. The red channel reads
    // hue 80 and gives 255; green reads 0 and gives 0; blue reads 160 and gives 0.
    const int m1 = 2 * Luminance - m2;
    auto channel = [&](int hue) {
        return std::clamp((HueToRGB(m1, m2, hue) * RGBMAX + HLSMAX / 2) / HLSMAX, 0, 255);
    };
    return RGBColor(channel(Hue + HLSMAX / 3), channel(Hue), channel(Hue - HLSMAX / 3));
}

// --- Colour edits ---

TFrameBitmapEditorColorEdit::TFrameBitmapEditorColorEdit(QWidget* AOwner) : QFrame(AOwner)
{
    setObjectName(QStringLiteral("FrameBitmapEditorColorEdit"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(4);
    grid->setVerticalSpacing(1);
    // The frame takes exactly the size of its rows.
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

TFrameBitmapEditorColorEdit::TRow TFrameBitmapEditorColorEdit::AddRow(const QString& Caption, const QString& EditName,
                                                                     double MaxValue)
{
    auto* grid = static_cast<QGridLayout*>(layout());
    // rowCount is 1 for an empty grid, so the first row goes at 0.
    const int row = grid->rowCount() - (grid->count() == 0 ? 1 : 0);
    TRow r;
    r.Edit = new TBMDSpinEdit(this);
    r.Edit->setObjectName(EditName);
    r.Edit->SetGaugeHeight(0);
    r.Edit->SetMinValue(0);
    r.Edit->SetIncrement(1);
    r.Edit->SetPrecision(0);
    r.Edit->SetMaxValue(MaxValue);
    r.Edit->resize(61, 21);
    // The edit is shown only through the popup.
    r.Edit->hide();
    r.Name = new QLabel(Caption, this);
    r.Name->setCursor(Qt::SplitHCursor);
    r.Name->setBuddy(r.Edit);
    r.Name->setTextFormat(Qt::PlainText);
    r.Value = new QLabel(this);
    r.Value->setFixedWidth(30);
    r.Value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    r.Value->setCursor(Qt::PointingHandCursor);
    r.Value->setBuddy(r.Edit);
    grid->addWidget(r.Name, row, 0);
    grid->addWidget(r.Value, row, 1);
    // The lambda holds its own copy of the row's pointers.
    const TRow copy = r;
    TLabelMouseHandlers::Of(r.Value, true)->OnClick = [this, copy](QLabel*) { EditValue(copy); };
    return r;
}

void TFrameBitmapEditorColorEdit::EditValue(const TRow& Row)
{
    // The edit is placed over the value label before the popup takes it.
    Row.Edit->AlignValue(Row.Value);
    ShowControlPopup(Row.Edit);
}

void TFrameBitmapEditorColorEdit::Changed()
{
    if (OnChange) OnChange(this);
}

TFrameBitmapEditorColorEditRGB::TFrameBitmapEditorColorEditRGB(QWidget* AOwner) : TFrameBitmapEditorColorEdit(AOwner)
{
    const TRow red = AddRow(tr("Red:"), QStringLiteral("EditColorRed"), 255);
    const TRow green = AddRow(tr("Green:"), QStringLiteral("EditColorGreen"), 255);
    const TRow blue = AddRow(tr("Blue:"), QStringLiteral("EditColorBlue"), 255);
    LabelColorRed = red.Name;
    LabelColorGreen = green.Name;
    LabelColorBlue = blue.Name;
    LabelColorRedValue = red.Value;
    LabelColorGreenValue = green.Value;
    LabelColorBlueValue = blue.Value;
    EditColorRed = red.Edit;
    EditColorGreen = green.Edit;
    EditColorBlue = blue.Edit;
    for (TBMDSpinEdit* edit : {EditColorRed, EditColorGreen, EditColorBlue})
        edit->OnChange = [this](TBMDSpinEdit*) { EditChange(); };
    AttachValueTrackers(this);
    FColor = 1; // so that black is shown
    SetColor(0);
}

void TFrameBitmapEditorColorEditRGB::SetColor(uint32_t Value)
{
    if (Value == FColor) return;
    FColor = Value;
    // The colour is packed as 0xRRGGBB: 0x336699 gives 51, 102 and 153.
    const int r = int((Value >> 16) & 0xFF);
    const int g = int((Value >> 8) & 0xFF);
    const int b = int(Value & 0xFF);
    LabelColorRedValue->setText(QString::number(r));
    LabelColorGreenValue->setText(QString::number(g));
    LabelColorBlueValue->setText(QString::number(b));
    // Stops the edits' change callbacks from coming back through EditChange while they are set
    // here.
    FColorChanging = true;
    EditColorRed->SetValue(r);
    EditColorGreen->SetValue(g);
    EditColorBlue->SetValue(b);
    FColorChanging = false;
    update();
}

void TFrameBitmapEditorColorEditRGB::EditChange()
{
    if (FColorChanging) return;
    // Setting FColor through SetColor also updates the labels before listeners hear of it.
    const uint32_t r = uint32_t(std::trunc(EditColorRed->Value()));
    const uint32_t g = uint32_t(std::trunc(EditColorGreen->Value()));
    const uint32_t b = uint32_t(std::trunc(EditColorBlue->Value()));
    SetColor((r << 16) | (g << 8) | b);
    Changed();
}

TFrameBitmapEditorColorEditHSL::TFrameBitmapEditorColorEditHSL(QWidget* AOwner) : TFrameBitmapEditorColorEdit(AOwner)
{
    const TRow h = AddRow(tr("Hue:"), QStringLiteral("EditColorH"), 239);
    const TRow s = AddRow(tr("Saturation:"), QStringLiteral("EditColorS"), 240);
    const TRow l = AddRow(tr("Luminance:"), QStringLiteral("EditColorL"), 240);
    LabelColorH = h.Name;
    LabelColorS = s.Name;
    LabelColorL = l.Name;
    LabelColorHValue = h.Value;
    LabelColorSValue = s.Value;
    LabelColorLValue = l.Value;
    EditColorH = h.Edit;
    EditColorS = s.Edit;
    EditColorL = l.Edit;
    for (TBMDSpinEdit* edit : {EditColorH, EditColorS, EditColorL})
        edit->OnChange = [this](TBMDSpinEdit*) { EditChange(); };
    AttachValueTrackers(this);
    FColor = 1;
    SetColor(0);
}

void TFrameBitmapEditorColorEditHSL::SetColor(uint32_t Value)
{
    if (Value == FColor) return;
    FColor = Value;
    // The outputs go in the order hue, luminance, saturation.
    ColorRGBToHLS(RGBColor(int((Value >> 16) & 0xFF), int((Value >> 8) & 0xFF), int(Value & 0xFF)), FColorH, FColorL,
                  FColorS);
    ShowValues();
}

void TFrameBitmapEditorColorEditHSL::ShowValues()
{
    LabelColorHValue->setText(QString::number(FColorH));
    LabelColorSValue->setText(QString::number(FColorS));
    LabelColorLValue->setText(QString::number(FColorL));
    // Stops the edits' change callbacks from coming back through EditChange while they are set
    // here.
    FColorChanging = true;
    EditColorH->SetValue(FColorH);
    EditColorS->SetValue(FColorS);
    EditColorL->SetValue(FColorL);
    FColorChanging = false;
    update();
}

void TFrameBitmapEditorColorEditHSL::EditChange()
{
    if (FColorChanging) return;
    FColorH = int(std::trunc(EditColorH->Value()));
    FColorS = int(std::trunc(EditColorS->Value()));
    FColorL = int(std::trunc(EditColorL->Value()));
    const TColor rgb = ColorHLSToRGB(FColorH, FColorL, FColorS);
    // Packed as 0xRRGGBB directly, not through SetColor, so the HSL values are not recomputed from
    // RGB.
    FColor = (uint32_t(GetRValue(rgb)) << 16) | (uint32_t(GetGValue(rgb)) << 8) | uint32_t(GetBValue(rgb));
    // The values stay as entered, not as the colour would give them back.
    ShowValues();
    Changed();
}
