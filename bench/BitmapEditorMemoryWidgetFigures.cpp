// What big pictures cost the bitmap editor, beside ImageMagick holding the same picture.
//
// Steps: N layers of W x H, built and edited as a user does with the history on (the editor's own undo
// and redo actions): the picture opened, N layers added and each filled, a stroke, a filter over the top
// layer, the canvas grown by a tenth on each side, three undos and three redos; then the editor closed.
// Figures: the peak resident memory above the same program that builds nothing, as a ratio to the
// pixels the picture holds (4 bytes each); the bytes the history keeps, as a ratio to the bytes the
// steps changed; the time the editor takes to close with its history.
// Open: the editor's File > Open of a picture, the peak above the empty program beside its pixels.
// The peer: `convert` reading the same picture as N frames, negating them and growing the canvas the same
// way, its peak the same way above `convert` of a 1 x 1 picture. ImageMagick here stores 16 bits per
// channel and its policy caps its memory (the rest goes to a disk cache), so its ratio is shown as a
// reference, not a target.
// Every figure is a process of its own; the peak is the child's ru_maxrss.
// Usage: BitmapEditorMemoryWidgetFigures [N W H]...   (default: 5 4000 3000 and 9 2000 1500)
//        BitmapEditorMemoryWidgetFigures --open FILE...   (the editor's File > Open of each file)
//        BitmapEditorMemoryWidgetFigures --steps N W H | --open-one FILE | --empty   (one child)
#include "bitmapeditor/koBitmapEditor.h"
#include "bitmapeditor/koBitmapEditorAction.h"
#include "bitmapeditor/koBitmapEditorBlend.h"
#include "bitmaptools/actions/koBitmapEditorActionFile.h"
#include "bitmaptools/actions/koBitmapEditorActionUndo.h"
#include "platform/Bitmap.h"
#include "shell/koUndoService.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

struct TRun {
    bool Ok = false;
    double Seconds = 0;
    double PeakMiB = 0;
    QByteArray Out;
};

// Runs a program with its standard output into a file; its wall time and peak memory.
TRun Run(const QStringList& Arguments, const QString& OutFile)
{
    std::vector<QByteArray> storage;
    for (const QString& a : Arguments) storage.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : storage) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray out = OutFile.toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 1, out.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    TRun run;
    pid_t pid = 0;
    QElapsedTimer timer;
    timer.start();
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.Seconds = double(timer.nsecsElapsed()) / 1e9;
    run.Ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.PeakMiB = double(usage.ru_maxrss) / 1024.0;
    QFile file(OutFile);
    if (file.open(QIODevice::ReadOnly)) run.Out = file.readAll().trimmed();
    return run;
}

void InitializeUnits()
{
    koBitmapEditorAPI_Initialize();
    koBitmapEditorBlend_Initialize();
    koBitmapEditorAction_Initialize();
    koBitmapEditorActionUndo_Initialize();
    koBitmapEditorActionFile_Initialize();
}

// Colour gradients, different for each Seed, opaque: a photograph's worth of varied pixels.
void Fill(TColor32* Row, int Width, int y, int Seed)
{
    for (int x = 0; x < Width; ++x)
        Row[x] = 0xFF000000u | (uint32_t((x + Seed * 37) & 255) << 16) | (uint32_t((y + Seed * 11) & 255) << 8) |
                 uint32_t((x ^ y) & 255);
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

// The child: prints the bytes the history keeps, the bytes the steps changed and the milliseconds the
// editor takes to close.
int Steps(int Layers, int Width, int Height)
{
    InitializeUnits();
    auto editor = std::make_unique<TBitmapEditor>();
    {
        TBitmap picture(Width, Height, pf32bit);
        for (int y = 0; y < Height; ++y) Fill(reinterpret_cast<TColor32*>(picture.ScanLine(y)), Width, y, 0);
        picture.SetAlphaFormat(afDefined);
        editor->SetBitmap(picture);
    }
    auto undo = BitmapEditorActionService()->CreateAction(editor.get(), QStringLiteral("undo"));
    auto redo = BitmapEditorActionService()->CreateAction(editor.get(), QStringLiteral("redo"));
    if (!undo || !redo) return 2;
    IBitmapEditorLayers* layers = editor->GetLayers();
    int64_t changed = 0;
    const int64_t plane = int64_t(Width) * Height * 4;
    for (int i = 0; i < Layers; ++i) {
        Step(*editor, "Add layer", [&] {
            IBitmapEditorLayer* layer = layers->Add();
            layer->SetEnabled(true);
            layer->Select(true);
        });
        // The first layer takes the picture; the others are filled as a paste would fill them.
        if (i == 0) continue;
        Step(*editor, "Fill", [&] {
            TBitmap32& pixels = layers->GetLayer(i)->GetBitmap();
            for (int y = 0; y < Height; ++y) Fill(pixels.ScanLine(y), Width, y, i);
            pixels.Changed();
        });
        changed += plane;
    }
    TBitmap32& top = layers->GetLayer(Layers - 1)->GetBitmap();
    Step(*editor, "Stroke", [&] {
        for (int y = Height / 2; y < Height / 2 + 20; ++y)
            for (int x = Width / 4; x < Width / 4 + 400 && x < Width; ++x) top.SetPixel(x, y, 0xFFFF0000);
        top.Changed();
    });
    changed += int64_t(std::min(400, Width - Width / 4)) * 20 * 4;
    Step(*editor, "Invert", [&] {
        for (int y = 0; y < Height; ++y) {
            TColor32* row = top.ScanLine(y);
            for (int x = 0; x < Width; ++x) row[x] ^= 0x00FFFFFF;
        }
        top.Changed();
    });
    changed += plane;
    const int grownWidth = Width + 2 * (Width / 10);
    const int grownHeight = Height + 2 * (Height / 10);
    Step(*editor, "Resize Canvas", [&] { editor->ResizeImage(grownWidth, grownHeight, 0, 0, raCenter); });
    changed += int64_t(Layers) * grownWidth * grownHeight * 4;
    for (int i = 0; i < 3; ++i) undo->Execute(editor->GetBuffer());
    for (int i = 0; i < 3; ++i) redo->Execute(editor->GetBuffer());
    // The states and the bands of layer rows they share.
    const int64_t history =
        HistoryBytes(static_cast<TCustomBitmapEditorActionUndo*>(undo.get())->Stack()) + editor->UndoPixelBytes();

    QElapsedTimer timer;
    timer.start();
    undo.reset();
    redo.reset();
    editor.reset();
    std::printf("%lld %lld %.1f\n", static_cast<long long>(history), static_cast<long long>(changed),
                double(timer.nsecsElapsed()) / 1e6);
    return 0;
}

// The child: the editor's File > Open of one file; prints the pixels the editor then holds.
int OpenOne(const QString& File)
{
    InitializeUnits();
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

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 5 && std::strcmp(argv[1], "--steps") == 0) return Steps(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    if (argc == 3 && std::strcmp(argv[1], "--open-one") == 0) return OpenOne(QString::fromLocal8Bit(argv[2]));
    if (argc == 2 && std::strcmp(argv[1], "--empty") == 0) {
        InitializeUnits();
        return 0;
    }

    const QString self = QCoreApplication::applicationFilePath();
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    const TRun empty = Run({self, QStringLiteral("--empty")}, out);
    std::printf("empty program: peak %.1f MiB\n", empty.PeakMiB);

    if (argc >= 2 && std::strcmp(argv[1], "--open") == 0) {
        for (int i = 2; i < argc; ++i) {
            const QString file = QString::fromLocal8Bit(argv[i]);
            const TRun ours = Run({self, QStringLiteral("--open-one"), file}, out);
            std::printf("%s (%lld bytes)\n", qPrintable(QFileInfo(file).fileName()),
                        static_cast<long long>(QFileInfo(file).size()));
            if (!ours.Ok || ours.Out.startsWith("refused")) {
                std::printf("  editor: %s\n", ours.Ok ? ours.Out.constData() : "failed");
                continue;
            }
            const double pixels = MiB(ours.Out.split(' ').value(0).toLongLong() * 4);
            const double above = ours.PeakMiB - empty.PeakMiB;
            std::printf("  editor open  %6.2f s   peak %7.1f MiB above the empty program; pixels %7.1f MiB: ratio %.2f"
                        "  (target at most 2.00)\n",
                        ours.Seconds, above, pixels, above / pixels);
        }
        return 0;
    }

    std::vector<std::array<int, 3>> cases;
    for (int i = 1; i + 2 < argc; i += 3) cases.push_back({std::atoi(argv[i]), std::atoi(argv[i + 1]), std::atoi(argv[i + 2])});
    if (cases.empty()) cases = {{5, 4000, 3000}, {9, 2000, 1500}};

    const bool magick = QFileInfo::exists(QStringLiteral("/usr/bin/convert"));
    const TRun magickEmpty =
        magick ? Run({QStringLiteral("/usr/bin/convert"), QStringLiteral("-size"), QStringLiteral("1x1"),
                      QStringLiteral("xc:none"), QStringLiteral("null:")},
                     out)
               : TRun{};
    for (const auto& [layers, width, height] : cases) {
        const int grownWidth = width + 2 * (width / 10);
        const int grownHeight = height + 2 * (height / 10);
        const double pixels = MiB(int64_t(layers) * grownWidth * grownHeight * 4);
        std::printf("%d layers of %d x %d, grown to %d x %d: %.1f MiB of pixels\n", layers, width, height, grownWidth,
                    grownHeight, pixels);
        const TRun ours = Run({self, QStringLiteral("--steps"), QString::number(layers), QString::number(width),
                               QString::number(height)},
                              out);
        if (!ours.Ok) {
            std::printf("  editor: failed\n");
            continue;
        }
        const QList<QByteArray> fields = ours.Out.split(' ');
        const double above = ours.PeakMiB - empty.PeakMiB;
        const double history = MiB(fields.value(0).toLongLong());
        const double changed = MiB(fields.value(1).toLongLong());
        std::printf("  editor      %7.2f s  peak %7.1f MiB above the empty program: %.2f x the pixels  (target at most 2.00)\n",
                    ours.Seconds, above, above / pixels);
        std::printf("  history     %7.1f MiB for %.1f MiB changed: %.2f  (target at most 1.00)\n", history, changed,
                    history / changed);
        std::printf("  close       %7.1f ms with the history  (target at most 1000)\n", fields.value(2).toDouble());
        if (!magick) continue;
        const QString picture = dir.filePath(QStringLiteral("picture.ppm"));
        WritePeerPicture(picture, width, height);
        const TRun theirs =
            Run({QStringLiteral("/usr/bin/convert"), picture, QStringLiteral("-alpha"), QStringLiteral("on"),
                 QStringLiteral("-duplicate"), QString::number(layers - 1), QStringLiteral("-negate"),
                 QStringLiteral("-gravity"), QStringLiteral("center"), QStringLiteral("-background"),
                 QStringLiteral("none"), QStringLiteral("-extent"),
                 QStringLiteral("%1x%2").arg(grownWidth).arg(grownHeight), QStringLiteral("null:")},
                out);
        QFile::remove(picture);
        if (!theirs.Ok) {
            std::printf("  convert: failed\n");
            continue;
        }
        const double theirAbove = theirs.PeakMiB - magickEmpty.PeakMiB;
        std::printf("  convert     %7.2f s  peak %7.1f MiB above convert of 1 x 1: %.2f x the pixels;"
                    " editor / convert: %.2f\n",
                    theirs.Seconds, theirAbove, theirAbove / pixels, above / theirAbove);
    }
    return 0;
}
