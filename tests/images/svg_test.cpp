#include "images/svg.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "test_pictures.hpp"

// The SVG reader of the platforms without librsvg, on every platform: small drawings and the
// colour of a few of their pixels, then what it refuses. The drawings' table holds for the
// platform's codec too, so on Linux librsvg and the reader are held to the same pixels.

namespace korvessa::images::svg {
namespace {

using testing::at;
using testing::near;
using testing::Rgb;

Result<DecodedImage> draw(const std::string& svg, const TextPainter& paint_text = {}) {
  DecodedImage out;
  const Status status = decode(svg, out, {}, k_reduce_from_pixels, paint_text);
  if (!status.ok()) return status.error();
  return out;
}

std::string doc(int width, int height, const std::string& body, const std::string& extra = "") {
  return "<svg xmlns='http://www.w3.org/2000/svg' width='" + std::to_string(width) + "' height='" +
         std::to_string(height) + "'" + extra + ">" + body + "</svg>";
}

struct Probe {
  int x, y;
  Rgb colour;
};

struct Case {
  const char* what;
  std::string svg;
  std::vector<Probe> probes;
  int tolerance = 2;
};

TEST(SvgReader, DrawsShapesPaintsAndTransforms) {
  const Rgb white{255, 255, 255}, black{0, 0, 0};
  const std::string square = "<rect width='10' height='10'/>";
  const Case cases[] = {
      {"colours: #rgb, rgb() in percent, a named colour, #rrggbbaa over white",
       doc(40, 10,
           "<rect width='10' height='10' fill='#f00'/>"
           "<rect x='10' width='10' height='10' fill='rgb(10%, 20%, 30%)'/>"
           "<rect x='20' width='10' height='10' fill='RebeccaPurple'/>"
           "<rect x='30' width='10' height='10' fill='#00ff0080'/>"),
       {{5, 5, {255, 0, 0}},
        {15, 5, {26, 51, 77}},
        {25, 5, {102, 51, 153}},
        {35, 5, {127, 255, 127}}}},
      {"black is the default fill; a rect without size draws nothing",
       doc(20, 10, square + "<rect x='10' width='0' height='10' fill='red'/>"),
       {{5, 5, black}, {15, 5, white}}},
      {"currentColor takes the inherited color",
       doc(10, 10, "<g color='#123456'><rect width='10' height='10' fill='currentColor'/></g>"),
       {{5, 5, {0x12, 0x34, 0x56}}}},
      {"the style attribute wins over the attribute",
       doc(10, 10, "<rect width='10' height='10' fill='red' style='fill: #0000ff; stroke:none'/>"),
       {{5, 5, {0, 0, 255}}}},
      {"group opacity times fill-opacity",
       doc(10, 10, "<g opacity='0.5'><rect width='10' height='10' fill-opacity='0.5'/></g>"),
       {{5, 5, {191, 191, 191}}}},
      {"a group with an opacity is laid over as one: its shapes do not show through each other",
       doc(40, 10,
           "<g opacity='0.5'><rect width='10' height='10'/><rect x='5' width='10' height='10'/>"
           "</g><g opacity='0.5'><g opacity='0.5'><rect x='20' width='10' height='10' "
           "fill='#f00'/></g><rect x='25' width='10' height='10' fill='#00f' "
           "fill-opacity='0.5'/></g>"),
       {{2, 5, {128, 128, 128}},
        {7, 5, {128, 128, 128}},
        {22, 5, {255, 191, 191}},
        {27, 5, {191, 159, 223}},
        {32, 5, {191, 191, 255}}}},
      {"an edge through the middle of a pixel covers it half",
       doc(20, 10, "<rect width='10.5' height='10'/>"),
       {{9, 5, black}, {10, 5, {128, 128, 128}}, {11, 5, white}}},
      {"even-odd leaves the inner square as a hole",
       doc(20, 20, "<path fill-rule='evenodd' d='M0 0H20V20H0Z M5 5H15V15H5Z'/>"),
       {{2, 2, black}, {10, 10, white}}},
      {"non-zero fills it when both squares turn the same way",
       doc(20, 20, "<path d='M0 0H20V20H0Z M5 5H15V15H5Z'/>"),
       {{2, 2, black}, {10, 10, black}}},
      {"non-zero leaves a hole drawn the other way round",
       doc(20, 20, "<path d='M0 0H20V20H0Z M5 5V15H15V5Z'/>"),
       {{2, 2, black}, {10, 10, white}}},
      {"relative commands, arcs and curves",
       doc(60, 20,
           "<path d='M5 10 a5 5 0 1 0 10 0 a5 5 0 1 0 -10 0z'/>"
           "<path d='M20 20 Q30 -10 40 20 z' fill='#f00'/>"
           "<path d='M40 20 C40 0 60 0 60 20 S 50 20 40 20' fill='#00f'/>"),
       {{10, 10, black},
        {10, 13, black},
        {10, 17, white},
        {1, 1, white},
        {30, 15, {255, 0, 0}},
        {30, 2, white},
        {50, 15, {0, 0, 255}}}},
      {"translate, rotate about a point, matrix",
       doc(60, 20,
           "<rect width='10' height='5' transform='translate(10 0) rotate(90 10 10)'/>"
           "<rect width='5' height='5' transform='matrix(2 0 0 2 40 0)' fill='#f00'/>"),
       {{27, 5, black}, {12, 2, white}, {49, 9, {255, 0, 0}}, {51, 9, white}}},
      {"a viewBox fitted whole and centred",
       doc(100, 50, "<rect width='5' height='5'/>", " viewBox='0 0 10 10'"),
       {{30, 10, black}, {10, 10, white}, {60, 10, white}, {30, 30, white}}},
      {"a viewBox stretched with preserveAspectRatio none",
       doc(100, 50, "<rect width='5' height='5'/>",
           " viewBox='0 0 10 10' preserveAspectRatio='none'"),
       {{10, 10, black}, {45, 20, black}, {55, 20, white}}},
      {"a linear gradient across the box: its ends and middle",
       doc(100, 10,
           "<defs><linearGradient id='g'><stop offset='0' stop-color='#000'/>"
           "<stop offset='100%' stop-color='#fff'/></linearGradient></defs>"
           "<rect width='100' height='10' fill='url(#g)'/>"),
       {{0, 5, {1, 1, 1}}, {49, 5, {126, 126, 126}}, {99, 5, {254, 254, 254}}}},
      {"a gradient in user space turned a quarter, with its stops from another",
       doc(10, 100,
           "<linearGradient id='s'><stop stop-color='#f00'/><stop offset='1' stop-color='#00f'/>"
           "</linearGradient><linearGradient id='g' href='#s' gradientUnits='userSpaceOnUse' "
           "x1='0' y1='0' x2='100' y2='0' gradientTransform='rotate(90)'/>"
           "<rect width='10' height='100' fill='url(#g)'/>"),
       {{5, 0, {254, 0, 1}}, {5, 99, {1, 0, 254}}}},
      {"a radial gradient: centre, edge and padded beyond",
       doc(100, 100,
           "<radialGradient id='g' spreadMethod='pad'><stop offset='0' stop-color='#f00'/>"
           "<stop offset='1' stop-color='#00f'/></radialGradient>"
           "<rect width='100' height='100' fill='url(#g)'/>"),
       {{50, 50, {252, 0, 3}}, {75, 50, {128, 0, 127}}, {1, 1, {0, 0, 255}}},
       3},
      {"a stroke around a line, none inside a stroke-less shape",
       doc(40, 20,
           "<line x1='0' y1='10' x2='40' y2='10' stroke='#00f' stroke-width='4'/>"
           "<rect x='30' y='0' width='10' height='5' stroke='none' fill='none'/>"),
       {{20, 8, {0, 0, 255}}, {20, 11, {0, 0, 255}}, {20, 13, white}, {35, 2, white}}},
      {"a mitred corner of a polyline stroke, and its fill",
       doc(40, 40,
           "<polyline points='10,30 10,10 30,10' stroke='#000' stroke-width='6' fill='#f00'/>"),
       {{8, 8, black}, {15, 15, {255, 0, 0}}, {4, 4, white}}},
      {"a style sheet: type, class and id rules by specificity, then the style attribute; "
       "other selectors and at-rules skipped",
       doc(60, 10,
           "<style>/* from a design program */ @import url(http://127.0.0.1:9/a.css);"
           "@media print { rect { fill: #f00 } } rect { fill: #0f0 } .a, .b { fill: #00f }"
           "#c.a { fill: #ff0 } rect.a { fill: #0ff } g rect { fill: #f00 } rect:hover "
           "{ fill: #f00 }</style>"
           "<rect width='10' height='10' fill='#000'/>"
           "<rect x='10' width='10' height='10' class='b'/>"
           "<rect x='20' width='10' height='10' class='a'/>"
           "<rect x='30' width='10' height='10' class='a' id='c'/>"
           "<rect x='40' width='10' height='10' class='b' style='fill: #fff'/>"
           "<circle cx='55' cy='5' r='5' class='b'/>"),
       {{5, 5, {0, 255, 0}},
        {15, 5, {0, 0, 255}},
        {25, 5, {0, 255, 255}},
        {35, 5, {255, 255, 0}},
        {45, 5, white},
        {55, 5, {0, 0, 255}}}},
      {"use copies an element by its id; a missing paint takes its fallback colour",
       doc(30, 10,
           "<defs><rect id='r' width='5' height='5' fill='green'/></defs>"
           "<use href='#r' x='10'/><rect x='20' width='10' height='10' fill='url(#nope) #f00'/>"),
       {{12, 2, {0, 128, 0}}, {2, 2, white}, {25, 5, {255, 0, 0}}}},
      {"what is not drawn: unknown elements with their children, display none, visibility "
       "hidden, a paint without fallback",
       doc(40, 10,
           "<mask><rect width='10' height='10' fill='red'/></mask>"
           "<rect x='10' width='10' height='10' display='none'/>"
           "<g visibility='hidden'><rect x='20' width='10' height='10'/></g>"
           "<rect x='30' width='10' height='10' fill='url(#nope)'/>"),
       {{5, 5, white}, {15, 5, white}, {25, 5, white}, {35, 5, white}}},
      {"the root's properties are inherited; a nested svg is placed at its x and y",
       doc(20, 10, "<svg x='10' y='0'><rect width='5' height='5'/></svg>", " fill='#0f0'"),
       {{12, 2, {0, 255, 0}}, {2, 2, white}}},
      {"a comment, CDATA-free text and character references in attributes",
       "<?xml version='1.0' encoding='UTF-8'?><!-- a logo -->" +
           doc(10, 10, "<rect width='10' height='10' fill='&#x23;00f'/><!-- done -->"),
       {{5, 5, {0, 0, 255}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool codec : {false, true}) {
      auto image = codec ? decode_image(c.svg) : draw(c.svg);
      ASSERT_TRUE(image.ok()) << image.error().message;
      for (const Probe& p : c.probes) {
        EXPECT_TRUE(near(at(*image, p.x, p.y), p.colour, c.tolerance))
            << (codec ? "the codec" : "the reader") << " at " << p.x << "," << p.y << ": "
            << at(*image, p.x, p.y);
      }
    }
  }
}

TEST(SvgReader, SizesFollowTheImageLibrary) {
  struct Size {
    const char* attributes;
    int width, height;
  };
  // Rounded to the nearest pixel; physical units at 96 per inch, as a web view sizes a
  // picture; a side missing or relative comes from the viewBox.
  const Size cases[] = {
      {"width='100.5' height='50.2'", 101, 50},
      {"width='1in' height='2cm'", 96, 76},
      {"width='12pt' height='1pc'", 16, 16},
      {"width='100%' height='100%' viewBox='0 0 30 20'", 30, 20},
      {"viewBox='0 0 30.5 20'", 31, 20},
      {"width='60' viewBox='0 0 30 20'", 60, 40},
  };
  for (const Size& c : cases) {
    const std::string svg =
        std::string("<svg xmlns='http://www.w3.org/2000/svg' ") + c.attributes + "/>";
    for (const bool codec : {false, true}) {
      auto image = codec ? decode_image(svg) : draw(svg);
      ASSERT_TRUE(image.ok()) << c.attributes << ": " << image.error().message;
      EXPECT_EQ(image->width, c.width) << c.attributes << (codec ? " (the codec)" : "");
      EXPECT_EQ(image->height, c.height) << c.attributes << (codec ? " (the codec)" : "");
    }
  }
  // Drawn at the scale it is needed at when that is below 1, keeping its own size.
  DecodedImage out;
  ASSERT_TRUE(decode(doc(8000, 6000, "<rect width='4000' height='6000' fill='#f00'/>"), out,
                     [](int, int) { return 0.1; }, k_reduce_from_pixels, {})
                  .ok());
  EXPECT_EQ(out.width, 800);
  EXPECT_EQ(out.height, 600);
  EXPECT_EQ(out.own_width(), 8000);
  EXPECT_TRUE(near(at(out, 399, 300), {255, 0, 0}, 0));
  EXPECT_TRUE(near(at(out, 400, 300), {255, 255, 255}, 0));
}

TEST(SvgReader, HandsTextsToThePainterAndPaintsTheirCoverage) {
  std::vector<TextRun> runs;
  std::vector<Affine> maps;
  // A painter that covers a 10 x 4 box above the start of the baseline on the canvas, fully on
  // the left half and half on the right, and says each run is 4 units wide.
  const TextPainter painter = [&](const TextRun& run, const Affine& m, int, int) {
    runs.push_back(run);
    maps.push_back(m);
    TextMask mask{int(m.a * run.x + m.e), int(m.d * run.y + m.f) - 4, 10, 4, {}, 4};
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 10; ++x) mask.coverage.push_back(x < 5 ? 255 : 128);
    return std::optional<TextMask>(mask);
  };
  auto image = draw(doc(40, 20,
                        "<g font-family=\"Arial, 'Open Sans', sans-serif\" font-size='10'>"
                        "<text x='2 9' y='10' font-weight='bold' fill='#ff0000' "
                        "text-anchor='middle'>  Bir kez\n\thazırla. <tspan fill='#00f' "
                        "font-weight='normal'>Her</tspan>  </text></g>",
                        " viewBox='0 0 20 10'"),
                    painter);
  ASSERT_TRUE(image.ok()) << image.error().message;
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].text, "Bir kez hazırla. ");
  EXPECT_EQ(runs[0].families, (std::vector<std::string>{"Arial", "Open Sans", "sans-serif"}));
  EXPECT_EQ(runs[0].font_size, 10);
  EXPECT_EQ(runs[0].weight, 700);
  EXPECT_EQ(runs[0].anchor, Anchor::middle);
  EXPECT_EQ(runs[0].x, 2);
  EXPECT_EQ(runs[0].y, 10);
  EXPECT_EQ(maps[0].a, 2);  // the viewBox's scale reaches the painter
  // The span goes on where the text before it ended, with its own properties.
  EXPECT_EQ(runs[1].text, "Her");
  EXPECT_EQ(runs[1].weight, 400);
  EXPECT_EQ(runs[1].x, 6);
  EXPECT_EQ(runs[1].y, 10);
  // The first mask lies at (4, 16): full red on its left half, half red on its right; the
  // span's at (12, 16) in blue over it.
  EXPECT_TRUE(near(at(*image, 5, 18), {255, 0, 0}, 0)) << at(*image, 5, 18);
  EXPECT_TRUE(near(at(*image, 10, 18), {255, 127, 127}, 1)) << at(*image, 10, 18);
  EXPECT_TRUE(near(at(*image, 13, 18), {0, 0, 255}, 0)) << at(*image, 13, 18);
  EXPECT_TRUE(near(at(*image, 5, 10), {255, 255, 255}, 0)) << at(*image, 5, 10);

  // Lines placed by their spans; a span with no fill is measured, not painted.
  runs.clear();
  image = draw(doc(40, 40,
                   "<text x='0' y='5' font-size='4'><tspan x='1' y='8'>one</tspan>"
                   "<tspan x='1' dy='6' fill='none'>two</tspan>three</text>"),
               painter);
  ASSERT_TRUE(image.ok()) << image.error().message;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].x, 1);
  EXPECT_EQ(runs[0].y, 8);
  EXPECT_EQ(runs[1].x, 1);
  EXPECT_EQ(runs[1].y, 14);
  EXPECT_EQ(runs[2].x, 5);
  EXPECT_EQ(runs[2].y, 14);
  EXPECT_TRUE(near(at(*image, 2, 12), {255, 255, 255}, 0)) << "the unfilled span";
  EXPECT_TRUE(near(at(*image, 6, 12), {0, 0, 0}, 0)) << at(*image, 6, 12);
}

TEST(SvgReader, KeepsEachRunOfCharacterDataAsOneText) {
  // Each run between tags, comments and CDATA sections is a text of its own for the painter;
  // references and line ends do not split a run. A declared encoding is read as such.
  struct Texts {
    const char* what;
    std::string svg;
    std::vector<std::string> runs;
  };
  const std::string prolog = "<?xml version='1.0' encoding='ISO-8859-1'?>";
  const Texts cases[] = {
      {"references and line ends",
       doc(40, 10, "<text y='5'>a &amp; b&#233;\r\nc &#x263A;</text>"),
       {"a & b\u00e9c \u263a"}},
      {"comments, instructions and CDATA sections",
       doc(40, 10, "<text y='5'>a<!-- note -->b<?pi x?>c<![CDATA[<d> & e]]>f</text>"),
       {"a", "b", "c", "<d> & e", "f"}},
      {"a document in ISO-8859-1",
       prolog + doc(40, 10, "<text y='5'>caf\xE9</text>"),
       {"caf\u00e9"}},
  };
  for (const Texts& c : cases) {
    std::vector<std::string> runs;
    const TextPainter painter = [&](const TextRun& run, const Affine&, int, int) {
      runs.push_back(run.text);
      return std::optional<TextMask>(TextMask{0, 0, 0, 0, {}, 1});
    };
    auto image = draw(c.svg, painter);
    ASSERT_TRUE(image.ok()) << c.what << ": " << image.error().message;
    EXPECT_EQ(runs, c.runs) << c.what;
  }
}

TEST(SvgReader, NeverFollowsReferencesOutsideTheDocument) {
  const std::string svg =
      doc(40, 10,
          "<image width='10' height='10' href='file:///etc/hostname'/>"
          "<use x='10' href='other.svg#r'/><use x='20' xlink:href='http://127.0.0.1:9/a.svg#r'/>"
          "<rect x='30' width='10' height='10' fill='url(http://127.0.0.1:9/p.svg#g)'/>",
          " xmlns:xlink='http://www.w3.org/1999/xlink'");
  auto image = draw(svg);
  ASSERT_TRUE(image.ok()) << image.error().message;
  for (int x : {5, 15, 25, 35})
    EXPECT_TRUE(near(at(*image, x, 5), {255, 255, 255}, 0)) << "drawn at " << x;
  // A document type that names its definition, as drawing programs write, is drawn; the
  // definition is never fetched.
  auto typed = draw(
      "<?xml version='1.0'?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
      "\"http://127.0.0.1:9/svg11.dtd\">\n" +
      doc(10, 10, "<rect width='10' height='10' fill='#000'/>"));
  ASSERT_TRUE(typed.ok()) << typed.error().message;
  EXPECT_TRUE(near(at(*typed, 5, 5), {0, 0, 0}, 0));
}

TEST(SvgReader, RefusesDeclarationsAndDrawingsOverTheLimits) {
  // The root, `levels` groups and a rectangle: levels + 2 deep.
  auto nest = [](int levels) {
    std::string body;
    for (int i = 0; i < levels; ++i) body += "<g>";
    body += "<rect width='1' height='1'/>";
    for (int i = 0; i < levels; ++i) body += "</g>";
    return body;
  };
  std::string many;
  for (int i = 0; i < k_max_elements; ++i) many += "<rect/>";
  // Each level uses the one below it ten times: 10^6 elements from a few hundred bytes.
  std::string laughs = "<defs><rect id='l0' width='1' height='1'/>";
  for (int level = 1; level <= 6; ++level) {
    laughs += "<g id='l" + std::to_string(level) + "'>";
    for (int k = 0; k < 10; ++k) laughs += "<use href='#l" + std::to_string(level - 1) + "'/>";
    laughs += "</g>";
  }
  laughs += "</defs><use href='#l6'/>";
  struct Refusal {
    const char* what;
    std::string svg;
    ErrorCategory category;
    std::string message;
  };
  const std::string declaration =
      "picture refused: SVG with a document type or entity declarations";
  const std::string memory = "picture too large: it needs over 512 MB of memory to open";
  const Refusal cases[] = {
      {"a document type with declarations of its own",
       "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' 'svg11.dtd' [<!ATTLIST svg a CDATA 'x'>]>" +
           doc(10, 10, ""),
       ErrorCategory::invalid_input, declaration},
      {"a document type left open",
       "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' " + doc(10, 10, ""), ErrorCategory::decode,
       "not a readable picture"},
      {"entities", "<!DOCTYPE svg [<!ENTITY a 'aaaa'>]>" + doc(10, 10, "&a;"),
       ErrorCategory::invalid_input, declaration},
      {"an entity declared inside", doc(10, 10, "<!ENTITY a 'aaaa'>"), ErrorCategory::invalid_input,
       declaration},
      {"an entity declared before the root", "<!ENTITY a 'aaaa'>" + doc(10, 10, ""),
       ErrorCategory::invalid_input, declaration},
      {"an outside entity declared in the document type",
       "<!DOCTYPE svg [<!ENTITY a SYSTEM 'file:///etc/hostname'>]>" +
           doc(10, 10, "<text>&a;</text>"),
       ErrorCategory::invalid_input, declaration},
      {"a second document type after the root", doc(10, 10, "") + "<!DOCTYPE svg>",
       ErrorCategory::invalid_input, declaration},
      {"a huge canvas", doc(30000, 30000, "<rect width='10' height='10'/>"),
       ErrorCategory::invalid_input, memory},
      {"nesting one level too deep", doc(10, 10, nest(k_max_depth - 1)),
       ErrorCategory::invalid_input, "picture too large: its elements nest over 64 deep"},
      {"too many elements", doc(10, 10, many), ErrorCategory::invalid_input,
       "picture too large: it holds over 100000 elements"},
      {"elements multiplied by use", doc(10, 10, laughs), ErrorCategory::invalid_input,
       "picture too large: it holds over 100000 elements"},
      {"cut short", "<svg xmlns='http://www.w3.org/2000/svg' width='10'", ErrorCategory::decode,
       "not a readable picture"},
      {"tags that do not match", doc(10, 10, "<g><rect></g>"), ErrorCategory::decode,
       "not a readable picture"},
      {"an entity nobody declared", doc(10, 10, "<rect fill='&nbsp;'/>"), ErrorCategory::decode,
       "not a readable picture"},
      {"an entity nobody declared, after a document type naming its definition",
       "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.1//EN' 'svg11.dtd'>" +
           doc(10, 10, "<text>a&nbsp;b</text>"),
       ErrorCategory::decode, "not a readable picture"},
      {"bytes that are not UTF-8", doc(10, 10, "<text>caf\xE9</text>"), ErrorCategory::decode,
       "not a readable picture"},
      {"an attribute given twice", doc(10, 10, "<rect width='1' width='2' height='1'/>"),
       ErrorCategory::decode, "not a readable picture"},
      {"an attribute without quotes", doc(10, 10, "<rect width=10/>"), ErrorCategory::decode,
       "not a readable picture"},
      {"no size at all", "<svg xmlns='http://www.w3.org/2000/svg'/>", ErrorCategory::decode,
       "not a readable picture"},
      {"another document", "<html><svg width='10' height='10'/></html>", ErrorCategory::decode,
       "not a readable picture"},
      {"bytes after the document", doc(10, 10, "") + "<svg/>", ErrorCategory::decode,
       "not a readable picture"},
  };
  for (const Refusal& c : cases) {
    auto image = draw(c.svg);
    ASSERT_FALSE(image.ok()) << c.what;
    EXPECT_EQ(image.error().category, c.category) << c.what;
    EXPECT_EQ(image.error().message, c.message) << c.what;
  }
  // One level less is drawn.
  auto image = draw(doc(10, 10, nest(k_max_depth - 2)));
  ASSERT_TRUE(image.ok()) << image.error().message;
  EXPECT_TRUE(near(at(*image, 0, 0), {0, 0, 0}, 0));
}

TEST(SvgReader, StopsADrawingOverItsWorkBudget) {
  // Full-canvas rectangles, each drawn many times over through use.
  std::string body = "<defs><rect id='r0' width='2000' height='2000'/>";
  for (int level = 1; level <= 4; ++level) {
    body += "<g id='r" + std::to_string(level) + "'>";
    for (int k = 0; k < 8; ++k) body += "<use href='#r" + std::to_string(level - 1) + "'/>";
    body += "</g>";
  }
  body += "</defs><use href='#r4'/>";
  auto image = draw(doc(2000, 2000, body));
  ASSERT_FALSE(image.ok());
  EXPECT_EQ(image.error().category, ErrorCategory::decode);
  EXPECT_EQ(image.error().message,
            "not a readable picture: drawing it needs more time than allowed");
}

TEST(SvgReader, CoverageFollowsTheFillRule) {
  // Two overlapping squares turning the same way: their overlap is inside for non-zero and
  // outside for even-odd; a triangle's diagonal covers its pixels by half.
  const std::vector<std::vector<Point>> squares = {
      {{0, 0}, {6, 0}, {6, 6}, {0, 6}},
      {{3, 3}, {9, 3}, {9, 9}, {3, 9}},
  };
  const auto non_zero = coverage(squares, FillRule::non_zero, 10, 10);
  const auto even_odd = coverage(squares, FillRule::even_odd, 10, 10);
  EXPECT_FLOAT_EQ(non_zero[4 * 10 + 4], 1);
  EXPECT_FLOAT_EQ(even_odd[4 * 10 + 4], 0);
  EXPECT_FLOAT_EQ(even_odd[1 * 10 + 1], 1);
  EXPECT_FLOAT_EQ(non_zero[9 * 10 + 9], 0);
  const auto triangle = coverage({{{0, 0}, {4, 0}, {0, 4}}}, FillRule::non_zero, 4, 4);
  EXPECT_NEAR(triangle[1 * 4 + 2], 0.5, 0.02);
  EXPECT_NEAR(triangle[0], 1, 0.01);
  // Shapes reaching past the canvas are cut at its edges.
  const auto outside =
      coverage({{{-5, -5}, {20, -5}, {20, 20}, {-5, 20}}}, FillRule::even_odd, 4, 4);
  for (float v : outside) EXPECT_FLOAT_EQ(v, 1);
}

}  // namespace
}  // namespace korvessa::images::svg
