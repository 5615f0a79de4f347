// Runs a fuzz target without libFuzzer: every file of the corpus folders and
// files named on the command line, then a fixed stream of generated inputs
// (the same on every run and every platform). A failed check aborts; a named
// path that cannot be read fails the run, so that a mistyped corpus folder is
// not taken for an empty one.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

bool RunFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return false;
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
  if (file.bad()) return false;
  // An exact copy on the heap, so that a read past the input is caught.
  std::vector<uint8_t> input(bytes.begin(), bytes.end());
  LLVMFuzzerTestOneInput(input.data(), input.size());
  return true;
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
  int unreadable = 0;
  const auto run = [&](const std::filesystem::path& path) {
    if (RunFile(path)) {
      ++files;
    } else {
      std::fprintf(stderr, "replay: cannot read %s\n", path.string().c_str());
      ++unreadable;
    }
  };
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path path(argv[i]);
    std::error_code error;
    if (std::filesystem::is_directory(path, error)) {
      for (const auto& entry : std::filesystem::directory_iterator(path, error))
        run(entry.path());
      if (error) {
        std::fprintf(stderr, "replay: cannot list %s: %s\n", argv[i], error.message().c_str());
        ++unreadable;
      }
    } else {
      run(path);
    }
  }
  constexpr int kGenerated = 20000;
  RunGenerated(kGenerated);
  std::printf("replayed %d corpus files and %d generated inputs\n", files, kGenerated);
  return unreadable == 0 ? 0 : 1;
}
