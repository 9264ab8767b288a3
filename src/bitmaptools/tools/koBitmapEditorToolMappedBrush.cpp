/*
 * Configures the liquify brush tool. Its options hold size, pressure, pinch, step, transformation
 * and rate. Each call to CreateBrush makes a square TMappedBrush of the Size option and sets the
 * pressure, pinch and transformation on its map and itself. Stroke spacing comes from the Step
 * option, the cursor is always the cross, and registration creates the factory only once.
 */
#include "koBitmapEditorToolMappedBrush.h"

#include "koBitmapEditorToolMappedBrushOptions.h"

#include "shell/koCursorService.h"

#include <algorithm>

namespace {

std::unique_ptr<TBitmapEditorToolFactory> MappedBrushFactory;

} // namespace

void TBitmapEditorToolMappedBrushOptions::ResetDefaults()
{
    // The base defaults come first, then this tool's own values.
    TBitmapEditorToolOptions::ResetDefaults();
    FSize = 100;
    FPressure = 0.25f;
    FPinch = 0;
    FStep = 1;
    FTransformation = btWarp;
    FRate = 0;
}

void TBitmapEditorToolMappedBrushOptions::SetTransformation(int Value)
{
    // A value outside btWarp..btTwirl, such as -1 or any number past btTwirl, is stored as btWarp.
    FTransformation = Value >= btWarp && Value <= btTwirl ? Value : btWarp;
}

const TBitmapEditorDescriptor TBitmapEditorToolMappedBrush::Descriptor{
    .Caption = "Liquify brush", .Glyph = "TOOL_LIQUIFY22", .GlyphIdent = "brush.transform"};

void TBitmapEditorToolMappedBrush::CreateOptions(QString& Name, std::shared_ptr<ISettings>& Options)
{
    Options = std::make_shared<TBitmapEditorToolMappedBrushOptions>();
    Name = QStringLiteral("Brush.Transform");
}

std::unique_ptr<IBitmapEditorToolOptionsPanel> TBitmapEditorToolMappedBrush::CreateOptionsPanel()
{
    return std::make_unique<TFrameBitmapEditorToolMappedBrushOptions>(this);
}

std::unique_ptr<TCustomBrush> TBitmapEditorToolMappedBrush::CreateBrush(TColor32)
{
    ISettingValues* values = OptionValues();
    const int size = values->GetValue(QStringLiteral("Size")).toInt();
    // The colour argument is not used; the width and the height both come from Size.
    auto brush = std::make_unique<TMappedBrush>(size, size);
    brush->BrushMap().SetPressure(values->GetValue(QStringLiteral("Pressure")).toFloat());
    brush->BrushMap().SetPinch(values->GetValue(QStringLiteral("Pinch")).toFloat());
    // The stored int is cast directly to TBrushTransformation; values set through
    // SetTransformation are within btWarp..btTwirl.
    brush->SetTransformation(TBrushTransformation(values->GetValue(QStringLiteral("Transformation")).toInt()));
    return brush;
}

int TBitmapEditorToolMappedBrush::GetStep()
{
    // Step is read at every call, so panel edits apply the next time it is asked for.
    return OptionValues()->GetValue(QStringLiteral("Step")).toInt();
}

TCursor TBitmapEditorToolMappedBrush::NamedCursor()
{
    return crCross;
}

void koBitmapEditorToolMappedBrush_Initialize()
{
    if (MappedBrushFactory) return;
    MappedBrushFactory = std::make_unique<TBitmapEditorToolFactory>(
        TBitmapEditorToolMappedBrush::ClassInfo(), QStringLiteral("brush.transform"), QStringLiteral("pen"), 0);
}

void koBitmapEditorToolMappedBrush_Finalize()
{
    MappedBrushFactory.reset();
}
