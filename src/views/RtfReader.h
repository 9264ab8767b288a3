// Rich text (RTF) into a QTextDocument, for read-only previews: the text with its character formats
// (bold, italic, underline, strike-out, size, font, colours) and paragraph formats (alignment, indents).
// The bytes are untrusted: nothing in them makes reading fail, and reading stays linear in their size.
#pragma once

#include <QByteArray>

#include <cstddef>
#include <memory>

class QTextDocument;

// Replaces the content of Document with the text of Rtf. Control words it does not know are ignored;
// destinations that hold no text (tables of styles, pictures, headers, "\*" groups...) are skipped.
void ReadRtf(const QByteArray& Rtf, QTextDocument& Document);

// Rich text read once, then put into a document a range of paragraphs at a time: a long text goes in by
// pieces, each laid out as it goes in. The document gets what ReadRtf gives it once every paragraph is in.
class TRtfText {
public:
    explicit TRtfText(const QByteArray& Rtf);
    ~TRtfText();
    // How many paragraphs the document gets in all (at least 1).
    size_t Paragraphs() const;
    // Puts Count paragraphs from From on into Document: from 0 its content is replaced, else they go after
    // its end, where those before From were put. Returns the next paragraph to put.
    size_t PutInto(QTextDocument& Document, size_t From, size_t Count) const;

private:
    struct TRead;
    std::unique_ptr<TRead> FRead;
};
