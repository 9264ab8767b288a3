// The text of a manifest laid out as a new one is made (attributes a line each, carriage returns between
// lines), kept through the pages' edits: where the pages changed values only (attributes, the text of an
// element without child elements), those values are written over the old ones in the text read, and
// every other byte stays.
#pragma once

#include <QByteArray>

#include <optional>

class TXmlDocument;

// Original with the values Edited gives in place of its own, or nothing where Original is not laid out
// as a new manifest or Edited differs in more than values (elements, attributes or namespaces added,
// removed or moved): the pages then write the document indented anew.
std::optional<QByteArray> ManifestTextInNewLayout(const QByteArray& Original, const TXmlDocument& Edited);
