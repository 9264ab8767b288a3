#pragma once

// The track bar of the value prompt's rows: the editor's track bar with labels at both ends, a
// default-position marker, a caption above the track and a hint while the thumb is dragged. Caption and
// hint may hold "<pos>", replaced by the shown value: the position itself, or the position times a label
// parameter.

#include "bitmapeditor/koBitmapEditorAlphaPanel.h" // TPegtopTrackBar

#include <QString>

enum TPegtopLabelMode {
    plmPos, // the position
    plmMul, // the position times LabelParam
};

class TPromptTrackBar : public TPegtopTrackBar {
    Q_OBJECT

public:
    explicit TPromptTrackBar(QWidget* Parent = nullptr);
    ~TPromptTrackBar() override;

    TPegtopLabelMode LabelMode() const { return FLabelMode; }
    void SetLabelMode(TPegtopLabelMode Value);
    double LabelParam() const { return FLabelParam; }
    void SetLabelParam(double Value);
    // The position as shown: "12" in position mode, "1.2" for a parameter of 0.1 in multiply mode.
    QString PositionText() const;

    QString LabelMin() const { return FLabelMin; }
    void SetLabelMin(const QString& Value);
    QString LabelMax() const { return FLabelMax; }
    void SetLabelMax(const QString& Value);
    // The caption (LabelCaption) with "<pos>" replaced; the shared painting asks this, so a bar with
    // other placeholders overrides it.
    virtual QString CaptionText() const;
    bool CaptionVisible() const { return LabelOptions().Contains(ploVisible); }
    // Shows the caption above the track (44 px high) or not (28 px).
    void SetCaptionVisible(bool Value);
    // Shown in a hint window, "<pos>" replaced, while the thumb is dragged; empty for none.
    QString DragHint() const { return FDragHint; }
    void SetDragHint(const QString& Value);
    bool Dragging() const { return FDragging; }

    // Back to the default position (marked under the track), firing OnChange when it moves.
    void ResetPosition();

    QSize sizeHint() const override;

protected:
    // The caption above and the track; returns the track's rectangle.
    QRect PaintCaptionAndTrack(QPainter& Painter);
    void PaintThumb(QPainter& Painter, const QRect& Track, int X, bool Focused);
    // The texts at the two ends under the track.
    void PaintEndLabels(QPainter& Painter);
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;

private:
    QString Substitute(const QString& Text) const;
    void ShowDragHint();

    TPegtopLabelMode FLabelMode = plmPos;
    double FLabelParam = 1;
    QString FLabelMin;
    QString FLabelMax;
    QString FDragHint;
    bool FDragging = false;
};
