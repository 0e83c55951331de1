/*
 * Opens a shared object, looks up its entry function by name, calls it and returns the table it
 * gives once seam and build both match the program's. A failed load, lookup or check throws
 * Failure with the reason. The handle closes on return, yet the reference stays good because the
 * object stays mapped.
 */
#include "modules/module_loader.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>
#include <memory>

#include "base/failure.h"

namespace rollbook {

namespace {

struct Close {
  void operator()(void* handle) const { dlclose(handle); }
};
using Handle = std::unique_ptr<void, Close>;

[[noreturn]] void Refuse(const std::string& reason) { throw Failure(reason); }

std::string DlError() {
  const char* error = dlerror();
  return error != nullptr ? error : "unknown error";
}

// The file the loader found for `file`.
std::string LoadedPath(void* handle, const std::string& file) {
  link_map* map = nullptr;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr ||
      *map->l_name == '\0') {
    return file;
  }
  return map->l_name;
}

void CheckBuild(const ModuleTable& table, const std::string& path) {
  // The seam is compared first, so a module of seam 2 under a program of seam 1 is refused with
  // both numbers before its build text is read.
  if (table.seam != kModuleSeam) {
    Refuse(path + ": a module of another build (seam " + std::to_string(table.seam) +
           ", the program's " + std::to_string(kModuleSeam) + ")");
  }
  if (table.build == nullptr || std::strcmp(table.build, kModuleBuild) != 0) {
    Refuse(path + ": a module of another build (" +
           (table.build != nullptr ? table.build : "none named") + ", the program's " +
           kModuleBuild + ")");
  }
}

}  // namespace

const ModuleTable& LoadModule(const std::string& file) {
  // Kept mapped once loaded (RTLD_NODELETE): closing the handle never unloads what is in use.
  const Handle handle(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
  if (!handle) Refuse(DlError());
  const std::string path = LoadedPath(handle.get(), file);
  // Clears any error left by an earlier call such as dlinfo, so that DlError below reports what
  // dlsym said.
  dlerror();
  void* entry = dlsym(handle.get(), kModuleEntry);
  if (entry == nullptr) Refuse(path + ": no module of this program: " + DlError());
  const ModuleTable* table = reinterpret_cast<ModuleEntry>(entry)();
  if (table == nullptr) Refuse(path + ": the module offers nothing");
  CheckBuild(*table, path);
  return *table;
}

}  // namespace rollbook
