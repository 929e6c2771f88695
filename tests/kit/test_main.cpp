// The main of every test program: program ends become ProgramEnded
// exceptions a test can catch, before any test runs.
#include <gtest/gtest.h>

#include "platform/terminator.h"

int main(int argc, char** argv) {
  platform::Terminator::setThrowing(true);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
