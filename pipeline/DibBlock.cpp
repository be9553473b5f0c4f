/*
 * Holds a picture's read-only bytes in one of three owners (vector, buffer or file mapping) and
 * keeps a span over them, so readers use `bytes()` or iterators without knowing the owner. Moving
 * hands over the owner and the span together, and the source is left with an empty span.
 */
#include "pipeline/DibBlock.h"

#include <algorithm>
#include <utility>

namespace tarvelo {

DibBlock::DibBlock(std::vector<std::uint8_t> bytes)
    : m_vector(std::move(bytes)), m_bytes(m_vector) {}

DibBlock::DibBlock(std::unique_ptr<std::uint8_t[]> buffer, std::size_t size)
    : m_buffer(std::move(buffer)), m_bytes(m_buffer.get(), size) {}

// `m_mapping` is declared before `m_bytes`, so it is already set when the span is taken; `offset`
// must not exceed the mapped length.
DibBlock::DibBlock(std::unique_ptr<FileMapping> mapping, std::size_t offset)
    : m_mapping(std::move(mapping)), m_bytes(m_mapping->bytes().subspan(offset)) {}

DibBlock::DibBlock(DibBlock&& other) noexcept
    : m_vector(std::move(other.m_vector)), m_buffer(std::move(other.m_buffer)),
      m_mapping(std::move(other.m_mapping)), m_bytes(std::exchange(other.m_bytes, {})) {}

DibBlock& DibBlock::operator=(DibBlock&& other) noexcept {
    if (this != &other) {
        m_vector = std::move(other.m_vector);
        m_buffer = std::move(other.m_buffer);
        m_mapping = std::move(other.m_mapping);
        m_bytes = std::exchange(other.m_bytes, {});
    }
    return *this;
}

// The four-iterator `std::equal` also compares lengths, so blocks of different sizes are unequal.
bool operator==(const DibBlock& block, const std::vector<std::uint8_t>& bytes) {
    return std::equal(block.begin(), block.end(), bytes.begin(), bytes.end());
}

} // namespace tarvelo
