#include "gtk/Netbios.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace tavrel::gtk {

namespace {

constexpr long kArpLoopback = 772;
constexpr unsigned long kLoopbackFlag = 0x8;

std::optional<std::string> ReadLine(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line))
    return std::nullopt;
  return line;
}

std::optional<unsigned long> ReadNumber(const std::filesystem::path& file, int base) {
  const auto line = ReadLine(file);
  if (!line || line->empty())
    return std::nullopt;
  try {
    std::size_t used = 0;
    const unsigned long value = std::stoul(*line, &used, base);
    if (used == 0)
      return std::nullopt;
    return value;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<HardwareAddress> ParseAddress(const std::string& text) {
  HardwareAddress address{};
  if (text.size() < 17)
    return std::nullopt;
  for (std::size_t i = 0; i < address.size(); ++i) {
    const std::string part = text.substr(i * 3, 2);
    if (!std::isxdigit(static_cast<unsigned char>(part[0])) ||
        !std::isxdigit(static_cast<unsigned char>(part[1]))) {
      return std::nullopt;
    }
    if (i + 1 < address.size() && text[i * 3 + 2] != ':')
      return std::nullopt;
    address[i] = static_cast<std::uint8_t>(std::stoul(part, nullptr, 16));
  }
  return address;
}

}  // namespace

std::vector<HardwareAddress> ListAdapters(const std::string& class_folder) {
  std::vector<std::pair<unsigned long, HardwareAddress>> found;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(class_folder, error)) {
    const std::filesystem::path& folder = entry.path();
    const auto index = ReadNumber(folder / "ifindex", 10);
    const auto type = ReadNumber(folder / "type", 10);
    const auto length = ReadNumber(folder / "addr_len", 10);
    const auto flags = ReadNumber(folder / "flags", 16);
    const auto text = ReadLine(folder / "address");
    if (!index || !type || !length || !text)
      continue;
    if (*type == kArpLoopback || (flags && (*flags & kLoopbackFlag)))
      continue;
    if (*length != 6)
      continue;
    if (auto address = ParseAddress(*text))
      found.emplace_back(*index, *address);
  }
  std::sort(found.begin(), found.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<HardwareAddress> adapters;
  for (const auto& [index, address] : found)
    adapters.push_back(address);
  return adapters;
}

std::uint8_t RunAdapterCommand(TNcb& ncb, const std::vector<HardwareAddress>& adapters) {
  switch (ncb.ncb_command) {
    case NCBENUM: {
      if (!ncb.ncb_buffer || ncb.ncb_length < 1)
        return NRC_BRIDGE;
      const std::size_t count =
          std::min<std::size_t>({adapters.size(), std::size_t{ncb.ncb_length} - 1, 254});
      ncb.ncb_buffer[0] = static_cast<std::uint8_t>(count);
      for (std::size_t i = 0; i < count; ++i)
        ncb.ncb_buffer[1 + i] = static_cast<std::uint8_t>(i);
      return NRC_GOODRET;
    }
    case NCBRESET:
      return NRC_GOODRET;
    case NCBASTAT: {
      if (ncb.ncb_lana_num >= adapters.size())
        return NRC_BRIDGE;
      if (ncb.ncb_callname[0] != '*')
        return NRC_BRIDGE;
      if (!ncb.ncb_buffer || ncb.ncb_length < 6)
        return NRC_BRIDGE;
      std::memcpy(ncb.ncb_buffer, adapters[ncb.ncb_lana_num].data(), 6);
      return NRC_GOODRET;
    }
    default:
      return NRC_BRIDGE;
  }
}

}  // namespace tavrel::gtk
