// Text formats: plain text in the ANSI, OEM and Unicode forms, rich text, comma-separated values and
// the text's locale, and the data format that collects dropped text in both its Unicode and its ANSI
// form and converts between them in the code page of the text's locale.
#pragma once

#include "DragDropFormats.h"

// A byte string that ends at its first zero.
class TCustomAnsiTextClipboardFormat : public TCustomAnsiStringClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TCustomAnsiTextClipboardFormat, TCustomAnsiStringClipboardFormat)
public:
    TCustomAnsiTextClipboardFormat() { FTrimZeroes = true; }
    int32_t GetSize() override;
    QByteArray Text() const { return FData; }
    void SetText(const QByteArray& Value) { FData = Value; }
};

class TAnsiTextClipboardFormat : public TCustomAnsiTextClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TAnsiTextClipboardFormat, TCustomAnsiTextClipboardFormat)
public:
    uint16_t GetClipboardFormat() override { return CF_TEXT; }
};

class TOEMTextClipboardFormat : public TCustomAnsiTextClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TOEMTextClipboardFormat, TCustomAnsiTextClipboardFormat)
public:
    uint16_t GetClipboardFormat() override { return CF_OEMTEXT; }
};

class TRichTextClipboardFormat : public TCustomAnsiTextClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TRichTextClipboardFormat, TCustomAnsiTextClipboardFormat)
public:
    uint16_t GetClipboardFormat() override;
};

// UTF-16 text.
class TCustomUnicodeTextClipboardFormat : public TCustomSimpleClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TCustomUnicodeTextClipboardFormat, TCustomSimpleClipboardFormat)
public:
    bool ReadData(const char* Value, int32_t Size) override;
    bool WriteData(char* Value, int32_t Size) override;
    int32_t GetSize() override;
    void Clear() override { FText.clear(); }
    bool HasData() override { return !FText.isEmpty(); }

protected:
    QString GetText() const { return FText; }
    void SetText(const QString& Value) { FText = Value; }
    QString FText;
};

class TUnicodeTextClipboardFormat : public TCustomUnicodeTextClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TUnicodeTextClipboardFormat, TCustomUnicodeTextClipboardFormat)
public:
    uint16_t GetClipboardFormat() override { return CF_UNICODETEXT; }
    QString Text() const { return GetText(); }
    void SetText(const QString& Value) { TCustomUnicodeTextClipboardFormat::SetText(Value); }
};

class TCSVClipboardFormat : public TCustomStringListClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TCSVClipboardFormat, TCustomStringListClipboardFormat)
public:
    uint16_t GetClipboardFormat() override;
    QStringList& Lines() { return FLines; }
};

class TLocaleClipboardFormat : public TCustomDWORDClipboardFormat {
    CLIPBOARD_FORMAT_CLASS(TLocaleClipboardFormat, TCustomDWORDClipboardFormat)
public:
    uint16_t GetClipboardFormat() override { return CF_LOCALE; }
    bool HasData() override { return FValue != 0; }
    uint32_t Locale() const { return FValue; }
    void SetLocale(uint32_t Value) { FValue = Value; }
};

// Dropped text, kept in the forms it arrived in; the other form is made on demand.
class TTextDataFormat : public TCustomDataFormat {
    DATA_FORMAT_CLASS(TTextDataFormat, TCustomDataFormat)
public:
    explicit TTextDataFormat(TDragDropComponent* AOwner) : TCustomDataFormat(AOwner) {}
    explicit TTextDataFormat(TDataFormatDirection Direction = dfdConsumer) : TCustomDataFormat(Direction) {}
    static void RegisterCompatibleFormats();

    bool Assign(TClipboardFormat* Source) override;
    bool AssignTo(TClipboardFormat* Dest) override;
    void Clear() override;
    bool HasData() override;
    bool NeedsData() override;

    QByteArray AnsiText();
    void SetAnsiText(const QByteArray& Value);
    QString UnicodeText();
    void SetUnicodeText(const QString& Value);
    QString Text() { return UnicodeText(); }
    void SetText(const QString& Value) { SetUnicodeText(Value); }
    // The locale given with the text, else the thread's.
    uint32_t GetLocale() const;
    uint32_t Locale() const { return FLocale; }
    void SetLocale(uint32_t Value);

private:
    uint32_t CodePage() const;
    QString FUnicodeText;
    QByteArray FAnsiText;
    bool FNeedAnsi = true;
    bool FNeedUnicode = true;
    uint32_t FLocale = 0;
};

// Rich text of plain text; text that is rich text already is only converted to the ANSI code page.
QByteArray PlainTextToRichText(const QString& Text);

void DragDropText_Initialize();
void DragDropText_Finalize();
