#pragma once
// The two stores a suite runs against: the one held in memory and the SQLite file.

#include <gtest/gtest.h>

#include <string>

namespace korvessa::store::test_support {

enum class StoreKind { memory, sqlite };

// Both kinds, named in the cases' names.
inline auto store_kinds() { return ::testing::Values(StoreKind::memory, StoreKind::sqlite); }
inline std::string store_kind_name(const ::testing::TestParamInfo<StoreKind>& info) {
  return info.param == StoreKind::memory ? "memory" : "sqlite";
}

}  // namespace korvessa::store::test_support
