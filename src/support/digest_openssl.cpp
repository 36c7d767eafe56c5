#include <openssl/evp.h>

#include "support/digest.hpp"
#include "support/strings.hpp"

namespace korvessa::support {

std::string sha256_hex(std::string_view data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr);
  return hex(std::string_view(reinterpret_cast<const char*>(digest), length));
}

}  // namespace korvessa::support
