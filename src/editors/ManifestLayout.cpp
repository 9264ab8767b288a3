#include "ManifestLayout.h"

#include "kinds/koResourceItemManifest.h"
#include "platform/Exceptions.h"
#include "platform/XmlDom.h"

#include <QList>
#include <QMap>

#include <algorithm>
#include <utility>
#include <vector>

// Named, not anonymous: the unity build puts other files' helpers beside these.
namespace manifest_layout {

// Where a value stands in the text: from Start up to End, the quotes of an attribute left out.
struct TSpan {
    qsizetype Start = -1;
    qsizetype End = -1;
};

struct TScannedElement {
    QByteArray Name;
    std::vector<std::pair<QByteArray, TSpan>> Attributes;
    // The content of an element whose start tag is followed by its end tag with no tag between.
    TSpan Text;
};

bool IsBlank(char C) { return C == ' ' || C == '\t' || C == '\r' || C == '\n'; }

// The elements of Text in document order, with where their values stand; nothing for text the scan does
// not know (a document type, CDATA, a tag left open).
std::optional<std::vector<TScannedElement>> ScanElements(const QByteArray& Text)
{
    std::vector<TScannedElement> elements;
    int depth = 0;
    const qsizetype size = Text.size();
    qsizetype at = 0;
    while (at < size) {
        const qsizetype open = Text.indexOf('<', at);
        if (open < 0) break;
        const QByteArrayView rest = QByteArrayView(Text).sliced(open);
        if (rest.startsWith("<!--")) {
            const qsizetype end = Text.indexOf("-->", open + 4);
            if (end < 0) return std::nullopt;
            at = end + 3;
            continue;
        }
        if (rest.startsWith("<?")) {
            const qsizetype end = Text.indexOf("?>", open + 2);
            if (end < 0) return std::nullopt;
            at = end + 2;
            continue;
        }
        if (rest.startsWith("<!")) return std::nullopt;
        if (rest.startsWith("</")) {
            const qsizetype end = Text.indexOf('>', open);
            if (end < 0 || depth == 0) return std::nullopt;
            --depth;
            at = end + 1;
            continue;
        }
        TScannedElement element;
        qsizetype p = open + 1;
        while (p < size && !IsBlank(Text[p]) && Text[p] != '/' && Text[p] != '>') ++p;
        element.Name = Text.mid(open + 1, p - open - 1);
        if (element.Name.isEmpty()) return std::nullopt;
        bool closed = false;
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
                closed = true;
                break;
            }
            const qsizetype nameStart = p;
            while (p < size && !IsBlank(Text[p]) && Text[p] != '=') ++p;
            const QByteArray name = Text.mid(nameStart, p - nameStart);
            while (p < size && IsBlank(Text[p])) ++p;
            if (name.isEmpty() || p >= size || Text[p] != '=') return std::nullopt;
            ++p;
            while (p < size && IsBlank(Text[p])) ++p;
            if (p >= size || (Text[p] != '"' && Text[p] != '\'')) return std::nullopt;
            const char quote = Text[p];
            const qsizetype end = Text.indexOf(quote, p + 1);
            if (end < 0) return std::nullopt;
            element.Attributes.emplace_back(name, TSpan{p + 1, end});
            p = end + 1;
        }
        if (!closed) {
            ++depth;
            const qsizetype next = Text.indexOf('<', p);
            if (next >= 0 && QByteArrayView(Text).sliced(next).startsWith("</")) element.Text = {p, next};
        }
        elements.push_back(std::move(element));
        at = p;
    }
    if (depth != 0) return std::nullopt;
    return elements;
}

// The text without its values: two texts of the same layout are the same.
QByteArray Layout(const QByteArray& Text, const std::vector<TScannedElement>& Elements)
{
    std::vector<TSpan> spans;
    for (const TScannedElement& element : Elements) {
        for (const auto& attribute : element.Attributes) spans.push_back(attribute.second);
        if (element.Text.Start >= 0) spans.push_back(element.Text);
    }
    std::sort(spans.begin(), spans.end(), [](const TSpan& A, const TSpan& B) { return A.Start > B.Start; });
    QByteArray layout = Text;
    for (const TSpan& span : spans) layout.remove(span.Start, span.End - span.Start);
    return layout;
}

void CollectElements(const TXmlNode& Node, QList<TXmlNode>& Elements)
{
    for (const TXmlNode& child : Node.ChildNodes())
        if (child.NodeType() == TXmlNodeType::Element) {
            Elements << child;
            CollectElements(child, Elements);
        }
}

int ChildElementCount(const TXmlNode& Node)
{
    int count = 0;
    for (const TXmlNode& child : Node.ChildNodes()) count += child.NodeType() == TXmlNodeType::Element ? 1 : 0;
    return count;
}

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
        case '\'': text += Attribute ? QStringLiteral("&apos;") : QStringLiteral("'"); break;
        // A parser reads line ends and tabs in an attribute as spaces, and a carriage return as a line feed.
        case '\r': text += QStringLiteral("&#13;"); break;
        case '\n': text += Attribute ? QStringLiteral("&#10;") : QStringLiteral("\n"); break;
        case '\t': text += Attribute ? QStringLiteral("&#9;") : QStringLiteral("\t"); break;
        default: text += c;
        }
    }
    return text.toUtf8();
}

std::optional<QByteArray> KeptLayout(const QByteArray& Original, const TXmlDocument& Edited)
{
    const std::optional<std::vector<TScannedElement>> scanned = ScanElements(Original);
    if (!scanned) return std::nullopt;
    static const QByteArray templateText = ManifestTemplate();
    const std::optional<std::vector<TScannedElement>> templateElements = ScanElements(templateText);
    if (!templateElements || Layout(Original, *scanned) != Layout(templateText, *templateElements)) return std::nullopt;

    std::unique_ptr<TXmlDocument> read;
    try {
        read = TXmlDocument::Parse(Original);
    } catch (const Exception&) {
        return std::nullopt;
    }
    QList<TXmlNode> before, after;
    CollectElements(read->DocumentNode(), before);
    CollectElements(Edited.DocumentNode(), after);
    if (before.size() != after.size() || before.size() != qsizetype(scanned->size())) return std::nullopt;

    std::vector<std::pair<TSpan, QByteArray>> patches;
    for (qsizetype i = 0; i < before.size(); ++i) {
        const TXmlNode& was = before[i];
        const TXmlNode& now = after[i];
        const TScannedElement& element = (*scanned)[size_t(i)];
        if (was.NodeName() != now.NodeName() || QString::fromUtf8(element.Name) != was.NodeName() ||
            ChildElementCount(was) != ChildElementCount(now) || was.NamespaceDeclarations() != now.NamespaceDeclarations())
            return std::nullopt;
        QMap<QString, QString> wasAttributes, nowAttributes;
        for (const auto& [name, value] : was.Attributes()) wasAttributes.insert(name, value);
        for (const auto& [name, value] : now.Attributes()) nowAttributes.insert(name, value);
        if (wasAttributes.keys() != nowAttributes.keys()) return std::nullopt;
        for (auto it = nowAttributes.cbegin(); it != nowAttributes.cend(); ++it) {
            if (wasAttributes.value(it.key()) == it.value()) continue;
            const QByteArray name = it.key().toUtf8();
            const auto found = std::find_if(element.Attributes.begin(), element.Attributes.end(),
                                            [&](const auto& Attribute) { return Attribute.first == name; });
            if (found == element.Attributes.end()) return std::nullopt;
            patches.emplace_back(found->second, Escaped(it.value(), true));
        }
        if (ChildElementCount(was) == 0 && was.Text() != now.Text()) {
            if (element.Text.Start < 0) return std::nullopt;
            patches.emplace_back(element.Text, Escaped(now.Text(), false));
        }
    }
    std::sort(patches.begin(), patches.end(), [](const auto& A, const auto& B) { return A.first.Start > B.first.Start; });
    QByteArray text = Original;
    for (const auto& [span, value] : patches) text.replace(span.Start, span.End - span.Start, value);
    return text;
}

} // namespace manifest_layout

std::optional<QByteArray> ManifestTextInNewLayout(const QByteArray& Original, const TXmlDocument& Edited)
{
    return manifest_layout::KeptLayout(Original, Edited);
}
