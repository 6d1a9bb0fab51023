// The key source is a small resident program built without exceptions: a
// fault in the C++ runtime (no memory for a few slots, a bad index) ends it at
// once, and the program starts it again. These take the place of the
// library's throwing and reporting helpers and of its unwinder's language
// handler, which would bring in its exception texts, streams, name demangler
// and thread library: more than half the file, mapped into every session.
#include <windows.h>

#include <bits/functexcept.h>

#include <cstdlib>
#include <new>

void* operator new(std::size_t size)
{
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    std::abort();
}

void* operator new[](std::size_t size)
{
    return operator new(size);
}

void operator delete(void* memory) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory) noexcept
{
    std::free(memory);
}

void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}

void operator delete[](void* memory, std::size_t) noexcept
{
    std::free(memory);
}

// Nothing is thrown, so no frame has C++ cleanups to run: to the system's
// unwinder every frame is one without a handler.
extern "C" EXCEPTION_DISPOSITION __gxx_personality_seh0(PEXCEPTION_RECORD, void*, PCONTEXT, PDISPATCHER_CONTEXT)
{
    return ExceptionContinueSearch;
}

// The library's own catch blocks (in its string code) are never entered.
extern "C" void* __cxa_begin_catch(void*) noexcept
{
    std::abort();
}

extern "C" void __cxa_end_catch()
{
    std::abort();
}

extern "C" void __cxa_rethrow()
{
    std::abort();
}

namespace __gnu_cxx {
void __verbose_terminate_handler()
{
    std::abort();
}
}  // namespace __gnu_cxx

namespace std {
void __throw_bad_exception()
{
    std::abort();
}
void __throw_bad_alloc()
{
    std::abort();
}
void __throw_bad_array_new_length()
{
    std::abort();
}
void __throw_bad_cast()
{
    std::abort();
}
void __throw_bad_typeid()
{
    std::abort();
}
void __throw_logic_error(const char*)
{
    std::abort();
}
void __throw_domain_error(const char*)
{
    std::abort();
}
void __throw_invalid_argument(const char*)
{
    std::abort();
}
void __throw_length_error(const char*)
{
    std::abort();
}
void __throw_out_of_range(const char*)
{
    std::abort();
}
void __throw_out_of_range_fmt(const char*, ...)
{
    std::abort();
}
void __throw_runtime_error(const char*)
{
    std::abort();
}
void __throw_range_error(const char*)
{
    std::abort();
}
void __throw_overflow_error(const char*)
{
    std::abort();
}
void __throw_underflow_error(const char*)
{
    std::abort();
}
void __throw_system_error(int)
{
    std::abort();
}
void __throw_bad_function_call()
{
    std::abort();
}
}  // namespace std
