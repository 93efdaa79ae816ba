// A Shardel template with includes: the input before the first zero byte is the template, each later part the
// include named by its number ("1", "2", ...). The context holds a value of each kind and a host array.
#include "shardel/Errors.h"
#include "shardel/MTDArray.h"
#include "shardel/Processor.h"

#include "fakes/FuzzInput.h"

#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <variant>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int sTable[2][3] = {{1, 0, 1}, {0, 1, 0}};
    static float sWeights[4] = {0.5f, 1.0f, 1.5f, 2.0f};
    const auto parts = Fakes::SplitAtZeros(data, size, 6);

    shardel::Processor processor;
    processor.populate({{"a", std::int32_t{1}},
                        {"n", std::int32_t{3}},
                        {"b", 2.5f},
                        {"s", std::string("text")},
                        {"table", shardel::MTDArray<int>{reinterpret_cast<std::uintptr_t>(sTable), {2, 3}}},
                        {"weights", shardel::MTDArray<float>{reinterpret_cast<std::uintptr_t>(sWeights), {4}}},
                        {"f", shardel::HostFunction([](shardel::Processor&, std::span<const shardel::ContextTypes> args)
                                                        -> shardel::ContextTypes { return args[0]; },
                                                    {shardel::ValueKind::Any})}});
    processor.bind_include_loader([&parts](const std::string& path) -> std::optional<std::string> {
        size_t index = 0;
        for (const char c : path) {
            if (c < '0' || c > '9' || index > 100) {
                return std::nullopt;
            }
            index = index * 10 + static_cast<size_t>(c - '0');
        }
        if (path.empty() || index == 0 || index >= parts.size()) {
            return std::nullopt;
        }
        return parts[index];
    });
    try {
        processor.load(parts[0]);
        processor.process();
    } catch (const shardel::SyntaxError&) {
    } catch (const shardel::RuntimeError&) {
    } catch (const std::bad_variant_access&) {
        // The language's documented refusal of a value of the wrong kind.
    } catch (const std::out_of_range&) {
        // "@else" with fewer than two nodes before it.
    }
    return 0;
}
