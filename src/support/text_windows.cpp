#include <windows.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "support/text.hpp"

// Case mapping, normalisation and collation through Win32 NLS (LCMapStringEx,
// NormalizeString, CompareStringEx). NLS maps case one unit to one unit, where the rules the
// program follows (ICU's, and JavaScript's toLowerCase/toUpperCase) use Unicode's full case
// mappings. The few places where the two differ are settled here, before and after NLS:
// the one-to-many mappings of SpecialCasing.txt (upper-casing "ß" gives "SS", English
// lower-casing of "İ" gives "i̇"), the Greek final sigma, and Turkish "I" with a dot above.

namespace korvessa::support {

namespace {

// Full upper-case mappings of SpecialCasing.txt that have no single-unit form (unconditional
// entries; Unicode 14). Each result is already upper case, so NLS leaves it as it is.
struct FullMapping {
  char32_t code_point;
  std::u16string_view upper;
};
// clang-format off
constexpr FullMapping k_full_upper[] = {
    // code point, its full upper-case form, its name
    {0x00DF, u"SS"},                          // latin small letter sharp s
    {0x0149, u"\u02BCN"},                     // latin small letter n preceded by apostrophe
    {0x01F0, u"J\u030C"},                     // latin small letter j with caron
    {0x0390, u"\u0399\u0308\u0301"},          // greek small letter iota with dialytika and tonos
    {0x03B0, u"\u03A5\u0308\u0301"},          // greek small letter upsilon with dialytika and tonos
    {0x0587, u"\u0535\u0552"},                // armenian small ligature ech yiwn
    {0x1E96, u"H\u0331"},                     // latin small letter h with line below
    {0x1E97, u"T\u0308"},                     // latin small letter t with diaeresis
    {0x1E98, u"W\u030A"},                     // latin small letter w with ring above
    {0x1E99, u"Y\u030A"},                     // latin small letter y with ring above
    {0x1E9A, u"A\u02BE"},                     // latin small letter a with right half ring
    {0x1F50, u"\u03A5\u0313"},                // greek small letter upsilon with psili
    {0x1F52, u"\u03A5\u0313\u0300"},          // greek small letter upsilon with psili and varia
    {0x1F54, u"\u03A5\u0313\u0301"},          // greek small letter upsilon with psili and oxia
    {0x1F56, u"\u03A5\u0313\u0342"},          // greek small letter upsilon with psili and perispome
    {0x1F80, u"\u1F08\u0399"},                // greek small letter alpha with psili and ypogegramme
    {0x1F81, u"\u1F09\u0399"},                // greek small letter alpha with dasia and ypogegramme
    {0x1F82, u"\u1F0A\u0399"},                // greek small letter alpha with psili and varia and y
    {0x1F83, u"\u1F0B\u0399"},                // greek small letter alpha with dasia and varia and y
    {0x1F84, u"\u1F0C\u0399"},                // greek small letter alpha with psili and oxia and yp
    {0x1F85, u"\u1F0D\u0399"},                // greek small letter alpha with dasia and oxia and yp
    {0x1F86, u"\u1F0E\u0399"},                // greek small letter alpha with psili and perispomeni
    {0x1F87, u"\u1F0F\u0399"},                // greek small letter alpha with dasia and perispomeni
    {0x1F88, u"\u1F08\u0399"},                // greek capital letter alpha with psili and prosgegra
    {0x1F89, u"\u1F09\u0399"},                // greek capital letter alpha with dasia and prosgegra
    {0x1F8A, u"\u1F0A\u0399"},                // greek capital letter alpha with psili and varia and
    {0x1F8B, u"\u1F0B\u0399"},                // greek capital letter alpha with dasia and varia and
    {0x1F8C, u"\u1F0C\u0399"},                // greek capital letter alpha with psili and oxia and 
    {0x1F8D, u"\u1F0D\u0399"},                // greek capital letter alpha with dasia and oxia and 
    {0x1F8E, u"\u1F0E\u0399"},                // greek capital letter alpha with psili and perispome
    {0x1F8F, u"\u1F0F\u0399"},                // greek capital letter alpha with dasia and perispome
    {0x1F90, u"\u1F28\u0399"},                // greek small letter eta with psili and ypogegrammeni
    {0x1F91, u"\u1F29\u0399"},                // greek small letter eta with dasia and ypogegrammeni
    {0x1F92, u"\u1F2A\u0399"},                // greek small letter eta with psili and varia and ypo
    {0x1F93, u"\u1F2B\u0399"},                // greek small letter eta with dasia and varia and ypo
    {0x1F94, u"\u1F2C\u0399"},                // greek small letter eta with psili and oxia and ypog
    {0x1F95, u"\u1F2D\u0399"},                // greek small letter eta with dasia and oxia and ypog
    {0x1F96, u"\u1F2E\u0399"},                // greek small letter eta with psili and perispomeni a
    {0x1F97, u"\u1F2F\u0399"},                // greek small letter eta with dasia and perispomeni a
    {0x1F98, u"\u1F28\u0399"},                // greek capital letter eta with psili and prosgegramm
    {0x1F99, u"\u1F29\u0399"},                // greek capital letter eta with dasia and prosgegramm
    {0x1F9A, u"\u1F2A\u0399"},                // greek capital letter eta with psili and varia and p
    {0x1F9B, u"\u1F2B\u0399"},                // greek capital letter eta with dasia and varia and p
    {0x1F9C, u"\u1F2C\u0399"},                // greek capital letter eta with psili and oxia and pr
    {0x1F9D, u"\u1F2D\u0399"},                // greek capital letter eta with dasia and oxia and pr
    {0x1F9E, u"\u1F2E\u0399"},                // greek capital letter eta with psili and perispomeni
    {0x1F9F, u"\u1F2F\u0399"},                // greek capital letter eta with dasia and perispomeni
    {0x1FA0, u"\u1F68\u0399"},                // greek small letter omega with psili and ypogegramme
    {0x1FA1, u"\u1F69\u0399"},                // greek small letter omega with dasia and ypogegramme
    {0x1FA2, u"\u1F6A\u0399"},                // greek small letter omega with psili and varia and y
    {0x1FA3, u"\u1F6B\u0399"},                // greek small letter omega with dasia and varia and y
    {0x1FA4, u"\u1F6C\u0399"},                // greek small letter omega with psili and oxia and yp
    {0x1FA5, u"\u1F6D\u0399"},                // greek small letter omega with dasia and oxia and yp
    {0x1FA6, u"\u1F6E\u0399"},                // greek small letter omega with psili and perispomeni
    {0x1FA7, u"\u1F6F\u0399"},                // greek small letter omega with dasia and perispomeni
    {0x1FA8, u"\u1F68\u0399"},                // greek capital letter omega with psili and prosgegra
    {0x1FA9, u"\u1F69\u0399"},                // greek capital letter omega with dasia and prosgegra
    {0x1FAA, u"\u1F6A\u0399"},                // greek capital letter omega with psili and varia and
    {0x1FAB, u"\u1F6B\u0399"},                // greek capital letter omega with dasia and varia and
    {0x1FAC, u"\u1F6C\u0399"},                // greek capital letter omega with psili and oxia and 
    {0x1FAD, u"\u1F6D\u0399"},                // greek capital letter omega with dasia and oxia and 
    {0x1FAE, u"\u1F6E\u0399"},                // greek capital letter omega with psili and perispome
    {0x1FAF, u"\u1F6F\u0399"},                // greek capital letter omega with dasia and perispome
    {0x1FB2, u"\u1FBA\u0399"},                // greek small letter alpha with varia and ypogegramme
    {0x1FB3, u"\u0391\u0399"},                // greek small letter alpha with ypogegrammeni
    {0x1FB4, u"\u0386\u0399"},                // greek small letter alpha with oxia and ypogegrammen
    {0x1FB6, u"\u0391\u0342"},                // greek small letter alpha with perispomeni
    {0x1FB7, u"\u0391\u0342\u0399"},          // greek small letter alpha with perispomeni and ypoge
    {0x1FBC, u"\u0391\u0399"},                // greek capital letter alpha with prosgegrammeni
    {0x1FC2, u"\u1FCA\u0399"},                // greek small letter eta with varia and ypogegrammeni
    {0x1FC3, u"\u0397\u0399"},                // greek small letter eta with ypogegrammeni
    {0x1FC4, u"\u0389\u0399"},                // greek small letter eta with oxia and ypogegrammeni
    {0x1FC6, u"\u0397\u0342"},                // greek small letter eta with perispomeni
    {0x1FC7, u"\u0397\u0342\u0399"},          // greek small letter eta with perispomeni and ypogegr
    {0x1FCC, u"\u0397\u0399"},                // greek capital letter eta with prosgegrammeni
    {0x1FD2, u"\u0399\u0308\u0300"},          // greek small letter iota with dialytika and varia
    {0x1FD3, u"\u0399\u0308\u0301"},          // greek small letter iota with dialytika and oxia
    {0x1FD6, u"\u0399\u0342"},                // greek small letter iota with perispomeni
    {0x1FD7, u"\u0399\u0308\u0342"},          // greek small letter iota with dialytika and perispom
    {0x1FE2, u"\u03A5\u0308\u0300"},          // greek small letter upsilon with dialytika and varia
    {0x1FE3, u"\u03A5\u0308\u0301"},          // greek small letter upsilon with dialytika and oxia
    {0x1FE4, u"\u03A1\u0313"},                // greek small letter rho with psili
    {0x1FE6, u"\u03A5\u0342"},                // greek small letter upsilon with perispomeni
    {0x1FE7, u"\u03A5\u0308\u0342"},          // greek small letter upsilon with dialytika and peris
    {0x1FF2, u"\u1FFA\u0399"},                // greek small letter omega with varia and ypogegramme
    {0x1FF3, u"\u03A9\u0399"},                // greek small letter omega with ypogegrammeni
    {0x1FF4, u"\u038F\u0399"},                // greek small letter omega with oxia and ypogegrammen
    {0x1FF6, u"\u03A9\u0342"},                // greek small letter omega with perispomeni
    {0x1FF7, u"\u03A9\u0342\u0399"},          // greek small letter omega with perispomeni and ypoge
    {0x1FFC, u"\u03A9\u0399"},                // greek capital letter omega with prosgegrammeni
    {0xFB00, u"FF"},                          // latin small ligature ff
    {0xFB01, u"FI"},                          // latin small ligature fi
    {0xFB02, u"FL"},                          // latin small ligature fl
    {0xFB03, u"FFI"},                         // latin small ligature ffi
    {0xFB04, u"FFL"},                         // latin small ligature ffl
    {0xFB05, u"ST"},                          // latin small ligature long s t
    {0xFB06, u"ST"},                          // latin small ligature st
    {0xFB13, u"\u0544\u0546"},                // armenian small ligature men now
    {0xFB14, u"\u0544\u0535"},                // armenian small ligature men ech
    {0xFB15, u"\u0544\u053B"},                // armenian small ligature men ini
    {0xFB16, u"\u054E\u0546"},                // armenian small ligature vew now
    {0xFB17, u"\u0544\u053D"},                // armenian small ligature men xeh
};
// clang-format on

const FullMapping* full_upper(char32_t c) {
  const auto* it =
      std::lower_bound(std::begin(k_full_upper), std::end(k_full_upper), c,
                       [](const FullMapping& m, char32_t v) { return m.code_point < v; });
  return it != std::end(k_full_upper) && it->code_point == c ? it : nullptr;
}

const wchar_t* wide(const std::u16string& s) { return reinterpret_cast<const wchar_t*>(s.c_str()); }

void append_utf16(std::u16string& out, char32_t c) {
  if (c > 0xFFFF) {
    const char32_t v = c - 0x10000;
    out += static_cast<char16_t>(0xD800 + (v >> 10));
    out += static_cast<char16_t>(0xDC00 + (v & 0x3FF));
  } else {
    out += static_cast<char16_t>(c);
  }
}

// LCMapStringEx over `s`; `s` itself when NLS refuses.
std::u16string map_case(const wchar_t* locale, DWORD flags, const std::u16string& s) {
  if (s.empty()) return s;
  const int size = static_cast<int>(s.size());
  const int needed = LCMapStringEx(locale, flags, wide(s), size, nullptr, 0, nullptr, nullptr, 0);
  if (needed <= 0) return s;
  std::u16string out(static_cast<std::size_t>(needed), u'\0');
  const int got =
      LCMapStringEx(locale, flags, wide(s), size, reinterpret_cast<wchar_t*>(out.data()), needed,
                    nullptr, nullptr, 0);
  if (got <= 0) return s;
  out.resize(static_cast<std::size_t>(got));
  return out;
}

constexpr DWORD k_lower = LCMAP_LOWERCASE | LCMAP_LINGUISTIC_CASING;
constexpr DWORD k_upper = LCMAP_UPPERCASE | LCMAP_LINGUISTIC_CASING;

std::u16string single(char32_t c) {
  std::u16string s;
  append_utf16(s, c);
  return s;
}

// Unicode's "cased": a letter with a case (upper, lower or title).
bool is_cased(char32_t c) {
  const std::u16string s = single(c);
  WORD type = 0;
  if (c <= 0xFFFF && GetStringTypeW(CT_CTYPE1, wide(s), 1, &type) &&
      (type & (C1_UPPER | C1_LOWER))) {
    return true;
  }
  return map_case(L"en-US", k_lower, s) != s || map_case(L"en-US", k_upper, s) != s;
}

// Unicode's "case-ignorable": marks, format characters, modifiers and the few punctuation
// marks inside words (apostrophes, full stops, colons, the middle dot).
bool is_case_ignorable(char32_t c) {
  // clang-format off
  static constexpr char32_t k_inside_words[] = {
      0x0027, 0x002E, 0x003A, 0x005E, 0x0060, 0x00A8, 0x00AD, 0x00AF, 0x00B4, 0x00B7, 0x00B8,
      0x0387, 0x05F4, 0x2018, 0x2019, 0x2024, 0x2027, 0xFE13, 0xFE52, 0xFE55, 0xFF07, 0xFF0E,
      0xFF1A,
  };
  // clang-format on
  if (std::find(std::begin(k_inside_words), std::end(k_inside_words), c) !=
      std::end(k_inside_words)) {
    return true;
  }
  if (c >= 0x200B && c <= 0x200F) return true;  // zero-width and direction marks
  if (c > 0xFFFF) return false;
  const std::u16string s = single(c);
  WORD type1 = 0;
  WORD type3 = 0;
  // Letters with a diacritic ("ά") are typed as non-spacing too; they are letters.
  if (!GetStringTypeW(CT_CTYPE1, wide(s), 1, &type1) || (type1 & C1_ALPHA)) return false;
  return GetStringTypeW(CT_CTYPE3, wide(s), 1, &type3) && (type3 & (C3_NONSPACING | C3_DIACRITIC));
}

// Whether the capital sigma at `text[i]` ends a word: a cased letter before it and none after
// it, case-ignorable characters skipped on both sides.
bool is_final_sigma(const std::u32string& text, std::size_t i) {
  std::size_t before = i;
  while (before > 0 && is_case_ignorable(text[before - 1])) --before;
  if (before == 0 || !is_cased(text[before - 1])) return false;
  std::size_t after = i + 1;
  while (after < text.size() && is_case_ignorable(text[after])) ++after;
  return after == text.size() || !is_cased(text[after]);
}

enum class Language { english, turkish };

std::string lower(std::string_view s, Language language) {
  const std::u32string text = to_utf32(s);
  const wchar_t* locale = language == Language::turkish ? L"tr-TR" : L"en-US";
  std::u16string out;
  std::u16string run;  // characters NLS maps as they are
  const auto flush = [&] {
    out += map_case(locale, k_lower, run);
    run.clear();
  };
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == 0x03A3) {
      flush();
      out += is_final_sigma(text, i) ? u'\u03C2' : u'\u03C3';
    } else if (c == 0x0130 && language == Language::english) {
      flush();
      out += u"i\u0307";
    } else if (c == U'I' && language == Language::turkish && i + 1 < text.size() &&
               text[i + 1] == 0x0307) {
      flush();
      out += u'i';  // the dot above joins the i
      ++i;
    } else {
      append_utf16(run, c);
    }
  }
  flush();
  return from_utf16(out);
}

std::string normalize(std::string_view s, NORM_FORM form) {
  const std::u16string in = to_utf16(s);
  if (in.empty()) return std::string(s);
  const int size = static_cast<int>(in.size());
  int capacity = NormalizeString(form, wide(in), size, nullptr, 0);
  // The first answer is an estimate; a second try gets the exact size it asks for.
  for (int attempt = 0; attempt < 3 && capacity > 0; ++attempt) {
    std::u16string out(static_cast<std::size_t>(capacity), u'\0');
    const int got =
        NormalizeString(form, wide(in), size, reinterpret_cast<wchar_t*>(out.data()), capacity);
    if (got > 0) {
      out.resize(static_cast<std::size_t>(got));
      return from_utf16(out);
    }
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER) break;
    capacity = -got;
  }
  return std::string(s);
}

}  // namespace

std::string to_lower_en(std::string_view s) { return lower(s, Language::english); }

std::string to_lower_tr(std::string_view s) { return lower(s, Language::turkish); }

std::string to_upper_en(std::string_view s) {
  std::u16string in;
  for (const char32_t c : to_utf32(s)) {
    if (const FullMapping* m = full_upper(c)) {
      in += m->upper;
    } else {
      append_utf16(in, c);
    }
  }
  return from_utf16(map_case(L"en-US", k_upper, in));
}

std::string nfc(std::string_view s) { return normalize(s, NormalizationC); }
std::string nfd(std::string_view s) { return normalize(s, NormalizationD); }
std::string nfkd(std::string_view s) { return normalize(s, NormalizationKD); }

namespace {

// A character NLS orders after every Latin letter, so that "h" followed by it sorts after
// every "h..." and before "i".
constexpr char16_t k_after_letters = u'\u9FA5';

// `s` rewritten so that NLS orders the dotted and dotless i as the root and Turkish
// collations do, where NLS (Wine's at least) treats the dotless i as a plain i. In the root
// order "ı" is a letter of its own right after "i"; in Turkish it comes between "h" and "i",
// "I" is its capital and "İ" the capital of "i".
std::u16string collation_form(std::string_view s, Language language) {
  std::u16string out;
  for (const char16_t c : to_utf16(s)) {
    if (language == Language::turkish && (c == u'I' || c == u'\u0131')) {
      out += u'h';
      out += k_after_letters;
    } else if (language == Language::turkish && c == u'\u0130') {
      out += u'i';
    } else if (language == Language::english && c == u'\u0131') {
      out += u'i';
      out += k_after_letters;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

int compare_case_insensitive(std::string_view a, std::string_view b, std::string_view locale) {
  const Language language = locale.substr(0, 2) == "tr" && (locale.size() == 2 || locale[2] == '-')
                                ? Language::turkish
                                : Language::english;
  const std::u16string wa = collation_form(a, language);
  const std::u16string wb = collation_form(b, language);
  const std::u16string name = to_utf16(locale);
  // Case ties, accents count; punctuation sorts as symbols rather than being ignored, as in
  // the root collation.
  constexpr DWORD k_flags = LINGUISTIC_IGNORECASE | SORT_STRINGSORT;
  int r = CompareStringEx(wide(name), k_flags, wide(wa), static_cast<int>(wa.size()), wide(wb),
                          static_cast<int>(wb.size()), nullptr, nullptr, 0);
  if (r == 0) {
    r = CompareStringEx(LOCALE_NAME_INVARIANT, k_flags, wide(wa), static_cast<int>(wa.size()),
                        wide(wb), static_cast<int>(wb.size()), nullptr, nullptr, 0);
  }
  if (r == 0) return a < b ? -1 : (a == b ? 0 : 1);
  return r - CSTR_EQUAL;
}

}  // namespace korvessa::support
