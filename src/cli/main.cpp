#include <string>
#include <vector>

#include "cli/commands.h"
#include "platform/system.h"

int main(int argc, char** argv) {
  t4700::platform::UseUtf8Console();
  // The commands take UTF-8 throughout, file names included.
  std::vector<std::string> arguments = t4700::platform::Utf8Arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return t4700::cli::Run(static_cast<int>(arguments.size()), pointers.data());
}
