// screenenc: encodes the screen image sources into a C++ source file.
//   screenenc --output FILE SOURCE...
#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "screenenc/screen_encoder.h"
#include "screenenc/screen_source.h"

int main(int argc, char** argv) {
  std::string output;
  std::vector<std::string> inputs;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--output" && i + 1 < argc) {
      output = argv[++i];
    } else {
      inputs.push_back(arg);
    }
  }
  if (output.empty() || inputs.empty()) {
    std::cerr << "usage: screenenc --output FILE SOURCE...\n";
    return 2;
  }
  std::vector<vq::screenenc::ScreenSource> sources;
  bool failed = false;
  for (const std::string& path : inputs) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      std::cerr << path << ": cannot be read\n";
      failed = true;
      continue;
    }
    std::ostringstream text;
    text << in.rdbuf();
    try {
      sources.push_back(vq::screenenc::ParseScreenSource(text.str(), path));
    } catch (const vq::screenenc::SourceError& e) {
      std::cerr << e.what() << "\n";
      failed = true;
    }
  }
  if (failed) return 1;
  std::sort(sources.begin(), sources.end(),
            [](const auto& a, const auto& b) { return a.name < b.name; });
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << vq::screenenc::GenerateScreenData(sources);
  if (!out.flush()) {
    std::cerr << output << ": cannot be written\n";
    return 1;
  }
  return 0;
}
