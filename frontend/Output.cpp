#include "frontend/Output.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iterator>

#include "core/TulvaneTypeEnv.hpp"

namespace fs = std::filesystem;

namespace kelvarn {

namespace {

// ".tmp" itself matches (sizes equal); "tmp" does not.
bool endsWithTmp(const std::string& name) {
  constexpr std::string_view tmp = ".tmp";
  return name.size() >= tmp.size() && name.compare(name.size() - tmp.size(), tmp.size(), tmp) == 0;
}

std::string readWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw CompilerError(path + ": " + std::strerror(errno));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

void checkDirReadiness(const Options& options, std::ostream& out) {
  if (!options.optOutputDir) return;
  const fs::path dir = *options.optOutputDir;
  if (!fs::exists(dir)) {
    fs::create_directory(dir);
    return;
  }
  if (!fs::is_directory(dir)) throw CompilerError(dir.string() + ": not a directory");

  std::vector<std::string> entries;
  for (const auto& entry : fs::directory_iterator(dir)) entries.push_back(entry.path().filename().string());
  if (entries.empty()) return;

  // The message is flushed before ExitRun ends the run with status 1.
  auto refuse = [&out] {
    out << "output directory is not empty\n";
    out.flush();
    throw ExitRun{1};
  };
  if (!options.optForce) refuse();
  for (const auto& name : entries)
    if (fs::is_directory(dir / name)) refuse();
  for (const auto& name : entries)
    if (endsWithTmp(name)) fs::remove(dir / name);
}

std::string outputFilePartStdout(std::ostream& out, const EmitFilePart& part) {
  out << "/* " << showFilePartKey(part.key) << " */\n" << renderEmitItems(part);
  return std::string();
}

std::string outputFilePartDir(CurrentOutputFile& cell, const std::string& dir, const EmitFilePart& part) {
  const std::string& file = part.key.file;
  const std::string path = dir + "/" + file;
  // Parts of the same file in a row share one stream; returning to an earlier file reopens its
  // .tmp in append mode.
  if (cell.name != file) {
    if (cell.handle) cell.handle->close();
    auto handle = std::make_unique<std::ofstream>(path + ".tmp", std::ios::binary | std::ios::app);
    if (!*handle) throw CompilerError(path + ".tmp: " + std::strerror(errno));
    cell.name = file;
    cell.handle = std::move(handle);
  }
  *cell.handle << renderEmitItems(part);
  if (!*cell.handle) throw CompilerError(path + ".tmp: write failed");
  return path;
}

void checkTimeStampAndRename(const std::string& path, std::ostream& err) {
  const std::string tmp = path + ".tmp";
  if (!fs::exists(path)) {
    fs::rename(tmp, path);
    err << "kelvarn: create " << path << "\n";
    return;
  }
  // Both files are read whole and compared byte for byte.
  if (readWhole(tmp) == readWhole(path)) {
    fs::remove(tmp);
    err << "kelvarn: don't update " << path << "\n";
  } else {
    fs::rename(tmp, path);
    err << "kelvarn: update " << path << "\n";
  }
}

}  // namespace kelvarn
