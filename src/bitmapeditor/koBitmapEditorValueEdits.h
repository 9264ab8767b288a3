#pragma once

// What the bitmap editor's panels and prompts share for editing numbers and colours: the spin edit,
// labels that change their spin edit's value when dragged (value trackers), a borderless popup that
// lends a control a window of its own for a while, and the RGB and HSL edits of the primary colour.

#include "platform/Graphics.h"

#include <QDoubleSpinBox>
#include <QFrame>
#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QMouseEvent;

// The spin edit of the panels: a value between MinValue and MaxValue, changed by Increment, shown with
// Precision decimals. Its change event fires for every change of the value, also one made from code.
class TBMDSpinEdit : public QDoubleSpinBox {
    Q_OBJECT

public:
    explicit TBMDSpinEdit(QWidget* Parent = nullptr);

    double Value() const { return value(); }
    void SetValue(double Value) { setValue(Value); }
    double MinValue() const { return minimum(); }
    void SetMinValue(double Value) { setMinimum(Value); }
    double MaxValue() const { return maximum(); }
    void SetMaxValue(double Value) { setMaximum(Value); }
    double Increment() const { return singleStep(); }
    void SetIncrement(double Value) { setSingleStep(Value); }
    int Precision() const { return decimals(); }
    void SetPrecision(int Value) { setDecimals(Value); }
    // Height of the gauge drawn under the number; 0 draws none.
    int GaugeHeight() const { return FGaugeHeight; }
    void SetGaugeHeight(int Value);
    // Takes the bounds of Control, which must share the edit's parent.
    void AlignValue(QWidget* Control);

    std::function<void(TBMDSpinEdit*)> OnChange;

protected:
    void paintEvent(QPaintEvent* Event) override;

private:
    int FGaugeHeight = 0;
};

// The mouse handlers a label can be given. A label that has one of them keeps it: value trackers go
// only to labels without.
class TLabelMouseHandlers : public QObject {
    Q_OBJECT

public:
    explicit TLabelMouseHandlers(QLabel* Label);
    // The handlers of Label; null when it has none and Create is false.
    static TLabelMouseHandlers* Of(QLabel* Label, bool Create);
    bool Assigned() const { return bool(OnMouseDown) || bool(OnClick) || bool(OnDblClick); }

    std::function<void(QLabel*, QMouseEvent*)> OnMouseDown;
    std::function<void(QLabel*)> OnClick;
    std::function<void(QLabel*)> OnDblClick;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    bool FPressed = false;
};

// Every label below Root (at any depth) that is bound to a spin edit and has no mouse handler gets the
// cursor "VALUE_TRACKER_HOR" and OnMouseDown as its press handler.
void AttachValueTrackers(QObject* Root, const std::function<void(QLabel*, QMouseEvent*)>& OnMouseDown);
// The handler most hosts give: a left press drags the label's spin edit (TrackValue).
void AttachValueTrackers(QObject* Root);

// Tag, whether to go on, and the new value.
using TValueTrackEvent = std::function<void(int Tag, bool& Continue, float Value)>;

// One drag of a value. It keeps the mouse of the pressed widget and follows its events, without a loop
// of its own: every horizontal pixel adds Increment, clamped to the limits, until the left button is
// released, the callback says stop, or the widget loses the mouse. It deletes itself when done.
class TValueTracker : public QObject {
    Q_OBJECT

public:
    TValueTracker(QWidget* Handle, int StartX, int Tag, float Increment, float MaxValue, float MinValue, float Value,
                  TValueTrackEvent Callback);
    ~TValueTracker() override;

    float Value() const { return FValue; }
    bool Tracking() const { return FTracking; }
    // Ends the drag; the value stays.
    void Stop();
    // The value when the drag ends.
    std::function<void(float)> OnDone;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Move(int X);

    QPointer<QWidget> FHandle;
    int FTag;
    float FIncrement;
    float FMaxValue;
    float FMinValue;
    float FValue;
    int FLastX;
    bool FTracking = true;
    TValueTrackEvent FCallback;
};

// Starts dragging Edit's value on Handle from the screen X StartX: the edit's Increment per pixel, its
// limits, and its Precision for the text. The tracker ends by itself.
TValueTracker* TrackValue(QWidget* Handle, TBMDSpinEdit* Edit, int StartX);
// The same drag without an edit: every new value goes to Callback.
TValueTracker* TrackValue(QWidget* Handle, int StartX, int Tag, float Increment, float MaxValue, float MinValue,
                          float Value, const TValueTrackEvent& Callback);

// A window without border that holds a control for a while and gives it back when it closes: when it
// loses activation, or on Enter or Esc in the control. It deletes itself when closed.
class TControlPopupForm : public QWidget {
    Q_OBJECT

public:
    explicit TControlPopupForm(QWidget* AOwner = nullptr);
    ~TControlPopupForm() override;

    QWidget* Control() const { return FControl; }
    // Gives back the control it holds, then takes Value (null: none) where it stands on the screen.
    void SetControl(QWidget* Value);
    // Shows the control too and takes its size.
    void Show();

    std::function<void(TControlPopupForm*)> OnClose;

protected:
    bool event(QEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void ReleaseControl();

    QPointer<QWidget> FControl;
    QPointer<QWidget> FOldParent;
};

// Lends Control a popup of its own, where it stands, and shows it.
TControlPopupForm* ShowControlPopup(TBMDSpinEdit* Control);

// The 0..240 hue, luminance and saturation scale of the platform's colour dialog (greys: hue 160).
void ColorRGBToHLS(TColor Color, int& Hue, int& Luminance, int& Saturation);
TColor ColorHLSToRGB(int Hue, int Luminance, int Saturation);

// The edit of a colour's channels; Color is 0x00RRGGBB (TColor32 order) and setting it from code
// never fires OnChange.
class TFrameBitmapEditorColorEdit : public QFrame {
    Q_OBJECT

public:
    explicit TFrameBitmapEditorColorEdit(QWidget* AOwner = nullptr);

    uint32_t Color() const { return FColor; }
    virtual void SetColor(uint32_t Value) { FColor = Value; }

    // After the user changed a value.
    std::function<void(TFrameBitmapEditorColorEdit*)> OnChange;

protected:
    // A row of a name label, a value label and its hidden edit, all bound together.
    struct TRow {
        QLabel* Name;
        QLabel* Value;
        TBMDSpinEdit* Edit;
    };
    TRow AddRow(const QString& Caption, const QString& EditName, double MaxValue);
    // Shows Row's edit in a popup over its value label.
    void EditValue(const TRow& Row);
    void Changed();

    uint32_t FColor = 0;
};

class TFrameBitmapEditorColorEditRGB : public TFrameBitmapEditorColorEdit {
    Q_OBJECT

public:
    explicit TFrameBitmapEditorColorEditRGB(QWidget* AOwner = nullptr);
    void SetColor(uint32_t Value) override;

    QLabel* LabelColorRed;
    QLabel* LabelColorGreen;
    QLabel* LabelColorBlue;
    QLabel* LabelColorRedValue;
    QLabel* LabelColorGreenValue;
    QLabel* LabelColorBlueValue;
    TBMDSpinEdit* EditColorRed;
    TBMDSpinEdit* EditColorGreen;
    TBMDSpinEdit* EditColorBlue;

private:
    void EditChange();
    bool FColorChanging = false;
};

class TFrameBitmapEditorColorEditHSL : public TFrameBitmapEditorColorEdit {
    Q_OBJECT

public:
    explicit TFrameBitmapEditorColorEditHSL(QWidget* AOwner = nullptr);
    void SetColor(uint32_t Value) override;

    int ColorH() const { return FColorH; }
    int ColorS() const { return FColorS; }
    int ColorL() const { return FColorL; }

    QLabel* LabelColorH;
    QLabel* LabelColorS;
    QLabel* LabelColorL;
    QLabel* LabelColorHValue;
    QLabel* LabelColorSValue;
    QLabel* LabelColorLValue;
    TBMDSpinEdit* EditColorH;
    TBMDSpinEdit* EditColorS;
    TBMDSpinEdit* EditColorL;

private:
    void EditChange();
    void ShowValues();
    bool FColorChanging = false;
    int FColorH = 0;
    int FColorS = 0;
    int FColorL = 0;
};
