#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace rc {

// How a source file's bytes became the text that token offsets count in: from character Char on, the
// bytes from Byte on were decoded in CodePage (1200 UTF-16 little-endian, 1201 big-endian, 65001 UTF-8,
// else an ANSI code page; 0 for bytes taken as Latin-1 where the code page could not decode them).
struct TDecodedPiece {
    qsizetype Char = 0;
    qsizetype Byte = 0;
    int CodePage = 0;
};
using TDecodedPieces = std::vector<TDecodedPiece>;

// Bytes of a file decoded as the preprocessor decodes them.
QString DecodeSourceBytes(const QByteArray& Bytes, int CodePage);
// Text in the code page of a piece (what DecodeSourceBytes gives back as these bytes); nullopt when the
// code page cannot hold a character of it.
std::optional<QByteArray> EncodeSourceText(const QString& Text, int CodePage);

// The bytes of a file and where its decoded characters lie in them: a range of characters that token
// offsets give becomes a range of bytes. Pieces are decoded when first asked for.
class TSourceText {
public:
    TSourceText() = default;
    TSourceText(QByteArray Bytes, TDecodedPieces Pieces);

    const QByteArray& Bytes() const { return FBytes; }
    const TDecodedPieces& Pieces() const { return FPieces; }
    // The code page of the piece that holds character Char.
    int CodePageAt(qsizetype Char) const;
    // The characters [Char, Char + Length) as the preprocessor read them; empty when out of range.
    QString Text(qsizetype Char, qsizetype Length) const;
    // The bytes that hold characters [Char, Char + Length): false when the range is outside the file, spans
    // two pieces, or the bytes found do not decode to those characters.
    bool ByteRange(qsizetype Char, qsizetype Length, qsizetype& From, qsizetype& To) const;

private:
    struct TPieceText {
        QString Text;
        bool Decoded = false;
    };
    size_t PieceOf(qsizetype Char) const;
    const QString& PieceText(size_t Piece) const;
    qsizetype PieceEnd(size_t Piece) const; // its bytes' end

    QByteArray FBytes;
    TDecodedPieces FPieces;
    mutable std::vector<TPieceText> FTexts;
};

} // namespace rc
