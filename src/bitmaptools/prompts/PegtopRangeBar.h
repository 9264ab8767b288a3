#pragma once

// A track bar with two thumbs that pick a range Min..Max: the thumbs stay ordered, the band between
// them is highlighted, and the caption above the track may hold "<min>" and "<max>", replaced by the
// two positions. With Constrained on, moving one thumb carries the other along, so the range keeps its
// width. It looks like the value prompt's track bars and shares their end labels and heights.

#include "bitmaptools/prompts/PegtopTrackBar.h"

#include <QString>

class TPegtopRangeBar : public TPromptTrackBar {
    Q_OBJECT

public:
    explicit TPegtopRangeBar(QWidget* Parent = nullptr);
    ~TPegtopRangeBar() override;

    int PositionMin() const { return FPositionMin; }
    int PositionMax() const { return FPositionMax; }
    // Clamped to Min..Max and kept ordered (the other thumb is pushed along); a change fires OnChange.
    void SetPositionMin(int Value);
    void SetPositionMax(int Value);
    // Both at once, ordered and clamped; OnChange fires once when either moved.
    void SetPositions(int Low, int High);
    int DefaultPositionMin() const { return FDefaultPositionMin; }
    void SetDefaultPositionMin(int Value) { FDefaultPositionMin = Value; }
    int DefaultPositionMax() const { return FDefaultPositionMax; }
    void SetDefaultPositionMax(int Value) { FDefaultPositionMax = Value; }
    bool Constrained() const { return FConstrained; }
    void SetConstrained(bool Value) { FConstrained = Value; }

    // The caption with "<min>" and "<max>" replaced.
    QString CaptionText() const override;

    // Both thumbs back to their default positions.
    void ResetPositions();

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mousePressEvent(QMouseEvent* Event) override;
    void mouseMoveEvent(QMouseEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;

private:
    enum TThumb { thNone, thMin, thMax };
    // Moves one thumb as the user does: the other is pushed, or carried along when constrained.
    void MoveThumb(TThumb Thumb, int Value);
    void Change(int Low, int High);

    int FPositionMin = 0;
    int FPositionMax = 100;
    int FDefaultPositionMin = 0;
    int FDefaultPositionMax = 100;
    bool FConstrained = false;
    TThumb FDragging = thNone;
    // The thumb the keys move: the one last pressed.
    TThumb FFocusThumb = thMin;
};
