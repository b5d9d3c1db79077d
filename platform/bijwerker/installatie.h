#pragma once

// Handing a verified package over to its installer, on Linux: the installer is an executable
// file (an ELF program or a script that starts with "#!").
//
// The installer is written into a fresh private folder (mkdtemp, 0700), created exclusively
// (never an existing file or a link), on a file system that allows running programs, and started
// from an argv array with posix_spawn (never through a shell): in its own session, with a clean
// signal mask, standard input, output and error on /dev/null and none of our other descriptors.
// It is not waited for.

#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/bijwerker/fout.h"

namespace torvel::bijwerker {

// True when the bytes look like something Linux can run.
bool is_uitvoerbaar(std::span<const std::uint8_t> pakket);

// Writes the installer and gives its path. Fails with FoutSoort::installatie.
Resultaat<std::filesystem::path> schrijf_installateur(std::span<const std::uint8_t> pakket);

// Starts `argv` (argv[0] is the installer's path). Fails with FoutSoort::installatie.
std::optional<Fout> start_installateur(const std::vector<std::string>& argv);

// Removes the private folder of a written installer that did not start.
void ruim_installateur_op(const std::filesystem::path& installateur);

}  // namespace torvel::bijwerker
