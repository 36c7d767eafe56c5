#pragma once
// Runs JavaScript expressions through node and returns their results, so that helpers which
// must behave like the web view's JavaScript can be compared with the real thing.
//
// A Windows test program cannot start node itself (under Wine it runs beside the build
// machine's node, but cannot execute it). There the exchange folder named by
// KORVESSA_NODE_EXCHANGE stands in: a first run leaves each script there as <digest>.js and
// fails; node runs the scripts (scripts/test-windows) and writes <digest>.out; the next run
// reads those answers. Without the variable the comparisons are skipped.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#ifndef _WIN32
#include "support/program_run.hpp"
#endif
#include "support/scratch.hpp"

namespace korvessa::support::testing {

inline constexpr const char* k_node = "/usr/bin/node";

inline bool node_available() {
#ifdef _WIN32
  return std::getenv("KORVESSA_NODE_EXCHANGE") != nullptr;
#else
  return ::access(k_node, X_OK) == 0;
#endif
}

inline std::string hex(std::string_view bytes) {
  static constexpr char k_hex[] = "0123456789abcdef";
  std::string out;
  for (char c : bytes) {
    out += k_hex[static_cast<unsigned char>(c) >> 4];
    out += k_hex[static_cast<unsigned char>(c) & 0xF];
  }
  return out;
}

inline std::string unhex(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out += static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16));
  }
  return out;
}

// A JavaScript expression for the UTF-8 text `s` (decoded in node, so any byte survives).
inline std::string js_text(std::string_view s) { return "U('" + hex(s) + "')"; }

// A JavaScript expression for exactly the double `v`.
inline std::string js_double(double v) {
  unsigned char bytes[8];
  std::uint64_t bits = 0;
  std::memcpy(&bits, &v, sizeof bits);
  for (int k = 0; k < 8; ++k) bytes[k] = static_cast<unsigned char>(bits >> (56 - 8 * k));
  return "D('" + hex(std::string_view(reinterpret_cast<const char*>(bytes), 8)) + "')";
}

// The lines of hex-encoded results that node printed, decoded.
inline std::vector<std::string> decode_node_output(const std::string& all) {
  std::vector<std::string> results;
  std::size_t start = 0;
  while (start < all.size()) {
    const std::size_t end = all.find('\n', start);
    results.push_back(unhex(all.substr(start, end - start)));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return results;
}

inline std::string node_script(const std::vector<std::string>& expressions) {
  std::string script =
      "const U = h => Buffer.from(h, 'hex').toString('utf8');\n"
      "const D = h => Buffer.from(h, 'hex').readDoubleBE(0);\n"
      "const out = [];\n";
  for (const auto& e : expressions) {
    script += "out.push(Buffer.from(String(" + e + "), 'utf8').toString('hex'));\n";
  }
  script += "process.stdout.write(out.join('\\n') + '\\n');\n";
  return script;
}

// Evaluates each expression (which must give a string) and returns the results as UTF-8.
// Runs with TZ=UTC so that time functions agree with the program's UTC times.
inline std::vector<std::string> node_eval(const std::vector<std::string>& expressions) {
  const std::string script = node_script(expressions);
#ifdef _WIN32
  // FNV-1a: the same name for the same script in every run.
  std::uint64_t digest = 0xcbf29ce484222325ull;
  for (const char c : script) digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3ull;
  const std::string base = std::string(std::getenv("KORVESSA_NODE_EXCHANGE")) + "/" +
                           hex(std::string_view(reinterpret_cast<const char*>(&digest), 8));
  std::ifstream answer(base + ".out", std::ios::binary);
  if (!answer) {
    std::ofstream(base + ".js", std::ios::binary) << script;
    return {};
  }
  return decode_node_output(std::string(std::istreambuf_iterator<char>(answer), {}));
#else
  const ScratchFolder scratch("node");
  const std::string path = (scratch / "script.js").string();
  std::ofstream(path) << script;
  return decode_node_output(run_program({.argv = {k_node, path}, .set = {"TZ=UTC"}}).out);
#endif
}

}  // namespace korvessa::support::testing

#define KORVESSA_REQUIRE_NODE()                                                            \
  do {                                                                                     \
    if (!::korvessa::support::testing::node_available()) GTEST_SKIP() << "node not found"; \
  } while (false)
