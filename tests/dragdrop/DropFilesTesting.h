// Helpers of the tests of files, links, pictures and the combo target: every unit of the library
// registered in start-up order, and byte builders for fixtures written from the published layouts.
#pragma once

#include "DragDropTesting.h"
#include "dragdrop/DragDropFile.h"
#include "dragdrop/DragDropGraphics.h"
#include "dragdrop/DragDropInternet.h"
#include "dragdrop/DragDropPIDL.h"

inline void ResetAllDragDrop()
{
    ResetDragDrop();
    DragDropPIDL_Initialize();
    DragDropFile_Initialize();
    DragDropInternet_Initialize();
    DragDropGraphics_Initialize();
}

inline QByteArray Le16(uint16_t v)
{
    return QByteArray(1, char(v & 0xFF)) + QByteArray(1, char(v >> 8));
}

inline QByteArray Ansi(const char* text)
{
    return QByteArray(text) + QByteArray(1, '\0');
}

// A DROPFILES block: list offset 20, point 0,0, not in the non-client area, the wide flag.
inline QByteArray DropFilesBlock(const QByteArray& Names, bool Wide)
{
    return Le32(20) + Le32(0) + Le32(0) + Le32(0) + Le32(Wide ? 1 : 0) + Names;
}

// A file group descriptor of names, ANSI (332-byte entries) or wide (592-byte entries).
inline QByteArray GroupDescriptor(const QStringList& Names, bool Wide, int64_t Count = -1)
{
    QByteArray block = Le32(Count < 0 ? uint32_t(Names.size()) : uint32_t(Count));
    for (const QString& name : Names) {
        QByteArray entry(Wide ? 592 : 332, '\0');
        const QByteArray field = Wide ? Utf16Bytes(name, false) : name.toLatin1();
        entry.replace(72, field.size(), field);
        block += entry;
    }
    return block;
}
