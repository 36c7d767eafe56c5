#pragma once
// The floor the renders are measured against: the plainest way to do the same work
// (libjpeg-turbo decode, libjpeg-turbo or libpng encode with the program's settings), with
// buffers reused by the caller.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

// After <cstdio>, which it needs.
#include <jpeglib.h>
#include <png.h>

#include "images/codec.hpp"

namespace korvessa::bench {

using images::PixelBuffer;

// Decodes `jpeg` reduced by `scale_denom` (1, 2, 4 or 8) through libjpeg's DCT scaling.
inline void floor_decode(const std::string& jpeg, PixelBuffer& out, unsigned scale_denom = 1) {
  jpeg_decompress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size());
  jpeg_read_header(&cinfo, TRUE);
  cinfo.out_color_space = JCS_RGB;
  cinfo.scale_num = 1;
  cinfo.scale_denom = scale_denom;
  jpeg_start_decompress(&cinfo);
  out.width = int(cinfo.output_width);
  out.height = int(cinfo.output_height);
  out.rgb.resize(out.stride() * std::size_t(out.height));
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = out.rgb.data() + out.stride() * cinfo.output_scanline;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
}

inline std::size_t floor_encode_jpeg(const PixelBuffer& px, std::vector<unsigned char>& buffer,
                                     int quality = 92) {
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  unsigned char* out = buffer.data();
  unsigned long size = buffer.size();
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = JDIMENSION(px.width);
  cinfo.image_height = JDIMENSION(px.height);
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);  // defaults are 4:2:0
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<unsigned char*>(px.rgb.data()) + px.stride() * cinfo.next_scanline;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  if (out != buffer.data()) {  // grew beyond the reused buffer
    std::free(out);
  }
  return size;
}

// libpng at the settings the renderer uses: zlib level 3, all row filters tried.
inline std::size_t floor_encode_png(const PixelBuffer& px, std::vector<unsigned char>& buffer) {
  struct Sink {
    std::vector<unsigned char>* out;
    std::size_t size = 0;
  } sink{&buffer};
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(
      png, &sink,
      [](png_structp p, png_bytep data, png_size_t length) {
        auto* s = static_cast<Sink*>(png_get_io_ptr(p));
        if (s->out->size() < s->size + length) s->out->resize((s->size + length) * 2);
        std::memcpy(s->out->data() + s->size, data, length);
        s->size += length;
      },
      [](png_structp) {});
  png_set_IHDR(png, info, png_uint_32(px.width), png_uint_32(px.height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_compression_level(png, 3);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_ALL_FILTERS);
  png_write_info(png, info);
  for (int y = 0; y < px.height; ++y)
    png_write_row(png, px.rgb.data() + px.stride() * std::size_t(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return sink.size;
}

}  // namespace korvessa::bench
