#pragma once
// The home screen's project list: which stored projects it shows, in which order, for a search
// and the choices of the list (order, archived shown, expanded). A pure function of the
// projects' list columns, so that a catalogue of projects is listed without reading one.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "store/key_value_store.hpp"

namespace korvessa::app {

enum class ListOrder { date, name };

// Rows of the home list while it is collapsed.
inline constexpr std::size_t k_collapsed_rows = 5;

struct ListChoice {
  std::string_view query;  // as typed; blank lists every project
  ListOrder order = ListOrder::date;
  bool show_archived = false;
  bool expanded = false;
  std::string_view lang = "en";  // the interface language, for the order by name
};

struct HomeList {
  std::vector<store::ProjectSummary> rows;  // in order, cut to 5 unless expanded
  std::size_t matching = 0;  // projects the search finds, shown archived ones included
  std::size_t listed = 0;    // projects the list holds without a search
  std::size_t archived = 0;  // archived projects, shown or not
};

// The text a search compares: lower-cased, compatibility-decomposed, without combining
// marks, dotless ı as i, runs of white space as one space, trimmed; so that "ÇANTA", "çanta"
// and "canta" are one, and "IŞIK" finds "ışık" ("Işık Atölyesi" -> "isik atolyesi").
[[nodiscard]] std::string search_key(std::string_view text);

// The projects of `all` (in stored order) that the home list shows for `choice`: archived ones
// (named with the archive prefix) only when asked; with a query, those whose name, product
// name or brand holds every word of it (compared as search_key), anywhere; ordered by newest
// `updated_at` first, or by name under the interface language's comparison (stable, so equal
// ones keep their stored order).
[[nodiscard]] HomeList list_home(std::span<const store::ProjectSummary> all,
                                 const ListChoice& choice);

}  // namespace korvessa::app
