// zorv-vpn-helper: the root daemon that owns the tunnel, and its own installer.
#include "main/helper_command.hpp"

int main(int argc, char** argv) { return zorv::helper::run_helper_command(argc, argv); }
