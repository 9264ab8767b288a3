// Pages of the HTML view: checking a page's bounds follows the size of its text whatever its nesting, and
// a page at the bounds (tables nested as deep as allowed, elements nested as deep as allowed, pictures
// used as often as allowed) is read and laid out in a fraction of a second.
#include "views/ClosedTextDocument.h"
#include "views/HtmlPieces.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QImage>
#include <benchmark/benchmark.h>
#include <memory>

namespace {
// Makes one QGuiApplication on first call and returns it after that; the offscreen platform is set
// before construction, and argc and argv are static so they outlive the application that is given
// them.
QGuiApplication& App()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QGuiApplication> app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
    return *app;
}

QString Nested(const QString& Open, const QString& Close, int64_t Depth)
{
    // Depth copies of Open, then "x", then Depth copies of Close: with "<div>", "</div>" and 2
    // this gives <html><body><div><div>x</div></div></body></html>, and an empty Close gives Depth
    // flat siblings instead of nesting.
    return QStringLiteral("<html><body>") + Open.repeated(Depth) + QStringLiteral("x") + Close.repeated(Depth) +
           QStringLiteral("</body></html>");
}

// Every reference gets the same 40 x 30 size, which matches the picture that ReadAndLayOut hands
// out.
QSize PictureSize(const QString&) { return {40, 30}; }

void Check(benchmark::State& state, const QString& Html)
{
    for (auto _ : state) benchmark::DoNotOptimize(CheckHtmlBounds(Html, PictureSize));
    // QString::size counts UTF-16 units, so two bytes each.
    state.SetBytesProcessed(int64_t(state.iterations()) * Html.size() * 2);
}

void BM_HtmlBoundsNestedDivisions(benchmark::State& state)
{
    Check(state, Nested(QStringLiteral("<div>"), QStringLiteral("</div>"), state.range(0)));
}

void BM_HtmlBoundsSiblingParagraphs(benchmark::State& state)
{
    Check(state, Nested(QStringLiteral("<p>x</p>"), QString(), state.range(0)));
}

void BM_HtmlBoundsPictureUses(benchmark::State& state)
{
    Check(state, Nested(QStringLiteral("<img src=\"cid:p\">"), QString(), state.range(0)));
}

void ReadAndLayOut(benchmark::State& state, const QString& Html)
{
    App();
    // A page that fails its bounds check is not timed, so every figure is for a page that is
    // within the bounds.
    if (!CheckHtmlBounds(Html, PictureSize).isEmpty()) {
        state.SkipWithError("the page is past the bounds");
        return;
    }
    QImage picture(40, 30, QImage::Format_RGB32);
    picture.fill(Qt::red);
    for (auto _ : state) {
        // A fresh document on each pass means every pass reads the HTML again; the resource
        // callback answers each request with the one picture.
        TClosedTextDocument document(nullptr, [&](int, const QUrl&) { return QVariant(picture); });
        document.setHtml(Html);
        document.setTextWidth(800);
        // Asking for the size at the 800-pixel width is what makes the layout run.
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
    }
}

void BM_HtmlTablesNestedToTheBound(benchmark::State& state)
{
    ReadAndLayOut(state, Nested(QStringLiteral("<table border=1><tr><td>"), QStringLiteral("</td></tr></table>"), THtmlBounds().TableNesting));
}

void BM_HtmlDivisionsNestedToTheBound(benchmark::State& state)
{
    // The html and body elements that Nested adds bring the total depth to Nesting.
    ReadAndLayOut(state, Nested(QStringLiteral("<div>"), QStringLiteral("</div>"), THtmlBounds().Nesting - 2));
}

void BM_HtmlPictureUsedToTheBound(benchmark::State& state)
{
    ReadAndLayOut(state, Nested(QStringLiteral("<img src=\"cid:p\">"), QString(), THtmlBounds().PictureReferences));
}
} // namespace

// The tenfold step between the two sizes shows whether the check's time grows with the text's
// size.
BENCHMARK(BM_HtmlBoundsNestedDivisions)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlBoundsSiblingParagraphs)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlBoundsPictureUses)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
// These take no argument, because the depth or count comes from the THtmlBounds defaults.
BENCHMARK(BM_HtmlTablesNestedToTheBound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlDivisionsNestedToTheBound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HtmlPictureUsedToTheBound)->Unit(benchmark::kMillisecond);
