// The presenter's memory on a desktop: the C++ library's heap.
#include <new>

#include "front_end/presenter.h"

namespace front_end {

namespace {

class HeapMemory final : public Memory {
  public:
    void* allocate(size_t bytes) override { return ::operator new(bytes); }
    void release(void* block) override { ::operator delete(block); }
};

}  // namespace

Memory& heap_memory() {
    static HeapMemory heap;
    return heap;
}

}  // namespace front_end
