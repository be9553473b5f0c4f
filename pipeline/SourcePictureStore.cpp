#include "pipeline/SourcePictureStore.h"

#include "engine/ByteOrder.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace tarvelo {

namespace {

constexpr std::size_t FileHeaderSize = 14;
constexpr std::size_t InfoHeaderSize = 40;
constexpr std::size_t PixelOffsetField = 10;
// Every size and offset inside a DIB is a 32-bit field, so a longer block cannot describe
// itself; refusing it also keeps a huge file from being read into memory.
constexpr std::uint64_t MaxBlockSize = 0xFFFFFFFFu;

bool validIndex(int index) {
    return index >= 0 && index < SourcePictureStore::SlotCount;
}

/// An open file, closed when it goes.
class OpenFile {
public:
    explicit OpenFile(const std::string& path)
        : m_descriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~OpenFile() {
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
    }
    OpenFile(OpenFile&& other) noexcept : m_descriptor(std::exchange(other.m_descriptor, -1)) {}
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int descriptor() const { return m_descriptor; }

    /// Folders, devices and pipes are not pictures, though opening them succeeds (a pipe opens
    /// without waiting for a writer, as the file is opened not to block).
    bool isPlainFile() const {
        struct stat status {};
        return m_descriptor >= 0 && ::fstat(m_descriptor, &status) == 0 && S_ISREG(status.st_mode);
    }

    /// The file's length as it stands now.
    std::optional<std::uint64_t> length() const {
        struct stat status {};
        if (::fstat(m_descriptor, &status) != 0 || status.st_size < 0) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(status.st_size);
    }

    /// Reads up to `bytes.size()` bytes from `offset` on; returns how many came. The end of the
    /// file or a failed read ends it early.
    std::size_t readAt(std::uint64_t offset, std::span<std::uint8_t> bytes) const {
        std::size_t got = 0;
        while (got < bytes.size()) {
            const ssize_t count = ::pread(m_descriptor, bytes.data() + got, bytes.size() - got,
                                          static_cast<off_t>(offset + got));
            if (count < 0 && errno == EINTR) {
                continue;
            }
            if (count <= 0) {
                break;
            }
            got += static_cast<std::size_t>(count);
        }
        return got;
    }

private:
    int m_descriptor;
};

/// The rows' place counted from the start of the DIB block; an offset that points into the
/// file header itself means nothing.
std::optional<std::uint32_t> rowsOffsetOf(std::span<const std::uint8_t> fileHeader) {
    const std::uint32_t offBits = readLe32(fileHeader, PixelOffsetField);
    if (offBits < FileHeaderSize) {
        return std::nullopt;
    }
    return offBits - static_cast<std::uint32_t>(FileHeaderSize);
}

/// Opens a plain file for reading; a file that cannot be opened is told to the user here.
std::optional<OpenFile> openPictureFile(const std::string& path, UserFeedback& feedback) {
    std::optional<OpenFile> file(std::in_place, path);
    if (!file->isPlainFile()) {
        feedback.showMessage(path + " を開けません。", "Error", MessageOwner::None);
        return std::nullopt;
    }
    return file;
}

/// The block read into a buffer of its own. Only the bytes read are written once; a short read
/// (the file shrank meanwhile) leaves zeros after them.
std::optional<DibBlock> readBlock(const OpenFile& file, std::size_t size) {
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[size]);
    if (!buffer) {
        return std::nullopt;
    }
    const std::size_t got = file.readAt(FileHeaderSize, std::span(buffer.get(), size));
    std::fill(buffer.get() + got, buffer.get() + size, std::uint8_t{0});
    return DibBlock(std::move(buffer), size);
}

/// The block as a view of the mapped file, or nothing when the file cannot be mapped.
std::optional<DibBlock> mapBlock(const OpenFile& file, std::uint64_t length) {
    std::unique_ptr<FileMapping> mapping = FileMapping::map(file.descriptor(), length);
    if (!mapping) {
        return std::nullopt;
    }
    return DibBlock(std::move(mapping), FileHeaderSize);
}

/// A BMP file's block as the store keeps it, with where its header says the rows start.
struct LoadedBmp {
    DibBlock block;
    std::optional<std::uint32_t> rowsOffset;
};

/// Nothing for a file too short for its headers, too long to describe itself, without the "BM"
/// magic, or without memory for it.
std::optional<LoadedBmp> readBmp(const OpenFile& file, FileHolding holding) {
    const std::optional<std::uint64_t> length = file.length();
    if (!length || *length < FileHeaderSize + InfoHeaderSize ||
        *length - FileHeaderSize > MaxBlockSize) {
        return std::nullopt;
    }
    std::array<std::uint8_t, FileHeaderSize> fileHeader{};
    if (file.readAt(0, fileHeader) != fileHeader.size() || fileHeader[0] != 'B' ||
        fileHeader[1] != 'M') {
        return std::nullopt;
    }
    std::optional<DibBlock> block;
    if (holding == FileHolding::Mapped) {
        block = mapBlock(file, *length);
    }
    if (!block) {
        block = readBlock(file, static_cast<std::size_t>(*length - FileHeaderSize));
    }
    if (!block) {
        return std::nullopt;
    }
    return LoadedBmp{std::move(*block), rowsOffsetOf(fileHeader)};
}

} // namespace

int SourcePictureStore::findFreeSourceSlot() const {
    for (int index = 0; index < SlotCount; ++index) {
        if (!isOccupied(index)) {
            return index;
        }
    }
    return -1;
}

int SourcePictureStore::loadBmpFile(const std::string& path, UserFeedback& feedback) {
    if (findFreeSourceSlot() < 0) {
        return -1;
    }
    const std::optional<OpenFile> file = openPictureFile(path, feedback);
    if (!file) {
        return -1;
    }
    std::optional<LoadedBmp> loaded = readBmp(*file, m_fileHolding);
    return loaded ? adopt(std::move(loaded->block), loaded->rowsOffset, path) : -1;
}

int SourcePictureStore::loadPictureFile(const std::string& path, UserFeedback& feedback) {
    if (!m_otherPictureReader) {
        return loadBmpFile(path, feedback);
    }
    if (findFreeSourceSlot() < 0) {
        return -1;
    }
    {
        const std::optional<OpenFile> file = openPictureFile(path, feedback);
        if (!file) {
            return -1;
        }
        std::array<std::uint8_t, 2> magic{};
        if (file->readAt(0, magic) == magic.size() && magic[0] == 'B' && magic[1] == 'M') {
            std::optional<LoadedBmp> loaded = readBmp(*file, m_fileHolding);
            return loaded ? adopt(std::move(loaded->block), loaded->rowsOffset, path) : -1;
        }
    }
    std::optional<std::vector<std::uint8_t>> converted = m_otherPictureReader(path);
    return converted ? adoptDibBlock(*converted, std::nullopt, path) : -1;
}

int SourcePictureStore::adoptDibBlock(std::vector<std::uint8_t>& block,
                                      std::optional<std::uint32_t> rowsOffset, std::string path) {
    if (findFreeSourceSlot() < 0) {
        return -1;
    }
    const int index = adopt(DibBlock(std::move(block)), rowsOffset, std::move(path));
    block.clear();
    return index;
}

int SourcePictureStore::adopt(DibBlock block, std::optional<std::uint32_t> rowsOffset,
                              std::string path) {
    const int index = findFreeSourceSlot();
    if (index < 0) {
        return -1;
    }
    SourcePictureSlot& taken = m_slots[static_cast<std::size_t>(index)];
    taken.dibBlock = std::move(block);
    taken.path = std::move(path);
    taken.rowsOffset = rowsOffset;
    taken.referenceCount = 1;
    return index;
}

void SourcePictureStore::addSourceReference(int index) {
    // Only a holder can hand out another reference, so the slot must be taken.
    assert(isOccupied(index));
    if (isOccupied(index)) {
        ++m_slots[static_cast<std::size_t>(index)].referenceCount;
    }
}

void SourcePictureStore::releaseSource(int index) {
    if (!isOccupied(index)) {
        return;
    }
    SourcePictureSlot& held = m_slots[static_cast<std::size_t>(index)];
    if (--held.referenceCount == 0) {
        held = SourcePictureSlot{}; // gives the block's memory back now, not at the next load
    }
}

const SourcePictureSlot& SourcePictureStore::slot(int index) const {
    assert(validIndex(index));
    return m_slots[static_cast<std::size_t>(index)];
}

bool SourcePictureStore::isOccupied(int index) const {
    return validIndex(index) && m_slots[static_cast<std::size_t>(index)].referenceCount > 0;
}

} // namespace tarvelo
