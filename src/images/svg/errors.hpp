#pragma once
// The errors the SVG reader gives, as svg.hpp lists them: `invalid_input` for a drawing over
// the limits or with declarations, `decode` for one that is not readable or too costly.

#include <string>
#include <utility>

#include "support/result.hpp"

namespace korvessa::images::svg {

// The picture is over a limit: `what` says which ("its elements nest over 64 deep").
inline Error too_large(std::string what) {
  return make_error(ErrorCategory::invalid_input, "picture too large: " + std::move(what));
}

inline Error not_a_picture() { return make_error(ErrorCategory::decode, "not a readable picture"); }

inline Error over_budget() {
  return make_error(ErrorCategory::decode,
                    "not a readable picture: drawing it needs more time than allowed");
}

// Declarations inside the document could define entities that expand to anything or name
// outside files: such documents are not read at all.
inline Error refused_declarations() {
  return make_error(ErrorCategory::invalid_input,
                    "picture refused: SVG with a document type or entity declarations");
}

}  // namespace korvessa::images::svg
