// Runs a piece of a test in a forked child, for what must not touch the test
// process: dropped privileges, resource limits.
#pragma once

#include <functional>

namespace tempul::test {

// Exit code of a child that could not take the unprivileged user.
inline constexpr int kChildCannotDrop = 97;
// Exit code of a child that, once unprivileged, cannot reach the current
// directory (a temporary directory under a private parent).
inline constexpr int kChildCannotReachDir = 98;

// Forks; the child runs body and exits with its result. With as_nobody, a
// child of a root process first becomes user and group 65534, so that file
// permissions apply to it (a process that is not root keeps its user).
// Returns the child's exit code, or -1 when it did not exit normally.
int RunInChild(const std::function<int()>& body, bool as_nobody);

}  // namespace tempul::test
