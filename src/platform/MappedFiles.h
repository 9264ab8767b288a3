// Big files whose bytes the readers' items keep, held as a mapping of a private copy rather than read into
// memory: the copy is a temporary file of this process (unlinked at once), so no other program can change
// or take away what the items keep, and its pages are the system's to drop and read again, so an open of
// a big module costs its headers, not a copy of every byte in the process's memory.
//
// The bytes come as a QByteArray whose storage is the mapping. The mapping holds a reference of its own,
// so every write through any copy copies first (as with any shared array) and the mapping itself is never
// written: its pages can always be let go. A mapping nobody else refers to is unmapped by
// ReleaseUnusedMappings (each new mapping and each module's end run it).
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>

// Files of at least this many bytes are mapped; smaller ones are cheaper to read.
constexpr int64_t MappedFileMinSize = int64_t(16) << 20;

// The first Size bytes of the open file Handle as a mapped private copy; nullopt when Size is below
// MinSize, or the copy or the mapping cannot be made (the file ends before Size bytes, the disk
// is full): the caller reads the file as usual, and meets what is wrong with it there.
std::optional<QByteArray> MapFileCopy(int Handle, int64_t Size, int64_t MinSize = MappedFileMinSize);

// True when Bytes (or a part of them) lie in such a mapping.
bool IsMappedBytes(const QByteArray& Bytes);
// Lets the system take back the memory of the mapped pages [Data, Data + Count) touches: read again from the
// copy when next needed. Nothing for memory that is not mapped so. For readers that walk a big mapped
// range once, so that what they read does not stay in the process's memory.
void ReleaseMappedPages(const void* Data, int64_t Count);
// A copy of Bytes in memory of its own (writable, not shared), made a band at a time so that the mapped
// pages read do not stay beside it; plain bytes are copied as QByteArray copies them.
QByteArray DetachedBytes(const QByteArray& Bytes);

// Unmaps the mappings no array refers to any more.
void ReleaseUnusedMappings();
// The bytes all current mappings hold.
int64_t MappedBytesTotal();
