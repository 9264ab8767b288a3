#pragma once

// The options panel of the brush tools' base: size, anti-aliasing and a live preview of the dab.

#include "bitmapeditor/koBitmapEditorTool.h"
#include "platform/Bitmap32.h"

#include <vector>

class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class TBMDSpinEdit;

class TFrameBitmapEditorToolCustomBrushOptions : public TFrameBitmapEditorToolOptions {
    Q_OBJECT

public:
    // Shows the tool's current options at once.
    explicit TFrameBitmapEditorToolCustomBrushOptions(TCustomBitmapEditorTool* ATool);

    // Reads and writes the options by name, so any brush's options will do.
    void LoadOptions(ISettings* Options) override;
    void SaveOptions(ISettings* Options) override;

    // The picture last drawn for the preview.
    const TBitmap32& Preview() const { return FPreview; }

    QLabel* LabelWidth = nullptr;
    TBMDSpinEdit* EditWidth = nullptr;
    QCheckBox* CheckBoxAntiAlias = nullptr;
    QFrame* PanelPreview = nullptr;
    QLabel* ImagePreview = nullptr;

protected:
    // Descendants build their own controls into Grid and load the options when they are done.
    TFrameBitmapEditorToolCustomBrushOptions(TCustomBitmapEditorTool* ATool, bool Load);
    // A labelled spin edit in the next row of the grid, its changes reported.
    TBMDSpinEdit* AddEdit(const char* Name, const QString& Caption, double Min, double Max, double Increment,
                          int Decimals, QLabel** Label);
    // The same, loaded from and saved to the numeric option Option, shown times Scale; integer options
    // are saved truncated.
    TBMDSpinEdit* AddOptionEdit(const char* Name, const QString& Caption, const char* Option, double Min, double Max,
                                double Scale, QLabel** Label);
    // Options of a descendant that no bound spin edit shows, read and written inside the base's batches.
    virtual void LoadValues(ISettingValues* Values) {}
    virtual void SaveValues(ISettingValues* Values) {}
    // Tells the subscribers, then draws the preview again.
    void Changed() override;
    void UpdatePreview();

    QGridLayout* Grid = nullptr;

private:
    struct TBoundEdit {
        TBMDSpinEdit* Edit;
        QString Option;
        double Scale;
    };

    std::vector<TBoundEdit> FBoundEdits;
    TBitmap32 FPreview;
};
