/*
 * Compiles a pattern once with PCRE2 over UTF-16 and keeps the compiled code with one reusable
 * match block in a private TCode. Match passes QString indices straight to the engine and reads
 * the match's start and end back from the first pair of the output vector. The constructor also
 * records whether the pattern's line break includes CR LF, which CharacterAfter uses to step past
 * an empty match.
 */
#include "RegularExpressions.h"

#include "Format.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <memory>

namespace {
const char* const SRegExError = "Error in regular expression at offset %d: %s";

QString ErrorText(int Code)
{
    PCRE2_UCHAR buffer[256];
    // The buffer length is counted in code units, not bytes. A negative result, for an unknown
    // code or a message longer than the buffer, falls back to the bare number.
    const int length = pcre2_get_error_message(Code, buffer, sizeof buffer / sizeof buffer[0]);
    if (length < 0) return QStringLiteral("error %1").arg(Code);
    return QString(reinterpret_cast<const QChar*>(buffer), length);
}

// The engine reads the QString's own UTF-16 units in place, so the string must outlive the call
// that uses this pointer.
PCRE2_SPTR Units(const QString& Text) { return reinterpret_cast<PCRE2_SPTR>(Text.utf16()); }

struct TMatchDataDeleter {
    void operator()(pcre2_match_data* Data) const { pcre2_match_data_free(Data); }
};
} // namespace

struct TRegEx::TCode {
    pcre2_code* Code = nullptr;
    // Made once: a search of many matches asks for no memory per match.
    std::unique_ptr<pcre2_match_data, TMatchDataDeleter> Data;
    bool CrLfIsNewline = false;
};

TRegEx::TRegEx(const QString& Pattern, TRegExOptions Options) : FCode(new TCode)
{
    // Unicode throughout: \w, \b and case folding know every script, and a subject with unpaired
    // surrogates is searched in its valid parts instead of failing.
    uint32_t flags = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_UCP;
    if (Options.Contains(roIgnoreCase)) flags |= PCRE2_CASELESS;
    if (Options.Contains(roExplicitCapture)) flags |= PCRE2_NO_AUTO_CAPTURE;
    if (Options.Contains(roSingleLine)) flags |= PCRE2_DOTALL;
    if (Options.Contains(roIgnorePatternSpace)) flags |= PCRE2_EXTENDED;
    int error = 0;
    PCRE2_SIZE offset = 0;
    FCode->Code = pcre2_compile(Units(Pattern), static_cast<PCRE2_SIZE>(Pattern.size()), flags, &error, &offset, nullptr);
    if (!FCode->Code) {
        // The constructor has not finished, so the destructor will not run: TCode is freed here by
        // hand before raising.
        delete FCode;
        const int position = static_cast<int>(offset);
        throw ERegularExpressionError(Format(QString::fromLatin1(SRegExError), {position, ErrorText(error)}), position);
    }
    // Sized from the pattern: one start/end pair for the whole match and one for each capturing
    // group.
    FCode->Data.reset(pcre2_match_data_create_from_pattern(FCode->Code, nullptr));
    if (!FCode->Data) {
        pcre2_code_free(FCode->Code);
        delete FCode;
        throw std::bad_alloc();
    }
    // A pattern may choose its line break, "(*CRLF)" for one.
    uint32_t newline = 0;
    pcre2_pattern_info(FCode->Code, PCRE2_INFO_NEWLINE, &newline);
    FCode->CrLfIsNewline = newline == PCRE2_NEWLINE_ANY || newline == PCRE2_NEWLINE_CRLF || newline == PCRE2_NEWLINE_ANYCRLF;
}

TRegEx::~TRegEx()
{
    pcre2_code_free(FCode->Code);
    delete FCode;
}

TRegExMatch TRegEx::Match(const QString& Input, int StartAt, TRegExMatchOptions Options) const
{
    TRegExMatch result;
    // A start outside the subject gives a failed match without asking the engine.
    if (StartAt < 0 || StartAt > Input.size()) return result;
    uint32_t flags = 0;
    if (Options.Contains(moNotEmptyAtStart)) flags |= PCRE2_NOTEMPTY_ATSTART;
    if (Options.Contains(moAnchored)) flags |= PCRE2_ANCHORED;
    pcre2_match_data* data = FCode->Data.get();
    const int rc = pcre2_match(FCode->Code, Units(Input), static_cast<PCRE2_SIZE>(Input.size()),
                               static_cast<PCRE2_SIZE>(StartAt), flags, data, nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) return result;
    // Other negative codes are engine failures such as exceeded match limits.
    if (rc < 0) throw Exception(ErrorText(rc));
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
    result.Success = true;
    result.Index = static_cast<int>(vector[0]);
    // \K in a lookahead can end a match before its start; such a match counts as empty.
    result.Length = vector[1] > vector[0] ? static_cast<int>(vector[1] - vector[0]) : 0;
    return result;
}

int TRegEx::CharacterAfter(const QString& Input, int Index) const
{
    const int size = static_cast<int>(Input.size());
    if (Index + 1 < size) {
        const QChar first = Input.at(Index), second = Input.at(Index + 1);
        if ((first.isHighSurrogate() && second.isLowSurrogate()) ||
            (FCode->CrLfIsNewline && first == QLatin1Char('\r') && second == QLatin1Char('\n')))
            return Index + 2;
    }
    return Index + 1;
}
