#include "vqtool/work_directory.h"

#include <fstream>

#include "config/defaults.h"
#include "store/keyed_files.h"
#include "vqtool/reference_compiler.h"

namespace vq::tool {
namespace {

enum class Existing { kKeep, kRefuse };

void CreateKeyed(const std::filesystem::path& directory, const KeyedFileSpec& definition, Existing existing,
                 PrepareResult& result) {
  std::error_code ec;
  if (std::filesystem::exists(directory / definition.name, ec)) {
    if (existing == Existing::kRefuse) result.errors.push_back(std::string(definition.name) + " exists already; it was not replaced.");
    return;
  }
  const int status = CreateKeyedFile(directory, definition);
  if (status == 0) {
    result.created.emplace_back(definition.name);
  } else {
    result.errors.push_back(std::string(definition.name) + " could not be created (record manager status " +
                            std::to_string(status) + ").");
  }
}

void CreateText(const std::filesystem::path& directory, const std::string& name, const std::string& text,
                PrepareResult& result) {
  const std::filesystem::path path = directory / name;
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return;
  std::ofstream out(path, std::ios::binary);
  out << text;
  if (out.flush()) {
    result.created.push_back(name);
  } else {
    result.errors.push_back(name + " could not be written.");
  }
}

void CopyReference(const std::filesystem::path& directory, const std::filesystem::path& reference,
                   const std::string& name, PrepareResult& result) {
  std::error_code ec;
  if (std::filesystem::exists(directory / name, ec)) return;
  if (!std::filesystem::copy_file(reference / name, directory / name, ec)) {
    result.errors.push_back(name + " could not be copied from " + reference.string() + ".");
    return;
  }
  result.created.push_back(name);
}

bool EnsureDirectory(const std::filesystem::path& directory, PrepareResult& result) {
  std::error_code ec;
  std::filesystem::create_directories(directory, ec);
  if (ec || !std::filesystem::is_directory(directory, ec)) {
    result.errors.push_back(directory.string() + " is not a directory that can be written.");
    return false;
  }
  return true;
}

}  // namespace

PrepareResult InitPatients(const std::filesystem::path& directory) {
  PrepareResult result;
  if (!EnsureDirectory(directory, result)) return result;
  for (const KeyedFileSpec& definition : KeyedFileSpecs()) {
    if (definition.patientData) CreateKeyed(directory, definition, Existing::kRefuse, result);
  }
  return result;
}

PrepareResult PrepareWorkDirectory(const std::filesystem::path& directory, const std::filesystem::path& reference) {
  PrepareResult result;
  if (!EnsureDirectory(directory, result)) return result;
  for (const KeyedFileSpec& definition : KeyedFileSpecs()) {
    if (definition.patientData) CreateKeyed(directory, definition, Existing::kKeep, result);
  }
  CreateText(directory, "VQVER.TXT", "1.0 - demonstration data\r\n", result);
  CreateText(directory, kDefaultsFileName, FormatDefaults(TestOptions{}), result);
  for (const std::string& name : ReferenceOutputFiles()) CopyReference(directory, reference, name, result);
  return result;
}

}  // namespace vq::tool
