#pragma once

// One row of a value prompt that asks for a colour: a caption (a label, or a check box when the colour
// is optional) followed by a small swatch that opens the colour dialog when clicked.

#include "platform/Graphics.h"

#include <QWidget>

#include <functional>

class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;

class TFrameColorPrompt : public QWidget {
    Q_OBJECT

public:
    explicit TFrameColorPrompt(QWidget* AOwner = nullptr);
    ~TFrameColorPrompt() override;

    QString Caption() const;
    void SetCaption(const QString& Value);
    TColor Color() const { return FColor; }
    // Nothing when the swatch already shows Value; otherwise the swatch and its hint follow and
    // OnChange fires.
    virtual void SetColor(TColor Value);
    // The width of the caption control in use.
    int LabelWidth() const;
    // Fixes the caption's width (AutoSizeLabel goes off), so stacked rows can line their swatches up.
    void SetLabelWidth(int Value);
    bool AutoSizeLabel() const { return FAutoSizeLabel; }
    void SetAutoSizeLabel(bool Value);
    bool Checkbox() const { return FCheckbox; }
    void SetCheckbox(bool Value);
    bool Checked() const;
    // A different value fires OnChange, as a click does.
    void SetChecked(bool Value);

    std::function<void(TFrameColorPrompt*)> OnChange;
    // The colour dialog, replaceable so that tests answer it: true with the chosen colour in Color.
    std::function<bool(TFrameColorPrompt*, TColor&)> ColorDialogExecute;

    QLabel* LabelCaption;
    QCheckBox* CheckBoxCaption;
    QFrame* PanelColorBorder;
    QWidget* PanelColor;

protected:
    void DoChange();
    QWidget* CaptionControl() const;
    // The swatch's hint of Value: "Color: $RRGGBB" and the three channels, one per line.
    static QString ColorHint(TColor Value);
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void CheckBoxCaptionClick();
    void PanelColorClick();
    void FitCaption(QWidget* Control);

    TColor FColor;
    bool FCheckbox = false;
    bool FAutoSizeLabel = false;
    QHBoxLayout* FLayout;
};
