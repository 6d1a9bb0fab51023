// The bytes of one resource of the program's (or a DLL's) resources, copied
// out, read like a stream.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class TResourceStream {
public:
    // Throws EResNotFound("Resource <id> not found") when the module lacks it.
    TResourceStream(HINSTANCE module, int id, const char* type);

    const void* Memory() const { return bytes_.data(); }
    size_t Size() const { return bytes_.size(); }
    size_t Position() const { return position_; }
    // Clamped to the end.
    void SetPosition(size_t position);
    // Copies up to count bytes from Position on; returns how many it copied.
    size_t Read(void* buffer, size_t count);

private:
    std::vector<uint8_t> bytes_;
    size_t position_ = 0;
};
