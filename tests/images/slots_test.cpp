#include "images/slots.hpp"

#include <gtest/gtest.h>

#include "catalogue/catalogue.hpp"
#include "images/intake.hpp"
#include "support/ids.hpp"
#include "test_pictures.hpp"

namespace korvessa::images {
namespace {

using Roles = std::vector<std::string>;

std::vector<const catalogue::PlatformProfile*> scope(std::initializer_list<const char*> ids) {
  std::vector<const catalogue::PlatformProfile*> out;
  for (const char* id : ids) {
    const auto* p = catalogue::find_platform(id);
    EXPECT_NE(p, nullptr) << id;
    if (p) out.push_back(p);
  }
  return out;
}

model::ProjectImage item(std::string id, Roles roles, std::string type = "image/jpeg") {
  model::ProjectImage image;
  image.id = id;
  image.name = id + ".jpg";
  image.data_url = "data:image/jpeg;base64,";
  image.roles = std::move(roles);
  image.media_type = std::move(type);
  return image;
}

model::Project project_with(std::vector<model::ProjectImage> images) {
  model::Project p;
  p.id = "p1";
  p.images = std::move(images);
  return p;
}

Roles roles_of(const model::Project& p) {
  Roles out;
  for (const auto& i : p.images) {
    std::string joined;
    for (const auto& r : i.roles) joined += (joined.empty() ? "" : "+") + r;
    out.push_back(i.id + ":" + joined);
  }
  return out;
}

TEST(MergedSlots, MergesByRoleAndSortsByRoleOrder) {
  // Amazon takes 9 pictures in all and Etsy 10, so the infographics and Etsy's separate
  // thumbnail are not slots of their own.
  const auto amazon_etsy = scope({"amazon", "etsy"});
  const std::vector<MergedSlot> expected{{"productMain", 1, 1}, {"cover", 1, 1}, {"gallery", 0, 9}};
  EXPECT_EQ(merged_slots(amazon_etsy), expected);

  // Larger min and max win, whichever platform brings them (Steam asks for 5 screenshots).
  EXPECT_EQ(merged_slots(scope({"googlePlay", "steam"})),
            (std::vector<MergedSlot>{
                {"cover", 1, 1}, {"gallery", 5, 10}, {"banner", 1, 1}, {"video", 0, 5}}));

  // A role outside the role order comes first, in order of appearance.
  catalogue::PlatformProfile odd;
  odd.slots = {catalogue::ImageSlot{.role = "video", .min = 0, .max = 1},
               catalogue::ImageSlot{.role = "sticker", .min = 0, .max = 3},
               catalogue::ImageSlot{.role = "cover", .min = 1, .max = 1},
               catalogue::ImageSlot{.role = "badge", .min = 0, .max = 2}};
  const catalogue::PlatformProfile* odd_scope[] = {&odd};
  EXPECT_EQ(merged_slots(odd_scope),
            (std::vector<MergedSlot>{
                {"sticker", 0, 3}, {"badge", 0, 2}, {"cover", 1, 1}, {"video", 0, 1}}));
  EXPECT_TRUE(merged_slots({}).empty());
}

TEST(LeadRole, FirstRequiredRoleElseFirstRoleElseCover) {
  EXPECT_EQ(lead_role(merged_slots(scope({"amazon", "etsy"}))), "productMain");
  EXPECT_EQ(lead_role(merged_slots(scope({"tiktok"}))), "video");
  // Nothing required: the first merged slot (thumbnail sorts before post and story).
  EXPECT_EQ(lead_role(merged_slots(scope({"other-social"}))), "thumbnail");
  EXPECT_EQ(lead_role(merged_slots({})), "cover");
}

TEST(AppendImages, AProjectWithPicturesGivesTheFirstNewItemAFreeLeadRole) {
  const auto amazon_etsy = scope({"amazon", "etsy"});
  const auto first = project_with({item("a", {"productMain", "gallery"}), item("b", {"gallery"})});
  auto second = append_images(first, {item("c", {"gallery"})}, amazon_etsy);
  EXPECT_EQ(roles_of(second), (Roles{"a:productMain+gallery", "b:gallery", "c:gallery"}));

  // TikTok leads with its required video, whatever the item is.
  auto tiktok = append_images(project_with({item("old", {"cover"})}),
                              {item("p", {"gallery"}, "image/png")}, scope({"tiktok"}));
  EXPECT_EQ(roles_of(tiktok), (Roles{"old:cover", "p:video+gallery"}));

  // A picture the user gave other roles keeps them.
  auto toggled = append_images(project_with({item("mine", {"post"})}),
                               {item("n1", {"gallery"}), item("n2", {"gallery"})},
                               scope({"etsy", "instagram"}));
  EXPECT_EQ(roles_of(toggled), (Roles{"mine:post", "n1:cover+gallery", "n2:gallery"}));

  EXPECT_EQ(roles_of(append_images(second, {}, amazon_etsy)), roles_of(second));
}

std::vector<const catalogue::PlatformProfile*> group_scope(std::string_view group) {
  std::vector<const catalogue::PlatformProfile*> out;
  for (const auto& profile : catalogue::platform_list()) {
    if (profile.group == group) out.push_back(&profile);
  }
  return out;
}

TEST(AppendImages, TheFirstPicturesOfAProjectFillEveryMainRoleAndTheGalleries) {
  struct Case {
    const char* what;
    std::vector<const catalogue::PlatformProfile*> platforms;
    std::size_t pictures;
    Roles expected;
  };
  const Case cases[] = {
      {"all 17 marketplaces: main image and cover on the first",
       group_scope("marketplace"),
       3,
       {"p0:productMain+cover+gallery", "p1:gallery", "p2:gallery"}},
      {"across groups: posts and pins are galleries too",
       scope({"etsy", "instagram", "pinterest", "shopify"}),
       2,
       {"p0:cover+gallery+post+pin", "p1:gallery+post+pin"}},
      {"a gallery takes pictures up to its maximum",
       scope({"gumroad"}),
       8,
       {"p0:cover+gallery", "p1:gallery", "p2:gallery", "p3:gallery", "p4:gallery", "p5:gallery",
        "p6:", "p7:"}},
      {"an app icon, the store's first slot",
       scope({"googlePlay"}),
       2,
       {"p0:cover+gallery", "p1:gallery"}},
      {"a thumbnail, and no picture made a video",
       scope({"youtube", "tiktok"}),
       2,
       {"p0:thumbnail+gallery", "p1:gallery"}},
      {"no platform", {}, 2, {"p0:cover+gallery", "p1:gallery"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<model::ProjectImage> pick;
    for (std::size_t i = 0; i < c.pictures; ++i)
      pick.push_back(item("p" + std::to_string(i), {"gallery"}));
    EXPECT_EQ(roles_of(append_images(project_with({}), std::move(pick), c.platforms)), c.expected);
  }
}

TEST(AppendImages, FivePicturesLeaveNoMarketplaceRoleUnfilled) {
  const auto marketplaces = group_scope("marketplace");
  ASSERT_EQ(marketplaces.size(), 17u);
  std::vector<model::ProjectImage> pick;
  for (int i = 0; i < 5; ++i) pick.push_back(item("p" + std::to_string(i), {"gallery"}));
  const auto project = append_images(project_with({}), std::move(pick), marketplaces);
  EXPECT_EQ(requirement_messages("en", project, marketplaces), std::vector<std::string>{});
  for (const RoleCounter& counter : role_counters("en", project, marketplaces)) {
    EXPECT_FALSE(counter.missing) << counter.text;
  }
}

TEST(AddFiles, ReadsThePickAndAppendsInPickedOrder) {
  support::SequenceIdGenerator ids;
  const std::vector<PickedFile> pick{
      {"one.txt", "text/plain", "1"},
      {"bad.png", "image/png", testing::png_header_only(99999, 99999)},
      {"two.mp4", "video/mp4", "2"}};
  auto added = add_files(project_with({item("x", {"cover"})}), pick, scope({"etsy"}), ids);
  EXPECT_TRUE(added.changed);
  EXPECT_EQ(added.message, "Bazı dosyalar okunamadı: bad.png");
  ASSERT_EQ(added.project.images.size(), 3u);
  EXPECT_EQ(added.first_new_id, added.project.images[1].id);
  EXPECT_EQ(added.project.images[1].name, "one.txt");
  EXPECT_EQ(added.project.images[2].name, "two.mp4");
  EXPECT_EQ(added.project.images[1].roles, Roles{"gallery"});  // cover already held

  auto nothing = add_files(added.project, std::vector<PickedFile>{pick[1]}, scope({"etsy"}), ids);
  EXPECT_FALSE(nothing.changed);
  EXPECT_EQ(nothing.project.images.size(), 3u);
  EXPECT_EQ(nothing.message, "Bazı dosyalar okunamadı: bad.png");
}

TEST(ToggleRole, SwitchesRolesAndRefusesAFullSlotSilently) {
  const auto etsy = scope({"etsy"});
  const auto project = project_with({item("a", {"cover", "gallery"}), item("b", {"gallery"})});

  EXPECT_FALSE(toggle_role(project, "b", "cover", etsy).has_value()) << "cover is full (1/1)";
  auto off = toggle_role(project, "a", "cover", etsy);
  ASSERT_TRUE(off.has_value());
  EXPECT_EQ(roles_of(*off), (Roles{"a:gallery", "b:gallery"}));
  auto moved = toggle_role(*off, "b", "cover", etsy);
  ASSERT_TRUE(moved.has_value());
  EXPECT_EQ(roles_of(*moved), (Roles{"a:gallery", "b:gallery+cover"}));

  // A role no platform in scope offers has no maximum.
  auto pin = toggle_role(project, "b", "pin", etsy);
  ASSERT_TRUE(pin.has_value());
  EXPECT_EQ(roles_of(*pin), (Roles{"a:cover+gallery", "b:gallery+pin"}));

  EXPECT_FALSE(toggle_role(project, "zz", "gallery", etsy).has_value());
  EXPECT_EQ(roles_of(project), (Roles{"a:cover+gallery", "b:gallery"})) << "input unchanged";
}

TEST(RemoveImage, DropsOnlyThatItem) {
  const auto project = project_with({item("a", {"cover"}), item("b", {}), item("c", {})});
  EXPECT_EQ(roles_of(remove_image(project, "b")), (Roles{"a:cover", "c:"}));
  EXPECT_EQ(roles_of(remove_image(project, "nope")), roles_of(project));
}

TEST(RoleLabels, ByInterfaceLanguage) {
  struct Case {
    const char* lang;
    const char* role;
    const char* label;
  };
  const Case cases[] = {
      {"tr", "productMain", "Ana ürün"}, {"en", "productMain", "Main product"},
      {"tr", "story", "Hikâye"},         {"tr", "reelCover", "Reel kapağı"},
      {"en", "reelCover", "Reel cover"}, {"tr", "thumbnail", "Küçük görsel"},
      {"es", "cover", "Cover"},          {"tr", "sticker", "sticker"},
  };
  for (const auto& c : cases) EXPECT_EQ(role_label(c.lang, c.role), c.label) << c.role;
}

TEST(RoleCounters, CountsRequiredAndFullMarks) {
  const auto project =
      project_with({item("a", {"cover", "gallery"}), item("v", {"gallery"}, "video/mp4")});
  const auto en = role_counters("en", project, scope({"etsy"}));
  ASSERT_EQ(en.size(), 2u);  // Etsy's thumbnail is chosen from its 10 pictures
  EXPECT_EQ(en[0].text, "Cover 1/1 • required • max");
  EXPECT_FALSE(en[0].missing);
  EXPECT_EQ(en[1].text, "Gallery 2/9");
  EXPECT_FALSE(en[1].missing);

  const auto tr = role_counters("tr", project_with({}), scope({"amazon", "etsy"}));
  ASSERT_EQ(tr.size(), 3u);
  EXPECT_EQ(tr[0].text, "Ana ürün 0/1 • zorunlu");
  EXPECT_TRUE(tr[0].missing);
  EXPECT_EQ(tr[1].text, "Kapak 0/1 • zorunlu");
  EXPECT_EQ(tr[2].text, "Galeri 0/9");
  EXPECT_FALSE(tr[2].missing);
}

TEST(RequirementMessages, OnePerUnfilledSlotWithTheSlotsOwnLimits) {
  const auto none = project_with({});
  EXPECT_EQ(requirement_messages("en", none, scope({"etsy"})),
            (Roles{"Etsy: Cover required (1/1)."}));
  EXPECT_EQ(requirement_messages("tr", none, scope({"etsy"})),
            (Roles{"Etsy: Kapak gerekli (1/1)."}));

  const auto one_screenshot = project_with({item("s", {"gallery"})});
  EXPECT_EQ(requirement_messages("en", one_screenshot, scope({"googlePlay"})),
            (Roles{"Google Play: Cover required (1/1).", "Google Play: Banner required (1/1).",
                   "Google Play: Gallery required (2/8)."}));

  // Unmerged: each platform's own slot, in platform and slot order.
  EXPECT_EQ(requirement_messages("en", none, scope({"amazon", "etsy"})),
            (Roles{"Amazon: Main product required (1/1).", "Etsy: Cover required (1/1)."}));
  EXPECT_TRUE(requirement_messages("en", one_screenshot, scope({"other-website"})).empty());
}

}  // namespace
}  // namespace korvessa::images
