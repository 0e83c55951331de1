#include "labels/labels_menu.h"

namespace rollbook {

void LabelsMenu(Console&, const std::filesystem::path&, RunState&) {}

}  // namespace rollbook
