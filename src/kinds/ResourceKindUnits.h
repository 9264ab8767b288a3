#pragma once

// The units of every item kind and of the kinds' RC item writers, started in the program's order. The
// program, the benchmarks and the tests that need all kinds start them through these, so that a new kind
// is added in one place. The model's own units (koResourcesKinds, the module readers and writers) are
// started by the caller around them.
void InitializeResourceKinds();
void FinalizeResourceKinds();
void InitializeResourceKindWriters();
void FinalizeResourceKindWriters();
