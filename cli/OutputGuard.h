#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarvelo {

/// What an output file is. An output replaces an existing file only when that file is of the
/// same kind, so a mistyped name never costs a picture or a document.
enum class OutputKind {
    ScreenFile,         ///< BSAVE file: starts with the 0xFE marker
    GraphSaurusPalette, ///< .PL5/.PL7: 256 bytes
    CsvPalette,         ///< text starting ";MSX PALETTE DATA"
    PngPreview,         ///< PNG file
    SettingsRecord,     ///< exactly 288 bytes, and not a BMP file
};

/// Keeps the outputs of one run off its inputs and off each other. Every output is claimed
/// before it is written, by the conversion it belongs to (numbered in the order of the command
/// line, so that the result never depends on which job gets there first). Thread-safe.
class OutputGuard {
public:
    /// Owner number of the settings file written at the end of a run.
    static constexpr std::size_t SettingsOwner = SIZE_MAX;

    /// A file the run reads; `role` names it in messages ("the picture", "the script", ...).
    void addInput(const std::string& path, const std::string& role);

    /// Reserves `path` for conversion `owner`, or says why it may not be written: it is a file
    /// the run reads, an output of another conversion, or an existing file of another kind.
    /// The same owner may claim a path again (an interlaced pair offers its palette twice).
    /// `ownerName` names the conversion in the message of a later refusal.
    std::optional<std::string> claim(const std::string& path, OutputKind kind, std::size_t owner,
                                     const std::string& ownerName);

    /// Gives up every claim of `owner` (a conversion refused before it wrote anything).
    void releaseClaims(std::size_t owner);

private:
    struct Input {
        std::string key;
        std::string path;
        std::string role;
        std::optional<std::pair<std::uint64_t, std::uint64_t>> identity;
    };
    struct Claim {
        std::size_t owner;
        std::string ownerName;
    };

    std::mutex m_mutex;
    std::vector<Input> m_inputs;
    std::map<std::string, Claim> m_claims;
};

/// Whether the existing file at `path` may be replaced by an output of `kind` (true when there
/// is no file there). Folders and other special files are never replaced.
bool mayReplace(const std::string& path, OutputKind kind);

} // namespace tarvelo
