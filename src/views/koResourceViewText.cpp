#include "koResourceViewText.h"

#include "ReportListView.h"
#include "ClosedTextDocument.h"
#include "RtfReader.h"
#include "kinds/koResourceItemString.h"
#include "model/koResources.h"
#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/GraphUtil.h"
#include "platform/BesideTheWindow.h"
#include "platform/SlicedWork.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <utility>
#include <functional>
#include <limits>
#include <QVBoxLayout>

namespace {
const char* const SUnsupportedTextEncoding = "Unsupported text encoding";
const char* const SReadingText = "Reading the text...";

QString Str(const char* Text) { return QString::fromUtf8(Text); }

// UTF-16 without a byte-order mark is told from binary data by its characters; tabs and line ends are
// control characters but belong in text.
TByteSet TextControls() { return TByteSet().Include(9).Include(10).Include(13); }

QByteArray SwapBytePairs(QByteArray Bytes)
{
    for (qsizetype i = 0; i + 1 < Bytes.size(); i += 2) std::swap(Bytes[i], Bytes[i + 1]);
    return Bytes;
}

int CodeUnitSize(TTextEncoding Encoding) { return Encoding == teUnicode || Encoding == teUnicodeBE ? 2 : 1; }

QString Decode(const QByteArray& Bytes, TTextEncoding Encoding)
{
    switch (Encoding) {
    case teASCII: {
        QString text(Bytes.size(), Qt::Uninitialized);
        QChar* out = text.data();
        for (const char byte : Bytes) *out++ = QLatin1Char(static_cast<uint8_t>(byte) > 0x7F ? '?' : byte);
        return text;
    }
    case teUnicode: return CodePageToUnicode(Bytes, CP_UTF16);
    case teUnicodeBE: return CodePageToUnicode(SwapBytePairs(Bytes), CP_UTF16);
    case teUTF8: return QString::fromUtf8(Bytes);
    case teAnsi: return CodePageToUnicode(Bytes, CP_ACP);
    case teUnknown: break;
    }
    throw Exception(Str(SUnsupportedTextEncoding));
}

QByteArray Encode(const QString& Text, TTextEncoding Encoding)
{
    switch (Encoding) {
    case teASCII: {
        QByteArray bytes(Text.size(), Qt::Uninitialized);
        char* out = bytes.data();
        for (const QChar ch : Text) *out++ = ch.unicode() > 0x7F ? '?' : char(ch.unicode());
        return bytes;
    }
    case teUnicode: return UnicodeToCodePage(Text, CP_UTF16);
    case teUnicodeBE: return SwapBytePairs(UnicodeToCodePage(Text, CP_UTF16));
    case teUTF8: return Text.toUtf8();
    case teAnsi: return UnicodeToCodePage(Text, CP_ACP);
    case teUnknown: break;
    }
    throw Exception(Str(SUnsupportedTextEncoding));
}

// The whole data must read back byte for byte: the tests look at the first kilobyte only, and a text
// that later breaks its encoding would otherwise be rewritten with replacement characters.
bool Fits(const QByteArray& Bytes, TTextEncoding Encoding, TTextLayout& Layout)
{
    const QByteArray preamble = TextPreamble(Encoding);
    Layout = {Encoding, !preamble.isEmpty() && Bytes.startsWith(preamble), 0};
    if (Encoding == teUnicodeBE && !Layout.HasBOM) return false;
    const qsizetype start = Layout.HasBOM ? preamble.size() : 0;
    const int unit = CodeUnitSize(Encoding);
    if ((Bytes.size() - start) % unit != 0) return false;
    qsizetype end = Bytes.size();
    while (end - unit >= start && Bytes.at(end - 1) == 0 && Bytes.at(end - unit) == 0) end -= unit;
    Layout.Padding = int(Bytes.size() - end);
    const QByteArray body = Bytes.mid(start, end - start);
    // Without a mark, text of a single-byte encoding with an even length passes the UTF-16 test as
    // letters of other scripts; real UTF-16 text holds characters below 256 (spaces, line ends).
    if (Encoding == teUnicode && !Layout.HasBOM) {
        bool lowCharacter = false;
        for (qsizetype i = 1; i < body.size() && !lowCharacter; i += 2) lowCharacter = body.at(i) == 0;
        if (!lowCharacter) return false;
    }
    const QString text = Decode(body, Encoding);
    return !text.contains(QChar(0)) && Encode(text, Encoding) == body;
}
} // namespace

TTextLayout DetectTextLayout(TStream& Stream)
{
    const int64_t size = Stream.Size();
    if (size <= 0) return {teASCII, false, 0};
    QByteArray bytes;
    bool read = false;
    TTextLayout layout;
    // The tests read from the position; the whole data is read once, when a test first passes.
    auto test = [&](const std::function<bool()>& Sniff, TTextEncoding Encoding) {
        Stream.SetPosition(0);
        if (!Sniff()) return false;
        if (!read) {
            Stream.SetPosition(0);
            bytes = Stream.ReadBytes(size);
            read = true;
        }
        return Fits(bytes, Encoding, layout);
    };
    if (test([&] { return IsASCIIText(Stream); }, teASCII) || test([&] { return IsUTF8Text(Stream); }, teUTF8) ||
        test([&] { return IsUnicodeText(Stream, TextControls()); }, teUnicode) ||
        test([&] { return size % 2 == 0 && Stream.ReadBytes(2) == QByteArrayLiteral("\xFE\xFF"); }, teUnicodeBE) ||
        test([&] { return IsANSIText(Stream); }, teAnsi))
        return layout;
    return {};
}

TTextEncoding DetectTextEncoding(TStream& Stream) { return DetectTextLayout(Stream).Encoding; }

QByteArray TextPreamble(TTextEncoding Encoding)
{
    switch (Encoding) {
    case teUTF8: return QByteArrayLiteral("\xEF\xBB\xBF");
    case teUnicode: return QByteArrayLiteral("\xFF\xFE");
    case teUnicodeBE: return QByteArrayLiteral("\xFE\xFF");
    default: return {};
    }
}

QString DecodeTextBytes(const QByteArray& Bytes, TTextEncoding Encoding)
{
    const QByteArray preamble = TextPreamble(Encoding);
    return Decode(!preamble.isEmpty() && Bytes.startsWith(preamble) ? Bytes.mid(preamble.size()) : Bytes, Encoding);
}

QString DecodeTextBody(const QByteArray& Bytes, const TTextLayout& Layout)
{
    const qsizetype start = Layout.HasBOM ? TextPreamble(Layout.Encoding).size() : 0;
    return Decode(Bytes.mid(start, std::max<qsizetype>(0, Bytes.size() - start - Layout.Padding)), Layout.Encoding);
}

QByteArray EncodeTextBody(const QString& Text, const TTextLayout& Layout)
{
    QByteArray bytes = Layout.HasBOM ? TextPreamble(Layout.Encoding) : QByteArray();
    bytes += Encode(Text, Layout.Encoding);
    bytes += QByteArray(Layout.Padding, '\0');
    return bytes;
}

bool CanEncodeText(const QString& Text, TTextEncoding Encoding)
{
    switch (Encoding) {
    case teASCII: return std::all_of(Text.begin(), Text.end(), [](QChar ch) { return ch.unicode() <= 0x7F; });
    case teUnicode:
    case teUnicodeBE: return true;
    case teUTF8: return QString::fromUtf8(Text.toUtf8()) == Text; // a lone surrogate has no UTF-8
    case teAnsi: return CodePageCanHold(Text, CP_ACP);
    case teUnknown: break;
    }
    return false;
}

QFont TextViewFont(const QString& Family, int PointSize, QFont::StyleHint Hint)
{
    // Without the family, font matching takes the system's font of the hinted kind.
    QFont font(Family, PointSize);
    font.setStyleHint(Hint);
    return font;
}

// TCustomTextResourceItemView

TCustomTextResourceItemView::TCustomTextResourceItemView(QWidget* Parent) : TCustomResourceItemView(Parent)
{
    QVBoxLayout* layout = CreateErrorStripColumn(this, PanelError, ImageError, LabelError);

    auto* margins = new QVBoxLayout;
    margins->setContentsMargins(2, 2, 2, 2);
    Panel2 = CreateColorPanel(this, clWindow(), 4);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // The 1-pixel frame around the text.
    Panel1 = CreateColorPanel(Panel2, cl3DLight(), 1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel2->layout()->addWidget(Panel1);
    EditText = new QPlainTextEdit(Panel1);
    EditText->setObjectName(QStringLiteral("EditText"));
    // Nothing shown names what the view may read: the document never reads files by name.
    auto* document = new TClosedTextDocument(EditText);
    document->setDocumentLayout(new QPlainTextDocumentLayout(document));
    EditText->setDocument(document);
    EditText->setFrameShape(QFrame::NoFrame);
    EditText->setReadOnly(true);
    EditText->setTabChangesFocus(true);
    EditText->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    EditText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    EditText->setFont(TextViewFont(QStringLiteral("Tahoma"), 8, QFont::SansSerif));
    Panel1->layout()->addWidget(EditText);
    margins->addWidget(Panel2);
    layout->addLayout(margins, 1);
}

void TCustomTextResourceItemView::ResourceItemNotification(TCustomResourceItem* Item,
                                                           TResourceItemNotification Notification)
{
    try {
        TCustomResourceItemView::ResourceItemNotification(Item, Notification);
    } catch (const EAssertionFailed&) {
        throw;
    } catch (const Exception& error) {
        ShowError(error.Message());
    }
}

void TCustomTextResourceItemView::ShowError(const QString& Message)
{
    ClearText();
    LabelError->setText(Message);
    PanelError->show();
}

void TCustomTextResourceItemView::LoadView()
{
    PanelError->hide();
    TCustomResourceItem* item = ResourceItem();
    if (!item) return;
    TMemoryStream data;
    item->SaveToStream(data);
    DecodeAndShow(data);
}

void TCustomTextResourceItemView::DecodeAndShow(TStream& Data)
{
    Data.SetPosition(0);
    QString text;
    try {
        DecodeText(Data, text);
    } catch (const Exception&) {
        ClearText();
        throw;
    }
    ShowText(text);
}

qsizetype TextPieceEnd(const QString& Text, qsizetype From)
{
    if (Text.size() - From <= TextPieceLength) return Text.size();
    const qsizetype limit = From + TextPieceLength;
    qsizetype end = Text.lastIndexOf(QLatin1Char('\n'), limit - 1) + 1;
    if (end <= From) {
        end = limit;
        if (Text.at(end - 1).isHighSurrogate()) --end;
    }
    return end;
}

void TCustomTextResourceItemView::ClearText()
{
    *FShowing = false;
    FShowing = std::make_shared<bool>(true);
    FRest.clear();
    FRestAt = 0;
    FMore = nullptr;
    FStep = nullptr;
    FReading = false;
    FShownLength = 0;
    EditText->setPlaceholderText(QString());
    EditText->clear();
    EditText->setCenterOnScroll(false);
    EditText->document()->setUndoRedoEnabled(true);
}

void TCustomTextResourceItemView::ShowTextInPieces(const QString& First, std::function<QString()> More)
{
    ShowText(First);
    FShownLength = std::min(First.size(), MaxShownTextLength);
    if (First.size() > MaxShownTextLength) return;
    EditText->document()->setUndoRedoEnabled(false);
    FMore = std::move(More);
    if (FRest.isEmpty()) ScheduleNextPiece();
}

void TCustomTextResourceItemView::PutRestInPieces(std::function<bool()> Step)
{
    FStep = std::move(Step);
    if (FStep && FRest.isEmpty() && !FMore) ScheduleNextPiece();
}

void TCustomTextResourceItemView::ShowText(const QString& Text) { ShowShownText(ShownText(Text)); }

void TCustomTextResourceItemView::ShowShownText(QString Shown)
{
    ClearText();
    EditText->setLineWrapMode(QPlainTextEdit::NoWrap);
    const qsizetype first = TextPieceEnd(Shown, 0);
    if (first == Shown.size()) {
        EditText->setPlainText(Shown);
        return;
    }
    // A preview keeps no history of the pieces put in.
    EditText->document()->setUndoRedoEnabled(false);
    EditText->setPlainText(Shown.left(first));
    FRest = std::move(Shown);
    FRestAt = first;
    ScheduleNextPiece();
}

void TCustomTextResourceItemView::ReadOnWorker(std::function<std::function<void()>()> Work)
{
    FReading = true;
    // Said in the empty control until the text comes.
    EditText->setPlaceholderText(QString::fromLatin1(SReadingText));
    HandOverBesideTheWindow<std::function<void()>>(this, FShowing, std::move(Work), [this](const std::function<void()>& Take) {
        FReading = false;
        EditText->setPlaceholderText(QString());
        Take();
    });
}

void TCustomTextResourceItemView::ScheduleNextPiece()
{
    // Pieces go in a few milliseconds at a time, after the window has answered what came meanwhile; a text
    // shown since drops them.
    // Meanwhile the control does not lay out the lines at the end to know how far it scrolls: each piece
    // would leave a screenful laid out.
    EditText->setCenterOnScroll(true);
    RunInSlices(
        this, FShowing,
        [this] {
            AppendNextPiece();
            return FRestAt < FRest.size() || FMore != nullptr || FStep != nullptr;
        },
        [this] { EditText->setCenterOnScroll(false); });
}

void TCustomTextResourceItemView::AppendNextPiece()
{
    // Put at the end of the document, where the person's cursor and scroll position are not.
    QTextCursor at(EditText->document());
    at.movePosition(QTextCursor::End);
    if (FRestAt < FRest.size()) {
        const qsizetype end = TextPieceEnd(FRest, FRestAt);
        at.insertText(QStringView(FRest).mid(FRestAt, end - FRestAt).toString());
        FRestAt = end;
        if (FRestAt == FRest.size()) {
            FRest.clear();
            FRestAt = 0;
        }
    } else if (FStep) {
        // Taken while it runs: one that fails is not asked again.
        std::function<bool()> step = std::exchange(FStep, nullptr);
        if (step()) FStep = std::move(step);
    } else if (FMore) {
        // Taken while it runs: one that fails is not asked again.
        std::function<QString()> more = std::exchange(FMore, nullptr);
        const QString piece = more();
        const qsizetype room = MaxShownTextLength - FShownLength;
        // A null piece ends the text.
        if (!piece.isNull() && piece.size() > room) {
            // Whole lines up to the limit; the rest is not made at all: the view shows no more.
            const qsizetype cut = room > 0 ? piece.lastIndexOf(QLatin1Char('\n'), room - 1) + 1 : 0;
            const QString shown = piece.left(cut);
            FShownLength += cut;
            at.insertText(ShownText(shown, shown.size()) +
                          QStringLiteral("[The rest is not shown: the view shows the first %1 characters.]").arg(FShownLength));
        } else if (!piece.isNull()) {
            at.insertText(ShownText(piece, piece.size()));
            FShownLength += piece.size();
            FMore = std::move(more);
        }
    }
}

namespace {
// The lines of Text, each without its line end (and a carriage return before it), in turn.
template <typename F> void ForEachLine(QStringView Text, F Line)
{
    for (qsizetype start = 0;;) {
        qsizetype end = Text.indexOf(QLatin1Char('\n'), start);
        const bool last = end < 0;
        if (last) end = Text.size();
        const qsizetype lineEnd = end > start && Text.at(end - 1) == QLatin1Char('\r') ? end - 1 : end;
        Line(start, lineEnd, end, last);
        if (last) return;
        start = end + 1;
    }
}

// Each line of Text longer than Limit cut to Limit characters (a surrogate pair kept whole), with a word
// of how many more it holds.
QString CutLongLines(QStringView Text, qsizetype Limit)
{
    QString shown;
    ForEachLine(Text, [&](qsizetype Start, qsizetype LineEnd, qsizetype End, bool Last) {
        if (LineEnd - Start > Limit) {
            qsizetype cut = Start + Limit;
            if (Text.at(cut - 1).isHighSurrogate()) --cut;
            shown += Text.mid(Start, cut - Start);
            shown += QStringLiteral(" [%1 more characters on this line are not shown: the view shows the first %2 of a line.]")
                         .arg(LineEnd - cut)
                         .arg(Limit);
            shown += Text.mid(LineEnd, End - LineEnd);
        } else {
            shown += Text.mid(Start, End - Start);
        }
        if (!Last) shown += QLatin1Char('\n');
    });
    return shown;
}
} // namespace

QString ShownText(const QString& Text, qsizetype Limit, qsizetype LineLimit)
{
    qsizetype longest = 0;
    ForEachLine(Text, [&](qsizetype Start, qsizetype LineEnd, qsizetype, bool) { longest = std::max(longest, LineEnd - Start); });
    if (Text.size() <= Limit && longest <= LineLimit) return Text;
    qsizetype cut = Text.size();
    QString note;
    if (Text.size() > Limit) {
        cut = Text.lastIndexOf(QLatin1Char('\n'), Limit - 1) + 1;
        if (cut <= 0) cut = Limit;
        // A surrogate pair is not split.
        if (Text.at(cut - 1).isHighSurrogate()) --cut;
        const qsizetype lines = Text.count(QLatin1Char('\n')) - QStringView(Text).left(cut).count(QLatin1Char('\n')) +
                                (Text.endsWith(QLatin1Char('\n')) ? 0 : 1);
        note = QStringLiteral("[%1 more characters in %2 lines are not shown: the view shows the first %3 characters.]")
                   .arg(Text.size() - cut)
                   .arg(lines)
                   .arg(Limit);
    }
    QString shown = longest > LineLimit ? CutLongLines(QStringView(Text).left(cut), LineLimit) : Text.left(cut);
    if (note.isEmpty()) return shown;
    if (!shown.isEmpty() && !shown.endsWith(QLatin1Char('\n'))) shown += QLatin1Char('\n');
    return shown + note;
}

// TTextResourceItemView

QString TTextResourceItemView::GetCaption()
{
    if (!ResourceItem()) return QStringLiteral("Text");
    switch (FEncoding) {
    case teASCII: return QStringLiteral("ASCII text");
    case teAnsi: return QStringLiteral("Ansi text");
    case teUnicode:
    case teUnicodeBE: return QStringLiteral("Unicode text");
    case teUTF8: return QStringLiteral("UTF8 text");
    case teUnknown: break;
    }
    return QStringLiteral("unknown text type");
}

namespace {
// The encoding the first kilobyte shows, by the tests DetectTextLayout tries in its order: the caption of
// a text while it is read on a worker, where the whole data decides.
TTextEncoding SniffedTextEncoding(TStream& Stream)
{
    const auto test = [&](const std::function<bool()>& Sniff) {
        Stream.SetPosition(0);
        return Sniff();
    };
    if (Stream.Size() <= 0 || test([&] { return IsASCIIText(Stream); })) return teASCII;
    if (test([&] { return IsUTF8Text(Stream); })) return teUTF8;
    if (test([&] { return IsUnicodeText(Stream, TextControls()); })) return teUnicode;
    if (test([&] { return Stream.ReadBytes(2) == QByteArrayLiteral("\xFE\xFF"); })) return teUnicodeBE;
    if (test([&] { return IsANSIText(Stream); })) return teAnsi;
    return teUnknown;
}

// On a worker: the text as the view shows it, its encoding, or why it is not shown.
struct TDecodedText {
    TTextEncoding Encoding = teUnknown;
    QString Shown;
    QString Failure;
};

TDecodedText DecodeShownText(TStream& Data)
{
    TDecodedText decoded;
    try {
        const TTextLayout layout = DetectTextLayout(Data);
        decoded.Encoding = layout.Encoding;
        if (layout.Encoding == teUnknown) throw Exception(Str(SUnsupportedTextEncoding));
        Data.SetPosition(0);
        decoded.Shown = ShownText(DecodeTextBody(Data.ReadBytes(Data.Size()), layout));
    } catch (const Exception& error) {
        decoded.Failure = error.Message();
    } catch (const std::bad_alloc&) {
        decoded.Shown.clear();
        decoded.Failure = QStringLiteral("Out of memory");
    }
    return decoded;
}
} // namespace

void TTextResourceItemView::LoadView()
{
    PanelError->hide();
    TCustomResourceItem* item = ResourceItem();
    if (!item) return;
    auto data = std::make_shared<TMemoryStream>();
    item->SaveToStream(*data);
    if (data->Size() <= ReadOnWorkerBytes) {
        DecodeAndShow(*data);
        return;
    }
    ClearText();
    FEncoding = SniffedTextEncoding(*data);
    // The stream is the worker's alone from here on.
    ReadOnWorker([this, data]() -> std::function<void()> {
        TDecodedText decoded = DecodeShownText(*data);
        // Runs on the window's thread, and only while this text is still the one to show.
        return [this, decoded = std::move(decoded)] {
            FEncoding = decoded.Encoding;
            if (decoded.Failure.isEmpty()) ShowShownText(decoded.Shown);
            else ShowError(decoded.Failure);
        };
    });
}

void TTextResourceItemView::DecodeText(TStream& Stream, QString& Text)
{
    const TTextLayout layout = DetectTextLayout(Stream);
    FEncoding = layout.Encoding;
    Stream.SetPosition(0);
    Text = DecodeTextBody(Stream.ReadBytes(Stream.Size()), layout);
}

// TRichTextResourceItemView

void TRichTextResourceItemView::DecodeText(TStream& Stream, QString& Text)
{
    Stream.SetPosition(0);
    Text = DecodeTextBytes(Stream.ReadBytes(Stream.Size()), teASCII);
}

void TRichTextResourceItemView::ShowText(const QString& Text)
{
    ClearText();
    EditText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    if (Text.size() <= ReadOnWorkerBytes) {
        ShowRead(std::make_shared<const TRtfText>(Text.toLatin1()));
        return;
    }
    ReadOnWorker([this, bytes = Text.toLatin1()]() -> std::function<void()> {
        std::shared_ptr<const TRtfText> rtf;
        QString failure;
        try {
            rtf = std::make_shared<const TRtfText>(bytes);
        } catch (const std::bad_alloc&) {
            failure = QStringLiteral("Out of memory");
        }
        // Runs on the window's thread, and only while this text is still the one shown.
        return [this, rtf = std::move(rtf), failure] {
            if (rtf) ShowRead(rtf);
            else ShowError(failure);
        };
    });
}

void TRichTextResourceItemView::ShowRead(std::shared_ptr<const TRtfText> Rtf)
{
    const std::shared_ptr<const TRtfText>& rtf = Rtf;
    QTextDocument* document = EditText->document();
    const size_t next = rtf->PutInto(*document, 0, ParagraphsAPiece);
    // The page opens at its start, and the pieces go in after it, where the control's cursor is not: a
    // cursor pushed to the end would have the whole text laid out at once.
    EditText->setTextCursor(QTextCursor(document));
    if (next < rtf->Paragraphs())
        PutRestInPieces([document, rtf, at = next]() mutable {
            at = rtf->PutInto(*document, at, ParagraphsAPiece);
            return at < rtf->Paragraphs();
        });
}

// Factories

bool TTextResourceItemViewFactory::Handles(const TResourceIdent&, const TResourceIdent&, TStream* Data)
{
    if (!Data) return false;
    // The probes look at the start only: data whose rest no encoding fits is shown as bytes, not refused.
    const int64_t position = Data->Position();
    TFinally restore([&] { Data->SetPosition(position); });
    return DetectTextLayout(*Data).Encoding != teUnknown;
}

IResourceItemViewPtr TTextResourceItemViewFactory::CreateView() { return std::make_shared<TTextResourceItemView>(); }

bool TRichTextResourceItemViewFactory::Handles(const TResourceIdent&, const TResourceIdent&, TStream* Data)
{
    return Data && IsASCIIText(*Data) && MatchSignature(Data, QByteArrayLiteral("{\\rtf"), {}, 0);
}

IResourceItemViewPtr TRichTextResourceItemViewFactory::CreateView()
{
    return std::make_shared<TRichTextResourceItemView>();
}

void koResourceViewText_Initialize()
{
    TRichTextResourceItemViewFactory::ClassInfo()->Register(254);
    TTextResourceItemViewFactory::ClassInfo()->Register(255);
}

void koResourceViewText_Finalize()
{
    TTextResourceItemViewFactory::ClassInfo()->Unregister();
    TRichTextResourceItemViewFactory::ClassInfo()->Unregister();
}
