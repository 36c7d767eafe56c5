#pragma once
// The local store in one SQLite file. Plain keys are rows of a key-value table. The project
// list and the version history are kept one row per element, with every large image data
// URL stored once by its SHA-256 and shared by all rows that hold it, so that a save writes
// the one project it changed and not the whole list. Reading a key always yields the same
// compact JSON text that a plain write of the whole array would have stored. A project's
// row keeps its id, name and time of change in columns of their own, with the size of its
// body, so that the home list is read with SQL and no JSON; a store made before those
// columns gets them once, on opening, in one transaction.
//
// The file is in WAL mode; every write (or group of writes between begin() and commit())
// is one transaction, so a crash at any moment leaves the old or the new state. A full disk,
// and the optional quota, refuse writes with ErrorCategory::full.

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>

#include "store/key_value_store.hpp"

namespace korvessa::store {

// What opening does with a file SQLite finds damaged.
enum class OnDamage {
  refuse,   // fail with a message: the right answer for a program without the data lock
  recover,  // move it aside and rebuild a store from what can be read
};

struct SqliteOptions {
  // Largest size of the database file in bytes; writes that would grow it further fail as
  // "full". Unlimited when absent.
  std::optional<std::size_t> quota_bytes;
  OnDamage on_damage = OnDamage::refuse;
  // Projects are read without their pictures, each read when first used (see
  // ArrayRead::deferred_text). For the hosts, where start-up should not wait for pictures.
  bool deferred_pictures = false;
};

// A store file that SQLite could not use was moved aside and a fresh one made from it.
struct StoreRecovery {
  std::filesystem::path moved_to;  // where the damaged file now lies
  std::size_t rows_copied = 0;     // rows that could still be read from it
};

class SqliteStore final : public KeyValueStore {
 public:
  // Opens or creates the store at `file` (its folder must exist), owner-only. With
  // OnDamage::recover, a file that SQLite finds damaged is moved into the folder "damaged"
  // beside it (never deleted), and a fresh store gets every row that could still be read
  // from it; recovery() says so.
  [[nodiscard]] static Result<std::unique_ptr<SqliteStore>> open(const std::filesystem::path& file,
                                                                 SqliteOptions options = {});
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  [[nodiscard]] std::optional<std::string> get(std::string_view key) override;
  [[nodiscard]] Status set(std::string_view key, std::string_view value) override;
  [[nodiscard]] Status remove(std::string_view key) override;
  [[nodiscard]] Status begin() override;
  [[nodiscard]] Status commit() override;
  void rollback() override;

  [[nodiscard]] Status set_projects(std::string_view key,
                                    std::span<const ProjectPtr> projects) override;
  void adopt_projects(std::string_view key, std::span<const ProjectPtr> projects) override;
  [[nodiscard]] Status prepend_entry(std::string_view key, const support::Json& entry,
                                     std::size_t cap) override;
  [[nodiscard]] std::vector<HistorySummary> entry_summaries(
      std::string_view key, std::optional<std::string_view> project_id) override;
  [[nodiscard]] ArrayRead read_elements(std::string_view key, Strays strays) override;
  [[nodiscard]] std::optional<std::vector<ProjectSummary>> project_summaries(
      std::string_view key) override;
  // Moves the damaged rows to a key of their own (kept, never deleted) and writes a copy of
  // each into the folder "damaged" beside the store file; returns that folder.
  [[nodiscard]] Result<std::string> set_aside(std::string_view key,
                                              std::span<const DamagedElement> damaged,
                                              std::string_view stamp) override;

  // Writes a copy of each picture's note and what was found of it into the folder "damaged"
  // beside the store file, and keeps a broken picture row under a name of its own; returns
  // that folder.
  [[nodiscard]] Result<std::string> set_pictures_aside(std::string_view key,
                                                       std::span<const DamagedPicture> pictures,
                                                       std::string_view stamp) override;

  // Set when open() had to move a damaged file aside.
  [[nodiscard]] const std::optional<StoreRecovery>& recovery() const;
  // Set when the store's folder cannot be written (a read-only disk): the store is read as
  // it stands and every write fails.
  [[nodiscard]] bool read_only() const;

  // Number of distinct large strings held (for tests of the sharing).
  [[nodiscard]] std::size_t blob_count();

  struct Impl;

 private:
  explicit SqliteStore(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> m;
};

}  // namespace korvessa::store
