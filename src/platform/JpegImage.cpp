#include "JpegImage.h"

#include "Graphics.h"
#include "Streams.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>
#include <jerror.h>

namespace {

// Bigger pictures are refused before libjpeg allocates anything for them.
constexpr int64_t MaxImageBytes = int64_t(1) << 28;
// Progressive files can repeat scans over the whole picture for very few bytes each.
constexpr int MaxScans = 256;
// Progressive readings whose coefficients take more than this run one at a time.
constexpr int64_t SharedCoefficientBytes = int64_t(1) << 26;

// libjpeg's error_exit must not return, and no C++ exception may unwind through its C frames: the handler
// longjmps back to the step that called setjmp (those steps hold no object with a destructor), and the C++
// caller raises with the message left here.
struct TJpegErrorManager {
    jpeg_error_mgr Manager; // first, so that libjpeg's pointer is ours
    jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
    // The reading was stopped from outside: no message to show.
    bool Cancelled;
};

struct TJpegProgress {
    jpeg_progress_mgr Manager; // first, so that libjpeg's pointer is ours
    const std::atomic<bool>* Cancel;
};

[[noreturn]] void JpegErrorExit(j_common_ptr Info)
{
    auto* manager = reinterpret_cast<TJpegErrorManager*>(Info->err);
    Info->err->format_message(Info, manager->Message);
    std::longjmp(manager->Jump, 1);
}

void JpegEmitMessage(j_common_ptr Info, int Level)
{
    // Data that ends early would be padded and shown grey; that is damage, not a warning.
    if (Level < 0 && Info->err->msg_code == JWRN_JPEG_EOF) JpegErrorExit(Info);
}

void JpegOutputMessage(j_common_ptr) {}

void JpegProgress(j_common_ptr Info)
{
    if (!Info->is_decompressor) return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(Info);
    auto* manager = reinterpret_cast<TJpegErrorManager*>(Info->err);
    if (decompress->input_scan_number > MaxScans) {
        std::snprintf(manager->Message, sizeof manager->Message, "more than %d scans", MaxScans);
        std::longjmp(manager->Jump, 1);
    }
    // Called for every row of blocks it takes in: a reading nobody waits for any more stops soon.
    const auto* progress = reinterpret_cast<const TJpegProgress*>(Info->progress);
    if (progress->Cancel && progress->Cancel->load()) {
        manager->Cancelled = true;
        std::snprintf(manager->Message, sizeof manager->Message, "cancelled");
        std::longjmp(manager->Jump, 1);
    }
}

bool ReadJpegHeader(jpeg_decompress_struct* Info, TJpegErrorManager* Errors, jpeg_progress_mgr* Progress,
                    const unsigned char* Data, unsigned long Size)
{
    if (setjmp(Errors->Jump)) return false;
    jpeg_create_decompress(Info);
    Info->mem->max_memory_to_use = long(MaxImageBytes) * 2;
    Info->progress = Progress;
    jpeg_mem_src(Info, Data, Size);
    jpeg_read_header(Info, TRUE);
    switch (Info->jpeg_color_space) {
    case JCS_GRAYSCALE: Info->out_color_space = JCS_GRAYSCALE; break;
    case JCS_CMYK:
    case JCS_YCCK: Info->out_color_space = JCS_CMYK; break;
    default: Info->out_color_space = JCS_RGB; break;
    }
    return true;
}

// Decodes every row and hands it to Row as ARGB32 pixels (output_width of them) with its index; Row must
// not throw (libjpeg's errors jump back over it).
bool ReadJpegRowsEach(jpeg_decompress_struct* Info, TJpegErrorManager* Errors, unsigned char* Row, uint32_t* Argb,
                      void (*Sink)(void* Context, int Y, const uint32_t* Pixels), void* Context)
{
    if (setjmp(Errors->Jump)) return false;
    jpeg_start_decompress(Info);
    const bool inverted = Info->saw_Adobe_marker;
    const int components = Info->output_components;
    while (Info->output_scanline < Info->output_height) {
        const JDIMENSION y = Info->output_scanline;
        JSAMPROW rows[1] = {Row};
        if (jpeg_read_scanlines(Info, rows, 1) != 1) break;
        const unsigned char* in = Row;
        for (JDIMENSION x = 0; x < Info->output_width; ++x, in += components) {
            unsigned r, g, b;
            if (Info->out_color_space == JCS_GRAYSCALE) {
                r = g = b = in[0];
            } else if (Info->out_color_space == JCS_CMYK) {
                unsigned c = in[0], m = in[1], yy = in[2], k = in[3];
                if (!inverted) {
                    c = 255 - c;
                    m = 255 - m;
                    yy = 255 - yy;
                    k = 255 - k;
                }
                r = c * k / 255;
                g = m * k / 255;
                b = yy * k / 255;
            } else {
                r = in[0];
                g = in[1];
                b = in[2];
            }
            Argb[x] = 0xFF000000u | (r << 16) | (g << 8) | b;
        }
        Sink(Context, int(y), Argb);
    }
    jpeg_finish_decompress(Info);
    return true;
}

// Decodes every row into Bits (ARGB32 rows of Stride bytes), through Row (one row of libjpeg's output).
struct TJpegRowsInto {
    unsigned char* Bits;
    size_t Stride;
};

bool ReadJpegRows(jpeg_decompress_struct* Info, TJpegErrorManager* Errors, unsigned char* Row, unsigned char* Bits,
                  size_t Stride)
{
    TJpegRowsInto into{Bits, Stride};
    std::vector<uint32_t> argb(size_t(Info->image_width) + 1);
    const auto sink = [](void* Context, int Y, const uint32_t* Pixels) {
        auto* c = static_cast<TJpegRowsInto*>(Context);
        // The output is as wide as the picture (the picture's size was checked against it).
        std::memcpy(c->Bits + c->Stride * size_t(Y), Pixels, c->Stride);
    };
    return ReadJpegRowsEach(Info, Errors, Row, argb.data(), sink, &into);
}

bool CalcJpegOutput(jpeg_decompress_struct* Info, TJpegErrorManager* Errors)
{
    if (setjmp(Errors->Jump)) return false;
    jpeg_calc_output_dimensions(Info);
    return true;
}

// One decompression: its error manager, progress monitor and state, made ready and destroyed together.
struct TJpegSession {
    TJpegErrorManager Errors;
    TJpegProgress Progress;
    jpeg_decompress_struct Info;
    TJpegSession()
    {
        std::memset(&Errors, 0, sizeof Errors);
        jpeg_std_error(&Errors.Manager);
        Errors.Manager.error_exit = JpegErrorExit;
        Errors.Manager.emit_message = JpegEmitMessage;
        Errors.Manager.output_message = JpegOutputMessage;
        std::memset(&Progress, 0, sizeof Progress);
        Progress.Manager.progress_monitor = JpegProgress;
        std::memset(&Info, 0, sizeof Info);
        Info.err = &Errors.Manager;
    }
    TJpegSession(const TJpegSession&) = delete;
    TJpegSession& operator=(const TJpegSession&) = delete;
    ~TJpegSession() { jpeg_destroy_decompress(&Info); }
};

// What libjpeg allocates for the whole picture's coefficients after reading the header: progressive data
// is taken in whole before a row comes out, each component's blocks (rounded up to its sampling) of 64
// coefficients of 2 bytes.
int64_t CoefficientBytes(const jpeg_decompress_struct& Info)
{
    if (!Info.progressive_mode) return 0;
    int64_t bytes = 0;
    for (int c = 0; c < Info.num_components; ++c) {
        const jpeg_component_info& component = Info.comp_info[c];
        const auto roundUp = [](int64_t Value, int64_t Step) { return Step > 0 ? (Value + Step - 1) / Step * Step : Value; };
        bytes += roundUp(component.width_in_blocks, component.h_samp_factor) *
                 roundUp(component.height_in_blocks, component.v_samp_factor) * int64_t(DCTSIZE2) * int64_t(sizeof(JCOEF));
    }
    return bytes;
}

std::timed_mutex& ProgressiveReading()
{
    static std::timed_mutex gate;
    return gate;
}

} // namespace

void TJPEGImage::LoadFromStream(TStream& Stream)
{
    FData.clear();
    FImage = QImage();
    const int64_t start = Stream.Position();
    const QByteArray data = Stream.ReadBytes(Stream.Size() - start);
    if (data.isEmpty()) throw EInvalidGraphic(QStringLiteral("There is no JPEG image at offset %1.").arg(start));

    TJpegSession session;
    TJpegErrorManager& errors = session.Errors;
    jpeg_progress_mgr& progress = session.Progress.Manager;
    jpeg_decompress_struct& info = session.Info;
    const auto fail = [&]() {
        throw EInvalidGraphic(QStringLiteral("The JPEG image at offset %1 is not valid: %2.")
                                  .arg(start)
                                  .arg(QString::fromLatin1(errors.Message)));
    };

    if (!ReadJpegHeader(&info, &errors, &progress, reinterpret_cast<const unsigned char*>(data.constData()),
                        static_cast<unsigned long>(data.size())))
        fail();
    if (int64_t(info.image_width) * info.image_height * 4 > MaxImageBytes)
        throw EInvalidGraphic(QStringLiteral("The JPEG image at offset %1 is too large (%2 x %3 pixels).")
                                  .arg(start)
                                  .arg(info.image_width)
                                  .arg(info.image_height));
    QImage image = NewImage(int(info.image_width), int(info.image_height), QImage::Format_ARGB32);
    if (image.isNull()) throw std::bad_alloc();
    // Room for the widest output libjpeg may give (four components); it checks its own dimensions.
    std::vector<unsigned char> row(size_t(info.image_width) * 4 + 16);
    if (!ReadJpegRows(&info, &errors, row.data(), image.bits(), size_t(image.bytesPerLine()))) fail();
    if (int64_t(info.output_width) != image.width() || int64_t(info.output_height) != image.height())
        throw EInvalidGraphic(QStringLiteral("The JPEG image at offset %1 is not valid: unexpected output size.").arg(start));
    FData = data;
    FImage = image;
}

void TJPEGImage::SaveToStream(TStream& Stream) const
{
    Stream.WriteBuffer(FData.constData(), FData.size());
}

QImage ReadJpegScaled(const QByteArray& Data, QSize Bound, const std::atomic<bool>* Cancel)
{
    TJpegSession session;
    TJpegErrorManager& errors = session.Errors;
    jpeg_progress_mgr& progress = session.Progress.Manager;
    session.Progress.Cancel = Cancel;
    jpeg_decompress_struct& info = session.Info;
    const auto fail = [&]() {
        if (errors.Cancelled) return;
        throw EInvalidGraphic(QStringLiteral("The JPEG image is not valid: %1.").arg(QString::fromLatin1(errors.Message)));
    };
    if (!ReadJpegHeader(&info, &errors, &progress, reinterpret_cast<const unsigned char*>(Data.constData()),
                        static_cast<unsigned long>(Data.size()))) {
        fail();
        return {};
    }
    if (int64_t(info.image_width) * info.image_height * 4 > MaxImageBytes)
        throw EInvalidGraphic(QStringLiteral("The JPEG image is too large (%1 x %2 pixels).").arg(info.image_width).arg(info.image_height));
    std::unique_lock<std::timed_mutex> shared(ProgressiveReading(), std::defer_lock);
    if (CoefficientBytes(info) > SharedCoefficientBytes) {
        while (!shared.try_lock_for(std::chrono::milliseconds(20)))
            if (Cancel && Cancel->load()) return {};
    }
    const QSize full(int(info.image_width), int(info.image_height));
    QSize shown = full;
    if (full.width() > Bound.width() || full.height() > Bound.height())
        shown = full.scaled(Bound.expandedTo(QSize(1, 1)), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // libjpeg reduces by 1/2, 1/4 or 1/8 as it decodes: the smallest of those still as large as the picture shown.
    for (const unsigned denom : {8u, 4u, 2u}) {
        if ((full.width() + denom - 1) / denom >= unsigned(shown.width()) &&
            (full.height() + denom - 1) / denom >= unsigned(shown.height())) {
            info.scale_num = 1;
            info.scale_denom = denom;
            break;
        }
    }
    if (!CalcJpegOutput(&info, &errors)) {
        fail();
        return {};
    }
    const int outWidth = int(info.output_width), outHeight = int(info.output_height);
    if (outWidth <= 0 || outHeight <= 0) fail();
    shown = shown.boundedTo(QSize(outWidth, outHeight));
    QImage image = NewImage(shown, QImage::Format_ARGB32);
    if (image.isNull()) throw std::bad_alloc();
    struct TContext {
        QImage* Image;
        std::vector<int> Columns;
        std::vector<int> RowOf; // the shown row of each decoded row, -1 for none
    } context{&image, std::vector<int>(size_t(shown.width())), std::vector<int>(size_t(outHeight), -1)};
    for (int x = 0; x < shown.width(); ++x) context.Columns[size_t(x)] = int((int64_t(x) * 2 + 1) * outWidth / (int64_t(shown.width()) * 2));
    for (int y = 0; y < shown.height(); ++y) context.RowOf[size_t((int64_t(y) * 2 + 1) * outHeight / (int64_t(shown.height()) * 2))] = y;
    std::vector<unsigned char> row(size_t(outWidth) * 4 + 16);
    std::vector<uint32_t> argb(size_t(outWidth) + 1);
    const auto sink = [](void* Context, int Y, const uint32_t* Pixels) {
        auto* c = static_cast<TContext*>(Context);
        if (Y < 0 || size_t(Y) >= c->RowOf.size() || c->RowOf[size_t(Y)] < 0) return;
        auto* out = reinterpret_cast<uint32_t*>(c->Image->scanLine(c->RowOf[size_t(Y)]));
        for (size_t x = 0; x < c->Columns.size(); ++x) out[x] = Pixels[c->Columns[x]];
    };
    if (!ReadJpegRowsEach(&info, &errors, row.data(), argb.data(), sink, &context)) {
        fail();
        return {};
    }
    return image;
}

bool ReadJpegHeaderInfo(const QByteArray& Data, TJpegHeaderInfo& Info)
{
    TJpegSession session;
    if (!ReadJpegHeader(&session.Info, &session.Errors, &session.Progress.Manager,
                        reinterpret_cast<const unsigned char*>(Data.constData()), static_cast<unsigned long>(Data.size())))
        return false;
    Info.Size = QSize(int(std::min<JDIMENSION>(session.Info.image_width, INT_MAX)),
                      int(std::min<JDIMENSION>(session.Info.image_height, INT_MAX)));
    Info.Progressive = session.Info.progressive_mode;
    Info.CoefficientBytes = CoefficientBytes(session.Info);
    return true;
}
