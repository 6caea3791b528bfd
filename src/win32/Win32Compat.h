// The Windows headers, included once for the backend. The platform layer's headers come first:
// they name message numbers, key codes and NetBIOS commands that the Windows headers define as
// macros with the same values, so after this header the bare names are the Windows macros. The
// few function macros that clash with the layer's method names are taken back; call their wide
// forms by name.
#pragma once

#include "platform/Application.h"
#include "platform/Controls.h"
#include "platform/Grain.h"
#include "platform/Keys.h"
#include "platform/Messages.h"
#include "platform/Peers.h"
#include "platform/PointerInput.h"
#include "platform/Services.h"
#include "platform/WindowShape.h"

// clang-format off
#include <winsock2.h>
#include <windows.h>
#include <objbase.h>
#include <ole2.h>
#include <oleidl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <wininet.h>
#include <nb30.h>
// clang-format on

#undef MessageBox
#undef ShellExecute

#include <string>
#include <string_view>

namespace tavrel::win32 {

// The layer's text is UTF-8; Windows takes UTF-16.
[[nodiscard]] std::wstring Wide(std::string_view text);
[[nodiscard]] std::string Utf8(std::wstring_view text);

// A COM interface pointer released on every path.
template <typename T>
class ComPtr {
 public:
  ComPtr() = default;
  ~ComPtr() { Reset(); }
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  void Reset() {
    if (p_)
      p_->Release();
    p_ = nullptr;
  }
  [[nodiscard]] T* Get() const { return p_; }
  T* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For a call that hands out a new reference.
  T** Out() {
    Reset();
    return &p_;
  }
  void** OutVoid() { return reinterpret_cast<void**>(Out()); }

 private:
  T* p_ = nullptr;
};

// A VARIANT cleared on every path.
class Variant {
 public:
  Variant() noexcept { VariantInit(&value_); }
  ~Variant() { VariantClear(&value_); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
  [[nodiscard]] VARIANT* Get() noexcept { return &value_; }
  [[nodiscard]] const VARIANT* Get() const noexcept { return &value_; }
  const VARIANT* operator->() const noexcept { return &value_; }

 private:
  VARIANT value_;
};

// A BSTR freed on every path: made from text, or handed out by a call through Out().
class Bstr {
 public:
  Bstr() = default;
  explicit Bstr(const std::string& text) {
    const std::wstring wide = Wide(text);
    value_ = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
  }
  ~Bstr() { SysFreeString(value_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  [[nodiscard]] BSTR Get() const noexcept { return value_; }
  // For a call that hands out a new string.
  [[nodiscard]] BSTR* Out() noexcept {
    SysFreeString(value_);
    value_ = nullptr;
    return &value_;
  }

 private:
  BSTR value_ = nullptr;
};

// A GDI object the program made (a brush, a bitmap, a region), deleted on every path.
template <typename T>
class GdiObject {
 public:
  explicit GdiObject(T made) noexcept : object_(made) {}
  ~GdiObject() {
    if (object_)
      DeleteObject(object_);
  }
  GdiObject(const GdiObject&) = delete;
  GdiObject& operator=(const GdiObject&) = delete;
  [[nodiscard]] T Get() const noexcept { return object_; }

 private:
  T object_;
};

// A memory device context made for drawing off the screen, deleted on every path.
class MemoryDc {
 public:
  explicit MemoryDc(HDC like) noexcept : dc_(CreateCompatibleDC(like)) {}
  ~MemoryDc() {
    if (dc_)
      DeleteDC(dc_);
  }
  MemoryDc(const MemoryDc&) = delete;
  MemoryDc& operator=(const MemoryDc&) = delete;
  [[nodiscard]] HDC Get() const noexcept { return dc_; }

 private:
  HDC dc_;
};

}  // namespace tavrel::win32
