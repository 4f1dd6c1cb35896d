// Block buffers of 4096 bytes carved from 2 MB slabs. Writing a layer's
// blocks for the first time costs a page fault per block when each comes
// from the C heap; a slab asks for large pages, so one fault brings 512
// blocks in. Slabs whose blocks are all free again are kept for the next
// blocks, up to kSpareSlabs of them (the rest go back to the system).
//
// Rules of use:
// - Thread-safe: the file reader allocates on worker threads.
// - release takes only what pooledAlloc gave and answers false for
//   anything else (so that a caller can hand the rest to std::free).
// - The buffers hold whatever their last user left: every user writes a
//   block before it reads it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace blockPool {

constexpr size_t kBlockBytes = 4096;
constexpr size_t kSlabBytes = size_t(2) << 20;
// Empty slabs kept: 128 MB, about what the blocks of a painted 4000 x 3000
// picture with its undo take.
constexpr size_t kSpareSlabs = 64;

// A buffer of kBlockBytes; nullptr when no slab can be had. Another size
// is not pooled (nullptr).
void* pooledAlloc(size_t bytes);
// True when p came from pooledAlloc (and is now free again).
bool release(void* p);
// Slabs held now, the spare one included.
int32_t slabCount();

}  // namespace blockPool
