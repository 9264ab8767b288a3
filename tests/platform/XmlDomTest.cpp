// The XML layer: namespaces found and declared where the text puts them, the declaration and encoding
// kept, re-indentation, and input that is no XML or that would take unbounded work refused.
#include "platform/XmlDom.h"


#include <gtest/gtest.h>

#include <functional>

namespace {

const char* const V1 = "urn:schemas-microsoft-com:asm.v1";
const char* const V3 = "urn:schemas-microsoft-com:asm.v3";
const char* const WS = "http://schemas.microsoft.com/SMI/2005/WindowsSettings";

const char* const Manifest =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
    "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\" xmlns:asmv3=\"urn:schemas-microsoft-com:asm.v3\">\n"
    "  <assemblyIdentity name=\"x\" type=\"win32\"/>\n"
    "  <!-- note -->\n"
    "  <asmv3:application>\n"
    "    <asmv3:windowsSettings xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\"><dpiAware>true</dpiAware></asmv3:windowsSettings>\n"
    "  </asmv3:application>\n"
    "</assembly>\n";

QString Text(const QByteArray& Bytes) { return QString::fromUtf8(Bytes); }

} // namespace

TEST(XmlDom, FindsNodesByNameAndNamespace)
{
    auto document = TXmlDocument::Parse(Manifest);
    TXmlNode root = document->DocumentNode().FindChild(QStringLiteral("assembly"), QString::fromLatin1(V1));
    ASSERT_TRUE(root);
    EXPECT_EQ(root, document->DocumentElement());
    EXPECT_FALSE(document->DocumentNode().FindChild(QStringLiteral("assembly"), QString::fromLatin1(V3)));
    // Declarations are no attributes.
    EXPECT_EQ(root.Attributes(), (QList<std::pair<QString, QString>>{{"manifestVersion", "1.0"}}));
    EXPECT_EQ(root.NamespaceDeclarations(),
              (QList<std::pair<QString, QString>>{{"", QString::fromLatin1(V1)}, {"asmv3", QString::fromLatin1(V3)}}));

    // By local name and namespace, or by the qualified name as written.
    TXmlNode application = root.FindChild(QStringLiteral("application"), QString::fromLatin1(V3));
    ASSERT_TRUE(application);
    EXPECT_EQ(application, root.FindChild(QStringLiteral("asmv3:application")));
    EXPECT_FALSE(root.FindChild(QStringLiteral("application")));
    EXPECT_EQ(application.NodeName(), "asmv3:application");
    EXPECT_EQ(application.LocalName(), "application");
    EXPECT_EQ(application.Prefix(), "asmv3");
    TXmlNode settings = application.FindChild(QStringLiteral("windowsSettings"), QString::fromLatin1(V3));
    TXmlNode dpi = settings.FindChild(QStringLiteral("dpiAware"), QString::fromLatin1(WS));
    ASSERT_TRUE(dpi);
    EXPECT_EQ(dpi.Text(), "true");

    // Node kinds and names as the DOM gives them.
    QStringList kinds;
    for (const TXmlNode& child : root.ChildNodes())
        if (child.NodeType() != TXmlNodeType::Text) kinds << QStringLiteral("%1 %2").arg(int(child.NodeType())).arg(child.NodeName());
    EXPECT_EQ(kinds, QStringList({"1 assemblyIdentity", "8 #comment", "1 asmv3:application"}));
    EXPECT_EQ(root.Attribute(QStringLiteral("missing")), QString());
    EXPECT_FALSE(root.HasAttribute(QStringLiteral("missing")));
}

TEST(XmlDom, NewElementsTakeOrDeclareTheirNamespaces)
{
    auto document = TXmlDocument::Parse(Manifest);
    TXmlNode root = document->DocumentElement();
    // A prefix the root declares is reused; a default namespace that differs is declared on the element.
    TXmlNode trust = root.AddChildNS(QStringLiteral("asmv3:trustInfo"), QString::fromLatin1(V3));
    trust.AddChildNS(QStringLiteral("asmv3:security"), QString::fromLatin1(V3));
    TXmlNode compatibility = root.AddChildNS(QStringLiteral("compatibility"), QStringLiteral("urn:schemas-microsoft-com:compatibility.v1"));
    compatibility.AddChild(QStringLiteral("application")).AddChild(QStringLiteral("supportedOS")).SetAttribute(QStringLiteral("Id"), QStringLiteral("{x}"));
    // Unprefixed under the root: the root's default.
    TXmlNode noInherit = root.AddChild(QStringLiteral("noInherit"), 0);
    EXPECT_EQ(noInherit.NamespaceURI(), V1);
    EXPECT_EQ(root.ChildNodes().first(), noInherit);

    const QString saved = Text(document->Save(true));
    EXPECT_EQ(saved.count(QStringLiteral("xmlns:asmv3=")), 1) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("<asmv3:trustInfo>\n    <asmv3:security/>\n  </asmv3:trustInfo>"))) << saved.toStdString();
    EXPECT_TRUE(saved.contains(QStringLiteral("<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">\n"
                                              "    <application>\n      <supportedOS Id=\"{x}\"/>"))) << saved.toStdString();
    EXPECT_TRUE(saved.startsWith(QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<assembly")));
    // Read back, the new elements are where their names say.
    auto again = TXmlDocument::Parse(saved.toUtf8());
    TXmlNode root2 = again->DocumentElement();
    EXPECT_TRUE(root2.FindChild(QStringLiteral("trustInfo"), QString::fromLatin1(V3)).FindChild(QStringLiteral("security"), QString::fromLatin1(V3)));
    EXPECT_TRUE(root2.FindChild(QStringLiteral("noInherit"), QString::fromLatin1(V1)));
    EXPECT_EQ(root2.ChildElements(QStringLiteral("noInherit")).size(), 1);

    // A document built from nothing: the root declared as the default namespace.
    TXmlDocument fresh;
    TXmlNode assembly = fresh.DocumentNode().AddChild(QStringLiteral("assembly"));
    assembly.DeclareNamespace(QString(), QString::fromLatin1(V1));
    EXPECT_EQ(assembly.NamespaceURI(), V1);
    assembly.AddChild(QStringLiteral("description")).SetText(QStringLiteral("a < b & \"c\""));
    EXPECT_EQ(Text(fresh.Save(true)),
              "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\">\n  <description>a &lt; b &amp; \"c\"</description>\n</assembly>\n");
    EXPECT_THROW(fresh.DocumentNode().AddChild(QStringLiteral("second")), EXmlError);
}

TEST(XmlDom, SavingKeepsTheDeclarationAndEncoding)
{
    // Without reindenting the text comes back as it was, declaration and white space included.
    auto document = TXmlDocument::Parse(Manifest);
    EXPECT_EQ(document->Version(), "1.0");
    EXPECT_EQ(document->Encoding(), "UTF-8");
    EXPECT_EQ(document->Standalone(), "yes");
    EXPECT_TRUE(Text(document->Save()).contains(QStringLiteral("<asmv3:windowsSettings xmlns=\"http://schemas.microsoft.com/SMI/2005/WindowsSettings\"><dpiAware>")));

    // No declaration read, none written.
    auto bare = TXmlDocument::Parse("<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\"/>");
    EXPECT_FALSE(bare->HasDeclaration());
    EXPECT_EQ(Text(bare->Save()), "<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\"/>\n");

    // UTF-16 with a byte-order mark stays UTF-16.
    const QString utf16Text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?><a b=\"\u00e9\u4e2d\"/>");
    QByteArray utf16("\xFF\xFE", 2);
    utf16 += QByteArray(reinterpret_cast<const char*>(utf16Text.utf16()), utf16Text.size() * 2);
    auto wide = TXmlDocument::Parse(utf16);
    EXPECT_EQ(wide->DocumentElement().Attribute(QStringLiteral("b")), QStringLiteral("\u00e9\u4e2d"));
    const QByteArray saved = wide->Save();
    ASSERT_GE(saved.size(), 4);
    EXPECT_TRUE(saved.startsWith("\xFF\xFE") || (saved[0] == '<' && saved[1] == 0)) << saved.toHex().toStdString();
    EXPECT_EQ(TXmlDocument::Parse(saved)->DocumentElement().Attribute(QStringLiteral("b")), QStringLiteral("\u00e9\u4e2d"));
}

TEST(XmlDom, RemovedNodesLeaveTheirParents)
{
    auto document = TXmlDocument::Parse("<a><b x=\"1\"/><c/></a>");
    TXmlNode root = document->DocumentElement();
    TXmlNode b = root.FindChild(QStringLiteral("b"));
    b.RemoveAttribute(QStringLiteral("x"));
    EXPECT_FALSE(b.HasAttribute(QStringLiteral("x")));
    b.Remove();
    EXPECT_TRUE(b.IsNull());
    EXPECT_EQ(root.ChildCount(), 1);
    EXPECT_EQ(Text(document->Save()), "<a><c/></a>\n");
}

// Text that is no XML, or that would make the reader do unbounded work, is refused with a message
// naming the line, quickly and without using the memory it asks for.
TEST(XmlDom, RefusesWhatIsNoXml)
{
    struct Case {
        const char* Name;
        QByteArray Text;
        const char* Message; // part of the message
    } cases[] = {
        {"unclosed tag", "<a>\n<b>\n</a>", "line"},
        {"empty", "", ""},
        {"two roots", "<a/><b/>", "line"},
        {"undeclared prefix", "<x:a/>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        try {
            TXmlDocument::Parse(c.Text);
            ADD_FAILURE() << "accepted";
        } catch (const EXmlError& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Message))) << e.Message().toStdString();
        }
    }

    // Entities defined ten deep, each ten times the one before: they are not expanded.
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE lolz [\n<!ENTITY lol \"lol\">\n";
    laughs += "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">\n";
    for (int i = 2; i <= 9; ++i) {
        laughs += "<!ENTITY lol" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j) laughs += "&lol" + QByteArray::number(i - 1) + ";";
        laughs += "\">\n";
    }
    laughs += "]>\n<lolz>&lol9;</lolz>\n";
    try {
        auto document = TXmlDocument::Parse(laughs);
        EXPECT_LT(document->Save().size(), 10000);
        // Neither the text nor a walk of the nodes follows the references.
        EXPECT_LT(document->DocumentElement().Text().size(), 10000);
        int nodes = 0;
        const std::function<void(const TXmlNode&)> walk = [&](const TXmlNode& Node) {
            ++nodes;
            for (const TXmlNode& child : Node.ChildNodes()) walk(child);
        };
        walk(document->DocumentNode());
        EXPECT_LT(nodes, 100);
    } catch (const EXmlError&) {
    }

    // A text node of 100 MB, and one just over the longest text taken.
    for (const qsizetype length : {qsizetype(100) * 1024 * 1024, qsizetype(MaxXmlTextLength) + 1}) {
        SCOPED_TRACE(length);
        const QByteArray huge = "<a>\n<b>" + QByteArray(length, 'x') + "</b></a>";
        try {
            TXmlDocument::Parse(huge);
            ADD_FAILURE() << "accepted";
        } catch (const EXmlError& e) {
            EXPECT_FALSE(e.Message().isEmpty());
            if (length < MaxXmlSize) {
                EXPECT_TRUE(e.Message().contains(QLatin1String("line 2"))) << e.Message().toStdString();
            }
        }
    }
}

namespace {

// "<a a0="" a1="" ...>" with Count attributes, on the second line.
QByteArray ManyAttributes(int Count, const char* Quote = "\"")
{
    QByteArray text = "<?xml version=\"1.0\"?>\n<a";
    for (int i = 0; i < Count; ++i) text += " a" + QByteArray::number(i) + "=" + Quote + Quote;
    return text + "/>";
}

// One entity of Size bytes referenced Count times in one attribute value, on the third line.
QByteArray EntityAttribute(int Size, int Count)
{
    QByteArray text = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"" + QByteArray(Size, 'x') + "\">]>\n<r a=\"";
    for (int i = 0; i < Count; ++i) text += "&e;";
    return text + "\"/>";
}

QByteArray Utf16(const QByteArray& Utf8) { return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(QString::fromUtf8(Utf8).utf16()), QString::fromUtf8(Utf8).size() * 2); }

} // namespace

// Input that would cost time or memory out of proportion to its size is refused, saying why.
TEST(XmlDom, HostileTextIsRefusedWithItsReason)
{
    const QByteArray tooMany = "An element of the XML has more than 256 attributes (line 2)";
    const QByteArray expands = "The entity references in attribute values of the XML expand to more than 10000000 characters";
    // Empty entities, each referencing the one before ten times, eight deep: no byte of output, 10^8
    // references to follow. The parser's own check of entity use refuses it.
    QByteArray nested = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e0 \"\">";
    for (int i = 1; i <= 8; ++i) {
        nested += "<!ENTITY e" + QByteArray::number(i) + " \"";
        for (int j = 0; j < 10; ++j) nested += "&e" + QByteArray::number(i - 1) + ";";
        nested += "\">";
    }
    nested += "]>\n<r a=\"&e8;\"/>";
    // Each element's value is small; all of them together are not.
    QByteArray spread = "<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"" + QByteArray(60000, 'x') + "\">]>\n<r>";
    for (int i = 0; i < 200; ++i) spread += "<b a=\"&e;\"/>";
    spread += "</r>";
    const struct {
        const char* name;
        QByteArray text;
        QByteArray message;
    } cases[] = {
        {"one attribute too many", ManyAttributes(MaxXmlAttributes + 1), tooMany},
        {"200,000 attributes", ManyAttributes(200000), tooMany},
        {"single quotes", ManyAttributes(MaxXmlAttributes + 1, "'"), tooMany},
        {"UTF-16", Utf16(ManyAttributes(MaxXmlAttributes + 1)), tooMany},
        {"namespace declarations count",
         []() -> QByteArray {
             QByteArray text = "<?xml version=\"1.0\"?>\n<a";
             for (int i = 0; i <= MaxXmlAttributes; ++i) text += " xmlns:p" + QByteArray::number(i) + "=\"urn:" + QByteArray::number(i) + "\"";
             return text + "/>";
         }(),
         tooMany},
        {"60 KB entity referenced 1,000 times", EntityAttribute(60000, 1000), expands + " (line 3)"},
        {"60 KB entity referenced 10,000 times", EntityAttribute(60000, 10000), expands + " (line 3)"},
        {"empty entities nested eight deep", nested, "Detected an entity reference loop (line 3)"},
        {"many elements, one reference each", spread, expands},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            TXmlDocument::Parse(c.text);
            ADD_FAILURE() << "accepted";
        } catch (const EXmlError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.message))) << e.Message().toStdString();
        }
    }
}

// What only looks like many attributes, and entities within the limits, are read as they are.
TEST(XmlDom, AttributesAtTheLimitsAreRead)
{
    const QByteArray equals(1000, '=');
    const struct {
        const char* name;
        QByteArray text;
        int attributes; // of the root
    } cases[] = {
        {"as many as allowed", ManyAttributes(MaxXmlAttributes), MaxXmlAttributes},
        {"UTF-16, as many as allowed", Utf16(ManyAttributes(MaxXmlAttributes)), MaxXmlAttributes},
        {"'=' in a comment, CDATA, a processing instruction and text",
         "<!-- " + equals + " --><?pi " + equals + "?><a x=\"1\"><![CDATA[" + equals + "<b c=d>]]>" + equals + "</a>", 1},
        {"'=' and '>' in quoted values", "<a x=\"" + equals + ">\" y='" + equals + "\"'/>", 2},
        {"'=' in the document type", "<!DOCTYPE a [<!-- ' --><!ENTITY e \"" + equals + ">]\"><!ATTLIST a z CDATA \"=\">]><a x=\"&e;\"/>", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const auto document = TXmlDocument::Parse(c.text);
            EXPECT_EQ(document->DocumentElement().Attributes().size(), c.attributes);
        } catch (const EXmlError& e) {
            ADD_FAILURE() << e.Message().toStdString();
        }
    }

    // Attribute values read expanded, nested references too; the text keeps the references.
    const QByteArray entities = "<!DOCTYPE r [<!ENTITY e \"ab\"><!ENTITY f \"[&e;&amp;&e;]\">]>\n"
                                "<r a=\"x&e;y&f;&#65;\" b=\"&lt;&e;\"/>";
    const auto document = TXmlDocument::Parse(entities);
    const TXmlNode root = document->DocumentElement();
    EXPECT_EQ(root.Attribute(QStringLiteral("a")), QStringLiteral("xaby[ab&ab]A"));
    EXPECT_EQ(root.Attributes().value(1).second, QStringLiteral("<ab"));
    EXPECT_TRUE(document->Save().contains("a=\"x&e;y&f;A\"")) << document->Save().toStdString();

    // Just under the budget: read, in one piece.
    const auto large = TXmlDocument::Parse(EntityAttribute(10000, MaxXmlTextLength / 10001));
    EXPECT_EQ(large->DocumentElement().Attribute(QStringLiteral("a")).size(), qsizetype(10000) * (MaxXmlTextLength / 10001));
}
