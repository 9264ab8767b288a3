#include "koResourceItemManifest.h"

#include "kinds/koResourceItemString.h"
#include "model/koResources.h"
#include "model/koResourceModulePE.h"
#include "platform/Streams.h"
#include "platform/UpdateGuard.h"
#include "platform/XmlDom.h"

#include <algorithm>
#include <iterator>

TManifestResourceItem::TManifestResourceItem(const TResourceIdent& AResName)
    : TResourceItem(TResourceIdent::FromOrdinal(RT_MANIFEST), AResName)
{
}

bool TManifestResourceItem::Handles(const TResourceIdent& ResourceType, const TResourceIdent&, TStream*)
{
    return ResourceType == TResourceIdent::FromOrdinal(RT_MANIFEST);
}

namespace {

// Elements of that local name below Parent, as loaders take them: any namespace.
QList<TXmlNode> ChildrenNamed(const TXmlNode& Parent, const QString& LocalName)
{
    QList<TXmlNode> result;
    for (const TXmlNode& child : Parent.ChildNodes())
        if (child.NodeType() == TXmlNodeType::Element && child.LocalName() == LocalName) result << child;
    return result;
}

// What else the element holds, so that the user finds the row: "version 6.0.0.0, language *".
QString OtherAttributes(const TXmlNode& Element)
{
    QStringList given;
    for (const auto& [name, value] : Element.Attributes())
        if (name != QLatin1String("type") && name != QLatin1String("name") && !name.startsWith(QLatin1String("xmlns")) &&
            !value.trimmed().isEmpty())
            given << QStringLiteral("%1 %2").arg(name, value);
    return given.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(given.join(QStringLiteral(", ")));
}

// The document as its content: the declaration, then every node but blank texts, elements with their
// namespace and attributes in order of name.
void AddContent(const TXmlNode& Node, QString& Content)
{
    for (const TXmlNode& child : Node.ChildNodes()) {
        switch (child.NodeType()) {
        case TXmlNodeType::Element: {
            Content += QStringLiteral("<{%1}%2").arg(child.NamespaceURI(), child.NodeName());
            QList<std::pair<QString, QString>> attributes = child.Attributes();
            std::sort(attributes.begin(), attributes.end());
            for (const auto& [name, value] : attributes) Content += QStringLiteral(" %1=\"%2\"").arg(name, value);
            Content += QLatin1Char('>');
            AddContent(child, Content);
            Content += QStringLiteral("</>");
            break;
        }
        case TXmlNodeType::Text:
            if (!child.Text().trimmed().isEmpty()) Content += QStringLiteral("[%1]").arg(child.Text());
            break;
        default:
            Content += QStringLiteral("(%1:%2:%3)").arg(int(child.NodeType())).arg(child.NodeName(), child.Text());
            break;
        }
    }
}

QString DocumentContent(QByteArray Bytes)
{
    // As the item reads them: up to the first zero byte.
    if (const qsizetype zero = Bytes.indexOf('\0'); zero >= 0) Bytes.truncate(zero);
    if (Bytes.trimmed().isEmpty()) return {};
    const std::unique_ptr<TXmlDocument> document = TXmlDocument::Parse(Bytes);
    QString content = QStringLiteral("%1|%2|%3|").arg(document->Version(), document->Encoding().toLower(), document->Standalone());
    AddContent(document->DocumentNode(), content);
    return content;
}

// A loader takes an assembly's version as four numbers of 16 bits, "1.0.0.0"; anything else keeps the
// program carrying the manifest from starting.
bool IsAssemblyVersion(const QString& Text)
{
    const QStringList parts = Text.split(QLatin1Char('.'));
    if (parts.size() != 4) return false;
    for (const QString& part : parts) {
        bool ok = false;
        if (part.isEmpty() || part.size() > 5 || !std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; }) ||
            part.toUInt(&ok) > 0xFFFF || !ok)
            return false;
    }
    return true;
}

} // namespace

bool TManifestResourceItem::ContentIs(const QByteArray& Bytes)
{
    if (FData == Bytes) return true;
    if (FData.trimmed().isEmpty()) return false;
    // Only as the pages write a document (indented anew): blanks typed into the text are the user's.
    if (TXmlDocument::Parse(FData)->Save(true) != FData) return false;
    return DocumentContent(FData) == DocumentContent(Bytes);
}

QString TManifestResourceItem::IncompleteElement() const
{
    if (FData.trimmed().isEmpty()) return {};
    std::unique_ptr<TXmlDocument> document;
    try {
        document = TXmlDocument::Parse(FData);
    } catch (const Exception& error) {
        // As read, it is written as read; as typed, a loader would refuse the program that carries it.
        if (!Modified()) return {};
        return QStringLiteral("its text is not well-formed XML (%1)").arg(error.Message());
    }
    const TXmlNode assembly = document->DocumentElement();
    if (!assembly || assembly.LocalName() != QLatin1String("assembly")) return {};
    // Named by what they hold: the lists show rows in an order of their own.
    // A version as read is written as read; one typed must be one a loader takes.
    const auto badVersion = [this](const TXmlNode& Identity) {
        const QString version = Identity.Attribute(QStringLiteral("version"));
        return Modified() && !version.isEmpty() && !IsAssemblyVersion(version);
    };
    for (const TXmlNode& identity : ChildrenNamed(assembly, QStringLiteral("assemblyIdentity")))
        if (badVersion(identity))
            return QStringLiteral("the application's version \"%1\" is not four numbers such as 1.0.0.0")
                .arg(identity.Attribute(QStringLiteral("version")));
    for (const TXmlNode& dependency : ChildrenNamed(assembly, QStringLiteral("dependency")))
        for (const TXmlNode& dependent : ChildrenNamed(dependency, QStringLiteral("dependentAssembly")))
            for (const TXmlNode& identity : ChildrenNamed(dependent, QStringLiteral("assemblyIdentity"))) {
                if (identity.Attribute(QStringLiteral("name")).trimmed().isEmpty())
                    return QStringLiteral("a dependent assembly%1 has no name").arg(OtherAttributes(identity));
                if (badVersion(identity))
                    return QStringLiteral("the dependent assembly %1 has the version \"%2\", not four numbers such as 1.0.0.0")
                        .arg(identity.Attribute(QStringLiteral("name")), identity.Attribute(QStringLiteral("version")));
            }
    for (const TXmlNode& file : ChildrenNamed(assembly, QStringLiteral("file")))
        if (file.Attribute(QStringLiteral("name")).trimmed().isEmpty())
            return QStringLiteral("a file%1 has no name").arg(OtherAttributes(file));
    return {};
}

bool TManifestResourceItem::HandlesFile(const QString&, TStream* Data)
{
    if (!Data || !MatchSignature(Data, QByteArrayLiteral("<?xml"), {}, 0)) return false;
    const int64_t start = Data->Position();
    const QByteArray head = Data->ReadBytes(80);
    Data->SetPosition(start);
    if (!head.contains("<assembly")) return false;
    const bool ascii = IsASCIIText(*Data);
    Data->SetPosition(start);
    return ascii;
}

TResourceItemGlyphHandle TManifestResourceItem::GetGlyph(TResourceItemGlyph Kind)
{
    if (Kind == rgType) return LoadResourceGlyph(QStringLiteral("RES_MANIFEST_TYPE"), QStringLiteral("manifest.type"));
    return LoadResourceGlyph(QStringLiteral("RES_MANIFEST_ITEM"), QStringLiteral("manifest.item"));
}

void TManifestResourceItem::Clear()
{
    TUpdateGuard batch(this);
    TResourceItem::Clear();
    FData.clear();
}

void TManifestResourceItem::LoadFromStream(TStream& Stream, int64_t Size)
{
    TUpdateGuard batch(this);
    Clear();
    QByteArray bytes = Stream.ReadBytes(std::max<int64_t>(Size, 0));
    const qsizetype zero = bytes.indexOf('\0');
    if (zero >= 0) bytes.truncate(zero);
    FData = bytes;
}

void TManifestResourceItem::SaveToStream(TStream& Stream)
{
    // Bytes whose decoding was put off (data shared by entries of a module) are written as they decode.
    Decode();
    if (!FData.isEmpty()) Stream.WriteBuffer(FData.constData(), FData.size());
}

void TManifestResourceItem::InitializeNewItem()
{
    TUpdateGuard batch(this);
    TResourceItem::InitializeNewItem();
    // The common controls a program loads are those of its own processor.
    const std::optional<TModuleMachine> machine = Module() ? ModuleMachine(*Module()) : std::nullopt;
    FData = ManifestTemplate(machine ? machine->Architecture : QStringLiteral("*"));
}

QByteArray ManifestTemplate(const QString& Architecture)
{
    static const char* const Lines[] = {
        R"(<?xml version="1.0" encoding="UTF-8" standalone="yes" ?>)",
        "",
        R"(<assembly xmlns="urn:schemas-microsoft-com:asm.v1" manifestVersion="1.0">)",
        "  <assemblyIdentity",
        R"(    name="Your.Application")",
        R"(    version="1.0.0.0")",
        R"(    type="win32")",
        R"(    processorArchitecture="*" />)",
        "  <description></description>",
        "  <dependency>",
        "    <dependentAssembly>",
        "      <assemblyIdentity",
        R"(        name="Microsoft.Windows.Common-Controls")",
        R"(        version="6.0.0.0")",
        R"(        type="win32")",
        R"(        processorArchitecture="%1")",
        R"(        publicKeyToken="6595b64144ccf1df")",
        R"(        language="*" />)",
        "    </dependentAssembly>",
        "  </dependency>",
        R"(  <trustInfo xmlns="urn:schemas-microsoft-com:asm.v3">)",
        "    <security>",
        "      <requestedPrivileges>",
        "        <requestedExecutionLevel",
        R"(          level="asInvoker")",
        R"(          uiAccess="false"/>)",
        "      </requestedPrivileges>",
        "    </security>",
        "  </trustInfo>",
        "</assembly>",
    };
    QByteArray result;
    // The line ends of the platform the manifest is for, every line ended.
    for (const char* line : Lines) result += QByteArray(line).replace("%1", Architecture.toUtf8()) + "\r\n";
    return result;
}

void koResourceItemManifest_Initialize()
{
    TManifestResourceItem::ClassInfo()->Register(0);
    TManifestResourceItem::ClassInfo()->RegisterFileType(QStringLiteral("manifest"), QStringLiteral("Manifest"), {fcLoad, fcSave}, 0);
    TManifestResourceItem::ClassInfo()->RegisterFileType(QStringLiteral("xml"), QStringLiteral("XML files"), {fcLoad, fcSave}, 255);
}

void koResourceItemManifest_Finalize() { TManifestResourceItem::ClassInfo()->Unregister(); }
