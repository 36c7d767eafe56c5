#include <windows.h>

#include "support/digest.hpp"
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include <algorithm>
#include <array>

#include "support/strings.hpp"

// SHA-256 through the system's CNG (BCrypt), the Windows counterpart of OpenSSL's digest.

namespace korvessa::support {

namespace {

// The algorithm provider is opened once and shared: opening is costly, hashing with a
// shared provider from several threads is allowed.
class Sha256Provider {
 public:
  Sha256Provider() {
    if (BCryptOpenAlgorithmProvider(&m_handle, BCRYPT_SHA256_ALGORITHM, nullptr, 0) != 0) {
      m_handle = nullptr;
    }
  }
  ~Sha256Provider() {
    if (m_handle != nullptr) BCryptCloseAlgorithmProvider(m_handle, 0);
  }
  Sha256Provider(const Sha256Provider&) = delete;
  Sha256Provider& operator=(const Sha256Provider&) = delete;
  [[nodiscard]] BCRYPT_ALG_HANDLE get() const { return m_handle; }

 private:
  BCRYPT_ALG_HANDLE m_handle = nullptr;
};

class Hash {
 public:
  explicit Hash(BCRYPT_ALG_HANDLE algorithm) {
    if (algorithm == nullptr ||
        BCryptCreateHash(algorithm, &m_handle, nullptr, 0, nullptr, 0, 0) != 0) {
      m_handle = nullptr;
    }
  }
  ~Hash() {
    if (m_handle != nullptr) BCryptDestroyHash(m_handle);
  }
  Hash(const Hash&) = delete;
  Hash& operator=(const Hash&) = delete;
  [[nodiscard]] BCRYPT_HASH_HANDLE get() const { return m_handle; }

 private:
  BCRYPT_HASH_HANDLE m_handle = nullptr;
};

}  // namespace

std::string sha256_hex(std::string_view data) {
  static const Sha256Provider provider;
  Hash hash(provider.get());
  if (hash.get() == nullptr) return {};
  // BCryptHashData takes at most 4 GiB at a time.
  constexpr std::size_t k_chunk = 1u << 30;
  for (std::size_t offset = 0; offset < data.size(); offset += k_chunk) {
    const std::size_t size = std::min(k_chunk, data.size() - offset);
    auto* bytes = reinterpret_cast<PUCHAR>(const_cast<char*>(data.data() + offset));
    if (BCryptHashData(hash.get(), bytes, static_cast<ULONG>(size), 0) != 0) return {};
  }
  std::array<unsigned char, 32> digest{};
  if (BCryptFinishHash(hash.get(), digest.data(), static_cast<ULONG>(digest.size()), 0) != 0) {
    return {};
  }
  return hex(std::string_view(reinterpret_cast<const char*>(digest.data()), digest.size()));
}

}  // namespace korvessa::support
