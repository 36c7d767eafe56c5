#include "store/picture_store.hpp"

#include <algorithm>
#include <cstring>
#include <vector>

#include "support/digest.hpp"

namespace korvessa::store {

namespace {

class MemoryReader final : public PictureReader {
 public:
  explicit MemoryReader(std::shared_ptr<const std::string> bytes) : m_bytes(std::move(bytes)) {}
  [[nodiscard]] std::size_t size() const override { return m_bytes->size(); }
  [[nodiscard]] Result<std::size_t> read(std::uint64_t offset, std::span<char> into) override {
    if (offset >= m_bytes->size()) return std::size_t{0};
    const std::size_t n = std::min<std::size_t>(into.size(), m_bytes->size() - offset);
    std::memcpy(into.data(), m_bytes->data() + offset, n);
    return n;
  }

 private:
  std::shared_ptr<const std::string> m_bytes;
};

}  // namespace

Result<std::string> MemoryPictures::put_picture(std::string_view bytes) {
  std::string hash = support::sha256_hex(bytes);
  if (!m_pictures.contains(hash)) {
    m_pictures.emplace(hash, std::make_shared<const std::string>(bytes));
  }
  return hash;
}

bool MemoryPictures::has_picture(std::string_view hash) { return m_pictures.contains(hash); }

std::optional<std::string> MemoryPictures::read_picture(std::string_view hash) {
  const auto it = m_pictures.find(hash);
  if (it == m_pictures.end()) return std::nullopt;
  return *it->second;
}

std::unique_ptr<PictureReader> MemoryPictures::open_picture(std::string_view hash) {
  const auto it = m_pictures.find(hash);
  if (it == m_pictures.end()) return nullptr;
  return std::make_unique<MemoryReader>(it->second);
}

Status MemoryPictures::set_owner(std::string_view owner, std::span<const std::string> hashes) {
  std::erase_if(m_owned, [&](const auto& entry) { return entry.first == owner; });
  for (const auto& hash : hashes) m_owned.emplace(std::string(owner), hash);
  return Ok{};
}

Result<std::size_t> MemoryPictures::collect_pictures() {
  std::set<std::string, std::less<>> held;
  for (const auto& [owner, hash] : m_owned) held.insert(hash);
  return std::erase_if(m_pictures, [&](const auto& entry) { return !held.contains(entry.first); });
}

}  // namespace korvessa::store
