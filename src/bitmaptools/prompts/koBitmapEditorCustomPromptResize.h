#pragma once

// The frame that asks for a new image size: width, height and whether they keep the proportions of the
// original size.

#include <QWidget>

#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
class QVBoxLayout;
class TBMDSpinEdit;

class TFrameCustomResizePrompt : public QWidget {
    Q_OBJECT

public:
    explicit TFrameCustomResizePrompt(QWidget* Owner = nullptr);

    int OriginalImageWidth() const { return FOriginalImageWidth; }
    void SetOriginalImageWidth(int Value) { FOriginalImageWidth = Value; }
    int OriginalImageHeight() const { return FOriginalImageHeight; }
    void SetOriginalImageHeight(int Value) { FOriginalImageHeight = Value; }
    int ImageWidth() const;
    void SetImageWidth(int Value);
    int ImageHeight() const;
    void SetImageHeight(int Value);
    bool LockAspect() const;
    void SetLockAspect(bool Value);

    std::function<void(TFrameCustomResizePrompt*)> OnChange;

    TBMDSpinEdit* EditWidth() const { return FEditWidth; }
    TBMDSpinEdit* EditHeight() const { return FEditHeight; }
    QCheckBox* CheckBoxLink() const { return FCheckBoxLink; }
    QWidget* PanelLink() const { return FPanelLink; }

    void Change();
    void EditWidthChange();
    void EditHeightChange();
    void CheckBoxLinkClick();
    void ValueChanged() { Change(); }

protected:
    // Where descendants add their own group boxes, under the size group.
    QVBoxLayout* FrameLayout() const { return FLayout; }

private:
    // The reference size, at least 1 x 1 so that an empty image gives no division by zero.
    int ReferenceWidth() const { return FOriginalImageWidth < 1 ? 1 : FOriginalImageWidth; }
    int ReferenceHeight() const { return FOriginalImageHeight < 1 ? 1 : FOriginalImageHeight; }
    bool MayFollow(TBMDSpinEdit* Edit) const;
    void HeightFromWidth();

    QVBoxLayout* FLayout = nullptr;
    QGroupBox* FGroupSize = nullptr;
    TBMDSpinEdit* FEditWidth = nullptr;
    TBMDSpinEdit* FEditHeight = nullptr;
    QCheckBox* FCheckBoxLink = nullptr;
    QWidget* FPanelLink = nullptr;
    int FOriginalImageWidth = 0;
    int FOriginalImageHeight = 0;
    bool FChanging = false;
};
