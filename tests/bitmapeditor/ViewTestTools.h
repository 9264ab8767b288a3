#pragma once

// What the view and overlay tests share: an editor shown offscreen at a given size with a given image,
// a tool that records what the editor tells it, and rendering the view into a buffer.

#include "bitmapeditor/koBitmapEditor.h"
#include "platform/Bitmap.h"

#include <QApplication>
#include <QImage>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace viewtest {

// Pixel (x, y) of the test image: opaque, and different for every pixel of images up to 256 x 256.
inline TColor32 PixelColor(int X, int Y)
{
    return Color32(X & 0xFF, Y & 0xFF, 0x80);
}

inline TBitmap OpaqueImage(int Width, int Height)
{
    QImage image(Width, Height, QImage::Format_ARGB32);
    for (int y = 0; y < Height; ++y)
        for (int x = 0; x < Width; ++x) image.setPixel(x, y, PixelColor(x, y));
    return TBitmap::FromQImage(image);
}

inline TBitmap TransparentImage(int Width, int Height)
{
    QImage image(Width, Height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return TBitmap::FromQImage(image);
}

struct TToolEvent {
    QString Kind;
    QPoint Pos;
    TShiftState Shift;
    uint16_t Key = 0; // of a key event: its virtual-key code
};

// Records every call; answers continue to each action unless told otherwise.
class TRecordingTool : public IBitmapEditorTool {
public:
    std::vector<TToolEvent> Events;
    bool SnapToGrid = false;
    TToolActionResult ContinueAnswer = tarContinue;

    void Log(const char* Kind, QPoint Pos = {}, TShiftState Shift = {}) { Events.push_back({Kind, Pos, Shift}); }
    int Count(const QString& Kind) const
    {
        int n = 0;
        for (const auto& e : Events) n += e.Kind == Kind;
        return n;
    }
    const TToolEvent* Last(const QString& Kind) const
    {
        for (auto it = Events.rbegin(); it != Events.rend(); ++it)
            if (it->Kind == Kind) return &*it;
        return nullptr;
    }

    bool GetAvailable() override { return true; }
    bool GetEnabled() override { return true; }
    QString GetCaption() override { return QStringLiteral("Recorder"); }
    QString GetHint() override { return {}; }
    TShortCut GetShortCut() override { return {}; }
    TGlyphHandle GetGlyph(TGlyphSize, TGlyphState) override { return -1; }
    void Shutdown() override {}
    void Reserved() override {}
    void Activate(bool&) override { Log("Activate"); }
    void Deactivate() override { Log("Deactivate"); }
    void BeginOperation(bool&) override { Log("BeginOperation"); }
    void EndOperation() override { Log("EndOperation"); }
    void BeginAction(TBitmap32*, TShiftState Shift, const QPoint& Pos, TToolActionResult&) override
    {
        Log("BeginAction", Pos, Shift);
    }
    void ContinueAction(TShiftState Shift, const QPoint& Pos, TToolActionResult& State) override
    {
        Log("ContinueAction", Pos, Shift);
        State = ContinueAnswer;
    }
    void EndAction(TShiftState Shift, const QPoint& Pos, TToolActionResult&) override { Log("EndAction", Pos, Shift); }
    void MouseDown(TMouseButton, TShiftState Shift, const QPoint& Pos) override { Log("MouseDown", Pos, Shift); }
    void MouseMove(TShiftState Shift, const QPoint& Pos) override { Log("MouseMove", Pos, Shift); }
    void MouseUp(TMouseButton, TShiftState Shift, const QPoint& Pos) override { Log("MouseUp", Pos, Shift); }
    void KeyDown(uint16_t& Key, TShiftState Shift) override { Events.push_back({"KeyDown", {}, Shift, Key}); }
    void KeyUp(uint16_t& Key, TShiftState Shift) override { Events.push_back({"KeyUp", {}, Shift, Key}); }
    bool GetCursor(TCursor&) override { return false; }
    std::unique_ptr<IBitmapEditorToolOptionsPanel> CreateOptionsPanel() override { return nullptr; }
    bool GetSnapToGrid() override { return SnapToGrid; }
    bool GetAutoFloat() override { return false; }
};

// An editor shown offscreen; its view's viewport is ViewWidth x ViewHeight once no scroll bar shows.
class TShownEditor {
public:
    TShownEditor(int ViewWidth, int ViewHeight, const TBitmap& Image)
    {
        Editor = std::make_unique<TBitmapEditor>();
        Editor->resize(ViewWidth, ViewHeight);
        Editor->show();
        Editor->SetBitmap(Image);
        QApplication::processEvents();
    }
    TImgView32Ex* View() const { return Editor->Image(); }
    QWidget* Viewport() const { return Editor->Image()->viewport(); }
    // The whole viewport as painting draws it.
    TBitmap32 Render() const
    {
        TBitmap32 buffer(Viewport()->width(), Viewport()->height());
        Editor->RenderView(buffer, QRect(0, 0, buffer.Width(), buffer.Height()));
        return buffer;
    }
    std::unique_ptr<TBitmapEditor> Editor;
};

} // namespace viewtest
