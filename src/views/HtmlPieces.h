// A big HTML page cut into pieces that can be read into a document one after the other, so that no one
// reading keeps the window's thread busy for long. The page is cut only between the elements of its
// body that stand at the body's own level (never inside a table, a list or a paragraph), so each piece
// is a whole run of the body's blocks.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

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

// What a page may hold for the document to read and lay it out quickly: the document's reader costs the
// depth for each element, and its table layout lays out each nested table twice per level.
struct THtmlBounds {
    // Elements open at once.
    int Nesting = 256;
    // Tables inside tables.
    int TableNesting = 12;
    // Tables, each counted as the times it is laid out: 1 at the body's level, doubled for each table
    // it stands in.
    int64_t TableWork = int64_t(1) << 14;
    // Pictures shown (each use of a picture counts), and the pixels they cover as laid out.
    int PictureReferences = 2000;
    int64_t PictureArea = 250000000;
};

// The size a picture's name gives (its header's size), an invalid size when the name gives none.
using THtmlPictureSize = std::function<QSize(const QString& Name)>;

// Empty when Html stays within Bounds, else why not (plain text for the user). One pass over the
// text: it stops at the first bound passed. A picture is asked for its size once per name.
QString CheckHtmlBounds(const QString& Html, const THtmlPictureSize& PictureSize, const THtmlBounds& Bounds = {});
