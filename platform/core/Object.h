// Root object, class descriptors, liveness table and the exception base.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

// Identifies the module whose code holds a class; the module-unload
// notification drops the classes of a module from the registries.
using TModuleHandle = int;
constexpr TModuleHandle MainModule = 1;

// One static, immutable descriptor per class. Class-level operations of a
// family live in a descriptor derived from this one.
struct TClassInfo {
  std::string_view ClassName;
  const TClassInfo* Parent;
  TModuleHandle Module = MainModule;

  bool InheritsFrom(const TClassInfo* Other) const;
};
using TClass = const TClassInfo*;

class TObject {
public:
  TObject();
  virtual ~TObject();
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;

  static const TClassInfo ClassInfo;
  virtual TClass ClassType() const { return &ClassInfo; }
  std::string_view ClassName() const { return ClassType()->ClassName; }
  bool InheritsFrom(TClass C) const { return ClassType()->InheritsFrom(C); }

  // Unique for the life of the process; a reused address gets a new serial.
  uint64_t ObjectSerial() const { return Serial; }

private:
  uint64_t Serial;
};

// A reference that may outlive its object. It never dereferences a freed
// object: liveness is answered from the process-wide table of live objects.
template <class T>
class TObjRef {
public:
  TObjRef() = default;
  TObjRef(T* P) : Ptr(P), Serial(P ? P->ObjectSerial() : 0) {}
  T* Raw() const { return Ptr; }
  uint64_t ObjectSerial() const { return Serial; }
  explicit operator bool() const { return Ptr != nullptr; }
  bool operator==(const TObjRef& O) const { return Ptr == O.Ptr && Serial == O.Serial; }
  bool operator==(const T* P) const { return Ptr == P && (!P || Serial == P->ObjectSerial()); }

private:
  T* Ptr = nullptr;
  uint64_t Serial = 0;
};

// False for a null reference and for any object that is no longer alive
// (including a new object at the same address); otherwise whether the
// object's class is C or derives from it.
bool IsLiveObject(const TObject* Ptr, uint64_t Serial, TClass C);
template <class T>
bool IsLiveObject(const TObjRef<T>& Ref, TClass C) {
  return IsLiveObject(Ref.Raw(), Ref.ObjectSerial(), C);
}
// For a plain pointer held by the caller: answers whether an object of class
// C lives at that address. Prefer TObjRef where the reference can go stale.
bool IsLiveAddress(const TObject* Ptr, TClass C);

// The platform's base exception: a message text.
class Exception : public std::exception {
public:
  explicit Exception(std::string Msg) : Message(std::move(Msg)) {}
  const char* what() const noexcept override { return Message.c_str(); }
  std::string Message;
};

// Formats a message text of the form "... %s ..." with one argument.
std::string FormatMessage(std::string_view Fmt, std::string_view Arg);
