/*
 * Checks the 64-bit helpers against tables of cases. Sum, difference and product clamp at the i64
 * bounds instead of wrapping. Floor division and remainder round toward minus infinity, and
 * ceiling and rounded division follow their own rules. Converting a double clamps it and maps NaN
 * to 0.
 */
#include "kern/reken.h"

#include <gtest/gtest.h>

namespace torvel {
namespace {

TEST(Reken, VerzadigtAanDeGrenzen) {
  struct Geval {
    std::int64_t a, b, som, verschil, product;
  };
  // Row kI64Min, -1: the exact product is one past kI64Max and clamps there, while the difference
  // kI64Min + 1 fits exactly.
  const Geval gevallen[] = {
      {1, 2, 3, -1, 2},
      {kI64Max, 1, kI64Max, kI64Max - 1, kI64Max},
      {kI64Min, -1, kI64Min, kI64Min + 1, kI64Max},
      {kI64Min, 1, kI64Min + 1, kI64Min, kI64Min},
      {kI64Max, kI64Max, kI64Max, 0, kI64Max},
      {kI64Max, kI64Min, -1, kI64Max, kI64Min},
      {-3, 4, 1, -7, -12},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(plus_sat(g.a, g.b), g.som) << g.a << " + " << g.b;
    EXPECT_EQ(min_sat(g.a, g.b), g.verschil) << g.a << " - " << g.b;
    EXPECT_EQ(maal_sat(g.a, g.b), g.product) << g.a << " * " << g.b;
  }
  // kI64Max / 1000 minutes is far more than milliseconds can hold, so the conversion clamps to
  // kI64Max.
  EXPECT_EQ(minuten_ms(kI64Max / 1000), kI64Max);
  EXPECT_EQ(minuten_ms(-kI64Max), kI64Min);
  EXPECT_EQ(seconden_ms(5), 5000);
}

TEST(Reken, DeeltNaarBenedenVoorNegatieveTijden) {
  struct Geval {
    std::int64_t a, b, quotient, rest;
  };
  // Unlike C++ truncation, -7 / 2 gives -4 rest 1, not -3 rest -1, and kI64Min / 1000 floors to
  // -9223372036854776 with rest 192.
  const Geval gevallen[] = {
      {7, 2, 3, 1}, {-7, 2, -4, 1}, {-1, 1000, -1, 999}, {-1000, 1000, -1, 0}, {0, 5, 0, 0},
      {kI64Min, 1000, -9223372036854776, 192},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(deel_omlaag(g.a, g.b), g.quotient) << g.a << " / " << g.b;
    EXPECT_EQ(rest_omlaag(g.a, g.b), g.rest) << g.a << " % " << g.b;
  }
}

TEST(Reken, DeeltOmhoogEnAfgerond) {
  struct Geval {
    std::int64_t a, b, omhoog, afgerond;
  };
  // Halves round away from zero: 30/60 gives 1 and -30/60 gives -1. The ceiling of -1/60 is 0.
  const Geval gevallen[] = {
      {0, 60, 0, 0},          {1, 60, 1, 0},          {29, 60, 1, 0},
      {30, 60, 1, 1},         {60, 60, 1, 1},         {61, 60, 2, 1},
      {-1, 60, 0, 0},         {-30, 60, 0, -1},       {-61, 60, -1, -1},
      {1500, 1000, 2, 2},     {1499, 1000, 2, 1},     {-1500, 1000, -1, -2},
      {kI64Max, 1000, 9223372036854776, 9223372036854776},
      {kI64Min, 1000, -9223372036854775, -9223372036854776},
      {kI64Max, kI64Max, 1, 1},
      {kI64Max - 1, kI64Max, 1, 1},
      {kI64Max / 2, kI64Max, 1, 0},
  };
  for (const auto& g : gevallen) {
    EXPECT_EQ(deel_omhoog(g.a, g.b), g.omhoog) << g.a << " / " << g.b;
    EXPECT_EQ(deel_afgerond(g.a, g.b), g.afgerond) << g.a << " / " << g.b;
  }
}

TEST(Reken, ZetDoublesVeiligOm) {
  EXPECT_EQ(naar_i64(1e300), kI64Max);
  EXPECT_EQ(naar_i64(-1e300), kI64Min);
  EXPECT_EQ(naar_i64(0.0 / 0.0), 0);
  // The fraction is dropped toward zero.
  EXPECT_EQ(naar_i64(-2.7), -2);
}

}  // namespace
}  // namespace torvel
