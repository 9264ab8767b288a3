// What big pictures cost the bitmap editor in the window as it ships, beside ImageMagick holding the same
// picture.
//
// Steps: N layers of W x H, built and edited as a user does with the history on, in the main window with
// the program's own units: a RES file holding the picture as a 32-bit bitmap opened, the bitmap chosen in
// the tree (the docked editor opens on it and writes every commit back into the item), N layers added with the layer list's Add layer (the first takes the
// picture) and each new one filled as a paste fills it, a pencil stroke on the top layer, a Gaussian blur
// of it, a quarter turn (every layer turns), the canvas grown by a tenth of each side on each side (Resize
// Canvas), then three undos and three redos; then the editor closed. 2N + 3 steps: 13 for 5 layers.
// Figures: the peak resident memory above the same program that builds nothing, as a ratio to the
// pixels the picture holds at the end (4 bytes each); the bytes the history keeps (its own count and its
// unlinked files on the disk), as a ratio to the bytes the steps changed (each step's rectangle, the
// opened picture not counted); the time the window takes to close the module with its editor and
// history, and from the start of closing to the end of the process. The baseline is the same program
// showing the empty main window.
// Open: the editor's File > Open of a picture, the peak above the empty program beside its pixels, and
// `convert FILE null:` beside it.
// The peer: `convert` reading the same picture as N frames, blurring the last, turning them and growing
// the canvas the same way, its peak the same way above `convert` of a 1 x 1 picture, under a policy of
// this program's that lets it hold everything in memory. ImageMagick here stores 16 bits per channel
// (8 bytes a pixel against the editor's 4) and keeps no history, so its ratio is a reference.
// Every figure is a process of its own; the peak is the child's ru_maxrss.
// Choose: a module opened in the window and its first item chosen in the tree, then the second, then the
// first again (the docked editor, the preview and the variant's button made and painted each time): the
// time of each choice and the process's peak, beside twice the item's pixels and 300 MiB, and `convert`
// decoding the same PNG.
// Gestures: a module of one bitmap of W x H (a 32-bit one, then an RLE8 one) opened in the window, the docked
// editor waited for, then a pen stroke (mouse events on the editor's view), Ctrl+Z, Ctrl+Y, Ctrl+S (the
// module saved to its file) and a second stroke after the save: for each, the longest stretch the window's thread did not answer (a heartbeat
// timer of 5 ms), its wall time to rest, and the process's peak. The peer: `convert` reading the same
// bitmap, drawing a line across it and writing it again, under the policy above.
// Usage: BitmapEditorMemoryWidgetFigures [N W H]...   (default: 5 4000 3000 and 9 4000 3000)
//        BitmapEditorMemoryWidgetFigures --gestures [W H]   (default: 4000 x 8000)
//        BitmapEditorMemoryWidgetFigures --open [FILE...]   (the editor's File > Open of each file; without
//            files, of a merged Photoshop picture of 16384 x 16384, the editor's pixel budget)
//        BitmapEditorMemoryWidgetFigures --choose [MODULE...]   (without modules, the fuzz corpus's 100 icon
//            and 100 cursor images of 5792 x 5792, just under the module's picture budget)
//        BitmapEditorMemoryWidgetFigures --steps RES N W H | --open-one FILE | --choose-one MODULE I... |
//            --gestures-one RES |
//            --empty | --empty-window   (one child)
#include "../app/Units.h"
#include "ChildRun.h"
#include "PeerRatio.h"
#include "app/main.h"
#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmapeditor/koBitmapEditorLayerList.h"
#include "bitmapeditor/koBitmapEditorTool.h"
#include "bitmaptools/actions/koBitmapEditorActionBlur.h"
#include "bitmaptools/actions/koBitmapEditorActionFile.h"
#include "bitmaptools/actions/koBitmapEditorActionResize.h"
#include "bitmaptools/actions/koBitmapEditorActionTransform.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "bitmaptools/prompts/koBitmapEditorPromptResizeCanvas.h"
#include "bitmaptools/tools/koBitmapEditorToolPen.h"
#include "editors/koAtelierBitmap.h"
#include "kinds/koResourceItemBitmap.h"
#include "model/ItemPendingWrite.h"
#include "model/koResourcesModule.h"
#include "shell/koAtelierFrame.h"
#include "platform/Bitmap.h"
#include "shell/koCursorService.h"
#include "shell/koUndoService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <ctime>
#include <sys/wait.h>
#include <functional>
#include <utility>
#include <vector>

namespace {

// The units the bare editor needs for File > Open.
void InitializeEditorUnits()
{
    koBitmapEditorAPI_Initialize();
    koBitmapEditorBlend_Initialize();
    koBitmapEditorAction_Initialize();
    koBitmapEditorActionUndo_Initialize();
    koBitmapEditorActionFile_Initialize();
    koBitmapEditorActionTransform_Initialize();
    koBitmapEditorActionBlur_Initialize();
    koBitmapEditorToolPen_Initialize();
}

// Colour gradients with a little noise, different for each Seed, opaque: a photograph's worth of varied
// pixels, no two bands of rows alike (repeating rows would let the history share them).
void Fill(TColor32* Row, int Width, int y, int Seed)
{
    for (int x = 0; x < Width; ++x) {
        uint32_t noise = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(Seed) * 83492791u;
        noise ^= noise >> 13;
        noise *= 0x5bd1e995u;
        noise ^= noise >> 15;
        Row[x] = 0xFF000000u | ((uint32_t((x + Seed * 37) & 255) ^ (noise & 7)) << 16) |
                 ((uint32_t((y + Seed * 11) & 255) ^ ((noise >> 3) & 7)) << 8) | (uint32_t((x ^ y) & 255) ^ ((noise >> 6) & 7));
    }
}

// Writes the picture the peer reads: a binary PPM of the same pixels (the peer adds alpha).
void WritePeerPicture(const QString& Name, int Width, int Height)
{
    QFile file(Name);
    if (!file.open(QIODevice::WriteOnly)) return;
    file.write(QStringLiteral("P6\n%1 %2\n255\n").arg(Width).arg(Height).toLatin1());
    std::vector<TColor32> row(static_cast<size_t>(Width));
    QByteArray bytes(Width * 3, '\0');
    for (int y = 0; y < Height; ++y) {
        Fill(row.data(), Width, y, 0);
        for (int x = 0; x < Width; ++x) {
            bytes[3 * x] = char(row[size_t(x)] >> 16);
            bytes[3 * x + 1] = char(row[size_t(x)] >> 8);
            bytes[3 * x + 2] = char(row[size_t(x)]);
        }
        file.write(bytes);
    }
}

// The bytes the history keeps: the extent of its state file.
int64_t HistoryBytes(IUndoStack* Stack)
{
    auto* stack = dynamic_cast<TUndoStack*>(Stack);
    if (!stack) return -1;
    int64_t end = 0;
    for (int i = 0; i < stack->Count(); ++i) end = std::max(end, stack->Item(i).Offset + stack->Item(i).Size);
    return end;
}

// One user step: an update that names its change and commits.
template <typename F>
void Step(TBitmapEditor& Editor, const char* Name, F&& Work)
{
    Editor.BeginUpdate();
    Work();
    Editor.Changed(QString::fromLatin1(Name));
    Editor.EndUpdate(true);
}

// A prompting action answered as a user answers its dialog: the values it offers, then OK.
template <class TAction>
class TAnswered : public TAction {
public:
    using TAction::TAction;
    bool ShowPrompt(TBitmap32&) override
    {
        this->ReadValues();
        return true;
    }
};

// Resize Canvas answered with a size, centred.
class TCanvasTo : public TBitmapEditorActionResizeCanvas {
public:
    TCanvasTo(IBitmapEditor* Editor, int Width, int Height)
        : TBitmapEditorActionResizeCanvas(Editor), FWidth(Width), FHeight(Height)
    {
    }
    bool ShowPrompt(TBitmap32&) override
    {
        ResizePrompt()->SetLockAspect(false);
        ResizePrompt()->SetImageWidth(FWidth);
        ResizePrompt()->SetImageHeight(FHeight);
        return true;
    }

private:
    int FWidth, FHeight;
};

// The bytes of this process's unlinked files in Folder: the history's files as the disk holds them.
int64_t DeletedFileBytes(const QString& Folder)
{
    int64_t bytes = 0;
    const QDir fds(QStringLiteral("/proc/self/fd"));
    for (const QString& fd : fds.entryList(QDir::Files | QDir::System | QDir::NoDotAndDotDot)) {
        const QString target = QFile::symLinkTarget(fds.filePath(fd));
        if (!target.startsWith(Folder) || !target.endsWith(QLatin1String(" (deleted)"))) continue;
        // The history's files only, not the window's kept bytes.
        if (QFileInfo(target).fileName().startsWith(QLatin1String("kept"))) continue;
        struct stat info{};
        if (::fstat(fd.toInt(), &info) == 0) bytes += int64_t(info.st_blocks) * 512;
    }
    return bytes;
}

// The process's resident memory now, in MiB.
long ResidentMiB()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return long(fields.value(1).toLongLong() * 4096 / (1024 * 1024));
}

double Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The window's questions answered as the steps need: nothing saved, nothing asked of the user.
class TQuietPrompts : public IMainFormPrompts {
public:
    TAnswer Confirm(QWidget*, const QString&) override { return paNo; }
    bool Warning(QWidget*, const QString&, bool) override { return false; }
    void Information(QWidget*, const QString&) override {}
    void Error(QWidget*, const QString&, const QString& Text) override { std::fprintf(stderr, "error: %s\n", qPrintable(Text)); }
    bool ErrorConfirm(QWidget*, const QString&, const QString&) override { return false; }
    bool ExecuteOpen(QWidget*, TOpenDialogState&) override { return false; }
    bool ExecuteSave(QWidget*, TSaveModuleDialog&) override { return false; }
    bool ExecuteSaveFile(QWidget*, TOpenDialogState&) override { return false; }
};

// Lets queued work (the window's deferred selection, its action updates and repaints) run.
void Settle()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// A RES file holding one RT_BITMAP: the picture as a 32-bit bitmap, opaque, rows bottom-up.
void WritePictureRes(const QString& Name, int Width, int Height)
{
    QFile file(Name);
    if (!file.open(QIODevice::WriteOnly)) return;
    auto dword = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto word = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    // The empty entry that starts every RES file, then the bitmap's header: ordinal type 2, name 1.
    auto header = [&](uint32_t DataSize, uint16_t Type) -> QByteArray {
        return dword(DataSize) + dword(32) + word(0xFFFF) + word(Type) + word(0xFFFF) + word(Type ? 1 : 0) + dword(0) +
               word(Type ? 0x1030 : 0) + word(Type ? 0x0409 : 0) + dword(0) + dword(0);
    };
    const uint32_t pixels = uint32_t(Width) * uint32_t(Height) * 4;
    file.write(header(0, 0));
    file.write(header(40 + pixels, 2));
    file.write(dword(40) + dword(uint32_t(Width)) + dword(uint32_t(Height)) + word(1) + word(32) + dword(0) + dword(pixels) +
               dword(2835) + dword(2835) + dword(0) + dword(0));
    std::vector<TColor32> row(static_cast<size_t>(Width));
    for (int y = Height - 1; y >= 0; --y) {
        Fill(row.data(), Width, y, 0);
        file.write(reinterpret_cast<const char*>(row.data()), qint64(row.size()) * 4);
    }
}

// The frame's own command of the action bar, by its ID.
QAction* FrameAction(TFrameAtelierBitmap& Frame, const QString& ID)
{
    for (TActionAction* action : Frame.ActionActions())
        if (action->objectName() == ID && action->Action()) return action;
    return nullptr;
}

// The child: the steps on N layers of W x H in the main window, the picture read from Res. Prints the
// bytes the history keeps (its own count, and its files on the disk), the bytes the steps changed, the
// milliseconds the window takes to close the module and the monotonic clock when closing began, from
// which the parent takes the time to the process's end.
int Steps(const QString& Res, int Layers, int Width, int Height)
{
    const QString temp = QDir::tempPath() + QLatin1Char('/');
    // The process's peak after each step, to show which step sets it, and what it holds then.
    QStringList peaks;
    auto mark = [&peaks](const char* Name) {
        Settle();
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        peaks.append(QStringLiteral("%1 %2 (%3)").arg(QLatin1String(Name)).arg(usage.ru_maxrss / 1024).arg(ResidentMiB()));
    };
    auto form = std::make_unique<TFormMain>(std::make_unique<TQuietPrompts>());
    form->resize(1200, 800);
    form->show();
    Settle();
    form->LoadFile(Res);
    mark("opened");
    TFrameAtelier* atelier = form->FrameAtelier();
    TCustomResourceModule* module = atelier->ResourceModule();
    if (!module) return 2;
    TCustomResourceItem* item = nullptr;
    for (int i = 0; i < module->Items()->Count() && !item; ++i)
        if (qobject_cast<TBitmapResourceItem*>(module->Items()->Items(i))) item = module->Items()->Items(i);
    if (!item) return 2;
    // Chosen in the tree: the workspace opens the docked editor on it.
    atelier->SelectResourceItem(item);
    Settle();
    if (atelier->SelectPending()) atelier->TimerSelectTimer();
    Settle();
    IResourceItemEditorPtr opened = atelier->GetResourceItemEditor();
    auto* frame = opened ? dynamic_cast<TFrameAtelierBitmap*>(opened->GetControl()) : nullptr;
    if (!frame || !frame->Editor()) return 2;
    // A big picture is read on a worker: the steps start once the editor holds it.
    QElapsedTimer reading;
    reading.start();
    while (frame->Loading() && reading.elapsed() < 600000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    Settle();
    TBitmapEditor* editor = frame->Editor();
    auto* layerList = dynamic_cast<TFrameLayerList*>(frame->PanelLayers);
    QAction* undo = FrameAction(*frame, QStringLiteral("undo"));
    QAction* redo = FrameAction(*frame, QStringLiteral("redo"));
    QAction* rotate = FrameAction(*frame, QStringLiteral("transform.rotate.90cw"));
    if (!layerList || !undo || !redo || !rotate) return 2;
    const std::shared_ptr<IBitmapEditorAction> undoAction = static_cast<TActionAction*>(undo)->Action();
    editor->SetTool(editor->ToolByIdent(QStringLiteral("pen")));
    if (!editor->Tool()) return 2;

    IBitmapEditorLayers* layers = editor->GetLayers();
    mark("chosen");
    int64_t changed = 0;
    const int64_t plane = int64_t(Width) * Height * 4;
    int steps = 0;
    for (int i = 0; i < Layers; ++i) {
        // The layer list's own command: the picture is already the first layer, the others come empty.
        if (i > 0 || layers->GetCount() == 0) {
            layerList->ActionLayerAdd->trigger();
            ++steps;
            mark("add");
        }
        if (i == 0) continue;
        // Each new layer is filled as a paste of another photograph fills it.
        Step(*editor, "Paste", [&] {
            TBitmap32& pixels = editor->GetBuffer();
            for (int y = 0; y < Height; ++y) Fill(pixels.ScanLine(y), Width, y, i);
            pixels.Changed();
        });
        ++steps;
        mark("paste");
        changed += plane;
    }
    if (layers->GetCount() != Layers) return 3;
    // A pencil stroke across the top layer: a zigzag of 40 segments.
    {
        const int swing = std::min(200, Height / 4);
        std::vector<QPoint> points;
        for (int k = 0; k <= 40; ++k)
            points.push_back({Width / 8 + k * (Width * 3 / 4) / 40, Height / 2 + (k % 2 ? swing : -swing)});
        editor->BeginOperation(editor->GetBuffer(), {ssLeft}, points.front());
        for (size_t k = 1; k < points.size(); ++k) editor->ContinueOperation({ssLeft}, points[k]);
        editor->EndOperation(true);
        ++steps;
        mark("pencil");
        // Its bounding rectangle.
        changed += int64_t(Width * 3 / 4 + 1) * (2 * swing + 1) * 4;
    }
    {
        // The action bar's Gaussian blur answered as its dialog offers it.
        TAnswered<TBitmapEditorActionGaussianBlur> blur(editor);
        blur.Execute(editor->GetBuffer());
        ++steps;
        mark("blur");
        changed += plane;
    }
    // A quarter turn turns every layer.
    rotate->trigger();
    ++steps;
    mark("turn");
    changed += int64_t(Layers) * plane;
    // The canvas grown by a tenth of each side on each side (the turned picture is Height x Width).
    const int grownWidth = Height + 2 * (Height / 10);
    const int grownHeight = Width + 2 * (Width / 10);
    {
        TCanvasTo canvas(editor, grownWidth, grownHeight);
        canvas.Execute(editor->GetBuffer());
        ++steps;
        mark("canvas");
        changed += int64_t(Layers) * grownWidth * grownHeight * 4;
    }
    if (editor->GetImageSize() != QPoint(grownWidth, grownHeight)) return 4;
    for (int i = 0; i < 3; ++i) undo->trigger();
    mark("undo x3");
    for (int i = 0; i < 3; ++i) redo->trigger();
    mark("redo x3");
    if (editor->GetImageSize() != QPoint(grownWidth, grownHeight) || !item->Modified()) return 5;
    // The states and the bands of layer rows they share.
    const int64_t history =
        HistoryBytes(static_cast<TCustomBitmapEditorActionUndo*>(undoAction.get())->Stack()) + editor->UndoPixelBytes();
    const int64_t disk = DeletedFileBytes(temp);

    const double closing = Now();
    QElapsedTimer timer;
    timer.start();
    opened.reset();
    form->close();
    form.reset();
    Settle();
    std::printf("%lld %lld %lld %.1f %.6f %d\n", static_cast<long long>(history), static_cast<long long>(disk),
                static_cast<long long>(changed), double(timer.nsecsElapsed()) / 1e6, closing, steps);
    std::printf("%s\n", qPrintable(peaks.join(QStringLiteral(", "))));
    std::fflush(stdout);
    return 0;
}

// The window's thread's heartbeat: the longest gap between two of its ticks since it was last asked.
class THeartbeat {
public:
    THeartbeat()
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
        FClock.start();
        FTimer.start();
    }
    qint64 TakeLongest()
    {
        Tick();
        return std::exchange(FLongest, 0);
    }

private:
    void Tick()
    {
        const qint64 now = FClock.elapsed();
        FLongest = std::max(FLongest, now - FLast);
        FLast = now;
    }
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLast = 0;
    qint64 FLongest = 0;
};

// A RES file holding one RT_BITMAP of 8 bits, run-length encoded: bands of 16 colours in runs of 250.
void WriteRle8Res(const QString& Name, int Width, int Height)
{
    QByteArray rows;
    for (int y = 0; y < Height; ++y) {
        for (int x = 0; x < Width; x += 250) {
            const int run = std::min(250, Width - x);
            rows.append(char(run)).append(char(((x / 250) + (y / 500)) % 16));
        }
        rows.append('\0').append('\0');
    }
    rows.append('\0').append('\1');
    QByteArray dib(40, '\0');
    auto put = [&dib](int At, uint32_t Value) { std::memcpy(dib.data() + At, &Value, 4); };
    put(0, 40);
    put(4, uint32_t(Width));
    put(8, uint32_t(Height));
    put(12, 1 | (8 << 16));
    put(16, 1); // BI_RLE8
    put(20, uint32_t(rows.size()));
    put(32, 16);
    for (int i = 0; i < 16; ++i) {
        const uint32_t colour = uint32_t(i * 16) << 16 | uint32_t(255 - i * 16) << 8 | uint32_t(i * 8);
        dib.append(reinterpret_cast<const char*>(&colour), 4);
    }
    dib.append(rows);
    QFile file(Name);
    if (!file.open(QIODevice::WriteOnly)) return;
    auto dword = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto word = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    auto header = [&](uint32_t DataSize, uint16_t Type) -> QByteArray {
        return dword(DataSize) + dword(32) + word(0xFFFF) + word(Type) + word(0xFFFF) + word(Type ? 1 : 0) + dword(0) +
               word(Type ? 0x1030 : 0) + word(Type ? 0x0409 : 0) + dword(0) + dword(0);
    };
    file.write(header(0, 0));
    file.write(header(uint32_t(dib.size()), 2));
    file.write(dib);
    if (dib.size() % 4) file.write(QByteArray(4 - dib.size() % 4, '\0'));
}

// The child: the module opened, its bitmap chosen, then a pen stroke, Ctrl+Z, Ctrl+Y, Ctrl+S and a stroke
// after the save, each followed until the window rests. Prints per gesture "NAME LONGEST_MS WALL_MS PEAK_MIB".
int Gestures(const QString& Res)
{
    auto form = std::make_unique<TFormMain>(std::make_unique<TQuietPrompts>());
    form->resize(1200, 800);
    form->show();
    Settle();
    THeartbeat beat;
    QStringList lines;
    auto gesture = [&](const char* Name, const std::function<void()>& Work, const std::function<bool()>& Done) {
        beat.TakeLongest();
        QElapsedTimer wall;
        wall.start();
        Work();
        while (!Done() && wall.elapsed() < 600000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        Settle();
        const double ms = double(wall.nsecsElapsed()) / 1e6;
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        lines.append(QStringLiteral("%1 %2 %3 %4").arg(QLatin1String(Name)).arg(beat.TakeLongest()).arg(ms, 0, 'f', 0).arg(usage.ru_maxrss / 1024));
    };
    TFrameAtelier* atelier = nullptr;
    TFrameAtelierBitmap* frame = nullptr;
    IResourceItemEditorPtr opened;
    TCustomResourceItem* item = nullptr;
    gesture("open", [&] {
        form->LoadFile(Res);
        Settle();
        atelier = form->FrameAtelier();
        TCustomResourceModule* module = atelier->ResourceModule();
        for (int i = 0; module && i < module->Items()->Count() && !item; ++i)
            if (qobject_cast<TBitmapResourceItem*>(module->Items()->Items(i))) item = module->Items()->Items(i);
        if (!item) return;
        atelier->SelectResourceItem(item);
        Settle();
        if (atelier->SelectPending()) atelier->TimerSelectTimer();
        Settle();
        opened = atelier->GetResourceItemEditor();
        frame = opened ? dynamic_cast<TFrameAtelierBitmap*>(opened->GetControl()) : nullptr;
    }, [&] { return !frame || !frame->Loading(); });
    if (!frame || !frame->Editor()) return 2;
    TBitmapEditor* editor = frame->Editor();
    editor->SetTool(editor->ToolByIdent(QStringLiteral("pen")));
    QAction* undo = FrameAction(*frame, QStringLiteral("undo"));
    QAction* redo = FrameAction(*frame, QStringLiteral("redo"));
    if (!editor->Tool() || !undo || !redo) return 2;
    // A zigzag across the middle of the view, as a hand draws it.
    QWidget* view = editor->Image()->viewport();
    const QPoint centre(view->width() / 2, view->height() / 2);
    auto mouse = [view](QEvent::Type Type, const QPoint& At, Qt::MouseButtons Buttons) {
        QMouseEvent event(Type, QPointF(At), QPointF(view->mapToGlobal(At)), Qt::LeftButton, Buttons, Qt::NoModifier);
        QApplication::sendEvent(view, &event);
    };
    const int stepBefore = dynamic_cast<TUndoStack*>(editor->GetToolState(QStringLiteral("undo")).get())->StackPointer();
    const auto stroke = [&](int Dy) {
        mouse(QEvent::MouseButtonPress, centre + QPoint(-100, Dy), Qt::LeftButton);
        for (int k = 1; k <= 20; ++k) {
            mouse(QEvent::MouseMove, centre + QPoint(-100 + k * 10, Dy + (k % 2 ? 30 : -30)), Qt::LeftButton);
            QCoreApplication::processEvents();
        }
        mouse(QEvent::MouseButtonRelease, centre + QPoint(100, Dy), Qt::NoButton);
    };
    gesture("stroke", [&] { stroke(0); }, [] { return true; });
    auto* stack = dynamic_cast<TUndoStack*>(editor->GetToolState(QStringLiteral("undo")).get());
    if (!stack || stack->StackPointer() != stepBefore + 1 || !item->Modified()) return 3;
    gesture("undo", [&] { undo->trigger(); }, [] { return true; });
    gesture("redo", [&] { redo->trigger(); }, [] { return true; });
    if (!item->Modified()) return 4;
    gesture("save", [&] { form->SaveFile(false); }, [&] { return !atelier->ResourceModule()->Modified(); });
    if (atelier->ResourceModule()->Modified()) return 5;
    // The bytes the save wrote are the item's now: the next stroke's rows go into a copy of them, followed
    // until they are in.
    gesture("stroke-after-save", [&] { stroke(80); },
            [&] { return !frame->WritePending() && !ItemAwaitsResult(item); });
    if (!item->Modified()) return 6;
    std::printf("%s\n", qPrintable(lines.join(QLatin1Char('\n'))));
    std::fflush(stdout);
    opened.reset();
    form->close();
    form.reset();
    Settle();
    return 0;
}

// The child: a module opened in the window, then items chosen in the tree one after the other as a
// person chooses them (the docked editor, the preview and the variants' buttons made and painted). Prints
// the pixels of the first item chosen, then for each choice its milliseconds, the process's peak and its
// resident size after it, in MiB.
int Choose(const QString& Res, const QList<int>& Items)
{
    auto form = std::make_unique<TFormMain>(std::make_unique<TQuietPrompts>());
    form->resize(1200, 800);
    form->show();
    Settle();
    form->LoadFile(Res);
    Settle();
    TFrameAtelier* atelier = form->FrameAtelier();
    TCustomResourceModule* module = atelier->ResourceModule();
    if (!module) return 2;
    QStringList figures;
    int64_t pixels = -1;
    for (const int index : Items) {
        if (index >= module->Items()->Count()) return 2;
        TCustomResourceItem* item = module->Items()->Items(index);
        QElapsedTimer timer;
        timer.start();
        atelier->SelectResourceItem(item);
        Settle();
        if (atelier->SelectPending()) atelier->TimerSelectTimer();
        Settle();
        form->grab();
        Settle();
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        IResourceItemEditorPtr opened = atelier->GetResourceItemEditor();
        auto* frame = opened ? dynamic_cast<TFrameAtelierBitmap*>(opened->GetControl()) : nullptr;
        if (!frame || !frame->Editor()) return 3;
        if (pixels < 0) {
            const QPoint size = frame->Editor()->GetImageSize();
            pixels = int64_t(size.x()) * size.y();
        }
        rusage usage{};
        getrusage(RUSAGE_SELF, &usage);
        figures.append(QStringLiteral("%1 %2 %3").arg(ms, 0, 'f', 0).arg(usage.ru_maxrss / 1024).arg(ResidentMiB()));
    }
    std::printf("%lld\n%s\n", static_cast<long long>(pixels), qPrintable(figures.join(QLatin1Char('\n'))));
    std::fflush(stdout);
    form->close();
    form.reset();
    Settle();
    return 0;
}

// The first PNG a file holds, written to Name for the peer; false when it holds none.
bool ExtractPng(const QString& From, const QString& Name)
{
    QFile file(From);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray bytes = file.readAll();
    const int start = bytes.indexOf(QByteArray("\x89PNG\r\n\x1a\n", 8));
    const int end = start < 0 ? -1 : bytes.indexOf(QByteArray("IEND"), start);
    if (end < 0) return false;
    QFile png(Name);
    return png.open(QIODevice::WriteOnly) && png.write(bytes.mid(start, end + 8 - start)) > 0;
}

// A Photoshop document of Side x Side holding a merged picture of four channels (RGB and alpha), its
// rows PackBits runs of 128: at 16384 it is the editor's pixel budget, 1 GiB of pixels in 16 MiB.
void WriteMergedPSD(const QString& Name, int Side)
{
    QFile file(Name);
    if (!file.open(QIODevice::WriteOnly)) return;
    auto be16 = [](int v) {
        QByteArray bytes(2, '\0');
        bytes[0] = char((v >> 8) & 255);
        bytes[1] = char(v & 255);
        return bytes;
    };
    auto be32 = [&](int64_t v) -> QByteArray { return be16(int(v >> 16) & 0xFFFF) + be16(int(v & 0xFFFF)); };
    constexpr int Channels = 4;
    const int runs = (Side + 127) / 128;
    auto rowBytes = [&] { return 2 * runs; };
    file.write(QByteArray("8BPS") + be16(1) + QByteArray(6, '\0') + be16(Channels) + be32(Side) + be32(Side) + be16(8) + be16(3) +
               be32(0) + be32(0) + be32(0) + be16(1));
    QByteArray counts;
    for (int i = 0; i < Channels * Side; ++i) counts += be16(rowBytes());
    file.write(counts);
    QByteArray row(rowBytes(), '\0');
    for (int c = 0; c < Channels; ++c)
        for (int y = 0; y < Side; ++y) {
            for (int k = 0; k < runs; ++k) {
                const int length = std::min(128, Side - 128 * k);
                row[2 * k] = char(257 - length);
                row[2 * k + 1] = char(c == 3 ? 255 : (y + 7 * k + 50 * c) & 255);
            }
            file.write(row);
        }
}

// The child: the editor's File > Open of one file; prints the pixels the editor then holds.
int OpenOne(const QString& File)
{
    InitializeEditorUnits();
    auto editor = std::make_unique<TBitmapEditor>();
    auto open = BitmapEditorActionService()->CreateAction(editor.get(), QStringLiteral("file.open"));
    auto* action = dynamic_cast<TBitmapEditorActionFileOpen*>(open.get());
    if (!action) return 2;
    try {
        action->OpenFile(File);
    } catch (const Exception& e) {
        std::printf("refused: %s\n", qPrintable(e.Message()));
        return 0;
    }
    const QPoint size = editor->GetImageSize();
    std::printf("%lld %d\n", static_cast<long long>(size.x()) * size.y() * std::max(1, editor->GetLayers()->GetCount()),
                editor->GetLayers()->GetCount());
    return 0;
}

double MiB(int64_t Bytes) { return double(Bytes) / (1024.0 * 1024.0); }

// An ImageMagick policy of its own for the peer, so that it holds the whole picture in memory as the
// editor does: the system's policy caps memory at 256 MiB and the area at 128 megapixels, and the rest
// would go to a disk cache (or be refused). Returns the folder to name in MAGICK_CONFIGURE_PATH.
QString WriteMagickPolicy(const QTemporaryDir& Dir)
{
    const QString folder = Dir.filePath(QStringLiteral("magick"));
    QDir().mkpath(folder);
    QFile file(folder + QStringLiteral("/policy.xml"));
    if (file.open(QIODevice::WriteOnly))
        file.write("<policymap>\n"
                   "  <policy domain=\"resource\" name=\"memory\" value=\"32GiB\"/>\n"
                   "  <policy domain=\"resource\" name=\"map\" value=\"32GiB\"/>\n"
                   "  <policy domain=\"resource\" name=\"area\" value=\"8GP\"/>\n"
                   "  <policy domain=\"resource\" name=\"disk\" value=\"32GiB\"/>\n"
                   "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
                   "  <policy domain=\"resource\" name=\"height\" value=\"64KP\"/>\n"
                   "</policymap>\n");
    return folder;
}

const QString Convert = QStringLiteral("/usr/bin/convert");

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The children end as the program does: its units let their cursors go before the application.
    if (argc == 6 && std::strcmp(argv[1], "--steps") == 0) {
        InitializeUnits();
        const int result = Steps(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]));
        FinalizeUnits();
        return result;
    }
    if (argc >= 4 && std::strcmp(argv[1], "--choose-one") == 0) {
        InitializeUnits();
        QList<int> items;
        for (int i = 3; i < argc; ++i) items.append(std::atoi(argv[i]));
        const int result = Choose(QString::fromLocal8Bit(argv[2]), items);
        FinalizeUnits();
        return result;
    }
    if (argc == 3 && std::strcmp(argv[1], "--gestures-one") == 0) {
        InitializeUnits();
        const int result = Gestures(QString::fromLocal8Bit(argv[2]));
        FinalizeUnits();
        return result;
    }
    if (argc == 3 && std::strcmp(argv[1], "--open-one") == 0) {
        const int result = OpenOne(QString::fromLocal8Bit(argv[2]));
        koCursorService_Finalize();
        return result;
    }
    if (argc == 2 && std::strcmp(argv[1], "--empty") == 0) {
        InitializeEditorUnits();
        return 0;
    }
    if (argc == 2 && std::strcmp(argv[1], "--empty-window") == 0) {
        // The baseline of the steps: the program's units and its main window, holding no module.
        InitializeUnits();
        {
            TFormMain form(std::make_unique<TQuietPrompts>());
            form.resize(1200, 800);
            form.show();
            Settle();
            form.close();
        }
        Settle();
        FinalizeUnits();
        return 0;
    }

    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir dir;
    // The children's temporary folder: the history's files are counted there.
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temp);
    qputenv("TMPDIR", temp.toLocal8Bit());
    // The window's settings go there too, not into the user's.
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const TRun empty = Run({self, QStringLiteral("--empty")}, out);
    std::printf("empty program: peak %.1f MiB\n", empty.PeakMiB);
    const bool magick = QFileInfo::exists(Convert);
    if (magick) qputenv("MAGICK_CONFIGURE_PATH", WriteMagickPolicy(dir).toLocal8Bit());
    const TRun magickEmpty =
        magick ? Run({Convert, QStringLiteral("-size"), QStringLiteral("1x1"), QStringLiteral("xc:none"), QStringLiteral("null:")},
                     out)
               : TRun{};
    if (magick) std::printf("convert of 1 x 1: peak %.1f MiB\n", magickEmpty.PeakMiB);
    else std::printf("%s is not installed: no figures of the peer\n", qPrintable(Convert));

    if (argc >= 2 && std::strcmp(argv[1], "--open") == 0) {
        QStringList files;
        for (int i = 2; i < argc; ++i) files.append(QString::fromLocal8Bit(argv[i]));
        if (files.isEmpty()) {
            files.append(dir.filePath(QStringLiteral("merged-16384-at-the-budget.psd")));
            WriteMergedPSD(files.back(), 16384);
        }
        for (const QString& file : files) {
            const TRun ours = Run({self, QStringLiteral("--open-one"), file}, out);
            std::printf("%s (%lld bytes)\n", qPrintable(QFileInfo(file).fileName()),
                        static_cast<long long>(QFileInfo(file).size()));
            if (!ours.Ok || ours.Out.startsWith("refused")) {
                std::printf("  editor: %s\n", ours.Ok ? ours.Out.constData() : "failed");
                continue;
            }
            const double pixels = MiB(ours.Out.split(' ').value(0).toLongLong() * 4);
            const double above = ours.PeakMiB - empty.PeakMiB;
            std::printf("  editor open  %6.2f s   peak %7.1f MiB above the empty program; pixels %7.1f MiB: %.2f x the pixels"
                        "  (aim: at most 2.00)\n",
                        ours.Seconds, above, pixels, above / pixels);
            if (!magick) continue;
            // The peer reads the same file and writes nothing.
            const TRun theirs = Run({Convert, file, QStringLiteral("null:")}, out);
            if (!theirs.Ok) {
                std::printf("  convert: failed\n");
                continue;
            }
            const double theirAbove = theirs.PeakMiB - magickEmpty.PeakMiB;
            std::printf("  convert      %6.2f s   peak %7.1f MiB above convert of 1 x 1: %.2f x the pixels;"
                        " editor / convert: %.2f\n",
                        theirs.Seconds, theirAbove, theirAbove / pixels, above / theirAbove);
        }
        return 0;
    }

    if (argc >= 2 && std::strcmp(argv[1], "--gestures") == 0) {
        const int width = argc >= 4 ? std::atoi(argv[2]) : 4000;
        const int height = argc >= 4 ? std::atoi(argv[3]) : 8000;
        const TRun emptyWindow = Run({self, QStringLiteral("--empty-window")}, out);
        std::printf("empty main window: peak %.1f MiB\n", emptyWindow.PeakMiB);
        std::printf("aims: the window's thread busy at most 1000 ms at a stretch; a peak of at most 556 MiB\n");
        const QString res = dir.filePath(QStringLiteral("picture.res"));
        for (const bool rle : {false, true}) {
            if (rle)
                WriteRle8Res(res, width, height);
            else
                WritePictureRes(res, width, height);
            std::printf("%s bitmap of %d x %d (%lld bytes)\n", rle ? "RLE8" : "32-bit", width, height,
                        static_cast<long long>(QFileInfo(res).size()));
            const TRun ours = Run({self, QStringLiteral("--gestures-one"), res}, out);
            if (!ours.Ok) {
                std::printf("  window: failed (%s)\n", ours.Out.constData());
                continue;
            }
            std::printf("  | gesture | longest busy stretch | to rest | peak |\n");
            // What the peer does too: the picture read, a line drawn and the file written.
            double oursWallMs = 0, oursPeak = 0;
            for (const QByteArray& line : ours.Out.split('\n')) {
                const QList<QByteArray> f = line.split(' ');
                if (f.value(0) == "open" || f.value(0) == "stroke" || f.value(0) == "save") oursWallMs += f.value(2).toDouble();
                oursPeak = std::max(oursPeak, f.value(3).toDouble());
                std::printf("  | %s | %s ms | %s ms | %s MiB |\n", f.value(0).constData(), f.value(1).constData(),
                            f.value(2).constData(), f.value(3).constData());
            }
            if (!magick) continue;
            // The peer reads the bitmap, draws a line across it and writes it again.
            const QString bmp = dir.filePath(QStringLiteral("picture.bmp"));
            const QString res2bmp = dir.filePath(QStringLiteral("written.bmp"));
            {
                QFile from(res);
                QFile to(bmp);
                if (from.open(QIODevice::ReadOnly) && to.open(QIODevice::WriteOnly)) {
                    const QByteArray bytes = from.readAll();
                    // The second entry's data follows its 32-byte header, after the empty first entry.
                    uint32_t size = 0;
                    std::memcpy(&size, bytes.constData() + 32, 4);
                    const QByteArray dib = bytes.mid(64, int(size));
                    uint32_t headerSize = 0, colours = 0;
                    std::memcpy(&headerSize, dib.constData(), 4);
                    std::memcpy(&colours, dib.constData() + 32, 4);
                    const uint32_t offBits = 14 + headerSize + colours * 4;
                    const uint32_t fileSize = 14 + uint32_t(dib.size());
                    QByteArray head("BM");
                    head.append(reinterpret_cast<const char*>(&fileSize), 4).append(QByteArray(4, '\0'));
                    head.append(reinterpret_cast<const char*>(&offBits), 4);
                    to.write(head + dib);
                }
            }
            const TRun theirs = Run({Convert, bmp, QStringLiteral("-stroke"), QStringLiteral("red"), QStringLiteral("-draw"),
                                     QStringLiteral("line %1,%2 %3,%4").arg(width / 2 - 100).arg(height / 2).arg(width / 2 + 100).arg(height / 2),
                                     (rle ? QStringLiteral("BMP3:") : QStringLiteral("BMP:")) + res2bmp},
                                    out);
            std::printf("  convert: read, a line, write: %.2f s, peak %.1f MiB\n", theirs.Seconds, theirs.PeakMiB);
            if (!theirs.Ok) continue;
            const std::string what = std::string(rle ? "RLE8" : "32-bit") + " bitmap of " + std::to_string(width) + " x " + std::to_string(height);
            PeerRatio::Record("BitmapEditorMemoryWidgetFigures --gestures", what + ": open, stroke and Ctrl+S", "convert: read, a line, write",
                              oursWallMs / 1000, theirs.Seconds, "wall s");
            PeerRatio::Record("BitmapEditorMemoryWidgetFigures --gestures", what + ": peak", "convert: read, a line, write", oursPeak,
                              theirs.PeakMiB, "MiB");
        }
        return 0;
    }

    if (argc >= 2 && std::strcmp(argv[1], "--choose") == 0) {
        QStringList files;
        for (int i = 2; i < argc; ++i) files.append(QString::fromLocal8Bit(argv[i]));
        if (files.isEmpty())
            for (const char* name : {"module--res-icon-png-5792-x100.res", "module--res-cursor-png-5792-x100.res"})
                files.append(QStringLiteral(ATELIER_FUZZ_CORPUS "/res/") + QLatin1String(name));
        const TRun emptyWindow = Run({self, QStringLiteral("--empty-window")}, out);
        std::printf("empty main window: peak %.1f MiB\n", emptyWindow.PeakMiB);
        for (const QString& file : files) {
            std::printf("%s (%lld bytes)\n", qPrintable(QFileInfo(file).fileName()),
                        static_cast<long long>(QFileInfo(file).size()));
            // The first item chosen, then the second, then the first again.
            const TRun ours = Run({self, QStringLiteral("--choose-one"), file, QStringLiteral("0"), QStringLiteral("1"),
                                   QStringLiteral("0")},
                                  out);
            const QList<QByteArray> lines = ours.Out.split('\n');
            if (!ours.Ok || lines.size() < 4) {
                std::printf("  window: failed (%s)\n", ours.Out.constData());
                continue;
            }
            const double pixels = MiB(lines[0].toLongLong() * 4);
            const double aim = 2 * pixels + 300;
            std::printf("  the item's pixels %.1f MiB; aim for the whole process: at most %.1f MiB (twice the pixels and 300)"
                        " and 3 s a choice\n",
                        pixels, aim);
            const char* steps[] = {"first item chosen", "second item chosen", "first chosen again"};
            for (int i = 0; i < 3; ++i) {
                const QList<QByteArray> f = lines[i + 1].split(' ');
                std::printf("  %-20s %6.2f s   peak %7.1f MiB (%.1f above the empty window: %.2f x the pixels)"
                            "   resident after %s MiB\n",
                            steps[i], f.value(0).toDouble() / 1000, f.value(1).toDouble(),
                            f.value(1).toDouble() - emptyWindow.PeakMiB, (f.value(1).toDouble() - emptyWindow.PeakMiB) / pixels,
                            f.value(2).constData());
            }
            if (!magick) continue;
            // The peer decodes the same PNG and writes nothing.
            const QString png = dir.filePath(QStringLiteral("item.png"));
            const TRun theirs = ExtractPng(file, png) ? Run({Convert, png, QStringLiteral("null:")}, out) : TRun{};
            if (!theirs.Ok) {
                std::printf("  convert: failed\n");
                continue;
            }
            const double theirAbove = theirs.PeakMiB - magickEmpty.PeakMiB;
            std::printf("  convert PNG null:    %6.2f s   peak %7.1f MiB (%.1f above convert of 1 x 1: %.2f x the pixels);"
                        " window / convert above their empty runs: %.2f\n",
                        theirs.Seconds, theirs.PeakMiB, theirAbove, theirAbove / pixels,
                        (lines[1].split(' ').value(1).toDouble() - emptyWindow.PeakMiB) / theirAbove);
        }
        return 0;
    }

    std::vector<std::array<int, 3>> cases;
    for (int i = 1; i + 2 < argc; i += 3) cases.push_back({std::atoi(argv[i]), std::atoi(argv[i + 1]), std::atoi(argv[i + 2])});
    if (cases.empty()) cases = {{5, 4000, 3000}, {9, 4000, 3000}};

    const TRun emptyWindow = Run({self, QStringLiteral("--empty-window")}, out);
    std::printf("empty main window: peak %.1f MiB\n", emptyWindow.PeakMiB);
    for (const auto& [layers, width, height] : cases) {
        // Turned a quarter, then grown by a tenth of each side on each side.
        const int grownWidth = height + 2 * (height / 10);
        const int grownHeight = width + 2 * (width / 10);
        const double pixels = MiB(int64_t(layers) * grownWidth * grownHeight * 4);
        std::printf("%d layers of %d x %d, turned and grown to %d x %d: %.1f MiB of pixels\n", layers, width, height,
                    grownWidth, grownHeight, pixels);
        const QString res = dir.filePath(QStringLiteral("picture.res"));
        WritePictureRes(res, width, height);
        const TRun ours = Run({self, QStringLiteral("--steps"), res, QString::number(layers), QString::number(width),
                               QString::number(height)},
                              out);
        QFile::remove(res);
        const double ended = Now();
        const QList<QByteArray> lines = ours.Out.split('\n');
        const QList<QByteArray> fields = lines.value(0).split(' ');
        if (!ours.Ok || fields.size() < 6) {
            std::printf("  editor: failed (%s)\n", ours.Out.constData());
            continue;
        }
        const double above = ours.PeakMiB - emptyWindow.PeakMiB;
        const double history = MiB(fields.value(0).toLongLong());
        const double disk = MiB(fields.value(1).toLongLong());
        const double changed = MiB(fields.value(2).toLongLong());
        const double exitMs = (ended - fields.value(4).toDouble()) * 1000.0;
        std::printf("  window      %7.2f s  peak %7.1f MiB above the empty window: %.2f x the pixels  (aim: at most 2.00)\n",
                    ours.Seconds, above, above / pixels);
        std::printf("  history     %7.1f MiB (%.1f MiB of files on the disk) after %s steps, 3 undos and 3 redos;"
                    " the steps changed %.1f MiB: %.2f  (aim: at most 1.00; the opened picture, %.1f MiB, is not counted)\n",
                    history, disk, fields.value(5).constData(), changed, history / changed,
                    MiB(int64_t(width) * height * 4));
        std::printf("  peak after each step (MiB of the whole process; resident then in brackets): %s\n", lines.value(1).constData());
        std::printf("  close       %7.1f ms the window with the editor and its history, %.1f ms to the end of the process"
                    "  (aim: at most 1000)\n",
                    fields.value(3).toDouble(), exitMs);
        if (!magick) continue;
        const QString picture = dir.filePath(QStringLiteral("picture.ppm"));
        WritePeerPicture(picture, width, height);
        const TRun theirs =
            Run({Convert, picture, QStringLiteral("-alpha"), QStringLiteral("on"), QStringLiteral("-duplicate"),
                 QString::number(std::max(0, layers - 2)), QStringLiteral("("), picture, QStringLiteral("-alpha"),
                 QStringLiteral("on"), QStringLiteral("-blur"), QStringLiteral("0x1"), QStringLiteral(")"),
                 QStringLiteral("-rotate"), QStringLiteral("90"), QStringLiteral("-gravity"), QStringLiteral("center"),
                 QStringLiteral("-background"), QStringLiteral("none"), QStringLiteral("-extent"),
                 QStringLiteral("%1x%2").arg(grownWidth).arg(grownHeight), QStringLiteral("null:")},
                out);
        QFile::remove(picture);
        if (!theirs.Ok) {
            std::printf("  convert: failed\n");
            continue;
        }
        const double theirAbove = theirs.PeakMiB - magickEmpty.PeakMiB;
        std::printf("  convert     %7.2f s  peak %7.1f MiB above convert of 1 x 1: %.2f x the pixels", theirs.Seconds,
                    theirAbove, theirAbove / pixels);
        // A picture of a few megabytes can stay inside what the baseline process already had.
        if (theirAbove > 1.0) std::printf("; window / convert: %.2f\n", above / theirAbove);
        else std::printf("; too small for a ratio\n");
        const std::string what = std::to_string(layers) + " layers of " + std::to_string(width) + " x " + std::to_string(height);
        if (theirAbove > 1.0)
            PeerRatio::Record("BitmapEditorMemoryWidgetFigures", what + ": peak above the empty program", "convert (16 bits a channel)",
                              above, theirAbove, "MiB");
        PeerRatio::Record("BitmapEditorMemoryWidgetFigures", what + ": the steps", "convert (16 bits a channel)", ours.Seconds,
                          theirs.Seconds, "wall s");
    }
    return 0;
}
