// XML text as resources carry it: read, every node visited, written back and read again.
#include "FuzzCommon.h"

#include "platform/XmlDom.h"

namespace {
void Visit(const TXmlNode& Node, int Depth)
{
    (void)Node.NodeName();
    (void)Node.NamespaceURI();
    (void)Node.Attributes();
    if (Node.NodeType() != TXmlNodeType::Element) (void)Node.Text();
    for (const TXmlNode& child : Node.ChildNodes()) Visit(child, Depth + 1);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = FuzzBytes(data, size);
    FuzzRun([&] {
        auto document = TXmlDocument::Parse(bytes);
        Visit(document->DocumentNode(), 0);
        TXmlDocument::Parse(document->Save(true));
    });
    return 0;
}
