#pragma once
// Originals: the picked files as they were, kept beside the reduced data URLs that the
// projects hold, for rendering every slot at full detail. Each is kept once, under the
// SHA-256 of its bytes, however many items, projects and history entries refer to it; a
// project (and each history snapshot of it) holds only that hash, so keeping the original
// costs a save nothing. Originals that no stored project or history entry names any more
// are removed on request.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "model/project.hpp"
#include "support/result.hpp"

namespace korvessa::store {

// The name an original is kept under: the SHA-256 of `bytes`, 64 lower-case hex digits.
[[nodiscard]] std::string original_hash(std::string_view bytes);

class Originals {
 public:
  virtual ~Originals() = default;
  // Keeps `bytes` under `hash` (their original_hash), with the longer side of the picture
  // in pixels (0: not known); keeping them again changes nothing.
  [[nodiscard]] virtual Status put(std::string_view hash, std::string_view bytes,
                                   int longer_side) = 0;
  // The longer side noted with the original under `hash`, read without the original.
  [[nodiscard]] virtual std::optional<int> longer_side(std::string_view hash) = 0;
  // Reads originals from any thread, each call on its own (see model::OriginalReader).
  [[nodiscard]] virtual model::OriginalReader reader() const = 0;
  // Removes the originals that no stored project or history entry names; returns how many.
  [[nodiscard]] virtual Result<std::size_t> remove_unreferenced() = 0;
};

// Originals in the table `originals` of the store file `file` (made on first use), through
// connections of their own, so that reading one on an export's worker never meets the
// store's connection. An original is named by a row when the row's JSON holds its hash.
[[nodiscard]] std::shared_ptr<Originals> sqlite_originals(std::filesystem::path file);

// Originals held in memory, for tests and for a store held in memory; nothing is ever
// unreferenced there.
class MemoryOriginals final : public Originals {
 public:
  [[nodiscard]] Status put(std::string_view hash, std::string_view bytes, int longer_side) override;
  [[nodiscard]] std::optional<int> longer_side(std::string_view hash) override;
  [[nodiscard]] model::OriginalReader reader() const override;
  [[nodiscard]] Result<std::size_t> remove_unreferenced() override { return std::size_t(0); }
  [[nodiscard]] std::size_t size() const;

 private:
  struct Shelf {
    mutable std::mutex mutex;
    std::map<std::string, std::string, std::less<>> bytes;
    std::map<std::string, int, std::less<>> sides;
  };
  std::shared_ptr<Shelf> m_shelf = std::make_shared<Shelf>();
};

// `project` with the original of every item that holds one as a data URL (read from a
// project file or a backup) put into `originals` and referred to by its hash instead. An
// original whose data URL cannot be read is dropped: the item keeps its reduced copy.
// `longer_side` tells the longer side of a picture from its bytes (0: not known).
using LongerSideOf = std::function<int(std::string_view bytes)>;
[[nodiscard]] Result<model::Project> keep_originals(Originals& originals, model::Project project,
                                                    const LongerSideOf& longer_side = {});

}  // namespace korvessa::store
