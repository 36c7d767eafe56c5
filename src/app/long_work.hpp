#pragma once
// Long work of the application core: an export, the intake of a pick, a provider dry run,
// a spelling check that must first load its dictionary.
// The core hands it to a runner and goes on with the user's edits; the work fills its own
// record and nothing else, and the core applies the outcome when it collects the finished
// work. Progress is read while it runs.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "drafting/providers.hpp"
#include "drafting/spelling.hpp"
#include "export/builder.hpp"
#include "images/intake.hpp"
#include "support/result.hpp"

namespace korvessa::app {

// Runs `work` somewhere: the hosts on a thread of its own, the command line and the tests
// at once, before returning.
using RunLongWork = std::function<void(std::function<void()> work)>;

enum class LongWorkKind { export_pack, intake, dry_run, spelling };

// One piece of long work. The worker writes the outcome fields, then sets `finished`; the
// core reads them only after it has seen `finished`.
struct LongWork {
  LongWorkKind kind = LongWorkKind::export_pack;
  std::string project_id;  // the project it was started for

  std::atomic<std::size_t> done{0};
  std::atomic<std::size_t> total{0};
  std::atomic<bool> writing{false};  // an export past its pictures, writing the archive
  std::atomic<bool> finished{false};

  // Export: the effective sales selection it ran with, then its outcome.
  std::string selection;
  std::optional<Result<export_::ExportOutcome>> exported;
  // Intake: the picked files (released when read), then the data URL of each.
  std::vector<images::PickedFile> files;
  std::vector<Result<std::string>> read;
  // Dry run: the result, or nothing when the provider failed.
  std::optional<drafting::TranslationResult> translation;
  // Spelling: the language and the texts' key it checked, then the report.
  std::string spelling_language;
  std::string spelling_key;
  std::optional<drafting::SpellingReport> spelling;

  // How far it is, 0 to 100.
  [[nodiscard]] int percent() const;
};

using LongWorkPtr = std::shared_ptr<LongWork>;

// A runner for the hosts: each piece of work on a thread of its own, at a lower scheduling
// priority than the thread that answers the user. The destructor waits for running work.
class LongWorkThreads {
 public:
  LongWorkThreads();
  ~LongWorkThreads();
  LongWorkThreads(const LongWorkThreads&) = delete;
  LongWorkThreads& operator=(const LongWorkThreads&) = delete;

  void run(std::function<void()> work);
  [[nodiscard]] RunLongWork runner() {
    return [this](std::function<void()> work) { run(std::move(work)); };
  }

  struct State;

 private:
  std::shared_ptr<State> m_state;
};

}  // namespace korvessa::app
