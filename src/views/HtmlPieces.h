// A big HTML page cut into pieces that can be read into a document one after the other, so that no one
// reading keeps the window's thread busy for long. The page is cut only between the elements of its
// body that stand at the body's own level (never inside a table, a list or a paragraph), so each piece
// is a whole run of the body's blocks.
#pragma once

#include <QString>
#include <QStringList>

class QTextDocument;

struct THtmlPieces {
    // What comes before the body's content (the head with its style sheets, the <body> tag); it is
    // read with each piece, so that each piece has the page's styles.
    QString Head;
    // The body's content, in order; one piece when the page cannot be cut.
    QStringList Pieces;
};

// Cuts Html into pieces of about PieceChars characters or more. A page without a <body> tag, or whose
// body is one element, is one piece.
THtmlPieces CutHtmlPieces(const QString& Html, qsizetype PieceChars);

// Each paragraph of Document longer than Limit characters cut to its first Limit (a surrogate pair kept
// whole), followed by a word of how many more it holds: a paragraph is laid out whole, and the cost grows
// faster than its length (a word of 100,000 characters took seconds). Returns how many were cut.
int CutLongParagraphs(QTextDocument& Document, qsizetype Limit);
