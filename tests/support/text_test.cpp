/*
 * Checks the UTF-8 text helpers in two ways. The first cases compare them with fixed tables that
 * include damaged bytes, Turkish letters and limits falling inside a character. The
 * NodeDifferential cases then build JavaScript expressions for the same operations, have node
 * evaluate them in one batch and compare the answers by position, so the loops that build and the
 * loops that check must run in the same order. Those cases are skipped where node is not
 * available.
 */
#include "support/text.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "node.hpp"

namespace korvessa::support {
namespace {

using testing::js_text;
using testing::node_eval;

// Texts that exercise every width of UTF-8 and UTF-16: ASCII, Turkish, CJK, astral emoji,
// combining sequences, a flag (two astral characters) and a zero-width joiner sequence.
const std::vector<std::string> k_texts = {
    "",
    "abc",
    "Çiçek ğüşöı İstanbul",
    "中文标题",
    "😀",
    "a😀b",
    "e\u0301",
    "🇹🇷 Türkiye",
    "👩‍💻 dev",
    "𝐀𝐁𝐂 math",
    "مرحبا بالعالم",
    "नमस्ते दुनिया",
};

// A valid character counts one unit up to U+FFFF and two above it. In damaged input each byte
// counts by itself, so F4 90 80 80 gives 4.
TEST(Utf16, LengthCountsCodeUnits) {
  struct Case {
    std::string text;
    std::size_t units;
  };
  const Case cases[] = {
      {"", 0},
      {"abc", 3},
      {"ğ", 1},
      {"中文", 2},
      {"😀", 2},
      {"a😀b", 4},
      {"e\u0301", 2},
      {"\xff", 1},              // a stray byte counts one unit
      {"\xe4\xb8", 2},          // a cut three-byte sequence: two stray bytes
      {"\xed\xa0\x80", 3},      // an encoded surrogate is not valid UTF-8
      {"\xc0\xaf", 2},          // overlong form of "/"
      {"\xf4\x90\x80\x80", 4},  // beyond U+10FFFF
  };
  for (const auto& c : cases) EXPECT_EQ(utf16_length(c.text), c.units) << testing::hex(c.text);
}

// Limits are in UTF-16 units while the strings are UTF-8. In "a😀b" a limit of 2 has room for "a"
// and half the emoji, so the emoji is dropped whole; a limit of 3 keeps it.
TEST(Utf16, CutNeverSplitsACharacter) {
  struct Case {
    std::string text;
    std::size_t max;
    std::string out;
  };
  const Case cases[] = {
      {"a😀b", 0, ""},    {"a😀b", 1, "a"},   {"a😀b", 2, "a"}, {"a😀b", 3, "a😀"},
      {"a😀b", 9, "a😀b"}, {"中文", 1, "中"}, {"ğü", 1, "ğ"},  {"😀😀", 3, "😀"},
  };
  for (const auto& c : cases) EXPECT_EQ(cut_utf16(c.text, c.max), c.out) << c.text << " " << c.max;
  EXPECT_EQ(slice_utf16("a😀b", 2), "a");
}

TEST(Utf16, CutIsTheLongestWholePrefixForEveryLimit) {
  std::vector<std::string> texts = k_texts;
  texts.push_back("ab\xff\xe4\xb8 cd");  // stray bytes stay as they are
  for (const auto& text : texts) {
    const std::size_t total = utf16_length(text);
    // Runs one past the total so that a limit beyond the end is covered as well as the exact
    // length.
    for (std::size_t n = 0; n <= total + 1; ++n) {
      const std::string cut = cut_utf16(text, n);
      ASSERT_EQ(text.compare(0, cut.size(), cut), 0) << "not a prefix: " << text << " " << n;
      const std::size_t len = utf16_length(cut);
      EXPECT_LE(len, n) << text << " " << n;
      // At most one surrogate pair is left out, and only when the limit falls inside it.
      EXPECT_GE(len + 1, std::min(n, total)) << text << " " << n;
      // Going through UTF-32 turns a stray byte into U+FFFD, so this check works only for
      // undamaged text. There, a cut inside a sequence would come back changed.
      if (text.find('\xff') == std::string::npos) {
        EXPECT_EQ(to_utf8(to_utf32(cut)), cut) << "cut inside a sequence: " << text << " " << n;
      }
      if (n >= total) {
        EXPECT_EQ(cut, text);
      }
    }
  }
}

TEST(Utf16, ConversionsRoundTripAndReplaceDamage) {
  for (const auto& text : k_texts) {
    EXPECT_EQ(from_utf16(to_utf16(text)), text);
    EXPECT_EQ(to_utf8(to_utf32(text)), text);
    // Ties the counting function to the real conversion, so the two cannot drift apart.
    EXPECT_EQ(to_utf16(text).size(), utf16_length(text));
  }
  // Damage is replaced, not dropped or reported: one U+FFFD stands for the bad byte, and the text
  // around it survives.
  EXPECT_EQ(to_utf32("a\xff"), std::u32string(U"a\uFFFD"));
  EXPECT_EQ(from_utf16(u"x\xD800y"), "x\uFFFDy");  // lone high surrogate
  EXPECT_EQ(from_utf16(u"\xDC00"), "\uFFFD");      // lone low surrogate
  EXPECT_EQ(to_utf8(U"\x110000"), "\uFFFD");
}

TEST(CaseRules, EnglishAndTurkishDifferOnDottedAndDotlessI) {
  struct Case {
    std::string in;
    std::string en;
    std::string tr;
  };
  // Lowering "İ" by the English rules gives i followed by the combining dot U+0307, two code
  // points from one; the Turkish rules give a plain i. A capital sigma becomes "ς" at the end of a
  // word and "σ" elsewhere, so letters cannot be lowered one at a time without their neighbours.
  const Case cases[] = {
      {"I", "i", "ı"},
      {"İ", "i\u0307", "i"},
      {"ı", "ı", "ı"},
      {"i", "i", "i"},
      {"İSTANBUL ISPARTA", "i\u0307stanbul isparta", "istanbul ısparta"},
      {"ÇOCUK DUVAR-POSTERİ", "çocuk duvar-posteri\u0307", "çocuk duvar-posteri"},
      {"ΟΔΟΣ", "οδος", "οδος"},              // final sigma
      {"ΆΣ ΣΆ", "άς σά", "άς σά"},           // after and before an accented letter
      {"ΑΣ'Β ΑΣ.", "ασ'β ας.", "ασ'β ας."},  // across and before punctuation in words
      {"Straße", "straße", "straße"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_lower_en(c.in), c.en) << c.in;
    EXPECT_EQ(to_lower_tr(c.in), c.tr) << c.in;
  }
  // One letter becomes two, so the result may have more characters than the input.
  EXPECT_EQ(to_upper_en("straße"), "STRASSE");
  EXPECT_EQ(to_upper_en("istanbul"), "ISTANBUL");
}

TEST(Normalisation, CompatibilityDecompositionWithoutMarks) {
  struct Case {
    std::string in;
    std::string out;  // nfkd then strip_combining_marks
  };
  // Decomposition has to come first: it splits "ế" into e, U+0302 and U+0301, and only then can
  // the marks be removed. A precomposed letter given straight to the stripping step holds no
  // separate mark to remove.
  const Case cases[] = {
      {"ﬁyat", "fiyat"},                       // ligature
      {"Ｆｕｌｌ　ｗｉｄｔｈ", "Full width"},  // full-width letters and ideographic space
      {"Tiếng Việt", "Tieng Viet"},            // stacked marks
      {"Çiçek ğüşö", "Cicek guso"},
      {"ı", "ı"},  // dotless i has no decomposition
      {"²", "2"},
      {"ﻻ", "لا"},             // Arabic ligature
      {"مَرْحَبًا", "مَرْحَبًا"},      // Arabic harakat lie outside U+0300..U+036F
      {"e\u20DD", "e\u20DD"},  // enclosing mark outside the range stays
  };
  for (const auto& c : cases) EXPECT_EQ(strip_combining_marks(nfkd(c.in)), c.out) << c.in;
  EXPECT_EQ(nfd("é"), "e\u0301");
  EXPECT_EQ(nfc("e\u0301"), "é");
  EXPECT_EQ(nfd("ﬁ"), "ﬁ");  // canonical decomposition keeps the ligature
  // Tests both ends of the removed range: U+0300 and U+036F go, and U+0370, the next code point,
  // stays.
  EXPECT_EQ(strip_combining_marks("a\u0300\u036F\u0370b"), "a\u0370b");
  // 0xCC begins the encoding of U+0300, but no second byte follows, so the function must not read
  // past the end.
  EXPECT_EQ(strip_combining_marks("\xcc"), "\xcc");  // a stray lead byte is kept as is
}

TEST(Spaces, TrimAndCollapseUseTheJavaScriptSet) {
  struct Case {
    std::string in;
    std::string trimmed;
    std::string collapsed;
  };
  // Trimming leaves inner white space as it was, while collapsing turns each inner run, line
  // breaks included, into one plain space and trims as well.
  const Case cases[] = {
      {"", "", ""},
      {"  a  ", "a", "a"},
      {"\t a \n\r b \v\f", "a \n\r b", "a b"},
      {"\u00A0x\u3000y\uFEFF", "x\u3000y", "x y"},
      {"\u2028a\u2029", "a", "a"},
      {"a\u200Bb", "a\u200Bb", "a\u200Bb"},  // zero-width space is not white space
      {"a\u180Eb", "a\u180Eb", "a\u180Eb"},  // nor the Mongolian vowel separator
      {"\u2000\u200A", "", ""},
      {"Çiçek   \t posteri", "Çiçek   \t posteri", "Çiçek posteri"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim(c.in), c.trimmed) << testing::hex(c.in);
    EXPECT_EQ(collapse_spaces(c.in), c.collapsed) << testing::hex(c.in);
  }
}

TEST(Spaces, CleanTextKeepsLineFeeds) {
  struct Case {
    std::string in;
    std::string fallback;
    std::string out;
  };
  // The fallback is chosen after cleaning, not before. "\r\n \t\n" becomes "\n \n" once line ends
  // and blanks are reduced, trimming empties it, and the result is "-".
  const Case cases[] = {
      {"  a \t b\r\nc  ", "-", "a b\nc"},
      {"line one\r\n\r\nline two", "-", "line one\n\nline two"},
      {"a \n  b", "-", "a \n b"},
      {"\r\n \t\n", "-", "-"},
      {"", "yok", "yok"},
      {"a\rb", "-", "a\rb"},  // a lone CR is not a line break pair
  };
  for (const auto& c : cases) EXPECT_EQ(clean_text(c.in, c.fallback), c.out) << c.in;
}

TEST(Collation, CaseInsensitiveAndLocaleAware) {
  struct Case {
    std::string a;
    std::string b;
    std::string locale;
    int sign;
  };
  const Case cases[] = {
      {"TikTok", "TikTok Shop", "en", -1},
      {"etsy", "Etsy", "en", 0},
      {"eBay", "Etsy", "en", -1},
      {"Amazon", "amazon", "tr", 0},
      {"résumé", "resume", "en", 1},  // accents count
      {"Çiçek", "Dolap", "tr", -1},
      {"Çiçek", "Cuma", "tr", 1},   // ç is its own letter after c in Turkish
      {"Çiçek", "Cuma", "en", -1},  // but only an accented c in English
      {"zebra", "Äpfel", "en", 1},
      {"", "a", "en", -1},
      {"ılık", "iyi", "en", 1},   // the dotless i is a letter after i
      {"ılık", "iyi", "tr", -1},  // and in Turkish the one before it
      {"ISIK", "ısık", "tr", 0},  // with I as its capital
      {"İnce", "ince", "tr", 0},  // and İ the capital of i
      {"ISIK", "isik", "en", 0},
  };
  // Only the sign of a comparison carries meaning, so it is reduced to -1, 0 or 1 before the
  // check.
  const auto sign = [](int v) { return (v > 0) - (v < 0); };
  for (const auto& c : cases) {
    EXPECT_EQ(sign(compare_case_insensitive(c.a, c.b, c.locale)), c.sign)
        << c.a << " vs " << c.b << " in " << c.locale;
    // Swapping the arguments must flip the sign, as a sort needs from a consistent order.
    EXPECT_EQ(sign(compare_case_insensitive(c.b, c.a, c.locale)), -c.sign);
  }
  // An unknown tag still compares.
  EXPECT_LT(compare_case_insensitive("a", "b", "not a locale!"), 0);
}

// ---- The same helpers against node's JavaScript ----

const std::vector<std::string> k_case_inputs = {
    "I",           "İ",
    "ı",           "i",
    "İSTANBUL",    "ISPARTA ılık",
    "Diyarbakır",  "ÇOCUK DUVAR-POSTERİ",
    "straße",      "STRASSE",
    "ΟΔΟΣ ΣΟΦΟΣ",  "Σ",
    "ΑΣ.",         "ǅungla",
    "ﬁ",           "ŉ",
    "Ǆ",           "ß",
    "Ａ",          "𐐀 Deseret",
    "MİXED İi Iı", "ԱՐՄԵՆ",
    "ΐ",           "Ω",
    "K",           "Å",
    "e\u0301",     "",
};

// Each input adds three expressions, so the answers for input i start at 3 * i.
TEST(NodeDifferential, CaseRules) {
  KORVESSA_REQUIRE_NODE();
  std::vector<std::string> exprs;
  for (const auto& s : k_case_inputs) {
    exprs.push_back(js_text(s) + ".toLowerCase()");
    exprs.push_back(js_text(s) + ".toLocaleLowerCase('tr')");
    exprs.push_back(js_text(s) + ".toUpperCase()");
  }
  const auto js = node_eval(exprs);
  // Has to stop the test on a mismatch: node_eval returns an empty vector when it gets no answers,
  // and the indexing below would then run out of bounds.
  ASSERT_EQ(js.size(), exprs.size());
  for (std::size_t i = 0; i < k_case_inputs.size(); ++i) {
    const auto& s = k_case_inputs[i];
    EXPECT_EQ(to_lower_en(s), js[3 * i]) << s;
    EXPECT_EQ(to_lower_tr(s), js[3 * i + 1]) << s;
    EXPECT_EQ(to_upper_en(s), js[3 * i + 2]) << s;
  }
}

TEST(NodeDifferential, NormalisationAndMarkStripping) {
  KORVESSA_REQUIRE_NODE();
  const std::vector<std::string> inputs = {
      "ﬁﬂﬀ ligatures",
      "Ｆｕｌｌ　ｗｉｄｔｈ１２３",
      "Tiếng Việt có dấu",
      "Çiçek ğüşöı İ",
      "مَرْحَبًا ﻻ ﷲ",
      "Ångström ℃ ㎏ ½",
      "Ǆ ǅ ǆ",
      "한국어",
      "ｶﾀｶﾅ",
      "ñ Ñ ü Ü",
      "ǖ ǘ ǚ ǜ",
      "𝐀𝐁𝐂",
      "नमस्ते",
      "Ω Ω K",
      "ḱṷṓn",
      "",
  };
  std::vector<std::string> exprs;
  for (const auto& s : inputs) {
    exprs.push_back(js_text(s) + ".normalize('NFKD').replace(/[\\u0300-\\u036f]/g, '')");
    exprs.push_back(js_text(s) + ".normalize('NFD')");
    exprs.push_back(js_text(s) + ".normalize('NFC')");
    exprs.push_back(js_text(s) + ".normalize('NFKD')");
  }
  const auto js = node_eval(exprs);
  ASSERT_EQ(js.size(), exprs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const auto& s = inputs[i];
    // Four answers belong to each input, in the order pushed above; a new expression there changes
    // this stride and the offsets.
    EXPECT_EQ(strip_combining_marks(nfkd(s)), js[4 * i]) << s;
    EXPECT_EQ(nfd(s), js[4 * i + 1]) << s;
    EXPECT_EQ(nfc(s), js[4 * i + 2]) << s;
    EXPECT_EQ(nfkd(s), js[4 * i + 3]) << s;
  }
}

TEST(NodeDifferential, Utf16LengthsAndSlices) {
  KORVESSA_REQUIRE_NODE();
  std::vector<std::string> exprs;
  for (const auto& s : k_texts) exprs.push_back(js_text(s) + ".length");
  // slice() may cut a pair in half; the helper leaves the whole pair out instead.
  for (const auto& s : k_texts) {
    // Twelve lies beyond the end of the short texts, so limits that must return the whole text are
    // compared too.
    for (int n = 0; n <= 12; ++n) {
      // Drops a high surrogate left alone at the end of the slice. For "😀" and n = 1, slice gives
      // only the first half, and the expression turns that into an empty string, as cut_utf16
      // does.
      exprs.push_back("((s) => /[\\ud800-\\udbff]$/.test(s) ? s.slice(0, -1) : s)(" + js_text(s) +
                      ".slice(0, " + std::to_string(n) + "))");
    }
  }
  const auto js = node_eval(exprs);
  ASSERT_EQ(js.size(), exprs.size());
  // One cursor runs through all the answers: first one length per text, then thirteen cuts per
  // text.
  std::size_t k = 0;
  for (const auto& s : k_texts) EXPECT_EQ(std::to_string(utf16_length(s)), js[k++]) << s;
  for (const auto& s : k_texts) {
    for (std::size_t n = 0; n <= 12; ++n) EXPECT_EQ(cut_utf16(s, n), js[k++]) << s << " " << n;
  }
}

TEST(NodeDifferential, WhiteSpaceSetIsExactlyJavaScriptBackslashS) {
  KORVESSA_REQUIRE_NODE();
  // Node tests the whole code point range in a single expression and returns the matches as one
  // comma-separated list. The u flag makes a character beyond U+FFFF count as one, so ^ and $ can
  // enclose it.
  const auto js = node_eval(
      {"(() => { const r = []; for (let c = 0; c <= 0x10ffff; c++) "
       "if (/^\\s$/u.test(String.fromCodePoint(c))) r.push(c); return r.join(','); })()"});
  ASSERT_EQ(js.size(), 1u);
  std::string ours;
  for (char32_t c = 0; c <= 0x10FFFF; ++c) {
    if (!is_js_space(c)) continue;
    if (!ours.empty()) ours += ',';
    // A char32_t is promoted to an integer here, which gives the decimal number that node's join
    // also prints.
    ours += std::to_string(c);
  }
  EXPECT_EQ(ours, js[0]);
}

TEST(NodeDifferential, TrimAndCollapse) {
  KORVESSA_REQUIRE_NODE();
  const std::vector<std::string> inputs = {
      " \t\n a  b \r\n",
      "\u00A0\u1680x\u2000\u2001\u200Ay\u2028\u2029",
      "\uFEFFbom\uFEFF",
      "a\u200Bb\u180Ec",
      "  ",
      "Çiçek\u3000\u3000posteri ",
      "\u202Fn\u205F",
      "a \r\n\t b\r\r\n",
      " \t\r\n",
      "x\t\t y\n\n z \u00A0",
  };
  std::vector<std::string> exprs;
  for (const auto& s : inputs) {
    exprs.push_back(js_text(s) + ".trim()");
    exprs.push_back(js_text(s) + ".replace(/\\s+/g, ' ').trim()");
    // Spells out clean_text in JavaScript: line ends first, then runs of spaces and tabs, then
    // trimming, and "-" if nothing is left.
    exprs.push_back("((t) => t || '-')(" + js_text(s) +
                    ".replace(/\\r\\n/g, '\\n').replace(/[ \\t]+/g, ' ').trim())");
  }
  const auto js = node_eval(exprs);
  ASSERT_EQ(js.size(), exprs.size());
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    EXPECT_EQ(trim(inputs[i]), js[3 * i]) << testing::hex(inputs[i]);
    EXPECT_EQ(collapse_spaces(inputs[i]), js[3 * i + 1]) << testing::hex(inputs[i]);
    // Called without a fallback, so the blank inputs also check that the default is "-".
    EXPECT_EQ(clean_text(inputs[i]), js[3 * i + 2]) << testing::hex(inputs[i]);
  }
}

TEST(NodeDifferential, CollationOrder) {
  KORVESSA_REQUIRE_NODE();
  const std::vector<std::string> words = {
      "TikTok", "TikTok Shop", "tiktok",  "Etsy",   "eBay",    "Amazon",  "Çiçek",
      "cuma",   "Dolap",       "ılık",    "ıSIK",   "İnce",    "iyi",     "Zara",
      "Ödeme",  "Oyun",        "résumé",  "resume", "Shopify", "shopify", "App Store",
      "Apple",  "Steam",       "10 ürün", "2 ürün", "Şeker",   "Sabun",
  };
  std::vector<std::string> exprs;
  // Each ordered pair is compared, a word with itself included: 27 words in two locales give 2 *
  // 27 * 27 = 1458 expressions.
  for (const char* locale : {"en", "tr"}) {
    for (const auto& a : words) {
      for (const auto& b : words) {
        // Sensitivity 'accent' ignores case but keeps accents apart, the same rule as
        // compare_case_insensitive. Math.sign is needed because localeCompare promises only a
        // sign, not a magnitude.
        exprs.push_back("Math.sign(" + js_text(a) + ".localeCompare(" + js_text(b) + ", '" +
                        locale + "', {sensitivity: 'accent'}))");
      }
    }
  }
  const auto js = node_eval(exprs);
  ASSERT_EQ(js.size(), exprs.size());
  std::size_t k = 0;
  // The nesting must match the loops above, locale outermost and b innermost, or k would pair
  // answers with the wrong words.
  for (const char* locale : {"en", "tr"}) {
    for (const auto& a : words) {
      for (const auto& b : words) {
        const int v = compare_case_insensitive(a, b, locale);
        EXPECT_EQ(std::to_string((v > 0) - (v < 0)), js[k++]) << a << " vs " << b << " " << locale;
      }
    }
  }
}

}  // namespace
}  // namespace korvessa::support
