// The program entry of zorv-vpn-helper: the root check first, then "serve" (also the default) or
// "install".
#pragma once

namespace zorv::helper {

// The exit status: 1 when not root, 2 for an unknown command; "serve" returns only on a start-up
// failure.
int run_helper_command(int argc, char** argv);

}  // namespace zorv::helper
