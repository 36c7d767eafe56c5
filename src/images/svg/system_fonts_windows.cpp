#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <usp10.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <string_view>

#include "images/svg/system_fonts.hpp"
#include "support/text.hpp"

// GDI draws the glyphs white on black into a DIB section the size of the text's box, with
// grey-scale antialiasing (not ClearType, whose coloured fringes would show in the picture);
// the brightness is the coverage. The text is laid out with the font at its size in pixels and
// turned and placed by a world transform, so rotated and skewed texts come out right too.
// Uniscribe's string functions lay the run out: shaped (Arabic joined, marks placed), in visual
// order, and with another font for the characters the chosen one lacks (a Chinese text in Arial),
// so the width that places an anchored text is the width of the glyphs drawn.

namespace korvessa::images::svg {
namespace {

struct DeleteDc {
  void operator()(HDC dc) const { DeleteDC(dc); }
};
struct DeleteGdiObject {
  void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
using DcHandle = std::unique_ptr<std::remove_pointer_t<HDC>, DeleteDc>;
using FontHandle = std::unique_ptr<std::remove_pointer_t<HFONT>, DeleteGdiObject>;
using BitmapHandle = std::unique_ptr<std::remove_pointer_t<HBITMAP>, DeleteGdiObject>;

// A string laid out by Uniscribe, freed with it.
class Layout {
 public:
  Layout() = default;
  ~Layout() {
    if (m_analysis != nullptr) ScriptStringFree(&m_analysis);
  }
  Layout(const Layout&) = delete;
  Layout& operator=(const Layout&) = delete;

  // Shapes `text` with the font selected in `dc`, fonts for other scripts taken as the system
  // links or falls back to them. False when Uniscribe cannot.
  bool analyse(HDC dc, const std::wstring& text) {
    const int glyphs = int(text.size() + text.size() / 2 + 16);
    return SUCCEEDED(ScriptStringAnalyse(dc, text.c_str(), int(text.size()), glyphs, -1,
                                         SSA_GLYPHS | SSA_FALLBACK | SSA_LINK, 0, nullptr, nullptr,
                                         nullptr, nullptr, nullptr, &m_analysis));
  }
  // The advance of the whole run in the font's pixels.
  [[nodiscard]] std::optional<int> width() const {
    const SIZE* size = ScriptString_pSize(m_analysis);
    if (size == nullptr) return std::nullopt;
    return int(size->cx);
  }
  // Draws the run into the device context it was analysed with, its start at the origin.
  bool draw() const {
    return SUCCEEDED(ScriptStringOut(m_analysis, 0, 0, 0, nullptr, 0, 0, FALSE));
  }

 private:
  SCRIPT_STRING_ANALYSIS m_analysis = nullptr;
};

// Puts `object` into `dc` for the life of this record, then the one it replaced back.
class Selected {
 public:
  Selected(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(SelectObject(dc, object)) {}
  ~Selected() { SelectObject(m_dc, m_previous); }
  Selected(const Selected&) = delete;
  Selected& operator=(const Selected&) = delete;

 private:
  HDC m_dc;
  HGDIOBJ m_previous;
};

struct Generic {
  std::string_view name;
  const wchar_t* face;
};
// clang-format off
constexpr Generic k_generic_families[] = {
    // CSS generic name  the face drawn for it
    {"sans-serif",       L"Arial"},
    {"serif",            L"Times New Roman"},
    {"monospace",        L"Courier New"},
    {"cursive",          L"Comic Sans MS"},
    {"fantasy",          L"Impact"},
    {"system-ui",        L"Segoe UI"},
};
// clang-format on

int CALLBACK found_family(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  return 0;
}

bool has_family(HDC dc, const std::wstring& face) {
  if (face.empty() || face.size() >= LF_FACESIZE) return false;
  LOGFONTW query{};
  query.lfCharSet = DEFAULT_CHARSET;
  face.copy(query.lfFaceName, face.size());
  bool found = false;
  EnumFontFamiliesExW(dc, &query, found_family, reinterpret_cast<LPARAM>(&found), 0);
  return found;
}

std::wstring wide(std::string_view s) {
  const std::u16string u = support::to_utf16(s);
  return std::wstring(u.begin(), u.end());
}

// The first family of the list that the system has; the first one (or Arial) when none is,
// left to the font mapper.
std::wstring choose_face(HDC dc, const std::vector<std::string>& families) {
  std::wstring fallback;
  for (const std::string& family : families) {
    std::wstring face = wide(family);
    for (const Generic& g : k_generic_families) {
      if (family == g.name) face = g.face;
    }
    if (has_family(dc, face)) return face;
    if (fallback.empty()) fallback = face;
  }
  return fallback.empty() || fallback.size() >= LF_FACESIZE ? std::wstring(L"Arial") : fallback;
}

}  // namespace

std::optional<TextMask> paint_text_with_system_fonts(const TextRun& run, const Affine& to_canvas,
                                                     int canvas_width, int canvas_height) {
  const double scale = std::sqrt(std::abs(to_canvas.a * to_canvas.d - to_canvas.b * to_canvas.c));
  const double pixels = run.font_size * scale;
  if (!(pixels >= 0.5) || pixels > 100000) return std::nullopt;
  const std::wstring text = wide(run.text);
  if (text.empty() || text.size() > 100000) return std::nullopt;

  const DcHandle dc(CreateCompatibleDC(nullptr));
  if (!dc) return std::nullopt;
  LOGFONTW font{};
  font.lfHeight = -std::max(1L, std::lround(pixels));
  font.lfWeight = std::clamp(run.weight, 1, 1000);
  font.lfItalic = run.italic ? TRUE : FALSE;
  font.lfCharSet = DEFAULT_CHARSET;
  font.lfOutPrecision = OUT_TT_PRECIS;
  font.lfQuality = ANTIALIASED_QUALITY;
  const std::wstring face = choose_face(dc.get(), run.families);
  face.copy(font.lfFaceName, std::min<std::size_t>(face.size(), LF_FACESIZE - 1));
  const FontHandle handle(CreateFontIndirectW(&font));
  if (!handle) return std::nullopt;

  // Laid out and measured in the font's pixels, before any transform. The layout keeps the
  // device context and draws into it below, the font selected again.
  Layout layout;
  TEXTMETRICW metrics{};
  std::optional<int> advance;
  {
    const Selected selected(dc.get(), handle.get());
    if (!GetTextMetricsW(dc.get(), &metrics) || !layout.analyse(dc.get(), text))
      return std::nullopt;
    advance = layout.width();
  }
  if (!advance) return std::nullopt;
  const double width = *advance;
  const double shift = run.anchor == Anchor::middle ? -width / 2
                       : run.anchor == Anchor::end  ? -width
                                                    : 0.0;
  // Text space (the font's pixels, origin at the start of the baseline) to the canvas.
  const double ra = to_canvas.a / scale, rb = to_canvas.b / scale;
  const double rc = to_canvas.c / scale, rd = to_canvas.d / scale;
  const double ox = to_canvas.a * run.x + to_canvas.c * run.y + to_canvas.e + ra * shift;
  const double oy = to_canvas.b * run.x + to_canvas.d * run.y + to_canvas.f + rb * shift;
  // The box of the glyphs with room for overhangs (italic, heavy weights) and for the taller
  // glyphs of a font that stands in for scripts the chosen one lacks.
  const double margin = metrics.tmHeight / 2.0 + metrics.tmOverhang + 2;
  const double u0 = -margin, u1 = width + margin;
  const double v0 = -metrics.tmAscent - margin, v1 = metrics.tmDescent + margin;
  double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
  for (const double u : {u0, u1}) {
    for (const double v : {v0, v1}) {
      const double x = ra * u + rc * v + ox, y = rb * u + rd * v + oy;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (!std::isfinite(left) || !std::isfinite(right) || !std::isfinite(top) ||
      !std::isfinite(bottom))
    return std::nullopt;
  const int x0 = int(std::clamp(std::floor(left), 0.0, double(canvas_width)));
  const int y0 = int(std::clamp(std::floor(top), 0.0, double(canvas_height)));
  const int x1 = int(std::clamp(std::ceil(right), 0.0, double(canvas_width)));
  const int y1 = int(std::clamp(std::ceil(bottom), 0.0, double(canvas_height)));
  TextMask mask;
  mask.advance = width / scale;  // the font's pixels back to user space
  if (x1 <= x0 || y1 <= y0) return mask;

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = x1 - x0;
  info.bmiHeader.biHeight = -(y1 - y0);  // rows top-down
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  const BitmapHandle bitmap(CreateDIBSection(dc.get(), &info, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || bits == nullptr) return std::nullopt;
  {
    const Selected selected_bitmap(dc.get(), bitmap.get());
    const Selected selected_font(dc.get(), handle.get());
    SetGraphicsMode(dc.get(), GM_ADVANCED);
    const XFORM place{FLOAT(ra), FLOAT(rb), FLOAT(rc), FLOAT(rd), FLOAT(ox - x0), FLOAT(oy - y0)};
    SetWorldTransform(dc.get(), &place);
    SetBkMode(dc.get(), TRANSPARENT);
    SetTextColor(dc.get(), RGB(255, 255, 255));
    SetTextAlign(dc.get(), TA_BASELINE | TA_LEFT | TA_NOUPDATECP);
    const bool drawn = layout.draw();
    GdiFlush();
    if (!drawn) return std::nullopt;
  }
  mask.left = x0;
  mask.top = y0;
  mask.width = x1 - x0;
  mask.height = y1 - y0;
  mask.coverage.resize(std::size_t(mask.width) * std::size_t(mask.height));
  const auto* pixel = static_cast<const std::uint8_t*>(bits);
  for (std::size_t i = 0; i < mask.coverage.size(); ++i, pixel += 4)
    mask.coverage[i] = std::max({pixel[0], pixel[1], pixel[2]});
  return mask;
}

}  // namespace korvessa::images::svg
