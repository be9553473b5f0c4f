#pragma once

#include "pipeline/FileMapping.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace tarvelo {

/// The bytes of a stored picture (a packed DIB block), wherever they are held: a vector handed
/// over by a caller, a buffer a file was read into, or part of a mapped file. Read only; moving
/// keeps the bytes where they are.
class DibBlock {
public:
    using value_type = std::uint8_t;
    using const_iterator = const std::uint8_t*;
    using iterator = const_iterator;

    DibBlock() = default;
    /// Takes over the vector's bytes without copying them.
    explicit DibBlock(std::vector<std::uint8_t> bytes);
    /// Takes over `size` bytes of a buffer.
    DibBlock(std::unique_ptr<std::uint8_t[]> buffer, std::size_t size);
    /// The bytes of a mapped file from `offset` on (`offset` within the file).
    DibBlock(std::unique_ptr<FileMapping> mapping, std::size_t offset);
    /// The block moved from is left empty.
    DibBlock(DibBlock&& other) noexcept;
    DibBlock& operator=(DibBlock&& other) noexcept;

    std::span<const std::uint8_t> bytes() const { return m_bytes; }
    operator std::span<const std::uint8_t>() const { return m_bytes; }
    const std::uint8_t* data() const { return m_bytes.data(); }
    std::size_t size() const { return m_bytes.size(); }
    bool empty() const { return m_bytes.empty(); }
    const_iterator begin() const { return m_bytes.data(); }
    const_iterator end() const { return m_bytes.data() + m_bytes.size(); }

    friend bool operator==(const DibBlock& block, const std::vector<std::uint8_t>& bytes);

private:
    std::vector<std::uint8_t> m_vector;
    std::unique_ptr<std::uint8_t[]> m_buffer;
    std::unique_ptr<FileMapping> m_mapping;
    std::span<const std::uint8_t> m_bytes;
};

} // namespace tarvelo
