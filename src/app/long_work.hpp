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
#include <utility>
#include <variant>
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

// The records of the kinds of long work, each with its inputs, set when it starts, and its
// outcome, written by the worker. The core reads an outcome only after it has seen the work
// `finished`.

// An export of the project's pack.
struct ExportWork {
  explicit ExportWork(std::string selection) : selection(std::move(selection)) {}

  std::string selection;             // the effective sales selection it ran with
  std::atomic<bool> writing{false};  // past its pictures, writing the archive
  std::optional<Result<export_::ExportOutcome>> outcome;
};

// The intake of a pick of files.
struct IntakeWork {
  explicit IntakeWork(std::vector<images::PickedFile> files) : files(std::move(files)) {}

  std::vector<images::PickedFile> files;  // their bytes released once read
  std::vector<Result<std::string>> read;  // the data URL of each
  // The hash each picture's original is kept under; empty for the other files.
  std::vector<std::string> original_hashes;
};

// A dry run of the project's translation provider.
struct DryRunWork {
  std::optional<drafting::TranslationResult> translation;  // nothing when the provider failed
};

// A spelling check that must first load its dictionary.
struct SpellingWork {
  SpellingWork(std::string language, std::string key)
      : language(std::move(language)), key(std::move(key)) {}

  std::string language;
  std::string key;  // of the texts it checks
  std::optional<drafting::SpellingReport> report;
};

// One piece of long work: what every kind has, and the record of its own kind. The worker
// writes its progress and outcome, then sets `finished`; the kind itself never changes.
struct LongWork {
  template <class Kind, class... Inputs>
  LongWork(std::string project_id, std::in_place_type_t<Kind> kind, Inputs&&... inputs)
      : project_id(std::move(project_id)), kind(kind, std::forward<Inputs>(inputs)...) {}

  std::string project_id;  // the project it was started for

  std::atomic<std::size_t> done{0};
  std::atomic<std::size_t> total{0};
  std::atomic<bool> finished{false};

  std::variant<ExportWork, IntakeWork, DryRunWork, SpellingWork> kind;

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
