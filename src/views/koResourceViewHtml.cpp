#include "koResourceViewHtml.h"

#include "HtmlPieces.h"
#include "ReportListView.h"
#include "kinds/koResourceItemHTML.h"
#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/GraphUtil.h"
#include "platform/JpegImage.h"
#include "platform/PictureWorkers.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"

#include <QBuffer>
#include <QFutureWatcher>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cctype>
#include <optional>

namespace {
// Pictures of a page from this many pixels on are decoded on a worker at the size shown.
constexpr int64_t PagePictureReadPixels = int64_t(1) << 20;
// Pages are read in pieces of about this many characters: a megabyte of markup read at once kept the
// window's thread busy for seconds, a piece takes a tenth of a second or so.
constexpr qsizetype PagePieceChars = 64 * 1024;

// The charset a <meta> element of the first 1024 bytes names: "charset=" and its token.
QByteArray MetaCharset(const QByteArray& Bytes)
{
    const QByteArray head = Bytes.left(1024).toLower();
    for (qsizetype at = head.indexOf("<meta"); at >= 0; at = head.indexOf("<meta", at + 5)) {
        const qsizetype close = head.indexOf('>', at);
        const QByteArray element = head.mid(at, close < 0 ? -1 : close - at);
        const qsizetype charset = element.indexOf("charset=");
        if (charset < 0) continue;
        qsizetype position = charset + 8;
        while (position < element.size() && (element.at(position) == '"' || element.at(position) == '\'')) ++position;
        qsizetype end = position;
        while (end < element.size() && (std::isalnum(static_cast<uint8_t>(element.at(end))) ||
                                        element.at(end) == '-' || element.at(end) == '_'))
            ++end;
        if (end > position) return element.mid(position, end - position);
    }
    return {};
}

// Text in a charset by name; nullopt when the name is not known.
std::optional<QString> DecodeCharset(const QByteArray& Bytes, const QByteArray& Charset)
{
    const QByteArray name = Charset.trimmed().toLower();
    if (name.isEmpty()) return std::nullopt;
    // The Windows code pages by number, which the converters of Qt do not all know.
    for (const char* prefix : {"windows-", "cp"}) {
        if (!name.startsWith(prefix)) continue;
        bool ok = false;
        const uint32_t codePage = name.mid(qstrlen(prefix)).toUInt(&ok);
        if (ok && IsValidCodePage(codePage)) return CodePageToUnicode(Bytes, codePage);
    }
    QStringDecoder decoder(name.constData(), QStringDecoder::Flag::Stateless);
    if (decoder.isValid()) return decoder.decode(Bytes);
    return std::nullopt;
}
} // namespace

QString DecodeHtmlBytes(const QByteArray& Bytes, const QByteArray& Charset)
{
    if (const std::optional<QString> text = DecodeCharset(Bytes, Charset)) return *text;
    // A byte-order mark decides before any <meta>; the decoder drops the mark.
    if (const std::optional<QStringConverter::Encoding> encoding = QStringConverter::encodingForData(Bytes))
        return QStringDecoder(*encoding).decode(Bytes);
    if (const std::optional<QString> text = DecodeCharset(Bytes, MetaCharset(Bytes))) return *text;
    return CodePageToUnicode(Bytes, CP_ACP);
}

// THtmlBrowser

THtmlBrowser::THtmlBrowser(QWidget* Parent) : QTextBrowser(Parent)
{
    // A preview: following a link would leave the resource for a page that cannot be loaded.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
}

void THtmlBrowser::Clear()
{
    *FPage = false;
    FPage = std::make_shared<bool>(true);
    FReading = 0;
    FCharges.clear();
    FPictures.clear();
    FArchive.reset();
    FPieceHead.clear();
    FPieces.clear();
    FNextPiece = 0;
    document()->setUndoRedoEnabled(true);
    document()->setDefaultStyleSheet(QString());
    document()->clear();
    clearHistory();
}

void THtmlBrowser::ShowHtml(const QByteArray& Html)
{
    Clear();
    if (!Html.isEmpty()) SetPageText(DecodeHtmlBytes(Html));
}

void THtmlBrowser::SetPageText(const QString& Text)
{
    THtmlPieces pieces = Text.size() > PagePieceChars ? CutHtmlPieces(Text, PagePieceChars) : THtmlPieces{{}, {Text}};
    if (pieces.Pieces.size() == 1) {
        setHtml(Text);
        return;
    }
    // Each piece read is one step of nothing: a preview keeps no history of its pages.
    document()->setUndoRedoEnabled(false);
    FPieceHead = std::move(pieces.Head);
    FPieces = std::move(pieces.Pieces);
    FNextPiece = 0;
    ReadNextPiece();
}

void THtmlBrowser::ReadNextPiece()
{
    const QString piece = FPieceHead + FPieces[FNextPiece];
    // A read piece's text is not kept.
    FPieces[FNextPiece++].clear();
    if (FNextPiece == 1) {
        setHtml(piece);
    } else {
        // The piece is read as a page of its own, with the page's styles, fonts and resources (through
        // the shown document), then its blocks are put after those read. A fragment's first block goes
        // into the block it is put at, without its format: an empty block leads the piece's own first
        // block, except before a table, whose empty block before it goes into the last block read, as
        // when the page is read whole.
        QTextDocument read(document());
        read.setDefaultFont(document()->defaultFont());
        read.setDefaultStyleSheet(document()->defaultStyleSheet());
        read.setBaseUrl(document()->baseUrl());
        read.setHtml(piece);
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        const QList<QTextFrame*> frames = read.rootFrame()->childFrames();
        const bool startsWithFrame = read.firstBlock().length() == 1 && !frames.isEmpty() &&
                                     frames.first()->firstPosition() <= read.firstBlock().position() + 2;
        if (!startsWithFrame) QTextCursor(&read).insertBlock();
        QTextCursor all(&read);
        all.select(QTextCursor::Document);
        end.insertFragment(QTextDocumentFragment(all));
    }
    if (FNextPiece == FPieces.size()) {
        FPieces.clear();
        FPieceHead.clear();
        FNextPiece = 0;
        return;
    }
    // The next piece after the window has answered what came meanwhile; a page shown since drops it.
    QTimer::singleShot(0, this, [this, page = FPage] {
        if (*page) GuardedCall([this] { ReadNextPiece(); });
    });
}

void THtmlBrowser::ShowArchive(TMhtArchive Archive)
{
    Clear();
    FArchive = std::move(Archive);
    const TMhtPart& root = FArchive->Parts[FArchive->Root];
    // Relative names of the page resolve against the page's own location.
    document()->setBaseUrl(QUrl(root.Location));
    const QString text = DecodeHtmlBytes(root.Body, root.Charset);
    // The archive's style sheets apply to its page: the document loads linked sheets only when the
    // link names its type, which saved pages often leave out.
    QString styleSheets;
    for (const TMhtPart& part : FArchive->Parts)
        if (part.MediaType == "text/css") styleSheets += DecodeHtmlBytes(part.Body, part.Charset) + QLatin1Char('\n');
    document()->setDefaultStyleSheet(styleSheets);
    if (root.MediaType == "text/html")
        SetPageText(text);
    else
        setPlainText(text);
}

const TMhtPart* THtmlBrowser::FindPart(const QUrl& Name) const
{
    if (!FArchive) return nullptr;
    if (Name.scheme().compare(QLatin1String("cid"), Qt::CaseInsensitive) == 0) {
        const QString id = Name.path();
        for (const TMhtPart& part : FArchive->Parts)
            if (part.ContentId == id) return &part;
        return nullptr;
    }
    const QUrl base(FArchive->Parts[FArchive->Root].Location);
    const QUrl wanted = base.resolved(Name);
    for (const TMhtPart& part : FArchive->Parts) {
        if (part.Location.isEmpty()) continue;
        const QUrl location = base.resolved(QUrl(part.Location));
        if (location == wanted || part.Location == Name.toString()) return &part;
    }
    return nullptr;
}

QVariant THtmlBrowser::loadResource(int Type, const QUrl& Name)
{
    // Never the default, which reads local files.
    const TMhtPart* part = FindPart(Name);
    if (!part) return {};
    if (Type == QTextDocument::StyleSheetResource || Type == QTextDocument::HtmlResource)
        return DecodeHtmlBytes(part->Body, part->Charset);
    if (Type == QTextDocument::ImageResource) return PagePicture(*part, Name);
    return part->Body;
}

QVariant THtmlBrowser::PagePicture(const TMhtPart& Part, const QUrl& Name)
{
    const QString key = Name.toString();
    if (const auto given = FPictures.constFind(key); given != FPictures.constEnd()) return *given;
    const QVariant picture = NewPagePicture(Part, Name);
    FPictures.insert(key, picture);
    return picture;
}

QVariant THtmlBrowser::NewPagePicture(const TMhtPart& Part, const QUrl& Name)
{
    QBuffer buffer;
    buffer.setData(Part.Body);
    buffer.open(QIODevice::ReadOnly);
    // The header's size, nothing decoded; what no reader knows is left to the document (it shows nothing).
    const QSize full = QImageReader(&buffer).size();
    if (!full.isValid() || full.isEmpty()) return Part.Body;
    TPictureCharge& charge = FCharges.emplace_back();
    try {
        charge.Take(FPictureModule, full.width(), full.height(), true, QStringLiteral("picture"));
    } catch (const EPictureBudget&) {
        QImage blank(32, 32, QImage::Format_RGB32);
        blank.fill(QColor(0xE0, 0xE0, 0xE0));
        return blank;
    }
    if (PictureArea(full.width(), full.height()) < PagePictureReadPixels) return Part.Body;
    int side = 1024;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        side = std::max({side, screen->virtualSize().width(), screen->virtualSize().height()});
    const QSize shown = full.scaled(QSize(side, side).boundedTo(full), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    // What is held: the picture at the size shown.
    charge.Take(FPictureModule, shown.width(), shown.height(), false, QStringLiteral("picture"));
    auto* watcher = new QFutureWatcher<QImage>(this);
    ++FReading;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, Name, page = FPage] {
        watcher->deleteLater();
        if (!*page) return;
        --FReading;
        const QImage image = watcher->result();
        if (image.isNull()) return;
        FPictures.insert(Name.toString(), image);
        document()->addResource(QTextDocument::ImageResource, Name, image);
        viewport()->update();
    });
    watcher->setFuture(QtConcurrent::run(PictureWorkers(), [body = Part.Body, shown] {
        try {
            QImage image;
            if (body.startsWith("\x89PNG\r\n\x1A\n"))
                image = ReadPngScaled(body, shown);
            else if (body.startsWith("\xFF\xD8"))
                image = ReadJpegScaled(body, shown);
            else {
                QBuffer data;
                data.setData(body);
                data.open(QIODevice::ReadOnly);
                QImageReader reader(&data);
                reader.setScaledSize(shown);
                image = reader.read();
            }
            return image.size() == shown ? image : image.scaled(shown, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        } catch (const Exception&) {
            return QImage();
        } catch (const std::bad_alloc&) {
            return QImage();
        }
    }));
    QImage blank(shown, QImage::Format_RGB32);
    blank.fill(Qt::white);
    return blank;
}

// THtmlResourceItemView

THtmlResourceItemView::THtmlResourceItemView(QWidget* Parent) : TCustomResourceItemView(Parent)
{
    QVBoxLayout* layout = CreateErrorStripColumn(this, PanelError, ImageError, LabelError);
    // The light border around the page.
    QWidget* border = CreateColorPanel(this, cl3DLight(), 1);
    Browser = new THtmlBrowser(border);
    Browser->setObjectName(QStringLiteral("Browser"));
    border->layout()->addWidget(Browser);
    layout->addWidget(border, 1);
}

void THtmlResourceItemView::LoadView()
{
    Browser->Clear();
    PanelError->hide();
    TCustomResourceItem* item = ResourceItem();
    if (!item) return;
    TMemoryStream stream;
    item->SaveToStream(stream);
    const QByteArray data(reinterpret_cast<const char*>(stream.Memory()), stream.Size());
    if (data.isEmpty()) return;
    if (!IsWebArchive(data)) {
        Browser->ShowHtml(data);
        return;
    }
    Browser->SetPictureModule(item->Module());
    try {
        Browser->ShowArchive(ReadMht(data));
    } catch (const EMhtError& error) {
        LabelError->setText(error.Message());
        PanelError->show();
    }
}

bool THtmlResourceItemViewFactory::Handles(const TResourceIdent&, const TResourceIdent&, TStream* Data)
{
    return Data && IsHTMLText(*Data, 1024);
}

IResourceItemViewPtr THtmlResourceItemViewFactory::CreateView() { return std::make_shared<THtmlResourceItemView>(); }

void koResourceViewHtml_Initialize() { THtmlResourceItemViewFactory::ClassInfo()->Register(0); }

void koResourceViewHtml_Finalize() { THtmlResourceItemViewFactory::ClassInfo()->Unregister(); }
