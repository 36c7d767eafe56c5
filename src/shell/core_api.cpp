#include "shell/hosts.hpp"

namespace korvessa::shell {

// The application core attaches here once it exists: return a factory that builds its
// ApiHandler from the ApiContext.
ApiFactory core_api_factory() { return {}; }

}  // namespace korvessa::shell
