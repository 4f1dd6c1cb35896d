/*
 * Memory blocks for undo records, taken with std::malloc and given back with std::free; the
 * copying helpers answer nullptr when allocation fails.
 */
#include "document/undo_object.h"

#include <cstdlib>
#include <cstring>

namespace undoBlock {

void* alloc(size_t bytes) { return bytes ? std::malloc(bytes) : nullptr; }

void release(void* p) { std::free(p); }

void* duplicate(const void* p, size_t bytes)
{
    if (!p) return nullptr;
    void* d = alloc(bytes);
    if (d) std::memcpy(d, p, bytes);
    return d;
}

// Copies the terminating NUL too, so that text() can read the block back as a C string.
char* makeText(const std::string& text)
{
    char* d = static_cast<char*>(alloc(text.size() + 1));
    if (d) std::memcpy(d, text.c_str(), text.size() + 1);
    return d;
}

std::string text(const void* block) { return block ? std::string(static_cast<const char*>(block)) : std::string(); }

}  // namespace undoBlock
