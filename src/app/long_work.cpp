#include "app/long_work.hpp"

#include <algorithm>
#include <mutex>
#include <thread>

#include "support/thread_priority.hpp"

namespace korvessa::app {

namespace {

// An export renders on every core: one step of niceness less for it than for the thread
// that answers keystrokes keeps typing smooth while it runs.
constexpr int k_long_work_niceness = 5;

}  // namespace

int LongWork::percent() const {
  if (finished.load()) return 100;
  const auto* exporting = std::get_if<ExportWork>(&kind);
  if (exporting && exporting->writing.load()) return 95;
  const std::size_t all = total.load();
  if (all == 0) return 0;
  // Rendering fills the bar up to 90 %; writing the archive is the rest.
  const std::size_t share = exporting ? 90 : 100;
  return static_cast<int>(std::min(done.load(), all) * share / all);
}

struct LongWorkThreads::State {
  struct Running {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> over;
  };
  std::mutex mutex;
  std::vector<Running> threads;
};

LongWorkThreads::LongWorkThreads() : m_state(std::make_shared<State>()) {}

LongWorkThreads::~LongWorkThreads() {
  std::vector<State::Running> threads;
  {
    std::lock_guard lock(m_state->mutex);
    threads.swap(m_state->threads);
  }
  for (auto& running : threads) running.thread.join();
}

void LongWorkThreads::run(std::function<void()> work) {
  std::lock_guard lock(m_state->mutex);
  // Threads whose work is over are joined here, so that they never pile up.
  auto& threads = m_state->threads;
  for (auto& running : threads) {
    if (running.over->load()) running.thread.join();
  }
  std::erase_if(threads, [](const State::Running& r) { return !r.thread.joinable(); });
  auto over = std::make_shared<std::atomic<bool>>(false);
  threads.push_back({std::thread([work = std::move(work), over] {
                       support::lower_this_threads_priority(k_long_work_niceness);
                       work();
                       over->store(true);
                     }),
                     over});
}

}  // namespace korvessa::app
