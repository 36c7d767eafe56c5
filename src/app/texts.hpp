#pragma once
// The interface texts: every fixed text of the screens by key, in Turkish and English, and
// the short menus. The web interface receives its texts from here; this is the only copy.

#include <span>
#include <string>
#include <string_view>

namespace korvessa::app {

struct TextEntry {
  std::string_view key;
  std::string_view tr;
  std::string_view en;
};

// Every catalogue entry, in the order of the screens.
[[nodiscard]] std::span<const TextEntry> text_catalogue();

// The program's own texts beyond the catalogue (notices, confirmations, names for screen
// readers), looked up by text() like the catalogue's.
[[nodiscard]] std::span<const TextEntry> screen_texts();

// The text of `key` in `lang`, from the catalogue or the screen texts; when there is none, the
// English text, then the Turkish text, then `key` itself. text("en", "newProject") is "New
// Project".
[[nodiscard]] std::string_view text(std::string_view lang, std::string_view key);

struct MenuEntry {
  std::string_view id;
  std::string_view label;
};

// The interface languages in menu order.
inline constexpr MenuEntry k_interface_languages[] = {{"tr", "TR Türkçe"}, {"en", "EN English"}};

// The sales-language menu in order; the labels also name a sales language wherever it is
// shown by its code.
// clang-format off
inline constexpr MenuEntry k_sales_language_menu[] = {
    {"tr", "TR"}, {"en", "EN"}, {"es", "ES"}, {"ar", "AR"}, {"zh", "CN"}, {"hi", "IN"}, {"all", "ALL"},
};
// clang-format on

// The short label of a sales-language menu id ("zh" gives "CN"); the id itself when unknown.
[[nodiscard]] std::string_view sales_language_label(std::string_view id);

// The name of a sales-language menu id in the interface language `lang`, as the interface
// shows it ("zh" gives "Chinese" in English, "Çince" in Turkish); the short label when the id
// has no name.
[[nodiscard]] std::string_view sales_language_name(std::string_view lang, std::string_view id);

// Section scores of the readiness review, for the score labels.
struct StepScores {
  int platform = 0;
  int product = 0;
  int image = 0;
  int overall = 0;
};

// The label beside a step's title: "Platform 80/100" for step 0, then the product, image
// and overall scores for steps 1, 2 and 3.
[[nodiscard]] std::string score_label(std::string_view lang, int step, const StepScores& scores);

}  // namespace korvessa::app
