#include "cli/project_input.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>

#include "catalogue/catalogue.hpp"
#include "model/build_settings.hpp"
#include "model/project_file.hpp"
#include "model/project_ops.hpp"
#include "support/paths.hpp"

namespace korvessa::cli {
namespace {

// Reads at most `limit` + 1 bytes, so that an oversized input is seen without holding it all.
Result<std::string> read_bounded(std::istream& in, std::size_t limit) {
  std::string text;
  char buffer[1 << 16];
  while (in) {
    in.read(buffer, sizeof buffer);
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (text.size() > limit) {
      return make_error(ErrorCategory::invalid_input,
                        fmt::format("larger than {} MiB", limit >> 20));
    }
  }
  if (in.bad()) return make_error(ErrorCategory::io, std::strerror(errno));
  return text;
}

// How an error names the file `path`.
std::string shown_source(std::string_view path) {
  return path == "-" ? std::string("standard input") : fmt::format("'{}'", path);
}

}  // namespace

std::string failure_text(std::string_view source, std::string_view message) {
  if (message.find(shown_source(source)) != std::string_view::npos) return std::string(message);
  return fmt::format("{}: {}", source, message);
}

Result<model::Project> read_project_input(std::string_view path, std::string_view interface_lang,
                                          support::IdGenerator& ids, const support::Clock& clock,
                                          model::Identity identity) {
  const std::string shown = shown_source(path);
  Result<std::string> text = make_error(ErrorCategory::io, "");
  if (path == "-") {
    text = read_bounded(std::cin, model::k_max_project_file_bytes);
  } else {
    std::ifstream file{support::path_from_utf8(path), std::ios::binary};
    if (!file) {
      return make_error(ErrorCategory::io,
                        fmt::format("cannot read {}: {}", shown, std::strerror(errno)));
    }
    text = read_bounded(file, model::k_max_project_file_bytes);
  }
  if (!text) {
    return make_error(text.error().category,
                      fmt::format("cannot read {}: {}", shown, text.error().message));
  }

  model::ImportOutcome outcome = model::import_project(*text, interface_lang, ids, clock, identity);
  switch (outcome.status) {
    case model::ImportStatus::imported:
      return std::move(*outcome.project);
    case model::ImportStatus::unreadable:
      return make_error(ErrorCategory::decode,
                        fmt::format("{}: {} ({})", shown, outcome.message, outcome.detail));
    case model::ImportStatus::ignored:
      break;
  }
  return make_error(ErrorCategory::invalid_input,
                    fmt::format("{} holds no project with an id", shown));
}

std::string unknown_platform_id(const std::vector<std::string>& ids) {
  for (const std::string& id : ids) {
    if (!catalogue::find_platform(id)) return id;
  }
  return {};
}

std::vector<const catalogue::PlatformProfile*> command_scope(const model::Project& project,
                                                             const std::vector<std::string>& ids) {
  if (ids.empty()) return model::platform_scope(project);
  std::vector<const catalogue::PlatformProfile*> scope;
  for (const catalogue::PlatformProfile& profile : catalogue::platform_list()) {
    if (std::find(ids.begin(), ids.end(), profile.id) != ids.end()) scope.push_back(&profile);
  }
  return scope;
}

std::optional<model::Project> open_command_project(std::string_view path,
                                                   std::string_view app_lang) {
  const auto clock = make_command_clock();
  support::RandomIdGenerator ids(*clock);
  auto project = read_project_input(path, app_lang.empty() ? "tr" : app_lang, ids, *clock);
  if (!project) {
    fmt::print(stderr, "korvessa: {}\n", project.error().message);
    return std::nullopt;
  }
  if (app_lang.empty()) return std::move(*project);
  return model::normalize_for_open(std::move(*project), app_lang);
}

std::unique_ptr<support::Clock> make_command_clock() {
  if (auto fixed = support::source_date_epoch_ms()) {
    return std::make_unique<support::FixedClock>(*fixed);
  }
  return std::make_unique<support::SystemClock>();
}

namespace {

class ReproducibleIds final : public support::IdGenerator {
 public:
  explicit ReproducibleIds(const support::Clock& clock) : m_clock(clock) {}
  std::string generate(std::string_view prefix) override {
    ++m_count;
    return support::fallback_id(prefix, m_clock.now_ms(), double(m_count % 997) / 997.0);
  }

 private:
  const support::Clock& m_clock;
  int m_count = 0;
};

}  // namespace

std::unique_ptr<support::IdGenerator> make_command_ids(const support::Clock& clock) {
  if (support::source_date_epoch_ms()) return std::make_unique<ReproducibleIds>(clock);
  return std::make_unique<support::RandomIdGenerator>(clock);
}

}  // namespace korvessa::cli
