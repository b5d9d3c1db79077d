#pragma once

// The file work that scripts/dienst.sh leaves to the service's own program when it starts the
// service for real: checking the paths to nginx's folder and to the database, and making what is
// missing there, all by descriptor. Run as root, whatever another user does to those paths at the
// same time, root makes, changes and hands over only what it checked or made itself: each part of
// a path is opened once without following it and judged by what that descriptor is, and every
// later step works from that descriptor, never from the path again.
//
//   torvel-dienst --voorbereiden --database PAD (--map PAD | --tijdelijk PAD)
//                 [--dienst GEBRUIKER --rand GEBRUIKER] [--slot-vervangen]
//     checks both paths; makes the database's folder, nginx's folder (with --tijdelijk: a new one
//     in that folder), its lock file dienst.slot and its folders dienst and tijdelijk; prints the
//     folder's and the database's paths (no links in them), each ended by a NUL.
//   torvel-dienst --nginx-conf --map PAD
//     checks the folder again and puts standard input in it as nginx.conf, as it is.
//
// A refusal prints one Dutch sentence on standard output and ends with code 2; what the run made
// before it (a new folder in TMPDIR, the database's folder) is taken away again.

#include <cstdio>
#include <span>
#include <string_view>

namespace torvel::dienst {

int voorbereiden(std::span<const std::string_view> args, std::FILE* invoer, std::FILE* uit);

}  // namespace torvel::dienst
