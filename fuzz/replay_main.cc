// Runs a fuzz harness over files and folders of inputs given as arguments, once each, in
// name order: the corpus and the saved crash inputs of every harness are replayed by the
// tests this way, without the fuzzing engine.  A folder that does not exist holds nothing.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, std::size_t Size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    const fs::path p(argv[i]);
    std::error_code ec;
    if (fs::is_directory(p, ec)) {
      for (const auto& e : fs::directory_iterator(p))
        if (e.is_regular_file()) inputs.push_back(e.path());
    } else if (fs::is_regular_file(p, ec)) {
      inputs.push_back(p);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  for (const fs::path& p : inputs) {
    std::ifstream f(p, std::ios::binary);
    const std::vector<char> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "%s\n", p.c_str());
    // A copy of exactly the input's size, so that the sanitizer sees every read beyond it.
    std::vector<uint8_t> data(b.begin(), b.end());
    uint8_t* buf = data.empty() ? nullptr : new uint8_t[data.size()];
    std::copy(data.begin(), data.end(), buf);
    LLVMFuzzerTestOneInput(buf, data.size());
    delete[] buf;
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  return 0;
}
