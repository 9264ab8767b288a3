/*
 * Wraps libxml2 trees in TXmlNode handles and a TXmlDocument that owns the xmlDoc. Parse guards
 * the parser on both sides: first a size cap and TAttributeCounter's pass over the raw text, then
 * parsing without entity substitution or network access. After parsing it checks for over-long
 * text nodes and for attribute values whose entity references expand past MaxXmlTextLength.
 * Attribute values are read through TAttributeExpander under a budget. A null TXmlNode reads as
 * empty and ignores changes.
 */
#include "platform/XmlDom.h"

#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>

#include <QHash>
#include <QRegularExpression>

#include <cstring>

namespace {

xmlNodePtr Node(void* Handle) { return static_cast<xmlNodePtr>(Handle); }

// A null libxml string becomes a null QString, which compares equal to an empty one.
QString FromXml(const xmlChar* Text) { return Text ? QString::fromUtf8(reinterpret_cast<const char*>(Text)) : QString(); }

// Holds the UTF-8 bytes for the whole expression it appears in; the pointer from operator() lives
// only as long as the temporary.
struct TXmlText {
    explicit TXmlText(const QString& Text) : Bytes(Text.toUtf8()) {}
    const xmlChar* operator()() const { return reinterpret_cast<const xmlChar*>(Bytes.constData()); }
    // Maps an empty string to null, which libxml's namespace calls take as "no prefix".
    const xmlChar* OrNull() const { return Bytes.isEmpty() ? nullptr : (*this)(); }
    QByteArray Bytes;
};

bool IsElement(xmlNodePtr Node) { return Node && Node->type == XML_ELEMENT_NODE; }

// The node's own children. An entity reference's "children" are the declaration it names, whose
// siblings are the other declarations (a walk would never end), and a document type's are the
// declarations: both show none.
xmlNodePtr FirstChild(xmlNodePtr Node)
{
    // Attributes are excluded as well, so their value nodes never show as children.
    if (!Node || Node->type == XML_ENTITY_REF_NODE || Node->type == XML_DTD_NODE || Node->type == XML_ENTITY_DECL ||
        Node->type == XML_ATTRIBUTE_NODE)
        return nullptr;
    return Node->children;
}

// The text below Node, entity references left out: following them would expand nested entities.
void AppendText(xmlNodePtr Node, QByteArray& Text)
{
    // Text and CDATA pieces are joined in document order; comments and processing instructions add
    // nothing.
    for (xmlNodePtr child = FirstChild(Node); child; child = child->next) {
        if ((child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) && child->content)
            Text += reinterpret_cast<const char*>(child->content);
        else if (child->type == XML_ELEMENT_NODE)
            AppendText(child, Text);
    }
}

std::pair<QString, QString> SplitName(const QString& QualifiedName)
{
    // Splits at the first colon: "a:b:c" gives prefix "a" and local name "b:c", and no colon gives
    // an empty prefix.
    const qsizetype colon = QualifiedName.indexOf(QLatin1Char(':'));
    if (colon < 0) return {QString(), QualifiedName};
    return {QualifiedName.left(colon), QualifiedName.mid(colon + 1)};
}

QString QualifiedName(xmlNodePtr Node)
{
    const QString local = FromXml(Node->name);
    // Only elements and attributes carry a prefix. Other nodes, such as a processing instruction,
    // give their plain name.
    if ((Node->type == XML_ELEMENT_NODE || Node->type == XML_ATTRIBUTE_NODE) && Node->ns && Node->ns->prefix)
        return FromXml(Node->ns->prefix) + QLatin1Char(':') + local;
    return local;
}

// Index counts every child node, text included, so Index 2 inserts before the third child. A
// negative Index, or one past the end, appends.
void InsertChild(xmlNodePtr Parent, xmlNodePtr Child, int Index)
{
    xmlNodePtr before = Parent->children;
    for (int i = 0; before && i != Index; ++i) before = before->next;
    if (Index >= 0 && before)
        xmlAddPrevSibling(before, Child);
    else
        xmlAddChild(Parent, Child);
}

// Starts with "<?xml" in UTF-8 (with or without mark) or in UTF-16 either way round.
bool StartsWithDeclaration(const QByteArray& Bytes)
{
    static const char utf16le[] = {'<', 0, '?', 0, 'x', 0, 'm', 0, 'l', 0};
    static const char utf16be[] = {0, '<', 0, '?', 0, 'x', 0, 'm', 0, 'l'};
    QByteArray text = Bytes;
    // Only one mark is stripped. What follows must still start with one of the three "<?xml"
    // forms.
    if (text.startsWith("\xEF\xBB\xBF")) text = text.mid(3);
    else if (text.startsWith("\xFF\xFE") || text.startsWith("\xFE\xFF")) text = text.mid(2);
    return text.startsWith("<?xml") || text.startsWith(QByteArray(utf16le, sizeof utf16le)) ||
           text.startsWith(QByteArray(utf16be, sizeof utf16be));
}

// Drops text nodes of white space alone below Node; mixed content keeps its text.
void DropBlankText(xmlNodePtr Node)
{
    for (xmlNodePtr child = Node->children; child;) {
        // The next link is read before the child may be freed.
        xmlNodePtr next = child->next;
        if (child->type == XML_TEXT_NODE && xmlIsBlankNode(child)) {
            xmlUnlinkNode(child);
            xmlFreeNode(child);
        } else if (child->type == XML_ELEMENT_NODE) {
            DropBlankText(child);
        }
        child = next;
    }
}

// The first text, comment or processing instruction below Node longer than MaxXmlTextLength bytes.
xmlNodePtr LongTextNode(xmlNodePtr Node)
{
    for (xmlNodePtr child = Node->children; child; child = child->next) {
        // Any node with content counts, whatever its type. The first one found in document order
        // is the one reported.
        if (child->content && xmlStrlen(child->content) > MaxXmlTextLength) return child;
        if (child->type == XML_ELEMENT_NODE)
            if (xmlNodePtr found = LongTextNode(child)) return found;
    }
    return nullptr;
}


// The XML text as code units of one width and byte order, of which only the ASCII ones matter here.
class TCodeUnits {
public:
    // Reads through the data of Bytes, so the array must outlive this object.
    explicit TCodeUnits(const QByteArray& Bytes) : FData(reinterpret_cast<const uchar*>(Bytes.constData()))
    {
        const auto starts = [&](std::initializer_list<int> Prefix) {
            qsizetype i = 0;
            for (const int b : Prefix)
                if (i >= Bytes.size() || uchar(Bytes[i++]) != b) return false;
            return true;
        };
        // By byte-order mark, else by how "<" or "<?" is written, as the parser tells encodings apart.
        if (starts({0xFF, 0xFE, 0, 0}) || starts({'<', 0, 0, 0})) FWidth = 4;
        else if (starts({0, 0, 0xFE, 0xFF}) || starts({0, 0, 0, '<'})) FWidth = 4, FBig = true;
        else if (starts({0xFF, 0xFE}) || starts({'<', 0, '?', 0})) FWidth = 2;
        else if (starts({0xFE, 0xFF}) || starts({0, '<', 0, '?'})) FWidth = 2, FBig = true;
        // A trailing partial unit is dropped: 7 bytes at width 2 give 3 units.
        FCount = Bytes.size() / FWidth;
    }
    qsizetype Count() const { return FCount; }
    char32_t operator[](qsizetype Index) const
    {
        const uchar* unit = FData + Index * FWidth;
        char32_t value = 0;
        // Builds the value little-endian, taking bytes from the far end when big-endian. At width
        // 2, big-endian bytes 00 3C give 0x3C, "<".
        for (int b = 0; b < FWidth; ++b) value |= char32_t(unit[FBig ? FWidth - 1 - b : b]) << (8 * b);
        return value;
    }

private:
    const uchar* FData;
    int FWidth = 1;
    bool FBig = false;
    qsizetype FCount = 0;
};

// Refuses an element with more than MaxXmlAttributes attributes before the parser sees it: the parser
// compares every attribute of an element with every other, and links each to the end of a list it walks
// from the start. One pass over the text, aware of comments, CDATA, processing instructions, the
// document type and quoted values, so that only the "=" of a start tag's attributes count.
class TAttributeCounter {
public:
    explicit TAttributeCounter(const QByteArray& Bytes) : FText(Bytes) {}

    void Run()
    {
        // Text outside markup is skipped unit by unit. At each "<" the longer forms are tried
        // before the shorter: "!--" and "![CDATA[" come before "!". A text that ends inside a
        // construct simply ends the pass.
        while (FAt < FText.Count()) {
            if (Next() != U'<') continue;
            if (Take("!--")) SkipPast("-->");
            else if (Take("![CDATA[")) SkipPast("]]>");
            else if (Take("?")) SkipPast("?>");
            else if (Take("!")) SkipDeclaration();
            else if (Take("/")) SkipPast(">");
            else StartTag();
        }
    }

private:
    char32_t Next()
    {
        const char32_t c = FText[FAt++];
        // Take skips units without counting lines, which is harmless because the tokens it takes
        // contain no line feed.
        if (c == U'\n') ++FLine;
        return c;
    }
    bool Take(const char* Text)
    {
        qsizetype i = 0;
        for (; Text[i]; ++i)
            if (FAt + i >= FText.Count() || FText[FAt + i] != char32_t(uchar(Text[i]))) return false;
        FAt += i;
        return true;
    }
    void SkipPast(const char* End)
    {
        while (FAt < FText.Count() && !Take(End)) Next();
    }
    void SkipQuoted(char32_t Quote)
    {
        // Stops just after the closing quote, or at the end of the text.
        while (FAt < FText.Count() && Next() != Quote) {
        }
    }
    // "<!DOCTYPE ... [ internal subset ] >" and any other "<!" declaration.
    void SkipDeclaration()
    {
        // Inside the internal subset, ">" ends markup declarations, not the document type.
        // Comments and processing instructions there are skipped whole so that a quote inside them
        // cannot start a quoted run.
        bool subset = false;
        while (FAt < FText.Count()) {
            if (subset && Take("<!--")) {
                SkipPast("-->");
                continue;
            }
            if (subset && Take("<?")) {
                SkipPast("?>");
                continue;
            }
            const char32_t c = Next();
            // Quoted literals may hold ">", "[" or "]" without effect, as in an entity value.
            if (c == U'"' || c == U'\'') SkipQuoted(c);
            else if (c == U'[') subset = true;
            else if (c == U']') subset = false;
            else if (c == U'>' && !subset) return;
        }
    }
    void StartTag()
    {
        // The line where the tag starts is reported, not the line where the limit was passed.
        const int line = FLine;
        int attributes = 0;
        while (FAt < FText.Count()) {
            const char32_t c = Next();
            if (c == U'"' || c == U'\'') {
                SkipQuoted(c);
            } else if (c == U'=') {
                // Only "=" outside quotes counts, so a="x=y" counts as one attribute.
                if (++attributes > MaxXmlAttributes)
                    throw EXmlError(QStringLiteral("An element of the XML has more than %1 attributes (line %2)").arg(MaxXmlAttributes).arg(line));
            } else if (c == U'>') {
                return;
            } else if (c == U'<') {
                // Not well-formed; the parser says where.
                --FAt;
                return;
            }
        }
    }

    TCodeUnits FText;
    qsizetype FAt = 0;
    int FLine = 1;
};

// Attribute values with their entity references expanded, in time and memory in proportion to the
// result: the parser's own expansion appends each piece to a string whose length it counts again every
// time. Work is charged to a budget (the bytes written and the references followed), so that
// references to empty entities cost too.
class TAttributeExpander {
public:
    explicit TAttributeExpander(qint64 Budget) : FBudget(Budget) {}

    // The value of an attribute, or of an attribute's default declared in the document type.
    QByteArray Value(xmlNodePtr Attribute)
    {
        QByteArray result;
        if (!Attribute) return result;
        // xmlHasNsProp can answer with a declaration from the document type for an attribute the
        // element does not write. Its default value is returned as stored.
        if (Attribute->type == XML_ATTRIBUTE_DECL) {
            const xmlChar* value = reinterpret_cast<xmlAttributePtr>(Attribute)->defaultValue;
            if (value) result = reinterpret_cast<const char*>(value);
            return result;
        }
        Append(Attribute->children, result, 0);
        return result;
    }

    // The size of the expanded value, each entity's expansion measured once.
    qint64 Size(xmlAttrPtr Attribute) { return Measure(Attribute->children, 0); }

private:
    static constexpr int MaxDepth = 64;

    static xmlNodePtr EntityNodes(const xmlNode* Reference)
    {
        xmlEntityPtr entity = xmlGetDocEntity(Reference->doc, Reference->name);
        // The parser marks an entity whose nodes it is still making with -1.
        if (!entity || entity->children == reinterpret_cast<xmlNodePtr>(-1)) return nullptr;
        return entity->children;
    }
    void Charge(qint64 Amount, int Depth)
    {
        // Both limits raise the same error: the budget spent, or more than MaxDepth nested
        // references, which bounds the recursion.
        FBudget -= Amount;
        if (FBudget < 0 || Depth > MaxDepth) throw EXmlError(QStringLiteral("An attribute value of the XML expands too far"));
    }
    void Append(xmlNodePtr Nodes, QByteArray& Result, int Depth)
    {
        for (xmlNodePtr node = Nodes; node; node = node->next) {
            if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content) {
                const qsizetype length = qsizetype(std::strlen(reinterpret_cast<const char*>(node->content)));
                // Text costs its length and a reference costs one even when its entity is empty.
                // Many references to an empty entity therefore still exhaust the budget.
                Charge(length, Depth);
                Result.append(reinterpret_cast<const char*>(node->content), length);
            } else if (node->type == XML_ENTITY_REF_NODE) {
                Charge(1, Depth + 1);
                Append(EntityNodes(node), Result, Depth + 1);
            }
        }
    }
    // Sums sizes without building the string and caches each entity's size by its node list. An
    // entity of 10 bytes used 1000 times is walked once and adds 1000 × 11.
    qint64 Measure(xmlNodePtr Nodes, int Depth)
    {
        qint64 size = 0;
        for (xmlNodePtr node = Nodes; node; node = node->next) {
            if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content) {
                size += qint64(std::strlen(reinterpret_cast<const char*>(node->content)));
            } else if (node->type == XML_ENTITY_REF_NODE) {
                const xmlNodePtr entity = EntityNodes(node);
                // An undeclared entity is cached under a null key with size 0.
                auto known = FSizes.constFind(entity);
                if (known == FSizes.cend()) {
                    // Depth is checked only before measuring an entity not yet cached.
                    if (Depth > MaxDepth) throw EXmlError(QStringLiteral("An attribute value of the XML expands too far"));
                    known = FSizes.insert(entity, Measure(entity, Depth + 1));
                }
                size += 1 + known.value();
            }
            // Past any budget: stop before the sum can overflow.
            if (size > FBudget) return size;
        }
        return size;
    }

    // Append spends the budget; Measure only compares against it.
    qint64 FBudget;
    QHash<const void*, qint64> FSizes;
};

// The attributes' expansions summed over the document; the first element at which they pass
// MaxXmlTextLength, else null.
xmlNodePtr OverExpandedAttribute(xmlDocPtr Document)
{
    // One expander serves the whole document, so its cache of entity sizes covers every attribute.
    TAttributeExpander expander(MaxXmlTextLength);
    qint64 total = 0;
    // Iterative: documents nest as deep as the parser allows.
    for (xmlNodePtr node = Document->children; node;) {
        if (IsElement(node))
            for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next) {
                // Only attributes with an entity reference among their children are measured; the
                // rest add nothing to the total.
                bool references = false;
                for (xmlNodePtr child = attribute->children; child && !references; child = child->next)
                    references = child->type == XML_ENTITY_REF_NODE;
                if (!references) continue;
                // The total runs across all attributes and elements. Two attributes that each
                // expand to 60% of the limit stop at the second one's element.
                total += expander.Size(attribute);
                if (total > MaxXmlTextLength) return node;
            }
        // Descends into an element's children first. Otherwise it climbs until a node has a next
        // sibling. Non-element nodes are passed over.
        if (IsElement(node) && node->children) {
            node = node->children;
            continue;
        }
        while (node && !node->next) {
            node = node->parent;
            // Reaching the document node ends the walk; its next sibling would lead out of this
            // document.
            if (node == reinterpret_cast<xmlNodePtr>(Document)) node = nullptr;
        }
        if (node) node = node->next;
    }
    return nullptr;
}

QString AttributeValue(xmlNodePtr Attribute)
{
    // Each call gets a fresh budget; for a parsed document, Parse has already checked the
    // expansions in total.
    TAttributeExpander expander(MaxXmlTextLength);
    return QString::fromUtf8(expander.Value(Attribute));
}

} // namespace

// TXmlNode

TXmlNodeType TXmlNode::NodeType() const
{
    // A null handle reads as an element.
    if (!FNode) return TXmlNodeType::Element;
    switch (Node(FNode)->type) {
    case XML_ELEMENT_NODE: return TXmlNodeType::Element;
    case XML_ATTRIBUTE_NODE: return TXmlNodeType::Attribute;
    case XML_TEXT_NODE: return TXmlNodeType::Text;
    case XML_CDATA_SECTION_NODE: return TXmlNodeType::CData;
    case XML_ENTITY_REF_NODE: return TXmlNodeType::EntityReference;
    case XML_ENTITY_NODE:
    case XML_ENTITY_DECL: return TXmlNodeType::Entity;
    case XML_PI_NODE: return TXmlNodeType::ProcessingInstruction;
    case XML_COMMENT_NODE: return TXmlNodeType::Comment;
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return TXmlNodeType::Document;
    case XML_DOCUMENT_TYPE_NODE:
    case XML_DTD_NODE: return TXmlNodeType::DocumentType;
    case XML_DOCUMENT_FRAG_NODE: return TXmlNodeType::DocumentFragment;
    case XML_NOTATION_NODE: return TXmlNodeType::Notation;
    // Kinds not listed here, such as element and attribute declarations, also map to Entity.
    default: return TXmlNodeType::Entity;
    }
}

QString TXmlNode::NodeName() const
{
    if (!FNode) return {};
    switch (Node(FNode)->type) {
    case XML_TEXT_NODE: return QStringLiteral("#text");
    case XML_CDATA_SECTION_NODE: return QStringLiteral("#cdata-section");
    case XML_COMMENT_NODE: return QStringLiteral("#comment");
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return QStringLiteral("#document");
    case XML_DOCUMENT_FRAG_NODE: return QStringLiteral("#document-fragment");
    // Elements and attributes give "prefix:local". Processing instructions, entity references and
    // similar nodes give libxml's name field.
    default: return QualifiedName(Node(FNode));
    }
}

QString TXmlNode::LocalName() const
{
    if (!FNode) return {};
    const xmlElementType type = Node(FNode)->type;
    // Other kinds fall back to NodeName, so a text node's local name is "#text".
    return type == XML_ELEMENT_NODE || type == XML_ATTRIBUTE_NODE ? FromXml(Node(FNode)->name) : NodeName();
}

QString TXmlNode::Prefix() const
{
    xmlNodePtr node = Node(FNode);
    return node && (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->ns ? FromXml(node->ns->prefix)
                                                                                                   : QString();
}

QString TXmlNode::NamespaceURI() const
{
    xmlNodePtr node = Node(FNode);
    return node && (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE) && node->ns ? FromXml(node->ns->href)
                                                                                                   : QString();
}

QString TXmlNode::Text() const
{
    xmlNodePtr node = Node(FNode);
    if (!node) return {};
    switch (node->type) {
    // Containers give all the text below them, entity references left out. Attributes and other
    // kinds fall through to an empty string.
    case XML_ELEMENT_NODE:
    case XML_DOCUMENT_NODE:
    case XML_DOCUMENT_FRAG_NODE: {
        QByteArray text;
        AppendText(node, text);
        return QString::fromUtf8(text);
    }
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE: return FromXml(node->content);
    default: return {};
    }
}

void TXmlNode::SetText(const QString& Value)
{
    xmlNodePtr node = Node(FNode);
    if (!node) return;
    // For a non-element, the content is cleared and Value is appended as it stands.
    if (node->type != XML_ELEMENT_NODE) {
        xmlNodeSetContent(node, nullptr);
        xmlNodeAddContent(node, TXmlText(Value)());
        return;
    }
    // Every child is removed, elements included, before the single text node goes in. An empty
    // Value leaves the element with no children at all.
    while (node->children) {
        xmlNodePtr child = node->children;
        xmlUnlinkNode(child);
        xmlFreeNode(child);
    }
    if (!Value.isEmpty()) xmlAddChild(node, xmlNewDocText(node->doc, TXmlText(Value)()));
}

TXmlNode TXmlNode::ParentNode() const { return TXmlNode(FNode ? Node(FNode)->parent : nullptr); }

QList<TXmlNode> TXmlNode::ChildNodes() const
{
    QList<TXmlNode> result;
    if (!FNode) return result;
    for (xmlNodePtr child = FirstChild(Node(FNode)); child; child = child->next) result << TXmlNode(child);
    return result;
}

// Agrees with ChildNodes: entity references, the document type and attributes show no children.
bool TXmlNode::HasChildNodes() const { return FirstChild(Node(FNode)) != nullptr; }

int TXmlNode::ChildCount() const
{
    int count = 0;
    if (FNode)
        for (xmlNodePtr child = FirstChild(Node(FNode)); child; child = child->next) ++count;
    return count;
}

TXmlNode TXmlNode::FindChild(const QString& Name) const
{
    if (FNode)
        for (xmlNodePtr child = FirstChild(Node(FNode)); child; child = child->next)
            if (IsElement(child) && QualifiedName(child) == Name) return TXmlNode(child);
    return {};
}

TXmlNode TXmlNode::FindChild(const QString& Name, const QString& NamespaceURI) const
{
    // Compared as the document holds them (UTF-8), so a search among thousands of children makes no
    // string of each.
    const QByteArray local = SplitName(Name).second.toUtf8();
    const QByteArray uri = NamespaceURI.toUtf8();
    const auto same = [](const xmlChar* Text, const QByteArray& Bytes) {
        return Text ? Bytes == reinterpret_cast<const char*>(Text) : Bytes.isEmpty();
    };
    if (FNode)
        for (xmlNodePtr child = FirstChild(Node(FNode)); child; child = child->next)
            if (IsElement(child) && same(child->name, local) && same(child->ns ? child->ns->href : nullptr, uri))
                return TXmlNode(child);
    return {};
}

QList<TXmlNode> TXmlNode::ChildElements(const QString& Name) const
{
    QList<TXmlNode> result;
    if (FNode)
        for (xmlNodePtr child = FirstChild(Node(FNode)); child; child = child->next)
            if (IsElement(child) && QualifiedName(child) == Name) result << TXmlNode(child);
    return result;
}

TXmlNode TXmlNode::AddChild(const QString& QualifiedName, int Index)
{
    xmlNodePtr parent = Node(FNode);
    if (!parent) return {};
    const auto [prefix, local] = SplitName(QualifiedName);
    // The element is created without a namespace, and the name keeps only its local part.
    xmlNodePtr child = xmlNewDocNode(parent->doc, nullptr, TXmlText(local)(), nullptr);
    // Under the document node, Index is ignored, a second root raises, and the new root gets no
    // namespace here.
    if (parent->type == XML_DOCUMENT_NODE) {
        if (xmlDocGetRootElement(parent->doc)) {
            xmlFreeNode(child);
            throw EXmlError(QStringLiteral("A document has one root element"));
        }
        xmlDocSetRootElement(parent->doc, child);
    } else {
        InsertChild(parent, child, Index);
        // With no prefix this picks up a default namespace in scope at the parent. An undeclared
        // prefix leaves the element in no namespace.
        if (xmlNsPtr ns = xmlSearchNs(parent->doc, parent, TXmlText(prefix).OrNull())) xmlSetNs(child, ns);
    }
    return TXmlNode(child);
}

TXmlNode TXmlNode::AddChildNS(const QString& QualifiedName, const QString& NamespaceURI, int Index)
{
    TXmlNode child = AddChild(QualifiedName, Index);
    xmlNodePtr node = Node(child.FNode);
    // An empty URI leaves AddChild's result as it is, which may include an inherited default
    // namespace.
    if (!node || NamespaceURI.isEmpty()) return child;
    const TXmlText prefix(SplitName(QualifiedName).first);
    xmlNsPtr ns = xmlSearchNs(node->doc, node, prefix.OrNull());
    // When the prefix in scope maps to another URI, a new declaration on the element itself
    // shadows it.
    if (!ns || FromXml(ns->href) != NamespaceURI) ns = xmlNewNs(node, TXmlText(NamespaceURI)(), prefix.OrNull());
    xmlSetNs(node, ns);
    return child;
}

void TXmlNode::Remove()
{
    xmlNodePtr node = Node(FNode);
    // The document node is never removed. Any other node is freed with its subtree, so other
    // handles into that subtree must not be used afterwards.
    if (!node || node->type == XML_DOCUMENT_NODE) return;
    xmlUnlinkNode(node);
    xmlFreeNode(node);
    // Only this handle is cleared.
    FNode = nullptr;
}

void TXmlNode::SetTag(quintptr Value)
{
    // Stores the value in libxml's per-node spare pointer, which Tag reads back. A null handle
    // stores nothing and reads 0.
    if (xmlNodePtr node = Node(FNode)) node->_private = reinterpret_cast<void*>(Value);
}

quintptr TXmlNode::Tag() const
{
    const xmlNodePtr node = Node(FNode);
    return node ? reinterpret_cast<quintptr>(node->_private) : 0;
}

bool TXmlNode::HasAttribute(const QString& Name) const
{
    // Also true for an attribute the document type gives a default, because xmlHasNsProp looks
    // there too.
    return IsElement(Node(FNode)) && xmlHasNsProp(Node(FNode), TXmlText(Name)(), nullptr) != nullptr;
}

QString TXmlNode::Attribute(const QString& Name) const
{
    if (!IsElement(Node(FNode))) return {};
    // A missing attribute passes null and yields an empty string.
    return AttributeValue(reinterpret_cast<xmlNodePtr>(xmlHasNsProp(Node(FNode), TXmlText(Name)(), nullptr)));
}

void TXmlNode::SetAttribute(const QString& Name, const QString& Value)
{
    if (IsElement(Node(FNode))) xmlSetProp(Node(FNode), TXmlText(Name)(), TXmlText(Value)());
}

void TXmlNode::RemoveAttribute(const QString& Name)
{
    if (IsElement(Node(FNode))) xmlUnsetProp(Node(FNode), TXmlText(Name)());
}

QList<std::pair<QString, QString>> TXmlNode::Attributes() const
{
    QList<std::pair<QString, QString>> result;
    if (!IsElement(Node(FNode))) return result;
    for (xmlAttrPtr attribute = Node(FNode)->properties; attribute; attribute = attribute->next) {
        QString name = FromXml(attribute->name);
        // The prefix is added as QualifiedName adds it, and each value is expanded with its own
        // budget.
        if (attribute->ns && attribute->ns->prefix) name = FromXml(attribute->ns->prefix) + QLatin1Char(':') + name;
        result.append({name, AttributeValue(reinterpret_cast<xmlNodePtr>(attribute))});
    }
    return result;
}

QList<std::pair<QString, QString>> TXmlNode::NamespaceDeclarations() const
{
    QList<std::pair<QString, QString>> result;
    if (!IsElement(Node(FNode))) return result;
    // Lists only declarations made on this element, not inherited ones. The default namespace
    // appears with an empty prefix.
    for (xmlNsPtr ns = Node(FNode)->nsDef; ns; ns = ns->next) result.append({FromXml(ns->prefix), FromXml(ns->href)});
    return result;
}

void TXmlNode::DeclareNamespace(const QString& Prefix, const QString& NamespaceURI)
{
    xmlNodePtr node = Node(FNode);
    if (!IsElement(node)) return;
    xmlNsPtr declared = nullptr;
    // The last matching declaration wins. An empty Prefix matches the default namespace's null
    // prefix.
    for (xmlNsPtr ns = node->nsDef; ns; ns = ns->next)
        if (FromXml(ns->prefix) == Prefix) declared = ns;
    if (declared) {
        // Changes the URI in place, so every node already using this declaration moves to the new
        // URI.
        xmlFree(const_cast<xmlChar*>(declared->href));
        declared->href = xmlStrdup(TXmlText(NamespaceURI)());
    } else {
        declared = xmlNewNs(node, TXmlText(NamespaceURI)(), TXmlText(Prefix).OrNull());
    }
    // The element switches to the declaration only when its own prefix equals Prefix. An element
    // in no namespace, given an empty Prefix, also takes it.
    if (declared && FromXml(node->ns ? node->ns->prefix : nullptr) == Prefix) xmlSetNs(node, declared);
}

bool TXmlNode::LookupPrefix(const QString& NamespaceURI, QString& Prefix) const
{
    xmlNodePtr node = Node(FNode);
    if (!IsElement(node)) return false;
    // The nearest declaration of the URI whose prefix nothing nearer declares again.
    xmlNsPtr ns = xmlSearchNsByHref(node->doc, node, TXmlText(NamespaceURI)());
    // On false, Prefix is left untouched. On true, an empty Prefix means the default namespace.
    if (!ns) return false;
    Prefix = FromXml(ns->prefix);
    return true;
}

// TXmlDocument

void TXmlDocument::TDocumentDeleter::operator()(void* Document) const { xmlFreeDoc(static_cast<xmlDocPtr>(Document)); }

// A new document has version "1.0" and no root element.
TXmlDocument::TXmlDocument() : FDocument(xmlNewDoc(reinterpret_cast<const xmlChar*>("1.0"))) {}

TXmlDocument::~TXmlDocument() = default;

std::unique_ptr<TXmlDocument> TXmlDocument::Parse(const QByteArray& Bytes)
{
    // Nothing a resource holds comes near; a view would have to lay the text out.
    if (Bytes.size() > MaxXmlSize)
        throw EXmlError(QStringLiteral("The XML text is larger than %1 MB").arg(MaxXmlSize / (1024 * 1024)));
    // Runs on the raw bytes before parsing, so an element with too many attributes never reaches
    // the parser; the pass raises EXmlError itself.
    TAttributeCounter(Bytes).Run();
    // The context is kept to read wellFormed and the last error after parsing, and it is freed on
    // every path.
    std::unique_ptr<xmlParserCtxt, void (*)(xmlParserCtxtPtr)> context(xmlNewParserCtxt(), xmlFreeParserCtxt);
    if (!context) throw EXmlError(QStringLiteral("Out of memory"));
    // No entity substitution, no external loads, no network; libxml2's own limits on text size and
    // depth stay on.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    // The length is clamped to fit the int the call takes.
    xmlDocPtr document = xmlCtxtReadMemory(context.get(), Bytes.constData(), int(std::min<qsizetype>(Bytes.size(), INT_MAX)),
                                           nullptr, nullptr, options);
    // A tree recovered from errors is still refused, and namespace errors count too.
    if (!document || !context->wellFormed || !context->nsWellFormed) {
        if (document) xmlFreeDoc(document);
        const xmlError* error = xmlCtxtGetLastError(context.get());
        QString message = error && error->message ? QString::fromUtf8(error->message).trimmed() : QStringLiteral("The text is no XML");
        if (error && error->line > 0) {
            // Some messages name the line of another tag ("assembly line 5 and foo"): one line is told,
            // where the parser stopped.
            static const QRegularExpression otherLine(QStringLiteral("\\s+line \\d+\\b"));
            message.remove(otherLine);
            message += QStringLiteral(" (line %1)").arg(error->line);
        }
        throw EXmlError(message);
    }
    // The result takes ownership before the checks below, so the tree is freed if they raise.
    auto result = std::unique_ptr<TXmlDocument>(new TXmlDocument);
    result->FDocument.reset(document);
    // Both checks run on the finished tree and report the source line of the offending node.
    if (xmlNodePtr long_ = LongTextNode(reinterpret_cast<xmlNodePtr>(document)))
        throw EXmlError(QStringLiteral("A text of the XML is longer than %1 characters (line %2)")
                            .arg(MaxXmlTextLength)
                            .arg(xmlGetLineNo(long_)));
    if (xmlNodePtr element = OverExpandedAttribute(document))
        throw EXmlError(QStringLiteral("The entity references in attribute values of the XML expand to more than %1 characters (line %2)")
                            .arg(MaxXmlTextLength)
                            .arg(xmlGetLineNo(element)));
    // Recorded so that Save writes a declaration, and Encoding reports one, only when the source
    // had one.
    result->FHasDeclaration = StartsWithDeclaration(Bytes);
    return result;
}

TXmlNode TXmlDocument::DocumentNode() const { return TXmlNode(reinterpret_cast<xmlNodePtr>(FDocument.get())); }

TXmlNode TXmlDocument::DocumentElement() const { return TXmlNode(xmlDocGetRootElement(static_cast<xmlDocPtr>(FDocument.get()))); }

QString TXmlDocument::Version() const { return FromXml(static_cast<xmlDocPtr>(FDocument.get())->version); }

QString TXmlDocument::Encoding() const
{
    // Without a declaration in the source, no encoding is reported, whatever libxml recorded.
    return FHasDeclaration ? FromXml(static_cast<xmlDocPtr>(FDocument.get())->encoding) : QString();
}

QString TXmlDocument::Standalone() const
{
    const int standalone = static_cast<xmlDocPtr>(FDocument.get())->standalone;
    // Any value other than 1 or 0 gives an empty string.
    return standalone == 1 ? QStringLiteral("yes") : (standalone == 0 ? QStringLiteral("no") : QString());
}

QByteArray TXmlDocument::Save(bool Reindent) const
{
    xmlDocPtr document = static_cast<xmlDocPtr>(FDocument.get());
    std::unique_ptr<xmlDoc, void (*)(xmlDocPtr)> copy(nullptr, xmlFreeDoc);
    // Reindenting works on a deep copy so the caller's tree keeps its blank text. Only element
    // subtrees at the top level are cleaned.
    if (Reindent) {
        copy.reset(xmlCopyDoc(document, 1));
        if (!copy) throw EXmlError(QStringLiteral("Out of memory"));
        for (xmlNodePtr child = copy->children; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE) DropBlankText(child);
        document = copy.get();
    }
    xmlBufferPtr buffer = xmlBufferCreate();
    std::unique_ptr<xmlBuffer, void (*)(xmlBufferPtr)> owned(buffer, xmlBufferFree);
    // Saves in the source's declared encoding, or libxml's default of UTF-8 when none is named.
    const QByteArray encoding = Encoding().toUtf8();
    int options = Reindent ? XML_SAVE_FORMAT : 0;
    if (!FHasDeclaration) options |= XML_SAVE_NO_DECL;
    xmlSaveCtxtPtr save = xmlSaveToBuffer(buffer, encoding.isEmpty() ? nullptr : encoding.constData(), options);
    // A null context means libxml cannot write that encoding.
    if (!save) throw EXmlError(QStringLiteral("The encoding %1 cannot be written").arg(Encoding()));
    const long written = xmlSaveDoc(save, document);
    // Closing flushes the context into the buffer, so the buffer is read only after this.
    xmlSaveClose(save);
    if (written < 0) throw EXmlError(QStringLiteral("The document cannot be written"));
    // The bytes are copied out before owned frees the buffer.
    return QByteArray(reinterpret_cast<const char*>(xmlBufferContent(buffer)), xmlBufferLength(buffer));
}
