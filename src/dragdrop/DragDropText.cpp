/*
 * Implements the sizing and UTF-16 reading and writing of the text clipboard formats, the text
 * data format that keeps an ANSI and a Unicode copy of dropped text, and the conversion of plain
 * text into rich text. Assign and AssignTo move text between the data format and each clipboard
 * format. The two need flags record which copy came from a source and which copy must still be
 * derived, and AnsiText and UnicodeText convert through the code page of GetLocale.
 * DragDropText_Initialize registers the data format and every text clipboard format class.
 */
#include "DragDropText.h"

#include "TextCodePages.h"
#include "platform/CodePages.h"

#include <cstring>

namespace {

// Registered on first request and cached; zero means not registered yet, and CF_CSV below works
// the same way.
uint16_t CF_RTF = 0;
uint16_t CF_CSV = 0;

// The opening group written before every converted text; PlainTextToRichText appends the closing
// brace.
const char* const RichTextHeader = "{\\rtf1\\ansi {\\*\\generator Atelier;}";

} // namespace

// --- clipboard formats ---

int32_t TCustomAnsiTextClipboardFormat::GetSize()
{
    // No text means size zero rather than one byte for a lone terminator; otherwise "abc" needs 4
    // bytes, and "abc\0" also needs 4.
    if (FData.isEmpty()) return 0;
    // Room for the terminator unless the text carries one.
    return int32_t(FData.back() != '\0' ? FData.size() + 1 : FData.size());
}

uint16_t TRichTextClipboardFormat::GetClipboardFormat()
{
    if (CF_RTF == 0) CF_RTF = RegisterClipboardFormat(QStringLiteral("Rich Text Format"));
    return CF_RTF;
}

uint16_t TCSVClipboardFormat::GetClipboardFormat()
{
    if (CF_CSV == 0) CF_CSV = RegisterClipboardFormat(QStringLiteral("CSV"));
    return CF_CSV;
}

bool TCustomUnicodeTextClipboardFormat::ReadData(const char* Value, int32_t Size)
{
    // Size is in bytes, and an odd trailing byte is dropped, so 11 bytes give 5 UTF-16 units.
    FText.resize(Size / 2);
    std::memcpy(FText.data(), Value, size_t(Size / 2) * 2);
    // Blocks are rounded up and text ends at its terminator: what follows it is not text.
    const qsizetype zero = FText.indexOf(QChar(0));
    if (zero >= 0) FText.truncate(zero);
    return true;
}

bool TCustomUnicodeTextClipboardFormat::WriteData(char* Value, int32_t Size)
{
    // Refuses a request larger than the text plus its terminator, so "ab" allows at most 6 bytes;
    // a smaller Size copies only its first Size bytes.
    if (int64_t(FText.size()) * 2 + 2 < Size) return false;
    // utf16() is followed by a zero, which goes along when Size asks for it.
    std::memcpy(Value, FText.utf16(), size_t(Size));
    return true;
}

int32_t TCustomUnicodeTextClipboardFormat::GetSize()
{
    if (FText.isEmpty()) return 0;
    // Counted in bytes: "ab" gives 6, which holds the two characters and a two-byte terminator.
    return int32_t(2 * (FText.back() != QChar(0) ? FText.size() + 1 : FText.size()));
}

// --- TTextDataFormat ---

void TTextDataFormat::RegisterCompatibleFormats()
{
    // Each listed clipboard format can both fill this data format and be filled from it.
    const TConversionCapabilities both{ccWriteToDataFormat, ccReadFromDataFormat};
    ClassInfo()->RegisterCompatibleFormat(TAnsiTextClipboardFormat::ClassInfo(), 0, both);
    ClassInfo()->RegisterCompatibleFormat(TLocaleClipboardFormat::ClassInfo(), 0, both);
    ClassInfo()->RegisterCompatibleFormat(TUnicodeTextClipboardFormat::ClassInfo(), -1, both);
    ClassInfo()->RegisterCompatibleFormat(TOEMTextClipboardFormat::ClassInfo(), 0, both);
    ClassInfo()->RegisterCompatibleFormat(TRichTextClipboardFormat::ClassInfo(), 0, both);
}

bool TTextDataFormat::Assign(TClipboardFormat* Source)
{
    // The fields, not the setters: a setter would drop the other form read before.
    if (Source->ClassType()->InheritsFrom(TAnsiTextClipboardFormat::ClassInfo())) {
        FAnsiText = static_cast<TAnsiTextClipboardFormat*>(Source)->Text();
        FNeedAnsi = false;
        // When ANSI text arrives before any Unicode text, the Unicode copy stays wanted, so
        // NeedsData keeps asking for it; a Unicode copy read earlier is kept as it is.
        FNeedUnicode = FNeedUnicode || (!FAnsiText.isEmpty() && FUnicodeText.isEmpty());
        return true;
    }
    if (Source->ClassType()->InheritsFrom(TUnicodeTextClipboardFormat::ClassInfo())) {
        FUnicodeText = static_cast<TUnicodeTextClipboardFormat*>(Source)->Text();
        FNeedUnicode = false;
        // The mirror case: Unicode text that arrives first leaves the ANSI copy wanted.
        FNeedAnsi = FNeedAnsi || (!FUnicodeText.isEmpty() && FAnsiText.isEmpty());
        return true;
    }
    if (Source->ClassType()->InheritsFrom(TLocaleClipboardFormat::ClassInfo())) {
        // Changes the code page of later conversions, not the text already held.
        SetLocale(static_cast<TLocaleClipboardFormat*>(Source)->Locale());
        return true;
    }
    return TCustomDataFormat::Assign(Source);
}

bool TTextDataFormat::AssignTo(TClipboardFormat* Dest)
{
    if (Dest->ClassType()->InheritsFrom(TAnsiTextClipboardFormat::ClassInfo())) {
        static_cast<TAnsiTextClipboardFormat*>(Dest)->SetText(AnsiText());
    } else if (Dest->ClassType()->InheritsFrom(TRichTextClipboardFormat::ClassInfo())) {
        // Rich text is built from the Unicode form, so text that came only as ANSI is first
        // decoded through the locale's code page.
        static_cast<TRichTextClipboardFormat*>(Dest)->SetText(PlainTextToRichText(Text()));
    } else if (Dest->ClassType()->InheritsFrom(TUnicodeTextClipboardFormat::ClassInfo())) {
        static_cast<TUnicodeTextClipboardFormat*>(Dest)->SetText(UnicodeText());
    } else if (Dest->ClassType()->InheritsFrom(TOEMTextClipboardFormat::ClassInfo())) {
        // Without data the OEM form gets an empty string instead of a conversion.
        static_cast<TOEMTextClipboardFormat*>(Dest)->SetText(HasData() ? UnicodeToAnsi(UnicodeText(), CP_OEMCP)
                                                                        : QByteArray());
    } else if (Dest->ClassType()->InheritsFrom(TLocaleClipboardFormat::ClassInfo())) {
        static_cast<TLocaleClipboardFormat*>(Dest)->SetLocale(GetLocale());
    } else {
        return TCustomDataFormat::AssignTo(Dest);
    }
    return true;
}

void TTextDataFormat::Clear()
{
    Changing();
    FUnicodeText.clear();
    FAnsiText.clear();
    FNeedAnsi = true;
    FNeedUnicode = true;
}

bool TTextDataFormat::HasData()
{
    // A copy counts only when a source supplied it; a copy that is still marked as needed does not
    // make HasData true.
    return (!FNeedAnsi && !FAnsiText.isEmpty()) || (!FNeedUnicode && !FUnicodeText.isEmpty());
}

bool TTextDataFormat::NeedsData()
{
    // True while a wanted copy is still empty; after Clear both copies are wanted and both are
    // empty.
    return (FNeedAnsi && FAnsiText.isEmpty()) || (FNeedUnicode && FUnicodeText.isEmpty());
}

uint32_t TTextDataFormat::GetLocale() const
{
    // Zero means no locale came with the text.
    return FLocale != 0 ? FLocale : GetThreadLocale();
}

uint32_t TTextDataFormat::CodePage() const
{
    return LocaleAnsiCodePage(GetLocale());
}

QByteArray TTextDataFormat::AnsiText()
{
    // Derived only when the Unicode copy was supplied. FNeedAnsi stays set, so each call converts
    // again, and with neither copy supplied the stored bytes are returned as they are.
    if (FNeedAnsi && !FNeedUnicode) FAnsiText = UnicodeToAnsi(FUnicodeText, CodePage());
    return FAnsiText;
}

void TTextDataFormat::SetAnsiText(const QByteArray& Value)
{
    Changing();
    FAnsiText = Value;
    FUnicodeText.clear();
    FNeedAnsi = false;
    FNeedUnicode = true;
    // Pins the locale in force when the bytes were set, so a later change of the thread locale
    // does not alter how they are decoded.
    if (FLocale == 0) FLocale = GetThreadLocale();
}

QString TTextDataFormat::UnicodeText()
{
    // The mirror of AnsiText: decoded only when the ANSI copy was supplied.
    if (FNeedUnicode && !FNeedAnsi) FUnicodeText = AnsiToUnicode(FAnsiText, CodePage());
    return FUnicodeText;
}

void TTextDataFormat::SetUnicodeText(const QString& Value)
{
    Changing();
    FUnicodeText = Value;
    FAnsiText.clear();
    FNeedUnicode = false;
    FNeedAnsi = true;
}

void TTextDataFormat::SetLocale(uint32_t Value)
{
    Changing();
    FLocale = Value;
}

// --- rich text ---

QByteArray PlainTextToRichText(const QString& Text)
{
    // Text that already starts with "{\rtf", in any case, is passed on as rich text and is only
    // narrowed to the ANSI code page.
    if (Text.left(5).compare(QStringLiteral("{\\rtf"), Qt::CaseInsensitive) == 0) return UnicodeToAnsi(Text, CP_ACP);
    QByteArray result(RichTextHeader);
    result.reserve(result.size() + Text.size() * 2 + 1);
    for (const QChar ch : Text) {
        const char16_t c = ch.unicode();
        if (c <= 0x7F) {
            // Group and escape characters get a backslash, so "a{b" becomes "a\{b".
            if (c == u'\\' || c == u'{' || c == u'}') {
                result += '\\';
                result += char(c);
            } else if (c == 9) {
                result += "\\tab ";
            } else if (c == 13) {
                result += "\\par ";
            } else if (c >= 0x20 && c <= 0x7E) {
                result += char(c);
            } else {
                // Other control characters become a two-digit hex escape: a line feed (10) becomes
                // \'0A and 127 becomes \'7F.
                result += "\\'" + QByteArray::number(c, 16).toUpper().rightJustified(2, '0');
            }
        } else {
            const uint8_t low = uint8_t(c & 0xFF);
            // A blank after \uN would end the control word and the reader would skip the next character
            // as the fallback; digits and group characters would be misread too.
            const bool plain = low > 0x20 && !(low >= '0' && low <= '9') && low != '\\' && low != '{' && low != '}';
            result += "\\u" + QByteArray::number(int16_t(c));
            result += plain ? char(low) : '?';
        }
    }
    result += '}';
    return result;
}

// --- registration ---

void DragDropText_Initialize()
{
    // Registers the text data format first, then every text clipboard format class, CSV included.
    TTextDataFormat::ClassInfo()->RegisterDataFormat();
    TAnsiTextClipboardFormat::ClassInfo()->RegisterFormat();
    TUnicodeTextClipboardFormat::ClassInfo()->RegisterFormat();
    TRichTextClipboardFormat::ClassInfo()->RegisterFormat();
    TOEMTextClipboardFormat::ClassInfo()->RegisterFormat();
    TCSVClipboardFormat::ClassInfo()->RegisterFormat();
    TLocaleClipboardFormat::ClassInfo()->RegisterFormat();
}

void DragDropText_Finalize()
{
    // The rich text header is a constant; the core's shutdown discards the map.
}
