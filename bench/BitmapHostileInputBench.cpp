// Hostile inputs of the picture and form readers at the program's own limits: how long each one takes
// and how much memory it costs above an idle process, refused or read. Each case runs in a child process
// of its own, so that its peak resident size is its own. Counters: peak_MB (resident above an idle
// child), refused (1 when the reader refused it). Modules are opened as the program opens them, then
// (".../Views") each item gets the view the window would make, loaded and painted; their counters add
// claimed_MP (the pixels the pictures' headers claim) and decoded_MP (those the module's budget let
// them decode). The modules are the reproducers of the fuzz corpus, a form of about 62 MB of text and an
// RC script naming a 3 GB file; the time is the child's whole run. The animations' cases stand beside
// ImageMagick reading every frame to the same size.
#include "bitmapeditor/koBitmapEditorLayerFile.h"
#include "kinds/ResourceKindUnits.h"
#include "kinds/koResourceItemImage.h"
#include "kinds/koResourceModuleRC.h"
#include "model/PictureBudget.h"
#include "model/koResourceModulePE.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesModule.h"
#include "shell/koResourceView.h"
#include "kinds/koResourceItemAnimatedIconCursor.h"
#include "kinds/koResourceItemIconCursor.h"
#include "views/koResourceViewAnimatedCursor.h"
#include "views/koResourceViewDelphiForm.h"
#include "views/koResourceViewGraphics.h"
#include "views/koResourceViewText.h"
#include "pixels/koGraphics32PSD.h"
#include "platform/Exceptions.h"
#include "platform/FormStream.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QTimer>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include "PeerRatio.h"

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <functional>
#include <map>
#include <string>

namespace {

// Runs Body in a child; returns its peak resident size in kB and whether it refused the input.
std::pair<long, bool> InChild(const std::function<bool()>& Body)
{
    const pid_t child = fork();
    if (child == 0) {
        bool refused = false;
        try {
            refused = !Body();
        } catch (const Exception&) {
            refused = true;
        }
        _exit(refused ? 3 : 0);
    }
    int status = 0;
    rusage usage{};
    wait4(child, &status, 0, &usage);
    return {usage.ru_maxrss, WIFEXITED(status) && WEXITSTATUS(status) == 3};
}

// For scripts/bench.sh's table: each case's time and peak; the animations' beside ImageMagick reading every
// frame to the same size (registered after them), the others without a peer.
void Said(const std::string& Name, double Seconds, double PeakMB, bool Refused)
{
    static std::map<std::string, double> animations;
    const std::string what = Name + (Refused ? " (refused" : " (read") + ", peak " + std::to_string(int(PeakMB)) + " MB above idle)";
    const std::string peered = "/ConvertEveryFrameTo800x600";
    if (Name.starts_with("Animation/") && Name.ends_with(peered)) {
        const std::string module = Name.substr(0, Name.size() - peered.size());
        for (const char* side : {"/PlayEveryFrame", "/FrameThumbnails"})
            if (const auto found = animations.find(module + side); found != animations.end())
                PeerRatio::Record("BitmapHostileInputBench", module + side, "convert every frame -sample 800x600", found->second,
                                  Seconds, "wall s");
        return;
    }
    if (Name.starts_with("Animation/")) {
        animations[Name] = Seconds;
        return;
    }
    PeerRatio::Record("BitmapHostileInputBench", what, "-", Seconds, 0, "wall s");
}

void Measure(benchmark::State& state, const std::string& Name, const std::function<bool()>& Body)
{
    const long idle = InChild([] { return true; }).first;
    std::pair<long, bool> result;
    QElapsedTimer timer;
    timer.start();
    int64_t runs = 0;
    for (auto _ : state) {
        result = InChild(Body);
        ++runs;
    }
    const double seconds = double(timer.nsecsElapsed()) / 1e9 / double(std::max<int64_t>(runs, 1));
    state.counters["peak_MB"] = double(result.first - idle) / 1024;
    state.counters["refused"] = result.second ? 1 : 0;
    Said(Name, seconds, double(result.first - idle) / 1024, result.second);
}

// What a module's pictures claim and what its budget let them decode, in millions of pixels; set by the
// parent from a run of its own, since the measured runs are children.
struct TPictureFigures {
    double Claimed = 0;
    double Decoded = 0;
};

// Opens the module file as the program does; with Views, makes each item's view as the window makes it,
// loads and paints it. False when the module is refused.
bool OpenModule(const QString& File, bool Views, TPictureFigures* Figures = nullptr)
{
    InitializeResourceKinds();
    koResourceModuleRes_Initialize();
    koResourceModulePE_Initialize();
    koResourceModuleRC_Initialize();
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(File);
    if (!module) return false;
    if (Figures)
        for (int i = 0; i < module->Items()->Count(); ++i)
            if (auto* picture = dynamic_cast<TBasicGraphicResourceItem*>(module->Items()->Items(i)))
                Figures->Claimed += double(picture->Width()) * picture->Height() / 1e6;
    if (!Views) return true;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    koResourceViewGraphics_Initialize();
    koResourceViewText_Initialize();
    koResourceViewDelphiForm_Initialize();
    for (int i = 0; i < module->Items()->Count(); ++i) {
        TCustomResourceItem* item = module->Items()->Items(i);
        const TResourceItemViewFactoryClass factory = ResourceItemViewDatabase()->Find(item);
        if (!factory) continue;
        IResourceItemViewPtr view = factory->CreateView();
        QWidget* control = view->GetControl();
        control->resize(800, 600);
        // A view that cannot show its item says why, as in the window.
        try {
            view->SetResourceItem(item);
            control->grab();
        } catch (const Exception&) {
        }
        view->SetResourceItem(nullptr);
    }
    if (Figures) Figures->Decoded = double(module->PictureBudget()->Used()) / 1e6;
    return true;
}

// The first animation of a module in its view as the window shows it (800 x 600), played until every frame
// is made or refused, then (Thumbnails) every frame's button picture as the module view draws it (80 x 64).
// False when a frame is still not made after a minute.
bool PlayAnimation(const QString& File, bool Thumbnails)
{
    InitializeResourceKinds();
    koResourceModuleRes_Initialize();
    std::unique_ptr<TCustomResourceModule> module = TCustomResourceModule::LoadFromFile(File);
    TCustomAnimatedIconCursorResourceItem* animation = nullptr;
    for (int i = 0; module && !animation && i < module->Items()->Count(); ++i)
        animation = dynamic_cast<TCustomAnimatedIconCursorResourceItem*>(module->Items()->Items(i));
    if (!animation) return false;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    koResourceViewGraphics_Initialize();
    if (Thumbnails) {
        for (int i = 0; i < animation->FrameCount(); ++i) {
            TGraphicResourceItemView view;
            view.SetResourceItem(animation->Frame(i));
            QSize size;
            if (!view.GetImageSize(size)) continue;
            QImage thumbnail(80, 64, QImage::Format_ARGB32);
            QPainter canvas(&thumbnail);
            view.Draw(canvas, thumbnail.rect());
        }
        return true;
    }
    TAnimatedCursorResourceItemView view;
    view.resize(800, 600);
    view.show();
    view.SetResourceItem(animation);
    view.GetControl();
    const auto allMade = [&] {
        for (int i = 0; i < animation->FrameCount(); ++i)
            if (!view.FramePictureKept(i)) return false;
        return true;
    };
    QElapsedTimer clock;
    clock.start();
    while (!allMade() && clock.elapsed() < 60000) {
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return allMade();
}

// The PNG files inside a module's bytes (each from its signature to the end of its IEND chunk).
QList<QByteArray> PngsIn(const QByteArray& Bytes)
{
    QList<QByteArray> pngs;
    const QByteArray signature("\x89PNG\r\n\x1A\n", 8);
    for (qsizetype at = Bytes.indexOf(signature); at >= 0; at = Bytes.indexOf(signature, at + 8)) {
        const qsizetype end = Bytes.indexOf("IEND", at);
        if (end < 0) break;
        pngs << Bytes.mid(at, end + 8 - at);
    }
    return pngs;
}

// A RES of one RCDATA holding a binary form of Nils nils nested in 254 lists: at 900,000 its text is
// about 62 MB.
QByteArray DeepNilsFormRes(int Nils)
{
    // Each returns a QByteArray, not the builder of a sum whose parts would be gone.
    auto u16 = [](int v) -> QByteArray { QByteArray b(2, '\0'); qToLittleEndian(uint16_t(v), b.data()); return b; };
    auto u32 = [](int64_t v) -> QByteArray { QByteArray b(4, '\0'); qToLittleEndian(uint32_t(v), b.data()); return b; };
    auto pad4 = [](const QByteArray& b) -> QByteArray { return b + QByteArray(int((4 - b.size() % 4) % 4), '\0'); };
    auto ident = [&](int v) -> QByteArray { return u16(0xFFFF) + u16(v); };
    const QByteArray form = QByteArray("TPF0\x05TForm\x01" "F\x01" "P") + QByteArray(254, '\x01') + QByteArray(Nils, '\x0D') +
                            QByteArray(254, '\0') + QByteArray(2, '\0');
    const QByteArray names = pad4(ident(10) + ident(1));
    const QByteArray entry = u32(form.size()) + u32(8 + names.size() + 16) + names + u32(0) + u16(0x1030) + u16(0x409) +
                             u32(0) + u32(0) + pad4(form);
    return u32(0) + u32(32) + u16(0xFFFF) + u16(0) + u16(0xFFFF) + u16(0) + QByteArray(16, '\0') + entry;
}

QByteArray Le16(int v) { QByteArray b(2, '\0'); qToLittleEndian(uint16_t(v), b.data()); return b; }
QByteArray Le32(int64_t v) { QByteArray b(4, '\0'); qToLittleEndian(uint32_t(v), b.data()); return b; }
QByteArray Be16(int v) { QByteArray b(2, '\0'); qToBigEndian(uint16_t(v), b.data()); return b; }
QByteArray Be32(int64_t v) { QByteArray b(4, '\0'); qToBigEndian(uint32_t(v), b.data()); return b; }

bool ReadLayers(const QByteArray& File)
{
    TBinaryReader reader(File);
    ReadLayerFile(reader);
    return true;
}

const QByteArray LayerHead = QByteArray("BM") + Le32(58) + Le32(0) + Le32(54) + Le32(40) + Le32(1) + Le32(1) + Le16(1) +
                             Le16(32) + QByteArray(24, '\0') + Le32(0xFF000000) + "KestovarLayerFile" + Le16(3) + Le16(1);
const QByteArray RecordTail = Le32(0) + QByteArray(8, '\0') + QByteArray(5, '\0') + Le32(0) + Le32(-1) + Le32(255) + Le32(0);

// A record of Width x Height without pixel data: the reader makes it opaque black.
QByteArray EmptyRecord(int Width, int Height) { return Le16(4) + Le32(0) + Le32(Width) + Le32(Height) + RecordTail; }

// An RLE8 BMP of Width x Height whose runs end at once.
QByteArray Rle8(int Width, int Height)
{
    return QByteArray("BM") + Le32(60) + Le32(0) + Le32(58) + Le32(40) + Le32(Width) + Le32(Height) + Le16(1) + Le16(8) +
           Le32(1) + Le32(2) + Le32(0) + Le32(0) + Le32(1) + Le32(0) + Le32(0) + QByteArray::fromHex("0001");
}

// An 8-bit RGB document of Width x Height with one layer of the rectangle whose channels are run-length
// rows of nothing (all zero), or no layer and a merged picture of Channels such channels.
QByteArray PSD(int Width, int Height, int LayerWidth, int LayerHeight, const QList<int>& ChannelIDs, int Channels = 3)
{
    QByteArray doc = QByteArray("8BPS") + Be16(1) + QByteArray(6, '\0') + Be16(Channels) + Be32(Height) + Be32(Width) +
                     Be16(8) + Be16(3) + Be32(0) + Be32(0);
    if (ChannelIDs.isEmpty()) {
        doc += Be32(0) + Be16(1) + QByteArray(qsizetype(Channels) * Height * 2, '\0');
        return doc;
    }
    const QByteArray channel = Be16(1) + QByteArray(qsizetype(LayerHeight) * 2, '\0');
    QByteArray record = Be32(0) + Be32(0) + Be32(LayerHeight) + Be32(LayerWidth) + Be16(int(ChannelIDs.size()));
    for (int id : ChannelIDs) record += Be16(id) + Be32(channel.size());
    record += QByteArray("8BIMnorm") + char(255) + QByteArray(3, '\0') + Be32(12) + Be32(0) + Be32(0) + Be32(0);
    QByteArray info = Be16(1) + record;
    for (qsizetype i = 0; i < ChannelIDs.size(); ++i) info += channel;
    return doc + Be32(info.size() + 4) + Be32(info.size()) + info;
}

bool ReadDocument(const QByteArray& File)
{
    ReadPSD(TBinaryReader(File));
    return true;
}

bool FormText(const QByteArray& Binary)
{
    benchmark::DoNotOptimize(FormStream::ObjectBinaryToText(Binary).size());
    return true;
}

// Lists of nil nested 250 deep, Count nils a level: the shape whose text grows with the nesting.
QByteArray DeepNils(int Count)
{
    QByteArray form = QByteArray("TPF0") + char(2) + "TC" + char(0) + char(1) + "P";
    for (int level = 0; level < 250; ++level) form += char(vaList) + QByteArray(Count, char(vaNil));
    return form + QByteArray(250, '\0') + QByteArray(2, '\0');
}

QByteArray Corpus(const char* Name)
{
    QFile file(QStringLiteral(ATELIER_FUZZ_CORPUS "/") + QLatin1String(Name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void Register(const std::string& Name, std::function<bool()> Body)
{
    benchmark::RegisterBenchmark(Name.c_str(), [Name, Body](benchmark::State& state) { Measure(state, Name, Body); })
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

const int registered = [] {
    // Layer files.
    Register("LayerFile/LeadingRle8_2p20x256", [] { return ReadLayers(Rle8(1 << 20, 256) + "KestovarLayerFile" + Le16(3) + Le16(1) + Le32(0)); });
    QByteArray four = LayerHead + Le32(4);
    for (int i = 0; i < 4; ++i) four += EmptyRecord(16384, 16384);
    Register("LayerFile/FourEmpty16384", [four] { return ReadLayers(four); });
    Register("LayerFile/OneEmptyAtTheBudget", [] { return ReadLayers(LayerHead + Le32(1) + EmptyRecord(16384, 16383)); });
    // Photoshop documents.
    Register("PSD/LayerAtTheBudget", [] { return ReadDocument(PSD(1, 1, 1 << 20, 255, {0, 1, 2, -1})); });
    Register("PSD/LayerListingOneChannel56Times", [] { return ReadDocument(PSD(1, 1, 1 << 20, 255, QList<int>(56, 0))); });
    Register("PSD/MergedPictureAtTheBudget", [] { return ReadDocument(PSD(16384, 16384, 0, 0, {}, 4)); });
    // Form text.
    Register("FormText/DeepNils60K", [] { return FormText(DeepNils(240)); });
    Register("FormText/DeepNils1M", [] { return FormText(DeepNils(4000)); });
    // The fuzz corpus's reproducers, read at the program's own limits.
    for (const char* name : {"layerfile/layerfile--combined.bin", "layerfile/layerfile--lead-rle8-2p28.bin",
                             "layerfile/layerfile--record-v3-rle8-2p28.bin", "layerfile/layerfile--empty-4x16384.bin",
                             "layerfile/layerfile--fuzzer-artifact-1.bin", "layerfile/layerfile--fuzzer-artifact-2.bin",
                             "layerfile/layerfile--fuzzer-artifact-3.bin"})
        Register(std::string("Corpus/") + name, [name] { return ReadLayers(Corpus(name)); });
    for (const char* name : {"psd/psd--dupchannels-1.bin", "psd/psd--dupchannels-8.bin", "psd/psd--zip16-damaged.bin",
                             "psd/psd--mask-offset-overflow.bin", "psd/psd--qrect-overflow.bin"})
        Register(std::string("Corpus/") + name, [name] { return ReadDocument(Corpus(name)); });
    Register("Corpus/formstream/formstream--deep-nils-60k.bin",
             [] { return FormText(Corpus("formstream/formstream--deep-nils-60k.bin")); });
    // Animations of big PNG frames: played in their view (the frames made on a worker at the size shown),
    // the frames' thumbnails, and beside them ImageMagick reading each frame to the same size.
    for (const char* name : {"res/module--res-ani-png-4096-x60.res", "res/module--res-ani-png-5792-x30.res"}) {
        const QString file = QStringLiteral(ATELIER_FUZZ_CORPUS "/") + QLatin1String(name);
        Register(std::string("Animation/") + name + "/PlayEveryFrame", [file] { return PlayAnimation(file, false); });
        Register(std::string("Animation/") + name + "/FrameThumbnails", [file] { return PlayAnimation(file, true); });
        static QTemporaryDir frames;
        QStringList paths;
        for (const QByteArray& png : PngsIn(Corpus(name))) {
            paths << frames.filePath(QStringLiteral("%1-%2.png").arg(QFileInfo(file).baseName()).arg(paths.size()));
            if (QFile out(paths.last()); out.open(QIODevice::WriteOnly)) out.write(png);
        }
        Register(std::string("Animation/") + name + "/ConvertEveryFrameTo800x600", [paths] {
            setenv("MAGICK_THREAD_LIMIT", "1", 1);
            for (const QString& path : paths)
                if (std::system(("convert '" + path.toStdString() + "' -sample 800x600 null: 2>/dev/null").c_str()) != 0)
                    return false;
            return true;
        });
    }
    // Modules from others, opened, then with their views made.
    static QTemporaryDir folder;
    const QString form = folder.filePath(QStringLiteral("module--res-form-deep-nils-900k.res"));
    if (QFile file(form); file.open(QIODevice::WriteOnly)) file.write(DeepNilsFormRes(900000));
    std::vector<std::pair<std::string, QString>> modules;
    for (const char* name : {"res/module--res-bmp-rle8-2p28-x4.res", "res/module--res-bmp-rle8-2p28-x16.res",
                             "res/module--res-png-8192-zeros.res", "res/module--res-icon-png-8192-zeros.res",
                             "res/module--res-ani-png-8192-zeros-x2.res", "res/module--res-gif-8192-zeros-x8.res",
                             "pe/module--pe-fanout-rle8-2p28-x4.exe",
                             "pe/module--pe-fanout-dialog8000-x100.exe"})
        modules.emplace_back(name, QStringLiteral(ATELIER_FUZZ_CORPUS "/") + QLatin1String(name));
    modules.emplace_back("module--res-form-deep-nils-900k.res", form);
    // An RC script naming a sparse file of 3 GB (no disk used): refused before it is read.
    const QString sparse = folder.filePath(QStringLiteral("sparse3g.bin"));
    if (QFile file(sparse); file.open(QIODevice::WriteOnly)) file.resize(qint64(3) << 30);
    const QString script = folder.filePath(QStringLiteral("rc--rcdata-sparse3g.rc"));
    if (QFile file(script); file.open(QIODevice::WriteOnly)) file.write("1 RCDATA \"sparse3g.bin\"\n");
    modules.emplace_back("rc--rcdata-sparse3g.rc", script);
    for (const auto& [name, file] : modules)
        for (const bool views : {false, true}) {
            const std::string title = "Module/" + name + (views ? "/Views" : "/Open");
            benchmark::RegisterBenchmark(title.c_str(), [title, file = file, views](benchmark::State& state) {
                Measure(state, title, [&] { return OpenModule(file, views); });
                // The pixels, from a run in a child too: the budget's figures are the child's.
                int pipe[2] = {-1, -1};
                if (::pipe(pipe) != 0) return;
                InChild([&] {
                    TPictureFigures f;
                    const bool opened = OpenModule(file, views, &f);
                    [[maybe_unused]] const ssize_t written = ::write(pipe[1], &f, sizeof f);
                    return opened;
                });
                // A refused module writes nothing: with the writing end closed here too, the read ends.
                ::close(pipe[1]);
                pipe[1] = -1;
                TPictureFigures f;
                if (::read(pipe[0], &f, sizeof f) == ssize_t(sizeof f)) {
                    state.counters["claimed_MP"] = f.Claimed;
                    state.counters["decoded_MP"] = f.Decoded;
                }
                ::close(pipe[0]);
            })->Unit(benchmark::kMillisecond)->Iterations(1);
        }
    return 0;
}();

} // namespace
