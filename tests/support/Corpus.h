#pragma once

#include "support/BmpBuilder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace tarvelo::testing {

/// Tests that read the shared test pictures (`bmpsuite/` under `corpusDir()`). A checkout
/// without the shared folder beside it skips them and says why, instead of failing on files
/// that are not there.
class CorpusTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string suite = corpusDir() + "/bmpsuite";
        if (!std::filesystem::is_directory(suite)) {
            GTEST_SKIP() << "the shared test pictures are missing: no folder " << suite
                         << " (set TARVELO_CORPUS_DIR to the folder that holds bmpsuite/)";
        }
    }
};

} // namespace tarvelo::testing
