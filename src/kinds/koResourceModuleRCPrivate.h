// What the parts of the resource script unit share (koResourceModuleRC*.cpp, and the script writer's units that
// key resources as they do): message texts, names and small helpers of the writer, the reader and the read-back
// check. Private to those files.
#pragma once

#include "koResourceModuleRC.h"

#include "model/koResourcesItem.h"
#include "rccompiler/RcCompiledScript.h"
#include "rccompiler/RcCompiler.h"
#include "platform/CodePages.h"
#include "platform/Exceptions.h"
#include "platform/Format.h"
#include "platform/Streams.h"
#include "platform/TempFiles.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

namespace rcmodule {

const char* const SNoDependencies = "//{{NO_DEPENDENCIES}}";
// The language of resources stated before any LANGUAGE statement: the one the resource compilers give
// them (English, United States), so that a script without the statement keeps its languages through a
// save, in the program's RES files as in what the compilers make of the saved script.
const uint16_t DefaultScriptLanguage = 0x0409;
const char* const STextIncludeType = "TEXTINCLUDE";
const char* const SResourceScript = "Resource script";
// Header files give definitions only; a file that gives statements (.rc2, .rc, .dlg, .rcv, .ver) is no
// header to write symbols into.
inline bool IsHeaderName(const QString& Name)
{
    const QString suffix = QFileInfo(Name).suffix().toLower();
    return suffix == QLatin1String("h") || suffix == QLatin1String("hh") || suffix == QLatin1String("hpp") ||
           suffix == QLatin1String("hxx") || suffix == QLatin1String("c");
}

// What the item writes as data: its file form when its kind saves files.
inline QByteArray ItemData(TCustomResourceItem* Item)
{
    Item->Decode();
    TMemoryStream stream;
    if (Item->ClassType()->Capabilities().Contains(rcSave))
        Item->SaveToFileStream(stream);
    else
        Item->SaveToStream(stream);
    return stream.ToByteArray();
}

inline QByteArray UpToFirstZero(const QByteArray& Data)
{
    const qsizetype zero = Data.indexOf('\0');
    return zero < 0 ? Data : Data.left(zero);
}

inline QString PadTo(const QString& Text, int Width)
{
    return Text + QString(std::max<qsizetype>(1, Width - Text.size()), QLatin1Char(' '));
}

inline QString FileNameKey(const QString& FileName)
{
    QString key = FileName.toLower();
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return key;
}

// A resource's type or name as a RES record names it: "#" and the number of an ordinal, else the name in
// capitals; a resource's type, name and language as one key.
inline QString RecordIdentText(const TResourceIdent& Ident)
{
    return IsOrdinalResourceIdent(Ident) ? QLatin1Char('#') + QString::number(ResourceIdentOrdinal(Ident)) : QString(Ident).toUpper();
}
// A type or name the compile read as the model holds it.
inline TResourceIdent ResourceIdentOf(const rc::TNameOrdinal& Value)
{
    return Value.IsOrdinal ? TResourceIdent::FromOrdinal(Value.Ordinal) : TResourceIdent(Value.Name);
}
// Base + Extension, else the first of Base_2, Base_3, ... + Extension that Taken leaves free.
inline QString FreeFileName(const QString& Base, const QString& Extension, const std::function<bool(const QString& Name)>& Taken)
{
    QString name = Base + Extension;
    for (int n = 2; Taken(name); ++n) name = Base + QLatin1Char('_') + QString::number(n) + Extension;
    return name;
}
inline QString RecordKey(const QString& Type, const QString& Name, uint16_t Language)
{
    return Type + QChar(0) + Name + QChar(0) + QString::number(Language);
}
inline QString ResourceKey(const TCustomResourceItem* Item)
{
    return RecordKey(RecordIdentText(Item->ResourceType()), RecordIdentText(Item->Name()), uint16_t(Item->Language()));
}

// The file a backup of FileName goes to: the whole name and ".backup", as module saves keep theirs.
inline QString BackupFileName(const QString& FileName) { return FileName + QStringLiteral(".backup"); }

inline TResourceIdent TextIncludeType() { return TResourceIdent(QString::fromLatin1(STextIncludeType)); }

const char* const SNoCompiledFile = "Unable to locate compiled resource file: %s";
const char* const SNoTempFile = "Unable to create a temporary file in \"%s\"";
// Each compile writes into a folder of its own in the temporary folder, made with a name no other
// compile can guess and open to the user alone: no other compile, of this program or another running
// beside it, can take, read or remove the output, and whatever the compiler leaves there goes with it.
inline std::unique_ptr<QTemporaryDir> CreateCompileFolder()
{
    const QString folder = TempFolder();
    auto made = std::make_unique<QTemporaryDir>(folder + QStringLiteral("Atelier-RC-XXXXXX"));
    if (!made->isValid()) throw EFCreateError(Format(QString::fromLatin1(SNoTempFile), {folder}));
    return made;
}

// A compile whose output the program reads itself: its first error (a line the compiler marks as one, or
// one that says "error RC"), the script's places and the RES file's bytes.
class TRCOutputHost final : public rc::ICompilerHost {
public:
    void Line(const QString& Text, bool IsError) override
    {
        if ((IsError || Text.contains(QLatin1String("error RC"))) && FFirstError.isEmpty()) FFirstError = Text.simplified();
    }
    void Progress(int) override {}
    void Compiled(rc::TCompiledScript& Script) override { FScript = std::make_unique<rc::TCompiledScript>(std::move(Script)); }
    bool KeepsResData() const override { return true; }
    void TakeResData(QByteArray Data) override { FResData = std::move(Data); }
    QString FFirstError;
    std::unique_ptr<rc::TCompiledScript> FScript;
    QByteArray FResData;
};

inline QString AnsiText(const QByteArray& Bytes) { return CodePageToUnicode(Bytes, RCAnsiCodePage()); }

// The compiler takes its last argument for the script unless it starts with "-" (an option's mark).
inline QString ScriptArgument(const QString& FileName)
{
    return FileName.startsWith(QLatin1Char('-')) ? QStringLiteral("./") + FileName : FileName;
}

} // namespace rcmodule
