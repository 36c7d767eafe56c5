/*
 * Turns an export record into JSON text, then reads that JSON back and writes it again, to check
 * key order and that nothing is lost on the way.
 */
#include "model/export_record.hpp"

#include <gtest/gtest.h>

namespace korvessa::model {
namespace {

using support::Json;

TEST(ExportRecordJson, KeysInTheirOrder) {
  ExportRecord record{"id1",
                      "p1",
                      "2026-01-02T03:04:05.006Z",
                      "pack.zip",
                      {"etsy", "amazon"},
                      87,
                      "tr",
                      "en",
                      "all",
                      {"tr", "en"},
                      {"sales=all", "folders=TR/EN"}};
  EXPECT_EQ(support::stringify(to_json(record), 0),
            R"({"id":"id1","projectId":"p1","at":"2026-01-02T03:04:05.006Z","fileName":"pack.zip",)"
            R"("platforms":["etsy","amazon"],"score":87,"appLanguage":"tr","outputLanguage":"en",)"
            R"("salesLanguageSelection":"all","salesLanguages":["tr","en"],)"
            R"("packageSummary":["sales=all","folders=TR/EN"]})");
  const ExportRecord back = export_record_from_json(to_json(record));
  // Comparing texts rather than records makes key order count as well as the values.
  EXPECT_EQ(support::stringify(to_json(back), 0), support::stringify(to_json(record), 0));
  // A record with nothing but an id still reads, and its absent score tests false.
  EXPECT_FALSE(export_record_from_json(Json::parse(R"({"id":"x"})")).score);
}

}  // namespace
}  // namespace korvessa::model
