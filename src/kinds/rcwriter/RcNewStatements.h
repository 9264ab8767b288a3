// Where a save of a kept script puts the statements it did not hold: in the block of their language
// (inside its conditional guards), after the statements of their type or in a section of their own in the
// form the script uses, before the script's trailer; a language the script has no block for gets one of
// its own after the last block, written as the script writes its blocks, its lines indented as the script
// indents its statements.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <vector>

class TRCNewStatements {
public:
    struct TStatement {
        int FirstLine = 0; // 1-based lines of the script
        int LastLine = 0;
        uint16_t Language = 0;
        QString Type; // the resource type (normalized); empty when unknown
    };
    struct TInsert {
        int Before = 0; // the text goes before this line (the line count plus one: at the end)
        QString Text;   // CR LF line ends
    };
    // Lines: the script's lines. Statements: the script's own, in its order. LanguageText: a LANGUAGE
    // statement's values. RestoreLanguage: statements of other files follow the script's last one, so a
    // new block gives back the language it found in force.
    TRCNewStatements(QStringList Lines, std::vector<TStatement> Statements, uint16_t DefaultLanguage,
                     std::function<QString(uint16_t)> LanguageText, bool RestoreLanguage);
    // A new statement (its text with CR LF line ends, indented as the writers indent: two blanks a level) of
    // a resource of that language and type. Title: the name of its type's section; empty for none (a
    // statement that brings its own conditional). ScriptForm: the text is the script's own lines (a copy
    // of a statement of it), laid out as they are.
    void Add(uint16_t Language, const QString& Type, const QString& Title, const QString& Text, bool ScriptForm = false);
    std::vector<TInsert> Inserts() const;

    // The title of a section of statements of a type ("Dialog", "String Table").
    static QString SectionTitle(bool Ordinal, uint16_t Type, const QString& Name);
    // A language's three letters as guards name it (AFX_TARG_DEU); empty when not known.
    static QString GuardCode(uint16_t Language);

private:
    struct TConditional {
        int Open = 0; // 1-based
        int End = 0;  // its #endif; 0 when the file ends first
        int Parent = -1;
        bool Guard = false; // a language block's guard
    };
    struct TEntry {
        QString Type;
        QString Text;
    };
    struct TPending {
        int Before = 0;
        uint16_t Language = 0;
        bool Block = false;
        std::vector<TEntry> Entries;
    };
    // The line after the statement, out of the conditionals around it (not the guards of its block
    // unless LeaveBlock).
    int After(const TStatement& Statement, bool LeaveBlock) const;
    // The statement lies in a conditional that is not its language block's guard.
    bool InsideOwnConditional(const TStatement& Statement) const;
    QString Section(const QString& Title) const;
    // One level of indentation as the script's statements indent their blocks (the blanks of a block's first
    // line beyond its BEGIN, the most common), four blanks where none tells.
    QString IndentStep() const;
    // Text indented by the script's step for each level the writers' two blanks give.
    QString Indented(const QString& Text) const;
    // Text laid out as Anchor, the statement of its type beside it: a line that begins with a word a
    // line of Anchor begins with (its header's type after the name, a BUTTON or a control's keyword)
    // has what follows that word in the anchor's column, or one blank after it where the anchor has one.
    QString AlignedLike(const QString& Text, const TStatement& Anchor) const;
    QString OpenBlock(uint16_t Language) const;
    QString CloseBlock(uint16_t Language) const;

    QStringList FLines;
    std::vector<TStatement> FStatements;
    uint16_t FDefaultLanguage;
    std::function<QString(uint16_t)> FLanguageText;
    bool FRestoreLanguage;
    std::vector<TConditional> FConditionals;
    std::vector<int> FInside; // per line: the innermost conditional open there, -1 for none
    QString FSeparator;       // the line of slashes the script's section comments use; empty: none
    QString FGuardHead, FGuardTail; // a guard's line around its three letters; empty: the script has none
    QString FEndHead, FEndTail;     // its #endif line around the language's name
    QString FStep;                  // one level of the script's indentation
    std::vector<TPending> FPending;
};
