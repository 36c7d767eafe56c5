#pragma once
// The local store: a persistent map from key to text. Two implementations: SqliteStore keeps
// one file in the user's data folder, MemoryStore serves tests.
//
// Besides plain get/set/remove, the store offers row-wise writes of the two big arrays (the
// project list and the version history), so that one save writes only what it changed. Their
// meaning is always that of the plain form: reading the key gives the same compact JSON text
// as if the whole array had been written with set().

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/project.hpp"
#include "support/json.hpp"
#include "support/result.hpp"
#include "support/shared_text.hpp"

namespace korvessa::store {

// Projects of the in-memory list are shared and never changed in place: an edit makes a new
// copy. A store may therefore recognise an unchanged project by its address.
using ProjectPtr = std::shared_ptr<const model::Project>;

// The short form of one version-history entry: everything but the snapshot.
struct HistorySummary {
  std::string id;
  std::string project_id;
  std::string at;
  std::string label;
};

// What the home list shows and searches of a project.
struct ProjectSummary {
  std::string id;
  std::string name;
  std::string updated_at;
  std::string product_name;
  std::string brand;
};

// One element of a stored array that could not be read back.
struct DamagedElement {
  std::string found;                // what was found of it, as text (may be empty)
  std::string reason;               // why it could not be read, in words
  std::optional<std::int64_t> row;  // the store's own record of it, when it has one
};

// A picture of a readable element whose data could not be read back (its stored text is
// missing or broken). The element is read with an empty data URL in its place, so that the
// picture costs only itself.
struct DamagedPicture {
  std::string hash;    // the store's name for the picture
  std::string found;   // what was found of it, as text (empty when nothing was)
  std::string reason;  // why it could not be read, in words
};

// The array under a key, read element by element.
struct ArrayRead {
  bool present = false;                 // the key holds a value at all
  std::vector<support::Json> elements;  // the readable elements, in stored order
  std::vector<DamagedElement> damaged;
  // Pictures of the elements (listed or strays) that were read without their data.
  std::vector<DamagedPicture> damaged_pictures;
  // Elements of the key that its order no longer lists (left behind by another writer),
  // newest first; only when asked for.
  std::vector<support::Json> strays;
  // A store that reads projects without their pictures leaves a mark in place of each
  // picture's data URL; this turns a mark into a text read when first used, and gives
  // nothing for any other string. Empty when the store reads everything.
  std::function<std::optional<support::SharedText>(const std::string&)> deferred_text;
};

enum class Strays { ignore, collect };

// A value stored whole, read as an array: its elements, or one damaged element when it is
// not JSON or not a list. Nothing when `text` is absent.
[[nodiscard]] ArrayRead read_plain_array(std::optional<std::string> text);

class KeyValueStore {
 public:
  virtual ~KeyValueStore() = default;

  // The text under `key`; empty when the key is missing or cannot be read.
  [[nodiscard]] virtual std::optional<std::string> get(std::string_view key) = 0;
  // Stores `value` under `key`. Refused with ErrorCategory::full when the store is full; a
  // refused or failed write changes nothing.
  [[nodiscard]] virtual Status set(std::string_view key, std::string_view value) = 0;
  [[nodiscard]] virtual Status remove(std::string_view key) = 0;

  // Groups the writes until commit() into one atomic step: after a crash the store holds
  // all of them or none. A failed write inside the group is undone alone; commit() fails
  // (and undoes everything) when the group as a whole cannot be kept.
  [[nodiscard]] virtual Status begin() = 0;
  [[nodiscard]] virtual Status commit() = 0;
  virtual void rollback() = 0;

  // Writes `projects` under `key` as a compact JSON array of the projects.
  [[nodiscard]] virtual Status set_projects(std::string_view key,
                                            std::span<const ProjectPtr> projects);

  // Tells the store that `projects`, in order, are what was just read from `key`, so that a
  // following set_projects() need not write them again. A hint; the default ignores it.
  virtual void adopt_projects(std::string_view key, std::span<const ProjectPtr> projects) {}

  // Puts `entry` (a JSON object with `projectId` and `at`) in front of the array under `key`,
  // after dropping the elements with the same `projectId` and `at`, and keeps the first
  // `cap` elements. A value that is missing or is not a JSON array counts as empty.
  [[nodiscard]] virtual Status prepend_entry(std::string_view key, const support::Json& entry,
                                             std::size_t cap);

  // Reads the array under `key` element by element, so that one damaged element (a missing
  // or broken record, text that is not JSON) does not make the others unreadable. A plain
  // value that is not a JSON array is one damaged element.
  [[nodiscard]] virtual ArrayRead read_elements(std::string_view key, Strays strays);

  // What the home list shows of every project under `key`, in stored order, read from what
  // the store keeps beside each project rather than from the projects. Nothing unless the
  // store can vouch for each of them this way and the list is all there is under `key`
  // (missing or empty, a project damaged, one outside its order): read_elements then finds
  // out. The
  // default, for stores that keep the list as one value, gives nothing.
  [[nodiscard]] virtual std::optional<std::vector<ProjectSummary>> project_summaries(
      std::string_view key) {
    return std::nullopt;
  }

  // Takes `damaged` elements (as read_elements reported them) out of the array under `key`
  // and keeps them apart, never deleted. Returns where they were kept, for the user.
  [[nodiscard]] virtual Result<std::string> set_aside(std::string_view key,
                                                      std::span<const DamagedElement> damaged,
                                                      std::string_view stamp) = 0;

  // Keeps what was found of `pictures` (as read_elements reported them for `key`) apart,
  // never deleted, so that writing the elements again without them loses nothing. Returns
  // where they were kept, for the user. The default, for stores that never report damaged
  // pictures, keeps nothing.
  [[nodiscard]] virtual Result<std::string> set_pictures_aside(
      std::string_view key, std::span<const DamagedPicture> pictures, std::string_view stamp) {
    return std::string();
  }

  // The entries of the array under `key` without their snapshots, in stored order, only
  // those of `project_id` when given. A value that is not a JSON array gives none.
  [[nodiscard]] virtual std::vector<HistorySummary> entry_summaries(
      std::string_view key, std::optional<std::string_view> project_id);
};

// A store held in memory, with an optional quota on the total size of keys and values (in
// bytes), like a web view's page storage.
class MemoryStore final : public KeyValueStore {
 public:
  explicit MemoryStore(std::optional<std::size_t> quota_bytes = std::nullopt)
      : m_quota(quota_bytes) {}

  [[nodiscard]] std::optional<std::string> get(std::string_view key) override;
  [[nodiscard]] Status set(std::string_view key, std::string_view value) override;
  [[nodiscard]] Status remove(std::string_view key) override;
  [[nodiscard]] Status begin() override;
  [[nodiscard]] Status commit() override;
  void rollback() override;
  [[nodiscard]] Result<std::string> set_aside(std::string_view key,
                                              std::span<const DamagedElement> damaged,
                                              std::string_view stamp) override;

  void set_quota(std::optional<std::size_t> quota_bytes) { m_quota = quota_bytes; }
  // Makes every following write fail with ErrorCategory::io until called with `false`.
  void fail_writes(bool fail) { m_fail_writes = fail; }
  [[nodiscard]] std::size_t size_bytes() const { return m_size; }
  [[nodiscard]] std::size_t write_count() const { return m_writes; }
  // What set_aside() kept, in order.
  [[nodiscard]] const std::vector<DamagedElement>& set_aside_elements() const {
    return m_set_aside;
  }

 private:
  std::map<std::string, std::string, std::less<>> m_values;
  std::size_t m_size = 0;
  std::optional<std::size_t> m_quota;
  bool m_fail_writes = false;
  std::size_t m_writes = 0;
  std::vector<DamagedElement> m_set_aside;
  std::optional<std::pair<std::map<std::string, std::string, std::less<>>, std::size_t>>
      m_saved;  // the state at begin(), for rollback()
};

}  // namespace korvessa::store
