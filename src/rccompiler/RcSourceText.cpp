/*
 * Converts script bytes to text and back per code page, and maps character ranges of a decoded
 * file back onto its bytes. TSourceText keeps the raw bytes with a list of pieces, each giving the
 * character and byte where a code page takes over. PieceOf finds a character's piece by binary
 * search, so the pieces must be in ascending Char order. PieceText decodes a piece once and caches
 * the result. ByteRange re-encodes characters with EncodeSourceText to locate their bytes, then
 * checks that those bytes match.
 */
#include "RcSourceText.h"

#include "platform/CodePages.h"
#include "platform/Exceptions.h"

#include <QtEndian>

#include <algorithm>

namespace rc {

QString DecodeSourceBytes(const QByteArray& Bytes, int CodePage)
{
    if (CodePage == 1200 || CodePage == 1201) {
        // Each character takes two bytes and an odd last byte is dropped; with 1201, the bytes
        // 0x00 0x41 give 'A'.
        QString text(Bytes.size() / 2, Qt::Uninitialized);
        const uchar* data = reinterpret_cast<const uchar*>(Bytes.constData());
        for (qsizetype i = 0; i < text.size(); ++i)
            text[i] = QChar(CodePage == 1201 ? qFromBigEndian<quint16>(data + 2 * i) : qFromLittleEndian<quint16>(data + 2 * i));
        return text;
    }
    // Code page 0 marks bytes taken as Latin-1, one character per byte.
    if (CodePage == 0) return QString::fromLatin1(Bytes);
    try {
        return CodePageToUnicode(Bytes, uint32_t(CodePage));
    } catch (const Exception&) {
        return QString::fromLatin1(Bytes);
    }
}

std::optional<QByteArray> EncodeSourceText(const QString& Text, int CodePage)
{
    if (CodePage == 1200 || CodePage == 1201) {
        QByteArray bytes(Text.size() * 2, Qt::Uninitialized);
        uchar* data = reinterpret_cast<uchar*>(bytes.data());
        for (qsizetype i = 0; i < Text.size(); ++i) {
            if (CodePage == 1201)
                qToBigEndian<quint16>(Text[i].unicode(), data + 2 * i);
            else
                qToLittleEndian<quint16>(Text[i].unicode(), data + 2 * i);
        }
        return bytes;
    }
    if (CodePage == 0) {
        // Latin-1 holds only U+0000 to U+00FF, so any higher character makes the text unencodable.
        for (QChar c : Text)
            if (c.unicode() > 0xFF) return std::nullopt;
        return Text.toLatin1();
    }
    try {
        // The check runs before converting, so a character the page cannot hold gives nullopt.
        if (!CodePageCanHold(Text, uint32_t(CodePage))) return std::nullopt;
        return UnicodeToCodePage(Text, uint32_t(CodePage));
    } catch (const Exception&) {
        return std::nullopt;
    }
}

// FTexts gets one undecoded cache slot per piece, and PieceText indexes it by piece number.
TSourceText::TSourceText(QByteArray Bytes, TDecodedPieces Pieces)
    : FBytes(std::move(Bytes)), FPieces(std::move(Pieces)), FTexts(FPieces.size())
{
}

size_t TSourceText::PieceOf(qsizetype Char) const
{
    // The last piece that starts at or before Char.
    const auto it = std::upper_bound(FPieces.begin(), FPieces.end(), Char,
                                     [](qsizetype C, const TDecodedPiece& P) { return C < P.Char; });
    // upper_bound finds the first piece that starts after Char, and the one before it holds Char.
    // With pieces at chars 0 and 100, Char 100 gives piece 1 and Char 99 gives piece 0. A Char
    // before the first piece, or an empty list, gives FPieces.size(), which callers treat as no
    // piece.
    return it == FPieces.begin() ? FPieces.size() : size_t(it - FPieces.begin() - 1);
}

qsizetype TSourceText::PieceEnd(size_t Piece) const
{
    // A piece's bytes end where the next piece's bytes begin, and the last piece runs to the end
    // of the file.
    return Piece + 1 < FPieces.size() ? FPieces[Piece + 1].Byte : FBytes.size();
}

const QString& TSourceText::PieceText(size_t Piece) const
{
    // FTexts is mutable so that a const lookup can fill the cache. Piece must be below
    // FPieces.size(), which both callers check first.
    TPieceText& text = FTexts[Piece];
    if (!text.Decoded) {
        const TDecodedPiece& piece = FPieces[Piece];
        // Both bounds are clamped to the file size, so a piece whose Byte lies past the end
        // decodes as empty text.
        const qsizetype end = std::min(PieceEnd(Piece), FBytes.size());
        const qsizetype from = std::min(piece.Byte, end);
        text.Text = DecodeSourceBytes(FBytes.mid(from, end - from), piece.CodePage);
        text.Decoded = true;
    }
    return text.Text;
}

int TSourceText::CodePageAt(qsizetype Char) const
{
    const size_t piece = PieceOf(Char);
    // Characters before the first piece report code page 0.
    return piece < FPieces.size() ? FPieces[piece].CodePage : 0;
}

QString TSourceText::Text(qsizetype Char, qsizetype Length) const
{
    const size_t piece = PieceOf(Char);
    if (piece >= FPieces.size() || Length < 0) return {};
    const QString& text = PieceText(piece);
    const qsizetype at = Char - FPieces[piece].Char;
    // The range must lie inside one piece's decoded text; a range that runs into the next piece
    // gives empty text.
    if (at < 0 || at + Length > text.size()) return {};
    return text.mid(at, Length);
}

bool TSourceText::ByteRange(qsizetype Char, qsizetype Length, qsizetype& From, qsizetype& To) const
{
    const size_t piece = PieceOf(Char);
    if (piece >= FPieces.size() || Length < 0) return false;
    const TDecodedPiece& p = FPieces[piece];
    const QString& text = PieceText(piece);
    const qsizetype at = Char - p.Char;
    if (at < 0 || at + Length > text.size()) return false;
    const std::optional<QByteArray> inside = EncodeSourceText(text.mid(at, Length), p.CodePage);
    if (!inside) return false;
    // Where each character is a byte or two, the offset is counted; else the characters before are encoded.
    const bool multiByte = p.CodePage == 65001 || p.CodePage == 932 || p.CodePage == 936 || p.CodePage == 949 || p.CodePage == 950;
    // Example: in UTF-16, character offset 5 in a piece starting at byte 2 begins at byte 12; in a
    // single-byte page it begins at byte 7.
    if (p.CodePage == 1200 || p.CodePage == 1201) {
        From = p.Byte + 2 * at;
    } else if (!multiByte) {
        From = p.Byte + at;
    } else {
        const std::optional<QByteArray> before = EncodeSourceText(text.left(at), p.CodePage);
        if (!before) return false;
        // Example: in UTF-8, if the text before is "é", it encodes to two bytes, so From is p.Byte
        // + 2.
        From = p.Byte + before->size();
    }
    To = From + inside->size();
    // The bytes must be the ones read: a code page whose round trip is not exact (a byte sequence that
    // does not decode) leaves the range unknown.
    if (To > PieceEnd(piece) || FBytes.mid(From, To - From) != *inside) return false;
    return true;
}

} // namespace rc
