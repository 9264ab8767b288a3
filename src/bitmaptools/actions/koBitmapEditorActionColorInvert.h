#pragma once

// Invert: flips the chosen channels (red, green, blue and, when asked, alpha) of the selection or the
// whole buffer.

#include "bitmaptools/prompts/koBitmapEditorPromptValue.h"

#include <QCheckBox>
#include <QPointer>

// $FF in the byte of every channel asked for.
TColor32 ChannelMask(bool Alpha, bool Red, bool Green, bool Blue);

class TBitmapEditorActionColorInvert : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionColorInvert, TBitmapEditorPromptingAction)

public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;
    static const TBitmapEditorDescriptor Descriptor;
    // Every run starts with red, green and blue checked and alpha not.
    void SetupPrompt(TBitmap32& Buffer) override;
    bool ShowPrompt(TBitmap32& Buffer) override;
    // The check boxes into the channel choice the pixel work reads: it never touches the widgets, which
    // may be gone (after the prompt) or on another thread (the preview).
    void ReadValues() override;
    void DoApplyTo(TBitmap32& Source, TBitmap32& Dest, bool Preview) override;

    QCheckBox* CheckBoxRed() const { return FCheckBoxRed; }
    QCheckBox* CheckBoxGreen() const { return FCheckBoxGreen; }
    QCheckBox* CheckBoxBlue() const { return FCheckBoxBlue; }
    QCheckBox* CheckBoxAlpha() const { return FCheckBoxAlpha; }

private:
    QPointer<QCheckBox> FCheckBoxRed, FCheckBoxGreen, FCheckBoxBlue, FCheckBoxAlpha;
    bool FRed = true, FGreen = true, FBlue = true, FAlpha = false;
};

void koBitmapEditorActionColorInvert_Initialize();
void koBitmapEditorActionColorInvert_Finalize();
