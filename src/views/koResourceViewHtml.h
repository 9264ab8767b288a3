// The preview of HTML resources and web archives (MHT): the page rendered from memory. The parts of
// an archive (pictures, style sheets) are served from the archive itself; nothing is fetched from the
// network or read from disk, a device or a pipe. A page past the bounds of nesting and pictures the view
// lays out quickly shows why in its place.
#pragma once

#include "HtmlPieces.h"
#include "MhtReader.h"
#include "model/PictureBudget.h"
#include "shell/koResourceView.h"

#include <QHash>
#include <QStringList>
#include <QTextBrowser>
#include <QVariant>
#include <list>
#include <memory>

class QLabel;
class TCustomResourceModule;
struct TReadPiece;
struct TCheckedPage;

// The parts of a web archive by the names its page gives them (see FindArchivePart), found without a
// search through every part: a page naming thousands of pictures of an archive of thousands of parts.
class TArchiveParts {
public:
    explicit TArchiveParts(TMhtArchive Archive);
    const TMhtArchive& Archive() const { return FArchive; }
    const TMhtPart* Find(const QUrl& Name) const;

private:
    TMhtArchive FArchive;
    QHash<QString, int> FByContentId;
    QHash<QUrl, int> FByLocation;
    QHash<QString, int> FByLocationText;
};

// The page and what it may load: only the parts of the archive on show and what "data:" URLs of the page hold.
class THtmlBrowser : public QTextBrowser {
    Q_OBJECT

public:
    explicit THtmlBrowser(QWidget* Parent = nullptr);
    // A page without parts; then an archive's page with its parts. Empty data gives a blank page.
    void ShowHtml(const QByteArray& Html);
    void ShowArchive(TMhtArchive Archive);
    void Clear();
    // Pictures of the page are charged to this module's picture budget; none without.
    void SetPictureModule(TCustomResourceModule* Module) { FPictureModule = Module; }
    // A picture of 2^20 pixels or more is given to the page as a blank of the size shown (the screen's at
    // most) while a worker decodes it at that size; past the budget it stays a small blank.
    QVariant loadResource(int Type, const QUrl& Name) override;
    // Pictures being decoded for the page.
    int PicturesReading() const { return FReading; }
    // A page longer than a paragraph may be is read a piece at a time on a worker, each piece put into
    // the page shown on its own turn of the event loop: whether pieces are left to put in.
    bool ReadingPieces() const { return FChecking || FPiecesTaken < FPieces.size(); }
    // Why the page is not shown (its elements nest too deep, it shows pictures too often...), shown in its
    // place as plain text; empty while the page is shown.
    const QString& Refusal() const { return FRefusal; }
    // Paragraphs of the page shown cut (each longer than MaxShownLineLength characters).
    int CutParagraphs() const { return FCutParagraphs; }

Q_SIGNALS:
    // A paragraph of the page was shown cut.
    void ParagraphsCut();

private:
    // Shows the text of a page: at once when no paragraph of it can be too long to lay out quickly, else
    // read in pieces on a worker.
    void SetPageText(const QString& Text);
    // The sizes a page's pictures are given to it, by name (for the worker checking the page's bounds).
    THtmlPictureSize PictureSizes() const;
    void ShowRefusal(const QString& Why);
    // A long page checked and cut on a worker: refused, or its pieces read.
    void TakeCheckedPage(const TCheckedPage& Checked);
    // The next piece to a worker.
    void ReadPieceOnWorker();
    // A piece read: the first becomes the page's document, the others go after what is shown.
    void TakePiece(const TReadPiece& Piece);
    QVariant PagePicture(const TMhtPart& Part, const QUrl& Name);
    QVariant NewPagePicture(const TMhtPart& Part, const QUrl& Name);
    // Shared with the workers reading the page's pieces, which look up its style sheets.
    std::shared_ptr<const TArchiveParts> FArchive;
    TCustomResourceModule* FPictureModule = nullptr;
    // What the page's pictures hold, charged from their headers; released with the page.
    std::list<TPictureCharge> FCharges;
    // What each picture's name was given (its bytes, a blank, the picture read), so that a picture asked
    // for again is neither charged nor read again.
    QHash<QString, QVariant> FPictures;
    // Workers' results of an earlier page are dropped: each page has its own flag.
    std::shared_ptr<bool> FPage = std::make_shared<bool>(true);
    int FReading = 0;
    // A long page's bounds are being checked on a worker.
    bool FChecking = false;
    QString FRefusal;
    // The big page's head (read with each piece, for its styles), its pieces, the next one to give a
    // worker and how many are in the page shown.
    QString FPieceHead;
    QStringList FPieces;
    qsizetype FNextPiece = 0;
    qsizetype FPiecesTaken = 0;
    int FCutParagraphs = 0;
};

// The part of an archive a URL of its page names: by Content-ID for "cid:", else by location, relative to
// the page's own location.
const TMhtPart* FindArchivePart(const TMhtArchive& Archive, const QUrl& Name);

// The text of HTML bytes: the charset named (from the archive's headers), else a byte-order mark or a
// <meta> charset, else the ANSI code page.
QString DecodeHtmlBytes(const QByteArray& Bytes, const QByteArray& Charset = {});

class THtmlResourceItemView : public TCustomResourceItemView {
    Q_OBJECT

public:
    explicit THtmlResourceItemView(QWidget* Parent = nullptr);
    QString GetCaption() override { return QStringLiteral("HTML"); }

    QWidget* PanelError;
    QLabel* ImageError;
    QLabel* LabelError;
    // Above the page when paragraphs of it are shown cut.
    QLabel* LabelNote;
    THtmlBrowser* Browser;

protected:
    void LoadView() override;
};

class THtmlResourceItemViewFactory {
    RESOURCE_VIEW_FACTORY_CLASS(THtmlResourceItemViewFactory, TCustomResourceItemViewFactory)
public:
    // Data whose first 1024 bytes hold "<html" or "Content-Type: text/html".
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& ResourceName, TStream* Data);
    static IResourceItemViewPtr CreateView();
};

void koResourceViewHtml_Initialize();
void koResourceViewHtml_Finalize();
