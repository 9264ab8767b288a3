#pragma once

// The opacity picker under the colour panel: one alpha value for a colour, shown as a label with a
// swatch, a track bar that previews the colour at every alpha, or a strip of five step cells.

#include "platform/Graphics.h"
#include "platform/Sets.h"

#include <QFrame>
#include <QImage>
#include <QWidget>

#include <functional>

class QLabel;

// --- The track bar of the prompts and the alpha panel ---

enum TPegtopLabelOption { ploVisible, ploHint };
using TPegtopLabelOptions = TSet<TPegtopLabelOption>;

// A horizontal track bar: a position between Min and Max moved by the mouse or the arrow keys, a value
// label above the track (or its text as the hint), the position marked by a line under a thumb.
class TPegtopTrackBar : public QWidget {
    Q_OBJECT

public:
    explicit TPegtopTrackBar(QWidget* Parent = nullptr);

    int Min() const { return FMin; }
    void SetMin(int Value);
    int Max() const { return FMax; }
    void SetMax(int Value);
    int Position() const { return FPosition; }
    // Clamped to Min..Max; a change fires OnChange.
    void SetPosition(int Value);
    int SmallChange() const { return FSmallChange; }
    void SetSmallChange(int Value);
    int DefaultPosition() const { return FDefaultPosition; }
    void SetDefaultPosition(int Value) { FDefaultPosition = Value; }
    TPegtopLabelOptions LabelOptions() const { return FLabelOptions; }
    void SetLabelOptions(TPegtopLabelOptions Value);
    const QString& LabelCaption() const { return FLabelCaption; }
    void SetLabelCaption(const QString& Value);

    // The thumb's size along and across the track.
    static constexpr int ThumbLength = 20;
    static constexpr int ThumbWidth = 15;
    // The area below the label, where the track is drawn.
    QRect TrackRect() const;
    // The position a pointer at X stands for.
    int PositionAt(int X) const;
    // The horizontal centre of the thumb at Position.
    int PositionX(int Position) const;

    std::function<void(TPegtopTrackBar*)> OnChange;
    std::function<void(TPegtopTrackBar*)> OnMouseLeave;

protected:
    // The track under the position mark; the base draws a groove.
    virtual void PaintTrack(QPainter& Painter, const QRect& Track);
    // The colour of the thumb's face.
    virtual QColor ThumbFace() const;
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    int FMin = 0;
    int FMax = 100;
    int FPosition = 0;
    int FSmallChange = 1;
    int FDefaultPosition = 0;
    TPegtopLabelOptions FLabelOptions{ploVisible};
    QString FLabelCaption;
};

// The track bar of the alpha panel: its track shows the colour fading in over a checker pattern, from
// transparent at the left to opaque at the right, in SmallChange-sized steps.
class TAlphaTrackBar : public TPegtopTrackBar {
    Q_OBJECT

public:
    explicit TAlphaTrackBar(QWidget* Parent = nullptr);

    const QImage& BackgroundPattern() const { return FBackgroundPattern; }
    void SetBackgroundPattern(const QImage& Value);
    TColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TColor Value);
    // The cached track picture, rebuilt first when stale.
    const QImage& Background();

protected:
    void PaintTrack(QPainter& Painter, const QRect& Track) override;
    QColor ThumbFace() const override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    void BuildBackground();

    QImage FBackground;
    bool FBackgroundValid = false;
    QImage FBackgroundPattern;
    TColor FBackgroundColor = clBlack;
};

// --- The panel ---

enum TAlphaMode { amLabel, amTrackbar, amSteps };
using TAlphaModes = TSet<TAlphaMode>;

// A picture with the mouse events its host wants.
class TAlphaImage : public QWidget {
    Q_OBJECT

public:
    explicit TAlphaImage(QWidget* Parent = nullptr);
    const QImage& Picture() const { return FPicture; }
    void SetPicture(const QImage& Value);
    bool MouseInside() const { return FMouseInside; }

    std::function<void(QMouseEvent*)> OnMouseDown;
    std::function<void(QMouseEvent*)> OnMouseMove;
    std::function<void(QMouseEvent*)> OnClick;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;
    std::function<void()> OnResize;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    void resizeEvent(QResizeEvent* Event) override;

private:
    QImage FPicture;
    bool FMouseInside = false;
    bool FPressed = false;
};

class TFrameColorAlpha : public QFrame {
    Q_OBJECT

public:
    explicit TFrameColorAlpha(QWidget* AOwner = nullptr);
    ~TFrameColorAlpha() override;

    int Value() const { return FValue; }
    // Never fires OnChange.
    void SetValue(int Value);
    TColor Color() const { return FColor; }
    // Never fires OnChange.
    void SetColor(TColor Value);
    TAlphaMode AlphaMode() const { return FAlphaMode; }
    // Ignored for the current form and for forms not enabled.
    void SetAlphaMode(TAlphaMode Value);
    TAlphaModes EnabledAlphaModes() const { return FEnabledAlphaModes; }
    void SetEnabledAlphaModes(TAlphaModes Value) { FEnabledAlphaModes = Value; }
    bool Border() const;
    void SetBorder(bool Value);

    // The label text of an alpha: 255 counts as a full 256.
    static QString AlphaText(int Value);

    // When the user changed the value.
    std::function<void(TFrameColorAlpha*)> OnChange;

    QFrame* PanelOuter;
    TAlphaTrackBar* TrackBarAlpha;
    QWidget* PanelSteps;
    TAlphaImage* ImageAlpha;
    QWidget* PanelLabelAlpha;
    QFrame* PanelSwatch;
    TAlphaImage* ImageLabelAlpha;
    QLabel* LabelAlpha;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;

private:
    void DrawImages();
    void TrackBarChange();
    void PickStep(int X);
    void Change();

    int FValue = -1;
    TColor FColor = clBlack;
    TAlphaMode FAlphaMode = amLabel;
    TAlphaModes FEnabledAlphaModes{amLabel, amTrackbar, amSteps};
    QImage FTransparentPattern;
    bool FNeedAlphaImage = true;
    bool FChanging = false;
    bool FMouseInside = false;
};

// The checker pattern the alpha previews are drawn over (the bitmap "EDITOR_BITMAP_CHECKERS").
QImage AlphaCheckerPattern();
