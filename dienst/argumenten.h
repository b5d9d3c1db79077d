#pragma once

// The command line of torvel-dienst, read apart from main so that what it prints and how it ends
// can be tested without starting a server.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "dienst/server.h"

namespace torvel::dienst {

struct DienstOpties {
  ServerInstellingen server;
  std::string database = "torvel-dienst.db";
};

// Either the options to run with, or the code to end with at once after printing `uit` to standard
// output and `fout` to standard error.
struct Argumenten {
  std::optional<DienstOpties> opties;
  int code = 0;
  std::string uit;
  std::string fout;
};

// What `--help` prints: one line per option, in Dutch.
std::string gebruik();

// The arguments after the program's name.
Argumenten lees_argumenten(std::span<const std::string_view> args);

}  // namespace torvel::dienst
