#pragma once

#include "engine/Picture.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvelo {

// Packed 24-bit DIB blocks (a BMP file without its 14-byte file header), the form in which
// pictures that are not BMP files, or pictures cut or framed first, enter the source store.

inline constexpr std::size_t DibInfoHeaderSize = 40;

/// Bytes of one row of 24-bit dots, padded to a multiple of 4.
constexpr std::size_t dib24Stride(std::int32_t width) {
    return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}

/// The 40-byte info header of an uncompressed bottom-up 24-bit DIB of that size.
std::array<std::uint8_t, DibInfoHeaderSize> dib24Header(std::int32_t width, std::int32_t height);

/// The picture as a packed 24-bit bottom-up DIB block. Throws std::bad_alloc when the block
/// cannot be allocated.
std::vector<std::uint8_t> encodeDib24(const Picture& picture);

} // namespace tarvelo
