// The pass of a splice for the script's directives: its own #defines changed, added or gone, headers
// newly included (outside the designer's read-only and hidden blocks) or no longer, the additional
// directives of its trailer, and the includes of headers the save renames.
#pragma once

namespace rcsplice {

class TRCSplicePlan;

void SpliceDirectives(TRCSplicePlan& Plan);

} // namespace rcsplice
