/*
 * Adds a Resample group under the resize fields holding a combo box of filters; item indices are
 * the TBitmapResampler values in order, and each new choice calls the base's Change.
 */
#include "koBitmapEditorPromptResize.h"

#include "platform/Exceptions.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

TFrameResizePrompt::TFrameResizePrompt(QWidget* Owner) : TFrameCustomResizePrompt(Owner)
{
    setMinimumHeight(205);
    FrameLayout()->addSpacing(12);
    auto* group = new QGroupBox(QStringLiteral(" &Resample "), this);
    FrameLayout()->addWidget(group);
    FrameLayout()->addSpacing(8);
    auto* grid = new QGridLayout(group);
    auto* label = new QLabel(QStringLiteral("&Filter:"), group);
    FComboBoxResample = new QComboBox(group);
    FComboBoxResample->addItems({QStringLiteral("Box"), QStringLiteral("Linear"), QStringLiteral("Cosine"),
                                 QStringLiteral("Spline"), QStringLiteral("Mitchell"), QStringLiteral("Cubic"),
                                 QStringLiteral("Hermite"), QStringLiteral("Lanczos"), QStringLiteral("Gaussian"),
                                 QStringLiteral("Blackman"), QStringLiteral("Hann"), QStringLiteral("Hamming"),
                                 QStringLiteral("Sinsh")});
    label->setBuddy(FComboBoxResample);
    grid->addWidget(label, 0, 0);
    grid->addWidget(FComboBoxResample, 0, 1);
    grid->setColumnStretch(1, 1);
    connect(FComboBoxResample, &QComboBox::currentIndexChanged, this,
            [this](int) { GuardedCall([this] { Change(); }); });
}

TBitmapResampler TFrameResizePrompt::Resampler() const
{
    // currentIndex is -1 when nothing is selected; that case is read as index 0, brBox.
    return TBitmapResampler(std::max(0, FComboBoxResample->currentIndex()));
}

void TFrameResizePrompt::SetResampler(TBitmapResampler Value)
{
    // The enum value is used as the item index directly, since the list holds the filters in enum
    // order.
    FComboBoxResample->setCurrentIndex(int(Value));
}
