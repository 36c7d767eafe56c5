#include "store/originals.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "model/project_file.hpp"
#include "model/project_json.hpp"
#include "store/local_store.hpp"
#include "store/sqlite_store.hpp"
#include "support/data_url.hpp"
#include "support/ids.hpp"
#include "support/scratch.hpp"
#include "support/time.hpp"

namespace korvessa::store {
namespace {

using support::testing::ScratchTest;

class OriginalsTest : public ScratchTest {
 protected:
  std::filesystem::path file() const { return dir() / "store.sqlite3"; }
  std::unique_ptr<SqliteStore> open_store() { return SqliteStore::open(file()).value(); }

  static model::Project project_with(std::string id, std::string hash) {
    model::Project p;
    p.id = std::move(id);
    model::ProjectImage image;
    image.id = "i1";
    image.data_url = "data:image/jpeg;base64,AAAA";
    image.original_hash = std::move(hash);
    p.images.push_back(std::move(image));
    return p;
  }
};

TEST_F(OriginalsTest, KeptOnceReadFromAnyThreadAndRemovedWhenNothingNamesThem) {
  auto store = open_store();
  auto originals = sqlite_originals(file());
  const std::string photo(3 << 20, 'p');  // larger than a page, as every photo is
  const std::string hash = original_hash(photo);
  ASSERT_TRUE(originals->put(hash, photo, 4000).ok());
  ASSERT_TRUE(originals->put(hash, photo, 4000).ok());  // the same bytes again change nothing
  const std::string unused = original_hash("unused");
  ASSERT_TRUE(originals->put(unused, "unused", 0).ok());

  std::optional<std::string> read;
  std::thread worker([&, reader = originals->reader()] { read = reader(hash); });
  worker.join();
  EXPECT_EQ(read, photo);
  EXPECT_EQ(originals->reader()("0000"), std::nullopt);
  EXPECT_EQ(originals->longer_side(hash), 4000);
  EXPECT_EQ(originals->longer_side(unused), std::nullopt);  // noted as not known

  // One project and one history snapshot name the photo, by hash only.
  const ProjectPtr project = std::make_shared<const model::Project>(project_with("p1", hash));
  ASSERT_TRUE(write_projects(*store, std::span(&project, 1)).ok());
  support::FixedClock clock(support::EpochMs{1'700'000'000'000});
  support::SequenceIdGenerator ids;
  add_history_entry(*store, *project, "manual save", clock, ids);
  EXPECT_LT(store->get(k_projects_key).value_or("").size(), 1000u);

  EXPECT_EQ(originals->remove_unreferenced().value(), 1u);  // only "unused"
  EXPECT_EQ(originals->reader()(unused), std::nullopt);
  // The project is deleted; its history still names the photo.
  ASSERT_TRUE(write_projects(*store, {}).ok());
  EXPECT_EQ(originals->remove_unreferenced().value(), 0u);
  EXPECT_EQ(originals->reader()(hash), photo);
}

// A store file SQLite cannot open is moved aside and rebuilt from what can be read: the
// originals come back with the projects that name them.
TEST_F(OriginalsTest, OriginalsComeBackFromADamagedFile) {
  const std::string photo(200000, 'q');
  const std::string hash = original_hash(photo);
  {
    auto store = open_store();
    ASSERT_TRUE(sqlite_originals(file())->put(hash, photo, 1200).ok());
  }
  {
    std::fstream f(file(), std::ios::binary | std::ios::in | std::ios::out);
    f << "this is not a database file at all, not at all, no.........";
  }
  auto store = SqliteStore::open(file(), {.on_damage = OnDamage::recover});
  ASSERT_TRUE(store.ok()) << store.error().message;
  ASSERT_TRUE((*store)->recovery());
  auto originals = sqlite_originals(file());
  EXPECT_EQ(originals->reader()(hash), photo);
  EXPECT_EQ(originals->longer_side(hash), 1200);
}

TEST(KeepOriginals, PutsCarriedOriginalsAwayAndNamesThemByHash) {
  MemoryOriginals originals;
  model::Project p;
  const std::string bytes = "\xff\xd8\xff photo";
  for (const std::string& original : {support::build_data_url_base64("image/jpeg", bytes),
                                      std::string("not a data URL"), std::string()}) {
    model::ProjectImage image;
    image.media_type = "image/jpeg";
    image.original_data_url = original;
    p.images.push_back(image);
  }
  auto kept = keep_originals(originals, p);
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept->images[0].original_hash, original_hash(bytes));
  for (const auto& image : kept->images) EXPECT_TRUE(image.original_data_url.empty());
  EXPECT_FALSE(kept->images[1].has_original());
  EXPECT_FALSE(kept->images[2].has_original());
  EXPECT_EQ(originals.size(), 1u);
  // What a project file carries again: the data URL, typed as the picked file.
  EXPECT_EQ(model::original_data_url(kept->images[0], originals.reader()),
            support::build_data_url_base64("image/jpeg", bytes));
  EXPECT_EQ(model::original_data_url(kept->images[1], originals.reader()), std::nullopt);
  // The store's copy of the project names the original and never holds it.
  const std::string stored = support::stringify(model::to_json(kept->images[0]), 0);
  EXPECT_NE(stored.find("\"originalHash\":\"" + original_hash(bytes) + "\""), std::string::npos);
  EXPECT_EQ(stored.find("originalDataUrl"), std::string::npos);
  EXPECT_EQ(model::image_from_json(model::to_json(kept->images[0])).original_hash,
            original_hash(bytes));
}

}  // namespace
}  // namespace korvessa::store
