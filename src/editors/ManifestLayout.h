// A manifest's text kept through the pages' edits: the document the pages edit is the one read from the
// text, and what they changed is written into the text read. A value changed is written over the old one;
// an element added goes in as lines indented like its neighbours (the text's own indent unit and line
// ends, or on the same line in a text without line breaks); an element removed takes its lines out; every
// other byte stays.
#pragma once

#include <QByteArray>

#include <memory>
#include <optional>
#include <vector>

class TXmlDocument;
struct TManifestLayoutRead;

class TManifestLayout {
public:
    // Marks the elements of Document, which was just read from Original, to find them again after edits.
    TManifestLayout(QByteArray Original, TXmlDocument& Document);
    ~TManifestLayout();

    // Original with the document's changes since, or nothing where the text is not one the scan knows
    // (a document type, CDATA) or the edits changed what no patch of lines says (the root made anew, an
    // element's namespace declarations, mixed content): the pages then write the document indented anew.
    std::optional<QByteArray> Text(const TXmlDocument& Edited) const;

    // Where an element stands in Original.
    struct TSpan {
        qsizetype Start = -1;
        qsizetype End = -1;
    };
    struct TScannedAttribute {
        QByteArray Name;
        qsizetype Start = -1; // the name's first byte
        TSpan Value;          // inside the quotes
    };
    struct TScannedElement {
        int Parent = -1;
        TSpan Whole;            // from "<" to after "/>" or the end tag
        qsizetype NameEnd = -1; // after the element's name in its start tag
        qsizetype TagEnd = -1;  // after the start tag's ">" or "/>"
        bool SelfClosing = false;
        qsizetype EndTag = -1; // the end tag's "<"
        std::vector<TScannedAttribute> Attributes;
        // The content of an element whose start tag is followed by its end tag with no tag between.
        TSpan Text;
    };

private:
    QByteArray FOriginal;
    std::vector<TScannedElement> FElements;
    // What the elements held as read; none when the text could not be scanned or its elements are not
    // the document's.
    std::unique_ptr<TManifestLayoutRead> FRead;
};
