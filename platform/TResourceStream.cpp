/*
 * Copies a whole resource into memory on construction, then hands the bytes out from a position
 * that Read moves forward.
 */
#include "platform/TResourceStream.h"

#include "platform/Exception.h"

#include <algorithm>
#include <cstring>
#include <string>

TResourceStream::TResourceStream(HINSTANCE module, int id, const char* type)
{
    HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(id), type);
    HGLOBAL loaded = found ? LoadResource(module, found) : nullptr;
    const void* data = loaded ? LockResource(loaded) : nullptr;
    if (!data)
        throw EResNotFound("Resource " + std::to_string(id) + " not found");
    const auto* first = static_cast<const uint8_t*>(data);
    bytes_.assign(first, first + SizeofResource(module, found));
}

void TResourceStream::SetPosition(size_t position)
{
    position_ = std::min(position, bytes_.size());
}

size_t TResourceStream::Read(void* buffer, size_t count)
{
    // position_ never passes the size, so the subtraction can't wrap: with 10 bytes and position
    // 8, asking for 5 copies 2, and the next Read returns 0.
    const size_t copied = std::min(count, bytes_.size() - position_);
    if (copied)
        std::memcpy(buffer, bytes_.data() + position_, copied);
    position_ += copied;
    return copied;
}
