#include "pipeline/PreviewStore.h"
#include "pipeline/SourcePictureStore.h"
#include "script/ExpressionEvaluator.h"
#include "script/ScriptInterpreter.h"
#include "tests/support/SilentFeedback.h"

#include <benchmark/benchmark.h>

#include <string>

namespace tarvelo {
namespace {

// Scripts and expressions at the 29,999-byte limit of the script window. Each must take time in
// proportion to its length; a step that rescans the text or recurses per character shows here
// as a jump between the short and the long argument.

class NoScriptHost : public ScriptHost {
public:
    bool editSettings(ConversionSettings&, std::string_view) override { return false; }
    void openProgressBox(std::string_view) override {}
    void closeProgressBox() override {}
};

std::string repeated(std::string_view piece, std::size_t length) {
    std::string text;
    while (text.size() + piece.size() <= length) {
        text += piece;
    }
    return text;
}

/// A script of `SCREEN 8` lines (argument: its length in bytes).
void BM_ScriptOfSettingCommands(benchmark::State& state) {
    const std::string script = repeated("SCREEN 8\n", static_cast<std::size_t>(state.range(0)));
    testing::SilentFeedback feedback;
    SourcePictureStore sources;
    PreviewStore previews(sources);
    ConversionServices services{sources, previews, feedback, {}, {}, {}};
    NoScriptHost host;
    const ConversionSettings settings;
    for (auto _ : state) {
        benchmark::DoNotOptimize(runScript(script, {}, settings, services, host));
    }
}
BENCHMARK(BM_ScriptOfSettingCommands)->Arg(3000)->Arg(29999)->Unit(benchmark::kMicrosecond);

/// Expressions of the given length: a flat sum, and runs of "(" and "-" that the depth limit
/// ends after 50 levels.
void BM_LongExpression(benchmark::State& state) {
    const auto length = static_cast<std::size_t>(state.range(0));
    const std::string texts[] = {"1" + repeated("+1", length - 1), std::string(length, '('),
                                 std::string(length - 1, '-') + "1"};
    for (auto _ : state) {
        for (const std::string& text : texts) {
            std::size_t position = 0;
            benchmark::DoNotOptimize(evaluateExpression(text, position));
        }
    }
}
BENCHMARK(BM_LongExpression)->Arg(3000)->Arg(29999)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace tarvelo
