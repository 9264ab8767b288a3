#pragma once

// The resize frame with the choice of the resampling filter.

#include "koBitmapEditorCustomPromptResize.h"

#include <QObject>

class QComboBox;

namespace BitmapResamplers {
Q_NAMESPACE

// The filters, in the order the list shows them.
enum TBitmapResampler {
    brBox, brLinear, brCosine, brSpline, brMitchell, brCubic, brHermite, brLanczos, brGaussian, brBlackman, brHann,
    brHamming, brSinsh
};
Q_ENUM_NS(TBitmapResampler)
} // namespace BitmapResamplers

using BitmapResamplers::TBitmapResampler;
using namespace BitmapResamplers;

class TFrameResizePrompt : public TFrameCustomResizePrompt {
    Q_OBJECT

public:
    explicit TFrameResizePrompt(QWidget* Owner = nullptr);

    TBitmapResampler Resampler() const;
    void SetResampler(TBitmapResampler Value);
    QComboBox* ComboBoxResample() const { return FComboBoxResample; }

private:
    QComboBox* FComboBoxResample = nullptr;
};
