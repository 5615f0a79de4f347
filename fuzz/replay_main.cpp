// Runs a fuzz target without libFuzzer: every file of the corpus folders and
// files named on the command line, then a fixed stream of generated inputs
// (the same on every run and every platform). A failed check aborts.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

void RunFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
  // An exact copy on the heap, so that a read past the input is caught.
  std::vector<uint8_t> input(bytes.begin(), bytes.end());
  LLVMFuzzerTestOneInput(input.data(), input.size());
}

// Inputs drawn mostly from Base64 characters and link text, with stop
// characters and arbitrary bytes mixed in.
void RunGenerated(int count) {
  static constexpr char kPieces[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/===&& \n\0\x80\xff:/";
  std::mt19937 random(4648);
  for (int i = 0; i < count; ++i) {
    std::vector<uint8_t> input(random() % 200);
    for (uint8_t& byte : input) {
      byte = random() % 8 == 0 ? static_cast<uint8_t>(random())
                               : static_cast<uint8_t>(kPieces[random() % (sizeof kPieces - 1)]);
    }
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
}

}  // namespace

int main(int argc, char** argv) {
  int files = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    if (std::filesystem::is_directory(path)) {
      for (const auto& entry : std::filesystem::directory_iterator(path)) {
        RunFile(entry.path());
        ++files;
      }
    } else {
      RunFile(path);
      ++files;
    }
  }
  constexpr int kGenerated = 20000;
  RunGenerated(kGenerated);
  std::printf("replayed %d corpus files and %d generated inputs\n", files, kGenerated);
  return 0;
}
