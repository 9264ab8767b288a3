// A header file the module writes back, kept as its user wrote it: only the lines of the definitions
// and includes the module owns change, and every other line (include guards, comments, declarations
// for C compilers, conditional blocks) stays byte for byte.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

struct TRcHeaderDefinition {
    QString Name;
    QString Literal;      // the value as the module holds it
    QByteArray Value;     // the value as the file is to hold it
    bool Hidden = false;  // a name the symbol lists leave out ("_APS_NEXT_RESOURCE_VALUE")
    QString FormerName;   // the name the file defines it by when it was renamed since; empty otherwise
    // False where its line is to keep the file's text though the value differs (the save's token edits
    // wrote it, and the module's value is still the one read).
    bool Changed = true;
    // The 1-based line of the #define the compiler took (of #ifdef branches of one name); 0: the first.
    int Line = 0;
};

struct TRcHeaderUpdate {
    // What the file held for a compiler when it was last read or written. A line of another name is
    // not the module's: a declaration for C, a definition a compiler skipped, a guard.
    QSet<QString> KnownNames;
    QStringList KnownIncludes;
    // What the file is to hold, in the module's order.
    std::vector<TRcHeaderDefinition> Definitions;
    QStringList Includes;
    bool NoDependencies = false;
    // Whole lines, without their line end.
    std::function<QByteArray(const TRcHeaderDefinition&)> DefinitionLine;
    std::function<QByteArray(const QString&)> IncludeLine;
    QByteArray NoDependenciesLine, ReadOnlyDefine, ReadOnlyUndef;
};

// The text with the definitions and includes of Update: a changed value replaces the value on its line
// (spacing and comment kept), a renamed definition gets its new name on its line, a removed name or
// include loses its line, new ones are added beside the module's other lines (inside an include guard,
// before the counters of a designer).
QByteArray UpdateRcHeaderText(const QByteArray& Text, const TRcHeaderUpdate& Update);

// A definition's line (without its end) with another value: what stands before the value and a comment
// ending the line stay as they were.
QByteArray RcDefinitionLineWithValue(const QByteArray& Line, const QString& Name, const QByteArray& Value);

// The name and value (comments left out) of an object-like macro's #define on Line; nullopt for another line.
std::optional<std::pair<QString, QString>> RcObjectDefinition(const QString& Line);

// The #define lines of a header's text, read once: a save asks it for many names.
class TRcHeaderDefinitions
{
public:
    explicit TRcHeaderDefinitions(const QByteArray& Text);
    // The value of the #define of Name on the logical line holding 1-based Line (comments left out), else
    // of its only #define; nullopt where the text defines no such name, or defines it in several branches
    // none of which holds Line.
    std::optional<QString> Value(const QString& Name, int Line) const;

private:
    struct TDefinition {
        int First = 0, Last = 0; // 1-based lines
        QString Value;
    };
    QHash<QString, std::vector<TDefinition>> FDefinitions;
};
