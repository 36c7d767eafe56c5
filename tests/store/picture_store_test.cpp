#include "store/picture_store.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "store/data_dir.hpp"
#include "store/sqlite_store.hpp"
#include "store_kinds.hpp"
#include "store_test_support.hpp"
#include "support/digest.hpp"

namespace korvessa::store {
namespace {

using test_support::StoreKind;

// Bytes that are no text: NULs, every byte value, and long enough to be read in pieces.
std::string picture_bytes(char seed, std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed) % 256);
  return bytes;
}

class PictureStoreTest : public ::testing::TestWithParam<StoreKind> {
 protected:
  void SetUp() override { reopen(); }

  void reopen(SqliteOptions options = {}) {
    m_sqlite.reset();
    if (GetParam() == StoreKind::memory) {
      if (!m_memory) m_memory = std::make_unique<MemoryPictures>();
      return;
    }
    auto opened = open_store_in(m_dir.path(), options);
    ASSERT_TRUE(opened.ok()) << opened.error().message;
    m_sqlite = std::move(opened.value());
  }

  PictureStore& pictures() { return m_sqlite ? static_cast<PictureStore&>(*m_sqlite) : *m_memory; }

  ScratchDir m_dir;
  std::unique_ptr<MemoryPictures> m_memory;
  std::unique_ptr<SqliteStore> m_sqlite;
};

INSTANTIATE_TEST_SUITE_P(Stores, PictureStoreTest, test_support::store_kinds(),
                         test_support::store_kind_name);

TEST_P(PictureStoreTest, BytesAreKeptOnceByTheirHashAndReadBackWholeOrInPieces) {
  const std::string photo = picture_bytes('a', 200000);
  auto hash = pictures().put_picture(photo);
  ASSERT_TRUE(hash.ok()) << hash.error().message;
  EXPECT_EQ(*hash, support::sha256_hex(photo));
  auto again = pictures().put_picture(photo);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(*again, *hash);
  auto empty = pictures().put_picture("");
  ASSERT_TRUE(empty.ok());
  reopen();  // what was kept outlives the run

  EXPECT_TRUE(pictures().has_picture(*hash));
  EXPECT_EQ(pictures().read_picture(*hash), photo);
  EXPECT_EQ(pictures().read_picture(*empty), "");
  auto reader = pictures().open_picture(*hash);
  ASSERT_TRUE(reader);
  ASSERT_EQ(reader->size(), photo.size());
  std::string pieces;
  std::vector<char> buffer(65536);
  for (;;) {
    auto n = reader->read(pieces.size(), buffer);
    ASSERT_TRUE(n.ok()) << n.error().message;
    if (*n == 0) break;
    pieces.append(buffer.data(), *n);
  }
  EXPECT_EQ(pieces, photo);
  auto past = reader->read(photo.size() + 10, buffer);
  ASSERT_TRUE(past.ok());
  EXPECT_EQ(*past, 0u);
  reader.reset();

  const std::string unknown(64, '0');
  EXPECT_FALSE(pictures().has_picture(unknown));
  EXPECT_EQ(pictures().read_picture(unknown), std::nullopt);
  EXPECT_EQ(pictures().open_picture(unknown), nullptr);
}

// A picture goes only when no owner holds it any more, whoever held it before.
TEST_P(PictureStoreTest, CollectDeletesOnlyThePicturesNoOwnerHolds) {
  std::string a = *pictures().put_picture("A"), b = *pictures().put_picture("B"),
              c = *pictures().put_picture("C");
  struct Step {
    std::string owner;
    std::vector<std::string> holds;
    std::size_t deleted;
    std::vector<std::string> left;
  };
  const Step steps[] = {
      {"project:1", {a, b}, 1, {a, b}},                  // C was never held
      {"history:e1", {b}, 0, {a, b}},                    // B held twice
      {"project:1", {}, 1, {b}},                         // the project lets go: A goes
      {"project:2", {b, std::string(64, 'f')}, 0, {b}},  // a hash not stored yet is fine
      {"history:e1", {}, 0, {b}},                        // project 2 still holds B
      {"project:2", {}, 1, {}},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(pictures().set_owner(step.owner, step.holds).ok()) << step.owner;
    auto deleted = pictures().collect_pictures();
    ASSERT_TRUE(deleted.ok()) << step.owner;
    EXPECT_EQ(*deleted, step.deleted) << step.owner;
    std::vector<std::string> left;
    for (const auto& hash : {a, b, c}) {
      if (pictures().has_picture(hash)) left.push_back(hash);
    }
    EXPECT_EQ(left, step.left) << step.owner;
  }
}

class SqlitePictures : public ::testing::Test {
 protected:
  std::unique_ptr<SqliteStore> open(SqliteOptions options = {}) {
    auto opened = open_store_in(m_dir.path(), options);
    EXPECT_TRUE(opened.ok()) << opened.error().message;
    return opened.ok() ? std::move(opened.value()) : nullptr;
  }
  ScratchDir m_dir;
};

// A full store refuses the picture as full and keeps nothing of it; a picture put in a group
// of writes goes with the group when it is undone.
TEST_F(SqlitePictures, AFullStoreRefusesAPictureAndAnUndoneGroupTakesItBack) {
  auto store = open({.quota_bytes = std::size_t{256} << 10});
  const std::string big = picture_bytes('b', 1u << 20);
  auto refused = store->put_picture(big);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().category, ErrorCategory::full) << refused.error().message;
  EXPECT_FALSE(store->has_picture(support::sha256_hex(big)));

  ASSERT_TRUE(store->begin().ok());
  auto in_group = store->put_picture("small");
  ASSERT_TRUE(in_group.ok());
  ASSERT_TRUE(store->set_owner("project:1", std::vector<std::string>{*in_group}).ok());
  store->rollback();
  EXPECT_FALSE(store->has_picture(*in_group));
  auto deleted = store->collect_pictures();
  ASSERT_TRUE(deleted.ok());
  EXPECT_EQ(*deleted, 0u);
}

// A store file made before the picture tables gets them on opening, with nothing else
// changed; a reader whose picture is deleted stops with an error instead of reading freed rows.
TEST_F(SqlitePictures, AStoreMadeBeforeThePictureTablesGetsThemOnOpening) {
  {
    auto store = open();
    ASSERT_TRUE(store->set("k", "v").ok());
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((m_dir.path() / k_store_file_name).string().c_str(), &db), SQLITE_OK);
  ASSERT_EQ(
      sqlite3_exec(db, "DROP TABLE picture_refs; DROP TABLE pictures;", nullptr, nullptr, nullptr),
      SQLITE_OK);
  sqlite3_close(db);

  auto store = open();
  EXPECT_EQ(store->get("k"), "v");
  auto hash = store->put_picture(picture_bytes('c', 100000));
  ASSERT_TRUE(hash.ok()) << hash.error().message;
  auto reader = store->open_picture(*hash);
  ASSERT_TRUE(reader);
  auto deleted = store->collect_pictures();
  ASSERT_TRUE(deleted.ok());
  EXPECT_EQ(*deleted, 1u);
  std::vector<char> buffer(100);
  EXPECT_FALSE(reader->read(0, buffer).ok());
}

// A file SQLite cannot open is moved aside and rebuilt from what can be read: the pictures and
// who holds them come back with the rest.
TEST_F(SqlitePictures, PicturesAndTheirOwnersComeBackFromADamagedFile) {
  std::string hash;
  {
    auto store = open();
    hash = *store->put_picture(picture_bytes('d', 50000));
    ASSERT_TRUE(store->set_owner("project:1", std::vector<std::string>{hash}).ok());
  }
  FILE* f = std::fopen((m_dir.path() / k_store_file_name).string().c_str(), "r+b");
  ASSERT_NE(f, nullptr);
  std::fputs("this is not a database file at all, not at all, no.........", f);
  std::fclose(f);
  auto store = open({.on_damage = OnDamage::recover});
  ASSERT_TRUE(store);
  ASSERT_TRUE(store->recovery());
  EXPECT_EQ(store->read_picture(hash), picture_bytes('d', 50000));
  auto deleted = store->collect_pictures();
  ASSERT_TRUE(deleted.ok());
  EXPECT_EQ(*deleted, 0u) << "project:1 still holds it";
}

}  // namespace
}  // namespace korvessa::store
