// Notices block buffers that could not be had while a mask is being built.
// The tiled images drop a piece whose block cannot be committed (and warn the
// user once), which would leave holes in a new mask; the mask list builds its
// masks under this watch and gives the new mask up instead.
//
// The watch wraps the block allocator for its lifetime (user-interface thread
// only); watches may nest, the outermost one installs the wrapper.
#pragma once

#include <cstddef>

#include "raster/block_image.h"

class CCommitFailureWatch {
public:
    CCommitFailureWatch()
    {
        if (s_depth++ == 0) {
            s_failed = false;
            s_prev = blockImage::setBlockAllocProc(watch);
        }
        m_failedBefore = s_failed;
        s_failed = false;
    }
    ~CCommitFailureWatch()
    {
        const bool failed = s_failed;
        s_failed = m_failedBefore || failed;
        if (--s_depth == 0) blockImage::setBlockAllocProc(s_prev);
    }
    CCommitFailureWatch(const CCommitFailureWatch&) = delete;
    CCommitFailureWatch& operator=(const CCommitFailureWatch&) = delete;

    // A block buffer could not be had since this watch started.
    bool failed() const { return s_failed; }

private:
    static void* watch(size_t bytes)
    {
        void* p = s_prev(bytes);
        if (!p) s_failed = true;
        return p;
    }

    bool m_failedBefore = false;
    static inline int s_depth = 0;
    static inline bool s_failed = false;
    static inline blockImage::TBlockAllocProc s_prev = nullptr;
};
