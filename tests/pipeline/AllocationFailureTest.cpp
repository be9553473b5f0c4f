// Allocation failure injected into a whole conversion: this test program replaces the global
// allocation functions with ones that can be told to fail the n-th allocation from now, once.

#include "PipelineFixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

// -1: never fail. Otherwise the number of allocations still to succeed before one fails.
long g_allocationsBeforeFailure = -1;
long g_allocationsCounted = 0;

void* allocate(std::size_t size) {
    ++g_allocationsCounted;
    if (g_allocationsBeforeFailure == 0) {
        g_allocationsBeforeFailure = -1;
        throw std::bad_alloc();
    }
    if (g_allocationsBeforeFailure > 0) {
        --g_allocationsBeforeFailure;
    }
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

} // namespace

// Every form is replaced so that memory from these functions never meets another allocator's
// release (the sanitizers check that pairs match).
void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* memory) noexcept {
    std::free(memory);
}
void operator delete[](void* memory) noexcept {
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
    std::free(memory);
}
void operator delete(void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}
void operator delete[](void* memory, const std::nothrow_t&) noexcept {
    std::free(memory);
}

namespace tarvelo {
namespace {

/// Makes allocation number `index` (0-based, counted from construction) fail, once.
class FailingAllocation {
public:
    explicit FailingAllocation(long index) {
        g_allocationsCounted = 0;
        g_allocationsBeforeFailure = index;
    }
    ~FailingAllocation() { g_allocationsBeforeFailure = -1; }
    FailingAllocation(const FailingAllocation&) = delete;
    FailingAllocation& operator=(const FailingAllocation&) = delete;
    bool failed() const { return g_allocationsCounted > 0 && g_allocationsBeforeFailure == -1; }
};

using testing::PipelineTest;

// Whichever allocation of a conversion fails, nothing escapes as an exception: the user is
// told in one message, the preview store is as it was, the caller still holds its reference,
// and the only files are those the result names as written (no temporaries).
TEST_F(PipelineTest, EveryAllocationFailureEndsTheConversionCleanly) {
    const int source = loadUniform("PIC.BMP", 16, 16, makeRgbPixel(200, 40, 90));
    ConversionSettings base;
    base.resize = 1;
    base.interlace = 1;
    base.outputTarget = OutputToFiles | OutputToPreview;
    base.paletteOutput = 3; // a CSV palette file after each screen file of the pair
    const auto answerPalettePrompts = [this] {
        feedback.prompts.clear();
        feedback.answers = {folder.file("PIC.CSV"), folder.file("PIC.CSV")};
    };

    // Counted on the second conversion: the first also makes the writer's lasting tables.
    long total = 0;
    for (int run = 0; run < 2; ++run) {
        ConversionSettings settings = base;
        sources.addSourceReference(source);
        answerPalettePrompts();
        g_allocationsCounted = 0;
        const int slot = convertPicture(settings, source, services).previewSlot;
        total = g_allocationsCounted;
        ASSERT_EQ(slot, 0);
        previews.freeAllPreviews();
    }
    ASSERT_GT(total, 10);

    const std::vector<std::string> allowedMessages = {"メモリ不足です。",
                                                      "これ以上プレビューを記憶できません。",
                                                      "読み込めません。非対応の形式です。"};
    for (long index = 0; index < total; ++index) {
        SCOPED_TRACE(::testing::Message() << "allocation " << index << " of " << total);
        for (const std::string& name : folder.fileNames()) {
            if (name != "PIC.BMP") {
                std::remove(folder.file(name).c_str());
            }
        }
        feedback.messages.clear();
        answerPalettePrompts();
        ConversionSettings settings = base;
        ConversionResult result;
        {
            FailingAllocation failing(index);
            result = convertPicture(settings, source, services);
            ASSERT_TRUE(failing.failed());
        }
        std::vector<std::string> expectedFiles = {"PIC.BMP"};
        if (result.files) {
            for (const std::string& written : result.files->writtenFiles) {
                expectedFiles.push_back(written.substr(folder.path().size() + 1));
            }
            std::sort(expectedFiles.begin(), expectedFiles.end());
            expectedFiles.erase(std::unique(expectedFiles.begin(), expectedFiles.end()),
                                expectedFiles.end());
        }
        EXPECT_EQ(folder.fileNames(), expectedFiles);
        if (result.storedPreview()) {
            // The failure came after the result was safely stored (the preview is complete).
            sources.addSourceReference(source);
            previews.freePreview(result.previewSlot);
        }
        EXPECT_EQ(result.status == ConversionStatus::Failed, feedback.messages.size() == 1);
        if (result.status == ConversionStatus::Failed) {
            ASSERT_EQ(feedback.messages.size(), 1u);
            EXPECT_NE(std::find(allowedMessages.begin(), allowedMessages.end(),
                                feedback.messages[0].text),
                      allowedMessages.end())
                << feedback.messages[0].text;
        }
        EXPECT_EQ(previews.previewCount(), 0);
        EXPECT_EQ(previews.findFreePreviewSlot(), 0);
        EXPECT_EQ(sources.slot(source).referenceCount, 1);
    }
}

} // namespace
} // namespace tarvelo
