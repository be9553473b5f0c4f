#pragma once

#include "app/ProgramState.h"
#include "app/QtDesktopFeedback.h"
#include "app/RecordingDesktopFeedback.h"
#include "support/BmpBuilder.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <optional>

#include <string>
#include <vector>

namespace tarvelo::testing {

inline QString q(const std::string& text) {
    return QString::fromStdString(text);
}

/// The program's state on the recording prompts, with its settings file and pictures in a
/// temporary folder. Counts the display redraws the state asks for.
struct AppHarness {
    QTemporaryDir folder;
    RecordingDesktopFeedback feedback;
    ProgramState state{feedback, path("TARVELO.TVL")};
    int redraws = 0;

    /// With `startSettings`, starts from a settings file holding them (see `startWith`).
    explicit AppHarness(std::optional<ConversionSettings> startSettings = std::nullopt) {
        state.setRedrawHandler([this] { ++redraws; });
        if (startSettings) {
            startWith(*startSettings);
        }
    }

    std::string path(const std::string& name) const {
        return folder.filePath(QString::fromStdString(name)).toStdString();
    }

    /// Starts as the program does, from a settings file holding `settings`.
    void startWith(const ConversionSettings& settings) {
        saveSettingsFile(settings, path("TARVELO.TVL"));
        state.loadDefaultSettings();
    }

    static void writeBytes(const std::string& file, const std::vector<std::uint8_t>& bytes) {
        QFile out(QString::fromStdString(file));
        if (out.open(QIODevice::WriteOnly)) {
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qint64>(bytes.size()));
        }
    }

    static std::vector<std::uint8_t> readBytes(const std::string& file) {
        QFile in(QString::fromStdString(file));
        if (!in.open(QIODevice::ReadOnly)) {
            return {};
        }
        const QByteArray bytes = in.readAll();
        return {bytes.begin(), bytes.end()};
    }

    /// A width x height BMP file of a colour ramp; returns its path.
    std::string writePicture(const std::string& name, int width = 16, int height = 16) const {
        std::vector<RgbPixel> pixels;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                pixels.push_back(makeRgbPixel(static_cast<std::uint32_t>(x * 255 / width),
                                              static_cast<std::uint32_t>(y * 255 / height),
                                              static_cast<std::uint32_t>((x + y) * 8)));
            }
        }
        writeBytes(path(name), makeBmp24(width, height, pixels));
        return path(name);
    }

    /// Number of source slots held.
    int heldPictures() const {
        int held = 0;
        for (int index = 0; index < SourcePictureStore::SlotCount; ++index) {
            held += state.sources().isOccupied(index) ? 1 : 0;
        }
        return held;
    }

    /// First line of the read-out.
    QString readoutFirstLine() const {
        return q(state.readoutText()).section(QLatin1Char('\n'), 0, 0);
    }
};

/// Settings that keep previews and write no files.
inline ConversionSettings previewOnlySettings() {
    ConversionSettings settings;
    settings.outputTarget = OutputToPreview;
    return settings;
}

/// The program's state on the real Qt prompts and windows, with settings that keep previews and
/// write no files, and a folder for pictures.
struct QtAppHarness {
    AppHarness files;
    QtDesktopFeedback feedback;
    ProgramState state{feedback, files.path("QT.TVL")};
    QtAppHarness() {
        saveSettingsFile(previewOnlySettings(), files.path("QT.TVL"));
        state.loadDefaultSettings();
    }
};

} // namespace tarvelo::testing
