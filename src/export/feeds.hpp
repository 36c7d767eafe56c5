#pragma once
// The import files made from a project's offer: a Shopify product CSV, a WooCommerce product
// CSV for its built-in importer and a Google Merchant Center product data feed (tab-separated,
// which Meta and Pinterest catalogues also read), written into every archive whose project has
// an offer, in a folder of their own with a README; and the same files for many projects at
// once (`korvessa feed`). Pure functions of the projects.

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "catalogue/types.hpp"
#include "export/archive.hpp"
#include "model/offer_values.hpp"
#include "model/project.hpp"

namespace korvessa::export_ {

// The header row of each format, in the order written.
[[nodiscard]] std::span<const std::string_view> feed_columns(model::FeedFormat format);
// "shopify-products.csv", "woocommerce-products.csv", "google-merchant-products.tsv".
[[nodiscard]] std::string_view feed_file_name(model::FeedFormat format);
// The format's kind (its name and what it needs) from the table in model/offer_values.hpp.
[[nodiscard]] const model::FeedKind& feed_kind(model::FeedFormat format);
// The format `id` names ("shopify", "woocommerce", "merchant"), or nullptr.
[[nodiscard]] const model::FeedKind* find_feed_kind(std::string_view id);

// One project of a file and the platforms it is prepared for (its scope), which give the
// pictures the file points at.
struct FeedProject {
  const model::Project* project = nullptr;
  std::span<const catalogue::PlatformProfile* const> platforms;
};

// The data rows of one project, without the header: one row per variant (or one for a product
// without variants), and for Shopify one more row per further picture. `handle` is the
// project's product handle in the file (its URL handle, parent SKU and item group).
[[nodiscard]] std::vector<std::vector<std::string>> feed_rows(model::FeedFormat format,
                                                              const FeedProject& item,
                                                              std::string_view handle);
// A whole file: the header row, then the rows of every project in order. Each project's handle
// is the slug of its title (else name), made unique within the file with "-2", "-3", ...
[[nodiscard]] std::string feed_file(model::FeedFormat format, std::span<const FeedProject> items);

// The picture file names of the kit the file's picture addresses point at: the pictures of
// the format's own platform when it is in scope, else of the first platform in scope, in the
// order of that platform's kit; and that platform (nullptr: none in scope).
struct FeedPictures {
  const catalogue::PlatformProfile* platform = nullptr;
  std::vector<std::string> files;
};
[[nodiscard]] FeedPictures feed_pictures(model::FeedFormat format, const FeedProject& item);

// Writes the import-file folder (its name from the archive language's table) with its README
// and the three files into `plan`; nothing for a project without an offer.
void write_feeds(ArchivePlan& plan, const model::Project& project,
                 std::span<const catalogue::PlatformProfile* const> platforms);

// The folder's name: "Beslemeler" for `tr`, "Feeds" otherwise.
[[nodiscard]] std::string_view feeds_folder_name(std::string_view app_language);

}  // namespace korvessa::export_
