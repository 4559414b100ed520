// present_bench.cpp -- the game thread's cost of presenting a frame against a plain copy of the buffer
//
// Presenting is the putimage of the whole 1180 x 840 back buffer onto the
// window surface, under the lock that the screen refresh takes. A thread
// standing in for the window's refresh takes that lock every 17 ms and copies
// the surface out, as the windowed backend does. The counter `ratio` is the
// present's time over a memcpy of the same buffer, both timed in the same
// iterations.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/backend.h"
#include "kit/host.h"
#include "kit/kit.h"

namespace {

constexpr int kW = 1180;
constexpr int kH = 840;
constexpr std::size_t kBytes = static_cast<std::size_t>(kW) * kH * sizeof(std::uint32_t);

void fillPattern(kit::IMAGE* img) {
    for (int i = 0; i < kW * kH; ++i)
        img->pixels()[i] = static_cast<std::uint32_t>(i * 2654435761u) & 0xFFFFFF;
}

// Copies the window surface out under its lock about every 17 ms.
class RefreshStandIn {
public:
    RefreshStandIn() : screen_(kW * kH), thread_([this] { run(); }) {}
    ~RefreshStandIn() {
        stop_.store(true);
        thread_.join();
    }

private:
    void run() {
        while (!stop_.load()) {
            {
                std::lock_guard<std::mutex> lock(kit::detail::surfaceMutex());
                std::memcpy(screen_.data(), kit::windowSurface()->pixels(), kBytes);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(17));
        }
    }
    std::vector<std::uint32_t> screen_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

void BM_Memcpy(benchmark::State& state) {
    kit::IMAGE back(kW, kH);
    fillPattern(&back);
    std::vector<std::uint32_t> dst(kW * kH);
    for (auto _ : state) {
        std::memcpy(dst.data(), back.pixels(), kBytes);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(kBytes));
}
BENCHMARK(BM_Memcpy);

void BM_PresentBuffer(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    kit::startHeadless();
    kit::initgraph(kW, kH, 0);
    kit::IMAGE back(kW, kH);
    fillPattern(&back);
    std::vector<std::uint32_t> floorDst(kW * kH);
    RefreshStandIn refresh;
    Clock::duration present{};
    Clock::duration copy{};
    kit::SetWorkingImage(nullptr);
    for (auto _ : state) {
        const auto t0 = Clock::now();
        kit::putimage(0, 0, &back, kit::SRCCOPY);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        std::memcpy(floorDst.data(), back.pixels(), kBytes);
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        present += t1 - t0;
        copy += t2 - t1;
    }
    const double n = static_cast<double>(state.iterations());
    const double presentUs = std::chrono::duration<double, std::micro>(present).count() / n;
    const double copyUs = std::chrono::duration<double, std::micro>(copy).count() / n;
    state.counters["present_us"] = presentUs;
    state.counters["memcpy_us"] = copyUs;
    state.counters["ratio"] = presentUs / copyUs;
}
BENCHMARK(BM_PresentBuffer)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
