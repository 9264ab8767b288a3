// Failure messages show strings in quotes. One definition for every test file that wants it: files
// compiled as one unit (tests/CMakeLists.txt) would clash over a copy in each.
#pragma once

#include <QString>

#include <ostream>

inline void PrintTo(const QString& value, std::ostream* os) { *os << '"' << value.toStdString() << '"'; }
