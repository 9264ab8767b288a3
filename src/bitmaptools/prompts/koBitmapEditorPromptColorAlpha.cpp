/*
 * Extends the colour row with an alpha bar appended to the base's row layout with stretch 1, so it
 * takes the remaining width. The SetColor override keeps the bar showing the prompt's colour, and
 * the bar's own changes go through DoChange so the prompt's OnChange fires.
 */
#include "koBitmapEditorPromptColorAlpha.h"

#include "bitmapeditor/koBitmapEditorAlphaPanel.h"

#include <QBoxLayout>

TFrameColorAlphaPrompt::TFrameColorAlphaPrompt(QWidget* AOwner) : TFrameColorPrompt(AOwner)
{
    resize(363, 26);
    setMaximumHeight(30);
    FrameColorAlpha = new TFrameColorAlpha(this);
    FrameColorAlpha->SetBorder(false);
    FrameColorAlpha->setMinimumWidth(200);
    if (auto* row = qobject_cast<QBoxLayout*>(layout())) {
        row->addSpacing(2);
        row->addWidget(FrameColorAlpha, 1);
    }
    // The base set its colour before the bar existed.
    FrameColorAlpha->SetColor(Color());
    FrameColorAlpha->OnChange = [this](TFrameColorAlpha*) { DoChange(); };
}

TFrameColorAlphaPrompt::~TFrameColorAlphaPrompt() = default;

int TFrameColorAlphaPrompt::Alpha() const
{
    return FrameColorAlpha->Value();
}

void TFrameColorAlphaPrompt::SetAlpha(int Value)
{
    FrameColorAlpha->SetValue(Value);
}

void TFrameColorAlphaPrompt::SetColor(TColor Value)
{
    TFrameColorPrompt::SetColor(Value);
    // After the base call Color() equals Value, also when the base returned early for an unchanged
    // colour.
    FrameColorAlpha->SetColor(Color());
}
