/*
 * Converts UTF-8 to ICU's UTF-16 strings, applies ICU's rules and converts back. Failures are not
 * reported to the caller: normalisation returns its input unchanged, and comparison falls back to
 * byte order. Collators live in a cache private to each thread, so comparisons need no lock.
 */
#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/unistr.h>

#include <map>
#include <memory>

#include "support/text.hpp"

// Case mapping, normalisation and collation through ICU, the reference implementation of
// these rules (and the library JavaScript engines use).

namespace korvessa::support {

namespace {

icu::UnicodeString to_icu(std::string_view s) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(s.data(), static_cast<int32_t>(s.size())));
}

std::string from_icu(const icu::UnicodeString& u) {
  std::string out;
  u.toUTF8String(out);
  return out;
}

const icu::Locale& turkish() {
  static const icu::Locale locale("tr");
  return locale;
}

// The function pointer selects the form. ICU owns the instance it returns, so it must not be
// deleted here.
std::string normalize(std::string_view s, const icu::Normalizer2* (*instance)(UErrorCode&)) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = instance(status);
  if (U_FAILURE(status) || n == nullptr) return std::string(s);
  icu::UnicodeString out = n->normalize(to_icu(s), status);
  if (U_FAILURE(status)) return std::string(s);
  return from_icu(out);
}

}  // namespace

std::string to_lower_en(std::string_view s) {
  // The root locale is passed explicitly because toLower without one follows the process's default
  // locale, where a Turkish setting would turn "I" into "ı".
  return from_icu(to_icu(s).toLower(icu::Locale::getRoot()));
}

std::string to_lower_tr(std::string_view s) { return from_icu(to_icu(s).toLower(turkish())); }

std::string to_upper_en(std::string_view s) {
  return from_icu(to_icu(s).toUpper(icu::Locale::getRoot()));
}

std::string nfc(std::string_view s) { return normalize(s, &icu::Normalizer2::getNFCInstance); }
std::string nfd(std::string_view s) { return normalize(s, &icu::Normalizer2::getNFDInstance); }
std::string nfkd(std::string_view s) { return normalize(s, &icu::Normalizer2::getNFKDInstance); }

namespace {

// Collators are costly to open, so each thread keeps one per locale.
icu::Collator* collator_for(std::string_view locale) {
  // std::less<> lets find take the string_view without building a string. Entries are never
  // erased, so the returned pointer stays good until the thread ends.
  thread_local std::map<std::string, std::unique_ptr<icu::Collator>, std::less<>> cache;
  auto it = cache.find(locale);
  if (it != cache.end()) return it->second.get();
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale loc = icu::Locale::forLanguageTag(
      icu::StringPiece(locale.data(), static_cast<int32_t>(locale.size())), status);
  std::unique_ptr<icu::Collator> collator;
  if (U_SUCCESS(status)) {
    collator.reset(icu::Collator::createInstance(loc, status));
    if (U_FAILURE(status)) collator.reset();
  }
  if (!collator) {
    // ICU calls do nothing when handed a failed status, so it must be cleared before the root
    // collator is tried.
    status = U_ZERO_ERROR;
    collator.reset(icu::Collator::createInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) collator.reset();
  }
  // Set once before caching; every later user of this collator relies on it.
  if (collator) collator->setStrength(icu::Collator::SECONDARY);
  // Taken before the move empties the unique_ptr. A null result is cached as well, so a locale
  // that failed is not tried again on this thread.
  icu::Collator* raw = collator.get();
  cache.emplace(std::string(locale), std::move(collator));
  return raw;
}

}  // namespace

int compare_case_insensitive(std::string_view a, std::string_view b, std::string_view locale) {
  icu::Collator* collator = collator_for(locale);
  // Byte order is case-sensitive, unlike the collator's, but still gives a consistent order for
  // sorting.
  if (collator == nullptr) return a < b ? -1 : (a == b ? 0 : 1);
  UErrorCode status = U_ZERO_ERROR;
  const UCollationResult r =
      collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                            icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
  if (U_FAILURE(status)) return a < b ? -1 : (a == b ? 0 : 1);
  return r == UCOL_LESS ? -1 : (r == UCOL_EQUAL ? 0 : 1);
}

}  // namespace korvessa::support
