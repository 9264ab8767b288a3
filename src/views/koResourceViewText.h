// Read-only previews of resources as text: plain text in the encoding its bytes show, and rich text
// (RTF) shown formatted.
#pragma once

#include "shell/koResourceView.h"

#include <QFont>
#include <functional>
#include <memory>

class QPlainTextEdit;
class TStream;
class TRtfText;

enum TTextEncoding { teUnknown, teASCII, teAnsi, teUnicode, teUTF8, teUnicodeBE };

// How a text lies in its bytes, so that it can be written back as it was read: the encoding, whether
// the bytes begin with its byte-order mark, and how many zero bytes pad the text at the end.
struct TTextLayout {
    TTextEncoding Encoding = teUnknown;
    bool HasBOM = false;
    int Padding = 0;
};

// The layout of the whole data from the stream's start. An encoding fits when its test on the first
// kilobyte passes and it reads every byte back as it stands, with no zero inside the text (zeros at the
// end are padding). Tried in order: ASCII, UTF-8, UTF-16 (tabs and line ends allowed without a
// byte-order mark), UTF-16 big-endian (only with FE FF), then ANSI. Empty data is ASCII; teUnknown when
// nothing fits.
TTextLayout DetectTextLayout(TStream& Stream);
TTextEncoding DetectTextEncoding(TStream& Stream);
// The byte-order mark of the encoding; empty for ASCII and ANSI.
QByteArray TextPreamble(TTextEncoding Encoding);
// The bytes as text of the encoding, without a byte-order mark of that encoding. Bytes above 127 are
// no 7-bit ASCII and become "?".
QString DecodeTextBytes(const QByteArray& Bytes, TTextEncoding Encoding);
// The text between the byte-order mark and the padding of the layout.
QString DecodeTextBody(const QByteArray& Bytes, const TTextLayout& Layout);
// The byte-order mark when the layout has one, the text in its encoding, then the padding. Characters
// the encoding cannot hold become "?"; CanEncodeText tells beforehand.
QByteArray EncodeTextBody(const QString& Text, const TTextLayout& Layout);
bool CanEncodeText(const QString& Text, TTextEncoding Encoding);

// The edit control lays out a text of tens of megabytes for many seconds and hundreds of megabytes: a
// view shows at most this many characters.
constexpr qsizetype MaxShownTextLength = 2 * 1024 * 1024;
// A line of a megabyte alone keeps the edit control laying it out for seconds: a view shows at most this
// many characters of a line.
constexpr qsizetype MaxShownLineLength = 8192;
// Text as a view shows it: whole when it is at most Limit characters, else its lines up to the last
// line end within Limit (Limit characters when there is none) and a last line that says how much of the
// text is left out. A line longer than LineLimit shows its first LineLimit characters and says how many
// more it holds.
QString ShownText(const QString& Text, qsizetype Limit = MaxShownTextLength, qsizetype LineLimit = MaxShownLineLength);

// A view puts a longer text into its edit control a piece of about this many characters at a time (a
// millisecond or two), pieces for a few milliseconds each turn of the event loop (RunInSlices): the control
// takes a megabyte for a tenth of a second and more, which a busy machine stretches to seconds.
constexpr qsizetype TextPieceLength = 16 * 1024;
// Where the piece of Text that starts at From ends: after the last line end within TextPieceLength
// characters, else at that length (a surrogate pair kept whole); the text's end when it is that short.
qsizetype TextPieceEnd(const QString& Text, qsizetype From);

// A font of the family when it is installed, else the system's font of the kind Hint names.
QFont TextViewFont(const QString& Family, int PointSize, QFont::StyleHint Hint);

class TCustomTextResourceItemView : public TCustomResourceItemView {
    Q_OBJECT

public:
    explicit TCustomTextResourceItemView(QWidget* Parent = nullptr);
    // A reload that fails on a change shows its message in the strip: the change itself went through.
    void ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification) override;

    QWidget* PanelError;
    QLabel* ImageError;
    QLabel* LabelError;
    QWidget* Panel2;
    QWidget* Panel1;
    // Lays out only the lines in sight: a text of megabytes, plain or formatted, is never laid out whole.
    QPlainTextEdit* EditText;
    // Pieces of the text shown are still to come, or its reading on a worker is.
    bool PiecesPending() const { return FRestAt < FRest.size() || FMore != nullptr || FStep != nullptr || FReading; }

protected:
    void LoadView() override;
    // Plain text, unwrapped, cut to what the view shows quickly (ShownText); past TextPieceLength its
    // first piece at once and the others after.
    virtual void ShowText(const QString& Text);
    // A text already cut to what the view shows (ShownText), put in as ShowText puts it.
    void ShowShownText(QString Shown);
    // Empties the text, pieces still to come included.
    void ClearText();
    // A text too long to make in one turn: shows First, then appends what More gives (whole lines), calls
    // for a few milliseconds each turn of the event loop, until it gives a null string. Past MaxShownTextLength characters
    // in all, the rest is not asked for and a last line says so; lines past MaxShownLineLength are cut.
    void ShowTextInPieces(const QString& First, std::function<QString()> More);
    // What is shown already stays; Step puts in the next piece of the rest, calls for a few milliseconds each
    // turn of the event loop, until it answers that nothing is left. Another text shown, or the view emptied, drops it.
    void PutRestInPieces(std::function<bool()> Step);
    // The item's bytes from the stream's start as text; raises when they are no text this view reads.
    virtual void DecodeText(TStream& Stream, QString& Text) = 0;
    // DecodeText from the stream's start, then ShowText; emptied and raising when DecodeText raises.
    void DecodeAndShow(TStream& Data);
    void ShowError(const QString& Message);
    // Work runs on a worker (it touches nothing of the view) and gives what the window's thread then runs
    // to show its result, unless another text was shown or the view emptied meanwhile. PiecesPending holds
    // until then, and the empty control says that the text is being read.
    void ReadOnWorker(std::function<std::function<void()>()> Work);

private:
    void ScheduleNextPiece();
    void AppendNextPiece();

    // The shown text not yet in the control, from FRestAt on.
    QString FRest;
    qsizetype FRestAt = 0;
    // What makes the pieces still to come of a text shown in pieces, and how much of it is shown.
    std::function<QString()> FMore;
    qsizetype FShownLength = 0;
    std::function<bool()> FStep;
    bool FReading = false;
    // Tells a scheduled piece whether its text is still the one shown.
    std::shared_ptr<bool> FShowing = std::make_shared<bool>(true);
};

class TTextResourceItemView : public TCustomTextResourceItemView {
    Q_OBJECT

public:
    using TCustomTextResourceItemView::TCustomTextResourceItemView;
    QString GetCaption() override;
    TTextEncoding Encoding() const { return FEncoding; }
    // Text of more bytes is decoded on a worker; meanwhile the view is empty and says so, and its caption
    // follows what the first kilobyte shows.
    static constexpr qsizetype ReadOnWorkerBytes = 64 * 1024;

protected:
    void LoadView() override;
    // Raises "Unsupported text encoding" when no encoding fits.
    void DecodeText(TStream& Stream, QString& Text) override;

private:
    TTextEncoding FEncoding = teUnknown;
};

class TRichTextResourceItemView : public TCustomTextResourceItemView {
    Q_OBJECT

public:
    using TCustomTextResourceItemView::TCustomTextResourceItemView;
    QString GetCaption() override { return QStringLiteral("RTF text"); }
    // Paragraphs put into the text control at a time, pieces for a few milliseconds each turn of the event
    // loop: each piece is laid out as it goes in, so a long text never has the whole of it laid out at once.
    static constexpr size_t ParagraphsAPiece = 50;
    // Rich text of more bytes is read on a worker; the view is empty until then.
    static constexpr qsizetype ReadOnWorkerBytes = 64 * 1024;

protected:
    void DecodeText(TStream& Stream, QString& Text) override;
    // The text read as RTF, wrapped at the edge; past ParagraphsAPiece paragraphs the first piece at once
    // and the others after. Character formats show; the control lays paragraphs out flush left (their
    // alignment and indents stay in the document), which keeps a long text from being laid out whole.
    void ShowText(const QString& Text) override;

private:
    void ShowRead(std::shared_ptr<const TRtfText> Rtf);
};

class TTextResourceItemViewFactory {
    RESOURCE_VIEW_FACTORY_CLASS(TTextResourceItemViewFactory, TCustomResourceItemViewFactory)
public:
    // ASCII, UTF-16 with tabs and line ends, UTF-8 or ANSI text.
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& ResourceName, TStream* Data);
    static IResourceItemViewPtr CreateView();
};

class TRichTextResourceItemViewFactory {
    RESOURCE_VIEW_FACTORY_CLASS(TRichTextResourceItemViewFactory, TCustomResourceItemViewFactory)
public:
    // ASCII text that starts with "{\rtf".
    static bool Handles(const TResourceIdent& ResourceType, const TResourceIdent& ResourceName, TStream* Data);
    static IResourceItemViewPtr CreateView();
};

void koResourceViewText_Initialize();
void koResourceViewText_Finalize();
