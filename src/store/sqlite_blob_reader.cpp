#include "store/sqlite_blob_reader.hpp"

#include <algorithm>

#include "support/json.hpp"

namespace korvessa::store {

std::optional<std::string> stored_string(std::string_view stored) {
  const bool plain = stored.size() >= 2 && stored.front() == '"' && stored.back() == '"' &&
                     std::all_of(stored.begin() + 1, stored.end() - 1, [](char c) {
                       const auto u = static_cast<unsigned char>(c);
                       return u >= 0x20 && u < 0x80 && c != '"' && c != '\\';
                     });
  if (plain) return std::string(stored.substr(1, stored.size() - 2));
  auto decoded = support::parse_json(stored);
  if (!decoded.ok() || !decoded->is_string()) return std::nullopt;
  return std::move(decoded->get_ref<std::string&>());
}

support::SharedText BlobReader::deferred(std::string tag, const std::string& hash,
                                         const std::shared_ptr<BlobReader>& self) {
  auto pending = std::make_shared<Pending>();
  pending->hash = hash;
  {
    std::lock_guard lock(m_mutex);
    m_pending[hash].push_back(pending);
  }
  return support::SharedText::deferred(std::move(tag),
                                       [reader = std::weak_ptr<BlobReader>(self), pending] {
                                         std::optional<std::string> text;
                                         if (auto alive = reader.lock())
                                           text = alive->read(*pending);
                                         return text;
                                       });
}

void BlobReader::keep(const std::string& hash) {
  std::lock_guard lock(m_mutex);
  auto found = m_pending.find(hash);
  if (found == m_pending.end()) return;
  for (const auto& weak : found->second) {
    if (auto pending = weak.lock(); pending && !pending->read && !pending->kept) {
      pending->kept = fetch(hash);
    }
  }
  std::erase_if(found->second, [](const auto& weak) { return weak.expired(); });
  if (found->second.empty()) m_pending.erase(found);
}

void BlobReader::close() {
  std::lock_guard lock(m_mutex);
  m_text = {};
  m_db.reset();
  m_closed = true;
}

std::optional<std::string> BlobReader::read(Pending& pending) {
  std::lock_guard lock(m_mutex);
  pending.read = true;
  if (pending.kept) return std::exchange(pending.kept, std::nullopt);
  return fetch(pending.hash);
}

std::optional<std::string> BlobReader::fetch(const std::string& hash) {
  if (m_closed) return std::nullopt;
  if (!m_db) {
    if (open_connection(sqlite_path(m_file), SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, m_db) !=
        SQLITE_OK) {
      m_db.reset();
      return std::nullopt;
    }
    sqlite3_busy_timeout(m_db.get(), 5000);
    m_text = Statement(m_db.get(), "SELECT text FROM blobs WHERE hash = ?1");
  }
  if (!m_text.valid()) return std::nullopt;
  ResetGuard guard{m_text};
  m_text.bind(1, hash);
  if (m_text.step() != SQLITE_ROW) return std::nullopt;
  return stored_string(m_text.text(0));
}

}  // namespace korvessa::store
