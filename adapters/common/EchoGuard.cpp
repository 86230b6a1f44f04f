// The per-thread chain of echo guards.
#include "common/EchoGuard.h"

namespace vexo::adapters {

__attribute__((tls_model("initial-exec"))) thread_local const EchoGuard* EchoGuard::top = nullptr;

}  // namespace vexo::adapters
