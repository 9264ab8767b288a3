#include "koResourceViewHtml.h"

#include "ClosedTextDocument.h"
#include "HtmlPieces.h"
#include "ReportListView.h"
#include "kinds/koResourceItemHTML.h"
#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/GraphUtil.h"
#include "platform/JpegImage.h"
#include "platform/BesideTheWindow.h"
#include "platform/PngImage.h"
#include "platform/Streams.h"
#include "views/koResourceViewText.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cctype>
#include <optional>

namespace {
// Pictures of a page from this many pixels on are decoded on a worker at the size shown.
constexpr int64_t PagePictureReadPixels = int64_t(1) << 20;
// Pages are read in pieces of about this many characters: a megabyte of markup read at once kept the
// window's thread busy for seconds. A piece is read on a worker; putting it into the page shown and laying
// it out takes the window's thread about as long as reading it (a piece of 32 K characters of short
// paragraphs, a third of a second on a loaded machine).
constexpr qsizetype PagePieceChars = 8 * 1024;

const char* const SParagraphsCut = "This page holds a paragraph longer than the %1 characters the view lays out quickly: such paragraphs "
                                   "are shown cut, with a word of how much of each is left out.";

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

// The bytes a "data:" URL holds (the page's own, percent- or base64-encoded); nullopt for other URLs.
std::optional<QByteArray> DataUrlBytes(const QUrl& Name)
{
    if (Name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) != 0) return std::nullopt;
    const QByteArray path = Name.path(QUrl::FullyEncoded).toLatin1();
    const qsizetype comma = path.indexOf(',');
    if (comma < 0) return std::nullopt;
    const QByteArray payload = QByteArray::fromPercentEncoding(path.mid(comma + 1));
    return path.left(comma).toLower().endsWith(";base64") ? QByteArray::fromBase64(payload) : payload;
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

// What a worker reads a piece of a page from: values only, nothing of the page shown.
struct TPieceSource {
    QString Html;
    QString Font;
    QString StyleSheet;
    QUrl BaseUrl;
    std::shared_ptr<const TArchiveParts> Archive;
    // Where the document read goes to live.
    QThread* Window = nullptr;
};

namespace {
// A page's document: nothing read from the disk, a device or the network. On the worker it loads only the
// archive's style sheets (nothing of the page shown); once it is the page shown, what the browser gives.
class TPieceDocument : public TClosedTextDocument {
public:
    explicit TPieceDocument(std::shared_ptr<const TArchiveParts> Archive, QObject* Parent = nullptr)
        : TClosedTextDocument(Parent)
    {
        SetLoader([this, archive = std::move(Archive)](int Type, const QUrl& Name) -> QVariant {
            if (auto* browser = qobject_cast<THtmlBrowser*>(parent())) return browser->loadResource(Type, Name);
            if (Type != QTextDocument::StyleSheetResource || !archive) return {};
            const TMhtPart* part = archive->Find(Name);
            return part ? QVariant(DecodeHtmlBytes(part->Body, part->Charset)) : QVariant();
        });
    }
};

// A piece read and not taken into a browser goes with its last holder, on the thread it lives on.
void ReleasePiece(QTextDocument* Document)
{
    if (Document->parent()) return;
    if (Document->thread() == QThread::currentThread())
        delete Document;
    else
        Document->deleteLater();
}
} // namespace

struct TCheckedPage {
    // Why the page is not shown; empty when it is within the view's bounds.
    QString Refusal;
    THtmlPieces Pieces;
};

struct TReadPiece {
    std::shared_ptr<QTextDocument> Document;
    // Paragraphs cut for display.
    int Cut = 0;
};

namespace {
// On a worker: the piece read into a document of its own, its long paragraphs cut, then handed to the
// window's thread. An empty result when memory ran out.
TReadPiece ReadPiece(const TPieceSource& Source)
{
    TReadPiece piece;
    try {
        auto* document = new TPieceDocument(Source.Archive);
        piece.Document = std::shared_ptr<QTextDocument>(document, ReleasePiece);
        document->setUndoRedoEnabled(false);
        QFont font;
        font.fromString(Source.Font);
        document->setDefaultFont(font);
        document->setDefaultStyleSheet(Source.StyleSheet);
        document->setBaseUrl(Source.BaseUrl);
        document->setHtml(Source.Html);
        piece.Cut = CutLongParagraphs(*document, MaxShownLineLength);
        document->moveToThread(Source.Window);
    } catch (const std::bad_alloc&) {
        piece = {};
    }
    return piece;
}
} // namespace

// THtmlBrowser

THtmlBrowser::THtmlBrowser(QWidget* Parent) : QTextBrowser(Parent)
{
    // A preview: following a link would leave the resource for a page that cannot be loaded.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setFrameShape(QFrame::NoFrame);
    // The text control's own document would read files by name.
    setDocument(new TPieceDocument(nullptr, this));
}

void THtmlBrowser::Clear()
{
    *FPage = false;
    FPage = std::make_shared<bool>(true);
    FReading = 0;
    FChecking = false;
    FRefusal.clear();
    FCharges.clear();
    FPictures.clear();
    FArchive.reset();
    FPieceHead.clear();
    FPieces.clear();
    FNextPiece = 0;
    FPiecesTaken = 0;
    FCutParagraphs = 0;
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

THtmlPictureSize THtmlBrowser::PictureSizes() const
{
    int side = 1024;
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        side = std::max({side, screen->virtualSize().width(), screen->virtualSize().height()});
    // The size each picture is given to the page at (big ones at most the screen's), from headers only.
    return [archive = FArchive, side](const QString& Name) -> QSize {
        const QUrl url(Name);
        std::optional<QByteArray> bytes = DataUrlBytes(url);
        if (!bytes) {
            const TMhtPart* part = archive ? archive->Find(url) : nullptr;
            if (!part) return {};
            bytes = part->Body;
        }
        QBuffer buffer;
        buffer.setData(*bytes);
        buffer.open(QIODevice::ReadOnly);
        const QSize full = QImageReader(&buffer).size();
        if (!full.isValid() || full.isEmpty() || PictureArea(full.width(), full.height()) < PagePictureReadPixels) return full;
        return full.scaled(QSize(side, side).boundedTo(full), Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    };
}

void THtmlBrowser::ShowRefusal(const QString& Why)
{
    FRefusal = Why;
    setPlainText(Why);
}

void THtmlBrowser::SetPageText(const QString& Text)
{
    // No paragraph of a page this short can be too long to lay out at once, and its bounds are checked
    // in no time.
    if (Text.size() <= MaxShownLineLength) {
        if (const QString refused = CheckHtmlBounds(Text, PictureSizes()); !refused.isEmpty()) {
            ShowRefusal(refused);
            return;
        }
        setHtml(Text);
        return;
    }
    // Each piece read is one step of nothing: a preview keeps no history of its pages.
    document()->setUndoRedoEnabled(false);
    // The page's bounds are checked and the page cut on a worker; the document sees the text only after.
    FChecking = true;
    HandOverBesideTheWindow<TCheckedPage>(this, FPage, [Text, sizes = PictureSizes()] {
        TCheckedPage checked;
        try {
            checked.Refusal = CheckHtmlBounds(Text, sizes);
            if (checked.Refusal.isEmpty()) checked.Pieces = CutHtmlPieces(Text, PagePieceChars);
        } catch (const std::bad_alloc&) {
            checked = {};
            checked.Refusal = QStringLiteral("This page is not shown: memory ran out reading it.");
        }
        return checked;
    }, [this](const TCheckedPage& Checked) { TakeCheckedPage(Checked); });
}

void THtmlBrowser::TakeCheckedPage(const TCheckedPage& Checked)
{
    FChecking = false;
    if (!Checked.Refusal.isEmpty()) {
        ShowRefusal(Checked.Refusal);
        return;
    }
    FPieceHead = Checked.Pieces.Head;
    FPieces = Checked.Pieces.Pieces;
    FNextPiece = 0;
    FPiecesTaken = 0;
    ReadPieceOnWorker();
}

void THtmlBrowser::ReadPieceOnWorker()
{
    if (FNextPiece >= FPieces.size()) return;
    TPieceSource source;
    source.Html = FPieceHead + FPieces[FNextPiece];
    // A piece given to a worker is not kept.
    FPieces[FNextPiece++].clear();
    // The worker's document shares nothing with the page shown: the font as text, the rest as values.
    source.Font = document()->defaultFont().toString();
    source.StyleSheet = document()->defaultStyleSheet();
    source.BaseUrl = document()->baseUrl();
    source.Archive = FArchive;
    source.Window = thread();
    HandOverBesideTheWindow<TReadPiece>(this, FPage, [source = std::move(source)] { return ReadPiece(source); },
                                        [this](const TReadPiece& Piece) { TakePiece(Piece); });
}

void THtmlBrowser::TakePiece(const TReadPiece& Piece)
{
    // The next piece is read while this one goes in.
    ReadPieceOnWorker();
    QTextDocument* read = Piece.Document.get();
    if (!read) {
        // Memory ran out reading it: the page stops where it is.
        FPieces.clear();
        FPieceHead.clear();
        FNextPiece = 0;
        FPiecesTaken = 0;
        throw Exception(QStringLiteral("Out of memory"));
    }
    if (FPiecesTaken++ == 0) {
        // The first piece read is the page's document, as it would be read whole.
        // The text control deletes its own first document; those of earlier pages are the browser's.
        QTextDocument* old = document();
        const bool earlierPage = old->parent() == this;
        read->setParent(this);
        setDocument(read);
        if (earlierPage) delete old;
    } else {
        // Its blocks are put after those read. A fragment's first block goes into the block it is put
        // at, without its format: an empty block leads the piece's own first block, except before a
        // table, whose empty block before it goes into the last block read, as when the page is read
        // whole.
        QTextCursor end(document());
        end.movePosition(QTextCursor::End);
        const QList<QTextFrame*> frames = read->rootFrame()->childFrames();
        const bool startsWithFrame = read->firstBlock().length() == 1 && !frames.isEmpty() &&
                                     frames.first()->firstPosition() <= read->firstBlock().position() + 2;
        if (!startsWithFrame) QTextCursor(read).insertBlock();
        QTextCursor all(read);
        all.select(QTextCursor::Document);
        end.insertFragment(QTextDocumentFragment(all));
    }
    if (Piece.Cut > 0) {
        FCutParagraphs += Piece.Cut;
        Q_EMIT ParagraphsCut();
    }
    if (FPiecesTaken == FPieces.size()) {
        FPieces.clear();
        FPieceHead.clear();
        FNextPiece = 0;
        FPiecesTaken = 0;
    }
}

void THtmlBrowser::ShowArchive(TMhtArchive Archive)
{
    Clear();
    FArchive = std::make_shared<const TArchiveParts>(std::move(Archive));
    const TMhtPart& root = FArchive->Archive().Parts[FArchive->Archive().Root];
    // Relative names of the page resolve against the page's own location.
    document()->setBaseUrl(QUrl(root.Location));
    const QString text = DecodeHtmlBytes(root.Body, root.Charset);
    // The archive's style sheets apply to its page: the document loads linked sheets only when the
    // link names its type, which saved pages often leave out.
    QString styleSheets;
    for (const TMhtPart& part : FArchive->Archive().Parts)
        if (part.MediaType == "text/css") styleSheets += DecodeHtmlBytes(part.Body, part.Charset) + QLatin1Char('\n');
    document()->setDefaultStyleSheet(styleSheets);
    if (root.MediaType == "text/html")
        SetPageText(text);
    else
        setPlainText(text);
}

const TMhtPart* FindArchivePart(const TMhtArchive& Archive, const QUrl& Name)
{
    if (Name.scheme().compare(QLatin1String("cid"), Qt::CaseInsensitive) == 0) {
        const QString id = Name.path();
        for (const TMhtPart& part : Archive.Parts)
            if (part.ContentId == id) return &part;
        return nullptr;
    }
    const QUrl base(Archive.Parts[Archive.Root].Location);
    const QUrl wanted = base.resolved(Name);
    for (const TMhtPart& part : Archive.Parts) {
        if (part.Location.isEmpty()) continue;
        const QUrl location = base.resolved(QUrl(part.Location));
        if (location == wanted || part.Location == Name.toString()) return &part;
    }
    return nullptr;
}

// TArchiveParts

TArchiveParts::TArchiveParts(TMhtArchive Archive) : FArchive(std::move(Archive))
{
    const QUrl base(FArchive.Parts[FArchive.Root].Location);
    // Backwards, so that the first part of each name wins, as a search in order would find it.
    for (int i = int(FArchive.Parts.size()); i-- > 0;) {
        const TMhtPart& part = FArchive.Parts[i];
        FByContentId.insert(part.ContentId, i);
        if (part.Location.isEmpty()) continue;
        FByLocation.insert(base.resolved(QUrl(part.Location)), i);
        FByLocationText.insert(part.Location, i);
    }
}

const TMhtPart* TArchiveParts::Find(const QUrl& Name) const
{
    if (Name.scheme().compare(QLatin1String("cid"), Qt::CaseInsensitive) == 0) {
        const auto at = FByContentId.constFind(Name.path());
        return at == FByContentId.constEnd() ? nullptr : &FArchive.Parts[*at];
    }
    const QUrl base(FArchive.Parts[FArchive.Root].Location);
    if (const auto at = FByLocation.constFind(base.resolved(Name)); at != FByLocation.constEnd()) return &FArchive.Parts[*at];
    const auto at = FByLocationText.constFind(Name.toString());
    return at == FByLocationText.constEnd() ? nullptr : &FArchive.Parts[*at];
}

QVariant THtmlBrowser::loadResource(int Type, const QUrl& Name)
{
    // Never the default, which reads local files.
    std::optional<TMhtPart> given;
    if (std::optional<QByteArray> bytes = DataUrlBytes(Name)) {
        given.emplace();
        given->Body = std::move(*bytes);
    }
    const TMhtPart* part = given ? &*given : FArchive ? FArchive->Find(Name) : nullptr;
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
    ++FReading;
    HandOverBesideTheWindow<QImage>(this, FPage, [body = Part.Body, shown] {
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
    }, [this, Name](const QImage& Image) {
        --FReading;
        if (Image.isNull()) return;
        FPictures.insert(Name.toString(), Image);
        document()->addResource(QTextDocument::ImageResource, Name, Image);
        viewport()->update();
    });
    QImage blank(shown, QImage::Format_RGB32);
    blank.fill(Qt::white);
    return blank;
}

// THtmlResourceItemView

THtmlResourceItemView::THtmlResourceItemView(QWidget* Parent) : TCustomResourceItemView(Parent)
{
    QVBoxLayout* layout = CreateErrorStripColumn(this, PanelError, ImageError, LabelError);
    LabelNote = new QLabel(this);
    LabelNote->setObjectName(QStringLiteral("LabelNote"));
    LabelNote->setTextFormat(Qt::PlainText);
    LabelNote->setWordWrap(true);
    LabelNote->setText(QString::fromLatin1(SParagraphsCut).arg(MaxShownLineLength));
    LabelNote->hide();
    layout->addWidget(LabelNote);
    // The light border around the page.
    QWidget* border = CreateColorPanel(this, cl3DLight(), 1);
    Browser = new THtmlBrowser(border);
    Browser->setObjectName(QStringLiteral("Browser"));
    border->layout()->addWidget(Browser);
    layout->addWidget(border, 1);
    connect(Browser, &THtmlBrowser::ParagraphsCut, LabelNote, &QWidget::show);
}

void THtmlResourceItemView::LoadView()
{
    Browser->Clear();
    PanelError->hide();
    LabelNote->hide();
    TCustomResourceItem* item = ResourceItem();
    if (!item) return;
    TMemoryStream stream;
    item->SaveToStream(stream);
    const QByteArray data(reinterpret_cast<const char*>(stream.Memory()), stream.Size());
    if (data.isEmpty()) return;
    Browser->SetPictureModule(item->Module());
    if (!IsWebArchive(data)) {
        Browser->ShowHtml(data);
        return;
    }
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
