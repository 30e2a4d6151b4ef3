/*
 * Passes one yes-or-no answer between processes through a file. The writer puts the answer in a
 * ".part" file beside the target and renames it over the target. Each waiter polls the target
 * every 50 ms until a line appears, its deadline passes or its stop callback answers true.
 */
#include "app/cli/answer_file.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>
#include <thread>

namespace zelvo::cli {
namespace {

// How often a waiting box looks at the file.
constexpr auto kPollInterval = std::chrono::milliseconds(50);

}  // namespace

bool AwaitAnswerFile(const std::string& path, uint32_t wait_ms, const std::function<bool()>& stop) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
  for (;;) {
    std::ifstream file(path, std::ios::binary);
    std::string word;
    // An empty file keeps the wait going, but any first line other than "yes" (an empty line
    // included) ends it as No.
    if (file && std::getline(file, word)) return word == "yes";
    if ((stop && stop()) || std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(kPollInterval);
  }
}

bool WriteAnswerFile(const std::string& path, bool yes) {
  const std::string part = path + ".part";
  {
    std::ofstream file(part, std::ios::binary | std::ios::trunc);
    file << (yes ? "yes" : "no") << '\n';
    if (!file.flush()) return false;
  }
  std::error_code error;
  std::filesystem::rename(part, path, error);
  return !error;
}

std::string NewAnswerFilePath() {
  std::random_device random;
  // The first draw fills the upper 32 bits and the second is XORed into the lower ones.
  const unsigned long long number = (static_cast<unsigned long long>(random()) << 32) ^ random();
  std::error_code error;
  std::filesystem::path dir = std::filesystem::temp_directory_path(error);
  if (error) dir = ".";
  return (dir / ("zelvogdb-erase-" + std::to_string(number) + ".answer")).string();
}

}  // namespace zelvo::cli
