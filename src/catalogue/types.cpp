/*
 * Looks up a language's member in a localised record. Both find methods go through member_for, and
 * both get methods build on find, so a language key is recognised in one place only.
 */
#include "catalogue/types.hpp"

namespace korvessa::catalogue {

namespace {

// Shared by both record kinds: the member for `lang`, or nullptr for an unknown key.
template <typename Record, typename Member>
const Member* member_for(const Record& record, std::string_view lang) {
  if (lang == "tr") return &record.tr;
  if (lang == "en") return &record.en;
  if (lang == "zh") return &record.zh;
  if (lang == "hi") return &record.hi;
  if (lang == "es") return &record.es;
  if (lang == "ar") return &record.ar;
  return nullptr;
}

}  // namespace

const std::string* LocalizedText::find(std::string_view lang) const {
  return member_for<LocalizedText, std::string>(*this, lang);
}

// The fallback depends on the key, not the content: a known language with an empty text returns
// that empty text, not the English one.
const std::string& LocalizedText::get(std::string_view lang) const {
  const std::string* text = find(lang);
  return text != nullptr ? *text : en;
}

const std::vector<std::string>* LocalizedList::find(std::string_view lang) const {
  return member_for<LocalizedList, std::vector<std::string>>(*this, lang);
}

// The reference points into this record and must not outlive it.
const std::vector<std::string>& LocalizedList::get(std::string_view lang) const {
  const std::vector<std::string>* list = find(lang);
  return list != nullptr ? *list : en;
}

}  // namespace korvessa::catalogue
