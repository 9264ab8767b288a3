/*
 * Rewrites in place the one narrow string literal that holds a data resource's bytes in its script
 * statement, leaving every other token as written. WriteRawDataTokens first checks that the
 * statement made only this item from one block of data read, and that both the old and new data
 * are ASCII. It then walks the tokens after the type, past any memory flags, to BEGIN or {, the
 * literal, and END or }. It checks that the literal is exactly what the speller writes for the
 * data read, and only then replaces that token; any other shape returns false.
 */
#include "RcRawDataTokenWriter.h"
#include "RcScriptSource.h"
#include "RcTokenEdits.h"
#include "RcTokenWriterSupport.h"

#include "model/koResourcesItem.h"
#include "platform/Streams.h"

bool RawDataType(TCustomResourceItem* Item) { return !Item->ResourceTypeIsInteger() || Item->ResourceTypeInteger() == RT_RCDATA; }

bool WriteRawDataTokens(TCustomResourceItem* Item, TRCStatementText& Text)
{
    const TRCSourceStatement& statement = Text.Statement();
    // The statement must have made exactly this item from exactly one block of data, or the
    // literal cannot be taken as this item's alone.
    if (statement.Made.size() != 1 || statement.ReadData.size() != 1 || statement.Made.front() != Item) return false;
    const rc::TValuePlace* type = Text.Find(QStringLiteral("type"));
    if (!type || type->Tokens.empty()) return false;
    const rc::TTokenPlace& after = type->Tokens.back();
    // The token search below starts at the end of the type token in its file, so the type token
    // needs a real offset there and must not be composed.
    if (after.Offset < 0 || after.Composed) return false;
    TMemoryStream stream;
    Item->SaveToStream(stream);
    const QByteArray now = stream.ToByteArray(), read = statement.ReadData.front();
    for (const QByteArray* data : {&now, &read})
        for (const char c : *data)
            if (uint8_t(c) >= 0x80) return false;
    // Memory flags, then the block: one literal between BEGIN and END, read in the characters that follow
    // (as many as the file holds, up to a few thousand).
    int before = after.Offset + after.Length;
    int held = 0; // the characters after it, up to 4095: the largest length the file holds
    // The steps 2048 down to 1 add up to at most 4095, and held keeps each step whose longer range
    // still reads as non-empty text. Where ranges up to 300 characters read and longer ones do
    // not, the steps 256, 32, 8 and 4 are kept, so held is 300.
    for (int step = 2048; step > 0; step /= 2) {
        rc::TTokenPlace ahead;
        ahead.File = after.File;
        ahead.Offset = before;
        ahead.Length = held + step;
        if (const std::optional<QString> text = Text.Text(ahead); text && !text->isEmpty()) held += step;
    }
    before += held;
    std::optional<rc::TTokenPlace> token = rctokens::NextToken(Text, after.File, after.Offset + after.Length, before);
    static const QStringList memoryFlags{QStringLiteral("PRELOAD"),  QStringLiteral("LOADONCALL"), QStringLiteral("FIXED"),
                                         QStringLiteral("MOVEABLE"), QStringLiteral("DISCARDABLE"), QStringLiteral("PURE"),
                                         QStringLiteral("IMPURE"),   QStringLiteral("SHARED"),      QStringLiteral("NONSHARED")};
    // Memory flags between the type and the block are matched in any case and passed over.
    while (token && memoryFlags.contains(token->Text, Qt::CaseInsensitive))
        token = rctokens::NextToken(Text, token->File, token->Offset + token->Length, before);
    if (!token || (token->Text != QLatin1String("{") && token->Text.compare(QLatin1String("BEGIN"), Qt::CaseInsensitive) != 0)) return false;
    const std::optional<rc::TTokenPlace> literal = rctokens::NextToken(Text, token->File, token->Offset + token->Length, before);
    if (!literal || !literal->Text.startsWith(QLatin1Char('"'))) return false;
    const std::optional<rc::TTokenPlace> end = rctokens::NextToken(Text, literal->File, literal->Offset + literal->Length, before);
    if (!end || (end->Text != QLatin1String("}") && end->Text.compare(QLatin1String("END"), Qt::CaseInsensitive) != 0)) return false;
    // The literal says the data read, spelled as the program spells it: the same speller writes the new one.
    if (Text.Text(*literal) != Text.Literal(QString::fromLatin1(read), literal->File, literal->Offset, false)) return false;
    // Unchanged data leaves the file as it is and still counts as written.
    if (now == read) return true;
    return Text.ReplaceToken(*literal, Text.Literal(QString::fromLatin1(now), literal->File, literal->Offset, false));
}
