#include "HtmlPieces.h"

#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <vector>

namespace {
// Past this many open elements the page is not cut: an end tag looks for its element among those open,
// which would cost the depth for each tag of a page of thousands of elements opened and never closed.
constexpr size_t MaxOpenElements = 256;

// Elements that hold nothing: they are never open.
bool IsVoid(const QString& Name)
{
    static const QSet<QString> names{"area", "base", "basefont", "br", "col", "embed", "frame", "hr", "img", "input",
                                     "isindex", "link", "meta", "param", "source", "track", "wbr"};
    return names.contains(Name);
}

// Elements whose content is text up to their end tag, markup or not.
bool IsRawText(const QString& Name)
{
    static const QSet<QString> names{"script", "style", "textarea", "title", "xmp"};
    return names.contains(Name);
}

// Elements that start a block of their own: a piece that starts with one adds no break to the page.
bool StartsBlock(const QString& Name)
{
    static const QSet<QString> names{"p", "div", "table", "ul", "ol", "dl", "h1", "h2", "h3", "h4", "h5", "h6",
                                     "pre", "blockquote", "hr", "center", "address"};
    return names.contains(Name);
}

// Whether a start tag of Name closes the open element Open first, as the document's reader takes it:
// paragraphs and list items do not nest in their own kind, table rows and cells only stand in their row
// or table.
bool ClosesOpen(const QString& Name, const QString& Open)
{
    if (Name == Open && (Name == QLatin1String("p") || Name == QLatin1String("li"))) return true;
    if (Name == QLatin1String("td") || Name == QLatin1String("th")) return Open != QLatin1String("tr");
    if (Name == QLatin1String("tr"))
        return Open != QLatin1String("table") && Open != QLatin1String("thead") && Open != QLatin1String("tbody") &&
               Open != QLatin1String("tfoot");
    if (Name == QLatin1String("dt")) return Open != QLatin1String("dl");
    if (Name == QLatin1String("dd")) return Open != QLatin1String("dl") && Open != QLatin1String("dt");
    return false;
}

bool IsNameChar(QChar C) { return C.isLetterOrNumber() || C == QLatin1Char('-') || C == QLatin1Char('_') || C == QLatin1Char(':'); }

// The end of the tag that starts at At ('<'): past its '>', quoted values skipped; the text's end when
// it is not closed.
qsizetype TagEnd(const QString& Html, qsizetype At)
{
    QChar quote;
    for (qsizetype i = At + 1; i < Html.size(); ++i) {
        const QChar c = Html.at(i);
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Only a value's quote opens one (after '='), so a stray apostrophe does not hide the '>'.
            qsizetype before = i - 1;
            while (before > At && Html.at(before).isSpace()) --before;
            if (Html.at(before) == QLatin1Char('=')) quote = c;
        } else if (c == QLatin1Char('>')) {
            return i + 1;
        }
    }
    return Html.size();
}
} // namespace

THtmlPieces CutHtmlPieces(const QString& Html, qsizetype PieceChars)
{
    THtmlPieces result;
    std::vector<QString> open;
    qsizetype bodyStart = -1, pieceStart = -1;
    std::vector<qsizetype> cuts;
    qsizetype at = 0;
    while ((at = Html.indexOf(QLatin1Char('<'), at)) >= 0) {
        if (Html.mid(at, 4) == QLatin1String("<!--")) {
            const qsizetype end = Html.indexOf(QLatin1String("-->"), at + 4);
            at = end < 0 ? Html.size() : end + 3;
            continue;
        }
        const bool closing = at + 1 < Html.size() && Html.at(at + 1) == QLatin1Char('/');
        qsizetype nameStart = at + (closing ? 2 : 1), nameEnd = nameStart;
        while (nameEnd < Html.size() && IsNameChar(Html.at(nameEnd))) ++nameEnd;
        if (nameEnd == nameStart) {
            // "<!DOCTYPE", "<?xml" and the like are skipped whole; a '<' of the text is text.
            const QChar next = at + 1 < Html.size() ? Html.at(at + 1) : QChar();
            at = next == QLatin1Char('!') || next == QLatin1Char('?') ? TagEnd(Html, at) : at + 1;
            continue;
        }
        const QString name = Html.mid(nameStart, nameEnd - nameStart).toLower();
        const qsizetype end = TagEnd(Html, at);
        if (bodyStart < 0) {
            if (!closing && name == QLatin1String("body")) {
                bodyStart = end;
                pieceStart = end;
            } else if (!closing && IsRawText(name)) {
                const qsizetype close = Html.indexOf(QLatin1String("</") + name, end, Qt::CaseInsensitive);
                at = close < 0 ? Html.size() : close;
                continue;
            }
            at = end;
            continue;
        }
        if (closing) {
            if (open.empty() && (name == QLatin1String("body") || name == QLatin1String("html"))) break;
            // An end tag closes its element and those opened inside it; one without an open element is
            // ignored.
            for (size_t i = open.size(); i-- > 0;)
                if (open[i] == name) {
                    open.resize(i);
                    break;
                }
            at = end;
            continue;
        }
        while (!open.empty() && ClosesOpen(name, open.back())) open.pop_back();
        if (open.empty() && StartsBlock(name) && at - pieceStart >= PieceChars) {
            cuts.push_back(at);
            pieceStart = at;
        }
        const bool selfClosed = end >= 2 && Html.at(end - 2) == QLatin1Char('/');
        if (IsRawText(name)) {
            const qsizetype close = Html.indexOf(QLatin1String("</") + name, end, Qt::CaseInsensitive);
            at = close < 0 ? Html.size() : close;
            continue;
        }
        if (!IsVoid(name) && !selfClosed) open.push_back(name);
        if (open.size() > MaxOpenElements) {
            cuts.clear();
            break;
        }
        at = end;
    }
    if (bodyStart < 0 || cuts.empty()) {
        result.Pieces = {Html};
        return result;
    }
    result.Head = Html.left(bodyStart);
    qsizetype from = bodyStart;
    for (const qsizetype cut : cuts) {
        result.Pieces.append(Html.mid(from, cut - from));
        from = cut;
    }
    result.Pieces.append(Html.mid(from));
    return result;
}

int CutLongParagraphs(QTextDocument& Document, qsizetype Limit)
{
    int cut = 0;
    for (QTextBlock block = Document.begin(); block.isValid(); block = block.next()) {
        const qsizetype length = block.length() - 1;
        if (length <= Limit) continue;
        qsizetype keep = Limit;
        if (keep > 0 && Document.characterAt(int(block.position() + keep - 1)).isHighSurrogate()) --keep;
        QTextCursor cursor(&Document);
        cursor.setPosition(int(block.position() + keep));
        cursor.setPosition(int(block.position() + length), QTextCursor::KeepAnchor);
        cursor.insertText(QStringLiteral(" [%1 more characters of this paragraph are not shown: the view shows the first %2 of a paragraph.]")
                              .arg(length - keep)
                              .arg(Limit));
        ++cut;
    }
    return cut;
}
