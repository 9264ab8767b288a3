// The pass of a splice over the statements read: each one whose resources were edited, removed or renamed
// is written by tokens where it can be (its kind's token writer, a renamed name's or a file name's tokens),
// else whole in the program's form; a string table's entries likewise, one by one.
#pragma once

namespace rcsplice {

class TRCSplicePlan;

void SpliceStatements(TRCSplicePlan& Plan);

} // namespace rcsplice
