#include "review/enlargement.hpp"

#include <algorithm>
#include <string>

#include "catalogue/catalogue.hpp"
#include "review/readiness.hpp"
#include "support/strings.hpp"

namespace korvessa::review {
namespace {

// The roles of a platform's main and gallery pictures: Etsy's main picture is its cover.
constexpr std::string_view k_detail_roles[] = {"productMain", "cover", "gallery"};

constexpr std::string_view k_message_tr =
    "{platform}: \"{picture}\" uzun kenarında {size} piksel; platformun yakınlaştırma için "
    "istediği {detail} piksele büyütülür ve bulanık görünür. Görseller adımında daha büyük bir "
    "görsel seçin.";
constexpr std::string_view k_message_en =
    "{platform}: \"{picture}\" is {size} pixels on its longer side and would be enlarged past "
    "the {detail} pixels the platform needs for zoom, so it looks blurred. Pick a larger "
    "picture in the Images step.";

}  // namespace

std::vector<ReadinessIssue> enlargement_issues(
    const model::Project& project, std::span<const catalogue::PlatformProfile* const> profiles,
    std::string_view lang, const SourceLongerSide& longer_side) {
  std::vector<ReadinessIssue> out;
  if (!longer_side) return out;
  for (const catalogue::PlatformProfile* profile : profiles) {
    const auto detail =
        std::find_if(std::begin(k_detail_sizes), std::end(k_detail_sizes),
                     [&](const DetailSize& d) { return d.platform_id == profile->id; });
    if (detail == std::end(k_detail_sizes)) continue;
    for (const model::ProjectImage& image : project.images) {
      if (image.is_video() || image.media_type == "image/svg+xml" || image.data_missing()) continue;
      const bool shown =
          std::any_of(profile->slots.begin(), profile->slots.end(), [&](const auto& slot) {
            return std::find(std::begin(k_detail_roles), std::end(k_detail_roles), slot.role) !=
                       std::end(k_detail_roles) &&
                   std::find(image.roles.begin(), image.roles.end(), slot.role) !=
                       image.roles.end();
          });
      if (!shown) continue;
      const std::optional<int> side = longer_side(image);
      if (!side || *side >= detail->longer_side) continue;
      std::string message(lang == "tr" ? k_message_tr : k_message_en);
      message =
          support::replace_all(message, "{platform}", catalogue::profile_name(*profile, lang));
      message = support::replace_all(message, "{size}", std::to_string(*side));
      message = support::replace_all(message, "{detail}", std::to_string(detail->longer_side));
      message = support::replace_all(message, "{picture}", image.name);  // last: it is the user's
      out.push_back(ReadinessIssue{"images", "warning", "picture-enlarged", std::move(message), 2,
                                   profile->id, std::nullopt});
    }
  }
  return out;
}

}  // namespace korvessa::review
