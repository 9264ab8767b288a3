// A file of the project edited by tokens while another program changed it on the disk (and the person
// chose to overwrite): the file as it is now keeps the other program's lines, and the #define lines of
// the names the program read there take the program's text, so that the save reads back as the module.
#pragma once

#include <QByteArray>

#include <optional>

// Edited is Read with some of its lines changed (as many lines as Read). Now, the file on the disk, with
// each #define line of Read (the n-th of its name) given Edited's text of it, and each other line that
// Edited changed given where Now still holds it as read (the n-th of its equals); nullopt where one of
// them is not there so (the other program added or took away a #define of such a name, or changed that
// other line too).
std::optional<QByteArray> RebaseLineEdits(const QByteArray& Read, const QByteArray& Edited, const QByteArray& Now);
