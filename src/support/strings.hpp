#pragma once
// Small text helpers that several modules need: replacing, joining, comparing, hex and percent
// forms.

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

namespace korvessa::support {

// `text` with every `from` replaced by `to`, left to right; a replacement is never searched
// again. replace_all("{a}{a}", "{a}", "x") is "xx".
[[nodiscard]] std::string replace_all(std::string text, std::string_view from, std::string_view to);

// `lines` joined by line feeds, with none after the last.
[[nodiscard]] std::string join_lines(std::span<const std::string> lines);
[[nodiscard]] std::string join_lines(std::initializer_list<std::string> lines);

// Whether `list` holds `value`.
[[nodiscard]] bool contains(std::span<const std::string> list, std::string_view value);

// Whether `a` and `b` are equal when ASCII letters are compared without their case (as HTTP
// compares header names and tokens); other bytes must match exactly.
[[nodiscard]] bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

enum class HexCase { lower, upper };

// Appends the two hex digits of `byte`.
void append_hex(std::string& out, unsigned char byte, HexCase letters = HexCase::lower);

// Two hex digits per byte of `bytes`: hex("\x01\xab") is "01ab".
[[nodiscard]] std::string hex(std::string_view bytes, HexCase letters = HexCase::lower);

// Encodes every byte other than ASCII letters, digits and the bytes of `keep` as %XX (upper
// case), as URL paths and query values want: percent_encode("a b/ğ") is "a%20b%2F%C4%9F".
[[nodiscard]] std::string percent_encode(std::string_view text, std::string_view keep = "-._~");

// `bytes` bytes from the system's secure random source, as lower-case hex.
[[nodiscard]] std::string random_hex(std::size_t bytes);

}  // namespace korvessa::support
