// How long the window's thread is busy at a stretch, and what memory the process peaks at, while a person
// opens a hostile module in the main window as it ships and chooses every item of its tree, one after the
// other (the preview, the variants' buttons and, for pictures, the docked editor made and painted).
// A heartbeat timer of the window's thread (every 5 ms) records the longest gap between two of its ticks:
// the longest stretch the thread did not answer. Each module is a child process of its own; the peak is
// the child's ru_maxrss above the same program showing the empty main window. The peer is ImageMagick's
// `convert` decoding the module's first picture (a PNG, GIF, JPEG or RLE bitmap found in its bytes) to null:, under a
// policy of this program's that lets it hold the whole picture in memory.
// Usage: PictureChoiceWidgetFigures [FILE...]
//   FILE: a module (.res, .exe, .dll, .rc; a .gz is unpacked first), or a shell script that writes RC
//   scripts into the current folder (make-rc-bombs.sh of the reproducers), whose .rc files are then opened.
//   Without files: the fuzz corpus's hostile modules. A RES file of three 4096 x 4096 RCDATA PNGs is always
//   added.
//        PictureChoiceWidgetFigures --gestures [FILE...]   (every gesture on one item of each module: below)
//        PictureChoiceWidgetFigures --one MODULE | --gesture-one MODULE [PICTURE] | --empty-window   (one child)
// Gestures: each module (a copy of it) is opened the same way and its first item is chosen, then its
// docked editor opened again by the Edit pane's own command ("Edit as"), an edit made as a person makes
// it (a pen stroke of mouse events on a bitmap editor's canvas; elsewhere a click in the editor and a key:
// Delete in a dialog, a letter in a text), undone with Ctrl+Z and redone with Ctrl+Shift+Z where the focus
// is, another item chosen and the first chosen back (the editor made anew; a module of one item: its type's node
// chosen between), and the module saved with Ctrl+S. For each gesture: the longest busy stretch of the window's thread
// and the process's peak after it. A picture given as FILE (PNG, JPEG, BMP...) is loaded instead by the
// bitmap editor's Load image into a module of one 64 x 64 bitmap. The saved file is read back by windres.
#include "../app/Units.h"
#include "ChildRun.h"
#include "PeerRatio.h"
#include "app/main.h"
#include "bitmapeditor/koBitmapEditorView.h"
#include "bitmaptools/actions/koBitmapEditorActionFile.h"
#include "editors/koAtelierBitmap.h"
#include "editors/koAtelierDialog.h"
#include "model/koResourcesModule.h"
#include "shell/koAtelierFrame.h"
#include "shell/koAtelierFrameTree.h"
#include "shell/koTreeView.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QMenu>
#include <QPainter>
#include <QProcess>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// The window's questions answered without a person: nothing saved, errors printed to stderr.
class TQuietPrompts : public IMainFormPrompts {
public:
    TAnswer Confirm(QWidget*, const QString&) override { return paNo; }
    bool Warning(QWidget*, const QString&, bool) override { return false; }
    void Information(QWidget*, const QString&) override {}
    // On the standard output, where the parent reads it beside the figures.
    void Error(QWidget*, const QString&, const QString& Text) override
    {
        std::printf("error %s\n", qPrintable(QString(Text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
    }
    bool ErrorConfirm(QWidget*, const QString&, const QString&) override { return false; }
    // File > Open is answered with the module of the run.
    bool ExecuteOpen(QWidget*, TOpenDialogState& State) override
    {
        if (OpenName.isEmpty()) return false;
        State.FileNames = QStringList{OpenName};
        State.FileName = OpenName;
        return true;
    }
    QString OpenName;
    bool ExecuteSave(QWidget*, TSaveModuleDialog&) override { return false; }
    bool ExecuteSaveFile(QWidget*, TOpenDialogState&) override { return false; }
};

void Settle()
{
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

// The window's thread's heartbeat: the longest gap between two ticks and what was going on then.
class THeartbeat {
public:
    ~THeartbeat()
    {
        if (FSchedStat >= 0) ::close(FSchedStat);
    }
    THeartbeat(const THeartbeat&) = delete;
    THeartbeat& operator=(const THeartbeat&) = delete;
    THeartbeat()
    {
        FTimer.setInterval(5);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
        FClock.start();
        FTimer.start();
    }
    void SetPhase(const QString& Phase)
    {
        // A stretch that starts in one phase is counted in the phase it ends in.
        FPhase = Phase;
    }
    qint64 Longest() const { return FLongest; }
    const QString& LongestPhase() const { return FLongestPhase; }
    // The phase's own longest gap, then a new phase begins. Cpu, when given, is the processor time the
    // window's thread itself used in that gap: on a loaded machine the gap also holds the time other
    // processes had the processor.
    // Ready, when given, is the time the thread was ready to run in that gap and waited for a processor
    // (the scheduler's own count): what is left of the gap past Cpu and Ready the thread slept (a lock, a
    // worker, the disk).
    qint64 TakePhaseLongest(qint64* Cpu = nullptr, qint64* Ready = nullptr)
    {
        Tick();
        const qint64 longest = FPhaseLongest;
        if (Cpu) *Cpu = FPhaseLongestCpu;
        if (Ready) *Ready = FPhaseLongestReady;
        FPhaseLongest = 0;
        FPhaseLongestCpu = 0;
        FPhaseLongestReady = 0;
        return longest;
    }

private:
    static qint64 ThreadCpuMs()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
    }
    // The thread's time waiting on a run queue, from the scheduler's statistics (0 where it keeps none).
    qint64 ThreadReadyMs()
    {
        if (FSchedStat < 0) return 0;
        char text[96] = {};
        if (::lseek(FSchedStat, 0, SEEK_SET) != 0 || ::read(FSchedStat, text, sizeof text - 1) <= 0) return 0;
        unsigned long long run = 0, waited = 0;
        if (std::sscanf(text, "%llu %llu", &run, &waited) != 2) return 0;
        return qint64(waited / 1000000);
    }
    void Tick()
    {
        const qint64 now = FClock.elapsed();
        const qint64 gap = now - FLast;
        const qint64 cpu = ThreadCpuMs();
        const qint64 ready = ThreadReadyMs();
        FLast = now;
        if (gap >= FPhaseLongest) {
            FPhaseLongestCpu = cpu - FLastCpu;
            FPhaseLongestReady = ready - FLastReady;
        }
        // ATELIER_BENCH_GAPS=MS: every stretch past MS on the standard error, with its end on the monotonic
        // clock (what perf's -k CLOCK_MONOTONIC records), to find it in a trace.
        if (FReportGaps > 0 && gap >= FReportGaps) {
            timespec t{};
            clock_gettime(CLOCK_MONOTONIC, &t);
            std::fprintf(stderr, "stretch %s %lld ms own %lld ready %lld ends %lld.%06ld\n", qPrintable(FPhase),
                         static_cast<long long>(gap), static_cast<long long>(cpu - FLastCpu),
                         static_cast<long long>(ready - FLastReady), static_cast<long long>(t.tv_sec), t.tv_nsec / 1000);
        }
        FLastCpu = cpu;
        FLastReady = ready;
        FPhaseLongest = std::max(FPhaseLongest, gap);
        if (gap > FLongest) {
            FLongest = gap;
            FLongestPhase = FPhase;
        }
    }
    int FSchedStat = ::open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
    qint64 FReportGaps = qEnvironmentVariableIntValue("ATELIER_BENCH_GAPS");
    QTimer FTimer;
    QElapsedTimer FClock;
    qint64 FLast = 0;
    qint64 FLastReady = ThreadReadyMs();
    qint64 FPhaseLongestReady = 0;
    qint64 FLongest = 0;
    qint64 FPhaseLongest = 0;
    qint64 FLastCpu = ThreadCpuMs();
    qint64 FPhaseLongestCpu = 0;
    QString FLongestPhase;
    QString FPhase;
};

// Every item of the module's tree, parents before their children. Of a parent's children past a hundred
// (an animation's frames), the first two, the middle one and the last: each choice costs the same.
void CollectItems(TResourceItemList* Items, std::vector<TCustomResourceItem*>& All, bool Children = false)
{
    if (!Items) return;
    const int count = Items->Count();
    for (int i = 0; i < count; ++i) {
        if (Children && count > 100 && i > 1 && i != count / 2 && i != count - 1) continue;
        TCustomResourceItem* item = Items->Items(i);
        All.push_back(item);
        if (item->HasItems()) CollectItems(item->Items(), All, true);
    }
}

// Waits (the window's thread answering) until a bitmap editor that loads its picture in the background
// has it, for at most Limit ms.
void AwaitEditor(TFrameAtelier* Atelier, int Limit)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < Limit) {
        IResourceItemEditorPtr opened = Atelier->GetResourceItemEditor();
        auto* frame = opened ? dynamic_cast<TFrameAtelierBitmap*>(opened->GetControl()) : nullptr;
        if (!frame || !frame->Loading()) return;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// The child: the module opened in the window, then every item chosen in turn. Prints "open MS GAP", one
// line "item INDEX MS GAP NAME" a choice, and "longest GAP PHASE".
int ChooseAll(const QString& File)
{
    auto prompts = std::make_unique<TQuietPrompts>();
    prompts->OpenName = File;
    auto form = std::make_unique<TFormMain>(std::move(prompts));
    form->resize(1200, 800);
    form->show();
    Settle();
    THeartbeat beat;
    Settle();
    beat.TakePhaseLongest();
    beat.SetPhase(QStringLiteral("open"));
    QElapsedTimer timer;
    timer.start();
    // As a person opens it: File > Open, whose refusals the window reports.
    form->Action(QStringLiteral("ActionFileOpen"))->trigger();
    Settle();
    std::printf("open %lld %lld\n", static_cast<long long>(timer.elapsed()), static_cast<long long>(beat.TakePhaseLongest()));
    std::fflush(stdout);
    TFrameAtelier* atelier = form->FrameAtelier();
    TCustomResourceModule* module = atelier->ResourceModule();
    if (module) {
        std::vector<TCustomResourceItem*> items;
        CollectItems(module->Items(), items);
        for (size_t i = 0; i < items.size(); ++i) {
            TCustomResourceItem* item = items[i];
            // The kind and, for named or numbered items, the name (an animation's frames have none).
            QString name = QString::fromLatin1(item->metaObject()->className());
            if (item->Module()) name += QLatin1Char(' ') + (item->NameIsInteger() ? QString::number(item->NameInteger()) : QString(item->Name()));
            beat.SetPhase(QStringLiteral("item %1 (%2)").arg(i).arg(name));
            timer.restart();
            atelier->SelectResourceItem(item);
            Settle();
            if (atelier->SelectPending()) atelier->TimerSelectTimer();
            Settle();
            AwaitEditor(atelier, 120000);
            form->grab();
            Settle();
            std::printf("item %zu %lld %lld %s\n", i, static_cast<long long>(timer.elapsed()),
                        static_cast<long long>(beat.TakePhaseLongest()), qPrintable(name));
            std::fflush(stdout);
        }
    }
    beat.SetPhase(QStringLiteral("close"));
    form->close();
    form.reset();
    Settle();
    std::printf("longest %lld %s\n", static_cast<long long>(beat.Longest()), qPrintable(beat.LongestPhase()));
    std::fflush(stdout);
    return 0;
}

// The process's peak so far, in KiB: its own memory's high-water mark (bench/MeasuredChild.h says why not
// ru_maxrss).
long PeakKiB()
{
    if (const long own = HighWaterKiB()) return own;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Where the point of the bitmap editor's canvas at the fractions (Fx, Fy) of the part of the picture in
// sight lies, in the window's coordinates.
QPoint OnCanvas(TFormMain& Form, TBitmapEditor& Editor, double Fx, double Fy)
{
    TImgView32Ex* view = Editor.Image();
    const QPoint size = Editor.GetImageSize();
    const QRect picture(view->BitmapToControl(QPoint(0, 0)), view->BitmapToControl(size) - QPoint(1, 1));
    const QRect seen = picture.intersected(view->viewport()->rect());
    const QPoint local(seen.left() + int(Fx * seen.width()), seen.top() + int(Fy * seen.height()));
    return Form.mapFromGlobal(view->viewport()->mapToGlobal(local));
}

// The child of --gestures: File (a copy the parent made) opened in the window, its first item chosen, its
// editor opened again, an edit (a pen stroke, Picture loaded, or a click and a key), Ctrl+Z, Ctrl+Shift+Z,
// another item chosen and this one chosen back, Ctrl+S. Prints "item NAME", "editor CLASS", and a line "gesture NAME MS GAP PEAK_KIB MODIFIED CPU_MS READY_MS" each
// (CPU_MS: the window thread's own processor time in its longest gap; READY_MS: its time ready to run there).
int Gestures(const QString& File, const QString& Picture)
{
    auto prompts = std::make_unique<TQuietPrompts>();
    prompts->OpenName = File;
    auto form = std::make_unique<TFormMain>(std::move(prompts));
    form->resize(1200, 800);
    form->show();
    Settle();
    THeartbeat beat;
    Settle();
    TFrameAtelier* atelier = form->FrameAtelier();
    QElapsedTimer timer;
    // A gesture made from here, as input arrives between two turns of the event loop, then the window
    // left to finish (an editor reading in the background) and painted.
    const auto gesture = [&](const char* Name, const std::function<void()>& Work) {
        beat.TakePhaseLongest();
        beat.SetPhase(QString::fromLatin1(Name));
        timer.restart();
        Work();
        Settle();
        AwaitEditor(atelier, 120000);
        form->grab();
        Settle();
        TCustomResourceModule* module = atelier->ResourceModule();
        qint64 cpu = 0, ready = 0;
        const qint64 longest = beat.TakePhaseLongest(&cpu, &ready);
        std::printf("gesture %s %lld %lld %ld %d %lld %lld\n", Name, static_cast<long long>(timer.elapsed()),
                    static_cast<long long>(longest), PeakKiB(), module && module->Modified() ? 1 : 0, static_cast<long long>(cpu),
                    static_cast<long long>(ready));
        std::fflush(stdout);
    };
    gesture("open", [&] { form->Action(QStringLiteral("ActionFileOpen"))->trigger(); });
    TCustomResourceModule* module = atelier->ResourceModule();
    if (!module || module->Items()->Count() == 0) return 2;
    TCustomResourceItem* item = module->Items()->Items(0);
    std::printf("item %s %s\n", item->metaObject()->className(),
                qPrintable(item->NameIsInteger() ? QString::number(item->NameInteger()) : QString(item->Name())));
    gesture("choose", [&] {
        atelier->SelectResourceItem(item);
        Settle();
        if (atelier->SelectPending()) atelier->TimerSelectTimer();
    });
    // The Edit pane's menu lists the editors of the item, the one shown first; choosing it opens it anew.
    gesture("edit-open", [&] {
        atelier->PopupEdit();
        for (QAction* action : atelier->PopupActionBarEdit()->actions())
            if (action->isCheckable()) {
                action->trigger();
                break;
            }
    });
    IResourceItemEditorPtr opened = atelier->GetResourceItemEditor();
    QWidget* control = opened ? opened->GetControl() : nullptr;
    std::printf("editor %s\n", control ? control->metaObject()->className() : "-");
    if (!control) return 0;
    QWindow* window = form->windowHandle();
    auto* bitmap = dynamic_cast<TFrameAtelierBitmap*>(control);
    if (bitmap && bitmap->Editor() && !Picture.isEmpty()) {
        gesture("load", [&] {
            for (TActionAction* action : bitmap->ActionActions())
                if (action->objectName() == QLatin1String("file.open"))
                    if (auto* file = dynamic_cast<TCustomBitmapEditorActionFile*>(action->Action().get())) {
                        // The file dialog answered with the picture, as a person picks it.
                        file->ExecuteDialog = [&](QDialog& Dialog) {
                            static_cast<QFileDialog&>(Dialog).selectFile(Picture);
                            return int(QDialog::Accepted);
                        };
                        action->trigger();
                    }
        });
    } else if (bitmap && bitmap->Editor()) {
        TBitmapEditor* editor = bitmap->Editor();
        editor->SetTool(editor->ToolByIdent(QStringLiteral("pen")));
        Settle();
        // A zigzag across the middle of the picture in sight, a move every few pixels as a mouse sends them.
        // Also how long after the button is let go the caption says the module changed (the mark), and
        // the window answers the next input (a posted event delivered).
        qint64 markMs = -1, answerMs = -1;
        gesture("edit", [&] {
            QTest::mousePress(window, Qt::LeftButton, {}, OnCanvas(*form, *editor, 0.2, 0.5));
            for (int k = 1; k <= 40; ++k) QTest::mouseMove(window, OnCanvas(*form, *editor, 0.2 + 0.015 * k, k % 2 ? 0.4 : 0.6));
            QElapsedTimer released;
            released.start();
            QTest::mouseRelease(window, Qt::LeftButton, {}, OnCanvas(*form, *editor, 0.8, 0.6));
            bool answered = false;
            QMetaObject::invokeMethod(form.get(), [&] { answered = true; answerMs = released.elapsed(); }, Qt::QueuedConnection);
            // An edit that changes nothing leaves no mark: looked for a few seconds past the answer.
            while (released.elapsed() < 20000 && (!answered || (markMs < 0 && released.elapsed() < answerMs + 3000))) {
                if (markMs < 0 && form->windowTitle().contains(QStringLiteral("Changed"))) markMs = released.elapsed();
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            }
        });
        std::printf("mark %lld %lld\n", static_cast<long long>(markMs), static_cast<long long>(answerMs));
    } else {
        // A click in the middle of the editor, then a key: Delete takes the control clicked from a dialog,
        // a letter goes into a text.
        gesture("edit", [&] {
            QTest::mouseClick(window, Qt::LeftButton, {}, form->mapFromGlobal(control->mapToGlobal(control->rect().center())));
            QWidget* focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : control, dynamic_cast<TFrameAtelierDialog*>(control) ? Qt::Key_Delete : Qt::Key_X);
        });
    }
    const auto key = [&](int Key, Qt::KeyboardModifiers Modifiers) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus->window() == form.get())
            QTest::keyClick(focus, Qt::Key(Key), Modifiers);
        else
            QTest::keyClick(window, Qt::Key(Key), Modifiers);
    };
    gesture("undo", [&] { key(Qt::Key_Z, Qt::ControlModifier); });
    gesture("redo", [&] { key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); });
    // The editor goes with it (the one kept here is let go first, as the pane holds the only one), and
    // comes back made anew for the item chosen again: another item of the module, else its type's node.
    opened.reset();
    control = nullptr;
    gesture("rechoose", [&] {
        if (module->Items()->Count() > 1)
            atelier->SelectResourceItem(module->Items()->Items(1));
        else if (TTreeNodeResourceType* type = atelier->FindTypeNode(item->ResourceType()))
            atelier->TreeViewResources()->setCurrentItem(type);
        Settle();
        if (atelier->SelectPending()) atelier->TimerSelectTimer();
        Settle();
        atelier->SelectResourceItem(item);
        Settle();
        if (atelier->SelectPending()) atelier->TimerSelectTimer();
    });
    // How long a person's input waits for the save (a click on a menu, say): once the status line says the
    // save began, a mouse move over the status line goes to the window as the mouse sends it, and the time
    // until the window takes it is noted (-1: the save ended before the status line was looked at).
    qint64 inputMs = -1;
    QElapsedTimer inputSent;
    struct TMoveSeen : QObject {
        std::function<void()> Seen;
        bool eventFilter(QObject*, QEvent* Event) override
        {
            if (Event->type() == QEvent::MouseMove && Seen) Seen();
            return false;
        }
    } moveSeen;
    moveSeen.Seen = [&] {
        if (inputSent.isValid() && inputMs < 0) inputMs = inputSent.elapsed();
    };
    window->installEventFilter(&moveSeen);
    QTimer inputProbe;
    inputProbe.setInterval(5);
    QObject::connect(&inputProbe, &QTimer::timeout, [&] {
        if (inputSent.isValid() || form->StatusText(0).isEmpty()) return;
        inputSent.start();
        QTest::mouseMove(window, QPoint(form->width() / 3, form->height() - 4));
    });
    gesture("save", [&] {
        inputProbe.start();
        key(Qt::Key_S, Qt::ControlModifier);
        inputProbe.stop();
        while (inputSent.isValid() && inputMs < 0 && inputSent.elapsed() < 120000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    });
    window->removeEventFilter(&moveSeen);
    std::printf("saveinput %lld\n", static_cast<long long>(inputMs));
    opened.reset();
    form->close();
    form.reset();
    Settle();
    return 0;
}

// A RES file of one 64 x 64 bitmap of 24 bits: what the bitmap editor loads a picture into.
void WriteSmallBitmapRes(const QString& Name)
{
    QFile file(Name);
    if (!file.open(QIODevice::WriteOnly)) return;
    auto dword = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto word = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    auto header = [&](uint32_t DataSize, uint16_t Type) -> QByteArray {
        return dword(DataSize) + dword(32) + word(0xFFFF) + word(Type) + word(0xFFFF) + word(Type ? 1 : 0) + dword(0) +
               word(Type ? 0x1030 : 0) + word(Type ? 0x0409 : 0) + dword(0) + dword(0);
    };
    const int side = 64;
    const uint32_t pixels = side * side * 3;
    file.write(header(0, 0));
    file.write(header(40 + pixels, 2));
    file.write(dword(40) + dword(side) + dword(side) + word(1) + word(24) + dword(0) + dword(pixels) + dword(2835) + dword(2835) +
               dword(0) + dword(0));
    file.write(QByteArray(int(pixels), char(0xC0)));
}

// A RES file of Count RCDATA items, each a Side x Side PNG of blocks of colour (it compresses well: the
// module stays well under 1 MB).
void WriteRcDataPngRes(const QString& Name, int Side, int Count)
{
    QFile file(Name);
    if (!file.open(QIODevice::WriteOnly)) return;
    auto dword = [](uint32_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 4); };
    auto word = [](uint16_t v) { return QByteArray(reinterpret_cast<const char*>(&v), 2); };
    auto header = [&](uint32_t DataSize, uint16_t Type, uint16_t Id) -> QByteArray {
        return dword(DataSize) + dword(32) + word(0xFFFF) + word(Type) + word(0xFFFF) + word(Id) + dword(0) +
               word(Type ? 0x1030 : 0) + word(Type ? 0x0409 : 0) + dword(0) + dword(0);
    };
    file.write(header(0, 0, 0));
    for (int i = 0; i < Count; ++i) {
        QImage image(Side, Side, QImage::Format_ARGB32);
        image.fill(QColor::fromHsv(i * 97 % 360, 200, 220));
        QPainter painter(&image);
        for (int y = 0; y < Side; y += 256)
            for (int x = (y / 256) % 2 * 256; x < Side; x += 512) painter.fillRect(x, y, 256, 256, QColor(20 * i, 40, 90, 160));
        painter.end();
        QByteArray png;
        {
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
        }
        file.write(header(uint32_t(png.size()), 10, uint16_t(i + 1)));
        file.write(png);
        file.write(QByteArray((4 - png.size() % 4) % 4, '\0'));
    }
}

// The first picture a file holds (PNG, GIF, JPEG, an RLE bitmap or a 24- or 32-bit one), written to Folder;
// empty when it holds none.
QString ExtractPicture(const QString& From, const QString& Folder)
{
    QFile file(From);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    struct TKind {
        QByteArray Start, End;
        int Tail;
        const char* Suffix;
    };
    const TKind kinds[] = {{QByteArray("\x89PNG\r\n\x1a\n", 8), "IEND", 8, "png"},
                           {"GIF89a", QByteArray(), 0, "gif"},
                           {"GIF87a", QByteArray(), 0, "gif"},
                           {QByteArray("\xFF\xD8\xFF", 3), QByteArray("\xFF\xD9", 2), 2, "jpg"}};
    qsizetype best = -1;
    const TKind* kind = nullptr;
    for (const TKind& k : kinds) {
        const qsizetype at = bytes.indexOf(k.Start);
        if (at >= 0 && (best < 0 || at < best)) {
            best = at;
            kind = &k;
        }
    }
    // A bitmap resource (a DIB: a 40-byte header, its palette and its runs or rows), written as a bitmap file.
    const auto le = [&](qsizetype At, int Bytes) {
        uint32_t v = 0;
        for (int i = Bytes - 1; i >= 0; --i) v = v << 8 | uint8_t(bytes[At + i]);
        return v;
    };
    for (qsizetype at = bytes.indexOf(QByteArray("\x28\0\0\0", 4)); at >= 0 && at + 40 <= bytes.size() && (best < 0 || at < best);
         at = bytes.indexOf(QByteArray("\x28\0\0\0", 4), at + 1)) {
        const uint32_t bits = le(at + 14, 2), compression = le(at + 16, 4);
        const bool rows = (bits == 24 || bits == 32) && compression == 0;
        if (le(at + 12, 2) != 1 || !((bits == 8 && compression == 1) || (bits == 4 && compression == 2) || rows)) continue;
        const qsizetype colours = le(at + 32, 4) ? qsizetype(le(at + 32, 4)) : rows ? 0 : qsizetype(1) << bits;
        // Rows as they are may leave the image's size 0: it is the rows' (padded to 4 bytes) times the height.
        const qsizetype height = std::abs(int32_t(le(at + 8, 4)));
        const qsizetype size = le(at + 20, 4) ? qsizetype(le(at + 20, 4)) : rows ? (qsizetype(le(at + 4, 4)) * bits + 31) / 32 * 4 * height : 0;
        const qsizetype length = 40 + colours * 4 + size;
        if (colours > 256 || at + length > bytes.size()) continue;
        QByteArray bmp("BM");
        for (const uint32_t v : {uint32_t(14 + length), 0u, uint32_t(14 + 40 + colours * 4)})
            for (int i = 0; i < 4; ++i) bmp.append(char(v >> (8 * i)));
        const QString name = Folder + QStringLiteral("/picture.bmp");
        QFile out(name);
        if (!out.open(QIODevice::WriteOnly) || out.write(bmp + bytes.mid(at, length)) <= 0) return {};
        return name;
    }
    if (!kind) return {};
    // A GIF runs to the end of the data that holds it, as far as this search knows.
    qsizetype end = kind->End.isEmpty() ? bytes.size() : bytes.indexOf(kind->End, best);
    if (end < 0) return {};
    if (!kind->End.isEmpty()) end += kind->Tail;
    const QString name = Folder + QStringLiteral("/picture.") + QLatin1String(kind->Suffix);
    QFile out(name);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes.mid(best, end - best)) <= 0) return {};
    return name;
}

QString WriteMagickPolicy(const QString& Folder)
{
    QDir().mkpath(Folder);
    QFile file(Folder + QStringLiteral("/policy.xml"));
    if (file.open(QIODevice::WriteOnly))
        file.write("<policymap>\n"
                   "  <policy domain=\"resource\" name=\"memory\" value=\"32GiB\"/>\n"
                   "  <policy domain=\"resource\" name=\"map\" value=\"32GiB\"/>\n"
                   "  <policy domain=\"resource\" name=\"area\" value=\"8GP\"/>\n"
                   "  <policy domain=\"resource\" name=\"disk\" value=\"32GiB\"/>\n"
                   "  <policy domain=\"resource\" name=\"width\" value=\"64KP\"/>\n"
                   "  <policy domain=\"resource\" name=\"height\" value=\"64KP\"/>\n"
                   "</policymap>\n");
    return Folder;
}

const QString Convert = QStringLiteral("/usr/bin/convert");

// A picture file rather than a module: it is loaded into a bitmap by the editor's Load image.
bool IsPictureFile(const QString& File)
{
    static const QStringList suffixes{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("bmp"),
                                      QStringLiteral("gif"), QStringLiteral("psd"), QStringLiteral("lay")};
    return suffixes.contains(QFileInfo(File).suffix().toLower());
}

// --gestures: one child a file, one row a child. Each gesture cell is its longest busy stretch; the
// peaks are above the empty window's.
int GestureTable(const QString& Self, const QStringList& Files, const QTemporaryDir& Dir, const QString& Out, double EmptyPeakMiB)
{
    const QString windres = QStringLiteral("x86_64-w64-mingw32-windres");
    std::printf("aims: each gesture keeps the window's thread busy at most 1000 ms at a stretch (cells past it in bold);\n"
                "peak at most 300 MiB above the empty window to show the item, 556 MiB to edit it;\n"
                "cells: the stretch [the thread's own processor time in it; past 250 ms, its time ready to run and waiting for a processor];\n"
                "Ctrl+S: (input after N ms) is how long a mouse move sent once the status line said the save began waited for it\n");
    std::printf("| module | bytes | item (editor) | open | choose | open editor | edit | Ctrl+Z | Ctrl+Shift+Z | chosen again |"
                " Ctrl+S | peak shown / edited | saved, read back by windres |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    QStringList notes;
    for (const QString& file : Files) {
        const bool picture = IsPictureFile(file);
        // The window saves over a copy; a picture goes into a module of one small bitmap.
        const QString copy = Dir.filePath(QStringLiteral("saved-") + QFileInfo(file).fileName() + (picture ? QStringLiteral(".res") : QString()));
        QFile::remove(copy);
        if (picture)
            WriteSmallBitmapRes(copy);
        else
            QFile::copy(file, copy);
        QFile(copy).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        const qint64 bytesBefore = QFileInfo(copy).size();
        const QDateTime stampBefore = QFileInfo(copy).lastModified();
        QStringList arguments{Self, QStringLiteral("--gesture-one"), copy};
        if (picture) arguments << file;
        const TRun ours = Run(arguments, Out, QString(), 900);
        QString item = QStringLiteral("-"), editor = QStringLiteral("-"), errors;
        QMap<QString, QString> cells;
        QString markNote, saveInputNote;
        long chosenKiB = 0, lastKiB = 0;
        qint64 worstGap = -1;
        QString worstName;
        for (const QByteArray& line : ours.Out.split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.value(0) == "item") item = QString::fromUtf8(line.mid(5));
            if (f.value(0) == "editor") editor = QString::fromUtf8(f.value(1));
            if (f.value(0) == "error" && errors.isEmpty()) errors = QString::fromUtf8(line.mid(6)).left(120);
            if (f.value(0) == "saveinput") {
                saveInputNote = f.value(1).toLongLong() >= 0 ? QStringLiteral(" (input after %1 ms)").arg(QString::fromUtf8(f.value(1))) : QString();
                continue;
            }
            if (f.value(0) == "mark") {
                markNote = QStringLiteral("; marked after %1 ms, next input after %2 ms").arg(QString::fromUtf8(f.value(1)), QString::fromUtf8(f.value(2)));
                continue;
            }
            if (f.value(0) != "gesture") continue;
            const QString name = QString::fromUtf8(f.value(1));
            const qint64 gap = f.value(3).toLongLong();
            const long peak = f.value(4).toLong();
            if (gap > worstGap) worstGap = gap, worstName = name;
            QString cell = QStringLiteral("%1 ms").arg(gap);
            if (gap > 1000) cell = QStringLiteral("**") + cell + QStringLiteral("**");
            // The window's thread's own processor time in that stretch.
            // and, for a stretch past a quarter of a second, how much of it the thread was ready and waited for a
            // processor (the rest past both it slept: a lock, a worker, the disk).
            if (!f.value(7).isEmpty() && gap >= 250)
                cell += QStringLiteral(" [%1; ready %2]").arg(QString::fromUtf8(f.value(6)), QString::fromUtf8(f.value(7)));
            else if (!f.value(6).isEmpty())
                cell += QStringLiteral(" [%1]").arg(QString::fromUtf8(f.value(6)));
            // An edit that left the module as it was says so.
            if ((name == QLatin1String("edit") || name == QLatin1String("load")) && f.value(5) == "0") cell += QStringLiteral(" (no change)");
            cells[name == QLatin1String("load") ? QStringLiteral("edit") : name] = cell;
            if (name == QLatin1String("choose")) chosenKiB = peak;
            lastKiB = std::max(lastKiB, peak);
        }
        // The mark's delay goes into the edit's cell, after its longest stretch.
        if (!markNote.isEmpty() && cells.contains(QStringLiteral("edit")))
            cells[QStringLiteral("edit")] = cells[QStringLiteral("edit")] + QStringLiteral(" (") + markNote.mid(2) + QLatin1Char(')');
        // How long a person's input waited for the save goes into its cell.
        if (!saveInputNote.isEmpty() && cells.contains(QStringLiteral("save")))
            cells[QStringLiteral("save")] = cells[QStringLiteral("save")] + saveInputNote;
        const auto cell = [&](const char* Name) { return cells.value(QString::fromLatin1(Name), QStringLiteral("-")); };
        QString saved = QStringLiteral("not saved");
        if (QFileInfo(copy).lastModified() != stampBefore || QFileInfo(copy).size() != bytesBefore) {
            const TRun read = Run({windres, QStringLiteral("-J"), QStringLiteral("res"), QStringLiteral("-O"), QStringLiteral("rc"), copy,
                                   QStringLiteral("-o"), Dir.filePath(QStringLiteral("readback.rc"))},
                                  Out, QString(), 300);
            saved = QStringLiteral("%1 -> %2 bytes, %3").arg(bytesBefore).arg(QFileInfo(copy).size()).arg(read.Ok ? QStringLiteral("read") : QStringLiteral("refused"));
        }
        const QString status = ours.TimedOut ? QStringLiteral(" (killed after %1 s)").arg(ours.Seconds, 0, 'f', 0)
                               : ours.Ok    ? QString()
                                            : QStringLiteral(" (failed)");
        std::printf("| %s%s | %lld | %s (%s) | %s | %s | %s | %s | %s | %s | %s | %s | %.1f / %.1f MiB | %s |\n",
                    qPrintable(QFileInfo(file).fileName()), qPrintable(status), static_cast<long long>(QFileInfo(file).size()),
                    qPrintable(item), qPrintable(editor), qPrintable(cell("open")), qPrintable(cell("choose")),
                    qPrintable(cell("edit-open")), qPrintable(cell("edit")), qPrintable(cell("undo")), qPrintable(cell("redo")),
                    qPrintable(cell("rechoose")), qPrintable(cell("save")), std::max(0.0, double(chosenKiB) / 1024 - EmptyPeakMiB),
                    std::max(0.0, double(lastKiB) / 1024 - EmptyPeakMiB), qPrintable(saved));
        if (!errors.isEmpty()) notes << QStringLiteral("%1: the window said \"%2\"").arg(QFileInfo(file).fileName(), errors);
        // The peer: convert decoding the picture the item holds, a fresh process after ours (none for a module without one).
        if (ours.Ok && worstGap >= 0 && QFileInfo::exists(Convert)) {
            const QString shown = picture ? file : ExtractPicture(file, Dir.path());
            // Its first frame or image: the one the window shows (a GIF of 40,000 frames is not decoded whole).
            const TRun theirs = shown.isEmpty() ? TRun{} : Run({Convert, shown + QStringLiteral("[0]"), QStringLiteral("null:")}, Out, QString(), 600);
            if (theirs.Ok)
                PeerRatio::Record("PictureChoiceWidgetFigures --gestures",
                                  QFileInfo(file).fileName().toStdString() + ": worst gesture (" + worstName.toStdString() + "), longest stretch",
                                  "convert decoding its first picture", double(worstGap) / 1000, theirs.Seconds, "wall s");
        }
        std::fflush(stdout);
    }
    for (const QString& note : notes) std::printf("%s\n", qPrintable(note));
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "--one") == 0) {
        InitializeUnits();
        const int result = ChooseAll(QString::fromLocal8Bit(argv[2]));
        FinalizeUnits();
        return result;
    }
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--gesture-one") == 0) {
        InitializeUnits();
        const int result = Gestures(QString::fromLocal8Bit(argv[2]), argc == 4 ? QString::fromLocal8Bit(argv[3]) : QString());
        FinalizeUnits();
        return result;
    }
    if (argc == 2 && std::strcmp(argv[1], "--empty-window") == 0) {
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
    const QString temp = dir.filePath(QStringLiteral("tmp"));
    QDir().mkpath(temp);
    qputenv("TMPDIR", temp.toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", dir.filePath(QStringLiteral("config")).toLocal8Bit());
    const QString out = dir.filePath(QStringLiteral("out.txt"));

    const bool gestures = argc > 1 && std::strcmp(argv[1], "--gestures") == 0;
    QStringList files;
    for (int i = gestures ? 2 : 1; i < argc; ++i) {
        const QString file = QFileInfo(QString::fromLocal8Bit(argv[i])).absoluteFilePath();
        if (file.endsWith(QLatin1String(".gz"))) {
            const QString unpacked = dir.filePath(QFileInfo(file).completeBaseName());
            QProcess gzip;
            gzip.setStandardOutputFile(unpacked);
            gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), file});
            if (gzip.waitForFinished(60000) && gzip.exitCode() == 0) files.append(unpacked);
        } else if (file.endsWith(QLatin1String(".sh"))) {
            // A folder a script, so that each script's files are listed once.
            const QString folder = dir.filePath(QStringLiteral("scripts-") + QFileInfo(file).completeBaseName());
            QDir().mkpath(folder);
            QProcess sh;
            sh.setWorkingDirectory(folder);
            sh.start(QStringLiteral("sh"), {file});
            sh.waitForFinished(600000);
            QStringList patterns{QStringLiteral("*.rc"), QStringLiteral("*.res")};
            if (gestures) patterns << QStringLiteral("*.png");
            for (const QString& rc : QDir(folder).entryList(patterns, QDir::Files, QDir::Name))
                files.append(folder + QLatin1Char('/') + rc);
        } else {
            files.append(file);
        }
    }
    if (gestures && files.isEmpty()) {
        std::printf("no files: give modules, pictures or bench/make-gesture-modules.sh\n");
        return 1;
    }
    if (files.isEmpty()) {
        for (const char* sub : {"/res", "/pe"})
            for (const QString& name : QDir(QStringLiteral(ATELIER_FUZZ_CORPUS) + QLatin1String(sub))
                                           .entryList({QStringLiteral("module--*")}, QDir::Files, QDir::Name))
                files.append(QStringLiteral(ATELIER_FUZZ_CORPUS) + QLatin1String(sub) + QLatin1Char('/') + name);
    }
    const TRun empty = Run({self, QStringLiteral("--empty-window")}, out);
    std::printf("empty main window: peak %.1f MiB\n", empty.PeakMiB);
    const bool magick = QFileInfo::exists(Convert);
    // ImageMagick's default policy refuses the big pictures: the peer gets room for them.
    if (magick) qputenv("MAGICK_CONFIGURE_PATH", WriteMagickPolicy(dir.filePath(QStringLiteral("magick"))).toLocal8Bit());
    if (gestures) return GestureTable(self, files, dir, out, empty.PeakMiB);
    // Always: a module of big RCDATA PNGs.
    files.append(dir.filePath(QStringLiteral("rcdata-png-4096-x3.res")));
    WriteRcDataPngRes(files.back(), 4096, 3);

    const TRun magickEmpty =
        magick ? Run({Convert, QStringLiteral("-size"), QStringLiteral("1x1"), QStringLiteral("xc:none"), QStringLiteral("null:")}, out)
               : TRun{};
    if (!magick) std::printf("%s is not installed: no figures of the peer\n", qPrintable(Convert));
    std::printf("aims: the window's thread busy at most 1000 ms at a stretch; at most 300 MiB to show a picture\n"
                "(556 MiB with a picture at the budget in the editor)\n");
    std::printf("| module | bytes | items | open | longest busy stretch | where | slowest choice | peak above the empty window |"
                " convert (first picture) | slowest choice / convert |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|\n");
    for (const QString& file : files) {
        const TRun ours = Run({self, QStringLiteral("--one"), file}, out, QString(), 900);
        qint64 openMs = -1, slowest = -1;
        int items = 0;
        QString where = QStringLiteral("-");
        qint64 longest = -1;
        for (const QByteArray& line : ours.Out.split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.value(0) == "open") openMs = f.value(1).toLongLong();
            if (f.value(0) == "item") {
                ++items;
                slowest = std::max(slowest, f.value(2).toLongLong());
            }
            if (f.value(0) == "longest") {
                longest = f.value(1).toLongLong();
                where = QString::fromUtf8(line.mid(line.indexOf(' ', 8) + 1));
            }
        }
        const double above = ours.PeakMiB - empty.PeakMiB;
        QString peer = QStringLiteral("-"), ratio = QStringLiteral("-");
        if (magick) {
            const QString picture = ExtractPicture(file, dir.path());
            if (!picture.isEmpty()) {
                const TRun theirs = Run({Convert, picture, QStringLiteral("null:")}, out, QString(), 600);
                if (theirs.Ok) {
                    const double theirAbove = theirs.PeakMiB - magickEmpty.PeakMiB;
                    peer = QStringLiteral("%1 s, %2 MiB").arg(theirs.Seconds, 0, 'f', 2).arg(theirAbove, 0, 'f', 1);
                    // The slowest choice beside one decoding of the picture, the peaks above their empty runs.
                    PeerRatio::Record("PictureChoiceWidgetFigures", QFileInfo(file).fileName().toStdString() + ": slowest choice",
                                      "convert decoding its first picture", double(slowest) / 1000, theirs.Seconds, "wall s");
                    ratio = QStringLiteral("%1 x the time, %2 x the memory")
                                .arg(double(slowest) / 1000 / std::max(theirs.Seconds, 1e-3), 0, 'f', 2)
                                .arg(above / std::max(theirAbove, 1.0), 0, 'f', 2);
                } else {
                    peer = QStringLiteral("failed");
                }
            }
        }
        const QString status = ours.TimedOut ? QStringLiteral(" (killed after %1 s)").arg(ours.Seconds, 0, 'f', 0)
                               : ours.Ok    ? QString()
                                            : QStringLiteral(" (failed)");
        std::printf("| %s%s | %lld | %d | %lld ms | %lld ms | %s | %lld ms | %.1f MiB | %s | %s |\n",
                    qPrintable(QFileInfo(file).fileName()), qPrintable(status),
                    static_cast<long long>(QFileInfo(file).size()), items, static_cast<long long>(openMs),
                    static_cast<long long>(longest), qPrintable(where), static_cast<long long>(slowest), above,
                    qPrintable(peer), qPrintable(ratio));
        std::fflush(stdout);
    }
    return 0;
}
