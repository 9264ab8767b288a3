#pragma once

#include <QString>

#include <cstdint>
#include <vector>

// The resource compiler's own layer: its names live in namespace rc.
namespace rc {

enum class TTokenKind : uint8_t {
    End,        // past the last token
    Identifier, // C identifier (RC keywords are identifiers too)
    Number,     // a C pp-number as written: 12, 0x1F, 10L, 1.2
    String,     // a literal as written, with its L prefix and quotes: L"a\tb", "x""y" lexes as two
    CharLit,    // 'a' as written
    Punct,      // C punctuator: one of ( ) { } , ; + - * / % | & ^ ~ ! < > = ? : # ## && || == != <= >= << >>
    Other,      // any other character, one per token (\ $ @ `)
};

// One token of the preprocessed script. File indexes the compiler's file table; Line counts from 1.
// It is also where a statement's value was written (TTokenPlace): the compile keeps its token list as the
// places its statements' values name, so no token is held twice. The place's fields come first (a place
// is written as {File, Offset, Length}); the strings, then the flags last, so that the list packs tightly.
struct TToken {
    int File = -1; // -1: no file holds it
    // Where the text of File holds it, in characters of the file's decoded text: the token as written,
    // or for an expanded token the macro's name where the source uses it (-1: no file holds it).
    int Offset = -1;
    int Length = 0;
    // For a token of an object-like macro's definition: that token in the #define line (the innermost
    // macro's, where one macro's value names another), so that a value can be changed where it is defined.
    int DefFile = -1;
    int DefOffset = -1;
    int DefLength = 0;
    int Line = 0;
    // Tells two expansions of the same macro apart (0 for tokens written in the source).
    uint32_t Expansion = 0;
    // The token as the compiler reads it (after expansion).
    QString Text;
    // The object-like macro, used in the source text, whose expansion produced this token (outermost
    // one); empty for tokens written in the source. The symbol data names resources and IDs by it.
    QString Macro;
    uint16_t CodePage = 0; // code page narrow literals of this token are read in (0: the default)
    TTokenKind Kind = TTokenKind::End;
    bool SpaceBefore = false; // white space (or a comment) directly before it on its line
    bool LineStart = false;   // first token of a source line
    // Read from a UTF-16 script: a narrow literal's characters are its text as written, and only
    // its bytes (in data) go through the code page.
    bool Unicode = false;
    // Made by the preprocessor (# or ##, or the body of a function-like macro): no file holds its text as it is.
    bool Composed = false;

    bool Is(TTokenKind K, QStringView T) const { return Kind == K && Text == T; }
    bool IsPunct(QStringView T) const { return Is(TTokenKind::Punct, T); }
    // RC keywords are case-insensitive.
    bool IsKeyword(QStringView T) const
    {
        return Kind == TTokenKind::Identifier && Text.compare(T, Qt::CaseInsensitive) == 0;
    }
};

using TTokens = std::vector<TToken>;
// Where one token of a value was written: the token itself (its File, Offset, Length, Def*, Composed,
// Macro and Text are what a place reads).
using TTokenPlace = TToken;

} // namespace rc
