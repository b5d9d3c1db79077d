#pragma once

// The process entry: picks the role from the command line before anything else happens
// (`--aflossing`, else `--waakhond`, else the application), runs it and returns the exit status.
// The helper roles always end with 0.

namespace torvel {

int run(int argc, char** argv);

}  // namespace torvel
