#include "support/json.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "node.hpp"

namespace korvessa::support {
namespace {

using testing::js_double;
using testing::js_text;
using testing::node_eval;

TEST(Stringify, NumbersPrintAsJavaScriptPrintsThem) {
  struct Case {
    Json value;
    std::string text;
  };
  const double inf = std::numeric_limits<double>::infinity();
  const Case cases[] = {
      {2.0, "2"},
      {-1.5, "-1.5"},
      {0.1, "0.1"},
      {0.1 + 0.2, "0.30000000000000004"},
      {-0.0, "0"},
      {1e21, "1e+21"},
      {1e20, "100000000000000000000"},
      {123456789012345680000.0, "123456789012345680000"},
      {1e-7, "1e-7"},
      {1.5e-7, "1.5e-7"},
      {0.000001, "0.000001"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {std::nan(""), "null"},
      {inf, "null"},
      {-inf, "null"},
      {std::int64_t{-42}, "-42"},
      {std::int64_t{9007199254740993}, "9007199254740992"},  // a JavaScript number can't hold it
      {std::uint64_t{18446744073709551615u}, "18446744073709552000"},
      {std::int64_t{std::numeric_limits<std::int64_t>::min()}, "-9223372036854776000"},
  };
  for (const auto& c : cases) EXPECT_EQ(stringify(c.value), c.text) << c.value.dump();
}

TEST(Stringify, StringEscapes) {
  struct Case {
    std::string in;
    std::string out;
  };
  const Case cases[] = {
      {"plain", "\"plain\""},
      {"q\"b\\s/", "\"q\\\"b\\\\s/\""},  // the slash stays
      {"\b\f\n\r\t", "\"\\b\\f\\n\\r\\t\""},
      {std::string("\0\x01\x1f\x7f", 4), "\"\\u0000\\u0001\\u001f\x7f\""},
      {"\x1b[0m", "\"\\u001b[0m\""},
      {"Çiçek 中文 😀 \u2028\u2029", "\"Çiçek 中文 😀 \u2028\u2029\""},
      {"a\xff"
       "b",
       "\"a\uFFFDb\""},                  // a stray byte becomes U+FFFD
      {"\xe4\xb8", "\"\uFFFD\uFFFD\""},  // so does each byte of a cut sequence
      {"\xed\xa0\x80", "\"\\ud800\""},   // a lone surrogate prints as JavaScript prints it
      {"x\xed\xbf\xbf", "\"x\\udfff\""},
      {"\xed\xa0\xbd\xed\xb8\x80", "\"😀\""},  // a pair written as two halves is one character
  };
  for (const auto& c : cases) EXPECT_EQ(stringify(Json(c.in)), c.out) << testing::hex(c.in);
  // Keys are written the same way.
  Json o = Json::object();
  o["a\nb"] = 1;
  EXPECT_EQ(stringify(o), "{\n  \"a\\nb\": 1\n}");
}

TEST(Stringify, LayoutAndKeyOrder) {
  Json v = Json::object();
  v["zeta"] = Json::array();
  v["alpha"] = Json::object();
  v["list"] = Json::array({1, "two", nullptr, true, Json::array({Json::object()})});
  v["nested"] = Json::object({{"b", false}, {"a", Json::array({Json::array()})}});
  const std::string pretty =
      "{\n"
      "  \"zeta\": [],\n"
      "  \"alpha\": {},\n"
      "  \"list\": [\n"
      "    1,\n"
      "    \"two\",\n"
      "    null,\n"
      "    true,\n"
      "    [\n"
      "      {}\n"
      "    ]\n"
      "  ],\n"
      "  \"nested\": {\n"
      "    \"b\": false,\n"
      "    \"a\": [\n"
      "      []\n"
      "    ]\n"
      "  }\n"
      "}";
  EXPECT_EQ(stringify(v), pretty);
  EXPECT_EQ(stringify(v, 0),
            "{\"zeta\":[],\"alpha\":{},\"list\":[1,\"two\",null,true,[{}]],"
            "\"nested\":{\"b\":false,\"a\":[[]]}}");
  EXPECT_EQ(stringify(Json::array(), 2), "[]");
  EXPECT_EQ(stringify(Json(), 2), "null");
  EXPECT_EQ(stringify(Json::array({1}), 4), "[\n    1\n]");
}

TEST(ParseJson, ErrorsAreValuesThatNameTheProblem) {
  struct Case {
    std::string text;
    std::string fragment;  // expected within the message
  };
  const Case cases[] = {
      {"", "unexpected end of input"},
      {"{\"a\":}", "unexpected '}'"},
      {"[1,]", "unexpected ']'"},
      {"[1] x", "expected end of input"},
      {"{'a':1}", "invalid literal"},
      {"\"a\xff\"", "ill-formed UTF-8"},
      {"nul", "invalid literal"},
      {"1e400", "number overflow"},  // JavaScript reads Infinity, which no writer produces
      {std::string(100000, '['), "nested deeper than 256 levels"},
      {[] {
         std::string t;
         for (int k = 0; k < 300; ++k) t += "{\"a\":";
         return t;
       }(),
       "nested deeper than 256 levels"},
  };
  for (const auto& c : cases) {
    const auto r = parse_json(c.text);
    ASSERT_FALSE(r.ok()) << c.text.substr(0, 20);
    EXPECT_EQ(r.error().category, ErrorCategory::decode);
    EXPECT_NE(r.error().message.find(c.fragment), std::string::npos) << r.error().message;
    EXPECT_EQ(r.error().message.find("[json.exception"), std::string::npos) << r.error().message;
  }
}

TEST(ParseJson, DepthLimitCountsOnlyStructure) {
  const auto nested = [](int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') +
           std::string(static_cast<std::size_t>(depth), ']');
  };
  EXPECT_TRUE(parse_json(nested(256)).ok());
  EXPECT_FALSE(parse_json(nested(257)).ok());
  EXPECT_TRUE(parse_json(nested(3), 3).ok());
  EXPECT_FALSE(parse_json(nested(4), 3).ok());
  // Brackets inside strings, escaped quotes included, are text.
  const auto r = parse_json("{\"a\\\"[[[[\": \"]]]]{{{{\"}", 1);
  ASSERT_TRUE(r.ok()) << r.error().message;
  EXPECT_EQ(get_string(*r, "a\"[[[["), "]]]]{{{{");
}

TEST(ParseJson, KeepsKeyOrderAndRoundTrips) {
  const std::string text =
      "{\n  \"b\": 1,\n  \"a\": [\n    0.5,\n    -3,\n    \"x\"\n  ],\n  \"c\": {}\n}";
  const auto r = parse_json(text);
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(stringify(*r), text);
  // A repeated key keeps its first place and its last value, as in JavaScript.
  const auto dup = parse_json("{\"a\":1,\"b\":2,\"a\":3}");
  ASSERT_TRUE(dup.ok());
  EXPECT_EQ(stringify(*dup, 0), "{\"a\":3,\"b\":2}");
  // The same in a wide object, where keys are found through an index.
  std::string wide = "{";
  std::string expected = "{";
  for (int k = 0; k < 40; ++k) {
    wide += "\"k" + std::to_string(k) + "\":" + std::to_string(k) + ",";
    expected += std::string(k > 0 ? "," : "") + "\"k" + std::to_string(k) + "\":" +
                std::to_string(k == 3    ? -3
                               : k == 39 ? -39
                                         : k);
  }
  wide += "\"k3\":-3,\"k39\":-39}";
  expected += "}";
  const auto w = parse_json(wide);
  ASSERT_TRUE(w.ok());
  EXPECT_EQ(stringify(*w, 0), expected);
}

TEST(ParseJson, LoneSurrogateEscapesBecomeReplacementCharacters) {
  struct Case {
    std::string text;
    std::string value;
  };
  const Case cases[] = {
      {R"("\ud800")", "\uFFFD"},
      {R"("a\uD83D")", "a\uFFFD"},  // an emoji cut after its first half
      {R"("\udc00x")", "\uFFFDx"},
      {R"("\ud83d\ude00")", "😀"},
      {R"("\ud83d\ud83d\ude00")", "\uFFFD😀"},
      {R"("\\ud800")", "\\ud800"},  // an escaped backslash, then plain text
      {R"({"\udfff":"\"\ud800"})", ""},
  };
  for (const auto& c : cases) {
    const auto r = parse_json(c.text);
    ASSERT_TRUE(r.ok()) << c.text << ": " << r.error().message;
    if (r->is_object()) {
      EXPECT_EQ(get_string(*r, "\uFFFD"), "\"\uFFFD");
    } else {
      EXPECT_EQ(r->get<std::string>(), c.value) << c.text;
    }
  }
  // The replacement keeps the length, so positions in messages still point at the fault.
  const auto bad = parse_json(R"(["\ud800", x])");
  ASSERT_FALSE(bad.ok());
  EXPECT_NE(bad.error().message.find("column 12"), std::string::npos) << bad.error().message;
}

TEST(JsonReads, MissingOrMistypedValuesAreAbsent) {
  const auto v = parse_json(R"({"name":"Poster","count":3,"tags":null})");
  ASSERT_TRUE(v.ok());
  EXPECT_EQ(get_string(*v, "name"), "Poster");
  EXPECT_EQ(get_string(*v, "count", "none"), "none");
  EXPECT_EQ(get_string(*v, "missing", "none"), "none");
  EXPECT_TRUE(has_string(*v, "name"));
  EXPECT_FALSE(has_string(*v, "count"));
  EXPECT_FALSE(has_string(*v, "tags"));
  ASSERT_NE(find(*v, "count"), nullptr);
  EXPECT_EQ(*find(*v, "count"), 3);
  EXPECT_EQ(find(*v, "nope"), nullptr);
  const Json array = Json::array({"name"});
  EXPECT_EQ(find(array, "name"), nullptr);
  EXPECT_EQ(get_string(Json("text"), "name", "f"), "f");
}

// ---- Against node's JSON.stringify ----

TEST(NodeDifferential, StringifyOfParsedDocuments) {
  KORVESSA_REQUIRE_NODE();
  const std::vector<std::string> texts = {
      "null",
      "true",
      "0",
      "-0",
      "-0.0",
      "1.0",
      "1e21",
      "1E-7",
      "0.1",
      "5e-324",
      "123456789012345678901",
      "12345678901234567890",
      "-9223372036854775808",
      "9007199254740993",
      "0.000001",
      "1.5e-6",
      "123e-20",
      "-1.7976931348623157e308",
      "4.35",
      "100",
      "1e2",
      "2.5e+25",
      "0.1e1",
      "[]",
      "{}",
      "[[],{},[[]],{\"a\":{}}]",
      R"({"b":1,"a":[1,2,{"c":"d"}],"e":{"f":[]},"g":""})",
      R"({"a":1,"b":2,"a":3})",
      R"("\u0000\u0007\b\t\n\u000b\f\r\u001f\u007f\u0080\u2028\u2029\ufeff\"\\\/")",
      R"("\ud83d\ude00 😀 Çiçek ğüşöıİ 中文 مرحبا नमस्ते")",
      R"({"":"empty key","\n":"newline key","😀":"emoji key"})",
      R"([1,-1,0.5,-0.5,1e-7,1e+21,123456789.123456789,3.14159265358979323846])",
      R"({"deep":[[[[[[[[[[{"x":[1,[2,[3]]]}]]]]]]]]]]})",
  };
  std::vector<std::string> exprs;
  for (const auto& t : texts) {
    exprs.push_back("JSON.stringify(JSON.parse(" + js_text(t) + "), null, 2)");
    exprs.push_back("JSON.stringify(JSON.parse(" + js_text(t) + "))");
  }
  const auto js = node_eval(exprs);
  ASSERT_EQ(js.size(), exprs.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const auto v = parse_json(texts[i]);
    ASSERT_TRUE(v.ok()) << texts[i] << ": " << v.error().message;
    EXPECT_EQ(stringify(*v), js[2 * i]) << texts[i];
    EXPECT_EQ(stringify(*v, 0), js[2 * i + 1]) << texts[i];
  }
}

TEST(NodeDifferential, StringifyOfDoubles) {
  KORVESSA_REQUIRE_NODE();
  std::vector<double> values;
  std::mt19937_64 random(20261215);
  for (int k = 0; k < 1500; ++k) {  // any bit pattern: subnormals, huge, NaN, infinities
    const std::uint64_t bits = random();
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    values.push_back(d);
  }
  for (int k = 0; k < 1500; ++k) {  // short decimals such as prices and sizes
    const auto mantissa = static_cast<double>(random() % 10'000'000);
    const int exponent = static_cast<int>(random() % 60) - 30;
    values.push_back(mantissa * std::pow(10.0, exponent));
  }
  for (int e = -30; e <= 30; ++e) {  // the switches between plain and exponent form
    const double p = std::pow(10.0, e);
    values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, 1e300), -p});
  }
  for (double d : {9007199254740991.0, 9007199254740992.0, 9007199254740994.0, 0.5, 1.5, 2.5, 4.35,
                   0.07, 1.005, 1e21 - 65536, 999999999999999999999.0}) {
    values.push_back(d);
  }
  std::vector<std::string> exprs;
  for (double d : values) exprs.push_back("JSON.stringify(" + js_double(d) + ")");
  const auto js = node_eval(exprs);
  ASSERT_EQ(js.size(), exprs.size());
  for (std::size_t i = 0; i < values.size(); ++i) {
    EXPECT_EQ(stringify(Json(values[i])), js[i]) << js_double(values[i]);
  }
}

TEST(NodeDifferential, StringifyOfEveryUtf16CodeUnit) {
  KORVESSA_REQUIRE_NODE();
  // Every code unit once, each written on its own (surrogates as three-byte halves), so that
  // lone surrogates, the DBFF-DC00 pair in the middle and all controls are covered.
  std::string ours;
  for (char32_t c = 0; c <= 0xFFFF; ++c) {
    if (c < 0x80) {
      ours += static_cast<char>(c);
    } else if (c < 0x800) {
      ours += static_cast<char>(0xC0 | (c >> 6));
      ours += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      ours += static_cast<char>(0xE0 | (c >> 12));
      ours += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      ours += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  ours += "😀 end";
  const auto js = node_eval(
      {"(() => { let s = ''; for (let c = 0; c <= 0xffff; c++) s += String.fromCharCode(c); "
       "return JSON.stringify(s + " +
       js_text("😀 end") + "); })()"});
  ASSERT_EQ(js.size(), 1u);
  EXPECT_TRUE(stringify(Json(ours)) == js[0]);
}

}  // namespace
}  // namespace korvessa::support
