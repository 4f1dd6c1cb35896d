// What an undo record may keep besides pixels: objects taken out of the
// document (a layer, a list of layers, a layer stack, a mask, a mask list) or
// referred to (the paper), and plain memory blocks (names, tables, saved
// alpha bytes).
//
// Rules of use:
// - A record keeps every object through this base, also in its value cells
//   (UDATA::fromObj), and frees it with delete when its command says it owns
//   it (document/undo_cmd_table.h). Classes kept by records derive from it.
// - Deleting a kept list of layers, layer stack or mask list frees what it
//   holds; that is why a saved stack sharing layers with the document lets
//   go of them first (takeOutLayersAbove).
// - Memory blocks come from undoBlock::alloc (std::malloc) and are released
//   with undoBlock::release (std::free); a name block is NUL-terminated UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class CUndoObject {
public:
    virtual ~CUndoObject() = default;

    // Bytes the object holds (a layer's image, the layers of a list or a
    // stack, a mask). Objects a record only refers to count nothing.
    virtual int64_t calcMemSize() const { return 0; }

    // A saved layer stack whose layers above idx are back in the document
    // takes them out of itself, unfreed, before the record frees it.
    virtual void takeOutLayersAbove(int32_t idx) { (void)idx; }

protected:
    CUndoObject() = default;
    CUndoObject(const CUndoObject&) = default;
    CUndoObject& operator=(const CUndoObject&) = default;
};

namespace undoBlock {

// nullptr for 0 bytes or when memory is short.
void* alloc(size_t bytes);
void release(void* p);
void* duplicate(const void* p, size_t bytes);

// A name kept by a record: a copy of text with its terminating NUL.
char* makeText(const std::string& text);
// The text of a name block; empty for nullptr.
std::string text(const void* block);

}  // namespace undoBlock
