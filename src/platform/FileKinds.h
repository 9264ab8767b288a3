// What a path names when it is not a regular file: a device, a pipe or a socket is never read as a
// file's contents (reading /dev/zero never ends, reading a pipe waits for a writer).
#pragma once

#include <QString>

// Empty for a regular file (a link to one included); else the kind of entry, said for a message:
// "a character device", "a block device", "a pipe (FIFO)", "a socket", "a folder" or "missing".
QString NotRegularFile(const QString& Path);
