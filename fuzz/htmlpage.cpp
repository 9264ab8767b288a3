// Pages as the HTML view shows them: the bounds are checked before the document reads the text; a page
// within them is read and laid out by a document that loads nothing but what its page gives (here a
// picture for names starting "cid:"), and holds no tables nested deeper than the bounds allow.
#include "FuzzCommon.h"

#include "views/ClosedTextDocument.h"
#include "views/HtmlPieces.h"
#include "views/koResourceViewHtml.h"
#include "views/koResourceViewText.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextFrame>
#include <QTextTable>

#include <vector>

namespace {
// The deepest table nesting of the document, without recursion: a document past the bounds must be
// reported, not overflow the fuzzer's stack.
int DeepestTables(QTextFrame* Root)
{
    int deepest = 0;
    std::vector<std::pair<QTextFrame*, int>> frames{{Root, 0}};
    while (!frames.empty()) {
        const auto [frame, depth] = frames.back();
        frames.pop_back();
        const int here = depth + (qobject_cast<QTextTable*>(frame) ? 1 : 0);
        deepest = std::max(deepest, here);
        for (QTextFrame* child : frame->childFrames()) frames.emplace_back(child, here);
    }
    return deepest;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInitializeGui();
    const QByteArray bytes = FuzzBytes(data, size);
    FuzzRun([&] {
        const QString page = DecodeHtmlBytes(bytes);
        // Pictures named "cid:..." are 64 x 48, as an archive's part would be; others are no part.
        const THtmlPictureSize sizes = [](const QString& Name) {
            return Name.startsWith(QLatin1String("cid:"), Qt::CaseInsensitive) ? QSize(64, 48) : QSize();
        };
        const THtmlBounds bounds;
        if (!CheckHtmlBounds(page, sizes, bounds).isEmpty()) return;
        TClosedTextDocument document(nullptr, [](int Type, const QUrl& Name) -> QVariant {
            if (Name.scheme().compare(QLatin1String("cid"), Qt::CaseInsensitive) != 0 || Type != QTextDocument::ImageResource)
                return {};
            QImage picture(64, 48, QImage::Format_RGB32);
            picture.fill(Qt::red);
            return picture;
        });
        document.setHtml(page);
        (void)CutLongParagraphs(document, MaxShownLineLength);
        if (DeepestTables(document.rootFrame()) > bounds.TableNesting)
            FuzzFinding(QStringLiteral("the page holds tables nested deeper than its bounds"));
        document.setTextWidth(600);
        (void)document.documentLayout()->documentSize();
    });
    return 0;
}
