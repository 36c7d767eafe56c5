#pragma once
// Pictures kept by the SHA-256 of their bytes: each distinct picture once, however many
// projects and history entries hold it. Who holds which is said by owners (a project, a
// history entry: a name the caller chooses, such as "project:ID" or "history:ENTRY"); a
// picture no owner holds any more goes at the next collect(). Two implementations:
// SqliteStore keeps them in its file (tables `pictures` and `picture_refs`), MemoryPictures
// serves tests.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "support/result.hpp"

namespace korvessa::store {

// A stored picture read piece by piece, so that a large one need not be held whole. It reads
// what was committed when it was opened; it must not outlive its store.
class PictureReader {
 public:
  virtual ~PictureReader() = default;
  [[nodiscard]] virtual std::size_t size() const = 0;
  // Reads up to `into.size()` bytes from `offset`; the bytes read (0 at the end).
  [[nodiscard]] virtual Result<std::size_t> read(std::uint64_t offset, std::span<char> into) = 0;
};

class PictureStore {
 public:
  virtual ~PictureStore() = default;

  // Keeps `bytes` (once: the same bytes again cost nothing) and returns their hash, 64
  // lower-case hex digits. Refused with ErrorCategory::full when the store is full. Unheld
  // until an owner names it in set_owner(): collect() would take it.
  [[nodiscard]] virtual Result<std::string> put_picture(std::string_view bytes) = 0;
  [[nodiscard]] virtual bool has_picture(std::string_view hash) = 0;
  // The bytes stored under `hash`; nothing when there are none.
  [[nodiscard]] virtual std::optional<std::string> read_picture(std::string_view hash) = 0;
  // A reader of the bytes under `hash`; nothing when there are none.
  [[nodiscard]] virtual std::unique_ptr<PictureReader> open_picture(std::string_view hash) = 0;

  // Makes `hashes` the pictures `owner` holds, in place of those it held before; an empty
  // list lets go of all of them. Hashes of pictures not stored are kept all the same (the
  // picture may come later).
  [[nodiscard]] virtual Status set_owner(std::string_view owner,
                                         std::span<const std::string> hashes) = 0;
  // Deletes every picture no owner holds; the number deleted.
  [[nodiscard]] virtual Result<std::size_t> collect_pictures() = 0;
};

// Pictures held in memory, for tests.
class MemoryPictures final : public PictureStore {
 public:
  [[nodiscard]] Result<std::string> put_picture(std::string_view bytes) override;
  [[nodiscard]] bool has_picture(std::string_view hash) override;
  [[nodiscard]] std::optional<std::string> read_picture(std::string_view hash) override;
  [[nodiscard]] std::unique_ptr<PictureReader> open_picture(std::string_view hash) override;
  [[nodiscard]] Status set_owner(std::string_view owner,
                                 std::span<const std::string> hashes) override;
  [[nodiscard]] Result<std::size_t> collect_pictures() override;

 private:
  std::map<std::string, std::shared_ptr<const std::string>, std::less<>> m_pictures;
  std::set<std::pair<std::string, std::string>, std::less<>> m_owned;  // (owner, hash)
};

}  // namespace korvessa::store
