#pragma once

// A colour prompt row with an alpha bar filling the rest of the row: the colour and its opacity in one.

#include "bitmaptools/prompts/koBitmapEditorPromptColor.h"

class TFrameColorAlpha;

class TFrameColorAlphaPrompt : public TFrameColorPrompt {
    Q_OBJECT

public:
    explicit TFrameColorAlphaPrompt(QWidget* AOwner = nullptr);
    ~TFrameColorAlphaPrompt() override;

    int Alpha() const;
    // Setting the alpha from code fires no OnChange; the user's changes of the bar do.
    void SetAlpha(int Value);
    // The alpha bar previews the new colour.
    void SetColor(TColor Value) override;

    TFrameColorAlpha* FrameColorAlpha;
};
