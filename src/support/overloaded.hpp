#pragma once
// One visitor of a `std::variant` from a function per alternative:
// `std::visit(Overloaded{[](const A& a) {...}, [](const B& b) {...}}, value)`.

namespace korvessa::support {

template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace korvessa::support
