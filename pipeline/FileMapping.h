#pragma once

#include <cstdint>
#include <memory>
#include <span>

namespace tarvelo {

/// A whole file mapped read-only into memory: its bytes are read where the system keeps the file
/// anyway, without copying them into fresh memory first.
///
/// A mapped file can lose bytes while it is mapped (another program shortens or rewrites it).
/// Reading a lost page would end the process with a bus error; instead, from the first such read
/// on, the rest of the mapping reads as zeros, as a short read of the file would leave them. The
/// guard is a process-wide SIGBUS handler, installed with the first mapping; faults outside any
/// mapping go on to whatever handled them before.
class FileMapping {
public:
    /// Maps the first `length` bytes of the open file `descriptor` (which may be closed after).
    /// Nothing when the file cannot be mapped (a pipe, a file system without mappings, no
    /// address space, too many mappings held at once); the caller then reads the file instead.
    static std::unique_ptr<FileMapping> map(int descriptor, std::uint64_t length);

    ~FileMapping();
    FileMapping(const FileMapping&) = delete;
    FileMapping& operator=(const FileMapping&) = delete;

    std::span<const std::uint8_t> bytes() const { return m_bytes; }

private:
    FileMapping(void* address, std::size_t length, std::size_t guardSlot);

    void* m_address;
    std::size_t m_length;
    std::size_t m_guardSlot;
    std::span<const std::uint8_t> m_bytes;
};

} // namespace tarvelo
