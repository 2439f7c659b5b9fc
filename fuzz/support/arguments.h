// A program's arguments from a fuzz input: a count (one byte, at most `most`), then each argument
// up to a NUL. What follows is left in the input.
#pragma once

#include <string>
#include <vector>

#include "fuzz/support/fuzz_world.h"

namespace fuzzsupport {

inline std::vector<std::string> TakeArguments(TFuzzInput& input, unsigned most) {
  std::vector<std::string> arguments(input.U8() % (most + 1));
  for (std::string& argument : arguments) argument = input.Until('\0');
  return arguments;
}

}  // namespace fuzzsupport
