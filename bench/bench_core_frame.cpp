// Hub publication per matching handler and update-list passes per action.

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "client/core/corva_main.h"
#include "client/core/scheduler_service.h"
#include "engine/core/log.h"

namespace {

// Times one Notify through the CorvaMain hub and one Invoke of an ActionList, each reaching
// range(0) sinks through bound delegates. The sinks only add to a number, so most of the time is
// dispatch. Items count single handler calls, while allocations are given per whole publication or
// pass.
struct Message {
    int op = 0;
    int bytes = 0;
};

struct Sink {
    long long sum = 0;
    void OnMessage(const Message& m) { sum += m.op; }
    void Tick() { ++sum; }
};

void BM_HubNotifyPerHandler(benchmark::State& state) {
    engine::Log::SetConsoleOutput(false);
    auto* hub = corva::CorvaMain::Instance();
    // Sized once and never grown, because the delegates hold the addresses of its elements.
    std::vector<Sink> sinks(state.range(0));
    for (auto& s : sinks)
        hub->Subscribe("Network_RecvMessage",
                       corva::Delegate<void(const Message&)>::Bind<&Sink::OnMessage>(&s));
    Message m{7, 100};
    long long before = bench::gAllocations.load();
    for (auto _ : state) hub->Notify("Network_RecvMessage", m);
    state.counters["allocs_per_publish"] =
        double(bench::gAllocations.load() - before) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
    // The hub outlives this function, so a sink left subscribed would be called after its vector
    // is gone.
    for (auto& s : sinks)
        hub->UnSubscribe("Network_RecvMessage",
                         corva::Delegate<void(const Message&)>::Bind<&Sink::OnMessage>(&s));
}
BENCHMARK(BM_HubNotifyPerHandler)->Arg(1)->Arg(8)->Arg(64);

void BM_UpdateListPassPerAction(benchmark::State& state) {
    corva::ActionList list;
    std::vector<Sink> sinks(state.range(0));
    // Needs no removal afterwards, since the list is local.
    for (auto& s : sinks) list.Add(corva::Action::Bind<&Sink::Tick>(&s));
    long long before = bench::gAllocations.load();
    for (auto _ : state) list.Invoke();
    state.counters["allocs_per_pass"] =
        double(bench::gAllocations.load() - before) / double(state.iterations());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UpdateListPassPerAction)->Arg(8)->Arg(32)->Arg(128);

}  // namespace
