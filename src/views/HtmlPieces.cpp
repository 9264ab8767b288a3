#include "HtmlPieces.h"

#include <QHash>
#include <QSet>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>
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

// The attributes of a tag that name a picture or give its laid-out size.
struct TPictureAttributes {
    QString Src, Width, Height, Style, Background;
};

// Reads the attributes of the tag Html[NameEnd, End) (after its name), once over its text.
TPictureAttributes ReadPictureAttributes(const QString& Html, qsizetype NameEnd, qsizetype End)
{
    TPictureAttributes result;
    qsizetype i = NameEnd;
    const qsizetype stop = End > NameEnd && Html.at(End - 1) == QLatin1Char('>') ? End - 1 : End;
    while (i < stop) {
        const QChar c = Html.at(i);
        if (c.isSpace() || c == QLatin1Char('/')) {
            ++i;
            continue;
        }
        const qsizetype nameStart = i;
        while (i < stop && !Html.at(i).isSpace() && Html.at(i) != QLatin1Char('=') && Html.at(i) != QLatin1Char('/')) ++i;
        const QStringView name = QStringView(Html).mid(nameStart, i - nameStart);
        while (i < stop && Html.at(i).isSpace()) ++i;
        QString value;
        if (i < stop && Html.at(i) == QLatin1Char('=')) {
            ++i;
            while (i < stop && Html.at(i).isSpace()) ++i;
            if (i < stop && (Html.at(i) == QLatin1Char('"') || Html.at(i) == QLatin1Char('\''))) {
                const QChar quote = Html.at(i++);
                const qsizetype valueStart = i;
                while (i < stop && Html.at(i) != quote) ++i;
                value = Html.mid(valueStart, i - valueStart);
                if (i < stop) ++i;
            } else {
                const qsizetype valueStart = i;
                while (i < stop && !Html.at(i).isSpace()) ++i;
                value = Html.mid(valueStart, i - valueStart);
            }
        } else if (i == nameStart) {
            ++i;
            continue;
        }
        if (name.compare(QLatin1String("src"), Qt::CaseInsensitive) == 0)
            result.Src = value;
        else if (name.compare(QLatin1String("width"), Qt::CaseInsensitive) == 0)
            result.Width = value;
        else if (name.compare(QLatin1String("height"), Qt::CaseInsensitive) == 0)
            result.Height = value;
        else if (name.compare(QLatin1String("style"), Qt::CaseInsensitive) == 0)
            result.Style = value;
        else if (name.compare(QLatin1String("background"), Qt::CaseInsensitive) == 0)
            result.Background = value;
    }
    return result;
}

// A length in pixels; none for a percentage or no number. Capped, so that the area stays a number.
std::optional<double> PixelLength(QStringView Text)
{
    Text = Text.trimmed();
    qsizetype i = 0;
    while (i < Text.size() && (Text.at(i).isDigit() || Text.at(i) == QLatin1Char('.'))) ++i;
    if (i == 0) return std::nullopt;
    if (Text.mid(i).trimmed().startsWith(QLatin1Char('%'))) return std::nullopt;
    bool ok = false;
    const double value = Text.left(i).toDouble(&ok);
    if (!ok) return std::nullopt;
    return std::min(value, 1e6);
}

// The width and height a style attribute gives.
void StyleSize(const QString& Style, std::optional<double>& Width, std::optional<double>& Height)
{
    for (const QStringView declaration : QStringView(Style).split(QLatin1Char(';'))) {
        const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
        if (colon < 0) continue;
        const QStringView property = declaration.left(colon).trimmed();
        if (property.compare(QLatin1String("width"), Qt::CaseInsensitive) == 0)
            Width = PixelLength(declaration.mid(colon + 1));
        else if (property.compare(QLatin1String("height"), Qt::CaseInsensitive) == 0)
            Height = PixelLength(declaration.mid(colon + 1));
    }
}

// The pixels a picture covers as laid out: the sizes given, the other side in the picture's proportion,
// else the picture's own size; at least one.
double LaidOutArea(const TPictureAttributes& Attributes, QSize Picture)
{
    std::optional<double> width = PixelLength(Attributes.Width), height = PixelLength(Attributes.Height);
    StyleSize(Attributes.Style, width, height);
    if (!Picture.isValid() || Picture.isEmpty()) Picture = QSize(1, 1);
    const double w = width ? *width : height ? *height * Picture.width() / Picture.height() : Picture.width();
    const double h = height ? *height : width ? *width * Picture.height() / Picture.width() : Picture.height();
    return std::max(1.0, w * h);
}

// One tag of a page: its name in lower case, whether it ends an element, where it starts and ends.
struct THtmlTag {
    QString Name;
    bool Closing = false;
    qsizetype Start = 0, NameEnd = 0, End = 0;
};

// Walks the tags of a page in order, as the document's reader finds them: comments, "<!DOCTYPE" and
// "<?xml" are skipped whole, and a '<' that starts no name is text. Each tag resumes after its end unless
// the caller resumes elsewhere (after a raw-text element's content).
class THtmlTagWalker {
public:
    explicit THtmlTagWalker(const QString& Html) : FHtml(Html) {}

    bool Next(THtmlTag& Tag)
    {
        while ((FAt = FHtml.indexOf(QLatin1Char('<'), FAt)) >= 0) {
            if (FHtml.mid(FAt, 4) == QLatin1String("<!--")) {
                const qsizetype end = FHtml.indexOf(QLatin1String("-->"), FAt + 4);
                FAt = end < 0 ? FHtml.size() : end + 3;
                continue;
            }
            const bool closing = FAt + 1 < FHtml.size() && FHtml.at(FAt + 1) == QLatin1Char('/');
            const qsizetype nameStart = FAt + (closing ? 2 : 1);
            qsizetype nameEnd = nameStart;
            while (nameEnd < FHtml.size() && IsNameChar(FHtml.at(nameEnd))) ++nameEnd;
            if (nameEnd == nameStart) {
                const QChar next = FAt + 1 < FHtml.size() ? FHtml.at(FAt + 1) : QChar();
                FAt = next == QLatin1Char('!') || next == QLatin1Char('?') ? TagEnd(FHtml, FAt) : FAt + 1;
                continue;
            }
            Tag = {FHtml.mid(nameStart, nameEnd - nameStart).toLower(), closing, FAt, nameEnd, TagEnd(FHtml, FAt)};
            FAt = Tag.End;
            return true;
        }
        return false;
    }
    void ResumeAt(qsizetype At) { FAt = At; }

private:
    const QString& FHtml;
    qsizetype FAt = 0;
};
} // namespace

QString CheckHtmlBounds(const QString& Html, const THtmlPictureSize& PictureSize, const THtmlBounds& Bounds)
{
    std::vector<QString> open;
    int tables = 0;
    int64_t tableWork = 0;
    int references = 0;
    double area = 0;
    QHash<QString, QSize> sizes;
    const auto pop = [&](size_t Size) {
        while (open.size() > Size) {
            if (open.back() == QLatin1String("table")) --tables;
            open.pop_back();
        }
    };
    const auto reference = [&]() -> QString {
        if (++references > Bounds.PictureReferences)
            return QStringLiteral("This page is not shown: it shows pictures more than %L1 times, more than the view lays out.")
                .arg(Bounds.PictureReferences);
        return {};
    };
    THtmlTagWalker walker(Html);
    THtmlTag tag;
    while (walker.Next(tag)) {
        const QString& name = tag.Name;
        const qsizetype end = tag.End;
        if (tag.Closing) {
            // Closes its element and those opened inside it; the search is short: the depth is bounded.
            for (size_t i = open.size(); i-- > 0;)
                if (open[i] == name) {
                    pop(i);
                    break;
                }
            continue;
        }
        while (!open.empty() && ClosesOpen(name, open.back())) pop(open.size() - 1);
        const TPictureAttributes attributes = ReadPictureAttributes(Html, tag.NameEnd, end);
        if (name == QLatin1String("img") && !attributes.Src.isEmpty()) {
            if (QString refused = reference(); !refused.isEmpty()) return refused;
            QString source = attributes.Src.trimmed();
            source.replace(QLatin1String("&amp;"), QLatin1String("&"));
            auto known = sizes.constFind(source);
            if (known == sizes.constEnd()) known = sizes.insert(source, PictureSize ? PictureSize(source) : QSize());
            area += LaidOutArea(attributes, *known);
            if (area > double(Bounds.PictureArea))
                return QStringLiteral("This page is not shown: its pictures cover more than %L1 million pixels as laid out, more "
                                      "than the view lays out.")
                    .arg(Bounds.PictureArea / 1000000);
        }
        if (!attributes.Background.isEmpty())
            if (QString refused = reference(); !refused.isEmpty()) return refused;
        // The content of scripts and style sheets is not skipped: the document's reader reads tags there too.
        const bool selfClosed = end >= 2 && Html.at(end - 2) == QLatin1Char('/');
        if (!IsVoid(name) && !selfClosed) {
            open.push_back(name);
            if (static_cast<qsizetype>(open.size()) > Bounds.Nesting)
                return QStringLiteral("This page is not shown: its elements nest more than %L1 deep, deeper than the view lays out.")
                    .arg(Bounds.Nesting);
            if (name == QLatin1String("table")) {
                if (++tables > Bounds.TableNesting)
                    return QStringLiteral("This page is not shown: it holds tables nested more than %L1 deep, deeper than the view "
                                          "lays out.")
                        .arg(Bounds.TableNesting);
                tableWork += int64_t(1) << (tables - 1);
                if (tableWork > Bounds.TableWork)
                    return QStringLiteral("This page is not shown: its tables inside tables would be laid out more than %L1 times, "
                                          "more than the view lays out.")
                        .arg(Bounds.TableWork);
            }
        }
    }
    return {};
}

THtmlPieces CutHtmlPieces(const QString& Html, qsizetype PieceChars)
{
    THtmlPieces result;
    std::vector<QString> open;
    qsizetype bodyStart = -1, pieceStart = -1;
    std::vector<qsizetype> cuts;
    THtmlTagWalker walker(Html);
    THtmlTag tag;
    while (walker.Next(tag)) {
        const QString& name = tag.Name;
        const bool closing = tag.Closing;
        const qsizetype at = tag.Start, end = tag.End;
        if (bodyStart < 0) {
            if (!closing && name == QLatin1String("body")) {
                bodyStart = end;
                pieceStart = end;
            } else if (!closing && IsRawText(name)) {
                const qsizetype close = Html.indexOf(QLatin1String("</") + name, end, Qt::CaseInsensitive);
                walker.ResumeAt(close < 0 ? Html.size() : close);
            }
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
            walker.ResumeAt(close < 0 ? Html.size() : close);
            continue;
        }
        if (!IsVoid(name) && !selfClosed) open.push_back(name);
        if (open.size() > MaxOpenElements) {
            cuts.clear();
            break;
        }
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
