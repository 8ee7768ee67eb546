// The process-wide table of drawing objects, a base::HandleTable: a deleted
// handle stays invalid long after its slot holds another object.
#pragma once

#include <gdi/types.h>

#include <cstring>
#include <memory>

namespace gdi {

struct Object {
  explicit Object(DWORD type) : type(type) {}
  virtual ~Object() = default;
  // What GetObject copies out (LOGPEN, LOGBRUSH, BITMAP, ...): the bytes
  // written, the size needed when `buffer` is null, 0 when nothing is.
  virtual int Describe(int size, void* buffer) const { return 0; }
  const DWORD type;  // OBJ_PEN, OBJ_BRUSH, OBJ_BITMAP, OBJ_REGION, OBJ_MEMDC, OBJ_FONT
};

// Copies `value` for Describe.
template <class T>
int CopyOut(const T& value, int size, void* buffer) {
  if (!buffer) return static_cast<int>(sizeof(T));
  if (size < static_cast<int>(sizeof(T))) return 0;
  std::memcpy(buffer, &value, sizeof(T));
  return static_cast<int>(sizeof(T));
}

// Returns 0 when the table is full.
uint32_t AddObject(std::shared_ptr<Object> object);
std::shared_ptr<Object> FindObject(uint32_t handle);
// Takes the object out of the table; the caller may still hold it.
std::shared_ptr<Object> RemoveObject(uint32_t handle);

template <class T>
std::shared_ptr<T> Find(uint32_t handle) {
  auto object = FindObject(handle);
  if (!object || object->type != T::kType) return nullptr;
  return std::static_pointer_cast<T>(std::move(object));
}

template <class T>
uint32_t Add(std::shared_ptr<T> object) {
  return AddObject(std::move(object));
}

}  // namespace gdi
