/*
 * Checks ErrnoName against fixed numbers: Linux error numbers that have a name, and zero, negative
 * and unlisted ones that give an empty string, not null.
 */
#include "core/errors.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace kesh {
namespace {

TEST(ErrnoName, NamesTheListedNumbersOnly) {
  struct Case {
    int number;
    const char* name;
  } cases[] = {{1, "EPERM"}, {2, "ENOENT"}, {11, "EAGAIN"}, {110, "ETIMEDOUT"}, {125, "ECANCELED"},
               {7, ""}, {0, ""}, {-2, ""}, {126, ""}, {41, ""}};
  for (const Case& c : cases) EXPECT_STREQ(ErrnoName(c.number), c.name) << c.number;
}

}  // namespace
}  // namespace kesh
