#include "koAtelierText.h"

#include "model/koResourcesItem.h"
#include "platform/BesideTheWindow.h"
#include "platform/Exceptions.h"
#include "platform/GraphUtil.h"
#include "platform/SlicedWork.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"
#include "views/ReportListView.h"
#include "shell/PlainText.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const char* const SUnsupportedTextFormat = "Unsupported text format";
const char* const SReadingText = "Reading the text...";
const char* const SCannotEncodeTyped = "The text's encoding cannot hold the characters typed";
const char* const SLongLinesReadOnly =
    "This text holds a line longer than the %1 characters the editor lays out quickly: it is shown read-only, "
    "its long lines cut. Its data is kept unchanged.";

constexpr QChar Separator = QChar::ParagraphSeparator;

bool IsSeparator(QChar Ch)
{
    // What the control turns into a paragraph break when the text is set.
    const char16_t unit = Ch.unicode();
    return unit == u'\n' || unit == u'\r' || unit == 0x2029 || unit == 0xFDD0 || unit == 0xFDD1;
}

// The part of Edited that differs from Old: Prefix characters before it and Suffix after it are the same
// in both. A surrogate pair is never cut.
struct TTextChange {
    qsizetype Prefix;
    qsizetype Suffix;
};

TTextChange FindChange(const QString& Old, const QString& Edited)
{
    const qsizetype limit = std::min(Old.size(), Edited.size());
    qsizetype prefix = 0;
    while (prefix < limit && Old[prefix] == Edited[prefix]) ++prefix;
    if (prefix > 0 && Old[prefix - 1].isHighSurrogate()) --prefix;
    qsizetype suffix = 0;
    while (suffix < limit - prefix && Old[Old.size() - 1 - suffix] == Edited[Edited.size() - 1 - suffix]) ++suffix;
    if (suffix > 0 && Old[Old.size() - suffix].isLowSurrogate()) --suffix;
    return {prefix, suffix};
}

} // namespace

TTextLines SplitTextLines(const QString& Text)
{
    TTextLines lines;
    lines.Raw.reserve(Text.size());
    for (qsizetype i = 0; i < Text.size(); ++i) {
        const QChar ch = Text[i];
        if (!IsSeparator(ch)) {
            lines.Raw += ch;
            continue;
        }
        if (ch == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') {
            lines.Breaks << QStringLiteral("\r\n");
            ++i;
        } else {
            lines.Breaks << QString(ch);
        }
        lines.Raw += Separator;
    }
    return lines;
}

QString JoinTextLines(const QString& Raw, const QStringList& Breaks)
{
    QString text;
    text.reserve(Raw.size() + Breaks.size());
    qsizetype next = 0;
    for (const QChar ch : Raw) {
        if (ch != Separator) text += ch;
        else if (next < Breaks.size()) text += Breaks[next++];
        else text += ch;
    }
    return text;
}

QString DominantLineBreak(const QStringList& Breaks)
{
    const QString crlf = QStringLiteral("\r\n"), lf = QStringLiteral("\n"), cr = QStringLiteral("\r");
    const qsizetype crlfs = Breaks.count(crlf), lfs = Breaks.count(lf), crs = Breaks.count(cr);
    if (lfs > crlfs && lfs >= crs) return lf;
    if (crs > crlfs && crs > lfs) return cr;
    return crlf;
}

QStringList EditedLineBreaks(const TTextLines& Lines, const QString& Edited, const QString& LineBreak)
{
    const TTextChange change = FindChange(Lines.Raw, Edited);
    const qsizetype before = Lines.Raw.left(change.Prefix).count(Separator);
    const qsizetype after = Lines.Raw.right(change.Suffix).count(Separator);
    const qsizetype typed = Edited.mid(change.Prefix, Edited.size() - change.Prefix - change.Suffix).count(Separator);
    QStringList breaks = Lines.Breaks.mid(0, before);
    for (qsizetype i = 0; i < typed; ++i) breaks << LineBreak;
    breaks += Lines.Breaks.mid(Lines.Breaks.size() - after);
    // Breaks meet only across an empty line; where a CR meets an LF that way, one of them takes CR LF.
    const QString crlf = QStringLiteral("\r\n");
    qsizetype index = 0;
    for (qsizetype i = 0; i + 1 < Edited.size(); ++i) {
        if (Edited[i] != Separator) continue;
        if (Edited[i + 1] == Separator && breaks[index] == QLatin1String("\r") && breaks[index + 1].startsWith(u'\n')) {
            if (index >= before && index < before + typed) breaks[index] = crlf;
            else breaks[index + 1] = crlf;
        }
        ++index;
    }
    return breaks;
}

// TFrameAtelierText

TFrameAtelierText::TFrameAtelierText(QWidget* Parent) : TCustomResourceItemEditor(Parent)
{
    setObjectName(QStringLiteral("FrameAtelierText"));
    resize(320, 240);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    Panel2 = CreateColorPanel(this, clWindow(), 4);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    // The 1-pixel frame around the text.
    Panel1 = CreateColorPanel(Panel2, cl3DLight(), 1);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    LabelNote = CreatePlainLabel(QString(), Panel2);
    LabelNote->setObjectName(QStringLiteral("LabelNote"));
    LabelNote->setTextFormat(Qt::PlainText);
    LabelNote->setWordWrap(true);
    LabelNote->hide();
    Panel2->layout()->addWidget(LabelNote);
    Panel2->layout()->addWidget(Panel1);
    EditText = new QPlainTextEdit(Panel1);
    EditText->setObjectName(QStringLiteral("EditText"));
    EditText->setFrameShape(QFrame::NoFrame);
    EditText->setTabChangesFocus(false);
    EditText->setLineWrapMode(QPlainTextEdit::NoWrap);
    EditText->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    EditText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    EditText->setFont(TextViewFont(QStringLiteral("Tahoma"), 8, QFont::SansSerif));
    EditText->installEventFilter(this);
    Panel1->layout()->addWidget(EditText);
    LabelError = CreatePlainLabel(QString(), Panel2);
    LabelError->setObjectName(QStringLiteral("LabelError"));
    LabelError->setTextFormat(Qt::PlainText);
    LabelError->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelError->hide();
    Panel2->layout()->addWidget(LabelError);
    layout->addWidget(Panel2);
    connect(EditText, &QPlainTextEdit::textChanged, this, [this] { GuardedEdit([this] { OnChange(); }); });
}

QString TFrameAtelierText::GetCaption() { return QStringLiteral("Text"); }

void TFrameAtelierText::SetResourceItem(TCustomResourceItem* Item)
{
    if (FResourceItem && Item != FResourceItem) FResourceItem->Unsubscribe(this);
    TCustomResourceItemEditor::SetResourceItem(Item);
    LoadText();
}

void TFrameAtelierText::ResourceItemNotification(TCustomResourceItem* Item, TResourceItemNotification Notification)
{
    TCustomResourceItemEditor::ResourceItemNotification(Item, Notification);
    if (Notification == rnChanged && Item && Item == FResourceItem && !FSaving && FUpdateLockCount == 0) LoadText();
}

void TFrameAtelierText::BeginUpdate() { ++FUpdateLockCount; }

void TFrameAtelierText::EndUpdate()
{
    ATELIER_ASSERT(FUpdateLockCount > 0);
    --FUpdateLockCount;
}

// What the editor shows of an item's bytes; made on a worker for a long text.
struct TLoadedText {
    TTextLayout Layout;
    TTextLines Lines;
    // A line too long to lay out quickly: the text as shown read-only, its long lines cut.
    bool Cut = false;
    QString CutText;
    bool OutOfMemory = false;
};

namespace {
TLoadedText ReadLoadedText(TStream& Data)
{
    TLoadedText loaded;
    try {
        Data.SetPosition(0);
        loaded.Layout = DetectTextLayout(Data);
        // 7-bit text is UTF-8 as well, which also holds whatever is typed into it.
        if (loaded.Layout.Encoding == teASCII) loaded.Layout.Encoding = teUTF8;
        if (loaded.Layout.Encoding == teUnknown) return loaded;
        Data.SetPosition(0);
        loaded.Lines = SplitTextLines(DecodeTextBody(Data.ReadBytes(Data.Size()), loaded.Layout));
        // The control lays out a line whole: one of a megabyte keeps the window busy for seconds. Such a
        // text is shown cut, and cannot be edited.
        const QString& raw = loaded.Lines.Raw;
        qsizetype longest = 0;
        for (qsizetype start = 0; start <= raw.size() && longest <= MaxShownLineLength;) {
            qsizetype end = raw.indexOf(Separator, start);
            if (end < 0) end = raw.size();
            longest = std::max(longest, end - start);
            start = end + 1;
        }
        if (longest > MaxShownLineLength) {
            loaded.Cut = true;
            loaded.CutText = ShownText(QString(raw).replace(Separator, QLatin1Char('\n')));
            loaded.Lines = {};
        }
    } catch (const std::bad_alloc&) {
        loaded = {};
        loaded.OutOfMemory = true;
    }
    return loaded;
}
} // namespace

void TFrameAtelierText::LoadText()
{
    BeginUpdate();
    TFinally unlock([this] { EndUpdate(); });
    // A reading still under way, or a text still going in, is for text no longer to be shown.
    *FLoading = false;
    FLoading = std::make_shared<bool>(true);
    FReading = false;
    EditText->setPlaceholderText(QString());
    EditText->clear();
    EditText->document()->setUndoRedoEnabled(true);
    EditText->setCenterOnScroll(false);
    EditText->setReadOnly(false);
    LabelNote->hide();
    FLayout = {};
    FLines = {};
    FLineBreak = DominantLineBreak({});
    if (!FResourceItem) return;
    auto data = std::make_shared<TMemoryStream>();
    FResourceItem->SaveDataToStream(*data);
    if (data->Size() <= ReadOnWorkerBytes) {
        ShowLoaded(ReadLoadedText(*data), false);
        return;
    }
    // Read-only and saying so until the text comes: nothing typed meanwhile could be kept.
    FReading = true;
    EditText->setReadOnly(true);
    EditText->setPlaceholderText(QString::fromLatin1(SReadingText));
    LabelError->hide();
    EditText->show();
    // The stream is the worker's alone from here on.
    HandOverBesideTheWindow<TLoadedText>(this, FLoading, [data] { return ReadLoadedText(*data); },
                                         [this](const TLoadedText& Loaded) {
                                             BeginUpdate();
                                             TFinally unlock([this] { EndUpdate(); });
                                             EditText->setPlaceholderText(QString());
                                             try {
                                                 ShowLoaded(Loaded, true);
                                             } catch (const Exception&) {
                                                 // Said in the editor's place: no one asked for the text.
                                             }
                                         });
}

void TFrameAtelierText::ShowUnsupported()
{
    FReading = false;
    EditText->clear();
    EditText->hide();
    EditText->setReadOnly(false);
    LabelError->setText(QString::fromLatin1(SUnsupportedTextFormat));
    LabelError->show();
}

void TFrameAtelierText::PutText(const QString& Text, bool InPieces, std::function<void()> Done)
{
    const qsizetype first = InPieces ? TextPieceEnd(Text, 0) : Text.size();
    if (first == Text.size()) {
        EditText->setPlainText(Text);
        FReading = false;
        Done();
        return;
    }
    // Read-only until the whole text is in (Reading), with no history of the pieces; the rest goes in at
    // the end, away from the control's cursor, so only what is in sight is laid out.
    FReading = true;
    const bool readOnly = EditText->isReadOnly();
    EditText->setReadOnly(true);
    EditText->document()->setUndoRedoEnabled(false);
    // Meanwhile the control does not lay out the lines at the end to know how far it scrolls: each piece
    // would leave a screenful laid out.
    EditText->setCenterOnScroll(true);
    EditText->setPlainText(Text.left(first));
    RunInSlices(
        this, FLoading,
        [this, Text, at = first]() mutable {
            const qsizetype end = TextPieceEnd(Text, at);
            QTextCursor cursor(EditText->document());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QStringView(Text).mid(at, end - at).toString());
            at = end;
            return at < Text.size();
        },
        [this, readOnly, done = std::move(Done)] {
            FReading = false;
            EditText->document()->setUndoRedoEnabled(true);
            EditText->setCenterOnScroll(false);
            EditText->setReadOnly(readOnly);
            done();
        });
}

void TFrameAtelierText::ShowLoaded(const TLoadedText& Loaded, bool InPieces)
{
    if (Loaded.OutOfMemory) {
        FReading = false;
        EditText->setReadOnly(false);
        EditText->hide();
        LabelError->setText(QStringLiteral("Out of memory"));
        LabelError->show();
        throw Exception(QStringLiteral("Out of memory"));
    }
    if (Loaded.Cut) {
        EditText->setReadOnly(true);
        LabelNote->setText(QString::fromLatin1(SLongLinesReadOnly).arg(MaxShownLineLength));
        LabelNote->show();
        LabelError->hide();
        EditText->show();
        PutText(Loaded.CutText, InPieces, [] {});
        return;
    }
    if (Loaded.Layout.Encoding == teUnknown) {
        ShowUnsupported();
        throw Exception(QString::fromLatin1(SUnsupportedTextFormat));
    }
    LabelError->hide();
    EditText->show();
    EditText->setReadOnly(false);
    // Once the whole text is in: text the control would not give back as it was set cannot be edited
    // without changing it.
    const auto keep = [this, lines = Loaded.Lines, layout = Loaded.Layout] {
        if (EditText->document()->toRawText() != lines.Raw) {
            ShowUnsupported();
            return false;
        }
        FLayout = layout;
        FLines = lines;
        FLineBreak = DominantLineBreak(lines.Breaks);
        return true;
    };
    if (InPieces) {
        PutText(Loaded.Lines.Raw, true, [keep] { keep(); });
        return;
    }
    EditText->setPlainText(Loaded.Lines.Raw);
    if (!keep()) throw Exception(QString::fromLatin1(SUnsupportedTextFormat));
}

void TFrameAtelierText::OnChange()
{
    if (FUpdateLockCount > 0 || !FResourceItem || FLayout.Encoding == teUnknown) return;
    SaveText();
}

void TFrameAtelierText::SaveText()
{
    const QString raw = EditText->document()->toRawText();
    if (raw == FLines.Raw) return;
    const TTextChange change = FindChange(FLines.Raw, raw);
    // A refused edit leaves the text as it was before the key: what the item holds.
    const auto giveBack = [&] {
        BeginUpdate();
        TFinally unlock([this] { EndUpdate(); });
        const QString old = FLines.Raw.mid(change.Prefix, FLines.Raw.size() - change.Prefix - change.Suffix);
        QTextCursor cursor(EditText->document());
        cursor.setPosition(int(change.Prefix));
        cursor.setPosition(int(raw.size() - change.Suffix), QTextCursor::KeepAnchor);
        cursor.insertText(old);
        EditText->setTextCursor(cursor);
    };
    QString typed = raw.mid(change.Prefix, raw.size() - change.Prefix - change.Suffix);
    typed.remove(Separator);
    if (!CanEncodeText(typed, FLayout.Encoding)) {
        // Written as "?" they would be lost without a word.
        giveBack();
        throw EConvertError(QString::fromLatin1(SCannotEncodeTyped));
    }
    TTextLines lines{raw, EditedLineBreaks(FLines, raw, FLineBreak)};
    const QString text = JoinTextLines(lines.Raw, lines.Breaks);
    TTextLayout layout = FLayout;
    // An emptied text leaves the byte-order mark alone, and what is typed next is not padded again.
    if (text.isEmpty()) layout.Padding = 0;
    const QByteArray bytes = EncodeTextBody(text, layout);

    FSaving = true;
    TFinally saved([this] { FSaving = false; });
    TMemoryStream data;
    data.WriteBytes(bytes);
    data.SetPosition(0);
    try {
        FResourceItem->LoadFromStream(data, data.Size());
    } catch (const Exception&) {
        giveBack();
        throw;
    }
    // The resource holds the bytes written, also where its kind would encode them otherwise; typed back
    // to what was read, it holds the bytes read again.
    if (FResourceItem->Modified()) FResourceItem->KeepLoadedData(bytes);
    FLayout = layout;
    FLines = lines;
}

bool TFrameAtelierText::eventFilter(QObject* Watched, QEvent* Event)
{
    // Shift+Enter would type a line separator inside the line, which the data cannot tell from a
    // character: every typed line end is a line end.
    if (Watched == EditText && Event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(Event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && (key->modifiers() & Qt::ShiftModifier)) {
            QKeyEvent plain(QEvent::KeyPress, key->key(), key->modifiers() & ~Qt::KeyboardModifiers(Qt::ShiftModifier), key->text());
            QCoreApplication::sendEvent(EditText, &plain);
            return true;
        }
    }
    return TCustomResourceItemEditor::eventFilter(Watched, Event);
}

// TTextResourceItemEditorFactory

bool TTextResourceItemEditorFactory::Handles(const TResourceIdent&, const TResourceIdent&, TStream* Data)
{
    if (!Data || Data->Size() == 0) return false;
    const TTextEncoding encoding = DetectTextEncoding(*Data);
    return encoding != teUnknown && encoding != teAnsi;
}

IResourceItemEditorPtr TTextResourceItemEditorFactory::CreateEditor() { return std::make_shared<TFrameAtelierText>(); }

void koAtelierText_Initialize() { TTextResourceItemEditorFactory::ClassInfo()->Register(255); }

void koAtelierText_Finalize() { TTextResourceItemEditorFactory::ClassInfo()->Unregister(); }
