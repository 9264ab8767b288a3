// XML documents as node trees, read and written by libxml2: namespaces stay declared where the text
// declares them, the declaration (version, encoding, standalone) is kept, entities are not expanded in
// the tree (attribute values read expanded), nothing is fetched, and input that would take unbounded
// time or memory (oversized, nested too deep, too many attributes on an element, entity references
// that expand too far) is refused with an error.
#pragma once

#include "platform/Exceptions.h"

#include <QByteArray>
#include <QHashFunctions>
#include <QList>
#include <QString>

#include <memory>
#include <utility>

// The most a document may take, and the longest text in it (in UTF-8 bytes).
inline constexpr qsizetype MaxXmlSize = 64 * 1024 * 1024;
inline constexpr int MaxXmlTextLength = 10000000;
// The most attributes one element may carry (namespace declarations included). The parser checks each
// attribute against all before it, so a limit keeps an element's cost small; no real document nears it.
inline constexpr int MaxXmlAttributes = 256;

// The node kinds, numbered as the DOM numbers them.
enum class TXmlNodeType {
    Element = 1,
    Attribute = 2,
    Text = 3,
    CData = 4,
    EntityReference = 5,
    Entity = 6,
    ProcessingInstruction = 7,
    Comment = 8,
    Document = 9,
    DocumentType = 10,
    DocumentFragment = 11,
    Notation = 12,
};

// Text that is no well-formed XML, or a node that cannot be copied; the message names the line.
class EXmlError : public Exception {
public:
    using Exception::Exception;
};

class TXmlDocument;

// A handle to a node of a document: valid while the document lives and the node is in it. Copies are
// handles to the same node; a null handle answers empty values and ignores changes.
class TXmlNode {
public:
    TXmlNode() = default;

    bool IsNull() const { return FNode == nullptr; }
    explicit operator bool() const { return FNode != nullptr; }
    bool operator==(const TXmlNode& Other) const { return FNode == Other.FNode; }
    friend size_t qHash(const TXmlNode& Node, size_t Seed = 0) noexcept { return ::qHash(Node.FNode, Seed); }

    TXmlNodeType NodeType() const;
    // The qualified name of an element or attribute ("asmv3:application"), the target of a processing
    // instruction, the name of an entity reference; "#text", "#cdata-section", "#comment", "#document".
    QString NodeName() const;
    QString LocalName() const;
    QString Prefix() const;
    // The namespace the node is in; empty for none.
    QString NamespaceURI() const;

    // An element's text (its descendants' text joined); the content of a text, CDATA, comment or
    // processing-instruction node.
    QString Text() const;
    // An element's children become one text node holding Value; other nodes take Value as content.
    void SetText(const QString& Value);

    TXmlNode ParentNode() const;
    QList<TXmlNode> ChildNodes() const;
    bool HasChildNodes() const;
    int ChildCount() const;

    // The first child element of that qualified name (prefix and local name as written), any namespace.
    TXmlNode FindChild(const QString& Name) const;
    // The first child element of that local name (a prefix in Name is ignored) in that namespace.
    TXmlNode FindChild(const QString& Name, const QString& NamespaceURI) const;
    // The child elements of that qualified name, in document order.
    QList<TXmlNode> ChildElements(const QString& Name) const;

    // A new element of that qualified name, in the namespace its prefix (or the default) has here;
    // inserted before child Index, appended for -1 or an index past the end.
    TXmlNode AddChild(const QString& QualifiedName, int Index = -1);
    // A new element in NamespaceURI: a prefixed name uses that prefix (declared on the new element
    // unless it means NamespaceURI here already); an unprefixed one becomes the default namespace of the
    // new element unless the default here is NamespaceURI already.
    TXmlNode AddChildNS(const QString& QualifiedName, const QString& NamespaceURI, int Index = -1);
    // Takes the node out of its document and frees it; every handle to it or below it is invalid after.
    void Remove();

    // A number the caller keeps on the node: 0 on a node made after the document was read, so that
    // nodes read can be told from those added since (a freed node's address may come back for a new one).
    void SetTag(quintptr Value);
    quintptr Tag() const;

    // Attributes without a namespace, namespace declarations apart.
    bool HasAttribute(const QString& Name) const;
    // Empty when missing. Entity references in the value are expanded.
    QString Attribute(const QString& Name) const;
    void SetAttribute(const QString& Name, const QString& Value);
    void RemoveAttribute(const QString& Name);
    // Name and value of every attribute in document order, namespace declarations apart; values as
    // Attribute gives them.
    QList<std::pair<QString, QString>> Attributes() const;

    // The namespaces the element declares itself: prefix (empty for the default) and URI, in order.
    QList<std::pair<QString, QString>> NamespaceDeclarations() const;
    // Declares Prefix (empty: the default namespace) for NamespaceURI on the element, replacing its own
    // declaration of that prefix. A default declaration puts an unprefixed element in that namespace.
    void DeclareNamespace(const QString& Prefix, const QString& NamespaceURI);
    // The prefix this element's scope gives NamespaceURI ("" for the default); nothing when none does.
    bool LookupPrefix(const QString& NamespaceURI, QString& Prefix) const;

private:
    friend class TXmlDocument;
    explicit TXmlNode(void* Node) : FNode(Node) {}
    void* FNode = nullptr;
};

class TXmlDocument {
public:
    // An empty document, version "1.0", without declaration.
    TXmlDocument();
    ~TXmlDocument();
    TXmlDocument(const TXmlDocument&) = delete;
    TXmlDocument& operator=(const TXmlDocument&) = delete;

    // Reads XML text in any encoding its byte-order mark or declaration names (UTF-8 without either);
    // raises EXmlError with the parser's message and line for text that is not well-formed, and for
    // text past the limits above: an element with more than MaxXmlAttributes attributes, or attribute
    // values whose entity references expand to more than MaxXmlTextLength bytes in all.
    static std::unique_ptr<TXmlDocument> Parse(const QByteArray& Bytes);

    // The document node: its children are the top-level comments, processing instructions and the root
    // element. The XML declaration is not among them (see HasDeclaration).
    TXmlNode DocumentNode() const;
    // The root element; null when there is none.
    TXmlNode DocumentElement() const;

    bool HasDeclaration() const { return FHasDeclaration; }
    QString Version() const;
    // As declared; empty when the declaration names none.
    QString Encoding() const;
    // "yes", "no", or empty when not declared.
    QString Standalone() const;

    // The text in the declared encoding (UTF-8 when none is declared), with the declaration when the
    // document had one. Reindent drops text nodes of white space alone and indents every element on a
    // line of its own.
    QByteArray Save(bool Reindent = false) const;

private:
    struct TDocumentDeleter {
        void operator()(void* Document) const;
    };
    std::unique_ptr<void, TDocumentDeleter> FDocument;
    bool FHasDeclaration = false;
};
