// Dialogs in RC scripts: one DIALOGEX statement with a line per control; a standard template nobody
// changed keeps its DIALOG statement, so that it compiles to the bytes it was read with. A control of a
// predefined class is written with the classic statement (LTEXT, PUSHBUTTON, EDITTEXT...) that compiles
// to its class ordinal and exact style with every compiler; a CONTROL line is left for the rest.
#pragma once

#include "kinds/koResourceModuleRC.h"

#include <QStringList>

#include <functional>

class TDialogResourceItem;
class TDialogResourceItemControl;

class TRCItemDialogWriter : public TCustomRCItemWriter {
    RC_ITEM_WRITER_CLASS(TRCItemDialogWriter, TCustomRCItemWriter)

public:
    using TCustomRCItemWriter::TCustomRCItemWriter;
    static bool Handles(TCustomResourceItem* Item);
    void SaveToStream(TRCEncoder& Encoder, TCustomResourceItem* Item, bool SaveExternals) override;
    QString GetItemType(TCustomResourceItem* Item) override;
    // The statement in three parts, as SaveToStream writes them, so that a view can write the controls of
    // a big dialog a few at a time: the header and the dialog's statements up to BEGIN, the lines of the
    // controls from First to before Last, then END.
    void WriteHead(TRCEncoder& Encoder, TDialogResourceItem* Dialog);
    void WriteControls(TRCEncoder& Encoder, TDialogResourceItem* Dialog, int First, int Last);
    void WriteTail(TRCEncoder& Encoder);
    // The lines written for one control, without the dialog block's indentation (a data block's lines
    // indented by two spaces); Literal spells its string literals (the quotes included).
    QStringList ControlLines(TDialogResourceItemControl* Control, const std::function<QString(const QString& Text)>& Literal);
    // Lines written among a script's own, as people and IDEs write them: a classic statement's style
    // leaves out what the statement gives by itself (WS_CHILD, WS_VISIBLE, its type, and for a control
    // not read from a statement the bits every compiler adds to it).
    void SetStatementBitsLeftOut(bool Value) { FStatementBitsLeftOut = Value; }
    // The class string a CONTROL line names a control with where no statement was read for it (empty:
    // the classic statement where the control has one): the form the script writes its like in.
    void SetClassNameLike(std::function<QString(TDialogResourceItemControl* Control)> Value) { FClassNameLike = std::move(Value); }

private:
    void WriteDialogStatements(TRCEncoder& Encoder, TDialogResourceItem* Dialog, bool Standard);
    // A line of a DIALOG statement is one without a help ID, which standard templates never have.
    void WriteControl(TRCEncoder& Encoder, TDialogResourceItemControl* Control);
    QString DialogStyleText(TDialogResourceItem* Dialog) const;
    // Omit: bits of the style left to the statement; those it cannot leave out stay in Omit's place.
    QString ControlStyleText(TDialogResourceItemControl* Control, uint32_t* Omit = nullptr) const;
    // ", " and the extended style, then ", " and the help ID when there is one; empty when both are 0.
    QString ExtendedFields(TDialogResourceItemControl* Control) const;
    bool FStatementBitsLeftOut = false;
    std::function<QString(TDialogResourceItemControl* Control)> FClassNameLike;
};

// Whether the item is written as a standard template (a DIALOG statement): no value of it needs the
// extended one, and it was not read or made extended.
bool WritesStandardDialog(TDialogResourceItem* Dialog);

void koResourceModuleRCDialogWriter_Initialize();
void koResourceModuleRCDialogWriter_Finalize();
