#pragma once

#include "RcParser.h"
#include "RcPreprocessor.h"

#include <vector>

namespace rc {

// Where a symbol-mode compile found its statements and values, for a reader that keeps the script's
// text: the files' paths (absolute, clean; a built-in header starts with ":") and how their bytes were
// decoded, and every statement's place.
struct TCompiledScript {
    std::vector<TSourceFile> Files;
    std::vector<TStatementPlace> Statements;
};

} // namespace rc
