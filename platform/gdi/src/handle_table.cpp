#include "handle_table.h"

#include <base/handle_table.h>
#include <base/no_destructor.h>

namespace gdi {
namespace {

using Table = base::HandleTable<std::shared_ptr<Object>>;

// Outlives static destructors of other modules, which may still delete objects.
Table& TheTable() {
  static base::NoDestructor<Table> table;
  return *table;
}

}  // namespace

uint32_t AddObject(std::shared_ptr<Object> object) { return TheTable().Add(std::move(object)); }

std::shared_ptr<Object> FindObject(uint32_t handle) { return TheTable().Find(handle).value_or(nullptr); }

std::shared_ptr<Object> RemoveObject(uint32_t handle) { return TheTable().Remove(handle).value_or(nullptr); }

}  // namespace gdi
