#pragma once
// The view contract's machinery. A record is a plain struct that names itself and lists its
// fields once, in the order the page receives them:
//
//   struct Entry {
//     std::string id;
//     std::optional<std::string> note;
//     static constexpr std::string_view k_type_name = "Entry";
//     static constexpr auto describe() {
//       return std::tuple{contract::field("id", &Entry::id), contract::field("note",
//       &Entry::note)};
//     }
//   };
//
// From that list `to_json` writes {"id": "e1", "note": null} and `typescript_declaration`
// writes `export type Entry = { id: string; note: string | null };`, so the C++ side and the
// page's types cannot drift apart. Field types: std::string (string), bool (boolean),
// integers and doubles (number), std::optional<T> (T | null), Omittable<T> (a key left out
// while empty: `key?: T`), std::vector<T> (T[]), Tag<"x"> (always "x"), OneOf<"a", "b">,
// another record (its type name), and any type with `k_typescript` and `json()` (an action,
// a raw JSON escape hatch).

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "support/json.hpp"

namespace korvessa::app::contract {

using support::Json;

// A string usable as a template argument: Tag<"download">.
template <std::size_t N>
struct Literal {
  char chars[N]{};
  constexpr Literal(const char (&text)[N]) { std::copy_n(text, N, chars); }  // NOLINT
  [[nodiscard]] constexpr std::string_view view() const { return {chars, N - 1}; }
};

template <typename Record, typename Member>
struct Field {
  std::string_view key;
  Member Record::*member;
};

// The field `key` of a record, read from `member`.
template <typename Record, typename Member>
constexpr Field<Record, Member> field(std::string_view key, Member Record::*member) {
  return {key, member};
}

template <typename T>
concept Record = requires {
  { T::k_type_name } -> std::convertible_to<std::string_view>;
  T::describe();
};

// A field that always holds `Value`: the mark that tells the members of a union apart.
template <Literal Value>
struct Tag {
  static constexpr std::string_view k_value = Value.view();
};

// A text that is one of `Values`; nothing checks it at run time.
template <Literal... Values>
struct OneOf {
  std::string value;
};

// A field whose key is left out while it holds nothing (`key?: T` on the page).
template <typename T>
struct Omittable {
  std::optional<T> value;
};

// A value that writes itself: its JSON and its TypeScript type.
template <typename T>
concept SelfWriting = requires(const T& value) {
  { T::k_typescript } -> std::convertible_to<std::string_view>;
  { value.json() } -> std::convertible_to<Json>;
};

// JSON kept as it is, for the few parts that are truly dynamic; `Type` is what the page
// reads it as.
template <Literal Type>
struct Raw {
  Json value;
  static constexpr std::string_view k_typescript = Type.view();
  [[nodiscard]] const Json& json() const { return value; }
};

namespace detail {

template <typename T>
struct is_optional : std::false_type {};
template <typename T>
struct is_optional<std::optional<T>> : std::true_type {};
template <typename T>
struct is_vector : std::false_type {};
template <typename T>
struct is_vector<std::vector<T>> : std::true_type {};
template <typename T>
struct is_omittable : std::false_type {};
template <typename T>
struct is_omittable<Omittable<T>> : std::true_type {};
template <typename T>
struct is_tag : std::false_type {};
template <Literal V>
struct is_tag<Tag<V>> : std::true_type {};
template <typename T>
struct one_of : std::false_type {};
template <Literal... Vs>
struct one_of<OneOf<Vs...>> : std::true_type {
  static std::string typescript() {
    std::string out;
    ((out += (out.empty() ? "\"" : " | \"") + std::string(Vs.view()) + "\""), ...);
    return out;
  }
};

template <typename T>
inline constexpr bool k_unsupported = false;

}  // namespace detail

// The JSON of `value`: a record's fields in their declared order.
template <typename T>
[[nodiscard]] Json to_json(const T& value) {
  if constexpr (Record<T>) {
    Json out = Json::object();
    std::apply(
        [&](const auto&... fields) {
          (
              [&](const auto& f) {
                const auto& member = value.*(f.member);
                using M = std::remove_cvref_t<decltype(member)>;
                if constexpr (detail::is_omittable<M>::value) {
                  if (member.value) out[std::string(f.key)] = to_json(*member.value);
                } else {
                  out[std::string(f.key)] = to_json(member);
                }
              }(fields),
              ...);
        },
        T::describe());
    return out;
  } else if constexpr (SelfWriting<T>) {
    return value.json();
  } else if constexpr (std::is_same_v<T, std::string> || std::is_same_v<T, bool> ||
                       std::is_arithmetic_v<T>) {
    return Json(value);
  } else if constexpr (detail::is_optional<T>::value) {
    return value ? to_json(*value) : Json(nullptr);
  } else if constexpr (detail::is_vector<T>::value) {
    Json out = Json::array();
    for (const auto& item : value) out.push_back(to_json(item));
    return out;
  } else if constexpr (detail::is_tag<T>::value) {
    return Json(T::k_value);
  } else if constexpr (detail::one_of<T>::value) {
    return Json(value.value);
  } else {
    static_assert(detail::k_unsupported<T>, "a view field of a type the contract cannot write");
  }
}

// The TypeScript type of `T` as a field's type: "string", "Entry[]", "number | null".
template <typename T>
[[nodiscard]] std::string typescript_type() {
  if constexpr (Record<T>) {
    return std::string(T::k_type_name);
  } else if constexpr (SelfWriting<T>) {
    return std::string(T::k_typescript);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return "string";
  } else if constexpr (std::is_same_v<T, bool>) {
    return "boolean";
  } else if constexpr (std::is_arithmetic_v<T>) {
    return "number";
  } else if constexpr (detail::is_optional<T>::value) {
    return typescript_type<typename T::value_type>() + " | null";
  } else if constexpr (detail::is_vector<T>::value) {
    std::string item = typescript_type<typename T::value_type>();
    const bool plain = item.find_first_of(" |&") == std::string::npos;
    return plain ? item + "[]" : "(" + item + ")[]";
  } else if constexpr (detail::is_tag<T>::value) {
    // Built piece by piece: GCC 12 warns of an overlap that cannot happen (-Wrestrict, its
    // bug 105329) when a literal is prepended to a string it inlines.
    std::string quoted(1, '"');
    quoted.append(T::k_value);
    quoted.push_back('"');
    return quoted;
  } else if constexpr (detail::one_of<T>::value) {
    return detail::one_of<T>::typescript();
  } else {
    static_assert(detail::k_unsupported<T>, "a view field of a type the contract cannot name");
  }
}

// The record types `T` names, itself first, then those of its fields depth first, each once.
class TypeCollector {
 public:
  template <typename T>
  void add() {
    if constexpr (Record<T>) {
      if (std::ranges::find(m_names, T::k_type_name) != m_names.end()) return;
      m_names.push_back(T::k_type_name);
      m_declarations.push_back(declaration<T>());
      std::apply([&](const auto&... fields) { (add_member(fields), ...); }, T::describe());
    } else if constexpr (detail::is_optional<T>::value || detail::is_vector<T>::value) {
      add<typename T::value_type>();
    } else if constexpr (detail::is_omittable<T>::value) {
      add<decltype(T::value)>();
    }
  }

  // The declarations in the order their types were first met.
  [[nodiscard]] std::string text() const {
    std::string out;
    for (const auto& d : m_declarations) out += d;
    return out;
  }

  // `export type Name = { key: type; ... };` over one line per field.
  template <Record T>
  [[nodiscard]] static std::string declaration() {
    std::string out = "export type " + std::string(T::k_type_name) + " = {\n";
    std::apply(
        [&](const auto&... fields) {
          (
              [&](const auto& f) {
                using M = std::remove_cvref_t<decltype(std::declval<T>().*(f.member))>;
                if constexpr (detail::is_omittable<M>::value) {
                  out += "  " + std::string(f.key) +
                         "?: " + typescript_type<typename decltype(M::value)::value_type>() + ";\n";
                } else {
                  out += "  " + std::string(f.key) + ": " + typescript_type<M>() + ";\n";
                }
              }(fields),
              ...);
        },
        T::describe());
    return out + "};\n";
  }

 private:
  template <typename R, typename M>
  void add_member(const Field<R, M>&) {
    add<M>();
  }

  std::vector<std::string_view> m_names;
  std::vector<std::string> m_declarations;
};

}  // namespace korvessa::app::contract
