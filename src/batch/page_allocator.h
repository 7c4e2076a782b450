#ifndef ARMAFIT_BATCH_PAGE_ALLOCATOR_H
#define ARMAFIT_BATCH_PAGE_ALLOCATOR_H

#include <cstddef>
#include <new>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#endif

namespace armafit
{
    // An allocator whose large blocks are pages of their own, handed back to the system
    // when freed. The C library keeps freed blocks for later, in a pool per thread, and the
    // arrays of a table that many threads grew would then still hold memory once the table
    // is gone.
    template <class T>
    struct page_allocator
    {
        typedef T value_type;
        static constexpr size_t large = size_t(1) << 16;

        page_allocator() = default;
        template <class U>
        page_allocator(const page_allocator<U>&) {}

        T* allocate(size_t n)
        {
            if (n > static_cast<size_t>(-1) / sizeof(T))
                throw std::bad_alloc();
#if defined(__unix__) || defined(__APPLE__)
            if (n * sizeof(T) >= large)
            {
                void* p = mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
                if (p == MAP_FAILED)
                    throw std::bad_alloc();
                return static_cast<T*>(p);
            }
#endif
            return static_cast<T*>(::operator new(n * sizeof(T)));
        }

        void deallocate(T* p, size_t n)
        {
#if defined(__unix__) || defined(__APPLE__)
            if (n * sizeof(T) >= large)
            {
                munmap(p, n * sizeof(T));
                return;
            }
#endif
            ::operator delete(p);
        }

        template <class U>
        bool operator==(const page_allocator<U>&) const { return true; }
        template <class U>
        bool operator!=(const page_allocator<U>&) const { return false; }
    };
}

#endif
