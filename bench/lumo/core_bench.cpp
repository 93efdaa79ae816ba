#include "lumo/core/Component.h"
#include "lumo/core/Context.h"
#include "lumo/events/Events.h"

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <string>

struct IEvent {
    int Value;
};

namespace {

// Components log their construction at info level; keep the benchmark output readable.
const bool sQuietCore = (spdlog::set_level(spdlog::level::warn), true);

class Wanted : public Lumo::Component {
public:
    Wanted() : Lumo::Component("Wanted") {}
};

// The lookup every component does to find a service: the wanted one is the last of a dozen children.
void BM_GetFirstOverADozenChildren(benchmark::State& state) {
    const auto parent = std::make_shared<Lumo::Component>("Parent");
    for (int i = 0; i < 11; ++i) {
        parent->GetChildren().Add(std::make_shared<Lumo::Component>("Child" + std::to_string(i)));
    }
    parent->GetChildren().Add(std::make_shared<Wanted>());
    for (auto _ : state) {
        auto found = parent->GetChildren().GetFirst<Wanted>();
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_GetFirstOverADozenChildren);

int sSum = 0;

void AddValue(IEvent* event) {
    sSum += event->Value;
}

void BM_CallEventWithTenListeners(benchmark::State& state) {
    const auto bus = std::make_shared<Lumo::Events>();
    const EventID id = bus->RegisterEvent("Frame");
    for (int i = 0; i < 10; ++i) {
        bus->RegisterListener(id, &AddValue, static_cast<EventPriority>(i % 3), __FILE__, __LINE__);
    }
    IEvent event{1};
    for (auto _ : state) {
        bus->CallEvent(id, &event, __FILE__, __LINE__, "frame");
    }
    benchmark::DoNotOptimize(sSum);
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_CallEventWithTenListeners);

} // namespace
