// The pass of a splice for what no statement held: new strings go into their language's last table (else
// a table of their own), new resources into their language's block in the script (RcNewStatements).
#pragma once

namespace rcsplice {

class TRCSplicePlan;

void SpliceNewResources(TRCSplicePlan& Plan);

} // namespace rcsplice
