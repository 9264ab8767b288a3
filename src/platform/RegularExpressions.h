// Regular expressions on PCRE2's 16-bit library: patterns and subjects are QStrings as they stand, and
// every position is a QString index (UTF-16 units). Subjects with unpaired surrogates are searched too.
#pragma once

#include "Exceptions.h"
#include "Sets.h"

#include <QString>

enum TRegExOption {
    roIgnoreCase,
    roExplicitCapture,    // only named groups capture
    roSingleLine,         // a dot also matches line breaks
    roIgnorePatternSpace, // blanks and line breaks in the pattern are ignored, "#" starts a comment
};
using TRegExOptions = TSet<TRegExOption>;

// A pattern the compiler refuses; Offset is the UTF-16 index in the pattern where it stopped.
class ERegularExpressionError : public Exception {
public:
    ERegularExpressionError(const QString& Message, int Offset) : Exception(Message), FOffset(Offset) {}
    const char* ClassName() const override { return "ERegularExpressionError"; }
    int Offset() const { return FOffset; }

private:
    int FOffset;
};

// How one match is tried.
enum TRegExMatchOption {
    moNotEmptyAtStart, // an empty match at the start position does not count
    moAnchored,        // the match must start at the start position
};
using TRegExMatchOptions = TSet<TRegExMatchOption>;

struct TRegExMatch {
    bool Success = false;
    int Index = 0; // 0-based
    int Length = 0;
};

class TRegEx {
public:
    // Raises ERegularExpressionError with the compiler's message and position.
    TRegEx(const QString& Pattern, TRegExOptions Options);
    ~TRegEx();
    TRegEx(const TRegEx&) = delete;
    TRegEx& operator=(const TRegEx&) = delete;

    // The first match that starts at StartAt or later (0 <= StartAt <= Input.size()). Raises when the
    // engine gives up (its match limits), never for input it cannot decode.
    TRegExMatch Match(const QString& Input, int StartAt = 0, TRegExMatchOptions Options = {}) const;
    // Where a search goes on when no non-empty match starts at Index, the place of an empty match: one
    // character on, a surrogate pair being one character and so is CR LF where the pattern's line break
    // is CR LF. A global search follows an empty match with Match(Input, Index, {moNotEmptyAtStart,
    // moAnchored}) and, when that fails, searches on from here.
    int CharacterAfter(const QString& Input, int Index) const;

private:
    struct TCode;
    TCode* FCode;
};
