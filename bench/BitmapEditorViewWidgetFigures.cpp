// The bitmap editor's view on a large image: repainting a 1600 x 1000 view of a 2048 x 2048 image of 8
// layers at 100%, 800% and fit (with the composed layers still good, and after a change), and one mouse
// move of a pencil stroke (the move, the operation step and the repaint it causes). Each figure is the
// median of 100 runs.
// Usage: BitmapEditorViewWidgetFigures
#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorBlend.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

constexpr int Runs = 100;
constexpr int Side = 2048;
constexpr int Layers = 8;

double MedianMs(const std::function<void(int)>& Run)
{
    std::vector<double> times;
    for (int i = 0; i < Runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        Run(i);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[Runs / 2];
}

void FillNoise(TBitmap32& Bitmap, uint32_t Seed, uint32_t AlphaMask)
{
    std::mt19937 random(Seed);
    for (int y = 0; y < Bitmap.Height(); ++y) {
        TColor32* row = Bitmap.ScanLine(y);
        for (int x = 0; x < Bitmap.Width(); ++x) row[x] = random() | AlphaMask;
    }
}

// Sets the pixels it is dragged over in the primary colour.
class TPencil : public IBitmapEditorTool {
public:
    explicit TPencil(IBitmapEditor* Editor) : FEditor(Editor) {}
    bool GetAvailable() override { return true; }
    bool GetEnabled() override { return true; }
    QString GetCaption() override { return QStringLiteral("Pencil"); }
    QString GetHint() override { return {}; }
    TShortCut GetShortCut() override { return {}; }
    TGlyphHandle GetGlyph(TGlyphSize, TGlyphState) override { return -1; }
    void Shutdown() override {}
    void Reserved() override {}
    void Activate(bool&) override {}
    void Deactivate() override {}
    void BeginOperation(bool&) override {}
    void EndOperation() override { FBuffer = nullptr; }
    void BeginAction(TBitmap32* Buffer, TShiftState, const QPoint& Pos, TToolActionResult&) override
    {
        FBuffer = Buffer;
        Plot(Pos);
    }
    void ContinueAction(TShiftState, const QPoint& Pos, TToolActionResult&) override { Plot(Pos); }
    void EndAction(TShiftState, const QPoint& Pos, TToolActionResult&) override { Plot(Pos); }
    void MouseDown(TMouseButton, TShiftState, const QPoint&) override {}
    void MouseMove(TShiftState, const QPoint&) override {}
    void MouseUp(TMouseButton, TShiftState, const QPoint&) override {}
    void KeyDown(uint16_t&, TShiftState) override {}
    void KeyUp(uint16_t&, TShiftState) override {}
    bool GetCursor(TCursor&) override { return false; }
    std::unique_ptr<IBitmapEditorToolOptionsPanel> CreateOptionsPanel() override { return nullptr; }
    bool GetSnapToGrid() override { return false; }
    bool GetAutoFloat() override { return false; }

private:
    void Plot(const QPoint& Pos)
    {
        if (!FBuffer || Pos.x() < 0 || Pos.y() < 0 || Pos.x() >= FBuffer->Width() || Pos.y() >= FBuffer->Height()) return;
        FBuffer->SetPixel(Pos.x(), Pos.y(), FEditor->GetColorPrimary());
        // As the pencil does: the pixel it changed, so only that is composed and drawn again.
        FBuffer->Changed(QRect(Pos, QSize(1, 1)));
        FEditor->Changed(QStringLiteral("Pencil"));
    }
    IBitmapEditor* FEditor;
    TBitmap32* FBuffer = nullptr;
};

void SendMouse(QWidget* Target, QEvent::Type Type, const QPoint& Pos, Qt::MouseButton Button, Qt::MouseButtons Buttons)
{
    QMouseEvent event(Type, QPointF(Pos), QPointF(Target->mapToGlobal(Pos)), Button, Buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(Target, &event);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    koBitmapEditorAPI_Initialize();
    koBitmapEditorBlend_Initialize();

    TBitmapEditor editor;
    editor.resize(1600, 1000);
    editor.show();
    QApplication::processEvents();
    {
        QImage base(Side, Side, QImage::Format_ARGB32);
        base.fill(Qt::white);
        editor.SetBitmap(TBitmap::FromQImage(base));
    }
    editor.BeginUpdate();
    for (int i = 0; i < Layers; ++i) {
        IBitmapEditorLayer* layer = editor.GetLayers()->Add();
        layer->SetEnabled(true);
        layer->SetOpacity(i == 0 ? 255 : 160);
    }
    editor.EndUpdate(false);
    for (int i = 0; i < Layers; ++i) {
        TBitmap32& pixels = editor.GetLayers()->GetLayer(i)->GetBitmap();
        if (pixels.Width() != Side) pixels.SetSize(Side, Side);
        FillNoise(pixels, uint32_t(i + 1), i == 0 ? 0xFF000000u : 0x00000000u);
    }
    QWidget* viewport = editor.Image()->viewport();
    std::printf("view %dx%d, image %dx%d, %d layers\n", viewport->width(), viewport->height(), Side, Side,
                editor.GetLayers()->GetCount());

    struct TZoom {
        const char* Name;
        float Magnification;
    };
    for (const TZoom& zoom : {TZoom{"100%", 1}, TZoom{"800%", 8}, TZoom{"fit", 0}}) {
        editor.SetMagnification(zoom.Magnification);
        QApplication::processEvents();
        // As after scrolling or an overlay's tick: the composed layers are still good.
        const double ms = MedianMs([&](int) { viewport->repaint(); });
        // As after a change of the picture: the visible part of the 8 layers is composed again.
        const double changed = MedianMs([&](int) {
            editor.Invalidate();
            viewport->repaint();
        });
        std::printf("full repaint at %-5s (scale %.3f)   %8.2f ms, after a change %8.2f ms, medians of %d\n",
                    zoom.Name, double(editor.Image()->Scale()), ms, changed, Runs);
    }

    // One stroke at 100%: a press, then moves of one image pixel each, every one repainted at once.
    editor.SetMagnification(1);
    QApplication::processEvents();
    // Drawn on the top layer, as a person draws on the layer picked in the layers panel.
    editor.GetLayers()->GetLayer(Layers - 1)->Select(true);
    editor.SetTool(std::make_shared<TPencil>(&editor));
    const QPoint start(400, 500);
    SendMouse(viewport, QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton);
    QApplication::processEvents();
    const double step = MedianMs([&](int i) {
        SendMouse(viewport, QEvent::MouseMove, start + QPoint(i + 1, (i / 3) % 5), Qt::NoButton, Qt::LeftButton);
        QApplication::processEvents();
    });
    SendMouse(viewport, QEvent::MouseButtonRelease, start + QPoint(Runs + 1, 0), Qt::LeftButton, Qt::NoButton);
    std::printf("stroke step at 100%% (move, step, repaint)   %8.2f ms median of %d\n", step, Runs);
    return 0;
}
