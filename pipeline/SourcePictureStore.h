#pragma once

#include "engine/UserFeedback.h"
#include "pipeline/DibBlock.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo {

/// One picture as it was loaded: the packed DIB block (a BMP file without its 14-byte file
/// header, or a clipboard DIB) with its length, the path it came from (empty for clipboard
/// pictures) and how many holders it has. 0 holders means the slot is free.
struct SourcePictureSlot {
    DibBlock dibBlock;
    std::string path;
    std::int32_t referenceCount = 0;
    /// For a BMP file: where its file header says the pixel rows start, counted from the start
    /// of `dibBlock` (the header's offset less 14). Nothing for clipboard pictures.
    std::optional<std::uint32_t> rowsOffset;
};

/// How the store holds the bytes of a BMP file it loads.
enum class FileHolding {
    /// Read into memory: the picture stays as it was loaded, whatever later becomes of the file.
    Copied,
    /// Mapped: no copy is made, which suits a host that converts each picture right after
    /// loading it. Should the file lose bytes meanwhile, they read as zeros, as after a short
    /// read.
    Mapped,
};

/// The loaded source pictures: 50 reference-counted slots. A conversion's caller holds one
/// reference while it converts; every stored preview made from the picture holds one.
class SourcePictureStore {
public:
    static constexpr int SlotCount = 50;

    /// The lowest free slot, or -1 when all 50 are taken.
    int findFreeSourceSlot() const;

    /// Loads a BMP file ("BM" magic, at least 54 bytes) into the lowest free slot with one
    /// reference and returns its index, or -1. The block is the file less its 14-byte header;
    /// the header's pixel offset is kept as `rowsOffset`. Any other file is refused. Only a file
    /// that cannot be opened (missing, unreadable, not a plain file) is reported here
    /// ("%s を開けません。"); the caller reports every -1 in its own words.
    int loadBmpFile(const std::string& path, UserFeedback& feedback);

    /// Loads a picture file: a BMP file as `loadBmpFile` does, any other file through the reader
    /// set with `setOtherPictureReader` (refused when none is set). Returns the slot with one
    /// reference, or -1; reports only a file that cannot be opened, as `loadBmpFile` does.
    int loadPictureFile(const std::string& path, UserFeedback& feedback);

    /// Takes a DIB block (for example a copy of the clipboard's) into the lowest free slot with
    /// one reference and an empty path. Returns -1 (and leaves `block` with the caller) when no
    /// slot is free.
    int adoptDibBlock(std::vector<std::uint8_t>& block,
                      std::optional<std::uint32_t> rowsOffset = std::nullopt,
                      std::string path = {});

    /// Reads a picture file that is not a BMP file as a packed DIB block, or gives nothing.
    using OtherPictureReader =
        std::function<std::optional<std::vector<std::uint8_t>>(const std::string& path)>;
    /// With a reader set, `loadPictureFile` hands files without the "BM" magic to it (the
    /// programs set one that reads PNG, JPEG, GIF, ... through their toolkit). The standard
    /// library alone reads no other format, so without one such files are refused.
    void setOtherPictureReader(OtherPictureReader reader) {
        m_otherPictureReader = std::move(reader);
    }

    /// How BMP files loaded from now on are held (copied unless set).
    void setFileHolding(FileHolding holding) { m_fileHolding = holding; }

    void addSourceReference(int index);
    /// One holder less; the block is released with the last one. A free slot is left alone.
    void releaseSource(int index);

    const SourcePictureSlot& slot(int index) const;
    bool isOccupied(int index) const;

private:
    int adopt(DibBlock block, std::optional<std::uint32_t> rowsOffset, std::string path);

    std::array<SourcePictureSlot, SlotCount> m_slots{};
    OtherPictureReader m_otherPictureReader;
    FileHolding m_fileHolding = FileHolding::Copied;
};

/// The message callers show when `loadBmpFile` or `adoptDibBlock` returns -1.
inline constexpr const char* SourceLoadFailedMessage =
    "指定されたファイルが読み込めないか、これ以上画像を記憶できません。";

} // namespace tarvelo
