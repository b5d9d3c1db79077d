#include <cstdio>

#include "torvel/versie.h"

int main() {
  std::printf("Torvel %s\n", torvel::kPakketVersie);
  return 0;
}
