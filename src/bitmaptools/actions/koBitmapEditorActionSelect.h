#pragma once

// The Selection menu: actions that make, remove, invert, grow, shrink or soften the selection mask,
// clear the selected pixels, crop the image to the selection, and select the opaque part of the layer.

#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmaptools/prompts/koBitmapEditorPromptValue.h"

// The menu node; the host shows its items and never runs it.
class TBitmapEditorActionSelectGroup : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionSelectGroup, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    static const TBitmapEditorDescriptor Descriptor;
    void Execute(TBitmap32&) override {}
};

// The immediate actions share one frame: one editor update named after the action around DoExecute.
class TCustomBitmapEditorActionSelect : public TCustomBitmapEditorAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TCustomBitmapEditorActionSelect, TCustomBitmapEditorAction)

public:
    using TCustomBitmapEditorAction::TCustomBitmapEditorAction;
    void Execute(TBitmap32& Buffer) override;

protected:
    virtual void DoExecute(TBitmap32& Buffer) = 0;
    // For the actions that need something to be selected.
    bool HasSelection();
};

class TBitmapEditorActionSelectAll : public TCustomBitmapEditorActionSelect {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionSelectAll, TCustomBitmapEditorActionSelect)

public:
    using TCustomBitmapEditorActionSelect::TCustomBitmapEditorActionSelect;
    static const TBitmapEditorDescriptor Descriptor;
    bool GetEnabled() override;

protected:
    void DoExecute(TBitmap32& Buffer) override;
};

class TBitmapEditorActionSelectClear : public TCustomBitmapEditorActionSelect {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionSelectClear, TCustomBitmapEditorActionSelect)

public:
    using TCustomBitmapEditorActionSelect::TCustomBitmapEditorActionSelect;
    static const TBitmapEditorDescriptor Descriptor;
    bool GetEnabled() override;

protected:
    void DoExecute(TBitmap32& Buffer) override;
};

class TBitmapEditorActionSelectRemove : public TCustomBitmapEditorActionSelect {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionSelectRemove, TCustomBitmapEditorActionSelect)

public:
    using TCustomBitmapEditorActionSelect::TCustomBitmapEditorActionSelect;
    static const TBitmapEditorDescriptor Descriptor;
    bool GetEnabled() override;

protected:
    void DoExecute(TBitmap32& Buffer) override;
};

class TBitmapEditorActionSelectCrop : public TCustomBitmapEditorActionSelect {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionSelectCrop, TCustomBitmapEditorActionSelect)

public:
    using TCustomBitmapEditorActionSelect::TCustomBitmapEditorActionSelect;
    static const TBitmapEditorDescriptor Descriptor;
    bool GetEnabled() override;

protected:
    void DoExecute(TBitmap32& Buffer) override;
};

// Selects the bounding rectangle of the pixels whose alpha is not 0; changes no pixel.
class TBitmapEditorActionSelectTrim : public TCustomBitmapEditorActionSelect {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionSelectTrim, TCustomBitmapEditorActionSelect)

public:
    using TCustomBitmapEditorActionSelect::TCustomBitmapEditorActionSelect;
    static const TBitmapEditorDescriptor Descriptor;
    bool GetEnabled() override;

protected:
    void DoExecute(TBitmap32& Buffer) override;
};

class TBitmapEditorActionSelectInvert : public TCustomBitmapEditorActionSelect {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionSelectInvert, TCustomBitmapEditorActionSelect)

public:
    using TCustomBitmapEditorActionSelect::TCustomBitmapEditorActionSelect;
    static const TBitmapEditorDescriptor Descriptor;
    TGlyphHandle GetGlyph(TGlyphSize Size, TGlyphState State) override;
    bool GetEnabled() override;

protected:
    void DoExecute(TBitmap32& Buffer) override;
};

// Softens the edge of the selection by a Gaussian blur of the mask.
class TBitmapEditorActionSelectFeather : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionSelectFeather, TBitmapEditorPromptingAction)
    Q_PROPERTY(float Radius MEMBER FRadius)

public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;
    static const TBitmapEditorDescriptor Descriptor;
    bool GetEnabled() override;
    // The mask changes, never the pixels: nothing is lifted.
    bool GetAutoFloat() override { return false; }
    void SetupPrompt(TBitmap32& Buffer) override;
    void ReadValues() override;
    float Radius() const { return FRadius; }
    void SetRadius(float Value) { FRadius = Value; }

protected:
    void DoApply(TBitmap32& Buffer, bool Preview) override;

private:
    float FRadius = 0;
};

// Grow: each mask byte becomes the largest of the square of the rounded radius around it.
class TBitmapEditorActionSelectDilate : public TBitmapEditorPromptingAction {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionSelectDilate, TBitmapEditorPromptingAction)
    Q_PROPERTY(float Radius MEMBER FRadius)

public:
    using TBitmapEditorPromptingAction::TBitmapEditorPromptingAction;
    static const TBitmapEditorDescriptor Descriptor;
    TGlyphHandle GetGlyph(TGlyphSize Size, TGlyphState State) override;
    bool GetEnabled() override;
    bool GetAutoFloat() override { return false; }
    void SetupPrompt(TBitmap32& Buffer) override;
    void ReadValues() override;
    float Radius() const { return FRadius; }
    void SetRadius(float Value) { FRadius = Value; }

protected:
    void DoApply(TBitmap32& Buffer, bool Preview) override;
    virtual void Morph(IBitmapEditorMask* Mask, int ARadius);

private:
    float FRadius = 0;
};

// Shrink: the smallest of the square; the image's border does not count as unselected.
class TBitmapEditorActionSelectErode : public TBitmapEditorActionSelectDilate {
    Q_OBJECT
    BITMAP_EDITOR_ACTION_CLASS(TBitmapEditorActionSelectErode, TBitmapEditorActionSelectDilate)

public:
    using TBitmapEditorActionSelectDilate::TBitmapEditorActionSelectDilate;
    static const TBitmapEditorDescriptor Descriptor;

protected:
    void Morph(IBitmapEditorMask* Mask, int ARadius) override;
};

// Registers the group "select" and its nine actions.
void koBitmapEditorActionSelect_Initialize();
void koBitmapEditorActionSelect_Finalize();
