#pragma once

// The colour-choosing controls of the Cube, HSL and HSV pickers: a comb of hexagonal cells with an
// intensity slider, a hue-saturation field with a luminance bar, a hue-saturation wheel and a value bar.
// Setting a colour from code never fires OnChange; only the user's left button does.

#include "platform/Graphics.h"
#include "shell/koCursorService.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <vector>

// Expands %hex (six hex digits RRGGBB), %r, %g, %b, %h (hue in degrees), %s (saturation), %l
// (luminance) and %v (value), the last three 0 to 255. A carriage return starts a new line.
QString ExpandColorHint(const QString& Format, TColor Color, int Hue, int Saturation, int Luminance, int Value);
// The measures taken from the colour, saturation as in the HSV model.
QString ExpandColorHint(const QString& Format, TColor Color);
// Each channel to the nearest multiple of $33.
TColor WebSafeColor(TColor Color);
// The cursor "TOOL_COLOR_PICKER" of the cursor service, which pickers made by their factories show.
TCursor ToolColorPickerCursor();

class TCustomColorPickerControl : public QWidget {
    Q_OBJECT

public:
    explicit TCustomColorPickerControl(QWidget* AOwner = nullptr);

    // The colour chosen, web-safe when WebSafe is set.
    TColor SelectedColor() const;
    virtual void SetSelectedColor(TColor Value) = 0;
    bool WebSafe() const { return FWebSafe; }
    void SetWebSafe(bool Value);

    std::function<void(TCustomColorPickerControl*)> OnChange;

protected:
    // The colour before web-safe snapping.
    virtual TColor RawColor() const = 0;
    void Change();
    // A colour as the control shows it: web-safe when WebSafe is set.
    TColor Shown(TColor Color) const;
    // The hint for a point, empty for none.
    virtual QString HintAt(const QPoint& Pos) const = 0;
    // A left press at Pos: true when it starts a drag, which then tracks every position.
    virtual bool BeginTrack(const QPoint& Pos) = 0;
    virtual void Track(const QPoint& Pos) = 0;
    // The pointer moves without a drag.
    virtual void Hover(const QPoint&) {}
    bool event(QEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    // Rebuilds what depends on the size.
    void resizeEvent(QResizeEvent* Event) override;
    static QCursor CursorOf(TCursor Cursor, Qt::CursorShape Fallback);
    virtual void Rebuild() {}

    bool FWebSafe = false;

private:
    bool FTracking = false;
};

// Hue (0 to 359 degrees), saturation and value (0 to 255) of the HSV model.
class TCustomHSVColorPicker : public TCustomColorPickerControl {
    Q_OBJECT

public:
    using TCustomColorPickerControl::TCustomColorPickerControl;

    // A grey keeps the hue shown before.
    void SetSelectedColor(TColor Value) override;
    int Hue() const { return FHue; }
    void SetHue(int Value);
    int Saturation() const { return FSaturation; }
    void SetSaturation(int Value);
    int Value() const { return FValue; }
    void SetValue(int Value);
    QString HintFormat() const { return FHintFormat; }
    void SetHintFormat(const QString& Value) { FHintFormat = Value; }

protected:
    TColor RawColor() const override;
    // After Value changed.
    virtual void ValueChanged() {}

    int FHue = 0;
    int FSaturation = 0;
    int FValue = 255;
    QString FHintFormat;
};

// A hexagon of hexagonal cells seen down the grey axis of the colour cube: hue around, saturation
// outward, the brightness of every cell given by the intensity slider below.
class THexaColorPicker : public TCustomColorPickerControl {
    Q_OBJECT

public:
    static constexpr int Rings = 6;

    explicit THexaColorPicker(QWidget* AOwner = nullptr);

    void SetSelectedColor(TColor Value) override;
    int Intensity() const { return FIntensity; }
    void SetIntensity(int Value);
    TCursor PickCursor() const { return FPickCursor; }
    void SetPickCursor(TCursor Value);
    TCursor SliderCursor() const { return FSliderCursor; }
    void SetSliderCursor(TCursor Value) { FSliderCursor = Value; }
    QString HintFormat() const { return FHintFormat; }
    void SetHintFormat(const QString& Value) { FHintFormat = Value; }

    int CellCount() const { return int(FCells.size()); }
    // Cell 0 is the centre; ring k holds 6k cells, the first on the red side, going anticlockwise.
    TColor CellColor(int Index) const;
    QPointF CellCentre(int Index) const;
    // -1 off the comb.
    int CellAt(const QPointF& Pos) const;
    int SelectedCell() const { return FSelected; }
    QRect SliderRect() const;

    QSize sizeHint() const override { return {180, 190}; }

protected:
    TColor RawColor() const override { return FColor; }
    QString HintAt(const QPoint& Pos) const override;
    bool BeginTrack(const QPoint& Pos) override;
    void Track(const QPoint& Pos) override;
    void Hover(const QPoint& Pos) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    struct TCell {
        int Q, R, Ring, Step;
    };
    double CellRadius() const;
    QPointF Centre() const;

    std::vector<TCell> FCells;
    TColor FColor = clWhite;
    int FSelected = 0;
    int FIntensity = 255;
    TCursor FPickCursor = crDefault;
    TCursor FSliderCursor = crHandPoint;
    QString FHintFormat;
    bool FSliding = false;
};

// A field of hue (left to right) and saturation (top full, bottom none) beside a luminance bar.
class THSLColorPicker : public TCustomColorPickerControl {
    Q_OBJECT

public:
    explicit THSLColorPicker(QWidget* AOwner = nullptr);

    void SetSelectedColor(TColor Value) override;
    // 0 to 359 degrees; saturation and luminance 0 to 255.
    int Hue() const { return FHue; }
    int Saturation() const { return FSaturation; }
    int Luminance() const { return FLuminance; }
    TCursor HSPickerCursor() const { return FHSPickerCursor; }
    void SetHSPickerCursor(TCursor Value);
    TCursor LPickerCursor() const { return FLPickerCursor; }
    void SetLPickerCursor(TCursor Value) { FLPickerCursor = Value; }
    QString HSPickerHintFormat() const { return FHSPickerHintFormat; }
    void SetHSPickerHintFormat(const QString& Value) { FHSPickerHintFormat = Value; }
    QString LPickerHintFormat() const { return FLPickerHintFormat; }
    void SetLPickerHintFormat(const QString& Value) { FLPickerHintFormat = Value; }

    QRect HSRect() const;
    QRect LRect() const;

    QSize sizeHint() const override { return {200, 150}; }

protected:
    TColor RawColor() const override;
    QString HintAt(const QPoint& Pos) const override;
    bool BeginTrack(const QPoint& Pos) override;
    void Track(const QPoint& Pos) override;
    void Hover(const QPoint& Pos) override;
    void paintEvent(QPaintEvent* Event) override;
    void Rebuild() override;

private:
    int HueAt(int X) const;
    int SaturationAt(int Y) const;
    int LuminanceAt(int Y) const;

    int FHue = 0;
    int FSaturation = 255;
    int FLuminance = 128;
    TCursor FHSPickerCursor = crDefault;
    TCursor FLPickerCursor = crHandPoint;
    QString FHSPickerHintFormat;
    QString FLPickerHintFormat;
    QImage FField;
    bool FOnBar = false;
};

// A wheel of hue (the angle, red to the right, anticlockwise) and saturation (the distance from the
// centre), shown at the brightness Value.
class THSVColorPicker : public TCustomHSVColorPicker {
    Q_OBJECT

public:
    explicit THSVColorPicker(QWidget* AOwner = nullptr);

    QPointF WheelCentre() const;
    double WheelRadius() const;

    QSize sizeHint() const override { return {160, 160}; }

protected:
    QString HintAt(const QPoint& Pos) const override;
    bool BeginTrack(const QPoint& Pos) override;
    void Track(const QPoint& Pos) override;
    void ValueChanged() override { Rebuild(); }
    void paintEvent(QPaintEvent* Event) override;
    void Rebuild() override;

private:
    // The brightness the wheel is painted at: its value, or full for black, whose wheel would show nothing.
    int ShownValue() const { return FValue > 0 ? FValue : 255; }

    QImage FWheel;
};

// A bar of value (top full, bottom none) for a hue and saturation.
class TVColorPicker : public TCustomHSVColorPicker {
    Q_OBJECT

public:
    explicit TVColorPicker(QWidget* AOwner = nullptr);

    bool NewArrowStyle() const { return FNewArrowStyle; }
    void SetNewArrowStyle(bool Value);

    QRect BarRect() const;

    QSize sizeHint() const override { return {24, 160}; }

protected:
    QString HintAt(const QPoint& Pos) const override;
    bool BeginTrack(const QPoint&) override { return true; }
    void Track(const QPoint& Pos) override;
    void paintEvent(QPaintEvent* Event) override;

private:
    int ValueAt(int Y) const;

    bool FNewArrowStyle = false;
};
