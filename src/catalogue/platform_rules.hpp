#pragma once
// Platform rules: the facts each platform publishes for sellers and developers that differ
// from its built-in profile or that a profile cannot express (per-tag length, byte budgets,
// banned characters, languages, picture counts and formats). One row per fact, each with the
// page it was read on and the month it was read. The effective profile is the built-in
// profile with its rules applied; drafts, review, pictures and export read only that one.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/types.hpp"

namespace korvessa::catalogue {

// What a rule governs. The JSON name of each is its `governs` key ("hashtagMax", ...).
enum class Governs {
  hashtag_max,              // at most this many hashtags (and keyword items used as hashtags)
  tag_max,                  // at most this many tags or topic tags
  tag_characters,           // each tag at most this many characters
  tag_total_characters,     // all tags together at most this many characters
  keyword_bytes,            // the keyword field at most this many UTF-8 bytes
  keyword_separator,        // the keyword field's items separated by "space" or "comma"
  keywords_without_brand,   // the keyword field must not hold the brand name
  title_banned_characters,  // the title must hold none of these characters
  language,                 // listings only in this sales language
  pictures_max,             // at most this many pictures in all
  picture_format,           // every picture in this format
  slot_size,                // the `role` slot's canvas ("2200x2200")
  slot_min,                 // the `role` slot needs at least this many pictures
  slot_max_mb,              // the `role` slot's pictures may be this many megabytes
  subtitle_max,             // a subtitle of at most this many characters
  promotional_text_max,     // a promotional text of at most this many characters
  description_bytes,        // the description at most this many UTF-8 bytes
  bullet_points_max,        // at most this many bullet points
  title_max,                // a title of at most this many characters
  description_max,          // a description of at most this many characters
};

struct PlatformRule {
  std::string_view platform;  // platform id
  Governs governs;
  std::string_view role;   // the slot role for slot rules, else empty
  std::string_view value;  // "5", "png", "2200x2200", "en", "!$?_{}^¬¦", "yes"
  std::string_view source_title;
  std::string_view source_url;
  std::string_view read;  // the month the page was read, "2026-12"
  // What the kit does by the rule, as the guide says it ("at most 5 hashtags").
  std::string_view text_en, text_tr;
};

// Every rule, grouped by platform in table order.
[[nodiscard]] std::span<const PlatformRule> platform_rules();
// The rules of platform `id`, in table order (empty for a platform without rules).
[[nodiscard]] std::vector<const PlatformRule*> rules_for(std::string_view id);
// The rule of `id` that governs `what` (for slot rules: of `role`), or nullptr.
[[nodiscard]] const PlatformRule* find_rule(std::string_view id, Governs what,
                                            std::string_view role = {});
// A rule's numeric value; nullopt for a rule that is absent or not a number.
[[nodiscard]] std::optional<int> rule_number(const PlatformRule* rule);

// "hashtagMax", "tagCharacters", ...
[[nodiscard]] std::string_view governs_name(Governs what);

// How far platform `id` was checked against what it publishes: "rules" (its rows, which
// also confirm built-in values) or "unchecked" (no page that states its limits was found).
[[nodiscard]] std::string_view rule_status(std::string_view id);
// The platforms not checked: each keeps its built-in profile.
[[nodiscard]] std::span<const std::string_view> platforms_unchecked();

// `builtin` with its platform's rules applied: counts and sizes of slots, picture formats,
// tag and hashtag limits. Rules the profile cannot express leave it as it is.
[[nodiscard]] PlatformProfile apply_rules(PlatformProfile builtin);

// The guide's closing lines of platform `id` in `lang` (Turkish for "tr", else English):
// "Rules checked 2026-12:", then "- at most 5 hashtags (<source title>, 2026-12)" per rule;
// for an unchecked platform the one line that says so; none for a profile the catalogue does
// not hold.
[[nodiscard]] std::vector<std::string> rules_lines(std::string_view id, std::string_view lang);

}  // namespace korvessa::catalogue
