#include "raster/block_pool.h"

#include <mutex>
#include <new>
#include <utility>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>

namespace blockPool {

namespace {

constexpr uint32_t kPerSlab = uint32_t(kSlabBytes / kBlockBytes);

struct SSlab {
    uint8_t* base = nullptr;
    uint32_t used = 0;    // blocks handed out
    uint32_t carved = 0;  // blocks handed out since the slab was (last) empty
    void* freeList = nullptr;
    SSlab* prev = nullptr;  // in the list of slabs with room
    SSlab* next = nullptr;
    bool listed = false;
};

class CPool {
public:
    CPool() { m_spares.reserve(kSpareSlabs); }

    void* alloc()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        SSlab* s = m_open;
        if (!s) {
            if (!m_spares.empty()) {
                s = m_spares.back();
                m_spares.pop_back();
            } else {
                s = newSlab();
            }
            if (!s) return nullptr;
            link(s);
        }
        void* p = nullptr;
        if (s->freeList) {
            p = s->freeList;
            s->freeList = *static_cast<void**>(p);
        } else {
            p = s->base + size_t(s->carved++) * kBlockBytes;
        }
        if (++s->used == kPerSlab) unlink(s);
        return p;
    }

    bool release(void* p)
    {
        const auto base = reinterpret_cast<uintptr_t>(p) & ~(uintptr_t(kSlabBytes) - 1);
        std::lock_guard<std::mutex> lock(m_mutex);
        const auto it = m_slabs.find(base);
        if (it == m_slabs.end()) return false;
        SSlab* s = it->second;
        *static_cast<void**>(p) = s->freeList;
        s->freeList = p;
        --s->used;
        if (!s->listed) link(s);
        if (s->used == 0) {
            unlink(s);
            if (m_spares.size() < kSpareSlabs) {
                // Its blocks are carved afresh: the free list would
                // otherwise lead through pages the kernel may have taken.
                s->freeList = nullptr;
                s->carved = 0;
#ifdef MADV_FREE
                if (!m_spares.empty()) madvise(s->base, kSlabBytes, MADV_FREE);
#endif
                m_spares.push_back(s);
            } else {
                m_slabs.erase(it);
                munmap(s->base, kSlabBytes);
                delete s;
            }
        }
        return true;
    }

    int32_t count()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return int32_t(m_slabs.size());
    }

private:
    SSlab* newSlab()
    {
        // Twice the size mapped, then cut to a slab on a slab boundary, so
        // that its large pages line up.
        void* m = mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (m == MAP_FAILED) return nullptr;
        const auto raw = reinterpret_cast<uintptr_t>(m);
        const uintptr_t base = (raw + kSlabBytes - 1) & ~(uintptr_t(kSlabBytes) - 1);
        if (base > raw) munmap(m, base - raw);
        if (raw + 2 * kSlabBytes > base + kSlabBytes) munmap(reinterpret_cast<void*>(base + kSlabBytes), raw + 2 * kSlabBytes - base - kSlabBytes);
#ifdef MADV_HUGEPAGE
        madvise(reinterpret_cast<void*>(base), kSlabBytes, MADV_HUGEPAGE);
#endif
        auto* s = new (std::nothrow) SSlab;
        if (!s) {
            munmap(reinterpret_cast<void*>(base), kSlabBytes);
            return nullptr;
        }
        s->base = reinterpret_cast<uint8_t*>(base);
        m_slabs.emplace(base, s);
        return s;
    }

    void link(SSlab* s)
    {
        s->prev = nullptr;
        s->next = m_open;
        if (m_open) m_open->prev = s;
        m_open = s;
        s->listed = true;
    }

    void unlink(SSlab* s)
    {
        if (!s->listed) return;
        if (s->prev) s->prev->next = s->next;
        else m_open = s->next;
        if (s->next) s->next->prev = s->prev;
        s->prev = s->next = nullptr;
        s->listed = false;
    }

    std::mutex m_mutex;
    std::unordered_map<uintptr_t, SSlab*> m_slabs;
    SSlab* m_open = nullptr;   // slabs with room, most recent first
    // Empty slabs kept for the next blocks: closing a picture and opening
    // (or replaying) the next one, or old undo steps dropped while strokes
    // go on, would otherwise map, fault in and zero as much memory again,
    // which on a virtual machine costs more than the painting. Those beyond
    // the first are offered to the kernel (MADV_FREE): reused, they cost
    // nothing unless memory ran short and the kernel took them meanwhile.
    std::vector<SSlab*> m_spares;
};

// Never freed: blocks of static images may be released at exit after it.
CPool& pool()
{
    static auto* p = new CPool;
    return *p;
}

}  // namespace

void* pooledAlloc(size_t bytes) { return bytes == kBlockBytes ? pool().alloc() : nullptr; }

bool release(void* p) { return p && pool().release(p); }

int32_t slabCount() { return pool().count(); }

}  // namespace blockPool
