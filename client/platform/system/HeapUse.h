#pragma once
// How the client's heap gives memory back. The home page's web view hands the main thread a
// new frame of several MB many times a second; kept in the heap, each freed frame leaves a
// hole that the next small block (a result line, a string) pins, so the heap grows by a
// frame at a time while little of it is in use.

namespace qv {

// Blocks of 128 KB and more are mapped on their own and unmapped when freed. Call once at
// start, before the first window.
void UseOwnMappingsForLargeBlocks();

// Gives the heaps' free memory back to the system; after a large job.
void ReturnFreeHeap();

}  // namespace qv
