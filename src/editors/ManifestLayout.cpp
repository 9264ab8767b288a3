/*
 * Rewrites a manifest's original bytes with only the edits made to its parsed document. The
 * constructor scans the text with a small tag scanner and checks that its elements match the DOM's
 * one for one, by name and in document order. It records each element's attributes, namespace
 * declarations and leaf text, and tags each DOM node with its index plus one. Text then walks the
 * edited DOM with TWriter, which pairs tagged nodes with the scan and collects byte-range patches
 * for changed values, removed elements and added elements. The patches are sorted and spliced into
 * the original, and any change they cannot express gives nothing.
 */
#include "ManifestLayout.h"

#include "platform/XmlDom.h"

#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <utility>

// Named, not anonymous: the unity build puts other files' helpers beside these.
namespace manifest_layout {

using TSpan = TManifestLayout::TSpan;
using TScannedElement = TManifestLayout::TScannedElement;

// These are the four characters XML treats as white space between tokens.
bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// The elements of Text in document order, with where they and their values stand; nothing for text the
// scan does not know (a document type, CDATA, a tag left open).
std::optional<std::vector<TScannedElement>> ScanElements(const QByteArray& Text)
{
    std::vector<TScannedElement> elements;
    // Holds the indices of elements whose start tag has been read but whose end tag has not; the
    // back is the innermost.
    std::vector<int> open;
    const qsizetype size = Text.size();
    qsizetype at = 0;
    while (at < size) {
        const qsizetype start = Text.indexOf('<', at);
        if (start < 0) break;
        const QByteArrayView rest = QByteArrayView(Text).sliced(start);
        // A comment is skipped whole, so tags inside it are not read as elements; a comment left
        // unclosed gives up.
        if (rest.startsWith("<!--")) {
            const qsizetype end = Text.indexOf("-->", start + 4);
            if (end < 0) return std::nullopt;
            at = end + 3;
            continue;
        }
        // Processing instructions, the XML declaration among them, are skipped the same way.
        if (rest.startsWith("<?")) {
            const qsizetype end = Text.indexOf("?>", start + 2);
            if (end < 0) return std::nullopt;
            at = end + 2;
            continue;
        }
        // Any other markup declaration, such as a document type or CDATA, gives up.
        if (rest.startsWith("<!")) return std::nullopt;
        // An end tag is paired with the innermost open element and sets where that element ends;
        // an end tag with nothing open gives up.
        if (rest.startsWith("</")) {
            const qsizetype end = Text.indexOf('>', start);
            if (end < 0 || open.empty()) return std::nullopt;
            TScannedElement& element = elements[size_t(open.back())];
            element.EndTag = start;
            element.Whole.End = end + 1;
            open.pop_back();
            at = end + 1;
            continue;
        }
        TScannedElement element;
        element.Parent = open.empty() ? -1 : open.back();
        element.Whole.Start = start;
        qsizetype p = start + 1;
        while (p < size && !IsBlank(Text[p]) && Text[p] != '/' && Text[p] != '>') ++p;
        if (p == start + 1) return std::nullopt;
        element.NameEnd = p;
        // Reads attributes until '>' or '/>', and gives up on running off the text before either.
        for (;;) {
            while (p < size && IsBlank(Text[p])) ++p;
            if (p >= size) return std::nullopt;
            if (Text[p] == '>') {
                ++p;
                break;
            }
            if (Text[p] == '/') {
                if (p + 1 >= size || Text[p + 1] != '>') return std::nullopt;
                p += 2;
                element.SelfClosing = true;
                break;
            }
            TManifestLayout::TScannedAttribute attribute;
            attribute.Start = p;
            while (p < size && !IsBlank(Text[p]) && Text[p] != '=') ++p;
            attribute.Name = Text.mid(attribute.Start, p - attribute.Start);
            while (p < size && IsBlank(Text[p])) ++p;
            if (attribute.Name.isEmpty() || p >= size || Text[p] != '=') return std::nullopt;
            ++p;
            while (p < size && IsBlank(Text[p])) ++p;
            if (p >= size || (Text[p] != '"' && Text[p] != '\'')) return std::nullopt;
            // The value ends at the next quote of the same kind, so the other kind may stand
            // inside it. Only the span between the quotes is kept, with entities left as written.
            const qsizetype end = Text.indexOf(Text[p], p + 1);
            if (end < 0) return std::nullopt;
            attribute.Value = {p + 1, end};
            element.Attributes.push_back(std::move(attribute));
            p = end + 1;
        }
        element.TagEnd = p;
        // A self-closing element ends with its tag and never goes on the open stack.
        if (element.SelfClosing) {
            element.Whole.End = p;
        } else {
            open.push_back(int(elements.size()));
            // Text is kept only when the very next tag is an end tag; a child, comment or
            // instruction in between leaves the span at -1. For example, '<a>x</a>' gives a Text
            // span from after '<a>' up to the '<' of '</a>'.
            const qsizetype next = Text.indexOf('<', p);
            if (next >= 0 && QByteArrayView(Text).sliced(next).startsWith("</")) element.Text = {p, next};
        }
        elements.push_back(std::move(element));
        // Scanning resumes after the start tag, so the element's content is searched next for its
        // children.
        at = p;
    }
    // A start tag still open at the end of the text gives up.
    if (!open.empty()) return std::nullopt;
    return elements;
}

// Escapes the XML special characters for a double-quoted attribute value or for element text, and
// returns UTF-8. '>' is escaped in both cases, but the double quote, line feed and tab only in
// attributes.
QByteArray Escaped(const QString& Value, bool Attribute)
{
    QString text;
    text.reserve(Value.size());
    for (const QChar c : Value) {
        switch (c.unicode()) {
        case '&': text += QStringLiteral("&amp;"); break;
        case '<': text += QStringLiteral("&lt;"); break;
        case '>': text += QStringLiteral("&gt;"); break;
        case '"': text += Attribute ? QStringLiteral("&quot;") : QStringLiteral("\""); break;
        // A parser reads line ends and tabs in an attribute as spaces, and a carriage return as a line feed.
        case '\r': text += QStringLiteral("&#13;"); break;
        case '\n': text += Attribute ? QStringLiteral("&#10;") : QStringLiteral("\n"); break;
        case '\t': text += Attribute ? QStringLiteral("&#9;") : QStringLiteral("\t"); break;
        default: text += c;
        }
    }
    return text.toUtf8();
}

QList<TXmlNode> ChildElements(const TXmlNode& Node)
{
    QList<TXmlNode> result;
    for (const TXmlNode& child : Node.ChildNodes())
        if (child.NodeType() == TXmlNodeType::Element) result << child;
    return result;
}

// Appends element descendants in document order, each parent before its children. ScanElements
// produces the same order, so index i names the same element in both lists.
void CollectElements(const TXmlNode& Node, QList<TXmlNode>& Elements)
{
    for (const TXmlNode& child : Node.ChildNodes())
        if (child.NodeType() == TXmlNodeType::Element) {
            Elements << child;
            CollectElements(child, Elements);
        }
}

// What the pages may have changed of an element as it was read.
struct TReadElement {
    QList<std::pair<QString, QString>> Attributes;
    QList<std::pair<QString, QString>> Namespaces;
    // True for an element with no child elements when read; only then is its text compared and
    // rewritten.
    bool Leaf = false;
    QString Text; // of a leaf
};

// Replaces the original bytes from Start up to End with Text; when Start equals End, the text is
// inserted.
struct TPatch {
    qsizetype Start;
    qsizetype End;
    QByteArray Text;
};

// The text's own way of laying out lines.
struct TStyle {
    QByteArray LineEnd;      // empty in a text without line breaks: what is added stays on its line
    QByteArray Unit;         // one level of indent
    QByteArray SelfClosing;  // "/>" or " />"
};

// Writes the edits of one document into the text read.
class TWriter {
public:
    // Keeps references to the original text and to the scan and read lists, so these must outlive
    // the writer. It builds each element's list of children in document order, then finds the
    // layout style.
    TWriter(const QByteArray& Original, const std::vector<TScannedElement>& Elements, const std::vector<TReadElement>& Read)
        : FText(Original), FElements(Elements), FRead(Read)
    {
        FChildren.resize(Elements.size());
        for (size_t i = 0; i < Elements.size(); ++i)
            if (Elements[i].Parent >= 0) FChildren[size_t(Elements[i].Parent)].push_back(int(i));
        FindStyle();
    }

    std::optional<QByteArray> Write(const TXmlDocument& Edited)
    {
        const TXmlNode root = Edited.DocumentElement();
        // The root must be the first element read (tag 1), and so must every top-level element. A
        // root made anew, or a second top-level element, gives up.
        if (!root || root.Tag() != 1 || FElements.empty()) return std::nullopt;
        for (const TXmlNode& top : ChildElements(Edited.DocumentNode()))
            if (top.Tag() != 1) return std::nullopt;
        if (!Element(root, 0)) return std::nullopt;
        // The stable sort keeps patches with equal starts, such as two inserts at one spot, in the
        // order they were made.
        std::stable_sort(FPatches.begin(), FPatches.end(), [](const TPatch& A, const TPatch& B) { return A.Start < B.Start; });
        QByteArray text;
        text.reserve(FText.size());
        qsizetype at = 0;
        for (const TPatch& patch : FPatches) {
            // Patches that would overlap are a change no patch of lines says: the caller indents anew.
            if (patch.Start < at) return std::nullopt;
            // Copies the untouched bytes before each patch, then the patch's text, and resumes at
            // the patch's end; the bytes after the last patch are copied unchanged.
            text += QByteArrayView(FText).sliced(at, patch.Start - at);
            text += patch.Text;
            at = patch.End;
        }
        text += QByteArrayView(FText).sliced(at);
        return text;
    }

private:
    // The blanks before Position on its line, when nothing else stands there.
    std::optional<QByteArray> IndentBefore(qsizetype Position) const
    {
        // For '\n    <a' at the '<', this gives the four spaces; for 'x <a' it gives nothing,
        // since 'x' stands on that line. The start of the text counts as a line start, but a text
        // with no line ends never has an indent.
        qsizetype p = Position;
        while (p > 0 && (FText[p - 1] == ' ' || FText[p - 1] == '\t')) --p;
        if ((p > 0 && FText[p - 1] != '\n' && FText[p - 1] != '\r') || FLineEnd.isEmpty()) return std::nullopt;
        return FText.mid(p, Position - p);
    }

    void FindStyle()
    {
        // Any CRLF makes the line end CRLF, otherwise LF, otherwise CR. With none of these it
        // stays empty, and added elements then stay on one line.
        FLineEnd = FText.contains("\r\n") ? QByteArray("\r\n") : FText.contains('\n') ? QByteArray("\n") : FText.contains('\r') ? QByteArray("\r") : QByteArray();
        FSelfClosing = "/>";
        bool styled = false;
        for (size_t i = 0; i < FElements.size(); ++i) {
            const TScannedElement& element = FElements[i];
            // The first self-closing tag decides the form: a blank three bytes before its TagEnd,
            // just before '/>', gives ' />'.
            if (element.SelfClosing && !styled) {
                styled = true;
                if (element.TagEnd >= 3 && IsBlank(FText[element.TagEnd - 3])) FSelfClosing = " />";
            }
            // The unit comes from the first child whose indent extends its parent's. For example,
            // a parent at two spaces and a child at four give a unit of two spaces; with no such
            // pair, the unit is two spaces.
            if (!FUnit.isEmpty() || element.Parent < 0) continue;
            const std::optional<QByteArray> own = IndentBefore(element.Whole.Start);
            const std::optional<QByteArray> parent = IndentBefore(FElements[size_t(element.Parent)].Whole.Start);
            if (own && parent && own->size() > parent->size() && own->startsWith(*parent)) FUnit = own->mid(parent->size());
        }
        if (FUnit.isEmpty()) FUnit = "  ";
    }

    void Patch(qsizetype Start, qsizetype End, QByteArray Text) { FPatches.push_back({Start, End, std::move(Text)}); }

    // Back over the blanks before Position.
    qsizetype BlanksBefore(qsizetype Position) const
    {
        while (Position > 0 && IsBlank(FText[Position - 1])) --Position;
        return Position;
    }

    // A new element with what it holds, its lines indented from Indent; on one line where Inline.
    QByteArray Serialized(const TXmlNode& Node, const QByteArray& Indent, bool Inline) const
    {
        // Namespace declarations come before attributes, each value escaped for double quotes.
        // Each child goes on a new line one unit deeper, with the end tag back at Indent; Inline
        // keeps everything on one line. An element without children writes its text, or
        // self-closes in the text's own form when the text is empty.
        const QByteArray name = Node.NodeName().toUtf8();
        QByteArray text = "<" + name;
        for (const auto& [prefix, uri] : Node.NamespaceDeclarations())
            text += (prefix.isEmpty() ? QByteArray(" xmlns") : QByteArray(" xmlns:") + prefix.toUtf8()) + "=\"" + Escaped(uri, true) + "\"";
        for (const auto& [attribute, value] : Node.Attributes()) text += " " + attribute.toUtf8() + "=\"" + Escaped(value, true) + "\"";
        const QList<TXmlNode> children = ChildElements(Node);
        if (!children.isEmpty()) {
            text += ">";
            const QByteArray inner = Indent + FUnit;
            for (const TXmlNode& child : children) {
                if (!Inline) text += FLineEnd + inner;
                text += Serialized(child, inner, Inline);
            }
            if (!Inline) text += FLineEnd + Indent;
            return text + "</" + name + ">";
        }
        const QString content = Node.Text();
        if (content.isEmpty()) return text + FSelfClosing;
        return text + ">" + Escaped(content, false) + "</" + name + ">";
    }

    // Compares the node tagged Index + 1 with what was read and records patches for the
    // differences. A false result means the change cannot be written as patches, and the whole
    // write gives nothing.
    bool Element(const TXmlNode& Node, int Index)
    {
        const TScannedElement& scanned = FElements[size_t(Index)];
        const TReadElement& read = FRead[size_t(Index)];
        // Any change to namespace declarations gives up rather than being patched.
        if (Node.NamespaceDeclarations() != read.Namespaces) return false;
        Attributes(Node, scanned, read);

        const QList<TXmlNode> children = ChildElements(Node);
        // A leaf that is still a leaf has changed text written over the old span. A self-closing
        // tag is instead opened into start and end tags, dropping the blanks before '/>': for
        // example, '<a />' becomes '<a>v</a>'.
        if (read.Leaf && children.isEmpty()) {
            const QString text = Node.Text();
            if (text != read.Text) {
                if (scanned.Text.Start >= 0) {
                    Patch(scanned.Text.Start, scanned.Text.End, Escaped(text, false));
                } else if (scanned.SelfClosing) {
                    Patch(BlanksBefore(scanned.TagEnd - 2), scanned.TagEnd,
                          ">" + Escaped(text, false) + "</" + Node.NodeName().toUtf8() + ">");
                } else {
                    // Comments or processing instructions among the text.
                    return false;
                }
            }
            return true;
        }
        // An element that had children and now has text but no child elements gives up.
        if (!read.Leaf && children.isEmpty() && !Node.Text().trimmed().isEmpty()) return false;

        // The children read that stay, in the order read; those added between them.
        QList<int> kept;
        // Tagged children must be ones read under this element, in increasing index order, so a
        // child moved to another parent or reordered gives up. Untagged children are new.
        for (const TXmlNode& child : children) {
            const quintptr tag = child.Tag();
            if (tag == 0) continue;
            const int index = int(tag) - 1;
            if (index < 0 || size_t(index) >= FElements.size() || FElements[size_t(index)].Parent != Index) return false;
            if (!kept.isEmpty() && kept.back() >= index) return false;
            kept << index;
        }
        // A child read but no longer among the kept ones is cut out; kept is in increasing order,
        // so binary_search applies.
        for (const int child : FChildren[size_t(Index)])
            if (!std::binary_search(kept.cbegin(), kept.cend(), child)) Removed(FElements[size_t(child)]);

        int previous = -1;
        // Recurses into each read child and gathers each run of new children. The read child
        // before the run and the one after it (-1 at either end) go to Added.
        for (qsizetype i = 0; i < children.size();) {
            if (children[i].Tag() != 0) {
                previous = int(children[i].Tag()) - 1;
                if (!Element(children[i], previous)) return false;
                ++i;
                continue;
            }
            QList<TXmlNode> added;
            while (i < children.size() && children[i].Tag() == 0) added << children[i++];
            const int next = i < children.size() ? int(children[i].Tag()) - 1 : -1;
            Added(Index, previous, next, added);
        }
        return true;
    }

    void Attributes(const TXmlNode& Node, const TScannedElement& Scanned, const TReadElement& Read)
    {
        const auto scannedNamed = [&](const QString& Name) -> const TManifestLayout::TScannedAttribute* {
            const QByteArray name = Name.toUtf8();
            for (const auto& attribute : Scanned.Attributes)
                if (attribute.Name == name) return &attribute;
            return nullptr;
        };
        const QList<std::pair<QString, QString>> now = Node.Attributes();
        QHash<QString, QString> nowByName;
        for (const auto& [name, value] : now) nowByName.insert(name, value);
        QHash<QString, QString> readByName;
        for (const auto& [name, value] : Read.Attributes) readByName.insert(name, value);

        // Only attributes that were read and also found in the start tag are patched. One now
        // absent is cut along with the blanks before it and its closing quote; one changed has
        // just its value rewritten.
        for (const auto& [name, value] : Read.Attributes) {
            const TManifestLayout::TScannedAttribute* at = scannedNamed(name);
            if (!at) continue;
            const auto found = nowByName.constFind(name);
            if (found == nowByName.cend()) Patch(BlanksBefore(at->Start), at->Value.End + 1, {});
            else if (*found != value) Patch(at->Value.Start, at->Value.End, Escaped(*found, true));
        }
        // Attributes added follow the last one read, on lines of their own where those stand so.
        qsizetype after = Scanned.NameEnd;
        QByteArray separator = " ";
        if (!Scanned.Attributes.empty()) {
            const auto& last = Scanned.Attributes.back();
            after = last.Value.End + 1;
            // The blanks before the last attribute become the separator when they hold a line end,
            // so attributes that stood one per line stay so; otherwise the separator is a single
            // space.
            const QByteArray blanks = FText.mid(BlanksBefore(last.Start), last.Start - BlanksBefore(last.Start));
            if (blanks.contains('\n') || blanks.contains('\r')) separator = blanks;
        }
        QByteArray added;
        for (const auto& [name, value] : now)
            if (!readByName.contains(name)) added += separator + name.toUtf8() + "=\"" + Escaped(value, true) + "\"";
        // New attributes go right after the last read attribute's closing quote, or after the
        // element's name when none were read.
        if (!added.isEmpty()) Patch(after, after, added);
    }

    // An element read and gone takes its lines; one sharing its line with others, itself alone.
    void Removed(const TScannedElement& Element)
    {
        // When only blanks stand before the element on its line and only blanks follow it to the
        // line end, the cut also takes the indent and one line end, with CRLF counting as one. For
        // example, '  <a/>\r\n' goes whole. Otherwise only the element itself is cut.
        qsizetype start = Element.Whole.Start, end = Element.Whole.End;
        if (const std::optional<QByteArray> indent = IndentBefore(start)) {
            qsizetype p = end;
            while (p < FText.size() && (FText[p] == ' ' || FText[p] == '\t')) ++p;
            if (p == FText.size() || FText[p] == '\n' || FText[p] == '\r') {
                start -= indent->size();
                if (p < FText.size()) end = p + (FText[p] == '\r' && p + 1 < FText.size() && FText[p + 1] == '\n' ? 2 : 1);
                else end = p;
            }
        }
        Patch(start, end, {});
    }

    // Elements added between the children Previous and Next of Parent (-1: none there).
    void Added(int Parent, int Previous, int Next, const QList<TXmlNode>& Nodes)
    {
        // With a read neighbour, the new elements take that neighbour's indent. After Previous,
        // each one starts on a new line; before Next, each one is followed by a line end and the
        // indent. A neighbour not at a line start keeps them inline.
        const TScannedElement& parent = FElements[size_t(Parent)];
        const std::optional<QByteArray> parentIndent = IndentBefore(parent.Whole.Start);
        QByteArray text;
        if (Previous >= 0 || Next >= 0) {
            const TScannedElement& anchor = FElements[size_t(Previous >= 0 ? Previous : Next)];
            const std::optional<QByteArray> indent = IndentBefore(anchor.Whole.Start);
            for (const TXmlNode& node : Nodes) {
                if (!indent) text += Serialized(node, {}, true);
                else if (Previous >= 0) text += FLineEnd + *indent + Serialized(node, *indent, false);
                else text += Serialized(node, *indent, false) + FLineEnd + *indent;
            }
            const qsizetype at = Previous >= 0 ? anchor.Whole.End : anchor.Whole.Start;
            Patch(at, at, text);
            return;
        }
        // With no read children left, a self-closing parent's name is needed to write the end tag
        // that opening it requires.
        const QByteArray name = parent.SelfClosing ? FText.mid(parent.Whole.Start + 1, parent.NameEnd - parent.Whole.Start - 1) : QByteArray();
        const bool inline_ = !parentIndent;
        const QByteArray inner = inline_ ? QByteArray() : *parentIndent + FUnit;
        for (const TXmlNode& node : Nodes) {
            if (inline_) text += Serialized(node, {}, true);
            else text += FLineEnd + inner + Serialized(node, inner, false);
        }
        // A self-closing parent is opened: '<p/>' becomes '<p>', then the children one unit
        // deeper, then '</p>' at the parent's indent.
        if (parent.SelfClosing) {
            text = ">" + text + (inline_ ? QByteArray() : FLineEnd + *parentIndent) + "</" + name + ">";
            Patch(BlanksBefore(parent.TagEnd - 2), parent.TagEnd, text);
            return;
        }
        // When the end tag stands on its own line, the new lines go in at that line's start, each
        // ending with a line end, so the end tag keeps its indent.
        if (!inline_ && IndentBefore(parent.EndTag)) {
            // Before the end tag's line: the lines added end as every line does.
            const qsizetype lineStart = parent.EndTag - IndentBefore(parent.EndTag)->size();
            QByteArray lines;
            for (const TXmlNode& node : Nodes) lines += inner + Serialized(node, inner, false) + FLineEnd;
            Patch(lineStart, lineStart, lines);
            return;
        }
        // Otherwise the new elements go just before the end tag, which is moved onto a new line at
        // the parent's indent.
        if (!inline_) text += FLineEnd + *parentIndent;
        Patch(parent.EndTag, parent.EndTag, text);
    }

    const QByteArray& FText;
    const std::vector<TScannedElement>& FElements;
    const std::vector<TReadElement>& FRead;
    std::vector<std::vector<int>> FChildren;
    std::vector<TPatch> FPatches;
    QByteArray FLineEnd;
    QByteArray FUnit;
    QByteArray FSelfClosing;
};

} // namespace manifest_layout

struct TManifestLayoutRead {
    std::vector<manifest_layout::TReadElement> Elements;
};

TManifestLayout::TManifestLayout(QByteArray Original, TXmlDocument& Document) : FOriginal(std::move(Original))
{
    using namespace manifest_layout;
    // Values are written as UTF-8: a text in another encoding (or UTF-16) is indented anew in its own.
    const QString encoding = Document.Encoding().toLower();
    // A NUL byte, as found in UTF-16 text, or a declared encoding other than UTF-8 or ASCII leaves
    // FRead empty, so Text always gives nothing.
    if (FOriginal.contains('\0') || (!encoding.isEmpty() && encoding != QLatin1String("utf-8") && encoding != QLatin1String("us-ascii")))
        return;
    std::optional<std::vector<TScannedElement>> scanned = ScanElements(FOriginal);
    if (!scanned) return;
    QList<TXmlNode> elements;
    CollectElements(Document.DocumentNode(), elements);
    // The scan and the DOM must have the same number of elements, with the same names in the same
    // order; any mismatch leaves FRead empty.
    if (elements.size() != qsizetype(scanned->size())) return;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        const TScannedElement& element = (*scanned)[size_t(i)];
        if (FOriginal.mid(element.Whole.Start + 1, element.NameEnd - element.Whole.Start - 1) != elements[i].NodeName().toUtf8()) return;
    }
    FRead.reset(new TManifestLayoutRead);
    FRead->Elements.resize(elements.size());
    for (qsizetype i = 0; i < elements.size(); ++i) {
        TXmlNode element = elements[i];
        // Tags start at 1, so 0 can mark an element added after reading; Element and Write read
        // the tags back to pair edited nodes with the scan.
        element.SetTag(quintptr(i + 1));
        TReadElement& read = FRead->Elements[size_t(i)];
        read.Attributes = element.Attributes();
        read.Namespaces = element.NamespaceDeclarations();
        read.Leaf = ChildElements(element).isEmpty();
        if (read.Leaf) read.Text = element.Text();
    }
    // The scan is kept only after every check has passed, together with FRead.
    FElements = std::move(*scanned);
}

TManifestLayout::~TManifestLayout() = default;

std::optional<QByteArray> TManifestLayout::Text(const TXmlDocument& Edited) const
{
    if (!FRead) return std::nullopt;
    // A new writer is made on each call, so patches from one call never carry into the next.
    manifest_layout::TWriter writer(FOriginal, FElements, FRead->Elements);
    return writer.Write(Edited);
}
